/*
 * Steps a boss through an arena and checks where, when and how fast each of his moves goes against
 * the tuning record he was built with. The fixture puts boss and hero in place, forces a state or
 * lets him choose one, then steps the scene and measures. Parameterised tests run twice, on the
 * default record and on one built from listMembers, so an expected value comes from the record
 * rather than from a literal. The signature test collects labelled checks first and runs them
 * afterwards, each in a cleared scene. Heights are y values that grow downward, so a rise is
 * subtracted from the floor line.
 */
#include "bosses/big_boss.h"

#include "bosses/chopper.h"
#include "bosses/meteor_chunk.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/bosses/chopper_record.h"
#include "tests/support/member_list.h"
#include "tests/support/record_refusal.h"
#include "world/component.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <ostream>
#include <set>
#include <string>

namespace {

using arena::kFloor;
using arena::kStep;

// The second record of the signature table: every member a little off the shipped one and apart
// from every other of its kind, the orderings kept, so that a member read in place of another
// moves the move that reads it.
void listMembers(recordcheck::MemberList<BigBossTuning>& m) {
    // Each row below gives a member's dotted name, the member itself and its value in the distinct
    // record. distinctTuning builds its record from these rows, so a member added to BigBossTuning
    // needs a row here to be told apart from its neighbours.
    BigBossTuning& t = m.record;
    // The four thresholds have to keep falling: 50, 37, 23, 11. They cut his life into phases: 50
    // to 38 is the first, 37 to 24 the middle, 23 to 12 the desk, and 11 or less the last. The
    // selector test takes its boundary cases, 38, 37 and 24, straight from them.
    m("maxHitPoints", t.maxHitPoints, 50);
    m("firstPhaseHitPoints", t.firstPhaseHitPoints, 37);
    m("deskHitPoints", t.deskHitPoints, 23);
    m("lastPhaseHitPoints", t.lastPhaseHitPoints, 11);
    m("defeatHeal", t.defeatHeal, 13);
    m("hurtTime", t.hurtTime, 0.31);
    m("flashTime", t.flashTime, 0.27);
    m("readyTime", t.readyTime, 1.07);
    m("turnAroundLimit", t.turnAroundLimit, 5.3);
    m("leapLandTime", t.leapLandTime, 0.22);
    m("straightJumpApex", t.straightJumpApex, 0.32f);
    m("wallMargin", t.wallMargin, 7.0f);
    m("slideWallMargin", t.slideWallMargin, 17.0f);
    m("ledgeHeight", t.ledgeHeight, 60.0f);
    // The distances rise in the order 45, 84, 150, 250, because the middle phase reads the last
    // three as the edges of neighbouring bands. The selector test aims at the midpoints, 117 for
    // the hop and 200 for the throw, and a changed order would put those midpoints in the wrong
    // band.
    m("tooCloseDistance", t.tooCloseDistance, 45.0f);
    m("throwBehindDistance", t.throwBehindDistance, 84.0f);
    m("hopDistance", t.hopDistance, 150.0f);
    m("throwDistance", t.throwDistance, 250.0f);
    m("intro.triggerWallGap", t.intro.triggerWallGap, 30.0f);
    m("intro.heroPost", t.intro.heroPost, 115.0f);
    m("intro.holdTime", t.intro.holdTime, 2.1);
    m("intro.tauntTime", t.intro.tauntTime, 1.9);
    m("intro.poseTime", t.intro.poseTime, 1.75);
    m("intro.crouchTime", t.intro.crouchTime, 0.43);
    // Longer than floorLeap.time (0.96): the intro leap state goes on after he has landed, and he
    // runs for the remaining 0.51 s.
    m("intro.leapTime", t.intro.leapTime, 1.47);
    m("intro.turnTime", t.intro.turnTime, 1.33);
    m("intro.laughTime", t.intro.laughTime, 2.2);
    m("intro.runSpeed", t.intro.runSpeed, 32.0f);
    m("floorLeap.time", t.floorLeap.time, 0.96);
    m("floorLeap.rise", t.floorLeap.rise, 86.0f);
    m("floorLeap.landing", t.floorLeap.landing, 100.0f);
    m("run.startSpeed", t.run.startSpeed, 28.0f);
    m("run.topSpeed", t.run.topSpeed, 210.0f);
    m("run.slideFromSpeed", t.run.slideFromSpeed, 125.0f);
    m("run.kickReach", t.run.kickReach, 34.0f);
    m("kick.time", t.kick.time, 2.05);
    m("kick.brake", t.kick.brake, 240.0f);
    m("slide.speedX", t.slide.speedX, 290.0f);
    m("slide.speedY", t.slide.speedY, 85.0f);
    m("slide.gravity", t.slide.gravity, 296.0f);
    m("slide.bounce", t.slide.bounce, 0.37f);
    m("slide.reboundSpeed", t.slide.reboundSpeed, 75.0f);
    m("slide.brake", t.slide.brake, 2.3f);
    m("slide.maxBrake", t.slide.maxBrake, 390.0f);
    m("slide.stopSpeed", t.slide.stopSpeed, 42.0f);
    m("slide.recoverTime", t.slide.recoverTime, 0.33);
    m("waveThrow.time", t.waveThrow.time, 0.93);
    m("waveThrow.finishTime", t.waveThrow.finishTime, 4.8);
    m("waveThrow.handX", t.waveThrow.handX, 29.0f);
    m("waveThrow.handY", t.waveThrow.handY, 38.0f);
    m("waveThrow.speed", t.waveThrow.speed, 105.0f);
    m("waveThrow.frequency", t.waveThrow.frequency, 1.05f);
    m("waveThrow.amplitude", t.waveThrow.amplitude, 31.0f);
    m("hop.time", t.hop.time, 0.53);
    m("hop.rise", t.hop.rise, 18.0f);
    m("hop.back", t.hop.back, 14.0f);
    // These three settle how many shots a throw fires: 1 + (1.26 - 0.21) / 0.14 = 8.5, so eight. A
    // quotient near a whole number would leave the count to rounding.
    m("jumpThrow.time", t.jumpThrow.time, 1.26);
    m("jumpThrow.firstShot", t.jumpThrow.firstShot, 0.21);
    m("jumpThrow.shotStep", t.jumpThrow.shotStep, 0.14);
    m("jumpThrow.gravity", t.jumpThrow.gravity, 107.0f);
    m("jumpThrow.kick", t.jumpThrow.kick, 95.0f);
    m("jumpThrow.kickGravity", t.jumpThrow.kickGravity, 530.0f);
    m("jumpThrow.shotSpeed", t.jumpThrow.shotSpeed, 185.0f);
    m("jumpThrow.shotAngle", t.jumpThrow.shotAngle, 63.0f);
    m("jumpThrow.shotSpread", t.jumpThrow.shotSpread, 21.0f);
    m("jumpThrow.muzzleX", t.jumpThrow.muzzleX, 44.0f);
    m("jumpThrow.muzzleY", t.jumpThrow.muzzleY, 40.0f);
    m("jumpThrow.driftSpeedX", t.jumpThrow.driftSpeedX, 11.0f);
    m("jumpThrow.driftSpeedY", t.jumpThrow.driftSpeedY, 47.0f);
    m("jumpThrow.driftGravity", t.jumpThrow.driftGravity, 310.0f);
    m("jumpThrow.driftWallBounce", t.jumpThrow.driftWallBounce, 0.75f);
    m("jumpThrow.landTime", t.jumpThrow.landTime, 1.03);
    m("leapAway.crouchTime", t.leapAway.crouchTime, 0.28);
    m("leapAway.flightTime", t.leapAway.flightTime, 1.09);
    // The room is larger than the distance, so a leap away that has its room ends short of the
    // wall: 200 of room and 170 of flight leave 30 over.
    m("leapAway.room", t.leapAway.room, 200.0f);
    m("leapAway.distance", t.leapAway.distance, 170.0f);
    m("leapAway.rise", t.leapAway.rise, 52.0f);
    m("leapAway.overDistance", t.leapAway.overDistance, 155.0f);
    m("leapAway.overRise", t.leapAway.overRise, 68.0f);
    m("leapToward.crouchTime", t.leapToward.crouchTime, 0.32);
    m("leapToward.flightTime", t.leapToward.flightTime, 1.16);
    m("leapToward.gap", t.leapToward.gap, 66.0f);
    m("leapToward.rise", t.leapToward.rise, 58.0f);
    m("desk.height", t.desk.height, 33.0f);
    m("desk.crouchTime", t.desk.crouchTime, 0.37);
    m("desk.leapTime", t.desk.leapTime, 1.36);
    m("desk.leapRise", t.desk.leapRise, 13.0f);
    // Clearance is counted from the desk top and desk.leapRise from where he takes off. The higher
    // of the two heights is the top of the leap, so the test needs one start on the floor and one
    // in the air to see both members at work.
    m("desk.leapClearance", t.desk.leapClearance, 50.0f);
    m("desk.laughTime", t.desk.laughTime, 3.1);
    m("desk.riseTime", t.desk.riseTime, 0.94);
    m("desk.descendTime", t.desk.descendTime, 0.83);
    m("desk.returnShiftTime", t.desk.returnShiftTime, 1.24);
    m("rush.jumpFromWall", t.rush.jumpFromWall, 165.0f);
    m("rush.jumpTime", t.rush.jumpTime, 0.19);
    m("wallLeap.time", t.wallLeap.time, 0.77);
    m("wallLeap.rise", t.wallLeap.rise, 20.0f);
    m("dive.time", t.dive.time, 1.55);
    m("dive.rise", t.dive.rise, 120.0f);
    m("dive.landing", t.dive.landing, 70.0f);
    m("dive.stompReach", t.dive.stompReach, 9.0f);
    m("stomp.time", t.stomp.time, 0.86);
    m("stomp.rise", t.stomp.rise, 35.0f);
    m("stomp.chunkOffset", t.stomp.chunkOffset, 6.0f);
    m("stomp.outerChunkAngle", t.stomp.outerChunkAngle, 31.5f);
    m("stomp.innerChunkAngle", t.stomp.innerChunkAngle, 12.0f);
    m("stomp.outerChunkSpeed", t.stomp.outerChunkSpeed, 205.0f);
    m("stomp.innerChunkSpeed", t.stomp.innerChunkSpeed, 225.0f);
    m("stomp.recoverTime", t.stomp.recoverTime, 1.12);
    m("stomp.kickReach", t.stomp.kickReach, 76.0f);
    m("stomp.chunk.gravity", t.stomp.chunk.gravity, 280.0f);
    m("stomp.chunk.spinSpeed", t.stomp.chunk.spinSpeed, 590.0f);
    m("escape.fallGravity", t.escape.fallGravity, 320.0f);
    m("escape.kneelTime", t.escape.kneelTime, 2.6);
    m("escape.runSpeed", t.escape.runSpeed, 98.0f);
    m("escape.jumpReach", t.escape.jumpReach, 15.0f);
    m("escape.leapTime", t.escape.leapTime, 1.43);
    m("escape.leapRise", t.escape.leapRise, 92.0f);
    m("escape.collapseTime", t.escape.collapseTime, 2.35);
    m("escape.longest", t.escape.longest, 3.85);
    // The helicopter's tuning sits inside the boss's record and brings a second record of its own,
    // so its members appear under the chopper name without being listed again here.
    m.nested("chopper", t.chopper, chopperSecondRecord());
}

// Uses the same list that the member check later in the suite walks, so the record the moves are
// flown on and the record that is checked can't drift apart.
BigBossTuning distinctTuning() {
    return recordcheck::secondRecord<BigBossTuning>(listMembers);
}

// The record the signature table runs on: the shipped one, then the distinct one.
struct Record {
    // Doubles as the suffix of the test's name, so it has to be unique and made of letters, digits
    // or underscores, as GoogleTest demands. One test also compares it with "distinct" to decide
    // whether to check the member list.
    const char* name;
    BigBossTuning tuning;
};
// A failing row names the record it ran on.
void PrintTo(const Record& record, std::ostream* os) {
    *os << record.name;
}
// The first row is a default-constructed BigBossTuning, so a changed default reaches the
// parameterised tests without an edit here.
const Record kRecords[] = {{"shipped", BigBossTuning{}}, {"distinct", distinctTuning()}};

// Arena from x 32 to 608 (centre 320), top 48, floor line 208; the desk stands on the floor line.
class BigBossTest : public arena::BossArenaTest {
protected:
    // These follow from the map rectangle that makeBoss passes (32, 48, 576, 160): the right edge
    // is 32 + 576 = 608, the centre 32 + 288 = 320, and the bottom 48 + 160 = 208, the floor line.
    // Change the rectangle and these together.
    static constexpr float Left = 32.0f;
    static constexpr float Right = 608.0f;
    static constexpr float Centre = 320.0f;
    static constexpr float Top = 48.0f;

