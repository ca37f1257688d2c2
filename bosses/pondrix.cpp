/*
 * Runs a boss fight as a set of state machines: a head, two hands and the flames the head fires. A
 * state's update returns the state to be in next, itself to stay, and onEnter prepares the move.
 * chooseNextAttack() picks attacks by the hit points left, while hurt() can cut in with a hide,
 * break the hands or start the death sequence. The boss uses its own x and y as a home around
 * which the head sprite moves. It starts the hands through their methods or states, then they run
 * alone until they deactivate themselves.
 */
#include "bosses/pondrix.h"

#include "bosses/boss_kit.h"
#include "bosses/meteor_chunk.h"
#include "engine/angle.h"
#include "engine/easing.h"
#include "engine/gfx/texture.h"
#include "engine/sound.h"
#include "game/run_state.h"
#include "game/view.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {
// Objects at namespace scope are initialised in the order they are defined within a source file,
// so the factory exists before the registration is handed it.
const PondrixFactory pondrixFactory;
EntityFactoryRegistration pondrixRegistration("Pondrix", pondrixFactory);

constexpr float Pi = std::numbers::pi_v<float>;
constexpr std::size_t StageIndex = 6; // the seventh stage

// Whether a flame at (x, y) is still within the view grown by 64 px on each side; true outside a
// play scene so that nothing leaves play for want of one.
bool insideWideView(const Entity& entity, float x, float y) {
    Stage* play = bosskit::stage(entity);
    if (!play)
        return true;
    const float cx = play->viewCentre().x;
    const float cy = play->viewCentre().y;
    constexpr float halfWidth = kViewHalfWidth + 64.0f;
    constexpr float halfHeight = kViewHalfHeight + 64.0f;
    return x >= cx - halfWidth && x <= cx + halfWidth && y >= cy - halfHeight &&
           y <= cy + halfHeight;
}

// The options are ORed into those that bosskit::emitter() has set, so its own flags stay on;
// settings not passed in are left as it made them.
void burst(const Entity& entity, const char* animation, int shape, float radiusMin, float radiusMax,
           int count, float delay, float delayStep, std::uint32_t options, float x, float y) {
    ParticleEmitter emitter = bosskit::emitter(entity, animation, shape);
    emitter.radiusMin = radiusMin;
    emitter.radiusMax = radiusMax;
    emitter.count = count;
    emitter.delay = delay;
    emitter.delayStep = delayStep;
    emitter.options |= options;
    emitter.emit(x, y, 0.0f);
}

} // namespace

// Fast at first, then slowing, as t runs from 0 to d: t = 0.5 with d = 1 gives -0.5 x -1.5 = 0.75.
// d must not be 0, and t is not clamped here, so the caller does that.
double easeOutQuad(double t, double d) {
    const double s = t / d;
    return -s * (s - 2.0);
}

// Turns the sweep clock into an angle that swings from -pi to pi in the first half of a period and
// back again in the second. Clock 0 gives a sine of -1 and so -pi, a quarter period gives 0, half
// a period gives pi. The swing slows at both ends, where it turns back.
double headSweepAngle(double clock, const PondrixTuning& tuning) {
    const double u = std::fmod(clock / tuning.sweep.period, 1.0) * std::numbers::pi;
    return std::numbers::pi * std::sin(2.0 * u - std::numbers::pi / 2.0);
}

std::unique_ptr<Entity> PondrixFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<Pondrix>(object);
}

// ---------------------------------------------------------------------------------------------
// PondrixHand

PondrixHand::PondrixHand(float left, float top, float right, float bottom, int side,
                         const PondrixTuning& record)
    : Actor(left, top), arenaLeft(left), arenaTop(top), arenaRight(right), arenaBottom(bottom),
      tuning_(record) {
    // Side 1 is the left hand and any other value the right. From here on facing alone tells them
    // apart: it selects the wall, the mirroring and the animation folder.
    facing = side == 1 ? Facing::Left : Facing::Right;
    hittable = false;
    spawnX = left;
    spawnY = top;
}

PondrixHand::~PondrixHand() = default;

// The two hands mirror each other: what moves the left one towards the left wall moves the right
// one towards the right wall. The value is in seconds and is doubled, so one full sway takes pi
// seconds, about 3.14.
float PondrixHand::hoverX(double value) const {
    const auto s = static_cast<float>(tuning().fists.hoverSwayX * std::sin(2.0 * value));
    return facing == Facing::Left ? arenaLeft + tuning().fists.hoverInset - s
                                  : arenaRight - tuning().fists.hoverInset + s;
}

float PondrixHand::hoverY(double value) const {
    return arenaBottom - tuning().fists.hoverHeight +
           static_cast<float>(tuning().fists.hoverBobY * std::cos(2.0 * value));
}

// e may leave the range 0 to 1: the smash's backIn() first dips below 0, which lifts the fist
// above its start before it plunges. 0 gives the start and 1 the target.
void PondrixHand::setPositionByEase(double e) {
    const auto f = static_cast<float>(e);
    x = moveStartX * (1.0f - f) + moveTargetX * f;
    y = moveStartY * (1.0f - f) + moveTargetY * f;
}

