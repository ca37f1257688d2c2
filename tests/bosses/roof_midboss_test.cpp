#include "bosses/roof_midboss.h"

#include "bosses/boss_kit.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"
#include "world/projectile.h"

#include <cmath>
#include <map>

namespace {

using arena::kFloor;

// Arena from x 160 to 480, top 96, floor line 208: the crane waits at (528, 112).
class RoofMidbossTest : public arena::BossArenaTest {
protected:
    RoofMidboss* makeBoss() { return spawnFromMap<RoofMidboss>("RoofMidboss", 160, 96, 320, 112); }
    Player* hero() { return play->player; }

    // A crane whose chain swings, the hero at 300 on the floor.
    RoofMidboss* swingingBoss() {
        makeHero(300.0f, kFloor);
        RoofMidboss* boss = makeBoss();
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->swing; }, 10.0));
        return boss;
    }

    HurtResult hit(RoofMidboss& boss, Sprite* struck) {
        boss.hurtTimer = 0.0;
        return boss.hurt(struck, box(), 2, boss.x, boss.y);
    }
};

TEST_F(RoofMidbossTest, FactoryBuildsAWaitingCraneOffTheRightEdge) {
    RoofMidboss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->currentState, &boss->waiting);
    EXPECT_FLOAT_EQ(boss->x, 528.0f);
    EXPECT_FLOAT_EQ(boss->y, 112.0f);
    EXPECT_EQ(boss->randomSeed, RoofMidboss::Seed);
    EXPECT_FALSE(boss->deactivateOffscreen); // its high rail is out of the range logic's band
    ASSERT_NE(boss->carriage, nullptr);
    EXPECT_EQ(boss->carriage->depth, 170);
    for (int i = 0; i < RoofMidboss::LinkCount; ++i) {
        ASSERT_NE(boss->chain[static_cast<std::size_t>(i)], nullptr);
        EXPECT_EQ(boss->chain[static_cast<std::size_t>(i)]->depth, 100 - i);
    }
    EXPECT_EQ(boss->blade, boss->chain[6]);
    step(); // no hero: nothing happens
    EXPECT_EQ(boss->currentState, &boss->waiting);
}

TEST_F(RoofMidbossTest, ArrivesSlidesToTheMiddleAndLowersAStraightChain) {
    const struct {
        float hx;
        bool starts;
    } cases[] = {{184.0f, false}, {185.0f, true}, {479.0f, true}, {480.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hx);
        clearActors();
        makeHero(c.hx, kFloor);
        RoofMidboss* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState == &boss->arrive, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        EXPECT_EQ(hero()->inState(Player::Locked), c.starts);
    }
    clearActors();
    makeHero(300.0f, kFloor);
    RoofMidboss* boss = makeBoss();
    step();
    EXPECT_EQ(boss->carriage->name, "CraneBoss/Carriage");
    EXPECT_EQ(boss->chain[0]->name, "CraneBoss/Orb");
    EXPECT_EQ(boss->blade->name, "CraneBoss/Sawblade");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->settle; }, 5.0));
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_TRUE(hero()->inState(Player::Idle));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swing; }, 5.0));
    EXPECT_FLOAT_EQ(boss->linkSpacing, 16.0f);
    EXPECT_FLOAT_EQ(boss->y, 112.0f);
    // Swinging starts from the vertical: the links hang 16 px apart below the carriage.
    boss->swingAngle = 0.0f;
    boss->setState(&boss->settle);
    step();
    for (int i = 0; i < RoofMidboss::LinkCount; ++i) {
        EXPECT_NEAR(boss->chain[static_cast<std::size_t>(i)]->x, 0.0f, 1e-3f);
        EXPECT_NEAR(boss->chain[static_cast<std::size_t>(i)]->y, 48.0f + 16.0f * i, 1e-3f);
    }
}

