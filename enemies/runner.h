// A foe that sprints along the ground, turns at walls, speeds up and slows down on slopes, hops
// off ledges and falls, and dies at the first hit (or on a deadly tile). It harms the hero only
// by contact. It starts switched off until the play scene brings it into range.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"
#include "world/record_order.h"

#include <string>

class Sprite;

// The numbers that tune the runner, read through tuning(); the tests read them there too.
struct RunnerTuning {
    float speed = 100.0f;

    // A slope (conveyor tile) under the runner scales its speed: by the first going up, by the
    // second going down.
    float uphill = 0.5f;
    float downhill = 1.5f;

    // Off a ledge: the run speeds up by leapBoost, hops leapSpeedY px/s and falls at fallGravity
    // px/s².
    float leapBoost = 1.5f;
    float fallStartBoost = 1.1f;
    float leapSpeedY = 100.0f;
    float fallGravity = 600.0f;

    // Knocked away by its death: px/s.
    float knockSpeedX = 300.0f;
    float knockSpeedY = 200.0f;

    double hitShield = 1.0;      // s out of harm's way after a hit
    double stepSoundEvery = 0.3; // s between footfalls heard while running
    float fallBrake = 2.0f;      // per second: how fast a fall loses its sideways speed
    float maxFallSpeed = 500.0f; // px/s, up or down
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const RunnerTuning& t) {
    qel::require(t.uphill < 1.0f && t.downhill > 1.0f, "a runner slows uphill and speeds downhill");
    return true;
}
static_assert(ordered(RunnerTuning{}));

class Runner : public Foe {
public:
    explicit Runner(const Tilemap::MapObject& object, const RunnerTuning& tuning = {});

    void init() override;
    // Own motion (velocity, gravity, capped fall), the deadly tile, then the state machine.
    void update(double dt) override;
    // White, facing the hero, running.
    void onRespawn() override;
    // Any hit kills.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // A wall on the side of motion: stops, snaps against it and answers -1 (left) or +1 (right);
    // 0 when the way is free.
    int probeWall();
    // Ground (Solid, ConveyorLeft and ConveyorRight only) under either foot: lands on the row's
    // top.
    bool probeFloor();

    const RunnerTuning& tuning() const { return tuning_; }

    State running;
    State falling;
    State dead;
    ParticleEmitter smokeEmitter;
    double stepTimer = 0.0;
    float gravity = 0.0f;

private:
    State* updateRunning(double dt);
    State* updateFalling(double dt);
    void die();
    RunnerTuning tuning_;
};
