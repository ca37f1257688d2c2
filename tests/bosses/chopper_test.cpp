#include "bosses/chopper.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using arena::kFloor;
using arena::kStep;
const ChopperTuning kTuning{};

// The arena of the office boss tests: x 32 to 608, top 48, floor line 208.
class ChopperTest : public arena::BossArenaTest {
protected:
    static constexpr float Left = 32.0f;
    static constexpr float Right = 608.0f;

    Chopper* makeChopper() {
        const float arenaRect[4] = {Left, 48.0f, Right, kFloor};
        return play->spawn<Chopper>(arenaRect);
    }
};

TEST_F(ChopperTest, RisesFromBelowTheFloorWithAnOvershootAndBreaksTheWindows) {
    makeHero(200.0f, kFloor);
    for (const char* name : {"Windows 1", "Windows 2"})
        addLayer(name, true);
    for (const char* name : {"Windows 1B", "Windows 2B"})
        addLayer(name, false);
    Chopper* chopper = makeChopper();
    EXPECT_FLOAT_EQ(chopper->x, 320.0f);
    const ChopperTuning& t = kTuning;
    SCOPED_TRACE("riseDelay, riseTime, restDepth, cruiseHeight, windowBurstTime, "
                 "windowsBrokenTime");
    run(t.riseDelay - 0.1);
    EXPECT_FLOAT_EQ(chopper->y, kFloor + t.restDepth);
    float highest = chopper->y;
    ASSERT_TRUE(runUntil(
        [&] {
            highest = std::min(highest, chopper->y);
            return chopper->currentState == &chopper->windowBurst;
        },
        t.riseTime - t.riseDelay + 0.5));
    EXPECT_LT(highest, kFloor - t.cruiseHeight); // the overshoot
    EXPECT_FLOAT_EQ(chopper->y, kFloor - t.cruiseHeight);
    EXPECT_EQ(chopper->leftGunSprite->name, "Particles/MuzzleFlash");
    EXPECT_GT(play->particles.particles.size(), 0u);

    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->reposition; },
                         t.windowBurstTime + t.windowsBrokenTime + 0.3));
    EXPECT_FALSE(map().findLayer("Windows 1")->visible);
    EXPECT_FALSE(map().findLayer("Windows 2")->visible);
    EXPECT_TRUE(map().findLayer("Windows 1B")->visible);
    EXPECT_TRUE(map().findLayer("Windows 2B")->visible);
    EXPECT_EQ(chopper->leftGunSprite->animation, nullptr);
}

TEST_F(ChopperTest, StrafeSweepsAwayFromTheLastTargetWithItsFloorBlasts) {
    makeHero(500.0f, kFloor);
    Chopper* chopper = makeChopper();
    const ChopperTuning& t = kTuning;
    SCOPED_TRACE("wallGap, repositionTime, strafeSteps, strafeGapFirst, strafeGapSecond, "
                 "strafeHeight, strafeTime");
    chopper->y = kFloor - t.cruiseHeight;
    chopper->setState(&chopper->reposition);
    EXPECT_FLOAT_EQ(chopper->moveTargetX, Right - t.wallGap); // to the hero's side
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->strafe; },
                         t.repositionTime + 0.5));
    EXPECT_FLOAT_EQ(chopper->moveTargetX, Left + t.wallGap); // then away from it
    const auto blasts = live<ChopperBullet>();
    std::vector<int> steps;
    for (int i = 0; i <= t.strafeSteps; ++i)
        if (i != t.strafeGapFirst && i != t.strafeGapSecond)
            steps.push_back(i);
    ASSERT_EQ(blasts.size(), steps.size());
    const float span = (Right - t.wallGap) - (Left + t.wallGap);
    for (std::size_t i = 0; i < blasts.size(); ++i) {
        const float f = static_cast<float>(steps[i]) / static_cast<float>(t.strafeSteps);
        EXPECT_NEAR(blasts[i]->x, (Right - t.wallGap) - span * f, 0.01f);
        EXPECT_FLOAT_EQ(blasts[i]->y, kFloor - t.strafeHeight);
        EXPECT_NEAR(blasts[i]->delay, f * chopper->tuning().strafeDelayStep, 1e-6);
        EXPECT_DOUBLE_EQ(blasts[i]->lockTime, chopper->tuning().strafeLockTime);
    }
    ASSERT_TRUE(
        runUntil([&] { return chopper->currentState == &chopper->track; }, t.strafeTime + 0.5));
    EXPECT_FLOAT_EQ(chopper->x, Left + t.wallGap);
    EXPECT_EQ(chopper->rightGunSprite->animation, nullptr);
}

