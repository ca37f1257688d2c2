// What reaches the output, read back from SDL's disk audio driver (32-bit float frames written in
// real time): the effects gate, the volumes on each bus and the loop region of an instance.
#include "audio_measure.h"
#include "engine/asset_path.h"
#include "engine/peak_limiter.h"
#include "mix_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

using namespace audiotest;

bool near(float v, float level) {
    return std::fabs(std::fabs(v) - level) < 0.02f;
}

// A sound with an intro (0.2), a loop region (0.6) and a part after it (0.8), played looping:
// the intro is heard, then only the region, never the part after it. Once in the region it stays
// there (the resampler smooths each wrap a little, so single samples near the wrap may dip).
void expectIntroThenRegion(const std::vector<float>& samples) {
    ASSERT_FALSE(samples.empty());
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float v) { return near(v, 0.2f); }));
    EXPECT_FALSE(std::any_of(samples.begin(), samples.end(), [](float v) { return v > 0.65f; }));
    const auto region =
        std::find_if(samples.begin(), samples.end(), [](float v) { return near(v, 0.6f); });
    ASSERT_NE(region, samples.end());
    EXPECT_FALSE(std::any_of(region, samples.end(), [](float v) { return near(v, 0.2f); }));
    EXPECT_GT(std::count_if(region, samples.end(), [](float v) { return near(v, 0.6f); }),
              (samples.end() - region) * 9 / 10);
}

class MixTest : public MixCapture {
protected:
    void SetUp() override {
        MixCapture::SetUp();
        // A stereo sound of constant level 0.5: at pan 0 it reaches both outputs unchanged.
        putWav("audio/level.wav", constantWav(2, 44100, 44100, 16384));
    }

    // The steady level of one output channel (0 left, 1 right, -1 both): the median magnitude
    // over the second half of the samples (the sound's onset and anything before it fall in the
    // first half).
    static float steadyLevel(const std::vector<float>& samples, int channel = -1) {
        std::vector<float> tail;
        for (std::size_t i = samples.size() / 2; i < samples.size(); ++i)
            if (channel < 0 || static_cast<int>(i % 2) == channel)
                tail.push_back(std::fabs(samples[i]));
        if (tail.empty())
            return -1.0f;
        std::nth_element(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(tail.size() / 2),
                         tail.end());
        return tail[tail.size() / 2];
    }

    // The steady level of what `startPlaying` plays, over a 0.25 s window.
    float levelOf(const std::function<void()>& startPlaying) {
        const std::uintmax_t from = written();
        startPlaying();
        return steadyLevel(mixedSince(from, 0.25));
    }

    float instanceLevel(int bus) {
        std::unique_ptr<SoundInstance> instance =
            audio.getSound("audio/level.wav")->createInstance(bus);
        return levelOf([&] { instance->play(true); });
    }

    float oneShotLevel(int bus) {
        Sound* sound = audio.getSound("audio/level.wav");
        const float level = levelOf([&] { sound->play(bus, 1.0f, 0.0f, 0.0f); });
        // Cut it off before the next measurement.
        for (AudioSystem::ActiveVoice& entry : audio.activeVoices) {
            FAudioSourceVoice_Stop(entry.voice, 0, FAUDIO_COMMIT_NOW);
            FAudioSourceVoice_FlushSourceBuffers(entry.voice);
        }
        return level;
    }

    // The largest sample-to-sample step of either output channel.
    static float largestStep(const std::vector<float>& samples) {
        float largest = 0.0f;
        for (std::size_t i = 2; i < samples.size(); ++i)
            largest = std::max(largest, std::fabs(samples[i] - samples[i - 2]));
        return largest;
    }

    // Runs the mixer on for 0.3 s after a cut made at `from`, and checks that the cut adds no step
    // beyond the tone's own (with 0.02 to spare) and that the tone is then heard or silent.
    void expectSmoothCut(const char* name, std::uintmax_t from, float ownStep, bool heardAfter) {
        runFor(from, 0.3);
        const std::vector<float> samples = mixedSince(from, 0.3);
        const float step = largestStep(samples);
        std::printf("%-32s largest step %.4f (the tone's own %.4f)\n", name, step, ownStep);
        EXPECT_LT(step, ownStep + 0.02f) << name;
        const float tail = steadyLevel(samples);
        if (heardAfter)
            EXPECT_GT(tail, 0.2f) << name;
        else
            EXPECT_EQ(tail, 0.0f) << name;
    }

