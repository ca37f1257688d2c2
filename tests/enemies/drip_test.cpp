// The drip's cycle (forming, falling onto any tile, splashing, back to its spawn point) and its
// phase; the ember's tosses while on screen, their arcs and their seed.
#include "enemies/drip.h"
#include "enemies/foe_kit.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/record_refusal.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using ftest::kStep;

// Drives the drip and the ember through a test scene and checks each one's state, place, velocity
// and picture as time passes. The fixture spawns them from map objects; a test then steps the
// scene, or forces a state and updates the actor directly, and compares currentState with the
// address of the state it expects. Later tests take the expected numbers from the tuning record
// instead: the two list functions name its members with other values, and the rows spawn an actor
// on the record they are handed and recompute the motion from it. An expectation in a row must
// therefore use that record, not a fixed number.
class DripTest : public ftest::FoeTest {
protected:
    // Without a delay the property is not created at all, so the absent case is tested apart from
    // a written "0". The coordinates are cut to whole pixels for the map object.
    Drip* makeDrip(float x, float y, std::optional<std::string> delay = std::nullopt) {
        Tilemap::MapObject o = object("Drip", "Enemy", static_cast<int>(x), static_cast<int>(y));
        if (delay)
            o.properties["delay"].text = *delay;
        Drip* drip = spawnFromMap<Drip>("Drip", o);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. On failure the null still reaches the caller.
        EXPECT_NE(drip, nullptr);
        return drip;
    }
    Ember* makeEmber(float x, float y) {
        Ember* ember = spawnFromMap<Ember>(
            "Ember", object("Ember", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        EXPECT_NE(ember, nullptr);
        return ember;
    }
    // Returns the seconds the actor took to leave its present state. Tests also call it just to
    // move on to the next state and drop the result.
    double until(Actor& actor, double limit = 20.0) { return untilStateChanges(actor, limit); }
};

TEST_F(DripTest, FormsFallsOntoTheTileLandsAndRestsTwoSecondsAtItsSpawn) {
    floorAt(400.0f, 0.0f, 900.0f);
    Drip* drip = makeDrip(300.0f, 200.0f);
    EXPECT_FALSE(drip->deactivateOffscreen);
    EXPECT_EQ(drip->sprite->depth, 10);
    EXPECT_EQ(drip->currentState, &drip->waiting);

    // With no delay one step is enough to leave waiting. The forming time below is measured from
    // after this step, which the tolerance of 0.05 absorbs.
    step(ftest::kStep);
    ASSERT_EQ(drip->currentState, &drip->start) << "no delay: it forms at once";
    EXPECT_TRUE(playing(drip->sprite, "Drip/Start"));
    const double forming = until(*drip);
    ASSERT_EQ(drip->currentState, &drip->descent);
    const qel::Atlas::Animation& start = animation("Drip/Start");
    EXPECT_NEAR(forming, start.frameDuration * start.frames.size(), 0.05)
        << "one round of the looping animation";
    // Forming does not move the drop: it is still at its spawn height when the fall begins.
    EXPECT_FLOAT_EQ(drip->y, 200.0f);

    until(*drip);
    ASSERT_EQ(drip->currentState, &drip->landing);
    // The floor's top is at 400, so the drop rests at 400 - 16 = 384.
    EXPECT_FLOAT_EQ(drip->y, 384.0f) << "16 px above the tile it hit";
    EXPECT_FLOAT_EQ(drip->x, 300.0f);
    EXPECT_TRUE(playing(drip->sprite, "Drip/Land"));
    EXPECT_EQ(drip->velocityY, 0.0f);
    EXPECT_NEAR(until(*drip), drip->tuning().landingTime, 0.05);
    EXPECT_EQ(drip->currentState, &drip->waiting);
    // The height is back at the spawn as soon as the landing ends, before the next drop forms.
    EXPECT_FLOAT_EQ(drip->y, 200.0f);
    step(ftest::kStep);
    EXPECT_EQ(drip->currentState, &drip->start);
}

TEST_F(DripTest, DelayShiftsTheFirstDripAndShortensEachRest) {
    floorAt(400.0f, 0.0f, 900.0f);
    Drip* drip = makeDrip(300.0f, 200.0f, "0.5");
    EXPECT_FLOAT_EQ(drip->delay, 0.5f);
    // The drip spends its delay in waiting before it first forms, here half a second instead of a
    // single step.
    EXPECT_NEAR(until(*drip), 0.5, 0.05);
    EXPECT_EQ(drip->currentState, &drip->start);
    // Two changes of state pass here: forming to falling, then falling to landed.
    until(*drip);
    until(*drip);
    ASSERT_EQ(drip->currentState, &drip->landing);
    // The same half second is taken off the rest on the ground, so a delay moves time from the
    // landing to the wait.
    EXPECT_NEAR(until(*drip), drip->tuning().landingTime - 0.5, 0.05);
}

TEST_F(DripTest, AnyTileStopsTheFallEvenOneThatIsNotSolid) {
    for (int type : {3, 7, 16}) {
        SCOPED_TRACE(type);
        // The type also spreads the columns: 3, 7 and 16 give x = 244, 436 and 868, so each drop
        // meets only its own tile.
        const float x = 100.0f + 48.0f * static_cast<float>(type);
        setTile(x, 304.0f, type); // cell y 304..319
        Drip* drip = makeDrip(x, 200.0f);
        // The limit of 300 steps ends the loop if the tile fails to stop the drop; the assertion
        // after it then reports the state. The steps cover waiting and forming as well as the
        // fall.
        for (int i = 0; i < 300 && drip->currentState != &drip->landing; ++i)
            step(ftest::kStep);
        ASSERT_EQ(drip->currentState, &drip->landing);
        // The cell begins at 304 and the drop stops 16 px above it, at 288.
        EXPECT_FLOAT_EQ(drip->y, 288.0f);
    }
}

TEST_F(DripTest, DripAndEmberIgnoreHits) {
    // Both are struck straight after spawning, the drip still waiting and the ember still resting.
    Drip* drip = makeDrip(300.0f, 200.0f);
    Ember* ember = makeEmber(300.0f, 200.0f);
    EXPECT_EQ(strike(*drip), HurtResult::Ignored);
    EXPECT_EQ(strike(*ember), HurtResult::Ignored);
}

TEST_F(DripTest, EmberTossesOnlyOnScreenAndRestsAfterTheSparkLeavesTheView) {
    // One ember stands near the camera's position and the other 600 px to the side of it, so only
    // the first is in view.
    scene->camera.position = {300.0f, 300.0f, 0.0f};
    Ember* away = makeEmber(900.0f, 300.0f);
    Ember* ember = makeEmber(300.0f, 400.0f);
    EXPECT_EQ(ember->currentState, &ember->resting);
    EXPECT_EQ(ember->sprite->animation, nullptr);
    const EmberTuning& tn = ember->tuning();

    // The two runs bracket the resting time: 0.02 s before it the ember still rests, and 0.03 s
    // after it the toss has begun.
    run(tn.restingTime - 0.02);
    EXPECT_EQ(ember->currentState, &ember->resting);
    run(0.05);
    ASSERT_EQ(ember->currentState, &ember->tossed);
    EXPECT_TRUE(playing(ember->sprite, "Ember/Flicker"));
    // The sideways speed is a draw from 0 to 1 scaled by the spread and centred on zero. A spread
    // of 88 would allow -44 to 44.
    EXPECT_GE(ember->velocityX, -tn.emberSpreadX / 2.0f);
    EXPECT_LE(ember->velocityX, tn.emberSpreadX / 2.0f);
    // Up is negative, so the toss speed enters with a minus sign and the spread widens it equally
    // both ways.
    EXPECT_GE(ember->velocityY, -tn.emberSpeedY - tn.emberSpreadY / 2.0f);
    EXPECT_LE(ember->velocityY, -tn.emberSpeedY + tn.emberSpreadY / 2.0f);
    EXPECT_EQ(ember->gravity, tn.emberGravity);

    // The sprite's offset is measured from the ember, starting at 0. The highest point is the
    // smallest value, hence min.
    float highest = 0.0f;
    for (int i = 0; i < 600 && ember->currentState == &ember->tossed; ++i) {
        step(ftest::kStep);
        highest = std::min(highest, ember->sprite->y);
    }
    EXPECT_LT(highest, -20.0f) << "the spark rose";
    ASSERT_EQ(ember->currentState, &ember->resting) << "fell out of the view's bottom";
    // Coming to rest puts the sprite back on the ember and clears its animation, so the next toss
    // starts from the same place.
    EXPECT_EQ(ember->sprite->x, 0.0f);
    EXPECT_EQ(ember->sprite->y, 0.0f);
    EXPECT_EQ(ember->sprite->animation, nullptr);
    EXPECT_FLOAT_EQ(ember->x, 300.0f) << "the ember itself stays put";
    EXPECT_FLOAT_EQ(ember->y, 400.0f);
    EXPECT_EQ(away->currentState, &away->resting) << "off the view it never tosses";
}

TEST_F(DripTest, EmbersAtOnePlaceTossAlikeAndAtAnotherDifferently) {
    scene->camera.position = {300.0f, 300.0f, 0.0f};
    Ember* a = makeEmber(300.0f, 300.0f);
    Ember* b = makeEmber(300.0f, 300.0f);
    // Only 16 px to the side, which is already enough to give other draws.
    Ember* c = makeEmber(316.0f, 300.0f);
    run(a->tuning().restingTime + 0.05);
    ASSERT_EQ(a->currentState, &a->tossed);
    ASSERT_EQ(c->currentState, &c->tossed);
    // Exact equality is meant: the same place gives the same seed, and the same seed gives the
    // same draws.
    EXPECT_EQ(a->velocityX, b->velocityX);
    EXPECT_EQ(a->velocityY, b->velocityY);
    EXPECT_NE(a->velocityX, c->velocityX);
}

// A record is refused, naming why, when its drop would never fall onto a tile.
TEST(DripRecord, TheOrderingsRefuseADropThatNeverFalls) {
    struct Case {
        void (*change)(DripTuning&);
        const char* reason;
    };
    // Zero is the boundary: a drop starting from rest would hang in the air, and with a negative
    // value it would rise away from the tile.
    const Case cases[] = {
        {[](DripTuning& r) { r.fallGravity = 0.0f; }, "a drop falls to the tile that stops it"},
        {[](DripTuning& r) { r.fallGravity = -400.0f; }, "a drop falls to the tile that stops it"},
    };
    for (const Case& c : cases) {
        // Starts from the default record, so the changed gravity is the only thing that differs
        // from it.
        DripTuning r;
        c.change(r);
        // The lambda names the record type, which picks the right ordered() for it; the ember's
        // record is checked through the same name.
        EXPECT_EQ(recordcheck::refusal(r, [](const DripTuning& o) { return ordered(o); }),
                  c.reason);
    }
}

// Every member of the drip's and the ember's records with its value on the second record.
void listDripMembers(recordcheck::MemberList<DripTuning>& m) {
    // Durations go through time(), other members through the plain call. A new member of the
    // record needs a line here and a row that depends on it.
    DripTuning& t = m.record;
    m.time("landingTime", t.landingTime, 1.7);
    m("fallGravity", t.fallGravity, 440.0f);
}
void listEmberMembers(recordcheck::MemberList<EmberTuning>& m) {
    EmberTuning& t = m.record;
    m.time("restingTime", t.restingTime, 1.2);
    m("emberSpreadX", t.emberSpreadX, 88.0f);
    m("emberSpeedY", t.emberSpeedY, 163.0f);
    m("emberSpreadY", t.emberSpreadY, 57.0f);
    m("emberGravity", t.emberGravity, 275.0f);
}

TEST(DripRecord, TheSecondRecordsTellEveryMemberApartAndLeaveNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<DripTuning>(listDripMembers),
                               [](const DripTuning& r) { return ordered(r); });
    // The margin of 5 steps is twice the 2.5 steps that the timed rows allow. Two durations
    // further apart than that cannot both satisfy the same row.
    recordcheck::expectMemberList<DripTuning>(listDripMembers, 5.0 * kStep);
    recordcheck::expectOrdered(recordcheck::secondRecord<EmberTuning>(listEmberMembers),
                               [](const EmberTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<EmberTuning>(listEmberMembers, 5.0 * kStep);
}

// The drip's fall and rest against the members that shape them.
TEST_F(DripTest, DripFollowsItsRecord) {
    // Here the delay is written out even when it is "0", and the record is handed over at the
    // spawn, so the drip runs on it from its first state.
    const auto make = [&](const DripTuning& t, const char* delay) {
        Tilemap::MapObject o = object("Drip", "Enemy", 300, 200);
        o.properties["delay"].text = delay;
        return testsupport::spawnWithRecord<Drip>(*scene, o, t);
    };
    const std::vector<ftest::Row<DripTuning>> rows = {
        {"fallGravity: the drop falls from rest under its gravity",
         [&](const DripTuning& t) {
             Drip* drip = make(t, "0");
             // Skips waiting and forming, so the 30 updates below are all spent falling from rest.
             force(*drip, &drip->descent);
             for (int i = 0; i < 30; ++i)
                 drip->update(kStep);
             const auto fell = static_cast<float>(30 * kStep);
             // This is the exact parabola for constant gravity. Over half a second a gravity of
             // 440 gives 55 px and 220 px/s. The tight tolerance needs the half-step term in each
             // move: adding the new speed times the step alone would overshoot by half of gravity
             // times step times elapsed time.
             EXPECT_NEAR(drip->y, 200.0f + 0.5f * t.fallGravity * fell * fell, 1e-2f);
             EXPECT_NEAR(drip->velocityY, t.fallGravity * fell, 1e-2f);
         }},
        {"landingTime: landed, it rests its time less its delay, then waits at its spawn",
         [&](const DripTuning& t) {
             floorAt(400.0f, 0.0f, 900.0f);
             for (const char* delay : {"0", "0.3"}) {
                 SCOPED_TRACE(testing::Message() << "delay " << delay);
                 Drip* drip = make(t, delay);
                 force(*drip, &drip->descent);
                 // Runs out the fall; its length is of no interest here.
                 ftest::stay(*drip, 10.0);
                 ASSERT_EQ(drip->currentState, &drip->landing);
                 // The state may already hold some time when the fall's last update returns, so
                 // that part is added to what is measured next.
                 const double already = drip->stateTime;
                 // With a landing time of 1.7 and a delay of 0.3 the rest is 1.4 s.
                 EXPECT_NEAR(already + ftest::stay(*drip, 10.0),
                             t.landingTime - static_cast<double>(drip->delay), 2.5 * kStep);
                 EXPECT_EQ(drip->currentState, &drip->waiting);
                 EXPECT_FLOAT_EQ(drip->y, 200.0f);
             }
         }},
    };
    ftest::runRows<DripTuning>(*scene, listDripMembers, rows);
}

// The ember's rest and toss against the members that shape them, a toss to either side.
TEST_F(DripTest, EmberFollowsItsRecord) {
    const auto make = [&](const EmberTuning& t) {
        // The camera is placed before the spawn so that the ember is in view and free to toss.
        scene->camera.position = {300.0f, 300.0f, 0.0f};
        return testsupport::spawnWithRecord<Ember>(*scene, object("Ember", "Enemy", 300, 400), t);
    };
    // The step as a float, so the expected arc is worked out in the same precision as the sprite's
    // coordinates that it is compared with.
    const auto f = static_cast<float>(kStep);
    const std::vector<ftest::Row<EmberTuning>> rows = {
        {"restingTime: on screen, it tosses after resting its time",
         [&](const EmberTuning& t) {
             Ember* ember = make(t);
             // Time already spent resting counts towards the total.
             EXPECT_NEAR(ember->stateTime + ftest::stay(*ember, 10.0), t.restingTime, 2.5 * kStep);
             EXPECT_EQ(ember->currentState, &ember->tossed);
         }},
        {"emberSpreadX, emberSpeedY, emberSpreadY, emberGravity: the spark's arc from its two "
         "draws, tossed to either side",
         [&](const EmberTuning& t) {
             for (const bool left : {true, false}) {
                 SCOPED_TRACE(left ? "tossed left" : "tossed right");
                 Ember* ember = make(t);
                 // A seed whose first draw tosses the spark that way.
                 std::uint32_t seed = 1;
                 for (;; ++seed) {
                     // nextUnit advances the seed it is given, so the trial draw works on a copy
                     // and the candidate stays intact.
                     std::uint32_t s = seed;
                     if ((foekit::nextUnit(s) < 0.5) == left)
                         break;
                 }
                 // Must come before the two draws below, which advance the local seed. The ember
                 // has to start from the same value as the expectation, and has to hold it before
                 // the toss is forced.
                 ember->randomSeed = seed;
                 const auto r1 = static_cast<float>(foekit::nextUnit(seed));
                 const auto r2 = static_cast<float>(foekit::nextUnit(seed));
                 force(*ember, &ember->tossed);
                 // A first draw below one half makes this negative, a toss to the left: 0.25 with
                 // a spread of 88 gives 22 - 44 = -22.
                 const float vx = r1 * t.emberSpreadX - t.emberSpreadX * 0.5f;
                 // The second draw varies the upward speed: 0.25 with speed 163 and spread 57
                 // gives -163 - 14.25 + 28.5 = -148.75.
                 const float vy = -t.emberSpeedY - r2 * t.emberSpreadY + t.emberSpreadY * 0.5f;
                 ember->update(kStep);
                 EXPECT_FLOAT_EQ(ember->sprite->x, vx * f);
                 // One step moves the spark by its starting speed plus half the speed that gravity
                 // adds in that step; the velocity below takes the whole gain.
                 EXPECT_FLOAT_EQ(ember->sprite->y, (t.emberGravity * f * 0.5f + vy) * f);
                 EXPECT_FLOAT_EQ(ember->velocityY, vy + t.emberGravity * f);
             }
         }},
    };
    ftest::runRows<EmberTuning>(*scene, listEmberMembers, rows);
}

} // namespace
