// The sound test: a player over the game's fourteen music tracks, unlocked by finishing the game.
// Entering silences the menu music; accepting a track plays it once from the start; the page
// shows what plays, its elapsed and total time and a progress bar; leaving frees the track and
// brings the menu music back.
#pragma once

#include "engine/content.h"
#include "engine/gfx/texture.h"
#include "engine/sound.h"
#include "frontend/menu_scene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct SoundTestTrack {
    std::string_view title;
    std::string_view file;
};

inline constexpr std::array<SoundTestTrack, 14> kSoundTestTracks = {{
    {"CONSTRUCTION SITE", "music/construction.wav"},
    {"BOSS BATTLE", "music/boss.wav"},
    {"ROOFTOPS", "music/rooftop.wav"},
    {"CLUB (OUTSIDE)", "music/club_outside.wav"},
    {"CLUB (INSIDE)", "music/club_inside.wav"},
    {"SEWER (OUTSIDE)", "music/sewer_outside.wav"},
    {"SEWER", "music/sewer.wav"},
    {"REFINERY", "music/refinery.wav"},
    {"MANSION", "music/mansion.wav"},
    {"FOYER", "music/foyer_2.wav"},
    {"FINAL STAGE", "music/final_1.wav"},
    {"FINAL BOSS", "music/final_2.wav"},
    {"INTERMISSION", "music/loading.wav"},
    {"CREDITS", "music/credits.wav"},
}};

// Where a playing track stands, from its format, its data length and the samples played.
struct TrackTiming {
    std::uint32_t totalSeconds = 0;
    std::uint32_t frames = 0;
    // Samples played over frames; above 1 once the voice has run past the end.
    float fraction = 0.0f;
    // Whole seconds played, never beyond the total.
    std::uint32_t elapsedSeconds = 0;
};
// Empty for a sound without a usable format or data.
std::optional<TrackTiming> trackTiming(const Sound& sound, std::uint64_t samplesPlayed);
// "mm:ss / mm:ss".
std::string formatTrackTime(std::uint32_t elapsedSeconds, std::uint32_t totalSeconds);

class SoundTestScene;

class SoundTestEntry : public MenuEntry<SoundTestEntry> {
public:
    SoundTestEntry(MenuScene* owner, std::uint8_t track);

    void update(double dt, bool selected) override;
    void draw() override;

    std::uint8_t track;
};

class SoundTestScene : public ScrollingMenuScene {
public:
    static constexpr std::uint32_t kVisibleRows = 8;

    SoundTestScene();

    // Silences the menu music and takes the buttons picture for the progress bar.
    void load() override;
    // Frees the track and restarts the menu music.
    void leave() override;
    void draw(double frameSeconds) override;

    // Plays track i once from the start, replacing whatever played.
    void playTrack(std::uint8_t index);

    char timeText[20] = {};
    qel::ContentHandle<qel::gfx::Texture2D> buttons;
    std::string_view nowPlaying;
    std::unique_ptr<SoundInstance> track;
};
