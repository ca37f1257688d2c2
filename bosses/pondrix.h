// The final boss: a great floating head in its arena that fires flames, brings in two fists and,
// once broken, draws its attacks from a shuffled bag. Only the head can be hurt. Its death is a
// long scripted sequence that ends the game through the play scene's ending curtain. The map
// object's rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"
#include "bosses/meteor_chunk.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"
#include "world/record_order.h"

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
    // The head. It takes maxHitPoints blows, each shielding it hurtTime s and flashing it
    // headFlashTime s; its body floats bodyHeight px over the arena's floor. Its phases by hit
    // points left: it chases down to chasePhaseFrom, sends its fists down to fistsPhaseFrom (they
    // go at handsGoneAt), cycles sweep, ring and hand sweep down to ringPhaseFrom, breaks at
    // headBreaksAt and then draws from a bag. Every attackCycle attacks it sweeps.
    int maxHitPoints = 24;
    std::int32_t chasePhaseFrom = 19;
    std::int32_t fistsPhaseFrom = 16;
    std::int32_t handsGoneAt = 15;
    std::int32_t ringPhaseFrom = 10;
    std::int32_t headBreaksAt = 9;
    std::int32_t attackCycle = 3;
    double hurtTime = 0.3; // the head or a fist shielded after a hit
    double headFlashTime = 0.3;
    float bodyHeight = 144.0f;

    // The entrance: the intro, the arming, and the wait before the first attack.
    struct Intro {
        double time = 10.0;
        double armTime = 2.0;
        double readyTime = 1.0;
    } intro;

    // Down to headBreaksAt, every hitsPerHide hits the head hides for at most time s and shows
    // again for at most showTime s.
    struct Hide {
        std::int32_t hitsPerHide = 3;
        double time = 2.0;
        double showTime = 2.0;
    } hide;

    // Every flame: it winds up for windUpTime s drifting back at windUpSpeed, then flies at
    // speed (px/s).
    struct Flame {
        double windUpTime = 2.0;
        float windUpSpeed = 10.0f;
        float speed = 220.0f;
    } flame;

    // The head's sweep: its clock runs at rate per second while it is not flinching, and the
    // sweep ends when it passes length; the head swings reach px round a point that far below
    // the body. Before the clock starts the head shakes while the clock runs up from -shakeTime
    // to 0; it swings down one side and up the other and back once every period of the clock.
    struct Sweep {
        double rate = 1.25;
        double length = 12.0;
        double shakeTime = 0.5;
        double period = 8.0;
        float reach = 48.0f;
    } sweep;

    // The chase volley: after pauseTime s, four flames aimed at the hero light at two points
    // lowInset px inside each wall and lowHeight px over the floor and two highInset px inside
    // and highHeight px up, the first after flameDelay s and each next flameStep s later; the
    // head holds volleyTime s and recovers recoverTime s.
    struct Chase {
        double pauseTime = 0.5;
        double volleyTime = 0.85;
        double recoverTime = 1.85;
        double flameDelay = 0.75;
        double flameStep = 0.1;
        float lowInset = 64.0f;
        float lowHeight = 128.0f;
        float highInset = 128.0f;
        float highHeight = 144.0f;
    } chase;

    // The fists summoned: each appears spawnInset px inside its wall and spawnHeight px up,
    // glides in enterTime s to enterInset and enterHeight, and hovers once the summon's
    // summonTime s are over, circling an ellipse round a point hoverInset px inside its wall and
    // hoverHeight px over the floor, hoverSwayX px wide and hoverBobY px high each way. The head
    // waits waitTime s at least, until both are gone. A fist takes maxHitPoints hits, each
    // flashing it flashTime s; broken, it is shielded breakTime s and explodes for explodeTime s.
    struct Fists {
        double summonTime = 1.5;
        double enterTime = 1.0;
        double waitTime = 0.5;
        float spawnInset = 64.0f;
        float spawnHeight = 64.0f;
        float enterInset = 96.0f;
        float enterHeight = 112.0f;
        float hoverInset = 96.0f;
        float hoverHeight = 128.0f;
        double hoverSwayX = 32.0;
        double hoverBobY = 16.0;
        std::int32_t maxHitPoints = 6;
        double flashTime = 0.3;
        double breakTime = 1.0;
        double explodeTime = 0.4;
    } fists;

    // A fist's smash, once the hero is within range px of its x: it holds delay s, comes down in
    // time s, rests recoverTime s and goes back to its hover in returnTime s. It throws up four
    // chunks chunkOffsetX px to each side of it: the outer two at chunkSpeedOuter along
    // chunkAngleOuter and the inner two at chunkSpeedInner along chunkAngleInner (degrees, the
    // left ones; the right ones are their mirror images). The chunks fall as the record's chunks
    // tune them, these and those the hands drop in their sweep.
    struct Smash {
        float range = 16.0f;
        double delay = 0.3;
        double time = 0.6;
        double recoverTime = 1.0;
        double returnTime = 0.6;
        float chunkOffsetX = 8.0f;
        float chunkSpeedOuter = 200.0f;
        float chunkSpeedInner = 230.0f;
        float chunkAngleOuter = -120.0f;
        float chunkAngleInner = -101.25f;
    } smash;
    MeteorChunkTuning chunks;

    // The ring volley: flames flames radius px round the head, lit in three waves waveStep s
    // apart, the second wave half a step further round; the head holds volleyTime s and
    // recovers recoverTime s.
    struct Ring {
        int flames = 8;
        float radius = 64.0f;
        double waveStep = 1.0;
        double volleyTime = 1.5;
        double recoverTime = 0.5;
    } ring;

    // The row volley: count flames wallInset px inside alternate walls, the lowest floorGap px
    // over the floor and each next gap px higher, all starting within spread s; the head holds
    // volleyTime s and recovers recoverTime s.
    struct Rows {
        std::uint32_t count = 6;
        float gap = 32.0f;
        float wallInset = 16.0f;
        float floorGap = 16.0f;
        double spread = 0.1;
        double volleyTime = 0.85;
        double recoverTime = 1.15;
    } rows;

    // The hand sweep: the head waits time s while a fist appears wallGap px inside its wall,
    // level with the body, waits enterTime s, glides to as far inside the other wall in
    // acrossTime s, sinking dip px lower midway and dropping a chunk every chunkDropInterval s,
    // and leaves within exitTime s.
    struct HandSweep {
        double time = 2.5;
        double enterTime = 1.0;
        double acrossTime = 3.0;
        double exitTime = 2.0;
        float dip = 16.0f;
        float wallGap = 8.0f;
        double chunkDropInterval = 0.1;
    } handSweep;

    // The bag of the broken head: handSweeps hand sweeps, rowVolleys row volleys, one chase and
    // one ring.
    struct Bag {
        int handSweeps = 3;
        int rowVolleys = 2;
    } bag;

    // The death: the head shakes shakeTime s, blasts for blastsTime s (flashing blastFlashTime s
    // at each), rises at riseSpeed px/s and sinks, speeding up by sinkGravity px/s² up to
    // sinkMaxSpeed px/s, for sinkTime s; the curtain falls over curtainTime s.
    struct Death {
        double shakeTime = 1.4;
        double blastsTime = 2.45;
        double blastFlashTime = 0.1;
        double sinkTime = 6.5;
        float riseSpeed = -50.0f;
        float sinkGravity = 160.0f;
        float sinkMaxSpeed = 30.0f;
        double curtainTime = 3.0;
    } death;
};

