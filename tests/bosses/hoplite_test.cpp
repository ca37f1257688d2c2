#include "bosses/hoplite.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using arena::kFloor;
using arena::kStep;
const HopliteTuning kTuning{};

// Arena from x 160 to 480, top 96, floor line 208; centre 320.
class HopliteTest : public arena::BossArenaTest {
protected:
    Hoplite* makeBoss() { return spawnFromMap<Hoplite>("Hoplite", 160, 96, 320, 112); }

    Player* hero() { return play->player; }

    // A boss that came out and stands armed with the spear, pacing; the hero at hx.
    Hoplite* armedBoss(float hx) {
        if (!play->player)
            makeHero(460.0f, kFloor);
        hero()->x = 460.0f;
        Hoplite* boss = makeBoss();
        step();
        hero()->x = hx;
        const HopliteTuning& t = boss->tuning();
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; },
                             t.lockTime + t.lookTime + t.crouchTime + t.leapFlightTime +
                                 t.landTime + t.armTime + 1.0));
        return boss;
    }

    // Hits spaced so that each one counts.
    static void hitTimes(Hoplite& boss, int count) {
        for (int i = 0; i < count; ++i) {
            boss.hurtTimer = 0.0;
            boss.hurt(boss.sprite, box(), 2, boss.x, boss.y - 20.0f);
        }
    }

    static std::string animationName(const Sprite* sprite) {
        // The path played, when the atlas has it.
        return sprite && sprite->animation ? sprite->name : std::string();
    }
};

TEST_F(HopliteTest, FactoryBuildsAWaitingUnhittableBossAboveTheArena) {
    Hoplite* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_FLOAT_EQ(boss->y, kFloor - kTuning.windowHeight) << "windowHeight";
    EXPECT_EQ(boss->randomSeed, 923791822u);
    EXPECT_EQ(boss->hitPoints, kTuning.maxHitPoints) << "maxHitPoints";
    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(boss->currentState, &boss->waitState);
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spawn/Idle");
    step(); // no hero: it keeps waiting
    EXPECT_EQ(boss->currentState, &boss->waitState);
}

TEST_F(HopliteTest, EveryAnimationTheFightPlaysIsInTheAtlas) {
    ASSERT_TRUE(atlas.entry() && atlas.entry()->content);
    const qel::Atlas& sheet = *atlas.entry()->content;
    std::vector<std::string> paths = {"Hoplite/Weapons/BallLightning"};
    for (const char* name : {"Idle", "Look", "Jump", "Jumping", "JumpLand"})
        paths.push_back(std::string("Hoplite/Spawn/") + name);
    for (const char* side : {"Left/", "Right/"}) {
        for (const char* name : {"Walk", "Attack", "Strike"})
            paths.push_back(std::string("Hoplite/Spear/") + side + name);
        for (const char* name : {"Walk", "Attack"})
            paths.push_back(std::string("Hoplite/Sword/") + side + name);
        for (const char* name : {"Strike", "Electrify"})
            paths.push_back(std::string("Hoplite/Weapons/Spear/") + side + name);
        for (const char* name : {"Fly", "Idle", "Strike"})
            paths.push_back(std::string("Hoplite/Weapons/Sword/") + side + name);
    }
    for (const std::string& path : paths)
        EXPECT_NE(sheet.getAnimation(path), nullptr) << path;
}

TEST_F(HopliteTest, ComesOutOnlyWhenTheHeroIsFarRightInsideTheArena) {
    struct Case {
        float hx, hy;
        bool starts;
    } cases[] = {
        {460.0f, kFloor, true},
        {300.0f, kFloor, false},                           // left half
        {320.0f + kTuning.wakeReach, kFloor, false},       // within reach of the middle
        {320.0f + kTuning.wakeReach + 1.0f, kFloor, true}, //
        {480.0f, kFloor, false},                           // at the right edge
        {460.0f, 96.0f, false},                            // at the top
        {460.0f, 208.5f, false},                           // below the floor line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wakeReach: " << c.hx << ", " << c.hy);
        clearActors();
        Player* player = play->player ? play->player : makeHero(c.hx, c.hy);
        player->x = c.hx;
        player->y = c.hy;
        Hoplite* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState == &boss->lock, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
    }
}

