#include "enemies/techman.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"

#include <cmath>

namespace {
// Timings in seconds, counted from the start of the state each one names: how long the
// state lasts, or when its step comes.
constexpr double kPunchingTime = 1.0;
constexpr double kSteppingTime = 0.5;

const MapObjectFactory<Techman> techmanFactory;
const EntityFactoryRegistration techmanRegistration("Techman", techmanFactory);

constexpr double kFlash = 0.3;

// The lunge of a punch and the recoil from a hit: px/s at the start, and how much of it each
// second eats up.
constexpr float kLungeSpeed = 150.0f;
constexpr float kLungeBrake = 10.0f;
constexpr float kRecoilSpeed = 120.0f;
constexpr float kRecoilBrake = 12.0f;

} // namespace

Techman::Techman(const Tilemap::MapObject& object)
    : Foe(object, "Techman", Foe::Sides::RightUnlessLeft) {
    active = false; // no components yet, so no caches to mark

    guarding.onEnter = [this] {
        float hx = 0.0f, hy = 0.0f;
        if (foekit::heroPosition(*this, hx, hy))
            facing = x <= hx ? Facing::Right : Facing::Left;
        playAnimation("Idle");
    };
    guarding.update = [this](double) { return updateGuarding(); };
    stepping.onEnter = [this] { playAnimation("Walk"); };
    stepping.update = [this](double dt) { return updateStepping(dt); };
    punching.onEnter = [this] {
        float hx = x, hy = y;
        foekit::heroPosition(*this, hx, hy);
        velocityX = x <= hx ? kLungeSpeed : -kLungeSpeed;
        facing = x <= hx ? Facing::Right : Facing::Left;
        foekit::playSound(*this, "tech-punch");
        playAnimation("Attack");
    };
    // The lunge ignores walls and ledges.
    punching.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        x += velocityX * f;
        velocityX -= velocityX * kLungeBrake * f;
        if (stateTime > kPunchingTime) {
            velocityX = 0.0f;
            return &guarding;
        }
        return &punching;
    };
    recoiling.onEnter = [this] {
        float hx = x, hy = y;
        foekit::heroPosition(*this, hx, hy);
        velocityX = hx <= x ? kRecoilSpeed : -kRecoilSpeed;
        playAnimation("Walk");
    };
    // So does the recoil.
    recoiling.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        x += velocityX * f;
        velocityX -= velocityX * kRecoilBrake * f;

        if (std::fabs(velocityX) < 0.05f) {
            playAnimation("Idle");
            velocityX = 0.0f;
            return &punching;
        }
        return &recoiling;
    };
    dead.onEnter = [this] {
        foekit::playBlip(*this);
        foekit::emitGroundFlash(*this, x, y);
        foekit::switchOff(*this);
    };
}

void Techman::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 103);
}

void Techman::onRespawn() {
    hitPoints = 3;
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy))
        facing = x <= hx ? Facing::Right : Facing::Left;
    changeState(&guarding);
}

HurtResult Techman::hurt(Sprite*, const qel::Atlas::Hitbox&, int hitKind, float, float) {
    if (hurtTimer > 0.0)
        return HurtResult::Ignored;
    if (hitKind == 1) {
        setState(&dead);
        return HurtResult::Killed;
    }
    if (hitKind < 2 || hitKind > 4)
        return HurtResult::Ignored;
    hitPoints -= 1;
    if (sprite)
        sprite->flashTimer = kFlash;
    if (hitPoints > 0) {
        foekit::playSound(*this, "enemy-hurt01");
        foekit::shield(*this, kFlash);
        setState(&recoiling);
        return HurtResult::Hurt;
    }
    setState(&dead);
    return HurtResult::Killed;
}

bool Techman::heroInBand(float heroY) const {
    return y - 48.0f < heroY && heroY < y + 16.0f;
}

bool Techman::wayClear() const {
    const float s = forward();
    return !foekit::solidAt(*this, x + 8.0f * s, y - 8.0f) &&
           foekit::solidAt(*this, x + 8.0f * s, y + 8.0f);
}

State* Techman::updateGuarding() {
    float hx = 0.0f, hy = 0.0f;
    if (!foekit::heroPosition(*this, hx, hy) || !heroInBand(hy))
        return &guarding;
    // A turn here shows only at the next state's animation.
    if (facing == Facing::Left) {
        if (x - 96.0f < hx && hx < x)
            return wayClear() ? &stepping : &guarding;
        if (hx > x)
            facing = Facing::Right;
        return &guarding;
    }
    if (x < hx && hx < x + 96.0f)
        return wayClear() ? &stepping : &guarding;
    if (hx < x)
        facing = Facing::Left;
    return &guarding;
}

State* Techman::updateStepping(double dt) {
    if (!wayClear())
        return &guarding;
    x += 20.0f * static_cast<float>(dt) * forward();
    if (stateTime <= kSteppingTime)
        return &stepping;
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy) && x - 34.0f < hx && hx < x + 34.0f && heroInBand(hy))
        return &punching;
    return &guarding;
}
