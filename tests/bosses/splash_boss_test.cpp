/*
 * Runs a boss fight step by step in a fixed arena and checks its state cycle, chase, bubble
 * shield, hit counting and death against a tuning record. The helpers place a hero, build the boss
 * and step until an expected state appears, with time limits summed from that record, so a stage
 * that lasts too long fails the wait for it. The first tests take one behaviour apiece on the
 * shipped record. The last ones use a second record with changed values and measure the same moves
 * on both, to show that the numbers in the record really drive them. The hero has to be placed
 * before the boss is stepped, since waking, surfacing and chasing all depend on his position.
 */
#include "bosses/splash_boss.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/member_list.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using arena::kFloor;
// Waits for a state are bounded by the record's times that lead to it and this much more.
constexpr double kSlack = 0.5;

// From the hero's wake-up to the first dive: the intro, the rise, the hold and the pause.
double wakeToDive(const SplashBossTuning& t) {
    // On the second record below this is 2.14 + 0.86 + 1.12 + 0.47 = 4.59.
    return t.introTime + t.emergeTime + t.emergeHoldTime + t.emergePauseTime;
}
// From a dive to the chase: the sinking, each tentacle's warning and strike, the surfacing.
double diveToChase(const SplashBossTuning& t) {
    // Warning and strike are counted once per tentacle because the tentacles strike one after
    // another. On the second record this gives 0.32 + 8 * (0.37 + 0.11) + 1.5 = 5.66.
    return t.submergeTime +
           SplashBoss::TentacleCount * (t.tentacleWarnTime + t.tentacleStrikeTime) + t.surfaceTime;
}

// Arena from x 64 to 576, top 144, floor line 208.
class SplashBossTest : public arena::BossArenaTest {
protected:
    // Built by type name from a map object, so this overload covers the factory as well. The
    // rectangle is left, top, width and height: 64 + 512 = 576 and 144 + 64 = 208.
    SplashBoss* makeBoss() { return spawnFromMap<SplashBoss>("SplashBoss", 64, 144, 512, 64); }
    // The same boss built with a record of the check's own.
    SplashBoss* makeBoss(const SplashBossTuning& record) {
        return testsupport::adopt(
            *play, std::make_unique<SplashBoss>(
                       testsupport::mapObject("SplashBoss", "Enemy", 64, 144, 512, 64), record));
    }

    // Reuses the hero already in play, if there is one, and moves him, so a test can call this
    // without ending up with two. The position is set again after makeHero because the reused hero
    // may stand anywhere.
    Player* placeHero(float hx) {
        Player* hero = play->player ? play->player : makeHero(hx, kFloor);
        hero->x = hx;
        hero->y = kFloor;
        return hero;
    }
    // Dereferences the player without a check, so a hero must have been placed first.
    bool heroIn(int id) { return play->player->currentState == play->player->state(id); }

    // The head chasing with its whole shield, the hero at hx.
    SplashBoss* chasing(float hx, const SplashBossTuning& record = {}) {
        // Plays the whole first cycle, from waking through the dive and the tentacles to the
        // surfacing, rather than forcing the state, so the shield and timers are what a real fight
        // would leave. The hero goes in first, as the boss wakes on his position.
        placeHero(hx);
        SplashBoss* boss = makeBoss(record);
        // A non-fatal check, because the ASSERT macros cannot be used in a function that returns a
        // value. When the wait fails the boss is still returned and the caller's own checks go on.
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->chase; },
                             wakeToDive(record) + diveToChase(record) + kSlack));
        return boss;
    }

    // The sprite names the part that is struck, so the head can be hit here even behind a full
    // shield. The strength passed is 2, yet the tests below expect a head hit to take one point.
    HurtResult hitOn(SplashBoss& boss, Sprite* sprite) {
        return boss.hurt(sprite, box(), 2, boss.x, boss.y);
    }
    // Steps to the next tentacle's strike; false when it did not come in its warning time.
    bool nextStrike(SplashBoss& boss) {
        // The first call of a cycle comes while the boss is still in submerge. The sinking has no
        // term of its own in the limit, so it has to fit in the strike time and the slack. Between
        // two calls strikeDone must run, or the strike already under way would satisfy the
        // condition again.
        const SplashBossTuning& t = boss.tuning();
        return runUntil([&] { return boss.currentState == &boss.tentacleStrike; },
                        t.tentacleWarnTime + t.tentacleStrikeTime + kSlack);
    }
    // Steps past a strike.
    bool strikeDone(SplashBoss& boss) {
        // Waits for the strike state to end without naming what follows, since that is the next
        // warning after most strikes but the surfacing after the last.
        return runUntil([&] { return boss.currentState != &boss.tentacleStrike; },
                        boss.tuning().tentacleStrikeTime + kSlack);
    }
    // The x of every tentacle when each one strikes, in striking order.
    std::vector<float> strikeOrder(SplashBoss& boss) {
        std::vector<float> xs;
        for (int i = 0; i < SplashBoss::TentacleCount; ++i) {
            EXPECT_TRUE(nextStrike(boss)) << "tentacleWarnTime";
            // tentacleIndex points at the striking tentacle only while the strike lasts, so the x
            // is read between the two waits.
            xs.push_back(boss.tentacles[static_cast<std::size_t>(boss.tentacleIndex)]->x);
            EXPECT_TRUE(strikeDone(boss)) << "tentacleStrikeTime";
        }
        return xs;
    }
};

