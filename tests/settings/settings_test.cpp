#include "engine/audio.h"
#include "engine/file_writer.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/volume.h"
#include "frontend/options_video.h"
#include "game/l10n.h"
#include "game/settings.h"
#include "tests/support/fs_fixture.h"

#include <physfs.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Two languages plus one of the given name; rows end in CR LF as the real table does.
std::string languageTable(const std::string& third = "de") {
    return "KEY,NOTE,en,fr," + third + "\r\n,,yes,yes,no\r\nHELLO,,Hello,Bonjour,Hallo\r\n";
}

struct SettingsTest : qtest::FsTest {
    std::string contentDir() const override { return {}; }

    void SetUp() override {
        qtest::FsTest::SetUp();
        resetInput();
        ASSERT_TRUE(l10n.loadFromBytes(languageTable()));
        settings.attach(&audio, &l10n);
        logStart = Log::instance()->lines().size();
    }

    static void resetInput() {
        PlayerInput& player = Input::instance().players[0];
        player = PlayerInput{};
        Input::instance().setDefaultBindings();
    }

    static PlayerInput& player() { return Input::instance().players[0]; }

    bool loggedSinceStart(const std::string& needle) const {
        for (const std::string& line : qtest::logLinesSince(logStart))
            if (line.find(needle) != std::string::npos)
                return true;
        return false;
    }

    AudioSystem audio; // never initialised: volumes are only stored
    L10N l10n;
    Settings settings;
    std::size_t logStart = 0;
};

TEST_F(SettingsTest, SaveResetLoadRestoresEveryOption) {
    settings.vsync = true;
    settings.window_mode = 1;
    settings.window_size[0] = 1600;
    settings.window_size[1] = 900;
    settings.stretch_mode = 2;
    settings.overscan_scale = 120;
    settings.show_hud = false;
    settings.show_timer = 2;
    settings.show_tutorials = false;
    settings.health_numbers = true;
    settings.skin = 2;
    settings.play_music_in_background = false;
    settings.assist_game_speed = 70;
    settings.assist_invincibility = true;
    settings.assist_infinite_ammo = true;
    settings.assist_double_jump = true;
    settings.assist_respawn = false;
    settings.controller_init = true;
    audio.setMasterVolume(0.57f); // 57/100 in float is just below 0.57
    audio.setMusicVolume(0.0f);
    audio.setSoundVolume(1.0f);
    l10n.currentLanguage = 2;
    player().buttonLayout = 2;
    player().swapConfirmCancel = true;
    player().stickMode = 1;
    player().padBindings[5] = PadBinding{15, 4, 1};
    player().keyBindings[5].scancode = 44;
    player().padBindings[3] = PadBinding{-1, 2, -1};
    player().keyBindings[15].scancode = 0;

    settings.save();

    EXPECT_EQ(getFile("graphics"), "vsync: on\n"
                                   "window_mode: 1\n"
                                   "window_size: 1600 900\n"
                                   "stretch_mode: 2\n"
                                   "overscan_scale: 120\n");
    const std::string options = getFile("options");
    EXPECT_NE(options.find("master_volume: 57\nmusic_volume: 0\nsound_volume: 100\n"),
              std::string::npos)
        << options;
    EXPECT_NE(options.find("lang: de\n"), std::string::npos) << options;
    EXPECT_NE(options.find("show_timer: rta\n"), std::string::npos);
    EXPECT_NE(options.find("controls_jump: 15 4 1 44\n"), std::string::npos);
    EXPECT_NE(options.find("controls_right: -1 2 -1 79\n"), std::string::npos);

    // Everything back to the defaults of its owner, then read the files again.
    resetInput();
    AudioSystem freshAudio;
    L10N freshTable;
    ASSERT_TRUE(freshTable.loadFromBytes(languageTable()));
    Settings loaded;
    loaded.attach(&freshAudio, &freshTable);
    loaded.progress.set(ProgressFlag::GameCompleted);
    loaded.progress.set(ProgressFlag::WesternSkin);
    ASSERT_TRUE(loaded.loadGraphics());
    EXPECT_FALSE(loaded.optionsLoaded);
    ASSERT_TRUE(loaded.loadOptions());
    EXPECT_TRUE(loaded.optionsLoaded);

    EXPECT_TRUE(loaded.vsync);
    EXPECT_EQ(loaded.window_mode, 1);
    EXPECT_EQ(loaded.window_size[0], 1600);
    EXPECT_EQ(loaded.window_size[1], 900);
    EXPECT_EQ(loaded.stretch_mode, 2);
    EXPECT_EQ(loaded.overscan_scale, 120);
    EXPECT_FALSE(loaded.show_hud);
    EXPECT_EQ(loaded.show_timer, 2);
    EXPECT_FALSE(loaded.show_tutorials);
    EXPECT_TRUE(loaded.health_numbers);
    EXPECT_EQ(loaded.skin, 2);
    EXPECT_FALSE(loaded.play_music_in_background);
    EXPECT_EQ(loaded.assist_game_speed, 70);
    EXPECT_TRUE(loaded.assist_invincibility);
    EXPECT_TRUE(loaded.assist_infinite_ammo);
    EXPECT_TRUE(loaded.assist_double_jump);
    EXPECT_FALSE(loaded.assist_respawn);
    EXPECT_TRUE(loaded.controller_init);
    EXPECT_FLOAT_EQ(freshAudio.masterVolume, 0.57f);
    EXPECT_FLOAT_EQ(freshAudio.musicVolume, 0.0f);
    EXPECT_FLOAT_EQ(freshAudio.soundVolume, 1.0f);
    EXPECT_EQ(freshTable.currentLanguage, 2u);
    EXPECT_EQ(player().buttonLayout, 2);
    EXPECT_TRUE(player().swapConfirmCancel);
    EXPECT_EQ(player().stickMode, 1);
    EXPECT_EQ(player().padBindings[5], (PadBinding{15, 4, 1}));
    EXPECT_EQ(player().keyBindings[5].scancode, 44);
    EXPECT_EQ(player().padBindings[3], (PadBinding{-1, 2, -1}));
    EXPECT_EQ(player().keyBindings[15].scancode, 0);

    // Saving what was loaded gives the same bytes again.
    const std::string graphics = getFile("graphics");
    loaded.save();
    EXPECT_EQ(getFile("graphics"), graphics);
    EXPECT_EQ(getFile("options"), options);
}

struct ReadCase {
    const char* name;
    const char* file; // "graphics" or "options"
    const char* text;
    std::vector<ProgressFlag> flags;
    std::function<int(const Settings&, const L10N&, const AudioSystem&)> field;
    int expected;
};

int percent(float volume) {
    return static_cast<int>(std::lround(volume * 100.0f));
}

