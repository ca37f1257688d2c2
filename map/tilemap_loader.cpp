// The content manager's loader of stage maps: the map, then the pictures of its tilesets and
// image layers.
#include "engine/log.h"
#include "map/tilemap.h"

namespace qel {

template <>
std::unique_ptr<Tilemap> loadAsset<Tilemap>(ContentManager& manager, const std::string& path,
                                            PHYSFS_File* file) {
    auto map = std::make_unique<Tilemap>(file, path);
    if (!map->valid) {
        Log::instance()->write("Map error: %s could not be read\n", path.c_str());
        return nullptr;
    }
    const auto nearest = [](gfx::Texture2D& texture) { texture.setFilter(GL_NEAREST, GL_NEAREST); };
    for (Tilemap::Tileset& tileset : map->tilesets) {
        if (!tileset.image.empty())
            tileset.texture = manager.get<gfx::Texture2D>("maps/" + tileset.image, nearest, true);
    }
    for (auto& [name, layer] : map->layers) {
        if (layer.type == Tilemap::Layer::ImageLayer && !layer.image.empty())
            layer.texture = manager.get<gfx::Texture2D>("maps/" + layer.image, nearest, true);
    }
    return map;
}

} // namespace qel
