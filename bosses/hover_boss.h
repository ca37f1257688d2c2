// The boss with the backpack fan. While the fan works he hovers in a wide sweep over the arena and
// drops fans of falling bullets; each hit blows him to the floor, after which he zooms across the
// room and calls a rain of zap beams. The hit that takes him to 9 hit points wrecks the fan: from
// then on he stands on the floor, fires three-bullet shots or rows of ground bursts, jumps across
// when the hero shares his half and now and then lays a marching row of zap beams. At 0 he falls
// through the floor line and explodes; the map's "BossFire" layer goes out. The map object's
// rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct HoverBossTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double introIdleTime = 1.0;
    double zoomTime = 3.0;
    double beamRainTime = 3.0;
    double descendTime = 2.5;
    double fanBreakTime = 1.5;
    double fanlessChooseTime = 0.2;
    double shotReadyTime = 1.0;
    double shotRecoverTime = 0.8;
    double dyingTime = 1.4;
    double fadingTime = 1.0;
    double introStandTime = 1.0;
    double introSpinUpTime = 1.0;
    double kneelingTime = 0.6;
    double risingTime = 0.75;
    double fanlessStandTime = 0.2;
    double fanlessKneelTime = 0.4;
    double fanlessLandTime = 0.2;
    double introRiseDelay = 0.15; // the rise to the hover starts after this
    double introRiseTime = 1.0;
    double hoverSinkFrom = 3.0;   // the hover starts sinking after this
    double hoverSinkTime = 6.0;   // and sinks over this long
    double zoomEaseTime = 2.5;    // the zoom across, eased (the state lasts zoomTime)
    double descendEaseTime = 2.0; // the descent, eased (the state lasts descendTime)
    double firstSprayTime = 1.0;  // the first spray of each hover comes after this

    // Hits: hitPoints in all; a hit while he hovers with fanBreakAt left wrecks the fan (until
    // then each hit blows him down).
    std::int32_t hitPoints = 16;
    std::int32_t fanBreakAt = 10;
    // The fight starts when the hero stands in the arena lower than wakeDepth px below its top.
    float wakeDepth = 48.0f;
    // The rise ends introRiseDepth px below the arena's centre, where the hover starts; after the
    // beams he comes back down from descendDepth px below the arena's top.
    float introRiseDepth = 32.0f;
    double descendDepth = 32.0;

    // The balls of its shots (px/s along the aim; they fall at ballGravity px/s² up to a top
    // speed): the fan's spray of sprayShots at spraySpeed, and the low shot's three speeds.
    int sprayShots = 4;
    float spraySpeed = 130.0f;
    float ballGravity = 300.0f;
    float sprayMaxFall = 350.0f;
    float lowShotMaxFall = 800.0f;
    float lowShotSpeeds[3] = {140.0f, 180.0f, 220.0f};
    // The level shot: three balls, straight out and tilted up and down, at midShotSpeed px/s.
    float midShotSpeed = 160.0f;
    // The spray comes every sprayInterval s at first, sprayIntervalCut s sooner once it has taken
    // sprayHitsToFastest hits.
    double sprayInterval = 1.5;
    double sprayIntervalCut = 0.8;
    double sprayHitsToFastest = 6.0;
    // The hover: it swings hoverSwing px either side of the arena's centre at hoverTurnSpeed rad/s,
    // hoverDepth px below it and sinking hoverSink px more as the hover goes on.
    double hoverTurnSpeed = 1.25;
    double hoverSwing = 112.0;
    double hoverDepth = 32.0;
    double hoverSink = 48.0;
    // Where it stands and lands, sideGap px in from a wall, and the zoom across the arena:
    // zoomDistance px from zoomStart px in.
    float sideGap = 80.0f;
    double zoomStart = 80.0;
    double zoomDistance = 320.0;
    // Jumps, a rise in px above the start (or the floor) and a flight time in s: to the far side
    // when blown, to the other side when fanless, and the fall when beaten (aimed deathFallGap px
    // in from a wall, deathFallDrop px below the floor).
    float farJumpRise = 16.0f;
    double farJumpTime = 1.2;
    float sideJumpRise = 64.0f;
    double sideJumpTime = 0.8;
    float deathFallGap = 24.0f;
    float deathFallDrop = 48.0f;
    float deathFallRise = 16.0f;
    double deathFallTime = 1.2;
    // The halves of the broken fan fly off at these speeds, in px/s.
    float fanHalfSpeed = 380.0f;
    float fanHalfSpeedFar = 420.0f;
    // Beams: rainBeams of them after the zoom, rainBeamStep s apart, and a wall of wallBeams,
    // wallBeamStep s apart, every attacksPerWall fanless attacks (counting on from
    // attacksAfterWall). Each locks on, then blasts, for the times given.
    int rainBeams = 6;
    double rainBeamStep = 0.1;
    double rainBeamLockTime = 1.6;
    double rainBeamBlastTime = 3.0;
    int wallBeams = 6;
    double wallBeamStep = 0.7;
    double wallBeamLockTime = 2.6;
    double wallBeamBlastTime = 2.0;
    int attacksPerWall = 6;
    int attacksAfterWall = 2;
    // The low shot: downShotBursts floor bursts, downShotBurstStep s apart out from the middle one.
    int downShotBursts = 6;
    double downShotBurstStep = 0.1;
};

