// The factory's machine boss: an armoured orb hanging from a crane rig, with a centre hatch and
// two side doors. When the hero walks in it lowers itself into the arena, then floats along the
// arena's top line and repeats one cycle: the side doors open and two laser beams sweep the floor,
// it shakes, drops and bounces off the floor a few times, and back at the top line it fires
// bouncing tech balls from its hatch in a shuffled fan. Beaten, it shoots up, falls back spilling
// a volley of balls, crashes to the floor and explodes, which ends the fifth stage's clock.
// The map object's rectangle is the arena: its top edge is the line the orb floats on, its bottom
// edge the floor line.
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
// pilot read them there too, so a number changed here is followed everywhere. Times are in
// seconds from the start of the state they name, distances in px, speeds in px/s, accelerations
// in px/s² (y down), angles in degrees. The fight's own numbers come first, then one block per
// move; a wallBounce is the share of its sideways speed the orb keeps (turned) off a wall in that
// move.
struct FactoryBossTuning {
    // Hits to wreck it.
    std::int32_t maxHitPoints = 16;
    // The fight starts when the hero stands wakeGap inside the arena's left wall.
    float wakeGap = 48.0f;
    // The orb turns back wallGap inside the arena's walls; its centre meets the floor floorGap
    // above the floor line (in its bounces and as the dying wreck).
    float wallGap = 32.0f;
    float floorGap = 16.0f;
    // Its fall is held to maxFallSpeed either way.
    float maxFallSpeed = 400.0f;
    // Every ball it throws falls at shotGravity.
    float shotGravity = 400.0f;

    // The intro: it hangs hangHeight above its resting place, lowers itself over descendTime and
    // is ready readyTime later.
    struct Intro {
        float hangHeight = 128.0f;
        double descendTime = 3.0;
        double readyTime = 0.1;
    } intro;

    // The float on the top line: back to the centre at recentreSpeed, then the side doors open
    // over openSidesTime. Its wallBounce holds here and while the beams charge.
    struct Floating {
        float recentreSpeed = 20.0f;
        double openSidesTime = 1.5;
        float wallBounce = -1.0f;
    } floating;

    // The charge: a warning of cueTime, then the beams charge (at rest, see laser.beamAngle) over
    // time while its drift is held to topSpeed.
    struct Charge {
        double cueTime = 0.2;
        double time = 1.5;
        float topSpeed = 100.0f;
    } charge;

    // The laser: the side beams rest beamAngle off the vertical (the left one turned to the right
    // of it, the right one mirrored) and sweep sweep either way about it at sweepRate rad/s for
    // time, the longest phase; its drift is pushed by push times a sum of two cosines, held to
    // topSpeed.
    struct Laser {
        double time = 5.0;
        float topSpeed = 70.0f;
        double push = 50.0;
        float beamAngle = 20.0f;
        double sweep = 22.5;
        double sweepRate = 1.2;
        float wallBounce = -0.5f;
    } laser;

    // The shake before the drop into the bounces, for time.
    struct Shake {
        double time = 0.5;
        float wallBounce = -0.9f;
    } shake;

    // The bounces: thrown up at speedY, sideways at minSpeedX at least, under gravity; after
    // floorHits floor hits it rises back to the top line for the centre gun.
    struct Bounce {
        float minSpeedX = 40.0f;
        float speedY = 150.0f;
        float gravity = 300.0f;
        int floorHits = 3;
        float wallBounce = -0.7f;
    } bounce;

    // The centre gun: the orb drifts on at driftSpeed as its hatch opens, then chases the hero
    // (chaseAcceleration, up to chaseTopSpeed) and fires shots balls, interval apart, shutting
    // endTime after the last. Each ball lives shotLife, launched at shotSpeedX and shotSpeedY
    // along one of the hatch's four launchAngles (0 right, 90 straight down: all point upward),
    // shuffled before every round.
    struct CentreFire {
        float driftSpeed = 50.0f;
        double chaseAcceleration = 180.0;
        float chaseTopSpeed = 140.0f;
        int shots = 4;
        double interval = 0.3;
        double endTime = 0.25;
        double shotLife = 9.0;
        float shotSpeedX = 110.0f;
        float shotSpeedY = 200.0f;
        float launchAngles[4] = {-45.0f, -67.5f, 225.0f, 247.5f};
        float wallBounce = -0.6f;
    } centreFire;

    // The death: the beaten orb shoots up under riseGravity (negative: up) to riseHeight above
    // the top line, falls from there at fallSpeed under gravity until fallLine below the top
    // line, where it spills its volley and keeps fallBounce of its speed (reversed). The rise and
    // the fall each end after longest at most, at the line they make for (a pull or a cap too
    // weak to bring it there in time).
    struct Death {
        float riseGravity = -400.0f;
        float riseHeight = 112.0f;
        float fallSpeed = 100.0f;
        float gravity = 400.0f;
        float fallLine = 16.0f;
        float fallBounce = -0.5f;
        double longest = 2.0;
    } death;

    // The death volley: shots balls that live life to life + lifeSpread, thrown sideways at
    // spreadX times a draw less centreX, and at speedY less spreadY times a draw.
    struct Volley {
        int shots = 10;
        double life = 5.0;
        double lifeSpread = 2.0;
        double spreadX = 200.0;
        double centreX = 100.0;
        double speedY = -180.0;
        double spreadY = 120.0;
    } volley;

