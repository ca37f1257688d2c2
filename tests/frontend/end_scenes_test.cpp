// The between-stage scene and the end sequence: the hero figure's ride or walk with its camera,
// prompt and wipe timing and the start of the next stage; the credits' roll, cast and
// hold-to-continue; the ending's dragging dog; the recap's times, deaths and completion and its
// return to the title; and the whole sequence queued as the last stage queues it.
#include "frontend/credits_scene.h"
#include "frontend/end_scene_support.h"
#include "frontend/ending_scene.h"
#include "frontend/interstitial_scene.h"
#include "frontend/loading_scene.h"
#include "frontend/recap_scene.h"
#include "frontend/stage_tables.h"
#include "frontend/title_scenes.h"
#include "hero/hero_figures.h"
#include "play/gameplay_scene.h"
#include "tests/frontend/frontend_fixture.h"
#include "world/component.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using fetest::kAccept;
using fetest::kCancel;
using fetest::kStart;

// Exercises the scenes between and after the stages, partly by stepping the whole scene stack and
// partly by calling their static table and formatting functions. A default step is a sixtieth of a
// second, so step counts stand for times: 30 steps are half a second, and counts such as 119 and
// 121 fall just either side of two seconds. Each fixture test starts with an empty stack and a
// fresh run. Tests hold shared pointers to the scenes they push, which keeps those scenes readable
// after they leave the stack.
class EndScenesTest : public fetest::FrontendTest {
protected:
    void SetUp() override {
        fetest::FrontendTest::SetUp();
        clearStack();
        game->resetRunState();
        savedSkin = Settings::instance()->skin;
    }
    void TearDown() override {
        Settings::instance()->skin = savedSkin;
        fetest::FrontendTest::TearDown();
    }

    // Held keys stay down for every step until released.
    void hold(int scancode) { keyboard.keys[scancode] = 1; }
    void release(int scancode) { keyboard.keys[scancode] = 0; }

    // Searches from the bottom of the stack and gives the first LoadingScene, or null when there
    // is none. The stack owns the result, so the pointer must not be used after steps that let the
    // loading scene finish.
    LoadingScene* loading() const {
        for (const auto& scene : game->sceneManager.scenes)
            if (auto* l = dynamic_cast<LoadingScene*>(scene.get()))
                return l;
        return nullptr;
    }

    // The skin as it stood before the test. Settings is a single shared instance, so a skin
    // changed by one test would otherwise carry over into the next.
    int savedSkin = 0;
};

// --- Shared rules ------------------------------------------------------------------------------

TEST(HoldToContinue, FillsInOneSecondAndDrainsFourTimesAsFast) {
    // The timer belongs to the caller and is changed in place; the return value says whether the
    // hold is complete. Reaching 1.0 is not enough, so the fifth quarter second is the first to
    // return true.
    double timer = 0.0;
    // Quarter seconds add up exactly: 1.0 itself is not yet enough.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(endscene::stepHoldTimer(timer, 0.25, true)) << i;
    EXPECT_EQ(timer, 1.0);
    EXPECT_TRUE(endscene::stepHoldTimer(timer, 0.25, true));

    timer = 0.5;
    // Draining runs at four times the step: 0.5 - 4 * 0.0625 = 0.25. The next drain would take off
    // a full 1.0 and is stopped at zero.
    EXPECT_FALSE(endscene::stepHoldTimer(timer, 0.0625, false));
    EXPECT_EQ(timer, 0.25);
    EXPECT_FALSE(endscene::stepHoldTimer(timer, 0.25, false));
    EXPECT_EQ(timer, 0.0); // never below zero
    EXPECT_FALSE(endscene::stepHoldTimer(timer, 0.25, false));
    EXPECT_EQ(timer, 0.0);
}

