// The generated text table: every key the game looks up exists, with a text, in every language.
#include "engine/content.h"
#include "engine/log.h"
#include "game/l10n.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace {

// Every key the game's code looks up. Keep this list in step with the code: a key added to a
// menu or the HUD belongs here and in every language file under assets/l10n/.
const std::string_view kGameKeys[] = {
    // title flow
    "PRESS_START", "MAINMENU_PLAY", "MAINMENU_CONTINUE", "MAINMENU_OPTIONS", "MAINMENU_QUIT",
    "MAINMENU_STAGE_SELECT", "MUSICTEST_TITLE", "MUSICTEST_PLAYING", "MUSICTEST_UNLOCK",
    // game modes and assist pages
    "MODE_NORMAL", "MODE_HARDCORE", "MODE_ASSIST", "MODE_ASSIST_WARNING", "ASSIST_TITLE",
    "ACHIEVEMENTS_DISABLED", "ASSIST_NOTICE", "ASSIST_GAMESPEED", "ASSIST_INVINCIBILITY",
    "ASSIST_INFINITEAMMO", "ASSIST_DOUBLEJUMP", "ASSIST_RESPAWN",
    // shared menu lines
    "OK", "BACK", "OPTION_SETTING_YES", "OPTION_SETTING_NO", "OPTION_SETTING_RTA",
    // continue page and stages
    "CONTINUE_MODE_TITLE", "CONTINUE_STAGE_TITLE", "STAGE_CONSTRUCTION", "STAGE_ROOFTOPS",
    "STAGE_CLUB", "STAGE_SEWER", "STAGE_REFINERY", "STAGE_MANSION", "STAGE_FINAL",
    // pause and controller loss
    "PAUSE_TITLE", "PAUSE_RESUME", "PAUSE_OPTIONS", "PAUSE_ASSIST", "PAUSE_TITLE_SCREEN",
    "CONTROLLER_RECONNECT_TITLE", "CONTROLLER_RECONNECT_PROMPT",
    // options hub and pages
    "OPTIONS_GAME", "OPTIONS_AUDIO", "OPTIONS_VIDEO", "OPTIONS_CONTROLS", "OPTIONS_LANGUAGE",
    "OPTIONS_HUD", "OPTIONS_TIMER", "OPTIONS_TUTORIALS", "OPTIONS_HEALTH_DISPLAY",
    "OPTIONS_HEALTH_DISPLAY_NUM", "OPTIONS_HEALTH_DISPLAY_BAR", "OPTIONS_VOLUME_MASTER",
    "OPTIONS_VOLUME_MUSIC", "OPTIONS_VOLUME_SFX", "OPTIONS_SOUND_BACKGROUND", "OPTIONS_VSYNC",
    "OPTIONS_SCREENMODE", "OPTION_SCREENMODE_WINDOWED", "OPTION_SCREENMODE_FULLSCREEN",
    "OPTIONS_SCALE", "OPTION_SCALE_PIXELPERFECT", "OPTION_SCALE_PROPORTIONAL",
    "OPTION_SCALE_FILLSCREEN", "OPTIONS_OVERSCAN", "OPTIONS_RESOLUTION", "LANGUAGE_NAME",
    // controls
    "OPTIONS_GAMEPAD_CONTROLS", "OPTIONS_KEYBOARD_CONTROLS", "CONTROLS_GAMEPAD_SWAP",
    "CONTROLS_GAMEPAD_TITLE", "CONTROLS_KEYBOARD_TITLE", "CONTROLS_GAMEPAD_BINDING",
    "CONTROLS_KEYBOARD_BINDING", "CONTROLS_UP", "CONTROLS_DOWN", "CONTROLS_RIGHT", "CONTROLS_LEFT",
    "CONTROLS_JUMP", "CONTROLS_ATTACK", "CONTROLS_SHOOT", "CONTROLS_PAUSE", "CONTROLS_EDIT_SINGLE",
    "CONTROLS_EDIT_ALL", "CONTROLS_EDIT_LAYOUT", "CONTROLS_RESET", "CONTROLS_GAMEPAD_LAYOUT",
    "CONTROLS_GAMEPAD_INSTRUCTIONS",
    // between stages, ending and recap
    "LOADING_CONTINUE", "ENDING_CONGRATULATIONS", "ENDING_TIME", "ENDING_DEATHS",
    "ENDING_COMPLETION",
    // play HUD
    "GAMEPLAY_HEALTH", "GAMEPLAY_GUN", "GAMEPLAY_GUN_INFINITE",
    // tutorial panels (named by the maps' "Tutorial" triggers)
    "TUTORIAL_JUMP", "TUTORIAL_ATTACK", "TUTORIAL_SHOOT", "TUTORIAL_CROUCH",
    "TUTORIAL_CROUCH_SHOOT", "TUTORIAL_KICK", "TUTORIAL_CHECKPOINT"};

// Button tokens ("%{name}") the text drawers know; any other name would draw nothing.
const std::set<std::string_view> kTokenNames = {"jump", "attack", "shoot", "down", "accept"};

class GeneratedTableTest : public qtest::FsTest {
protected:
    void SetUp() override {
        FsTest::SetUp();
        Log::instance()->echo = false;
        Log::instance()->history.clear();
        table = content.get<L10N>("L10N - QORVA.csv");
    }
    qel::ContentManager content;
    qel::ContentHandle<L10N> table;
};

