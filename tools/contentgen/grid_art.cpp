/*
 * Turns the text of small pictures into pixels. Palette words go through parseEntry into a Palette
 * and a placement line through parsePlacement into a Grid; draw then looks up each character of
 * the grid's rows and sets one pixel for it. Shapes take a separate path without a palette:
 * isShape recognises the kind and drawShape computes the pixels from the box and the colour, with
 * no random state, so equal input gives equal pictures. The parsers and draw report failure by
 * returning false with a reason in why.
 */
#include "grid_art.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace contentgen::grid {
namespace {

// The colour moved towards white by t (0..1), alpha kept.
std::uint32_t lighten(std::uint32_t colour, float t) {
    // The low byte is alpha and is copied as it is; the loop visits the three colour channels
    // above it. A channel of 100 with t = 0.3 becomes 146.5 and is cut to 146.
    std::uint32_t out = colour & 0xFFu;
    for (int shift = 8; shift <= 24; shift += 8) {
        const float c = static_cast<float>((colour >> shift) & 0xFFu);
        out |= static_cast<std::uint32_t>(std::clamp(c + (255.0f - c) * t, 0.0f, 255.0f)) << shift;
    }
    return out;
}

// A small deterministic hash for the jagged edge of a burst.
std::uint32_t mix(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

} // namespace

bool parseEntry(const std::string& word, Palette& palette, std::string& why) {
    if (word.size() < 3 || word[1] != '=' || word[0] == '.') {
        why = "palette entries are C=#RRGGBB[AA], C=body or C=body*F ('.' is transparent): " + word;
        return false;
    }
    Entry e;
    const std::string value = word.substr(2);
    if (value.rfind("body", 0) == 0) {
        e.body = true;
        if (value.size() > 4) {
            char* end = nullptr;
            // Both a missing '*' and a missing number fail below: "bodyx" leaves end null, and
            // "body*" parses as 0, which is outside the accepted range.
            e.factor = value[4] == '*' ? std::strtof(value.c_str() + 5, &end) : -1.0f;
            if (!end || *end != '\0' || e.factor <= 0.0f || e.factor > 4.0f) {
                why = "bad body factor in " + word;
                return false;
            }
        }
    } else if (!parseColour(value, e.colour)) {
        why = "bad palette colour in " + word;
        return false;
    }
    palette[word[0]] = e;
    return true;
}

bool parsePlacement(const std::vector<std::string>& words, Grid& grid, std::string& why) {
    // Set in advance as the reason for the bare false returns below. It stays set on success too,
    // so the result decides, not the text in why.
    why = "grid [X,Y [keep] [front]]";
    bool keep = false, front = false;
    for (std::size_t i = 2; i < words.size(); ++i) {
        bool& flag = words[i] == "keep" ? keep : front;
        if ((words[i] != "keep" && words[i] != "front") || flag)
            return false;
        flag = true;
    }
    if (keep && !grid.present) {
        why = "grid ... keep needs an inherited grid";
        return false;
    }
    if (!keep)
        grid = Grid{};
    grid.present = true;
    grid.front = front;
    // "keep" can stand only from the third word on, so a lone "grid" was reset above and stays at
    // the picture's corner.
    if (words.size() == 1)
        return true;
    const std::string& at = words[1];
    const std::size_t comma = at.find(',');
    char* end1 = nullptr;
    char* end2 = nullptr;
    if (comma == std::string::npos)
        return false;
    const std::string xs = at.substr(0, comma), ys = at.substr(comma + 1);
    const long x = std::strtol(xs.c_str(), &end1, 10), y = std::strtol(ys.c_str(), &end2, 10);
    if (xs.empty() || ys.empty() || *end1 != '\0' || *end2 != '\0' || std::labs(x) > 4096 ||
        std::labs(y) > 4096)
        return false;
    grid.x = static_cast<int>(x);
    grid.y = static_cast<int>(y);
    grid.atCorner = false;
    return true;
}

bool draw(PixelImage& image, const Grid& grid, const Palette& palette, int pivotX, int pivotY,
          std::uint32_t body, std::string& why) {
    const int left = grid.atCorner ? 0 : pivotX + grid.x;
    const int top = grid.atCorner ? 0 : pivotY + grid.y;
    for (std::size_t row = 0; row < grid.rows.size(); ++row) {
        const std::string& text = grid.rows[row];
        for (std::size_t col = 0; col < text.size(); ++col) {
            const char c = text[col];
            if (c == '.')
                continue;
            const auto it = palette.find(c);
            if (it == palette.end()) {
                why = std::string("grid character '") + c + "' is not in the palette";
                return false;
            }
            const Entry& e = it->second;
            // shade keeps alpha, so the body colour is made opaque first; a fixed palette colour
            // keeps the alpha it was written with.
            const std::uint32_t colour = e.body ? shade(body | 0xFFu, e.factor) : e.colour;
            image.set(left + static_cast<int>(col), top + static_cast<int>(row), colour);
        }
    }
    return true;
}

bool isShape(const std::string& kind) {
    return kind == "ball" || kind == "burst";
}

void drawShape(PixelImage& image, const std::string& kind, int x1, int y1, int x2, int y2,
               std::uint32_t colour) {
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    const float rx = std::max(0.5f, (x2 - x1 + 1) * 0.5f),
                ry = std::max(0.5f, (y2 - y1 + 1) * 0.5f);
    const bool burst = kind == "burst";
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    // Taken after the corners are sorted, so a box gives the same spikes whichever way its corners
    // are written.
    const std::uint32_t seed =
        mix(u(x1) * 73856093u ^ u(y1) * 19349663u ^ u(x2) * 83492791u ^ u(y2) * 2654435761u);
    // The edge radius (0..1) at an angle: a circle for balls, nine jittered spikes for bursts.
    auto edge = [&](float angle) {
        if (!burst)
            return 1.0f;
        constexpr int Spikes = 9;
        // atan2's -pi..pi becomes 0..9, one unit per spike: angle 0 gives 4.5, half-way between
        // spikes 4 and 5. At pi the result reaches 9 and wraps to spike 0, so the outline closes.
        const float turn = (angle / 6.2831853f + 0.5f) * Spikes;
        const int k = static_cast<int>(std::floor(turn)) % Spikes;
        const float f = turn - std::floor(turn);
        const float a = 0.62f + 0.38f * static_cast<float>(mix(seed + k) % 100) / 100.0f;
        const float b =
            0.62f + 0.38f * static_cast<float>(mix(seed + (k + 1) % Spikes) % 100) / 100.0f;
        // Tips at whole turns, valleys half-way between.
        const float tip = a + (b - a) * f;
        // With neighbouring tips of 0.9 and 0.7, the valley between them lies at 0.8 * 0.72 =
        // 0.576 of the radius.
        return tip * (0.72f + 0.28f * std::abs(std::cos(f * 3.14159265f)));
    };
    auto inside = [&](int x, int y, float& r) {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        const float e = edge(std::atan2(dy, dx));
        r = std::sqrt(dx * dx + dy * dy) / e;
        return r <= 1.0f;
    };
    const std::uint32_t outline = shade(colour, burst ? 0.55f : 0.45f);
    // Only the part inside the picture is visited, however large the shape.
    for (int y = std::max(y1, 0); y <= std::min(y2, image.height - 1); ++y)
        for (int x = std::max(x1, 0); x <= std::min(x2, image.width - 1); ++x) {
            float r = 0.0f;
            if (!inside(x, y, r))
                continue;
            float n = 0.0f;
            const bool rim = !inside(x - 1, y, n) || !inside(x + 1, y, n) || !inside(x, y - 1, n) ||
                             !inside(x, y + 1, n);
            // Shapes under four pixels in both directions get no rim: in a 3 by 3 ball it would
            // leave one pixel of the real colour.
            std::uint32_t c = colour;
            // Translucent glows get no rim.
            if (rim && (x2 - x1 >= 3 || y2 - y1 >= 3) && (colour & 0xFFu) >= 0xF0u)
                c = outline;
            else if (burst)
                c = r < 0.4f ? lighten(colour, 0.75f) : r < 0.7f ? lighten(colour, 0.3f) : colour;
            else {
                // Lit from the upper left.
                const float lx = (x - cx) / rx + 0.35f, ly = (y - cy) / ry + 0.35f;
                // Squared distance from a point 0.35 of the radius up and left of the centre; the
                // highlight is the disc of about 0.35 around it.
                const float d = lx * lx + ly * ly;
                c = d < 0.12f                              ? lighten(colour, 0.7f)
                    : (x - cx) / rx + (y - cy) / ry > 0.6f ? shade(colour, 0.7f)
                                                           : colour;
            }
            image.set(x, y, c);
        }
}

} // namespace contentgen::grid
