// The mansion boss: an armoured warrior who waits behind a window above its arena, leaps through
// the glass when the hero walks in and fights in two phases. With a spear it paces and thrusts
// at a hero who comes close; at half strength it plants the spear in the middle of the floor,
// where it keeps sending ball lightning both ways, and goes on with a sword, throwing volleys of
// swords. The map object's rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <cstdint>
#include <memory>
#include <string>

class HopliteSpear;
class SoundInstance;
class Sprite;

enum HopliteWeapon : std::int32_t {
    HopliteWeaponNone = 0,
    HopliteWeaponSpear = 1,
    HopliteWeaponSword = 2
};

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere. Times are in
// seconds from the start of the state they name, distances in px, speeds in px/s, accelerations
// in px/s², angles in degrees. The fight's own numbers come first, then one block per move.
struct HopliteTuning {
    // Hits to beat him.
    std::int32_t maxHitPoints = 20;
    // His walk, with the spear and on his way to the middle: he sets off at driftSpeed gathering
    // acceleration (with the sword too), up to topSpeed.
    struct Walk {
        float driftSpeed = 10.0f;
        float acceleration = 50.0f;
        float topSpeed = 130.0f;
    } walk;

    // The wake: he waits windowHeight over the floor until the hero is wakeReach past the
    // middle; then the arena stays locked for lockTime before he looks for lookTime and crouches
    // for crouchTime.
    struct Wake {
        float windowHeight = 80.0f;
        float wakeReach = 128.0f;
        double lockTime = 1.2;
        double lookTime = 2.1;
        double crouchTime = 0.8;
    } wake;

    // The leap through the glass onto the hero, in flightTime, rise over where he stood; he
    // lands for landTime and arms for armTime.
    struct Leap {
        float rise = 40.0f;
        double flightTime = 1.0;
        double landTime = 0.5;
        double armTime = 0.5;
    } leap;

    // The spear walk: he keeps wallGap from the walls, and once it has lasted time he thrusts at a
    // hero within thrustRange.
    struct SpearWalk {
        double time = 0.5;
        float wallGap = 16.0f;
        float thrustRange = 80.0f;
    } spearWalk;

    // The thrust, for time, braking his walk by brake of his speed a second; then he steps at once
    // at nearStepSpeed toward a hero within nearStepRange, or sets off toward one further away
    // gathering farAcceleration.
    struct Thrust {
        double time = 2.0;
        float brake = 2.0f;
        float nearStepRange = 96.0f;
        float nearStepSpeed = 60.0f;
        float farAcceleration = 45.0f;
    } thrust;

    // The plant: at hitPoints left he walks to offset right of the arena's middle, strikes his
    // spear into the floor over strikeTime, recovers for recoverTime and goes on with the sword.
    struct Plant {
        std::int32_t hitPoints = 10;
        float offset = 40.0f;
        double strikeTime = 1.5;
        double recoverTime = 1.0;
    } plant;

    // The planted spear: it is struck in for strikeTime, then over and over it electrifies for
    // electrifyTime and charges for chargeTime, sends a ball of lightning each way along the
    // floor at ballSpeed, and cools down for cooldownTime.
    struct PlantedSpear {
        double strikeTime = 3.0;
        double electrifyTime = 0.05;
        double chargeTime = 0.75;
        double cooldownTime = 2.0;
        float ballSpeed = 100.0f;
    } plantedSpear;

    // The sword walk, for time, up to topSpeed, keeping wallGap from the walls.
    struct SwordWalk {
        double time = 2.0;
        float topSpeed = 50.0f;
        float wallGap = 32.0f;
    } swordWalk;

    // The sword volley: after time he throws swords swords at speed along a fan that opens from
    // straight up toward his facing, fanStep degrees between swords and each up to fanJitter
    // degrees further at random (of which only the sideways share is kept), thrown up at speedY
    // less up to speedSpreadY; then he recovers for recoverTime.
    struct SwordThrow {
        double time = 0.5;
        int swords = 3;
        float speed = 200.0f;
        float fanStep = 22.5f;
        float fanJitter = 11.25f;
        float speedY = 180.0f;
        float speedSpreadY = 50.0f;
        double recoverTime = 2.0;
    } swordThrow;

    // A thrown sword falls at gravity; it hangs at the top of its arc for hoverTime, stays stuck
    // in the floor for stuckTime and sinks away over sinkTime.
    struct ThrownSword {
        float gravity = 300.0f;
        double hoverTime = 3.0;
        double stuckTime = 5.0;
        double sinkTime = 1.0;
    } thrownSword;

    // The death: he is lifted and explodes for time.
    struct Death {
        double time = 1.4;
    } death;
};

