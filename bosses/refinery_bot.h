// The refinery's stationary robot: it stands at the right edge of the rectangle that wakes it,
// pounds the ground when the hero comes close and otherwise lobs volleys of three bouncing tech
// balls to the left. Eight hits defeat it; its death reopens the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

class RefineryBot : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 2300000001u;

    explicit RefineryBot(const Tilemap::MapObject& object);
    ~RefineryBot() override;

    void init() override;
    // Out of range the fight starts over (hit points kept) and its balls vanish.
    void deactivate() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "FactoryBot/<name>" on the body.
    void playAnimation(const std::string& name);

    State idle;
    State decide;
    State pound;
    State ready;
    State fire;
    State close;
    State dying;
    State dead;

    std::int32_t hitPoints = 8;
    std::int32_t shotsLeft = 3;
    std::int32_t poundsLeft = 2;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;

private:
    void shoot();
};

class RefineryBotFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

// A bouncing ball lobbed by the refinery robot and the factory boss: it rebounds off solid
// tiles, pops when hit, on a Harmful tile or when its lifetime runs out, and vanishes silently
// far outside the view.
class TechBall : public Actor {
public:
    TechBall(float x, float y, double lifetime, float velocityX, float velocityY, float gravity);
    ~TechBall() override;

    void init() override;
    void update(double dt) override;
    // Always pops the ball.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    Sprite* sprite = nullptr;
    double lifetime = 0.0; // its age is the time in state
    float velocityX = 0.0f;
    float velocityY = 0.0f; // positive is down
    float gravity = 0.0f;

private:
    void pop(float burstY);
};
