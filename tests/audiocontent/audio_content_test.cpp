// The generated music and effects measured as a listener hears them: no DC, one loudness for
// every track (plain and on small speakers), effects clearly over the music at the default
// volumes, real stereo, long loops that do not just repeat, impacts that survive small speakers
// and effects that are not copies of each other. QORVA_AUDIO_CONTENT_DIR measures another
// content tree; every figure is printed, so a run doubles as the mix report.
#include "../audio/audio_measure.h"
#include "../audio/mix_capture.h"
#include "engine/asset_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace audiomeasure;

fs::path contentDir() {
    const char* other = std::getenv("QORVA_AUDIO_CONTENT_DIR");
    return other && *other ? fs::path(other) : fs::path(QORVA_CONTENT_DIR);
}

// The tracks of stages and boss fights: long loops with variation. The others (menus, pause,
// loading, credits) only need to loop.
const std::set<std::string> kPlayTracks = {
    "boss",    "club_inside", "club_outside", "construction", "final_1", "final_2",
    "foyer_2", "mansion",     "refinery",     "rooftop",      "sewer",   "sewer_outside"};

// Bar length of every track, read from its notation.
std::map<std::string, double> barSeconds() {
    std::ifstream in(fs::path(QORVA_ASSETS_DIR) / "audio" / "music.txt");
    std::map<std::string, double> bars;
    std::string line, track;
    double tempo = 120, beats = 4;
    auto close = [&] {
        if (!track.empty())
            bars[track] = beats * 60.0 / tempo;
    };
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "track") {
            close();
            words >> track;
            tempo = 120;
            beats = 4;
        } else if (key == "tempo") {
            words >> tempo;
        } else if (key == "beats") {
            words >> beats;
        }
    }
    close();
    return bars;
}

struct Track {
    std::string name;
    Clip clip;
};

// Every WAV of a content folder, by name.
std::vector<Track> clipsIn(const char* folder) {
    std::vector<Track> out;
    for (const auto& entry : fs::directory_iterator(contentDir() / folder))
        if (entry.path().extension() == ".wav")
            out.push_back({entry.path().stem().string(), readClip(entry.path())});
    std::sort(out.begin(), out.end(),
              [](const Track& a, const Track& b) { return a.name < b.name; });
    return out;
}

const std::vector<Track>& tracks() {
    static const std::vector<Track> all = clipsIn("music");
    return all;
}

// The loudest 400 ms of a track's loop (read once; two checks land hits there).
const Momentary& loudestMoment(const Track& track) {
    static std::map<std::string, Momentary> found;
    auto at = found.find(track.name);
    if (at == found.end())
        at = found
                 .emplace(track.name,
                          loudest400(track.clip, track.clip.loopBegin, track.clip.loopLength))
                 .first;
    return at->second;
}

const std::vector<Track>& effects() {
    static const std::vector<Track> all = clipsIn("audio");
    return all;
}

const Clip& effect(const std::string& name) {
    static const Clip none;
    for (const Track& t : effects())
        if (t.name == name)
            return t.clip;
    ADD_FAILURE() << "no effect " << name;
    return none;
}

// The effects whose recipe head holds a word the predicate accepts.
std::set<std::string> effectsWith(bool (*accept)(const std::string& word)) {
    std::ifstream in(fs::path(QORVA_ASSETS_DIR) / "audio" / "sounds.txt");
    std::set<std::string> found;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('|')));
        std::string key, name, word;
        words >> key >> name;
        if (key != "sfx")
            continue;
        while (words >> word)
            if (accept(word))
                found.insert(name);
    }
    return found;
}

// Effects written to stay in the background (vol= under 1 in their recipe) and loops.
std::set<std::string> quietEffects() {
    return effectsWith(
        [](const std::string& word) { return word.rfind("vol=", 0) == 0 || word == "loop"; });
}

std::set<std::string> loopingEffects() {
    return effectsWith([](const std::string& word) { return word == "loop"; });
}

