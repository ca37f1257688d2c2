// A ground foe that runs a few tiles back and forth along a ledge, then crouches and lobs two
// shells at the hero. One hit kills it. It starts switched off until the play scene brings it
// into range; release sends it running at once.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <cstdint>
#include <string>

class Sprite;

class Mortar : public Foe {
public:
    // Facing from "direction": "right" exactly gives Right, anything else Left. Starts inactive.
    explicit Mortar(const Tilemap::MapObject& object);

    void init() override;
    // Runs at once, kept running off screen.
    void release(double delay) override;
    // Seeds its dice from the spawn point, faces the hero and waits for it.
    void onRespawn() override;
    // Any hit kills.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State waiting;
    State standing;
    State running;
    State crouching;
    State reversing;
    State aiming;
    State firing;
    State dead;
    float runSpeed = 0.0f; // px/s, signed
    std::int32_t shotsLeft = 0;

private:
    std::uint32_t draw();
    void chooseRunDirection();
    State* updateRun(double dt);
    void fire();
};
