// Headless rules of the mixer: format keys, pool keys, pan matrices, sound names and the UTF-16
// device name.
#include "engine/asset_path.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/sound.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Checks the exact values that the audio helpers return, mostly by running small tables of cases
// through one function at a time. The format and pool key tests share pcm(), which builds the wave
// headers they pass in; the other tests write their input out in place. The panning test for
// unsupported channel counts also reads the shared log, so it writes a known line first. The last
// test uses an AudioSystem that is constructed but never started here.
FAudioWaveFormatEx pcm(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits) {
    // The byte rate and block size follow from the arguments: 16-bit stereo gives 176400 bytes a
    // second and 4 bytes a frame. The rate is fixed, so callers vary just the tag, channels and
    // sample size.
    return FAudioWaveFormatEx{tag,
                              channels,
                              44100,
                              44100u * channels * bits / 8,
                              static_cast<std::uint16_t>(channels * bits / 8),
                              bits,
                              0};
}

// The tag sits in the low bits, the bus from bit 9, the channels from bit 11 and the sample size
// from bit 16. PCM stereo at 16 bits on bus 1 is 1 + 512 + 4096 + 1048576 = 1053185.
TEST(AudioFormatKey, PacksTagBusChannelsAndSampleSize) {
    struct Case {
        std::uint16_t tag, channels, bits;
        int bus;
        std::uint32_t key;
    };
    // The row with 33 channels and bus 7 shows why the masks matter: unmasked, 33 << 11 would set
    // bit 16, in the sample size, and 7 << 9 would set bit 11, in the channel count.
    const Case cases[] = {
        {1, 1, 16, 0, 1u | (1u << 11) | (16u << 16)},
        {1, 2, 16, 0, 1u | (2u << 11) | (16u << 16)},
        {1, 2, 16, 1, 1u | (1u << 9) | (2u << 11) | (16u << 16)},
        {1, 2, 16, 2, 1u | (2u << 9) | (2u << 11) | (16u << 16)},
        {1, 1, 8, 0, 1u | (1u << 11) | (8u << 16)},
        {3, 2, 32, 0, 3u | (2u << 11) | (32u << 16)},
        {3, 2, 64, 2, 3u | (2u << 9) | (2u << 11) | (32u << 16)},  // float is always 32
        {1, 33, 16, 7, 1u | (3u << 9) | (1u << 11) | (16u << 16)}, // bus & 3, channels & 31
        {0xFFFE, 2, 16, 0, 0},                                     // extensible: no key
        {0x55, 2, 16, 0, 0},
    };
    for (const Case& c : cases) {
        const FAudioWaveFormatEx f = pcm(c.tag, c.channels, c.bits);
        EXPECT_EQ(audioFormatKey(&f, c.bus), c.key)
            << "tag " << c.tag << " channels " << c.channels << " bus " << c.bus;
    }
    // A null format gives the same 0 as an unsupported tag, so callers have one "no key" value to
    // test for.
    EXPECT_EQ(audioFormatKey(nullptr, 0), 0u);
}

TEST(AudioFormatKey, AdpcmUsesSamplesPerBlockAndNeverMatchesPcm) {
    // The wave format, then the samples per block, the coefficient count and seven pairs.
    std::uint8_t record[sizeof(FAudioADPCMWaveFormat) + 7 * sizeof(FAudioADPCMCoefSet)] = {};
    // The extra size of 32 bytes is 2 for the samples per block, 2 for the coefficient count and 7
    // * 4 for the pairs. A 1024-byte stereo block has 14 header bytes and holds 1012 frames.
    const FAudioWaveFormatEx wfx{2, 2, 44100, 44359, 1024, 4, 32};
    std::memcpy(record, &wfx, sizeof wfx);
    const std::uint16_t samplesPerBlock = 1012;
    // This offset is right because FAudio packs the header to 18 bytes; tail padding would shift
    // the field. The coefficient count and pairs stay zero, and the key must not depend on them.
    std::memcpy(record + sizeof wfx, &samplesPerBlock, 2);
    const auto* format = reinterpret_cast<const FAudioWaveFormatEx*>(record);
    const std::uint32_t key = audioFormatKey(format, 0);
    EXPECT_EQ(key, 2u | (2u << 11) | (1012u << 16));

    // Same channel count and bus: float, ADPCM and PCM keys stay apart, and so do buses.
    const FAudioWaveFormatEx p = pcm(1, 2, 16), f = pcm(3, 2, 32);
    EXPECT_NE(key, audioFormatKey(&p, 0));
    EXPECT_NE(audioFormatKey(&f, 0), audioFormatKey(&p, 0));
    EXPECT_NE(audioFormatKey(&p, 0), audioFormatKey(&p, 1));
}

