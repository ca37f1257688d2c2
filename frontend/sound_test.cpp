/*
 * Plays music tracks from a fixed table and draws a clock and progress bar for the one playing.
 * Accepting a row calls playTrack, which swaps in a new sound instance and remembers its title.
 * Each draw then asks that instance's voice how many samples it has played, and trackTiming and
 * formatTrackTime turn the count into text and a bar width. The menu music is stopped on load and
 * restarted on leave, so the two do not play over each other.
 */
#include "frontend/sound_test.h"

#include "engine/audio.h"
#include "frontend/stage_select.h"
#include "game/qorva.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using qel::gfx::DestRect;
using qel::gfx::HorizontalAlign;
using qel::gfx::SourceRect;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

} // namespace

std::optional<TrackTiming> trackTiming(const Sound& sound, std::uint64_t samplesPlayed) {
    if (!sound.playable())
        return std::nullopt;
    const FAudioWaveFormatEx& format = *sound.format;
    // The sample rate divides below, so a zero must end here.
    if (format.nChannels == 0 || format.nSamplesPerSec == 0)
        return std::nullopt;
    TrackTiming timing;
    // The sound counts its own frames: the music is stored compressed, in blocks.
    timing.frames = sound.sampleCount();
    // An empty sound would make the fraction divide by zero.
    if (timing.frames == 0)
        return std::nullopt;
    // Integer division drops the part second: 1,000,000 frames at 44,100 a second give 22, not
    // 22.7.
    timing.totalSeconds = timing.frames / format.nSamplesPerSec;
    // Divided as double and only then narrowed. The field stays unclamped, so users of it must
    // limit it themselves, as the bar in draw does.
    timing.fraction = static_cast<float>(static_cast<double>(samplesPlayed) / timing.frames);
    // The voice may report a few samples past the end; the clock stops at the total.
    const double played = std::clamp(static_cast<double>(timing.fraction), 0.0, 1.0);
    // Scaled from the whole-second total, so the clock lands exactly on the total at the end.
    // Half-way through a 22-second track it reads 11.
    timing.elapsedSeconds = static_cast<std::uint32_t>(std::trunc(timing.totalSeconds * played));
    return timing;
}

std::string formatTrackTime(std::uint32_t elapsedSeconds, std::uint32_t totalSeconds) {
    char text[48];
    // Minutes do not roll over into hours: 3725 seconds read 62:05. Even the largest inputs need
    // 25 characters, well inside the buffer.
    std::snprintf(text, sizeof text, "%02u:%02u / %02u:%02u", elapsedSeconds / 60,
                  elapsedSeconds % 60, totalSeconds / 60, totalSeconds % 60);
    return text;
}

// ---- entry ----

SoundTestEntry::SoundTestEntry(MenuScene* owner, std::uint8_t track)
    : MenuEntry(owner), track(track) {
    // Zero makes stepHighlight jump, so draw sees a highlight of exactly 0 or 1.
    highlightSpeed = 0.0;
}

void SoundTestEntry::update(double dt, bool selected) {
    stepHighlight(*this, dt, selected);
}

void SoundTestEntry::draw() {
    if (gameInstance && track < kSoundTestTracks.size())
        gameInstance->drawText(kSoundTestTracks[track].title, position,
                               highlight > 0.0 ? menucolor::White : menucolor::AdjustIdle);
}

// ---- page ----

SoundTestScene::SoundTestScene()
    : ScrollingMenuScene({kVisibleRows, {30.0f, 50.0f}, 40.0f, 174.0f}) {
    // LogoScene hides itself when the top scene's level is 1 or more, so this page takes the logo
    // away.
    coverLevel = 10;
    for (std::size_t i = 0; i < kSoundTestTracks.size(); ++i) {
        auto* entry = addEntry<SoundTestEntry>(static_cast<std::uint8_t>(i));
        entry->acceptHandler = [this](SoundTestEntry& e) { playTrack(e.track); };
    }
}

