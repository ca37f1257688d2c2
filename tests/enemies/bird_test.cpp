// The bird: its flight towards the hero, the dive trigger, the draw-back and dive, and death.
#include "enemies/bird.h"
#include "tests/enemies/foes_fixture.h"

#include <gtest/gtest.h>

namespace {

class BirdTest : public ftest::FoeTest {
protected:
    Bird* makeBird(float x, float y) {
        Bird* bird = spawnFromMap<Bird>(
            "Bird", object("Bird", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        EXPECT_NE(bird, nullptr);
        return bird;
    }
};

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
    const Case cases[] = {
        {-300.0f, 0.0f, false},      // level: never
        {edge, 50.0f, false},        // just as steep, not steeper
        {edge + 1.0f, 50.0f, true},  // one pixel closer
        {edge + 1.0f, -50.0f, true}, // above counts too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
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
    bird->update(0.01);
    bird->update(0.0);
    ASSERT_EQ(bird->currentState, &bird->dive);
    EXPECT_FLOAT_EQ(bird->velocityX, -tn.diveSpeedX);
    EXPECT_FLOAT_EQ(bird->velocityY, tn.diveSpeedY);

    // Ahead, it steers at a point above the hero's feet; behind, it levels out.
    const float y = bird->y;
    bird->update(0.0);
    EXPECT_FLOAT_EQ(bird->velocityY, (260.0f - tn.diveAimAbove - y) * tn.diveSteer);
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
    EXPECT_EQ(strike(*bird), HurtResult::Killed);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1) << "a second hit changes nothing";
}

} // namespace
