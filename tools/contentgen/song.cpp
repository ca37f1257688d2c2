// Reads the music notation into timed notes and drum hits, then renders the intro once and the
// loop twice: the file keeps the intro and the second pass of the loop, whose start already
// carries the echo and reverb of the loop's end, so the jump from the end back to the loop start
// is seamless.
#include "song.h"

#include "generator.h"

#include "synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace contentgen {
namespace {

using synth::kRate;

// root and bass are pitch classes 0..11 counted from c; tones are semitones above the root, and a
// ninth is stored as 14.
struct Chord {
    int root = -1; // pitch class; -1: no chord
    int bass = -1; // slash bass pitch class
    std::vector<int> tones;
};

// One part of a section, kept as raw words: notes, steps and pattern names are checked when the
// section is rendered, and lineNumber lets those late errors name their place in the text.
struct Line {
    std::string kind; // mel, comp, drums
    std::string inst;
    float gain = 1;
    std::vector<std::string> tokens;
    int lineNumber = 0;
};

struct Section {
    std::vector<std::vector<Chord>> bars;
    // Keyed "mel:<inst>", "comp:<inst>" or "drums", so a second line of the same kind and
    // instrument replaces the first. The key order is also the order of rendering, which fixes the
    // numbers drawn from the shared seed.
    std::map<std::string, Line> lines;
    // In semitones: melodies move by the full amount, comp parts by its pitch class alone, drums
    // not at all.
    int shift = 0;
};

struct Instrument {
    synth::Patch patch;
    float gate = 0.9f;
};

struct Song {
    double tempo = 120;
    int beats = 4;
    float swing = 0;
    synth::Kit kit;
    float reverbLevel = 0.25f, reverbSize = 0.5f, reverbDamp = 0.5f;
    // Zero sixteenths switch the echo off, as a zero reverbLevel does for the reverb and a zero
    // lowpass for the filter.
    float echoSixteenths = 0, echoFeedback = 0.3f, echoLevel = 0.5f;
    float lowpass = 0;
    std::map<std::string, Instrument> instruments;
    std::map<std::string, std::map<char, std::string>> patterns;
    std::map<std::string, Section> sections;
    std::vector<std::string> intro, loop;
};

// FNV-1a over the bytes, so it is repeatable; it seeds songs and drum pieces from their names. A
// result of 0 is replaced by 1.
std::uint32_t hashText(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h ? h : 1u;
}

// A comment starts with "#" at the start of a line or after a space; "#" inside a word is a sharp.
std::string stripComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]))))
            return line.substr(0, i);
    return line;
}

// The whole text must be one finite number: "3x", "nan" and "1e99" fail. value may have been
// overwritten even then.
bool number(const std::string& text, float& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// "a:b:c" into up to n numbers.
bool numbers(const std::string& text, float* values, int n) {
    std::istringstream in(text);
    std::string part;
    int i = 0;
    // Fewer than n parts are fine, and the entries without a part keep what the caller put there.
    // More than n parts, or an empty part as in "1::2", fail.
    while (std::getline(in, part, ':')) {
        if (i >= n || !number(part, values[i]))
            return false;
        ++i;
    }
    return i > 0;
}

int pitchClass(char letter) {
    static const int classes[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return lower >= 'a' && lower <= 'g' ? classes[lower - 'a'] : -1;
}

bool parseChord(const std::string& token, Chord& chord) {
    chord = Chord{};
    // "x" stands for no harmony: root stays -1 and comp is silent there.
    if (token == "x")
        return true;
    std::size_t i = 0;
    chord.root = pitchClass(token[0]);
    if (chord.root < 0 || !std::isupper(static_cast<unsigned char>(token[0])))
        return false;
    ++i;
    if (i < token.size() && (token[i] == '#' || token[i] == 'b')) {
        // Adding 11 and wrapping goes one semitone down without a negative value: Cb gives 11.
        chord.root = (chord.root + (token[i] == '#' ? 1 : 11)) % 12;
        ++i;
    }
    const std::size_t slash = token.find('/', i);
    // What stands between the root and the slash names the chord type. "Bbm7/F" gives root 10,
    // type "m7" with tones 0, 3, 7, 10, and bass 5.
    const std::string quality =
        token.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
    static const std::map<std::string, std::vector<int>> qualities = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},
        {"7", {0, 4, 7, 10}},     {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}},  {"dim", {0, 3, 6}},
        {"aug", {0, 4, 8}},       {"sus2", {0, 2, 7}},
        {"sus4", {0, 5, 7}},      {"5", {0, 7}},
        {"add9", {0, 4, 7, 14}},  {"madd9", {0, 3, 7, 14}},
        {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},
        {"9", {0, 4, 7, 10, 14}}, {"m9", {0, 3, 7, 10, 14}},
        {"dim7", {0, 3, 6, 9}},   {"m7b5", {0, 3, 6, 10}},
        {"7sus4", {0, 5, 7, 10}}, {"maj9", {0, 4, 7, 11, 14}},
    };
    const auto q = qualities.find(quality);
    if (q == qualities.end())
        return false;
    chord.tones = q->second;
    if (slash != std::string::npos) {
        const std::string bass = token.substr(slash + 1);
        if (bass.empty() || pitchClass(bass[0]) < 0 || bass.size() > 2)
            return false;
        chord.bass = pitchClass(bass[0]);
        if (bass.size() == 2) {
            if (bass[1] != '#' && bass[1] != 'b')
                return false;
            chord.bass = (chord.bass + (bass[1] == '#' ? 1 : 11)) % 12;
        }
    }
    return true;
}

