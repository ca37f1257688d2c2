// The three fighters of the club DJ's encounter: the whip-and-cog `Cogsmith` with his returning
// `Cog`, the ceiling ninja `OliviaNinjaJohn` and the hopping laser robot `DefenderOneOhTwo`.
// Each is built on the DJ's arena rectangle, waits dormant and not hittable until the DJ sets it
// loose with Actor::release, takes its record's maxHitPoints hits and sets `defeated` when it
// starts to die.
#pragma once

#include "bosses/boss_kit.h"
#include "world/entity.h"
#include "world/record_order.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere. Times are in
// seconds from the start of the state they name, distances in px, speeds in px/s, accelerations
// in px/s² (y down). What the three share comes first, then one block per move: the Cogsmith's,
// Olivia's, then the Defender's.
struct ClubFightersTuning {
    // Each fighter takes maxHitPoints blows; a blow flashes it and shields it for flashTime.
    std::int32_t maxHitPoints = 8;
    double flashTime = 0.3;
    // The DJ's clap sets the Cogsmith and Olivia loose releaseDelay later; the Defender starts
    // on its idle (see idle.time).
    double releaseDelay = 2.0;

    // The deaths: the Cogsmith and the Defender rise lift px over liftTime and are gone after
    // time; Olivia is gone after oliviaTime.
    struct Death {
        double time = 1.2;
        double lift = 8.0;
        double liftTime = 0.8;
        double oliviaTime = 1.4;
    } death;

    // The Cogsmith's walk at speed (his walk away's too): from his idle toward a hero beyond
    // toRange, until the hero is within whipRange.
    struct Walk {
        float speed = 80.0f;
        float toRange = 64.0f;
        float whipRange = 56.0f;
    } walk;

    // His whip lasts time, then he turns and walks away; a hero behind him is noticed from
    // turnAfter on.
    struct Whip {
        double time = 2.0;
        double turnAfter = 1.0;
    } whip;

    // His walk away: from his idle, from a hero within range; for time at most, whipping a hero
    // he walks into within range, and throwing a cog once the hero is beyond throwRange.
    struct WalkAway {
        double time = 4.0;
        float range = 48.0f;
        float throwRange = 128.0f;
    } walkAway;

    // His throw: the cog leaves time into it, and he walks again finishTime after.
    struct CogThrow {
        double time = 0.4;
        double finishTime = 1.0;
    } cogThrow;

    // A cog: thrown at speedX forward and speedUp up, braking by brake and falling at gravity,
    // its speeds capped at maxSpeedX and maxSpeedY. It keeps bounce of its speed off the floor,
    // and clanks when that is over clankSpeed. It goes once reachX or reachY from the view's
    // centre.
    struct CogFlight {
        float speedX = 120.0f;
        float speedUp = 120.0f;
        float brake = 40.0f;
        float gravity = 300.0f;
        float maxSpeedX = 500.0f;
        float maxSpeedY = 1000.0f;
        float bounce = 0.85f;
        float clankSpeed = 0.15f;
        float reachX = 200.0f;
        float reachY = 112.0f;
    } cog;

    // Olivia's leap to the ceiling: she crouches for jumpUpTime, rises over jumpingTime and
    // clings for grabTime before she crawls.
    struct Leap {
        double jumpUpTime = 0.8;
        double jumpingTime = 0.3;
        double grabTime = 0.2;
    } leap;

    // Her crawl on the ceiling: at twice her clamped distance to the hero (at most reach, in
    // whole tiles) per second, keeping wallGap from the walls; she throws within throwRange of
    // him or at a wall gap.
    struct Crawl {
        float reach = 40.0f;
        float wallGap = 16.0f;
        float throwRange = 8.0f;
    } crawl;

    // Her star: dropped with a nudge of speedY, falling at gravity; she crawls on after time.
    struct Star {
        double time = 1.0;
        float speedY = 10.0f;
        float gravity = 200.0f;
    } star;

    // Her drop when a hit knocks her off the ceiling: a fall of fallTime, landTime on the floor,
    // then standTime before she leaps again.
    struct Drop {
        double fallTime = 0.8;
        double landTime = 1.0;
        double standTime = 1.0;
    } drop;

