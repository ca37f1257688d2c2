#include "bosses/sewer_boss.h"

#include "bosses/boss_kit.h"
#include "enemies/saw_blade.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/distinct_record.h"
#include "tests/support/spawn.h"
#include "world/component.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace {

using arena::kFloor;

// Arena from x 160 to 480, top 96, floor line 208 (the fixture's floor).
class SewerBossTest : public arena::BossArenaTest {
protected:
    // Beyond a move's own time, the bound of a wait for its end: a step or two, and the cycle of
    // a picture the move waits for.
    static constexpr double kMargin = 1.0;

    SewerBoss* makeBoss() { return spawnFromMap<SewerBoss>("SewerBoss", 160, 96, 320, 112); }
    SewerBoss* makeBoss(const SewerBossTuning& t) {
        return testsupport::spawnWithRecord<SewerBoss>(
            *play, testsupport::mapObject("SewerBoss", "Enemy", 160, 96, 320, 112), t);
    }
    Player* hero() { return play->player; }
    // The time from the hero's step in to the boss's first walk.
    static double introTime(const SewerBossTuning& t) {
        return t.spawnTime + t.stretchTime + t.readyTime + kMargin;
    }

    // A boss that has come out and is walking; the hero waits high above his path.
    SewerBoss* walkingBoss(const SewerBossTuning& t = {}) {
        makeHero(300.0f, kFloor);
        SewerBoss* boss = makeBoss(t);
        step();
        hero()->y = 40.0f;
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; }, introTime(t)));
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
    // The hero's x: outside the arena, up to wakeGap px past its left edge, then in it.
    const struct {
        float hx;
        bool fromWake; // hx counted from the wake line, arenaLeft + wakeGap
        bool starts;
    } cases[] = {{150.0f, false, false}, {0.0f, true, false},    {1.0f, true, true},
                 {479.0f, false, true},  {480.0f, false, false}, {500.0f, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.hx << (c.fromWake ? " past the wake line (wakeGap)" : ""));
        clearActors();
        SewerBoss* boss = makeBoss();
        makeHero(c.fromWake ? boss->arenaLeft + boss->tuning().wakeGap + c.hx : c.hx, kFloor);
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
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->stretch; },
                         boss->tuning().spawnTime + kMargin));
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->ready; },
                         boss->tuning().stretchTime + kMargin));
    EXPECT_TRUE(boss->hittable);
    EXPECT_TRUE(hero()->inState(Player::Idle));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; },
                         boss->tuning().readyTime + kMargin));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_EQ(boss->sprite->name, "NinjaBoss/Right/Walk");
}

TEST_F(SewerBossTest, CloseHeroOnHisLevelDrawsAStrikeAndHeTurns) {
    makeHero(300.0f, kFloor);
    SewerBoss* boss = makeBoss();
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->walk; }, introTime(boss->tuning())));
    hero()->x = boss->x + 0.5f * boss->tuning().strikeReach; // ahead, within reach, on his floor
    step();
    EXPECT_EQ(boss->currentState, &boss->attack);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);
}

TEST_F(SewerBossTest, WallCycleThrowsThreeStarsThenSlidesOrSpinsBySeed) {
    SewerBoss* boss = walkingBoss();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->jumpToWall; },
                         kMargin + 320.0f / boss->tuning().walkSpeed));
    EXPECT_FLOAT_EQ(boss->x, 480.0f);
    EXPECT_FLOAT_EQ(boss->y, 208.0f - boss->tuning().lowPerch);
    EXPECT_EQ(boss->facing, Facing::Left);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallThrow; },
                         boss->tuning().wallAttackTime + kMargin));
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
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->wallThrow; },
                         boss->tuning().wallThrowTime + kMargin));
    EXPECT_EQ(boss->randomSeed, seed);
    if (slides) {
        EXPECT_EQ(boss->currentState, &boss->wallSlide);
        // From the low perch he leapt to, up to the middle one.
        EXPECT_FLOAT_EQ(boss->slideTargetY, 208.0f - boss->tuning().midPerch);
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; },
                             boss->tuning().wallSlideTime + 1.0 + kMargin));
        EXPECT_FLOAT_EQ(boss->y, 208.0f - boss->tuning().midPerch);
    } else {
        EXPECT_EQ(boss->currentState, &boss->startSpin);
        ASSERT_TRUE(
            runUntil([&] { return boss->currentState == &boss->endSpin; },
                     boss->tuning().startSpinTime + 320.0f / boss->tuning().spinSpeed + kMargin));
        EXPECT_FLOAT_EQ(boss->x, 160.0f);
        EXPECT_EQ(boss->facing, Facing::Right);
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; }, kMargin));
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
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; },
                             tn.wallSlideTime + 1.0 + kMargin));
        EXPECT_FLOAT_EQ(boss->y, c.to);
    }
}