TEST_F(HopliteTest, LeapsThroughTheGlassOntoTheHerosXAndArmsAfterLanding) {
    makeHero(460.0f, kFloor);
    Hoplite* boss = makeBoss();
    step();
    ASSERT_EQ(boss->currentState, &boss->lock);
    SCOPED_TRACE("lockTime, lookTime, crouchTime, leapFlightTime, landTime, armTime");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->leap; },
                         kTuning.lockTime + kTuning.lookTime + kTuning.crouchTime + 0.1));
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spawn/Jumping");
    EXPECT_GT(play->particles.particles.size(), 0u); // glass and smoke
    hero()->x = 200.0f;                              // the target was taken when the leap began
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Ignored);

    int steps = 0;
    while (boss->currentState == &boss->leap && steps < 600) {
        EXPECT_LE(boss->y, 208.0f);
        step();
        ++steps;
    }
    EXPECT_NEAR(steps * kStep, kTuning.leapFlightTime, 2.0 * kStep);
    EXPECT_EQ(boss->currentState, &boss->land);
    EXPECT_FLOAT_EQ(boss->x, 460.0f);
    EXPECT_FLOAT_EQ(boss->y, 208.0f);
    EXPECT_DOUBLE_EQ(play->camera.shake.duration, 0.4);
    EXPECT_DOUBLE_EQ(play->camera.shake.speed, 15.0);
    EXPECT_DOUBLE_EQ(play->camera.shake.amplitude, 3.0);

    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->arm; }, kTuning.landTime + 0.1));
    EXPECT_TRUE(boss->hittable);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->spearWalk; }, kTuning.armTime + 0.1));
    EXPECT_EQ(boss->weapon, HopliteWeaponSpear);
    EXPECT_EQ(boss->facing, Facing::Left); // the hero is to its left
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spear/Left/Walk");
}

TEST_F(HopliteTest, HurtResultsByBoxAndTimer) {
    Hoplite* boss = armedBoss(200.0f);
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyHit"), 2, 0, 0), HurtResult::Hurt);
    const int afterOne = kTuning.maxHitPoints - 1;
    EXPECT_EQ(boss->hitPoints, afterOne);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, bosskit::kitTuning.woundShieldTime);
    EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, bosskit::kitTuning.woundFlashTime);
    // The shield blocks even while the hurt timer runs; other boxes are ignored meanwhile.
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyBlock"), 2, 0, 0), HurtResult::Blocked);
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyHit"), 4, 0, 0), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, afterOne);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyBlock"), 2, 0, 0), HurtResult::Blocked);
    EXPECT_EQ(boss->hitPoints, afterOne);
}

TEST_F(HopliteTest, SpearPhasePacesAndThrustsAtACloseHero) {
    Hoplite* boss = armedBoss(200.0f);
    SCOPED_TRACE("thrustRange, spearWalkTime, spearAttackTime, nearStepRange, wallGap");
    hero()->x = boss->x - 0.75f * kTuning.thrustRange;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearAttack; },
                         kTuning.spearWalkTime + 0.1));
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spear/Right/Attack");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; },
                         kTuning.spearAttackTime + 0.1));
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_FLOAT_EQ(boss->velocityX, -boss->tuning().nearStepSpeed);

    // Far from the hero it only turns to pace toward it.
    hero()->x = 460.0f;
    boss->x = 200.0f;
    boss->setState(&boss->spearAttack);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; },
                         kTuning.spearAttackTime + 0.1));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_FLOAT_EQ(boss->accelerationX, boss->tuning().farWalkAcceleration);
    // Pacing never leaves the arena.
    run(6.0);
    EXPECT_GE(boss->x, 160.0f + kTuning.wallGap);
    EXPECT_LE(boss->x, 480.0f - kTuning.wallGap);
}

