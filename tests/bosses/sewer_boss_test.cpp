#include "bosses/sewer_boss.h"

#include "bosses/boss_kit.h"
#include "enemies/saw_blade.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"
#include "world/projectile.h"

#include <cmath>

namespace {

using arena::kFloor;

// Arena from x 160 to 480, top 96, floor line 208 (the fixture's floor).
class SewerBossTest : public arena::BossArenaTest {
protected:
    SewerBoss* makeBoss() { return spawnFromMap<SewerBoss>("SewerBoss", 160, 96, 320, 112); }
    Player* hero() { return play->player; }

    // A boss that has come out and is walking; the hero waits high above his path.
    SewerBoss* walkingBoss() {
        makeHero(300.0f, kFloor);
        SewerBoss* boss = makeBoss();
        step();
        hero()->y = 40.0f;
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; }, 5.0));
        return boss;
    }

    HurtResult hit(SewerBoss& boss) {
        boss.hurtTimer = 0.0;
        return boss.hurt(boss.sprite, box(), 2, boss.x, boss.y - 20.0f);
    }
};

TEST_F(SewerBossTest, FactoryBuildsAWaitingBossOverTheArena) {
    SewerBoss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->currentState, &boss->waiting);
    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(boss->hitPoints, 16);
    EXPECT_EQ(boss->randomSeed, SewerBoss::Seed);
    EXPECT_FLOAT_EQ(boss->arenaLeft, 160.0f);
    EXPECT_FLOAT_EQ(boss->arenaRight, 480.0f);
    EXPECT_FLOAT_EQ(boss->arenaTop, 96.0f);
    EXPECT_FLOAT_EQ(boss->arenaBottom, 208.0f);
    step(); // no hero: nothing happens
    EXPECT_EQ(boss->currentState, &boss->waiting);
}

TEST_F(SewerBossTest, FightStartsOnlyWithTheHeroWellInsideTheArena) {
    const struct {
        float hx;
        bool starts;
    } cases[] = {{150.0f, false}, {208.0f, false}, {209.0f, true},
                 {479.0f, true},  {480.0f, false}, {500.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hx);
        clearActors();
        makeHero(c.hx, kFloor);
        SewerBoss* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState == &boss->spawn, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        EXPECT_EQ(hero()->inState(Player::Locked), c.starts);
    }
}

TEST_F(SewerBossTest, IntroLeavesHimUnhurtableUntilReadyThenHeTurnsAndWalks) {
    makeHero(300.0f, kFloor);
    SewerBoss* boss = makeBoss();
    step();
    ASSERT_EQ(boss->currentState, &boss->spawn);
    EXPECT_FLOAT_EQ(boss->x, 416.0f);
    EXPECT_FLOAT_EQ(boss->y, 208.0f);
    EXPECT_EQ(boss->sprite->name, "NinjaBoss/Left/Spawn");
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->stretch; }, 1.5));
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, 16);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->ready; }, 2.5));
    EXPECT_TRUE(boss->hittable);
    EXPECT_TRUE(hero()->inState(Player::Idle));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; }, 1.0));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_EQ(boss->sprite->name, "NinjaBoss/Right/Walk");
}

TEST_F(SewerBossTest, CloseHeroOnHisLevelDrawsAStrikeAndHeTurns) {
    makeHero(300.0f, kFloor);
    SewerBoss* boss = makeBoss();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; }, 5.0));
    hero()->x = boss->x + 10.0f; // ahead, within 32 px, on his floor
    step();
    EXPECT_EQ(boss->currentState, &boss->attack);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);
}

TEST_F(SewerBossTest, WallCycleThrowsThreeStarsThenSlidesOrSpinsBySeed) {
    SewerBoss* boss = walkingBoss();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->jumpToWall; }, 5.0));
    EXPECT_FLOAT_EQ(boss->x, 480.0f);
    EXPECT_FLOAT_EQ(boss->y, 160.0f);
    EXPECT_EQ(boss->facing, Facing::Left);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallThrow; }, 3.0));
    const auto stars = live<Shuriken>();
    ASSERT_EQ(stars.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(stars[i]->vx, -50.0f * static_cast<float>(i + 1));
        // One step of gravity already.
        EXPECT_NEAR(stars[i]->vy, -boss->tuning().volleySpeedY, 6.5f);
        EXPECT_FLOAT_EQ(stars[i]->gravity, boss->tuning().volleyGravity);
        EXPECT_FALSE(stars[i]->collides);
    }
    // The next draw of the seed picks the move; the hero is far (300 vs 480).
    std::uint32_t seed = boss->randomSeed;
    const bool slides = bosskit::nextRandom(seed) >= 0x80000000u;
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->wallThrow; }, 2.5));
    EXPECT_EQ(boss->randomSeed, seed);
    if (slides) {
        EXPECT_EQ(boss->currentState, &boss->wallSlide);
        EXPECT_FLOAT_EQ(boss->slideTargetY, 208.0f - 96.0f); // from the jump height 160
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; }, 3.0));
        EXPECT_FLOAT_EQ(boss->y, 112.0f);
    } else {
        EXPECT_EQ(boss->currentState, &boss->startSpin);
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->endSpin; }, 3.0));
        EXPECT_FLOAT_EQ(boss->x, 160.0f);
        EXPECT_EQ(boss->facing, Facing::Right);
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; }, 3.0));
    }
}

