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
constexpr float Pi = std::numbers::pi_v<float>;

} // namespace

State* BigBoss::chooseAttack() {
    stopMotion();
    const float d = heroDistance();
    const BigBossTuning& tn = tuning();
    if (hitPoints > tn.firstPhaseHitPoints)
        return d < tn.tooCloseDistance ? turnToward(&state(LeapAway)) : turnToward(&state(Run));
    if (hitPoints > tn.deskHitPoints) {
        if (d < tn.throwBehindDistance)
            return heroBehind() ? turnToward(&state(Throw)) : &state(LeapAway);
        if (d < tn.hopDistance)
            return &state(HopUp);
        if (d < tn.throwDistance)
            return turnToward(&state(Throw));
        return turnToward(&state(LeapToward));
    }
    // The last phase; the desk phase never asks, so the desk's hit points only arrive here by
    // accident.
    return &state(Rush);
}

// --- Ground: run, kick, slide --------------------------------------------------------------------

void BigBoss::buildGroundStates() {
    auto startRun = [this] {
        velocityX = facing == Facing::Left ? -tuning().runStartSpeed : tuning().runStartSpeed;
        playAnimation("Run");
    };

    state(Run).onEnter = startRun;
    state(Run).update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        if (velocityX < 0.0f) {
            velocityX = std::max(-tuning().runTopSpeed,
                                 velocityX + (-tuning().runTopSpeed - velocityX) * f);
            if (x < arenaLeft + tuning().wallMargin) {
                x = arenaLeft + tuning().wallMargin;
                velocityX = 0.0f;
            }
            if (heroDistance() < tuning().kickReach)
                return velocityX < -tuning().slideFromSpeed ? &state(Slide) : &state(Kick);
            return &state(Run);
        }
        if (velocityX > 0.0f) {
            velocityX =
                std::min(tuning().runTopSpeed, velocityX + (tuning().runTopSpeed - velocityX) * f);
            if (x > arenaRight - tuning().wallMargin) {
                x = arenaRight - tuning().wallMargin;
                velocityX = 0.0f;
            }
            if (heroDistance() < tuning().kickReach)
                return velocityX > tuning().slideFromSpeed ? &state(Slide) : &state(Kick);
            return &state(Run);
        }
        return chooseAttack();
    };

    state(Kick).onEnter = [this] { playAnimation("Kick"); };
    state(Kick).update = [this](double dt) -> State* {
        velocityX = towardZero(velocityX, tuning().kickBrake * static_cast<float>(dt));
        if ((velocityX < 0.0f && x < arenaLeft + tuning().wallMargin) ||
            (velocityX > 0.0f && x > arenaRight - tuning().wallMargin))
            velocityX = -velocityX;
        if (bosskit::animationHandedOver(sprite) || stateTime > tuning().kickTime)
            return &state(LeapAway);
        return &state(Kick);
    };

    state(Slide).onEnter = [this] {
        velocityX = facing == Facing::Right ? tuning().slideSpeedX : -tuning().slideSpeedX;
        velocityY = -tuning().slideSpeedY;
        gravity = tuning().slideGravity;
        playAnimation("Slide");
    };
    state(Slide).update = [this](double dt) -> State* {
        if (velocityY > 0.0f && y >= arenaBottom) {
            y = arenaBottom;
            velocityY *= -tuning().slideBounce;
        }
        if (velocityX < 0.0f && x < arenaLeft + tuning().slideWallMargin) {
            x = arenaLeft + tuning().slideWallMargin;
            velocityX = tuning().slideReboundSpeed;
        } else if (velocityX > 0.0f && x > arenaRight - tuning().slideWallMargin) {
            x = arenaRight - tuning().slideWallMargin;
            velocityX = -tuning().slideReboundSpeed;
        }
        velocityX -= std::clamp(velocityX * tuning().slideBrake * static_cast<float>(dt),
                                -tuning().slideMaxBrake, tuning().slideMaxBrake);
        if (std::fabs(velocityX) < tuning().slideStopSpeed) {
            stopMotion();
            y = arenaBottom;
            playAnimation("JumpLand");
            return &state(SlideRecover);
        }
        return &state(Slide);
    };

    state(SlideRecover).update = [this](double) -> State* {
        return stateTime > tuning().slideRecoverTime ? chooseAttack() : &state(SlideRecover);
    };

    // Thrown wave.
    state(Throw).onEnter = [this] { playAnimation("Throw"); };
    state(Throw).update = [this](double) -> State* {
        if (stateTime > tuning().throwTime) {
            if (scene) {
                if (facing == Facing::Left)
                    scene->spawn<BigWave>(x - 32.0f, y - 36.0f, -tuning().waveSpeed,
                                          tuning().waveFrequency, tuning().waveAmplitude);
                else
                    scene->spawn<BigWave>(x + 32.0f, y - 36.0f, tuning().waveSpeed,
                                          tuning().waveFrequency, tuning().waveAmplitude);
            }
            return &state(ThrowFinish);
        }
        return &state(Throw);
    };
    state(ThrowFinish).update = [this](double) -> State* {
        if (bosskit::animationHandedOver(sprite) || stateTime > tuning().throwFinishTime)
            return &state(LeapAway);
        return &state(ThrowFinish);
    };
}

