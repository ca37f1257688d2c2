// The boss of the final office stage. He waits behind the office windows in the background,
// leaps into the arena once the hero is held in it, and fights with runs, kicks, slides, leaps, a
// hopping bullet spray and a thrown wave. At 24 hit points he leaps back to his desk and calls in
// his helicopter; below 13 he sends it away and returns for a last phase of wall leaps and
// meteor stomps. At 0 he kneels, escapes with a leap and the arena floor gives way under the
// hero. The map object's rectangle is the arena; its bottom edge is the floor line.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class Chopper;
class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct BigBossTuning {
    // A jump too steep for an arc runs straight; its apex counts as passed at this share of it.
    float straightJumpApex = 0.3f;

    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double introHoldTime = 2.0;
    double introTauntTime = 2.0;
    double introPoseTime = 1.8;
    double introCrouchTime = 0.4;
    double introLeapTime = 1.4;
    double introTurnTime = 1.4;
    double introLaughTime = 2.0;
    double readyTime = 1.0;
    double turnAroundLimit = 5.0; // the turn ends with its animation, or then
    double deskCrouchTime = 0.4;
    double deskLeapTime = 1.3;        // the leap onto the desk, the backdrop shifting with it
    double deskReturnShiftTime = 1.3; // the backdrop shifting back as he leaves the desk
    double deskLaughTime = 3.0;
    double deskRiseTime = 1.0;
    double deskDescendTime = 0.8;
    double kneelTime = 2.5;
    double floorCollapseTime = 2.5;

    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double kickTime = 2.0;
    double slideRecoverTime = 0.3;
    double throwTime = 0.9;
    double throwFinishTime = 5.0;
    double jumpThrowTime = 1.2;
    double jumpLandTime = 1.0;
    double leapAwayTime = 0.3;
    double leapTowardTime = 0.3;
    double leapLandTime = 0.2;
    double rushJumpTime = 0.2;
    double meteorRecoverTime = 1.0;

    // Leaps: each flies for its time in s, its top the rise in px over the floor (or, for the
    // hop and the wall leap, over where they land). The leap of the intro and the one back from
    // the desk; the leap away from the hero and the one at him, landing leapTowardGap px from
    // him on the centre's side; the hop up before the jump throw; in the last phase the leap to
    // the wall, the dive off it and the meteor stomp; and the escape leap once beaten.
    double floorLeapTime = 1.0;
    float floorLeapRise = 80.0f;
    float introRunSpeed = 30.0f; // px/s: landed from the intro's leap he runs on till it ends
    double leapAwayFlightTime = 1.0;
    double leapTowardFlightTime = 1.1;
    float leapTowardGap = 64.0f;
    float leapTowardRise = 64.0f;
    double hopTime = 0.5;
    float hopRise = 16.0f;
    double wallLeapTime = 0.8;
    float wallLeapRise = 16.0f;
    double diveTime = 1.5;
    float diveRise = 128.0f;
    double stompTime = 0.8;
    float stompRise = 32.0f;
    double escapeLeapTime = 1.5;
    float escapeLeapRise = 96.0f;
    // The jump throw: he hangs at jumpThrowGravity px/s² until the first shot after
    // jumpThrowFirstShot s, then each shot, jumpThrowShotStep s apart, kicks him up at
    // jumpThrowKick px/s against jumpThrowKickGravity px/s²; after it he drifts down at
    // jumpDriftGravity.
    double jumpThrowFirstShot = 0.2;
    double jumpThrowShotStep = 0.15;
    float jumpThrowGravity = 100.0f;
    float jumpThrowKick = 100.0f;
    float jumpThrowKickGravity = 550.0f;
    float jumpDriftGravity = 300.0f;
    // Beaten in the air, he falls at deathGravity px/s².
    float deathGravity = 300.0f;

    // The thrown wave: px/s along the floor, waves a second, px high.
    float waveSpeed = 100.0f;
    float waveFrequency = 1.0f;
    float waveAmplitude = 32.0f;
    // The shots of the jump throw: px/s.
    float jumpShotSpeed = 180.0f;
    // The run (and the last phase's rush): it starts at runStartSpeed px/s and closes on
    // runTopSpeed by the step's share of a second; near the hero it ends in a slide when faster
    // than slideFromSpeed, else in a kick.
    float runStartSpeed = 30.0f;
    float runTopSpeed = 200.0f;
    float slideFromSpeed = 120.0f;
    float kickBrake = 250.0f; // px/s², the kick's slowing down
    // The slide: px/s forwards and up, its fall in px/s², the bounce kept off the floor, the speed
    // it rebounds from a wall at, its braking per second (capped) and the speed it stops below.
    float slideSpeedX = 300.0f;
    float slideSpeedY = 80.0f;
    float slideGravity = 300.0f;
    float slideBounce = 0.35f;
    float slideReboundSpeed = 80.0f;
    float slideBrake = 2.4f;
    float slideMaxBrake = 400.0f;
    float slideStopSpeed = 40.0f;
    // How long a hit shields him from the next, and how long it flashes him.
    double hurtTime = 0.3;
    double flashTime = 0.3;

    // Hit points, and the phases they mark: above firstPhaseHitPoints he only runs and leaps
    // away; the hit that brings him to deskHitPoints sends him to his desk, and at
    // lastPhaseHitPoints or fewer he comes back down for the last phase.
    std::int32_t maxHitPoints = 48;
    std::int32_t firstPhaseHitPoints = 36;
    std::int32_t deskHitPoints = 24;
    std::int32_t lastPhaseHitPoints = 12;
    // What the beaten boss leaves the hero: health points.
    std::int32_t defeatHeal = 12;

