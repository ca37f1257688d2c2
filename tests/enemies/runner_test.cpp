// The runner: dormant start, ground speed on flat and sloped tiles, turning at walls, the hop off
// a ledge and the landing, what counts as ground, the deadly tile and death by a hit.
#include "enemies/runner.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Holds the two ways the tests get a runner. makeRunner spawns one from a map object and leaves it
// dormant, so a test can look at it, place the hero and then activate it. build spawns one on a
// given record and activates it at once. Facing is settled on activation from where the hero
// stands, so putHero has to come before activate, and before build wherever the direction matters.
class RunnerTest : public ftest::FoeRecordTest {
protected:
    // Built on a record of the check's own and woken, running toward the hero.
    Runner* build(const RunnerTuning& record, float x, float y) {
        // The casts drop any fraction, so positions should be passed as whole numbers.
        Runner* runner = testsupport::spawnWithRecord<Runner>(
            *scene, object("Runner", "Enemy", static_cast<int>(x), static_cast<int>(y)), record);
        runner->activate();
        return runner;
    }
    Runner* makeRunner(float x, float y) {
        Runner* runner = spawnFromMap<Runner>(
            "Runner", object("Runner", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        // A fatal ASSERT needs a function returning void, so the null check here is an EXPECT.
        EXPECT_NE(runner, nullptr);
        return runner;
    }
    // Lays one tile every Tile pixels with both ends included. From 0 to 900 in 16-pixel cells the
    // last one set is at 896.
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
    // The run's speed is set by an update, so velocityX can be checked only after some time has
    // passed, unlike the facing and the animation, which activate sets itself.
    run(0.1);
    const RunnerTuning& tn = runner->tuning();
    EXPECT_FLOAT_EQ(runner->velocityX, -tn.speed);
    EXPECT_LT(runner->x, 300.0f);
    EXPECT_FLOAT_EQ(runner->y, 400.0f);
    // A full footfall interval plus a margin, so at least one footfall is due whatever value the
    // record gives it.
    run(tn.stepSoundEvery + 0.2);
    EXPECT_TRUE(heard("step02"));
}

TEST_F(RunnerTest, SlopesSpeedItUpOrSlowItDownByDirection) {
    struct Case {
        int type;
        float heroDx;
        float speed;
    };
    // A default record supplies the expected speeds, so the cases follow a change of its numbers
    // without being edited.
    const RunnerTuning tn{};
    const float uphill = tn.speed * tn.uphill;
    const float downhill = tn.speed * tn.downhill;
    // The sign of the expected speed is the direction of travel and its size comes from the tile.
    // Tile 4 with the hero 500 to the left means running left and down the slope, hence -downhill.
    const Case cases[] = {
        {1, 500.0f, tn.speed},   {1, -500.0f, -tn.speed}, {4, 500.0f, uphill},
        {4, -500.0f, -downhill}, {5, 500.0f, downhill},   {5, -500.0f, -uphill},
    };
    for (const Case& c : cases) {
        // ConveyorLeft (4) rises to the right, ConveyorRight (5) to the left.
        const bool right = c.heroDx > 0.0f;
        // Type 4 going right and type 5 going left both make the comparison true (true == true,
        // false == false), and these are the two uphill cases.
        SCOPED_TRACE(std::string(c.type == 1              ? "speed: on flat ground"
                                 : (c.type == 4) == right ? "speed, uphill: up a slope"
                                                          : "speed, downhill: down a slope") +
                     (right ? ", to the right" : ", to the left"));
        // The six cases share one scene. Each relays the same row of cells, so nothing of the
        // previous case's floor is left.
        floorOf(c.type, 400.0f, 0.0f, 900.0f);
        Runner* runner = makeRunner(450.0f, 400.0f);
        putHero(450.0f + c.heroDx, 400.0f);
        runner->activate();
        run(0.05);
        EXPECT_FLOAT_EQ(runner->velocityX, c.speed);
        EXPECT_EQ(runner->currentState, &runner->running);
        // Put to sleep so that this runner is not still running when the next case steps the
        // scene.
        runner->deactivate();
    }
}

TEST_F(RunnerTest, TurnsAtAWallSnappedAgainstIt) {
    floorAt(400.0f, 0.0f, 900.0f);
    wallAt(352.0f, 368.0f, 399.0f); // x 352..367
    Runner* runner = makeRunner(300.0f, 400.0f);
    putHero(800.0f, 400.0f);
    runner->activate();
    // Stops on the very step that turns it, while it still stands where the wall put it. The cap
    // of 120 steps makes a runner that fails to turn end at the ASSERT below instead of looping
    // forever.
    for (int i = 0; i < 120 && runner->facing == Facing::Right; ++i)
        step(ftest::kStep);
    ASSERT_EQ(runner->facing, Facing::Left);
    // Five pixels short of the wall's left edge: 352 - 5 = 347.
    EXPECT_FLOAT_EQ(runner->x, 347.0f);
    EXPECT_FLOAT_EQ(runner->velocityX, -runner->tuning().speed);
    EXPECT_TRUE(playing(runner->sprite, "Runner/Left/Run"));
    step(ftest::kStep);
    EXPECT_LT(runner->x, 347.0f) << "off the other way at once";
}

TEST_F(RunnerTest, HopsOffALedgeAndLandsRunning) {
    // The upper floor's last cell covers x 400 to 415, so the ledge is at 416. The lower floor
    // lies 80 pixels down and runs the whole width, so the runner lands wherever the hop carries
    // it.
    floorAt(400.0f, 0.0f, 415.0f);
    floorAt(480.0f, 0.0f, 900.0f);
    Runner* runner = makeRunner(380.0f, 400.0f);
    putHero(900.0f, 480.0f);
    runner->activate();
    for (int i = 0; i < 120 && runner->currentState == &runner->running; ++i)
        step(ftest::kStep);
    ASSERT_EQ(runner->currentState, &runner->falling);
    const RunnerTuning& tn = runner->tuning();
    // Both boosts are already in the speed on the step that leaves the ledge. It has to be read
    // before another step, because the fall starts to brake it at once.
    const float hop = tn.speed * tn.leapBoost * tn.fallStartBoost;
    EXPECT_NEAR(runner->velocityX, hop, 1e-3f) << "the run's speed, boosted twice";
    EXPECT_FLOAT_EQ(runner->velocityY, -tn.leapSpeedY);
    EXPECT_FLOAT_EQ(runner->gravity, tn.fallGravity);
    EXPECT_TRUE(heard("step01"));
    EXPECT_GT(particles("Particles/Smoke"), 0);

    step(ftest::kStep);
    EXPECT_LT(runner->velocityX, hop) << "the hop's speed decays";
    // The hop and the landing play the same sound. Without clearing it here, the landing's check
    // below would pass on the hop's.
    forgetSounds();
    for (int i = 0; i < 120 && runner->currentState == &runner->falling; ++i)
        step(ftest::kStep);
    ASSERT_EQ(runner->currentState, &runner->running);
    EXPECT_FLOAT_EQ(runner->y, 480.0f);
    EXPECT_EQ(runner->velocityY, 0.0f);
    EXPECT_EQ(runner->gravity, 0.0f);
    EXPECT_TRUE(heard("step01"));
    // The landing is checked on its own step. The plain running speed is checked one step later,
    // once the running state has had an update.
    step(ftest::kStep);
    EXPECT_FLOAT_EQ(runner->velocityX, tn.speed);
}

TEST_F(RunnerTest, OnlyTileTypesOneFourAndFiveAreGroundUnderfoot) {
    // Types 1, 4 and 5 are shown to carry a runner by the slope test, and these three are the
    // counterexamples.
    for (int type : {14, 11, 3}) {
        SCOPED_TRACE(type);
        // Gives each type its own patch: 14 lands at x 740, 11 at 260 and 3 at 580. Patches reach
        // 32 pixels to each side, so they do not overlap.
        const float x = 100.0f + 160.0f * static_cast<float>(type % 5);
        floorOf(type, 400.0f, x - 32.0f, x + 32.0f);
        Runner* runner = makeRunner(x, 400.0f);
        putHero(x + 20.0f, 400.0f);
        runner->activate();
        step(ftest::kStep);
        // Type 3 does not count as a missing floor: the runner dies on the first step instead of
        // starting to fall.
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
    // Replaces one cell of the floor already laid, so it must come after floorAt. The runner has
    // 20 pixels of ordinary ground before it.
    setTile(328.0f, 400.0f, 3); // a floor cell x 320..335
    Runner* runner = makeRunner(300.0f, 400.0f);
    putHero(800.0f, 400.0f);
    runner->activate();
    for (int i = 0; i < 120 && runner->active; ++i)
        step(ftest::kStep);
    EXPECT_FALSE(runner->active);
    EXPECT_EQ(runner->currentState, &runner->dead);
    // It dies with its own x inside the cell, neither short of the edge at 320 nor past the far
    // side.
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
    // The shield time and the knock-back speeds are set even though the hit kills and the runner
    // is no longer active.
    EXPECT_DOUBLE_EQ(runner->hurtTimer, runner->tuning().hitShield);
    EXPECT_FLOAT_EQ(runner->velocityX, runner->tuning().knockSpeedX) << "away from the hero";
    EXPECT_FLOAT_EQ(runner->velocityY, -runner->tuning().knockSpeedY);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);

    // Activating a dead runner starts it afresh: back in the running state, with no gravity left
    // from before.
    runner->activate();
    EXPECT_TRUE(runner->active);
    EXPECT_EQ(runner->currentState, &runner->running);
    EXPECT_EQ(runner->gravity, 0.0f);
}

// Every member of its record with its value on the second record: each off the shipped one, no
// two of a type of one size (the run and the hop's rise, the downhill and the leap's boost ship
// equal).
void listMembers(recordcheck::MemberList<RunnerTuning>& m) {
    RunnerTuning& t = m.record;
    // The names are spelled as the fields are, and the rows in MovesFollowTheirRecord open their
    // titles with the same names. A new member needs a line here and a row there.
    m("speed", t.speed, 108.0f);
    m("uphill", t.uphill, 0.45f);
    m("downhill", t.downhill, 1.62f);
    m("leapBoost", t.leapBoost, 1.38f);
    m("fallStartBoost", t.fallStartBoost, 1.17f);
    m("leapSpeedY", t.leapSpeedY, 91.0f);
    m("fallGravity", t.fallGravity, 640.0f);
    m("knockSpeedX", t.knockSpeedX, 281.0f);
    m("knockSpeedY", t.knockSpeedY, 217.0f);
    m("hitShield", t.hitShield, 1.13);
    m("stepSoundEvery", t.stepSoundEvery, 0.26);
    m("fallBrake", t.fallBrake, 2.3f);
    m("maxFallSpeed", t.maxFallSpeed, 470.0f);
}

TEST(RunnerRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<RunnerTuning>(listMembers),
                               [](const RunnerTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<RunnerTuning>(listMembers, 5.0 * ftest::kStep);
}

// Its moves against the members that shape them, each to the left and to the right.
TEST_F(RunnerTest, MovesFollowTheirRecord) {
    const auto f = static_cast<float>(ftest::kStep);
    // A runner on a ledge's last cell (the floor ends at x 416 going right, starts at x 384
    // going left), the hero beyond it, far below; stepped until it has left the ledge.
    const auto offTheLedge = [this](const RunnerTuning& t, float side) -> Runner* {
        // The two sides mirror each other about x 400: 380 is 36 pixels from the edge at 416, and
        // 420 is 36 pixels from the edge at 384.
        if (side > 0.0f)
            floorAt(400.0f, 0.0f, 415.0f);
        else
            floorAt(400.0f, 384.0f, 900.0f);
        putHero(400.0f + side * 400.0f, 700.0f);
        Runner* runner = build(t, side > 0.0f ? 380.0f : 420.0f, 400.0f);
        for (int i = 0; i < 120 && runner->currentState == &runner->running; ++i)
            step(ftest::kStep);
        EXPECT_EQ(runner->currentState, &runner->falling);
        return runner;
    };
    // Each row is a title naming the members it checks and a function that takes the record to
    // check them on. The functions run only in runRows, after the loops have ended, so they
    // capture side and up by value.
    std::vector<ftest::Row<RunnerTuning>> rows;
    for (const float side : {-1.0f, 1.0f}) {
        const std::string to = side < 0.0f ? "to the left" : "to the right";
        rows.push_back(
            {"speed: the run on flat ground, " + to, [this, side, f](const RunnerTuning& t) {
                 floorAt(400.0f, 0.0f, 900.0f);
                 putHero(400.0f + side * 300.0f, 400.0f);
                 Runner* runner = build(t, 400.0f, 400.0f);
                 // Updates the runner directly, so the count is exact: ten updates, nine of which
                 // move it. At speed 108 and a step of 1/60 s that is 16.2 pixels.
                 for (int i = 0; i < 10; ++i)
                     runner->update(ftest::kStep);
                 EXPECT_FLOAT_EQ(runner->velocityX, side * t.speed);
                 // The first update moves it at the speed it was built with: none.
                 EXPECT_NEAR(runner->x - 400.0f, side * t.speed * 9.0f * f, 1e-3f);
             }});
        // A slope tile slows a runner heading up it and speeds one heading down it.
        for (const bool up : {true, false})
            rows.push_back({std::string(up ? "speed, uphill: up a slope, "
                                           : "speed, downhill: "
                                             "down a slope, ") +
                                to,
                            [this, side, up](const RunnerTuning& t) {
                                // ConveyorLeft (4) rises to the right, ConveyorRight (5) to the
                                // left.
                                const int type = (side > 0.0f) == up ? 4 : 5;
                                // Left and uphill gives false == true, so type 5, which rises to
                                // the left. Left and downhill gives type 4.
                                for (float x = 0.0f; x <= 900.0f; x += Tile)
                                    setTile(x, 400.0f, type);
                                putHero(400.0f + side * 300.0f, 400.0f);
                                Runner* runner = build(t, 400.0f, 400.0f);
                                run(0.05);
                                EXPECT_EQ(runner->currentState, &runner->running);
                                // On the second record this is 108 * 0.45 = 48.6 uphill and 108 *
                                // 1.62 = 174.96 downhill.
                                EXPECT_FLOAT_EQ(runner->velocityX,
                                                side * t.speed * (up ? t.uphill : t.downhill));
                            }});
        rows.push_back(
            {"leapBoost, fallStartBoost, leapSpeedY, fallGravity: off a ledge it hops out "
             "faster and falls, " +
                 to,
             [side, f, offTheLedge](const RunnerTuning& t) {
                 Runner* runner = offTheLedge(t, side);
                 EXPECT_NEAR(runner->velocityX, side * t.speed * t.leapBoost * t.fallStartBoost,
                             1e-3f);
                 EXPECT_FLOAT_EQ(runner->velocityY, -t.leapSpeedY);
                 // Leaving the ledge sets the upward speed without any gravity yet, and this
                 // update adds exactly one step of it. With -91 and 640 at 1/60 s, the result is
                 // about -80.3.
                 runner->update(ftest::kStep);
                 EXPECT_NEAR(runner->velocityY, -t.leapSpeedY + t.fallGravity * f, 1e-3f);
             }});
        rows.push_back({"fallBrake: a fall loses its sideways speed, " + to,
                        [side, f, offTheLedge](const RunnerTuning& t) {
                            Runner* runner = offTheLedge(t, side);
                            float vx = runner->velocityX;
                            for (int i = 0; i < 10; ++i) {
                                runner->update(ftest::kStep);
                                // Repeats the brake step by step, since a smooth exponential would
                                // drift from it. With 2.3 at 1/60 s each step keeps about 96.2%,
                                // so ten steps take 174.4 down to about 118.
                                vx -= t.fallBrake * vx * f;
                            }
                            // The expected speed holds only during the fall, as landing brings the
                            // running speed back.
                            ASSERT_EQ(runner->currentState, &runner->falling);
                            EXPECT_NEAR(runner->velocityX, vx, 1e-3f);
                        }});
        rows.push_back({"knockSpeedX, knockSpeedY, hitShield: a hit kills it, knocked away from "
                        "the hero, the hero " +
                            to,
                        [this, side](const RunnerTuning& t) {
                            floorAt(400.0f, 0.0f, 900.0f);
                            putHero(400.0f + side * 100.0f, 400.0f);
                            Runner* runner = build(t, 400.0f, 400.0f);
                            EXPECT_EQ(strike(*runner), HurtResult::Killed);
                            EXPECT_FLOAT_EQ(runner->velocityX, -side * t.knockSpeedX);
                            EXPECT_FLOAT_EQ(runner->velocityY, -t.knockSpeedY);
                            EXPECT_DOUBLE_EQ(runner->hurtTimer, t.hitShield);
                        }});
    }
    rows.push_back(
        {"maxFallSpeed: a long fall tops out at its speed", [this](const RunnerTuning& t) {
             Runner* runner = build(t, 400.0f, 50.0f);
             // Put straight into the falling state in mid-air, so the row needs neither a floor
             // nor a ledge.
             force(*runner, &runner->falling);
             // Long enough to reach the cap: even from an upward 91, gravity of 640 takes (91 +
             // 470) / 640 = 0.88 s, about 53 steps.
             for (int i = 0; i < 90; ++i)
                 runner->update(ftest::kStep);
             ASSERT_EQ(runner->currentState, &runner->falling);
             EXPECT_FLOAT_EQ(runner->velocityY, t.maxFallSpeed);
         }});
    rows.push_back(
        {"stepSoundEvery: a footfall every so often while it runs", [this](const RunnerTuning& t) {
             floorAt(400.0f, 0.0f, 900.0f);
             putHero(900.0f, 400.0f);
             Runner* runner = build(t, 100.0f, 400.0f);
             std::vector<int> footfalls;
             // Three intervals and a few steps to spare at 60 steps a second, which leaves room
             // for two footfalls. An interval of 0.26 gives 50 updates.
             for (int i = 0; i < 60.0 * 3.0 * t.stepSoundEvery + 3.0; ++i) {
                 runner->update(ftest::kStep);
                 // A footfall sets the timer back to exactly zero, so reading it right after each
                 // update tells which update made the sound.
                 if (runner->stepTimer == 0.0)
                     footfalls.push_back(i);
             }
             ASSERT_GE(footfalls.size(), 2u);
             EXPECT_TRUE(heard("step02"));
             // Measures from one footfall to the next, so the delay before the first does not
             // count. Footfalls come on whole steps, and 0.26 s is 15.6 of them, hence the
             // tolerance of one step.
             EXPECT_NEAR((footfalls[1] - footfalls[0]) * ftest::kStep, t.stepSoundEvery,
                         ftest::kStep);
         }});
    runRows<RunnerTuning>(listMembers, rows);
}

} // namespace