TEST_F(RoofMidbossTest, OnlyTheBladeTakesHitsUntilItsLastHitCollapsesTheChain) {
    RoofMidboss* boss = swingingBoss();
    const RoofMidbossTuning& tn = boss->tuning();
    for (Sprite* struck :
         {boss->carriage, boss->chain[0], boss->chain[5], static_cast<Sprite*>(nullptr)})
        EXPECT_EQ(hit(*boss, struck), HurtResult::Blocked);
    EXPECT_EQ(boss->bladeHitPoints, tn.bladeHitPoints);
    for (int n = 1; n < tn.bladeHitPoints; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(hit(*boss, boss->blade), HurtResult::Hurt);
        EXPECT_EQ(boss->bladeHitPoints, tn.bladeHitPoints - n);
        EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().hurtTime);
        EXPECT_DOUBLE_EQ(boss->chain[0]->flashTimer, boss->tuning().flashTime);
        // The hurt timer shields it.
        EXPECT_EQ(boss->hurt(boss->blade, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    }
    EXPECT_EQ(boss->currentState, &boss->swing);
    EXPECT_EQ(hit(*boss, boss->blade), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->collapse);
    EXPECT_EQ(boss->hitPoints, tn.hitPoints);
    EXPECT_EQ(boss->pushDirection, boss->x > 320.0f ? 1 : -1);
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->collapse; }, 2.0));
    EXPECT_EQ(boss->currentState, &boss->brake);
    for (Sprite* link : boss->chain)
        EXPECT_EQ(link->animation, nullptr);
}

TEST_F(RoofMidbossTest, RailEndsReboundHardHitsAtTheirSpeedAndTurnSoftOnes) {
    makeHero(600.0f, kFloor); // outside: the crane keeps waiting
    RoofMidboss* boss = makeBoss();
    const RoofMidbossTuning& tn = boss->tuning();
    const float left = 160.0f + tn.railEndGap;
    const float right = 480.0f - tn.railEndGap;
    // A hard carriage reaches the end within the step, a soft one just passes it.
    const float hard = 6.0f * tn.railHardSpeed;
    const float soft = 0.6f * tn.railHardSpeed;
    const struct {
        const char* members;
        float x, v, expectX, expectV;
    } cases[] = {
        {"railEndGap, railHardSpeed, railRebound", left - 3.0f, -hard, left, tn.railRebound},
        {"railEndGap, railHardSpeed, railBounce", left + 0.05f, -soft, left, -tn.railBounce * soft},
        {"railEndGap, railHardSpeed, railRebound", right + 3.0f, hard, right, -tn.railRebound},
        {"railEndGap, railHardSpeed, railBounce", right - 0.05f, soft, right, tn.railBounce * soft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.members << ": speed " << c.v);
        boss->x = c.x;
        boss->carriageVelocityX = c.v;
        const std::int32_t push = boss->pushDirection;
        step();
        EXPECT_FLOAT_EQ(boss->x, c.expectX);
        EXPECT_NEAR(boss->carriageVelocityX, c.expectV, 1e-5f * tn.railRebound);
        EXPECT_EQ(boss->pushDirection, -push);
    }
}

TEST_F(RoofMidbossTest, GunPhaseBrakesAndFiresItsFanOfArcingShotsFromTheSeed) {
    RoofMidboss* boss = swingingBoss();
    const RoofMidbossTuning& tn = boss->tuning();
    for (int n = 0; n < tn.bladeHitPoints; ++n)
        hit(*boss, boss->blade);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fire; }, 10.0));
    EXPECT_FLOAT_EQ(boss->carriageVelocityX, 0.0f);
    const std::int32_t push = boss->pushDirection;
    std::uint32_t seed = boss->randomSeed;
    for (int i = 0; i < 2 * tn.fanShots; ++i) // two draws a shot: its speed and its angle
        bosskit::nextRandom(seed);
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->fire; }, 1.5));
    EXPECT_EQ(boss->currentState, &boss->brake);
    EXPECT_EQ(boss->randomSeed, seed);
    const auto shots = live<Bullet>();
    ASSERT_EQ(shots.size(), static_cast<std::size_t>(tn.fanShots));
    for (Bullet* shot : shots)
        EXPECT_FLOAT_EQ(shot->startY, 160.0f);
    // Pushed along at its speed, give or take two steps of the brake.
    EXPECT_NEAR(boss->carriageVelocityX * static_cast<float>(push), tn.fanPush,
                tn.fanPush * tn.carriageBrake * 2.0f * static_cast<float>(arena::kStep));
    // The phase never ends by itself: another volley follows.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fire; }, 10.0));
}

