// The options hub and its pages in the running game: each line's left, right and accept effect
// on the live values, the moments the settings files are written, language switching, the
// binding pages' capture state machine and the gamepad layout page.
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/sound.h"
#include "engine/volume.h"
#include "frontend/options_controls.h"
#include "frontend/options_game_audio.h"
#include "frontend/options_hub.h"
#include "frontend/options_language.h"
#include "frontend/options_video.h"
#include "game/qorva.h"
#include "game/settings.h"
#include "tests/support/fs_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The real game is built for each test, and pages are opened on its scene stack and driven by
// action bits written straight into the input state. Input steps call one page's handler, while
// settling updates the whole stack with nothing held; keeping the two apart lets a test see
// exactly what one press did. Option pages change live values, and the hub writes the files when
// it closes, so many tests also check that no file exists yet. Settings, input and log are shared
// objects, which the fixture resets around each test.
constexpr double kStep = 1.0 / 60.0;

class OptionsTest : public qtest::FsTest {
protected:
    // The shared settings are saved and replaced by defaults before the game is built, so its
    // start does not depend on earlier tests. Scenes left by the start are dropped afterwards.
    // Input is reset once more and the default bindings are set last, because a reset replaces the
    // whole player state, bindings included.
    void SetUp() override {
        qtest::FsTest::SetUp();
        saved = *Settings::instance();
        *Settings::instance() = Settings{};
        resetInput();
        Log::instance()->history.clear();
        game = std::make_unique<QORVA>(800, 448, false);
        ASSERT_TRUE(game->init()) << game->startError;
        game->sceneManager.clear();
        resetInput();
        Input::instance().setDefaultBindings();
    }
    // The log is scanned while the game still exists, so messages about missing files, animations
    // or text keys fail whichever test caused them. The game is destroyed before the settings are
    // put back, and detaching comes last because the copy overwrites the whole settings object.
    void TearDown() override {
        for (const std::string& line : Log::instance()->lines())
            for (const char* bad :
                 {"File does not exist", "Could not find animation", "!!MISSING KEY!!"})
                EXPECT_EQ(line.find(bad), std::string::npos) << line;
        game.reset();
        *Settings::instance() = saved;
        Settings::instance()->attach(nullptr, nullptr);
        resetInput();
        qtest::FsTest::TearDown();
    }

    // Both the current and the previous key states are cleared; if one were left, the next step
    // could take the difference for a key press or release.
    static void resetInput() {
        Input& input = Input::instance();
        input.players[currentPlayer] = PlayerInput{};
        std::memset(input.keys, 0, sizeof input.keys);
        std::memset(input.previousKeys, 0, sizeof input.previousKeys);
    }

    // Pushes a page on the (cleared) stack and lets it become active.
    template <class Page>
    std::shared_ptr<Page> open() {
        // The stack is not cleared here, so opening several pages in a row piles them up, which
        // some tests rely on.
        auto page = std::make_shared<Page>();
        game->sceneManager.pushScene(page);
        settle();
        return page;
    }

    // One update of the stack with nothing held, so no scene reacts to input.
    void settle() {
        PlayerInput& player = Input::instance().players[currentPlayer];
        // With previous and current both zero there is neither a held action nor a fresh press.
        // The update still activates pushed pages and removes those that are exiting.
        player.previous = player.current = 0;
        game->sceneManager.update(true, kStep);
    }

    // One input step of a page with these action bits held.
    void input(qel::Scene& page, std::uint64_t held) {
        PlayerInput& player = Input::instance().players[currentPlayer];
        // The old state moves to previous before the new one is set, which is how a page tells a
        // fresh press from a held action: the same bits in two calls in a row mean a hold. The
        // page's handler is called directly, so the stack is not updated and a closed page stays
        // where it is.
        player.previous = player.current;
        player.current = held;
        page.handleInput(kStep);
    }
    void input(qel::Scene& page, InputAction held) { input(page, actionMask(held)); }
    // Lets go for a step, then presses the action.
    void press(qel::Scene& page, InputAction action) {
        // The empty step guarantees a fresh press even when the same action was still held from
        // before.
        input(page, 0);
        input(page, action);
    }

    std::string text(std::string_view key) { return std::string(game->text(key)); }

    // One-shot voices of a menu sound started and not yet reaped. Input steps do not reap, so
    // a count taken around one of them sees exactly the sounds it played.
    int plays(const std::string& name) const {
        int n = 0;
        // A voice may have no sound, so that is tested before the name is read; the comparison
        // counts as 0 or 1. Tests compare this count before and after an action instead of
        // expecting a fixed total.
        for (const AudioSystem::ActiveVoice& voice : game->audio->activeVoices)
            n += voice.sound && voice.sound->name == "audio/" + name + ".wav";
        return n;
    }

    // An empty file counts as not written, just like a missing one.
    bool written(const char* file) const { return !getFile(file).empty(); }

    // The cast doubles as a check that the line at this index has the expected kind, and a
    // mismatch is reported with the index.
    template <class E>
    static E& entry(MenuScene& page, std::size_t i) {
        auto* e = dynamic_cast<E*>(page.entries.at(i).get());
        EXPECT_NE(e, nullptr) << "entry " << i;
        return *e;
    }

    // The shared left edge of 80 is checked along the way, so callers compare just the heights.
    static std::vector<float> ys(const MenuScene& page) {
        std::vector<float> out;
        for (const auto& e : page.entries) {
            EXPECT_EQ(e->position.x, 80.0f);
            out.push_back(e->position.y);
        }
        return out;
    }

    Settings saved;
    std::unique_ptr<QORVA> game;
};

// ---- game and audio pages ----