// Wires up the states and leaves the hand inactive with no current state, so it waits for the boss
// to call spawnAt() or to set sweepEnter. The lambdas hold this, so the hand must stay at one
// address.
void PondrixHand::init() {
    if (scene)
        fist = scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this), "", 100);

    // Carries out what moveTo() has set up. Without an easing function the motion is linear.
    move.update = [this](double) -> State* {
        double p = std::clamp(stateTime / moveDuration, 0.0, 1.0);
        if (easing)
            p = easing(p, 1.0);
        setPositionByEase(p);
        // The target is written out at the end, so no rounding from the blend is left in the
        // position.
        if (stateTime >= moveDuration) {
            x = moveTargetX;
            y = moveTargetY;
            return &parked;
        }
        return &move;
    };

    hover.update = [this](double dt) -> State* {
        // phase is the hover's own clock, apart from stateTime, so it stands still through a smash
        // and can be picked up again afterwards.
        phase += dt;
        x = hoverX(phase);
        y = hoverY(phase);
        float hx = 0.0f, hy = 0.0f;
        // Horizontal distance alone sets off the smash, whatever the hero's height.
        if (bosskit::heroPosition(*this, hx, hy) && std::abs(x - hx) < tuning().smash.range)
            return &smash;
        return &hover;
    };

    smash.onEnter = [this] {
        moveStartX = x;
        moveStartY = y;
        moveTargetX = x;
        moveTargetY = arenaBottom;
        moveDuration = tuning().smash.time;
        playAnimation("IdleToFist");
    };
    // The fist waits with p clamped at 0 until the delay is over, then falls. With a delay of 0.2
    // and a time of 0.4, stateTime 0.4 gives p = 0.5 and the impact comes at 0.6. What follows the
    // early return runs once per smash, as the same call leaves the state.
    smash.update = [this](double) -> State* {
        const PondrixTuning::Smash& m = tuning().smash;
        const double p = std::clamp((stateTime - m.delay) / moveDuration, 0.0, 1.0);
        setPositionByEase(qel::ease::backIn(p));
        if (stateTime - m.delay < moveDuration)
            return &smash;
        if (Stage* play = bosskit::stage(*this))
            play->setCameraShake({0.1, 0.1, 1.0, 2.0});
        bosskit::playSound(*this, "fist-smash");
        if (scene) {
            // The right-hand chunks fly the left-hand ones' mirror images.
            const float left = x - m.chunkOffsetX, right = x + m.chunkOffsetX;
            scene->spawn<MeteorChunk>(left, y, qel::radians(m.chunkAngleOuter), m.chunkSpeedOuter,
                                      tuning().chunks);
            scene->spawn<MeteorChunk>(left, y, qel::radians(m.chunkAngleInner), m.chunkSpeedInner,
                                      tuning().chunks);
            // Taking the angle from -180 flips the cosine and keeps the sine: -60 becomes -120, so
            // a direction of (0.5, -0.87) turns into (-0.5, -0.87).
            scene->spawn<MeteorChunk>(right, y, qel::radians(-180.0f - m.chunkAngleInner),
                                      m.chunkSpeedInner, tuning().chunks);
            scene->spawn<MeteorChunk>(right, y, qel::radians(-180.0f - m.chunkAngleOuter),
                                      m.chunkSpeedOuter, tuning().chunks);
        }
        return &smashRecover;
    };

    bosskit::hold(*this, smashRecover, tuning().smash.recoverTime, returning,
                  [this] { playAnimation("FistToIdle"); });

    // phase has not advanced since the smash began, so the target is the point where the hover was
    // left and the hover resumes without a jump.
    returning.onEnter = [this] {
        moveStartX = x;
        moveStartY = y;
        moveTargetX = hoverX(phase);
        moveTargetY = hoverY(phase);
        moveDuration = tuning().smash.returnTime;
    };
    returning.update = [this](double) -> State* {
        setPositionByEase(qel::ease::inOutQuad(std::clamp(stateTime / moveDuration, 0.0, 1.0)));
        return stateTime >= moveDuration ? &hover : &returning;
    };

    // The hand starts at its own wall, at the height of the boss's home, and activates itself
    // because the boss merely sets the state. hittable is not touched: spawnAt() is what opens a
    // hand to hits.
    sweepEnter.onEnter = [this] {
        x = facing == Facing::Left ? arenaLeft + tuning().handSweep.wallGap
                                   : arenaRight - tuning().handSweep.wallGap;
        y = arenaBottom - tuning().bodyHeight;
        playAnimation("Spawn");
        Entity::activate();
    };
    sweepEnter.update = [this](double) -> State* {
        return stateTime > tuning().handSweep.enterTime ? &sweepAcross : &sweepEnter;
    };

    sweepAcross.onEnter = [this] {
        moveStartX = x;
        moveStartY = y;
        moveTargetX = facing == Facing::Left ? arenaRight - tuning().handSweep.wallGap
                                             : arenaLeft + tuning().handSweep.wallGap;
        moveTargetY = y;
        moveDuration = tuning().handSweep.acrossTime;
        // In this attack phase is the countdown to the next chunk; 0 lets the first one drop on
        // the first update.
        phase = 0.0;
    };
    sweepAcross.update = [this](double dt) -> State* {
        const PondrixTuning::HandSweep& m = tuning().handSweep;
        const double p = std::clamp(stateTime / m.acrossTime, 0.0, 1.0);
        phase -= dt;
        if (phase <= 0.0) {
            // With a speed of 0 the angle has no effect: the chunk starts at rest and gravity does
            // the rest.
            if (scene)
                scene->spawn<MeteorChunk>(x, y, Pi / 2.0f, 0.0f, tuning().chunks);
            bosskit::playSound(*this, "swoosh6");
            phase = m.chunkDropInterval;
        }
        // x is eased but the dip follows p itself. At p = 0.25 the hand is 0.125 of the way across
        // and 0.71 of the dip down; at p = 0.5 it is half way across at full dip. The sine is 0 at
        // both ends, so the height comes back to moveTargetY.
        const auto e = static_cast<float>(qel::ease::inOutQuad(p));
        x = moveStartX * (1.0f - e) + moveTargetX * e;
        y = moveTargetY + m.dip * static_cast<float>(std::sin(std::numbers::pi * p));
        if (stateTime >= m.acrossTime) {
            x = moveTargetX;
            y = moveTargetY;
            return &sweepExit;
        }
        return &sweepAcross;
    };

    sweepExit.onEnter = [this] { playAnimation("Despawn"); };
    sweepExit.update = [this](double) -> State* {
        // Whichever comes first ends the exit: no sprite, no animation left or exitTime passed. An
        // animation that keeps running therefore cannot hold the hand in play.
        if (fist && fist->animation && stateTime <= tuning().handSweep.exitTime)
            return &sweepExit;
        bosskit::deactivate(*this);
        return nullptr;
    };

    explode.onEnter = [this] {
        burst(*this, "Particles/Explosions/Flash", 1, 5.0f, 24.0f, 40, 0.0f, 0.5f, 4u, x,
              y - 24.0f);
        burst(*this, "Particles/Explosions/Medium", 1, 5.0f, 24.0f, 8, 0.35f, 0.15f, 4u, x,
              y - 24.0f);
        playAnimation("FistToIdle");
    };
    explode.update = [this](double) -> State* {
        // The cosines add up to an offset between -3 and 3 that is set afresh each frame, so the
        // shake does not drift.
        if (fist)
            fist->x =
                static_cast<float>(std::cos(103.0 * stateTime) + 2.0 * std::cos(67.0 * stateTime));
        return stateTime > tuning().fists.explodeTime ? &gone : &explode;
    };

    // Deactivating the hand is also the signal to the boss, whose fistsWait holds on while either
    // hand is active.
    gone.onEnter = [this] {
        bosskit::clearSprite(fist);
        hittable = false;
        bosskit::playSound(*this, "explosion-medium");
        bosskit::deactivate(*this);
    };

    bosskit::deactivate(*this);
    currentState = nullptr;
}

