// Helpers of the audio tests: a RIFF/WAV builder for fixtures (whole, damaged or odd) and a
// bounded wait for what FAudio's mixing thread reports.
#pragma once

#include "engine/audio.h"
#include "engine/sound.h"
#include "tests/support/fs_fixture.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace audiotest {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A chunk with the given payload; `declared` overrides the size field, `pad` adds the RIFF pad
// byte after an odd payload.
inline Bytes chunk(const char* id, const Bytes& payload, std::int64_t declared = -1,
                   bool pad = true) {
    Bytes b(id, id + 4);
    put32(b, declared >= 0 ? static_cast<std::uint32_t>(declared)
                           : static_cast<std::uint32_t>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    if (pad && payload.size() % 2)
        b.push_back(0);
    return b;
}

inline Bytes fmtPcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                    std::uint16_t tag = 1) {
    Bytes b;
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    return b; // 16 bytes: no cbSize, as most PCM files are written
}

// WAVE_FORMAT_EXTENSIBLE around PCM: a valid format whose tag has no format key.
inline Bytes fmtExtensible(std::uint16_t channels, std::uint32_t rate) {
    Bytes b = fmtPcm(channels, rate, 16, 0xFFFE);
    put16(b, 22);                      // cbSize
    put16(b, 16);                      // valid bits
    put32(b, channels == 2 ? 3u : 4u); // channel mask
    put32(b, 1);                       // sub-format: PCM GUID
    const std::uint8_t rest[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                   0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), rest, rest + 12);
    return b;
}

// A "cue " payload declaring `declared` points and holding the given sample offsets.
inline Bytes cuePayload(const std::vector<std::uint32_t>& offsets, std::uint32_t declared) {
    Bytes b;
    put32(b, declared);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        put32(b, static_cast<std::uint32_t>(i + 1));
        put32(b, offsets[i]);
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        put32(b, 0);
        put32(b, 0);
        put32(b, offsets[i]);
    }
    return b;
}

inline Bytes riff(const std::vector<Bytes>& chunks, std::int64_t declared = -1) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return chunk("RIFF", body, declared);
}

inline Bytes samples16(const std::vector<std::int16_t>& values) {
    Bytes b;
    for (std::int16_t v : values)
        put16(b, static_cast<std::uint16_t>(v));
    return b;
}

// A whole 16-bit PCM WAV of constant value (interleaved channels).
inline Bytes constantWav(std::uint16_t channels, std::uint32_t rate, std::uint32_t frames,
                         std::int16_t value) {
    return riff({chunk("fmt ", fmtPcm(channels, rate, 16)),
                 chunk("data", samples16(std::vector<std::int16_t>(frames * channels, value)))});
}

// MS ADPCM "fmt " with the seven standard predictor pairs; blocks of samplesPerBlock frames.
inline Bytes fmtAdpcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t samplesPerBlock) {
    const std::uint16_t align =
        static_cast<std::uint16_t>(7 * channels + (samplesPerBlock - 2) * channels / 2);
    Bytes b;
    put16(b, 2);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * align / samplesPerBlock);
    put16(b, align);
    put16(b, 4);
    put16(b, 32);
    put16(b, samplesPerBlock);
    put16(b, 7);
    for (int pair : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232})
        put16(b, static_cast<std::uint16_t>(pair));
    return b;
}

// MS ADPCM blocks that decode to a constant value: predictor 0 (the last sample), the smallest
// step and every code 0, so each block holds `value` throughout.
inline Bytes constantAdpcmBlocks(std::uint16_t channels, std::uint16_t samplesPerBlock,
                                 std::uint32_t blocks, std::int16_t value) {
    Bytes b;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        for (int c = 0; c < channels; ++c)
            b.push_back(0);
        for (int field = 0; field < 3; ++field) // delta, first and second sample
            for (int c = 0; c < channels; ++c)
                put16(b, static_cast<std::uint16_t>(field == 0 ? 16 : value));
        b.insert(b.end(), static_cast<std::size_t>(samplesPerBlock - 2) * channels / 2, 0);
    }
    return b;
}

// Polls until the condition holds or the deadline passes; FAudio reports buffer ends on its own
// thread a few milliseconds after they happen.
template <class Fn>
bool waitUntil(Fn condition, std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A PhysicsFS test with fixtures written under "audio/" in the write directory.
class AudioFsTest : public qtest::FsTest {
protected:
    void SetUp() override {
        qtest::FsTest::SetUp();
        std::filesystem::create_directories(writeDir() / "audio");
    }
    void putWav(const std::string& path, const Bytes& bytes) const {
        putFile(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
};

// Fields of FAudio's (packed) voice state, copied out as plain values.
inline std::uint64_t samplesPlayed(FAudioSourceVoice* voice) {
    FAudioVoiceState state{};
    FAudioSourceVoice_GetState(voice, &state, 0);
    return state.SamplesPlayed;
}
inline std::uint32_t buffersQueued(FAudioSourceVoice* voice) {
    FAudioVoiceState state{};
    FAudioSourceVoice_GetState(voice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
    return state.BuffersQueued;
}
inline void* currentBuffer(FAudioSourceVoice* voice) {
    FAudioVoiceState state{};
    FAudioSourceVoice_GetState(voice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
    return state.pCurrentBufferContext;
}

} // namespace audiotest