// A record where no two members of a kind share a value, its orderings kept: a member read in
// the place of another then moves the move that reads it.
SewerBossTuning distinctTuning() {
    SewerBossTuning t;
    t.spawnTime = 1.07;
    t.stretchTime = 1.86;
    t.attackTime = 0.86;
    t.wallAttackTime = 0.21;
    t.wallThrowTime = 1.7;
    t.wallSlideTime = 0.32;
    t.startSpinTime = 0.28;
    t.reappearTime = 0.75;
    t.laughStartTime = 0.84;
    t.rainTime = 6.6;
    t.rainRiseTime = 8.3;
    t.rainDropsUntil = 6.1;
    t.dyingTime = 1.5;
    t.readyTime = 0.9;
    t.vanishTime = 1.3;
    t.deathVanishTime = 1.45;
    t.hurtTime = 0.33;
    t.flashTime = 0.27;
    t.dyingFlashTime = 2.1;
    t.rainDropStep = 0.055;
    t.walkSpeed = 122.0f;
    t.maxFallSpeed = 520.0f;
    t.fallSpeedX = 86.0f;
    t.spinSpeed = 470.0f;
    t.volleySpeeds[0] = 54.0f;
    t.volleySpeeds[1] = 96.0f;
    t.volleySpeeds[2] = 158.0f;
    t.volleySpeedY = 190.0f;
    t.walkAcceleration = 300.0f;
    t.fallGravity = 560.0f;
    t.volleyGravity = 340.0f;
    t.rainGravity = 320.0f;
    t.fallBrake = 1.75f;
    t.slideRate = 10.7f;
    t.maxHitPoints = 17;
    t.hitsPerKnockdown = 5;
    t.rainStarsPerDrop = 3;
    t.wakeGap = 44.0f;
    t.standWallGap = 68.0f;
    t.spinWallGap = 60.0f;
    t.wallJumpFrom = 30.0f;
    t.strikeReach = 34.0f;
    t.strikeHeight = 36.0f;
    t.lowPerch = 46.0f;
    t.midPerch = 100.0f;
    t.topPerch = 140.0f;
    t.midPerchFrom = 66.0f;
    t.topPerchFrom = 124.0f;
    t.slideHeroDistance = 84.0f;
    t.laughRise = 62.0;
    t.rainRise = 35.0;
    t.reappearRightBelow = 0x30000000u;
    t.reappearLeftBelow = 0x90000000u;
    t.slideDrawFrom = 0x70000000u;
    return t;
}

