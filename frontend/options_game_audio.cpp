/*
 * Builds the game and audio option pages by attaching closures to menu entries. The constructors
 * only wire lines together through two helpers; from then on each line reads its value through a
 * getter and writes it back through a setter. Yes/no lines and the timer go to the Settings
 * record, while the volume lines go to the mixer, converted between its float volumes and the
 * percentages shown. Both the record and the mixer are looked up anew at each call, so no line
 * keeps a pointer to them.
 */
#include "frontend/options_game_audio.h"

#include "engine/audio.h"
#include "engine/volume.h"
#include "game/qorva.h"
#include "game/settings.h"

#include <memory>

namespace {

std::string_view localText(std::string_view key) {
    // Without a game there is no text table to ask, so the placeholder key stands in and callers
    // need no null check of their own.
    return gameInstance ? gameInstance->text(key) : L10N::missingKey;
}

AudioSystem* audioSystem() {
    return gameInstance ? gameInstance->audio.get() : nullptr;
}

// A bool option of the settings record on a wrapping or non-wrapping yes/no line.
AdjustBoolEntry* addSettingsBool(MenuScene& page, std::string_view key,
                                 std::string_view defaultText, bool Settings::*field, bool wrap,
                                 std::string_view disabledText = "DISABLED",
                                 std::string_view onKey = "OPTION_SETTING_YES",
                                 std::string_view offKey = "OPTION_SETTING_NO") {
    auto* entry = page.appendEntry(
        std::make_unique<AdjustBoolEntry>(&page, key, defaultText, disabledText, onKey, offKey));
    entry->wrap = wrap;
    // The member pointer is captured by value, so the closures stay valid after this function has
    // returned. One helper can therefore serve any bool of the record.
    entry->getter = [field] { return Settings::instance()->*field ? 1 : 0; };
    entry->setter = [field](int value) { Settings::instance()->*field = value != 0; };
    return entry;
}

// One volume line: the options file's range in steps of 5 on one of the mixer's volumes.
void addVolume(MenuScene& page, std::string_view key, std::string_view defaultText,
               SettingId setting, float AudioSystem::*volume, void (AudioSystem::*apply)(float)) {
    auto* entry = page.appendEntry(std::make_unique<AdjustIntEntry>(&page, key, defaultText));
    // The limits come from the setting's own key, so the line cannot drift from the range used for
    // the options file.
    entry->minimum = settingKey(setting).range.minimum;
    entry->maximum = settingKey(setting).range.maximum;
    entry->step = 5;
    entry->wrap = false;
    // With no audio system the line reads 0 and the setter below does nothing, so the page can be
    // built and used without sound.
    entry->getter = [volume] {
        const AudioSystem* audio = audioSystem();
        return audio ? volumePercent(audio->*volume) : 0;
    };
    // The change goes through the mixer's set function rather than into the volume field, so
    // whatever that function does besides storing takes place on each step.
    entry->setter = [apply](int value) {
        if (AudioSystem* audio = audioSystem())
            (audio->*apply)(volumeFromPercent(value));
    };
}

} // namespace

std::string_view timerLabelKey(int showTimer) {
    switch (showTimer) {
    case 1:
        return "OPTION_SETTING_YES";
    case 2:
        return "OPTION_SETTING_RTA";
    // Values such as -1 or 7 land here too, so a caller gets a usable key whatever number is
    // stored.
    default:
        return "OPTION_SETTING_NO";
    }
}

GameOptionsScene::GameOptionsScene() {
    addSettingsBool(*this, "OPTIONS_HUD", "ENABLE/DISABLE HUD", &Settings::show_hud, true);

    auto* timer =
        appendEntry(std::make_unique<AdjustIntEntry>(this, "OPTIONS_TIMER", "SPEEDRUN TIMER"));
    timer->minimum = 0;
    timer->maximum = 1; // real-time comes only from the settings file
    timer->step = 1;
    timer->wrap = true;
    timer->getter = [] { return Settings::instance()->show_timer; };
    timer->setter = [](int value) { Settings::instance()->show_timer = value; };
    // Labelled by the stored setting, so a file's "rta" shows as such until changed.
    timer->refreshHandler = [](AdjustIntEntry& e) {
        e.setValueText(localText(timerLabelKey(Settings::instance()->show_timer)));
    };

    addSettingsBool(*this, "OPTIONS_TUTORIALS", "ENABLE/DISABLE TUTORIALS",
                    &Settings::show_tutorials, true);
    // This bool picks between two styles instead of yes and no, so it brings its own label keys:
    // the NUM key takes the place of yes (numbers) and the BAR key that of no.
    addSettingsBool(*this, "OPTIONS_HEALTH_DISPLAY", "TOGGLE HEALTH DISPLAY STYLE",
                    &Settings::health_numbers, true, "", "OPTIONS_HEALTH_DISPLAY_NUM",
                    "OPTIONS_HEALTH_DISPLAY_BAR");
    addPageBackEntry()->acceptHandler = closePage;
}

AudioOptionsScene::AudioOptionsScene() {
    addVolume(*this, "OPTIONS_VOLUME_MASTER", "ADJUST MASTER VOLUME", SettingId::MasterVolume,
              &AudioSystem::masterVolume, &AudioSystem::setMasterVolume);
    addVolume(*this, "OPTIONS_VOLUME_MUSIC", "ADJUST MUSIC VOLUME", SettingId::MusicVolume,
              &AudioSystem::musicVolume, &AudioSystem::setMusicVolume);
    addVolume(*this, "OPTIONS_VOLUME_SFX", "ADJUST SFX VOLUME", SettingId::SoundVolume,
              &AudioSystem::soundVolume, &AudioSystem::setSoundVolume);
    addSettingsBool(*this, "OPTIONS_SOUND_BACKGROUND", "PLAY SOUND IN BACKGROUND",
                    &Settings::play_music_in_background, false);
    addPageBackEntry()->acceptHandler = closePage;
}
