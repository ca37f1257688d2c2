// Two dogs on one set of animations ("Dog/Left/" and "Dog/Right/"). The guard dog sits until the
// hero comes within 192 px horizontally, runs at the hero and pounces when it is fast and close;
// any hit knocks it back, makes it blink and switches it off half a second later. The friendly dog
// sits, turns to keep facing the hero and stands while the hero pets it; it cannot be hurt.
#pragma once

#include "hero/pettable.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <memory>
#include <string>

class Sprite;

class Dog : public Actor {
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

    // "Dog/Left/<name>" when facing Left, else "Dog/Right/<name>".
    void playAnimation(const std::string& name);
    // Stops the dog at a wall of type-1 tiles: -1 left, +1 right, 0 none (both sides at rest).
    int probeWall();

    State idle;
    State run;
    State jumpStart;
    State jumpUp;
    State jumpDown;
    State hurtState;

    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float gravity = 0.0f;
    float maxVerticalSpeed = 500.0f;
    Sprite* sprite = nullptr;

private:
    void buildStates();
};

class DogFriend : public Actor, public Pettable {
public:
    explicit DogFriend(const Tilemap::MapObject& object);
    ~DogFriend() override;

    // Builds the sprite and sits down.
    void init() override;

    State* restState() override { return &seated; }
    State* pettedState() override { return &standing; }

    // "Dog/Left/<name>" when facing Left, else "Dog/Right/<name>".
    void playAnimation(const std::string& name);

    State seated;
    State standing;
    Sprite* sprite = nullptr;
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