TEST_F(SplashBossTest, FactoryBuildsItWaitingWithTentaclesOnTheFloorAndAShield) {
    SplashBoss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->currentState, &boss->waiting);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    EXPECT_FALSE(boss->deactivateOffscreen); // it rises far from a view on the hero
    EXPECT_EQ(boss->head->depth, 65);
    EXPECT_EQ(boss->facing, Facing::Left);
    for (const Sprite* tentacle : boss->tentacles) {
        ASSERT_NE(tentacle, nullptr);
        EXPECT_FLOAT_EQ(tentacle->y, kFloor);
        EXPECT_EQ(tentacle->depth, 64);
    }
    for (const Sprite* bubble : boss->bubbles) {
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->depth, 25);
    }
}

TEST_F(SplashBossTest, IntroStartsWhenTheHeroIsWellInsideTheArena) {
    // The left edge is exclusive: a hero at exactly 64 + wakeInset leaves the boss waiting, and
    // one pixel further wakes it. On the right there is no inset, but 576 itself already counts as
    // outside.
    struct Case {
        float hx;
        bool starts;
    } cases[] = {{64.0f + SplashBossTuning{}.wakeInset, false},
                 {65.0f + SplashBossTuning{}.wakeInset, true},
                 {575.0f, true},
                 {576.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hx);
        clearActors();
        placeHero(c.hx);
        SplashBoss* boss = makeBoss();
        step();
        // One step has to do all of it: change state, lock the arena, hold the hero and move the
        // head to its rising point. In the cases that do not start, the same three flags must stay
        // off.
        EXPECT_EQ(boss->currentState == &boss->intro, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        EXPECT_EQ(heroIn(Player::Locked), c.starts);
        if (c.starts) {
            EXPECT_FLOAT_EQ(boss->x, 576.0f - SplashBossTuning{}.riseInset) << "riseInset";
            EXPECT_FLOAT_EQ(boss->y, kFloor);
        }
    }
}

TEST_F(SplashBossTest, CycleSpreadsTheTentaclesStrikesThemAllAndSurfacesUnderTheHero) {
    placeHero(300.0f);
    // Set to the right so that the surfacing check further down, which expects the opposite
    // facing, has a known answer.
    play->player->facing = Facing::Right;
    SplashBoss* boss = makeBoss();
    const SplashBossTuning& tn = boss->tuning();
    // The stages are awaited one by one, with limits made of their own times, so a failure names
    // the members at fault instead of a sum for the whole rise.
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->emerge; }, tn.introTime + kSlack))
        << "introTime";
    EXPECT_EQ(boss->head->name, "Archibald/Left/HeadSpawn");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->emergePause; },
                         tn.emergeTime + tn.emergeHoldTime + kSlack))
        << "emergeTime, emergeHoldTime";
    EXPECT_TRUE(heroIn(Player::Idle));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->submerge; },
                         tn.emergePauseTime + kSlack))
        << "emergePauseTime";
    // One tentacle in each eighth (63 px) of the arena, on a half pixel.
    std::vector<float> xs;
    // The tentacles must already be spread when submerge begins; no step is taken between the wait
    // and this reading.
    for (const Sprite* tentacle : boss->tentacles)
        xs.push_back(tentacle->x);
    // Sorting removes the shuffle, so the k-th x can be held to the k-th cell. For k = 0 the range
    // is 64.5 up to 127, for k = 7 it is 505.5 up to 568. All eight fitting means no cell is empty
    // or holds two.
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k < xs.size(); ++k) {
        const float cellLeft = 64.0f + 63.0f * static_cast<float>(k);
        EXPECT_GE(xs[k], cellLeft + 0.5f);
        EXPECT_LT(xs[k], cellLeft + 63.0f);
        EXPECT_FLOAT_EQ(xs[k] - std::floor(xs[k]), 0.5f);
    }
    std::set<float> struck;
    for (int i = 0; i < SplashBoss::TentacleCount; ++i) {
        ASSERT_TRUE(nextStrike(*boss)) << "submergeTime, tentacleWarnTime";
        const Sprite* tentacle = boss->tentacles[static_cast<std::size_t>(boss->tentacleIndex)];
        struck.insert(tentacle->x);
        // A tentacle right of the hero strikes to the left, otherwise to the right. The half-pixel
        // positions checked above rule out a tie with his whole-number x of 300.
        EXPECT_EQ(tentacle->name, tentacle->x > 300.0f ? "Archibald/Left/TentacleStrike"
                                                       : "Archibald/Right/TentacleStrike");
        ASSERT_TRUE(strikeDone(*boss)) << "tentacleStrikeTime";
    }
    // Counting distinct x values works as a count of tentacles because no two share a cell.
    EXPECT_EQ(struck.size(), 8u); // each tentacle once
    EXPECT_EQ(boss->currentState, &boss->surface);
    // 300 / 16 = 18.75 rounds to 19, and 19 * 16 + 0.5 = 304.5.
    EXPECT_FLOAT_EQ(boss->x, 304.5f);      // the hero's x to the nearest 16, plus a half
    EXPECT_EQ(boss->facing, Facing::Left); // opposite to the hero's facing
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->chase; }, tn.surfaceTime + kSlack))
        << "surfaceTime";
    // The same value as before the surfacing but by another rule: the chase faces the hero, and
    // 300 is less than 304.5.
    EXPECT_EQ(boss->facing, Facing::Left); // the hero is left of the head
    EXPECT_EQ(boss->bubblesLeft, SplashBoss::BubbleCount);
    for (const Sprite* bubble : boss->bubbles)
        EXPECT_EQ(bubble->name, "Archibald/BubbleWobble");
}

