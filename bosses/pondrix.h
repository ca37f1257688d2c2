// The final boss: a great floating head in its arena that fires flames, brings in two fists and,
// once broken, draws its attacks from a shuffled bag. Only the head can be hurt. Its death is a
// long scripted sequence that ends the game through the play scene's ending curtain. The map
// object's rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SoundInstance;
class Sprite;

// What tunes the last fight: the head, its fists and its flames. The boss hands it to its fists,
// and each actor reads it through its tuning(); the tests and the playthrough's pilot read it
// there too, so a number changed here is followed everywhere.
struct PondrixTuning {
    // A flame drifts back at flameWindUpSpeed while it winds up, then flies at flameSpeed (px/s).
    float flameWindUpSpeed = 10.0f;
    float flameSpeed = 220.0f;

    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double smashDelay = 0.3;     // the fist holds this long before it comes down
    double smashTime = 0.6;      // then comes down in this long
    double returnTime = 0.6;     // back to its hover
    double fistsEnterTime = 1.0; // the fists' glide in as they are summoned
    double sweepEnterTime = 1.0;
    double sweepAcrossTime = 3.0;
    double sweepExitTime = 2.0;
    double explodeTime = 0.4;
    double readyTime = 1.0;
    double hideTime = 2.0;
    double showTime = 2.0;
    double chasePauseTime = 0.5;
    double chaseRecoverTime = 1.85;
    double fistsWaitTime = 0.5;
    double ringRecoverTime = 0.5;
    double rowRecoverTime = 1.15;
    double handSweepTime = 2.5;
    double deathShakeTime = 1.4;
    double deathBlastsTime = 2.45;
    double deathSinkTime = 6.5;
    double smashRecoverTime = 1.0;
    double introTime = 10.0;
    double armTime = 2.0;
    double chaseVolleyTime = 0.85;
    double fistsSummonTime = 1.5;
    double ringVolleyTime = 1.5;
    double rowVolleyTime = 0.85;
    double curtainTime = 3.0;
    double hurtTime = 0.3;      // the head or a fist shielded after a hit
    double handBreakTime = 1.0; // a broken fist, while it explodes
    // How long a hit flashes the head or a fist, and the head at each blast of its death.
    double headFlashTime = 0.3;
    double handFlashTime = 0.3;
    double deathBlastFlashTime = 0.1;

