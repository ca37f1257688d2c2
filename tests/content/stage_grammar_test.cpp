// The stage grammar's shorthands: a layout written in blocks, named chunks, a derived collision
// layer, object origins and quoted names comes out as the same map as the one written longhand,
// and a layout whose blocks do not fill the map is refused.
#include "tests/content/generator_run.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

using contenttest::slurp;

// The stream is a temporary, so the file is flushed and closed when the statement ends and is
// complete before the generator reads it. Binary mode writes the text's newlines unchanged.
void spit(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Both layouts begin with this head, so they can differ only in the grammar under test. Both . and
// | draw nothing, but as separate characters they let `collide | 6` give collision to cells that
// stay empty in the picture.
const char* const kHead = "map 8 3\n"
                          "tileset world\n"
                          "tileset collision\n"
                          "legend . empty\n"
                          "legend # world:ground\n"
                          "legend t world:spikes\n"
                          "legend | empty\n";

// Longhand: full grids, a hand-drawn collision grid, absolute object coordinates.
const char* const kLonghand = "layer tiles Main\n"
                              "grid\n"
                              "..#...|.\n"
                              ".t#...|.\n"
                              "########\n"
                              "end\n"
                              "layer tiles \"Wet Floor\" hidden\n"
                              "grid\n"
                              "........\n"
                              "...t....\n"
                              "........\n"
                              "end\n"
                              "layer tiles Collision\n"
                              "legend 1 collision:1\n"
                              "legend 3 collision:3\n"
                              "legend 6 collision:6\n"
                              "grid\n"
                              "..1...6.\n"
                              ".313..6.\n"
                              "11111111\n"
                              "end\n"
                              "layer objects Entities\n"
                              "object rect Runner Enemy 104 48 16 32\n"
                              "object rect Runner Enemy 8 40 16 32\n"
                              "end\n";

// Shorthand: the same map in blocks and a chunk, collision derived, objects from an origin.
const char* const kShorthand = "collide # 1\n"
                               "collide t 3\n"
                               "collide | 6\n"
                               "chunk floor\n"
                               "..\n"
                               "..\n"
                               "##\n"
                               "layer tiles Main\n"
                               "block\n"
                               "..#.\n"
                               ".t#.\n"
                               "####\n"
                               "block floor\n"
                               "block\n"
                               "|\n"
                               "|\n"
                               "#\n"
                               "block\n"
                               ".\n"
                               ".\n"
                               "#\n"
                               "end\n"
                               "layer tiles \"Wet Floor\" hidden\n"
                               "block\n"
                               "....\n"
                               "...t\n"
                               "....\n"
                               "block *4\n"
                               ".\n"
                               ".\n"
                               ".\n"
                               "end\n"
                               "layer tiles Collision\n"
                               "derive Main \"Wet Floor\"\n"
                               "end\n"
                               "layer objects Entities\n"
                               "origin 6t 8\n"
                               "object rect Runner Enemy 8 40 16 32\n"
                               "origin 0\n"
                               "object rect Runner Enemy 8 40 16 32\n"
                               "end\n";

// A copy of the assets whose maps folder holds only the given layouts, run through the
// generator; its exit status.
int generate(const fs::path& root, const std::map<std::string, std::string>& layouts) {
    // Clears what an earlier call left, including the staging and cache folders beside `content`,
    // so the second run cannot pick up the first run's output.
    fs::remove_all(root);
    // The recursive copy creates `assets` itself but not its parent, so the root must exist first.
    fs::create_directories(root);
    fs::copy(QORVA_ASSETS_DIR, root / "assets", fs::copy_options::recursive);
    // Only the layouts go; other files in the folder, such as tileset pictures, stay for the given
    // layouts to use.
    for (const auto& item : fs::directory_iterator(root / "assets" / "maps"))
        if (item.path().extension() == ".stage")
            fs::remove(item.path());
    // The key becomes the file's stem, which is also the name of the resulting map: "longhand" is
    // written as longhand.stage and read back as longhand.lua.
    for (const auto& [name, text] : layouts)
        spit(root / "assets" / "maps" / (name + ".stage"), text);
    // Has to follow the clearing above and precede the run, which otherwise renders every track.
    contenttest::seedRenderedMusic(root / "content");
    // Messages are hidden for every call, since one caller expects a refusal; the status is the
    // only result.
    return contenttest::runGenerator(root / "assets", root / "content", true);
}

TEST(StageGrammarTest, ShorthandLayoutIsTheSameMapAsTheLonghandOne) {
    // The process id keeps test processes running at the same time out of each other's trees.
    const fs::path root = fs::temp_directory_path() / ("qorva-grammar-" + std::to_string(getpid()));
    ASSERT_EQ(generate(root, {{"longhand", std::string(kHead) + kLonghand},
                              {"shorthand", std::string(kHead) + kShorthand}}),
              0);
    const fs::path maps = root / "content-staging" / "maps";
    const std::string longhand = slurp(maps / "longhand.lua");
    // `slurp` gives an empty string for a file it cannot open, so without this check two absent
    // maps would compare equal.
    ASSERT_FALSE(longhand.empty());
    // In Main the blocks join left to right, 4 + 2 + 1 + 1 = 8 columns, so the top row reads
    // `..#.`, `..`, `|`, `.`. The origin `6t 8` moves the object at 8 40 to 6 * 16 + 8 = 104 and 8
    // + 40 = 48, and `origin 0` puts the next one back at 8 40. The derived collision takes the 3
    // in column 3 from the hidden layer.
    EXPECT_EQ(slurp(maps / "shorthand.lua"), longhand);
    // Equality alone would hold if both layouts lost part of the quoted name in the same way.
    EXPECT_NE(longhand.find("name = \"Wet Floor\""), std::string::npos);

    // Blocks that stop short of the map's width are refused.
    std::string shortMap = std::string(kHead) + kShorthand;
    // With `end` included this matches only Main's last column. Removing it leaves 4 + 2 + 1 = 7
    // of 8 columns.
    const std::string lastBlock = "block\n.\n.\n#\nend\n";
    // The `end` is put back so that the layer is still closed and the width is all that is wrong.
    // Should the text not be found, `replace` throws and the test fails.
    shortMap.replace(shortMap.find(lastBlock), lastBlock.size(), "end\n");
    EXPECT_NE(generate(root, {{"short", shortMap}}), 0);
    fs::remove_all(root);
}

} // namespace
