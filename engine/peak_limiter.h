// A look-ahead peak limiter for the final mix: it holds the output under a ceiling between
// samples too, so that hits meeting over loud music never pass full scale on any device.
// Plain DSP on interleaved float frames; the mixer runs it through an effect of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PeakLimiter {
public:
    // The ceiling is -1 dBTP with 0.2 dB to spare for the estimate of peaks between samples.
    static constexpr float kCeiling = 0.8670f; // -1.24 dBFS
    // Time to reach the gain a peak needs before it sounds: short enough to keep a hit's crack.
    static constexpr float kLookAheadSeconds = 0.0015f;
    // Time constant of the return to full level once the peak has passed: short, so the music
    // under a hit comes back with the hit's fall rather than pumping after it.
    static constexpr float kReleaseSeconds = 0.06f;

    // Sets the stream's layout and clears all state (any channel count from 1).
    void configure(std::uint32_t channels, std::uint32_t sampleRate);
    // Limits `frames` interleaved frames in place. The output is the input delayed by latency()
    // frames, scaled only where a peak would pass the ceiling; call it with the stream in blocks
    // of any size.
    void process(float* samples, std::size_t frames);
    // Frames between a sample going in and coming out.
    std::size_t latency() const { return kHalfTaps + window - 1; }
    // The gain applied to the last frame put out (1 when nothing is limited).
    float gain() const { return static_cast<float>(applied); }
    // True when everything still held in the delay is silence.
    bool idle() const { return sinceSound > latency(); }

private:
    // Taps on each side of the interpolator that estimates the peaks between samples.
    static constexpr std::size_t kHalfTaps = 16;
    static constexpr int kPhases = 3; // a quarter, half and three quarters between samples

    double peakAt(std::size_t position) const;
    float& sample(std::size_t frame, std::uint32_t channel) {
        return history[(frame & mask) * channels + channel];
    }
    float sample(std::size_t frame, std::uint32_t channel) const {
        return history[(frame & mask) * channels + channel];
    }

    std::uint32_t channels = 0;
    std::size_t window = 1; // look-ahead in frames
    double release = 0;     // the part of the gain's shortfall kept from one frame to the next
    double kernel[kPhases][2 * kHalfTaps] = {};
    // Below this, no sample near a frame can make a peak over the ceiling between samples.
    float quietBound = 0;

    std::vector<float> history; // input frames, a power of two of them
    std::size_t mask = 0;
    std::size_t frame = 0;      // frames taken in so far
    std::size_t loudUntil = 0;  // frames up to which peaks between samples are estimated
    std::size_t sinceSound = 0; // frames since the last one that was not silence
    // The least gain needed over the look-ahead: (position, gain) pairs, rising gains.
    std::vector<std::pair<std::size_t, double>> minima;
    std::size_t minimaHead = 0, minimaCount = 0;
    double held = 1;            // that least gain, released towards 1
    std::vector<double> smooth; // the last `window` released gains
    double smoothSum = 0;
    std::size_t smoothUnder = 0; // how many of them are under 1
    double applied = 1;
};
