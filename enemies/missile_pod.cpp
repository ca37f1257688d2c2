/*
 * Runs a launcher and its homing missile as two state machines joined by a pair of raw pointers.
 * The pod goes from closed through opening and launching to closing, then back to opening once its
 * missile has let go; no state here leads back to closed. The scene owns the missile, so either
 * side may be destroyed first, and each clears the other's pointer before it goes. The missile
 * also lets go when it bursts or leaves the view.
 */
#include "enemies/missile_pod.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// Must stay above the registration, which takes it by reference: objects in one file are
// initialised in order.
const MapObjectFactory<MissilePod> missilePodFactory;
const EntityFactoryRegistration missilePodRegistration("MissilePod", missilePodFactory);

constexpr double kPi = 3.141592653589793;

} // namespace

// --- MissilePod ---------------------------------------------------------------------------------

MissilePod::MissilePod(const Tilemap::MapObject& object, const MissilePodTuning& record)
    : Foe(object, "MissilePod", Foe::Sides::Unsided), tuning_(record) {
    closed.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (!foekit::heroPosition(*this, hx, hy))
            return &closed;
        // All bounds are strict. With the pod at (200, 40), a hero at (300, 100) opens it, being
        // 100 px across and between 40 and 248 down; one level with the pod does not.
        if (std::fabs(hx - x) < tuning().sightReach && y < hy && hy < y + tuning().sightBelow)
            return &opening;
        return &closed;
    };
    opening.onEnter = [this] { playAnimation("Opening"); };
    opening.update = [this](double) {
        return stateTime > tuning().openingTime ? &launching : &opening;
    };
    launching.onEnter = [this] { launch(); };
    launching.update = [this](double) {
        return stateTime > tuning().launchingTime ? &closing : &launching;
    };
    closing.onEnter = [this] { playAnimation("Closing"); };
    closing.update = [this](double) -> State* {
        // Both conditions must hold. A long flight keeps the pod closing well past closingTime,
        // and a short one still waits out the full time.
        if (stateTime > tuning().closingTime && !missile)
            return &opening;
        return &closing;
    };
}

MissilePod::~MissilePod() {
    // Without this, the missile's forgetOwner would later read a destroyed pod.
    if (missile)
        missile->owner = nullptr;
}

void MissilePod::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this),
                                  "MissilePod/Closed", 50);
    setState(&closed);
}

void MissilePod::launch() {
    if (!scene)
        return;
    // A missile still bursting from the last launch keeps no claim on the pod.
    if (missile)
        missile->owner = nullptr;
    missile = scene->spawn<MissilePodMissile>(this, x, y + 8.0f, tuning());
}

// --- MissilePodMissile --------------------------------------------------------------------------

MissilePodMissile::MissilePodMissile(MissilePod* owner, float x, float y,
                                     const MissilePodTuning& record)
    : Actor(x, y), owner(owner), tuning_(record) {
    // The handlers capture this, so the missile must stay at one address for its whole life.
    flight.update = [this](double dt) { return updateFlight(dt); };
    exploding.onEnter = [this] { explode(); };
    exploding.update = [this](double) { return &exploding; };
}

MissilePodMissile::~MissilePodMissile() {
    forgetOwner();
}

// Clears the pod's pointer only if it still names this missile, so an old missile cannot wipe out
// the claim of a newer one. Calling it again does nothing, which lets the burst, the exit from
// view and the destructor all use it.
void MissilePodMissile::forgetOwner() {
    if (owner && owner->missile == this)
        owner->missile = nullptr;
    owner = nullptr;
}

void MissilePodMissile::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this),
                                  "Bullets/Artillery", 105);
    smoke = ParticleEmitter(foekit::particles(*this), "Particles/Smoke", ParticleEmitter::Circle);
    smoke.chance = 0.5f;
    smoke.offsetX = -10.0f;
    smoke.offsetY = 0.0f;
    smoke.directionMode = ParticleEmitter::TurnedByAngle;
    // Half a turn from the heading, so the smoke streams out behind the missile.
    smoke.direction = 3.1415927f;
    smoke.directionSpread = 1.0471976f;
    smoke.speed = 30.0f;
    smoke.speedSpread = 10.0f;
    smoke.delayStep = 0.1f;
    smoke.count = 3;
    smoke.particleDepth = 51;
    smoke.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    setState(&flight);
}

void MissilePodMissile::update(double dt) {
    Actor::update(dt);
    if (pendingRemoval || foekit::inView(*this, x, y))
        return;
    // Letting go before giveUp frees the pod to open again without waiting for the missile's
    // destructor.
    forgetOwner();
    foekit::giveUp(*this);
}

bool MissilePodMissile::acceptHit(Sprite*, const qel::Atlas::Hitbox&) {
    setState(&exploding);
    return true;
}

State* MissilePodMissile::updateFlight(double dt) {
    const auto f = static_cast<float>(dt);
    // With the default record, top speed comes after 1.5 s of flight.
    speed = std::min(speed + f * tuning().missileThrust, tuning().missileTopSpeed);

    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy)) {
        // Proportional steering: the heading closes its error at a rate of 1 per second, the
        // error taken the short way round.
        const double target = std::atan2(static_cast<double>(hy - y), static_cast<double>(hx - x));
        // fmod keeps the sign of its first argument, so the result can fall below -pi and needs
        // the correction that follows. With heading 3.0 and target -3.0, this gives -6.0, and
        // adding a full turn makes it about 0.283: a small turn onwards instead of nearly a whole
        // one back. The heading itself is never wrapped.
        double error = std::fmod(target - heading + kPi, 2.0 * kPi) - kPi;
        if (error < -kPi)
            error += 2.0 * kPi;
        heading += static_cast<float>(error * dt);
    }
    x += static_cast<float>(std::cos(heading)) * speed * f;
    y += static_cast<float>(std::sin(heading)) * speed * f;
    if (sprite)
        sprite->rotation = static_cast<float>(heading);
    // Clamping to exactly zero makes the equality test below reliable. The timer starts at zero,
    // so the first step emits smoke, and a long step emits once, not several times.
    smokeTimer = std::max(smokeTimer - dt, 0.0);
    if (smokeTimer == 0.0) {
        smoke.emit(x, y, static_cast<float>(heading));
        smokeTimer = 0.04;
    }
    if (foekit::solidAt(*this, x, y))
        return &exploding;
    return &flight;
}

void MissilePodMissile::explode() {
    // Done at the start of the burst, so the pod need not wait for the explosion to finish.
    forgetOwner();
    speed = 0.0f;
    if (sprite) {
        sprite->depth = 25;
        sprite->play("Particles/Explosions/Medium", 0.0);
    }
    foekit::playSound(*this, "explosion-small");
}
