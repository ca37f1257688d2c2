// The saw blade's members and their values on its second record, listed once: the blade's own
// checks run on that record, and so do the sewer boss's, who holds it in his own and hands it to
// the blades he throws.
#pragma once

#include "enemies/saw_blade.h"
#include "tests/support/member_list.h"

#include <string>

namespace sawblade {

// The blade's members in `t`, a record inside the one the list runs on, each named under `path`
// ("knockdown.blades." in the sewer boss's, nothing in the blade's own).
template <class Record>
void listMembersAt(recordcheck::MemberList<Record>& m, SawBladeTuning& t, const std::string& path) {
    const auto at = [&](const char* name) { return path + name; };
    m(at("rollSpeed").c_str(), t.rollSpeed, 152.0f);
    m(at("placedRollSpeed").c_str(), t.placedRollSpeed, 43.0f);
    m(at("throwSpeedY").c_str(), t.throwSpeedY, 166.0f);
    m(at("throwGravity").c_str(), t.throwGravity, 330.0f);
    m(at("maxFallSpeed").c_str(), t.maxFallSpeed, 430.0f);
    m(at("airBrake").c_str(), t.airBrake, 2.6f);
    m(at("bounce").c_str(), t.bounce, 0.55f);
    m(at("settleSpeed").c_str(), t.settleSpeed, 23.0f);
    m(at("hitShield").c_str(), t.hitShield, 0.23);
}

inline void listMembers(recordcheck::MemberList<SawBladeTuning>& m) {
    listMembersAt(m, m.record, "");
}

inline SawBladeTuning distinctTuning() {
    return recordcheck::secondRecord<SawBladeTuning>(listMembers);
}

} // namespace sawblade