TEST_F(OptionsTest, GamePageTogglesEachDisplayChoiceBothWays) {
    auto page = open<GameOptionsScene>();
    // Lines are 14 apart and centred on y = 112, half the 224 picture height: five lines start at
    // 112 - 5 * 14 / 2 = 77. The same rule gives 70 for six lines, 84 for four and 56 for eight.
    EXPECT_EQ(ys(*page), (std::vector<float>{77, 91, 105, 119, 133}));

    struct Case {
        std::size_t index;
        bool Settings::*field;
    };
    // Pointers to members let one loop check three settings. The indices skip 1, the timer, which
    // has a test of its own.
    for (const Case c : {Case{0, &Settings::show_hud}, Case{2, &Settings::show_tutorials},
                         Case{3, &Settings::health_numbers}}) {
        SCOPED_TRACE(c.index);
        auto& e = entry<AdjustBoolEntry>(*page, c.index);
        const bool before = Settings::instance()->*c.field;
        // Wrapping: right and left both toggle.
        e.onRight();
        EXPECT_EQ(Settings::instance()->*c.field, !before);
        e.onRight();
        EXPECT_EQ(Settings::instance()->*c.field, before);
        e.onLeft();
        EXPECT_EQ(Settings::instance()->*c.field, !before);
    }

    Settings::instance()->health_numbers = true;
    // An entry keeps the text it last built, so a setting changed from outside shows after a
    // refresh.
    page->refreshEntries();
    EXPECT_EQ(entry<AdjustBoolEntry>(*page, 3).displayText,
              text("OPTIONS_HEALTH_DISPLAY") + ": " + text("OPTIONS_HEALTH_DISPLAY_NUM"));
    Settings::instance()->health_numbers = false;
    page->refreshEntries();
    EXPECT_EQ(entry<AdjustBoolEntry>(*page, 3).displayText,
              text("OPTIONS_HEALTH_DISPLAY") + ": " + text("OPTIONS_HEALTH_DISPLAY_BAR"));

    // The last line closes the page without saving; writing the file is left to the hub.
    entry<TextEntry>(*page, 4).onAccept();
    EXPECT_TRUE(page->exiting);
    EXPECT_FALSE(written("options"));
}

// The line steps between 0 and 1 and wraps, but a stored 2 is still shown by its own label. From
// 2, right wraps to 0 and left lands on 1, so once changed the line cannot return to 2.
TEST_F(OptionsTest, TimerChoosesBetweenNoAndYesAndShowsTheStoredRealTimeSetting) {
    const std::string label = text("OPTIONS_TIMER") + ": ";
    struct Case {
        int stored;
        bool right;
        int after;
        const char* shownBefore;
        const char* shownAfter;
    };
    const Case cases[] = {
        {2, true, 0, "OPTION_SETTING_RTA", "OPTION_SETTING_NO"},
        {2, false, 1, "OPTION_SETTING_RTA", "OPTION_SETTING_YES"},
        {1, true, 0, "OPTION_SETTING_YES", "OPTION_SETTING_NO"},
        {0, false, 1, "OPTION_SETTING_NO", "OPTION_SETTING_YES"},
        {0, true, 1, "OPTION_SETTING_NO", "OPTION_SETTING_YES"},
    };
    for (const Case& c : cases) {
        // The trace number joins both inputs: stored 2 with right shows as 21, stored 0 with left
        // as 0.
        SCOPED_TRACE(c.stored * 10 + c.right);
        Settings::instance()->show_timer = c.stored;
        auto page = std::make_shared<GameOptionsScene>();
        // The page is entered by hand and never put on the stack, since building its entries'
        // texts is all this test needs.
        page->enter();
        auto& timer = entry<AdjustIntEntry>(*page, 1);
        EXPECT_EQ(timer.displayText, label + text(c.shownBefore));
        c.right ? timer.onRight() : timer.onLeft();
        EXPECT_EQ(Settings::instance()->show_timer, c.after);
        EXPECT_EQ(timer.displayText, label + text(c.shownAfter));
    }
}

// Right plays menuselect4 and left plays menuselect3, but just when the value changes: at 100
// right is silent, and at 0 left is. The mixer fields are read straight after the step, so no page
// close or save is needed for a volume to take effect.
TEST_F(OptionsTest, VolumesStepByFiveWithinTheirRangeAndReachTheMixerAtOnce) {
    ASSERT_NE(game->audio->engine, nullptr);
    AudioSystem& audio = *game->audio;
    auto page = open<AudioOptionsScene>();
    EXPECT_EQ(ys(*page), (std::vector<float>{77, 91, 105, 119, 133}));

    struct Case {
        std::size_t index;
        float AudioSystem::*volume;
    };
    for (const Case c : {Case{0, &AudioSystem::masterVolume}, Case{1, &AudioSystem::musicVolume},
                         Case{2, &AudioSystem::soundVolume}}) {
        SCOPED_TRACE(c.index);
        auto& e = entry<AdjustIntEntry>(*page, c.index);

        // The field is set behind the entry's back, so the entry has to be refreshed before it
        // steps from the new value.
        audio.*c.volume = 1.0f;
        e.refresh();
        int sounds = plays("menuselect4");
        e.onRight();
        EXPECT_EQ(e.value, 100);
        EXPECT_EQ(plays("menuselect4"), sounds) << "no sound at the top";

        e.onLeft();
        // One step down from 1.0 is 95 percent. The float comparison allows for rounding, as 0.95
        // has no exact binary form.
        EXPECT_FLOAT_EQ(audio.*c.volume, 0.95f);
        EXPECT_EQ(e.displayText, text(e.key) + ": 95");

        audio.*c.volume = 0.0f;
        e.refresh();
        sounds = plays("menuselect3");
        e.onLeft();
        EXPECT_EQ(audio.*c.volume, 0.0f);
        EXPECT_EQ(plays("menuselect3"), sounds) << "no sound at the bottom";
        sounds = plays("menuselect4");
        e.onRight();
        EXPECT_FLOAT_EQ(audio.*c.volume, 0.05f);
        EXPECT_EQ(plays("menuselect4"), sounds + 1);
    }

    // Every percentage a settings file holds shows as itself (53 is stored just under 0.53).
    for (int percent = 0; percent <= 100; ++percent) {
        audio.setMasterVolume(volumeFromPercent(percent));
        audio.setMusicVolume(volumeFromPercent(percent));
        audio.setSoundVolume(volumeFromPercent(percent));
        page->refreshEntries();
        for (std::size_t index = 0; index < 3; ++index)
            EXPECT_EQ(entry<AdjustIntEntry>(*page, index).value, percent) << index;
    }
    audio.setMasterVolume(0.53f);
    page->refreshEntries();
    EXPECT_EQ(entry<AdjustIntEntry>(*page, 0).value, 53);
    EXPECT_EQ(entry<AdjustIntEntry>(*page, 0).displayText, text("OPTIONS_VOLUME_MASTER") + ": 53");
    // The conversion limits its input to 0 to 100 percent, so a number out of range cannot raise
    // the volume above 1 or below 0.
    EXPECT_EQ(volumeFromPercent(150), 1.0f);
    EXPECT_EQ(volumeFromPercent(-5), 0.0f);
}

