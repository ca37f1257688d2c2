// The drone hatch: where it stands, opening for the hero, the eased rise, the hover bob and the
// wreck-and-replace cycle.
#include "enemies/drone.h"
#include "tests/enemies/foes_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class DroneTest : public ftest::FoeTest {
protected:
    void SetUp() override {
        ftest::FoeTest::SetUp();
        if (HasFatalFailure())
            return;
        // The hatch at (301, 400); the hover height 100 px above it.
        drone = spawnFromMap<Drone>("Drone", object("Drone", "Enemy", 280, 300, 43, 100));
        ASSERT_NE(drone, nullptr);
    }
    Drone* drone = nullptr;
};

TEST_F(DroneTest, StandsAtTheBottomCentreWithItsThreeSprites) {
    EXPECT_FLOAT_EQ(drone->x, 301.0f);
    EXPECT_FLOAT_EQ(drone->y, 400.0f);
    EXPECT_FLOAT_EQ(drone->top, 300.0f);
    EXPECT_FLOAT_EQ(drone->bottom, 400.0f);
    EXPECT_TRUE(drone->respawnsWhenKilled);
    EXPECT_TRUE(playing(drone->background, "Drone/Background"));
    EXPECT_TRUE(playing(drone->doors, "Drone/DoorsClosed"));
    EXPECT_EQ(drone->body->animation, nullptr);
    EXPECT_EQ(drone->background->depth, 102);
    EXPECT_EQ(drone->doors->depth, 100);
    EXPECT_EQ(drone->body->depth, 101);
    EXPECT_EQ(drone->currentState, nullptr);
}

TEST_F(DroneTest, OpensOnlyForAHeroNearAndAboveTheHatch) {
    struct Case {
        float dx, heroY;
        bool opens;
    };
    const float reach = drone->tuning().wakeReach;
    const Case cases[] = {{reach, 380.0f, false},
                          {reach - 1.0f, 380.0f, true},
                          {1.0f - reach, 399.0f, true},
                          {0.0f, 400.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.heroY));
        force(*drone, &drone->closed);
        putHero(301.0f + c.dx, c.heroY);
        drone->update(ftest::kStep);
        EXPECT_EQ(drone->currentState, c.opens ? &drone->opening : &drone->closed);
    }
}

TEST_F(DroneTest, RisesWithAnEaseAndHoversWithin2PxOfTheTop) {
    const DroneTuning& tn = drone->tuning();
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
    EXPECT_EQ(drone->body->depth, 40);

    // Shares of the rise, and the eased height at each.
    struct Sample {
        double share;
        float y;
    };
    const Sample samples[] = {{0.25, -12.5f}, {0.5, -50.0f}, {0.75, -87.5f}};
    double at = 0.0;
    for (const Sample& s : samples) {
        drone->update(s.share * tn.risingTime - at);
        at = s.share * tn.risingTime;
        drone->update(0.0);
        EXPECT_NEAR(drone->body->y, s.y, 1e-3f) << s.share;
    }
    drone->update(tn.risingTime - at);
    drone->update(0.0);
    EXPECT_EQ(drone->currentState, &drone->hovering);
    EXPECT_FLOAT_EQ(drone->body->y, -100.0f);
    for (int i = 0; i < 200; ++i) {
        drone->update(0.013);
        EXPECT_LE(std::fabs(drone->body->y + 100.0f), 2.0f + 1e-4f);
    }
}

TEST_F(DroneTest, EveryHitWrecksTheDroneAndANewOneComesASecondLater) {
    putHero(200.0f, 380.0f);
    drone->activate();
    drone->update(ftest::kStep);
    drone->update(1.0);
    drone->update(1.0);
    ASSERT_EQ(drone->currentState, &drone->rising);
    drone->update(1.0);
    const float bodyY = drone->body->getWorldY();
    EXPECT_EQ(strike(*drone), HurtResult::Hurt);
    EXPECT_EQ(drone->currentState, &drone->wrecked);
    EXPECT_EQ(drone->body->animation, nullptr);
    EXPECT_TRUE(heard("sound002"));
    ASSERT_EQ(particles("Particles/Explosions/Medium"), 1);
    EXPECT_FLOAT_EQ(scene->particles.particles[0].y, bodyY);
    EXPECT_EQ(strike(*drone), HurtResult::Hurt);

    drone->update(drone->tuning().wreckedTime);
    drone->update(0.0);
    EXPECT_EQ(drone->currentState, &drone->wrecked) << "its time is not beyond it";
    drone->update(0.01);
    drone->update(0.0);
    EXPECT_EQ(drone->currentState, &drone->opening);
    EXPECT_FLOAT_EQ(drone->body->y, 0.0f) << "a fresh drone at the hatch";
    EXPECT_TRUE(drone->active);
}

} // namespace
