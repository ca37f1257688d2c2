// Small services shared by the hazards and walking foes: the hero's position, the collision layer,
// the view rectangle, the death effects, sounds and the per-actor xorshift32 dice. Everything is
// harmless outside a play scene or without a game object (no hero: nothing to see).
#pragma once

#include "world/entity.h"

#include <cstdint>
#include <string>

class GameplayScene;
class ParticleSystem;

namespace hazkit {

// -1 for Left, +1 for Right, 0 for None.
float facingSign(Facing facing);
// "Left" for Left, "Right" for anything else.
const char* sideName(Facing facing);
// Left when the actor stands right of x, otherwise Right.
Facing facingToward(const Actor& actor, float x);

GameplayScene* playScene(const Entity& entity);
// The hero's position; false when there is no play scene or no hero.
bool heroPosition(const Entity& entity, float& x, float& y);

// The "Collision" layer's tile type at a world point; 0 outside a play scene.
std::int32_t tileAt(const Entity& entity, float x, float y);
// The play scene's solidity rule applied to the tile at a world point.
bool solidAt(const Entity& entity, float x, float y);
// The map's tile width and height; 16 without a map.
float tileWidth(const Entity& entity);
float tileHeight(const Entity& entity);

// Whether a point lies in the 400 x 224 view around the camera centre, bounds included. True
// outside a play scene, so that nothing leaves play for want of a camera.
bool inView(const Entity& entity, float x, float y);

// The play scene's particles; null outside one.
ParticleSystem* particles(const Entity& entity);
// One burst of the scene's shared death emitters at a point, angle 0.
void groundFlash(const Entity& entity, float x, float y);
void explosion(const Entity& entity, float x, float y);

// A sound effect on bus 0 at full volume.
void playSound(const std::string& name);
// The short impact blip with a random pitch: the death sound of small foes.
void playMenuSound();

// Switches the entity off (its components' caches go stale).
void deactivate(Entity& entity);
// Takes the entity out of play: onRemove, off, marked for the scene's sweep.
void remove(Entity& entity);

// One xorshift32 step of the seed; returns the new value.
std::uint32_t nextRandom(std::uint32_t& seed);
// One step, as a unit value in [0, 1].
double nextUnit(std::uint32_t& seed);
// The IEEE-754 bit pattern of a float.
std::uint32_t floatBits(float value);

} // namespace hazkit
