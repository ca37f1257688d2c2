// The map writer: a read stage (stage_model.h) becomes "maps/<name>.lua" in the map editor's Lua
// export, in the subset the game's reader takes, with its backdrop pictures painted beside it.
#include "stage_model.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace contentgen::maps {

namespace {

using art::Canvas;

// Packs three bytes at a time into a 24-bit number and writes it as four 6-bit letters. A last
// group of one or two bytes takes zero for the absent ones and gets '=' where no input byte
// reaches, so the length is a multiple of four. The bytes 01 00 00 00 become "AQAAAA=="; empty
// input gives an empty string.
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

// Gathers the Lua text in memory, so writeStage can give up halfway without having stored part of
// a map. Every line() ends in a newline, and comma() depends on that.
class LuaWriter {
public:
    std::string text;

    void line(int depth, const std::string& s) {
        text.append(static_cast<std::size_t>(depth) * 2, ' ');
        text += s;
        text += '\n';
    }
    // Ends the previous entry of a table with a comma.
    void comma() {
        // A table writer need not know whether another entry follows: the caller that goes on
        // calls this first, and the closing newline becomes a comma and a newline. It has to run
        // before the next line is added, or the comma ends up behind the wrong entry.
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
            text += ",\n";
        }
    }
    static std::string quote(const std::string& s) { return "\"" + s + "\""; }
};

// Turns a property's text into the Lua literal for its type, in out. Only an '@' reference to an
// object name missing from objectIds fails; it is reported here, so callers just pass the false
// on.
bool propertyValue(const PropDef& p, const std::map<std::string, int>& objectIds,
                   std::string& out) {
    if (p.type == "string" || p.type == "file") {
        out = LuaWriter::quote(p.value);
    } else if (p.type == "color") {
        std::string lower = p.value;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        out = LuaWriter::quote(lower);
    } else if (p.type == "float") {
        // Parsed and printed again, so that a float takes the form formatFloat gives the other
        // numbers in the file, however it was typed.
        double d = 0;
        parseFloat(p.value, d);
        out = formatFloat(d);
    } else if (p.type == "object" && !p.value.empty() && p.value[0] == '@') {
        // References are by name in the source but by number in the export: with an object "door"
        // of id 7, "@door" is written as 7. An object property without the '@' falls through to
        // the last branch and goes out as typed.
        const auto it = objectIds.find(p.value.substr(1));
        if (it == objectIds.end()) {
            fail(p.where.str() + ": no object named " + p.value.substr(1));
            return false;
        }
        out = std::to_string(it->second);
    } else {
        out = p.value; // int, bool, object id
    }
    return true;
}

// Writes the table without a comma after its closing brace, since it stands last in an object but
// in the middle of a map, tileset or layer. A caller that adds another entry must call comma()
// first.
bool writeProperties(LuaWriter& lua, int depth, const std::vector<PropDef>& props,
                     const std::map<std::string, int>& objectIds) {
    if (props.empty()) {
        lua.line(depth, "properties = {}");
        return true;
    }
    lua.line(depth, "properties = {");
    for (std::size_t i = 0; i < props.size(); ++i) {
        std::string value;
        if (!propertyValue(props[i], objectIds, value))
            return false;
        // Appended piece by piece: GCC 12 at -O3 warns of an overlapping copy in a chain of
        // string additions.
        std::string entry = "[";
        entry += LuaWriter::quote(props[i].name);
        entry += "] = ";
        entry += value;
        if (i + 1 < props.size())
            entry += ",";
        lua.line(depth + 1, entry);
    }
    lua.line(depth, "}");
    return true;
}

