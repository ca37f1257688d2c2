// The moves every stage actor shares, foes and bosses alike: the stage and its hero reached from
// an entity, the sprite atlas, the solidity rule and tile height, the particles, removal, the hurt
// shield and the per-actor xorshift32 dice. It sits below the foes and the bosses so that neither
// leans on the other's kit; each kit hands these names on. Everything is harmless outside a stage
// or without a game object.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "world/entity.h"
#include "world/particles.h"
#include "world/stage.h"

#include <cstdint>
#include <memory>
#include <string>

class ParticleSystem;
class Player;
class SoundInstance;

namespace actorkit {

// The stage that owns the entity, or null.
Stage* stage(const Entity& entity);
// The hero of that stage, or null.
Player* hero(const Entity& entity);
// The hero's position; false (and the fallbacks kept) when there is no hero.
bool heroPosition(const Entity& entity, float& x, float& y);
// The hero's x or y, or the fallback when there is no hero.
float heroX(const Entity& entity, float fallback);
float heroY(const Entity& entity, float fallback);

// "sprites/sprites.atlas" of the game; empty without a game.
qel::ContentHandle<qel::Atlas> atlas();

// The stage's solidity rule (gate included) at a world point; false outside a stage.
bool solidAt(const Entity& entity, float x, float y);
// The map's tile height; 16 without a map.
float tileHeight(const Entity& entity);

// The stage's particle system; null outside a stage.
ParticleSystem* particles(const Entity& entity);
// An emitter of the stage's particles (unbound outside a stage: it emits nothing).
ParticleEmitter emitter(const Entity& entity, const std::string& animation, int shape);

// Plays a sound effect by short name through the entity's stage (Stage::playSound): the one way
// an actor makes a sound. Nothing outside a stage.
void playSound(const Entity& entity, const std::string& name, const SoundCue& cue = {});
// The short impact blip at a random pitch: a small foe's death, a shot knocked away.
void playBlip(const Entity& entity);
// A stopped voice of a sound by short name that the actor loops and stops itself
// (Stage::soundVoice); null outside a stage or without audio.
std::unique_ptr<SoundInstance> soundVoice(const Entity& entity, const std::string& name);

// Keeps the actor out of harm's way for at least `seconds`: its hurt timer (and the duration the
// flicker reads) rises to that unless it already runs longer.
void shield(Actor& actor, double seconds);

// Takes the entity out of play: onRemove, switched off, marked for the scene's sweep (again when
// it was marked already).
void giveUp(Entity& entity);

// One xorshift32 step of the seed; returns the new value.
std::uint32_t nextRandom(std::uint32_t& seed);
// One step as a unit value s / 4294967295.
double nextUnit(std::uint32_t& seed);

} // namespace actorkit
