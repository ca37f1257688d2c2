// The ninja: waits, or glides in from above on a glider, then runs at the hero, hops low
// obstacles, leaps at a hero that faces it and springs back off walls in a two-part jump. Any hit
// kills it. The glider it leaves behind floats up and away and goes once it is out of view.
#pragma once

#include "enemies/foe.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <memory>
#include <string>

class Sprite;

// The numbers that tune the ninja and its glider, read through tuning(); the tests read them there
// too.
struct NinjaTuning {
    // Speeds in px/s, falls in px/s².
    float glideSpeedX = 120.0f; // the glider's, and the empty glider's after the drop
    float glideSinkSpeed = 100.0f;
    float gliderRiseSpeed = 100.0f; // the empty glider drifts up to it
    float spinSpeed = 350.0f;       // upwards, leaving the glider
    float spinGravity = 900.0f;
    float runSpeed = 140.0f;       // the run and the leaping attack
    float runFallGravity = 400.0f; // off a ledge
    float hopSpeed = 150.0f;       // up over a step ahead
    float hopGravity = 600.0f;
    float attackSpeedY = 200.0f;
    float attackGravity = 620.0f;
    float backflipSpeedX = 150.0f; // away from the hero
    float backflipSpeedY = 275.0f;
    float backflipGravity = 800.0f;

    double hitShield = 1.0; // s out of harm's way after a hit

    // px: an idle ninja runs for a hero closer than wakeReach across and at most wakeBelow
    // below its feet; a glide starts glideHeight above the spawn point and drops the glider over
    // a hero closer than dropReach across.
    float wakeReach = 160.0f;
    float wakeBelow = 8.0f;
    float glideHeight = 160.0f;
    float dropReach = 80.0f;
    // Per second: how fast a glide eases out its sideways speed and its sink.
    float glideBrakeX = 0.05f;
    float glideBrakeY = 2.0f;
    // px: a running ninja hops a step this far ahead, turns back idle for a hero this far
    // behind, and leaps at a hero closer than attackReach across, not more than attackAbove
    // above its feet, who faces it.
    float stepProbe = 32.0f;
    float turnBackReach = 240.0f;
    float attackReach = 112.0f;
    float attackAbove = 16.0f;
    float jumpEndSpeed = -20.0f; // px/s: a wall jump rising slower than this turns to its end
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const NinjaTuning& t) {
    qel::require(t.dropReach < t.wakeReach,
                 "the glider drops over a hero closer than the reach that wakes a ninja");
    qel::require(t.attackReach < t.turnBackReach,
                 "the ninja leaps at a hero before turning back from one");
    qel::require(t.jumpEndSpeed < 0.0f, "a wall jump ends while it still rises");
    return true;
}
static_assert(ordered(NinjaTuning{}));

class Ninja : public Foe {
public:
    // "Glider" "true" makes it start every respawn gliding in; anything else starts it idle.
    explicit Ninja(const Tilemap::MapObject& object, const NinjaTuning& tuning = {});
    ~Ninja() override;

    void init() override;
    void update(double dt) override;
    // delay > 0: waits that long in place, then spins off; otherwise spins off at once.
    void release(double delay) override;
    void onRespawn() override;
    // Every hit kills.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const NinjaTuning& tuning() const { return tuning_; }

    State idle;
    State glide;
    State delay;
    State spin;
    State run;
    State attack;
    State jumpStart;
    State jumpEnd;
    State dead;

    float gravity = 0.0f;
    State* initialState = nullptr;
    double releaseDelay = 0.0;

private:
    void buildStates();
    bool solid(float px, float py) const;
    void faceHero();
    // Leaves the glider behind as an actor of its own.
    void dropGlider();
    void dieEffects();
    NinjaTuning tuning_;
};

// The empty glider: drifts on in its direction while easing into a climb, and gives itself up as
// soon as it is outside the camera's view.
class NinjaGlider : public Actor {
public:
    // It drifts on the ninja's record.
    NinjaGlider(float x, float y, Facing facing, const NinjaTuning& tuning = {});
    ~NinjaGlider() override;

    void init() override;
    void update(double dt) override;

    // The ninja's record, whose glider speeds it reads.
    const NinjaTuning& tuning() const { return tuning_; }

    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;

private:
    NinjaTuning tuning_;
};

class NinjaFactory : public EntityFactory {
public:
    NinjaFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
