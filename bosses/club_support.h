// Small services shared by the night-club fights (the club boss with its DJ, bottles and crates,
// and the DJ's three fighters): the play scene and hero reached from an entity, the collision
// rule, owned looping sounds, the shared smoke and explosion bursts. Everything is harmless
// outside a play scene or without a game object.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "world/entity.h"

#include <memory>
#include <string>

class GameplayScene;
class ParticleSystem;
class Player;
class SoundInstance;

namespace club {

// The play scene owning the entity, or null.
GameplayScene* playScene(const Entity& entity);
// The hero of that scene, or null.
Player* hero(const Entity& entity);
// The hero's x, or `fallback` when there is no hero.
float heroX(const Entity& entity, float fallback);
float heroY(const Entity& entity, float fallback);
// True when the hero is in its "Dying" or "Respawning" state.
bool heroDown(const Entity& entity);

// "sprites/sprites.atlas"; an empty handle without a game.
qel::ContentHandle<qel::Atlas> spriteAtlas();

// The collision rule of the play scene (gate tiles included) at a world point; false outside one.
bool solidAt(const Entity& entity, float x, float y);
// The map's tile height in pixels; 16 without a map.
float tileHeight(const Entity& entity);

// A sound effect by short name on a bus at full volume; nothing without a game.
void playSound(const std::string& name, int bus = 0);
// The short impact blip with a random pitch.
void playMenuSound();
// A new stopped instance of the sound at that path on bus 0; null without audio.
std::unique_ptr<SoundInstance> makeInstance(const std::string& path);
// Stops (and flushes) the instance when it plays; nothing for null.
void stopInstance(SoundInstance* instance);

// Takes the entity out of play: onRemove, switched off, marked for the scene's sweep.
void giveUp(Entity& entity);
// Switches the entity off (the scene's caches of its components go stale).
void switchOff(Entity& entity);
// True when the scene still owns the entity and has not marked it for removal.
bool stillInScene(const Entity& owner, const Entity* entity);

// Starts the camera's vertical shake.
void shake(const Entity& entity, double seconds, double speed, double amplitude);

// The scene's particle system; null outside a play scene.
ParticleSystem* particles(const Entity& entity);

// The puff of three smoke particles rising from a point (take-offs, landings).
void smokePuff(const Entity& entity, float x, float y);
// The floor smoke of the laser: the puff's settings, one emission in five, drawn lower.
void laserSmoke(const Entity& entity, float x, float y);
// A fighter's death: 40 flashes over 2 s and 8 medium explosions in the last half second, on a
// ring of the given radii around the point.
void deathBurst(const Entity& entity, float x, float y, float radiusMin, float radiusMax);

} // namespace club
