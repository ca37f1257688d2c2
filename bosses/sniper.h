// The sharpshooter boss of the sixth stage. She waits in her arena, locks it and taunts, then
// leaps between two perches above the arena's sides and its top centre: aimed fans of blue
// bullets from a kneel, a falling fan thrown from the top centre, and now and then a swoop down
// beside the hero. In her second phase she turns to big shots that stop beside the hero and
// explode, and a finger-gun sight that becomes a beam across the arena. Beaten, she leaps to the
// middle, sends two streams of giant bullets down from the ceiling and a blast up from the floor,
// and only then explodes. The map object's rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"
#include "world/record_order.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere. Times are in
// seconds from the start of the state they name, distances in px, speeds in px/s, accelerations
// in px/s² (y down), angles in degrees. The fight's own numbers come first, then one block per
// move.
struct SniperTuning {
    // Hits to beat her.
    std::int32_t maxHitPoints = 16;
    // Her perches stand perchOut outside the arena's walls at its top. The first leap and the hop
    // to the top centre peak hopRise over the arena's top, every other leap leapRise over the
    // higher of its two ends; a leap back to a perch (from the floor or the sight) takes
    // perchLeapFlight. A jump too steep for an arc runs straight; its apex counts as passed at
    // straightJumpApex of it.
    float perchOut = 8.0f;
    float hopRise = 8.0f;
    float leapRise = 16.0f;
    double perchLeapFlight = 0.85;
    float straightJumpApex = 0.5f;
    // A kneeling volley and the big shots are shotsPerRound shots each.
    int shotsPerRound = 3;

    // The wake: she waits waitInset inside the arena's right wall for a hero wakeInset inside its
    // left, then taunts for tauntTime.
    struct Wake {
        float waitInset = 48.0f;
        float wakeInset = 48.0f;
        double tauntTime = 2.5;
    } wake;

    // The first leap, to the perch away from the hero: a wind-up of windupTime, a flight of
    // flight.
    struct FirstLeap {
        double windupTime = 0.5;
        double flight = 0.8;
    } firstLeap;

    // On a perch: she settles for settleTime, then decides; on her decisionsPerSwoop-th decision
    // after she settled she swoops at the hero, and she hops at least hopsAfterVolley times
    // between volleys.
    struct Perch {
        double settleTime = 0.3;
        int decisionsPerSwoop = 6;
        int hopsAfterVolley = 2;
    } perch;

    // The hop over the top centre to the other perch: a wind-up of windupTime, then each half (to
    // the top centre and on to a perch) in flight.
    struct Hop {
        double windupTime = 0.3;
        double flight = 0.75;
    } hop;

    // The landing fan she throws from the top centre: balls balls at baseSpeed plus up to
    // extraSpeed, falling at gravity up to maxFall; centred on straight up, step degrees between
    // balls, each turned up to half of jitter either way.
    struct Fan {
        int balls = 9;
        float step = 5.625f;
        float jitter = 2.8125f;
        float baseSpeed = 100.0f;
        float extraSpeed = 150.0f;
        float gravity = 320.0f;
        float maxFall = 300.0f;
    } fan;

    // The kneeling volley: she aims for aimTime, then fires a round every time: bullets blue
    // bullets at speed, centred on her aim at the hero, step degrees apart. A blue bullet still
    // flying after flightLimit is gone.
    struct Volley {
        double aimTime = 0.4;
        double time = 0.4;
        int bullets = 9;
        float step = 11.25f;
        float speed = 150.0f;
        double flightLimit = 10.0;
    } volley;

    // The swoop beside the hero: a wind-up of windupTime and a flight of flight, the strike for
    // strikeTime, a recovery of recoverTime and a reload of reloadTime, then a wind-up of
    // returnWindupTime before the leap back to a perch.
    struct Swoop {
        double windupTime = 0.6;
        double flight = 1.6;
        double strikeTime = 0.45;
        double recoverTime = 1.55;
        double reloadTime = 0.75;
        double returnWindupTime = 0.3;
    } swoop;

