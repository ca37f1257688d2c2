// Stage maps: reads the compact layouts of assets/maps/*.stage (a table of line kinds that mirrors
// the grammar of assets/maps/README.md) and has stage_writer.cpp turn each into "maps/<name>.lua";
// paints the tilesets and pictures of assets/maps/tilesets.txt into PNG files beside them.
#include "stage_model.h"

#include <stb_image_write.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

namespace {

// The write callback that stb_image_write calls with the encoded bytes. `context` is the vector
// whose address writePng passes; the bytes are appended, not assigned, so the result is complete
// however many calls deliver it.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

namespace contentgen::maps {

// The whole text must be one decimal number: from_chars stops at the first character it cannot
// use, and the `ptr == e` test turns that into a refusal. "12px" fails, as do an empty text, a
// leading blank or "+", and a value beyond int. `out` can already be changed when the result is
// false ("12px" leaves 12 in it).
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
        // "3t" gives 3 * kTile. A lone "t" leaves an empty number, which parseInt has already
        // refused.
        out *= kTile;
        return true;
    }
    return parseInt(text, out);
}

// Same whole-text rule as parseInt and independent of the locale, so the decimal sign is a point.
// from_chars also takes "inf" and "nan", so a caller that needs a range has to test for it.
bool parseFloat(const std::string& text, double& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// Takes "#" and exactly eight hex digits as one 32-bit number; the first two digits land in the
// top byte. The end test catches a bad digit: "#FF00GG00" stops at the G and is refused.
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

// Encodes in memory first, four bytes per pixel and rows of width * 4 bytes without padding, and
// hands the finished bytes to writeStaged only when encoding succeeded.
bool writePng(const Context& ctx, const std::string& relative, const art::Canvas& canvas) {
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(appendBytes, &png, canvas.width, canvas.height, 4,
                                canvas.rgba.data(), canvas.width * 4)) {
        fail("cannot encode " + relative);
        return false;
    }
    return contentgen::writeStaged(ctx, relative, png);
}

} // namespace contentgen::maps

