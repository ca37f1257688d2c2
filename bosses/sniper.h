// The sharpshooter boss of the sixth stage. She waits in her arena, locks it and taunts, then
// leaps between two perches above the arena's sides and its top centre: aimed fans of blue
// bullets from a kneel, a falling fan thrown from the top centre, and now and then a swoop down
// beside the hero. At 8 hit points she turns to big shots that stop beside the hero and explode,
// and a finger-gun sight that becomes a beam across the arena. At 0 she leaps to the middle,
// sends two streams of giant bullets down from the ceiling and a blast up from the floor, and
// only then explodes. The map object's rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

class Sniper : public Actor, public bosskit::Arena {
public:
    static constexpr int MaxHitPoints = 16;
    static constexpr int PhaseTwoHitPoints = 8;
    static constexpr std::uint32_t Seed = 0xbabedeadu;
    static constexpr int SightCount = 14;

    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };

    explicit Sniper(const Tilemap::MapObject& object);
    ~Sniper() override;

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
    std::int32_t hitPoints = MaxHitPoints;
    std::int32_t shotsLeft = 0;
    std::int32_t hops = 0;
    bool afterVolley = false;
    std::int32_t decisions = 0;
    double streamTimer = 0.0;
    bool longJump = false;
    bool apexReached = false;
    double jumpElapsed = 0.0;
    double jumpDuration = 0.0;
    float apexY = 0.0f;
    float jumpStartX = 0.0f;
    float jumpStartY = 0.0f;
    float jumpTargetX = 0.0f;
    float jumpTargetY = 0.0f;

    float centreX() const { return (arenaLeft + arenaRight) / 2.0f; }

private:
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
// in a puff on solid tiles or after ten seconds.
class BlueBullet : public Actor {
public:
    BlueBullet(float x, float y, float direction, float speed);
    ~BlueBullet() override;

    void init() override;

    State flying;
    State poof;
    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
};

// The big shot of her second phase: flies until it is close to the hero, trembles there for two
// seconds and explodes; one that misses leaves play beyond the view.
class BigBullet : public Actor {
public:
    BigBullet(float x, float y, float direction, float speed);
    ~BigBullet() override;

    void init() override;

    State flying;
    State armed;
    State burst;
    State collapse;
    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
};

class SniperFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
