// What the backdrop painters share: a picture to draw shapes on, gradients, stars, the horizon, a
// row of buildings and a lattice girder, and the painters of each setting's own scenery, which
// backdrop_art.cpp looks up by pattern name.
#pragma once

#include "art_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace contentgen::art::kit {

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
void gradient(Canvas& c, const std::vector<u32>& stops, int y0, int y1);
void stars(Canvas& c, u32 col, double density, double maxY, u32 s);
// Where the far ground meets the backdrop: above the picture's bottom, so that the scenery still
// shows over the raised floors of a stage.
int horizon(const Canvas& c);
// A row of buildings standing on the picture's bottom; heights in pixels above `base`.
void buildings(const Picture& p, u32 body, u32 lit, int base, int minH, int maxH, int minW,
               int maxW, int window, double litShare, u32 s, bool details);
// A lattice girder between two corners: two chords with a zigzag between them.
void lattice(const Picture& p, int x0, int y0, int x1, int y1, int thick, u32 col, bool vertical);

// The settings' own scenery (colours k, seed s): the construction site, refinery and roof in
// backdrop_industry.cpp, the club, sewer, mansion and office in backdrop_interiors.cpp.
void paintCranes(Canvas& c, const std::vector<u32>& k, u32 s);
void paintRefinery(Canvas& c, const std::vector<u32>& k, u32 s);
void paintPiperack(Canvas& c, const std::vector<u32>& k, u32 s);
void paintBeams(Canvas& c, const std::vector<u32>& k, u32 s);
void paintClubWall(Canvas& c, const std::vector<u32>& k, u32 s);
void paintTunnel(Canvas& c, const std::vector<u32>& k, u32 s);
void paintSewerPipes(Canvas& c, const std::vector<u32>& k, u32 s);
void paintMansionWall(Canvas& c, const std::vector<u32>& k, u32 s);
void paintOfficeWindows(Canvas& c, const std::vector<u32>& k, u32 s);

} // namespace contentgen::art::kit
