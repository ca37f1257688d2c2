// The one map-collision query of the game and the solidity rule over its tile types.
#include "play/gameplay_scene.h"

#include "game/progress.h"
#include "game/qorva.h"
#include "game/settings.h"

#include <cmath>

std::int32_t GameplayScene::getCollisionTile(float x, float y) {
    const Tilemap* map = tilemap.get();
    if (!map || map->tilewidth <= 0 || map->tileheight <= 0)
        return 0;
    // Compared as doubles before any conversion, so that points far outside (or not numbers)
    // answer empty instead of overflowing the integer cast.
    const double column = std::floor(static_cast<double>(x / static_cast<float>(map->tilewidth)));
    const double row = std::floor(static_cast<double>(y / static_cast<float>(map->tileheight)));
    if (!(column >= 0.0 && column < map->width && row >= 0.0 && row < map->height))
        return 0;
    const Tilemap::Layer* layer = map->findLayer("Collision");
    if (!layer)
        return 0;
    const std::size_t cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(map->width) +
                             static_cast<std::size_t>(column);
    // A layer shorter than the map (a damaged file) is empty where it has no cells.
    if (cell >= layer->gids.size())
        return 0;
    const std::uint32_t gid = layer->gids[cell];
    for (auto it = map->tilesets.rbegin(); it != map->tilesets.rend(); ++it) {
        if (it->firstgid >= 0 && static_cast<std::uint32_t>(it->firstgid) <= gid)
            return static_cast<std::int32_t>(gid - static_cast<std::uint32_t>(it->firstgid));
    }
    return 0;
}

bool GameplayScene::isSolidTile(std::int32_t type, bool includeGate) const {
    if (type >= 11 && type <= 13)
        return switchOn[type - 11];
    if (type == 1 || type == 14 || type == 4 || type == 5)
        return true;
    if (type == 6)
        return arenaLocked;
    if (type == 15)
        return gameInstance && gameInstance->runState && gameInstance->runState->mode == 2;
    if (type == 16 && includeGate)
        return !Settings::instance()->progress.has(ProgressFlag::GameCompleted);
    return false;
}
