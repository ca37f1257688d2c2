/*
 * Runs a boss fight in a live arena fixture and holds each attack, phase change, timing and the
 * death sequence against the record of tuning values the boss was built with. The fixture class
 * builds the boss, steps it past its intro and lands blows. The early cases probe single moves on
 * the shipped record, while a table later drives each of its rows on that record and again on a
 * second one with different values. One list of the record's members feeds the second record, the
 * check that none is left out and the check that the row labels name them. Cases steer the boss by
 * writing its state directly, so hit points, counters, timers and seeds have to be set before the
 * call that reads them. The walls and centre appear as the literals 64, 576 and 320, which must
 * stay in step with the map rectangle used to build the boss.
 */
#include "bosses/pondrix.h"

#include "bosses/boss_kit.h"
#include "bosses/meteor_chunk.h"
#include "engine/angle.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/bosses/meteor_chunk_record.h"
#include "tests/support/member_list.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using arena::kFloor;
using arena::kStep;
// Kept in single precision because flame angles are floats and EXPECT_FLOAT_EQ compares one with
// it directly.
constexpr float Pi = std::numbers::pi_v<float>;

// Rounds to the nearest whole step: half a second at 60 steps a second gives 30.5, cut to 30.
// Without the added half, a quotient that lands just under a whole number would lose a step. The
// rounding holds for times of zero and up only, since the cast cuts toward zero.
int steps(double seconds) {
    return static_cast<int>(seconds / kStep + 0.5);
}

// Arena from x 64 to 576 (centre 320), top 16, floor line 208: the head rests at (320, 64).
class PondrixTest : public arena::BossArenaTest {
protected:
    // The numbers are left, top, width and height, so the right wall is 64 + 512 = 576 and the
    // bottom is 16 + 192 = 208.
    Pondrix* makeBoss() { return spawnFromMap<Pondrix>("Pondrix", 64, 16, 512, 192); }
    // The same boss built with a record of the check's own.
    Pondrix* makeBoss(const PondrixTuning& record) {
        // Goes round spawnFromMap so that the record can be handed to the constructor. The
        // rectangle has to equal the one above, because the checks use the same literal walls for
        // both ways of building.
        return testsupport::adopt(
            *play, std::make_unique<Pondrix>(
                       testsupport::mapObject("Pondrix", "Enemy", 64, 16, 512, 192), record));
    }

    // Takes the live entities of a class out of play.
    template <class T>
    void clearOf() {
        // Touches one class only, so the boss and its fists stay in play, where clearActors would
        // take the boss as well.
        for (T* entity : live<T>())
            bosskit::remove(*entity);
    }

    // A blow that lands takes one hit point and starts the boss's hurt timer; further blows come
    // back as Ignored while that timer runs.
    HurtResult hit(Pondrix& boss) { return boss.hurt(boss.head, box(), 2, 0.0f, 0.0f); }
    // Clears the hurt timer before each blow so that blows can follow at once. No step runs in
    // between, so a change of state seen afterwards was made by the blow itself. The results are
    // dropped, and callers look at the hit points or the state instead.
    void hitTimes(Pondrix& boss, int count) {
        for (int i = 0; i < count; ++i) {
            boss.hurtTimer = 0.0;
            hit(boss);
        }
    }

    // A boss past its intro, ready to attack, the hero at hx on the floor.
    Pondrix* armed(float hx, const PondrixTuning& record = {}) {
        // A case may call this several times after clearActors, so a hero already in play is moved
        // instead of a second one being made. Only x is set then; his height stays as it was.
        if (play->player)
            play->player->x = hx;
        else
            makeHero(hx, kFloor);
        Pondrix* boss = makeBoss(record);
        // The boss waits until a step finds the hero inside the arena, so hx has to lie strictly
        // between 64 and 576.
        step();
        EXPECT_EQ(boss->currentState, &boss->intro);
        const PondrixTuning& t = boss->tuning();
        // The wait is the two record times plus a second of slack, so it fits whichever record was
        // passed. It uses EXPECT because googletest's ASSERT macros can't be used in a function
        // that returns a value; a boss that never got ready is therefore still returned.
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->ready; },
                             t.intro.time + t.intro.armTime + 1.0))
            << "intro.time, intro.armTime";
        return boss;
    }
};

// No step runs here, so this is the state the constructor leaves. The body stands bodyHeight above
// the floor, and with the floor at 208 a height of 144 gives the rest point at y 64.
TEST_F(PondrixTest, FactoryBuildsAnUnhittableHeadWithTwoParkedFists) {
    Pondrix* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_FLOAT_EQ(boss->y, kFloor - boss->tuning().bodyHeight);
    EXPECT_EQ(boss->currentState, &boss->waitForHero);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints) << "maxHitPoints";
    EXPECT_EQ(boss->head->animation, nullptr); // nothing drawn before the intro
    ASSERT_NE(boss->leftHand, nullptr);
    ASSERT_NE(boss->rightHand, nullptr);
    EXPECT_FALSE(boss->leftHand->active);
    EXPECT_EQ(boss->leftHand->facing, Facing::Left);
    EXPECT_EQ(boss->rightHand->facing, Facing::Right);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
}

// The left wall, the right wall and the top are outside at exactly 64, 576 and 16. The floor line
// differs: a hero standing on it at 208 counts as inside, and one pixel below he doesn't.
TEST_F(PondrixTest, StartsOnlyWhenTheHeroIsStrictlyInside) {
    struct Case {
        float hx, hy;
        bool starts;
    } cases[] = {
        {64.0f, kFloor, false}, {65.0f, kFloor, true},  {576.0f, kFloor, false},
        {300.0f, 16.0f, false}, {300.0f, kFloor, true}, {300.0f, kFloor + 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        clearActors();
        // The hero may outlive clearActors, so he is reused and then placed by hand. Both
        // coordinates must be set before the step, which is where the boss looks for him.
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        Pondrix* boss = makeBoss();
        step();
        // Comparing two booleans lets one check serve the cases that start the fight and those
        // that don't.
        EXPECT_EQ(boss->currentState == &boss->intro, c.starts);
    }
}

TEST_F(PondrixTest, IntroSpawnsTheHeadAndHitsCountAfterArming) {
    makeHero(300.0f, kFloor);
    Pondrix* boss = makeBoss();
    step();
    SCOPED_TRACE("intro.time, intro.armTime, maxHitPoints");
    // Stops a tenth of a second into the arming, so armTime has to be longer than that for the
    // next check to find the boss still in arm.
    run(boss->tuning().intro.time + 0.1);
    EXPECT_EQ(boss->currentState, &boss->arm);
    EXPECT_EQ(boss->head->name, "Pondrix/Head/Normal/Spawn");
    EXPECT_FLOAT_EQ(boss->head->x, 320.0f);
    // The boss is in play and drawn by now, but blows are refused until the arming ends.
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->ready; },
                         boss->tuning().intro.armTime + 0.5));
    EXPECT_TRUE(boss->hittable);
    // Only the head counts.
    EXPECT_EQ(boss->hurt(boss->leftHand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    // Lands right after the refused blow on the fist, which shows that an ignored blow starts no
    // hurt timer.
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored); // the hurt timer runs
    // Of all the blows in this case just one has counted.
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints - 1);
}

TEST_F(PondrixTest, AttackChoiceByPhase) {
    // No hero and no step are needed, because chooseNextAttack is called directly and works from
    // the hit points and the counter.
    Pondrix* boss = makeBoss();
    const PondrixTuning& t = boss->tuning();
    // The counter before the choice; the choice counts it up first. A cycle of the chase phase
    // ends in a sweep; the ring phase runs sweep, ring, hand sweep by the count.
    const int cycle = t.attackCycle;
    // The members field names the record values a failure points to. The pairs sit on both sides
    // of a threshold: the same counter of cycle - 1 gives a sweep at full hit points but the fists
    // just below chasePhaseFrom, so the cycle's sweep is missing from that phase.
    struct Case {
        const char* members;
        int hitPoints;
        int counterBefore;
        const State* expected;
    } cases[] = {
        {"maxHitPoints", t.maxHitPoints, 0, &boss->chasePause},
        {"attackCycle", t.maxHitPoints, cycle - 1, &boss->sweep},
        {"chasePhaseFrom", t.chasePhaseFrom, 0, &boss->chasePause},
        {"chasePhaseFrom", t.chasePhaseFrom - 1, cycle - 1, &boss->fistsSummon},
        {"fistsPhaseFrom", t.fistsPhaseFrom, 0, &boss->fistsSummon},
        {"fistsPhaseFrom, attackCycle", t.fistsPhaseFrom - 1, 0, &boss->ringVolley},
        {"ringPhaseFrom, attackCycle", t.ringPhaseFrom, 1, &boss->handSweep},
        {"ringPhaseFrom, attackCycle", t.ringPhaseFrom, cycle - 1, &boss->sweep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.members << ": " << c.hitPoints << " hit points, "
                                        << c.counterBefore << " attacks before");
        // Written directly rather than reached by blows, since blows would hide the head and make
        // choices of their own, moving the counter.
        boss->hitPoints = c.hitPoints;
        boss->attackCounter = c.counterBefore;
        EXPECT_EQ(boss->chooseNextAttack(), c.expected);
        // The counter rises by one whichever attack comes out.
        EXPECT_EQ(boss->attackCounter, c.counterBefore + 1);
    }
}

TEST_F(PondrixTest, BrokenPhaseDrawsFromAShuffledBagAndSweepsWhenItRunsOut) {
    Pondrix* boss = makeBoss();
    SCOPED_TRACE("headBreaksAt, bag.handSweeps, bag.rowVolleys");
    // At this threshold the head is broken and choices come from the shuffled bag instead of the
    // counter's cycle.
    boss->hitPoints = boss->tuning().headBreaksAt;
    boss->randomSeed = 12345u;
    // The shuffle the bag must show for this seed.
    std::vector<const State*> expected = {&boss->handSweep, &boss->handSweep, &boss->handSweep,
                                          &boss->rowVolley, &boss->rowVolley, &boss->chasePause,
                                          &boss->ringVolley};
    // A copy of the seed for the expected shuffle, so working it out doesn't advance the boss's
    // own.
    std::uint32_t seed = 12345u;
    // Shuffles from the back: the first draw modulo 7 picks the partner of slot 6, the next modulo
    // 6 that of slot 5, and so on to modulo 2 for slot 1, six draws in all. The list above must
    // start in the order the boss fills its bag, or the same draws would give another result.
    // Stopping at 1 also keeps the unsigned index from wrapping.
    for (std::uint32_t i = 6; i >= 1; --i)
        std::swap(expected[i], expected[bosskit::nextRandom(seed) % (i + 1)]);

    boss->attackCounter = 0; // a fresh phase: the refilled bag is drawn from at once
    std::vector<const State*> drawn;
    for (int i = 0; i < 7; ++i)
        drawn.push_back(boss->chooseNextAttack());
    // Compared back to front because the boss takes its attacks from the end of the bag.
    EXPECT_EQ(drawn, std::vector<const State*>(expected.rbegin(), expected.rend()));
    EXPECT_TRUE(boss->attackBag.empty());
    EXPECT_EQ(boss->chooseNextAttack(), &boss->sweep); // empty again: one sweep, then a new bag
    // The call that answered with the sweep also refilled the bag, so all seven entries wait while
    // the sweep runs.
    EXPECT_EQ(boss->attackBag.size(), 7u);
    // The new bag is checked by counts and not by order, which depends on where the seed has got
    // to.
    auto counts = [&](const State* s) {
        return std::count(boss->attackBag.begin(), boss->attackBag.end(), s);
    };
    EXPECT_EQ(counts(&boss->handSweep), boss->tuning().bag.handSweeps);
    EXPECT_EQ(counts(&boss->rowVolley), boss->tuning().bag.rowVolleys);
}