TEST_F(EndScenesTest, PromptGlyphFollowsTheBindingSwapAndLayout) {
    PlayerInput& player = Input::instance().players[currentPlayer];
    player.padBindings[static_cast<int>(InputAction::MenuAccept)].button = 2;
    player.padBindings[static_cast<int>(InputAction::MenuCancel)].button = 1;
    // With the swap on, "accept" shows the cancel binding, so button 1 gives column 1. The row is
    // the layout, and the bad layout 7 falls back to row 0. Buttons -1 and 40 have no picture and
    // give cell 0, 0.
    const struct {
        const char* name;
        bool swapped;
        int layout;
        int acceptButton;
        glm::ivec2 cell;
    } cases[] = {
        {"accept", false, 0, 2, {2, 0}},  {"accept", true, 1, 2, {1, 1}},
        {"cancel", false, 2, 2, {0, 2}},  {"accept", false, 7, 2, {2, 0}},  // bad layout byte
        {"accept", false, 0, -1, {0, 0}}, {"accept", false, 0, 40, {0, 0}}, // off the picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << c.swapped << c.layout << c.acceptButton);
        player.swapConfirmCancel = c.swapped;
        player.buttonLayout = static_cast<std::uint8_t>(c.layout);
        // The accept button is set anew for each case, while the cancel button stays at 1 from the
        // set-up above.
        player.padBindings[static_cast<int>(InputAction::MenuAccept)].button = c.acceptButton;
        EXPECT_EQ(endscene::glyphCell(c.name, 17), c.cell);
    }
}

// --- Between-stage scene -----------------------------------------------------------------------