    // The break into her second phase, at hitPoints left: a wind-up of windupTime, the leap back
    // to a perch, and a pause of pauseTime there before the big shots.
    struct PhaseBreak {
        std::int32_t hitPoints = 8;
        double windupTime = 0.3;
        double pauseTime = 1.5;
    } phaseBreak;

    // The big shots: one every interval at speed, then she stands for time. A big shot arms once
    // within the square root of armDistance2 (32 px) of the hero, trembles for armedTime and
    // explodes; one that misses goes once reachX or reachY from the view's centre.
    struct BigShots {
        double interval = 0.8;
        double time = 2.0;
        float speed = 300.0f;
        float armDistance2 = 1024.0f;
        double armedTime = 2.0;
        float reachX = 232.0f;
        float reachY = 144.0f;
    } bigShots;

    // The sight and the beam: a wind-up of leapWindupTime and a leap of leapFlight to her sight
    // point depth below the middle of the arena's top, a pause of pauseTime, her finger gun's
    // sight for fingerGunTime, then the beam for blastTime.
    struct Sight {
        double leapWindupTime = 0.6;
        double leapFlight = 1.0;
        float depth = 80.0f;
        double pauseTime = 1.0;
        double fingerGunTime = 2.2;
        double blastTime = 2.5;
    } sight;

    // The defeat: the beaten sniper is shielded for shieldTime; she stands for time, leaps to the
    // middle in leapFlight and poses for poseTime.
    struct Defeat {
        double shieldTime = 1.0;
        double time = 0.6;
        double leapFlight = 1.2;
        double poseTime = 0.6;
    } defeat;

    // The streams of giant bullets from the ceiling, for time: a pair at speed every interval,
    // level to both sides until sweepFrom, then sweeping down over sweepTime; the floor blasts
    // from floorBlastFrom on.
    struct Streams {
        double time = 5.0;
        float speed = 250.0f;
        double interval = 0.06;
        double sweepFrom = 1.0;
        double sweepTime = 3.0;
        double floorBlastFrom = 4.0;
    } streams;

    // The blast up from the floor, for time, the streams sweeping back up over sweepTime.
    struct FloorBlast {
        double time = 1.6;
        double sweepTime = 1.0;
    } floorBlast;

    // The death: after aftermathTime she explodes for time, flashing for flashTime.
    struct Death {
        double aftermathTime = 1.0;
        double time = 1.4;
        double flashTime = 2.0;
    } death;
};

// What the fight relies on, checked on any record (the shipped one at compile time).
constexpr bool ordered(const SniperTuning& t) {
    qel::require(0 < t.phaseBreak.hitPoints && t.phaseBreak.hitPoints < t.maxHitPoints,
                 "the second phase comes before the end");
    qel::require(t.streams.sweepFrom + t.streams.sweepTime < t.streams.time,
                 "the streams sweep all the way down before the floor blasts");
    qel::require(static_cast<float>(t.fan.balls - 1) * t.fan.step + t.fan.jitter < 180.0f,
                 "the landing fan is thrown upward: it passes neither level side");
    qel::require(static_cast<float>(t.volley.bullets - 1) * t.volley.step < 180.0f,
                 "the volley fans out forward, never back at her");
    return true;
}
static_assert(ordered(SniperTuning{}));

