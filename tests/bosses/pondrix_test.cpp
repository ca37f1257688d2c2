#include "bosses/pondrix.h"

#include "bosses/boss_kit.h"
#include "bosses/meteor_chunk.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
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
constexpr float Pi = std::numbers::pi_v<float>;
const PondrixTuning kTuning{};

// Arena from x 64 to 576 (centre 320), top 16, floor line 208: the head rests at (320, 64).
class PondrixTest : public arena::BossArenaTest {
protected:
    Pondrix* makeBoss() { return spawnFromMap<Pondrix>("Pondrix", 64, 16, 512, 192); }

    HurtResult hit(Pondrix& boss) { return boss.hurt(boss.head, box(), 2, 0.0f, 0.0f); }
    void hitTimes(Pondrix& boss, int count) {
        for (int i = 0; i < count; ++i) {
            boss.hurtTimer = 0.0;
            hit(boss);
        }
    }

    // A boss past its intro, ready to attack, the hero at hx on the floor.
    Pondrix* armed(float hx) {
        makeHero(hx, kFloor);
        Pondrix* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState, &boss->intro);
        const PondrixTuning& t = boss->tuning();
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->ready; },
                             t.introTime + t.armTime + 1.0))
            << "introTime, armTime";
        return boss;
    }
};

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
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        Pondrix* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState == &boss->intro, c.starts);
    }
}

TEST_F(PondrixTest, IntroSpawnsTheHeadAndHitsCountAfterArming) {
    makeHero(300.0f, kFloor);
    Pondrix* boss = makeBoss();
    step();
    SCOPED_TRACE("introTime, armTime, maxHitPoints");
    run(boss->tuning().introTime + 0.1);
    EXPECT_EQ(boss->currentState, &boss->arm);
    EXPECT_EQ(boss->head->name, "Pondrix/Head/Normal/Spawn");
    EXPECT_FLOAT_EQ(boss->head->x, 320.0f);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->ready; }, boss->tuning().armTime + 0.5));
    EXPECT_TRUE(boss->hittable);
    // Only the head counts.
    EXPECT_EQ(boss->hurt(boss->leftHand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored); // the hurt timer runs
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints - 1);
}

TEST_F(PondrixTest, AttackChoiceByPhase) {
    Pondrix* boss = makeBoss();
    const PondrixTuning& t = boss->tuning();
    // The counter before the choice; the choice counts it up first. A cycle of the chase phase
    // ends in a sweep; the ring phase runs sweep, ring, hand sweep by the count.
    const int cycle = t.attackCycle;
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
        boss->hitPoints = c.hitPoints;
        boss->attackCounter = c.counterBefore;
        EXPECT_EQ(boss->chooseNextAttack(), c.expected);
        EXPECT_EQ(boss->attackCounter, c.counterBefore + 1);
    }
}

TEST_F(PondrixTest, BrokenPhaseDrawsFromAShuffledBagAndSweepsWhenItRunsOut) {
    Pondrix* boss = makeBoss();
    SCOPED_TRACE("headBreaksAt, bagHandSweeps, bagRowVolleys");
    boss->hitPoints = boss->tuning().headBreaksAt;
    boss->randomSeed = 12345u;
    // The shuffle the bag must show for this seed.
    std::vector<const State*> expected = {&boss->handSweep, &boss->handSweep, &boss->handSweep,
                                          &boss->rowVolley, &boss->rowVolley, &boss->chasePause,
                                          &boss->ringVolley};
    std::uint32_t seed = 12345u;
    for (std::uint32_t i = 6; i >= 1; --i)
        std::swap(expected[i], expected[bosskit::nextRandom(seed) % (i + 1)]);

    boss->attackCounter = 0; // a fresh phase: the refilled bag is drawn from at once
    std::vector<const State*> drawn;
    for (int i = 0; i < 7; ++i)
        drawn.push_back(boss->chooseNextAttack());
    EXPECT_EQ(drawn, std::vector<const State*>(expected.rbegin(), expected.rend()));
    EXPECT_TRUE(boss->attackBag.empty());
    EXPECT_EQ(boss->chooseNextAttack(), &boss->sweep); // empty again: one sweep, then a new bag
    EXPECT_EQ(boss->attackBag.size(), 7u);
    auto counts = [&](const State* s) {
        return std::count(boss->attackBag.begin(), boss->attackBag.end(), s);
    };
    EXPECT_EQ(counts(&boss->handSweep), boss->tuning().bagHandSweeps);
    EXPECT_EQ(counts(&boss->rowVolley), boss->tuning().bagRowVolleys);
}

