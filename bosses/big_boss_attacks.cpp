// The office boss's fighting states: the next-attack selector and the ground, air and last-phase
// attacks it leads to.
#include "bosses/big_boss.h"

#include "bosses/boss_kit.h"
#include "bosses/meteor_chunk.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Timings in seconds, counted from the start of the state each one names: how long the
// state lasts, or when its step comes.
constexpr double kKickTime = 2.0;
constexpr double kSlideRecoverTime = 0.3;
constexpr double kThrowTime = 0.9;
constexpr double kThrowFinishTime = 5.0;
constexpr double kJumpThrowTime = 1.2;
constexpr double kJumpLandTime = 1.0;
constexpr double kLeapAwayTime = 0.3;
constexpr double kLeapTowardTime = 0.3;
constexpr double kLeapLandTime = 0.2;
constexpr double kRushJumpTime = 0.2;
constexpr double kMeteorRecoverTime = 1.0;

constexpr float Pi = std::numbers::pi_v<float>;

// The thrown wave: px/s along the floor, waves a second, px high.
constexpr float kWaveSpeed = 100.0f;
constexpr float kWaveFrequency = 1.0f;
constexpr float kWaveAmplitude = 32.0f;
// The shots of the jump throw: px/s.
constexpr float kJumpShotSpeed = 180.0f;
// The run (and the last phase's rush): it starts at kRunStartSpeed px/s and closes on kRunTopSpeed
// by the step's share of a second; near the hero it ends in a slide when faster than
// kSlideFromSpeed, else in a kick.
constexpr float kRunStartSpeed = 30.0f;
constexpr float kRunTopSpeed = 200.0f;
constexpr float kSlideFromSpeed = 120.0f;
constexpr float kKickBrake = 250.0f; // px/s², the kick's slowing down
// The slide: px/s forwards and up, its fall in px/s², the bounce kept off the floor, the speed it
// rebounds from a wall at, its braking per second (capped) and the speed it stops below.
constexpr float kSlideSpeedX = 300.0f;
constexpr float kSlideSpeedY = 80.0f;
constexpr float kSlideGravity = 300.0f;
constexpr float kSlideBounce = 0.35f;
constexpr float kSlideReboundSpeed = 80.0f;
constexpr float kSlideBrake = 2.4f;
constexpr float kSlideMaxBrake = 400.0f;
constexpr float kSlideStopSpeed = 40.0f;

} // namespace

State* BigBoss::chooseAttack() {
    stopMotion();
    const float d = heroDistance();
    if (hitPoints > 36)
        return d < 48.0f ? turnToward(&state(LeapAway)) : turnToward(&state(Run));
    if (hitPoints > DeskHitPoints) {
        if (d < 80.0f)
            return heroBehind() ? turnToward(&state(Throw)) : &state(LeapAway);
        if (d < 160.0f)
            return &state(HopUp);
        if (d < 240.0f)
            return turnToward(&state(Throw));
        return turnToward(&state(LeapToward));
    }
    // The last phase; the desk phase never asks, so 13 to 24 only arrive here by accident.
    return &state(Rush);
}

// --- Ground: run, kick, slide --------------------------------------------------------------------