// Call this before moveTo(), which starts from the current position. The hit points are refilled,
// so a hand broken in an earlier round comes back whole.
void PondrixHand::spawnAt(float px, float py) {
    playAnimation("Spawn");
    x = px;
    y = py;
    hitPoints = tuning().fists.maxHitPoints;
    setState(&parked);
    hittable = true;
    Entity::activate();
}

// Ends in parked, where the hand stays until the boss gives the next order. The duration is used
// as a divisor and must be above 0.
void PondrixHand::moveTo(float px, float py, double duration) {
    moveStartX = x;
    moveStartY = y;
    moveTargetX = px;
    moveTargetY = py;
    moveDuration = duration;
    easing = easeOutQuad;
    setState(&move);
}

// The boss calls this for both hands in one go, and the shared start at 0 keeps their mirrored
// sways in step.
void PondrixHand::startHover() {
    phase = 0.0;
    setState(&hover);
}

void PondrixHand::playAnimation(const std::string& name) {
    if (fist)
        fist->play((facing == Facing::Left ? "Pondrix/Hand/Left/" : "Pondrix/Hand/Right/") + name,
                   0.0);
}

// A hit costs one point whatever its kind. With no points left further hits are ignored, so a hand
// already exploding cannot be sent into explode again by another hit.
HurtResult PondrixHand::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    if (!hittable || hurtTimer > 0.0 || hitPoints <= 0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    bosskit::playSound(*this, "enemy-hurt01");
    if (hitPoints > 0) {
        if (fist)
            fist->flashTimer = tuning().fists.flashTime;
        bosskit::shield(*this, tuning().hurtTime);
        return HurtResult::Hurt;
    }
    setState(&explode);
    bosskit::shield(*this, tuning().fists.breakTime);
    return HurtResult::Killed;
}

// ---------------------------------------------------------------------------------------------
// Flames

