// Stage maps: turns the compact layouts of assets/maps/*.stage into "maps/<name>.lua" in the map
// editor's Lua export (only the keys the game's reader takes), and paints the tilesets and
// pictures of assets/maps/tilesets.txt into PNG files beside them.
#include "generator.h"
#include "tile_art.h"

#include <stb_image_write.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

namespace {

using contentgen::Context;
using contentgen::fail;

constexpr int kTile = 16;
constexpr int kCollisionTypes = 17;
constexpr int kCollisionColumns = 8;

struct Where {
    std::string file;
    int line = 0;
    std::string str() const { return file + ":" + std::to_string(line); }
};

// The blank-separated words of a line; "a quoted text" is one word (without its quotes), so that
// layer names may hold blanks.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            const std::size_t end = close == std::string::npos ? line.size() : close;
            if (end > i + 1) // an empty quote is no word
                out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const std::size_t end = line.find_first_of(" \t", i);
        out.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end == std::string::npos ? line.size() : end;
    }
    return out;
}

bool parseInt(const std::string& text, int& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// A pixel coordinate; "<n>t" counts tiles.
bool parseCoord(const std::string& text, int& out) {
    if (!text.empty() && text.back() == 't') {
        if (!parseInt(text.substr(0, text.size() - 1), out))
            return false;
        out *= kTile;
        return true;
    }
    return parseInt(text, out);
}

bool parseFloat(const std::string& text, double& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

bool parseColor(const std::string& text, std::uint32_t& out) {
    if (text.size() != 9 || text[0] != '#')
        return false;
    const char* b = text.data() + 1;
    auto r = std::from_chars(b, b + 8, out, 16);
    return r.ec == std::errc() && r.ptr == b + 8;
}

std::string formatFloat(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Text that the reader takes between quotes unchanged: no quotes, backslashes or line ends.
bool plainText(const std::string& s) {
    return s.find_first_of("\"\\\r\n") == std::string::npos;
}

struct PropDef {
    std::string name;
    std::string type;
    std::string value;
    Where where;
};

// Reads "property <name> <type> <value...>" (the value is the rest of the line).
bool parseProperty(const std::string& line, const Where& where, PropDef& out) {
    std::istringstream in(line);
    std::string keyword;
    in >> keyword >> out.name >> out.type;
    std::getline(in, out.value);
    const auto first = out.value.find_first_not_of(" \t");
    out.value = first == std::string::npos ? std::string() : out.value.substr(first);
    while (!out.value.empty() && (out.value.back() == ' ' || out.value.back() == '\t'))
        out.value.pop_back();
    out.where = where;
    if (out.name.empty() || !plainText(out.name) || !plainText(out.value)) {
        fail(where.str() + ": bad property line");
        return false;
    }
    int i = 0;
    double d = 0;
    std::uint32_t c = 0;
    bool ok = true;
    if (out.type == "int")
        ok = parseInt(out.value, i);
    else if (out.type == "float")
        ok = parseFloat(out.value, d);
    else if (out.type == "bool")
        ok = out.value == "true" || out.value == "false";
    else if (out.type == "color")
        ok = parseColor(out.value, c);
    else if (out.type == "object")
        ok = (!out.value.empty() && out.value[0] == '@') || parseInt(out.value, i);
    else if (out.type != "string" && out.type != "file")
        ok = false;
    if (!ok)
        fail(where.str() + ": property \"" + out.name + "\" is not a valid " + out.type);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Tilesets and pictures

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

TilesetDef collisionTileset() {
    // One colour per type, so a look at the picture tells the types apart.
    static const std::uint32_t palette[kCollisionTypes] = {
        0x00000000, 0xC0FFFFFF, 0xC0808080, 0xC0FF2020, 0xC0FF8000, 0xC0FFC000,
        0xC0C000C0, 0xC0606060, 0xC02060FF, 0xC0404040, 0xC0A0A0A0, 0xC000C000,
        0xC000C080, 0xC000C0C0, 0xC0E0E0E0, 0xC08080FF, 0xC0FF80FF};
    TilesetDef t;
    t.name = "collision";
    t.columns = kCollisionColumns;
    for (int i = 0; i < kCollisionTypes; ++i)
        t.tiles.push_back({std::to_string(i),
                           i == 0 ? "clear" : "solid",
                           {palette[i], palette[i] | 0xFF000000u}});
    return t;
}

bool readCatalog(const Context& ctx, Catalog& catalog) {
    const std::filesystem::path path = ctx.assets / "maps" / "tilesets.txt";
    std::string text;
    if (!contentgen::readSource(path, text))
        return false;
    std::istringstream in(text);
    std::string line;
    Where where{path.string(), 0};
    TilesetDef* current = nullptr;
    while (std::getline(in, line)) {
        ++where.line;
        const auto w = words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        auto colorsFrom = [&](std::size_t first, std::vector<std::uint32_t>& out) {
            for (std::size_t i = first; i < w.size(); ++i) {
                std::uint32_t c = 0;
                if (!parseColor(w[i], c)) {
                    fail(where.str() + ": bad colour " + w[i]);
                    return false;
                }
                out.push_back(c);
            }
            return true;
        };
        if (w[0] == "tileset" && w.size() == 3) {
            catalog.tilesets.emplace_back();
            current = &catalog.tilesets.back();
            current->name = w[1];
            if (!parseInt(w[2], current->columns) || current->columns <= 0) {
                fail(where.str() + ": bad column count");
                return false;
            }
        } else if (w[0] == "tile" && w.size() >= 3 && current) {
            TileDef tile{w[1], w[2], {}};
            if (!colorsFrom(3, tile.colors))
                return false;
            current->tiles.push_back(std::move(tile));
        } else if (w[0] == "terrain" && w.size() >= 3 && current) {
            // The base tile and its edge variants, one per set of open sides.
            if (!contentgen::art::knowsTile(w[2])) {
                fail(where.str() + ": " + w[2] + " is no terrain pattern");
                return false;
            }
            TileDef tile{w[1], w[2], {}};
            if (!colorsFrom(3, tile.colors))
                return false;
            tile.terrain = static_cast<int>(current->tiles.size());
            for (unsigned open = 0; open < contentgen::art::kEdgeVariants; ++open) {
                TileDef variant = tile;
                variant.name += contentgen::art::edgeSuffix(open);
                variant.open = open;
                current->tiles.push_back(std::move(variant));
            }
            // More inner pictures after the edges: "<name>~1", "<name>~2", ...
            for (unsigned v = 1; v < contentgen::art::kInnerVariants; ++v) {
                TileDef variant = tile;
                variant.name += "~" + std::to_string(v);
                variant.variant = v;
                current->tiles.push_back(std::move(variant));
            }
            for (unsigned v = 0; v < contentgen::art::kDeepVariants; ++v) {
                TileDef variant = tile;
                variant.name += "~d" + std::to_string(v + 1);
                variant.variant = contentgen::art::kInnerVariants + v;
                current->tiles.push_back(std::move(variant));
            }
        } else if (w[0] == "backdrop" && w.size() >= 6) {
            contentgen::art::BackdropLayer layer;
            layer.name = w[2];
            layer.pattern = w[3];
            if (!contentgen::art::knowsBackdrop(layer.pattern) ||
                !parseFloat(w[4], layer.parallaxX) || !parseFloat(w[5], layer.parallaxY) ||
                !(layer.parallaxX >= 0 && layer.parallaxX < 1) ||
                !(layer.parallaxY >= 0 && layer.parallaxY < 1) || !colorsFrom(6, layer.colors)) {
                fail(where.str() + ": bad backdrop line");
                return false;
            }
            catalog.backdrops[w[1]].push_back(std::move(layer));
        } else if (w[0] == "anim" && w.size() >= 3 && current) {
            const int tile = current->indexOf(w[1]);
            std::vector<std::pair<int, int>> frames;
            for (std::size_t i = 2; i < w.size(); ++i) {
                const auto colon = w[i].find(':');
                int ms = 0;
                const int frame =
                    colon == std::string::npos ? -1 : current->indexOf(w[i].substr(0, colon));
                if (frame < 0 || !parseInt(w[i].substr(colon + 1), ms)) {
                    fail(where.str() + ": bad animation frame " + w[i]);
                    return false;
                }
                frames.emplace_back(frame, ms);
            }
            if (tile < 0) {
                fail(where.str() + ": unknown tile " + w[1]);
                return false;
            }
            current->animations.emplace_back(tile, std::move(frames));
        } else if (w[0] == "property" && current) {
            PropDef p;
            if (!parseProperty(line, where, p))
                return false;
            current->properties.push_back(std::move(p));
        } else if (w[0] == "picture" && w.size() >= 5) {
            PictureDef pic{w[1], 0, 0, w[4], {}};
            if (!parseInt(w[2], pic.width) || !parseInt(w[3], pic.height) || pic.width <= 0 ||
                pic.height <= 0 || !colorsFrom(5, pic.colors))
                return false;
            catalog.pictures.push_back(std::move(pic));
        } else {
            fail(where.str() + ": cannot read \"" + line + "\"");
            return false;
        }
    }
    catalog.tilesets.push_back(collisionTileset());
    return true;
}

using contentgen::art::Canvas;

std::uint32_t colorAt(const std::vector<std::uint32_t>& colors, std::size_t i) {
    if (colors.empty())
        return 0xFFFF00FFu;
    return colors[std::min(i, colors.size() - 1)];
}

std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const double ca = (a >> s) & 0xFF;
        const double cb = (b >> s) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << s;
    }
    return out;
}

// Paints one pattern into the rectangle (x0, y0, w, h) of the canvas.
bool paint(Canvas& canvas, int x0, int y0, int w, int h, const std::string& pattern,
           const std::vector<std::uint32_t>& colors) {
    const std::uint32_t a = colorAt(colors, 0);
    const std::uint32_t b = colorAt(colors, 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::optional<std::uint32_t> c;
            if (pattern == "solid") {
                c = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? b : a;
            } else if (pattern == "bricks") {
                const int row = y / 4;
                const int shift = (row % 2) * 4;
                c = (y % 4 == 3 || (x + shift) % 8 == 7) ? a : b;
            } else if (pattern == "top") {
                c = y < 4 ? a : b;
            } else if (pattern == "checker") {
                c = ((x / 4 + y / 4) % 2) ? b : a;
            } else if (pattern == "stripes") {
                c = (x / 2) % 2 ? b : a;
            } else if (pattern.rfind("waves", 0) == 0 && pattern.size() == 6) {
                const int phase = pattern[5] - '0';
                const double crest = 3.0 + 2.0 * std::sin((x + phase * 4) * 3.14159265358979 / 8.0);
                c = y < crest ? b : a;
            } else if (pattern == "quad") {
                c = colorAt(colors, (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1));
            } else if (pattern == "blob") {
                const double dx = (x + 0.5 - w / 2.0) / (w / 2.0);
                const double dy = (y + 0.5 - h / 2.0) / (h / 2.5);
                if (dx * dx + dy * dy <= 1.0)
                    c = a;
            } else if (pattern == "spikes") {
                const int half = (x % 8) < 4 ? x % 8 : 7 - x % 8;
                if (y >= h - 1 - half * 4)
                    c = a;
            } else if (pattern == "crate") {
                c = (x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == y || x == w - 1 - y) ? b
                                                                                               : a;
            } else if (pattern == "gradient") {
                c = mix(a, b, h > 1 ? static_cast<double>(y) / (h - 1) : 0.0);
            } else if (pattern == "clear") {
            } else {
                fail("unknown pattern " + pattern);
                return false;
            }
            if (c)
                canvas.set(x0 + x, y0 + y, *c);
        }
    }
    return true;
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

bool writePng(const Context& ctx, const std::string& relative, const Canvas& canvas) {
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(appendBytes, &png, canvas.width, canvas.height, 4,
                                canvas.rgba.data(), canvas.width * 4)) {
        fail("cannot encode " + relative);
        return false;
    }
    return contentgen::writeStaged(ctx, relative, png);
}

bool writePictures(const Context& ctx, const Catalog& catalog) {
    for (const TilesetDef& t : catalog.tilesets) {
        Canvas canvas(t.columns * kTile, std::max(t.rows(), 1) * kTile);
        bool painted = false;
        for (std::size_t i = 0; i < t.tiles.size(); ++i) {
            const int col = static_cast<int>(i) % t.columns;
            const int row = static_cast<int>(i) / t.columns;
            const TileDef& tile = t.tiles[i];
            if (contentgen::art::knowsTile(tile.pattern)) {
                painted = true;
                contentgen::art::paintTile(canvas, col * kTile, row * kTile, tile.pattern,
                                           tile.colors, tile.terrain >= 0 ? tile.open : 15u,
                                           tile.variant);
            } else if (!paint(canvas, col * kTile, row * kTile, kTile, kTile, tile.pattern,
                              tile.colors)) {
                return false;
            }
        }
        if (painted)
            canvas.premultiply();
        if (!writePng(ctx, "maps/" + t.name + ".png", canvas))
            return false;
    }
    for (const PictureDef& p : catalog.pictures) {
        Canvas canvas(p.width, p.height);
        if (!paint(canvas, 0, 0, p.width, p.height, p.pattern, p.colors) ||
            !writePng(ctx, "maps/" + p.name + ".png", canvas))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Stage layouts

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

// Reads the options after the fixed words of a layer or object line.
bool layerOptions(const std::vector<std::string>& w, std::size_t first, const Where& where,
                  bool& visible, double* opacity, int* offsetx, int* offsety, double* rotation,
                  std::vector<std::pair<double, double>>* points) {
    for (std::size_t i = first; i < w.size(); ++i) {
        const std::string& o = w[i];
        bool ok = true;
        if (o == "hidden") {
            visible = false;
        } else if (opacity && o.rfind("opacity=", 0) == 0) {
            ok = parseFloat(o.substr(8), *opacity);
        } else if (rotation && o.rfind("rotation=", 0) == 0) {
            ok = parseFloat(o.substr(9), *rotation);
        } else if (offsetx && o.rfind("offset=", 0) == 0) {
            const auto comma = o.find(',');
            ok = comma != std::string::npos && parseCoord(o.substr(7, comma - 7), *offsetx) &&
                 parseCoord(o.substr(comma + 1), *offsety);
        } else if (points && o.rfind("points=", 0) == 0) {
            // The first point is in this word, the rest follow as separate words.
            for (std::size_t j = i; j < w.size(); ++j) {
                std::string p = j == i ? o.substr(7) : w[j];
                const auto comma = p.find(',');
                double px = 0, py = 0;
                if (comma == std::string::npos || !parseFloat(p.substr(0, comma), px) ||
                    !parseFloat(p.substr(comma + 1), py)) {
                    fail(where.str() + ": bad point " + p);
                    return false;
                }
                points->emplace_back(px, py);
            }
            return true;
        } else {
            ok = false;
        }
        if (!ok) {
            fail(where.str() + ": bad option " + o);
            return false;
        }
    }
    return true;
}

// Reads `count` grid rows after the current line. With `width` > 0 every row must be that long;
// with 0 the rows must all be as long as the first (a block of any width).
bool readRows(std::istream& in, Where& where, int count, int width,
              std::vector<std::string>& rows) {
    std::string line;
    for (int r = 0; r < count; ++r) {
        if (!std::getline(in, line)) {
            fail(where.str() + ": the grid ends early");
            return false;
        }
        ++where.line;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (width > 0 && static_cast<int>(line.size()) != width) {
            fail(where.str() + ": a grid row must be " + std::to_string(width) +
                 " characters long");
            return false;
        }
        if (width == 0 && (line.empty() || (!rows.empty() && line.size() != rows[0].size()))) {
            fail(where.str() + ": the rows of a block must be equally long");
            return false;
        }
        rows.push_back(line);
    }
    return true;
}

// Appends the block's columns to the right of the rows gathered so far, `times` over.
void appendBlock(std::vector<std::string>& rows, const std::vector<std::string>& block, int times) {
    if (rows.empty())
        rows.resize(block.size());
    for (int t = 0; t < times; ++t) {
        for (std::size_t r = 0; r < block.size(); ++r)
            rows[r] += block[r];
    }
}

// The collision grid of a "derive" layer: every cell takes the type that the stage's "collide"
// lines give the cell's character in the source layers; a later source layer's non-zero type
// wins over an earlier one's. The rows use one character per type, resolved by the layer's own
// legend to the collision tileset.
bool deriveCollision(StageDef& stage, LayerDef& layer) {
    static const char* symbols = "0123456789abcdefg";
    if (std::find(stage.tilesets.begin(), stage.tilesets.end(), "collision") ==
        stage.tilesets.end()) {
        fail(layer.where.str() + ": a derived layer needs \"tileset collision\"");
        return false;
    }
    std::vector<const LayerDef*> sources;
    for (const std::string& name : layer.derivedFrom) {
        const auto it = std::find_if(stage.layers.begin(), stage.layers.end(),
                                     [&](const LayerDef& l) { return l.name == name; });
        if (it == stage.layers.end() || &*it == &layer || it->kind != "tiles" ||
            static_cast<int>(it->rows.size()) != stage.height) {
            fail(layer.where.str() + ": no earlier tile layer " + name + " to derive from");
            return false;
        }
        sources.push_back(&*it);
    }
    layer.rows.assign(static_cast<std::size_t>(stage.height),
                      std::string(static_cast<std::size_t>(stage.width), '0'));
    for (int r = 0; r < stage.height; ++r) {
        for (int c = 0; c < stage.width; ++c) {
            int type = 0;
            for (const LayerDef* source : sources) {
                const auto it = stage.collide.find(source->rows[r][c]);
                if (it != stage.collide.end() && it->second != 0)
                    type = it->second;
            }
            layer.rows[r][c] = symbols[type];
        }
    }
    layer.legend.clear();
    // Type 0 is written as no tile at all, as hand-drawn collision grids do.
    layer.legend[symbols[0]] = "empty";
    for (int type = 1; type < kCollisionTypes; ++type)
        layer.legend[symbols[type]] = "collision:" + std::to_string(type);
    return true;
}

bool readStage(const std::filesystem::path& path, StageDef& stage) {
    std::string text;
    if (!contentgen::readSource(path, text))
        return false;
    stage.name = path.stem().string();
    std::istringstream in(text);
    std::string line;
    Where where{path.string(), 0};
    LayerDef* layer = nullptr;
    int objectId = 0;
    int layerId = 0;
    while (std::getline(in, line)) {
        ++where.line;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto w = words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string& k = w[0];
        if (k == "map" && w.size() == 3) {
            if (!parseInt(w[1], stage.width) || !parseInt(w[2], stage.height) || stage.width <= 0 ||
                stage.height <= 0) {
                fail(where.str() + ": bad map size");
                return false;
            }
        } else if (stage.width == 0) {
            fail(where.str() + ": the layout must start with \"map <width> <height>\"");
            return false;
        } else if (k == "tileset" && w.size() == 2 && !layer) {
            stage.tilesets.push_back(w[1]);
        } else if (k == "backdrop" && w.size() == 2 && !layer) {
            stage.backdrop = w[1];
        } else if (k == "legend" && w.size() == 3 && w[1].size() == 1) {
            (layer ? layer->legend : stage.legend)[w[1][0]] = w[2];
        } else if (k == "property") {
            PropDef p;
            if (!parseProperty(line, where, p))
                return false;
            if (layer && !layer->objects.empty())
                layer->objects.back().properties.push_back(std::move(p));
            else if (layer)
                layer->properties.push_back(std::move(p));
            else
                stage.properties.push_back(std::move(p));
        } else if (k == "layer" && w.size() >= 3 && !layer) {
            stage.layers.emplace_back();
            layer = &stage.layers.back();
            layer->id = ++layerId;
            layer->kind = w[1];
            layer->name = w[2];
            layer->where = where;
            std::size_t first = 3;
            if (layer->kind == "image") {
                if (w.size() < 4) {
                    fail(where.str() + ": an image layer needs a picture");
                    return false;
                }
                layer->image = w[3];
                first = 4;
            } else if (layer->kind != "tiles" && layer->kind != "objects" &&
                       layer->kind != "group") {
                fail(where.str() + ": unknown layer kind " + layer->kind);
                return false;
            }
            if (!plainText(layer->name) ||
                !layerOptions(w, first, where, layer->visible, &layer->opacity, &layer->offsetx,
                              &layer->offsety, nullptr, nullptr))
                return false;
        } else if (k == "grid" && w.size() == 1 && layer && layer->kind == "tiles") {
            if (!layer->rows.empty()) {
                fail(where.str() + ": a layer takes one grid, or blocks");
                return false;
            }
            if (!readRows(in, where, stage.height, stage.width, layer->rows))
                return false;
        } else if (k == "chunk" && w.size() == 2 && !layer) {
            std::vector<std::string>& rows = stage.chunks[w[1]];
            if (!rows.empty()) {
                fail(where.str() + ": a second chunk " + w[1]);
                return false;
            }
            if (!readRows(in, where, stage.height, 0, rows))
                return false;
        } else if (k == "block" && w.size() <= 3 && layer && layer->kind == "tiles") {
            // block [<chunk>] [*<times>]: inline rows (or a named chunk) appended on the right.
            int times = 1;
            std::string chunk;
            bool ok = true;
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i][0] == '*')
                    ok = ok && parseInt(w[i].substr(1), times) && times > 0;
                else if (chunk.empty())
                    chunk = w[i];
                else
                    ok = false;
            }
            if (!ok) {
                fail(where.str() + ": bad block line");
                return false;
            }
            std::vector<std::string> block;
            if (chunk.empty()) {
                if (!readRows(in, where, stage.height, 0, block))
                    return false;
            } else if (const auto it = stage.chunks.find(chunk); it != stage.chunks.end()) {
                block = it->second;
            } else {
                fail(where.str() + ": no chunk " + chunk);
                return false;
            }
            appendBlock(layer->rows, block, times);
            if (static_cast<int>(layer->rows[0].size()) > stage.width) {
                fail(where.str() + ": the blocks of layer " + layer->name + " pass the map's " +
                     std::to_string(stage.width) + " columns");
                return false;
            }
        } else if (k == "collide" && w.size() == 3 && !layer) {
            int type = 0;
            if (!parseInt(w[2], type) || type < 0 || type >= kCollisionTypes) {
                fail(where.str() + ": bad collision type " + w[2]);
                return false;
            }
            for (const char ch : w[1])
                stage.collide[ch] = type;
        } else if (k == "derive" && w.size() >= 2 && layer && layer->kind == "tiles") {
            layer->derivedFrom.assign(w.begin() + 1, w.end());
        } else if (k == "origin" && (w.size() == 2 || w.size() == 3) && layer &&
                   layer->kind == "objects") {
            layer->originY = 0;
            if (!parseCoord(w[1], layer->originX) ||
                (w.size() == 3 && !parseCoord(w[2], layer->originY))) {
                fail(where.str() + ": bad origin");
                return false;
            }
        } else if (k == "object" && w.size() >= 6 && layer && layer->kind == "objects") {
            ObjectDef o;
            o.id = ++objectId;
            static const std::map<std::string, std::string> shapes = {{"rect", "rectangle"},
                                                                      {"ellipse", "ellipse"},
                                                                      {"point", "point"},
                                                                      {"polygon", "polygon"}};
            const auto shape = shapes.find(w[1]);
            if (shape == shapes.end()) {
                fail(where.str() + ": unknown shape " + w[1]);
                return false;
            }
            o.shape = shape->second;
            o.name = w[2] == "-" ? "" : w[2];
            o.type = w[3] == "-" ? "" : w[3];
            std::size_t first = 6;
            bool ok = parseCoord(w[4], o.x) && parseCoord(w[5], o.y);
            if (ok && w.size() >= 8 && (o.shape == "rectangle" || o.shape == "ellipse")) {
                ok = parseCoord(w[6], o.width) && parseCoord(w[7], o.height);
                first = 8;
            }
            if (!ok || !plainText(o.name) || !plainText(o.type)) {
                fail(where.str() + ": bad object line");
                return false;
            }
            if (!layerOptions(w, first, where, o.visible, nullptr, nullptr, nullptr, &o.rotation,
                              &o.polygon))
                return false;
            o.x += layer->originX;
            o.y += layer->originY;
            layer->objects.push_back(std::move(o));
        } else if (k == "end" && layer) {
            if (!layer->derivedFrom.empty()) {
                if (!layer->rows.empty()) {
                    fail(where.str() + ": layer " + layer->name + " is derived and has a grid");
                    return false;
                }
                if (!deriveCollision(stage, *layer))
                    return false;
            }
            if (layer->kind == "tiles" && static_cast<int>(layer->rows.size()) != stage.height) {
                fail(where.str() + ": tile layer " + layer->name + " has no grid");
                return false;
            }
            if (layer->kind == "tiles" && static_cast<int>(layer->rows[0].size()) != stage.width) {
                fail(where.str() + ": the blocks of layer " + layer->name + " make " +
                     std::to_string(layer->rows[0].size()) + " columns, not " +
                     std::to_string(stage.width));
                return false;
            }
            layer = nullptr;
        } else {
            fail(where.str() + ": cannot read \"" + line + "\"");
            return false;
        }
    }
    if (layer) {
        fail(where.str() + ": layer " + layer->name + " is not closed with \"end\"");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Lua writing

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
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
            text += ",\n";
        }
    }
    static std::string quote(const std::string& s) { return "\"" + s + "\""; }
};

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
        double d = 0;
        parseFloat(p.value, d);
        out = formatFloat(d);
    } else if (p.type == "object" && !p.value.empty() && p.value[0] == '@') {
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
        lua.line(depth + 1, "[" + LuaWriter::quote(props[i].name) + "] = " + value +
                                (i + 1 < props.size() ? "," : ""));
    }
    lua.line(depth, "}");
    return true;
}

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
        const int index = catalog.find(setName)->indexOf(tile);
        if (index < 0)
            return false;
        gid = (static_cast<std::uint32_t>(firstgids[i] + index)) | flags;
        return true;
    }
    return false;
}

