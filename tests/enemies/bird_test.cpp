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
    EXPECT_EQ(bird->currentState, &bird->fly);
    EXPECT_EQ(bird->facing, Facing::Left);
    EXPECT_FLOAT_EQ(bird->velocityX, -100.0f);
    EXPECT_TRUE(playing(bird->sprite, "Bird/Left/Fly"));

    // A respawn while flying restarts Fly from its first frame.
    bird->update(0.5);
    EXPECT_FLOAT_EQ(bird->x, 250.0f);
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
    const Case cases[] = {
        {-300.0f, 0.0f, false},  // level: never
        {-100.0f, 50.0f, false}, // 2 x 50 = 100, not greater
        {-99.0f, 50.0f, true},   // one pixel closer
        {-99.0f, -50.0f, true},  // above counts too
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
    bird->update(0.0);
    ASSERT_EQ(bird->currentState, &bird->startDive);
    EXPECT_EQ(bird->facing, Facing::Left);
    EXPECT_FLOAT_EQ(bird->velocityX, 80.0f) << "backs away from the hero";
    EXPECT_FLOAT_EQ(bird->velocityY, -80.0f);
    EXPECT_TRUE(heard("bird-alert"));
    EXPECT_TRUE(playing(bird->sprite, "Bird/Left/StartDive"));

    // Exactly 0.25 s in the state still waits; the next update dives.
    bird->update(0.125);
    bird->update(0.125);
    bird->update(0.0);
    EXPECT_EQ(bird->currentState, &bird->startDive);
    bird->update(0.01);
    bird->update(0.0);
    ASSERT_EQ(bird->currentState, &bird->dive);
    EXPECT_FLOAT_EQ(bird->velocityX, -200.0f);
    EXPECT_FLOAT_EQ(bird->velocityY, 160.0f);

    // Ahead, it steers at 8 px above the hero's feet; behind, it levels out.
    const float y = bird->y;
    bird->update(0.0);
    EXPECT_FLOAT_EQ(bird->velocityY, (252.0f - y) * 3.5f);
    putHero(bird->x + 10.0f, 260.0f);
    const float before = bird->velocityY;
    bird->update(0.1);
    EXPECT_NEAR(bird->velocityY, before - before * 0.35f, 1e-3f);
    EXPECT_EQ(bird->currentState, &bird->dive);
}

TEST_F(BirdTest, AnyHitKillsOnceWithABlipAndAnExplosion) {
    Bird* bird = makeBird(400.0f, 200.0f);
    bird->activate();
    EXPECT_EQ(strike(*bird), HurtResult::Killed);
    EXPECT_EQ(bird->currentState, &bird->dead);
    EXPECT_FALSE(bird->active);
    EXPECT_DOUBLE_EQ(bird->hurtTimer, 0.2);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_EQ(strike(*bird), HurtResult::Killed);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1) << "a second hit changes nothing";
}

} // namespace
