// The rooftop mid-boss: a crane carriage on a rail across the top of the arena (the map
// object's rectangle) with a chain of six ball links ending in a saw blade. It slides in, lowers
// the chain and drifts away from the hero while the chain swings. Eight hits on the blade blow
// the chain apart link by link; the bare carriage then shuttles between the rail ends firing
// fans of arcing bullets until eight more hits bring it down.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <array>
#include <cstdint>
#include <memory>

class SoundInstance;
class Sprite;

class RoofMidboss : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 1974431495u;
    static constexpr int LinkCount = 7; // six orbs and the blade

    explicit RoofMidboss(const Tilemap::MapObject& object);
    ~RoofMidboss() override;

    void init() override;
    // Takes every bullet of the scene with it.
    void onRemove() override;
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State waiting;
    State arrive;
    State slideIn;
    State settle;
    State lower;
    State swing;
    State collapse;
    State brake;
    State fire;
    State dying;
    State dead;
    State gone;

    float carriageVelocityX = 0.0f;
    Sprite* carriage = nullptr;
    std::array<Sprite*, LinkCount> chain{}; // top link first, the blade last
    Sprite* blade = nullptr;
    float swingAngle = 0.0f;
    float linkSpacing = 0.0f;
    std::unique_ptr<SoundInstance> explosionLoop;
    std::int32_t collapseIndex = 0;
    std::int32_t bladeHitPoints = 8;
    std::int32_t hitPoints = 8;
    std::int32_t pushDirection = 1;

private:
    float midpoint() const { return (arenaLeft + arenaRight) * 0.5f; }
    void railEnds();
    void layoutChain();
    void fireFan();
    void railSparks();
    void wallSparks(float px, float py, float direction);
    void linkBlast(float px, float py);
    void deathBursts();
};

class RoofMidbossFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
