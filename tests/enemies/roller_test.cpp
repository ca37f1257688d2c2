// The roller and its barrel: the direction property, noticing the hero, the kick cycle, and the
// barrel's rolling, bouncing, conveyors, bursts and silent exit.
#include "enemies/roller.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/record_refusal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class RollerTest : public ftest::FoeTest {
protected:
    Roller* makeRoller(float x, float y, std::optional<std::string> direction = std::nullopt) {
        Tilemap::MapObject o = object("Roller", "Enemy", static_cast<int>(x), static_cast<int>(y));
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
        setTile(200.0f, 376.0f, c.cellInLine ? Solid : 0);
        Roller* roller = makeRoller(300.0f, 400.0f); // faces Left
        putHero(c.heroX, c.heroY);
        roller->update(ftest::kStep);
        EXPECT_EQ(roller->currentState, c.raises ? &roller->raise : &roller->guard);
    }
}

TEST_F(RollerTest, KicksOneBarrelPerCycleAndDiesAtAnyHit) {
    floorAt(400.0f, 0.0f, 900.0f);
    Roller* roller = makeRoller(300.0f, 400.0f, "right");
    putHero(380.0f, 400.0f);
    scene->camera.position = {300.0f, 350.0f, 0.0f};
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
    roller->update(tn.kickTime);
    roller->update(0.01);
    roller->update(0.0);
    ASSERT_EQ(roller->currentState, &roller->recover);
    ASSERT_EQ(countOf<Barrel>(), 1);
    const Barrel* barrel = firstOf<Barrel>();
    const BarrelTuning& bt = barrel->tuning();
    EXPECT_FLOAT_EQ(barrel->x, 308.0f);
    EXPECT_FLOAT_EQ(barrel->velocityX, bt.barrelSpeedX);
    EXPECT_FLOAT_EQ(barrel->velocityY, -bt.barrelSpeedY);
    EXPECT_FLOAT_EQ(barrel->gravity, bt.barrelGravity);
    EXPECT_TRUE(playing(barrel->sprite, "Roller/Right/Barrel"));
    roller->update(tn.recoverTime);
    roller->update(0.01);
    roller->update(0.0);
    EXPECT_EQ(roller->currentState, &roller->guard);
    EXPECT_EQ(countOf<Barrel>(), 1);

    EXPECT_EQ(strike(*roller), HurtResult::Killed);
    EXPECT_EQ(roller->currentState, &roller->dying);
    EXPECT_FALSE(roller->active);
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);
    roller->activate();
    EXPECT_EQ(roller->currentState, &roller->guard);
    EXPECT_TRUE(playing(roller->sprite, "Roller/Right/Idle"));
}

TEST_F(RollerTest, BarrelBouncesOnTheFloorWithinItsSpeedLimit) {
    floorAt(400.0f, 0.0f, 900.0f);
    Barrel* barrel = makeBarrel(300.0f, 399.5f, Facing::Right);
    const BarrelTuning& tn = barrel->tuning();
    barrel->velocityY = tn.barrelMaxSpeedY - 1.0f;
    barrel->update(0.01); // its fall speeds it past the limit, held there; the floor turns it up
    EXPECT_FLOAT_EQ(barrel->velocityY, -tn.barrelMaxSpeedY * tn.barrelBounce);
    EXPECT_FLOAT_EQ(barrel->y, 400.0f);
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
    const Case cases[] = {{4, -100.0f, -100.0f - push},
                          {4, 1.0f - top, -top},
                          {5, 100.0f, 100.0f + push},
                          {5, top - 1.0f, top}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        setTile(300.0f, 402.0f, c.type);
        Barrel* barrel = makeBarrel(300.0f, 400.0f, c.start < 0.0f ? Facing::Left : Facing::Right);
        barrel->velocityX = c.start;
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
    barrel->gravity = 0.0f;
    barrel->velocityY = 0.0f;
    for (int contact = 1; contact <= tn.maxWallBounces; ++contact) {
        for (int i = 0; i < 120 && barrel->wallBounces < contact; ++i)
            barrel->update(ftest::kStep);
        ASSERT_EQ(barrel->wallBounces, contact);
        EXPECT_FALSE(barrel->pendingRemoval);
    }
    EXPECT_EQ(barrel->facing, Facing::Left);
    EXPECT_TRUE(playing(barrel->sprite, "Roller/Left/Barrel"));
    for (int i = 0; i < 120 && !barrel->pendingRemoval; ++i)
        barrel->update(ftest::kStep);
    EXPECT_EQ(barrel->wallBounces, tn.maxWallBounces + 1);
    EXPECT_TRUE(barrel->pendingRemoval);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1);

    Barrel* old = makeBarrel(600.0f, 300.0f, Facing::Right);
    old->gravity = old->velocityY = old->velocityX = 0.0f;
    old->update(tn.lifetime);
    EXPECT_FALSE(old->pendingRemoval) << "its whole life is not beyond it";
    old->update(0.01);
    EXPECT_TRUE(old->pendingRemoval);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 2);
}

TEST_F(RollerTest, BarrelBurstsOnceWhenHitAndLeavesTheViewSilently) {
    Barrel* hit = makeBarrel(300.0f, 300.0f, Facing::Left);
    EXPECT_EQ(strike(*hit), HurtResult::Killed);
    EXPECT_EQ(strike(*hit), HurtResult::Killed);
    EXPECT_TRUE(hit->pendingRemoval);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1) << "one burst for two hits";

    Barrel* away = makeBarrel(300.0f, 300.0f, Facing::Right);
    scene->camera.position = {300.0f - 208.0f, 250.0f, 0.0f}; // its left edge on the view's
    away->velocityX = away->velocityY = away->gravity = 0.0f;
    away->update(0.0);
    EXPECT_TRUE(away->pendingRemoval);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1) << "no burst";
}

// A record is refused, naming why, when its sight would reach a negative way or its barrel fly
// without its raise and wind-up.
TEST(RollerRecord, TheOrderingsRefuseANegativeSightOrAnUnwarnedKick) {
    struct Case {
        void (*change)(RollerTuning&);
        const char* reason;
    };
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
