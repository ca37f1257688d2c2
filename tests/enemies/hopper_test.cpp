// The hopper: waking, the pseudo-random hops, bounces off floors, walls and ceilings, release
// by a container, and death by hits or deadly tiles.
#include "enemies/foe_kit.h"
#include "enemies/hopper.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/record_refusal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class HopperTest : public ftest::FoeTest {
protected:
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
    std::uint32_t seed = Hopper::Seed;
    const std::uint32_t first = foekit::nextRandom(seed);
    const HopperTuning& tn = hopper->tuning();
    ASSERT_GT(200.0f, tn.farReach);
    hopper->startJump();
    EXPECT_FLOAT_EQ(hopper->velocityX, tn.hopSpeedX);
    EXPECT_FLOAT_EQ(hopper->velocityY, first < 0x55555555u ? -tn.highHopSpeed : -tn.lowHopSpeed);
    EXPECT_FLOAT_EQ(hopper->gravity, tn.gravity);
    EXPECT_EQ(hopper->randomSeed, seed) << "one draw";

    // Up close: a second draw picks the side.
    putHero(300.0f + tn.nearReach / 2.0f, 400.0f);
    foekit::nextRandom(seed);
    const std::uint32_t second = foekit::nextRandom(seed);
    hopper->startJump();
    EXPECT_FLOAT_EQ(hopper->velocityX,
                    second < 0x7FFFFFFFu ? -tn.smallHopSpeedX : tn.smallHopSpeedX);
    EXPECT_EQ(hopper->randomSeed, seed);

    // Two hoppers made together choose alike.
    Hopper* twin = makeHopper(300.0f, 400.0f);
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
    hopper->y = 401.0f;
    hopper->prevX = hopper->x;
    hopper->update(0.0);
    EXPECT_FLOAT_EQ(hopper->velocityY, -150.0f * tn.bounce);
    EXPECT_FLOAT_EQ(hopper->velocityX, 100.0f * tn.landFriction);
    EXPECT_FLOAT_EQ(hopper->y, 400.0f);
    EXPECT_EQ(hopper->currentState, &hopper->airborne);

    hopper->velocityY = tn.settleSpeed / tn.bounce - 1.0f; // rebounds too slowly: it settles
    hopper->update(0.0);
    EXPECT_EQ(hopper->currentState, &hopper->landed);
    EXPECT_FLOAT_EQ(hopper->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(hopper->gravity, 0.0f);

    hopper->update(tn.landedTime);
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

    hopper->x = 300.0f;
    hopper->prevX = 300.0f;
    hopper->y = 382.0f; // head at 367: inside the ceiling cell
    hopper->velocityX = 0.0f;
    hopper->velocityY = -100.0f;
    hopper->update(0.0);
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
    hopper->update(0.125);
    hopper->update(0.125);
    hopper->update(0.125);
    EXPECT_FLOAT_EQ(hopper->gravity, 0.0f) << "0.25 s is not beyond the delay";
    EXPECT_FLOAT_EQ(hopper->y, 380.0f);
    hopper->update(0.125);
    EXPECT_FLOAT_EQ(hopper->gravity, hopper->tuning().gravity);
    for (int i = 0; i < 120 && hopper->currentState == &hopper->fall; ++i)
        hopper->update(ftest::kStep);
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
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);

    setTile(500.0f, 380.0f, 3);
    Hopper* faller = makeHopper(500.0f, 360.0f);
    faller->activate();
    force(*faller, &faller->airborne);
    faller->velocityX = 0.0f;
    faller->velocityY = 150.0f;
    faller->update(0.1); // into the deadly cell
    EXPECT_EQ(faller->currentState, &faller->dying);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1) << "in the air";
    EXPECT_FALSE(faller->active);
}

// A record whose hoppers would never come down or never settle is refused, naming why: a boss
// that waits for his wave of them to be gone would wait for ever.
TEST(HopperRecord, TheOrderingsRefuseAHopperThatNeverComesDownOrSettles) {
    for (const auto& [gravity, settle] :
         {std::pair{0.0f, 20.0f}, std::pair{-330.0f, 20.0f}, std::pair{330.0f, 0.0f}}) {
        HopperTuning t;
        t.gravity = gravity;
        t.settleSpeed = settle;
        EXPECT_EQ(recordcheck::refusal(t, [](const HopperTuning& r) { return ordered(r); }),
                  "a hopper comes back down from its drop and each hop, and settles on the floor")
            << "gravity " << gravity << ", settleSpeed " << settle;
    }
}

} // namespace
