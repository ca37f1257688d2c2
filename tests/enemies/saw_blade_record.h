// The saw blade's second record and the one list of its members the checks read it through: the
// blade's own checks run on it, and so do the sewer boss's, whose second record hands it to the
// blades he throws.
#pragma once

#include "enemies/saw_blade.h"
#include "tests/support/distinct_record.h"

namespace sawblade {

// No two members share a value and none keeps its shipped one; the orderings hold.
inline SawBladeTuning distinctTuning() {
    SawBladeTuning t;
    t.rollSpeed = 152.0f;
    t.placedRollSpeed = 44.0f;
    t.throwSpeedY = 166.0f;
    t.throwGravity = 330.0f;
    t.maxFallSpeed = 430.0f;
    t.airBrake = 2.6f;
    t.bounce = 0.55f;
    t.settleSpeed = 24.0f;
    t.hitShield = 0.23;
    return t;
}

// Every member, by name: none shares a value with another, whatever its kind, so one list holds
// them all.
inline recordcheck::Members<float> numbers(const SawBladeTuning& t) {
    return {{"rollSpeed", t.rollSpeed},
            {"placedRollSpeed", t.placedRollSpeed},
            {"throwSpeedY", t.throwSpeedY},
            {"throwGravity", t.throwGravity},
            {"maxFallSpeed", t.maxFallSpeed},
            {"airBrake", t.airBrake},
            {"bounce", t.bounce},
            {"settleSpeed", t.settleSpeed},
            {"hitShield", static_cast<float>(t.hitShield)}};
}

// A member added to the record and not to the list above stops the build here.
static_assert(sizeof(SawBladeTuning) == 8 * sizeof(float) + sizeof(double),
              "list the new member in sawblade::numbers");

} // namespace sawblade
