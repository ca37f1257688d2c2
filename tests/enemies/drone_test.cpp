// The drone hatch: where it stands, opening for the hero, the eased rise, the hover bob and the
// wreck-and-replace cycle.
#include "enemies/drone.h"
#include "engine/easing.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using ftest::kStep;

// Spawns one drone hatch per fixture and follows it from closed through opening, rising and
// hovering to wrecked and back to opening. Most tests call the drone's own update with chosen
// lengths of time, so they can land exactly on a share of a phase. A state places the body from
// the time it held before the update added its own, which is why an update of 0 so often follows a
// timed one: it applies the time just reached without adding more. The record test repeats the
// moves with expectations worked out from the tuning it is given.
class DroneTest : public ftest::FoeTest {
protected:
    void SetUp() override {
        ftest::FoeTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before its scene is used.
        if (HasFatalFailure())
            return;
        // The hatch at (301, 400); the hover height 100 px above it.
        drone = spawnFromMap<Drone>("Drone", object("Drone", "Enemy", 280, 300, 43, 100));
        // A fatal failure here keeps the test body from running, so the tests use drone without
        // checking it.
        ASSERT_NE(drone, nullptr);
    }
    Drone* drone = nullptr;
};

TEST_F(DroneTest, StandsAtTheBottomCentreWithItsThreeSprites) {
    // The map object is 43 px wide from x = 280 and 100 px high from y = 300. Half the width in
    // whole pixels is 21, giving 301, and the lower edge is 400.
    EXPECT_FLOAT_EQ(drone->x, 301.0f);
    EXPECT_FLOAT_EQ(drone->y, 400.0f);
    EXPECT_FLOAT_EQ(drone->top, 300.0f);
    EXPECT_FLOAT_EQ(drone->bottom, 400.0f);
    EXPECT_TRUE(drone->respawnsWhenKilled);
    EXPECT_TRUE(playing(drone->background, "Drone/Background"));
    EXPECT_TRUE(playing(drone->doors, "Drone/DoorsClosed"));
    // The body shows nothing until the hatch opens, and no state is entered until the drone is
    // activated.
    EXPECT_EQ(drone->body->animation, nullptr);
    EXPECT_EQ(drone->background->depth, 102);
    EXPECT_EQ(drone->doors->depth, 100);
    EXPECT_EQ(drone->body->depth, 101);
    EXPECT_EQ(drone->currentState, nullptr);
}