// At the default volumes (music 0.8, sound 0.8), as the mixer puts them out at the centre: a
// stereo effect reaches each output whole, a mono one each output at half its level.
const double kMusicGain = 0.8;
double effectGain(const Clip& effect) {
    return effect.channels.size() == 1 ? 0.8 * 0.5 : 0.8;
}
// The effect's output loudness over its own (two outputs from one channel, or one each).
double effectGainDb(const Clip& effect) {
    return decibels(effectGain(effect)) +
           (effect.channels.size() == 1 ? 10 * std::log10(2.0) : 0.0);
}

double spread(const std::vector<double>& values) {
    if (values.empty())
        return 0;
    return *std::max_element(values.begin(), values.end()) -
           *std::min_element(values.begin(), values.end());
}

TEST(MusicMix, DcLoudnessStereoAndSubBass) {
    ASSERT_GE(tracks().size(), 16u);
    std::vector<double> plain, small;
    std::uintmax_t bytes = 0;
    std::printf("%-14s %8s %7s %7s %6s %7s %6s %6s %8s\n", "track", "dc%", "LUFS", "hp200", "corr",
                "S/M dB", "<60Hz", "loop s", "MB");
    for (const Track& t : tracks()) {
        SCOPED_TRACE(t.name);
        const Clip& c = t.clip;
        ASSERT_EQ(c.channels.size(), 2u);
        const double dc = dcOffset(c);
        const double loud = integrated(c, 0, c.frames());
        const double high = integrated(smallSpeaker(c), 0, c.frames());
        const Stereo st = stereo(c);
        const double sub = subBassShare(c);
        bytes += c.fileBytes;
        std::printf("%-14s %8.4f %7.2f %7.2f %6.3f %7.1f %6.3f %6.1f %8.2f\n", t.name.c_str(),
                    100 * dc, loud, high, st.correlation, st.sideToMid, sub,
                    static_cast<double>(c.loopLength) / c.rate, c.fileBytes / 1e6);
        plain.push_back(loud);
        small.push_back(high);
        EXPECT_LT(dc, 0.001);
        EXPECT_GE(st.correlation, 0.5);
        EXPECT_LE(st.correlation, 0.9);
        EXPECT_GE(st.sideToMid, -14.0);
        EXPECT_LE(st.sideToMid, -6.0);
        EXPECT_LT(sub, 0.3);
    }
    std::printf("loudness spread %.2f LU, through 200 Hz high-pass %.2f LU; music %.1f MB\n",
                spread(plain), spread(small), bytes / 1e6);
    EXPECT_LE(spread(plain), 2.0);
    EXPECT_LE(spread(small), 4.0);
}

TEST(MusicMix, LongLoopsThatVary) {
    const auto bars = barSeconds();
    for (const Track& t : tracks()) {
        SCOPED_TRACE(t.name);
        const Clip& c = t.clip;
        ASSERT_TRUE(bars.count(t.name));
        const double loop = static_cast<double>(c.loopLength) / c.rate;
        const int count = static_cast<int>(std::lround(loop / bars.at(t.name)));
        const double repeated = repeatedBars(c, count);
        std::printf("%-14s loop %6.1f s, %3d bars, %5.1f %% repeat an earlier bar\n",
                    t.name.c_str(), loop, count, 100 * repeated);
        if (kPlayTracks.count(t.name)) {
            EXPECT_GE(loop, 75.0);
            EXPECT_LE(repeated, 0.5);
        }
    }
}

