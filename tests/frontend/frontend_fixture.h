// The real game object in a hidden window on the generated content, with a keyboard the test
// presses. Steps run as the main loop runs them (poll, update, draw); the sounds a step starts
// are collected by name so menus can be checked for their sounds.
#pragma once

#include "engine/audio.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "game/settings.h"
#include "tests/support/fakes.h"
#include "tests/support/fs_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fetest {

constexpr double kStep = 1.0 / 60.0;

using Keyboard = testsupport::FakeKeyboard;

// Default menu keys.
constexpr int kUp = SDL_SCANCODE_UP;
constexpr int kDown = SDL_SCANCODE_DOWN;
constexpr int kLeft = SDL_SCANCODE_LEFT;
constexpr int kRight = SDL_SCANCODE_RIGHT;
constexpr int kAccept = SDL_SCANCODE_SPACE;
constexpr int kCancel = SDL_SCANCODE_ESCAPE;
constexpr int kStart = SDL_SCANCODE_RETURN;

class FrontendTest : public qtest::FsTest {
protected:
    void SetUp() override {
        qtest::FsTest::SetUp();
        savedSettings = *Settings::instance();
        Input::instance().setDevices(&keyboard);
        Log::instance()->history.clear();
        game = std::make_unique<QORVA>(400, 224, false);
        ASSERT_TRUE(game->init()) << game->startError;
        ASSERT_TRUE(game->audio && game->audio->engine) << "no audio device";
        ASSERT_TRUE(game->l10n);
    }

    void TearDown() override {
        game.reset();
        Input::instance().setDevices(nullptr);
        for (PlayerInput& p : Input::instance().players)
            p = PlayerInput{};
        Input::instance().setDefaultBindings();
        Settings& settings = *Settings::instance();
        settings.progress = savedSettings.progress;
        settings.controller_init = savedSettings.controller_init;
        qtest::FsTest::TearDown();
    }

    // Removes the boot scenes so a test starts from an empty stack.
    void clearStack() { game->sceneManager.clear(); }

    // One fixed step and one frame. Returns the sounds started during the step's update. Window
    // events are not read: the keyboard is the test's, and a late focus event of the hidden
    // window would change the effects gate behind the test's back.
    std::vector<std::string> step(double dt = kStep) {
        Input::instance().poll();
        AudioSystem& audio = *game->audio;
        audio.reapFinishedVoices();
        // Voices started later are appended behind these.
        const std::size_t before = audio.activeVoices.size();
        game->update(dt);
        std::vector<std::string> started;
        std::size_t i = 0;
        for (const AudioSystem::ActiveVoice& v : audio.activeVoices)
            if (i++ >= before && v.sound)
                started.push_back(v.sound->name);
        game->draw(dt);
        return started;
    }

    std::vector<std::string> steps(int n) {
        std::vector<std::string> all;
        for (int i = 0; i < n; ++i)
            for (std::string& s : step())
                all.push_back(std::move(s));
        return all;
    }

    // A key held for one step and then let go for one step.
    std::vector<std::string> tap(int scancode) {
        keyboard.keys[scancode] = 1;
        std::vector<std::string> sounds = step();
        keyboard.keys[scancode] = 0;
        for (std::string& s : step())
            sounds.push_back(std::move(s));
        return sounds;
    }

    template <class T>
    int countOnStack() const {
        return testsupport::countOfType<T>(game->sceneManager.scenes);
    }

    std::vector<std::string> troubleInLog() const {
        std::vector<std::string> found;
        for (const std::string& line : Log::instance()->lines())
            for (const char* bad :
                 {"File does not exist", "Could not find animation", "!!MISSING KEY!!"})
                if (line.find(bad) != std::string::npos)
                    found.push_back(line);
        return found;
    }

    Keyboard keyboard;
    Settings savedSettings;
    std::unique_ptr<QORVA> game;
};

} // namespace fetest