class Sniper : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 0xbabedeadu;
    static constexpr int SightCount = 14;

    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };

    explicit Sniper(const Tilemap::MapObject& object, const SniperTuning& tuning = {});
    ~Sniper() override;

    const SniperTuning& tuning() const { return tuning_; }

    void init() override;
    // Hides the backdrop that the end of a beam reveals.
    void onRemove() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "Sniper/Left/<name>" or "Sniper/Right/<name>" by facing.
    void playAnimation(const std::string& name);

    // A jump from where she stands along a parabola through apexY, landing on the target.
    void jumpTo(Point target, float apexY, double duration);
    // The same, marked as a long jump (a swoop or the final leap) that a phase change finishes.
    void longJumpTo(double duration, float targetX, float targetY, float apexY);
    // Advances the jump; true on the one step on which she lands.
    bool stepJump(double dt);

    // Attacks.
    void landingFan();
    void fireVolley();
    void fireBigShot();
    void showSight();
    State* blastStep();
    State* streamStep(double dt);
    State* floorBlastStep(double dt);

    // The state table.
    State waiting;
    State taunting;
    State firstLeapWindup;
    State firstLeap;
    State perchSettle;
    State decide;
    State hopWindup;
    State hopToCentre;
    State hopToPerch;
    State kneelAim;
    State volley;
    State swoopWindup;
    State swoop;
    State strike;
    State strikeRecover;
    State reloadPause;
    State returnWindup;
    State returnLeap;
    State phaseBreak;
    State phaseLeapWindup;
    State phaseLeap;
    State perchPause;
    State bigShots;
    State sightLeapWindup;
    State sightLeap;
    State sightPause;
    State fingerGun;
    State blast;
    State defeated;
    State finalLeap;
    State finalPose;
    State streams;
    State floorBlastState;
    State aftermath;
    State dying;
    State dead;
    State outro;

    ParticleEmitter smoke;
    ParticleEmitter shells;
    ParticleEmitter floorBlast;
    Sprite* sprite = nullptr;
    Sprite* blastSprite = nullptr;
    std::array<Sprite*, SightCount> sightSprites{};
    std::unique_ptr<SoundInstance> blastLoop;
    std::unique_ptr<SoundInstance> explosionLoop;
    Point leftPerch;
    Point topCentre;
    Point rightPerch;
    Point sightPoint;
    std::int32_t hitPoints = 0; // tuning().maxHitPoints once built
    std::int32_t shotsLeft = 0;
    std::int32_t hops = 0;
    bool afterVolley = false;
    std::int32_t decisions = 0;
    double streamTimer = 0.0;
    bool longJump = false;
    bosskit::Jump jump;

    float centreX() const { return (arenaLeft + arenaRight) / 2.0f; }

private:
    SniperTuning tuning_;

    // The first phase: from the wait through the perch volleys and swoops.
    void buildFirstPhase();
    // The second phase: the big shots, the sight and the blast.
    void buildSecondPhase();
    // The defeat: the final leap, the streams and the floor blasts, then the finale.
    void buildDefeat();

    float heroX() const;
    float heroY() const;
    // Where the gun's muzzle is, and where and which way a spent shell flies, by facing.
    Point muzzle() const;
    void ejectShell();
    void faceCentre();
    // Every sight sprite plays "Sniper/<side>/<name>".
    void playSight(const std::string& name);
    // The two giant bullets of the final streams at angle a and its mirror image.
    void streamPair(float angle);
};

// The small blue shot of her fan volleys: flies straight, turned along its flight, and bursts
// in a puff on solid tiles or at the end of its flight limit.
class BlueBullet : public Actor {
public:
    const SniperTuning& tuning() const { return tuning_; }

    BlueBullet(float x, float y, float direction, float speed, const SniperTuning& tuning = {});
    ~BlueBullet() override;

    void init() override;

    State flying;
    State poof;
    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;

private:
    SniperTuning tuning_;
};

// The big shot of her second phase: flies until it is close to the hero, trembles there a while
// and explodes; one that misses leaves play beyond the view.
class BigBullet : public Actor {
public:
    const SniperTuning& tuning() const { return tuning_; }

    BigBullet(float x, float y, float direction, float speed, const SniperTuning& tuning = {});
    ~BigBullet() override;

    void init() override;

    State flying;
    State armed;
    State burst;
    State collapse;
    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;

private:
    SniperTuning tuning_;
};

class SniperFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