// Turns a legend entry, "empty" or "set:tile" with an optional "/h", "/v" or "/hv", into a gid.
// False means no colon, a set this stage does not list, or a tile the set does not have; gid is
// then left untouched and the caller reports the error.
bool resolveLegend(const std::string& legendText, const StageDef& stage, const Catalog& catalog,
                   const std::vector<int>& firstgids, std::uint32_t& gid) {
    if (legendText == "empty") {
        gid = 0;
        return true;
    }
    const auto colon = legendText.find(':');
    if (colon == std::string::npos)
        return false;
    std::string tile = legendText.substr(colon + 1);
    std::uint32_t flags = 0;
    // The flip letters are cut off before the tile is looked up, as they are no part of its name.
    // They become the top two bits of the gid, so "/hv" gives 0xC0000000.
    if (const auto slash = tile.find('/'); slash != std::string::npos) {
        const std::string f = tile.substr(slash + 1);
        tile = tile.substr(0, slash);
        if (f.find('h') != std::string::npos)
            flags |= 0x80000000u;
        if (f.find('v') != std::string::npos)
            flags |= 0x40000000u;
    }
    const std::string setName = legendText.substr(0, colon);
    for (std::size_t i = 0; i < stage.tilesets.size(); ++i) {
        if (stage.tilesets[i] != setName)
            continue;
        // The pointer is used without a check because writeStage has already looked up each of the
        // stage's tilesets and stopped at an unknown one.
        const int index = catalog.find(setName)->indexOf(tile);
        if (index < 0)
            return false;
        // With a firstgid of 41 and a tile at index 4, the gid is 45, and with "/h" it is
        // 0x8000002D.
        gid = (static_cast<std::uint32_t>(firstgids[i] + index)) | flags;
        return true;
    }
    return false;
}

// The tile at a gid (flip bits cleared) and its tileset's index; null for none.
const TileDef* tileAt(std::uint32_t gid, const StageDef& stage, const Catalog& catalog,
                      const std::vector<int>& firstgids, std::size_t& set) {
    // The top four bits are masked off before the number is compared. The arithmetic is signed, so
    // a gid below a set's first one gives a negative local index and is passed over instead of
    // wrapping to a huge one. When nothing matches, set ends as the number of tilesets and must
    // not be used as an index.
    const auto id = static_cast<std::int64_t>(gid & 0x0FFFFFFFu);
    for (set = 0; set < stage.tilesets.size(); ++set) {
        const TilesetDef* t = catalog.find(stage.tilesets[set]);
        const std::int64_t local = id - firstgids[set];
        if (t && local >= 0 && local < static_cast<std::int64_t>(t->tiles.size()))
            return &t->tiles[static_cast<std::size_t>(local)];
    }
    return nullptr;
}

