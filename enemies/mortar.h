// A ground foe that runs a few tiles back and forth along a ledge, then crouches and lobs two
// shells at the hero. One hit kills it. It starts switched off until the play scene brings it
// into range; release sends it running at once.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <cstdint>
#include <string>

class Sprite;

// The numbers that tune the mortar, read through tuning(); the tests read them there too.
struct MortarTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double standingTime = 1.0;
    double crouchingTime = 0.4;
    double reversingTime = 0.2;
    double aimingTime = 0.2;
    double firingTime = 0.3;

    float runSpeed = 80.0f;

    // The shell: shellSpeed px/s plus up to shellSpeedSpread at random along the aim, falling at
    // shellGravity px/s² up to shellMaxFall px/s.
    float shellSpeed = 110.0f;
    float shellSpeedSpread = 30.0f;
    float shellGravity = 280.0f;
    float shellMaxFall = 400.0f;
    // The aim of a mortar facing right, in degrees (0 right, 90 straight down); facing left it
    // lobs along the mirror image.
    float aimAngle = -45.0f;

    // A run may turn or stop after runTurnAfter seconds plus up to runTurnSpread at random.
    double runTurnAfter = 0.1;
    double runTurnSpread = 0.3;

    // It wakes for a hero closer than wakeReach px, across plus up or down.
    float wakeReach = 288.0f;
    std::int32_t volleyShots = 2; // shells lobbed after each crouch
};
constexpr bool ordered(const MortarTuning& t) {
    qel::require(t.shellSpeedSpread < t.shellSpeed, "every shell is lobbed forward");
    qel::require(t.volleyShots > 0, "each crouch lobs a shell");
    qel::require(t.aimAngle < 0.0f && t.aimAngle > -90.0f, "a shell is lobbed up and forward");
    return true;
}
static_assert(ordered(MortarTuning{}));

class Mortar : public Foe {
public:
    // Facing from "direction": "right" exactly gives Right, anything else Left. Starts inactive.
    explicit Mortar(const Tilemap::MapObject& object, const MortarTuning& tuning = {});

    void init() override;
    // Runs at once, kept running off screen.
    void release(double delay) override;
    // Seeds its dice from the spawn point, faces the hero and waits for it.
    void onRespawn() override;
    // Any hit kills.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const MortarTuning& tuning() const { return tuning_; }

    State waiting;
    State standing;
    State running;
    State crouching;
    State reversing;
    State aiming;
    State firing;
    State dead;
    float runSpeed = 0.0f; // px/s, signed
    std::int32_t shotsLeft = 0;

private:
    std::uint32_t draw();
    void chooseRunDirection();
    State* updateRun(double dt);
    void fire();
    MortarTuning tuning_;
};
