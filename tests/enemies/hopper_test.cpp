// The hopper: waking, the pseudo-random hops, bounces off floors, walls and ceilings, release
// by a container, and death by hits or deadly tiles.
#include "enemies/foe_kit.h"
#include "enemies/hopper.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/record_refusal.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture with two ways to get a hopper. One takes a record of the test's choosing and hands back
// a hopper already waiting; the other goes through the map and hands back one that is still
// switched off. Most tests then set position and speed by hand and use updates of zero length, so
// that a single collision or decision is seen without any movement.
class HopperTest : public ftest::FoeRecordTest {
protected:
    // Built on a record of the check's own and woken by the range logic: waiting.
    Hopper* build(const HopperTuning& record, float x, float y) {
        // The scene takes over ownership, so the returned pointer is only for looking at and
        // steering the hopper.
        Hopper* hopper = testsupport::adopt(*scene, std::make_unique<Hopper>(x, y, record));
        hopper->activate();
        return hopper;
    }
    // The hopper comes back inactive. A test that needs it waiting calls activate itself; others
    // start a jump or force a state directly.
    Hopper* makeHopper(float x, float y) {
        Hopper* hopper = spawnFromMap<Hopper>(
            "Hopper", object("Hopper", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        EXPECT_NE(hopper, nullptr);
        return hopper;
    }
};

TEST_F(HopperTest, MapHopperWaitsSwitchedOffAndWakesForAHeroInItsBox) {
    struct Case {
        float dx, dy;
        bool wakes;
    };
    const HopperTuning tn{};
    // The hero must be strictly inside the box: less than wakeReach to either side, less than
    // wakeAbove above and less than wakeBelow below. With a wakeAbove of 59, a hero 58 px up wakes
    // it and one 59 px up does not. The third case tries a corner, just inside on both axes.
    const Case cases[] = {
        {tn.wakeReach - 1.0f, 0.0f, true},
        {tn.wakeReach, 0.0f, false},
        {1.0f - tn.wakeReach, 1.0f - tn.wakeAbove, true},
        {0.0f, -tn.wakeAbove, false},
        {0.0f, tn.wakeBelow - 1.0f, true},
        {0.0f, tn.wakeBelow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        // Each case needs a new hopper, because one that has woken has already left the waiting
        // state.
        Hopper* hopper = makeHopper(300.0f, 400.0f);
        EXPECT_FALSE(hopper->active);
        EXPECT_EQ(hopper->randomSeed, Hopper::Seed);
        putHero(300.0f + c.dx, 400.0f + c.dy);
        hopper->activate();
        ASSERT_EQ(hopper->currentState, &hopper->wait);
        hopper->update(ftest::kStep);
        EXPECT_EQ(hopper->currentState, c.wakes ? &hopper->airborne : &hopper->wait);
    }
    EXPECT_TRUE(heard("tech-jump"));
}

TEST_F(HopperTest, HopsTowardsAFarHeroWithOneDrawAndRandomlyForANearOne) {
    Hopper* hopper = makeHopper(300.0f, 400.0f);
    putHero(500.0f, 400.0f);
    // The test keeps its own copy of the generator's state. Every draw the hopper makes must be
    // matched by one here, or the predictions drift apart.
    std::uint32_t seed = Hopper::Seed;
    const std::uint32_t first = foekit::nextRandom(seed);
    const HopperTuning& tn = hopper->tuning();
    // The next expectations hold only if 200 px is beyond farReach; nearer than that the hopper
    // would make a second draw.
    ASSERT_GT(200.0f, tn.farReach);
    hopper->startJump();
    EXPECT_FLOAT_EQ(hopper->velocityX, tn.hopSpeedX);
    // 0x55555555 is a third of the largest 32-bit value. A draw below it gives the high hop, any
    // other the low one.
    EXPECT_FLOAT_EQ(hopper->velocityY, first < 0x55555555u ? -tn.highHopSpeed : -tn.lowHopSpeed);
    EXPECT_FLOAT_EQ(hopper->gravity, tn.gravity);
    // Equal seeds show how many draws were used, which the speeds alone would not reveal.
    EXPECT_EQ(hopper->randomSeed, seed) << "one draw";

    // Up close: a second draw picks the side.
    putHero(300.0f + tn.nearReach / 2.0f, 400.0f);
    // The first draw of a jump still settles its height. It is thrown away here, but has to be
    // made so that the next one is the draw for the side.
    foekit::nextRandom(seed);
    const std::uint32_t second = foekit::nextRandom(seed);
    hopper->startJump();
    // The hero stands to the right, yet a draw in the lower half sends the hopper left: this
    // close, his side does not matter.
    EXPECT_FLOAT_EQ(hopper->velocityX,
                    second < 0x7FFFFFFFu ? -tn.smallHopSpeedX : tn.smallHopSpeedX);
    EXPECT_EQ(hopper->randomSeed, seed);

    // Two hoppers made together choose alike.
    Hopper* twin = makeHopper(300.0f, 400.0f);
    // Each hopper starts from the same seed and keeps its own state. With one generator shared
    // between them, the alternating jumps would take different draws and the two would part.
    Hopper* other = makeHopper(300.0f, 400.0f);
    for (int i = 0; i < 5; ++i) {
        twin->startJump();
        other->startJump();
        EXPECT_EQ(twin->velocityX, other->velocityX);
        EXPECT_EQ(twin->velocityY, other->velocityY);
    }
}

TEST_F(HopperTest, BouncesOnTheFloorUntilSlowAndSettlesThenHopsAgain) {
    floorAt(400.0f, 0.0f, 900.0f);
    Hopper* hopper = makeHopper(300.0f, 400.0f);
    putHero(600.0f, 400.0f);
    hopper->activate();
    const HopperTuning& tn = hopper->tuning();
    force(*hopper, &hopper->airborne);
    hopper->velocityY = 150.0f; // falling fast onto the floor: bounces back a little
    hopper->velocityX = 100.0f;
    // One pixel inside the floor, so the zero-length update finds a contact and puts the hopper
    // back at 400. With a bounce of 0.27, the fall of 150 would come back as a rise of 40.5.
    hopper->y = 401.0f;
    hopper->prevX = hopper->x;
    hopper->update(0.0);
    EXPECT_FLOAT_EQ(hopper->velocityY, -150.0f * tn.bounce);
    EXPECT_FLOAT_EQ(hopper->velocityX, 100.0f * tn.landFriction);
    EXPECT_FLOAT_EQ(hopper->y, 400.0f);
    EXPECT_EQ(hopper->currentState, &hopper->airborne);

    // settleSpeed / bounce is the fall whose rebound exactly equals the settle speed. With 23 and
    // 0.27 that is about 85.2; one less rebounds at about 22.7, which is too slow, so the hopper
    // lands.
    hopper->velocityY = tn.settleSpeed / tn.bounce - 1.0f; // rebounds too slowly: it settles
    hopper->update(0.0);
    EXPECT_EQ(hopper->currentState, &hopper->landed);
    EXPECT_FLOAT_EQ(hopper->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(hopper->gravity, 0.0f);

    hopper->update(tn.landedTime);
    // The rest is judged on the time gathered by earlier updates. This call still sees exactly
    // landedTime, which is not more than the rest, and adds its 0.01 afterwards; the next call,
    // though of zero length, sees the larger sum and hops.
    hopper->update(0.01);
    EXPECT_EQ(hopper->currentState, &hopper->landed);
    hopper->update(0.0);
    EXPECT_EQ(hopper->currentState, &hopper->airborne) << "after more than its rest";
    EXPECT_FLOAT_EQ(hopper->velocityX, tn.hopSpeedX);
}

TEST_F(HopperTest, WallsBounceItBackAndCeilingsCutItsRise) {
    wallAt(340.0f, 300.0f, 399.0f); // cells 336..352
    setTile(300.0f, 360.0f, Solid); // a ceiling cell 352..368 above
    Hopper* hopper = makeHopper(300.0f, 390.0f);
    force(*hopper, &hopper->airborne);
    // Position and speeds are set after airborne is entered, so that whatever the entry sets is
    // replaced. The box reaches 6 px to each side: at 331 its right edge is at 337, one pixel into
    // the wall, and 336 - 6 = 330 is where it is pushed back to.
    hopper->x = 331.0f;
    hopper->prevX = 320.0f; // the floor probes stay clear of the wall
    hopper->prevY = 390.0f;
    hopper->velocityX = 100.0f;
    hopper->velocityY = 0.0f;
    hopper->gravity = 0.0f;
    hopper->update(0.0);
    const HopperTuning& tn = hopper->tuning();
    EXPECT_FLOAT_EQ(hopper->velocityX, -100.0f * tn.bounce);
    EXPECT_FLOAT_EQ(hopper->x, 330.0f);

    // Moved back to 300, away from the wall and without sideways speed, so that the ceiling is the
    // only thing it meets.
    hopper->x = 300.0f;
    hopper->prevX = 300.0f;
    hopper->y = 382.0f; // head at 367: inside the ceiling cell
    hopper->velocityX = 0.0f;
    hopper->velocityY = -100.0f;
    hopper->update(0.0);
    // The speed keeps its sign: the hopper goes on rising, only slower, and is not thrown down.
    // With a ceilingKeep of 0.42, -100 becomes -42.
    EXPECT_FLOAT_EQ(hopper->velocityY, -100.0f * tn.ceilingKeep);
    EXPECT_FLOAT_EQ(hopper->y, 383.0f) << "15 px below the cell's bottom";
}

TEST_F(HopperTest, ReleasedHopperHangsForItsDelayThenFallsAndHops) {
    floorAt(400.0f, 0.0f, 900.0f);
    Hopper* hopper = scene->spawn<Hopper>(300.0f, 380.0f);
    putHero(200.0f, 400.0f);
    hopper->release(0.25);
    EXPECT_TRUE(hopper->released);
    EXPECT_EQ(hopper->facing, Facing::Left);
    ASSERT_EQ(hopper->currentState, &hopper->fall);
    // Eighths add up exactly in binary, so two updates make precisely 0.25 with no rounding. The
    // third update sees that sum, which is not beyond the delay; the fourth sees 0.375 and
    // switches gravity on.
    hopper->update(0.125);
    hopper->update(0.125);
    hopper->update(0.125);
    EXPECT_FLOAT_EQ(hopper->gravity, 0.0f) << "0.25 s is not beyond the delay";
    EXPECT_FLOAT_EQ(hopper->y, 380.0f);
    hopper->update(0.125);
    EXPECT_FLOAT_EQ(hopper->gravity, hopper->tuning().gravity);
    for (int i = 0; i < 120 && hopper->currentState == &hopper->fall; ++i)
        hopper->update(ftest::kStep);
    // Touching the floor after a release leads straight into a hop, without the rest that follows
    // a bounce.
    EXPECT_EQ(hopper->currentState, &hopper->airborne);
}

TEST_F(HopperTest, DiesAtEveryHitAndOnADeadlyTile) {
    Hopper* hopper = makeHopper(300.0f, 400.0f);
    hopper->activate();
    hopper->hurtTimer = 0.5;
    EXPECT_EQ(strike(*hopper), HurtResult::Killed) << "also while the hurt timer runs";
    EXPECT_EQ(hopper->currentState, &hopper->dying);
    EXPECT_FALSE(hopper->active);
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1) << "standing";
    EXPECT_EQ(strike(*hopper), HurtResult::Killed);
    // The second blow is still answered as a kill but adds no second explosion.
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);

    setTile(500.0f, 380.0f, 3);
    Hopper* faller = makeHopper(500.0f, 360.0f);
    faller->activate();
    force(*faller, &faller->airborne);
    faller->velocityX = 0.0f;
    faller->velocityY = 150.0f;
    // Falling at 150 for 0.1 s takes it about 15 px down, from 360 to about 375, inside the cell
    // that spans y 368 to 384.
    faller->update(0.1); // into the deadly cell
    EXPECT_EQ(faller->currentState, &faller->dying);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1) << "in the air";
    EXPECT_FALSE(faller->active);
}

// Every member of its record with its value on the second record: each off the shipped one, no
// two of a type of one size.
void listMembers(recordcheck::MemberList<HopperTuning>& m) {
    // The three sideways hop speeds, the two heights and the two reaches are all different, so
    // choosing the wrong one gives a wrong number in the rows below. farReach also has to stay
    // above nearReach, or no hero could stand between them.
    HopperTuning& t = m.record;
    m.time("landedTime", t.landedTime, 0.31);
    m("highHopSpeed", t.highHopSpeed, 203.0f);
    m("lowHopSpeed", t.lowHopSpeed, 88.0f);
    m("farReach", t.farReach, 104.0f);
    m("nearReach", t.nearReach, 53.0f);
    m("hopSpeedX", t.hopSpeedX, 131.0f);
    m("shortHopSpeedX", t.shortHopSpeedX, 97.0f);
    m("smallHopSpeedX", t.smallHopSpeedX, 66.0f);
    m("landFriction", t.landFriction, 0.74f);
    m("bounce", t.bounce, 0.27f);
    m("settleSpeed", t.settleSpeed, 23.0f);
    m("ceilingKeep", t.ceilingKeep, 0.42f);
    m("wakeReach", t.wakeReach, 121.0f);
    m("wakeAbove", t.wakeAbove, 59.0f);
    m("wakeBelow", t.wakeBelow, 19.0f);
    m("gravity", t.gravity, 352.0f);
    m("hitShield", t.hitShield, 1.12);
}

TEST(HopperRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    // The values must pass ordered() as well, so gravity and settleSpeed have to stay above zero,
    // as the last test of this file shows.
    recordcheck::expectOrdered(recordcheck::secondRecord<HopperTuning>(listMembers),
                               [](const HopperTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<HopperTuning>(listMembers, 5.0 * ftest::kStep);
}

// Its moves against the members that shape them, each to the left and to the right. A hop's
// draws are followed on a copy of its dice.
TEST_F(HopperTest, MovesFollowTheirRecord) {
    // The rows are gathered first and run after the loop. The lambdas therefore copy the side: a
    // reference to the loop variable would no longer be valid by then.
    std::vector<ftest::Row<HopperTuning>> rows;
    for (const float side : {-1.0f, 1.0f}) {
        const std::string to = side < 0.0f ? "to the left" : "to the right";
        rows.push_back(
            {"wakeReach, wakeAbove, wakeBelow: a waiting hopper wakes for a hero in its box, not "
             "on its edge, " +
                 to,
             [this, side](const HopperTuning& t) {
                 // The cases for the top and foot of the box put the hero at half the reach, well
                 // inside sideways, so that his height alone decides.
                 const struct {
                     const char* what;
                     float dx, dy;
                     bool wakes;
                 } cases[] = {
                     {"just within reach", t.wakeReach - 1.0f, 0.0f, true},
                     {"at its reach", t.wakeReach, 0.0f, false},
                     {"just below the box's top", 0.5f * t.wakeReach, 1.0f - t.wakeAbove, true},
                     {"at the box's top", 0.5f * t.wakeReach, -t.wakeAbove, false},
                     {"just above the box's foot", 0.5f * t.wakeReach, t.wakeBelow - 1.0f, true},
                     {"at the box's foot", 0.5f * t.wakeReach, t.wakeBelow, false},
                 };
                 Hopper* hopper = build(t, 400.0f, 400.0f);
                 ASSERT_EQ(hopper->currentState, &hopper->wait);
                 for (const auto& c : cases) {
                     SCOPED_TRACE(c.what);
                     putHero(400.0f + side * c.dx, 400.0f + c.dy);
                     // The waiting state is asked directly which state comes next. The hopper
                     // itself does not change state, so one hopper can serve every case.
                     EXPECT_EQ(hopper->wait.update(0.0),
                               c.wakes ? &hopper->airborne : &hopper->wait);
                 }
             }});
        rows.push_back(
            {"farReach, hopSpeedX, highHopSpeed, lowHopSpeed, gravity: at a hero beyond the far "
             "reach it hops long, one draw choosing high or low, " +
                 to,
             [this, side](const HopperTuning& t) {
                 Hopper* hopper = build(t, 400.0f, 400.0f);
                 // Half a pixel beyond the far reach: with a farReach of 104 the hero stands 104.5
                 // px away, where a jump takes a single draw.
                 putHero(400.0f + side * (t.farReach + 0.5f), 400.0f);
                 // Copied before the first jump, so both generators start from the same point.
                 std::uint32_t dice = hopper->randomSeed;
                 bool high = false, low = false;
                 // startJump sets speeds but no time passes, so the hopper stays at 400 and the
                 // distance to the hero is the same for every jump.
                 for (int i = 0; i < 8; ++i) {
                     hopper->startJump();
                     const bool isHigh = foekit::nextRandom(dice) < 0x55555555u;
                     (isHigh ? high : low) = true;
                     EXPECT_FLOAT_EQ(hopper->velocityY, isHigh ? -t.highHopSpeed : -t.lowHopSpeed);
                     EXPECT_FLOAT_EQ(hopper->velocityX, side * t.hopSpeedX);
                     EXPECT_FLOAT_EQ(hopper->gravity, t.gravity);
                 }
                 // Without this the loop could pass while trying just one of the two heights. The
                 // draws follow from the seed, so the result is the same on each run.
                 EXPECT_TRUE(high && low) << "both heights drawn";
             }});
        rows.push_back(
            {"nearReach, farReach, shortHopSpeedX, hopSpeedX: at a hero between the reaches a "
             "second draw chooses a short hop or a long one, " +
                 to,
             [this, side](const HopperTuning& t) {
                 Hopper* hopper = build(t, 400.0f, 400.0f);
                 // Declared outside the loop over the distances, because the same hopper goes on
                 // drawing; starting again from the first seed for the second distance would put
                 // the two out of step.
                 std::uint32_t dice = hopper->randomSeed;
                 // The far reach itself still belongs to the middle zone. With reaches of 53 and
                 // 104, the distances tried are 53.5 and 104, and both must use the second draw.
                 for (const float gap : {t.nearReach + 0.5f, t.farReach}) {
                     SCOPED_TRACE(gap < t.farReach ? "just beyond the near reach"
                                                   : "at the far reach");
                     putHero(400.0f + side * gap, 400.0f);
                     bool shortHop = false, longHop = false;
                     for (int i = 0; i < 8; ++i) {
                         hopper->startJump();
                         foekit::nextRandom(dice);
                         // The first draw of the jump was for its height; this one picks the
                         // length. 0x3FFFFFFF is about a quarter of the 32-bit range, and a draw
                         // below it gives the short hop.
                         const bool isShort = foekit::nextRandom(dice) < 0x3FFFFFFFu;
                         (isShort ? shortHop : longHop) = true;
                         EXPECT_FLOAT_EQ(hopper->velocityX,
                                         side * (isShort ? t.shortHopSpeedX : t.hopSpeedX));
                     }
                     EXPECT_TRUE(shortHop && longHop) << "both lengths drawn";
                 }
             }});
        rows.push_back(
            {"nearReach, smallHopSpeedX: at a hero within the near reach a second draw sends a "
             "small hop either way, the hero " +
                 to,
             [this, side](const HopperTuning& t) {
                 Hopper* hopper = build(t, 400.0f, 400.0f);
                 // Exactly at nearReach still counts as near, so the small hop is expected here,
                 // while half a pixel further belongs to the middle zone of the row before.
                 putHero(400.0f + side * t.nearReach, 400.0f);
                 std::uint32_t dice = hopper->randomSeed;
                 bool left = false, right = false;
                 for (int i = 0; i < 8; ++i) {
                     hopper->startJump();
                     foekit::nextRandom(dice);
                     const bool toLeft = foekit::nextRandom(dice) < 0x7FFFFFFFu;
                     (toLeft ? left : right) = true;
                     EXPECT_FLOAT_EQ(hopper->velocityX,
                                     toLeft ? -t.smallHopSpeedX : t.smallHopSpeedX);
                 }
                 EXPECT_TRUE(left && right) << "both ways drawn";
             }});
        rows.push_back(
            {"landFriction, bounce, settleSpeed: meeting the floor it bounces until its rebound "
             "is slower than the settle speed, then lands, moving " +
                 to,
             [this, side](const HopperTuning& t) {
                 floorAt(400.0f, 0.0f, 900.0f);
                 Hopper* hopper = build(t, 400.0f, 400.0f);
                 putHero(400.0f + side * 300.0f, 400.0f);
                 // With settleSpeed 23 and bounce 0.27, the falls are about 85.7 and 84.7. They
                 // rebound at about 23.1 and 22.9, just above and just below the settle speed.
                 const struct {
                     const char* what;
                     float fall;
                     bool lands;
                 } cases[] = {
                     {"a rebound at the settle speed", t.settleSpeed / t.bounce + 0.5f, false},
                     {"a slower rebound", t.settleSpeed / t.bounce - 0.5f, true},
                 };
                 for (const auto& c : cases) {
                     SCOPED_TRACE(c.what);
                     // Airborne is entered anew for each case, and position and speeds are written
                     // afterwards, so nothing is left over from the case before or from the entry
                     // itself.
                     force(*hopper, &hopper->airborne);
                     hopper->x = hopper->prevX = 400.0f;
                     hopper->y = 401.0f;
                     hopper->prevY = 400.0f;
                     hopper->velocityX = side * 100.0f;
                     hopper->velocityY = c.fall;
                     hopper->update(0.0);
                     EXPECT_FLOAT_EQ(hopper->y, 400.0f);
                     if (c.lands) {
                         EXPECT_EQ(hopper->currentState, &hopper->landed);
                         EXPECT_EQ(hopper->velocityX, 0.0f);
                     } else {
                         EXPECT_EQ(hopper->currentState, &hopper->airborne);
                         EXPECT_FLOAT_EQ(hopper->velocityX, side * 100.0f * t.landFriction);
                         EXPECT_FLOAT_EQ(hopper->velocityY, -c.fall * t.bounce);
                     }
                 }
             }});
        rows.push_back(
            {"bounce: a wall bounces it back, moving " + to, [this, side](const HopperTuning& t) {
                 wallAt(340.0f, 300.0f, 399.0f); // x 336 .. 352
                 Hopper* hopper = build(t, 400.0f, 390.0f);
                 force(*hopper, &hopper->airborne);
                 // Either way the box starts one pixel inside the wall: moving right its edge is
                 // at 331 + 6 = 337, moving left at 357 - 6 = 351. It is put back to 336 - 6 = 330
                 // or 352 + 6 = 358.
                 hopper->x = side > 0.0f ? 331.0f : 357.0f;
                 hopper->prevX = side > 0.0f ? 320.0f : 368.0f;
                 hopper->prevY = 390.0f;
                 hopper->velocityX = side * 100.0f;
                 hopper->velocityY = 0.0f;
                 hopper->gravity = 0.0f;
                 hopper->update(0.0);
                 EXPECT_FLOAT_EQ(hopper->velocityX, -side * 100.0f * t.bounce);
                 EXPECT_FLOAT_EQ(hopper->x, side > 0.0f ? 330.0f : 358.0f);
             }});
    }
    // The ceiling acts on the upward speed alone and the hopper has no sideways speed here, so
    // this row needs no version for each side.
    rows.push_back({"ceilingKeep: a ceiling cuts its rise", [this](const HopperTuning& t) {
                        setTile(300.0f, 360.0f, Solid); // y 352 .. 368
                        Hopper* hopper = build(t, 300.0f, 382.0f);
                        force(*hopper, &hopper->airborne);
                        hopper->x = hopper->prevX = 300.0f;
                        hopper->y = 382.0f; // head at 367: inside the cell
                        hopper->velocityX = 0.0f;
                        hopper->velocityY = -100.0f;
                        hopper->gravity = 0.0f;
                        hopper->update(0.0);
                        EXPECT_FLOAT_EQ(hopper->velocityY, -100.0f * t.ceilingKeep);
                    }});
    rows.push_back(
        {"landedTime: landed, it rests its time, then hops again", [this](const HopperTuning& t) {
             floorAt(400.0f, 0.0f, 900.0f);
             Hopper* hopper = build(t, 400.0f, 400.0f);
             putHero(700.0f, 400.0f);
             force(*hopper, &hopper->landed);
             // The rest is judged on time from earlier updates, so the hop comes a little after
             // landedTime; the 2.5 steps allow for that.
             EXPECT_NEAR(stay(*hopper), t.landedTime, 2.5 * ftest::kStep);
             EXPECT_EQ(hopper->currentState, &hopper->airborne);
         }});
    rows.push_back(
        {"hitShield: a hit destroys it, shielded its time", [this](const HopperTuning& t) {
             Hopper* hopper = build(t, 400.0f, 400.0f);
             EXPECT_EQ(strike(*hopper), HurtResult::Killed);
             // The shield timer is started even by a blow that kills. It does not protect the
             // hopper, since a strike while the timer runs is also expected to kill.
             EXPECT_DOUBLE_EQ(hopper->hurtTimer, t.hitShield);
         }});
    runRows<HopperTuning>(listMembers, rows);
}

// A record whose hoppers would never come down or never settle is refused, naming why: a boss
// that waits for his wave of them to be gone would wait for ever.
TEST(HopperRecord, TheOrderingsRefuseAHopperThatNeverComesDownOrSettles) {
    // Each pair spoils one member and keeps the other positive. Without downward gravity a hopper
    // does not come down, and with a settleSpeed of 0 no rebound is slower than the limit, so it
    // would bounce without landing.
    for (const auto& [gravity, settle] :
         {std::pair{0.0f, 20.0f}, std::pair{-330.0f, 20.0f}, std::pair{330.0f, 0.0f}}) {
        // A new default record for each pair, so a refusal comes from the two values set here and
        // not from an earlier pair.
        HopperTuning t;
        t.gravity = gravity;
        t.settleSpeed = settle;
        EXPECT_EQ(recordcheck::refusal(t, [](const HopperTuning& r) { return ordered(r); }),
                  "a hopper comes back down from its drop and each hop, and settles on the floor")
            << "gravity " << gravity << ", settleSpeed " << settle;
    }
}

} // namespace
