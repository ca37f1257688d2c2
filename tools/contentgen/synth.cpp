// The synthesiser's signal paths. This file is compiled optimised even in debug builds (see
// tools/CMakeLists.txt): every clean build renders several minutes of stereo music through it.
// A change to how anything sounds must bump kSynthVersion in gen_audio.cpp, or builds keep the
// tracks rendered before (the content test that re-renders everything notices).
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace contentgen::synth {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// Tangents, powers and exponentials are costly, so renderNote computes them once per this many
// samples and holds them in between. A larger value renders faster but makes glides and filter
// sweeps audibly stepped.
constexpr int kControl = 16; // samples between updates of pitch and filter

// Removes the step discontinuity of a naive saw or pulse around the phase wrap.
inline float polyBlep(float t, float dt) {
    // Here t is the phase and dt its step per sample. The correction is -1 just after the wrap and
    // +1 just before it, and fades to 0 one sample away on either side. A saw that jumps from 1 to
    // -1 has it subtracted, so both sides of the jump meet at 0. The two ranges stay apart only
    // while dt is below 0.5.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Brings any phase into 0 to 1, negative ones too: -0.25 becomes 0.75.
inline float wrap(float phase) {
    return phase - std::floor(phase);
}

// One oscillator: sample() returns the value at the current phase and then moves on by dt, the
// frequency divided by the sample rate. The state carries over between calls, so the pitch may
// change at any sample without a jump in the wave.
struct Osc {
    float phase = 0, modPhase = 0;
    float sample(Wave wave, float dt, float width, float ratio, float index, Noise& noise) {
        float v = 0;
        switch (wave) {
        case Wave::Sine:
            v = std::sin(kTwoPi * phase);
            break;
        case Wave::Tri:
            v = phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
            break;
        case Wave::Saw:
            v = 2.0f * phase - 1.0f - polyBlep(phase, dt);
            break;
        case Wave::Pulse:
            v = phase < width ? 1.0f : -1.0f;
            // The pulse rises at phase 0 and falls at width, so it needs two corrections with
            // opposite signs; the second is shifted so that its own wrap falls on the width. At a
            // width of 0.25 the mean is -0.5, which the next step takes away.
            v += polyBlep(phase, dt) - polyBlep(wrap(phase + 1.0f - width), dt);
            // An uneven pulse carries its mean (2w - 1) as DC: take it off at the source.
            v -= 2.0f * width - 1.0f;
            break;
        case Wave::Noise:
            v = noise.next();
            break;
        case Wave::Fm:
            // The modulator runs at ratio times the carrier's frequency and has its own phase,
            // because the ratio need not be whole. The index is the swing of the carrier's phase
            // in radians.
            v = std::sin(kTwoPi * phase + index * std::sin(kTwoPi * modPhase));
            modPhase = wrap(modPhase + dt * ratio);
            break;
        }
        phase += dt;
        // One subtraction is enough as long as dt stays below 1.
        if (phase >= 1.0f)
            phase -= 1.0f;
        return v;
    }
};

// Topology-preserving state-variable filter.
struct Svf {
    float ic1 = 0, ic2 = 0, a1 = 1, a2 = 0, a3 = 0, k = 2;
    // Changes the coefficients but leaves the two integrator states alone, so the cutoff can move
    // in the middle of a note without a click. The cutoff is held below half the sample rate,
    // where the tangent would grow without bound. Resonance 0 to 1 lowers the damping k from 2 to
    // 0.1; as it stays above zero, the filter rings but dies away.
    void set(float cutoff, float resonance) {
        const float fc = std::clamp(cutoff, 10.0f, 0.45f * kRate);
        const float g = std::tan(kPi * fc / kRate);
        k = 2.0f - 1.9f * std::clamp(resonance, 0.0f, 1.0f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns the low-pass output; band and high through the references.
    float run(float x, float& band, float& high) {
        // Solves both integrators for this sample at once, so there is no delay of one sample in
        // the feedback path and the tuning holds at high cutoffs. The states must be updated after
        // v1 and v2, which are computed from the old ones.
        const float v3 = x - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        band = v1;
        high = x - k * v1 - v2;
        return v2;
    }
    float low(float x) {
        float b, h;
        return run(x, b, h);
    }
};

struct OnePoleHigh {
    float a = 0, last = 0, out = 0;
    void set(float cutoff) { a = std::exp(-kTwoPi * cutoff / kRate); }
    float run(float x) {
        // A constant input adds nothing to x - last, so the output shrinks by the factor a at each
        // sample and DC dies out.
        out = a * (out + x - last);
        last = x;
        return out;
    }
};

inline float saturate(float x, float drive) {
    if (drive <= 0)
        return x;
    // Dividing by tanh(g) maps full scale to full scale, so drive thickens the sound without
    // raising its peak. Quiet input does get louder: at drive 1, g is 4 and 0.1 comes out as about
    // 0.38.
    const float g = 1.0f + 3.0f * drive;
    return std::tanh(g * x) / std::tanh(g);
}

inline void panGains(float pan, float& l, float& r) {
    // Equal-power panning: the squares of the two gains add up to 1, so a sound keeps its loudness
    // wherever it sits. The centre gives 0.707 on both sides, and -1 gives 1 and 0.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * kPi * 0.25f;
    l = std::cos(angle);
    r = std::sin(angle);
}

// Second-order sections (RBJ cookbook), run in double: master-chain filters sit at a few tens of
// Hz, where float coefficients lose the response.
struct Biquad {
    // Coefficients are stored already divided by a0. The states z1 and z2 belong to one signal, so
    // each channel needs its own copy of the filter.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    static Biquad highpass(double fc, double q) {
        const double w = 2.0 * 3.14159265358979 * fc / kRate, c = std::cos(w);
        const double alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
        Biquad f;
        f.b0 = (1.0 + c) / 2.0 / a0;
        f.b1 = -(1.0 + c) / a0;
        f.b2 = f.b0;
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }
    static Biquad lowShelf(double fc, double gainDb) {
        // The divisor is 40 because the shelf's full gain is a squared: -6 dB gives a = 0.708 and
        // a gain of about 0.5 at the bottom.
        const double a = std::pow(10.0, gainDb / 40.0), w = 2.0 * 3.14159265358979 * fc / kRate;
        const double c = std::cos(w), alpha = std::sin(w) / 2.0 * std::sqrt(2.0);
        const double sa = 2.0 * std::sqrt(a) * alpha;
        const double a0 = (a + 1) + (a - 1) * c + sa;
        Biquad f;
        f.b0 = a * ((a + 1) - (a - 1) * c + sa) / a0;
        f.b1 = 2 * a * ((a - 1) - (a + 1) * c) / a0;
        f.b2 = a * ((a + 1) - (a - 1) * c - sa) / a0;
        f.a1 = -2 * ((a - 1) + (a + 1) * c) / a0;
        f.a2 = ((a + 1) + (a - 1) * c - sa) / a0;
        return f;
    }
    static Biquad highShelf(double fc, double gainDb, double q) {
        const double a = std::pow(10.0, gainDb / 40.0), w = 2.0 * 3.14159265358979 * fc / kRate;
        const double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        const double sa = 2.0 * std::sqrt(a) * alpha;
        const double a0 = (a + 1) - (a - 1) * c + sa;
        Biquad f;
        f.b0 = a * ((a + 1) + (a - 1) * c + sa) / a0;
        f.b1 = -2 * a * ((a - 1) + (a + 1) * c) / a0;
        f.b2 = a * ((a + 1) + (a - 1) * c - sa) / a0;
        f.a1 = 2 * ((a - 1) - (a + 1) * c) / a0;
        f.a2 = ((a + 1) - (a - 1) * c - sa) / a0;
        return f;
    }
    double run(double x) {
        // Transposed direct form II. The order matters: z1 takes the old z2 before that is
        // replaced.
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

} // namespace

Bus::Bus(std::size_t frames) : left(frames), right(frames), reverbSend(frames), echoSend(frames) {}

// Makes all four buffers the same length and silent. Everything that renders adds to what is
// there, so a bus used again without this would keep the old sound.
void Bus::reset(std::size_t frames) {
    for (std::vector<float>* v : {&left, &right, &reverbSend, &echoSend})
        v->assign(frames, 0.0f);
}

// Adds one note to the bus. The chain is oscillators, filter, high-pass, saturation and envelope,
// and the result goes to the panned mix and to both effect sends. Anything beyond the end of the
// bus is cut off.
void renderNote(Bus& bus, const Patch& p, const Note& n, std::uint32_t seed) {
    const std::size_t frames = bus.frames();
    const std::size_t first = static_cast<std::size_t>(std::max(0.0, n.start) * kRate);
    if (first >= frames || n.length <= 0)
        return;
    const float release = std::max(p.release, 0.004f);
    const std::size_t held = std::max<std::size_t>(1, static_cast<std::size_t>(n.length * kRate));
    // The release drops to e^-3, about 5 %, in one release time. Two of them leave 0.25 %, little
    // enough for the short fade at the end to hide.
    const std::size_t tail = static_cast<std::size_t>(release * 2.0f * kRate);
    const std::size_t count = std::min(frames - first, held + tail);
    const float attackStep = p.attack > 0 ? 1.0f / (p.attack * kRate) : 1.0f;
    const float decayCoef = std::exp(-3.0f / (std::max(p.decay, 0.002f) * kRate));
    const float releaseCoef = std::exp(-3.0f / (release * kRate));
    // The bass (chords in octave 2 or lower) stays centred; every other part sits wider than
    // its written pan, so the mix opens up instead of collapsing to mono on headphones.
    float panL, panR;
    const bool bass = p.octave <= 2;
    // Higher notes lean right, lower left, as on a keyboard.
    const float keyboard = std::clamp((std::log2(n.freq / 330.0f)) * 0.25f, -0.3f, 0.3f);
    panGains(bass ? 0.0f : std::clamp(3.0f * p.pan + n.pan + keyboard, -0.9f, 0.9f), panL, panR);
    const float amp = p.gain * n.velocity;
    // Low notes get upper harmonics through a little saturation, so a bass line carries on
    // speakers that play nothing below 200 Hz; the sine sub an octave down is kept modest.
    const float body = std::clamp((130.0f - n.freq) / 80.0f, 0.0f, 1.0f) * 0.45f;
    const float drive = std::max(p.drive, body);
    const float subLevel = p.sub * 0.6f;

    // Setting the low bit keeps the seed from being zero; seeds 2 and 3 therefore give the same
    // noise.
    Noise noise{seed | 1u};
    Osc osc, osc2, sub;
    // The second oscillator starts elsewhere in its cycle, so the detuned pair does not begin each
    // note with its two waves exactly on top of each other.
    osc2.phase = 0.37f;
    Svf filter;
    OnePoleHigh high;
    if (p.highpass > 0)
        high.set(p.highpass);
    const float detuneRatio = std::exp2(p.detune / 1200.0f);
    float env = 0, dt = n.freq / kRate, index = p.index;
    bool attacking = true;
    for (std::size_t i = 0; i < count; ++i) {
        // This block also runs at sample 0, so the pitch and the filter are set before the first
        // sample is made.
        if (i % kControl == 0) {
            const float t = static_cast<float>(i) / kRate;
            float freq = n.freq;
            // The exponent falls from 1 towards 0, so the pitch starts at glideFrom and closes in
            // on the note evenly in semitones. After p.glide seconds 5 % of the interval is left:
            // 0.6 of a semitone from an octave.
            if (n.glideFrom > 0 && p.glide > 0)
                freq *= std::pow(n.glideFrom / n.freq, std::exp(-3.0f * t / p.glide));
            if (p.vibDepth > 0 && t > p.vibDelay) {
                // Vibrato comes in over a quarter of a second after its delay instead of starting
                // at full swing. Its depth is in semitones, hence the division by 12.
                const float fade = std::min(1.0f, (t - p.vibDelay) / 0.25f);
                freq *= std::exp2(p.vibDepth * fade * std::sin(kTwoPi * p.vibRate * t) / 12.0f);
            }
            // Caps the pitch below half the sample rate, which also keeps the two ranges of
            // polyBlep apart.
            dt = std::min(freq / kRate, 0.45f);
            if (p.cutoff > 0) {
                float fc = p.cutoff;
                if (p.keyTrack > 0)
                    fc *= std::pow(freq / 261.6f, p.keyTrack);
                // The filter envelope is an amount in Hz added after key tracking, and it scales
                // with velocity, so harder notes sound brighter as well as louder. Svf::set keeps
                // the sum in range.
                fc += p.filterEnv * n.velocity * std::exp(-t / std::max(p.filterDecay, 0.005f));
                filter.set(fc, p.resonance);
            }
            if (p.indexDecay > 0)
                index = p.index * (0.25f + 0.75f * std::exp(-t / p.indexDecay));
        }
        float v = osc.sample(p.wave, dt, p.width, p.ratio, index, noise);
        // The factor 0.6 makes up for adding two oscillators, which drift in and out of step and
        // so rarely peak together.
        if (p.detune > 0)
            v = 0.6f * (v + osc2.sample(p.wave, dt * detuneRatio, p.width, p.ratio, index, noise));
        if (subLevel > 0)
            v += subLevel * sub.sample(Wave::Sine, dt * 0.5f, 0.5f, 1, 0, noise);
        if (p.cutoff > 0)
            v = filter.low(v);
        if (p.highpass > 0)
            v = high.run(v);
        v = saturate(v, drive);

        // While the note is held, the envelope rises in a straight line to 1 and then falls
        // towards the sustain level. The release multiplies whatever level was reached, so a note
        // shorter than its attack fades from there without a jump.
        if (i < held) {
            if (attacking) {
                env += attackStep;
                if (env >= 1.0f) {
                    env = 1.0f;
                    attacking = false;
                }
            } else {
                env = p.sustain + (env - p.sustain) * decayCoef;
            }
        } else {
            env *= releaseCoef;
        }
        float gainNow = env;
        const std::size_t left = count - i;
        if (left < 96) // the last few milliseconds fade to silence: no click at the cut
            gainNow *= static_cast<float>(left) / 96.0f;
        const float s = v * gainNow * amp;
        const std::size_t at = first + i;
        // The sends take the signal before panning, since the reverb and the echo make their own
        // stereo picture from one channel.
        bus.left[at] += s * panL;
        bus.right[at] += s * panR;
        bus.reverbSend[at] += s * p.reverb;
        bus.echoSend[at] += s * p.echo;
    }
}

bool knownPiece(char piece) {
    // The letters must match the cases in renderPiece: a letter known here but not handled there
    // would render as silence.
    return std::string("kspohcrtminz").find(piece) != std::string::npos;
}

// Kick, snare and the other pieces not listed stay in the centre.
float piecePan(char piece) {
    switch (piece) {
    case 'h':
    case 'o':
        return 0.5f;
    case 'c':
        return -0.55f;
    case 'r':
        return 0.55f;
    case 't':
        return -0.5f;
    case 'm':
        return -0.1f;
    case 'i':
        return 0.45f;
    case 'n':
        return -0.35f;
    case 'z':
        return 0.6f;
    default:
        return 0.0f;
    }
}

namespace {

// Six square waves at inharmonic ratios: the metallic body of hats and cymbals.
float metal(float t, float base) {
    static const float ratios[6] = {1.0f, 1.4471f, 1.6170f, 1.9265f, 2.5028f, 2.6637f};
    float v = 0;
    // The value follows from the time alone, with no phase to keep. Dividing by six holds the sum
    // between -1 and 1.
    for (float r : ratios)
        v += wrap(t * base * r) < 0.5f ? 1.0f : -1.0f;
    return v / 6.0f;
}

} // namespace

// Renders one hit into a buffer of its own, to be placed by mixPiece as often as the song needs
// it. The first switch chooses length and level, the second makes the sound, and the end scales it
// to a fixed peak, so the factors within a piece set only its balance and its saturation, not its
// loudness.
std::vector<float> renderPiece(const Kit& kit, char piece, std::uint32_t seed) {
    Noise noise{seed | 1u};
    float seconds = 0.3f, level = 0.8f;
    switch (piece) {
    case 'k':
        seconds = kit.kickDecay * 3.0f;
        level = 1.0f;
        break;
    case 'o':
        seconds = 0.45f;
        level = 0.25f;
        break;
    case 'c':
        seconds = 1.8f;
        level = 0.3f;
        break;
    case 'r':
        seconds = 0.9f;
        level = 0.22f;
        break;
    case 'h':
        seconds = kit.hatDecay * 5.0f + 0.01f;
        level = 0.22f;
        break;
    case 'z':
        seconds = 0.12f;
        level = 0.18f;
        break;
    case 'n':
        seconds = 0.06f;
        level = 0.45f;
        break;
    case 't':
    case 'm':
    case 'i':
        seconds = 0.45f;
        level = 0.7f;
        break;
    case 's':
        level = 0.75f;
        break;
    case 'p':
        level = 0.6f;
        break;
    default:
        break;
    }
    // A noise tail's time constant, held to `notes` sixteenths of the song's tempo.
    const auto tail = [&](float seconds, float notes) {
        // Keeps tails from running into the next hit in fast songs: a snare tail of 0.12 s is cut
        // to 0.1 s when a sixteenth lasts 0.1 s. A sixteenth of 0 means no tempo is given, and the
        // tail keeps its length.
        return kit.sixteenth > 0 ? std::min(seconds, notes * kit.sixteenth) : seconds;
    };
    std::vector<float> out(static_cast<std::size_t>(std::clamp(seconds, 0.01f, 4.0f) * kRate));
    Svf svf;
    OnePoleHigh high;
    float phase = 0, phase2 = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = 0;
        switch (piece) {
        case 'k': {
            // The pitch drops from four times the kick's frequency to the frequency itself: a 50
            // Hz kick starts at 200 Hz and is at about 105 Hz after 30 ms.
            const float f = kit.kick + kit.kick * 3.0f * std::exp(-t / 0.03f);
            // The phase is summed up step by step because the pitch moves. The harmonic at three
            // times this phase needs no phase of its own: three is a whole number, so the wrap
            // does not show in it.
            phase = wrap(phase + f / kRate);
            v = std::sin(kTwoPi * phase) * std::exp(-t / kit.kickDecay) *
                std::min(1.0f, t / 0.001f);
            // The body a small speaker can play: the third harmonic, short.
            v += 0.45f * std::sin(kTwoPi * 3.0f * phase) * std::exp(-t / 0.05f);
            if (i == 0)
                svf.set(3000, 0);
            v += 0.35f * svf.low(noise.next()) * std::exp(-t / 0.004f);
            v = saturate(v, 0.3f + kit.drive);
            break;
        }
        case 's': {
            if (i == 0)
                high.set(1500);
            phase = wrap(phase + kit.snare / kRate);
            // The ratio of 1.52 is not whole, so this partial needs its own phase; taken from the
            // first one it would jump at every wrap.
            phase2 = wrap(phase2 + kit.snare * 1.52f / kRate);
            const float tone = (std::sin(kTwoPi * phase) + 0.5f * std::sin(kTwoPi * phase2)) *
                               std::exp(-t / 0.05f);
            const float rattle = high.run(noise.next()) * std::exp(-t / tail(0.12f, 1.0f));
            v = 0.6f * tone + kit.snareNoise * rattle;
            v = saturate(v, kit.drive);
            break;
        }
        case 'p': {
            if (i == 0)
                svf.set(1300, 0.4f);
            float b, h;
            svf.run(noise.next(), b, h);
            float e = std::exp(-t / 0.08f) * 0.6f;
            // Three short bursts 11 ms apart over a longer tail imitate several hands that do not
            // clap quite together. The larger value is taken, not the sum, so the bursts do not
            // pile up.
            for (float burst : {0.0f, 0.011f, 0.022f})
                if (t >= burst)
                    e = std::max(e, std::exp(-(t - burst) / 0.005f));
            v = 2.5f * b * e;
            break;
        }
        case 'h':
        case 'o':
        case 'c':
        case 'r': {
            if (i == 0) {
                high.set(piece == 'r' ? 3500.0f : 6000.0f);
                svf.set(kit.hat, 0.3f);
            }
            // Closed and open hats follow the tempo, at most half a sixteenth and two sixteenths;
            // the two cymbals ring for a fixed time whatever the song's speed.
            const float decay = piece == 'h'   ? tail(kit.hatDecay, 0.5f)
                                : piece == 'o' ? tail(0.18f, 2.0f)
                                : piece == 'c' ? 0.7f
                                               : 0.35f;
            const float base = piece == 'r' ? 360.0f : 410.0f;
            float b, h;
            svf.run(metal(t, base) * 0.7f + noise.next() * (piece == 'c' ? 0.8f : 0.4f), b, h);
            v = high.run(b + 0.5f * h) * std::exp(-t / decay);
            if (piece == 'r')
                v += 0.25f * std::sin(kTwoPi * 2900.0f * t) * std::exp(-t / 0.25f);
            if (piece == 'c')
                v *= std::min(1.0f, t / 0.002f);
            break;
        }
        case 't':
        case 'm':
        case 'i': {
            const float base = kit.tom * (piece == 't' ? 1.0f : piece == 'm' ? 1.33f : 1.75f);
            // Each tom starts at 1.6 times its pitch and settles within a few hundredths of a
            // second, like a skin just struck.
            phase = wrap(phase + base * (1.0f + 0.6f * std::exp(-t / 0.05f)) / kRate);
            v = std::sin(kTwoPi * phase) * std::exp(-t / 0.22f);
            v += 0.15f * noise.next() * std::exp(-t / 0.01f);
            break;
        }
        case 'n': {
            if (i == 0)
                svf.set(1800, 0.7f);
            float b, h;
            svf.run(noise.next() + std::sin(kTwoPi * 1700.0f * t), b, h);
            v = 2.0f * b * std::exp(-t / 0.012f);
            break;
        }
        case 'z': {
            if (i == 0)
                high.set(6500);
            v = high.run(noise.next()) * std::min(1.0f, t / 0.012f) *
                std::exp(-std::max(0.0f, t - 0.012f) / 0.035f);
            break;
        }
        default:
            break;
        }
        out[i] = v;
    }
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    // Half scale: a full kit under a few melodic voices, not over them.
    const float scale = peak > 0 ? 0.5f * level * kit.gain / peak : 0.0f;
    const std::size_t n = out.size();
    // The last 64 samples ramp down, so a piece cut off while still sounding does not click.
    for (std::size_t i = 0; i < n; ++i)
        out[i] *= scale * std::min(1.0f, static_cast<float>(n - i) / 64.0f);
    return out;
}

// Adds a rendered hit to the bus and to the reverb send, but not to the echo send, so drums stay
// out of the echo. A hit that runs past the end of the bus is cut there.
void mixPiece(Bus& bus, const std::vector<float>& sample, double at, float pan, float velocity,
              float reverb) {
    const std::size_t first = static_cast<std::size_t>(std::max(0.0, at) * kRate);
    float l, r;
    panGains(pan, l, r);
    for (std::size_t i = 0; i < sample.size() && first + i < bus.frames(); ++i) {
        const float s = sample[i] * velocity;
        bus.left[first + i] += s * l;
        bus.right[first + i] += s * r;
        bus.reverbSend[first + i] += s * reverb;
    }
}

// A ping-pong echo: the send enters the left line, the left line feeds the right, and the right
// feeds the left again. At a feedback of 0.4 the repeats come left at 1, right at 0.4 and left at
// 0.16 before level. Feedback has to stay below 1 for them to die away.
void applyEcho(Bus& bus, double seconds, float feedback, float level) {
    const std::size_t delay = std::max<std::size_t>(1, static_cast<std::size_t>(seconds * kRate));
    std::vector<float> lineL(delay), lineR(delay);
    float damp = 0;
    const float dampCoef = std::exp(-kTwoPi * 3500.0f / kRate);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < bus.frames(); ++i) {
        // The slot is read before it is written again, which makes the delay exactly the length of
        // the line.
        const float l = lineL[pos], r = lineR[pos];
        // A low-pass at 3.5 kHz sits on the way from right to left, so each round trip sounds
        // duller than the one before.
        damp = r + (damp - r) * dampCoef;
        lineL[pos] = bus.echoSend[i] + damp * feedback;
        lineR[pos] = l * feedback;
        bus.left[i] += l * level;
        bus.right[i] += r * level;
        if (++pos == delay)
            pos = 0;
    }
}

namespace {

struct Comb {
    std::vector<float> buf;
    std::size_t pos = 0;
    float store = 0;
    float run(float x, float feedback, float damp) {
        // Returns what went in one buffer length ago and feeds it back through a low-pass, so high
        // notes die out sooner than low ones. The buffer must have its length before the first
        // call.
        const float out = buf[pos];
        store = out * (1.0f - damp) + store * damp;
        buf[pos] = x + store * feedback;
        if (++pos == buf.size())
            pos = 0;
        return out;
    }
};

struct Allpass {
    std::vector<float> buf;
    std::size_t pos = 0;
    float run(float x) {
        // Smears the echoes of the combs into a denser tail with little change to the tone, which
        // is why these run after the combs.
        const float held = buf[pos];
        const float out = held - x;
        buf[pos] = x + held * 0.5f;
        if (++pos == buf.size())
            pos = 0;
        return out;
    }
};

} // namespace

void applyReverb(Bus& bus, float size, float damp, float level) {
    // Each channel has its own set of delay lengths (no common factors between them), so the
    // two tails are decorrelated rather than one tail shifted by a few samples.
    static const int combLengths[2][6] = {{1116, 1188, 1277, 1356, 1422, 1491},
                                          {1151, 1233, 1303, 1397, 1453, 1531}};
    static const int allpassLengths[2][2] = {{556, 441}, {587, 419}};
    // The lengths are written for 44100 Hz; scaling them keeps the same delays in seconds at
    // another rate.
    const float scale = static_cast<float>(kRate) / 44100.0f;
    Comb combs[2][6];
    Allpass passes[2][2];
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 6; ++i)
            combs[c][i].buf.assign(static_cast<std::size_t>(combLengths[c][i] * scale), 0);
        for (int i = 0; i < 2; ++i)
            passes[c][i].buf.assign(static_cast<std::size_t>(allpassLengths[c][i] * scale), 0);
    }
    // Size maps to a feedback of 0.7 to 0.98; a size of 0.5 gives 0.84. The clamp keeps it below
    // 1, where the tail would no longer die away.
    const float feedback = 0.7f + 0.28f * std::clamp(size, 0.0f, 1.0f);
    const float d = std::clamp(damp, 0.0f, 1.0f) * 0.4f;
    for (std::size_t i = 0; i < bus.frames(); ++i) {
        // Six resonant combs are summed per channel, so the input is made small first.
        const float in = bus.reverbSend[i] * 0.02f;
        float out[2];
        for (int c = 0; c < 2; ++c) {
            float sum = 0;
            for (Comb& comb : combs[c])
                sum += comb.run(in, feedback, d);
            for (Allpass& pass : passes[c])
                sum = pass.run(sum);
            out[c] = sum;
        }
        bus.left[i] += out[0] * level;
        bus.right[i] += out[1] * level;
    }
}