    // A track from frame `begin` (a block start) on the music bus; `effect`, when given, starts
    // once `lead` seconds of it have been mixed. The output from just before the track starts,
    // for `lead` + 0.8 s.
    std::vector<float> musicWithEffect(Sound* track, std::uint32_t begin, double lead,
                                       const std::function<void()>& effect) {
        runFor(written(), 0.1);
        FAudioSourceVoice* voice = nullptr;
        audio.acquireVoice(voice, track->format, AudioBus::Music, false);
        EXPECT_NE(voice, nullptr);
        if (!voice)
            return {};
        FAudioBuffer buffer{};
        buffer.Flags = FAUDIO_END_OF_STREAM;
        buffer.AudioBytes = track->dataSize;
        buffer.pAudioData = track->data;
        buffer.PlayBegin = begin;
        FAudioSourceVoice_SubmitSourceBuffer(voice, &buffer, nullptr);
        const std::uintmax_t from = written();
        FAudioSourceVoice_Start(voice, 0, FAUDIO_COMMIT_NOW);
        if (effect) {
            runFor(from, lead);
            effect();
        }
        runFor(from, lead + 0.8);
        std::vector<float> samples = mixedSince(from, lead + 0.8);
        FAudioSourceVoice_Stop(voice, 0, FAUDIO_COMMIT_NOW);
        FAudioVoice_DestroyVoice(voice);
        // Let the hit's voice end before the next capture.
        runFor(written(), 0.5);
        return samples;
    }
};

TEST_F(MixTest, TheGateSilencesEffectsButNotInterfaceOrMusic) {
    // Default volumes: master 1, music 0.8, sound 0.8.
    audio.setGateVolume(0.0f);
    EXPECT_NEAR(oneShotLevel(AudioBus::Effects), 0.0f, 1e-4);
    EXPECT_NEAR(instanceLevel(AudioBus::Effects), 0.0f, 1e-4);
    EXPECT_NEAR(oneShotLevel(AudioBus::Interface), 0.5f, 0.01);
    EXPECT_NEAR(instanceLevel(AudioBus::Music), 0.4f, 0.01);

    audio.setGateVolume(1.0f);
    EXPECT_NEAR(oneShotLevel(AudioBus::Effects), 0.4f, 0.01);
}

TEST_F(MixTest, VolumesScaleTheirBuses) {
    audio.setMasterVolume(0.5f);
    audio.setMusicVolume(0.25f);
    audio.setSoundVolume(0.75f);
    EXPECT_NEAR(instanceLevel(AudioBus::Effects), 0.5f * 0.75f * 0.5f, 0.01);
    EXPECT_NEAR(instanceLevel(AudioBus::Interface), 0.5f * 0.5f, 0.01);
    EXPECT_NEAR(instanceLevel(AudioBus::Music), 0.5f * 0.25f * 0.5f, 0.01);

    // One-shot volume and a mono sound panned hard left.
    putWav("audio/mono.wav", constantWav(1, 44100, 44100, 16384));
    Sound* mono = audio.getSound("audio/mono.wav");
    const std::uintmax_t from = written();
    mono->play(AudioBus::Interface, 0.5f, 0.0f, -1.0f);
    const std::vector<float> samples = mixedSince(from, 0.25);
    // 0.5 (sound) x 0.5 (one-shot volume) x 0.5 (master) on the left, nothing on the right.
    EXPECT_NEAR(steadyLevel(samples, 0), 0.125f, 0.01);
    EXPECT_NEAR(steadyLevel(samples, 1), 0.0f, 1e-4);
}

// Three stretches of 50 ms at 0.2, 0.6 and 0.8 (under the output limiter's ceiling); cue points
// around the middle one.
Bytes threePartWav(bool withCue) {
    const std::uint32_t part = 2205;
    std::vector<std::int16_t> values;
    for (std::int16_t level : {std::int16_t(6554), std::int16_t(19661), std::int16_t(26214)})
        values.insert(values.end(), part * 2, level);
    std::vector<Bytes> chunks = {chunk("fmt ", fmtPcm(2, 44100, 16))};
    if (withCue)
        chunks.push_back(chunk("cue ", cuePayload({part, 2 * part}, 2)));
    chunks.push_back(chunk("data", samples16(values)));
    return riff(chunks);
}

