// The WAV reader on hand-made fixtures, damaged ones among them, and the sound cache's loading.
#include "audio_test_util.h"
#include "engine/log.h"

#include <gtest/gtest.h>

namespace {

using namespace audiotest;

const Bytes kFmt = chunk("fmt ", fmtPcm(1, 22050, 16));
const Bytes kData = chunk("data", samples16(std::vector<std::int16_t>(100, 1000)));

struct Expect {
    bool playable;
    std::uint32_t dataSize;
    std::uint32_t loopBegin;
    std::uint32_t loopLength;
};

std::unique_ptr<Sound> loaded(const Bytes& bytes) {
    auto sound = std::make_unique<Sound>(nullptr, "fixture");
    sound->loadWavBytes(bytes);
    return sound;
}

TEST(WavReader, WholeAndDamagedFiles) {
    Bytes truncated = riff({kFmt, kData});
    truncated.resize(truncated.size() - 51); // cut in the middle of a sample

    Bytes oddChunkFirst = riff({chunk("LIST", Bytes{'a', 'b', 'c'}), kFmt, kData});
    Bytes noPadByte = riff({chunk("LIST", Bytes{'a', 'b', 'c'}, -1, false), kFmt, kData});

    struct Case {
        const char* what;
        Bytes bytes;
        Expect expect;
    };
    const Case cases[] = {
        {"whole", riff({kFmt, kData}), {true, 200, 0, 0}},
        {"chunks in another order",
         riff({kData, chunk("junk", Bytes(6, 7)), kFmt}),
         {true, 200, 0, 0}},
        {"data cut by the end of the file", truncated, {true, 148, 0, 0}},
        {"RIFF larger than the file", riff({kFmt, kData}, 100000), {true, 200, 0, 0}},
        {"data size larger than the file",
         riff({kFmt, chunk("data", samples16(std::vector<std::int16_t>(10, 5)), 0xFFFFFFF0)}),
         {true, 20, 0, 0}},
        {"odd chunk with its pad byte", oddChunkFirst, {true, 200, 0, 0}},
        // Without the pad byte the walk lands one byte off and never sees "fmt ".
        {"odd chunk without its pad byte", noPadByte, {false, 0, 0, 0}},
        {"partial frame at the end",
         riff({chunk("fmt ", fmtPcm(2, 22050, 16)), chunk("data", Bytes(11, 1))}),
         {true, 8, 0, 0}},
        {"no fmt", riff({kData}), {false, 0, 0, 0}},
        {"no data", riff({kFmt}), {false, 0, 0, 0}},
        {"empty data", riff({kFmt, chunk("data", Bytes())}), {false, 0, 0, 0}},
        {"no RIFF", Bytes(kFmt.begin(), kFmt.end()), {false, 0, 0, 0}},
        {"short fmt", riff({chunk("fmt ", Bytes(10, 1)), kData}), {false, 0, 0, 0}},
        {"unsupported tag",
         riff({chunk("fmt ", fmtPcm(1, 22050, 16, 0x55)), kData}),
         {false, 0, 0, 0}},
        {"no channels", riff({chunk("fmt ", fmtPcm(0, 22050, 16)), kData}), {false, 0, 0, 0}},
        {"rate too low", riff({chunk("fmt ", fmtPcm(1, 10, 16)), kData}), {false, 0, 0, 0}},
        {"huge chunk before fmt",
         riff({chunk("junk", Bytes(2, 0), 0xFFFFFFFF), kFmt, kData}),
         {false, 0, 0, 0}},
        {"empty file", Bytes(), {false, 0, 0, 0}},
        {"header only", Bytes{'R', 'I', 'F', 'F', 4, 0, 0}, {false, 0, 0, 0}},
        {"extensible PCM",
         riff({chunk("fmt ", fmtExtensible(2, 22050)), kData}),
         {true, 200, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<Sound> sound = loaded(c.bytes);
        EXPECT_EQ(sound->playable(), c.expect.playable) << c.what;
        EXPECT_EQ(sound->dataSize, c.expect.dataSize) << c.what;
        EXPECT_EQ(sound->loopBegin, c.expect.loopBegin) << c.what;
        EXPECT_EQ(sound->loopLength, c.expect.loopLength) << c.what;
        if (!sound->playable()) {
            EXPECT_EQ(sound->format, nullptr) << c.what; // nothing of it may reach FAudio
        }
    }
}

TEST(WavReader, ShortFmtReadsAsZeroPadded) {
    // A 16-byte fmt chunk followed by "data": the bytes after the chunk are not the cbSize.
    const std::unique_ptr<Sound> sound = loaded(riff({kFmt, kData}));
    ASSERT_TRUE(sound->playable());
    EXPECT_EQ(sound->format->cbSize, 0);
    EXPECT_EQ(sound->format->nSamplesPerSec, 22050u);
    EXPECT_EQ(sound->format->nChannels, 1);
    EXPECT_EQ(sound->format->wBitsPerSample, 16);
    EXPECT_EQ(sound->sampleCount(), 100u);
}

TEST(WavReader, CuePointsGiveTheLoopRegionOnlyWhenSound) {
    struct Case {
        const char* what;
        Bytes cue;
        std::uint32_t loopBegin, loopLength;
    };
    const Case cases[] = {
        {"two points", chunk("cue ", cuePayload({20, 80}, 2)), 20, 60},
        {"three points, the first two count", chunk("cue ", cuePayload({10, 30, 90}, 3)), 10, 20},
        {"region up to the last sample", chunk("cue ", cuePayload({40, 100}, 2)), 40, 60},
        {"one point", chunk("cue ", cuePayload({20}, 1)), 0, 0},
        {"claims two, holds one", chunk("cue ", cuePayload({20}, 2)), 0, 0},
        {"count only", chunk("cue ", cuePayload({}, 2)), 0, 0},
        {"past the sound's end", chunk("cue ", cuePayload({20, 101}, 2)), 0, 0},
        {"starts past the end", chunk("cue ", cuePayload({100, 100}, 2)), 0, 0},
        {"backwards", chunk("cue ", cuePayload({80, 20}, 2)), 0, 0},
        {"huge count", chunk("cue ", cuePayload({20, 80}, 0x20000000)), 0, 0},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<Sound> sound = loaded(riff({kFmt, c.cue, kData}));
        ASSERT_TRUE(sound->playable()) << c.what;
        EXPECT_EQ(sound->loopBegin, c.loopBegin) << c.what;
        EXPECT_EQ(sound->loopLength, c.loopLength) << c.what;
    }
}

TEST(WavReader, ReloadingReplacesEverything) {
    Sound sound(nullptr, "fixture");
    ASSERT_TRUE(sound.loadWavBytes(riff({kFmt, chunk("cue ", cuePayload({20, 80}, 2)), kData})));
    EXPECT_FALSE(sound.loadWavBytes(riff({kFmt})));
    EXPECT_FALSE(sound.playable());
    EXPECT_EQ(sound.format, nullptr);
    EXPECT_EQ(sound.data, nullptr);
    EXPECT_EQ(sound.loopLength, 0u);
}

TEST(WavReader, MsAdpcmDecodesToSixteenBitSamples) {
    // One mono block of 6 frames: predictor 0 (the last sample), step 16, samples 0 then 100,
    // codes +1 -1 +7 -8: 116, 100, 212, then eight grown steps down.
    Bytes block = {0};
    put16(block, 16);
    put16(block, 100); // the second sample
    put16(block, 0);   // the first sample
    block.push_back(0x1F);
    block.push_back(0x78);
    Bytes fmt = fmtAdpcm(1, 22050, 6);
    const auto sound = loaded(riff({chunk("fmt ", fmt), chunk("data", block)}));
    ASSERT_TRUE(sound->playable());
    EXPECT_EQ(sound->sampleCount(), 6u);
    // Code 7 grows the step to 16 x 614 / 256 = 38, which the -8 then uses: 212 - 304.
    const std::vector<std::int16_t> expected = {0, 100, 116, 100, 212, -92};
    EXPECT_EQ(sound->decodePcm16(), expected);

    // A predictor index past the table decodes its block as silence; the others still decode.
    Bytes bad = block;
    bad[0] = 9;
    Bytes two = bad;
    two.insert(two.end(), block.begin(), block.end());
    const auto damaged = loaded(riff({chunk("fmt ", fmt), chunk("data", two)}));
    ASSERT_TRUE(damaged->playable());
    std::vector<std::int16_t> both(6, 0);
    both.insert(both.end(), expected.begin(), expected.end());
    EXPECT_EQ(damaged->decodePcm16(), both);

    // A partial block is not played or decoded; nor are formats other than 16-bit PCM.
    Bytes partial = block;
    partial.pop_back();
    EXPECT_FALSE(loaded(riff({chunk("fmt ", fmt), chunk("data", partial)}))->playable());
    EXPECT_TRUE(loaded(riff({chunk("fmt ", fmtPcm(1, 22050, 8)), kData}))->decodePcm16().empty());
}

using SoundCacheTest = AudioFsTest;

TEST_F(SoundCacheTest, LoadsByExactPathAndKeepsFailuresEmpty) {
    putWav("audio/fixture.wav", riff({kFmt, kData}));
    putWav("audio/broken.wav", Bytes{'R', 'I', 'F', 'F'});
    AudioSystem audio; // no engine: sounds still load and cache

    Sound* sound = audio.getSound("audio/fixture.wav");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->playable());
    EXPECT_EQ(sound->name, "audio/fixture.wav");
    EXPECT_EQ(sound->instanceLimit, 0u);
    EXPECT_EQ(sound->limitPolicy, 1u);
    EXPECT_EQ(audio.getSound("audio/fixture.wav"), sound);

    Sound* missing = audio.getSound("audio/missing.wav");
    EXPECT_FALSE(missing->playable());
    EXPECT_EQ(Log::instance()->lines().back(),
              "File error: Could not open file audio/missing.wav\n");
    Sound* broken = audio.getSound("audio/broken.wav");
    EXPECT_FALSE(broken->playable());
    EXPECT_EQ(Log::instance()->lines().back(),
              "Sound error: audio/broken.wav is not a usable WAV file\n");
    // Only ".wav" (case-sensitive) is read at all.
    EXPECT_FALSE(audio.getSound("audio/fixture.WAV")->playable());
    EXPECT_EQ(audio.sounds.size(), 4u);

    // Plays of empty sounds, or with no engine, do nothing.
    missing->play(AudioBus::Effects, 1, 0, 0);
    sound->play(AudioBus::Effects, 1, 0, 0);
    std::unique_ptr<SoundInstance> instance = sound->createInstance(AudioBus::Music);
    instance->play(true);
    EXPECT_TRUE(audio.activeVoices.empty());
    EXPECT_EQ(instance->voice, nullptr);
    EXPECT_EQ(instance->state, SoundInstance::Stopped);

    EXPECT_TRUE(audio.unloadSound("audio/fixture.wav"));
    EXPECT_EQ(instance->sound, nullptr); // detached, not dangling
    instance->play(true);
    EXPECT_FALSE(audio.unloadSound("audio/fixture.wav"));
}

TEST_F(SoundCacheTest, KeptSoundsSurviveEveryUnload) {
    putWav("audio/fixture.wav", riff({kFmt, kData}));
    putWav("audio/kept.wav", riff({kFmt, kData}));
    AudioSystem audio;
    Sound* kept = audio.keepSound("audio/kept.wav");
    ASSERT_TRUE(kept->playable());
    // A scene that preloaded the same track lets go of it when it ends: the copy stays.
    EXPECT_EQ(audio.getSound("audio/kept.wav"), kept);
    EXPECT_FALSE(audio.unloadSound("audio/kept.wav"));
    EXPECT_EQ(audio.getSound("audio/kept.wav"), kept);
    EXPECT_TRUE(kept->playable());
    // Keeping a sound already cached keeps that very copy; others still unload.
    Sound* other = audio.getSound("audio/fixture.wav");
    EXPECT_EQ(audio.keepSound("audio/fixture.wav"), other);
    EXPECT_FALSE(audio.unloadSound("audio/fixture.wav"));
    putWav("audio/loose.wav", riff({kFmt, kData}));
    audio.getSound("audio/loose.wav");
    EXPECT_TRUE(audio.unloadSound("audio/loose.wav"));
}

} // namespace