FlameBullet::FlameBullet(float x, float y, float angle, bool playSounds, double delay,
                         double windup, FlameAim aim, const PondrixTuning& record)
    : Actor(x, y), delay(delay), windup(windup), angle(angle), playSounds(playSounds), aim(aim),
      tuning_(record) {
    // The lambdas run long after the constructor has returned and capture this alone. Bare delay,
    // windup, x, y or playSounds would name the constructor's parameters, hence the this-> in
    // front of them.
    dormant.update = [this](double) -> State* {
        if (stateTime < this->delay)
            return &dormant;
        if (this->playSounds)
            bosskit::playSound(*this, "ignite");
        if (sprite)
            sprite->play("Flame/Ignite", 0.0);
        return &windUp;
    };
    // The flame draws back, moving at the aim plus pi, before it shoots forward. The aim is taken
    // anew each frame, so a flame that is not FlameAim::Along follows the hero until the wind-up
    // ends.
    windUp.update = [this](double dt) -> State* {
        const float a = aimAngle();
        const auto f = static_cast<float>(dt);
        vx = std::cos(a + Pi) * tuning().flame.windUpSpeed;
        vy = std::sin(a + Pi) * tuning().flame.windUpSpeed;
        this->x += vx * f;
        this->y += vy * f;
        if (stateTime < this->windup)
            return &windUp;
        // This velocity is final: flying adds it up frame by frame and does not aim again.
        vx = std::cos(a) * tuning().flame.speed;
        vy = std::sin(a) * tuning().flame.speed;
        if (this->playSounds)
            bosskit::playSound(*this, "swoosh1");
        if (sprite)
            sprite->play("Bullets/Boss", 0.0);
        return &flying;
    };
    flying.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        this->x += vx * f;
        this->y += vy * f;
        if (!insideWideView(*this, this->x, this->y))
            bosskit::remove(*this);
        return &flying;
    };
}

FlameBullet::~FlameBullet() = default;

void FlameBullet::init() {
    sprite = bosskit::addSprite(*this, 5);
    setState(&dormant);
}

// Aims 16 px above the hero's y. If heroPosition() writes nothing, the presets cancel out to
// atan2(0, 0), which is 0, a shot to the right.
float FlameBullet::aimAngle() const {
    if (aim == FlameAim::Along)
        return angle;
    float hx = x, hy = y + 16.0f;
    bosskit::heroPosition(*this, hx, hy);
    return std::atan2((hy - 16.0f) - y, hx - x);
}

// ---------------------------------------------------------------------------------------------
// Pondrix

Pondrix::Pondrix(const Tilemap::MapObject& object, const PondrixTuning& record)
    : Actor(object), bosskit::Arena(object), tuning_(record) {
    hittable = false;
    deactivateOffscreen = false;
    // The home point: the middle of the arena, bodyHeight above its floor. The head's sweep, its
    // return from hiding and the flame ring are all laid out from it.
    spawnX = (arenaLeft + arenaRight) / 2.0f;
    spawnY = arenaBottom - tuning().bodyHeight;
    hitPoints = tuning().maxHitPoints;

    // The moves by name, for the diagnosis of a lost fight.
    for (const auto& [state, name] : {std::pair<State*, const char*>{&sweep, "head sweep"},
                                      std::pair<State*, const char*>{&chasePause, "chase volley"},
                                      std::pair<State*, const char*>{&chaseVolley, "chase volley"},
                                      std::pair<State*, const char*>{&chaseRecover, "chase volley"},
                                      std::pair<State*, const char*>{&fistsSummon, "fists"},
                                      std::pair<State*, const char*>{&fistsWait, "fists"},
                                      std::pair<State*, const char*>{&ringVolley, "ring volley"},
                                      std::pair<State*, const char*>{&ringRecover, "ring volley"},
                                      std::pair<State*, const char*>{&rowVolley, "row volley"},
                                      std::pair<State*, const char*>{&rowRecover, "row volley"},
                                      std::pair<State*, const char*>{&handSweep, "hand sweep"}})
        state->name = name;
    // The states are wired once tuning_ is initialised, because hold() is handed its times during
    // these calls.
    buildIntro();
    buildAttacks();
    buildDeath();
}

// The opening runs waitForHero, intro, arm, ready and then the first attack. hide and show stand
// outside that chain: hurt() enters hide, and must first set showX, showY and stateAfterShow,
// which show uses unchecked.
void Pondrix::buildIntro() {
    waitForHero.update = [this](double) -> State* {
        if (heroInside(*this, arenaLeft)) {
            if (Stage* play = bosskit::stage(*this))
                play->playMusic("final_2", -1);
            return &intro;
        }
        return &waitForHero;
    };

    bosskit::hold(*this, intro, tuning().intro.time, arm, [this] {
        if (head) {
            head->x = spawnX;
            head->y = spawnY;
        }
        playHeadAnimation("Spawn");
    });

    bosskit::hold(*this, arm, tuning().intro.armTime, ready, [this] { hittable = true; });

    ready.update = [this](double) -> State* {
        return stateTime > tuning().intro.readyTime ? chooseNextAttack() : &ready;
    };

    hide.onEnter = [this] { playHeadAnimation("Hide"); };
    hide.update = [this](double) -> State* {
        // The time limit ends the state even when the animation does not report that it has handed
        // over.
        return bosskit::animationHandedOver(head) || stateTime > tuning().hide.time ? &show : &hide;
    };

    show.onEnter = [this] {
        if (head) {
            head->x = showX;
            head->y = showY;
        }
        playHeadAnimation("Show");
    };
    show.update = [this](double) -> State* {
        return bosskit::animationHandedOver(head) || stateTime > tuning().hide.showTime
                   ? stateAfterShow
                   : &show;
    };
}