// Filters what is in the left and right channels at the time of the call. Echo and reverb are
// included only if they were applied before.
void applyLowpass(Bus& bus, float cutoff) {
    Svf left, right;
    left.set(cutoff, 0.2f);
    right.set(cutoff, 0.2f);
    for (std::size_t i = 0; i < bus.frames(); ++i) {
        bus.left[i] = left.low(bus.left[i]);
        bus.right[i] = right.low(bus.right[i]);
    }
}

void applyMasterChain(Bus& bus) {
    // Width: the side signal above 200 Hz is raised until side sits about 10 dB under mid; the
    // mid and everything low (bass, kick) stay as they are, so the mix folds back to mono intact.
    double mid = 0, side = 0;
    for (std::size_t i = 0; i < bus.frames(); ++i) {
        const double m = bus.left[i] + bus.right[i], d = bus.left[i] - bus.right[i];
        mid += m * m;
        side += d * d;
    }
    if (mid > 0 && side > 0) {
        // Side energy is brought up to a tenth of mid energy, which is 10 dB under. With mid at
        // 1000 and side at 25 the width is 2. The lower limit of 1 means a mix is never narrowed,
        // and the upper one of 4 holds back a nearly mono one.
        const double width = std::clamp(std::sqrt(0.1 * mid / side), 1.0, 4.0);
        // These two Q values together make a fourth-order Butterworth high-pass, flat above 200 Hz
        // and steep below.
        Biquad first = Biquad::highpass(200.0, 0.5412), second = Biquad::highpass(200.0, 1.3066);
        for (std::size_t i = 0; i < bus.frames(); ++i) {
            const double m = 0.5 * (bus.left[i] + bus.right[i]);
            const double d = 0.5 * (bus.left[i] - bus.right[i]);
            const double wide = d + (width - 1.0) * second.run(first.run(d));
            // The side part is added on one channel and taken from the other, so it cancels when
            // both are summed to mono.
            bus.left[i] = static_cast<float>(m + wide);
            bus.right[i] = static_cast<float>(m - wide);
        }
    }
    for (std::vector<float>* channel : {&bus.left, &bus.right}) {
        // DC blocker, a gentle 30 Hz high-pass and a shelf that keeps the sub-bass in check.
        Biquad dc = Biquad::highpass(8.0, 0.5), rumble = Biquad::highpass(30.0, 0.707),
               shelf = Biquad::lowShelf(80.0, -6.0);
        for (float& v : *channel)
            v = static_cast<float>(shelf.run(rumble.run(dc.run(v))));
    }
}