TEST_F(SettingsTest, ValuesAreReadClampedAndChecked) {
    using S = const Settings&;
    using T = const L10N&;
    using A = const AudioSystem&;
    const auto vsync = [](S s, T, A) { return int(s.vsync); };
    const auto overscan = [](S s, T, A) { return s.overscan_scale; };
    const auto stretch = [](S s, T, A) { return s.stretch_mode; };
    const auto skin = [](S s, T, A) { return s.skin; };
    const auto lang = [](S, T t, A) { return int(t.currentLanguage); };
    const auto timer = [](S s, T, A) { return s.show_timer; };
    const auto master = [](S, T, A a) { return percent(a.masterVolume); };
    const auto windowSize = [](S s, T, A) { return s.window_size[0] * 1000000 + s.window_size[1]; };
    const auto G = ProgressFlag::GameCompleted, C = ProgressFlag::ClassicSkin,
               W = ProgressFlag::WesternSkin;

    const std::vector<ReadCase> cases = {
        {"vsync ON", "graphics", "vsync: ON\n", {}, vsync, 1},
        {"vsync yes", "graphics", "vsync: on\nvsync: yes\n", {}, vsync, 0},
        {"key case", "graphics", "VSync: on\n", {}, vsync, 1},
        {"overscan low", "graphics", "overscan_scale: 10\n", {}, overscan, 50},
        {"overscan high", "graphics", "overscan_scale: 151\n", {}, overscan, 150},
        {"stretch 7", "graphics", "stretch_mode: 7\n", {}, stretch, 2},
        {"window mode -3",
         "graphics",
         "window_mode: -3\n",
         {},
         [](S s, T, A) { return s.window_mode; },
         0},
        // A size no window can have gives the default, so a damaged file never blocks a start.
        {"window size kept", "graphics", "window_size: 1920 1080", {}, windowSize, 1920001080},
        {"window size smallest offered",
         "graphics",
         "window_size: 320 240",
         {},
         windowSize,
         320000240},
        {"window size at the floor", "graphics", "window_size: 320 224", {}, windowSize, 320000224},
        {"window width under the floor",
         "graphics",
         "window_size: 319 240",
         {},
         windowSize,
         1280000720},
        {"window height under the floor",
         "graphics",
         "window_size: 320 223",
         {},
         windowSize,
         1280000720},
        {"window size too small", "graphics", "window_size: 10 20000", {}, windowSize, 1280000720},
        {"window size cut short", "graphics", "window_size: 128", {}, windowSize, 1280000720},
        {"window size too large", "graphics", "window_size: 100000 1", {}, windowSize, 1280000720},
        {"malformed number", "graphics", "stretch_mode: x1\n", {}, stretch, 0},
        {"leading digits", "graphics", "overscan_scale: 77px\n", {}, overscan, 77},
        {"huge number saturates",
         "graphics",
         "overscan_scale: 99999999999999999999\n",
         {},
         overscan,
         150},
        {"no final line feed", "graphics", "overscan_scale: 149", {}, overscan, 149},
        {"fixed_timestep ignored", "graphics", "fixed_timestep: on\nvsync: on\n", {}, vsync, 1},
        {"unknown key skipped", "graphics", "bogus: vsync on\nstretch_mode: 0\n", {}, stretch, 0},
        {"line without colon", "graphics", "bogus\nvsync: on\n", {}, vsync, 1},
        {"options key in graphics", "graphics", "skin: 1\nvsync: on\n", {}, vsync, 1},
        {"graphics key in options", "options", "vsync: on\n", {}, vsync, 0},
        {"skin 1 locked", "options", "skin: 1\n", {G}, skin, 0},
        {"skin 1 C without G", "options", "skin: 1\n", {C}, skin, 0},
        {"skin 1 unlocked", "options", "skin: 1\n", {G, C}, skin, 1},
        {"skin 5 to 2", "options", "skin: 5\n", {G, W}, skin, 2},
        {"skin 2 without W", "options", "skin: 2\n", {G, C}, skin, 0},
        {"skin negative", "options", "skin: -4\n", {G, C, W}, skin, 0},
        {"lang found", "options", "lang: fr\n", {}, lang, 1},
        {"lang unknown", "options", "lang: fr\nlang: xx\n", {}, lang, 0},
        {"lang case differs", "options", "lang: FR\n", {}, lang, 0},
        {"timer RTA", "options", "show_timer: RTA\n", {}, timer, 2},
        {"timer On", "options", "show_timer: On\n", {}, timer, 1},
        {"timer other", "options", "show_timer: rta\nshow_timer: yes\n", {}, timer, 0},
        {"game speed",
         "options",
         "assist_game_speed: 20\n",
         {},
         [](S s, T, A) { return s.assist_game_speed; },
         50},
        {"button layout",
         "options",
         "button_layout: 9\n",
         {},
         [](S, T, A) { return int(Input::instance().players[0].buttonLayout); },
         2},
        {"stick mode",
         "options",
         "controls_stick: -1\n",
         {},
         [](S, T, A) { return int(Input::instance().players[0].stickMode); },
         0},
        {"volume high", "options", "master_volume: 150\n", {}, master, 100},
        {"volume low", "options", "master_volume: -5\n", {}, master, 0},
        {"volume value", "options", "master_volume: 35\n", {}, master, 35},
        // A value missing at the end reads as empty, not as the token read before it.
        // (here the height reads as 0, not 640, so the size is refused for the default)
        {"value missing at end", "graphics", "window_size: 640", {}, windowSize, 1280000720},
    };

    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetInput();
        AudioSystem freshAudio;
        L10N table;
        ASSERT_TRUE(table.loadFromBytes(languageTable()));
        Settings s;
        s.attach(&freshAudio, &table);
        for (ProgressFlag f : c.flags)
            s.progress.set(f);
        putFile(c.file, c.text);
        const bool ok = std::string(c.file) == "graphics" ? s.loadGraphics() : s.loadOptions();
        EXPECT_TRUE(ok);
        EXPECT_EQ(c.field(s, table, freshAudio), c.expected);
        std::filesystem::remove(writeDir() / c.file);
    }
}

TEST_F(SettingsTest, MissingFileChangesNothingAndEmptyFileIsAccepted) {
    settings.stretch_mode = 0;
    EXPECT_FALSE(settings.loadGraphics());
    EXPECT_EQ(settings.stretch_mode, 0);
    EXPECT_FALSE(settings.loadOptions());
    EXPECT_TRUE(settings.optionsLoaded);

    putFile("graphics", "");
    EXPECT_TRUE(settings.loadGraphics());
    putFile("options", " \n\n  \t");
    EXPECT_TRUE(settings.loadOptions());
    EXPECT_EQ(settings.stretch_mode, 0);
}