// --- Air: hop with a bullet spray, leaps ---------------------------------------------------------

void BigBoss::buildAirStates() {
    state(HopUp).onEnter = [this] {
        facing = x > heroX() ? Facing::Left : Facing::Right;
        playAnimation("JumpUp");
        const float targetX =
            std::clamp(facing == Facing::Left ? x + tuning().hopBack : x - tuning().hopBack,
                       arenaLeft + tuning().wallMargin, arenaRight - tuning().wallMargin);
        startJump(targetX, arenaBottom - tuning().ledgeHeight,
                  arenaBottom - tuning().ledgeHeight - tuning().hopRise, tuning().hopTime);
    };
    state(HopUp).update = [this](double dt) -> State* {
        return jumpStep(nullptr, dt) ? &state(JumpThrow) : &state(HopUp);
    };

    state(JumpThrow).onEnter = [this] {
        shotTimer = tuning().jumpThrowFirstShot;
        velocityX = velocityY = 0.0f;
        gravity = tuning().jumpThrowGravity;
        playAnimation("JumpThrow");
    };
    state(JumpThrow).update = [this](double dt) -> State* {
        shotTimer -= dt;
        if (shotTimer <= 0.0) {
            // Each shot kicks him up again, so he hangs in the air while firing.
            velocityY = -tuning().jumpThrowKick;
            gravity = tuning().jumpThrowKickGravity;
            shotTimer = tuning().jumpThrowShotStep;
            bosskit::playSound(*this, "boss-shot");
            const auto u = static_cast<float>(bosskit::nextUnit(randomSeed));
            if (scene) {
                if (facing == Facing::Right)
                    scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Boss), x + 42.0f,
                                         y - 42.0f, Pi / 3.0f - u * Pi / 8.0f,
                                         tuning().jumpShotSpeed);
                else
                    scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Boss), x - 42.0f,
                                         y - 42.0f, 2.0f * Pi / 3.0f + u * Pi / 8.0f,
                                         tuning().jumpShotSpeed);
            }
        }
        return stateTime > tuning().jumpThrowTime ? &state(JumpDrift) : &state(JumpThrow);
    };

    state(JumpDrift).onEnter = [this] {
        playAnimation("JumpApex");
        velocityX = facing == Facing::Left ? tuning().jumpDriftSpeedX : -tuning().jumpDriftSpeedX;
        velocityY = -tuning().jumpDriftSpeedY;
        gravity = tuning().jumpDriftGravity;
    };
    state(JumpDrift).update = [this](double) -> State* {
        if (velocityX > 0.0f && x > arenaRight - tuning().wallMargin) {
            velocityX *= -tuning().jumpDriftWallBounce;
            x = arenaRight - tuning().wallMargin;
        } else if (velocityX < 0.0f && x < arenaLeft + tuning().wallMargin) {
            velocityX *= -tuning().jumpDriftWallBounce;
            x = arenaLeft + tuning().wallMargin;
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
        if (bosskit::animationHandedOver(sprite) || stateTime > tuning().jumpLandTime)
            return turnToward(&state(Throw));
        return &state(JumpLand);
    };

    state(LeapAway).onEnter = [this] { playAnimation("Jump"); };
    state(LeapAway).update = [this](double) -> State* {
        if (stateTime <= tuning().leapAwayTime)
            return &state(LeapAway);
        const BigBossTuning& tn = tuning();
        float targetX = 0.0f, apexY = 0.0f;
        if (heroX() > x) {
            if (x > arenaLeft + tn.leapAwayRoom) {
                targetX = x - tn.leapAwayDistance;
                apexY = arenaBottom - tn.leapAwayRise;
            } else {
                targetX = x + tn.leapOverDistance;
                apexY = arenaBottom - tn.leapOverRise;
            }
        } else if (x < arenaRight - tn.leapAwayRoom) {
            targetX = x + tn.leapAwayDistance;
            apexY = arenaBottom - tn.leapAwayRise;
        } else {
            targetX = x - tn.leapOverDistance;
            apexY = arenaBottom - tn.leapOverRise;
        }
        startJump(targetX, arenaBottom, apexY, tuning().leapAwayFlightTime);
        playAnimation("JumpUp");
        return &state(Leaping);
    };

    state(LeapToward).onEnter = [this] { playAnimation("Jump"); };
    state(LeapToward).update = [this](double) -> State* {
        if (stateTime <= tuning().leapTowardTime)
            return &state(LeapToward);
        const float hx = heroX();
        const float gap = tuning().leapTowardGap;
        startJump(centre() > hx ? hx + gap : hx - gap, arenaBottom,
                  arenaBottom - tuning().leapTowardRise, tuning().leapTowardFlightTime);
        playAnimation("JumpUp");
        return &state(Leaping);
    };

    state(Leaping).update = [this](double dt) -> State* {
        return jumpStep(apexAction("JumpApex"), dt) ? &state(LeapLand) : &state(Leaping);
    };

    state(LeapLand).onEnter = [this] { playAnimation("JumpLand"); };
    state(LeapLand).update = [this](double) -> State* {
        return stateTime > tuning().leapLandTime ? chooseAttack() : &state(LeapLand);
    };
}

