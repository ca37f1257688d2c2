// The helicopter's second record, for its own checks and for the office boss's, who hands it
// over: every member a little off the shipped one and apart from every other of its kind, the
// orderings kept.
#pragma once

#include "bosses/chopper.h"

inline ChopperTuning chopperSecondRecord() {
    ChopperTuning t;
    t.riseTime = 4.2;
    t.riseDelay = 1.9;
    t.bladesFadeTime = 0.45;
    t.sinkTime = 3.15;
    t.windowBurstTime = 0.63;
    t.windowsBrokenTime = 0.57;
    t.repositionTime = 1.4;
    t.strafeTime = 1.07;
    t.trackTime = 2.1;
    t.barrageTime = 1.6;
    t.cruiseHeight = 92.0f;
    t.restDepth = 76.0f;
    t.wallGap = 15.0f;
    t.aimWallGap = 50.0f;
    t.strafeSteps = 10;
    t.strafeGapFirst = 3;
    t.strafeGapSecond = 8;
    t.strafeHeight = 17.0f;
    t.blastTime = 0.85;
    t.strafeDelayStep = 0.53;
    t.strafeLockTime = 1.45;
    t.barrageInterval = 0.21;
    t.barrageScatter = 14.0f;
    t.barrageAimUp = 34.0f;
    t.barrageLockTime = 0.95;
    t.trackStiffness = 3.2f;
    t.trackDamping = 2.3f;
    t.departStiffness = 2.1f;
    t.departEaseTime = 1.25f;
    t.departStopSpeed = 11.0f;
    t.departLongest = 4.6;
    t.bobSpeed = 2.9;
    return t;
}
