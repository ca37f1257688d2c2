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
// pilot read them there too, so a number changed here is followed everywhere.
struct SniperTuning {
    // A jump too steep for an arc runs straight; its apex counts as passed at this share of it.
    float straightJumpApex = 0.5f;

    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double perchSettleTime = 0.3;
    double kneelAimTime = 0.4;
    double volleyTime = 0.4;
    double bigShotInterval = 0.8; // between two big shots
    double bigShotsTime = 2.0;
    double sightPauseTime = 1.0;
    double defeatedTime = 0.6;
    double finalPoseTime = 0.6;
    double aftermathTime = 1.0;
    double dyingTime = 1.4;
    double blastTime = 2.5;
    double streamFloorBlastFrom = 4.0; // the floor blasts from then on
    double streamTime = 5.0;
    double floorBlastTime = 1.6;
    double flightLimit = 10.0; // a shot still flying then is gone
    double armedTime = 2.0;
    double tauntingTime = 2.5;
    double firstLeapWindupTime = 0.5;
    double hopWindupTime = 0.3;
    double swoopWindupTime = 0.6;
    double strikeTime = 0.45;
    double strikeRecoverTime = 1.55;
    double reloadPauseTime = 0.75;
    double returnWindupTime = 0.3;
    double phaseLeapWindupTime = 0.3;
    double perchPauseTime = 1.5;
    double sightLeapWindupTime = 0.6;
    double fingerGunTime = 2.2;

    // From a perch it decides decisionsPerSwoop times before it swoops at the hero, and hops at
    // least hopsAfterVolley times between volleys. A kneeling volley and the big shots are
    // shotsPerRound shots each.
    int decisionsPerSwoop = 6;
    int hopsAfterVolley = 2;
    int shotsPerRound = 3;
    // Flight times of its jumps, in seconds.
    double firstLeapFlight = 0.8;
    double hopFlight = 0.75; // each half: to the top centre and on to a perch
    double swoopFlight = 1.6;
    double perchLeapFlight = 0.85; // back to a perch, from the floor or the sight
    double sightLeapFlight = 1.0;
    double finalLeapFlight = 1.2;
    // Where she leaps: her perches stand perchOut px outside the arena's walls at its top, her
    // sight point sightDepth px below the middle of the top. The first leap and the hop to the top
    // centre peak hopRise px over the arena's top, every other leap leapRise px over the higher
    // of its two ends.
    float perchOut = 8.0f;
    // She waits waitInset px inside the arena's right wall for a hero wakeInset px inside its left.
    float waitInset = 48.0f;
    float wakeInset = 48.0f;
    float sightDepth = 80.0f;
    float hopRise = 8.0f;
    float leapRise = 16.0f;
    // Shots, in px/s: the landing fan of fanBalls balls (fanBaseSpeed plus up to fanExtraSpeed,
    // falling at fanGravity px/s² up to fanMaxFall), the volley of volleyBullets, the big shot and
    // the giant stream balls, one pair every streamInterval s. The landing fan is centred on
    // straight up, fanStep degrees between balls, each turned up to half of fanJitter degrees
    // either way; the volley is centred on her aim at the hero, volleyStep degrees between
    // bullets.
    int fanBalls = 9;
    float fanStep = 5.625f;
    float fanJitter = 2.8125f;
    float volleyStep = 11.25f;
    float fanBaseSpeed = 100.0f;
    float fanExtraSpeed = 150.0f;
    float fanGravity = 320.0f;
    float fanMaxFall = 300.0f;
    int volleyBullets = 9;
    float volleySpeed = 150.0f;
    float bigShotSpeed = 300.0f;
    float streamSpeed = 250.0f;
    double streamInterval = 0.06;
    // A big shot arms once within the square root of this (32 px) of the hero, and goes once
    // bigShotReachX or bigShotReachY px from the view's centre.
    float bigShotArmDistance2 = 1024.0f;
    float bigShotReachX = 232.0f;
    float bigShotReachY = 144.0f;
    // The streams sweep down from streamSweepFrom s over streamSweepTime s, and back up over
    // floorBlastSweepTime s as the floor blasts.
    double streamSweepFrom = 1.0;
    double streamSweepTime = 3.0;
    double floorBlastSweepTime = 1.0;

    // Hit points; at phaseTwoHitPoints her second phase begins. The beaten sniper is shielded
    // deathShieldTime s and flashes dyingFlashTime s as she explodes.
    std::int32_t maxHitPoints = 16;
    std::int32_t phaseTwoHitPoints = 8;
    double deathShieldTime = 1.0;
    double dyingFlashTime = 2.0;
};

constexpr bool ordered(const SniperTuning& t) {
    qel::require(0 < t.phaseTwoHitPoints && t.phaseTwoHitPoints < t.maxHitPoints,
                 "the second phase comes before the end");
    qel::require(t.streamSweepFrom + t.streamSweepTime < t.streamTime,
                 "the streams sweep all the way down before the floor blasts");
    qel::require(static_cast<float>(t.fanBalls - 1) * t.fanStep + t.fanJitter < 180.0f,
                 "the landing fan is thrown upward: it passes neither level side");
    qel::require(static_cast<float>(t.volleyBullets - 1) * t.volleyStep < 180.0f,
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
