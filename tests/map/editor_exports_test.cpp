// Hand-written map-editor exports in the shapes the editor writes, one variation each: the data
// encodings and compressions, groups, Lua comments, exponents and string escapes. Each either
// loads the right cells or fails with a line that names the map, the layer and what it lacks.
#include "map/tilemap.h"
#include "tests/map/map_support.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QORVA_TEST_DATA_DIR) + "/maps/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The cells every loadable fixture's "Main" layer holds: 4 x 2, one tile flipped.
const std::vector<std::uint32_t> kCells = {1, 2, 0, 3, 0x80000001u, 0, 0, 2};

TEST(EditorExports, EveryDataEncodingGivesTheSameCells) {
    for (const char* name : {"lua_encoding.lua", "zlib.lua", "gzip.lua", "lexical.lua"}) {
        maptest::quietLog();
        Tilemap map;
        ASSERT_TRUE(map.parse(fixture(name), name)) << name << "\n"
                                                    << Log::instance()->history.size();
        ASSERT_NE(map.findLayer("Main"), nullptr) << name;
        EXPECT_EQ(map.findLayer("Main")->gids, kCells) << name;
        EXPECT_EQ(map.width, 4) << name;
        EXPECT_EQ(map.height, 2) << name;
    }
}

TEST(EditorExports, UnsupportedDataFailsNamingTheMapTheLayerAndWhat) {
    struct Case {
        const char* file;
        const char* says;
    };
    for (const Case& c : {Case{"zstd.lua", "layer \"Main\": data compressed with \"zstd\""},
                          Case{"infinite.lua", "layer \"Main\": the chunks of an infinite map"},
                          Case{"unknown_kind.lua", "layer \"Odd\": the layer type \"hexlayer\""}}) {
        maptest::quietLog();
        Tilemap map;
        EXPECT_FALSE(map.parse(fixture(c.file), std::string("maps/") + c.file)) << c.file;
        EXPECT_FALSE(map.valid);
        EXPECT_TRUE(map.layers.empty());
        EXPECT_TRUE(qtest::logContains(std::string("Map error: maps/") + c.file + ": " + c.says))
            << c.file;
    }
}

TEST(EditorExports, DamagedOrOversizedCompressedDataFails) {
    std::string text = fixture("zlib.lua");
    const std::size_t at = text.find("data = \"") + 8;
    text.replace(at, 4, "////"); // no zlib header
    maptest::quietLog();
    Tilemap damaged;
    EXPECT_FALSE(damaged.parse(text, "maps/zlib.lua"));
    EXPECT_TRUE(qtest::logContains("layer \"Main\": damaged zlib data"));

    // The same eight cells claimed by a map of two cells: more than the layer may hold.
    std::string small = fixture("zlib.lua");
    small.replace(small.find("width = 4"), 9, "width = 1");
    maptest::quietLog();
    Tilemap tooMuch;
    EXPECT_FALSE(tooMuch.parse(small));
}

TEST(EditorExports, GroupChildrenAreReachableWithTheGroupsPlacement) {
    maptest::quietLog();
    Tilemap map;
    ASSERT_TRUE(map.parse(fixture("groups.lua"), "maps/groups.lua"));
    // The group, its tile layer (whose name the later top-level layer also takes), the inner
    // group and its image layer.
    ASSERT_NE(map.findLayer("Scenery"), nullptr);
    EXPECT_EQ(map.findLayer("Scenery")->type, Tilemap::Layer::Group);
    const Tilemap::Layer* inGroup = map.findLayer("Main");
    ASSERT_NE(inGroup, nullptr);
    EXPECT_EQ(inGroup->gids, kCells);
    EXPECT_EQ(inGroup->offsetx, 8);
    EXPECT_EQ(inGroup->offsety, -4);
    EXPECT_FLOAT_EQ(inGroup->opacity, 0.5f);
    const Tilemap::Layer* later = map.findLayer("Main#2");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->gids, std::vector<std::uint32_t>(8, 2u));
    EXPECT_TRUE(qtest::logContains("maps/groups.lua: two layers are named \"Main\""));
    const Tilemap::Layer* sky = map.findLayer("Sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->type, Tilemap::Layer::ImageLayer);
    EXPECT_EQ(sky->image, "sky.png");
    EXPECT_EQ(sky->offsetx, 10);
    EXPECT_EQ(sky->offsety, -2);
    EXPECT_FALSE(sky->visible); // its group "Far" is hidden
}

