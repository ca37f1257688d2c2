// Shots of foes and bosses: plain entities with one sprite each, no states and no health. The
// hero notices them through the hitboxes of their animation frames; they only move themselves and
// leave the world when they are off the map, hit a solid tile (where their kind cares) or finish.
// Made with EntityScene::spawn, which sets the scene and runs init.
#pragma once

#include "world/entity.h"

#include <cstdint>
#include <string>

class Sprite;

// A straight or falling shot in six looks; Red shots bounce off solid tiles, the rest pass
// through walls.
class Bullet : public Entity {
public:
    enum Kind : std::uint8_t { Small = 0, Large = 1, Blue = 2, Giant = 3, Red = 4, Boss = 5 };

    // Velocity (cos angle, sin angle) x speed, no gravity.
    Bullet(std::uint8_t kind, float x, float y, float angle, float speed);
    // With a downward acceleration; maxFallSpeed 0 leaves the vertical speed alone (gravity then
    // only bends each step by its half-step term).
    Bullet(std::uint8_t kind, float x, float y, float gravity, float maxFallSpeed, float angle,
           float speed);
    ~Bullet() override;

    // The sprite of the kind's look, placed at the spawn position.
    void init() override;
    void update(double dt) override;

    // The look of a kind: its animation ("Bullets/Small" for 0 and any value above 5) and depth.
    static const char* animationFor(std::uint8_t kind);
    static int depthFor(std::uint8_t kind);

    Sprite* sprite = nullptr; // the bullet's position is this sprite's x, y
    float startX = 0.0f;
    float startY = 0.0f;
    float gravity = 0.0f;      // px/s^2, downward
    float maxFallSpeed = 0.0f; // cap of vy; 0 = vy never changes
    float vx = 0.0f;           // px/s
    float vy = 0.0f;
    std::uint8_t kind = Small;
};

// A thrown star under gravity; optionally stopped by solid tiles.
class Shuriken : public Entity {
public:
    Shuriken(float x, float y, float vx, float vy, float gravity, bool collides);
    ~Shuriken() override;

    void init() override;
    void update(double dt) override;

    float x = 0.0f; // spawn position, copied to the sprite
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f; // kept within [-400, 400]
    float gravity = 0.0f;
    bool collides = false; // removed by solid tiles
    Sprite* sprite = nullptr;
};

// A ground explosion that goes off after a delay and ends with its animation.
class Burst : public Entity {
public:
    Burst(float x, float y, double delay);
    ~Burst() override;

    void init() override;
    void update(double dt) override;

    Sprite* sprite = nullptr; // no animation until it goes off
    double delay = 0.0;
    double elapsed = 0.0;
    float x = 0.0f;
    float y = 0.0f;
    bool fired = false;
};

// A boss shot that travels sideways on a sine wave dying out over two seconds.
class BigWave : public Entity {
public:
    BigWave(float x0, float y0, float speed, float frequency, float amplitude);
    ~BigWave() override;

    void init() override;
    void update(double dt) override;

    Sprite* sprite = nullptr;
    double time = 0.0;
    float x0 = 0.0f; // spawn point; the wave settles on y0
    float y0 = 0.0f;
    float speed = 0.0f;     // px/s along x
    float frequency = 0.0f; // cycles per second
    float amplitude = 0.0f; // px
};
