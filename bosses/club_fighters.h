// The three fighters of the club DJ's encounter: the whip-and-cog `Cogsmith` with his returning
// `Cog`, the ceiling ninja `OliviaNinjaJohn` and the hopping laser robot `DefenderOneOhTwo`.
// Each is built on the DJ's arena rectangle, waits dormant and not hittable until the DJ sets it
// loose with Actor::release, takes eight hits and sets `defeated` when it starts to die.
#pragma once

#include "bosses/boss_kit.h"
#include "world/entity.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

// An arena rectangle in world pixels.
struct ArenaRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class Cogsmith : public Actor {
public:
    static constexpr std::int32_t StartHealth = 8;
    static constexpr float WalkSpeed = 80.0f;

    Cogsmith(float left, float top, float right, float bottom);
    ~Cogsmith() override;

    // Sprite, explosion loop, the "Wait" picture; no state.
    void init() override;
    void release(double delay) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    void playCogsmithAnimation(const std::string& name);

    State wait, idle, walk, walkAway, whip, throwCog, throwFinish, reverse, dying, dead;

    bool defeated = false;
    State* afterReverse = nullptr; // null: Idle
    std::int32_t health = StartHealth;
    double waitTime = 0.0;
    Sprite* sprite = nullptr;
    std::unique_ptr<SoundInstance> explosionLoop;

private:
    float heroDistance() const;
    bool heroBehind() const;
    void turn();
    void flip();
    State* walkAwayStep(double dt);
};

// The Cogsmith's boomerang: thrown up and forward, slowed and brought back by its own
// acceleration, bouncing on floors, bursting against walls and leaving when off the view.
class Cog : public Actor {
public:
    Cog(float x, float y, Facing throwFacing = Facing::None);
    ~Cog() override;

    // Sprite and launch velocities by facing.
    void init() override;
    void update(double dt) override;
    // Any hit destroys it.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    float vx = 0.0f;
    float vy = 0.0f;
    float ax = 0.0f;
    float gravity = 0.0f;
    Sprite* sprite = nullptr;
};

class OliviaNinjaJohn : public Actor {
public:
    static constexpr std::int32_t StartHealth = 8;

    OliviaNinjaJohn(float left, float top, float right, float bottom);
    ~OliviaNinjaJohn() override;

    void init() override;
    void release(double delay) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // Her facing never changes from None: always the "Olivia/Right/" pictures.
    void playOliviaAnimation(const std::string& name);

    State wait, jumpUp, jumping, grab, crawl, throwStar, fall, land, stand, dying, dead;

    bool defeated = false;
    std::int32_t health = StartHealth;
    double waitTime = 0.0;
    Sprite* sprite = nullptr;
    ArenaRect arena;
    std::unique_ptr<SoundInstance> explosionLoop;

private:
    State* crawlStep(double dt);
};

class DefenderOneOhTwo : public Actor {
public:
    static constexpr std::int32_t StartHealth = 8;

    DefenderOneOhTwo(float left, float top, float right, float bottom);
    ~DefenderOneOhTwo() override;

    void init() override;
    // Straight to Idle; the delay is not used.
    void release(double delay) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    void playDefenderAnimation(const std::string& name);
    // A timed parabolic jump from the current position.
    void startJump(float toX, float toY, float peakY, double duration);
    // One step of the jump; true on the step that lands it.
    bool advanceJump(double dt);

    State idle, jumpBack, jumpStart, jump, laserStart, laser, dying, dead;

    bool defeated = false;
    std::int32_t shots = 0;
    std::int32_t health = StartHealth;
    Sprite* sprite = nullptr;
    bosskit::Jump flight; // the jump in progress (its state is `jump`)
    ArenaRect arena;
    std::unique_ptr<SoundInstance> explosionLoop;

private:
    void faceHero();
    State* laserStep();
};