    // Goes through the map spawner and so gets the default tuning. Use the overload below for a
    // boss with another record.
    BigBoss* makeBoss() { return spawnFromMap<BigBoss>("BigBoss", 32, 48, 576, 160); }
    // The same boss built with the record given, as the play scene's spawner would place him.
    BigBoss* makeBoss(const BigBossTuning& tuning) {
        // Built by hand because the record goes in through the constructor.
        auto boss = std::make_unique<BigBoss>(
            testsupport::mapObject("BigBoss", "Enemy", 32, 48, 576, 160), tuning);
        // Taken before the move below empties the unique_ptr. The scene owns him afterwards, so
        // the pointer is good for as long as he stays in the scene.
        BigBoss* raw = boss.get();
        // The scene is set before init and reset run, and he is added to it last, so callers
        // receive a boss who is set up but has not been stepped.
        boss->scene = play.get();
        boss->init();
        boss->reset();
        play->add(std::move(boss));
        return raw;
    }

    // A boss in the arena after his intro, standing at x on the floor, the hero at hx.
    BigBoss* fighting(float bx, float hx, Facing facing = Facing::Left,
                      const BigBossTuning& tuning = {}) {
        makeHero(hx, kFloor);
        BigBoss* boss = makeBoss(tuning);
        // Position and facing are set before setState because entering a state can read them: Run,
        // for one, takes the sign of its starting speed from the facing at the moment it is
        // entered.
        boss->x = bx;
        boss->y = kFloor;
        boss->facing = facing;
        // A fresh boss can't be hit and stands at background depth until his intro has run. The
        // intro is skipped here, so both are set by hand.
        boss->hittable = true;
        boss->setState(&boss->state(BigBoss::Ready));
        if (boss->sprite)
            boss->sprite->depth = BigBoss::ArenaDepth;
        return boss;
    }

    HurtResult hit(BigBoss& boss, float hitY = 180.0f) {
        // Clears the shield left by an earlier hit, so that tests can land several hits in a row
        // without stepping the scene in between.
        boss.hurtTimer = 0.0;
        // A hit that lands costs one hit point, whatever the 2 passed here. hitY matters at the
        // desk threshold: for a boss on the floor, the default 180 sends him straight into
        // DeskLeap, while kFloor (208) makes him crouch first.
        return boss.hurt(boss.sprite, box(), 2, boss.x, hitY);
    }

    // Turns the state pointer into the index the BigBoss constants use. For a null state
    // stateIndex gives -1, which the selector test relies on for "no turn".
    int stateOf(const BigBoss& boss) const { return boss.stateIndex(boss.currentState); }

    // Steps him on while he stays in the state; the seconds he stayed (maxSeconds when he never
    // left it).
    double stayIn(const BigBoss& boss, int id, double maxSeconds) {
        // Time is counted in whole steps and includes the step on which he leaves, so callers
        // compare it with a tolerance or as an upper bound. If he is not in the state to begin
        // with, the result is 0.
        double seconds = 0.0;
        while (stateOf(boss) == id && seconds < maxSeconds) {
            step();
            seconds += kStep;
        }
        return seconds;
    }

    // What a scripted leap did from the step it took off: its highest point, where it came
    // down and how long it flew.
    struct Flight {
        // Starts far below any real position, since y grows downward and the highest point is the
        // smallest y. The first step of a flight replaces it.
        float top = 1e9f;
        float landX = 0.0f;
        float landY = 0.0f;
        double seconds = 0.0;
        bool landed = false;
    };
    // Flies him on while he is in the flying state (a landing hands over to the next state).
    Flight fly(BigBoss& boss, int flying, double maxSeconds) {
        Flight f;
        // Turns the limit into steps at sixty a second: 2.0 seconds is at most 120 steps. If it
        // runs out, landed stays false and the landing point is simply where he had got to.
        for (int i = 0; i < static_cast<int>(maxSeconds * 60.0) && !f.landed; ++i) {
            step();
            f.seconds += kStep;
            f.top = std::min(f.top, boss.y);
            // Either sign will do, because leaps end in two ways. Some hand over to another state
            // on landing; the intro leap stays in its state and runs on, and there only jumpActive
            // tells that he is down.
            f.landed = stateOf(boss) != flying || boss.jumpActive == 0;
        }
        f.landX = boss.x;
        f.landY = boss.y;
        return f;
    }
    // Waits for the leap to take off from the state he is in, then flies it and holds it to where
    // it must land, how high it must top and how long it must fly; every leap comes down inside
    // the arena, clear of its walls, under its ceiling.
    Flight expectLeap(BigBoss& boss, const BigBossTuning& tn, double takeOffWithin, float landX,
                      float landY, float top, double seconds) {
        // takeOffWithin is the time he may still spend crouching or waiting, 0.0 where the leap
        // begins with the state. The extra half second is slack for the wait and is not part of
        // the measured flight.
        EXPECT_TRUE(runUntil([&] { return boss.jumpActive != 0; }, takeOffWithin + 0.5))
            << "no leap";
        // The flying state is read after take-off, so callers need not name it. The limit is half
        // as long again as the expected time plus 0.5 s, which lets a slow leap still land and
        // fail on its time rather than as "still in the air".
        const Flight f = fly(boss, stateOf(boss), 1.5 * seconds + 0.5);
        EXPECT_TRUE(f.landed) << "still in the air";
        EXPECT_NEAR(f.landX, landX, 0.5f) << "where it lands";
        EXPECT_NEAR(f.landY, landY, 0.5f) << "the height it lands at";
        EXPECT_NEAR(f.top, top, 0.5f) << "its top";
        // Flights are counted in whole steps, so a step and a half, about 0.025 s, covers the
        // rounding at both ends.
        EXPECT_NEAR(f.seconds, seconds, 1.5 * kStep) << "its time in the air";
        // The margins apply to leaps that end at a wall as well. On the distinct record, with a
        // margin of 7, a landing has to lie between 39 and 601.
        EXPECT_GE(f.landX, Left + tn.wallMargin);
        EXPECT_LE(f.landX, Right - tn.wallMargin);
        EXPECT_GT(f.top, Top);
        return f;
    }
};

// The same checks on the shipped record and on the distinct one.
class BigBossRecordTest : public BigBossTest, public ::testing::WithParamInterface<Record> {};

TEST_F(BigBossTest, FactoryPutsHimAtTheDeskBehindTheWindows) {
    BigBoss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    // The map object covers the whole arena, and he is expected at its middle: 32 + 576 / 2 = 320.
    EXPECT_FLOAT_EQ(boss->x, Centre);
    EXPECT_FLOAT_EQ(boss->y, kFloor - boss->tuning().desk.height) << "desk.height";
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    // Hits don't count before the intro is over; the intro test below checks that Ready turns them
    // on.
    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(stateOf(*boss), BigBoss::IntroWait);
    EXPECT_EQ(boss->sprite->name, "FinalBoss/Left/IntroIdle");
    EXPECT_EQ(boss->sprite->depth, BigBoss::BackgroundDepth);
    // Behind the windows he moves like a far layer.
    play->camera.position.x = 200.0f;
    step();
    // He follows a quarter of the camera's distance from 320. With the camera at 200 that is 120 *
    // 0.25 = 30, so he is drawn in to 290; a camera at 320 leaves him at the centre.
    EXPECT_FLOAT_EQ(boss->x, Centre - (320.0f - 200.0f) * 0.25f);
}

TEST_P(BigBossRecordTest, IntroStartsOnlyWithTheHeroInsideTheArena) {
    const BigBossTuning& tn = GetParam().tuning;
    // The hero has to be strictly inside on every side tested. With a gap of 30 he starts the
    // intro at x 33 and at 577, but not at 32 or 578, and not at 300 while his y is still the
    // arena's top.
    const float gap = tn.intro.triggerWallGap;
    struct Case {
        float hx, hy;
        bool starts;
    } cases[] = {
        {Left, kFloor, false},
        {Left + 1.0f, kFloor, true},
        {Right - gap - 1.0f, kFloor, true},
        {Right - gap, kFloor, false}, // short of the wall
        {300.0f, Top, false},
        {300.0f, kFloor, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy << " (intro.triggerWallGap)");
        clearActors();
        // The scene may still have its player from the case before, in which case he is used
        // again. His position is then set either way, so a case doesn't depend on where the last
        // one left him.
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        BigBoss* boss = makeBoss(tn);
        // One step is enough: the boss sees the hero, goes into IntroHold and locks him within the
        // same step. In the cases that must not start, neither of them may have changed.
        step();
        EXPECT_EQ(stateOf(*boss) == BigBoss::IntroHold, c.starts);
        EXPECT_EQ(hero->inState(Player::Locked), c.starts);
        if (c.starts) {
            // The hero is sent to a post measured from the left wall, wherever he came in: 32 +
            // 115 = 147 on the distinct record.
            EXPECT_FLOAT_EQ(hero->walkTargetX, Left + tn.intro.heroPost) << "intro.heroPost";
        }
    }
}

TEST_F(BigBossTest, IntroHoldsTheHeroLocksTheArenaAndLeapsIn) {
    Player* hero = makeHero(100.0f, kFloor);
    BigBoss* boss = makeBoss();
    step();
    EXPECT_FLOAT_EQ(hero->walkTargetX, Left + boss->tuning().intro.heroPost);
    // The camera is pinned as soon as the hold begins, but the arena is locked only when the hold
    // gives way to the taunt. The two checks of arenaLocked, before and after the wait, keep that
    // order.
    EXPECT_TRUE(play->cameraPinnedX);
    EXPECT_FLOAT_EQ(play->cameraPinX, Centre);
    EXPECT_FALSE(play->arenaLocked);
    hero->x = 144.0f;
    // A reference into the boss's own record, so it can be used only while he is in the scene.
    const BigBossTuning::Intro& intro = boss->tuning().intro;
    ASSERT_TRUE(
        runUntil([&] { return stateOf(*boss) == BigBoss::IntroTaunt; }, intro.holdTime + 0.5))
        << "intro.holdTime";
    EXPECT_TRUE(play->arenaLocked);
    // One wait covers the taunt, the pose, the crouch and the leap, so its limit is the sum of
    // their times plus half a second. Any of the four running much too long shows up here.
    ASSERT_TRUE(
        runUntil([&] { return stateOf(*boss) == BigBoss::IntroTurn; },
                 intro.tauntTime + intro.poseTime + intro.crouchTime + intro.leapTime + 0.5))
        << "intro.tauntTime, intro.poseTime, intro.crouchTime, intro.leapTime";
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->sprite->depth, BigBoss::ArenaDepth);
    // Landed, then ran a little.
    const BigBossTuning& tn = boss->tuning();
    // Two parts make up the distance: the leap itself, then the run for whatever is left of
    // intro.leapTime after floorLeap.time has been flown.
    EXPECT_NEAR(boss->x,
                Centre + tn.floorLeap.landing +
                    tn.intro.runSpeed * static_cast<float>(tn.intro.leapTime - tn.floorLeap.time),
                1.0f);
    // He leapt to the right, so he has already been turned round by the time IntroTurn is entered.
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_FALSE(boss->hittable);
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::Ready; },
                         tn.intro.turnTime + tn.intro.laughTime + 0.5))
        << "intro.turnTime, intro.laughTime";
    // Ready gives everything back at once: hits count, the camera is free and the hero is out of
    // his locked state.
    EXPECT_TRUE(boss->hittable);
    EXPECT_FALSE(play->cameraPinnedX);
    EXPECT_TRUE(hero->inState(Player::Idle));
}