// One boss is taken down blow by blow, so each block depends on the hit points and state the block
// before it left. The numbers beside the blows are the hit points remaining.
TEST_F(PondrixTest, EveryThirdHitHidesTheHeadAndPicksTheNextPhasesAttack) {
    Pondrix* boss = armed(300.0f);
    // The walk through the phases below follows the shipped thresholds.
    SCOPED_TRACE("hide.hitsPerHide, chasePhaseFrom, fistsPhaseFrom, handsGoneAt, ringPhaseFrom, "
                 "headBreaksAt, fists.maxHitPoints, hide.time, hide.showTime, fists.summonTime");
    // Starting from 24, the third blow leaves 21, a multiple of three, and hides the head. The
    // attack that follows is picked at that moment and kept in stateAfterShow until the head has
    // shown itself again.
    hitTimes(*boss, 3); // 21
    EXPECT_EQ(boss->currentState, &boss->hide);
    EXPECT_EQ(boss->stateAfterShow, &boss->chasePause);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->chasePause; }, 5.0));
    EXPECT_FLOAT_EQ(boss->head->x, 320.0f);

    hitTimes(*boss, 3); // 18
    EXPECT_EQ(boss->stateAfterShow, &boss->fistsSummon);
    // The wait covers four states in a row: the rest of the hide, the show, the summoning and then
    // the arrival in fistsWait.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fistsWait; }, 6.0));
    EXPECT_TRUE(boss->leftHand->active);
    EXPECT_EQ(boss->leftHand->hitPoints, boss->tuning().fists.maxHitPoints);
    EXPECT_EQ(boss->leftHand->currentState, &boss->leftHand->hover);

    // The fists are checked before any step runs, so it is the head's blow that sets them
    // exploding and not a later update.
    hitTimes(*boss, 3); // 15: the fists explode
    EXPECT_EQ(boss->leftHand->currentState, &boss->leftHand->explode);
    EXPECT_EQ(boss->stateAfterShow, &boss->ringVolley);
    // The head was already hidden at 15, and the blows still land there because hiding doesn't
    // switch off hurt().
    hitTimes(*boss, 6); // 12 hides; 9 comes while still hidden: broken, the hide runs on
    EXPECT_EQ(boss->currentState, &boss->hide);
    EXPECT_EQ(boss->head->name, "Pondrix/Head/Broken/Idle");
    // A full bag holds seven attacks, and one of them has been drawn for after the hide.
    EXPECT_EQ(boss->attackBag.size(), 6u);
    hitTimes(*boss, 1); // 8: no more hiding
    EXPECT_EQ(boss->hitPoints, 8);
}

// The head's sweep: a short shake in place, then a swing on a circle of 48 px below its rest
// point, round to both sides and down to the bottom, for ten seconds; the first half of each
// hurt flash holds the swing still.
TEST_F(PondrixTest, SweepShakesThenSwingsTheHeadRoundACircleForTenSeconds) {
    Pondrix* boss = armed(300.0f);
    SCOPED_TRACE("sweep.reach, sweep.length, sweep.shakeTime, sweep.rate, hurtTime");
    // Entered directly, so the case doesn't depend on which attack the boss would have chosen.
    boss->setState(&boss->sweep);
    const float reach = boss->tuning().sweep.reach;
    // Twice the expected time, as a cap, so a sweep that never ends fails a check instead of
    // hanging. The record's length and shake are in the sweep's own time, which runs at its rate,
    // hence the division. A length of 11.6 with a shake of 0.54 at rate 1.31 takes about 9.27 s.
    const int maxSteps =
        static_cast<int>(2.0 * (boss->tuning().sweep.length + boss->tuning().sweep.shakeTime) /
                         boss->tuning().sweep.rate / kStep);
    const float cx = boss->x;
    // The centre lies one reach below the rest point, which makes the rest point the top of the
    // circle.
    const float cy = boss->y + reach;
    // This counter hides the steps() helper for the rest of the body.
    int steps = 0;
    // Screen y grows downward, so the lowest point is the largest y and is gathered with max from
    // a very small start.
    float left = 0.0f, right = 0.0f, lowest = -1e9f;
    bool shook = false;
    while (boss->currentState == &boss->sweep && steps < maxSteps) {
        step();
        ++steps;
        // The sweep's clock starts below zero for the shake and passes zero when the swing begins.
        if (boss->sweepTime < 0.0) {
            EXPECT_LE(std::fabs(boss->head->x - boss->x), 1.0f);
            shook = shook || boss->head->x != boss->x;
        } else if (boss->currentState == &boss->sweep) {
            // Only looked at while the sweep still runs, because the step that ends it hands the
            // head to the next state. The distance from the centre stays at the reach on every
            // step, whatever angle the head has got to.
            EXPECT_NEAR(std::hypot(boss->head->x - cx, boss->head->y - cy), reach, 0.01f);
            left = std::min(left, boss->head->x - cx);
            right = std::max(right, boss->head->x - cx);
            lowest = std::max(lowest, boss->head->y - cy);
        }
    }
    // The shake moves the head by a pixel at most, so it is enough that x differed from rest once.
    EXPECT_TRUE(shook);
    // Its length and the shake before it, at the sweep's rate.
    EXPECT_NEAR(steps * arena::kStep,
                (boss->tuning().sweep.length + boss->tuning().sweep.shakeTime) /
                    boss->tuning().sweep.rate,
                0.05);
    // Tells a sweep that finished from a loop that ran into its cap.
    EXPECT_NE(boss->currentState, &boss->sweep);
    EXPECT_NEAR(left, -reach, 1.0f);
    EXPECT_NEAR(right, reach, 1.0f);
    EXPECT_NEAR(lowest, reach, 1.0f);

    // Hurt mid-sweep: no progress while the flash is in its first half, then on again.
    boss->setState(&boss->sweep);
    run(1.0);
    // The flash is set by hand because a real blow takes a hit point and could hide the head,
    // which would end the sweep under test.
    boss->hurtDuration = boss->tuning().hurtTime;
    boss->hurtTimer = boss->tuning().hurtTime;
    const double held = boss->sweepTime;
    // The two runs straddle the middle of the flash: 0.1 s has to be less than half of hurtTime,
    // and the 0.3 s of both together more than half.
    run(0.1);
    EXPECT_DOUBLE_EQ(boss->sweepTime, held);
    run(0.2);
    EXPECT_GT(boss->sweepTime, held);
}

// Each hand sweep sends the other fist, the right one first; the boss waits 2.5 s before its
// next attack.
TEST_F(PondrixTest, HandSweepsAlternateTheFistsAndLastTwoAndAHalfSeconds) {
    // An even count sends the right fist and an odd one the left. The last case is the top of the
    // 8-bit counter: 255 is odd and wraps to 0, which is even, so the fists go on alternating
    // across the wrap.
    struct Case {
        int countBefore;
        bool rightHand;
    } cases[] = {{0, true}, {1, false}, {2, true}, {255, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countBefore);
        clearActors();
        Pondrix* boss = armed(300.0f);
        // Sets the phase in which a counter of 0 makes the next choice a ring volley, so the state
        // after the hand sweep is known.
        boss->hitPoints = boss->tuning().ringPhaseFrom;
        boss->handSweepCount = static_cast<std::uint8_t>(c.countBefore);
        boss->setState(&boss->handSweep);
        PondrixHand* sent = c.rightHand ? boss->rightHand : boss->leftHand;
        PondrixHand* kept = c.rightHand ? boss->leftHand : boss->rightHand;
        // Entering the boss's state sends the fist at once, before any step.
        EXPECT_EQ(sent->currentState, &sent->sweepEnter);
        EXPECT_NE(kept->currentState, &kept->sweepEnter);
        // Both sides are cut to eight bits, so the case at 255 expects 0 and not 256.
        EXPECT_EQ(boss->handSweepCount, static_cast<std::uint8_t>(c.countBefore + 1));
        boss->attackCounter = 0; // the next choice of this phase is the ring volley
        // The state has to last to 0.05 s before its time and be over within the next 0.1 s, which
        // pins the length to 0.05 s either way.
        run(boss->tuning().handSweep.time - 0.05);
        EXPECT_EQ(boss->currentState, &boss->handSweep) << "handSweep.time";
        ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->handSweep; }, 0.1))
            << "handSweep.time";
        EXPECT_EQ(boss->currentState, &boss->ringVolley);
    }
}

