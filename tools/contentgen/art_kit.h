// The small colour and noise tools that the tile painter (tile_art.cpp) and the backdrop painter
// (backdrop_art.cpp) share: channels, mixing and shading of 0xAARRGGBB colours, a lattice hash,
// smooth periodic noise and the seed of a pattern.
#pragma once

#include "tile_art.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace contentgen::art::kit {

using u32 = std::uint32_t;
constexpr double kPi = 3.14159265358979323846;

inline int channel(u32 c, int shift) {
    return static_cast<int>((c >> shift) & 0xFFu);
}

inline u32 argb(int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<u32>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

inline u32 mix(u32 a, u32 b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto m = [&](int s) {
        return static_cast<int>(std::lround(channel(a, s) + (channel(b, s) - channel(a, s)) * t));
    };
    return argb(m(24), m(16), m(8), m(0));
}

inline u32 alpha(u32 c, int a) {
    return (c & 0x00FFFFFFu) | static_cast<u32>(std::clamp(a, 0, 255)) << 24;
}

// Darker shades drift to a cool violet, lighter ones to a warm cream, as hand-picked pixel-art
// ramps do; k in [-1, 1].
inline u32 shade(u32 c, double k) {
    const u32 target = k < 0 ? 0xFF0C0818u : 0xFFFFF4DCu;
    const u32 out = mix(c, target, std::fabs(k));
    return alpha(out, channel(c, 24));
}

inline u32 hash(int x, int y, u32 seed) {
    u32 h = static_cast<u32>(x) * 374761393u + static_cast<u32>(y) * 668265263u +
            seed * 2246822519u + 0x9E3779B9u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    h *= 2246822519u;
    return h ^ (h >> 13);
}

inline double rnd(int x, int y, u32 seed) {
    return static_cast<double>(hash(x, y, seed) & 0xFFFFFFu) / 16777216.0;
}

// Smooth noise on a lattice of `cell` pixels that repeats every `period` pixels.
inline double noise(double x, double y, int cell, int period, u32 seed) {
    const int n = std::max(period / cell, 1);
    const double fx = x / cell;
    const double fy = y / cell;
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    const double tx = fx - ix;
    const double ty = fy - iy;
    auto at = [&](int i, int j) { return rnd(((i % n) + n) % n, ((j % n) + n) % n, seed); };
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

inline u32 seedOf(const std::string& text, const std::vector<u32>& colors) {
    u32 h = 2166136261u;
    for (char ch : text)
        h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    for (u32 c : colors)
        h = (h ^ c) * 16777619u;
    return h;
}

inline u32 colorAt(const std::vector<u32>& colors, std::size_t i, u32 fallback = 0xFFFF00FFu) {
    return i < colors.size() ? colors[i] : fallback;
}

} // namespace contentgen::art::kit
