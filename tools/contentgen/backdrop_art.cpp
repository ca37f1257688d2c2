// Procedural pixel art for the parallax backdrops behind the stages: the shared drawing tools
// (backdrop_kit.h), the open skies of the outdoor settings, and the table of every backdrop
// pattern by name; each setting's own scenery is painted in backdrop_industry.cpp and
// backdrop_interiors.cpp.
#include "tile_art.h"

#include "backdrop_kit.h"
#include "game/view.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace contentgen::art {

namespace kit {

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

} // namespace kit

namespace {

using namespace kit;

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
    width = span(kViewWidth, mapWidth, layer.parallaxX);
    height = span(kViewHeight, mapHeight, layer.parallaxY);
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
    out.parallaxX = fit(layer.parallaxX, mapWidth, kViewWidth, width);
    out.parallaxY = fit(layer.parallaxY, mapHeight, kViewHeight, height);
    return out;
}

void paintBackdrop(Canvas& canvas, const BackdropLayer& layer, std::uint32_t seed) {
    backdrops().at(layer.pattern)(canvas, layer.colors, seed ^ seedOf(layer.name, layer.colors));
}

} // namespace contentgen::art