TEST_F(SplashBossTest, SurfacingPointStaysInsideTheArena) {
    // At 70 the nearest 16 gives 64.5, which is held to 88, 24 px inside the left wall. At 560 it
    // gives 560.5, held to 552, the same distance from the right wall. At 200 the quotient is
    // 12.5, which rounds up to 13, so 208.5 stands unclamped.
    struct Case {
        float hx;
        float x;
    } cases[] = {{70.0f, 88.0f}, {560.0f, 552.0f}, {200.0f, 208.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hx);
        clearActors();
        placeHero(c.hx);
        SplashBoss* boss = makeBoss();
        // Entering the state directly skips the dive. The x is checked without a step, so the boss
        // has to choose its place on entering surface and not in a later update.
        boss->setState(&boss->surface);
        EXPECT_FLOAT_EQ(boss->x, c.x);
    }
}

TEST_F(SplashBossTest, TheSameSeedGivesTheSameTentacleCycle) {
    // Builds the arena, hero and boss afresh and plays to the end of the strikes. Anything left
    // over from the first run that influenced the shuffle would make the two lists differ.
    auto cycle = [&] {
        clearActors();
        placeHero(300.0f);
        SplashBoss* boss = makeBoss();
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->submerge; },
                             wakeToDive(boss->tuning()) + kSlack));
        return strikeOrder(*boss);
    };
    const std::vector<float> first = cycle();
    // Exact comparison of floats is meant here: the same steps from the same start must give
    // identical values, not close ones.
    EXPECT_EQ(cycle(), first);
    std::vector<float> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(first, sorted); // shuffled, not left to right
}