TEST(EditorExports, CommentsExponentsAndEscapesReadAsLuaReadsThem) {
    maptest::quietLog();
    Tilemap map;
    ASSERT_TRUE(map.parse(fixture("lexical.lua")));
    EXPECT_EQ(map.width, 4);  // not the 99 of the comment line
    EXPECT_EQ(map.height, 2); // not the 77 of the long comment
    EXPECT_FLOAT_EQ(map.getFloat("scale", 1.0f), 1.77636e-15f);
    EXPECT_FLOAT_EQ(map.getFloat("big", 0.0f), 2500.0f);
    EXPECT_EQ(map.getString("quote", ""), "say \"hi\"");
    EXPECT_EQ(map.getString("lines", ""), "one\ntwo\tend\\");
    EXPECT_EQ(map.getString("bytes", ""), "AB\xC3\xA9");
}

// Bodies as a caller may hand them over; those with an escape Lua refuses are flagged, with
// the text decoded as far as it goes.
TEST(EditorExports, LuaStringEscapes) {
    struct Case {
        const char* body;
        std::string text;
        bool valid;
    };
    for (const Case& c : {
             Case{R"(plain)", "plain", true},
             Case{R"(a\"b)", "a\"b", true},
             Case{R"(\\n)", "\\n", true},
             Case{R"(\a\b\f\v\r)", "\a\b\f\v\r", true},
             Case{R"(\0651)", "A1", true},
             Case{R"(\x4a)", "J", true},
             Case{R"(\u{1F600})", "\xF0\x9F\x98\x80", true},
             Case{R"(\u{110000})", "\xF4\x90\x80\x80", true},
             Case{R"(\u{7FFFFFFF})", "\xFD\xBF\xBF\xBF\xBF\xBF", true},
             Case{R"(\u{000000041})", "A", true},
             Case{"a\\z   \n  b", "ab", true},
             Case{"a\\\r\nb", "a\nb", true},
             Case{"a\\\n\rb", "a\nb", true},
             Case{R"(\x4)", "x4", false},
             Case{R"(\u{80000000}.)", "\\u{80000000}.", false},
             Case{R"(\u{41)", "u{41", false},
             Case{R"(\u{})", "u{}", false},
             Case{R"(\q)", "q", false},
             Case{R"(\300)", ",", false},
         }) {
        bool valid = !c.valid;
        EXPECT_EQ(decodeLuaString(c.body, &valid), c.text) << c.body;
        EXPECT_EQ(valid, c.valid) << c.body;
    }
}

// Memory follows the input: a short text cannot make the reader fill many large layers.
TEST(EditorExports, ManyLargeLayersWithoutDataCostNothingAndDataIsCappedOverTheMap) {
    std::string layers;
    for (int i = 0; i < 40; ++i)
        layers += "{ name = \"L" + std::to_string(i) + "\", type = \"tilelayer\" },";
    const std::string header = "return { width = 4096, height = 4096, tilewidth = 16, "
                               "tileheight = 16, layers = { ";
    Tilemap empty;
    ASSERT_TRUE(empty.parse(header + layers + "} }"));
    for (const auto& [name, layer] : empty.layers)
        EXPECT_TRUE(layer.gids.empty()) << name;

    // Two layers of one gid each would be padded to two whole maps: over the cap.
    maptest::quietLog();
    Tilemap padded;
    EXPECT_FALSE(padded.parse(header + "{ name = \"A\", data = \"AQAAAA==\" }, "
                                       "{ name = \"B\", data = \"AQAAAA==\" } } }",
                              "maps/big.lua"));
    EXPECT_TRUE(qtest::logContains("maps/big.lua: layer \"B\": more cells than a whole map"));
}

} // namespace