TEST(SewerBossRecord, TheSecondRecordTellsEveryMemberApartAndKeepsTheOrderings) {
    const SewerBossTuning t = distinctTuning();
    recordcheck::expectDistinct<double>({{"spawnTime", t.spawnTime},
                                         {"stretchTime", t.stretchTime},
                                         {"attackTime", t.attackTime},
                                         {"wallAttackTime", t.wallAttackTime},
                                         {"wallThrowTime", t.wallThrowTime},
                                         {"wallSlideTime", t.wallSlideTime},
                                         {"startSpinTime", t.startSpinTime},
                                         {"reappearTime", t.reappearTime},
                                         {"laughStartTime", t.laughStartTime},
                                         {"rainTime", t.rainTime},
                                         {"rainRiseTime", t.rainRiseTime},
                                         {"rainDropsUntil", t.rainDropsUntil},
                                         {"dyingTime", t.dyingTime},
                                         {"readyTime", t.readyTime},
                                         {"vanishTime", t.vanishTime},
                                         {"deathVanishTime", t.deathVanishTime},
                                         {"hurtTime", t.hurtTime},
                                         {"flashTime", t.flashTime},
                                         {"dyingFlashTime", t.dyingFlashTime},
                                         {"rainDropStep", t.rainDropStep}});
    recordcheck::expectDistinct<double>({{"wakeGap", t.wakeGap},
                                         {"standWallGap", t.standWallGap},
                                         {"spinWallGap", t.spinWallGap},
                                         {"wallJumpFrom", t.wallJumpFrom},
                                         {"strikeReach", t.strikeReach},
                                         {"strikeHeight", t.strikeHeight},
                                         {"lowPerch", t.lowPerch},
                                         {"midPerch", t.midPerch},
                                         {"topPerch", t.topPerch},
                                         {"midPerchFrom", t.midPerchFrom},
                                         {"topPerchFrom", t.topPerchFrom},
                                         {"slideHeroDistance", t.slideHeroDistance},
                                         {"laughRise", t.laughRise},
                                         {"rainRise", t.rainRise}});
    recordcheck::expectDistinct<float>({{"walkSpeed", t.walkSpeed},
                                        {"maxFallSpeed", t.maxFallSpeed},
                                        {"fallSpeedX", t.fallSpeedX},
                                        {"spinSpeed", t.spinSpeed},
                                        {"volleySpeeds[0]", t.volleySpeeds[0]},
                                        {"volleySpeeds[1]", t.volleySpeeds[1]},
                                        {"volleySpeeds[2]", t.volleySpeeds[2]},
                                        {"volleySpeedY", t.volleySpeedY}});
    recordcheck::expectDistinct<float>({{"walkAcceleration", t.walkAcceleration},
                                        {"fallGravity", t.fallGravity},
                                        {"volleyGravity", t.volleyGravity},
                                        {"rainGravity", t.rainGravity}});
    recordcheck::expectDistinct<float>({{"fallBrake", t.fallBrake}, {"slideRate", t.slideRate}});
    recordcheck::expectDistinct<int>({{"maxHitPoints", t.maxHitPoints},
                                      {"hitsPerKnockdown", t.hitsPerKnockdown},
                                      {"rainStarsPerDrop", t.rainStarsPerDrop}});
    recordcheck::expectDistinct<std::uint32_t>({{"reappearRightBelow", t.reappearRightBelow},
                                                {"reappearLeftBelow", t.reappearLeftBelow},
                                                {"slideDrawFrom", t.slideDrawFrom}});
    recordcheck::expectOrdered(t, [](const SewerBossTuning& r) { return ordered(r); });
}

// His signature moves against the members that shape them (named in each row's label), on the
// shipped record and on the second one; both sides of a mirrored move are driven.
class SewerBossMoves : public SewerBossTest, public testing::WithParamInterface<bool> {
protected:
    // A wait by runUntil counts its first look and the step that shows the change besides the
    // steps of a state that leaves on the step after its time: up to 4 steps over it.
    static void expectLasted(int steps, double seconds) {
        EXPECT_NEAR(steps / 60.0, seconds + 2.0 / 60.0, 2.0 / 60.0);
    }
    SewerBossTuning record() const { return GetParam() ? distinctTuning() : SewerBossTuning{}; }
};

