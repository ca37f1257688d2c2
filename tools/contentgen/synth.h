// The generator's synthesiser: band-limited oscillators, 2-operator FM, envelopes, filters, a
// drum kit, echo and reverb, rendered into float buffers. Deterministic: noise is seeded, there
// is no clock. The notation that drives it lives in song.cpp; effects recipes in gen_audio.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace contentgen::synth {

constexpr std::uint32_t kRate = 32000; // one rate for music and effects

struct Noise {
    std::uint32_t state;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) * (1.0f / 2147483648.0f) - 1.0f;
    }
};

enum class Wave { Sine, Tri, Saw, Pulse, Noise, Fm };

// How one instrument sounds. Times in seconds, frequencies in Hz.
struct Patch {
    Wave wave = Wave::Pulse;
    float width = 0.5f; // pulse duty
    float attack = 0.005f, decay = 0.2f, sustain = 0.7f, release = 0.1f;
    float vibRate = 0, vibDepth = 0, vibDelay = 0; // depth in semitones
    float glide = 0;                               // portamento time into tied notes
    float cutoff = 0, resonance = 0, filterEnv = 0, filterDecay = 0.2f, keyTrack = 0;
    float highpass = 0;
    float ratio = 1, index = 0, indexDecay = 0; // FM modulator
    float detune = 0;                           // cents; adds a second oscillator
    float sub = 0;                              // sine an octave below
    float drive = 0;                            // soft saturation
    float gain = 0.5f, pan = 0, reverb = 0, echo = 0;
    int octave = 4; // where chords of this part sit
};

// A note to render: start and held length in seconds, frequency and loudness; glideFrom > 0
// slides in from that frequency.
struct Note {
    double start = 0, length = 0;
    float freq = 440, velocity = 0.8f, glideFrom = 0;
    float pan = 0; // added to the part's pan (chord voices fan out)
};

// A stereo mix with two effect sends.
struct Bus {
    std::vector<float> left, right, reverbSend, echoSend;
    explicit Bus(std::size_t frames = 0);
    // Silence of the given length, keeping the memory already held (fresh pages are slow).
    void reset(std::size_t frames);
    std::size_t frames() const { return left.size(); }
};

void renderNote(Bus& bus, const Patch& patch, const Note& note, std::uint32_t seed);

// Percussion: each piece rendered once per track and mixed per hit.
struct Kit {
    float kick = 52, kickDecay = 0.32f, snare = 190, snareNoise = 0.7f, hat = 8000,
          hatDecay = 0.05f, tom = 90, gain = 0.8f, reverb = 0.15f, drive = 0;
    // Seconds of a sixteenth note at the song's tempo (0: no tempo). The noise tails of snares
    // and hats decay within it, so that fast sixteenths never pile up into a hiss.
    float sixteenth = 0;
};
// Piece letters: k kick, s snare, p clap, h closed hat, o open hat, c crash, r ride,
// t low tom, m mid tom, i high tom, n rim, z shaker.
bool knownPiece(char piece);
std::vector<float> renderPiece(const Kit& kit, char piece, std::uint32_t seed);
float piecePan(char piece);
void mixPiece(Bus& bus, const std::vector<float>& sample, double at, float pan, float velocity,
              float reverb);

// Stereo echo (ping-pong) and reverb, each reading its send and adding into the mix.
void applyEcho(Bus& bus, double seconds, float feedback, float level);
void applyReverb(Bus& bus, float size, float damp, float level);
// Low-passes the whole mix (music heard through a wall).
void applyLowpass(Bus& bus, float cutoff);

// The master chain of a mix: DC blocker, a 30 Hz high-pass and a sub-bass shelf per channel.
void applyMasterChain(Bus& bus);
// A second-order high-pass in place.
void highpass(std::vector<float>& samples, float cutoff);
// Lifts the top in place by what the mixer's linear resampling takes from it on the way out:
// all of the step from this rate to its 44.1 kHz buses and half of the step on to a 48 kHz
// device, so the top stays within about a decibel of flat to 12 kHz at either device rate.
void emphasiseTop(std::vector<float>& samples);

// Loudness as the ear weighs it (ITU-R BS.1770 K-weighting): mean power per window of `window`
// frames every `hop` frames, channels summed; and the gated integrated loudness in LUFS.
std::vector<double> kWeightedPower(const float* samples, std::size_t frames, int channels,
                                   std::size_t window, std::size_t hop);
double loudnessOf(double power);
double integratedLoudness(const float* samples, std::size_t frames, int channels);
// The peak of interleaved samples, between samples included, by cubic interpolation: quick over
// minutes of music, where it only bounds the level going into the soft knee, but it reads lower
// than a true-peak meter; effects are levelled by the meter (engine/true_peak.h).
float truePeak(const float* samples, std::size_t count, int channels);

// Where music and effects sit: the music's integrated loudness, and an effect's loudest 50 ms.
// Hits have to stand out of the music's loudest moments, not just its typical ones.
constexpr double kMusicLoudness = -21.0;
constexpr double kEffectLoudness = -11.0;
// What a typical track loses through a 200 Hz high-pass (LU), for the blended level.
constexpr double kSmallSpeakerLoss = 3.0;

// The finished track: frames [0, introFrames) of the bus, then the loop's second pass from
// secondPass on, for loopFrames. The intro's last moments cross-fade into the end of the first
// pass, so the step into the loop is as smooth as the loop's own jump. The mix is brought to a
// common loudness and its peaks through a soft knee that never reaches full scale.
std::vector<std::int16_t> masterLoop(const Bus& bus, std::size_t introFrames,
                                     std::size_t secondPass, std::size_t loopFrames);

// MS ADPCM: the seven standard predictor pairs, and an encoder of interleaved 16-bit samples
// into whole blocks of samplesPerBlock frames (the last one padded with silence).
constexpr int kAdpcmCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                          {240, 0}, {460, -208}, {392, -232}};
std::vector<std::uint8_t> encodeMsAdpcm(const std::vector<std::int16_t>& pcm, int channels,
                                        int samplesPerBlock);

// Effects renderer: one layer of an effect recipe.
struct Layer {
    Wave wave = Wave::Sine;
    float f0 = 440, f1 = 440, gain = 1, attack = 0.003f, decay = 0, start = 0, length = -1;
    float am = 0, lowpass = 0, highpass = 0, bandpass = 0, q = 0.7f, width = 0.5f;
    float ratio = 1, index = 0, vib = 0, vibDepth = 0, drive = 0, curve = 1;
    int repeat = 1;
    float every = 0.1f, drift = 0; // repeats: spacing, pitch factor per repeat
};
void renderLayer(std::vector<float>& mix, const Layer& layer, std::uint32_t seed);

} // namespace contentgen::synth
