// The generated music and effects as a player hears them: one rate, loops that last and join
// without a click, no clipped samples, no two tracks or effects alike.
#include "engine/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRate = 32000;

struct Track {
    const char* name;
    double minSeconds; // of the loop region: what plays before the track repeats
};

const Track kTracks[] = {
    {"boss", 40},     {"club_inside", 40}, {"club_outside", 40}, {"construction", 40},
    {"credits", 40},  {"final_1", 40},     {"final_2", 40},      {"foyer_2", 40},
    {"loading", 40},  {"loading_2", 40},   {"mansion", 40},      {"pause", 20},
    {"refinery", 40}, {"rooftop", 40},     {"sewer", 40},        {"sewer_outside", 40},
};

std::unique_ptr<Sound> load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fs::file_size(path, ec)));
    if (ec ||
        !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        bytes.clear();
    auto sound = std::make_unique<Sound>(nullptr, path.string());
    sound->loadWavBytes(std::move(bytes));
    return sound;
}

// Full-scale samples are where a mix was cut off.
std::size_t clippedSamples(const Sound& sound) {
    const std::vector<std::int16_t> s = sound.decodePcm16();
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](std::int16_t v) { return v >= 32767 || v <= -32767; }));
}

// The samples of an effect's first channel, and whether every channel carries the same.
std::vector<std::int16_t> firstChannel(const Sound& sound) {
    const std::vector<std::int16_t> all = sound.decodePcm16();
    const std::size_t channels = std::max<std::size_t>(1, sound.format->nChannels);
    std::vector<std::int16_t> first;
    for (std::size_t i = 0; i < all.size(); i += channels)
        first.push_back(all[i]);
    return first;
}
bool channelsAlike(const Sound& sound) {
    const std::vector<std::int16_t> all = sound.decodePcm16();
    const std::size_t channels = std::max<std::size_t>(1, sound.format->nChannels);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] != all[i - i % channels])
            return false;
    return true;
}

TEST(GeneratedMusic, EveryTrackIsLongStereoAndLoopsAfterItsIntro) {
    for (const Track& track : kTracks) {
        SCOPED_TRACE(track.name);
        const auto sound =
            load(fs::path(QORVA_CONTENT_DIR) / "music" / (std::string(track.name) + ".wav"));
        ASSERT_TRUE(sound->playable());
        EXPECT_EQ(sound->format->nSamplesPerSec, kRate);
        EXPECT_EQ(sound->format->nChannels, 2);
        // Stored as MS ADPCM, the loop points on block starts (FAudio loops compressed data
        // from block to block).
        ASSERT_EQ(sound->format->wFormatTag, 2);
        EXPECT_EQ(sound->format->wBitsPerSample, 4);
        const std::uint32_t block =
            reinterpret_cast<const FAudioADPCMWaveFormat*>(sound->format)->wSamplesPerBlock;
        EXPECT_EQ(sound->loopBegin % block, 0u);
        EXPECT_EQ(sound->loopLength % block, 0u);
        EXPECT_GT(sound->loopBegin, 0u);
        EXPECT_EQ(sound->loopBegin + sound->loopLength, sound->sampleCount());
        EXPECT_GE(sound->loopLength, track.minSeconds * kRate);
        // An intro, not a second piece in front of the loop.
        EXPECT_LT(sound->loopBegin, sound->loopLength);
        EXPECT_EQ(clippedSamples(*sound), 0u);
    }
}

TEST(GeneratedMusic, LoopsJoinWithoutAStep) {
    // Jumping from the last frame back to the loop start may move no channel further than the
    // largest move between two neighbouring frames anywhere in the track.
    for (const Track& track : kTracks) {
        SCOPED_TRACE(track.name);
        const auto sound =
            load(fs::path(QORVA_CONTENT_DIR) / "music" / (std::string(track.name) + ".wav"));
        ASSERT_TRUE(sound->playable());
        ASSERT_GT(sound->loopLength, 1u);
        const std::vector<std::int16_t> s = sound->decodePcm16();
        const std::size_t frames = sound->sampleCount();
        ASSERT_EQ(s.size(), frames * 2);
        for (int c = 0; c < 2; ++c) {
            int largest = 0;
            for (std::size_t i = 1; i < frames; ++i)
                largest = std::max(largest, std::abs(s[2 * i + c] - s[2 * (i - 1) + c]));
            const int seam = std::abs(s[2 * sound->loopBegin + c] - s[2 * (frames - 1) + c]);
            EXPECT_LE(seam, largest) << "channel " << c;
            // A track that stays silent would pass the above.
            EXPECT_GT(largest, 300) << "channel " << c;
        }
    }
}

