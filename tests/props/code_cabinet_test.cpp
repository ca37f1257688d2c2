// The code cabinet: the wall it knocks down, its reaction to the hero, and the two codes typed on
// the real input poll.
#include "hero/player.h"
#include "tests/props/props_support.h"
#include "world/code_cabinet.h"
#include "world/component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using A = InputAction;

// The codes, oldest press first.
const std::vector<InputAction> ClassicCode = {A::Left, A::Left,  A::Right,  A::Right, A::Down,
                                              A::Up,   A::Shoot, A::Attack, A::Jump};
// Eight presses against the nine above. The last press differs (Shoot here, Jump there), so one
// history of presses can never match both codes at once.
const std::vector<InputAction> StageSelectCode = {A::Down, A::Up,    A::Down,  A::Up,
                                                  A::Left, A::Right, A::Shoot, A::Shoot};

// The tests share one cabinet and one hero and drive them by hand: place the hero, press keys,
// step the scene, then compare the cabinet's state and sprite. Both raw pointers below only
// observe; the hero belongs to the scene's entity list.
class CodeCabTest : public ptest::PropsTest {
protected:
    void SetUp() override {
        ptest::PropsTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the code below would go on with a half-built scene.
        if (HasFatalFailure())
            return;
        // The cabinet's rectangle: (300, 200)-(340, 248).
        cab = spawnFromMap<CodeCab>("CodeCab", object("CodeCab", "Enemy", 300, 200, 40, 48));
        ASSERT_NE(cab, nullptr);
        // The hero stands far away; it is only a position here, so it never runs.
        auto hero = std::make_unique<Player>(object("Checkpoint", "Checkpoint", 0, 0, 16, 16), 0,
                                             Player::SpawnStand);
        hero->scene = scene.get();
        hero->active = false;
        // The raw pointer has to be taken before the move into the entity list, which leaves the
        // local unique_ptr null.
        player = hero.get();
        scene->player = player;
        scene->entities.push_back(std::move(hero));
        // Level with the cabinet's base but 250 px left of its left edge, so a test starts with
        // the hero outside.
        moveHero(50.0f, 248.0f);
    }

    void moveHero(float x, float y) {
        player->x = x;
        player->y = y;
    }
    // The presses alone fill the input history; the cabinet acts on a code in the scene step that
    // follows, so tests of unlocking step once after this call.
    void enterCode(const std::vector<InputAction>& code) {
        for (InputAction action : code)
            press(action);
    }
    State* current() const { return cab->currentState; }
    // These three tie the tests to the order of the cabinet's state array: countdown, waiting,
    // engaged. Reordering the array means changing the indices here.
    State* countdown() { return &cab->states[0]; }
    State* waiting() { return &cab->states[1]; }
    State* engaged() { return &cab->states[2]; }
    ProgressRecord& flags() { return Settings::instance()->progress; }

    CodeCab* cab = nullptr;
    Player* player = nullptr;
};

TEST_F(CodeCabTest, StandsOnItsRectangleAndStartsCountingDown) {
    EXPECT_FLOAT_EQ(cab->left, 300.0f);
    EXPECT_FLOAT_EQ(cab->top, 200.0f);
    EXPECT_FLOAT_EQ(cab->right, 340.0f);
    EXPECT_FLOAT_EQ(cab->bottom, 248.0f);
    // The position is the middle of the bottom edge: x = (300 + 340) / 2, y = 248.
    EXPECT_FLOAT_EQ(cab->x, 320.0f);
    EXPECT_FLOAT_EQ(cab->y, 248.0f);
    EXPECT_FALSE(cab->deactivateOffscreen);
    EXPECT_EQ(cab->facing, Facing::Right);
    EXPECT_EQ(current(), countdown());
    ASSERT_NE(cab->sprite, nullptr);
    EXPECT_EQ(cab->sprite->name, "Cabinet/Right/Inactive");
    EXPECT_EQ(cab->sprite->depth, 101);
    for (const char* name : {"Cabinet/Right/Inactive", "Cabinet/Left/Activate",
                             "Cabinet/Right/Activate", "Cabinet/Right/Deactivate"})
        EXPECT_NE(atlas->getAnimation(name), nullptr) << name;

    cab->facing = Facing::Left;
    cab->playAnimation("Activate");
    EXPECT_EQ(cab->sprite->name, "Cabinet/Left/Activate");
    // There is no animation to show for this facing, so the call must leave the sprite on the one
    // it already has.
    cab->facing = Facing::None;
    cab->playAnimation("Deactivate");
    EXPECT_EQ(cab->sprite->name, "Cabinet/Left/Activate");
}