TEST_F(EndScenesTest, InterstitialRidesOrWalksByDestination) {
    // Of the destinations tried here, stage 6 alone uses the walking figure, with its own map,
    // music and slower speed.
    const struct {
        int stage;
        bool walks;
        const char* map;
        const char* music;
        float speed;
    } cases[] = {
        {3, false, "maps/loading.lua", "music/loading.wav", 200.0f},
        {1, false, "maps/loading.lua", "music/loading.wav", 200.0f},
        {6, true, "maps/loading2.lua", "music/loading_2.wav", 90.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        clearStack();
        auto scene = game->sceneManager.pushScene<InterstitialScene>(c.stage, 1);
        EXPECT_STREQ(scene->loadingMapPath(), c.map);
        ASSERT_TRUE(scene->map) << "the loading map did not load";
        ASSERT_TRUE(scene->music);
        EXPECT_EQ(scene->music->sound->name, c.music);
        EXPECT_EQ(scene->music->state, SoundInstance::Playing);
        EXPECT_TRUE(scene->music->looping);

        ASSERT_NE(scene->heroFigure, nullptr);
        EXPECT_EQ(dynamic_cast<PlayerWalkDummy*>(scene->heroFigure) != nullptr, c.walks);
        EXPECT_EQ(dynamic_cast<PlayerDummy*>(scene->heroFigure) != nullptr, !c.walks);
        EXPECT_EQ(scene->heroFigure->facing, Facing::Right);
        EXPECT_EQ(scene->heroFigure->y, 176.0f);

        // The expected position is summed step by step in float, so that it gathers rounding much
        // as a moving figure does. In 45 steps (0.75 s) the ride covers 150 px, from 320 to about
        // 470, and the walk 67.5 px. The first half second of that is the wipe-on, so the figure
        // already moves during it.
        float expected = 320.0f;
        for (int i = 0; i < 45; ++i) {
            step();
            expected += static_cast<float>(fetest::kStep) * c.speed;
        }
        EXPECT_FLOAT_EQ(scene->heroFigure->x, expected);
        // The camera keeps the figure mid-screen, on whole pixels; y stays on the view centre.
        EXPECT_EQ(scene->camera.position.x, std::round(scene->heroFigure->x));
        EXPECT_EQ(scene->camera.position.y, 112.0f);
    }
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

TEST_F(EndScenesTest, InterstitialWipesOnShowsThePromptAndStartsTheNextStage) {
    auto scene = game->sceneManager.pushScene<InterstitialScene>(3, 0);
    auto& stack = game->sceneManager.scenes;

    // The wipe-on takes half a second; input is taken only once it is over.
    steps(29);
    EXPECT_EQ(scene->state, qel::SceneState::TransitionOn);
    tap(kAccept);
    EXPECT_FALSE(scene->exiting);
    step();
    EXPECT_EQ(scene->state, qel::SceneState::Active);

    // The prompt waits three seconds from the first update, but a press need not wait for it.
    EXPECT_GT(scene->promptTimer, 0.0);
    tap(kStart);
    EXPECT_TRUE(scene->exiting);
    LoadingScene* next = loading();
    ASSERT_NE(next, nullptr);
    // The next stage is only queued at this point; it reaches the stack once the loading scene has
    // done its work.
    ASSERT_EQ(next->queue.size(), 1u);
    auto* play = dynamic_cast<GameplayScene*>(next->queue[0].get());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->mapName, "maps/sewer.lua");
    // The checkpoint is 1 although the scene was built with 0 as its second argument.
    EXPECT_EQ(play->checkpointIndex, 1);

    // The wipe-off takes half a second too; the music stops as the scene leaves.
    steps(27);
    // The steps are split so that 27 are still inside the 30 of the wipe and 5 more are past its
    // end.
    EXPECT_EQ(scene->state, qel::SceneState::TransitionOff);
    EXPECT_EQ(scene->manager, &game->sceneManager);
    steps(5);
    // A scene taken off the stack loses its manager. The test's own shared pointer keeps the
    // object alive for this check and the one on the music.
    EXPECT_EQ(scene->manager, nullptr);
    EXPECT_EQ(scene->music->state, SoundInstance::Stopped);
    steps(3);
    ASSERT_EQ(stack.size(), 1u);
    // Comparing addresses shows that the very object that was queued is now on the stack, not a
    // second one built later.
    EXPECT_EQ(stack.back().get(), play);
}

TEST_F(EndScenesTest, InterstitialPromptTimerAndUnfocusedWindow) {
    auto scene = game->sceneManager.pushScene<InterstitialScene>(2, 0);
    steps(60);
    // Three seconds less the 60 steps taken, which include the wipe-on, leaves 2.0.
    EXPECT_NEAR(scene->promptTimer, 2.0, 1e-9);

    // Without the focus nothing moves, not even the wipe.
    game->hasFocus = false;
    const float x = scene->heroFigure->x;
    const float cameraX = scene->camera.position.x;
    steps(120);
    EXPECT_EQ(scene->heroFigure->x, x);
    EXPECT_EQ(scene->camera.position.x, cameraX);
    EXPECT_NEAR(scene->promptTimer, 2.0, 1e-9);

    game->hasFocus = true;
    // One step more than the two seconds left, so rounding in the summed steps cannot leave a
    // remainder. The timer must then stand at exactly zero, not below it.
    steps(121);
    EXPECT_EQ(scene->promptTimer, 0.0);
    EXPECT_GT(scene->heroFigure->x, x);
}

TEST_F(EndScenesTest, InterstitialShowsTheDestinationLayerOfTheLoadingMap) {
    // A loading map of our own with a hidden layer for stage 4 only.
    std::filesystem::create_directories(writeDir() / "maps");
    // The layer carries the stage number as its name and is stored hidden, so it can become
    // visible only if the scene turns it on.
    const std::string layer = [](const char* name) {
        return std::string("{ type = \"tilelayer\", id = 1, name = \"") + name +
               "\", x = 0, y = 0, width = 2, height = 2, visible = false, opacity = 1, "
               "offsetx = 0, offsety = 0, properties = {}, encoding = \"base64\", "
               "data = \"AAAAAAAAAAAAAAAAAAAAAA==\" }";
    }("4");
    putFile("maps/loading.lua", "return { version = \"1.10\", orientation = \"orthogonal\", "
                                "width = 2, height = 2, tilewidth = 16, tileheight = 16, "
                                "properties = {}, tilesets = {}, layers = { " +
                                    layer + " } }\n");

    // Building the scene is enough here: the constructor loads the map and shows the layer, so
    // nothing is pushed or stepped.
    auto toFour = std::make_shared<InterstitialScene>(4, 0);
    ASSERT_TRUE(toFour->map);
    ASSERT_NE(toFour->map->findLayer("4"), nullptr);
    EXPECT_TRUE(toFour->map->findLayer("4")->visible);

    // Another destination leaves the stored visibility alone (the map is shared).
    toFour->map->findLayer("4")->visible = false;
    auto toTwo = std::make_shared<InterstitialScene>(2, 0);
    ASSERT_TRUE(toTwo->map);
    EXPECT_FALSE(toTwo->map->findLayer("4")->visible);
}

// Both ends are limited to the table: 7 gives the last map and -1 the first, while 5 is in range
// and is taken as it is.
TEST_F(EndScenesTest, InterstitialTakesAnOutOfRangeStageAsTheNearestOne) {
    EXPECT_EQ(InterstitialScene(7, 0).nextStageMap(), "office");
    EXPECT_EQ(InterstitialScene(-1, 0).nextStageMap(), "intro");
    EXPECT_EQ(InterstitialScene(5, 0).nextStageMap(), "mansion");
}

// --- Credits -----------------------------------------------------------------------------------

TEST(CreditsTables, RollAndCastHaveTheirShape) {
    const auto lines = CreditsScene::creditLines();
    // This has to be an ASSERT, because index 196 is read below and would be out of range in a
    // shorter roll.
    ASSERT_EQ(lines.size(), 197u);
    int empty = 0;
    for (std::string_view line : lines)
        empty += line.empty();
    EXPECT_EQ(empty, 35);
    EXPECT_EQ(lines[196], "THANK YOU FOR PLAYING.");
    EXPECT_EQ(CreditsScene::castRecords().size(), 27u);
    // The last of the cast appears at 165 s and stays for 8 s, so the parade is over at 173 s.
    EXPECT_EQ(CreditsScene::castRecords().back().appearTime + CreditsScene::kCastStay, 173.0);
}

TEST(CreditsTables, RollPositionsAndShades) {
    // The visible range never reaches the closing line, whatever the scroll.
    for (double scroll : {0.0, 319.0, 320.0, 2000.0, 3999.0, 4060.0, 4300.0, 1e7}) {
        SCOPED_TRACE(scroll);
        EXPECT_LE(CreditsScene::lastVisibleLine(scroll), 196u);
    }
    EXPECT_EQ(CreditsScene::firstVisibleLine(400.0), 4u);
    EXPECT_EQ(CreditsScene::lastVisibleLine(400.0), 20u);
    // Lines enter below the screen and stop moving at 4060 px.
    EXPECT_EQ(CreditsScene::lineY(0, 0.0), 244.0f);
    EXPECT_EQ(CreditsScene::lineY(195, 4060.0), CreditsScene::lineY(195, 5000.0));
    // The shade depends on the line's height alone. It is darkest at the top edge and above,
    // brightens in bands, and is full white from 40 px down.
    const struct {
        float y;
        std::uint32_t colour;
    } shades[] = {{-5.0f, 0xFF191414}, {0.0f, 0xFF191414},  {8.0f, 0xFF515151},
                  {20.0f, 0xFF797979}, {24.0f, 0xFFB2B2B2}, {39.0f, 0xFFEBEBEB},
                  {40.0f, 0xFFFFFFFF}, {200.0f, 0xFFFFFFFF}};
    for (const auto& s : shades)
        EXPECT_EQ(CreditsScene::lineColour(s.y), s.colour) << s.y;
    // The closing line rises from the bottom edge and stops mid-screen.
    EXPECT_EQ(CreditsScene::closingLineY(3940.0), 224.0f);
    // The closing line rises one pixel for each pixel of scroll: 224 - (4000 - 3940) = 164. It
    // reaches 112 at scroll 4052 and stays there.
    EXPECT_EQ(CreditsScene::closingLineY(4000.0), 164.0f);
    EXPECT_EQ(CreditsScene::closingLineY(4052.0), 112.0f);
    EXPECT_EQ(CreditsScene::closingLineY(9000.0), 112.0f);
}

TEST(CreditsTables, CastFadesInAndOut) {
    // A cast member due at 15 s fades in over one second and fades out over the last of its eight.
    // Halfway through either fade, 255 * 0.5 is cut to 127, or 0x7F. Alpha and colour are scaled
    // together, so all four bytes are equal.
    const struct {
        double elapsed;
        std::uint32_t colour;
    } cases[] = {{15.0, 0x00000000}, {15.5, 0x7F7F7F7F}, {16.0, 0xFFFFFFFF},
                 {20.0, 0xFFFFFFFF}, {22.5, 0x7F7F7F7F}, {23.0, 0x00000000}};
    for (const auto& c : cases)
        EXPECT_EQ(CreditsScene::castColour(15.0, c.elapsed), c.colour) << c.elapsed;
}

TEST_F(EndScenesTest, EveryAnimationTheEndScenesPlayIsInTheAtlas) {
    auto atlas = game->content.get<qel::Atlas>("sprites/sprites.atlas");
    ASSERT_TRUE(atlas);
    // The dog's names are written out here, while the hero and cast names come from the scenes'
    // own functions and tables. A new cast record is therefore checked without a change to this
    // test.
    std::vector<std::string> names = {"Dog/Left/DragLoop", "Dog/Left/Standing", "Dog/Left/Wag"};
    for (int skin = 0; skin < 3; ++skin)
        names.push_back(EndingEntity::heroAnimation(skin));
    for (const CreditsScene::CastRecord& record : CreditsScene::castRecords()) {
        names.emplace_back(record.firstAnimation);
        // The second animation is optional; an empty name means that the record has just one.
        if (!record.secondAnimation.empty())
            names.emplace_back(record.secondAnimation);
    }
    for (const std::string& name : names)
        EXPECT_NE(atlas->getAnimation(name), nullptr) << name;
}

TEST_F(EndScenesTest, CreditsPlayMusicOnceAndParadeTheCast) {
    auto credits = game->sceneManager.pushScene<CreditsScene>();
    ASSERT_TRUE(credits->music);
    EXPECT_EQ(credits->music->sound->name, "music/credits.wav");
    EXPECT_EQ(credits->music->state, SoundInstance::Playing);
    EXPECT_FALSE(credits->music->looping);
    // The count must hold before cast[0] and cast[16] are read further down.
    ASSERT_EQ(credits->cast.size(), 27u);
    for (const CreditsScene::CastEntry& entry : credits->cast)
        EXPECT_FALSE(entry.sprite->visible);

    steps(30);
    // Half a second moves the roll by 10 px, so it runs at 20 px a second.
    EXPECT_NEAR(credits->scroll, 10.0, 1e-9);
    EXPECT_NEAR(credits->elapsed, 0.5, 1e-9);

    // Jump to just before the rat's second animation is due.
    credits->elapsed = 17.98;
    Sprite* rat = credits->cast[0].sprite;
    Sprite* fly = credits->cast[16].sprite;
    step();
    EXPECT_TRUE(rat->visible);
    EXPECT_FALSE(fly->visible);
    EXPECT_EQ(rat->name, "Rat/Right/Walk");
    EXPECT_EQ(rat->x, 270.0f);
    EXPECT_EQ(rat->y, 80.0f);
    step();
    EXPECT_EQ(rat->name, "Rat/Right/Idle");
    // Started once: it is not restarted on later steps.
    steps(3);
    EXPECT_EQ(rat->frameIndex, 0);
    // The step that switches the animation leaves its frame time at zero, so three further steps
    // give three step lengths. Restarting it on each step would keep this value near zero.
    EXPECT_NEAR(rat->frameTime, 3 * fetest::kStep, 1e-6);
    EXPECT_EQ(rat->name, "Rat/Right/Idle");

    // Past its eight seconds it goes.
    credits->elapsed = 23.0;
    step();
    EXPECT_FALSE(rat->visible);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

TEST_F(EndScenesTest, CreditsLeaveOnlyOnAHeldConfirm) {
    auto credits = game->sceneManager.pushScene<CreditsScene>();
    step();
    // A tap does not end it, and the bar drains when it is let go.
    tap(kAccept);
    EXPECT_FALSE(credits->exiting);
    EXPECT_EQ(credits->holdTimer, 0.0);

    // Accept, start and cancel all fill the same timer. Each round ends with the timer at zero, so
    // the next key starts from nothing.
    for (int key : {kAccept, kStart, kCancel}) {
        SCOPED_TRACE(key);
        hold(key);
        // Quarter-second steps add up exactly, so the timer can be held at 1.0, the last value
        // that does not yet leave.
        for (int i = 0; i < 4; ++i)
            step(0.25);
        EXPECT_EQ(credits->holdTimer, 1.0);
        EXPECT_FALSE(credits->exiting);
        release(key);
        step(0.0625);
        // One sixteenth of a second after release, 1.0 - 4 * 0.0625 = 0.75 is left.
        EXPECT_EQ(credits->holdTimer, 0.75);
        step(0.25);
        EXPECT_EQ(credits->holdTimer, 0.0);
    }

    hold(kAccept);
    for (int i = 0; i < 5; ++i)
        step(0.25);
    EXPECT_TRUE(credits->exiting);
    EXPECT_EQ(credits->music->state, SoundInstance::Stopped);
    release(kAccept);
    // The credits are gone after a single step, with no long wipe such as the ending has.
    step();
    EXPECT_TRUE(game->sceneManager.scenes.empty());
}

// --- Ending ------------------------------------------------------------------------------------

TEST_F(EndScenesTest, EndingDogDragsTheHeroInSixteenPullsThenWags) {
    // The scene is loaded and updated by hand, outside the scene manager, so neither a wipe nor
    // other scenes take part in the timing.
    auto scene = std::make_shared<PostCreditsScene>();
    scene->load();
    ASSERT_NE(scene->ending, nullptr);
    EndingEntity& ending = *scene->ending;
    EXPECT_EQ(ending.x, -48.0f);
    EXPECT_EQ(ending.y, 176.0f);
    ASSERT_TRUE(ending.heroSprite && ending.dogSprite);
    EXPECT_EQ(ending.heroSprite->x, -28.0f);
    EXPECT_GT(ending.heroSprite->depth, ending.dogSprite->depth);

    int pulls = 0;
    double arrived = -1.0;
    double t = 0.0;
    State* last = ending.currentState;
    // The loop stops after one minute of scene time, so a dog that never arrives fails the checks
    // below instead of hanging the test.
    for (int i = 0; i < 60 * 60 && arrived < 0.0; ++i) {
        scene->update(fetest::kStep, false, false);
        t += fetest::kStep;
        // A pull is counted when the drag state is entered, not for each step spent in it, which
        // is why the previous state is remembered.
        if (ending.currentState != last && ending.currentState == ending.state(EndingEntity::Drag))
            ++pulls;
        if (ending.currentState == ending.state(EndingEntity::Wag))
            arrived = t;
        last = ending.currentState;
    }
    EXPECT_EQ(pulls, 16);
    // Sixteen pulls in 33.6 s make about 2.1 s a pull. They carry the figure at least 144 px, from
    // -48 to 96 or beyond.
    EXPECT_NEAR(arrived, 33.6, 0.1);
    EXPECT_GE(ending.x, 96.0f);
    EXPECT_EQ(ending.dogSprite->name, "Dog/Left/Wag");

    // For good: nothing moves and the scene does not leave by itself.
    const float x = ending.x;
    for (int i = 0; i < 600; ++i)
        scene->update(fetest::kStep, false, false);
    EXPECT_EQ(ending.x, x);
    EXPECT_EQ(ending.currentState, ending.state(EndingEntity::Wag));
    EXPECT_FALSE(scene->exiting);
}

TEST_F(EndScenesTest, EndingHeroLiesInTheSkinsArt) {
    const struct {
        int skin;
        const char* animation;
    } cases[] = {{0, "Zarnok/Modern/Bat/Right/CollapseHold"},
                 {1, "Zarnok/Classic/Bat/Right/CollapseHold"},
                 {2, "Zarnok/Western/Bat/Right/CollapseHold"}};
    for (const auto& c : cases) {
        // The skin has to be set before the scene is built and loaded, as the hero's animation is
        // chosen by then.
        Settings::instance()->skin = c.skin;
        auto scene = std::make_shared<PostCreditsScene>();
        scene->load();
        ASSERT_NE(scene->ending, nullptr);
        EXPECT_EQ(scene->ending->heroSprite->name, c.animation);
        // The name alone would not show that the animation was found, so its pointer is checked as
        // well.
        EXPECT_NE(scene->ending->heroSprite->animation, nullptr) << c.animation;
    }
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

TEST_F(EndScenesTest, EndingWipesOverTwoSecondsAndLeavesOnAHold) {
    auto scene = game->sceneManager.pushScene<PostCreditsScene>();
    steps(119);
    EXPECT_EQ(scene->state, qel::SceneState::TransitionOn);
    steps(2);
    EXPECT_EQ(scene->state, qel::SceneState::Active);

    hold(kAccept);
    // The hold must go past one second, so 60 steps would sit right on the limit and one more is
    // taken.
    steps(61);
    release(kAccept);
    EXPECT_TRUE(scene->exiting);
    steps(117);
    EXPECT_EQ(scene->state, qel::SceneState::TransitionOff);
    steps(4);
    EXPECT_TRUE(game->sceneManager.scenes.empty());
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

// --- Recap -------------------------------------------------------------------------------------

TEST(RecapFormat, TimesAreCutOffNotRounded) {
    const double inf = std::numeric_limits<double>::infinity();
    // Hundredths are cut, so 59.999 stays at 59.99 and does not roll over to a minute. From one
    // hour up the hundredths have no leading zero: 3725.0625 s is 1 h, 2 min, 5 s and 6
    // hundredths, shown as 1:02:05.6. Negative, infinite and not-a-number times all show as zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "0:00.00"},         {59.999, "0:59.99"},       {61.5, "1:01.50"},
        {599.0, "9:59.00"},       {3599.999, "59:59.99"},    {3600.0, "1:00:00.0"},
        {3725.0625, "1:02:05.6"}, {36000.5, "10:00:00.50"},  {-3.0, "0:00.00"},
        {inf, "0:00.00"},         {std::nan(""), "0:00.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecapScene::formatTime(c.seconds), c.text) << c.seconds;
    // An absurd stored time does not overflow.
    EXPECT_EQ(RecapScene::formatTime(1e300), "99999:59:59.99");
}

TEST(RecapFormat, StagesCountUpOneAfterAnother) {
    // Each stage starts a quarter second after the one before and counts for 1.5 s, so
    // neighbouring counts overlap. Stage 1 runs from 0.25 to 1.75 s and is half done at 1.0; stage
    // 6 runs from 1.5 to 3.0 s, which ends the whole count.
    const struct {
        double elapsed;
        std::size_t stage;
        double share;
    } cases[] = {{0.0, 0, 0.0},  {0.75, 0, 0.5}, {1.5, 0, 1.0},  {0.25, 1, 0.0}, {1.0, 1, 0.5},
                 {1.75, 1, 1.0}, {1.5, 6, 0.0},  {2.25, 6, 0.5}, {3.0, 6, 1.0},  {3.0, 3, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(RecapScene::countUpShare(c.elapsed, c.stage), c.share, 1e-12)
            << c.elapsed << " " << c.stage;
}

TEST(RecapFormat, SummaryCountsTimesCollectiblesDeathsAndContinuation) {
    RunState run;
    run.stageTimes = {100.0, 0.0, 200.0, 50.0, 10.0, 20.0, 30.0};
    // Stages 0, 1 and 6 have their collectible, which makes the final completion 3.
    run.stageBytes = {1, 1, 0, 0, 0, 0, 1};
    run.deaths = 12;
    run.continued = true;

    const RecapScene::Summary start = RecapScene::summarise(run, 0.0);
    EXPECT_EQ(start.total, 0.0);
    EXPECT_EQ(start.completion, 0);

    // Stage 1 has no time but its collectible counts once its slot has passed (1.75 s).
    const RecapScene::Summary early = RecapScene::summarise(run, 1.7);
    // At 1.7 s stage 0 has finished (1.5 s) but stage 1 has not (1.75 s), so one collectible is
    // counted.
    EXPECT_EQ(early.completion, 1);
    EXPECT_EQ(RecapScene::summarise(run, 1.75).completion, 2);
    EXPECT_EQ(early.shownTimes[1], 0.0);
    EXPECT_DOUBLE_EQ(early.shownTimes[0], 100.0);
    double sum = 0.0;
    for (double t : early.shownTimes)
        sum += t;
    // The total follows the times as shown at that moment, not the stored ones, so the column and
    // its sum agree during the count.
    EXPECT_DOUBLE_EQ(early.total, sum);

    const RecapScene::Summary done = RecapScene::summarise(run, 3.0);
    EXPECT_DOUBLE_EQ(done.total, 410.0);
    EXPECT_EQ(done.completion, 3);
    EXPECT_EQ(done.deaths, 12);
    EXPECT_TRUE(done.continued);
}

TEST_F(EndScenesTest, RecapCountsUpWhileCoveredAndHoldReturnsToTheTitle) {
    game->runState->mode = 2;
    game->runState->stageTimes = {61.5, 80.0, 90.0, 100.0, 110.0, 120.0, 130.0};
    game->runState->deaths = 4;
    auto recap = game->sceneManager.pushScene<RecapScene>();
    auto cover = game->sceneManager.pushScene<CreditsScene>();
    steps(200);
    EXPECT_EQ(recap->state, qel::SceneState::Hidden);
    // The recap goes on counting while it is covered. After 200 steps (about 3.3 s) the count has
    // stopped at exactly 3.0, so the player finds it finished once the cover is gone.
    EXPECT_EQ(recap->elapsed, 3.0);
    EXPECT_EQ(game->text(stagetable::modeKey(game->runState->mode)), "ASSIST");

    game->sceneManager.removeScene(cover);
    step();
    EXPECT_EQ(recap->state, qel::SceneState::Active);
    hold(kAccept);
    steps(61);
    release(kAccept);
    EXPECT_TRUE(recap->exiting);
    LoadingScene* title = loading();
    ASSERT_NE(title, nullptr);
    // The last scene queued ends up on top, so the order here is background, logo and then menu.
    ASSERT_EQ(title->queue.size(), 3u);
    EXPECT_NE(dynamic_cast<MainMenuBackgroundScene*>(title->queue[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<LogoScene*>(title->queue[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<MainMenuScene*>(title->queue[2].get()), nullptr);
    steps(3);
    EXPECT_EQ(recap->manager, nullptr);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

TEST_F(EndScenesTest, RecapWithoutARunOrWithAnUnknownModeStillDraws) {
    auto recap = game->sceneManager.pushScene<RecapScene>();
    // The run is taken away while the recap is on the stack, so the scene must cope with a null
    // run on any step, not just when it is built.
    game->runState.reset();
    steps(2);
    game->resetRunState();
    // Mode 9 has no name of its own, and the infinite time below has no meaningful digits; neither
    // may put trouble in the log.
    game->runState->mode = 9;
    game->runState->stageTimes[0] = std::numeric_limits<double>::infinity();
    steps(200);
    EXPECT_EQ(recap->elapsed, 3.0);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

// --- The whole end sequence --------------------------------------------------------------------

TEST_F(EndScenesTest, EndSequenceShowsCreditsThenEndingThenRecap) {
    auto recap = std::make_shared<RecapScene>();
    auto ending = std::make_shared<PostCreditsScene>();
    auto credits = std::make_shared<CreditsScene>();
    // The scenes are queued in reverse order of showing: the credits go on top, and each scene
    // that leaves uncovers the next.
    game->sceneManager.pushScene<LoadingScene>(
        std::vector<std::shared_ptr<qel::Scene>>{recap, ending, credits});
    steps(3);
    auto& stack = game->sceneManager.scenes;
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack.back(), credits);

    // While the credits are on top the dog waits where it started.
    steps(60 * 12);
    EXPECT_EQ(ending->ending->x, -48.0f);
    // Unlike the recap, the ending does not advance while covered, so the twelve seconds of
    // credits cost none of the dog's walk.
    EXPECT_EQ(ending->ending->stateTime, 0.0);

    hold(kAccept);
    steps(61);
    // The key is let go before the ending is stepped further, so that this hold does not fill the
    // ending's own timer.
    release(kAccept);
    step();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack.back(), ending);
    steps(121);
    EXPECT_EQ(ending->state, qel::SceneState::Active);
    // The dog's state time has run for nearly all of the two-second wipe-on, so the ending starts
    // moving as it is uncovered, not when the wipe is over.
    EXPECT_GT(ending->ending->stateTime, 1.9);

    hold(kAccept);
    steps(61);
    release(kAccept);
    // The wipe-off takes two seconds, or 120 steps, and one more takes the ending off the stack.
    steps(121);
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.back(), recap);
    EXPECT_EQ(recap->state, qel::SceneState::Active);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

} // namespace
