/*
 * Drives a foe that idles, readies, flames and stops in a loop. It can also be sent in by release,
 * which runs it in and has it crouch before it joins the loop at stop. Its x and y stay fixed
 * here; the run-in moves only the sprite's offset. The flame's sound is one voice made in init,
 * started on entering flame and stopped when flame runs out or the foe dies.
 */
#include "enemies/flamethrower.h"

#include "enemies/foe_kit.h"
#include "engine/audio.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"

namespace {
const MapObjectFactory<Flamethrower> flamethrowerFactory;
const EntityFactoryRegistration flamethrowerRegistration("Flamethrower", flamethrowerFactory);

} // namespace

Flamethrower::Flamethrower(const Tilemap::MapObject& object, const FlamethrowerTuning& record)
    : Foe(object, "Flamer", Foe::Sides::RightUnlessLeft), tuning_(record) {
    facing = foekit::mapFacing(object, Facing::Right, Facing::Right);
    active = false; // no components yet, so no caches to mark

    runIn.onEnter = [this] {
        if (sprite)
            sprite->x = facing == Facing::Left ? tuning().runInFrom : -tuning().runInFrom;
        playAnimation("Run");
    };
    runIn.update = [this](double) -> State* {
        if (stateTime >= tuning().runInTime) {
            if (sprite)
                sprite->x = 0.0f;
            // Played here because crouch's entry sets only the depth.
            playAnimation("Crouch");
            return &crouch;
        }
        // Squaring the share of time left makes the run slow down as it arrives: at half time a
        // quarter of runInFrom remains. The offset lies behind the foe, so the sprite runs
        // forwards into place.
        const auto left = static_cast<float>(1.0 - stateTime / tuning().runInTime);
        if (sprite)
            sprite->x =
                (facing == Facing::Right ? -tuning().runInFrom : tuning().runInFrom) * left * left;
        return &runIn;
    };
    crouch.onEnter = [this] {
        if (sprite)
            sprite->depth = 45;
    };
    crouch.update = [this](double) { return stateTime > tuning().crouchTime ? &stop : &crouch; };
    idle.onEnter = [this] { playAnimation("Idle"); };
    idle.update = [this](double) { return updateIdle(); };
    ready.onEnter = [this] { playAnimation("Ready"); };
    ready.update = [this](double) { return stateTime > tuning().readyTime ? &flame : &ready; };
    // The flame itself is what the atlas shows after "Ready".
    flame.onEnter = [this] {
        if (voice)
            voice->play(false);
    };
    flame.update = [this](double) -> State* {
        if (stateTime > tuning().flameTime) {
            if (voice)
                voice->stop();
            return &stop;
        }
        return &flame;
    };
    stop.onEnter = [this] { playAnimation("Stop"); };
    stop.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        // Turning here lets idle begin facing the hero, since idle does not turn once the hero is
        // in reach.
        if (foekit::heroPosition(*this, hx, hy))
            foekit::turnToward(*this, hx);
        return stateTime > tuning().stopTime ? &idle : &stop;
    };
    dying.onEnter = [this] { die(); };
}

Flamethrower::~Flamethrower() {
    voice.reset();
}

void Flamethrower::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 103);
    // Freed first, so that a repeated init does not hold the old voice while the new one is made.
    voice.reset();
    voice = foekit::soundVoice(*this, "flamethrower");
}

void Flamethrower::onRespawn() {
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy))
        facing = foekit::facingToward(*this, hx);
    changeState(&idle);
}

void Flamethrower::release(double) {
    deactivateOffscreen = false;
    if (sprite)
        sprite->depth = 160;
    // Set before activating, so the foe is already running in when it becomes active.
    setState(&runIn);
    Entity::activate();
}

HurtResult Flamethrower::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dying);
    return HurtResult::Killed;
}

State* Flamethrower::updateIdle() {
    if (stateTime <= tuning().idleTime)
        return &idle;
    float hx = 0.0f, hy = 0.0f;
    if (!foekit::heroPosition(*this, hx, hy))
        return &idle;
    const float dx = x - hx;
    // The height difference is weighted before squaring, so with a weight of 2, 50 px of height
    // would count like 100 px along x.
    const float dy = tuning().reachHeightWeight * (y - hy);
    // It flames the way it faces; it does not turn first.
    if (dx * dx + dy * dy < tuning().reachSquared)
        return &ready;
    foekit::turnToward(*this, hx);
    return &idle;
}

void Flamethrower::die() {
    if (voice)
        voice->stop();
    foekit::playBlip(*this);
    foekit::emitGroundFlash(*this, x, y);
    foekit::switchOff(*this);
}
