// The boss of the final office stage. He waits behind the office windows in the background,
// leaps into the arena once the hero is held in it, and fights with runs, kicks, slides, leaps, a
// hopping bullet spray and a thrown wave. Worn down to his desk phase he leaps back to his desk and
// calls in his helicopter; worn down further he sends it away and returns for a last phase of
// wall leaps and meteor stomps. Beaten, he kneels, escapes with a leap and the arena floor gives
// way under the hero. The map object's rectangle is the arena; its bottom edge is the floor line.
#pragma once

#include "bosses/boss_kit.h"
#include "bosses/chopper.h"
#include "bosses/meteor_chunk.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class Chopper;
class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(), one block per move; the tests and the
// playthrough's pilot read them there too, so a number changed here is followed everywhere.
// Times are in seconds counted from the start of the state they name, distances in px, speeds in
// px/s, falls and brakes in px/s², angles in degrees.
struct BigBossTuning {
    // Hit points, and the phases they mark: above firstPhaseHitPoints he only runs and leaps
    // away; the hit that brings him to deskHitPoints sends him to his desk, and at
    // lastPhaseHitPoints or fewer he comes back down for the last phase.
    std::int32_t maxHitPoints = 48;
    std::int32_t firstPhaseHitPoints = 36;
    std::int32_t deskHitPoints = 24;
    std::int32_t lastPhaseHitPoints = 12;
    // What the beaten boss leaves the hero: health points.
    std::int32_t defeatHeal = 12;
    // How long a hit shields him from the next, and how long it flashes him.
    double hurtTime = 0.3;
    double flashTime = 0.3;

    // Between moves: the pause before the first attack, the longest a turn round may take, and
    // the landing after either leap.
    double readyTime = 1.0;
    double turnAroundLimit = 5.0; // the turn ends with its animation, or then
    double leapLandTime = 0.2;
    // A jump too steep for an arc runs straight; its apex counts as passed at this share of it.
    float straightJumpApex = 0.3f;
    // How near the walls he runs, kicks, hops and drifts, and how near he slides and perches on
    // them; the ledges the hop and the wall leap land on stand ledgeHeight over the floor.
    float wallMargin = 8.0f;
    float slideWallMargin = 16.0f;
    float ledgeHeight = 64.0f;

    // The distances from the hero that pick the next attack: in the first phase he leaps away
    // when closer than tooCloseDistance, else runs at him; in the middle phase he throws (when
    // the hero is behind) or leaps away inside throwBehindDistance, hops and sprays inside
    // hopDistance, throws inside throwDistance and leaps at him beyond it.
    float tooCloseDistance = 48.0f;
    float throwBehindDistance = 80.0f;
    float hopDistance = 160.0f;
    float throwDistance = 240.0f;

    // The intro: he waits behind the windows until the hero is inside the arena, short of
    // triggerWallGap from its right wall; the hero is walked to heroPost from its left wall and
    // held while he taunts, poses and crouches, leaps into the arena (floorLeap), runs on at
    // runSpeed until leapTime is over, turns and laughs.
    struct Intro {
        float triggerWallGap = 32.0f;
        float heroPost = 112.0f;
        double holdTime = 2.0;
        double tauntTime = 2.0;
        double poseTime = 1.8;
        double crouchTime = 0.4;
        double leapTime = 1.4;
        double turnTime = 1.4;
        double laughTime = 2.0;
        float runSpeed = 30.0f;
    } intro;

    // The floor leap, into the arena in the intro and back down from the desk: it flies for time,
    // tops rise over the floor and lands landing beside the centre.
    struct FloorLeap {
        double time = 1.0;
        float rise = 80.0f;
        float landing = 96.0f;
    } floorLeap;

    // The run (and the last phase's rush): it starts at startSpeed and closes on topSpeed by the
    // step's share of a second; within kickReach of the hero it ends in a slide when faster than
    // slideFromSpeed, else in a kick.
    struct Run {
        float startSpeed = 30.0f;
        float topSpeed = 200.0f;
        float slideFromSpeed = 120.0f;
        float kickReach = 32.0f;
    } run;

    // The kick: it lasts its animation or time, slowing him by brake.
    struct Kick {
        double time = 2.0;
        float brake = 250.0f;
    } kick;

