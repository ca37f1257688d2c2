// The three fighters of the club DJ's encounter: the whip-and-cog `Cogsmith` with his returning
// `Cog`, the ceiling ninja `OliviaNinjaJohn` and the hopping laser robot `DefenderOneOhTwo`.
// Each is built on the DJ's arena rectangle, waits dormant and not hittable until the DJ sets it
// loose with Actor::release, takes eight hits and sets `defeated` when it starts to die.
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
// pilot read them there too, so a number changed here is followed everywhere.
struct ClubFightersTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double whipTime = 2.0;      // then it turns and walks away
    double whipTurnAfter = 1.0; // a hero behind it is noticed from then on
    double throwFinishTime = 1.0;
    double dyingTime = 1.2;
    double walkAwayTime = 4.0;
    double jumpUpTime = 0.8;
    double jumpingTime = 0.3;
    double grabTime = 0.2;
    double throwStarTime = 1.0;
    double fallTime = 0.8;
    double landTime = 1.0;
    double standTime = 1.0;
    double cogDyingTime = 1.4;
    double idleTime = 1.6;
    double laserStartTime = 1.0;
    double throwCogTime = 0.4;
    double jumpBackTime = 0.35;
    double jumpStartTime = 0.35;

    // The Cogsmith's ranges to the hero, in px: beyond walkToRange it walks to him, within
    // walkAwayRange it walks away (and whips him if it walks into him), within whipRange of its
    // walk it whips, and beyond throwRange on its walk away it throws a cog.
    float walkToRange = 64.0f;
    float walkAwayRange = 48.0f;
    float whipRange = 56.0f;
    float throwRange = 128.0f;
    // A cog: thrown at cogSpeedX px/s forward and cogSpeedUp px/s up, braking by cogBrake px/s² and
    // falling at cogGravity px/s², its speeds capped at cogMaxSpeedX and cogMaxSpeedY px/s. It
    // keeps cogBounce of its speed off the floor, and clanks when that is over cogClankSpeed px/s.
    // It goes once cogReachX or cogReachY px from the view's centre.
    float cogSpeedX = 120.0f;
    float cogSpeedUp = 120.0f;
    float cogBrake = 40.0f;
    float cogGravity = 300.0f;
    float cogMaxSpeedX = 500.0f;
    float cogMaxSpeedY = 1000.0f;
    float cogBounce = 0.85f;
    float cogClankSpeed = 0.15f;
    float cogReachX = 200.0f;
    float cogReachY = 112.0f;
    // Olivia's star: dropped with a nudge of starSpeedY px/s, falling at starGravity px/s². She
    // crawls at twice her clamped distance to the hero (at most crawlReach px, in whole tiles) per
    // second, keeps crawlWallGap px from the walls and throws within crawlThrowRange px of him.
    float starSpeedY = 10.0f;
    float starGravity = 200.0f;
    float crawlReach = 40.0f;
    float crawlWallGap = 16.0f;
    float crawlThrowRange = 8.0f;
    // The Defender's jumps, each a distance and a rise in px and a flight time in s: a hop back
    // (taken while it has hopBackRoom px behind it), a long jump to half way to a hero beyond
    // longJumpRange, and a short jump aside (toward the room side when shortJumpRoom px are left).
    float hopBackRoom = 48.0f;
    float hopBackDistance = 48.0f;
    float hopBackRise = 32.0f;
    double hopBackTime = 0.6;
    float longJumpRange = 64.0f;
    float longJumpRise = 16.0f;
    double longJumpTime = 1.0;
    float shortJumpRoom = 80.0f;
    float shortJumpDistance = 48.0f;
    float shortJumpRise = 48.0f;
    double shortJumpTime = 0.4;
    // Laser shots per volley, and how far the laser's smoke line runs out over one shot, in px.
    int laserShots = 2;
    float laserReach = 64.0f;
    // Each fighter takes maxHitPoints blows; a blow flashes it and shields it for flashTime s. The
    // Cogsmith walks at walkSpeed px/s. A dying fighter rises dyingLift px over dyingLiftTime s.
    std::int32_t maxHitPoints = 8;
    double flashTime = 0.3;
    float walkSpeed = 80.0f;
    double dyingLift = 8.0;
    double dyingLiftTime = 0.8;
};
// The Cogsmith walks away from a hero closer than he walks toward, and whips within his walk.
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const ClubFightersTuning& t) {
    qel::require(t.walkAwayRange < t.walkToRange && t.walkToRange < t.throwRange,
                 "the Cogsmith's ranges nest: walk away, walk to, throw");
    qel::require(t.whipTurnAfter < t.whipTime && t.dyingLiftTime <= t.dyingTime,
                 "a whip notices the hero behind before it ends; the lift ends before death");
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
