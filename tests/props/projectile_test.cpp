// Foes' shots: looks, motion, bouncing, and when they leave the world.
#include "tests/props/props_support.h"
#include "world/component.h"
#include "world/projectile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Spawns bullets, shurikens, bursts and waves directly into the scene, advances the world by
// chosen time steps and checks their looks, speeds and positions. Many speeds and step lengths are
// picked so that a shot lands on a known side of a limit or tile edge. A step updates the shots
// and then sweeps those marked for removal, so a shot that leaves is freed within that same step.
// From then on its pointer may be compared with the scene's entities but not followed.
constexpr float Pi = std::numbers::pi_v<float>;

using ProjectileTest = ptest::PropsTest;

TEST_F(ProjectileTest, BulletKindsPickTheirLookAndDepth) {
    struct Case {
        // Wider than the uint8_t the bullet takes, so that the trace prints a number and not a
        // character.
        unsigned kind;
        const char* animation;
        int depth;
    };
    // Kinds 6 and 255 lie past the last one with a look of its own and fall back to the small
    // bullet at depth 2.
    const Case cases[] = {
        {0, "Bullets/Small", 2}, {1, "Bullets/Large", 4},   {2, "Bullets/Blue", 4},
        {3, "Bullets/Giant", 5}, {4, "Bullets/Red", 3},     {5, "Bullets/Boss", 5},
        {6, "Bullets/Small", 2}, {255, "Bullets/Small", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Bullet* bullet =
            scene->spawn<Bullet>(static_cast<std::uint8_t>(c.kind), 50.0f, 60.0f, 0.0f, 10.0f);
        ASSERT_NE(bullet->sprite, nullptr);
        EXPECT_EQ(bullet->sprite->name, c.animation);
        EXPECT_NE(bullet->sprite->animation, nullptr) << "missing from the atlas";
        EXPECT_EQ(bullet->sprite->depth, c.depth);
        // With no parent to follow, the sprite holds the shot's world position itself; owner is
        // its link back to the bullet.
        EXPECT_EQ(bullet->sprite->parent, nullptr);
        EXPECT_EQ(bullet->sprite->owner, bullet);
        EXPECT_FLOAT_EQ(bullet->sprite->x, 50.0f);
        EXPECT_FLOAT_EQ(bullet->sprite->y, 60.0f);
    }
    // The other shots' looks exist as well.
    for (const char* name : {"Bullets/Shuriken", "Particles/Explosions/GroundBurst"})
        EXPECT_NE(atlas->getAnimation(name), nullptr) << name;
}

TEST_F(ProjectileTest, BulletFliesAlongItsAngle) {
    Bullet* bullet = scene->spawn<Bullet>(Bullet::Small, 200.0f, 200.0f, Pi / 2.0f, 80.0f);
    // The cosine of a float Pi / 2 is not exactly zero, so a tiny sideways speed remains and needs
    // a tolerance.
    EXPECT_NEAR(bullet->vx, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(bullet->vy, 80.0f);
    step(0.25);
    EXPECT_NEAR(bullet->sprite->x, 200.0f, 1e-3f);
    EXPECT_FLOAT_EQ(bullet->sprite->y, 220.0f);
}

// Each side of the map: a shot starting on the edge is still there 16 px outside it and gone one
// step later; walls in between do not stop it.
TEST_F(ProjectileTest, PlainBulletsPassWallsAndLeaveSixteenPixelsPastTheMap) {
    // The map is 60 * 16 = 960 px wide and 50 * 16 = 800 px high.
    const float right = MapWidth * Tile;
    const float bottom = MapHeight * Tile;
    struct Case {
        const char* side;
        float x, y, angle;
    };
    // y grows downwards, so the negative angle flies out over the top edge.
    const Case cases[] = {
        {"right", right, 300.0f, 0.0f},
        {"left", 0.0f, 300.0f, Pi},
        {"top", 300.0f, 0.0f, -Pi / 2.0f},
        {"bottom", 300.0f, bottom, Pi / 2.0f},
    };
    // A solid wall just inside the right edge.
    for (float y = 0.0f; y < bottom; y += Tile)
        setTile(right - 8.0f, y, Solid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        // 128 px/s for 0.125 s: exactly 16 px per step.
        Bullet* bullet = scene->spawn<Bullet>(Bullet::Small, c.x, c.y, c.angle, 128.0f);
        // The shot to the right goes from 960 to 976, exactly on the limit, which still counts as
        // inside. The next step takes it to 992 and it is swept.
        step(0.125);
        EXPECT_TRUE(inScene(bullet));
        EXPECT_FALSE(bullet->pendingRemoval);
        step(0.125);
        EXPECT_FALSE(inScene(bullet));
    }

    // Flies from 920 to 936 and then 952, which lies in the wall column from 944 to 960.
    Bullet* walled = scene->spawn<Bullet>(Bullet::Large, right - 40.0f, 300.0f, 0.0f, 128.0f);
    step(0.125);
    step(0.125); // inside the wall
    EXPECT_TRUE(inScene(walled));
    EXPECT_GT(walled->vx, 0.0f);
}

// A red bullet turns back when a step takes it into a blocking cell across one cell border.
// Entering a new column and a new row in the same step does not count, nor does moving about
// within the cell.
TEST_F(ProjectileTest, RedBulletsBounceOnStraightCrossingsOnly) {
    struct Case {
        const char* what;
        float x, y, angle, speed;
        unsigned kind;
        int tile;
        bool gameCompleted;
        float vxSign, vySign; // expected signs afterwards (0: the component stays about 0)
    };
    // The solid cell is the one holding (200, 200): x and y in [192, 208).
    const Case cases[] = {
        {"horizontal crossing", 188.0f, 200.0f, 0.0f, 80.0f, Bullet::Red, Solid, false, -1, 0},
        {"vertical crossing", 200.0f, 188.0f, Pi / 2, 80.0f, Bullet::Red, Solid, false, 0, -1},
        {"diagonal crossing", 188.0f, 188.0f, Pi / 4, 113.0f, Bullet::Red, Solid, false, 1, 1},
        {"no crossing", 196.0f, 200.0f, 0.0f, 10.0f, Bullet::Red, Solid, false, 1, 0},
        {"empty cell", 188.0f, 200.0f, 0.0f, 80.0f, Bullet::Red, 0, false, 1, 0},
        {"gate before completion", 188.0f, 200.0f, 0.0f, 80.0f, Bullet::Red, Gate, false, -1, 0},
        {"gate after completion", 188.0f, 200.0f, 0.0f, 80.0f, Bullet::Red, Gate, true, 1, 0},
        {"other kinds pass", 188.0f, 200.0f, 0.0f, 80.0f, Bullet::Giant, Solid, false, 1, 0},
    };
    // The threshold hides the rounding left by the sine and cosine, which would otherwise give a
    // resting component a sign.
    const auto sign = [](float v) { return std::fabs(v) < 1e-3f ? 0.0f : (v > 0 ? 1.0f : -1.0f); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are shared by the whole process, so the completion flag of one gate case
        // must not reach the next case.
        Settings::instance()->progress.clear();
        if (c.gameCompleted)
            Settings::instance()->progress.set(ProgressFlag::GameCompleted);
        // Rewrites the same cell for each case; type 0 clears what the case before put there.
        setTile(200.0f, 200.0f, c.tile);
        Bullet* bullet =
            scene->spawn<Bullet>(static_cast<std::uint8_t>(c.kind), c.x, c.y, c.angle, c.speed);
        const float x0 = bullet->sprite->x;
        // At 80 px/s the shot moves 8 px, from 188 to 196, and so crosses the border at 192. The
        // diagonal one covers 11.3 px, about 8 on each axis, and crosses both borders at once.
        step(0.1);
        EXPECT_EQ(sign(bullet->vx), c.vxSign);
        EXPECT_EQ(sign(bullet->vy), c.vySign);
        // The shot is not pushed back out of the tile.
        EXPECT_GT(bullet->sprite->x, x0 - 1e-3f);
        // The zero-length step sweeps the bullet without moving anything, so it does not linger
        // into the next case.
        bullet->pendingRemoval = true;
        step(0.0);
    }
}

TEST_F(ProjectileTest, GravityBendsTheStepButOnlyACapLetsTheFallSpeedGrow) {
    // No cap: vy never grows, every step adds only the half-step term g dt^2 / 2.
    Bullet* uncapped =
        scene->spawn<Bullet>(Bullet::Small, 100.0f, 100.0f, 300.0f, 0.0f, 0.0f, 0.0f);
    // A cap of 50: vy grows by g dt per step up to 50.
    Bullet* capped = scene->spawn<Bullet>(Bullet::Small, 300.0f, 100.0f, 300.0f, 50.0f, 0.0f, 0.0f);
    // With g = 300 and dt = 0.1 the half-step term is 300 * 0.01 / 2 = 1.5 px per step.
    const float ys[] = {101.5f, 103.0f, 104.5f, 106.0f};
    for (float y : ys) {
        step(0.1);
        EXPECT_FLOAT_EQ(uncapped->vy, 0.0f);
        EXPECT_NEAR(uncapped->sprite->y, y, 1e-3f);
    }
    // The speed goes to 30 after one step, then would be 60 and is cut to 50. A step moves by the
    // speed held before it grew, so the first one adds nothing but the 1.5.
    EXPECT_FLOAT_EQ(capped->vy, 50.0f);
    // Steps: 0 + 1.5, 30 * 0.1 + 1.5, 50 * 0.1 + 1.5, 50 * 0.1 + 1.5.
    EXPECT_NEAR(capped->sprite->y, 100.0f + 1.5f + 4.5f + 6.5f + 6.5f, 1e-3f);
}

TEST_F(ProjectileTest, ShurikenFallSpeedIsLimitedAndSolidTilesStopOnlyCollidingOnes) {
    Shuriken* falling = scene->spawn<Shuriken>(100.0f, 10.0f, 0.0f, 10.0f, 200.0f, false);
    EXPECT_EQ(falling->sprite->name, "Bullets/Shuriken");
    EXPECT_EQ(falling->sprite->depth, 25);
    float fastest = 0.0f;
    // From 10 px/s at 200 px/s per second, 400 is reached after 1.95 s, or 117 steps. By step 150
    // the star is near y 630, still on the map, so reading its speed after the step is valid.
    for (int i = 0; i < 150 && inScene(falling); ++i) {
        step(1.0 / 60.0);
        fastest = std::max(fastest, falling->vy);
    }
    EXPECT_FLOAT_EQ(fastest, 400.0f);

    // A floor of solid cells at y 400: the colliding star goes, the other passes.
    for (float x = 0.0f; x < MapWidth * Tile; x += Tile)
        setTile(x, 400.0f, Solid);
    // Gravity 0 keeps the fall at 200 px/s; the last argument alone sets the two stars' behaviour
    // apart.
    Shuriken* stopped = scene->spawn<Shuriken>(200.0f, 380.0f, 0.0f, 200.0f, 0.0f, true);
    Shuriken* passing = scene->spawn<Shuriken>(300.0f, 380.0f, 0.0f, 200.0f, 0.0f, false);
    step(0.125); // both reach y 405, inside the floor
    EXPECT_FALSE(inScene(stopped));
    EXPECT_TRUE(inScene(passing));
}

TEST_F(ProjectileTest, BurstGoesOffAfterItsDelayAndEndsWithItsAnimation) {
    Burst* now = scene->spawn<Burst>(100.0f, 200.0f, 0.0);
    Burst* later = scene->spawn<Burst>(150.0f, 200.0f, 0.5);
    // Even with no delay the burst goes off in its first update, not while it is being spawned.
    EXPECT_EQ(now->sprite->animation, nullptr);
    EXPECT_EQ(now->sprite->depth, 40);
    EXPECT_FLOAT_EQ(now->sprite->x, 100.0f);
    EXPECT_FLOAT_EQ(now->sprite->y, 200.0f);

    step(1.0 / 60.0);
    EXPECT_TRUE(now->fired);
    EXPECT_EQ(now->sprite->name, "Particles/Explosions/GroundBurst");
    EXPECT_FALSE(later->fired);

    // 27 more steps bring the clock to about 0.467 s, just short of the second burst's 0.5 s. The
    // next 0.1 s carries it past.
    run(0.45);
    EXPECT_FALSE(later->fired);
    EXPECT_FALSE(inScene(now)) << "the explosion's animation has ended";
    run(0.1);
    EXPECT_TRUE(later->fired);
    run(1.0);
    EXPECT_FALSE(inScene(later));
}

TEST_F(ProjectileTest, BigWaveSettlesOnItsLineAfterTwoSecondsAndStopsAtWalls) {
    BigWave* wave = scene->spawn<BigWave>(100.0f, 300.0f, 50.0f, 1.0f, 20.0f);
    EXPECT_EQ(wave->sprite->name, "Bullets/Boss");
    EXPECT_EQ(wave->sprite->depth, 5);
    // The largest distance from the line shows that the wave really swings before it settles; a
    // wave that flew straight would pass the later checks too.
    float swing = 0.0f;
    for (int i = 0; i < 120; ++i) {
        step(1.0 / 60.0);
        swing = std::max(swing, std::fabs(wave->sprite->y - 300.0f));
    }
    EXPECT_GT(swing, 5.0f);
    // Half a second more makes 2.5 s in all, so at 50 px/s the wave has covered 125 px and stands
    // at about 225.
    for (int i = 0; i < 30; ++i) {
        step(1.0 / 60.0);
        EXPECT_NEAR(wave->sprite->y, 300.0f, 1e-3f);
    }
    EXPECT_NEAR(wave->sprite->x, 100.0f + 50.0f * 2.5f, 0.01f);

    // A wall one cell ahead: the wave goes once its front (x + 4) is in it.
    const float wallLeft = (std::floor((wave->sprite->x + 4.0f) / Tile) + 2.0f) * Tile;
    // With the wave at 225 its front is at 229, in column 14, so the wall is column 16 and starts
    // at 256. The extra pixel keeps the point clear of the column border.
    setTile(wallLeft + 1.0f, 300.0f, Solid);
    // The front is checked before each step because the step that removes the wave also frees it.
    // The count ends the loop if the wave is never stopped.
    for (int i = 0; i < 600 && inScene(wave); ++i) {
        EXPECT_LT(wave->sprite->x + 4.0f, wallLeft);
        step(1.0 / 60.0);
    }
    EXPECT_FALSE(inScene(wave));
}

TEST_F(ProjectileTest, RemovalCallsOnRemoveOnceAndTakesTheSpriteAlong) {
    struct CountingBullet : Bullet {
        using Bullet::Bullet;
        void onRemove() override { ++removals; }
        int removals = 0;
    };
    // Starts at 970, within the 16 px margin past 960, and the 10 px of one update take it to 980,
    // beyond 976.
    CountingBullet* bullet =
        scene->spawn<CountingBullet>(Bullet::Small, MapWidth * Tile + 10.0f, 100.0f, 0.0f, 100.0f);
    Sprite* sprite = bullet->sprite;
    const auto& active = scene->getActiveComponents<Sprite>();
    EXPECT_NE(std::find(active.begin(), active.end(), sprite), active.end());
    // Updating the entity directly leaves out the scene's sweep, so the bullet is still alive and
    // its counter and flags can be read.
    scene->entities.back()->update(0.1); // off the map now, but not yet swept
    EXPECT_EQ(bullet->removals, 1);
    EXPECT_FALSE(bullet->active);
    EXPECT_TRUE(bullet->pendingRemoval);
    const auto& afterDeactivation = scene->getActiveComponents<Sprite>();
    EXPECT_EQ(std::find(afterDeactivation.begin(), afterDeactivation.end(), sprite),
              afterDeactivation.end());
    // The sweep must free the sprite together with its bullet; both lists end empty because this
    // shot was the sole entity.
    scene->purgeRemoved();
    EXPECT_TRUE(scene->entities.empty());
    EXPECT_TRUE(scene->components.empty());
}

} // namespace
