/*
 * Gives the foes stateless helpers for facing, map tiles, shared death effects and the view. Those
 * that need the play scene look it up from the entity on each call and fall back to a neutral
 * result when there is none, so foes can call them without checking first.
 */
#include "enemies/foe_kit.h"

#include "enemies/foe.h"
#include "game/view.h"
#include "hero/player.h"
#include "world/prop_support.h"
#include "world/stage.h"

#include <cstring>

namespace foekit {

std::int32_t tileAt(const Entity& entity, float x, float y) {
    Stage* scene = stage(entity);
    return scene ? scene->getCollisionTile(x, y) : 0;
}

float tileWidth(const Entity& entity) {
    Stage* scene = stage(entity);
    const Tilemap* map = scene ? scene->map() : nullptr;
    return map && map->tilewidth > 0 ? static_cast<float>(map->tilewidth) : 16.0f;
}

void emitExplosion(const Entity& entity, float x, float y) {
    if (Stage* scene = stage(entity))
        scene->emitExplosion(x, y);
}

void emitGroundFlash(const Entity& entity, float x, float y) {
    if (Stage* scene = stage(entity))
        scene->emitGroundFlash(x, y);
}

void switchOff(Entity& entity) {
    props::deactivate(entity);
}

// Dividing by the largest 32-bit value, not by 2 to the 32nd, makes 1.0 a possible result, so
// scaling this to an array index needs a clamp.
double unit(std::uint32_t value) {
    return static_cast<double>(value) / 4294967295.0;
}

float facingSign(Facing facing) {
    switch (facing) {
    case Facing::Left:
        return -1.0f;
    case Facing::Right:
        return 1.0f;
    default:
        return 0.0f;
    }
}

const char* sideName(Facing facing) {
    return facing == Facing::Left ? "Left" : "Right";
}

// The result is Left or Right, never None. With absent and named both Right, a missing property
// gives Right, while "left", "Right" or an empty text gives Left.
Facing mapFacing(const Tilemap::MapObject& object, Facing absent, Facing named) {
    const auto lowerName = [](Facing side) { return side == Facing::Left ? "left" : "right"; };
    const std::string direction = object.getString("direction", lowerName(absent));
    if (direction == lowerName(named))
        return named;
    return named == Facing::Left ? Facing::Right : Facing::Left;
}

Facing facingToward(const Actor& actor, float x) {
    return actor.x > x ? Facing::Left : Facing::Right;
}

// Both comparisons are strict, so a foe exactly at x does not flip back and forth. Restarting the
// clock means that a state timed by stateTime begins its wait again after a turn.
void turnToward(Foe& foe, float x) {
    if (foe.facing == Facing::Left && x > foe.x)
        foe.facing = Facing::Right;
    else if (foe.facing == Facing::Right && foe.x > x)
        foe.facing = Facing::Left;
    else
        return;
    foe.playAnimation("Reverse");
    foe.stateTime = 0.0;
}

bool inView(const Entity& entity, float x, float y) {
    Stage* scene = stage(entity);
    if (!scene)
        return true;
    const glm::vec2 centre = scene->viewCentre();
    const float cx = centre.x;
    const float cy = centre.y;
    return cx - kViewHalfWidth <= x && x <= cx + kViewHalfWidth && cy - kViewHalfHeight <= y &&
           y <= cy + kViewHalfHeight;
}

std::uint32_t floatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace foekit
