// The bird: its flight towards the hero, the dive trigger, the draw-back and dive, and death.
#include "enemies/bird.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

namespace {

using ftest::kStep;

class BirdTest : public ftest::FoeTest {
protected:
    Bird* makeBird(float x, float y) {
        Bird* bird = spawnFromMap<Bird>(
            "Bird", object("Bird", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        EXPECT_NE(bird, nullptr);
        return bird;
    }
    // Spawns with the given record instead of going through the map, so a test can vary the
    // tuning. As above, the cast to int drops any fraction, so positions should be whole numbers.
    Bird* makeBird(float x, float y, const BirdTuning& record) {
        return testsupport::spawnWithRecord<Bird>(
            *scene, object("Bird", "Enemy", static_cast<int>(x), static_cast<int>(y)), record);
    }
};

// Every member of the bird's record with its value on the second record.
void listMembers(recordcheck::MemberList<BirdTuning>& m) {
    BirdTuning& t = m.record;
    // The draw-back time is the one member entered through m.time. Its row measures it by stepping
    // the bird and allows 2.5 steps of error, while hitShield is read back from the timer directly
    // after the hit.
    m.time("startDiveTime", t.startDiveTime, 0.33);
    m("cruiseSpeed", t.cruiseSpeed, 112.0f);
    m("drawBackSpeed", t.drawBackSpeed, 74.0f);
    m("diveSpeedX", t.diveSpeedX, 216.0f);
    m("diveSpeedY", t.diveSpeedY, 147.0f);
    m("diveSteer", t.diveSteer, 3.8f);
    m("diveAimAbove", t.diveAimAbove, 9.5f);
    m("diveSteepness", t.diveSteepness, 2.3f);
    m("hitShield", t.hitShield, 0.23);
    m("startDiveBrakeX", t.startDiveBrakeX, 1.7f);
    m("startDiveBrakeY", t.startDiveBrakeY, 1.2f);
}

TEST(BirdRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    // Both checks use the same list as the rows of MovesFollowTheirRecord, so a member added to
    // BirdTuning has to be entered in listMembers once for all of them.
    recordcheck::expectOrdered(recordcheck::secondRecord<BirdTuning>(listMembers),
                               [](const BirdTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<BirdTuning>(listMembers, 5.0 * kStep);
}

// Each move on either side, against the members that shape it.
TEST_F(BirdTest, MovesFollowTheirRecord) {
    constexpr float y0 = 200.0f;
    const auto f = static_cast<float>(kStep);
    // A bird at 400 that has drawn back from a hero steeply below on one side.
    const auto drawnBack = [&](const BirdTuning& t, float side) {
        Bird* bird = makeBird(400.0f, y0, t);
        // Only 20 across against 100 in height is far inside the dive trigger: with a steepness of
        // 2.3 the bird would already dive at anything under 230 across.
        putHero(400.0f + side * 20.0f, y0 + 100.0f);
        bird->activate();
        bird->update(kStep);
        EXPECT_EQ(bird->currentState, &bird->startDive);
        return bird;
    };
    // Each row gets its record as an argument and works out its expectations from it, so the rows
    // must not rely on the numbers of one particular record.
    const std::vector<ftest::Row<BirdTuning>> rows = {
        {"cruiseSpeed: level flight towards the hero, either side",
         [&](const BirdTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side < 0.0f ? "the hero left" : "the hero right");
                 Bird* bird = makeBird(400.0f, y0, t);
                 // The hero has to stand in place before activate(), which picks the facing and
                 // the flight direction from the hero's side.
                 putHero(400.0f + side * 300.0f, y0);
                 bird->activate();
                 EXPECT_EQ(bird->facing, side < 0.0f ? Facing::Left : Facing::Right);
                 bird->update(kStep);
                 EXPECT_FLOAT_EQ(bird->x, 400.0f + side * t.cruiseSpeed * f);
                 EXPECT_FLOAT_EQ(bird->y, y0);
             }
         }},
        {"diveSteepness: it dives once the hero is steeply enough above or below, either side",
         [&](const BirdTuning& t) {
             for (const float side : {-1.0f, 1.0f})
                 for (const float dy : {-50.0f, 50.0f}) {
                     SCOPED_TRACE(testing::Message() << "across " << side << ", up or down " << dy);
                     // With a steepness of 2.3 the edge lies at 115 across: a hero at 115.5 leaves
                     // the bird flying, one at 114.5 makes it dive.
                     const float edge = t.diveSteepness * 50.0f;
                     for (const float across : {edge + 0.5f, edge - 0.5f}) {
                         Bird* bird = makeBird(400.0f, y0, t);
                         putHero(400.0f + side * across, y0 + dy);
                         bird->activate();
                         // activate() has just set the cruise speed. Moving would change the
                         // distance across, and the margin around the edge is only half a pixel.
                         bird->velocityX = 0.0f; // held in place
                         bird->update(kStep);
                         EXPECT_EQ(bird->currentState,
                                   across < edge ? &bird->startDive : &bird->fly)
                             << across;
                     }
                 }
         }},
        {"drawBackSpeed, startDiveBrakeX, startDiveBrakeY, startDiveTime: the draw-back away "
         "from the hero and upwards, braking, either side",
         [&](const BirdTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side < 0.0f ? "the hero left" : "the hero right");
                 Bird* bird = drawnBack(t, side);
                 EXPECT_EQ(bird->facing, side < 0.0f ? Facing::Left : Facing::Right);
                 // The bird has entered startDive but not yet moved in it, so the next update is
                 // the first step of the draw-back.
                 const float x = bird->x, y = bird->y;
                 bird->update(kStep);
                 // The step is made at the full draw-back speed and the brake then lowers the
                 // velocity for the next one. Braking before moving would make this distance too
                 // short.
                 EXPECT_FLOAT_EQ(bird->x, x - side * t.drawBackSpeed * f) << "drawBackSpeed";
                 EXPECT_FLOAT_EQ(bird->y, y - t.drawBackSpeed * f) << "drawBackSpeed";
                 EXPECT_FLOAT_EQ(bird->velocityX,
                                 -side * t.drawBackSpeed * (1.0f - t.startDiveBrakeX * f))
                     << "startDiveBrakeX";
                 EXPECT_FLOAT_EQ(bird->velocityY, -t.drawBackSpeed * (1.0f - t.startDiveBrakeY * f))
                     << "startDiveBrakeY";
                 // The state has already run for a while, so that time is added to what stay()
                 // reports. Since the state can change only on an update, the sum may miss the
                 // record's time by a few steps.
                 const double inState = bird->stateTime;
                 EXPECT_NEAR(inState + ftest::stay(*bird, 5.0), t.startDiveTime, 2.5 * kStep)
                     << "startDiveTime";
                 EXPECT_EQ(bird->currentState, &bird->dive);
             }
         }},
        {"diveSpeedX, diveSpeedY: the dive's first step, towards the hero and down, either side",
         [&](const BirdTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side < 0.0f ? "facing left" : "facing right");
                 Bird* bird = drawnBack(t, side);
                 ftest::stay(*bird, 5.0);
                 ASSERT_EQ(bird->currentState, &bird->dive);
                 // On the right-facing pass this also puts the hero behind the bird, yet x must
                 // still grow: the direction was settled when the dive began.
                 putHero(-5000.0f, 0.0f); // out of sight: the dive keeps its first speeds
                 const float x = bird->x, y = bird->y;
                 bird->update(kStep);
                 EXPECT_FLOAT_EQ(bird->x, x + side * t.diveSpeedX * f) << "diveSpeedX";
                 EXPECT_FLOAT_EQ(bird->y, y + t.diveSpeedY * f) << "diveSpeedY";
             }
         }},
        {"diveSteer, diveAimAbove: the dive steers at a point above the hero ahead and levels "
         "out once past, either side",
         [&](const BirdTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side < 0.0f ? "facing left" : "facing right");
                 Bird* bird = drawnBack(t, side);
                 ftest::stay(*bird, 5.0);
                 ASSERT_EQ(bird->currentState, &bird->dive);
                 putHero(bird->x + side * 60.0f, y0 + 100.0f);
                 // A zero-length update runs the steering without moving the bird, so bird->y
                 // below is the height the steering used. With the second record it aims at 300 -
                 // 9.5 = 290.5 and takes 3.8 times the remaining height as its speed.
                 bird->update(0.0);
                 EXPECT_FLOAT_EQ(bird->velocityY,
                                 (y0 + 100.0f - t.diveAimAbove - bird->y) * t.diveSteer);
                 putHero(bird->x - side * 10.0f, y0 + 100.0f); // flown past
                 const float before = bird->velocityY;
                 // Once the hero is behind, the vertical speed fades instead of being aimed. A
                 // steer of 3.8 over 0.1 seconds takes off 38 percent, leaving 0.62 of the speed
                 // before.
                 bird->update(0.1);
                 EXPECT_NEAR(bird->velocityY, before - before * t.diveSteer * 0.1f, 1e-3f);
             }
         }},
        {"hitShield: a hit kills it, shielded",
         [&](const BirdTuning& t) {
             Bird* bird = makeBird(400.0f, y0, t);
             bird->activate();
             EXPECT_EQ(strike(*bird), HurtResult::Killed);
             // Read with no update after the hit, so the timer has not started to run down and
             // must match exactly.
             EXPECT_DOUBLE_EQ(bird->hurtTimer, t.hitShield);
         }},
    };
    ftest::runRows<BirdTuning>(*scene, listMembers, rows);
}

