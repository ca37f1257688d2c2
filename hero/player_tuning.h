// The numbers that tune the hero, read through Player::tuning(); the tests and the pilot read them
// there too.
#pragma once

#include "world/record_order.h"

struct PlayerTuning {
    // Falls in px/s², speeds in px/s (- is up).
    float baseGravity = 540.0f;
    float kickGravity = 650.0f;     // the diving kick
    float jumpCutGravity = 1400.0f; // a jump let go early, or falling
    float jumpVelocity = -240.0f;
    float headProbeInset = 6.0f;     // px: a ceiling met this near a corner is slipped past
    double coyoteTime = 8.0 / 60.0;  // s a jump is still allowed after the floor vanished
    float dashSpeed = 1000.0f;       // at the dash's start; it eases out over dashTime
    float walkAcceleration = 600.0f; // px/s²
    float kickAcceleration = 100.0f; // px/s² of steering during the kick
    float groundFriction = 25.625f;  // per second, standing
    float attackFriction = 10.0f;    // per second, swinging on the ground
    float crouchFriction = 3.0f;     // per second: a crouch slides on
    float bounceVelocity = -220.0f;  // off a foe struck with the kick
    float knockbackSpeed = 150.0f;   // upwards, thrown back by a hit
    float hurtPushShare = 0.5f;      // of knockbackSpeed, sideways, away from a hit
    float stunHopSpeed = 90.0f;      // upwards, stunned
    float juggleGravityShare = 0.5f; // of baseGravity while stunned in the air
    float knockbackPushSpeed = 500.0f;
    float maxVerticalSpeed = 300.0f;
    float walkSpeed = 86.0f;
    float edgeDropSpeedShare = 0.1f; // of the speed kept stepping off an edge from a stand
    float lockedWalkShare = 0.5f;    // of walkSpeed, walked by a scripted Locked walk
    int assistJumps = 2; // jumps in a row before landing that the double-jump assist allows

    // Belts: walking against one pushes at this share of walkAcceleration up to this share of
    // walkSpeed; walking along one, the other pair. A hero standing on one is carried at
    // conveyorSpeed.
    float conveyorSpeed = 75.0f;
    float beltAgainstPush = 0.8f;
    float beltAgainstLimit = 0.5f;
    float beltAlongPush = 1.5f;
    float beltAlongLimit = 1.5f;

    // State times in s: how long each state holds before the next.
    double batSwingTime = 0.35; // on the ground
    double airSwingTime = 0.25;
    double crouchSwingTime = 0.35;
    double shotTime = 0.3; // a shot's pose, standing, crouched or in the air
    double landTime = 0.2;
    double dashTime = 0.2;
    double knockbackStunTime = 0.05; // the stop before a knockback throw flies
    double deathTime = 4.0;          // the fall before the death wipe
    double kneelStandTime = 0.5;
    double petInterval = 0.8; // one pip back each time this long petting
    double petStopTime = 0.6;
    double jumpSpawnLandTime = 0.6;
    double exitMountTime = 0.8;
    double exitStartTime = 2.2;

    // Shields in s out of harm's way.
    double dashShield = 0.2;
    double stunShield = 0.25;
    double hurtShield = 1.5; // after a hurt or a knockback
    double deathShield = 4.7;
    double knockbackHitStop = 0.2; // s the stage holds still on a knockback
    // Shielded, the hero shows while cos(π · blinkRate · t) is positive, t his time in the state.
    double blinkRate = 30.0;

    // The gun.
    float bulletSpeed = 400.0f;
    double gunReloadTime = 0.2;

    // Entries and exits, in px/s.
    float runSpawnSpeed = 110.0f; // the picture running in
    float exitWalkSpeed = 50.0f;
};

// The orderings the record relies on, each with its reason.
constexpr bool ordered(const PlayerTuning& t) {
    qel::require(t.dashTime <= t.dashShield, "the dash must end inside its shield");
    qel::require(t.deathTime < t.deathShield, "the dying hero stays shielded until the wipe");
    qel::require(t.stunShield < t.hurtShield, "a stun shields less than a hurt");
    qel::require(t.jumpCutGravity > t.baseGravity, "a jump let go falls sooner than one held");
    qel::require(t.jumpVelocity < 0.0f && t.bounceVelocity < 0.0f, "jumps and bounces go up");
    qel::require(t.beltAgainstLimit < 1.0f && t.beltAlongLimit > 1.0f,
                 "a belt slows the hero walking against it and speeds him along it");
    qel::require(t.gunReloadTime <= t.shotTime, "the gun is ready again before its pose ends");
    return true;
}
static_assert(ordered(PlayerTuning{}));