// Calls startJump and jumpStep directly, without stepping the scene, so that the shape of the
// curve can be measured at a millisecond rather than at the world's step. The leaps in the other
// tests rest on this curve.
TEST_F(BigBossTest, ScriptedJumpPeaksByItsShapeAndFiresTheApexActionOnce) {
    BigBoss* boss = fighting(100.0f, 500.0f);
    // For the second case the start is 208, the target 144 and the apex 128, so he rises 80 and
    // falls 16. The formula gives (160 - 71.55) / 128, about 0.691; sqrt(80) / (sqrt(80) +
    // sqrt(16)) gives the same share. Landing at the starting height makes rise and fall equal,
    // hence 0.5.
    struct Case {
        float targetY, apexY;
        double apexTime; // as a share of the duration
    } cases[] = {
        {kFloor, kFloor - 80.0f, 0.5},
        // h1 = 80, h2 = 16: the apex comes late, at (2 h1 - sqrt(4 h1^2 - 4 a h1)) / 2a.
        {kFloor - 64.0f, kFloor - 80.0f,
         (160.0 - std::sqrt(4.0 * 80 * 80 - 4.0 * 64 * 80)) / 128.0},
    };
    for (const Case& c : cases) {
        boss->x = 100.0f;
        boss->y = kFloor;
        // The jump starts from where he stands, so his position is put back first. With a duration
        // of 1.0, seconds in the air are also the share of the flight, and apexTime can be
        // compared directly.
        boss->startJump(200.0f, c.targetY, c.apexY, 1.0);
        int apexCalls = 0;
        float highest = 1e9f;
        double highestAt = 0.0;
        bool landed = false;
        // A thousand steps of 0.001 make up the whole duration, so a jump that ran longer than
        // asked would leave landed false.
        for (int i = 1; i <= 1000 && !landed; ++i) {
            landed = boss->jumpStep([&] { ++apexCalls; }, 0.001);
            // The landing step is left out, so highest comes from the flight itself and not from
            // being set down on the target.
            if (!landed && boss->y < highest) {
                highest = boss->y;
                highestAt = i * 0.001;
            }
        }
        EXPECT_TRUE(landed);
        // The apex action must run once, not on each step past the top; the leaps use it for
        // things that may happen a single time.
        EXPECT_EQ(apexCalls, 1);
        EXPECT_NEAR(highest, c.apexY, 0.05f);
        EXPECT_NEAR(highestAt, c.apexTime, 0.002);
        // Compared exactly, unlike the apex: on landing he is put on the target rather than left
        // where the last step of the curve happened to end.
        EXPECT_FLOAT_EQ(boss->x, 200.0f);
        EXPECT_FLOAT_EQ(boss->y, c.targetY);
        // A finished jump answers false, not true again, so a caller that acts on the landing acts
        // once. A null apex action is accepted here.
        EXPECT_FALSE(boss->jumpStep(nullptr, 0.1)); // over: nothing moves
    }
}

TEST_P(BigBossRecordTest, SelectorPicksByHitPointsDistanceAndSide) {
    const BigBossTuning& tn = GetParam().tuning;
    // On the distinct record first is 38, middle 37 and late 24. One point on either side of a
    // threshold shows that 37 already belongs to the middle phase while 38 is still the first.
    const int first = tn.firstPhaseHitPoints + 1; // the first phase's last point
    const int middle = tn.firstPhaseHitPoints;    // the middle phase's first point
    const int late = tn.deskHitPoints + 1;        // and its last
    struct Case {
        const char* name; // with the members the band is made of
        int hitPoints;
        // He faces left at the start of each case, so a negative offset puts the hero in front of
        // him and a positive one behind.
        float heroOffset; // hero x - boss x; the boss faces Left
        int expected;
        // A hero behind him makes the choice two-fold: TurnAround is returned, and the attack to
        // follow the turn is left in resumeState. Both are checked, since a right turn with the
        // wrong attack behind it would otherwise pass.
        int resume; // -1: no turn
    } cases[] = {
        {"fresh, far in front (tooCloseDistance)", tn.maxHitPoints, -2.0f * tn.tooCloseDistance,
         BigBoss::Run, -1},
        {"fresh, exactly tooCloseDistance", tn.maxHitPoints, -tn.tooCloseDistance, BigBoss::Run,
         -1},
        {"fresh, close in front (tooCloseDistance)", tn.maxHitPoints, -(tn.tooCloseDistance - 1.0f),
         BigBoss::LeapAway, -1},
        {"fresh, far behind (firstPhaseHitPoints)", first, 2.0f * tn.tooCloseDistance,
         BigBoss::TurnAround, BigBoss::Run},
        {"mid, close behind (firstPhaseHitPoints, throwBehindDistance)", middle,
         tn.throwBehindDistance - 1.0f, BigBoss::TurnAround, BigBoss::Throw},
        {"mid, close in front (deskHitPoints, throwBehindDistance)", late,
         -(tn.throwBehindDistance - 1.0f), BigBoss::LeapAway, -1},
        {"mid, hop range (throwBehindDistance, hopDistance)", middle,
         -0.5f * (tn.throwBehindDistance + tn.hopDistance), BigBoss::HopUp, -1},
        {"mid, throw range (hopDistance, throwDistance)", middle,
         -0.5f * (tn.hopDistance + tn.throwDistance), BigBoss::Throw, -1},
        {"mid, far (throwDistance)", middle, -tn.throwDistance, BigBoss::LeapToward, -1},
        {"last phase (lastPhaseHitPoints)", tn.lastPhaseHitPoints, 1.25f * tn.throwDistance,
         BigBoss::Rush, -1},
    };
    // With a throwDistance of 250 he stands at 608 - 375 = 233, which leaves the hero of the
    // last-phase case, 312.5 to his right, at 545.5 and still short of the right wall.
    BigBoss* boss = fighting(Right - 1.5f * tn.throwDistance, 300.0f, Facing::Left, tn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One boss serves all the cases, and a case that turns him leaves its facing and
        // resumeState behind, so both are put back here.
        boss->facing = Facing::Left;
        boss->resumeState = nullptr;
        boss->hitPoints = c.hitPoints;
        // Set to something other than zero so that the checks below can tell that choosing an
        // attack also stops him; a boss already at rest would pass them without that.
        boss->velocityX = boss->velocityY = boss->gravity = 5.0f;
        play->player->x = boss->x + c.heroOffset;
        State* chosen = boss->chooseAttack();
        EXPECT_EQ(boss->stateIndex(chosen), c.expected);
        EXPECT_EQ(boss->stateIndex(boss->resumeState), c.resume);
        // He is turned while choosing, before TurnAround has played. In the last phase the hero is
        // behind him too, yet he keeps facing left and rushes: no turn is made there.
        EXPECT_EQ(boss->facing, c.resume >= 0 ? Facing::Right : Facing::Left);
        EXPECT_EQ(boss->velocityX, 0.0f);
        EXPECT_EQ(boss->gravity, 0.0f);
    }
}

