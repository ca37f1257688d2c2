// The drip's cycle (forming, falling onto any tile, splashing, back to its spawn point) and its
// phase; the ember's tosses while on screen, their arcs and their seed.
#include "enemies/drip.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/record_refusal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

class DripTest : public ftest::FoeTest {
protected:
    Drip* makeDrip(float x, float y, std::optional<std::string> delay = std::nullopt) {
        Tilemap::MapObject o = object("Drip", "Enemy", static_cast<int>(x), static_cast<int>(y));
        if (delay)
            o.properties["delay"].text = *delay;
        Drip* drip = spawnFromMap<Drip>("Drip", o);
        EXPECT_NE(drip, nullptr);
        return drip;
    }
    Ember* makeEmber(float x, float y) {
        Ember* ember = spawnFromMap<Ember>(
            "Ember", object("Ember", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        EXPECT_NE(ember, nullptr);
        return ember;
    }
    double until(Actor& actor, double limit = 6.0) { return untilStateChanges(actor, limit); }
};

TEST_F(DripTest, FormsFallsOntoTheTileLandsAndRestsTwoSecondsAtItsSpawn) {
    floorAt(400.0f, 0.0f, 900.0f);
    Drip* drip = makeDrip(300.0f, 200.0f);
    EXPECT_FALSE(drip->deactivateOffscreen);
    EXPECT_EQ(drip->sprite->depth, 10);
    EXPECT_EQ(drip->currentState, &drip->waiting);

    step(ftest::kStep);
    ASSERT_EQ(drip->currentState, &drip->start) << "no delay: it forms at once";
    EXPECT_TRUE(playing(drip->sprite, "Drip/Start"));
    const double forming = until(*drip);
    ASSERT_EQ(drip->currentState, &drip->descent);
    const qel::Atlas::Animation& start = animation("Drip/Start");
    EXPECT_NEAR(forming, start.frameDuration * start.frames.size(), 0.05)
        << "one round of the looping animation";
    EXPECT_FLOAT_EQ(drip->y, 200.0f);

    until(*drip);
    ASSERT_EQ(drip->currentState, &drip->landing);
    EXPECT_FLOAT_EQ(drip->y, 384.0f) << "16 px above the tile it hit";
    EXPECT_FLOAT_EQ(drip->x, 300.0f);
    EXPECT_TRUE(playing(drip->sprite, "Drip/Land"));
    EXPECT_EQ(drip->velocityY, 0.0f);
    EXPECT_NEAR(until(*drip), drip->tuning().landingTime, 0.05);
    EXPECT_EQ(drip->currentState, &drip->waiting);
    EXPECT_FLOAT_EQ(drip->y, 200.0f);
    step(ftest::kStep);
    EXPECT_EQ(drip->currentState, &drip->start);
}

TEST_F(DripTest, DelayShiftsTheFirstDripAndShortensEachRest) {
    floorAt(400.0f, 0.0f, 900.0f);
    Drip* drip = makeDrip(300.0f, 200.0f, "0.5");
    EXPECT_FLOAT_EQ(drip->delay, 0.5f);
    EXPECT_NEAR(until(*drip), 0.5, 0.05);
    EXPECT_EQ(drip->currentState, &drip->start);
    until(*drip);
    until(*drip);
    ASSERT_EQ(drip->currentState, &drip->landing);
    EXPECT_NEAR(until(*drip), drip->tuning().landingTime - 0.5, 0.05);
}

TEST_F(DripTest, AnyTileStopsTheFallEvenOneThatIsNotSolid) {
    for (int type : {3, 7, 16}) {
        SCOPED_TRACE(type);
        const float x = 100.0f + 48.0f * static_cast<float>(type);
        setTile(x, 304.0f, type); // cell y 304..319
        Drip* drip = makeDrip(x, 200.0f);
        for (int i = 0; i < 300 && drip->currentState != &drip->landing; ++i)
            step(ftest::kStep);
        ASSERT_EQ(drip->currentState, &drip->landing);
        EXPECT_FLOAT_EQ(drip->y, 288.0f);
    }
}

TEST_F(DripTest, DripAndEmberIgnoreHits) {
    Drip* drip = makeDrip(300.0f, 200.0f);
    Ember* ember = makeEmber(300.0f, 200.0f);
    EXPECT_EQ(strike(*drip), HurtResult::Ignored);
    EXPECT_EQ(strike(*ember), HurtResult::Ignored);
}

TEST_F(DripTest, EmberTossesOnlyOnScreenAndRestsAfterTheSparkLeavesTheView) {
    scene->camera.position = {300.0f, 300.0f, 0.0f};
    Ember* away = makeEmber(900.0f, 300.0f);
    Ember* ember = makeEmber(300.0f, 400.0f);
    EXPECT_EQ(ember->currentState, &ember->resting);
    EXPECT_EQ(ember->sprite->animation, nullptr);
    const EmberTuning& tn = ember->tuning();

    run(tn.restingTime - 0.02);
    EXPECT_EQ(ember->currentState, &ember->resting);
    run(0.05);
    ASSERT_EQ(ember->currentState, &ember->tossed);
    EXPECT_TRUE(playing(ember->sprite, "Ember/Flicker"));
    EXPECT_GE(ember->velocityX, -tn.emberSpreadX / 2.0f);
    EXPECT_LE(ember->velocityX, tn.emberSpreadX / 2.0f);
    EXPECT_GE(ember->velocityY, -tn.emberSpeedY - tn.emberSpreadY / 2.0f);
    EXPECT_LE(ember->velocityY, -tn.emberSpeedY + tn.emberSpreadY / 2.0f);
    EXPECT_EQ(ember->gravity, tn.emberGravity);

    float highest = 0.0f;
    for (int i = 0; i < 600 && ember->currentState == &ember->tossed; ++i) {
        step(ftest::kStep);
        highest = std::min(highest, ember->sprite->y);
    }
    EXPECT_LT(highest, -20.0f) << "the spark rose";
    ASSERT_EQ(ember->currentState, &ember->resting) << "fell out of the view's bottom";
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
    Ember* c = makeEmber(316.0f, 300.0f);
    run(a->tuning().restingTime + 0.05);
    ASSERT_EQ(a->currentState, &a->tossed);
    ASSERT_EQ(c->currentState, &c->tossed);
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
    const Case cases[] = {
        {[](DripTuning& r) { r.fallGravity = 0.0f; }, "a drop falls to the tile that stops it"},
        {[](DripTuning& r) { r.fallGravity = -400.0f; }, "a drop falls to the tile that stops it"},
    };
    for (const Case& c : cases) {
        DripTuning r;
        c.change(r);
        EXPECT_EQ(recordcheck::refusal(r, [](const DripTuning& o) { return ordered(o); }),
                  c.reason);
    }
}

} // namespace
