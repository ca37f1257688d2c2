// Procedural pixel art for the stage tiles and backdrops. A tile is painted in three passes: the
// body texture (period 16, so equal tiles join without seams), the surface on an open top, then
// the edge pass that rounds open corners, lights the top-left rims, shades the bottom-right ones
// and outlines every pixel that borders air in a darker shade of its own colour.
#include "tile_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace contentgen::art {

namespace {

using u32 = std::uint32_t;
constexpr double kPi = 3.14159265358979323846;

int channel(u32 c, int shift) {
    return static_cast<int>((c >> shift) & 0xFFu);
}

u32 argb(int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<u32>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

u32 mix(u32 a, u32 b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto m = [&](int s) {
        return static_cast<int>(std::lround(channel(a, s) + (channel(b, s) - channel(a, s)) * t));
    };
    return argb(m(24), m(16), m(8), m(0));
}

u32 alpha(u32 c, int a) {
    return (c & 0x00FFFFFFu) | static_cast<u32>(std::clamp(a, 0, 255)) << 24;
}

// Darker shades drift to a cool violet, lighter ones to a warm cream, as hand-picked pixel-art
// ramps do; k in [-1, 1].
u32 shade(u32 c, double k) {
    const u32 target = k < 0 ? 0xFF0C0818u : 0xFFFFF4DCu;
    const u32 out = mix(c, target, std::fabs(k));
    return alpha(out, channel(c, 24));
}

u32 hash(int x, int y, u32 seed) {
    u32 h = static_cast<u32>(x) * 374761393u + static_cast<u32>(y) * 668265263u +
            seed * 2246822519u + 0x9E3779B9u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    h *= 2246822519u;
    return h ^ (h >> 13);
}

double rnd(int x, int y, u32 seed) {
    return static_cast<double>(hash(x, y, seed) & 0xFFFFFFu) / 16777216.0;
}

// Smooth noise on a lattice of `cell` pixels that repeats every `period` pixels.
double noise(double x, double y, int cell, int period, u32 seed) {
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

u32 seedOf(const std::string& text, const std::vector<u32>& colors) {
    u32 h = 2166136261u;
    for (char ch : text)
        h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    for (u32 c : colors)
        h = (h ^ c) * 16777619u;
    return h;
}

u32 colorAt(const std::vector<u32>& colors, std::size_t i, u32 fallback = 0xFFFF00FFu) {
    return i < colors.size() ? colors[i] : fallback;
}

// ---------------------------------------------------------------------------------------------
// Tiles

struct Tile {
    std::array<u32, kTile * kTile> px{};
    bool outline = true; // the edge pass outlines pixels next to air
    u32 feature = 0;     // seeds the scattered details (pebbles, cracks) of this variant

    static int wrap(int v) { return ((v % kTile) + kTile) % kTile; }
    u32 get(int x, int y) const { return px[static_cast<std::size_t>(wrap(y) * kTile + wrap(x))]; }
    void set(int x, int y, u32 c) { px[static_cast<std::size_t>(wrap(y) * kTile + wrap(x))] = c; }
    void clear(int x, int y) { set(x, y, 0); }
    bool solid(int x, int y) const { return channel(get(x, y), 24) != 0; }
    void tone(int x, int y, double k) {
        if (solid(x, y))
            set(x, y, shade(get(x, y), k));
    }
    void fill(u32 c) { px.fill(c); }
    void rect(int x, int y, int w, int h, u32 c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                set(i, j, c);
    }
};

using Painter = std::function<void(Tile&, const std::vector<u32>&, u32 seed, unsigned open)>;

// Bodies ---------------------------------------------------------------------------------------

void dirt(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            const double n = noise(x, y, 4, 16, s) * 0.6 + rnd(x / 2, y / 2, s + 1) * 0.4;
            double k = (n - 0.5) * 0.3;
            if ((y + (x / 5) % 2) % 8 == 6)
                k -= 0.08;
            t.set(x, y, shade(base, k));
        }
    }
    const u32 stone = mix(base, 0xFF9A948Cu, 0.45);
    for (int i = 0; i < 3; ++i) {
        const int px = static_cast<int>(hash(i, 0, t.feature) % 16);
        const int py = static_cast<int>(hash(i, 1, t.feature) % 16);
        const int w = 2 + static_cast<int>(hash(i, 2, t.feature) % 2);
        t.rect(px, py, w, 2, stone);
        t.set(px, py, shade(stone, 0.35));
        t.set(px + w - 1, py + 1, shade(stone, -0.35));
        t.set(px + w / 2, py + 2, shade(base, -0.3));
    }
    for (int i = 0; i < 5; ++i)
        t.tone(static_cast<int>(hash(i, 5, t.feature) % 16),
               static_cast<int>(hash(i, 6, t.feature) % 16), -0.35);
}

void bricks(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 brick = colorAt(c, 0);
    const u32 mortar = colorAt(c, 1, shade(brick, -0.45));
    for (int y = 0; y < kTile; ++y) {
        const int row = y / 4;
        const int off = (row % 2) * 4;
        for (int x = 0; x < kTile; ++x) {
            const int bx = ((x + off) / 8) % 2;
            const int inX = (x + off) % 8;
            const int inY = y % 4;
            if (inY == 3 || inX == 7) {
                t.set(x, y, shade(mortar, (rnd(x, y, s) - 0.5) * 0.15));
                continue;
            }
            double k = (rnd(row, bx, s + 7) - 0.5) * 0.22 + (rnd(x, y, s) - 0.5) * 0.08;
            if (inY == 0)
                k += 0.14;
            if (inY == 2)
                k -= 0.1;
            if (inX == 6)
                k -= 0.1;
            if (inX == 0)
                k += 0.05;
            t.set(x, y, shade(brick, k));
        }
    }
    // A chipped brick and a stain, so a wall of them is not a printout.
    t.set(3, 5, shade(mortar, -0.1));
    t.set(12, 9, shade(brick, -0.25));
    t.set(13, 9, shade(brick, -0.2));
}

void stoneblocks(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y) {
        const int row = y / 8;
        const int off = (row % 2) * 8;
        for (int x = 0; x < kTile; ++x) {
            const int inX = (x + off) % 16;
            const int inY = y % 8;
            double k = (noise(x, y, 4, 16, s) - 0.5) * 0.16 + (rnd(x, y, s) - 0.5) * 0.06 +
                       (rnd(row, (x + off) / 16, s + 3) - 0.5) * 0.1;
            if (inY == 7 || inX == 15) {
                t.set(x, y, shade(base, -0.45));
                continue;
            }
            if (inY == 0)
                k += 0.2;
            else if (inX == 0)
                k += 0.12;
            else if (inY == 6)
                k -= 0.2;
            else if (inX == 14)
                k -= 0.14;
            t.set(x, y, shade(base, k));
        }
    }
    const int cx = static_cast<int>(t.feature % 10);
    const int cy = static_cast<int>((t.feature >> 8) % 2) * 8 + 2;
    t.tone(cx, cy, -0.3);
    t.tone(cx + 1, cy + 1, -0.3);
    t.tone(cx + 2, cy + 1, -0.25);
}

void concrete(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            double k = (noise(x, y, 8, 16, s) - 0.5) * 0.12 + (rnd(x, y, s + 2) - 0.5) * 0.07;
            if (rnd(x, y, s + 4) > 0.94)
                k -= 0.22;
            t.set(x, y, shade(base, k));
        }
    // Form-tie holes and a hairline crack.
    for (auto [x, y] : {std::pair{3, 4}, std::pair{11, 12}}) {
        t.tone(x, y, -0.45);
        t.tone(x + 1, y, -0.35);
        t.tone(x, y + 1, 0.15);
        t.tone(x + 1, y + 1, 0.15);
    }
    const int crack[][2] = {{6, 8}, {7, 9}, {7, 10}, {8, 11}, {9, 11}, {10, 12}};
    const int cx = static_cast<int>(t.feature % 9) - 4;
    const int cy = static_cast<int>((t.feature >> 8) % 7) - 3;
    for (const auto& p : crack)
        t.tone(p[0] + cx, p[1] + cy, -0.3);
    for (int y = 0; y < kTile; ++y) {
        t.tone(15, y, -0.12);
        t.tone(0, y, 0.06);
    }
}

void steelplate(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            t.set(x, y, shade(base, (rnd(x, 0, s) - 0.5) * 0.06 + (y % 8 == 7 ? -0.06 : 0.0)));
    // Raised diamond treads, their direction alternating cell by cell, lit from the top left.
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 2; ++cx) {
            const bool rising = (cx + cy) % 2 == 0;
            for (int i = 0; i < 4; ++i) {
                const int x = cx * 8 + 2 + i;
                const int y = cy * 8 + (rising ? 5 - i : 2 + i);
                t.tone(x, y, 0.38);
                t.tone(x, y + 1, -0.3);
                if (i == 3 || (rising && i == 0))
                    t.tone(x + 1, y + (rising ? 0 : 1), -0.22);
            }
        }
}

void girder(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 steel = colorAt(c, 0);
    static const double flange[] = {0.3, 0.12, -0.18};
    static const double lower[] = {0.18, 0.0, -0.22};
    for (int x = 0; x < kTile; ++x) {
        for (int y = 0; y < 3; ++y) {
            t.set(x, y, shade(steel, flange[y]));
            t.set(x, 13 + y, shade(steel, lower[y]));
        }
        for (int y = 3; y < 13; ++y)
            t.set(x, y, shade(steel, y == 3 ? -0.45 : -0.22 - (y - 3) * 0.01));
    }
    // A lightening hole in the web and rivets on the flanges.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) {
            const double dx = x - 7.5;
            const double dy = y - 7.5;
            const double d = dx * dx + dy * dy;
            if (d < 9.5)
                t.clear(x, y);
        }
    for (int x : {2, 10}) {
        t.set(x, 1, shade(steel, 0.5));
        t.set(x + 1, 1, shade(steel, -0.3));
        t.set(x, 14, shade(steel, 0.4));
        t.set(x + 1, 14, shade(steel, -0.35));
    }
    t.set(0, 8, shade(steel, -0.1));
    t.set(15, 8, shade(steel, -0.35));
}

void planks(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 wood = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y) {
        const int row = y / 4;
        const int joint = (row * 7 + 3) % 16;
        for (int x = 0; x < kTile; ++x) {
            double k =
                std::sin((x + row * 5) * 2.0 * kPi / 16.0 * 2 + noise(x, y, 4, 16, s) * 3) * 0.06 +
                (rnd(row, 0, s) - 0.5) * 0.16;
            if (y % 4 == 0)
                k += 0.16;
            if (y % 4 == 3)
                k -= 0.32;
            if (x == joint)
                k -= 0.35;
            if (x == (joint + 1) % 16)
                k += 0.1;
            t.set(x, y, shade(wood, k));
        }
        t.tone((joint + 14) % 16, row * 4 + 1, -0.4);
    }
}