// Takes a single channel; interleaved samples would run through the same filter state and mix.
void highpass(std::vector<float>& samples, float cutoff) {
    Biquad first = Biquad::highpass(cutoff, 0.707);
    for (float& v : samples)
        v = static_cast<float>(first.run(v));
}

void emphasiseTop(std::vector<float>& samples) {
    // Linear interpolation from a rate R passes f at sinc(f / R)^2. The taps are a least-squares
    // fit of 1 / (sinc(f / 32000)^2 sinc(f / 44100)) from 0 to 13 kHz (symmetric, no delay).
    constexpr float kTaps[4] = {1.46413f, -0.29833f, 0.0864f, -0.02444f};
    // The taps need the samples as they were, so they read a copy. Neighbours beyond either end
    // count as silence.
    const std::vector<float> in = samples;
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        float v = kTaps[0] * in[i];
        for (std::size_t k = 1; k < 4; ++k)
            v += kTaps[k] * ((i >= k ? in[i - k] : 0.0f) + (i + k < n ? in[i + k] : 0.0f));
        samples[i] = v;
    }
}

// Gives the mean K-weighted power of each window, summed over the channels of interleaved samples.
// Ten frames with a window of 4 and a hop of 2 give four values, at 0, 2, 4 and 6. Input shorter
// than one window gives none.
std::vector<double> kWeightedPower(const float* samples, std::size_t frames, int channels,
                                   std::size_t window, std::size_t hop) {
    std::vector<double> power;
    if (frames < window || window == 0 || hop == 0)
        return power;
    std::vector<double> sq(frames, 0.0);
    for (int c = 0; c < channels; ++c) {
        Biquad shelf = Biquad::highShelf(1681.97, 4.0, 0.7072),
               high = Biquad::highpass(38.135, 0.5003);
        for (std::size_t i = 0; i < frames; ++i) {
            const double y = high.run(shelf.run(samples[i * channels + c]));
            sq[i] += y * y;
        }
    }
    double sum = 0;
    for (std::size_t i = 0; i < window; ++i)
        sum += sq[i];
    for (std::size_t at = 0;; at += hop) {
        // The sum slides along by adding new squares and taking off old ones, and rounding can
        // leave it a hair below zero in silence; the maximum keeps the logarithm in loudnessOf out
        // of trouble.
        power.push_back(std::max(0.0, sum) / window);
        if (at + hop + window > frames)
            break;
        for (std::size_t i = 0; i < hop; ++i)
            sum += sq[at + window + i] - sq[at + i];
    }
    return power;
}

