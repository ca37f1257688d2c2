// The hero's tile probes: single-point looks at the "Collision" layer around the body box that
// push the hero out of solid tiles (head while rising, feet while landing, the two sides).
#include "hero/player.h"
#include "hero/player_tuning.h"

#include "world/stage.h"
#include "world/tile_types.h"

#include <cmath>

namespace {

// Tile edges: the one at or below v, and the one at or above it.
float edgeBelow(float v, float size) {
    // Rounds toward minus infinity, so negative positions work too: with size 16, 35 gives 32 and
    // -5 gives -16.
    return std::floor(v / size) * size;
}
float edgeAbove(float v, float size) {
    // With size 16, 35 gives 48, while a value already on an edge stays where it is.
    return std::ceil(v / size) * size;
}

// The map's tile size; a scene without a usable map has no solid tiles, so any size serves.
float tileWidthOf(const Stage& play) {
    const Tilemap* map = play.map();
    return map && map->tilewidth > 0 ? static_cast<float>(map->tilewidth) : 16.0f;
}
float tileHeightOf(const Stage& play) {
    const Tilemap* map = play.map();
    return map && map->tileheight > 0 ? static_cast<float>(map->tileheight) : 16.0f;
}

} // namespace

int Player::tile(float px, float py) const {
    Stage* play = stage();
    // Without a stage every point reads as tile 0.
    return play ? play->getCollisionTile(px, py) : 0;
}

bool Player::isSolid(int type) const {
    const Stage* play = stage();
    return play && play->isSolidTile(type, true);
}

// row is added to the bottom of the body, so a positive value looks below the feet. The inset of 1
// on each side keeps a tile that merely touches his flank from counting as ground.
Player::FeetTiles Player::feetTiles(float row) const {
    FeetTiles feet;
    feet.left = tile(x + bodyBox.left + 1.0f, y + bodyBox.bottom + row);
    feet.right = tile(x + bodyBox.right - 1.0f, y + bodyBox.bottom + row);
    return feet;
}

bool Player::applyConveyor(const FeetTiles& feet) {
    // Left is tested first and wins when the feet stand on both belts. The belt replaces velocityX
    // instead of adding to it.
    if (feet.anyIs(tiles::ConveyorLeft)) {
        velocityX = -tuning().belt.speed;
        return true;
    }
    if (feet.anyIs(tiles::ConveyorRight)) {
        velocityX = tuning().belt.speed;
        return true;
    }
    return false;
}

// Returns true only when the head is stopped. A clipped corner shifts him sideways and returns
// false, so his upward speed is kept.
bool Player::probeCeiling(double dt) {
    if (velocityY >= 0.0f)
        return false;
    const Stage* play = stage();
    if (!play)
        return false;
    const float tileW = tileWidthOf(*play);
    const float tileH = tileHeightOf(*play);
    const float L = bodyBox.left;
    const float T = bodyBox.top;
    const float R = bodyBox.right;
    const float B = bodyBox.bottom;
    const float d = static_cast<float>(dt);

    const float headY = y + T;
    const bool outerLeft = solidAt(x + L + 1.0f, headY);
    const bool innerLeft = solidAt(x + L + tuning().jump.headProbeInset, headY);
    const bool innerRight = solidAt(x + R - tuning().jump.headProbeInset, headY);
    const bool outerRight = solidAt(x + R - 1.0f, headY);

    bool hit = false;
    if (outerLeft) {
        // It is a full hit if he moves right, if the tile reaches the inner probe, or if the right
        // corner is blocked as well.
        if (velocityX > 0.0f || innerLeft || outerRight) {
            hit = true;
        } else {
            // Only the left corner clips the tile: slide right past it.
            x += 10.0f * d * (x - edgeBelow(x + L, tileW) - L);
            // The shift may leave the left side in a wall, so it is probed at three heights. If
            // solid, that side goes to the next tile edge: with left at -6 and x at 100, 94
            // becomes 96 and x 102.
            const float edge = x + L;
            if (solidAt(edge, y + T + 1.0f) || solidAt(edge, y + T * 0.5f) ||
                solidAt(edge, y + B - 1.0f)) {
                velocityX = 0.0f;
                x = edgeAbove(x + L, tileW) - L;
            }
            return false;
        }
    } else {
        if (!outerRight)
            return false;
        if (velocityX < 0.0f || innerRight) {
            hit = true;
        } else {
            // Only the right corner clips the tile: slide left past it.
            x += 10.0f * d * (x - edgeBelow(x + R, tileW) - R);
            // Mirrors the left case, rounding down: with right at 6 and x at 100, 106 becomes 96
            // and x 90.
            const float edge = x + R;
            if (solidAt(edge, y + T + 1.0f) || solidAt(edge, y + T * 0.5f) ||
                solidAt(edge, y + B - 1.0f)) {
                velocityX = 0.0f;
                x = edgeBelow(x + R, tileW) - R;
            }
            return false;
        }
    }

    if (!hit)
        return false;
    // Puts the head on the underside of the tile: with top at -20, y at 50 and tiles of 16, 30
    // becomes 32 and y 52. update() then holds y at ceilingY.
    y = edgeAbove(y + T, tileH) - T;
    ceilingY = y;
    velocityY *= 0.5f;
    return true;
}

bool Player::probeFloor() {
    // Skipped while rising, so he can jump up without being caught by the ground.
    if (velocityY < 0.0f)
        return false;
    const Stage* play = stage();
    if (!play)
        return false;
    const float feetY = y + bodyBox.bottom;
    if (!solidAt(x + bodyBox.left + 1.0f, feetY) && !solidAt(x + bodyBox.right - 1.0f, feetY))
        return false;
    velocityY = 0.0f;
    // Rounds y itself, not feetY, so y is treated as the line of the feet: with tiles of 16, 83
    // becomes 80.
    y = edgeBelow(y, tileHeightOf(*play));
    // Compared before lastGroundY is overwritten. Standing on the same level makes no smoke;
    // landing lower than before, or out of a kick, does.
    if (y > lastGroundY || inState(AttackKick))
        smokeEmitterA.emit(x, y, 0.0f);
    lastGroundY = y;
    return true;
}

int Player::probeWalls() {
    const Stage* play = stage();
    if (!play)
        return 0;
    const float tileW = tileWidthOf(*play);
    // Includes the drift because integrate() moves him by the same sum. At exactly zero both sides
    // are probed, the left one first.
    const float s = velocityX + play->worldDrift();
    // Top and bottom are drawn in by 1 so that the floor he stands on or a ceiling he touches does
    // not pass for a wall.
    const float top = y + bodyBox.top + 1.0f;
    const float middle = y + bodyBox.top * 0.5f;
    const float bottom = y + bodyBox.bottom - 1.0f;

    if (s <= 0.0f) {
        const float edge = x + bodyBox.left;
        if (solidAt(edge, top) || solidAt(edge, middle) || solidAt(edge, bottom)) {
            velocityX = 0.0f;
            // Returns -1 for a wall on the left, 1 on the right and 0 for none, after setting the
            // body flush with the tile's edge.
            x = edgeAbove(x + bodyBox.left, tileW) - bodyBox.left;
            return -1;
        }
    }
    if (s >= 0.0f) {
        const float edge = x + bodyBox.right;
        if (solidAt(edge, top) || solidAt(edge, middle) || solidAt(edge, bottom)) {
            velocityX = 0.0f;
            x = edgeBelow(x + bodyBox.right, tileW) - bodyBox.right;
            return 1;
        }
    }
    return 0;
}