// The same three stretches in MS ADPCM (the stored music's format), the cue points on block
// starts as the generator places them.
Bytes threePartAdpcm() {
    const std::uint16_t perBlock = 64;
    const std::uint32_t blocks = 35; // 2240 frames, about 50 ms
    Bytes data;
    for (std::int16_t level : {std::int16_t(6554), std::int16_t(19661), std::int16_t(26214)}) {
        const Bytes part = constantAdpcmBlocks(2, perBlock, blocks, level);
        data.insert(data.end(), part.begin(), part.end());
    }
    return riff({chunk("fmt ", fmtAdpcm(2, 44100, perBlock)),
                 chunk("cue ", cuePayload({blocks * perBlock, 2 * blocks * perBlock}, 2)),
                 chunk("data", data)});
}

TEST_F(MixTest, AnAdpcmLoopRegionLoopsThroughTheMixer) {
    putWav("audio/cued-adpcm.wav", threePartAdpcm());
    Sound* sound = audio.getSound("audio/cued-adpcm.wav");
    ASSERT_TRUE(sound->playable());
    EXPECT_EQ(sound->loopBegin, 2240u);
    EXPECT_EQ(sound->loopLength, 2240u);
    std::unique_ptr<SoundInstance> cued = sound->createInstance(AudioBus::Interface);
    const std::uintmax_t from = written();
    cued->play(true);
    const std::vector<float> samples = mixedSince(from, 0.5);
    cued.reset();
    expectIntroThenRegion(samples);
}

TEST_F(MixTest, ALoopRegionLoopsAndTheWholeSoundLoopsWithoutOne) {
    putWav("audio/cued.wav", threePartWav(true));
    putWav("audio/plain.wav", threePartWav(false));

    std::unique_ptr<SoundInstance> cued =
        audio.getSound("audio/cued.wav")->createInstance(AudioBus::Interface);
    std::uintmax_t from = written();
    cued->play(true);
    std::vector<float> samples = mixedSince(from, 0.5);
    cued.reset();
    expectIntroThenRegion(samples);

    std::unique_ptr<SoundInstance> plain =
        audio.getSound("audio/plain.wav")->createInstance(AudioBus::Interface);
    from = written();
    plain->play(true);
    samples = mixedSince(from, 0.5);
    auto loud = std::find_if(samples.begin(), samples.end(), [](float v) { return near(v, 0.8f); });
    ASSERT_NE(loud, samples.end());
    // After the end the sound starts over from its beginning.
    EXPECT_TRUE(std::any_of(loud, samples.end(), [](float v) { return near(v, 0.2f); }));
}

// A stereo cosine of 0.9 at 220 Hz: it begins at its crest, so a start, stop or pause at once
// jumps by up to 0.9 x the music volume within one sample, against about 0.03 for its own
// steepest step.
Bytes crestWav(std::uint32_t frames) {
    std::vector<std::int16_t> values;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = 0.9 * std::cos(2.0 * 3.14159265358979 * 220.0 * i / 44100.0);
        const auto sample = static_cast<std::int16_t>(std::lround(v * 32767.0));
        values.push_back(sample);
        values.push_back(sample);
    }
    return riff({chunk("fmt ", fmtPcm(2, 44100, 16)), chunk("data", samples16(values))});
}

TEST_F(MixTest, StartsStopsAndPausesRampInsteadOfClicking) {
    putWav("audio/crest.wav", crestWav(44100 * 4));
    Sound* sound = audio.getSound("audio/crest.wav");
    // The tone's own steepest step as it comes out of the mixer (the resampler adds a little).
    float ownStep = 0.0f;
    {
        std::unique_ptr<SoundInstance> steady = sound->createInstance(AudioBus::Music);
        steady->play(true);
        runFor(written(), 0.1);
        ownStep = largestStep(mixedSince(written(), 0.3));
    }
    ASSERT_GT(ownStep, 0.0f);

    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<SoundInstance>&)> before; // 0.1 s earlier
        std::function<void(std::unique_ptr<SoundInstance>&)> cut;
        bool heardAfter; // the tone goes on after the cut
    };
    const auto play = [](std::unique_ptr<SoundInstance>& i) { i->play(true); };
    const Case cases[] = {
        {"start", [](auto&) {}, play, true},
        {"stop", play, [](auto& i) { i->stop(); }, false},
        {"pause", play, [](auto& i) { i->pause(); }, false},
        {"resume", [](auto& i) { i->play(true), i->pause(); }, [](auto& i) { i->resume(); }, true},
        {"destroyed while playing", play, [](auto& i) { i.reset(); }, false},
        {"played over from the start", play, [](auto& i) { i->play(false); }, true},
        {"stopped and started in one step", play, [](auto& i) { i->stop(), i->play(true); }, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SoundInstance> instance = sound->createInstance(AudioBus::Music);
        c.before(instance);
        runFor(written(), 0.1);
        const std::uintmax_t from = written();
        c.cut(instance);
        // The game reaps every step; a faded voice halts at one of them.
        expectSmoothCut(c.name, from, ownStep, c.heardAfter);
        instance.reset();
        runFor(written(), 0.05);
        EXPECT_TRUE(audio.fadingVoices.empty()) << c.name;
    }
}