// Groups "|"-separated tokens into bars.
std::vector<std::vector<std::string>> bars(const std::vector<std::string>& tokens) {
    // Begins with one open bar and opens another at each "|". A last bar left empty is dropped, so
    // "a b | c |" is two bars, while an empty bar elsewhere stays and counts.
    std::vector<std::vector<std::string>> out(1);
    for (const std::string& t : tokens) {
        if (t == "|") {
            out.emplace_back();
            continue;
        }
        out.back().push_back(t);
    }
    if (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

bool setWave(const std::string& name, synth::Wave& wave) {
    static const std::map<std::string, synth::Wave> waves = {
        {"sine", synth::Wave::Sine},   {"tri", synth::Wave::Tri},     {"saw", synth::Wave::Saw},
        {"pulse", synth::Wave::Pulse}, {"noise", synth::Wave::Noise}, {"fm", synth::Wave::Fm},
    };
    const auto w = waves.find(name);
    if (w == waves.end())
        return false;
    wave = w->second;
    return true;
}

bool parseInstrument(const std::vector<std::string>& w, Instrument& inst, std::string& error) {
    synth::Patch& p = inst.patch;
    if (w.size() < 3 || !setWave(w[2], p.wave)) {
        error = "inst needs a name and a wave (sine tri saw pulse noise fm)";
        return false;
    }
    for (std::size_t i = 3; i < w.size(); ++i) {
        const std::size_t eq = w[i].find('=');
        if (eq == std::string::npos) {
            error = "bad option " + w[i];
            return false;
        }
        const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
        // Starts at zero, so parts left out of a value become 0: "adsr=0.01:0.2" sets sustain and
        // release to 0.
        float v[4] = {0, 0, 0, 0};
        bool ok = numbers(value, v, 4);
        if (key == "adsr") {
            p.attack = v[0];
            p.decay = v[1];
            p.sustain = v[2];
            p.release = v[3];
        } else if (key == "vib") {
            p.vibRate = v[0];
            p.vibDepth = v[1];
            p.vibDelay = v[2];
        } else if (key == "fm") {
            p.ratio = v[0];
            p.index = v[1];
            p.indexDecay = v[2];
        } else if (key == "cut") {
            p.cutoff = v[0];
            p.resonance = v[1];
        } else if (key == "fenv") {
            p.filterEnv = v[0];
            // A missing or zero decay falls back to 0.2.
            p.filterDecay = v[1] > 0 ? v[1] : 0.2f;
        } else {
            // Options that set one float map straight to the member they fill, so a new one of
            // that sort needs just a row here.
            static const std::map<std::string, float synth::Patch::*> simple = {
                {"width", &synth::Patch::width},    {"glide", &synth::Patch::glide},
                {"track", &synth::Patch::keyTrack}, {"hp", &synth::Patch::highpass},
                {"det", &synth::Patch::detune},     {"sub", &synth::Patch::sub},
                {"drive", &synth::Patch::drive},    {"gain", &synth::Patch::gain},
                {"pan", &synth::Patch::pan},        {"rev", &synth::Patch::reverb},
                {"echo", &synth::Patch::echo},
            };
            const auto s = simple.find(key);
            if (s != simple.end())
                p.*(s->second) = v[0];
            else if (key == "oct")
                p.octave = static_cast<int>(std::clamp(v[0], 0.0f, 8.0f));
            else if (key == "gate")
                inst.gate = v[0];
            else
                ok = false;
        }
        if (!ok) {
            error = "bad option " + w[i];
            return false;
        }
    }
    return true;
}

// Changes the kit in place, so a second kit line alters the values it names and keeps the others.
bool parseKit(const std::vector<std::string>& w, synth::Kit& kit, std::string& error) {
    static const std::map<std::string, float synth::Kit::*> keys = {
        {"kick", &synth::Kit::kick},   {"kickdecay", &synth::Kit::kickDecay},
        {"snare", &synth::Kit::snare}, {"noise", &synth::Kit::snareNoise},
        {"hat", &synth::Kit::hat},     {"hatdecay", &synth::Kit::hatDecay},
        {"tom", &synth::Kit::tom},     {"gain", &synth::Kit::gain},
        {"rev", &synth::Kit::reverb},  {"drive", &synth::Kit::drive},
    };
    for (std::size_t i = 1; i < w.size(); ++i) {
        const std::size_t eq = w[i].find('=');
        float v = 0;
        const auto k = eq == std::string::npos ? keys.end() : keys.find(w[i].substr(0, eq));
        // Pitches and decay times must be positive; levels may be zero.
        const bool level = k != keys.end() && (k->first == "noise" || k->first == "gain" ||
                                               k->first == "rev" || k->first == "drive");
        // The order of the tests matters: without a "=" k is already the end iterator, so the
        // value is not cut out at a meaningless position.
        if (k == keys.end() || !number(w[i].substr(eq + 1), v) || v < 0 || (!level && v == 0) ||
            v > 20000) {
            error = "bad kit option " + w[i];
            return false;
        }
        kit.*(k->second) = v;
    }
    return true;
}

// Reads the song line by line. Sections named by "from" or "order" and instruments named by "mel"
// or "comp" must stand above their use; drum patterns are looked up at rendering, so they may come
// later. Keywords handled before the test for an open section act on the song as a whole, those
// after it on the section opened last.
bool parseSong(const SongSource& source, Song& song, std::string& error) {
    std::istringstream in(source.text);
    std::string raw;
    // The loop counts before it looks at a line, and the text starts with the track line itself,
    // so that line gets the number firstLine.
    int lineNumber = source.firstLine - 1;
    // Points into song.sections; map elements stay where they are when others are added.
    Section* section = nullptr;
    auto fail = [&](const std::string& what) {
        // what may be error itself, as after parseKit; the new text is complete before it is
        // assigned.
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::vector<std::string> w = splitWords(stripComment(raw));
        if (w.empty())
            continue;
        const std::string& key = w[0];
        float v = 0, vs[3] = {0, 0, 0};
        if (key == "track") {
            continue;
        } else if (key == "lowpass") {
            if (w.size() != 2 || !number(w[1], v) || v < 50)
                return fail("bad lowpass");
            song.lowpass = v;
        } else if (key == "tempo" || key == "beats" || key == "swing") {
            if (w.size() != 2 || !number(w[1], v) || v <= 0)
                return fail("bad " + key);
            // Values out of range are brought into range rather than refused: tempo 500 plays as
            // 300. beats also loses its fraction.
            if (key == "tempo")
                song.tempo = std::clamp(v, 30.0f, 300.0f);
            else if (key == "beats")
                song.beats = static_cast<int>(std::clamp(v, 1.0f, 12.0f));
            else
                song.swing = std::min(v, 0.6f);
        } else if (key == "reverb" || key == "echo") {
            if (w.size() != 4 || !number(w[1], vs[0]) || !number(w[2], vs[1]) ||
                !number(w[3], vs[2]))
                return fail(key + " takes three numbers");
            if (key == "reverb") {
                song.reverbLevel = vs[0];
                song.reverbSize = vs[1];
                song.reverbDamp = vs[2];
            } else {
                song.echoSixteenths = std::clamp(vs[0], 0.0f, 64.0f);
                // Kept below 1, since a feedback of 1 or more would not die away.
                song.echoFeedback = std::min(vs[1], 0.9f);
                song.echoLevel = vs[2];
            }
        } else if (key == "kit") {
            if (!parseKit(w, song.kit, error))
                return fail(error);
        } else if (key == "inst") {
            Instrument inst;
            if (!parseInstrument(w, inst, error))
                return fail(error);
            // A repeated inst line replaces the whole instrument, starting again from the
            // defaults. Parts look it up by name when rendered, so the last definition counts for
            // all of them.
            song.instruments[w[1]] = inst;
        } else if (key == "drum") {
            if (w.size() < 3)
                return fail("drum needs a name and parts");
            // Unlike inst, a second drum line with the same name adds to the pattern and replaces
            // only the pieces it names.
            auto& pattern = song.patterns[w[1]];
            for (std::size_t i = 2; i < w.size(); ++i) {
                if (w[i].size() < 3 || w[i][1] != '=' || !synth::knownPiece(w[i][0]))
                    return fail("bad drum part " + w[i]);
                pattern[w[i][0]] = w[i].substr(2);
            }
        } else if (key == "section") {
            if (w.size() < 2)
                return fail("section needs a name");
            Section fresh;
            for (std::size_t i = 2; i + 1 < w.size(); i += 2) {
                if (w[i] == "from") {
                    const auto src = song.sections.find(w[i + 1]);
                    if (src == song.sections.end())
                        return fail("unknown section " + w[i + 1]);
                    // Keeps a shift given before "from", so "from A shift 2" and "shift 2 from A"
                    // mean the same. A's own shift is added to it.
                    const int keep = fresh.shift;
                    // A copy: changes to the new section leave its source alone, and later changes
                    // to the source do not reach it.
                    fresh = src->second;
                    fresh.shift += keep;
                } else if (w[i] == "shift" && number(w[i + 1], v)) {
                    fresh.shift += static_cast<int>(std::clamp(v, -24.0f, 24.0f));
                } else {
                    return fail("bad section option " + w[i]);
                }
            }
            section = &(song.sections[w[1]] = fresh);
        } else if (key == "order") {
            bool looping = false;
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i] == "|") {
                    looping = true;
                    continue;
                }
                if (!song.sections.count(w[i]))
                    return fail("unknown section " + w[i]);
                (looping ? song.loop : song.intro).push_back(w[i]);
            }
        } else if (!section) {
            return fail("unknown keyword " + key + " outside a section");
        } else if (key == "chords") {
            // Replaces inherited chords but keeps inherited lines, so those melodies and drums
            // must still fit the new number of bars.
            section->bars.clear();
            for (const auto& bar : bars({w.begin() + 1, w.end()})) {
                std::vector<Chord> chords;
                for (const std::string& token : bar) {
                    Chord chord;
                    if (!parseChord(token, chord))
                        return fail("bad chord " + token);
                    chords.push_back(chord);
                }
                // comp picks a chord from the bar by index and needs at least one; a bar without
                // harmony is written as "x".
                if (chords.empty())
                    return fail("empty bar");
                section->bars.push_back(chords);
            }
        } else if (key == "drop") {
            // Removes both the melody and the comp part of the instrument, which is of use after
            // "from"; a name without parts is ignored.
            for (std::size_t i = 1; i < w.size(); ++i)
                for (const char* kind : {"mel:", "comp:"})
                    section->lines.erase(kind + w[i]);
            if (w.size() > 1 && w[1] == "drums")
                section->lines.erase("drums");
        } else if (key == "mel" || key == "comp" || key == "drums") {
            Line line;
            line.kind = key;
            line.lineNumber = lineNumber;
            std::size_t first = 1;
            if (key != "drums") {
                if (w.size() < 3)
                    return fail(key + " needs an instrument and notes");
                line.inst = w[1];
                const std::size_t at = line.inst.find('@');
                if (at != std::string::npos) {
                    if (!number(line.inst.substr(at + 1), line.gain))
                        return fail("bad gain in " + line.inst);
                    line.inst.resize(at);
                }
                if (!song.instruments.count(line.inst))
                    return fail("unknown instrument " + line.inst);
                first = 2;
            }
            line.tokens.assign(w.begin() + first, w.end());
            section->lines[key == "drums" ? key : key + ":" + line.inst] = line;
        } else {
            return fail("unknown keyword " + key);
        }
    }
    if (song.intro.empty() || song.loop.empty())
        return fail("order needs an intro, \"|\" and a loop");
    return true;
}

