// The game-mode page, the assist warning and the assist options page: which entries exist, the
// mode each start stores, the warning's once-only record, and when the assist settings are
// written to disk.
#include "frontend/game_mode_pages.h"
#include "frontend/stage_select.h"
#include "tests/frontend/page_fixture.h"

#include <physfs.h>

namespace {

using fe2test::PageTest;

// The pages are pushed on the game's stack and operated by entry index or input action, and the
// effects are read from the stack, the queued stage, the run state and the settings. Entry lists
// are compared as ordered keys, because the tests choose entries by position and an inserted entry
// shifts those behind it. The settings object is shared between tests, so each test first sets the
// flags and values it depends on. What was saved is checked apart from the live values, by reading
// the files back.
std::vector<std::string_view> keysOf(const MenuScene& menu) {
    std::vector<std::string_view> keys;
    for (const auto& entry : menu.entries) {
        // Each entry type carries its own key, so the types are tried in turn. An entry of another
        // type is left out, and the list would then be shorter than the menu. The views do not own
        // their characters, so the menu has to outlive the list.
        if (auto* text = dynamic_cast<TextEntry*>(entry.get()))
            keys.push_back(text->key);
        else if (auto* number = dynamic_cast<AdjustIntEntry*>(entry.get()))
            keys.push_back(number->key);
        else if (auto* flag = dynamic_cast<AdjustBoolEntry*>(entry.get()))
            keys.push_back(flag->key);
    }
    return keys;
}

// The progress record as the file "misc" holds it now.
ProgressRecord progressOnDisk() {
    // A separate object is loaded so that the result comes from the file; the shared settings
    // would show the flag even if it had never been saved.
    Settings fresh;
    fresh.loadProgress();
    return fresh.progress;
}

class ModePageTest : public PageTest {};

TEST_F(ModePageTest, NormalAndHardcoreStartTheRunsStageInTheirMode) {
    struct Case {
        std::uint32_t entry;
        std::int32_t mode;
        std::uint32_t nextStage;
        const char* map;
    };
    // Entry 0 stores mode 0 and starts the intro for stage 0; entry 2 stores mode 1 and starts the
    // sewer for stage 3. The stage comes from the run state and is left unchanged by the start.
    for (const Case c : {Case{0, 0, 0, "maps/intro.lua"}, Case{2, 1, 3, "maps/sewer.lua"}}) {
        SCOPED_TRACE(c.entry);
        game->sceneManager.clear();
        game->resetRunState();
        game->runState->nextStage = c.nextStage;
        // Mode 2 is what neither entry stores, so a start that forgot to write the mode would be
        // noticed.
        game->runState->mode = 2;
        game->sceneManager.pushScene<GameModeScene>();
        choose(c.entry);
        auto stage = queuedStage();
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->mapName, c.map);
        EXPECT_EQ(stage->checkpointIndex, 1);
        EXPECT_EQ(game->runState->mode, c.mode);
        EXPECT_EQ(game->runState->nextStage, c.nextStage);
    }
}

// The stage select entry goes in before the back entry. Index 3 therefore closes the page while it
// is locked and opens the stage list once it is unlocked.
TEST_F(ModePageTest, StageSelectEntryExistsOnlyOnceUnlocked) {
    Settings::instance()->progress.clear();
    auto locked = game->sceneManager.pushScene<GameModeScene>();
    EXPECT_EQ(keysOf(*locked), (std::vector<std::string_view>{"MODE_NORMAL", "MODE_ASSIST",
                                                              "MODE_HARDCORE", "BACK"}));
    frames(2);
    // The back entry is the last one and closes the page.
    choose(3);
    frames(2);
    EXPECT_TRUE(game->sceneManager.scenes.empty());

    Settings::instance()->progress.set(ProgressFlag::StageSelect);
    auto unlocked = game->sceneManager.pushScene<GameModeScene>();
    EXPECT_EQ(keysOf(*unlocked),
              (std::vector<std::string_view>{"MODE_NORMAL", "MODE_ASSIST", "MODE_HARDCORE",
                                             "MAINMENU_STAGE_SELECT", "BACK"}));
    choose(3);
    EXPECT_NE(std::dynamic_pointer_cast<StageSelectScene>(top()), nullptr);
    EXPECT_TRUE(qtest::logContains("Stage Select selected"));
    // Cancel on the stage list comes back to the mode page.
    press(InputAction::MenuCancel);
    frames(2);
    // The comparison is by object: the mode page stayed on the stack under the stage list and was
    // not built anew.
    EXPECT_EQ(top(), unlocked);
}

