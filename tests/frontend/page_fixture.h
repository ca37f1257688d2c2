// The whole game in a window (Xvfb) on the generated content, with its start stack cleared so a
// test can push the page it drives. Input goes in as action bits of the menu player, one fixed
// step and one frame at a time, as the main loop runs them.
#pragma once

#include "engine/input.h"
#include "engine/log.h"
#include "frontend/loading_scene.h"
#include "game/qorva.h"
#include "game/settings.h"
#include "play/gameplay_scene.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fe2test {

class PageTest : public qtest::FsTest {
protected:
    void SetUp() override {
        qtest::FsTest::SetUp();
        saved = *Settings::instance();
        Log::instance()->history.clear();
        game = std::make_unique<QORVA>(800, 448, false);
        ASSERT_TRUE(game->init()) << game->startError;
        game->sceneManager.clear();
        Input::instance().players[currentPlayer] = PlayerInput{};
        game->resetRunState();
    }
    void TearDown() override {
        if (checkLog) {
            for (const std::string& line : Log::instance()->lines())
                for (const char* bad :
                     {"File does not exist", "Could not find animation", "!!MISSING KEY!!"})
                    EXPECT_EQ(line.find(bad), std::string::npos) << line;
        }
        game.reset();
        Settings& settings = *Settings::instance();
        settings = saved;
        settings.attach(nullptr, nullptr);
        Input::instance().players[currentPlayer] = PlayerInput{};
        qtest::FsTest::TearDown();
    }

    // One fixed step with these action bits held, then one frame.
    void step(std::uint64_t held = 0) {
        PlayerInput& player = Input::instance().players[currentPlayer];
        player.previous = player.current;
        player.current = held;
        game->pollEvents();
        game->update(1.0 / 60.0);
        game->draw(1.0 / 60.0);
    }
    // Lets go of everything for a step, then presses the action for one step.
    void press(InputAction action) {
        step(0);
        step(actionMask(action));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            step(0);
    }
    // Moves a vertical menu's selection down to the entry and accepts it.
    void choose(std::uint32_t index) {
        for (std::uint32_t i = 0; i < index; ++i)
            press(InputAction::MenuDown);
        press(InputAction::MenuAccept);
    }

    std::shared_ptr<qel::Scene> top() const { return game->sceneManager.top(); }

    // The play scene a stage start queued behind its loading scene, after checking that every
    // other scene was told to leave; null when the top is no such loading scene.
    std::shared_ptr<GameplayScene> queuedStage() const {
        const auto& stack = game->sceneManager.scenes;
        auto loading = std::dynamic_pointer_cast<LoadingScene>(top());
        if (!loading || loading->queue.size() != 1)
            return nullptr;
        for (const auto& scene : stack) {
            if (scene != loading) {
                EXPECT_TRUE(scene->exiting);
            }
        }
        return std::dynamic_pointer_cast<GameplayScene>(loading->queue.front());
    }

    Settings saved;
    std::unique_ptr<QORVA> game;
    bool checkLog = true;
};

} // namespace fe2test