TEST_F(ChopperTest, BarrageRingsTheHeroAndKeepsItsTimerAcrossVisits) {
    Player* hero = makeHero(300.0f, kFloor);
    Chopper* chopper = makeChopper();
    const ChopperTuning& t = kTuning;
    SCOPED_TRACE("barrageAimUp, barrageScatter, barrageInterval, barrageTime");
    chopper->y = kFloor - t.cruiseHeight;
    chopper->fireTimer = -0.5; // left over from an earlier visit
    chopper->setState(&chopper->barrage);
    step();
    auto blasts = live<ChopperBullet>();
    ASSERT_EQ(blasts.size(), 1u); // at once on entry
    EXPECT_NEAR(std::hypot(blasts[0]->x - hero->x, blasts[0]->y - (hero->y - t.barrageAimUp)),
                t.barrageScatter, 0.01f);
    EXPECT_DOUBLE_EQ(blasts[0]->delay, 0.0);
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->reposition; },
                         t.barrageTime + 0.5));
    // One on entry and one every interval after, over the barrage (a step late at most each).
    const auto count = static_cast<double>(live<ChopperBullet>().size());
    EXPECT_LE(count, 1.0 + std::floor(t.barrageTime / t.barrageInterval) + 1.0);
    EXPECT_GE(count, 1.0 + std::floor(t.barrageTime / (t.barrageInterval + kStep)));
}

TEST_F(ChopperTest, DepartsToTheCentreAndSinksOutOfSight) {
    makeHero(300.0f, kFloor);
    Chopper* chopper = makeChopper();
    chopper->x = 500.0f;
    SCOPED_TRACE("cruiseHeight, restDepth, sinkTime");
    chopper->y = kFloor - kTuning.cruiseHeight;
    chopper->setState(&chopper->depart);
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->sink; }, 10.0));
    run(kTuning.sinkTime + 0.1);
    EXPECT_NEAR(chopper->y, kFloor + kTuning.restDepth, 0.01f);
    EXPECT_TRUE(inScene(chopper));
    EXPECT_EQ(chopper->hurt(chopper->bodySprite, box(), 2, 0, 0), HurtResult::Ignored);
}

TEST_F(ChopperTest, BlastWaitsShowsItsReticleBlastsAndCollapsesInPlace) {
    ChopperBullet* now = play->spawn<ChopperBullet>(100.0f, 150.0f, 0.0, 0.1);
    ChopperBullet* later = play->spawn<ChopperBullet>(200.0f, 150.0f, 0.3, 0.1);
    step();
    EXPECT_EQ(now->sprite->name, "Bullets/Reticle");
    EXPECT_EQ(later->sprite->animation, nullptr);
    ASSERT_TRUE(runUntil([&] { return now->currentState == &now->blast; }, 0.5));
    EXPECT_EQ(now->sprite->name, "Sniper/Blast");
    ASSERT_TRUE(runUntil([&] { return now->currentState == &now->collapse; },
                         now->tuning().blastTime + 0.2))
        << "blastTime";
    EXPECT_FLOAT_EQ(now->x, 100.0f);
    EXPECT_FLOAT_EQ(now->y, 150.0f);
    ASSERT_TRUE(runUntil([&] { return !inScene(now); }, 2.0));
    EXPECT_TRUE(inScene(later));
}