void BigBoss::buildGroundStates() {
    auto startRun = [this] {
        velocityX = facing == Facing::Left ? -kRunStartSpeed : kRunStartSpeed;
        playAnimation("Run");
    };

    state(Run).onEnter = startRun;
    state(Run).update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        if (velocityX < 0.0f) {
            velocityX = std::max(-kRunTopSpeed, velocityX + (-kRunTopSpeed - velocityX) * f);
            if (x < arenaLeft + 8.0f) {
                x = arenaLeft + 8.0f;
                velocityX = 0.0f;
            }
            if (heroDistance() < 32.0f)
                return velocityX < -kSlideFromSpeed ? &state(Slide) : &state(Kick);
            return &state(Run);
        }
        if (velocityX > 0.0f) {
            velocityX = std::min(kRunTopSpeed, velocityX + (kRunTopSpeed - velocityX) * f);
            if (x > arenaRight - 8.0f) {
                x = arenaRight - 8.0f;
                velocityX = 0.0f;
            }
            if (heroDistance() < 32.0f)
                return velocityX > kSlideFromSpeed ? &state(Slide) : &state(Kick);
            return &state(Run);
        }
        return chooseAttack();
    };

    state(Kick).onEnter = [this] { playAnimation("Kick"); };
    state(Kick).update = [this](double dt) -> State* {
        velocityX = towardZero(velocityX, kKickBrake * static_cast<float>(dt));
        if ((velocityX < 0.0f && x < arenaLeft + 8.0f) ||
            (velocityX > 0.0f && x > arenaRight - 8.0f))
            velocityX = -velocityX;
        if (bosskit::animationHandedOver(sprite) || stateTime > kKickTime)
            return &state(LeapAway);
        return &state(Kick);
    };

    state(Slide).onEnter = [this] {
        velocityX = facing == Facing::Right ? kSlideSpeedX : -kSlideSpeedX;
        velocityY = -kSlideSpeedY;
        gravity = kSlideGravity;
        playAnimation("Slide");
    };
    state(Slide).update = [this](double dt) -> State* {
        if (velocityY > 0.0f && y >= arenaBottom) {
            y = arenaBottom;
            velocityY *= -kSlideBounce;
        }
        if (velocityX < 0.0f && x < arenaLeft + 16.0f) {
            x = arenaLeft + 16.0f;
            velocityX = kSlideReboundSpeed;
        } else if (velocityX > 0.0f && x > arenaRight - 16.0f) {
            x = arenaRight - 16.0f;
            velocityX = -kSlideReboundSpeed;
        }
        velocityX -= std::clamp(velocityX * kSlideBrake * static_cast<float>(dt), -kSlideMaxBrake,
                                kSlideMaxBrake);
        if (std::fabs(velocityX) < kSlideStopSpeed) {
            stopMotion();
            y = arenaBottom;
            playAnimation("JumpLand");
            return &state(SlideRecover);
        }
        return &state(Slide);
    };

    state(SlideRecover).update = [this](double) -> State* {
        return stateTime > kSlideRecoverTime ? chooseAttack() : &state(SlideRecover);
    };

    // Thrown wave.
    state(Throw).onEnter = [this] { playAnimation("Throw"); };
    state(Throw).update = [this](double) -> State* {
        if (stateTime > kThrowTime) {
            if (scene) {
                if (facing == Facing::Left)
                    scene->spawn<BigWave>(x - 32.0f, y - 36.0f, -kWaveSpeed, kWaveFrequency,
                                          kWaveAmplitude);
                else
                    scene->spawn<BigWave>(x + 32.0f, y - 36.0f, kWaveSpeed, kWaveFrequency,
                                          kWaveAmplitude);
            }
            return &state(ThrowFinish);
        }
        return &state(Throw);
    };
    state(ThrowFinish).update = [this](double) -> State* {
        if (bosskit::animationHandedOver(sprite) || stateTime > kThrowFinishTime)
            return &state(LeapAway);
        return &state(ThrowFinish);
    };
}

// --- Air: hop with a bullet spray, leaps ---------------------------------------------------------

