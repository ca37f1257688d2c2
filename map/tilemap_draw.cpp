// Drawing of tile and image layers through the sprite batch, as seen through the camera.
#include "engine/gfx/sprite_batch.h"
#include "map/tilemap.h"

#include <algorithm>
#include <cmath>

namespace {

// The visible window: 27 x 15 cells of 16 pixels around the camera centre.
constexpr int kWindowColumns = 27;
constexpr int kWindowRows = 15;
// Thirteen columns on the left, the centre cell and thirteen on the right make the 27; the rows
// split likewise, 7 + 1 + 7 = 15. Change the counts together or the window goes off centre.
constexpr int kColumnsLeftOfCentre = 13;
constexpr int kRowsAboveCentre = 7;
constexpr float kCellFactor = 0.0625f;

// Keeps the window arithmetic in int range whatever the camera or clock says.
std::int64_t clampedFloor(double v) {
    constexpr double limit = 1e15;
    // The comparison is negated so that NaN, which fails it, also lands on the lower limit;
    // casting NaN or a value beyond int64 would be undefined.
    if (!(v > -limit))
        return static_cast<std::int64_t>(-limit);
    if (v > limit)
        return static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(std::floor(v));
}

// % keeps the sign of the dividend, hence the added n: with n = 20, -1 gives -1, then 19. n must
// be above zero, which drawTileLayer checks first.
std::int64_t wrapIndex(std::int64_t v, std::int64_t n) {
    return ((v % n) + n) % n;
}

std::uint32_t scaleColor(std::uint32_t color, float opacity) {
    const float o = std::clamp(opacity, 0.0f, 1.0f);
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto channel = static_cast<float>((color >> shift) & 0xFFu);
        result |= static_cast<std::uint32_t>(channel * o) << shift;
    }
    return result;
}

} // namespace

void Tilemap::draw(qel::gfx::SpriteBatch& batch, const glm::vec3& viewCentre) {
    // The map's key order is the order in which layers are queued. The "Collision" layer is passed
    // over even when visible, and object groups and groups match neither branch.
    for (const auto& [layerName, layer] : layers) {
        if (!layer.visible || layerName == "Collision")
            continue;
        if (layer.type == Layer::TileLayer)
            drawTileLayer(batch, layer, viewCentre);
        else if (layer.type == Layer::ImageLayer && layer.texture)
            drawImageLayer(batch, layer, viewCentre);
    }
}

