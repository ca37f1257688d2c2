// The roller and its barrel: the direction property, noticing the hero, the kick cycle, and the
// barrel's rolling, bouncing, conveyors, bursts and silent exit.
#include "enemies/roller.h"
#include "tests/enemies/foes_fixture.h"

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
    const Case cases[] = {
        {300.0f, 240.0f, true, false}, // straight above at 160 px exactly
        {300.0f, 240.1f, true, true},  // within 160 px, whatever lies between
        {100.0f, 400.0f, false, true}, // level in front with a clear line
        {100.0f, 400.0f, true, false}, // the cell blocks the line
        {60.0f, 368.0f, false, false}, // 32 px above: outside the band
        {60.0f, 432.0f, false, true},  // 32 px below: inside the band
        {60.0f, 433.0f, false, false}, // below the band
        {520.0f, 400.0f, true, true},  // behind it: nothing is tested, it kicks all the same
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
    roller->update(0.5);
    roller->update(0.5);
    roller->update(0.0);
    ASSERT_EQ(roller->currentState, &roller->kick);
    EXPECT_TRUE(playing(roller->sprite, "Roller/Right/Kick"));
    roller->update(0.25);
    roller->update(0.25);
    roller->update(0.0);
    ASSERT_EQ(roller->currentState, &roller->recover);
    ASSERT_EQ(countOf<Barrel>(), 1);
    const Barrel* barrel = firstOf<Barrel>();
    EXPECT_FLOAT_EQ(barrel->x, 308.0f);
    EXPECT_FLOAT_EQ(barrel->velocityX, 100.0f);
    EXPECT_FLOAT_EQ(barrel->velocityY, -80.0f);
    EXPECT_FLOAT_EQ(barrel->gravity, 300.0f);
    EXPECT_TRUE(playing(barrel->sprite, "Roller/Right/Barrel"));
    roller->update(1.0);
    roller->update(0.6);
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
    barrel->velocityY = 199.0f;
    barrel->update(0.01); // 199 + 3 = 202, held at 200; the floor turns it up at half
    EXPECT_FLOAT_EQ(barrel->velocityY, -100.0f);
    EXPECT_FLOAT_EQ(barrel->y, 400.0f);
    barrel->velocityY = -300.0f;
    barrel->y = 300.0f;
    barrel->update(0.0);
    EXPECT_FLOAT_EQ(barrel->velocityY, -200.0f);
}

TEST_F(RollerTest, ConveyorsPushTheBarrelUpTo300) {
    struct Case {
        int type;
        float start, after;
    };
    const Case cases[] = {
        {4, -100.0f, -101.5f}, {4, -299.0f, -300.0f}, {5, 100.0f, 101.5f}, {5, 299.0f, 300.0f}};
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

TEST_F(RollerTest, BarrelTurnsAtWallsAndBurstsAtTheFourthContactOrWhenOld) {
    wallAt(200.0f, 300.0f, 399.0f); // cells 192..208
    wallAt(264.0f, 300.0f, 399.0f); // cells 256..272
    Barrel* barrel = makeBarrel(240.0f, 390.0f, Facing::Right);
    barrel->gravity = 0.0f;
    barrel->velocityY = 0.0f;
    for (int contact = 1; contact <= 3; ++contact) {
        for (int i = 0; i < 120 && barrel->wallBounces < contact; ++i)
            barrel->update(ftest::kStep);
        ASSERT_EQ(barrel->wallBounces, contact);
        EXPECT_FALSE(barrel->pendingRemoval);
    }
    EXPECT_EQ(barrel->facing, Facing::Left);
    EXPECT_TRUE(playing(barrel->sprite, "Roller/Left/Barrel"));
    for (int i = 0; i < 120 && !barrel->pendingRemoval; ++i)
        barrel->update(ftest::kStep);
    EXPECT_EQ(barrel->wallBounces, 4);
    EXPECT_TRUE(barrel->pendingRemoval);
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1);

    Barrel* old = makeBarrel(600.0f, 300.0f, Facing::Right);
    old->gravity = old->velocityY = old->velocityX = 0.0f;
    old->update(10.0);
    EXPECT_FALSE(old->pendingRemoval) << "10 s is not beyond its life";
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

} // namespace