// A fist sent on a sweep appears high at its own side, crosses the arena in 3 s dropping a
// meteor chunk about every 0.1 s, dipping 16 px at mid-way, and leaves at the far side.
TEST_F(PondrixTest, FistSweepsAcrossTheArenaDroppingChunksAndLeaves) {
    for (bool leftHand : {true, false}) {
        SCOPED_TRACE(leftHand ? "left fist" : "right fist");
        clearActors();
        Pondrix* boss = armed(300.0f);
        // The fist is sent directly and not through the boss's handSweep state, so its crossing is
        // timed apart from the boss's own wait.
        PondrixHand* hand = leftHand ? boss->leftHand : boss->rightHand;
        const PondrixTuning& t = hand->tuning();
        SCOPED_TRACE("handSweep.wallGap, bodyHeight, handSweep.enterTime, handSweep.acrossTime, "
                     "handSweep.dip, "
                     "handSweep.chunkDropInterval, handSweep.exitTime");
        // The two fists mirror each other: the left one starts wallGap inside the left wall and
        // ends wallGap inside the right one, and the right fist goes the other way.
        const float from = leftHand ? 64.0f + t.handSweep.wallGap : 576.0f - t.handSweep.wallGap;
        const float to = leftHand ? 576.0f - t.handSweep.wallGap : 64.0f + t.handSweep.wallGap;
        // The height of the head's rest point; the dip below is measured from here.
        const float high = kFloor - t.bodyHeight;
        hand->setState(&hand->sweepEnter);
        EXPECT_TRUE(hand->active);
        EXPECT_FLOAT_EQ(hand->x, from);
        EXPECT_FLOAT_EQ(hand->y, high);
        // Looked for as a part of the name, since the full path also carries the fist's side.
        EXPECT_NE(hand->fist->name.find("Spawn"), std::string::npos);
        ASSERT_TRUE(runUntil([&] { return hand->currentState == &hand->sweepAcross; },
                             t.handSweep.enterTime + 0.2));

        // Counts the chunks by their distinct x. This works because a dropped chunk falls straight
        // down, so it gives the same x on each step, while the fist has moved on before it drops
        // the next one.
        std::set<float> chunkXs;
        float deepest = 0.0f;
        float previousX = hand->x;
        int steps = 0;
        while (hand->currentState == &hand->sweepAcross &&
               steps < static_cast<int>(2.0 * t.handSweep.acrossTime / kStep)) {
            step();
            ++steps;
            // Gathered on every step and not once at the end, because early chunks may be gone
            // before the fist has crossed.
            for (MeteorChunk* chunk : live<MeteorChunk>())
                chunkXs.insert(chunk->x);
            deepest = std::max(deepest, hand->y - high);
            // Always toward the far side.
            EXPECT_GE((hand->x - previousX) * (to - from), 0.0f);
            // The check above multiplies the step taken by to - from, so one test of the sign
            // holds for both directions, and a step with no movement passes.
            previousX = hand->x;
        }
        EXPECT_NEAR(steps * arena::kStep, hand->tuning().handSweep.acrossTime, 0.05);
        EXPECT_EQ(hand->currentState, &hand->sweepExit);
        // The end point is reached exactly; the crossing doesn't stop a fraction of a step short.
        EXPECT_FLOAT_EQ(hand->x, to);
        EXPECT_FLOAT_EQ(hand->y, high);
        // Half a pixel of slack, as no step need fall exactly on the middle of the crossing.
        EXPECT_NEAR(deepest, hand->tuning().handSweep.dip, 0.5f);
        // One chunk every handSweep.chunkDropInterval (the step that uses the interval up, or the
        // one after).
        const double drops = t.handSweep.acrossTime / t.handSweep.chunkDropInterval;
        // A drop can come up to one step late each time, which stretches the interval by kStep.
        // For a crossing of 3 s and an interval of 0.1 s the two bounds come to 25 and 31 chunks.
        const double lateDrops = t.handSweep.acrossTime / (t.handSweep.chunkDropInterval + kStep);
        EXPECT_GE(static_cast<double>(chunkXs.size()), std::floor(lateDrops));
        EXPECT_LE(static_cast<double>(chunkXs.size()), std::ceil(drops) + 1.0);
        EXPECT_NE(hand->fist->name.find("Despawn"), std::string::npos);
        ASSERT_TRUE(runUntil([&] { return !hand->active; }, t.handSweep.exitTime + 0.1));
    }
}

TEST_F(PondrixTest, FistSmashesOnlyWithinItsRangeAndThrowsDebris) {
    Pondrix* boss = armed(300.0f);
    // Puts the hero well away from the fist until its hover has been set up.
    play->player->x = 0.0f;
    PondrixHand* hand = boss->leftHand;
    hand->spawnAt(128.0f, 144.0f);
    hand->startHover();
    SCOPED_TRACE("smash.range");
    const float range = hand->tuning().smash.range;
    // hoverX gives the fist's x at a phase of its hover, which starts at zero. The hero is placed
    // from where the fist will be after the coming step, not from where it is now. A distance
    // equal to the range doesn't set off a smash.
    play->player->x = hand->hoverX(1.0 / 60.0) + range; // exactly its range away on the first step
    step();
    EXPECT_EQ(hand->currentState, &hand->hover);
    // Five eighths of the range leaves room for the fist's own sway in the step that follows, so
    // the hero is surely within reach.
    play->player->x = hand->x + range * 0.625f;
    step();
    ASSERT_EQ(hand->currentState, &hand->smash);
    const float startY = hand->y;
    // A quarter of a second has to be shorter than smash.delay, or the fist would already be
    // falling.
    run(0.25);
    EXPECT_NEAR(hand->y, startY, 1.0f); // holds before the fall
    EXPECT_TRUE(live<MeteorChunk>().empty());
    ASSERT_TRUE(runUntil([&] { return hand->currentState == &hand->smashRecover; }, 1.0));
    // The fist ends exactly on the floor line, and the four chunks are there in the same step that
    // ends the smash.
    EXPECT_FLOAT_EQ(hand->y, kFloor);
    EXPECT_EQ(live<MeteorChunk>().size(), 4u);

    // Its hit points' worth of hits: the last explodes it, with a long hurt timer.
    SCOPED_TRACE("fists.maxHitPoints, fists.breakTime");
    // Starts at 1, so one blow fewer than the fist's hit points is landed here and the last is
    // left for the check after the loop.
    for (int i = 1; i < hand->tuning().fists.maxHitPoints; ++i) {
        hand->hurtTimer = 0.0;
        EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Hurt);
    }
    hand->hurtTimer = 0.0;
    EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Killed);
    EXPECT_DOUBLE_EQ(hand->hurtTimer, hand->tuning().fists.breakTime);
    EXPECT_EQ(hand->currentState, &hand->explode);
    // The long timer set by the killing blow would by itself refuse the next one. Clearing it
    // shows that an exploding fist ignores blows for its own sake.
    hand->hurtTimer = 0.0;
    EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return !hand->active; }, 1.0));
    EXPECT_FALSE(hand->hittable);
}

TEST_F(PondrixTest, FlamesWindUpBackwardsThenFlyAndLeaveBeyondTheWideView) {
    // Angle 0 points right. The zero is the delay before it lights and the last value is the
    // wind-up in seconds.
    FlameBullet* flame = play->spawn<FlameBullet>(320.0f, 100.0f, 0.0f, false, 0.0, 1.0);
    step(); // delay 0: lights at once
    EXPECT_EQ(flame->currentState, &flame->windUp);
    EXPECT_EQ(flame->sprite->name, "Flame/Ignite");
    // Half of the one-second wind-up, so the flame is still drifting back, away from the way it
    // will fly.
    run(0.5);
    EXPECT_LT(flame->x, 320.0f);
    EXPECT_FLOAT_EQ(flame->vx, -flame->tuning().flame.windUpSpeed);
    ASSERT_TRUE(runUntil([&] { return flame->currentState == &flame->flying; }, 1.0));
    EXPECT_FLOAT_EQ(flame->vx, flame->tuning().flame.speed);
    EXPECT_EQ(flame->sprite->name, "Bullets/Boss");
    // Once flying, the flame has to leave the scene by itself within two seconds.
    ASSERT_TRUE(runUntil([&] { return !inScene(flame); }, 2.0));

    makeHero(200.0f, kFloor);
    // Placed straight above the hero, so its aim has only one right answer. It takes no angle,
    // just a delay of 0 and a wind-up of half a second.
    ChaseFlameBullet* chase = play->spawn<ChaseFlameBullet>(200.0f, 50.0f, 0.0, 0.5);
    ASSERT_TRUE(runUntil([&] { return chase->currentState == &chase->flying; }, 1.0));
    // Near zero and not equal to it, as the cosine of a quarter turn in floating point isn't
    // exactly zero.
    EXPECT_NEAR(chase->vx, 0.0f, 1e-3f);
    // Straight down at the hero below.
    EXPECT_NEAR(chase->vy, chase->tuning().flame.speed, 1e-3f);
}

TEST_F(PondrixTest, VolleysPlaceTheirFlames) {
    // The hero stands right under the head, which makes the angle between the two a plain
    // vertical.
    Pondrix* boss = armed(320.0f);
    SCOPED_TRACE("ring.flames, ring.waveStep, rows.count, rows.gap, rows.spread");
    const PondrixTuning t = boss->tuning(); // a copy: the boss goes between the volleys
    boss->setState(&boss->ringVolley);
    auto ring = live<FlameBullet>();
    // The flames come spoke by spoke with three waves to each, so spoke s and wave w are at index
    // 3 * s + w. The checks below rely on that order.
    ASSERT_EQ(ring.size(), 3u * static_cast<std::size_t>(t.ring.flames));
    // The angle from the hero up to the head: atan2(-144, 0) is minus a quarter turn, which is
    // straight up with y growing downward. The first spoke therefore points away from the hero.
    const float a0 = std::atan2(64.0f - kFloor, 0.0f);
    // The check that follows folds the difference with std::remainder, so a whole turn counts as
    // zero. Its index is the opposite spoke only for an even number of flames.
    EXPECT_NEAR(ring[0]->angle, a0, 1e-5f);
    // Half way round the ring, the spoke at the hero.
    EXPECT_NEAR(
        std::remainder(ring[3 * static_cast<std::size_t>(t.ring.flames / 2)]->angle - a0 - Pi,
                       2.0f * Pi),
        0.0f, 1e-5f);
    // The second wave is turned by half the gap between spokes: with ten flames the spokes are 36
    // degrees apart and this wave sits 18 degrees off, in the gaps of the first.
    EXPECT_NEAR(ring[1]->angle, a0 + Pi / static_cast<float>(t.ring.flames), 1e-5f);
    EXPECT_DOUBLE_EQ(ring[2]->delay, 2.0 * t.ring.waveStep);
    EXPECT_TRUE(ring[0]->playSounds);
    // Index 3 is the second spoke of the first wave. It stays silent, so flames that light
    // together don't each play the sound.
    EXPECT_FALSE(ring[3]->playSounds);

    clearActors();
    boss = armed(320.0f);
    // The lowest bit of the seed picks the wall of the first row, so it is read before the volley
    // is entered.
    const std::uint32_t r = boss->randomSeed & 1u;
    boss->setState(&boss->rowVolley);
    auto rows = live<FlameBullet>();
    ASSERT_EQ(rows.size(), t.rows.count);
    EXPECT_FLOAT_EQ(rows[0]->x, r == 0 ? 64.0f + t.rows.wallInset : 576.0f - t.rows.wallInset);
    EXPECT_FLOAT_EQ(rows[0]->y, kFloor - t.rows.floorGap);
    // The last row is count - 1 gaps above the first one, and its delay is the whole spread.
    EXPECT_FLOAT_EQ(rows.back()->y,
                    kFloor - t.rows.floorGap - t.rows.gap * static_cast<float>(t.rows.count - 1));
    EXPECT_NEAR(rows.back()->delay, t.rows.spread, 1e-9);

    clearActors();
    boss = armed(320.0f);
    boss->setState(&boss->chasePause);
    // The chase flames appear as the boss enters chaseVolley, so the pause has to run out first.
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->chaseVolley; }, t.chase.pauseTime + 0.5))
        << "chase.pauseTime";
    auto chase = live<ChaseFlameBullet>();
    ASSERT_EQ(chase.size(), 4u);
    std::vector<std::pair<float, float>> points;
    for (const ChaseFlameBullet* c : chase)
        points.emplace_back(c->x, c->y);
    // Sorted by x, the order in which they were spawned doesn't matter. The expected list then
    // runs low left, high left, high right, low right, which holds while lowInset is smaller than
    // highInset.
    std::sort(points.begin(), points.end());
    const std::vector<std::pair<float, float>> expected = {
        {64.0f + t.chase.lowInset, kFloor - t.chase.lowHeight},
        {64.0f + t.chase.highInset, kFloor - t.chase.highHeight},
        {576.0f - t.chase.highInset, kFloor - t.chase.highHeight},
        {576.0f - t.chase.lowInset, kFloor - t.chase.lowHeight}};
    EXPECT_EQ(points, expected) << "chase.lowInset, chase.lowHeight, chase.highInset, "
                                   "chase.highHeight";
}

