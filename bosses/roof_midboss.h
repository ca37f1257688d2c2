// The rooftop mid-boss: a crane carriage on a rail across the top of the arena (the map
// object's rectangle) with a chain of six ball links ending in a saw blade. It slides in, lowers
// the chain and drifts away from the hero while the chain swings. Enough hits on the blade blow
// the chain apart link by link; the bare carriage then shuttles between the rail ends firing
// fans of arcing bullets until more hits bring it down.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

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
    double slideInTime = 3.0; // the crane's slide in along its rail, eased
    // The rail sparks under it from railSparksFrom in the slide until railSparksTo or the
    // slide's end, whichever comes first: at the defaults railSparksTo lies past slideInTime, so
    // the sparks run on to the end of the slide (and one step past it).
    double railSparksFrom = 1.8;
    double railSparksTo = 3.5;
    double lowerTime = 2.0; // the chain let down, eased in and out

    // Hits: the blade takes bladeHitPoints before the chain falls apart, the bare carriage
    // maxHitPoints more.
    std::int32_t bladeHitPoints = 8;
    std::int32_t maxHitPoints = 8;

    // Where it runs: its rail hangs railHeight px above the arena's floor line; it waits
    // waitGap px beyond the right edge until the hero walks wakeGap px into the arena, and turns
    // railEndGap px inside either edge.
    float railHeight = 96.0f;
    float waitGap = 48.0f;
    float wakeGap = 24.0f;
    float railEndGap = 24.0f;
    // The links of the lowered chain hang chainSpacing px apart.
    double chainSpacing = 16.0;
    // The swing: the carriage is drawn away from the hero by swingPull of the distance per s²,
    // the chain's angle swings by swingAmplitude half-turns at swingRate rad/s plus
    // swingRipple half-turns at swingRippleRate rad/s.
    float swingPull = 0.25f;
    double swingAmplitude = 0.72;
    double swingRate = 0.8;
    double swingRipple = 0.25;
    double swingRippleRate = 1.2;

    // The fan of balls: fanShots of them, fanSpeed px/s plus up to fanSpeedSpread at random,
    // falling at fanGravity px/s² up to fanMaxFall px/s. They leave fanFirstAngle degrees and
    // on, fanAngleStep apart, each turned up to fanJitter either way at random.
    int fanShots = 7;
    double fanFirstAngle = -112.5;
    double fanAngleStep = 45.0 / 7.0;
    double fanJitter = 5.625;
    double fanSpeed = 80.0;
    double fanSpeedSpread = 100.0;
    float fanGravity = 400.0f;
    float fanMaxFall = 180.0f;
    // Each fan pushes the carriage along its rail at fanPush px/s.
    float fanPush = 200.0f;
    // The bare carriage brakes along its rail losing carriageBrake of its speed a second; it
    // starts braking from at least brakeFromSpeed px/s and stands (to fire) below
    // brakeStopSpeed px/s.
    float carriageBrake = 2.2f;
    float brakeFromSpeed = 30.0f;
    float brakeStopSpeed = 6.0f;
    // At a rail end a carriage faster than railHardSpeed px/s is thrown back at railRebound
    // px/s; a slower one keeps railBounce of its speed (negative: it turns).
    float railHardSpeed = 10.0f;
    float railRebound = 100.0f;
    float railBounce = -0.8f;
    // A hit on the blade or the carriage flashes what was hit for flashTime s and shields the
    // crane for hurtTime s; the killing hit flashes the carriage for dyingFlashTime s and
    // shields it for dyingShieldTime s.
    double flashTime = 0.3;
    double hurtTime = 0.3;
    double dyingFlashTime = 1.5;
    double dyingShieldTime = 1.5;
};

// What the fight relies on, checked on any record (the shipped one at compile time).
constexpr bool ordered(const RoofMidbossTuning& t) {
    qel::require(t.railSparksFrom < t.slideInTime && t.railSparksFrom < t.railSparksTo,
                 "the rail sparks start during the slide (they end with it or at railSparksTo)");
    qel::require(t.brakeStopSpeed < t.brakeFromSpeed && t.brakeFromSpeed < t.fanPush,
                 "the brake starts above the speed at which the carriage stands, and a fan's push "
                 "is faster than either");
    qel::require(t.railHardSpeed < t.railRebound && t.railBounce < 0.0f && t.railBounce > -1.0f,
                 "a rail end throws a hard carriage back and turns a soft one with less speed");
    qel::require(t.dyingShieldTime > t.hurtTime,
                 "the killing hit shields the crane longer than any other");
    qel::require(t.fanShots >= 1 && t.fanFirstAngle - t.fanJitter > -180.0 &&
                     t.fanFirstAngle + t.fanAngleStep * (t.fanShots - 1) + t.fanJitter < 0.0,
                 "every ball of the fan leaves upward: the fan never turns down at the hero");
    return true;
}
static_assert(ordered(RoofMidbossTuning{}));

class RoofMidboss : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 1974431495u;
    static constexpr int LinkCount = 7; // six orbs and the blade

    explicit RoofMidboss(const Tilemap::MapObject& object, const RoofMidbossTuning& tuning = {});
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
    std::int32_t bladeHitPoints = 0;
    std::int32_t hitPoints = 0;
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
