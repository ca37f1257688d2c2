/*
 * Runs a foe that alternates between resting and walking, with its speed derived from its facing.
 * Each step moves it first, then tests for a deadly tile, then lets the state machine correct the
 * position and choose the next state. updateWalking() checks the wall before the floor, and both
 * turn the rat by changing its facing, from which the speed is next worked out.
 */
#include "enemies/rat.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"
#include "world/tile_types.h"

#include <cmath>

namespace {
// Must stay above the registration that uses it: objects at file level are initialised in order of
// definition.
const MapObjectFactory<Rat> ratFactory;
const EntityFactoryRegistration ratRegistration("Rat", ratFactory);

} // namespace

Rat::Rat(const Tilemap::MapObject& object, const RatTuning& record)
    : Foe(object, "Rat", Foe::Sides::RightUnlessLeft), tuning_(record) {
    resting.onEnter = [this] {
        playAnimation("Idle");
        velocityX = 0.0f;
    };
    resting.update = [this](double) -> State* {
        if (stateTime > tuning().restingTime) {
            foekit::playSound(*this, "rat02");
            return &walking;
        }
        return &resting;
    };
    walking.onEnter = [this] {
        // Taken from the facing, so a turn made before resting decides which way the next walk
        // goes.
        velocityX = foekit::facingSign(facing) * tuning().speed;
        playAnimation("Walk");
    };
    walking.update = [this](double) { return updateWalking(); };
    // The Rat vanishes at once: no blink, it is switched off in the same step.
    dead.onEnter = [this] {
        foekit::shield(*this, tuning().hitShield);
        foekit::playBlip(*this);
        playAnimation("Idle");
        velocityX = 0.0f;
        foekit::emitExplosion(*this, x, y - 8.0f);
        foekit::switchOff(*this);
    };
    active = false; // no components yet, so no caches to mark
}

void Rat::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 103);
}

void Rat::update(double dt) {
    x += static_cast<float>(dt) * velocityX;
    // A single point at the feet is tested, after the move and before the state machine.
    if (foekit::tileAt(*this, x, y) == tiles::Harmful)
        hurt(sprite, qel::Atlas::Hitbox{}, 1, x, y);
    Actor::update(dt);
}

void Rat::onRespawn() {
    if (sprite)
        sprite->color = 0xFFFFFFFFu;
    float hx = 0.0f, hy = 0.0f;
    // Without a hero the rat keeps the side it had.
    if (foekit::heroPosition(*this, hx, hy))
        facing = x <= hx ? Facing::Right : Facing::Left;
    changeState(&resting);
}

HurtResult Rat::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dead);
    return HurtResult::Killed;
}

// Probes 15 px and 1 px above the feet. A speed of zero counts as moving left.
int Rat::probeWall() {
    const float s = velocityX > 0.0f ? 1.0f : -1.0f;
    const bool high = foekit::solidAt(*this, x + 8.0f * s, y - 15.0f);
    const bool low = foekit::solidAt(*this, x + 8.0f * s, y - 1.0f);
    if (!high && !low)
        return 0;
    velocityX = 0.0f;
    const float tw = foekit::tileWidth(*this);
    if (s > 0.0f) {
        // With 16 px tiles, x 43 puts the side at 51, which rounds down to 48, and x becomes 40.
        x = std::floor((x + 8.0f) / tw) * tw - 8.0f;
        return 1;
    }
    x = std::ceil((x - 8.0f) / tw) * tw + 8.0f;
    return -1;
}

// Looks only at the point 8 px out on the facing side, so the rat turns before its middle passes
// the edge.
bool Rat::probeFloor() {
    const bool left = foekit::solidAt(*this, x - 8.0f, y);
    const bool right = foekit::solidAt(*this, x + 8.0f, y);
    if (facing == Facing::Left)
        return left;
    if (facing == Facing::Right)
        return right;
    return false;
}

void Rat::turnAround() {
    facing = facing == Facing::Left ? Facing::Right : Facing::Left;
}

State* Rat::updateWalking() {
    // The wall probe has zeroed the speed, so the rat stands for this step; the next one finds the
    // way free and sets the speed from the new facing.
    if (probeWall() != 0) {
        turnAround();
        playAnimation("Walk");
        return &walking;
    }
    if (probeFloor()) {
        // The slope is read one pixel below the feet, inside the floor tile.
        const std::int32_t slope = foekit::tileAt(*this, x, y + 1.0f);
        const float base = foekit::facingSign(facing) * tuning().speed;
        // On ConveyorLeft, going right is uphill: 40 * 0.2 = 8 px/s, against 40 * 2 = 80 going
        // left. ConveyorRight mirrors this, and a standing rat counts as going uphill on both.
        if (slope == tiles::ConveyorLeft)
            velocityX = velocityX >= 0.0f ? base * tuning().uphill : base * tuning().downhill;
        else if (slope == tiles::ConveyorRight)
            velocityX = velocityX <= 0.0f ? base * tuning().uphill : base * tuning().downhill;

        else
            velocityX = base;
        return stateTime > tuning().walkingTime ? &resting : &walking;
    }
    // A ledge ahead: turn round and rest.
    playAnimation("Idle");
    // Turns before resting, so the next walk leads away from the ledge.
    turnAround();
    return &resting;
}
