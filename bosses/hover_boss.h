// The boss with the backpack fan. While the fan works he hovers in a wide sweep over the arena and
// drops fans of falling bullets; each hit blows him to the floor, after which he zooms across the
// room and calls a rain of zap beams. The hit in the hover that brings him to the fan's break
// wrecks the fan: from then on he stands on the floor, fires his shots or rows of ground bursts,
// jumps across when the hero shares his half and now and then lays a marching wall of zap beams.
// Beaten, he falls through the floor line and explodes; the map's "BossFire" layer goes out. The
// map object's rectangle is the arena.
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
// seconds from the start of the state they name, distances in px, speeds in px/s, angles in
// degrees (0 right, 90 straight down). The fight's own numbers come first, then one block per
// move.
struct HoverBossTuning {
    // Hits: maxHitPoints in all; a hit while he hovers with fanBreakAt left wrecks the fan (until
    // then each hit blows him down).
    std::int32_t maxHitPoints = 16;
    std::int32_t fanBreakAt = 10;
    // The fight starts when the hero stands in the arena lower than wakeDepth below its top.
    float wakeDepth = 48.0f;
    // Where he stands and lands, sideGap in from a wall.
    float sideGap = 80.0f;
    // The balls of his shots fall at ballGravity px/s².
    float ballGravity = 300.0f;
    // Every beam fades out over beamFadeTime once its blast ends.
    double beamFadeTime = 1.0;

    // The intro: he stands, turns his fan to hover, spins it up, and rises (from riseDelay into
    // the rise) to riseDepth below the arena's centre, where the hover starts.
    struct Intro {
        double idleTime = 1.0;
        double standTime = 1.0;
        double spinUpTime = 1.0;
        double riseDelay = 0.15;
        double riseTime = 1.0;
        float riseDepth = 32.0f;
    } intro;

    // The hover: he swings swing either side of the arena's centre at turnSpeed rad/s, depth
    // below it, sinking by sink more from sinkFrom into the hover over sinkTime.
    struct Hover {
        double turnSpeed = 1.25;
        double swing = 112.0;
        double depth = 32.0;
        double sink = 48.0;
        double sinkFrom = 3.0;
        double sinkTime = 6.0;
    } hover;

    // The spray while he hovers: shots balls, muzzleRise above him, at speed along a fan from
    // firstAngle, angleStep apart, falling up to maxFall. The first comes firstTime into the
    // hover, then one every interval, intervalCut sooner once he has taken hitsToFastest hits.
    struct Spray {
        int shots = 4;
        float firstAngle = -120.0f;
        float angleStep = 20.0f;
        float muzzleRise = 48.0f;
        float speed = 130.0f;
        float maxFall = 350.0f;
        double firstTime = 1.0;
        double interval = 1.5;
        double intervalCut = 0.8;
        double hitsToFastest = 6.0;
    } spray;

    // The blow: a hit in the hover throws him in a leap (jumpRise above where he was, over
    // jumpTime) to sideGap from the far wall, where he kneels kneelTime and rises riseTime.
    struct Blow {
        float jumpRise = 16.0f;
        double jumpTime = 1.2;
        double kneelTime = 0.6;
        double riseTime = 0.75;
    } blow;

    // The zoom across the arena: distance from start in from the wall he rose by, eased over
    // easeTime (the state lasts time).
    struct Zoom {
        double time = 3.0;
        double easeTime = 2.5;
        double start = 80.0;
        double distance = 320.0;
    } zoom;

    // The rain of beams after the zoom: beams of them, step apart, drawn at random from
    // spotsPerSide spots from each wall, the first spotInset in and the others spotStep apart;
    // each locks on, then blasts. The state lasts time.
    struct Rain {
        double time = 3.0;
        int beams = 6;
        double step = 0.1;
        double lockTime = 1.6;
        double blastTime = 3.0;
        int spotsPerSide = 6;
        float spotInset = 56.0f;
        float spotStep = 16.0f;
    } rain;

    // The descent back to the hover from depth below the arena's top, eased over easeTime (the
    // state lasts time).
    struct Descend {
        double time = 2.5;
        double easeTime = 2.0;
        double depth = 32.0;
    } descend;

    // The fan's break: he leaps to the far side as in a blow while the halves of the fan fly off
    // (at halfSpeed and halfSpeedFar), and stands up without it after time.
    struct FanBreak {
        double time = 1.5;
        float halfSpeed = 380.0f;
        float halfSpeedFar = 420.0f;
    } fanBreak;

