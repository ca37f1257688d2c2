// Every sound and music name the game plays exists in the generated content and loads.
#include "engine/asset_path.h"
#include "engine/audio.h"
#include "engine/sound.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

namespace {

// Short names as the game passes them to playSound, preloadSound and the instance makers.
const char* const kEffects[] = {
    "artemis-blast-end",
    "artemis-blast-loop",
    "artemis-blast-start",
    "artemis-gunshot",
    "attack2",
    "bird-alert",
    "boss-death",
    "boss-shot",
    "bubble-pop",
    "bubble-small",
    "checkpoint",
    "chopper-blades",
    "chopper-explosion",
    "click",
    "club_power_down",
    "crane-brake",
    "crane-screech",
    "death-scream3",
    "drag",
    "drone",
    "engine_loop",
    "engine_start",
    "engine_stop",
    "enemy-hurt01",
    "explosion-end",
    "explosion-large",
    "explosion-loop",
    "explosion-medium",
    "explosion-small",
    "explosion03",
    "fan",
    "fist-smash",
    "flamethrower",
    "floor-breakaway",
    "gator",
    "glass-break",
    "grumbo-punch",
    "gun",
    "gun-big1",
    "hurt1",
    "ignite",
    "land2",
    "land3",
    "laser",
    "laser-charge",
    "laser-loop",
    "lock",
    "lock-blip",
    "machine-gun",
    "medalmax",
    "menuinvalid",
    "menuselect2",
    "menuselect3",
    "menuselect4",
    "mrb-laugh",
    "orb-door-close",
    "pickup1",
    "pickup2",
    "rat02",
    "shield1",
    "slide01",
    "sound001",
    "sound002",
    "splash01",
    "splash02",
    "splash03",
    "step01",
    "step02",
    "stinger",
    "stinger_2",
    "stone.wav",
    "swoosh1",
    "swoosh2",
    "swoosh4",
    "swoosh5",
    "swoosh6",
    "tech-jump",
    "tech-punch",
    "thud1",
    "voice-huh",
    "whip",
    "zap",
    "zap2",
};

// The same sixteen names stand in kTracks of generated_music_test.cpp, so a track added or renamed
// here has to change there too.
const char* const kMusic[] = {
    "boss",     "club_inside", "club_outside", "construction",  "credits", "final_1",
    "final_2",  "foyer_2",     "loading",      "loading_2",     "mansion", "pause",
    "refinery", "rooftop",     "sewer",        "sewer_outside",
};

using ContentSoundsTest = qtest::FsTest;

TEST_F(ContentSoundsTest, EveryEffectLoads) {
    // No init() call: loading and parsing need no output device. The system is new for this test,
    // so the count at the end covers these names alone.
    AudioSystem audio;
    for (const char* name : kEffects) {
        const Sound* sound = audio.getSound(assetPath(AssetKind::Sound, name));
        ASSERT_NE(sound, nullptr);
        // A non-null pointer doesn't prove that the file loaded; playable() does. EXPECT rather
        // than ASSERT lets one run report every bad name.
        EXPECT_TRUE(sound->playable()) << name;
        // The format is read only once the sound is known to be playable.
        if (sound->playable()) {
            // Tag 1 is plain PCM, unlike the music, which is stored as MS ADPCM (tag 2).
            EXPECT_EQ(sound->format->wFormatTag, 1) << name;
            EXPECT_EQ(sound->format->wBitsPerSample, 16) << name;
            // 16-bit samples take two bytes and RIFF pads chunks to even lengths, so an odd size
            // points to a damaged file.
            EXPECT_EQ(sound->fileSize % 2, 0u) << name;
        }
    }
    // Holds only if each name adds an entry of its own; a name listed twice would leave the count
    // short.
    EXPECT_EQ(audio.sounds.size(), std::size(kEffects));
}

TEST_F(ContentSoundsTest, EveryTrackLoadsWithALoopRegionAfterItsIntro) {
    AudioSystem audio;
    for (const char* name : kMusic) {
        const Sound* sound = audio.getSound(assetPath(AssetKind::Music, name));
        ASSERT_NE(sound, nullptr);
        ASSERT_TRUE(sound->playable()) << name;
        EXPECT_GT(sound->loopBegin, 0u) << name;
        EXPECT_GT(sound->loopLength, 0u) << name;
        // The region must reach the last frame, since looping never plays what follows it: a start
        // of 2240 and a length of 2240 in 6720 frames would leave 2240 unheard.
        EXPECT_EQ(sound->loopBegin + sound->loopLength, sound->sampleCount()) << name;
    }
}

} // namespace
