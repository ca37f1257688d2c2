// The boss of the construction site: a worker who falls into a walled arena, locks it, and then
// throws a hammer at the hero from a distance or, when the hero comes close, ducks and leaps
// away scattering bouncing hammers. Beaten, he stops the stage clock, makes the hero kneel and
// finally reopens the arena. The map object's rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct ConstructionWorkerTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double introLandingTime = 2.0;
    double regroupTime = 1.5;
    double crouchTime = 0.5;
    double dyingTime = 1.4;
    double explodedTime = 0.25;
    double throwHammerTime = 0.4;
    // His fall in and his leap end on the floor line after landLongest when they have not met
    // the floor (a fall too slow to come down).
    double landLongest = 3.0;

    // Speeds in px/s, falls in px/s².
    float fallInSpeedX = 100.0f; // dropping into the arena, leftwards
    float fallInSpeedY = 200.0f;
    float fallInGravity = 700.0f;
    float throwSpeed = 350.0f; // a hammer thrown level at the hero
    float leapSpeedX = 140.0f;
    float leapSpeedY = 280.0f;
    float leapGravity = 600.0f;
    float scatterGravity = 500.0f;
    // The knock of his defeat: a slow drift away from the hero, a small hop and a slow fall.
    float defeatDriftSpeed = 5.0f;
    float defeatHopSpeed = 60.0f;
    float defeatGravity = 100.0f;
    // How long a hit shields him from the next, and the last one while he goes down; how long a
    // hit flashes him, and the last one.
    double hurtTime = 0.2;
    double beatenShieldTime = 2.0;
    double hurtFlashTime = 0.2;
    double beatenFlashTime = 2.0;
    int maxHitPoints = 16;
    // He falls in once the hero is fallInReach px past the arena's left edge. He ducks and leaps
    // once the hero comes within crouchRange px; otherwise he throws, every other hammer
    // highThrowHeight px over the floor and the others lowThrowHeight, from throwReach px ahead.
    double fallInReach = 41.0;
    float crouchRange = 64.0f;
    float highThrowHeight = 32.0f;
    float lowThrowHeight = 8.0f;
    float throwReach = 32.0f;
    // A thrown hammer slows toward hammerCruiseSpeed px/s, closing hammerSlowing of the gap a
    // second. A leap scatters one bouncing hammer for each row here, thrown {sideways, up} in
    // px/s toward the hero; each explodes after hammerBounces floor bounces.
    float hammerCruiseSpeed = 100.0f;
    float hammerSlowing = 2.0f;
    float scatterThrows[3][2] = {{30, -300}, {110, -400}, {190, -500}};
    std::int32_t hammerBounces = 3;
};
// A throw slows to its cruise; the high throw flies over the low one.
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const ConstructionWorkerTuning& t) {
    qel::require(t.hammerCruiseSpeed < t.throwSpeed,
                 "a thrown hammer leaves faster than it cruises");
    qel::require(t.lowThrowHeight < t.highThrowHeight, "the low throw under the high one");
    qel::require(t.fallInGravity > 0.0f && t.leapGravity > 0.0f,
                 "his fall in and his leap come down to the floor");
    return true;
}
static_assert(ordered(ConstructionWorkerTuning{}));

class ConstructionWorker : public Actor, public bosskit::Arena {
public:
    explicit ConstructionWorker(const Tilemap::MapObject& object,
                                const ConstructionWorkerTuning& tuning = {});
    ~ConstructionWorker() override;

    const ConstructionWorkerTuning& tuning() const { return tuning_; }

    void init() override;
    // Silences the explosion loop.
    void onRemove() override;
    // Own motion, then the hurt timer and the state machine.
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "ConstructionWorker/Left/<name>" or ".../Right/<name>" by facing.
    void playAnimation(const std::string& name);

    State waitForHero;
    State fallIn;
    State introLanding;
    State regroup;
    State crouch;
    State leap;
    State throwHammer;
    State dying;
    State exploded;
    State defeated;

    float gravity = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;      // positive is down
    std::int32_t hitPoints = 0;  // tuning().maxHitPoints once built
    std::int32_t throwCount = 0; // its parity picks a high or a low throw
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;

private:
    ConstructionWorkerTuning tuning_;

    bool solid(float px, float py) const;
    float heroX() const;
    void landingSmoke();
    // On the floor he has met, or on the arena's floor line inside its walls when a fall the
    // record never lets land runs out of time.
    void landOnFloor();
};

// The worker's hammer: a thrown one explodes on the first solid tile; a bouncing one bounces off
// walls, floors and ceilings and explodes on the floor bounce after hammerBounces. Any hammer
// leaves play when it leaves the view.
class Hammer : public Actor {
public:
    const ConstructionWorkerTuning& tuning() const { return tuning_; }

    // It flies on its thrower's record.
    Hammer(float x, float y, float velocityX, float velocityY, float gravity, std::uint8_t bounces,
           const ConstructionWorkerTuning& tuning = {});
    ~Hammer() override;

    void init() override;
    void update(double dt) override;

    State flying;
    State exploding;

    std::uint32_t bounces = 0; // 0 thrown, 1 bouncing
    std::int32_t floorBounces = 0;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float gravity = 0.0f;
    Sprite* sprite = nullptr;

private:
    ConstructionWorkerTuning tuning_;

    bool solid(float px, float py) const;
};

class ConstructionWorkerFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