TEST_F(SettingsTest, OverlongTokensAndBadBindingsGiveDefaults) {
    const std::string longKey(1000, 'k');
    const std::string longValue(600, 'v');
    std::string text;
    text += longKey + ": 1\n";
    text += "lang: " + longValue + "\n";
    text += "controls_jump: 99 -7 5 100000\n";
    text += "controls_up: 11 1 -1 9999\n";
    text += "controls_pause: -2 6 0 -1\n";
    text += "controls_shoot: 3 -1 0 " + std::string(400, '9') + "\n";
    text += "show_hud: off\n";
    text += "controls_attack: 16 5 1 4\n"; // a captured trigger binding is valid
    putFile("options", text);
    l10n.currentLanguage = 1;

    ASSERT_TRUE(settings.loadOptions());

    EXPECT_EQ(l10n.currentLanguage, 0u);
    EXPECT_FALSE(settings.show_hud); // reading went on after the long tokens
    EXPECT_EQ(player().padBindings[5], Input::defaultPadBinding(5));
    EXPECT_EQ(player().keyBindings[5].scancode, 29);
    EXPECT_EQ(player().padBindings[1], (PadBinding{11, 1, -1}));
    EXPECT_EQ(player().keyBindings[1].scancode, 82);
    EXPECT_EQ(player().padBindings[15], (PadBinding{6, -1, 0}));
    EXPECT_EQ(player().keyBindings[15].scancode, 41);
    EXPECT_EQ(player().keyBindings[7].scancode, 6);
    EXPECT_EQ(player().padBindings[6], (PadBinding{16, 5, 1}));
    EXPECT_EQ(player().keyBindings[6].scancode, 4);
    EXPECT_TRUE(loggedSinceStart("cut short"));
    EXPECT_TRUE(loggedSinceStart("\"options\" line 3: the value \"99 -7 5 100000\" of "
                                 "\"controls_jump\" is out of range (-1 to 16, -1 to 5, -1 to 1, "
                                 "0 to 511); 0 -1 0 29 is used"));

    // The bindings read are safe to poll with.
    Input::instance().poll();
}

TEST_F(SettingsTest, ReadTokenKeepsAtMost255BytesAndConsumesTheRest) {
    const std::string text = std::string(300, 'A') + ":next  \tlast ";
    std::string_view line = text;
    EXPECT_TRUE(settings.readToken(line));
    EXPECT_EQ(std::string(settings.token), std::string(255, 'A'));
    EXPECT_TRUE(settings.readToken(line));
    EXPECT_STREQ(settings.token, "next");
    EXPECT_TRUE(settings.readToken(line));
    EXPECT_STREQ(settings.token, "last");
    EXPECT_FALSE(settings.readToken(line));
    EXPECT_STREQ(settings.token, "");
    EXPECT_TRUE(line.empty());
}

TEST_F(SettingsTest, SavingWithoutOwnersOrWithLongNamesStaysInBounds) {
    // Without table and audio system their lines are left out; reading their keys is harmless.
    Settings bare;
    bare.save();
    const std::string options = getFile("options");
    EXPECT_EQ(options.find("lang"), std::string::npos);
    EXPECT_EQ(options.find("volume"), std::string::npos);
    EXPECT_EQ(options.rfind("play_music_in_background: on\n", 0), 0u) << options;
    putFile("options", "lang: fr\nmaster_volume: 3\nshow_hud: off\n");
    EXPECT_TRUE(bare.loadOptions());
    EXPECT_FALSE(bare.show_hud);

    // The language name is a view into the table's text: only the name itself is written.
    settings.save();
    EXPECT_NE(getFile("options").find("\nlang: en\nshow_hud: on\n"), std::string::npos);

    // A name longer than the line buffer is cut, and the line still ends.
    L10N longTable;
    ASSERT_TRUE(longTable.loadFromBytes(languageTable(std::string(300, 'n'))));
    longTable.currentLanguage = 2;
    settings.attach(&audio, &longTable);
    settings.save();
    std::istringstream lines(getFile("options"));
    std::string line;
    bool sawLang = false;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 254u);
        if (line.rfind("lang: ", 0) == 0) {
            sawLang = true;
            EXPECT_EQ(line, "lang: " + std::string(248, 'n'));
        }
    }
    EXPECT_TRUE(sawLang);
    settings.show_hud = false;
    EXPECT_TRUE(settings.loadOptions());
    EXPECT_TRUE(settings.show_hud); // the line after the cut one was read as its own
    EXPECT_EQ(longTable.currentLanguage, 0u);
}

TEST_F(SettingsTest, OversizedFileIsRefusedAndDamagedValuesAreReportedOnceThenRewritten) {
    // Far more than any settings file: refused whole without reading it, and left as it is.
    const std::string oversized = std::string(Settings::kMaxFileBytes + 1, ' ') + "show_hud: off\n";
    putFile("options", oversized);
    EXPECT_FALSE(settings.loadOptions());
    EXPECT_TRUE(settings.show_hud);
    EXPECT_TRUE(loggedSinceStart("\"options\" is not a settings file"));

    putFile("graphics", "window_size: 100000 1\nstretch_mode: 0\n");
    EXPECT_TRUE(settings.loadGraphics());
    EXPECT_EQ(settings.stretch_mode, 0); // the rest of the file still counts
    int reports = 0;
    for (const std::string& line : qtest::logLinesSince(logStart))
        reports += line.find("\"graphics\" line 1: the value \"100000 1\" of \"window_size\" is "
                             "out of range") != std::string::npos;
    EXPECT_EQ(reports, 1);
    settings.save();
    EXPECT_NE(getFile("graphics").find("window_size: 1280 720\n"), std::string::npos);
    EXPECT_TRUE(getFile("options") == oversized);
}

// A byte-order mark, as some editors put before a text, is passed over: the first setting
// counts (it used to be read as an unknown key and lost).
TEST_F(SettingsTest, AByteOrderMarkIsPassedOver) {
    putFile("graphics", "\xEF\xBB\xBFstretch_mode: 0\r\nvsync: on\r\n");
    putFile("options", "\xEF\xBB\xBF"
                       "show_hud: off\n");
    EXPECT_TRUE(settings.loadGraphics());
    EXPECT_TRUE(settings.loadOptions());
    EXPECT_EQ(settings.stretch_mode, 0);
    EXPECT_TRUE(settings.vsync);
    EXPECT_FALSE(settings.show_hud);
    EXPECT_TRUE(qtest::logLinesSince(logStart).empty());
}