    // The slide: speedX forwards and speedY up, falling at gravity, the bounce kept off the floor,
    // the speed it rebounds from a wall at (slideWallMargin from it), its braking per second
    // (capped at maxBrake a step), the speed it stops below, and the pause after it.
    struct Slide {
        float speedX = 300.0f;
        float speedY = 80.0f;
        float gravity = 300.0f;
        float bounce = 0.35f;
        float reboundSpeed = 80.0f;
        float brake = 2.4f;
        float maxBrake = 400.0f;
        float stopSpeed = 40.0f;
        double recoverTime = 0.3;
    } slide;

    // The thrown wave: after time it leaves his hand (handX ahead of him, handY up) and runs
    // along the floor at speed, waving frequency times a second amplitude high; he holds the
    // throw until its animation ends, or finishTime.
    struct WaveThrow {
        double time = 0.9;
        double finishTime = 5.0;
        float handX = 32.0f;
        float handY = 36.0f;
        float speed = 100.0f;
        float frequency = 1.0f;
        float amplitude = 32.0f;
    } waveThrow;

    // The hop before the jump throw: back from the hero onto a ledge (back from where it rose),
    // topping rise over it after time in the air.
    struct Hop {
        double time = 0.5;
        float rise = 16.0f;
        float back = 16.0f;
    } hop;

    // The jump throw from the hop's top: he hangs at gravity until the first shot after
    // firstShot, then each shot, shotStep apart, kicks him up at kick against kickGravity. The
    // shots leave muzzleX ahead of him and muzzleY up at shotSpeed, shotAngle below the
    // horizontal ahead of him, lifted by up to shotSpread. After time he drifts back at driftSpeedX
    // and up at driftSpeedY, falling at driftGravity; a wall sends him back with
    // driftWallBounce of his speed; landed, he stands landTime.
    struct JumpThrow {
        double time = 1.2;
        double firstShot = 0.2;
        double shotStep = 0.15;
        float gravity = 100.0f;
        float kick = 100.0f;
        float kickGravity = 550.0f;
        float shotSpeed = 180.0f;
        float shotAngle = 60.0f;
        float shotSpread = 22.5f;
        float muzzleX = 42.0f;
        float muzzleY = 42.0f;
        float driftSpeedX = 10.0f;
        float driftSpeedY = 50.0f;
        float driftGravity = 300.0f;
        float driftWallBounce = 0.8f;
        double landTime = 1.0;
    } jumpThrow;

    // The leap away, after a crouch of crouchTime: with room behind him he leaps distance away
    // from the hero, topping rise over the floor; nearer the wall he leaps overDistance the other
    // way, over the hero, topping overRise. Either flies for flightTime.
    struct LeapAway {
        double crouchTime = 0.3;
        double flightTime = 1.0;
        float room = 192.0f;
        float distance = 176.0f;
        float rise = 48.0f;
        float overDistance = 160.0f;
        float overRise = 64.0f;
    } leapAway;

    // The leap at the hero, after a crouch of crouchTime: it lands gap from him on the centre's
    // side, topping rise over the floor after flightTime.
    struct LeapToward {
        double crouchTime = 0.3;
        double flightTime = 1.1;
        float gap = 64.0f;
        float rise = 64.0f;
    } leapToward;

    // The desk phase: the desk stands height over the floor line. Hit on the floor he crouches
    // for crouchTime, then leaps onto it for leapTime, topping leapRise over where he takes off
    // and at least leapClearance over the desk, the backdrop shifting with him; he laughs there,
    // turning to the hero after laughTime. At the last phase's hit points he rises for riseTime
    // and descends for descendTime before the floor leap down, the backdrop shifting back over
    // returnShiftTime.
    struct Desk {
        float height = 32.0f;
        double crouchTime = 0.4;
        double leapTime = 1.3;
        float leapRise = 16.0f;
        float leapClearance = 48.0f;
        double laughTime = 3.0;
        double riseTime = 1.0;
        double descendTime = 0.8;
        double returnShiftTime = 1.3;
    } desk;

    // The last phase's rush (at the run's speeds): from jumpFromWall before the wall he faces he
    // crouches for jumpTime and leaps for it.
    struct Rush {
        float jumpFromWall = 160.0f;
        double jumpTime = 0.2;
    } rush;