double loudnessOf(double power) {
    // The constant is the offset of the loudness standard's formula. Silence has no logarithm, so
    // it gets -200, far below the gate at -70.
    return power > 0 ? -0.691 + 10.0 * std::log10(power) : -200.0;
}

double integratedLoudness(const float* samples, std::size_t frames, int channels) {
    // 400 ms blocks, 75 % overlap; absolute gate at -70, relative gate 10 LU under the mean.
    const std::vector<double> blocks =
        kWeightedPower(samples, frames, channels, kRate * 2 / 5, kRate / 10);
    // Averages powers, not decibels, over the blocks louder than the gate. If none passes the
    // result is 0, which loudnessOf turns into -200, so silence goes through both gates without a
    // special case.
    auto gatedMean = [&](double gate) {
        double sum = 0;
        std::size_t n = 0;
        for (double p : blocks)
            if (loudnessOf(p) > gate) {
                sum += p;
                ++n;
            }
        return n ? sum / n : 0.0;
    };
    const double ungated = gatedMean(-70.0);
    return loudnessOf(gatedMean(std::max(-70.0, loudnessOf(ungated) - 10.0)));
}

float truePeak(const float* samples, std::size_t count, int channels) {
    // Sample peaks and the peaks between samples, by cubic interpolation at quarter steps.
    float peak = 0;
    for (int c = 0; c < channels; ++c) {
        const std::size_t frames = count / channels;
        // Reading past the end repeats the last frame, so the curve has its four points there too.
        auto at = [&](std::size_t i) { return samples[std::min(i, frames - 1) * channels + c]; };
        for (std::size_t i = 0; i < frames; ++i) {
            const float y0 = at(i == 0 ? 0 : i - 1), y1 = at(i), y2 = at(i + 1), y3 = at(i + 2);
            peak = std::max(peak, std::fabs(y1));
            for (float t : {0.25f, 0.5f, 0.75f}) {
                // The curve passes through y1 and y2 and bends by their neighbours. For the
                // samples 0, 1, 1, 0 it reaches 1.125 halfway, a peak the samples alone do not
                // show.
                const float v = y1 + 0.5f * t *
                                         (y2 - y0 +
                                          t * (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3 +
                                               t * (3.0f * (y1 - y2) + y3 - y0)));
                peak = std::max(peak, std::fabs(v));
            }
        }
    }
    return peak;
}