// A file the reader cannot read as text (saved as UTF-16, with or without its mark, or any
// binary file) gives the defaults with a line naming it, and the next save leaves it as it is;
// the other file is still read and written. A control byte among settings costs only its line.
TEST_F(SettingsTest, AFileThatIsNotTextIsLoggedAndLeftAsItIs) {
    const auto utf16 = [](const std::string& text, bool bigEndian, bool mark) {
        std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (const char c : text) {
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        }
        return out;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-16 LE", utf16("stretch_mode: 0\r\nvsync: on\r\n", false, true)},
        {"UTF-16 BE", utf16("stretch_mode: 0\r\nvsync: on\r\n", true, true)},
        {"UTF-16 LE without its mark", utf16("stretch_mode: 0\nvsync: on\n", false, false)},
        {"a mark alone", "\xFF\xFE"},
        {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
        {"a NUL among settings", std::string("stretch_mode: 0\nvsync: on\0\n", 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t logAt = Log::instance()->lines().size();
        Settings s;
        s.attach(&audio, &l10n);
        putFile("graphics", c.bytes);
        putFile("options", "show_hud: off\n");
        EXPECT_FALSE(s.loadGraphics());
        EXPECT_TRUE(s.loadOptions());
        EXPECT_EQ(s.stretch_mode, 1);
        EXPECT_FALSE(s.vsync);
        EXPECT_FALSE(s.show_hud);
        bool logged = false;
        for (const std::string& line : qtest::logLinesSince(logAt))
            logged = logged || line.find("; the defaults are used and the file is left as it is") !=
                                   std::string::npos;
        EXPECT_TRUE(logged);
        s.show_hud = true;
        s.save();
        EXPECT_EQ(getFile("graphics"), c.bytes);
        EXPECT_NE(getFile("options").find("show_hud: on\n"), std::string::npos);

        // Once the file is mended (or gone), saves write it again.
        putFile("graphics", "vsync: on\n");
        EXPECT_TRUE(s.loadGraphics());
        s.save();
        EXPECT_NE(getFile("graphics").find("stretch_mode: 1\n"), std::string::npos);
    }
}

// Settings files as players and their editors leave them: what is read, what is logged, and
// what the next save writes after the player changes one setting. Only what cannot be text is
// left as it is; anything else costs at most the line that holds it, and stays in the file.
struct FileCase {
    const char* name;
    const char* file;
    std::string bytes;
    const char* read; // the values read, as summary() puts them
    const char* log;  // the one log line the load writes; empty for none
    // After the player changes one setting and the game saves: the file's new text (for
    // "options", up to the keys added after it), or empty when the file is left as it was.
    std::string saved;
};

TEST_F(SettingsTest, FilesAsPlayersLeaveThemLoseNothingTheyHold) {
    std::string blankTail = "vsync: on\nstretch_mode: 0\n";
    while (blankTail.size() <= Settings::kMaxFileBytes + 10000)
        blankTail += "\r\n";
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("vsync: on\r\nstretch_mode: 0\r\n"))
        utf16 += std::string{c, '\0'};
    const FileCase cases[] = {
        {"CR only, with an unknown key", "graphics",
         "vsync: on\rbogus: 1 2\rstretch_mode: 0\roverscan_scale: 120\r",
         "vsync on, 1280x720, stretch 0, overscan 120",
         "Settings: \"graphics\" line 2: the key \"bogus\" is unknown; the line is passed over "
         "and kept as it is",
         "vsync: on\rbogus: 1 2\rstretch_mode: 0\roverscan_scale: 120\rwindow_mode: 1\r"
         "window_size: 1280 720\r"},
        {"a Ctrl-Z at the end", "options", "show_hud: off\nmaster_volume: 40\n\x1A",
         "hud off, tutorials on, lang en, master 40",
         "Settings: \"options\" line 3 holds the control byte 0x1A; that line is skipped",
         "show_hud: off\nmaster_volume: 40\n\x1A\nmusic_volume: 80\n"},
        {"an ESC in a value", "options", "show_hud: off\r\nlang: fr\x1B\r\nshow_tutorials: off\r\n",
         "hud off, tutorials off, lang en, master 100",
         "Settings: \"options\" line 2 holds the control byte 0x1B; that line is skipped",
         "show_hud: off\r\nlang: fr\x1B\r\nshow_tutorials: off\r\nmaster_volume: 100\r\n"},
        {"UTF-16 with its byte-order mark", "graphics", utf16,
         "vsync off, 1280x720, stretch 1, overscan 100",
         "Settings: \"graphics\" is UTF-16 text (it starts with a UTF-16 byte-order mark), which "
         "the game does not read; the defaults are used and the file is left as it is",
         ""},
        {"a NUL", "options", std::string("show_hud: off\n\0\0", 16),
         "hud on, tutorials on, lang en, master 100",
         "Settings: \"options\" holds NUL bytes: it is not plain text (UTF-16 without a "
         "byte-order mark, or binary); the defaults are used and the file is left as it is",
         ""},
        // What is read is kept; the blank lines that would push the keys the save adds past
        // the most read go.
        {"a long blank tail", "graphics", blankTail, "vsync on, 1280x720, stretch 0, overscan 100",
         "",
         "vsync: on\nstretch_mode: 0\nwindow_mode: 1\nwindow_size: 1280 720\noverscan_scale: "
         "100\n"},
        {"320x224", "graphics", "window_size: 320x224\nvsync: on\n",
         "vsync on, 1280x720, stretch 1, overscan 100",
         "Settings: \"graphics\" line 1: the value \"320x224\" of \"window_size\" is not two whole "
         "numbers and out of range (width 320 to 16384, height 224 to 16384); its default, 1280 "
         "720, is used and replaces it at the next save",
         "window_size: 1280 720\nvsync: on\nwindow_mode: 1\nstretch_mode: 1\noverscan_scale: "
         "100\n"},
        {"a volume of 53 %", "options", "master_volume: 53\n",
         "hud on, tutorials on, lang en, master 53", "", "master_volume: 53\nmusic_volume: 80\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetInput();
        AudioSystem freshAudio;
        freshAudio.setMasterVolume(1.0f);
        L10N table;
        ASSERT_TRUE(table.loadFromBytes(languageTable()));
        Settings s;
        s.attach(&freshAudio, &table);
        const bool graphicsFile = std::string(c.file) == "graphics";
        putFile(c.file, c.bytes);
        Log::instance()->history.clear(); // the kept lines are few: room for this case's
        EXPECT_EQ(graphicsFile ? s.loadGraphics() : s.loadOptions(), !c.saved.empty());
        const std::string read =
            graphicsFile
                ? std::string("vsync ") + (s.vsync ? "on" : "off") + ", " +
                      std::to_string(s.window_size[0]) + "x" + std::to_string(s.window_size[1]) +
                      ", stretch " + std::to_string(s.stretch_mode) + ", overscan " +
                      std::to_string(s.overscan_scale)
                : std::string("hud ") + (s.show_hud ? "on" : "off") + ", tutorials " +
                      (s.show_tutorials ? "on" : "off") + ", lang " +
                      std::string(table.currentLanguageName()) + ", master " +
                      std::to_string(percent(freshAudio.masterVolume));
        EXPECT_EQ(read, c.read);
        const std::vector<std::string> logged = Log::instance()->lines();
        if (*c.log == '\0') {
            EXPECT_TRUE(logged.empty()) << logged.front();
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged.front(), std::string(c.log) + "\n");
        }

        if (graphicsFile)
            s.window_mode = 1;
        else
            s.health_numbers = true;
        s.save();
        const std::string saved = getFile(c.file);
        if (c.saved.empty()) {
            EXPECT_TRUE(saved == c.bytes);
            continue;
        }
        if (graphicsFile)
            EXPECT_TRUE(saved == c.saved) << saved.substr(0, 200);
        else
            EXPECT_EQ(saved.substr(0, c.saved.size()), c.saved);
        // The change reads back.
        Settings next;
        next.attach(&freshAudio, &table);
        EXPECT_TRUE(graphicsFile ? next.loadGraphics() : next.loadOptions());
        EXPECT_TRUE(graphicsFile ? next.window_mode == 1 : next.health_numbers);
        std::filesystem::remove(writeDir() / c.file);
    }
}

// A value is read whatever white space stands around it, a no-break space (UTF-8 or Latin-1)
// too; a word the game does not understand (unknown, or holding a byte no word has, such as a
// DEL) gives the key's default, with a line that names the file, the line, the key, the value
// and the default. Numbers read as before.
TEST_F(SettingsTest, WordsAreReadOrLoggedWithTheDefaultTheyFallBackTo) {
    using S = const Settings&;
    using T = const L10N&;
    using A = const AudioSystem&;
    const auto vsync = [](S s, T, A) { return int(s.vsync); };
    const auto hud = [](S s, T, A) { return int(s.show_hud); };
    const auto timer = [](S s, T, A) { return s.show_timer; };
    const auto lang = [](S, T t, A) { return int(t.currentLanguage); };
    const auto overscan = [](S s, T, A) { return s.overscan_scale; };
    const auto swap = [](S, T, A) { return int(Input::instance().players[0].swapConfirmCancel); };
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        std::function<int(const Settings&, const L10N&, const AudioSystem&)> field;
        int expected;
        const char* log; // the line logged after "Settings: \"<file>\" line "; empty for none
    };
    const Case cases[] = {
        {"no-break space after on", "graphics", "vsync: on\xC2\xA0\n", vsync, 1, ""},
        {"no-break space for the blank", "graphics", "vsync:\xC2\xA0on\n", vsync, 1, ""},
        {"Latin-1 no-break spaces", "graphics", "vsync:\xA0on\xA0\n", vsync, 1, ""},
        {"no-break spaces around rta", "options", "show_timer:\xC2\xA0rta\xC2\xA0\n", timer, 2, ""},
        {"Latin-1 no-break space after fr", "options", "lang: fr\xA0\r\n", lang, 1, ""},
        {"no-break spaces around a number", "graphics",
         "overscan_scale:\xA0"
         "120\xC2\xA0\n",
         overscan, 120, ""},
        {"a DEL after on", "graphics", "vsync: on\x7F\n", vsync, 0,
         "1: the value \"on\\x7F\" of \"vsync\" is not understood; its default, off, is used and "
         "replaces it at the next save"},
        {"a DEL after off", "options", "show_hud: off\x7F\n", hud, 1,
         "1: the value \"off\\x7F\" of \"show_hud\" is not understood; its default, on, is used"},
        {"a DEL after rta", "options", "show_hud: on\nshow_timer: rta\x7F\n", timer, 0,
         "2: the value \"rta\\x7F\" of \"show_timer\" is not understood; its default, off, is "
         "used"},
        {"a DEL after fr", "options", "lang: fr\x7F\n", lang, 0,
         "1: the value \"fr\\x7F\" of \"lang\" is not understood; its default, en, is used"},
        {"an unknown word", "options", "show_hud: yes\n", hud, 1,
         "1: the value \"yes\" of \"show_hud\" is not understood; its default, on, is used"},
        {"an unknown language", "options", "lang: fr\nlang: xx\n", lang, 0,
         "2: the value \"xx\" of \"lang\" is not understood; its default, en, is used"},
        {"a Latin-1 letter", "options", "swap_confirm_cancel: on\xE9\n", swap, 0,
         "1: the value \"on\\xE9\" of \"swap_confirm_cancel\" is not understood; its default, "
         "off, is used"},
        // 0xA0 inside a UTF-8 letter is part of the letter, no space.
        {"a UTF-8 letter ending in A0", "options", "lang: \xC3\xA0\n", lang, 0,
         "1: the value \"\\xC3\\xA0\" of \"lang\" is not understood; its default, en, is used"},
        {"no value", "options", "show_hud:\n", hud, 1,
         "1: the value \"\" of \"show_hud\" is not understood; its default, on, is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetInput();
        AudioSystem freshAudio;
        L10N table;
        ASSERT_TRUE(table.loadFromBytes(languageTable()));
        Settings s;
        s.attach(&freshAudio, &table);
        putFile(c.file, c.text);
        const std::size_t logAt = Log::instance()->lines().size();
        EXPECT_TRUE(std::string(c.file) == "graphics" ? s.loadGraphics() : s.loadOptions());
        EXPECT_EQ(c.field(s, table, freshAudio), c.expected);
        const std::vector<std::string> logged = qtest::logLinesSince(logAt);
        const std::string line = logged.empty() ? "(nothing logged)" : logged.front();
        if (*c.log == '\0') {
            EXPECT_TRUE(logged.empty()) << line;
        } else {
            EXPECT_EQ(logged.size(), 1u);
            EXPECT_EQ(line.rfind("Settings: \"" + std::string(c.file) + "\" line " + c.log, 0), 0u)
                << line;
        }
        std::filesystem::remove(writeDir() / c.file);
    }
}

// A value the game does not take as written (a malformed number, which reads as 0 or as its
// leading digits, or one brought into its range), a key a file does not know, and the blanks
// players and their editors put around keys and values (no-break, figure, narrow and wide
// spaces; a byte-order mark starting a line): what is used, and the one line logged, with its
// line number, the key, what was read and what is used.
TEST_F(SettingsTest, ValuesNotTakenAsWrittenAreLoggedWithTheirLine) {
    using S = const Settings&;
    using A = const AudioSystem&;
    const auto vsync = [](S s, A) { return int(s.vsync); };
    const auto stretch = [](S s, A) { return s.stretch_mode; };
    const auto overscan = [](S s, A) { return s.overscan_scale; };
    const auto windowMode = [](S s, A) { return s.window_mode; };
    const auto windowSize = [](S s, A) { return s.window_size[0] * 100000 + s.window_size[1]; };
    const auto skin = [](S s, A) { return s.skin; };
    const auto speed = [](S s, A) { return s.assist_game_speed; };
    const auto master = [](S, A a) { return percent(a.masterVolume); };
    const auto music = [](S, A a) { return percent(a.musicVolume); };
    const auto layout = [](S, A) { return int(Input::instance().players[0].buttonLayout); };
    const auto jump = [](S, A) {
        const PlayerInput& p = Input::instance().players[0];
        return p.padBindings[5].button * 1000 + p.keyBindings[5].scancode;
    };
    const auto G = ProgressFlag::GameCompleted, W = ProgressFlag::WesternSkin;
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        std::vector<ProgressFlag> flags;
        std::function<int(const Settings&, const AudioSystem&)> field;
        int expected;
        const char* log; // after "Settings: \"<file>\" line "; empty for none
    };
    const Case cases[] = {
        // Malformed numbers read as 0, or as their leading digits.
        {"a word for a volume",
         "options",
         "show_hud: off\nmusic_volume: high\n",
         {},
         music,
         0,
         "2: the value \"high\" of \"music_volume\" is not a whole number; 0 is used and "
         "replaces it at the next save"},
        {"full-width digits",
         "options",
         "music_volume: \xEF\xBC\x95\xEF\xBC\x90\n",
         {},
         music,
         0,
         "1: the value \"\\xEF\\xBC\\x95\\xEF\\xBC\\x90\" of \"music_volume\" is not a whole "
         "number; 0 "
         "is used and replaces it at the next save"},
        {"x1",
         "graphics",
         "\nstretch_mode: x1\n",
         {},
         stretch,
         0,
         "2: the value \"x1\" of \"stretch_mode\" is not a whole number; 0 is used and replaces "
         "it at the next save"},
        {"leading digits",
         "graphics",
         "overscan_scale: 77px\n",
         {},
         overscan,
         77,
         "1: the value \"77px\" of \"overscan_scale\" is not a whole number; 77 is used and "
         "replaces it at the next save"},
        {"a DEL after a number",
         "options",
         "master_volume: 40\x7F\n",
         {},
         master,
         40,
         "1: the value \"40\\x7F\" of \"master_volume\" is not a whole number; 40 is used and "
         "replaces it at the next save"},
        {"no number, and 0 out of range",
         "graphics",
         "overscan_scale:\n",
         {},
         overscan,
         50,
         "1: the value \"\" of \"overscan_scale\" is not a whole number and out of range (50 to "
         "150); 50 is used and replaces it at the next save"},
        // Numbers out of range are brought into it.
        {"overscan 300",
         "graphics",
         "vsync: on\n# wide\noverscan_scale: 300\n",
         {},
         overscan,
         150,
         "3: the value \"300\" of \"overscan_scale\" is out of range (50 to 150); 150 is used and "
         "replaces it at the next save"},
        {"overscan 10",
         "graphics",
         "overscan_scale: 10\n",
         {},
         overscan,
         50,
         "1: the value \"10\" of \"overscan_scale\" is out of range (50 to 150); 50 is used and "
         "replaces it at the next save"},
        {"window mode -3",
         "graphics",
         "window_mode: -3\n",
         {},
         windowMode,
         0,
         "1: the value \"-3\" of \"window_mode\" is out of range (0 to 1); 0 is used and replaces "
         "it at the next save"},
        {"a volume of 150",
         "options",
         "master_volume: 150\n",
         {},
         master,
         100,
         "1: the value \"150\" of \"master_volume\" is out of range (0 to 100); 100 is used and "
         "replaces it at the next save"},
        {"game speed 20",
         "options",
         "assist_game_speed: 20\n",
         {},
         speed,
         50,
         "1: the value \"20\" of \"assist_game_speed\" is out of range (50 to 100); 50 is used "
         "and replaces it at the next save"},
        {"layout 9",
         "options",
         "button_layout: 9\n",
         {},
         layout,
         2,
         "1: the value \"9\" of \"button_layout\" is out of range (0 to 2); 2 is used and "
         "replaces it at the next save"},
        {"skin 5",
         "options",
         "skin: 5\n",
         {G, W},
         skin,
         2,
         "1: the value \"5\" of \"skin\" is out of range (0 to 2); 2 is used and replaces it at "
         "the next save"},
        {"a locked skin",
         "options",
         "skin: 2\n",
         {G},
         skin,
         0,
         "1: the value \"2\" of \"skin\" names a locked skin; 0 is used and replaces it at the "
         "next save"},
        {"a size no window has",
         "graphics",
         "window_size: 10 20000\n",
         {},
         windowSize,
         128000720,
         "1: the value \"10 20000\" of \"window_size\" is out of range (width 320 to 16384, "
         "height 224 to 16384); its default, 1280 720, is used and replaces it at the next save"},
        {"a size with a unit",
         "graphics",
         "window_size: 640 480px\n",
         {},
         windowSize,
         64000480,
         "1: the value \"640 480px\" of \"window_size\" is not two whole numbers; 640 480 is used "
         "and replaces it at the next save"},
        {"a binding out of range",
         "options",
         "controls_jump: 99 -7 5 100000\n",
         {},
         jump,
         29,
         "1: the value \"99 -7 5 100000\" of \"controls_jump\" is out of range (-1 to 16, -1 to 5, "
         "-1 to 1, 0 to 511); 0 -1 0 29 is used and replaces it at the next save"},
        {"a binding cut short",
         "options",
         "controls_jump: 15 4",
         {},
         jump,
         15000,
         "1: the value \"15 4\" of \"controls_jump\" is not four whole numbers; 15 4 0 0 is used "
         "and replaces it at the next save"},
        // Unicode blanks around keys and values, and byte-order marks starting lines.
        {"U+3000 after the colon",
         "options",
         "music_volume:\xE3\x80\x80"
         "40\n",
         {},
         music,
         40,
         ""},
        {"U+202F after the colon",
         "options",
         "master_volume:\xE2\x80\xAF"
         "30\n",
         {},
         master,
         30,
         ""},
        {"U+202F before the colon",
         "options",
         "master_volume\xE2\x80\xAF: 30\n",
         {},
         master,
         30,
         ""},
        {"U+2007 around a value",
         "graphics",
         "overscan_scale:\xE2\x80\x87"
         "120\xE2\x80\x87\n",
         {},
         overscan,
         120,
         ""},
        {"U+00A0 and U+3000 before a key",
         "graphics",
         "\xC2\xA0\xE3\x80\x80vsync: on\n",
         {},
         vsync,
         1,
         ""},
        {"a blank before the colon", "graphics", "vsync : on\n", {}, vsync, 1, ""},
        {"a byte-order mark starting a later line",
         "graphics",
         "vsync: on\n\xEF\xBB\xBFstretch_mode: 0\n",
         {},
         stretch,
         0,
         ""},
        {"a comment", "graphics", "# vsync: on\n  #stretch_mode: 0\n", {}, vsync, 0, ""},
        // Keys a file does not know.
        {"a no-break space inside a key",
         "options",
         "music\xC2\xA0volume: 40\n",
         {},
         music,
         80,
         "1: the key \"music\\xC2\\xA0volume\" is unknown; the line is passed over and kept as it "
         "is"},
        {"an unknown key",
         "graphics",
         "vsync: on\n\nfuture_option: 3\n",
         {},
         vsync,
         1,
         "3: the key \"future_option\" is unknown; the line is passed over and kept as it is"},
        {"a key of the other file",
         "graphics",
         "skin: 1\nvsync: on\n",
         {},
         vsync,
         1,
         "1: the key \"skin\" belongs in \"options\"; the line is passed over and kept as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetInput();
        AudioSystem freshAudio;
        L10N table;
        ASSERT_TRUE(table.loadFromBytes(languageTable()));
        Settings s;
        s.attach(&freshAudio, &table);
        for (const ProgressFlag f : c.flags)
            s.progress.set(f);
        putFile(c.file, c.text);
        const std::size_t logAt = Log::instance()->lines().size();
        EXPECT_TRUE(std::string(c.file) == "graphics" ? s.loadGraphics() : s.loadOptions());
        EXPECT_EQ(c.field(s, freshAudio), c.expected);
        const std::vector<std::string> logged = qtest::logLinesSince(logAt);
        if (*c.log == '\0') {
            EXPECT_TRUE(logged.empty()) << logged.front();
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged.front(),
                      "Settings: \"" + std::string(c.file) + "\" line " + c.log + "\n");
        }
        std::filesystem::remove(writeDir() / c.file);
    }
}

// A save writes the file its last load read back: comment lines, blank lines, unknown keys and
// what follows a value stay in place and in order, with the file's own line ends; only the
// values of the keys the game knows are rewritten, each where it stands, and a key the file
// lacks is added at its end.
TEST_F(SettingsTest, ASaveKeepsCommentsBlankLinesAndUnknownKeysInPlace) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::function<void(Settings&)> change;
        // The saved text; for "options", up to the keys added after it.
        std::string saved;
    };
    const Case cases[] = {
        {"comments, blank lines and an unknown key", "graphics",
         "# my display\nvsync: on\n\nfuture_option: 3\n\n# pixel exact\nstretch_mode: 0\n",
         [](Settings& s) { s.stretch_mode = 2; },
         "# my display\nvsync: on\n\nfuture_option: 3\n\n# pixel exact\nstretch_mode: 2\n"
         "window_mode: 0\nwindow_size: 1280 720\noverscan_scale: 100\n"},
        {"CR LF, a byte-order mark, odd blanks and words after a value", "graphics",
         "\xEF\xBB\xBF# QORVA\r\n  VSync :\ton   # tear-free\r\nwindow_size:\xC2\xA0"
         "800 448\r\n",
         [](Settings& s) { s.vsync = false; },
         "\xEF\xBB\xBF# QORVA\r\n  VSync :\toff   # tear-free\r\nwindow_size:\xC2\xA0"
         "800 448\r\nwindow_mode: 0\r\nstretch_mode: 1\r\noverscan_scale: 100\r\n"},
        {"a value brought into range, in place", "graphics",
         "overscan_scale: 300 # wide\nfixed_timestep: on\nvsync: off\nwindow_mode: 0\n"
         "window_size: 1280 720\nstretch_mode: 1\n",
         [](Settings&) {},
         "overscan_scale: 150 # wide\nfixed_timestep: on\nvsync: off\nwindow_mode: 0\n"
         "window_size: 1280 720\nstretch_mode: 1\n"},
        {"missing values, a key twice, no last line end", "graphics",
         "stretch_mode:\nwindow_mode\nvsync: on\nvsync: off", [](Settings& s) { s.vsync = true; },
         "stretch_mode: 0\nwindow_mode: 0\nvsync: on\nvsync: on\nwindow_size: 1280 720\n"
         "overscan_scale: 100\n"},
        {"options", "options",
         "# audio\nmusic_volume: 40\nfuture_option: 3\n\nlang: fr\n# the end\n",
         [](Settings& s) { s.audio->setMusicVolume(0.55f); },
         "# audio\nmusic_volume: 55\nfuture_option: 3\n\nlang: fr\n# the end\nmaster_volume: 100\n"
         "sound_volume: 80\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetInput();
        AudioSystem freshAudio;
        L10N table;
        ASSERT_TRUE(table.loadFromBytes(languageTable()));
        Settings s;
        s.attach(&freshAudio, &table);
        const bool graphics = std::string(c.file) == "graphics";
        putFile(c.file, c.text);
        EXPECT_TRUE(graphics ? s.loadGraphics() : s.loadOptions());
        c.change(s);
        s.save();
        const std::string saved = getFile(c.file);
        if (graphics)
            EXPECT_EQ(saved, c.saved);
        else
            EXPECT_EQ(saved.substr(0, c.saved.size()), c.saved);

        // What was saved reads back as it was set, and saves again the same.
        resetInput();
        AudioSystem nextAudio;
        Settings next;
        next.attach(&nextAudio, &table);
        EXPECT_TRUE(graphics ? next.loadGraphics() : next.loadOptions());
        EXPECT_EQ(next.vsync, s.vsync);
        EXPECT_EQ(next.stretch_mode, s.stretch_mode);
        EXPECT_EQ(percent(nextAudio.musicVolume), percent(freshAudio.musicVolume));
        next.save();
        EXPECT_EQ(getFile(c.file), saved);
        std::filesystem::remove(writeDir() / c.file);
    }
}

