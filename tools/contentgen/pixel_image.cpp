/*
 * Draws into an RGBA byte picture, encodes it as PNG, and holds the colour and packing helpers
 * around it. Every drawing method ends in set, which splits the colour into bytes and drops
 * coordinates outside the picture, so shapes may hang over the edges. Pixels are overwritten, not
 * blended, so where drawings overlap the last call wins. packShelves works on sizes alone and
 * needs no picture.
 */
#include "pixel_image.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace contentgen {

void PixelImage::set(int x, int y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = static_cast<std::uint8_t>(colour >> 24);
    p[1] = static_cast<std::uint8_t>(colour >> 16);
    p[2] = static_cast<std::uint8_t>(colour >> 8);
    p[3] = static_cast<std::uint8_t>(colour);
}

std::uint32_t PixelImage::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void PixelImage::fillRect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    for (int y = std::max(y1, 0); y <= std::min(y2, height - 1); ++y)
        for (int x = std::max(x1, 0); x <= std::min(x2, width - 1); ++x)
            set(x, y, colour);
}

void PixelImage::outlineRect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    line(x1, y1, x2, y1, colour);
    line(x1, y2, x2, y2, colour);
    line(x1, y1, x1, y2, colour);
    line(x2, y1, x2, y2, colour);
}

// Bresenham's line: err tells which axis is due for a step, and both may step in one round. From
// (0,0) to (3,1) err starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
void PixelImage::line(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x1, y1, colour);
        // Tested after drawing, so a line of zero length still sets its one pixel.
        if (x1 == x2 && y1 == y2)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

void PixelImage::fillEllipse(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // Pixel centres inside the ellipse inscribed in the inclusive box.
    const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    // The box is inclusive, so the four pixels from 2 to 5 give a radius of 2 around 3.5. The + 1
    // also keeps the radius above zero for a single pixel.
    const double rx = (x2 - x1 + 1) / 2.0, ry = (y2 - y1 + 1) / 2.0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const double nx = (x - cx) / rx, ny = (y - cy) / ry;
            if (nx * nx + ny * ny <= 1.0)
                set(x, y, colour);
        }
}

void PixelImage::outlineCircle(int cx, int cy, int radius, std::uint32_t colour) {
    // Walks one eighth of the circle and mirrors it; radius 0 sets the centre and a negative
    // radius draws nothing.
    int x = radius, y = 0, err = 1 - radius;
    while (x >= y) {
        const int pts[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                               {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto& p : pts)
            set(cx + p[0], cy + p[1], colour);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

// Transparent source pixels are copied as well and erase what was there.
void PixelImage::blit(const PixelImage& source, int x, int y) {
    for (int sy = 0; sy < source.height; ++sy)
        for (int sx = 0; sx < source.width; ++sx)
            set(x + sx, y + sy, source.get(sx, sy));
}

namespace {
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The encoder may hand over its output in several pieces, so each one is appended.
    out->insert(out->end(), bytes, bytes + size);
}
} // namespace

std::vector<std::uint8_t> encodePng(const PixelImage& image) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(appendBytes, &out, image.width, image.height, 4, image.rgba.data(),
                           image.width * 4);
    return out;
}

bool parseColour(const std::string& text, std::uint32_t& colour) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // "#102030" becomes 0x102030FF; eight digits already fill the 32 bits with their own alpha. On
    // a bad digit colour has not been touched.
    colour = text.size() == 7 ? (value << 8) | 0xFFu : value;
    return true;
}

std::uint32_t shade(std::uint32_t colour, float factor) {
    std::uint32_t out = colour & 0xFFu;
    for (int shift = 8; shift <= 24; shift += 8) {
        const float channel = static_cast<float>((colour >> shift) & 0xFFu) * factor;
        const auto value = static_cast<std::uint32_t>(std::clamp(channel, 0.0f, 255.0f));
        out |= value << shift;
    }
    return out;
}

int packShelves(const std::vector<std::pair<int, int>>& sizes, int width, int padding,
                std::vector<PackedRect>& places) {
    // Indexed like sizes, not like the sorted order, so callers can match each place to its
    // rectangle.
    places.assign(sizes.size(), {});
    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sizes[a].second > sizes[b].second;
    });
    int x = 0, y = 0, shelf = 0;
    for (const std::size_t i : order) {
        const auto [w, h] = sizes[i];
        if (w > width)
            return -1;
        // No padding is needed at the right edge, so the test leaves it out. In a sheet 64 wide
        // with padding 1, the sizes 30x10, 40x20 and 30x10 go to (0,21), (0,0) and (31,21); the
        // height used is 31, returned as 32.
        if (x + w > width) {
            x = 0;
            y += shelf + padding;
            shelf = 0;
        }
        places[i] = {x, y};
        x += w + padding;
        shelf = std::max(shelf, h);
    }
    const int used = y + shelf;
    return std::max(8, (used + 7) / 8 * 8);
}

} // namespace contentgen