// Builds the final track from a bus that holds the intro and at least two passes of the loop. The
// loop is taken from the second pass, where tails of the first are already sounding, so the jump
// back does not cut them off. Returns an empty vector if the bus is too short or the second pass
// starts before the intro ends.
std::vector<std::int16_t> masterLoop(const Bus& bus, std::size_t introFrames,
                                     std::size_t secondPass, std::size_t loopFrames) {
    const std::size_t total = introFrames + loopFrames;
    if (secondPass + loopFrames > bus.frames() || introFrames > secondPass)
        return {};
    std::vector<float> mixed(total * 2);
    const std::size_t fade = std::min<std::size_t>(introFrames, kRate / 40);
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t from = i < introFrames ? i : secondPass + (i - introFrames);
        float l = bus.left[from], r = bus.right[from];
        if (i < introFrames && i + fade >= introFrames) {
            const float w = static_cast<float>(i + fade - introFrames + 1) / (fade + 1);
            // The end of the intro blends into the sound that leads up to the second pass. With an
            // intro of 1000 frames and a second pass at 5000, output frame 999 is mostly bus frame
            // 4999 and frame 1000 is bus frame 5000, so the seam has no step.
            const std::size_t other = secondPass - (introFrames - i);
            l = l * (1 - w) + bus.left[other] * w;
            r = r * (1 - w) + bus.right[other] * w;
        }
        mixed[2 * i] = l;
        mixed[2 * i + 1] = r;
    }
    // One loudness for every track, measured as the ear weighs it (K-weighted, gated), with a
    // ceiling on the peaks between samples too.
    // The level is set on a blend of the full-range loudness and the loudness through a 200 Hz
    // high-pass (laptop and phone speakers), so tracks match on both.
    std::vector<float> small = mixed;
    for (int c = 0; c < 2; ++c) {
        Biquad first = Biquad::highpass(200.0, 0.5412), second = Biquad::highpass(200.0, 1.3066);
        for (std::size_t i = 0; i < total; ++i)
            small[2 * i + c] = static_cast<float>(second.run(first.run(small[2 * i + c])));
    }
    const double loudness = 0.7 * integratedLoudness(mixed.data(), total, 2) +
                            0.3 * (integratedLoudness(small.data(), total, 2) + kSmallSpeakerLoss);
    const float peak = truePeak(mixed.data(), mixed.size(), 2);
    const double want = std::pow(10.0, (kMusicLoudness - loudness) / 20.0);
    // The gain aims at the wanted loudness but lets no peak rise above 1.1; the curve below rounds
    // off what is left. A silent track, measured far below -150, gets a gain of 0 instead of a
    // huge one.
    const float gain =
        loudness > -150 ? static_cast<float>(std::min(want, 1.1 / std::max(peak, 1e-6f))) : 0.0f;
    std::vector<std::int16_t> pcm(mixed.size());
    const std::size_t fadeIn = kRate / 200; // the first note never starts with a step
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        float v = mixed[i] * gain;
        if (i / 2 < fadeIn)
            v *= static_cast<float>(i / 2) / fadeIn;
        const float a = std::fabs(v);
        // Up to 0.6 the sample is unchanged. Above it the curve starts with the same slope and
        // flattens towards 0.98, so 1.1 becomes about 0.93 and the conversion to 16 bits cannot
        // overflow.
        if (a > 0.6f)
            v = std::copysign(0.6f + 0.38f * std::tanh((a - 0.6f) / 0.38f), v);
        pcm[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
    }
    return pcm;
}

