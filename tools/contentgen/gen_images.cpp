// The pictures of the title flow, the menus, the play scene's overlays and the stage
// backgrounds, all painted here in code. Full-screen pictures are 400x224, the size of the
// game's view. Pictures drawn through the dither shader carry their reveal order in their
// brightness (bright texels appear first); the shader multiplies them by a tint, so they are
// mostly white and grey. The stage title strips ("font/titles_<code>.png") are made for every
// language listed in assets/l10n/languages.txt.
#include "game/view.h"
#include "generator.h"
#include "pixel_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace contentgen {
namespace {

constexpr int kW = kViewWidth;
constexpr int kH = kViewHeight;

// Opaque grey of the given level (0..255), 0xRRGGBBAA.
std::uint32_t grey(int level) {
    const std::uint32_t v = static_cast<std::uint32_t>(std::clamp(level, 0, 255));
    return (v << 24) | (v << 16) | (v << 8) | 0xFFu;
}

// Reveal order 0 (first) .. 1 (last) as a brightness: first = white.
std::uint32_t order(double t) {
    return grey(static_cast<int>(std::lround(255.0 * (1.0 - std::clamp(t, 0.0, 1.0)))));
}

// --- A 5x7 block font for the lettering of the pictures -------------------------------------

const std::map<char, std::array<const char*, 7>>& letters() {
    static const std::map<char, std::array<const char*, 7>> table = {
        {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
        {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
        {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
        {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
        {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
        {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ### "}},
        {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
        {'J', {"  ###", "    #", "    #", "    #", "#   #", "#   #", " ### "}},
        {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
        {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
        {'M', {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"}},
        {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
        {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
        {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
        {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
        {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
        {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
        {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
        {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
        {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
        {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
    };
    return table;
}

// Width in pixels of text drawn at the given scale (one blank column between letters).
int textWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * 6 - 1) * scale;
}

// Draws upper-case text with its top-left corner at (x, y); unknown characters leave a gap.
void drawText(PixelImage& image, const std::string& text, int x, int y, int scale,
              std::uint32_t colour) {
    for (char c : text) {
        const auto found = letters().find(c);
        if (found != letters().end()) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (found->second[row][col] == '#')
                        image.fillRect(x + col * scale, y + row * scale,
                                       x + col * scale + scale - 1, y + row * scale + scale - 1,
                                       colour);
        }
        x += 6 * scale;
    }
}

// --- Title flow ----------------------------------------------------------------------------

// Mixes two 0xRRGGBBAA colours (t = 0: a, 1: b), opaque.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0xFFu;
    for (int shift = 8; shift <= 24; shift += 8) {
        const double ca = (a >> shift) & 0xFFu, cb = (b >> shift) & 0xFFu;
        out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Lettering with a chunky look: a dark outline, a drop shadow, and each letter lit from the top
// (light upper half, a shade darker below, a bright top edge). Colours are given as levels of
// the letter colour so the same code draws the tinted logo (greys) and the coloured splash.
struct Lettering {
    std::uint32_t light, body, dark, outline, shadow;
};

void drawLettering(PixelImage& image, const std::string& text, int x, int y, int scale,
                   const Lettering& style) {
    // The letter mask first, so the outline and shadow follow the whole word.
    PixelImage mask(image.width, image.height);
    drawText(mask, text, x, y, scale, 0xFFFFFFFF);
    auto on = [&](int px, int py) { return (mask.get(px, py) & 0xFFu) != 0; };
    const int h = 7 * scale;
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px) {
            if (on(px, py))
                continue;
            if ((style.shadow & 0xFFu) &&
                (on(px - 2, py - 3) || on(px - 3, py - 3) || on(px - 3, py - 2)))
                image.set(px, py, style.shadow);
        }
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px) {
            if (on(px, py))
                continue;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx)
                    near = std::abs(dx) + std::abs(dy) <= 3 && on(px + dx, py + dy);
            if (near)
                image.set(px, py, style.outline);
        }
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px) {
            if (!on(px, py))
                continue;
            const int row = py - y;
            std::uint32_t c = row < h / 2 ? style.light : style.body;
            if (!on(px, py - 1))
                c = blend(style.light, 0xFFFFFFFFu, 0.5);
            else if (!on(px, py + 1) || !on(px + 1, py))
                c = style.dark;
            image.set(px, py, c);
        }
}

// The splash: a city at dusk between a red band on top and a blue band (the river) at the
// bottom, the name over it. The bands' outer parts are plain, so placement and orientation can
// be seen (and measured) at a glance: red rows 0..43, blue rows 180..223 at the edges.
PixelImage splash() {
    constexpr std::uint32_t Top = 0xE04040FF, Bottom = 0x40C0E0FF;
    PixelImage image(kW, kH);
    // Sky: from the red band through orange to a deep violet above the skyline.
    for (int y = 0; y < 180; ++y) {
        std::uint32_t c = Top;
        if (y >= 44) {
            const double t = (y - 44) / 124.0;
            c = t < 0.35 ? blend(Top, 0xF08848FF, t / 0.35)
                         : blend(0xF08848FF, 0x3A2458FF, std::min(1.0, (t - 0.35) / 0.65));
        }
        image.fillRect(0, y, kW - 1, y, c);
    }
    // Sunset stripes at the foot of the red band.
    for (int i = 0; i < 4; ++i)
        image.fillRect(0, 46 + i * 6, kW - 1, 46 + i * 6 + i / 2, 0xC83848FF);
    // The sun, cut by the stripes.
    for (int y = 60; y < 140; ++y)
        for (int x = 160; x < 240; ++x) {
            const double d = std::hypot(x - 199.5, y - 100.5);
            if (d < 38.0 && !(y > 104 && (y / 5) % 2 == 0))
                image.set(x, y, blend(0xFFE890FF, 0xF8A048FF, (y - 62) / 76.0));
        }
    // Two rows of buildings: far ones lighter, near ones dark with lit windows.
    std::uint32_t seed = 0x5E1A5u;
    auto rnd = [&](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
    };
    for (int layer = 0; layer < 2; ++layer) {
        const std::uint32_t wall = layer == 0 ? 0x4A3468FF : 0x1C1430FF;
        const std::uint32_t edge = layer == 0 ? 0x5C447CFF : 0x2C2248FF;
        for (int x = -10; x < kW;) {
            const int w = rnd(18, 40);
            const int top = layer == 0 ? rnd(96, 130) : rnd(112, 150);
            image.fillRect(x, top, x + w - 1, 179, wall);
            image.fillRect(x, top, x + 1, 179, edge);
            if (rnd(0, 2) == 0) // an antenna or a water tank on the roof
                image.fillRect(x + w / 2, top - rnd(4, 10), x + w / 2, top - 1, wall);
            if (layer == 1)
                for (int wy = top + 5; wy < 174; wy += 7)
                    for (int wx = x + 4; wx < x + w - 4; wx += 6)
                        if (rnd(0, 2) == 0)
                            image.fillRect(wx, wy, wx + 2, wy + 3, 0xF8D070FF);
            x += w + (layer == 0 ? rnd(0, 6) : 0);
        }
    }
    // The river: the blue band, with the skyline's reflection broken into ripples near the top.
    image.fillRect(0, 180, kW - 1, kH - 1, Bottom);
    for (int y = 180; y < 200; ++y)
        for (int x = 8 + (y % 3) * 5; x < kW - 24; x += 14)
            image.fillRect(x, y, x + 6 - (y - 180) / 4, y, y % 2 ? 0x2C8CB0FFu : 0x70D8F0FFu);
    drawLettering(image, "QORVA", kW / 2 - textWidth("QORVA", 6) / 2, 70, 6,
                  {0xFFF4E0FF, 0xE8D8C8FF, 0xA89080FF, 0x180C20FF, 0x281838FF});
    drawLettering(image, "VASHTOR", kW / 2 - textWidth("VASHTOR", 2) / 2, 126, 2,
                  {0xFFFFFFFF, 0xD0D8F0FF, 0x8890B0FF, 0x180C20FF, 0x281838FF});
    return image;
}

// White on transparent: the logo is drawn tinted. The recap also draws it behind its table, so
// the letters are outlines and the rows of text stay readable across them.
PixelImage logo() {
    const std::string name = "QORVA";
    const int scale = 6;
    PixelImage solid(textWidth(name, scale) + 8, 7 * scale + 8);
    drawText(solid, name, 4, 4, scale, 0xFFFFFFFF);
    PixelImage image(solid.width, solid.height);
    const auto inked = [&solid](int x, int y) {
        return x >= 0 && y >= 0 && x < solid.width && y < solid.height && (solid.get(x, y) & 0xFF);
    };
    // Strokes two pixels wide along the inside of each letter's edge.
    for (int y = 0; y < solid.height; ++y)
        for (int x = 0; x < solid.width; ++x) {
            bool inner = inked(x, y);
            for (int d = 1; d <= 2 && inner; ++d)
                inner = inked(x - d, y) && inked(x + d, y) && inked(x, y - d) && inked(x, y + d);
            if (inked(x, y) && !inner)
                image.set(x, y, 0xFFFFFFFF);
        }
    // A bar under the name.
    image.outlineRect(0, image.height - 3, image.width - 1, image.height - 1, 0xFFFFFFFF);
    return image;
}

// The title screen puts the subtitle 8 rows above the first menu line, where the stage list's up
// arrow also sits, and the recap puts it left of its time column: at most 8 rows tall and 60
// columns wide, so its letters are spaced out rather than enlarged.
PixelImage subtitle() {
    const std::string name = "VASHTOR";
    const int advance = 8;
    PixelImage image(static_cast<int>(name.size()) * advance - 3, 8);
    int x = 0;
    for (char c : name) {
        drawText(image, std::string(1, c), x, 0, 1, 0xFFFFFFFF);
        x += advance;
    }
    return image;
}

// --- Button glyphs ---------------------------------------------------------------------------

// A 3x5 font for the button marks: each glyph is five rows of three bits, top row first.
void drawMark(PixelImage& image, char mark, int x, int y, std::uint32_t colour) {
    static const std::map<char, std::array<std::uint8_t, 5>> glyphs = {
        {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'X', {5, 5, 2, 5, 5}},
        {'Y', {5, 5, 2, 2, 2}}, {'L', {4, 4, 4, 4, 7}}, {'R', {6, 5, 6, 5, 5}},
        {'<', {1, 2, 4, 2, 1}}, {'>', {4, 2, 1, 2, 4}}, {'o', {0, 2, 5, 2, 0}},
        {'x', {5, 5, 2, 5, 5}}, {'c', {2, 5, 5, 5, 2}}, {'s', {7, 5, 5, 5, 7}},
        {'t', {0, 2, 5, 7, 0}}};
    const auto found = glyphs.find(mark);
    if (found == glyphs.end())
        return;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            if (found->second[static_cast<std::size_t>(row)] & (4 >> col))
                image.set(x + col, y + row, colour);
}

// A round button: dark rim, a highlight at the upper left, a shadow at the lower right.
void drawRoundButton(PixelImage& image, int x, int y, std::uint32_t colour) {
    for (int py = 0; py < 15; ++py)
        for (int px = 0; px < 15; ++px) {
            const double dx = px - 7.0, dy = py - 7.0, d = std::hypot(dx, dy);
            if (d > 7.4)
                continue;
            std::uint32_t c = colour;
            if (d > 6.4)
                c = shade(colour, 0.4f);
            else if (std::hypot(dx + 4.0, dy + 4.0) < 1.6)
                c = blend(colour, 0xFFFFFFFFu, 0.55);
            else if (dx + dy > 5.0)
                c = shade(colour, 0.72f);
            image.set(x + 1 + px, y + 1 + py, c);
        }
}

// 17x17 cells: column = button code (0..14 controller buttons, 15/16 triggers), row = button
// layout 0..2. Below the glyphs: the hold bar frame at (16,120)-(63,127) and a white pixel at
// (1,113) that the hold bar's fill stretches.
PixelImage buttons() {
    constexpr int cell = 17;
    PixelImage image(17 * cell, 128);
    // Face button colours and marks per layout, in code order A, B, X, Y.
    const std::uint32_t face[3][4] = {
        {0x40B040FF, 0xD04040FF, 0x4060D0FF, 0xD0C040FF},
        {0xD04040FF, 0x40B040FF, 0xD0C040FF, 0x4060D0FF},
        {0x9080C0FF, 0xC06080FF, 0x60A0C0FF, 0x60C080FF},
    };
    const char marks[3][4] = {{'A', 'B', 'X', 'Y'}, {'B', 'A', 'Y', 'X'}, {'x', 'c', 's', 't'}};
    const std::uint32_t body[3] = {0x505050FF, 0x585068FF, 0x485860FF};
    // Marks of the other buttons: back, guide, start, sticks, shoulders.
    const char others[7] = {'<', 'o', '>', 'L', 'R', 'L', 'R'};
    for (int row = 0; row < 3; ++row) {
        const std::uint32_t dark = shade(body[row], 0.45f),
                            light = blend(body[row], 0xFFFFFFFFu, 0.3);
        for (int code = 0; code < 17; ++code) {
            const int x = code * cell;
            const int y = row * cell;
            if (code < 4) {
                drawRoundButton(image, x, y, face[row][code]);
                drawMark(image, marks[row][code], x + 7, y + 6, 0xFFFFFFFF);
            } else if (code >= 11 && code <= 14) {
                // D-pad: an outlined cross with the pressed arm lit.
                image.fillRect(x + 5, y + 0, x + 11, y + 16, dark);
                image.fillRect(x + 0, y + 5, x + 16, y + 11, dark);
                image.fillRect(x + 6, y + 1, x + 10, y + 15, body[row]);
                image.fillRect(x + 1, y + 6, x + 15, y + 10, body[row]);
                image.fillRect(x + 6, y + 1, x + 10, y + 1, light);
                image.fillRect(x + 1, y + 6, x + 5, y + 6, light);
                const int arm = code - 11; // up, down, left, right
                const int ax1[4] = {6, 6, 1, 11}, ay1[4] = {1, 11, 6, 6};
                image.fillRect(x + ax1[arm], y + ay1[arm], x + ax1[arm] + 4, y + ay1[arm] + 4,
                               0xFFFFFFFF);
                image.fillRect(x + 7, y + 7, x + 9, y + 9, shade(body[row], 0.7f));
            } else if (code == 7 || code == 8) {
                // Sticks: a round cap with its side's letter.
                drawRoundButton(image, x, y, body[row]);
                drawMark(image, others[code - 4], x + 7, y + 6, 0xFFFFFFFF);
            } else {
                // Menu buttons, shoulders and triggers: an outlined slab, lit on top, with a mark;
                // triggers are taller.
                const bool trigger = code >= 15;
                const int top = trigger ? 1 : 3, bottom = trigger ? 15 : 13;
                image.fillRect(x + 1, y + top, x + 15, y + bottom, dark);
                image.fillRect(x + 2, y + top + 1, x + 14, y + bottom - 1, body[row]);
                image.fillRect(x + 2, y + top + 1, x + 14, y + top + 1, light);
                image.fillRect(x + 2, y + bottom - 1, x + 14, y + bottom - 1,
                               shade(body[row], 0.75f));
                const char mark = trigger ? (code == 15 ? 'L' : 'R') : others[code - 4];
                drawMark(image, mark, x + 7, y + 6, 0xFFFFFFFF);
                if (code >= 9) // shoulders and triggers: a bar under the letter
                    image.fillRect(x + 5, y + 12 - (trigger ? 0 : 1), x + 11,
                                   y + 12 - (trigger ? 0 : 1), 0xFFFFFFFF);
            }
        }
    }
    image.set(1, 113, 0xFFFFFFFF);
    image.outlineRect(16, 120, 62, 126, 0xFFFFFFFF);
    return image;
}

// --- Dither pictures (brightness = reveal order) ---------------------------------------------

// Stage exit: 8-pixel rows that sweep in alternately from the left and from the right.
PixelImage alternateStripes() {
    PixelImage image(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double t = static_cast<double>(x) / (kW - 1);
            image.set(x, y, order((y / 8) % 2 == 0 ? t : 1.0 - t));
        }
    return image;
}

// Death and respawn: diagonal bands, each a little later than the one before.
PixelImage offsetStripes() {
    PixelImage image(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int band = ((x + y) / 32) % 8;
            const double within = ((x + y) % 32) / 32.0;
            image.set(x, y, order((band + within) / 8.0));
        }
    return image;
}

// The stage title card: a slanted banner across the upper middle, revealed from the left.
PixelImage stageIntro() {
    PixelImage image(kW, kH);
    for (int y = 40; y < 116; ++y)
        for (int x = 0; x < kW; ++x) {
            const int slant = (116 - y) / 2;
            if (x < slant)
                continue;
            image.set(x, y, order(static_cast<double>(x) / kW * 0.8 + (y % 4) * 0.05));
        }
    return image;
}

// The tutorial panel: a dark strip under the line of text (rows 35 to 49; the text's letters
// fill rows 37 to 44), transparent above it, so that the health, the gun and the clock of the
// HUD (rows 14 to 34) stay in view while it is out.
PixelImage tutorialBackground() {
    PixelImage image(kW, 50);
    image.fillRect(0, 35, kW - 1, 49, 0x181414E0);
    image.fillRect(0, 35, kW - 1, 35, 0x797979FF);
    image.fillRect(0, 47, kW - 1, 48, 0xB21030FF);
    return image;
}

// Between-stage wipes: in from the centre outwards, off from left to right.
PixelImage wipeOn() {
    PixelImage image(kW, kH);
    const double maxR = std::sqrt(200.0 * 200.0 + 112.0 * 112.0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            image.set(x, y, order(std::hypot(x - 199.5, y - 111.5) / maxR));
    return image;
}

PixelImage wipeOff() {
    PixelImage image(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            image.set(x, y, order(static_cast<double>(x) / (kW - 1) * 0.9 + (y % 8) / 80.0));
    return image;
}

// The pause picture (tinted): a frame, bright parts first. Its top band covers the HUD rows (14
// to 34) and the tutorial panel under them (rows 35 to 49) whole, so no label or line of text
// shows cut by the frame, and the menu's title (translated) stands on it; the picture carries no
// word of its own, which would be a second title, and no row of squares, which would read as a
// health bar. A dark panel lies behind the menu lines (from x 140, three or four rows about y
// 112, up to the longest translated line), so they never stand on the stage picture or cross the
// hero.
PixelImage pause() {
    constexpr int kTopBand = 50;
    constexpr int kPanelX1 = 124, kPanelY1 = 78, kPanelX2 = 275, kPanelY2 = 143;
    PixelImage image(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (x < 24 || x >= kW - 24 || y < kTopBand || y >= kH - 16)
                image.set(x, y, order(0.4 + 0.5 * std::abs(y - 111.5) / 112.0));
    image.fillRect(kPanelX1, kPanelY1, kPanelX2, kPanelY2, order(0.6));
    image.fillRect(kPanelX1 + 2, kPanelY1 + 2, kPanelX2 - 2, kPanelY2 - 2, order(0.85));
    return image;
}

// The ending curtain: vertical folds.
PixelImage curtain() {
    PixelImage image(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double fold = 0.5 + 0.5 * std::cos(x * 3.14159265358979 / 20.0);
            image.set(x, y, order(0.15 + 0.7 * fold + 0.1 * y / kH));
        }
    return image;
}

// The final boss's flash: white, from the centre out.
PixelImage explosion() {
    PixelImage image(kW, kH);
    const double maxR = std::sqrt(200.0 * 200.0 + 112.0 * 112.0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int v =
                255 - static_cast<int>(std::lround(40.0 * std::hypot(x - 199.5, y - 111.5) / maxR));
            image.set(x, y, grey(v));
        }
    return image;
}

// --- Stage backgrounds -----------------------------------------------------------------------

// A deterministic pseudo-random sequence (the pictures must be byte-identical on every run).
struct Lcg {
    std::uint32_t state;
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int range(int lo, int hi) {
        return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1));
    }
};

PixelImage cityBackground() {
    PixelImage image(512, kH);
    Lcg rng{0xC17Eu};
    for (int x = 0; x < image.width;) {
        const int w = rng.range(24, 56);
        const int top = rng.range(60, 150);
        const std::uint32_t wall = rng.range(0, 1) ? 0x2A2A40FF : 0x34344EFF;
        image.fillRect(x, top, x + w - 2, kH - 1, wall);
        for (int wy = top + 6; wy < kH - 8; wy += 10)
            for (int wx = x + 4; wx < x + w - 6; wx += 8)
                if (rng.range(0, 3) == 0)
                    image.fillRect(wx, wy, wx + 3, wy + 4, 0xE0C060FF);
        x += w;
    }
    return image;
}

PixelImage skyBackground() {
    PixelImage image(kW, kH);
    for (int y = 0; y < kH; ++y) {
        const double t = static_cast<double>(y) / (kH - 1);
        const int r = static_cast<int>(0x20 + t * (0xE0 - 0x20));
        const int g = static_cast<int>(0x30 + t * (0x90 - 0x30));
        const int b = static_cast<int>(0x70 + t * (0xA0 - 0x70));
        image.fillRect(0, y, kW - 1, y,
                       (static_cast<std::uint32_t>(r) << 24) |
                           (static_cast<std::uint32_t>(g) << 16) |
                           (static_cast<std::uint32_t>(b) << 8) | 0xFFu);
    }
    return image;
}

PixelImage starfield() {
    PixelImage image(kW, kH);
    image.fillRect(0, 0, kW - 1, kH - 1, 0x080810FF);
    Lcg rng{0x57A2u};
    for (int i = 0; i < 220; ++i) {
        const int x = rng.range(0, kW - 1);
        const int y = rng.range(0, kH - 1);
        image.set(x, y, grey(rng.range(90, 255)));
    }
    return image;
}

PixelImage underpassBackground() {
    PixelImage image(kW, kH);
    image.fillRect(0, 0, kW - 1, kH - 1, 0x2C2824FF);
    image.fillRect(0, 0, kW - 1, 30, 0x3C3630FF);
    for (int x = 0; x < kW; x += 80) {
        image.fillRect(x + 20, 30, x + 44, kH - 1, 0x4A443CFF);
        image.fillRect(x + 22, 30, x + 24, kH - 1, 0x5C554BFF);
    }
    for (int x = 0; x < kW; x += 40)
        image.fillRect(x, 30, x + 30, 33, 0x1C1814FF);
    return image;
}

// --- Stage title strips ----------------------------------------------------------------------

// Seven 256x36 strips, one per stage, right-aligned text (the strip is drawn by its top-right
// corner). Languages without their own names get the English ones.
PixelImage titleStrips(const std::string& code) {
    static const std::map<std::string, std::array<const char*, 7>> names = {
        {"en",
         {"CONSTRUCTION", "ROOFTOPS", "NIGHT CLUB", "SEWER", "REFINERY", "MANSION", "OFFICE"}},
        {"de", {"BAUSTELLE", "DAECHER", "NACHTCLUB", "KANAL", "RAFFINERIE", "VILLA", "BUERO"}},
        {"es", {"OBRAS", "AZOTEAS", "DISCOTECA", "CLOACAS", "REFINERIA", "MANSION", "OFICINA"}},
    };
    const auto found = names.find(code);
    const auto& list = found != names.end() ? found->second : names.at("en");
    // An emblem per stage, 12x12 at twice the size: '#' white, '+' light, 'o' dark.
    static const std::array<std::array<const char*, 12>, 7> emblems = {{
        {"############", "#+o+o+o+o+o#", "###+#######.", "  #+#    #  ", "  #+#    #  ",
         "  #+#    ## ", "  #+#   #++#", "  #+#   #++#", "  #+#    ## ", "  #+#       ",
         " ##+##      ", "#######     "}, // a crane with its load
        {"    ####    ", "  ###       ", " ###        ", "###         ", "###         ",
         "###      +  ", "###     +#+ ", "###      +  ", " ###        ", "  ###    +  ",
         "    ####    ", "            "}, // the moon over the roofs
        {"     ##     ", "     ##     ", "   o####o   ", "  #+#+#+#+  ", " o#+#+#+#+o ",
         " #+#+#+#+#+ ", " +#+#+#+#+# ", " o+#+#+#+#o ", "  +#+#+#+#  ", "   o####o   ",
         "            ", "            "}, // a mirror ball
        {"     #      ", "     #      ", "    ###     ", "    ###     ", "   ##+##    ",
         "   #+++#    ", "  ##+++##   ", "  #++++o#   ", "  #+++oo#   ", "   #+oo#    ",
         "    ###     ", "            "}, // a drop
        {"     #      ", "    ##      ", "    ###  #  ", "   ####  #  ", "  ##+#####  ",
         "  #+++####  ", " ##+o++###  ", " #++oo+++## ", " #+oooo++#  ", " ##+oo+###  ",
         "  ######    ", "            "}, // a flame
        {"     ##     ", "    ####    ", "   ##++##   ", "  ##++++##  ", " ##++++++## ",
         "############", " #+##++##+# ", " #o##++##o# ", " #+##oo##+# ", " #o##oo##o# ",
         " ########## ", "            "}, // a manor
        {"    ####    ", "    #oo#    ", "   ######   ", "   #+o+o#   ", "   #o+o+#   ",
         "   #+o+o#   ", "   #o+o+#   ", "   #+o+o#   ", "   #o+o+#   ", "   #+o+o#   ",
         "  ########  ", "            "}, // a tower of offices
    }};
    const Lettering style{0xFFFFFFFF, 0xD0D0D0FF, 0x909090FF, 0x303030FF, 0x00000000};
    PixelImage image(256, 36 * 7);
    for (int n = 0; n < 7; ++n) {
        const int top = n * 36;
        image.fillRect(0, top + 30, 255, top + 30, 0xFFFFFFFF);
        image.fillRect(0, top + 31, 255, top + 31, 0xA0A0A0FF);
        const std::string text = list[static_cast<std::size_t>(n)];
        int scale = 3;
        if (textWidth(text, scale) > 220)
            scale = 2;
        const int left = 252 - textWidth(text, scale);
        drawLettering(image, text, left, top + 5, scale, style);
        const auto& emblem = emblems[static_cast<std::size_t>(n)];
        const int ex = std::max(0, left - 30), ey = top + 3;
        for (int row = 0; row < 12; ++row)
            for (int col = 0; col < 12; ++col) {
                const char c = emblem[static_cast<std::size_t>(row)][col];
                const std::uint32_t colour = c == '#'   ? 0xFFFFFFFFu
                                             : c == '+' ? 0xB8B8B8FFu
                                             : c == 'o' ? 0x606060FFu
                                                        : 0u;
                if (colour)
                    image.fillRect(ex + col * 2, ey + row * 2, ex + col * 2 + 1, ey + row * 2 + 1,
                                   colour);
            }
    }
    return image;
}

// Language codes in column order, from the first word of each line of languages.txt.
bool languageCodes(const Context& ctx, std::vector<std::string>& codes) {
    std::string text;
    if (!readSource(ctx.assets / "l10n" / "languages.txt", text))
        return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string code;
        if (!(words >> code) || code[0] == '#')
            continue;
        codes.push_back(code);
    }
    if (codes.empty()) {
        fail("no languages in l10n/languages.txt");
        return false;
    }
    return true;
}

bool write(const Context& ctx, const std::string& relative, const PixelImage& image) {
    return writeStaged(ctx, relative, encodePng(image));
}

bool generateImages(const Context& ctx) {
    std::vector<std::string> codes;
    if (!languageCodes(ctx, codes))
        return false;
    bool ok = write(ctx, "images/splash.png", splash()) && write(ctx, "images/logo2.png", logo()) &&
              write(ctx, "images/subtitle.png", subtitle()) &&
              write(ctx, "images/buttons.png", buttons()) &&
              write(ctx, "images/alternate-stripes.png", alternateStripes()) &&
              write(ctx, "images/offset-stripes.png", offsetStripes()) &&
              write(ctx, "images/stage-intro.png", stageIntro()) &&
              write(ctx, "images/tutbg.png", tutorialBackground()) &&
              write(ctx, "images/wipe-on.png", wipeOn()) &&
              write(ctx, "images/wipe-off.png", wipeOff()) &&
              write(ctx, "images/pause.png", pause()) &&
              write(ctx, "images/curtain.png", curtain()) &&
              write(ctx, "images/explosion.png", explosion()) &&
              write(ctx, "maps/city-bg.png", cityBackground()) &&
              write(ctx, "maps/sky-bg.png", skyBackground()) &&
              write(ctx, "maps/starfield.png", starfield()) &&
              write(ctx, "maps/underpass-bg.png", underpassBackground());
    for (const std::string& code : codes)
        ok = ok && write(ctx, "font/titles_" + code + ".png", titleStrips(code));
    return ok;
}

StepRegistration reg("images", OrderImages, generateImages);

} // namespace
} // namespace contentgen
