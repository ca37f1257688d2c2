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
// pilot read them there too, so a number changed here is followed everywhere.
struct FactoryBossTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double descendTime = 3.0;
    double openSidesTime = 1.5;
    double chargeCueTime = 0.2;
    double laserChargeTime = 1.5;
    double laserTime = 5.0;          // the beams' sweep, the longest phase
    double shakeTime = 0.5;          // before the drop into the bounces
    double centreShotInterval = 0.3; // between two shots of the centre gun
    double centreFireEndTime = 0.25;
    double wreckTime = 6.0;
    double dyingTime = 1.4;
    double deadTime = 0.25;
    double finishedTime = 5.5;
    double readyTime = 0.1;

    // The centre gun's balls: their life in seconds, their speeds along the launch angle (px/s) and
    // their fall (px/s²).
    double centreShotLife = 9.0;
    float centreShotSpeedX = 110.0f;
    float centreShotSpeedY = 200.0f;
    float shotGravity = 400.0f;
    // The death volley: deathShots balls that live 5 to 7 s, thrown up at 180 to 300 px/s and
    // sideways at up to 100 px/s either way.
    int deathShots = 10;
    double deathShotLife = 5.0;
    double deathShotLifeSpread = 2.0;
    double deathShotSpreadX = 200.0;
    double deathShotCentreX = 100.0;
    double deathShotSpeedY = -180.0;
    double deathShotSpreadY = 120.0;

    // The orb's own moves, in px/s (falls in px/s²).
    float recentreSpeed = 20.0f;
    float chargeTopSpeed = 100.0f; // drifting while the beams charge
    float laserTopSpeed = 70.0f;   // drifting while the beams sweep
    double laserPush = 50.0;       // the sweep's push, times a sum of two cosines
    float bounceMinSpeedX = 40.0f; // the bouncing that follows the sweep
    float bounceSpeedY = 150.0f;
    float bounceGravity = 300.0f;
    int floorBounces = 3;             // floor hits before it rises to the centre gun
    float centreDriftSpeed = 50.0f;   // as the centre gun opens
    double chaseAcceleration = 180.0; // towards the hero under the centre gun
    float chaseTopSpeed = 140.0f;
    int centreShots = 4;           // balls of the centre gun per round
    float deathFallSpeed = 100.0f; // the wreck drops from above the arena
    float deathGravity = 400.0f;
    float maxFallSpeed = 400.0f;

    // Hits to wreck it.
    std::int32_t maxHitPoints = 16;
    // The fight starts when the hero stands wakeGap px inside the arena's left wall.
    float wakeGap = 48.0f;
    // The orb turns back wallGap px inside the arena's walls, keeping of its sideways speed (and
    // turning it) wallBounceFloat while it floats and opens up, wallBounceLaser in the sweep,
    // wallBounceShake in the shake, wallBounceBouncing in its floor bounces and
    // wallBounceChase under the centre gun.
    float wallGap = 32.0f;
    float wallBounceFloat = -1.0f;
    float wallBounceLaser = -0.5f;
    float wallBounceShake = -0.9f;
    float wallBounceBouncing = -0.7f;
    float wallBounceChase = -0.6f;
    // Its centre meets the floor floorGap px above the floor line in its bounces (and as the
    // dying wreck), wreckFloorGap px above it as the wreck; the dying fall and the wreck keep
    // deathFallBounce and wreckBounce of their speed (reversed) on meeting it.
    float floorGap = 16.0f;
    float wreckFloorGap = 24.0f;
    float deathFallBounce = -0.5f;
    float wreckBounce = -0.3f;
    // The beaten orb shoots up under deathRiseGravity px/s² (negative: up) to deathRiseHeight px
    // above the top line, then falls from there until deathFallLine px below the top line,
    // where it spills its volley.
    float deathRiseGravity = -400.0f;
    float deathRiseHeight = 112.0f;
    float deathFallLine = 16.0f;

    // The side beams rest beamAngle degrees off the vertical (the left one turned to the right of
    // it, the right one mirrored) and sweep beamSweep degrees either way about it at
    // beamSweepRate rad/s.
    float beamAngle = 20.0f;
    double beamSweep = 22.5;
    double beamSweepRate = 1.2;
    // The hatch's four launch directions, in degrees (y down: all point upward), shuffled before
    // every round of the centre gun.
    float launchAngles[4] = {-45.0f, -67.5f, 225.0f, 247.5f};
    // How far above its resting place the machine hangs before it descends.
    float hangHeight = 128.0f;
};

// What the fight relies on, checked on any record (the shipped one at compile time).
constexpr bool ordered(const FactoryBossTuning& t) {
    qel::require(t.chargeCueTime < t.laserChargeTime && t.shakeTime < t.laserTime,
                 "the beams sweep longest: the charge warning and the shake are shorter");
    qel::require(t.centreFireEndTime <= t.centreShotInterval,
                 "the hatch shuts no later than another shot would have come");
    qel::require(t.floorBounces >= 1 && t.centreShots <= 4,
                 "it bounces at least once, and the hatch has four launch angles");
    qel::require(t.wallBounceLaser < 0.0f && t.wallBounceShake < 0.0f &&
                     t.wallBounceBouncing < 0.0f && t.wallBounceChase < 0.0f &&
                     t.wallBounceFloat < 0.0f,
                 "a wall always turns the orb back into the arena");
    qel::require(t.deathFallBounce < 0.0f && t.deathFallBounce > -1.0f && t.wreckBounce < 0.0f &&
                     t.wreckBounce > -1.0f,
                 "the wreck's bounces die down");
    qel::require(t.deathRiseGravity < 0.0f, "the beaten orb rises before it falls");
    qel::require(t.launchAngles[0] > -180.0f && t.launchAngles[0] < 0.0f &&
                     t.launchAngles[1] > -180.0f && t.launchAngles[1] < 0.0f &&
                     t.launchAngles[2] > 180.0f && t.launchAngles[2] < 360.0f &&
                     t.launchAngles[3] > 180.0f && t.launchAngles[3] < 360.0f,
                 "every ball of the hatch leaves upward");
    qel::require(t.beamAngle - t.beamSweep > -90.0 && t.beamAngle + t.beamSweep < 90.0,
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
    // Directions of the four centre shots (radians, y down, from the record's launchAngles),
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