// Adds a sound effect layer to a mono mix, once or repeated every so many seconds. Each repeat has
// fresh oscillator and filter states and its own noise, and its pitch is multiplied by drift once
// more than the one before.
void renderLayer(std::vector<float>& mix, const Layer& layer, std::uint32_t seed) {
    for (int r = 0; r < std::max(1, layer.repeat); ++r) {
        Noise noise{(seed + static_cast<std::uint32_t>(r) * 7919u) | 1u};
        const float drift = std::pow(layer.drift > 0 ? layer.drift : 1.0f, static_cast<float>(r));
        const std::size_t first =
            static_cast<std::size_t>(std::max(0.0f, layer.start + r * layer.every) * kRate);
        if (first >= mix.size())
            return;
        // A length of 0 lets the layer sound until the end of the mix.
        const float seconds =
            layer.length > 0 ? layer.length : static_cast<float>(mix.size() - first) / kRate;
        const std::size_t count =
            std::min(mix.size() - first, static_cast<std::size_t>(seconds * kRate));
        Osc osc;
        Svf low, band, high;
        if (layer.lowpass > 0)
            low.set(layer.lowpass, layer.q - 0.7f);
        if (layer.bandpass > 0)
            band.set(layer.bandpass, std::clamp(layer.q / 10.0f, 0.0f, 0.95f));
        if (layer.highpass > 0)
            high.set(layer.highpass, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / kRate;
            const float progress =
                count > 1 ? std::pow(static_cast<float>(i) / (count - 1), layer.curve) : 0.0f;
            // The pitch moves by equal ratios, as the ear hears it: from 200 to 800 Hz it passes
            // 400 Hz halfway when curve is 1. Since f0 is a divisor, it must not be zero, even for
            // noise.
            float freq = layer.f0 * drift * std::pow(layer.f1 / layer.f0, progress);
            if (layer.vib > 0)
                freq *= std::exp2(layer.vibDepth * std::sin(kTwoPi * layer.vib * t) / 12.0f);
            const float dt = std::min(freq / kRate, 0.45f);
            float v = osc.sample(layer.wave, dt, layer.width, layer.ratio, layer.index, noise);
            float b, h;
            if (layer.lowpass > 0)
                v = low.low(v);
            if (layer.bandpass > 0) {
                band.run(v, b, h);
                v = b * 2.0f;
            }
            if (layer.highpass > 0) {
                high.run(v, b, h);
                v = h;
            }
            v = saturate(v, layer.drive);
            float env = layer.attack > 0 ? std::min(1.0f, t / layer.attack) : 1.0f;
            if (layer.decay > 0)
                env *= std::exp(-std::max(0.0f, t - layer.attack) / layer.decay);
            // The tremolo swings between 0.1 and 1, so the sound never quite stops.
            if (layer.am > 0)
                env *= 0.55f + 0.45f * std::sin(kTwoPi * layer.am * t);
            // The last 4 ms ramp down, which avoids a click where the layer is cut.
            env *= std::min(1.0f, static_cast<float>(count - i) / (0.004f * kRate));
            mix[first + i] += v * env * layer.gain;
        }
    }
}