TEST_F(HopliteTest, HalfStrengthInterruptsTheAttackAndPlantsOneSpearMidFloor) {
    Hoplite* boss = armedBoss(200.0f);
    SCOPED_TRACE("maxHitPoints, swordPhaseAt, plantOffset, strikeTime, strikeRecoverTime");
    hero()->x = boss->x - 0.5f * kTuning.thrustRange;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearAttack; },
                         kTuning.spearWalkTime + 0.1));
    hitTimes(*boss, kTuning.maxHitPoints - kTuning.swordPhaseAt - 1);
    EXPECT_EQ(boss->currentState, &boss->spearAttack);
    hitTimes(*boss, 1);
    EXPECT_EQ(boss->hitPoints, kTuning.swordPhaseAt);
    EXPECT_EQ(boss->currentState, &boss->toCentre);

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->strike; }, 6.0));
    EXPECT_NEAR(boss->x, 320.0f + kTuning.plantOffset, kTuning.walkTopSpeed * kStep);
    EXPECT_TRUE(live<HopliteSpear>().empty());
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->strikeRecover; },
                         kTuning.strikeTime + 0.1));
    ASSERT_EQ(live<HopliteSpear>().size(), 1u);
    HopliteSpear* spear = live<HopliteSpear>()[0];
    EXPECT_EQ(boss->spear, spear);
    EXPECT_FLOAT_EQ(spear->x, 320.0f);
    EXPECT_FLOAT_EQ(spear->y, 208.0f);
    EXPECT_EQ(boss->weapon, HopliteWeaponSword);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swordWalk; },
                         kTuning.strikeRecoverTime + 0.1));
    run(10.0);
    EXPECT_EQ(live<HopliteSpear>().size(), 1u);
}

TEST_F(HopliteTest, SpearSendsAPairOfBallsBothWaysEveryCycle) {
    makeHero(100.0f, kFloor);
    HopliteSpear* spear =
        play->spawn<HopliteSpear>(Facing::Left, 160.0f, 96.0f, 480.0f, 208.0f, 320.0f, 208.0f);
    EXPECT_EQ(spear->currentState, &spear->strike);
    EXPECT_EQ(animationName(spear->sprite), "Hoplite/Weapons/Spear/Left/Strike");
    const HopliteTuning& t = kTuning;
    SCOPED_TRACE("spearStrikeTime, spearElectrifyTime, spearChargeTime, spearCooldownTime, "
                 "ballSpeed");
    const double firstPair = t.spearStrikeTime + t.spearElectrifyTime + t.spearChargeTime;
    run(firstPair - 0.1);
    EXPECT_TRUE(live<BallLightning>().empty());
    run(0.2);
    std::vector<BallLightning*> balls = live<BallLightning>();
    ASSERT_EQ(balls.size(), 2u);
    EXPECT_EQ(balls[0]->facing, Facing::Left);
    EXPECT_EQ(balls[1]->facing, Facing::Right);
    EXPECT_NE(balls[0]->sprite->animation, nullptr);
    const float left0 = balls[0]->x, right0 = balls[1]->x;
    const double out = 160.0 / static_cast<double>(t.ballSpeed); // half the arena
    run(0.5 * out);
    EXPECT_NEAR(left0 - balls[0]->x, 0.5f * 160.0f, 0.02f * t.ballSpeed);
    EXPECT_NEAR(balls[1]->x - right0, 0.5f * 160.0f, 0.02f * t.ballSpeed);
    EXPECT_FLOAT_EQ(balls[0]->y, 208.0f);

    // Each leaves play once its x is out of the arena, 160 px away.
    run(0.5 * out - 0.2);
    EXPECT_EQ(live<BallLightning>().size(), 2u);
    run(0.3);
    EXPECT_TRUE(live<BallLightning>().empty());
    // The next pair a cooldown, an electrify and a charge after the first.
    const double cycle = t.spearCooldownTime + t.spearElectrifyTime + t.spearChargeTime;
    run(cycle - out - 0.2 - 0.1);
    EXPECT_TRUE(live<BallLightning>().empty());
    run(0.2);
    EXPECT_EQ(live<BallLightning>().size(), 2u);
}

