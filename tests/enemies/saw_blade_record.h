// The saw blade's second record and the one list of its members its check reads: the blade's own
// checks run on it, and so do the sewer boss's, whose second record hands it to the blades he
// throws.
#pragma once

#include "enemies/saw_blade.h"
#include "tests/support/second_record.h"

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

// Fails naming each member the record leaves at its shipped value, each pair that share a value
// and a member of the record the list leaves out: all in one list, since none shares a value with
// another whatever its kind.
inline void expectSecondRecord(const SawBladeTuning& t) {
    recordcheck::expectEveryMemberSet(t, {{{"rollSpeed", &SawBladeTuning::rollSpeed},
                                           {"placedRollSpeed", &SawBladeTuning::placedRollSpeed},
                                           {"throwSpeedY", &SawBladeTuning::throwSpeedY},
                                           {"throwGravity", &SawBladeTuning::throwGravity},
                                           {"maxFallSpeed", &SawBladeTuning::maxFallSpeed},
                                           {"airBrake", &SawBladeTuning::airBrake},
                                           {"bounce", &SawBladeTuning::bounce},
                                           {"settleSpeed", &SawBladeTuning::settleSpeed},
                                           {"hitShield", &SawBladeTuning::hitShield}}});
}

} // namespace sawblade
