// What reaches the output, read back from SDL's disk audio driver (32-bit float frames written in
// real time): the effects gate, the volumes on each bus and the loop region of an instance.
#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

using namespace audiotest;

bool near(float v, float level) {
    return std::fabs(std::fabs(v) - level) < 0.02f;
}

// A sound with an intro (0.2), a loop region (0.6) and a part after it (0.9), played looping:
// the intro is heard, then only the region, never the part after it. Once in the region it stays
// there (the resampler smooths each wrap a little, so single samples near the wrap may dip).
void expectIntroThenRegion(const std::vector<float>& samples) {
    ASSERT_FALSE(samples.empty());
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float v) { return near(v, 0.2f); }));
    EXPECT_FALSE(std::any_of(samples.begin(), samples.end(), [](float v) { return v > 0.65f; }));
    const auto region =
        std::find_if(samples.begin(), samples.end(), [](float v) { return near(v, 0.6f); });
    ASSERT_NE(region, samples.end());
    EXPECT_FALSE(std::any_of(region, samples.end(), [](float v) { return near(v, 0.2f); }));
    EXPECT_GT(std::count_if(region, samples.end(), [](float v) { return near(v, 0.6f); }),
              (samples.end() - region) * 9 / 10);
}

class MixTest : public AudioFsTest {
protected:
    void SetUp() override {
        AudioFsTest::SetUp();
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        previousDriver = driver ? driver : "";
        output = writeDir() / "mix.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        // A stereo sound of constant level 0.5: at pan 0 it reaches both outputs unchanged.
        putWav("audio/level.wav", constantWav(2, 44100, 44100, 16384));
        ASSERT_TRUE(audio.init());
        ASSERT_EQ(audio.outputChannels, 2u);
    }
    void TearDown() override {
        audio.shutdown();
        if (previousDriver.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", previousDriver.c_str(), 1);
        unsetenv("SDL_DISKAUDIOFILE");
        AudioFsTest::TearDown();
    }

    std::uintmax_t written() const {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(output, ec);
        return ec ? 0 : size;
    }

    // The output samples (both channels) mixed from `start` (a byte offset taken before the
    // sound began) over at least `seconds`.
    std::vector<float> mixedSince(std::uintmax_t start, double seconds) const {
        const std::uintmax_t bytes =
            static_cast<std::uintmax_t>(seconds * audio.outputSampleRate) * 2 * sizeof(float);
        EXPECT_TRUE(waitUntil([&] { return written() >= start + bytes; }));
        std::ifstream in(output, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(start));
        std::vector<float> samples(bytes / sizeof(float));
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(float)));
        samples.resize(static_cast<std::size_t>(in.gcount()) / sizeof(float));
        return samples;
    }

    // The steady level of one output channel (0 left, 1 right, -1 both): the median magnitude
    // over the second half of the samples (the sound's onset and anything before it fall in the
    // first half).
    static float steadyLevel(const std::vector<float>& samples, int channel = -1) {
        std::vector<float> tail;
        for (std::size_t i = samples.size() / 2; i < samples.size(); ++i)
            if (channel < 0 || static_cast<int>(i % 2) == channel)
                tail.push_back(std::fabs(samples[i]));
        if (tail.empty())
            return -1.0f;
        std::nth_element(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(tail.size() / 2),
                         tail.end());
        return tail[tail.size() / 2];
    }

    // The steady level of what `startPlaying` plays, over a 0.25 s window.
    float levelOf(const std::function<void()>& startPlaying) {
        const std::uintmax_t from = written();
        startPlaying();
        return steadyLevel(mixedSince(from, 0.25));
    }

    float instanceLevel(int bus) {
        std::unique_ptr<SoundInstance> instance =
            audio.getSound("audio/level.wav")->createInstance(bus);
        return levelOf([&] { instance->play(true); });
    }

    float oneShotLevel(int bus) {
        Sound* sound = audio.getSound("audio/level.wav");
        const float level = levelOf([&] { sound->play(bus, 1.0f, 0.0f, 0.0f); });
        // Cut it off before the next measurement.
        for (AudioSystem::ActiveVoice& entry : audio.activeVoices) {
            FAudioSourceVoice_Stop(entry.voice, 0, FAUDIO_COMMIT_NOW);
            FAudioSourceVoice_FlushSourceBuffers(entry.voice);
        }
        return level;
    }

    std::filesystem::path output;
    std::string previousDriver;
    AudioSystem audio;
};

TEST_F(MixTest, TheGateSilencesEffectsButNotInterfaceOrMusic) {
    // Default volumes: master 1, music 0.8, sound 0.8.
    audio.setGateVolume(0.0f);
    EXPECT_NEAR(oneShotLevel(AudioBus::Effects), 0.0f, 1e-4);
    EXPECT_NEAR(instanceLevel(AudioBus::Effects), 0.0f, 1e-4);
    EXPECT_NEAR(oneShotLevel(AudioBus::Interface), 0.5f, 0.01);
    EXPECT_NEAR(instanceLevel(AudioBus::Music), 0.4f, 0.01);

    audio.setGateVolume(1.0f);
    EXPECT_NEAR(oneShotLevel(AudioBus::Effects), 0.4f, 0.01);
}

