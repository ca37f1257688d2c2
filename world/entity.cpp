/*
 * Works out world placement up the parent chain and runs the state machine of actors.
 * Actor::update lets the current state choose its successor, while setState is the way in from
 * outside; both end in changeState, which runs the exit and enter hooks. activate and deactivate
 * switch the active flag and mark the scene's caches stale.
 */
#include "world/entity.h"

#include "game/run_rules.h"
#include "game/settings.h"
#include "world/component.h"
#include "world/entity_scene.h"

#include <cmath>

// --- Transform ----------------------------------------------------------------------------------

float Transform::getWorldRotation() const {
    if (parent && (flags & InheritRotation))
        return parent->getWorldRotation() + rotation;
    return rotation;
}

float Transform::getWorldScaleX() const {
    if (parent && (flags & InheritScale))
        return parent->getWorldScaleX() * scaleX;
    return scaleX;
}

float Transform::getWorldScaleY() const {
    if (parent && (flags & InheritScale))
        return parent->getWorldScaleY() * scaleY;
    return scaleY;
}

float Transform::getWorldX() const {
    if (!parent)
        return x;
    // The scaled offset is turned with the parent. Under a parent at (100, 50), turned by a
    // quarter circle and scaled by 2, an offset of (10, 0) lands at (100, 70); without the flag it
    // is scaled but not turned, giving (120, 50).
    if (flags & ParentSpacePosition) {
        const float r = parent->getWorldRotation();
        const float sx = parent->getWorldScaleX();
        const float sy = parent->getWorldScaleY();
        return parent->getWorldX() + x * sx * std::cos(r) - y * sy * std::sin(r);
    }
    return parent->getWorldX() + x * parent->getWorldScaleX();
}

float Transform::getWorldY() const {
    if (!parent)
        return y;
    if (flags & ParentSpacePosition) {
        const float r = parent->getWorldRotation();
        const float sx = parent->getWorldScaleX();
        const float sy = parent->getWorldScaleY();
        return parent->getWorldY() + x * sx * std::sin(r) + y * sy * std::cos(r);
    }
    return parent->getWorldY() + y * parent->getWorldScaleY();
}

std::uint32_t Transform::getWorldColor() const {
    if (!parent || !(flags & InheritColor))
        return color;
    const std::uint32_t inherited = parent->getWorldColor();
    std::uint32_t result = 0;
    // Channels multiply as fractions of 255 and are cut to whole numbers: 128 under 128 gives 64,
    // while an own 255 passes the parent's value on.
    for (int shift = 0; shift < 32; shift += 8) {
        const auto parentChannel = static_cast<float>((inherited >> shift) & 0xFFu);
        const auto ownChannel = static_cast<float>((color >> shift) & 0xFFu);
        const auto channel = static_cast<std::uint32_t>(parentChannel * (ownChannel / 255.0f));
        result |= (channel & 0xFFu) << shift;
    }
    return result;
}

// --- Entity -------------------------------------------------------------------------------------

std::uint64_t nextWorldSerial() {
    // Main thread only, like every world object.
    static std::uint64_t last = 0;
    return ++last;
}

Entity::~Entity() = default;
void Entity::init() {}
void Entity::reset() {}
void Entity::onRemove() {}
void Entity::preUpdate() {}

void Entity::activate() {
    if (active)
        return;
    active = true;
    if (scene)
        scene->markCachesDirty(*this);
}

// --- Actor --------------------------------------------------------------------------------------

Actor::Actor(float x, float y) : Transform(x, y), prevX(x), prevY(y), spawnX(x), spawnY(y) {}

Actor::Actor(const Tilemap::MapObject& object)
    : Actor(static_cast<float>(object.x), static_cast<float>(object.y)) {}

Actor::~Actor() = default;

void Actor::reset() {
    x = spawnX;
    y = spawnY;
}

void Actor::preUpdate() {
    prevX = x;
    prevY = y;
}

void Actor::update(double dt) {
    if (hurtTimer > 0.0) {
        hurtTimer -= dt;
        if (hurtTimer < 0.0)
            hurtTimer = 0.0;
    }
    // A state's own answer is obeyed whatever its interruptible flag.
    if (currentState && currentState->update) {
        // A state that calls setState in its own update must return that same target, because the
        // answer is compared with the state that is current after the call.
        State* next = currentState->update(dt);
        if (next != currentState)
            changeState(next);
    }
    // Also added right after a change above, so the state entered there starts its first update
    // with one dt already counted.
    stateTime += dt;
}

// onExit still sees the old currentState and stateTime; onEnter sees the new state at time 0.
// Entering the current state again runs both hooks.
void Actor::changeState(State* target) {
    previousState = currentState;
    if (currentState && currentState->onExit)
        currentState->onExit();
    currentState = target;
    stateTime = 0.0;
    if (target && target->onEnter)
        target->onEnter();
}

void Actor::setState(State* target) {
    if (currentState && !currentState->interruptible)
        return;
    if (target == currentState)
        return;
    changeState(target);
}

void Actor::activate() {
    const bool respawnAllowed = currentRunRules().foesRespawn;

    // An actor that is already active is put back as well; only Entity::activate does nothing
    // then. For a dormant one, onRespawn runs before the active flag is set.
    if (respawnsAtSpawn) {
        if (killed && !respawnAllowed)
            return;
        x = spawnX;
        y = spawnY;
        onRespawn();
        Entity::activate();
    } else if (!killed) {
        Entity::activate();
    }
}

void Actor::deactivate() {
    if (!deactivateOffscreen || !active)
        return;
    active = false;
    if (scene)
        scene->markCachesDirty(*this);
}

// The base leaves `released` alone, so a subclass that relies on isActorReleased has to see to the
// flag itself.
void Actor::release(double) {}
void Actor::onRespawn() {}

HurtResult Actor::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    return HurtResult::Ignored;
}

bool Actor::acceptHit(Sprite*, const qel::Atlas::Hitbox&) {
    return true;
}

bool isActorReleased(const Actor& actor) {
    return actor.released;
}