// Terrain tiles given by their base name take the edge variant their neighbours call for: a side
// is open where the next cell of the layer holds no terrain tile. Beyond the map's border a side
// stays closed, so ground running off the map shows no rim there.
void chooseEdges(std::vector<std::uint32_t>& gids, const StageDef& stage, const Catalog& catalog,
                 const std::vector<int>& firstgids) {
    // Neighbours are judged on this copy, the layer as the legend gave it, so the outcome does not
    // depend on which cells the loops have already rewritten.
    const std::vector<std::uint32_t> source = gids;
    // A cell counts as joined if it holds a tile of any terrain, so two different terrains side by
    // side show no rim between them. Empty cells and tiles without a terrain leave the side open.
    auto joined = [&](int r, int c) {
        if (r < 0 || c < 0 || r >= stage.height || c >= stage.width)
            return true;
        std::size_t set = 0;
        const std::uint32_t gid = source[static_cast<std::size_t>(r) * stage.width + c];
        const TileDef* tile = gid ? tileAt(gid, stage, catalog, firstgids, set) : nullptr;
        return tile && tile->terrain >= 0;
    };
    for (int r = 0; r < stage.height; ++r) {
        for (int c = 0; c < stage.width; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r) * stage.width + c;
            std::size_t set = 0;
            const std::uint32_t gid = source[cell];
            if (gid == 0 || (gid & 0xF0000000u))
                continue; // a flipped tile is the author's own choice
            const TileDef* tile = tileAt(gid, stage, catalog, firstgids, set);
            // The terrain field is the index, within the set, of the terrain's base tile. Only a
            // cell that names that base tile is changed; a variant picked by name in the legend
            // stays as it is, though its neighbours still count it as ground.
            if (!tile || tile->terrain < 0 ||
                gid != firstgids[set] + static_cast<std::uint32_t>(tile->terrain))
                continue;
            // One bit for each open side. The mask is also the offset from the base tile to its
            // picture, so the tileset must keep its edge variants in the order of these bits,
            // directly after the base.
            unsigned open = 0;
            if (!joined(r - 1, c))
                open |= contentgen::art::Top;
            if (!joined(r, c + 1))
                open |= contentgen::art::Right;
            if (!joined(r + 1, c))
                open |= contentgen::art::Bottom;
            if (!joined(r, c - 1))
                open |= contentgen::art::Left;
            if (open == 0) {
                // Inner cells spread over the inner pictures, by a hash of the cell.
                std::uint32_t h = static_cast<std::uint32_t>(r) * 73856093u ^
                                  static_cast<std::uint32_t>(c) * 19349663u;
                // Mixing the bits keeps the choice from forming visible stripes along rows and
                // columns. It depends on the cell alone, so the same map gets the same pictures at
                // every build.
                h = (h ^ (h >> 13)) * 0x5BD1E995u;
                // Thick ground darkens with its depth below the nearest open top.
                int depth = 0;
                // Counts the joined cells straight above, up to kDeeperFrom, where the result no
                // longer changes. Cells beyond the map's upper border are joined too, so a column
                // of ground that reaches the border counts as deep all the way up.
                while (depth < contentgen::art::kDeeperFrom && joined(r - depth - 1, c))
                    ++depth;
                if (depth >= contentgen::art::kDeepFrom) {
                    // The deep pictures follow the inner ones in two pairs: step 0 picks the first
                    // pair and step 2 the darker second, and one bit of the hash chooses within
                    // the pair.
                    const unsigned step = depth >= contentgen::art::kDeeperFrom ? 2u : 0u;
                    gids[cell] = gid + contentgen::art::kEdgeVariants +
                                 contentgen::art::kInnerVariants - 1 + step + ((h >> 15) & 1u);
                    continue;
                }
                // Pick 0 keeps the base tile, which is itself one of the inner pictures. The
                // others start right behind the edge variants, so pick 1 lands at gid +
                // kEdgeVariants.
                const unsigned pick = (h >> 15) % contentgen::art::kInnerVariants;
                if (pick > 0)
                    gids[cell] = gid + contentgen::art::kEdgeVariants + pick - 1;
            } else {
                gids[cell] = gid + open;
            }
        }
    }
}

} // namespace

// Paints the pictures of the stage's backdrop setting, sized for this map, and adds them as image
// layers behind everything: the first layer of the setting is the farthest.
bool addBackdrop(const Context& ctx, const Catalog& catalog, StageDef& stage) {
    // A stage without a backdrop is valid and stays as it is. Otherwise this has to run before
    // writeStage, which writes out the layers added here and checks that their pictures are
    // staged.
    if (stage.backdrop.empty())
        return true;
    const auto it = catalog.backdrops.find(stage.backdrop);
    if (it == catalog.backdrops.end()) {
        fail(stage.name + ": no backdrop " + stage.backdrop + " in tilesets.txt");
        return false;
    }
    // New ids continue from the highest one in use, not from the number of layers, since the ids
    // in a stage may have gaps.
    int nextId = 0;
    for (const LayerDef& l : stage.layers)
        nextId = std::max(nextId, l.id);
    // An FNV-1a hash of the stage's name seeds the painting: each map gets its own scenery, and a
    // rebuild paints the same one again.
    std::uint32_t seed = 2166136261u;
    for (char ch : stage.name)
        seed = (seed ^ static_cast<unsigned char>(ch)) * 16777619u;
    const auto& layers = it->second;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const contentgen::art::BackdropLayer b =
            contentgen::art::fitted(layers[i], stage.width * kTile, stage.height * kTile);
        int w = 0, h = 0;
        contentgen::art::backdropSize(b, stage.width * kTile, stage.height * kTile, w, h);
        Canvas canvas(w, h);
        contentgen::art::paintBackdrop(canvas, b, seed);
        canvas.premultiply();
        LayerDef layer;
        layer.id = ++nextId;
        layer.kind = "image";
        layer.name = "Backdrop " + std::to_string(i + 1) + " " + b.name;
        layer.image = stage.name + "-" + b.name + ".png";
        // The offset is the middle of the map in pixels, and is the same for each layer of the
        // setting.
        layer.offsetx = stage.width * kTile / 2;
        layer.offsety = stage.height * kTile / 2;
        layer.where = {stage.name, 0};
        const Where where{stage.name, 0};
        // The farthest layer gets the greatest depth: three layers get 220, 210 and 200. The steps
        // of ten leave room for values in between.
        const int depth = 200 + 10 * static_cast<int>(layers.size() - 1 - i);
        layer.properties = {{"parallax_x", "float", formatFloat(b.parallaxX), where},
                            {"parallax_y", "float", formatFloat(b.parallaxY), where},
                            {"depth", "int", std::to_string(depth), where}};
        // Checked before the picture is written, so a clash of names leaves no picture behind for
        // the layer that failed.
        if (std::any_of(stage.layers.begin(), stage.layers.end(),
                        [&](const LayerDef& l) { return l.name == layer.name; })) {
            fail(stage.name + ": a layer is already named " + layer.name);
            return false;
        }
        if (!writePng(ctx, "maps/" + layer.image, canvas))
            return false;
        stage.layers.push_back(std::move(layer));
    }
    return true;
}

