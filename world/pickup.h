// Collectable items lying in a stage: health packs and ammunition boxes. Map objects of type
// "Pickup" become pickups through the factory registry (the object named "Ammo" is an ammunition
// box, any other name a health pack); a breakable crate can leave one behind. The hero collects
// one when its hitboxes touch the pickup's "Pickup" box.
#pragma once

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <cstdint>
#include <memory>

class Sprite;

class Pickup : public Actor {
public:
    enum Kind : std::int32_t { Health = 0, Ammo = 1 };

    // At a point with the default actor flags (a crate's pickup: deleted when collected).
    Pickup(float x, float y, std::int32_t kind);
    // At the map object's position; the flags are left to the caller (PickupFactory).
    Pickup(const Tilemap::MapObject& object, std::int32_t kind);
    ~Pickup() override;

    // "Pickups/Health", "Pickups/Ammo", or no animation for any other kind; depth 10.
    void init() override;

    // Heals 3 pips (health) or refills the gun (ammunition) through the play scene, marks the
    // pickup killed and takes it out of play: a map pickup (deactivateOffscreen false) only goes
    // inactive for good, any other is also given up to the scene's sweep.
    void collect();

    std::int32_t kind = Health;
    Sprite* sprite = nullptr;
};

// Map pickups: kind Ammo when the object's name is exactly "Ammo", else Health; they neither
// deactivate off screen nor respawn at their spawn point.
class PickupFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

// Whether a circle touches a rectangle (edges and touching included).
bool circleIntersectsRect(float cx, float cy, float radius, float left, float top, float right,
                          float bottom);
