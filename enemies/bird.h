// The bird: flies level towards the hero and, once the hero is steeply enough above or below it,
// squawks, draws back and dives, steering at the hero until it has flown past. Any hit kills it.
#pragma once

#include "enemies/foe.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <memory>
#include <string>

class Sprite;

class Bird : public Foe {
public:
    // Starts switched off; it first flies when the play scene's range logic activates it.
    explicit Bird(const Tilemap::MapObject& object);
    ~Bird() override;

    void init() override;
    void update(double dt) override;
    // A fresh flight towards the hero, restarting Fly even when it is already current.
    void onRespawn() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State fly;
    State startDive;
    State dive;
    State dead;
};

using BirdFactory = MapObjectFactory<Bird>;