TEST(GeneratedMusic, NoTwoTracksAlike) {
    std::map<std::string, std::string> seen; // data bytes -> track
    std::set<std::uint32_t> loopStarts;
    for (const Track& track : kTracks) {
        const auto sound =
            load(fs::path(QORVA_CONTENT_DIR) / "music" / (std::string(track.name) + ".wav"));
        ASSERT_TRUE(sound->playable()) << track.name;
        const std::string data(reinterpret_cast<const char*>(sound->data), sound->dataSize);
        const auto [it, fresh] = seen.emplace(data, track.name);
        EXPECT_TRUE(fresh) << track.name << " sounds the same as " << it->second;
        loopStarts.insert(sound->loopLength);
    }
    // Different tempos and forms give different loop lengths.
    EXPECT_GE(loopStarts.size(), std::size(kTracks) - 2);
}

TEST(GeneratedEffects, OneRateNoClippingNoTwoAlike) {
    std::map<std::string, std::string> seen;
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(QORVA_CONTENT_DIR) / "audio")) {
        if (entry.path().extension() != ".wav")
            continue;
        ++count;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const auto sound = load(entry.path());
        ASSERT_TRUE(sound->playable());
        EXPECT_EQ(sound->format->nSamplesPerSec, kRate);
        // Both channels alike: the mixer puts a stereo sound at the centre out whole on each
        // side, where a mono one would reach each side at half.
        ASSERT_EQ(sound->format->nChannels, 2);
        EXPECT_TRUE(channelsAlike(*sound));
        EXPECT_EQ(clippedSamples(*sound), 0u);
        // Balanced: the loudest 50 ms of every effect sits between -30 and -6 dB of full scale,
        // over the music's level with room to spare for peaks, so none is lost under the music
        // and none is pushed against full scale.
        const std::vector<std::int16_t> s = firstChannel(*sound);
        const std::size_t n = s.size(), window = kRate / 20;
        double sum = 0, loudest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += static_cast<double>(s[i]) * s[i];
            if (i >= window)
                sum -= static_cast<double>(s[i - window]) * s[i - window];
            loudest = std::max(loudest, sum);
        }
        const double rms = std::sqrt(loudest / std::min(window, n)) / 32768.0;
        EXPECT_GT(rms, 0.0316);
        EXPECT_LT(rms, 0.5);
        const std::string data(reinterpret_cast<const char*>(sound->data), sound->dataSize);
        const auto [it, fresh] = seen.emplace(data, name);
        EXPECT_TRUE(fresh) << name << " is the same sound as " << it->second;
    }
    EXPECT_EQ(count, 85u);
}

TEST(GeneratedEffects, LoopingEffectsJoinWithoutAStep) {
    for (const char* name : {"explosion-loop", "artemis-blast-loop", "laser-loop", "zap2",
                             "flamethrower", "chopper-blades", "engine_loop"}) {
        SCOPED_TRACE(name);
        const auto sound =
            load(fs::path(QORVA_CONTENT_DIR) / "audio" / (std::string(name) + ".wav"));
        ASSERT_TRUE(sound->playable());
        const std::vector<std::int16_t> s = firstChannel(*sound);
        const std::size_t n = s.size();
        ASSERT_GT(n, 2u);
        int largest = 0;
        for (std::size_t i = 1; i < n; ++i)
            largest = std::max(largest, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s[0] - s[n - 1]), largest);
        // Running on over the start means no fade to silence at either end.
        EXPECT_GT(std::abs(s[0]) + std::abs(s[n - 1]), 0);
    }
}

} // namespace
