// The saw blade's record, in a header of its own: a boss who throws blades holds the record they
// are built on in his own, and includes this header, never the blade's.
#pragma once

#include "world/record_order.h"

// The numbers that tune the saw blade, read through tuning(); the tests read them there too.
struct SawBladeTuning {
    // Speeds in px/s, falls in px/s².
    float rollSpeed = 140.0f;      // thrown, and rolling after its landing
    float placedRollSpeed = 50.0f; // a placed blade's, unless the map's "v" says otherwise
    float throwSpeedY = 150.0f;    // upwards
    float throwGravity = 300.0f;
    float maxFallSpeed = 400.0f;
    float airBrake = 3.0f; // per second: how fast a thrown blade loses its sideways speed

    // Landing: a bounce keeps that share of the speed; one slower than settleSpeed starts the
    // roll.
    float bounce = 0.6f;
    float settleSpeed = 20.0f;

    double hitShield = 0.2; // s: a hit knocked away flashes it and shields it this long
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const SawBladeTuning& t) {
    qel::require(t.bounce < 1.0f, "a blade loses height on each bounce");
    qel::require(t.placedRollSpeed < t.rollSpeed, "a placed blade rolls slower than a thrown one");
    return true;
}
static_assert(ordered(SawBladeTuning{}));
