// The ninja: waits, or glides in from above on a glider, then runs at the hero, hops low
// obstacles, leaps at a hero that faces it and springs back off walls in a two-part jump. Any hit
// kills it. The glider it leaves behind floats up and away and goes once it is out of view.
#pragma once

#include "enemies/foe.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <memory>
#include <string>

class Sprite;

class Ninja : public Foe {
public:
    // "Glider" "true" makes it start every respawn gliding in; anything else starts it idle.
    explicit Ninja(const Tilemap::MapObject& object);
    ~Ninja() override;

    void init() override;
    void update(double dt) override;
    // delay > 0: waits that long in place, then spins off; otherwise spins off at once.
    void release(double delay) override;
    void onRespawn() override;
    // Every hit kills.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State idle;
    State glide;
    State delay;
    State spin;
    State run;
    State attack;
    State jumpStart;
    State jumpEnd;
    State dead;

    float gravity = 0.0f;
    State* initialState = nullptr;
    double releaseDelay = 0.0;

private:
    void buildStates();
    bool solid(float px, float py) const;
    void faceHero();
    // Leaves the glider behind as an actor of its own.
    void dropGlider();
    void dieEffects();
};

// The empty glider: drifts on in its direction while easing into a climb, and gives itself up as
// soon as it is outside the camera's view.
class NinjaGlider : public Actor {
public:
    NinjaGlider(float x, float y, Facing facing);
    ~NinjaGlider() override;

    void init() override;
    void update(double dt) override;

    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
};

class NinjaFactory : public EntityFactory {
public:
    NinjaFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
