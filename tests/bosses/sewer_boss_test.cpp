#include "bosses/sewer_boss.h"

#include "bosses/boss_kit.h"
#include "enemies/saw_blade.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>
#include <functional>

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
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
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
    EXPECT_FLOAT_EQ(boss->x, 480.0f - boss->tuning().standWallGap);
    EXPECT_FLOAT_EQ(boss->y, 208.0f);
    EXPECT_EQ(boss->sprite->name, "NinjaBoss/Left/Spawn");
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->stretch; }, 1.5));
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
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
    hero()->x = boss->x + 0.5f * boss->tuning().strikeReach; // ahead, within reach, on his floor
    step();
    EXPECT_EQ(boss->currentState, &boss->attack);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);
}

TEST_F(SewerBossTest, WallCycleThrowsThreeStarsThenSlidesOrSpinsBySeed) {
    SewerBoss* boss = walkingBoss();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->jumpToWall; }, 5.0));
    EXPECT_FLOAT_EQ(boss->x, 480.0f);
    EXPECT_FLOAT_EQ(boss->y, 208.0f - boss->tuning().lowPerch);
    EXPECT_EQ(boss->facing, Facing::Left);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallThrow; }, 3.0));
    const auto stars = live<Shuriken>();
    const auto& speeds = boss->tuning().volleySpeeds;
    ASSERT_EQ(stars.size(), std::size(speeds)) << "volleySpeeds";
    for (std::size_t i = 0; i < stars.size(); ++i) {
        SCOPED_TRACE("volleySpeeds, volleySpeedY, volleyGravity");
        EXPECT_FLOAT_EQ(stars[i]->vx, -speeds[i]);
        // One step of gravity already.
        EXPECT_NEAR(stars[i]->vy, -boss->tuning().volleySpeedY,
                    1.1f * boss->tuning().volleyGravity / 60.0f);
        EXPECT_FLOAT_EQ(stars[i]->gravity, boss->tuning().volleyGravity);
        EXPECT_FALSE(stars[i]->collides);
    }
    // The next draw of the seed picks the move; the hero is far (300 vs 480).
    std::uint32_t seed = boss->randomSeed;
    const bool slides = bosskit::nextRandom(seed) >= boss->tuning().slideDrawFrom;
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->wallThrow; }, 2.5));
    EXPECT_EQ(boss->randomSeed, seed);
    if (slides) {
        EXPECT_EQ(boss->currentState, &boss->wallSlide);
        // From the low perch he leapt to, up to the middle one.
        EXPECT_FLOAT_EQ(boss->slideTargetY, 208.0f - boss->tuning().midPerch);
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; }, 3.0));
        EXPECT_FLOAT_EQ(boss->y, 208.0f - boss->tuning().midPerch);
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
    const SewerBossTuning& tn = boss->tuning();
    const struct {
        float from, to;
    } cases[] = {{kFloor - tn.lowPerch, kFloor - tn.midPerch},
                 {kFloor - tn.midPerch, kFloor - tn.topPerch},
                 {kFloor - tn.topPerch, kFloor - tn.lowPerch}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from << " (lowPerch, midPerch, topPerch, midPerchFrom, topPerchFrom)");
        boss->setState(&boss->wallAttack);
        boss->y = c.from;
        boss->setState(&boss->wallSlide);
        EXPECT_FLOAT_EQ(boss->slideTargetY, c.to);
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; }, 3.0));
        EXPECT_FLOAT_EQ(boss->y, c.to);
    }
}