TEST_F(SplashBossTest, HeadFollowsFasterTheFewerBubblesAreLeft) {
    // Its top speed grows from none with the whole shield to chaseTopSpeed with no bubble left.
    for (const int left : {6, 5, 3, 0}) {
        SCOPED_TRACE(testing::Message() << left << " bubbles left (chaseTopSpeed)");
        clearActors();
        SplashBoss* boss = chasing(300.0f);
        // Far enough from the head that the speed limit, not the pull towards the hero, decides
        // the result.
        play->player->x = 500.0f;
        boss->bubblesLeft = left;
        // With six bubbles the factor is 0 for 6 left, 1/6 for 5, one half for 3 and 1 for 0. The
        // count is written straight into the boss, so no bubble has to be popped for it.
        const double limit = boss->tuning().chaseTopSpeed *
                             static_cast<double>(SplashBoss::BubbleCount - left) /
                             static_cast<double>(SplashBoss::BubbleCount);
        const float before = boss->x;
        step();
        const double dt = arena::kStep;
        // The step length enters twice: chaseStep is the speed times one step, and the head then
        // moves by chaseStep times one step again. A change to either factor alone breaks one of
        // these two checks.
        EXPECT_NEAR(boss->chaseStep, limit * dt, 1e-4);
        EXPECT_NEAR(boss->x - before, limit * dt * dt, 1e-4);
    }
}

TEST_F(SplashBossTest, BubbleHitsPopEvenDuringTheHurtTimeAndNeverCostPoints) {
    SplashBoss* boss = chasing(300.0f);
    // A running hurt timer is set by hand to show that it shields the head but not the bubbles.
    boss->hurtTimer = 0.2;
    EXPECT_EQ(hitOn(*boss, boss->bubbles[2]), HurtResult::Hurt);
    EXPECT_EQ(boss->bubblesLeft, SplashBoss::BubbleCount - 1);
    EXPECT_EQ(boss->bubbles[2]->name, "Archibald/BubblePop");
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    // A bubble already popping is no longer part of the shield.
    EXPECT_EQ(hitOn(*boss, boss->bubbles[2]), HurtResult::Ignored);
    EXPECT_EQ(boss->bubblesLeft, SplashBoss::BubbleCount - 1);
    // The head while the hurt timer runs, and a tentacle at any time: nothing.
    EXPECT_EQ(hitOn(*boss, boss->head), HurtResult::Ignored);
    // The timer is cleared before the tentacle is struck, so the Ignored result comes from the
    // part that was hit and not from the hurt time.
    boss->hurtTimer = 0.0;
    EXPECT_EQ(hitOn(*boss, boss->tentacles[0]), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
}

TEST_F(SplashBossTest, EveryHitsPerDiveThPointSendsTheHeadUnderWithAFreshShieldLater) {
    SplashBoss* boss = chasing(300.0f);
    const SplashBossTuning& tn = boss->tuning();
    // Points are counted down to none: the first dive comes after the remainder, or a full count.
    const int first =
        tn.maxHitPoints % tn.hitsPerDive == 0 ? tn.hitsPerDive : tn.maxHitPoints % tn.hitsPerDive;
    for (int n = 1; n <= first; ++n) {
        SCOPED_TRACE(testing::Message()
                     << n << " (maxHitPoints, hitsPerDive, hurtTime, flashTime)");
        // A counted hit starts the hurt time, during which further hits on the head are ignored.
        // Clearing it lets the next hit land without stepping, so the boss stays in the chase
        // until the dive.
        boss->hurtTimer = 0.0;
        EXPECT_EQ(hitOn(*boss, boss->head), HurtResult::Hurt);
        EXPECT_EQ(boss->hitPoints, tn.maxHitPoints - n);
        EXPECT_DOUBLE_EQ(boss->hurtTimer, tn.hurtTime);
        EXPECT_DOUBLE_EQ(boss->head->flashTimer, tn.flashTime);
        EXPECT_EQ(boss->currentState == &boss->submerge, n == first);
    }
    // The dive bursts what is left of the shield, though no bubble was hit here. A full count is
    // expected again once the boss is back in the chase.
    for (const Sprite* bubble : boss->bubbles)
        EXPECT_EQ(bubble->name, "Archibald/BubblePop");
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->chase; }, diveToChase(tn) + kSlack));
    EXPECT_EQ(boss->bubblesLeft, SplashBoss::BubbleCount);
}