// The table of keys holds the defaults of the objects that own the values, and a save of the
// defaults writes every key it has a value for once, in the table's order.
TEST_F(SettingsTest, TheKeyTableMatchesTheOwnersAndTheWriter) {
    const AudioSystem mixer;
    const PlayerInput player;
    EXPECT_EQ(settingKey(SettingId::MasterVolume).fallback, volumePercent(mixer.masterVolume));
    EXPECT_EQ(settingKey(SettingId::MusicVolume).fallback, volumePercent(mixer.musicVolume));
    EXPECT_EQ(settingKey(SettingId::SoundVolume).fallback, volumePercent(mixer.soundVolume));
    EXPECT_EQ(settingKey(SettingId::ButtonLayout).fallback, player.buttonLayout);
    EXPECT_EQ(settingKey(SettingId::ControlsStick).fallback, player.stickMode);
    EXPECT_EQ(settingKey(SettingId::SwapConfirmCancel).fallback, int(player.swapConfirmCancel));

    AudioSystem freshAudio;
    Settings s;
    s.attach(&freshAudio, &l10n);
    s.skin = 1;
    for (const SettingsFile file : {SettingsFile::Graphics, SettingsFile::Options}) {
        std::string expected;
        for (const SettingKey& key : kSettingKeys)
            if (key.file == file && key.type != SettingType::Unused)
                expected += std::string(key.name) + ":";
        std::string keys;
        std::istringstream lines(file == SettingsFile::Graphics ? s.graphicsText()
                                                                : s.optionsText());
        for (std::string line; std::getline(lines, line);)
            keys += line.substr(0, line.find(':') + 1);
        EXPECT_EQ(keys, expected);
    }
}