namespace {

// Factors in 256ths for the next step size, indexed by the 4-bit code, in which 8 to 15 stand for
// -8 to -1. Small codes shrink the step to 0.9 of itself; -8 triples it.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};

struct AdpcmChannel {
    int sample1 = 0, sample2 = 0, delta = 16, coef1 = 256, coef2 = 0;
    // Encodes one sample as the decoder will rebuild it; returns the 4-bit code.
    int encode(int x, long long& error) {
        // Prediction, rounding and step change are done in whole numbers just as a decoder does
        // them, and the history holds rebuilt samples, not the true ones. Otherwise the two would
        // drift apart within a block.
        const int predicted = (sample1 * coef1 + sample2 * coef2) / 256;
        const int diff = x - predicted;
        // Rounds to the nearest step on both sides of zero. With a step of 16, a difference of 100
        // gives code 6 and rebuilds 96; the step then doubles to 32.
        int code = (diff + (diff >= 0 ? delta / 2 : -delta / 2)) / delta;
        code = std::clamp(code, -8, 7);
        const int rebuilt = std::clamp(predicted + code * delta, -32768, 32767);
        error += static_cast<long long>(x - rebuilt) * (x - rebuilt);
        sample2 = sample1;
        sample1 = rebuilt;
        delta = std::max(16, kAdaptation[code & 15] * delta / 256);
        return code & 15;
    }
};

} // namespace