TEST_F(SplashBossTest, LastHitKillsAndTheArenaOpens) {
    SplashBoss* boss = chasing(300.0f);
    // One point left makes the next hit the last without playing through the dives in between.
    boss->hitPoints = 1;
    EXPECT_EQ(hitOn(*boss, boss->head), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->dying);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().beatenShieldTime);
    EXPECT_DOUBLE_EQ(boss->head->flashTimer, boss->tuning().beatenFlashTime);
    for (const Sprite* bubble : boss->bubbles)
        EXPECT_EQ(bubble->name, "Archibald/BubblePop");
    // The lock has to outlast the killing hit. It is released on reaching dead, together with the
    // hero.
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; },
                         boss->tuning().dyingTime + kSlack))
        << "dyingTime";
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(heroIn(Player::Idle));
    EXPECT_FALSE(boss->active);
    // The range logic passing its spawn point again does not wake it.
    boss->activate();
    EXPECT_FALSE(boss->active);
}

// Every member of its record with its value on the second record: each a little off the shipped
// one, no two of a type of one size, the orderings kept. A member read in the place of another
// then shows in its move's row.
void listMembers(recordcheck::MemberList<SplashBossTuning>& m) {
    // Refers to the record held by the list, so each entry ties a name to the member itself and to
    // its second value. The nine entries passed through time are the state lengths that the
    // signature test measures with a StateClock; the hurt and flash times are compared directly
    // with the boss's timers instead. A new member of the record needs an entry here and its name
    // in a row label below.
    SplashBossTuning& t = m.record;
    m.time("introTime", t.introTime, 2.14);
    m.time("emergeTime", t.emergeTime, 0.86);
    m.time("emergePauseTime", t.emergePauseTime, 0.47);
    m.time("submergeTime", t.submergeTime, 0.32);
    m.time("tentacleWarnTime", t.tentacleWarnTime, 0.37);
    m.time("tentacleStrikeTime", t.tentacleStrikeTime, 0.11);
    m.time("surfaceTime", t.surfaceTime, 1.5);
    m.time("dyingTime", t.dyingTime, 1.3);
    m.time("emergeHoldTime", t.emergeHoldTime, 1.12);
    m("chasePull", t.chasePull, 1070.0f);
    m("chaseTopSpeed", t.chaseTopSpeed, 1410.0f);
    m("wallGap", t.wallGap, 17.0f);
    m("wakeInset", t.wakeInset, 51.0f);
    m("riseInset", t.riseInset, 60.0f);
    m("orbitSwing", t.orbitSwing, 0.23);
    m("orbitUnit", t.orbitUnit, 15.0);
    m("orbitHeight", t.orbitHeight, 34.0f);
    m("hitsPerDive", t.hitsPerDive, 3);
    m("hurtTime", t.hurtTime, 0.21);
    m("beatenShieldTime", t.beatenShieldTime, 2.07);
    m("flashTime", t.flashTime, 0.19);
    m("beatenFlashTime", t.beatenFlashTime, 1.87);
    m("maxHitPoints", t.maxHitPoints, 13);
    m("orbitWidenTime", t.orbitWidenTime, 3.2);
    m("orbitDeepenTime", t.orbitDeepenTime, 1.93);
}

SplashBossTuning distinctTuning() {
    return recordcheck::secondRecord<SplashBossTuning>(listMembers);
}

TEST(SplashBossRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(distinctTuning(),
                               [](const SplashBossTuning& r) { return ordered(r); });
    // Five steps is twice the 2.5 steps allowed on a measured state, so a time that differs by
    // more than this between the records cannot pass with the other record's value.
    recordcheck::expectMemberList<SplashBossTuning>(listMembers, 5.0 * arena::kStep);
}

