// The flamethrower: dormant until activated, its reach, the ready-flame-stop cycle with its
// sound, turning, death by any hit, and the run-in after release.
#include "enemies/flamethrower.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using ftest::kStep;

// Takes a flamethrower through its cycle of idle, ready, flame and stop, and through the run-in
// and crouch that lead into it after a release. The tests place the hero, activate or release the
// flamer, then run the scene until its state changes, checking facing, picture and sound on the
// way. Facing matters throughout: it picks the animation and the side the run-in comes from, and a
// turn while idle restarts the wait. The last tests swap in other tuning values and derive times,
// reach and slide from the record in use.
class FlamethrowerTest : public ftest::FoeTest {
protected:
    // Leaves the direction property out altogether when none is given, so the default facing can
    // be told apart from a written one.
    Flamethrower* makeFlamer(float x, float y,
                             std::optional<std::string> direction = std::nullopt) {
        Tilemap::MapObject o =
            object("Flamethrower", "Enemy", static_cast<int>(x), static_cast<int>(y));
        if (direction)
            o.properties["direction"].text = *direction;
        Flamethrower* flamer = spawnFromMap<Flamethrower>("Flamethrower", o);
        // Not fatal, since this function returns a value; a caller that must not go on with null
        // asserts it again.
        EXPECT_NE(flamer, nullptr);
        return flamer;
    }

    // Gives the seconds until the present state ends, with 20 s as the default limit.
    double until(Actor& actor, double limit = 20.0) { return untilStateChanges(actor, limit); }
};

TEST_F(FlamethrowerTest, StartsDormantAndActivationFacesTheHero) {
    struct Case {
        std::optional<std::string> direction;
        Facing facing;
    };
    // An absent direction faces right, and so does the exact word "right". The comparison heeds
    // case: "RIGHT" is not that word and faces left.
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
        // Before activation there is no state at all, not even idle.
        EXPECT_EQ(flamer->currentState, nullptr);
        ASSERT_NE(flamer->voice, nullptr);
        EXPECT_EQ(flamer->sprite->depth, 103);
    }
    // The map says right but the hero is 200 px to the left, so the facing checked below can only
    // come from the activation.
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
    // Inside means dx squared plus (3 dy) squared is below r squared. The slanted pair gives 0.49
    // + 0.36 = 0.85 of it and flames. Straight up, (r + 6) / 3 counts as r + 6 and is too far,
    // while (r - 3) / 3 straight down counts as r - 3 and is near enough.
    const Case cases[] = {
        {r + 6.0f, 0.0f, false},     {0.0f, -(r + 6.0f) / 3.0f, false},
        {0.7f * r, -0.2f * r, true}, {-0.7f * r, -0.2f * r, true},
        {r - 1.0f, 0.0f, true},      {0.0f, (r - 3.0f) / 3.0f, true},
    };
    Flamethrower* flamer = makeFlamer(300.0f, 400.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        putHero(300.0f + c.dx, 400.0f + c.dy);
        // Activation puts the one flamer back to idle for each case, whatever state the last one
        // left it in.
        flamer->activate();
        // Runs just past the idle wait, so a flamer that saw the hero is still readying and has
        // not begun to flame.
        run(flamer->tuning().idleTime + 0.05);
        EXPECT_EQ(flamer->currentState, c.flames ? &flamer->ready : &flamer->idle);
    }
}

