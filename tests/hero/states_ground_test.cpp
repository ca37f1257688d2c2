// The hero's states of ordinary control: leaving Idle by input, the jump arc and its cut, the ledge
// grace and the queued jump, the assist double jump, conveyors, harmful tiles and the Locked walk.
#include "tests/hero/states_support.h"

#include <algorithm>
#include <cmath>

namespace {

using stest::kFloorY;
using stest::StatesTest;

// One step from standing is enough for each input to take effect, so every row compares the state,
// facing and ammunition right after that step.
TEST_F(StatesTest, IdleLeavesByInput) {
    struct Case {
        const char* what;
        std::vector<InputAction> held;
        int state;
        const char* animation; // null: not checked
        Facing facing;
        int ammo;
    };
    // Every row starts with 6 rounds, so a 5 marks the rows that fire. Shooting and jumping
    // together spends the round, but the jump decides both the state and the animation.
    const Case cases[] = {
        {"nothing", {}, Player::Idle, nullptr, Facing::Right, 6},
        {"right", {InputAction::Right}, Player::Walking, "Walk", Facing::Right, 6},
        {"left", {InputAction::Left}, Player::Walking, "Walk", Facing::Left, 6},
        {"jump", {InputAction::Jump}, Player::JumpUp, "Jump", Facing::Right, 6},
        {"up", {InputAction::Up}, Player::Look, "Look", Facing::Right, 6},
        {"down", {InputAction::Down}, Player::Crouch, "Crouch", Facing::Right, 6},
        {"attack", {InputAction::Attack}, Player::AttackBatGround, "Attack", Facing::Right, 6},
        // A shot with a direction turns and walks; without one the hero stays and goes on.
        {"shoot left",
         {InputAction::Shoot, InputAction::Left},
         Player::Walking,
         "Fire",
         Facing::Left,
         5},
        {"shoot", {InputAction::Shoot}, Player::Idle, "Fire", Facing::Right, 5},
        {"shoot and jump",
         {InputAction::Shoot, InputAction::Jump},
         Player::JumpUp,
         "Jump",
         Facing::Right,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play->ammo = 6;
        Player* hero = standing();
        releaseAll();
        for (InputAction action : c.held)
            hold(action);
        step(*hero);
        EXPECT_EQ(stateName(*hero), hero->state(c.state)->name);
        if (c.animation) {
            EXPECT_EQ(hero->animationName, c.animation);
        }
        EXPECT_EQ(hero->facing, c.facing);
        EXPECT_EQ(play->ammo, c.ammo);
        releaseAll();
        step(*hero);
    }
}

TEST_F(StatesTest, HeldJumpRisesHigherThanATapAndLandsInIdle) {
    // Runs one whole jump with the button down for heldSteps steps and returns its height in
    // pixels. The loop has 240 steps, so 1000 means that Jump is not released at all, not even on
    // landing.
    auto jump = [&](int heldSteps) {
        releaseAll();
        Player* hero = standing();
        hold(InputAction::Jump);
        std::vector<std::string> visited{stateName(*hero)};
        float top = hero->y;
        for (int i = 0; i < 240; ++i) {
            if (i == heldSteps)
                release(InputAction::Jump);
            step(*hero);
            // y grows downward, so the smallest value is the highest point.
            top = std::min(top, hero->y);
            if (visited.back() != stateName(*hero))
                visited.push_back(stateName(*hero));
            // The second step is the first one on which the two jumps differ. With heldSteps 1 the
            // button went up just before it and gravity is already the cut one; the held jump
            // still has the base gravity.
            if (i == 1) {
                EXPECT_EQ(hero->gravity, heldSteps > 1 ? htest::kTuning.baseGravity
                                                       : htest::kTuning.jump.cutGravity);
            }
        }
        // Each change of state is recorded once. The list ending in Idle also shows that a button
        // held through the landing does not start another jump by itself.
        EXPECT_EQ(visited, (std::vector<std::string>{"Idle", "JumpUp", "JumpDown", "Idle"}));
        EXPECT_EQ(hero->y, kFloorY);
        EXPECT_EQ(hero->velocityY, 0.0f);
        EXPECT_EQ(hero->gravity, 0.0f);
        EXPECT_EQ(hero->jumpCount, 0);
        return kFloorY - top;
    };
    const float held = jump(1000);
    const float tapped = jump(1);
    // v^2 / 2g with g = 540: about 53 px.
    const float rise = htest::kTuning.jump.velocity * htest::kTuning.jump.velocity /
                       (2.0f * htest::kTuning.baseGravity);
    // The formula is for continuous motion and the hero moves in steps, hence the 8 % margin,
    // about 4 px on a rise of 53.
    EXPECT_NEAR(held, rise, 0.08f * rise) << "jump.velocity, baseGravity";
    EXPECT_LT(tapped, held * 0.6f);
}

// Two heroes step off the same edge: one presses Jump within the grace and jumps from the air, the
// other presses after it has run out and has to wait for the lower floor.
TEST_F(StatesTest, LedgeGraceAllowsAJumpThenQueuesIt) {
    // The upper floor ends at x 96; a lower floor lies one tile below.
    setGrid(stest::floorGrid(std::string(6, '#') + std::string(24, '.'), std::string(30, '#')));

    // Walking off: the grace starts, and a jump inside it counts in JumpDown and in JumpUp.
    Player* hero = standing(101.0f);
    hero->forceState(Player::Walking);
    hold(InputAction::Right);
    step(*hero);
    ASSERT_EQ(stateName(*hero), "JumpDown");
    EXPECT_DOUBLE_EQ(hero->coyoteTimer, htest::kTuning.jump.coyoteTime);
    EXPECT_EQ(hero->animationName, "Jump");
    hold(InputAction::Jump);
    step(*hero, 3);
    EXPECT_EQ(stateName(*hero), "JumpUp");
    EXPECT_EQ(hero->jumpCount, 2);
    releaseAll();

    // After the grace the press is only queued; landing with Jump held jumps at once.
    Player* late = standing(101.0f);
    late->forceState(Player::Walking);
    hold(InputAction::Right);
    step(*late);
    release(InputAction::Right);
    // Long enough for the grace to run out, yet short enough that the hero has not reached the
    // floor 16 px below. The timer stops at exactly zero.
    step(*late, 9);
    ASSERT_EQ(stateName(*late), "JumpDown");
    EXPECT_EQ(late->coyoteTimer, 0.0);
    hold(InputAction::Jump);
    step(*late);
    EXPECT_EQ(stateName(*late), "JumpDown");
    EXPECT_TRUE(late->jumpQueued);
    ASSERT_GT(stepUntilState(*late, Player::Idle, 60), 0);
    EXPECT_EQ(late->y, kFloorY + 16.0f);
    // The queued press is what makes the hero jump here. In the held jump test Jump is also down
    // on landing, but nothing is queued and the hero stays in Idle.
    step(*late);
    EXPECT_EQ(stateName(*late), "JumpUp");
    EXPECT_FALSE(late->jumpQueued);
}

TEST_F(StatesTest, AssistDoubleJumpLeavesExactlyOneAirJump) {
    for (const bool assist : {true, false}) {
        SCOPED_TRACE(assist ? "assist" : "normal");
        game->runState->mode = assist ? 2 : 0;
        // The setting is on in both passes and only the mode differs, so the normal pass shows
        // that the setting alone does not grant the air jump.
        Settings::instance()->assist_double_jump = true;
        Player* hero = standing();
        hold(InputAction::Jump);
        step(*hero);
        ASSERT_EQ(stateName(*hero), "JumpUp");
        EXPECT_EQ(hero->jumpCount, 1);
        step(*hero, 5);

        // Jump goes up for one step so that holding it again counts as a new press.
        release(InputAction::Jump);
        step(*hero);
        const float before = hero->velocityY;
        hold(InputAction::Jump);
        step(*hero);
        if (assist) {
            EXPECT_EQ(hero->jumpCount, 2);
            EXPECT_FALSE(hero->jumpQueued);
            // Upward speeds are negative, so a greater value means a slower rise. Without this
            // check the next one could pass on the speed left from the first jump.
            EXPECT_GT(before, hero->tuning().jump.velocity)
                << "jump.velocity: slowed since the jump";
            EXPECT_EQ(hero->velocityY, hero->tuning().jump.velocity); // kicked back up
        } else {
            // Without the assist the same press in the air is kept for the landing and the count
            // stays at 1.
            EXPECT_EQ(hero->jumpCount, 1);
            EXPECT_TRUE(hero->jumpQueued);
        }

        // A third press never jumps.
        release(InputAction::Jump);
        step(*hero);
        hold(InputAction::Jump);
        const int count = hero->jumpCount;
        step(*hero);
        // The count stays at 2 with the assist and at 1 without it; in both passes the press ends
        // up queued.
        EXPECT_EQ(hero->jumpCount, count);
        EXPECT_TRUE(hero->jumpQueued);
        releaseAll();
    }
}

// '4' is a belt running left and '5' one running right. Standing, the hero takes on the belt's
// speed; walking, his top speed is walk.speed scaled by a limit that depends on whether he goes
// with or against the belt.
TEST_F(StatesTest, ConveyorsCarryAndLimitTheHero) {
    struct Case {
        const char* what;
        std::string floor;
        float x;
        int state;
        InputAction direction; // Up: none held
        float speed;
    };
    const std::string belt4(30, '4'), belt5(30, '5'), plain(30, '#');
    const PlayerTuning& tn = htest::kTuning;
    // In the row across both belts the border is at x 80 (five columns of 16 px), so the feet at
    // 75 and 85 are on different belts. The left belt wins, although x itself is already in the
    // first column of the right one.
    const Case cases[] = {
        {"idle on a left belt (belt.speed)", belt4, 88.0f, Player::Idle, InputAction::Up,
         -tn.belt.speed},
        {"idle on a right belt (belt.speed)", belt5, 88.0f, Player::Idle, InputAction::Up,
         tn.belt.speed},
        {"idle across both (belt.speed)", std::string(5, '4') + std::string(25, '5'), 80.0f,
         Player::Idle, InputAction::Up, -tn.belt.speed},
        {"walking with the belt (belt.alongLimit)", belt4, 88.0f, Player::Walking,
         InputAction::Left, -tn.belt.alongLimit * tn.walk.speed},
        {"walking against the belt (belt.againstLimit)", belt4, 88.0f, Player::Walking,
         InputAction::Right, tn.belt.againstLimit * tn.walk.speed},
        {"walking on plain ground (walk.speed)", plain, 88.0f, Player::Walking, InputAction::Right,
         tn.walk.speed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setGrid(stest::floorGrid(c.floor));
        Player* hero = standing(c.x);
        hero->forceState(c.state);
        if (c.direction != InputAction::Up)
            hold(c.direction);
        // Short enough that the hero stays on the belt.
        step(*hero, c.state == Player::Idle ? 1 : 30);
        EXPECT_EQ(stateName(*hero), hero->state(c.state)->name);
        // Idle has the belt's speed after a single step. Walking gets 30 steps to build up, and
        // the exact match shows that the speed stops at the limit.
        EXPECT_FLOAT_EQ(hero->velocityX, c.speed);
        releaseAll();
    }
}

TEST_F(StatesTest, HarmfulTileHurtsOnlyWhileActiveAndNotInvulnerable) {
    // A Harmful cell just above the floor where the hero stands.
    std::vector<std::string> grid = stest::floorGrid();
    // Row 7, column 5 covers x 80 to 96 and y 112 to 128, so a hero standing at x 88 is inside the
    // cell with his feet on the floor below it.
    grid[7][5] = '3';
    setGrid(grid);

    play->harmTilesActive = false;
    Player* safe = standing(88.0f);
    step(*safe, 5);
    EXPECT_EQ(stateName(*safe), "Idle");
    EXPECT_EQ(play->health, 12);

    play->harmTilesActive = true;
    Player* hero = standing(88.0f);
    // One step in the active cell costs one health, throws the hero upward and starts the
    // invulnerability.
    step(*hero);
    EXPECT_EQ(stateName(*hero), "Hurt");
    EXPECT_EQ(play->health, 11);
    EXPECT_DOUBLE_EQ(hero->hurtTimer, htest::kTuning.hurt.shield);
    EXPECT_EQ(hero->velocityY, -htest::kTuning.knockback.speed);
    EXPECT_EQ(hero->gravity, htest::kTuning.baseGravity);
    EXPECT_EQ(hero->animationName, "Hurt");

    // Up and down again into Idle; still invulnerable, so the cell does not hurt again.
    ASSERT_GT(stepUntilState(*hero, Player::Idle, 120), 0);
    EXPECT_EQ(hero->y, kFloorY);
    // He has landed in the same cell, which is still active, so the running hurtTimer is what
    // keeps the health at 11.
    step(*hero, 5);
    EXPECT_EQ(stateName(*hero), "Idle");
    EXPECT_EQ(play->health, 11);

    // A fatal hit goes to Dying.
    play->health = 1;
    // The invulnerability has to be cleared or the cell would not hit again. With 1 health left
    // the hit leads to Dying instead of Hurt.
    hero->hurtTimer = 0.0;
    step(*hero);
    EXPECT_EQ(stateName(*hero), "Dying");
}

// Unlike walking or swinging off a ledge, losing the floor while in Idle gives no late jump:
// coyoteTimer stays at zero and just a share of the sideways speed is kept.
TEST_F(StatesTest, FloorVanishingUnderIdleFallsWithoutGrace) {
    Player* hero = standing();
    hero->velocityX = 50.0f;
    setGrid(stest::floorGrid(std::string(30, '.')));
    step(*hero);
    EXPECT_EQ(stateName(*hero), "JumpDown");
    EXPECT_FLOAT_EQ(hero->velocityX, 50.0f * htest::kTuning.walk.edgeDropShare);
    EXPECT_EQ(hero->coyoteTimer, 0.0);
    EXPECT_EQ(hero->gravity, htest::kTuning.baseGravity);
}

TEST_F(StatesTest, LockedWalkEndsOnTheTargetAndNeverLeaves) {
    for (const float target : {140.0f, 40.0f}) {
        SCOPED_TRACE(target);
        Player* hero = standing(88.0f);
        // The target has to be set before the state is forced, because entering Locked already
        // picks the facing and the speed from it.
        hero->walkTargetX = target;
        hero->forceState(Player::Locked);
        EXPECT_EQ(hero->animationName, "Walk");
        EXPECT_EQ(hero->facing, target > 88.0f ? Facing::Right : Facing::Left);
        EXPECT_FLOAT_EQ(std::fabs(hero->velocityX),
                        htest::kTuning.walk.lockedShare * htest::kTuning.walk.speed);
        hold(InputAction::Jump); // input is not read while locked
        step(*hero, 120);
        releaseAll();
        EXPECT_EQ(stateName(*hero), "Locked");
        // The hero stops on the exact target without overshooting, from either side. Arriving also
        // clears walkTargetX and shows Idle, but the state remains Locked.
        EXPECT_EQ(hero->x, target);
        EXPECT_EQ(hero->velocityX, 0.0f);
        EXPECT_EQ(hero->walkTargetX, 0.0f);
        EXPECT_EQ(hero->animationName, "Idle");
    }

    // Locked in the air: no further rise, a fall, and the walk starts on landing.
    Player* hero = makePlayer(88.0f, 100.0f);
    hero->forceState(Player::JumpUp);
    // Still rising, so the zero after Locked is forced shows that entering the state ends the
    // rise.
    hero->velocityY = -100.0f;
    hero->walkTargetX = 120.0f;
    hero->forceState(Player::Locked);
    EXPECT_EQ(hero->velocityY, 0.0f);
    EXPECT_EQ(hero->animationName, "Jump");
    // Gravity drops to zero when the hero is on the floor, so it serves as the sign of landing.
    ASSERT_GT(stepUntil(
                  *hero, [&] { return hero->gravity == 0.0f; }, 120),
              0);
    EXPECT_EQ(hero->y, kFloorY);
    EXPECT_EQ(hero->animationName, "Walk");
    // The target at 120 lies to the right of 88, so the walk begins with a positive speed on the
    // landing step itself.
    EXPECT_FLOAT_EQ(hero->velocityX, htest::kTuning.walk.lockedShare * htest::kTuning.walk.speed);
}

} // namespace
