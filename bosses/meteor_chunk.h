// A chunk of rock thrown up by a boss's stomp: it flies under gravity, spins, trails smoke and
// leaves play when it meets a solid map tile or the hero hits it.
#pragma once

#include "world/entity.h"
#include "world/record_order.h"

class Sprite;

// The numbers that tune a chunk, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct MeteorChunkTuning {
    // How fast a chunk spins, in degrees per second, turning the way it flies.
    float spinSpeed = 573.0f;
    // Its fall, in px/s².
    float gravity = 300.0f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const MeteorChunkTuning& t) {
    qel::require(t.gravity > 0.0f,
                 "a chunk thrown up falls back to the ground it breaks on, whatever its speed");
    return true;
}
static_assert(ordered(MeteorChunkTuning{}));

class MeteorChunk : public Actor {
public:
    // At (x, y) with velocity (cos angle, sin angle) x speed, the angle in radians as the
    // thrower aims it; the thrower hands over the record it throws with.
    MeteorChunk(float x, float y, float angle, float speed, const MeteorChunkTuning& tuning = {});
    ~MeteorChunk() override;

    const MeteorChunkTuning& tuning() const { return tuning_; }

    // One frame of "Particles/Meteor" picked by the play scene's particle dice.
    void init() override;
    // Flight, spin, smoke and the ground test; no states and no hurt timer.
    void update(double dt) override;
    // Any hit shatters it: the impact blip, a medium explosion at the hit point, Killed.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    Sprite* sprite = nullptr;
    float vx = 0.0f; // px/s
    float vy = 0.0f;

private:
    MeteorChunkTuning tuning_;
};
