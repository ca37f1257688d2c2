// The moves of the bosses the pilot fights on its general rules, each with the record members
// that shape its hits: a lost fight's line names them beside the rules that steered.
#pragma once

#include "bosses/hoplite.h"
#include "bosses/refinery_bot.h"
#include "bosses/splash_boss.h"
#include "tests/playthrough/pilot.h"

#include <functional>
#include <string>

namespace pilot {

inline std::function<std::string()> hopliteMoves(const GameplayScene& play) {
    // The planted spear's balls roll on through the sword phase.
    return movesOf<Hoplite>(
        play,
        {{"leap", "HopliteTuning::leapRise, leapFlightTime, windowHeight"},
         {"spear walk", "HopliteTuning::walkTopSpeed, driftSpeed, walkAcceleration, wallGap, "
                        "thrustRange, spearWalkTime"},
         {"thrust", "HopliteTuning::spearAttackTime, thrustBrake, nearStepRange, nearStepSpeed, "
                    "farWalkAcceleration"},
         {"to the centre", "HopliteTuning::plantOffset, walkTopSpeed, driftSpeed, "
                           "walkAcceleration"},
         {"plant the spear", "HopliteTuning::strikeTime, spearStrikeTime, ballSpeed"},
         {"after the plant", "HopliteTuning::strikeRecoverTime, spearStrikeTime, "
                             "spearElectrifyTime, spearChargeTime, ballSpeed"},
         {"sword walk", "HopliteTuning::swordWalkTopSpeed, walkAcceleration, swordWallGap, "
                        "swordWalkTime, spearCooldownTime, ballSpeed, swordGravity, "
                        "ballHoverTime, ballStuckTime"},
         {"throw swords", "HopliteTuning::throwSwordsTime, thrownSwords, swordSpeed, "
                          "swordFanStep, swordFanJitter, swordSpeedY, swordSpeedSpreadY, "
                          "ballSpeed"},
         {"after the throw", "HopliteTuning::throwRecoverTime, swordGravity, ballHoverTime, "
                             "ballStuckTime, spearCooldownTime, ballSpeed"}});
}

inline std::function<std::string()> splashBossMoves(const GameplayScene& play) {
    return movesOf<SplashBoss>(
        play, {{"emerge", "SplashBossTuning::emergeTime, emergeHoldTime, emergePauseTime"},
               {"dive", "SplashBossTuning::submergeTime, hitsPerDive"},
               {"tentacles", "SplashBossTuning::tentacleWarnTime, tentacleStrikeTime"},
               {"surface", "SplashBossTuning::surfaceTime"},
               {"bubble chase", "SplashBossTuning::chasePull, chaseTopSpeed, wallGap, "
                                "orbitSwing, orbitUnit, orbitHeight, orbitWidenTime, "
                                "orbitDeepenTime"}});
}

inline std::function<std::string()> refineryBotMoves(const GameplayScene& play) {
    constexpr const char* balls = "RefineryBotTuning::volleyShots, shotLife, shotSpeedX, "
                                  "shotSpreadX, shotSpeedY, shotSpreadY, shotGravity, "
                                  "ballBounce, ballTopRise, ballTopFall";
    return movesOf<RefineryBot>(play,
                                {{"decide", "RefineryBotTuning::decideTime, poundReach"},
                                 {"pound", "RefineryBotTuning::poundTime, pounds, poundReach"},
                                 {"ready", balls},
                                 {"fire", balls},
                                 {"close", balls}});
}

} // namespace pilot