// His signature moves against the members that shape them (named in each row's label).
TEST_F(SewerBossTest, SignatureMovesFollowTheirRecord) {
    const SewerBossTuning tn;
    const float left = 160.0f, right = 480.0f;
    struct Row {
        const char* label;
        std::function<void(SewerBoss&)> check;
    };
    const Row rows[] = {
        {"spin across the room (spinSpeed, spinWallGap)",
         [&](SewerBoss& boss) {
             boss.facing = Facing::Left;
             boss.x = right;
             boss.y = kFloor;
             boss.setState(&boss.spin);
             float before = boss.x;
             int steps = 0;
             while (boss.currentState == &boss.spin && steps < 600) {
                 before = boss.x;
                 step();
                 ++steps;
                 if (boss.currentState == &boss.spin) {
                     ASSERT_NEAR(before - boss.x, tn.spinSpeed / 60.0f, 0.01f * tn.spinSpeed);
                 }
             }
             ASSERT_EQ(boss.currentState, &boss.endSpin) << "never turned";
             // He turns past the room's middle, short of the far wall.
             EXPECT_LT(tn.spinWallGap, 0.5f * (right - left));
             // He turned on the step that brought him within the gap of the wall.
             EXPECT_GT(before - tn.spinWallGap, left);
             EXPECT_LE(before - tn.spinSpeed / 60.0f - tn.spinWallGap, left + 0.01f);
             EXPECT_FLOAT_EQ(boss.x, left);
             EXPECT_EQ(boss.facing, Facing::Right);
             // The crossing takes the room's width less the gap at his speed.
             EXPECT_NEAR(steps / 60.0, (right - left - tn.spinWallGap) / tn.spinSpeed, 2.0 / 60.0);
         }},
        {"walk to the wall (walkSpeed, walkAcceleration, wallJumpFrom, lowPerch)",
         [&](SewerBoss& boss) {
             boss.facing = Facing::Right;
             boss.x = 0.5f * (left + right);
             boss.setState(&boss.walk);
             float fastest = 0.0f;
             float last = boss.x;
             ASSERT_TRUE(runUntil(
                 [&] {
                     if (boss.currentState != &boss.walk)
                         return true;
                     last = std::max(last, boss.x);
                     fastest = std::max(fastest, boss.velocityX);
                     return false;
                 },
                 5.0));
             EXPECT_EQ(boss.currentState, &boss.jumpToWall);
             // He gathers speed up to his walk's and leaps from wallJumpFrom before the wall.
             EXPECT_FLOAT_EQ(fastest, tn.walkSpeed);
             // (His step's move comes after his choice: he leaps from the first spot past it.)
             EXPECT_GE(last, right - tn.wallJumpFrom);
             EXPECT_LT(last, right - tn.wallJumpFrom + tn.walkSpeed / 60.0f + 0.01f);
             EXPECT_FLOAT_EQ(boss.x, right);
             EXPECT_FLOAT_EQ(boss.y, kFloor - tn.lowPerch);
         }},
        {"slide up a perch (midPerch, slideRate, wallSlideTime)",
         [&](SewerBoss& boss) {
             boss.x = right;
             boss.y = kFloor - tn.lowPerch;
             boss.setState(&boss.wallSlide);
             double seconds = 0.0;
             ASSERT_TRUE(runUntil(
                 [&] {
                     seconds += 1.0 / 60.0;
                     return boss.currentState == &boss.wallAttack;
                 },
                 5.0));
             EXPECT_FLOAT_EQ(boss.y, kFloor - tn.midPerch);
             // After its pause the slide closes slideRate / 60 of its gap each step down to a
             // pixel, then slideRate / 60 px a step.
             const double share = tn.slideRate / 60.0;
             const double gap = tn.midPerch - tn.lowPerch;
             const double sliding = (std::log(gap) / -std::log(1.0 - share) + 1.0 / share) / 60.0;
             EXPECT_NEAR(seconds, tn.wallSlideTime + sliding, 0.2 * sliding + 3.0 / 60.0);
         }},
        {"knock-down comes back at a wall's stand spot (hitsPerKnockdown, standWallGap, "
         "reappearRightBelow)",
         [&](SewerBoss& boss) {
             boss.randomSeed = 1u; // its next two draws: the vanish's facing, the spot
             std::uint32_t seed = boss.randomSeed;
             bosskit::nextRandom(seed);
             const std::uint32_t spot = bosskit::nextRandom(seed);
             // Every hitsPerKnockdown-th point lost, counted down to none.
             const int first = tn.maxHitPoints % tn.hitsPerKnockdown == 0
                                   ? tn.hitsPerKnockdown
                                   : tn.maxHitPoints % tn.hitsPerKnockdown;
             for (int n = 0; n < first; ++n)
                 hit(boss);
             ASSERT_EQ(boss.currentState, &boss.knockdown);
             ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.reappear; }, 5.0));
             const float expected = spot < tn.reappearRightBelow  ? right - tn.standWallGap
                                    : spot < tn.reappearLeftBelow ? left + tn.standWallGap
                                                                  : 0.5f * (left + right);
             EXPECT_FLOAT_EQ(boss.x, expected);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        clearActors();
        SewerBoss* boss = walkingBoss();
        hero()->x = 0.5f * (left + right);
        boss->velocityX = boss->velocityY = boss->gravity = 0.0f;
        row.check(*boss);
    }
}