// A spawned bird is inactive and has no state until activate() is called. Each activation puts it
// back at its spawn point, heading for the hero, and starts the fly state and its animation
// afresh.
TEST_F(BirdTest, StartsOffAndFliesTowardsTheHeroOnEveryRespawn) {
    Bird* bird = makeBird(300.0f, 200.0f);
    EXPECT_FALSE(bird->active);
    EXPECT_EQ(bird->currentState, nullptr);
    EXPECT_EQ(bird->sprite->depth, 10);

    putHero(100.0f, 200.0f);
    bird->activate();
    const BirdTuning& tn = bird->tuning();
    EXPECT_EQ(bird->currentState, &bird->fly);
    EXPECT_EQ(bird->facing, Facing::Left);
    EXPECT_FLOAT_EQ(bird->velocityX, -tn.cruiseSpeed);
    EXPECT_TRUE(playing(bird->sprite, "Bird/Left/Fly"));

    // A respawn while flying restarts Fly from its first frame.
    bird->update(0.5);
    EXPECT_FLOAT_EQ(bird->x, 300.0f - tn.cruiseSpeed * 0.5f);
    // Moved off the first frame by hand, so that the 0 expected below can only come from
    // activate().
    bird->sprite->frameIndex = 1;
    bird->activate();
    EXPECT_FLOAT_EQ(bird->x, 300.0f);
    EXPECT_EQ(bird->sprite->frameIndex, 0);
    EXPECT_DOUBLE_EQ(bird->stateTime, 0.0);
}

