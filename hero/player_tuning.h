// The numbers that tune the hero, read through Player::tuning(); the tests and the pilot read them
// there too.
#pragma once

#include "world/record_order.h"

// Times are in seconds, distances in px, speeds in px/s (- is up), falls and accelerations in
// px/s², frictions and brakes per second, shares of another member as named. The hero's own
// numbers come first, then one block per move.
struct PlayerTuning {
    // Every fall pulls at baseGravity, unless a move says otherwise, and no fall or rise goes
    // faster than maxVerticalSpeed.
    float baseGravity = 540.0f;
    float maxVerticalSpeed = 300.0f;

    // The walk: he gathers speed at acceleration up to speed and, standing, loses it at
    // friction. Stepping off an edge from a stand keeps edgeDropShare of the speed; a scripted
    // Locked walk goes at lockedShare of speed.
    struct Walk {
        float speed = 86.0f;
        float acceleration = 600.0f;
        float friction = 25.625f;
        float edgeDropShare = 0.1f;
        float lockedShare = 0.5f;
    } walk;

    // The jump: up at velocity; let go early, or falling, under cutGravity. A ceiling met within
    // headProbeInset of a corner is slipped past; a jump is still allowed coyoteTime after the
    // floor vanished, and the double-jump assist allows assistJumps in a row before landing. The
    // landing holds landTime.
    struct Jump {
        float velocity = -240.0f;
        float cutGravity = 1400.0f;
        float headProbeInset = 6.0f;
        double coyoteTime = 8.0 / 60.0;
        int assistJumps = 2;
        double landTime = 0.2;
    } jump;

    // The crouch slides on, losing its speed at friction; a swing from it holds swingTime.
    struct Crouch {
        float friction = 3.0f;
        double swingTime = 0.35;
    } crouch;

    // The bat's swing holds time on the ground (losing speed at friction) and airTime in the air.
    struct Swing {
        double time = 0.35;
        double airTime = 0.25;
        float friction = 10.0f;
    } swing;

    // The diving kick falls at gravity, steered at acceleration; off a foe struck with it he
    // bounces up at bounceVelocity.
    struct Kick {
        float gravity = 650.0f;
        float acceleration = 100.0f;
        float bounceVelocity = -220.0f;
    } kick;

    // The dash starts at speed and eases out over time, shielded for shield.
    struct Dash {
        float speed = 1000.0f;
        double time = 0.2;
        double shield = 0.2;
    } dash;

    // Belts: walking against one pushes at againstPush of walk.acceleration up to againstLimit
    // of walk.speed; walking along one, the along pair. A hero standing on one is carried at
    // speed.
    struct Belt {
        float speed = 75.0f;
        float againstPush = 0.8f;
        float againstLimit = 0.5f;
        float alongPush = 1.5f;
        float alongLimit = 1.5f;
    } belt;

    // The gun: a bullet flies at bulletSpeed; the gun is ready again after reloadTime, and a
    // shot's pose (standing, crouched or in the air) holds poseTime.
    struct Gun {
        float bulletSpeed = 400.0f;
        double reloadTime = 0.2;
        double poseTime = 0.3;
    } gun;

    // A hurt pushes him sideways at pushShare of knockback.speed, away from the hit, and shields
    // him for shield (after a knockback too). Shielded, he shows while cos(π · blinkRate · t) is
    // positive, t his time in the state.
    struct Hurt {
        float pushShare = 0.5f;
        double shield = 1.5;
        double blinkRate = 30.0;
    } hurt;

    // Stunned, he hops up at hopSpeed, falls at juggleGravityShare of baseGravity in the air and
    // is shielded for shield.
    struct Stun {
        float hopSpeed = 90.0f;
        float juggleGravityShare = 0.5f;
        double shield = 0.25;
    } stun;

    // A knockback throws him up at speed and back at pushSpeed after a stop of stunTime, while
    // the stage holds still for hitStop.
    struct Knockback {
        float speed = 150.0f;
        float pushSpeed = 500.0f;
        double stunTime = 0.05;
        double hitStop = 0.2;
    } knockback;

    // Dying, he falls for time before the wipe, shielded for shield.
    struct Death {
        double time = 4.0;
        double shield = 4.7;
    } death;

    // Getting up from a kneel holds standTime.
    struct Kneel {
        double standTime = 0.5;
    } kneel;

    // Petting the dog gives a pip back every interval; stopping holds stopTime.
    struct Pet {
        double interval = 0.8;
        double stopTime = 0.6;
    } pet;

    // The entries: the picture running in at runSpeed, and the landing of the jump in, which
    // holds jumpLandTime.
    struct Entry {
        float runSpeed = 110.0f;
        double jumpLandTime = 0.6;
    } entry;

    // The exit: he walks out, or rides out on the bike, at walkSpeed; the bike's mount holds
    // mountTime and its start startTime.
    struct Exit {
        double mountTime = 0.8;
        double startTime = 2.2;
        float walkSpeed = 50.0f;
    } exit;
};

// The orderings the record relies on, each with its reason.
constexpr bool ordered(const PlayerTuning& t) {
    qel::require(t.dash.time <= t.dash.shield, "the dash must end inside its shield");
    qel::require(t.death.time < t.death.shield, "the dying hero stays shielded until the wipe");
    qel::require(t.stun.shield < t.hurt.shield, "a stun shields less than a hurt");
    qel::require(t.jump.cutGravity > t.baseGravity, "a jump let go falls sooner than one held");
    qel::require(t.jump.velocity < 0.0f && t.kick.bounceVelocity < 0.0f, "jumps and bounces go up");
    qel::require(t.belt.againstLimit < 1.0f && t.belt.alongLimit > 1.0f,
                 "a belt slows the hero walking against it and speeds him along it");
    qel::require(t.gun.reloadTime <= t.gun.poseTime, "the gun is ready again before its pose ends");
    return true;
}
static_assert(ordered(PlayerTuning{}));
