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
constexpr int kControl = 16; // samples between updates of pitch and filter

// Removes the step discontinuity of a naive saw or pulse around the phase wrap.
inline float polyBlep(float t, float dt) {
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

inline float wrap(float phase) {
    return phase - std::floor(phase);
}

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
            v += polyBlep(phase, dt) - polyBlep(wrap(phase + 1.0f - width), dt);
            break;
        case Wave::Noise:
            v = noise.next();
            break;
        case Wave::Fm:
            v = std::sin(kTwoPi * phase + index * std::sin(kTwoPi * modPhase));
            modPhase = wrap(modPhase + dt * ratio);
            break;
        }
        phase += dt;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return v;
    }
};

// Topology-preserving state-variable filter.
struct Svf {
    float ic1 = 0, ic2 = 0, a1 = 1, a2 = 0, a3 = 0, k = 2;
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
        out = a * (out + x - last);
        last = x;
        return out;
    }
};

inline float saturate(float x, float drive) {
    if (drive <= 0)
        return x;
    const float g = 1.0f + 3.0f * drive;
    return std::tanh(g * x) / std::tanh(g);
}

inline void panGains(float pan, float& l, float& r) {
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * kPi * 0.25f;
    l = std::cos(angle);
    r = std::sin(angle);
}

} // namespace

Bus::Bus(std::size_t frames) : left(frames), right(frames), reverbSend(frames), echoSend(frames) {}

void Bus::reset(std::size_t frames) {
    for (std::vector<float>* v : {&left, &right, &reverbSend, &echoSend})
        v->assign(frames, 0.0f);
}

void renderNote(Bus& bus, const Patch& p, const Note& n, std::uint32_t seed) {
    const std::size_t frames = bus.frames();
    const std::size_t first = static_cast<std::size_t>(std::max(0.0, n.start) * kRate);
    if (first >= frames || n.length <= 0)
        return;
    const float release = std::max(p.release, 0.004f);
    const std::size_t held = std::max<std::size_t>(1, static_cast<std::size_t>(n.length * kRate));
    const std::size_t tail = static_cast<std::size_t>(release * 2.0f * kRate);
    const std::size_t count = std::min(frames - first, held + tail);
    const float attackStep = p.attack > 0 ? 1.0f / (p.attack * kRate) : 1.0f;
    const float decayCoef = std::exp(-3.0f / (std::max(p.decay, 0.002f) * kRate));
    const float releaseCoef = std::exp(-3.0f / (release * kRate));
    float panL, panR;
    panGains(p.pan, panL, panR);
    const float amp = p.gain * n.velocity;

    Noise noise{seed | 1u};
    Osc osc, osc2, sub;
    osc2.phase = 0.37f;
    Svf filter;
    OnePoleHigh high;
    if (p.highpass > 0)
        high.set(p.highpass);
    const float detuneRatio = std::exp2(p.detune / 1200.0f);
    float env = 0, dt = n.freq / kRate, index = p.index;
    bool attacking = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % kControl == 0) {
            const float t = static_cast<float>(i) / kRate;
            float freq = n.freq;
            if (n.glideFrom > 0 && p.glide > 0)
                freq *= std::pow(n.glideFrom / n.freq, std::exp(-3.0f * t / p.glide));
            if (p.vibDepth > 0 && t > p.vibDelay) {
                const float fade = std::min(1.0f, (t - p.vibDelay) / 0.25f);
                freq *= std::exp2(p.vibDepth * fade * std::sin(kTwoPi * p.vibRate * t) / 12.0f);
            }
            dt = std::min(freq / kRate, 0.45f);
            if (p.cutoff > 0) {
                float fc = p.cutoff;
                if (p.keyTrack > 0)
                    fc *= std::pow(freq / 261.6f, p.keyTrack);
                fc += p.filterEnv * n.velocity * std::exp(-t / std::max(p.filterDecay, 0.005f));
                filter.set(fc, p.resonance);
            }
            if (p.indexDecay > 0)
                index = p.index * (0.25f + 0.75f * std::exp(-t / p.indexDecay));
        }
        float v = osc.sample(p.wave, dt, p.width, p.ratio, index, noise);
        if (p.detune > 0)
            v = 0.6f * (v + osc2.sample(p.wave, dt * detuneRatio, p.width, p.ratio, index, noise));
        if (p.sub > 0)
            v += p.sub * sub.sample(Wave::Sine, dt * 0.5f, 0.5f, 1, 0, noise);
        if (p.cutoff > 0)
            v = filter.low(v);
        if (p.highpass > 0)
            v = high.run(v);
        v = saturate(v, p.drive);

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
        bus.left[at] += s * panL;
        bus.right[at] += s * panR;
        bus.reverbSend[at] += s * p.reverb;
        bus.echoSend[at] += s * p.echo;
    }
}

bool knownPiece(char piece) {
    return std::string("kspohcrtminz").find(piece) != std::string::npos;
}

float piecePan(char piece) {
    switch (piece) {
    case 'h':
    case 'o':
        return 0.3f;
    case 'c':
        return -0.35f;
    case 'r':
        return 0.35f;
    case 't':
        return -0.3f;
    case 'i':
        return 0.3f;
    case 'n':
        return -0.15f;
    case 'z':
        return 0.4f;
    default:
        return 0.0f;
    }
}