TEST_F(DroneTest, OpensOnlyForAHeroNearAndAboveTheHatch) {
    struct Case {
        // dx is measured from the hatch's x, heroY is a height in the world.
        float dx, heroY;
        bool opens;
    };
    const float reach = drone->tuning().wakeReach;
    // Half a pixel either side of the reach decides, to the left as to the right. The last two
    // rows fix the height rule: 399 is above the hatch at 400 and opens it, while a hero level
    // with it does not.
    const Case cases[] = {{reach + 0.5f, 380.0f, false},
                          {reach - 0.5f, 380.0f, true},
                          {0.5f - reach, 399.0f, true},
                          {0.0f, 400.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("wakeReach: " + std::to_string(c.dx) + ", " + std::to_string(c.heroY));
        // Each case starts closed again, since the one before may have opened the hatch.
        force(*drone, &drone->closed);
        putHero(301.0f + c.dx, c.heroY);
        drone->update(ftest::kStep);
        EXPECT_EQ(drone->currentState, c.opens ? &drone->opening : &drone->closed);
    }
}

TEST_F(DroneTest, RisesWithAnEaseAndHoversWithin2PxOfTheTop) {
    const DroneTuning& tn = drone->tuning();
    // The hero stands 101 px to the left and 20 px higher, which is why the body shows its
    // left-facing animation.
    putHero(200.0f, 380.0f);
    drone->activate();
    drone->update(ftest::kStep);
    ASSERT_EQ(drone->currentState, &drone->opening);
    EXPECT_TRUE(playing(drone->body, "Drone/Left/Hover"));
    EXPECT_TRUE(playing(drone->doors, "Drone/DoorsOpening"));
    drone->update(tn.openingTime); // beyond it, with the first step's time
    drone->update(0.0);            // enters the rise at time 0
    ASSERT_EQ(drone->currentState, &drone->rising);
    EXPECT_TRUE(heard("drone"));
    // The body changes from depth 101 to 40 once it leaves the hatch.
    EXPECT_EQ(drone->body->depth, 40);

    // Shares of the rise, and the eased height at each.
    struct Sample {
        double share;
        float y;
    };
    // The rise is 100 px, eased in and out by squares. A quarter of the time gives 2 * 0.25 * 0.25
    // = 0.125 of the way, half gives 0.5, and three quarters gives 1 - 0.125 = 0.875.
    const Sample samples[] = {{0.25, -12.5f}, {0.5, -50.0f}, {0.75, -87.5f}};
    double at = 0.0;
    for (const Sample& s : samples) {
        // The shares are of the whole rise, so each update adds only the difference from the time
        // already reached.
        drone->update(s.share * tn.risingTime - at);
        at = s.share * tn.risingTime;
        drone->update(0.0);
        EXPECT_NEAR(drone->body->y, s.y, 1e-3f) << s.share;
    }
    // Reaching the rise's time is enough to end it, unlike the wreck, which has to go beyond its
    // own.
    drone->update(tn.risingTime - at);
    drone->update(0.0);
    EXPECT_EQ(drone->currentState, &drone->hovering);
    EXPECT_FLOAT_EQ(drone->body->y, -100.0f);
    // The 200 uneven steps cover 2.6 s of hovering and sample the bob at many phases. The small
    // extra allows for float rounding.
    for (int i = 0; i < 200; ++i) {
        drone->update(0.013);
        EXPECT_LE(std::fabs(drone->body->y + 100.0f), 2.0f + 1e-4f);
    }
}

TEST_F(DroneTest, EveryHitWrecksTheDroneAndANewOneComesASecondLater) {
    putHero(200.0f, 380.0f);
    drone->activate();
    const DroneTuning& tn = drone->tuning();
    drone->update(ftest::kStep);
    drone->update(tn.openingTime + ftest::kStep);
    drone->update(0.0);
    ASSERT_EQ(drone->currentState, &drone->rising) << "openingTime";
    drone->update(0.5 * tn.risingTime);
    drone->update(0.0); // placed half way up
    // Read before the hit, so the explosion is compared with the height the body had, 50 px above
    // the hatch, and not with the hatch itself.
    const float bodyY = drone->body->getWorldY();
    // Hurt and not Killed: the hatch outlives its drone and goes on to send up another.
    EXPECT_EQ(strike(*drone), HurtResult::Hurt);
    EXPECT_EQ(drone->currentState, &drone->wrecked);
    EXPECT_EQ(drone->body->animation, nullptr);
    EXPECT_TRUE(heard("sound002"));
    ASSERT_EQ(particles("Particles/Explosions/Medium"), 1);
    EXPECT_FLOAT_EQ(scene->particles.particles[0].y, bodyY);
    // A wreck still takes hits, and this one does not lead it out of its state.
    EXPECT_EQ(strike(*drone), HurtResult::Hurt);

    // Lands exactly on the wreck's time. The comparison is strict, so the state holds until the
    // further 0.01 s below.
    drone->update(tn.wreckedTime);
    drone->update(0.0);
    EXPECT_EQ(drone->currentState, &drone->wrecked) << "its time is not beyond it";
    drone->update(0.01);
    drone->update(0.0);
    EXPECT_EQ(drone->currentState, &drone->opening);
    EXPECT_FLOAT_EQ(drone->body->y, 0.0f) << "a fresh drone at the hatch";
    // The hatch stayed active through the wreck and needs no new activation.
    EXPECT_TRUE(drone->active);
}

// Every member of the drone's record with its value on the second record.
void listMembers(recordcheck::MemberList<DroneTuning>& m) {
    // The three times go through time(), the distance and the two bob values through the plain
    // call. Adding a member means adding it here and giving it a row below.
    DroneTuning& t = m.record;
    m.time("openingTime", t.openingTime, 0.9);
    m.time("wreckedTime", t.wreckedTime, 1.15);
    m.time("risingTime", t.risingTime, 1.8);
    m("wakeReach", t.wakeReach, 176.0f);
    m("hoverBob", t.hoverBob, 2.6);
    m("hoverBobRate", t.hoverBobRate, 1.7);
}

TEST(DroneRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<DroneTuning>(listMembers),
                               [](const DroneTuning& r) { return ordered(r); });
    // The margin of 5 steps is twice the tolerance of the timed rows.
    recordcheck::expectMemberList<DroneTuning>(listMembers, 5.0 * kStep);
}

