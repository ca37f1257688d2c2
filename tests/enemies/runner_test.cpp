// The runner: dormant start, ground speed on flat and sloped tiles, turning at walls, the hop off
// a ledge and the landing, what counts as ground, the deadly tile and death by a hit.
#include "enemies/runner.h"
#include "tests/enemies/foes_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RunnerTest : public ftest::FoeTest {
protected:
    Runner* makeRunner(float x, float y) {
        Runner* runner = spawnFromMap<Runner>(
            "Runner", object("Runner", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        EXPECT_NE(runner, nullptr);
        return runner;
    }
    void floorOf(int type, float y, float x0, float x1) {
        for (float x = x0; x <= x1; x += Tile)
            setTile(x, y, type);
    }
};

TEST_F(RunnerTest, StartsDormantAndRunsTowardTheHeroOnceActivated) {
    floorAt(400.0f, 0.0f, 900.0f);
    Runner* runner = makeRunner(300.0f, 400.0f);
    EXPECT_FALSE(runner->active);
    EXPECT_EQ(runner->currentState, nullptr);
    EXPECT_EQ(runner->sprite->depth, 103);
    putHero(100.0f, 400.0f);
    runner->activate();
    EXPECT_EQ(runner->facing, Facing::Left);
    EXPECT_EQ(runner->currentState, &runner->running);
    EXPECT_TRUE(playing(runner->sprite, "Runner/Left/Run"));
    run(0.1);
    const RunnerTuning& tn = runner->tuning();
    EXPECT_FLOAT_EQ(runner->velocityX, -tn.speed);
    EXPECT_LT(runner->x, 300.0f);
    EXPECT_FLOAT_EQ(runner->y, 400.0f);
    run(tn.stepSoundEvery + 0.2);
    EXPECT_TRUE(heard("step02"));
}

TEST_F(RunnerTest, SlopesSpeedItUpOrSlowItDownByDirection) {
    struct Case {
        int type;
        float heroDx;
        float speed;
    };
    const RunnerTuning tn{};
    const float uphill = tn.speed * tn.uphill;
    const float downhill = tn.speed * tn.downhill;
    const Case cases[] = {
        {1, 500.0f, tn.speed},   {1, -500.0f, -tn.speed}, {4, 500.0f, uphill},
        {4, -500.0f, -downhill}, {5, 500.0f, downhill},   {5, -500.0f, -uphill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.heroDx > 0 ? " right" : " left"));
        floorOf(c.type, 400.0f, 0.0f, 900.0f);
        Runner* runner = makeRunner(450.0f, 400.0f);
        putHero(450.0f + c.heroDx, 400.0f);
        runner->activate();
        run(0.05);
        EXPECT_FLOAT_EQ(runner->velocityX, c.speed);
        EXPECT_EQ(runner->currentState, &runner->running);
        runner->deactivate();
    }
}

TEST_F(RunnerTest, TurnsAtAWallSnappedAgainstIt) {
    floorAt(400.0f, 0.0f, 900.0f);
    wallAt(352.0f, 368.0f, 399.0f); // x 352..367
    Runner* runner = makeRunner(300.0f, 400.0f);
    putHero(800.0f, 400.0f);
    runner->activate();
    for (int i = 0; i < 120 && runner->facing == Facing::Right; ++i)
        step(ftest::kStep);
    ASSERT_EQ(runner->facing, Facing::Left);
    EXPECT_FLOAT_EQ(runner->x, 347.0f);
    EXPECT_FLOAT_EQ(runner->velocityX, -runner->tuning().speed);
    EXPECT_TRUE(playing(runner->sprite, "Runner/Left/Run"));
    step(ftest::kStep);
    EXPECT_LT(runner->x, 347.0f) << "off the other way at once";
}

