// Sound effects and music tracks, synthesised from the short recipes in assets/audio/sounds.txt
// into 16-bit PCM WAV files: "audio/<name>.wav" and "music/<name>.wav". Music tracks carry a
// "cue " chunk of two points that marks the loop region after the intro.
#include "generator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace contentgen {
namespace {

constexpr std::uint32_t kEffectRate = 22050;
constexpr std::uint32_t kMusicRate = 12000;
constexpr double kPi = 3.14159265358979323846;

// Deterministic noise: the same recipe gives the same bytes on every run.
struct Noise {
    std::uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483647.5 - 1.0;
    }
};

std::uint32_t hashName(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h ? h : 1u;
}

double oscillator(const std::string& wave, double phase, Noise& noise) {
    const double frac = phase - std::floor(phase);
    if (wave == "sine")
        return std::sin(2.0 * kPi * frac);
    if (wave == "square")
        return frac < 0.5 ? 1.0 : -1.0;
    if (wave == "saw")
        return 2.0 * frac - 1.0;
    if (wave == "tri")
        return frac < 0.5 ? 4.0 * frac - 1.0 : 3.0 - 4.0 * frac;
    return noise.next();
}

bool knownWave(const std::string& wave) {
    return wave == "sine" || wave == "square" || wave == "saw" || wave == "tri" || wave == "noise";
}

// One sound source: a wave gliding exponentially from f0 to f1 over its length, shaped by a
// linear attack and an exponential decay (decay 0 holds the level), optionally tremolo (am) and
// a one-pole low-pass (lp, noise rumbles).
struct Layer {
    std::string wave;
    double f0 = 440, f1 = 440, gain = 1, attack = 0.003, decay = 0, start = 0, length = -1;
    double am = 0, lp = 0;
};

void renderLayer(std::vector<double>& mix, std::uint32_t rate, const Layer& layer,
                 std::uint32_t seed) {
    Noise noise{seed};
    const std::size_t first = static_cast<std::size_t>(layer.start * rate);
    if (first >= mix.size())
        return;
    const double seconds =
        layer.length > 0 ? layer.length : static_cast<double>(mix.size() - first) / rate;
    const std::size_t count =
        std::min(mix.size() - first, static_cast<std::size_t>(seconds * rate));
    double phase = 0, filtered = 0;
    const double alpha = layer.lp > 0 ? 1.0 - std::exp(-2.0 * kPi * layer.lp / rate) : 1.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double progress = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
        const double freq = layer.f0 * std::pow(layer.f1 / layer.f0, progress);
        double value = oscillator(layer.wave, phase, noise);
        phase += freq / rate;
        if (layer.lp > 0) {
            filtered += alpha * (value - filtered);
            value = filtered * 2.0;
        }
        double env = layer.attack > 0 ? std::min(1.0, t / layer.attack) : 1.0;
        if (layer.decay > 0)
            env *= std::exp(-t / layer.decay);
        if (layer.am > 0)
            env *= 0.55 + 0.45 * std::sin(2.0 * kPi * layer.am * t);
        // A short fade at the layer's end keeps it from clicking off.
        const double tail = static_cast<double>(count - i) / rate;
        env *= std::min(1.0, tail / 0.004);
        mix[first + i] += value * env * layer.gain;
    }
}

