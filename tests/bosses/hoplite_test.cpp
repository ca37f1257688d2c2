#include "bosses/hoplite.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"

#include <cmath>

namespace {

using arena::kFloor;

// Arena from x 160 to 480, top 96, floor line 208; centre 320.
class HopliteTest : public arena::BossArenaTest {
protected:
    Hoplite* makeBoss() { return spawnFromMap<Hoplite>("Hoplite", 160, 96, 320, 112); }

    Player* hero() { return play->player; }

    // A boss that came out and stands armed with the spear, pacing; the hero at hx.
    Hoplite* armedBoss(float hx) {
        makeHero(460.0f, kFloor);
        Hoplite* boss = makeBoss();
        step();
        hero()->x = hx;
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; }, 8.0));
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
    EXPECT_FLOAT_EQ(boss->y, 208.0f - 80.0f);
    EXPECT_EQ(boss->randomSeed, 923791822u);
    EXPECT_EQ(boss->hitPoints, 20);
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
        {460.0f, kFloor, true},  {300.0f, kFloor, false}, // left half
        {448.0f, kFloor, false},                          // within 128 px of the middle
        {449.0f, kFloor, true},  {480.0f, kFloor, false}, // at the right edge
        {460.0f, 96.0f, false},                           // at the top
        {460.0f, 208.5f, false},                          // below the floor line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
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
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->leap; }, 1.2 + 2.1 + 0.8 + 0.1));
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spawn/Jumping");
    EXPECT_GT(play->particles.particles.size(), 0u); // glass and smoke
    hero()->x = 200.0f;                              // the target was taken when the leap began
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Ignored);

    int steps = 0;
    while (boss->currentState == &boss->leap && steps < 200) {
        EXPECT_LE(boss->y, 208.0f);
        step();
        ++steps;
    }
    EXPECT_NEAR(steps * arena::kStep, 1.0, 2.0 * arena::kStep);
    EXPECT_EQ(boss->currentState, &boss->land);
    EXPECT_FLOAT_EQ(boss->x, 460.0f);
    EXPECT_FLOAT_EQ(boss->y, 208.0f);
    EXPECT_DOUBLE_EQ(play->camera.shake.duration, 0.4);
    EXPECT_DOUBLE_EQ(play->camera.shake.speed, 15.0);
    EXPECT_DOUBLE_EQ(play->camera.shake.amplitude, 3.0);

    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->arm; }, 0.6));
    EXPECT_TRUE(boss->hittable);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; }, 0.6));
    EXPECT_EQ(boss->weapon, HopliteWeaponSpear);
    EXPECT_EQ(boss->facing, Facing::Left); // the hero is to its left
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spear/Left/Walk");
}

TEST_F(HopliteTest, HurtResultsByBoxAndTimer) {
    Hoplite* boss = armedBoss(200.0f);
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyHit"), 2, 0, 0), HurtResult::Hurt);
    EXPECT_EQ(boss->hitPoints, 19);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, bosskit::kitTuning.woundShieldTime);
    EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, bosskit::kitTuning.woundFlashTime);
    // The shield blocks even while the hurt timer runs; other boxes are ignored meanwhile.
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyBlock"), 2, 0, 0), HurtResult::Blocked);
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyHit"), 4, 0, 0), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, 19);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyBlock"), 2, 0, 0), HurtResult::Blocked);
    EXPECT_EQ(boss->hitPoints, 19);
}

TEST_F(HopliteTest, SpearPhasePacesAndThrustsAtACloseHero) {
    Hoplite* boss = armedBoss(200.0f);
    hero()->x = boss->x - 60.0f;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearAttack; }, 0.6));
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spear/Right/Attack");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; }, 2.1));
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_FLOAT_EQ(boss->velocityX, -boss->tuning().nearStepSpeed);

    // Far from the hero it only turns to pace toward it.
    hero()->x = 460.0f;
    boss->x = 200.0f;
    boss->setState(&boss->spearAttack);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; }, 2.1));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_FLOAT_EQ(boss->accelerationX, boss->tuning().farWalkAcceleration);
    // Pacing never leaves the arena.
    run(6.0);
    EXPECT_GE(boss->x, 160.0f + 16.0f);
    EXPECT_LE(boss->x, 480.0f - 16.0f);
}