TEST_F(RunnerTest, HopsOffALedgeAndLandsRunning) {
    floorAt(400.0f, 0.0f, 415.0f);
    floorAt(480.0f, 0.0f, 900.0f);
    Runner* runner = makeRunner(380.0f, 400.0f);
    putHero(900.0f, 480.0f);
    runner->activate();
    for (int i = 0; i < 120 && runner->currentState == &runner->running; ++i)
        step(ftest::kStep);
    ASSERT_EQ(runner->currentState, &runner->falling);
    const RunnerTuning& tn = runner->tuning();
    const float hop = tn.speed * tn.leapBoost * tn.fallStartBoost;
    EXPECT_NEAR(runner->velocityX, hop, 1e-3f) << "the run's speed, boosted twice";
    EXPECT_FLOAT_EQ(runner->velocityY, -tn.leapSpeedY);
    EXPECT_FLOAT_EQ(runner->gravity, tn.fallGravity);
    EXPECT_TRUE(heard("step01"));
    EXPECT_GT(particles("Particles/Smoke"), 0);

    step(ftest::kStep);
    EXPECT_LT(runner->velocityX, hop) << "the hop's speed decays";
    forgetSounds();
    for (int i = 0; i < 120 && runner->currentState == &runner->falling; ++i)
        step(ftest::kStep);
    ASSERT_EQ(runner->currentState, &runner->running);
    EXPECT_FLOAT_EQ(runner->y, 480.0f);
    EXPECT_EQ(runner->velocityY, 0.0f);
    EXPECT_EQ(runner->gravity, 0.0f);
    EXPECT_TRUE(heard("step01"));
    step(ftest::kStep);
    EXPECT_FLOAT_EQ(runner->velocityX, tn.speed);
}

TEST_F(RunnerTest, OnlyTileTypesOneFourAndFiveAreGroundUnderfoot) {
    for (int type : {14, 11, 3}) {
        SCOPED_TRACE(type);
        const float x = 100.0f + 160.0f * static_cast<float>(type % 5);
        floorOf(type, 400.0f, x - 32.0f, x + 32.0f);
        Runner* runner = makeRunner(x, 400.0f);
        putHero(x + 20.0f, 400.0f);
        runner->activate();
        step(ftest::kStep);
        if (type == 3) {
            EXPECT_EQ(runner->currentState, &runner->dead) << "a deadly tile kills it";
            EXPECT_FALSE(runner->active);
        } else {
            EXPECT_EQ(runner->currentState, &runner->falling);
        }
        runner->deactivate();
    }
}

TEST_F(RunnerTest, RunningIntoADeadlyTileKillsIt) {
    floorAt(400.0f, 0.0f, 900.0f);
    setTile(328.0f, 400.0f, 3); // a floor cell x 320..335
    Runner* runner = makeRunner(300.0f, 400.0f);
    putHero(800.0f, 400.0f);
    runner->activate();
    for (int i = 0; i < 120 && runner->active; ++i)
        step(ftest::kStep);
    EXPECT_FALSE(runner->active);
    EXPECT_EQ(runner->currentState, &runner->dead);
    EXPECT_GE(runner->x, 320.0f);
    EXPECT_LT(runner->x, 336.0f);
}

TEST_F(RunnerTest, AHitKillsWithTheFlashAndKnockBackStored) {
    floorAt(400.0f, 0.0f, 900.0f);
    Runner* runner = makeRunner(300.0f, 400.0f);
    putHero(200.0f, 400.0f);
    runner->activate();
    EXPECT_EQ(strike(*runner), HurtResult::Killed);
    EXPECT_EQ(runner->currentState, &runner->dead);
    EXPECT_FALSE(runner->active);
    EXPECT_DOUBLE_EQ(runner->hurtTimer, runner->tuning().hitShield);
    EXPECT_FLOAT_EQ(runner->velocityX, runner->tuning().knockSpeedX) << "away from the hero";
    EXPECT_FLOAT_EQ(runner->velocityY, -runner->tuning().knockSpeedY);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);

    runner->activate();
    EXPECT_TRUE(runner->active);
    EXPECT_EQ(runner->currentState, &runner->running);
    EXPECT_EQ(runner->gravity, 0.0f);
}

} // namespace
