// The roller: a stationary foe facing one fixed way. When the hero comes near, or stands level in
// front of it with a clear line between them, it raises a barrel and kicks it. The barrel rolls
// along the floor, turns about at walls, rides conveyor tiles and bursts when hit, on a deadly
// tile, after ten seconds or at its fourth wall contact. Any hit destroys the roller.
#pragma once

#include "enemies/foe.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <cstdint>
#include <memory>
#include <string>

class Sprite;

// The numbers that tune the kicked barrel, read through tuning(); the tests read them there too.
struct BarrelTuning {
    // The kicked barrel: px/s forward and up, its fall in px/s² and its top speed either way; a
    // conveyor under it pushes it by conveyorPush px/s² up to conveyorTopSpeed.
    float barrelSpeedX = 100.0f;
    float barrelSpeedY = 80.0f;
    float barrelGravity = 300.0f;
    float barrelMaxSpeedY = 200.0f;
    float barrelBounce = 0.5f;
    float conveyorPush = 150.0f;
    float conveyorTopSpeed = 300.0f;

    // It bursts after this many seconds, or on one more wall bounce than this.
    double lifetime = 10.0;
    std::int32_t maxWallBounces = 3;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const BarrelTuning& t) {
    qel::require(t.barrelBounce < 1.0f, "a barrel loses height on each bounce");
    qel::require(t.barrelSpeedY < t.barrelMaxSpeedY && t.conveyorPush < t.conveyorTopSpeed,
                 "speeds start under their limits");
    return true;
}
static_assert(ordered(BarrelTuning{}));

// The numbers that tune the roller, read through tuning(); the tests read them there too.
struct RollerTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double raiseTime = 0.8;
    double kickTime = 0.35;
    double recoverTime = 1.5;

    // px: it raises its barrel for a hero closer than sightReach, or for one ahead in a clear
    // line less than sightBand above or at most sightBand below its feet.
    float sightReach = 160.0f;
    float sightBand = 32.0f;

    BarrelTuning barrel; // the record it hands the barrels it kicks
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const RollerTuning& t) {
    qel::require(t.sightReach >= 0.0f && t.sightBand >= 0.0f,
                 "its sight reaches round it and along its level, not a negative way");
    qel::require(t.raiseTime > 0.0 && t.kickTime > 0.0,
                 "the barrel is raised and the kick wound up before a barrel flies");
    return true;
}
static_assert(ordered(RollerTuning{}));

class Roller : public Foe {
public:
    // Faces Right only for a "direction" of exactly "right".
    explicit Roller(const Tilemap::MapObject& object, const RollerTuning& tuning = {});
    ~Roller() override;

    // Builds the sprite, shows "Idle" and starts guarding.
    void init() override;
    void onRespawn() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const RollerTuning& tuning() const { return tuning_; }

    State guard;
    State raise;
    State kick;
    State recover;
    State dying;

private:
    // The guard state's update: the next state.
    State* lookForHero();
    void kickBarrel();
    RollerTuning tuning_;
};

class Barrel : public Actor {
public:
    // Rolls away in the given direction once initialised.
    Barrel(float x, float y, Facing direction, const BarrelTuning& tuning = {});
    ~Barrel() override;

    void init() override;
    void update(double dt) override;
    // Every hit bursts it.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const BarrelTuning& tuning() const { return tuning_; }

    std::int32_t wallBounces = 0;
    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float gravity = 0.0f;

private:
    void burst();
    void turn(Facing side);

    BarrelTuning tuning_;
};

using RollerFactory = MapObjectFactory<Roller>;
