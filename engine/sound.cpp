#include "engine/sound.h"

#include "engine/audio.h"
#include "engine/audio_fader.h"
#include "engine/file_io.h"
#include "engine/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagAdpcm = 2;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
constexpr std::uint32_t kEndOfStream = 0x40;

std::uint32_t read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Chunk {
    std::size_t offset = 0; // payload offset in the file
    std::size_t size = 0;   // payload size, clipped to the enclosing range
    bool found = false;
};

// Finds the first chunk with the id among the chunks laid out in [begin, end). Payloads are
// clipped to end; an odd-sized payload is followed by a pad byte.
Chunk findChunk(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end,
                const char* id) {
    std::uint64_t pos = begin;
    while (pos + 8 <= end) {
        const std::uint8_t* header = bytes.data() + pos;
        const std::uint32_t size = read32(header + 4);
        const std::uint64_t payload = pos + 8;
        if (std::memcmp(header, id, 4) == 0) {
            Chunk chunk;
            chunk.offset = static_cast<std::size_t>(payload);
            chunk.size = static_cast<std::size_t>(std::min<std::uint64_t>(size, end - payload));
            chunk.found = true;
            return chunk;
        }
        pos = payload + size + (size & 1u);
    }
    return {};
}

bool validPcmLike(const FAudioWaveFormatEx& f, bool isFloat) {
    if (isFloat ? f.wBitsPerSample != 32
                : (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 24 &&
                   f.wBitsPerSample != 32))
        return false;
    return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

// Whether FAudio can be given this format safely. The record is at least as large as the
// biggest structure read here, so every field read is inside it.
bool validFormat(const std::vector<std::uint8_t>& record, std::size_t payloadSize) {
    FAudioWaveFormatEx f;
    std::memcpy(&f, record.data(), sizeof f);
    if (f.nChannels == 0 || f.nChannels > FAUDIO_MAX_AUDIO_CHANNELS)
        return false;
    if (f.nSamplesPerSec < FAUDIO_MIN_SAMPLE_RATE || f.nSamplesPerSec > FAUDIO_MAX_SAMPLE_RATE)
        return false;
    switch (f.wFormatTag) {
    case kTagPcm:
        return payloadSize >= 14 && validPcmLike(f, false);
    case kTagFloat:
        return payloadSize >= 16 && validPcmLike(f, true);
    case kTagAdpcm: {
        FAudioADPCMWaveFormat adpcm;
        std::memcpy(&adpcm, record.data(), sizeof adpcm);
        if (f.nChannels > 2 || payloadSize < sizeof(FAudioADPCMWaveFormat) + 7 * 4 ||
            adpcm.wNumCoef != 7)
            return false;
        if (f.nBlockAlign < 7u * f.nChannels)
            return false;
        const std::uint32_t expected = (f.nBlockAlign - 7u * f.nChannels) * 2u / f.nChannels + 2u;
        return adpcm.wSamplesPerBlock == expected;
    }
    case kTagExtensible: {
        if (payloadSize < sizeof(FAudioWaveFormatExtensible) || f.cbSize < 22)
            return false;
        FAudioWaveFormatExtensible ext;
        std::memcpy(&ext, record.data(), sizeof ext);
        if (ext.SubFormat.Data1 == kTagPcm)
            return validPcmLike(f, false);
        if (ext.SubFormat.Data1 == kTagFloat)
            return validPcmLike(f, true);
        return false;
    }
    default:
        return false;
    }
}

} // namespace

Sound::Sound(AudioSystem* owner_, std::string name_) : owner(owner_), name(std::move(name_)) {}

Sound::~Sound() {
    // Instances may outlive their sound (a scene that keeps one past the cache); they lose their
    // voice here, while the engine still exists, and play nothing afterwards.
    const std::vector<SoundInstance*> alive = instances;
    for (SoundInstance* instance : alive)
        instance->detach();
    if (owner)
        owner->dropFadesOf(this);
}

void Sound::clear() {
    format = nullptr;
    formatRecord.clear();
    fileData.clear();
    fileData.shrink_to_fit();
    fileSize = 0;
    data = nullptr;
    dataSize = 0;
    loopBegin = 0;
    loopLength = 0;
}