void BigBoss::buildAirStates() {
    state(HopUp).onEnter = [this] {
        facing = x > heroX() ? Facing::Left : Facing::Right;
        playAnimation("JumpUp");
        const float targetX = std::clamp(facing == Facing::Left ? x + 16.0f : x - 16.0f,
                                         arenaLeft + 8.0f, arenaRight - 8.0f);
        startJump(targetX, arenaBottom - 64.0f, arenaBottom - 80.0f, 0.5);
    };
    state(HopUp).update = [this](double dt) -> State* {
        return jumpStep(nullptr, dt) ? &state(JumpThrow) : &state(HopUp);
    };

    state(JumpThrow).onEnter = [this] {
        shotTimer = 0.2;
        velocityX = velocityY = 0.0f;
        gravity = 100.0f;
        playAnimation("JumpThrow");
    };
    state(JumpThrow).update = [this](double dt) -> State* {
        shotTimer -= dt;
        if (shotTimer <= 0.0) {
            // Each shot kicks him up again, so he hangs in the air while firing.
            velocityY = -100.0f;
            gravity = 550.0f;
            shotTimer = 0.15;
            bosskit::playSound(*this, "boss-shot");
            const auto u = static_cast<float>(bosskit::nextUnit(randomSeed));
            if (scene) {
                if (facing == Facing::Right)
                    scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Boss), x + 42.0f,
                                         y - 42.0f, Pi / 3.0f - u * Pi / 8.0f, kJumpShotSpeed);
                else
                    scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Boss), x - 42.0f,
                                         y - 42.0f, 2.0f * Pi / 3.0f + u * Pi / 8.0f,
                                         kJumpShotSpeed);
            }
        }
        return stateTime > kJumpThrowTime ? &state(JumpDrift) : &state(JumpThrow);
    };

    state(JumpDrift).onEnter = [this] {
        playAnimation("JumpApex");
        velocityX = facing == Facing::Left ? 10.0f : -10.0f;
        velocityY = -50.0f;
        gravity = 300.0f;
    };
    state(JumpDrift).update = [this](double) -> State* {
        if (velocityX > 0.0f && x > arenaRight - 8.0f) {
            velocityX *= -0.8f;
            x = arenaRight - 8.0f;
        } else if (velocityX < 0.0f && x < arenaLeft + 8.0f) {
            velocityX *= -0.8f;
            x = arenaLeft + 8.0f;
        }
        if (y > arenaBottom) {
            y = arenaBottom;
            stopMotion();
            return &state(JumpLand);
        }
        return &state(JumpDrift);
    };

    state(JumpLand).onEnter = [this] { playAnimation("JumpLand"); };
    state(JumpLand).update = [this](double) -> State* {
        if (bosskit::animationHandedOver(sprite) || stateTime > kJumpLandTime)
            return turnToward(&state(Throw));
        return &state(JumpLand);
    };

    state(LeapAway).onEnter = [this] { playAnimation("Jump"); };
    state(LeapAway).update = [this](double) -> State* {
        if (stateTime <= kLeapAwayTime)
            return &state(LeapAway);
        float targetX = 0.0f, apexY = 0.0f;
        if (heroX() > x) {
            if (x > arenaLeft + 192.0f) {
                targetX = x - 176.0f;
                apexY = arenaBottom - 48.0f;
            } else {
                targetX = x + 160.0f;
                apexY = arenaBottom - 64.0f;
            }
        } else if (x < arenaRight - 192.0f) {
            targetX = x + 176.0f;
            apexY = arenaBottom - 48.0f;
        } else {
            targetX = x - 160.0f;
            apexY = arenaBottom - 64.0f;
        }
        startJump(targetX, arenaBottom, apexY, 1.0);
        playAnimation("JumpUp");
        return &state(Leaping);
    };

    state(LeapToward).onEnter = [this] { playAnimation("Jump"); };
    state(LeapToward).update = [this](double) -> State* {
        if (stateTime <= kLeapTowardTime)
            return &state(LeapToward);
        const float hx = heroX();
        // 64 px from the hero on the centre's side.
        startJump(centre() > hx ? hx + 64.0f : hx - 64.0f, arenaBottom, arenaBottom - 64.0f, 1.1);
        playAnimation("JumpUp");
        return &state(Leaping);
    };

    state(Leaping).update = [this](double dt) -> State* {
        return jumpStep(apexAction("JumpApex"), dt) ? &state(LeapLand) : &state(Leaping);
    };

    state(LeapLand).onEnter = [this] { playAnimation("JumpLand"); };
    state(LeapLand).update = [this](double) -> State* {
        return stateTime > kLeapLandTime ? chooseAttack() : &state(LeapLand);
    };
}

// --- Last phase: rush, wall leap, dive, meteor stomp ---------------------------------------------