    // The Defender stands for time after its release and after each volley.
    struct Idle {
        double time = 1.6;
    } idle;

    // Its hop back, taken while it has room behind it: after startTime it jumps distance back,
    // rise high, over time.
    struct HopBack {
        float room = 48.0f;
        double startTime = 0.35;
        float distance = 48.0f;
        float rise = 32.0f;
        double time = 0.6;
    } hopBack;

    // Its jump by the hero, startTime after it crouches: a long jump to half way to a hero
    // beyond longRange (longRise high, over longTime), else a short jump aside, shortDistance
    // away from him while shortRoom is left on that side and toward him else (shortRise high,
    // over shortTime).
    struct Jump {
        double startTime = 0.35;
        float longRange = 64.0f;
        float longRise = 16.0f;
        double longTime = 1.0;
        float shortRoom = 80.0f;
        float shortDistance = 48.0f;
        float shortRise = 48.0f;
        double shortTime = 0.4;
    } jump;

    // Its laser: startTime after landing near the hero, shots sweeps, each one's smoke line
    // running reach out.
    struct Laser {
        double startTime = 1.0;
        int shots = 2;
        float reach = 64.0f;
    } laser;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const ClubFightersTuning& t) {
    qel::require(t.walkAway.range < t.walk.toRange && t.walk.toRange < t.walkAway.throwRange,
                 "the Cogsmith's ranges nest: walk away, walk to, throw");
    qel::require(t.whip.turnAfter < t.whip.time && t.death.liftTime <= t.death.time,
                 "a whip notices the hero behind before it ends; the lift ends before death");
    qel::require(
        t.idle.time < t.releaseDelay,
        "the Defender opens the fight alone: its idle ends before the other two are loose");
    return true;
}
static_assert(ordered(ClubFightersTuning{}));

// An arena rectangle in world pixels.
struct ArenaRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class Cogsmith : public Actor {
public:
    const ClubFightersTuning& tuning() const { return tuning_; }

    Cogsmith(float left, float top, float right, float bottom,
             const ClubFightersTuning& tuning = {});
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
    std::int32_t health = 0;       // tuning().maxHitPoints once built
    double waitTime = 0.0;
    Sprite* sprite = nullptr;
    std::unique_ptr<SoundInstance> explosionLoop;

private:
    ClubFightersTuning tuning_;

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
    const ClubFightersTuning& tuning() const { return tuning_; }

    Cog(float x, float y, Facing throwFacing = Facing::None, const ClubFightersTuning& tuning = {});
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

private:
    ClubFightersTuning tuning_;
};

class OliviaNinjaJohn : public Actor {
public:
    const ClubFightersTuning& tuning() const { return tuning_; }

    OliviaNinjaJohn(float left, float top, float right, float bottom,
                    const ClubFightersTuning& tuning = {});
    ~OliviaNinjaJohn() override;

    void init() override;
    void release(double delay) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // Her facing never changes from None: always the "Olivia/Right/" pictures.
    void playOliviaAnimation(const std::string& name);

    State wait, jumpUp, jumping, grab, crawl, throwStar, fall, land, stand, dying, dead;

    bool defeated = false;
    std::int32_t health = 0; // tuning().maxHitPoints once built
    double waitTime = 0.0;
    Sprite* sprite = nullptr;
    ArenaRect arena;
    std::unique_ptr<SoundInstance> explosionLoop;

private:
    ClubFightersTuning tuning_;

    State* crawlStep(double dt);
};

class DefenderOneOhTwo : public Actor {
public:
    const ClubFightersTuning& tuning() const { return tuning_; }

    DefenderOneOhTwo(float left, float top, float right, float bottom,
                     const ClubFightersTuning& tuning = {});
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
    std::int32_t health = 0; // tuning().maxHitPoints once built
    Sprite* sprite = nullptr;
    bosskit::Jump flight; // the jump in progress (its state is `jump`)
    ArenaRect arena;
    std::unique_ptr<SoundInstance> explosionLoop;

private:
    ClubFightersTuning tuning_;

    void faceHero();
    State* laserStep();
};