std::vector<std::int16_t> toPcm(const std::vector<double>& mix, double peakTarget) {
    double peak = 0;
    for (double v : mix)
        peak = std::max(peak, std::fabs(v));
    const double scale = peak > 0 ? peakTarget / peak : 0.0;
    std::vector<std::int16_t> pcm(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        pcm[i] =
            static_cast<std::int16_t>(std::lround(std::clamp(mix[i] * scale, -1.0, 1.0) * 32767));
    return pcm;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putId(std::vector<std::uint8_t>& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

// RIFF WAVE, mono 16-bit PCM, a 16-byte "fmt " chunk, "data", and a two-point "cue " chunk when
// a loop region is given. Every chunk is even-sized.
std::vector<std::uint8_t> wavFile(const std::vector<std::int16_t>& pcm, std::uint32_t rate,
                                  std::uint32_t loopBegin = 0, std::uint32_t loopEnd = 0) {
    std::vector<std::uint8_t> out;
    const bool cue = loopEnd > loopBegin;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    const std::uint32_t riffSize = 4 + (8 + 16) + (8 + dataBytes) + (cue ? 8 + 52 : 0);
    putId(out, "RIFF");
    put32(out, riffSize);
    putId(out, "WAVE");
    putId(out, "fmt ");
    put32(out, 16);
    put16(out, 1);        // PCM
    put16(out, 1);        // mono
    put32(out, rate);     // samples per second
    put32(out, rate * 2); // bytes per second
    put16(out, 2);        // block align
    put16(out, 16);       // bits per sample
    if (cue) {
        putId(out, "cue ");
        put32(out, 52);
        put32(out, 2);
        const std::uint32_t offsets[2] = {loopBegin, loopEnd};
        for (std::uint32_t i = 0; i < 2; ++i) {
            put32(out, i + 1);      // id
            put32(out, offsets[i]); // position
            putId(out, "data");     // chunk id
            put32(out, 0);          // chunk start
            put32(out, 0);          // block start
            put32(out, offsets[i]); // sample offset
        }
    }
    putId(out, "data");
    put32(out, dataBytes);
    for (std::int16_t s : pcm)
        put16(out, static_cast<std::uint16_t>(s));
    return out;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

bool toNumber(const std::string& text, double& value) {
    try {
        std::size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// "wave from[>to] gain key=value..."
bool parseLayer(const std::string& text, Layer& layer, std::string& error) {
    const std::vector<std::string> w = words(text);
    if (w.size() < 3) {
        error = "a layer needs a wave, a frequency and a gain";
        return false;
    }
    layer.wave = w[0];
    if (!knownWave(layer.wave)) {
        error = "unknown wave " + layer.wave;
        return false;
    }
    const std::vector<std::string> freqs = split(w[1], '>');
    if (freqs.empty() || !toNumber(freqs[0], layer.f0) ||
        !toNumber(freqs.size() > 1 ? freqs[1] : freqs[0], layer.f1) ||
        !toNumber(w[2], layer.gain)) {
        error = "bad number in " + text;
        return false;
    }
    if (layer.f0 <= 0)
        layer.f0 = layer.f1 = 1;
    for (std::size_t i = 3; i < w.size(); ++i) {
        const std::size_t eq = w[i].find('=');
        double v = 0;
        if (eq == std::string::npos || !toNumber(w[i].substr(eq + 1), v)) {
            error = "bad option " + w[i];
            return false;
        }
        const std::string key = w[i].substr(0, eq);
        if (key == "a")
            layer.attack = v;
        else if (key == "d")
            layer.decay = v;
        else if (key == "at")
            layer.start = v;
        else if (key == "len")
            layer.length = v;
        else if (key == "am")
            layer.am = v;
        else if (key == "lp")
            layer.lp = v;
        else {
            error = "unknown option " + key;
            return false;
        }
    }
    return true;
}

// "sfx name seconds [loop] | layer | layer ..."
bool makeEffect(const std::vector<std::string>& segments, const std::string& name, double seconds,
                std::vector<std::uint8_t>& out, std::string& error) {
    std::vector<double> mix(static_cast<std::size_t>(seconds * kEffectRate), 0.0);
    if (mix.empty()) {
        error = "empty sound";
        return false;
    }
    for (std::size_t i = 1; i < segments.size(); ++i) {
        Layer layer;
        if (!parseLayer(segments[i], layer, error))
            return false;
        renderLayer(mix, kEffectRate, layer,
                    hashName(name) + static_cast<std::uint32_t>(i) * 7919u);
    }
    out = wavFile(toPcm(mix, 0.8), kEffectRate);
    return true;
}

// "music name bpm=.. root=.. prog=0m,5m,7 lead=square bass=saw drums=1 pad=0"
// One intro bar on the first chord, then one bar per chord of the progression; the loop region
// covers the progression, so the intro is heard once.
bool makeMusic(const std::string& head, const std::string& name, std::vector<std::uint8_t>& out,
               std::string& error) {
    double bpm = 120, root = 110, drums = 1, pad = 0, arp = 1;
    std::string lead = "square", bass = "saw";
    std::vector<std::pair<int, bool>> chords; // semitones from root, minor
    const std::vector<std::string> w = words(head);
    for (std::size_t i = 2; i < w.size(); ++i) {
        const std::size_t eq = w[i].find('=');
        if (eq == std::string::npos) {
            error = "bad option " + w[i];
            return false;
        }
        const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
        double number = 0;
        if (key == "lead" || key == "bass") {
            if (!knownWave(value)) {
                error = "unknown wave " + value;
                return false;
            }
            (key == "lead" ? lead : bass) = value;
        } else if (key == "prog") {
            for (std::string chord : split(value, ',')) {
                const bool minor = !chord.empty() && chord.back() == 'm';
                if (minor)
                    chord.pop_back();
                if (!toNumber(chord, number)) {
                    error = "bad chord " + chord;
                    return false;
                }
                chords.push_back({static_cast<int>(number), minor});
            }
        } else if (!toNumber(value, number)) {
            error = "bad number " + w[i];
            return false;
        } else if (key == "bpm") {
            bpm = number;
        } else if (key == "root") {
            root = number;
        } else if (key == "drums") {
            drums = number;
        } else if (key == "pad") {
            pad = number;
        } else if (key == "arp") {
            arp = number;
        } else {
            error = "unknown option " + key;
            return false;
        }
    }
    if (chords.empty() || bpm < 40) {
        error = "music needs a progression and a tempo";
        return false;
    }
    const double beat = 60.0 / bpm, bar = 4 * beat;
    const std::size_t introFrames = static_cast<std::size_t>(bar * kMusicRate);
    const std::size_t barFrames = introFrames;
    std::vector<double> mix(introFrames + barFrames * chords.size(), 0.0);
    const std::uint32_t seed = hashName(name);
    auto hz = [&](double semis) { return root * std::pow(2.0, semis / 12.0); };
    auto note = [&](const std::string& wave, double freq, double gain, double at, double len,
                    double decay, std::uint32_t salt, double toFreq = 0) {
        Layer l;
        l.wave = wave;
        l.f0 = freq;
        l.f1 = toFreq > 0 ? toFreq : freq;
        l.gain = gain;
        l.attack = 0.004;
        l.decay = decay;
        l.start = at;
        l.length = len;
        renderLayer(mix, kMusicRate, l, seed + salt);
    };
    auto drumBar = [&](double at, std::uint32_t salt, bool full) {
        for (int b = 0; b < 4; ++b) {
            const double t = at + b * beat;
            if (full && (b % 2 == 0))
                note("sine", 150, 0.7, t, 0.14, 0.05, salt, 45); // kick
            if (full && (b % 2 == 1))
                note("noise", 1, 0.25, t, 0.12, 0.04, salt + b);             // snare
            note("noise", 1, 0.08, t + beat / 2, 0.03, 0.01, salt + 10 + b); // hat
        }
    };
    // Intro: the first chord held, hats only.
    {
        const auto [semi, minor] = chords[0];
        note(bass, hz(semi - 12), 0.3, 0, bar, 0, 1);
        note("sine", hz(semi + (minor ? 3 : 4)), 0.12, 0, bar, 0, 2);
        if (drums > 0)
            drumBar(0, 100, false);
    }
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const auto [semi, minor] = chords[c];
        const double at = bar + c * bar;
        const std::uint32_t salt = 1000 + static_cast<std::uint32_t>(c) * 97;
        const int tones[4] = {0, minor ? 3 : 4, 7, 12};
        for (int e = 0; e < 8; ++e) // bass eighths, root and octave
            note(bass, hz(semi - 12 + (e % 2 ? 12 : 0)), 0.28, at + e * beat / 2, beat / 2, 0.12,
                 salt);
        if (arp > 0)
            for (int s = 0; s < 16; ++s) // sixteenth arpeggio
                note(lead, hz(semi + 12 + tones[s % 4]), 0.14, at + s * beat / 4, beat / 4, 0.06,
                     salt);
        if (pad > 0)
            for (int k = 0; k < 3; ++k)
                note("sine", hz(semi + tones[k]), 0.1, at, bar, 0, salt);
        if (drums > 0)
            drumBar(at, salt + 50, true);
    }
    out = wavFile(toPcm(mix, 0.7), kMusicRate, static_cast<std::uint32_t>(introFrames),
                  static_cast<std::uint32_t>(mix.size()));
    return true;
}

bool generateAudio(const Context& ctx) {
    const std::filesystem::path source = ctx.assets / "audio" / "sounds.txt";
    std::string text;
    if (!readSource(source, text))
        return false;
    std::set<std::string> seen;
    bool ok = true;
    int lineNumber = 0;
    for (const std::string& raw : split(text, '\n')) {
        ++lineNumber;
        const std::string line = raw.substr(0, raw.find('#'));
        const std::vector<std::string> segments = split(line, '|');
        if (segments.empty() || words(segments[0]).empty())
            continue;
        const std::vector<std::string> head = words(segments[0]);
        std::string error;
        std::vector<std::uint8_t> bytes;
        std::string relative;
        if (head.size() >= 3 && head[0] == "sfx") {
            double seconds = 0;
            if (!toNumber(head[2], seconds) || seconds <= 0 || seconds > 10)
                error = "bad length " + head[2];
            else if (makeEffect(segments, head[1], seconds, bytes, error))
                relative = "audio/" + head[1] + ".wav";
        } else if (head.size() >= 2 && head[0] == "music") {
            if (segments.size() != 1)
                error = "music takes no layers";
            else if (makeMusic(segments[0], head[1], bytes, error))
                relative = "music/" + head[1] + ".wav";
        } else {
            error = "expected sfx or music";
        }
        if (relative.empty() || !seen.insert(relative).second) {
            fail(source.string() + ":" + std::to_string(lineNumber) + ": " +
                 (error.empty() ? "duplicate " + relative : error));
            ok = false;
            continue;
        }
        ok = writeOutput(ctx, relative, bytes) && ok;
    }
    return ok;
}

const StepRegistration registration("audio", OrderAudio, generateAudio);

} // namespace
} // namespace contentgen