// His signature moves, every one and both sides of each mirrored one, each measured against the
// members that shape it (named in its label): where it lands, how high and how long it flies,
// how fast and how long it goes, what it throws; on the shipped record and on one whose members
// all differ, so that a member read in place of another fails the row of the move that reads it.
TEST_P(BigBossRecordTest, SignatureMovesFollowTheirRecord) {
    const BigBossTuning& tn = GetParam().tuning;
    // On the distinct record the ledge line lies at 208 - 60 = 148 and the desk top at 208 - 33 =
    // 175.
    const float ledge = kFloor - tn.ledgeHeight;
    const float desk = kFloor - tn.desk.height;
    // Two steps of slack, about 0.033 s: the time comes from counting whole steps, and the change
    // of state may show a step after the time has run out.
    const auto timeNear = [](double seconds, double expected, const char* what) {
        EXPECT_NEAR(seconds, expected, 2.0 * kStep) << what;
    };
    // With y growing downward, 0 is level, positive angles point below the horizon and -90 is
    // straight up.
    const auto degrees = [](float vx, float vy) {
        return std::atan2(vy, vx) * 180.0f / std::numbers::pi_v<float>;
    };
    // The checks are lambdas of different types, so std::function lets them share one vector. The
    // label names the members a row measures and is printed with each failure in it.
    struct Row {
        std::string label;
        std::function<void()> check;
    };
    // Building the rows runs nothing: each check waits for the loop at the end of the test. The
    // references they capture here, to tn, ledge and desk, are to locals that last until then.
    std::vector<Row> rows = {
        {"intro leap (floorLeap.time, floorLeap.rise, floorLeap.landing, intro.crouchTime, "
         "intro.runSpeed, intro.leapTime)",
         [&] {
             makeHero(Left + tn.intro.heroPost, kFloor);
             BigBoss* boss = makeBoss(tn);
             boss->y = desk;
             boss->facing = Facing::Right;
             // Entered directly, which skips the hold, the taunt and the pose. What the earlier
             // intro states would have set up, his height and his facing, is set by hand above.
             boss->setState(&boss->state(BigBoss::IntroCrouch));
             timeNear(stayIn(*boss, BigBoss::IntroCrouch, tn.intro.crouchTime + 1.0),
                      tn.intro.crouchTime, "intro.crouchTime");
             const Flight f = expectLeap(*boss, tn, 0.0, Centre + tn.floorLeap.landing, kFloor,
                                         kFloor - tn.floorLeap.rise, tn.floorLeap.time);
             // Landed, he runs on until the leap's time is over.
             ASSERT_TRUE(
                 runUntil([&] { return stateOf(*boss) == BigBoss::IntroTurn; }, tn.intro.leapTime));
             // Uses the flight as measured, not as tuned, so a step's rounding in the air isn't
             // counted again on the ground. With the distinct record he runs 1.47 - 0.96 = 0.51 s
             // at 32, about 16, and ends near 436.
             const double ran = tn.intro.leapTime - f.seconds;
             EXPECT_NEAR(boss->x, f.landX + tn.intro.runSpeed * static_cast<float>(ran),
                         tn.intro.runSpeed * 2.0f * static_cast<float>(kStep) + 0.5f);
         }},
    };
    // Each pass adds the same moves mirrored. The checks run after this loop has ended, so
    // whatever belongs to a single pass (side, sign, from, wall) must be captured by copy; a
    // reference to it would dangle.
    for (const Facing side : {Facing::Left, Facing::Right}) {
        const bool left = side == Facing::Left;
        const float sign = left ? -1.0f : 1.0f;
        const std::string toward = left ? ", leftward" : ", rightward";
        rows.push_back(
            {"leap down from the desk" + toward +
                 " (floorLeap.time, floorLeap.rise, floorLeap.landing, desk.descendTime)",
             [&, side, sign] {
                 makeHero(Centre + sign * 150.0f, kFloor);
                 BigBoss* boss = makeBoss(tn);
                 boss->y = desk;
                 boss->facing = side;
                 // Facing alone picks the side he leaps to, so it has to be set before the state
                 // is entered.
                 boss->setState(&boss->state(BigBoss::DeskDescend));
                 timeNear(stayIn(*boss, BigBoss::DeskDescend, tn.desk.descendTime + 1.0),
                          tn.desk.descendTime, "desk.descendTime");
                 // The same floorLeap members as in the intro, so he comes down 100 to either side
                 // of the centre, at 220 or 420 on the distinct record.
                 expectLeap(*boss, tn, 0.0, Centre + sign * tn.floorLeap.landing, kFloor,
                            kFloor - tn.floorLeap.rise, tn.floorLeap.time);
             }});
        // Run from one side at a hero near or far ahead.
        const float from = left ? Right - 40.0f : Left + 40.0f;
        rows.push_back(
            {"run to a kick" + toward +
                 " (run.startSpeed, run.kickReach, run.slideFromSpeed, kick.brake, kick.time)",
             [&, side, sign, from] {
                 // Only 10 farther than the kick reaches, so he gets there before he has picked up
                 // much speed. On the distinct record he starts at 28 and would need 125 to slide
                 // instead.
                 BigBoss* boss = fighting(from, from + sign * (tn.run.kickReach + 10.0f), side, tn);
                 boss->setState(&boss->state(BigBoss::Run));
                 EXPECT_FLOAT_EQ(boss->velocityX, sign * tn.run.startSpeed) << "run.startSpeed";
                 ASSERT_TRUE(runUntil([&] { return stateOf(*boss) != BigBoss::Run; }, 3.0));
                 ASSERT_EQ(stateOf(*boss), BigBoss::Kick) << "a short run kicks";
                 EXPECT_LT(boss->heroDistance(), tn.run.kickReach) << "run.kickReach";
                 // The run ends on the first step that brings him inside the reach, so he can be
                 // at most one step's travel too deep. With 34 and a top speed of 210 that puts
                 // him between 30 and 34.
                 EXPECT_GE(boss->heroDistance(),
                           tn.run.kickReach - tn.run.topSpeed * static_cast<float>(kStep) - 0.5f)
                     << "run.kickReach";
                 const float v = std::fabs(boss->velocityX);
                 step();
                 // The full brake of one step (240 / 60 = 4) can be seen only while he is faster
                 // than that; below it, the step has less speed left to take away. The check is
                 // also skipped if the kick has ended already.
                 if (stateOf(*boss) == BigBoss::Kick && v > tn.kick.brake * kStep) {
                     EXPECT_NEAR(v - std::fabs(boss->velocityX),
                                 tn.kick.brake * static_cast<float>(kStep), 0.01f)
                         << "kick.brake";
                 }
                 // The step taken above is added to the count. Only the upper limit is checked, so
                 // a kick that ends sooner is accepted.
                 EXPECT_LE(kStep + stayIn(*boss, BigBoss::Kick, tn.kick.time + 1.0),
                           tn.kick.time + 2.0 * kStep)
                     << "kick.time";
             }});
        rows.push_back(
            {"run to a slide" + toward + " (run.startSpeed, run.topSpeed, run.slideFromSpeed, " +
                 "slide.speedX, slide.speedY, slide.gravity)",
             [&, side, sign, from] {
                 BigBoss* boss = fighting(from, from + sign * 400.0f, side, tn);
                 boss->setState(&boss->state(BigBoss::Run));
                 // It closes on its top speed by the step's share of a second.
                 float v = std::fabs(boss->velocityX);
                 float fastest = 0.0f;
                 // The speed nears topSpeed without reaching it, so the loop ends when he leaves
                 // Run. Going over the top speed would end it too, and then the Slide check below
                 // fails.
                 while (stateOf(*boss) == BigBoss::Run && fastest <= tn.run.topSpeed) {
                     step();
                     if (stateOf(*boss) != BigBoss::Run)
                         break;
                     const float now = std::fabs(boss->velocityX);
                     // Each step closes a sixtieth of the gap to the top speed: from 28 towards
                     // 210 the gap of 182 shrinks to about 178.97, so the speed after one step is
                     // about 31.03.
                     EXPECT_NEAR(tn.run.topSpeed - now,
                                 (tn.run.topSpeed - v) * (1.0f - static_cast<float>(kStep)), 0.01f)
                         << "run.topSpeed";
                     v = now;
                     fastest = std::max(fastest, now);
                 }
                 ASSERT_EQ(stateOf(*boss), BigBoss::Slide) << "a long run slides";
                 // The step that starts the slide is not recorded, because the speed is then
                 // already the slide's. The last one seen may therefore lie a little under the
                 // threshold: 125 * 59 / 60, about 122.9, is enough.
                 EXPECT_GT(fastest, tn.run.slideFromSpeed * (1.0f - static_cast<float>(kStep)))
                     << "run.slideFromSpeed";
                 // The slide sets its own speed and doesn't carry over the run's.
                 EXPECT_FLOAT_EQ(boss->velocityX, sign * tn.slide.speedX) << "slide.speedX";
                 EXPECT_FLOAT_EQ(boss->velocityY, -tn.slide.speedY) << "slide.speedY";
                 EXPECT_FLOAT_EQ(boss->gravity, tn.slide.gravity) << "slide.gravity";
             }});
        rows.push_back(
            {"slide" + toward +
                 " (slide.speedX, slide.speedY, slide.gravity, slide.bounce, slide.brake, "
                 "slide.stopSpeed, slide.recoverTime)",
             [&, side, sign] {
                 // The centre leaves room to stop before a wall: on the distinct record, slowing
                 // from 290 to 42 at 2.3 a second covers about (290 - 42) / 2.3 = 108, and the
                 // wall line is 271 away.
                 BigBoss* boss = fighting(Centre, Centre + sign * 200.0f, side, tn);
                 boss->setState(&boss->state(BigBoss::Slide));
                 EXPECT_FLOAT_EQ(boss->velocityX, sign * tn.slide.speedX) << "slide.speedX";
                 EXPECT_FLOAT_EQ(boss->velocityY, -tn.slide.speedY) << "slide.speedY";
                 EXPECT_FLOAT_EQ(boss->gravity, tn.slide.gravity) << "slide.gravity";
                 // Back on the floor it bounces with its share of the fall.
                 float fall = 0.0f;
                 for (int i = 0; i < 300; ++i) {
                     const float before = boss->velocityY;
                     step();
                     // Downward speed turning upward within one step is the bounce. The speed he
                     // hit the floor with is not kept anywhere, so it is worked out from the step
                     // before plus one step of gravity (296 / 60, about 4.93).
                     if (before > 0.0f && boss->velocityY < 0.0f) {
                         fall = before + tn.slide.gravity * static_cast<float>(kStep);
                         break;
                     }
                 }
                 // Thrown up at 85 he comes back at about the same speed, so with a bounce of 0.37
                 // he leaves the floor again at about 31.
                 EXPECT_NEAR(boss->velocityY, -tn.slide.bounce * fall, 0.01f) << "slide.bounce";
                 // It brakes by its share a second and stops below its stop speed.
                 float v = std::fabs(boss->velocityX);
                 while (stateOf(*boss) == BigBoss::Slide) {
                     const float before = v;
                     step();
                     v = std::fabs(boss->velocityX);
                     if (stateOf(*boss) == BigBoss::Slide) {
                         // Each step keeps 1 - 2.3 / 60, about 0.962, of the speed, so 290 becomes
                         // about 278.9. As long as he is still sliding, the result must not be
                         // under the stop speed.
                         EXPECT_NEAR(
                             v, before * (1.0f - tn.slide.brake * static_cast<float>(kStep)), 0.01f)
                             << "slide.brake";
                         EXPECT_GE(v, tn.slide.stopSpeed) << "slide.stopSpeed";
                     } else {
                         // Once he has left the slide, its last speed can't be read from him, so
                         // it is worked out from the step before. It has to lie below the stop
                         // speed, or he would have stopped too early.
                         EXPECT_LT(before * (1.0f - tn.slide.brake * static_cast<float>(kStep)),
                                   tn.slide.stopSpeed)
                             << "slide.stopSpeed";
                     }
                 }
                 ASSERT_EQ(stateOf(*boss), BigBoss::SlideRecover);
                 timeNear(stayIn(*boss, BigBoss::SlideRecover, tn.slide.recoverTime + 1.0),
                          tn.slide.recoverTime, "slide.recoverTime");
             }});
        const float wall = left ? Left + tn.slideWallMargin : Right - tn.slideWallMargin;
        rows.push_back(
            {"slide off the" + std::string(left ? " left" : " right") +
                 " wall (slideWallMargin, slide.reboundSpeed, slide.brake)",
             [&, side, sign, wall] {
                 // Starts 30 from the wall line and slides straight at it, with the hero behind
                 // his back, so that the wall is what turns him.
                 BigBoss* boss = fighting(wall - sign * 30.0f, Centre - sign * 100.0f, side, tn);
                 boss->setState(&boss->state(BigBoss::Slide));
                 ASSERT_TRUE(runUntil([&] { return boss->velocityX * sign < 0.0f; }, 1.0));
                 const float rebound = tn.slide.reboundSpeed;
                 // The step that turns him also brakes him, after the rebound speed has been set:
                 // 75 - 75 * 2.3 / 60 = 72.125. Comparing with the bare 75 would fail.
                 EXPECT_FLOAT_EQ(
                     boss->velocityX,
                     -sign * (rebound - rebound * tn.slide.brake * static_cast<float>(kStep)));
                 // He is put back exactly on the margin line, 49 or 591 on the distinct record,
                 // however far the step would have carried him past it.
                 EXPECT_FLOAT_EQ(boss->x, wall) << "slideWallMargin";
             }});
        rows.push_back(
            {"wave throw" + toward +
                 " (waveThrow.time, waveThrow.handX, waveThrow.handY, waveThrow.speed, "
                 "waveThrow.frequency, waveThrow.amplitude, waveThrow.finishTime)",
             [&, side, sign] {
                 BigBoss* boss = fighting(Centre, Centre + sign * 200.0f, side, tn);
                 // The highest hit points of the middle phase, the one in which the selector picks
                 // the throw.
                 boss->hitPoints = tn.firstPhaseHitPoints;
                 boss->setState(&boss->state(BigBoss::Throw));
                 timeNear(stayIn(*boss, BigBoss::Throw, tn.waveThrow.time + 1.0), tn.waveThrow.time,
                          "waveThrow.time");
                 const auto waves = live<BigWave>();
                 // The wave leaves his hand as Throw ends, so exactly one is there when stayIn
                 // returns.
                 ASSERT_EQ(waves.size(), 1u);
                 // The starting point is compared, not the wave's present place, so a wave that
                 // has already moved doesn't matter: 320 plus or minus 29 across, and 208 - 38 =
                 // 170 for the height.
                 EXPECT_FLOAT_EQ(waves[0]->x0, Centre + sign * tn.waveThrow.handX)
                     << "waveThrow.handX";
                 EXPECT_FLOAT_EQ(waves[0]->y0, kFloor - tn.waveThrow.handY) << "waveThrow.handY";
                 EXPECT_FLOAT_EQ(waves[0]->speed, sign * tn.waveThrow.speed) << "waveThrow.speed";
                 EXPECT_FLOAT_EQ(waves[0]->frequency, tn.waveThrow.frequency)
                     << "waveThrow.frequency";
                 EXPECT_FLOAT_EQ(waves[0]->amplitude, tn.waveThrow.amplitude)
                     << "waveThrow.amplitude";
                 // An upper limit only; the finish may be over sooner.
                 EXPECT_LE(stayIn(*boss, BigBoss::ThrowFinish, tn.waveThrow.finishTime + 1.0),
                           tn.waveThrow.finishTime + kStep)
                     << "waveThrow.finishTime";
             }});
        // The hop rises back from the hero, who stands on the side he faces.
        rows.push_back(
            {"hop" + toward + " (hopDistance, hop.back, ledgeHeight, hop.rise, hop.time)",
             [&, side, sign] {
                 // Halfway through the hop band, 117 on the distinct record. The state isn't
                 // forced in this row: he waits out Ready and has to choose the hop himself.
                 const float heroX =
                     Centre + sign * 0.5f * (tn.throwBehindDistance + tn.hopDistance);
                 BigBoss* boss = fighting(Centre, heroX, side, tn);
                 boss->hitPoints = tn.firstPhaseHitPoints;
                 expectLeap(*boss, tn, tn.readyTime, Centre - sign * tn.hop.back, ledge,
                            ledge - tn.hop.rise, tn.hop.time);
                 EXPECT_EQ(boss->facing, side);
                 EXPECT_EQ(stateOf(*boss), BigBoss::JumpThrow);
             }});
        rows.push_back(
            {"jump throw" + toward +
                 " (jumpThrow.gravity, jumpThrow.firstShot, jumpThrow.shotStep, jumpThrow.kick, "
                 "jumpThrow.kickGravity, jumpThrow.shotSpeed, jumpThrow.shotAngle, "
                 "jumpThrow.shotSpread, jumpThrow.muzzleX, jumpThrow.muzzleY, jumpThrow.time)",
             [&, side, sign] {
                 BigBoss* boss = fighting(Centre, Centre + sign * 100.0f, side, tn);
                 boss->y = ledge;
                 boss->setState(&boss->state(BigBoss::JumpThrow));
                 EXPECT_FLOAT_EQ(boss->gravity, tn.jumpThrow.gravity) << "jumpThrow.gravity";
                 double clock = 0.0;
                 double lastShot = -1.0;
                 std::size_t shots = 0;
                 // Every live bullet is looked at on each step, and the serials already seen tell
                 // which one is new. Counting live bullets alone wouldn't do, as one may vanish on
                 // the step another is fired.
                 std::set<std::uint64_t> seen;
                 while (stateOf(*boss) == BigBoss::JumpThrow && clock < tn.jumpThrow.time + 1.0) {
                     // His place before the step. He moves in the step that fires, and the muzzle
                     // may be measured from either end of that movement, so the distance he moved
                     // becomes the tolerance below.
                     const float bx = boss->x, by = boss->y;
                     step();
                     clock += kStep;
                     const Bullet* b = nullptr;
                     for (const Bullet* bullet : live<Bullet>())
                         if (seen.insert(bullet->serial).second) {
                             EXPECT_EQ(b, nullptr) << "one shot a step";
                             b = bullet;
                         }
                     if (!b)
                         continue;
                     // The first shot is timed from the start of the throw and each later one from
                     // the shot before, so an error in one interval isn't carried into the next.
                     if (shots == 0) {
                         timeNear(clock, tn.jumpThrow.firstShot, "jumpThrow.firstShot");
                     } else {
                         timeNear(clock - lastShot, tn.jumpThrow.shotStep, "jumpThrow.shotStep");
                     }
                     lastShot = clock;
                     ++shots;
                     // Each shot kicks him up again (but the last, as he leaves the throw).
                     if (stateOf(*boss) == BigBoss::JumpThrow) {
                         EXPECT_FLOAT_EQ(boss->velocityY, -tn.jumpThrow.kick) << "jumpThrow.kick";
                         // The first shot also swaps the gravity he entered with (107) for the
                         // stronger one of the kicks (530), and later shots keep it.
                         EXPECT_FLOAT_EQ(boss->gravity, tn.jumpThrow.kickGravity)
                             << "jumpThrow.kickGravity";
                     }
                     // From the muzzle (a step into its flight), down and ahead, lifted by up
                     // to the spread.
                     const auto dt = static_cast<float>(kStep);
                     ASSERT_NE(b->sprite, nullptr);
                     // The bullet has already flown one step when it is first seen, so that step
                     // is taken off again to find where it was fired.
                     EXPECT_NEAR(b->sprite->x - b->vx * dt - boss->x, sign * tn.jumpThrow.muzzleX,
                                 std::fabs(boss->x - bx) + 0.01f)
                         << "jumpThrow.muzzleX";
                     EXPECT_NEAR(boss->y - (b->sprite->y - b->vy * dt), tn.jumpThrow.muzzleY,
                                 std::fabs(boss->y - by) + 0.01f)
                         << "jumpThrow.muzzleY";
                     EXPECT_NEAR(std::hypot(b->vx, b->vy), tn.jumpThrow.shotSpeed, 0.01f)
                         << "jumpThrow.shotSpeed";
                     // Multiplying by sign mirrors the leftward shots, so one range serves both
                     // sides. With an angle of 63 and a spread of 21 a shot may point from 42 to
                     // 63 degrees below the horizon.
                     const float below = degrees(sign * b->vx, b->vy);
                     EXPECT_LE(below, tn.jumpThrow.shotAngle + 0.01f) << "jumpThrow.shotAngle";
                     EXPECT_GE(below, tn.jumpThrow.shotAngle - tn.jumpThrow.shotSpread - 0.01f)
                         << "jumpThrow.shotAngle, jumpThrow.shotSpread";
                     EXPECT_EQ(b->kind, Bullet::Boss);
                 }
                 EXPECT_EQ(stateOf(*boss), BigBoss::JumpDrift);
                 timeNear(clock, tn.jumpThrow.time, "jumpThrow.time");
                 // One shot at firstShot and another for each whole shotStep that fits into the
                 // rest. On the distinct record that is 1 + 1.05 / 0.14 = 8.5, cut to 8; seven are
                 // accepted as well, since the last may fall past the end by rounding.
                 const auto expected = static_cast<std::size_t>(
                     1.0 + (tn.jumpThrow.time - tn.jumpThrow.firstShot) / tn.jumpThrow.shotStep);
                 EXPECT_GE(shots, expected - 1) << "jumpThrow.shotStep";
                 EXPECT_LE(shots, expected) << "jumpThrow.shotStep";
             }});
        const float driftWall = left ? Left + tn.wallMargin : Right - tn.wallMargin;
        rows.push_back(
            {"drift off the" + std::string(left ? " left" : " right") +
                 " wall (jumpThrow.driftSpeedX, jumpThrow.driftSpeedY, jumpThrow.driftGravity, "
                 "wallMargin, jumpThrow.driftWallBounce, jumpThrow.landTime)",
             // He drifts back, away from where he faces, into the wall behind him.
             [&, side, sign, driftWall] {
                 const Facing facing = side == Facing::Left ? Facing::Right : Facing::Left;
                 BigBoss* boss = fighting(Centre, Centre, facing, tn);
                 // Placed half a margin beyond the wall line, at 35.5 or 604.5 on the distinct
                 // record, so the very first step has to push him back and turn him.
                 boss->x = driftWall + sign * 0.5f * tn.wallMargin;
                 boss->y = ledge;
                 boss->setState(&boss->state(BigBoss::JumpDrift));
                 EXPECT_FLOAT_EQ(boss->velocityX, sign * tn.jumpThrow.driftSpeedX)
                     << "jumpThrow.driftSpeedX";
                 EXPECT_FLOAT_EQ(boss->velocityY, -tn.jumpThrow.driftSpeedY)
                     << "jumpThrow.driftSpeedY";
                 EXPECT_FLOAT_EQ(boss->gravity, tn.jumpThrow.driftGravity)
                     << "jumpThrow.driftGravity";
                 const float v = boss->velocityX;
                 step();
                 // The same step puts him on the line and turns his speed round at the bounce's
                 // share: 11 becomes 8.25 the other way.
                 EXPECT_FLOAT_EQ(boss->x, driftWall) << "wallMargin";
                 EXPECT_FLOAT_EQ(boss->velocityX, -v * tn.jumpThrow.driftWallBounce)
                     << "jumpThrow.driftWallBounce";
                 ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::JumpLand; }, 3.0));
                 EXPECT_FLOAT_EQ(boss->y, kFloor);
                 EXPECT_LE(stayIn(*boss, BigBoss::JumpLand, tn.jumpThrow.landTime + 1.0),
                           tn.jumpThrow.landTime + kStep)
                     << "jumpThrow.landTime";
             }});
        // The leap away from a hero on the other side, with room ahead of it; and the leap over
        // a hero from against the wall behind him.
        const float awayFrom = left ? Left + tn.leapAway.room + 0.25f * tn.leapAway.distance
                                    : Right - tn.leapAway.room - 0.25f * tn.leapAway.distance;
        const float overFrom =
            left ? Right - 0.5f * tn.leapAway.room : Left + 0.5f * tn.leapAway.room;
        rows.push_back(
            {"leap away" + toward +
                 " (leapAway.room, leapAway.distance, leapAway.rise, leapAway.crouchTime, "
                 "leapAway.flightTime, leapLandTime)",
             [&, sign, awayFrom] {
                 // The hero stands close on the side opposite to the leap. Facing is Left for both
                 // directions, which shows that the leap goes by where the hero is and not by
                 // where the boss looks.
                 const float heroX = awayFrom - sign * 0.5f * tn.tooCloseDistance;
                 BigBoss* boss = fighting(awayFrom, heroX, Facing::Left, tn);
                 boss->setState(&boss->state(BigBoss::LeapAway));
                 timeNear(stayIn(*boss, BigBoss::LeapAway, tn.leapAway.crouchTime + 1.0),
                          tn.leapAway.crouchTime, "leapAway.crouchTime");
                 // With 242.5 between him and the left wall he has the 200 of room he asks for,
                 // and leaps from 274.5 to 104.5 on the distinct record.
                 const Flight f =
                     expectLeap(*boss, tn, 0.0, awayFrom + sign * tn.leapAway.distance, kFloor,
                                kFloor - tn.leapAway.rise, tn.leapAway.flightTime);
                 EXPECT_GT(std::fabs(f.landX - heroX), std::fabs(awayFrom - heroX));
                 timeNear(stayIn(*boss, BigBoss::LeapLand, tn.leapLandTime + 1.0), tn.leapLandTime,
                          "leapLandTime");
             }});
        rows.push_back({"leap over the hero" + toward +
                            " (leapAway.room, leapAway.overDistance, leapAway.overRise, "
                            "leapAway.flightTime)",
                        [&, sign, overFrom] {
                            // Here the wall behind him is only half the wanted room away, so he
                            // can't back off and goes over the hero instead: leftward from 508,
                            // past a hero at 485.5, down to 353. He uses overDistance and overRise
                            // for this, but the same flight time.
                            const float heroX = overFrom + sign * 0.5f * tn.tooCloseDistance;
                            BigBoss* boss = fighting(overFrom, heroX, Facing::Left, tn);
                            boss->setState(&boss->state(BigBoss::LeapAway));
                            expectLeap(*boss, tn, tn.leapAway.crouchTime,
                                       overFrom + sign * tn.leapAway.overDistance, kFloor,
                                       kFloor - tn.leapAway.overRise, tn.leapAway.flightTime);
                        }});
        // The leap at a hero on either side of the centre, landing on the centre's side of him.
        rows.push_back(
            {"leap at the hero" + toward +
                 " (throwDistance, leapToward.gap, leapToward.rise, leapToward.crouchTime, "
                 "leapToward.flightTime)",
             [&, side, sign] {
                 const float heroX = Centre + sign * 200.0f;
                 // Starts 20 beyond throwDistance, the edge from which a middle-phase boss chooses
                 // this leap. He is left in Ready and has to pick it himself.
                 BigBoss* boss =
                     fighting(heroX - sign * (tn.throwDistance + 20.0f), heroX, side, tn);
                 boss->hitPoints = tn.firstPhaseHitPoints;
                 ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::LeapToward; },
                                      tn.readyTime + 0.5));
                 timeNear(stayIn(*boss, BigBoss::LeapToward, tn.leapToward.crouchTime + 1.0),
                          tn.leapToward.crouchTime, "leapToward.crouchTime");
                 // He lands the gap short of the hero, on the side he came from: with a gap of 66,
                 // at 186 for a hero at 120 and at 454 for one at 520.
                 const Flight f =
                     expectLeap(*boss, tn, 0.0, heroX - sign * tn.leapToward.gap, kFloor,
                                kFloor - tn.leapToward.rise, tn.leapToward.flightTime);
                 EXPECT_LT(std::fabs(f.landX - heroX), tn.throwDistance);
             }});
        rows.push_back(
            {"rush" + toward + " (run.startSpeed, rush.jumpFromWall, rush.jumpTime)",
             [&, side, sign] {
                 // The hero is behind him, so a rush that followed the hero instead of the facing
                 // would go the wrong way and fail the first check.
                 BigBoss* boss = fighting(Centre - sign * 100.0f, Centre - sign * 200.0f, side, tn);
                 boss->hitPoints = tn.lastPhaseHitPoints;
                 boss->setState(&boss->state(BigBoss::Rush));
                 EXPECT_FLOAT_EQ(boss->velocityX, sign * tn.run.startSpeed) << "run.startSpeed";
                 ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::RushJump; }, 4.0));
                 const float at = Centre + sign * (Centre - Left - tn.rush.jumpFromWall);
                 // The jump comes on the first step at or past the line, 165 from the wall ahead:
                 // 443 going right, 197 going left. He may be one step's run beyond it, and the
                 // next check makes sure he isn't short of it.
                 EXPECT_NEAR(boss->x, at, tn.run.topSpeed * static_cast<float>(kStep) + 0.5f)
                     << "rush.jumpFromWall";
                 EXPECT_GE(sign * (boss->x - at), 0.0f) << "rush.jumpFromWall";
                 timeNear(stayIn(*boss, BigBoss::RushJump, tn.rush.jumpTime + 1.0),
                          tn.rush.jumpTime, "rush.jumpTime");
                 EXPECT_EQ(stateOf(*boss), BigBoss::WallLeap);
             }});
        rows.push_back(
            {"wall leap" + toward + " (slideWallMargin, ledgeHeight, wallLeap.rise, wallLeap.time)",
             [&, side, sign] {
                 const float wallX = Centre + sign * (Centre - Left - tn.slideWallMargin);
                 // Starts as far from the wall as the ledge is high, and the leap carries him to
                 // the wall line at ledge height, 591 or 49 and 148 on the distinct record.
                 BigBoss* boss =
                     fighting(wallX - sign * tn.ledgeHeight, Centre - sign * 100.0f, side, tn);
                 boss->hitPoints = tn.lastPhaseHitPoints;
                 boss->setState(&boss->state(BigBoss::WallLeap));
                 expectLeap(*boss, tn, 0.0, wallX, ledge, ledge - tn.wallLeap.rise,
                            tn.wallLeap.time);
                 EXPECT_EQ(stateOf(*boss), BigBoss::WallDive);
                 EXPECT_NE(boss->facing, side); // turned off the wall
             }});
        rows.push_back({"dive off the wall" + toward + " (dive.landing, dive.rise, dive.time)",
                        [&, side, sign] {
                            const float wallX =
                                Centre - sign * (Centre - Left - tn.slideWallMargin);
                            // The hero stands beyond the landing point, at 570 against 390 for the
                            // rightward dive of the distinct record. A hero right below him would
                            // turn the dive into a stomp and end the leap early.
                            BigBoss* boss = fighting(wallX, Centre + sign * 250.0f, side, tn);
                            boss->hitPoints = tn.lastPhaseHitPoints;
                            boss->y = ledge;
                            boss->setState(&boss->state(BigBoss::WallDive));
                            expectLeap(*boss, tn, 0.0, Centre + sign * tn.dive.landing, kFloor,
                                       kFloor - tn.dive.rise, tn.dive.time);
                        }});
        rows.push_back(
            {"meteor stomp" + toward +
                 " (stomp.rise, stomp.time, stomp.chunkOffset, stomp.outerChunkAngle, "
                 "stomp.innerChunkAngle, stomp.outerChunkSpeed, stomp.innerChunkSpeed, "
                 "stomp.chunk.gravity, stomp.chunk.spinSpeed)",
             [&, side, sign] {
                 BigBoss* boss = fighting(Centre, Left + 20.0f, side, tn);
                 boss->hitPoints = tn.lastPhaseHitPoints;
                 boss->y = ledge;
                 boss->setState(&boss->state(BigBoss::MeteorStomp));
                 // A stomp goes straight up and down, so it lands at the x it started from. Its
                 // top is counted from the ledge he starts at, not from the floor: 148 - 35 = 113.
                 expectLeap(*boss, tn, 0.0, Centre, kFloor, ledge - tn.stomp.rise, tn.stomp.time);
                 EXPECT_EQ(stateOf(*boss), BigBoss::MeteorRecover);
                 const auto chunks = live<MeteorChunk>();
                 ASSERT_EQ(chunks.size(), 4u);
                 // From up-left to up-right, the outer pair wider and slower or faster by its
                 // own speed; each a step into its flight.
                 const float angles[4] = {
                     -90.0f - tn.stomp.outerChunkAngle, -90.0f - tn.stomp.innerChunkAngle,
                     -90.0f + tn.stomp.innerChunkAngle, -90.0f + tn.stomp.outerChunkAngle};
                 // Paired with the angles above by index. On the distinct record that is -121.5
                 // and -58.5 degrees at 205 for the outer chunks, -102 and -78 at 225 for the
                 // inner ones. The loop relies on live giving the chunks in the order they were
                 // thrown.
                 const float speeds[4] = {tn.stomp.outerChunkSpeed, tn.stomp.innerChunkSpeed,
                                          tn.stomp.innerChunkSpeed, tn.stomp.outerChunkSpeed};
                 for (std::size_t i = 0; i < chunks.size(); ++i) {
                     SCOPED_TRACE(i);
                     const MeteorChunk* c = chunks[i];
                     // A chunk has already been pulled down for one step when it is seen, so that
                     // share (280 / 60, about 4.67) is taken off its vy before the throwing angle
                     // and speed are worked out.
                     const float fall = tn.stomp.chunk.gravity * static_cast<float>(kStep);
                     // The previous position is the one before that first step, so it is the point
                     // the chunk was thrown from: 6 ahead of him on the side he faces, at floor
                     // height.
                     EXPECT_FLOAT_EQ(c->prevX, Centre + sign * tn.stomp.chunkOffset)
                         << "stomp.chunkOffset";
                     EXPECT_FLOAT_EQ(c->prevY, kFloor);
                     EXPECT_NEAR(degrees(c->vx, c->vy - fall), angles[i], 0.01f)
                         << "stomp.outerChunkAngle, stomp.innerChunkAngle, stomp.chunk.gravity";
                     EXPECT_NEAR(std::hypot(c->vx, c->vy - fall), speeds[i], 0.01f)
                         << "stomp.outerChunkSpeed, stomp.innerChunkSpeed";
                     EXPECT_EQ(c->tuning().gravity, tn.stomp.chunk.gravity)
                         << "stomp.chunk.gravity";
                     EXPECT_EQ(c->tuning().spinSpeed, tn.stomp.chunk.spinSpeed)
                         << "stomp.chunk.spinSpeed";
                 }
             }});
        rows.push_back(
            {"escape" + toward +
                 " (escape.kneelTime, escape.runSpeed, escape.jumpReach, escape.leapRise, "
                 "escape.leapTime, escape.collapseTime)",
             [&, side, sign] {
                 BigBoss* boss = fighting(Centre - sign * 150.0f, Left + 20.0f, side, tn);
                 // The state is forced, so the hit points are set to those of a beaten boss to
                 // match it.
                 boss->hitPoints = 0;
                 boss->setState(&boss->state(BigBoss::Kneel));
                 timeNear(stayIn(*boss, BigBoss::Kneel, tn.escape.kneelTime + 1.0),
                          tn.escape.kneelTime, "escape.kneelTime");
                 ASSERT_EQ(stateOf(*boss), BigBoss::EscapeRun);
                 EXPECT_EQ(boss->facing, side);
                 EXPECT_FLOAT_EQ(boss->velocityX, sign * tn.escape.runSpeed) << "escape.runSpeed";
                 stayIn(*boss, BigBoss::EscapeRun, 5.0);
                 ASSERT_EQ(stateOf(*boss), BigBoss::EscapeJump);
                 // He jumps on the first step that brings him within reach of the centre. With a
                 // reach of 15 and a run of 98 that is between about 12.9 and 15 away, from either
                 // side.
                 EXPECT_LT(std::fabs(boss->x - Centre), tn.escape.jumpReach) << "escape.jumpReach";
                 EXPECT_GE(std::fabs(boss->x - Centre),
                           tn.escape.jumpReach - tn.escape.runSpeed * static_cast<float>(kStep) -
                               0.5f)
                     << "escape.jumpReach";
                 expectLeap(*boss, tn, 0.0, Centre, kFloor, kFloor - tn.escape.leapRise,
                            tn.escape.leapTime);
                 ASSERT_EQ(stateOf(*boss), BigBoss::FloorCollapse);
                 timeNear(stayIn(*boss, BigBoss::FloorCollapse, tn.escape.collapseTime + 1.0),
                          tn.escape.collapseTime, "escape.collapseTime");
             }});
    }
    for (const bool near : {true, false})
        rows.push_back(
            {std::string(near ? "kick a near hero" : "let a far hero be") +
                 " after the stomp (stomp.recoverTime, stomp.kickReach)",
             [&, near] {
                 // Two to either side of the reach, 74 and 78 on the distinct record, so a reach
                 // read from another member would give one of the two rows the wrong outcome.
                 const float d = near ? tn.stomp.kickReach - 2.0f : tn.stomp.kickReach + 2.0f;
                 BigBoss* boss = fighting(Centre, Centre - d, Facing::Left, tn);
                 boss->hitPoints = tn.lastPhaseHitPoints;
                 boss->setState(&boss->state(BigBoss::MeteorRecover));
                 EXPECT_LE(stayIn(*boss, BigBoss::MeteorRecover, 3.0), tn.stomp.recoverTime + kStep)
                     << "stomp.recoverTime";
                 EXPECT_EQ(stateOf(*boss) == BigBoss::Kick, near);
             }});
    for (const bool air : {true, false})
        rows.push_back(
            {std::string(air ? "leap onto the desk from the air"
                             : "leap onto the desk from "
                               "the floor") +
                 " (desk.crouchTime, desk.leapTime, desk.leapRise, desk.leapClearance, "
                 "desk.height)",
             [&, air] {
                 BigBoss* boss = fighting(Centre - 150.0f, Left + 20.0f, Facing::Left, tn);
                 // One point above the threshold, so the single hit below brings him to exactly
                 // deskHitPoints and sends him to the desk.
                 boss->hitPoints = tn.deskHitPoints + 1;
                 if (air)
                     boss->y = kFloor - 120.0f;
                 // Read before the hit, because the hit may start the leap at once, and the top of
                 // the leap depends on where it began.
                 const float from = boss->y;
                 hit(*boss, air ? boss->y : kFloor);
                 if (!air) {
                     ASSERT_EQ(stateOf(*boss), BigBoss::DeskCrouch);
                     timeNear(stayIn(*boss, BigBoss::DeskCrouch, tn.desk.crouchTime + 1.0),
                              tn.desk.crouchTime, "desk.crouchTime");
                 }
                 ASSERT_EQ(stateOf(*boss), BigBoss::DeskLeap);
                 const Flight f = fly(*boss, BigBoss::DeskLeap, tn.desk.leapTime + 1.0);
                 EXPECT_TRUE(f.landed);
                 EXPECT_NEAR(f.landX, Centre, 0.5f);
                 EXPECT_NEAR(f.landY, desk, 0.5f) << "desk.height";
                 // The higher of two heights wins. From the air on the distinct record that is
                 // min(88 - 13, 175 - 50) = 75, set by leapRise; from the floor it is min(208 -
                 // 13, 175 - 50) = 125, set by leapClearance. Either row alone would leave one
                 // member untested.
                 EXPECT_NEAR(f.top, std::min(from - tn.desk.leapRise, desk - tn.desk.leapClearance),
                             0.5f)
                     << (air ? "desk.leapRise" : "desk.leapClearance");
                 EXPECT_NEAR(f.seconds, tn.desk.leapTime, 1.5 * kStep) << "desk.leapTime";
             }});
    rows.push_back(
        {"the helicopter he calls in flies on the record he hands it (chopper.restDepth, "
         "chopper.riseDelay, chopper.riseTime, chopper.cruiseHeight)",
         [&] {
             BigBoss* boss = fighting(Centre - 150.0f, Left + 20.0f, Facing::Left, tn);
             boss->hitPoints = tn.deskHitPoints + 1;
             boss->y = kFloor - 120.0f;
             hit(*boss, boss->y);
             // Hit in the air he leaps at once, and the helicopter is there as soon as the hit
             // returns, before any step has been taken.
             ASSERT_EQ(live<Chopper>().size(), 1u);
             const Chopper* chopper = live<Chopper>()[0];
             // It rests below the floor line, out of the arena, so restDepth is added and
             // cruiseHeight, further down, subtracted.
             EXPECT_FLOAT_EQ(chopper->y, kFloor + tn.chopper.restDepth) << "chopper.restDepth";
             const float rest = chopper->y;
             double clock = 0.0;
             double risen = -1.0; // when it leaves its rest
             // The delay is part of riseTime: both are read off one clock that starts with the
             // rise state. If the helicopter never moves, risen stays at -1 and the delay check
             // fails.
             while (chopper->currentState == &chopper->rise && clock < tn.chopper.riseTime + 1.0) {
                 step();
                 clock += kStep;
                 if (risen < 0.0 && chopper->y != rest)
                     risen = clock;
             }
             timeNear(risen, tn.chopper.riseDelay, "chopper.riseDelay");
             timeNear(clock, tn.chopper.riseTime, "chopper.riseTime");
             EXPECT_FLOAT_EQ(chopper->y, kFloor - tn.chopper.cruiseHeight)
                 << "chopper.cruiseHeight";
         }});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Clears the scene before each row, as several of them count the bullets, waves, chunks or
        // helicopters that are alive.
        clearActors();
        row.check();
    }
}