TEST_F(HopliteTest, HalfStrengthInterruptsTheAttackAndPlantsOneSpearMidFloor) {
    Hoplite* boss = armedBoss(200.0f);
    hero()->x = boss->x - 40.0f;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearAttack; }, 0.6));
    hitTimes(*boss, 9);
    EXPECT_EQ(boss->currentState, &boss->spearAttack);
    hitTimes(*boss, 1);
    EXPECT_EQ(boss->hitPoints, 10);
    EXPECT_EQ(boss->currentState, &boss->toCentre);

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->strike; }, 6.0));
    EXPECT_NEAR(boss->x, 360.0f, 3.0f);
    EXPECT_TRUE(live<HopliteSpear>().empty());
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->strikeRecover; }, 1.6));
    ASSERT_EQ(live<HopliteSpear>().size(), 1u);
    HopliteSpear* spear = live<HopliteSpear>()[0];
    EXPECT_EQ(boss->spear, spear);
    EXPECT_FLOAT_EQ(spear->x, 320.0f);
    EXPECT_FLOAT_EQ(spear->y, 208.0f);
    EXPECT_EQ(boss->weapon, HopliteWeaponSword);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swordWalk; }, 1.1));
    run(10.0);
    EXPECT_EQ(live<HopliteSpear>().size(), 1u);
}

TEST_F(HopliteTest, SpearSendsAPairOfBallsBothWaysEveryCycle) {
    makeHero(100.0f, kFloor);
    HopliteSpear* spear =
        play->spawn<HopliteSpear>(Facing::Left, 160.0f, 96.0f, 480.0f, 208.0f, 320.0f, 208.0f);
    EXPECT_EQ(spear->currentState, &spear->strike);
    EXPECT_EQ(animationName(spear->sprite), "Hoplite/Weapons/Spear/Left/Strike");
    run(3.7);
    EXPECT_TRUE(live<BallLightning>().empty());
    run(0.2);
    std::vector<BallLightning*> balls = live<BallLightning>();
    ASSERT_EQ(balls.size(), 2u);
    EXPECT_EQ(balls[0]->facing, Facing::Left);
    EXPECT_EQ(balls[1]->facing, Facing::Right);
    EXPECT_NE(balls[0]->sprite->animation, nullptr);
    const float left0 = balls[0]->x, right0 = balls[1]->x;
    run(1.0);
    EXPECT_NEAR(left0 - balls[0]->x, 100.0f, 2.0f);
    EXPECT_NEAR(balls[1]->x - right0, 100.0f, 2.0f);
    EXPECT_FLOAT_EQ(balls[0]->y, 208.0f);

    // Each leaves play once its x is out of the arena: 160 px at 100 px/s.
    run(0.5);
    EXPECT_EQ(live<BallLightning>().size(), 2u);
    run(0.2);
    EXPECT_TRUE(live<BallLightning>().empty());
    // The next pair 2.8 s after the first (at 6.6 s).
    run(0.9);
    EXPECT_TRUE(live<BallLightning>().empty());
    run(0.2);
    EXPECT_EQ(live<BallLightning>().size(), 2u);
}

TEST_F(HopliteTest, VolleyIsThreeSwordsFromAboveAndAheadOfTheBoss) {
    Hoplite* boss = armedBoss(200.0f);
    hitTimes(*boss, 10);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swordWalk; }, 10.0));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swordThrow; }, 2.1));
    const Facing facing = boss->facing;
    const float bx = boss->x, by = boss->y;
    run(0.45);
    EXPECT_TRUE(live<HopliteSword>().empty());
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwRecover; }, 0.1));
    std::vector<HopliteSword*> swords = live<HopliteSword>();
    ASSERT_EQ(swords.size(), 3u);
    const float ahead = facing == Facing::Left ? -16.0f : 16.0f;
    for (HopliteSword* sword : swords) {
        EXPECT_NEAR(sword->x, bx + ahead, 6.0f);
        EXPECT_NEAR(sword->y, by - 48.0f, 4.0f);
        EXPECT_LT(sword->velocityY, -120.0f);
        EXPECT_EQ(sword->currentState, &sword->fly);
    }
    // The fan opens forward: the last sword flies furthest ahead.
    const float sign = facing == Facing::Left ? -1.0f : 1.0f;
    EXPECT_GT(sign * swords[2]->velocityX, sign * swords[0]->velocityX);
    EXPECT_GT(sign * swords[2]->velocityX, 100.0f);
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
    hitTimes(*boss, 10);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwRecover; }, 16.0));
    ASSERT_TRUE(runUntil([&] { return !live<BallLightning>().empty(); }, 4.0));
    ASSERT_FALSE(live<HopliteSword>().empty());
    hero()->setState(hero()->state(Player::Locked));

    hitTimes(*boss, 8);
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

    run(1.3);
    EXPECT_TRUE(play->arenaLocked);
    EXPECT_LT(boss->sprite->y, -14.0f);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; }, 0.2));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(hero()->inState(Player::Idle));
    EXPECT_FALSE(boss->active);
    run(1.0);
    EXPECT_TRUE(live<BallLightning>().empty());
}

} // namespace