TEST_F(HopliteTest, VolleyIsThreeSwordsFromAboveAndAheadOfTheBoss) {
    Hoplite* boss = armedBoss(200.0f);
    SCOPED_TRACE("swordPhaseAt, swordWalkTime, throwSwordsTime, thrownSwords, swordSpeedY, "
                 "swordSpeedSpreadY, swordSpeed");
    hitTimes(*boss, kTuning.maxHitPoints - kTuning.swordPhaseAt);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swordWalk; }, 10.0));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swordThrow; },
                         kTuning.swordWalkTime + 0.1));
    const Facing facing = boss->facing;
    const float bx = boss->x, by = boss->y;
    run(kTuning.throwSwordsTime - 0.05);
    EXPECT_TRUE(live<HopliteSword>().empty());
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwRecover; }, 0.1));
    std::vector<HopliteSword*> swords = live<HopliteSword>();
    ASSERT_EQ(swords.size(), static_cast<std::size_t>(kTuning.thrownSwords));
    const float ahead = facing == Facing::Left ? -16.0f : 16.0f;
    for (HopliteSword* sword : swords) {
        EXPECT_NEAR(sword->x, bx + ahead, 6.0f);
        EXPECT_NEAR(sword->y, by - 48.0f, 4.0f);
        EXPECT_LE(sword->velocityY, -(kTuning.swordSpeedY - kTuning.swordSpeedSpreadY) + 10.0f);
        EXPECT_EQ(sword->currentState, &sword->fly);
    }
    // The fan opens forward: the last sword flies furthest ahead.
    const float sign = facing == Facing::Left ? -1.0f : 1.0f;
    EXPECT_GT(sign * swords.back()->velocityX, sign * swords[0]->velocityX);
    EXPECT_GT(sign * swords.back()->velocityX, 0.5f * kTuning.swordSpeed);
}

TEST_F(HopliteTest, SwordFliesHoversFallsSticksAndSinks) {
    makeHero(100.0f, kFloor);
    HopliteSword* sword = play->spawn<HopliteSword>(-150.0f, 300.0f, 160.0f, 0.0f);
    EXPECT_EQ(sword->facing, Facing::Right);
    EXPECT_EQ(animationName(sword->sprite), "Hoplite/Weapons/Sword/Right/Fly");
    ASSERT_TRUE(runUntil([&] { return sword->currentState == &sword->hover; }, 1.0));
    EXPECT_FLOAT_EQ(sword->velocityY, 0.0f);
    EXPECT_FLOAT_EQ(sword->x, 300.0f);
    const float top = sword->y;
    ASSERT_TRUE(runUntil([&] { return sword->currentState == &sword->fall; }, 3.1));
    EXPECT_NEAR(top - sword->y, 15.0f, 0.5f);
    ASSERT_TRUE(runUntil([&] { return sword->currentState == &sword->stuck; }, 3.0));
    EXPECT_FLOAT_EQ(sword->x, 300.0f);
    EXPECT_FLOAT_EQ(sword->y, 208.0f);
    EXPECT_EQ(animationName(sword->sprite), "Hoplite/Weapons/Sword/Right/Strike");
    run(4.9);
    EXPECT_EQ(sword->currentState, &sword->stuck);
    ASSERT_TRUE(runUntil([&] { return sword->currentState == &sword->sink; }, 0.2));
    run(0.5);
    EXPECT_NEAR(sword->sprite->y, 16.0f, 1.0f);
    EXPECT_TRUE(runUntil([&] { return live<HopliteSword>().empty(); }, 0.6));
}