std::uint32_t Sound::sampleCount() const {
    if (!playable() || format->nBlockAlign == 0)
        return 0;
    const std::uint32_t blocks = dataSize / format->nBlockAlign;
    if (format->wFormatTag == kTagAdpcm)
        return blocks * reinterpret_cast<const FAudioADPCMWaveFormat*>(format)->wSamplesPerBlock;
    return blocks;
}

std::vector<std::int16_t> decodeMsAdpcm(const FAudioADPCMWaveFormat& format,
                                        const FAudioADPCMCoefSet* coefficients,
                                        const std::uint8_t* data, std::uint32_t size) {
    static const int adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                       768, 614, 512, 409, 307, 230, 230, 230};
    const int channels = format.wfx.nChannels;
    const std::uint32_t align = format.wfx.nBlockAlign;
    const std::uint32_t perBlock = format.wSamplesPerBlock;
    std::vector<std::int16_t> out;
    if (channels < 1 || channels > 2 || align < 7u * channels || perBlock < 2 ||
        (perBlock - 2) * channels > (align - 7u * channels) * 2u)
        return out;
    const std::uint32_t blocks = size / align;
    out.assign(static_cast<std::size_t>(blocks) * perBlock * channels, 0);
    auto s16 = [](const std::uint8_t* p) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    };
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::uint8_t* block = data + static_cast<std::size_t>(b) * align;
        std::int16_t* dst = out.data() + static_cast<std::size_t>(b) * perBlock * channels;
        int coef1[2], coef2[2], delta[2], sample1[2], sample2[2];
        bool usable = true;
        for (int c = 0; c < channels; ++c) {
            const int index = block[c];
            if (index >= format.wNumCoef) {
                usable = false;
                break;
            }
            coef1[c] = coefficients[index].iCoef1;
            coef2[c] = coefficients[index].iCoef2;
            delta[c] = s16(block + channels + 2 * c);
            sample1[c] = s16(block + 3 * channels + 2 * c);
            sample2[c] = s16(block + 5 * channels + 2 * c);
            dst[c] = static_cast<std::int16_t>(sample2[c]);
            dst[channels + c] = static_cast<std::int16_t>(sample1[c]);
        }
        if (!usable) {
            std::fill(dst, dst + static_cast<std::size_t>(perBlock) * channels, 0);
            continue;
        }
        const std::uint8_t* nibbles = block + 7 * channels;
        const std::uint32_t count = (perBlock - 2) * channels;
        for (std::uint32_t i = 0; i < count; ++i) {
            const int c = static_cast<int>(i % channels);
            const int code = (nibbles[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 15;
            const int signedCode = code >= 8 ? code - 16 : code;
            int predicted = (sample1[c] * coef1[c] + sample2[c] * coef2[c]) / 256;
            predicted = std::clamp(predicted + signedCode * delta[c], -32768, 32767);
            sample2[c] = sample1[c];
            sample1[c] = predicted;
            delta[c] = std::max(16, adaptation[code] * delta[c] / 256);
            dst[2 * channels + i] = static_cast<std::int16_t>(predicted);
        }
    }
    return out;
}

