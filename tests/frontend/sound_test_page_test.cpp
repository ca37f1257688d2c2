// The sound test: its track list, playback through the audio system (SDL's dummy driver), the
// menu music around it, the time line and the scrolling list.
#include "frontend/sound_test.h"
#include "tests/audio/audio_test_util.h"
#include "tests/frontend/page_fixture.h"

#include <physfs.h>

#include <cctype>
#include <set>

namespace {

// Drives the page with simulated menu actions and reads the result from its public fields and from
// the sound instances behind them. The fixture starts the menu music before the page, so that
// there is something to silence and to bring back. Playback tests stop at once without an audio
// engine. The track table and the timing functions are tested on their own, without a game.
class SoundTestPageTest : public fe2test::PageTest {
protected:
    // The returned pointer shares ownership, so a test can still read the page after it has left
    // the scene stack.
    std::shared_ptr<SoundTestScene> open() {
        game->playMenuMusic();
        auto page = game->sceneManager.pushScene<SoundTestScene>();
        step();
        return page;
    }
};

TEST(SoundTestTracks, FourteenDistinctTracksWithUpperCaseTitles) {
    // Views of the same file name collapse in the set, so a repeated file among fourteen tracks
    // would leave thirteen.
    std::set<std::string_view> files;
    for (const SoundTestTrack& track : kSoundTestTracks) {
        files.insert(track.file);
        EXPECT_TRUE(track.file.starts_with("music/") && track.file.ends_with(".wav"));
        ASSERT_FALSE(track.title.empty());
        // The cast matters: std::islower is undefined for a negative char.
        for (char c : track.title)
            EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << track.title;
    }
    EXPECT_EQ(files.size(), 14u);
}

TEST_F(SoundTestPageTest, EveryTrackFileIsInTheContent) {
    // A string_view need not end in a NUL, hence the copy before c_str().
    for (const SoundTestTrack& track : kSoundTestTracks)
        EXPECT_TRUE(PHYSFS_exists(std::string(track.file).c_str())) << track.file;
}

TEST_F(SoundTestPageTest, EnteringSilencesTheMenuMusicAndLeavingBringsItBack) {
    ASSERT_TRUE(game->audio && game->audio->engine) << "no audio device";
    auto page = open();
    ASSERT_NE(game->menuMusic, nullptr);
    EXPECT_EQ(game->menuMusic->state, SoundInstance::Stopped);
    EXPECT_EQ(page->coverLevel, 10);
    EXPECT_TRUE(page->buttons);

    // A track is started first, so that leaving has one to release.
    press(InputAction::MenuAccept);
    ASSERT_NE(page->track, nullptr);
    press(InputAction::MenuCancel);
    frames(2);
    EXPECT_TRUE(game->sceneManager.scenes.empty());
    EXPECT_EQ(page->track, nullptr);
    EXPECT_EQ(game->menuMusic->state, SoundInstance::Playing);
}

TEST_F(SoundTestPageTest, AcceptingATrackPlaysItOnceAndAgainFromTheStart) {
    ASSERT_TRUE(game->audio && game->audio->engine) << "no audio device";
    auto page = open();
    press(InputAction::MenuDown);
    press(InputAction::MenuAccept);
    ASSERT_NE(page->track, nullptr);
    // This raw pointer must not be used after the next accept, which replaces the instance it
    // points to.
    SoundInstance* first = page->track.get();
    EXPECT_EQ(first->state, SoundInstance::Playing);
    EXPECT_FALSE(first->looping);
    EXPECT_EQ(first->bus, AudioBus::Interface);
    ASSERT_NE(first->sound, nullptr);
    EXPECT_EQ(first->sound->name, "music/boss.wav");
    EXPECT_TRUE(first->sound->playable());
    EXPECT_EQ(page->nowPlaying, kSoundTestTracks[1].title);
    frames(3);
    // The time line is written while the track plays.
    EXPECT_NE(std::string(page->timeText).find(" / "), std::string::npos) << page->timeText;

    // The same track again: a new instance from the start, the old one is gone.
    const std::size_t instancesBefore = first->sound->instances.size();
    press(InputAction::MenuAccept);
    ASSERT_NE(page->track, nullptr);
    EXPECT_EQ(page->track->state, SoundInstance::Playing);
    // An equal count shows replacement: had the old instance stayed, there would be one more.
    EXPECT_EQ(page->track->sound->instances.size(), instancesBefore);
    EXPECT_EQ(page->track->sound->name, "music/boss.wav");

    // Another track replaces it.
    press(InputAction::MenuDown);
    press(InputAction::MenuAccept);
    EXPECT_EQ(page->track->sound->name, "music/rooftop.wav");
    EXPECT_EQ(page->nowPlaying, kSoundTestTracks[2].title);
}

TEST_F(SoundTestPageTest, TheListScrollsOnceTheNinthTrackIsSelected) {
    auto page = open();
    for (int i = 0; i < 7; ++i)
        press(InputAction::MenuDown);
    EXPECT_EQ(page->scroll, 0u);
    // Eight rows fit. Index 7 is the last one visible without scrolling; index 8 scrolls by one
    // and lands on row 8 - 1 = 7, at y = 148.
    press(InputAction::MenuDown);
    EXPECT_EQ(page->selected, 8u);
    EXPECT_EQ(page->scroll, 1u);
    EXPECT_FLOAT_EQ(page->entries[8]->position.y, 50.0f + 14.0f * 7);
    // Ten more presses from 8 stop at 13, the last track, and the scroll ends at 13 - 7 = 6.
    for (int i = 0; i < 10; ++i)
        press(InputAction::MenuDown);
    EXPECT_EQ(page->selected, 13u);
    EXPECT_EQ(page->scroll, 6u);
    for (int i = 0; i < 13; ++i)
        press(InputAction::MenuUp);
    EXPECT_EQ(page->scroll, 0u);
}

TEST(SoundTestTiming, FromFormatLengthAndSamplesPlayed) {
    // 16-bit mono at 1000 Hz: 125.5 s of data, shown as 02:05.
    Sound sound(nullptr, "test");
    const auto bytes = audiotest::constantWav(1, 1000, 125500, 100);
    ASSERT_TRUE(sound.loadWavBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));

    struct Case {
        std::uint64_t samples;
        const char* text;
    };
    // Elapsed time is cut to whole seconds (65500 samples are 65.5 s, shown as 01:05) and held at
    // the length: 200000 samples would be 200 s but show 02:05.
    for (const Case c : {Case{0, "00:00 / 02:05"}, Case{65500, "01:05 / 02:05"},
                         Case{125500, "02:05 / 02:05"}, Case{200000, "02:05 / 02:05"}}) {
        const auto timing = trackTiming(sound, c.samples);
        ASSERT_TRUE(timing.has_value());
        EXPECT_EQ(timing->frames, 125500u);
        EXPECT_EQ(timing->totalSeconds, 125u);
        EXPECT_EQ(formatTrackTime(timing->elapsedSeconds, timing->totalSeconds), c.text);
    }
    // Unlike the seconds, the fraction is not held at the end: 200000 / 125500 is about 1.59.
    EXPECT_GT(trackTiming(sound, 200000)->fraction, 1.0f);

    // Without loaded data there is no length to measure against, so no timing comes back.
    Sound empty(nullptr, "empty");
    EXPECT_FALSE(trackTiming(empty, 10).has_value());
}

} // namespace
