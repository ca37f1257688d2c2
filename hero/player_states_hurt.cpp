// The hero's states after a hit and at the end of a life: the push after a hurt, the stun hop, the
// knockback throw, the collapse held by a boss, the death fall and the wait for the respawn.
// The contact code and Player::hurt set the speeds and the invulnerability before the change.
#include "hero/player.h"
#include "hero/player_states_support.h"

#include "game/qorva.h"
#include "game/run_state.h"
#include "world/component.h"
#include "world/projectile.h"

void Player::shakeCamera() {
    if (Stage* play = stage())
        play->shakeCamera(0.4, 10.0, 10.0);
}

// --- Hurt and JuggleStun ------------------------------------------------------------------------

void Player::hurtEnter() {
    gravity = tuning().baseGravity;
    setAnimation("Hurt", false);
}

State* Player::hurtUpdate(double dt) {
    probeCeiling(dt);
    if (probeFloor()) {
        probeWalls();
        setAnimation("Idle", false);
        return state(Idle);
    }
    probeWalls();
    return currentState;
}

void Player::juggleStunEnter() {
    gravity = tuning().baseGravity * tuning().stun.juggleGravityShare;
    setAnimation("Hurt", false);
}

State* Player::juggleStunUpdate(double) {
    if (probeFloor()) {
        probeWalls();
        setAnimation("Idle", false);
        return state(Idle);
    }
    return currentState;
}

// --- KnockbackStun and Knockback ----------------------------------------------------------------

namespace {

// A thrown hero meets a wall (or runs out of speed): he drops with a thud and a shake.
State* thud(Player& p) {
    p.velocityY = 0.0f;
    actorkit::playSound(p, "thud1");
    p.shakeCamera();
    return p.state(Player::JumpDown);
}

} // namespace

void Player::knockbackStunEnter() {
    gravity = 0.0f;
    setAnimation("Hurt", false);
}

State* Player::knockbackStunUpdate(double dt) {
    probeCeiling(dt);
    if (probeWalls() != 0)
        return thud(*this);
    probeFloor();
    if (stateTime > tuning().knockback.stunTime) {
        actorkit::playSound(*this, "swoosh6");
        return state(Knockback);
    }
    return currentState;
}

// Gravity stays 0 from KnockbackStun: the throw flies level.
void Player::knockbackEnter() {}

State* Player::knockbackUpdate(double dt) {
    probeCeiling(dt);
    if (probeFloor()) {
        probeWalls();
        setAnimation("Idle", false);
        return state(Idle);
    }
    if (velocityX != 0.0f && probeWalls() == 0)
        return currentState;
    return thud(*this);
}

// --- Collapsing ---------------------------------------------------------------------------------

void Player::collapsingEnter() {
    setAnimation("Collapse", false);
}

// Held until a forced change from outside or a respawn.
State* Player::collapsingUpdate(double) {
    return currentState;
}

// --- Dying --------------------------------------------------------------------------------------

void Player::dyingEnter() {
    velocityX = 0.0f;
    velocityY = 0.0f;
    gravity = 0.0f;
    if (!(hurtTimer > tuning().death.shield)) {
        hurtDuration = tuning().death.shield;
        hurtTimer = tuning().death.shield;
    }
    setAnimation("Dying", false);
    if (Stage* play = stage())
        play->stopMusic();
    actorkit::playSound(*this, "death-scream3");
}

State* Player::dyingUpdate(double) {
    // The body drifts back and rises ever faster while the hero stays put.
    const float t = static_cast<float>(stateTime) / 3.0f;
    const float back = facing == Facing::Left ? 48.0f * t : -48.0f * t;
    setSpriteOffset(back, -96.0f * t * t);
    if (stateTime <= tuning().death.time)
        return currentState;

    if (scene)
        scene->removeAll<Bullet>();
    if (Stage* play = stage())
        play->startDeathWipe();
    if (gameInstance && gameInstance->runState)
        gameInstance->runState->deaths += 1;
    return state(Respawning);
}
