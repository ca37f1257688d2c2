// Measurements of generated audio as a listener hears it: loudness K-weighted as in ITU-R
// BS.1770 (gated integrated and per 50 ms window), through a 200 Hz high-pass standing in for
// small speakers, DC, stereo width, energy below 60 Hz, true peak, and how alike bars or sounds
// are.
// Written apart from the generator's own code, so the check does not share its faults; only the
// true-peak meter is one for both (engine/true_peak.h), and its own test holds it to known peaks.
#pragma once

#include "engine/sound.h"
#include "engine/true_peak.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace audiomeasure {

constexpr double kPi = 3.14159265358979323846;

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    double run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
    static Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
        Biquad f;
        f.b0 = b0 / a0;
        f.b1 = b1 / a0;
        f.b2 = b2 / a0;
        f.a1 = a1 / a0;
        f.a2 = a2 / a0;
        return f;
    }
    static Biquad highpass(double fc, double q, double rate) {
        const double w = 2 * kPi * fc / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
        return normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    static Biquad lowpass(double fc, double q, double rate) {
        const double w = 2 * kPi * fc / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
        return normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    // The first stage of K-weighting: +4 dB above about 1.7 kHz (the head's effect).
    static Biquad kShelf(double rate) {
        const double a = std::pow(10.0, 3.99984385397 / 40), w = 2 * kPi * 1681.9744509555 / rate;
        const double c = std::cos(w), alpha = std::sin(w) / (2 * 0.7071752369554),
                     sa = 2 * std::sqrt(a) * alpha;
        return normalised(a * ((a + 1) + (a - 1) * c + sa), -2 * a * ((a - 1) + (a + 1) * c),
                          a * ((a + 1) + (a - 1) * c - sa), (a + 1) - (a - 1) * c + sa,
                          2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - sa);
    }
};

// Audio as float channels in [-1, 1).
struct Clip {
    std::uint32_t rate = 0;
    std::vector<std::vector<float>> channels;
    std::uint32_t loopBegin = 0, loopLength = 0;
    std::uintmax_t fileBytes = 0;
    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

inline Clip readClip(const std::filesystem::path& path) {
    Clip clip;
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return clip;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return clip;
    Sound sound(nullptr, path.string());
    if (!sound.loadWavBytes(std::move(bytes)))
        return clip;
    const std::vector<std::int16_t> pcm = sound.decodePcm16();
    const int n = sound.format->nChannels;
    if (pcm.empty() || n <= 0)
        return clip;
    clip.rate = sound.format->nSamplesPerSec;
    clip.loopBegin = sound.loopBegin;
    clip.loopLength = sound.loopLength;
    clip.fileBytes = size;
    clip.channels.assign(static_cast<std::size_t>(n), std::vector<float>(pcm.size() / n));
    for (std::size_t i = 0; i < pcm.size() / n; ++i)
        for (int c = 0; c < n; ++c)
            clip.channels[c][i] = pcm[i * n + c] / 32768.0f;
    return clip;
}

inline std::vector<float> filtered(const std::vector<float>& in, std::vector<Biquad> chain) {
    std::vector<float> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        double v = in[i];
        for (Biquad& f : chain)
            v = f.run(v);
        out[i] = static_cast<float>(v);
    }
    return out;
}

// Through a fourth-order 200 Hz high-pass: what a laptop or phone speaker plays.
inline Clip smallSpeaker(const Clip& clip) {
    Clip out = clip;
    for (auto& channel : out.channels)
        channel = filtered(channel, {Biquad::highpass(200, 0.5412, clip.rate),
                                     Biquad::highpass(200, 1.3066, clip.rate)});
    return out;
}

// K-weighted power summed over channels, one value per frame.
inline std::vector<double> kPower(const Clip& clip, std::size_t from, std::size_t count) {
    std::vector<double> power(count, 0.0);
    for (const auto& channel : clip.channels) {
        Biquad shelf = Biquad::kShelf(clip.rate),
               high = Biquad::highpass(38.13547087614, 0.50032703733, clip.rate);
        for (std::size_t i = 0; i < count; ++i) {
            const double y = high.run(shelf.run(channel[from + i]));
            power[i] += y * y;
        }
    }
    return power;
}

inline double lufs(double power) {
    return power > 0 ? -0.691 + 10 * std::log10(power) : -200.0;
}

// Loudness of the `window` frames from `at`, the filters run from the clip's start so that they
// have settled there.
inline double loudnessAt(const Clip& clip, std::size_t at, std::size_t window) {
    const std::vector<double> power = kPower(clip, 0, at + window);
    double sum = 0;
    for (std::size_t i = at; i < at + window; ++i)
        sum += power[i];
    return lufs(sum / static_cast<double>(window));
}

// Mean power of windows of `window` frames every `hop` frames.
inline std::vector<double> windows(const std::vector<double>& power, std::size_t window,
                                   std::size_t hop) {
    std::vector<double> out;
    if (power.size() < window || window == 0)
        return out;
    std::vector<double> prefix(power.size() + 1, 0.0);
    for (std::size_t i = 0; i < power.size(); ++i)
        prefix[i + 1] = prefix[i] + power[i];
    for (std::size_t at = 0; at + window <= power.size(); at += hop)
        out.push_back((prefix[at + window] - prefix[at]) / window);
    return out;
}

// Gated integrated loudness (LUFS) of [from, from + count).
inline double integrated(const Clip& clip, std::size_t from, std::size_t count) {
    const auto blocks = windows(kPower(clip, from, count), clip.rate * 2 / 5, clip.rate / 10);
    auto mean = [&](double gate) {
        double sum = 0;
        std::size_t n = 0;
        for (double p : blocks)
            if (lufs(p) > gate) {
                sum += p;
                ++n;
            }
        return n ? sum / n : 0.0;
    };
    return lufs(mean(std::max(-70.0, lufs(mean(-70.0)) - 10.0)));
}

// The loudest and the median 50 ms (LUFS).
inline double loudest50(const Clip& clip) {
    const auto w = windows(kPower(clip, 0, clip.frames()),
                           std::min<std::size_t>(clip.rate / 20, clip.frames()), clip.rate / 400);
    return w.empty() ? -200.0 : lufs(*std::max_element(w.begin(), w.end()));
}
inline double median50(const Clip& clip, std::size_t from, std::size_t count) {
    auto w = windows(kPower(clip, from, count), clip.rate / 20, clip.rate / 20);
    if (w.empty())
        return -200.0;
    std::nth_element(w.begin(), w.begin() + w.size() / 2, w.end());
    return lufs(w[w.size() / 2]);
}

// The loudest momentary (400 ms) loudness of [from, from + count), in windows every 100 ms, and
// where its window starts.
struct Momentary {
    double lufs = -200.0;
    std::size_t at = 0;
};
inline Momentary loudest400(const Clip& clip, std::size_t from, std::size_t count) {
    const std::size_t window = clip.rate * 2 / 5, hop = clip.rate / 10;
    const auto w = windows(kPower(clip, from, count), window, hop);
    Momentary m;
    for (std::size_t i = 0; i < w.size(); ++i)
        if (lufs(w[i]) > m.lufs) {
            m.lufs = lufs(w[i]);
            m.at = from + i * hop;
        }
    return m;
}

// The peak between samples too, as a part of full scale: the true-peak meter the generator
// levels its effects by, over every channel.
inline double truePeak(const Clip& clip) {
    double peak = 0;
    for (const auto& channel : clip.channels)
        peak = std::max(peak, truepeak::truePeak(channel.data(), channel.size(), 1));
    return peak;
}

inline double decibels(double amplitude) {
    return amplitude > 0 ? 20 * std::log10(amplitude) : -200.0;
}

// Pearson correlation of two equally long series.
inline double pearson(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (n == 0)
        return 0.0;
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The loudness over time of a channel: RMS per 5 ms, `frames` long (silence past its end).
inline std::vector<double> envelope(const std::vector<float>& channel, std::uint32_t rate,
                                    std::size_t frames) {
    const std::size_t step = std::max<std::size_t>(1, rate / 200);
    std::vector<double> out;
    for (std::size_t at = 0; at < frames; at += step) {
        double sum = 0;
        for (std::size_t i = at; i < std::min(at + step, channel.size()); ++i)
            sum += static_cast<double>(channel[i]) * channel[i];
        out.push_back(std::sqrt(sum / step));
    }
    return out;
}

// The mean magnitude spectrum of a channel: Hann-windowed frames of 1024, half overlapped, in
// 512 bins from 0 to half the rate.
inline std::vector<double> spectrum(const std::vector<float>& channel) {
    constexpr std::size_t kSize = 1024;
    std::vector<double> out(kSize / 2, 0.0), frame(kSize), cosine(kSize), sine(kSize);
    for (std::size_t i = 0; i < kSize; ++i) {
        cosine[i] = std::cos(2 * kPi * i / kSize);
        sine[i] = std::sin(2 * kPi * i / kSize);
    }
    std::vector<float> padded = channel;
    padded.resize(std::max(padded.size(), kSize), 0.0f);
    for (std::size_t at = 0; at + kSize <= padded.size(); at += kSize / 2) {
        for (std::size_t i = 0; i < kSize; ++i)
            frame[i] = padded[at + i] * (0.5 - 0.5 * std::cos(2 * kPi * i / kSize));
        for (std::size_t k = 0; k < kSize / 2; ++k) {
            double re = 0, im = 0;
            for (std::size_t i = 0; i < kSize; ++i) {
                re += frame[i] * cosine[(k * i) % kSize];
                im -= frame[i] * sine[(k * i) % kSize];
            }
            out[k] += std::sqrt(re * re + im * im);
        }
    }
    return out;
}

// Largest channel mean, as a part of full scale.
inline double dcOffset(const Clip& clip) {
    double worst = 0;
    for (const auto& channel : clip.channels) {
        double sum = 0;
        for (float v : channel)
            sum += v;
        worst = std::max(worst, std::fabs(sum / std::max<std::size_t>(1, channel.size())));
    }
    return worst;
}

struct Stereo {
    double correlation = 1;  // of left and right
    double sideToMid = -200; // dB
};
inline Stereo stereo(const Clip& clip) {
    Stereo s;
    if (clip.channels.size() != 2)
        return s;
    double ll = 0, rr = 0, lr = 0, mid = 0, side = 0;
    for (std::size_t i = 0; i < clip.frames(); ++i) {
        const double l = clip.channels[0][i], r = clip.channels[1][i];
        ll += l * l;
        rr += r * r;
        lr += l * r;
        mid += (l + r) * (l + r);
        side += (l - r) * (l - r);
    }
    s.correlation = ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 1.0;
    s.sideToMid = mid > 0 && side > 0 ? 10 * std::log10(side / mid) : -200.0;
    return s;
}

// Part of the energy below 60 Hz (fourth-order low-pass).
inline double subBassShare(const Clip& clip) {
    double low = 0, all = 0;
    for (const auto& channel : clip.channels) {
        const auto l = filtered(channel, {Biquad::lowpass(60, 0.5412, clip.rate),
                                          Biquad::lowpass(60, 1.3066, clip.rate)});
        for (std::size_t i = 0; i < channel.size(); ++i) {
            low += static_cast<double>(l[i]) * l[i];
            all += static_cast<double>(channel[i]) * channel[i];
        }
    }
    return all > 0 ? low / all : 0.0;
}

inline double correlation(const float* a, const float* b, std::size_t n) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Of the loop's `bars` bars (mono, a quarter of the rate), the part that repeats an earlier bar
// almost exactly (correlation above `alike`).
inline double repeatedBars(const Clip& clip, int bars, double alike = 0.95) {
    if (bars <= 0 || clip.loopLength == 0)
        return 1.0;
    std::vector<float> mono(clip.loopLength / 4);
    for (std::size_t i = 0; i < mono.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k)
            for (const auto& channel : clip.channels)
                mono[i] += channel[clip.loopBegin + 4 * i + k];
    const std::size_t length = mono.size() / static_cast<std::size_t>(bars);
    int repeats = 0;
    for (int b = 1; b < bars; ++b)
        for (int e = 0; e < b; ++e)
            if (correlation(&mono[b * length], &mono[e * length], length) > alike) {
                ++repeats;
                break;
            }
    return static_cast<double>(repeats) / bars;
}

} // namespace audiomeasure