void Tilemap::drawTileLayer(qel::gfx::SpriteBatch& batch, const Layer& layer,
                            const glm::vec3& viewCentre) {
    const std::int64_t w = width;
    const std::int64_t h = height;
    if (w <= 0 || h <= 0 || tilewidth <= 0 || tileheight <= 0 || layer.gids.empty())
        return;
    const float cx = viewCentre.x;
    const float cy = viewCentre.y;
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return;

    const std::uint32_t color = scaleColor(layer.getColor("color", 0xFFFFFFFFu), layer.opacity);
    const auto depth = static_cast<float>(layer.getInt("depth", 0));
    const float parallaxX = layer.getFloat("parallax_x", 1.0f);
    const float parallaxY = layer.getFloat("parallax_y", 1.0f);
    const double scrollX = layer.getFloat("scroll_x", 0.0f);
    const double scrollY = layer.getFloat("scroll_y", 0.0f);
    const bool repeat = layer.getBool("repeat", false);

    const float tw = static_cast<float>(tilewidth);
    const float th = static_cast<float>(tileheight);
    const float halfW = static_cast<float>(w) * tw * 0.5f;
    const float halfH = static_cast<float>(h) * th * 0.5f;
    // A parallax of 1 gives no shift, and at the map's centre no factor does. With halfW 800, the
    // camera at 1000 and parallax 0.5, the layer moves (1000 - 800) * 0.5 = 100 pixels along with
    // the camera.
    const float px = std::floor((std::floor(cx) - halfW) * (1.0f - parallaxX));
    const float py = std::floor((std::floor(cy) - halfH) * (1.0f - parallaxY));

    // Scrolling is split into a remainder within one tile here and whole cells in sx and sy. With
    // 16-pixel tiles, 10 pixels a second for 2 seconds is 20 pixels: fx is 4 and sx is 1.
    double fx = std::fmod(scrollX * time, static_cast<double>(tilewidth));
    double fy = std::fmod(scrollY * time, static_cast<double>(tileheight));
    // fmod of an infinite product is NaN, which would spoil every destination below.
    if (!std::isfinite(fx))
        fx = 0.0;
    if (!std::isfinite(fy))
        fy = 0.0;
    const std::int64_t sx = clampedFloor(scrollX * time * kCellFactor);
    const std::int64_t sy = clampedFloor(scrollY * time * kCellFactor);

    // This undoes the shift in px to find the column under the camera. In the example above, (1000
    // - 800) * 0.5 + 800 = 900, 900 / 16 = 56.25, so cell 56 is central and the window starts at
    // 43.
    const std::int64_t firstColumn =
        clampedFloor(std::floor(((cx - halfW) * parallaxX + halfW) * kCellFactor)) -
        kColumnsLeftOfCentre;
    const std::int64_t firstRow =
        clampedFloor(std::floor(((cy - halfH) * parallaxY + halfH) * kCellFactor)) -
        kRowsAboveCentre;

    for (std::int64_t r = firstRow; r < firstRow + kWindowRows; ++r) {
        std::int64_t mapRow = r - sy;
        // Outside the map a repeating layer wraps and another one stretches its edge tiles: with h
        // = 15, row -2 reads row 13 or row 0.
        mapRow = repeat ? wrapIndex(mapRow, h) : std::clamp<std::int64_t>(mapRow, 0, h - 1);
        for (std::int64_t c = firstColumn; c < firstColumn + kWindowColumns; ++c) {
            std::int64_t mapColumn = c - sx;
            mapColumn =
                repeat ? wrapIndex(mapColumn, w) : std::clamp<std::int64_t>(mapColumn, 0, w - 1);
            const auto index = static_cast<std::size_t>(w * mapRow + mapColumn);
            if (index >= layer.gids.size())
                continue;
            const std::uint32_t gid = layer.gids[index];
            // The flip bits must go before the look-up: 0x80000005 is tile 5 mirrored
            // horizontally. An empty cell has id 0, for which tilesetFor gives null.
            const std::uint32_t id = gid & TileIdMask;
            const Tileset* tileset = tilesetFor(id);
            if (!tileset)
                continue;
            const qel::gfx::Texture2D* texture = tileset->texture.get();
            if (!texture)
                continue;
            // Each tileset's own picture decides its columns, so tilesets of different widths
            // and a tileset narrower than one tile never divide by zero.
            const int columns = texture->width / tilewidth;
            if (columns <= 0)
                continue;
            std::int64_t local = std::int64_t{id} - tileset->firstgid;
            // Animations are keyed by the tile's local number, and the frame's tile replaces it.
            // The flips still come from the gid, so a mirrored cell stays mirrored in each frame.
            const auto anim = tileset->tileAnimations.find(static_cast<std::int32_t>(local));
            if (anim != tileset->tileAnimations.end() && !anim->second.frames.empty()) {
                const auto& frames = anim->second.frames;
                const auto frame = static_cast<std::size_t>(std::clamp<std::int32_t>(
                    anim->second.currentFrame, 0, static_cast<std::int32_t>(frames.size()) - 1));
                local = frames[frame].tileId;
            }
            if (local < 0)
                continue;
            // With 8 columns and 16-pixel tiles, local tile 19 is in row 2, column 3, so its
            // corner is (48, 32). The 64-bit product is compared with the picture's height before
            // it is narrowed.
            const std::int64_t sourceY = local / columns * tileheight;
            if (sourceY + tileheight > texture->height)
                continue; // past the picture's last row
            qel::gfx::SourceRect source;
            source.x1 = static_cast<std::int32_t>(local % columns) * tilewidth;
            source.y1 = static_cast<std::int32_t>(sourceY);
            source.x2 = source.x1 + tilewidth;
            source.y2 = source.y1 + tileheight;
            std::uint8_t effects = 0;
            if (gid & FlipHorizontalBit)
                effects |= qel::gfx::SpriteBatch::FlipHorizontal;
            if (gid & FlipVerticalBit)
                effects |= qel::gfx::SpriteBatch::FlipVertical;
            // Uses the window's r and c, not the wrapped or clamped ones, so repeated tiles land
            // side by side.
            const qel::gfx::DestRect destination{
                tw * static_cast<float>(c) + px + static_cast<float>(fx),
                th * static_cast<float>(r) + py + static_cast<float>(fy), tw, th};
            batch.draw(texture, destination, &source, color, {0.0f, 0.0f, 0.0f, depth}, 0.0f, 0.0f,
                       effects);
        }
    }
}

void Tilemap::drawImageLayer(qel::gfx::SpriteBatch& batch, const Layer& layer,
                             const glm::vec3& viewCentre) {
    const qel::gfx::Texture2D* texture = layer.texture.get();
    if (!texture)
        return;
    const std::uint32_t color = layer.getColor("color", 0xFFFFFFFFu);
    const auto depth = static_cast<float>(layer.getInt("depth", 0));
    const float parallaxX = layer.getFloat("parallax_x", 1.0f);
    const float parallaxY = layer.getFloat("parallax_y", 1.0f);
    // Parallax blends two positions: 1 leaves the layer at its offset, 0 pins it to the camera.
    // With the camera at 1000, offset 200 and parallax 0.5, x is 500 + 100 = 600.
    const float x = std::floor(std::floor(viewCentre.x) * (1.0f - parallaxX) +
                               static_cast<float>(layer.offsetx) * parallaxX);
    const float y = std::floor(std::floor(viewCentre.y) * (1.0f - parallaxY) +
                               static_cast<float>(layer.offsety) * parallaxY);
    const glm::vec2 origin(static_cast<float>(static_cast<unsigned>(texture->width) / 2u),
                           static_cast<float>(static_cast<unsigned>(texture->height) / 2u));
    batch.drawTransformed(texture, {x, y}, nullptr, color, 0.0f, {1.0f, 1.0f}, origin, 0, depth);
}
