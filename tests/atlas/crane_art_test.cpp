// The rooftop crane's carriage as the generated atlas draws it, placed where the rooftop stage puts
// it: the cable comes down to the chain's first link, and at the arena's height the rail and
// wheels stay below the HUD rows wherever the camera stands in the arena.
#include "map/tilemap.h"
#include "tests/atlas/atlas_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

using qel::Atlas;

// The carriage runs 96 px above its arena's bottom; the chain's first link hangs 48 px below it.
constexpr int kCarriageAboveArenaBottom = 96;
constexpr int kFirstLinkBelow = 48;
// The HUD's lowest line (the gun's) has its baseline at y 34, its shadow one pixel lower.
constexpr int kHudBottom = 35;
constexpr int kViewHeight = 224;

// The opaque pixels of a frame, relative to the point placed on the owner's position.
struct Extent {
    int top = INT_MAX, bottom = INT_MIN;
    int bottomLeft = INT_MAX, bottomRight = INT_MIN; // the lowest row's opaque span
};

class CraneArt : public atlastest::GeneratedSheet {
protected:
    Extent extent(const Atlas::Frame& f) const {
        Extent e;
        for (int y = f.y1; y < f.y2; ++y)
            for (int x = f.x1; x < f.x2; ++x) {
                if (sheet[(static_cast<std::size_t>(y) * sheetW + x) * 4 + 3] < 0x80)
                    continue;
                const int py = y - f.y1 - f.offsetY, px = x - f.x1 - f.offsetX;
                e.top = std::min(e.top, py);
                if (py > e.bottom) {
                    e.bottom = py;
                    e.bottomLeft = e.bottomRight = px;
                } else if (py == e.bottom) {
                    e.bottomLeft = std::min(e.bottomLeft, px);
                    e.bottomRight = std::max(e.bottomRight, px);
                }
            }
        return e;
    }

    const Atlas::Animation* find(const std::string& path) {
        const auto it = all.find(path);
        return it == all.end() ? nullptr : it->second;
    }
};

TEST_F(CraneArt, CableReachesTheFirstLinkAndTheRailStaysBelowTheHud) {
    const Atlas::Animation* carriage = find("CraneBoss/Carriage");
    const Atlas::Animation* orb = find("CraneBoss/Orb");
    ASSERT_NE(carriage, nullptr);
    ASSERT_NE(orb, nullptr);
    ASSERT_FALSE(carriage->frames.empty());
    ASSERT_FALSE(orb->frames.empty());
    const int linkTop = kFirstLinkBelow + extent(orb->frames.front()).top;

    // The arena's bottom and the lowest the camera can stand over it (a camera area taller than
    // the view lets the view move down, so the carriage shows higher).
    const auto text = qel::readFile("maps/rooftop.lua");
    ASSERT_TRUE(text.has_value());
    Tilemap map;
    ASSERT_TRUE(
        map.parse(std::string_view(reinterpret_cast<const char*>(text->data()), text->size())));
    const Tilemap::Layer* entities = map.findLayer("Entities");
    const Tilemap::Layer* camera = map.findLayer("Camera");
    ASSERT_NE(entities, nullptr);
    ASSERT_NE(camera, nullptr);
    const auto crane =
        std::find_if(entities->objects.begin(), entities->objects.end(),
                     [](const Tilemap::MapObject& o) { return o.name == "RoofMidboss"; });
    ASSERT_NE(crane, entities->objects.end());
    const int midX = crane->x + crane->width / 2, midY = crane->y + crane->height / 2;
    const Tilemap::MapObject* area = nullptr; // the smallest camera area over the arena
    for (const Tilemap::MapObject& a : camera->objects)
        if (a.x <= midX && midX < a.x + a.width && a.y <= midY && midY < a.y + a.height &&
            (!area || a.width * a.height < area->width * area->height))
            area = &a;
    ASSERT_NE(area, nullptr);
    const int lowestViewTop = std::max(area->y, area->y + area->height - kViewHeight);
    const int carriageOnScreen =
        crane->y + crane->height - kCarriageAboveArenaBottom - lowestViewTop;

    for (std::size_t i = 0; i < carriage->frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const Extent e = extent(carriage->frames[i]);
        EXPECT_GE(e.bottom, linkTop - 1) << "the hook ends above the first link";
        EXPECT_LE(e.bottom, linkTop + 4) << "the hook hangs into the link";
        EXPECT_LE(e.bottomLeft, 0) << "the hook is centred over the chain";
        EXPECT_GE(e.bottomRight, 0) << "the hook is centred over the chain";
        EXPECT_GT(carriageOnScreen + e.top, kHudBottom) << "the rail runs behind the HUD";
    }
}

} // namespace