// This switch does not wrap, unlike the ones on the game page: right means on and left means off.
// Pressing towards the value already set changes nothing and plays no sound.
TEST_F(OptionsTest, BackgroundSoundSwitchesOnlyTowardsTheOtherValue) {
    auto page = open<AudioOptionsScene>();
    auto& e = entry<AdjustBoolEntry>(*page, 3);
    Settings& settings = *Settings::instance();

    settings.play_music_in_background = true;
    e.refresh();
    const int sounds = plays("menuselect4");
    e.onRight();
    EXPECT_TRUE(settings.play_music_in_background);
    EXPECT_EQ(plays("menuselect4"), sounds);
    e.onLeft();
    EXPECT_FALSE(settings.play_music_in_background);
    e.onLeft();
    EXPECT_FALSE(settings.play_music_in_background);
    e.onRight();
    EXPECT_TRUE(settings.play_music_in_background);
}

// ---- video pages ----

TEST_F(OptionsTest, VideoLinesStepWithinTheirRangesAndNameTheirValues) {
    auto page = open<VideoOptionsScene>();
    EXPECT_EQ(ys(*page), (std::vector<float>{70, 84, 98, 112, 126, 140}));
    Settings& settings = *Settings::instance();

    auto& scale = entry<AdjustIntEntry>(*page, 2);
    settings.stretch_mode = 2;
    scale.refresh();
    EXPECT_EQ(scale.displayText, text("OPTIONS_SCALE") + ": " + text("OPTION_SCALE_FILLSCREEN"));
    // The scale has three values and wraps: right from 2 gives 0, left from 0 gives 2, and left
    // again gives 1.
    scale.onRight();
    EXPECT_EQ(settings.stretch_mode, 0);
    EXPECT_EQ(scale.displayText, text("OPTIONS_SCALE") + ": " + text("OPTION_SCALE_PIXELPERFECT"));
    scale.onLeft();
    EXPECT_EQ(settings.stretch_mode, 2);
    scale.onLeft();
    EXPECT_EQ(settings.stretch_mode, 1);

    auto& overscan = entry<AdjustIntEntry>(*page, 3);
    struct Case {
        int from;
        bool right;
        int to;
    };
    // Overscan steps by 5 and is held to 50 to 150. From 148 a step right would give 153 and is
    // cut to 150, so a value off the grid still ends exactly at the limit.
    for (const Case c : {Case{150, true, 150}, Case{50, false, 50}, Case{100, true, 105},
                         Case{100, false, 95}, Case{148, true, 150}}) {
        settings.overscan_scale = c.from;
        overscan.refresh();
        c.right ? overscan.onRight() : overscan.onLeft();
        EXPECT_EQ(settings.overscan_scale, c.to) << c.from << (c.right ? " right" : " left");
    }
    EXPECT_EQ(overscan.displayText, text("OPTIONS_OVERSCAN") + ": 150");

    // A window mode no label names shows as its number instead of reading past the labels.
    settings.window_mode = 7;
    auto& screen = entry<AdjustIntEntry>(*page, 1);
    screen.refresh();
    EXPECT_EQ(screen.displayText, text("OPTIONS_SCREENMODE") + ": 7");
}