TEST_F(PondrixTest, DeathSequenceClearsFlamesStoresTheTimeAndDrawsTheCurtain) {
    Pondrix* boss = armed(300.0f);
    // Added hidden, so that finding it visible later shows the death sequence turned it on.
    addLayer("Inferno", false);
    play->speedrunRunning = true;
    play->speedrunTime = 77.0;
    // With a delay of five seconds this flame would still be waiting, so its absence after the
    // killing blow is due to the clearing.
    play->spawn<FlameBullet>(300.0f, 100.0f, 0.0f, false, 5.0, 1.0);
    boss->hitPoints = 1;
    // The checks down to the flames run before any step, so all of these changes are made by the
    // killing blow itself.
    EXPECT_EQ(hit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->deathShake);
    EXPECT_FALSE(boss->hittable);
    EXPECT_FALSE(play->hudVisible);
    EXPECT_DOUBLE_EQ(play->hitStopTime, 0.1);
    EXPECT_TRUE(live<FlameBullet>().empty());
    const PondrixTuning& t = boss->tuning();
    SCOPED_TRACE("death.shakeTime, death.blastsTime, death.sinkTime, death.curtainTime");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->deathBlasts; },
                         t.death.shakeTime + 0.5));
    EXPECT_TRUE(boss->infernoOn);
    EXPECT_TRUE(map().findLayer("Inferno")->visible);
    // Still exactly 77 although the shake has run since the blow, so the time spent dying isn't
    // added to it.
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[6], 77.0);
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_TRUE(play->player->inState(Player::Kneel));
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->deathSink; }, t.death.blastsTime + 0.5));
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->curtain; }, t.death.sinkTime + 0.5));
    // The hero's pose follows the sequence: he kneels once the blasts begin and collapses when the
    // curtain does.
    EXPECT_TRUE(play->player->inState(Player::Collapsing));
    // The ending fade has to stay off for the whole curtain and come on with the last state.
    EXPECT_FALSE(play->endingFade);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->gone; }, t.death.curtainTime + 0.5));
    EXPECT_TRUE(play->endingFade);
}

// Every member of its record, move by move, with its value on the second record: each a little
// off the shipped one, no two of a type of one size, times that ship within a row's tolerance of
// each other further apart, the orderings kept. A member read in the place of another then shows
// in its move's row.
void listMembers(recordcheck::MemberList<PondrixTuning>& m) {
    // Each call gives a member's name, the member itself and its value on the second record. The
    // time() form takes durations that last a state or a stretch of one. A member added to the
    // record needs a line here and a mention in one of the row labels further down.
    PondrixTuning& t = m.record;
    // The thresholds have to keep falling in this order, 26, 21, 17, 14, 11 and 8, because each
    // phase begins where the one before it ends.
    m("maxHitPoints", t.maxHitPoints, 26);
    m("chasePhaseFrom", t.chasePhaseFrom, 21);
    m("fistsPhaseFrom", t.fistsPhaseFrom, 17);
    m("handsGoneAt", t.handsGoneAt, 14);
    m("ringPhaseFrom", t.ringPhaseFrom, 11);
    m("headBreaksAt", t.headBreaksAt, 8);
    m("attackCycle", t.attackCycle, 4);
    m("hurtTime", t.hurtTime, 0.32);
    m("headFlashTime", t.headFlashTime, 0.28);
    // Bounds other members: twice sweep.reach is 102, fists.enterHeight is 118, and hoverHeight
    // plus hoverBobY is 142. All have to stay within this height, or the checks on where the moves
    // fit would fail.
    m("bodyHeight", t.bodyHeight, 150.0f);

    m.time("intro.time", t.intro.time, 9.3);
    m.time("intro.armTime", t.intro.armTime, 2.2);
    m.time("intro.readyTime", t.intro.readyTime, 1.07);

    m("hide.hitsPerHide", t.hide.hitsPerHide, 2);
    m.time("hide.time", t.hide.time, 1.8);
    m.time("hide.showTime", t.hide.showTime, 2.32);

    m.time("flame.windUpTime", t.flame.windUpTime, 2.1);
    m("flame.windUpSpeed", t.flame.windUpSpeed, 11.0f);
    m("flame.speed", t.flame.speed, 236.0f);

    m("sweep.rate", t.sweep.rate, 1.31);
    m("sweep.length", t.sweep.length, 11.6);
    m("sweep.shakeTime", t.sweep.shakeTime, 0.54);
    // The sweep's row needs two passes under the centre, the second at three quarters of a period.
    // That is 5.775 here, well inside the length of 11.6.
    m("sweep.period", t.sweep.period, 7.7);
    m("sweep.reach", t.sweep.reach, 51.0f);

    m.time("chase.pauseTime", t.chase.pauseTime, 0.42);
    m.time("chase.volleyTime", t.chase.volleyTime, 0.91);
    m.time("chase.recoverTime", t.chase.recoverTime, 1.72);
    m("chase.flameDelay", t.chase.flameDelay, 0.8);
    m("chase.flameStep", t.chase.flameStep, 0.11);
    // Has to stay below highInset, as the expected points are listed by rising x.
    m("chase.lowInset", t.chase.lowInset, 60.0f);
    m("chase.lowHeight", t.chase.lowHeight, 122.0f);
    m("chase.highInset", t.chase.highInset, 134.0f);
    m("chase.highHeight", t.chase.highHeight, 141.0f);

    // Has to be longer than enterTime: the fists finish coming in after 0.88 s and then stay
    // parked until the summoning ends.
    m.time("fists.summonTime", t.fists.summonTime, 1.6);
    m.time("fists.enterTime", t.fists.enterTime, 0.88);
    m.time("fists.waitTime", t.fists.waitTime, 0.52);
    m("fists.spawnInset", t.fists.spawnInset, 68.0f);
    m("fists.spawnHeight", t.fists.spawnHeight, 58.0f);
    m("fists.enterInset", t.fists.enterInset, 102.0f);
    m("fists.enterHeight", t.fists.enterHeight, 118.0f);
    m("fists.hoverInset", t.fists.hoverInset, 91.0f);
    m("fists.hoverHeight", t.fists.hoverHeight, 125.0f);
    // With the inset of 91 this keeps the fist between 57 and 125 px from its wall, well within
    // its own half of 256 px.
    m("fists.hoverSwayX", t.fists.hoverSwayX, 34.0);
    m("fists.hoverBobY", t.fists.hoverBobY, 17.0);
    m("fists.maxHitPoints", t.fists.maxHitPoints, 7);
    m("fists.flashTime", t.fists.flashTime, 0.26);
    m("fists.breakTime", t.fists.breakTime, 1.12);
    m.time("fists.explodeTime", t.fists.explodeTime, 0.43);

    m("smash.range", t.smash.range, 15.0f);
    m.time("smash.delay", t.smash.delay, 0.34);
    m.time("smash.time", t.smash.time, 0.64);
    m.time("smash.recoverTime", t.smash.recoverTime, 0.97);
    m.time("smash.returnTime", t.smash.returnTime, 0.53);
    m("smash.chunkOffsetX", t.smash.chunkOffsetX, 9.0f);
    m("smash.chunkSpeedOuter", t.smash.chunkSpeedOuter, 193.0f);
    m("smash.chunkSpeedInner", t.smash.chunkSpeedInner, 214.0f);
    // In degrees with y growing downward, so both angles point up and to the left. The right-hand
    // chunks have no angles of their own; they are the mirror image.
    m("smash.chunkAngleOuter", t.smash.chunkAngleOuter, -124.0f);
    m("smash.chunkAngleInner", t.smash.chunkAngleInner, -104.0f);
    // The chunk's members are listed by its own helper and prefixed, which gives the names
    // chunks.gravity and chunks.spinSpeed that the row labels use.
    meteorchunk::listMembersAt(m, t.chunks, "chunks.");

    m("ring.flames", t.ring.flames, 10);
    m("ring.radius", t.ring.radius, 62.0f);
    m("ring.waveStep", t.ring.waveStep, 0.96);
    m.time("ring.volleyTime", t.ring.volleyTime, 1.4);
    m.time("ring.recoverTime", t.ring.recoverTime, 0.62);

    m("rows.count", t.rows.count, 5u);
    m("rows.gap", t.rows.gap, 30.0f);
    m("rows.wallInset", t.rows.wallInset, 14.0f);
    m("rows.floorGap", t.rows.floorGap, 18.0f);
    m("rows.spread", t.rows.spread, 0.12);
    m.time("rows.volleyTime", t.rows.volleyTime, 0.79);
    m.time("rows.recoverTime", t.rows.recoverTime, 1.23);

    // Shorter than the fist's whole trip of 1.17 + 3.21 + 1.9 s, so the boss moves on to its next
    // attack while the fist is still crossing.
    m.time("handSweep.time", t.handSweep.time, 2.68);
    m.time("handSweep.enterTime", t.handSweep.enterTime, 1.17);
    m.time("handSweep.acrossTime", t.handSweep.acrossTime, 3.21);
    m.time("handSweep.exitTime", t.handSweep.exitTime, 1.9);
    m("handSweep.dip", t.handSweep.dip, 19.0f);
    m("handSweep.wallGap", t.handSweep.wallGap, 7.0f);
    m("handSweep.chunkDropInterval", t.handSweep.chunkDropInterval, 0.09);

    // These two counts are the only ones the record sets for the bag; the chase and the ring
    // volley go in once each.
    m("bag.handSweeps", t.bag.handSweeps, 5);
    m("bag.rowVolleys", t.bag.rowVolleys, 1);

    m.time("death.shakeTime", t.death.shakeTime, 1.5);
    m.time("death.blastsTime", t.death.blastsTime, 2.3);
    m("death.blastFlashTime", t.death.blastFlashTime, 0.13);
    m.time("death.sinkTime", t.death.sinkTime, 6.1);
    m("death.riseSpeed", t.death.riseSpeed, -53.0f);
    // From a rise of -53 this pull reaches the cap of 32 after 85 / 171, about half a second. The
    // death row relies on the cap being reached within sinkTime.
    m("death.sinkGravity", t.death.sinkGravity, 171.0f);
    m("death.sinkMaxSpeed", t.death.sinkMaxSpeed, 32.0f);
    m.time("death.curtainTime", t.death.curtainTime, 3.1);
}

// Built afresh from the list above, so the second record can't drift away from what the member
// checks see.
PondrixTuning distinctTuning() {
    return recordcheck::secondRecord<PondrixTuning>(listMembers);
}

TEST(PondrixRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    // Confirms that the second record still keeps the orderings between members. The lambda is
    // there because ordered() is handed on as a callable.
    recordcheck::expectOrdered(distinctTuning(), [](const PondrixTuning& r) { return ordered(r); });
    // Five steps is twice the 2.5 steps that rows allow on a measured time, so one reading can't
    // pass for two different durations.
    recordcheck::expectMemberList<PondrixTuning>(listMembers, 5.0 * kStep);
}

// A seed whose next draw sends the head's sweep off the given way.
std::uint32_t seedSetting(Facing way) {
    // There is no upper bound: the search ends at the first seed whose draw falls in the wanted
    // half of the range, which takes few tries as each half is large.
    for (std::uint32_t s = 1;; ++s) {
        std::uint32_t draw = s;
        // A draw in the upper half of the 32-bit range means left. It is made on a copy because
        // nextRandom advances its argument, and the caller needs the seed as it was before the
        // draw.
        if ((bosskit::nextRandom(draw) > 0x7FFFFFFFu) == (way == Facing::Left))
            return s;
    }
}

