/*
 * Gives stage props and shots their shared atlas, removal steps and tile test, with fallbacks when
 * the game or stage is absent.
 */
#include "world/prop_support.h"

#include "game/qorva.h"
#include "world/entity.h"
#include "world/entity_scene.h"
#include "world/stage.h"

namespace props {

qel::ContentHandle<qel::Atlas> spriteAtlas() {
    if (!gameInstance)
        return {};
    return gameInstance->content.get<qel::Atlas>("sprites/sprites.atlas");
}

void deactivate(Entity& entity) {
    // A repeated call leaves the scene's caches alone.
    if (!entity.active)
        return;
    entity.active = false;
    if (entity.scene)
        entity.scene->markCachesDirty(entity);
}

void giveUp(Entity& entity) {
    // Runs before the active flag and the scene's caches change.
    entity.onRemove();
    deactivate(entity);
    entity.pendingRemoval = true;
}

bool solidAt(const Entity& entity, float x, float y) {
    Stage* scene = stageOf(entity);
    if (!scene)
        return false;
    return scene->isSolidTile(scene->getCollisionTile(x, y), true);
}

} // namespace props
