// The sewer boss: a ninja who waits in a rectangular arena (the map object's rectangle), runs
// along the floor, leaps onto the side walls, throws star volleys, slides along the walls and
// spins across the room. Every few hits knock him down; he vanishes and comes back with a
// pair of rolling saw blades. Beaten, he rains stars from the ceiling before he explodes.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"
#include "world/record_order.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct SewerBossTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double spawnTime = 1.0;
    double stretchTime = 2.0;
    double attackTime = 0.8;
    double wallAttackTime = 0.2;
    double wallThrowTime = 1.8;
    double wallSlideTime = 0.3;
    double startSpinTime = 0.3;
    double reappearTime = 0.8;
    double laughStartTime = 0.8;
    double rainTime = 7.0;
    double rainRiseTime = 8.0;   // the slow rise through the rain, eased (longer than the rain)
    double rainDropsUntil = 6.5; // no drop falls after this
    double dyingTime = 1.4;
    double readyTime = 0.8;
    double vanishTime = 1.4;
    double deathVanishTime = 1.4;

    // Speeds in px/s, falls in px/s².
    float walkSpeed = 130.0f;
    float walkAcceleration = 280.0f;
    float maxFallSpeed = 500.0f;
    float fallSpeedX = 80.0f; // off the wall, away from it
    float fallGravity = 540.0f;
    float fallBrake = 1.875f; // per second: how fast a fall loses its sideways speed
    // The spin across the floor at spinSpeed, ending once it comes within spinWallGap of a wall.
    float spinSpeed = 500.0f;
    float spinWallGap = 64.0f;
    // The volley thrown from a wall: one star at each of these speeds away from it, all thrown up
    // at volleySpeedY and falling at volleyGravity.
    float volleySpeeds[3] = {50.0f, 100.0f, 150.0f};
    float volleySpeedY = 200.0f;
    float volleyGravity = 360.0f;
    // How long a hit shields it from the next, and flashes it; how long he flashes dying.
    double hurtTime = 0.3;
    double flashTime = 0.3;
    double dyingFlashTime = 2.0;

    // Hit points; every hitsPerKnockdown-th hit knocks him down.
    std::int32_t maxHitPoints = 16;
    std::int32_t hitsPerKnockdown = 4;
    // The fight starts once the hero is wakeGap px past the arena's left edge. He first appears,
    // and comes back from a knock-down at either wall, standWallGap px from it.
    float wakeGap = 48.0f;
    float standWallGap = 64.0f;
    // Where he comes back from a knock-down, by the draw: at the right wall below
    // reappearRightBelow, at the left below reappearLeftBelow, else in the middle.
    std::uint32_t reappearRightBelow = 0x20000000u;
    std::uint32_t reappearLeftBelow = 0x80000000u;
    // Walking, he leaps to the wall wallJumpFrom px before it, and strikes a hero on his level
    // (no more than strikeHeight px above his feet) within strikeReach px ahead.
    float wallJumpFrom = 32.0f;
    float strikeReach = 32.0f;
    float strikeHeight = 32.0f;
    // The wall perches, px over the floor: he leaps onto the low one; a slide climbs from the low
    // one to the middle one and from there to the top one, which slides back down to the low one.
    // A slide from at least midPerchFrom (topPerchFrom) px up counts as from the middle (top).
    float lowPerch = 48.0f;
    float midPerch = 96.0f;
    float topPerch = 144.0f;
    float midPerchFrom = 64.0f;
    float topPerchFrom = 128.0f;
    // After a volley he slides on a draw at or above slideDrawFrom, with the hero more than
    // slideHeroDistance px from him; else he spins. A slide closes slideRate times its gap per
    // second.
    std::uint32_t slideDrawFrom = 0x80000000u;
    float slideHeroDistance = 80.0f;
    float slideRate = 10.0f;
    // Beaten, he rises laughRise px while he starts laughing and rainRise px more through the
    // rain, where rainStarsPerDrop stars fall from the ceiling at rainGravity px/s² every
    // rainDropStep s.
    double laughRise = 64.0;
    double rainRise = 32.0;
    int rainStarsPerDrop = 2;
    float rainGravity = 300.0f;
    double rainDropStep = 0.05;
};

// What the fight relies on, checked on the shipped numbers.
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const SewerBossTuning& t) {
    qel::require(t.rainDropsUntil < t.rainTime && t.rainTime < t.rainRiseTime,
                 "the drops stop before the rain, and the rise is cut short by its end");
    qel::require(t.lowPerch < t.midPerchFrom && t.midPerchFrom <= t.midPerch &&
                     t.midPerch < t.topPerchFrom && t.topPerchFrom <= t.topPerch,
                 "each slide starts from one perch and lands on another");
    qel::require(t.reappearRightBelow <= t.reappearLeftBelow,
                 "the draws pick right, then left, then the middle");
    qel::require(t.rainDropStep < t.rainDropsUntil, "the rain drops more than once");
    qel::require(t.hitsPerKnockdown > 0 && t.hitsPerKnockdown < t.maxHitPoints,
                 "he is knocked down before he is beaten");
    return true;
}
static_assert(ordered(SewerBossTuning{}));

class SewerBoss : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 8753471u;

    explicit SewerBoss(const Tilemap::MapObject& object, const SewerBossTuning& tuning = {});
    ~SewerBoss() override;

    const SewerBossTuning& tuning() const { return tuning_; }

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

    std::int32_t hitPoints = 0; // tuning().maxHitPoints once built
    float slideTargetY = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f; // positive is down
    float gravity = 0.0f;
    double rainTimer = 0.0;
    ParticleEmitter smoke;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;

private:
    SewerBossTuning tuning_;

    // The entrance: the wait, the spawn and the stretch.
    void buildIntro();
    // The fight: walks, wall throws, spins, knockdowns and vanishing.
    void buildFight();
    // The defeat: the last fall and vanishing, the laugh, the rain, then the finale.
    void buildDefeat();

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
