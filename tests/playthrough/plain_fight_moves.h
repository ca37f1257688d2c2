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

// The hoplite sleeps until the hero is wake.wakeReach past his arena's middle: the line the pilot
// must cross for the arena to shut, read from the record the boss on the stage holds.
inline float hopliteWakeLine(const GameplayScene& play, const Tilemap::MapObject& arena) {
    const float middle = static_cast<float>(arena.x) + 0.5f * static_cast<float>(arena.width);
    for (const auto& entity : play.entities)
        if (const auto* boss = dynamic_cast<const Hoplite*>(entity.get()))
            return middle + boss->tuning().wake.wakeReach;
    return middle + HopliteTuning{}.wake.wakeReach;
}

inline std::function<std::string()> hopliteMoves(const GameplayScene& play) {
    // The planted spear's balls roll on through the sword phase.
    return movesOf<Hoplite>(
        play,
        {{"leap", "HopliteTuning::leap.rise, leap.flightTime, wake.windowHeight"},
         {"spear walk", "HopliteTuning::walk.topSpeed, walk.driftSpeed, walk.acceleration, "
                        "spearWalk.wallGap, spearWalk.thrustRange, spearWalk.time"},
         {"thrust", "HopliteTuning::thrust.time, thrust.brake, thrust.nearStepRange, "
                    "thrust.nearStepSpeed, thrust.farAcceleration"},
         {"to the centre", "HopliteTuning::plant.offset, walk.topSpeed, walk.driftSpeed, "
                           "walk.acceleration"},
         {"plant the spear", "HopliteTuning::plant.strikeTime, plantedSpear.strikeTime, "
                             "plantedSpear.ballSpeed"},
         {"after the plant", "HopliteTuning::plant.recoverTime, plantedSpear.strikeTime, "
                             "plantedSpear.electrifyTime, plantedSpear.chargeTime, "
                             "plantedSpear.ballSpeed"},
         {"sword walk", "HopliteTuning::swordWalk.topSpeed, walk.acceleration, swordWalk.wallGap, "
                        "swordWalk.time, plantedSpear.cooldownTime, plantedSpear.ballSpeed, "
                        "thrownSword.gravity, thrownSword.hoverTime, thrownSword.stuckTime"},
         {"throw swords", "HopliteTuning::swordThrow.time, swordThrow.swords, swordThrow.speed, "
                          "swordThrow.fanStep, swordThrow.fanJitter, swordThrow.speedY, "
                          "swordThrow.speedSpreadY, plantedSpear.ballSpeed"},
         {"after the throw", "HopliteTuning::swordThrow.recoverTime, thrownSword.gravity, "
                             "thrownSword.hoverTime, thrownSword.stuckTime, "
                             "plantedSpear.cooldownTime, plantedSpear.ballSpeed"}});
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
