// The stage generator's model of assets/maps: the catalog of tilesets.txt (tilesets, pictures,
// backdrops by setting) and a stage layout as its .stage file gives it. The reader (gen_maps.cpp)
// fills it in; the map writer (stage_writer.cpp) turns it into the map editor's Lua export.
#pragma once

#include "generator.h"
#include "tile_art.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace contentgen::maps {

constexpr int kTile = 16;
constexpr int kCollisionTypes = 17;
constexpr int kCollisionColumns = 8;

struct Where {
    std::string file;
    int line = 0;
    std::string str() const { return file + ":" + std::to_string(line); }
};

bool parseInt(const std::string& text, int& out);
// A pixel coordinate; "<n>t" counts tiles.
bool parseCoord(const std::string& text, int& out);
bool parseFloat(const std::string& text, double& out);
// "#AARRGGBB".
bool parseColor(const std::string& text, std::uint32_t& out);
// The shortest text that reads back as the same double.
std::string formatFloat(double v);
// Text that the reader takes between quotes unchanged: no quotes, backslashes or line ends.
bool plainText(const std::string& s);

struct PropDef {
    std::string name;
    std::string type;
    std::string value;
    Where where;
};

struct TileDef {
    std::string name;
    std::string pattern;
    std::vector<std::uint32_t> colors;
    int terrain = -1;     // a terrain's tiles: the index of its base tile (open sides 0)
    unsigned open = 0;    // a terrain tile's open sides (contentgen::art::Side)
    unsigned variant = 0; // a terrain's inner tiles: which of its pictures
};

struct TilesetDef {
    std::string name;
    int columns = 8;
    std::vector<TileDef> tiles;
    std::vector<std::pair<int, std::vector<std::pair<int, int>>>> animations; // tile, (tile, ms)
    std::vector<PropDef> properties;

    int indexOf(const std::string& tile) const {
        int index = 0;
        if (parseInt(tile, index))
            return index >= 0 && index < static_cast<int>(tiles.size()) ? index : -1;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i].name == tile)
                return static_cast<int>(i);
        }
        return -1;
    }
    int rows() const { return (static_cast<int>(tiles.size()) + columns - 1) / columns; }
};

struct PictureDef {
    std::string name;
    int width = 0;
    int height = 0;
    std::string pattern;
    std::vector<std::uint32_t> colors;
};

struct Catalog {
    std::vector<TilesetDef> tilesets;
    std::vector<PictureDef> pictures;
    std::map<std::string, std::vector<contentgen::art::BackdropLayer>> backdrops; // by setting

    const TilesetDef* find(const std::string& name) const {
        for (const TilesetDef& t : tilesets) {
            if (t.name == name)
                return &t;
        }
        return nullptr;
    }
};

struct ObjectDef {
    int id = 0;
    std::string shape = "rectangle";
    std::string name;
    std::string type;
    int x = 0, y = 0, width = 0, height = 0;
    double rotation = 0.0;
    bool visible = true;
    std::vector<std::pair<double, double>> polygon;
    std::vector<PropDef> properties;
};

struct LayerDef {
    int id = 0;
    std::string kind; // tiles, image, objects, group
    std::string name;
    std::string image;
    bool visible = true;
    double opacity = 1.0;
    int offsetx = 0, offsety = 0;
    std::map<char, std::string> legend;
    std::vector<std::string> rows;
    std::vector<std::string> derivedFrom; // "derive": layers whose characters give collision
    std::vector<ObjectDef> objects;
    std::vector<PropDef> properties;
    int originX = 0, originY = 0; // "origin": added to the coordinates of the objects that follow
    Where where;
};

struct StageDef {
    std::string name;
    int width = 0, height = 0;
    std::vector<std::string> tilesets;
    std::map<char, std::string> legend;
    std::map<char, int> collide;                            // grid character -> collision type
    std::map<std::string, std::vector<std::string>> chunks; // named full-height blocks of rows
    std::vector<PropDef> properties;
    std::vector<LayerDef> layers;
    std::string backdrop; // a setting of tilesets.txt whose parallax layers go behind the map
};

// Encodes the canvas as a PNG at the staged path.
bool writePng(const Context& ctx, const std::string& relative, const art::Canvas& canvas);
// Paints the pictures of the stage's backdrop setting, sized for this map, and adds them as image
// layers behind everything: the first layer of the setting is the farthest.
bool addBackdrop(const Context& ctx, const Catalog& catalog, StageDef& stage);
// Writes "maps/<name>.lua": the tilesets with their first gids, the layers (tile grids resolved
// through the legends, terrain edges chosen, base64 data), the objects and the properties.
bool writeStage(const Context& ctx, const StageDef& stage, const Catalog& catalog);

} // namespace contentgen::maps
