// Two small ballistic hazards that harm the hero only through their frames' boxes and ignore
// hits. A Drip forms, falls until it meets any collision tile, splashes and forms again at its
// spawn point on a fixed cycle whose phase "delay" sets. An Ember tosses a flickering spark up in
// a random arc whenever it is on screen and has rested a second; the spark is its sprite, moved
// relative to the ember, which stays put.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <string>

class Sprite;

// The numbers that tune the drip, read through tuning(); the tests read them there too.
struct DripTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double landingTime = 2.0;

    float fallGravity = 400.0f; // px/s²
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const DripTuning& t) {
    qel::require(t.fallGravity > 0.0f, "a drop falls to the tile that stops it");
    return true;
}
static_assert(ordered(DripTuning{}));

class Drip : public Foe {
public:
    // "delay" (0 s) shifts the phase; it runs off screen too.
    explicit Drip(const Tilemap::MapObject& object, const DripTuning& tuning = {});

    void init() override;
    // Own motion (velocity and gravity), then the state machine.
    void update(double dt) override;
    // Sprite white, waiting again (the position is reset only by a landing).
    void onRespawn() override;

    const DripTuning& tuning() const { return tuning_; }

    State waiting;
    State start;
    State descent;
    State landing;
    float gravity = 0.0f;
    float delay = 0.0f;

private:
    void halt();
    DripTuning tuning_;
};

// The numbers that tune the ember, read through tuning(); the tests read them there too.
struct EmberTuning {
    // Seconds counted from the start of Resting: the next toss comes after it.
    double restingTime = 1.0;

    // A tossed spark: sideways at up to emberSpreadX px/s either way, upwards at 125 to 175 px/s
    // (emberSpeedY less emberSpreadY / 2, plus up to emberSpreadY), falling at emberGravity px/s².
    float emberSpreadX = 100.0f;
    float emberSpeedY = 150.0f;
    float emberSpreadY = 50.0f;
    float emberGravity = 300.0f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const EmberTuning& t) {
    qel::require(t.emberSpreadY < t.emberSpeedY, "every ember leaves upwards");
    return true;
}
static_assert(ordered(EmberTuning{}));

class Ember : public Actor {
public:
    explicit Ember(const Tilemap::MapObject& object, const EmberTuning& tuning = {});

    void init() override;
    // Moves the spark (the sprite's offset), then the state machine.
    void update(double dt) override;

    const EmberTuning& tuning() const { return tuning_; }

    State resting;
    State tossed;
    float velocityX = 0.0f; // of the spark
    float velocityY = 0.0f;
    float gravity = 0.0f;
    Sprite* sprite = nullptr;

private:
    void toss();
    EmberTuning tuning_;
};
