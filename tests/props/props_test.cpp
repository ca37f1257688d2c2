// Doors, checkpoint payphones and hero-figure tubes.
#include "tests/props/props_support.h"
#include "world/component.h"
#include "world/props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using PropTest = ptest::PropsTest;

// Builds map objects with text properties, spawns doors, payphones and tubes from them through the
// factory, and checks how name and properties choose the look. The helper works on its own copy of
// the object and returns it, so calls can be nested to set several properties. Later tests change
// the scene's lock, a prop or the player's progress, then run the world and read the sprite's name
// to see which animation has taken over.
Tilemap::MapObject withProperty(Tilemap::MapObject o, const std::string& key,
                                const std::string& text) {
    // Creates the property if the object lacks it and otherwise replaces its text.
    o.properties[key].text = text;
    return o;
}

TEST_F(PropTest, DoorsOpenInTheirColourAndSide) {
    struct Case {
        const char* name;
        const char* colour; // null: no "color" property
        Facing facing;
        const char* animation;
    };
    // Nothing but the exact name "Left" makes a left door; an empty name and "left" both face
    // right. Without a colour the door is blue.
    const Case cases[] = {
        {"Left", nullptr, Facing::Left, "Door/Blue/Left/Open"},
        {"Right", nullptr, Facing::Right, "Door/Blue/Right/Open"},
        {"", "Red", Facing::Right, "Door/Red/Right/Open"},
        {"left", "Green", Facing::Right, "Door/Green/Right/Open"},
        {"Left", "Yellow", Facing::Left, "Door/Yellow/Left/Open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        Tilemap::MapObject o = object(c.name, "Door", 160, 320, 16, 64);
        // A null colour leaves the property out altogether; it must not reach the helper, since a
        // std::string cannot be made from a null pointer.
        if (c.colour)
            o = withProperty(o, "color", c.colour);
        Door* door = spawnFromMap<Door>("Door", o);
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->facing, c.facing);
        EXPECT_FALSE(door->deactivateOffscreen);
        ASSERT_NE(door->sprite, nullptr);
        EXPECT_EQ(door->sprite->name, c.animation);
        EXPECT_NE(door->sprite->animation, nullptr) << "missing from the atlas";
        EXPECT_EQ(door->sprite->depth, 115);
        EXPECT_EQ(door->sprite->parent, static_cast<Transform*>(door));
    }
}

TEST_F(PropTest, ArenaLockClosesAndOpensEveryDoorAndTheDoorsSettle) {
    Door* left = spawnFromMap<Door>("Door", object("Left", "Door", 100, 320));
    Door* right =
        spawnFromMap<Door>("Door", withProperty(object("Right", "Door", 400, 320), "color", "Red"));
    // The arena lock reaches the doors through this list, so it is filled before the first lock
    // call. The scene's entities remain the owners.
    scene->doors = {left, right};

    // The new look is set inside the call, before the world has taken a step.
    scene->setArenaLock(true, false);
    EXPECT_EQ(left->sprite->name, "Door/Blue/Left/Closing");
    EXPECT_EQ(right->sprite->name, "Door/Red/Right/Closing");
    run(1.0);
    // A finished door stays drawn: the closing animation hands over to a held one.
    EXPECT_EQ(left->sprite->name, "Door/Blue/Left/Closed");
    EXPECT_NE(left->sprite->animation, nullptr);

    // Unlocking runs the same path backwards: Opening at once, then Open when that animation has
    // ended.
    scene->setArenaLock(false, false);
    EXPECT_EQ(left->sprite->name, "Door/Blue/Left/Opening");
    EXPECT_EQ(right->sprite->name, "Door/Red/Right/Opening");
    run(1.0);
    EXPECT_EQ(right->sprite->name, "Door/Red/Right/Open");
    EXPECT_NE(right->sprite->animation, nullptr);
}

