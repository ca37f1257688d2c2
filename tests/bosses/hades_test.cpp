#include "bosses/hades.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"

#include <cmath>
#include <map>
#include <numbers>

namespace {

using arena::kFloor;
constexpr float Pi = std::numbers::pi_v<float>;

// Arena from x 64 to 576 (centre 320), floating height 64, floor line 208.
class HadesTest : public arena::BossArenaTest {
protected:
    Hades* makeBoss() { return spawnFromMap<Hades>("Hades", 64, 64, 512, 144); }

    // A boss that has locked the arena and glides, the hero at hx on the floor.
    Hades* gliding(float hx) {
        makeHero(hx, kFloor);
        Hades* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState, &boss->lockArena);
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->glide; }, 1.5));
        return boss;
    }

    HurtResult hit(Hades& boss) { return boss.hurt(boss.sprite, box(), 2, boss.x, boss.y); }
    // Hits spaced so that each one counts.
    void hitTimes(Hades& boss, int count) {
        for (int i = 0; i < count; ++i) {
            boss.hurtTimer = 0.0;
            hit(boss);
        }
    }
};

TEST_F(HadesTest, FactoryBuildsHerFloatingVisibleAndUnhittableAtTheArenaCentre) {
    Hades* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_FLOAT_EQ(boss->y, 64.0f);
    EXPECT_EQ(boss->currentState, &boss->hover);
    EXPECT_EQ(boss->sprite->name, "Hades/Left/Idle");
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, boss->tuning().hitPoints);
}

TEST_F(HadesTest, LocksTheArenaWhenTheHeroIsInside) {
    struct Case {
        float hx, hy;
        bool locks;
    } cases[] = {
        {80.0f, kFloor, false}, // x > left + 16
        {81.0f, kFloor, true},  {575.0f, kFloor, true},         {576.0f, kFloor, false},
        {300.0f, 64.0f, false}, {300.0f, kFloor + 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        clearActors();
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        Hades* boss = makeBoss();
        step();
        EXPECT_EQ(play->arenaLocked, c.locks);
        EXPECT_EQ(boss->hittable, c.locks);
    }
}

TEST_F(HadesTest, GlidesPastTheHeroThenFiresARingAndReappearsAwayFromTheHero) {
    Hades* boss = gliding(150.0f);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->drift; }, 4.0));
    EXPECT_LT(boss->x, 150.0f); // she has passed the hero, moving left
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->volley; }, 1.5));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_EQ(boss->sprite->name, "Hades/Right/Attack");
    const float bx = boss->x, by = boss->y;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->vanish; }, 1.0));

    const auto bullets = live<HadesBullet>();
    const int shots = boss->tuning().volleyShots;
    ASSERT_EQ(bullets.size(), static_cast<std::size_t>(shots));
    const float aim = std::atan2((kFloor - 16.0f) - by, 150.0f - bx);
    for (std::size_t i = 0; i < bullets.size(); ++i) {
        // Spread evenly round the circle from the aim.
        const float even = static_cast<float>(i) * 2.0f * Pi / static_cast<float>(shots);
        float turn = std::remainder(bullets[i]->angle - aim - even, 2.0f * Pi);
        EXPECT_NEAR(turn, 0.0f, 1e-4f) << i;
        EXPECT_NEAR(bullets[i]->x, bx + 14.0f, 0.01f);
    }

    // The hero left of the centre: she comes back right of it.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->glide; }, 4.5));
    EXPECT_FLOAT_EQ(boss->x, 320.0f + boss->tuning().returnDistance);
    EXPECT_FLOAT_EQ(boss->y, 64.0f);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(boss->sprite->name, "Hades/Left/FadeIn");
}

TEST_F(HadesTest, HeroExactlyAtTheCentreSeesHerReturnLeftOfIt) {
    Hades* boss = gliding(320.0f);
    boss->setState(&boss->vanish);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->glide; }, 4.5));
    EXPECT_FLOAT_EQ(boss->x, 320.0f - boss->tuning().returnDistance);
    EXPECT_EQ(boss->facing, Facing::Right);
}

TEST_F(HadesTest, DriftLooksLeftWhenTheHeroIsExactlyAtHerX) {
    Hades* boss = gliding(320.0f);
    boss->look = Facing::Right;
    boss->x = play->player->x;
    boss->setState(&boss->drift);
    step();
    EXPECT_EQ(boss->look, Facing::Left);
}

TEST_F(HadesTest, HitsNeedTheHurtTimerRunOutAndTheLastKills) {
    Hades* boss = gliding(150.0f);
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, bosskit::kitTuning.woundShieldTime);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    hitTimes(*boss, boss->tuning().hitPoints - 2);
    EXPECT_EQ(boss->hitPoints, 1);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(hit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->falling);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
}

