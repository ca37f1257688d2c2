/*
 * Builds the video page and its resolution sub-page, and holds the functions that carry a choice
 * to SDL. Vsync and window mode lines use those functions as setters, so each step both stores the
 * value and acts on the window or driver. Stretch mode and overscan setters only write the
 * Settings record. Lines with named values replace their number by a label in the refresh handler.
 */
#include "frontend/options_video.h"

#include "engine/log.h"
#include "game/qorva.h"
#include "game/settings.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

std::string_view localText(std::string_view key) {
    return gameInstance ? gameInstance->text(key) : L10N::missingKey;
}

// A number of the graphics file, offered over the range the file keeps.
AdjustIntEntry* addInt(MenuScene& page, std::string_view key, std::string_view defaultText,
                       SettingId setting, int step, bool wrap) {
    auto* entry = page.appendEntry(std::make_unique<AdjustIntEntry>(&page, key, defaultText));
    entry->minimum = settingKey(setting).range.minimum;
    entry->maximum = settingKey(setting).range.maximum;
    entry->step = step;
    entry->wrap = wrap;
    return entry;
}

// Shows the label of the entry's value from a table of label keys; a value the table does not
// name (a hand-edited settings file) shows as its number.
template <std::size_t N>
void showNamedValue(AdjustIntEntry& entry, const std::string_view (&labels)[N]) {
    // With the three scale labels, 2 shows OPTION_SCALE_FILLSCREEN, while 3 or -1 is printed as a
    // number instead of reading outside the table.
    if (entry.value >= 0 && static_cast<std::size_t>(entry.value) < N)
        entry.setValueText(localText(labels[entry.value]));
    else
        entry.setValueText(std::to_string(entry.value));
}

// The position in the table is the stored window_mode, and applyWindowMode relies on the same
// numbering: 0 windowed, 1 fullscreen.
constexpr std::string_view kScreenModeLabels[] = {"OPTION_SCREENMODE_WINDOWED",
                                                  "OPTION_SCREENMODE_FULLSCREEN"};
// Indexed by the stored stretch_mode, so reordering these would mislabel values already saved.
constexpr std::string_view kScaleLabels[] = {
    "OPTION_SCALE_PIXELPERFECT", "OPTION_SCALE_PROPORTIONAL", "OPTION_SCALE_FILLSCREEN"};

} // namespace

// The leading space pads three-digit widths to the four characters of the others. The row count is
// fixed in the header, so a new size needs kResolutionRows raised with it.
const ResolutionRow kResolutions[kResolutionRows] = {
    {320, 240, " 320 X 240"},    {400, 224, " 400 X 224"},  {640, 480, " 640 X 480"},
    {800, 448, " 800 X 448"},    {1280, 720, "1280 X 720"}, {1600, 896, "1600 X 896"},
    {1920, 1080, "1920 X 1080"},
};

// Two flags come out of this: vsync records what was asked for, swapPaced whether the driver
// really waits at each swap. They differ when vsync is requested and refused.
void applyVsync(int value) {
    const bool on = value != 0;
    Settings::instance()->vsync = on;
    if (gameInstance)
        gameInstance->vsync = on;
    // The setting and the flag stay on when the driver refuses; the loop then paces itself.
    bool paced = false;
    if (!on) {
        SDL_GL_SetSwapInterval(0);
        // SDL_GL_SetSwapInterval returns 0 on success, so any other result means the interval of 1
        // was refused and is set back to 0.
        Log::instance()->write("Vsync OFF\n");
    } else if (SDL_GL_SetSwapInterval(1) != 0) {
        SDL_GL_SetSwapInterval(0);
        Log::instance()->write("Defaulting to Vsync OFF\n");
    } else {
        paced = true;
        Log::instance()->write("Vsync ON\n");
    }
    // Set after all three outcomes, so turning vsync off also clears a true left from an earlier
    // call.
    if (gameInstance)
        gameInstance->swapPaced = paced;
}

void applyWindowMode(int value) {
    Settings::instance()->window_mode = value;
    SDL_Window* window = gameInstance ? gameInstance->window : nullptr;
    // The setting is already stored at this point, so the choice is kept even when there is no
    // window to change.
    if (!window)
        return;
    if (value == 0)
        SDL_SetWindowFullscreen(window, 0);
    else if (value == 1)
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void applyResolution(int width, int height) {
    if (!gameInstance)
        return;
    // The minimums bind only the game's size fields; SDL gets the numbers as given. With the 320 x
    // 224 minimum, a request for 300 x 200 would set the fields to 320 x 224. The rows of
    // kResolutions all meet it and pass unchanged.
    const SettingKey& size = settingKey(SettingId::WindowSize);
    gameInstance->drawableWidth = std::max(width, size.range.minimum);
    gameInstance->drawableHeight = std::max(height, size.heightRange.minimum);
    if (gameInstance->window)
        SDL_SetWindowSize(gameInstance->window, width, height);
}

VideoOptionsScene::VideoOptionsScene() {
    auto* vsync = appendEntry(
        std::make_unique<AdjustBoolEntry>(this, "OPTIONS_VSYNC", "TOGGLE VERTICAL SYNC"));
    vsync->wrap = true;
    vsync->getter = [] { return Settings::instance()->vsync ? 1 : 0; };
    vsync->setter = applyVsync;

    auto* screenMode = addInt(*this, "OPTIONS_SCREENMODE", "CHANGE FULLSCREEN TYPE",
                              SettingId::WindowMode, 1, false);
    screenMode->getter = [] { return Settings::instance()->window_mode; };
    screenMode->setter = applyWindowMode;
    // The handler puts the label in place of the plain number, so it has to run again whenever the
    // value or the language changes.
    screenMode->refreshHandler = [](AdjustIntEntry& e) { showNamedValue(e, kScreenModeLabels); };

    auto* scale =
        addInt(*this, "OPTIONS_SCALE", "CHANGE FULLSCREEN TYPE", SettingId::StretchMode, 1, true);
    scale->getter = [] { return Settings::instance()->stretch_mode; };
    scale->setter = [](int value) { Settings::instance()->stretch_mode = value; };
    scale->refreshHandler = [](AdjustIntEntry& e) { showNamedValue(e, kScaleLabels); };

    auto* overscan = addInt(*this, "OPTIONS_OVERSCAN", "ADJUST SCALE FOR OVERSCAN",
                            SettingId::OverscanScale, 5, false);
    overscan->getter = [] { return Settings::instance()->overscan_scale; };
    overscan->setter = [](int value) { Settings::instance()->overscan_scale = value; };

    addEntry<TextEntry>("OPTIONS_RESOLUTION", "SET SCREEN RESOLUTION")->acceptHandler =
        [](TextEntry& e) {
            if (e.owner && e.owner->manager)
                e.owner->manager->pushScene(std::make_shared<ResolutionScene>());
        };
    addPageBackEntry()->acceptHandler = cancelAndClosePage;
}

ResolutionScene::ResolutionScene() {
    for (const ResolutionRow& row : kResolutions) {
        auto* entry =
            addEntry<StringEntry>(menucolor::White, menucolor::Shadow, std::string(row.label));
        // Width and height are copied into the handler, so it does not depend on the loop's
        // reference to the row.
        entry->acceptHandler = [width = row.width, height = row.height](StringEntry&) {
            applyResolution(width, height);
        };
    }
    addPageBackEntry()->acceptHandler = cancelAndClosePage;
}
