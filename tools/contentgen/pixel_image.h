// Pixel helpers of the sprite and font steps: an RGBA picture with the few drawing operations the
// programmer art needs, PNG encoding, and a shelf packer for sheets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace contentgen {

// Colours are 0xRRGGBBAA.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4, top row first

    PixelImage() = default;
    PixelImage(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

    // Writes a pixel; coordinates outside the picture are ignored.
    void set(int x, int y, std::uint32_t colour);
    std::uint32_t get(int x, int y) const;
    // Inclusive corners, in any order.
    void fillRect(int x1, int y1, int x2, int y2, std::uint32_t colour);
    void outlineRect(int x1, int y1, int x2, int y2, std::uint32_t colour);
    void line(int x1, int y1, int x2, int y2, std::uint32_t colour);
    void fillEllipse(int x1, int y1, int x2, int y2, std::uint32_t colour);
    void outlineCircle(int cx, int cy, int radius, std::uint32_t colour);
    // Copies another picture with its top-left corner at (x, y).
    void blit(const PixelImage& source, int x, int y);
};

// PNG bytes of the picture (deterministic for the same pixels).
std::vector<std::uint8_t> encodePng(const PixelImage& image);

// Parses "#RRGGBB" or "#RRGGBBAA"; false when malformed.
bool parseColour(const std::string& text, std::uint32_t& colour);
// The colour with each channel scaled by factor (alpha kept).
std::uint32_t shade(std::uint32_t colour, float factor);

struct PackedRect {
    int x = 0;
    int y = 0;
};

// Places rectangles of the given sizes on shelves of a sheet `width` wide, tallest first (ties
// keep their order), with `padding` pixels between them. Returns the sheet height, rounded up to
// a multiple of 8; -1 when a rectangle is wider than the sheet.
int packShelves(const std::vector<std::pair<int, int>>& sizes, int width, int padding,
                std::vector<PackedRect>& places);

} // namespace contentgen
