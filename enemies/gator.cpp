/*
 * Runs an ambush cycle as a ring of states: hidden, surfaced, pouncing, splashing down and hidden
 * again. The hero's position drives the first two steps and the state clock the rest. A hit leaves
 * the ring for a timed dying state that leads back to hiding, so the same object is used again and
 * is not removed here.
 */
#include "enemies/gator.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/prop_support.h"

#include <cmath>

namespace {
const MapObjectFactory<Gator> gatorFactory;
const EntityFactoryRegistration gatorRegistration("Gator", gatorFactory);

} // namespace

Gator::Gator(const Tilemap::MapObject& object, const GatorTuning& record)
    : Foe(object, "Gator", Foe::Sides::RightUnlessLeft), tuning_(record) {
    submerged.onEnter = [this] { stopSprite(); };
    submerged.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        // Only the distance across counts here, so a hero at any height wakes it. Once surfaced it
        // does not dive again because the hero walks off; it waits for a pounce or a hit.
        if (foekit::heroPosition(*this, hx, hy) && std::fabs(x - hx) < tuning().wakeReach)
            return &surfaced;
        return &submerged;
    };
    surfaced.onEnter = [this] {
        float hx = 0.0f, hy = 0.0f;
        if (foekit::heroPosition(*this, hx, hy))
            facing = foekit::facingToward(*this, hx);
        playAnimation("Surface");
    };
    surfaced.update = [this](double) -> State* {
        if (stateTime <= tuning().surfacedTime)
            return &surfaced;
        float hx = 0.0f, hy = 0.0f;
        if (!foekit::heroPosition(*this, hx, hy))
            return &surfaced;
        const auto& tn = tuning();
        // With the default record, a hero 40 px above passes the height test and gives (40 + 4) /
        // 1.05, so he must be within about 41.9 px across. A hero 4 px or more below makes the
        // left side zero or negative, and the test fails.
        if (std::fabs(y - hy) < tn.coneHeight &&
            std::fabs(y + tn.coneDrop - hy) / tn.coneSlope > std::fabs(x - hx))
            return &pounce;
        return &surfaced;
    };
    pounce.onEnter = [this] {
        playAnimation("Pounce");
        foekit::playSound(*this, "gator");
    };
    pounce.update = [this](double) -> State* {
        if (stateTime > tuning().pounceTime) {
            splash();
            return &splashdown;
        }
        return &pounce;
    };
    // Nothing reads the hero in this state, which gives him a fixed pause after each pounce before
    // the gator can wake again.
    splashdown.update = [this](double) {
        return stateTime > tuning().splashdownTime ? &submerged : &splashdown;
    };
    // The shield lasts 1 s but the state 3 s by default. The empty animation keeps the gator
    // unseen for the rest of that time.
    dying.onEnter = [this] {
        foekit::shield(*this, tuning().hitShield);
        stopSprite();
        foekit::playBlip(*this);
        foekit::emitGroundFlash(*this, x, y);
    };
    dying.update = [this](double) { return stateTime > tuning().dyingTime ? &submerged : &dying; };
}

void Gator::stopSprite() {
    if (sprite)
        sprite->play("", 0.0);
}

void Gator::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 103);
    setState(&submerged);
}

void Gator::onRespawn() {
    if (sprite)
        sprite->color = 0xFFFFFFFFu;
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy))
        facing = foekit::facingToward(*this, hx);
    setState(&submerged);
}

HurtResult Gator::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dying);
    return HurtResult::Killed;
}

void Gator::splash() {
    foekit::playSound(*this, "splash03");
    // Depth and options have to be set before emit, which is the last use of this local emitter.
    ParticleEmitter emitter(foekit::particles(*this), "Particles/Splash", ParticleEmitter::Circle);
    emitter.particleDepth = 51;
    emitter.options |= ParticleEmitter::AnimateOption;
    emitter.emit(x, y, 0.0f);
}