// Collects the notes and hits of the whole timeline.
struct Arranger {
    // The song and the bus are borrowed and must outlive the arranger.
    const Song& song;
    synth::Bus& bus;
    // One running state for all notes and hits, so an extra draw shifts the numbers of everything
    // rendered after it.
    std::uint32_t seed;
    // Rendered drum pieces by letter, filled by hit on first use.
    std::map<char, std::vector<float>> pieces;
    std::string error;
    // Computed once from the tempo, so the tempo must be final before the arranger is built.
    double barSeconds;

    Arranger(const Song& s, synth::Bus& b, std::uint32_t sd)
        : song(s), bus(b), seed(sd), barSeconds(s.beats * 60.0 / s.tempo) {}

    std::uint32_t nextSeed() { return seed = seed * 1664525u + 1013904223u; }

    // Step times. Swing bends time inside every beat: its first half stretches and its second
    // half shrinks, so off-beat eighths come late (swing 1/3: triplet feel) and every part,
    // whatever its step size, shares the same groove.
    double stepTime(double barStart, int step, int steps) const {
        const double beat = 60.0 / song.tempo;
        // step may equal steps, which gives the end of the bar; melody and comp use that for the
        // end of a note.
        const double inBar = step * barSeconds / steps;
        if (song.swing <= 0)
            return barStart + inBar;
        const double beats = inBar / beat;
        // The small addend keeps a step that rounding put just below a beat from counting as the
        // end of the beat before; x would then be slightly negative and is raised to 0.
        const double whole = std::floor(beats + 1e-9);
        const double x = std::max(0.0, beats - whole);
        const double mid = 0.5 + 0.5 * song.swing;
        // Both halves meet at mid and the second ends at 1, so the beats themselves do not move.
        // At tempo 120 with swing 1/3, step 1 of 8 has x = 0.5 and bent = 0.667, so it sounds at
        // 0.333 s instead of 0.25 s.
        const double bent = x < 0.5 ? x * mid / 0.5 : mid + (x - 0.5) * (1.0 - mid) / 0.5;
        return barStart + (whole + bent) * beat;
    }

