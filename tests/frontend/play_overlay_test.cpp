// The scenes over play and at its edges: the pause menu (stage music, effects gate, its own
// music), the controller reconnect page, the alert, and the scene switch through the loading
// scene.
#include "frontend/alert_scene.h"
#include "frontend/game_mode_pages.h"
#include "frontend/loading_scene.h"
#include "frontend/options_controls.h"
#include "frontend/options_game_audio.h"
#include "frontend/options_hub.h"
#include "frontend/options_language.h"
#include "frontend/options_video.h"
#include "frontend/pause_scenes.h"
#include "frontend/title_scenes.h"
#include "game/screens.h"
#include "play/gameplay_scene.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/virtual_pad.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fetest;

// A scene that leaves over its own fade-out time. A popup, so that the scenes below it stay
// shown and each fades out from fully shown.
class FadingScene : public qel::Scene {
public:
    explicit FadingScene(double fadeOut) {
        transitionOffTime = fadeOut;
        popup = true;
    }
    void draw(double) override {}
};

// Fills the game's picture with one colour, as a stage fills it with the world.
class FillScene : public qel::Scene {
public:
    // Like a stage, it stays shown under the pause menu.
    void update(double dt, bool otherHasFocus, bool) override {
        qel::Scene::update(dt, otherHasFocus, false);
    }
    void draw(double) override {
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Stands where a stage would and opens the pause menu by the stage's own input handler, so that
// the pause opens as it does in play.
class PlayStandIn : public FillScene {
public:
    explicit PlayStandIn(std::shared_ptr<GameplayScene> stage) : stage(std::move(stage)) {}
    void handleInput(double dt) override { stage->handleInput(dt); }
    std::shared_ptr<GameplayScene> stage;
};

class PlayOverlayTest : public FrontendTest {
protected:
    // A stage scene that is never pushed (its map is not loaded), with stage music playing.
    std::shared_ptr<GameplayScene> stageWithMusic() {
        auto stage = makeStageScene("intro");
        stage->music = game->audio->getSound("music/boss.wav")->createInstance(AudioBus::Music);
        stage->music->play(true);
        return stage;
    }
    std::shared_ptr<PauseScene> pause(GameplayScene* stage) {
        auto p = game->sceneManager.pushScene<PauseScene>(stage);
        steps(20); // past the 0.3 s fade-in
        EXPECT_EQ(p->state, qel::SceneState::Active);
        return p;
    }
};

TEST_F(PlayOverlayTest, MakeStageSceneStartsAtTheFirstCheckpoint) {
    auto stage = makeStageScene("rooftop");
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->checkpointIndex, 1);
    EXPECT_EQ(stage->mapName, "maps/rooftop.lua");
}

TEST_F(PlayOverlayTest, PausePausesTheStageMusicMutesEffectsAndResumesOnCancel) {
    clearStack();
    game->resetRunState();
    auto stage = stageWithMusic();
    auto p = pause(stage.get());
    EXPECT_EQ(p->entries.size(), 3u);
    EXPECT_EQ(p->title, "PAUSED");
    EXPECT_EQ(stage->music->state, SoundInstance::Paused);
    EXPECT_EQ(game->audio->gateVolume, 0.0f);
    ASSERT_TRUE(p->pauseMusic);
    EXPECT_EQ(p->pauseMusic->state, SoundInstance::Playing);
    EXPECT_EQ(p->pauseMusic->volume, 0.8f);
    EXPECT_EQ(p->pauseMusic->bus, AudioBus::Music);
    // Menu sounds still reach the interface bus.
    tap(kDown);
    EXPECT_EQ(p->selected, 1u);

    tap(kCancel);
    EXPECT_TRUE(p->exiting);
    EXPECT_EQ(stage->music->state, SoundInstance::Playing);
    steps(20);
    EXPECT_EQ(countOnStack<PauseScene>(), 0);
    EXPECT_EQ(game->audio->gateVolume, 1.0f);
    EXPECT_FALSE(p->pauseMusic);

    // A second pause makes a fresh pause music; the resume entry behaves like cancel.
    auto again = pause(stage.get());
    ASSERT_TRUE(again->pauseMusic);
    EXPECT_EQ(again->pauseMusic->state, SoundInstance::Playing);
    EXPECT_EQ(stage->music->state, SoundInstance::Paused);
    tap(kAccept);
    EXPECT_TRUE(again->exiting);
    EXPECT_EQ(stage->music->state, SoundInstance::Playing);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

// The pause picture leaves the middle of the screen open on the stage; a page opened from the
// pause menu gets the menu background there instead, as it has over the title.
TEST_F(PlayOverlayTest, PagesOverThePauseMenuHideTheStage) {
    clearStack();
    game->resetRunState();
    game->sceneManager.pushScene<FillScene>();
    auto p = pause(nullptr);
    // Read through the framebuffer once the renderer has finished: the software renderer may
    // still hold a frame that only clears there.
    const auto middle = [&] {
        unsigned char px[4] = {};
        glFinish();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, game->renderTarget->framebuffer);
        glReadPixels(200, 224 - 1 - 150, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return (std::uint32_t{px[3]} << 24) | (std::uint32_t{px[0]} << 16) |
               (std::uint32_t{px[1]} << 8) | px[2];
    };
    EXPECT_FALSE(p->pageAbove);
    EXPECT_EQ(middle(), 0xFF00FF00u); // the stage shows through
    tap(kDown);
    tap(kAccept); // options
    ASSERT_NE(game->sceneManager.top(), p);
    steps(2);
    EXPECT_TRUE(p->pageAbove);
    EXPECT_EQ(middle(), 0xFF191414u);
    tap(kCancel);
    steps(30);
    EXPECT_EQ(game->sceneManager.top(), p);
    EXPECT_FALSE(p->pageAbove);
    EXPECT_EQ(middle(), 0xFF00FF00u);
}

// Every page the pause menu leads to covers the stage, the pause picture and the pause title, as
// the pages opened from the title cover the logo: each is drawn pixel for pixel as it is over the
// title's menu background, which its layout is made for, and no second title stands over its own
// (the binding pages draw one where the pause menu's stands).
TEST_F(PlayOverlayTest, EveryPageReachedFromThePauseLooksAsItDoesOverTheTitle) {
    struct Page {
        const char* name;
        std::function<void(qel::SceneManager&)> push;
    };
    const Page pages[] = {
        {"options", [](qel::SceneManager& m) { m.pushScene<OptionsScene>(); }},
        {"game options", [](qel::SceneManager& m) { m.pushScene<GameOptionsScene>(); }},
        {"audio options", [](qel::SceneManager& m) { m.pushScene<AudioOptionsScene>(); }},
        {"video options", [](qel::SceneManager& m) { m.pushScene<VideoOptionsScene>(); }},
        {"resolution", [](qel::SceneManager& m) { m.pushScene<ResolutionScene>(); }},
        {"controls", [](qel::SceneManager& m) { m.pushScene<ControlsOptionsScene>(); }},
        {"gamepad bindings", [](qel::SceneManager& m) { m.pushScene<GamepadControlsScene>(); }},
        {"keyboard bindings", [](qel::SceneManager& m) { m.pushScene<KeyboardControlsScene>(); }},
        {"gamepad layout", [](qel::SceneManager& m) { m.pushScene<GamepadLayoutScene>(); }},
        {"language", [](qel::SceneManager& m) { m.pushScene<LanguageOptionsScene>(); }},
        {"assist options", [](qel::SceneManager& m) { m.pushScene<AssistOptionsScene>(true); }},
    };
    const auto picture = [&] {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(400) * 224 * 4);
        glFinish();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, game->renderTarget->framebuffer);
        glReadPixels(0, 0, 400, 224, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return px;
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        clearStack();
        game->resetRunState();
        game->runState->mode = 2;
        game->sceneManager.pushScene<MainMenuBackgroundScene>(false);
        page.push(game->sceneManager);
        steps(3);
        const std::vector<std::uint8_t> overTitle = picture();

        clearStack();
        game->sceneManager.pushScene<FillScene>();
        auto p = pause(nullptr);
        page.push(game->sceneManager);
        steps(3);
        EXPECT_TRUE(p->pageAbove);
        const std::vector<std::uint8_t> overPause = picture();
        int differing = 0;
        for (std::size_t i = 0; i < overPause.size(); i += 4)
            differing += !std::equal(&overPause[i], &overPause[i] + 4, &overTitle[i]);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(PlayOverlayTest, PauseOffersAssistOptionsOnlyInAssistRuns) {
    clearStack();
    game->resetRunState();
    game->runState->mode = 2;
    auto p = pause(nullptr);
    std::vector<std::string_view> keys;
    for (const auto& e : p->entries)
        keys.push_back(static_cast<const TextEntry&>(*e).key);
    EXPECT_EQ(keys, (std::vector<std::string_view>{"PAUSE_RESUME", "PAUSE_OPTIONS", "PAUSE_ASSIST",
                                                   "PAUSE_TITLE_SCREEN"}));
    EXPECT_EQ(p->entries[0]->position.y, 84.0f);
    EXPECT_FLOAT_EQ(PauseScene::ditherThreshold(0.0), 0.0f);
    EXPECT_FLOAT_EQ(PauseScene::ditherThreshold(0.5), 0.75f);
    EXPECT_FLOAT_EQ(PauseScene::ditherThreshold(1.0), 1.0f);
}

TEST_F(PlayOverlayTest, PauseKeepsItsStateUnderAPageAndExitToTitleReplacesTheStack) {
    clearStack();
    game->resetRunState();
    auto stage = stageWithMusic();
    auto p = pause(stage.get());
    // A page over the pause menu leaves it shown and selected entries unhighlighted.
    auto page = std::make_shared<AlertScene>("OK");
    game->sceneManager.pushScene(page);
    steps(2);
    EXPECT_EQ(p->state, qel::SceneState::Active);
    EXPECT_EQ(static_cast<TextEntry&>(*p->entries[0]).color, 0xFF797979u);
    game->sceneManager.removeScene(page);

    p->selected = 2;
    steps(1);
    tap(kAccept);
    for (const auto& s : game->sceneManager.scenes) {
        if (!std::dynamic_pointer_cast<LoadingScene>(s)) {
            EXPECT_TRUE(s->exiting);
        }
    }
    steps(30);
    EXPECT_EQ(countOnStack<MainMenuScene>(), 1);
    EXPECT_EQ(countOnStack<PauseScene>(), 0);
    EXPECT_EQ(game->audio->gateVolume, 1.0f);
}

// A menu acts only on presses made while it is open: a direction held as it opens moves nothing
// and starts no repeat, however long it is held, until it is let go and pressed again. Crouching
// into the pause leaves the cursor on RESUME; Left held into the audio page leaves the master
// volume. Keyboard and pad alike.
TEST_F(PlayOverlayTest, ADirectionHeldIntoAMenuActsOnlyOncePressedAgain) {
    struct Case {
        const char* name;
        bool pad;
        bool intoAudio; // else into the pause, from play
        int key;        // held on the keyboard
        int button;     // or on the pad
    };
    const Case cases[] = {
        {"Down held into the pause", false, false, kDown, -1},
        {"d-pad down held into the pause", true, false, -1, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {"Left held into the audio page", false, true, kLeft, -1},
        {"d-pad left held into the audio page", true, true, -1, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    };
    Input& input = Input::instance();
    PlayerInput& player = input.players[0];
    AudioSystem& audio = *game->audio;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStack();
        game->resetRunState();
        player = PlayerInput{};
        input.setDefaultBindings();
        SDL_JoystickID pad = -1;
        if (c.pad) {
            const int device = testsupport::plugVirtualPad("menu test pad");
            ASSERT_GE(device, 0) << SDL_GetError();
            pad = SDL_JoystickGetDeviceInstanceID(device);
            step();
            keyboard.buttons[SDL_CONTROLLER_BUTTON_A] = true;
            step();
            keyboard.buttons[SDL_CONTROLLER_BUTTON_A] = false;
            step();
            ASSERT_TRUE(player.connected);
        }
        // The key or the pad button, as the case has it.
        const auto set = [&](int key, int button, bool down) {
            if (c.pad)
                keyboard.buttons[button] = down;
            else
                keyboard.keys[key] = down ? 1 : 0;
        };
        const auto tapMenu = [&](int key, int button) {
            set(key, button, true);
            step();
            set(key, button, false);
            step();
        };
        const auto hold = [&](bool down) { set(c.key, c.button, down); };

        game->sceneManager.pushScene<PlayStandIn>(makeStageScene("intro"));
        steps(2);
        const auto openPause = [&] {
            tapMenu(kCancel, SDL_CONTROLLER_BUTTON_START);
            auto p = std::dynamic_pointer_cast<PauseScene>(game->sceneManager.top());
            EXPECT_TRUE(p);
            return p;
        };
        std::shared_ptr<PauseScene> p;
        std::shared_ptr<AudioOptionsScene> page;
        const float volume = audio.masterVolume;
        if (!c.intoAudio) {
            hold(true); // crouching
            steps(10);
            p = openPause();
        } else {
            p = openPause();
            steps(20);
            tapMenu(kDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            tapMenu(kAccept, SDL_CONTROLLER_BUTTON_A); // options
            steps(20);
            tapMenu(kDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            hold(true);
            tapMenu(kAccept, SDL_CONTROLLER_BUTTON_A); // audio, with Left held
            page = std::dynamic_pointer_cast<AudioOptionsScene>(game->sceneManager.top());
            ASSERT_TRUE(page);
        }
        ASSERT_TRUE(p);
        steps(70);
        EXPECT_EQ(game->sceneManager.top(), page ? std::shared_ptr<qel::Scene>(page) : p);
        EXPECT_FALSE(p->exiting);
        if (page) {
            EXPECT_EQ(page->selected, 0u);
            EXPECT_EQ(audio.masterVolume, volume);
        } else {
            EXPECT_EQ(p->selected, 0u);
        }

        // Let go and pressed again, the direction acts.
        hold(false);
        step();
        if (page) {
            tapMenu(kLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            EXPECT_FLOAT_EQ(audio.masterVolume, volume - 0.05f);
            audio.setMasterVolume(volume);
        } else {
            tapMenu(kDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            EXPECT_EQ(p->selected, 1u);
        }
        if (pad >= 0) {
            testsupport::unplugVirtualPad(pad);
            input.closeControllers();
        }
    }
    player = PlayerInput{};
    input.setDefaultBindings();
}

TEST_F(PlayOverlayTest, ReconnectPageWaitsForAnAllowedKey) {
    clearStack();
    PlayerInput& player = Input::instance().players[currentPlayer];
    player.assigned = true;
    player.connected = false;
    step(); // the game's update notices the lost controller
    ASSERT_EQ(countOnStack<ControllerReconnectScene>(), 1);
    auto page = std::dynamic_pointer_cast<ControllerReconnectScene>(game->sceneManager.top());
    EXPECT_EQ(page->title, "CONTROLLER DISCONNECTED");
    EXPECT_TRUE(page->entries.empty());
    step();

    // Not an allowed key (a function key), then a menu key that would otherwise cancel nothing.
    tap(SDL_SCANCODE_F1);
    EXPECT_FALSE(page->exiting);
    tap(SDL_SCANCODE_A);
    EXPECT_TRUE(page->exiting);
    step();
    EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 0);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

// What the mixer's effects gate has been told, besides the stored value.
float appliedGate(const AudioSystem& audio) {
    return audio.appliedGateVolume();
}

// Focus loss and gain, with and without background sound, in play and under the pause menu: the
// pause menu's silence outlasts a focus change, and without background sound the whole engine
// stops while the window is away.
TEST_F(PlayOverlayTest, FocusChangesSilenceWhatTheSettingSaysAndNeverUnmuteThePause) {
    struct Case {
        const char* name;
        bool background;
        bool paused;
        float gateWhileAway;
        bool runningWhileAway;
        float gateOnReturn;
    };
    const Case cases[] = {
        {"background sound, in play", true, false, 0.0f, true, 1.0f},
        {"background sound, paused", true, true, 0.0f, true, 0.0f},
        {"no background sound, in play", false, false, 1.0f, false, 1.0f},
        {"no background sound, paused", false, true, 0.0f, false, 0.0f},
    };
    const bool savedBackground = Settings::instance()->play_music_in_background;
    AudioSystem& audio = *game->audio;
    ASSERT_TRUE(audio.effectsGate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStack();
        game->resetRunState();
        audio.setGateVolume(1.0f);
        Settings::instance()->play_music_in_background = c.background;
        auto stage = stageWithMusic();
        std::shared_ptr<PauseScene> p;
        if (c.paused)
            p = pause(stage.get());

        game->onFocusLost();
        EXPECT_EQ(audio.gateVolume, c.gateWhileAway);
        EXPECT_EQ(appliedGate(audio), c.gateWhileAway);
        EXPECT_EQ(audio.engineRunning, c.runningWhileAway);

        game->onFocusGained();
        EXPECT_EQ(audio.gateVolume, c.gateOnReturn);
        EXPECT_EQ(appliedGate(audio), c.gateOnReturn);
        EXPECT_TRUE(audio.engineRunning);

        if (p) {
            // Resuming is what opens the gate again.
            tap(kCancel);
            steps(20);
            EXPECT_EQ(countOnStack<PauseScene>(), 0);
            EXPECT_EQ(audio.gateVolume, 1.0f);
            EXPECT_EQ(appliedGate(audio), 1.0f);
        }
    }
    Settings::instance()->play_music_in_background = savedBackground;
}

// The reconnect page stops the whole engine while it shows, and a pad button on any controller
// makes that controller player 0's and ends the page, which starts the engine again.
TEST_F(PlayOverlayTest, ReconnectPageSilencesTheEngineAndGivesTheChosenPadToPlayerZero) {
    clearStack();
    const int device = testsupport::plugVirtualPad("reconnect test pad");
    ASSERT_GE(device, 0) << SDL_GetError();
    Input& input = Input::instance();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
    ASSERT_TRUE(pad);

    PlayerInput& player = input.players[0];
    player.assigned = true;
    player.connected = false;
    player.controller = nullptr;
    player.joystickId = -1;
    step();
    ASSERT_EQ(countOnStack<ControllerReconnectScene>(), 1);
    auto page = std::dynamic_pointer_cast<ControllerReconnectScene>(game->sceneManager.top());
    EXPECT_FALSE(game->audio->engineRunning);
    steps(3);
    EXPECT_FALSE(page->exiting);

    keyboard.buttons[SDL_CONTROLLER_BUTTON_B] = true;
    step();
    keyboard.buttons[SDL_CONTROLLER_BUTTON_B] = false;
    EXPECT_TRUE(page->exiting);
    EXPECT_EQ(player.controller, pad);
    EXPECT_TRUE(player.connected);
    EXPECT_TRUE(player.assigned);
    EXPECT_EQ(player.joystickId, id);
    EXPECT_FALSE(input.players[1].assigned);
    steps(2);
    EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 0);
    EXPECT_TRUE(game->audio->engineRunning);

    input.closeControllers();
    player = PlayerInput{};
    SDL_JoystickDetachVirtual(device);
}

// A pad plugged in while the reconnect page waits and pressed with a button the page does not
// choose by (the d-pad, a shoulder, Back) is made player 0's by the input poll: the page closes
// then too, and unplugging that pad brings up one page, not a second over the first.
TEST_F(PlayOverlayTest, APadTakenByAnyButtonClosesTheReconnectPageAndAnUnplugShowsOnePage) {
    Input& input = Input::instance();
    PlayerInput& player = input.players[0];
    const auto plug = [] { return testsupport::plugVirtualPad("replug test pad"); };
    const auto unplug = [&input](int device) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        input.onControllerRemoved(id);
        SDL_JoystickDetachVirtual(device);
    };

    for (const int button : {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                             SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_BACK}) {
        SCOPED_TRACE(button);
        clearStack();
        player = PlayerInput{};
        input.setDefaultBindings();

        // The player's pad, taken at the start, is unplugged: one page.
        int device = plug();
        ASSERT_GE(device, 0) << SDL_GetError();
        step(); // seen with nothing down
        keyboard.buttons[SDL_CONTROLLER_BUTTON_A] = true;
        step();
        keyboard.buttons[SDL_CONTROLLER_BUTTON_A] = false;
        ASSERT_TRUE(player.assigned && player.connected);
        unplug(device);
        steps(3);
        ASSERT_EQ(countOnStack<ControllerReconnectScene>(), 1);

        // A pad is plugged in and pressed: it is the player's, and the page goes.
        device = plug();
        ASSERT_GE(device, 0) << SDL_GetError();
        steps(3);
        EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 1);
        keyboard.buttons[button] = true;
        step();
        keyboard.buttons[button] = false;
        EXPECT_TRUE(player.assigned && player.connected);
        steps(2);
        EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 0);
        EXPECT_TRUE(game->audio->engineRunning);

        // That pad unplugged: one page again, and one key press leaves it.
        unplug(device);
        steps(3);
        EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 1);
        tap(kAccept);
        EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 0);
    }
    input.closeControllers();
    player = PlayerInput{};
    input.setDefaultBindings();
}

// The test's keyboard, with each pad's buttons as SDL holds them for that pad, so that two
// virtual pads can differ. SDL's virtual pads have no serial number: the test gives the pads it
// plugs in one.
class KeysAndVirtualPads : public qel::InputDevices {
public:
    explicit KeysAndVirtualPads(qel::InputDevices& keys) : keys_(keys) {}
    const std::uint8_t* keyboardState(int* count) override { return keys_.keyboardState(count); }
    bool controllerButton(SDL_GameController* controller, int button) override {
        return qel::sdlInputDevices().controllerButton(controller, button);
    }
    std::int16_t controllerAxis(SDL_GameController* controller, int axis) override {
        return qel::sdlInputDevices().controllerAxis(controller, axis);
    }
    std::string controllerSerial(SDL_GameController*) override { return serial; }

    // The serial number of the pads plugged in from now on; empty for none.
    std::string serial;

private:
    qel::InputDevices& keys_;
};

// Virtual pads with their own buttons, plugged in and pressed through the real loop.
class PadsTest : public PlayOverlayTest {
protected:
    void SetUp() override {
        PlayOverlayTest::SetUp();
        Input::instance().setDevices(&devices);
    }
    void TearDown() override {
        Input& input = Input::instance();
        while (SDL_NumJoysticks() > 0) {
            input.onControllerRemoved(SDL_JoystickGetDeviceInstanceID(0));
            SDL_JoystickDetachVirtual(0);
        }
        input.closeControllers();
        input.setDevices(&keyboard);
        PlayOverlayTest::TearDown();
    }
    // A fresh stack and player.
    void restart() {
        clearStack();
        game->resetRunState();
        Input::instance().players[0] = PlayerInput{};
        Input::instance().setDefaultBindings();
    }
    SDL_JoystickID plug(const char* name, std::string serial = {}) {
        devices.serial = std::move(serial);
        const int device = testsupport::plugVirtualPad(name);
        EXPECT_GE(device, 0) << SDL_GetError();
        return device >= 0 ? SDL_JoystickGetDeviceInstanceID(device) : -1;
    }
    void hold(SDL_JoystickID id, int button, bool down) {
        ASSERT_TRUE(testsupport::setVirtualButton(id, button, down)) << SDL_GetError();
    }
    // A button of one or two pads held for a step, then let go for a step.
    void press(SDL_JoystickID id, int button, SDL_JoystickID alongId = -1, int alongButton = -1) {
        hold(id, button, true);
        if (alongId >= 0)
            hold(alongId, alongButton, true);
        step();
        hold(id, button, false);
        if (alongId >= 0)
            hold(alongId, alongButton, false);
        step();
    }
    // The player takes the pad and unplugs it under the pause menu: the reconnect page is up.
    std::shared_ptr<PauseScene> loseUnderThePause(SDL_JoystickID own) {
        step(); // the pads are seen with nothing down
        press(own, SDL_CONTROLLER_BUTTON_A);
        EXPECT_EQ(Input::instance().players[0].joystickId, own);
        auto p = pause(nullptr);
        testsupport::unplugVirtualPad(own);
        step();
        EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 1);
        return p;
    }

    KeysAndVirtualPads devices{keyboard};
};

// A pad whose button is down when it is plugged in, or when the game starts, reads it as held:
// lying on the table on a shoulder or on A it never takes the player, not on the reconnect page,
// and not at start-up, where a keyboard start then asks for no controller layout and unplugging
// the pad shows no reconnect page. Let go and pressed, it takes the player as any pad does.
TEST_F(PadsTest, APadLyingOnAButtonTakesNothing) {
    struct Case {
        const char* name;
        bool atStartUp; // else on the reconnect page
        int button;
    };
    const Case cases[] = {
        {"on the reconnect page, lying on a shoulder", false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
        {"on the reconnect page, lying on A", false, SDL_CONTROLLER_BUTTON_A},
        {"at start-up, lying on a shoulder", true, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {"at start-up, lying on Start", true, SDL_CONTROLLER_BUTTON_START},
    };
    PlayerInput& player = Input::instance().players[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        Settings::instance()->controller_init = false;
        if (c.atStartUp) {
            for (std::shared_ptr<qel::Scene>& scene : screens().title(true))
                game->sceneManager.pushScene(std::move(scene));
        } else {
            loseUnderThePause(plug("lost pad"));
        }
        const SDL_JoystickID spare = plug("spare pad");
        const SDL_JoystickID lying = plug("lying pad");
        hold(lying, c.button, true);
        steps(60);
        EXPECT_FALSE(player.connected);
        if (c.atStartUp) {
            EXPECT_FALSE(player.assigned);
            auto prompt = std::dynamic_pointer_cast<PressStartScene>(game->sceneManager.top());
            ASSERT_TRUE(prompt);
            EXPECT_FALSE(prompt->pressed);
            tap(kStart);
            EXPECT_TRUE(prompt->pressed);
            steps(70);
            EXPECT_EQ(countOnStack<GamepadLayoutScene>(), 0);
            EXPECT_TRUE(std::dynamic_pointer_cast<MainMenuScene>(game->sceneManager.top()));
            testsupport::unplugVirtualPad(lying);
            steps(3);
            EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 0);
        } else {
            EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 1);
            // The spare on the table is still free to take the player.
            press(spare, SDL_CONTROLLER_BUTTON_B);
            EXPECT_EQ(player.joystickId, spare);
            steps(2);
            EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 0);
            testsupport::unplugVirtualPad(lying);
        }
        testsupport::unplugVirtualPad(spare);
        Input::instance().closeControllers();
    }
}