TEST_F(HopliteTest, SwordBouncesOffAWallOntoTheGridKeepingItsFacing) {
    makeHero(100.0f, kFloor);
    // Left-moving sword close to the wall column 0 (x 0..16).
    HopliteSword* sword = play->spawn<HopliteSword>(-200.0f, 30.0f, 150.0f, -150.0f);
    ASSERT_EQ(sword->facing, Facing::Left);
    ASSERT_TRUE(runUntil([&] { return sword->velocityX > 0.0f; }, 0.5));
    EXPECT_FLOAT_EQ(sword->velocityX, 150.0f);
    EXPECT_FLOAT_EQ(sword->x, 24.0f);
    EXPECT_EQ(sword->facing, Facing::Left);
}

TEST_F(HopliteTest, AnyBlowDestroysASwordAtOnce) {
    makeHero(100.0f, kFloor);
    HopliteSword* sword = play->spawn<HopliteSword>(-150.0f, 300.0f, 160.0f, 20.0f);
    const std::size_t before = play->particles.particles.size();
    EXPECT_EQ(sword->hurt(sword->sprite, box(), 2, 305.0f, 150.0f), HurtResult::Killed);
    EXPECT_TRUE(sword->pendingRemoval);
    // The scene's explosion burst goes off where the blow landed.
    const auto& particles = play->particles.particles;
    ASSERT_GT(particles.size(), before);
    for (std::size_t i = before; i < particles.size(); ++i) {
        EXPECT_EQ(particles[i].depth, 60u);
        EXPECT_LT(std::hypot(particles[i].x - 305.0f, particles[i].y - 150.0f), 64.0f);
    }
    EXPECT_TRUE(live<HopliteSword>().empty());
}

TEST_F(HopliteTest, LastHitClearsTheWeaponsAndEndsTheFight) {
    Hoplite* boss = armedBoss(200.0f);
    SCOPED_TRACE("maxHitPoints, swordPhaseAt, dyingTime");
    hitTimes(*boss, kTuning.maxHitPoints - kTuning.swordPhaseAt);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwRecover; }, 16.0));
    ASSERT_TRUE(runUntil([&] { return !live<BallLightning>().empty(); }, 4.0));
    ASSERT_FALSE(live<HopliteSword>().empty());
    hero()->setState(hero()->state(Player::Locked));

    hitTimes(*boss, kTuning.swordPhaseAt - 2);
    EXPECT_EQ(boss->hitPoints, 2);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Hurt);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->dying);
    EXPECT_EQ(boss->weapon, HopliteWeaponNone);
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spawn/Jumping");
    EXPECT_TRUE(live<HopliteSpear>().empty());
    EXPECT_TRUE(live<HopliteSword>().empty());
    EXPECT_TRUE(live<BallLightning>().empty());
    EXPECT_EQ(boss->spear, nullptr);
    // A beaten boss ignores further blows.
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Ignored);
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyBlock"), 2, 0, 0), HurtResult::Ignored);

    run(kTuning.dyingTime - 0.1);
    EXPECT_TRUE(play->arenaLocked);
    EXPECT_LT(boss->sprite->y, -14.0f);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; }, 0.2));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(hero()->inState(Player::Idle));
    EXPECT_FALSE(boss->active);
    run(1.0);
    EXPECT_TRUE(live<BallLightning>().empty());
}