    // A fist's smash throws up four chunks, the outer two at chunkSpeedOuter and the inner two at
    // chunkSpeedInner (px/s). A hand takes handHitPoints hits.
    float chunkSpeedOuter = 200.0f;
    float chunkSpeedInner = 230.0f;
    std::int32_t handHitPoints = 6;
    // A hovering fist circles an ellipse round a point hoverInset px inside its wall and
    // hoverHeight px over the floor, hoverSwayX px wide and hoverBobY px high each way, and
    // smashes once the hero is within smashRange px of its x. Summoned, it appears
    // fistSpawnInset px inside its wall and fistSpawnHeight px up, and glides to fistEnterInset
    // and fistEnterHeight.
    float hoverInset = 96.0f;
    float hoverHeight = 128.0f;
    double hoverSwayX = 32.0;
    double hoverBobY = 16.0;
    float smashRange = 16.0f;
    float fistSpawnInset = 64.0f;
    float fistSpawnHeight = 64.0f;
    float fistEnterInset = 96.0f;
    float fistEnterHeight = 112.0f;
    // The head's sweep: its clock runs at sweepRate per second while it is not flinching, and the
    // sweep ends when it passes sweepLength; the head swings sweepReach px round a point that far
    // below the body.
    // Before the clock starts the head shakes while the clock runs up from -sweepShakeTime to 0;
    // it swings down one side and up the other and back once every sweepPeriod of the clock.
    double sweepRate = 1.25;
    double sweepLength = 12.0;
    double sweepShakeTime = 0.5;
    double sweepPeriod = 8.0;
    float sweepReach = 48.0f;
    // The body floats this far over the arena's floor; a sweeping fist rides level with it,
    // sinking sweepDip px lower midway and dropping a chunk every chunkDropInterval s.
    // A sweeping fist glides from sweepWallGap px inside one wall to as far inside the other.
    float bodyHeight = 144.0f;
    float sweepDip = 16.0f;
    float sweepWallGap = 8.0f;
    double chunkDropInterval = 0.1;
    // The beaten head rises at deathRiseSpeed px/s, then sinks, speeding up by deathSinkGravity
    // px/s² up to deathSinkMaxSpeed px/s.
    float deathRiseSpeed = -50.0f;
    float deathSinkGravity = 160.0f;
    float deathSinkMaxSpeed = 30.0f;
    // Hit points of the head. Its phases by hit points left: the hands go at handsGoneAt, the head
    // breaks at headBreaksAt, and down to it the boss hides every hitsPerHide hits. It chases down
    // to chasePhaseFrom, sends its fists down to fistsPhaseFrom, and cycles sweep, ring and hand
    // sweep down to ringPhaseFrom; then it draws from a bag. Every attackCycle attacks it sweeps.
    int maxHitPoints = 24;
    std::int32_t handsGoneAt = 15;
    std::int32_t headBreaksAt = 9;
    std::int32_t hitsPerHide = 3;
    std::int32_t chasePhaseFrom = 19;
    std::int32_t fistsPhaseFrom = 16;
    std::int32_t ringPhaseFrom = 10;
    std::int32_t attackCycle = 3;
    // The bag: bagHandSweeps hand sweeps, bagRowVolleys row volleys, one chase and one ring.
    int bagHandSweeps = 3;
    int bagRowVolleys = 2;
    // Flames: the chase's four start after chaseFlameDelay s, chaseFlameStep s apart; the ring is
    // ringFlames flames ringRadius px round the head, lit in three waves ringWaveStep s apart; the
    // rows are flameRows, flameRowGap px apart, all starting within flameRowsSpread s. Each winds
    // up for flameWindUpTime s.
    double chaseFlameDelay = 0.75;
    double chaseFlameStep = 0.1;
    int ringFlames = 8;
    float ringRadius = 64.0f;
    double ringWaveStep = 1.0;
    std::uint32_t flameRows = 6;
    float flameRowGap = 32.0f;
    double flameRowsSpread = 0.1;
    double flameWindUpTime = 2.0;
};

// What the fight relies on, checked on the shipped numbers: its phases come one after another
// as its hit points fall.
static_assert(PondrixTuning{}.fistsPhaseFrom < PondrixTuning{}.chasePhaseFrom &&
                  PondrixTuning{}.handsGoneAt < PondrixTuning{}.fistsPhaseFrom &&
                  PondrixTuning{}.ringPhaseFrom < PondrixTuning{}.handsGoneAt &&
                  PondrixTuning{}.headBreaksAt < PondrixTuning{}.ringPhaseFrom &&
                  PondrixTuning{}.chasePhaseFrom <= PondrixTuning{}.maxHitPoints,
              "the chase, the fists, the hands' end, the ring and the broken head, in that order");
// A fist hovers above the floor and glides in from below its hover, and a smash comes down only
// after it has held.
static_assert(PondrixTuning{}.hoverBobY < PondrixTuning{}.hoverHeight &&
                  PondrixTuning{}.fistSpawnHeight < PondrixTuning{}.fistEnterHeight,
              "the fists hover over the floor and rise into their hover");

// -s(s - 2) with s = t / d: fast start, gentle arrival.
double easeOutQuad(double t, double d);
// The head's angle (radians) from straight below the point it swings round, at a reading of the
// sweep clock from 0 on, for a sweep that sets off toward the right; one that sets off toward the
// left is its mirror image.
double headSweepAngle(double clock, const PondrixTuning& tuning);

// One fist of the final boss: hovers over its side of the arena, smashes down under the hero and
// throws debris; in the broken phase it is sent across the arena shedding debris.
class PondrixHand : public Actor {
public:
    PondrixHand(float left, float top, float right, float bottom, int side,
                const PondrixTuning& tuning = {});
    ~PondrixHand() override;

    const PondrixTuning& tuning() const { return tuning_; }

    void init() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    void spawnAt(float px, float py);
    void moveTo(float px, float py, double duration);
    void startHover();
    // "Pondrix/Hand/Left/<name>" or "Pondrix/Hand/Right/<name>" by facing.
    void playAnimation(const std::string& name);
    // The point of the hover ellipse at a phase value.
    float hoverX(double value) const;
    float hoverY(double value) const;

