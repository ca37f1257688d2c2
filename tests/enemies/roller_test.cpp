// The roller and its barrel: the direction property, noticing the hero, the kick cycle, and the
// barrel's rolling, bouncing, conveyors, bursts and silent exit.
#include "enemies/roller.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/record_refusal.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Rollers come from a map object, whose direction property sets their facing, and are on guard
// from the start without being activated. Barrels come either straight from the scene or through a
// real kick, which hands them the roller's record. A barrel outside the view removes itself, so
// the helpers that make one also move the camera to it.
class RollerTest : public ftest::FoeRecordTest {
protected:
    // Built on a record of the check's own, facing that side, on guard.
    Roller* build(const RollerTuning& record, float x, float y, Facing side) {
        Tilemap::MapObject o = object("Roller", "Enemy", static_cast<int>(x), static_cast<int>(y));
        // Left needs no property: a roller without a direction faces Left.
        if (side == Facing::Right)
            o.properties["direction"].text = "right";
        return testsupport::spawnWithRecord<Roller>(*scene, o, record);
    }
    // The barrel a roller built on the record kicks that way, with the view around it.
    Barrel* kicked(const RollerTuning& record, float x, float y, Facing side) {
        Roller* roller = build(record, x, y, side);
        // Set before the kick so that the new barrel starts inside the view.
        scene->camera.position = {x, y - 50.0f, 0.0f};
        force(*roller, &roller->kick);
        roller->stateTime = 1e9; // long past any kick's time
        // One update of no length is enough to launch the barrel, since stateTime already lies
        // past the kick's end. The barrel itself is not updated, so it comes back with its launch
        // speed and an age of zero.
        roller->kick.update(0.0);
        roller->deactivate();
        // Finds the barrel by type alone, so a row should kick only one.
        Barrel* barrel = firstOf<Barrel>();
        // Cannot be fatal in a function that returns a value, so the rows repeat the check with
        // ASSERT_NE before using the barrel.
        EXPECT_NE(barrel, nullptr);
        return barrel;
    }
    Roller* makeRoller(float x, float y, std::optional<std::string> direction = std::nullopt) {
        Tilemap::MapObject o = object("Roller", "Enemy", static_cast<int>(x), static_cast<int>(y));
        // With no value the property is left off altogether, which is a different case from a
        // property with some other text.
        if (direction)
            o.properties["direction"].text = *direction;
        Roller* roller = spawnFromMap<Roller>("Roller", o);
        EXPECT_NE(roller, nullptr);
        return roller;
    }
    // A barrel in free flight with the view around it.
    Barrel* makeBarrel(float x, float y, Facing side) {
        scene->camera.position = {x, y - 50.0f, 0.0f};
        return scene->spawn<Barrel>(x, y, side);
    }
};

TEST_F(RollerTest, FacesRightOnlyForTheExactTextRight) {
    struct Case {
        std::optional<std::string> direction;
        Facing facing;
    };
    // The comparison is exact and minds capitals: "Right" gives Left just as "up" or a missing
    // property does.
    const Case cases[] = {{std::nullopt, Facing::Left},
                          {"left", Facing::Left},
                          {"Right", Facing::Left},
                          {"up", Facing::Left},
                          {"right", Facing::Right}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction.value_or("(absent)"));
        Roller* roller = makeRoller(300.0f, 400.0f, c.direction);
        EXPECT_EQ(roller->facing, c.facing);
        EXPECT_EQ(roller->currentState, &roller->guard);
        EXPECT_TRUE(playing(roller->sprite,
                            c.facing == Facing::Right ? "Roller/Right/Idle" : "Roller/Left/Idle"));
    }
}