// The helicopter's signature moves, each held against the record members that shape it (named in
// the row) and against the office arena (x 32 to 608, top 48, floor 208).
TEST_F(ChopperTest, SignatureMovesFollowTheirRecord) {
    const ChopperTuning& t = kTuning;
    struct Row {
        const char* members;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"restDepth, cruiseHeight, riseDelay, riseTime: the rise",
         [&] {
             Chopper* chopper = makeChopper();
             EXPECT_FLOAT_EQ(chopper->y, kFloor + t.restDepth);
             int steps = 0;
             while (chopper->currentState == &chopper->rise && steps < 1200) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * kStep, t.riseTime, 2.5 * kStep);
             EXPECT_FLOAT_EQ(chopper->y, kFloor - t.cruiseHeight);
             // It flies under the arena's top, high over the hero, and rests out of sight.
             EXPECT_GE(kFloor - t.cruiseHeight, 48.0f);
             EXPECT_GE(t.cruiseHeight, 48.0f);
             EXPECT_GE(t.restDepth, 32.0f);
             EXPECT_LE(t.riseTime, 8.0);
         }},
        {"strafeSteps, strafeDelayStep, strafeLockTime, strafeTime: the strafe's blasts",
         [&] {
             Chopper* chopper = makeChopper();
             chopper->y = kFloor - t.cruiseHeight;
             chopper->setState(&chopper->strafe);
             double last = 0.0;
             for (const ChopperBullet* b : live<ChopperBullet>()) {
                 EXPECT_DOUBLE_EQ(b->lockTime, t.strafeLockTime);
                 last = std::max(last, b->delay);
             }
             EXPECT_NEAR(last, t.strafeDelayStep, 1e-6);
             // The blasts stand a hero's width or more apart, and the last locks soon after the
             // helicopter has passed.
             EXPECT_GE((Right - Left - 2.0f * t.wallGap) / static_cast<float>(t.strafeSteps),
                       32.0f);
             EXPECT_LE(t.strafeDelayStep + t.strafeLockTime, t.strafeTime + 2.0);
         }},
        {"barrageInterval, barrageScatter, barrageAimUp, barrageLockTime: the barrage",
         [&] {
             Player* hero = play->player;
             Chopper* chopper = makeChopper();
             chopper->y = kFloor - t.cruiseHeight;
             chopper->fireTimer = 0.0;
             chopper->setState(&chopper->barrage);
             step();
             ASSERT_FALSE(live<ChopperBullet>().empty());
             const ChopperBullet* b = live<ChopperBullet>()[0];
             EXPECT_NEAR(std::hypot(b->x - hero->x, b->y - (hero->y - t.barrageAimUp)),
                         t.barrageScatter, 0.01f);
             EXPECT_DOUBLE_EQ(b->lockTime, t.barrageLockTime);
             // Round the hero's body, with time to step out of each.
             EXPECT_LE(t.barrageScatter, 32.0f);
             EXPECT_LE(t.barrageAimUp, 48.0f);
             EXPECT_GE(t.barrageLockTime, 0.5);
             EXPECT_GE(t.barrageInterval, 0.1);
         }},
        {"sinkTime, cruiseHeight, restDepth: the sink out of sight",
         [&] {
             Chopper* chopper = makeChopper();
             chopper->y = kFloor - t.cruiseHeight;
             chopper->setState(&chopper->sink);
             run(t.sinkTime + 0.1);
             EXPECT_NEAR(chopper->y, kFloor + t.restDepth, 0.01f);
             EXPECT_LE(t.sinkTime, 6.0);
         }},
        {"blastTime: a blast",
         [&] {
             ChopperBullet* blast = play->spawn<ChopperBullet>(100.0f, 150.0f, 0.0, 0.1);
             ASSERT_TRUE(runUntil([&] { return blast->currentState == &blast->blast; }, 0.5));
             int steps = 0;
             while (blast->currentState == &blast->blast && steps < 600) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * kStep, t.blastTime, 2.5 * kStep);
             EXPECT_LE(t.blastTime, 1.5);
         }},
    };
    makeHero(300.0f, kFloor);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        clearActors();
        row.check();
    }
}

} // namespace
