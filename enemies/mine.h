// The land mine. The hero's touch does not hurt but trips it: it blips, shows its tripped look
// and a moment later explodes with a ground flash and a fan of shrapnel thrown upwards, which fall
// back and hurt the hero. An attack sets it off at once. Exploded, it shows nothing until it
// respawns.
#pragma once

#include "enemies/foe.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <memory>
#include <string>

class Sprite;

// The numbers that tune the mine, read through tuning(); the tests read them there too.
struct MineTuning {
    // The shrapnel (shrapnelCount pieces): shrapnelSpeed px/s plus up to shrapnelSpeedSpread
    // at random, falling at shrapnelGravity px/s² up to shrapnelMaxFall px/s.
    double shrapnelSpeed = 180.0;
    double shrapnelSpeedSpread = 120.0;
    float shrapnelGravity = 450.0f;
    float shrapnelMaxFall = 300.0f;

    double fuseSeconds = 0.8; // from the touch to the explosion
    int shrapnelCount = 5;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const MineTuning& t) {
    qel::require(t.shrapnelSpeedSpread < t.shrapnelSpeed, "every shrapnel piece flies off");
    qel::require(t.shrapnelCount > 0, "a mine bursts into pieces");
    return true;
}
static_assert(ordered(MineTuning{}));

class Mine : public Foe {
public:
    // Seeded from its position and switched off until the range logic activates it.
    explicit Mine(const Tilemap::MapObject& object, const MineTuning& tuning = {});
    ~Mine() override;

    void init() override;
    // Both arm the mine (the delay is of no use to it).
    void release(double delay) override;
    void onRespawn() override;
    // Sets it off at once.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;
    // The hero's touch trips it and never hurts the hero.
    bool acceptHit(Sprite* sprite, const qel::Atlas::Hitbox& box) override;

    // Flash, sound and shrapnel; only while exploding.
    void explode();

    const MineTuning& tuning() const { return tuning_; }

    State armed;
    State tripped;
    State exploding;

private:
    void buildStates();
    MineTuning tuning_;
};

class MineFactory : public EntityFactory {
public:
    MineFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
