/*
 * Checks how Tilemap reads the Lua text of a map, from its header down to packed layer data, and
 * how it refuses what it cannot read. A typical case builds a map's text, hands it to parse and
 * then looks at the fields of the Tilemap or at the lines the log kept; the fixture tests read the
 * generated stage instead. The log is shared by them all, so a test that looks for a message
 * empties it first. The later helpers make compressed streams with zlib and write them as base64,
 * so that a test can cut or change them at a known byte. The last test goes through the content
 * manager with files on disk.
 */
#include "engine/content.h"
#include "map/tilemap.h"
#include "tests/map/map_support.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A small well-formed map to build variants from.
std::string smallMap(const std::string& layers, const std::string& extra = "") {
    // Where `extra` stands matters for the tests of repeated keys: it comes after the four sizes,
    // so a width given in it is the later one, and before the tilesets and layers, so a list given
    // in it is the earlier one. It has to end in a comma, and `layers` has to be a run of table
    // entries. The map has 4 x 2 = 8 cells, the length that short layer data is filled to.
    return "return {\n  width = 4,\n  height = 2,\n  tilewidth = 16,\n  tileheight = 16,\n" +
           extra +
           "  tilesets = {\n    { name = \"t\", firstgid = 1, columns = 2, image = \"t.png\" }\n"
           "  },\n  layers = {\n" +
           layers + "  }\n}\n";
}

// ---------------------------------------------------------------------------------------------
// The generated test stage

class TestStage : public qtest::FsTest {
protected:
    // The base class goes first because testStageText asks PhysicsFS for its state, and takes the
    // staged file when PhysicsFS is not ready or does not hold the map. A fatal failure in here
    // keeps the test's body from running, so the tests below can count on a map that was parsed.
    void SetUp() override {
        qtest::FsTest::SetUp();
        text = maptest::testStageText();
        // The text is empty when neither source could be opened, so this tells a stage that was
        // not built from one that was misread.
        ASSERT_FALSE(text.empty()) << "the test stage was not generated";
        ASSERT_TRUE(map.parse(text));
    }

    // Looks a layer up for a test that wants to read on without checking a pointer. A name that is
    // not found is recorded as a failure, and the caller gets a default layer, so a chain such as
    // layer("Triggers").objects does not go through null.
    const Tilemap::Layer& layer(const char* name) {
        const Tilemap::Layer* l = map.findLayer(name);
        EXPECT_NE(l, nullptr) << name;
        // Static because a reference to it is returned; a local one would be gone when the caller
        // reads it.
        static const Tilemap::Layer none;
        return l ? *l : none;
    }
    // Cells are stored row after row, so column 4 of row 10 in the stage, 48 wide, is index 10 *
    // 48 + 4 = 484. The value comes back as stored, with its flip bits still set. Reading past the
    // layer's cells throws from at(), which GoogleTest reports as a failure of the test.
    std::uint32_t cell(const char* layerName, int column, int row) {
        return layer(layerName).gids.at(static_cast<std::size_t>(row * map.width + column));
    }

    // Kept beside the parsed map because the DamagedMaps tests cut this text or put characters
    // into it.
    std::string text;
    // GoogleTest makes a new fixture object for each test, so a value that a getter caches in here
    // does not reach the next test.
    Tilemap map;
};

// The constructor gets an open handle, which the test closes afterwards, so the constructor must
// leave it open. What it read is compared with the fixture's map, parsed from the same stage as
// text.
TEST_F(TestStage, LoadsThroughTheFileConstructor) {
    // The fixture may have read the staging folder, and then PhysicsFS has no file to open here.
    // That is a skip and not a failure.
    if (!PHYSFS_exists("maps/teststage.lua"))
        GTEST_SKIP() << "the maps archive is not packed yet";
    PHYSFS_File* file = PHYSFS_openRead("maps/teststage.lua");
    ASSERT_NE(file, nullptr);
    Tilemap fromFile(file);
    PHYSFS_close(file);
    EXPECT_TRUE(fromFile.valid);
    EXPECT_EQ(fromFile.layers.size(), map.layers.size());
}

// Compares the plain fields of the map with what the stage's generator wrote into them.
TEST_F(TestStage, Header) {
    EXPECT_TRUE(map.valid);
    EXPECT_EQ(map.version, "1.10");
    EXPECT_EQ(map.luaversion, "5.1");
    EXPECT_EQ(map.tiledversion, "1.10.2");
    EXPECT_EQ(map.renderorder, "right-down");
    EXPECT_EQ(map.orientation, 0);
    EXPECT_EQ(map.width, 48);
    EXPECT_EQ(map.height, 20);
    EXPECT_EQ(map.tilewidth, 16);
    EXPECT_EQ(map.tileheight, 16);
    // Both counters are one past what the stage holds: 11 layers, as the test of the layer names
    // lists them, and 11 objects, which are 5 in Entities, 3 in Triggers and 3 in Camera. A layer
    // or object added to the stage moves them.
    EXPECT_EQ(map.nextlayerid, 12);
    EXPECT_EQ(map.nextobjectid, 12);
    EXPECT_EQ(map.time, 0.0);
    EXPECT_EQ(map.cameraRight, 0.0f);
}

// The defaults handed to the getters differ from the values expected, so a property that was lost
// shows up as a failure: "damage" would give 0 instead of 1, and "secret" would give false.
TEST_F(TestStage, MapPropertiesOfEveryType) {
    EXPECT_EQ(map.getInt("damage", 0), 1);
    EXPECT_EQ(map.getString("title"), "Test stage");
    EXPECT_FLOAT_EQ(map.getFloat("gravity", 0.0f), -9.5f);
    EXPECT_TRUE(map.getBool("secret", false));
    // The eight digits of a colour are kept in the order written, with alpha in the top byte: 0x80
    // for alpha, then 0x10, 0x20 and 0x30 for red, green and blue.
    EXPECT_EQ(map.getColor("fog", 0), 0x80102030u);
    EXPECT_EQ(map.getString("music"), "music/test.wav");
    const int checkpointId = map.getInt("start", -1);
    const auto& triggers = layer("Triggers").objects;
    ASSERT_FALSE(triggers.empty());
    EXPECT_EQ(checkpointId, triggers[0].id); // an object property holds the object's id
}

// A tile's number in a layer is its number in the tileset plus the set's firstgid. The second set
// starts at 21, so gids 1 to 20 belong to "world" and gid 21 is tile 0 of "collision".
TEST_F(TestStage, Tilesets) {
    // Fatal, because both entries are indexed below.
    ASSERT_EQ(map.tilesets.size(), 2u);
    const Tilemap::Tileset& world = map.tilesets[0];
    EXPECT_EQ(world.name, "world");
    EXPECT_EQ(world.firstgid, 1);
    EXPECT_EQ(world.image, "world.png");
    EXPECT_EQ(world.columns, 8);
    EXPECT_EQ(world.getString("theme"), "test");
    ASSERT_EQ(world.tileAnimations.size(), 2u);
    // Animations are keyed by the tile's number inside its set, not by gid. The cell of water that
    // the test of the cells reads holds gid 5, which is tile 5 - 1 = 4 here.
    const auto& water = world.tileAnimations.at(4);
    ASSERT_EQ(water.frames.size(), 4u);
    EXPECT_EQ(water.frames[3].tileId, 7);
    EXPECT_EQ(water.frames[3].duration, 150);
    EXPECT_EQ(world.tileAnimations.at(11).frames.size(), 2u);

    const Tilemap::Tileset& collision = map.tilesets[1];
    EXPECT_EQ(collision.name, "collision");
    EXPECT_EQ(collision.firstgid, 21);
    EXPECT_EQ(collision.image, "collision.png");
}

// Walking map.layers gives the names in sorted order, whatever order the file has them in. Code
// that needs the file's order cannot take it from this walk.
TEST_F(TestStage, LayersInNameOrderWithTheirKinds) {
    std::vector<std::string> names;
    for (const auto& [name, l] : map.layers)
        names.push_back(name);
    // The group "Props" is listed among the others, as a layer of its own.
    EXPECT_EQ(names, (std::vector<std::string>{"Backdrop", "Background", "Camera", "Clouds",
                                               "Collision", "Entities", "Foreground", "Hidden",
                                               "Main", "Props", "Triggers"}));
    struct Expect {
        const char* name;
        int type;
        bool visible;
    };
    // One layer for each of the four kinds, and "Hidden" as a second tile layer, to show that a
    // layer turned off is still read and listed.
    for (const Expect& e : {Expect{"Backdrop", Tilemap::Layer::ImageLayer, true},
                            Expect{"Main", Tilemap::Layer::TileLayer, true},
                            Expect{"Hidden", Tilemap::Layer::TileLayer, false},
                            Expect{"Entities", Tilemap::Layer::ObjectGroup, true},
                            Expect{"Props", Tilemap::Layer::Group, true}}) {
        EXPECT_EQ(layer(e.name).type, e.type) << e.name;
        EXPECT_EQ(layer(e.name).visible, e.visible) << e.name;
    }
    const auto& backdrop = layer("Backdrop");
    EXPECT_EQ(backdrop.image, "sky.png");
    EXPECT_EQ(backdrop.offsetx, 200);
    EXPECT_EQ(backdrop.offsety, 112);
    // A default of 1 is asked for so that the stored 0 can be told from a property that is
    // missing.
    EXPECT_EQ(backdrop.getFloat("parallax_x", 1.0f), 0.0f);
    EXPECT_EQ(backdrop.getInt("depth", 0), 100);
    // A picture layer has no cells, so code that indexes gids has to look at the layer's type or
    // at the length first.
    EXPECT_TRUE(backdrop.gids.empty());

    const auto& background = layer("Background");
    EXPECT_FLOAT_EQ(background.getFloat("parallax_x", 1.0f), 0.5f);
    EXPECT_EQ(background.getColor("color", 0), 0xFFE0E0FFu);
    const auto& clouds = layer("Clouds");
    EXPECT_FLOAT_EQ(clouds.opacity, 0.5f);
    EXPECT_FLOAT_EQ(clouds.getFloat("scroll_x", 0.0f), 32.0f);
    EXPECT_TRUE(clouds.getBool("repeat", false));
    EXPECT_EQ(layer("Foreground").getInt("depth", 0), -5);
    EXPECT_EQ(layer("Main").width, 48);
    EXPECT_EQ(layer("Main").height, 20);
}

// Reads single cells at places the stage fixes, to show that the base64 text decodes to the right
// numbers at the right index and that the flip bits survive.
TEST_F(TestStage, Base64CellsAndTileFlags) {
    // Each of these layers covers the whole map: 48 * 20 = 960 cells.
    for (const char* name : {"Main", "Foreground", "Background", "Clouds", "Hidden", "Collision"})
        EXPECT_EQ(layer(name).gids.size(), 48u * 20u) << name;
    const std::uint32_t marker = 9; // world tile 8
    EXPECT_EQ(cell("Main", 4, 10), marker);
    // A flip is a high bit set on the gid itself. The same tile 9 therefore gives four different
    // cell values here, and comparing a raw cell with a plain gid fails for a flipped tile.
    EXPECT_EQ(cell("Main", 6, 10), marker | Tilemap::FlipHorizontalBit);
    EXPECT_EQ(cell("Main", 8, 10), marker | Tilemap::FlipVerticalBit);
    EXPECT_EQ(cell("Main", 10, 10), marker | Tilemap::FlipHorizontalBit | Tilemap::FlipVerticalBit);
    EXPECT_EQ(cell("Main", 20, 8), 17u);       // red
    EXPECT_EQ(cell("Foreground", 20, 8), 18u); // green
    EXPECT_EQ(cell("Background", 30, 4), 19u); // blue
    EXPECT_EQ(cell("Main", 12, 16), 5u);       // animated water
    EXPECT_EQ(cell("Main", 0, 0), 0u);
    // The last cell of the layer, index 19 * 48 + 47 = 959, so a layer that came out shifted or
    // short fails here.
    EXPECT_EQ(cell("Main", 47, 19), 1u); // ground
}