// The fight's signature moves, each measured and held against the record members that shape
// it (named in the row), and against the arena it has to fit in: the arena is 512 px wide with
// the head high over the floor, and a fight's beat lasts seconds, not tens of them. The table
// runs on the shipped record and on one whose members of a kind all differ; both sides of a
// mirrored move are driven.
TEST_F(PondrixTest, SignatureMovesFollowTheirRecord) {
    // The label does two jobs: it is the trace on a failure and the text searched for member names
    // at the end of the test. Names in it must match those in listMembers to the letter.
    struct Row {
        const char* members;
        std::function<void(Pondrix&)> check;
    };
    // A fist's side: its wall and the way into the arena from it.
    struct Side {
        const char* name;
        bool left;
        // Together these two mirror a position: wall() + in() * 64 is 128 for the left fist and
        // 512 for the right one.
        float wall() const { return left ? 64.0f : 576.0f; }
        float in() const { return left ? 1.0f : -1.0f; }
    };
    const Side sides[] = {{"left fist", true}, {"right fist", false}};
    // Each check gets a boss that has just become ready at full hit points, with the hero at 320.
    // Rows don't rely on one another, so a row may leave its boss in any state.
    const Row rows[] = {
        {"maxHitPoints, headFlashTime, hurtTime: a blow on the head",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints);
             EXPECT_EQ(hit(boss), HurtResult::Hurt);
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints - 1);
             // Read before any step, so both timers still hold the full values they were started
             // with.
             EXPECT_DOUBLE_EQ(boss.head->flashTimer, t.headFlashTime);
             EXPECT_DOUBLE_EQ(boss.hurtTimer, t.hurtTime);
             // A fight of some tens of blows, a flash that lets the pilot see the blow land.
             EXPECT_LE(t.maxHitPoints, 40);
             EXPECT_LE(t.headFlashTime, 0.5);
             EXPECT_LE(t.hurtTime, 0.5);
         }},
        {"intro.time, intro.armTime, intro.readyTime: the entrance",
         [&](Pondrix& boss) {
             const PondrixTuning t = boss.tuning(); // a copy: the boss is cleared
             // A fresh boss, the hero inside.
             clearActors();
             // Built by hand and not with armed(), which would already have used up the intro and
             // the arming measured here.
             Pondrix* fresh = makeBoss(t);
             // The clock is told the current state after each step, and stay() gives the time
             // spent in one state. Starting it before the first step keeps the wait for the hero
             // apart from the intro.
             arena::StateClock clock = arena::clockFrom(fresh->currentState);
             // Runs a second past the three times added up, so that the last state has surely
             // ended and its stay is complete.
             for (int i = 0; i < steps(t.intro.time + t.intro.armTime + t.intro.readyTime + 1.0);
                  ++i) {
                 step();
                 clock.tick(fresh->currentState);
             }
             EXPECT_NEAR(clock.stay(fresh->intro), t.intro.time, 2.5 * kStep) << "intro.time";
             EXPECT_NEAR(clock.stay(fresh->arm), t.intro.armTime, 2.5 * kStep) << "intro.armTime";
             EXPECT_NEAR(clock.stay(fresh->ready), t.intro.readyTime, 2.5 * kStep)
                 << "intro.readyTime";
         }},
        {"hide.hitsPerHide, hide.time, hide.showTime: the head hides every few blows",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             // The first blow that leaves a whole number of hitsPerHide hides the head.
             int blows = 1;
             // On the second record, 26 hit points and a hide every 2, the first blow leaves 25
             // and the second 24, so blow 2 is the one that hides the head.
             while ((t.maxHitPoints - blows) % t.hide.hitsPerHide != 0)
                 ++blows;
             for (int i = 1; i < blows; ++i) {
                 boss.hurtTimer = 0.0;
                 hit(boss);
                 EXPECT_NE(boss.currentState, &boss.hide) << "blow " << i;
             }
             boss.hurtTimer = 0.0;
             hit(boss);
             ASSERT_EQ(boss.currentState, &boss.hide) << "blow " << blows;
             arena::StateClock clock = arena::clockFrom(boss.currentState);
             while (boss.currentState == &boss.hide || boss.currentState == &boss.show) {
                 step();
                 clock.tick(boss.currentState);
                 // A cap on the loop. As a fatal check it leaves this row's lambda only, and the
                 // other rows still run.
                 ASSERT_LT(clock.time, t.hide.time + t.hide.showTime + 1.0);
             }
             // Only upper bounds, since the end of the hide or show animation can end these states
             // before their time is up.
             EXPECT_LE(clock.stay(boss.hide), t.hide.time + 2.5 * kStep);
             EXPECT_LE(clock.stay(boss.show), t.hide.showTime + 2.5 * kStep);
         }},
        {"chasePhaseFrom, fistsPhaseFrom, ringPhaseFrom, headBreaksAt, attackCycle: the attack "
         "chosen by the hit points left",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             const int cycle = t.attackCycle;
             // On the second record, with a cycle of 4, a counter of 3 rises to 4 and gives the
             // sweep, while 4 rises to 5 and starts the round again with the ring volley.
             struct Case {
                 int hitPoints;
                 int counterBefore;
                 const State* expected;
             } cases[] = {
                 {t.maxHitPoints, 0, &boss.chasePause},
                 {t.maxHitPoints, cycle - 1, &boss.sweep},
                 {t.chasePhaseFrom, 0, &boss.chasePause},
                 {t.chasePhaseFrom - 1, cycle - 1, &boss.fistsSummon},
                 {t.fistsPhaseFrom, 0, &boss.fistsSummon},
                 {t.fistsPhaseFrom - 1, 0, &boss.ringVolley},
                 {t.ringPhaseFrom, 1, &boss.handSweep},
                 {t.ringPhaseFrom, cycle - 1, &boss.sweep},
                 {t.ringPhaseFrom, cycle, &boss.ringVolley},
             };
             for (const Case& c : cases) {
                 SCOPED_TRACE(testing::Message() << c.hitPoints << " hit points, "
                                                 << c.counterBefore << " attacks before");
                 boss.hitPoints = c.hitPoints;
                 boss.attackCounter = c.counterBefore;
                 EXPECT_EQ(boss.chooseNextAttack(), c.expected);
             }
             // Below the ring's phase it draws from the bag.
             boss.hitPoints = t.ringPhaseFrom - 1;
             // An empty bag and a counter of zero stand for a phase just entered, where the choice
             // fills the bag and draws from it at once. What is left over shows that the bag was
             // used.
             boss.attackBag.clear();
             boss.attackCounter = 0;
             boss.chooseNextAttack();
             EXPECT_FALSE(boss.attackBag.empty());
             // The head breaks at headBreaksAt and not before.
             boss.hitPoints = t.headBreaksAt + 2;
             // Two above the threshold, so with headBreaksAt at 8 the blows go from 10 to 9, still
             // whole, and then to 8, broken.
             boss.hurtTimer = 0.0;
             hit(boss);
             EXPECT_EQ(boss.head->name.find("Broken"), std::string::npos);
             boss.hurtTimer = 0.0;
             hit(boss);
             EXPECT_NE(boss.head->name.find("Broken"), std::string::npos);
         }},
        {"bag.handSweeps, bag.rowVolleys: the broken head's bag",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             // Called directly, so the whole bag can be counted before anything is drawn from it.
             boss.refillAttackBag();
             const auto count = [&](const State* s) {
                 return std::count(boss.attackBag.begin(), boss.attackBag.end(), s);
             };
             EXPECT_EQ(count(&boss.handSweep), t.bag.handSweeps);
             EXPECT_EQ(count(&boss.rowVolley), t.bag.rowVolleys);
             EXPECT_EQ(count(&boss.chasePause), 1);
             EXPECT_EQ(count(&boss.ringVolley), 1);
         }},
        {"handsGoneAt: the fists go with the head's blow",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             // Both fists are put in play first, as parked ones would have nothing to explode.
             boss.leftHand->spawnAt(128.0f, 144.0f);
             boss.rightHand->spawnAt(512.0f, 144.0f);
             // The first blow stops one above the threshold and must leave the fist alone; the
             // second reaches it.
             boss.hitPoints = t.handsGoneAt + 2;
             boss.hurtTimer = 0.0;
             hit(boss);
             EXPECT_NE(boss.leftHand->currentState, &boss.leftHand->explode);
             boss.hurtTimer = 0.0;
             hit(boss);
             EXPECT_EQ(boss.leftHand->currentState, &boss.leftHand->explode);
             EXPECT_EQ(boss.rightHand->currentState, &boss.rightHand->explode);
         }},
        {"sweep.rate, sweep.length, sweep.shakeTime, sweep.period, sweep.reach: the head's sweep, "
         "setting off either way",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             const float reach = t.sweep.reach;
             const float cx = boss.x;
             const float cy = boss.y + reach;
             // Keeps the side of the first clear movement for each of the two runs, zero meaning
             // not seen yet.
             float firstWay[2] = {};
             int w = 0;
             for (Facing way : {Facing::Left, Facing::Right}) {
                 SCOPED_TRACE(way == Facing::Left ? "setting off left" : "setting off right");
                 // The way is drawn as the sweep is entered, so the seed has to be in place before
                 // setState.
                 boss.randomSeed = seedSetting(way);
                 boss.attackCounter = 0; // a chase after the sweep, not a second sweep
                 boss.setState(&boss.sweep);
                 EXPECT_EQ(boss.facing, way);
                 int n = 0;
                 // The step on which the swing began, or -1 during the shake. The times of the
                 // passes are counted from it.
                 int swingFrom = -1;
                 std::vector<double> bottoms; // when the head passes under its centre
                 float left = 0.0f, right = 0.0f, lowest = -1e9f, previous = 0.0f;
                 const int most = steps(2.0 * (t.sweep.length + t.sweep.shakeTime) / t.sweep.rate);
                 while (boss.currentState == &boss.sweep && n < most) {
                     step();
                     ++n;
                     // Leaves out the shake and also the step that ends the sweep, when the head
                     // no longer belongs on the circle.
                     if (boss.currentState != &boss.sweep || boss.sweepTime < 0.0)
                         continue;
                     const float dx = boss.head->x - cx;
                     // The first swinging step also sets the previous offset, so a crossing is
                     // only judged between two steps of the swing.
                     if (swingFrom < 0) {
                         swingFrom = n;
                         previous = dx;
                     }
                     EXPECT_NEAR(std::hypot(dx, boss.head->y - cy), reach, 0.01f);
                     // Waits for more than a pixel, so the tiny offsets near the top of the circle
                     // don't decide the side.
                     if (firstWay[w] == 0.0f && std::fabs(dx) > 1.0f)
                         firstWay[w] = dx;
                     // The offset changes sign at the top of the circle too; the test on y keeps
                     // only the crossings in the lower half.
                     if (boss.head->y > cy &&
                         ((previous > 0.0f && dx <= 0.0f) || (previous < 0.0f && dx >= 0.0f)))
                         bottoms.push_back((n - swingFrom) * kStep);
                     previous = dx;
                     left = std::min(left, dx);
                     right = std::max(right, dx);
                     lowest = std::max(lowest, boss.head->y - cy);
                 }
                 // Its length and the shake before it, at the sweep's rate.
                 EXPECT_NEAR(n * kStep, (t.sweep.length + t.sweep.shakeTime) / t.sweep.rate,
                             2.5 * kStep);
                 EXPECT_NEAR(swingFrom * kStep, t.sweep.shakeTime / t.sweep.rate, 2.5 * kStep);
                 EXPECT_NEAR(left, -reach, 1.0f);
                 EXPECT_NEAR(right, reach, 1.0f);
                 EXPECT_NEAR(lowest, reach, 1.0f);
                 // Down one side and up the other and back once a period: under its centre a
                 // quarter and three quarters of the way through.
                 ASSERT_GE(bottoms.size(), 2u);
                 // With a period of 7.7 at rate 1.31 the passes fall about 1.47 s and 4.41 s after
                 // the swing began.
                 EXPECT_NEAR(bottoms[0], 0.25 * t.sweep.period / t.sweep.rate, 1.5 * kStep);
                 EXPECT_NEAR(bottoms[1], 0.75 * t.sweep.period / t.sweep.rate, 1.5 * kStep);
                 ++w;
                 // Takes the boss out of the sweep, so the second run enters it anew and draws its
                 // own way.
                 boss.setState(&boss.ready);
             }
             // A negative product means opposite signs, and it also fails if either run never
             // moved clear of the centre.
             EXPECT_LT(firstWay[0] * firstWay[1], 0.0f) << "the two ways mirror each other";
             // The head swings within the arena and over the floor.
             EXPECT_LE(reach, 128.0f);
             EXPECT_LT(2.0f * reach, t.bodyHeight);
         }},
        {"fists.hoverInset, fists.hoverHeight, fists.hoverSwayX, fists.hoverBobY: a fist's hover",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             for (const Side& side : sides) {
                 SCOPED_TRACE(side.name);
                 PondrixHand* hand = side.left ? boss.leftHand : boss.rightHand;
                 play->player->x = side.left ? 560.0f : 80.0f; // far from the fist: it hovers
                 hand->spawnAt(side.wall() + side.in() * 64.0f, 144.0f);
                 hand->startHover();
                 const auto sway = static_cast<float>(t.fists.hoverSwayX);
                 const auto bob = static_cast<float>(t.fists.hoverBobY);
                 float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
                 // The sway follows the sine of twice the phase, and the phase grows by one a
                 // second, so a round takes Pi seconds or about 189 steps.
                 for (int i = 0; i < 240; ++i) { // 4 s, more than a round of the ellipse
                     step();
                     ASSERT_EQ(hand->currentState, &hand->hover);
                     // It sets off toward its own wall: the sides mirror each other.
                     const auto out = static_cast<float>(std::sin(2.0 * hand->phase));
                     // Recomputes x from the fist's own phase on each step, so a wrong sign, inset
                     // or sway shows at once and not just in the extremes below.
                     ASSERT_NEAR(hand->x,
                                 side.wall() + side.in() * (t.fists.hoverInset - sway * out),
                                 1e-3f * sway + 1e-3f)
                         << "step " << i;
                     minX = std::min(minX, hand->x);
                     maxX = std::max(maxX, hand->x);
                     minY = std::min(minY, hand->y);
                     maxY = std::max(maxY, hand->y);
                 }
                 // The midpoint of the extremes gives the inset and their distance gives twice the
                 // sway. The slack allows for steps that miss the exact turning points.
                 EXPECT_NEAR(0.5f * (minX + maxX), side.wall() + side.in() * t.fists.hoverInset,
                             0.05f * sway + 0.5f);
                 EXPECT_NEAR(maxX - minX, 2.0f * sway, 0.05f * sway + 0.5f);
                 EXPECT_NEAR(0.5f * (minY + maxY), kFloor - t.fists.hoverHeight,
                             0.05f * bob + 0.5f);
                 EXPECT_NEAR(maxY - minY, 2.0f * bob, 0.05f * bob + 0.5f);
                 // It stays over its own half of the arena, under the head and over the hero.
                 EXPECT_GE(minX, side.left ? 64.0f : 320.0f);
                 EXPECT_LE(maxX, side.left ? 320.0f : 576.0f);
                 EXPECT_GE(minY, kFloor - t.bodyHeight);
                 EXPECT_LE(maxY, kFloor - 32.0f);
                 // Puts this fist away before the other side is driven, so that only one is in
                 // play at a time.
                 bosskit::deactivate(*hand);
             }
         }},
        {"smash.range, smash.delay, smash.time, smash.chunkOffsetX, smash.chunkSpeedOuter, "
         "smash.chunkSpeedInner, smash.chunkAngleOuter, smash.chunkAngleInner, chunks.gravity, "
         "chunks.spinSpeed: a fist's smash",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             const PondrixTuning::Smash& m = t.smash;
             for (const Side& side : sides) {
                 SCOPED_TRACE(side.name);
                 // The chunks of the first side's smash have to go, or the second side would count
                 // more than four.
                 clearOf<MeteorChunk>();
                 PondrixHand* hand = side.left ? boss.leftHand : boss.rightHand;
                 play->player->x = side.left ? 560.0f : 80.0f;
                 hand->spawnAt(side.wall() + side.in() * 64.0f, 144.0f);
                 hand->startHover();
                 // Just out of its range it hovers on; just within, it smashes.
                 play->player->x = hand->hoverX(kStep) + m.range + 0.5f;
                 step();
                 EXPECT_EQ(hand->currentState, &hand->hover);
                 // The hero now stands on the fist's other side, half a pixel inside the range, so
                 // between them the two placements try both directions as well as both sides of
                 // the limit.
                 play->player->x = hand->hoverX(hand->phase + kStep) - m.range + 0.5f;
                 step();
                 ASSERT_EQ(hand->currentState, &hand->smash);
                 const float startY = hand->y;
                 int n = 0;
                 bool held = true;
                 while (hand->currentState == &hand->smash && n < 600) {
                     step();
                     ++n;
                     // Stops checking a step and a half before the delay is over, because the step
                     // that begins the fall can come slightly early.
                     if (n * kStep < m.delay - 1.5 * kStep)
                         held = held && std::fabs(hand->y - startY) < 0.01f;
                 }
                 EXPECT_TRUE(held) << "smash.delay: it holds before it comes down";
                 // The state covers both the hold and the fall; on the second record 0.34 + 0.64
                 // gives 0.98 s.
                 EXPECT_NEAR(n * kStep, m.delay + m.time, 2.5 * kStep);
                 EXPECT_FLOAT_EQ(hand->y, kFloor);
                 // Four chunks to the two sides of it: at each side the outer one along the
                 // outer angle and the inner one along the inner angle, the right side the
                 // mirror image of the left. A chunk keeps its sideways speed as it flies.
                 auto chunks = live<MeteorChunk>();
                 ASSERT_EQ(chunks.size(), 4u);
                 // Sorted by sideways speed the order is outer left, inner left, inner right,
                 // outer right, as long as the outer chunks are the faster ones sideways.
                 std::sort(
                     chunks.begin(), chunks.end(),
                     [](const MeteorChunk* a, const MeteorChunk* b) { return a->vx < b->vx; });
                 const float outer = qel::radians(m.chunkAngleOuter);
                 const float inner = qel::radians(m.chunkAngleInner);
                 // On the second record these come to about -108, -52, 52 and 108: the cosine of
                 // each angle times its speed, then the same values mirrored.
                 const float expectVx[4] = {
                     std::cos(outer) * m.chunkSpeedOuter, std::cos(inner) * m.chunkSpeedInner,
                     -std::cos(inner) * m.chunkSpeedInner, -std::cos(outer) * m.chunkSpeedOuter};
                 for (std::size_t i = 0; i < 4; ++i) {
                     EXPECT_NEAR(chunks[i]->vx, expectVx[i], 1e-3f) << "chunk " << i;
                     EXPECT_LT(chunks[i]->vy, 0.0f) << "chunk " << i;
                     // The fist hands its own record's chunk values on, so on the second record a
                     // chunk built with the defaults would fail here.
                     EXPECT_EQ(chunks[i]->tuning().gravity, t.chunks.gravity) << "chunk " << i;
                     EXPECT_EQ(chunks[i]->tuning().spinSpeed, t.chunks.spinSpeed) << "chunk " << i;
                     const float from = hand->x + (i < 2 ? -m.chunkOffsetX : m.chunkOffsetX);
                     // The chunks may already have moved for one step, so the slack is the
                     // distance each covers in that time.
                     EXPECT_NEAR(chunks[i]->x, from, std::fabs(chunks[i]->vx) * kStep + 0.01f)
                         << "chunk " << i;
                 }
                 // A smash is a tell and a blow, each well under a second; the range is a fist's.
                 EXPECT_LT(m.delay + m.time, 1.5);
                 EXPECT_LE(m.range, 32.0f);
                 bosskit::deactivate(*hand);
             }
         }},
        {"smash.recoverTime, smash.returnTime: back to the hover after a smash",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             for (const Side& side : sides) {
                 SCOPED_TRACE(side.name);
                 PondrixHand* hand = side.left ? boss.leftHand : boss.rightHand;
                 play->player->x = side.left ? 560.0f : 80.0f;
                 hand->spawnAt(side.wall() + side.in() * 64.0f, 144.0f);
                 hand->startHover();
                 step();
                 // Enters the recovery without a smash before it. The hero stays at the far side,
                 // so the fist doesn't smash again once it hovers.
                 hand->setState(&hand->smashRecover);
                 arena::StateClock clock = arena::clockFrom(hand->currentState);
                 while (hand->currentState != &hand->hover && clock.time < 5.0) {
                     step();
                     clock.tick(hand->currentState);
                 }
                 EXPECT_NEAR(clock.stay(hand->smashRecover), t.smash.recoverTime, 2.5 * kStep);
                 EXPECT_NEAR(clock.stay(hand->returning), t.smash.returnTime, 2.5 * kStep);
                 bosskit::deactivate(*hand);
             }
         }},
        {"fists.spawnInset, fists.spawnHeight, fists.enterInset, fists.enterHeight, "
         "fists.enterTime, fists.summonTime: the fists summoned",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             play->player->x = 320.0f;
             boss.setState(&boss.fistsSummon);
             // On the second record the fists start at x 132 and 508 at height y 150, and are
             // there before any step runs.
             EXPECT_FLOAT_EQ(boss.leftHand->x, 64.0f + t.fists.spawnInset);
             EXPECT_FLOAT_EQ(boss.rightHand->x, 576.0f - t.fists.spawnInset);
             EXPECT_FLOAT_EQ(boss.leftHand->y, kFloor - t.fists.spawnHeight);
             EXPECT_FLOAT_EQ(boss.rightHand->y, kFloor - t.fists.spawnHeight);
             arena::StateClock head = arena::clockFrom(boss.currentState);
             // Two clocks run side by side, because the fist's move ends before the boss's
             // summoning does.
             arena::StateClock fist = arena::clockFrom(boss.leftHand->currentState);
             while (boss.currentState == &boss.fistsSummon && head.time < 5.0) {
                 step();
                 head.tick(boss.currentState);
                 // tick() reports a change of state and left names the one just ended, so these
                 // checks run when the fist's move is over.
                 if (fist.tick(boss.leftHand->currentState) && fist.left == &boss.leftHand->move) {
                     EXPECT_EQ(boss.leftHand->currentState, &boss.leftHand->parked);
                     EXPECT_FLOAT_EQ(boss.leftHand->x, 64.0f + t.fists.enterInset);
                     EXPECT_FLOAT_EQ(boss.rightHand->x, 576.0f - t.fists.enterInset);
                     EXPECT_FLOAT_EQ(boss.leftHand->y, kFloor - t.fists.enterHeight);
                     EXPECT_FLOAT_EQ(boss.rightHand->y, kFloor - t.fists.enterHeight);
                 }
             }
             EXPECT_NEAR(fist.stay(boss.leftHand->move), t.fists.enterTime, 2.5 * kStep);
             EXPECT_NEAR(head.stay(boss.fistsSummon), t.fists.summonTime, 2.5 * kStep);
             // Parked fists start to hover when the summoning ends, both at the same moment.
             EXPECT_EQ(boss.leftHand->currentState, &boss.leftHand->hover);
             EXPECT_EQ(boss.rightHand->currentState, &boss.rightHand->hover);
             // Both fists come in within their own halves, over the hero's head.
             EXPECT_LT(t.fists.enterInset, 256.0f);
             EXPECT_GE(t.fists.enterHeight, 48.0f);
             EXPECT_LE(t.fists.enterHeight, t.bodyHeight);
         }},
        {"fists.waitTime: the head waits for its fists to go",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             // Neither fist is in play here, so the boss has nothing to wait for beyond the fixed
             // time and goes on to the sweep.
             boss.setState(&boss.fistsWait);
             arena::StateClock clock = arena::clockFrom(boss.currentState);
             while (boss.currentState == &boss.fistsWait && clock.time < 5.0) {
                 step();
                 clock.tick(boss.currentState);
             }
             EXPECT_NEAR(clock.stay(boss.fistsWait), t.fists.waitTime, 2.5 * kStep);
             EXPECT_EQ(boss.currentState, &boss.sweep);
         }},
        {"fists.maxHitPoints, fists.flashTime, hurtTime, fists.breakTime, fists.explodeTime: "
         "blows on a fist",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             PondrixHand* hand = boss.leftHand;
             hand->spawnAt(128.0f, 144.0f);
             EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Hurt);
             EXPECT_DOUBLE_EQ(hand->fist->flashTimer, t.fists.flashTime);
             EXPECT_DOUBLE_EQ(hand->hurtTimer, t.hurtTime);
             // The first blow was landed above to read the timers, so the count starts at one. The
             // total then includes the killing blow.
             int blows = 1;
             HurtResult last = HurtResult::Hurt;
             while (last != HurtResult::Killed && blows < 100) {
                 hand->hurtTimer = 0.0;
                 last = hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f);
                 ++blows;
             }
             EXPECT_EQ(blows, t.fists.maxHitPoints);
             // The killing blow puts a longer time on the same timer in place of hurtTime.
             EXPECT_DOUBLE_EQ(hand->hurtTimer, t.fists.breakTime);
             arena::StateClock clock = arena::clockFrom(hand->currentState);
             while (hand->currentState == &hand->explode && clock.time < 5.0) {
                 step();
                 clock.tick(hand->currentState);
             }
             EXPECT_NEAR(clock.stay(hand->explode), t.fists.explodeTime, 2.5 * kStep);
             EXPECT_LE(t.fists.maxHitPoints, 12);
             EXPECT_LE(t.fists.flashTime, 0.5);
         }},
        {"ring.flames, ring.radius, ring.waveStep, ring.volleyTime, ring.recoverTime, "
         "flame.windUpTime: the ring volley",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             // One below the fists' phase the choice follows the ring's cycle, and a counter of 1
             // rises to 2, which gives the hand sweep the loop below waits for.
             boss.hitPoints = t.fistsPhaseFrom - 1; // the ring's phase: a hand sweep after it
             boss.attackCounter = 1;
             boss.setState(&boss.ringVolley);
             const auto ring = live<FlameBullet>();
             ASSERT_EQ(ring.size(), 3u * static_cast<std::size_t>(t.ring.flames));
             // A set folds the equal delays of all the spokes together, so exactly three values
             // are left, one for each wave.
             std::set<double> delays;
             for (const FlameBullet* flame : ring) {
                 EXPECT_NEAR(std::hypot(flame->x - boss.x, flame->y - boss.y), t.ring.radius,
                             0.01f * t.ring.radius);
                 EXPECT_DOUBLE_EQ(flame->windup, t.flame.windUpTime);
                 delays.insert(flame->delay);
             }
             EXPECT_EQ(delays, (std::set<double>{0.0, t.ring.waveStep, 2.0 * t.ring.waveStep}));
             arena::StateClock clock = arena::clockFrom(boss.currentState);
             while (boss.currentState != &boss.handSweep && clock.time < 10.0) {
                 step();
                 clock.tick(boss.currentState);
             }
             EXPECT_NEAR(clock.stay(boss.ringVolley), t.ring.volleyTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(boss.ringRecover), t.ring.recoverTime, 2.5 * kStep);
             // Gaps the hero can stand in between the spokes, a ring round the head only, and
             // the waves over within the volley's wind-up.
             EXPECT_LE(t.ring.flames, 12);
             EXPECT_LE(t.ring.radius, 96.0f);
             // On the second record the last wave comes 1.92 s after the first, against 2.1 + 1.4
             // s.
             EXPECT_LE(2.0 * t.ring.waveStep, t.flame.windUpTime + t.ring.volleyTime);
         }},
        {"rows.count, rows.gap, rows.wallInset, rows.floorGap, rows.spread, rows.volleyTime, "
         "rows.recoverTime: the row volley, from both walls",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             const PondrixTuning::Rows& m = t.rows;
             // Below the ring's phase, where the bag decides which attack follows the volley.
             boss.hitPoints = t.ringPhaseFrom - 1;
             boss.setState(&boss.rowVolley);
             auto rows = live<FlameBullet>();
             ASSERT_EQ(rows.size(), m.count);
             // Sorted from the floor upward, so the difference between one row and the next is a
             // positive gap.
             std::sort(rows.begin(), rows.end(),
                       [](const FlameBullet* a, const FlameBullet* b) { return a->y > b->y; });
             EXPECT_FLOAT_EQ(rows.front()->y, kFloor - m.floorGap);
             // Both walls are counted, as otherwise a volley of one row would pass with only one
             // of them tried.
             int fromLeft = 0, fromRight = 0;
             for (std::size_t i = 0; i < rows.size(); ++i) {
                 if (i > 0) {
                     EXPECT_NEAR(rows[i - 1]->y - rows[i]->y, m.gap, 0.01f);
                 }
                 // From alternate walls, flying away from their wall.
                 const bool left = rows[i]->x < 320.0f;
                 (left ? fromLeft : fromRight) += 1;
                 EXPECT_FLOAT_EQ(rows[i]->x, left ? 64.0f + m.wallInset : 576.0f - m.wallInset);
                 EXPECT_FLOAT_EQ(rows[i]->angle, left ? 0.0f : Pi);
                 if (i > 0) {
                     // Neighbouring rows must come from opposite walls, whichever wall the seed
                     // picked for the lowest one.
                     EXPECT_NE(left, rows[i - 1]->x < 320.0f);
                 }
             }
             EXPECT_GE(fromLeft, 1);
             EXPECT_GE(fromRight, 1);
             EXPECT_NEAR(rows.front()->delay, 0.0, 1e-9);
             // The lowest row comes first and the highest last, with the whole spread between
             // them.
             EXPECT_NEAR(rows.back()->delay, m.spread, 1e-9);
             arena::StateClock clock = arena::clockFrom(boss.currentState);
             while (
                 boss.currentState != &boss.ready && clock.time < 10.0 &&
                 (boss.currentState == &boss.rowVolley || boss.currentState == &boss.rowRecover)) {
                 step();
                 clock.tick(boss.currentState);
             }
             EXPECT_NEAR(clock.stay(boss.rowVolley), m.volleyTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(boss.rowRecover), m.recoverTime, 2.5 * kStep);
             // The rows fit in the view over the arena (its top 16 px) and start nearly together.
             EXPECT_GE(rows.back()->y, -16.0f);
             EXPECT_LE(m.spread, 0.5);
         }},
        {"chase.pauseTime, chase.flameDelay, chase.flameStep, chase.volleyTime, "
         "chase.recoverTime, chase.lowInset, chase.lowHeight, chase.highInset, "
         "chase.highHeight: the chase volley",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             const PondrixTuning::Chase& m = t.chase;
             boss.setState(&boss.chasePause);
             arena::StateClock clock = arena::clockFrom(boss.currentState);
             while (boss.currentState == &boss.chasePause && clock.time < 5.0) {
                 step();
                 clock.tick(boss.currentState);
             }
             EXPECT_NEAR(clock.stay(boss.chasePause), m.pauseTime, 2.5 * kStep);
             // Delays and points are gathered apart and sorted apart, so the check doesn't fix
             // which corner fires first.
             std::vector<double> delays;
             std::vector<std::pair<float, float>> points;
             for (const ChaseFlameBullet* c : live<ChaseFlameBullet>()) {
                 delays.push_back(c->delay);
                 points.emplace_back(c->x, c->y);
             }
             std::sort(delays.begin(), delays.end());
             // The delays rise in even steps from flameDelay; on the second record they are 0.8,
             // 0.91, 1.02 and 1.13.
             ASSERT_EQ(delays.size(), 4u);
             for (std::size_t i = 0; i < delays.size(); ++i)
                 EXPECT_NEAR(delays[i], m.flameDelay + m.flameStep * static_cast<double>(i), 1e-9);
             // Two points at each wall, the mirror images of each other.
             std::sort(points.begin(), points.end());
             const std::vector<std::pair<float, float>> expected = {
                 {64.0f + m.lowInset, kFloor - m.lowHeight},
                 {64.0f + m.highInset, kFloor - m.highHeight},
                 {576.0f - m.highInset, kFloor - m.highHeight},
                 {576.0f - m.lowInset, kFloor - m.lowHeight}};
             EXPECT_EQ(points, expected);
             while ((boss.currentState == &boss.chaseVolley ||
                     boss.currentState == &boss.chaseRecover) &&
                    clock.time < 10.0) {
                 step();
                 clock.tick(boss.currentState);
             }
             EXPECT_NEAR(clock.stay(boss.chaseVolley), m.volleyTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(boss.chaseRecover), m.recoverTime, 2.5 * kStep);
             // The last flame lights within two seconds of the start of the pause; the second
             // record gives 0.42 + 0.8 + 0.33 = 1.55.
             EXPECT_LE(m.pauseTime + m.flameDelay + 3.0 * m.flameStep, 2.0);
         }},
        {"flame.windUpSpeed, flame.speed, flame.windUpTime: a flame's wind-up and flight",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             boss.setState(&boss.rowVolley); // flames built by the boss carry its record
             FlameBullet* flame = live<FlameBullet>().front();
             // The wall the flame starts from tells which way it will fly, and so the sign to
             // expect from both of its speeds.
             const bool left = flame->x < 320.0f;
             // The first step lights the flame and the second has it drifting at its wind-up
             // speed.
             step();
             step();
             EXPECT_FLOAT_EQ(flame->vx, left ? -t.flame.windUpSpeed : t.flame.windUpSpeed);
             arena::StateClock clock = arena::clockFrom(flame->currentState);
             while (flame->currentState != &flame->flying && clock.time < 5.0) {
                 step();
                 clock.tick(flame->currentState);
             }
             // The clock started after the flame was lit, so the reading is a little short, which
             // the slack of 2.5 steps takes in.
             EXPECT_NEAR(clock.stay(flame->windUp), t.flame.windUpTime, 2.5 * kStep);
             EXPECT_NEAR(flame->vx, left ? t.flame.speed : -t.flame.speed, 1e-3f);
             // A drift back, not a flight; a flight the hero can jump, crossing the arena in
             // over a second.
             EXPECT_LT(t.flame.windUpSpeed, 30.0f);
             EXPECT_LE(t.flame.speed, 512.0f);
         }},
        {"handSweep.time, handSweep.wallGap, bodyHeight, handSweep.enterTime, "
         "handSweep.acrossTime, handSweep.dip, handSweep.chunkDropInterval, "
         "handSweep.exitTime, chunks.gravity, chunks.spinSpeed: a fist's sweep across, from "
         "either wall",
         [&](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             const PondrixTuning::HandSweep& m = t.handSweep;
             for (const Side& side : sides) {
                 SCOPED_TRACE(side.name);
                 clearOf<MeteorChunk>();
                 // Any hit points in the ring's phase do here. Together with the counter of 0 they
                 // make the attack after the hand sweep a ring volley, which drops no chunks to
                 // upset the count.
                 boss.hitPoints = t.fistsPhaseFrom - 1;
                 boss.attackCounter = 0; // a ring volley next
                 // Each hand sweep sends the other fist, the right one first.
                 boss.handSweepCount = side.left ? 1 : 0;
                 boss.setState(&boss.handSweep);
                 PondrixHand* hand = side.left ? boss.leftHand : boss.rightHand;
                 const float from = side.wall() + side.in() * m.wallGap;
                 // The far end, one wallGap inside the opposite wall; in() still points away from
                 // the fist's own wall, so it is subtracted here.
                 const float to = (side.left ? 576.0f : 64.0f) - side.in() * m.wallGap;
                 const float high = kFloor - t.bodyHeight;
                 EXPECT_EQ(hand->currentState, &hand->sweepEnter);
                 EXPECT_FLOAT_EQ(hand->x, from);
                 EXPECT_FLOAT_EQ(hand->y, high);
                 arena::StateClock head = arena::clockFrom(boss.currentState);
                 arena::StateClock fist = arena::clockFrom(hand->currentState);
                 std::set<float> chunkXs;
                 std::set<std::uint64_t> dropped; // by serial: a freed chunk's memory is reused
                 float deepest = 0.0f;
                 // The fist outlasts the boss's state, so the loop goes on until both are done and
                 // the stays of both are complete.
                 while ((hand->active || boss.currentState == &boss.handSweep) &&
                        fist.time < 20.0) {
                     step();
                     head.tick(boss.currentState);
                     fist.tick(hand->currentState);
                     if (hand->currentState == &hand->sweepAcross) {
                         deepest = std::max(deepest, hand->y - high);
                         for (MeteorChunk* chunk : live<MeteorChunk>()) {
                             // Distinct x values count the drops, while the serial makes sure each
                             // chunk's record is checked once, on the step it is first seen.
                             chunkXs.insert(chunk->x);
                             // Dropped on the record the fist was handed.
                             if (dropped.insert(chunk->serial).second) {
                                 EXPECT_EQ(chunk->tuning().gravity, t.chunks.gravity)
                                     << "chunks.gravity";
                                 EXPECT_EQ(chunk->tuning().spinSpeed, t.chunks.spinSpeed)
                                     << "chunks.spinSpeed";
                             }
                         }
                     }
                     if (fist.left == &hand->sweepAcross && fist.current == &hand->sweepExit) {
                         EXPECT_FLOAT_EQ(hand->x, to);
                         EXPECT_FLOAT_EQ(hand->y, high);
                     }
                 }
                 EXPECT_NEAR(head.stay(boss.handSweep), m.time, 2.5 * kStep);
                 EXPECT_NEAR(fist.stay(hand->sweepEnter), m.enterTime, 2.5 * kStep);
                 EXPECT_NEAR(fist.stay(hand->sweepAcross), m.acrossTime, 2.5 * kStep);
                 // Only an upper bound, so a fist that is gone before exitTime passes as well.
                 EXPECT_LE(fist.stay(hand->sweepExit), m.exitTime + 2.5 * kStep);
                 EXPECT_NEAR(deepest, m.dip, 0.5f);
                 // One chunk every chunkDropInterval (the step that uses the interval up, or
                 // the one after).
                 const double drops = m.acrossTime / m.chunkDropInterval;
                 // On the second record, 3.21 s across with a drop every 0.09 s, the count may lie
                 // between 30 and 37.
                 const double lateDrops = m.acrossTime / (m.chunkDropInterval + kStep);
                 EXPECT_GE(static_cast<double>(chunkXs.size()), std::floor(lateDrops));
                 EXPECT_LE(static_cast<double>(chunkXs.size()), std::ceil(drops) + 1.0);
                 EXPECT_FALSE(hand->active);
             }
         }},
        {"death.shakeTime, death.blastsTime, death.blastFlashTime, death.sinkTime, "
         "death.riseSpeed, death.sinkGravity, death.sinkMaxSpeed, death.curtainTime: the death",
         [&](Pondrix& boss) {
             const PondrixTuning::Death& m = boss.tuning().death;
             // The hidden layer is put in place before the killing blow, for the blasts to light
             // up.
             addLayer("Inferno", false);
             boss.hitPoints = 1;
             EXPECT_EQ(hit(boss), HurtResult::Killed);
             arena::StateClock clock = arena::clockFrom(boss.currentState);
             double brightest = 0.0;
             bool rose = false, capped = false;
             while (boss.currentState != &boss.gone && clock.time < 30.0) {
                 // The state and the speed are taken before the step, so each check below can tell
                 // a step that entered the sink from one spent in it.
                 const bool sinking = boss.currentState == &boss.deathSink;
                 const bool blasting = boss.currentState == &boss.deathBlasts;
                 const float before = boss.deathHeadSpeedY;
                 step();
                 clock.tick(boss.currentState);
                 // Each blast flashes the head (from the blasts' first step on).
                 if (blasting && boss.currentState == &boss.deathBlasts)
                     brightest = std::max(brightest, boss.head->flashTimer);
                 // The speed is still the plain rise speed on the step that enters the sink; the
                 // pull acts from the next one on.
                 if (!sinking && boss.currentState == &boss.deathSink) {
                     // The sink begins rising at its speed, then is pulled down.
                     EXPECT_FLOAT_EQ(boss.deathHeadSpeedY, m.riseSpeed);
                     rose = true;
                 } else if (sinking && boss.currentState == &boss.deathSink &&
                            before < m.sinkMaxSpeed) {
                     // One step of gravity, cut at the cap: on the second record -53 becomes -53 +
                     // 171 / 60 = -50.15. Steps that begin at the cap are left out by the
                     // condition above.
                     EXPECT_NEAR(boss.deathHeadSpeedY,
                                 std::min(before + m.sinkGravity * static_cast<float>(kStep),
                                          m.sinkMaxSpeed),
                                 1e-3f);
                 }
                 capped = capped || boss.deathHeadSpeedY == m.sinkMaxSpeed;
             }
             EXPECT_TRUE(rose);
             // Without this, a cap too high to be reached would go unnoticed.
             EXPECT_TRUE(capped) << "death.sinkMaxSpeed is reached";
             EXPECT_NEAR(clock.stay(boss.deathShake), m.shakeTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(boss.deathBlasts), m.blastsTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(boss.deathSink), m.sinkTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(boss.curtain), m.curtainTime, 2.5 * kStep);
             // The flash is read after each step and may already have run down by one, so the
             // brightest reading can lie a little under the record's value but not above it.
             EXPECT_LE(brightest, m.blastFlashTime + 1e-9);
             EXPECT_GE(brightest, m.blastFlashTime - 1.5 * kStep);
         }},
    };
    for (const PondrixTuning& record : {PondrixTuning{}, distinctTuning()}) {
        // The second record has its own maxHitPoints, which is enough to tell the two apart for
        // the trace.
        SCOPED_TRACE(record.maxHitPoints == PondrixTuning{}.maxHitPoints ? "the shipped record"
                                                                         : "the second record");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.members);
            // Clears what the last row left behind, so a flame or fist from it can't be counted in
            // the next one.
            clearActors();
            Pondrix* boss = armed(320.0f, record);
            row.check(*boss);
        }
    }
    std::vector<std::string> labels;
    for (const Row& row : rows)
        labels.emplace_back(row.members);
    // Closes the circle between the list and the table: a listed member that no label names fails
    // here, so a new tuning value can't go without a row.
    recordcheck::expectRowsNameEveryMember<PondrixTuning>(listMembers, labels);
}

} // namespace