TEST(EffectMix, OverTheMusicOnAnySpeakerAndDistinct) {
    ASSERT_GE(effects().size(), 85u);
    // The music's typical 50 ms, at the default music volume (0.8) and stereo as it is.
    std::vector<double> medians;
    for (const Track& t : tracks())
        if (kPlayTracks.count(t.name))
            medians.push_back(median50(t.clip, t.clip.loopBegin, t.clip.loopLength));
    std::sort(medians.begin(), medians.end());
    const double music = medians[medians.size() / 2] + decibels(kMusicGain);
    const std::set<std::string> quiet = quietEffects();
    std::vector<double> margins;
    for (const Track& t : effects()) {
        SCOPED_TRACE(t.name);
        const double top = loudest50(t.clip) + effectGainDb(t.clip);
        const double lost = loudest50(t.clip) - loudest50(smallSpeaker(t.clip));
        std::printf("%-20s over music %+6.2f LU, lost on small speakers %5.2f LU\n", t.name.c_str(),
                    top - music, lost);
        EXPECT_LE(lost, 6.0);
        if (!quiet.count(t.name)) {
            margins.push_back(top - music);
            EXPECT_GE(top - music, 3.0);
        }
    }
    std::sort(margins.begin(), margins.end());
    const double median = margins[margins.size() / 2];
    std::printf("music median 50 ms %.2f LUFS; effects' loudest 50 ms over it: median %+.2f LU\n",
                music, median);
    EXPECT_GE(median, 9.0);
    EXPECT_LE(median, 15.0);

    // No two effects alike: aligned at their starts, no pair correlates above 0.9.
    double worst = 0;
    std::string pair;
    for (std::size_t a = 0; a < effects().size(); ++a)
        for (std::size_t b = a + 1; b < effects().size(); ++b) {
            const Clip& x = effects()[a].clip;
            const Clip& y = effects()[b].clip;
            const std::size_t n = std::min(x.frames(), y.frames());
            // Energies over the whole of each: a short sound matching the start of a long one
            // is not a copy.
            double ab = 0, aa = 0, bb = 0;
            for (std::size_t i = 0; i < n; ++i)
                ab += static_cast<double>(x.channels[0][i]) * y.channels[0][i];
            for (float v : x.channels[0])
                aa += static_cast<double>(v) * v;
            for (float v : y.channels[0])
                bb += static_cast<double>(v) * v;
            const double r = aa > 0 && bb > 0 ? std::fabs(ab) / std::sqrt(aa * bb) : 0;
            if (r > worst) {
                worst = r;
                pair = effects()[a].name + " / " + effects()[b].name;
            }
        }
    std::printf("most alike effects: %s, correlation %.3f\n", pair.c_str(), worst);
    EXPECT_LE(worst, 0.9) << pair;
}

// The loudness of the last 400 ms of `clip` (the part before lets the filters settle).
double lastMomentary(const Clip& clip) {
    const std::size_t window = clip.rate * 2 / 5;
    const std::vector<double> power = kPower(clip, 0, clip.frames());
    double sum = 0;
    for (std::size_t i = power.size() - window; i < power.size(); ++i)
        sum += power[i];
    return lufs(sum / window);
}

// The hero's swing, the bat's hit, the shot and the hero's hurt, each landing as the loudest
// 400 ms of a stage's music begins, lift the mix's momentary loudness by 3 LU or more.
TEST(EffectMix, HitsLiftTheLoudestMusic) {
    const char* const hits[] = {"attack2", "sound002", "gun", "hurt1"};
    std::map<std::string, double> least;
    for (const Track& t : tracks()) {
        if (!kPlayTracks.count(t.name))
            continue;
        SCOPED_TRACE(t.name);
        const Clip& c = t.clip;
        const Momentary& top = loudestMoment(t);
        const std::size_t settle = c.rate / 10, window = c.rate * 2 / 5;
        ASSERT_GE(top.at, settle);
        Clip music;
        music.rate = c.rate;
        for (const auto& channel : c.channels) {
            music.channels.emplace_back(
                channel.begin() + static_cast<std::ptrdiff_t>(top.at - settle),
                channel.begin() + static_cast<std::ptrdiff_t>(top.at + window));
            for (float& v : music.channels.back())
                v = static_cast<float>(v * kMusicGain);
        }
        const double alone = lastMomentary(music);
        std::printf("%-14s loudest 400 ms %6.2f LUFS; with", t.name.c_str(), alone);
        for (const char* name : hits) {
            const Clip& e = effect(name);
            Clip mixed = music;
            for (std::size_t c = 0; c < mixed.channels.size(); ++c) {
                const std::vector<float>& source = e.channels[std::min(c, e.channels.size() - 1)];
                for (std::size_t i = 0; i < std::min(e.frames(), window); ++i)
                    mixed.channels[c][settle + i] += static_cast<float>(source[i] * effectGain(e));
            }
            const double rise = lastMomentary(mixed) - alone;
            std::printf(" %s %+.2f", name, rise);
            EXPECT_GE(rise, 3.0) << name;
            least[name] = least.count(name) ? std::min(least[name], rise) : rise;
        }
        std::printf(" LU\n");
    }
    for (const auto& [name, rise] : least)
        std::printf("%-10s least rise %+.2f LU\n", name.c_str(), rise);
}

