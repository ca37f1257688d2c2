// The hero's record against his moves: every member of PlayerTuning listed with its value on a
// second record whose members all differ, and a table of his moves, each row labelled with the
// members it reads and measured on a hero built on the record under test, run on the shipped
// record and on the second one. A member read in place of another, or with the wrong sign on one
// side of a mirrored move, fails the row that names it.
#include "tests/hero/states_support.h"
#include "tests/support/member_list.h"

#include "hero/hero_figures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using htest::kStep;
using stest::kFloorY;

// Every member of the hero's record, move by move, with its value on the second record: each off
// the shipped one, no two of a type of the same size, the times a row measures in steps kept
// apart, and the orderings kept.
void listMembers(recordcheck::MemberList<PlayerTuning>& m) {
    // The calls below bind a name, a reference into the record and the value for the second
    // record. The same list builds that record, checks it and is held against the row labels, so a
    // new member needs an entry here and its name in a row label of MovesFollowTheirRecord.
    PlayerTuning& t = m.record;
    // The rows use this as px/s gained per second: at 560 a step of 1/60 s adds 9.33 px/s to a
    // plain fall.
    m("baseGravity", t.baseGravity, 560.0f);
    m("maxVerticalSpeed", t.maxVerticalSpeed, 290.0f);

    m("walk.speed", t.walk.speed, 94.0f);
    m("walk.acceleration", t.walk.acceleration, 640.0f);
    m("walk.friction", t.walk.friction, 21.5f);
    // The row for this starts him at 50 px/s, so 0.15 leaves him 7.5 px/s as the floor goes.
    m("walk.edgeDropShare", t.walk.edgeDropShare, 0.15f);
    m("walk.lockedShare", t.walk.lockedShare, 0.45f);

    // Upward speeds are negative because y grows downward. With baseGravity 560 this jump peaks
    // 250² / (2 · 560) = 55.8 px up.
    m("jump.velocity", t.jump.velocity, -250.0f);
    m("jump.cutGravity", t.jump.cutGravity, 1300.0f);
    m("jump.headProbeInset", t.jump.headProbeInset, 5.0f);
    // Entries made with time() are the ones the rows measure by stepping. The smallest gap between
    // two of them is 0.04 s (0.48 to 0.52, and 0.66 to 0.70), wider than the 1.5 steps, 0.025 s,
    // that the rows allow, so a time read in place of another shows up. Keep new values that far
    // from the rest.
    m.time("jump.coyoteTime", t.jump.coyoteTime, 0.12);
    m("jump.assistJumps", t.jump.assistJumps, 3);
    m.time("jump.landTime", t.jump.landTime, 0.39);

    m("crouch.friction", t.crouch.friction, 3.5f);
    m.time("crouch.swingTime", t.crouch.swingTime, 0.66);

    m.time("swing.time", t.swing.time, 0.75);
    m.time("swing.airTime", t.swing.airTime, 0.48);
    m("swing.friction", t.swing.friction, 12.0f);

    m("kick.gravity", t.kick.gravity, 620.0f);
    m("kick.acceleration", t.kick.acceleration, 115.0f);
    m("kick.bounceVelocity", t.kick.bounceVelocity, -205.0f);

    m("dash.speed", t.dash.speed, 950.0f);
    m.time("dash.time", t.dash.time, 0.30);
    // The shields are plain entries, as is knockback.hitStop: the rows read them straight from a
    // timer and compare almost exactly, so they need no spacing in steps.
    m("dash.shield", t.dash.shield, 0.34);

    m("belt.speed", t.belt.speed, 70.0f);
    // The two pushes are shares of walk.acceleration and the two limits shares of walk.speed.
    // Against the belt he gathers 0.7 · 640 = 448 px/s² up to 0.55 · 94 = 51.7 px/s; along it, 1.3
    // · 640 = 832 px/s² up to 1.35 · 94 = 126.9 px/s.
    m("belt.againstPush", t.belt.againstPush, 0.7f);
    m("belt.againstLimit", t.belt.againstLimit, 0.55f);
    m("belt.alongPush", t.belt.alongPush, 1.3f);
    m("belt.alongLimit", t.belt.alongLimit, 1.35f);

    m("gun.bulletSpeed", t.gun.bulletSpeed, 420.0f);
    m.time("gun.reloadTime", t.gun.reloadTime, 0.21);
    m.time("gun.poseTime", t.gun.poseTime, 0.57);

    m("hurt.pushShare", t.hurt.pushShare, 0.6f);
    m("hurt.shield", t.hurt.shield, 1.65);
    // At 24 the blink's phase moves 24π / 60 = 0.4π a step, so at whole steps the cosine runs 1,
    // 0.31, -0.81, -0.81, 0.31 and repeats. It stays well clear of zero, where rounding could turn
    // shown into hidden; a new rate should too.
    m("hurt.blinkRate", t.hurt.blinkRate, 24.0);

    m("stun.hopSpeed", t.stun.hopSpeed, 100.0f);
    m("stun.juggleGravityShare", t.stun.juggleGravityShare, 0.65f);
    m("stun.shield", t.stun.shield, 0.27);

    m("knockback.speed", t.knockback.speed, 160.0f);
    m("knockback.pushSpeed", t.knockback.pushSpeed, 470.0f);
    // Under two steps long (1.8). With a tolerance of 1.5 steps the row accepts 0.005 to 0.055 s,
    // which still rules out the -1 that leaveTime gives on failure.
    m.time("knockback.stunTime", t.knockback.stunTime, 0.03);
    m("knockback.hitStop", t.knockback.hitStop, 0.24);

    m.time("death.time", t.death.time, 3.6);
    m("death.shield", t.death.shield, 4.3);

    m.time("kneel.standTime", t.kneel.standTime, 0.52);

    m.time("pet.interval", t.pet.interval, 0.9);
    m.time("pet.stopTime", t.pet.stopTime, 0.7);

    m("entry.runSpeed", t.entry.runSpeed, 120.0f);
    m.time("entry.jumpLandTime", t.entry.jumpLandTime, 0.85);

    m.time("exit.mountTime", t.exit.mountTime, 1.05);
    m.time("exit.startTime", t.exit.startTime, 1.95);
    m("exit.walkSpeed", t.exit.walkSpeed, 57.0f);
}

PlayerTuning distinctTuning() {
    // The record is built afresh on each call and returned by value, with listMembers as the one
    // source of its numbers.
    return recordcheck::secondRecord<PlayerTuning>(listMembers);
}