TEST_F(CodeCabTest, HeroIsInsideBetweenTheSidesAndDownToTheBottomEdge) {
    struct Case {
        float x, y;
        bool inside;
    };
    // The hero's x and y are tested as a point. Left, right and top edges are excluded but the
    // bottom one is included, or a hero whose y equals the cabinet's base of 248 would never count
    // as inside.
    const Case cases[] = {
        {320.0f, 248.0f, true},   // on the bottom edge
        {300.0f, 230.0f, false},  // on the left edge
        {300.01f, 230.0f, true},  //
        {340.0f, 230.0f, false},  // on the right edge
        {320.0f, 200.0f, false},  // on the top edge
        {320.0f, 248.01f, false}, // below
    };
    for (const Case& c : cases) {
        moveHero(c.x, c.y);
        EXPECT_EQ(cab->heroInside(), c.inside) << c.x << ", " << c.y;
    }
}

TEST_F(CodeCabTest, AFinishedGameBlowsTheWallAwayAfterFourSeconds) {
    // Set after the cabinet has spawned, so this also relies on the flag being read later than the
    // spawn.
    flags().set(ProgressFlag::GameCompleted);
    // The layer is hidden rather than removed, so this pointer still serves after the blast.
    const Tilemap::Layer* wall = scene->tilemap->findLayer("Wall");
    run(4.0);
    EXPECT_EQ(current(), countdown());
    EXPECT_TRUE(wall->visible);
    EXPECT_TRUE(scene->particles.particles.empty());

    run(0.1);
    EXPECT_EQ(current(), waiting());
    EXPECT_FALSE(wall->visible);
    // Six explosions up a 96 px line over (400, 592), staggered over the burst.
    const auto& blasts = scene->particles.particles;
    ASSERT_EQ(blasts.size(), 6u);
    for (std::size_t i = 0; i < blasts.size(); ++i) {
        SCOPED_TRACE(i);
        // The line runs from 640 up to 544 in steps of 96 / 6 = 16, so the sixth blast sits at 560
        // and the top end is not reached.
        EXPECT_NEAR(blasts[i].y, 640.0f - 16.0f * static_cast<float>(i), 1e-3f);
        const float side = std::fabs(blasts[i].x - 400.0f);
        EXPECT_GE(side, 3.0f - 1e-3f);
        EXPECT_LE(side, 6.0f + 1e-3f);
        // The starts are spread as negative ages: 0 for the first, -0.05 for i = 3, about -0.083
        // for the last.
        EXPECT_NEAR(blasts[i].age, -0.1f * static_cast<float>(i) / 6.0f, 1e-5f);
        EXPECT_TRUE(blasts[i].flags & Particle::Animate);
        EXPECT_NE(blasts[i].animation, nullptr);
    }
}

TEST_F(CodeCabTest, WithoutAFinishedGameTheWallStaysAndNoCodeCounts) {
    // The countdown ends in the waiting state with or without the flag; only the wall's fate
    // depends on it.
    run(5.0);
    EXPECT_EQ(current(), waiting());
    EXPECT_TRUE(scene->tilemap->findLayer("Wall")->visible);
    EXPECT_TRUE(scene->particles.particles.empty());

    moveHero(320.0f, 248.0f);
    step(1.0 / 60.0);
    EXPECT_EQ(current(), engaged());
    EXPECT_EQ(cab->sprite->name, "Cabinet/Right/Activate");
    enterCode(ClassicCode);
    // Each code gets its own step, because the presses of the second would push the first out of
    // the window before the cabinet looked.
    step(1.0 / 60.0);
    enterCode(StageSelectCode);
    step(1.0 / 60.0);
    EXPECT_FALSE(flags().has(ProgressFlag::ClassicSkin));
    EXPECT_FALSE(flags().has(ProgressFlag::StageSelect));

    moveHero(400.0f, 248.0f);
    step(1.0 / 60.0);
    EXPECT_EQ(current(), waiting());
    EXPECT_EQ(cab->sprite->name, "Cabinet/Right/Deactivate");
}

TEST_F(CodeCabTest, AMissingWallLayerStillExplodes) {
    flags().set(ProgressFlag::GameCompleted);
    // With the layer gone from the map the lookup finds nothing to hide, and the explosions and
    // the state change must not depend on it.
    scene->tilemap->layers.erase("Wall");
    run(4.1);
    EXPECT_EQ(current(), waiting());
    EXPECT_EQ(scene->particles.particles.size(), 6u);
}

