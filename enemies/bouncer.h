// The bouncer: guards a stretch of floor given by its map rectangle, standing at the rectangle's
// bottom-right corner. The hero entering the stretch locks the arena; from its first hit on it
// chases and kicks the hero, walks back to its post when it strays too far and guards the post.
// Four hits beat it and unlock the arena; it never comes back by itself.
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

// The numbers that tune the bouncer, read through tuning(); the tests read them there too.
struct BouncerTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double kickTime = 1.5;

    // Speeds in px/s.
    float runSpeed = 100.0f; // the chase, and the walk back home
    float kickBrake = 4.0f;  // per second: how fast a kick eats up the run's speed

    // Reaches in px, along x: the hero this close to the guarded post wakes it, this close to a
    // chasing bouncer is kicked; a chase this far from the post, or a kick ending this far
    // from it, sends it back.
    float guardReach = 60.0f;
    float kickReach = 40.0f;
    float strayLimit = 256.0f;
    float kickStrayLimit = 80.0f;

    std::int32_t maxHitPoints = 4;
    double flashSeconds = 0.3; // the flash and the shield after a hit
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const BouncerTuning& t) {
    qel::require(t.kickReach < t.guardReach, "he kicks only a hero inside his guard");
    qel::require(t.kickStrayLimit < t.strayLimit, "a kick strays less far than his walk");
    qel::require(t.maxHitPoints > 0, "he takes a hit to fall");
    return true;
}
static_assert(ordered(BouncerTuning{}));

class Bouncer : public Foe {
public:
    explicit Bouncer(const Tilemap::MapObject& object, const BouncerTuning& tuning = {});
    ~Bouncer() override;

    // Builds the sprite and starts in Sentry.
    void init() override;
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const BouncerTuning& tuning() const { return tuning_; }

    State sentry;
    State wait;
    State guard;
    State chase;
    State kick;
    State walkBack; // returns to the post
    State dead;

    float homeX = 0.0f;
    std::int32_t hitPoints = 0; // full at the start
    float zoneLeft = 0.0f;
    float zoneRight = 0.0f;

private:
    void buildStates();
    BouncerTuning tuning_;
};

using BouncerFactory = MapObjectFactory<Bouncer>;