// Guards what the moves table rests on: a swapped member can show up there only if the second
// record gives the two members different values and still keeps the orderings that ordered() asks
// for.
TEST(PlayerRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(distinctTuning(), [](const PlayerTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<PlayerTuning>(listMembers, 5.0 * kStep);
}

// A side of a mirrored move: the way he faces, walks or is thrown, and the key that sends him.
struct Side {
    const char* name;
    Facing facing;
    // Multiplies the expected magnitudes: -1 is toward smaller x. In the hit rows it is the way he
    // is thrown, so the foe or shot stands on the opposite side; in the belt rows it is the way
    // the belt runs.
    float sign;
    InputAction key;
};
constexpr Side kSides[] = {{"to the left", Facing::Left, -1.0f, InputAction::Left},
                           {"to the right", Facing::Right, 1.0f, InputAction::Right}};

constexpr float kTallFloorY = 448.0f; // top of row 28 of tallGrid()
// The float form of the step, for expected values that are compared with the hero's float speeds
// and positions.
constexpr auto kDt = static_cast<float>(kStep);

// 30 columns, 30 rows: room to fall, with a floor on row 28 (the given row) and row 29 solid.
std::vector<std::string> tallGrid(const std::string& floorRow = std::string(30, '#')) {
    std::vector<std::string> rows(30, std::string(30, '.'));
    // The row must have 30 characters like the others: setGrid takes the width from the first row
    // and appends the cells one after another, so a shorter or longer row would shift the cells of
    // row 29.
    rows[28] = floorRow;
    rows[29] = std::string(30, '#');
    return rows;
}

// Shared ground of the table's rows. A row asks for a fresh scene, puts a hero built on the record
// under test in it, drives him with held keys or a forced state, and compares what he did with the
// record he carries. The scene owns the hero, so a Player pointer holds only until the next
// freshScene.
class PlayerRecordTest : public stest::StatesTest {
protected:
    // A new play scene on the grid, with nothing from the row before (hero, foes, shots, health,
    // ammunition, run rules); the view over the middle of the grid.
    void freshScene(const std::vector<std::string>& grid) {
        // The old scene goes before the new one is built, and takes its hero, foes and shots
        // along. Assigning the new scene directly would construct it while the old one was still
        // alive.
        play.reset();
        // Undoes a run mode set by a row, such as the 2 that the double-jump row writes, so rows
        // can stand in any order.
        game->resetRunState();
        play = std::make_unique<GameplayScene>(1, "hero-test");
        play->tilemap = game->content.get<Tilemap>("maps/hero-test.lua");
        // As in SetUp, the entry gets an empty map by hand. This has to come before setGrid, which
        // writes into the entry's content.
        play->tilemap.entry()->content = std::make_unique<Tilemap>();
        // 30 columns of 16 px make 480 px, so x 240 is halfway across, where most rows stand the
        // hero.
        play->camera.position = {240.0f, 128.0f, 0.0f};
        setGrid(grid);
        // Held keys live in the shared input object and not in the scene, so they would otherwise
        // carry over into the new one.
        releaseAll();
    }

    Player* standingOn(const PlayerTuning& record, float px, float py = kFloorY) {
        Player* hero = makePlayer(px, py, 0, 0, record);
        // makePlayer leaves him without a state, and his state functions do not run until he has
        // one.
        hero->forceState(Player::Idle);
        return hero;
    }

    using SideSteps = std::function<void(Player&, const PlayerTuning&, const Side&)>;

    // The steps once a side: each on a fresh scene of the grid, the hero standing at px, py on
    // the record and facing that side.
    void eachSide(const PlayerTuning& record, const std::vector<std::string>& grid, float px,
                  float py, const SideSteps& steps) {
        for (const Side& s : kSides) {
            SCOPED_TRACE(s.name);
            freshScene(grid);
            Player* hero = standingOn(record, px, py);
            // Expectations come from the record the hero holds, not from the argument, so they
            // follow what he was really built on.
            const PlayerTuning& t = hero->tuning();
            // Set after the stand is forced and before the steps run, so a move begun in the steps
            // starts out facing this side.
            hero->facing = s.facing;
            steps(*hero, t, s);
        }
    }

    void eachSide(const PlayerTuning& record, float px, const SideSteps& steps) {
        // The common case: the plain floor grid, with his feet on its floor.
        eachSide(record, stest::floorGrid(), px, kFloorY, steps);
    }

    // Steps while the hero stays in the state; the time the state saw on the step it left, or -1
    // when it did not leave within the limit.
    double leaveTime(Player& hero, int id, int limit = 1200) {
        // Stays -1 when the hero is not in the state to begin with, so a state already left fails
        // the comparison just like one that is not left within the limit.
        double seen = -1.0;
        for (int i = 0; i < limit && hero.inState(id); ++i) {
            // Read before the step, because after the step that leaves the state the clock may
            // belong to the next one. The result is the state's own clock and not a count of steps
            // from this call, so steps taken in the state beforehand do not shift it.
            seen = hero.stateTime;
            step(hero);
        }
        // Callers compare this with a positive time to within 1.5 steps. For a time of 0.75 s, 45
        // steps, a result from 43.5 to 46.5 steps passes, and -1 fails.
        return hero.inState(id) ? -1.0 : seen;
    }

    // A fresh press of an action on this step, though it was held on the last.
    void pressAgain(InputAction action) {
        hold(action);
        // A fresh press is an action set in the current mask and clear in the previous one.
        // Clearing just this bit leaves the other held keys held.
        input().previous &= ~actionMask(action);
    }
};

// His moves against the members that shape them (named in each row's label): a state lasts its
// time give or take a step, a speed moves him that far per step, an acceleration or a gravity
// changes his speed that much per step, a jump peaks where its velocity and gravity say. Every
// expected value is read from the record the hero was built on; the table runs on the shipped
// record and on the second one, and drives both sides of every mirrored move.
TEST_F(PlayerRecordTest, MovesFollowTheirRecord) {
    struct Row {
        // Serves twice: as the trace text of a failure and, at the end, as the claim of which
        // members the row covers. Spell the members as listMembers does.
        const char* members;
        // Does its own assertions. A failed ASSERT_ returns from the lambda it stands in, so it
        // ends that row, or just that side where the steps are handed to eachSide, and the rows
        // after it still run.
        std::function<void(const PlayerTuning&)> check;
    };
    // Mirrored rows multiply the expected value by the side's sign, so a sign that is wrong on one
    // side fails on that side even if the magnitude is right.
    const Row rows[] = {
        {"walk.speed, walk.acceleration: he walks up to speed, gathering acceleration per step, "
         "either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 hold(s.key);
                 // The first step takes him from the stand into the walk and the second gives him
                 // speed, so the step measured next lies wholly inside the walk. On the second
                 // record a gain is 640 / 60 = 10.67 px/s, and the first few stay well below the
                 // limit of 94.
                 step(*hero, 2); // into the walk, and its first gain
                 ASSERT_TRUE(hero->inState(Player::Walking));
                 const float before = hero->velocityX;
                 step(*hero);
                 EXPECT_NEAR(hero->velocityX - before, s.sign * t.walk.acceleration * kDt, 1e-3f)
                     << "walk.acceleration";
                 // Ample time to reach the limit: at 10.67 px/s a step, 94 px/s takes nine steps.
                 // The speed is then compared as equal, since it must stop at the limit and not
                 // pass it.
                 step(*hero, 30);
                 EXPECT_FLOAT_EQ(hero->velocityX, s.sign * t.walk.speed) << "walk.speed";
                 const float x = hero->x;
                 step(*hero);
                 // The speed is now constant, so one step covers 94 / 60 = 1.57 px on the second
                 // record. This ties the speed to real movement.
                 EXPECT_NEAR(hero->x - x, s.sign * t.walk.speed * kDt, 1e-3f) << "walk.speed";
             }
         }},
        {"walk.friction: standing, he loses his speed at friction, either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 hero->velocityX = s.sign * 50.0f;
                 step(*hero);
                 // Friction takes off a share of the current speed: on the second record 50 · (1 -
                 // 21.5 / 60) = 32.1 px/s after one step.
                 EXPECT_NEAR(hero->velocityX, s.sign * 50.0f * (1.0f - t.walk.friction * kDt),
                             1e-3f)
                     << "walk.friction";
             }
         }},
        {"walk.edgeDropShare: the floor gone from under his stand, he keeps that share of his "
         "speed, either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 hero->velocityX = s.sign * 50.0f;
                 // Swaps the collision layer under the standing hero. The map object and the hero
                 // stay, so his next floor probe finds nothing where the floor was.
                 setGrid(stest::floorGrid(std::string(30, '.')));
                 step(*hero);
                 EXPECT_TRUE(hero->inState(Player::JumpDown));
                 // Checked after a single step with no key held, so neither steering nor further
                 // time in the air mixes with the share.
                 EXPECT_NEAR(hero->velocityX, s.sign * 50.0f * t.walk.edgeDropShare, 1e-4f)
                     << "walk.edgeDropShare";
             }
         }},
        {"walk.lockedShare, walk.speed: a scripted walk goes at lockedShare of his walk, either "
         "way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 // The target is set before the state is entered and lies 100 px off. One step
                 // covers about 0.7 px on the second record (0.45 · 94 / 60), so he cannot arrive
                 // during the measurement.
                 hero->walkTargetX = 240.0f + s.sign * 100.0f;
                 hero->forceState(Player::Locked);
                 const float x = hero->x;
                 step(*hero);
                 EXPECT_NEAR(hero->x - x, s.sign * t.walk.lockedShare * t.walk.speed * kDt, 1e-3f)
                     << "walk.lockedShare, walk.speed";
             }
         }},
        {"belt.speed: standing still on a belt he is carried its way, on either belt",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.sign < 0.0f ? "on a belt running left" : "on a belt running right");
                 // Tile 4 runs left and tile 5 runs right. The whole floor row is belt, so both
                 // feet stay on it however far he is carried.
                 freshScene(stest::floorGrid(std::string(30, s.sign < 0.0f ? '4' : '5')));
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 // This step lets the belt take hold of him; the next one is measured, at 70 / 60
                 // = 1.17 px on the second record.
                 step(*hero);
                 const float x = hero->x;
                 step(*hero);
                 EXPECT_TRUE(hero->inState(Player::Idle));
                 EXPECT_NEAR(hero->x - x, s.sign * t.belt.speed * kDt, 1e-3f) << "belt.speed";
             }
         }},
        {"belt.againstPush, belt.againstLimit, belt.alongPush, belt.alongLimit, walk.acceleration, "
         "walk.speed: walking on a belt he gathers a share of his walk's acceleration up to a "
         "share of his walk, along or against either belt",
         [&](const PlayerTuning& record) {
             for (const Side& belt : kSides)
                 for (const Side& walk : kSides) {
                     // Two ways for the belt by two ways for the walk give four cases. The signs
                     // are exactly -1 or 1, so comparing them as floats is exact.
                     const bool along = belt.sign == walk.sign;
                     SCOPED_TRACE(std::string(belt.sign < 0.0f ? "on a belt running left"
                                                               : "on a belt running right") +
                                  ", walking " + walk.name);
                     const char* members = along ? "belt.alongPush, belt.alongLimit"
                                                 : "belt.againstPush, belt.againstLimit";
                     freshScene(stest::floorGrid(std::string(30, belt.sign < 0.0f ? '4' : '5')));
                     Player* hero = standingOn(record, 240.0f);
                     const PlayerTuning& t = hero->tuning();
                     // The push scales the acceleration and the limit scales the top speed. They
                     // are picked separately so that a mix-up of the two pairs in the hero shows.
                     const float push = along ? t.belt.alongPush : t.belt.againstPush;
                     const float limit = along ? t.belt.alongLimit : t.belt.againstLimit;
                     hold(walk.key);
                     step(*hero, 2); // from a stand into the walk, and its first push
                     ASSERT_TRUE(hero->inState(Player::Walking));
                     const float before = hero->velocityX;
                     step(*hero);
                     // One step's gain: on the second record 832 / 60 = 13.9 px/s along the belt
                     // and 448 / 60 = 7.5 px/s against it.
                     EXPECT_NEAR(hero->velocityX - before,
                                 walk.sign * push * t.walk.acceleration * kDt, 1e-3f)
                         << members;
                     // Enough to settle at the limit in either case, while even the faster walk,
                     // at about 2.1 px a step, stays on the grid when started from its middle.
                     step(*hero, 40);
                     EXPECT_NEAR(hero->velocityX, walk.sign * limit * t.walk.speed, 1e-3f)
                         << members;
                 }
         }},
        {"crouch.friction: a crouch slides on, losing its speed at friction, either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 hold(InputAction::Down);
                 step(*hero);
                 ASSERT_TRUE(hero->inState(Player::Crouch));
                 // The speed is given once he is in the crouch, so what the stand does to it plays
                 // no part. With Down still held, one step leaves 60 · (1 - 3.5 / 60) = 56.5 px/s
                 // on the second record.
                 hero->velocityX = s.sign * 60.0f;
                 step(*hero);
                 EXPECT_NEAR(hero->velocityX, s.sign * 60.0f * (1.0f - t.crouch.friction * kDt),
                             1e-3f)
                     << "crouch.friction";
             }
         }},
        {"swing.time, swing.friction: the standing swing holds time, losing speed at friction, "
         "facing either way",
         [&](const PlayerTuning& record) {
             eachSide(record, 240.0f, [&](Player& hero, const PlayerTuning& t, const Side& s) {
                 hold(InputAction::Attack);
                 step(hero);
                 // The key is let go so that a held Attack plays no part in how long the swing
                 // lasts.
                 releaseAll();
                 ASSERT_TRUE(hero.inState(Player::AttackBatGround));
                 hero.velocityX = s.sign * 40.0f;
                 step(hero);
                 // On the second record 40 · (1 - 12 / 60) = 32 px/s.
                 EXPECT_NEAR(hero.velocityX, s.sign * 40.0f * (1.0f - t.swing.friction * kDt),
                             1e-3f)
                     << "swing.friction";
                 // The step just taken is included, since leaveTime reports the state's own clock.
                 EXPECT_NEAR(leaveTime(hero, Player::AttackBatGround), t.swing.time, 1.5 * kStep)
                     << "swing.time";
             });
         }},
        {"crouch.swingTime: the crouching swing holds swingTime, facing either way",
         [&](const PlayerTuning& record) {
             eachSide(record, 240.0f, [&](Player& hero, const PlayerTuning& t, const Side&) {
                 hold(InputAction::Down);
                 step(hero);
                 hold(InputAction::Attack);
                 step(hero);
                 // Only Attack is let go. Down stays held, so he keeps crouching for the length of
                 // the swing.
                 release(InputAction::Attack);
                 ASSERT_TRUE(hero.inState(Player::AttackBatCrouch));
                 EXPECT_NEAR(leaveTime(hero, Player::AttackBatCrouch), t.crouch.swingTime,
                             1.5 * kStep)
                     << "crouch.swingTime";
             });
         }},
        {"swing.airTime: the swing in the air holds airTime, facing either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(tallGrid());
                 // High enough that landing cannot cut the swing short: the floor is 348 px below,
                 // and 0.48 s at the second record's top fall speed of 290 px/s covers 139 px.
                 Player* hero = makePlayer(240.0f, 100.0f, 0, 0, record);
                 const PlayerTuning& t = hero->tuning();
                 hero->facing = s.facing;
                 hero->forceState(Player::JumpDown);
                 step(*hero);
                 hold(InputAction::Attack);
                 step(*hero);
                 releaseAll();
                 ASSERT_TRUE(hero->inState(Player::AttackBatAir));
                 EXPECT_NEAR(leaveTime(*hero, Player::AttackBatAir), t.swing.airTime, 1.5 * kStep)
                     << "swing.airTime";
             }
         }},
        {"kick.gravity, kick.acceleration, walk.speed: the kick falls at gravity and is steered "
         "at acceleration up to walk.speed, either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(tallGrid());
                 Player* hero = makePlayer(240.0f, 60.0f, 0, 0, record);
                 const PlayerTuning& t = hero->tuning();
                 hero->forceState(Player::JumpDown);
                 // Down and Attack together in the air give the kick; Attack alone, as in the row
                 // before, gives the swing.
                 hold(InputAction::Down);
                 hold(InputAction::Attack);
                 step(*hero);
                 releaseAll();
                 ASSERT_TRUE(hero->inState(Player::AttackKick));
                 const float fall = hero->velocityY;
                 step(*hero);
                 // Measured between two steps inside the kick, so the speed he entered it with
                 // drops out. The second record gives 620 / 60 = 10.3 px/s.
                 EXPECT_NEAR(hero->velocityY - fall, t.kick.gravity * kDt, 1e-3f) << "kick.gravity";
                 // Steered from a stand still in the air, then held at his walk; the air brakes
                 // the kick a share of its speed every second.
                 hero->velocityX = 0.0f;
                 hold(s.key);
                 step(*hero);
                 // The push comes first and the air brake then takes its share of the result: 115
                 // / 60 · (1 - 1/60) = 1.885 px/s on the second record.
                 EXPECT_NEAR(hero->velocityX, s.sign * t.kick.acceleration * kDt * (1.0f - kDt),
                             1e-4f)
                     << "kick.acceleration";
                 // Starting at the walk speed shows the cap: a further push would pass it, so the
                 // speed is held at 94 and then braked to 94 · 59/60 = 92.4 px/s on the second
                 // record.
                 hero->velocityX = s.sign * t.walk.speed;
                 step(*hero);
                 EXPECT_NEAR(hero->velocityX, s.sign * t.walk.speed * (1.0f - kDt), 1e-3f)
                     << "walk.speed";
             }
         }},
        {"kick.bounceVelocity, baseGravity: off a foe struck with the kick he bounces up at "
         "bounceVelocity, facing either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(tallGrid());
                 Player* hero = makePlayer(240.0f, 200.0f, 0, 0, record);
                 const PlayerTuning& t = hero->tuning();
                 hero->facing = s.facing;
                 hero->forceState(Player::AttackKick);
                 showOnHero(*hero, "HeroTest/Swing"); // strikes x + 6 .. x + 30
                 // In the frames' own coordinates the foe's box covers the hero's x + 10 .. x + 26
                 // and y - 28 .. y - 12, against an attack box of x + 6 .. x + 30 and y - 32 .. y
                 // - 14, so they overlap from the first step.
                 makeFoe(hero->x + 18.0f, hero->y - 12.0f, "HeroTest/Target");
                 step(*hero);
                 EXPECT_TRUE(hero->inState(Player::JumpDown));
                 // The bounce replaces his speed and the same step's plain gravity is then added:
                 // -205 + 560 / 60 = -195.7 px/s on the second record. The kick's own gravity of
                 // 620 would give -194.7 and fail.
                 EXPECT_NEAR(hero->velocityY, t.kick.bounceVelocity + t.baseGravity * kDt, 1e-3f)
                     << "kick.bounceVelocity";
             }
         }},
        {"dash.speed, dash.time, dash.shield: the dash starts at speed, eases out over time and "
         "is shielded for shield, either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(stest::floorGrid());
                 // The start leaves room the way he dashes. The eased speed covers about speed ·
                 // time / 3, on the second record 950 · 0.30 / 3 = 95 px.
                 Player* hero = standingOn(record, s.sign < 0.0f ? 400.0f : 80.0f);
                 const PlayerTuning& t = hero->tuning();
                 hero->facing = s.facing;
                 hero->forceState(Player::Dash);
                 // Entering the state already sets the speed and the shield, so both are checked
                 // before a step runs the shield down.
                 EXPECT_FLOAT_EQ(hero->velocityX, s.sign * t.dash.speed) << "dash.speed";
                 EXPECT_DOUBLE_EQ(hero->hurtTimer, t.dash.shield) << "dash.shield";
                 // The same measurement as leaveTime, written out because the speed is compared on
                 // the way.
                 double seen = -1.0;
                 for (int i = 0; i < 120 && hero->inState(Player::Dash); ++i) {
                     seen = hero->stateTime;
                     step(*hero);
                     // The step that ends the dash is not compared, since the easing curve no
                     // longer describes his speed then.
                     if (hero->inState(Player::Dash)) {
                         // The share of the dash still to run, squared to give the speed. Halfway
                         // through, at 0.15 of 0.30 s, it is 0.5, and the speed is 0.25 · 950 =
                         // 237.5 px/s. It uses the clock from before the step, the one that step
                         // worked with.
                         const auto left = 1.0f - static_cast<float>(seen / t.dash.time);
                         EXPECT_NEAR(hero->velocityX, s.sign * left * left * t.dash.speed, 1e-2f)
                             << "dash.speed, dash.time at " << seen << " s";
                     }
                 }
                 EXPECT_NEAR(seen, t.dash.time, 1.5 * kStep) << "dash.time";
             }
         }},
        {"jump.velocity, baseGravity: the held jump leaves at velocity and peaks "
         "velocity²/2·baseGravity up, facing either way",
         [&](const PlayerTuning& record) {
             eachSide(record, tallGrid(), 240.0f, kTallFloorY,
                      [&](Player& hero, const PlayerTuning& t, const Side&) {
                          // Held for the whole flight: letting go would bring in jump.cutGravity
                          // and lower the peak.
                          hold(InputAction::Jump);
                          step(hero);
                          ASSERT_TRUE(hero.inState(Player::JumpUp));
                          EXPECT_FLOAT_EQ(hero.velocityY, t.jump.velocity) << "jump.velocity";
                          // Up is toward smaller y, so the highest point is the minimum.
                          float top = hero.y;
                          for (int i = 0; i < 240 && !hero.inState(Player::Idle); ++i) {
                              step(hero);
                              top = std::min(top, hero.y);
                          }
                          // The position step adds half of gravity's gain, so the sampled heights
                          // lie on the true parabola. The peak can fall between two samples, by at
                          // most half a step, which at 560 px/s² costs about 0.02 px and stays
                          // inside the 0.1 allowed.
                          EXPECT_NEAR(kTallFloorY - top,
                                      t.jump.velocity * t.jump.velocity / (2.0f * t.baseGravity),
                                      0.1f)
                              << "jump.velocity, baseGravity";
                      });
         }},
        {"jump.cutGravity: a jump let go rises under cutGravity, facing either way",
         [&](const PlayerTuning& record) {
             eachSide(record, tallGrid(), 240.0f, kTallFloorY,
                      [&](Player& hero, const PlayerTuning& t, const Side&) {
                          hold(InputAction::Jump);
                          step(hero);
                          release(InputAction::Jump);
                          // One step for the release to take effect before measuring. On the
                          // second record a step under the cut gravity takes 1300 / 60 = 21.7 px/s
                          // off a start of 250, so he is still rising when the second one is
                          // compared.
                          step(hero);
                          const float rise = hero.velocityY;
                          step(hero);
                          ASSERT_TRUE(hero.inState(Player::JumpUp));
                          EXPECT_NEAR(hero.velocityY - rise, t.jump.cutGravity * kDt, 1e-2f)
                              << "jump.cutGravity";
                      });
         }},
        {"baseGravity, maxVerticalSpeed: a fall gathers baseGravity per step up to "
         "maxVerticalSpeed",
         [&](const PlayerTuning& record) {
             freshScene(tallGrid());
             // The floor is 408 px below. On the second record he needs 290² / (2 · 560) = 75 px
             // to reach the fastest fall, so the limit is met long before he lands.
             Player* hero = makePlayer(240.0f, 40.0f, 0, 0, record);
             const PlayerTuning& t = hero->tuning();
             hero->forceState(Player::JumpDown);
             step(*hero);
             const float fall = hero->velocityY;
             step(*hero);
             EXPECT_NEAR(hero->velocityY - fall, t.baseGravity * kDt, 1e-2f) << "baseGravity";
             float fastest = 0.0f;
             for (int i = 0; i < 300 && hero->inState(Player::JumpDown); ++i) {
                 step(*hero);
                 fastest = std::max(fastest, hero->velocityY);
             }
             // The maximum over the fall must equal the limit: a smaller value means that the
             // limit was not reached, a larger one that it did not hold.
             EXPECT_FLOAT_EQ(fastest, t.maxVerticalSpeed) << "maxVerticalSpeed";
         }},
        {"walk.acceleration, walk.speed: steered in the air he gathers acceleration per step up "
         "to his walk, either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(tallGrid());
                 Player* hero = makePlayer(240.0f, 40.0f, 0, 0, record);
                 const PlayerTuning& t = hero->tuning();
                 hero->forceState(Player::JumpDown);
                 hold(s.key);
                 step(*hero);
                 const float before = hero->velocityX;
                 step(*hero);
                 EXPECT_NEAR(hero->velocityX - before, s.sign * t.walk.acceleration * kDt, 1e-3f)
                     << "walk.acceleration";
                 // On the second record the walk speed is reached within nine steps, and a fall of
                 // this length covers under 100 px, so he is still in the air as the next line
                 // requires.
                 step(*hero, 30);
                 ASSERT_TRUE(hero->inState(Player::JumpDown));
                 EXPECT_FLOAT_EQ(hero->velocityX, s.sign * t.walk.speed) << "walk.speed";
             }
         }},
        {"jump.coyoteTime: walked off a ledge he may still jump for coyoteTime, either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 // A ledge over columns 10 to 19 (x 160 to 320), eight rows over the floor.
                 std::vector<std::string> grid = tallGrid();
                 grid[20] = std::string(10, '.') + std::string(10, '#') + std::string(10, '.');
                 freshScene(grid);
                 // The ledge's top is at 20 · 16 = 320, and he starts 20 px from the edge he walks
                 // to: 180 for the edge at 160, 300 for the one at 320.
                 Player* hero = standingOn(record, s.sign < 0.0f ? 180.0f : 300.0f, 320.0f);
                 const PlayerTuning& t = hero->tuning();
                 hold(s.key);
                 ASSERT_GT(stepUntilState(*hero, Player::JumpDown, 120), 0);
                 releaseAll();
                 // Compared exactly, because the timer must be full on the very step he enters the
                 // fall, with nothing run off yet.
                 EXPECT_DOUBLE_EQ(hero->coyoteTimer, t.jump.coyoteTime) << "jump.coyoteTime";
                 // The timer stops at exactly 0, which makes the comparison sound. On the second
                 // record 0.12 s is 7.2 steps, so it reads 0 after eight, 0.133 s, within the
                 // tolerance. The floor is eight rows down, too far to land in that time.
                 const int steps = stepUntil(
                     *hero, [&] { return hero->coyoteTimer == 0.0; }, 120);
                 EXPECT_NEAR(steps * kStep, t.jump.coyoteTime, 1.5 * kStep) << "jump.coyoteTime";
             }
         }},
        {"jump.assistJumps, jump.velocity: with the double-jump assist he jumps assistJumps "
         "times before he lands",
         [&](const PlayerTuning& record) {
             freshScene(tallGrid());
             // Both are needed here: the run's mode, set after freshScene because that resets it,
             // and the assist setting below.
             game->runState->mode = 2;
             // Settings are shared by the whole test and freshScene does not reset them, so this
             // row puts the value back itself. Use EXPECT_ and not ASSERT_ until then: a failed
             // ASSERT_ would return with the assist left on.
             const bool assist = Settings::instance()->assist_double_jump;
             Settings::instance()->assist_double_jump = true;
             Player* hero = standingOn(record, 240.0f, kTallFloorY);
             const PlayerTuning& t = hero->tuning();
             hold(InputAction::Jump);
             step(*hero);
             // A jump shows as a speed of exactly jump.velocity on the step of the press, since
             // gravity first changes it on the step after.
             int jumps = hero->velocityY == t.jump.velocity ? 1 : 0;
             // A press every eight steps until he lands.
             for (int i = 1; i < 600 && !hero->inState(Player::Idle); ++i) {
                 // The key goes up four steps before it goes down again, so each hold is a new
                 // press. On the second record the presses on steps 0, 8 and 16 should jump and
                 // the one on step 24 should not.
                 if (i % 8 == 4)
                     release(InputAction::Jump);
                 if (i % 8 == 0)
                     hold(InputAction::Jump);
                 step(*hero);
                 if (i % 8 == 0 && hero->velocityY == t.jump.velocity)
                     ++jumps;
             }
             // Landing proves that the count is complete and that the loop did not simply run out
             // of steps.
             EXPECT_TRUE(hero->inState(Player::Idle));
             EXPECT_EQ(jumps, t.jump.assistJumps) << "jump.assistJumps";
             Settings::instance()->assist_double_jump = assist;
         }},
        {"jump.headProbeInset: a ceiling met within headProbeInset of its corner is slipped "
         "past, the corner on either side",
         [&](const PlayerTuning& record) {
             // One ceiling cell: x 240 to 256, y 80 to 96; the head at y 90.
             std::vector<std::string> grid = stest::floorGrid();
             grid[5][15] = '#';
             struct Corner {
                 const char* name;
                 float slipX, hitX; // the hero's x just inside and just outside the inset
             };
             for (int side = 0; side < 2; ++side) {
                 freshScene(grid);
                 Player* probe = makePlayer(100.0f, 118.0f, 0, 0, record);
                 // Taken from the hero's record, so the two test positions move with the inset
                 // from one record to the other.
                 const float inset = probe->tuning().jump.headProbeInset;
                 const Player::Box& b = probe->bodyBox;
                 // The deciding head point lies the inset in from the side of the body. On his
                 // left it is x + b.left + inset: slipX puts it at 256.25, just clear of the cell,
                 // and hitX at 255.75, just inside. On his right the point lands at 239.75 or
                 // 240.25 against the edge at 240.
                 const Corner corner = side == 0 ? Corner{"the cell's corner on his left",
                                                          256.0f - b.left - inset + 0.25f,
                                                          256.0f - b.left - inset - 0.25f}
                                                 : Corner{"the cell's corner on his right",
                                                          240.0f - b.right + inset - 0.25f,
                                                          240.0f - b.right + inset + 0.25f};
                 SCOPED_TRACE(corner.name);
                 for (const bool slips : {true, false}) {
                     // Position and speed are set anew for both tries, because a slip shifts x and
                     // a hit moves y and halves the rise.
                     probe->x = slips ? corner.slipX : corner.hitX;
                     probe->y = 118.0f;
                     // Standing still sideways matters: when he moves toward the open side, the
                     // outer head point alone already counts as a hit. The upward speed is needed
                     // too, as the probe does nothing unless he rises.
                     probe->velocityX = 0.0f;
                     probe->velocityY = -100.0f;
                     EXPECT_EQ(probe->probeCeiling(kStep), !slips)
                         << "jump.headProbeInset: the head at x "
                         << (slips ? corner.slipX : corner.hitX);
                 }
             }
         }},
        {"jump.landTime: the landing of a kick holds landTime, facing either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(stest::floorGrid());
                 Player* hero = makePlayer(240.0f, 100.0f, 0, 0, record);
                 const PlayerTuning& t = hero->tuning();
                 hero->facing = s.facing;
                 hero->forceState(Player::AttackKick);
                 // He is let fall into the floor in the kick, so Land is entered by the real
                 // landing and not by force.
                 ASSERT_GT(stepUntilState(*hero, Player::Land, 120), 0);
                 EXPECT_NEAR(leaveTime(*hero, Player::Land), t.jump.landTime, 1.5 * kStep)
                     << "jump.landTime";
             }
         }},
        {"hurt.pushShare, knockback.speed, baseGravity, hurt.shield: a hurt pushes him away from "
         "the hit at pushShare of knockback.speed and up at knockback.speed, shielded for shield, "
         "hit from either side",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.sign < 0.0f ? "hit from the right" : "hit from the left");
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 showOnHero(*hero, "HeroTest/Body");
                 // The foe stands on the side he is to be thrown away from. At 6 px its box, 8 px
                 // to either side, overlaps his body box of 6 px.
                 const float fx = hero->x - s.sign * 6.0f;
                 makeFoe(fx, kFloorY, "HeroTest/Hurt");
                 // Kept from before the step, which moves him; the expected angle belongs to the
                 // place where he was hit.
                 const float x = hero->x, y = hero->y;
                 step(*hero);
                 ASSERT_TRUE(hero->inState(Player::Hurt));
                 // The push follows the angle from the foe to a point 16 px above his feet, so it
                 // shrinks with the slope. Here the offset is 6 across and 16 up, the cosine 6 /
                 // 17.09 = 0.351, and the second record gives 0.351 · 0.6 · 160 = 33.7 px/s. The
                 // cosine carries the sign.
                 const float push = std::cos(std::atan2((y - 16.0f) - kFloorY, x - fx)) *
                                    t.hurt.pushShare * t.knockback.speed;
                 // Checks the direction apart from the formula, so a mistake in the expected angle
                 // cannot hide a push toward the foe.
                 EXPECT_GT(hero->velocityX * s.sign, 0.0f) << "pushed away from the hit";
                 EXPECT_NEAR(hero->velocityX, push, 1e-3f) << "hurt.pushShare, knockback.speed";
                 // The upward speed is the full knockback.speed whatever the angle, with one step
                 // of gravity added: -160 + 9.33 = -150.7 px/s on the second record.
                 EXPECT_NEAR(hero->velocityY, -t.knockback.speed + t.baseGravity * kDt, 1e-3f)
                     << "knockback.speed, baseGravity";
                 // The shield is set during the step and one step has already run off it.
                 EXPECT_NEAR(hero->hurtTimer, t.hurt.shield - kStep, 1e-9) << "hurt.shield";
             }
         }},
        {"knockback.pushSpeed, knockback.speed, knockback.stunTime, knockback.hitStop, "
         "hurt.shield: a knockback stops him for stunTime, then throws him away from the hit at "
         "pushSpeed, up at speed, while the stage holds still for hitStop, hit from either side",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.sign < 0.0f ? "hit from the right" : "hit from the left");
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 showOnHero(*hero, "HeroTest/Body");
                 // A shot has no owner entity behind it, unlike the foe in the row before; what
                 // decides the kind of hit is the box its frame carries.
                 makeShot(hero->x - s.sign * 5.0f, 120.0f, "HeroTest/Knock");
                 step(*hero);
                 ASSERT_TRUE(hero->inState(Player::KnockbackStun));
                 // The whole throw is already stored during the stun, at full pushSpeed whatever
                 // the angle, and without gravity in the upward part. The checks after the stun
                 // show that the sideways speed came through it unchanged.
                 EXPECT_FLOAT_EQ(hero->velocityX, s.sign * t.knockback.pushSpeed)
                     << "knockback.pushSpeed: thrown away from the hit";
                 EXPECT_FLOAT_EQ(hero->velocityY, -t.knockback.speed) << "knockback.speed";
                 EXPECT_EQ(play->hitStopTime, t.knockback.hitStop) << "knockback.hitStop";
                 EXPECT_NEAR(hero->hurtTimer, t.hurt.shield - kStep, 1e-9) << "hurt.shield";
                 EXPECT_NEAR(leaveTime(*hero, Player::KnockbackStun), t.knockback.stunTime,
                             1.5 * kStep)
                     << "knockback.stunTime";
                 EXPECT_TRUE(hero->inState(Player::Knockback));
                 EXPECT_FLOAT_EQ(hero->velocityX, s.sign * t.knockback.pushSpeed)
                     << "knockback.pushSpeed: thrown away from the hit";
             }
         }},
        {"stun.hopSpeed, stun.juggleGravityShare, baseGravity, stun.shield: a stun hops him up at "
         "hopSpeed, falling at juggleGravityShare of baseGravity, shielded for shield, hit from "
         "either side",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.sign < 0.0f ? "hit from the right" : "hit from the left");
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 showOnHero(*hero, "HeroTest/Body");
                 makeShot(hero->x - s.sign * 5.0f, 120.0f, "HeroTest/Stun");
                 step(*hero);
                 ASSERT_TRUE(hero->inState(Player::JuggleStun));
                 // The gravity of the stunned fall: 0.65 · 560 = 364 px/s² on the second record,
                 // or 6.07 px/s a step, which leaves -100 + 6.07 = -93.9 px/s after the first one.
                 const float juggle = t.baseGravity * t.stun.juggleGravityShare;
                 EXPECT_EQ(hero->velocityX, 0.0f);
                 EXPECT_NEAR(hero->velocityY, -t.stun.hopSpeed + juggle * kDt, 1e-3f)
                     << "stun.hopSpeed";
                 EXPECT_NEAR(hero->hurtTimer, t.stun.shield - kStep, 1e-9) << "stun.shield";
                 const float hop = hero->velocityY;
                 // A second step checks the gravity by itself, free of the hop speed it was added
                 // to before.
                 step(*hero);
                 EXPECT_NEAR(hero->velocityY - hop, juggle * kDt, 1e-3f)
                     << "stun.juggleGravityShare, baseGravity";
             }
         }},
        {"hurt.blinkRate: shielded, he shows while cos(π · blinkRate · t) is positive",
         [&](const PlayerTuning& record) {
             freshScene(stest::floorGrid());
             Player* hero = standingOn(record, 240.0f);
             const PlayerTuning& t = hero->tuning();
             // The 30 steps take half a second, so the shield outlasts the loop and the blink does
             // not end partway.
             hero->hurtTimer = 1.0;
             for (int i = 0; i < 30; ++i) {
                 // Read before the step: the picture is set from the clock that step started with,
                 // and the one after it would put the expected blink a step off.
                 const double at = hero->stateTime;
                 step(*hero);
                 const bool shown = std::cos(at * std::numbers::pi * t.hurt.blinkRate) > 0.0;
                 EXPECT_EQ(hero->sprite->color, shown ? 0xFFFFFFFFu : 0x00000000u)
                     << "hurt.blinkRate at " << at << " s";
             }
         }},
        {"death.time, death.shield: dying, he falls for time before the wipe, shielded for "
         "shield, facing either way",
         [&](const PlayerTuning& record) {
             eachSide(record, 240.0f, [&](Player& hero, const PlayerTuning& t, const Side&) {
                 hero.forceState(Player::Dying);
                 EXPECT_DOUBLE_EQ(hero.hurtTimer, t.death.shield) << "death.shield";
                 // On the second record 3.6 s is 216 steps, well inside leaveTime's limit of 1200.
                 EXPECT_NEAR(leaveTime(hero, Player::Dying), t.death.time, 1.5 * kStep)
                     << "death.time";
                 EXPECT_TRUE(hero.inState(Player::Respawning));
             });
         }},
        {"kneel.standTime: getting up from a kneel holds standTime, facing either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.name);
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 // The x given lies behind him: he turns away from it. For the left side it is
                 // 290, to his right, and he must face left.
                 hero->kneelFacing(240.0f - s.sign * 50.0f);
                 EXPECT_EQ(hero->facing, s.facing);
                 step(*hero, 10);
                 // Getting up is forced after a short while in the kneel, so the measured clock is
                 // that of KneelStand alone.
                 hero->forceState(Player::KneelStand);
                 EXPECT_NEAR(leaveTime(*hero, Player::KneelStand), t.kneel.standTime, 1.5 * kStep)
                     << "kneel.standTime";
             }
         }},
        {"pet.interval, pet.stopTime: petting the dog gives a pip back every interval, and "
         "stopping holds stopTime, the dog on either side",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(s.sign < 0.0f ? "the dog on his left" : "the dog on his right");
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 makeShot(240.0f + s.sign * 10.0f, kFloorY, "StatesTest/Dog");
                 // Set to a fixed low value so that there is room for the two pips the row waits
                 // for.
                 play->health = 3;
                 // Down next to the dog starts the petting instead of a crouch.
                 hold(InputAction::Down);
                 step(*hero);
                 ASSERT_TRUE(hero->inState(Player::PetDog));
                 EXPECT_EQ(hero->facing, s.facing);
                 // Holds the steps on which health rose. The gap between two of them gives the
                 // interval, so it does not matter how long the first pip takes after he starts.
                 // On the second record the gap is 0.9 s, 54 steps.
                 std::vector<int> heals;
                 for (int i = 0; i < 600 && heals.size() < 2; ++i) {
                     const int health = play->health;
                     step(*hero);
                     if (play->health > health)
                         heals.push_back(i);
                 }
                 // Must be an ASSERT_, since heals[1] is read next.
                 ASSERT_EQ(heals.size(), 2u) << "pet.interval";
                 EXPECT_NEAR((heals[1] - heals[0]) * kStep, t.pet.interval, 1.5 * kStep)
                     << "pet.interval";
                 releaseAll();
                 hold(InputAction::Up);
                 step(*hero);
                 ASSERT_TRUE(hero->inState(Player::PetDogStop));
                 EXPECT_NEAR(leaveTime(*hero, Player::PetDogStop), t.pet.stopTime, 1.5 * kStep)
                     << "pet.stopTime";
             }
         }},
        {"entry.runSpeed: the picture runs in at runSpeed",
         [&](const PlayerTuning& record) {
             freshScene(stest::floorGrid());
             Player* hero = makePlayer(240.0f, kFloorY, 0, Player::SpawnRun, record);
             const PlayerTuning& t = hero->tuning();
             // The spawn mode given to makePlayer does not start the entry by itself; this call
             // puts him into the matching state.
             hero->enterSpawnState();
             ASSERT_TRUE(hero->inState(Player::RunSpawn));
             step(*hero);
             // It is the sprite's offset that runs in, so that is measured and not the hero's own
             // x. The second record moves it 120 / 60 = 2 px a step.
             const float offset = hero->sprite->x;
             step(*hero);
             EXPECT_NEAR(hero->sprite->x - offset, t.entry.runSpeed * kDt, 1e-3f)
                 << "entry.runSpeed";
         }},
        {"entry.jumpLandTime: the landing of the jump in holds jumpLandTime",
         [&](const PlayerTuning& record) {
             freshScene(stest::floorGrid());
             Player* hero = makePlayer(240.0f, kFloorY, 0, Player::SpawnJump, record);
             const PlayerTuning& t = hero->tuning();
             hero->enterSpawnState();
             ASSERT_GT(stepUntilState(*hero, Player::JumpSpawnLand, 300), 0);
             EXPECT_NEAR(leaveTime(*hero, Player::JumpSpawnLand), t.entry.jumpLandTime, 1.5 * kStep)
                 << "entry.jumpLandTime";
         }},
        {"exit.walkSpeed: he walks out at walkSpeed, either way, and so to the parked bike",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides) {
                 SCOPED_TRACE(std::string("walking out ") + s.name);
                 freshScene(stest::floorGrid());
                 Player* hero = standingOn(record, 240.0f);
                 const PlayerTuning& t = hero->tuning();
                 // 100 px off, so the single step measured, 57 / 60 = 0.95 px on the second
                 // record, cannot reach the exit.
                 hero->exitX = 240.0f + s.sign * 100.0f;
                 hero->forceState(Player::ExitWalk);
                 const float x = hero->x;
                 step(*hero);
                 EXPECT_NEAR(hero->x - x, s.sign * t.exit.walkSpeed * kDt, 1e-3f)
                     << "exit.walkSpeed";
             }
             SCOPED_TRACE("to the bike");
             freshScene(stest::floorGrid());
             BikeDummy* bike = play->spawn<BikeDummy>(340.0f, kFloorY, Facing::Right);
             play->bikeDummy = bike;
             Player* hero = standingOn(record, 240.0f);
             const PlayerTuning& t = hero->tuning();
             // Given before the state is forced; with no bike set he mounts at once where he
             // stands, as the next row uses.
             hero->exitBike = bike;
             hero->forceState(Player::ExitBike);
             const float x = hero->x;
             step(*hero);
             EXPECT_TRUE(hero->inState(Player::ExitBike));
             // The bike stands to the right of him, so the distance is expected without a side's
             // sign.
             EXPECT_NEAR(hero->x - x, t.exit.walkSpeed * kDt, 1e-3f) << "exit.walkSpeed";
         }},
        {"exit.mountTime, exit.startTime: the bike's mount holds mountTime and its start "
         "startTime",
         [&](const PlayerTuning& record) {
             freshScene(stest::floorGrid());
             Player* hero = standingOn(record, 240.0f);
             const PlayerTuning& t = hero->tuning();
             hero->forceState(Player::ExitBike); // no bike: he mounts where he stands
             step(*hero);
             ASSERT_TRUE(hero->inState(Player::ExitBikeMount));
             EXPECT_NEAR(leaveTime(*hero, Player::ExitBikeMount), t.exit.mountTime, 1.5 * kStep)
                 << "exit.mountTime";
             // leaveTime stops right on the step that left the mount, so the start is measured
             // from its beginning.
             ASSERT_TRUE(hero->inState(Player::ExitBikeStart));
             EXPECT_NEAR(leaveTime(*hero, Player::ExitBikeStart), t.exit.startTime, 1.5 * kStep)
                 << "exit.startTime";
         }},
        {"gun.bulletSpeed: his shot flies at bulletSpeed the way he faces, either way",
         [&](const PlayerTuning& record) {
             eachSide(record, 240.0f, [&](Player& hero, const PlayerTuning& t, const Side& s) {
                 hold(InputAction::Shoot);
                 step(hero);
                 ASSERT_EQ(hero.liveBullets, 1);
                 // A reference to the first bullet slot. The second check of liveBullets makes
                 // sure that the bullet is still in flight before its sprite is read again.
                 const PlayerBullet& shot = hero.bullets[0];
                 const float x = shot.sprite->x;
                 step(hero);
                 ASSERT_EQ(hero.liveBullets, 1);
                 // On the second record 420 / 60 = 7 px in one step, to the left or to the right.
                 EXPECT_NEAR(shot.sprite->x - x, s.sign * t.gun.bulletSpeed * kDt, 1e-3f)
                     << "gun.bulletSpeed";
             });
         }},
        {"gun.reloadTime: the gun fires again after reloadTime, facing either way",
         [&](const PlayerTuning& record) {
             eachSide(record, 240.0f, [&](Player& hero, const PlayerTuning& t, const Side&) {
                 const int ammo = play->ammo;
                 hold(InputAction::Shoot);
                 step(hero);
                 ASSERT_EQ(play->ammo, ammo - 1);
                 // The trigger pulled on every step until the next shot leaves.
                 int steps = 0;
                 // A drop in ammunition marks the next shot. On the second record the reload of
                 // 0.21 s is 12.6 steps, so it should leave on about the 13th; the cap of 120 ends
                 // the loop if the gun does not fire again.
                 while (play->ammo == ammo - 1 && steps < 120) {
                     // The press is made fresh on each step, so the reload time alone decides when
                     // the gun fires and not the rhythm of the key.
                     pressAgain(InputAction::Shoot);
                     step(hero);
                     ++steps;
                 }
                 EXPECT_NEAR(steps * kStep, t.gun.reloadTime, 1.5 * kStep) << "gun.reloadTime";
             });
         }},
        {"gun.poseTime: a shot's pose holds poseTime, standing and crouched, facing either way",
         [&](const PlayerTuning& record) {
             for (const Side& s : kSides)
                 for (const bool crouched : {false, true}) {
                     SCOPED_TRACE(std::string(crouched ? "crouched, " : "standing, ") + s.name);
                     freshScene(stest::floorGrid());
                     Player* hero = standingOn(record, 240.0f);
                     const PlayerTuning& t = hero->tuning();
                     hero->facing = s.facing;
                     // The stance decides which of two states holds the pose, and both must last
                     // the same poseTime.
                     const int pose = crouched ? Player::AttackGunCrouch : Player::AttackGun;
                     hold(crouched ? InputAction::Down : InputAction::Up);
                     step(*hero);
                     hold(InputAction::Shoot);
                     step(*hero);
                     // The direction key stays down, so the crouched pose is timed with him still
                     // crouching.
                     release(InputAction::Shoot);
                     ASSERT_TRUE(hero->inState(pose));
                     EXPECT_NEAR(leaveTime(*hero, pose), t.gun.poseTime, 1.5 * kStep)
                         << "gun.poseTime";
                 }
         }},
    };
    // On the shipped record alone two members with equal values could be swapped unnoticed; the
    // second record separates them, while the first shows that the expectations hold for the
    // values in play.
    for (const PlayerTuning& record : {PlayerTuning{}, distinctTuning()}) {
        // The walk speed is enough to tell the two apart, because the second record differs from
        // the shipped one in that member as in the others.
        SCOPED_TRACE(record.walk.speed == PlayerTuning{}.walk.speed ? "the shipped record"
                                                                    : "the second record");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.members);
            // A row that ended early on a failed ASSERT_ may have left keys held.
            releaseAll();
            row.check(record);
        }
    }
    std::vector<std::string> labels;
    for (const Row& row : rows)
        labels.emplace_back(row.members);
    // Closes the loop between list and table: the names from listMembers are held against the row
    // labels. It checks the labels and not the lambdas, so a label has to be kept true to what its
    // row reads.
    recordcheck::expectRowsNameEveryMember<PlayerTuning>(listMembers, labels);
}

} // namespace