TEST_F(HadesTest, NozzlesSmokeFirstThenSprayMirroredFlames) {
    Hades* boss = gliding(150.0f);
    boss->setState(&boss->vanish); // out of the way while the nozzles are watched
    const HadesTuning& tn = boss->tuning();
    boss->hitPoints = tn.smokeHitsMax;
    const std::size_t before = play->particles.particles.size();
    run(0.5);
    EXPECT_GT(play->particles.particles.size(), before); // smoke puffs
    EXPECT_TRUE(live<HadesFlame>().empty());
    EXPECT_DOUBLE_EQ(boss->flameAngle, std::numbers::pi / 2.0);

    boss->hitPoints = tn.flameHitsMax;
    boss->effectTimer = 0.0;
    // The first pair leaves once flameInterval has passed.
    ASSERT_TRUE(runUntil([&] { return !live<HadesFlame>().empty(); }, tn.flameInterval + 0.05));
    const auto flames = live<HadesFlame>();
    ASSERT_EQ(flames.size(), 2u);
    EXPECT_FLOAT_EQ(flames[0]->x, 64.0f + tn.nozzleGap);
    EXPECT_FLOAT_EQ(flames[1]->x, 576.0f - tn.nozzleGap);
    EXPECT_NEAR(flames[0]->angle, Pi / 2.0f, 0.05f); // straight down at first
    EXPECT_NEAR(flames[0]->angle + flames[1]->angle, Pi, 1e-5f);
    EXPECT_GE(flames[0]->spin, 0.0f);
    EXPECT_LE(flames[0]->spin, 1.0f);
    EXPECT_NE(flames[0]->spin, flames[1]->spin);
}

TEST_F(HadesTest, DeathClearsHerShotsFallsBurstsAndOpensTheArena) {
    Hades* boss = gliding(150.0f);
    boss->hitPoints = 2;
    boss->setState(&boss->vanish);
    run(0.2);
    ASSERT_FALSE(live<HadesFlame>().empty());
    play->spawn<HadesBullet>(200.0f, 100.0f, 0.0f, 200.0f);
    hitTimes(*boss, 2);
    EXPECT_TRUE(live<HadesFlame>().empty());
    EXPECT_TRUE(live<HadesBullet>().empty());
    EXPECT_EQ(boss->sprite->name, "Hades/Left/Dying");

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->grounded; }, 3.0));
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->sprite->depth, 38);
    EXPECT_TRUE(live<HadesFlame>().empty()); // the nozzles have stopped
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->finished; }, 3.0));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_FALSE(boss->active);
    EXPECT_TRUE(play->player->inState(Player::Idle));
}

TEST_F(HadesTest, BulletSlowsTurnsBackAndLeavesOnlyOutsideTheCameraArea) {
    HadesBullet* bullet = play->spawn<HadesBullet>(320.0f, 100.0f, 0.0f, 200.0f);
    run(1.0);
    // Stopped after 2/3 s, creeping back since.
    EXPECT_FLOAT_EQ(bullet->speed, -bullet->tuning().bulletBackSpeed);
    const float xAfter = bullet->sprite->x;
    EXPECT_GT(xAfter, 320.0f);
    run(1.0);
    EXPECT_LT(bullet->sprite->x, xAfter);
    ASSERT_TRUE(inScene(bullet)); // well inside the camera area
    map().cameraLeft = 400.0f;    // the area moves on: it is now more than 32 px outside
    step();
    EXPECT_FALSE(inScene(bullet));
}

TEST_F(HadesTest, FlameDiesWithItsAnimationInsideTheView) {
    HadesFlame* flame = play->spawn<HadesFlame>(320.0f, 100.0f, Pi / 2.0f, 220.0f, 0.5f);
    EXPECT_FLOAT_EQ(flame->sprite->rotation, 0.5f);
    step();
    EXPECT_NEAR(flame->speed, 220.0f * flame->tuning().flameDrag, 0.01f);
    ASSERT_TRUE(runUntil([&] { return !inScene(flame); }, 2.0));
}

// Her signature moves against her record, each row named by the members that shape it: one
// round is run and timed, the hero standing left of the centre.
TEST_F(HadesTest, SignatureMovesFollowTheRecord) {
    makeHero(150.0f, kFloor);
    Hades* boss = makeBoss();
    const HadesTuning& tn = boss->tuning();
    arena::StateClock clock(boss->currentState);
    std::size_t ring = 0;
    float ringSpeed = 0.0f;
    float returnX = 0.0f;
    for (int i = 0; i < 60 * 20 && returnX == 0.0f; ++i) {
        step();
        if (!clock.tick(boss->currentState))
            continue;
        if (boss->currentState == &boss->vanish) {
            const auto bullets = live<HadesBullet>();
            ring = bullets.size();
            if (!bullets.empty())
                ringSpeed = bullets.front()->speed;
        }
        if (clock.left == &boss->vanish)
            returnX = boss->x;
    }
    const auto stay = [&](const State& state) { return clock.stay(state); };
    const double step2 = 2.0 * arena::kStep;
    // The ring's bullets have braked for at most one step when they are counted.
    const double braked = tn.bulletBrake * arena::kStep;
    const struct {
        const char* members;
        double measured, expected, tolerance;
    } rows[] = {
        {"lockArenaTime: the doors shut before she glides", stay(boss->lockArena), tn.lockArenaTime,
         step2},
        {"driftTime: the drift past the hero", stay(boss->drift), tn.driftTime, step2},
        {"volleyTime: the turn before the ring", stay(boss->volley), tn.volleyTime, step2},
        {"vanishTime: away before she fades in", stay(boss->vanish), tn.vanishTime, step2},
        {"volleyShots: the ring", static_cast<double>(ring), static_cast<double>(tn.volleyShots),
         0.0},
        {"volleySpeed: the ring's bullets leave", ringSpeed, tn.volleySpeed, braked},
        {"returnDistance: she comes back across the centre", returnX, 320.0 + tn.returnDistance,
         1e-3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.members);
        EXPECT_NEAR(row.measured, row.expected, row.tolerance);
    }
}

} // namespace
