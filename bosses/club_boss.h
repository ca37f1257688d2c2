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
    qel::require(t.crateGravity > 0.0f && t.crateMaxFallSpeed > 0.0f,
                 "a tossed crate falls back to break on the floor");
    return true;
}
static_assert(ordered(BossDJTuning{}));

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere. Times are in
// seconds from the start of the state they name, distances in px, speeds in px/s, accelerations
// in px/s² (y down). The fight's own numbers come first, then one block per move.
struct ClubBossTuning {
    // He takes maxHitPoints blows; a hit or a blocked blow flashes him and shields him from the
    // next for flashTime. His speeds are held to speedLimit either way.
    std::int32_t maxHitPoints = 16;
    double flashTime = 0.3;
    float speedLimit = 400.0f;

    // His entrance: he wakes once the hero is wakeReach into the arena, drops in over dropTime,
    // snaps his fingers quickly for quickSnapTime (the hero is let go), then for snapTime (the
    // DJ wakes).
    struct Entrance {
        float wakeReach = 64.0f;
        double dropTime = 1.0;
        double quickSnapTime = 0.5;
        double snapTime = 0.6;
    } entrance;

    // His wave: hoppers Hoppers dropped from dropHeight over the arena's top, spread evenly
    // between inset from either wall, the middle one first and each further one delayStep later;
    // once they are gone he drinks for drinkTime before his leap.
    struct Wave {
        std::int32_t hoppers = 5;
        float inset = 8.0f;
        float dropHeight = 80.0f;
        double delayStep = 0.1;
        double drinkTime = 1.0;
    } wave;

    // His leap down into the fight, startTime after he crouches: speedX forward and speedY up,
    // falling at gravity; it reaches its apex once rising slower than apexSpeed. A leap that has
    // not met the floor longest after it took off (one too slow to come down) ends on it there.
    struct Leap {
        double startTime = 0.5;
        float speedX = 50.0f;
        float speedY = 200.0f;
        float gravity = 700.0f;
        float apexSpeed = 10.0f;
        double longest = 3.0;
    } leap;

    // His walk at the hero at speed, after an idle of idleTime.
    struct Walk {
        double idleTime = 0.4;
        float speed = 100.0f;
    } walk;

    // His punch at a hero on his level (no more than height above his feet) within reach ahead
    // and past near; it lasts time, brake per second eating up his speed.
    struct Punch {
        double time = 1.8;
        float brake = 8.0f;
        float reach = 40.0f;
        float near = 8.0f;
        float height = 16.0f;
    } punch;

    // His block lasts time.
    struct Block {
        double time = 1.0;
    } block;

    // His drink, on every every-th blow, lasts time and gives him bottles bottles (a shot while
    // he has fewer makes him block); after it he turns round to throw at a hero more than
    // turnRange behind him.
    struct Drink {
        double time = 1.0;
        std::int32_t every = 4;
        std::int32_t bottles = 3;
        float turnRange = 16.0f;
    } drink;

    // His throw: the bottle leaves time into it and lands tiles tiles ahead of him; he recovers
    // for recoverTime. He punches a hero on his level within punchRange while winding up, or
    // within afterPunchRange after his last bottle; between bottles he turns round for a hero
    // more than turnRange behind him.
    struct Throw {
        double time = 0.6;
        float tiles = 3.0f;
        double recoverTime = 0.3;
        float punchRange = 24.0f;
        float afterPunchRange = 32.0f;
        float turnRange = 48.0f;
    } bottleThrow;

    // Beaten, he crouches for startTime and leaps height high across the arena over time,
    // showing his apex at apexTime.
    struct DeathLeap {
        double startTime = 0.7;
        double time = 0.6;
        double apexTime = 0.24;
        float height = 64.0f;
    } deathLeap;

    // Then he raises himself for raiseTime and slides: backwards at speed, pushed forwards by
    // acceleration, a burst left behind every burstTime, until he is past the far wall; or for
    // maxTime at most wherever he is, so that a push too weak to bring him across still ends his
    // defeat.
    struct Slide {
        double raiseTime = 1.5;
        float speed = 100.0f;
        float acceleration = 400.0f;
        double burstTime = 0.05;
        double maxTime = 4.0;
    } slide;

    // His end: he flashes for flashTime and burns for dyingTime, is gone explodedTime later and
    // the arena opens defeatedTime after that.
    struct Death {
        double flashTime = 2.0;
        double dyingTime = 1.4;
        double explodedTime = 0.25;
        double defeatedTime = 5.5;
    } death;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const ClubBossTuning& t) {
    qel::require(t.punch.near < t.punch.reach && 0 < t.drink.every &&
                     t.drink.every < t.maxHitPoints,
                 "a punch has reach; he drinks before he is beaten");
    qel::require(t.wave.hoppers >= 2, "a wave spreads its Hoppers from wall to wall");
    qel::require(t.speedLimit > 0.0f, "his speeds are held within a limit either way");
    qel::require(t.leap.gravity > 0.0f, "his leap into the fight comes back down");
    qel::require(t.deathLeap.apexTime < t.deathLeap.time, "the death leap peaks before it lands");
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
    double leapTime = 0.0;  // time since his leap into the fight took off
    double slideTime = 0.0; // time in the death slide, whose state clock restarts at each burst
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