TEST_P(BigBossRecordTest, TheRecordTellsItsMembersApartAndKeepsItsOrderings) {
    const BigBossTuning& t = GetParam().tuning;
    // The record has to satisfy its own ordering rules before the results of the move tests mean
    // anything, so both the default and the distinct one are put to them.
    recordcheck::expectOrdered(t, [](const BigBossTuning& r) { return ordered(r); });
    // The list is the same whichever record the test was given, so checking it once is enough.
    if (std::string(GetParam().name) != "distinct")
        return;
    recordcheck::expectMemberList<BigBossTuning>(listMembers, 5.0 * arena::kStep);
}

// After the jump throw he drifts back and up; a hit flashes him and shields him for their times,
// counting down from the hit points of the record he holds.
TEST_P(BigBossRecordTest, DriftAndWoundFollowTheirRecord) {
    const BigBossTuning& tn = GetParam().tuning;
    BigBoss* boss = fighting(Centre, Centre - tn.hopDistance, Facing::Left, tn);
    EXPECT_EQ(boss->hitPoints, tn.maxHitPoints) << "maxHitPoints";
    // Put at ledge height and into the drift, so the wound is taken in mid-air and not from the
    // standing pose.
    boss->y = kFloor - tn.ledgeHeight;
    boss->setState(&boss->state(BigBoss::JumpDrift));
    {
        SCOPED_TRACE("wound (flashTime, hurtTime, maxHitPoints)");
        EXPECT_EQ(hit(*boss), HurtResult::Hurt);
        EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, tn.flashTime);
        // The flash and the shield are two timers with their own members, 0.27 and 0.31 on the
        // distinct record, so reading one for the other would show.
        EXPECT_DOUBLE_EQ(boss->hurtTimer, tn.hurtTime);
        EXPECT_EQ(boss->hitPoints, tn.maxHitPoints - 1);
    }
    {
        SCOPED_TRACE("fall when beaten in the air (escape.fallGravity)");
        // The second hit comes right after the first with no step between; it counts because hit
        // clears the shield. With one point left it is the last.
        boss->hitPoints = 1;
        boss->y = kFloor - 100.0f;
        EXPECT_EQ(hit(*boss), HurtResult::Killed);
        EXPECT_FLOAT_EQ(boss->gravity, tn.escape.fallGravity);
    }
}