    float humanize(float velocity) {
        // The shift leaves 24 bits, which are divided by 2^24 to a value from 0 to 1, so the
        // velocity is scaled by 0.94 to 1.00.
        return velocity * (0.94f + 0.06f * (nextSeed() >> 8) / 16777216.0f);
    }

    void note(const Instrument& inst, float gain, double start, double length, int midi,
              float velocity, float glideFrom = 0, float pan = 0) {
        synth::Note n;
        n.pan = pan;
        n.start = start;
        // The gate changes how long the note is held, not the time grid: 0.9 leaves a tenth of its
        // length free before the next step.
        n.length = length * inst.gate;
        // MIDI note 69 is the a of 440 Hz; twelve notes lower, 57 gives 220 Hz.
        n.freq = 440.0f * std::exp2((midi - 69) / 12.0f);
        n.velocity = humanize(velocity) * gain;
        n.glideFrom = glideFrom;
        synth::renderNote(bus, inst.patch, n, nextSeed());
    }

    // Plays a melody by holding one note open in pending. A new note or a rest closes it through
    // flush, a "-" lengthens it, and the end of the section closes the last one. Each bar is
    // divided evenly by its own number of tokens, so bars may differ in step size.
    bool melody(const Line& line, const Section& sec, double start) {
        const Instrument& inst = song.instruments.at(line.inst);
        const auto grouped = bars(line.tokens);
        if (grouped.size() != sec.bars.size()) {
            error = "line " + std::to_string(line.lineNumber) + ": " +
                    std::to_string(grouped.size()) + " bars, the section has " +
                    std::to_string(sec.bars.size());
            return false;
        }
        // The c of the instrument's octave, the reference for a first note without an octave
        // digit: octave 4 gives 60.
        int last = 12 * (inst.patch.octave + 1);
        struct Pending {
            bool on = false;
            double start = 0, end = 0;
            int midi = 0;
            float velocity = 0, glideFrom = 0;
        } pending;
        float prevFreq = 0;
        double prevEnd = -1;
        auto flush = [&] {
            if (!pending.on)
                return;
            note(inst, line.gain, pending.start, pending.end - pending.start, pending.midi,
                 pending.velocity, pending.glideFrom);
            prevFreq = 440.0f * std::exp2((pending.midi - 69) / 12.0f);
            prevEnd = pending.end;
            pending.on = false;
        };
        for (std::size_t b = 0; b < grouped.size(); ++b) {
            const int steps = static_cast<int>(grouped[b].size());
            const double barStart = start + b * barSeconds;
            for (int s = 0; s < steps; ++s) {
                const std::string& t = grouped[b][s];
                const double at = stepTime(barStart, s, steps);
                const double end = stepTime(barStart, s + 1, steps);
                if (t == "-") {
                    // pending lives outside the bar loop, so a note can be held across a bar line;
                    // after a rest "-" does nothing.
                    if (pending.on)
                        pending.end = end;
                    continue;
                }
                // Must come before the new note is stored, both to render the old one and to set
                // prevFreq and prevEnd for the glide test below.
                flush();
                if (t == ".")
                    continue;
                int pc = pitchClass(t[0]);
                std::size_t i = 1;
                if (pc < 0 || !std::islower(static_cast<unsigned char>(t[0]))) {
                    error = "line " + std::to_string(line.lineNumber) + ": bad note " + t;
                    return false;
                }
                int accidental = 0;
                if (i < t.size() && (t[i] == '#' || t[i] == 'b')) {
                    accidental = t[i] == '#' ? 1 : -1;
                    ++i;
                }
                int midi;
                if (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
                    // The octave belongs to the letter: b#4 is c5, cb5 is b4.
                    midi = 12 * (t[i] - '0' + 1) + pc + accidental;
                    ++i;
                } else { // the nearest such note to the one before
                    pc = (pc + accidental + 12) % 12;
                    // Finds the nearest match at or below last, then moves up an octave if that is
                    // more than six semitones away. From 60, f is first 53 and becomes 65, g stays
                    // at 55, and f#, six away on either side, goes down to 54.
                    midi = last - ((last - pc) % 12 + 12) % 12;
                    if (last - midi > 6)
                        midi += 12;
                }
                float velocity = 0.8f;
                for (; i < t.size(); ++i) {
                    if (t[i] == '!')
                        velocity = 1.0f;
                    else if (t[i] == '?')
                        velocity = 0.55f;
                    else {
                        error = "line " + std::to_string(line.lineNumber) + ": bad note " + t;
                        return false;
                    }
                }
                // Stored without the section's shift, so a relative note is found as if
                // untransposed and the shift is not added twice.
                last = midi;
                pending = {true, at, end, midi + sec.shift, velocity, 0};
                // A glide needs the previous note to end where this one starts; a rest between
                // them breaks it.
                if (inst.patch.glide > 0 && prevFreq > 0 && std::fabs(prevEnd - at) < 1e-6)
                    pending.glideFrom = prevFreq;
            }
        }
        flush();
        return true;
    }