void Pondrix::buildAttacks() {
    sweep.onEnter = [this] {
        // A negative clock is the warning: the head trembles while it climbs to 0. With a
        // shakeTime of 0.5 and a rate of 1, that lasts half a second if no hit holds it up.
        sweepTime = -tuning().sweep.shakeTime;
        facing = bosskit::nextRandom(randomSeed) > 0x7FFFFFFFu ? Facing::Left : Facing::Right;
        bosskit::playSound(*this, "stone.wav");
    };
    sweep.update = [this](double dt) -> State* {
        const PondrixTuning::Sweep& m = tuning().sweep;
        // After a hit the sweep stands still for the first half of the shield time. With a
        // hurtDuration of 1.0, a hurtTimer of 0.75 gives 0.25 and no advance, while 0.4 gives 0.6
        // and the clock runs on. The test for 0 avoids a division by zero before the first hit.
        const double progress = hurtDuration > 0.0 ? 1.0 - hurtTimer / hurtDuration : 1.0;
        if (progress > 0.5)
            sweepTime += m.rate * dt;
        if (head) {
            if (sweepTime < 0.0) {
                head->x = x + static_cast<float>(std::cos(607.0 * stateTime));
            } else if (sweepTime <= m.length) {
                // The path is a circle of radius reach with the home point at its top: -pi gives
                // (x, y), so the head starts from where it trembled, and 0 gives the lowest point,
                // 2 x reach further down. s mirrors the direction of travel.
                const double w = headSweepAngle(sweepTime, tuning());
                const float s = facing == Facing::Left ? -1.0f : 1.0f;
                head->x = x + m.reach * static_cast<float>(std::sin(w)) * s;
                head->y = y + m.reach + m.reach * static_cast<float>(std::cos(w));
            }
        }
        return sweepTime > m.length ? chooseNextAttack() : &sweep;
    };

    chasePause.update = [this](double) -> State* {
        return stateTime > tuning().chase.pauseTime ? &chaseVolley : &chasePause;
    };
    // The chase, ring and row attacks share one pattern: fire on entry, stay for volleyTime, then
    // recover and choose again. The chase alone has a pause in front.
    chaseVolley.onEnter = [this] { fireChaseVolley(); };
    bosskit::hold(*this, chaseVolley, tuning().chase.volleyTime, chaseRecover,
                  [this] { playHeadAnimation("Angry"); });
    chaseRecover.update = [this](double) -> State* {
        return stateTime > tuning().chase.recoverTime ? chooseNextAttack() : &chaseRecover;
    };

    // Each hand is placed first and sent off second, since moveTo() takes its start from where
    // spawnAt() put it. Insets are measured from the hand's own wall, so the two entries mirror
    // each other.
    fistsSummon.onEnter = [this] {
        const PondrixTuning& t = tuning();
        if (leftHand) {
            leftHand->spawnAt(arenaLeft + t.fists.spawnInset, arenaBottom - t.fists.spawnHeight);
            leftHand->moveTo(arenaLeft + t.fists.enterInset, arenaBottom - t.fists.enterHeight,
                             t.fists.enterTime);
        }
        if (rightHand) {
            rightHand->spawnAt(arenaRight - t.fists.spawnInset, arenaBottom - t.fists.spawnHeight);
            rightHand->moveTo(arenaRight - t.fists.enterInset, arenaBottom - t.fists.enterHeight,
                              t.fists.enterTime);
        }
    };
    bosskit::hold(*this, fistsSummon, tuning().fists.summonTime, fistsWait, [this] {
        if (leftHand)
            leftHand->startHover();
        if (rightHand)
            rightHand->startHover();
    });
    fistsWait.update = [this](double) -> State* {
        // The attack lasts at least waitTime and then until neither hand is active. It goes
        // straight to the sweep without chooseNextAttack(), so attackCounter does not advance.
        const bool anyActive = (leftHand && leftHand->active) || (rightHand && rightHand->active);
        return stateTime > tuning().fists.waitTime && !anyActive ? &sweep : &fistsWait;
    };

    ringVolley.onEnter = [this] { fireFlameRing(); };
    bosskit::hold(*this, ringVolley, tuning().ring.volleyTime, ringRecover,
                  [this] { playHeadAnimation("Angry"); });
    ringRecover.update = [this](double) -> State* {
        return stateTime > tuning().ring.recoverTime ? chooseNextAttack() : &ringRecover;
    };

    rowVolley.onEnter = [this] { fireFlameRows(); };
    bosskit::hold(*this, rowVolley, tuning().rows.volleyTime, rowRecover,
                  [this] { playHeadAnimation("Angry"); });
    rowRecover.update = [this](double) -> State* {
        return stateTime > tuning().rows.recoverTime ? chooseNextAttack() : &rowRecover;
    };

    handSweep.onEnter = [this] {
        // Counting before choosing sends the right hand first, and from then on they take turns.
        // The wrap from 255 to 0 goes from odd to even and keeps the alternation.
        handSweepCount = static_cast<std::uint8_t>(handSweepCount + 1);
        PondrixHand* hand = (handSweepCount & 1u) ? rightHand : leftHand;
        if (hand)
            hand->setState(&hand->sweepEnter);
    };
    handSweep.update = [this](double) -> State* {
        return stateTime > tuning().handSweep.time ? chooseNextAttack() : &handSweep;
    };
}

