/*
 * Builds the menu pages that lead from choosing a mode to a running stage. Entries are created in
 * the constructors with their accept handlers, and each update() sets their positions before the
 * base menu update runs. The normal, hardcore and assist play entries all end in startRunInMode(),
 * which writes the mode into the shared run state and starts its next stage. Assist switches
 * change the global settings at once, while writing them to disk waits for leaving the options
 * page or resetting it.
 */
#include "frontend/game_mode_pages.h"

#include "engine/log.h"
#include "frontend/stage_select.h"
#include "frontend/stage_tables.h"
#include "game/qorva.h"
#include "game/settings.h"

#include <algorithm>
#include <memory>

namespace {

using qel::gfx::HorizontalAlign;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

// Gives the constructors a text even when there is no game instance to look it up in.
std::string_view localText(std::string_view key) {
    return gameInstance ? gameInstance->text(key) : L10N::missingKey;
}

// Entry i of n placed at (x, y0 + 14 i - 7 n): the list centred on y0.
void placeCentred(MenuScene& menu, float x, float y0) {
    // The count is converted to float first, so the offset can go negative without unsigned wrap.
    // One entry around 144 lies at 137; eight around 112 run from 56 to 154.
    const float n = static_cast<float>(menu.entries.size());
    for (std::size_t i = 0; i < menu.entries.size(); ++i)
        menu.entries[i]->position = {x, y0 + 14.0f * static_cast<float>(i) - 7.0f * n};
}

} // namespace

// An existing run keeps its state and only its mode is changed. The mode is set before the stage
// starts, so the new stage can already read it, and nextStage is read after a possible reset so
// that it belongs to the run being played.
void startRunInMode(qel::SceneManager& manager, std::int32_t mode) {
    if (!gameInstance)
        return;
    if (!gameInstance->runState)
        gameInstance->resetRunState();
    RunState& run = *gameInstance->runState;
    run.mode = mode;
    stagetable::startStage(manager, stagetable::mapName(run.nextStage));
}

// ---- game mode ----

GameModeScene::GameModeScene() {
    if (gameInstance)
        atlas = gameInstance->content.get<qel::Atlas>("sprites/sprites.atlas");

    // The mode handlers capture nothing and reach the scene manager through the entry's owner when
    // they are accepted, since the manager is not needed while the page is being built.
    addEntry<TextEntry>("MODE_NORMAL", "PLAY VASHTOR")->acceptHandler = [](TextEntry& e) {
        if (e.owner->manager)
            startRunInMode(*e.owner->manager, RunModeNormal);
    };
    addEntry<TextEntry>("MODE_ASSIST", "ALTER GAME PARAMETERS")->acceptHandler = [](TextEntry& e) {
        qel::SceneManager* manager = e.owner->manager;
        if (!manager)
            return;
        // The options page is pushed first and the warning on top of it, so closing the warning
        // leaves the player on the options. The flag is tested before the warning is built,
        // because its constructor sets the flag.
        manager->pushScene<AssistOptionsScene>(false);
        if (!Settings::instance()->progress.has(ProgressFlag::AssistWarningSeen))
            manager->pushScene<AssistWarningScene>();
    };
    addEntry<TextEntry>("MODE_HARDCORE", "ONE HIT KILLS")->acceptHandler = [](TextEntry& e) {
        if (e.owner->manager)
            startRunInMode(*e.owner->manager, RunModeHardcore);
    };
    // The unlock is read once, while the page is built. A flag set later shows up only on a newly
    // made page.
    if (Settings::instance()->progress.has(ProgressFlag::StageSelect)) {
        addEntry<TextEntry>("MAINMENU_STAGE_SELECT", "TEST INDIVIDUAL STAGE")->acceptHandler =
            [](TextEntry& e) {
                Log::instance()->write("Stage Select selected\n");
                if (e.owner->manager)
                    e.owner->manager->pushScene<StageSelectScene>();
            };
    }
    addBackEntry()->acceptHandler = [](TextEntry& e) { closeMenu(*e.owner); };
}

void GameModeScene::update(double dt, bool otherHasFocus, bool covered) {
    // Rows are 14 pixels apart from y 122 downwards, not centred as on the assist pages. The back
    // entry, added last, lies at 164, or at 178 when the stage entry is present.
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i]->position = {170.0f, 122.0f + 14.0f * static_cast<float>(i)};
    MenuScene::update(dt, otherHasFocus, covered);
}

void GameModeScene::draw(double frameSeconds) {
    (void)frameSeconds;
    // A null batch covers both a missing game and a pass that could not begin, so nothing is drawn
    // and no end() is owed.
    SpriteBatch* batch = gameInstance ? gameInstance->beginScreenPass(SpriteBatch::None) : nullptr;
    if (!batch)
        return;
    drawEntries();
    batch->end();
}

// ---- assist warning ----

AssistWarningScene::AssistWarningScene()
    : title(localText("ASSIST_TITLE")), message(localText("MODE_ASSIST_WARNING")) {
    coverLevel = 40;
    // Recorded now, so quitting on the warning itself does not show it again.
    Settings& settings = *Settings::instance();
    settings.progress.set(ProgressFlag::AssistWarningSeen);
    settings.saveProgress();

    addConfirmEntry()->acceptHandler = [](TextEntry& e) { closeMenu(*e.owner); };
}

void AssistWarningScene::update(double dt, bool otherHasFocus, bool covered) {
    // Runs every step, so the position follows the number of entries without the constructor
    // having to know it.
    placeCentred(*this, 280.0f, 144.0f);
    MenuScene::update(dt, otherHasFocus, covered);
}

