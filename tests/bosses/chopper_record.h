// The helicopter's members and their values on its second record, listed once: its own checks
// run on that record, and so do the office boss's, who hands it over.
#pragma once

#include "bosses/chopper.h"
#include "tests/support/member_list.h"

#include <string>

namespace chopper {

// The helicopter's members in `t`, a record inside the one the list runs on, each named under
// `path` (nothing in the helicopter's own list).
template <class Record>
void listMembersAt(recordcheck::MemberList<Record>& m, ChopperTuning& t, const std::string& path) {
    const auto at = [&](const char* name) { return path + name; };
    m.time(at("riseTime").c_str(), t.riseTime, 4.2);
    m.time(at("riseDelay").c_str(), t.riseDelay, 1.9);
    m(at("bladesFadeTime").c_str(), t.bladesFadeTime, 0.45);
    m.time(at("sinkTime").c_str(), t.sinkTime, 3.15);
    m.time(at("windowBurstTime").c_str(), t.windowBurstTime, 0.63);
    m.time(at("windowsBrokenTime").c_str(), t.windowsBrokenTime, 0.52);
    m.time(at("repositionTime").c_str(), t.repositionTime, 1.4);
    m.time(at("strafeTime").c_str(), t.strafeTime, 1.07);
    m.time(at("trackTime").c_str(), t.trackTime, 2.1);
    m.time(at("barrageTime").c_str(), t.barrageTime, 1.6);

    m(at("cruiseHeight").c_str(), t.cruiseHeight, 92.0f);
    m(at("restDepth").c_str(), t.restDepth, 76.0f);
    m(at("wallGap").c_str(), t.wallGap, 15.0f);
    m(at("aimWallGap").c_str(), t.aimWallGap, 50.0f);

    m(at("strafeSteps").c_str(), t.strafeSteps, 10);
    m(at("strafeGapFirst").c_str(), t.strafeGapFirst, 3);
    m(at("strafeGapSecond").c_str(), t.strafeGapSecond, 8);
    m(at("strafeHeight").c_str(), t.strafeHeight, 17.0f);
    m.time(at("blastTime").c_str(), t.blastTime, 0.85);
    m(at("strafeDelayStep").c_str(), t.strafeDelayStep, 0.53);
    m(at("strafeLockTime").c_str(), t.strafeLockTime, 1.45);

    m(at("barrageInterval").c_str(), t.barrageInterval, 0.21);
    m(at("barrageScatter").c_str(), t.barrageScatter, 14.0f);
    m(at("barrageAimUp").c_str(), t.barrageAimUp, 34.0f);
    m(at("barrageLockTime").c_str(), t.barrageLockTime, 0.95);

    m(at("trackStiffness").c_str(), t.trackStiffness, 3.2f);
    m(at("trackDamping").c_str(), t.trackDamping, 2.3f);
    m(at("departStiffness").c_str(), t.departStiffness, 2.1f);
    m(at("departEaseTime").c_str(), t.departEaseTime, 1.25f);
    m(at("departStopSpeed").c_str(), t.departStopSpeed, 11.0f);
    m.time(at("departLongest").c_str(), t.departLongest, 4.6);
    m(at("bobSpeed").c_str(), t.bobSpeed, 2.9);
}

inline void listMembers(recordcheck::MemberList<ChopperTuning>& m) {
    listMembersAt(m, m.record, "");
}

} // namespace chopper

inline ChopperTuning chopperSecondRecord() {
    return recordcheck::secondRecord<ChopperTuning>(chopper::listMembers);
}
