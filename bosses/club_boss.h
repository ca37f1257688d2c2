// The night-club boss fight: the brawler `ClubBoss` who guards the arena, his companion `BossDJ`
// on the arena's top line who throws crates, and the two things that fall into the arena, the
// boss's `Bottle` (a row of ground bursts where it lands) and the DJ's `Crate` (plain, a Hopper
// inside or a health pack inside).
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BossDJ;
class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct BossDJTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double fidgetTime = 1.5;
    double idleTime = 1.5;
    double throwStartTime = 1.5;
    double throwingTime = 0.5;
    double convulseTime = 1.8;      // the beaten DJ's jump, up and down
    double convulseLayerTime = 1.0; // from then on he is drawn on another layer

    // The DJ stops to throw once within throwRange px of the hero, and jumps convulseHeight px when
    // beaten.
    float throwRange = 8.0f;
    double convulseHeight = 16.0;
    // A bottle's row of bursts: the first follows burstFirstStep s after the one before it, and
    // each gap grows by burstStepGrowth s.
    double burstFirstStep = 0.01;
    double burstStepGrowth = 0.015;
    // Crates are tossed up at crateTossSpeed px/s and fall at crateGravity px/s², no faster than
    // crateMaxFallSpeed px/s.
    float crateMaxFallSpeed = 400.0f;
    float crateTossSpeed = 100.0f;
    float crateGravity = 300.0f;
    // The DJ walks at walkSpeed px/s; beaten, he flashes for beatenFlashTime s. A bottle flies to
    // its target in bottleFlightTime s.
    float walkSpeed = 100.0f;
    double beatenFlashTime = 2.0;
    double bottleFlightTime = 0.3;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const BossDJTuning& t) {
    qel::require(t.convulseLayerTime < t.convulseTime,
                 "the beaten DJ changes layer during his jump");
    return true;
}
static_assert(ordered(BossDJTuning{}));

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct ClubBossTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double waveDrinkTime = 1.0;
    double entranceTime = 1.0; // his drop into the arena
    double jumpStartTime = 0.5;
    double idleTime = 0.4;
    double punchTime = 1.8;
    double blockTime = 1.0;
    double drinkTime = 1.0;
    double throwBottleTime = 0.6;
    double throwRecoverTime = 0.3;
    double deathJumpApexTime = 0.24;
    double deathJumpTime = 0.6;
    double raiseTime = 1.5;
    double slideTime = 0.05;
    double dyingTime = 1.4;
    double explodedTime = 0.25;
    double quickSnapTime = 0.5;
    double snapTime = 0.6;
    double deathJumpStartTime = 0.7;
    double defeatedTime = 5.5;

    float walkSpeed = 100.0f;
    float speedLimit = 400.0f;
    // The jump at the start of the fight: px/s forward and up, its fall in px/s², and the rising
    // speed below which it reaches its apex.
    float jumpSpeedX = 50.0f;
    float jumpSpeedY = 200.0f;
    float jumpGravity = 700.0f;
    float apexSpeed = 10.0f;
    float punchBrake = 8.0f; // per second: how fast a punch eats up his speed
    // The death slide: backwards at slideSpeed px/s, pushed forwards by slideAcceleration px/s².
    float slideSpeed = 100.0f;
    float slideAcceleration = 400.0f;
    // How long a hit or a blocked blow flashes him and shields him from the next, and how long
    // the last one flashes him.
    double flashTime = 0.3;
    double beatenFlashTime = 2.0;
    // He takes maxHitPoints blows, and drinks (and gets bottlesPerDrink bottles) on every
    // drinkEvery-th; a shot while he has fewer than bottlesPerDrink makes him block.
    std::int32_t maxHitPoints = 16;
    std::int32_t drinkEvery = 4;
    std::int32_t bottlesPerDrink = 3;
    // He wakes once the hero is wakeReach px into the arena. He punches a hero on his level
    // within punchReach px ahead (and past punchNear px), or within throwPunchRange px while
    // winding up a throw or afterPunchRange px after one; he turns round to throw at a hero more
    // than turnThrowRange px behind him. A bottle lands bottleTiles tiles ahead of him.
    float wakeReach = 64.0f;
    float punchReach = 40.0f;
    float punchNear = 8.0f;
    float throwPunchRange = 24.0f;
    float afterPunchRange = 32.0f;
    float turnThrowRange = 48.0f;
    float bottleTiles = 3.0f;
    // A hero no more than punchHeight px above his feet is on his level, where a punch reaches;
    // after a drink he turns round to throw at a hero more than drinkTurnRange px behind him.
    float punchHeight = 16.0f;
    float drinkTurnRange = 16.0f;
    // His wave: waveHoppers Hoppers dropped from waveDropHeight px over the arena's top, spread
    // evenly between waveInset px from either wall, the middle one first and each further one
    // waveDelayStep s later.
    std::int32_t waveHoppers = 5;
    float waveInset = 8.0f;
    float waveDropHeight = 80.0f;
    double waveDelayStep = 0.1;
    // Beaten, he leaps deathJumpHeight px high across the arena.
    float deathJumpHeight = 64.0f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const ClubBossTuning& t) {
    qel::require(t.punchNear < t.punchReach && 0 < t.drinkEvery && t.drinkEvery < t.maxHitPoints,
                 "a punch has reach; he drinks before he is beaten");
    qel::require(t.waveHoppers >= 2, "a wave spreads its Hoppers from wall to wall");
    qel::require(t.deathJumpApexTime < t.deathJumpTime, "the death leap peaks before it lands");
    return true;
}
static_assert(ordered(ClubBossTuning{}));

