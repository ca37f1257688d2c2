// Texture coordinates of sprite sources: 16-bit fractions of the sheet (65535 = 1.0), with the
// sheet stored bottom row first. An atlas frame keeps its own so that drawing a sprite costs no
// division.
#pragma once

#include <cstdint>

namespace qel::gfx {

// A rectangle of a texture in texture pixels, y down from the picture's top row.
struct SourceRect {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
};

// A texture's size with the reciprocals its coordinates are scaled by.
struct TexcoordScale {
    int width = 0;
    int height = 0;
    double reciprocalWidth = 0.0;
    double reciprocalHeight = 0.0;
    static TexcoordScale of(int textureWidth, int textureHeight);
};

// The coordinates of a source rectangle before any flip: left and right in u, top and bottom in
// v (the top edge has the larger v, the sheet being bottom row first).
struct FrameTexcoords {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t right = 0;
    std::uint16_t bottom = 0;

    // A source on a sheet of scale's size; edges outside the sheet are clamped to it.
    static FrameTexcoords of(const TexcoordScale& scale, const SourceRect& source);
};

} // namespace qel::gfx