TEST_F(BigBossTest, RunKicksWhenSlowNearTheHeroAndSlidesWhenFast) {
    struct Case {
        float heroX;
        int expected;
    } cases[] = {{380.0f, BigBoss::Kick}, {200.0f, BigBoss::Slide}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heroX << " (run.kickReach, run.slideFromSpeed)");
        clearActors();
        BigBoss* boss = fighting(400.0f, c.heroX);
        const BigBossTuning& tn = boss->tuning();
        boss->setState(&boss->state(BigBoss::Run));
        ASSERT_TRUE(runUntil([&] { return stateOf(*boss) != BigBoss::Run; }, 3.0));
        EXPECT_EQ(stateOf(*boss), c.expected);
        // He stops within kickReach of the hero, no more than a step of his run inside it.
        EXPECT_LT(boss->heroDistance(), tn.run.kickReach);
        // The lower limit holds only for a run that began outside the reach. A hero who is already
        // inside it is kicked from wherever he stands, so for him just the upper limit applies.
        if (std::fabs(400.0f - c.heroX) >= tn.run.kickReach) {
            EXPECT_GE(boss->heroDistance(), tn.run.kickReach - tn.run.topSpeed / 60.0f - 0.5f);
        }
    }
}

TEST_F(BigBossTest, SlideBouncesOffTheWallAndStopsBelowItsStopSpeed) {
    BigBoss* boss = fighting(60.0f, 500.0f);
    boss->setState(&boss->state(BigBoss::Slide));
    ASSERT_TRUE(runUntil([&] { return boss->velocityX > 0.0f; }, 1.0));
    const float rebound = boss->tuning().slide.reboundSpeed;
    // The wall's rebound and one step of braking fall into the same step, so the speed read here
    // is already a step's brake below reboundSpeed.
    EXPECT_FLOAT_EQ(boss->velocityX, rebound - rebound * boss->tuning().slide.brake / 60.0f);
    EXPECT_GE(boss->x, Left + boss->tuning().slideWallMargin) << "slideWallMargin";
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::SlideRecover; }, 3.0))
        << "slide.stopSpeed";
    // The recovery stands him still: what was left of the slide's speed is dropped, not braked
    // away.
    EXPECT_EQ(boss->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(boss->y, kFloor);
}

