// The pictures of the title flow, the menus, the play scene's overlays and the stage
// backgrounds: all programmer art drawn here. Full-screen pictures are 400x224, the size of the
// game's view. Pictures drawn through the dither shader carry their reveal order in their
// brightness (bright texels appear first); the shader multiplies them by a tint, so they are
// mostly white and grey. The stage title strips ("font/titles_<code>.png") are made for every
// language listed in assets/l10n/languages.txt.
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

constexpr int kW = 400;
constexpr int kH = 224;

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

void drawTextCentred(PixelImage& image, const std::string& text, int cx, int y, int scale,
                     std::uint32_t colour) {
    drawText(image, text, cx - textWidth(text, scale) / 2, y, scale, colour);
}

// --- Title flow ----------------------------------------------------------------------------

// The splash: a red band on top, a blue band at the bottom and the name between them, so that
// its placement and orientation can be seen at a glance.
PixelImage splash() {
    PixelImage image(kW, kH);
    image.fillRect(0, 0, kW - 1, kH - 1, 0x202840FF);
    image.fillRect(0, 0, kW - 1, 55, 0xE04040FF);
    image.fillRect(0, 168, kW - 1, kH - 1, 0x40C0E0FF);
    for (int i = 0; i < 8; ++i)
        image.fillRect(20 + i * 48, 60 + (i % 2) * 4, 40 + i * 48, 64 + (i % 2) * 4, 0x303A58FF);
    drawTextCentred(image, "QORVA", kW / 2, 84, 6, 0xF0F0F0FF);
    drawTextCentred(image, "VASHTOR", kW / 2, 136, 2, 0xB0B8D0FF);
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

// 17x17 cells: column = button code (0..14 controller buttons, 15/16 triggers), row = button
// layout 0..2. Below the glyphs: the hold bar frame at (16,120)-(63,127) and a white pixel at
// (1,113) that the hold bar's fill stretches.
PixelImage buttons() {
    constexpr int cell = 17;
    PixelImage image(17 * cell, 128);
    // Face button colours per layout: A, B, X, Y.
    const std::uint32_t face[3][4] = {
        {0x40B040FF, 0xD04040FF, 0x4060D0FF, 0xD0C040FF},
        {0xD04040FF, 0x40B040FF, 0xD0C040FF, 0x4060D0FF},
        {0x9080C0FF, 0xC06080FF, 0x60A0C0FF, 0x60C080FF},
    };
    const std::uint32_t body[3] = {0x505050FF, 0x585068FF, 0x485860FF};
    for (int row = 0; row < 3; ++row) {
        for (int code = 0; code < 17; ++code) {
            const int x = code * cell;
            const int y = row * cell;
            if (code < 4) {
                image.fillEllipse(x + 1, y + 1, x + 15, y + 15, face[row][code]);
                // A mark per button: 1..4 dots.
                for (int d = 0; d <= code; ++d)
                    image.fillRect(x + 4 + d * 3, y + 7, x + 5 + d * 3, y + 9, 0xFFFFFFFF);
            } else if (code >= 11 && code <= 14) {
                // D-pad: a cross with the pressed arm lit.
                image.fillRect(x + 6, y + 1, x + 10, y + 15, body[row]);
                image.fillRect(x + 1, y + 6, x + 15, y + 10, body[row]);
                const int arm = code - 11; // up, down, left, right
                const int ax1[4] = {6, 6, 1, 11}, ay1[4] = {1, 11, 6, 6};
                image.fillRect(x + ax1[arm], y + ay1[arm], x + ax1[arm] + 4, y + ay1[arm] + 4,
                               0xFFFFFFFF);
            } else {
                // Menu buttons, sticks, shoulders and triggers: a rounded slab with a code mark.
                image.fillRect(x + 2, y + 3, x + 14, y + 13, body[row]);
                image.outlineRect(x + 1, y + 4, x + 15, y + 12, body[row]);
                for (int b = 0; b < 4; ++b)
                    if (((code - 4) >> b) & 1)
                        image.fillRect(x + 3 + b * 3, y + 7, x + 4 + b * 3, y + 9, 0xFFFFFFFF);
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

// The pause picture (tinted): a frame, bars and the word, bright parts first.
PixelImage pause() {
    PixelImage image(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (x < 24 || x >= kW - 24 || y < 16 || y >= kH - 16)
                image.set(x, y, order(0.4 + 0.5 * std::abs(y - 111.5) / 112.0));
    for (int i = 0; i < 12; ++i)
        image.fillRect(40 + i * 28, 180, 52 + i * 28, 190, order(0.6));
    drawTextCentred(image, "PAUSE", kW / 2, 44, 4, order(0.0));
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
    PixelImage image(256, 36 * 7);
    for (int n = 0; n < 7; ++n) {
        const int top = n * 36;
        image.fillRect(0, top + 30, 255, top + 31, 0xFFFFFFFF);
        const std::string text = list[static_cast<std::size_t>(n)];
        int scale = 3;
        if (textWidth(text, scale) > 250)
            scale = 2;
        drawText(image, text, 254 - textWidth(text, scale), top + 4, scale, 0xFFFFFFFF);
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
