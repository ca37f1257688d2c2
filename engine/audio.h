// The game's mixer over FAudio: a mastering voice with a peak limiter and an output fader, three
// buses (Effects behind a mute gate, Interface, Music), the master, music and sound volumes, the
// cache of sounds by path and a pool of idle source voices for one-shot sounds.
#pragma once

#include <FAudio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class MasterLimiter;
class Sound;
class VoiceFader;

// The bus argument of every play request (an int).
struct AudioBus {
    enum : int {
        Effects = 0,   // effects submix -> effects gate -> mastering voice; muted by the gate
        Interface = 1, // interface submix -> mastering voice; master volume only
        Music = 2,     // music submix -> mastering voice
    };
};

// Format key of a one-shot voice: bits 0-8 format tag (1 PCM, 2 MS ADPCM, 3 IEEE float), bits
// 9-10 bus & 3, bits 11-15 channels & 31, bits 16-31 bits per sample & 255 (PCM), samples per
// block (MS ADPCM) or 32 (float). Any other tag, or no format, gives 0.
std::uint32_t audioFormatKey(const FAudioWaveFormatEx* format, int bus);

// The key the voice pool is indexed by: the format key with the sample rate beside it, so that a
// pooled voice is only ever reused by a sound of the same rate.
std::uint64_t audioPoolKey(std::uint32_t formatKey, std::uint32_t sampleRate);

// Converts a NUL-terminated (or `count`-bounded) UTF-16 string, as FAudio reports device names,
// to UTF-8. Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const std::int16_t* text, std::size_t count);

class AudioSystem {
public:
    AudioSystem();
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Creates the engine, the mastering voice and the buses; false (and a log line) when the
    // engine or the mastering voice cannot be made. Shuts down whatever existed first.
    bool init();
    // Releases everything FAudio-side, the engine included; the cached sounds are destroyed.
    // Must run before SDL quits. Does nothing without an engine.
    void shutdown();

    // The cached sound for the exact path, loaded on a miss (an empty sound plays nothing).
    Sound* getSound(std::string_view path);
    // Removes a sound from the cache and destroys it, first silencing the one-shot voices that
    // play it. False when the path is not cached, or when it is kept for the whole run.
    bool unloadSound(std::string_view path);
    // Loads a sound (as getSound) and keeps it for the whole run: no scene's unload lets it go,
    // so a sound the game preloaded at start-up is never read again in the middle of play.
    Sound* keepSound(std::string_view path);

    // Pooled requests (one-shots) take an idle voice of the same key or make one, with the
    // end-of-buffer callback and a fader of its own (oneShotFaders), and list it as active; others
    // make a fresh voice that belongs to the caller, with the fader given (if any) in its effect
    // chain. out is null without an engine, without a format or when FAudio refuses.
    void acquireVoice(FAudioSourceVoice*& out, const FAudioWaveFormatEx* format, int bus,
                      bool pooled, VoiceFader* fader = nullptr);

    // What happens to a faded voice once its fader is silent.
    enum class Halt { Pause, Stop, Destroy };
    struct FadingVoice {
        FAudioSourceVoice* voice;
        VoiceFader* fader;
        const Sound* sound; // what the voice plays (its bytes must outlive the voice)
        Halt halt;
    };
    // Fades a voice out; the halt follows at a settle once the fader is silent. A voice already
    // fading takes the new halt. Destroy hands the voice and the caller's fader reference over.
    void fadeOutVoice(FAudioSourceVoice* voice, VoiceFader* fader, const Sound* sound, Halt halt);
    // Takes a voice off the fading list; true when it was on it (its halt has not happened).
    bool cancelFade(FAudioSourceVoice* voice);
    // Halts the faded voices whose fader is silent; every one when the engine is not running
    // (nothing is heard then). Main thread, every fixed step (reapFinishedVoices calls it).
    void settleFades();
    // Destroys at once the handed-over voices that play `sound` (the sound is going).
    void dropFadesOf(const Sound* sound);

    // OnBufferEnd of the one-shot voices; runs on FAudio's mixing thread. The context is the
    // Sound whose buffer ended.
    static void onBufferEnd(FAudioVoiceCallback* callback, void* bufferContext);

