// A standing rifle foe: it turns to face the hero and, when the hero stands roughly level with it,
// near and in a clear line of fire, raises its gun, fires one small bullet and lowers it again.
// Any hit kills it. A container may also drop it in on a ballistic arc (release).
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <string>

class Sprite;

// The numbers that tune the gunner, read through tuning(); the tests read them there too.
struct GunnerTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double readyTime = 0.5;
    double firingTime = 1.0;
    double idleTime = 0.25;

    float range = 192.0f;
    float band = 32.0f;

    // The shot: px/s along the facing, from the muzzle muzzleX px ahead and muzzleY px up.
    float shotSpeed = 300.0f;
    float muzzleX = 18.0f;
    float muzzleY = 28.0f;

    // The leap out of its hiding place into the arena: px/s up and sideways, fall in px/s².
    float releaseSpeedY = 130.0f;
    float releaseSpeedX = 120.0f;
    float releaseGravity = 600.0f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const GunnerTuning& t) {
    qel::require(t.band < t.range, "the gunner looks along a band narrower than its range");
    return true;
}
static_assert(ordered(GunnerTuning{}));

class Gunner : public Foe {
public:
    // Facing from "direction": "right" exactly gives Right, anything else Left.
    explicit Gunner(const Tilemap::MapObject& object, const GunnerTuning& tuning = {});

    void init() override;
    // Own motion (velocity and gravity), then the state machine.
    void update(double dt) override;
    // Drops in from above: a rise at 130 px/s under 600 px/s², 120 px/s forward.
    void release(double delay) override;
    // Faces the hero and waits.
    void onRespawn() override;
    // Any hit kills.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const GunnerTuning& tuning() const { return tuning_; }

    State falling;
    State idle;
    State ready;
    State firing;
    State dying;
    float gravity = 0.0f;

private:
    State* updateFalling();
    State* updateIdle();
    void fire();
    void die();
    GunnerTuning tuning_;
};
