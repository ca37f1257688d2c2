// Loading a stage map: our reader (tokenizer, model, base64 cells) against Lua 5.4 running the
// same file and building its tables, for every map the game ships, a large synthetic one and one
// of 20,000 layers that share a name.
// Prints the time ratio reader / Lua per map at the end.
#include "engine/file_io.h"
#include "engine/log.h"
#include "map/tilemap.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <physfs.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every shipped map by name, then the synthetic one as "large".
std::vector<std::pair<std::string, std::string>> maps;

// Turns each three bytes into four characters of six bits each. The little-endian gid 1, bytes 1 0
// 0 0, becomes "AQAA" for the first three bytes and "AA==" for the last one. Empty input gives an
// empty string.
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end count as zero, which leaves the unused low bits of the last character
        // clear.
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        // A final group of one byte ends in two '=' signs, one of two bytes in a single '='.
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

// A stage of 1,000 x 60 tiles with 8 tile layers and 500 objects, laid out as the generator
// writes maps.
std::string makeLargeStage() {
    // The text below repeats the width and height as literals, and its nextlayerid of 11 comes
    // from 8 tile layers, 2 object groups and one more. A change here must be made there too.
    constexpr int width = 1000, height = 60, layers = 8, objects = 500;
    std::string s = "return {\n  version = \"1.10\",\n  luaversion = \"5.1\",\n"
                    "  orientation = \"orthogonal\",\n  renderorder = \"right-down\",\n";
    s += "  width = 1000,\n  height = 60,\n  tilewidth = 16,\n  tileheight = 16,\n";
    s += "  nextlayerid = 11,\n  nextobjectid = 501,\n  properties = {\n    [\"damage\"] = 1\n  "
         "},\n";
    s += "  tilesets = {\n    {\n      name = \"world\",\n      firstgid = 1,\n      columns = 8,\n"
         "      image = \"world.png\",\n      tileoffset = {\n        x = 0,\n        y = 0\n      "
         "},\n"
         "      properties = {},\n      tiles = {\n        {\n          id = 4,\n"
         "          animation = {\n            {\n              tileid = 4,\n"
         "              duration = 150\n            },\n            {\n"
         "              tileid = 5,\n              duration = 150\n            }\n"
         "          }\n        }\n      }\n    }\n  },\n  layers = {\n";
    // The seed is fixed, so every run builds the same text and timings stay comparable.
    std::uint32_t seed = 12345;
    for (int l = 0; l < layers; ++l) {
        std::vector<std::uint8_t> bytes;
        // Four bytes per cell make 240,000 per layer. That divides by three, so the encoded
        // 320,000 characters need no padding.
        bytes.reserve(width * height * 4);
        for (int i = 0; i < width * height; ++i) {
            // Unsigned overflow wraps modulo 2^32, which is the generator's modulus. Its low bits
            // repeat after short periods, so the next line takes the high ones.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits choose between empty and filled: 6 of 16 values give gid 0, the
            // rest a gid from 1 to 20. For seed 0x90030000 the top bits are 9, and 0x9003 = 36867
            // leaves 7 modulo 20, so the gid is 8.
            const std::uint32_t gid = (seed >> 28) < 6 ? 0 : 1 + ((seed >> 16) % 20);
            // Shifting writes the low byte first whatever the host's byte order: gid 8 becomes 8 0
            // 0 0.
            for (int b = 0; b < 4; ++b)
                bytes.push_back(static_cast<std::uint8_t>(gid >> (8 * b)));
        }
        s += "    {\n      type = \"tilelayer\",\n      x = 0,\n      y = 0,\n      width = 1000,\n"
             "      height = 60,\n      id = " +
             std::to_string(l + 1) + ",\n      name = \"Layer" + std::to_string(l) +
             "\",\n      visible = true,\n      opacity = 1,\n      offsetx = 0,\n"
             "      offsety = 0,\n      properties = {\n        [\"parallax_x\"] = 0.5,\n"
             "        [\"depth\"] = " +
             std::to_string(l) + "\n      },\n      encoding = \"base64\",\n      data = \"" +
             base64(bytes) + "\"\n    },\n";
    }
    // 450 objects go into the first group and 50 into the second. The group ids 9 and 10 continue
    // after those of the tile layers.
    for (int g = 0; g < 2; ++g) {
        const int count = g == 0 ? objects - 50 : 50;
        s += std::string("    {\n      type = \"objectgroup\",\n      id = ") +
             std::to_string(layers + 1 + g) + ",\n      name = \"" +
             (g == 0 ? "Entities" : "Triggers") +
             "\",\n      visible = true,\n      opacity = 1,\n      offsetx = 0,\n"
             "      offsety = 0,\n      properties = {},\n      objects = {\n";
        for (int o = 0; o < count; ++o) {
            // The offset of 1000 keeps ids apart between the groups: 1 to 450, then 1001 to 1050.
            // Positions step two tiles right and one down, wrapping after 60 rows, so o = 61 lies
            // at x = 1952, y = 16. The largest x, 14368, is still inside the stage's 16,000
            // pixels.
            s += "        {\n          id = " + std::to_string(g * 1000 + o + 1) +
                 ",\n          name = \"Runner\",\n          type = \"Enemy\",\n"
                 "          shape = \"rectangle\",\n          x = " +
                 std::to_string(o * 32) + ",\n          y = " + std::to_string(o % 60 * 16) +
                 ",\n          width = 16,\n          height = 32,\n          rotation = 0,\n"
                 "          visible = true,\n          properties = {\n"
                 "            [\"direction\"] = \"left\",\n            [\"hp\"] = 3,\n"
                 "            [\"speed\"] = -1.5,\n            [\"armored\"] = true\n"
                 "          }\n        }" +
                 (o + 1 < count ? ",\n" : "\n");
        }
        s += g == 0 ? "      }\n    },\n" : "      }\n    }\n";
    }
    s += "  }\n}\n";
    return s;
}

