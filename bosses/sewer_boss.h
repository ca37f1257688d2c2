// The sewer boss: a ninja who waits in a rectangular arena (the map object's rectangle), runs
// along the floor, leaps onto the side walls, throws star volleys, slides along the walls and
// spins across the room. Every fourth hit knocks him down; he vanishes and comes back with a
// pair of rolling saw blades. Beaten, he rains stars from the ceiling before he explodes.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

class SewerBoss : public Actor, public bosskit::Arena {
public:
    static constexpr std::int32_t MaxHitPoints = 16;
    static constexpr std::uint32_t Seed = 8753471u;

    explicit SewerBoss(const Tilemap::MapObject& object);
    ~SewerBoss() override;

    void init() override;
    // The state machine, then the boss's own motion.
    void update(double dt) override;
    void onRespawn() override;
    // Silences the explosion loop.
    void onRemove() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "NinjaBoss/Left/<name>" or "NinjaBoss/Right/<name>" by facing.
    void playAnimation(const std::string& name);

    State waiting;
    State spawn;
    State stretch;
    State ready;
    State walk;
    State attack;
    State jumpToWall;
    State wallAttack;
    State wallThrow;
    State wallSlide;
    State startSpin;
    State spin;
    State endSpin;
    State knockdown;
    State vanish;
    State reappear;
    State deathFall;
    State deathVanish;
    State deathReappear;
    State laughStart;
    State rain;
    State dying;
    State dead;
    State finished;

    std::int32_t hitPoints = MaxHitPoints;
    float slideTargetY = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f; // positive is down
    float gravity = 0.0f;
    double rainTimer = 0.0;
    ParticleEmitter smoke;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;

private:
    float sign() const { return facing == Facing::Left ? -1.0f : 1.0f; }
    bool cycleDone() const;
    float midpoint() const { return (arenaLeft + arenaRight) * 0.5f; }
    // Walks toward the facing wall; the next state.
    State* walkStep(double dt);
    // Falls with drag until the floor; true on landing.
    bool landed(double dt);
    void enterFall();
    void wallVolley();
    void ceilingRain();
};

class SewerBossFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