    // Plays a rhythm of chord degrees. Each token is the pattern of one bar with one character per
    // step, and the patterns repeat when the section has more bars than tokens. The characters
    // pick notes relative to the chord in force at the step.
    bool comp(const Line& line, const Section& sec, double start) {
        const Instrument& inst = song.instruments.at(line.inst);
        const int base = 12 * (inst.patch.octave + 1);
        for (std::size_t b = 0; b < sec.bars.size(); ++b) {
            const std::string& pattern = line.tokens[b % line.tokens.size()];
            const int steps = static_cast<int>(pattern.size());
            const double barStart = start + b * barSeconds;
            const auto& chords = sec.bars[b];
            for (int s = 0; s < steps; ++s) {
                const char c = pattern[s];
                if (c == '-' || c == '.')
                    continue;
                // Chords share the bar evenly: with two chords and eight steps, steps 0 to 3 take
                // the first and 4 to 7 the second.
                const Chord& chord = chords[static_cast<std::size_t>(s) * chords.size() / steps];
                int hold = s + 1;
                // A note is held by the dashes after it, up to the end of the bar; "1--." lasts
                // three steps and keeps the chord it began with.
                while (hold < steps && pattern[hold] == '-')
                    ++hold;
                if (chord.root < 0)
                    continue;
                const double at = stepTime(barStart, s, steps);
                const double length = stepTime(barStart, hold, steps) - at;
                // The remainder of a negative shift is negative or zero, so 12 is added before
                // wrapping: root 0 with shift -14 gives (0 - 2 + 12) % 12 = 10.
                const int root = (chord.root + sec.shift % 12 + 12) % 12;
                const int bassPc = chord.bass >= 0 ? (chord.bass + sec.shift % 12 + 12) % 12 : root;
                auto tone = [&](int interval) { return base + root + interval; };
                // The first chord tone inside a range of intervals, or else the fallback. So '3'
                // gives 5 on a sus4 chord and a major third on a "5" chord, and '7' gives the
                // octave on a plain triad.
                auto has = [&](int lo, int hi, int fallback) {
                    for (int t : chord.tones)
                        if (t >= lo && t <= hi)
                            return t;
                    return fallback;
                };
                std::vector<int> midis;
                switch (c) {
                // 1 and L follow the slash bass where there is one; the other degrees count from
                // the root.
                case '1':
                    midis.push_back(base + bassPc);
                    break;
                case 'L':
                    midis.push_back(base + bassPc - 12);
                    break;
                case '3':
                    midis.push_back(tone(has(2, 5, 4)));
                    break;
                case '5':
                    midis.push_back(tone(has(6, 8, 7)));
                    break;
                case '7':
                    midis.push_back(tone(has(9, 11, 12)));
                    break;
                case '8':
                    midis.push_back(tone(12));
                    break;
                case '9':
                    midis.push_back(tone(14));
                    break;
                case 'T':
                    midis.push_back(tone(12 + has(2, 5, 4)));
                    break;
                case 'F':
                    midis.push_back(tone(12 + has(6, 8, 7)));
                    break;
                case '*': {
                    // Each chord tone nearest a fixed centre: smooth voice leading for free.
                    const int centre = base + 7;
                    for (int t : chord.tones) {
                        // Ninths fold into the octave here, and each tone ends up between five
                        // below and six above the centre. C major with base 60 gives 72, 64 and
                        // 67, sounding e, g, c from the bottom.
                        int m = base + (root + t) % 12;
                        while (m - centre > 6)
                            m -= 12;
                        while (centre - m > 5)
                            m += 12;
                        midis.push_back(m);
                    }
                    break;
                }
                default:
                    error = "line " + std::to_string(line.lineNumber) + ": bad step " +
                            std::string(1, c) + " (1 3 5 7 8 9 L T F * - .)";
                    return false;
                }
                // Dividing by the square root of the number of voices holds the total power about
                // level: three voices play at 0.46 each.
                const float velocity = midis.size() > 1 ? 0.8f / std::sqrt(midis.size()) : 0.8f;
                // A chord's voices fan out across the stereo field, lowest to the left.
                std::sort(midis.begin(), midis.end());
                for (std::size_t v = 0; v < midis.size(); ++v) {
                    // Three voices get -0.8, 0 and 0.8; a single voice stays in the middle, which
                    // also avoids dividing by zero.
                    const float spread =
                        midis.size() > 1 ? 0.8f * (2.0f * v / (midis.size() - 1) - 1.0f) : 0.0f;
                    note(inst, line.gain, at, length, midis[v], velocity, 0, spread);
                }
            }
        }
        return true;
    }