TEST_F(BigBossTest, HopSpraysBossBulletsDownAndForward) {
    BigBoss* boss = fighting(300.0f, 400.0f, Facing::Right);
    boss->hitPoints = boss->tuning().firstPhaseHitPoints;
    boss->setState(&boss->state(BigBoss::HopUp));
    EXPECT_EQ(boss->facing, Facing::Right);
    const BigBossTuning& tn = boss->tuning();
    // The hop rises to a ledge's height and throws on the way down.
    SCOPED_TRACE("hop.time, hop.rise, ledgeHeight, jumpThrow.time, jumpThrow.firstShot");
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::JumpThrow; }, tn.hop.time + 0.3));
    // Stops a hundredth of a second before the first shot is due, so the empty list shows that
    // nothing was fired early.
    run(tn.jumpThrow.firstShot - 0.01);
    EXPECT_TRUE(live<Bullet>().empty());
    ASSERT_TRUE(
        runUntil([&] { return stateOf(*boss) == BigBoss::JumpDrift; }, tn.jumpThrow.time + 0.3));
    const auto bullets = live<Bullet>();
    // The first shot, then one every shot step until the throw ends (the last one may fall a
    // step of rounding past it).
    const auto shots = static_cast<std::size_t>(1.0 + (tn.jumpThrow.time - tn.jumpThrow.firstShot) /
                                                          tn.jumpThrow.shotStep);
    EXPECT_GE(bullets.size(), shots - 1);
    EXPECT_LE(bullets.size(), shots);
    for (const Bullet* b : bullets) {
        EXPECT_EQ(b->kind, Bullet::Boss);
        // He faces right, so forward is positive x, and positive y is down. Every shot has to go
        // both ways, wherever in the spread its angle falls.
        EXPECT_GT(b->vx, 0.0f);
        EXPECT_GT(b->vy, 0.0f);
    }
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::JumpLand; }, 2.0));
    EXPECT_FLOAT_EQ(boss->y, kFloor);
}

TEST_F(BigBossTest, HitReachingTheDeskPointsSendsHimToTheDeskAndTheHelicopterIn) {
    BigBoss* boss = fighting(200.0f, 100.0f);
    boss->hitPoints = boss->tuning().deskHitPoints + 1;
    // Gives him a turn in progress with an attack waiting behind it. The desk has to win over
    // both, or he would go back to running after the hit.
    boss->resumeState = &boss->state(BigBoss::Run);
    boss->setState(&boss->state(BigBoss::TurnAround));
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    EXPECT_EQ(stateOf(*boss), BigBoss::DeskLeap); // the pending turn is abandoned
    ASSERT_EQ(live<Chopper>().size(), 1u);
    // His own pointer and the scene's helicopter must be the same one, since it is through that
    // pointer that he sends it away later.
    EXPECT_EQ(boss->chopper, live<Chopper>()[0]);

    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::DeskLaugh; },
                         boss->tuning().desk.leapTime + 0.5))
        << "desk.leapTime";
    EXPECT_FLOAT_EQ(boss->x, Centre);
    // The default desk height written out as a number. Unlike the checks that read the record,
    // this one must be edited if the default changes.
    EXPECT_FLOAT_EQ(boss->y, kFloor - 32.0f);
    EXPECT_EQ(boss->sprite->depth, BigBoss::BackgroundDepth);
    // Hits at the desk go on counting; at the last phase's points he comes back down and sends
    // the helicopter off.
    for (int hp = boss->tuning().deskHitPoints; hp > boss->tuning().lastPhaseHitPoints; --hp)
        hit(*boss);
    EXPECT_EQ(live<Chopper>().size(), 1u); // never a second one
    // The last hit of the loop brings him to lastPhaseHitPoints. He first gets up from the desk,
    // for riseTime, and then begins to climb down.
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::DeskDescend; },
                         boss->tuning().desk.riseTime + 0.5))
        << "desk.riseTime";
    // Still from its rise, it may sink at once.
    EXPECT_TRUE(boss->chopper->currentState == &boss->chopper->depart ||
                boss->chopper->currentState == &boss->chopper->sink);
    // Waits through two states in a row, the crouch before the leap and the leap back to the
    // floor, so whatever state comes next is what ends the wait.
    ASSERT_TRUE(runUntil(
        [&] {
            return stateOf(*boss) != BigBoss::DeskReturn && stateOf(*boss) != BigBoss::DeskDescend;
        },
        3.0));
    EXPECT_EQ(stateOf(*boss), BigBoss::Rush);
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->sprite->x, 0.0f); // the sprite is back on his body
    EXPECT_TRUE(boss->hittable);
}

