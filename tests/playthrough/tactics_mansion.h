// Rules of the mansion stage's fights for the pilot.
#pragma once

#include "tests/playthrough/dodge.h"

#include <memory>

namespace pilot {

inline std::unique_ptr<Tactic> sniper(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<ArenaTactic>(play, arena);
}

} // namespace pilot