namespace {

// Animations are looked up by path, so a misspelt or missing one would show only when its move is
// played. The list is written out here and has to grow with the names the fight uses.
TEST_F(PondrixTest, EveryAnimationTheFightPlaysIsInTheAtlas) {
    std::vector<std::string> paths = {"Flame/Ignite", "Bullets/Boss", "Particles/Meteor",
                                      "Particles/Explosions/Flash", "Particles/Explosions/Medium"};
    // Every head animation is needed in both looks, since the head can break in the middle of any
    // attack; that makes fourteen paths.
    for (const char* look : {"Normal", "Broken"})
        for (const char* name : {"Spawn", "Hide", "Show", "Closed", "Angry", "Idle", "Idle2"})
            paths.push_back(std::string("Pondrix/Head/") + look + "/" + name);
    for (const char* side : {"Left", "Right"})
        for (const char* name : {"Spawn", "IdleToFist", "FistToIdle", "Despawn"})
            paths.push_back(std::string("Pondrix/Hand/") + side + "/" + name);
    for (const std::string& path : paths)
        EXPECT_NE(atlas->getAnimation(path), nullptr) << path;
    // Hide and Show hand over to a follow-up, which ends those states early.
    for (const char* path : {"Pondrix/Head/Normal/Hide", "Pondrix/Head/Broken/Show"}) {
        // The rows for hide.time and hide.showTime test only an upper bound because of this
        // follow-up.
        const qel::Atlas::Animation* animation = atlas->getAnimation(path);
        ASSERT_NE(animation, nullptr);
        EXPECT_FALSE(animation->next.empty()) << path;
    }
}

} // namespace