TEST_F(PondrixTest, EveryThirdHitHidesTheHeadAndPicksTheNextPhasesAttack) {
    Pondrix* boss = armed(300.0f);
    // The walk through the phases below follows the shipped thresholds.
    SCOPED_TRACE("hitsPerHide, chasePhaseFrom, fistsPhaseFrom, handsGoneAt, ringPhaseFrom, "
                 "headBreaksAt, handHitPoints, hideTime, showTime, fistsSummonTime");
    hitTimes(*boss, 3); // 21
    EXPECT_EQ(boss->currentState, &boss->hide);
    EXPECT_EQ(boss->stateAfterShow, &boss->chasePause);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->chasePause; }, 5.0));
    EXPECT_FLOAT_EQ(boss->head->x, 320.0f);

    hitTimes(*boss, 3); // 18
    EXPECT_EQ(boss->stateAfterShow, &boss->fistsSummon);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fistsWait; }, 6.0));
    EXPECT_TRUE(boss->leftHand->active);
    EXPECT_EQ(boss->leftHand->hitPoints, boss->tuning().handHitPoints);
    EXPECT_EQ(boss->leftHand->currentState, &boss->leftHand->hover);

    hitTimes(*boss, 3); // 15: the fists explode
    EXPECT_EQ(boss->leftHand->currentState, &boss->leftHand->explode);
    EXPECT_EQ(boss->stateAfterShow, &boss->ringVolley);
    hitTimes(*boss, 6); // 12 hides; 9 comes while still hidden: broken, the hide runs on
    EXPECT_EQ(boss->currentState, &boss->hide);
    EXPECT_EQ(boss->head->name, "Pondrix/Head/Broken/Idle");
    EXPECT_EQ(boss->attackBag.size(), 6u);
    hitTimes(*boss, 1); // 8: no more hiding
    EXPECT_EQ(boss->hitPoints, 8);
}

// The head's sweep: a short shake in place, then a swing on a circle of 48 px below its rest
// point, round to both sides and down to the bottom, for ten seconds; the first half of each
// hurt flash holds the swing still.
TEST_F(PondrixTest, SweepShakesThenSwingsTheHeadRoundACircleForTenSeconds) {
    Pondrix* boss = armed(300.0f);
    SCOPED_TRACE("sweepReach, sweepLength, sweepShakeTime, sweepRate, hurtTime");
    boss->setState(&boss->sweep);
    const float reach = boss->tuning().sweepReach;
    const int maxSteps =
        static_cast<int>(2.0 * (boss->tuning().sweepLength + boss->tuning().sweepShakeTime) /
                         boss->tuning().sweepRate / kStep);
    const float cx = boss->x;
    const float cy = boss->y + reach;
    int steps = 0;
    float left = 0.0f, right = 0.0f, lowest = -1e9f;
    bool shook = false;
    while (boss->currentState == &boss->sweep && steps < maxSteps) {
        step();
        ++steps;
        if (boss->sweepTime < 0.0) {
            EXPECT_LE(std::fabs(boss->head->x - boss->x), 1.0f);
            shook = shook || boss->head->x != boss->x;
        } else if (boss->currentState == &boss->sweep) {
            EXPECT_NEAR(std::hypot(boss->head->x - cx, boss->head->y - cy), reach, 0.01f);
            left = std::min(left, boss->head->x - cx);
            right = std::max(right, boss->head->x - cx);
            lowest = std::max(lowest, boss->head->y - cy);
        }
    }
    EXPECT_TRUE(shook);
    // Its length and the shake before it, at the sweep's rate.
    EXPECT_NEAR(steps * arena::kStep,
                (boss->tuning().sweepLength + boss->tuning().sweepShakeTime) /
                    boss->tuning().sweepRate,
                0.05);
    EXPECT_NE(boss->currentState, &boss->sweep);
    EXPECT_NEAR(left, -reach, 1.0f);
    EXPECT_NEAR(right, reach, 1.0f);
    EXPECT_NEAR(lowest, reach, 1.0f);

    // Hurt mid-sweep: no progress while the flash is in its first half, then on again.
    boss->setState(&boss->sweep);
    run(1.0);
    boss->hurtDuration = boss->tuning().hurtTime;
    boss->hurtTimer = boss->tuning().hurtTime;
    const double held = boss->sweepTime;
    run(0.1);
    EXPECT_DOUBLE_EQ(boss->sweepTime, held);
    run(0.2);
    EXPECT_GT(boss->sweepTime, held);
}