// The tile at a gid (flip bits cleared) and its tileset's index; null for none.
const TileDef* tileAt(std::uint32_t gid, const StageDef& stage, const Catalog& catalog,
                      const std::vector<int>& firstgids, std::size_t& set) {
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
    const std::vector<std::uint32_t> source = gids;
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
            if (!tile || tile->terrain < 0 ||
                gid != firstgids[set] + static_cast<std::uint32_t>(tile->terrain))
                continue;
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
                h = (h ^ (h >> 13)) * 0x5BD1E995u;
                // Thick ground darkens with its depth below the nearest open top.
                int depth = 0;
                while (depth < contentgen::art::kDeeperFrom && joined(r - depth - 1, c))
                    ++depth;
                if (depth >= contentgen::art::kDeepFrom) {
                    const unsigned step = depth >= contentgen::art::kDeeperFrom ? 2u : 0u;
                    gids[cell] = gid + contentgen::art::kEdgeVariants +
                                 contentgen::art::kInnerVariants - 1 + step + ((h >> 15) & 1u);
                    continue;
                }
                const unsigned pick = (h >> 15) % contentgen::art::kInnerVariants;
                if (pick > 0)
                    gids[cell] = gid + contentgen::art::kEdgeVariants + pick - 1;
            } else {
                gids[cell] = gid + open;
            }
        }
    }
}