void ceramic(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 a = colorAt(c, 0);
    const u32 grout = colorAt(c, 1, shade(a, -0.35));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            if (x % 8 == 7 || y % 8 == 7) {
                t.set(x, y, grout);
                continue;
            }
            double k = ((x / 8 + y / 8) % 2 ? -0.06 : 0.0) + (rnd(x, y, s) - 0.5) * 0.05;
            const int ix = x % 8;
            const int iy = y % 8;
            if (ix + iy == 1 || ix + iy == 2)
                k += 0.35;
            if (ix == 6 || iy == 6)
                k -= 0.12;
            t.set(x, y, shade(a, k));
        }
}

void marble(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    const u32 vein = colorAt(c, 1, shade(base, -0.35));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const double v = std::sin((x + 2 * y) * 2 * kPi / 16.0 + noise(x, y, 4, 16, s) * 4.0);
            u32 col = shade(base, (noise(x, y, 8, 16, s + 5) - 0.5) * 0.12);
            if (std::fabs(v) < 0.16)
                col = mix(col, vein, 0.75);
            else if (std::fabs(v) < 0.3)
                col = mix(col, vein, 0.25);
            if (y == 0 || x == 0)
                col = shade(col, 0.15);
            if (y == 15 || x == 15)
                col = shade(col, -0.2);
            t.set(x, y, col);
        }
}

void panel(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 base = colorAt(c, 0);
    const u32 led = colorAt(c, 1, shade(base, 0.5));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            double k = (rnd(x, y, s) - 0.5) * 0.06 + (noise(x, y, 8, 16, s) - 0.5) * 0.08;
            const int iy = y % 8;
            if (iy == 0)
                k += 0.18;
            if (iy == 7)
                k -= 0.35;
            if (x == 0)
                k += 0.1;
            if (x == 15)
                k -= 0.25;
            t.set(x, y, shade(base, k));
        }
    for (int y : {2, 10}) {
        t.set(2, y, shade(base, 0.4));
        t.set(13, y, shade(base, 0.4));
    }
    t.set(7, 4, led);
    t.set(8, 4, shade(led, 0.3));
    t.set(11, 12, mix(led, base, 0.4));
}

void grate(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 metal = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            if (y < 2 || y > 13) {
                t.set(x, y, shade(metal, y == 0 ? 0.3 : y == 15 ? -0.3 : 0.0));
            } else if (x % 4 < 2) {
                t.set(x, y, shade(metal, x % 4 == 0 ? 0.18 : -0.18));
            }
        }
    for (int x = 1; x < 16; x += 8)
        t.set(x, 1, shade(metal, 0.5));
}

void pipes(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 metal = colorAt(c, 0);
    const u32 flange = colorAt(c, 1, shade(metal, -0.15));
    static const double round[] = {-0.5,  -0.2,  0.12,  0.38, 0.48,  0.32,  0.16,  0.06,
                                   -0.02, -0.08, -0.14, -0.2, -0.26, -0.34, -0.42, -0.55};
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const bool ring = x < 3;
            u32 col = shade(ring ? flange : metal,
                            round[y] + (ring && x == 0 ? 0.12 : 0) + (ring && x == 2 ? -0.15 : 0));
            if (!ring && rnd(x, y, s) > 0.92)
                col = mix(col, 0xFF8A4A20u, 0.4); // rust
            t.set(x, y, col);
        }
    t.set(1, 3, shade(flange, 0.6));
    t.set(1, 12, shade(flange, 0.2));
}

void corrugated(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 metal = colorAt(c, 0);
    static const double rib[] = {0.26, 0.08, -0.08, -0.26};
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            double k = rib[x % 4] + (rnd(x, y / 4, s) - 0.5) * 0.06;
            if (y == 0)
                k += 0.2;
            if (y == 15)
                k -= 0.25;
            t.set(x, y, shade(metal, k));
        }
    for (int x = 1; x < 16; x += 4) {
        t.set(x, 1, shade(metal, 0.55));
        t.set(x, 14, shade(metal, 0.3));
    }
    t.set(9, 6, mix(t.get(9, 6), 0xFF8A4A20u, 0.5));
    t.set(9, 7, mix(t.get(9, 7), 0xFF8A4A20u, 0.35));
}

void truss(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 metal = colorAt(c, 0);
    static const double chord[] = {0.35, 0.05, -0.3};
    for (int x = 0; x < kTile; ++x)
        for (int y = 0; y < 3; ++y) {
            t.set(x, y, shade(metal, chord[y]));
            t.set(x, 13 + y, shade(metal, chord[y]));
        }
    for (int y = 3; y < 13; ++y) {
        const int d = (y - 3) * 7 / 9;
        for (int w = 0; w < 2; ++w) {
            t.set(d + w, y, shade(metal, w == 0 ? 0.2 : -0.1));
            t.set(15 - d - w, y, shade(metal, w == 0 ? -0.1 : 0.2));
        }
    }
}

// Surfaces (on an open top) -------------------------------------------------------------------

void turf(Tile& t, u32 grass, u32 s) {
    for (int x = 0; x < kTile; ++x) {
        const int top = rnd(x, 0, s) < 0.35 ? 0 : 1 + static_cast<int>(rnd(x, 1, s) * 2);
        const int bottom = 4 + (rnd(x, 2, s) < 0.45 ? 1 : 0) + (rnd(x, 3, s) < 0.2 ? 1 : 0);
        for (int y = 0; y < top; ++y)
            t.clear(x, y);
        for (int y = top; y <= bottom; ++y) {
            double k = y == top ? 0.32 : (y - top) * -0.06 + (rnd(x, y, s) - 0.5) * 0.12;
            if ((x + y) % 5 == 0)
                k += 0.12;
            t.set(x, y, shade(grass, k));
        }
        t.tone(x, bottom + 1, -0.25);
    }
}

void gravel(Tile& t, u32 stone, u32 s) {
    // Pebbles of two by two pixels, each lit on its top-left pixel, on an uneven top.
    for (int x = 0; x < kTile; ++x) {
        const int top = rnd(x / 2, 9, s) < 0.35 ? 1 : 0;
        for (int y = 0; y < top; ++y)
            t.clear(x, y);
        for (int y = top; y < 6; ++y) {
            const int px = (x + (y / 2) % 2) / 2;
            const double level = rnd(px, y / 2, s);
            double k = level < 0.3 ? -0.25 : level < 0.7 ? 0.0 : 0.2;
            if ((x + (y / 2) % 2) % 2 == 0 && y % 2 == 0)
                k += 0.22;
            if ((x + (y / 2) % 2) % 2 == 1 && y % 2 == 1)
                k -= 0.18;
            t.set(x, y, shade(stone, k));
        }
        t.tone(x, 6, -0.3);
    }
}

void moss(Tile& t, u32 slime, u32 s) {
    for (int x = 0; x < kTile; ++x) {
        const int top = rnd(x / 2, 0, s) < 0.3 ? 1 : 0;
        int bottom = 2 + (rnd(x, 1, s) < 0.5 ? 1 : 0);
        if (rnd(x, 2, s) < 0.22)
            bottom += 2 + static_cast<int>(rnd(x, 3, s) * 4); // a drip
        for (int y = 0; y < top; ++y)
            t.clear(x, y);
        for (int y = top; y <= bottom; ++y)
            t.set(x, y, shade(slime, y == top ? 0.3 : (rnd(x, y, s) - 0.5) * 0.15 - y * 0.02));
        t.set(x, bottom, shade(slime, bottom > 4 ? 0.45 : -0.1));
        t.tone(x, bottom + 1, -0.2);
    }
}

void hazard(Tile& t, u32 yellow, u32) {
    const u32 black = 0xFF201C1Cu;
    for (int x = 0; x < kTile; ++x) {
        for (int y = 0; y < 4; ++y) {
            const bool stripe = ((x + y) / 4) % 2 == 0;
            double k = y == 0 ? 0.25 : y == 3 ? -0.15 : 0.0;
            t.set(x, y, shade(stripe ? yellow : black, k));
        }
        t.tone(x, 4, -0.4);
    }
}

void carpet(Tile& t, u32 cloth, u32 s) {
    const u32 trim = mix(cloth, 0xFFE0B850u, 0.55);
    for (int x = 0; x < kTile; ++x) {
        for (int y = 0; y < 7; ++y) {
            double k = (rnd(x, y, s) - 0.5) * 0.1;
            if (y == 0)
                k += 0.28;
            if ((y == 2 || y == 3) && (x + (y == 3 ? 2 : 0)) % 4 == 1)
                k += 0.22; // a small woven motif
            u32 col = shade(cloth, k);
            if (y == 5)
                col = shade(trim, (x % 2) ? 0.1 : -0.05);
            if (y == 6)
                col = shade(cloth, -0.4);
            t.set(x, y, col);
        }
        t.tone(x, 7, -0.3);
    }
}

void coping(Tile& t, u32 stone, u32 s) {
    for (int x = 0; x < kTile; ++x) {
        for (int y = 0; y < 5; ++y) {
            double k = (rnd(x, y, s) - 0.5) * 0.1;
            if (y == 0)
                k += 0.3;
            if (y == 4)
                k -= 0.35;
            if (x == 15)
                k -= 0.4;
            if (x == 0 && y < 4)
                k += 0.1;
            t.set(x, y, shade(stone, k));
        }
        t.tone(x, 5, -0.35);
    }
}

void neon(Tile& t, u32 light, u32) {
    for (int x = 0; x < kTile; ++x) {
        t.set(x, 0, shade(light, -0.55));
        t.set(x, 1, mix(light, 0xFFFFFFFFu, 0.55));
        t.set(x, 2, light);
        for (int y = 3; y < 8; ++y)
            t.set(x, y, mix(t.get(x, y), light, 0.4 - (y - 3) * 0.08));
    }
}

// Objects and animated tiles -------------------------------------------------------------------

void crate(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 wood = colorAt(c, 0);
    const u32 band = colorAt(c, 1, shade(wood, -0.4));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            double k = (rnd(x / 3, y, s) - 0.5) * 0.1;
            if (y % 5 == 0)
                k -= 0.3;
            t.set(x, y, shade(wood, k));
        }
    for (int i = 0; i < kTile; ++i) {
        for (int w = 0; w < 2; ++w) {
            t.set(i, w + 1, shade(band, w ? -0.1 : 0.2));
            t.set(i, 13 + w, shade(band, w ? -0.2 : 0.05));
            t.set(w + 1, i, shade(band, w ? -0.05 : 0.15));
            t.set(13 + w, i, shade(band, w ? -0.25 : 0.0));
        }
    }
    for (int i = 3; i < 13; ++i) {
        t.set(i, 15 - i, shade(wood, 0.22));
        t.set(i + 1, 15 - i, shade(wood, -0.2));
    }
    for (auto [x, y] : {std::pair{1, 1}, std::pair{13, 1}, std::pair{1, 13}, std::pair{13, 13}})
        t.set(x, y, shade(band, 0.55));
}

