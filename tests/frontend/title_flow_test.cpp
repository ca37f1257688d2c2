// The title flow on the real game: splash, press start, the title menu and its entries, the
// logo's cover rule, the background's music fade and the way back to the title.
#include "frontend/game_mode_pages.h"
#include "frontend/loading_scene.h"
#include "frontend/title_scenes.h"
#include "game/progress.h"
#include "game/run_state.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fetest;

// A plain scene with a cover level, standing in for a page pushed over the title.
class CoverScene : public qel::Scene {
public:
    explicit CoverScene(int level) { coverLevel = level; }
    void draw(double) override {}
};

class TitleFlowTest : public FrontendTest {
protected:
    std::shared_ptr<LogoScene> logo() const {
        for (const auto& s : game->sceneManager.scenes)
            if (auto l = std::dynamic_pointer_cast<LogoScene>(s))
                return l;
        return nullptr;
    }
    std::shared_ptr<MainMenuScene> menu() const {
        for (const auto& s : game->sceneManager.scenes)
            if (auto m = std::dynamic_pointer_cast<MainMenuScene>(s))
                return m;
        return nullptr;
    }

    // A fresh title menu alone on the stack (over the background).
    std::shared_ptr<MainMenuScene> freshMenu() {
        clearStack();
        game->sceneManager.pushScene<MainMenuBackgroundScene>(false);
        auto m = game->sceneManager.pushScene<MainMenuScene>();
        step();
        return m;
    }

    std::vector<std::string_view> keys(const MainMenuScene& m) const {
        std::vector<std::string_view> out;
        for (const auto& e : m.entries)
            out.push_back(static_cast<const TextEntry&>(*e).key);
        return out;
    }
};

TEST_F(TitleFlowTest, SplashThenPromptThenTitleMenuWithTheLogoHiddenUnderTheSplash) {
    auto& stack = game->sceneManager.scenes;
    // The first frame shows the splash alone; the title loads under it once it is up.
    ASSERT_EQ(stack.size(), 1u);
    step();
    step();
    ASSERT_EQ(stack.size(), 5u);
    // The splash covers the logo at once (cover level 100 on top).
    EXPECT_EQ(stack.back()->coverLevel, 100);
    EXPECT_EQ(logo()->state, qel::SceneState::Hidden);

    // A key during the splash does nothing: the prompt is not the topmost active scene.
    tap(kStart);
    auto prompt = std::dynamic_pointer_cast<PressStartScene>(stack[3]);
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(prompt->pressed);

    // The splash leaves after 4 s and its 0.5 s fade.
    steps(4 * 60 - 3);
    EXPECT_EQ(stack.size(), 5u);
    steps(40);
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_EQ(stack.back(), prompt);
    EXPECT_EQ(prompt->prompt, "PRESS START");

    // Now the logo fades in over a second.
    EXPECT_EQ(logo()->state, qel::SceneState::TransitionOn);
    steps(60);
    EXPECT_EQ(logo()->state, qel::SceneState::Active);

    tap(kStart);
    EXPECT_TRUE(prompt->pressed);
    EXPECT_TRUE(prompt->exiting);
    ASSERT_TRUE(game->menuMusic);
    EXPECT_EQ(game->menuMusic->state, SoundInstance::Playing);
    // The prompt blinks out over one second; then the menu takes input.
    EXPECT_EQ(prompt->state, qel::SceneState::TransitionOff);
    steps(60);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack.back(), menu());
    EXPECT_EQ(menu()->state, qel::SceneState::Active);
    tap(kDown);
    EXPECT_EQ(menu()->selected, 1u);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

TEST_F(TitleFlowTest, PromptBlinksSixTimesASecondWhileFadingOut) {
    PressStartScene prompt;
    EXPECT_EQ(prompt.promptAlpha(), 1.0);
    prompt.state = qel::SceneState::TransitionOff;
    const struct {
        double position, alpha;
    } cases[] = {{0.95, 1.0}, {0.9, 0.0}, {0.8, 1.0}, {0.7, 0.0}, {0.05, 0.0}};
    for (const auto& c : cases) {
        prompt.transitionPosition = c.position;
        EXPECT_EQ(prompt.promptAlpha(), c.alpha) << c.position;
    }
}

TEST_F(TitleFlowTest, LogoFallsWithOvershootAndRevealsTheSubtitleInTheSecondHalf) {
    EXPECT_NEAR(LogoScene::logoY(0.0), 66.0 - 180.0, 1e-9);
    EXPECT_NEAR(LogoScene::logoY(0.5), 66.0, 1e-9);
    EXPECT_NEAR(LogoScene::logoY(1.0), 66.0, 1e-9);
    // Past its resting place on the way (the overshoot).
    EXPECT_GT(LogoScene::logoY(0.4), 66.0);
    EXPECT_EQ(LogoScene::subtitleWidth(0.4, 200), 0);
    EXPECT_EQ(LogoScene::subtitleWidth(0.75, 200), 100);
    EXPECT_EQ(LogoScene::subtitleWidth(1.0, 200), 200);
}

