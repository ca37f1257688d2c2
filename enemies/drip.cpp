/*
 * Runs two looping hazards whose states are set up in the constructors, so init has only to make
 * the sprite and start the first state. Both step velocity and gravity before Actor::update runs
 * the state machine, and their resting states zero these so that nothing drifts. Drip moves its
 * own x and y, which a landing must put back, while Ember moves only its sprite's offset and keeps
 * its place.
 */
#include "enemies/drip.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"
#include "world/tile_types.h"

#include <cmath>

namespace {
const MapObjectFactory<Drip> dripFactory;
// The factory is defined first because objects at namespace scope in one file are constructed in
// order, and the registration refers to it.
const EntityFactoryRegistration dripRegistration("Drip", dripFactory);
const MapObjectFactory<Ember> emberFactory;
const EntityFactoryRegistration emberRegistration("Ember", emberFactory);

} // namespace

// --- Drip ---------------------------------------------------------------------------------------

Drip::Drip(const Tilemap::MapObject& object, const DripTuning& record)
    : Foe(object, "Drip", Foe::Sides::Unsided), tuning_(record) {
    deactivateOffscreen = false;
    delay = object.getFloat("delay", 0.0f);

    waiting.onEnter = [this] { halt(); };
    waiting.update = [this](double) { return stateTime >= delay ? &start : &waiting; };
    start.onEnter = [this] {
        playAnimation("Start");
        halt();
    };
    // "Start" loops: the drop falls when it has just come round to its first frame.
    start.update = [this](double) { return sprite && sprite->looped ? &descent : &start; };
    descent.onEnter = [this] { gravity = tuning().fallGravity; };
    descent.update = [this](double) -> State* {
        // Any tile at all stops the drop, solid or not.
        if (foekit::tileAt(*this, x, y + 16.0f) != tiles::Empty) {
            // The drop's lower edge is y + 16: at y = 37 it has reached 53, in the tile starting
            // at 48, so y becomes 32.
            y = std::floor((y + 16.0f) / 16.0f) * 16.0f - 16.0f;
            return &landing;
        }
        return &descent;
    };
    landing.onEnter = [this] {
        halt();
        playAnimation("Land");
    };
    landing.update = [this](double) -> State* {
        // The delay already waited is taken off here, so waiting and landing together last 2 s: a
        // delay of 0.5 s leaves 1.5 s. With a delay above 2 s the landing ends at its first
        // update.
        if (stateTime > tuning().landingTime - delay) {
            x = spawnX;
            y = spawnY;
            return &waiting;
        }
        return &landing;
    };
}

void Drip::halt() {
    velocityX = 0.0f;
    velocityY = 0.0f;
    gravity = 0.0f;
}

void Drip::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 10);
    Drip::onRespawn();
}

void Drip::onRespawn() {
    if (sprite)
        sprite->color = 0xFFFFFFFFu;
    changeState(&waiting);
}

void Drip::update(double dt) {
    const auto f = static_cast<float>(dt);
    x += velocityX * f;
    y += (gravity * f * 0.5f + velocityY) * f;
    velocityY += gravity * f;
    Actor::update(dt);
}

// --- Ember --------------------------------------------------------------------------------------

Ember::Ember(const Tilemap::MapObject& object, const EmberTuning& record)
    : Actor(object), tuning_(record) {
    resting.onEnter = [this] {
        if (sprite) {
            sprite->play("", 0.0);
            sprite->x = 0.0f;
            sprite->y = 0.0f;
        }
        velocityX = 0.0f;
        velocityY = 0.0f;
        gravity = 0.0f;
    };
    resting.update = [this](double) -> State* {
        if (stateTime > tuning().restingTime && foekit::inView(*this, x, y))
            return &tossed;
        return &resting;
    };
    tossed.onEnter = [this] { toss(); };
    tossed.update = [this](double) -> State* {
        // A toss starts when the ember's own place is in view, but ends when the spark has left
        // it. Without a sprite the state never ends.
        if (!sprite || foekit::inView(*this, sprite->getWorldX(), sprite->getWorldY()))
            return &tossed;
        return &resting;
    };
}

void Ember::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 10);
    // Embers at different places get different arcs; embers at one place the same.
    randomSeed = foekit::floatBits(y) ^ foekit::floatBits(x) ^ 0xDE189FE2u;
    setState(&resting);
}

void Ember::update(double dt) {
    const auto f = static_cast<float>(dt);
    if (sprite) {
        sprite->x += velocityX * f;
        sprite->y += (gravity * f * 0.5f + velocityY) * f;
    }
    velocityY += gravity * f;
    Actor::update(dt);
}

void Ember::toss() {
    const auto r1 = static_cast<float>(foekit::nextUnit(randomSeed));
    const auto r2 = static_cast<float>(foekit::nextUnit(randomSeed));
    // Draws of 0, 0.5 and 1 give -50, 0 and 50 px/s sideways, and -125, -150 and -175 px/s
    // vertically, negative being up.
    velocityX = r1 * tuning().emberSpreadX - tuning().emberSpreadX * 0.5f;
    velocityY = -tuning().emberSpeedY - r2 * tuning().emberSpreadY + tuning().emberSpreadY * 0.5f;
    gravity = tuning().emberGravity;

    if (sprite)
        sprite->play("Ember/Flicker", 0.0);
}
