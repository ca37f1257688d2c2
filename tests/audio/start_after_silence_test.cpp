// A sound that begins after full silence, anywhere in one of FAudio's mixing passes, comes out of
// the mixer whole: through the effects gate and the output limiter it is the sound as it went in,
// later by the limiter's look-ahead and nothing more. FAudio marks a pass silent from its first
// samples alone (as many as the pass has frames: half of a stereo pass), so an effect that took
// its word for it would drop a sound that begins in the second half.
#include "audio_measure.h"
#include "frontend/sound_test.h"
#include "mix_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace audiotest;

// A stereo sine of 0.5 at 200 Hz after `lead` frames of silence, at the output's rate so that
// nothing resamples it: half a sample into its cycle, so its first sample is not 0.
std::vector<std::int16_t> toneAfter(std::uint32_t lead, std::uint32_t frames, std::uint32_t rate) {
    std::vector<std::int16_t> values(static_cast<std::size_t>(lead + frames) * 2, 0);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * audiomeasure::kPi * 200.0 * (i + 0.5) / rate);
        values[2 * (lead + i)] = values[2 * (lead + i) + 1] =
            static_cast<std::int16_t>(std::lround(v * 32767.0));
    }
    return values;
}

// The largest step from one frame to the next (either channel) over the first `frames` frames
// from the first over the faintest 16-bit step, the step into it included.
float stepAtStart(const std::vector<float>& samples, std::size_t frames) {
    const auto first =
        std::find_if(samples.begin(), samples.end(), [](float v) { return std::fabs(v) > 1e-5f; });
    std::size_t at = static_cast<std::size_t>(first - samples.begin()) / 2 * 2;
    float largest = 0.0f;
    for (std::size_t i = at; i < std::min(samples.size(), at + 2 * frames); ++i)
        largest = std::max(largest, std::fabs(samples[i] - (i >= 2 ? samples[i - 2] : 0.0f)));
    return largest;
}

// The first frame whose magnitude passes `above` on either channel; the frame count when none.
std::size_t firstFrameOver(const std::vector<float>& samples, float above) {
    const auto first = std::find_if(samples.begin(), samples.end(),
                                    [above](float v) { return std::fabs(v) > above; });
    return static_cast<std::size_t>(first - samples.begin()) / 2;
}

class StartAfterSilence : public MixCapture {
protected:
    // Five times real time; each capture is placed by its own passes.
    StartAfterSilence() { diskDelay = "2"; }

    // Frames in one of FAudio's mixing passes: 10 ms of the output.
    std::uint32_t pass() const { return audio.outputSampleRate / 100; }

    // The output over `seconds` after `start` (which starts voices) has run, with the engine
    // stopped while it runs: every voice started there begins at the start of one same pass.
    std::vector<float> fromStoppedEngine(const std::function<void()>& start, double seconds) {
        EXPECT_TRUE(waitUntil([&] {
            audio.reapFinishedVoices();
            return audio.activeVoices.empty();
        }));
        runFor(written(), 0.05);
        audio.setEngineRunning(false);
        const std::uintmax_t from = written();
        start();
        audio.setEngineRunning(true);
        return mixedSince(from, seconds + 0.3);
    }

    // What `start` puts out from silence, and what it puts out with a faint constant under it,
    // which keeps every pass of the mix from silence, once the constant is taken away: the sound
    // as it went into the output (the mixer resamples it to the buses' rate and back). Both from
    // their first sound on.
    struct Heard {
        std::vector<float> alone, wanted;
        std::size_t wantedAt =
            0; // frames from the start of the sound's first pass to its first sound
    };
    // `stop` ends what `start` started.
    Heard heard(const std::function<void()>& start, const std::function<void()>& stop,
                double seconds) {
        if (!floor) {
            // 2^-10 of full scale, the same on every frame: the sums with it are exact to 1e-9.
            putWav("audio/floor.wav",
                   constantWav(2, audio.outputSampleRate, audio.outputSampleRate, 32));
            floor = audio.getSound("audio/floor.wav");
            floorAlone =
                fromStoppedEngine([&] { floor->play(AudioBus::Interface, 1, 0, 0); }, seconds);
        }
        Heard out;
        out.alone = fromStoppedEngine(start, seconds);
        stop();
        const std::vector<float> withFloor = fromStoppedEngine(
            [&] {
                start();
                floor->play(AudioBus::Interface, 1.0f, 0.0f, 0.0f);
            },
            seconds);
        stop();
        // Both captures with the constant begin at its first frame: the start of the pass.
        const std::size_t floorAt = firstFrameOver(floorAlone, 0.0f);
        const std::size_t withAt = firstFrameOver(withFloor, 0.0f);
        const std::size_t frames =
            std::min(floorAlone.size() / 2 - floorAt, withFloor.size() / 2 - withAt);
        out.wanted.resize(2 * frames);
        for (std::size_t i = 0; i < out.wanted.size(); ++i)
            out.wanted[i] = withFloor[2 * withAt + i] - floorAlone[2 * floorAt + i];
        // From the first sound over the faintest 16-bit step.
        const auto fromFirstSound = [](std::vector<float>& samples) {
            const std::size_t at = firstFrameOver(samples, 1e-5f);
            samples.erase(samples.begin(), samples.begin() + 2 * static_cast<std::ptrdiff_t>(at));
            return at;
        };
        fromFirstSound(out.alone);
        out.wantedAt = fromFirstSound(out.wanted);
        return out;
    }