// Every sound played once dies out to silence at its end, so nothing ticks as its voice stops.
TEST(EffectMix, OneShotsEndInSilence) {
    const std::set<std::string> loops = loopingEffects();
    int oneShots = 0;
    double worst = 0;
    std::string worstName;
    for (const Track& t : effects()) {
        if (loops.count(t.name))
            continue;
        SCOPED_TRACE(t.name);
        const std::vector<float>& samples = t.clip.channels.at(0);
        ASSERT_GE(samples.size(), 8u);
        double end = 0;
        for (std::size_t i = samples.size() - 8; i < samples.size(); ++i)
            end = std::max(end, static_cast<double>(std::fabs(samples[i])));
        ++oneShots;
        if (end >= worst) {
            worst = end;
            worstName = t.name;
        }
        EXPECT_LT(end, 0.001);
    }
    std::printf("%d one-shots; the loudest end: %s at %.5f of full scale\n", oneShots,
                worstName.c_str(), worst);
}

// No effect file passes full scale between its samples either, as a converter puts it out: the
// generator levels them to a true peak of -0.18 dBTP at most, and the 16-bit rounding adds far
// less than 0.03 dB to that.
TEST(EffectMix, EveryEffectUnderFullScaleBetweenSamples) {
    std::vector<std::pair<double, std::string>> peaks;
    for (const Track& t : effects()) {
        peaks.emplace_back(decibels(truePeak(t.clip)), t.name);
        EXPECT_LE(peaks.back().first, -0.15) << t.name;
    }
    std::sort(peaks.rbegin(), peaks.rend());
    std::printf("highest true peaks:");
    for (std::size_t i = 0; i < std::min<std::size_t>(5, peaks.size()); ++i)
        std::printf(" %s %+.2f dBTP%s", peaks[i].second.c_str(), peaks[i].first,
                    i < 4 ? "," : "\n");
}

// Sounds made as variations of each other still tell apart: their loudness over time and their
// spectra correlate below 0.8.
TEST(EffectMix, VariationsToldApart) {
    const std::pair<const char*, const char*> pairs[] = {
        {"swoosh1", "swoosh6"}, {"swoosh4", "swoosh6"}, {"stinger", "stinger_2"}};
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first) + " / " + second);
        const Clip& a = effect(first);
        const Clip& b = effect(second);
        ASSERT_FALSE(a.channels.empty());
        ASSERT_FALSE(b.channels.empty());
        const std::size_t frames = std::max(a.frames(), b.frames());
        const double shape = pearson(envelope(a.channels[0], a.rate, frames),
                                     envelope(b.channels[0], b.rate, frames));
        const double colour = pearson(spectrum(a.channels[0]), spectrum(b.channels[0]));
        std::printf("%s / %s: envelopes %.3f, spectra %.3f\n", first, second, shape, colour);
        EXPECT_LT(shape, 0.8);
        EXPECT_LT(colour, 0.8);
    }
}