// Three sounds of 0.5 meeting on the output would reach 1.5: the limiter on the mastering voice
// holds their sum at its ceiling, 1 dB under full scale, from the first sample on.
TEST_F(MixTest, TheOutputLimiterHoldsWhatMeetsUnderFullScale) {
    Sound* sound = audio.getSound("audio/level.wav");
    // The capture starts once the engine has stopped (a stop waits for the output's fade to be
    // mixed), so only the plays themselves lie between its start and the sounds'.
    audio.setEngineRunning(false);
    const std::uintmax_t from = written();
    for (int i = 0; i < 3; ++i)
        sound->play(AudioBus::Interface, 1.0f, 0.0f, 0.0f);
    audio.setEngineRunning(true);
    const std::vector<float> samples = mixedSince(from, 0.25);
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, PeakLimiter::kCeiling + 1e-4f);
    EXPECT_NEAR(steadyLevel(samples), PeakLimiter::kCeiling, 0.01);
}

// The effects gate closing on an effect that is sounding, and opening on one, fades the bus
// rather than cutting it.
TEST_F(MixTest, TheGateRampsInsteadOfClicking) {
    putWav("audio/crest.wav", crestWav(44100 * 4));
    Sound* sound = audio.getSound("audio/crest.wav");
    std::unique_ptr<SoundInstance> effect = sound->createInstance(AudioBus::Effects);
    effect->play(true);
    runFor(written(), 0.1);
    const float ownStep = largestStep(mixedSince(written(), 0.3));
    ASSERT_GT(ownStep, 0.0f);

    struct Case {
        const char* name;
        float gate;
        bool heardAfter;
    };
    const Case cases[] = {{"gate closes", 0.0f, false}, {"gate opens", 1.0f, true}};
    for (const Case& c : cases) {
        const std::uintmax_t from = written();
        audio.setGateVolume(c.gate);
        expectSmoothCut(c.name, from, ownStep, c.heardAfter);
    }
}

// A stereo sound that rises from silence to 0.5 over 10 ms and holds there: it begins without a
// step of its own, and wherever it is cut off at once the output jumps by 0.5.
Bytes plateauWav(std::uint32_t frames) {
    const std::uint32_t rise = 441;
    std::vector<std::int16_t> values;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<std::int16_t>(16384 * std::min(i, rise) / rise);
        values.push_back(sample);
        values.push_back(sample);
    }
    return riff({chunk("fmt ", fmtPcm(2, 44100, 16)), chunk("data", samples16(values))});
}

// The mixer at five times real time: each capture is placed by what has been written.
class FastMixTest : public MixTest {
protected:
    FastMixTest() { diskDelay = "2"; }
};

// The whole engine stopping and starting again (focus lost without background sound, the
// reconnect page) and a one-shot cut off by its sound's instance limit fade the output rather
// than cutting it.
TEST_F(FastMixTest, EngineStopsStartsAndLimitCutsRampInsteadOfClicking) {
    putWav("audio/plateau.wav", plateauWav(44100 * 2));
    Sound* sound = audio.getSound("audio/plateau.wav");
    const auto play = [sound] { sound->play(AudioBus::Interface, 1.0f, 0.0f, 0.0f); };
    // Every copy cut off and reaped, the engine running, no limit.
    const auto silence = [&] {
        for (AudioSystem::ActiveVoice& entry : audio.activeVoices) {
            FAudioSourceVoice_Stop(entry.voice, 0, FAUDIO_COMMIT_NOW);
            FAudioSourceVoice_FlushSourceBuffers(entry.voice);
        }
        audio.setEngineRunning(true);
        EXPECT_TRUE(waitUntil([&] {
            audio.reapFinishedVoices();
            return audio.activeVoices.empty() && audio.fadingVoices.empty();
        }));
        sound->instanceLimit = 0;
        runFor(written(), 0.05);
    };
    // The sound's own steepest step as it comes out of the mixer: the resampler to the output's
    // rate dips now and then by more than the rise steps.
    play();
    runFor(written(), 0.1);
    const float ownStep = largestStep(mixedSince(written(), 0.3));
    ASSERT_GT(ownStep, 0.0f);
    silence();

    struct Case {
        const char* name;
        std::function<void()> before; // 0.1 s earlier
        std::function<void()> cut;
        bool heardAfter; // the sound goes on after the cut
    };
    const Case cases[] = {
        {"engine stops", play, [&] { audio.setEngineRunning(false); }, false},
        {"engine starts",
         [&] {
             play();
             runFor(written(), 0.1);
             audio.setEngineRunning(false);
         },
         [&] { audio.setEngineRunning(true); }, true},
        {"one-shot cut by its limit",
         [&] {
             sound->instanceLimit = 1;
             play();
         },
         play, true},
    };
    for (const Case& c : cases) {
        c.before();
        runFor(written(), 0.1);
        const std::uintmax_t from = written();
        c.cut();
        expectSmoothCut(c.name, from, ownStep, c.heardAfter);
        silence();
    }
}