    // The wall leap onto a perch slideWallMargin from the wall, ledgeHeight over the floor,
    // topping rise over it after time.
    struct WallLeap {
        double time = 0.8;
        float rise = 16.0f;
    } wallLeap;

    // The dive off the wall: it lands landing beside the centre after time, topping rise over the
    // floor; over a hero within stompReach of his x below him it turns into a meteor stomp.
    struct Dive {
        double time = 1.5;
        float rise = 128.0f;
        float landing = 64.0f;
        float stompReach = 8.0f;
    } dive;

    // The meteor stomp: straight down after time, topping rise over where it starts. Landed, he
    // throws four chunks from chunkOffset ahead of him, fanning upward: the outer pair at
    // outerChunkAngle either side of straight up at outerChunkSpeed, the inner pair at
    // innerChunkAngle at innerChunkSpeed, each falling as chunk tunes it. He stands recoverTime,
    // then kicks a hero within kickReach.
    struct Stomp {
        double time = 0.8;
        float rise = 32.0f;
        float chunkOffset = 8.0f;
        float outerChunkAngle = 30.0f;
        float innerChunkAngle = 11.25f;
        float outerChunkSpeed = 200.0f;
        float innerChunkSpeed = 230.0f;
        double recoverTime = 1.0;
        float kickReach = 80.0f;
        MeteorChunkTuning chunk;
    } stomp;

    // Beaten: in the air he falls at fallGravity; he kneels for kneelTime, runs to the centre at
    // runSpeed, leaps from within jumpReach of it, topping leapRise over the floor after leapTime,
    // and collapseTime after the floor gives way. The fall and the run each end after longest at
    // most (a pull or a speed too weak), the fall on the floor, the run in the leap from there.
    struct Escape {
        float fallGravity = 300.0f;
        double kneelTime = 2.5;
        float runSpeed = 100.0f;
        float jumpReach = 16.0f;
        double leapTime = 1.5;
        float leapRise = 96.0f;
        double collapseTime = 2.5;
        double longest = 4.0;
    } escape;

    // The helicopter he calls in to his desk phase.
    ChopperTuning chopper;
};

// What the fight relies on, checked at compile time on the shipped numbers and by the tests on
// the records they build.
constexpr bool ordered(const BigBossTuning& t) {
    qel::require(0 < t.lastPhaseHitPoints && t.lastPhaseHitPoints < t.deskHitPoints &&
                     t.deskHitPoints < t.firstPhaseHitPoints &&
                     t.firstPhaseHitPoints < t.maxHitPoints,
                 "the phases come in turn: first, middle, desk, last");
    qel::require(t.tooCloseDistance < t.hopDistance && t.throwBehindDistance < t.hopDistance &&
                     t.hopDistance < t.throwDistance,
                 "the attack bands widen outward from him");
    qel::require(t.leapAway.distance + t.wallMargin <= t.leapAway.room,
                 "a leap away lands inside the room it needs, clear of the wall");
    qel::require(t.wallMargin < t.run.kickReach,
                 "a hero against the wall is still within his kick");
    qel::require(t.rush.jumpFromWall > t.slideWallMargin,
                 "the rush leaps for the wall before it reaches the perch");
    qel::require(t.run.startSpeed < t.run.slideFromSpeed && t.run.slideFromSpeed < t.run.topSpeed,
                 "a short run ends in a kick, a long one in a slide");
    qel::require(t.slide.stopSpeed < t.slide.reboundSpeed && t.slide.reboundSpeed < t.slide.speedX,
                 "the slide goes before it stops, and rebounds off a wall before it stops");
    qel::require(t.jumpThrow.firstShot < t.jumpThrow.time, "the jump throw fires before it ends");
    qel::require(t.jumpThrow.shotSpread < t.jumpThrow.shotAngle && t.jumpThrow.shotAngle < 90.0f,
                 "the jump throw's shots fly down and forward");
    qel::require(t.floorLeap.time < t.intro.leapTime,
                 "the intro's leap lands before he turns round");
    qel::require(0.0f < t.stomp.innerChunkAngle &&
                     t.stomp.innerChunkAngle < t.stomp.outerChunkAngle &&
                     t.stomp.outerChunkAngle < 90.0f,
                 "the stomp's chunks fan upward, the inner pair inside the outer");
    qel::require(t.escape.fallGravity > 0.0f && t.escape.runSpeed > 0.0f,
                 "beaten, he falls back to the floor and runs to its centre");
    qel::require(ordered(t.stomp.chunk) && ordered(t.chopper),
                 "his meteor chunks and his helicopter keep their own orderings");
    return true;
}
static_assert(ordered(BigBossTuning{}));

