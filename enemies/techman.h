// A slow brawler with three hit points. It stands guard facing the hero, steps toward it in
// half-second bursts when the hero is in front of it on about the same level, and lunges with a
// punch when the hero is within reach. A hit knocks it back, after which it punches at once. It
// starts switched off until the play scene brings it into range.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <cstdint>
#include <string>

class Sprite;

// The numbers that tune the techman, read through tuning(); the tests read them there too.
struct TechmanTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double punchingTime = 1.0;
    double steppingTime = 0.5;

    double flash = 0.3; // the flash and the shield after a hit that it survives

    // The lunge of a punch and the recoil from a hit: px/s at the start, and how much of it each
    // second eats up.
    float lungeSpeed = 150.0f;
    float lungeBrake = 10.0f;
    float recoilSpeed = 120.0f;
    float recoilBrake = 12.0f;

    // Reaches in px, along x, with the hero at its level: it steps towards a hero this close, at
    // stepSpeed px/s, and punches one within punchReach.
    float stepReach = 96.0f;
    float stepSpeed = 20.0f;
    float punchReach = 34.0f;
    // px: the band of heights it sees the hero in, above and below its feet.
    float bandAbove = 48.0f;
    float bandBelow = 16.0f;

    std::int32_t maxHitPoints = 3;
    float recoilStopSpeed = 0.05f; // px/s: a recoil this slow has ended
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const TechmanTuning& t) {
    qel::require(t.punchReach < t.stepReach, "the techman steps in before he punches");
    qel::require(t.recoilStopSpeed < t.recoilSpeed, "a recoil runs before it ends");
    qel::require(t.maxHitPoints > 0, "he takes a hit to fall");
    return true;
}
static_assert(ordered(TechmanTuning{}));

class Techman : public Foe {
public:
    explicit Techman(const Tilemap::MapObject& object, const TechmanTuning& tuning = {});

    void init() override;
    // Full hit points, facing the hero, on guard.
    void onRespawn() override;
    // The hero's attacks (kinds 2 to 4) take a hit point each and knock it back; a deadly tile
    // (kind 1) kills; nothing counts while the hurt timer runs.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const TechmanTuning& tuning() const { return tuning_; }

    State guarding;
    State recoiling;
    State stepping;
    State punching;
    State dead;
    std::int32_t hitPoints = 0; // tuning().maxHitPoints once built

private:
    // The hero stands between 48 px above and 16 px below its feet.
    bool heroInBand(float heroY) const;
    // The cell ahead is free and has ground under it.
    bool wayClear() const;
    float forward() const { return facing == Facing::Left ? -1.0f : 1.0f; }
    State* updateGuarding();
    State* updateStepping(double dt);
    TechmanTuning tuning_;
};