namespace {

using namespace contentgen::maps;
using contentgen::Context;
using contentgen::fail;
using contentgen::art::Canvas;

// The blank-separated words of a line; "a quoted text" is one word (without its quotes), so that
// layer names may hold blanks.
std::vector<std::string> words(const std::string& line) {
    // No word in the result is empty: blanks are skipped and an empty quote adds nothing. Callers
    // rely on this when they look at w[0][0] or w[i][0] without a length test. A new branch here
    // has to keep it so.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // A quote counts only where a word starts: `a"b c"` gives the two words `a"b` and `c"`.
        // Without a closing quote the word runs to the end of the line, and text right after a
        // closing quote begins a new word.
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

// Reads "property <name> <type> <value...>" (the value is the rest of the line).
bool parseProperty(const std::string& line, const Where& where, PropDef& out) {
    // Works on the raw line instead of words(), because the value may hold blanks that must
    // survive: "property title string Hello  world" keeps both blanks in the middle. Only the
    // blanks around the value are cut. Quotes are not stripped here, so a quoted value fails the
    // plainText test below.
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
    // These three only receive the parsed numbers for the check and are then dropped; the property
    // keeps its value as text. A missing type arrives as an empty string and fails in the last
    // branch, while "string" and "file" accept an empty value. An "object" value is either "@"
    // plus a name or a plain number.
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

TilesetDef collisionTileset() {
    // One colour per type, so a look at the picture tells the types apart.
    static const std::uint32_t palette[kCollisionTypes] = {
        0x00000000, 0xC0FFFFFF, 0xC0808080, 0xC0FF2020, 0xC0FF8000, 0xC0FFC000,
        0xC0C000C0, 0xC0606060, 0xC02060FF, 0xC0404040, 0xC0A0A0A0, 0xC000C000,
        0xC000C080, 0xC000C0C0, 0xC0E0E0E0, 0xC08080FF, 0xC0FF80FF};
    // Tile i is named by its number, which is the name deriveCollision builds with
    // "collision:<type>". "solid" paints its first colour inside and its second on the border, so
    // the border is the same colour with its top byte full: type 1 gets 0xC0FFFFFF inside and
    // 0xFFFFFFFF around it. A new type needs an entry in the palette as well as a character in
    // deriveCollision's symbols.
    TilesetDef t;
    t.name = "collision";
    t.columns = kCollisionColumns;
    for (int i = 0; i < kCollisionTypes; ++i)
        t.tiles.push_back({std::to_string(i),
                           i == 0 ? "clear" : "solid",
                           {palette[i], palette[i] | 0xFF000000u}});
    return t;
}

// Reads the catalog one line at a time. "tile", "terrain", "anim" and "property" lines belong to
// the tileset opened last and are refused before the first "tileset" line; "backdrop" and
// "picture" lines may stand anywhere. The first bad line ends the reading.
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
        // Reads all words from `first` on as colours, so colours always come last on their line.
        // None at all is accepted; colorAt then supplies a fallback.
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
            // Adding a tileset may move the ones before it, so the pointer is taken again right
            // after each emplace_back.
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
            // The index of the first edge variant, copied into every variant of this terrain.
            // Since the edge variants are pushed next in order of `open`, the one for a given
            // `open` sits at terrain + open: with 5 tiles already in the set, terrain is 5 and
            // open 3 is tile 8. Pushing anything between them would break that.
            tile.terrain = static_cast<int>(current->tiles.size());
            for (unsigned open = 0; open < contentgen::art::kEdgeVariants; ++open) {
                TileDef variant = tile;
                variant.name += contentgen::art::edgeSuffix(open);
                variant.open = open;
                current->tiles.push_back(std::move(variant));
            }
            // More inner pictures after the edges: "<name>~1", "<name>~2", ...
            for (unsigned v = 1; v < contentgen::art::kInnerVariants; ++v) {
                // Counting starts at 1 because the edge tiles above keep the default variant.
                // These copies follow the edges directly, so inner picture v sits at terrain +
                // kEdgeVariants + v - 1.
                TileDef variant = tile;
                variant.name += "~" + std::to_string(v);
                variant.variant = v;
                current->tiles.push_back(std::move(variant));
            }
            // The deep pictures share the numbering of the inner ones and continue after it: "~d1"
            // has variant kInnerVariants, "~d2" the next. Their names count from 1 while `v`
            // counts from 0.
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
            // The ranges are written as a negated "inside" test so that a "nan", which parseFloat
            // accepts, is refused too. Both factors must be at least 0 and below 1.
            if (!contentgen::art::knowsBackdrop(layer.pattern) ||
                !parseFloat(w[4], layer.parallaxX) || !parseFloat(w[5], layer.parallaxY) ||
                !(layer.parallaxX >= 0 && layer.parallaxX < 1) ||
                !(layer.parallaxY >= 0 && layer.parallaxY < 1) || !colorsFrom(6, layer.colors)) {
                fail(where.str() + ": bad backdrop line");
                return false;
            }
            // Lines with the same backdrop name add up to one list of layers, in file order.
            catalog.backdrops[w[1]].push_back(std::move(layer));
        } else if (w[0] == "anim" && w.size() >= 3 && current) {
            // indexOf sees only the tiles declared so far, so an "anim" line must follow its tile
            // and all its frames. The result for the tile itself is checked after the frames.
            const int tile = current->indexOf(w[1]);
            std::vector<std::pair<int, int>> frames;
            for (std::size_t i = 2; i < w.size(); ++i) {
                const auto colon = w[i].find(':');
                int ms = 0;
                const int frame =
                    colon == std::string::npos ? -1 : current->indexOf(w[i].substr(0, colon));
                // The frame test comes first: a word without a colon has frame -1 and is refused
                // before its text is read as a time. "water:120" means the tile "water" and the
                // number 120.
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
    // Added after the loop, so `current` cannot point at it and no catalog line can add tiles to
    // it. From here on it is painted and written like the others.
    catalog.tilesets.push_back(collisionTileset());
    return true;
}

// A short colour list repeats its last colour: with two colours, index 3 gives the second one.
// With a single colour, patterns that use two are painted in one tone. An empty list gives a fixed
// fallback colour.
std::uint32_t colorAt(const std::vector<std::uint32_t>& colors, std::size_t i) {
    if (colors.empty())
        return 0xFFFF00FFu;
    return colors[std::min(i, colors.size() - 1)];
}

// Blends the four bytes separately, the top one included. `t` must lie in 0..1; outside it a byte
// could leave 0..255 and spill into its neighbours. Bytes 0x00 and 0xFF at 0.5 make 127.5, rounded
// to 0x80.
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
            // Stays empty where the pattern paints nothing, and such a pixel keeps what the canvas
            // held. "blob", "spikes" and "clear" depend on this.
            std::optional<std::uint32_t> c;
            if (pattern == "solid") {
                c = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? b : a;
            } else if (pattern == "bricks") {
                // Bricks are 8 wide and 4 high, the joints included; joints take colour a. Every
                // second row is moved by half a brick: the upright joints lie at x = 7, 15 in row
                // 0 and at x = 3, 11 in row 1.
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
                // The digit at the end moves the wave by 4 pixels. The sine repeats every 16
                // pixels, so "waves0" to "waves3" are one full cycle and a fourth step would look
                // like the first. The crest swings between 1 and 5 pixels from the top.
                const int phase = pattern[5] - '0';
                const double crest = 3.0 + 2.0 * std::sin((x + phase * 4) * 3.14159265358979 / 8.0);
                c = y < crest ? b : a;
            } else if (pattern == "quad") {
                // Colours in reading order: top left 0, top right 1, bottom left 2, bottom right
                // 3.
                c = colorAt(colors, (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1));
            } else if (pattern == "blob") {
                // Measured from pixel centres, hence the 0.5. The ellipse touches both sides but
                // not top and bottom, since the vertical radius is h / 2.5: in a 16 x 16 tile the
                // radii are 8 and 6.4, and rows 0, 1, 14 and 15 stay unpainted.
                const double dx = (x + 0.5 - w / 2.0) / (w / 2.0);
                const double dy = (y + 0.5 - h / 2.0) / (h / 2.5);
                if (dx * dx + dy * dy <= 1.0)
                    c = a;
            } else if (pattern == "spikes") {
                // Across each 8 pixels `half` runs 0, 1, 2, 3, 3, 2, 1, 0. The columns at the
                // edges get only the bottom row, the two in the middle get 13 rows: for h = 16
                // they start at y = 3.
                const int half = (x % 8) < 4 ? x % 8 : 7 - x % 8;
                if (y >= h - 1 - half * 4)
                    c = a;
            } else if (pattern == "crate") {
                c = (x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == y || x == w - 1 - y) ? b
                                                                                               : a;
            } else if (pattern == "gradient") {
                // Row 0 is exactly a and the last row exactly b. A picture one pixel high would
                // divide by zero, so it is painted in a.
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

bool writePictures(const Context& ctx, const Catalog& catalog) {
    for (const TilesetDef& t : catalog.tilesets) {
        // At least one row high, so that a tileset without tiles still gets a picture with a real
        // size.
        Canvas canvas(t.columns * kTile, std::max(t.rows(), 1) * kTile);
        bool painted = false;
        for (std::size_t i = 0; i < t.tiles.size(); ++i) {
            // Tiles fill the sheet row by row: with 8 columns, tile 10 lies in column 2 of row 1.
            // A tile's place in the vector is therefore its place in the picture.
            const int col = static_cast<int>(i) % t.columns;
            const int row = static_cast<int>(i) / t.columns;
            const TileDef& tile = t.tiles[i];
            if (contentgen::art::knowsTile(tile.pattern)) {
                painted = true;
                // The art patterns have precedence over the simple ones in paint(). Only terrain
                // tiles carry a meaningful `open`; the others are painted with 15, all four low
                // bits set.
                contentgen::art::paintTile(canvas, col * kTile, row * kTile, tile.pattern,
                                           tile.colors, tile.terrain >= 0 ? tile.open : 15u,
                                           tile.variant);
            } else if (!paint(canvas, col * kTile, row * kTile, kTile, kTile, tile.pattern,
                              tile.colors)) {
                return false;
            }
        }
        // Done once, after the last tile, because it applies to the whole canvas: one art pattern
        // is enough to premultiply the simple tiles on the same sheet too. Sheets with simple
        // patterns alone, and the pictures below, are written as painted.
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

// Reads the options after the fixed words of a layer or object line.
bool layerOptions(const std::vector<std::string>& w, std::size_t first, const Where& where,
                  bool& visible, double* opacity, int* offsetx, int* offsety, double* rotation,
                  std::vector<std::pair<double, double>>* points) {
    // A null pointer means that the caller does not allow the option, which then ends in "bad
    // option": readLayer passes none for rotation and points, readObject none for opacity and
    // offset. `offsetx` and `offsety` must be given together, as only the first is tested.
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
            // Both halves are coordinates, so tiles and pixels can be mixed: "offset=2t,-8" is two
            // tiles across and -8 pixels down.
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
            // All remaining words were taken as points, so "points=" has to be the last option. In
            // "points=0,0 16,0 hidden" the last word is reported as a bad point.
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
    // Rows come straight from the stream and do not pass through words() or the comment test, so
    // blanks, quotes and a leading "#" are ordinary cells here.
    std::string line;
    for (int r = 0; r < count; ++r) {
        if (!std::getline(in, line)) {
            fail(where.str() + ": the grid ends early");
            return false;
        }
        // Keeps the shared line number in step with the stream; without it, every message after a
        // grid would name too early a line.
        ++where.line;
        // Must come before the length tests, which would count the CR as a cell.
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
    // The first block decides the number of rows. Later blocks must have the same number, which
    // holds because readRows gathers stage.height rows for each block and chunk. Rows "ab" and
    // "cd" taken twice become "abab" and "cdcd".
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
    // The position of a character is the type it stands for, so there must be one for each of the
    // kCollisionTypes types, all different.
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
        // A source must be a tile layer other than this one with its full number of rows. Its
        // width needs no test: the layer was closed before this one was opened, and readEnd lets a
        // tile layer through only at the map's width. The cell loop below indexes rows[r][c] on
        // that ground.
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
            // With "collide # 1" and "collide ^ 5", a cell with "#" in the first source and "^" in
            // the second gets 5. If the second holds a character without a "collide" line, or one
            // of type 0, the 1 stays.
            int type = 0;
            for (const LayerDef* source : sources) {
                const auto it = stage.collide.find(source->rows[r][c]);
                if (it != stage.collide.end() && it->second != 0)
                    type = it->second;
            }
            layer.rows[r][c] = symbols[type];
        }
    }
    // Any "legend" lines given inside the derived layer are dropped here, since the new rows use
    // only the symbols above.
    layer.legend.clear();
    // Type 0 is written as no tile at all, as hand-drawn collision grids do.
    layer.legend[symbols[0]] = "empty";
    for (int type = 1; type < kCollisionTypes; ++type)
        layer.legend[symbols[type]] = "collision:" + std::to_string(type);
    return true;
}

// What the reader of one layout file keeps between lines.
struct StageReader {
    // Shared by the main loop and the line readers: grid, chunk and block take their rows from it,
    // and the loop goes on with the line after them.
    std::istream& in;
    Where where;
    StageDef& stage;
    // The current line as written, which parseProperty needs because the words have lost the
    // original blanks.
    std::string line;
    // The open layer, null outside one. It points into stage.layers and stays valid because a
    // "layer" line is accepted only while none is open, so the list does not grow under it.
    LayerDef* layer = nullptr;
    // Counts through all layers of the stage without starting over, so object ids are unique in
    // the whole map. The first is 1; layers have their own count.
    int objectId = 0;
    int layerId = 0;
};

using Words = std::vector<std::string>;

// Where a line may stand: outside any layer, anywhere, or inside a layer (of a given kind).
enum class Place { Top, Anywhere, InLayer, InTiles, InObjects };

// One line kind of the stage grammar (assets/maps/README.md): its keyword, how many words it has
// (the keyword included), where it stands, a further check of its words, and what it does. A line
// that fits no row is refused ("cannot read").
struct LineRule {
    const char* keyword;
    std::size_t minWords;
    std::size_t maxWords;
    Place place;
    // Null when the word count and the place are enough.
    bool (*fits)(const Words& w);
    bool (*read)(StageReader& r, const Words& w);
};

// The largest size_t, so the upper limit on the word count always holds.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);

bool readMapSize(StageReader& r, const Words& w) {
    // Zero must stay refused: readStage takes a width of 0 as the sign that no "map" line has been
    // read.
    if (!parseInt(w[1], r.stage.width) || !parseInt(w[2], r.stage.height) || r.stage.width <= 0 ||
        r.stage.height <= 0) {
        fail(r.where.str() + ": bad map size");
        return false;
    }
    return true;
}

// Only the name is noted. deriveCollision searches this list, so "tileset collision" has to stand
// before any derived layer.
bool readTileset(StageReader& r, const Words& w) {
    r.stage.tilesets.push_back(w[1]);
    return true;
}

bool readBackdrop(StageReader& r, const Words& w) {
    r.stage.backdrop = w[1];
    return true;
}

// One byte, so a character that UTF-8 writes in several is refused. A blank can be given in
// quotes, as words() returns `" "` as a word of one blank.
bool oneCharacter(const Words& w) {
    return w[1].size() == 1;
}

// Goes to the open layer's own legend, or to the stage's when none is open. A later line for the
// same character replaces the earlier one.
bool readLegend(StageReader& r, const Words& w) {
    (r.layer ? r.layer->legend : r.stage.legend)[w[1][0]] = w[2];
    return true;
}

bool readProperty(StageReader& r, const Words&) {
    PropDef p;
    if (!parseProperty(r.line, r.where, p))
        return false;
    // Once a layer has an object, a property belongs to the latest object. The layer's own
    // properties must therefore stand before its first object.
    if (r.layer && !r.layer->objects.empty())
        r.layer->objects.back().properties.push_back(std::move(p));
    else if (r.layer)
        r.layer->properties.push_back(std::move(p));
    else
        r.stage.properties.push_back(std::move(p));
    return true;
}

bool readLayer(StageReader& r, const Words& w) {
    r.stage.layers.emplace_back();
    LayerDef* layer = r.layer = &r.stage.layers.back();
    layer->id = ++r.layerId;
    layer->kind = w[1];
    layer->name = w[2];
    layer->where = r.where;
    // The index of the first option word. An image layer has its picture in between, which moves
    // the options from word 3 to word 4.
    std::size_t first = 3;
    if (layer->kind == "image") {
        if (w.size() < 4) {
            fail(r.where.str() + ": an image layer needs a picture");
            return false;
        }
        layer->image = w[3];
        first = 4;
    } else if (layer->kind != "tiles" && layer->kind != "objects" && layer->kind != "group") {
        fail(r.where.str() + ": unknown layer kind " + layer->kind);
        return false;
    }
    return plainText(layer->name) &&
           layerOptions(w, first, r.where, layer->visible, &layer->opacity, &layer->offsetx,
                        &layer->offsety, nullptr, nullptr);
}

bool readGrid(StageReader& r, const Words&) {
    if (!r.layer->rows.empty()) {
        fail(r.where.str() + ": a layer takes one grid, or blocks");
        return false;
    }
    return readRows(r.in, r.where, r.stage.height, r.stage.width, r.layer->rows);
}

bool readChunk(StageReader& r, const Words& w) {
    // The lookup creates the entry when it is new. A chunk that was read has stage.height rows,
    // never none, so rows already present mean that the name is used twice. Chunks may have any
    // width, and must stand before the block that names them.
    std::vector<std::string>& rows = r.stage.chunks[w[1]];
    if (!rows.empty()) {
        fail(r.where.str() + ": a second chunk " + w[1]);
        return false;
    }
    return readRows(r.in, r.where, r.stage.height, 0, rows);
}

// block [<chunk>] [*<times>]: inline rows (or a named chunk) appended on the right.
bool readBlock(StageReader& r, const Words& w) {
    int times = 1;
    std::string chunk;
    bool ok = true;
    // The name and the count may come in either order: "block", "block *3", "block hill" and
    // "block hill *3" all fit. A second name is refused, while a second count replaces the first.
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i][0] == '*')
            ok = ok && parseInt(w[i].substr(1), times) && times > 0;
        else if (chunk.empty())
            chunk = w[i];
        else
            ok = false;
    }
    if (!ok) {
        fail(r.where.str() + ": bad block line");
        return false;
    }
    std::vector<std::string> block;
    if (chunk.empty()) {
        if (!readRows(r.in, r.where, r.stage.height, 0, block))
            return false;
    } else if (const auto it = r.stage.chunks.find(chunk); it != r.stage.chunks.end()) {
        block = it->second;
    } else {
        fail(r.where.str() + ": no chunk " + chunk);
        return false;
    }
    appendBlock(r.layer->rows, block, times);
    // Checked after each block, so the message names the line that goes too far: on a map 40 wide,
    // a 16-column chunk fits twice (32) but not three times (48). Too few columns can only be seen
    // at "end". rows[0] exists because the height is above zero.
    if (static_cast<int>(r.layer->rows[0].size()) > r.stage.width) {
        fail(r.where.str() + ": the blocks of layer " + r.layer->name + " pass the map's " +
             std::to_string(r.stage.width) + " columns");
        return false;
    }
    return true;
}

bool readCollide(StageReader& r, const Words& w) {
    int type = 0;
    if (!parseInt(w[2], type) || type < 0 || type >= kCollisionTypes) {
        fail(r.where.str() + ": bad collision type " + w[2]);
        return false;
    }
    // Each character of the word gets the type, so "collide =+ 1" sets both "=" and "+". A later
    // line for a character overrides an earlier one.
    for (const char ch : w[1])
        r.stage.collide[ch] = type;
    return true;
}

bool readDerive(StageReader& r, const Words& w) {
    // Only noted here; the rows are made in readEnd. A second "derive" line replaces the first.
    r.layer->derivedFrom.assign(w.begin() + 1, w.end());
    return true;
}

bool readOrigin(StageReader& r, const Words& w) {
    // Reset first, so that "origin 10t" without a second number does not keep the y of an earlier
    // origin line. The origin is added as objects are read, hence it moves only those that follow:
    // an object at 2t then lands at 12t.
    r.layer->originY = 0;
    if (!parseCoord(w[1], r.layer->originX) ||
        (w.size() == 3 && !parseCoord(w[2], r.layer->originY))) {
        fail(r.where.str() + ": bad origin");
        return false;
    }
    return true;
}

bool readObject(StageReader& r, const Words& w) {
    ObjectDef o;
    o.id = ++r.objectId;
    static const std::map<std::string, std::string> shapes = {
        {"rect", "rectangle"}, {"ellipse", "ellipse"}, {"point", "point"}, {"polygon", "polygon"}};
    const auto shape = shapes.find(w[1]);
    if (shape == shapes.end()) {
        fail(r.where.str() + ": unknown shape " + w[1]);
        return false;
    }
    o.shape = shape->second;
    o.name = w[2] == "-" ? "" : w[2];
    o.type = w[3] == "-" ? "" : w[3];
    std::size_t first = 6;
    bool ok = parseCoord(w[4], o.x) && parseCoord(w[5], o.y);
    // Width and height are optional and recognised by the word count alone. "rect a b 0 0 hidden"
    // has 7 words and no size; from 8 words on, words 6 and 7 must be the size, so two options
    // cannot follow a rectangle or ellipse without one.
    if (ok && w.size() >= 8 && (o.shape == "rectangle" || o.shape == "ellipse")) {
        ok = parseCoord(w[6], o.width) && parseCoord(w[7], o.height);
        first = 8;
    }
    if (!ok || !plainText(o.name) || !plainText(o.type)) {
        fail(r.where.str() + ": bad object line");
        return false;
    }
    if (!layerOptions(w, first, r.where, o.visible, nullptr, nullptr, nullptr, &o.rotation,
                      &o.polygon))
        return false;
    o.x += r.layer->originX;
    o.y += r.layer->originY;
    r.layer->objects.push_back(std::move(o));
    return true;
}

bool readEnd(StageReader& r, const Words&) {
    LayerDef& layer = *r.layer;
    // Derived rows are made before the two checks below, so that they pass the same tests as drawn
    // ones. A grid beside "derive" is refused because deriveCollision would overwrite it.
    if (!layer.derivedFrom.empty()) {
        if (!layer.rows.empty()) {
            fail(r.where.str() + ": layer " + layer.name + " is derived and has a grid");
            return false;
        }
        if (!deriveCollision(r.stage, layer))
            return false;
    }
    // Has to come before the width check: the height is above zero, so passing this test
    // guarantees that rows[0] exists.
    if (layer.kind == "tiles" && static_cast<int>(layer.rows.size()) != r.stage.height) {
        fail(r.where.str() + ": tile layer " + layer.name + " has no grid");
        return false;
    }
    if (layer.kind == "tiles" && static_cast<int>(layer.rows[0].size()) != r.stage.width) {
        fail(r.where.str() + ": the blocks of layer " + layer.name + " make " +
             std::to_string(layer.rows[0].size()) + " columns, not " +
             std::to_string(r.stage.width));
        return false;
    }
    // From here the lines that stand outside a layer are accepted again.
    r.layer = nullptr;
    return true;
}

// The grammar, in the order of the README's summary.
const LineRule kGrammar[] = {
    {"map", 3, 3, Place::Anywhere, nullptr, readMapSize},
    {"tileset", 2, 2, Place::Top, nullptr, readTileset},
    {"backdrop", 2, 2, Place::Top, nullptr, readBackdrop},
    {"legend", 3, 3, Place::Anywhere, oneCharacter, readLegend},
    {"property", 1, kAny, Place::Anywhere, nullptr, readProperty},
    {"layer", 3, kAny, Place::Top, nullptr, readLayer},
    {"grid", 1, 1, Place::InTiles, nullptr, readGrid},
    {"block", 1, 3, Place::InTiles, nullptr, readBlock},
    {"derive", 2, kAny, Place::InTiles, nullptr, readDerive},
    {"chunk", 2, 2, Place::Top, nullptr, readChunk},
    {"collide", 3, 3, Place::Top, nullptr, readCollide},
    {"object", 6, kAny, Place::InObjects, nullptr, readObject},
    {"origin", 2, 3, Place::InObjects, nullptr, readOrigin},
    {"end", 1, kAny, Place::InLayer, nullptr, readEnd},
};

bool standsIn(Place place, const LayerDef* layer) {
    switch (place) {
    case Place::Top:
        return !layer;
    case Place::Anywhere:
        return true;
    case Place::InLayer:
        return layer != nullptr;
    case Place::InTiles:
        return layer && layer->kind == "tiles";
    case Place::InObjects:
        return layer && layer->kind == "objects";
    }
    return false;
}

// `w` must hold at least one word. Each keyword has a single row, so the order of the table does
// not affect the result. A wrong word count, a wrong place and an unknown keyword all return null
// and share one message.
const LineRule* ruleFor(const Words& w, const LayerDef* layer) {
    for (const LineRule& rule : kGrammar) {
        if (w[0] == rule.keyword && w.size() >= rule.minWords && w.size() <= rule.maxWords &&
            standsIn(rule.place, layer) && (!rule.fits || rule.fits(w)))
            return &rule;
    }
    return nullptr;
}

bool readStage(const std::filesystem::path& path, StageDef& stage) {
    std::string text;
    if (!contentgen::readSource(path, text))
        return false;
    stage.name = path.stem().string();
    std::istringstream in(text);
    StageReader r{in, Where{path.string(), 0}, stage, {}};
    while (std::getline(in, r.line)) {
        ++r.where.line;
        if (!r.line.empty() && r.line.back() == '\r')
            r.line.pop_back();
        const Words w = words(r.line);
        if (w.empty() || w[0][0] == '#')
            continue;
        const LineRule* rule = ruleFor(w, r.layer);
        // Tested before the missing rule, so that a file with an unknown or incomplete first line,
        // such as "map 40", is told about the map line. The readers after it rely on the size
        // being known: readRows needs the height for each grid, chunk and block.
        if (stage.width == 0 && !(rule && rule->read == readMapSize)) {
            fail(r.where.str() + ": the layout must start with \"map <width> <height>\"");
            return false;
        }
        if (!rule) {
            fail(r.where.str() + ": cannot read \"" + r.line + "\"");
            return false;
        }
        // May read further lines from `in` and move `where` along, so the next turn starts after
        // any grid rows.
        if (!rule->read(r, w))
            return false;
    }
    // The checks and the derivation happen at "end", so a layer still open here has had neither.
    if (r.layer) {
        fail(r.where.str() + ": layer " + r.layer->name + " is not closed with \"end\"");
        return false;
    }
    return true;
}

// The catalog is read once and its pictures are written before any layout, as every stage uses the
// same catalog. Each stage is then read, given its backdrop and written before the next begins;
// the first failure ends the step.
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