    // Fanless, he stands standTime, then chooses an attack every chooseTime; every
    // attacksPerWall-th choice also lays the wall of beams (the count then goes on from
    // attacksAfterWall).
    struct Fanless {
        double standTime = 0.2;
        double chooseTime = 0.2;
        int attacksPerWall = 6;
        int attacksAfterWall = 2;
    } fanless;

    // His three shots, readied over readyTime and followed by recoverTime: the up shot, three
    // balls at upSpeeds tilted upAngle above level, falling up to upMaxFall; the level shot,
    // three balls at midSpeed, straight out and midSpread above and below; the down shot, a row
    // of bursts on floor tiles burstStep wide, the first burstInset from the near wall, going
    // off burstDelay apart outward from the middle one (bursts / 2).
    struct Shots {
        double readyTime = 1.0;
        double recoverTime = 0.8;
        float upSpeeds[3] = {140.0f, 180.0f, 220.0f};
        float upAngle = 22.5f;
        float upMaxFall = 800.0f;
        float midSpeed = 160.0f;
        float midSpread = 22.5f;
        int bursts = 6;
        float burstInset = 48.0f;
        float burstStep = 16.0f;
        double burstDelay = 0.1;
    } shots;

    // The wall of beams: beams of them from the wall nearer the hero, the first inset in and the
    // others spacing apart, step s apart in time; each locks on, then blasts.
    struct Wall {
        int beams = 6;
        float inset = 56.0f;
        float spacing = 16.0f;
        double step = 0.7;
        double lockTime = 2.6;
        double blastTime = 2.0;
    } wall;

    // The jump across when the hero shares his half after a shot: kneelTime crouched, a leap
    // rise above the floor over time to sideGap from the other wall, landTime landing.
    struct SideJump {
        double kneelTime = 0.4;
        float rise = 64.0f;
        double time = 0.8;
        double landTime = 0.2;
    } sideJump;

    // The death: a leap rise above him over time, to gap in from the wall he faces away from (or
    // the centre) and drop below the floor line; then he burns for dyingTime.
    struct Death {
        float gap = 24.0f;
        float drop = 48.0f;
        float rise = 16.0f;
        double time = 1.2;
        double dyingTime = 1.4;
    } death;
};

// What the fight relies on, checked on any record (the shipped one at compile time).
constexpr bool ordered(const HoverBossTuning& t) {
    qel::require(t.blow.jumpTime < t.fanBreak.time,
                 "the leap of the fan's break lands before he stands up without it");
    qel::require(t.zoom.easeTime <= t.zoom.time && t.descend.easeTime <= t.descend.time,
                 "the zoom and the descent end their ease before their states end");
    qel::require(t.spray.intervalCut < t.spray.interval,
                 "the spray's interval stays above zero at its fastest");
    qel::require(t.fanBreakAt > 1 && t.fanBreakAt < t.maxHitPoints,
                 "the fan breaks partway through the fight, with hits left for the fanless phase");
    qel::require(t.intro.riseDelay < t.intro.riseTime,
                 "the rise starts before the rise state ends");
    qel::require(
        t.spray.shots >= 1 && t.spray.firstAngle > -180.0f &&
            t.spray.firstAngle + t.spray.angleStep * static_cast<float>(t.spray.shots - 1) < 0.0f,
        "every ball of the spray leaves upward: the fan never turns down at the hero");
    qel::require(t.rain.beams <= 2 * t.rain.spotsPerSide,
                 "each beam of the rain has a spot of its own");
    qel::require(t.shots.bursts >= 1 && t.wall.beams >= 1,
                 "the down shot and the wall have something to lay");
    qel::require(t.fanless.attacksAfterWall < t.fanless.attacksPerWall,
                 "the count after a wall leaves choices before the next one");
    return true;
}
static_assert(ordered(HoverBossTuning{}));

class HoverBoss : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 8675309u;

    explicit HoverBoss(const Tilemap::MapObject& object, const HoverBossTuning& tuning = {});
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
    // A jump to sideGap inside the far side of the arena, facing back across it.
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
    std::int32_t hitPoints = 0;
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

    ZapBeam(HoverBoss* owner, double delay, double lockTime, double blastTime, float x, float y,
            const HoverBossTuning& tuning = {});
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