TEST_F(FlamethrowerTest, ReadiesFlamesWithItsSoundForTwoPointFourSecondsAndStops) {
    Flamethrower* flamer = makeFlamer(300.0f, 400.0f);
    putHero(380.0f, 400.0f);
    flamer->activate();
    // The hero is 80 px away, within reach, so the first change of state ends the idle wait.
    until(*flamer);
    ASSERT_EQ(flamer->currentState, &flamer->ready);
    EXPECT_TRUE(playing(flamer->sprite, "Flamer/Right/Ready"));
    const FlamethrowerTuning& tn = flamer->tuning();
    EXPECT_NEAR(until(*flamer), tn.readyTime, 0.02);
    ASSERT_EQ(flamer->currentState, &flamer->flame);
    // The sound belongs to the flame: it starts on entering that state and has stopped once the
    // next one begins.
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
    // The hero is 300 px to the right, outside the reach, so the flamer stays idle and only its
    // turning is seen.
    putHero(600.0f, 400.0f);
    flamer->activate();
    run(flamer->tuning().idleTime + 0.25); // past its wait
    EXPECT_EQ(flamer->facing, Facing::Right);
    // Crosses to 300 px on the other side, still out of reach.
    putHero(0.0f, 400.0f);
    run(0.05);
    EXPECT_EQ(flamer->facing, Facing::Left);
    EXPECT_TRUE(playing(flamer->sprite, "Flamer/Left/Reverse"));
    // The state's time was beyond idleTime + 0.2 before the crossing, so a value this small shows
    // that it began again with the turn.
    EXPECT_LT(flamer->stateTime, 0.1) << "the wait restarted";
    // Half a second with the hero on the same side brings no second turn.
    run(0.5);
    EXPECT_EQ(flamer->facing, Facing::Left);
    EXPECT_EQ(flamer->currentState, &flamer->idle);
}

TEST_F(FlamethrowerTest, AHitDuringTheFlameSilencesItAndKills) {
    Flamethrower* flamer = makeFlamer(300.0f, 400.0f);
    putHero(380.0f, 400.0f);
    flamer->activate();
    // Enters the flame directly, which also starts its sound, without waiting out idle and ready.
    flamer->setState(&flamer->flame);
    ASSERT_EQ(flamer->voice->state, SoundInstance::Playing);
    // Makes sure the sound was not heard earlier, so the check after the hit can only be met by
    // the hit.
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
    // The hero is 700 px to the right while the flamer faces left. The release keeps that facing,
    // and the run-in and crouch use the left-hand pictures.
    putHero(1000.0f, 400.0f);
    flamer->release(0.0);
    EXPECT_TRUE(flamer->active);
    EXPECT_FALSE(flamer->deactivateOffscreen);
    EXPECT_EQ(flamer->sprite->depth, 160);
    EXPECT_EQ(flamer->currentState, &flamer->runIn);
    const FlamethrowerTuning& tn = flamer->tuning();
    // Facing left, behind it is to the right, so the sprite's offset starts positive.
    EXPECT_FLOAT_EQ(flamer->sprite->x, tn.runInFrom);
    EXPECT_TRUE(playing(flamer->sprite, "Flamer/Left/Run"));

    run(tn.runInTime / 2.0);
    // Half the time leaves half the way, and squared a quarter: from 72 px, 18 would remain. The
    // tolerance covers the steps falling a little beside the exact half.
    EXPECT_NEAR(flamer->sprite->x, tn.runInFrom * 0.25f, 1.5f) << "(1 - t)^2 of the way";
    EXPECT_FLOAT_EQ(flamer->x, 300.0f) << "only the picture slides";
    const std::vector<State*> expected = {&flamer->crouch, &flamer->stop, &flamer->idle};
    std::vector<State*> path;
    for (int i = 0; i < 3; ++i) {
        until(*flamer);
        path.push_back(flamer->currentState);
        // Checked on the way, as the crouch begins: the sprite is back on the flamer and its depth
        // has gone from 160 to 45.
        if (i == 0) {
            EXPECT_EQ(flamer->sprite->x, 0.0f);
            EXPECT_EQ(flamer->sprite->depth, 45);
            EXPECT_TRUE(playing(flamer->sprite, "Flamer/Left/Crouch"));
        }
    }
    // Comparing the whole path at once also fixes the order: crouch, then stop, then idle, with no
    // flame between.
    EXPECT_EQ(path, expected);
    EXPECT_EQ(flamer->facing, Facing::Right) << "the stop turned it toward the hero";
}