class ClubBoss : public Actor, public bosskit::Arena {
public:
    // Index of the club in the run's stage times.
    static constexpr std::size_t StageIndex = 2;

    // The object's rectangle is the arena; the boss starts 80 px left of its right edge on its top
    // line, not hittable.
    // The DJ he brings, and the bottles he throws, play on `djTuning`.
    explicit ClubBoss(const Tilemap::MapObject& object, const ClubBossTuning& tuning = {},
                      const BossDJTuning& djTuning = {});
    ~ClubBoss() override;

    const ClubBossTuning& tuning() const { return tuning_; }
    const BossDJTuning& djTuning() const { return djTuning_; }

    // Sprite, the DJ, the two sound instances, then WaitForHero.
    void init() override;
    // Hurt timer, state step, state time, then the boss's own motion.
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "ClubBoss/Left/<name>" when facing Left, else "ClubBoss/Right/<name>".
    void playAnimation(const std::string& name);

    // The fight.
    State waitForHero, entrance, quickSnap, snap, hopperWave, waveDrink, jumpStart, jumpUp,
        jumpApex, idle, walk, punch, block, reverse, drink, throwBottle, throwRecover;
    // The defeat.
    State deathJumpStart, deathJump, raise, slide, dying, exploded, defeated;

    std::int32_t hitPoints = 0; // tuning().maxHitPoints once built
    float accelerationX = 0.0f;
    float gravity = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    bool apexPending = true;
    float jumpFromX = 0.0f;
    float jumpToX = 0.0f;
    State* stateAfterReverse = nullptr; // null: Idle
    std::int32_t bottlesLeft = 0;
    std::unique_ptr<SoundInstance> punchSound;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;
    std::vector<Actor*> hoppers; // not owning: the wave's Hoppers still in play
    BossDJ* dj = nullptr;        // not owning; let go when the boss dies

private:
    ClubBossTuning tuning_;
    BossDJTuning djTuning_;

    void buildFightStates();
    void buildDefeatStates();
    void faceHero();
    bool heroBehind() const;
    // Turns round first (through Reverse) and then continues in `next`.
    State* reverseInto(State* next);
    void releaseHopperWave();
    State* sweepHoppers();
    void throwOneBottle();
    void clearArena();
    void landingSmoke();
    void arenaSmoke(float spread);
};

class ClubBossFactory : public EntityFactory {
public:
    ClubBossFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

// The DJ on the boss arena's top line. It stands still until the boss's snap forces Fidget, then
// walks under the hero and throws crates in a fixed cycle of kinds. It cannot be hurt.
class BossDJ : public Actor {
public:
    // Crate kinds, cycled through in this order.
    static constexpr std::uint8_t CrateCycle[6] = {0, 0, 0, 1, 0, 2};

    BossDJ(float x, float y, float minX, float maxX, float floorY, const BossDJTuning& tuning = {});
    ~BossDJ() override;

    const BossDJTuning& tuning() const { return tuning_; }

    // "DJ/Left/Idle", facing Left, no state.
    void init() override;
    void update(double dt) override;

    void playAnimation(const std::string& name);
    void throwCrate();

    State fidget, idle, walk, throwStart, throwing, convulse;

    std::uint32_t crateIndex = 0;
    float velocityX = 0.0f;
    Sprite* sprite = nullptr;
    float minX = 0.0f;
    float maxX = 0.0f;
    float floorY = 0.0f;

private:
    BossDJTuning tuning_;

    void convulsion();
};

// A bottle thrown by the boss: it flies to its target on the floor, then sets off a row of
// ground bursts away from the thrower until the row meets a wall.
class Bottle : public Actor {
public:
    const BossDJTuning& tuning() const { return tuning_; }

    Bottle(float x, float y, float targetX, float targetY, int facing,
           const BossDJTuning& tuning = {});
    ~Bottle() override;

    // Faces (and shows) the way to its target, whatever facing it was given.
    void init() override;
    void update(double dt) override;

    float startX = 0.0f;
    float startY = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    Sprite* sprite = nullptr;

private:
    BossDJTuning tuning_;

    bool outsideMap() const;
    void burstRun();
};

// A crate thrown down by the DJ: it falls to its floor line and breaks, freeing what it holds.
class Crate : public Actor {
public:
    const BossDJTuning& tuning() const { return tuning_; }

    enum Kind : std::uint8_t { Plain = 0, WithHopper = 1, WithHealth = 2 };

    Crate(std::uint8_t kind, float floorY, float x, float y, const BossDJTuning& tuning = {});
    ~Crate() override;

    // "Crate/Intact", then Falling.
    void init() override;

    State falling, breaking;

    Sprite* sprite = nullptr;
    std::uint8_t kind = Plain;
    float gravity = 0.0f;   // the record's crateGravity once built
    float velocityY = 0.0f; // tossed up at the record's crateTossSpeed once built
    float floorY = 0.0f;

private:
    BossDJTuning tuning_;
};