TEST_F(CodeCabTest, CodesTypedInFrontOfTheCabinetUnlockAndAreSaved) {
    flags().set(ProgressFlag::GameCompleted);
    run(4.1);
    moveHero(320.0f, 240.0f);
    step(1.0 / 60.0);
    ASSERT_EQ(current(), engaged());

    enterCode(ClassicCode);
    step(1.0 / 60.0);
    EXPECT_TRUE(flags().has(ProgressFlag::ClassicSkin));
    EXPECT_FALSE(flags().has(ProgressFlag::StageSelect));
    EXPECT_EQ(cab->sprite->name, "Cabinet/Right/Activate");
    // Entering already played Activate, so the name alone says little; frame 0 checks that the
    // light stands at its beginning after the code.
    EXPECT_EQ(cab->sprite->frameIndex, 0);
    ProgressRecord saved;
    const std::string misc = getFile("misc");
    // The saved file is the record's raw bytes. A longer file would overrun the array in the copy
    // below, hence a fatal check.
    ASSERT_EQ(misc.size(), sizeof saved.bytes);
    std::copy(misc.begin(), misc.end(), saved.bytes);
    EXPECT_TRUE(saved.checkValid());
    EXPECT_TRUE(saved.has(ProgressFlag::ClassicSkin));

    enterCode(StageSelectCode);
    step(1.0 / 60.0);
    EXPECT_TRUE(flags().has(ProgressFlag::StageSelect));
    std::copy_n(getFile("misc").begin(), sizeof saved.bytes, saved.bytes);
    EXPECT_TRUE(saved.has(ProgressFlag::StageSelect));
}

TEST_F(CodeCabTest, WithEverythingUnlockedEnteringOnlyLightsTheCabinet) {
    flags().set(ProgressFlag::GameCompleted);
    flags().set(ProgressFlag::ClassicSkin);
    flags().set(ProgressFlag::StageSelect);
    run(4.1);
    moveHero(320.0f, 240.0f);
    step(1.0 / 60.0);
    EXPECT_EQ(cab->sprite->name, "Cabinet/Right/Activate");
    run(1.0);
    const std::string settled = cab->sprite->name;
    // If the light had not moved on to another animation by now, the comparison after the codes
    // could not tell a replay from no change.
    EXPECT_NE(settled, "Cabinet/Right/Activate");
    enterCode(ClassicCode);
    step(1.0 / 60.0);
    enterCode(StageSelectCode);
    step(1.0 / 60.0);
    EXPECT_EQ(cab->sprite->name, settled) << "no code replays the light";
    // Setting flags directly writes no file, so an empty one shows that the cabinet did not save
    // either.
    EXPECT_TRUE(getFile("misc").empty()) << "nothing new to save";
}

TEST_F(CodeCabTest, OnlyTheLastPressesCountAndChordsBreakAStep) {
    // The matchers are called straight on the input history here; the cabinet and its states play
    // no part.
    const PlayerInput& input = Input::instance().players[0];
    const int up = Input::defaultKeyBinding(static_cast<int>(A::Up)).scancode;
    const int pause = Input::defaultKeyBinding(static_cast<int>(A::Pause)).scancode;

    enterCode(ClassicCode);
    EXPECT_TRUE(matchesClassicCode(input));
    EXPECT_TRUE(matchesClassicCode()) << "player 0 is the one checked";
    EXPECT_FALSE(matchesStageSelectCode(input));

    // The last nine presses now end in Jump, Jump where the code ends in Attack, Jump.
    press(A::Jump); // one more press moves the window
    EXPECT_FALSE(matchesClassicCode(input));

    // A step pressed while Up is held records both bits (the step before it was Up itself, so
    // only this one is disturbed).
    for (std::size_t i = 0; i < ClassicCode.size(); ++i)
        press(ClassicCode[i],
              i == 6 ? std::initializer_list<int>{up} : std::initializer_list<int>{});
    // Index 6 is Shoot, recorded here together with Up. A step must equal its action exactly
    // within the low eight bits, so containing it is not enough.
    EXPECT_FALSE(matchesClassicCode(input));

    // Pause (above the low eight bits) held all along does not disturb the code.
    hold({pause});
    for (InputAction action : StageSelectCode)
        press(action, {pause});
    EXPECT_TRUE(matchesStageSelectCode(input));
    EXPECT_FALSE(matchesClassicCode(input));
}

} // namespace