void BigBoss::buildLastPhaseStates() {
    state(Rush).onEnter = [this] {
        velocityX = facing == Facing::Left ? -kRunStartSpeed : kRunStartSpeed;
        playAnimation("Run");
    };
    state(Rush).update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        if (facing == Facing::Right) {
            velocityX = std::min(kRunTopSpeed, velocityX + (kRunTopSpeed - velocityX) * f);
            if (x > arenaRight - 8.0f) {
                x = arenaRight - 8.0f;
                velocityX = 0.0f;
            }
            if (x > arenaRight - 160.0f)
                return &state(RushJump);
        } else if (facing == Facing::Left) {
            velocityX = std::max(-kRunTopSpeed, velocityX + (-kRunTopSpeed - velocityX) * f);
            if (x < arenaLeft + 8.0f) {
                x = arenaLeft + 8.0f;
                velocityX = 0.0f;
            }
            if (x < arenaLeft + 160.0f)
                return &state(RushJump);
        }
        return &state(Rush);
    };

    state(RushJump).onEnter = [this] { playAnimation("Jump"); };
    state(RushJump).update = [this](double) -> State* {
        return stateTime > kRushJumpTime ? &state(WallLeap) : &state(RushJump);
    };

    state(WallLeap).onEnter = [this] {
        stopMotion();
        const float wallX = facing == Facing::Right ? arenaRight - 16.0f : arenaLeft + 16.0f;
        startJump(wallX, arenaBottom - 64.0f, arenaBottom - 80.0f, 0.8);
        playAnimation("JumpUp");
    };
    state(WallLeap).update = [this](double dt) -> State* {
        if (jumpStep(apexAction("JumpApex"), dt)) {
            facing = facing == Facing::Left ? Facing::Right : Facing::Left;
            return &state(WallDive);
        }
        return &state(WallLeap);
    };

    state(WallDive).onEnter = [this] {
        playAnimation("JumpUp");
        const float landX = facing == Facing::Right ? centre() + 64.0f : centre() - 64.0f;
        startJump(landX, arenaBottom, arenaBottom - 128.0f, 1.5);
    };
    state(WallDive).update = [this](double dt) -> State* {
        float hx = x, hy = y;
        if (bosskit::heroPosition(*this, hx, hy) && std::fabs(hx - x) < 8.0f && hy > y)
            return &state(MeteorStomp);
        if (jumpStep(apexAction("JumpApex"), dt))
            return heroBehind() ? &state(Rush) : &state(Slide);
        return &state(WallDive);
    };

    state(MeteorStomp).onEnter = [this] {
        playAnimation("Meteor");
        stopMotion();
        startJump(x, arenaBottom, std::min(y, arenaBottom) - 32.0f, 0.8);
        bosskit::playSound(*this, "swoosh6");
    };
    state(MeteorStomp).update = [this](double dt) -> State* {
        if (!jumpStep(nullptr, dt))
            return &state(MeteorStomp);
        playAnimation("MeteorLand");
        if (Stage* scene = bosskit::stage(*this))
            scene->setCameraShake({0.4, 0.4, 10.0, 3.0});
        bosskit::playSound(*this, "land2");
        if (scene) {
            // Four chunks fanning upward from up-left to up-right.
            const float cx = facing == Facing::Left ? x - 8.0f : x + 8.0f;
            const struct {
                float angle, speed;
            } chunks[4] = {{-2.0f * Pi / 3.0f, 200.0f},
                           {-9.0f * Pi / 16.0f, 230.0f},
                           {-7.0f * Pi / 16.0f, 230.0f},
                           {-Pi / 3.0f, 200.0f}};
            for (const auto& chunk : chunks)
                scene->spawn<MeteorChunk>(cx, y, chunk.angle, chunk.speed);
        }
        return &state(MeteorRecover);
    };

    state(MeteorRecover).onEnter = [this] { playAnimation("JumpLand"); };
    state(MeteorRecover).update = [this](double) -> State* {
        if (bosskit::animationHandedOver(sprite) || stateTime > kMeteorRecoverTime)
            return heroDistance() < 80.0f ? turnToward(&state(Kick)) : chooseAttack();
        return &state(MeteorRecover);
    };
}
