// The bird: flies level towards the hero and, once the hero is steeply enough above or below it,
// squawks, draws back and dives, steering at the hero until it has flown past. Any hit kills it.
#pragma once

#include "enemies/foe.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <memory>
#include <string>

class Sprite;

// The numbers that tune the bird, read through tuning(); the tests read them there too.
struct BirdTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double startDiveTime = 0.25;

    // Speeds in px/s.
    float cruiseSpeed = 100.0f;  // level flight towards the hero
    float drawBackSpeed = 80.0f; // backwards and upwards before the dive
    float diveSpeedX = 200.0f;
    float diveSpeedY = 160.0f; // downwards at the start of the dive
    float diveSteer = 3.5f;    // per second: how fast the dive closes on the hero's height
    float diveAimAbove = 8.0f; // px above the hero's feet that the dive steers at

    // The dive starts once the hero's height apart, times this, exceeds the distance across.
    float diveSteepness = 2.0f;
    double hitShield = 0.2; // s out of harm's way after a hit
    // Per second: how fast the draw-back before a dive loses its sideways and upward speed.
    float startDiveBrakeX = 2.0f;
    float startDiveBrakeY = 1.0f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const BirdTuning& t) {
    qel::require(t.drawBackSpeed < t.diveSpeedX,
                 "the dive leaves faster than the draw-back before it");
    return true;
}
static_assert(ordered(BirdTuning{}));

class Bird : public Foe {
public:
    // Starts switched off; it first flies when the play scene's range logic activates it.
    explicit Bird(const Tilemap::MapObject& object, const BirdTuning& tuning = {});
    ~Bird() override;

    void init() override;
    void update(double dt) override;
    // A fresh flight towards the hero, restarting Fly even when it is already current.
    void onRespawn() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const BirdTuning& tuning() const { return tuning_; }

    State fly;
    State startDive;
    State dive;
    State dead;

private:
    BirdTuning tuning_;
};

using BirdFactory = MapObjectFactory<Bird>;