TEST_F(RollerTest, NoticesTheHeroByDistanceOrByAClearLevelLine) {
    struct Case {
        float heroX, heroY;
        bool cellInLine; // a solid cell at x 192..208 in the sight row 24 px above the feet
        bool raises;
    };
    const RollerTuning tn{};
    // Distance is tested strictly: a hero exactly sightReach away is not noticed, one 0.1 px
    // closer is. The level band leaves out its top and includes its bottom, so feet at 400 -
    // sightBand are missed and feet at 400 + sightBand are seen. The heroes meant to test the line
    // stand 200 px or more away, out of sightReach.
    const Case cases[] = {
        {300.0f, 400.0f - tn.sightReach, true, false}, // straight above at its reach exactly
        {300.0f, 400.1f - tn.sightReach, true, true},  // within reach, whatever lies between
        {100.0f, 400.0f, false, true},                 // level in front with a clear line
        {100.0f, 400.0f, true, false},                 // the cell blocks the line
        {60.0f, 400.0f - tn.sightBand, false, false},  // at the band's top: outside
        {60.0f, 400.0f + tn.sightBand, false, true},   // at its bottom: inside
        {60.0f, 401.0f + tn.sightBand, false, false},  // below the band
        {520.0f, 400.0f, true, true}, // behind it: nothing is tested, it kicks all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heroX) + ", " + std::to_string(c.heroY));
        // The cases share one scene, so the cell is written every time, and cleared with 0 when
        // the line should be open. Its y of 376 is the sight row, 400 - 24.
        setTile(200.0f, 376.0f, c.cellInLine ? Solid : 0);
        Roller* roller = makeRoller(300.0f, 400.0f); // faces Left
        putHero(c.heroX, c.heroY);
        // A single update of this roller alone decides it; rollers left over from earlier cases
        // are not stepped.
        roller->update(ftest::kStep);
        EXPECT_EQ(roller->currentState, c.raises ? &roller->raise : &roller->guard);
    }
}

TEST_F(RollerTest, KicksOneBarrelPerCycleAndDiesAtAnyHit) {
    floorAt(400.0f, 0.0f, 900.0f);
    Roller* roller = makeRoller(300.0f, 400.0f, "right");
    putHero(380.0f, 400.0f);
    scene->camera.position = {300.0f, 350.0f, 0.0f};
    // The hero is 80 px ahead, so the very first update raises the barrel.
    roller->update(ftest::kStep);
    ASSERT_EQ(roller->currentState, &roller->raise);
    EXPECT_TRUE(playing(roller->sprite, "Roller/Right/Raise"));
    // Each timed state ends on the update after its time has run out (the raise has already
    // seen the first step).
    const RollerTuning& tn = roller->tuning();
    roller->update(tn.raiseTime);
    roller->update(0.0);
    ASSERT_EQ(roller->currentState, &roller->kick);
    EXPECT_TRUE(playing(roller->sprite, "Roller/Right/Kick"));
    // The kick starts its clock at zero, so this update brings it exactly to kickTime. The 0.01
    // takes it past that, and the update of no length then makes the change. The recovery below
    // needs the same three updates.
    roller->update(tn.kickTime);
    roller->update(0.01);
    roller->update(0.0);
    ASSERT_EQ(roller->currentState, &roller->recover);
    ASSERT_EQ(countOf<Barrel>(), 1);
    // Only the roller is updated in this test, never the barrel, so the values below are those it
    // was launched with.
    const Barrel* barrel = firstOf<Barrel>();
    const BarrelTuning& bt = barrel->tuning();
    // Launched 8 px ahead of the roller's x of 300.
    EXPECT_FLOAT_EQ(barrel->x, 308.0f);
    EXPECT_FLOAT_EQ(barrel->velocityX, bt.barrelSpeedX);
    // Up is negative y, so the barrel leaves the kick rising.
    EXPECT_FLOAT_EQ(barrel->velocityY, -bt.barrelSpeedY);
    EXPECT_FLOAT_EQ(barrel->gravity, bt.barrelGravity);
    EXPECT_TRUE(playing(barrel->sprite, "Roller/Right/Barrel"));
    roller->update(tn.recoverTime);
    roller->update(0.01);
    roller->update(0.0);
    EXPECT_EQ(roller->currentState, &roller->guard);
    // Coming back to guard launches nothing more: a full cycle makes one barrel.
    EXPECT_EQ(countOf<Barrel>(), 1);

    EXPECT_EQ(strike(*roller), HurtResult::Killed);
    EXPECT_EQ(roller->currentState, &roller->dying);
    EXPECT_FALSE(roller->active);
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);
    // Waking a killed roller puts it back on guard with the facing its map object gave it.
    roller->activate();
    EXPECT_EQ(roller->currentState, &roller->guard);
    EXPECT_TRUE(playing(roller->sprite, "Roller/Right/Idle"));
}

