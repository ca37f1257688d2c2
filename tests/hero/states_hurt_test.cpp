// The hero's hurt and death states: the knockback throw (level flight, thud into a wall, out of
// speed), the stun hop, the collapse, and the death fall that hands over to the respawn.
#include "tests/hero/states_support.h"

#include "world/projectile.h"

#include <string>
#include <vector>

namespace {

using stest::kFloorY;
using stest::StatesTest;

// The list starts with the state the hero is in before the first step and grows only when the name
// differs from its last entry. All the steps are run, so a path ending in Idle also shows that the
// hero stays there.
std::vector<std::string> visitedStates(Player& hero, const std::function<void()>& stepOnce,
                                       int steps) {
    std::vector<std::string> visited{hero.currentState->name};
    for (int i = 0; i < steps; ++i) {
        stepOnce();
        if (visited.back() != hero.currentState->name)
            visited.push_back(hero.currentState->name);
    }
    return visited;
}

TEST_F(StatesTest, KnockbackThrowEndsInAThudOrOnTheFloor) {
    struct Case {
        const char* what;
        float velocityX;
        bool wall;
        std::vector<std::string> path;
        bool thud;
    };
    const Case cases[] = {
        // No horizontal speed: the first Knockback step thuds.
        {"no speed", 0.0f, false, {"KnockbackStun", "Knockback", "JumpDown", "Idle"}, true},
        // Into a wall within 0.05 s: Knockback is skipped.
        {"wall at once", 500.0f, true, {"KnockbackStun", "JumpDown", "Idle"}, true},
        // Away from the wall: the flight goes on until the wall is reached.
        {"flies into the wall",
         -500.0f,
         true,
         {"KnockbackStun", "Knockback", "JumpDown", "Idle"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> grid = stest::floorGrid();
        // Both walls stand on the floor row. With columns as wide as the rows are high, 16 px,
        // column 6 begins at x 96, 6 px from the hero, and column 0 ends at x 16.
        if (c.wall)
            for (int row = 0; row < 8; ++row) {
                grid[row][6] = '#';
                grid[row][0] = '#';
            }
        setGrid(grid);
        // Cleared for each case, or the shake left by the previous one could pass for this one's
        // thud.
        play->camera.shake = {};
        Player* hero = makePlayer(90.0f, kFloorY - 20.0f);
        hero->forceState(Player::JumpDown);
        // The speeds are in place before KnockbackStun is forced, so the throw finds them on
        // entry.
        hero->velocityX = c.velocityX;
        hero->velocityY = -150.0f;
        hero->forceState(Player::KnockbackStun);
        EXPECT_EQ(hero->gravity, 0.0f);
        EXPECT_EQ(hero->animationName, "Hurt");

        bool shook = false;
        const auto path = visitedStates(
            *hero,
            [&] {
                // Read before the step, to catch the very step that turns the throw into a fall.
                // Both states count because the wall-at-once case goes from KnockbackStun straight
                // to JumpDown.
                const bool wasThrown =
                    hero->inState(Player::KnockbackStun) || hero->inState(Player::Knockback);
                step(*hero);
                if (wasThrown && hero->inState(Player::JumpDown)) {
                    // Exact values can be compared here: step() runs only the hero and its sprite,
                    // and the shake is read in the step that set it.
                    shook =
                        play->camera.shake.timeLeft == 0.4 && play->camera.shake.amplitude == 10.0;
                    EXPECT_EQ(hero->velocityY, 0.0f);
                }
            },
            240);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(shook, c.thud);
        EXPECT_EQ(hero->y, kFloorY);
    }
}

TEST_F(StatesTest, StunAndHurtLandInIdle) {
    for (const int id : {Player::JuggleStun, Player::Hurt}) {
        SCOPED_TRACE(id);
        Player* hero = standing();
        hero->velocityY = -90.0f;
        hero->forceState(id);
        EXPECT_EQ(hero->gravity,
                  id == Player::JuggleStun
                      ? htest::kTuning.baseGravity * htest::kTuning.stun.juggleGravityShare
                      : htest::kTuning.baseGravity);
        EXPECT_EQ(hero->animationName, "Hurt");
        // More than 1 rules out both the -1 of a timeout and a landing on the first step, so the
        // upward speed must really carry the hero through a hop.
        ASSERT_GT(stepUntilState(*hero, Player::Idle, 120), 1);
        EXPECT_EQ(hero->y, kFloorY);
        EXPECT_EQ(hero->animationName, "Idle");
    }
}

TEST_F(StatesTest, CollapsingHoldsUntilForcedOut) {
    Player* hero = standing();
    hero->forceState(Player::Collapsing);
    EXPECT_EQ(hero->animationName, "Collapse");
    hold(InputAction::Right);
    hold(InputAction::Jump);
    step(*hero, 120);
    EXPECT_EQ(stateName(*hero), "Collapsing");
    // Unlike Dying, this state gives way to enterIdle; only input leaves it alone.
    hero->enterIdle();
    EXPECT_EQ(stateName(*hero), "Idle");
}

TEST_F(StatesTest, DyingDriftsTheBodyThenStartsTheRespawn) {
    for (const Facing facing : {Facing::Right, Facing::Left}) {
        SCOPED_TRACE(static_cast<int>(facing));
        // The values start away from what the handover writes, so each change shows: deaths 2 to
        // 3, transition state 0 to 1, elapsed 0.3 to 0, music priority 5 to 0.
        game->runState->deaths = 2;
        play->transitionState = 0;
        play->transitionElapsed = 0.3;
        play->musicPriority = 5;
        Bullet* shot = play->spawn<Bullet>(std::uint8_t{0}, 10.0f, 10.0f, 0.0f, 0.0f);

        Player* hero = standing();
        hero->facing = facing;
        hero->velocityX = 40.0f;
        hero->forceState(Player::Dying);
        EXPECT_EQ(hero->velocityX, 0.0f);
        EXPECT_EQ(hero->gravity, 0.0f);
        EXPECT_DOUBLE_EQ(hero->hurtTimer, htest::kTuning.death.shield);
        EXPECT_EQ(hero->animationName, "Dying");

        // Not interruptible: neither a boss's kneel nor enterIdle take the hero out.
        hero->enterIdle();
        hero->kneelFacing(0.0f);
        EXPECT_EQ(stateName(*hero), "Dying");
        // With the hero at x 88, kneelFacing(0) turns him right, away from the given x. In the
        // Left round that would contradict the drift side expected below.
        hero->facing = facing; // the refused kneel still turned the hero

        ASSERT_GT(stepUntil(
                      *hero, [&] { return hero->stateTime >= 3.0; }, 400),
                  0);
        // The body drifts backward, against the facing: 48 px to the left for Right, 48 px to the
        // right for Left. The negative y is upward.
        const float back = facing == Facing::Left ? 1.0f : -1.0f;
        EXPECT_NEAR(hero->sprite->x, back * 48.0f, 0.5f);
        EXPECT_NEAR(hero->sprite->y, -96.0f, 1.5f);
        EXPECT_EQ(hero->x, 88.0f); // the hero itself stays put
        EXPECT_EQ(game->runState->deaths, 2);

        ASSERT_GT(stepUntilState(*hero, Player::Respawning, 120), 0);
        EXPECT_EQ(game->runState->deaths, 3);
        EXPECT_EQ(play->transitionState, 1);
        EXPECT_EQ(play->transitionElapsed, 0.0);
        EXPECT_EQ(play->musicPriority, 0);
        // The shot is only marked here. It must be read before purgeRemoved() at the end of the
        // round takes it out of the scene.
        EXPECT_TRUE(shot->pendingRemoval);

        // Respawning stands still, whatever is forced or pressed.
        hero->enterIdle();
        hold(InputAction::Jump);
        step(*hero, 10);
        releaseAll();
        EXPECT_EQ(stateName(*hero), "Respawning");
        EXPECT_EQ(game->runState->deaths, 3);
        play->purgeRemoved();
    }

    // A longer invulnerability is kept.
    Player* hero = standing();
    // Must be above death.shield for the check to mean anything: the longer of the two times wins.
    hero->hurtTimer = 6.0;
    hero->forceState(Player::Dying);
    EXPECT_DOUBLE_EQ(hero->hurtTimer, 6.0);
}

} // namespace