// Settings files past 64 KB: every value of one whose tail is comments and blank lines is read,
// and all of it kept at the next save; a file the game does not read (UTF-16, binary, or more than
// white space past the most it reads) is logged and left byte for byte.
TEST_F(SettingsTest, LargeFilesAreReadOrLeftAsTheyAre) {
    settings.vsync = true;
    settings.stretch_mode = 0;
    settings.show_hud = false;
    settings.show_timer = 2;
    settings.assist_game_speed = 70;
    audio.setMasterVolume(0.4f);
    l10n.currentLanguage = 1;
    player().padBindings[5] = PadBinding{15, 4, 1};
    settings.save();
    const std::string values[] = {getFile("graphics"), getFile("options")};
    // Text after the values up to size bytes: comment lines, then a short blank tail.
    const auto padded = [](std::string text, std::size_t size) {
        while (text.size() + 80 < size - 200)
            text += "# a comment line the player wrote, which the game passes over as a key\n";
        text.resize(size, ' ');
        return text;
    };
    const auto utf16 = [](const std::string& text) {
        std::string out = "\xFF\xFE";
        for (const char c : text)
            out += std::string{c, '\0'};
        return out;
    };
    const std::size_t past = Settings::kMaxFileBytes + 1000;
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> bytes;
        bool read; // else logged and left as it is
    };
    const Case cases[] = {
        {"65.5 KB", [&](const std::string& v) { return padded(v, 67072); }, true},
        {"100 KB", [&](const std::string& v) { return padded(v, 102400); }, true},
        {"blanks past the most read",
         [&](const std::string& v) { return padded(v, Settings::kMaxFileBytes) + "\n\n \t"; },
         true},
        {"text past the most read", [&](const std::string& v) { return padded(v, past) + v; },
         false},
        {"UTF-16 of 100 KB", [&](const std::string& v) { return utf16(padded(v, 51200)); }, false},
        {"binary of 100 KB", [&](const std::string& v) { return v + std::string(102400, '\0'); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t file = 0; file < 2; ++file) {
            const char* name = file == 0 ? "graphics" : "options";
            SCOPED_TRACE(name);
            resetInput();
            AudioSystem freshAudio;
            L10N table;
            ASSERT_TRUE(table.loadFromBytes(languageTable()));
            Settings s;
            s.attach(&freshAudio, &table);
            const std::string bytes = c.bytes(values[file]);
            putFile(name, bytes);
            const std::size_t logAt = Log::instance()->lines().size();
            EXPECT_EQ(file == 0 ? s.loadGraphics() : s.loadOptions(), c.read);
            EXPECT_EQ(qtest::logLinesSince(logAt).empty(), c.read);
            s.save();
            // Read: its values and its comments are written back, the white space past the
            // most read apart.
            if (c.read)
                EXPECT_TRUE(getFile(name) == bytes.substr(0, Settings::kMaxFileBytes));
            else
                EXPECT_TRUE(getFile(name) == bytes);
        }
    }
}

