// The collision types a map's "Collision" layer holds (the collision tileset's tile n is type n).
// One list for the play scene's solidity rule, the hero and foes that read the ground under them,
// and the stage checks.
#pragma once

#include <cstdint>

namespace tiles {

enum Type : std::int32_t {
    Empty = 0,
    Solid = 1,
    Harmful = 3,       // spikes, fire: hurts the hero while the stage's harm tiles are active
    ConveyorLeft = 4,  // solid; carries what stands on it to the left
    ConveyorRight = 5, // solid; carries what stands on it to the right
    ArenaWall = 6,     // solid only while a boss holds its arena shut
    Water = 8,         // the hero splashes when he enters it
    FirstSwitchWall = 11,
    LastSwitchWall = 13, // 11 to 13: solid while their switch is on
    SolidAlt = 14,       // solid, as Solid
    AssistWall = 15,     // solid only in an assist run
    Gate = 16,           // solid until the game has been completed once
};

} // namespace tiles
