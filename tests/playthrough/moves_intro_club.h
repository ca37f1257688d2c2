// The moves of the bosses the pilot fights on its general rules (the construction worker, the
// club's DJ with his fighters, the club boss), with the record members that shape each, for a lost
// fight's line. Only the diagnosis reads their states; the play sees the camera's view alone.
#pragma once

#include "bosses/club_boss.h"
#include "bosses/club_dj.h"
#include "bosses/construction_worker.h"
#include "tests/playthrough/pilot.h"

#include <functional>
#include <string>

namespace moves {

// Each function here builds a callable that, when run, turns the current state of a boss or his
// fighters into a line of text: the state's name, then the record members listed for it. The first
// two hand a table of rows to pilot::movesOf, while the last does its own lookup because it
// reports three actors at once. A RuleLedger calls the result through moveNow on steps where
// health has dropped, and uses the text as the key it adds the loss to. The callables hold the
// scene by reference, so it must outlive them.
inline std::function<std::string()> constructionWorker(const GameplayScene& play) {
    // MoveRow keeps bare pointers and the returned callable keeps the rows, so the member texts
    // must last as long as it does; string literals do.
    constexpr const char* kThrown = "ConstructionWorkerTuning::throwSpeed, throwReach, "
                                    "highThrowHeight, lowThrowHeight, hammerCruiseSpeed, "
                                    "hammerSlowing";
    // Rows are matched by exact state name, and a state without a row is reported by its name
    // alone. A renamed state therefore loses its members without any error.
    return pilot::movesOf<ConstructionWorker>(
        play, {{"fallIn", "ConstructionWorkerTuning::fallInReach, fallInSpeedX, fallInSpeedY, "
                          "fallInGravity"},
               {"throwHammer", kThrown},
               {"regroup", "ConstructionWorkerTuning::regroupTime, crouchRange, throwSpeed, "
                           "hammerCruiseSpeed, hammerSlowing"},
               {"crouch", "ConstructionWorkerTuning::crouchTime, crouchRange"},
               {"leap", "ConstructionWorkerTuning::leapSpeedX, leapSpeedY, leapGravity, "
                        "scatterThrows, scatterGravity, hammerBounces"}});
}

inline std::function<std::string()> clubBoss(const GameplayScene& play) {
    // Three rows share this text, yet their hits are counted apart because the state name leads
    // the key: 2 health lost in jumpUp adds 2 under "jumpUp (...)" and nothing under "jumpApex
    // (...)".
    constexpr const char* kLeap =
        "ClubBossTuning::leap.startTime, leap.speedX, leap.speedY, leap.gravity, leap.apexSpeed";
    // movesOf also answers "idle" for a boss with no current state, but bare, so the ledger counts
    // that apart from the "idle" row with its members.
    return pilot::movesOf<ClubBoss>(
        play,
        {{"hopperWave", "ClubBossTuning::wave.hoppers, wave.inset, wave.dropHeight, "
                        "wave.delayStep; BossDJTuning::crateTossSpeed, crateGravity"},
         {"jumpStart", kLeap},
         {"jumpUp", kLeap},
         {"jumpApex", kLeap},
         {"idle", "ClubBossTuning::walk.idleTime; BossDJTuning::throwStartTime, crateTossSpeed, "
                  "crateGravity"},
         // A walk sets off from where the punch before it braked to a stop.
         {"walk", "ClubBossTuning::walk.speed, punch.reach, punch.near, punch.height, "
                  "punch.brake"},
         {"punch", "ClubBossTuning::punch.time, punch.brake, punch.reach, punch.height"},
         {"block", "ClubBossTuning::block.time, drink.bottles"},
         {"drink", "ClubBossTuning::drink.time, drink.every, drink.bottles, drink.turnRange"},
         {"throwBottle", "ClubBossTuning::bottleThrow.time, bottleThrow.tiles, "
                         "bottleThrow.punchRange; BossDJTuning::bottleFlightTime, "
                         "burstFirstStep, burstStepGrowth"},
         {"throwRecover", "ClubBossTuning::bottleThrow.recoverTime, bottleThrow.turnRange, "
                          "bottleThrow.afterPunchRange"},
         {"deathJump", "ClubBossTuning::deathLeap.height, deathLeap.time"}});
}

// The DJ does not fight: his three fighters do, side by side, so the line names each one's move.
inline std::function<std::string()> clubDJ(const GameplayScene& play) {
    // The scene is searched anew on each call, so no pointer to the DJ or a fighter is kept
    // between steps. The joined text is one key in the ledger: the same Cogsmith move with two
    // different Olivia moves makes two entries.
    return [&play]() -> std::string {
        const auto named = [](const Actor* fighter, const char* who,
                              std::initializer_list<pilot::MoveRow> rows) -> std::string {
            // A fighter who is absent or has no state adds nothing, so the line names only the
            // others.
            if (!fighter || !fighter->currentState)
                return "";
            // As a std::string, the name is compared with row.state by its characters, not by
            // address.
            const std::string state = fighter->currentState->name;
            for (const pilot::MoveRow& row : rows)
                if (state == row.state)
                    return std::string(who) + " " + state + " (" + row.members + "); ";
            // A state without a row still names the fighter and his move, in the same "; " form,
            // so the three parts join cleanly.
            return std::string(who) + " " + state + "; ";
        };
        for (const auto& entity : play.entities)
            if (const auto* dj = dynamic_cast<const ClubDJ*>(entity.get()))
                return named(dj->cogsmith, "Cogsmith",
                             {{"Walk", "ClubFightersTuning::walk.speed, walk.toRange, "
                                       "walk.whipRange"},
                              {"WalkAway", "ClubFightersTuning::walkAway.range, walkAway.time, "
                                           "walkAway.throwRange"},
                              {"Whip", "ClubFightersTuning::whip.time, whip.turnAfter, "
                                       "walk.whipRange"},
                              {"Throw", "ClubFightersTuning::cogThrow.time, cog.speedX, "
                                        "cog.speedUp, cog.brake, cog.gravity, cog.bounce"},
                              {"ThrowFinish", "ClubFightersTuning::cogThrow.finishTime, "
                                              "cog.speedX, cog.brake"}}) +
                       named(dj->olivia, "Olivia",
                             {{"Crawl", "ClubFightersTuning::crawl.reach, crawl.wallGap, "
                                        "crawl.throwRange"},
                              {"Throw", "ClubFightersTuning::star.time, star.speedY, "
                                        "star.gravity"},
                              {"Fall", "ClubFightersTuning::drop.fallTime"},
                              {"Land", "ClubFightersTuning::drop.landTime"}}) +
                       named(dj->defender, "Defender",
                             {{"JumpBack", "ClubFightersTuning::hopBack.room, hopBack.startTime, "
                                           "hopBack.distance, hopBack.rise, hopBack.time"},
                              {"Jump", "ClubFightersTuning::jump.longRange, jump.longRise, "
                                       "jump.longTime, jump.shortRoom, jump.shortDistance, "
                                       "jump.shortRise, jump.shortTime"},
                              {"Laser", "ClubFightersTuning::laser.shots, laser.reach"},
                              {"LaserStart", "ClubFightersTuning::laser.startTime"}});
        // Reached only when no entity is a ClubDJ. A DJ whose three fighters are all absent gives
        // an empty string instead.
        return "no DJ on the stage";
    };
}

} // namespace moves