TEST_F(PropTest, CheckpointPayphoneStandsOnTheBottomCentreAndLightsOnlyWhenAsked) {
    // The object spans 32 x 48 px from (100, 200), so its right and bottom edges are 132 and 248,
    // and the foot of the payphone is at x = 100 + 16 = 116.
    Checkpoint* post = spawnFromMap<Checkpoint>(
        "Checkpoint", object("Checkpoint", "Checkpoint", 100, 200, 32, 48));
    ASSERT_NE(post, nullptr);
    EXPECT_FLOAT_EQ(post->left, 100.0f);
    EXPECT_FLOAT_EQ(post->top, 200.0f);
    EXPECT_FLOAT_EQ(post->right, 132.0f);
    EXPECT_FLOAT_EQ(post->bottom, 248.0f);
    EXPECT_FALSE(post->deactivateOffscreen);
    ASSERT_NE(post->sprite, nullptr);
    EXPECT_EQ(post->sprite->parent, nullptr);
    EXPECT_FLOAT_EQ(post->sprite->getWorldX(), 116.0f);
    EXPECT_FLOAT_EQ(post->sprite->getWorldY(), 248.0f);
    EXPECT_EQ(post->sprite->depth, 105);
    EXPECT_EQ(post->sprite->name, "Payphone/Off");
    EXPECT_NE(post->sprite->animation, nullptr) << "missing from the atlas";

    // The play scene reactivating map actors (activation window, respawn) leaves it dark.
    Actor* asActor = post;
    // Through an Actor pointer this runs Actor's activate, not the checkpoint's function of the
    // same name. If the checkpoint's became an override, reactivation by the scene would light the
    // payphone.
    asActor->activate();
    EXPECT_EQ(post->sprite->name, "Payphone/Off");

    // Called on the checkpoint's own type, this is the request that lights it.
    post->activate();
    EXPECT_EQ(post->sprite->name, "Payphone/Activate");
    run(2.0);
    // Once lit it stays lit.
    EXPECT_NE(post->sprite->animation, nullptr);
    // Which lit look follows the activation is left open; it must be some payphone look other than
    // Off.
    EXPECT_NE(post->sprite->name.find("Payphone/"), std::string::npos);
    EXPECT_NE(post->sprite->name, "Payphone/Off");
}

