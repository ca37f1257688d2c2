/*
 * Drives a foe that guards until the hero is near, steps towards him, and punches with a lunge.
 * Guarding leads to stepping, stepping to a punch or back to guarding, and a punch always back to
 * guarding. A hit it survives interrupts this with a recoil that ends in a punch of its own.
 * wayClear() governs the steps only, while heroInBand() limits both the approach and the punch
 * that follows it. Lunge and recoil share velocityX, which each sets on entry and clears at its
 * end.
 */
#include "enemies/techman.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"

#include <cmath>

namespace {
const MapObjectFactory<Techman> techmanFactory;
const EntityFactoryRegistration techmanRegistration("Techman", techmanFactory);

} // namespace

Techman::Techman(const Tilemap::MapObject& object, const TechmanTuning& record)
    : Foe(object, "Techman", Foe::Sides::RightUnlessLeft), tuning_(record) {
    hitPoints = tuning().maxHitPoints;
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
        // The lunge direction is fixed here, so a hero who jumps over is not followed. At equal x
        // it goes right.
        velocityX = x <= hx ? tuning().lungeSpeed : -tuning().lungeSpeed;
        facing = x <= hx ? Facing::Right : Facing::Left;
        foekit::playSound(*this, "tech-punch");
        playAnimation("Attack");
    };
    // The lunge ignores walls and ledges.
    punching.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        x += velocityX * f;
        // The brake shrinks the speed in proportion but does not end the lunge; punchingTime does.
        velocityX -= velocityX * tuning().lungeBrake * f;
        if (stateTime > tuning().punchingTime) {
            velocityX = 0.0f;
            return &guarding;
        }
        return &punching;
    };
    recoiling.onEnter = [this] {
        float hx = x, hy = y;
        foekit::heroPosition(*this, hx, hy);
        // Pushes away from the hero, the reverse of the lunge's direction.
        velocityX = hx <= x ? tuning().recoilSpeed : -tuning().recoilSpeed;
        playAnimation("Walk");
    };
    // So does the recoil.
    recoiling.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        x += velocityX * f;
        velocityX -= velocityX * tuning().recoilBrake * f;

        // The recoil ends by speed, not by time, so recoilBrake must be above zero. The punch that
        // follows checks neither reach nor height.
        if (std::fabs(velocityX) < tuning().recoilStopSpeed) {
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
    // Refilled here as well as in the constructor, because a respawn reuses the same object.
    hitPoints = tuning().maxHitPoints;
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy))
        facing = x <= hx ? Facing::Right : Facing::Left;
    changeState(&guarding);
}

HurtResult Techman::hurt(Sprite*, const qel::Atlas::Hitbox&, int hitKind, float, float) {
    if (hurtTimer > 0.0)
        return HurtResult::Ignored;
    // Kind 1 kills whatever hit points are left; kinds 2 to 4 take one point each, and others do
    // nothing.
    if (hitKind == 1) {
        setState(&dead);
        return HurtResult::Killed;
    }
    if (hitKind < 2 || hitKind > 4)
        return HurtResult::Ignored;
    hitPoints -= 1;
    if (sprite)
        sprite->flashTimer = tuning().flash;
    if (hitPoints > 0) {
        foekit::playSound(*this, "enemy-hurt01");
        // Shielded as long as it flashes, so one blow cannot take several points in successive
        // steps.
        foekit::shield(*this, tuning().flash);
        setState(&recoiling);
        return HurtResult::Hurt;
    }
    setState(&dead);
    return HurtResult::Killed;
}

bool Techman::heroInBand(float heroY) const {
    // Y grows downwards, so bandAbove reaches up from the feet. Both limits are exclusive.
    return y - tuning().bandAbove < heroY && heroY < y + tuning().bandBelow;
}

bool Techman::wayClear() const {
    const float s = forward();
    // The first probe looks for a wall, the second for floor to step on. At x = 100, y = 160
    // facing right, (108, 152) must be free and (108, 168) solid.
    return !foekit::solidAt(*this, x + 8.0f * s, y - 8.0f) &&
           foekit::solidAt(*this, x + 8.0f * s, y + 8.0f);
}

State* Techman::updateGuarding() {
    float hx = 0.0f, hy = 0.0f;
    if (!foekit::heroPosition(*this, hx, hy) || !heroInBand(hy))
        return &guarding;
    // A turn here shows only at the next state's animation.
    if (facing == Facing::Left) {
        // Only a hero in front and within reach starts a step. One behind causes a turn now and a
        // step at a later update at the earliest; one at exactly the same x causes neither.
        if (x - tuning().stepReach < hx && hx < x)
            return wayClear() ? &stepping : &guarding;
        if (hx > x)
            facing = Facing::Right;
        return &guarding;
    }
    if (x < hx && hx < x + tuning().stepReach)
        return wayClear() ? &stepping : &guarding;
    if (hx < x)
        facing = Facing::Left;
    return &guarding;
}

State* Techman::updateStepping(double dt) {
    // Checked before each move, so a wall or ledge ends the walk early and without a punch.
    if (!wayClear())
        return &guarding;
    x += tuning().stepSpeed * static_cast<float>(dt) * forward();
    if (stateTime <= tuning().steppingTime)
        return &stepping;
    float hx = 0.0f, hy = 0.0f;
    // Reach counts on both sides here, since the hero may have slipped behind; the punch turns to
    // face him.
    if (foekit::heroPosition(*this, hx, hy) && x - tuning().punchReach < hx &&
        hx < x + tuning().punchReach && heroInBand(hy))
        return &punching;
    return &guarding;
}
