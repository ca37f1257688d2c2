// The small things of the generated atlas (pickups, foes' shots, doors, payphones, tubes, the
// code cabinet, the HUD, explosions and sparkles, and the scenery and weapons that carry no body)
// are drawn pictures: every frame shows at least three colours and no single colour covers most
// of it.
#include "tests/atlas/atlas_sheet.h"

#include <gtest/gtest.h>
#include <physfs.h>
#include <stb_image.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using qel::Atlas;

// Builds a histogram of colours for each atlas frame under test and fails frames that look like
// one flat shape. The fixture takes the sheet's pixels, its width and the map of animation paths
// from its base, so they must be loaded before a test body runs. The test walks a table of path
// prefixes, sends the frames of each matching animation through colours(), and checks both the
// number of colours and the share of the commonest. A minimum count per prefix keeps a missing
// group from passing unnoticed.
class PropArt : public atlastest::GeneratedSheet {
protected:
    // Opaque-ish colours of a frame's picture and how often each appears.
    std::map<std::uint32_t, int> colours(const Atlas::Frame& f) const {
        std::map<std::uint32_t, int> count;
        for (int y = f.y1; y < f.y2; ++y)
            for (int x = f.x1; x < f.x2; ++x) {
                // Four bytes per pixel in rows of sheetW pixels: at a width of 2048, pixel (3, 2)
                // starts at byte (2 * 2048 + 3) * 4 = 16396. The rectangle must lie within the
                // sheet, and x2 and y2 are exclusive.
                const std::size_t at = (static_cast<std::size_t>(y) * sheetW + x) * 4;
                // The fourth byte is alpha. Values up to 0x1F are skipped, so the transparent
                // surround neither counts as a colour nor adds to the total that the share is
                // taken from.
                if (sheet[at + 3] < 0x20)
                    continue;
                std::uint32_t v = 0;
                // Copying the bytes avoids alignment and aliasing trouble. Alpha is part of the
                // key, so one RGB value at two opacities counts as two colours.
                std::memcpy(&v, &sheet[at], 4);
                ++count[v];
            }
        return count;
    }
};

TEST_F(PropArt, SmallThingsAreDrawnNotFlatShapes) {
    // Path prefixes and how many animations each must match at least.
    const std::vector<std::pair<std::string, int>> groups = {{"Pickups/", 2},
                                                             {"Bullets/Small", 1},
                                                             {"Bullets/Large", 1},
                                                             {"Bullets/Blue", 1},
                                                             {"Bullets/Giant", 1},
                                                             {"Bullets/Red", 1},
                                                             {"Bullets/Boss", 1},
                                                             {"Bullets/Shuriken", 1},
                                                             {"Door/", 32},
                                                             {"Payphone/", 3},
                                                             {"Tube/", 2},
                                                             {"Cabinet/", 8},
                                                             {"Hud/", 5},
                                                             {"Particles/Explosions/Medium", 1},
                                                             {"Particles/Explosions/Flash", 1},
                                                             {"Particles/Explosions/Ground", 2},
                                                             {"Particles/Star", 1},
                                                             {"Particles/Bubble", 1},
                                                             {"DJ/Fiddle", 1},
                                                             {"DJ/Clap", 1},
                                                             {"DJ/HeadBang", 1},
                                                             {"DJ/Point", 1},
                                                             {"Crate/", 1},
                                                             {"Sniper/Shell", 1},
                                                             {"Sniper/Right/Sight", 1},
                                                             {"Sniper/Right/Blast", 2},
                                                             {"Sniper/Right/Bullet", 2},
                                                             {"HoverBoss/ZoomDummy", 1},
                                                             {"Hoplite/Weapons/BallLightning", 1},
                                                             {"Hoplite/Weapons/Spear/", 4},
                                                             {"Drone/Background", 1},
                                                             {"Zarnok/Modern/Bike/Right/Idle", 1},
                                                             {"FlashBeam/", 1},
                                                             {"ClubBoss/Right/Bottle", 1},
                                                             {"ConstructionWorker/Right/Hammer", 1},
                                                             {"Archibald/BubblePop", 1},
                                                             {"Ninja/Right/GliderEmpty", 1},
                                                             {"CeilingTurret/Hidden", 1},
                                                             {"HoverBoss/Right/Fan", 1}};
    for (const auto& [prefix, least] : groups) {
        // The count check after the inner loop has no message of its own, so this trace is what
        // names the group that fell short.
        SCOPED_TRACE(prefix);
        int matched = 0;
        for (const auto& [path, anim] : all) {
            // Searching backwards from position 0 can match at the start alone, which makes this a
            // case-sensitive "starts with" test.
            if (path.rfind(prefix, 0) != 0)
                continue;
            // Counts animations, not frames.
            ++matched;
            for (std::size_t i = 0; i < anim->frames.size(); ++i) {
                const std::map<std::uint32_t, int> count = colours(anim->frames[i]);
                int total = 0, most = 0;
                for (const auto& [colour, n] : count) {
                    total += n;
                    most = std::max(most, n);
                }
                // A frame with no visible pixels has an empty map and fails here. EXPECT rather
                // than ASSERT lets one run report every bad frame.
                EXPECT_GE(count.size(), 3u) << path << " frame " << i;
                // The 80% limit in whole numbers, with no division by a zero total: 79 of 100
                // pixels gives 7900 < 8000 and passes, while 80 of 100 fails.
                EXPECT_LT(most * 100, total * 80) << path << " frame " << i << " is one colour";
            }
        }
        // Without this, a prefix that matches nothing would pass, as the loop above would check no
        // frame.
        EXPECT_GE(matched, least);
    }
}

} // namespace
