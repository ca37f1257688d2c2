// Small services shared by the stage foes: the sprite atlas, the hero, the collision layer, the
// death effects, sounds, removal and the per-actor xorshift32 dice. Everything is harmless
// outside a play scene or without a game object.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "world/entity.h"

#include <cstdint>
#include <string>

class GameplayScene;
class Player;

class ParticleSystem;

namespace foekit {

// "sprites/sprites.atlas" from the game's content manager; an empty handle without a game.
qel::ContentHandle<qel::Atlas> atlas();

GameplayScene* playScene(const Entity& entity);
// The hero of the entity's play scene, or null.
Player* hero(const Entity& entity);
// The hero's position; false (x and y untouched) when there is no play scene or no hero.
bool heroPosition(const Entity& entity, float& x, float& y);

// The "Collision" layer's tile type at a world point; 0 outside a play scene.
std::int32_t tileAt(const Entity& entity, float x, float y);
// The play scene's solidity rule applied to the tile at a world point.
bool solidAt(const Entity& entity, float x, float y);
// The map's tile width and height; 16 without a map.
float tileWidth(const Entity& entity);
float tileHeight(const Entity& entity);

// One burst of the play scene's shared death emitters at a point, angle 0.
void emitExplosion(const Entity& entity, float x, float y);
void emitGroundFlash(const Entity& entity, float x, float y);

// A sound effect on bus 0 at full volume.
void playSound(const std::string& name);
// A sound effect on bus 0 at full volume with a pitch in octaves.
void playSoundPitched(const std::string& name, float pitch);
// The short impact blip with a random pitch: the death sound of small foes.
void playDeathBlip();

// Switches the entity off (its components' caches go stale).
void switchOff(Entity& entity);
// Takes the entity out of play: onRemove, off, marked for the scene's sweep.
void giveUp(Entity& entity);

// One xorshift32 step of the seed; returns the new value.
std::uint32_t nextRandom(std::uint32_t& seed);
// A drawn value as a unit value in [0, 1].
double unit(std::uint32_t value);

// -1 for Left, +1 for Right, 0 for None.
float facingSign(Facing facing);
// "Left" for Left, "Right" for anything else.
const char* sideName(Facing facing);
// Left when the actor stands right of x, otherwise Right.
Facing facingToward(const Actor& actor, float x);

// Whether a point lies in the 400 x 224 view around the camera centre, bounds included. True
// outside a play scene, so that nothing leaves play for want of a camera.
bool inView(const Entity& entity, float x, float y);
// The play scene's particles; null outside one.
ParticleSystem* particles(const Entity& entity);

// One xorshift32 step of the seed, as a unit value in [0, 1].
double nextUnit(std::uint32_t& seed);
// The IEEE-754 bit pattern of a float.
std::uint32_t floatBits(float value);

} // namespace foekit