// Every size the Resolution page offers is written, read back at the next start as it was, and
// not taken for damage.
TEST_F(SettingsTest, EveryOfferedResolutionIsKeptAcrossARestart) {
    for (const ResolutionRow& row : kResolutions) {
        SCOPED_TRACE(row.label);
        const std::size_t logAt = Log::instance()->lines().size();
        settings.window_size[0] = row.width;
        settings.window_size[1] = row.height;
        settings.save();
        Settings next;
        next.attach(&audio, &l10n);
        EXPECT_TRUE(next.loadGraphics());
        EXPECT_EQ(next.window_size[0], row.width);
        EXPECT_EQ(next.window_size[1], row.height);
        for (const std::string& line : qtest::logLinesSince(logAt))
            EXPECT_EQ(line.find("out of range"), std::string::npos) << line;
    }
}

// A settings file linked into place (as dotfile managers do) is read through the link, and a
// save replaces the file the link names: the link stays a link. A link to nothing is a missing
// file whose save lands where the link points.
TEST_F(SettingsTest, ALinkedFileIsReadAndSavedThroughTheLink) {
    namespace fs = std::filesystem;
    const fs::path dotfiles = dataHome / "dotfiles";
    struct Case {
        const char* name;
        std::vector<std::string> links; // each names the next, the last one the file
        bool targetThere;
    };
    const Case cases[] = {
        {"an absolute link", {(dotfiles / "graphics").string()}, true},
        {"a relative link", {"../dotfiles/graphics"}, true},
        {"a link to a link", {(dotfiles / "qorva").string(), "graphics"}, true},
        {"a link to nothing", {"../dotfiles/graphics"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dotfiles);
        fs::create_directories(dotfiles);
        fs::remove(writeDir() / "graphics");
        fs::create_symlink(c.links[0], writeDir() / "graphics");
        if (c.links.size() > 1)
            fs::create_symlink(c.links[1], dotfiles / "qorva");
        if (c.targetThere)
            std::ofstream(dotfiles / "graphics") << "vsync: on\nstretch_mode: 0\n";
        const std::size_t logAt = Log::instance()->lines().size();
        Settings s;
        EXPECT_EQ(s.loadGraphics(), c.targetThere);
        EXPECT_EQ(s.vsync, c.targetThere);
        EXPECT_EQ(s.stretch_mode, c.targetThere ? 0 : 1);
        EXPECT_TRUE(qtest::logLinesSince(logAt).empty());

        s.window_mode = 1;
        s.save();
        qel::flushFileWrites();
        EXPECT_TRUE(fs::is_symlink(writeDir() / "graphics"));
        EXPECT_EQ(fs::read_symlink(writeDir() / "graphics"), c.links[0]);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dotfiles / "graphics")));
        const std::string saved = getFile("../dotfiles/graphics");
        EXPECT_NE(saved.find("window_mode: 1\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find(c.targetThere ? "stretch_mode: 0\n" : "stretch_mode: 1\n"),
                  std::string::npos)
            << saved;
        EXPECT_FALSE(fs::exists(dotfiles / "graphics.tmp"));
        EXPECT_FALSE(fs::exists(writeDir() / "graphics.tmp"));
    }
}

