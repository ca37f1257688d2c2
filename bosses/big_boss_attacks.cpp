// The office boss's fighting states: the next-attack selector and the ground, air and last-phase
// attacks it leads to.
#include "bosses/big_boss.h"

#include "bosses/boss_kit.h"
#include "bosses/meteor_chunk.h"
#include "engine/angle.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>

// Picks the next state from the hit points left and the distance to the hero. Run, SlideRecover,
// LeapLand and MeteorRecover come here when they have run their course, so a change of phase takes
// effect between attacks and does not cut one short. Motion is stopped first, so the chosen state
// has to set its own speed.
State* BigBoss::chooseAttack() {
    stopMotion();
    const float d = heroDistance();
    const BigBossTuning& tn = tuning();
    if (hitPoints > tn.firstPhaseHitPoints)
        return d < tn.tooCloseDistance ? turnToward(&state(LeapAway)) : turnToward(&state(Run));
    // The distances are tested from near to far, so they must rise from throwBehindDistance
    // through hopDistance to throwDistance, or a band disappears. With 50, 100 and 200, a hero at
    // 70 gets the hop, one at 150 the wave and one at 250 a leap toward him. At 30 it is the wave
    // if he is behind and a leap away if not.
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
    // The sign of the speed set here is what Run's update steers by; a startSpeed of zero would
    // send it straight back to chooseAttack.
    state(Run).onEnter = [this] {
        const auto& m = tuning().run;
        velocityX = facing == Facing::Left ? -m.startSpeed : m.startSpeed;
        playAnimation("Run");
    };
    state(Run).update = [this](double dt) -> State* {
        const auto& m = tuning().run;
        const auto f = static_cast<float>(dt);
        if (velocityX < 0.0f) {
            // Each step closes a share dt of the gap to top speed, so the gain shrinks as he gets
            // faster: from -100 toward -200 with a dt of 0.1 he goes to -110, then -119. The max
            // keeps a long step from overshooting.
            velocityX = std::max(-m.topSpeed, velocityX + (-m.topSpeed - velocityX) * f);
            // Reaching the wall zeroes the speed, so the next update matches neither direction and
            // falls through to chooseAttack. A hero within reach is still kicked on this same
            // step, as a standing boss is too slow for the slide.
            if (x < arenaLeft + tuning().wallMargin) {
                x = arenaLeft + tuning().wallMargin;
                velocityX = 0.0f;
            }
            if (heroDistance() < m.kickReach)
                return velocityX < -m.slideFromSpeed ? &state(Slide) : &state(Kick);
            return &state(Run);
        }
        if (velocityX > 0.0f) {
            velocityX = std::min(m.topSpeed, velocityX + (m.topSpeed - velocityX) * f);
            if (x > arenaRight - tuning().wallMargin) {
                x = arenaRight - tuning().wallMargin;
                velocityX = 0.0f;
            }
            if (heroDistance() < m.kickReach)
                return velocityX > m.slideFromSpeed ? &state(Slide) : &state(Kick);
            return &state(Run);
        }
        return chooseAttack();
    };

    state(Kick).onEnter = [this] { playAnimation("Kick"); };
    state(Kick).update = [this](double dt) -> State* {
        const auto& m = tuning().kick;
        velocityX = towardZero(velocityX, m.brake * static_cast<float>(dt));
        // The sign of the speed is part of the test so that he is turned back once: after the flip
        // he is still beyond the margin but already heading inward.
        if ((velocityX < 0.0f && x < arenaLeft + tuning().wallMargin) ||
            (velocityX > 0.0f && x > arenaRight - tuning().wallMargin))
            velocityX = -velocityX;
        // The time limit ends the kick even when there is no sprite or its animation does not hand
        // over.
        if (bosskit::animationHandedOver(sprite) || stateTime > m.time)
            return &state(LeapAway);
        return &state(Kick);
    };

    // Starts the slide with a small hop: y grows downward, so the negative velocityY lifts him and
    // gravity brings him back to the bounce in update. The run's speed is replaced, not carried
    // over.
    state(Slide).onEnter = [this] {
        const auto& m = tuning().slide;
        velocityX = facing == Facing::Right ? m.speedX : -m.speedX;
        velocityY = -m.speedY;
        gravity = m.gravity;
        playAnimation("Slide");
    };
    state(Slide).update = [this](double dt) -> State* {
        const auto& m = tuning().slide;
        // Without the sign test, a boss still at the floor after the flip would be sent down
        // again. With a bounce of 0.5, falling at 80 becomes rising at 40.
        if (velocityY > 0.0f && y >= arenaBottom) {
            y = arenaBottom;
            velocityY *= -m.bounce;
        }
        if (velocityX < 0.0f && x < arenaLeft + tuning().slideWallMargin) {
            x = arenaLeft + tuning().slideWallMargin;
            velocityX = m.reboundSpeed;
        } else if (velocityX > 0.0f && x > arenaRight - tuning().slideWallMargin) {
            x = arenaRight - tuning().slideWallMargin;
            velocityX = -m.reboundSpeed;
        }
        // The brake takes a share of the current speed, limited to maxBrake per step whatever dt
        // is. At 300 with a brake of 2 and a dt of 0.02 the share is 12; a maxBrake of 5 would cut
        // it to 5.
        velocityX -=
            std::clamp(velocityX * m.brake * static_cast<float>(dt), -m.maxBrake, m.maxBrake);
        // A proportional brake only creeps toward zero, so stopSpeed has to end the slide. He may
        // be in mid-bounce at that moment, which is why y is put back on the floor. The landing
        // animation starts here because SlideRecover has no onEnter.
        if (std::fabs(velocityX) < m.stopSpeed) {
            stopMotion();
            y = arenaBottom;
            playAnimation("JumpLand");
            return &state(SlideRecover);
        }
        return &state(Slide);
    };

    state(SlideRecover).update = [this](double) -> State* {
        return stateTime > tuning().slide.recoverTime ? chooseAttack() : &state(SlideRecover);
    };

    // Thrown wave.
    state(Throw).onEnter = [this] { playAnimation("Throw"); };
    // The wave leaves at the end of the wind-up, and the change to ThrowFinish on the same step
    // keeps it to one. Without a scene no wave appears, but the states still move on.
    state(Throw).update = [this](double) -> State* {
        const auto& m = tuning().waveThrow;
        if (stateTime > m.time) {
            if (scene) {
                if (facing == Facing::Left)
                    scene->spawn<BigWave>(x - m.handX, y - m.handY, -m.speed, m.frequency,
                                          m.amplitude);
                else
                    scene->spawn<BigWave>(x + m.handX, y - m.handY, m.speed, m.frequency,
                                          m.amplitude);
            }
            return &state(ThrowFinish);
        }
        return &state(Throw);
    };
    // There is no onEnter, so the Throw animation runs on here until it hands over or finishTime
    // is up.
    state(ThrowFinish).update = [this](double) -> State* {
        if (bosskit::animationHandedOver(sprite) || stateTime > tuning().waveThrow.finishTime)
            return &state(LeapAway);
        return &state(ThrowFinish);
    };
}

