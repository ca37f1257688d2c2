// A lurker below a surface: unseen until the hero comes within its reach across, then it surfaces
// facing the hero and, once the hero is close above it within a cone, pounces with a snap and a
// splash and dives back. A hit makes it vanish for a while, after which it lurks again.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <string>

class Sprite;

// The numbers that tune the gator, read through tuning(); the tests read them there too.
struct GatorTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double surfacedTime = 0.3;
    double pounceTime = 0.8;
    double splashdownTime = 1.0;
    double dyingTime = 3.0;

    float wakeReach = 96.0f; // px along x: a hero this close makes it surface
    double hitShield = 1.0;  // s out of harm's way after a hit

    // The cone above it that it pounces into: a hero less than coneHeight px up or down, and
    // across closer than the height above a point coneDrop px below it, over coneSlope.
    float coneHeight = 48.0f;
    float coneDrop = 4.0f;
    float coneSlope = 1.05f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const GatorTuning& t) {
    qel::require(t.coneSlope > 0.0f && t.coneDrop >= 0.0f && t.coneHeight > t.coneDrop,
                 "the cone opens upward from a point at or below it, and reaches past that point");
    return true;
}
static_assert(ordered(GatorTuning{}));

class Gator : public Foe {
public:
    explicit Gator(const Tilemap::MapObject& object, const GatorTuning& tuning = {});

    void init() override;
    // Back under, white, facing the hero.
    void onRespawn() override;
    // Killed, but it comes back after 3 s while the play scene keeps it active.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const GatorTuning& tuning() const { return tuning_; }

    State submerged;
    State surfaced;
    State pounce;
    State splashdown;
    State dying;

private:
    // Nothing drawn and no boxes.
    void stopSprite();
    void splash();
    GatorTuning tuning_;
};