// Each hand sweep sends the other fist, the right one first; the boss waits 2.5 s before its
// next attack.
TEST_F(PondrixTest, HandSweepsAlternateTheFistsAndLastTwoAndAHalfSeconds) {
    struct Case {
        int countBefore;
        bool rightHand;
    } cases[] = {{0, true}, {1, false}, {2, true}, {255, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countBefore);
        clearActors();
        Pondrix* boss = armed(300.0f);
        boss->hitPoints = boss->tuning().ringPhaseFrom;
        boss->handSweepCount = static_cast<std::uint8_t>(c.countBefore);
        boss->setState(&boss->handSweep);
        PondrixHand* sent = c.rightHand ? boss->rightHand : boss->leftHand;
        PondrixHand* kept = c.rightHand ? boss->leftHand : boss->rightHand;
        EXPECT_EQ(sent->currentState, &sent->sweepEnter);
        EXPECT_NE(kept->currentState, &kept->sweepEnter);
        EXPECT_EQ(boss->handSweepCount, static_cast<std::uint8_t>(c.countBefore + 1));
        boss->attackCounter = 0; // the next choice of this phase is the ring volley
        run(boss->tuning().handSweepTime - 0.05);
        EXPECT_EQ(boss->currentState, &boss->handSweep) << "handSweepTime";
        ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->handSweep; }, 0.1))
            << "handSweepTime";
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
        PondrixHand* hand = leftHand ? boss->leftHand : boss->rightHand;
        const PondrixTuning& t = hand->tuning();
        SCOPED_TRACE("sweepWallGap, bodyHeight, sweepEnterTime, sweepAcrossTime, sweepDip, "
                     "chunkDropInterval, sweepExitTime");
        const float from = leftHand ? 64.0f + t.sweepWallGap : 576.0f - t.sweepWallGap;
        const float to = leftHand ? 576.0f - t.sweepWallGap : 64.0f + t.sweepWallGap;
        const float high = kFloor - t.bodyHeight;
        hand->setState(&hand->sweepEnter);
        EXPECT_TRUE(hand->active);
        EXPECT_FLOAT_EQ(hand->x, from);
        EXPECT_FLOAT_EQ(hand->y, high);
        EXPECT_NE(hand->fist->name.find("Spawn"), std::string::npos);
        ASSERT_TRUE(runUntil([&] { return hand->currentState == &hand->sweepAcross; },
                             t.sweepEnterTime + 0.2));

        std::set<float> chunkXs;
        float deepest = 0.0f;
        float previousX = hand->x;
        int steps = 0;
        while (hand->currentState == &hand->sweepAcross &&
               steps < static_cast<int>(2.0 * t.sweepAcrossTime / kStep)) {
            step();
            ++steps;
            for (MeteorChunk* chunk : live<MeteorChunk>())
                chunkXs.insert(chunk->x);
            deepest = std::max(deepest, hand->y - high);
            // Always toward the far side.
            EXPECT_GE((hand->x - previousX) * (to - from), 0.0f);
            previousX = hand->x;
        }
        EXPECT_NEAR(steps * arena::kStep, hand->tuning().sweepAcrossTime, 0.05);
        EXPECT_EQ(hand->currentState, &hand->sweepExit);
        EXPECT_FLOAT_EQ(hand->x, to);
        EXPECT_FLOAT_EQ(hand->y, high);
        EXPECT_NEAR(deepest, hand->tuning().sweepDip, 0.5f);
        // One chunk every chunkDropInterval (the step that uses the interval up, or the one
        // after).
        const double drops = t.sweepAcrossTime / t.chunkDropInterval;
        const double lateDrops = t.sweepAcrossTime / (t.chunkDropInterval + kStep);
        EXPECT_GE(static_cast<double>(chunkXs.size()), std::floor(lateDrops));
        EXPECT_LE(static_cast<double>(chunkXs.size()), std::ceil(drops) + 1.0);
        EXPECT_NE(hand->fist->name.find("Despawn"), std::string::npos);
        ASSERT_TRUE(runUntil([&] { return !hand->active; }, t.sweepExitTime + 0.1));
    }
}