    bool drums(const Line& line, const Section& sec, double start) {
        std::vector<std::string> perBar;
        // Expands the tokens to one pattern name per bar: "rock*3 fill" covers four bars, and "."
        // is a silent bar.
        for (const std::string& token : line.tokens) {
            const std::size_t star = token.find('*');
            float times = 1;
            if (star != std::string::npos && !number(token.substr(star + 1), times)) {
                error = "line " + std::to_string(line.lineNumber) + ": bad count in " + token;
                return false;
            }
            const std::string name = token.substr(0, star);
            if (name != "." && !song.patterns.count(name)) {
                error = "line " + std::to_string(line.lineNumber) + ": unknown pattern " + name;
                return false;
            }
            const int count = static_cast<int>(std::clamp(times, 0.0f, 4096.0f));
            // The cap keeps huge counts from growing the list without bound.
            for (int i = 0; i < count && perBar.size() < 4096; ++i)
                perBar.push_back(name);
        }
        if (perBar.size() != sec.bars.size()) {
            error = "line " + std::to_string(line.lineNumber) + ": drums cover " +
                    std::to_string(perBar.size()) + " bars, the section has " +
                    std::to_string(sec.bars.size());
            return false;
        }
        for (std::size_t b = 0; b < perBar.size(); ++b) {
            if (perBar[b] == ".")
                continue;
            const double barStart = start + b * barSeconds;
            for (const auto& [piece, hits] : song.patterns.at(perBar[b])) {
                // The length of the hit text sets the step size, piece by piece: in a bar of four
                // beats 16 characters are sixteenths and 12 are triplets.
                const int steps = static_cast<int>(hits.size());
                for (int s = 0; s < steps; ++s) {
                    const char h = hits[s];
                    // Characters other than X, x and o are silent and draw no random number.
                    const float velocity = h == 'X'   ? 1.0f
                                           : h == 'x' ? 0.78f
                                           : h == 'o' ? 0.42f
                                                      : 0;
                    if (velocity > 0)
                        hit(piece, stepTime(barStart, s, steps), humanize(velocity));
                }
            }
        }
        return true;
    }