std::vector<std::int16_t> Sound::decodePcm16() const {
    if (!playable())
        return {};
    if (format->wFormatTag == kTagAdpcm) {
        const auto* adpcm = reinterpret_cast<const FAudioADPCMWaveFormat*>(format);
        return decodeMsAdpcm(*adpcm, adpcm->aCoef, data, dataSize);
    }
    if (format->wFormatTag != kTagPcm || format->wBitsPerSample != 16)
        return {};
    std::vector<std::int16_t> out(dataSize / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    return out;
}

void Sound::loadWav(std::string_view path) {
    std::optional<std::vector<unsigned char>> bytes = qel::readFile(std::string(path));
    if (!bytes) {
        clear();
        return;
    }
    if (!loadWavBytes(std::move(*bytes)))
        Log::instance()->write("Sound error: %.*s is not a usable WAV file\n",
                               static_cast<int>(path.size()), path.data());
}

bool Sound::loadWavBytes(std::vector<std::uint8_t> bytes) {
    clear();
    fileData = std::move(bytes);
    const std::size_t n = fileData.size();
    fileSize = static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));

    // The first top-level chunk named "RIFF"; its sub-chunks follow the 4-byte form type and end
    // with it, or with the file when it claims more than the file holds.
    const Chunk riff = findChunk(fileData, 0, n, "RIFF");
    if (!riff.found || riff.size < 4) {
        clear();
        return false;
    }
    const std::size_t begin = riff.offset + 4;
    const std::size_t end = riff.offset + riff.size;

    const Chunk fmt = findChunk(fileData, begin, end, "fmt ");
    const Chunk dat = findChunk(fileData, begin, end, "data");
    if (!fmt.found || !dat.found) {
        clear();
        return false;
    }

    // Zero-padded copy: a 16-byte PCM chunk reads with cbSize 0, and the longest structure
    // looked at (ADPCM with its seven coefficient pairs) always lies inside the record.
    const std::size_t recordSize =
        std::max({fmt.size, sizeof(FAudioWaveFormatExtensible),
                  sizeof(FAudioADPCMWaveFormat) + 7 * sizeof(FAudioADPCMCoefSet)});
    formatRecord.assign(recordSize, 0);
    std::memcpy(formatRecord.data(), fileData.data() + fmt.offset, fmt.size);
    if (!validFormat(formatRecord, fmt.size)) {
        clear();
        return false;
    }
    format = reinterpret_cast<const FAudioWaveFormatEx*>(formatRecord.data());

    // Whole blocks only: FAudio is never handed a partial frame.
    const std::uint32_t clipped =
        static_cast<std::uint32_t>(std::min<std::size_t>(dat.size, UINT32_MAX));
    dataSize = clipped - clipped % format->nBlockAlign;
    data = fileData.data() + dat.offset;
    if (dataSize == 0) {
        clear();
        return false;
    }

    const Chunk cue = findChunk(fileData, begin, end, "cue ");
    if (cue.found && cue.size >= 4) {
        const std::uint32_t points = read32(fileData.data() + cue.offset);
        // Count, then 24 bytes per point; the sample offset is the last field of a point.
        if (points >= 2 && 4 + 24ull * points <= cue.size) {
            const std::uint32_t first = read32(fileData.data() + cue.offset + 24);
            const std::uint32_t second = read32(fileData.data() + cue.offset + 48);
            const std::uint64_t frames = sampleCount();
            // A region outside the sound (or backwards) would be refused by FAudio or loop over
            // nothing; the whole sound loops instead.
            if (second >= first && first < frames && second <= frames) {
                loopBegin = first;
                loopLength = second - first;
            }
        }
    }
    return true;
}

