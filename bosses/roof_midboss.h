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
// pilot read them there too, so a number changed here is followed everywhere. Times are in
// seconds from the start of the state they name, distances in px, speeds in px/s, accelerations
// in px/s² (y down), angles in degrees. The fight's own numbers come first, then one block per
// move.
struct RoofMidbossTuning {
    // Hits the bare carriage takes once the chain is gone (the blade's are collapse's).
    std::int32_t maxHitPoints = 8;
    // A hit on the blade or the carriage flashes what was hit for flashTime and shields the crane
    // for hurtTime.
    double flashTime = 0.3;
    double hurtTime = 0.3;

    // Its rail hangs height above the arena's floor line; the carriage turns endGap inside either
    // edge of the arena. At a rail end a carriage faster than hardSpeed is thrown back at
    // rebound; a slower one keeps bounce of its speed (negative: it turns).
    struct Rail {
        float height = 96.0f;
        float endGap = 24.0f;
        float hardSpeed = 10.0f;
        float rebound = 100.0f;
        float bounce = -0.8f;
    } rail;

    // The wake: it waits waitGap beyond the arena's right edge until the hero walks wakeGap into
    // the arena, and arrives over arriveTime.
    struct Wake {
        float waitGap = 48.0f;
        float wakeGap = 24.0f;
        double arriveTime = 1.0;
    } wake;

    // The slide in along its rail to the middle, eased, over time. The rail sparks under it from
    // sparksFrom in the slide until sparksTo or the slide's end, whichever comes first: at the
    // defaults sparksTo lies past time, so the sparks run on to the end of the slide (and one
    // step past it). Then it settles for settleTime.
    struct SlideIn {
        double time = 3.0;
        double sparksFrom = 1.8;
        double sparksTo = 3.5;
        double settleTime = 2.0;
    } slideIn;

    // The chain let down over time, eased in and out, its links chainSpacing apart.
    struct Lower {
        double time = 2.0;
        double chainSpacing = 16.0;
    } lower;

    // The swing: the carriage is drawn away from the hero by pull of the distance per s², the
    // chain's angle swings by amplitude half-turns at rate rad/s plus ripple half-turns at
    // rippleRate rad/s.
    struct Swing {
        float pull = 0.25f;
        double amplitude = 0.72;
        double rate = 0.8;
        double ripple = 0.25;
        double rippleRate = 1.2;
    } swing;

    // The collapse: the blade takes bladeHitPoints, then the chain falls apart a link every
    // linkTime.
    struct Collapse {
        std::int32_t bladeHitPoints = 8;
        double linkTime = 0.1;
    } collapse;

    // The bare carriage's brake along its rail: it loses rate of its speed a second, starts
    // braking from at least fromSpeed and stands (to fire) below stopSpeed.
    struct Brake {
        float rate = 2.2f;
        float fromSpeed = 30.0f;
        float stopSpeed = 6.0f;
    } brake;

    // The fan: the carriage stands for time, then fires shots balls at speed plus up to
    // speedSpread at random, falling at gravity up to maxFall. They leave firstAngle degrees and
    // on, angleStep apart, each turned up to jitter either way at random. Each fan pushes the
    // carriage along its rail at push.
    struct Fan {
        double time = 1.0;
        int shots = 7;
        double firstAngle = -112.5;
        double angleStep = 45.0 / 7.0;
        double jitter = 5.625;
        double speed = 80.0;
        double speedSpread = 100.0;
        float gravity = 400.0f;
        float maxFall = 180.0f;
        float push = 200.0f;
    } fan;

    // The death: the killing hit flashes the carriage for flashTime and shields it for
    // shieldTime; it explodes for time, then flies off over flyOffTime.
    struct Death {
        double flashTime = 1.5;
        double shieldTime = 1.5;
        double time = 1.5;
        double flyOffTime = 2.75;
    } death;
};

// What the fight relies on, checked on any record (the shipped one at compile time).
constexpr bool ordered(const RoofMidbossTuning& t) {
    qel::require(t.slideIn.sparksFrom < t.slideIn.time && t.slideIn.sparksFrom < t.slideIn.sparksTo,
                 "the rail sparks start during the slide (they end with it or at sparksTo)");
    qel::require(t.brake.stopSpeed < t.brake.fromSpeed && t.brake.fromSpeed < t.fan.push,
                 "the brake starts above the speed at which the carriage stands, and a fan's push "
                 "is faster than either");
    qel::require(t.brake.rate > 0.0f && t.brake.stopSpeed > 0.0f,
                 "the brake slows the bare carriage until it stands to fire again");
    qel::require(t.rail.hardSpeed < t.rail.rebound && t.rail.bounce < 0.0f && t.rail.bounce > -1.0f,
                 "a rail end throws a hard carriage back and turns a soft one with less speed");
    qel::require(t.death.shieldTime > t.hurtTime,
                 "the killing hit shields the crane longer than any other");
    qel::require(t.fan.shots >= 1 && t.fan.firstAngle - t.fan.jitter > -180.0 &&
                     t.fan.firstAngle + t.fan.angleStep * (t.fan.shots - 1) + t.fan.jitter < 0.0,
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