std::vector<std::uint8_t> encodeMsAdpcm(const std::vector<std::int16_t>& pcm, int channels,
                                        int samplesPerBlock) {
    const std::size_t frames = pcm.size() / channels;
    const std::size_t perBlock = static_cast<std::size_t>(samplesPerBlock);
    // Each channel has a header of 7 bytes: predictor, step and the first two samples. The rest
    // take half a byte each, so 512 stereo samples need 14 + 510 = 524 bytes. At least two samples
    // per block are required.
    const std::size_t blockBytes = 7u * channels + (perBlock - 2) * channels / 2;
    const std::size_t blocks = (frames + perBlock - 1) / perBlock;
    std::vector<std::uint8_t> out(blocks * blockBytes, 0);
    auto at = [&](std::size_t frame, int c) -> int {
        // The last block is filled up with silence, so every block has the same size.
        return frame < frames ? pcm[frame * channels + c] : 0;
    };
    std::vector<int> codes(perBlock * channels);
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t* block = out.data() + b * blockBytes;
        const std::size_t first = b * perBlock;
        for (int c = 0; c < channels; ++c) {
            // Every predictor and a few starting steps are tried on the whole block; the one
            // that rebuilds it best wins. The block's last sample counts extra: a loop may end
            // there and jump back, and a wrong last sample would click at the seam.
            long long best = -1;
            AdpcmChannel chosen;
            int chosenIndex = 0;
            for (int p = 0; p < 7; ++p) {
                AdpcmChannel base;
                base.coef1 = kAdpcmCoefficients[p][0];
                base.coef2 = kAdpcmCoefficients[p][1];
                base.sample2 = at(first, c);
                base.sample1 = at(first + 1, c);
                long long residual = 0;
                for (std::size_t i = 2; i < std::min<std::size_t>(perBlock, 10); ++i) {
                    const int predicted =
                        (at(first + i - 1, c) * base.coef1 + at(first + i - 2, c) * base.coef2) /
                        256;
                    residual += std::abs(at(first + i, c) - predicted);
                }
                // Half the mean error of up to eight first predictions. A residual of 1600 gives
                // 100, and the steps tried are 25, 50, 100, 200 and 400.
                const int guess = static_cast<int>(residual / 16);
                for (int scale : {1, 2, 4, 8, 16}) {
                    AdpcmChannel ch = base;
                    ch.delta = std::clamp(guess * scale / 4, 16, 32767);
                    // The state before encoding is kept, since encode() changes it and the winner
                    // has to be run again from its start.
                    const AdpcmChannel start = ch;
                    long long error = 0;
                    // Gives up on a candidate as soon as it is no better than the best so far,
                    // which saves much of the work.
                    for (std::size_t i = 2; i < perBlock && (best < 0 || error < best); ++i) {
                        const long long before = error;
                        ch.encode(at(first + i, c), error);
                        if (i + 1 == perBlock)
                            error += 4096 * (error - before);
                    }
                    if (best < 0 || error < best) {
                        best = error;
                        chosen = start;
                        chosenIndex = p;
                    }
                }
            }
            block[c] = static_cast<std::uint8_t>(chosenIndex);
            auto put16 = [&](std::size_t offset, int v) {
                block[offset] = static_cast<std::uint8_t>(v & 0xFF);
                block[offset + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
            };
            // Fields are grouped by kind, not by channel. In stereo, bytes 0 and 1 are the
            // predictors, 2 to 5 the steps, 6 to 9 the second samples and 10 to 13 the first. They
            // must be written before the loop below, which moves chosen on.
            put16(channels + 2 * c, chosen.delta);
            put16(3 * channels + 2 * c, chosen.sample1);
            put16(5 * channels + 2 * c, chosen.sample2);
            long long error = 0;
            for (std::size_t i = 2; i < perBlock; ++i)
                codes[(i - 2) * channels + c] = chosen.encode(at(first + i, c), error);
        }
        std::uint8_t* nibbles = block + 7 * channels;
        const std::size_t count = (perBlock - 2) * channels;
        // The earlier code takes the upper half of the byte, so in stereo each byte holds left
        // above right. The bits are or-ed in, which relies on the output starting as zeros.
        for (std::size_t i = 0; i < count; ++i)
            nibbles[i / 2] |= static_cast<std::uint8_t>(codes[i] << (i % 2 == 0 ? 4 : 0));
    }
    return out;
}

} // namespace contentgen::synth
