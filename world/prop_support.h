// Small helpers shared by the stage's props and projectiles: the sprite atlas of the game, the
// three-step removal of an entity, its deactivation, and the stage's tile rule reached from an
// entity (all harmless when the entity is not on a stage or there is no game).
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"

#include <string>

class Entity;

namespace props {

// "sprites/sprites.atlas" from the game's content manager; an empty handle without a game.
qel::ContentHandle<qel::Atlas> spriteAtlas();

// If active: inactive, and the owning scene's caches of the entity's component types go stale.
void deactivate(Entity& entity);

// Gives the entity up: Entity::onRemove, deactivate, pendingRemoval; the scene deletes it at its
// next sweep.
void giveUp(Entity& entity);

// The collision layer's rule with the gate at a world point: false outside a stage.
bool solidAt(const Entity& entity, float x, float y);

} // namespace props