TEST_F(RollerTest, BarrelBouncesOnTheFloorWithinItsSpeedLimit) {
    floorAt(400.0f, 0.0f, 900.0f);
    Barrel* barrel = makeBarrel(300.0f, 399.5f, Facing::Right);
    const BarrelTuning& tn = barrel->tuning();
    // One short of the limit, so the gravity of a 0.01 s update carries it over. The limit has to
    // be applied before the bounce for the result to be exactly barrelMaxSpeedY times
    // barrelBounce.
    barrel->velocityY = tn.barrelMaxSpeedY - 1.0f;
    barrel->update(0.01); // its fall speeds it past the limit, held there; the floor turns it up
    EXPECT_FLOAT_EQ(barrel->velocityY, -tn.barrelMaxSpeedY * tn.barrelBounce);
    EXPECT_FLOAT_EQ(barrel->y, 400.0f);
    // The limit holds upward too. The barrel is lifted clear of the floor and updated by no time,
    // so neither a bounce nor gravity touches the speed.
    barrel->velocityY = -tn.barrelMaxSpeedY - 100.0f;
    barrel->y = 300.0f;
    barrel->update(0.0);
    EXPECT_FLOAT_EQ(barrel->velocityY, -tn.barrelMaxSpeedY);
}

TEST_F(RollerTest, ConveyorsPushTheBarrelUpToTheirTopSpeed) {
    struct Case {
        int type;
        float start, after;
    };
    const BarrelTuning tn{};
    const float push = tn.conveyorPush * 0.01f; // over the one update below
    const float top = tn.conveyorTopSpeed;
    // Type 4 pushes left and type 5 right. The second case of each pair starts 1 below the top
    // speed, where a full push would overshoot, and must end exactly on it.
    const Case cases[] = {{4, -100.0f, -100.0f - push},
                          {4, 1.0f - top, -top},
                          {5, 100.0f, 100.0f + push},
                          {5, top - 1.0f, top}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        setTile(300.0f, 402.0f, c.type);
        Barrel* barrel = makeBarrel(300.0f, 400.0f, c.start < 0.0f ? Facing::Left : Facing::Right);
        barrel->velocityX = c.start;
        // Without gravity or vertical speed the barrel stays at the conveyor's level, and only the
        // push changes its velocity.
        barrel->gravity = 0.0f;
        barrel->velocityY = 0.0f;
        barrel->x = 300.0f;
        barrel->update(0.01);
        EXPECT_NEAR(barrel->velocityX, c.after, 1e-3f);
    }
}

TEST_F(RollerTest, BarrelTurnsAtWallsAndBurstsAtOneContactTooManyOrWhenOld) {
    wallAt(200.0f, 300.0f, 399.0f); // cells 192..208
    wallAt(264.0f, 300.0f, 399.0f); // cells 256..272
    Barrel* barrel = makeBarrel(240.0f, 390.0f, Facing::Right);
    const BarrelTuning& tn = barrel->tuning();
    // Keeps it level, so the walls are all it meets.
    barrel->gravity = 0.0f;
    barrel->velocityY = 0.0f;
    for (int contact = 1; contact <= tn.maxWallBounces; ++contact) {
        // The inner loop ends on the update that counts a new contact, so each turn is checked by
        // itself. The cap of 120 updates ends the wait if no wall is reached.
        for (int i = 0; i < 120 && barrel->wallBounces < contact; ++i)
            barrel->update(ftest::kStep);
        ASSERT_EQ(barrel->wallBounces, contact);
        EXPECT_FALSE(barrel->pendingRemoval);
    }
    // Started right, it rolls left after an odd count of contacts.
    const bool left = tn.maxWallBounces % 2 == 1;
    EXPECT_EQ(barrel->facing, left ? Facing::Left : Facing::Right) << "maxWallBounces";
    EXPECT_TRUE(playing(barrel->sprite, left ? "Roller/Left/Barrel" : "Roller/Right/Barrel"))
        << "maxWallBounces";
    // maxWallBounces is the number of contacts it survives; the next one is still counted, then
    // bursts it.
    for (int i = 0; i < 120 && !barrel->pendingRemoval; ++i)
        barrel->update(ftest::kStep);
    EXPECT_EQ(barrel->wallBounces, tn.maxWallBounces + 1);
    EXPECT_TRUE(barrel->pendingRemoval);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1);

    Barrel* old = makeBarrel(600.0f, 300.0f, Facing::Right);
    old->gravity = old->velocityY = old->velocityX = 0.0f;
    // Age is compared strictly, so a barrel exactly lifetime old stays, and the next 0.01 s ends
    // it. It hangs still in open air, so nothing else can remove it.
    old->update(tn.lifetime);
    EXPECT_FALSE(old->pendingRemoval) << "its whole life is not beyond it";
    old->update(0.01);
    EXPECT_TRUE(old->pendingRemoval);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 2);
}