// Its moves against the members that shape them. The hatch at (301, 400), 100 px below the top.
TEST_F(DroneTest, MovesFollowTheirRecord) {
    // Each call spawns a fresh hatch at the same place on the given record and activates it, so it
    // can answer the hero at once.
    const auto make = [&](const DroneTuning& t) {
        Drone* d = testsupport::spawnWithRecord<Drone>(
            *scene, object("Drone", "Enemy", 280, 300, 43, 100), t);
        d->activate();
        return d;
    };
    const std::vector<ftest::Row<DroneTuning>> rows = {
        {"wakeReach: a hero this close across, and higher, opens it facing the hero, either side",
         [&](const DroneTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side < 0.0f ? "the hero left" : "the hero right");
                 Drone* d = make(t);
                 // The order matters: the hero stands outside the reach first and leaves the hatch
                 // closed, then the same hatch opens from inside. With a reach of 176 the two
                 // distances are 176.5 and 175.5.
                 for (const float across : {t.wakeReach + 0.5f, t.wakeReach - 0.5f}) {
                     putHero(301.0f + side * across, 380.0f);
                     d->update(kStep);
                     EXPECT_EQ(d->currentState, across < t.wakeReach ? &d->opening : &d->closed)
                         << across << " across";
                 }
                 EXPECT_EQ(d->facing, side < 0.0f ? Facing::Left : Facing::Right);
             }
         }},
        {"openingTime, risingTime: it opens for its time, then rises to the top easing in and "
         "out over its time",
         [&](const DroneTuning& t) {
             Drone* d = make(t);
             force(*d, &d->opening);
             // The time it stayed in the state is compared within 2.5 steps, since a state can
             // only change on an update.
             EXPECT_NEAR(ftest::stay(*d, 10.0), t.openingTime, 2.5 * kStep) << "openingTime";
             ASSERT_EQ(d->currentState, &d->rising);
             // Half way through its time the rise is half way up.
             while (d->stateTime < 0.5 * t.risingTime)
                 d->update(kStep);
             // Taken before the update, because the body's height comes from the time held at its
             // start.
             const double at = d->stateTime;
             d->update(kStep);
             EXPECT_NEAR(d->body->y, -100.0f * qel::ease::inOutQuad(at / t.risingTime), 1e-3)
                 << "risingTime";
             // The whole rise is the time up to the check, the step taken for it, and what
             // remains.
             EXPECT_NEAR(at + kStep + ftest::stay(*d, 10.0), t.risingTime, 2.5 * kStep)
                 << "risingTime";
             EXPECT_EQ(d->currentState, &d->hovering);
             EXPECT_FLOAT_EQ(d->body->y, -100.0f);
         }},
        {"hoverBob, hoverBobRate: hovering, the body bobs about the top",
         [&](const DroneTuning& t) {
             Drone* d = make(t);
             force(*d, &d->hovering);
             for (int i = 0; i < 120; ++i) {
                 const double at = d->stateTime;
                 d->update(kStep);
                 // One sine runs inside another, so the bob changes pace as it goes. When the
                 // inner sine is 0.25 the outer is 1, and a bob of 2.6 puts the body at -97.4.
                 // ASSERT stops at the first wrong step instead of reporting all 120.
                 ASSERT_NEAR(d->body->y,
                             -100.0 + t.hoverBob * std::sin(2.0 * std::numbers::pi *
                                                            std::sin(t.hoverBobRate * at)),
                             1e-3)
                     << "at " << at << " s";
             }
         }},
        {"wreckedTime: a hit wrecks it for its time, then it opens again",
         [&](const DroneTuning& t) {
             Drone* d = make(t);
             // Forced straight to the top, so the wreck can be timed without opening and rising
             // first.
             force(*d, &d->hovering);
             EXPECT_EQ(strike(*d), HurtResult::Hurt);
             ASSERT_EQ(d->currentState, &d->wrecked);
             EXPECT_NEAR(ftest::stay(*d, 10.0), t.wreckedTime, 2.5 * kStep);
             EXPECT_EQ(d->currentState, &d->opening);
         }},
    };
    ftest::runRows<DroneTuning>(*scene, listMembers, rows);
}

} // namespace