void Pondrix::buildDeath() {
    // Entered from hurt() when the last point goes. It keeps the head's x as the centre for the
    // shaking to come, clears the flames and breaks active hands through their own explode state.
    deathShake.onEnter = [this] {
        deathHeadX = head ? head->x : x;
        const float hy = head ? head->y : y;
        hittable = false;
        if (scene) {
            scene->removeAll<FlameBullet>();
            scene->removeAll<ChaseFlameBullet>();
        }
        for (PondrixHand* hand : {leftHand, rightHand})
            if (hand && hand->active)
                hand->setState(&hand->explode);
        if (explosionLoop)
            explosionLoop->play(true);
        if (Stage* play = bosskit::stage(*this)) {
            play->stopMusic();
            play->hideHud();
            play->hitStop(0.1, 0.01);
        }
        burst(*this, "Particles/Explosions/Flash", 1, 5.0f, 48.0f, 40, 0.1f, 2.0f, 4u, deathHeadX,
              hy);
        burst(*this, "Particles/Explosions/Medium", 1, 5.0f, 32.0f, 8, 1.5f, 0.5f, 4u, deathHeadX,
              hy);
    };
    deathShake.update = [this](double) -> State* {
        if (head)
            head->x = deathHeadX + 2.0f * static_cast<float>(std::cos(607.0 * stateTime));
        if (stateTime <= tuning().death.shakeTime)
            return &deathShake;
        if (Stage* play = bosskit::stage(*this))
            play->showOverlayImage(0xFFFFFFFFu, "explosion", 1.0, -1.0);
        playHeadAnimation("Idle2");
        // From now on update() feeds the inferno, through the death states that follow as well.
        infernoOn = true;
        bosskit::setLayerVisible(*this, "Inferno", true);
        return &deathBlasts;
    };

    deathBlasts.onEnter = [this] {
        bosskit::playSound(*this, "explosion-end");
        burst(*this, "Particles/Explosions/Medium", 1, 5.0f, 64.0f, 20, 0.0f, 2.0f, 4u,
              head ? head->x : x, head ? head->y : y);
        // sweepTime serves again here, as the countdown to the next blast; 0 sets off the first
        // one on the first update.
        sweepTime = 0.0;
        bosskit::heroKneels(*this, StageIndex);
    };
    deathBlasts.update = [this](double dt) -> State* {
        sweepTime -= dt;
        if (sweepTime <= 0.0) {
            ParticleEmitter flash = bosskit::emitter(*this, "Particles/Explosions/Flash", 3);
            flash.amplitude = 48.0f;
            flash.radiusMin = flash.radiusMax = 48.0f;
            flash.count = 12;
            flash.delayStep = 0.1f;
            flash.options |= 4u | 16u;
            flash.emit(head ? head->x : x, head ? head->y : y, 0.0f);
            bosskit::playSound(*this, "explosion-end");
            const double u = bosskit::nextUnit(randomSeed);
            // For u from 0 up to but not including 1 this gives five gaps, 0.08 to 0.48 s in steps
            // of 0.1: u = 0.65 gives floor(3.25) = 3 and so 0.38 s.
            sweepTime = std::floor(u * 5.0) * 0.1 + 0.08;
            if (head)
                head->flashTimer = tuning().death.blastFlashTime;
        }
        return stateTime > tuning().death.blastsTime ? &deathSink : &deathBlasts;
    };

    deathSink.onEnter = [this] {
        if (!bosskit::heroIsDown(*this))
            bosskit::playSound(*this, "stinger_2");
        bosskit::endExplosions(*this, explosionLoop.get());
        deathHeadSpeedY = tuning().death.riseSpeed;
    };
    deathSink.update = [this](double dt) -> State* {
        if (head) {
            // x is set around deathHeadX and cannot wander, whereas y is added to because it has
            // to accumulate the sinking.
            head->x = deathHeadX + 2.0f * static_cast<float>(std::cos(1307.0 * stateTime));
            head->y += 2.0f * static_cast<float>(std::cos(907.0 * stateTime));
            head->y += deathHeadSpeedY * static_cast<float>(dt);
        }
        deathHeadSpeedY =
            std::min(deathHeadSpeedY + tuning().death.sinkGravity * static_cast<float>(dt),
                     tuning().death.sinkMaxSpeed);
        if (stateTime <= tuning().death.sinkTime)
            return &deathSink;
        bosskit::playSound(*this, "land2");
        bosskit::forceHero(*this, Player::Collapsing);
        return &curtain;
    };

    bosskit::hold(*this, curtain, tuning().death.curtainTime, gone, [this] {
        if (Stage* play = bosskit::stage(*this))
            play->startEndingFade("curtain");
    });
}

Pondrix::~Pondrix() {
    explosionLoop.reset();
}