// Every member of the flamethrower's record with its value on the second record.
void listMembers(recordcheck::MemberList<FlamethrowerTuning>& m) {
    // The second reach is 152 squared, 23104. With a height weight of 2.6 the ellipse is then 152
    // px to the side and about 58.5 px up. Times go through time(), and each member named here
    // needs a row below that depends on it.
    FlamethrowerTuning& t = m.record;
    m.time("runInTime", t.runInTime, 1.12);
    m.time("crouchTime", t.crouchTime, 0.84);
    m.time("readyTime", t.readyTime, 0.52);
    m.time("flameTime", t.flameTime, 2.2);
    m.time("stopTime", t.stopTime, 1.31);
    m.time("idleTime", t.idleTime, 0.31);
    m("reachSquared", t.reachSquared, 23104.0f);
    m("runInFrom", t.runInFrom, 72.0f);
    m("reachHeightWeight", t.reachHeightWeight, 2.6f);
}

TEST(FlamethrowerRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<FlamethrowerTuning>(listMembers),
                               [](const FlamethrowerTuning& r) { return ordered(r); });
    // The margin of 5 steps is twice what the timed rows tolerate.
    recordcheck::expectMemberList<FlamethrowerTuning>(listMembers, 5.0 * kStep);
}

// Its moves on either side against the members that shape them. It stands at (300, 400).
TEST_F(FlamethrowerTest, MovesFollowTheirRecord) {
    // side is -1 for left and 1 for right. It sets both the map's direction and where the hero
    // stands.
    const auto make = [&](const FlamethrowerTuning& t, float side) {
        Tilemap::MapObject o = object("Flamethrower", "Enemy", 300, 400);
        o.properties["direction"].text = side < 0.0f ? "left" : "right";
        Flamethrower* made = testsupport::spawnWithRecord<Flamethrower>(*scene, o, t);
        // 1000 px away is outside the reach of either record. The hero is placed before the
        // activation, which turns the flamer towards him.
        putHero(300.0f + side * 1000.0f, 400.0f);
        made->activate();
        EXPECT_EQ(made->facing, side < 0.0f ? Facing::Left : Facing::Right);
        return made;
    };
    // Measures a whole stay in a state, counting time the state already held when the call began.
    const auto timed = [](Flamethrower& flamer) {
        const double already = flamer.stateTime;
        return already + ftest::stay(flamer, 10.0);
    };
    const char* const sides[] = {"facing left", "facing right"};
    const std::vector<ftest::Row<FlamethrowerTuning>> rows = {
        {"runInTime, runInFrom: released, its picture runs in from behind it, easing in to its "
         "place over its time, either side",
         [&](const FlamethrowerTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 // The comparison gives 0 or 1, which picks the matching text.
                 SCOPED_TRACE(sides[side > 0.0f]);
                 Flamethrower* flamer = make(t, side);
                 flamer->release(0.0);
                 ASSERT_EQ(flamer->currentState, &flamer->runIn);
                 // The start is opposite to the facing: 72 px to the right when it faces left, 72
                 // px to the left when it faces right.
                 EXPECT_FLOAT_EQ(flamer->sprite->x, -side * t.runInFrom) << "runInFrom";
                 while (flamer->stateTime < 0.5 * t.runInTime)
                     flamer->update(kStep);
                 // Read before the update, since the slide is placed from the time held at its
                 // start.
                 const double at = flamer->stateTime;
                 flamer->update(kStep);
                 // The share of the run-in still to go, squared below to ease it in. At 0.56 s of
                 // 1.12 it is 0.5, leaving a quarter of the distance.
                 const auto left = static_cast<float>(1.0 - at / t.runInTime);
                 EXPECT_FLOAT_EQ(flamer->sprite->x, -side * t.runInFrom * left * left);
                 // Adds the time before the check, the step spent on it and the remainder to get
                 // the full run-in.
                 EXPECT_NEAR(at + kStep + ftest::stay(*flamer, 10.0), t.runInTime, 2.5 * kStep)
                     << "runInTime";
                 EXPECT_EQ(flamer->currentState, &flamer->crouch);
                 EXPECT_FLOAT_EQ(flamer->sprite->x, 0.0f);
             }
         }},
        {"crouchTime: crouched after the run-in, it waits its time, then stops",
         [&](const FlamethrowerTuning& t) {
             Flamethrower* flamer = make(t, 1.0f);
             // Starts in the crouch without a release, so the run-in takes no part in the timing.
             force(*flamer, &flamer->crouch);
             EXPECT_NEAR(timed(*flamer), t.crouchTime, 2.5 * kStep);
             EXPECT_EQ(flamer->currentState, &flamer->stop);
         }},
        {"idleTime, reachSquared, reachHeightWeight: idle past its time, a hero inside its "
         "ellipse readies it, either side, across or up",
         [&](const FlamethrowerTuning& t) {
             // The half-width and half-height of the ellipse. Height differences are multiplied by
             // the weight before squaring, so the upward reach is the sideways one divided by it.
             const float across = std::sqrt(t.reachSquared);
             const float up = across / t.reachHeightWeight;
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(sides[side > 0.0f]);
                 Flamethrower* flamer = make(t, side);
                 // Half a pixel inside the edge, so the same wait checks both the time and the
                 // reach.
                 putHero(300.0f + side * (across - 0.5f), 400.0f);
                 force(*flamer, &flamer->idle);
                 EXPECT_NEAR(timed(*flamer), t.idleTime, 2.5 * kStep) << "idleTime";
                 EXPECT_EQ(flamer->currentState, &flamer->ready);
                 struct Spot {
                     float dx, dy;
                     bool readies;
                 } spots[] = {{side * (across + 0.5f), 0.0f, false},
                              {0.0f, up - 0.5f, true},
                              {0.0f, up + 0.5f, false},
                              {0.0f, -(up - 0.5f), true},
                              {0.0f, -(up + 0.5f), false}};
                 for (const Spot& spot : spots) {
                     SCOPED_TRACE(testing::Message() << spot.dx << ", " << spot.dy);
                     force(*flamer, &flamer->idle);
                     // An earlier spot may have left it facing the other way, and a turn would
                     // restart the wait and hide the answer.
                     flamer->facing = side < 0.0f ? Facing::Left : Facing::Right;
                     // Set by hand after the state is forced, so the wait is already over and the
                     // update of 0 below decides on the hero's place alone.
                     flamer->stateTime = t.idleTime + kStep;
                     putHero(300.0f + spot.dx, 400.0f + spot.dy);
                     flamer->update(0.0);
                     EXPECT_EQ(flamer->currentState, spot.readies ? &flamer->ready : &flamer->idle);
                 }
             }
         }},
        {"readyTime, flameTime: it readies for its time, then flames for its time",
         [&](const FlamethrowerTuning& t) {
             // The hero stays 1000 px away here, so neither phase depends on having him in reach
             // once it has begun.
             Flamethrower* flamer = make(t, 1.0f);
             force(*flamer, &flamer->ready);
             EXPECT_NEAR(timed(*flamer), t.readyTime, 2.5 * kStep) << "readyTime";
             ASSERT_EQ(flamer->currentState, &flamer->flame);
             EXPECT_NEAR(timed(*flamer), t.flameTime, 2.5 * kStep) << "flameTime";
             EXPECT_EQ(flamer->currentState, &flamer->stop);
         }},
        {"stopTime: it stops for its time, turning to the hero, then idles, either side",
         [&](const FlamethrowerTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(sides[side > 0.0f]);
                 // Built facing away from the side where the hero is about to stand, so the stop
                 // really has to turn it.
                 Flamethrower* flamer = make(t, -side);
                 // Moved only after the activation, which would otherwise have turned the flamer
                 // already.
                 putHero(300.0f + side * 50.0f, 400.0f);
                 force(*flamer, &flamer->stop);
                 EXPECT_NEAR(timed(*flamer), t.stopTime, 2.5 * kStep);
                 EXPECT_EQ(flamer->currentState, &flamer->idle);
                 EXPECT_EQ(flamer->facing, side < 0.0f ? Facing::Left : Facing::Right);
             }
         }},
    };
    ftest::runRows<FlamethrowerTuning>(*scene, listMembers, rows);
}

} // namespace
