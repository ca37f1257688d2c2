// One WAV file held in memory (cached by path in the AudioSystem), played either as fire-and-forget
// one-shots on pooled voices or through controllable SoundInstances with their own voice.
#pragma once

#include <FAudio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AudioSystem;
class SoundInstance;
class VoiceFader;

class Sound {
public:
    Sound(AudioSystem* owner, std::string name);
    // Detaches every instance still alive (their voices are destroyed, their sound is cleared).
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Reads a RIFF WAV through PhysicsFS; a missing or invalid file leaves the sound empty.
    void loadWav(std::string_view path);
    // Parses WAV bytes (taken over); false when they hold no playable sound (the sound is then
    // empty). The loop region is kept only when it lies inside the sound.
    bool loadWavBytes(std::vector<std::uint8_t> bytes);

    // True when the sound has a usable format and data.
    bool playable() const { return format != nullptr && data != nullptr && dataSize > 0; }
    // Sample frames in the data (0 when empty).
    std::uint32_t sampleCount() const;
    // The data as interleaved 16-bit samples: 16-bit PCM as it is, MS ADPCM decoded; empty for
    // other formats and for an empty sound.
    std::vector<std::int16_t> decodePcm16() const;

    // One-shot play on a pooled voice; the instance limit and policy apply.
    void play(int bus, float volume, float pitch, float pan);

    // A new stopped instance of this sound on the bus, linked into the instance list.
    void createInstance(std::unique_ptr<SoundInstance>& out, int bus);
    std::unique_ptr<SoundInstance> createInstance(int bus);

    std::uint32_t instanceLimit = 0; // one-shots at once; 0 = no limit
    std::uint32_t limitPolicy = 1;   // at the limit: 0 discard the new one, 1 stop the oldest
    AudioSystem* owner = nullptr;
    std::vector<SoundInstance*> instances; // not owned
    std::string name;
    const FAudioWaveFormatEx* format = nullptr; // points into formatRecord; null when unusable
    std::vector<std::uint8_t> fileData;
    std::uint32_t fileSize = 0;
    const std::uint8_t* data = nullptr; // points into fileData
    std::uint32_t dataSize = 0;
    std::uint32_t loopBegin = 0;  // sample frame where looping starts
    std::uint32_t loopLength = 0; // frames in the loop; 0 = to the end
    // One-shots whose buffer has not ended; lowered on FAudio's thread.
    std::atomic<std::int32_t> liveCount{0};
    // The "fmt " payload copied into a zero-padded record, so that short (16-byte PCM) chunks
    // read as a whole FAudioWaveFormatEx with cbSize 0.
    std::vector<std::uint8_t> formatRecord;

private:
    void clear();
};

class SoundInstance {
public:
    enum State : std::int32_t { Stopped = 0, Playing = 1, Paused = 2 };

    SoundInstance(Sound* sound, int bus);
    // Stops, flushes and destroys the voice and unlinks the instance from its sound.
    ~SoundInstance();
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    // Stopped: plays from the start (looping over the sound's loop region when loop is set).
    // Paused: resumes. Playing: a looping instance asked to loop again goes on undisturbed;
    // otherwise it restarts cleanly from the start.
    // Every start rises from silence and every stop, pause or destruction of a playing instance
    // fades out over a few milliseconds; the voice halts at the first reap after the fade.
    void play(bool loop);
    void stop();
    void pause();
    void resume();
    void setVolume(float v);

    // Called by the sound when it is destroyed first: the voice goes, the sound is forgotten.
    void detach();

    float volume = 1.0f;
    float pitch = 0.0f; // octaves: frequency ratio 2^pitch
    float pan = 0.0f;   // -1 left .. +1 right
    std::int32_t state = Stopped;
    int bus = 0;
    Sound* sound = nullptr;
    FAudioSourceVoice* voice = nullptr; // own voice, made at the first play, never pooled
    VoiceFader* fader = nullptr;        // in the voice's effect chain; made with it
    bool looping = false;               // whether the buffer now queued loops

private:
    void submit(bool loop);
    // Destroys the voice at once (no fade) and lets the fader go.
    void dropVoice();
    // Gives the voice to the audio system to fade out and destroy, and makes a fresh one; false
    // (the instance stopped, without a voice) when none can be made.
    bool handOffVoice();
};

// Decodes MS ADPCM blocks (whole blocks of `format`) into interleaved 16-bit samples. A
// coefficient index past the format's table decodes that block as silence.
std::vector<std::int16_t> decodeMsAdpcm(const FAudioADPCMWaveFormat& format,
                                        const FAudioADPCMCoefSet* coefficients,
                                        const std::uint8_t* data, std::uint32_t size);

// Fills the 16-float output matrix (destination x sourceChannels + source) that places a mono
// or stereo source on two outputs by pan; false (and no matrix to apply) for other channel
// counts, with a warning when pan is not 0.
bool computePanMatrix(int sourceChannels, float* matrix, float pan);