class BigBoss : public Actor, public bosskit::Arena {
public:
    // State indices.
    enum StateId : int {
        IntroWait = 0,
        IntroHold = 1,
        IntroTaunt = 2,
        IntroPose = 3,
        IntroCrouch = 4,
        IntroLeap = 5,
        IntroTurn = 6,
        IntroLaugh = 7,
        Ready = 8,
        TurnAround = 9,
        Run = 14,
        Kick = 15,
        Slide = 17,
        SlideRecover = 18,
        HopUp = 19,
        JumpThrow = 20,
        JumpDrift = 21,
        JumpLand = 22,
        Throw = 23,
        ThrowFinish = 24,
        LeapAway = 25,
        LeapToward = 26,
        Leaping = 27,
        LeapLand = 28,
        MeteorStomp = 29,
        MeteorRecover = 30,
        DeskCrouch = 31,
        DeskLeap = 32,
        DeskLaugh = 33,
        DeskRise = 34,
        DeskDescend = 35,
        DeskReturn = 36,
        Rush = 37,
        RushJump = 38,
        WallLeap = 39,
        WallDive = 40,
        Dying = 41,
        Kneel = 42,
        EscapeRun = 43,
        EscapeJump = 44,
        FloorCollapse = 45,
        Defeated = 46,
        StateCount = 47
    };

    static constexpr std::uint32_t Seed = 0x1BADD00Du;
    // Sprite depths: behind the windows, in the arena, and over everything for the escape.
    static constexpr int BackgroundDepth = 118;
    static constexpr int ArenaDepth = 40;
    static constexpr int EscapeDepth = 215;

    BigBoss(const Tilemap::MapObject& object, const BigBossTuning& tuning = {});
    ~BigBoss() override;

    const BigBossTuning& tuning() const { return tuning_; }

    void init() override;
    // Puts the office back as the map has it (windows whole, false floor shown).
    void onRemove() override;
    void update(double dt) override;
    // Every accepted hit costs one point; the one that reaches deskHitPoints forces the desk
    // phase, the last one Dying.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State& state(int id) { return states[static_cast<std::size_t>(id)]; }
    int stateIndex(const State* s) const;

    // "FinalBoss/Left/<name>" or "FinalBoss/Right/<name>" by facing.
    void playAnimation(const std::string& name);
    // Starts a scripted jump from the boss's position.
    void startJump(float targetX, float targetY, float apexY, double duration);
    // Advances the scripted jump; true on the step it lands. onApex runs once past the apex.
    bool jumpStep(const std::function<void()>& onApex, double dt);
    // TurnAround (continuing with next) when the hero is behind, else next.
    State* turnToward(State* next);
    // The next-attack selector.
    State* chooseAttack();
    // Horizontal offset that makes the background boss move like a far layer.
    float parallaxOffset() const;

    float centre() const { return (arenaLeft + arenaRight) * 0.5f; }
    // |hero x - boss x| (0 without a hero).
    float heroDistance() const;
    float heroX() const;
    // The hero's x is beyond the boss's back.
    bool heroBehind() const;

    std::array<State, StateCount> states;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;
    Chopper* chopper = nullptr; // not owned; never cleared
    State* resumeState = nullptr;
    std::int32_t hitPoints = 0; // from the record's maxHitPoints
    double shotTimer = 0.0;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float gravity = 0.0f;
    std::uint8_t jumpActive = 0;
    bosskit::Jump jump;

private:
    BigBossTuning tuning_;

    // Names each state, for what a check or a diagnosis reports.
    void nameStates();
    void buildIntroStates();
    void buildDeskStates();
    void buildDefeatStates();
    void buildGroundStates();
    void buildAirStates();
    void buildLastPhaseStates();
    // Apex actions: the animation, and the sprite's depth when one is given (>= 0).
    std::function<void()> apexAction(const char* animation, int depth = -1);
    // x at the desk minus the parallax offset.
    void park();
    void setSpriteOffset(float offset);
    void stopMotion();
    // Friction toward 0 that never overshoots.
    static float towardZero(float v, float amount);
};

class BigBossFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
