// A spinning blade that crawls along the edges of solid tiles (floors, walls, ceilings, around
// corners) with its centre on the tile boundary. It cannot be hurt: hits are blocked. Maps place
// rolling blades; a boss throws blades that fly in an arc, bounce and then roll.
#pragma once

#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

class Sprite;

// The numbers that tune the saw blade, read through tuning(); the tests read them there too.
struct SawBladeTuning {
    // Speeds in px/s, falls in px/s².
    float rollSpeed = 140.0f;      // thrown, and rolling after its landing
    float placedRollSpeed = 50.0f; // a placed blade's, unless the map's "v" says otherwise
    float throwSpeedY = 150.0f;    // upwards
    float throwGravity = 300.0f;
    float maxFallSpeed = 400.0f;
    float airBrake = 3.0f; // per second: how fast a thrown blade loses its sideways speed

    // Landing: a bounce keeps that share of the speed; one slower than settleSpeed starts the
    // roll.
    float bounce = 0.6f;
    float settleSpeed = 20.0f;

    double hitShield = 0.2; // s: a hit knocked away flashes it and shields it this long
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const SawBladeTuning& t) {
    qel::require(t.bounce < 1.0f, "a blade loses height on each bounce");
    qel::require(t.placedRollSpeed < t.rollSpeed, "a placed blade rolls slower than a thrown one");
    return true;
}
static_assert(ordered(SawBladeTuning{}));

class SawBlade : public Actor {
public:
    // A thrower's blade: no state until init (rolling) or release (airborne).
    SawBlade(int facing, float x, float y, const SawBladeTuning& tuning = {});
    // A map blade: "direction" ("left" exactly gives Left) and speed "v" (50 px/s); it keeps
    // running off screen.
    explicit SawBlade(const Tilemap::MapObject& object, const SawBladeTuning& tuning = {});

    void init() override;
    // Throws the blade: 140 px/s forward, airborne. The delay is not used.
    void release(double delay) override;
    // Blocked; a hit outside the short flash also flashes and plays "shield1".
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const SawBladeTuning& tuning() const { return tuning_; }

    State airborne;
    State rolling;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float gravity = 0.0f;
    Sprite* sprite = nullptr;

private:
    State* updateAirborne(double dt);
    State* updateRolling(double dt);
    SawBladeTuning tuning_;
};

class SawBladeFactory : public EntityFactory {
public:
    // Registers itself under "SawBlade".
    SawBladeFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
