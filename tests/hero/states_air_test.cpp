// The hero's dash, the gun poses in the air, the crouched swing, the water splash and the push
// off a ledge under one foot.
#include "tests/hero/states_support.h"

#include <algorithm>
#include <cmath>

namespace {

using stest::kFloorY;
using stest::StatesTest;

constexpr int kSplashDepth = 101;

int splashParticles(const GameplayScene& play) {
    return static_cast<int>(
        std::count_if(play.particles.particles.begin(), play.particles.particles.end(),
                      [](const Particle& p) { return p.depth == kSplashDepth; }));
}

// The dash: a burst at dash.speed that dies away over dash.time with a moment of invulnerability;
// then the hero stands, falls with the ledge grace, or jumps out of it at once.
TEST_F(StatesTest, DashBurstsForwardThenStandsFallsOrJumps) {
    struct Case {
        const char* what;
        Facing facing;
        bool floor;
        bool jump;
        int after;
    };
    const Case cases[] = {
        {"to the right on the floor", Facing::Right, true, false, Player::Idle},
        {"to the left on the floor", Facing::Left, true, false, Player::Idle},
        {"over a gap", Facing::Right, false, false, Player::JumpDown},
        {"jump out of it", Facing::Left, true, true, Player::JumpUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setGrid(c.floor ? stest::floorGrid() : stest::floorGrid(std::string(30, '.')));
        releaseAll();
        Player* hero = standing(240.0f);
        hero->facing = c.facing;
        hero->hurtTimer = 0.0;
        hero->forceState(Player::Dash);
        const float sign = c.facing == Facing::Right ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(hero->velocityX, htest::kTuning.dash.speed * sign) << "dash.speed";
        EXPECT_DOUBLE_EQ(hero->hurtTimer, htest::kTuning.dash.shield) << "dash.shield";
        if (c.jump) {
            hold(InputAction::Jump);
            step(*hero);
            EXPECT_EQ(stateName(*hero), "JumpUp");
            EXPECT_FLOAT_EQ(hero->velocityY, htest::kTuning.jump.velocity);
            EXPECT_EQ(hero->animationName, "Jump");
            releaseAll();
            continue;
        }
        const float startX = hero->x;
        float lastSpeed = htest::kTuning.dash.speed;
        int steps = 0;
        while (hero->inState(Player::Dash) && steps < 60) {
            step(*hero);
            ++steps;
            if (hero->inState(Player::Dash)) {
                // Always forward, always slower.
                EXPECT_GE(hero->velocityX * sign, 0.0f);
                EXPECT_LE(std::fabs(hero->velocityX), lastSpeed);
                lastSpeed = std::fabs(hero->velocityX);
            }
        }
        EXPECT_NEAR(steps, htest::stepsPast(htest::kTuning.dash.time), 1) << "dash.time";
        EXPECT_EQ(stateName(*hero), hero->state(c.after)->name);
        // A burst easing out over its time: well beyond a walk, well short of its full speed
        // held for the whole time.
        const float span = htest::kTuning.dash.speed * static_cast<float>(htest::kTuning.dash.time);
        EXPECT_GT((hero->x - startX) * sign, 0.25f * span) << "dash.speed, dash.time";
        EXPECT_LT((hero->x - startX) * sign, 0.6f * span) << "dash.speed, dash.time";
        if (c.after == Player::JumpDown) {
            EXPECT_DOUBLE_EQ(hero->coyoteTimer, htest::kTuning.jump.coyoteTime);
            EXPECT_EQ(hero->animationName, "Jump");
        }
    }

    // A longer invulnerability already running is not cut short.
    setGrid(stest::floorGrid());
    Player* hurt = standing(240.0f);
    hurt->hurtTimer = 1.0;
    hurt->forceState(Player::Dash);
    EXPECT_DOUBLE_EQ(hurt->hurtTimer, 1.0);
}

// A shot while rising: the gun pose, then back to the plain rise after 0.3 s, or the falling gun
// pose once the rise ends; an attack breaks the pose for the air swing or, with Down, the kick.
TEST_F(StatesTest, RisingGunPoseEndsByTimeFallOrAttack) {
    struct Case {
        const char* what;
        bool keepJumpHeld;
        std::vector<InputAction> pressedAfter; // pressed on the step after the shot
        int after;
        const char* animation;
    };
    const Case cases[] = {
        {"held rise", true, {}, Player::JumpUp, "Jump"},
        {"cut rise", false, {}, Player::JumpDownGun, nullptr},
        {"swing", true, {InputAction::Attack}, Player::AttackBatAir, nullptr},
        {"kick", true, {InputAction::Attack, InputAction::Down}, Player::AttackKick, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play->ammo = 4;
        releaseAll();
        Player* hero = standing();
        hold(InputAction::Jump);
        step(*hero);
        ASSERT_EQ(stateName(*hero), "JumpUp");
        hold(InputAction::Shoot);
        step(*hero);
        ASSERT_EQ(stateName(*hero), "JumpUpGun");
        EXPECT_EQ(hero->animationName, "JumpFire");
        EXPECT_EQ(play->ammo, 3);
        EXPECT_EQ(hero->liveBullets, 1);
        release(InputAction::Shoot);
        if (!c.keepJumpHeld)
            release(InputAction::Jump);
        for (InputAction a : c.pressedAfter)
            hold(a);
        const int steps = stepUntil(
            *hero, [&] { return !hero->inState(Player::JumpUpGun); }, 60);
        EXPECT_EQ(stateName(*hero), hero->state(c.after)->name);
        if (c.animation) {
            EXPECT_EQ(hero->animationName, c.animation);
        }
        if (c.after == Player::JumpUp) {
            EXPECT_NEAR(steps, htest::stepsPast(htest::kTuning.gun.poseTime), 1) << "gun.poseTime";
            EXPECT_LT(hero->velocityY, 0.0f);
        }
        if (c.after == Player::JumpDownGun) {
            EXPECT_GE(hero->velocityY, 0.0f);
            EXPECT_LT(steps, 18);
        }
        releaseAll();
    }

    // Without ammunition the rise keeps its state and only shows the misfire.
    play->ammo = 0;
    releaseAll();
    Player* empty = standing();
    hold(InputAction::Jump);
    step(*empty);
    hold(InputAction::Shoot);
    step(*empty);
    EXPECT_EQ(stateName(*empty), "JumpUp");
    EXPECT_EQ(empty->animationName, "JumpMisfire");
    EXPECT_EQ(empty->liveBullets, 0);
}

// A shot while falling: the falling gun pose, which lands walking with a direction held and
// standing without one, or goes back to the plain fall after 0.3 s in the air.
TEST_F(StatesTest, FallingGunPoseLandsOrReturnsToTheFall) {
    struct Case {
        const char* what;
        float startY;
        InputAction direction; // Up: none
        int after;
        const char* animation;
    };
    const Case cases[] = {
        {"lands walking", kFloorY - 6.0f, InputAction::Right, Player::Walking, "WalkGunHolster"},
        {"lands standing", kFloorY - 6.0f, InputAction::Up, Player::Idle, "Misfire"},
        {"long fall", 8.0f, InputAction::Up, Player::JumpDown, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play->ammo = 2;
        releaseAll();
        Player* hero = makePlayer(88.0f, c.startY);
        hero->forceState(Player::JumpDown);
        hero->velocityY = 30.0f;
        hold(InputAction::Shoot);
        step(*hero);
        ASSERT_EQ(stateName(*hero), "JumpDownGun");
        EXPECT_EQ(hero->animationName, "JumpFire");
        EXPECT_EQ(play->ammo, 1);
        release(InputAction::Shoot);
        if (c.direction != InputAction::Up)
            hold(c.direction);
        const int steps = stepUntil(
            *hero, [&] { return !hero->inState(Player::JumpDownGun); }, 120);
        EXPECT_EQ(stateName(*hero), hero->state(c.after)->name);
        if (c.animation) {
            EXPECT_EQ(hero->animationName, c.animation);
        }
        if (c.after == Player::JumpDown) {
            EXPECT_NEAR(steps, htest::stepsPast(htest::kTuning.gun.poseTime), 1) << "gun.poseTime";
            EXPECT_LT(hero->y, kFloorY);
        } else {
            EXPECT_EQ(hero->y, kFloorY);
        }
        releaseAll();
    }
}

// The crouched swing keeps the hero still for 0.35 s, then crouches on or stands up; a floor that
// goes away drops him with the ledge grace.
TEST_F(StatesTest, CrouchedSwingHoldsStillThenCrouchesOrStands) {
    struct Case {
        const char* what;
        bool keepDown;
        bool floorGoes;
        int after;
    };
    const Case cases[] = {
        {"down held", true, false, Player::Crouch},
        {"down let go", false, false, Player::Idle},
        {"floor gone", true, true, Player::JumpDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setGrid(stest::floorGrid());
        releaseAll();
        Player* hero = standing();
        hold(InputAction::Down);
        step(*hero);
        ASSERT_EQ(stateName(*hero), "Crouch");
        hero->velocityX = 40.0f;
        hold(InputAction::Attack);
        step(*hero);
        ASSERT_EQ(stateName(*hero), "AttackBatCrouch");
        EXPECT_EQ(hero->animationName, "CrouchAttack");
        EXPECT_EQ(hero->velocityX, 0.0f);
        EXPECT_EQ(hero->gravity, 0.0f);
        release(InputAction::Attack);
        if (!c.keepDown)
            release(InputAction::Down);
        if (c.floorGoes)
            setGrid(stest::floorGrid(std::string(30, '.')));
        const float x = hero->x;
        const int steps = stepUntil(
            *hero, [&] { return !hero->inState(Player::AttackBatCrouch); }, 60);
        EXPECT_EQ(stateName(*hero), hero->state(c.after)->name);
        if (c.floorGoes) {
            EXPECT_EQ(steps, 1);
            EXPECT_DOUBLE_EQ(hero->coyoteTimer, htest::kTuning.jump.coyoteTime);
        } else {
            EXPECT_NEAR(steps, htest::stepsPast(htest::kTuning.crouch.swingTime), 1)
                << "crouch.swingTime";
            EXPECT_EQ(hero->x, x);
            EXPECT_EQ(hero->y, kFloorY);
        }
        if (c.after == Player::Idle) {
            EXPECT_EQ(hero->animationName, "Idle");
        }
        releaseAll();
    }
}

// Falling into water splashes once, where the surface is, and only when coming from open air.
TEST_F(StatesTest, FallingIntoWaterSplashesOnceAtTheSurface) {
    struct Case {
        const char* what;
        std::string aboveWater; // row 6
        int splashes;
    };
    const Case cases[] = {
        {"from open air", std::string(30, '.'), 1},
        {"from water above", std::string(30, '8'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = stest::floorGrid();
        rows[6] = c.aboveWater;
        rows[7] = std::string(30, '8'); // water from y 112 to the floor at 128
        setGrid(rows);
        play->particles.particles.clear();
        releaseAll();
        Player* hero = makePlayer(88.0f, 100.0f);
        hero->forceState(Player::JumpDown);
        int surfaceSteps = 0;
        for (int i = 0; i < 90 && !hero->inState(Player::Idle); ++i) {
            const int before = splashParticles(*play);
            step(*hero);
            if (splashParticles(*play) > before) {
                ++surfaceSteps;
                for (const Particle& p : play->particles.particles)
                    if (p.depth == kSplashDepth) {
                        EXPECT_NEAR(p.x, hero->x, 16.0f);
                        EXPECT_NEAR(p.y, 112.0f, 16.0f);
                    }
            }
        }
        EXPECT_EQ(stateName(*hero), "Idle");
        EXPECT_EQ(surfaceSteps, c.splashes);
    }
}

// Falling past a ledge with only one foot over it: the hero is pushed off the edge so that the
// foot clears it, unless he is already moving away from that side.
TEST_F(StatesTest, OneFootOverALedgeIsPushedOffTheEdge) {
    // Solid columns 0..5 (x < 96) and from 24 on (x >= 384) in row 8.
    setGrid(stest::floorGrid(std::string(6, '#') + std::string(18, '.') + std::string(6, '#')));
    struct Case {
        const char* what;
        float x;
        float velocityX;
        bool checkSpeed;
        float expectedX;
        float expectedVelocityX;
    };
    const Case cases[] = {
        // Left foot (x - 5) over the left ledge, middle over the gap.
        {"left foot, still", 99.0f, 0.0f, true, 101.0f, 0.0f},
        {"left foot, moving back", 99.0f, -30.0f, true, 101.0f, 0.0f},
        {"left foot, moving away", 99.0f, 30.0f, true, 99.0f, 30.0f},
        {"left foot, air swing", 99.0f, 30.0f, false, 101.0f, 0.0f},
        // Right foot (x + 5) over the right ledge.
        {"right foot, still", 381.0f, 0.0f, true, 379.0f, 0.0f},
        {"right foot, moving away", 381.0f, -30.0f, true, 381.0f, -30.0f},
        // The middle over solid ground: nothing to push off from.
        {"standing on the ledge", 90.0f, 0.0f, true, 90.0f, 0.0f},
        // No foot over anything.
        {"over the gap", 200.0f, 10.0f, true, 200.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player* hero = makePlayer(c.x, kFloorY + 2.0f);
        hero->velocityX = c.velocityX;
        hero->edgePushOff(c.checkSpeed);
        EXPECT_FLOAT_EQ(hero->x, c.expectedX);
        EXPECT_FLOAT_EQ(hero->velocityX, c.expectedVelocityX);
    }

    // In a real fall past the edge the hero drops past the ledge instead of landing on its corner.
    releaseAll();
    Player* falling = makePlayer(99.0f, kFloorY - 4.0f);
    falling->forceState(Player::JumpDown);
    falling->velocityY = 60.0f;
    step(*falling, 30);
    EXPECT_GT(falling->y, kFloorY + 8.0f);
    EXPECT_FLOAT_EQ(falling->x, 101.0f);
}

} // namespace