    void hit(char piece, double at, float velocity) {
        auto found = pieces.find(piece);
        // A piece is rendered once per song and mixed in at each hit. The current seed goes into
        // its sound, so what was rendered before its first hit matters.
        if (found == pieces.end()) {
            synth::Kit kit = song.kit;
            // A sixteenth is a quarter of a beat, 60 / tempo / 4: 0.125 s at tempo 120.
            kit.sixteenth = static_cast<float>(15.0 / song.tempo);
            found = pieces
                        .emplace(piece, synth::renderPiece(kit, piece,
                                                           hashText(std::string(1, piece)) + seed))
                        .first;
        }
        synth::mixPiece(bus, found->second, at, synth::piecePan(piece), velocity, song.kit.reverb);
    }

    bool section(const Section& sec, double start) {
        // The parts are laid over each other from the same start: comp, drums, then mel, by key
        // order.
        for (const auto& [key, line] : sec.lines) {
            const bool ok = line.kind == "mel"    ? melody(line, sec, start)
                            : line.kind == "comp" ? comp(line, sec, start)
                                                  : drums(line, sec, start);
            if (!ok)
                return false;
        }
        return true;
    }
};

} // namespace

bool splitSongs(const std::string& text, std::vector<SongSource>& songs, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::vector<std::string> w = splitWords(stripComment(raw));
        if (!w.empty() && w[0] == "track") {
            if (w.size() != 2) {
                error = "line " + std::to_string(lineNumber) + ": track needs one name";
                return false;
            }
            // The text starts empty and the track line is appended below with the rest, so lines
            // keep their numbers for parseSong.
            songs.push_back({w[1], "", lineNumber});
        } else if (!w.empty() && songs.empty()) {
            // Blank and comment lines above the first track are accepted and dropped.
            error = "line " + std::to_string(lineNumber) + ": text before the first track";
            return false;
        }
        if (!songs.empty())
            songs.back().text += raw + "\n";
    }
    return true;
}