// The perches form a ladder the slides climb, and the top one slides back down to the low perch
// he takes from the floor: the two upper perches are out of the hero's reach, so without the way
// down a boss who had slid up once could never be hit again.
TEST_F(SewerBossTest, WallSlidesClimbThePerchesAndComeBackDownFromTheTop) {
    SewerBoss* boss = walkingBoss();
    const struct {
        float from, to;
    } cases[] = {{kFloor - 48.0f, kFloor - 96.0f},
                 {kFloor - 96.0f, kFloor - 144.0f},
                 {kFloor - 144.0f, kFloor - 48.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        boss->setState(&boss->wallAttack);
        boss->y = c.from;
        boss->setState(&boss->wallSlide);
        EXPECT_FLOAT_EQ(boss->slideTargetY, c.to);
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; }, 3.0));
        EXPECT_FLOAT_EQ(boss->y, c.to);
    }
}

TEST_F(SewerBossTest, HeroNearTheWallAlwaysGetsTheSpin) {
    SewerBoss* boss = walkingBoss();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallThrow; }, 8.0));
    hero()->x = boss->x - 40.0f;    // within 80 px: no slide whatever the draw
    boss->randomSeed = 0x80000000u; // the draw from this seed is a win
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->wallThrow; }, 2.5));
    EXPECT_EQ(boss->currentState, &boss->startSpin);
}

TEST_F(SewerBossTest, HitsCountDownAndEveryFourthKnocksHimDown) {
    SewerBoss* boss = walkingBoss();
    for (int n = 1; n <= 15; ++n) {
        SCOPED_TRACE(n);
        boss->setState(&boss->spin);
        EXPECT_EQ(hit(*boss), HurtResult::Hurt);
        EXPECT_EQ(boss->hitPoints, 16 - n);
        EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().hurtTime);
        EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, boss->tuning().flashTime);
        EXPECT_EQ(boss->currentState == &boss->knockdown, n % 4 == 0);
        // A hit while the hurt timer runs changes nothing.
        EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
        EXPECT_EQ(boss->hitPoints, 16 - n);
    }
    EXPECT_EQ(hit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->deathFall);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, 0);
}

TEST_F(SewerBossTest, KnockdownFallsLandsVanishesAndReturnsWithTwoBlades) {
    SewerBoss* boss = walkingBoss();
    ASSERT_TRUE(runUntil(
        [&] { return boss->currentState == &boss->wallSlide || boss->currentState == &boss->spin; },
        8.0));
    for (int n = 0; n < 4; ++n)
        hit(*boss);
    ASSERT_EQ(boss->currentState, &boss->knockdown);
    EXPECT_FLOAT_EQ(boss->gravity, boss->tuning().fallGravity);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->vanish; }, 3.0));
    EXPECT_FLOAT_EQ(boss->y, 208.0f); // snapped onto the floor's grid line
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(boss->gravity, 0.0f);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->reappear; }, 2.0));
    EXPECT_FLOAT_EQ(boss->y, 208.0f);
    const float x = boss->x;
    EXPECT_TRUE(x == 416.0f || x == 224.0f || x == 320.0f) << x;
    const auto blades = live<SawBlade>();
    ASSERT_EQ(blades.size(), 2u);
    EXPECT_EQ(blades[0]->facing, Facing::Left);
    EXPECT_EQ(blades[1]->facing, Facing::Right);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; }, 1.5));
}

TEST_F(SewerBossTest, DefeatRainsStarsThenClearsThemStoresTheTimeAndReopensTheArena) {
    SewerBoss* boss = walkingBoss();
    play->speedrunRunning = true;
    play->speedrunTime = 321.25;
    for (int n = 0; n < 16; ++n)
        hit(*boss);
    ASSERT_EQ(boss->currentState, &boss->deathFall);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->rain; }, 6.0));
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    run(1.0);
    std::size_t ceiling = 0;
    for (Shuriken* star : live<Shuriken>())
        if (star->collides && star->x >= 160.5f && star->x <= 479.5f)
            ++ceiling;
    EXPECT_GE(ceiling, 20u); // two stars every 0.05 s, the early ones gone on the floor
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; }, 9.0));
    EXPECT_TRUE(live<Shuriken>().empty());
    EXPECT_TRUE(live<SawBlade>().empty());
    EXPECT_EQ(boss->sprite->animation, nullptr);
    EXPECT_TRUE(hero()->inState(Player::Kneel));
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[3], 321.25);
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(runUntil([&] { return !boss->active; }, 6.5));
    EXPECT_EQ(boss->currentState, &boss->finished);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(hero()->inState(Player::KneelStand));
}

TEST_F(SewerBossTest, DownedHeroGetsNoKneelAndTheTimeIsNotStored) {
    SewerBoss* boss = walkingBoss();
    play->speedrunRunning = true;
    play->speedrunTime = 50.0;
    hero()->setState(hero()->state(Player::Dying));
    for (int n = 0; n < 16; ++n)
        hit(*boss);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; }, 20.0));
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[3], 0.0);
    EXPECT_FALSE(hero()->inState(Player::Kneel));
}

} // namespace