void AssistWarningScene::draw(double frameSeconds) {
    (void)frameSeconds;
    SpriteBatch* batch = gameInstance ? gameInstance->beginScreenPass(SpriteBatch::None) : nullptr;
    if (!batch)
        return;
    drawEntries();
    // gameInstance needs no further test here, because a batch can only have come from it.
    gameInstance->drawColoredText(title, {200.0f, 40.0f}, menucolor::White, menucolor::Shadow,
                                  HorizontalAlign::Center, VerticalAlign::Baseline);
    gameInstance->drawColoredText(message, {200.0f, 60.0f}, menucolor::White, menucolor::Shadow,
                                  HorizontalAlign::Center, VerticalAlign::Baseline);
    batch->end();
}

// ---- assist options ----

namespace {

// One on/off assist setting.
AdjustBoolEntry* addAssistSwitch(MenuScene& menu, std::string_view key,
                                 std::string_view defaultText, bool Settings::*field) {
    // The member pointer lets one helper serve all the switches. Both callbacks copy it and look
    // up the settings on each call, so the entry shows the current value even after a reset has
    // changed it elsewhere.
    auto* entry = menu.addEntry<AdjustBoolEntry>(key, defaultText);
    entry->wrap = false;
    entry->getter = [field] { return Settings::instance()->*field ? 1 : 0; };
    entry->setter = [field](int value) { Settings::instance()->*field = value != 0; };
    return entry;
}

} // namespace

AssistOptionsScene::AssistOptionsScene(bool fromPause)
    : title(localText("ASSIST_TITLE")), achievementsText(localText("ACHIEVEMENTS_DISABLED")),
      noticeText(localText("ASSIST_NOTICE")), fromPause(fromPause) {
    coverLevel = 30;

    // Only the page opened from the mode menu offers to start a run. From the pause menu a game is
    // already in progress, so the list is one entry shorter and is centred again by update().
    if (!fromPause) {
        addEntry<TextEntry>("MAINMENU_PLAY", "PLAY GAME")->acceptHandler = [](TextEntry& e) {
            if (e.owner->manager)
                startRunInMode(*e.owner->manager, RunModeAssist);
        };
    }

    auto* speed = addEntry<AdjustIntEntry>("ASSIST_GAMESPEED", "ADJUST GAME SPEED");
    speed->minimum = kMinGameSpeed;
    speed->maximum = kMaxGameSpeed;
    speed->step = 10;
    speed->wrap = false;
    speed->getter = [] { return static_cast<int>(Settings::instance()->assist_game_speed); };
    speed->setter = [](int value) {
        // The value is clamped again here, so the stored speed keeps to the range of the settings
        // table whatever value the entry passes in.
        Settings::instance()->assist_game_speed = std::clamp(value, kMinGameSpeed, kMaxGameSpeed);
    };

    addAssistSwitch(*this, "ASSIST_INVINCIBILITY", "ENABLE/DISABLE INVINCIBILITY",
                    &Settings::assist_invincibility);
    addAssistSwitch(*this, "ASSIST_INFINITEAMMO", "ENABLE/DISABLE INFINITE AMMO",
                    &Settings::assist_infinite_ammo);
    addAssistSwitch(*this, "ASSIST_DOUBLEJUMP", "ENABLE/DISABLE DOUBLE JUMP",
                    &Settings::assist_double_jump);
    addAssistSwitch(*this, "ASSIST_RESPAWN", "ENABLE/DISABLE RESPAWNS", &Settings::assist_respawn);

    // These handlers capture the page itself, because they call its own methods and not just the
    // manager.
    addEntry<TextEntry>("CONTROLS_RESET", "RESET OPTIONS")->acceptHandler = [this](TextEntry&) {
        resetOptions();
    };
    addExitOptionsEntry()->acceptHandler = [this](TextEntry&) {
        // Accepting this entry is not a cancel press, so it calls onCancel() itself to have the
        // settings saved before the page closes.
        onCancel();
        exiting = true;
    };
}

void AssistOptionsScene::resetOptions() {
    Settings& settings = *Settings::instance();
    // The defaults come from the same table as the speed limits, so changing a fallback there
    // changes the reset too. The table holds integers, hence the comparisons with 0 for the
    // switches.
    const auto preset = [](SettingId id) { return settingKey(id).fallback; };
    settings.assist_game_speed = preset(SettingId::AssistGameSpeed);
    settings.assist_invincibility = preset(SettingId::AssistInvincibility) != 0;
    settings.assist_infinite_ammo = preset(SettingId::AssistInfiniteAmmo) != 0;
    settings.assist_double_jump = preset(SettingId::AssistDoubleJump) != 0;
    settings.assist_respawn = preset(SettingId::AssistRespawn) != 0;
    settings.save();
    // The refresh comes after all five values are set, so the entries show the new state. Settings
    // that are not on this page are left as they were.
    refreshEntries();
}

void AssistOptionsScene::onCancel() {
    Settings::instance()->save();
}

void AssistOptionsScene::update(double dt, bool otherHasFocus, bool covered) {
    placeCentred(*this, 140.0f, 112.0f);
    MenuScene::update(dt, otherHasFocus, covered);
}

void AssistOptionsScene::draw(double frameSeconds) {
    (void)frameSeconds;
    SpriteBatch* batch = gameInstance ? gameInstance->beginScreenPass(SpriteBatch::None) : nullptr;
    if (!batch)
        return;
    drawEntries();
    // Only one of the two notices is shown, depending on where the page was opened. At y 194 it
    // stays clear of the longest list, whose last row is at 154.
    gameInstance->drawColoredText(fromPause ? achievementsText : noticeText, {200.0f, 194.0f},
                                  menucolor::AdjustIdle, menucolor::Shadow, HorizontalAlign::Center,
                                  VerticalAlign::Baseline);
    batch->end();
}