// --- Last phase: rush, wall leap, dive, meteor stomp ---------------------------------------------

void BigBoss::buildLastPhaseStates() {
    state(Rush).onEnter = [this] {
        velocityX = facing == Facing::Left ? -tuning().runStartSpeed : tuning().runStartSpeed;
        playAnimation("Run");
    };
    state(Rush).update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        if (facing == Facing::Right) {
            velocityX =
                std::min(tuning().runTopSpeed, velocityX + (tuning().runTopSpeed - velocityX) * f);
            if (x > arenaRight - tuning().wallMargin) {
                x = arenaRight - tuning().wallMargin;
                velocityX = 0.0f;
            }
            if (x > arenaRight - tuning().rushJumpFromWall)
                return &state(RushJump);
        } else if (facing == Facing::Left) {
            velocityX = std::max(-tuning().runTopSpeed,
                                 velocityX + (-tuning().runTopSpeed - velocityX) * f);
            if (x < arenaLeft + tuning().wallMargin) {
                x = arenaLeft + tuning().wallMargin;
                velocityX = 0.0f;
            }
            if (x < arenaLeft + tuning().rushJumpFromWall)
                return &state(RushJump);
        }
        return &state(Rush);
    };

    state(RushJump).onEnter = [this] { playAnimation("Jump"); };
    state(RushJump).update = [this](double) -> State* {
        return stateTime > tuning().rushJumpTime ? &state(WallLeap) : &state(RushJump);
    };

    state(WallLeap).onEnter = [this] {
        stopMotion();
        const float wallX = facing == Facing::Right ? arenaRight - tuning().slideWallMargin
                                                    : arenaLeft + tuning().slideWallMargin;
        startJump(wallX, arenaBottom - tuning().ledgeHeight,
                  arenaBottom - tuning().ledgeHeight - tuning().wallLeapRise,
                  tuning().wallLeapTime);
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
        const float landX = facing == Facing::Right ? centre() + tuning().diveLanding
                                                    : centre() - tuning().diveLanding;
        startJump(landX, arenaBottom, arenaBottom - tuning().diveRise, tuning().diveTime);
    };
    state(WallDive).update = [this](double dt) -> State* {
        float hx = x, hy = y;
        if (bosskit::heroPosition(*this, hx, hy) && std::fabs(hx - x) < tuning().stompReach &&
            hy > y)
            return &state(MeteorStomp);
        if (jumpStep(apexAction("JumpApex"), dt))
            return heroBehind() ? &state(Rush) : &state(Slide);
        return &state(WallDive);
    };

    state(MeteorStomp).onEnter = [this] {
        playAnimation("Meteor");
        stopMotion();
        startJump(x, arenaBottom, std::min(y, arenaBottom) - tuning().stompRise,
                  tuning().stompTime);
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
            } chunks[4] = {{-2.0f * Pi / 3.0f, tuning().stompChunkSpeed},
                           {-9.0f * Pi / 16.0f, tuning().stompChunkInnerSpeed},
                           {-7.0f * Pi / 16.0f, tuning().stompChunkInnerSpeed},
                           {-Pi / 3.0f, tuning().stompChunkSpeed}};
            for (const auto& chunk : chunks)
                scene->spawn<MeteorChunk>(cx, y, chunk.angle, chunk.speed);
        }
        return &state(MeteorRecover);
    };

    state(MeteorRecover).onEnter = [this] { playAnimation("JumpLand"); };
    state(MeteorRecover).update = [this](double) -> State* {
        if (bosskit::animationHandedOver(sprite) || stateTime > tuning().meteorRecoverTime)
            return heroDistance() < tuning().stompKickReach ? turnToward(&state(Kick))
                                                            : chooseAttack();
        return &state(MeteorRecover);
    };
}
