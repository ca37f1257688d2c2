// Small actors that show the hero or his motorbike without being steered: the one-shot flash where
// a collectible was taken, the parked bike, and the two figures of the between-stages scene. Each
// has one sprite from "sprites/sprites.atlas" under its own transform, no states, and ignores hits.
//
// Creators: make the figure with its position (and facing / skin), then hand it to a scene the
// usual way, e.g. scene.spawn<PlayerDummy>(320.0f, 176.0f, Facing::Right, skin), which sets the
// scene, calls init and appends it.
#pragma once

#include "world/entity.h"

#include <string>

class Sprite;

// The flash beam where a per-stage collectible was completed. Removes itself when the one-shot
// "FlashBeam/Flash" has run out.
class PlayerFlashBeam : public Actor {
public:
    PlayerFlashBeam(float x, float y);

    void init() override;
    void update(double dt) override;

    Sprite* sprite = nullptr;
};

// The parked motorbike: at a riding stage exit, or where the hero got off after a bike entry.
class BikeDummy : public Actor {
public:
    BikeDummy(float x, float y, Facing facing = Facing::Right);

    void init() override;

    // "Zarnok/Classic/Bike/Left/Idle" when facing Left, the Right version for any other facing.
    static std::string animationFor(Facing facing);

    Sprite* sprite = nullptr;
};

// The hero riding the bike in the between-stages scene, swaying slowly about its position.
class PlayerDummy : public Actor {
public:
    PlayerDummy(float x, float y, Facing facing = Facing::Right, int skin = 0);

    void init() override;
    // Sways the sprite sideways, then runs the actor's own update.
    void update(double dt) override;

    // Skin 0 rides in the Modern art, any other skin in the Classic art.
    static std::string animationFor(Facing facing, int skin);
    // The sprite's local x at a given state time: 16 cos(2t) + 32 cos(0.8t) with t = time + 2 pi.
    static float swayAt(double stateTime);

    Sprite* sprite = nullptr;
    int skin = 0;
};

// The hero walking in the between-stages scene; the scene moves it if it wants it to move.
class PlayerWalkDummy : public Actor {
public:
    PlayerWalkDummy(float x, float y, Facing facing = Facing::Right, int skin = 0);

    void init() override;

    // Skin 0 walks in the Modern art, any other skin in the Classic art.
    static std::string animationFor(Facing facing, int skin);

    Sprite* sprite = nullptr;
    int skin = 0;
};