// The stage sets out one sample of each collision type along row 12, in every second column: type
// 0 stands in column 2 and type 16 in column 34.
TEST_F(TestStage, EveryCollisionType) {
    for (int type = 0; type <= 16; ++type) {
        const std::uint32_t gid = cell("Collision", 2 + 2 * type, 12);
        // Finds the set a gid belongs to by its number. The 17 samples have the gids 21 to 37 and
        // all have to land in the second set.
        const Tilemap::Tileset* set = map.tilesetFor(gid);
        ASSERT_NE(set, nullptr) << type;
        EXPECT_EQ(set->name, "collision");
        // The number inside the set is the collision type itself, so the order of the tiles in the
        // collision set must not change. The gid is made signed first, as firstgid is an int.
        EXPECT_EQ(static_cast<int>(gid) - set->firstgid, type);
    }
    // The subtraction is unsigned: an empty cell would wrap round to a huge number and fail the
    // comparison, not pass as a type.
    EXPECT_EQ(cell("Collision", 0, 17) - 21, 1u);  // solid ground
    EXPECT_EQ(cell("Collision", 12, 16) - 21, 8u); // water
    EXPECT_EQ(cell("Collision", 1, 12), 0u);       // empty between the samples
}

// Walks the object groups of the stage: the four shapes, whole and fractional numbers, and a
// property of each type on one object.
TEST_F(TestStage, ObjectsShapesPositionsAndProperties) {
    const auto& entities = layer("Entities").objects;
    // Fatal, because the entries up to index 4 are read below.
    ASSERT_EQ(entities.size(), 5u);
    const Tilemap::MapObject& runner = entities[0];
    EXPECT_EQ(runner.name, "Runner");
    EXPECT_EQ(runner.type, "Enemy");
    EXPECT_EQ(runner.shape, Tilemap::MapObject::Rectangle);
    EXPECT_EQ(runner.id, 1);
    // An object's position and size are whole numbers; ObjectNumbers below shows a fraction being
    // cut off.
    EXPECT_EQ(runner.x, 320);
    EXPECT_EQ(runner.y, 240);
    EXPECT_EQ(runner.width, 16);
    EXPECT_EQ(runner.height, 32);
    EXPECT_TRUE(runner.visible);
    EXPECT_EQ(runner.getString("direction"), "left");
    EXPECT_EQ(runner.getInt("hp", 0), 3);
    EXPECT_EQ(runner.getInt("offset", 0), -4);
    EXPECT_FLOAT_EQ(runner.getFloat("speed", 0.0f), 1.5f);
    EXPECT_FLOAT_EQ(runner.getFloat("drift", 0.0f), -0.25f);
    EXPECT_TRUE(runner.getBool("armored", false));
    // The default is true here and false a line above, so neither answer can come from the
    // default.
    EXPECT_FALSE(runner.getBool("passive", true));
    EXPECT_EQ(runner.getColor("tint", 0), 0x80FF0000u);
    EXPECT_EQ(runner.getString("sprite"), "sprites/runner");
    // A property that points at another object holds that object's id, so whoever follows it has
    // to look the id up among the objects.
    EXPECT_EQ(runner.getInt("partner", 0), entities[1].id);
    // The one name that the object does not have: the caller's default comes back.
    EXPECT_EQ(runner.getInt("missing", 77), 77);

    EXPECT_EQ(entities[1].shape, Tilemap::MapObject::PointShape);
    EXPECT_EQ(entities[1].x, 80);
    EXPECT_EQ(entities[1].y, 224);
    EXPECT_EQ(entities[2].shape, Tilemap::MapObject::Ellipse);
    EXPECT_FLOAT_EQ(entities[2].rotation, 45.0f);
    const Tilemap::MapObject& spikes = entities[3];
    EXPECT_EQ(spikes.shape, Tilemap::MapObject::Polygon);
    // The points of a polygon are floats and may be negative or fractional, unlike the object's
    // own position.
    ASSERT_EQ(spikes.polygon.size(), 4u);
    EXPECT_FLOAT_EQ(spikes.polygon[1].x, 16.0f);
    EXPECT_FLOAT_EQ(spikes.polygon[1].y, -8.0f);
    EXPECT_FLOAT_EQ(spikes.polygon[3].y, 8.5f);
    EXPECT_FALSE(entities[4].visible);

    const auto& triggers = layer("Triggers").objects;
    ASSERT_EQ(triggers.size(), 3u);
    EXPECT_EQ(triggers[0].getInt("index", -1), 1);
    EXPECT_EQ(triggers[0].getString("spawn", "x"), "stand");
    EXPECT_TRUE(triggers[0].getBool("show_graphic", false));
    EXPECT_EQ(triggers[1].getInt("priority", 0), 2);
    EXPECT_EQ(triggers[2].name, "Exit");
    EXPECT_EQ(layer("Camera").objects.size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Reading rules

TEST(MapReader, LaterLayerOfATakenNameIsKeptUnderANumberedName) {
    // Emptied first, so that the message looked for below can only come from this parse.
    maptest::quietLog();
    Tilemap map;
    // A layer without a type is accepted, and the differing ids tell afterwards which of the three
    // became which name.
    ASSERT_TRUE(map.parse(smallMap("    { name = \"Wall\", type = \"objectgroup\" },\n"
                                   "    { name = \"Background\", id = 1 },\n"
                                   "    { name = \"Background\", id = 2 },\n"
                                   "    { name = \"Background\", id = 3 }\n"),
                          "maps/dup.lua"));
    ASSERT_EQ(map.layers.size(), 4u);
    // The first layer keeps the plain name, so a lookup by name finds the same layer as if the
    // later two were not there.
    EXPECT_EQ(map.findLayer("Background")->id, 1);
    EXPECT_EQ(map.findLayer("Background#2")->id, 2);
    // The new name is written into the layer itself too, so its name and the key it is found under
    // agree.
    EXPECT_EQ(map.findLayer("Background#3")->name, "Background#3");
    EXPECT_TRUE(qtest::logContains("maps/dup.lua: two layers are named \"Background\""));
}

// A name a layer already carries is passed over: the lowest free number is taken, and a later
// layer of that name is numbered in turn.
TEST(MapReader, NumberedNamesSkipTheNamesTaken) {
    maptest::quietLog();
    Tilemap map;
    // Traced by id: 1 takes "A" and 2 takes "A#3". 3 finds "A" taken and gets "A#2". 4 passes over
    // #2 and #3 and gets "A#4". 5 asks for "A#2", which 3 now holds, and becomes "A#2#2". 6 passes
    // over #2 to #4 and gets "A#5". A name made up earlier thus counts as taken for a layer that
    // has it in the file.
    ASSERT_TRUE(map.parse(smallMap("    { name = \"A\", id = 1 }, { name = \"A#3\", id = 2 },\n"
                                   "    { name = \"A\", id = 3 }, { name = \"A\", id = 4 },\n"
                                   "    { name = \"A#2\", id = 5 }, { name = \"A\", id = 6 }\n")));
    std::vector<std::pair<std::string, int>> names;
    // The walk is in name order, so the list expected below is sorted by name and not by id.
    for (const auto& [name, layer] : map.layers)
        names.emplace_back(name, layer.id);
    EXPECT_EQ(names, (std::vector<std::pair<std::string, int>>{
                         {"A", 1}, {"A#2", 3}, {"A#2#2", 5}, {"A#3", 2}, {"A#4", 4}, {"A#5", 6}}));
}

// Reads one whole-number field written in many ways. The object's x stands for the whole-number
// fields, with y behind it as a check.
TEST(MapReader, ObjectNumbers) {
    struct Case {
        const char* written;
        int value;
    };
    // A leading zero does not mean octal, so 010 is 10. The hexadecimal fraction -0x.8p5 is half
    // of 32, negated: -16. Cutting goes toward zero, so -1.9 gives -1 and not -2. The minus may
    // stand apart from its number, with a blank or even a comment between. Nil leaves x at its
    // default, 0.
    for (const Case& c :
         {Case{"12.75", 12}, Case{"-8", -8}, Case{"010", 10}, Case{"0x10", 16}, Case{"0X1f", 31},
          Case{"-0x.8p5", -16}, Case{"-1.9", -1}, Case{"- 5", -5}, Case{"- --[[c]] 7", -7},
          Case{"nil", 0}, Case{"-0x7FFFFFFF", -2147483647}}) {
        Tilemap map;
        ASSERT_TRUE(
            map.parse(smallMap("    { name = \"E\", type = \"objectgroup\", objects = {\n"
                               "      { x = " +
                               std::string(c.written) + ", y = 3, shape = \"point\" } } }\n")))
            << c.written;
        const auto& o = map.findLayer("E")->objects.at(0);
        EXPECT_EQ(o.x, c.value) << c.written;
        // Shows that the reader stopped exactly at the end of x: a number read too short or too
        // long would spoil the field after it.
        EXPECT_EQ(o.y, 3) << c.written;
        EXPECT_EQ(o.shape, Tilemap::MapObject::PointShape);
    }
}

// The first object gives no shape and the second a word that is no shape; both load as rectangles,
// and the unknown word is not a fault. Neither gives an id, and -1 stands for that.
TEST(MapReader, ObjectWithoutShapeIsARectangle) {
    Tilemap map;
    ASSERT_TRUE(map.parse(smallMap("    { name = \"E\", type = \"objectgroup\", objects = {\n"
                                   "      { name = \"a\" }, { shape = \"star\" } } }\n")));
    for (const auto& o : map.findLayer("E")->objects) {
        EXPECT_EQ(o.shape, Tilemap::MapObject::Rectangle);
        EXPECT_EQ(o.id, -1);
    }
}

// The number getters read the text as Lua's tonumber reads it (every numeral form, blanks
// around, a sign, nothing else); an integer read cuts toward zero. Each row was checked against
// Lua 5.4.
TEST(MapReader, PropertyGetters) {
    // One property value and what the three getters make of it. An asInt of 99 or an asFloat of
    // 9.5 means that the getter fell back on its default.
    struct Case {
        const char* value; // as written in the file
        int asInt;
        float asFloat;
        bool asBool;
    };
    // Defaults passed below: int 99, float 9.5, bool true.
    for (const Case& c : {
             // The bool getter differs from the other two: a value that is present but is not the
             // word true gives false, even for "True" or 5, and the default of true does not come
             // back. The numeric getters give the default for text that is no number as a whole,
             // such as " 12abc". The range is checked per type: 99999999999 is too big for an int,
             // yet reads as a float. The fraction is cut before the range is checked, so
             // 0x7FFFFFFF.8p0 still gives 2147483647.
             Case{"5", 5, 5.0f, false},
             Case{"-4", -4, -4.0f, false},
             Case{"-0.25", 0, -0.25f, false},
             Case{"- 2.5", -2, -2.5f, false},
             Case{"true", 99, 9.5f, true},
             Case{"\"True\"", 99, 9.5f, false},
             Case{"\"abc\"", 99, 9.5f, false},
             Case{"\" 12abc\"", 99, 9.5f, false},
             Case{"\"\"", 99, 9.5f, false},
             Case{"\"99999999999\"", 99, 99999999999.0f, false},
             Case{"\"1e3\"", 1000, 1000.0f, false},
             Case{"\"+7\"", 7, 7.0f, false},
             Case{"\"-\"", 99, 9.5f, false},
             Case{"\"1e999\"", 99, 9.5f, false},
             Case{"0x10", 16, 16.0f, false},
             Case{"0x3", 3, 3.0f, false},
             Case{"-0x10", -16, -16.0f, false},
             Case{"0x1p4", 16, 16.0f, false},
             Case{"2.5e1", 25, 25.0f, false},
             Case{"1e3", 1000, 1000.0f, false},
             Case{"1e-05", 0, 1e-05f, false},
             Case{"1.77636e-15", 0, 1.77636e-15f, false},
             Case{".5", 0, 0.5f, false},
             Case{"3.", 3, 3.0f, false},
             Case{"\" 0x10\\t\"", 16, 16.0f, false},
             Case{"\"0x\"", 99, 9.5f, false},
             Case{"\"inf\"", 99, 9.5f, false},
             Case{"\"nan\"", 99, 9.5f, false},
             Case{"\"1 2\"", 99, 9.5f, false},
             Case{"2147483647", 2147483647, 2147483647.0f, false},
             Case{"-2147483648", -2147483647 - 1, -2147483648.0f, false},
             Case{"2147483648", 99, 2147483648.0f, false},
             Case{"0x7FFFFFFF.8p0", 2147483647, 2147483647.5f, false},
         }) {
        Tilemap map;
        // The value goes in without added quotes, so a row decides by its own quotes whether the
        // map holds a number, a boolean or a string.
        ASSERT_TRUE(
            map.parse(smallMap("", std::string("  properties = { [\"p\"] = ") + c.value + " },\n")))
            << c.value;
        // Each getter converts afresh when another type was cached before it.
        EXPECT_EQ(map.getInt("p", 99), c.asInt) << c.value;
        // Text that overflows even a float, such as 1e999, gives the default and not infinity.
        EXPECT_FLOAT_EQ(map.getFloat("p", 9.5f), c.asFloat) << c.value;
        EXPECT_EQ(map.getBool("p", true), c.asBool) << c.value;
        // Asked a second time, now after a bool: the int has to come from the value as written,
        // not from the bool that was worked out last.
        EXPECT_EQ(map.getInt("p", 99), c.asInt) << c.value;
    }
}

// A number that does not fit the type asked gives the default, and the log names the property.
TEST(MapReader, GettersLogANumberThatDoesNotFit) {
    // The log has to be empty before the first read, as the message comes from the getter and not
    // from the parse.
    maptest::quietLog();
    Tilemap map;
    // 1e10 is past the largest int but well inside a float, while 1e39 is past the largest float
    // too, about 3.4e38. The map itself loads, because a property is kept as written until it is
    // asked for.
    ASSERT_TRUE(
        map.parse(smallMap("", "  properties = { [\"big\"] = 1e10, [\"huge\"] = 1e39 },\n")));
    EXPECT_EQ(map.getInt("big", 7), 7);
    EXPECT_TRUE(qtest::logContains("the property \"big\" = 1e10 does not fit an integer"));
    // Logged once, however often it is asked.
    maptest::quietLog();
    // Another default than before: 8 comes back and not the 7 of the first call, so a failed read
    // must not cache the default it gave.
    EXPECT_EQ(map.getInt("big", 8), 8);
    EXPECT_TRUE(Log::instance()->history.empty());
    // The failed int read has left the value whole, and the same property still reads as a float.
    EXPECT_FLOAT_EQ(map.getFloat("big", 7.0f), 1e10f);
    EXPECT_FLOAT_EQ(map.getFloat("huge", 7.0f), 7.0f);
    EXPECT_TRUE(qtest::logContains("the property \"huge\" = 1e39 does not fit a float"));
}

// A property holds one converted value at a time, and its tag says of which type. A getter that
// finds another tag has to convert again; reading the cached bool as an int would give a wrong
// number here.
TEST(MapReader, BoolThenIntConvertsAgain) {
    Tilemap map;
    ASSERT_TRUE(map.parse(smallMap("", "  properties = { [\"n\"] = 5 },\n")));
    EXPECT_FALSE(map.getBool("n", true));
    // 5 is not the word true, so false is what was cached, and not the default.
    EXPECT_EQ(map.properties.at("n").tag, Property::Bool);
    EXPECT_EQ(map.getInt("n", 0), 5);
    // The int has taken the place of the cached bool.
    EXPECT_EQ(map.properties.at("n").tag, Property::Int);
}

// Eight digits are taken as they stand, behind "#" or "0x". Six bare digits get a full alpha, so
// ff0000 gives 0xFFFF0000. Six digits behind "#" give 0xFFFF00FF, which is neither the digits nor
// the default. A character that is no hexadecimal digit gives the caller's default, in either
// length.
TEST(MapReader, ColourGetter) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    for (const Case& c : {Case{"#80ff0000", 0x80FF0000u}, Case{"ff0000", 0xFFFF0000u},
                          Case{"0x80ff0000", 0x80FF0000u}, Case{"#ff0000", 0xFFFF00FFu},
                          Case{"#zz000000", 0x12345678u}, Case{"zz0000", 0x12345678u}}) {
        Tilemap map;
        ASSERT_TRUE(map.parse(
            smallMap("", std::string("  properties = { [\"c\"] = \"") + c.text + "\" },\n")));
        EXPECT_EQ(map.getColor("c", 0x12345678u), c.expected) << c.text;
        EXPECT_EQ(map.getColor("c", 0x12345678u), c.expected) << c.text; // from the cache
    }
}

// Also shows that a key reads the same in brackets and bare. The table under "t" is stepped over
// whole, and the inner x does not turn up as a property.
TEST(MapReader, PropertiesKeepTheLastOfARepeatedKeyAndSkipTables) {
    Tilemap map;
    ASSERT_TRUE(map.parse(smallMap(
        "", "  properties = { [\"a\"] = 1, [\"t\"] = { x = { 1 } }, [\"a\"] = 2, b = 3 },\n")));
    EXPECT_EQ(map.getInt("a", 0), 2);
    // A table is no value a getter could give, so the name is left out and not kept empty.
    EXPECT_FALSE(map.hasProperty("t"));
    EXPECT_EQ(map.getInt("b", 0), 3);
}

// A key given twice: the value given last stands, as in Lua, for every key, in every table; nil
// leaves the key out (the field at its default). Lists and properties used to be merged (a
// leftover "objects" list added a checkpoint, "polygon" twice gave six points) and a second
// "data" was refused.
TEST(MapReader, AKeyGivenTwiceKeepsTheLast) {
    // A whole map's text and the checks on what it loads as. The checks are plain function
    // pointers, so the lambdas below cannot capture anything and get all they need from the map.
    struct Case {
        std::string text;
        void (*check)(const Tilemap&);
    };
    // Puts the entries into the one layer "L" of the small map. They come after its name, so an
    // entry may give the name again.
    const auto layer = [](const std::string& entries) {
        return smallMap("    { name = \"L\", " + entries + " }\n");
    };
    // The same for the one object of an object group; the checks find it as the first object of
    // "L".
    const auto object = [](const std::string& entries) {
        return smallMap("    { name = \"L\", type = \"objectgroup\", objects = { { " + entries +
                        " } } }\n");
    };
    for (const Case& c : {
             Case{smallMap("    { name = \"New\" }\n",
                           "  [\"width\"] = 2, layers = { { name = \"Old\" } },\n"
                           "  tilesets = { { name = \"old\" }, { name = \"old2\" } },\n"),
                  [](const Tilemap& m) {
                      // The 2 follows the 4 that smallMap writes, so it stands. For the lists it
                      // is the other way round: smallMap writes its own after `extra`, so "New"
                      // and "t" replace "Old" and the two older sets.
                      EXPECT_EQ(m.width, 2);
                      EXPECT_EQ(m.layers.size(), 1u);
                      EXPECT_EQ(m.findLayer("Old"), nullptr);
                      // A fatal failure in one of these functions leaves that function only; the
                      // loop goes on with the next case.
                      ASSERT_EQ(m.tilesets.size(), 1u);
                      EXPECT_EQ(m.tilesets[0].name, "t");
                  }},
             Case{"return { width = 4, height = 2, tilewidth = 16, tileheight = 16,\n"
                  "  tilesets = { { name = \"t\", properties = { [\"a\"] = 1 },\n"
                  "    properties = { [\"b\"] = 2 }, tileoffset = { x = 4, y = 2 },\n"
                  "    tileoffset = { x = 1 }, tiles = { { id = 3, animation = {} } },\n"
                  "    tiles = { { id = 4, animation = { { tileid = 1, duration = 10 } },\n"
                  "      animation = { { tileid = 2, duration = 20 }, { tileid = 3 } } } } } } }",
                  [](const Tilemap& m) {
                      // A repeated table replaces the earlier one whole. The second tileoffset
                      // gives no y, so y is 0 again and not the 2 of the first.
                      const Tilemap::Tileset& t = m.tilesets.at(0);
                      EXPECT_FALSE(t.hasProperty("a"));
                      EXPECT_EQ(t.getInt("b", 0), 2);
                      EXPECT_EQ(t.tileOffsetX, 1);
                      EXPECT_EQ(t.tileOffsetY, 0);
                      // Tile 3 was in the first list of tiles and is gone with it. For tile 4 the
                      // second animation stands, whose first frame shows tile 2.
                      ASSERT_EQ(t.tileAnimations.size(), 1u);
                      ASSERT_EQ(t.tileAnimations.at(4).frames.size(), 2u);
                      EXPECT_EQ(t.tileAnimations.at(4).frames[0].tileId, 2);
                  }},
             Case{layer("type = \"objectgroup\",\n"
                        "      objects = { { name = \"Checkpoint\", type = \"Checkpoint\" } },\n"
                        "      objects = { { name = \"Exit\" } }, properties = { [\"a\"] = 1 },\n"
                        "      properties = { [\"b\"] = 2 }"),
                  [](const Tilemap& m) {
                      // The checkpoint of the first objects list must be gone, not merely come
                      // second, since a leftover object would be one more object in the stage.
                      const Tilemap::Layer& l = *m.findLayer("L");
                      ASSERT_EQ(l.objects.size(), 1u);
                      EXPECT_EQ(l.objects[0].name, "Exit");
                      EXPECT_FALSE(l.hasProperty("a"));
                      EXPECT_EQ(l.getInt("b", 0), 2);
                  }},
             Case{object(
                      "shape = \"polygon\", polygon = { { x = 0, y = 0 }, { x = 1, y = 0 },\n"
                      "      { x = 0, y = 1 } }, polygon = { { x = 0, y = 0 }, { x = 2, y = 0 },\n"
                      "      { x = 0, y = 2 } }, properties = { [\"a\"] = 1 },\n"
                      "      properties = { [\"b\"] = 2 }"),
                  [](const Tilemap& m) {
                      // Three points and not six; x = 2 at the second point shows that they are
                      // those of the later list.
                      const Tilemap::MapObject& o = m.findLayer("L")->objects.at(0);
                      ASSERT_EQ(o.polygon.size(), 3u);
                      EXPECT_EQ(o.polygon[1].x, 2.0f);
                      EXPECT_FALSE(o.hasProperty("a"));
                      EXPECT_EQ(o.getInt("b", 0), 2);
                  }},
             Case{object(
                      "x = 5, x = nil, id = 3, id = nil, visible = false, visible = nil,\n"
                      "      shape = \"point\", shape = \"star\", rotation = 45, rotation = nil,\n"
                      "      name = \"n\", name = nil"),
                  [](const Tilemap& m) {
                      // A nil after a value takes the value back, and the field has its default
                      // again: 0 for x, -1 for id, true for visible. For the shape the later word
                      // "star" counts, so the earlier "point" does not come through and the object
                      // is a rectangle.
                      const Tilemap::MapObject& o = m.findLayer("L")->objects.at(0);
                      EXPECT_EQ(o.x, 0);
                      EXPECT_EQ(o.id, -1);
                      EXPECT_TRUE(o.visible);
                      EXPECT_EQ(o.shape, Tilemap::MapObject::Rectangle);
                      EXPECT_EQ(o.rotation, 0.0f);
                      EXPECT_EQ(o.name, "");
                  }},
             Case{object("properties = { [\"show_graphic\"] = nil, [\"hidden\"] = true,\n"
                         "      [\"hidden\"] = nil, [\"t\"] = 1, [\"t\"] = { 2 }, [\"x\"] = 1, x = "
                         "2 }"),
                  [](const Tilemap& m) {
                      // The rules for repeated keys hold inside properties too. A table given
                      // after a number removes the number, because tables are skipped as
                      // properties, and ["x"] and x are one key, of which the later value 2
                      // stands.
                      const Tilemap::MapObject& o = m.findLayer("L")->objects.at(0);
                      EXPECT_FALSE(o.hasProperty("show_graphic"));
                      EXPECT_TRUE(o.getBool("show_graphic", true));
                      EXPECT_FALSE(o.hasProperty("hidden"));
                      EXPECT_FALSE(o.hasProperty("t"));
                      EXPECT_EQ(o.getInt("x", 0), 2);
                  }},
             Case{layer("data = { 1, 2 }, data = \"AwAAAA==\""),
                  [](const Tilemap& m) {
                      // The base64 text decodes to the bytes 3, 0, 0, 0, which is one gid of 3;
                      // the other seven cells of the 4 x 2 map are filled with 0. Nothing of the
                      // earlier list is left in front of it.
                      EXPECT_EQ(m.findLayer("L")->gids,
                                (std::vector<std::uint32_t>{3, 0, 0, 0, 0, 0, 0, 0}));
                  }},
             Case{layer("encoding = \"lua\", data = \"AwAAAA==\", data = { 1, 2 }"),
                  [](const Tilemap& m) {
                      // The same two forms in the other order: the list comes last, so the cells
                      // are 1 and 2.
                      EXPECT_EQ(m.findLayer("L")->gids,
                                (std::vector<std::uint32_t>{1, 2, 0, 0, 0, 0, 0, 0}));
                  }},
             Case{layer("data = { 1, 2 }, data = nil"),
                  [](const Tilemap& m) { EXPECT_TRUE(m.findLayer("L")->gids.empty()); }},
             Case{layer("type = \"hexlayer\", type = \"tilelayer\", chunks = {}, chunks = nil,\n"
                        "      opacity = 0.5, opacity = nil, offsetx = 3, offsetx = nil"),
                  [](const Tilemap& m) {
                      // The unsupported type "hexlayer" does no harm here, as a later type
                      // replaces it. The type can therefore be judged only when the whole layer
                      // has been read; RefusedLayersAreNamedWithTheirReason has the two in the
                      // other order, and there the load fails.
                      const Tilemap::Layer& l = *m.findLayer("L");
                      EXPECT_EQ(l.type, Tilemap::Layer::TileLayer);
                      EXPECT_EQ(l.opacity, 1.0f);
                      EXPECT_EQ(l.offsetx, 0);
                  }},
             Case{layer("type = \"group\", layers = { { name = \"Old\" } },\n"
                        "      layers = { { name = \"New\" } }"),
                  [](const Tilemap& m) {
                      // Children read from the first list must not have been added to the map
                      // already when the second list replaces it.
                      EXPECT_EQ(m.findLayer("Old"), nullptr);
                      EXPECT_NE(m.findLayer("New"), nullptr);
                  }},
         }) {
        // Emptied for each case, so that the last log line shown on a failure belongs to this
        // case.
        maptest::quietLog();
        Tilemap map;
        ASSERT_TRUE(map.parse(c.text)) << c.text << "\n" << maptest::lastLogLine();
        c.check(map);
    }
}

TEST(MapReader, UnknownTableValuesAreSkippedWhole) {
    Tilemap map;
    // The table under "class" uses names the reader knows, to tempt it: read as part of the map,
    // it would make the width 99 and add a layer "X". In the layer, the type comes after the child
    // layers, so the kind of layer may become known only after its list was read.
    ASSERT_TRUE(map.parse(
        smallMap("    { name = \"L\", parallax = { x = 1, y = { 2, 3 } }, class = \"\", id = 4,\n"
                 "      layers = { { name = \"Inner\" } }, type = \"group\" }\n",
                 "  class = { name = \"wrong\", width = 99, layers = { { name = \"X\" } } },\n"
                 "  compressionlevel = -1,\n")));
    EXPECT_EQ(map.width, 4);
    // The group's own layer stays listed beside its child.
    ASSERT_EQ(map.layers.size(), 2u);
    // The id stands behind the skipped tables, so its value shows that the reader found its place
    // again.
    const Tilemap::Layer& l = *map.findLayer("L");
    EXPECT_EQ(l.id, 4);
    EXPECT_EQ(l.type, Tilemap::Layer::Group);
    EXPECT_NE(map.findLayer("Inner"), nullptr);
}

// A value of another type than its field's is refused naming the field, what it holds and its
// line, for every kind of field, as any other fault of a map is (a width given as a string used
// to fail far away, an offset given as one to load as 0 without a word). The version fields,
// which nothing reads, keep their default with the same words in a warning. Nil is a field left
// out, in every table, without a word.
TEST(MapReader, AValueOfTheWrongTypeIsRefusedNamingItsField) {
    // One entry and the words the log should have for it. `warning` marks the entries that are put
    // aside while the map still loads.
    struct Case {
        std::string entry; // on the map's third line
        std::string says;  // empty: the map loads, and nothing is logged
        bool warning = false;
    };
    // The three builders put the entries deeper into a map, but without a line end, so that the
    // fault stays on the line the expected message names.
    const auto layer = [](const std::string& entries) {
        return "layers = { { name = \"L\", " + entries + " } },";
    };
    const auto object = [&](const std::string& entries) {
        return layer("type = \"objectgroup\", objects = { { " + entries + " } }");
    };
    const auto tileset = [](const std::string& entries) {
        return "tilesets = { { name = \"t\", " + entries + " } },";
    };
    // The text after "=" in a message is the value as the author wrote it, with its own quotes or
    // brackets; a table is shortened to {...}. An entry of a list has no name of its own, so the
    // list is named for it. A row that repeats a key of the header, such as width, is refused
    // although the first value was good.
    for (const Case& c : {
             // Integers.
             Case{"width = \"4\",", "\"width\" = \"4\" is a string, not a number"},
             Case{layer("type = \"group\", offsetx = \"8\""),
                  "\"offsetx\" = \"8\" is a string, not a number"},
             Case{layer("id = true"), "\"id\" = true is a boolean, not a number"},
             Case{object("x = { 5 }"), "\"x\" = {...} is a table, not a number"},
             Case{tileset("firstgid = \"1\""), "\"firstgid\" = \"1\" is a string, not a number"},
             Case{tileset("tileoffset = { x = false }"),
                  "\"x\" = false is a boolean, not a number"},
             Case{tileset("tiles = { { id = 1, animation = { { tileid = 2, duration = '9' } } } }"),
                  "\"duration\" = '9' is a string, not a number"},
             // Floats.
             Case{layer("opacity = \"o\""), "\"opacity\" = \"o\" is a string, not a number"},
             Case{object("rotation = false"), "\"rotation\" = false is a boolean, not a number"},
             Case{object("polygon = { { x = [[1]], y = 0 } }"),
                  "\"x\" = [[1]] is a string, not a number"},
             // Strings.
             Case{layer("name = 7"), "\"name\" = 7 is a number, not a string"},
             Case{layer("type = -3"), "\"type\" = -3 is a number, not a string"},
             Case{layer("image = {}"), "\"image\" = {...} is a table, not a string"},
             Case{layer("encoding = true"), "\"encoding\" = true is a boolean, not a string"},
             Case{tileset("image = 0x10"), "\"image\" = 0x10 is a number, not a string"},
             Case{object("type = 1"), "\"type\" = 1 is a number, not a string"},
             Case{object("shape = 2"), "\"shape\" = 2 is a number, not a string"},
             Case{layer("data = 5"), "\"data\" = 5 is a number, not a string or a table"},
             // Booleans.
             Case{layer("visible = 0"), "\"visible\" = 0 is a number, not a boolean"},
             Case{object("visible = \"false\""),
                  "\"visible\" = \"false\" is a string, not a boolean"},
             // Tables and lists, and the entries of a list.
             Case{"properties = \"none\",", "\"properties\" = \"none\" is a string, not a table"},
             Case{"tilesets = 5,", "\"tilesets\" = 5 is a number, not a table"},
             Case{"layers = true,", "\"layers\" = true is a boolean, not a table"},
             Case{layer("type = \"objectgroup\", objects = \"none\""),
                  "\"objects\" = \"none\" is a string, not a table"},
             Case{object("polygon = 3"), "\"polygon\" = 3 is a number, not a table"},
             Case{tileset("tileoffset = 0"), "\"tileoffset\" = 0 is a number, not a table"},
             Case{tileset("tiles = { { id = 1, animation = 3 } }"),
                  "\"animation\" = 3 is a number, not a table"},
             Case{"tilesets = { 5, { name = \"u\" } },",
                  "an entry of \"tilesets\" = 5 is a number, not a table"},
             Case{"layers = { { name = \"A\" }, 'B' },",
                  "an entry of \"layers\" = 'B' is a string, not a table"},
             Case{object("polygon = { { x = 1, y = 1 }, true }"),
                  "an entry of \"polygon\" = true is a boolean, not a table"},
             // Nothing reads the versions: the default is kept, and the log says what was put
             // aside.
             Case{"version = 3,", "\"version\" = 3 is a number, not a string", true},
             Case{"luaversion = 5.1,", "\"luaversion\" = 5.1 is a number, not a string", true},
             Case{"tiledversion = { 1, 10 },", "\"tiledversion\" = {...} is a table, not a string",
                  true},
             Case{"renderorder = false,", "\"renderorder\" = false is a boolean, not a string",
                  true},
             Case{"orientation = 1,", "\"orientation\" = 1 is a number, not a string", true},
             // Nil leaves each kind of field at its default, and a list's nil entries out.
             Case{layer("offsetx = nil, name = nil, visible = nil, opacity = nil, data = nil") +
                      " properties = nil, tilesets = { nil, { name = \"t\" } }, version = nil,",
                  ""},
         }) {
        maptest::quietLog();
        Tilemap map;
        // The header takes two lines and the entry starts the third, which the line number in the
        // message depends on.
        const bool loaded =
            map.parse("return { width = 4, height = 2, tilewidth = 16, tileheight = 16,\n"
                      "  nextobjectid = 1,\n  " +
                          c.entry + "\n}",
                      "maps/w.lua");
        // A refusal is expected just where there are words for it and they are no warning.
        const bool loads = c.says.empty() || c.warning;
        EXPECT_EQ(loaded, loads) << c.entry << "\n" << maptest::lastLogLine();
        if (c.says.empty()) {
            // A nil must leave no trace in the log, not even a warning; nothing more is to be
            // checked for such a row.
            EXPECT_TRUE(Log::instance()->history.empty()) << c.entry << "\n"
                                                          << maptest::lastLogLine();
            continue;
        }
        const std::string line = std::string(c.warning ? "Map warning: " : "Map error: ") +
                                 "maps/w.lua: " + c.says + " at line 3" +
                                 (c.warning ? "; the default is used" : "");
        EXPECT_TRUE(qtest::logContains(line)) << c.entry << "\n" << maptest::lastLogLine();
        // Putting a version field aside must not stop the read: the width has been taken, and the
        // field itself is left at its default.
        if (c.warning) {
            EXPECT_EQ(map.width, 4) << c.entry;
            EXPECT_EQ(map.orientation, 0) << c.entry;
            EXPECT_TRUE(map.version.empty() && map.luaversion.empty() && map.tiledversion.empty() &&
                        map.renderorder.empty())
                << c.entry;
        }
    }

    // Lua-table data is read as it stands.
    Tilemap listed;
    // No encoding is named, so the list itself says how the cells are written. The map has 2 x 1
    // cells, so nothing is filled in.
    ASSERT_TRUE(listed.parse("return { width = 2, height = 1, tilewidth = 16, tileheight = 16,\n"
                             "  layers = { { name = \"A\", data = { 1, 2 } } } }\n"));
    EXPECT_EQ(listed.findLayer("A")->gids, (std::vector<std::uint32_t>{1, 2}));
}

// Numbers read as Lua reads them: an exponent or a fraction is part of the value; an integer
// field cuts the fraction off; a value outside the field's range fails the load naming the
// field, never wrapped or cut to its leading digits.
TEST(MapReader, NumbersWithExponentsFractionsAndRanges) {
    // One field, a number as written, and whether the map loads with it. `value` counts only for
    // the rows that load.
    struct Case {
        const char* field; // a layer field, or "data" for one cell of Lua-table data
        const char* written;
        bool loads;
        double value; // when it loads
    };
    for (const Case& c : {
             // Values that would look harmless after wrapping are among the refused ones:
             // 4294967312 is 2^32 + 16 and would come out as 16, and 0x100000000 as 0. Too small
             // is not a fault, so 1e-400 loads as 0 while 1e400 is refused. A cell has the full
             // unsigned range, so 4294967295 is a good tile number but no good width. A cell has
             // to be whole, where other whole-number fields cut the fraction off.
             Case{"offsetx", "1.77636e-15", true, 0},
             Case{"offsetx", "-1.77636e-15", true, 0},
             Case{"offsety", "2.5e+02", true, 250},
             Case{"offsety", "1E2", true, 100},
             Case{"offsety", "-2.5E2", true, -250},
             Case{"offsetx", "12.75", true, 12},
             Case{"offsetx", "3.", true, 3},
             Case{"offsetx", "1e-400", true, 0},
             Case{"id", "2147483647", true, 2147483647.0},
             Case{"id", "-2147483648", true, -2147483648.0},
             Case{"id", "2147483648", false, 0},
             Case{"id", "-2147483649", false, 0},
             Case{"width", "4294967312", false, 0},
             Case{"width", "4294967295", false, 0},
             Case{"x", "1e10", false, 0},
             Case{"x", "1e400", false, 0},
             Case{"x", "0x100000000", false, 0},
             Case{"x", "99999999999999999999999", false, 0},
             Case{"opacity", "5e-1", true, 0.5},
             Case{"opacity", "1.5E-3", true, 0.0015},
             Case{"opacity", "1e39", false, 0},
             Case{"data", "4294967295", true, 4294967295.0},
             Case{"data", "2.5e1", true, 25},
             Case{"data", "4294967296", false, 0},
             // Tile numbers are whole numbers in range (a fraction used to be cut off unsaid).
             Case{"data", "2.9", false, 0},
             Case{"data", "0.5", false, 0},
             Case{"data", "-1", false, 0},
             Case{"data", "1e400", false, 0},
             Case{"data", "0x10", true, 16},
             Case{"data", "2e1", true, 20},
             Case{"data", "-0", true, 0},
         }) {
        const std::string field(c.field);
        // Builds the layer around the field: a cell has to go into a data list, and x belongs to
        // an object in a group; the other fields belong to the layer itself.
        std::string layer = "{ name = \"L\", ";
        if (field == "data")
            layer += "data = { " + std::string(c.written) + " } }";
        else if (field == "x")
            layer +=
                "type = \"objectgroup\", objects = { { x = " + std::string(c.written) + " } } }";
        else
            layer += field + " = " + c.written + " }";
        // The layer stands on the second line, which is the line the message has to give.
        const std::string text = "return { width = 1, height = 1, tilewidth = 16,\n"
                                 "  tileheight = 16, layers = { " +
                                 layer + " } }";
        maptest::quietLog();
        Tilemap map;
        // Fatal, because the layer is read through the found pointer below, and a map that failed
        // to load has none.
        ASSERT_EQ(map.parse(text, "maps/n.lua"), c.loads) << field << " = " << c.written;
        if (!c.loads) {
            // A cell has no field name, so its message names the layer and calls the value a tile
            // number; the other fields are named with the value as written.
            const std::string name =
                field == "data" ? "layer \"L\": the tile number " : "\"" + field + "\" = ";
            EXPECT_TRUE(qtest::logContains("Map error: maps/n.lua: " + name + c.written))
                << field << " = " << c.written;
            EXPECT_TRUE(qtest::logContains("line 2")) << field << " = " << c.written;
            continue;
        }
        const Tilemap::Layer& l = *map.findLayer("L");
        // A double holds each of these fields exactly, the signed and the unsigned 32-bit ones
        // too. The rows for width and x are all refused, so they need no branch below.
        double got = 0;
        if (field == "offsetx")
            got = l.offsetx;
        else if (field == "offsety")
            got = l.offsety;
        else if (field == "id")
            got = l.id;
        else if (field == "opacity")
            got = l.opacity;
        else if (field == "data")
            got = l.gids.at(0);
        // Both sides are brought to float because opacity is held as one: 0.0015 in a float is not
        // equal to 0.0015 in a double.
        EXPECT_FLOAT_EQ(static_cast<float>(got), static_cast<float>(c.value))
            << field << " = " << c.written;
    }
}

// A tile layer's data must fit the map: none in a map of no cells; a layer that states its size
// has the map's size and exactly that many cells, so empty data in any form is refused (Python's
// zlib refuses an empty stream too); a layer that states none is not longer than the map, and
// with empty data or none it holds no cells.
TEST(MapReader, LayerDataThatDoesNotFitItsSizeFailsTheLoad) {
    // The map's size, the rest of its one layer, and the words of the refusal; the message is
    // empty where the map loads.
    struct Case {
        const char* header;
        const char* layer;
        bool loads;
        const char* message;
    };
    // The four gids 1 to 4 in base64, 16 bytes in all.
    const char* fourCells = "data = \"AQAAAAIAAAADAAAABAAAAA==\"";
    for (const Case& c : {
             // Two rules are told apart. A layer with a size must match the map in width and in
             // height, so 4 x 1 in a map of 2 x 2 is refused although both have four cells, and
             // its data must be exactly that long. A layer without a size is measured against the
             // map and may be shorter, down to nothing. A map of no cells loads as long as its
             // layer has no data.
             Case{"width = 0, height = 0", "data = { 1 }", false,
                  "layer \"L\": tile data (1 cells) in a map of 0 x 0 tiles"},
             Case{"width = 0, height = 0", fourCells, false, "in a map of 0 x 0 tiles"},
             Case{"width = 0, height = 0", "type = \"tilelayer\"", true, ""},
             Case{"width = 2, height = 2", "width = 2, height = 2, data = { 1, 2, 3 }", false,
                  "layer \"L\": 3 cells of data for a layer of 2 x 2 tiles"},
             Case{"width = 2, height = 2", "width = 2, height = 2, data = { 1, 2, 3, 4, 5 }", false,
                  "5 cells of data for a layer of 2 x 2 tiles"},
             Case{"width = 2, height = 2", "width = 4, height = 1, data = { 1, 2, 3, 4 }", false,
                  "a layer of 4 x 1 tiles in a map of 2 x 2 tiles"},
             Case{"width = 2, height = 1", fourCells, false,
                  "4 cells of data for a map of 2 x 1 tiles"},
             Case{"width = 2, height = 2", "width = 2, height = 2, data = { 1, 2, 3, 4 }", true,
                  ""},
             Case{"width = 2, height = 2", fourCells, true, ""},
             Case{"width = 2, height = 2", "width = 2, height = 2, data = \"\"", false,
                  "layer \"L\": 0 cells of data for a layer of 2 x 2 tiles"},
             Case{"width = 2, height = 2",
                  "width = 2, height = 2, encoding = \"base64\", compression = \"zlib\", "
                  "data = \"\"",
                  false, "layer \"L\": 0 cells of data for a layer of 2 x 2 tiles"},
             Case{"width = 2, height = 2",
                  "width = 2, height = 2, encoding = \"base64\", compression = \"gzip\", "
                  "data = \"\"",
                  false, "layer \"L\": 0 cells of data for a layer of 2 x 2 tiles"},
             Case{"width = 2, height = 2", "width = 2, height = 2, data = {}", false,
                  "layer \"L\": 0 cells of data for a layer of 2 x 2 tiles"},
             Case{"width = 2, height = 2", "data = \"\"", true, ""},
             Case{"width = 2, height = 2", "compression = \"zlib\", data = \"\"", true, ""},
             Case{"width = 2, height = 2", "data = {}", true, ""},
             Case{"width = 2, height = 2", "width = 2, height = 2", true, ""},
             Case{"width = 2, height = 2", "width = 2, height = 2, data = nil", true, ""},
         }) {
        const std::string text = std::string("return { ") + c.header +
                                 ", tilewidth = 16, tileheight = 16,\n  layers = { { name = "
                                 "\"L\", " +
                                 c.layer + " } } }";
        maptest::quietLog();
        Tilemap map;
        EXPECT_EQ(map.parse(text, "maps/s.lua"), c.loads) << text;
        if (!c.loads) {
            // Whichever rule was broken, the message names the layer, so that an author can find
            // it.
            EXPECT_TRUE(qtest::logContains("Map error: maps/s.lua: layer \"L\": ")) << text;
            EXPECT_TRUE(qtest::logContains(c.message)) << text;
        }
    }
}

TEST(MapReader, LeadingByteOrderMarkIsPassedOver) {
    Tilemap map;
    // The mark is the three bytes EF BB BF. The letter after the last escape must not be a
    // hexadecimal digit, or C++ would take it into the escape; "r" and, further down, "w" are
    // none.
    ASSERT_TRUE(map.parse("\xEF\xBB\xBFreturn { width = 2, height = 1, tilewidth = 16, "
                          "tileheight = 16 }"));
    EXPECT_EQ(map.width, 2);
    // Only at the very start: anywhere else it is a stray character.
    maptest::quietLog();
    Tilemap inside;
    EXPECT_FALSE(inside.parse("return { \xEF\xBB\xBFwidth = 2, height = 1, tilewidth = 16, "
                              "tileheight = 16 }"));
    // The message gives the first byte of the mark in hexadecimal, as it is no printable
    // character.
    EXPECT_TRUE(qtest::logContains("unexpected character 0xEF"));
}

// Lua takes code points up to 0x7FFFFFFF in such an escape, beyond Unicode's own limit. 0x80000000
// is the first value past that.
TEST(MapReader, EscapeBeyondTheWidestCodePointFailsTheLoad) {
    maptest::quietLog();
    Tilemap map;
    EXPECT_FALSE(map.parse("return { width = 2, height = 1, tilewidth = 16, tileheight = 16,\n"
                           "  properties = { [\"p\"] = \"a\\u{80000000}b\" } }",
                           "maps/u.lua"));
    // The piece quoted ends with the digit at which the value became too large, before the closing
    // brace.
    EXPECT_TRUE(qtest::logContains("Map error: maps/u.lua: UTF-8 value too large near "
                                   "'\"a\\u{80000000' at line 2"));
    maptest::quietLog();
    Tilemap named;
    // Nine digits, more than 32 bits hold: the check has to come while the digits are read, since
    // a value cut to 32 bits first would hide how large it was. This one stands in a layer's name,
    // to show that the rule is not for properties alone.
    EXPECT_FALSE(named.parse("return { width = 2, height = 1, tilewidth = 16, tileheight = 16,\n"
                             "  layers = { { name = \"\\u{FFFFFFFFF}\" } } }"));
    EXPECT_TRUE(qtest::logContains("UTF-8 value too large"));
    Tilemap wide;
    ASSERT_TRUE(wide.parse("return { width = 2, height = 1, tilewidth = 16, tileheight = 16,\n"
                           "  properties = { [\"p\"] = \"\\u{7FFFFFFF}\" } }"));
    // The widest value still accepted, written in the old six-byte form of UTF-8: one bit in the
    // first byte and five times six in the others make 31 bits.
    EXPECT_EQ(wide.getString("p"), "\xFD\xBF\xBF\xBF\xBF\xBF");
}

TEST(MapReader, ShortLayerDataIsFilledWithEmptyCells) {
    // Two gids (1 and 2) for a map of 4 x 2 cells.
    Tilemap map;
    ASSERT_TRUE(map.parse(smallMap("    { name = \"T\", data = \"AQAAAAIAAAA=\" },\n"
                                   "    { name = \"U\" }\n")));
    const auto& gids = map.findLayer("T")->gids;
    // Filled up to width times height, so code that draws or collides can index the whole map
    // without asking how long the data was.
    ASSERT_EQ(gids.size(), 8u);
    EXPECT_EQ(gids[0], 1u);
    EXPECT_EQ(gids[1], 2u);
    EXPECT_EQ(gids[7], 0u);
    // A layer without data costs nothing.
    EXPECT_TRUE(map.findLayer("U")->gids.empty());
}

// Four ways for a size to be of no use: a tile of no width, a negative width, 100000 x 100000 =
// 10^10 cells, and no tile size at all. None of the maps has a layer, so the sizes have to be
// judged by themselves, before memory is asked for.
TEST(MapReader, UnusableSizesFailTheLoad) {
    for (const char* header : {"width = 4, height = 2, tilewidth = 0, tileheight = 16",
                               "width = -4, height = 2, tilewidth = 16, tileheight = 16",
                               "width = 100000, height = 100000, tilewidth = 16, tileheight = 16",
                               "width = 4, height = 2"}) {
        maptest::quietLog();
        Tilemap map;
        EXPECT_FALSE(map.parse(std::string("return { ") + header + " }")) << header;
        EXPECT_FALSE(map.valid);
        EXPECT_TRUE(qtest::logContains("Map error")) << header;
    }
}

// ---------------------------------------------------------------------------------------------
// Base64

TEST(Base64Gids, Decoding) {
    // The decoder answers with the index of the character it refused, or with npos when it took
    // the whole text.
    constexpr std::size_t none = std::string_view::npos;
    struct Case {
        const char* text;
        std::vector<std::uint32_t> gids;
        std::size_t refused = none;
    };
    // Four bytes make a gid, lowest byte first: "AQAAgA==" is 01 00 00 80 and gives 0x80000001.
    // Bytes left over at the end are dropped here, so "AQAAAAIA", six bytes, gives one gid. The
    // index of a refusal counts from the start of the text, and for padding with data behind it,
    // it is that of the first "=". One text is split after \x01, because C++ would read the A's
    // that follow as more digits of the escape.
    for (const Case& c : {
             Case{"", {}}, Case{"AQAAAA==", {1}}, // padding ends a one-gid text
             Case{"AQAAAAIAAAA=", {1, 2}},        // one "=": two bytes in the last group
             Case{"AQAA", {}},                    // three bytes do not fill a gid
             Case{"AQAAAAIA", {1}},               // the rest is dropped
             Case{"/////w==", {0xFFFFFFFFu}}, Case{"AQAAgA==", {0x80000001u}}, // flip bit 31
             Case{"AQAAAAIAAAADAAAABAAAAA==", {1, 2, 3, 4}}, // whole groups then the rest
             Case{"AQAAAAIAAAADAAAABAAAAAUAAAAGAAAA", {1, 2, 3, 4, 5, 6}},
             // White space is passed over wherever it stands, inside a group too.
             Case{" AQA\nAAAI\r\nAAAA=\t= \v\f", {1, 2}}, Case{"AQAAAA==\n\n==  ", {1}},
             // Anything else outside the alphabet is refused where it stands; the gids read
             // before it are kept (the map is refused whole anyway).
             Case{"AQ?AAA==", {}, 2}, Case{"AQAAAAIA$AAA", {1}, 8},
             Case{"AQAA\x01"
                  "AAA",
                  {},
                  4},
             Case{"AQAAAA==-", {1}, 8},
             Case{"AQAAAA==AgAAAA==", {1}, 6}, // padding with data after it
         }) {
        // Starts with a stale gid, which must be gone afterwards: the decoder replaces what the
        // vector held and does not add to it.
        std::vector<std::uint32_t> gids{42};
        EXPECT_EQ(decodeBase64Gids(gids, c.text), c.refused) << c.text;
        EXPECT_EQ(gids, c.gids) << c.text;
    }
}

// Tile data as authors lay it out: wrapped over lines with any line end, indented as the
// editor's XML export puts it, with escapes and blanks. White space is passed over as standard
// decoders pass it over, so each reads the gids 1 to 16; any other character outside the
// alphabet, and padding with data after it, is refused naming the layer, the character and its
// line in the map (the string's first line, 5, plus the line ends written in it before it).
TEST(Base64Gids, LayoutsReadAsAStandardDecoderReadsThem) {
    // The gids 1 to 16 are 64 bytes and make 88 characters of base64, which `wrapped` cuts into
    // five lines.
    const std::string plain = "AQAAAAIAAAADAAAABAAAAAUAAAAGAAAABwAAAAgAAAAJAAAACgAAAAsAAAAMAAAADQ"
                              "AAAA4AAAAPAAAAEAAAAA==";
    // The same 64 bytes as a zlib stream, and below it as a gzip member, so that one list of gids
    // serves for all the layouts.
    const std::string zlib = "eJwNw4kNgCAQALAT5FXB/aelTXpFRDJ7W6w2u8Pp4+vncvt7AA0AAIk=";
    const std::string gzip = "H4sIAAAAAAACAw3DiQ2AIBAAsBPkVcH9p6VNekVEMntbrDa7w+nj6+dy+3sATETlf0"
                             "AAAAA=";
    // The data cut into lines of 18 characters (groups of four run over the cuts), joined by
    // `between`; `mark` is put in the third line.
    const auto wrapped = [](const std::string& data, const std::string& between,
                            const std::string& mark = "") {
        std::string out;
        for (std::size_t at = 0, line = 0; at < data.size(); at += 18, ++line) {
            // `between` goes in front of each line but the first, so the text neither begins nor
            // ends with it; a case that wants a line end there adds it itself.
            if (line > 0)
                out += between;
            std::string piece = data.substr(at, 18);
            // The mark stands after five characters of the third line, at 2 * 18 + 5 = 41 of the
            // data, which is inside a group of four. The third line must have at least five
            // characters, or insert throws.
            if (line == 2)
                piece.insert(5, mark);
            out += piece;
        }
        return out;
    };
    std::string spaced; // groups of four apart, by a blank or a tab in turn
    // At 4 a tab goes in, at 8 a blank, at 12 a tab again.
    for (std::size_t at = 0; at < plain.size(); at += 4)
        spaced += (at == 0 ? "" : at % 8 ? "\t" : " ") + plain.substr(at, 4);
    // `data` brings its own quotes or long brackets, as the kind of string decides how line ends
    // and escapes in it are read.
    struct Case {
        const char* name;
        std::string data; // the Lua value as written
        const char* compression;
        const char* refusal; // empty when it reads the gids 1 to 16
    };
    const Case cases[] = {
        {"one line", "\"" + plain + "\"", "", ""},
        {"long string, LF", "[[" + wrapped(plain, "\n") + "]]", "", ""},
        {"long string, CR LF", "[[" + wrapped(plain, "\r\n") + "]]", "", ""},
        {"long string, CR", "[[" + wrapped(plain, "\r") + "]]", "", ""},
        {"long string, LF CR", "[[" + wrapped(plain, "\n\r") + "]]", "", ""},
        {"indented as the XML export", "[[\n   " + wrapped(plain, "\n   ") + "\n  ]]", "", ""},
        {"\\n escapes in a quoted string", "\"" + wrapped(plain, "\\n") + "\"", "", ""},
        {"\\r\\n escapes", "\"" + wrapped(plain, "\\r\\n") + "\"", "", ""},
        {"escaped line ends", "\"" + wrapped(plain, "\\\n") + "\"", "", ""},
        {"\\z", "\"" + wrapped(plain, "\\z\n      ") + "\"", "", ""},
        {"blanks and tabs", "\"" + spaced + "\"", "", ""},
        {"vertical tabs and form feeds", "\"" + wrapped(plain, "\\v\\f") + "\"", "", ""},
        {"blank lines after the padding", "[[" + plain + "\n\n   ]]", "", ""},
        {"zlib, CR LF and indented", "[[\r\n    " + wrapped(zlib, "\r\n    ") + "\r\n  ]]", "zlib",
         ""},
        {"gzip, LF", "[[" + wrapped(gzip, "\n") + "]]", "gzip", ""},
        {"a $, LF", "[[" + wrapped(plain, "\n", "$") + "]]", "",
         "the base64 data holds '$', a character outside its alphabet, at line 7"},
        {"a $, CR", "[[" + wrapped(plain, "\r", "$") + "]]", "",
         "the base64 data holds '$', a character outside its alphabet, at line 7"},
        {"a $, CR LF, after a line end at the opening",
         "[[\r\n" + wrapped(plain, "\r\n", "$") + "]]", "",
         "the base64 data holds '$', a character outside its alphabet, at line 8"},
        {"a $ after \\n escapes", "\"" + wrapped(plain, "\\n", "$") + "\"", "",
         "the base64 data holds '$', a character outside its alphabet, at line 5"},
        {"a $ written \\x24 after escaped line ends", "\"" + wrapped(plain, "\\\n", "\\x24") + "\"",
         "", "the base64 data holds '$', a character outside its alphabet, at line 7"},
        {"'?'", "\"" + wrapped(plain, " ", "?") + "\"", "",
         "the base64 data holds '?', a character outside its alphabet, at line 5"},
        {"an ESC", "\"" + wrapped(plain, "\\\r\n", "\\27") + "\"", "",
         "the base64 data holds the byte 0x1B, outside its alphabet, at line 7"},
        {"a no-break space", "[[" + wrapped(plain, "\n", "\xC2\xA0") + "]]", "",
         "the base64 data holds the byte 0xC2, outside its alphabet, at line 7"},
        {"= in the middle", "[[" + wrapped(plain, "\n", "=") + "]]", "",
         "the base64 data holds padding '=' before its end at line 7"},
        {"two texts one after the other", "[[AQAAAA==\nAgAAAA==]]", "",
         "the base64 data holds padding '=' before its end at line 5"},
        {"zlib with a $", "[[\r\n    " + wrapped(zlib, "\r\n    ", "$") + "\r\n  ]]", "zlib",
         "the base64 data holds '$', a character outside its alphabet, at line 8"},
        {"gzip with = in the middle", "\"" + wrapped(gzip, "\\n", "=") + "\"", "gzip",
         "the base64 data holds padding '=' before its end at line 5"},
    };
    std::vector<std::uint32_t> oneToSixteen;
    for (std::uint32_t gid = 1; gid <= 16; ++gid)
        oneToSixteen.push_back(gid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is left out where no compression is named, and not given as an empty string.
        const std::string compression =
            *c.compression ? std::string(", compression = \"") + c.compression + "\"" : "";
        // The data begins on the fifth line, on which the line numbers in the refusals above rest.
        // The layer states its size, so exactly 16 cells are asked for.
        const std::string text = "return {\n  width = 4, height = 4, tilewidth = 16, "
                                 "tileheight = 16,\n  layers = {\n    { name = \"L\", width = 4, "
                                 "height = 4, encoding = \"base64\"" +
                                 compression + ",\n      data = " + c.data + " } } }\n";
        maptest::quietLog();
        Tilemap map;
        if (*c.refusal == '\0') {
            ASSERT_TRUE(map.parse(text, "maps/b.lua")) << maptest::lastLogLine();
            EXPECT_EQ(map.findLayer("L")->gids, oneToSixteen);
            continue;
        }
        EXPECT_FALSE(map.parse(text, "maps/b.lua"));
        // The whole line is compared, with the line end the log keeps: the refusal has to be the
        // last thing logged and must have nothing added.
        EXPECT_EQ(maptest::lastLogLine(),
                  std::string("Map error: maps/b.lua: layer \"L\": ") + c.refusal + "\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Compressed layer data

// The 16 x 16 layer the compressed cases share: nine empty rows, then tiles 1 to 11.
std::vector<std::uint32_t> compressedLayerGids() {
    // 256 cells, or 1024 bytes. The first 144 are zeros and pack well, while the other 112 vary:
    // the first cell of row 9 is (0 + 27) % 11 + 1 = 6 and the next (7 + 27) % 11 + 1 = 2. A cell
    // that is moved or changed therefore shows up in the comparison.
    std::vector<std::uint32_t> gids;
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            gids.push_back(y < 9 ? 0 : (x * 7 + y * 3) % 11 + 1);
    return gids;
}

// Writes bytes as base64, so that streams made in a test can go into a map's text. A single byte 1
// gives "AQ==": the group is 0x010000, its first two sextets are 0 and 16, and the places past n
// become padding.
std::string base64Of(const std::vector<std::uint8_t>& bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        // Bytes missing from the last group count as zero bits, which keeps the shifts below the
        // same for each group.
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 | (i < n ? bytes[at + i] : 0u);
        // n bytes need n + 1 characters; the rest of the four is "=".
        for (std::size_t i = 0; i < 4; ++i)
            out += i <= n ? alphabet[(group >> (18 - 6 * i)) & 63] : '=';
    }
    return out;
}

// The first `size` bytes of the layer's cells.
std::vector<std::uint8_t> compressedLayerBytes(std::size_t size) {
    // A gid is put down with its lowest byte first, the order the reader takes it in. A `size`
    // that is no multiple of 4 cuts through a gid, which the tests of incomplete cells need.
    std::vector<std::uint8_t> cells;
    for (const std::uint32_t gid : compressedLayerGids())
        for (int shift = 0; shift < 32; shift += 8)
            cells.push_back(static_cast<std::uint8_t>(gid >> shift));
    cells.resize(size);
    return cells;
}

// The first `size` bytes of the layer's cells as zlib writes them at `level` (0: stored).
std::string zlibOf(std::size_t size, int level) {
    std::vector<std::uint8_t> cells = compressedLayerBytes(size);
    // Goes in as the room there is and comes back as the length written, so `out` has to be cut to
    // it before it is encoded; the unused bytes would otherwise follow the stream.
    uLongf length = compressBound(static_cast<uLong>(size));
    std::vector<std::uint8_t> out(length);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function has
    // to give one.
    EXPECT_EQ(compress2(out.data(), &length, cells.data(), static_cast<uLong>(size), level), Z_OK);
    out.resize(length);
    return base64Of(out);
}

// Wraps base64 text into a map of one 16 x 16 layer that states its size, so the data has to give
// exactly 256 cells. With an empty `compression` the key is left out and the data is read as plain
// cells.
std::string compressedLayerMap(const std::string& data, const char* compression) {
    const std::string packed =
        *compression ? std::string(", compression = \"") + compression + "\"" : "";
    return "return {\n  width = 16, height = 16, tilewidth = 16, tileheight = 16,\n  layers = {\n"
           "    { name = \"L\", width = 16, height = 16, encoding = \"base64\"" +
           packed + ",\n      data = \"" + data + "\" } } }\n";
}

// The base64 character that stands for the value of c with its top bit flipped: a change that
// always changes a decoded byte, wherever it stands.
char flipped(char c) {
    // Index 0, "A", becomes 32, "g", and the other way round. The character has to be in the
    // alphabet: for "=" the search finds nothing and the index would be far outside the string, so
    // callers stop before the padding.
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return alphabet[alphabet.find(c) ^ 32];
}

// A compressed layer carries its own checks: the zlib header and Adler-32 of the cells, or the
// gzip header, CRC-32 and length. One character of its base64 changed, in the compressed data
// or in a check, is refused naming the layer, never read as other cells.
TEST(CompressedLayerData, OneCharacterChangedIsRefusedNamingTheLayer) {
    // The layer's cells as a zlib stream at level 9, and below it as a gzip member. They are
    // written out because the indexes in the table point at fixed places in them.
    const std::string level9 = "eNrt0CsSACAMQ8FS/nD/+/JMJSZYMrMuMTH7+dHT4JioSBgo2OjIWJeuuouuuouuuou"
                               "uuovuevzQHz88SlYCmA==";
    const std::string gzip = "H4sIAAAAAAACA+3QKxIAIAxDwVL+cP/78kwlJlgysy4xMfv50dPgmKhIGCjY6MhYl66"
                             "6i666i666i666i+56/NAfPzwbLqmzAAQAAA==";
    // Stored without packing: 2 bytes of header, 5 for the block, 1024 cell bytes and 4 of
    // checksum make 1035 bytes, or 1380 characters. Character 700 falls in byte 525, inside the
    // cells, and character 1377 in the last group, inside the checksum.
    const std::string stored = zlibOf(1024, 0);
    // `data` is a reference to one of the strings above, which have to live as long as the table.
    // Where a refusal ends after the colon, just that much of the message is asked for.
    struct Case {
        const char* name;
        const std::string& data;
        const char* compression;
        std::size_t changed; // the index of the character changed
        const char* refusal;
    };
    const Case cases[] = {
        {"zlib level 9, a literal", level9, "zlib", 34, "damaged zlib data: "},
        {"zlib level 9, the Adler-32", level9, "zlib", 82,
         "damaged zlib data: incorrect data check"},
        {"stored, a cell", stored, "zlib", 700, "damaged zlib data: incorrect data check"},
        {"stored, the Adler-32", stored, "zlib", 1377, "damaged zlib data: incorrect data check"},
        {"gzip, a literal", gzip, "gzip", 45, "damaged gzip data: "},
        {"gzip, the header's flags", gzip, "gzip", 5, "damaged gzip data: "},
        {"gzip, the CRC-32", gzip, "gzip", 94, "damaged gzip data: incorrect data check"},
        {"gzip, the length", gzip, "gzip", 101, "damaged gzip data: incorrect length check"},
    };
    const std::vector<std::uint32_t> gids = compressedLayerGids();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        maptest::quietLog();
        Tilemap whole;
        // The unchanged data has to load first, so that the refusal below can come from the one
        // changed character and from nothing else.
        ASSERT_TRUE(whole.parse(compressedLayerMap(c.data, c.compression), "maps/c.lua"))
            << maptest::lastLogLine();
        EXPECT_EQ(whole.findLayer("L")->gids, gids);

        std::string data = c.data;
        data[c.changed] = flipped(data[c.changed]);
        Tilemap damaged;
        EXPECT_FALSE(damaged.parse(compressedLayerMap(data, c.compression), "maps/c.lua"));
        // A change in a cell of the stored stream inflates without complaint, and the checksum
        // alone gives it away; the reader therefore has to read on to the checksum after the last
        // cell.
        EXPECT_TRUE(
            qtest::logContains(std::string("Map error: maps/c.lua: layer \"L\": ") + c.refusal))
            << maptest::lastLogLine();
    }

    // Every character changed in turn: refused naming the layer, or read as the same cells (a
    // change in bits the format leaves unused, or in the gzip header's time and system).
    for (const Case& c : {cases[0], cases[2], cases[4]}) {
        SCOPED_TRACE(c.name);
        // Counts the changes that were read without a refusal and gave other cells, the one
        // outcome that must not happen.
        int wrong = 0;
        // Stops at the padding, which `flipped` cannot take. The stored stream has none, as 1035
        // divides by 3, and there the length ends the loop.
        for (std::size_t at = 0; at < c.data.size() && c.data[at] != '='; ++at) {
            std::string data = c.data;
            data[at] = flipped(data[at]);
            maptest::quietLog();
            Tilemap map;
            if (map.parse(compressedLayerMap(data, c.compression)))
                wrong += map.findLayer("L")->gids != gids;
            else
                EXPECT_TRUE(qtest::logContains("layer \"L\": ")) << at;
        }
        // Checked once after the loop, so a fault shows as one number and not as a long run of
        // failures.
        EXPECT_EQ(wrong, 0);
    }
}

// Cells are whole tile ids of 4 bytes: data that decodes or inflates to bytes past the last
// whole one (cut or damaged, read short or shifted) is refused naming the layer.
TEST(CompressedLayerData, BytesThatAreNotWholeTileIdsAreRefused) {
    // 256 whole tile ids and one byte over. With the 1022 and 1023 bytes of the other two cases,
    // the remainders 1, 2 and 3 are all covered.
    std::vector<std::uint8_t> cells(1025, 0);
    cells[0] = 1;
    // The layer's first 1023 bytes, gzip at level 9.
    const std::string gzip = "H4sIAAAAAAACA+3QKxIAIAxDwVL+cP/78kwlJlgysy4xMfv50dPgmKhIGCjY6MhYl66"
                             "6i666i666i666i+56/NDfPjzeRT7A/wMAAA==";
    struct Case {
        const char* name;
        std::string data;
        const char* compression;
        const char* refusal;
    };
    // Each refusal names the form the data came in and the length it gave, which is the length
    // after inflating and not that of the packed text.
    const Case cases[] = {
        {"base64 of 1,025 bytes", base64Of(cells), "",
         "the base64 data gives 1025 bytes, not a whole number of tile ids of 4 bytes"},
        {"zlib of 1,022 bytes", zlibOf(1022, 9), "zlib",
         "the zlib data gives 1022 bytes, not a whole number of tile ids of 4 bytes"},
        {"gzip of 1,023 bytes", gzip, "gzip",
         "the gzip data gives 1023 bytes, not a whole number of tile ids of 4 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        maptest::quietLog();
        Tilemap map;
        EXPECT_FALSE(map.parse(compressedLayerMap(c.data, c.compression), "maps/c.lua"));
        // The count of bytes is refused before the count of cells: the layer also has too many or
        // too few whole cells, but this message has to be the one logged.
        EXPECT_EQ(maptest::lastLogLine(),
                  std::string("Map error: maps/c.lua: layer \"L\": ") + c.refusal + "\n");
    }
}

// Bytes deflated at level 9 into a zlib stream or, with gzip, one gzip member; in blocks ended
// at the half, so that only the last block's end is the end of the data.
std::vector<std::uint8_t> deflated(std::vector<std::uint8_t> bytes, bool gzip) {
    // Made by hand and not with compress2, which can write neither a gzip wrapper nor a stream of
    // two parts.
    z_stream stream{};
    // Window bits of 15 ask zlib for its own header and Adler-32; 16 added to that asks for the
    // gzip header, CRC-32 and length.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    // deflateBound reckons with a single call that finishes the stream. The flush in the middle
    // adds a few bytes, for which the 64 leave room.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64);
    stream.next_in = bytes.data();
    stream.avail_in = static_cast<uInt>(bytes.size() / 2);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // Ends the first block at a byte boundary, while the stream goes on: a reader that took the
    // end of a block for the end of the data would stop at half the cells.
    EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
    // next_in already stands at the half, as deflate moves it, so just the count is set. The
    // subtraction gives the odd byte of an odd length to the second part. An empty input gives 0
    // both times and makes a valid stream of no bytes.
    stream.avail_in = static_cast<uInt>(bytes.size() - bytes.size() / 2);
    // Z_STREAM_END says that the checksum has been written too; Z_OK would mean that the room ran
    // out.
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::vector<std::uint8_t> cutShort(std::vector<std::uint8_t> bytes, std::size_t cut) {
    // Takes bytes off the end of its own copy, so the caller's stream stays whole for the next
    // case. `cut` must not be more than the length, or the unsigned subtraction wraps.
    bytes.resize(bytes.size() - cut);
    return bytes;
}

// A stream cut short is refused as cut wherever the cut falls: in its checksum (a zlib
// stream's Adler-32, a gzip member's CRC-32 and length, each of which Python's zlib and gzip
// refuse as truncated), in its data or in its header, also when the cells it gave fill the
// layer. Only data that inflates past the map's cells with input left over is too much.
TEST(CompressedLayerData, AStreamCutShortIsRefusedAsCut) {
    // Both streams hold the full 1024 bytes of the layer; the cases below differ in how much of
    // the end they lose.
    const std::vector<std::uint8_t> zlib = deflated(compressedLayerBytes(1024), false);
    const std::vector<std::uint8_t> gzip = deflated(compressedLayerBytes(1024), true);
    struct Case {
        std::string name;
        std::vector<std::uint8_t> stream;
        const char* compression;
        const char* refusal;
        // The map's height; a layer of 16 x 16 states its size, one of 16 x 8 states none.
        int height = 16;
    };
    std::vector<Case> cases;
    // The Adler-32 is the last four bytes. With all four gone the cells are still complete, and
    // the stream has to be refused all the same.
    for (std::size_t cut = 1; cut <= 4; ++cut)
        cases.push_back({"zlib, the last " + std::to_string(cut) + " bytes cut",
                         cutShort(zlib, cut), "zlib",
                         "damaged zlib data: it ends before its checksum does"});
    // A gzip member ends in eight bytes, four of CRC-32 and four of length, so these cuts take a
    // part or the whole of them.
    for (std::size_t cut = 1; cut <= 8; ++cut)
        cases.push_back({"gzip, the last " + std::to_string(cut) + " bytes cut",
                         cutShort(gzip, cut), "gzip",
                         "damaged gzip data: it ends before its checksum and length do"});
    // Five bytes are the checksum and one byte of the packed data, which makes it another fault
    // with its own words.
    cases.push_back({"zlib, cut in its data", cutShort(zlib, 5), "zlib",
                     "damaged zlib data: it ends before its stream does"});
    // Leaves one byte of the two that a zlib header has.
    cases.push_back({"zlib, cut in its header", cutShort(zlib, zlib.size() - 1), "zlib",
                     "damaged zlib data: it ends before its stream does"});
    // One byte more than the eight at the end, so the cut reaches the packed data.
    cases.push_back({"gzip, cut in its data", cutShort(gzip, 9), "gzip",
                     "damaged gzip data: it ends before its stream does"});
    // Leaves five bytes, half of the ten that a gzip header has at least.
    cases.push_back({"gzip, cut in its header", cutShort(gzip, gzip.size() - 5), "gzip",
                     "damaged gzip data: it ends before its stream does"});
    // A map of 16 x 8 has 128 cells, or 512 bytes, and the stream inflates to 1024. The layer
    // states no size here, so that the data is measured against the map and not refused for a size
    // that differs.
    cases.push_back({"zlib, whole, for a map of half its cells", zlib, "zlib",
                     "more zlib data than the map's cells is not supported", 8});
    // Cut as well, but the surplus is met before the end of the input is, so that is the fault
    // named.
    cases.push_back({"zlib, cut, for a map of half its cells", cutShort(zlib, 2), "zlib",
                     "more zlib data than the map's cells is not supported", 8});
    cases.push_back({"gzip, cut, for a map of half its cells", cutShort(gzip, 3), "gzip",
                     "more gzip data than the map's cells is not supported", 8});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string size = c.height == 16 ? "width = 16, height = 16, " : "";
        // Built here and not by compressedLayerMap, which has a fixed height and states the
        // layer's size in each map it makes.
        const std::string text =
            "return {\n  width = 16, height = " + std::to_string(c.height) +
            ", tilewidth = 16, tileheight = 16,\n  layers = {\n    { name = \"L\", " + size +
            "encoding = \"base64\", compression = \"" + c.compression + "\",\n      data = \"" +
            base64Of(c.stream) + "\" } } }\n";
        maptest::quietLog();
        Tilemap map;
        EXPECT_FALSE(map.parse(text, "maps/c.lua"));
        EXPECT_EQ(maptest::lastLogLine(),
                  std::string("Map error: maps/c.lua: layer \"L\": ") + c.refusal + "\n");
    }
}

// gzip members in series, which the format allows, are one stream of cells, each member's
// CRC-32 and length checked. Anything else after a stream stays refused.
TEST(CompressedLayerData, GzipMembersInSeriesReadAsOneStream) {
    const std::vector<std::uint8_t> cells = compressedLayerBytes(1024);
    // Half the layer, 128 cells. The braces hold two iterators, so they make a vector of that
    // range and not a list of two values.
    const std::vector<std::uint8_t> first = deflated({cells.begin(), cells.begin() + 512}, true);
    const std::vector<std::uint8_t> second = deflated({cells.begin() + 512, cells.end()}, true);
    // Puts the streams end to end with nothing between them, as a file of several gzip members has
    // them.
    const auto joined = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (const auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // Flips the lowest bit of one byte, counted from the end, with 1 as the last byte. In a gzip
    // member 8 is the first byte of the CRC-32 and 1 the last byte of the length.
    const auto changed = [](std::vector<std::uint8_t> bytes, std::size_t fromEnd) {
        bytes[bytes.size() - fromEnd] ^= 1;
        return bytes;
    };
    const std::vector<std::uint8_t> zlib = deflated(cells, false);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
        const char* compression;
        const char* refusal; // empty when it reads the layer's cells
    };
    // After a member the reader has to decide whether another begins. Four bytes of a real header
    // count as a member that was cut, while letters or zeros start none and are refused as bytes
    // that follow the end. A member of no bytes is passed through to the next one. The zlib format
    // knows no series, so a second stream is refused even though the two halves together would
    // fill the layer.
    const Case cases[] = {
        {"two members", joined({first, second}), "gzip", ""},
        {"three members, the middle one empty", joined({first, deflated({}, true), second}), "gzip",
         ""},
        {"the second member's CRC-32 changed", joined({first, changed(second, 8)}), "gzip",
         "damaged gzip data: incorrect data check"},
        {"the second member's length changed", joined({first, changed(second, 1)}), "gzip",
         "damaged gzip data: incorrect length check"},
        {"the second member cut in its checksum", joined({first, cutShort(second, 3)}), "gzip",
         "damaged gzip data: it ends before its checksum and length do"},
        {"the second member cut in its header",
         joined({first, cutShort(second, second.size() - 4)}), "gzip",
         "damaged gzip data: it ends before its stream does"},
        {"bytes that start no member", joined({first, {'x', 'y', 'z'}}), "gzip",
         "damaged gzip data: bytes follow the end of its stream"},
        {"zeros after the member", joined({first, {0, 0, 0, 0}}), "gzip",
         "damaged gzip data: bytes follow the end of its stream"},
        {"two zlib streams",
         joined({deflated({cells.begin(), cells.begin() + 512}, false),
                 deflated({cells.begin() + 512, cells.end()}, false)}),
         "zlib", "damaged zlib data: bytes follow the end of its stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        maptest::quietLog();
        Tilemap map;
        const std::string text = compressedLayerMap(base64Of(c.stream), c.compression);
        if (*c.refusal == '\0') {
            EXPECT_TRUE(map.parse(text, "maps/c.lua")) << maptest::lastLogLine();
            // The failure above is not fatal, so that the other cases still run; the layer may be
            // looked up only when the map did load.
            if (map.valid) {
                EXPECT_EQ(map.findLayer("L")->gids, compressedLayerGids());
            }
            continue;
        }
        EXPECT_FALSE(map.parse(text, "maps/c.lua"));
        EXPECT_EQ(maptest::lastLogLine(),
                  std::string("Map error: maps/c.lua: layer \"L\": ") + c.refusal + "\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged text

class DamagedMaps : public TestStage {};

TEST_F(DamagedMaps, TruncatedTextFailsWithALogLine) {
    // The last brace closes the table the map returns, so a text cut at it or anywhere before it
    // is incomplete.
    const std::size_t closing = text.rfind('}');
    ASSERT_NE(closing, std::string::npos);
    std::vector<std::size_t> cuts;
    // Each length below 300 is tried, the empty text too, so that the cuts fall inside the words,
    // numbers and strings of the header.
    for (std::size_t i = 0; i < 300 && i < closing; ++i)
        cuts.push_back(i);
    // Over the rest of the text a cut is made at 300, 353, 406 and so on.
    for (std::size_t i = 300; i < closing; i += 53)
        cuts.push_back(i);
    // The hardest cut to notice: everything is there but the final brace.
    cuts.push_back(closing);
    for (const std::size_t cut : cuts) {
        maptest::quietLog();
        Tilemap damaged;
        EXPECT_FALSE(damaged.parse(std::string_view(text).substr(0, cut))) << "cut at " << cut;
        EXPECT_FALSE(damaged.valid);
        // A failed load leaves no layers behind, not even those that were complete before the cut.
        EXPECT_TRUE(damaged.layers.empty());
        EXPECT_TRUE(qtest::logContains("Map error")) << "cut at " << cut;
    }
    Tilemap whole;
    // The same text up to and with the brace loads, so the failures above come from the cuts.
    EXPECT_TRUE(whole.parse(std::string_view(text).substr(0, closing + 1)));
}

TEST_F(DamagedMaps, StrayCharactersEndCleanly) {
    // Not each place is a fault: in a string, for example, an extra character may be part of the
    // value. So failures are counted, and a parse that succeeds is accepted.
    int failures = 0;
    for (const char stray : {'\'', '`', '\x80', '\\', '"'}) {
        for (std::size_t at = 0; at < text.size(); at += 211) {
            std::string damaged = text;
            // Put in between two characters and not over one, so the text behind it is unchanged
            // and merely shifted by one.
            damaged.insert(at, 1, stray);
            maptest::quietLog();
            Tilemap map;
            if (!map.parse(damaged)) {
                ++failures;
                EXPECT_TRUE(qtest::logContains("Map error")) << "at " << at;
            }
        }
    }
    // Guards the test itself: had no insertion been refused, the check of the log would not have
    // run once.
    EXPECT_GT(failures, 0);
}

// Hundreds of thousands of nested braces: read in a time that follows the length (the read
// used to take minutes), then refused or taken without harm.
TEST(MapReader, HostileNestedBracesEndPromptly) {
    // Three forms: a nest as the map itself, the same nest under a key of a map that is otherwise
    // good, and braces that are not closed. A reader that called itself for each level could run
    // out of stack at 200000 of them.
    for (const std::string& text :
         {"return " + std::string(200000, '{') + std::string(200000, '}'),
          "return { width = 2, height = 1, tilewidth = 16, tileheight = 16, extra = " +
              std::string(200000, '{') + std::string(200000, '}') + " }",
          "return " + std::string(400000, '{')}) {
        maptest::quietLog();
        Tilemap map;
        map.parse(text);
        // Refusing and loading are both accepted; what is asked is that parse comes back, and that
        // a refusal leaves a message.
        if (!map.valid) {
            EXPECT_TRUE(qtest::logContains("Map error"));
        }
    }
}

// Layers the reader refuses are named in the message, with the reason itself.
TEST(MapReader, RefusedLayersAreNamedWithTheirReason) {
    // Groups G0 to G39, each inside the one before. G0 to G31 fill the 32 levels allowed, so G32
    // is the first that is refused and the one the message has to name.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "{ name = \"G" + std::to_string(i) + "\", type = \"group\", layers = { ";
    // Each pass closes one list of layers and the group it belongs to.
    for (int i = 0; i < 40; ++i)
        deep += "} }, ";
    struct Case {
        std::string layers;
        const char* says;
    };
    for (const Case& c : {
             // The second layer gives its type twice, and the later, unsupported one counts; the
             // message names the layer and the type as written.
             Case{deep, "layer \"G32\": groups nested more than 32 deep is not supported"},
             Case{"{ name = \"T\", type = \"tilelayer\", type = \"hexlayer\" }",
                  "layer \"T\": the layer type \"hexlayer\" is not supported"},
         }) {
        maptest::quietLog();
        Tilemap map;
        EXPECT_FALSE(map.parse(smallMap(c.layers), "maps/r.lua")) << c.says;
        EXPECT_TRUE(qtest::logContains(std::string("Map error: maps/r.lua: ") + c.says)) << c.says;
    }
}

TEST(MapReader, StrayCharacterIsReportedWithItsLine) {
    maptest::quietLog();
    Tilemap map;
    // The quote on the third line opens a string that has no end, and the line reported has to be
    // the one it opened on.
    EXPECT_FALSE(map.parse("return {\n  width = 4,\n  ' height = 2 }"));
    EXPECT_TRUE(qtest::logContains("line 3"));
}

// ---------------------------------------------------------------------------------------------
// Loading through the content manager (no pictures are requested for maps without them)

class MapLoader : public qtest::FsTest {};

TEST_F(MapLoader, MapWithoutPicturesLoadsAndDamagedMapGivesNoContent) {
    std::filesystem::create_directories(writeDir() / "maps");
    // The tileset names no image and the map has no picture layer, so there is nothing for the
    // loader to fetch beside the map itself.
    putFile("maps/bare.lua", "return { width = 2, height = 1, tilewidth = 16, tileheight = 16,\n"
                             "  tilesets = { { name = \"c\", firstgid = 1 } },\n"
                             "  layers = { { name = \"Collision\", data = \"AgAAAA==\" } } }\n");
    putFile("maps/broken.lua", "return { width = 2, layers = { {");
    maptest::quietLog();
    qel::ContentManager manager;
    auto bare = manager.get<Tilemap>("maps/bare.lua");
    // Fatal, because the map is read through this handle on the lines below.
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->tilesets[0].texture.empty());
    // The data holds one gid, 2, for two cells, so filling up short layers works the same on this
    // way in.
    EXPECT_EQ(bare->findLayer("Collision")->gids, (std::vector<std::uint32_t>{2, 0}));
    // A map that does not parse gives an empty handle and not a half-filled map, so a caller has
    // to test the handle before using it. The path in the log tells which file it was.
    auto broken = manager.get<Tilemap>("maps/broken.lua");
    EXPECT_FALSE(broken);
    EXPECT_TRUE(qtest::logContains("maps/broken.lua"));
}

} // namespace
