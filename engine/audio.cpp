#include "engine/audio.h"

#include "engine/audio_fader.h"
#include "engine/audio_limiter.h"

#include "engine/log.h"
#include "engine/sound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagAdpcm = 2;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint32_t kBusChannels = 2;
constexpr std::uint32_t kBusSampleRate = 44100;

float clampVolume(float v) {
    if (!(v >= 0.0f)) // NaN counts as silence
        return 0.0f;
    return std::min(v, 1.0f);
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::uint32_t audioFormatKey(const FAudioWaveFormatEx* format, int bus) {
    if (!format)
        return 0;
    std::uint32_t size = 0;
    switch (format->wFormatTag) {
    case kTagPcm:
        size = format->wBitsPerSample & 255u;
        break;
    case kTagAdpcm:
        // The samples per block follow the 18-byte wave format.
        size = reinterpret_cast<const FAudioADPCMWaveFormat*>(format)->wSamplesPerBlock;
        break;
    case kTagFloat:
        size = 32;
        break;
    default:
        return 0;
    }
    const std::uint32_t busBits = static_cast<std::uint32_t>(bus) & 3u;
    const std::uint32_t channels = format->nChannels & 31u;
    return (format->wFormatTag & 0x1FFu) | (busBits << 9) | (channels << 11) | (size << 16);
}

std::uint64_t audioPoolKey(std::uint32_t formatKey, std::uint32_t sampleRate) {
    return (static_cast<std::uint64_t>(sampleRate) << 32) | formatKey;
}

std::string utf16ToUtf8(const std::int16_t* text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t unit = static_cast<std::uint16_t>(text[i]);
        if (unit == 0)
            break;
        if (unit >= 0xD800 && unit < 0xDC00) {
            const std::uint32_t next = i + 1 < count ? static_cast<std::uint16_t>(text[i + 1]) : 0;
            if (next >= 0xDC00 && next < 0xE000) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
            } else {
                appendUtf8(out, 0xFFFD);
            }
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

AudioSystem::AudioSystem() {
    voiceCallback.OnBufferEnd = &AudioSystem::onBufferEnd;
}

AudioSystem::~AudioSystem() {
    shutdown();
    // Sounds loaded while no engine existed were not cleared by a shutdown.
    sounds.clear();
}

FAudioSubmixVoice* AudioSystem::busVoice(int bus) const {
    switch (bus) {
    case AudioBus::Effects:
        return effectsSubmix;
    case AudioBus::Interface:
        return interfaceSubmix;
    case AudioBus::Music:
        return musicSubmix;
    default:
        return nullptr;
    }
}

bool AudioSystem::init() {
    shutdown();
    Log* log = Log::instance();
    if (FAudioCreate(&engine, 0, FAUDIO_DEFAULT_PROCESSOR) != 0 || !engine) {
        engine = nullptr;
        log->write("error: Could not initialize audio engine\n");
        return false;
    }

    std::uint32_t deviceCount = 0;
    FAudio_GetDeviceCount(engine, &deviceCount);
    FAudioDeviceDetails details{};
    if (deviceCount > 0 && FAudio_GetDeviceDetails(engine, 0, &details) == 0) {
        // FAudio reports the name as UTF-16; the log takes UTF-8.
        const std::string name = utf16ToUtf8(details.DisplayName, 256);
        const FAudioWaveFormatEx& out = details.OutputFormat.Format;
        log->write("Audio Adapter %u: %s\n- Samples: %u\n", 0u, name.c_str(),
                   static_cast<unsigned>(details.OutputFormat.Samples.wValidBitsPerSample));
        log->write("- FormatTag: %u\n", static_cast<unsigned>(out.wFormatTag));
        log->write("- Channels: %u\n", static_cast<unsigned>(out.nChannels));
        log->write("- SamplesPerSec: %u\n", static_cast<unsigned>(out.nSamplesPerSec));
        log->write("- AvgBytesPerSec: %u\n", static_cast<unsigned>(out.nAvgBytesPerSec));
        log->write("- BlockAlign: %u\n", static_cast<unsigned>(out.nBlockAlign));
        log->write("- BitsPerSample: %u\n", static_cast<unsigned>(out.wBitsPerSample));
        log->write("- Size: %u\n", static_cast<unsigned>(out.cbSize));
    } else {
        log->write("Could not get details for audio device %u\n", 0u);
    }

    if (FAudio_CreateMasteringVoice(engine, &master, FAUDIO_DEFAULT_CHANNELS,
                                    FAUDIO_DEFAULT_SAMPLERATE, 0, 0, nullptr) != 0 ||
        !master) {
        master = nullptr;
        log->write("error: Could not create mastering voice\n");
        // Nothing can play without a mastering voice; let the engine go at once.
        FAudio_Release(engine);
        engine = nullptr;
        return false;
    }
    FAudioVoiceDetails masterDetails{};
    FAudioVoice_GetVoiceDetails(master, &masterDetails);
    outputChannels = masterDetails.InputChannels;
    outputSampleRate = masterDetails.InputSampleRate;
    // Hits that meet over loud music would pass full scale: the whole mix goes through a
    // limiter on its way out. The engine stopped or started at once would cut the mix mid-wave:
    // a fader after the limiter fades it out and in (and rises from silence as the engine starts).
    limiter = MasterLimiter::create();
    outputFader = VoiceFader::create();
    {
        FAudioEffectDescriptor effects[2] = {{limiter->fapo(), 1, outputChannels},
                                             {outputFader->fapo(), 1, outputChannels}};
        FAudioEffectChain chain{2, effects};
        if (FAudioVoice_SetEffectChain(master, &chain) != 0) {
            log->write("warning: Could not put the limiter on the mastering voice\n");
            outputFader->release();
            outputFader = nullptr;
        }
    }
    if (masterVolume != 1.0f)
        FAudioVoice_SetVolume(master, masterVolume, FAUDIO_COMMIT_NOW);

    // The gate mutes through a fader rather than its volume: a volume set at once would cut an
    // effect that is sounding mid-waveform.
    gateFader = VoiceFader::create();
    gateFader->fadeTo(gateVolume);
    {
        FAudioEffectDescriptor effect{gateFader->fapo(), 1, kBusChannels};
        FAudioEffectChain chain{1, &effect};
        if (FAudio_CreateSubmixVoice(engine, &effectsGate, kBusChannels, kBusSampleRate, 0, 0,
                                     nullptr, &chain) != 0)
            effectsGate = nullptr;
    }
    FAudio_CreateSubmixVoice(engine, &interfaceSubmix, kBusChannels, kBusSampleRate, 0, 0, nullptr,
                             nullptr);
    FAudio_CreateSubmixVoice(engine, &musicSubmix, kBusChannels, kBusSampleRate, 0, 0, nullptr,
                             nullptr);
    if (musicSubmix && musicVolume != 1.0f)
        FAudioVoice_SetVolume(musicSubmix, musicVolume, FAUDIO_COMMIT_NOW);
    if (effectsGate) {
        FAudioSendDescriptor send{0, effectsGate};
        FAudioVoiceSends sends{1, &send};
        FAudio_CreateSubmixVoice(engine, &effectsSubmix, kBusChannels, kBusSampleRate, 0, 0, &sends,
                                 nullptr);
        if (effectsSubmix && soundVolume != 1.0f)
            FAudioVoice_SetVolume(effectsSubmix, soundVolume, FAUDIO_COMMIT_NOW);
    }

    FAudio_StartEngine(engine);
    engineRunning = true;
    return true;
}

void AudioSystem::shutdown() {
    if (!engine)
        return;
    Log::instance()->write("Shutting down audio engine.\n");
    FAudio_StopEngine(engine);

    for (const ActiveVoice& entry : activeVoices)
        destroyOneShot(entry.voice);
    activeVoices.clear();
    for (auto& [key, voice] : voicePool)
        destroyOneShot(voice);
    voicePool.clear();
    pendingBufferEnds.store(0);

    // Each sound takes its instances' voices with it while the engine still exists, and the
    // voices still fading out that play it.
    sounds.clear();
    for (const FadingVoice& entry : std::vector<FadingVoice>(std::move(fadingVoices)))
        if (entry.halt == Halt::Destroy)
            finishFade(entry);
    fadingVoices.clear();

    // A voice must be destroyed before the voice it sends to: the effects submix before its gate.
    for (FAudioSubmixVoice** voice :
         {&effectsSubmix, &effectsGate, &interfaceSubmix, &musicSubmix}) {
        if (*voice)
            FAudioVoice_DestroyVoice(*voice);
        *voice = nullptr;
    }
    if (gateFader)
        gateFader->release();
    gateFader = nullptr;
    if (master)
        FAudioVoice_DestroyVoice(master);
    master = nullptr;
    if (limiter)
        limiter->release();
    limiter = nullptr;
    if (outputFader)
        outputFader->release();
    outputFader = nullptr;

    // Releasing the engine closes the audio device and SDL's audio subsystem, so this has to
    // happen before SDL quits.
    FAudio_Release(engine);
    engine = nullptr;
    outputChannels = 0;
    outputSampleRate = 0;
}

Sound* AudioSystem::getSound(std::string_view path) {
    auto found = sounds.find(path);
    if (found != sounds.end())
        return found->second.get();
    auto sound = std::make_unique<Sound>(this, std::string(path));
    if (path.size() >= 4 && path.substr(path.size() - 4) == ".wav")
        sound->loadWav(path);
    Sound* result = sound.get();
    sounds.emplace(std::string(path), std::move(sound));
    return result;
}

Sound* AudioSystem::keepSound(std::string_view path) {
    if (keptSounds.find(path) == keptSounds.end())
        keptSounds.emplace(path);
    return getSound(path);
}

bool AudioSystem::unloadSound(std::string_view path) {
    auto found = sounds.find(path);
    if (found == sounds.end() || keptSounds.find(path) != keptSounds.end())
        return false;
    Sound* sound = found->second.get();
    // FAudio reads the sound's bytes until its voices let go, and a pending end report would
    // reach a freed sound: destroy every one-shot voice that was given this sound (a destroyed
    // voice reports nothing more).
    for (auto it = activeVoices.begin(); it != activeVoices.end();) {
        if (it->sound != sound) {
            ++it;
            continue;
        }
        FAudioVoiceState state{};
        FAudioSourceVoice_GetState(it->voice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
        cancelFade(it->voice);
        destroyOneShot(it->voice);
        // An empty voice has reported its end already; that report is now settled here.
        if (state.BuffersQueued == 0)
            pendingBufferEnds.fetch_sub(1);
        it = activeVoices.erase(it);
    }
    sounds.erase(found);
    return true;
}

void AudioSystem::acquireVoice(FAudioSourceVoice*& out, const FAudioWaveFormatEx* format, int bus,
                               bool pooled, VoiceFader* fader) {
    out = nullptr;
    FAudioSubmixVoice* destination = busVoice(bus);
    if (!engine || !master || !format || !destination)
        return;
    const std::uint32_t key = audioFormatKey(format, bus);
    const std::uint64_t poolKey = audioPoolKey(key, format->nSamplesPerSec);
    VoiceFader* oneShotFader = nullptr;
    if (pooled && key != 0) {
        auto found = voicePool.find(poolKey);
        if (found != voicePool.end()) {
            out = found->second;
            voicePool.erase(found);
            oneShotFader = oneShotFaders[out];
        }
    }
    if (!out) {
        // A one-shot cut off by its sound's instance limit fades out through a fader of its own.
        if (pooled)
            fader = oneShotFader = VoiceFader::create();
        FAudioSendDescriptor send{0, destination};
        FAudioVoiceSends sends{1, &send};
        FAudioEffectDescriptor effect{fader ? fader->fapo() : nullptr, 1, format->nChannels};
        FAudioEffectChain chain{1, &effect};
        if (FAudio_CreateSourceVoice(engine, &out, format, 0, 2.0f,
                                     pooled ? &voiceCallback : nullptr, &sends,
                                     fader ? &chain : nullptr) != 0) {
            out = nullptr;
            if (oneShotFader)
                oneShotFader->release();
            return;
        }
        if (oneShotFader)
            oneShotFaders.emplace(out, oneShotFader);
        FAudioVoice_SetVolume(out, 1.0f, FAUDIO_COMMIT_NOW);
        FAudioSourceVoice_SetFrequencyRatio(out, 1.0f, FAUDIO_COMMIT_NOW);
    }
    if (pooled)
        activeVoices.push_back({key, poolKey, out, nullptr, false, oneShotFader});
}

void AudioSystem::fadeOutVoice(FAudioSourceVoice* voice, VoiceFader* fader, const Sound* sound,
                               Halt halt) {
    fader->fadeTo(0.0f);
    for (FadingVoice& entry : fadingVoices) {
        if (entry.voice == voice) {
            entry.halt = halt;
            return;
        }
    }
    fadingVoices.push_back({voice, fader, sound, halt});
}

bool AudioSystem::cancelFade(FAudioSourceVoice* voice) {
    auto found = std::find_if(fadingVoices.begin(), fadingVoices.end(),
                              [&](const FadingVoice& entry) { return entry.voice == voice; });
    if (found == fadingVoices.end())
        return false;
    fadingVoices.erase(found);
    return true;
}

void AudioSystem::finishFade(const FadingVoice& entry) {
    FAudioSourceVoice_Stop(entry.voice, 0, FAUDIO_COMMIT_NOW);
    if (entry.halt == Halt::Pause)
        return;
    FAudioSourceVoice_FlushSourceBuffers(entry.voice);
    if (entry.halt == Halt::Destroy) {
        FAudioVoice_DestroyVoice(entry.voice);
        entry.fader->release();
    }
}

void AudioSystem::settleFades() {
    for (auto it = fadingVoices.begin(); it != fadingVoices.end();) {
        if (engineRunning && !it->fader->silent()) {
            ++it;
            continue;
        }
        const FadingVoice entry = *it;
        it = fadingVoices.erase(it);
        finishFade(entry);
    }
}

void AudioSystem::dropFadesOf(const Sound* sound) {
    for (auto it = fadingVoices.begin(); it != fadingVoices.end();) {
        if (it->sound != sound || it->halt != Halt::Destroy) {
            ++it;
            continue;
        }
        const FadingVoice entry = *it;
        it = fadingVoices.erase(it);
        finishFade(entry);
    }
}

void AudioSystem::onBufferEnd(FAudioVoiceCallback* /*callback*/, void* bufferContext) {
    if (!bufferContext)
        return;
    Sound* sound = static_cast<Sound*>(bufferContext);
    sound->liveCount.fetch_sub(1, std::memory_order_acq_rel);
    sound->owner->pendingBufferEnds.fetch_add(1, std::memory_order_acq_rel);
}

void AudioSystem::retireVoice(const ActiveVoice& entry) {
    FAudioSourceVoice_Stop(entry.voice, 0, FAUDIO_COMMIT_NOW);
    FAudioSourceVoice_FlushSourceBuffers(entry.voice);
    if (entry.formatKey != 0)
        voicePool.emplace(entry.poolKey, entry.voice);
    else
        destroyOneShot(entry.voice);
}

void AudioSystem::destroyOneShot(FAudioSourceVoice* voice) {
    FAudioVoice_DestroyVoice(voice);
    auto found = oneShotFaders.find(voice);
    if (found == oneShotFaders.end())
        return;
    found->second->release();
    oneShotFaders.erase(found);
}

void AudioSystem::reapFinishedVoices() {
    if (!fadingVoices.empty())
        settleFades();
    if (pendingBufferEnds.load(std::memory_order_acquire) <= 0)
        return;
    std::int32_t reaped = 0;
    for (auto it = activeVoices.begin(); it != activeVoices.end();) {
        FAudioVoiceState state{};
        FAudioSourceVoice_GetState(it->voice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
        if (state.BuffersQueued != 0) {
            ++it;
            continue;
        }
        // A copy cut off by the limit may end on its own while it fades: nothing is left to halt.
        if (it->stolen)
            cancelFade(it->voice);
        retireVoice(*it);
        it = activeVoices.erase(it);
        ++reaped;
    }
    // Each reaped voice settles exactly one end report. A report that arrives while its voice
    // still lists the buffer keeps the count above zero, so the next step looks again.
    pendingBufferEnds.fetch_sub(reaped, std::memory_order_acq_rel);
}

void AudioSystem::setMasterVolume(float volume) {
    masterVolume = clampVolume(volume);
    if (engine && master)
        FAudioVoice_SetVolume(master, masterVolume, FAUDIO_COMMIT_NOW);
}

void AudioSystem::setMusicVolume(float volume) {
    musicVolume = clampVolume(volume);
    if (engine && musicSubmix)
        FAudioVoice_SetVolume(musicSubmix, musicVolume, FAUDIO_COMMIT_NOW);
}

void AudioSystem::setSoundVolume(float volume) {
    soundVolume = clampVolume(volume);
    if (engine && effectsSubmix)
        FAudioVoice_SetVolume(effectsSubmix, soundVolume, FAUDIO_COMMIT_NOW);
}

void AudioSystem::setGateVolume(float volume) {
    gateVolume = clampVolume(volume);
    if (gateFader)
        gateFader->fadeTo(gateVolume);
}

float AudioSystem::appliedGateVolume() const {
    return effectsGate && gateFader ? gateFader->goal() : -1.0f;
}

void AudioSystem::setEngineRunning(bool running) {
    if (!engine || running == engineRunning)
        return;
    engineRunning = running;
    if (running) {
        // What sounded when the engine stopped goes on from there, mid-wave: the output rises.
        if (outputFader)
            outputFader->restart();
        FAudio_StartEngine(engine);
        return;
    }
    // The mixing thread fades the output out in its next pass; the engine stops once that pass
    // is out, so the fade is heard whole. A device that has stopped asking for passes is not
    // waited for long.
    if (outputFader) {
        outputFader->fadeTo(0.0f);
        const auto giveUp =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
        while (!outputFader->silent() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAudio_StopEngine(engine);
}

float AudioSystem::nextJitterPitch() {
    std::uint32_t s = jitterState;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    jitterState = s;
    return static_cast<float>(s / 4294967295.0) - 0.5f;
}