TEST_F(RollerTest, BarrelBurstsOnceWhenHitAndLeavesTheViewSilently) {
    Barrel* hit = makeBarrel(300.0f, 300.0f, Facing::Left);
    EXPECT_EQ(strike(*hit), HurtResult::Killed);
    // The second hit still answers Killed, but a barrel that is already bursting makes no second
    // explosion.
    EXPECT_EQ(strike(*hit), HurtResult::Killed);
    EXPECT_TRUE(hit->pendingRemoval);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1) << "one burst for two hits";

    Barrel* away = makeBarrel(300.0f, 300.0f, Facing::Right);
    scene->camera.position = {300.0f - 208.0f, 250.0f, 0.0f}; // its left edge on the view's
    away->velocityX = away->velocityY = away->gravity = 0.0f;
    // With no time passing and no speed, only the view test can remove it. Touching the edge from
    // outside already counts as gone.
    away->update(0.0);
    EXPECT_TRUE(away->pendingRemoval);
    // The one explosion counted is the struck barrel's from above.
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1) << "no burst";
}

// Every member of its record, the record it hands its barrels included, with its value on the
// second record: each off the shipped one, no two of a type of one size (the barrel's fall and
// the conveyors' top speed ship equal).
void listMembers(recordcheck::MemberList<RollerTuning>& m) {
    // The barrel's members sit in a record nested in the roller's, so they are listed under a
    // "barrel." prefix. The row titles further down open with these same names.
    RollerTuning& t = m.record;
    m.time("raiseTime", t.raiseTime, 0.89);
    m.time("kickTime", t.kickTime, 0.29);
    m.time("recoverTime", t.recoverTime, 1.63);
    m("sightReach", t.sightReach, 171.0f);
    m("sightBand", t.sightBand, 29.0f);
    m("barrel.barrelSpeedX", t.barrel.barrelSpeedX, 108.0f);
    m("barrel.barrelSpeedY", t.barrel.barrelSpeedY, 74.0f);
    m("barrel.barrelGravity", t.barrel.barrelGravity, 322.0f);
    m("barrel.barrelMaxSpeedY", t.barrel.barrelMaxSpeedY, 213.0f);
    m("barrel.barrelBounce", t.barrel.barrelBounce, 0.43f);
    m("barrel.conveyorPush", t.barrel.conveyorPush, 139.0f);
    m("barrel.conveyorTopSpeed", t.barrel.conveyorTopSpeed, 281.0f);
    m.time("barrel.lifetime", t.barrel.lifetime, 9.3);
    m("barrel.maxWallBounces", t.barrel.maxWallBounces, 5);
}

