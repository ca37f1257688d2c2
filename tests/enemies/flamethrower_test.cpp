// The flamethrower: dormant until activated, its reach, the ready-flame-stop cycle with its
// sound, turning, death by any hit, and the run-in after release.
#include "enemies/flamethrower.h"
#include "tests/enemies/foes_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

class FlamethrowerTest : public ftest::FoeTest {
protected:
    Flamethrower* makeFlamer(float x, float y,
                             std::optional<std::string> direction = std::nullopt) {
        Tilemap::MapObject o =
            object("Flamethrower", "Enemy", static_cast<int>(x), static_cast<int>(y));
        if (direction)
            o.properties["direction"].text = *direction;
        Flamethrower* flamer = spawnFromMap<Flamethrower>("Flamethrower", o);
        EXPECT_NE(flamer, nullptr);
        return flamer;
    }

    double until(Actor& actor, double limit = 5.0) { return untilStateChanges(actor, limit); }
};

TEST_F(FlamethrowerTest, StartsDormantAndActivationFacesTheHero) {
    struct Case {
        std::optional<std::string> direction;
        Facing facing;
    };
    const Case cases[] = {{std::nullopt, Facing::Right},
                          {"right", Facing::Right},
                          {"left", Facing::Left},
                          {"RIGHT", Facing::Left}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction.value_or("(absent)"));
        Flamethrower* flamer = makeFlamer(300.0f, 400.0f, c.direction);
        ASSERT_NE(flamer, nullptr);
        EXPECT_EQ(flamer->facing, c.facing);
        EXPECT_FALSE(flamer->active);
        EXPECT_EQ(flamer->currentState, nullptr);
        ASSERT_NE(flamer->voice, nullptr);
        EXPECT_EQ(flamer->sprite->depth, 103);
    }
    Flamethrower* flamer = makeFlamer(300.0f, 400.0f, "right");
    putHero(100.0f, 400.0f);
    flamer->activate();
    EXPECT_TRUE(flamer->active);
    EXPECT_EQ(flamer->facing, Facing::Left);
    EXPECT_EQ(flamer->currentState, &flamer->idle);
    EXPECT_TRUE(playing(flamer->sprite, "Flamer/Left/Idle"));
}

TEST_F(FlamethrowerTest, FlamesOnlyForAHeroInsideItsEllipse) {
    struct Case {
        float dx, dy;
        bool flames;
    };
    // The ellipse's half-width; it is a third of that high.
    const float r = std::sqrt(FlamethrowerTuning{}.reachSquared);
    const Case cases[] = {
        {r + 6.0f, 0.0f, false},     {0.0f, -(r + 6.0f) / 3.0f, false},
        {0.7f * r, -0.2f * r, true}, {-0.7f * r, -0.2f * r, true},
        {r - 1.0f, 0.0f, true},      {0.0f, (r - 3.0f) / 3.0f, true},
    };
    Flamethrower* flamer = makeFlamer(300.0f, 400.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        putHero(300.0f + c.dx, 400.0f + c.dy);
        flamer->activate();
        run(flamer->tuning().idleTime + 0.05);
        EXPECT_EQ(flamer->currentState, c.flames ? &flamer->ready : &flamer->idle);
    }
}

TEST_F(FlamethrowerTest, ReadiesFlamesWithItsSoundForTwoPointFourSecondsAndStops) {
    Flamethrower* flamer = makeFlamer(300.0f, 400.0f);
    putHero(380.0f, 400.0f);
    flamer->activate();
    until(*flamer);
    ASSERT_EQ(flamer->currentState, &flamer->ready);
    EXPECT_TRUE(playing(flamer->sprite, "Flamer/Right/Ready"));
    const FlamethrowerTuning& tn = flamer->tuning();
    EXPECT_NEAR(until(*flamer), tn.readyTime, 0.02);
    ASSERT_EQ(flamer->currentState, &flamer->flame);
    EXPECT_EQ(flamer->voice->state, SoundInstance::Playing);

    putHero(2000.0f, 400.0f); // leaving does not cut the flame short
    EXPECT_NEAR(until(*flamer), tn.flameTime, 0.02);
    ASSERT_EQ(flamer->currentState, &flamer->stop);
    EXPECT_EQ(flamer->voice->state, SoundInstance::Stopped);
    EXPECT_TRUE(playing(flamer->sprite, "Flamer/Right/Stop"));
    EXPECT_NEAR(until(*flamer), tn.stopTime, 0.02);
    EXPECT_EQ(flamer->currentState, &flamer->idle);
}