namespace {

// Six square waves at inharmonic ratios: the metallic body of hats and cymbals.
float metal(float t, float base) {
    static const float ratios[6] = {1.0f, 1.4471f, 1.6170f, 1.9265f, 2.5028f, 2.6637f};
    float v = 0;
    for (float r : ratios)
        v += wrap(t * base * r) < 0.5f ? 1.0f : -1.0f;
    return v / 6.0f;
}

} // namespace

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
    std::vector<float> out(static_cast<std::size_t>(std::clamp(seconds, 0.01f, 4.0f) * kRate));
    Svf svf;
    OnePoleHigh high;
    float phase = 0, phase2 = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = 0;
        switch (piece) {
        case 'k': {
            const float f = kit.kick + kit.kick * 3.0f * std::exp(-t / 0.03f);
            phase = wrap(phase + f / kRate);
            v = std::sin(kTwoPi * phase) * std::exp(-t / kit.kickDecay) *
                std::min(1.0f, t / 0.001f);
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
            phase2 = wrap(phase2 + kit.snare * 1.52f / kRate);
            const float tone = (std::sin(kTwoPi * phase) + 0.5f * std::sin(kTwoPi * phase2)) *
                               std::exp(-t / 0.05f);
            const float rattle = high.run(noise.next()) * std::exp(-t / 0.12f);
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
            const float decay = piece == 'h'   ? kit.hatDecay
                                : piece == 'o' ? 0.18f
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
    for (std::size_t i = 0; i < n; ++i)
        out[i] *= scale * std::min(1.0f, static_cast<float>(n - i) / 64.0f);
    return out;
}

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

void applyEcho(Bus& bus, double seconds, float feedback, float level) {
    const std::size_t delay = std::max<std::size_t>(1, static_cast<std::size_t>(seconds * kRate));
    std::vector<float> lineL(delay), lineR(delay);
    float damp = 0;
    const float dampCoef = std::exp(-kTwoPi * 3500.0f / kRate);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < bus.frames(); ++i) {
        const float l = lineL[pos], r = lineR[pos];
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
    static const int combLengths[6] = {1116, 1188, 1277, 1356, 1422, 1491};
    static const int allpassLengths[2] = {556, 441};
    const float scale = static_cast<float>(kRate) / 44100.0f;
    Comb combs[2][6];
    Allpass passes[2][2];
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 6; ++i)
            combs[c][i].buf.assign(static_cast<std::size_t>((combLengths[i] + 23 * c) * scale), 0);
        for (int i = 0; i < 2; ++i)
            passes[c][i].buf.assign(static_cast<std::size_t>((allpassLengths[i] + 23 * c) * scale),
                                    0);
    }
    const float feedback = 0.7f + 0.28f * std::clamp(size, 0.0f, 1.0f);
    const float d = std::clamp(damp, 0.0f, 1.0f) * 0.4f;
    for (std::size_t i = 0; i < bus.frames(); ++i) {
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

void applyLowpass(Bus& bus, float cutoff) {
    Svf left, right;
    left.set(cutoff, 0.2f);
    right.set(cutoff, 0.2f);
    for (std::size_t i = 0; i < bus.frames(); ++i) {
        bus.left[i] = left.low(bus.left[i]);
        bus.right[i] = right.low(bus.right[i]);
    }
}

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
            const std::size_t other = secondPass - (introFrames - i);
            l = l * (1 - w) + bus.left[other] * w;
            r = r * (1 - w) + bus.right[other] * w;
        }
        mixed[2 * i] = l;
        mixed[2 * i + 1] = r;
    }
    double sum = 0;
    float peak = 0;
    for (float v : mixed) {
        sum += static_cast<double>(v) * v;
        peak = std::max(peak, std::fabs(v));
    }
    const double rms = std::sqrt(sum / std::max<std::size_t>(1, mixed.size()));
    const float gain =
        rms > 0 ? static_cast<float>(std::min(0.16 / rms, 1.1 / std::max(peak, 1e-6f))) : 0.0f;
    std::vector<std::int16_t> pcm(mixed.size());
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        float v = mixed[i] * gain;
        const float a = std::fabs(v);
        if (a > 0.6f)
            v = std::copysign(0.6f + 0.38f * std::tanh((a - 0.6f) / 0.38f), v);
        pcm[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
    }
    return pcm;
}

void renderLayer(std::vector<float>& mix, const Layer& layer, std::uint32_t seed) {
    for (int r = 0; r < std::max(1, layer.repeat); ++r) {
        Noise noise{(seed + static_cast<std::uint32_t>(r) * 7919u) | 1u};
        const float drift = std::pow(layer.drift > 0 ? layer.drift : 1.0f, static_cast<float>(r));
        const std::size_t first =
            static_cast<std::size_t>(std::max(0.0f, layer.start + r * layer.every) * kRate);
        if (first >= mix.size())
            return;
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
            if (layer.am > 0)
                env *= 0.55f + 0.45f * std::sin(kTwoPi * layer.am * t);
            env *= std::min(1.0f, static_cast<float>(count - i) / (0.004f * kRate));
            mix[first + i] += v * env * layer.gain;
        }
    }
}

} // namespace contentgen::synth
