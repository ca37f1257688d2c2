// Small helpers shared by the hero's state functions (hero/player_states_*.cpp).
#pragma once

#include "engine/audio.h"
#include "hero/player_tuning.h"
#include "world/actor_kit.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>

namespace hero_states {

inline constexpr double kPi = 3.14159265358979323846;

// The map's tile width; a scene without a usable map has no solid tiles, so any size serves.
inline float tileWidthOf(const Stage* play) {
    const Tilemap* map = play ? play->map() : nullptr;
    return map && map->tilewidth > 0 ? static_cast<float>(map->tilewidth) : 16.0f;
}

inline double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

} // namespace hero_states