// Every effect file against the generator's render of it before rounding: in the effect's
// loudest 50 ms (K-weighted) what the file holds beyond the render (peaks shaped or clipped, the
// 16-bit rounding) stands 30 dB or more under the sound.
TEST(EffectMix, LoudestMomentsCleanAgainstTheUnroundedRender) {
    const fs::path folder = fs::temp_directory_path() /
                            ("qorva-unrounded-" + std::to_string(static_cast<long>(::getpid())));
    fs::remove_all(folder);
    const std::string command = std::string("'") + QORVA_CONTENTGEN_EXE +
                                "' --unrounded-effects '" + QORVA_ASSETS_DIR + "' '" +
                                folder.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::pair<double, std::string>> clean;
    for (const Track& t : effects()) {
        SCOPED_TRACE(t.name);
        std::ifstream in(folder / (t.name + ".f32"), std::ios::binary);
        std::vector<float> render(t.clip.frames());
        in.read(reinterpret_cast<char*>(render.data()),
                static_cast<std::streamsize>(render.size() * sizeof(float)));
        ASSERT_TRUE(in && in.peek() == EOF) << "the render is as long as the file";
        Clip reference;
        reference.rate = t.clip.rate;
        reference.channels = {render};
        const std::size_t span = std::min<std::size_t>(t.clip.rate / 20, render.size());
        const auto w = windows(kPower(reference, 0, render.size()), span, t.clip.rate / 400);
        ASSERT_FALSE(w.empty());
        const std::size_t from =
            static_cast<std::size_t>(std::max_element(w.begin(), w.end()) - w.begin()) *
            (t.clip.rate / 400);
        double sound = 0, error = 0;
        for (const auto& channel : t.clip.channels)
            for (std::size_t i = from; i < from + span; ++i) {
                const double e = channel[i] * (32768.0 / 32767.0) - render[i];
                sound += static_cast<double>(render[i]) * render[i];
                error += e * e;
            }
        const double under = error > 0 ? 10 * std::log10(sound / error) : 200.0;
        clean.emplace_back(under, t.name);
        EXPECT_GE(under, 30.0);
    }
    fs::remove_all(folder);
    std::sort(clean.begin(), clean.end());
    std::printf("distortion in the loudest 50 ms, under the sound:");
    for (std::size_t i = 0; i < std::min<std::size_t>(5, clean.size()); ++i)
        std::printf(" %s %.1f dB%s", clean[i].second.c_str(), clean[i].first, i < 4 ? "," : "\n");
}

} // namespace

// The four hits through the real mixer at the default volumes, as the game plays them (the swing
// on an instance, the bat's hit at any pitch its jitter gives), each landing with the loudest
// 400 ms of every play track's loop as the mixer puts it out: each lifts that moment by 3 LU or
// more, and the output keeps 1 dB under full scale, between samples too, with each hit and with
// all four at once. The music and the hits start in one pass of the mixer, so every capture
// lines up with the music's alone to the sample, the limiter on the output included.
class HitsThroughTheMixer : public audiotest::MixCapture {
protected:
    // Five times real time: each capture finds its own start.
    HitsThroughTheMixer() { diskDelay = "2"; }
    std::string contentDir() const override { return ::contentDir().string(); }
};