// Gives the tilesets their gid ranges and collects the object ids, then builds the whole map text
// and stages it at the very end. On an error it returns false before anything is stored. The stage
// must already hold its backdrop layers.
bool writeStage(const Context& ctx, const StageDef& stage, const Catalog& catalog) {
    std::vector<int> firstgids;
    // Gids start at 1 because 0 means an empty cell. Sets follow each other without gaps: with 40
    // and 25 tiles they start at 1 and 41. The order of stage.tilesets therefore decides the
    // numbers, and firstgids runs parallel to it.
    int next = 1;
    for (const std::string& name : stage.tilesets) {
        const TilesetDef* t = catalog.find(name);
        if (!t) {
            fail(stage.name + ": unknown tileset " + name);
            return false;
        }
        firstgids.push_back(next);
        next += static_cast<int>(t->tiles.size());
    }
    // Collected over all layers before any output, so a property of the map, or of an early layer,
    // can refer to an object in a later one. With two objects of the same name, emplace keeps the
    // first.
    std::map<std::string, int> objectIds;
    int objectCount = 0;
    for (const LayerDef& layer : stage.layers) {
        for (const ObjectDef& o : layer.objects) {
            objectIds.emplace(o.name, o.id);
            ++objectCount;
        }
    }

    LuaWriter lua;
    lua.line(0, "return {");
    lua.line(1, "version = \"1.10\",");
    lua.line(1, "luaversion = \"5.1\",");
    lua.line(1, "tiledversion = \"1.10.2\",");
    lua.line(1, "orientation = \"orthogonal\",");
    lua.line(1, "renderorder = \"right-down\",");
    lua.line(1, "width = " + std::to_string(stage.width) + ",");
    lua.line(1, "height = " + std::to_string(stage.height) + ",");
    lua.line(1, "tilewidth = " + std::to_string(kTile) + ",");
    lua.line(1, "tileheight = " + std::to_string(kTile) + ",");
    lua.line(1, "nextlayerid = " + std::to_string(stage.layers.size() + 1) + ",");
    lua.line(1, "nextobjectid = " + std::to_string(objectCount + 1) + ",");
    if (!writeProperties(lua, 1, stage.properties, objectIds))
        return false;
    lua.comma();

    lua.line(1, "tilesets = {");
    for (std::size_t i = 0; i < stage.tilesets.size(); ++i) {
        const TilesetDef& t = *catalog.find(stage.tilesets[i]);
        lua.line(2, "{");
        lua.line(3, "name = " + LuaWriter::quote(t.name) + ",");
        lua.line(3, "firstgid = " + std::to_string(firstgids[i]) + ",");
        lua.line(3, "tilewidth = 16,");
        lua.line(3, "tileheight = 16,");
        lua.line(3, "spacing = 0,");
        lua.line(3, "margin = 0,");
        lua.line(3, "columns = " + std::to_string(t.columns) + ",");
        lua.line(3, "image = " + LuaWriter::quote(t.name + ".png") + ",");
        lua.line(3, "imagewidth = " + std::to_string(t.columns * kTile) + ",");
        // A set without tiles still gets the height of one row, so the image size does not drop to
        // zero.
        lua.line(3, "imageheight = " + std::to_string(std::max(t.rows(), 1) * kTile) + ",");
        lua.line(3, "tileoffset = {");
        lua.line(4, "x = 0,");
        lua.line(4, "y = 0");
        lua.line(3, "},");
        if (!writeProperties(lua, 3, t.properties, objectIds))
            return false;
        lua.comma();
        lua.line(3, "tilecount = " + std::to_string(t.tiles.size()) + ",");
        lua.line(3, "tiles = {");
        for (std::size_t a = 0; a < t.animations.size(); ++a) {
            // Tile numbers in an animation count from the start of their own set, so firstgid is
            // not added here as it is for the cells of a layer.
            const auto& [tile, frames] = t.animations[a];
            lua.line(4, "{");
            lua.line(5, "id = " + std::to_string(tile) + ",");
            lua.line(5, "animation = {");
            for (std::size_t f = 0; f < frames.size(); ++f) {
                lua.line(6, "{");
                lua.line(7, "tileid = " + std::to_string(frames[f].first) + ",");
                lua.line(7, "duration = " + std::to_string(frames[f].second));
                lua.line(6, f + 1 < frames.size() ? "}," : "}");
            }
            lua.line(5, "}");
            lua.line(4, a + 1 < t.animations.size() ? "}," : "}");
        }
        lua.line(3, "}");
        lua.line(2, i + 1 < stage.tilesets.size() ? "}," : "}");
    }
    lua.line(1, "},");

    lua.line(1, "layers = {");
    for (std::size_t li = 0; li < stage.layers.size(); ++li) {
        const LayerDef& layer = stage.layers[li];
        // Maps the stage's own kinds to the export's names. A kind outside these four makes at()
        // throw instead of returning false.
        static const std::map<std::string, std::string> types = {{"tiles", "tilelayer"},
                                                                 {"objects", "objectgroup"},
                                                                 {"image", "imagelayer"},
                                                                 {"group", "group"}};
        lua.line(2, "{");
        lua.line(3, "type = " + LuaWriter::quote(types.at(layer.kind)) + ",");
        if (layer.kind == "tiles") {
            lua.line(3, "x = 0,");
            lua.line(3, "y = 0,");
            lua.line(3, "width = " + std::to_string(stage.width) + ",");
            lua.line(3, "height = " + std::to_string(stage.height) + ",");
        }
        if (layer.kind == "image") {
            // The picture is one of the catalog's or one an earlier step has staged.
            const bool painted =
                std::any_of(catalog.pictures.begin(), catalog.pictures.end(),
                            [&](const PictureDef& p) { return p.name + ".png" == layer.image; });
            if (!painted && !std::filesystem::exists(ctx.staging / "maps" / layer.image)) {
                fail(layer.where.str() + ": no picture maps/" + layer.image);
                return false;
            }
            lua.line(3, "image = " + LuaWriter::quote(layer.image) + ",");
        }
        lua.line(3, "id = " + std::to_string(layer.id) + ",");
        lua.line(3, "name = " + LuaWriter::quote(layer.name) + ",");
        lua.line(3, std::string("visible = ") + (layer.visible ? "true" : "false") + ",");
        lua.line(3, "opacity = " + formatFloat(layer.opacity) + ",");
        lua.line(3, "offsetx = " + std::to_string(layer.offsetx) + ",");
        lua.line(3, "offsety = " + std::to_string(layer.offsety) + ",");
        if (!writeProperties(lua, 3, layer.properties, objectIds))
            return false;
        if (layer.kind == "tiles") {
            std::vector<std::uint8_t> bytes;
            bytes.reserve(static_cast<std::size_t>(stage.width) * stage.height * 4);
            std::vector<std::uint32_t> gids;
            for (int r = 0; r < stage.height; ++r) {
                for (int c = 0; c < stage.width; ++c) {
                    // Each tile layer must arrive here with at least height rows of at least width
                    // characters; one character is one cell.
                    const char ch = layer.rows[r][c];
                    std::uint32_t gid = 0;
                    const std::string* legendText = nullptr;
                    // The layer's own legend comes before the stage's, so a layer can give a
                    // shared character another meaning. If the layer's entry does not resolve,
                    // that is an error; the shared one is not tried.
                    if (auto own = layer.legend.find(ch); own != layer.legend.end())
                        legendText = &own->second;
                    else if (auto shared = stage.legend.find(ch); shared != stage.legend.end())
                        legendText = &shared->second;
                    if (!legendText ||
                        !resolveLegend(*legendText, stage, catalog, firstgids, gid)) {
                        fail(layer.where.str() + ": layer " + layer.name + " row " +
                             std::to_string(r) + ": no usable legend for '" + ch + "'");
                        return false;
                    }
                    gids.push_back(gid);
                }
            }
            // Runs once the grid is complete, because a cell's picture also depends on the cells
            // to its right and below it.
            chooseEdges(gids, stage, catalog, firstgids);
            // Each gid goes out as four bytes, lowest first: 0x8000002D becomes 2D 00 00 80. The
            // flip bits thus sit in the last byte.
            for (const std::uint32_t gid : gids)
                for (int b = 0; b < 4; ++b)
                    bytes.push_back(static_cast<std::uint8_t>(gid >> (8 * b)));
            lua.comma();
            lua.line(3, "encoding = \"base64\",");
            lua.line(3, "data = " + LuaWriter::quote(base64(bytes)));
        } else if (layer.kind == "objects") {
            lua.comma();
            lua.line(3, "objects = {");
            for (std::size_t oi = 0; oi < layer.objects.size(); ++oi) {
                const ObjectDef& o = layer.objects[oi];
                lua.line(4, "{");
                lua.line(5, "id = " + std::to_string(o.id) + ",");
                lua.line(5, "name = " + LuaWriter::quote(o.name) + ",");
                lua.line(5, "type = " + LuaWriter::quote(o.type) + ",");
                lua.line(5, "shape = " + LuaWriter::quote(o.shape) + ",");
                lua.line(5, "x = " + std::to_string(o.x) + ",");
                lua.line(5, "y = " + std::to_string(o.y) + ",");
                lua.line(5, "width = " + std::to_string(o.width) + ",");
                lua.line(5, "height = " + std::to_string(o.height) + ",");
                lua.line(5, "rotation = " + formatFloat(o.rotation) + ",");
                lua.line(5, std::string("visible = ") + (o.visible ? "true" : "false") + ",");
                if (!o.polygon.empty()) {
                    lua.line(5, "polygon = {");
                    for (std::size_t p = 0; p < o.polygon.size(); ++p) {
                        lua.line(6, "{ x = " + formatFloat(o.polygon[p].first) +
                                        ", y = " + formatFloat(o.polygon[p].second) + " }" +
                                        (p + 1 < o.polygon.size() ? "," : ""));
                    }
                    lua.line(5, "},");
                }
                // Last entry of the object, so no comma() follows here, unlike after the
                // properties of a layer with cells or objects.
                if (!writeProperties(lua, 5, o.properties, objectIds))
                    return false;
                lua.line(4, oi + 1 < layer.objects.size() ? "}," : "}");
            }
            lua.line(3, "}");
        } else if (layer.kind == "group") {
            lua.comma();
            lua.line(3, "layers = {}");
        }
        lua.line(2, li + 1 < stage.layers.size() ? "}," : "}");
    }
    lua.line(1, "}");
    lua.line(0, "}");
    return contentgen::writeStaged(ctx, "maps/" + stage.name + ".lua", lua.text);
}

} // namespace contentgen::maps