TEST(AudioPoolKey, KeepsSampleRatesApart) {
    const FAudioWaveFormatEx p = pcm(1, 1, 16);
    const std::uint32_t key = audioFormatKey(&p, 0);
    // The format key carries no sample rate, so sounds that differ in rate alone are told apart by
    // the pool key. The rate comes from the argument, not from the 44100 in the header.
    EXPECT_NE(audioPoolKey(key, 22050), audioPoolKey(key, 44100));
    EXPECT_EQ(audioPoolKey(key, 22050), audioPoolKey(key, 22050));
    EXPECT_EQ(audioPoolKey(key, 22050) & 0xFFFFFFFFu, key);
}

TEST(PanMatrix, MonoAndStereoRouting) {
    struct Case {
        int channels;
        float pan;
        std::array<float, 4> expected; // the first 2 (mono) or 4 (stereo) entries
    };
    // Stereo entries run left-from-left, left-from-right, right-from-left, right-from-right. At
    // pan -0.5 the left output gets 0.75 of left plus 0.25 of right, and the right output keeps
    // 0.5 of right. Mono gains are (1 - pan) / 2 and (1 + pan) / 2, so 0.5 gives 0.25 and 0.75.
    const Case cases[] = {
        // Mono: linear, half to each output at the centre.
        {1, 0.0f, {0.5f, 0.5f, 0, 0}},
        {1, -1.0f, {1.0f, 0.0f, 0, 0}}, // only the left output
        {1, 1.0f, {0.0f, 1.0f, 0, 0}},
        {1, -3.0f, {1.0f, 0.0f, 0, 0}}, // clamped
        {1, 3.0f, {0.0f, 1.0f, 0, 0}},
        {1, 0.5f, {0.25f, 0.75f, 0, 0}},
        {1, -0.25f, {0.625f, 0.375f, 0, 0}},
        {1, std::nanf(""), {0.5f, 0.5f, 0, 0}}, // no pan at all
        {2, 0.0f, {1, 0, 0, 1}},                // identity
        {2, -1.0f, {0.5f, 0.5f, 0, 0}},         // all to the left
        {2, 1.0f, {0, 0, 0.5f, 0.5f}},          // half of each channel to the right, none left
        {2, -0.5f, {0.75f, 0.25f, 0, 0.5f}},
        {2, 0.5f, {0.5f, 0, 0.25f, 0.75f}},
        {2, 4.0f, {0, 0, 0.5f, 0.5f}}, // out-of-range pans hold at the ends
        {2, -4.0f, {0.5f, 0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        float m[16];
        // Filling with 9 exposes any entry the function leaves unwritten; those past the used ones
        // must come back as 0.
        std::fill(m, m + 16, 9.0f);
        ASSERT_TRUE(computePanMatrix(c.channels, m, c.pan));
        const int used = c.channels == 1 ? 2 : 4;
        for (int i = 0; i < used; ++i)
            EXPECT_FLOAT_EQ(m[i], c.expected[i])
                << c.channels << "ch pan " << c.pan << " [" << i << "]";
        for (int i = used; i < 16; ++i)
            EXPECT_EQ(m[i], 0.0f);
    }
}

TEST(PanMatrix, OtherChannelCountsAreNotPanned) {
    float m[16];
    // The log is shared, so a known last line is needed to prove that the centred call below adds
    // nothing.
    Log::instance()->write("pan check\n");
    EXPECT_FALSE(computePanMatrix(6, m, 0.0f)); // nothing to warn about
    EXPECT_EQ(Log::instance()->lines().back(), "pan check\n");
    EXPECT_FALSE(computePanMatrix(6, m, 0.5f));
    EXPECT_EQ(Log::instance()->lines().back(),
              "WARNING: Only supports panning on mono or stereo source data, ignored\n");
}

TEST(SoundNames, PrefixAndSuffixAreAddedWhenMissing) {
    struct Case {
        const char* name;
        AssetKind kind;
        const char* path;
    };
    // The prefix test includes the slash and respects case, so "audio" and "Audio/zap" both still
    // get "audio/" in front.
    const Case cases[] = {
        {"zap", AssetKind::Sound, "audio/zap.wav"},
        {"audio/zap.wav", AssetKind::Sound, "audio/zap.wav"},
        {"audio/zap", AssetKind::Sound, "audio/zap.wav"},
        {"zap.wav", AssetKind::Sound, "audio/zap.wav"},
        {"ZAP.WAV", AssetKind::Sound, "audio/ZAP.WAV.wav"}, // the suffix test is case-sensitive
        {"a.wav", AssetKind::Sound, "audio/a.wav"},
        {".wav", AssetKind::Sound, "audio/.wav.wav"}, // four characters always get the suffix
        {"audio", AssetKind::Sound, "audio/audio.wav"},
        {"Audio/zap", AssetKind::Sound, "audio/Audio/zap.wav"},
        {"boss", AssetKind::Music, "music/boss.wav"},
        {"music/boss.wav", AssetKind::Music, "music/boss.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assetPath(c.kind, c.name), c.path) << c.name;
}

TEST(DeviceName, Utf16BecomesUtf8) {
    // The zero ends the text before the given length does, so the 'x' must not appear. The later
    // inputs have no terminator and end at their length.
    const std::vector<std::int16_t> ascii = {'S', 'p', 'k', 0, 'x'};
    EXPECT_EQ(utf16ToUtf8(ascii.data(), ascii.size()), "Spk");
    const std::vector<std::int16_t> accented = {'H', static_cast<std::int16_t>(0x00E9),
                                                static_cast<std::int16_t>(0x20AC)};
    EXPECT_EQ(utf16ToUtf8(accented.data(), accented.size()), "H\xC3\xA9\xE2\x82\xAC");
    // A surrogate pair joins into one code point: 0x10000 + 0x3D * 0x400 + 0x10A = 0x1F50A, which
    // takes four bytes in UTF-8.
    const std::vector<std::int16_t> pair = {static_cast<std::int16_t>(0xD83D),
                                            static_cast<std::int16_t>(0xDD0A)};
    EXPECT_EQ(utf16ToUtf8(pair.data(), pair.size()), "\xF0\x9F\x94\x8A");
    // Each unpaired surrogate becomes U+FFFD and the letter between them survives. The high one
    // comes last, so there is no following unit to pair it with.
    const std::vector<std::int16_t> lone = {static_cast<std::int16_t>(0xDC00), 'a',
                                            static_cast<std::int16_t>(0xD800)};
    // The literal is split because 'a' is a hex digit and would otherwise be read as part of the
    // \xBD escape.
    EXPECT_EQ(utf16ToUtf8(lone.data(), lone.size()), "\xEF\xBF\xBD"
                                                     "a\xEF\xBF\xBD");
}

TEST(AudioSystemWithoutEngine, VolumesClampAndJitterStaysInRange) {
    AudioSystem audio;
    audio.setMasterVolume(1.5f);
    audio.setMusicVolume(-0.2f);
    audio.setSoundVolume(0.35f);
    EXPECT_EQ(audio.masterVolume, 1.0f);
    EXPECT_EQ(audio.musicVolume, 0.0f);
    EXPECT_EQ(audio.soundVolume, 0.35f);

    // Both start outside the pitch range, so the first draw replaces them.
    float low = 1, high = -1;
    for (int i = 0; i < 2000; ++i) {
        const float p = audio.nextJitterPitch();
        ASSERT_GE(p, -0.5f);
        ASSERT_LE(p, 0.5f);
        low = std::min(low, p);
        high = std::max(high, p);
    }
    // The range checks alone would accept a constant pitch; these two require the 2000 draws to
    // come near both ends.
    EXPECT_LT(low, -0.4f);
    EXPECT_GT(high, 0.4f);
}

} // namespace