TEST_F(RoofMidbossTest, LastCarriageHitEndsTheFightAndTheCraneFliesOff) {
    RoofMidboss* boss = swingingBoss();
    const RoofMidbossTuning& tn = boss->tuning();
    for (int n = 0; n < tn.bladeHitPoints; ++n)
        hit(*boss, boss->blade);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->brake; }, 3.0));
    play->spawn<Bullet>(std::uint8_t{Bullet::Large}, 300.0f, 150.0f, 0.0f, 10.0f);
    for (int n = 1; n < tn.hitPoints; ++n)
        EXPECT_EQ(hit(*boss, boss->carriage), HurtResult::Hurt);
    EXPECT_EQ(hit(*boss, boss->carriage), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->dying);
    EXPECT_TRUE(live<Bullet>().empty());
    EXPECT_DOUBLE_EQ(boss->hurtTimer, tn.dyingShieldTime);
    EXPECT_DOUBLE_EQ(boss->carriage->flashTimer, tn.dyingFlashTime);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(hit(*boss, boss->carriage), HurtResult::Ignored); // nothing left to hit
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; }, tn.dyingTime + 0.5));
    EXPECT_EQ(boss->carriage->name, "HoverBoss/ZoomDummy");
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->gone; }, tn.deadTime + 0.75));
    EXPECT_FALSE(boss->active);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_EQ(boss->carriage->animation, nullptr);
    // The range logic passing its spawn point again does not bring it back.
    boss->activate();
    EXPECT_FALSE(boss->active);
}

TEST_F(RoofMidbossTest, RemovingTheCraneTakesEveryBulletWithIt) {
    makeHero(600.0f, kFloor);
    RoofMidboss* boss = makeBoss();
    play->spawn<Bullet>(std::uint8_t{Bullet::Small}, 300.0f, 150.0f, 0.0f, 10.0f);
    play->spawn<Bullet>(std::uint8_t{Bullet::Large}, 320.0f, 150.0f, 0.0f, 10.0f);
    boss->onRemove();
    EXPECT_TRUE(live<Bullet>().empty());
}

// The crane's signature moves against its record, each row named by the members that shape it:
// one fight is run and timed up to its second fan, the blade broken as soon as the chain swings.
TEST_F(RoofMidbossTest, SignatureMovesFollowTheRecord) {
    makeHero(300.0f, kFloor);
    RoofMidboss* boss = makeBoss();
    const RoofMidbossTuning& tn = boss->tuning();
    arena::StateClock clock(boss->currentState);
    float spacingAtSwing = -1.0f;
    int bladeHits = 0;
    float speedBeforeFire = -1.0f;
    float speedAfterFire = -1.0f;
    std::size_t fan = 0;
    int fires = 0;
    // Up to its second fan: the first follows the collapse from a standstill, the second a push.
    for (int i = 0; i < 60 * 40 && fires < 2; ++i) {
        const float before = boss->carriageVelocityX;
        step();
        if (!clock.tick(boss->currentState))
            continue;
        if (boss->currentState == &boss->swing) {
            spacingAtSwing = boss->linkSpacing;
            while (boss->bladeHitPoints > 0 && bladeHits < 4 * tn.bladeHitPoints) {
                hit(*boss, boss->blade);
                ++bladeHits;
            }
        }
        // The brake's last step: the speed it left, before the carriage stood.
        if (boss->currentState == &boss->fire && ++fires == 2)
            speedBeforeFire =
                std::fabs(before * (1.0f - static_cast<float>(arena::kStep) * tn.carriageBrake));
        if (clock.left == &boss->fire && speedAfterFire < 0.0f) {
            speedAfterFire = std::fabs(boss->carriageVelocityX);
            fan = live<Bullet>().size();
        }
    }
    const auto stay = [&](const State& state) { return clock.stay(state); };
    const double step2 = 2.0 * arena::kStep;
    const struct {
        const char* members;
        double measured, expected, tolerance;
    } rows[] = {
        {"slideInTime: the slide to the middle", stay(boss->slideIn), tn.slideInTime, step2},
        {"settleTime", stay(boss->settle), tn.settleTime, step2},
        {"lowerTime: the chain let down", stay(boss->lower), tn.lowerTime, step2},
        {"chainSpacing: the lowered chain", spacingAtSwing, tn.chainSpacing,
         1e-4 * tn.chainSpacing},
        {"bladeHitPoints: hits that break the chain", static_cast<double>(bladeHits),
         static_cast<double>(tn.bladeHitPoints), 0.0},
        {"fireTime: the carriage stands before its fan", stay(boss->fire), tn.fireTime, step2},
        {"fanShots: the fan", static_cast<double>(fan), static_cast<double>(tn.fanShots), 0.0},
        {"fanPush: the push after the fan", speedAfterFire, tn.fanPush,
         tn.fanPush * tn.carriageBrake * step2},
        // It stands on the step its brake takes it under brakeStopSpeed.
        {"brakeStopSpeed, carriageBrake: where the carriage stands", speedBeforeFire,
         tn.brakeStopSpeed, tn.brakeStopSpeed * tn.carriageBrake * 1.01 * arena::kStep},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.members);
        EXPECT_NEAR(row.measured, row.expected, row.tolerance);
    }
}

} // namespace