TEST_F(PondrixTest, FistSmashesOnlyWithinItsRangeAndThrowsDebris) {
    Pondrix* boss = armed(300.0f);
    play->player->x = 0.0f;
    PondrixHand* hand = boss->leftHand;
    hand->spawnAt(128.0f, 144.0f);
    hand->startHover();
    SCOPED_TRACE("smashRange");
    const float range = hand->tuning().smashRange;
    play->player->x = hand->hoverX(1.0 / 60.0) + range; // exactly its range away on the first step
    step();
    EXPECT_EQ(hand->currentState, &hand->hover);
    play->player->x = hand->x + range * 0.625f;
    step();
    ASSERT_EQ(hand->currentState, &hand->smash);
    const float startY = hand->y;
    run(0.25);
    EXPECT_NEAR(hand->y, startY, 1.0f); // holds before the fall
    EXPECT_TRUE(live<MeteorChunk>().empty());
    ASSERT_TRUE(runUntil([&] { return hand->currentState == &hand->smashRecover; }, 1.0));
    EXPECT_FLOAT_EQ(hand->y, kFloor);
    EXPECT_EQ(live<MeteorChunk>().size(), 4u);

    // Its hit points' worth of hits: the last explodes it, with a long hurt timer.
    SCOPED_TRACE("handHitPoints, handBreakTime");
    for (int i = 1; i < hand->tuning().handHitPoints; ++i) {
        hand->hurtTimer = 0.0;
        EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Hurt);
    }
    hand->hurtTimer = 0.0;
    EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Killed);
    EXPECT_DOUBLE_EQ(hand->hurtTimer, hand->tuning().handBreakTime);
    EXPECT_EQ(hand->currentState, &hand->explode);
    hand->hurtTimer = 0.0;
    EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return !hand->active; }, 1.0));
    EXPECT_FALSE(hand->hittable);
}

TEST_F(PondrixTest, FlamesWindUpBackwardsThenFlyAndLeaveBeyondTheWideView) {
    FlameBullet* flame = play->spawn<FlameBullet>(320.0f, 100.0f, 0.0f, false, 0.0, 1.0);
    step(); // delay 0: lights at once
    EXPECT_EQ(flame->currentState, &flame->windUp);
    EXPECT_EQ(flame->sprite->name, "Flame/Ignite");
    run(0.5);
    EXPECT_LT(flame->x, 320.0f);
    EXPECT_FLOAT_EQ(flame->vx, -flame->tuning().flameWindUpSpeed);
    ASSERT_TRUE(runUntil([&] { return flame->currentState == &flame->flying; }, 1.0));
    EXPECT_FLOAT_EQ(flame->vx, flame->tuning().flameSpeed);
    EXPECT_EQ(flame->sprite->name, "Bullets/Boss");
    ASSERT_TRUE(runUntil([&] { return !inScene(flame); }, 2.0));

    makeHero(200.0f, kFloor);
    ChaseFlameBullet* chase = play->spawn<ChaseFlameBullet>(200.0f, 50.0f, 0.0, 0.5);
    ASSERT_TRUE(runUntil([&] { return chase->currentState == &chase->flying; }, 1.0));
    EXPECT_NEAR(chase->vx, 0.0f, 1e-3f);
    // Straight down at the hero below.
    EXPECT_NEAR(chase->vy, chase->tuning().flameSpeed, 1e-3f);
}