// A settings file that is there but cannot be opened is not a missing one: it is logged with
// its name and the reason, the defaults are used, and no save of the session replaces it. The
// ways to make one include some that stop root too, as the tests may run as root.
TEST_F(SettingsTest, AFileThatCannotBeOpenedIsLoggedAndNeverReplaced) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* why;
    };
    std::vector<Case> cases = {
        {"a folder in its place", [](const fs::path& p) { fs::create_directory(p); },
         "it is a folder"},
        {"a link that loops", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "Too many levels of symbolic links"},
    };
    // Root reads a file whatever its mode.
    if (geteuid() != 0)
        cases.push_back({"mode 0000",
                         [](const fs::path& p) {
                             std::ofstream(p) << "vsync: on\nshow_hud: off\n";
                             fs::permissions(p, fs::perms::none);
                         },
                         "Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"graphics", "options"}) {
            SCOPED_TRACE(name);
            const fs::path path = writeDir() / name;
            c.make(path);
            const auto before = fs::symlink_status(path);
            const std::size_t logAt = Log::instance()->lines().size();
            resetInput();
            Settings s;
            s.attach(&audio, &l10n);
            const bool graphics = std::string(name) == "graphics";
            EXPECT_FALSE(graphics ? s.loadGraphics() : s.loadOptions());
            EXPECT_FALSE(s.vsync);
            EXPECT_TRUE(s.show_hud);
            const std::vector<std::string> logged = qtest::logLinesSince(logAt);
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged.front(), "Settings: \"" + std::string(name) + "\" cannot be opened (" +
                                          c.why +
                                          "); the defaults are used and the file is left as it "
                                          "is\n");

            s.vsync = true;
            s.show_hud = false;
            s.save();
            s.save();
            qel::flushFileWrites();
            const auto after = fs::symlink_status(path);
            EXPECT_EQ(after.type(), before.type());
            EXPECT_EQ(after.permissions(), before.permissions());
            if (fs::is_symlink(after)) {
                EXPECT_EQ(fs::read_symlink(path), path.filename());
            }
            if (fs::is_regular_file(after)) {
                fs::permissions(path, fs::perms::owner_read);
                EXPECT_EQ(getFile(name), "vsync: on\nshow_hud: off\n");
            }
            // The other file is written as ever.
            const std::string other = getFile(graphics ? "options" : "graphics");
            EXPECT_NE(other.find(graphics ? "show_hud: off\n" : "vsync: on\n"), std::string::npos)
                << other;
            fs::remove(path);
            fs::remove(writeDir() / (graphics ? "options" : "graphics"));
        }
    }
}

TEST_F(SettingsTest, FailedWriteKeepsThePreviousFile) {
    putFile("graphics", "vsync: on\n");
    std::filesystem::create_directory(writeDir() / "graphics.tmp");
    settings.vsync = false;
    settings.show_hud = false;
    settings.save();
    EXPECT_EQ(getFile("graphics"), "vsync: on\n");
    // The other file is still written.
    EXPECT_NE(getFile("options").find("show_hud: off\n"), std::string::npos);
}

} // namespace