void acunit(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 body = colorAt(c, 0);
    const u32 fan = colorAt(c, 1, 0xFF303038u);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            t.set(x, y, shade(body, y == 1 ? 0.25 : y == 14 ? -0.25 : 0.0));
    for (int y = 3; y < 13; ++y)
        for (int x = 1; x < 5; ++x)
            t.set(x, y, shade(body, y % 2 ? -0.3 : 0.1));
    for (int y = 2; y < 14; ++y)
        for (int x = 5; x < 16; ++x) {
            const double dx = x - 10.5;
            const double dy = y - 7.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < 4.6) {
                const double a = std::atan2(dy, dx);
                const bool blade = std::fmod(a + kPi + d * 0.25, kPi / 2) < 0.6;
                t.set(x, y, blade ? shade(fan, 0.3) : fan);
            } else if (d < 5.6) {
                t.set(x, y, shade(body, dx + dy < 0 ? -0.3 : 0.25));
            }
        }
    t.set(10, 7, shade(body, 0.4));
}

void speaker(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 box = colorAt(c, 0);
    const u32 cone = colorAt(c, 1, shade(box, 0.2));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            t.set(x, y, shade(box, (rnd(x, y, s) - 0.5) * 0.1 + (x == 1 ? 0.15 : 0)));
    auto driver = [&](double cx, double cy, double r) {
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                const double dx = x - cx;
                const double dy = y - cy;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d > r)
                    continue;
                double k = d > r - 1 ? (dx + dy < 0 ? 0.35 : -0.35) : -0.35 + d / r * 0.4;
                if (d < 1.2)
                    k = 0.25;
                t.set(x, y, shade(cone, k));
            }
    };
    driver(7.5, 10.0, 4.9);
    driver(7.5, 3.0, 1.9);
}

void barrel(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 body = colorAt(c, 0);
    const u32 hoop = colorAt(c, 1, shade(body, -0.3));
    static const double round[] = {-0.4, -0.1, 0.15,  0.32,  0.38,  0.28,  0.18,  0.1,
                                   0.04, 0.0,  -0.06, -0.12, -0.18, -0.26, -0.34, -0.48};
    for (int y = 1; y < kTile; ++y)
        for (int x = 1; x < 15; ++x) {
            const bool band = y == 3 || y == 4 || y == 12 || y == 13;
            u32 col = shade(band ? hoop : body, round[x] + (band && (y == 3 || y == 12) ? 0.1 : 0));
            if (!band && rnd(x, y, s) > 0.93)
                col = shade(col, -0.2);
            t.set(x, y, col);
        }
    for (int x = 2; x < 14; ++x)
        t.set(x, 1, shade(body, x > 3 && x < 12 ? -0.35 : 0.2));
    if (c.size() > 2) { // ooze over the rim
        for (int x = 4; x < 11; ++x)
            t.set(x, 1, c[2]);
        for (int y = 2; y < 6; ++y)
            t.set(6, y, shade(c[2], y == 5 ? 0.3 : 0.0));
    }
}

void chest(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 wood = colorAt(c, 0);
    const u32 metal = colorAt(c, 1, 0xFFD0A040u);
    for (int y = 2; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            if (y == 2 && (x < 2 || x > 13))
                continue;
            double k = (rnd(x / 4, y, s) - 0.5) * 0.1 + (y < 7 ? 0.12 : -0.05);
            if (y == 6)
                k -= 0.4;
            if (y % 3 == 0 && y > 7)
                k -= 0.2;
            t.set(x, y, shade(wood, k));
        }
    for (int y = 2; y < kTile; ++y)
        for (int x : {2, 3, 12, 13})
            t.set(x, y, shade(metal, x % 2 == 0 ? 0.2 : -0.2));
    t.rect(7, 6, 2, 3, shade(metal, 0.1));
    t.set(7, 6, shade(metal, 0.5));
    t.set(8, 8, 0xFF201010u);
}

void cabinet(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 body = colorAt(c, 0);
    const u32 handle = colorAt(c, 1, shade(body, 0.4));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const int iy = y % 5;
            double k = (rnd(x, y, s) - 0.5) * 0.04;
            if (iy == 0)
                k += 0.25;
            if (iy == 4)
                k -= 0.35;
            if (x == 0)
                k += 0.1;
            if (x == 15)
                k -= 0.2;
            t.set(x, y + 1, shade(body, k));
        }
    for (int d = 0; d < 3; ++d) {
        const int y = d * 5 + 3;
        for (int x = 6; x < 10; ++x)
            t.set(x, y, shade(handle, x == 6 ? 0.3 : 0.0));
        t.set(7, y - 1, 0xFFE8E4D8u);
        t.set(8, y - 1, 0xFFE8E4D8u);
    }
    for (int x = 0; x < kTile; ++x)
        t.clear(x, 0);
}

void spikes(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 metal = colorAt(c, 0);
    const u32 base = colorAt(c, 1, shade(metal, -0.35));
    for (int k = 0; k < 4; ++k) {
        for (int y = 2; y < 13; ++y) {
            const int half = (y - 2) * 2 / 10; // 0..2
            for (int x = 0; x <= half * 2 + 1 && x < 4; ++x) {
                const int px = k * 4 + 1 - half + x;
                if (px < k * 4 || px > k * 4 + 3)
                    continue;
                t.set(px, y, shade(metal, px - k * 4 < 2 ? 0.3 : -0.2));
            }
        }
        t.set(k * 4 + 1, 2, shade(metal, 0.6));
    }
    for (int x = 0; x < kTile; ++x)
        for (int y = 13; y < 16; ++y)
            t.set(x, y, shade(base, y == 13 ? 0.2 : y == 15 ? -0.3 : 0.0));
}

void liquid(Tile& t, const std::vector<u32>& c, u32 s, int phase) {
    const u32 deep = colorAt(c, 0);
    const u32 surface = colorAt(c, 1, shade(deep, 0.3));
    // The body lets what lies behind show through; only the surface line is opaque.
    const int body = std::min(channel(deep, 24), 0x80);
    t.outline = false;
    for (int x = 0; x < kTile; ++x) {
        const double crest = 2.5 + 1.5 * std::sin((x + phase * 4) * 2 * kPi / 16.0);
        for (int y = 0; y < kTile; ++y) {
            u32 col;
            if (y < crest - 1)
                col = 0; // air above the wave
            else if (y < crest)
                col = shade(surface, 0.55);
            else if (y < crest + 1)
                col = alpha(shade(surface, 0.15), 0xE0);
            else {
                const double depth = (y - crest) / (kTile - crest);
                // Ordered dither between the depth bands.
                const double d = depth * 3 + (((x + y) % 2) ? 0.25 : -0.25);
                col = alpha(mix(surface, deep, std::clamp(std::floor(d) / 3.0 + 0.55, 0.0, 1.0)),
                            body + static_cast<int>(depth * 0x28));
            }
            t.set(x, y, col);
        }
    }
    for (int i = 0; i < 3; ++i) { // glints drifting with the waves
        const int gx = static_cast<int>(hash(i, 0, s) % 16) + phase * 4;
        const int gy = 6 + static_cast<int>(hash(i, 1, s) % 8);
        t.set(gx, gy, alpha(shade(surface, 0.5), 0xD0));
        t.set(gx + 1, gy, alpha(shade(surface, 0.3), 0xC0));
    }
}

void fire(Tile& t, const std::vector<u32>& c, u32 s, int phase) {
    const u32 core = colorAt(c, 0, 0xFFFFF0A0u);
    const u32 mid = colorAt(c, 1, 0xFFFFA020u);
    const u32 outer = colorAt(c, 2, 0xFFC03010u);
    t.outline = false;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const double shape = 1.0 - std::fabs(x - 7.5) / 8.5;
            const double n = noise(x, y + phase * 4, 4, 16, s) * 0.5 +
                             noise(x + 3, y + phase * 4, 2, 16, s + 9) * 0.25;
            const double f = (y / 15.0) * 0.9 * shape + n * shape - 0.18;
            if (f > 0.78)
                t.set(x, y, core);
            else if (f > 0.58)
                t.set(x, y, mid);
            else if (f > 0.42)
                t.set(x, y, outer);
            else if (f > 0.36)
                t.set(x, y, alpha(outer, 110));
        }
}

void lamp(Tile& t, const std::vector<u32>& c, u32, bool on) {
    const u32 housing = colorAt(c, 0);
    const u32 glow = colorAt(c, 1, 0xFFFFE080u);
    t.outline = false;
    if (on) { // a soft halo around the cage
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                const double d = std::hypot(x + 0.5 - 8.0, y + 0.5 - 9.0);
                if (d < 8.0)
                    t.set(x, y, alpha(glow, static_cast<int>(110 * (1 - d / 8.0))));
            }
    }
    // Wall plate and arm.
    t.rect(5, 0, 6, 2, shade(housing, 0.2));
    t.rect(5, 1, 6, 1, shade(housing, -0.25));
    t.rect(7, 2, 2, 2, shade(housing, -0.1));
    // A rounded glass in a cage.
    for (int y = 4; y < 15; ++y)
        for (int x = 3; x < 13; ++x) {
            const bool corner = (y == 4 || y == 14) && (x == 3 || x == 12);
            if (corner)
                continue;
            const bool rim = y == 4 || y == 14 || x == 3 || x == 12;
            if (rim) {
                t.set(x, y, shade(housing, (x == 3 || y == 4) ? 0.15 : -0.35));
                continue;
            }
            const double d = std::hypot(x + 0.5 - 7.0, y + 0.5 - 8.0);
            u32 bulb = on ? mix(0xFFFFFFFFu, glow, std::clamp(d / 5.0, 0.0, 1.0))
                          : shade(glow, -0.45 - d * 0.05);
            if (!on && x == 5 && y > 5 && y < 9)
                bulb = shade(glow, -0.1); // a glint on the cold glass
            t.set(x, y, bulb);
        }
    for (int y = 5; y < 14; ++y) { // cage bars
        t.set(6, y, shade(housing, on ? 0.0 : -0.1));
        t.set(9, y, shade(housing, on ? -0.1 : -0.2));
    }
    for (int x = 4; x < 12; ++x)
        t.set(x, 9, shade(housing, x < 7 ? 0.1 : -0.15));
}

void puff(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 col = colorAt(c, 0);
    const double blobs[][3] = {{5.0, 9.0, 4.2}, {10.0, 7.5, 5.0}, {8.0, 11.0, 4.0}};
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            bool in = false;
            double light = 0;
            for (const auto& b : blobs) {
                const double dx = x + 0.5 - b[0];
                const double dy = y + 0.5 - b[1];
                if (dx * dx + dy * dy < b[2] * b[2]) {
                    in = true;
                    light = std::max(light, -(dx + dy) / (b[2] * 2.5));
                }
            }
            if (in)
                t.set(x, y, shade(col, light * 0.6 - (y > 12 ? 0.15 : 0)));
        }
}

