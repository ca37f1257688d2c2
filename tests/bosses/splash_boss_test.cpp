#include "bosses/splash_boss.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using arena::kFloor;

// Arena from x 64 to 576, top 144, floor line 208.
class SplashBossTest : public arena::BossArenaTest {
protected:
    SplashBoss* makeBoss() { return spawnFromMap<SplashBoss>("SplashBoss", 64, 144, 512, 64); }

    Player* placeHero(float hx) {
        Player* hero = play->player ? play->player : makeHero(hx, kFloor);
        hero->x = hx;
        hero->y = kFloor;
        return hero;
    }
    bool heroIn(int id) { return play->player->currentState == play->player->state(id); }

    // The head chasing with its whole shield, the hero at hx.
    SplashBoss* chasing(float hx) {
        placeHero(hx);
        SplashBoss* boss = makeBoss();
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->chase; }, 15.0));
        return boss;
    }

    HurtResult hitOn(SplashBoss& boss, Sprite* sprite) {
        return boss.hurt(sprite, box(), 2, boss.x, boss.y);
    }
    // The x of every tentacle when each one strikes, in striking order.
    std::vector<float> strikeOrder(SplashBoss& boss) {
        std::vector<float> xs;
        for (int i = 0; i < SplashBoss::TentacleCount; ++i) {
            EXPECT_TRUE(runUntil([&] { return boss.currentState == &boss.tentacleStrike; }, 1.0));
            xs.push_back(boss.tentacles[static_cast<std::size_t>(boss.tentacleIndex)]->x);
            run(0.15);
        }
        return xs;
    }
};

TEST_F(SplashBossTest, FactoryBuildsItWaitingWithTentaclesOnTheFloorAndAShield) {
    SplashBoss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->currentState, &boss->waiting);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    EXPECT_FALSE(boss->deactivateOffscreen); // it rises far from a view on the hero
    EXPECT_EQ(boss->head->depth, 65);
    EXPECT_EQ(boss->facing, Facing::Left);
    for (const Sprite* tentacle : boss->tentacles) {
        ASSERT_NE(tentacle, nullptr);
        EXPECT_FLOAT_EQ(tentacle->y, kFloor);
        EXPECT_EQ(tentacle->depth, 64);
    }
    for (const Sprite* bubble : boss->bubbles) {
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->depth, 25);
    }
}

TEST_F(SplashBossTest, IntroStartsWhenTheHeroIsWellInsideTheArena) {
    struct Case {
        float hx;
        bool starts;
    } cases[] = {{112.0f, false}, {113.0f, true}, {575.0f, true}, {576.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hx);
        clearActors();
        placeHero(c.hx);
        SplashBoss* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState == &boss->intro, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        EXPECT_EQ(heroIn(Player::Locked), c.starts);
        if (c.starts) {
            EXPECT_FLOAT_EQ(boss->x, 512.0f);
            EXPECT_FLOAT_EQ(boss->y, kFloor);
        }
    }
}

TEST_F(SplashBossTest, CycleSpreadsTheTentaclesStrikesThemAllAndSurfacesUnderTheHero) {
    placeHero(300.0f);
    play->player->facing = Facing::Right;
    SplashBoss* boss = makeBoss();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->emerge; }, 2.5));
    EXPECT_EQ(boss->head->name, "Archibald/Left/HeadSpawn");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->emergePause; }, 2.5));
    EXPECT_TRUE(heroIn(Player::Idle));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->submerge; }, 1.0));
    // One tentacle in each eighth (63 px) of the arena, on a half pixel.
    std::vector<float> xs;
    for (const Sprite* tentacle : boss->tentacles)
        xs.push_back(tentacle->x);
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k < xs.size(); ++k) {
        const float cellLeft = 64.0f + 63.0f * static_cast<float>(k);
        EXPECT_GE(xs[k], cellLeft + 0.5f);
        EXPECT_LT(xs[k], cellLeft + 63.0f);
        EXPECT_FLOAT_EQ(xs[k] - std::floor(xs[k]), 0.5f);
    }
    std::set<float> struck;
    for (int i = 0; i < SplashBoss::TentacleCount; ++i) {
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->tentacleStrike; }, 1.0));
        const Sprite* tentacle = boss->tentacles[static_cast<std::size_t>(boss->tentacleIndex)];
        struck.insert(tentacle->x);
        EXPECT_EQ(tentacle->name, tentacle->x > 300.0f ? "Archibald/Left/TentacleStrike"
                                                       : "Archibald/Right/TentacleStrike");
        run(0.15);
    }
    EXPECT_EQ(struck.size(), 8u); // each tentacle once
    EXPECT_EQ(boss->currentState, &boss->surface);
    EXPECT_FLOAT_EQ(boss->x, 304.5f);      // the hero's x to the nearest 16, plus a half
    EXPECT_EQ(boss->facing, Facing::Left); // opposite to the hero's facing
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->chase; }, 2.0));
    EXPECT_EQ(boss->facing, Facing::Left); // the hero is left of the head
    EXPECT_EQ(boss->bubblesLeft, SplashBoss::BubbleCount);
    for (const Sprite* bubble : boss->bubbles)
        EXPECT_EQ(bubble->name, "Archibald/BubbleWobble");
}

