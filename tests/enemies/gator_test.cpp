// The gator: lurking unseen, surfacing for a hero within 96 px across, the pounce cone, the
// pounce with its splash, and vanishing for 3 s when hit.
#include "enemies/gator.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/record_refusal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
        putHero(x + 50.0f, y - 200.0f);
        step(ftest::kStep);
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

    putHero(300.0f + reach, 400.0f);
    run(0.5);
    EXPECT_EQ(gator->currentState, &gator->submerged);

    putHero(301.0f - reach, 100.0f); // just within reach across, far above
    step(ftest::kStep);
    EXPECT_EQ(gator->currentState, &gator->surfaced);
    EXPECT_EQ(gator->facing, Facing::Left);
    EXPECT_TRUE(playing(gator->sprite, "Gator/Left/Surface"));

    putHero(2000.0f, 400.0f);
    run(2.0);
    EXPECT_EQ(gator->currentState, &gator->surfaced) << "it waits up, however far the hero goes";
    EXPECT_EQ(gator->facing, Facing::Left);
}

TEST_F(GatorTest, PouncesOnlyOnAHeroInTheConeAbove) {
    struct Case {
        float dx, dy;
        bool pounces;
    };
    const float height = GatorTuning{}.coneHeight;
    const Case cases[] = {
        {0.0f, -20.0f, true},   {30.0f, -20.0f, false}, {10.0f, -40.0f, true},
        {0.0f, -height, false}, {0.0f, 20.0f, true},    {-20.0f, 30.0f, true},
        {-30.0f, 30.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        Gator* gator = surfacedGator(300.0f, 400.0f);
        putHero(300.0f + c.dx, 400.0f + c.dy);
        gator->update(ftest::kStep);
        EXPECT_EQ(gator->currentState, c.pounces ? &gator->pounce : &gator->surfaced);
        gator->deactivate();
    }
}

TEST_F(GatorTest, WaitsAMomentAfterSurfacingBeforeItPounces) {
    Gator* gator = makeGator(300.0f, 400.0f);
    putHero(300.0f, 380.0f); // in the cone at once
    step(ftest::kStep);
    ASSERT_EQ(gator->currentState, &gator->surfaced);
    run(gator->tuning().surfacedTime - 0.05);
    EXPECT_EQ(gator->currentState, &gator->surfaced);
    run(0.1);
    EXPECT_EQ(gator->currentState, &gator->pounce);
}

TEST_F(GatorTest, PounceSnapsSplashesAndDivesOnItsTimes) {
    Gator* gator = surfacedGator(300.0f, 400.0f);
    const GatorTuning& tn = gator->tuning();
    putHero(300.0f, 380.0f);
    forgetSounds();
    step(ftest::kStep);
    ASSERT_EQ(gator->currentState, &gator->pounce);
    EXPECT_TRUE(heard("gator"));
    EXPECT_TRUE(playing(gator->sprite, "Gator/Right/Pounce"));
    double pounced = 0.0;
    while (gator->currentState == &gator->pounce && pounced < 2.0) {
        EXPECT_FALSE(heard("splash03"));
        step(ftest::kStep);
        pounced += ftest::kStep;
    }
    EXPECT_NEAR(pounced, tn.pounceTime, 0.04);
    ASSERT_EQ(gator->currentState, &gator->splashdown);
    EXPECT_TRUE(heard("splash03"));
    EXPECT_GT(particles("Particles/Splash"), 0);
    double down = 0.0;
    while (gator->currentState == &gator->splashdown && down < 2.0) {
        step(ftest::kStep);
        down += ftest::kStep;
    }
    EXPECT_NEAR(down, tn.splashdownTime, 0.04);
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
    EXPECT_DOUBLE_EQ(gator->hurtTimer, tn.hitShield);
    EXPECT_DOUBLE_EQ(gator->hurtDuration, tn.hitShield);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);

    putHero(2000.0f, 400.0f);
    run(tn.dyingTime - 0.1);
    EXPECT_EQ(gator->currentState, &gator->dying);
    run(0.2);
    EXPECT_EQ(gator->currentState, &gator->submerged);
    putHero(320.0f, 400.0f);
    step(ftest::kStep);
    EXPECT_EQ(gator->currentState, &gator->surfaced) << "it can surface again";
}

TEST_F(GatorTest, RespawnPutsItBackUnderWhiteAndFacingTheHero) {
    Gator* gator = surfacedGator(300.0f, 400.0f);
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
        GatorTuning r;
        c.change(r);
        EXPECT_EQ(recordcheck::refusal(r, [](const GatorTuning& o) { return ordered(o); }),
                  c.reason);
    }
}

} // namespace
