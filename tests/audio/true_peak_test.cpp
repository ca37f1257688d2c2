// The true-peak meter the generator levels its effects by and the content checks measure with,
// held to peaks known in closed form: a tone's true peak is its amplitude, wherever its samples
// fall on its cycle. A quarter of the rate 45 degrees off is the case a meter of samples misses
// by 3 dB, and the crest falls on one of the meter's points.
#include "engine/true_peak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(TruePeak, ReadsATonesAmplitudeBetweenItsSamples) {
    struct Case {
        double rate, hz, phase, amplitude;
        double samplePeak; // at most this much in the samples themselves
    };
    const Case cases[] = {
        // A quarter of the rate, 45 degrees off: every sample at 0.707 of the crest.
        {32000, 8000, kPi / 4, 0.9, 0.9 * 0.7072},
        {48000, 12000, kPi / 4, 1.0, 0.7072},
        // High tones whose crests fall between samples, and a low one.
        {32000, 7000, 0.3, 0.8, 0.8},
        {32000, 11000, 1.1, 0.5, 0.5},
        {44100, 997, 0.7, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rate);
        const std::size_t frames = static_cast<std::size_t>(c.rate / 10);
        std::vector<float> stereo(2 * frames);
        double sampled = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            // Faded in and out over 10 ms: a tone cut off at once rings past its crest.
            const double edge = std::min(1.0, std::min(i, frames - 1 - i) / (c.rate / 100));
            const double v = c.amplitude * (0.5 - 0.5 * std::cos(kPi * edge)) *
                             std::sin(2 * kPi * c.hz * i / c.rate + c.phase);
            stereo[2 * i] = static_cast<float>(v);
            stereo[2 * i + 1] = static_cast<float>(0.5 * v); // the louder channel counts
            sampled = std::max(sampled, std::fabs(v));
        }
        EXPECT_LE(sampled, c.samplePeak + 1e-6);
        const double peak = truepeak::truePeak(stereo.data(), stereo.size(), 2);
        // Four points a sample: the crest lies at most an eighth of a sample from one, which
        // reads at least cos(pi hz / (4 rate)) of it; the interpolator adds no more than 0.2 %.
        EXPECT_GE(peak, c.amplitude * std::cos(kPi * c.hz / (4 * c.rate)) * 0.998);
        EXPECT_LE(peak, c.amplitude * 1.002);
        EXPECT_GE(peak, sampled);
    }
}

TEST(TruePeak, NothingAndSilenceReadZero) {
    const std::vector<float> silence(64, 0.0f);
    EXPECT_EQ(truepeak::truePeak(silence.data(), silence.size(), 2), 0.0);
    EXPECT_EQ(truepeak::truePeak(nullptr, 0, 1), 0.0);
    EXPECT_EQ(truepeak::truePeak(silence.data(), silence.size(), 0), 0.0);
    // A lone sample reads as itself, its ringing around it smaller.
    std::vector<float> click(64, 0.0f);
    click[31] = -0.5f;
    EXPECT_DOUBLE_EQ(truepeak::truePeak(click.data(), click.size(), 1), 0.5);
}

} // namespace