// Its signature moves against its record, each row named by the members that shape it; the table
// runs on the shipped record and on one whose members of a kind all differ.
TEST_F(SplashBossTest, SignatureMovesFollowTheirRecord) {
    // Every row's label, held to the record's list at the end.
    std::set<std::string> labels;
    // Stores a row's label and hands it back for the trace, so the text shown on a failure is the
    // text checked at the end. The set merges the labels repeated by the second record.
    const auto row = [&](const char* members) {
        labels.insert(members);
        return members;
    };
    for (const SplashBossTuning& t : {SplashBossTuning{}, distinctTuning()}) {
        // The records are told apart by maxHitPoints, so the second record's 13 has to differ from
        // the default for this trace to be right.
        SCOPED_TRACE(t.maxHitPoints == SplashBossTuning{}.maxHitPoints ? "the shipped record"
                                                                       : "the second record");
        {
            SCOPED_TRACE(row("wakeInset, riseInset, introTime, emergeTime, emergeHoldTime, "
                             "emergePauseTime, submergeTime, tentacleWarnTime, tentacleStrikeTime, "
                             "surfaceTime: the rise, the tentacles and the surfacing"));
            clearActors();
            // One pixel short of the waking line, then one pixel past it: 114 and 116 on the
            // second record. The run in between shows that time alone does not wake the boss.
            placeHero(64.0f + t.wakeInset - 1.0f);
            SplashBoss* boss = makeBoss(t);
            run(0.2);
            EXPECT_EQ(boss->currentState, &boss->waiting);
            play->player->x = 64.0f + t.wakeInset + 1.0f;
            step();
            ASSERT_EQ(boss->currentState, &boss->intro);
            EXPECT_FLOAT_EQ(boss->x, 576.0f - t.riseInset);
            // Started on the step that enters intro and ticked after each later step, so the clock
            // sees all the states in turn. The 30 second cap ends the loop if the chase is not
            // reached; the second record needs about 10.25.
            arena::StateClock clock = arena::clockFrom(boss->currentState);
            while (boss->currentState != &boss->chase && clock.time < 30.0) {
                step();
                clock.tick(boss->currentState);
            }
            // Hides the fixture's step() for the rest of this block, so the stepping has to be
            // finished above.
            const double step = arena::kStep;
            // States change on whole steps, so a measured stay can differ from the record by a
            // fraction of a step at both ends; the margin of 2.5 steps covers that.
            EXPECT_NEAR(clock.stay(boss->intro), t.introTime, 2.5 * step);
            EXPECT_NEAR(clock.stay(boss->emerge), t.emergeTime, 2.5 * step);
            EXPECT_NEAR(clock.stay(boss->emergeHold), t.emergeHoldTime, 2.5 * step);
            EXPECT_NEAR(clock.stay(boss->emergePause), t.emergePauseTime, 2.5 * step);
            EXPECT_NEAR(clock.stay(boss->submerge), t.submergeTime, 2.5 * step);
            EXPECT_NEAR(clock.stay(boss->tentacleWarn), t.tentacleWarnTime, 2.5 * step);
            EXPECT_NEAR(clock.stay(boss->tentacleStrike), t.tentacleStrikeTime, 2.5 * step);
            EXPECT_NEAR(clock.stay(boss->surface), t.surfaceTime, 2.5 * step);
        }
        {
            SCOPED_TRACE(row("chaseTopSpeed, chasePull: the chase, faster the fewer bubbles are "
                             "left, either way"));
            for (const float side : {-1.0f, 1.0f})
                for (int left = SplashBoss::BubbleCount; left >= 0; left -= 3) {
                    // The bubble counts are 6, 3 and 0: no speed, half and full. The head is put
                    // at 320, the middle of the arena, with the hero 200 px to one side, so
                    // neither wall gap interferes.
                    clearActors();
                    SplashBoss* boss = chasing(300.0f, t);
                    boss->x = 320.0f;
                    play->player->x = 320.0f + side * 200.0f;
                    boss->bubblesLeft = left;
                    step();
                    const float limit = t.chaseTopSpeed *
                                        static_cast<float>(SplashBoss::BubbleCount - left) /
                                        static_cast<float>(SplashBoss::BubbleCount);
                    // The speed is the smaller of the limit and distance times pull. On the second
                    // record the pull would give 200 * 1070 = 214000, so the limit of at most 1410
                    // decides.
                    EXPECT_NEAR(boss->chaseStep,
                                side * std::min(limit, 200.0f * t.chasePull) * arena::kStep, 1e-3)
                        << left << " bubbles left";
                    // Within a pixel of the hero it is pulled by the pull alone.
                    boss->bubblesLeft = 0;
                    play->player->x = boss->x + side * 0.5f;
                    step();
                    // Half a pixel away the pull gives 0.5 * 1070 = 535, below 1410, so now
                    // chasePull shows. The tolerance equals the pull of a twentieth of a pixel.
                    EXPECT_NEAR(boss->chaseStep,
                                side * std::min(0.5f * t.chasePull, t.chaseTopSpeed) *
                                    static_cast<float>(arena::kStep),
                                0.05f * t.chasePull * static_cast<float>(arena::kStep));
                }
        }
        {
            SCOPED_TRACE(row("wallGap: the chase keeps off the walls, either side"));
            for (const float side : {-1.0f, 1.0f}) {
                clearActors();
                SplashBoss* boss = chasing(300.0f, t);
                boss->bubblesLeft = 0;
                // Near the wall: the chase moves it only a little each step.
                boss->x = side < 0.0f ? 64.0f + t.wallGap + 10.0f : 576.0f - t.wallGap - 10.0f;
                // The hero stands beyond the wall, so following him freely would carry the head
                // out of the arena. On the second record it must stop at 81 or 559.
                play->player->x = side < 0.0f ? 40.0f : 600.0f;
                run(2.0);
                EXPECT_FLOAT_EQ(boss->x, side < 0.0f ? 64.0f + t.wallGap : 576.0f - t.wallGap);
            }
        }
        {
            // The six bubbles stand evenly round their ring: its centre is their mean, and the
            // squares of their offsets from it sum to three times its half width (or depth)
            // squared.
            clearActors();
            SplashBoss* boss = chasing(300.0f, t);
            // Steps until the state's time reaches the wanted moment, then recovers the ring from
            // the bubbles' positions. The time kept is one step behind stateTime, matching the
            // moment those positions were worked out for. The count of 1800 steps bounds the loop.
            // Time only runs forward, so samples must be taken in rising order.
            const auto ring = [&](double at) {
                for (int i = 0; i < 60 * 30 && boss->stateTime - arena::kStep < at; ++i)
                    step();
                const double x = boss->x;
                double cy = 0.0;
                for (const Sprite* bubble : boss->bubbles)
                    cy += bubble->y / static_cast<double>(SplashBoss::BubbleCount);
                double xx = 0.0, yy = 0.0;
                for (const Sprite* bubble : boss->bubbles) {
                    // For six evenly spaced angles the squared cosines sum to 3, as do the squared
                    // sines, whatever the ring's turn. Dividing by 3 therefore leaves the half
                    // width squared, and likewise the half depth.
                    xx += (bubble->x - x) * (bubble->x - x) / 3.0;
                    yy += (bubble->y - cy) * (bubble->y - cy) / 3.0;
                }
                struct {
                    double t, height, width, depth, turn;
                } r{boss->stateTime - arena::kStep, boss->y - cy, std::sqrt(xx), std::sqrt(yy),
                    0.0};
                const Sprite* first = boss->bubbles.front();
                // Dividing by the half axes turns the ellipse back into a circle, so atan2 gives
                // the first bubble's true angle. The other bubbles follow at even spacing and need
                // no check of their own.
                r.turn = std::atan2((first->y - cy) / r.depth, (first->x - x) / r.width);
                return r;
            };
            const double pi = std::numbers::pi;
            const auto swing = [&](double at) { return pi * std::sin(t.orbitSwing * pi * at); };
            const auto widened = [&](double at) { return std::min(at / t.orbitWidenTime, 1.0); };
            const auto deepened = [&](double at) { return std::min(at / t.orbitDeepenTime, 1.0); };
            // Opening, then open.
            const auto opening = ring(0.5 * std::min(t.orbitWidenTime, t.orbitDeepenTime));
            // Sampled after the opening one on the same boss. A quarter second past the slower of
            // the two growth times, both factors have reached 1 and the ring has its full size.
            const auto open = ring(std::max(t.orbitWidenTime, t.orbitDeepenTime) + 0.25);
            // On the second record the opening sample falls at about 0.965. The width is then near
            // 15 * (2 * 0.30 + 0.5) = 16.5 and the depth near 15 * (3 * 0.5 + 0.5) = 30; open,
            // they are 37.5 and 52.5. Because the growth times differ, swapping them would show.
            // The turn is compared through remainder, since atan2 wraps at pi and an equal angle
            // may come out a full turn away.
            const struct {
                const char* members;
                double measured, expected, tolerance;
            } rows[] = {
                {"orbitHeight: the bubbles' ring above the head", opening.height, t.orbitHeight,
                 1e-3},
                {"orbitUnit, orbitWidenTime: the ring widens", opening.width,
                 t.orbitUnit * (2.0 * widened(opening.t) + 0.5), 1e-3},
                {"orbitUnit, orbitDeepenTime: the ring deepens", opening.depth,
                 t.orbitUnit * (3.0 * deepened(opening.t) + 0.5), 1e-3},
                {"orbitSwing: the ring swings",
                 std::remainder(opening.turn - swing(opening.t), 2.0 * pi), 0.0, 1e-3},
                {"orbitUnit: the open ring's width", open.width, 2.5 * t.orbitUnit, 1e-3},
                {"orbitUnit: the open ring's depth", open.depth, 3.5 * t.orbitUnit, 1e-3},
                {"orbitSwing: the open ring swings",
                 std::remainder(open.turn - swing(open.t), 2.0 * pi), 0.0, 1e-3},
            };
            for (const auto& check : rows) {
                SCOPED_TRACE(row(check.members));
                EXPECT_NEAR(check.measured, check.expected, check.tolerance);
            }
        }
        {
            SCOPED_TRACE(row("maxHitPoints, hitsPerDive, hurtTime, flashTime, beatenShieldTime, "
                             "beatenFlashTime, dyingTime: blows and the end"));
            clearActors();
            SplashBoss* boss = chasing(300.0f, t);
            EXPECT_EQ(boss->hitPoints, t.maxHitPoints);
            int first = 1;
            // Searches for the first hit that leaves a multiple of hitsPerDive: with 13 and 3, one
            // hit leaves 12.
            while ((t.maxHitPoints - first) % t.hitsPerDive != 0)
                ++first;
            for (int n = 1; n <= first; ++n) {
                boss->hurtTimer = 0.0;
                EXPECT_EQ(hitOn(*boss, boss->head), HurtResult::Hurt);
                EXPECT_DOUBLE_EQ(boss->hurtTimer, t.hurtTime);
                EXPECT_DOUBLE_EQ(boss->head->flashTimer, t.flashTime);
                EXPECT_EQ(boss->currentState == &boss->submerge, n == first) << "blow " << n;
            }
            // The loop above ended with the boss in submerge, so this also shows that a last blow
            // on the diving head still kills.
            boss->hitPoints = 1;
            boss->hurtTimer = 0.0;
            EXPECT_EQ(hitOn(*boss, boss->head), HurtResult::Killed);
            EXPECT_DOUBLE_EQ(boss->hurtTimer, t.beatenShieldTime);
            EXPECT_DOUBLE_EQ(boss->head->flashTimer, t.beatenFlashTime);
            arena::StateClock clock = arena::clockFrom(boss->currentState);
            while (boss->currentState == &boss->dying && clock.time < 10.0) {
                step();
                clock.tick(boss->currentState);
            }
            EXPECT_NEAR(clock.stay(boss->dying), t.dyingTime, 2.5 * arena::kStep);
            EXPECT_FALSE(play->arenaLocked) << "the arena opens";
        }
        {
            SCOPED_TRACE(
                row("dyingTime, beatenShieldTime: with the shield half the death, blows on "
                    "the beaten head once it is down count for nothing, and its end "
                    "comes on time"));
            // A changed copy, so the other rows keep the record's own shield time. The shield now
            // ends halfway through dying, at 0.65 of 1.3 on the second record, and the record must
            // still satisfy its ordering.
            SplashBossTuning r = t;
            r.beatenShieldTime = 0.5 * r.dyingTime;
            recordcheck::expectOrdered(r, [](const SplashBossTuning& o) { return ordered(o); });
            clearActors();
            SplashBoss* boss = chasing(300.0f, r);
            boss->hitPoints = 1;
            EXPECT_EQ(hitOn(*boss, boss->head), HurtResult::Killed);
            arena::StateClock clock = arena::clockFrom(boss->currentState);
            int counted = 0;
            while (boss->currentState == &boss->dying && clock.time < 10.0) {
                // A blow before every step covers both halves of the death. In the first the hurt
                // timer may turn it away; once that has run out, the dying state itself must. A
                // blow that counted could also restart the death, which the measured stay below
                // would show.
                if (hitOn(*boss, boss->head) != HurtResult::Ignored)
                    ++counted;
                step();
                clock.tick(boss->currentState);
            }
            EXPECT_EQ(counted, 0);
            EXPECT_NEAR(clock.stay(boss->dying), r.dyingTime, 2.5 * arena::kStep);
            EXPECT_FALSE(play->arenaLocked) << "the arena opens";
        }
    }
    // Holds the collected labels to the member list, so a member that no row names is reported. It
    // has to come after the loop, when the labels of all rows are in.
    recordcheck::expectRowsNameEveryMember<SplashBossTuning>(
        listMembers, std::vector<std::string>(labels.begin(), labels.end()));
}

} // namespace