TEST_F(BigBossTest, DeskHitFromBelowTheFloorLineCrouchesFirst) {
    BigBoss* boss = fighting(200.0f, 100.0f);
    boss->hitPoints = boss->tuning().deskHitPoints + 1;
    // The hit's height is the floor line itself, 208, in place of the default 180; that alone
    // separates this test from the one before.
    hit(*boss, kFloor);
    EXPECT_EQ(stateOf(*boss), BigBoss::DeskCrouch);
    // He faced left before the hit. The desk is at 320 and he is at 200, so he must have been
    // turned towards it already.
    EXPECT_EQ(boss->facing, Facing::Right); // left of the desk
    // The helicopter is not called while he crouches; it belongs to the leap that follows.
    EXPECT_EQ(boss->chopper, nullptr);
}

TEST_F(BigBossTest, LastHitInTheAirDropsHimKneelingThenTheFloorGivesWay) {
    addLayer("False Floor", true);
    BigBoss* boss = fighting(200.0f, 100.0f);
    boss->hitPoints = 1;
    boss->y = 150.0f;
    boss->setState(&boss->state(BigBoss::Leaping));
    EXPECT_EQ(hit(*boss), HurtResult::Killed);
    EXPECT_EQ(stateOf(*boss), BigBoss::Dying);
    EXPECT_FALSE(boss->hittable);
    EXPECT_FLOAT_EQ(boss->gravity, boss->tuning().escape.fallGravity);
    // hit clears the shield first, so what refuses this one is that he can no longer be hit, not a
    // timer still running.
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    // The limit is the time of a free fall from y 150 to 208, sqrt(2 * 58 / fallGravity), plus
    // half a second of slack.
    ASSERT_TRUE(
        runUntil([&] { return stateOf(*boss) == BigBoss::Kneel; },
                 std::sqrt(2.0 * (kFloor - 150.0) / boss->tuning().escape.fallGravity) + 0.5))
        << "escape.fallGravity";
    EXPECT_FLOAT_EQ(boss->y, kFloor);

    // Low health and no ammunition, so that the reward at the end can be seen.
    play->health = 3;
    play->ammo = 0;
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::EscapeRun; },
                         boss->tuning().escape.kneelTime + 0.5));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_FLOAT_EQ(boss->velocityX, boss->tuning().escape.runSpeed) << "escape.runSpeed";
    // Spans the run from 200 to the centre and the leap there. The run is reckoned over the full
    // 120 although he jumps off a little earlier, so the limit errs on the long side.
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::FloorCollapse; },
                         (Centre - 200.0) / boss->tuning().escape.runSpeed +
                             boss->tuning().escape.leapTime + 1.0))
        << "escape.runSpeed, escape.leapTime";
    EXPECT_NEAR(boss->x, Centre, 0.01f);
    EXPECT_FALSE(boss->sprite->visible);
    EXPECT_FALSE(play->cameraPinnedX);
    // The false floor is still shown while it gives way, with the switch on. Both change back only
    // when Defeated is reached, which the checks after the next wait confirm.
    EXPECT_TRUE(map().findLayer("False Floor")->visible);
    EXPECT_TRUE(play->switchOn[0]);
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::Defeated; },
                         boss->tuning().escape.collapseTime + 0.5));
    EXPECT_FALSE(map().findLayer("False Floor")->visible);
    EXPECT_FALSE(play->switchOn[0]);
    // Healing stops at maxHealth, so a larger defeatHeal, or a player with more health to begin
    // with, doesn't push it over.
    EXPECT_EQ(play->health, std::min(3 + boss->tuning().defeatHeal, play->maxHealth))
        << "defeatHeal";
    EXPECT_EQ(play->ammo, play->maxAmmo);
}

// Beaten in the air, he falls, kneels, runs to the centre, leaps away and the floor gives way, on
// the shipped record and on records its orderings accept that would hold up his escape: a reach
// of the centre narrower than his step, a leap of no time, a fall or a run too slow to end in
// escape.longest.
TEST_F(BigBossTest, HisEscapeEndsWithTheFloorGivingWayOnEveryRecordItsOrderingsAccept) {
    struct Case {
        const char* name;
        BigBossTuning tuning;
    };
    // Five copies of the default record, of which four then get a single member changed. What goes
    // wrong in a case can then be laid to that member.
    std::vector<Case> cases(5, {"shipped", BigBossTuning{}});
    cases[1].name = "escape.jumpReach 0: he runs past the centre";
    // No distance is less than 0, so he can never be "within reach" of the centre. The leap has to
    // be triggered by his having passed it.
    cases[1].tuning.escape.jumpReach = 0.0f;
    cases[2].name = "escape.leapTime 0: a leap of no time";
    cases[2].tuning.escape.leapTime = 0.0;
    cases[3].name = "escape.fallGravity 1e-3: he hangs in the air";
    // A fall of 100 at this gravity takes sqrt(2 * 100 / 0.001), about 447 seconds, so only
    // escape.longest can end it in time.
    cases[3].tuning.escape.fallGravity = 1e-3f;
    cases[4].name = "escape.runSpeed 1e-3: he hardly moves";
    // The 150 to the centre would take 150000 seconds at this speed; here too the time limit has
    // to end the run.
    cases[4].tuning.escape.runSpeed = 1e-3f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes sure the record is one the rules accept. If they were tightened to refuse it, the
        // case would no longer stand for a record he can be given.
        recordcheck::expectOrdered(c.tuning, [](const BigBossTuning& r) { return ordered(r); });
        clearActors();
        addLayer("False Floor", true);
        // Turned on beforehand, so finding it off at the end shows that his escape did it,
        // whichever way the stages were cut short.
        play->switchOn[0] = true;
        BigBoss* boss = fighting(Centre - 150.0f, Left + 20.0f, Facing::Left, c.tuning);
        boss->hitPoints = 1;
        boss->y = kFloor - 100.0f;
        EXPECT_EQ(hit(*boss), HurtResult::Killed);
        const BigBossTuning::Escape& m = c.tuning.escape;
        // Adds up the longest each stage may take: the fall and the run by their own arithmetic
        // but no longer than escape.longest, then the kneeling, the leap and the collapse in full,
        // and a second to spare.
        const double escape = std::min(std::sqrt(2.0 * 100.0 / m.fallGravity), m.longest) +
                              m.kneelTime + std::min(150.0 / m.runSpeed, m.longest) + m.leapTime +
                              m.collapseTime + 1.0;
        ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::Defeated; }, escape))
            << "stuck in " << boss->currentState->name;
        EXPECT_FALSE(play->switchOn[0]);
        EXPECT_FALSE(map().findLayer("False Floor")->visible);
    }
    // Gives back the text with which the rules refuse a record. The checks compare it word for
    // word, so rewording a rule means editing it here as well.
    const auto refused = [](const BigBossTuning& r) {
        return recordcheck::refusal(r, [](const BigBossTuning& o) { return ordered(o); });
    };
    BigBossTuning still;
    still.escape.fallGravity = 0.0f;
    EXPECT_EQ(refused(still), "beaten, he falls back to the floor and runs to its centre");
    BigBossTuning floating;
    floating.stomp.chunk.gravity = 0.0f;
    EXPECT_EQ(refused(floating),
              "a chunk thrown up falls back to the ground it breaks on, whatever its speed");
    BigBossTuning swinging;
    // Just under half a step of a sixtieth of a second (0.00833). A pull that closes the gap by
    // step over time would move about 2.08 times the gap and end up farther off on the other side
    // than it began.
    swinging.chopper.departEaseTime = 0.008f;
    EXPECT_EQ(refused(swinging),
              "the departure's pull settles at the world's step, never swinging wider");
}

TEST_F(BigBossTest, RemovingHimRestoresTheOfficeLayers) {
    // Each layer starts out the opposite of what it should be afterwards, so a layer that is left
    // alone fails its check.
    auto& w1 = addLayer("Windows 1", false);
    auto& w2 = addLayer("Windows 2", false);
    auto& w1b = addLayer("Windows 1B", true);
    auto& w2b = addLayer("Windows 2B", true);
    auto& floor = addLayer("False Floor", false);
    BigBoss* boss = fighting(200.0f, 100.0f);
    // Called directly, in the middle of a fight: the layers must come back even if he is taken
    // away without having been beaten.
    boss->onRemove();
    EXPECT_TRUE(w1.visible);
    EXPECT_TRUE(w2.visible);
    EXPECT_FALSE(w1b.visible);
    EXPECT_FALSE(w2b.visible);
    EXPECT_TRUE(floor.visible);
}

TEST_P(BigBossRecordTest, WallDiveStompsOnlyAHeroDirectlyBelow) {
    const BigBossTuning& tn = GetParam().tuning;
    struct Case {
        float dx, dy;
        // With a reach of 9 the hero stands 4.5 to either side for a stomp and 10 to either side
        // for none. The last case has him near enough sideways but level with the boss, and being
        // below is required too.
        bool stomps;
    } cases[] = {{0.5f * tn.dive.stompReach, 40.0f, true},
                 {-0.5f * tn.dive.stompReach, 40.0f, true},
                 {tn.dive.stompReach + 1.0f, 40.0f, false},
                 {-tn.dive.stompReach - 1.0f, 40.0f, false},
                 {0.5f * tn.dive.stompReach, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " (dive.stompReach)");
        clearActors();
        BigBoss* boss = fighting(400.0f, 100.0f, Facing::Left, tn);
        boss->hitPoints = boss->tuning().lastPhaseHitPoints;
        boss->y = kFloor - tn.ledgeHeight;
        boss->setState(&boss->state(BigBoss::WallDive));
        // Placed relative to the boss after the dive has been entered, so that the single step
        // that follows is the one that decides.
        play->player->x = boss->x + c.dx;
        play->player->y = boss->y + c.dy;
        step();
        EXPECT_EQ(stateOf(*boss) == BigBoss::MeteorStomp, c.stomps);
    }
}

TEST_F(BigBossTest, MeteorStompShakesTheScreenAndThrowsFourChunksUpward) {
    BigBoss* boss = fighting(400.0f, 100.0f);
    boss->hitPoints = boss->tuning().lastPhaseHitPoints;
    boss->y = kFloor - boss->tuning().ledgeHeight;
    boss->setState(&boss->state(BigBoss::MeteorStomp));
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::MeteorRecover; },
                         boss->tuning().stomp.time + 0.3));
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    // The shake is read on the step he lands, before it has had time to fade.
    EXPECT_DOUBLE_EQ(play->camera.shake.amplitude, 3.0);
    const auto chunks = live<MeteorChunk>();
    ASSERT_EQ(chunks.size(), 4u);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_LT(chunks[i]->vy, 0.0f);
        if (i > 0) {
            // live returns the chunks in the order they were thrown, so the sideways speed rising
            // from each to the next means they fan out from left to right.
            EXPECT_GT(chunks[i]->vx, chunks[i - 1]->vx); // from up-left to up-right
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, BigBossRecordTest, ::testing::ValuesIn(kRecords),
                         [](const ::testing::TestParamInfo<Record>& info) {
                             // Names each run after its record, shipped or distinct, instead of by
                             // its index, so a failing test says which one it used.
                             return std::string(info.param.name);
                         });

} // namespace
