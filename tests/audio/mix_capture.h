// A test with the real mixer behind SDL's disk audio driver, which writes what reaches the output
// (interleaved 32-bit float frames) to a file in real time: the output read back from that file.
#pragma once

#include "audio_measure.h"
#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace audiotest {

class MixCapture : public AudioFsTest {
protected:
    void SetUp() override {
        AudioFsTest::SetUp();
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        previousDriver = driver ? driver : "";
        output = writeDir() / "mix.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        if (diskDelay)
            setenv("SDL_DISKAUDIODELAY", diskDelay, 1);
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
        unsetenv("SDL_DISKAUDIODELAY");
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

    // Lets the mixer run until `seconds` past the byte offset `start`, reaping as the game does
    // every step.
    void runFor(std::uintmax_t start, double seconds) {
        const std::uintmax_t bytes =
            static_cast<std::uintmax_t>(seconds * audio.outputSampleRate) * 2 * sizeof(float);
        EXPECT_TRUE(waitUntil([&] {
            audio.reapFinishedVoices();
            return written() >= start + bytes;
        }));
    }

    // What `start` plays alone, from its first sound on, for `seconds`: the output from the
    // first sample that is not silence. Read until that much follows it, however late the voice
    // started, so a capture sped up by `diskDelay` needs no timing.
    std::vector<float> alone(const std::function<void()>& start, double seconds) {
        // What played before has ended.
        EXPECT_TRUE(waitUntil([&] {
            audio.reapFinishedVoices();
            return audio.activeVoices.empty();
        }));
        runFor(written(), 0.05);
        const std::uintmax_t from = written();
        start();
        const std::size_t wanted = static_cast<std::size_t>(seconds * audio.outputSampleRate) * 2;
        std::vector<float> samples;
        for (double span = seconds + 0.2; span < seconds + 5; span += 0.5) {
            samples = mixedSince(from, span);
            auto first =
                std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
            first -= (first - samples.begin()) % 2;
            if (static_cast<std::size_t>(samples.end() - first) >= wanted) {
                samples.erase(samples.begin(), first);
                samples.resize(wanted);
                return samples;
            }
        }
        ADD_FAILURE() << "nothing was heard";
        return {};
    }

    // Milliseconds the disk driver waits per period (unset: the period's own length, real
    // time); set before SetUp. Captures taken with alone() may run faster than real time.
    const char* diskDelay = nullptr;
    std::filesystem::path output;
    std::string previousDriver;
    AudioSystem audio;
};

// Interleaved stereo output as a clip to measure.
inline audiomeasure::Clip outputClip(const std::vector<float>& samples, std::uint32_t rate) {
    audiomeasure::Clip clip;
    clip.rate = rate;
    clip.channels.assign(2, {});
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        clip.channels[0].push_back(samples[i]);
        clip.channels[1].push_back(samples[i + 1]);
    }
    return clip;
}

// Frames in one block of a sound's data: a capture from inside a track starts at a block.
inline std::uint32_t framesPerBlock(const Sound& sound) {
    return sound.format->wFormatTag == 2
               ? reinterpret_cast<const FAudioADPCMWaveFormat*>(sound.format)->wSamplesPerBlock
               : 1;
}

} // namespace audiotest