TEST_P(SewerBossMoves, SignatureMovesFollowTheirRecord) {
    const SewerBossTuning tn = record();
    const float left = 160.0f, right = 480.0f;
    struct Row {
        const char* label;
        std::function<void(SewerBoss&)> check;
    };
    // The spin from one wall to the other: it turns on the step that brings him within the gap.
    const auto spinFrom = [&](SewerBoss& boss, Facing side) {
        const float d = side == Facing::Left ? -1.0f : 1.0f;
        const float from = side == Facing::Left ? right : left;
        const float to = side == Facing::Left ? left : right;
        boss.facing = side;
        boss.x = from;
        boss.y = kFloor;
        boss.setState(&boss.startSpin);
        int waited = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                ++waited;
                return boss.currentState == &boss.spin;
            },
            tn.startSpinTime + kMargin));
        expectLasted(waited, tn.startSpinTime);
        float before = boss.x;
        int steps = 0;
        while (boss.currentState == &boss.spin && steps < 600) {
            before = boss.x;
            step();
            ++steps;
            if (boss.currentState == &boss.spin) {
                ASSERT_NEAR((boss.x - before) * d, tn.spinSpeed / 60.0f, 0.01f * tn.spinSpeed);
            }
        }
        ASSERT_EQ(boss.currentState, &boss.endSpin) << "never turned";
        EXPECT_LT(tn.spinWallGap, 0.5f * (right - left));
        EXPECT_GT((to - before) * d, tn.spinWallGap);
        EXPECT_LE((to - before) * d - tn.spinSpeed / 60.0f - tn.spinWallGap, 0.01f);
        EXPECT_FLOAT_EQ(boss.x, to);
        EXPECT_EQ(boss.facing, side == Facing::Left ? Facing::Right : Facing::Left);
        EXPECT_NEAR(steps / 60.0, (right - left - tn.spinWallGap) / tn.spinSpeed, 2.0 / 60.0);
    };
    const auto walkTo = [&](SewerBoss& boss, Facing side) {
        const float d = side == Facing::Left ? -1.0f : 1.0f;
        const float wall = side == Facing::Left ? left : right;
        boss.facing = side;
        boss.x = 0.5f * (left + right);
        hero()->y = 40.0f;
        boss.setState(&boss.walk);
        float fastest = 0.0f;
        float last = boss.x;
        int steps = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                if (boss.currentState != &boss.walk)
                    return true;
                ++steps;
                last = boss.x;
                fastest = std::max(fastest, boss.velocityX * d);
                return false;
            },
            kMargin + (right - left) / tn.walkSpeed));
        EXPECT_EQ(boss.currentState, &boss.jumpToWall);
        EXPECT_FLOAT_EQ(fastest, tn.walkSpeed);
        // Gathering speed at walkAcceleration: the first steps' speeds.
        EXPECT_GE(steps, static_cast<int>(tn.walkSpeed / tn.walkAcceleration * 60.0f));
        // (His step's move comes after his choice: he leaps from the first spot past it.)
        EXPECT_GE((last - wall) * -d, tn.wallJumpFrom - tn.walkSpeed / 60.0f - 0.01f);
        EXPECT_LT((last - wall) * -d, tn.wallJumpFrom + 0.01f);
        EXPECT_FLOAT_EQ(boss.x, wall);
        EXPECT_FLOAT_EQ(boss.y, kFloor - tn.lowPerch);
    };
    const auto strikeAt = [&](SewerBoss& boss, Facing side) {
        const float d = side == Facing::Left ? -1.0f : 1.0f;
        boss.facing = side;
        boss.x = 0.5f * (left + right);
        boss.setState(&boss.walk);
        // Just past his reach, or just over his height: no strike.
        hero()->x = boss.x + d * (tn.strikeReach + 1.0f);
        hero()->y = kFloor;
        step();
        EXPECT_EQ(boss.currentState, &boss.walk) << "beyond strikeReach";
        hero()->x = boss.x + d * (tn.strikeReach - 2.0f);
        hero()->y = boss.y - tn.strikeHeight - 1.0f;
        step();
        EXPECT_EQ(boss.currentState, &boss.walk) << "above strikeHeight";
        hero()->y = boss.y - tn.strikeHeight + 1.0f;
        hero()->x = boss.x + d * (tn.strikeReach - 2.0f);
        step();
        ASSERT_EQ(boss.currentState, &boss.attack);
        EXPECT_EQ(boss.facing, side == Facing::Left ? Facing::Right : Facing::Left);
        hero()->y = 40.0f;
        int waited = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                ++waited;
                return boss.currentState != &boss.attack;
            },
            tn.attackTime + kMargin));
        expectLasted(waited, tn.attackTime);
        EXPECT_EQ(boss.currentState, &boss.walk);
    };
    const auto volleyFrom = [&](SewerBoss& boss, Facing wall) {
        // On the wall at `wall`, he throws away from it.
        const float d = wall == Facing::Left ? 1.0f : -1.0f;
        boss.x = wall == Facing::Left ? left : right;
        boss.y = kFloor - tn.lowPerch;
        boss.facing = wall == Facing::Left ? Facing::Right : Facing::Left;
        boss.setState(&boss.wallAttack);
        int steps = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                ++steps;
                return boss.currentState == &boss.wallThrow;
            },
            tn.wallAttackTime + kMargin));
        expectLasted(steps, tn.wallAttackTime);
        const auto stars = live<Shuriken>();
        const auto& speeds = tn.volleySpeeds;
        ASSERT_EQ(stars.size(), std::size(speeds)) << "volleySpeeds";
        for (std::size_t i = 0; i < stars.size(); ++i) {
            EXPECT_FLOAT_EQ(stars[i]->vx, d * speeds[i]);
            EXPECT_NEAR(stars[i]->vy, -tn.volleySpeedY, 1.1f * tn.volleyGravity / 60.0f);
            EXPECT_FLOAT_EQ(stars[i]->gravity, tn.volleyGravity);
        }
    };
    // The throw ends after wallThrowTime in a slide on a winning draw with the hero far, or a spin.
    const auto throwChoice = [&](SewerBoss& boss, bool heroFar) {
        boss.x = right;
        boss.y = kFloor - tn.lowPerch;
        boss.facing = Facing::Left;
        hero()->x = right - (heroFar ? tn.slideHeroDistance + 1.0f : tn.slideHeroDistance - 1.0f);
        hero()->y = kFloor;
        // A seed whose next draw is the first to win a slide.
        std::uint32_t seed = 1u;
        for (int i = 0; i < 64; ++i) {
            std::uint32_t probe = seed;
            if (bosskit::nextRandom(probe) >= tn.slideDrawFrom)
                break;
            bosskit::nextRandom(seed);
        }
        boss.setState(&boss.wallThrow);
        boss.randomSeed = seed;
        std::uint32_t winning = seed;
        ASSERT_GE(bosskit::nextRandom(winning), tn.slideDrawFrom);
        int waited = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                ++waited;
                return boss.currentState != &boss.wallThrow;
            },
            tn.wallThrowTime + kMargin));
        expectLasted(waited, tn.wallThrowTime);
        EXPECT_EQ(boss.currentState, heroFar ? &boss.wallSlide : &boss.startSpin);
    };
    const auto slide = [&](SewerBoss& boss, float from, float to) {
        boss.x = right;
        boss.y = kFloor - from;
        boss.setState(&boss.wallSlide);
        EXPECT_FLOAT_EQ(boss.slideTargetY, kFloor - to);
        double seconds = 0.0;
        const double share = tn.slideRate / 60.0;
        const double gap = std::fabs(to - from);
        const double sliding = (std::log(gap) / -std::log(1.0 - share) + 1.0 / share) / 60.0;
        ASSERT_TRUE(runUntil(
            [&] {
                seconds += 1.0 / 60.0;
                return boss.currentState == &boss.wallAttack;
            },
            tn.wallSlideTime + sliding + kMargin));
        EXPECT_FLOAT_EQ(boss.y, kFloor - to);
        // After its pause the slide closes slideRate / 60 of its gap each step down to a
        // pixel, then slideRate / 60 px a step.
        EXPECT_NEAR(seconds, tn.wallSlideTime + sliding, 0.2 * sliding + 3.0 / 60.0);
    };
    const Row rows[] = {
        {"spin to the left (spinSpeed, spinWallGap, startSpinTime)",
         [&](SewerBoss& boss) { spinFrom(boss, Facing::Left); }},
        {"spin to the right (spinSpeed, spinWallGap, startSpinTime)",
         [&](SewerBoss& boss) { spinFrom(boss, Facing::Right); }},
        {"walk to the right wall (walkSpeed, walkAcceleration, wallJumpFrom, lowPerch)",
         [&](SewerBoss& boss) { walkTo(boss, Facing::Right); }},
        {"walk to the left wall (walkSpeed, walkAcceleration, wallJumpFrom, lowPerch)",
         [&](SewerBoss& boss) { walkTo(boss, Facing::Left); }},
        {"strike to the right (strikeReach, strikeHeight, attackTime)",
         [&](SewerBoss& boss) { strikeAt(boss, Facing::Right); }},
        {"strike to the left (strikeReach, strikeHeight, attackTime)",
         [&](SewerBoss& boss) { strikeAt(boss, Facing::Left); }},
        {"volley off the left wall (volleySpeeds, volleySpeedY, volleyGravity, wallAttackTime)",
         [&](SewerBoss& boss) { volleyFrom(boss, Facing::Left); }},
        {"volley off the right wall (volleySpeeds, volleySpeedY, volleyGravity, wallAttackTime)",
         [&](SewerBoss& boss) { volleyFrom(boss, Facing::Right); }},
        {"slide with the hero far (wallThrowTime, slideDrawFrom, slideHeroDistance)",
         [&](SewerBoss& boss) { throwChoice(boss, true); }},
        {"spin with the hero near (wallThrowTime, slideDrawFrom, slideHeroDistance)",
         [&](SewerBoss& boss) { throwChoice(boss, false); }},
        {"slide up to the middle perch (lowPerch, midPerch, midPerchFrom, slideRate, "
         "wallSlideTime)",
         [&](SewerBoss& boss) { slide(boss, tn.lowPerch, tn.midPerch); }},
        {"slide up to the top perch (midPerch, topPerch, topPerchFrom, slideRate, wallSlideTime)",
         [&](SewerBoss& boss) { slide(boss, tn.midPerch, tn.topPerch); }},
        {"slide down from the top (topPerch, lowPerch, topPerchFrom, slideRate, wallSlideTime)",
         [&](SewerBoss& boss) { slide(boss, tn.topPerch, tn.lowPerch); }},
        {"knock-down fall off the wall (fallSpeedX, fallGravity, fallBrake, maxFallSpeed)",
         [&](SewerBoss& boss) {
             boss.x = right;
             boss.y = kFloor - tn.lowPerch;
             boss.facing = Facing::Left;
             boss.setState(&boss.knockdown);
             EXPECT_FLOAT_EQ(boss.x, right - 1.0f);
             EXPECT_FLOAT_EQ(boss.velocityX, -tn.fallSpeedX);
             EXPECT_FLOAT_EQ(boss.gravity, tn.fallGravity);
             step();
             EXPECT_NEAR(boss.velocityX, -tn.fallSpeedX * (1.0f - tn.fallBrake / 60.0f), 0.01f);
             float fastest = 0.0f;
             ASSERT_TRUE(runUntil(
                 [&] {
                     fastest = std::max(fastest, boss.velocityY);
                     return boss.currentState != &boss.knockdown;
                 },
                 std::sqrt(2.0 * tn.lowPerch / tn.fallGravity) + kMargin));
             EXPECT_LE(fastest, tn.maxFallSpeed);
             EXPECT_EQ(boss.currentState, &boss.vanish);
             EXPECT_FLOAT_EQ(boss.y, kFloor);
         }},
        {"knock-down comes back at a wall's stand spot (hitsPerKnockdown, vanishTime, "
         "reappearTime, standWallGap, reappearRightBelow, reappearLeftBelow)",
         [&](SewerBoss& boss) {
             // Seeds whose spot draw picks each of the three spots in turn.
             std::vector<std::uint32_t> starts;
             for (const int spot : {0, 1, 2})
                 for (std::uint32_t s = 1; s < 4096; ++s) {
                     std::uint32_t probe = s;
                     bosskit::nextRandom(probe);
                     const std::uint32_t r = bosskit::nextRandom(probe);
                     const int picked = r < tn.reappearRightBelow  ? 0
                                        : r < tn.reappearLeftBelow ? 1
                                                                   : 2;
                     if (picked == spot) {
                         starts.push_back(s);
                         break;
                     }
                 }
             ASSERT_EQ(starts.size(), 3u) << "a seed for each spot";
             for (const std::uint32_t start : starts) {
                 SCOPED_TRACE(start);
                 boss.randomSeed = start; // its next two draws: the vanish's facing, the spot
                 std::uint32_t seed = boss.randomSeed;
                 bosskit::nextRandom(seed);
                 const std::uint32_t spot = bosskit::nextRandom(seed);
                 boss.y = kFloor;
                 boss.setState(&boss.vanish);
                 int steps = 0;
                 ASSERT_TRUE(runUntil(
                     [&] {
                         ++steps;
                         return boss.currentState == &boss.reappear;
                     },
                     tn.vanishTime + kMargin));
                 expectLasted(steps, tn.vanishTime);
                 const float expected = spot < tn.reappearRightBelow  ? right - tn.standWallGap
                                        : spot < tn.reappearLeftBelow ? left + tn.standWallGap
                                                                      : 0.5f * (left + right);
                 EXPECT_FLOAT_EQ(boss.x, expected);
                 steps = 0;
                 ASSERT_TRUE(runUntil(
                     [&] {
                         ++steps;
                         return boss.currentState == &boss.walk;
                     },
                     tn.reappearTime + kMargin));
                 expectLasted(steps, tn.reappearTime);
             }
             // The first knock-down: every hitsPerKnockdown-th point lost, counted down.
             boss.setState(&boss.walk);
             const int first = tn.maxHitPoints % tn.hitsPerKnockdown == 0
                                   ? tn.hitsPerKnockdown
                                   : tn.maxHitPoints % tn.hitsPerKnockdown;
             for (int n = 0; n < first; ++n) {
                 EXPECT_NE(boss.currentState, &boss.knockdown);
                 hit(boss);
             }
             EXPECT_EQ(boss.currentState, &boss.knockdown);
         }},
        {"laugh and rain (laughRise, laughStartTime, rainRise, rainRiseTime, rainTime, "
         "rainDropStep, rainDropsUntil, rainStarsPerDrop, rainGravity)",
         [&](SewerBoss& boss) {
             boss.x = 0.5f * (left + right);
             boss.setState(&boss.laughStart);
             ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.rain; },
                                  tn.laughStartTime + kMargin));
             EXPECT_NEAR(boss.y, kFloor - tn.laughRise, 0.5);
             int steps = 0;
             std::set<std::uint64_t> fallen; // by serial: a freed star's memory may be reused
             ASSERT_TRUE(runUntil(
                 [&] {
                     ++steps;
                     for (Shuriken* star : live<Shuriken>())
                         if (star->collides) {
                             EXPECT_FLOAT_EQ(star->gravity, tn.rainGravity);
                             fallen.insert(star->serial);
                         }
                     return boss.currentState != &boss.rain;
                 },
                 tn.rainTime + kMargin));
             expectLasted(steps, tn.rainTime);
             const double k = 1.0 - (steps - 1) / 60.0 / tn.rainRiseTime;
             EXPECT_NEAR(boss.y, kFloor - tn.laughRise - tn.rainRise * (1.0 - k * k), 0.5);
             // rainStarsPerDrop at each drop up to rainDropsUntil, one drop as the timer set to
             // rainDropStep runs out: after the steps that cover it, or one more where the
             // steps' sum falls a hair short of it.
             const double each = std::ceil(tn.rainDropStep * 60.0 - 1e-9);
             const double most = tn.rainDropsUntil * 60.0 / each + 1.0;
             const double least = tn.rainDropsUntil * 60.0 / (each + 1.0) - 1.0;
             EXPECT_GE(static_cast<double>(fallen.size()), tn.rainStarsPerDrop * least);
             EXPECT_LE(static_cast<double>(fallen.size()), tn.rainStarsPerDrop * most);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        clearActors();
        SewerBoss* boss = walkingBoss(tn);
        hero()->x = 0.5f * (left + right);
        boss->velocityX = boss->velocityY = boss->gravity = 0.0f;
        row.check(*boss);
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedAndDistinct, SewerBossMoves, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DistinctRecord" : "ShippedRecord";
                         });

