// The rat: dormant start, resting and setting off with a squeak, pacing between ledges, resting
// after a long walk, slope speeds, turning at walls, and death by a hit.
#include "enemies/rat.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two ways to get a rat: build hands over one already activated on a given record, while makeRat
// leaves a map-spawned one dormant so that a test can look at it before waking it. Waking fixes
// the facing toward the hero, so a test that depends on direction has to call putHero before the
// rat is activated.
class RatTest : public ftest::FoeRecordTest {
protected:
    // Built on a record of the check's own and woken, resting, facing the hero.
    Rat* build(const RatTuning& record, float x, float y) {
        Rat* rat = testsupport::spawnWithRecord<Rat>(
            *scene, object("Rat", "Enemy", static_cast<int>(x), static_cast<int>(y)), record);
        // The rat is woken here, so a row that cares which way it faces has placed its hero before
        // calling build.
        rat->activate();
        return rat;
    }
    Rat* makeRat(float x, float y) {
        Rat* rat = spawnFromMap<Rat>(
            "Rat", object("Rat", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        // A fatal ASSERT cannot be used in a function that returns a value, hence the EXPECT.
        EXPECT_NE(rat, nullptr);
        return rat;
    }
    // Gives back how long the current state lasted. A test waiting on a state that may outlast the
    // default passes its own limit, as the walkingTime check does.
    double until(Actor& actor, double limit = 8.0) { return untilStateChanges(actor, limit); }
};

TEST_F(RatTest, RestsThenSqueaksAndWalksTowardItsFacing) {
    floorAt(400.0f, 0.0f, 900.0f);
    Rat* rat = makeRat(300.0f, 400.0f);
    EXPECT_FALSE(rat->active);
    EXPECT_EQ(rat->currentState, nullptr);
    // The hero stands 200 px to the left before the rat wakes, which is what makes it face Left
    // below.
    putHero(100.0f, 400.0f);
    rat->activate();
    EXPECT_EQ(rat->currentState, &rat->resting);
    EXPECT_EQ(rat->facing, Facing::Left);
    EXPECT_TRUE(playing(rat->sprite, "Rat/Left/Idle"));
    const RatTuning& tn = rat->tuning();
    EXPECT_NEAR(until(*rat), tn.restingTime, 0.05);
    // Fatal, because the checks after it on squeak, velocity and distance only mean something in
    // the walking state.
    ASSERT_EQ(rat->currentState, &rat->walking);
    EXPECT_TRUE(heard("rat02"));
    EXPECT_FLOAT_EQ(rat->velocityX, -tn.speed);
    EXPECT_TRUE(playing(rat->sprite, "Rat/Left/Walk"));
    run(0.5);
    // Half a second of walking left from 300, with a pixel of slack for the whole steps that run
    // takes.
    EXPECT_NEAR(rat->x, 300.0f - tn.speed * 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(rat->y, 400.0f) << "it never leaves its floor";
}

TEST_F(RatTest, AtALedgeItTurnsAroundAndRests) {
    floorAt(400.0f, 304.0f, 415.0f); // cells x 304..415
    Rat* rat = makeRat(380.0f, 400.0f);
    putHero(900.0f, 400.0f);
    rat->activate();
    // Skips the rest, so the loop below times nothing but the walk to the ledge.
    rat->setState(&rat->walking);
    for (int i = 0; i < 120 && rat->currentState == &rat->walking; ++i)
        step(ftest::kStep);
    ASSERT_EQ(rat->currentState, &rat->resting);
    EXPECT_EQ(rat->facing, Facing::Left);
    EXPECT_TRUE(playing(rat->sprite, "Rat/Left/Idle")) << "the new facing's Idle";
    EXPECT_EQ(rat->velocityX, 0.0f);
    // The front foot is 8 px ahead of x: 408 + 8 = 416, the first x beyond a floor that ends at
    // 415. At the other end 312 - 8 = 304, the floor's first x.
    EXPECT_NEAR(rat->x, 408.0f, 1.0f) << "its front foot just past the edge";

    // Between two ledges it paces, resting at each end.
    until(*rat);
    ASSERT_EQ(rat->currentState, &rat->walking);
    until(*rat);
    EXPECT_EQ(rat->currentState, &rat->resting);
    // Facing Right shows that the ledge ended this walk. Had walkingTime run out on the way, the
    // rat would have rested still facing Left, since a timed rest keeps the facing.
    EXPECT_EQ(rat->facing, Facing::Right) << "speed, walkingTime: a walk reaches the other ledge";
    EXPECT_NEAR(rat->x, 312.0f, 1.0f) << "speed, walkingTime: a walk reaches the other ledge";
}

TEST_F(RatTest, RestsAfterItsWalkingTimeEvenPastAWallTurn) {
    floorAt(400.0f, 0.0f, 900.0f);
    wallAt(432.0f, 384.0f, 399.0f); // x 432..447
    Rat* rat = makeRat(400.0f, 400.0f);
    putHero(900.0f, 400.0f);
    rat->activate();
    rat->setState(&rat->walking);
    // The extra second lets a walk that overruns show up as a wrong duration. A turn at the wall
    // must not restart the walking clock: the rat meets the wall after 24 px, and the whole walk
    // still lasts walkingTime.
    const double walked = until(*rat, rat->tuning().walkingTime + 1.0);
    EXPECT_NEAR(walked, rat->tuning().walkingTime, 0.05) << "walkingTime";
    EXPECT_EQ(rat->currentState, &rat->resting);
    EXPECT_EQ(rat->facing, Facing::Left) << "it turned at the wall on the way";
}

TEST_F(RatTest, TurnsAtAWallSnappedAgainstIt) {
    floorAt(400.0f, 0.0f, 900.0f);
    wallAt(432.0f, 384.0f, 399.0f);
    Rat* rat = makeRat(400.0f, 400.0f);
    putHero(900.0f, 400.0f);
    rat->activate();
    rat->setState(&rat->walking);
    // Stops on the very step in which the rat turns, before it has moved away, so its x can be
    // compared exactly below.
    for (int i = 0; i < 120 && rat->facing == Facing::Right; ++i)
        step(ftest::kStep);
    ASSERT_EQ(rat->facing, Facing::Left);
    // Snapped to the wall: its left side is at 432 and the rat's front is 8 px ahead of x, so 432
    // - 8 = 424.
    EXPECT_FLOAT_EQ(rat->x, 424.0f);
    // Unlike a ledge, a wall turns the rat without making it rest.
    EXPECT_EQ(rat->currentState, &rat->walking);
    EXPECT_TRUE(playing(rat->sprite, "Rat/Left/Walk"));
    run(0.1);
    EXPECT_FLOAT_EQ(rat->velocityX, -rat->tuning().speed);
    EXPECT_LT(rat->x, 424.0f);
}

TEST_F(RatTest, SlopesChangeItsPaceByDirection) {
    struct Case {
        int type;
        float heroDx;
        float speed;
    };
    const RatTuning tn{};
    const float uphill = tn.speed * tn.uphill;
    const float downhill = tn.speed * tn.downhill;
    // The sign of the expected speed comes from the side the hero is on, the factor from the
    // slope. On type 4 a hero to the right gives +uphill and one to the left -downhill; type 5
    // swaps the factors. Type 1 is the flat control, with no factor at all.
    const Case cases[] = {
        {4, 500.0f, uphill},   {4, -500.0f, -downhill}, {5, 500.0f, downhill},
        {5, -500.0f, -uphill}, {1, 500.0f, tn.speed},
    };
    for (const Case& c : cases) {
        // ConveyorLeft (4) rises to the right, ConveyorRight (5) to the left.
        const bool right = c.heroDx > 0.0f;
        SCOPED_TRACE(std::string(c.type == 1              ? "speed: on flat ground"
                                 : (c.type == 4) == right ? "speed, uphill: up a slope"
                                                          : "speed, downhill: down a slope") +
                     (right ? ", to the right" : ", to the left"));
        // The cases share one scene, so each of them relays the whole row with its own tile type.
        for (float x = 0.0f; x <= 900.0f; x += Tile)
            setTile(x, 400.0f, c.type);
        Rat* rat = makeRat(450.0f, 400.0f);
        putHero(450.0f + c.heroDx, 400.0f);
        rat->activate();
        rat->setState(&rat->walking);
        run(0.05);
        EXPECT_FLOAT_EQ(rat->velocityX, c.speed);
        // Puts this case's rat out of action before the next one is spawned on the same spot.
        rat->deactivate();
    }
}

TEST_F(RatTest, AHitOrADeadlyTileKillsIt) {
    floorAt(400.0f, 0.0f, 900.0f);
    Rat* rat = makeRat(300.0f, 400.0f);
    putHero(100.0f, 400.0f);
    rat->activate();
    EXPECT_EQ(strike(*rat), HurtResult::Killed);
    EXPECT_EQ(rat->currentState, &rat->dead);
    EXPECT_FALSE(rat->active);
    // Nothing has stepped since the hit, so the timer still holds its full starting value.
    EXPECT_DOUBLE_EQ(rat->hurtTimer, rat->tuning().hitShield);
    EXPECT_TRUE(heard("sound002"));
    // Fatal, because the next line reads the last particle and needs one to be there.
    ASSERT_EQ(particles("Particles/Explosions/Medium"), 1);
    EXPECT_NEAR(scene->particles.particles.back().y, 392.0f, 0.5f) << "8 px above its feet";

    // A rat never walks onto a deadly cell (it is no floor to it), but one standing on it dies.
    rat->activate();
    ASSERT_TRUE(rat->active);
    // Replaces the floor cell right under its feet, so the next step finds it standing on a deadly
    // tile.
    setTile(300.0f, 400.0f, 3);
    step(ftest::kStep);
    EXPECT_FALSE(rat->active);
    EXPECT_EQ(rat->currentState, &rat->dead);
}

// Every member of its record with its value on the second record: each off the shipped one, no
// two of a type of one size.
void listMembers(recordcheck::MemberList<RatTuning>& m) {
    // A reference into the list's own record, so each entry below ties a name to the live member.
    // The slope factors stay on their own sides of 1, so this record too slows a rat uphill and
    // speeds it downhill.
    RatTuning& t = m.record;
    m.time("restingTime", t.restingTime, 2.23);
    m.time("walkingTime", t.walkingTime, 3.21);
    m("speed", t.speed, 44.0f);
    m("uphill", t.uphill, 0.26f);
    m("downhill", t.downhill, 1.83f);
    m("hitShield", t.hitShield, 1.14);
}

TEST(RatRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    // The rows below need a record that its own ordering rules accept, so that is checked first.
    recordcheck::expectOrdered(recordcheck::secondRecord<RatTuning>(listMembers),
                               [](const RatTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<RatTuning>(listMembers, 5.0 * ftest::kStep);
}

// Its moves against the members that shape them, each to the left and to the right.
TEST_F(RatTest, MovesFollowTheirRecord) {
    std::vector<ftest::Row<RatTuning>> rows;
    // The rows run only after this loop has ended, so each lambda captures side by value.
    for (const float side : {-1.0f, 1.0f}) {
        const std::string to = side < 0.0f ? "to the left" : "to the right";
        rows.push_back({"restingTime, speed, walkingTime: it rests its time, then walks at its "
                        "speed for its time and rests again, " +
                            to,
                        [this, side](const RatTuning& t) {
                            floorAt(400.0f, 0.0f, 900.0f);
                            putHero(450.0f + side * 300.0f, 400.0f);
                            Rat* rat = build(t, 450.0f, 400.0f);
                            ASSERT_EQ(rat->currentState, &rat->resting);
                            EXPECT_NEAR(stay(*rat), t.restingTime, 2.5 * ftest::kStep);
                            ASSERT_EQ(rat->currentState, &rat->walking);
                            // Taken once the rest is over, so the distance below covers the walk
                            // alone.
                            const float from = rat->x;
                            const double walked = stay(*rat);
                            EXPECT_NEAR(walked, t.walkingTime, 2.5 * ftest::kStep);
                            EXPECT_EQ(rat->currentState, &rat->resting);
                            // Uses the measured time rather than t.walkingTime, so the step on
                            // which the walk ends does not blur the distance. At 44 px/s for 3.21
                            // s that is about 141 px, well inside the floor on both sides.
                            EXPECT_NEAR(rat->x - from, side * t.speed * static_cast<float>(walked),
                                        1e-2f);
                        }});
        // A slope tile slows a rat heading up it and speeds one heading down it.
        for (const bool up : {true, false})
            rows.push_back({std::string(up ? "speed, uphill: up a slope, "
                                           : "speed, downhill: down a slope, ") +
                                to,
                            [this, side, up](const RatTuning& t) {
                                // ConveyorLeft (4) rises to the right, ConveyorRight (5) to the
                                // left.
                                const int type = (side > 0.0f) == up ? 4 : 5;
                                for (float x = 0.0f; x <= 900.0f; x += Tile)
                                    setTile(x, 400.0f, type);
                                putHero(450.0f + side * 300.0f, 400.0f);
                                Rat* rat = build(t, 450.0f, 400.0f);
                                force(*rat, &rat->walking);
                                run(0.05);
                                EXPECT_EQ(rat->currentState, &rat->walking);
                                // With speed 44, an uphill of 0.26 gives 11.44 and a downhill of
                                // 1.83 gives 80.52, negative when heading left.
                                EXPECT_FLOAT_EQ(rat->velocityX,
                                                side * t.speed * (up ? t.uphill : t.downhill));
                            }});
    }
    // Stands outside the loop because the shield does not depend on a side; no hero is placed for
    // it either.
    rows.push_back({"hitShield: a hit kills it, shielded its time", [this](const RatTuning& t) {
                        Rat* rat = build(t, 450.0f, 400.0f);
                        EXPECT_EQ(strike(*rat), HurtResult::Killed);
                        EXPECT_DOUBLE_EQ(rat->hurtTimer, t.hitShield);
                    }});
    runRows<RatTuning>(listMembers, rows);
}

} // namespace