TEST_F(PropTest, TubeLooksFollowSkinAndBrokenFlag) {
    struct Case {
        const char* skin;
        bool broken;
        const char* tank;
    };
    const Case cases[] = {
        {"Modern", false, "Tube/Idle"},
        {"Classic", true, "Tube/Broken"},
        {"", false, "Tube/Idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tank);
        Tilemap::MapObject o = withProperty(object("Tube", "Enemy", 200, 300), "skin", c.skin);
        // The flag arrives as the text "true"; tubes without the property are intact.
        if (c.broken)
            o = withProperty(o, "broken", "true");
        Tube* tube = spawnFromMap<Tube>("Tube", o);
        ASSERT_NE(tube, nullptr);
        EXPECT_EQ(tube->skin, c.skin);
        EXPECT_EQ(tube->broken, c.broken);
        EXPECT_EQ(tube->tubeSprite->name, c.tank);
        EXPECT_NE(tube->tubeSprite->animation, nullptr) << "missing from the atlas";
        EXPECT_EQ(tube->tubeSprite->depth, 1003);
        EXPECT_EQ(tube->figureSprite->depth, 1008);
        EXPECT_EQ(tube->tubeSprite->parent, static_cast<Transform*>(tube));
        EXPECT_EQ(tube->figureSprite->parent, static_cast<Transform*>(tube));
        // No figure is shown straight after spawning, whatever the skin; that is decided in the
        // updates.
        EXPECT_EQ(tube->figureSprite->animation, nullptr);
        // Checked as a range, from 0 up to but not including one full turn, because the test does
        // not fix the value.
        EXPECT_GE(tube->phase, 0.0);
        EXPECT_LT(tube->phase, 2.0 * std::numbers::pi);
    }
}

// The figure bobs at most about 3 px around its place; the place is 48 px lower while hidden.
TEST_F(PropTest, ClassicFigureWaitsForTheUnlockThenRisesOverThreeSeconds) {
    Tube* tube = spawnFromMap<Tube>(
        "Tube", withProperty(object("Tube", "Enemy", 200, 300), "skin", "Classic"));
    // Reads the height afresh on each call. It is relative to the tube, the figure's parent, so
    // the place is -16 when risen and -16 + 48 = 32 while hidden.
    const auto figureY = [&] { return tube->figureSprite->y; };

    run(2.0);
    EXPECT_FALSE(tube->figureShown);
    EXPECT_EQ(tube->figureSprite->animation, nullptr);
    EXPECT_NEAR(figureY(), -16.0f + 48.0f, 4.0f);

    // The unlock comes while the tube is already in the scene, so the tube has to look at the
    // progress again during its updates, not just when it is spawned.
    Settings::instance()->progress.set(ProgressFlag::ClassicSkin);
    step(1.0 / 60.0);
    EXPECT_TRUE(tube->figureShown);
    EXPECT_EQ(tube->figureSprite->name, "Zarnok/Classic/Bat/Right/Hurt");
    EXPECT_NE(tube->figureSprite->animation, nullptr) << "missing from the atlas";

    // Half of the three seconds leaves half of the 48 px, so the place is about -16 + 24 = 8. The
    // tolerance covers the bobbing and the step already taken since the unlock.
    run(1.5);
    EXPECT_NEAR(figureY(), -16.0f + 24.0f, 4.5f);
    // Brings the time since the unlock to about 3.1 s, just past the end of the rise.
    run(1.6);
    // Two seconds of steps catch the figure at many points of its bobbing, not at one lucky
    // moment.
    for (int i = 0; i < 120; ++i) {
        step(1.0 / 60.0);
        EXPECT_NEAR(figureY(), -16.0f, 4.0f);
    }
    // Started once, it plays on instead of being restarted.
    EXPECT_EQ(tube->figureSprite->name.rfind("Zarnok/Classic/", 0), 0u);
}

TEST_F(PropTest, ModernFigureIsShownAtOnceAndHeldOnItsFirstFrame) {
    Tube* tube = spawnFromMap<Tube>(
        "Tube", withProperty(object("Tube", "Enemy", 200, 300), "skin", "Modern"));
    // This skin has no figure, so its tube must stay empty however long it runs.
    Tube* empty = spawnFromMap<Tube>(
        "Tube", withProperty(object("Tube", "Enemy", 300, 300), "skin", "Western"));
    // Looking after every step for 1.5 s would catch an animation that moves on and returns to its
    // first frame. The first pass also shows that no unlock is needed, as the fixture clears the
    // progress.
    for (int i = 0; i < 90; ++i) {
        step(1.0 / 60.0);
        EXPECT_EQ(tube->figureSprite->name, "Zarnok/Modern/Bat/Right/Hurt");
        EXPECT_EQ(tube->figureSprite->frameIndex, 0);
    }
    EXPECT_TRUE(tube->figureShown);
    EXPECT_FALSE(empty->figureShown);
    EXPECT_EQ(empty->figureSprite->animation, nullptr);
}

TEST_F(PropTest, IntactTubesBubbleEveryTenthToSeventhTenthSecondAndBrokenOnesNever) {
    Tube* broken = spawnFromMap<Tube>(
        "Tube", withProperty(withProperty(object("Tube", "Enemy", 200, 300), "skin", "Modern"),
                             "broken", "true"));
    run(5.0);
    EXPECT_TRUE(scene->particles.particles.empty());
    // The next step sweeps the broken tube, so the bubbles counted below belong to the intact one.
    broken->pendingRemoval = true;

    Tube* tube = spawnFromMap<Tube>("Tube", object("Tube", "Enemy", 400, 300));
    const double dt = 1.0 / 60.0;
    std::vector<double> times;
    double now = 0.0;
    for (int i = 0; i < 60 * 20; ++i) {
        // A bubble is noticed by the list growing during a step. This works because the step
        // leaves existing particles alone: they neither move nor expire, as their starting values
        // checked at the end confirm.
        const std::size_t before = scene->particles.particles.size();
        step(dt);
        now += dt;
        ASSERT_LE(scene->particles.particles.size(), before + 1);
        if (scene->particles.particles.size() > before)
            times.push_back(now);
    }
    // Even with the longest gap, about 0.72 s, 20 s hold more than 20 bubbles. Stopping here also
    // protects the call to front() on an empty list.
    ASSERT_GE(times.size(), 20u);
    EXPECT_NEAR(times.front(), dt, 1e-9) << "the first bubble comes at once";
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double gap = times[i] - times[i - 1];
        EXPECT_GE(gap, 0.1 - 1e-9);
        // Bubbles appear on step boundaries, so a wait can be seen up to one step late but not
        // early: 0.105 s shows as 7 steps, about 0.117 s. That is why the upper limit alone is
        // widened by dt.
        EXPECT_LE(gap, 0.7 + dt + 1e-9);
    }
    // Rising from a 20 px line 4 px above the tube, between tank and figure.
    for (const Particle& p : scene->particles.particles) {
        // The 20 px line is centred on the tube, so a bubble starts at most 10 px to either side.
        EXPECT_GE(p.x, tube->x - 10.0f - 1e-3f);
        EXPECT_LE(p.x, tube->x + 10.0f + 1e-3f);
        EXPECT_FLOAT_EQ(p.y, tube->y - 4.0f);
        EXPECT_NEAR(p.vx, 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(p.vy, -40.0f);
        EXPECT_EQ(p.depth, 1006);
        EXPECT_FLOAT_EQ(p.lifetime, 1.0f);
        EXPECT_NE(p.animation, nullptr) << "Particles/Bubble missing from the atlas";
    }
}

} // namespace
