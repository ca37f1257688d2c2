// The art behind and under the stages: every stage draws its setting's tileset and stands before
// at least two parallax pictures that cover the view wherever the camera goes; each setting's
// tileset is textured; terrain tiles named by their base name take the edge variants their
// neighbours call for.
#include "engine/file_io.h"
#include "game/view.h"
#include "map/tilemap.h"
#include "tests/content/generator_run.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // top row first

    std::uint32_t at(int x, int y) const {
        return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
    }
};

bool decode(const std::string& path, Picture& out) {
    const auto bytes = qel::readFile(path);
    if (!bytes)
        return false;
    int channels = 0;
    stbi_set_flip_vertically_on_load(0);
    unsigned char* rgba = stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()),
                                                &out.width, &out.height, &channels, 4);
    if (!rgba)
        return false;
    out.argb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (std::size_t i = 0; i < out.argb.size(); ++i) {
        const unsigned char* p = rgba + i * 4;
        out.argb[i] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 |
                      std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]};
    }
    stbi_image_free(rgba);
    return true;
}

bool parseMap(const std::string& text, Tilemap& map) {
    return map.parse(std::string_view(text));
}

std::string readText(const std::string& path) {
    const auto bytes = qel::readFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

struct StageSetting {
    const char* stage;
    const char* setting;
};
constexpr StageSetting kStages[] = {
    {"intro", "site"},       {"rooftop", "roof"},    {"club", "club"},    {"sewer", "sewer"},
    {"factory", "refinery"}, {"mansion", "mansion"}, {"office", "office"}};

// The smallest texture size every GL 3 driver we meet takes without complaint.
constexpr int kLargestPicture = 2048;

class StageArt : public qtest::FsTest {};

TEST_F(StageArt, EveryStageUsesItsSettingAndStandsBeforeParallaxPicturesCoveringTheView) {
    for (const StageSetting& s : kStages) {
        SCOPED_TRACE(s.stage);
        Tilemap map;
        ASSERT_TRUE(parseMap(readText(std::string("maps/") + s.stage + ".lua"), map));
        EXPECT_TRUE(std::any_of(map.tilesets.begin(), map.tilesets.end(),
                                [&](const Tilemap::Tileset& t) { return t.name == s.setting; }));

        int nearest = 0; // the highest depth of the layers that are not backdrop
        for (const auto& [name, layer] : map.layers)
            if (name.rfind("Backdrop ", 0) != 0 && layer.type != Tilemap::Layer::ObjectGroup)
                nearest = std::max(nearest, layer.getInt("depth", 0));

        std::vector<const Tilemap::Layer*> backdrops;
        for (const auto& [name, layer] : map.layers)
            if (name.rfind("Backdrop ", 0) == 0 && layer.type == Tilemap::Layer::ImageLayer)
                backdrops.push_back(&layer);
        ASSERT_GE(backdrops.size(), 2u);
        std::sort(backdrops.begin(), backdrops.end(), [](const auto* a, const auto* b) {
            return a->getInt("depth", 0) > b->getInt("depth", 0);
        });

        for (std::size_t i = 0; i < backdrops.size(); ++i) {
            const Tilemap::Layer& layer = *backdrops[i];
            SCOPED_TRACE(layer.name);
            const float px = layer.getFloat("parallax_x", 1.0f);
            const float py = layer.getFloat("parallax_y", 1.0f);
            EXPECT_GT(layer.getInt("depth", 0), nearest) << "drawn behind the play layers";
            EXPECT_GE(px, 0.0f);
            EXPECT_LT(px, 1.0f) << "moves slower than the play layers";
            if (i > 0) { // nearer layers move at least as fast as farther ones
                EXPECT_GE(px, backdrops[i - 1]->getFloat("parallax_x", 1.0f));
            }

            Picture pic;
            ASSERT_TRUE(decode("maps/" + layer.image, pic)) << layer.image;
            EXPECT_LE(pic.width, kLargestPicture);
            EXPECT_LE(pic.height, kLargestPicture);
            // Centred on the map and moving with the parallax, it reaches every edge of the view
            // for every camera position inside the map.
            const int mapW = map.width * map.tilewidth;
            const int mapH = map.height * map.tileheight;
            EXPECT_EQ(layer.offsetx, mapW / 2);
            EXPECT_EQ(layer.offsety, mapH / 2);
            EXPECT_GE(pic.width, kViewWidth + px * std::max(mapW - kViewWidth, 0));
            EXPECT_GE(pic.height, kViewHeight + py * std::max(mapH - kViewHeight, 0));

            std::size_t opaque = 0;
            for (std::uint32_t c : pic.argb)
                opaque += (c >> 24) == 0xFF;
            if (i == 0) { // the farthest layer leaves no void
                EXPECT_EQ(opaque, pic.argb.size());
            } else {
                EXPECT_GT(opaque, pic.argb.size() / 50); // and is no empty picture
            }
        }
    }
}

// Tile layers are walls, floors and props, drawn whole: a back wall drawn half see-through shows
// the backdrop's flames and pipes through solid rock, and a back prop floats as a ghost. A back
// layer may be darker than the play layer (its colour), never transparent. Only glass and fire
// are seen through.
TEST_F(StageArt, TileLayersAreOpaqueExceptGlassAndFire) {
    const std::set<std::string> seeThrough = {"Windows 1", "Windows 2", "Windows 1B", "Windows 2B",
                                              "Inferno"};
    for (const StageSetting& s : kStages) {
        SCOPED_TRACE(s.stage);
        Tilemap map;
        ASSERT_TRUE(parseMap(readText(std::string("maps/") + s.stage + ".lua"), map));
        for (const auto& [name, layer] : map.layers) {
            if (layer.type != Tilemap::Layer::TileLayer || name == "Collision" ||
                seeThrough.count(name))
                continue;
            SCOPED_TRACE(name);
            EXPECT_EQ(layer.opacity, 1.0f);
            EXPECT_EQ(layer.getColor("color", 0xFFFFFFFFu) >> 24, 0xFFu);
        }
    }
}

TEST_F(StageArt, EachSettingsTilesetHasTwelveTexturedTilesAndIsNotFlat) {
    for (const StageSetting& s : kStages) {
        SCOPED_TRACE(s.setting);
        Picture pic;
        ASSERT_TRUE(decode(std::string("maps/") + s.setting + ".png", pic));
        ASSERT_EQ(pic.width % 16, 0);
        ASSERT_EQ(pic.height % 16, 0);
        int textured = 0;
        std::map<std::uint32_t, int> counts;
        int opaqueTotal = 0;
        for (int ty = 0; ty < pic.height / 16; ++ty)
            for (int tx = 0; tx < pic.width / 16; ++tx) {
                std::set<std::uint32_t> colours;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        const std::uint32_t c = pic.at(tx * 16 + x, ty * 16 + y);
                        if ((c >> 24) == 0)
                            continue;
                        colours.insert(c);
                        ++counts[c];
                        ++opaqueTotal;
                    }
                // A drawn tile: texture, shading and a rim need more than a fill and a border.
                textured += colours.size() >= 6;
            }
        EXPECT_GE(textured, 12);
        ASSERT_GT(opaqueTotal, 0);
        int most = 0;
        for (const auto& [colour, n] : counts)
            most = std::max(most, n);
        EXPECT_LT(most * 10, opaqueTotal) << "one colour fills a tenth of the tileset";
    }
}

