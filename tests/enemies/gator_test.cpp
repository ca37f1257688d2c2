// The gator: lurking unseen, surfacing for a hero within its reach across, the pounce cone, the
// pounce with its splash, and vanishing for a while when hit.
#include "enemies/gator.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/record_refusal.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ftest::kStep;

// A gator is spawned from a map object and walked through its cycle of submerged, surfaced,
// pounce, splashdown and submerged again, with a hit leading through dying back to submerged. The
// hero is a bare position that each test moves to trigger or withhold a change: distance across
// wakes the gator, and a cone around it decides the pounce. The first tests use the gator's own
// tuning with margins in seconds or pixels, and the last ones check the record's limits and repeat
// the moves on two records.
class GatorTest : public ftest::FoeTest {
protected:
    Gator* makeGator(float x, float y) {
        Gator* gator = spawnFromMap<Gator>(
            "Gator", object("Gator", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        EXPECT_NE(gator, nullptr);
        return gator;
    }
    // A gator surfaced for a while, the hero put where the test says afterwards.
    Gator* surfacedGator(float x, float y) {
        Gator* gator = makeGator(x, y);
        // Near enough across to wake it and to its right, so it faces right, but 200 px up and out
        // of the cone, so it stays surfaced.
        putHero(x + 50.0f, y - 200.0f);
        step(ftest::kStep);
        // Runs past surfacedTime, so that a caller who then moves the hero into the cone gets a
        // pounce on the very next step.
        run(gator->tuning().surfacedTime + 0.05);
        EXPECT_EQ(gator->currentState, &gator->surfaced);
        return gator;
    }
};

TEST_F(GatorTest, LurksUnseenUntilAHeroComesWithinItsReachAcross) {
    Gator* gator = makeGator(300.0f, 400.0f);
    const float reach = gator->tuning().wakeReach;
    EXPECT_EQ(gator->currentState, &gator->submerged);
    EXPECT_EQ(gator->sprite->animation, nullptr) << "nothing shown, nothing to hit";
    EXPECT_EQ(gator->sprite->depth, 103);

    // Half a pixel too far across, at the gator's own height, so that only the distance across can
    // be what holds it down.
    putHero(300.0f + reach + 0.5f, 400.0f);
    run(0.5);
    EXPECT_EQ(gator->currentState, &gator->submerged) << "wakeReach";

    // Now reach - 0.5 px to the left, and 300 px up to show that height plays no part in waking
    // it.
    putHero(300.5f - reach, 100.0f); // just within reach across, far above
    step(ftest::kStep);
    EXPECT_EQ(gator->currentState, &gator->surfaced) << "wakeReach";
    EXPECT_EQ(gator->facing, Facing::Left);
    EXPECT_TRUE(playing(gator->sprite, "Gator/Left/Surface"));

    // The hero is now far to the right, so the unchanged facing also shows that it does not turn
    // while it waits.
    putHero(2000.0f, 400.0f);
    run(2.0);
    EXPECT_EQ(gator->currentState, &gator->surfaced) << "it waits up, however far the hero goes";
    EXPECT_EQ(gator->facing, Facing::Left);
}

TEST_F(GatorTest, WaitsAMomentAfterSurfacingBeforeItPounces) {
    Gator* gator = makeGator(300.0f, 400.0f);
    putHero(300.0f, 380.0f); // in the cone at once
    step(ftest::kStep);
    ASSERT_EQ(gator->currentState, &gator->surfaced);
    // The checks fall about 0.05 s, or three steps, either side of surfacedTime, leaving room for
    // the step on which it surfaced.
    run(gator->tuning().surfacedTime - 0.05);
    EXPECT_EQ(gator->currentState, &gator->surfaced);
    run(0.1);
    EXPECT_EQ(gator->currentState, &gator->pounce);
}

TEST_F(GatorTest, PounceSnapsSplashesAndDivesOnItsTimes) {
    Gator* gator = surfacedGator(300.0f, 400.0f);
    const GatorTuning& tn = gator->tuning();
    // 20 px straight above is inside the cone, and the wait is already over.
    putHero(300.0f, 380.0f);
    // Forgotten before the step, so that the sounds heard below can only come from the pounce and
    // what follows it.
    forgetSounds();
    step(ftest::kStep);
    ASSERT_EQ(gator->currentState, &gator->pounce);
    EXPECT_TRUE(heard("gator"));
    EXPECT_TRUE(playing(gator->sprite, "Gator/Right/Pounce"));
    double pounced = 0.0;
    // The extra second bounds the loop, so a gator stuck in the pounce fails the checks below
    // instead of hanging the test.
    while (gator->currentState == &gator->pounce && pounced < tn.pounceTime + 1.0) {
        // Checked before each step, while the pounce still lasts, so the splash has to come with
        // the change to splashdown and no earlier.
        EXPECT_FALSE(heard("splash03"));
        step(ftest::kStep);
        pounced += ftest::kStep;
    }
    // Time is counted in whole steps of 1/60 s, so 0.04 allows a little over two steps of
    // rounding.
    EXPECT_NEAR(pounced, tn.pounceTime, 0.04) << "pounceTime";
    ASSERT_EQ(gator->currentState, &gator->splashdown);
    EXPECT_TRUE(heard("splash03"));
    EXPECT_GT(particles("Particles/Splash"), 0);
    double down = 0.0;
    while (gator->currentState == &gator->splashdown && down < tn.splashdownTime + 1.0) {
        step(ftest::kStep);
        down += ftest::kStep;
    }
    EXPECT_NEAR(down, tn.splashdownTime, 0.04) << "splashdownTime";
    EXPECT_EQ(gator->currentState, &gator->submerged);
    EXPECT_EQ(gator->sprite->animation, nullptr);
}

TEST_F(GatorTest, AHitMakesItVanishForAWhileThenItLurksAgain) {
    Gator* gator = surfacedGator(300.0f, 400.0f);
    const GatorTuning& tn = gator->tuning();
    forgetSounds();
    EXPECT_EQ(strike(*gator), HurtResult::Killed);
    EXPECT_EQ(gator->currentState, &gator->dying);
    EXPECT_TRUE(gator->active) << "it stays in play";
    EXPECT_EQ(gator->sprite->animation, nullptr);
    // Compared before any step has run, while the timer still holds the full shield.
    EXPECT_DOUBLE_EQ(gator->hurtTimer, tn.hitShield);
    EXPECT_DOUBLE_EQ(gator->hurtDuration, tn.hitShield);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);

    // Out of reach, or the gator would surface again as soon as it was submerged and the state
    // checked below could be missed.
    putHero(2000.0f, 400.0f);
    run(tn.dyingTime - 0.1);
    EXPECT_EQ(gator->currentState, &gator->dying);
    run(0.2);
    EXPECT_EQ(gator->currentState, &gator->submerged);
    // 20 px across is within reach, which shows that dying leaves the gator able to start its
    // cycle afresh.
    putHero(320.0f, 400.0f);
    step(ftest::kStep);
    EXPECT_EQ(gator->currentState, &gator->surfaced) << "it can surface again";
}

TEST_F(GatorTest, RespawnPutsItBackUnderWhiteAndFacingTheHero) {
    Gator* gator = surfacedGator(300.0f, 400.0f);
    // The colour is spoiled and the hero moved to the other side of a gator facing right, so that
    // each value checked below has to be set by activate().
    gator->sprite->color = 0x80FFFFFFu;
    putHero(100.0f, 400.0f);
    gator->activate();
    EXPECT_EQ(gator->currentState, &gator->submerged);
    EXPECT_EQ(gator->sprite->color, 0xFFFFFFFFu);
    EXPECT_EQ(gator->facing, Facing::Left);
}

// A record is refused, naming why, when the cone the gator pounces into would not open upward
// from under it.
TEST(GatorRecord, TheOrderingsRefuseAConeThatDoesNotOpenUpward) {
    struct Case {
        void (*change)(GatorTuning&);
        const char* reason;
    };
    // The limits themselves are refused: a slope of 0, and a coneHeight equal to coneDrop. The
    // slope also divides in the row table below, where 0 would leave the cone without an edge.
    const Case cases[] = {
        {[](GatorTuning& r) { r.coneSlope = 0.0f; },
         "the cone opens upward from a point at or below it, and reaches past that point"},
        {[](GatorTuning& r) { r.coneSlope = -1.0f; },
         "the cone opens upward from a point at or below it, and reaches past that point"},
        {[](GatorTuning& r) { r.coneDrop = -1.0f; },
         "the cone opens upward from a point at or below it, and reaches past that point"},
        {[](GatorTuning& r) { r.coneHeight = r.coneDrop; },
         "the cone opens upward from a point at or below it, and reaches past that point"},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so that the one changed member is the sole cause of the
        // refusal.
        GatorTuning r;
        c.change(r);
        EXPECT_EQ(recordcheck::refusal(r, [](const GatorTuning& o) { return ordered(o); }),
                  c.reason);
    }
}

// Every member of the gator's record with its value on the second record.
void listMembers(recordcheck::MemberList<GatorTuning>& m) {
    // These values must pass ordered() and also suit the rows: wakeReach 84 is wider than the
    // cone, about 48 px at its edge, so a hero placed there still makes the gator surface.
    GatorTuning& t = m.record;
    m.time("surfacedTime", t.surfacedTime, 0.36);
    m.time("pounceTime", t.pounceTime, 0.71);
    m.time("splashdownTime", t.splashdownTime, 1.13);
    m.time("dyingTime", t.dyingTime, 2.7);
    m("wakeReach", t.wakeReach, 84.0f);
    m("hitShield", t.hitShield, 0.9);
    m("coneHeight", t.coneHeight, 53.0f);
    m("coneDrop", t.coneDrop, 5.5f);
    m("coneSlope", t.coneSlope, 1.2f);
}

TEST(GatorRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<GatorTuning>(listMembers),
                               [](const GatorTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<GatorTuning>(listMembers, 5.0 * kStep);
}

// Its moves on either side against the members that shape them. It lurks at (300, 400).
TEST_F(GatorTest, MovesFollowTheirRecord) {
    const auto make = [&](const GatorTuning& t) {
        return testsupport::spawnWithRecord<Gator>(*scene, object("Gator", "Enemy", 300, 400), t);
    };
    // Time spent in the current state from its start: what the clock already shows, perhaps from
    // the update that entered it, plus what stay() counts until the state changes or 10 s pass.
    const auto timed = [](Gator& gator) {
        const double already = gator.stateTime;
        return already + ftest::stay(gator, 10.0);
    };
    const char* const sides[] = {"the hero left", "the hero right"};
    const std::vector<ftest::Row<GatorTuning>> rows = {
        {"wakeReach: a hero this close across makes it surface facing the hero, whatever the "
         "height, either side",
         [&](const GatorTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(sides[side > 0.0f]);
                 Gator* gator = make(t);
                 putHero(300.0f + side * (t.wakeReach + 0.5f), 400.0f);
                 gator->update(kStep);
                 EXPECT_EQ(gator->currentState, &gator->submerged);
                 // The same gator is used for both distances, so moving the hero 1 px closer
                 // across, and 300 px up, is what brings it to the surface.
                 putHero(300.0f + side * (t.wakeReach - 0.5f), 100.0f);
                 gator->update(kStep);
                 EXPECT_EQ(gator->currentState, &gator->surfaced);
                 EXPECT_EQ(gator->facing, side < 0.0f ? Facing::Left : Facing::Right);
             }
         }},
        {"surfacedTime, coneHeight, coneDrop, coneSlope: surfaced past its time, it pounces at a "
         "hero inside the cone above or below it, either side",
         [&](const GatorTuning& t) {
             // Across, the cone's edge at a height h above: (h + coneDrop) / coneSlope.
             const float h = t.coneHeight - 1.0f;
             // On the second record h is 52, so the edge lies (52 + 5.5) / 1.2, about 47.9 px, to
             // either side.
             const float edge = (h + t.coneDrop) / t.coneSlope;
             // Below the gator coneDrop counts the other way, since the cone's point lies that far
             // under it: (53 - 1 - 5.5) / 1.2 is 38.75 px.
             const float below = (t.coneHeight - 1.0f - t.coneDrop) / t.coneSlope;
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(sides[side > 0.0f]);
                 Gator* gator = make(t);
                 // Inside the cone from the start, so the time it stays surfaced is surfacedTime
                 // alone and not a wait for the hero.
                 putHero(300.0f + side * (edge - 0.5f), 400.0f - h);
                 gator->update(kStep);
                 ASSERT_EQ(gator->currentState, &gator->surfaced);
                 EXPECT_NEAR(timed(*gator), t.surfacedTime, 2.5 * kStep) << "surfacedTime";
                 EXPECT_EQ(gator->currentState, &gator->pounce);
                 // Offsets from the gator, y downward. Each limit is tried half a pixel or so
                 // inside and outside: the sloping edge above and below, and coneHeight straight
                 // up and straight down.
                 struct Spot {
                     float dx, dy;
                     bool pounces;
                 } spots[] = {{side * (edge + 0.5f), -h, false},
                              {0.0f, -(t.coneHeight - 0.5f), true},
                              {0.0f, -(t.coneHeight + 0.5f), false},
                              {side * (below - 0.5f), t.coneHeight - 1.0f, true},
                              {side * (below + 0.5f), t.coneHeight - 1.0f, false},
                              {0.0f, t.coneHeight + 0.5f, false}};
                 for (const Spot& spot : spots) {
                     SCOPED_TRACE(testing::Message() << spot.dx << ", " << spot.dy);
                     // The spot before may have left it in the pounce, so it is put back each
                     // time. The clock is set after that, one step past surfacedTime, so that only
                     // the hero's place decides.
                     force(*gator, &gator->surfaced);
                     gator->stateTime = t.surfacedTime + kStep;
                     putHero(300.0f + spot.dx, 400.0f + spot.dy);
                     // No time passes: the update only makes its choice for this spot.
                     gator->update(0.0);
                     EXPECT_EQ(gator->currentState,
                               spot.pounces ? &gator->pounce : &gator->surfaced);
                 }
             }
         }},
        {"pounceTime, splashdownTime: the pounce lasts its time and splashes, then it sinks "
         "after its time",
         [&](const GatorTuning& t) {
             Gator* gator = make(t);
             // Forced, so that the pounce can be timed without surfacing and aiming first.
             force(*gator, &gator->pounce);
             EXPECT_NEAR(timed(*gator), t.pounceTime, 2.5 * kStep) << "pounceTime";
             ASSERT_EQ(gator->currentState, &gator->splashdown);
             EXPECT_GT(particles("Particles/Splash"), 0);
             EXPECT_NEAR(timed(*gator), t.splashdownTime, 2.5 * kStep) << "splashdownTime";
             // The hero is still within reach from the row before, as clearing the stage does not
             // move him. The state is read before another update can bring the gator up again.
             EXPECT_EQ(gator->currentState, &gator->submerged);
         }},
        {"hitShield, dyingTime: a hit kills it, shielded, and it lurks again after its time",
         [&](const GatorTuning& t) {
             Gator* gator = make(t);
             force(*gator, &gator->surfaced);
             EXPECT_EQ(strike(*gator), HurtResult::Killed);
             ASSERT_EQ(gator->currentState, &gator->dying);
             // Read before the gator is updated, so the shield has to match exactly, while
             // dyingTime below is measured in steps and needs a tolerance.
             EXPECT_DOUBLE_EQ(gator->hurtTimer, t.hitShield) << "hitShield";
             EXPECT_NEAR(timed(*gator), t.dyingTime, 2.5 * kStep) << "dyingTime";
             EXPECT_EQ(gator->currentState, &gator->submerged);
         }},
    };
    // Clears the stage before each row and afterwards checks that the row labels name every member
    // in the list, so a new member needs a row as well as a second value.
    ftest::runRows<GatorTuning>(*scene, listMembers, rows);
}

} // namespace
