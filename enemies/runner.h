// A foe that sprints along the ground, turns at walls, speeds up and slows down on slopes, hops
// off ledges and falls, and dies at the first hit (or on a deadly tile). It harms the hero only
// by contact. It starts switched off until the play scene brings it into range.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"

#include <string>

class Sprite;

class Runner : public Foe {
public:
    explicit Runner(const Tilemap::MapObject& object);

    void init() override;
    // Own motion (velocity, gravity, capped fall), the deadly tile, then the state machine.
    void update(double dt) override;
    // White, facing the hero, running.
    void onRespawn() override;
    // Any hit kills.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // A wall on the side of motion: stops, snaps against it and answers -1 (left) or +1 (right);
    // 0 when the way is free.
    int probeWall();
    // Ground (Solid, ConveyorLeft and ConveyorRight only) under either foot: lands on the row's
    // top.
    bool probeFloor();

    State running;
    State falling;
    State dead;
    ParticleEmitter smokeEmitter;
    double stepTimer = 0.0;
    float gravity = 0.0f;
    float maxFallSpeed = 500.0f;

private:
    State* updateRunning(double dt);
    State* updateFalling(double dt);
    void die();
};
