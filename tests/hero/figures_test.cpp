// The hero figures: which picture each shows by facing and skin, the riding figure's sway, and the
// flash beam that leaves once its one-shot animation has run out.
#include "tests/hero/player_fixture.h"

#include "hero/hero_figures.h"

#include <cmath>
#include <numbers>

namespace {

using htest::HeroTest;

// Runs one table over three figure classes. Each row holds a function that spawns the figure and
// one that fetches its sprite, so the loop can treat them all as Actor.
TEST_F(HeroTest, FiguresShowThePictureOfTheirFacingAndSkin) {
    struct Case {
        const char* what;
        std::function<Actor*()> make;
        std::function<Sprite*(Actor*)> spriteOf;
        const char* animation;
        int depth;
    };
    // The inner lambda copies the facing, because it runs later in the loop, when the parameter of
    // this call is gone.
    auto bike = [&](Facing f) {
        return [this, f] { return static_cast<Actor*>(play->spawn<BikeDummy>(10.0f, 20.0f, f)); };
    };
    auto rider = [&](Facing f, int skin) {
        return [this, f, skin] {
            return static_cast<Actor*>(play->spawn<PlayerDummy>(320.0f, 176.0f, f, skin));
        };
    };
    auto walker = [&](Facing f, int skin) {
        return [this, f, skin] {
            return static_cast<Actor*>(play->spawn<PlayerWalkDummy>(320.0f, 176.0f, f, skin));
        };
    };
    // The sprite is reached through the concrete class, so these casts must match the type that
    // the same row spawns.
    auto bikeSprite = [](Actor* a) { return static_cast<BikeDummy*>(a)->sprite; };
    auto riderSprite = [](Actor* a) { return static_cast<PlayerDummy*>(a)->sprite; };
    auto walkerSprite = [](Actor* a) { return static_cast<PlayerWalkDummy*>(a)->sprite; };
    // Skin 0 takes the Modern pictures, while 1 and 2 share the Classic ones. A bike with no
    // facing shows the right-hand picture.
    const Case cases[] = {
        {"bike left", bike(Facing::Left), bikeSprite, "Zarnok/Classic/Bike/Left/Idle", 101},
        {"bike right", bike(Facing::Right), bikeSprite, "Zarnok/Classic/Bike/Right/Idle", 101},
        {"bike none", bike(Facing::None), bikeSprite, "Zarnok/Classic/Bike/Right/Idle", 101},
        {"rider modern", rider(Facing::Right, 0), riderSprite, "Zarnok/Modern/Bike/Right/Ride", 50},
        {"rider classic left", rider(Facing::Left, 1), riderSprite, "Zarnok/Classic/Bike/Left/Ride",
         50},
        {"rider western", rider(Facing::Right, 2), riderSprite, "Zarnok/Classic/Bike/Right/Ride",
         50},
        {"walker modern left", walker(Facing::Left, 0), walkerSprite, "Zarnok/Modern/Bat/Left/Walk",
         50},
        {"walker western", walker(Facing::Right, 2), walkerSprite, "Zarnok/Classic/Bat/Right/Walk",
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actor* figure = c.make();
        Sprite* sprite = c.spriteOf(figure);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->name, c.animation);
        // The name alone does not prove that the picture exists, so the animation it resolved to
        // is checked as well.
        EXPECT_NE(sprite->animation, nullptr) << "missing from the atlas";
        EXPECT_EQ(sprite->depth, c.depth);
        EXPECT_EQ(sprite->owner, figure);
        EXPECT_EQ(sprite->parent, static_cast<Transform*>(figure));
        // The figures are spawned without entering a state.
        EXPECT_EQ(figure->currentState, nullptr);
    }
}

TEST_F(HeroTest, RidingFigureSwaysAboutItsPlace) {
    PlayerDummy* rider = play->spawn<PlayerDummy>(320.0f, 176.0f, Facing::Right, 0);
    const double twoPi = 2.0 * std::numbers::pi;
    rider->update(htest::kStep);
    // At state time 0: 16 cos(4 pi) + 32 cos(1.6 pi), about 25.9 px.
    EXPECT_NEAR(rider->sprite->x,
                16.0 * std::cos(4.0 * std::numbers::pi) + 32.0 * std::cos(1.6 * std::numbers::pi),
                1e-4);
    EXPECT_NEAR(rider->sprite->x, 25.9, 0.05);
    float lowest = rider->sprite->x, highest = rider->sprite->x;
    for (int i = 0; i < 60 * 30; ++i) {
        // Read before the update, because the sway is computed from the state time as it stood
        // before this step was added. The offset of 2 pi gives the 4 pi and 1.6 pi of the first
        // step.
        const double t = rider->stateTime + twoPi;
        rider->update(htest::kStep);
        EXPECT_NEAR(rider->sprite->x, 16.0 * std::cos(2.0 * t) + 32.0 * std::cos(0.8 * t), 1e-3);
        lowest = std::min(lowest, rider->sprite->x);
        highest = std::max(highest, rider->sprite->x);
    }
    // The two waves add up to at most 16 + 32 = 48 px either way. The limits of 30 below show that
    // the figure really swings to both sides.
    EXPECT_GE(lowest, -48.0f);
    EXPECT_LE(highest, 48.0f);
    EXPECT_LT(lowest, -30.0f);
    EXPECT_GT(highest, 30.0f);
    // Only the picture moves.
    EXPECT_EQ(rider->x, 320.0f);
    EXPECT_EQ(rider->y, 176.0f);
    EXPECT_EQ(rider->sprite->y, 0.0f);

    // The walking figure stands still unless its scene moves it.
    PlayerWalkDummy* walker = play->spawn<PlayerWalkDummy>(320.0f, 176.0f, Facing::Right, 0);
    for (int i = 0; i < 60; ++i)
        walker->update(htest::kStep);
    EXPECT_EQ(walker->sprite->x, 0.0f);
    EXPECT_EQ(walker->x, 320.0f);
}

TEST_F(HeroTest, FlashBeamLeavesWhenItsFlashHasRunOut) {
    PlayerFlashBeam* beam = play->spawn<PlayerFlashBeam>(40.0f, 60.0f);
    ASSERT_NE(beam->sprite, nullptr);
    EXPECT_EQ(beam->sprite->name, "FlashBeam/Flash");
    ASSERT_NE(beam->sprite->animation, nullptr) << "missing from the atlas";
    EXPECT_EQ(beam->sprite->depth, 101);
    EXPECT_EQ(beam->sprite->parent, static_cast<Transform*>(beam));
    // Length of one pass through the flash, in seconds: the number of frames times the time each
    // one stays.
    const double length =
        beam->sprite->animation->frames.size() * beam->sprite->animation->frameDuration;

    int steps = 0;
    // The cap of 600 steps ends the loop if the beam never asks to be removed.
    while (!beam->pendingRemoval && steps < 600) {
        // The scene is not run here, so the test steps both by hand, the sprite first: the beam
        // then judges the picture as it stands after this step.
        beam->sprite->update(htest::kStep);
        beam->update(htest::kStep);
        ++steps;
        if (!beam->pendingRemoval) {
            EXPECT_TRUE(beam->active);
        }
    }
    // The end can be noticed only on a whole step, hence the tolerance of two steps.
    EXPECT_NEAR(steps * htest::kStep, length, 2.0 * htest::kStep);
    EXPECT_FALSE(beam->active);
    // Leaving must mark the scene's list of active sprites as out of date, since the beam's sprite
    // no longer belongs in it.
    EXPECT_TRUE(play->activeByType[Sprite::TypeId].dirty);
    // After the purge the beam may be destroyed, so its pointer is compared below but not
    // dereferenced.
    play->purgeRemoved();
    for (const auto& entity : play->entities)
        EXPECT_NE(entity.get(), beam);

    // A beam whose picture cannot be shown leaves at its first step.
    PlayerFlashBeam* blank = play->spawn<PlayerFlashBeam>(40.0f, 60.0f);
    // The unknown name leaves the sprite without an animation, so there is no end of a flash to
    // wait for.
    blank->sprite->play("FlashBeam/NoSuchFlash", 0.0);
    blank->update(htest::kStep);
    EXPECT_TRUE(blank->pendingRemoval);
}

} // namespace
