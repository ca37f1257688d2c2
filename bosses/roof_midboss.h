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

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct RoofMidbossTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double settleTime = 2.0;
    double collapseTime = 0.1;
    double dyingTime = 1.5;
    double deadTime = 2.75;
    double arriveTime = 1.0;
    double fireTime = 1.0;
    double slideInTime = 3.0;    // the crane's slide in along its rail, eased
    double railSparksFrom = 1.8; // the rail sparks under it from and to these times in the slide
    double railSparksTo = 3.5;
    double lowerTime = 2.0; // the chain let down, eased in and out

    // The fan of balls: fanShots of them, fanSpeed px/s plus up to fanSpeedSpread at random,
    // falling at fanGravity px/s² up to fanMaxFall px/s.
    int fanShots = 7;
    double fanSpeed = 80.0;
    double fanSpeedSpread = 100.0;
    float fanGravity = 400.0f;
    float fanMaxFall = 180.0f;
    // The bare carriage brakes along its rail losing carriageBrake of its speed a second.
    float carriageBrake = 2.2f;
    // A hit on the blade or the carriage flashes what was hit for flashTime s and shields the
    // crane for hurtTime s.
    double flashTime = 0.3;
    double hurtTime = 0.3;
};

class RoofMidboss : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 1974431495u;
    static constexpr int LinkCount = 7; // six orbs and the blade

    explicit RoofMidboss(const Tilemap::MapObject& object);
    ~RoofMidboss() override;

    const RoofMidbossTuning& tuning() const { return tuning_; }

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
    RoofMidbossTuning tuning_;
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
