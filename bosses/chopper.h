// The office boss's attack helicopter and the timed target blasts it calls in. The helicopter
// rises from below the office floor, shoots out the windows, then shuttles along the arena at a
// fixed height, strafing the floor and ringing the hero with blasts until the boss sends it away;
// then it sinks out of sight. Neither can be hurt. Only the office boss makes a helicopter, and
// only the helicopter makes blasts; the play scene owns both.
#pragma once

#include "world/entity.h"
#include "world/record_order.h"

#include <memory>

class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct ChopperTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double riseTime = 4.0;
    double riseDelay = 2.0;      // the rise waits this long, then eases up until riseTime
    double bladesFadeTime = 0.5; // the blades' sound fading as the windows burst
    double sinkTime = 3.0;       // the sink below the floor, eased
    double windowBurstTime = 0.6;
    double windowsBrokenTime = 0.6;
    double repositionTime = 1.5;
    double strafeTime = 1.0;
    double trackTime = 2.0;
    double barrageTime = 1.5;

    // The helicopter rests restDepth px below the floor line and rises to cruiseHeight px above
    // it, where it flies (riseHeight() in all, and the same back down when it sinks).
    float cruiseHeight = 88.0f;
    float restDepth = 80.0f;
    constexpr float riseHeight() const { return cruiseHeight + restDepth; }
    // How far from the arena's walls it stops when it crosses, in px, and how far its aim keeps
    // from them.
    float wallGap = 16.0f;
    float aimWallGap = 48.0f;
    // The strafe: blasts strafeHeight px over the floor at strafeSteps + 1 even steps across it
    // (but for the steps strafeGapFirst and strafeGapSecond, the gaps the hero stands in), each
    // starting strafeDelayStep s later than the last and locking for strafeLockTime s. A blast
    // lasts blastTime s.
    int strafeSteps = 9;
    int strafeGapFirst = 2;
    int strafeGapSecond = 7;
    float strafeHeight = 16.0f;
    double blastTime = 0.8;
    double strafeDelayStep = 0.5;
    double strafeLockTime = 1.5;
    // The barrage: one blast every barrageInterval s, barrageScatter px round a point barrageAimUp
    // px above the hero, locking for barrageLockTime s.
    double barrageInterval = 0.2;
    float barrageScatter = 16.0f;
    float barrageAimUp = 32.0f;
    double barrageLockTime = 1.0;
    // Springs that pull it toward a point: stiffness per s², damping per s.
    float trackStiffness = 3.0f;
    float trackDamping = 2.4f;
    float departStiffness = 2.0f;
    float departEaseTime = 1.2f; // seconds the pull takes to settle
    // Below this speed in px/s the departure ends and it sinks; it sinks after departLongest s
    // wherever it is, so that a pull too weak or too slow to settle still sends it away.
    float departStopSpeed = 10.0f;
    double departLongest = 5.0;
    // How fast the hull bobs, in radians per second.
    double bobSpeed = 3.0;
};
// What the helicopter relies on, checked at compile time on the shipped numbers and by the tests
// on the records they build.
constexpr bool ordered(const ChopperTuning& t) {
    qel::require(t.riseDelay < t.riseTime, "the rise waits before it eases up");
    qel::require(0 < t.strafeGapFirst && t.strafeGapFirst < t.strafeGapSecond &&
                     t.strafeGapSecond < t.strafeSteps,
                 "the strafe's gaps lie inside its run");
    qel::require(t.departStopSpeed > 0.0f, "the departure sinks once it is slow");
    qel::require(
        t.departEaseTime > 0.0f &&
            qel::settlesAtWorldStep(t.departStiffness / t.departEaseTime, 1.0 / t.departEaseTime),
        "the departure's pull settles at the world's step, never swinging wider");
    qel::require(qel::settlesAtWorldStep(t.trackStiffness, t.trackDamping),
                 "the tracking pull settles at the world's step, never swinging wider");
    return true;
}
static_assert(ordered(ChopperTuning{}));

class Chopper : public Actor {
public:
    static constexpr std::uint32_t Seed = 727763u;

    // arena: left, top, right, bottom of the boss's arena. Starts below the floor, centred.
    explicit Chopper(const float arena[4], const ChopperTuning& tuning = {});
    ~Chopper() override;

    const ChopperTuning& tuning() const { return tuning_; }

    void init() override;
    void update(double dt) override;

    // Spring move of the x position toward aim (trackStiffness, trackDamping).
    void springToward(float aim, double dt);
    // The hero's x kept aimWallGap inside the arena walls (the helicopter's own x without a
    // hero).
    float heroAim() const;
    // Shows the muzzle flashes on both guns, or hides them.
    void gunsFlash();
    void gunsHidden();
    // A blast at (x, y) that shows its reticle after delay and blasts after lockTime more.
    void spawnBlast(float bx, float by, double delay, double lockTime);
    float centre() const { return (arenaLeft + arenaRight) * 0.5f; }

    State rise;          // 0
    State windowBurst;   // 1
    State windowsBroken; // 2
    State reposition;    // 4
    State strafe;        // 5
    State track;         // 9
    State barrage;       // 10
    State depart;        // 11: forced by the boss when it leaves its desk
    State sink;          // 12

    Sprite* noseSprite = nullptr;
    Sprite* bodySprite = nullptr;
    Sprite* wingsSprite = nullptr;
    Sprite* tailSprite = nullptr;
    Sprite* bladesSprite = nullptr;
    Sprite* leftGunSprite = nullptr;
    Sprite* rightGunSprite = nullptr;
    std::unique_ptr<SoundInstance> bladesLoop;
    double bobPhase = 0.0; // radians, kept within [0, 2 pi]
    float arenaLeft = 0.0f;
    float arenaTop = 0.0f;
    float arenaRight = 0.0f;
    float arenaBottom = 0.0f;
    double fireTimer = 0.0; // between blasts of the barrage; kept across visits
    float moveStartX = 0.0f;
    float moveTargetX = 0.0f;
    float velocityX = 0.0f;

private:
    ChopperTuning tuning_;

    // The arrival: the rise and the window bursts.
    void buildArrival();
    // The attacks: repositioning, strafing, tracking and the barrage.
    void buildAttacks();
    // The departure: the drift back and the sink below the floor.
    void buildDeparture();
};

// A fixed point that waits, shows a target reticle with a beep, blasts (its animation's boxes
// hurt the hero) and collapses, then leaves play.
class ChopperBullet : public Actor {
public:
    const ChopperTuning& tuning() const { return tuning_; }

    // The helicopter that calls it in hands over its record.
    ChopperBullet(float x, float y, double delay, double lockTime,
                  const ChopperTuning& tuning = {});
    ~ChopperBullet() override;

    void init() override;

    State wait;
    State lock;
    State blast;
    State collapse;

    Sprite* sprite = nullptr; // no animation until the reticle shows
    double delay = 0.0;
    double lockTime = 0.0;

private:
    ChopperTuning tuning_;
};
