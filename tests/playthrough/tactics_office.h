// Rules of the office stage's fights for the pilot.
#pragma once

#include "tests/playthrough/dodge.h"

#include <memory>

namespace pilot {

inline std::unique_ptr<Tactic> bigBoss(GameplayScene& play, const Tilemap::MapObject&) {
    return std::make_unique<DodgeTactic>(play);
}

inline std::unique_ptr<Tactic> pondrix(GameplayScene& play, const Tilemap::MapObject&) {
    return std::make_unique<DodgeTactic>(play);
}

} // namespace pilot
