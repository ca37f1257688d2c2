// The peak of a signal between its samples too (its true peak, metered as ITU-R BS.1770 describes
// it): each channel four times oversampled through a windowed sinc of 48 taps per phase. What a
// converter puts out can pass the largest sample; this is what it reaches. The content generator
// levels its effects by it and the checks of the content measure with it, so the two read one
// meter.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace truepeak {

constexpr int kOversampling = 4;
constexpr int kHalfTaps = 24;

// The interpolator's taps: phase p estimates the value p quarters of a sample after a sample.
struct Kernel {
    double taps[kOversampling][2 * kHalfTaps] = {};
    Kernel() {
        constexpr double kPi = 3.14159265358979323846;
        for (int p = 0; p < kOversampling; ++p)
            for (int k = 0; k < 2 * kHalfTaps; ++k) {
                const double x = (k - kHalfTaps + 1) - static_cast<double>(p) / kOversampling;
                const double sinc = x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
                taps[p][k] = sinc * (0.5 + 0.5 * std::cos(kPi * x / kHalfTaps));
            }
    }
};

// The true peak, as a part of full scale, of `count` interleaved samples of `channels` channels
// (silence around them).
inline double truePeak(const float* samples, std::size_t count, std::size_t channels) {
    static const Kernel kernel;
    if (channels == 0)
        return 0.0;
    const std::ptrdiff_t frames = static_cast<std::ptrdiff_t>(count / channels);
    double peak = 0;
    for (std::size_t c = 0; c < channels; ++c) {
        const auto at = [&](std::ptrdiff_t i) { return samples[i * std::ptrdiff_t(channels) + c]; };
        for (std::ptrdiff_t i = 0; i < frames; ++i) {
            peak = std::max(peak, static_cast<double>(std::fabs(at(i))));
            for (int p = 1; p < kOversampling; ++p) {
                const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, kHalfTaps - 1 - i);
                const std::ptrdiff_t last =
                    std::min<std::ptrdiff_t>(2 * kHalfTaps, frames - i + kHalfTaps - 1);
                double v = 0;
                for (std::ptrdiff_t k = first; k < last; ++k)
                    v += at(i + k - kHalfTaps + 1) * kernel.taps[p][k];
                peak = std::max(peak, std::fabs(v));
            }
        }
    }
    return peak;
}

} // namespace truepeak