    // Returns finished one-shot voices to the pool (main thread, every fixed step).
    void reapFinishedVoices();

    // Volumes in 0..1 (clamped), stored and applied at once to their voice when it exists.
    void setMasterVolume(float volume);
    void setMusicVolume(float volume);
    void setSoundVolume(float volume);
    // The Effects mute gate: 0 silences the Effects bus (pause, focus loss), 1 opens it. The
    // gate moves there over a few milliseconds on the mixing thread, so an effect sounding at
    // that moment fades rather than clicks.
    void setGateVolume(float volume);
    // The level the mixer's gate has been told to reach (its fader's goal); -1 without a gate.
    float appliedGateVolume() const;
    // Stops or restarts the whole engine (focus loss without background music). The output fades
    // out first, and the engine stops once the fade has been mixed (the next pass, about 10 ms on
    // the main thread, kStopWaitMs at most); a start fades in. Asking for the state the engine is
    // in does nothing.
    void setEngineRunning(bool running);
    static constexpr int kStopWaitMs = 40;

    // Advances the xorshift32 jitter state and returns a pitch in octaves in [-0.5, 0.5].
    float nextJitterPitch();

    struct ActiveVoice {
        std::uint32_t formatKey;
        std::uint64_t poolKey;
        FAudioSourceVoice* voice;
        Sound* sound; // what was submitted on it
        bool stolen;  // cut off by the instance limit; fades, then waits for its flush to report
        VoiceFader* fader; // in the voice's effect chain (the entry in oneShotFaders)
    };

    // Stops and flushes an empty one-shot voice and returns it to the pool (key not 0) or
    // destroys it with its fader.
    void retireVoice(const ActiveVoice& entry);

    // True while end-of-buffer reports wait for the reap.
    bool reapPending() const { return pendingBufferEnds.load(std::memory_order_acquire) > 0; }

    bool initialised = false; // set by the game once init has been called (whatever the result)
    // End-of-buffer reports not yet settled by the reap: raised on FAudio's thread, lowered by
    // the reap for every voice it takes back. A count rather than a flag, so that a report that
    // comes while the reap walks is never lost.
    std::atomic<std::int32_t> pendingBufferEnds{0};
    FAudio* engine = nullptr;
    FAudioMasteringVoice* master = nullptr;
    MasterLimiter* limiter = nullptr; // in the mastering voice's effect chain
    // Last in the mastering voice's chain, after the limiter, whose delay it fades too: the
    // engine's stop and start fade through it. Null when the chain could not be set.
    VoiceFader* outputFader = nullptr;
    FAudioSubmixVoice* musicSubmix = nullptr;
    FAudioSubmixVoice* effectsSubmix = nullptr;
    FAudioSubmixVoice* effectsGate = nullptr;
    VoiceFader* gateFader = nullptr; // in the gate's effect chain; the gate's volume stays 1
    FAudioSubmixVoice* interfaceSubmix = nullptr;
    float masterVolume = 1.0f;
    float gateVolume = 1.0f;
    bool engineRunning = true; // the last running state asked of the engine
    float musicVolume = 0.8f;
    float soundVolume = 0.8f;
    std::uint32_t outputChannels = 0;
    std::uint32_t outputSampleRate = 0;
    std::uint32_t jitterState = 0xFADEFADE;
    // One-shot voices playing now, oldest first.
    std::list<ActiveVoice> activeVoices;
    // Idle one-shot voices by pool key.
    std::unordered_multimap<std::uint64_t, FAudioSourceVoice*> voicePool;
    // The fader of every one-shot voice, active or idle; each holds one reference for the system.
    std::unordered_map<FAudioSourceVoice*, VoiceFader*> oneShotFaders;
    std::map<std::string, std::unique_ptr<Sound>, std::less<>> sounds;
    std::set<std::string, std::less<>> keptSounds; // paths unloadSound leaves alone
    FAudioVoiceCallback voiceCallback{};
    std::vector<FadingVoice> fadingVoices;

private:
    void finishFade(const FadingVoice& entry);
    // Destroys a one-shot voice and lets its fader go.
    void destroyOneShot(FAudioSourceVoice* voice);
    FAudioSubmixVoice* busVoice(int bus) const;
};
