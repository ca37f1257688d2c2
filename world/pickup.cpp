/*
 * Turns map objects into collectable items, applies their effect to the stage when they are taken,
 * and offers a circle-against-rectangle test. A factory registered at static initialisation builds
 * map pickups and clears two of their flags. After that, init adds the sprite, and collect marks
 * the item killed, pays out through the stage and removes it by the path that deactivateOffscreen
 * selects.
 */
#include "world/pickup.h"

#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"
#include "world/stage.h"

#include <limits>

namespace {

// Pips a health pack gives back.
constexpr std::int32_t HealthPackPips = 3;

// Squared distance from P to the segment A-B.
float segmentDistanceSquared(float px, float py, float ax, float ay, float bx, float by) {
    const float abx = bx - ax;
    const float aby = by - ay;
    const float apx = px - ax;
    const float apy = py - ay;
    // The projection of AP on AB, still scaled by AB's squared length, so both end cases are
    // decided without a division.
    const float t = apx * abx + apy * aby;
    // Also catches a segment of zero length, where t is 0, and so keeps the division below from
    // dividing by zero.
    if (t <= std::numeric_limits<float>::epsilon())
        return apx * apx + apy * apy;
    const float lengthSquared = abx * abx + aby * aby;
    if (t >= lengthSquared) {
        const float bpx = px - bx;
        const float bpy = py - by;
        return bpx * bpx + bpy * bpy;
    }
    // With A (0,0), B (10,0) and P (4,3), t is 40 and s is 0.4, so the nearest point is (4,0) and
    // the result 9.
    const float s = t / lengthSquared;
    const float dx = px - (ax + s * abx);
    const float dy = py - (ay + s * aby);
    return dx * dx + dy * dy;
}

} // namespace

Pickup::Pickup(float x, float y, std::int32_t kind) : Actor(x, y), kind(kind) {}

Pickup::Pickup(const Tilemap::MapObject& object, std::int32_t kind) : Actor(object), kind(kind) {}

Pickup::~Pickup() = default;

void Pickup::init() {
    if (!scene)
        return;
    const char* animation = kind == Health ? "Pickups/Health" : kind == Ammo ? "Pickups/Ammo" : "";
    sprite = scene->addSprite(this, props::spriteAtlas(), this, animation, 10);
}

void Pickup::collect() {
    killed = true;
    if (Stage* play = stageOf(*this)) {
        if (kind == Health)
            play->healPlayer(HealthPackPips);
        else if (kind == Ammo)
            play->refillAmmo();
    }
    // Map pickups stay in the list but never come back (killed, no respawn at the spawn point);
    // any other pickup goes at the scene's next sweep.
    if (!deactivateOffscreen)
        props::deactivate(*this);
    else
        props::giveUp(*this);
}

std::unique_ptr<Entity> PickupFactory::create(const Tilemap::MapObject& object) const {
    auto pickup =
        std::make_unique<Pickup>(object, object.name == "Ammo" ? Pickup::Ammo : Pickup::Health);
    // The collect method reads this flag to choose the way of removal, so changing it here changes
    // more than off-screen behaviour.
    pickup->deactivateOffscreen = false;
    pickup->respawnsAtSpawn = false;
    return pickup;
}

namespace {
const PickupFactory pickupFactory;
EntityFactoryRegistration pickupRegistration("Pickup", pickupFactory);
} // namespace

bool circleIntersectsRect(float cx, float cy, float radius, float left, float top, float right,
                          float bottom) {
    // The edge tests alone would miss a small circle deep inside: radius 1 in the middle of a 10
    // by 10 rectangle is 5 away from each edge.
    if (left <= cx && cx <= right && top <= cy && cy <= bottom)
        return true;
    const float r2 = radius * radius;
    // Edges in order: top, right, bottom, left.
    const float edges[4][4] = {{left, top, right, top},
                               {right, top, right, bottom},
                               {right, bottom, left, bottom},
                               {left, bottom, left, top}};
    for (const auto& e : edges) {
        if (r2 >= segmentDistanceSquared(cx, cy, e[0], e[1], e[2], e[3]))
            return true;
    }
    return false;
}