// --- Air: hop with a bullet spray, leaps ---------------------------------------------------------

void BigBoss::buildAirStates() {
    state(HopUp).onEnter = [this] {
        const auto& m = tuning().hop;
        facing = x > heroX() ? Facing::Left : Facing::Right;
        playAnimation("JumpUp");
        // The hop goes backward, away from the hero, and is held between the wall margins: at x
        // 300 with a back of 60 he aims for 360, but a right limit of 350 stops him there.
        // std::clamp needs a lower bound no greater than the upper one, so the arena must be at
        // least two wall margins wide.
        const float targetX =
            std::clamp(facing == Facing::Left ? x + m.back : x - m.back,
                       arenaLeft + tuning().wallMargin, arenaRight - tuning().wallMargin);
        // The target lies in the air at ledge height and the apex m.rise above that, so the arc
        // ends with him off the floor, where JumpThrow takes over.
        startJump(targetX, arenaBottom - tuning().ledgeHeight,
                  arenaBottom - tuning().ledgeHeight - m.rise, m.time);
    };
    state(HopUp).update = [this](double dt) -> State* {
        return jumpStep(nullptr, dt) ? &state(JumpThrow) : &state(HopUp);
    };

    // He starts from rest where the hop ended, under m.gravity until the first shot; each shot
    // then sets kickGravity instead.
    state(JumpThrow).onEnter = [this] {
        const auto& m = tuning().jumpThrow;
        shotTimer = m.firstShot;
        velocityX = velocityY = 0.0f;
        gravity = m.gravity;
        playAnimation("JumpThrow");
    };
    state(JumpThrow).update = [this](double dt) -> State* {
        const auto& m = tuning().jumpThrow;
        shotTimer -= dt;
        if (shotTimer <= 0.0) {
            // Each shot kicks him up again, so he hangs in the air while firing.
            velocityY = -m.kick;
            gravity = m.kickGravity;
            // The timer is set afresh rather than added to, so a long step yields one shot and the
            // overrun is dropped.
            shotTimer = m.shotStep;
            bosskit::playSound(*this, "boss-shot");
            const auto u = static_cast<float>(bosskit::nextUnit(randomSeed));
            if (scene) {
                // Down and ahead, lifted toward the horizontal by a share of the spread.
                const float lift = u * qel::radians(m.shotSpread);
                // Angles turn clockwise from the right because y grows downward. With a shotAngle
                // of 60, a shotSpread of 20 and a draw of 0.5 the lift is 10 degrees: facing right
                // gives 50, facing left 180 - 60 + 10 = 130, its mirror image.
                if (facing == Facing::Right)
                    scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Boss), x + m.muzzleX,
                                         y - m.muzzleY, qel::radians(m.shotAngle) - lift,
                                         m.shotSpeed);
                else
                    scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Boss), x - m.muzzleX,
                                         y - m.muzzleY, qel::radians(180.0f - m.shotAngle) + lift,
                                         m.shotSpeed);
            }
        }
        // Tested after the shot, so one that falls due on the last step is still fired.
        return stateTime > m.time ? &state(JumpDrift) : &state(JumpThrow);
    };

    // He drifts backward, opposite to his facing, with a last push upward before driftGravity
    // brings him down.
    state(JumpDrift).onEnter = [this] {
        const auto& m = tuning().jumpThrow;
        playAnimation("JumpApex");
        velocityX = facing == Facing::Left ? m.driftSpeedX : -m.driftSpeedX;
        velocityY = -m.driftSpeedY;
        gravity = m.driftGravity;
    };
    state(JumpDrift).update = [this](double) -> State* {
        const auto& m = tuning().jumpThrow;
        // The wall sends him back with a driftWallBounce share of his speed. Testing the direction
        // as well keeps him from being turned twice at the same wall.
        if (velocityX > 0.0f && x > arenaRight - tuning().wallMargin) {
            velocityX *= -m.driftWallBounce;
            x = arenaRight - tuning().wallMargin;
        } else if (velocityX < 0.0f && x < arenaLeft + tuning().wallMargin) {
            velocityX *= -m.driftWallBounce;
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
    // Leads to the wave without asking chooseAttack, so HopUp, JumpThrow, JumpDrift, JumpLand and
    // Throw run as one fixed chain.
    state(JumpLand).update = [this](double) -> State* {
        if (bosskit::animationHandedOver(sprite) || stateTime > tuning().jumpThrow.landTime)
            return turnToward(&state(Throw));
        return &state(JumpLand);
    };

    state(LeapAway).onEnter = [this] { playAnimation("Jump"); };
    state(LeapAway).update = [this](double) -> State* {
        const auto& m = tuning().leapAway;
        if (stateTime <= m.crouchTime)
            return &state(LeapAway);
        float targetX = 0.0f, apexY = 0.0f;
        // He leaps away if there is more than m.room behind him, otherwise he goes over to the
        // hero's side. With arenaLeft at 0, a room of 100 and the hero to the right, he leaps left
        // from x 150 but right from x 80. The targets are not clamped here, so room has to cover
        // distance. A hero at exactly his x counts as being on the left.
        if (heroX() > x) {
            if (x > arenaLeft + m.room) {
                targetX = x - m.distance;
                apexY = arenaBottom - m.rise;
            } else {
                targetX = x + m.overDistance;
                apexY = arenaBottom - m.overRise;
            }
        } else if (x < arenaRight - m.room) {
            targetX = x + m.distance;
            apexY = arenaBottom - m.rise;
        } else {
            targetX = x - m.overDistance;
            apexY = arenaBottom - m.overRise;
        }
        startJump(targetX, arenaBottom, apexY, m.flightTime);
        playAnimation("JumpUp");
        return &state(Leaping);
    };

    state(LeapToward).onEnter = [this] { playAnimation("Jump"); };
    state(LeapToward).update = [this](double) -> State* {
        const auto& m = tuning().leapToward;
        if (stateTime <= m.crouchTime)
            return &state(LeapToward);
        // The hero's position is read once, at take-off, so he can walk out from under the leap.
        // The landing is gap away from him on the side where centre() lies: for a hero at 100 and
        // a gap of 40 that is 140 if centre() is above 100, and 60 if not.
        const float hx = heroX();
        startJump(centre() > hx ? hx + m.gap : hx - m.gap, arenaBottom, arenaBottom - m.rise,
                  m.flightTime);
        playAnimation("JumpUp");
        return &state(Leaping);
    };

    // Both leaps share this flight. The state before must already have called startJump, because
    // Leaping has no onEnter to set the arc.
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
    // The rush runs at the run's speeds.
    state(Rush).onEnter = [this] {
        const auto& m = tuning().run;
        velocityX = facing == Facing::Left ? -m.startSpeed : m.startSpeed;
        playAnimation("Run");
    };
    // Goes by facing, where Run goes by the sign of velocityX, so being stopped at the wall does
    // not end the rush. The hero's distance plays no part: the way out is the jump near the wall.
    state(Rush).update = [this](double dt) -> State* {
        const auto& m = tuning().rush;
        const auto& run = tuning().run;
        const auto f = static_cast<float>(dt);
        if (facing == Facing::Right) {
            velocityX = std::min(run.topSpeed, velocityX + (run.topSpeed - velocityX) * f);
            if (x > arenaRight - tuning().wallMargin) {
                x = arenaRight - tuning().wallMargin;
                velocityX = 0.0f;
            }
            // jumpFromWall must be greater than wallMargin. The clamp above holds him wallMargin
            // from the wall, so with an equal or smaller value this test would not come true and
            // he would stay in Rush.
            if (x > arenaRight - m.jumpFromWall)
                return &state(RushJump);
        } else if (facing == Facing::Left) {
            velocityX = std::max(-run.topSpeed, velocityX + (-run.topSpeed - velocityX) * f);
            if (x < arenaLeft + tuning().wallMargin) {
                x = arenaLeft + tuning().wallMargin;
                velocityX = 0.0f;
            }
            if (x < arenaLeft + m.jumpFromWall)
                return &state(RushJump);
        }
        return &state(Rush);
    };

    state(RushJump).onEnter = [this] { playAnimation("Jump"); };
    // The crouch leaves velocityX alone; WallLeap stops him when it begins.
    state(RushJump).update = [this](double) -> State* {
        return stateTime > tuning().rush.jumpTime ? &state(WallLeap) : &state(RushJump);
    };

    state(WallLeap).onEnter = [this] {
        const auto& m = tuning().wallLeap;
        stopMotion();
        const float wallX = facing == Facing::Right ? arenaRight - tuning().slideWallMargin
                                                    : arenaLeft + tuning().slideWallMargin;
        // The arc ends at ledge height beside the wall he faces, which gives the dive its starting
        // height.
        startJump(wallX, arenaBottom - tuning().ledgeHeight,
                  arenaBottom - tuning().ledgeHeight - m.rise, m.time);
        playAnimation("JumpUp");
    };
    state(WallLeap).update = [this](double dt) -> State* {
        if (jumpStep(apexAction("JumpApex"), dt)) {
            // He arrives facing the wall. The turn must come before WallDive is entered, because
            // its onEnter picks the landing side from facing.
            facing = facing == Facing::Left ? Facing::Right : Facing::Left;
            return &state(WallDive);
        }
        return &state(WallLeap);
    };

    state(WallDive).onEnter = [this] {
        const auto& m = tuning().dive;
        playAnimation("JumpUp");
        const float landX = facing == Facing::Right ? centre() + m.landing : centre() - m.landing;
        // This apex is measured from the floor, while WallLeap measures its own from the ledge.
        startJump(landX, arenaBottom, arenaBottom - m.rise, m.time);
    };
    state(WallDive).update = [this](double dt) -> State* {
        float hx = x, hy = y;
        // A hero close below cuts the dive short. This is tested before jumpStep, so the stomp
        // wins over a landing due on the same step.
        if (bosskit::heroPosition(*this, hx, hy) && std::fabs(hx - x) < tuning().dive.stompReach &&
            hy > y)
            return &state(MeteorStomp);
        // Facing is kept on landing: with the hero behind he rushes on toward the wall ahead,
        // otherwise he slides.
        if (jumpStep(apexAction("JumpApex"), dt))
            return heroBehind() ? &state(Rush) : &state(Slide);
        return &state(WallDive);
    };

    state(MeteorStomp).onEnter = [this] {
        const auto& m = tuning().stomp;
        playAnimation("Meteor");
        stopMotion();
        // The target keeps x, so he rises a little and drops straight down. The min takes the
        // higher of his place and the floor, which puts the apex above both ends of the arc: from
        // y 200 over a floor at 300 with a rise of 40 it is 160.
        startJump(x, arenaBottom, std::min(y, arenaBottom) - m.rise, m.time);
        bosskit::playSound(*this, "swoosh6");
    };
    state(MeteorStomp).update = [this](double dt) -> State* {
        const auto& m = tuning().stomp;
        if (!jumpStep(nullptr, dt))
            return &state(MeteorStomp);
        playAnimation("MeteorLand");
        // This scene is a local Stage pointer that hides the member inside the if; the spawning
        // below uses the member again.
        if (Stage* scene = bosskit::stage(*this))
            scene->setCameraShake({0.4, 0.4, 10.0, 3.0});
        bosskit::playSound(*this, "land2");
        if (scene) {
            // Four chunks fanning upward from up-left to up-right, either side of straight up.
            const float cx = facing == Facing::Left ? x - m.chunkOffset : x + m.chunkOffset;
            // With y growing downward, -90 degrees is straight up. An outer angle of 60 and an
            // inner one of 20 give -150, -110, -70 and -30, so the fan is even on both sides
            // whichever way he faces; only its starting point moves with facing.
            const float up = qel::radians(-90.0f);
            const struct {
                float angle, speed;
            } chunks[4] = {{up - qel::radians(m.outerChunkAngle), m.outerChunkSpeed},
                           {up - qel::radians(m.innerChunkAngle), m.innerChunkSpeed},
                           {up + qel::radians(m.innerChunkAngle), m.innerChunkSpeed},
                           {up + qel::radians(m.outerChunkAngle), m.outerChunkSpeed}};
            for (const auto& chunk : chunks)
                scene->spawn<MeteorChunk>(cx, y, chunk.angle, chunk.speed, m.chunk);
        }
        return &state(MeteorRecover);
    };

    state(MeteorRecover).onEnter = [this] { playAnimation("JumpLand"); };
    state(MeteorRecover).update = [this](double) -> State* {
        const auto& m = tuning().stomp;
        // A hero within reach is kicked straight away, before the usual choice by hit points is
        // made.
        if (bosskit::animationHandedOver(sprite) || stateTime > m.recoverTime)
            return heroDistance() < m.kickReach ? turnToward(&state(Kick)) : chooseAttack();
        return &state(MeteorRecover);
    };
}
