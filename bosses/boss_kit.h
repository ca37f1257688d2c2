// Small services shared by the construction-site, flame and office bosses and their companions:
// the hero and the play scene reached from an entity, owned looping sounds, particle emitters,
// map layers and the per-actor xorshift32 dice. Everything is harmless outside a play scene or
// without a game object or audio system.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "world/entity.h"
#include "world/particles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class GameplayScene;
class Player;
class SoundInstance;
class Sprite;

namespace bosskit {

// The play scene that owns the entity, or null.
GameplayScene* playScene(const Entity& entity);
// The hero of that play scene, or null.
Player* hero(const Entity& entity);
// The hero's position; false (and the fallbacks kept) when there is no hero.
bool heroPosition(const Entity& entity, float& x, float& y);
// True when the hero is in its Dying or Respawning state (false without a hero).
bool heroIsDown(const Entity& entity);
// A forced change of the hero to one of its states (Player::StateId); nothing without a hero.
void forceHero(const Entity& entity, int stateId);

// "sprites/sprites.atlas" of the game; empty without a game.
qel::ContentHandle<qel::Atlas> atlas();

// A sound effect on the effects bus.
void playSound(const std::string& name, float volume = 1.0f);
// The short impact blip with a random pitch.
void playMenuSound();
// A new stopped instance of the sound at the full path on the effects bus; null without audio.
std::unique_ptr<SoundInstance> makeInstance(const std::string& path);
// Stops (and flushes) a playing or paused instance; nothing for null or stopped ones.
void stopInstance(SoundInstance* instance);

// The play scene's solidity rule at a world point; false outside a play scene.
bool solidAt(const Entity& entity, float x, float y);
// The map's tile height; 16 without a map.
float tileHeight(const Entity& entity);

// An emitter of the play scene's particles (unbound outside a play scene: it emits nothing).
ParticleEmitter emitter(const Entity& entity, const std::string& animation, int shape);

// Shows or hides a map layer by name when the map has it.
void setLayerVisible(const Entity& entity, const char* layerName, bool visible);

// Takes the entity out of play: onRemove, switched off, marked for the scene's sweep. Entities
// already marked are left alone.
void remove(Entity& entity);
// Switches the entity off; its components' caches go stale.
void deactivate(Entity& entity);

// Stops a sprite by hand: no animation, nothing drawn until it plays again.
void clearSprite(Sprite* sprite);
// True on the update in which the sprite's animation ended and handed over to its follow-up.
bool animationHandedOver(const Sprite* sprite);
// True when the sprite shows no animation any more (a non-looping one ran out, or none).
bool animationGone(const Sprite* sprite);

// A beaten boss stops the play scene's speed-run clock and stores its reading as the run's time
// of the given stage. Nothing happens outside a play scene; the time is kept only with a run.
void stopStageClock(const Entity& entity, std::size_t stageIndex);

// One xorshift32 step of the seed; returns the new value.
std::uint32_t nextRandom(std::uint32_t& seed);
// One step as a unit value s / 4294967295.
double nextUnit(std::uint32_t& seed);

} // namespace bosskit
