/*
 * Gives four small display actors their sprites and runs the two that change over time. Each init
 * passes makeSprite an atlas path, built from facing and skin where the figure has them, and
 * makeSprite adds the sprite to the actor's scene, so the scene must be set before init runs. The
 * flash then watches its sprite until it can retire, while the rider shifts only its sprite.
 */
#include "hero/hero_figures.h"

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "game/qorva.h"
#include "world/component.h"
#include "world/entity_scene.h"

#include <cmath>
#include <numbers>

namespace {

// The figure's sprite under its own transform, from the game's atlas. Without a scene there is
// nowhere to keep a sprite; without a game object the sprite exists but shows nothing.
Sprite* makeSprite(Actor& owner, const std::string& animation, int depth) {
    EntityScene* scene = owner.scene;
    if (!scene)
        return nullptr;
    qel::ContentHandle<qel::Atlas> atlas;
    if (gameInstance)
        atlas = gameInstance->content.get<qel::Atlas>("sprites/sprites.atlas");
    return scene->addSprite(&owner, atlas, &owner, animation, depth);
}

const char* sideOf(Facing facing) {
    return facing == Facing::Left ? "Left" : "Right";
}

const char* artOf(int skin) {
    return skin == 0 ? "Modern" : "Classic";
}

} // namespace

// --- PlayerFlashBeam ----------------------------------------------------------------------------

PlayerFlashBeam::PlayerFlashBeam(float x, float y) : Actor(x, y) {}

void PlayerFlashBeam::init() {
    sprite = makeSprite(*this, "FlashBeam/Flash", 101);
}

void PlayerFlashBeam::update(double dt) {
    Actor::update(dt);
    // A sprite that still holds an animation keeps the beam alive. Testing pendingRemoval as well
    // makes the leaving steps below run once, even if update is called again before the sweep.
    if (pendingRemoval || (sprite && sprite->animation))
        return;
    // The flash has run out (or never had a picture): the beam leaves with the next sweep.
    onRemove();
    if (active) {
        active = false;
        if (scene)
            scene->markCachesDirty(*this);
    }
    pendingRemoval = true;
}

// --- BikeDummy ----------------------------------------------------------------------------------

BikeDummy::BikeDummy(float x, float y, Facing facing) : Actor(x, y) {
    this->facing = facing;
}

std::string BikeDummy::animationFor(Facing facing) {
    return std::string("Zarnok/Classic/Bike/") + sideOf(facing) + "/Idle";
}

void BikeDummy::init() {
    sprite = makeSprite(*this, animationFor(facing), 101);
}

// --- PlayerDummy --------------------------------------------------------------------------------

PlayerDummy::PlayerDummy(float x, float y, Facing facing, int skin) : Actor(x, y), skin(skin) {
    this->facing = facing;
}

std::string PlayerDummy::animationFor(Facing facing, int skin) {
    return std::string("Zarnok/") + artOf(skin) + "/Bike/" + sideOf(facing) + "/Ride";
}

// The two waves stay within 48 px of the centre and repeat together every 5 pi. At state time 0, t
// is 2 pi, giving 16 + 32 * 0.309, so the sway starts about 25.9 px to the right.
float PlayerDummy::swayAt(double stateTime) {
    const double t = stateTime + 2.0 * std::numbers::pi;
    return static_cast<float>(16.0 * std::cos(2.0 * t) + 32.0 * std::cos(0.8 * t));
}

void PlayerDummy::init() {
    sprite = makeSprite(*this, animationFor(facing, skin), 50);
}

void PlayerDummy::update(double dt) {
    // The sway goes to the sprite's local x, so the actor's own x stays the fixed centre.
    if (sprite)
        sprite->x = swayAt(stateTime);
    Actor::update(dt);
}

// --- PlayerWalkDummy ----------------------------------------------------------------------------

PlayerWalkDummy::PlayerWalkDummy(float x, float y, Facing facing, int skin)
    : Actor(x, y), skin(skin) {
    this->facing = facing;
}

std::string PlayerWalkDummy::animationFor(Facing facing, int skin) {
    return std::string("Zarnok/") + artOf(skin) + "/Bat/" + sideOf(facing) + "/Walk";
}

void PlayerWalkDummy::init() {
    sprite = makeSprite(*this, animationFor(facing, skin), 50);
}