void silhouette(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 col = colorAt(c, 0);
    const u32 lit = colorAt(c, 1, shade(col, 0.3));
    t.outline = false;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            t.set(x, y, shade(col, (noise(x, y, 8, 16, s) - 0.5) * 0.08));
    for (int y = 2; y < kTile; y += 4)
        for (int x = 1; x < kTile; x += 3)
            if (rnd(x, y, s) < 0.3)
                t.set(x, y, lit);
}

void speckle(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 a = colorAt(c, 0);
    const u32 b = colorAt(c, 1, shade(a, 0.2));
    t.outline = false;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            t.set(x, y, rnd(x, y, s) < 0.05 ? b : shade(a, (noise(x, y, 8, 16, s) - 0.5) * 0.06));
}

// A bar counter: a polished rail along the top, a dark front in vertical boards and a glowing
// strip at the foot; counters joined side by side make one long bar.
void counter(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 front = colorAt(c, 0);
    const u32 rail = colorAt(c, 1, shade(front, 0.5));
    const u32 glow = colorAt(c, 2, 0xFFFF40C0u);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            u32 col;
            if (y < 3)
                col = shade(rail, y == 0 ? 0.35 : y == 1 ? 0.05 : -0.3);
            else if (y == 3)
                col = shade(front, -0.5);
            else if (y >= 13)
                col = y == 13 ? mix(glow, 0xFFFFFFFFu, 0.3) : shade(glow, y == 14 ? -0.1 : -0.45);
            else
                col = shade(front, (x % 4 == 3   ? -0.25
                                    : x % 4 == 0 ? 0.1
                                                 : 0.0) +
                                       (rnd(x / 4, y, s) - 0.5) * 0.06);
            t.set(x, y, col);
        }
    t.set(static_cast<int>(t.feature % 12) + 2, 0, shade(rail, 0.7)); // a glint on the rail
}

// An office desk: a wooden top over a grey modesty panel with a drawer column on its left.
void desk(Tile& t, const std::vector<u32>& c, u32 s, unsigned) {
    const u32 top = colorAt(c, 0);
    const u32 panel = colorAt(c, 1, 0xFF6A6E78u);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            u32 col;
            if (y < 3)
                col = shade(top, y == 0 ? 0.3 : y == 2 ? -0.3 : (rnd(x, y, s) - 0.5) * 0.1);
            else if (x < 6)
                col = shade(panel, (y - 3) % 4 == 0 ? -0.3 : (y - 3) % 4 == 1 ? 0.15 : 0.0);
            else
                col = shade(panel, (x == 6 ? -0.35 : -0.1) + (rnd(x, y / 3, s) - 0.5) * 0.05);
            t.set(x, y, col);
        }
    for (int d = 0; d < 3; ++d) { // drawer handles
        t.set(2, 5 + d * 4, 0xFFD8DCE0u);
        t.set(3, 5 + d * 4, 0xFFD8DCE0u);
    }
}

// A support post under a platform: a square steel tube with a bolted collar every tile.
void post(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 metal = colorAt(c, 0);
    static const double round[] = {0.3, 0.12, -0.05, -0.2, -0.35};
    for (int y = 0; y < kTile; ++y)
        for (int x = 6; x < 11; ++x)
            t.set(x, y, shade(metal, round[x - 6]));
    for (int x = 5; x < 12; ++x) {
        t.set(x, 0, shade(metal, x == 5 ? 0.35 : 0.15));
        t.set(x, 1, shade(metal, -0.3));
    }
    t.set(6, 0, shade(metal, 0.6));
    t.set(10, 0, shade(metal, 0.6));
}

// A cable a platform hangs from: a taut line with a shackle glint.
void cable(Tile& t, const std::vector<u32>& c, u32, unsigned) {
    const u32 steel = colorAt(c, 0);
    for (int y = 0; y < kTile; ++y) {
        t.set(7, y, shade(steel, 0.15));
        t.set(8, y, shade(steel, -0.25));
    }
    t.set(7, 5, shade(steel, 0.55));
}

const std::map<std::string, Painter>& bodies() {
    static const std::map<std::string, Painter> table = {
        {"dirt", dirt},
        {"brickwall", bricks},
        {"stoneblocks", stoneblocks},
        {"concrete", concrete},
        {"steelplate", steelplate},
        {"girder", girder},
        {"planks", planks},
        {"ceramic", ceramic},
        {"marble", marble},
        {"panel", panel},
        {"grate", grate},
        {"pipes", pipes},
        {"corrugated", corrugated},
        {"truss", truss},
        {"woodcrate", crate},
        {"acunit", acunit},
        {"speaker", speaker},
        {"barrel", barrel},
        {"chest", chest},
        {"cabinet", cabinet},
        {"spikerow", spikes},
        {"puff", puff},
        {"post", post},
        {"counter", counter},
        {"desk", desk},
        {"cable", cable},
        {"silhouette", silhouette},
        {"speckle", speckle},
        {"liquid0", [](Tile& t, const auto& c, u32 s, unsigned) { liquid(t, c, s, 0); }},
        {"liquid1", [](Tile& t, const auto& c, u32 s, unsigned) { liquid(t, c, s, 1); }},
        {"liquid2", [](Tile& t, const auto& c, u32 s, unsigned) { liquid(t, c, s, 2); }},
        {"liquid3", [](Tile& t, const auto& c, u32 s, unsigned) { liquid(t, c, s, 3); }},
        {"flame0", [](Tile& t, const auto& c, u32 s, unsigned) { fire(t, c, s, 0); }},
        {"flame1", [](Tile& t, const auto& c, u32 s, unsigned) { fire(t, c, s, 1); }},
        {"flame2", [](Tile& t, const auto& c, u32 s, unsigned) { fire(t, c, s, 2); }},
        {"flame3", [](Tile& t, const auto& c, u32 s, unsigned) { fire(t, c, s, 3); }},
        {"lamp-off", [](Tile& t, const auto& c, u32, unsigned) { lamp(t, c, 0, false); }},
        {"lamp-on", [](Tile& t, const auto& c, u32, unsigned) { lamp(t, c, 0, true); }},
    };
    return table;
}

using Surface = void (*)(Tile&, u32, u32);
const std::map<std::string, Surface>& surfaces() {
    static const std::map<std::string, Surface> table = {
        {"turf", turf},     {"gravel", gravel}, {"moss", moss}, {"hazard", hazard},
        {"carpet", carpet}, {"coping", coping}, {"neon", neon},
    };
    return table;
}

// Rounds open corners, lights and shades the rims and outlines the pixels that border air.
void finishEdges(Tile& t, unsigned open) {
    if (!t.outline)
        return; // liquids, flames and glows keep their soft borders
    const bool top = open & Top, right = open & Right, bottom = open & Bottom, left = open & Left;
    auto cut = [&](int cx, int cy, int dx, int dy) {
        t.clear(cx, cy);
        t.clear(cx + dx, cy);
        t.clear(cx, cy + dy);
    };
    if (top && left)
        cut(0, 0, 1, 1);
    if (top && right)
        cut(15, 0, -1, 1);
    if (bottom && left)
        cut(0, 15, 1, -1);
    if (bottom && right)
        cut(15, 15, -1, -1);
    const Tile before = t;
    auto firstSolid = [&](int x, int y, int dx, int dy, int limit) {
        for (int i = 0; i < limit; ++i, x += dx, y += dy)
            if (before.solid(x, y))
                return i;
        return -1;
    };
    for (int i = 0; i < kTile; ++i) {
        if (top) {
            if (int d = firstSolid(i, 0, 0, 1, 8); d >= 0) {
                t.tone(i, d + 1, 0.3);
                t.tone(i, d + 2, 0.1);
            }
        }
        if (left) {
            if (int d = firstSolid(0, i, 1, 0, 4); d >= 0)
                t.tone(d + 1, i, 0.2);
        }
        if (right) {
            if (int d = firstSolid(15, i, -1, 0, 4); d >= 0)
                t.tone(14 - d, i, -0.18);
        }
        if (bottom) {
            if (int d = firstSolid(i, 15, 0, -1, 4); d >= 0)
                t.tone(i, 14 - d, -0.25);
        }
    }
    const Tile shaded = t;
    auto air = [&](int x, int y) {
        if (x < 0 && !left)
            return false;
        if (x > 15 && !right)
            return false;
        if (y < 0 && !top)
            return false;
        if (y > 15 && !bottom)
            return false;
        if (x < 0 || x > 15 || y < 0 || y > 15)
            return true;
        return !shaded.solid(x, y);
    };
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            if (!shaded.solid(x, y) || channel(shaded.get(x, y), 24) < 255)
                continue;
            if (air(x - 1, y) || air(x + 1, y) || air(x, y - 1) || air(x, y + 1))
                t.set(x, y, shade(shaded.get(x, y), -0.62));
        }
}

// ---------------------------------------------------------------------------------------------
// Backdrops

