#include "engine/gfx/texcoords.h"

namespace qel::gfx {

namespace {

// The exact floor(p * 65535 / n) for p in 0..n, from a reciprocal worked out once per texture:
// the floating-point estimate is at most one off, and one multiply on each side settles it.
std::uint16_t scaledTexcoord(std::int64_t p, std::int64_t n, double reciprocal) {
    const std::int64_t scaled = p * 65535;
    auto q = static_cast<std::int64_t>(static_cast<double>(p) * reciprocal);
    if (q * n > scaled)
        --q;
    else if ((q + 1) * n <= scaled)
        ++q;
    return static_cast<std::uint16_t>(q);
}

// A texture coordinate for pixel p of a texture n pixels long. Coordinates outside the texture
// are clamped instead of wrapping around.
std::uint16_t texcoord(std::int64_t p, std::int64_t n, double reciprocal) {
    if (p <= 0)
        return 0;
    if (p >= n)
        return 65535;
    return scaledTexcoord(p, n, reciprocal);
}

} // namespace

TexcoordScale TexcoordScale::of(int textureWidth, int textureHeight) {
    TexcoordScale scale;
    scale.width = textureWidth;
    scale.height = textureHeight;
    scale.reciprocalWidth = textureWidth > 0 ? 65535.0 / textureWidth : 0.0;
    scale.reciprocalHeight = textureHeight > 0 ? 65535.0 / textureHeight : 0.0;
    return scale;
}

FrameTexcoords FrameTexcoords::of(const TexcoordScale& scale, const SourceRect& source) {
    FrameTexcoords t;
    t.left = texcoord(source.x1, scale.width, scale.reciprocalWidth);
    t.right = texcoord(source.x2, scale.width, scale.reciprocalWidth);
    t.top = static_cast<std::uint16_t>(65535 -
                                       texcoord(source.y1, scale.height, scale.reciprocalHeight));
    t.bottom = static_cast<std::uint16_t>(
        65535 - texcoord(source.y2, scale.height, scale.reciprocalHeight));
    return t;
}

} // namespace qel::gfx
