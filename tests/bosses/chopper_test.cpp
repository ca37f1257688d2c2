#include "bosses/chopper.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"

#include <algorithm>

namespace {

using arena::kFloor;

// The arena of the office boss tests: x 32 to 608, top 48, floor line 208.
class ChopperTest : public arena::BossArenaTest {
protected:
    static constexpr float Left = 32.0f;
    static constexpr float Right = 608.0f;

    Chopper* makeChopper() {
        const float arenaRect[4] = {Left, 48.0f, Right, kFloor};
        return play->spawn<Chopper>(arenaRect);
    }
};

TEST_F(ChopperTest, RisesFromBelowTheFloorWithAnOvershootAndBreaksTheWindows) {
    makeHero(200.0f, kFloor);
    for (const char* name : {"Windows 1", "Windows 2"})
        addLayer(name, true);
    for (const char* name : {"Windows 1B", "Windows 2B"})
        addLayer(name, false);
    Chopper* chopper = makeChopper();
    EXPECT_FLOAT_EQ(chopper->x, 320.0f);
    run(1.9);
    EXPECT_FLOAT_EQ(chopper->y, kFloor + 80.0f);
    float highest = chopper->y;
    ASSERT_TRUE(runUntil(
        [&] {
            highest = std::min(highest, chopper->y);
            return chopper->currentState == &chopper->windowBurst;
        },
        2.5));
    EXPECT_LT(highest, kFloor - 88.0f); // the overshoot
    EXPECT_FLOAT_EQ(chopper->y, kFloor - 88.0f);
    EXPECT_EQ(chopper->leftGunSprite->name, "Particles/MuzzleFlash");
    EXPECT_GT(play->particles.particles.size(), 0u);

    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->reposition; }, 1.5));
    EXPECT_FALSE(map().findLayer("Windows 1")->visible);
    EXPECT_FALSE(map().findLayer("Windows 2")->visible);
    EXPECT_TRUE(map().findLayer("Windows 1B")->visible);
    EXPECT_TRUE(map().findLayer("Windows 2B")->visible);
    EXPECT_EQ(chopper->leftGunSprite->animation, nullptr);
}

TEST_F(ChopperTest, StrafeSweepsAwayFromTheLastTargetWithEightFloorBlasts) {
    makeHero(500.0f, kFloor);
    Chopper* chopper = makeChopper();
    chopper->y = kFloor - 88.0f;
    chopper->setState(&chopper->reposition);
    EXPECT_FLOAT_EQ(chopper->moveTargetX, Right - 16.0f); // to the hero's side
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->strafe; }, 2.0));
    EXPECT_FLOAT_EQ(chopper->moveTargetX, Left + 16.0f); // then away from it
    const auto blasts = live<ChopperBullet>();
    ASSERT_EQ(blasts.size(), 8u);
    const float span = (Right - 16.0f) - (Left + 16.0f);
    const int steps[8] = {0, 1, 3, 4, 5, 6, 8, 9};
    for (std::size_t i = 0; i < blasts.size(); ++i) {
        const float f = static_cast<float>(steps[i]) / 9.0f;
        EXPECT_NEAR(blasts[i]->x, (Right - 16.0f) - span * f, 0.01f);
        EXPECT_FLOAT_EQ(blasts[i]->y, kFloor - 16.0f);
        EXPECT_NEAR(blasts[i]->delay, f * chopper->tuning().strafeDelayStep, 1e-6);
        EXPECT_DOUBLE_EQ(blasts[i]->lockTime, chopper->tuning().strafeLockTime);
    }
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->track; }, 1.5));
    EXPECT_FLOAT_EQ(chopper->x, Left + 16.0f);
    EXPECT_EQ(chopper->rightGunSprite->animation, nullptr);
}

TEST_F(ChopperTest, BarrageRingsTheHeroAndKeepsItsTimerAcrossVisits) {
    Player* hero = makeHero(300.0f, kFloor);
    Chopper* chopper = makeChopper();
    chopper->y = kFloor - 88.0f;
    chopper->fireTimer = -0.5; // left over from an earlier visit
    chopper->setState(&chopper->barrage);
    step();
    auto blasts = live<ChopperBullet>();
    ASSERT_EQ(blasts.size(), 1u); // at once on entry
    EXPECT_NEAR(std::hypot(blasts[0]->x - hero->x, blasts[0]->y - (hero->y - 32.0f)), 16.0f, 0.01f);
    EXPECT_DOUBLE_EQ(blasts[0]->delay, 0.0);
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->reposition; }, 2.0));
    EXPECT_EQ(live<ChopperBullet>().size(), 8u); // one every 0.2 s over 1.5 s
}

TEST_F(ChopperTest, DepartsToTheCentreAndSinksOutOfSight) {
    makeHero(300.0f, kFloor);
    Chopper* chopper = makeChopper();
    chopper->x = 500.0f;
    chopper->y = kFloor - 88.0f;
    chopper->setState(&chopper->depart);
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->sink; }, 10.0));
    run(3.1);
    EXPECT_NEAR(chopper->y, kFloor + 80.0f, 0.01f);
    EXPECT_TRUE(inScene(chopper));
    EXPECT_EQ(chopper->hurt(chopper->bodySprite, box(), 2, 0, 0), HurtResult::Ignored);
}

TEST_F(ChopperTest, BlastWaitsShowsItsReticleBlastsAndCollapsesInPlace) {
    ChopperBullet* now = play->spawn<ChopperBullet>(100.0f, 150.0f, 0.0, 0.1);
    ChopperBullet* later = play->spawn<ChopperBullet>(200.0f, 150.0f, 0.3, 0.1);
    step();
    EXPECT_EQ(now->sprite->name, "Bullets/Reticle");
    EXPECT_EQ(later->sprite->animation, nullptr);
    ASSERT_TRUE(runUntil([&] { return now->currentState == &now->blast; }, 0.5));
    EXPECT_EQ(now->sprite->name, "Sniper/Blast");
    ASSERT_TRUE(runUntil([&] { return now->currentState == &now->collapse; }, 1.0));
    EXPECT_FLOAT_EQ(now->x, 100.0f);
    EXPECT_FLOAT_EQ(now->y, 150.0f);
    ASSERT_TRUE(runUntil([&] { return !inScene(now); }, 2.0));
    EXPECT_TRUE(inScene(later));
}

} // namespace