    State move;
    State parked;
    State hover;
    State smash;
    State smashRecover;
    State returning;
    State sweepEnter;
    State sweepAcross;
    State sweepExit;
    State explode;
    State gone;

    std::int32_t hitPoints = 0;
    float arenaLeft = 0.0f;
    float arenaTop = 0.0f;
    float arenaRight = 0.0f;
    float arenaBottom = 0.0f;
    Sprite* fist = nullptr;
    double phase = 0.0;
    float moveStartX = 0.0f;
    float moveStartY = 0.0f;
    float moveTargetX = 0.0f;
    float moveTargetY = 0.0f;
    double moveDuration = 0.0;
    double (*easing)(double, double) = nullptr;

private:
    PondrixTuning tuning_;
    void setPositionByEase(double e);
};

// Where a flame flies: along the angle it was given, or at the hero, turning toward him all
// through its wind-up.
enum class FlameAim { Along, AtHero };

// A flame that lights after a delay, drifts backwards while it winds up, then flies along its aim
// until it leaves the view.
class FlameBullet : public Actor {
public:
    FlameBullet(float x, float y, float angle, bool playSounds, double delay, double windup,
                FlameAim aim = FlameAim::Along);
    ~FlameBullet() override;

    const PondrixTuning& tuning() const { return tuning_; }

    void init() override;

    State dormant;
    State windUp;
    State flying;
    Sprite* sprite = nullptr;
    double delay = 0.0;
    double windup = 0.0;
    float angle = 0.0f; // FlameAim::Along only
    float vx = 0.0f;
    float vy = 0.0f;
    bool playSounds = false;
    FlameAim aim = FlameAim::Along;

private:
    PondrixTuning tuning_;
    // The angle the flame winds up against and flies along at this step.
    float aimAngle() const;
};

// The flames aimed at the hero, by their own name so that a volley of them can be found.
class ChaseFlameBullet : public FlameBullet {
public:
    ChaseFlameBullet(float x, float y, double delay, double windup)
        : FlameBullet(x, y, 0.0f, true, delay, windup, FlameAim::AtHero) {}
};

class Pondrix : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 0x2BADD00Du;

    explicit Pondrix(const Tilemap::MapObject& object);
    ~Pondrix() override;

    const PondrixTuning& tuning() const { return tuning_; }

    void init() override;
    // The state machine, the dice (advanced every step) and the fire below the arena.
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "Pondrix/Head/Normal/<name>" above 9 hit points, else "Pondrix/Head/Broken/<name>".
    void playHeadAnimation(const std::string& name);
    State* chooseNextAttack();
    void refillAttackBag();
    void fireChaseVolley();
    void fireFlameRing();
    void fireFlameRows();

    State waitForHero;
    State intro;
    State arm;
    State ready;
    State hide;
    State show;
    State sweep;
    State chasePause;
    State chaseVolley;
    State chaseRecover;
    State fistsSummon;
    State fistsWait;
    State ringVolley;
    State ringRecover;
    State rowVolley;
    State rowRecover;
    State handSweep;
    State deathShake;
    State deathBlasts;
    State deathSink;
    State curtain;
    State gone;

    std::unique_ptr<SoundInstance> explosionLoop;
    std::int32_t hitPoints = 0; // tuning().maxHitPoints once built
    Sprite* head = nullptr;
    PondrixHand* leftHand = nullptr;
    PondrixHand* rightHand = nullptr;
    State* stateAfterShow = nullptr;
    ParticleEmitter inferno;
    double infernoTimer = 0.0;
    std::vector<State*> attackBag;
    bool infernoOn = false;
    float deathHeadX = 0.0f;
    float deathHeadSpeedY = 0.0f;
    float showX = 0.0f;
    float showY = 0.0f;
    std::int32_t attackCounter = 0;
    std::uint8_t handSweepCount = 0;
    double sweepTime = 0.0;

private:
    PondrixTuning tuning_;
    // The entrance: the wait, the intro, arming, and the head hiding and showing.
    void buildIntro();
    // The attacks: sweeps, flame volleys, fists and the hand sweep.
    void buildAttacks();
    // The death: the shake, the blasts, the sink and the curtain.
    void buildDeath();

    float heroX() const;
    float heroY() const;
};

class PondrixFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
