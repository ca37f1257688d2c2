// The hero's attack states: the queued ground swing, crouching and stepping off a ledge mid-swing,
// the air swing's two endings, the kick and its crouched landing, and the gun poses.
#include "tests/hero/states_support.h"

namespace {

using stest::kFloorY;
using stest::StatesTest;

// A press in the middle of a swing leaves the state alone and sets attackQueued. Attack stays held
// from that second press on, so the hero is back in a swing one step after Idle is reached.
TEST_F(StatesTest, AttackPressedDuringASwingQueuesTheNextSwing) {
    Player* hero = standing();
    hold(InputAction::Attack);
    step(*hero);
    ASSERT_EQ(stateName(*hero), "AttackBatGround");
    EXPECT_EQ(hero->animationName, "Attack");
    release(InputAction::Attack);
    step(*hero, 5);
    hold(InputAction::Attack);
    step(*hero);
    EXPECT_TRUE(hero->attackQueued);
    EXPECT_EQ(stateName(*hero), "AttackBatGround");

    // swing.time after the start the swing ends in Idle; with Attack still held Idle swings
    // again.
    const int steps = stepUntilState(*hero, Player::Idle, 60);
    // The swing had already run six steps before this count began: five with Attack released and
    // one with the second press. They are added back so that the sum covers the whole swing.
    EXPECT_NEAR(steps + 6, htest::stepsPast(htest::kTuning.swing.time), 1) << "swing.time";
    step(*hero);
    EXPECT_EQ(stateName(*hero), "AttackBatGround");
    // The second swing has used up the queued press, so no third one is pending.
    EXPECT_FALSE(hero->attackQueued);
}

// Down during a swing changes the state to Crouch at once, while the sprite goes on with the
// crouched version of the same swing.
TEST_F(StatesTest, CrouchingMidSwingKeepsTheSwingRunning) {
    Player* hero = standing();
    hold(InputAction::Attack);
    step(*hero, 3);
    const std::int32_t frame = hero->sprite->frameIndex;
    const double time = hero->sprite->frameTime;
    // Set by hand to show that entering Crouch drops a pending jump.
    hero->jumpQueued = true;
    hold(InputAction::Down);
    step(*hero);
    EXPECT_EQ(stateName(*hero), "Crouch");
    EXPECT_EQ(hero->animationName, "CrouchAttack");
    EXPECT_FALSE(hero->jumpQueued);
    // Swapped, not restarted: the frame position carries over.
    EXPECT_EQ(hero->sprite->frameIndex, frame);
    // With the same frame index and a larger time, the step was added to the old position. A
    // restarted animation would have lost the time saved above.
    EXPECT_GT(hero->sprite->frameTime, time);
}

// Six solid columns of 16 px end at x 96. At x 101 the left foot (x - 5) is at 96, just past the
// ledge, so the first step of the forced swing finds no floor.
TEST_F(StatesTest, SteppingOffALedgeMidSwingFallsWithTheGrace) {
    setGrid(stest::floorGrid(std::string(6, '#') + std::string(24, '.')));
    Player* hero = standing(101.0f);
    hero->forceState(Player::AttackBatGround);
    step(*hero);
    EXPECT_EQ(stateName(*hero), "JumpDown");
    // The state is the plain fall, but the animation still shows the swing, now in its air
    // version.
    EXPECT_EQ(hero->animationName, "JumpAttack");
    EXPECT_DOUBLE_EQ(hero->coyoteTimer, htest::kTuning.jump.coyoteTime);
}

TEST_F(StatesTest, AirSwingEndsByRisingFallingOrLanding) {
    // Still rising after 0.25 s: back to JumpUp, whose entry counts one more jump.
    Player* rising = makePlayer(88.0f, 100.0f);
    // Jump stays down because letting go during JumpUp switches to jump.cutGravity, and this case
    // needs a hero who is still rising when the swing ends.
    hold(InputAction::Jump);
    rising->forceState(Player::JumpUp);
    rising->velocityY = htest::kTuning.jump.velocity;
    step(*rising);
    hold(InputAction::Attack);
    step(*rising);
    ASSERT_EQ(stateName(*rising), "AttackBatAir");
    EXPECT_EQ(rising->animationName, "JumpAttack");
    hold(InputAction::Right); // no steering in the air swing
    ASSERT_GT(stepUntil(
                  *rising, [&] { return !rising->inState(Player::AttackBatAir); }, 30),
              0);
    EXPECT_EQ(stateName(*rising), "JumpUp");
    // The forced entry into JumpUp counted the first jump and the return from the swing the
    // second.
    EXPECT_EQ(rising->jumpCount, 2);
    EXPECT_EQ(rising->velocityX, 0.0f);
    releaseAll();

    // Landing within 0.25 s: the swing goes on standing for another 0.35 s.
    Player* low = makePlayer(88.0f, kFloorY - 4.0f);
    low->forceState(Player::JumpDown);
    // At 120 px/s the 4 px down to the floor take about 0.03 s, so the landing comes long before
    // the air swing would run out.
    low->velocityY = 120.0f;
    hold(InputAction::Attack);
    step(*low);
    ASSERT_EQ(stateName(*low), "AttackBatAir");
    ASSERT_GT(stepUntil(
                  *low, [&] { return !low->inState(Player::AttackBatAir); }, 15),
              0);
    EXPECT_EQ(stateName(*low), "AttackBatGround");
    EXPECT_EQ(low->animationName, "Attack");
    EXPECT_EQ(low->y, kFloorY);
    releaseAll();
    const int more = stepUntilState(*low, Player::Idle, 60);
    // Counting starts at the landing, so the ground swing gets its full swing.time and not just
    // what the air swing had left.
    EXPECT_NEAR(more, htest::stepsPast(htest::kTuning.swing.time), 1) << "swing.time";
}

TEST_F(StatesTest, KickNeverRisesAndLandsCrouched) {
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "down held" : "released");
        Player* hero = makePlayer(88.0f, 80.0f);
        hero->forceState(Player::JumpUp);
        // A strong upward speed, so that the zero checked after the kick starts can come only from
        // the kick cancelling the rise.
        hero->velocityY = -200.0f;
        hold(InputAction::Down);
        // Down has to be held along with Attack; Attack alone in the air gives AttackBatAir.
        hold(InputAction::Attack);
        step(*hero);
        ASSERT_EQ(stateName(*hero), "AttackKick");
        EXPECT_EQ(hero->velocityY, 0.0f);
        EXPECT_EQ(hero->gravity, htest::kTuning.kick.gravity);
        EXPECT_EQ(hero->animationName, "KickStart");

