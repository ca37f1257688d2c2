// A foe with a short-range flamethrower. It stands in place turning toward a far hero; when the
// hero comes within its reach (an ellipse either side of it) it readies,
// flames for a while with a sound, stops and starts over. Any hit kills it. It starts switched off
// until the play scene brings it into range; release makes it run in from the side instead.
#pragma once

#include "enemies/foe.h"
#include "engine/sound.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <memory>
#include <string>

class Sprite;

// The numbers that tune the flamethrower, read through tuning(); the tests read them there too.
struct FlamethrowerTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double runInTime = 1.0;
    double crouchTime = 0.75;
    double readyTime = 0.6;
    double flameTime = 2.4;
    double stopTime = 1.15;
    double idleTime = 0.25;

    // The reach: (dx)² + (3 dy)² below 144².
    float reachSquared = 20736.0f;
    // px: how far to the side its picture starts the run-in, easing in to its place.
    float runInFrom = 80.0f;
    // The reach is an ellipse: a hero's height off its own counts this many times over.
    float reachHeightWeight = 3.0f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const FlamethrowerTuning& t) {
    qel::require(t.runInFrom * t.runInFrom < t.reachSquared,
                 "a flamethrower run in from the side stops inside its reach");
    return true;
}
static_assert(ordered(FlamethrowerTuning{}));

class Flamethrower : public Foe {
public:
    // Facing from "direction": "right" exactly gives Right, anything else Left. Starts inactive.
    explicit Flamethrower(const Tilemap::MapObject& object, const FlamethrowerTuning& tuning = {});
    // The flame sound goes before the states.
    ~Flamethrower() override;

    void init() override;
    // Runs in from the side (sliding its picture 80 px in over a second), crouches, then cycles.
    void release(double delay) override;
    // Faces the hero and waits.
    void onRespawn() override;
    // Any hit kills.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const FlamethrowerTuning& tuning() const { return tuning_; }

    State runIn;
    State crouch;
    State idle;
    State ready;
    State flame;
    State stop;
    State dying;
    std::unique_ptr<SoundInstance> voice; // the flame sound

private:
    State* updateIdle();
    void die();
    FlamethrowerTuning tuning_;
};