TEST_F(HitsThroughTheMixer, LiftTheLoudestMomentOfEveryPlayTrackUnderFullScale) {
    const std::uint32_t rate = audio.outputSampleRate;
    const std::size_t window = rate * 2 / 5;

    // Each play makes its own instance for the swing; they live until the capture is read.
    std::vector<std::unique_ptr<SoundInstance>> swings;
    Sound* swingSound = audio.getSound(assetPath(AssetKind::Sound, "attack2"));
    const auto swing = [&] {
        swings.push_back(swingSound->createInstance(AudioBus::Effects));
        swings.back()->play(false);
    };
    const auto oneShot = [&](const char* name, float pitch) {
        Sound* sound = audio.getSound(assetPath(AssetKind::Sound, name));
        return [sound, pitch] { sound->play(AudioBus::Effects, 1.0f, pitch, 0.0f); };
    };
    struct Hit {
        std::string group, name;
        std::function<void()> play;
    };
    std::vector<Hit> hits = {{"swing", "swing", swing}};
    // The jitter's whole range, in octaves.
    for (float pitch : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f}) {
        char label[32];
        std::snprintf(label, sizeof label, "bat's hit %+.2f", pitch);
        hits.push_back({"bat's hit", label, oneShot("sound002", pitch)});
    }
    hits.push_back({"shot", "shot", oneShot("gun", 0.0f)});
    hits.push_back({"hurt", "hurt", oneShot("hurt1", 0.0f)});
    const auto all = [&, bat = oneShot("sound002", 0.0f), shot = oneShot("gun", 0.0f),
                      hurt = oneShot("hurt1", 0.0f)] {
        swing();
        bat();
        hurt();
        shot();
    };

    std::map<std::string, double> least;
    double worstAlone = -200, worstAll = -200;
    std::printf("%-14s %8s", "loudest 400 ms", "LUFS");
    for (const char* group : {"swing", "bat's hit", "shot", "hurt"})
        std::printf(" %10s", group);
    std::printf(" %12s\n", "all, dBTP");
    for (const Track& t : tracks()) {
        if (!kPlayTracks.count(t.name))
            continue;
        SCOPED_TRACE(t.name);
        const Momentary& top = loudestMoment(t);
        Sound* track = audio.getSound(assetPath(AssetKind::Music, t.name));
        ASSERT_TRUE(track->playable());
        const std::uint32_t block = audiotest::framesPerBlock(*track);
        // From the block start at the loudest stretch, with the hits landing as it starts.
        const auto begin = static_cast<std::uint32_t>(top.at / block * block);
        const auto withMusic = [&](const std::function<void()>& play) {
            FAudioSourceVoice* voice = nullptr;
            audio.acquireVoice(voice, track->format, AudioBus::Music, false);
            EXPECT_NE(voice, nullptr);
            if (!voice)
                return audiotest::outputClip({}, rate);
            const std::vector<float> out = alone(
                [&] {
                    audio.setEngineRunning(false);
                    FAudioBuffer buffer{};
                    buffer.Flags = FAUDIO_END_OF_STREAM;
                    buffer.AudioBytes = track->dataSize;
                    buffer.pAudioData = track->data;
                    buffer.PlayBegin = begin;
                    FAudioSourceVoice_SubmitSourceBuffer(voice, &buffer, nullptr);
                    FAudioSourceVoice_Start(voice, 0, FAUDIO_COMMIT_NOW);
                    if (play)
                        play();
                    audio.setEngineRunning(true);
                },
                static_cast<double>(window) / rate);
            FAudioSourceVoice_Stop(voice, 0, FAUDIO_COMMIT_NOW);
            FAudioVoice_DestroyVoice(voice);
            swings.clear();
            return audiotest::outputClip(out, rate);
        };
        const auto momentary = [&](const Clip& clip) {
            return clip.frames() < window ? -200.0 : loudnessAt(clip, 0, window);
        };
        const double without = momentary(withMusic(nullptr));
        std::map<std::string, double> rises;
        for (const Hit& hit : hits) {
            SCOPED_TRACE(hit.name);
            const Clip mixed = withMusic(hit.play);
            ASSERT_GE(mixed.frames(), window);
            const double rise = momentary(mixed) - without;
            EXPECT_GE(rise, 3.0);
            rises[hit.group] = rises.count(hit.group) ? std::min(rises[hit.group], rise) : rise;
            const double peak = decibels(truePeak(mixed));
            EXPECT_LE(peak, -1.0);
            worstAlone = std::max(worstAlone, peak);
        }
        const double peak = decibels(truePeak(withMusic(all)));
        EXPECT_LE(peak, -1.0) << "all four hits at once";
        worstAll = std::max(worstAll, peak);
        std::printf("%-14s %8.2f", t.name.c_str(), without);
        for (const char* group : {"swing", "bat's hit", "shot", "hurt"}) {
            std::printf(" %+10.2f", rises[group]);
            least[group] = least.count(group) ? std::min(least[group], rises[group]) : rises[group];
        }
        std::printf(" %+12.2f\n", peak);
    }
    for (const auto& [group, rise] : least)
        std::printf("%-10s least rise through the mixer %+.2f LU\n", group.c_str(), rise);
    std::printf("worst true peak: one hit over the music %+.2f dBTP, all four %+.2f dBTP\n",
                worstAlone, worstAll);
}