struct Picture {
    Canvas& c;
    void rect(int x, int y, int w, int h, u32 col) const {
        for (int j = std::max(y, 0); j < std::min(y + h, c.height); ++j)
            for (int i = std::max(x, 0); i < std::min(x + w, c.width); ++i)
                c.blend(i, j, col);
    }
    void line(int x0, int y0, int x1, int y1, u32 col) const {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (true) {
            c.blend(x0, y0, col);
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    void disc(double cx, double cy, double r, u32 col) const {
        for (int y = static_cast<int>(cy - r - 1); y <= cy + r + 1; ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= cx + r + 1; ++x)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                    c.blend(x, y, col);
    }
    // A soft glow: alpha falls off with the distance.
    void glow(double cx, double cy, double r, u32 col, int strength) const {
        for (int y = static_cast<int>(cy - r); y <= cy + r; ++y)
            for (int x = static_cast<int>(cx - r); x <= cx + r; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
                if (d < 1)
                    c.blend(x, y, alpha(col, static_cast<int>(strength * (1 - d) * (1 - d))));
            }
    }
};

// A vertical gradient through the given stops, quantised into bands with an ordered dither
// between them, as a palette-limited painter would do it.
void gradient(Canvas& c, const std::vector<u32>& stops, int y0, int y1) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int bands = 10;
    const int span = std::max(y1 - y0, 1);
    for (int y = std::max(y0, 0); y < std::min(y1, c.height); ++y)
        for (int x = 0; x < c.width; ++x) {
            const double t = static_cast<double>(y - y0) / span * bands;
            const double level = std::floor(t + (bayer[y % 4][x % 4] + 0.5) / 16.0 - 0.5);
            const double f = std::clamp(level / bands, 0.0, 1.0) * (stops.size() - 1);
            const auto i = std::min(static_cast<std::size_t>(f), stops.size() - 2);
            c.set(x, y, mix(stops[i], stops[i + 1], f - i));
        }
}

void stars(Canvas& c, u32 col, double density, double maxY, u32 s) {
    for (int y = 0; y < c.height * maxY; ++y)
        for (int x = 0; x < c.width; ++x) {
            const double r = rnd(x, y, s);
            if (r < density * 0.15)
                c.set(x, y, col);
            else if (r < density)
                c.blend(x, y, alpha(col, 90 + static_cast<int>(rnd(x, y, s + 1) * 90)));
        }
}

// Where the far ground meets the backdrop: above the picture's bottom, so that the scenery still
// shows over the raised floors of a stage.
int horizon(const Canvas& c) {
    return c.height - 64;
}

// A row of buildings standing on the picture's bottom; heights in pixels above `base`.
void buildings(const Picture& p, u32 body, u32 lit, int base, int minH, int maxH, int minW,
               int maxW, int window, double litShare, u32 s, bool details) {
    int x = -static_cast<int>(rnd(0, 0, s) * maxW);
    int i = 0;
    while (x < p.c.width) {
        ++i;
        const int w = minW + static_cast<int>(rnd(i, 1, s) * (maxW - minW));
        const int h = minH + static_cast<int>(rnd(i, 2, s) * (maxH - minH));
        const u32 col = shade(body, (rnd(i, 3, s) - 0.5) * 0.12);
        const int top = base - h;
        p.rect(x, top, w, p.c.height - top, col);
        p.rect(x, top, 1, p.c.height - top, shade(col, 0.12)); // rim light on the left
        if (rnd(i, 4, s) < 0.4) {                              // a stepped crown
            p.rect(x + w / 4, top - window * 2, w / 2, window * 2, col);
        }
        if (details && rnd(i, 5, s) < 0.35) { // an antenna with a red light
            const int ax = x + w / 2;
            p.line(ax, top - 14, ax, top, col);
            p.c.set(ax, top - 15, 0xFFFF3030u);
        } else if (details && rnd(i, 5, s) < 0.6 && w > 20) { // a water tank on legs
            const int tx = x + w / 3;
            p.rect(tx, top - 10, 8, 6, shade(col, 0.05));
            p.rect(tx, top - 11, 8, 1, shade(col, 0.15));
            p.line(tx + 1, top - 4, tx + 1, top, col);
            p.line(tx + 6, top - 4, tx + 6, top, col);
        }
        const int stepX = window + (window > 1 ? 2 : 2);
        const int stepY = window + (window > 1 ? 3 : 2);
        for (int wy = top + 3; wy < base + 40 && wy < p.c.height; wy += stepY)
            for (int wx = x + 2; wx + window <= x + w - 2; wx += stepX) {
                const double r = rnd(wx, wy, s + 11);
                if (r < litShare)
                    p.rect(wx, wy, window, window > 1 ? window + 1 : 1,
                           mix(lit, 0xFFFFFFFFu, rnd(wx, wy, s + 12) * 0.3));
                else if (r < litShare + 0.3)
                    p.rect(wx, wy, window, window > 1 ? window + 1 : 1, shade(col, -0.2));
            }
        x += w + static_cast<int>(rnd(i, 6, s) * 6);
    }
}

void paintSky(Canvas& c, const std::vector<u32>& k, u32 s) {
    // top, bottom[, stars[, moon]]
    gradient(c, {colorAt(k, 0), colorAt(k, 1)}, 0, c.height);
    Picture p{c};
    if (k.size() > 2)
        stars(c, k[2], 0.012, 0.7, s);
    if (k.size() > 3) {
        const double mx = c.width * 0.72;
        const double my = c.height * 0.2;
        p.glow(mx, my, 30, k[3], 70);
        p.disc(mx, my, 11, k[3]);
        p.disc(mx + 4, my - 3, 9, alpha(shade(k[3], 0.3), 120));
        p.disc(mx - 4, my + 3, 2.5, shade(k[3], -0.15));
        p.disc(mx + 3, my + 5, 1.5, shade(k[3], -0.15));
    }
}

void paintDusk(Canvas& c, const std::vector<u32>& k, u32 s) {
    // top, middle, horizon, sun
    gradient(c, {colorAt(k, 0), colorAt(k, 1), colorAt(k, 2)}, 0, c.height * 9 / 10);
    gradient(c, {colorAt(k, 2), colorAt(k, 2)}, c.height * 9 / 10, c.height);
    Picture p{c};
    const u32 sun = colorAt(k, 3, 0xFFFFE0A0u);
    p.glow(c.width * 0.3, c.height * 0.62, 60, sun, 90);
    p.disc(c.width * 0.3, c.height * 0.62, 16, sun);
    // Long streaks of cloud lit from below.
    for (int i = 0; i < 9; ++i) {
        const int y = static_cast<int>(c.height * (0.15 + rnd(i, 0, s) * 0.45));
        const int x = static_cast<int>(rnd(i, 1, s) * c.width) - 40;
        const int w = 40 + static_cast<int>(rnd(i, 2, s) * 90);
        const u32 cloud = mix(colorAt(k, 1), sun, 0.35);
        p.rect(x, y, w, 2, alpha(cloud, 150));
        p.rect(x + 6, y + 2, w - 14, 1, alpha(shade(colorAt(k, 1), -0.2), 140));
        p.rect(x + 10, y - 1, w / 2, 1, alpha(mix(cloud, sun, 0.5), 130));
    }
}

void paintSkyline(Canvas& c, const std::vector<u32>& k, u32 s) {
    // building, lit window
    Picture p{c};
    const int base = horizon(c);
    buildings(p, shade(colorAt(k, 0), 0.06), colorAt(k, 1), base - 30, 40, 110, 14, 34, 1, 0.25,
              s + 1, true);
    buildings(p, colorAt(k, 0), colorAt(k, 1), base, 30, 90, 18, 40, 1, 0.3, s, true);
}

void paintTowers(Canvas& c, const std::vector<u32>& k, u32 s) {
    Picture p{c};
    buildings(p, colorAt(k, 0), colorAt(k, 1), horizon(c) + 24, 70, 170, 36, 80, 2, 0.35, s, true);
}

void lattice(const Picture& p, int x0, int y0, int x1, int y1, int thick, u32 col, bool vertical) {
    // Two chords with a zigzag between them.
    if (vertical) {
        p.rect(x0, y0, 1, y1 - y0, col);
        p.rect(x0 + thick, y0, 1, y1 - y0, col);
        for (int y = y0; y < y1; y += thick * 2) {
            p.line(x0, y, x0 + thick, y + thick, col);
            p.line(x0 + thick, y + thick, x0, y + thick * 2, col);
        }
    } else {
        p.rect(x0, y0, x1 - x0, 1, col);
        p.rect(x0, y0 + thick, x1 - x0, 1, col);
        for (int x = x0; x < x1; x += thick * 2) {
            p.line(x, y0, x + thick, y0 + thick, col);
            p.line(x + thick, y0 + thick, x + thick * 2, y0, col);
        }
    }
}

void paintCranes(Canvas& c, const std::vector<u32>& k, u32 s) {
    // steel, frame
    Picture p{c};
    const u32 steel = colorAt(k, 0);
    const u32 frame = colorAt(k, 1, shade(steel, -0.2));
    const int base = horizon(c) + 16;
    // Skeletons of unfinished buildings.
    for (int x = -20, i = 0; x < c.width; ++i) {
        const int w = 60 + static_cast<int>(rnd(i, 0, s) * 60);
        const int floors = 3 + static_cast<int>(rnd(i, 1, s) * 5);
        const int top = base - floors * 18;
        for (int f = 0; f <= floors; ++f) {
            p.rect(x, top + f * 18, w, 3, frame);
            p.rect(x, top + f * 18 + 3, w, 1, shade(frame, -0.2));
        }
        for (int cx = x; cx <= x + w; cx += 20)
            p.rect(cx, top, 3, base - top + 8, frame);
        if (rnd(i, 2, s) < 0.6) // a braced bay
            p.line(x, base, x + 20, top + 18 * (floors - 2), frame);
        p.rect(x, base, w, 8, shade(frame, -0.1));
        x += w + 30 + static_cast<int>(rnd(i, 3, s) * 60);
    }
    // Tower cranes.
    for (int x = 60 + static_cast<int>(rnd(9, 9, s) * 80), i = 0; x < c.width; ++i) {
        const int mastTop = std::max(base - 150 - static_cast<int>(rnd(i, 4, s) * 30), 8);
        lattice(p, x, mastTop, x, base + 8, 5, steel, true);
        const int jibLeft = x - 50;
        const int jibRight = x + 110 + static_cast<int>(rnd(i, 5, s) * 40);
        lattice(p, jibLeft, mastTop - 6, jibRight, 0, 4, steel, false);
        p.rect(jibLeft, mastTop - 4, 14, 9, shade(steel, -0.3)); // counterweight
        p.rect(x - 3, mastTop - 1, 10, 7, shade(steel, 0.1));    // cab
        p.rect(x - 1, mastTop + 1, 5, 3, alpha(0xFFFFE090u, 200));
        p.line(x + 2, mastTop - 6, x + 2, mastTop - 20, steel);
        p.line(x + 2, mastTop - 20, jibLeft + 4, mastTop - 6, steel);
        p.line(x + 2, mastTop - 20, jibRight - 4, mastTop - 6, steel);
        const int hookX = x + 40 + static_cast<int>(rnd(i, 6, s) * 60);
        const int hookY = mastTop + 30 + static_cast<int>(rnd(i, 7, s) * 60);
        p.line(hookX, mastTop - 2, hookX, hookY, shade(steel, -0.2));
        p.rect(hookX - 2, hookY, 5, 3, steel);
        if (rnd(i, 8, s) < 0.6) // a load of girders on the hook
            p.rect(hookX - 16, hookY + 3, 33, 3, shade(steel, 0.15));
        c.set(jibRight - 1, mastTop - 7, 0xFFFF4030u);
        x += 260 + static_cast<int>(rnd(i, 9, s) * 160);
    }
}

void paintRefinery(Canvas& c, const std::vector<u32>& k, u32 s) {
    // silhouette, lights, flame
    Picture p{c};
    const u32 body = colorAt(k, 0);
    const u32 light = colorAt(k, 1, 0xFFFF4030u);
    const u32 flame = colorAt(k, 2, 0xFFFFA030u);
    const int base = horizon(c);
    p.rect(0, base - 20, c.width, c.height, body);
    for (int x = -10, i = 0; x < c.width; ++i) {
        const double kind = rnd(i, 0, s);
        const u32 col = shade(body, (rnd(i, 1, s) - 0.5) * 0.1);
        if (kind < 0.35) { // a distillation column with platforms
            const int w = 10 + static_cast<int>(rnd(i, 2, s) * 8);
            const int h = 90 + static_cast<int>(rnd(i, 3, s) * 70);
            p.rect(x, base - h, w, h, col);
            p.rect(x, base - h - 3, w, 3, shade(col, 0.08));
            for (int y = base - h + 14; y < base - 20; y += 22) {
                p.rect(x - 3, y, w + 6, 2, shade(col, 0.15));
                p.rect(x - 3, y - 5, 1, 5, shade(col, 0.1));
                p.rect(x + w + 2, y - 5, 1, 5, shade(col, 0.1));
            }
            c.set(x + w / 2, base - h - 4, light);
            x += w + 6;
        } else if (kind < 0.55) { // a spherical tank on legs
            const int r = 14 + static_cast<int>(rnd(i, 2, s) * 8);
            p.rect(x + 3, base - r - 16, 2, r + 16, col);
            p.rect(x + 2 * r - 5, base - r - 16, 2, r + 16, col);
            p.disc(x + r, base - r - 16, r, col);
            p.disc(x + r - r / 3, base - r - 16 - r / 3, r / 3.0, alpha(shade(col, 0.15), 120));
            x += 2 * r + 8;
        } else if (kind < 0.75) { // a flare stack
            const int h = 120 + static_cast<int>(rnd(i, 3, s) * 50);
            p.rect(x, base - h, 5, h, col);
            lattice(p, x - 3, base - h + 10, x, base, 3, shade(col, 0.05), true);
            p.glow(x + 2.5, base - h - 8, 16, flame, 110);
            p.disc(x + 2.5, base - h - 6, 3.5, flame);
            p.disc(x + 2.5, base - h - 10, 2.2, mix(flame, 0xFFFFFFE0u, 0.5));
            x += 24;
        } else { // a wide storage tank
            const int w = 40 + static_cast<int>(rnd(i, 2, s) * 30);
            const int h = 30 + static_cast<int>(rnd(i, 3, s) * 20);
            p.rect(x, base - h, w, h, col);
            p.disc(x + w / 2.0, base - h + 4, w / 2.0, col);
            for (int y = base - h + 6; y < base; y += 6)
                p.rect(x, y, w, 1, shade(col, 0.06));
            x += w + 6;
        }
        x += static_cast<int>(rnd(i, 7, s) * 14);
    }
    // Pipe bridges between the units.
    for (int y : {base - 40, base - 54})
        p.rect(0, y, c.width, 2, shade(body, 0.08));
}

void paintPiperack(Canvas& c, const std::vector<u32>& k, u32 s) {
    // pipe, support
    Picture p{c};
    const u32 pipe = colorAt(k, 0);
    const u32 support = colorAt(k, 1, shade(pipe, -0.3));
    const int base = horizon(c) + 24;
    static const double round[] = {-0.45, 0.1, 0.35, 0.25, 0.1, 0.0, -0.1, -0.2, -0.3, -0.45};
    struct Run {
        int y, d;
    };
    const Run runs[] = {{base - 150, 10}, {base - 132, 6}, {base - 120, 8}, {base - 60, 10}};
    for (int x = 20; x < c.width; x += 110) {
        p.rect(x, base - 160, 6, 170, support);
        p.rect(x, base - 160, 1, 170, shade(support, 0.2));
        p.rect(x - 10, base - 160, 26, 3, support);
        p.rect(x - 10, base - 110, 26, 3, support);
    }
    int n = 0;
    for (const Run& r : runs) {
        const u32 col = shade(pipe, (rnd(n++, 0, s) - 0.5) * 0.3);
        for (int j = 0; j < r.d; ++j)
            p.rect(0, r.y + j, c.width, 1, shade(col, round[j * 10 / r.d]));
        for (int x = static_cast<int>(rnd(n, 1, s) * 40); x < c.width; x += 70) {
            p.rect(x, r.y - 1, 3, r.d + 2, shade(col, -0.15));
            p.rect(x, r.y - 1, 1, r.d + 2, shade(col, 0.2));
        }
    }
    // Valve wheels and a ladder now and then.
    for (int x = 50; x < c.width; x += 150) {
        p.rect(x + 3, base - 72, 2, 12, shade(pipe, -0.2));
        p.disc(x + 4, base - 76, 5, shade(0xFFC03020u, -0.1));
        p.disc(x + 4, base - 76, 3, 0);
        for (int y = base - 76 - 3; y < base - 76 + 3; ++y)
            for (int xx = x + 1; xx < x + 8; ++xx)
                if (std::hypot(xx + 0.5 - (x + 4), y + 0.5 - (base - 76)) < 3)
                    c.set(xx, y, 0);
    }
}

void paintBeams(Canvas& c, const std::vector<u32>& k, u32 s) {
    // top, bottom, beam colours...
    gradient(c, {colorAt(k, 0), colorAt(k, 1)}, 0, c.height);
    Picture p{c};
    const int beams = std::max(static_cast<int>(k.size()) - 2, 1);
    for (int i = 0; i < 7; ++i) {
        const u32 col = colorAt(k, 2 + i % beams, 0xFFFF40C0u);
        const double sx = c.width * (0.08 + 0.14 * i);
        const double angle = (rnd(i, 0, s) - 0.5) * 1.0;
        for (int y = 6; y < c.height; ++y) {
            const double cx = sx + std::tan(angle) * y;
            const double half = 2 + y * 0.16;
            for (int x = static_cast<int>(cx - half); x <= cx + half; ++x) {
                const double edge = 1.0 - std::fabs(x - cx) / half;
                c.blend(x, y, alpha(col, static_cast<int>(60 * edge * (1.0 - 0.6 * y / c.height))));
            }
        }
        p.rect(static_cast<int>(sx) - 3, 2, 7, 5, 0xFF181820u); // the spot
        p.rect(static_cast<int>(sx) - 2, 6, 5, 1, mix(col, 0xFFFFFFFFu, 0.5));
    }
    // A mirror ball throwing flecks.
    const double bx = c.width * 0.5;
    p.line(static_cast<int>(bx), 0, static_cast<int>(bx), 14, 0xFF505060u);
    for (int y = 14; y < 34; ++y)
        for (int x = static_cast<int>(bx) - 10; x <= bx + 10; ++x) {
            const double d = std::hypot(x + 0.5 - bx, y + 0.5 - 24);
            if (d < 10)
                c.set(x, y,
                      ((x / 2 + y / 2) % 2) ? 0xFFC8C8D8u
                                            : (d < 6 && x < bx ? 0xFFFFFFFFu : 0xFF707088u));
        }
    for (int i = 0; i < 140; ++i)
        c.blend(static_cast<int>(rnd(i, 1, s) * c.width), static_cast<int>(rnd(i, 2, s) * c.height),
                alpha(colorAt(k, 2 + i % beams), 200));
}

void paintClubWall(Canvas& c, const std::vector<u32>& k, u32 s) {
    // wall, neon 1, neon 2, speaker
    Picture p{c};
    const u32 wall = colorAt(k, 0);
    const int top = c.height * 3 / 10;
    for (int y = top; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const int row = (y - top) / 6;
            const int off = (row % 2) * 8;
            const bool mortar = (y - top) % 6 == 5 || (x + off) % 16 == 15;
            c.set(x, y, shade(wall, mortar ? -0.35 : (rnd((x + off) / 16, row, s) - 0.5) * 0.15));
        }
    p.rect(0, top - 6, c.width, 6, shade(wall, -0.3)); // a steel beam along the top
    p.rect(0, top - 6, c.width, 1, shade(wall, 0.1));
    const u32 neon1 = colorAt(k, 1, 0xFFFF40C0u);
    const u32 neon2 = colorAt(k, 2, 0xFF40E0FFu);
    for (int x = 40, i = 0; x < c.width; x += 150, ++i) {
        const u32 col = i % 2 ? neon2 : neon1;
        const int y = top + 24;
        auto tube = [&](int x0, int y0, int x1, int y1) {
            for (int g = 3; g > 0; --g) {
                const u32 halo = alpha(col, 30 * g);
                for (int d = -g; d <= g; ++d) {
                    p.line(x0 + d, y0, x1 + d, y1, halo);
                    p.line(x0, y0 + d, x1, y1 + d, halo);
                }
            }
            p.line(x0, y0, x1, y1, mix(col, 0xFFFFFFFFu, 0.5));
        };
        // Five signs in turn, so that no sign shows twice in one view.
        switch (i % 5) {
        case 0: { // a star
            const double cx = x + 20, cy = y + 18;
            for (int a = 0; a < 5; ++a) {
                const double a0 = -kPi / 2 + a * 4 * kPi / 5;
                const double a1 = a0 + 4 * kPi / 5;
                tube(static_cast<int>(cx + 16 * std::cos(a0)),
                     static_cast<int>(cy + 16 * std::sin(a0)),
                     static_cast<int>(cx + 16 * std::cos(a1)),
                     static_cast<int>(cy + 16 * std::sin(a1)));
            }
            break;
        }
        case 1: // a cocktail glass
            tube(x, y, x + 30, y);
            tube(x, y, x + 15, y + 18);
            tube(x + 30, y, x + 15, y + 18);
            tube(x + 15, y + 18, x + 15, y + 32);
            tube(x + 7, y + 32, x + 23, y + 32);
            break;
        case 2: // zigzag bars
            for (int b = 0; b < 3; ++b)
                tube(x, y + b * 10, x + 40, y + b * 10 + 4);
            break;
        case 3: // a pair of notes on a beam
            tube(x + 6, y + 4, x + 30, y);
            tube(x + 6, y + 4, x + 6, y + 28);
            tube(x + 30, y, x + 30, y + 24);
            for (int a = 0; a < 8; ++a) {
                const double t0 = a * kPi / 4, t1 = t0 + kPi / 4;
                for (const int hx : {0, 24})
                    tube(x + hx + static_cast<int>(6 * std::cos(t0)),
                         y + 28 - hx / 6 + static_cast<int>(4 * std::sin(t0)),
                         x + hx + static_cast<int>(6 * std::cos(t1)),
                         y + 28 - hx / 6 + static_cast<int>(4 * std::sin(t1)));
            }
            break;
        default: // a heart
            for (int a = 0; a < 16; ++a) {
                const auto heart = [&](int k2, bool wantX) {
                    const double t = k2 * 2 * kPi / 16;
                    const double hx = 16 * std::pow(std::sin(t), 3);
                    const double hy = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) -
                                      std::cos(4 * t);
                    return static_cast<int>(wantX ? x + 20 + hx : y + 16 - hy);
                };
                tube(heart(a, true), heart(a, false), heart(a + 1, true), heart(a + 1, false));
            }
            break;
        }
    }
    // Speaker stacks of four builds in turn: three cabinets, a tall column, a wide bass bin
    // under a horn, two cabinets on a flight case.
    const u32 box = colorAt(k, 3, 0xFF202028u);
    const auto cabinet = [&](int x, int y, int w, int h, int cones) {
        p.rect(x, y, w, h, box);
        p.rect(x, y, w, 1, shade(box, 0.25));
        p.rect(x + w - 1, y, 1, h, shade(box, -0.3));
        for (int n = 0; n < cones; ++n) {
            const int cy = y + h * (2 * n + 1) / (2 * cones);
            const double r = std::min(w, h / cones) * 0.32;
            p.disc(x + w / 2, cy, r, shade(box, 0.12));
            p.disc(x + w / 2, cy, r * 0.66, shade(box, -0.3));
            p.disc(x + w / 2, cy, std::max(1.0, r * 0.22), shade(box, 0.3));
        }
    };
    const int floor = horizon(c) + 24;
    for (int x = 100, i = 0; x < c.width; x += 200, ++i) {
        switch (i % 4) {
        case 0:
            for (int b = 0; b < 3; ++b)
                cabinet(x, floor - (b + 1) * 26, 30, 25, 1);
            break;
        case 1:
            cabinet(x + 4, floor - 84, 22, 84, 4);
            break;
        case 2:
            cabinet(x - 8, floor - 34, 46, 34, 1);
            p.rect(x + 2, floor - 52, 26, 18, shade(box, 0.05)); // a horn
            p.rect(x + 6, floor - 48, 18, 10, shade(box, -0.35));
            p.rect(x + 2, floor - 52, 26, 1, shade(box, 0.3));
            break;
        default:
            p.rect(x - 4, floor - 14, 38, 14, shade(box, 0.15)); // flight case
            p.rect(x - 4, floor - 8, 38, 1, shade(box, 0.45));
            for (int b = 0; b < 2; ++b)
                cabinet(x, floor - 14 - (b + 1) * 24, 30, 23, 2);
            break;
        }
    }
}

