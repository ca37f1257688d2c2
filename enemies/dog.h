// Two dogs on one set of animations ("Dog/Left/" and "Dog/Right/"). The guard dog sits until the
// hero comes within 192 px horizontally, runs at the hero and pounces when it is fast and close;
// any hit knocks it back, makes it blink and switches it off half a second later. The friendly dog
// sits, turns to keep facing the hero and stands while the hero pets it; it cannot be hurt.
#pragma once

#include "enemies/foe.h"
#include "hero/pettable.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <memory>
#include <string>

class Sprite;

class Dog : public Foe {
public:
    explicit Dog(const Tilemap::MapObject& object);
    ~Dog() override;

    // Builds the sprite and attaches the state operations; the dog first acts on respawn.
    void init() override;
    void update(double dt) override;
    void onRespawn() override;
    // Every hit answers Killed; only the first one knocks the dog back.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // Stops the dog at a wall of Solid tiles: -1 left, +1 right, 0 none (both sides at rest).
    int probeWall();

    State idle;
    State run;
    State jumpStart;
    State jumpUp;
    State jumpDown;
    State hurtState;

    float gravity = 0.0f;
    float maxVerticalSpeed = 500.0f;

private:
    void buildStates();
};

class DogFriend : public Foe, public Pettable {
public:
    explicit DogFriend(const Tilemap::MapObject& object);
    ~DogFriend() override;

    // Builds the sprite and sits down.
    void init() override;

    State* restState() override { return &seated; }
    State* pettedState() override { return &standing; }

    State seated;
    State standing;
};

class DogFactory : public EntityFactory {
public:
    DogFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

class DogFriendFactory : public EntityFactory {
public:
    DogFriendFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