TEST_F(FlamethrowerTest, TurnsOncePerCrossingOutsideItsReach) {
    Flamethrower* flamer = makeFlamer(300.0f, 400.0f);
    putHero(600.0f, 400.0f);
    flamer->activate();
    run(0.5);
    EXPECT_EQ(flamer->facing, Facing::Right);
    putHero(0.0f, 400.0f);
    run(0.05);
    EXPECT_EQ(flamer->facing, Facing::Left);
    EXPECT_TRUE(playing(flamer->sprite, "Flamer/Left/Reverse"));
    EXPECT_LT(flamer->stateTime, 0.1) << "the wait restarted";
    run(0.5);
    EXPECT_EQ(flamer->facing, Facing::Left);
    EXPECT_EQ(flamer->currentState, &flamer->idle);
}

TEST_F(FlamethrowerTest, AHitDuringTheFlameSilencesItAndKills) {
    Flamethrower* flamer = makeFlamer(300.0f, 400.0f);
    putHero(380.0f, 400.0f);
    flamer->activate();
    flamer->setState(&flamer->flame);
    ASSERT_EQ(flamer->voice->state, SoundInstance::Playing);
    ASSERT_FALSE(heard("sound002"));
    EXPECT_EQ(strike(*flamer), HurtResult::Killed);
    EXPECT_EQ(flamer->voice->state, SoundInstance::Stopped);
    EXPECT_EQ(flamer->currentState, &flamer->dying);
    EXPECT_FALSE(flamer->active);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);
}

TEST_F(FlamethrowerTest, ReleasedFlamerRunsInCrouchesAndJoinsItsCycle) {
    Flamethrower* flamer = makeFlamer(300.0f, 400.0f, "left");
    putHero(1000.0f, 400.0f);
    flamer->release(0.0);
    EXPECT_TRUE(flamer->active);
    EXPECT_FALSE(flamer->deactivateOffscreen);
    EXPECT_EQ(flamer->sprite->depth, 160);
    EXPECT_EQ(flamer->currentState, &flamer->runIn);
    const FlamethrowerTuning& tn = flamer->tuning();
    EXPECT_FLOAT_EQ(flamer->sprite->x, tn.runInFrom);
    EXPECT_TRUE(playing(flamer->sprite, "Flamer/Left/Run"));

    run(tn.runInTime / 2.0);
    EXPECT_NEAR(flamer->sprite->x, tn.runInFrom * 0.25f, 1.5f) << "(1 - t)^2 of the way";
    EXPECT_FLOAT_EQ(flamer->x, 300.0f) << "only the picture slides";
    const std::vector<State*> expected = {&flamer->crouch, &flamer->stop, &flamer->idle};
    std::vector<State*> path;
    for (int i = 0; i < 3; ++i) {
        until(*flamer);
        path.push_back(flamer->currentState);
        if (i == 0) {
            EXPECT_EQ(flamer->sprite->x, 0.0f);
            EXPECT_EQ(flamer->sprite->depth, 45);
            EXPECT_TRUE(playing(flamer->sprite, "Flamer/Left/Crouch"));
        }
    }
    EXPECT_EQ(path, expected);
    EXPECT_EQ(flamer->facing, Facing::Right) << "the stop turned it toward the hero";
}

} // namespace