TEST_F(TitleFlowTest, LogoHidesWhileTheTopSceneHasACoverLevel) {
    clearStack();
    auto l = game->sceneManager.pushScene<LogoScene>();
    game->sceneManager.pushScene<MainMenuScene>();
    steps(61);
    ASSERT_EQ(l->state, qel::SceneState::Active);

    const struct {
        int level;
        bool hides;
    } cases[] = {{0, false}, {1, true}, {10, true}, {40, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        auto cover = std::make_shared<CoverScene>(c.level);
        cover->popup = true; // so only the cover level can hide the logo
        game->sceneManager.pushScene(cover);
        step();
        EXPECT_EQ(l->state, c.hides ? qel::SceneState::Hidden : qel::SceneState::Active);
        game->sceneManager.removeScene(cover);
        step();
        if (c.hides) {
            // Back in over a second, replaying the fall.
            EXPECT_EQ(l->state, qel::SceneState::TransitionOn);
            EXPECT_LT(l->transitionPosition, 0.1);
            steps(60);
        }
        EXPECT_EQ(l->state, qel::SceneState::Active);
    }
}

TEST_F(TitleFlowTest, TitleEntriesDependOnTheSaveAndTheMusicTestFlag) {
    Settings::instance()->progress = ProgressRecord{};
    auto m = freshMenu();
    using V = std::vector<std::string_view>;
    EXPECT_EQ(keys(*m),
              (V{"MAINMENU_PLAY", "MAINMENU_CONTINUE", "MAINMENU_OPTIONS", "MAINMENU_QUIT"}));
    EXPECT_FALSE(m->cancelAllowed);
    EXPECT_FALSE(m->continueEntry->enabled);
    for (std::size_t i = 0; i < m->entries.size(); ++i)
        EXPECT_EQ(m->entries[i]->position, glm::vec2(170.0f, 122.0f + 14.0f * i));

    // Accepting continue without a save refuses with the invalid sound; cancel does nothing.
    tap(kDown);
    EXPECT_EQ(tap(kAccept), std::vector<std::string>{"audio/menuinvalid.wav"});
    tap(kCancel);
    EXPECT_FALSE(m->exiting);

    // A save written now is seen only by a new title menu.
    putFile(RunState::fileName, "x");
    EXPECT_FALSE(m->continueEntry->enabled);
    Settings::instance()->progress.set(ProgressFlag::MusicTest);
    m = freshMenu();
    EXPECT_TRUE(m->continueEntry->enabled);
    EXPECT_EQ(keys(*m), (V{"MAINMENU_PLAY", "MAINMENU_CONTINUE", "MAINMENU_OPTIONS",
                           "MUSICTEST_TITLE", "MAINMENU_QUIT"}));
    ASSERT_NE(m->soundTestEntry, nullptr);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

TEST_F(TitleFlowTest, NewGameResetsTheRunAndQuitEndsTheLoop) {
    auto m = freshMenu();
    game->runState = std::make_unique<RunState>();
    game->runState->deaths = 7;
    tap(kAccept);
    ASSERT_TRUE(game->runState);
    EXPECT_EQ(game->runState->deaths, 0);
    EXPECT_TRUE(qtest::logContains("Game load selected"));
    // The mode page opens over the title menu, which stays underneath.
    ASSERT_EQ(countOnStack<GameModeScene>(), 1);
    EXPECT_EQ(countOnStack<MainMenuScene>(), 1);
    game->sceneManager.removeScene(game->sceneManager.top());
    step();

    m->selected = static_cast<std::uint32_t>(m->entries.size() - 1);
    EXPECT_FALSE(game->quit);
    tap(kAccept);
    EXPECT_TRUE(game->quit);
    EXPECT_TRUE(qtest::logContains("Quit selected"));
    EXPECT_TRUE(qtest::logContains("Quit initiated"));
}

TEST_F(TitleFlowTest, BackgroundFadesTheMenuMusicOutAndStopsItWhenItLeaves) {
    clearStack();
    auto background = game->sceneManager.pushScene<MainMenuBackgroundScene>(true);
    ASSERT_TRUE(game->menuMusic);
    EXPECT_EQ(game->menuMusic->state, SoundInstance::Playing);
    step();
    background->exiting = true;
    steps(60); // half of the two-second fade
    EXPECT_NEAR(game->menuMusic->volume, 0.5f, 0.02f);
    EXPECT_EQ(game->menuMusic->state, SoundInstance::Playing);
    steps(62);
    EXPECT_EQ(countOnStack<MainMenuBackgroundScene>(), 0);
    EXPECT_EQ(game->menuMusic->state, SoundInstance::Stopped);
}

TEST_F(TitleFlowTest, ReturnToTitleBringsBackTheTitleWithoutSplashOrPrompt) {
    // As from the end of a run: the title's own background is not on the stack.
    clearStack();
    game->sceneManager.pushScene<CoverScene>(0);
    steps(2);
    game->returnToTitle();
    steps(5);
    const auto& stack = game->sceneManager.scenes;
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MainMenuBackgroundScene>(stack[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<LogoScene>(stack[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<MainMenuScene>(stack[2]));
    // This time the background started the menu music.
    ASSERT_TRUE(game->menuMusic);
    EXPECT_EQ(game->menuMusic->state, SoundInstance::Playing);
    EXPECT_EQ(stack[2]->state, qel::SceneState::Active);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

} // namespace
