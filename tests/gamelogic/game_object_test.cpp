// The game object without a window: controller loss, returning to the title through the loading
// scene, the run record, texts without a table, and the resize handler's write rule.
#include "engine/input.h"
#include "engine/log.h"
#include "frontend/alert_scene.h"
#include "frontend/credits_scene.h"
#include "frontend/loading_scene.h"
#include "frontend/pause_scenes.h"
#include "frontend/recap_scene.h"
#include "frontend/title_scenes.h"
#include "game/qorva.h"
#include "game/settings.h"
#include "tests/support/fakes.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

namespace {

// Both update and draw are fed this step, so the frame counts in the tests stand for time: 110
// frames are about 1.83 s and 130 frames about 2.17 s.
constexpr double kStep = 1.0 / 60.0;

// No content is mounted: nothing the scenes request exists, so nothing needs a GL context.
class GameObjectTest : public qtest::FsTest {
protected:
    std::string contentDir() const override { return ""; }

    void SetUp() override {
        qtest::FsTest::SetUp();
        game = std::make_unique<QORVA>(1280, 720, false);
        // Input is a singleton shared by the tests, so the player slot is reset here and again in
        // TearDown. A leftover assigned flag would otherwise look like a lost controller on the
        // first update.
        Input::instance().players[currentPlayer] = PlayerInput{};
    }
    void TearDown() override {
        game.reset();
        Input::instance().players[currentPlayer] = PlayerInput{};
        qtest::FsTest::TearDown();
    }

    // One fixed step and one frame of the stack (there is no render target to draw into).
    void frame() {
        game->update(kStep);
        game->sceneManager.draw(kStep);
    }

    template <class T>
    int countOnStack() const {
        // Counts over the live stack, which still holds scenes that are exiting but have not been
        // removed yet.
        return testsupport::countOfType<T>(game->sceneManager.scenes);
    }

    std::unique_ptr<QORVA> game;
};

TEST_F(GameObjectTest, ConstructorPublishesTheObjectAndDestructorWithdrawsIt) {
    EXPECT_EQ(gameInstance, game.get());
    EXPECT_EQ(game->title, "Vashtor");
    EXPECT_EQ(game->updatesPerSecond, 60);
    EXPECT_EQ(game->runState, nullptr);
    EXPECT_EQ(game->sceneManager.owner, game.get());
    // Resetting here runs the destructor inside the test, so its effect can be checked. The second
    // reset in TearDown then finds an empty pointer and does nothing.
    game.reset();
    EXPECT_EQ(gameInstance, nullptr);
}

TEST_F(GameObjectTest, UnpluggingPushesOneReconnectScenePerUnplug) {
    PlayerInput& player = Input::instance().players[currentPlayer];
    player.assigned = true;
    player.connected = true;
    frame();
    EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 0);

    player.connected = false;
    // Ten steps instead of one show that the loss is handled once. Detecting it clears assigned,
    // so later updates with connected still false push nothing more.
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 1);
    EXPECT_FALSE(player.assigned);

    // A controller is chosen again and then lost again: a second scene.
    player.assigned = true;
    // The connected flag is still false here, so setting assigned alone recreates the loss. The
    // first scene was not dismissed, which makes the expected count two rather than one.
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 2);
}

