// The output limiter on its own, over a table of signals: what passes over the ceiling is held
// at or under -1 dBTP (measured four times oversampled, apart from the limiter's own estimate),
// what stays under it passes unchanged, and the gain comes back soon after a peak has passed.
#include "audio_measure.h"
#include "engine/peak_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace audiomeasure;

constexpr std::uint32_t kRate = 48000;
constexpr double kTwoPi = 2 * kPi;

// Interleaved stereo.
using Signal = std::vector<float>;

std::size_t frames(const Signal& s) {
    return s.size() / 2;
}

std::size_t at(double seconds) {
    return static_cast<std::size_t>(seconds * kRate);
}

// A tone on both channels (the right `lag` radians behind) whose amplitude follows `level`.
Signal tone(double hz, double seconds, const std::function<double(double)>& level, double phase = 0,
            double lag = 0.3) {
    Signal s(2 * at(seconds));
    for (std::size_t i = 0; i < frames(s); ++i) {
        const double t = static_cast<double>(i) / kRate, a = level(t);
        s[2 * i] = static_cast<float>(a * std::sin(kTwoPi * hz * t + phase));
        s[2 * i + 1] = static_cast<float>(a * std::sin(kTwoPi * hz * t + phase - lag));
    }
    return s;
}

// A hit: a crack of noise and a falling thump, loudest at its start, over `seconds`.
void addHit(Signal& s, double start, double peak, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (std::size_t i = 0; i < at(0.3) && at(start) + i < frames(s); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double v =
            peak * (0.5 * noise(random) * std::exp(-t / 0.01) +
                    0.6 * std::sin(kTwoPi * (160 - 200 * t) * t) * std::exp(-t / 0.08));
        s[2 * (at(start) + i)] += static_cast<float>(v);
        s[2 * (at(start) + i) + 1] += static_cast<float>(0.9 * v);
    }
}

Clip clipOf(const Signal& s, std::size_t from, std::size_t to) {
    Clip clip;
    clip.rate = kRate;
    clip.channels.assign(2, {});
    for (std::size_t i = from; i < std::min(to, frames(s)); ++i)
        for (int c = 0; c < 2; ++c)
            clip.channels[c].push_back(s[2 * i + c]);
    return clip;
}

// The signal through a fresh limiter in blocks of uneven sizes (as a mixer hands them over),
// with enough silence after it to flush the delay; the output lined up with the input.
Signal limited(const Signal& in, const std::vector<std::size_t>& blocks) {
    PeakLimiter limiter;
    limiter.configure(2, kRate);
    Signal out = in;
    out.resize(in.size() + 2 * limiter.latency(), 0.0f);
    std::size_t done = 0;
    for (std::size_t b = 0; done < frames(out); ++b) {
        const std::size_t n = std::min(blocks[b % blocks.size()], frames(out) - done);
        limiter.process(out.data() + 2 * done, n);
        done += n;
    }
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(2 * limiter.latency()));
    return out;
}

// The least gain the limiter gave over [from, to) seconds, read where the input is not near 0.
double leastGain(const Signal& in, const Signal& out, double from, double to) {
    double least = 1e9;
    for (std::size_t i = 2 * at(from); i < std::min(2 * at(to), in.size()); ++i)
        if (std::fabs(in[i]) > 0.05)
            least = std::min(least, static_cast<double>(out[i] / in[i]));
    return least;
}

TEST(PeakLimiter, HoldsPeaksUnderTheCeilingAndLetsTheRestThrough) {
    const auto constant = [](double a) { return [a](double) { return a; }; };
    struct Case {
        const char* name;
        Signal in;
        bool limits;          // something in it passes the ceiling
        double calmFrom = -1; // seconds from which it is quiet again (-1: never)
    };
    Signal bed = tone(110, 1.5, constant(0.25));
    Signal stack = bed;
    // Four hits meeting within 25 ms over the music, each near full scale on its own.
    for (int h = 0; h < 4; ++h)
        addHit(stack, 0.5 + 0.008 * h, 0.75, 17u + static_cast<std::uint32_t>(h));
    const Case cases[] = {
        {"silence", Signal(2 * at(0.5), 0.0f), false},
        {"long quiet tone", tone(440, 2.0, constant(0.5)), false},
        {"tone just under the ceiling", tone(1000, 0.5, constant(0.84)), false},
        {"step up and back down",
         tone(1000, 1.5, [](double t) { return t >= 0.3 && t < 0.8 ? 1.8 : 0.3; }), true, 0.8},
        // A quarter of the rate, its crests between the samples: every sample stays under the
        // ceiling while the waveform passes it.
        {"peaks between the samples", tone(12000, 0.5, constant(1.1), kPi / 4, 0.0), true},
        {"stack of hits over music", stack, true, 0.85},
    };
    const double ceiling = decibels(PeakLimiter::kCeiling);
    // The samples of the tone between its crests stay under the ceiling.
    ASSERT_LT(std::fabs(cases[4].in[0]), PeakLimiter::kCeiling);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Signal out = limited(c.in, {480, 1, 37, 1024, 7, 256});
        // Block sizes change nothing.
        EXPECT_TRUE(out == limited(c.in, {c.in.size()}));
        const double in = decibels(truePeak(clipOf(c.in, 0, frames(c.in))));
        const double peak = decibels(truePeak(clipOf(out, 0, frames(out))));
        std::printf("%-28s in %+6.2f dBTP, out %+6.2f dBTP", c.name, in, peak);
        EXPECT_LE(peak, -1.0);
        if (!c.limits) {
            // Nothing near the ceiling: the very samples, delayed.
            EXPECT_TRUE(out == c.in);
            std::printf("\n");
            continue;
        }
        EXPECT_GT(in, -1.0);
        // Held near the ceiling, not far under it.
        EXPECT_GE(peak, ceiling - 1.0);
        if (c.calmFrom < 0) {
            std::printf("\n");
            continue;
        }
        // The gain comes back with the peak gone: most of the way in 150 ms, all of it in 400.
        const double soon = decibels(leastGain(c.in, out, c.calmFrom + 0.15, c.calmFrom + 0.2));
        const double later = decibels(leastGain(c.in, out, c.calmFrom + 0.4, c.calmFrom + 0.45));
        std::printf(", gain 150 ms after %+.2f dB, 400 ms after %+.3f dB\n", soon, later);
        EXPECT_GE(soon, -0.5);
        EXPECT_GE(later, -0.05);
    }
}

} // namespace