TEST_F(GeneratedTableTest, IsReadWholeWithEnglishFirst) {
    ASSERT_TRUE(table);
    EXPECT_FALSE(qtest::logContains("L10N:")) << "the generated table has damaged rows";
    ASSERT_GE(table->languageCount(), 2u);
    EXPECT_EQ(table->languageNames[0], "en");
    EXPECT_EQ(table->findLanguage("de"), 1u);
    EXPECT_EQ(table->languageFlags.size(), table->languageCount());
    for (std::uint32_t language = 0; language < table->languageCount(); ++language)
        EXPECT_TRUE(table->languageFlags[language]) << table->languageNames[language];
}

TEST_F(GeneratedTableTest, EveryGameKeyHasATextInEveryLanguage) {
    ASSERT_TRUE(table);
    for (std::uint32_t language = 0; language < table->languageCount(); ++language) {
        for (std::string_view key : kGameKeys) {
            const std::string_view text = table->lookup(language, key);
            EXPECT_NE(text, L10N::missingKey) << key << " in " << table->languageNames[language];
            EXPECT_FALSE(text.empty()) << key << " in " << table->languageNames[language];
        }
    }
}

TEST_F(GeneratedTableTest, EachLanguageNamesItselfDifferently) {
    ASSERT_TRUE(table);
    std::set<std::string_view> names;
    for (std::uint32_t language = 0; language < table->languageCount(); ++language)
        names.insert(table->lookup(language, "LANGUAGE_NAME"));
    EXPECT_EQ(names.size(), table->languageCount());
}

// The shipped table with the closing quote of PRESS_START's first text lost, and an English
// text left empty ("") three rows on, which closes it: the title's four rows used to become one
// text (PRESS_START showing raw table, the menu's entries missing) without a word. Now that row
// alone is lost and logged, and every other text reads as in the undamaged table.
TEST_F(GeneratedTableTest, AQuoteLeftOpenCostsOnlyItsOwnRow) {
    ASSERT_TRUE(table);
    std::ifstream in(std::string(QORVA_CONTENT_DIR) + "/L10N - QORVA.csv", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\nPRESS_START,,", "\nPRESS_START,,\""},
          {"\nMAINMENU_OPTIONS,,OPTIONS,", "\nMAINMENU_OPTIONS,,\"\","}}) {
        const std::size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to);
    }
    L10N damaged;
    EXPECT_FALSE(damaged.loadFromBytes(bytes, "L10N - QORVA.csv"));
    EXPECT_TRUE(qtest::logContains("L10N - QORVA.csv, row 4 (line 4) holds a quoted text that "
                                   "takes in the row at line 5; read again from its next line"));
    EXPECT_EQ(damaged.get("PRESS_START"), L10N::missingKey);
    EXPECT_EQ(damaged.lookup(0, "MAINMENU_OPTIONS"), "");
    EXPECT_EQ(damaged.entries.size() + 1, table->entries.size());
    for (const L10N::Entry& entry : table->entries) {
        if (entry.key == "PRESS_START")
            continue;
        for (std::uint32_t language = 0; language < table->languageCount(); ++language) {
            if (entry.key == "MAINMENU_OPTIONS" && language == 0)
                continue;
            EXPECT_EQ(damaged.lookup(language, entry.key), entry.texts[language])
                << entry.key << " in " << table->languageNames[language];
        }
    }
}

TEST_F(GeneratedTableTest, TextsUseOnlyKnownButtonTokensAndNoColourCodes) {
    ASSERT_TRUE(table);
    for (const L10N::Entry& entry : table->entries) {
        for (std::size_t language = 0; language < entry.texts.size(); ++language) {
            const std::string_view text = entry.texts[language];
            SCOPED_TRACE(std::string(entry.key) + " in " +
                         std::string(table->languageNames[language]));
            EXPECT_EQ(text.find('['), std::string_view::npos);
            EXPECT_EQ(text.find('"'), std::string_view::npos);
            EXPECT_EQ(text.find('\r'), std::string_view::npos);
            for (std::size_t at = text.find("%{"); at != std::string_view::npos;
                 at = text.find("%{", at + 2)) {
                const std::size_t close = text.find('}', at);
                ASSERT_NE(close, std::string_view::npos);
                EXPECT_TRUE(kTokenNames.count(text.substr(at + 2, close - at - 2)))
                    << text.substr(at);
            }
        }
    }
}

TEST_F(GeneratedTableTest, TranslationsKeepTheEnglishButtonTokens) {
    ASSERT_TRUE(table);
    auto tokens = [](std::string_view text) {
        std::multiset<std::string_view> found;
        for (std::size_t at = text.find("%{"); at != std::string_view::npos;
             at = text.find("%{", at + 2)) {
            const std::size_t close = text.find('}', at);
            if (close != std::string_view::npos)
                found.insert(text.substr(at, close - at + 1));
        }
        return found;
    };
    for (const L10N::Entry& entry : table->entries) {
        for (std::size_t language = 1; language < entry.texts.size(); ++language) {
            EXPECT_EQ(tokens(entry.texts[language]), tokens(entry.texts[0]))
                << entry.key << " in " << table->languageNames[language];
        }
    }
}

} // namespace