void Sound::play(int bus, float volume, float pitch, float pan) {
    if (!owner || !playable())
        return;
    if (instanceLimit != 0 &&
        liveCount.load(std::memory_order_acquire) >= static_cast<std::int32_t>(instanceLimit)) {
        if (limitPolicy == 0)
            return;
        if (limitPolicy == 1) {
            for (AudioSystem::ActiveVoice& entry : owner->activeVoices) {
                if (entry.stolen || entry.sound != this)
                    continue;
                FAudioVoiceState state{};
                FAudioSourceVoice_GetState(entry.voice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
                // The voice's own record tells what it plays: FAudio names no current buffer
                // until its mixer has started it, which misses a copy played this very step.
                if (state.BuffersQueued == 0)
                    continue;
                // A copy cut at once would jump from mid-wave to silence: it fades out, and a
                // settle stops and flushes it once silent. The voice stays listed until its
                // flushed buffer reports, so its end is counted and it is never reused with a
                // report still due.
                if (entry.fader) {
                    owner->fadeOutVoice(entry.voice, entry.fader, this, AudioSystem::Halt::Stop);
                } else {
                    FAudioSourceVoice_Stop(entry.voice, 0, FAUDIO_COMMIT_NOW);
                    FAudioSourceVoice_FlushSourceBuffers(entry.voice);
                }
                entry.stolen = true;
                break;
            }
        }
    }

    FAudioSourceVoice* voice = nullptr;
    owner->acquireVoice(voice, format, bus, true);
    if (!voice)
        return;
    owner->activeVoices.back().sound = this;
    // A pooled voice's fader may have faded a cut copy out: this copy starts at full level, from
    // its sound's own beginning.
    if (VoiceFader* fader = owner->activeVoices.back().fader)
        fader->open();

    FAudioVoice_SetVolume(voice, volume, FAUDIO_COMMIT_NOW);
    FAudioSourceVoice_SetFrequencyRatio(voice, std::exp2(pitch), FAUDIO_COMMIT_NOW);
    float matrix[16];
    if (computePanMatrix(format->nChannels, matrix, pan))
        FAudioVoice_SetOutputMatrix(voice, nullptr, format->nChannels, 2, matrix,
                                    FAUDIO_COMMIT_NOW);

    FAudioSourceVoice_Start(voice, 0, FAUDIO_COMMIT_NOW);
    FAudioBuffer buffer{};
    buffer.Flags = kEndOfStream;
    buffer.AudioBytes = dataSize;
    buffer.pAudioData = data;
    buffer.pContext = this;
    // Counted before the buffer can end, so the report never finds the count ahead of it.
    liveCount.fetch_add(1, std::memory_order_acq_rel);
    if (FAudioSourceVoice_SubmitSourceBuffer(voice, &buffer, nullptr) != 0) {
        liveCount.fetch_sub(1, std::memory_order_acq_rel);
        owner->retireVoice(owner->activeVoices.back());
        owner->activeVoices.pop_back();
    }
}

void Sound::createInstance(std::unique_ptr<SoundInstance>& out, int bus) {
    out = std::make_unique<SoundInstance>(this, bus);
}

std::unique_ptr<SoundInstance> Sound::createInstance(int bus) {
    return std::make_unique<SoundInstance>(this, bus);
}

SoundInstance::SoundInstance(Sound* sound_, int bus_) : bus(bus_), sound(sound_) {
    if (sound)
        sound->instances.push_back(this);
}

SoundInstance::~SoundInstance() {
    if (voice) {
        AudioSystem* owner = sound ? sound->owner : nullptr;
        const bool audible =
            state == Playing ||
            (owner && std::any_of(owner->fadingVoices.begin(), owner->fadingVoices.end(),
                                  [&](const AudioSystem::FadingVoice& entry) {
                                      return entry.voice == voice;
                                  }));
        // A voice still heard fades out before it goes; the audio system destroys it then.
        if (audible && owner)
            owner->fadeOutVoice(voice, fader, sound, AudioSystem::Halt::Destroy);
        else
            dropVoice();
        voice = nullptr;
        fader = nullptr;
    }
    if (sound) {
        auto& list = sound->instances;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void SoundInstance::dropVoice() {
    if (!voice)
        return;
    if (sound && sound->owner)
        sound->owner->cancelFade(voice);
    FAudioSourceVoice_Stop(voice, 0, FAUDIO_COMMIT_NOW);
    FAudioSourceVoice_FlushSourceBuffers(voice);
    FAudioVoice_DestroyVoice(voice);
    voice = nullptr;
    if (fader)
        fader->release();
    fader = nullptr;
}

bool SoundInstance::handOffVoice() {
    AudioSystem* owner = sound->owner;
    owner->fadeOutVoice(voice, fader, sound, AudioSystem::Halt::Destroy);
    voice = nullptr;
    fader = VoiceFader::create();
    owner->acquireVoice(voice, sound->format, bus, false, fader);
    if (voice)
        return true;
    fader->release();
    fader = nullptr;
    state = Stopped;
    return false;
}

void SoundInstance::detach() {
    dropVoice();
    sound = nullptr;
    state = Stopped;
}

void SoundInstance::submit(bool loop) {
    FAudioBuffer buffer{};
    buffer.Flags = kEndOfStream;
    buffer.AudioBytes = sound->dataSize;
    buffer.pAudioData = sound->data;
    if (loop) {
        buffer.LoopBegin = sound->loopBegin;
        buffer.LoopLength = sound->loopLength;
        buffer.LoopCount = FAUDIO_LOOP_INFINITE;
    }
    looping = loop;
    FAudioSourceVoice_SubmitSourceBuffer(voice, &buffer, nullptr);
}

void SoundInstance::play(bool loop) {
    if (!sound || !sound->owner || !sound->playable())
        return;
    AudioSystem* owner = sound->owner;
    if (!voice) {
        fader = VoiceFader::create();
        owner->acquireVoice(voice, sound->format, bus, false, fader);
        if (!voice) {
            fader->release();
            fader = nullptr;
            return;
        }
    }
    switch (state) {
    case Stopped: {
        // A stop still fading out goes on fading on that voice; this start takes a fresh one.
        if (owner->cancelFade(voice) && !handOffVoice())
            return;
        FAudioVoice_SetVolume(voice, volume, FAUDIO_COMMIT_NOW);
        FAudioSourceVoice_SetFrequencyRatio(voice, std::exp2(pitch), FAUDIO_COMMIT_NOW);
        float matrix[16];
        const int channels = sound->format->nChannels;
        if (computePanMatrix(channels, matrix, pan))
            FAudioVoice_SetOutputMatrix(voice, nullptr, channels, 2, matrix, FAUDIO_COMMIT_NOW);
        fader->restart();
        submit(loop);
        FAudioSourceVoice_Start(voice, 0, FAUDIO_COMMIT_NOW);
        state = Playing;
        break;
    }
    case Playing:
        // A loop asked to loop again goes on as it is (the menu music is asked repeatedly);
        // anything else starts over from the beginning with a single buffer queued.
        if (loop && looping)
            return;
        // The sound heard so far fades out on its voice while the new start rises on another.
        if (!handOffVoice())
            return;
        state = Stopped;
        play(loop);
        break;
    case Paused:
        resume();
        break;
    default:
        break;
    }
}

void SoundInstance::stop() {
    if (state == Stopped)
        return;
    if (voice) {
        AudioSystem* owner = sound ? sound->owner : nullptr;
        const bool fading = owner && owner->cancelFade(voice);
        if (owner && (state == Playing || fading)) {
            owner->fadeOutVoice(voice, fader, sound, AudioSystem::Halt::Stop);
        } else {
            // Paused and halted already: nothing is heard, the buffer just goes.
            FAudioSourceVoice_Stop(voice, 0, FAUDIO_COMMIT_NOW);
            FAudioSourceVoice_FlushSourceBuffers(voice);
        }
    }
    state = Stopped;
}

void SoundInstance::pause() {
    if (voice && state == Playing) {
        if (sound && sound->owner)
            sound->owner->fadeOutVoice(voice, fader, sound, AudioSystem::Halt::Pause);
        else
            FAudioSourceVoice_Stop(voice, 0, FAUDIO_COMMIT_NOW);
        state = Paused;
    }
}

void SoundInstance::resume() {
    if (voice && state == Paused) {
        // Still fading out: it turns back and rises again without ever having halted.
        if (!sound || !sound->owner || !sound->owner->cancelFade(voice))
            FAudioSourceVoice_Start(voice, 0, FAUDIO_COMMIT_NOW);
        fader->fadeTo(1.0f);
        state = Playing;
    }
}

void SoundInstance::setVolume(float v) {
    if (voice && v != volume)
        FAudioVoice_SetVolume(voice, v, FAUDIO_COMMIT_NOW);
    volume = v;
}

bool computePanMatrix(int sourceChannels, float* matrix, float pan) {
    std::fill(matrix, matrix + 16, 0.0f);
    if (sourceChannels == 1) {
        // Linear: half to each output at the centre, all to one side at either end.
        const float p = std::isnan(pan) ? 0.0f : pan;
        matrix[0] = std::clamp(0.5f - p * 0.5f, 0.0f, 1.0f);
        matrix[1] = std::clamp(0.5f + p * 0.5f, 0.0f, 1.0f);
        return true;
    }
    if (sourceChannels == 2) {
        // Out-of-range pans would give negative or amplifying gains; hold them to the ends.
        const float p = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
        if (p <= 0.0f) {
            matrix[0] = 1.0f + p * 0.5f; // left <- left
            matrix[1] = -p * 0.5f;       // left <- right
            matrix[2] = 0.0f;            // right <- left
            matrix[3] = 1.0f + p;        // right <- right
        } else {
            matrix[0] = 1.0f - p;
            matrix[1] = 0.0f;
            matrix[2] = p * 0.5f;
            matrix[3] = 1.0f - p * 0.5f;
        }
        return true;
    }
    if (pan != 0.0f)
        Log::instance()->write("WARNING: Only supports panning on mono or stereo source data, "
                               "ignored\n");
    return false;
}