void SoundTestScene::load() {
    if (!gameInstance)
        return;
    if (SoundInstance* music = gameInstance->menuMusic.get();
        music && music->state == SoundInstance::Playing)
        music->stop();
    // Nearest filtering keeps the one-pixel piece used for the bar from blending with its
    // neighbours when stretched.
    buttons = gameInstance->content.get<qel::gfx::Texture2D>(
        "images/buttons.png",
        [](qel::gfx::Texture2D& texture) { texture.setFilter(GL_NEAREST, GL_NEAREST); });
}

void SoundTestScene::leave() {
    // Freed first, so the track has stopped before the menu music starts.
    track.reset();
    if (gameInstance)
        gameInstance->playMenuMusic();
}

void SoundTestScene::playTrack(std::uint8_t index) {
    if (index >= kSoundTestTracks.size() || !gameInstance || !gameInstance->audio)
        return;
    Sound* sound = gameInstance->audio->getSound(kSoundTestTracks[index].file);
    // The new instance replaces the old one, which stops with its destruction.
    track = sound->createInstance(AudioBus::Interface);
    track->play(false);
    // A view into the constant table, so it cannot dangle. Nothing clears it, and the title stays
    // on the page after the track ends.
    nowPlaying = kSoundTestTracks[index].title;
}

void SoundTestScene::draw(double frameSeconds) {
    (void)frameSeconds;
    SpriteBatch* batch =
        gameInstance ? gameInstance->beginScreenPass(SpriteBatch::DepthDescending) : nullptr;
    if (!batch)
        return;
    gameInstance->drawColoredText(gameInstance->text("MUSICTEST_TITLE"), {200.0f, 24.0f},
                                  menucolor::White, menucolor::Shadow, HorizontalAlign::Center,
                                  VerticalAlign::Baseline);
    gameInstance->drawColoredText(gameInstance->text("MUSICTEST_PLAYING"), {30.0f, 190.0f},
                                  menucolor::White, menucolor::Shadow, HorizontalAlign::Left,
                                  VerticalAlign::Baseline);
    gameInstance->drawColoredText(nowPlaying, {30.0f, 205.0f}, menucolor::White, menucolor::Shadow,
                                  HorizontalAlign::Left, VerticalAlign::Baseline);

    drawList();

    // Once the track ends the state is no longer Playing, and the clock and bar disappear.
    if (track && track->state == SoundInstance::Playing && track->sound && track->voice) {
        FAudioVoiceState state{};
        // Flags of 0 ask for the full state; SamplesPlayed is needed below.
        FAudioSourceVoice_GetState(track->voice, &state, 0);
        if (const std::optional<TrackTiming> timing =
                trackTiming(*track->sound, state.SamplesPlayed)) {
            const std::string text = formatTrackTime(timing->elapsedSeconds, timing->totalSeconds);
            std::snprintf(timeText, sizeof timeText, "%s", text.c_str());
            gameInstance->drawColoredText(timeText, {370.0f, 190.0f}, menucolor::White,
                                          menucolor::Shadow, HorizontalAlign::Right,
                                          VerticalAlign::Baseline);
            if (const qel::gfx::Texture2D* texture = buttons.get()) {
                const SourceRect frame{16, 120, 63, 127};
                batch->draw(texture, DestRect{310.0f, 195.0f, 47.0f, 7.0f}, &frame,
                            menucolor::White);
                const SourceRect fill{1, 113, 2, 114};
                // The fraction can pass 1, so it is clamped to keep the bar in its frame. At 0.5
                // the bar is 21 wide, from x 313 to 334.
                const float width = std::clamp(timing->fraction, 0.0f, 1.0f) * 42.0f;
                batch->draw(texture, DestRect{313.0f, 198.0f, width, 1.0f}, &fill,
                            menucolor::White);
            }
        }
    }
    batch->end();
}
