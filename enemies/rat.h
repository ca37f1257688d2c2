// A small ground foe that rests, squeaks, walks slowly along a floor, turns at walls and ledges,
// and dies at the first hit (or on a deadly tile). It harms the hero only by contact and never
// leaves its floor. It starts switched off until the play scene brings it into range.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <string>

class Sprite;

// The numbers that tune the rat, read through tuning(); the tests read them there too.
struct RatTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double restingTime = 2.0;
    double walkingTime = 3.5;

    float speed = 40.0f;

    // A slope (conveyor tile) under the rat scales its speed: by the first going up, by the
    // second going down.
    float uphill = 0.2f;
    float downhill = 2.0f;

    double hitShield = 1.0; // s out of harm's way after a hit
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const RatTuning& t) {
    qel::require(t.uphill < 1.0f && t.downhill > 1.0f, "a rat slows uphill and speeds downhill");
    return true;
}
static_assert(ordered(RatTuning{}));

class Rat : public Foe {
public:
    explicit Rat(const Tilemap::MapObject& object, const RatTuning& tuning = {});

    void init() override;
    // Walks by its velocity, dies on a deadly tile, then the state machine.
    void update(double dt) override;
    // White, facing the hero, resting.
    void onRespawn() override;
    // Any hit kills.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // A wall on the side of motion: stops, snaps against it and answers -1 (left) or +1 (right);
    // 0 when the way is free.
    int probeWall();
    // Whether there is solid ground ahead of the facing side.
    bool probeFloor();

    const RatTuning& tuning() const { return tuning_; }

    State resting;
    State walking;
    State dead;

private:
    State* updateWalking();
    void turnAround();
    RatTuning tuning_;
};