// What the fight relies on, checked on any record (the shipped one at compile time).
constexpr bool ordered(const HopliteTuning& t) {
    qel::require(0 < t.plant.hitPoints && t.plant.hitPoints < t.maxHitPoints,
                 "the sword phase comes between the first blow and the last");
    qel::require(t.walk.acceleration > 0.0f && t.walk.topSpeed > 0.0f,
                 "his walk gathers speed the way he heads: he reaches the spear's spot, and the "
                 "fight goes on to its end");
    qel::require(t.swordWalk.topSpeed < t.walk.topSpeed, "the sword slows him");
    qel::require(t.spearWalk.thrustRange <= t.thrust.nearStepRange,
                 "a hero still within a thrust's reach when it ends is stepped at at once, not "
                 "walked up to from a stand");
    qel::require(t.swordThrow.fanStep * static_cast<float>(t.swordThrow.swords - 1) +
                         t.swordThrow.fanJitter <
                     90.0f,
                 "the swords' fan stays above level: none is thrown back at the floor");
    qel::require(t.thrownSword.gravity > 0.0f,
                 "a thrown sword turns at the top of its arc and falls to stick in the floor");
    return true;
}
static_assert(ordered(HopliteTuning{}));

class Hoplite : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 923791822u;

    explicit Hoplite(const Tilemap::MapObject& object, const HopliteTuning& tuning = {});
    ~Hoplite() override;

    const HopliteTuning& tuning() const { return tuning_; }

    void init() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "Hoplite/Spawn/<name>" without a weapon, else "Hoplite/<Spear|Sword>/<Left|Right>/<name>".
    void playAnimation(const std::string& name);
    // The enter of the leap: glass, smoke and the flight's end points.
    void leapIn();
    // One step of the leap; true on the step that lands.
    bool updateLeap(double dt);
    State* updateSpearWalk(double dt);
    State* updateSwordWalk(double dt);
    State* throwSwords();
    State* updateStrike();

    State waitState;
    State lock;
    State look;
    State crouch;
    State leap;
    State land;
    State arm;
    State spearWalk;
    State spearAttack;
    State toCentre;
    State strike;
    State strikeRecover;
    State swordThrow;
    State throwRecover;
    State swordWalk;
    State dying;
    State dead;
    State unusedStates[4]; // never entered

    std::int32_t hitPoints = 0; // tuning().maxHitPoints once built
    float velocityX = 0.0f;
    float accelerationX = 0.0f;
    double leapTime = 0.0;
    double leapDuration = 0.0;
    float leapApexY = 0.0f;
    float leapStartX = 0.0f;
    float leapStartY = 0.0f;
    float leapTargetX = 0.0f;
    float leapTargetY = 0.0f;
    std::int32_t weapon = HopliteWeaponNone;
    HopliteSpear* spear = nullptr; // owned by the scene
    Sprite* sprite = nullptr;
    std::unique_ptr<SoundInstance> explosionLoop;

private:
    HopliteTuning tuning_;

    // The arrival: the wait, the look, the leap in and arming.
    void buildArrival();
    // The fight: spear walks and attacks, the sword strikes and throws.
    void buildFight();
    // The defeat.
    void buildDefeat();

    float centre() const { return (arenaLeft + arenaRight) * 0.5f; }
    float heroX() const;
    void smokePuff(float px, float py);
    void faceAndDrift(bool right, float speed, float acceleration);
};

// The planted spear: electrifies over and over, each time sending a ball of lightning along the
// floor to each side.
class HopliteSpear : public Actor {
public:
    const HopliteTuning& tuning() const { return tuning_; }

    HopliteSpear(Facing facing, float arenaLeft, float arenaTop, float arenaRight,
                 float arenaBottom, float x, float y, const HopliteTuning& tuning = {});
    ~HopliteSpear() override;

    void init() override;
    // "Hoplite/Weapons/Spear/<Left|Right>/<name>".
    void playAnimation(const std::string& name);

    State unusedState; // never entered
    State strike;
    State electrify;
    State charge;
    State cooldown;
    Sprite* sprite = nullptr;
    float arenaLeft = 0.0f;
    float arenaTop = 0.0f;
    float arenaRight = 0.0f;
    float arenaBottom = 0.0f;

private:
    HopliteTuning tuning_;
};

// A ball of lightning rolling along the floor (plantedSpear.ballSpeed) until it leaves the arena.
class BallLightning : public Actor {
public:
    const HopliteTuning& tuning() const { return tuning_; }

    BallLightning(Facing facing, float x, float y, float arenaLeft, float arenaTop,
                  float arenaRight, float arenaBottom, const HopliteTuning& tuning = {});

    void init() override;
    void update(double dt) override;

    Sprite* sprite = nullptr;
    float arenaLeft = 0.0f;
    float arenaTop = 0.0f;
    float arenaRight = 0.0f;
    float arenaBottom = 0.0f;

private:
    HopliteTuning tuning_;
};

// A thrown sword: flies up bouncing off walls, hangs at the top of its arc, falls point first,
// sticks in the floor and sinks away. One blow destroys it.
class HopliteSword : public Actor {
public:
    const HopliteTuning& tuning() const { return tuning_; }

    HopliteSword(float velocityY, float x, float y, float velocityX,
                 const HopliteTuning& tuning = {});
    ~HopliteSword() override;

    void init() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State fly;
    State hover;
    State fall;
    State stuck;
    State sink;
    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;

private:
    HopliteTuning tuning_;

    std::string sidePath(const char* name) const;
};

class HopliteFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