bool renderSong(const SongSource& source, RenderedSong& out, std::string& error) {
    Song song;
    if (!parseSong(source, song, error))
        return false;
    // Reads song.tempo at each call, so the calls after the adjustment below give the new lengths.
    // at() finds every name, as parseSong has checked them.
    auto length = [&](const std::vector<std::string>& names) {
        std::size_t barsTotal = 0;
        for (const std::string& n : names)
            barsTotal += song.sections.at(n).bars.size();
        return barsTotal * song.beats * 60.0 / song.tempo;
    };
    if (length(song.intro) <= 0 || length(song.loop) <= 0 ||
        length(song.intro) + length(song.loop) > 300) {
        error = "the intro and the loop need bars (and under five minutes)";
        return false;
    }
    // The loop must be a whole number of blocks (see loopBlock): the tempo is nudged by well
    // under 0.1 % to make it so.
    const double nominal = length(song.loop) * kRate;
    const double blocks = std::max(1.0, std::round(nominal / kLoopBlock));
    // Length is inversely proportional to tempo, so this brings the loop to blocks * kLoopBlock
    // frames. It has to come before introSeconds and the arranger, which both use the tempo.
    song.tempo *= nominal / (blocks * kLoopBlock);
    const double introSeconds = length(song.intro);
    const std::size_t introFrames = static_cast<std::size_t>(std::lround(introSeconds * kRate));
    const std::size_t loopFrames = static_cast<std::size_t>(blocks) * kLoopBlock;
    const std::size_t secondPass = introFrames + loopFrames;
    // One bus for every track a thread renders: its memory is reused.
    thread_local synth::Bus bus;
    // A second of room after the second pass: notes held over its end carry on there instead
    // of fading out inside the loop, which would click where the loop jumps back.
    bus.reset(secondPass + loopFrames + kRate);

    // Seeded by the track's name, so its random variation does not depend on the other tracks.
    Arranger arranger(song, bus, hashText(source.name));
    double at = 0;
    std::vector<std::string> timeline = song.intro;
    for (int pass = 0; pass < 2; ++pass)
        timeline.insert(timeline.end(), song.loop.begin(), song.loop.end());
    for (const std::string& name : timeline) {
        const Section& sec = song.sections.at(name);
        if (!arranger.section(sec, at)) {
            error = "section " + name + ", " + arranger.error;
            return false;
        }
        at += sec.bars.size() * arranger.barSeconds;
    }
    // The effects run over the whole timeline before anything is cut, so the first pass can ring
    // into the second. The lowpass comes after echo and reverb and covers them too. An echo of
    // three sixteenths at tempo 120 is 0.375 s.
    if (song.echoSixteenths > 0)
        synth::applyEcho(bus, song.echoSixteenths * 15.0 / song.tempo, song.echoFeedback,
                         song.echoLevel);
    if (song.reverbLevel > 0)
        synth::applyReverb(bus, song.reverbSize, song.reverbDamp, song.reverbLevel);
    if (song.lowpass > 0)
        synth::applyLowpass(bus, song.lowpass);
    synth::applyMasterChain(bus);
    synth::emphasiseTop(bus.left);
    synth::emphasiseTop(bus.right);

    // Silence in front brings the loop start onto a block start as well.
    const std::size_t pad = (kLoopBlock - introFrames % kLoopBlock) % kLoopBlock;
    // Two samples per frame, left and right. With a block of 1000 frames and an intro of 2300, pad
    // would be 700 and the loop would start at 3000.
    out.pcm.assign(2 * pad, 0);
    const std::vector<std::int16_t> mastered =
        synth::masterLoop(bus, introFrames, secondPass, loopFrames);
    out.pcm.insert(out.pcm.end(), mastered.begin(), mastered.end());
    // Counted in frames of the padded output; begin and end both fall on a block boundary, since
    // loopFrames is a whole number of blocks.
    out.loopBegin = static_cast<std::uint32_t>(pad + introFrames);
    out.loopEnd = static_cast<std::uint32_t>(pad + introFrames + loopFrames);
    return true;
}

} // namespace contentgen