void Pondrix::init() {
    if (scene) {
        // The head is attached to no actor, so its x and y are arena positions, while a fist's are
        // offsets from its hand.
        head = scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(nullptr), "", 115);
        const auto hand = [this](int side) {
            auto made = std::make_unique<PondrixHand>(arenaLeft, arenaTop, arenaRight, arenaBottom,
                                                      side, tuning());
            PondrixHand* raw = made.get();
            // The scene has to be set before init(), which adds the fist's sprite through it. raw
            // is taken before the move because the scene owns the hand afterwards; leftHand and
            // rightHand merely point to it.
            made->scene = scene;
            made->init();
            scene->add(std::move(made));
            return raw;
        };
        leftHand = hand(1);
        rightHand = hand(2);
    }
    explosionLoop = bosskit::makeExplosionLoop(*this);
    bosskit::preloadMusic(*this, "final_2");
    facing = Facing::Left;

    inferno = bosskit::emitter(*this, "Particles/Explosions/Medium", 0);
    inferno.offsetX = arenaLeft;
    inferno.offsetY = arenaBottom + 32.0f;
    inferno.endX = arenaRight;
    inferno.endY = arenaBottom + 32.0f;
    inferno.directionMode = ParticleEmitter::AsGiven;
    inferno.direction = -Pi / 2.0f;
    inferno.directionSpread = 0.0f;
    inferno.speed = 250.0f;
    inferno.speedSpread = 100.0f;
    inferno.dragX = 0.96f;
    inferno.dragY = 0.96f;
    inferno.count = 15;
    inferno.particleDepth = 115;
    inferno.options = (inferno.options | 4u | 16u) & ~1u;

    randomSeed = Seed;
    currentState = nullptr;
    setState(&waitForHero);
}

// The order matters: a state sees hurtTimer already lowered for this frame, but stateTime without
// this frame's dt.
void Pondrix::update(double dt) {
    if (hurtTimer > 0.0)
        hurtTimer = std::max(hurtTimer - dt, 0.0);
    if (currentState && currentState->update) {
        State* next = currentState->update(dt);
        // A state that returns itself is not changed to again, so its onEnter does not rerun each
        // frame.
        if (next != currentState)
            changeState(next);
    }
    // One number is drawn and dropped per frame. init() starts from the same seed each time, so it
    // is the number of frames gone by that varies the choices.
    bosskit::nextRandom(randomSeed);
    stateTime += dt;
    if (infernoOn) {
        infernoTimer -= dt;
        if (infernoTimer <= 0.0) {
            inferno.emit(0.0f, 0.0f, 0.0f);
            // The timer is reset, not added to, so even a long frame gives one emission at most.
            infernoTimer = 0.1;
        }
    }
}

