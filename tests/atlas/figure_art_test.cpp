// The drawn art of the generated atlas: every frame with a body is a drawn figure (not a flat
// box), walks and runs move through at least four pictures, and the HUD pictures the play scene
// keeps on screen stay there.
#include "tests/atlas/atlas_sheet.h"

#include <gtest/gtest.h>
#include <physfs.h>
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qel::Atlas;

bool isBody(const Atlas::Hitbox& box) {
    return box.type == Atlas::Hitbox::Rectangle &&
           (box.hasName("PlayerHit") || box.hasName("EnemyHit") || box.hasName("EnemyImmune") ||
            box.hasName("EnemyBlock"));
}

class FigureArt : public atlastest::GeneratedSheet {
protected:
    // The RGBA value of a pixel of a frame's picture; 0 (transparent) outside it.
    std::uint32_t pixel(const Atlas::Frame& f, int x, int y) const {
        if (x < 0 || y < 0 || x >= f.x2 - f.x1 || y >= f.y2 - f.y1)
            return 0;
        const std::size_t at = (static_cast<std::size_t>(f.y1 + y) * sheetW + f.x1 + x) * 4;
        std::uint32_t v = 0;
        std::memcpy(&v, &sheet[at], 4);
        return sheet[at + 3] == 0 ? 0 : v;
    }
};

TEST_F(FigureArt, EveryFrameWithABodyIsADrawnFigure) {
    int checked = 0;
    std::set<std::string> flat;
    for (const auto& [path, anim] : all)
        for (std::size_t i = 0; i < anim->frames.size(); ++i) {
            const Atlas::Frame& f = anim->frames[i];
            // Where the body boxes lie on the picture: a flipped frame shows its picture mirrored
            // about the pivot, so its boxes cover the mirrored columns.
            std::map<std::uint32_t, int> inBody;
            int bodyPixels = 0;
            std::set<std::pair<int, int>> seen;
            for (const Atlas::Hitbox& box : f.hitboxes) {
                if (!isBody(box))
                    continue;
                int x1 = f.offsetX + box.values[0], x2 = f.offsetX + box.values[2];
                if (f.extra & 1)
                    std::tie(x1, x2) =
                        std::make_pair(f.offsetX - box.values[2], f.offsetX - box.values[0]);
                for (int y = f.offsetY + box.values[1]; y < f.offsetY + box.values[3]; ++y)
                    for (int x = x1; x < x2; ++x)
                        if (seen.insert({x, y}).second) {
                            ++inBody[pixel(f, x, y)];
                            ++bodyPixels;
                        }
            }
            if (bodyPixels == 0)
                continue;
            ++checked;
            std::set<std::uint32_t> colours;
            for (int y = 0; y < f.y2 - f.y1; ++y)
                for (int x = 0; x < f.x2 - f.x1; ++x)
                    if (const std::uint32_t c = pixel(f, x, y))
                        colours.insert(c);
            int most = 0;
            std::uint32_t mostColour = 0;
            for (const auto& [colour, count] : inBody)
                if (count > most) {
                    most = count;
                    mostColour = colour;
                }
            // A flat box shows one colour over nearly all of its body.
            const bool filledBox = most * 100 >= bodyPixels * 85;
            if (filledBox || colours.size() < 4)
                flat.insert(path + " frame " + std::to_string(i) + " (" +
                            std::to_string(colours.size()) + " colours, " +
                            std::to_string(most * 100 / bodyPixels) + "% of the body " +
                            (mostColour ? "one colour" : "empty") + ")");
        }
    EXPECT_GT(checked, 1000);
    std::string list;
    for (const std::string& name : flat)
        list += "\n  " + name;
    EXPECT_TRUE(flat.empty()) << flat.size() << " frames drawn as plain shapes:" << list;
}

TEST_F(FigureArt, WalksAndRunsShowAtLeastFourPictures) {
    int cycles = 0;
    for (const auto& [path, anim] : all) {
        const std::string& name = anim->name;
        if (!anim->loop || (name.rfind("Walk", 0) != 0 && name.rfind("Run", 0) != 0))
            continue;
        ++cycles;
        std::set<std::tuple<int, int, int, int>> pictures;
        for (const Atlas::Frame& f : anim->frames)
            pictures.insert({f.x1, f.y1, f.x2, f.y2});
        EXPECT_GE(pictures.size(), 4u) << path;
    }
    EXPECT_GE(cycles, 30);
}

TEST_F(FigureArt, HudPicturesOnScreenLoopOrHold) {
    for (const char* path : {"Hud/Health/Full", "Hud/Health/Empty", "Hud/Ammo/Full"}) {
        SCOPED_TRACE(path);
        const auto it = all.find(path);
        ASSERT_NE(it, all.end());
        EXPECT_TRUE(it->second->loop || it->second->mode == 1);
        EXPECT_FALSE(it->second->frames.empty());
    }
    // What the pips turn into after shaking or filling is one of those.
    EXPECT_EQ(all.at("Hud/Health/Shake")->next, "./Empty");
    EXPECT_EQ(all.at("Hud/Health/Fill")->next, "./Full");
}

} // namespace
