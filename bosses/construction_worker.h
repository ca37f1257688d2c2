// The boss of the construction site: a worker who falls into a walled arena, locks it, and then
// throws a hammer at the hero from a distance or, when the hero comes close, ducks and leaps
// away scattering three bouncing hammers. Sixteen hits defeat him; his death stops the stage
// clock, makes the hero kneel and finally reopens the arena. The map object's rectangle is the
// arena.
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

class ConstructionWorker : public Actor, public bosskit::Arena {
public:
    static constexpr int MaxHitPoints = 16;

    explicit ConstructionWorker(const Tilemap::MapObject& object);
    ~ConstructionWorker() override;

    void init() override;
    // Silences the explosion loop.
    void onRemove() override;
    // Own motion, then the hurt timer and the state machine.
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "ConstructionWorker/Left/<name>" or ".../Right/<name>" by facing.
    void playAnimation(const std::string& name);

    State waitForHero;
    State fallIn;
    State introLanding;
    State regroup;
    State crouch;
    State leap;
    State throwHammer;
    State dying;
    State exploded;
    State defeated;

    float gravity = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f; // positive is down
    std::int32_t hitPoints = MaxHitPoints;
    std::int32_t throwCount = 0; // its parity picks a high or a low throw
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;

private:
    bool solid(float px, float py) const;
    float heroX() const;
    void landingSmoke();
};

// The worker's hammer: a thrown one explodes on the first solid tile; a bouncing one bounces off
// walls, floors and ceilings and explodes on its fourth floor bounce. Any hammer leaves play when
// it leaves the view.
class Hammer : public Actor {
public:
    Hammer(float x, float y, float velocityX, float velocityY, float gravity, std::uint8_t bounces);
    ~Hammer() override;

    void init() override;
    void update(double dt) override;

    State flying;
    State exploding;

    std::uint32_t bounces = 0; // 0 thrown, 1 bouncing
    std::int32_t floorBounces = 0;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float gravity = 0.0f;
    Sprite* sprite = nullptr;

private:
    bool solid(float px, float py) const;
};

class ConstructionWorkerFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
