// The water creature: a head that surfaces at the floor line, eight tentacles along the floor and
// a shield of six bubbles around the head. Each cycle the head sinks, the tentacles strike one
// after another in a shuffled order, then the head surfaces under the hero and creeps after him
// inside its bubble ring; the fewer bubbles are left, the faster it follows. Every few points
// lost on the head send it under for a new cycle. The map object's rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"
#include "world/record_order.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct SplashBossTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double introTime = 2.0;
    double emergeTime = 0.8;
    double emergePauseTime = 0.5;
    double submergeTime = 0.3;
    double tentacleWarnTime = 0.4;
    double tentacleStrikeTime = 0.1;
    double surfaceTime = 1.6;
    double dyingTime = 1.4;
    double emergeHoldTime = 1.2;

    // The chase: the head is pulled toward the hero at chasePull per second, its top speed growing
    // from nothing to chaseTopSpeed px/s as the shield's bubbles burst. It keeps wallGap px from
    // the walls.
    float chasePull = 1000.0f;
    float chaseTopSpeed = 1500.0f;
    float wallGap = 16.0f;
    // It wakes for a hero wakeInset px inside the arena's left wall and rises riseInset px inside
    // its right wall.
    float wakeInset = 48.0f;
    float riseInset = 64.0f;
    // The shield's bubbles orbit at orbitHeight px above the head, their ring swinging back and
    // forth orbitSwing times a second (in half turns) and opening in steps of orbitUnit px.
    double orbitSwing = 0.2;
    double orbitUnit = 16.0;
    float orbitHeight = 32.0f;
    // It dives and strikes with its tentacles again every hitsPerDive hits.
    int hitsPerDive = 4;
    // How long a hit shields it from the next, and the last one while it goes down.
    double hurtTime = 0.2;
    double beatenShieldTime = 2.0;
    // How long a hit flashes the head, and how long the beaten head flashes.
    double flashTime = 0.2;
    double beatenFlashTime = 2.0;
    std::int32_t maxHitPoints = 12;
    // The bubbles' orbit opens out to its width and its depth over these times.
    double orbitWidenTime = 3.0;
    double orbitDeepenTime = 2.0;
};

constexpr bool ordered(const SplashBossTuning& t) {
    qel::require(t.hitsPerDive > 0 && t.hitsPerDive < t.maxHitPoints,
                 "it dives before it is beaten");
    return true;
}
static_assert(ordered(SplashBossTuning{}));

class SplashBoss : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 2200002u;
    static constexpr int TentacleCount = 8;
    static constexpr int BubbleCount = 6;

    explicit SplashBoss(const Tilemap::MapObject& object, const SplashBossTuning& tuning = {});
    ~SplashBoss() override;

    const SplashBossTuning& tuning() const { return tuning_; }

    void init() override;
    // sprite: the boss's own sprite whose hurt box was struck (the head or a bubble).
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "Archibald/Left/<name>" or "Archibald/Right/<name>" on the head, by facing.
    void playAnimation(const std::string& name);

    State waiting;
    State intro;
    State emerge;
    State emergeHold;
    State emergePause;
    State submerge;
    State tentacleWarn;
    State tentacleStrike;
    State surface;
    State chase;
    State dying;
    State dead;

    ParticleEmitter bubbleEmitter;
    std::int32_t hitPoints = 0; // tuning().maxHitPoints once built
    float chaseStep = 0.0f;     // the head's speed times the step time
    std::int32_t tentacleIndex = 0;
    std::int32_t bubblesLeft = 0;
    double bubbleTimer = 0.0;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* head = nullptr;
    std::array<Sprite*, TentacleCount> tentacles{}; // in striking order once shuffled
    std::array<Sprite*, BubbleCount> bubbles{};

private:
    SplashBossTuning tuning_;

    // The entrance: the wait, the head rising and the first pause.
    void buildEmergence();
    // The fight: dives, tentacle strikes, surfacing and the bubble chase.
    void buildFight();
    // The defeat.
    void buildDefeat();

    float heroX() const;
    // A puff of rising bubbles along a line of half-width w around (px, py), at most every
    // 0.05 s; true when it puffed.
    bool bubblePuff(float px, float py, float w, double dt);
    // One "Particles/Splash" burst around the point, starting after the delay.
    void splash(float px, float py, float delay);
    // The two splashes to both sides of the head, spread over the time.
    void splashPair(float spread);
    // Every bubble still showing plays its pop.
    void popAllBubbles();
};

class SplashBossFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
