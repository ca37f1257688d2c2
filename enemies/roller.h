// The roller: a stationary foe facing one fixed way. When the hero comes near, or stands level in
// front of it with a clear line between them, it raises a barrel and kicks it. The barrel rolls
// along the floor, turns about at walls, rides conveyor tiles and bursts when hit, on a deadly
// tile, after ten seconds or at its fourth wall contact. Any hit destroys the roller.
#pragma once

#include "enemies/foe.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <cstdint>
#include <memory>
#include <string>

class Sprite;

class Roller : public Foe {
public:
    // Faces Right only for a "direction" of exactly "right".
    explicit Roller(const Tilemap::MapObject& object);
    ~Roller() override;

    // Builds the sprite, shows "Idle" and starts guarding.
    void init() override;
    void onRespawn() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State guard;
    State raise;
    State kick;
    State recover;
    State dying;

private:
    // The guard state's update: the next state.
    State* lookForHero();
    void kickBarrel();
};

class Barrel : public Actor {
public:
    static constexpr double Lifetime = 10.0;
    static constexpr std::int32_t MaxWallBounces = 3;

    // Rolls away in the given direction once initialised.
    Barrel(float x, float y, Facing direction);
    ~Barrel() override;

    void init() override;
    void update(double dt) override;
    // Every hit bursts it.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    std::int32_t wallBounces = 0;
    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float gravity = 0.0f;

private:
    void burst();
    void turn(Facing side);
};

using RollerFactory = MapObjectFactory<Roller>;