// Hits on sprites other than the head are ignored. A hit takes exactly one point, so the
// comparisons with == below cannot be jumped over.
HurtResult Pondrix::hurt(Sprite* struck, const qel::Atlas::Hitbox&, int, float, float) {
    if (struck != head || !head || !hittable || hitPoints <= 0 || hurtTimer > 0.0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    bosskit::shield(*this, tuning().hurtTime);
    head->flashTimer = tuning().headFlashTime;
    bosskit::playSound(*this, "voice-huh");
    if (hitPoints == 0) {
        bosskit::playSound(*this, "boss-death");
        setState(&deathShake);
        return HurtResult::Killed;
    }
    if (hitPoints == tuning().handsGoneAt)
        for (PondrixHand* hand : {leftHand, rightHand})
            if (hand && hand->active)
                hand->setState(&hand->explode);
    // At this value hitPoints is no longer above headBreaksAt, so playHeadAnimation() already
    // takes the broken set.
    if (hitPoints == tuning().headBreaksAt) {
        playHeadAnimation("Idle");
        burst(*this, "Particles/Explosions/Medium", 1, 8.0f, 32.0f, 16, 0.0f, 0.15f, 4u, head->x,
              head->y);
    }
    // With a hitsPerHide of 4 the head would hide at 20, 16, 12 and so on, down to headBreaksAt.
    // Clearing the counter first makes the next attack number 1 of its cycle. It is chosen now but
    // waits in stateAfterShow, and the attack under way is cut short.
    if (hitPoints >= tuning().headBreaksAt && hitPoints % tuning().hide.hitsPerHide == 0) {
        attackCounter = 0;
        stateAfterShow = chooseNextAttack();
        showX = spawnX;
        showY = spawnY;
        setState(&hide);
    }
    return HurtResult::Hurt;
}

void Pondrix::playHeadAnimation(const std::string& name) {
    if (head)
        head->play(
            (hitPoints > tuning().headBreaksAt ? "Pondrix/Head/Normal/" : "Pondrix/Head/Broken/") +
                name,
            0.0);
}

// The thresholds are tested from the top and the first match wins, so they must fall from
// chasePhaseFrom through fistsPhaseFrom to ringPhaseFrom for each phase to have its turn. With an
// attackCycle of 3, the first phase runs chase, chase, sweep and the ring phase runs ring, hand
// sweep, sweep.
State* Pondrix::chooseNextAttack() {
    const std::int32_t n = ++attackCounter;
    if (hitPoints >= tuning().chasePhaseFrom)
        return n % tuning().attackCycle == 0 ? &sweep : &chasePause;
    if (hitPoints >= tuning().fistsPhaseFrom)
        return &fistsSummon;
    if (hitPoints >= tuning().ringPhaseFrom) {
        switch (n % tuning().attackCycle) {
        case 0:
            return &sweep;
        case 1:
            return &ringVolley;
        default:
            return &handSweep;
        }
    }
    // Below the last threshold the bag is used up before it is filled again. A refill is marked by
    // a sweep, with the full bag left for the next choice, unless this is the first choice since
    // the counter was cleared.
    if (attackBag.empty()) {
        refillAttackBag();
        if (attackCounter > 1)
            return &sweep;
    }
    State* next = attackBag.back();
    attackBag.pop_back();
    return next;
}

void Pondrix::refillAttackBag() {
    attackBag.clear();
    attackBag.insert(attackBag.end(), tuning().bag.handSweeps, &handSweep);
    attackBag.insert(attackBag.end(), tuning().bag.rowVolleys, &rowVolley);
    // These two entries go in whatever the tuning says, so size() - 1 below is at least 1 and
    // cannot wrap.
    attackBag.push_back(&chasePause);
    attackBag.push_back(&ringVolley);
    // Shuffled from the back, whatever the bag's size.
    for (auto i = static_cast<std::uint32_t>(attackBag.size() - 1); i >= 1; --i) {
        // The range includes i itself, so an entry may also stay where it is; without that some
        // orders could not occur.
        const std::uint32_t j = bosskit::nextRandom(randomSeed) % (i + 1);
        std::swap(attackBag[i], attackBag[j]);
    }
}

// Falls back on the boss's own x if heroPosition() writes nothing.
float Pondrix::heroX() const {
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hx;
}

float Pondrix::heroY() const {
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hy;
}

void Pondrix::fireChaseVolley() {
    playHeadAnimation("Closed");
    struct P {
        float x, y;
    };
    const PondrixTuning::Chase& m = tuning().chase;
    P points[4] = {{arenaLeft + m.lowInset, arenaBottom - m.lowHeight},
                   {arenaLeft + m.highInset, arenaBottom - m.highHeight},
                   {arenaRight - m.highInset, arenaBottom - m.highHeight},
                   {arenaRight - m.lowInset, arenaBottom - m.lowHeight}};
    // Shuffles from the back: the last point swaps with one of 0 to 3, the next with one of 0 to
    // 2, the next with 0 or 1. The draws come before the scene test, so the random sequence
    // advances by three either way.
    std::swap(points[3], points[bosskit::nextRandom(randomSeed) & 3u]);
    std::swap(points[2], points[bosskit::nextRandom(randomSeed) % 3u]);
    std::swap(points[1], points[bosskit::nextRandom(randomSeed) & 1u]);
    if (!scene)
        return;
    // The shuffled order becomes the firing order: a flameDelay of 0.5 and a flameStep of 0.3 give
    // 0.5, 0.8, 1.1 and 1.4.
    for (int i = 0; i < 4; ++i)
        scene->spawn<ChaseFlameBullet>(points[i].x, points[i].y, m.flameDelay + m.flameStep * i,
                                       tuning().flame.windUpTime, tuning());
}

void Pondrix::fireFlameRing() {
    // This angle points from the hero to the head, so flame 0 starts on the far side and flies
    // away from the hero. With 8 flames the step is 45 degrees, and i = 4, half a turn on, is the
    // one that heads for the hero.
    const float a0 = std::atan2(y - heroY(), x - heroX());
    playHeadAnimation("Closed");
    if (!scene)
        return;
    const PondrixTuning::Ring& m = tuning().ring;
    const double windUp = tuning().flame.windUpTime;
    for (int i = 0; i < m.flames; ++i) {
        // Evenly round the head, the second wave half a step further on.
        const auto n = static_cast<float>(m.flames);
        const float theta = a0 + static_cast<float>(i) * 2.0f * Pi / n;
        const float twisted = theta + Pi / n;
        // One flame per wave carries the sounds, so they play once for a wave and not once for
        // each flame.
        const bool sounds = i == 0;
        const float cx = x + m.radius * std::cos(theta), cy = y + m.radius * std::sin(theta);
        const float tx = x + m.radius * std::cos(twisted), ty = y + m.radius * std::sin(twisted);
        scene->spawn<FlameBullet>(cx, cy, theta, sounds, 0.0, windUp, FlameAim::Along, tuning());
        scene->spawn<FlameBullet>(tx, ty, twisted, sounds, m.waveStep, windUp, FlameAim::Along,
                                  tuning());
        // The third wave repeats the places and angles of the first, two wave steps later.
        scene->spawn<FlameBullet>(cx, cy, theta, sounds, 2.0 * m.waveStep, windUp, FlameAim::Along,
                                  tuning());
    }
}

void Pondrix::fireFlameRows() {
    playHeadAnimation("Closed");
    // Reads the low bit of the seed as it stands, without a draw. It decides whether the even or
    // the odd rows start from the left wall.
    const std::uint32_t r = randomSeed & 1u;
    if (!scene)
        return;
    const PondrixTuning::Rows& m = tuning().rows;
    const double windUp = tuning().flame.windUpTime;
    for (std::uint32_t i = 0; i < m.count; ++i) {
        const float rowY = arenaBottom - m.floorGap - m.gap * static_cast<float>(i);
        // Spaces the rows evenly from 0 to spread, lowest row first: 5 rows and a spread of 1 give
        // 0, 0.25, 0.5, 0.75 and 1. count must be at least 2, as a single row would divide 0 by 0.
        const double delay = static_cast<double>(i) / static_cast<double>(m.count - 1) * m.spread;
        if ((i & 1u) == r)
            scene->spawn<FlameBullet>(arenaLeft + m.wallInset, rowY, 0.0f, true, delay, windUp,
                                      FlameAim::Along, tuning());
        else
            scene->spawn<FlameBullet>(arenaRight - m.wallInset, rowY, Pi, true, delay, windUp,
                                      FlameAim::Along, tuning());
    }
}
