// Sound effects from the recipes in assets/audio/sounds.txt and music tracks from the notation
// in assets/audio/music.txt, synthesised into WAV files at one rate: "audio/<name>.wav" (16-bit
// PCM, both channels alike) and "music/<name>.wav" (stereo MS ADPCM, a quarter of the size).
// Music tracks carry a "cue " chunk of two points that marks the loop region after the intro.
#include "engine/true_peak.h"
#include "generator.h"
#include "song.h"
#include "synth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace contentgen {
namespace {

using synth::kRate;

std::uint32_t hashName(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h ? h : 1u;
}

std::uint64_t hash64(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putId(std::vector<std::uint8_t>& out, const char (&id)[5]) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(id[i]));
}

// RIFF WAVE, 16-bit PCM (mono effects, stereo music), a 16-byte "fmt " chunk, "data", and a
// two-point "cue " chunk when a loop region is given. Every chunk is even-sized.
std::vector<std::uint8_t> wavFile(const std::vector<std::int16_t>& pcm, std::uint16_t channels,
                                  std::uint32_t loopBegin = 0, std::uint32_t loopEnd = 0) {
    const std::uint32_t rate = kRate;
    std::vector<std::uint8_t> out;
    const bool cue = loopEnd > loopBegin;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    const std::uint32_t riffSize = 4 + (8 + 16) + (8 + dataBytes) + (cue ? 8 + 52 : 0);
    out.reserve(8 + riffSize);
    putId(out, "RIFF");
    put32(out, riffSize);
    putId(out, "WAVE");
    putId(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, channels);
    put32(out, rate);                // frames per second
    put32(out, rate * 2 * channels); // bytes per second
    put16(out, 2 * channels);        // block align
    put16(out, 16);                  // bits per sample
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
    const std::size_t at = out.size();
    out.resize(at + dataBytes);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(pcm[i]);
        out[at + 2 * i] = static_cast<std::uint8_t>(v);
        out[at + 2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return out;
}

// RIFF WAVE in MS ADPCM (the stored music): the 50-byte "fmt " chunk with the standard
// predictor table, "fact" with the frame count, the two-point "cue " and "data".
std::vector<std::uint8_t> adpcmWavFile(const std::vector<std::int16_t>& pcm, std::uint16_t channels,
                                       std::uint32_t loopBegin, std::uint32_t loopEnd) {
    const std::uint32_t perBlock = kLoopBlock;
    const std::vector<std::uint8_t> blocks = synth::encodeMsAdpcm(pcm, channels, perBlock);
    const std::uint32_t blockAlign = 7u * channels + (perBlock - 2) * channels / 2;
    const std::uint32_t frames = static_cast<std::uint32_t>(blocks.size() / blockAlign * perBlock);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(blocks.size());
    const std::uint32_t pad = dataBytes & 1u;
    const std::uint32_t riffSize = 4 + (8 + 50) + (8 + 4) + (8 + 52) + (8 + dataBytes + pad);
    std::vector<std::uint8_t> out;
    out.reserve(8 + riffSize);
    putId(out, "RIFF");
    put32(out, riffSize);
    putId(out, "WAVE");
    putId(out, "fmt ");
    put32(out, 50);
    put16(out, 2); // MS ADPCM
    put16(out, channels);
    put32(out, kRate);
    put32(out, kRate * blockAlign / perBlock);
    put16(out, blockAlign);
    put16(out, 4);  // bits per sample
    put16(out, 32); // extra bytes
    put16(out, perBlock);
    put16(out, 7);
    for (const auto& pair : synth::kAdpcmCoefficients) {
        put16(out, static_cast<std::uint16_t>(pair[0]));
        put16(out, static_cast<std::uint16_t>(pair[1]));
    }
    putId(out, "fact");
    put32(out, 4);
    put32(out, frames);
    putId(out, "cue ");
    put32(out, 52);
    put32(out, 2);
    const std::uint32_t offsets[2] = {loopBegin, loopEnd};
    for (std::uint32_t i = 0; i < 2; ++i) {
        put32(out, i + 1);
        put32(out, offsets[i]);
        putId(out, "data");
        put32(out, 0);
        put32(out, 0);
        put32(out, offsets[i]);
    }
    putId(out, "data");
    put32(out, dataBytes);
    out.insert(out.end(), blocks.begin(), blocks.end());
    if (pad)
        out.push_back(0);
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

bool toNumber(const std::string& text, double& value) {
    try {
        std::size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

bool toNumbers(const std::string& text, float* values, int n) {
    const std::vector<std::string> parts = split(text, ':');
    if (parts.empty() || static_cast<int>(parts.size()) > n)
        return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        double v = 0;
        if (!toNumber(parts[i], v))
            return false;
        values[i] = static_cast<float>(v);
    }
    return true;
}

// "wave from[>to] gain key=value..."
bool parseLayer(const std::string& text, synth::Layer& layer, std::string& error) {
    const std::vector<std::string> w = splitWords(text);
    if (w.size() < 3) {
        error = "a layer needs a wave, a frequency and a gain";
        return false;
    }
    static const std::map<std::string, synth::Wave> waves = {
        {"sine", synth::Wave::Sine},   {"tri", synth::Wave::Tri},
        {"saw", synth::Wave::Saw},     {"square", synth::Wave::Pulse},
        {"pulse", synth::Wave::Pulse}, {"noise", synth::Wave::Noise},
        {"fm", synth::Wave::Fm},
    };
    const auto wave = waves.find(w[0]);
    if (wave == waves.end()) {
        error = "unknown wave " + w[0];
        return false;
    }
    layer.wave = wave->second;
    const std::vector<std::string> freqs = split(w[1], '>');
    double f0 = 0, f1 = 0, gain = 0;
    if (freqs.empty() || !toNumber(freqs[0], f0) ||
        !toNumber(freqs.size() > 1 ? freqs[1] : freqs[0], f1) || !toNumber(w[2], gain)) {
        error = "bad number in " + text;
        return false;
    }
    layer.f0 = f0 > 0 ? static_cast<float>(f0) : 1.0f;
    layer.f1 = f1 > 0 ? static_cast<float>(f1) : layer.f0;
    layer.gain = static_cast<float>(gain);
    static const std::map<std::string, float synth::Layer::*> keys = {
        {"a", &synth::Layer::attack},    {"d", &synth::Layer::decay},
        {"at", &synth::Layer::start},    {"len", &synth::Layer::length},
        {"am", &synth::Layer::am},       {"lp", &synth::Layer::lowpass},
        {"hp", &synth::Layer::highpass}, {"bp", &synth::Layer::bandpass},
        {"q", &synth::Layer::q},         {"w", &synth::Layer::width},
        {"drive", &synth::Layer::drive}, {"curve", &synth::Layer::curve},
    };
    for (std::size_t i = 3; i < w.size(); ++i) {
        const std::size_t eq = w[i].find('=');
        const std::string key = eq == std::string::npos ? w[i] : w[i].substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
        float v[3] = {0, 0, 0};
        bool ok = toNumbers(value, v, 3);
        if (ok && key == "fm") {
            layer.ratio = v[0];
            layer.index = v[1];
        } else if (ok && key == "vib") {
            layer.vib = v[0];
            layer.vibDepth = v[1];
        } else if (ok && key == "rep") {
            layer.repeat = static_cast<int>(std::clamp(v[0], 1.0f, 64.0f));
            layer.every = std::max(v[1], 0.005f);
            layer.drift = v[2];
        } else if (ok && keys.count(key)) {
            layer.*(keys.at(key)) = v[0];
        } else {
            ok = false;
        }
        if (!ok) {
            error = "bad option " + w[i];
            return false;
        }
    }
    return true;
}

// Effects share one loudness: the loudest 50 ms of each, weighed as the ear does (K-weighted),
// reaches the same level over the music. A sound whose peaks stand too far over its body to get
// there stays quieter, its true peak (between samples too, as a converter puts it out) just under
// full scale, rather than have its peaks rounded off: that rasps. Hits that meet over the music
// are held under full scale by the mixer's limiter.
// The sound is written alike in both channels, 1 dB under that level: the mixer puts a stereo
// sound at the centre out whole on each side, where a mono one reaches each side at half, so
// the effects keep their lead over music mastered 5 dB louder.
// The render at the level it is written at, before it is rounded to 16 bits.
std::vector<float> effectAtLevel(const std::vector<float>& mix, float level) {
    constexpr double kFullest = 0.98, kTrim = 0.891;
    const double peak = truepeak::truePeak(mix.data(), mix.size(), 1);
    const std::size_t window = std::min<std::size_t>(kRate / 20, mix.size());
    double loudest = 0;
    for (double p : synth::kWeightedPower(mix.data(), mix.size(), 1, window, kRate / 400))
        loudest = std::max(loudest, p);
    const double measured = synth::loudnessOf(loudest);
    const double want = std::pow(10.0, (synth::kEffectLoudness - measured) / 20.0);
    const double gain =
        peak > 0 ? std::min(kFullest / peak, loudest > 0 ? want * kTrim : 1e9) * level : 0.0;
    std::vector<float> out(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<float>(mix[i] * gain);
    return out;
}

std::vector<std::int16_t> effectPcm(const std::vector<float>& sound) {
    std::vector<std::int16_t> pcm(2 * sound.size());
    for (std::size_t i = 0; i < sound.size(); ++i)
        pcm[2 * i] = pcm[2 * i + 1] = static_cast<std::int16_t>(std::lround(sound[i] * 32767.0));
    return pcm;
}

// The unrounded render: mono 32-bit floats, little-endian, no header.
std::vector<std::uint8_t> floatFile(const std::vector<float>& sound) {
    std::vector<std::uint8_t> out;
    out.reserve(4 * sound.size());
    for (float v : sound) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        put32(out, bits);
    }
    return out;
}

// "sfx name seconds [vol=level] [loop] | layer | layer ..."
bool makeEffect(const std::vector<std::string>& segments, const std::vector<std::string>& head,
                double seconds, bool unrounded, std::vector<std::uint8_t>& out,
                std::string& error) {
    const std::string& name = head[1];
    double level = 1;
    bool loop = false;
    for (std::size_t i = 3; i < head.size(); ++i) {
        if (head[i] == "loop") {
            loop = true;
            continue;
        }
        if (head[i].rfind("vol=", 0) != 0 || !toNumber(head[i].substr(4), level) || level <= 0 ||
            level > 1) {
            error = "bad option " + head[i];
            return false;
        }
    }
    const std::size_t frames = static_cast<std::size_t>(seconds * kRate);
    // A looping sound renders on past its end; that continuation is faded over its start, so
    // the jump from the end back to the start carries on as if unbroken.
    const std::size_t overlap = loop ? std::min<std::size_t>(frames / 2, kRate / 20) : 0;
    std::vector<float> mix(frames + overlap, 0.0f);
    if (frames == 0 || segments.size() < 2) {
        error = "empty sound";
        return false;
    }
    for (std::size_t i = 1; i < segments.size(); ++i) {
        synth::Layer layer;
        if (!parseLayer(segments[i], layer, error))
            return false;
        synth::renderLayer(mix, layer, hashName(name) + static_cast<std::uint32_t>(i) * 7919u);
    }
    // No DC or rumble, and the top lifted for the mixer; before the seam is made, so the filters
    // run on over it like the sound.
    synth::highpass(mix, 30.0f);
    synth::emphasiseTop(mix);
    for (std::size_t i = 0; i < overlap; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(overlap);
        mix[i] = mix[i] * w + mix[frames + i] * (1.0f - w);
    }
    mix.resize(frames);
    // A sound played once dies out to silence over its last 20 ms: the high-pass's tail and any
    // layer still sounding would otherwise stop on a step that ticks.
    if (!loop) {
        const std::size_t fade = std::min<std::size_t>(frames, kRate / 50);
        for (std::size_t i = 0; i < fade; ++i) {
            const double x = static_cast<double>(i) / static_cast<double>(fade);
            mix[frames - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(3.14159265358979 * x));
        }
    }
    const std::vector<float> sound = effectAtLevel(mix, static_cast<float>(level));
    out = unrounded ? floatFile(sound) : wavFile(effectPcm(sound), 2);
    return true;
}

// Every effect into the content tree, or with `unrounded` into `folder` as its render before
// rounding ("<name>.f32").
bool generateEffects(const Context& ctx, bool unrounded, const std::filesystem::path& folder) {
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
        if (segments.empty() || splitWords(segments[0]).empty())
            continue;
        const std::vector<std::string> head = splitWords(segments[0]);
        std::string error;
        std::vector<std::uint8_t> bytes;
        std::string relative;
        if (head.size() >= 3 && head[0] == "sfx") {
            double seconds = 0;
            if (!toNumber(head[2], seconds) || seconds <= 0 || seconds > 10)
                error = "bad length " + head[2];
            else if (makeEffect(segments, head, seconds, unrounded, bytes, error))
                relative = unrounded ? head[1] + ".f32" : "audio/" + head[1] + ".wav";
        } else {
            error = "expected sfx";
        }
        if (relative.empty() || !seen.insert(relative).second) {
            fail(source.string() + ":" + std::to_string(lineNumber) + ": " +
                 (error.empty() ? "duplicate " + relative : error));
            ok = false;
            continue;
        }
        if (unrounded) {
            std::ofstream file(folder / relative, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            if (!file) {
                fail("cannot write " + (folder / relative).string());
                ok = false;
            }
            continue;
        }
        ok = writeOutput(ctx, relative, bytes) && ok;
    }
    return ok;
}

// Bump when the synthesiser or the notation changes how a track sounds: tracks rendered before
// are then rendered again.
constexpr const char* kSynthVersion = "synth-10";

// Rendering is the slow part of the generator, so a track is rendered only when its text (or the
// synthesiser) changed: a stamp in the build folder keeps the hash of the text its file was
// rendered from.
bool generateMusic(const Context& ctx) {
    const std::filesystem::path source = ctx.assets / "audio" / "music.txt";
    std::string text, error;
    std::vector<SongSource> songs;
    if (!readSource(source, text))
        return false;
    if (!splitSongs(text, songs, error)) {
        fail(source.string() + ": " + error);
        return false;
    }
    const std::filesystem::path stamps = ctx.out.parent_path() / "content-cache" / "music";
    std::error_code ec;
    std::filesystem::create_directories(stamps, ec);
    std::filesystem::create_directories(ctx.out / "music", ec);
    struct Job {
        const SongSource* song;
        std::string relative, key;
        std::filesystem::path stamp;
    };
    std::vector<Job> jobs;
    std::set<std::string> seen;
    bool ok = true;
    for (const SongSource& song : songs) {
        if (!seen.insert(song.name).second) {
            fail(source.string() + ": duplicate track " + song.name);
            ok = false;
            continue;
        }
        char key[17];
        std::snprintf(key, sizeof key, "%016llx",
                      static_cast<unsigned long long>(hash64(kSynthVersion + song.text)));
        const std::string relative = "music/" + song.name + ".wav";
        const std::filesystem::path stamp = stamps / (song.name + ".hash");
        std::string stamped;
        if (std::filesystem::file_size(ctx.out / relative, ec) > 0 && !ec &&
            std::filesystem::exists(stamp, ec) && readSource(stamp, stamped) && stamped == key)
            continue;
        jobs.push_back({&song, relative, key, stamp});
    }
    // Tracks render and land independently, so they share the processors; each thread keeps one
    // bus of several minutes of audio, which bounds how many run at once.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> allWritten{true};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < jobs.size();) {
            const Job& job = jobs[i];
            RenderedSong rendered;
            std::string error;
            if (!renderSong(*job.song, rendered, error)) {
                fail(source.string() + ": track " + job.song->name + ": " + error);
                allWritten = false;
                continue;
            }
            if (!writeOutput(ctx, job.relative,
                             adpcmWavFile(rendered.pcm, 2, rendered.loopBegin, rendered.loopEnd))) {
                allWritten = false;
                continue;
            }
            // A stamp that fails to land only costs the next run a render.
            std::ofstream(job.stamp, std::ios::binary | std::ios::trunc) << job.key;
        }
    };
    const std::size_t threads =
        std::min<std::size_t>({jobs.size(), std::max(1u, std::thread::hardware_concurrency()), 4});
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    return ok && allWritten;
}

bool generateAudio(const Context& ctx) {
    const bool effects = generateEffects(ctx, false, {});
    return generateMusic(ctx) && effects;
}

const StepRegistration registration("audio", OrderAudio, generateAudio);

} // namespace

bool writeUnroundedEffects(const std::filesystem::path& assets,
                           const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return generateEffects(Context{assets, folder, folder}, true, folder);
}

} // namespace contentgen
