// The one reading of a map object's "direction" property: each foe's default side, and the side
// an exact name picks, for every kind of text.
#include "enemies/foe_kit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(MapFacing, ExactNamesPickTheirSideAndEverythingElseTheOther) {
    struct Case {
        const char* label;
        Facing absent;
        Facing named;
        std::optional<std::string> direction;
        Facing expected;
    };
    const Case cases[] = {
        // Flamethrower, gunner and mortar: right unless told "left".
        {"right foe, no property", Facing::Right, Facing::Right, std::nullopt, Facing::Right},
        {"right foe, right", Facing::Right, Facing::Right, "right", Facing::Right},
        {"right foe, left", Facing::Right, Facing::Right, "left", Facing::Left},
        {"right foe, capitals", Facing::Right, Facing::Right, "RIGHT", Facing::Left},
        {"right foe, empty text", Facing::Right, Facing::Right, "", Facing::Left},
        // Roller: left unless told exactly "right".
        {"roller, no property", Facing::Left, Facing::Right, std::nullopt, Facing::Left},
        {"roller, right", Facing::Left, Facing::Right, "right", Facing::Right},
        {"roller, Right", Facing::Left, Facing::Right, "Right", Facing::Left},
        {"roller, up", Facing::Left, Facing::Right, "up", Facing::Left},
        // Saw blade: left only for exactly "left"; any other text rolls right.
        {"blade, no property", Facing::Left, Facing::Left, std::nullopt, Facing::Left},
        {"blade, left", Facing::Left, Facing::Left, "left", Facing::Left},
        {"blade, Left", Facing::Left, Facing::Left, "Left", Facing::Right},
        {"blade, up", Facing::Left, Facing::Left, "up", Facing::Right},
        {"blade, right", Facing::Left, Facing::Left, "right", Facing::Right},
    };
    for (const Case& c : cases) {
        Tilemap::MapObject object;
        if (c.direction)
            object.properties["direction"].text = *c.direction;
        EXPECT_EQ(foekit::mapFacing(object, c.absent, c.named), c.expected) << c.label;
    }
}

} // namespace