    // `sound` played once from its start on an instance of its own on `bus`, as heard.
    Heard heardOnInstance(Sound* sound, int bus, double seconds) {
        std::unique_ptr<SoundInstance> instance;
        return heard(
            [&] {
                instance = sound->createInstance(bus);
                instance->play(false);
            },
            [&] { instance.reset(); }, seconds);
    }

    // The largest difference between the two over their first `frames` frames.
    static float difference(const Heard& h, std::size_t frames) {
        EXPECT_GE(h.alone.size(), 2 * frames) << "heard whole";
        EXPECT_GE(h.wanted.size(), 2 * frames);
        float worst = 0.0f;
        for (std::size_t i = 0; i < 2 * frames && i < h.alone.size() && i < h.wanted.size(); ++i)
            worst = std::max(worst, std::fabs(h.alone[i] - h.wanted[i]));
        return worst;
    }

    Sound* floor = nullptr;
    std::vector<float> floorAlone;
};

// The sound starts with a mark, one frame at the start of its first pass, then silence until the
// tone begins `lead` frames into the next pass: that pass is silence up to the tone, and the
// output from the mark on is the sound as it went in, so the tone keeps its place after the mark.
TEST_F(StartAfterSilence, AToneStartingAnywhereInAPassComesOutWhole) {
    const std::uint32_t rate = audio.outputSampleRate, pass = this->pass(), half = pass / 2;
    ASSERT_EQ(rate % 100, 0u);
    const std::uint32_t toneFrames = rate / 10;
    float worstStep = 0.0f;
    std::printf("%6s %18s %14s\n", "frame", "largest difference", "step at start");
    for (std::uint32_t lead : {0u, 1u, half - 1, half, half + 1, 300u, pass - 1}) {
        SCOPED_TRACE("tone from frame " + std::to_string(lead));
        const std::string name = "audio/tone" + std::to_string(lead) + ".wav";
        std::vector<std::int16_t> sound = toneAfter(pass + lead, toneFrames, rate);
        sound[0] = sound[1] = 8192; // the mark
        putWav(name, riff({chunk("fmt ", fmtPcm(2, rate, 16)), chunk("data", samples16(sound))}));
        Sound* effect = audio.getSound(name);
        ASSERT_TRUE(effect->playable());
        // On an instance (a voice of its own, with its fader) as the game plays its effects.
        const Heard h = heardOnInstance(effect, AudioBus::Effects,
                                        static_cast<double>(sound.size() / 2) / rate);
        const float worst = difference(h, sound.size() / 2);
        // The tone's start, well after the mark.
        const std::vector<float> tone(h.alone.begin() + std::min<std::size_t>(pass, h.alone.size()),
                                      h.alone.end());
        const float step = stepAtStart(tone, rate / 500);
        worstStep = std::max(worstStep, step);
        std::printf("%6u %18.6f %14.4f\n", lead, worst, step);
        EXPECT_LT(worst, 1e-5f);
    }
    // The tone's own steepest step is 0.5 x 0.8 (the sound volume) x 2 pi x 200 / rate.
    std::printf("largest step in the first 2 ms of a tone after silence: %.4f (its own %.4f)\n",
                worstStep, 0.4 * 2 * audiomeasure::kPi * 200 / rate);
}

// The gate closed keeps an effect silent wherever in a pass it begins.
TEST_F(StartAfterSilence, TheClosedGateHoldsAToneStartingLateInAPass) {
    const std::uint32_t rate = audio.outputSampleRate, pass = this->pass();
    audio.setGateVolume(0.0f);
    runFor(written(), 0.05);
    for (std::uint32_t lead : {0u, pass / 2 + 1, pass - 1}) {
        SCOPED_TRACE("tone from frame " + std::to_string(lead));
        const std::string name = "audio/gated" + std::to_string(lead) + ".wav";
        putWav(name, riff({chunk("fmt ", fmtPcm(2, rate, 16)),
                           chunk("data", samples16(toneAfter(lead, rate / 10, rate)))}));
        Sound* sound = audio.getSound(name);
        const std::vector<float> out =
            fromStoppedEngine([&] { sound->play(AudioBus::Effects, 1.0f, 0.0f, 0.0f); }, 0.15);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(firstFrameOver(out, 0.0f), out.size() / 2) << "heard through the closed gate";
    }
}

// Every track of the sound test, started as the sound test starts it (an instance on the
// interface bus, from silence), comes out as it went in.
TEST_F(StartAfterSilence, TheSoundTestsTracksStartWhole) {
    const std::uint32_t pass = this->pass();
    const std::size_t compared = audio.outputSampleRate / 4;
    float worstStep = 0.0f;
    for (const SoundTestTrack& entry : kSoundTestTracks) {
        const std::string file(entry.file);
        SCOPED_TRACE(file);
        Sound* track = audio.getSound(file);
        ASSERT_TRUE(track->playable());
        const Heard h = heardOnInstance(track, AudioBus::Interface, 0.4);
        const float worst = difference(h, compared);
        const float step = stepAtStart(h.alone, audio.outputSampleRate / 500);
        worstStep = std::max(worstStep, step);
        std::printf("%-24s first sound at frame %3zu of pass %zu, largest difference %.6f, "
                    "step at start %.4f (as it went in %.4f)\n",
                    file.c_str(), h.wantedAt % pass, h.wantedAt / pass, worst, step,
                    stepAtStart(h.wanted, audio.outputSampleRate / 500));
        EXPECT_LT(worst, 1e-5f);
    }
    std::printf("largest step in the first 2 ms of a sound test track: %.4f\n", worstStep);
}

} // namespace