TEST_F(SewerBossTest, HeroNearTheWallAlwaysGetsTheSpin) {
    SewerBoss* boss = walkingBoss();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallThrow; },
                         kMargin + 320.0f / boss->tuning().walkSpeed +
                             boss->tuning().wallAttackTime + kMargin));
    // Within slideHeroDistance: no slide whatever the draw.
    hero()->x = boss->x - 0.5f * boss->tuning().slideHeroDistance;
    boss->randomSeed = 0x80000000u; // the draw from this seed is a win
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->wallThrow; },
                         boss->tuning().wallThrowTime + kMargin));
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
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->vanish; },
                 std::sqrt(2.0 * boss->tuning().topPerch / boss->tuning().fallGravity) + kMargin));
    EXPECT_FLOAT_EQ(boss->y, 208.0f); // snapped onto the floor's grid line
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(boss->gravity, 0.0f);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->reappear; },
                         boss->tuning().vanishTime + kMargin));
    EXPECT_FLOAT_EQ(boss->y, 208.0f);
    const float x = boss->x;
    const float gap = boss->tuning().standWallGap;
    EXPECT_TRUE(x == 480.0f - gap || x == 160.0f + gap || x == 320.0f) << x << " (standWallGap)";
    const auto blades = live<SawBlade>();
    ASSERT_EQ(blades.size(), 2u);
    EXPECT_EQ(blades[0]->facing, Facing::Left);
    EXPECT_EQ(blades[1]->facing, Facing::Right);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; },
                         boss->tuning().reappearTime + kMargin));
}