TEST_F(OptionsTest, ScreenModeSwitchesTheWindowBetweenWindowedAndDesktopFullscreen) {
    auto page = open<VideoOptionsScene>();
    auto& screen = entry<AdjustIntEntry>(*page, 1);
    Settings& settings = *Settings::instance();
    EXPECT_EQ(screen.displayText,
              text("OPTIONS_SCREENMODE") + ": " + text("OPTION_SCREENMODE_WINDOWED"));

    // The mode line does not wrap: left at 0 and right at 1 both stay, and the refused step plays
    // no sound.
    const int sounds = plays("menuselect3");
    screen.onLeft();
    EXPECT_EQ(settings.window_mode, 0);
    EXPECT_EQ(plays("menuselect3"), sounds);

    screen.onRight();
    EXPECT_EQ(settings.window_mode, 1);
    // The full mask is compared because SDL's desktop fullscreen flag contains the ordinary
    // fullscreen bit; a test for nonzero would also pass for exclusive fullscreen.
    EXPECT_EQ(SDL_GetWindowFlags(game->window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_EQ(screen.displayText,
              text("OPTIONS_SCREENMODE") + ": " + text("OPTION_SCREENMODE_FULLSCREEN"));
    screen.onRight();
    EXPECT_EQ(settings.window_mode, 1);

    screen.onLeft();
    EXPECT_EQ(settings.window_mode, 0);
    EXPECT_EQ(SDL_GetWindowFlags(game->window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(OptionsTest, VsyncTogglesWithEitherDirectionAndLogsEachChange) {
    auto page = open<VideoOptionsScene>();
    auto& vsync = entry<AdjustBoolEntry>(*page, 0);
    Settings& settings = *Settings::instance();

    vsync.onLeft();
    EXPECT_TRUE(settings.vsync);
    EXPECT_TRUE(game->vsync);
    // Whether the driver grants a swap interval is its affair; the choice stays on either way,
    // and the loop paces itself unless it was granted.
    const bool granted = qtest::logContains("Vsync ON");
    EXPECT_TRUE(granted || qtest::logContains("Defaulting to Vsync OFF"));
    EXPECT_EQ(game->swapPaced, granted);
    EXPECT_EQ(game->pacesItself(), !granted);

    // The earlier lines have to go, because "Defaulting to Vsync OFF" also contains the "Vsync
    // OFF" looked for below.
    Log::instance()->history.clear();
    vsync.onLeft();
    EXPECT_FALSE(settings.vsync);
    EXPECT_FALSE(game->vsync);
    EXPECT_FALSE(game->swapPaced);
    EXPECT_TRUE(game->pacesItself());
    EXPECT_TRUE(qtest::logContains("Vsync OFF"));
    EXPECT_FALSE(written("graphics"));
}

// A driver that refuses the swap interval leaves the choice and the menu on, but the loop must
// not run unpaced: it rests between frames as with vsync off.
TEST_F(OptionsTest, RefusedVsyncKeepsTheChoiceButTheLoopPacesItself) {
    auto page = open<VideoOptionsScene>();
    auto& vsync = entry<AdjustBoolEntry>(*page, 0);
    Settings& settings = *Settings::instance();
    // Both the setting and the game's own flag start off, so that the toggle asks for vsync to be
    // switched on.
    settings.vsync = false;
    game->vsync = false;
    // Without a current context every swap interval is refused.
    ASSERT_EQ(SDL_GL_MakeCurrent(game->window, nullptr), 0) << SDL_GetError();
    Log::instance()->history.clear();
    vsync.onRight();
    // The context is made current again before the checks, so the next toggle and the teardown
    // find the game's usual state.
    SDL_GL_MakeCurrent(game->window, game->glContext);
    EXPECT_TRUE(qtest::logContains("Defaulting to Vsync OFF"));
    EXPECT_TRUE(settings.vsync);
    EXPECT_TRUE(game->vsync);
    EXPECT_EQ(vsync.getter(), 1); // the menu still shows it on
    EXPECT_FALSE(game->swapPaced);
    EXPECT_TRUE(game->pacesItself());
    // The refusal left the choice on, so this toggle switches it off instead of asking again.
    vsync.onRight();
    EXPECT_FALSE(settings.vsync);
}

TEST_F(OptionsTest, ResolutionRowsResizeTheWindowAndKeepThePageOpen) {
    auto video = open<VideoOptionsScene>();
    entry<TextEntry>(*video, 4).onAccept();
    auto page = std::dynamic_pointer_cast<ResolutionScene>(game->sceneManager.top());
    ASSERT_NE(page, nullptr);
    settle();
    EXPECT_EQ(ys(*page), (std::vector<float>{56, 70, 84, 98, 112, 126, 140, 154}));

    // Widths below 1000 carry a leading space, so the four-digit widths line up with them.
    const char* labels[] = {" 320 X 240", " 400 X 224", " 640 X 480", " 800 X 448",
                            "1280 X 720", "1600 X 896", "1920 X 1080"};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(entry<StringEntry>(*page, i).text, labels[i]);

    // The stored window size is remembered because choosing a row resizes the window without
    // touching that setting.
    const std::vector<int> sizeBefore = {Settings::instance()->window_size[0],
                                         Settings::instance()->window_size[1]};
    entry<StringEntry>(*page, 0).onAccept();
    EXPECT_EQ(game->drawableWidth, 320);
    EXPECT_EQ(game->drawableHeight, 240);
    entry<StringEntry>(*page, 1).onAccept();
    EXPECT_EQ(game->drawableWidth, 400);
    EXPECT_EQ(game->drawableHeight, 224);
    EXPECT_FALSE(page->exiting);
    EXPECT_EQ(Settings::instance()->window_size[0], sizeBefore[0]);
    EXPECT_EQ(Settings::instance()->window_size[1], sizeBefore[1]);

    // The game's fields never go below the 400x224 picture's minimum of 320 x 224.
    applyResolution(100, 100);
    EXPECT_EQ(game->drawableWidth, 320);
    EXPECT_EQ(game->drawableHeight, 224);

    entry<TextEntry>(*page, 7).onAccept();
    EXPECT_TRUE(page->exiting);
    EXPECT_FALSE(written("graphics"));
}

// ---- language page and hub ----

TEST_F(OptionsTest, LanguagePageNamesEachLanguageInItselfAndSwitchesTheGame) {
    L10N& table = *game->l10n;
    ASSERT_EQ(table.languageCount(), 3u);
    // Starting from the last language shows that the page opens on the one in use; with 0 it could
    // not be told from a plain default.
    table.currentLanguage = 2;
    auto page = open<LanguageOptionsScene>();
    EXPECT_EQ(page->selected, 2u);
    ASSERT_EQ(page->entries.size(), 3u);
    EXPECT_EQ(ys(*page), (std::vector<float>{91, 105, 119}));
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(entry<TextEntry>(*page, i).text, table.lookup("LANGUAGE_NAME", i));

    // Cancel leaves the language alone.
    press(*page, InputAction::MenuCancel);
    EXPECT_TRUE(page->exiting);
    EXPECT_EQ(table.currentLanguage, 2u);

    table.currentLanguage = 0;
    // A new page is needed, because the first one is already exiting after the cancel.
    page = open<LanguageOptionsScene>();
    entry<TextEntry>(*page, 1).onAccept();
    EXPECT_EQ(table.currentLanguage, 1u);
    EXPECT_TRUE(page->exiting);
    // The lines keep their own languages after the switch.
    page->refreshEntries();
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(entry<TextEntry>(*page, i).text, table.lookup("LANGUAGE_NAME", i));
    table.currentLanguage = 0;
}

TEST_F(OptionsTest, HubFollowsALanguageChosenBelowItWithoutReopening) {
    L10N& table = *game->l10n;
    auto hub = open<OptionsScene>();
    EXPECT_EQ(hub->coverLevel, 10);
    EXPECT_EQ(ys(*hub), (std::vector<float>{70, 84, 98, 112, 126, 140}));
    const std::string gameLine(table.lookup("OPTIONS_GAME", 0));
    EXPECT_EQ(entry<TextEntry>(*hub, 0).text, gameLine);

    hub->selected = 4;
    press(*hub, InputAction::MenuAccept);
    auto page = std::dynamic_pointer_cast<LanguageOptionsScene>(game->sceneManager.top());
    ASSERT_NE(page, nullptr);
    settle();
    press(*page, InputAction::MenuDown);
    press(*page, InputAction::MenuAccept);
    EXPECT_EQ(table.currentLanguage, 1u);
    // Several updates are run so that the closed page leaves the stack and the hub is active again
    // and notices the new language.
    for (int i = 0; i < 3; ++i)
        settle();
    EXPECT_EQ(game->sceneManager.top(), hub);
    const char* keys[] = {"OPTIONS_GAME",     "OPTIONS_AUDIO",    "OPTIONS_VIDEO",
                          "OPTIONS_CONTROLS", "OPTIONS_LANGUAGE", "BACK"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(entry<TextEntry>(*hub, i).text, table.lookup(keys[i], 1)) << keys[i];
    // Without this check the loop above would also pass if both languages had the same text for
    // the line.
    EXPECT_NE(entry<TextEntry>(*hub, 0).text, gameLine);
    EXPECT_EQ(hub->selected, 4u);
    table.currentLanguage = 0;
}

// Each line pushes a page of its own type, and the hub is on top again once that page is gone.
// Changes stay in memory through all of this; both files are written when the hub itself is
// cancelled.
TEST_F(OptionsTest, HubOpensFreshPagesAndWritesTheSettingsOnlyWhenItCloses) {
    struct Case {
        std::size_t index;
        bool (*is)(qel::Scene*);
    };
    // The lambdas capture nothing, so they convert to the plain function pointers in the table.
    const Case cases[] = {
        {0, [](qel::Scene* s) { return dynamic_cast<GameOptionsScene*>(s) != nullptr; }},
        {1, [](qel::Scene* s) { return dynamic_cast<AudioOptionsScene*>(s) != nullptr; }},
        {2, [](qel::Scene* s) { return dynamic_cast<VideoOptionsScene*>(s) != nullptr; }},
        {3, [](qel::Scene* s) { return dynamic_cast<ControlsOptionsScene*>(s) != nullptr; }},
        {4, [](qel::Scene* s) { return dynamic_cast<LanguageOptionsScene*>(s) != nullptr; }},
    };
    auto hub = open<OptionsScene>();
    for (const Case& c : cases) {
        entry<TextEntry>(*hub, c.index).onAccept();
        auto page = game->sceneManager.top();
        EXPECT_TRUE(c.is(page.get())) << c.index;
        page->exiting = true;
        for (int i = 0; i < 3; ++i)
            settle();
        EXPECT_EQ(game->sceneManager.top(), hub);
    }

    // A change made in a page and left by cancel is in memory only; the second opening is a new
    // page that reads it back.
    entry<TextEntry>(*hub, 0).onAccept();
    auto first = std::dynamic_pointer_cast<GameOptionsScene>(game->sceneManager.top());
    ASSERT_NE(first, nullptr);
    settle();
    entry<AdjustBoolEntry>(*first, 0).onRight();
    EXPECT_FALSE(Settings::instance()->show_hud);
    press(*first, InputAction::MenuCancel);
    for (int i = 0; i < 3; ++i)
        settle();
    EXPECT_FALSE(written("options"));
    entry<TextEntry>(*hub, 0).onAccept();
    auto second = std::dynamic_pointer_cast<GameOptionsScene>(game->sceneManager.top());
    ASSERT_NE(second, nullptr);
    // The first page is still held by its pointer, so its memory cannot have been reused and
    // different addresses do mean different pages.
    EXPECT_NE(second, first);
    // The HUD was switched off on the first page, and the new page reads that back from the live
    // settings.
    EXPECT_FALSE(entry<AdjustBoolEntry>(*second, 0).value);
    second->exiting = true;
    for (int i = 0; i < 3; ++i)
        settle();

    press(*hub, InputAction::MenuCancel);
    EXPECT_TRUE(hub->exiting);
    EXPECT_NE(getFile("options").find("show_hud: off"), std::string::npos);
    EXPECT_TRUE(written("graphics"));
}

TEST_F(OptionsTest, HubBackLineSavesLikeCancel) {
    auto hub = open<OptionsScene>();
    // The value is changed in memory beforehand, so finding 120 in the file shows that the back
    // line wrote the current settings.
    Settings::instance()->overscan_scale = 120;
    entry<TextEntry>(*hub, 5).onAccept();
    EXPECT_TRUE(hub->exiting);
    EXPECT_NE(getFile("graphics").find("overscan_scale: 120"), std::string::npos);
    EXPECT_TRUE(written("options"));
}

// ---- controls hub and gamepad layout page ----

TEST_F(OptionsTest, SwapLineExchangesConfirmAndCancelWithEitherDirection) {
    auto page = open<ControlsOptionsScene>();
    EXPECT_EQ(ys(*page), (std::vector<float>{84, 98, 112, 126}));
    PlayerInput& player = Input::instance().players[0];
    auto& swap = entry<ConfirmCancelEntry>(*page, 2);
    EXPECT_GE(swap.glyphX(), 180.0f);

    // Left toggles as right does (it does not merely switch off), with the same sound.
    int sounds = plays("menuselect4");
    swap.onLeft();
    EXPECT_TRUE(player.swapConfirmCancel);
    swap.onLeft();
    EXPECT_FALSE(player.swapConfirmCancel);
    swap.onRight();
    EXPECT_TRUE(player.swapConfirmCancel);
    swap.onRight();
    EXPECT_FALSE(player.swapConfirmCancel);
    EXPECT_EQ(plays("menuselect4"), sounds + 4);
    swap.onAccept();
    EXPECT_FALSE(player.swapConfirmCancel);

    // Swapped, the cancel action accepts: on the first line it opens the gamepad bindings.
    swap.onRight();
    press(*page, InputAction::MenuCancel);
    EXPECT_FALSE(page->exiting);
    EXPECT_NE(std::dynamic_pointer_cast<GamepadControlsScene>(game->sceneManager.top()), nullptr);

    // A long text pushes the glyphs right: 10 px after it or 100 px after the start.
    swap.position = {80.0f, 112.0f};
    // With the start at 80, a width of 40 gives 80 + 40 + 10 = 130, less than 80 + 100 = 180, so
    // 180 is used. A width of 130 gives 220, which wins.
    swap.textWidth = 40.0f;
    EXPECT_EQ(swap.glyphX(), 180.0f);
    swap.textWidth = 130.0f;
    EXPECT_EQ(swap.glyphX(), 220.0f);
}

TEST_F(OptionsTest, GlyphCellsFollowCodeAndLayoutAndSkipUnboundCodes) {
    // Cells are 17 pixels square, with the code picking the column and the layout the row: code 6
    // in layout 2 starts at 6 * 17 = 102 and 2 * 17 = 34. The far corner is the start plus 17.
    const auto cell = buttonGlyphSource(6, 2);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->x1, 102);
    EXPECT_EQ(cell->y1, 34);
    EXPECT_EQ(cell->x2, 119);
    EXPECT_EQ(cell->y2, 51);
    // Code 16 is the last with a cell. For -1, an unbound button, and for 17 the result is empty,
    // so a caller has to test it before drawing.
    EXPECT_TRUE(buttonGlyphSource(16, 0).has_value());
    EXPECT_FALSE(buttonGlyphSource(-1, 0).has_value());
    EXPECT_FALSE(buttonGlyphSource(17, 0).has_value());
}

TEST_F(OptionsTest, LayoutPageOpensOnTheLayoutInUseAndSavesTheChoice) {
    PlayerInput& player = Input::instance().players[0];
    player.buttonLayout = 1;
    auto page = open<GamepadLayoutScene>();
    EXPECT_EQ(page->coverLevel, 30);
    EXPECT_EQ(page->selected, 1u);
    for (std::size_t i = 0; i < 3; ++i) {
        // y = i * 40 + 112 - n * 40 / 2 for n = 3.
        EXPECT_EQ(page->entries[i]->position, glm::vec2(140.0f, 52.0f + 40.0f * i));
        // The chosen controller is drawn in full white and the others in grey, already after the
        // first update.
        EXPECT_EQ(entry<LayoutEntry>(*page, i).color, i == 1 ? 0xFFFFFFFFu : 0xFF808080u);
    }

    int down = plays("menuselect4"), up = plays("menuselect3");
    press(*page, InputAction::MenuDown);
    EXPECT_EQ(plays("menuselect4"), down + 1);
    press(*page, InputAction::MenuUp);
    press(*page, InputAction::MenuUp);
    EXPECT_EQ(plays("menuselect3"), up + 2);
    EXPECT_EQ(page->selected, 0u);
    // The selection does not wrap on this page, and a press against the end makes no sound.
    press(*page, InputAction::MenuUp);
    EXPECT_EQ(plays("menuselect3"), up + 2) << "nothing above the first controller";

    EXPECT_FALSE(written("options"));
    const int accepts = plays("menuselect2");
    // Unlike the other option pages, this one saves by itself on accept: layout and
    // controller_init are set, then both settings files are written. The checks run without any
    // update in between.
    press(*page, InputAction::MenuAccept);
    EXPECT_EQ(plays("menuselect2"), accepts + 1);
    EXPECT_EQ(player.buttonLayout, 0);
    EXPECT_TRUE(Settings::instance()->controller_init);
    EXPECT_TRUE(page->exiting);
    const std::string options = getFile("options");
    EXPECT_NE(options.find("controller_init: on"), std::string::npos);
    EXPECT_NE(options.find("button_layout: 0"), std::string::npos);
    EXPECT_TRUE(written("graphics"));
}

TEST_F(OptionsTest, LayoutPageCancelChangesAndSavesNothing) {
    Input::instance().players[0].buttonLayout = 2;
    auto page = open<GamepadLayoutScene>();
    // The selection moves to another controller first, so the checks show that moving alone does
    // not apply the layout and that cancel drops the choice.
    press(*page, InputAction::MenuUp);
    press(*page, InputAction::MenuCancel);
    EXPECT_TRUE(page->exiting);
    EXPECT_EQ(Input::instance().players[0].buttonLayout, 2);
    EXPECT_FALSE(Settings::instance()->controller_init);
    EXPECT_FALSE(written("options"));
}

// ---- binding pages ----

class BindingPageTest : public OptionsTest {
protected:
    // A key goes down in this input step (after being up in the previous one).
    void key(qel::Scene& page, int scancode, std::uint64_t held = 0) {
        Input& in = Input::instance();
        // The keys of the last call become the previous state and just one key is set, so the page
        // sees it go down. Held action bits can be passed for the same step, for keys that are
        // also bound to an action.
        std::memcpy(in.previousKeys, in.keys, sizeof in.keys);
        std::memset(in.keys, 0, sizeof in.keys);
        in.keys[scancode] = 1;
        input(page, held);
    }
    // Both states are cleared without running an input step, so the page does not react and the
    // next key counts as newly pressed, even if it is the same one.
    void releaseKeys() {
        Input& in = Input::instance();
        std::memset(in.keys, 0, sizeof in.keys);
        std::memset(in.previousKeys, 0, sizeof in.previousKeys);
    }
    // The same scheme for the gamepad, except that it lets go by itself after the step; one button
    // can therefore be sent twice in a row and count as two presses.
    void button(qel::Scene& page, int code) {
        PlayerInput& p = Input::instance().players[0];
        std::memcpy(p.previousButtons, p.buttons, sizeof p.buttons);
        std::memset(p.buttons, 0, sizeof p.buttons);
        p.buttons[code] = 1;
        input(page, 0);
        std::memset(p.buttons, 0, sizeof p.buttons);
        std::memset(p.previousButtons, 0, sizeof p.previousButtons);
    }
    static std::vector<std::string> shown(const KeyboardControlsScene& page) {
        std::vector<std::string> out;
        for (const KeyBindingRow& row : page.rows)
            out.emplace_back(row.shownName);
        return out;
    }
    static std::vector<int> codes(const GamepadControlsScene& page) {
        std::vector<int> out;
        for (const GamepadBindingRow& row : page.rows)
            out.push_back(row.code);
        return out;
    }
};

TEST_F(BindingPageTest, PagesPlaceTheirMenusAndRows) {
    auto pad = open<GamepadControlsScene>();
    auto keys = open<KeyboardControlsScene>();
    EXPECT_EQ(pad->coverLevel, 30);
    // These menus use a spacing of 12 but are centred on 112 as well: five lines start at 112 - 30
    // = 82 and four at 112 - 24 = 88.
    const std::vector<float> padYs = {82, 94, 106, 118, 130}, keyYs = {88, 100, 112, 124};
    for (std::size_t i = 0; i < padYs.size(); ++i)
        EXPECT_EQ(pad->entries[i]->position, glm::vec2(60.0f, padYs[i]));
    for (std::size_t i = 0; i < keyYs.size(); ++i)
        EXPECT_EQ(keys->entries[i]->position, glm::vec2(60.0f, keyYs[i]));
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(keys->rows[i].position, glm::vec2(230.0f, 40.0f + 18.0f * i));
        EXPECT_EQ(pad->rows[i].position, keys->rows[i].position);
    }
    EXPECT_EQ(shown(*keys),
              (std::vector<std::string>{"UP", "DOWN", "RIGHT", "LEFT", "Z", "X", "C", "ESCAPE"}));
}

TEST_F(BindingPageTest, ChooseRowRepeatsAHeldDirectionAndStopsAtTheLastRow) {
    auto page = open<KeyboardControlsScene>();
    press(*page, InputAction::MenuAccept); // EDIT SINGLE
    ASSERT_EQ(page->editMode, BindingEditMode::ChooseRow);
    EXPECT_EQ(page->rowCursor, 0u);

    // Held down: at once, again after 0.4 s, then every 0.1 s.
    std::vector<std::uint32_t> cursor;
    // At 60 steps a second the second move falls near index 24 and the third near index 30, then
    // one comes about every 6 steps. Row 7 is reached near index 54; the rest of the 90 steps show
    // that the cursor stays on the last row.
    for (int i = 0; i < 90; ++i) {
        input(*page, InputAction::MenuDown);
        cursor.push_back(page->rowCursor);
    }
    // (A step either side of each boundary, where summed step lengths may round either way.)
    EXPECT_EQ(cursor[0], 1u);
    EXPECT_EQ(cursor[22], 1u);
    EXPECT_EQ(cursor[25], 2u);
    EXPECT_EQ(cursor[29], 2u);
    EXPECT_EQ(cursor[32], 3u);
    EXPECT_EQ(cursor.back(), 7u);

    // Left and right do nothing here; the menu does not react either.
    const std::uint32_t selected = page->selected;
    for (InputAction a : {InputAction::MenuRight, InputAction::MenuLeft})
        press(*page, a);
    EXPECT_EQ(page->editMode, BindingEditMode::ChooseRow);
    EXPECT_EQ(page->selected, selected);
    EXPECT_EQ(page->rowCursor, 7u);

    // Start (Return) begins the row's capture as accept (Space) does; the key it waits for
    // answers it.
    press(*page, InputAction::MenuStart);
    EXPECT_EQ(page->editMode, BindingEditMode::WaitForInput);
    EXPECT_TRUE(page->rowCapturing(7));
    // The row is finished by the key itself, and the mode returns to choosing a row instead of to
    // the menu, so several rows can be edited one after the other.
    key(*page, SDL_SCANCODE_P);
    releaseKeys();
    EXPECT_EQ(page->editMode, BindingEditMode::ChooseRow);
    EXPECT_STREQ(page->rows[7].shownName, "P");
    EXPECT_EQ(page->selected, selected);

    // Cancel goes back one level: from the rows to the menu, with the page still open.
    press(*page, InputAction::MenuCancel);
    EXPECT_EQ(page->editMode, BindingEditMode::Menu);
    EXPECT_FALSE(page->exiting);
}

TEST_F(BindingPageTest, KeyCaptureWritesTheBindingAndRefusesReservedKeys) {
    auto page = open<KeyboardControlsScene>();
    PlayerInput& player = Input::instance().players[0];
    press(*page, InputAction::MenuAccept); // EDIT SINGLE
    input(*page, InputAction::MenuDown);   // row 1: DOWN
    input(*page, 0);
    const int sounds = plays("menuselect4");
    press(*page, InputAction::MenuAccept);
    ASSERT_EQ(page->editMode, BindingEditMode::WaitForInput);
    EXPECT_EQ(plays("menuselect4"), sounds + 1);
    EXPECT_TRUE(page->rowCapturing(1));

    // Function keys and Caps Lock are not taken; nor do cancel or directions end the wait.
    for (int reserved : {SDL_SCANCODE_F1, SDL_SCANCODE_F12, SDL_SCANCODE_CAPSLOCK})
        key(*page, reserved);
    input(*page, actionMask(InputAction::MenuCancel));
    input(*page, actionMask(InputAction::MenuUp));
    EXPECT_EQ(page->editMode, BindingEditMode::WaitForInput);
    EXPECT_EQ(player.keyBindings[static_cast<int>(InputAction::Down)].scancode, SDL_SCANCODE_DOWN);

    // The cancel key itself is taken as the new binding.
    const int captured = plays("menuselect3");
    // The key and a held direction arrive in the same step. The capture takes the key and the
    // cursor stays on row 1.
    key(*page, SDL_SCANCODE_ESCAPE, actionMask(InputAction::MenuDown));
    EXPECT_EQ(page->editMode, BindingEditMode::ChooseRow);
    EXPECT_EQ(plays("menuselect3"), captured + 1);
    EXPECT_EQ(player.keyBindings[static_cast<int>(InputAction::Down)].scancode,
              SDL_SCANCODE_ESCAPE);
    EXPECT_STREQ(page->rows[1].shownName, "ESCAPE");
    EXPECT_EQ(page->rowCursor, 1u);
    releaseKeys();

    // A direction that went down with the captured key is that key: kept down past the repeat
    // delay it moves nothing; let go and pressed again, it moves the cursor at once.
    for (int i = 0; i < 60; ++i)
        input(*page, InputAction::MenuDown);
    EXPECT_EQ(page->rowCursor, 1u);
    press(*page, InputAction::MenuDown);
    EXPECT_EQ(page->rowCursor, 2u);

    // Return is accepted too.
    input(*page, 0);
    press(*page, InputAction::MenuAccept);
    key(*page, SDL_SCANCODE_RETURN);
    EXPECT_STREQ(page->rows[2].shownName, "RETURN");
    EXPECT_FALSE(written("options"));
}

TEST_F(BindingPageTest, EditAllCapturesEveryRowInOrderThenGivesTheMenuBack) {
    auto page = open<KeyboardControlsScene>();
    PlayerInput& player = Input::instance().players[0];
    page->selected = 1;
    press(*page, InputAction::MenuAccept); // EDIT ALL
    ASSERT_EQ(page->editMode, BindingEditMode::EditAll);

    const int keys[] = {SDL_SCANCODE_W, SDL_SCANCODE_S, SDL_SCANCODE_D,      SDL_SCANCODE_A,
                        SDL_SCANCODE_K, SDL_SCANCODE_J, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_P};
    // Each captured key moves the capture on to the next row without an accept in between. The
    // row's action gives the index into the binding table, as rows and actions are numbered
    // differently.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(page->rowCapturing(i));
        EXPECT_EQ(page->editMode, BindingEditMode::EditAll);
        key(*page, keys[i]);
        releaseKeys();
        EXPECT_EQ(player.keyBindings[kBindingRowInfo[i].action].scancode, keys[i]);
    }
    EXPECT_EQ(shown(*page),
              (std::vector<std::string>{"W", "S", "D", "A", "K", "J", "LEFT SHIFT", "P"}));
    // After the last row the page waits in a cooldown, so a key still held from the capture cannot
    // act on the menu at once.
    EXPECT_EQ(page->editMode, BindingEditMode::Cooldown);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_FALSE(page->rowHighlighted(i));

    input(*page, 0); // nothing held: the cooldown ends at once
    EXPECT_EQ(page->editMode, BindingEditMode::Menu);
    press(*page, InputAction::MenuDown);
    EXPECT_EQ(page->selected, 2u);

    // Reset shows the defaults at once and leaves the mode and selection as they were.
    entry<TextEntry>(*page, 2).onAccept();
    EXPECT_EQ(shown(*page),
              (std::vector<std::string>{"UP", "DOWN", "RIGHT", "LEFT", "Z", "X", "C", "ESCAPE"}));
    EXPECT_EQ(page->editMode, BindingEditMode::Menu);
    EXPECT_EQ(page->selected, 2u);

    // A row without a key shows an empty name.
    player.keyBindings[static_cast<int>(InputAction::Jump)].scancode = 0;
    page = open<KeyboardControlsScene>();
    EXPECT_STREQ(page->rows[4].shownName, "");

    entry<TextEntry>(*page, 3).onAccept();
    EXPECT_TRUE(page->exiting);
    EXPECT_FALSE(written("options"));
}

TEST_F(BindingPageTest, PadCaptureWaitsForAConnectedControllerAndResetRestoresDefaults) {
    auto page = open<GamepadControlsScene>();
    PlayerInput& player = Input::instance().players[0];
    // These are SDL button codes in row order: up, down, right, left, then A, X, Y and start.
    // Right stands before left, hence 14 before 13.
    EXPECT_EQ(codes(*page), (std::vector<int>{11, 12, 14, 13, 0, 2, 3, 6}));

    press(*page, InputAction::MenuAccept); // EDIT SINGLE
    for (int i = 0; i < 5; ++i)
        press(*page, InputAction::MenuDown); // row 5: ATTACK
    press(*page, InputAction::MenuAccept);
    ASSERT_EQ(page->editMode, BindingEditMode::WaitForInput);

    // The same button is sent twice, first while disconnected. It is ignored then, and the wait
    // goes on instead of being cancelled.
    player.connected = false;
    button(*page, SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(page->editMode, BindingEditMode::WaitForInput);
    EXPECT_EQ(page->rows[5].code, 2);

    player.connected = true;
    button(*page, SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(page->editMode, BindingEditMode::ChooseRow);
    EXPECT_EQ(page->rows[5].code, 3);
    EXPECT_EQ(player.padBindings[static_cast<int>(InputAction::Attack)].button, 3);

    press(*page, InputAction::MenuCancel);
    ASSERT_EQ(page->editMode, BindingEditMode::Menu);
    page->selected = 3;
    press(*page, InputAction::MenuAccept); // CONTROLS_RESET
    EXPECT_EQ(codes(*page), (std::vector<int>{11, 12, 14, 13, 0, 2, 3, 6}));
    EXPECT_EQ(page->editMode, BindingEditMode::Menu);
    EXPECT_EQ(page->selected, 3u);

    // The layout line opens the layout page; BACK just closes.
    entry<TextEntry>(*page, 2).onAccept();
    EXPECT_NE(std::dynamic_pointer_cast<GamepadLayoutScene>(game->sceneManager.top()), nullptr);
    entry<TextEntry>(*page, 4).onAccept();
    EXPECT_TRUE(page->exiting);
    EXPECT_FALSE(written("options"));
}

// Every page drawn through the game's frame: nothing it names is missing (checked by the
// fixture's log scan), in every mode of a binding page.
TEST_F(BindingPageTest, EveryPageDrawsWithItsContent) {
    open<OptionsScene>();
    open<GameOptionsScene>();
    open<AudioOptionsScene>();
    open<VideoOptionsScene>();
    open<ResolutionScene>();
    open<LanguageOptionsScene>();
    open<ControlsOptionsScene>();
    open<GamepadLayoutScene>();
    auto keys = open<KeyboardControlsScene>();
    auto pad = open<GamepadControlsScene>();
    // A button of -1 has no glyph, so drawing this row covers the unbound case too.
    Input::instance().players[0].padBindings[static_cast<int>(InputAction::Jump)].button = -1;
    // The rows hold copies of the codes, so a binding changed directly has to be read again before
    // it is drawn.
    pad->rereadRows();
    for (BindingEditMode mode : {BindingEditMode::Menu, BindingEditMode::ChooseRow,
                                 BindingEditMode::WaitForInput, BindingEditMode::EditAll}) {
        keys->editMode = pad->editMode = mode;
        // Each scene is drawn directly, even those lying under other pages, and the game's own
        // frame follows. The modes are set by hand, so every prompt gets drawn without going
        // through a capture.
        for (const auto& scene : game->sceneManager.scenes)
            scene->draw(kStep);
        game->draw(kStep);
    }
    EXPECT_NE(keys->titleText, L10N::missingKey);
    EXPECT_NE(pad->promptText, L10N::missingKey);
}

} // namespace
