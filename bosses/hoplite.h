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
// pilot read them there too, so a number changed here is followed everywhere.
struct HopliteTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double lockTime = 1.2;
    double lookTime = 2.1;
    double crouchTime = 0.8;
    double landTime = 0.5;
    double armTime = 0.5;
    double spearAttackTime = 2.0;
    double strikeRecoverTime = 1.0;
    double throwRecoverTime = 2.0;
    double dyingTime = 1.4;
    double spearWalkTime = 0.5;
    double swordWalkTime = 2.0;
    double throwSwordsTime = 0.5;
    double strikeTime = 1.5;
    double spearStrikeTime = 3.0;
    double spearElectrifyTime = 0.05;
    double spearChargeTime = 0.75;
    double spearCooldownTime = 2.0;
    double ballHoverTime = 3.0;
    double ballStuckTime = 5.0;
    double ballSinkTime = 1.0;

    // Speeds in px/s, accelerations in px/s².
    float walkTopSpeed = 130.0f; // with the spear, and on the way to the centre
    float swordWalkTopSpeed = 50.0f;
    float nearStepSpeed = 60.0f;       // a step at once towards a hero within 96 px
    float farWalkAcceleration = 45.0f; // or a walk that gathers speed
    // The thrown swords: thrownSwords of them, swordSpeed px/s along a fan that opens from
    // straight up toward his facing, swordFanStep degrees between swords and each up to
    // swordFanJitter degrees further at random (of which only the sideways share is kept), thrown
    // up at swordSpeedY less up to swordSpeedSpreadY px/s, falling at swordGravity.
    int thrownSwords = 3;
    float swordSpeed = 200.0f;
    float swordFanStep = 22.5f;
    float swordFanJitter = 11.25f;
    float swordSpeedY = 180.0f;
    float swordSpeedSpreadY = 50.0f;
    float swordGravity = 300.0f;
    // He takes maxHitPoints blows; at swordPhaseAt left he plants the spear plantOffset px right
    // of the arena's middle and goes on with the sword.
    std::int32_t maxHitPoints = 20;
    std::int32_t swordPhaseAt = 10;
    float plantOffset = 40.0f;
    // He waits windowHeight px over the floor until the hero is wakeReach px past the middle, then
    // leaps at him in leapFlightTime s, leapRise px over where he stood.
    float windowHeight = 80.0f;
    float wakeReach = 128.0f;
    float leapRise = 40.0f;
    double leapFlightTime = 1.0;
    // On the move: he sets off at driftSpeed px/s gathering walkAcceleration px/s², keeps
    // wallGap px from the walls with the spear and swordWallGap px with the sword, thrusts at a
    // hero within thrustRange px, steps at once toward one within nearStepRange px after a
    // thrust, and brakes a thrust by thrustBrake of his speed a second.
    float driftSpeed = 10.0f;
    float walkAcceleration = 50.0f;
    float wallGap = 16.0f;
    float swordWallGap = 32.0f;
    float thrustRange = 80.0f;
    float nearStepRange = 96.0f;
    float thrustBrake = 2.0f;
    // A ball of lightning rolls along the floor at ballSpeed px/s.
    float ballSpeed = 100.0f;
};
constexpr bool ordered(const HopliteTuning& t) {
    qel::require(0 < t.swordPhaseAt && t.swordPhaseAt < t.maxHitPoints,
                 "the sword phase comes between the first blow and the last");
    qel::require(t.swordWalkTopSpeed < t.walkTopSpeed, "the sword slows him");
    qel::require(t.swordFanStep * static_cast<float>(t.thrownSwords - 1) + t.swordFanJitter < 90.0f,
                 "the swords' fan stays above level: none is thrown back at the floor");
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

// A ball of lightning rolling along the floor (ballSpeed) until it leaves the arena.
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