TEST_F(SplashBossTest, SurfacingPointStaysInsideTheArena) {
    struct Case {
        float hx;
        float x;
    } cases[] = {{70.0f, 88.0f}, {560.0f, 552.0f}, {200.0f, 208.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hx);
        clearActors();
        placeHero(c.hx);
        SplashBoss* boss = makeBoss();
        boss->setState(&boss->surface);
        EXPECT_FLOAT_EQ(boss->x, c.x);
    }
}

TEST_F(SplashBossTest, TheSameSeedGivesTheSameTentacleCycle) {
    auto cycle = [&] {
        clearActors();
        placeHero(300.0f);
        SplashBoss* boss = makeBoss();
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->submerge; }, 6.0));
        return strikeOrder(*boss);
    };
    const std::vector<float> first = cycle();
    EXPECT_EQ(cycle(), first);
    std::vector<float> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(first, sorted); // shuffled, not left to right
}

TEST_F(SplashBossTest, HeadFollowsFasterTheFewerBubblesAreLeft) {
    struct Case {
        int left;
        float limit;
    } cases[] = {{6, 0.0f}, {5, 250.0f}, {3, 750.0f}, {0, 1500.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        clearActors();
        SplashBoss* boss = chasing(300.0f);
        play->player->x = 500.0f;
        boss->bubblesLeft = c.left;
        const float before = boss->x;
        step();
        const double dt = arena::kStep;
        EXPECT_NEAR(boss->chaseStep, c.limit * dt, 1e-4);
        EXPECT_NEAR(boss->x - before, c.limit * dt * dt, 1e-4);
    }
}

TEST_F(SplashBossTest, BubbleHitsPopEvenDuringTheHurtTimeAndNeverCostPoints) {
    SplashBoss* boss = chasing(300.0f);
    boss->hurtTimer = 0.2;
    EXPECT_EQ(hitOn(*boss, boss->bubbles[2]), HurtResult::Hurt);
    EXPECT_EQ(boss->bubblesLeft, SplashBoss::BubbleCount - 1);
    EXPECT_EQ(boss->bubbles[2]->name, "Archibald/BubblePop");
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    // A bubble already popping is no longer part of the shield.
    EXPECT_EQ(hitOn(*boss, boss->bubbles[2]), HurtResult::Ignored);
    EXPECT_EQ(boss->bubblesLeft, SplashBoss::BubbleCount - 1);
    // The head while the hurt timer runs, and a tentacle at any time: nothing.
    EXPECT_EQ(hitOn(*boss, boss->head), HurtResult::Ignored);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(hitOn(*boss, boss->tentacles[0]), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
}

TEST_F(SplashBossTest, EveryHitsPerDiveThPointSendsTheHeadUnderWithAFreshShieldLater) {
    SplashBoss* boss = chasing(300.0f);
    const SplashBossTuning& tn = boss->tuning();
    // Points are counted down to none: the first dive comes after the remainder, or a full count.
    const int first =
        tn.maxHitPoints % tn.hitsPerDive == 0 ? tn.hitsPerDive : tn.maxHitPoints % tn.hitsPerDive;
    for (int n = 1; n <= first; ++n) {
        SCOPED_TRACE(testing::Message()
                     << n << " (maxHitPoints, hitsPerDive, hurtTime, flashTime)");
        boss->hurtTimer = 0.0;
        EXPECT_EQ(hitOn(*boss, boss->head), HurtResult::Hurt);
        EXPECT_EQ(boss->hitPoints, tn.maxHitPoints - n);
        EXPECT_DOUBLE_EQ(boss->hurtTimer, tn.hurtTime);
        EXPECT_DOUBLE_EQ(boss->head->flashTimer, tn.flashTime);
        EXPECT_EQ(boss->currentState == &boss->submerge, n == first);
    }
    for (const Sprite* bubble : boss->bubbles)
        EXPECT_EQ(bubble->name, "Archibald/BubblePop");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->chase; }, 8.0));
    EXPECT_EQ(boss->bubblesLeft, SplashBoss::BubbleCount);
}

TEST_F(SplashBossTest, LastHitKillsAndTheArenaOpens) {
    SplashBoss* boss = chasing(300.0f);
    boss->hitPoints = 1;
    EXPECT_EQ(hitOn(*boss, boss->head), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->dying);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().beatenShieldTime);
    EXPECT_DOUBLE_EQ(boss->head->flashTimer, boss->tuning().beatenFlashTime);
    for (const Sprite* bubble : boss->bubbles)
        EXPECT_EQ(bubble->name, "Archibald/BubblePop");
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; }, 1.6));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(heroIn(Player::Idle));
    EXPECT_FALSE(boss->active);
    // The range logic passing its spawn point again does not wake it.
    boss->activate();
    EXPECT_FALSE(boss->active);
}

} // namespace