void paintTunnel(Canvas& c, const std::vector<u32>& k, u32 s) {
    // wall, darkness, slime
    Picture p{c};
    const u32 wall = colorAt(k, 0);
    const u32 dark = colorAt(k, 1, 0xFF080808u);
    const u32 slime = colorAt(k, 2, 0xFF60A040u);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const int row = y / 5;
            const int off = (row % 2) * 6;
            const bool mortar = y % 5 == 4 || (x + off) % 12 == 11;
            double kk = mortar ? -0.3 : (rnd((x + off) / 12, row, s) - 0.5) * 0.16;
            kk -= std::max(0.0, 0.3 - y * 0.006); // the vault darkens upwards
            c.set(x, y, shade(wall, kk));
        }
    const int base = horizon(c) + 16;
    for (int x = 30; x < c.width; x += 120) { // arched side tunnels
        const int w = 56;
        const int h = 70;
        const int top = base - h;
        for (int y = top - w / 2; y < base; ++y)
            for (int xx = x; xx < x + w; ++xx) {
                const double dx = xx + 0.5 - (x + w / 2.0);
                const bool inside =
                    y >= top || dx * dx + (y - top) * (y - top) < (w / 2.0) * (w / 2.0);
                if (!inside)
                    continue;
                const double depth = std::clamp(1.0 - (base - y) / 120.0, 0.0, 1.0);
                c.set(xx, y, mix(dark, shade(wall, -0.5), 0.25 * depth));
            }
        for (int a = 0; a <= 40; ++a) { // voussoir ring
            const double ang = kPi * a / 40;
            const int rx = static_cast<int>(x + w / 2.0 - std::cos(ang) * (w / 2.0 + 2));
            const int ry = static_cast<int>(top - std::sin(ang) * (w / 2.0 + 2));
            p.rect(rx - 1, ry - 1, 3, 3, shade(wall, a % 4 == 0 ? -0.3 : 0.15));
        }
        // Slime running from the arch.
        for (int d = 0; d < 4; ++d) {
            const int dx = x + 8 + d * 13;
            const int len = 6 + static_cast<int>(rnd(d, x, s) * 24);
            p.rect(dx, base - h - w / 2 + 6, 2, len, alpha(slime, 150));
        }
    }
    p.rect(0, base - 4, c.width, 12, shade(wall, -0.4)); // a walkway ledge
}

