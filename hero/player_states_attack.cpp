// The hero's attack states: the bat swing standing, in the air and crouched, the downward kick and
// the two gun poses. The states time the pose, move the hero and choose the way out; what a swing
// or kick hits is found by the update from the frame's "Hurt" box.
#include "hero/player.h"
#include "hero/player_states_support.h"
#include "world/tile_types.h"

#include <algorithm>
#include <cmath>

namespace {

// The ground ledge of the gun poses and the crouched swing: a conveyor carries the hero; with no
// ground under the feet he starts to fall with the jump grace. Returns JumpDown or null.
State* groundOrFall(Player& p, bool needsSolid) {
    const Player::FeetTiles feet = p.feetTiles(0.0f);
    if (p.applyConveyor(feet))
        return nullptr;
    const bool noGround = needsSolid ? !p.isSolid(feet.left) && !p.isSolid(feet.right)
                                     : feet.left == tiles::Empty && feet.right == tiles::Empty;
    if (!noGround)
        return nullptr;
    p.setAnimation("Jump", false);
    p.coyoteTimer = p.tuning().jump.coyoteTime;
    return p.state(Player::JumpDown);
}

} // namespace

// --- AttackBatGround ----------------------------------------------------------------------------

void Player::attackBatGroundEnter() {
    gravity = 0.0f;
}

State* Player::attackBatGroundUpdate(double dt) {
    const FeetTiles feet = feetTiles(0.0f);

    if (held(InputAction::Down)) {
        jumpQueued = false;
        setAnimation("CrouchAttack", true);
        return state(Crouch);
    }

    if (pressed(InputAction::Jump))
        jumpQueued = true;
    if (pressed(InputAction::Attack))
        attackQueued = true;

    if (!applyConveyor(feet)) {
        if (feet.left == tiles::Empty && feet.right == tiles::Empty) {
            setAnimation("JumpAttack", true);
            coyoteTimer = tuning().jump.coyoteTime;
            return state(JumpDown);
        }
        velocityX -= tuning().swing.friction * velocityX * static_cast<float>(dt);
    }

    probeWalls();

    if (stateTime <= tuning().swing.time)
        return currentState;
    setAnimation("Idle", false);
    return state(Idle);
}

// --- AttackBatAir -------------------------------------------------------------------------------

void Player::attackBatAirEnter() {
    setAnimation("JumpAttack", false);
}

State* Player::attackBatAirUpdate(double dt) {
    probeCeiling(dt);
    // No steering during the air swing: only the pushes out of tiles stop the hero.
    edgePushOff(false);

    if (probeFloor()) {
        probeWalls();
        setAnimation("Attack", true);
        return state(AttackBatGround);
    }

    probeWalls();
    if (velocityY > 0.0f)
        gravity = tuning().baseGravity;
    if (State* harmed = harmTileStep())
        return harmed;
    if (pressed(InputAction::Jump))
        jumpQueued = true;

    if (stateTime > tuning().swing.airTime)
        return velocityY < 0.0f ? state(JumpUp) : state(JumpDown);

    if (pressed(InputAction::Attack) && held(InputAction::Down))
        return state(AttackKick);
    return currentState;
}

// --- AttackBatCrouch ----------------------------------------------------------------------------

void Player::attackBatCrouchEnter() {
    velocityX = 0.0f;
    gravity = 0.0f;
}

State* Player::attackBatCrouchUpdate(double) {
    if (State* fall = groundOrFall(*this, false))
        return fall;
    if (stateTime <= tuning().crouch.swingTime)
        return currentState;
    if (held(InputAction::Down))
        return state(Crouch);
    setAnimation("Idle", false);
    return state(Idle);
}

// --- AttackKick ---------------------------------------------------------------------------------

void Player::attackKickEnter() {
    gravity = tuning().kick.gravity;
    if (velocityY < 0.0f)
        velocityY = 0.0f;
    setAnimation("KickStart", false);
}

State* Player::attackKickUpdate(double dt) {
    const float step = static_cast<float>(dt) * tuning().kick.acceleration;
    if (held(InputAction::Left))
        velocityX = std::max(velocityX - step, -tuning().walk.speed);
    else if (held(InputAction::Right))
        velocityX = std::min(velocityX + step, tuning().walk.speed);

    if (State* harmed = harmTileStep())
        return harmed;
    splashStep();

    // Off a tile edge under one foot, in the direction of travel; the speed is kept.
    const float feetY = y + bodyBox.bottom;
    const bool leftSolid = solidAt(x + bodyBox.left, feetY);
    const bool midSolid = solidAt(x, feetY);
    const bool rightSolid = solidAt(x + bodyBox.right, feetY);
    if (!midSolid) {
        const float tw = hero_states::tileWidthOf(stage());
        if (velocityX > 0.0f && rightSolid)
            x = std::floor((x + bodyBox.right) / tw) * tw - bodyBox.right;
        else if (velocityX < 0.0f && leftSolid)
            x = std::ceil((x + bodyBox.left) / tw) * tw - bodyBox.left;
    }

    if (probeFloor())
        return state(Land);

    probeWalls();
    velocityX -= velocityX * static_cast<float>(dt);
    return currentState;
}

// --- AttackGun and AttackGunCrouch --------------------------------------------------------------

void Player::attackGunEnter() {
    velocityX = 0.0f;
}

State* Player::attackGunUpdate(double) {
    if (State* fall = groundOrFall(*this, true))
        return fall;
    if (stateTime <= tuning().gun.poseTime)
        return currentState;
    if (held(InputAction::Left) || held(InputAction::Right)) {
        facing = held(InputAction::Left) ? Facing::Left : Facing::Right;
        setAnimation("Walk", false);
        return state(Walking);
    }
    setAnimation("Idle", false);
    return state(Idle);
}

void Player::attackGunCrouchEnter() {
    velocityX = 0.0f;
}

State* Player::attackGunCrouchUpdate(double) {
    if (State* fall = groundOrFall(*this, true))
        return fall;
    if (stateTime <= tuning().gun.poseTime)
        return currentState;
    if (held(InputAction::Down))
        return state(Crouch);
    setAnimation("Idle", false);
    return state(Idle);
}