    // Distances in px from the hero that pick the next attack: in the first phase he leaps
    // away when closer than tooCloseDistance, else runs at him; in the middle phase he throws
    // (when the hero is behind) or leaps away inside throwBehindDistance, hops and sprays inside
    // hopDistance, throws inside throwDistance and leaps at him beyond it.
    float tooCloseDistance = 48.0f;
    float throwBehindDistance = 80.0f;
    float hopDistance = 160.0f;
    float throwDistance = 240.0f;
    // The run ends in a kick or a slide within kickReach px of the hero; after a meteor stomp
    // he kicks a hero within stompKickReach px.
    float kickReach = 32.0f;
    float stompKickReach = 80.0f;
    // The dive turns into a meteor stomp over a hero within stompReach px of his x below him.
    float stompReach = 8.0f;
    // How near the walls he runs, kicks and drifts, and how near he slides and perches on them.
    float wallMargin = 8.0f;
    float slideWallMargin = 16.0f;

    // Where the leaps land: the floor leaps (into the arena and back from the desk)
    // floorLeapLanding px beside the centre, the dive diveLanding px beside it. The hop and the
    // wall leap land ledgeHeight px over the floor, the hop hopBack px back from where it rose.
    float floorLeapLanding = 96.0f;
    float diveLanding = 64.0f;
    float ledgeHeight = 64.0f;
    float hopBack = 16.0f;
    // The leap onto the desk tops deskLeapRise px over where he takes off, and at least
    // deskLeapClearance px over the desk.
    float deskLeapRise = 16.0f;
    float deskLeapClearance = 48.0f;
    // The leap away: with leapAwayRoom px behind him he leaps leapAwayDistance px away from the
    // hero, topping leapAwayRise px over the floor; nearer the wall he leaps leapOverDistance px
    // the other way, over the hero, topping leapOverRise px.
    float leapAwayRoom = 192.0f;
    float leapAwayDistance = 176.0f;
    float leapAwayRise = 48.0f;
    float leapOverDistance = 160.0f;
    float leapOverRise = 64.0f;
    // After the jump throw he drifts back jumpDriftSpeedX px/s and up at jumpDriftSpeedY px/s;
    // a wall sends him back with this share of his speed.
    float jumpDriftSpeedX = 10.0f;
    float jumpDriftSpeedY = 50.0f;
    float jumpDriftWallBounce = 0.8f;
    // The last phase's rush leaps for the wall from rushJumpFromWall px before it.
    float rushJumpFromWall = 160.0f;
    // The meteor stomp's chunks: the outer pair, then the inner pair, in px/s.
    float stompChunkSpeed = 200.0f;
    float stompChunkInnerSpeed = 230.0f;
    // Beaten, he runs to the centre at escapeRunSpeed px/s and leaps from within escapeJumpReach
    // px of it.
    float escapeRunSpeed = 100.0f;
    float escapeJumpReach = 16.0f;
};

// What the fight relies on, checked on the shipped numbers.
static_assert(0 < BigBossTuning{}.lastPhaseHitPoints &&
                  BigBossTuning{}.lastPhaseHitPoints < BigBossTuning{}.deskHitPoints &&
                  BigBossTuning{}.deskHitPoints < BigBossTuning{}.firstPhaseHitPoints &&
                  BigBossTuning{}.firstPhaseHitPoints < BigBossTuning{}.maxHitPoints,
              "the phases come in turn: first, middle, desk, last");
static_assert(BigBossTuning{}.tooCloseDistance < BigBossTuning{}.hopDistance &&
                  BigBossTuning{}.throwBehindDistance < BigBossTuning{}.hopDistance &&
                  BigBossTuning{}.hopDistance < BigBossTuning{}.throwDistance,
              "the attack bands widen outward from him");
static_assert(BigBossTuning{}.leapAwayDistance + BigBossTuning{}.wallMargin <=
                  BigBossTuning{}.leapAwayRoom,
              "a leap away lands inside the room it needs, clear of the wall");
static_assert(BigBossTuning{}.wallMargin < BigBossTuning{}.kickReach,
              "a hero against the wall is still within his kick");
static_assert(BigBossTuning{}.rushJumpFromWall > BigBossTuning{}.slideWallMargin,
              "the rush leaps for the wall before it reaches the perch");
static_assert(BigBossTuning{}.runStartSpeed < BigBossTuning{}.slideFromSpeed &&
                  BigBossTuning{}.slideFromSpeed < BigBossTuning{}.runTopSpeed,
              "a short run ends in a kick, a long one in a slide");
static_assert(BigBossTuning{}.slideStopSpeed < BigBossTuning{}.slideSpeedX,
              "the slide goes before it stops");
static_assert(BigBossTuning{}.jumpThrowFirstShot < BigBossTuning{}.jumpThrowTime,
              "the jump throw fires before it ends");
static_assert(BigBossTuning{}.floorLeapTime < BigBossTuning{}.introLeapTime,
              "the intro's leap lands before he turns round");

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

    explicit BigBoss(const Tilemap::MapObject& object);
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
    std::int32_t hitPoints = BigBossTuning{}.maxHitPoints;
    double shotTimer = 0.0;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float gravity = 0.0f;
    std::uint8_t jumpActive = 0;
    bosskit::Jump jump;

private:
    BigBossTuning tuning_;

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