// His signature moves, each held against the record members that shape it (named in the row)
// and against the arena (x 160 to 480, top 96, floor 208) and the window he leaps from.
TEST_F(HopliteTest, SignatureMovesFollowTheirRecord) {
    struct Row {
        const char* members;
        bool armed; // from his spear walk; otherwise from the start, the hero far right
        std::function<void(Hoplite&)> check;
    };
    const Row rows[] = {
        {"windowHeight, leapRise, leapFlightTime: the leap through the glass", false,
         [this](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.leap; },
                                  t.lockTime + t.lookTime + t.crouchTime + 0.1));
             float top = boss.y;
             int steps = 0;
             while (boss.currentState == &boss.leap && steps < 600) {
                 step();
                 ++steps;
                 top = std::min(top, boss.y);
             }
             EXPECT_NEAR(steps * kStep, t.leapFlightTime, 2.0 * kStep);
             EXPECT_NEAR(top, kFloor - t.windowHeight - t.leapRise, 0.05f * t.leapRise + 0.5f);
             EXPECT_FLOAT_EQ(boss.y, kFloor);
             // Out of a window within the arena's height, over in about a second.
             EXPECT_GE(top, 96.0f - 32.0f);
             EXPECT_LE(t.leapFlightTime, 2.0);
         }},
        {"thrustRange, spearWalkTime: a thrust at a close hero", true,
         [this](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             boss.x = 320.0f;
             boss.velocityX = boss.accelerationX = 0.0f;
             hero()->x = boss.x - t.thrustRange - 1.0f;
             boss.stateTime = t.spearWalkTime;
             step();
             EXPECT_EQ(boss.currentState, &boss.spearWalk);
             hero()->x = boss.x - t.thrustRange + 1.0f;
             step();
             EXPECT_EQ(boss.currentState, &boss.spearAttack);
             // Within a spear's length.
             EXPECT_LE(t.thrustRange, 128.0f);
         }},
        {"nearStepRange, nearStepSpeed, farWalkAcceleration, spearAttackTime: after a thrust", true,
         [this](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             for (const bool near : {true, false}) {
                 boss.x = 240.0f;
                 boss.velocityX = boss.accelerationX = 0.0f;
                 hero()->x = boss.x + (near ? t.nearStepRange - 8.0f : t.nearStepRange + 8.0f);
                 boss.setState(&boss.spearAttack);
                 int steps = 0;
                 while (boss.currentState == &boss.spearAttack && steps < 600) {
                     step();
                     ++steps;
                 }
                 EXPECT_NEAR(steps * kStep, t.spearAttackTime, 2.5 * kStep);
                 if (near) {
                     EXPECT_FLOAT_EQ(boss.velocityX, t.nearStepSpeed);
                 } else {
                     EXPECT_FLOAT_EQ(boss.accelerationX, t.farWalkAcceleration);
                 }
             }
             EXPECT_LE(t.nearStepSpeed, t.walkTopSpeed);
             EXPECT_LE(t.nearStepRange, 160.0f);
         }},
        {"swordPhaseAt, plantOffset: the spear planted", true,
         [this](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             hitTimes(boss, t.maxHitPoints - t.swordPhaseAt);
             EXPECT_EQ(boss.currentState, &boss.toCentre);
             ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.strike; }, 6.0));
             EXPECT_NEAR(boss.x, 320.0f + t.plantOffset, t.walkTopSpeed * kStep);
             // Beside the spear in the middle, not at a wall.
             EXPECT_LE(std::fabs(t.plantOffset), 96.0f);
         }},
        {"ballSpeed: the spear's ball lightning", true,
         [this](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             BallLightning* ball = play->spawn<BallLightning>(Facing::Right, 320.0f, kFloor, 160.0f,
                                                              96.0f, 480.0f, kFloor);
             run(0.5);
             EXPECT_NEAR(ball->x - 320.0f, 0.5f * t.ballSpeed, 0.02f * t.ballSpeed);
             // One the hero can jump as it comes: it takes over a second to cross the half.
             EXPECT_LE(t.ballSpeed, 160.0f);
             (void)boss;
         }},
        {"maxHitPoints, swordPhaseAt: the blows of the fight", true,
         [](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints);
             hitTimes(boss, t.maxHitPoints - 1);
             EXPECT_EQ(boss.hitPoints, 1);
             hitTimes(boss, 1);
             EXPECT_EQ(boss.currentState, &boss.dying);
             EXPECT_LE(t.maxHitPoints, 40);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        clearActors();
        Hoplite* boss = nullptr;
        if (row.armed) {
            boss = armedBoss(200.0f);
        } else {
            if (!play->player)
                makeHero(460.0f, kFloor);
            hero()->x = 460.0f;
            boss = makeBoss();
            step();
        }
        row.check(*boss);
    }
}

} // namespace