        release(InputAction::Attack);
        ASSERT_GT(stepUntilState(*hero, Player::Land, 120), 0);
        EXPECT_EQ(hero->y, kFloorY);
        EXPECT_EQ(hero->velocityX, 0.0f);
        EXPECT_EQ(hero->gravity, 0.0f);
        EXPECT_EQ(hero->animationName, "Crouching");

        // Down is let go only after Land has begun, so the choice between Crouch and Idle depends
        // on the input during the landing and not on the buttons that started the kick.
        if (!down)
            release(InputAction::Down);
        const int steps = stepUntil(
            *hero, [&] { return !hero->inState(Player::Land); }, 60);
        EXPECT_NEAR(steps, htest::stepsPast(htest::kTuning.jump.landTime), 1) << "jump.landTime";
        EXPECT_EQ(stateName(*hero), down ? "Crouch" : "Idle");
        releaseAll();
    }
}

// An empty gun still enters the pose and holds it just as long; the animation, the ammunition and
// the bullet count are what differ.
TEST_F(StatesTest, GunPosesHoldForAThirdOfASecond) {
    struct Case {
        const char* what;
        int from;
        InputAction pose; // held with Shoot
        int ammo;
        int expectedPose;
        const char* animation;
        int after;
    };
    const Case cases[] = {
        {"look", Player::Look, InputAction::Up, 3, Player::AttackGun, "Fire", Player::Idle},
        {"look, empty", Player::Look, InputAction::Up, 0, Player::AttackGun, "Misfire",
         Player::Idle},
        {"crouch", Player::Crouch, InputAction::Down, 3, Player::AttackGunCrouch, "CrouchFire",
         Player::Crouch},
        {"crouch, empty", Player::Crouch, InputAction::Down, 0, Player::AttackGunCrouch,
         "CrouchMisfire", Player::Crouch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play->ammo = c.ammo;
        Player* hero = standing();
        hold(c.pose);
        step(*hero);
        ASSERT_EQ(stateName(*hero), hero->state(c.from)->name);
        // Some sideways speed, so that the zero below shows the pose stopping the hero.
        hero->velocityX = 30.0f;
        hold(InputAction::Shoot);
        step(*hero);
        ASSERT_EQ(stateName(*hero), hero->state(c.expectedPose)->name);
        EXPECT_EQ(hero->animationName, c.animation);
        EXPECT_EQ(hero->velocityX, 0.0f);
        // With 3 rounds one is spent and one bullet is live; with 0 the count stays at 0 and no
        // bullet appears.
        EXPECT_EQ(play->ammo, c.ammo > 0 ? c.ammo - 1 : 0);
        EXPECT_EQ(hero->liveBullets, c.ammo > 0 ? 1 : 0);
        const int steps = stepUntil(
            *hero, [&] { return !hero->inState(c.expectedPose); }, 60);
        EXPECT_NEAR(steps, htest::stepsPast(htest::kTuning.gun.poseTime), 1) << "gun.poseTime";
        // The look pose ends in Idle although Up is still held, while the crouched pose goes back
        // to Crouch.
        EXPECT_EQ(stateName(*hero), hero->state(c.after)->name);
        releaseAll();
    }
}

} // namespace