void paintSewerPipes(Canvas& c, const std::vector<u32>& k, u32 s) {
    // pipe, slime
    Picture p{c};
    const u32 pipe = colorAt(k, 0);
    const u32 slime = colorAt(k, 1, 0xFF70B040u);
    static const double round[] = {-0.45, 0.05,  0.3,   0.38,  0.25,  0.12,
                                   0.02,  -0.08, -0.16, -0.24, -0.32, -0.45};
    const int y0 = c.height / 5;
    for (int j = 0; j < 12; ++j)
        p.rect(0, y0 + j, c.width, 1, shade(pipe, round[j]));
    for (int x = 0; x < c.width; x += 64) {
        p.rect(x, y0 - 2, 4, 16, shade(pipe, -0.2));
        p.rect(x, y0 - 2, 1, 16, shade(pipe, 0.2));
    }
    for (int x = 70, i = 0; x < c.width; x += 140 + static_cast<int>(rnd(i, 0, s) * 80), ++i) {
        // A drain pipe down from the main, with an outlet dribbling slime.
        const int h = 50 + static_cast<int>(rnd(i, 1, s) * 50);
        for (int j = 0; j < 8; ++j)
            p.rect(x + j, y0 + 12, 1, h, shade(pipe, round[j * 12 / 8]));
        p.rect(x - 2, y0 + 12 + h, 12, 5, shade(pipe, -0.1));
        p.rect(x - 2, y0 + 12 + h, 12, 1, shade(pipe, 0.2));
        p.rect(x + 1, y0 + 17 + h, 6, 1, 0xFF101010u);
        for (int d = 0; d < 30; ++d)
            p.rect(x + 3 + (d % 3 == 0 ? 1 : 0), y0 + 18 + h + d, 2, 1, alpha(slime, 200 - d * 5));
        // Rust streaks.
        p.rect(x + 2, y0 + 14, 1, h / 2, alpha(0xFF804020u, 120));
    }
}

void paintMansionWall(Canvas& c, const std::vector<u32>& k, u32 s) {
    // paper, motif, wood, gold, curtain
    Picture p{c};
    const u32 paper = colorAt(k, 0);
    const u32 motif = colorAt(k, 1, shade(paper, 0.15));
    const u32 wood = colorAt(k, 2, 0xFF4A2A18u);
    const u32 gold = colorAt(k, 3, 0xFFC8A040u);
    const u32 curtain = colorAt(k, 4, 0xFF801828u);
    const int wainscot = c.height * 62 / 100;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (y >= wainscot) {
                const int px = x % 48;
                const int py = (y - wainscot) % 40;
                double kk = (rnd(x / 6, y, s) - 0.5) * 0.08;
                if (px < 3 || py < 3)
                    kk += 0.12;
                if (px > 44 || py > 36)
                    kk -= 0.25;
                c.set(x, y, shade(wood, kk));
                continue;
            }
            // A damask repeat: a diamond lattice with a dot in each cell.
            const int mx = x % 16;
            const int my = y % 24;
            const int dx = std::abs(mx - 8);
            const int dy = std::abs(my - 12);
            const bool on = dx * 3 + dy * 2 == 24 || (dx <= 1 && dy <= 2) ||
                            (dx * 3 + dy * 2 < 10 && (dx + dy) % 3 == 0);
            c.set(x, y, on ? motif : shade(paper, (noise(x, y, 8, 64, s) - 0.5) * 0.08));
        }
    p.rect(0, 0, c.width, 8, shade(wood, 0.1)); // crown moulding
    p.rect(0, 8, c.width, 2, gold);
    p.rect(0, wainscot - 3, c.width, 3, shade(wood, 0.25));
    p.rect(0, wainscot - 4, c.width, 1, gold);
    // Tall windows (the night shows through) framed by curtains, and portraits between them; the
    // window shapes, the paintings and the lights under them each come in turn, so that none
    // shows twice in one view.
    for (int x = 50, i = 0; x < c.width; x += 200, ++i) {
        const int w = 48;
        const int top = 40;
        const int bottom = wainscot - 10;
        const int shape = i % 3; // arched, square with a transom, round-headed pair
        for (int y = top - w / 2; y < bottom; ++y)
            for (int xx = x; xx < x + w; ++xx) {
                const double dx = xx + 0.5 - (x + w / 2.0);
                const double q = shape == 2 ? std::fmod(std::abs(dx), 24.0) - 12.0 : dx;
                const double r = shape == 2 ? 10.0 : w / 2.0;
                const bool arch = q * q + (y - top) * (y - top) < r * r;
                const bool inside = shape == 1 ? y >= top - 16 : (y >= top || arch);
                if (inside && !(shape == 2 && std::abs(dx) < 2.5))
                    c.set(xx, y, 0x30A0C0FFu); // glass
            }
        p.rect(x + w / 2 - 1, top - w / 2, 3, bottom - top + w / 2, wood);
        if (shape == 1)
            p.rect(x, top - 4, w, 3, wood); // the transom
        for (int y = top + 20; y < bottom; y += shape == 0 ? 30 : 22)
            p.rect(x, y, w, 2, wood);
        p.rect(x - 4, bottom, w + 8, 4, shade(wood, 0.2));
        for (int side = 0; side < 2; ++side) { // curtains with folds
            const int cx = side ? x + w - 6 : x - 10;
            for (int y = top - w / 2 - 6; y < bottom + 10; ++y)
                for (int j = 0; j < 16; ++j)
                    c.set(cx + j, y, shade(curtain, std::sin(j * 1.2 + side) * 0.25 - 0.05));
        }
        p.rect(x - 14, top - w / 2 - 10, w + 28, 5, gold); // the rod
        const int fx = x + 110;
        const int fy = 50;
        const int kind = i % 4;
        const int fw = kind == 2 ? 48 : 32; // the landscape hangs wider
        p.rect(fx - 3, fy - 3, fw + 6, 50, gold);
        p.rect(fx - 2, fy - 2, fw + 4, 1, shade(gold, 0.4));
        switch (kind) {
        case 0: // a lady
            p.rect(fx, fy, 32, 44, 0xFF203020u);
            p.disc(fx + 16, fy + 16, 7, 0xFFD0A080u);
            p.rect(fx + 6, fy + 26, 20, 18, shade(curtain, -0.3));
            p.disc(fx + 16, fy + 12, 7, alpha(0xFF302018u, 220));
            p.disc(fx + 16, fy + 18, 5, 0xFFD0A080u);
            break;
        case 1: // a gentleman in a dark coat, grey at the temples
            p.rect(fx, fy, 32, 44, 0xFF302018u);
            p.rect(fx + 4, fy + 28, 24, 16, 0xFF181820u);
            p.rect(fx + 14, fy + 28, 4, 8, 0xFFE8E0D0u); // the collar
            p.disc(fx + 16, fy + 18, 6, 0xFFC89070u);
            p.rect(fx + 10, fy + 10, 12, 4, 0xFF9A9A9Au);
            p.rect(fx + 13, fy + 21, 6, 1, 0xFF6A4A3Au); // moustache
            break;
        case 2: // a landscape: sky, hills, a lake
            for (int y = 0; y < 44; ++y)
                for (int xx = 0; xx < fw; ++xx) {
                    const double hill = 22 + 6 * std::sin(xx * 0.15) + 3 * std::sin(xx * 0.4);
                    const u32 col = y < hill ? mix(0xFF5A7090u, 0xFFC8A070u, y / hill)
                                    : y < 34 ? shade(0xFF3A5A30u, (y - hill) * 0.02)
                                             : 0xFF3A5A7Au;
                    c.set(fx + xx, fy + y, col);
                }
            break;
        default: // a still life: a vase of flowers on a table
            p.rect(fx, fy, 32, 44, 0xFF2A2430u);
            p.rect(fx, fy + 34, 32, 10, 0xFF5A3A20u);
            p.rect(fx + 12, fy + 22, 8, 12, 0xFF6A8AA0u);
            p.disc(fx + 12, fy + 16, 4, 0xFFC03040u);
            p.disc(fx + 20, fy + 14, 4, 0xFFE0C040u);
            p.disc(fx + 16, fy + 10, 4, 0xFFE0E0E0u);
            break;
        }
        const int cx = fx + fw / 2;
        if (i % 3 != 1) { // a candle sconce, single or three-armed
            const int arms = i % 3 == 0 ? 1 : 3;
            p.rect(cx - 2, fy + 66, 4, 8, gold);
            if (arms == 3)
                p.rect(cx - 12, fy + 66, 24, 2, gold);
            for (int a = 0; a < arms; ++a) {
                const int ax = cx + (arms == 1 ? 0 : (a - 1) * 11);
                p.rect(ax - 1, fy + 58, 2, 8, 0xFFF0E8D0u);
                p.glow(ax, fy + 56, arms == 1 ? 14 : 10, 0xFFFFD080u, 120);
                p.disc(ax, fy + 56, 1.5, 0xFFFFF0B0u);
            }
        } else { // a small shelf with a clock
            p.rect(cx - 12, fy + 72, 24, 3, shade(wood, 0.2));
            p.rect(cx - 6, fy + 58, 12, 14, shade(wood, -0.1));
            p.disc(cx, fy + 64, 4, 0xFFE8E0C8u);
            p.line(cx, fy + 64, cx, fy + 61, 0xFF202020u);
            p.line(cx, fy + 64, cx + 2, fy + 64, 0xFF202020u);
        }
    }
}