// Two pads, and the player's drops under the pause menu. On the reconnect page a press on the
// other pad takes the player, but a button it held since before the page opened takes nothing.
// The player's own pad, plugged in again, takes the player back by its first press, from a pad of
// its make and model too, until the player has played on with the pad that stood in for it; from
// then on it takes nothing while that pad works. A pad is known by its serial number where it has
// one. When the own pad and the other press in the same step, the own pad wins. A press that
// takes a pad does nothing else: the pause menu's cursor stays where it was.
TEST_F(PadsTest, TheOwnPadTakesThePlayerBackUntilThePlayerPlaysOnWithAnother) {
    struct Case {
        const char* name;
        const char* otherName; // "own pad" for the make and model of the player's
        bool serials;          // the pads have serial numbers
        int otherButton;
        bool heldBeforeThePage;
        bool otherTakes;
        bool playOn;    // the player moves the cursor with the other pad first
        int otherAlong; // pressed on the other pad with the own pad's first press; -1 none
        bool ownTakesBack;
    };
    constexpr int kNone = -1;
    const Case cases[] = {
        {"the other pad's d-pad pressed on the page", "other pad", false,
         SDL_CONTROLLER_BUTTON_DPAD_DOWN, false, true, false, kNone, true},
        {"the other pad's shoulder held as the page opens", "other pad", false,
         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true, false, false, kNone, true},
        {"a pad of the same make and model took on the page", "own pad", false,
         SDL_CONTROLLER_BUTTON_A, false, true, false, kNone, true},
        {"a pad of the same make and model, by serial", "own pad", true, SDL_CONTROLLER_BUTTON_A,
         false, true, false, kNone, true},
        {"the other pad presses along with the own pad", "other pad", false,
         SDL_CONTROLLER_BUTTON_X, false, true, false, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true},
        {"both press on the page in the same step", "other pad", false,
         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true, false, false, SDL_CONTROLLER_BUTTON_A, true},
        {"played on with the other pad", "other pad", false, SDL_CONTROLLER_BUTTON_A, false, true,
         true, kNone, false},
        {"played on with a pad of the same make and model", "own pad", false,
         SDL_CONTROLLER_BUTTON_A, false, true, true, kNone, false},
        {"played on with a pad of the same make and model, by serial", "own pad", true,
         SDL_CONTROLLER_BUTTON_A, false, true, true, kNone, false},
    };
    PlayerInput& player = Input::instance().players[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        const SDL_JoystickID own = plug("own pad", c.serials ? "OWN-0001" : "");
        const SDL_JoystickID other = plug(c.otherName, c.serials ? "SPARE-0002" : "");
        ASSERT_TRUE(own >= 0 && other >= 0);
        if (c.heldBeforeThePage)
            hold(other, c.otherButton, true);
        auto p = loseUnderThePause(own);
        if (!c.heldBeforeThePage)
            hold(other, c.otherButton, true);
        steps(2);
        EXPECT_EQ(player.connected, c.otherTakes);
        EXPECT_EQ(player.joystickId, c.otherTakes ? other : -1);
        hold(other, c.otherButton, false);
        steps(3);
        EXPECT_EQ(countOnStack<ControllerReconnectScene>(), c.otherTakes ? 0 : 1);
        EXPECT_EQ(p->selected, 0u);
        std::uint32_t cursor = 0;
        if (c.playOn) {
            press(other, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            EXPECT_EQ(p->selected, ++cursor);
        }

        const SDL_JoystickID back = plug("own pad", c.serials ? "OWN-0001" : "");
        step();
        press(back, SDL_CONTROLLER_BUTTON_DPAD_DOWN, c.otherAlong >= 0 ? other : -1, c.otherAlong);
        const SDL_JoystickID holder = c.ownTakesBack ? back : other;
        EXPECT_TRUE(player.assigned && player.connected);
        EXPECT_EQ(player.joystickId, holder);
        steps(2);
        EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 0);
        EXPECT_EQ(p->selected, cursor);

        // From then on the menu follows the player's pad, not the other.
        press(holder == back ? other : back, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        EXPECT_EQ(player.joystickId, holder);
        EXPECT_EQ(p->selected, cursor);
        press(holder, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        EXPECT_EQ(p->selected, cursor + 1);

        testsupport::unplugVirtualPad(back);
        testsupport::unplugVirtualPad(other);
        Input::instance().closeControllers();
    }
}

// Two pads of one make and model without serial numbers, both on the table from the start. Only
// a pad plugged in after the player's was lost can be it coming back, and once it has taken the
// player (on the reconnect page, under the pause after the page was closed from the keyboard, or
// from the other pad that stood in for it) the other pad takes the player only as any pad would:
// not while the player holds a pad, not by a press, and not while it lies on a button through
// the own pad's replugs.
TEST_F(PadsTest, AnotherPadOfTheOwnModelNeverTakesThePlayerFromTheOwnPad) {
    enum class Back { OnThePage, AfterAKeyboardClose, FromTheOtherAsStandIn };
    struct Case {
        const char* name;
        Back back;
        int lyingOn; // the other pad lies on this button from before the first loss; -1 none
        int replugs;
    };
    constexpr int kNone = -1;
    const Case cases[] = {
        {"the own pad takes on the page", Back::OnThePage, kNone, 1},
        {"the page closed from the keyboard, the own pad pressed after", Back::AfterAKeyboardClose,
         kNone, 1},
        {"the other pad took on the page, the own pad takes back", Back::FromTheOtherAsStandIn,
         kNone, 1},
        {"the other lying on a shoulder through replugs, taken on the page", Back::OnThePage,
         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4},
        {"the other lying on A through replugs, page closed from the keyboard",
         Back::AfterAKeyboardClose, SDL_CONTROLLER_BUTTON_A, 4},
        {"the other stands in at every replug", Back::FromTheOtherAsStandIn, kNone, 3},
    };
    PlayerInput& player = Input::instance().players[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        SDL_JoystickID own = plug("own pad");
        const SDL_JoystickID other = plug("own pad");
        ASSERT_TRUE(own >= 0 && other >= 0);
        if (c.lyingOn != kNone)
            hold(other, c.lyingOn, true);
        auto p = loseUnderThePause(own);
        for (int replug = 0; replug < c.replugs; ++replug) {
            SCOPED_TRACE("replug " + std::to_string(replug + 1));
            if (replug > 0) {
                testsupport::unplugVirtualPad(own);
                step();
                ASSERT_EQ(countOnStack<ControllerReconnectScene>(), 1);
            }
            if (c.back == Back::AfterAKeyboardClose) {
                tap(kAccept);
                ASSERT_EQ(countOnStack<ControllerReconnectScene>(), 0);
                ASSERT_FALSE(p->exiting);
            } else if (c.back == Back::FromTheOtherAsStandIn) {
                press(other, SDL_CONTROLLER_BUTTON_B);
                ASSERT_EQ(player.joystickId, other);
                ASSERT_EQ(countOnStack<ControllerReconnectScene>(), 0);
            }
            EXPECT_EQ(player.joystickId == other, c.back == Back::FromTheOtherAsStandIn);
            own = plug("own pad");
            step();
            press(own, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            ASSERT_EQ(player.joystickId, own);
            steps(2);
            EXPECT_EQ(countOnStack<ControllerReconnectScene>(), 0);
            EXPECT_EQ(p->selected, 0u);
        }

        // The other pad, let go if it lay on a button, is pressed: the own pad keeps the player.
        if (c.lyingOn != kNone) {
            hold(other, c.lyingOn, false);
            step();
        }
        for (const int button : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                 SDL_CONTROLLER_BUTTON_LEFTSHOULDER}) {
            press(other, button);
            EXPECT_EQ(player.joystickId, own) << "button " << button;
        }
        EXPECT_EQ(p->selected, 0u);
        EXPECT_FALSE(p->exiting);
        press(own, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        EXPECT_EQ(p->selected, 1u);

        testsupport::unplugVirtualPad(own);
        testsupport::unplugVirtualPad(other);
        Input::instance().closeControllers();
    }
}

TEST_F(PlayOverlayTest, AlertClosesByConfirmOrCancelAndUncoversTheSceneBelow) {
    for (int key : {kAccept, kCancel}) {
        SCOPED_TRACE(key);
        clearStack();
        auto below = game->sceneManager.pushScene<MainMenuScene>();
        auto alert = game->sceneManager.pushScene<AlertScene>("MUSICTEST_UNLOCK");
        step();
        EXPECT_EQ(alert->message, game->text("MUSICTEST_UNLOCK"));
        EXPECT_EQ(below->state, qel::SceneState::Hidden);
        tap(key);
        step();
        EXPECT_EQ(countOnStack<AlertScene>(), 0);
        EXPECT_EQ(below->state, qel::SceneState::Active);
    }
    AlertScene missing("NO_SUCH_MESSAGE");
    EXPECT_EQ(missing.message, "!!MISSING KEY!!");
}

TEST_F(PlayOverlayTest, SwitchWaitsForTheSlowestOldSceneThenPushesTheQueueInOrder) {
    clearStack();
    for (double fade : {0.1, 0.5, 0.25})
        game->sceneManager.pushScene<FadingScene>(fade);
    steps(2);
    auto next = std::make_shared<FadingScene>(0.0);
    switchToScene(game->sceneManager, next);
    for (const auto& s : game->sceneManager.scenes) {
        if (s != game->sceneManager.top()) {
            EXPECT_TRUE(s->exiting);
        }
    }
    steps(25); // about 0.42 s: the slowest is still fading
    EXPECT_EQ(countOnStack<FadingScene>(), 1);
    EXPECT_EQ(countOnStack<LoadingScene>(), 1);
    steps(10);
    ASSERT_EQ(game->sceneManager.scenes.size(), 1u);
    EXPECT_EQ(game->sceneManager.top(), next);

    // Three queued scenes: the first ends at the bottom, the last on top and active.
    auto a = std::make_shared<FadingScene>(0.0);
    auto b = std::make_shared<FadingScene>(0.0);
    auto c = std::make_shared<FadingScene>(0.0);
    next->exiting = true;
    game->sceneManager.pushScene<LoadingScene>(std::vector<std::shared_ptr<qel::Scene>>{a, b, c});
    steps(4);
    EXPECT_EQ(game->sceneManager.scenes, (std::vector<std::shared_ptr<qel::Scene>>{a, b, c}));
    EXPECT_EQ(c->state, qel::SceneState::Active);

    // An empty queue leaves an empty stack.
    for (const auto& s : game->sceneManager.scenes)
        s->exiting = true;
    game->sceneManager.pushScene<LoadingScene>(std::vector<std::shared_ptr<qel::Scene>>{});
    steps(4);
    EXPECT_TRUE(game->sceneManager.scenes.empty());
}

} // namespace