TEST_F(SewerBossTest, HeroNearTheWallAlwaysGetsTheSpin) {
    SewerBoss* boss = walkingBoss();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallThrow; }, 8.0));
    // Within slideHeroDistance: no slide whatever the draw.
    hero()->x = boss->x - 0.5f * boss->tuning().slideHeroDistance;
    boss->randomSeed = 0x80000000u; // the draw from this seed is a win
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->wallThrow; }, 2.5));
    EXPECT_EQ(boss->currentState, &boss->startSpin);
}

TEST_F(SewerBossTest, HitsCountDownAndEveryFourthKnocksHimDown) {
    SewerBoss* boss = walkingBoss();
    const SewerBossTuning& tn = boss->tuning();
    for (int n = 1; n < tn.maxHitPoints; ++n) {
        SCOPED_TRACE(testing::Message() << n << " (maxHitPoints, hitsPerKnockdown)");
        boss->setState(&boss->spin);
        EXPECT_EQ(hit(*boss), HurtResult::Hurt);
        EXPECT_EQ(boss->hitPoints, tn.maxHitPoints - n);
        EXPECT_DOUBLE_EQ(boss->hurtTimer, tn.hurtTime);
        EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, tn.flashTime);
        EXPECT_EQ(boss->currentState == &boss->knockdown,
                  (tn.maxHitPoints - n) % tn.hitsPerKnockdown == 0);
        // A hit while the hurt timer runs changes nothing.
        EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
        EXPECT_EQ(boss->hitPoints, tn.maxHitPoints - n);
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
    for (int n = 0; n < boss->tuning().maxHitPoints % boss->tuning().hitsPerKnockdown +
                            boss->tuning().hitsPerKnockdown;
         ++n)
        hit(*boss);
    ASSERT_EQ(boss->currentState, &boss->knockdown) << "hitsPerKnockdown";
    EXPECT_FLOAT_EQ(boss->gravity, boss->tuning().fallGravity);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->vanish; }, 3.0));
    EXPECT_FLOAT_EQ(boss->y, 208.0f); // snapped onto the floor's grid line
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(boss->gravity, 0.0f);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->reappear; }, 2.0));
    EXPECT_FLOAT_EQ(boss->y, 208.0f);
    const float x = boss->x;
    const float gap = boss->tuning().standWallGap;
    EXPECT_TRUE(x == 480.0f - gap || x == 160.0f + gap || x == 320.0f) << x << " (standWallGap)";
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
    for (int n = 0; n < boss->tuning().maxHitPoints; ++n)
        hit(*boss);
    ASSERT_EQ(boss->currentState, &boss->deathFall);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->rain; }, 6.0));
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    run(1.0);
    std::size_t ceiling = 0;
    for (Shuriken* star : live<Shuriken>())
        if (star->collides && star->x >= 160.5f && star->x <= 479.5f)
            ++ceiling;
    // rainStarsPerDrop every rainDropStep s for a second; the early ones are gone on the floor.
    EXPECT_GE(static_cast<double>(ceiling),
              0.5 * boss->tuning().rainStarsPerDrop / boss->tuning().rainDropStep)
        << "rainStarsPerDrop, rainDropStep";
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
    for (int n = 0; n < boss->tuning().maxHitPoints; ++n)
        hit(*boss);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; }, 20.0));
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[3], 0.0);
    EXPECT_FALSE(hero()->inState(Player::Kneel));
}

} // namespace