TEST_F(ModePageTest, AssistWarningIsRecordedWhenMadeAndShownOnlyOnce) {
    Settings::instance()->progress.clear();
    auto page = game->sceneManager.pushScene<GameModeScene>();
    choose(1);
    // This is a reference to the live stack, so the later size checks see the pushes and removals
    // made in between.
    const auto& stack = game->sceneManager.scenes;
    // Bottom to top the stack holds the mode page, the options page and the warning. Both new
    // pages are pushed together, so closing the warning is enough to reveal the options.
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_NE(std::dynamic_pointer_cast<AssistOptionsScene>(stack[1]), nullptr);
    auto warning = std::dynamic_pointer_cast<AssistWarningScene>(stack[2]);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->coverLevel, 40);
    // Already on disk while the warning is still up: quitting now does not show it again.
    EXPECT_TRUE(progressOnDisk().has(ProgressFlag::AssistWarningSeen));

    // Confirming reveals the options page; cancelling that returns to the mode page.
    press(InputAction::MenuAccept);
    frames(2);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<AssistOptionsScene>(top()), nullptr);
    press(InputAction::MenuCancel);
    frames(2);
    ASSERT_EQ(top(), page);

    // Second time: options page only.
    press(InputAction::MenuAccept);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<AssistOptionsScene>(top()), nullptr);
}

TEST_F(ModePageTest, AssistPlayEntryStartsTheRunInAssistMode) {
    // With the flag set no warning lies on top, so the options page is the top scene and takes the
    // accept that follows.
    Settings::instance()->progress.set(ProgressFlag::AssistWarningSeen);
    // The run starts out in mode 1, so reading 2 at the end proves that the assist start stored
    // its own mode.
    game->runState->mode = 1;
    game->sceneManager.pushScene<GameModeScene>();
    choose(1);
    auto options = std::dynamic_pointer_cast<AssistOptionsScene>(top());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->coverLevel, 30);
    EXPECT_EQ(keysOf(*options).front(), "MAINMENU_PLAY");
    press(InputAction::MenuAccept);
    auto stage = queuedStage();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->mapName, "maps/intro.lua");
    EXPECT_EQ(game->runState->mode, 2);
}

class AssistOptionsTest : public PageTest {};

// Opened with true, the page has no play entry, so the game speed is entry 0 and each later line
// sits one place earlier than in the other form.
TEST_F(AssistOptionsTest, FromPauseTheGameSpeedComesFirstAndStepsByTenWithinItsRange) {
    Settings& settings = *Settings::instance();
    settings.assist_game_speed = 100;
    auto page = game->sceneManager.pushScene<AssistOptionsScene>(true);
    EXPECT_EQ(keysOf(*page), (std::vector<std::string_view>{
                                 "ASSIST_GAMESPEED", "ASSIST_INVINCIBILITY", "ASSIST_INFINITEAMMO",
                                 "ASSIST_DOUBLEJUMP", "ASSIST_RESPAWN", "CONTROLS_RESET", "BACK"}));
    auto* speed = dynamic_cast<AdjustIntEntry*>(page->entries[0].get());
    ASSERT_NE(speed, nullptr);

    press(InputAction::MenuRight); // already at the top
    EXPECT_EQ(settings.assist_game_speed, 100);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        press(InputAction::MenuLeft);
        seen.push_back(settings.assist_game_speed);
    }
    // Six presses from 100 give five steps of ten; the sixth finds the value at 50 and leaves it
    // there.
    EXPECT_EQ(seen, (std::vector<int>{90, 80, 70, 60, 50, 50}));
    EXPECT_EQ(speed->value, 50);
    EXPECT_NE(speed->displayText.find(": 50"), std::string::npos) << speed->displayText;

    // The setter keeps any value it is given inside the range.
    speed->setter(20);
    EXPECT_EQ(settings.assist_game_speed, 50);
    speed->setter(400);
    EXPECT_EQ(settings.assist_game_speed, 100);
}