TEST_F(BirdTest, DivesOnlyWhenTheHeroIsSteeplyEnoughAboveOrBelow) {
    struct Case {
        float dx, dy;
        bool dives;
    };
    // Steep enough: the height apart times the steepness beyond the distance across.
    const float edge = -BirdTuning{}.diveSteepness * 50.0f;
    // A negative dx puts the hero on the left, so adding 0.5 to the edge brings it closer. A
    // steepness of 2 would put the edge at -100: the bird flies on at -100.5 and dives at -99.5,
    // whichever sign the height has.
    const Case cases[] = {
        {-300.0f, 0.0f, false},      // level: never
        {edge - 0.5f, 50.0f, false}, // not as steep
        {edge + 0.5f, 50.0f, true},  // half a pixel closer
        {edge + 0.5f, -50.0f, true}, // above counts too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("diveSteepness: " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
        Bird* bird = makeBird(400.0f, 200.0f);
        putHero(400.0f + c.dx, 200.0f + c.dy);
        bird->activate();
        bird->velocityX = 0.0f; // hold it in place for the test
        bird->update(ftest::kStep);
        EXPECT_EQ(bird->currentState, c.dives ? &bird->startDive : &bird->fly);
    }
}

TEST_F(BirdTest, DrawsBackForAQuarterSecondThenDivesAtTheHero) {
    Bird* bird = makeBird(400.0f, 200.0f);
    putHero(340.0f, 260.0f);
    bird->activate();
    const BirdTuning& tn = bird->tuning();
    // With no time passing, the bird checks the trigger from its starting point and enters
    // startDive with the draw-back velocity still unbraked.
    bird->update(0.0);
    ASSERT_EQ(bird->currentState, &bird->startDive);
    EXPECT_EQ(bird->facing, Facing::Left);
    EXPECT_FLOAT_EQ(bird->velocityX, tn.drawBackSpeed) << "backs away from the hero";
    EXPECT_FLOAT_EQ(bird->velocityY, -tn.drawBackSpeed);
    EXPECT_TRUE(heard("bird-alert"));
    EXPECT_TRUE(playing(bird->sprite, "Bird/Left/StartDive"));

    // Exactly the draw-back's time in the state still waits; the next update dives.
    bird->update(tn.startDiveTime / 2.0);
    bird->update(tn.startDiveTime / 2.0);
    bird->update(0.0);
    EXPECT_EQ(bird->currentState, &bird->startDive);
    // This update only carries the state time past the limit; the zero-length one after it sees
    // that and enters the dive. The first dive speeds can then be read before any steering has
    // replaced the vertical one.
    bird->update(0.01);
    bird->update(0.0);
    ASSERT_EQ(bird->currentState, &bird->dive);
    EXPECT_FLOAT_EQ(bird->velocityX, -tn.diveSpeedX);
    EXPECT_FLOAT_EQ(bird->velocityY, tn.diveSpeedY);

    // Ahead, it steers at a point above the hero's feet; behind, it levels out.
    const float y = bird->y;
    bird->update(0.0);
    EXPECT_FLOAT_EQ(bird->velocityY, (260.0f - tn.diveAimAbove - y) * tn.diveSteer);
    // The bird is facing left, so a hero 10 to its right counts as passed.
    putHero(bird->x + 10.0f, 260.0f);
    const float before = bird->velocityY;
    bird->update(0.1);
    EXPECT_NEAR(bird->velocityY, before - before * tn.diveSteer * 0.1f, 1e-3f);
    EXPECT_EQ(bird->currentState, &bird->dive);
}

TEST_F(BirdTest, AnyHitKillsOnceWithABlipAndAnExplosion) {
    Bird* bird = makeBird(400.0f, 200.0f);
    bird->activate();
    EXPECT_EQ(strike(*bird), HurtResult::Killed);
    EXPECT_EQ(bird->currentState, &bird->dead);
    EXPECT_FALSE(bird->active);
    EXPECT_DOUBLE_EQ(bird->hurtTimer, bird->tuning().hitShield);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1);
    EXPECT_TRUE(heard("sound002"));
    // The dead bird still answers Killed, so the result alone does not tell a first hit from a
    // later one; the unchanged particle count does.
    EXPECT_EQ(strike(*bird), HurtResult::Killed);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1) << "a second hit changes nothing";
}

} // namespace