TEST_F(SewerBossTest, DefeatRainsStarsThenClearsThemStoresTheTimeAndReopensTheArena) {
    SewerBoss* boss = walkingBoss();
    play->speedrunRunning = true;
    play->speedrunTime = 321.25;
    for (int n = 0; n < boss->tuning().maxHitPoints; ++n)
        hit(*boss);
    ASSERT_EQ(boss->currentState, &boss->deathFall);
    const SewerBossTuning& tn = boss->tuning();
    // The fall, the vanish, the come-back's picture, the laugh.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->rain; },
                         std::sqrt(2.0 * tn.topPerch / tn.fallGravity) + tn.deathVanishTime +
                             kMargin + tn.laughStartTime + kMargin));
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
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; },
                         tn.rainTime + tn.dyingTime + kMargin));
    EXPECT_TRUE(live<Shuriken>().empty());
    EXPECT_TRUE(live<SawBlade>().empty());
    EXPECT_EQ(boss->sprite->animation, nullptr);
    EXPECT_TRUE(hero()->inState(Player::Kneel));
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[3], 321.25);
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(
        runUntil([&] { return !boss->active; },
                 bosskit::kitTuning.finaleDeadTime + bosskit::kitTuning.finaleOutroTime + kMargin));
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
    const SewerBossTuning& tn = boss->tuning();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; },
                         std::sqrt(2.0 * tn.topPerch / tn.fallGravity) + tn.deathVanishTime +
                             tn.laughStartTime + tn.rainTime + tn.dyingTime + 3 * kMargin));
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[3], 0.0);
    EXPECT_FALSE(hero()->inState(Player::Kneel));
}

} // namespace