TEST_F(GameObjectTest, ReturnToTitleWaitsForTheOldScenesThenPushesTheTitleInOrder) {
    auto& stack = game->sceneManager.scenes;
    auto background = game->sceneManager.pushScene<MainMenuBackgroundScene>(false); // 2.0 s out
    auto menu = game->sceneManager.pushScene<MainMenuScene>();
    auto alert = game->sceneManager.pushScene<AlertScene>("MUSICTEST_UNLOCK");
    frame();

    game->returnToTitle();
    // The three old scenes are only marked as exiting and stay on the stack, with the loading
    // scene pushed above them: 3 + 1 = 4.
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_TRUE(background->exiting && menu->exiting && alert->exiting);
    auto loading = std::dynamic_pointer_cast<LoadingScene>(stack.back());
    ASSERT_NE(loading, nullptr);
    ASSERT_EQ(loading->queue.size(), 3u);
    EXPECT_NE(dynamic_cast<MainMenuBackgroundScene*>(loading->queue[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<LogoScene*>(loading->queue[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<MainMenuScene*>(loading->queue[2].get()), nullptr);
    // Copied now so that the later comparison does not depend on what the loading scene does to
    // its own queue. The copy also keeps the queued scenes alive.
    const std::vector<std::shared_ptr<qel::Scene>> queued = loading->queue;

    // The background needs two seconds to leave; the title must not come before.
    for (int i = 0; i < 110; ++i)
        frame();
    // After 110 steps, about 1.83 s, the background is still inside its 2.0 s exit. Its manager
    // pointer is still set, so the loading scene has to keep waiting on top.
    EXPECT_EQ(stack.back(), loading);
    EXPECT_EQ(background->manager, &game->sceneManager);

    for (int i = 0; i < 20; ++i)
        frame();
    // Twenty more steps bring the total to about 2.17 s, past the exit. The comparison is by
    // pointer and order: the stack must hold the very objects that were queued, bottom to top, and
    // nothing else.
    EXPECT_EQ(stack, queued);
    // A scene taken off the stack has its manager cleared. The local shared pointers keep both
    // objects alive so that this can still be read.
    EXPECT_EQ(loading->manager, nullptr);
    EXPECT_EQ(background->manager, nullptr);
}

TEST_F(GameObjectTest, LoadingSceneWithEmptyOrNullQueueLeavesWhatItWasGiven) {
    auto& stack = game->sceneManager.scenes;
    // With nothing to wait for and nothing to push, the loading scene must still remove itself
    // instead of staying on the stack.
    game->sceneManager.pushScene<LoadingScene>(std::vector<std::shared_ptr<qel::Scene>>{});
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(stack.empty());

    auto credits = std::make_shared<CreditsScene>();
    // Null entries before and after the real scene must be skipped, so that only the credits end
    // up on the stack.
    game->sceneManager.pushScene<LoadingScene>(
        std::vector<std::shared_ptr<qel::Scene>>{nullptr, credits, nullptr});
    for (int i = 0; i < 3; ++i)
        frame();
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.front(), credits);
}

TEST_F(GameObjectTest, SwitchToSceneReplacesTheWholeStack) {
    auto& stack = game->sceneManager.scenes;
    game->sceneManager.pushScene<MainMenuScene>();
    game->sceneManager.pushScene<AlertScene>("MUSICTEST_UNLOCK");
    auto recap = std::make_shared<RecapScene>();
    switchToScene(game->sceneManager, recap);
    for (int i = 0; i < 4; ++i)
        frame();
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.front(), recap);
}

TEST_F(GameObjectTest, ResetRunStateGivesAFreshZeroRecord) {
    game->resetRunState();
    ASSERT_NE(game->runState, nullptr);
    // Nonzero values make the later checks meaningful: a reset that kept the old record would
    // still show 9 deaths and stage 3.
    game->runState->deaths = 9;
    game->runState->nextStage = 3;
    // Kept only as an address to compare. The second reset replaces the record, so this pointer
    // must not be dereferenced after it.
    const RunState* first = game->runState.get();
    game->resetRunState();
    EXPECT_NE(game->runState.get(), first);
    EXPECT_EQ(game->runState->deaths, 0);
    EXPECT_EQ(game->runState->nextStage, 0u);
    EXPECT_FALSE(game->runState->continued);
}

TEST_F(GameObjectTest, TextsWithoutATableShowTheMissingKeyAndLogOnce) {
    // Taken before the calls so that log lines from setting up the game are not counted.
    const std::size_t before = Log::instance()->lines().size();
    EXPECT_EQ(game->text("PRESS_START"), L10N::missingKey);
    // A different key from the first call, yet one "No text table" line is expected for both:
    // without a table the notice is not given per key.
    EXPECT_EQ(game->text("MAINMENU_QUIT"), L10N::missingKey);
    EXPECT_EQ(game->textFont(), nullptr);
    EXPECT_EQ(game->textFont(), nullptr);
    // No batch: drawing text is a no-op rather than a crash.
    game->drawText("HELLO", {0, 0}, 0xFFFFFFFF);
    EXPECT_EQ(game->beginScreenPass(), nullptr);
    int tableLines = 0, fontLines = 0;
    for (const std::string& line : qtest::logLinesSince(before)) {
        tableLines += line.find("No text table") != std::string::npos;
        fontLines += line.find("No game font") != std::string::npos;
    }
    EXPECT_EQ(tableLines, 1);
    EXPECT_EQ(fontLines, 1);
}

TEST_F(GameObjectTest, TextsOfAMissingKeyAreLoggedOncePerKey) {
    // Even for a file that does not exist, the handle has an entry, and the table is placed in
    // that entry below.
    game->l10n = game->content.get<L10N>("nothing.csv"); // empty handle: no table either
    auto table = std::make_unique<L10N>();
    // The third column is the one headed "en", so HELLO reads as "Hello".
    ASSERT_TRUE(table->loadFromBytes("x,x,en\r\nx,x,yes\r\nHELLO,,Hello\r\n"));
    // Give the handle an object to reach.
    game->l10n.entry()->content = std::move(table);

    const std::size_t before = Log::instance()->lines().size();
    EXPECT_EQ(game->text("HELLO"), "Hello");
    EXPECT_EQ(game->text("NOPE"), L10N::missingKey);
    // Asked twice on purpose: both calls return the placeholder, but only the first may add a log
    // line naming the key.
    EXPECT_EQ(game->text("NOPE"), L10N::missingKey);
    int nope = 0;
    for (const std::string& line : qtest::logLinesSince(before))
        nope += line.find("NOPE") != std::string::npos;
    EXPECT_EQ(nope, 1);
}

TEST_F(GameObjectTest, ResizeIsSavedOnlyAfterTheOptionsWereRead) {
    Settings& settings = *Settings::instance();
    // Settings is a singleton, so the fields changed here are copied first and put back at the
    // end.
    const Settings saved = settings;
    settings.optionsLoaded = false;
    // Until the options are read, a resize must change neither the graphics file nor the size held
    // in memory.
    game->onResize(800, 600);
    EXPECT_EQ(getFile("graphics"), "");
    EXPECT_EQ(settings.window_size[0], saved.window_size[0]);

    settings.optionsLoaded = true;
    game->onResize(800, 600);
    EXPECT_EQ(settings.window_size[0], 800);
    EXPECT_EQ(settings.window_size[1], 600);
    EXPECT_NE(getFile("graphics").find("window_size: 800 600"), std::string::npos)
        << getFile("graphics");

    // The checks above use EXPECT, which lets the test continue after a failure. An ASSERT would
    // return before this restore and leave 800 x 600 to later tests.
    settings.optionsLoaded = saved.optionsLoaded;
    settings.window_size[0] = saved.window_size[0];
    settings.window_size[1] = saved.window_size[1];
}

TEST_F(GameObjectTest, SoundHelpersWithoutAudioPlayNothing) {
    // The game has no audio object at this point, so each helper has to cope with its absence, and
    // the music pointer must stay null.
    game->playSound("zap", 0, 1.0f);
    game->playSoundPitched("zap", 0.5f);
    game->playHitSound();
    game->preloadSound("zap");
    game->playMenuMusic();
    EXPECT_EQ(game->menuMusic, nullptr);
}

TEST_F(GameObjectTest, HitSoundDrawsOnePitchPerCall) {
    game->audio = std::make_unique<AudioSystem>(); // no engine: nothing is heard
    // A second generator starting from the same seed acts as the model. It is advanced once per
    // hit sound, so a skipped or extra draw in the game makes the states differ at that call.
    AudioSystem reference;
    for (int i = 0; i < 3; ++i) {
        game->playHitSound();
        reference.nextJitterPitch();
        EXPECT_EQ(game->audio->jitterState, reference.jitterState);
    }
    // The impact sound was looked up by its full path.
    EXPECT_EQ(game->audio->sounds.count("audio/sound002.wav"), 1u);
    game->preloadSound("zap");
    // This has to be an ASSERT because the next line dereferences the result of find, which would
    // be the end iterator if the sound were absent.
    ASSERT_EQ(game->audio->sounds.count("audio/zap.wav"), 1u);
    EXPECT_EQ(game->audio->sounds.find("audio/zap.wav")->second->instanceLimit, 1u);
    // A preloaded sound stays for the whole run: a scene that ends cannot unload it.
    EXPECT_FALSE(game->audio->unloadSound("audio/zap.wav"));
    // The refused unload must also leave the entry in place, not just return false.
    EXPECT_EQ(game->audio->sounds.count("audio/zap.wav"), 1u);
}

} // namespace
