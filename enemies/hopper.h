// The hopper: a small hopping robot. A map hopper waits for the hero to come near; a released one
// (from a crate or a boss) drops until it lands. Then it hops at the hero again and again with
// pseudo-random hops, bouncing off floors, walls and ceilings. Any hit, or a deadly tile, destroys
// it.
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

// The numbers that tune the hopper, read through tuning(); the tests read them there too.
struct HopperTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double landedTime = 0.2;

    // A hop, in px/s: a third of them high, the rest low; sideways fast towards a hero beyond
    // farReach, a little slower (now and then) within it, and a small hop either way up close.
    float highHopSpeed = 190.0f;
    float lowHopSpeed = 95.0f;
    float farReach = 96.0f;  // px
    float nearReach = 48.0f; // px
    float hopSpeedX = 120.0f;
    float shortHopSpeedX = 102.0f;
    float smallHopSpeedX = 60.0f;

    // Meeting the floor: the speed kept sideways, and the bounce (a rebound slower than
    // settleSpeed px/s lands it).
    float landFriction = 0.8f;
    float bounce = 0.2f;
    float settleSpeed = 20.0f;
    float ceilingKeep = 0.5f; // the share of a rise kept when the head meets a ceiling

    // The box around a waiting hopper that wakes it for a hero inside: px either way, above and
    // below its feet.
    float wakeReach = 112.0f;
    float wakeAbove = 64.0f;
    float wakeBelow = 16.0f;

    float gravity = 330.0f; // px/s², in the air
    double hitShield = 1.0; // s out of harm's way after a hit
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const HopperTuning& t) {
    qel::require(t.nearReach < t.farReach, "the near reach is inside the far one");
    qel::require(t.lowHopSpeed < t.highHopSpeed, "the low hop is lower than the high one");
    qel::require(t.smallHopSpeedX < t.shortHopSpeedX && t.shortHopSpeedX < t.hopSpeedX,
                 "the hops are ordered by their length");
    qel::require(t.bounce < 1.0f && t.landFriction < 1.0f, "a landing loses speed");
    qel::require(t.gravity > 0.0f && t.settleSpeed > 0.0f,
                 "a hopper comes back down from its drop and each hop, and settles on the floor");
    return true;
}
static_assert(ordered(HopperTuning{}));

class Hopper : public Foe {
public:
    static constexpr std::uint32_t Seed = 0xBED67FADu;

    // At its feet position, with no state.
    Hopper(float x, float y, const HopperTuning& tuning = {});
    ~Hopper() override;

    void init() override;
    void update(double dt) override;
    // Hangs still for the delay, then falls; marks itself released and faces the hero.
    void release(double delay) override;
    // Back to waiting for the hero, unconditionally.
    void onRespawn() override;
    // Every hit destroys it.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // The take-off of one hop: gravity and pseudo-random speeds towards the hero.
    void startJump();

    const HopperTuning& tuning() const { return tuning_; }

    State fall;
    State wait;
    State landed;
    State airborne;
    State dying;

    float gravity = 0.0f;
    double releaseDelay = 0.0;

private:
    void faceHero();
    bool solid(float px, float py) const;
    // Each tests two points and, when either is solid, moves the hopper out of the cell.
    bool probeCeiling();
    bool probeFloor();
    int probeWall(); // -1 left wall, +1 right wall, 0 none
    HopperTuning tuning_;
};

// Map hoppers start switched off until the range logic activates them.
class HopperFactory : public EntityFactory {
public:
    HopperFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
