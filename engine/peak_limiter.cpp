#include "engine/peak_limiter.h"

#include <algorithm>
#include <cmath>

void PeakLimiter::configure(std::uint32_t channelCount, std::uint32_t sampleRate) {
    constexpr double kPi = 3.14159265358979323846;
    channels = std::max<std::uint32_t>(channelCount, 1);
    const double rate = std::max<std::uint32_t>(sampleRate, 1);
    window =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(kLookAheadSeconds * rate)));
    release = std::exp(-1.0 / (kReleaseSeconds * rate));

    // A windowed sinc per phase over the taps around it; what no tap of any phase can lift
    // past the ceiling needs no estimate.
    double widest = 0;
    for (int p = 0; p < kPhases; ++p) {
        const double at = (p + 1) / 4.0;
        double sum = 0;
        for (std::size_t k = 0; k < 2 * kHalfTaps; ++k) {
            const double d = at - (static_cast<double>(k) - kHalfTaps + 1);
            const double sinc = d == 0 ? 1.0 : std::sin(kPi * d) / (kPi * d);
            kernel[p][k] = sinc * (0.5 + 0.5 * std::cos(kPi * d / kHalfTaps));
            sum += std::fabs(kernel[p][k]);
        }
        widest = std::max(widest, sum);
    }
    quietBound = static_cast<float>(kCeiling / widest);

    std::size_t size = 1;
    while (size < 2 * kHalfTaps + window + 1)
        size *= 2;
    history.assign(size * channels, 0.0f);
    mask = size - 1;
    // Counting from the ring's size, every frame the taps reach back to exists (as silence).
    frame = size;
    loudUntil = 0;
    sinceSound = latency() + 1;
    minima.assign(window + 1, {0, 1.0});
    minimaHead = minimaCount = 0;
    held = 1;
    smooth.assign(window, 1.0);
    smoothSum = static_cast<double>(window);
    smoothUnder = 0;
    applied = 1;
}

double PeakLimiter::peakAt(std::size_t position) const {
    double peak = 0;
    for (std::uint32_t c = 0; c < channels; ++c)
        peak = std::max(peak, static_cast<double>(std::fabs(sample(position, c))));
    if (position + kHalfTaps >= loudUntil)
        return peak;
    const std::size_t first = position + 1 - kHalfTaps;
    for (std::uint32_t c = 0; c < channels; ++c)
        for (int p = 0; p < kPhases; ++p) {
            double v = 0;
            for (std::size_t k = 0; k < 2 * kHalfTaps; ++k)
                v += kernel[p][k] * sample(first + k, c);
            peak = std::max(peak, std::fabs(v));
        }
    return peak;
}

void PeakLimiter::process(float* samples, std::size_t frames) {
    if (channels == 0)
        return;
    for (std::size_t f = 0; f < frames; ++f, ++frame) {
        float* io = samples + f * channels;
        bool sound = false, loud = false;
        for (std::uint32_t c = 0; c < channels; ++c) {
            sample(frame, c) = io[c];
            const float a = std::fabs(io[c]);
            sound = sound || a != 0.0f;
            loud = loud || a > quietBound;
        }
        sinceSound = sound ? 0 : std::min(sinceSound + 1, latency() + 1);
        if (loud)
            loudUntil = frame + 2 * kHalfTaps;

        // The gain the frame whose every tap has now arrived needs.
        const std::size_t position = frame - kHalfTaps;
        const double peak = peakAt(position);
        const double need = peak > kCeiling ? kCeiling / peak : 1.0;

        // The least of those over the look-ahead.
        const std::size_t capacity = minima.size();
        while (minimaCount > 0 && minima[(minimaHead + minimaCount - 1) % capacity].second >= need)
            --minimaCount;
        minima[(minimaHead + minimaCount) % capacity] = {position, need};
        ++minimaCount;
        while (minima[minimaHead].first + window <= position) {
            minimaHead = (minimaHead + 1) % capacity;
            --minimaCount;
        }
        // Released towards full level, never above what the look-ahead needs.
        double released = 1.0 - (1.0 - held) * release;
        if (1.0 - released < 1e-6)
            released = 1.0;
        held = std::min(minima[minimaHead].second, released);

        // Averaged over the look-ahead: the gain glides down over it and is at or under what
        // each frame needs by the time that frame comes out.
        double& slot = smooth[position % window];
        smoothUnder += (held < 1.0) - (slot < 1.0);
        smoothSum += held - slot;
        slot = held;
        if (smoothUnder == 0)
            smoothSum = static_cast<double>(window);
        applied = smoothUnder == 0 ? 1.0 : smoothSum / static_cast<double>(window);

        const std::size_t out = frame - latency();
        for (std::uint32_t c = 0; c < channels; ++c)
            io[c] = applied == 1.0 ? sample(out, c) : static_cast<float>(sample(out, c) * applied);
    }
}