TEST_F(AssistOptionsTest, ChangesAreLiveAndReachTheDiskOnlyWhenThePageCloses) {
    Settings& settings = *Settings::instance();
    settings.assist_invincibility = false;
    auto page = game->sceneManager.pushScene<AssistOptionsScene>(true);
    // Down moves from the speed line to invincibility, the second entry, and right then switches
    // it on. The live value changes at once while the file does not exist yet.
    press(InputAction::MenuDown);
    press(InputAction::MenuRight);
    EXPECT_TRUE(settings.assist_invincibility);
    EXPECT_FALSE(PHYSFS_exists("options"));

    press(InputAction::MenuCancel);
    // The file is read before any further frame runs, so the save belongs to the cancel itself and
    // not to the later removal of the page.
    EXPECT_NE(getFile("options").find("assist_invincibility: on"), std::string::npos);
    frames(2);
    EXPECT_TRUE(game->sceneManager.scenes.empty());

    // The exit entry saves as well.
    settings.assist_invincibility = false;
    auto again = game->sceneManager.pushScene<AssistOptionsScene>(true);
    choose(static_cast<std::uint32_t>(again->entries.size() - 1));
    EXPECT_TRUE(again->exiting);
    EXPECT_NE(getFile("options").find("assist_invincibility: off"), std::string::npos);
}

TEST_F(AssistOptionsTest, ResetRestoresTheDefaultsSavesAndRefreshesEveryText) {
    Settings& settings = *Settings::instance();
    // All five values are set away from their defaults, so each check after the reset proves a
    // change. Respawn is the one that defaults to on, hence false here.
    settings.assist_game_speed = 60;
    settings.assist_invincibility = true;
    settings.assist_infinite_ammo = true;
    settings.assist_double_jump = true;
    settings.assist_respawn = false;
    auto page = game->sceneManager.pushScene<AssistOptionsScene>(false);
    const std::string yes(game->text("OPTION_SETTING_YES"));
    const std::string no(game->text("OPTION_SETTING_NO"));
    // Opened with false, the page starts with the play entry, which puts the speed at 1,
    // invincibility at 2, respawn at 5 and the reset at 6.
    auto* invincible = dynamic_cast<AdjustBoolEntry*>(page->entries[2].get());
    ASSERT_NE(invincible, nullptr);
    EXPECT_TRUE(invincible->displayText.ends_with(yes));

    choose(6); // "CONTROLS_RESET"
    EXPECT_EQ(settings.assist_game_speed, 100);
    EXPECT_FALSE(settings.assist_invincibility);
    EXPECT_FALSE(settings.assist_infinite_ammo);
    EXPECT_FALSE(settings.assist_double_jump);
    EXPECT_TRUE(settings.assist_respawn);
    const std::string options = getFile("options");
    for (const char* line :
         {"assist_game_speed: 100", "assist_invincibility: off", "assist_infinite_ammo: off",
          "assist_double_jump: off", "assist_respawn: on"})
        EXPECT_NE(options.find(line), std::string::npos) << line;
    // The entry was fetched before the reset and the page was not reopened, so its text must have
    // been rebuilt in place.
    EXPECT_TRUE(invincible->displayText.ends_with(no)) << invincible->displayText;
    auto* respawn = dynamic_cast<AdjustBoolEntry*>(page->entries[5].get());
    ASSERT_NE(respawn, nullptr);
    EXPECT_TRUE(respawn->displayText.ends_with(yes)) << respawn->displayText;
    auto* speed = dynamic_cast<AdjustIntEntry*>(page->entries[1].get());
    EXPECT_NE(speed->displayText.find(": 100"), std::string::npos);
    EXPECT_FALSE(page->exiting);
}

} // namespace