void paintOfficeWindows(Canvas& c, const std::vector<u32>& k, u32 s) {
    // frame, glass, ceiling, desk
    Picture p{c};
    const u32 frame = colorAt(k, 0);
    const u32 glass = colorAt(k, 1, 0x2880C0FFu);
    const u32 ceiling = colorAt(k, 2, shade(frame, -0.2));
    const u32 desk = colorAt(k, 3, 0xFF202428u);
    const int ceil = c.height / 7;
    const int sill = horizon(c) + 8;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (y < ceil)
                c.set(x, y, shade(ceiling, (y % 8 == 7 || x % 32 == 31) ? -0.25 : 0.0));
            else if (y >= sill)
                c.set(x, y, shade(frame, -0.35 + (rnd(x / 4, y / 4, s) - 0.5) * 0.06));
            else
                c.set(x, y, glass);
        }
    for (int x = 12; x < c.width; x += 64) // ceiling lights
        p.rect(x, ceil - 3, 24, 2, 0xFFF0F4FFu);
    // Reflections on the glass.
    for (int x = 0; x < c.width; x += 64)
        for (int d = 0; d < 14; ++d)
            p.line(x + 20 + d, sill - 1, x + 50 + d, ceil, alpha(0xFFFFFFFFu, d < 3 ? 26 : 12));
    for (int x = 0; x < c.width; x += 64) {
        p.rect(x, ceil, 5, sill - ceil, frame);
        p.rect(x, ceil, 1, sill - ceil, shade(frame, 0.3));
        p.rect(x + 4, ceil, 1, sill - ceil, shade(frame, -0.3));
    }
    p.rect(0, ceil, c.width, 3, shade(frame, -0.1));
    p.rect(0, sill - 4, c.width, 4, frame);
    p.rect(0, sill - 4, c.width, 1, shade(frame, 0.3));
    // Desks with glowing screens and plants, seen against the window sill.
    for (int x = 20, i = 0; x < c.width; x += 90, ++i) {
        const int y = sill + 4;
        p.rect(x, y, 50, 3, desk);
        p.rect(x + 2, y + 3, 2, 20, desk);
        p.rect(x + 46, y + 3, 2, 20, desk);
        p.rect(x + 16, y - 14, 18, 12, shade(desk, -0.2));
        p.rect(x + 17, y - 13, 16, 10, 0xFF80C0E0u);
        p.rect(x + 24, y - 2, 2, 2, shade(desk, -0.2));
        if (i % 2 == 0) {
            p.rect(x + 60, y + 6, 8, 10, 0xFF705040u);
            for (int l = 0; l < 6; ++l)
                p.line(x + 64, y + 6, x + 58 + l * 2 + static_cast<int>(rnd(l, i, s) * 3),
                       y - 6 + static_cast<int>(rnd(l, i + 1, s) * 5), 0xFF306838u);
        }
    }
}

using BackdropPainter = void (*)(Canvas&, const std::vector<u32>&, u32);
const std::map<std::string, BackdropPainter>& backdrops() {
    static const std::map<std::string, BackdropPainter> table = {
        {"sky", paintSky},
        {"dusk", paintDusk},
        {"skyline", paintSkyline},
        {"towers", paintTowers},
        {"cranes", paintCranes},
        {"refinery", paintRefinery},
        {"piperack", paintPiperack},
        {"beams", paintBeams},
        {"clubwall", paintClubWall},
        {"tunnel", paintTunnel},
        {"sewerpipes", paintSewerPipes},
        {"mansionwall", paintMansionWall},
        {"officewindows", paintOfficeWindows},
    };
    return table;
}

} // namespace

Canvas::Canvas(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

void Canvas::set(int x, int y, std::uint32_t c) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = static_cast<std::uint8_t>(c >> 16);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c);
    p[3] = static_cast<std::uint8_t>(c >> 24);
}

std::uint32_t Canvas::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return argb(p[3], p[0], p[1], p[2]);
}

void Canvas::blend(int x, int y, std::uint32_t c) {
    const int a = channel(c, 24);
    if (a == 0 || x < 0 || y < 0 || x >= width || y >= height)
        return;
    const u32 under = get(x, y);
    const int ua = channel(under, 24);
    const double sa = a / 255.0;
    const double da = ua / 255.0 * (1 - sa);
    const double oa = sa + da;
    auto ch = [&](int s) {
        return static_cast<int>(std::lround((channel(c, s) * sa + channel(under, s) * da) / oa));
    };
    set(x, y, argb(static_cast<int>(std::lround(oa * 255)), ch(16), ch(8), ch(0)));
}

void Canvas::premultiply() {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        for (int k = 0; k < 3; ++k)
            rgba[i + k] = static_cast<std::uint8_t>((rgba[i + k] * a + 127) / 255);
    }
}

std::string edgeSuffix(unsigned open) {
    if (open == 0)
        return "";
    std::string out = "~";
    if (open & Top)
        out += 't';
    if (open & Right)
        out += 'r';
    if (open & Bottom)
        out += 'b';
    if (open & Left)
        out += 'l';
    return out;
}

bool knowsTile(const std::string& pattern) {
    const auto plus = pattern.find('+');
    if (plus == std::string::npos)
        return bodies().count(pattern) != 0;
    return surfaces().count(pattern.substr(0, plus)) != 0 &&
           bodies().count(pattern.substr(plus + 1)) != 0;
}

void paintTile(Canvas& canvas, int x0, int y0, const std::string& pattern,
               const std::vector<std::uint32_t>& colors, unsigned open, unsigned variant) {
    Tile t;
    const auto plus = pattern.find('+');
    const u32 seed = seedOf(pattern, colors);
    // A deep picture is an inner one painted darker.
    const int depth =
        variant >= kInnerVariants ? 1 + static_cast<int>(variant - kInnerVariants) / 2 : 0;
    if (depth > 0)
        variant = 1 + (variant - kInnerVariants) % 2;
    t.feature = hash(static_cast<int>(variant), 77, seed);
    if (plus == std::string::npos) {
        bodies().at(pattern)(t, colors, seed, open);
    } else {
        // The surface takes the first colour, the body the rest.
        const std::vector<u32> rest(colors.begin() + std::min<std::size_t>(1, colors.size()),
                                    colors.end());
        bodies().at(pattern.substr(plus + 1))(t, rest, seed, open);
        if (open & Top)
            surfaces().at(pattern.substr(0, plus))(t, colorAt(colors, 0), seed);
    }
    finishEdges(t, open);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            canvas.set(x0 + x, y0 + y, depth ? shade(t.get(x, y), -0.16 * depth) : t.get(x, y));
}

bool knowsBackdrop(const std::string& pattern) {
    return backdrops().count(pattern) != 0;
}

void backdropSize(const BackdropLayer& layer, int mapWidth, int mapHeight, int& width,
                  int& height) {
    constexpr int kMargin = 16; // also covers the screen shakes (at most 10 pixels)
    auto span = [&](int view, int map, double parallax) {
        const double travel = std::max(map - view, 0) / 2.0 * std::clamp(parallax, 0.0, 1.0);
        return view + 2 * (static_cast<int>(std::ceil(travel)) + kMargin);
    };
    width = span(400, mapWidth, layer.parallaxX);
    height = span(224, mapHeight, layer.parallaxY);
}

BackdropLayer fitted(const BackdropLayer& layer, int mapWidth, int mapHeight) {
    BackdropLayer out = layer;
    int width = 0, height = 0;
    backdropSize(BackdropLayer{}, mapWidth, mapHeight, width, height); // the still picture
    auto fit = [](double parallax, int map, int view, int still) {
        const int travel = map - view;
        if (travel <= 0)
            return parallax;
        // Two pixels spare for the rounding up in backdropSize.
        return std::min(parallax, static_cast<double>(kLargestPicture - still - 2) / travel);
    };
    out.parallaxX = fit(layer.parallaxX, mapWidth, 400, width);
    out.parallaxY = fit(layer.parallaxY, mapHeight, 224, height);
    return out;
}

void paintBackdrop(Canvas& canvas, const BackdropLayer& layer, std::uint32_t seed) {
    backdrops().at(layer.pattern)(canvas, layer.colors, seed ^ seedOf(layer.name, layer.colors));
}

} // namespace contentgen::art
