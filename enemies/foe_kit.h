// Small services shared by the stage foes: the sprite atlas, the hero, the collision layer, the
// death effects, sounds, removal and the per-actor xorshift32 dice. Everything is harmless
// outside a stage or without a game object.
#pragma once

#include "world/actor_kit.h"
#include "world/entity.h"

#include <cstdint>
#include <string>

class Foe;

namespace foekit {

// What foes share with the bosses (world/actor_kit.h): the atlas, the stage and the hero, the
// solidity rule, the tile height, the particles, removal and the xorshift32 dice.
using actorkit::atlas;
using actorkit::giveUp;
using actorkit::hero;
using actorkit::heroPosition;
using actorkit::nextRandom;
using actorkit::nextUnit;
using actorkit::particles;
using actorkit::playBlip;
using actorkit::playSound;
using actorkit::shield;
using actorkit::solidAt;
using actorkit::soundVoice;
using actorkit::stage;
using actorkit::tileHeight;

// The "Collision" layer's tile type at a world point; 0 outside a stage.
std::int32_t tileAt(const Entity& entity, float x, float y);
// The map's tile width; 16 without a map.
float tileWidth(const Entity& entity);

// One burst of the play scene's shared death emitters at a point, angle 0.
void emitExplosion(const Entity& entity, float x, float y);
void emitGroundFlash(const Entity& entity, float x, float y);

// Switches the entity off (its components' caches go stale).
void switchOff(Entity& entity);

// A drawn value as a unit value in [0, 1].
double unit(std::uint32_t value);

// -1 for Left, +1 for Right, 0 for None.
float facingSign(Facing facing);
// "Left" for Left, "Right" for anything else.
const char* sideName(Facing facing);
// The facing a map object's "direction" property asks for. The text is compared exactly, as the
// stages write it ("Right" is not "right"): `named` when it is that side's name in lower case,
// the other side for any other text; a missing property reads as the name of `absent`.
Facing mapFacing(const Tilemap::MapObject& object, Facing absent, Facing named);
// Left when the actor stands right of x, otherwise Right.
Facing facingToward(const Actor& actor, float x);
// Turns a foe that faces away from x toward it, playing "Reverse" and restarting its state clock;
// a foe that faces x, or neither side, is left as it is.
void turnToward(Foe& foe, float x);

// Whether a point lies in the view (game/view.h) around the camera centre, bounds included. True
// outside a stage, so that nothing leaves play for want of a camera.
bool inView(const Entity& entity, float x, float y);

// The IEEE-754 bit pattern of a float.
std::uint32_t floatBits(float value);

} // namespace foekit