// At the default volumes the hero's swing, the bat's hit, the shot and the hero's hurt, each
// landing as the loudest 400 ms of a stage track's loop begins, lift the mix's momentary
// loudness (400 ms, K-weighted) by 3 LU or more as the mixer puts them out: the bus volumes, the
// pan law and the instance or one-shot path the game takes all count. The mix keeps 1 dB under
// full scale, between samples too.
TEST_F(MixTest, TheHerosHitsLiftTheLoudestMusic) {
    using namespace audiomeasure;
    const std::uint32_t rate = audio.outputSampleRate;
    const Clip file =
        readClip(std::filesystem::path(QORVA_CONTENT_DIR) / "music" / "construction.wav");
    ASSERT_GT(file.loopLength, 0u);
    const Momentary top = loudest400(file, file.loopBegin, file.loopLength);
    Sound* track = audio.getSound(assetPath(AssetKind::Music, "construction"));
    ASSERT_TRUE(track->playable());
    const std::uint32_t block = framesPerBlock(*track);
    // Half a second of music before the loudest stretch, from a block start.
    const std::uint32_t begin =
        static_cast<std::uint32_t>(top.at - std::min<std::size_t>(top.at, file.rate / 2)) / block *
        block;
    const double lead = static_cast<double>(top.at - begin) / file.rate;

    Sound* swingSound = audio.getSound(assetPath(AssetKind::Sound, "attack2"));
    std::unique_ptr<SoundInstance> swing = swingSound->createInstance(AudioBus::Effects);
    const auto oneShot = [&](const char* name) {
        Sound* sound = audio.getSound(assetPath(AssetKind::Sound, name));
        return [sound] { sound->play(AudioBus::Effects, 1.0f, 0.0f, 0.0f); };
    };
    const std::pair<const char*, std::function<void()>> hits[] = {
        {"swing", [&] { swing->play(false); }},
        {"bat's hit", oneShot("sound002")},
        {"shot", oneShot("gun")},
        {"hurt", oneShot("hurt1")},
    };

    // The same stretch alone, then under each hit. Each capture starts at the music's first
    // sound, so the two line up to the sample.
    const auto fromFirstSound = [](std::vector<float> samples) {
        const auto first =
            std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
        samples.erase(samples.begin(), first - (first - samples.begin()) % 2);
        return samples;
    };
    const std::vector<float> alone = fromFirstSound(musicWithEffect(track, begin, lead, nullptr));
    const std::size_t window = rate * 2 / 5;
    for (const auto& [name, playIt] : hits) {
        SCOPED_TRACE(name);
        const std::vector<float> mixed =
            fromFirstSound(musicWithEffect(track, begin, lead, playIt));
        const std::size_t frames = std::min(alone.size(), mixed.size()) / 2;
        std::size_t onset = 0;
        while (onset < frames && std::fabs(mixed[2 * onset] - alone[2 * onset]) < 1e-3f)
            ++onset;
        ASSERT_GT(onset, rate / 4) << "the hit came before the music had run";
        ASSERT_LE(onset + window, frames) << "the hit came too late to be measured";
        const Clip withHit = outputClip(mixed, rate), without = outputClip(alone, rate);
        const auto momentaryAt = [&](const Clip& clip) { return loudnessAt(clip, onset, window); };
        const double before = momentaryAt(without), after = momentaryAt(withHit);
        const double peak = decibels(truePeak(withHit));
        std::printf("%-9s music %.2f LUFS, with the hit %.2f LUFS: %+.2f LU; true peak %.2f dBTP\n",
                    name, before, after, after - before, peak);
        EXPECT_GE(after - before, 3.0);
        EXPECT_LE(peak, -1.0);
    }
}

} // namespace
