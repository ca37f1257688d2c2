// Rules of the office stage's fights for the pilot.
#pragma once

#include "tests/playthrough/dodge.h"

#include <memory>

namespace pilot {

inline std::unique_ptr<Tactic> bigBoss(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<ArenaTactic>(play, arena);
}

inline std::unique_ptr<Tactic> pondrix(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<ArenaTactic>(play, arena);
}

} // namespace pilot