// Paints the pictures of the stage's backdrop setting, sized for this map, and adds them as image
// layers behind everything: the first layer of the setting is the farthest.
bool addBackdrop(const Context& ctx, const Catalog& catalog, StageDef& stage) {
    if (stage.backdrop.empty())
        return true;
    const auto it = catalog.backdrops.find(stage.backdrop);
    if (it == catalog.backdrops.end()) {
        fail(stage.name + ": no backdrop " + stage.backdrop + " in tilesets.txt");
        return false;
    }
    int nextId = 0;
    for (const LayerDef& l : stage.layers)
        nextId = std::max(nextId, l.id);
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
        layer.offsetx = stage.width * kTile / 2;
        layer.offsety = stage.height * kTile / 2;
        layer.where = {stage.name, 0};
        const Where where{stage.name, 0};
        const int depth = 200 + 10 * static_cast<int>(layers.size() - 1 - i);
        layer.properties = {{"parallax_x", "float", formatFloat(b.parallaxX), where},
                            {"parallax_y", "float", formatFloat(b.parallaxY), where},
                            {"depth", "int", std::to_string(depth), where}};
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

bool writeStage(const Context& ctx, const StageDef& stage, const Catalog& catalog) {
    std::vector<int> firstgids;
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
                    const char ch = layer.rows[r][c];
                    std::uint32_t gid = 0;
                    const std::string* legendText = nullptr;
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
            chooseEdges(gids, stage, catalog, firstgids);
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

bool generateMaps(const Context& ctx) {
    Catalog catalog;
    if (!readCatalog(ctx, catalog) || !writePictures(ctx, catalog))
        return false;
    std::vector<std::filesystem::path> layouts;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ctx.assets / "maps", ec)) {
        if (entry.path().extension() == ".stage")
            layouts.push_back(entry.path());
    }
    std::sort(layouts.begin(), layouts.end()); // a fixed order, whatever the directory's
    for (const auto& path : layouts) {
        StageDef stage;
        if (!readStage(path, stage) || !addBackdrop(ctx, catalog, stage) ||
            !writeStage(ctx, stage, catalog))
            return false;
    }
    return true;
}

contentgen::StepRegistration reg("maps", contentgen::OrderMaps, generateMaps);

} // namespace
