/*
 * Runs a stationary shooter round one timed loop: hidden, revealing, firing, cooldown, hiding and
 * hidden again. Each step waits for stateTime to pass its limit from the tuning, and firing also
 * counts its intervals in volleyCount. onRespawn() sets hidden to begin the loop afresh. A single
 * hit leaves the loop for dead, whose entry runs burst().
 */
#include "enemies/ceiling_turret.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <numbers>

CeilingTurret::CeilingTurret(const Tilemap::MapObject& object, const CeilingTurretTuning& record)
    : Foe(object, "CeilingTurret", Foe::Sides::Unsided), tuning_(record) {
    foekit::switchOff(*this);

    hidden.onEnter = [this] { playAnimation("Hidden"); };
    hidden.update = [this](double) -> State* {
        return stateTime > tuning().hiddenTime ? &revealing : &hidden;
    };

    revealing.onEnter = [this] { playAnimation("Revealing"); };
    revealing.update = [this](double) -> State* {
        return stateTime > tuning().revealingTime ? &firing : &revealing;
    };

    // The volleys, each after more than firingTime, then one more interval before the cooldown.
    firing.onEnter = [this] { volleyCount = 0; };
    firing.update = [this](double) -> State* {
        if (stateTime <= tuning().firingTime)
            return &firing;
        // With three volleys, the first three intervals read 0, 1 and 2 and shoot; the fourth
        // reads 3 and moves on to cooldown.
        const std::int32_t fired = volleyCount++;
        if (fired >= tuning().volleys)
            return &cooldown;
        fireVolley();
        // The state stays the same, so its clock is set back by hand; otherwise every update after
        // the first interval would count as another one.
        stateTime = 0.0;
        return &firing;
    };

    cooldown.update = [this](double) -> State* {
        return stateTime > tuning().cooldownTime ? &hiding : &cooldown;
    };

    hiding.onEnter = [this] { playAnimation("Hiding"); };
    hiding.update = [this](double) -> State* {
        return stateTime > tuning().hidingTime ? &hidden : &hiding;
    };

    dead.onEnter = [this] { burst(); };
}

CeilingTurret::~CeilingTurret() = default;

void CeilingTurret::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 45);
}

void CeilingTurret::onRespawn() {
    // The old state is closed by hand, exit handler included, so that hidden is entered from no
    // state and with a fresh clock, even if the turret was hidden already. A state that is not
    // interruptible is left for setState() to deal with.
    if (currentState && currentState->interruptible) {
        previousState = currentState;
        if (currentState->onExit)
            currentState->onExit();
        currentState = nullptr;
        stateTime = 0.0;
    }
    if (sprite) {
        sprite->y = 0.0f;
        sprite->color = 0xFFFFFFFFu;
    }
    setState(&hidden);
}

HurtResult CeilingTurret::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dead);
    return HurtResult::Killed;
}

void CeilingTurret::fireVolley() {
    if (!scene)
        return;
    constexpr float pi = std::numbers::pi_v<float>;
    // Five shots 45 degrees apart, fanned over half a turn from 0 to 180 degrees.
    const float angles[5] = {0.0f, pi / 4.0f, pi / 2.0f, 3.0f * pi / 4.0f, pi};
    for (float angle : angles)
        scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Small), x, y + tuning().muzzleDrop,
                             angle, tuning().bulletSpeed);
}

void CeilingTurret::burst() {
    // Gone from view and without hitboxes from now on.
    if (sprite)
        sprite->play("", 0.0);
    foekit::playSound(*this, "sound001");
    Stage* play = foekit::stage(*this);
    // The sprite and the sound are dealt with first because only the particles need the stage.
    if (!play)
        return;

    ParticleEmitter flashes(&play->particleSystem(), "Particles/Explosions/Flash",
                            ParticleEmitter::Circle);
    flashes.count = 6;
    flashes.delayStep = 0.3f;
    flashes.radiusMin = 0.0f;
    flashes.radiusMax = 8.0f;
    // Added with an or, so the options the emitter already carries stay set.
    flashes.options |= ParticleEmitter::AnimateOption;
    flashes.emit(x, y + 2.0f, 0.0f);

    constexpr float pi = std::numbers::pi_v<float>;
    ParticleEmitter sparks(&play->particleSystem(), "Particles/Spark", ParticleEmitter::Circle);
    sparks.lifetime = 1.25f;
    sparks.count = 6;
    sparks.delayStep = 0.2f;
    sparks.radiusMin = 0.0f;
    sparks.radiusMax = 6.0f;
    sparks.directionMode = ParticleEmitter::AsGiven;
    // This is -90 degrees, which points up where y grows downwards; the spread below is 30
    // degrees.
    sparks.direction = -pi / 2.0f;
    sparks.directionSpread = pi / 6.0f;
    sparks.speed = 420.0f;
    sparks.speedSpread = 200.0f;
    sparks.options |= ParticleEmitter::FaceVelocityOption | ParticleEmitter::CollideOption |
                      ParticleEmitter::GravityOption;
    sparks.emit(x, y + 2.0f, 0.0f);
}

namespace {
const CeilingTurretFactory ceilingTurretFactory;
// Objects in one source file are initialised in order of definition, so the factory has to stand
// above its registration.
EntityFactoryRegistration ceilingTurretRegistration("CeilingTurret", ceilingTurretFactory);
} // namespace