    // The wreck: it lies floorGap above the floor line, keeping bounce of its speed (reversed)
    // off it, for time; then it burns for dyingTime, is gone deadTime later and leaves the
    // arena after finishedTime.
    struct Wreck {
        double time = 6.0;
        float floorGap = 24.0f;
        float bounce = -0.3f;
        double dyingTime = 1.4;
        double deadTime = 0.25;
        double finishedTime = 5.5;
    } wreck;
};

// What the fight relies on, checked on any record (the shipped one at compile time).
constexpr bool ordered(const FactoryBossTuning& t) {
    qel::require(t.charge.cueTime < t.charge.time && t.shake.time < t.laser.time,
                 "the beams sweep longest: the charge warning and the shake are shorter");
    qel::require(t.centreFire.endTime <= t.centreFire.interval,
                 "the hatch shuts no later than another shot would have come");
    qel::require(t.bounce.floorHits >= 1 && t.centreFire.shots <= 4,
                 "it bounces at least once, and the hatch has four launch angles");
    qel::require(t.laser.wallBounce < 0.0f && t.shake.wallBounce < 0.0f &&
                     t.bounce.wallBounce < 0.0f && t.centreFire.wallBounce < 0.0f &&
                     t.floating.wallBounce < 0.0f,
                 "a wall always turns the orb back into the arena");
    qel::require(t.death.fallBounce < 0.0f && t.death.fallBounce > -1.0f && t.wreck.bounce < 0.0f &&
                     t.wreck.bounce > -1.0f,
                 "the wreck's bounces die down");
    qel::require(t.death.riseGravity < 0.0f && t.death.gravity > 0.0f && t.maxFallSpeed > 0.0f,
                 "the beaten orb rises, then falls back to spill its volley");
    qel::require(t.centreFire.launchAngles[0] > -180.0f && t.centreFire.launchAngles[0] < 0.0f &&
                     t.centreFire.launchAngles[1] > -180.0f &&
                     t.centreFire.launchAngles[1] < 0.0f && t.centreFire.launchAngles[2] > 180.0f &&
                     t.centreFire.launchAngles[2] < 360.0f &&
                     t.centreFire.launchAngles[3] > 180.0f && t.centreFire.launchAngles[3] < 360.0f,
                 "every ball of the hatch leaves upward");
    qel::require(t.laser.beamAngle - t.laser.sweep > -90.0 &&
                     t.laser.beamAngle + t.laser.sweep < 90.0,
                 "the sweeping beams always reach down to the floor");
    return true;
}
static_assert(ordered(FactoryBossTuning{}));

class FactoryBoss : public Actor, public bosskit::Arena {
public:
    // The fight's dice are seeded from the whole seconds of the speed-run clock times this.
    static constexpr std::uint32_t SeedFactor = 57005u;
    // The stage this boss ends; its time goes to this slot of the run's stage times.
    static constexpr std::size_t StageIndex = 4;

    explicit FactoryBoss(const Tilemap::MapObject& object, const FactoryBossTuning& tuning = {});
    ~FactoryBoss() override;

    const FactoryBossTuning& tuning() const { return tuning_; }

    void init() override;
    // Stops the looping sounds when the stage takes the boss out of play.
    void onRemove() override;
    // The state machine, then the float: bob phase, velocity and gravity.
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // The seed for a clock reading in seconds: its whole seconds times SeedFactor (wrapping), or
    // SeedFactor itself when that product is 0, since xorshift turns a zero seed only into zeros.
    static std::uint32_t seedFromClock(double seconds);

    float mid() const { return (arenaLeft + arenaRight) / 2.0f; }

    std::int32_t hitPoints = 0;

    State wait;
    State descend;
    State ready;
    State recentre;
    State openSides;
    State chargeCue;
    State laserCharge;
    State laser;
    State shake;
    State bounce;
    State centreFire;
    State deathRise;
    State deathFall;
    State wreck;
    State dying;
    State dead;
    State finished;

    std::unique_ptr<SoundInstance> explosionLoop;
    std::unique_ptr<SoundInstance> laserLoop;
    Sprite* baseSprite = nullptr;
    Sprite* centreDoor = nullptr;
    Sprite* leftDoor = nullptr;
    Sprite* rightDoor = nullptr;
    Sprite* leftLaser = nullptr;
    Sprite* rightLaser = nullptr;
    ParticleEmitter sparks;
    ParticleEmitter laserSmoke;
    ParticleEmitter trailSmoke;
    // Directions of the four centre shots (radians, y down, from the record's
    // centreFire.launchAngles),
    // reordered by every shuffle.
    float launchAngles[4] = {};
    double laserPhase = 0.0;
    // Shots fired, or floor bounces counted, in the current phase.
    std::int32_t shotCount = 0;
    double sparkTimer = 0.0;
    double bobPhase = 0.0;
    float velocityX = 0.0f;
    float velocityY = 0.0f; // positive is down
    float gravity = 0.0f;

private:
    FactoryBossTuning tuning_;
    void buildFightStates();
    void buildDeathStates();
    // Holds the orb on the top line with a 2-px bob.
    void bob();
    // Turns the horizontal drift back at the arena's inner walls (wallGap px in); `atEquality` also
    // bounces when exactly on the wall line. True when it bounced.
    bool wallBounce(float factor, bool atEquality);
    void shuffleLaunchAngles();
    void centreShot();
    void deathVolley();
    double nextUnit();
    // The flash of the four machine sprites.
    void flashMachine(double seconds);
    void shakeCamera(double seconds, double speed, double amplitude);
};

class FactoryBossFactory : public EntityFactory {
public:
    // The object's rectangle is the arena; see the definition for what a stage must give it.
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