TEST_F(MixTest, VolumesScaleTheirBuses) {
    audio.setMasterVolume(0.5f);
    audio.setMusicVolume(0.25f);
    audio.setSoundVolume(0.75f);
    EXPECT_NEAR(instanceLevel(AudioBus::Effects), 0.5f * 0.75f * 0.5f, 0.01);
    EXPECT_NEAR(instanceLevel(AudioBus::Interface), 0.5f * 0.5f, 0.01);
    EXPECT_NEAR(instanceLevel(AudioBus::Music), 0.5f * 0.25f * 0.5f, 0.01);

    // One-shot volume and a mono sound panned hard left.
    putWav("audio/mono.wav", constantWav(1, 44100, 44100, 16384));
    Sound* mono = audio.getSound("audio/mono.wav");
    const std::uintmax_t from = written();
    mono->play(AudioBus::Interface, 0.5f, 0.0f, -1.0f);
    const std::vector<float> samples = mixedSince(from, 0.25);
    // 0.5 (sound) x 0.5 (one-shot volume) x 0.5 (master) on the left, nothing on the right.
    EXPECT_NEAR(steadyLevel(samples, 0), 0.125f, 0.01);
    EXPECT_NEAR(steadyLevel(samples, 1), 0.0f, 1e-4);
}

// Three stretches of 50 ms at 0.2, 0.6 and 0.9; cue points around the middle one.
Bytes threePartWav(bool withCue) {
    const std::uint32_t part = 2205;
    std::vector<std::int16_t> values;
    for (std::int16_t level : {std::int16_t(6554), std::int16_t(19661), std::int16_t(29491)})
        values.insert(values.end(), part * 2, level);
    std::vector<Bytes> chunks = {chunk("fmt ", fmtPcm(2, 44100, 16))};
    if (withCue)
        chunks.push_back(chunk("cue ", cuePayload({part, 2 * part}, 2)));
    chunks.push_back(chunk("data", samples16(values)));
    return riff(chunks);
}

// The same three stretches in MS ADPCM (the stored music's format), the cue points on block
// starts as the generator places them.
Bytes threePartAdpcm() {
    const std::uint16_t perBlock = 64;
    const std::uint32_t blocks = 35; // 2240 frames, about 50 ms
    Bytes data;
    for (std::int16_t level : {std::int16_t(6554), std::int16_t(19661), std::int16_t(29491)}) {
        const Bytes part = constantAdpcmBlocks(2, perBlock, blocks, level);
        data.insert(data.end(), part.begin(), part.end());
    }
    return riff({chunk("fmt ", fmtAdpcm(2, 44100, perBlock)),
                 chunk("cue ", cuePayload({blocks * perBlock, 2 * blocks * perBlock}, 2)),
                 chunk("data", data)});
}

TEST_F(MixTest, AnAdpcmLoopRegionLoopsThroughTheMixer) {
    putWav("audio/cued-adpcm.wav", threePartAdpcm());
    Sound* sound = audio.getSound("audio/cued-adpcm.wav");
    ASSERT_TRUE(sound->playable());
    EXPECT_EQ(sound->loopBegin, 2240u);
    EXPECT_EQ(sound->loopLength, 2240u);
    std::unique_ptr<SoundInstance> cued = sound->createInstance(AudioBus::Interface);
    const std::uintmax_t from = written();
    cued->play(true);
    const std::vector<float> samples = mixedSince(from, 0.5);
    cued.reset();
    expectIntroThenRegion(samples);
}

TEST_F(MixTest, ALoopRegionLoopsAndTheWholeSoundLoopsWithoutOne) {
    putWav("audio/cued.wav", threePartWav(true));
    putWav("audio/plain.wav", threePartWav(false));

    std::unique_ptr<SoundInstance> cued =
        audio.getSound("audio/cued.wav")->createInstance(AudioBus::Interface);
    std::uintmax_t from = written();
    cued->play(true);
    std::vector<float> samples = mixedSince(from, 0.5);
    cued.reset();
    expectIntroThenRegion(samples);

    std::unique_ptr<SoundInstance> plain =
        audio.getSound("audio/plain.wav")->createInstance(AudioBus::Interface);
    from = written();
    plain->play(true);
    samples = mixedSince(from, 0.5);
    auto loud = std::find_if(samples.begin(), samples.end(), [](float v) { return near(v, 0.9f); });
    ASSERT_NE(loud, samples.end());
    // After the end the sound starts over from its beginning.
    EXPECT_TRUE(std::any_of(loud, samples.end(), [](float v) { return near(v, 0.2f); }));
}

} // namespace
