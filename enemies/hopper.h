// The hopper: a small hopping robot. A map hopper waits for the hero to come near; a released one
// (from a crate or a boss) drops until it lands. Then it hops at the hero again and again with
// pseudo-random hops, bouncing off floors, walls and ceilings. Any hit, or a deadly tile, destroys
// it.
#pragma once

#include "enemies/foe.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <cstdint>
#include <memory>
#include <string>

class Sprite;

class Hopper : public Foe {
public:
    static constexpr std::uint32_t Seed = 0xBED67FADu;
    static constexpr float Gravity = 330.0f;

    // At its feet position, with no state.
    Hopper(float x, float y);
    ~Hopper() override;

    void init() override;
    void update(double dt) override;
    // Hangs still for the delay, then falls; marks itself released and faces the hero.
    void release(double delay) override;
    // Back to waiting for the hero, unconditionally.
    void onRespawn() override;
    // Every hit destroys it.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // The take-off of one hop: gravity and pseudo-random speeds towards the hero.
    void startJump();

    State fall;
    State wait;
    State landed;
    State airborne;
    State dying;

    float gravity = 0.0f;
    double releaseDelay = 0.0;

private:
    void faceHero();
    bool solid(float px, float py) const;
    // Each tests two points and, when either is solid, moves the hopper out of the cell.
    bool probeCeiling();
    bool probeFloor();
    int probeWall(); // -1 left wall, +1 right wall, 0 none
};

// Map hoppers start switched off until the range logic activates them.
class HopperFactory : public EntityFactory {
public:
    HopperFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