TEST_F(PondrixTest, VolleysPlaceTheirFlames) {
    Pondrix* boss = armed(320.0f);
    SCOPED_TRACE("ringFlames, ringWaveStep, flameRows, flameRowGap, flameRowsSpread");
    const PondrixTuning t = boss->tuning(); // a copy: the boss goes between the volleys
    boss->setState(&boss->ringVolley);
    auto ring = live<FlameBullet>();
    ASSERT_EQ(ring.size(), 3u * static_cast<std::size_t>(t.ringFlames));
    const float a0 = std::atan2(64.0f - kFloor, 0.0f);
    EXPECT_NEAR(ring[0]->angle, a0, 1e-5f);
    // Half way round the ring, the spoke at the hero.
    EXPECT_NEAR(
        std::remainder(ring[3 * static_cast<std::size_t>(t.ringFlames / 2)]->angle - a0 - Pi,
                       2.0f * Pi),
        0.0f, 1e-5f);
    EXPECT_NEAR(ring[1]->angle, a0 + Pi / static_cast<float>(t.ringFlames), 1e-5f);
    EXPECT_DOUBLE_EQ(ring[2]->delay, 2.0 * t.ringWaveStep);
    EXPECT_TRUE(ring[0]->playSounds);
    EXPECT_FALSE(ring[3]->playSounds);

    clearActors();
    boss = armed(320.0f);
    const std::uint32_t r = boss->randomSeed & 1u;
    boss->setState(&boss->rowVolley);
    auto rows = live<FlameBullet>();
    ASSERT_EQ(rows.size(), t.flameRows);
    EXPECT_FLOAT_EQ(rows[0]->x, r == 0 ? 80.0f : 560.0f);
    EXPECT_FLOAT_EQ(rows[0]->y, kFloor - 16.0f);
    EXPECT_FLOAT_EQ(rows.back()->y,
                    kFloor - 16.0f - t.flameRowGap * static_cast<float>(t.flameRows - 1));
    EXPECT_NEAR(rows.back()->delay, t.flameRowsSpread, 1e-9);

    clearActors();
    boss = armed(320.0f);
    boss->setState(&boss->chasePause);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->chaseVolley; }, t.chasePauseTime + 0.5))
        << "chasePauseTime";
    auto chase = live<ChaseFlameBullet>();
    ASSERT_EQ(chase.size(), 4u);
    std::vector<std::pair<float, float>> points;
    for (const ChaseFlameBullet* c : chase)
        points.emplace_back(c->x, c->y);
    std::sort(points.begin(), points.end());
    const std::vector<std::pair<float, float>> fixed = {
        {128.0f, 80.0f}, {192.0f, 64.0f}, {448.0f, 64.0f}, {512.0f, 80.0f}};
    EXPECT_EQ(points, fixed);
}

TEST_F(PondrixTest, DeathSequenceClearsFlamesStoresTheTimeAndDrawsTheCurtain) {
    Pondrix* boss = armed(300.0f);
    addLayer("Inferno", false);
    play->speedrunRunning = true;
    play->speedrunTime = 77.0;
    play->spawn<FlameBullet>(300.0f, 100.0f, 0.0f, false, 5.0, 1.0);
    boss->hitPoints = 1;
    EXPECT_EQ(hit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->deathShake);
    EXPECT_FALSE(boss->hittable);
    EXPECT_FALSE(play->hudVisible);
    EXPECT_DOUBLE_EQ(play->hitStopTime, 0.1);
    EXPECT_TRUE(live<FlameBullet>().empty());
    const PondrixTuning& t = boss->tuning();
    SCOPED_TRACE("deathShakeTime, deathBlastsTime, deathSinkTime, curtainTime");
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->deathBlasts; }, t.deathShakeTime + 0.5));
    EXPECT_TRUE(boss->infernoOn);
    EXPECT_TRUE(map().findLayer("Inferno")->visible);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[6], 77.0);
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_TRUE(play->player->inState(Player::Kneel));
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->deathSink; }, t.deathBlastsTime + 0.5));
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->curtain; }, t.deathSinkTime + 0.5));
    EXPECT_TRUE(play->player->inState(Player::Collapsing));
    EXPECT_FALSE(play->endingFade);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->gone; }, t.curtainTime + 0.5));
    EXPECT_TRUE(play->endingFade);
}