// What the fight relies on, checked on the shipped numbers.
static_assert(HoverBossTuning{}.farJumpTime < HoverBossTuning{}.fanBreakTime,
              "the leap of the fan's break lands before he stands up without it");
static_assert(HoverBossTuning{}.zoomEaseTime <= HoverBossTuning{}.zoomTime &&
                  HoverBossTuning{}.descendEaseTime <= HoverBossTuning{}.descendTime,
              "the zoom and the descent end their ease before their states end");
static_assert(HoverBossTuning{}.sprayIntervalCut < HoverBossTuning{}.sprayInterval,
              "the spray's interval stays above zero at its fastest");
static_assert(HoverBossTuning{}.fanBreakAt > 1 &&
                  HoverBossTuning{}.fanBreakAt < HoverBossTuning{}.hitPoints,
              "the fan breaks partway through the fight, with hits left for the fanless phase");
static_assert(HoverBossTuning{}.introRiseDelay < HoverBossTuning{}.introRiseTime,
              "the rise starts before the rise state ends");
static_assert(HoverBossTuning{}.rainBeams <= 12,
              "the rain has twelve spots to draw its beams from");

class HoverBoss : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 8675309u;

    explicit HoverBoss(const Tilemap::MapObject& object);
    ~HoverBoss() override;

    const HoverBossTuning& tuning() const { return tuning_; }

    void init() override;
    void onRemove() override;
    // The state machine, the bob of the sprite and the floor smoke.
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "HoverBoss/Left/<name>" or "HoverBoss/Right/<name>" by facing.
    void playAnimation(const std::string& name);
    // One step along the current jump arc; true on the step that lands on the target.
    bool stepJump(bool apexAnimation, double dt);
    // Sets up a jump from the current position.
    void startJump(float targetX, float targetY, float apexY, double duration);
    // A jump to 80 px inside the far side of the arena, facing back across it.
    void jumpToFarSide();

    float centreX() const { return (arenaLeft + arenaRight) / 2.0f; }
    float centreY() const { return (arenaTop + arenaBottom) / 2.0f; }

    State waiting;
    State introIdle;
    State introStand;
    State introSpinUp;
    State introRise;
    State hover;
    State blown;
    State kneeling;
    State rising;
    State zoom;
    State beamRain;
    State descend;
    State fanBreak;
    State fanlessStand;
    State fanlessChoose;
    State shotUp;
    State shotMid;
    State shotDown;
    State shotRecover;
    State fanlessKneel;
    State fanlessJump;
    State fanlessLand;
    State deathFall;
    State dying;
    State dead;
    State outro;

    std::unique_ptr<SoundInstance> zapLoop;
    std::int32_t activeBeams = 0;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;
    ParticleEmitter smoke;
    bool smokeOn = true;
    double smokeTimer = 0.0;
    std::int32_t attackCounter = 0;
    std::int32_t hitPoints = HoverBossTuning{}.hitPoints;
    double hoverPhase = 0.0;
    double bobClock = 0.0;
    double fireTimer = 0.0;
    bosskit::Jump jump;

private:
    HoverBossTuning tuning_;
    void buildIntroStates();
    void buildFanStates();
    void buildFanlessStates();
    void buildDeathStates();
    // A coin of the actor's dice: heads when the new word is at least 2^31 - 1.
    bool coin();
    float heroX() const;
    // Whether the hero and the boss are on the same side of the arena's centre.
    bool sameHalf() const;
    // A beam of this boss handed to the scene.
    void addBeam(double delay, double lockTime, double blastTime, float bx, float by);
    // The sprite flash, hurt flash and invulnerability of a hit, with its sound.
    void hurtReaction();
    void fireShot(State* which);
};

// An electric pillar on the arena floor: it waits, shows a target reticle with a blip, stands as
// a pillar of lightning (its frames' boxes hurt the hero), fades and removes itself. All beams of a
// boss share the boss's looping zap sound, which plays while at least one of them blasts.
class ZapBeam : public Actor {
public:
    const HoverBossTuning& tuning() const { return tuning_; }

    ZapBeam(HoverBoss* owner, double delay, double lockTime, double blastTime, float x, float y);
    ~ZapBeam() override;

    void init() override;

    State waiting;
    State locking;
    State blasting;
    State fading;

    HoverBoss* owner = nullptr; // not owned
    double delay = 0.0;
    double lockTime = 0.0;
    double blastTime = 0.0;
    Sprite* sprite = nullptr;

private:
    HoverBossTuning tuning_;
};

class HoverBossFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
