/*
 * Builds the menu that leads to the option pages and saves the settings when it is cancelled. Each
 * line's accept handler is an instance of one template, which creates the page type and pushes it
 * on the hub's own scene manager.
 */
#include "frontend/options_hub.h"

#include "frontend/options_controls.h"
#include "frontend/options_game_audio.h"
#include "frontend/options_language.h"
#include "frontend/options_video.h"
#include "game/settings.h"

#include <memory>

namespace {

// Each opening builds a fresh page that reads the current values.
template <class Page>
void pushPage(TextEntry& entry) {
    // An entry with no owner, or whose menu is not in a manager, does nothing.
    if (entry.owner && entry.owner->manager)
        entry.owner->manager->pushScene(std::make_shared<Page>());
}

} // namespace

OptionsScene::OptionsScene() {
    // PauseScene::update looks for a level of at least 1 on the top scene, so this value makes the
    // pause menu hide its picture while the hub is open.
    coverLevel = 10;
    addEntry<TextEntry>("OPTIONS_GAME", "GAME OPTIONS")->acceptHandler = pushPage<GameOptionsScene>;
    addEntry<TextEntry>("OPTIONS_AUDIO", "AUDIO OPTIONS")->acceptHandler =
        pushPage<AudioOptionsScene>;
    addEntry<TextEntry>("OPTIONS_VIDEO", "VIDEO OPTIONS")->acceptHandler =
        pushPage<VideoOptionsScene>;
    addEntry<TextEntry>("OPTIONS_CONTROLS", "CONTROL OPTIONS")->acceptHandler =
        pushPage<ControlsOptionsScene>;
    addEntry<TextEntry>("OPTIONS_LANGUAGE", "LANGUAGE OPTIONS")->acceptHandler =
        pushPage<LanguageOptionsScene>;
    // BACK has to take the cancel route, because the save sits in onCancel.
    addEntry<TextEntry>("BACK", "KEYBOARD")->acceptHandler = cancelAndClosePage;
}

void OptionsScene::onLanguageChanged() {
    refreshEntries();
}

void OptionsScene::onCancel() {
    Settings::instance()->save();
}