constexpr bool ordered(const PondrixTuning& t) {
    qel::require(t.fistsPhaseFrom < t.chasePhaseFrom && t.handsGoneAt < t.fistsPhaseFrom &&
                     t.ringPhaseFrom < t.handsGoneAt && t.headBreaksAt < t.ringPhaseFrom &&
                     t.chasePhaseFrom <= t.maxHitPoints,
                 "the chase, the fists, the hands' end, the ring and the broken head, in that "
                 "order");
    qel::require(t.fists.hoverBobY < t.fists.hoverHeight, "the fists hover over the floor");
    qel::require(t.fists.spawnHeight < t.fists.enterHeight, "the fists rise into their hover");
    qel::require(t.smash.chunkAngleOuter < -90.0f && t.smash.chunkAngleInner < -90.0f &&
                     t.smash.chunkAngleOuter > -180.0f && t.smash.chunkAngleInner > -180.0f,
                 "a smash throws its left chunks up and to the left, the right ones their "
                 "mirror images");
    qel::require(t.rows.count >= 2, "a row volley spreads its rows over its time");
    qel::require(t.chase.lowInset < t.chase.highInset && t.chase.highHeight <= t.bodyHeight,
                 "the chase's points stand inside the walls, no higher than the body");
    return true;
}
static_assert(ordered(PondrixTuning{}));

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
                FlameAim aim = FlameAim::Along, const PondrixTuning& tuning = {});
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
    ChaseFlameBullet(float x, float y, double delay, double windup,
                     const PondrixTuning& tuning = {})
        : FlameBullet(x, y, 0.0f, true, delay, windup, FlameAim::AtHero, tuning) {}
};

class Pondrix : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 0x2BADD00Du;

    explicit Pondrix(const Tilemap::MapObject& object, const PondrixTuning& tuning = {});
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