// ---------------------------------------------------------------------------------------------
// Edges chosen by the generator, checked on a stage of our own in a copy of the assets

class EdgeChoice : public qtest::FsTest {
protected:
    std::string contentDir() const override { return ""; }
};

TEST_F(EdgeChoice, TerrainGivenByBaseNameTakesTheVariantItsNeighboursCallFor) {
    const fs::path assets = dataHome / "assets";
    const fs::path out = dataHome / "content";
    fs::copy(QORVA_ASSETS_DIR, assets, fs::copy_options::recursive);
    // "Auto" names base tiles only; "Expected" names, cell by cell, the variant it must become:
    // open sides face cells without terrain; the map's border and non-terrain neighbours (the
    // crate) differ: the border closes a side, the crate opens it.
    std::ofstream(assets / "maps" / "zz_edges.stage") << R"(map 8 6
tileset site
legend . empty
legend # site:ground
legend g site:grass
legend = site:metal
legend x site:crate
layer tiles Auto
grid
........
.====...
........
..x.....
gggggg..
######..
end
layer tiles Expected
legend a site:metal~tbl
legend b site:metal~tb
legend c site:metal~trb
legend e site:grass~t
legend f site:grass~tr
legend h site:ground~r
grid
........
.abbc...
........
..x.....
eeeeef..
#####h..
end
layer tiles Named
legend a site:ground~tl
legend b site:ground/h
grid
ab......
........
........
........
........
........
end
)";
    contenttest::seedRenderedMusic(out);
    ASSERT_EQ(contenttest::runGenerator(assets, out), 0);
    Tilemap map;
    ASSERT_TRUE(parseMap(
        contenttest::slurp(fs::path(out.string() + "-staging") / "maps" / "zz_edges.lua"), map));
    const Tilemap::Layer* automatic = map.findLayer("Auto");
    const Tilemap::Layer* expected = map.findLayer("Expected");
    const Tilemap::Layer* named = map.findLayer("Named");
    ASSERT_TRUE(automatic && expected && named);
    ASSERT_EQ(automatic->gids.size(), 48u);
    ASSERT_EQ(expected->gids.size(), 48u);
    for (std::size_t i = 0; i < 48; ++i)
        EXPECT_EQ(automatic->gids[i], expected->gids[i]) << "cell " << i % 8 << "," << i / 8;
    // Edge variants follow their base tile by the mask of their open sides (top 1, right 2,
    // bottom 4, left 8), the other inner pictures after the sixteen edge variants.
    const std::uint32_t ground = expected->gids[5 * 8 + 5] - 2;
    for (int c = 0; c < 5; ++c) {
        const std::uint32_t inner = automatic->gids[static_cast<std::size_t>(5 * 8 + c)];
        EXPECT_TRUE(inner == ground || inner == ground + 16 || inner == ground + 17) << c;
    }
    // Variants named outright and flipped tiles are kept as written.
    EXPECT_EQ(named->gids[0], ground + 1 + 8);
    EXPECT_EQ(named->gids[1], ground | Tilemap::FlipHorizontalBit);
}

} // namespace