TEST(RollerRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<RollerTuning>(listMembers),
                               [](const RollerTuning& r) { return ordered(r); });
    // The nested barrel record has ordering rules of its own and is checked against them
    // separately.
    recordcheck::expectOrdered(recordcheck::secondRecord<RollerTuning>(listMembers).barrel,
                               [](const BarrelTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<RollerTuning>(listMembers, 5.0 * ftest::kStep);
}

// Its guard, its kick cycle and the barrels it kicks against the members that shape them, facing
// left and right; every barrel is one the roller kicked, on the record it was handed.
TEST_F(RollerTest, MovesAndBarrelsFollowTheirRecord) {
    // The step as a float, for working out expected speeds and distances after one update.
    const auto f = static_cast<float>(ftest::kStep);
    std::vector<ftest::Row<RollerTuning>> rows;
    for (const Facing side : {Facing::Left, Facing::Right}) {
        const float s = side == Facing::Left ? -1.0f : 1.0f;
        const std::string to = side == Facing::Left ? "facing left" : "facing right";
        rows.push_back(
            {"sightReach: it raises its barrel for a hero closer than its reach, not at it, "
             "out of the band, " +
                 to,
             [this, side, s](const RollerTuning& t) {
                 Roller* roller = build(t, 400.0f, 400.0f, side);
                 // Puts the hero 8 px above the top of the band, so the level line cannot notice
                 // him and only the distance decides.
                 const float dy = -(t.sightBand + 8.0f);
                 for (const float gap : {-0.5f, 0.5f}) {
                     SCOPED_TRACE(gap < 0.0f ? "within reach" : "beyond it");
                     const float reach = t.sightReach + gap;
                     // Solves for the x offset that makes the straight distance equal reach. With
                     // sightReach 171 and sightBand 29, dy is -37 and the offset is about 166.4 px
                     // for 170.5 and 167.5 px for 171.5. The side s keeps him in front, because a
                     // hero behind sets off the raise at any distance.
                     putHero(400.0f + s * std::sqrt(reach * reach - dy * dy), 400.0f + dy);
                     // The state's update only returns the state to go to and does not switch the
                     // roller, so one roller can be asked again for the next gap.
                     EXPECT_EQ(roller->guard.update(0.0),
                               gap < 0.0f ? &roller->raise : &roller->guard);
                 }
             }});
        rows.push_back(
            {"sightBand: it raises its barrel for a hero ahead in a clear line within the band, "
             "not beyond it, " +
                 to,
             [this, side, s](const RollerTuning& t) {
                 Roller* roller = build(t, 400.0f, 400.0f, side);
                 const struct {
                     const char* what;
                     float dy;
                     bool raises;
                 } cases[] = {
                     {"just below the band's top", 1.0f - t.sightBand, true},
                     {"at the band's top", -t.sightBand, false},
                     {"at the band's foot", t.sightBand, true},
                     {"below it", t.sightBand + 1.0f, false},
                 };
                 for (const auto& c : cases) {
                     SCOPED_TRACE(c.what);
                     // Placed 50 px beyond sightReach, so distance alone cannot notice him and the
                     // band decides. With sightBand 29, offsets of -28 and 29 raise the barrel,
                     // -29 and 30 do not.
                     putHero(400.0f + s * (t.sightReach + 50.0f), 400.0f + c.dy);
                     EXPECT_EQ(roller->guard.update(0.0),
                               c.raises ? &roller->raise : &roller->guard);
                 }
             }});
        rows.push_back({"raiseTime, kickTime, recoverTime: the raise, the kick and the recovery "
                        "last their times, " +
                            to,
                        [this, side](const RollerTuning& t) {
                            Roller* roller = build(t, 400.0f, 400.0f, side);
                            scene->camera.position = {400.0f, 350.0f, 0.0f};
                            // Enters the cycle directly, so no hero is needed to start it.
                            force(*roller, &roller->raise);
                            EXPECT_NEAR(stay(*roller), t.raiseTime, 2.5 * ftest::kStep);
                            ASSERT_EQ(roller->currentState, &roller->kick);
                            EXPECT_NEAR(stay(*roller), t.kickTime, 2.5 * ftest::kStep);
                            ASSERT_EQ(roller->currentState, &roller->recover);
                            // Counted as soon as the recovery begins, before the barrel has had
                            // time to roll out of the view.
                            EXPECT_EQ(countOf<Barrel>(), 1);
                            EXPECT_NEAR(stay(*roller), t.recoverTime, 2.5 * ftest::kStep);
                            EXPECT_EQ(roller->currentState, &roller->guard);
                        }});
        rows.push_back(
            {"barrel.barrelSpeedX, barrel.barrelSpeedY, barrel.barrelGravity: the kicked barrel "
             "rolls off forward and up, " +
                 to,
             [this, side, s, f](const RollerTuning& t) {
                 Barrel* barrel = kicked(t, 400.0f, 300.0f, side);
                 ASSERT_NE(barrel, nullptr);
                 const float from = barrel->x;
                 // A single step in open air, high enough that no floor is met. The speed then
                 // shows the launch value plus one step of gravity: -74 + 322 times the step.
                 barrel->update(ftest::kStep);
                 EXPECT_NEAR(barrel->x - from, s * t.barrel.barrelSpeedX * f, 1e-3f);
                 EXPECT_NEAR(barrel->velocityY, -t.barrel.barrelSpeedY + t.barrel.barrelGravity * f,
                             1e-3f);
             }});
        rows.push_back(
            {"barrel.conveyorPush, barrel.conveyorTopSpeed: a conveyor pushes the barrel its "
             "way, up to its top speed, " +
                 to,
             [this, side, s, f](const RollerTuning& t) {
                 // Three cells side by side keep conveyor under the barrel on both sides of x 300.
                 // They are laid before the kick.
                 for (const float x : {284.0f, 300.0f, 316.0f})
                     setTile(x, 402.0f, side == Facing::Left ? 4 : 5);
                 Barrel* barrel = kicked(t, 300.0f, 400.0f, side);
                 ASSERT_NE(barrel, nullptr);
                 const float top = t.barrel.conveyorTopSpeed;
                 // The slow start shows the push itself, the one just under the top shows the cap:
                 // from 280 with a top of 281, the speed may gain no more than 1.
                 for (const float start : {100.0f, top - 1.0f}) {
                     SCOPED_TRACE(start < top - 1.0f ? "slow" : "near its top speed");
                     // Position, speed and gravity are set anew each time, because the pass before
                     // has moved the barrel.
                     barrel->x = 300.0f;
                     barrel->y = 400.0f;
                     barrel->velocityX = s * start;
                     barrel->velocityY = barrel->gravity = 0.0f;
                     barrel->update(ftest::kStep);
                     EXPECT_NEAR(barrel->velocityX,
                                 s * std::min(start + t.barrel.conveyorPush * f, top), 1e-3f);
                 }
             }});
        rows.push_back(
            {"barrel.maxWallBounces: one wall contact more than it takes bursts it, rolling "
             "off " +
                 to,
             [this, side, s](const RollerTuning& t) {
                 wallAt(200.0f, 300.0f, 399.0f); // x 192 .. 208
                 wallAt(264.0f, 300.0f, 399.0f); // x 256 .. 272
                 Barrel* barrel = kicked(t, 240.0f, 390.0f, side);
                 ASSERT_NE(barrel, nullptr);
                 scene->camera.position = {240.0f, 340.0f, 0.0f};
                 // The kick launches the barrel ahead of the roller, so it is set back to 240 to
                 // start from the same spot for both sides.
                 barrel->x = 240.0f;
                 barrel->gravity = barrel->velocityY = 0.0f;
                 EXPECT_EQ(barrel->velocityX, s * t.barrel.barrelSpeedX);
                 // Stays -1 if the barrel never bursts, which fails the check below.
                 int bouncesBeforeBurst = -1;
                 for (int i = 0; i < 60 * 20 && !barrel->pendingRemoval; ++i) {
                     // Read before the update, since the contact that bursts the barrel is counted
                     // as well. With maxWallBounces 5 this holds 5 on the last update, while
                     // wallBounces ends at 6.
                     const int before = barrel->wallBounces;
                     barrel->update(ftest::kStep);
                     if (barrel->pendingRemoval)
                         bouncesBeforeBurst = before;
                 }
                 EXPECT_EQ(bouncesBeforeBurst, t.barrel.maxWallBounces);
                 EXPECT_EQ(barrel->wallBounces, t.barrel.maxWallBounces + 1);
             }});
    }
    rows.push_back({"barrel.barrelMaxSpeedY: the barrel's fall tops out at its speed",
                    [this](const RollerTuning& t) {
                        Barrel* barrel = kicked(t, 400.0f, 100.0f, Facing::Right);
                        ASSERT_NE(barrel, nullptr);
                        barrel->velocityX = 0.0f;
                        for (int i = 0; i < 120; ++i) {
                            // The camera follows the fall; otherwise the barrel would leave the
                            // view and be removed before it reached its top speed.
                            scene->camera.position = {barrel->x, barrel->y, 0.0f};
                            barrel->update(ftest::kStep);
                        }
                        // From -74 with a gravity of 322 the fall needs (74 + 213) / 322, about
                        // 0.89 s, to reach 213, and must then stay there.
                        EXPECT_FLOAT_EQ(barrel->velocityY, t.barrel.barrelMaxSpeedY);
                    }});
    rows.push_back(
        {"barrel.barrelBounce: the barrel bounces off the floor", [this](const RollerTuning& t) {
             floorAt(400.0f, 0.0f, 900.0f);
             Barrel* barrel = kicked(t, 300.0f, 300.0f, Facing::Right);
             ASSERT_NE(barrel, nullptr);
             // Set half a pixel into the floor and moving down, so an update of no length is
             // enough to make it land. Gravity adds nothing in that time, so 100 turns into
             // exactly -43 at a bounce of 0.43, and y is put back on the floor.
             barrel->y = 400.5f;
             barrel->velocityX = 0.0f;
             barrel->velocityY = 100.0f;
             barrel->update(0.0);
             EXPECT_FLOAT_EQ(barrel->velocityY, -100.0f * t.barrel.barrelBounce);
             EXPECT_FLOAT_EQ(barrel->y, 400.0f);
         }});
    rows.push_back({"barrel.lifetime: the barrel bursts once it is older than its lifetime",
                    [this](const RollerTuning& t) {
                        Barrel* barrel = kicked(t, 600.0f, 300.0f, Facing::Right);
                        ASSERT_NE(barrel, nullptr);
                        // The whole lifetime passes in one update below. Any speed left would
                        // carry the barrel far off in it, and leaving the view would remove it
                        // early.
                        barrel->gravity = barrel->velocityY = barrel->velocityX = 0.0f;
                        barrel->update(t.barrel.lifetime);
                        EXPECT_FALSE(barrel->pendingRemoval) << "its whole life is not beyond it";
                        barrel->update(0.01);
                        EXPECT_TRUE(barrel->pendingRemoval);
                    }});
    runRows<RollerTuning>(listMembers, rows);
}

// A record is refused, naming why, when its sight would reach a negative way or its barrel fly
// without its raise and wind-up.
TEST(RollerRecord, TheOrderingsRefuseANegativeSightOrAnUnwarnedKick) {
    struct Case {
        void (*change)(RollerTuning&);
        const char* reason;
    };
    // Each case changes one member of a fresh default record, so the reason given can only come
    // from that member. The two sight distances are refused below zero, whereas the two times are
    // refused at zero already.
    const Case cases[] = {
        {[](RollerTuning& r) { r.sightReach = -1.0f; },
         "its sight reaches round it and along its level, not a negative way"},
        {[](RollerTuning& r) { r.sightBand = -1.0f; },
         "its sight reaches round it and along its level, not a negative way"},
        {[](RollerTuning& r) { r.raiseTime = 0.0; },
         "the barrel is raised and the kick wound up before a barrel flies"},
        {[](RollerTuning& r) { r.kickTime = 0.0; },
         "the barrel is raised and the kick wound up before a barrel flies"},
    };
    for (const Case& c : cases) {
        RollerTuning r;
        c.change(r);
        EXPECT_EQ(recordcheck::refusal(r, [](const RollerTuning& o) { return ordered(o); }),
                  c.reason);
    }
}

} // namespace