// 20,000 layers of one name, which the reader keeps under numbered names ("Layer#2", ...).
std::string makeOneNameLayers() {
    // These layers carry no size, encoding or cell data, so decoding cells has no share in this
    // map's time. The comma after the last layer is valid Lua.
    std::string s = "return {\n  width = 4,\n  height = 2,\n  tilewidth = 16,\n  tileheight = 16,\n"
                    "  layers = {\n";
    for (int i = 0; i < 20000; ++i)
        s += "    {\n      type = \"tilelayer\",\n      id = " + std::to_string(i + 1) +
             ",\n      name = \"Layer\",\n      visible = true,\n      opacity = 1\n    },\n";
    s += "  }\n}\n";
    return s;
}

// text points into maps and is read again on each iteration, so that vector must stay unchanged
// while benchmarks run. A new Tilemap each time starts the parse from an empty map, and its
// destruction is timed as well.
void readerLoad(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        Tilemap map;
        const bool ok = map.parse(*text);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("the reader refused the map");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}

void luaLoad(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        lua_State* lua = luaL_newstate();
        // The order matters: loading compiles the text into a function, the call runs it and
        // leaves one result, and the last test checks that this is a table. A failure at one stage
        // skips those after it.
        if (luaL_loadbuffer(lua, text->data(), text->size(), "map") != LUA_OK ||
            lua_pcall(lua, 0, 1, 0) != LUA_OK || !lua_istable(lua, -1))
            state.SkipWithError("Lua refused the map");
        benchmark::DoNotOptimize(lua_topointer(lua, -1));
        // Closing the state frees the tables inside the timed loop, the counterpart of destroying
        // the Tilemap in readerLoad. It is reached after a refusal too.
        lua_close(lua);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}

// Keeps the mean time per iteration of every run, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows, such as the mean over repetitions, are passed over. Under repetition
            // a later run of the same name replaces the earlier one.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    // main looks entries up by the exact name it registered, so options that add a suffix to the
    // name would break the match.
    std::map<std::string, double> seconds;
};

// Reads every map into memory and shuts PhysicsFS down again, so no file access falls inside a
// timing. False means that PhysicsFS did not start or that no map could be read.
bool loadShippedMaps() {
    if (!PHYSFS_init(nullptr))
        return false;
    qel::mountGameContent(QORVA_CONTENT_DIR);
    char** names = PHYSFS_enumerateFiles("maps");
    std::vector<std::string> files;
    for (char** name = names; name && *name; ++name) {
        const std::string file = *name;
        // The size test drops a file called just ".lua", whose map name would be empty.
        if (file.size() > 4 && file.ends_with(".lua"))
            files.push_back(file);
    }
    // The names were copied into strings above, so the list can be freed here.
    PHYSFS_freeList(names);
    // Sorting makes the order of the benchmarks independent of the order of enumeration.
    std::sort(files.begin(), files.end());
    // A file that cannot be read is left out. The key drops the four characters of the extension:
    // "intro.lua" becomes "intro".
    for (const std::string& file : files)
        if (const auto bytes = qel::readFile("maps/" + file))
            maps.emplace_back(file.substr(0, file.size() - 4),
                              std::string(bytes->begin(), bytes->end()));
    PHYSFS_deinit();
    return !maps.empty();
}

} // namespace

int main(int argc, char** argv) {
    Log::instance()->echo = false;
    if (!loadShippedMaps()) {
        std::fprintf(stderr, "no maps in %s/maps\n", QORVA_CONTENT_DIR);
        return 1;
    }
    maps.emplace_back("large", makeLargeStage());
    maps.emplace_back("one-name", makeOneNameLayers());
    // Registration has to wait until maps is complete, because each benchmark keeps the address of
    // a text inside it and a further emplace_back could move them all. Binding by reference
    // matters for the same reason: a copy would die with the loop pass.
    for (const auto& [name, text] : maps) {
        benchmark::RegisterBenchmark(("MapLoad/Reader/" + name).c_str(), readerLoad, &text)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("MapLoad/Lua/" + name).c_str(), luaLoad, &text)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nreader / Lua time ratio (goal <= 1.0):\n");
    double worst = 0.0;
    for (const auto& [name, text] : maps) {
        const auto r = reporter.seconds.find("MapLoad/Reader/" + name);
        const auto l = reporter.seconds.find("MapLoad/Lua/" + name);
        // A command-line filter can leave out one side of a pair, and then there is no ratio to
        // print. The last test avoids dividing by zero.
        if (r == reporter.seconds.end() || l == reporter.seconds.end() || l->second <= 0)
            continue;
        // Above 1 the reader is slower than Lua: 300 against 400 microseconds gives 0.75. Without
        // a single complete pair, worst stays 0.
        worst = std::max(worst, r->second / l->second);
        std::printf("  %-10s %.3f  (%zu bytes)\n", name.c_str(), r->second / l->second,
                    text.size());
    }
    std::printf("map load: worst reader / Lua ratio %.3f over %zu maps\n", worst, maps.size());
    benchmark::Shutdown();
    return 0;
}