// The fight's signature moves, each measured and held against the record members that shape
// it (named in the row), and against the arena it has to fit in: the arena is 512 px wide with
// the head 144 px over the floor, and a fight's beat lasts seconds, not tens of them.
TEST_F(PondrixTest, SignatureMovesFollowTheirRecord) {
    struct Row {
        const char* members;
        std::function<void(Pondrix&)> check;
    };
    const Row rows[] = {
        {"maxHitPoints, headFlashTime, hurtTime: a blow on the head",
         [this](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints);
             EXPECT_EQ(hit(boss), HurtResult::Hurt);
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints - 1);
             EXPECT_DOUBLE_EQ(boss.head->flashTimer, t.headFlashTime);
             EXPECT_DOUBLE_EQ(boss.hurtTimer, t.hurtTime);
             // A fight of some tens of blows, a flash that lets the pilot see the blow land.
             EXPECT_LE(t.maxHitPoints, 40);
             EXPECT_LE(t.headFlashTime, 0.5);
             EXPECT_LE(t.hurtTime, 0.5);
         }},
        {"hoverInset, hoverHeight, hoverSwayX, hoverBobY: a fist's hover",
         [this](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             PondrixHand* hand = boss.leftHand;
             play->player->x = 560.0f; // far from the fist: it only hovers
             hand->spawnAt(128.0f, 144.0f);
             hand->startHover();
             float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
             for (int i = 0; i < 240; ++i) { // 4 s, more than a round of the ellipse
                 step();
                 ASSERT_EQ(hand->currentState, &hand->hover);
                 minX = std::min(minX, hand->x);
                 maxX = std::max(maxX, hand->x);
                 minY = std::min(minY, hand->y);
                 maxY = std::max(maxY, hand->y);
             }
             const auto sway = static_cast<float>(t.hoverSwayX);
             const auto bob = static_cast<float>(t.hoverBobY);
             EXPECT_NEAR(0.5f * (minX + maxX), 64.0f + t.hoverInset, 0.05f * sway + 0.5f);
             EXPECT_NEAR(maxX - minX, 2.0f * sway, 0.05f * sway + 0.5f);
             EXPECT_NEAR(0.5f * (minY + maxY), kFloor - t.hoverHeight, 0.05f * bob + 0.5f);
             EXPECT_NEAR(maxY - minY, 2.0f * bob, 0.05f * bob + 0.5f);
             // It stays over its own half of the arena, under the head and over the hero.
             EXPECT_GE(minX, 64.0f);
             EXPECT_LE(maxX, 320.0f);
             EXPECT_GE(minY, kFloor - t.bodyHeight);
             EXPECT_LE(maxY, kFloor - 32.0f);
         }},
        {"smashRange, smashDelay, smashTime, chunkSpeedOuter, chunkSpeedInner: a fist's smash",
         [this](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             PondrixHand* hand = boss.leftHand;
             play->player->x = 560.0f;
             hand->spawnAt(128.0f, 144.0f);
             hand->startHover();
             // Just out of its range it hovers on; just within, it smashes.
             play->player->x = hand->hoverX(kStep) + t.smashRange + 0.5f;
             step();
             EXPECT_EQ(hand->currentState, &hand->hover);
             play->player->x = hand->hoverX(hand->phase + kStep) + t.smashRange - 0.5f;
             step();
             ASSERT_EQ(hand->currentState, &hand->smash);
             int steps = 0;
             while (hand->currentState == &hand->smash && steps < 600) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * kStep, t.smashDelay + t.smashTime, 2.5 * kStep);
             EXPECT_FLOAT_EQ(hand->y, kFloor);
             // Four chunks thrown up at the two speeds (the speed they left with, less at most
             // one step of their fall).
             const auto chunks = live<MeteorChunk>();
             ASSERT_EQ(chunks.size(), 4u);
             std::vector<float> speeds;
             for (const MeteorChunk* c : chunks) {
                 EXPECT_LT(c->vy, 0.0f);
                 speeds.push_back(std::hypot(c->vx, c->vy));
             }
             std::sort(speeds.begin(), speeds.end());
             const float fall = MeteorChunkTuning{}.gravity * static_cast<float>(kStep) + 0.01f;
             const float lo = std::min(t.chunkSpeedOuter, t.chunkSpeedInner);
             const float hi = std::max(t.chunkSpeedOuter, t.chunkSpeedInner);
             EXPECT_NEAR(speeds.front(), lo, fall);
             EXPECT_NEAR(speeds.back(), hi, fall);
             // A smash is a tell and a blow, each well under a second; the range is a fist's.
             EXPECT_LT(t.smashDelay + t.smashTime, 1.5);
             EXPECT_LE(t.smashRange, 32.0f);
         }},
        {"fistSpawnInset, fistSpawnHeight, fistEnterInset, fistEnterHeight, fistsEnterTime: the "
         "fists summoned",
         [this](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             boss.setState(&boss.fistsSummon);
             EXPECT_FLOAT_EQ(boss.leftHand->x, 64.0f + t.fistSpawnInset);
             EXPECT_FLOAT_EQ(boss.rightHand->x, 576.0f - t.fistSpawnInset);
             EXPECT_FLOAT_EQ(boss.leftHand->y, kFloor - t.fistSpawnHeight);
             run(t.fistsEnterTime + 2.0 * kStep);
             EXPECT_EQ(boss.leftHand->currentState, &boss.leftHand->parked);
             EXPECT_FLOAT_EQ(boss.leftHand->x, 64.0f + t.fistEnterInset);
             EXPECT_FLOAT_EQ(boss.rightHand->x, 576.0f - t.fistEnterInset);
             EXPECT_FLOAT_EQ(boss.leftHand->y, kFloor - t.fistEnterHeight);
             // Both fists come in within their own halves, over the hero's head.
             EXPECT_LT(t.fistEnterInset, 256.0f);
             EXPECT_GE(t.fistEnterHeight, 48.0f);
             EXPECT_LE(t.fistEnterHeight, t.bodyHeight);
         }},
        {"handHitPoints, handFlashTime, hurtTime, handBreakTime: blows on a fist",
         [](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             PondrixHand* hand = boss.leftHand;
             hand->spawnAt(128.0f, 144.0f);
             EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Hurt);
             EXPECT_DOUBLE_EQ(hand->fist->flashTimer, t.handFlashTime);
             EXPECT_DOUBLE_EQ(hand->hurtTimer, t.hurtTime);
             int blows = 1;
             HurtResult last = HurtResult::Hurt;
             while (last != HurtResult::Killed && blows < 100) {
                 hand->hurtTimer = 0.0;
                 last = hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f);
                 ++blows;
             }
             EXPECT_EQ(blows, t.handHitPoints);
             EXPECT_DOUBLE_EQ(hand->hurtTimer, t.handBreakTime);
             EXPECT_LE(t.handHitPoints, 12);
             EXPECT_LE(t.handFlashTime, 0.5);
         }},
        {"ringFlames, ringRadius, ringWaveStep, flameWindUpTime: the ring volley",
         [this](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             boss.setState(&boss.ringVolley);
             const auto ring = live<FlameBullet>();
             ASSERT_EQ(ring.size(), 3u * static_cast<std::size_t>(t.ringFlames));
             std::set<double> delays;
             for (const FlameBullet* flame : ring) {
                 EXPECT_NEAR(std::hypot(flame->x - boss.x, flame->y - boss.y), t.ringRadius,
                             0.01f * t.ringRadius);
                 EXPECT_DOUBLE_EQ(flame->windup, t.flameWindUpTime);
                 delays.insert(flame->delay);
             }
             EXPECT_EQ(delays, (std::set<double>{0.0, t.ringWaveStep, 2.0 * t.ringWaveStep}));
             // Gaps the hero can stand in between the spokes, a ring round the head only, and
             // the waves over within the volley's wind-up.
             EXPECT_LE(t.ringFlames, 12);
             EXPECT_LE(t.ringRadius, 96.0f);
             EXPECT_LE(2.0 * t.ringWaveStep, t.flameWindUpTime + t.ringVolleyTime);
         }},
        {"flameRows, flameRowGap, flameRowsSpread: the row volley",
         [this](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             boss.setState(&boss.rowVolley);
             auto rows = live<FlameBullet>();
             ASSERT_EQ(rows.size(), t.flameRows);
             std::sort(rows.begin(), rows.end(),
                       [](const FlameBullet* a, const FlameBullet* b) { return a->y > b->y; });
             for (std::size_t i = 1; i < rows.size(); ++i)
                 EXPECT_NEAR(rows[i - 1]->y - rows[i]->y, t.flameRowGap, 0.01f);
             EXPECT_NEAR(rows.back()->delay, t.flameRowsSpread, 1e-9);
             // The rows fit in the view over the arena (its top 16 px) and start nearly together.
             EXPECT_GE(rows.back()->y, -16.0f);
             EXPECT_LE(t.flameRowsSpread, 0.5);
         }},
        {"chasePauseTime, chaseFlameDelay, chaseFlameStep: the chase volley",
         [this](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             boss.setState(&boss.chasePause);
             int steps = 0;
             while (boss.currentState == &boss.chasePause && steps < 600) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * kStep, t.chasePauseTime, 2.5 * kStep);
             std::vector<double> delays;
             for (const ChaseFlameBullet* c : live<ChaseFlameBullet>())
                 delays.push_back(c->delay);
             std::sort(delays.begin(), delays.end());
             ASSERT_EQ(delays.size(), 4u);
             for (std::size_t i = 0; i < delays.size(); ++i)
                 EXPECT_NEAR(delays[i],
                             t.chaseFlameDelay + t.chaseFlameStep * static_cast<double>(i), 1e-9);
             EXPECT_LE(t.chasePauseTime + t.chaseFlameDelay + 3.0 * t.chaseFlameStep, 2.0);
         }},
        {"flameWindUpSpeed, flameSpeed: a flame's wind-up and flight",
         [this](Pondrix& boss) {
             const PondrixTuning& t = boss.tuning();
             FlameBullet* flame = play->spawn<FlameBullet>(boss.x, 100.0f, 0.0f, false, 0.0, 0.5);
             step();
             step();
             EXPECT_FLOAT_EQ(flame->vx, -t.flameWindUpSpeed);
             ASSERT_TRUE(runUntil([&] { return flame->currentState == &flame->flying; }, 1.0));
             EXPECT_FLOAT_EQ(flame->vx, t.flameSpeed);
             // A drift back, not a flight; a flight the hero can jump, crossing the arena in
             // over a second.
             EXPECT_LT(t.flameWindUpSpeed, 30.0f);
             EXPECT_LE(t.flameSpeed, 512.0f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        clearActors();
        Pondrix* boss = armed(320.0f);
        row.check(*boss);
    }
}

} // namespace

namespace {

TEST_F(PondrixTest, EveryAnimationTheFightPlaysIsInTheAtlas) {
    std::vector<std::string> paths = {"Flame/Ignite", "Bullets/Boss", "Particles/Meteor",
                                      "Particles/Explosions/Flash", "Particles/Explosions/Medium"};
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
        const qel::Atlas::Animation* animation = atlas->getAnimation(path);
        ASSERT_NE(animation, nullptr);
        EXPECT_FALSE(animation->next.empty()) << path;
    }
}

} // namespace
