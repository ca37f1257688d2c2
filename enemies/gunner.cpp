/*
 * Stands guard and shoots when the hero is level, near and not behind a wall. The states run from
 * idle through ready to firing and back to idle, with the shot made on entering firing, so each
 * pass fires once. A released gunner first goes through a falling state, which joins the same loop
 * on landing. Its own motion is applied before the state machine runs, so the falling state tests
 * the position just reached.
 */
#include "enemies/gunner.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/projectile.h"
#include "world/prop_support.h"

#include <cmath>

namespace {
const MapObjectFactory<Gunner> gunnerFactory;
const EntityFactoryRegistration gunnerRegistration("Gunner", gunnerFactory);

} // namespace

Gunner::Gunner(const Tilemap::MapObject& object, const GunnerTuning& record)
    : Foe(object, "Gunner", Foe::Sides::RightUnlessLeft), tuning_(record) {
    facing = foekit::mapFacing(object, Facing::Right, Facing::Right);
    falling.update = [this](double) { return updateFalling(); };
    idle.update = [this](double) { return updateIdle(); };
    ready.onEnter = [this] { playAnimation("Ready"); };
    ready.update = [this](double) { return stateTime > tuning().readyTime ? &firing : &ready; };
    firing.onEnter = [this] { fire(); };
    firing.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        // A turn restarts the clock before the test below, so a hero who keeps crossing over holds
        // the gunner in this state. It does not fire again, since the shot belongs to onEnter.
        if (foekit::heroPosition(*this, hx, hy))
            foekit::turnToward(*this, hx);
        if (stateTime > tuning().firingTime) {
            playAnimation("Idle");
            return &idle;
        }
        return &firing;
    };
    dying.onEnter = [this] { die(); };
}

void Gunner::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 103);
    playAnimation("Idle");
    setState(&idle);
}

void Gunner::update(double dt) {
    const auto f = static_cast<float>(dt);
    x += velocityX * f;
    y += (gravity * f * 0.5f + velocityY) * f;
    velocityY += gravity * f;
    Actor::update(dt);
}

void Gunner::release(double) {
    if (sprite)
        sprite->depth = 160;
    velocityY = -tuning().releaseSpeedY;
    gravity = tuning().releaseGravity;
    velocityX = facing == Facing::Left ? -tuning().releaseSpeedX : tuning().releaseSpeedX;
    playAnimation("FallArena");
    setState(&falling);
}

void Gunner::onRespawn() {
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy))
        facing = foekit::facingToward(*this, hx);
    playAnimation("Idle");
    changeState(&idle);
}

HurtResult Gunner::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dying);
    return HurtResult::Killed;
}

State* Gunner::updateFalling() {
    // Once coming down it passes in front of the scenery it dropped behind.
    if (velocityY > 0.0f && sprite && sprite->depth > 53)
        sprite->depth = 53;
    if (!foekit::solidAt(*this, x, y))
        return &falling;
    // Gravity must be cleared along with the velocity, or update would go on pulling it through
    // the floor. The feet then snap up to the top of the 16 px cell: y = 165 becomes 160.
    velocityX = 0.0f;
    velocityY = 0.0f;
    gravity = 0.0f;
    y = std::floor(y / 16.0f) * 16.0f;
    float hx = 0.0f, hy = 0.0f;
    const bool seen = foekit::heroPosition(*this, hx, hy);
    if (seen && facing == Facing::Left && hx > x) {
        facing = Facing::Right;
        playAnimation("Reverse");
    } else if (seen && facing == Facing::Right && x > hx) {
        facing = Facing::Left;
        playAnimation("Reverse");
    } else {
        playAnimation("Idle");
    }
    return &idle;
}

State* Gunner::updateIdle() {
    if (stateTime <= tuning().idleTime)
        return &idle;
    float hx = 0.0f, hy = 0.0f;
    if (!foekit::heroPosition(*this, hx, hy))
        return &idle;
    // Turning does not end this look: if the tests below pass, the gunner readies in the same
    // update. If they fail, the restarted clock makes it wait idleTime again before it next looks.
    foekit::turnToward(*this, hx);
    if (!(hy > y - tuning().band && hy <= y + tuning().band))
        return &idle;
    if (!(std::fabs(x - hx) < tuning().range))
        return &idle;
    // The line of fire at gun height, cell by cell from the Gunner toward the hero.
    const float lineY = y - 24.0f;
    if (facing == Facing::Right && hx > x) {
        // With x = 100 and the hero at 140 this tests 100, 116 and 132; the hero's own x is not
        // tested. A hero at exactly the gunner's x skips both loops and counts as in the clear.
        for (float px = x; hx > px; px += 16.0f)
            if (foekit::solidAt(*this, px, lineY))
                return &idle;
    } else if (facing == Facing::Left && hx < x) {
        for (float px = x; px > hx; px -= 16.0f)
            if (foekit::solidAt(*this, px, lineY))
                return &idle;
    }
    return &ready;
}

void Gunner::fire() {
    foekit::playSound(*this, "gun");
    playAnimation("Fire");
    if (!scene)
        return;
    // The bullet's angle is in radians, pi for left and 0 for right, and the muzzle offset is
    // mirrored to match.
    if (facing == Facing::Left)
        scene->spawn<Bullet>(std::uint8_t{0}, x - tuning().muzzleX, y - tuning().muzzleY,
                             3.1415927f, tuning().shotSpeed);
    else
        scene->spawn<Bullet>(std::uint8_t{0}, x + tuning().muzzleX, y - tuning().muzzleY, 0.0f,
                             tuning().shotSpeed);
}

void Gunner::die() {
    foekit::playBlip(*this);
    foekit::emitGroundFlash(*this, x, y);
    foekit::switchOff(*this);
}
