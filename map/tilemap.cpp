/*
 * Turns a map written as a Lua table into a Tilemap and then answers queries on it. The
 * constructor loads the bytes and hands them to parse, which walks the table through nested read
 * methods that share one Lexer and return false on failure. Keys may come in any order, so layers
 * are first gathered nested, then flattened, decoded, checked against the map's size and given
 * unique names once the whole table is read. A failed parse leaves an empty map. Afterwards the
 * property getters cache their last conversion, while update and clampCamera carry state from call
 * to call.
 */
#include "map/tilemap.h"

#include "engine/geometry.h"
#include "engine/log.h"
#include "map/layer_data.h"
#include "map/lua_values.h"
#include "map/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>

using namespace lua;

namespace {

// Logs once that a property's number does not fit the type a getter asked for.
void logUnfit(std::string_view key, const std::string& text, const char* type) {
    // A string_view need not end in a zero byte, which "%s" relies on, so the key is copied first.
    const std::string name(key);
    Log::instance()->write(
        "Map warning: the property \"%s\" = %s does not fit %s; the default is used\n",
        name.c_str(), text.c_str(), type);
}

// The colour texts parseHexColor reads: false when the part it would read starts with no
// hexadecimal digit (it could not produce a value).
bool colorTextReadable(const std::string& text) {
    // Only the first digit is examined, at an index that depends on the length: "#ff8000ff" has 9
    // characters and is tested at index 1, "0xff8000ff" has 10 and is tested at index 2. Each
    // index is below the length of its case, so the access stays in bounds.
    std::size_t first = 0;
    switch (text.size()) {
    case 6:
    case 8:
        first = 0;
        break;
    case 9:
        first = 1;
        break;
    case 10:
        first = (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 2 : 0;
        break;
    default:
        return true; // every other length has a defined answer (the fallback colour)
    }
    // isxdigit is undefined for negative values other than EOF, and a plain char may be negative
    // for non-ASCII bytes, hence the cast.
    return std::isxdigit(static_cast<unsigned char>(text[first])) != 0;
}

// A Property has one 32-bit slot for whichever type was asked for last, so a float is kept there
// as its bit pattern: 1.0f becomes 0x3F800000, and bitsFloat turns it back unchanged. memcpy does
// this without breaking the aliasing rules.
std::uint32_t floatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float bitsFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Properties

void IHasProperties::getString(std::string& out, std::string_view key,
                               const std::string& fallback) const {
    // The text is handed out as it was stored and the cached conversion is left alone, so asking
    // for a string never disturbs what the typed getters remember.
    const auto it = properties.find(key);
    out = it != properties.end() ? it->second.text : fallback;
}

std::string IHasProperties::getString(std::string_view key, const std::string& fallback) const {
    const auto it = properties.find(key);
    return it != properties.end() ? it->second.text : fallback;
}

// Converts on the first call and remembers the outcome in the property's tag: Int with the number,
// or NoInt when there is none, so that later calls neither parse nor log again. There is one tag
// for all types; asking for a float in between discards the integer and the next getInt reads the
// text anew. The getter writes to the property although it is const, so two threads must not query
// the same property at once.
int IHasProperties::getInt(std::string_view key, int fallback) const {
    const auto it = properties.find(key);
    if (it == properties.end())
        return fallback;
    const Property& p = it->second;
    if (p.tag != Property::Int && p.tag != Property::NoInt) {
        // The property's number as Lua reads it, cut toward zero.
        p.tag = Property::NoInt;
        double value = 0;
        if (textNumber(p.text, value)) {
            // Cutting comes before the range test, so 2147483647.9 still fits as 2147483647, while
            // 3000000000 is logged and yields the fallback. "3.7" gives 3 and "-3.7" gives -3. The
            // test must precede the cast, which is undefined for a double outside int's range.
            value = std::trunc(value);
            if (value >= std::numeric_limits<int>::min() &&
                value <= std::numeric_limits<int>::max()) {
                p.tag = Property::Int;
                // A negative number passes through the unsigned slot and back: -1 is stored as
                // 0xFFFFFFFF and the cast in the return statement restores it.
                p.value = static_cast<std::uint32_t>(static_cast<int>(value));
            } else {
                logUnfit(key, p.text, "an integer");
            }
        }
    }
    return p.tag == Property::Int ? static_cast<int>(p.value) : fallback;
}

// Follows the same scheme as getInt with the tags Float and NoFloat. Text that is no number gives
// the fallback silently; a number that is too large gives it with a warning.
float IHasProperties::getFloat(std::string_view key, float fallback) const {
    const auto it = properties.find(key);
    if (it == properties.end())
        return fallback;
    const Property& p = it->second;
    if (p.tag != Property::Float && p.tag != Property::NoFloat) {
        p.tag = Property::NoFloat;
        double value = 0;
        if (textNumber(p.text, value)) {
            // Tested as a double, before narrowing: 1e39 exceeds the largest float (about 3.4e38)
            // and is refused. NaN fails the comparison too and takes the same path.
            if (std::fabs(value) <= std::numeric_limits<float>::max()) {
                p.tag = Property::Float;
                p.value = floatBits(static_cast<float>(value));
            } else {
                logUnfit(key, p.text, "a float");
            }
        }
    }
    return p.tag == Property::Float ? bitsFloat(p.value) : fallback;
}

// The fallback serves only a missing key. A property that exists is true for exactly the text
// "true"; "True", "1" or an empty text all give false.
bool IHasProperties::getBool(std::string_view key, bool fallback) const {
    const auto it = properties.find(key);
    if (it == properties.end())
        return fallback;
    const Property& p = it->second;
    if (p.tag != Property::Bool) {
        p.tag = Property::Bool;
        p.value = p.text == "true" ? 1u : 0u;
    }
    return p.value != 0;
}

// Unreadable text returns the fallback without touching the tag, so it is examined again on each
// call and an earlier conversion to another type stays cached. Readable text is converted once and
// kept under the tag Color.
std::uint32_t IHasProperties::getColor(std::string_view key, std::uint32_t fallback) const {
    const auto it = properties.find(key);
    if (it == properties.end())
        return fallback;
    const Property& p = it->second;
    if (p.tag != Property::Color) {
        if (!colorTextReadable(p.text))
            return fallback;
        p.tag = Property::Color;
        p.value = parseHexColor(p.text);
    }
    return p.value;
}

// Fills the map with the text of each property, whatever its Lua type, and leaves conversion to
// the getters. For each entry readTable hands over the key and expects the callback either to
// consume the value and leave known true, or to set known to false and leave the value unread.
bool IHasProperties::readProperties(Lexer& lexer, PropertyMap& out) {
    out.clear();
    Value value;
    return readTable(lexer, "properties", [&](std::string_view key, bool& known) {
        known = true;
        if (!readValue(lexer, value))
            return false;
        // The text is copied into a string of its own because value is reused for the next entry.
        std::string text;
        switch (value.kind) {
        case Value::Kind::Nil:
        case Value::Kind::Table: {
            // No property: nil leaves the key out, and a table (the editor writes one for a
            // reference to an object) has no single text.
            const auto it = out.find(key);
            // A key may be given twice, and the last value stands: after a = 1, a = nil the
            // earlier entry has to go as well.
            if (it != out.end())
                out.erase(it);
            return value.kind == Value::Kind::Nil || skipValue(lexer);
        }
        case Value::Kind::String:
            text = value.text;
            break;
        case Value::Kind::Number:
            // As written: the getters read it as the type they are asked for.
            text = value.written();
            break;
        case Value::Kind::Boolean:
            text = value.boolean ? "true" : "false";
            break;
        }
        // For a repeated key try_emplace finds the existing entry, so text, tag and value are all
        // overwritten. Without the reset of the tag, a conversion cached from the older text could
        // be returned for the new one.
        auto [it, inserted] = out.try_emplace(std::string(key));
        it->second.text = std::move(text);
        it->second.tag = Property::None;
        it->second.value = 0;
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Reader
//
// In every table the value given last to a key stands, as in Lua: each key resets what it fills
// before reading (a list is read afresh, a field takes its default on nil). A value of another
// type than the field's is refused with the field's name and its line.

bool Tilemap::Tileset::readTileAnimations(Lexer& lexer) {
    // The entry is built up locally because "id" may follow "animation", and the key to store it
    // under is known only at the end of the table.
    TileAnimation entry;
    const bool ok = readTable(lexer, "tiles", [&](std::string_view key, bool& known) {
        known = true;
        if (key == "id")
            return readInt(lexer, entry.id, key);
        if (key == "animation") {
            entry.frames.clear();
            return readList(lexer, key, [&] {
                // A fresh frame for each list entry, so a frame that omits "duration" gets the
                // default and not the value of the frame before it.
                TileAnimation::Frame frame;
                const bool frameOk =
                    readTable(lexer, key, [&](std::string_view frameKey, bool& frameKnown) {
                        frameKnown = true;
                        if (frameKey == "tileid")
                            return readInt(lexer, frame.tileId, frameKey);
                        if (frameKey == "duration")
                            return readInt(lexer, frame.duration, frameKey);
                        frameKnown = false;
                        return true;
                    });
                entry.frames.push_back(frame);
                return frameOk;
            });
        }
        known = false;
        return true;
    });
    // Stored only when the whole table was read. A tile without an animation is stored too, with
    // no frames, and update passes over it; a second table with the same id replaces the first.
    if (ok)
        tileAnimations[entry.id] = std::move(entry);
    return ok;
}

bool Tilemap::Tileset::read(Lexer& lexer) {
    return readTable(lexer, "tilesets", [&](std::string_view key, bool& known) {
        known = true;
        if (key == "name")
            return readString(lexer, name, key);
        if (key == "image")
            return readString(lexer, image, key);
        if (key == "firstgid")
            return readInt(lexer, firstgid, key);
        if (key == "spacing")
            return readInt(lexer, spacing, key);
        if (key == "margin")
            return readInt(lexer, margin, key);
        if (key == "columns")
            return readInt(lexer, columns, key);
        if (key == "tilewidth" || key == "tileheight" || key == "imagewidth" ||
            key == "imageheight" || key == "tilecount") {
            // The number is not kept, but reading it through readInt still refuses a value of the
            // wrong type, which passing the key over as unknown would not do.
            std::int32_t unused = 0;
            return readInt(lexer, unused, key);
        }
        if (key == "tileoffset") {
            // Both are reset first, so that a second "tileoffset" giving only x does not keep the
            // y of the first.
            tileOffsetX = 0;
            tileOffsetY = 0;
            return readTable(lexer, key, [&](std::string_view offsetKey, bool& offsetKnown) {
                offsetKnown = true;
                if (offsetKey == "x")
                    return readInt(lexer, tileOffsetX, offsetKey);
                if (offsetKey == "y")
                    return readInt(lexer, tileOffsetY, offsetKey);
                offsetKnown = false;
                return true;
            });
        }
        if (key == "properties")
            return readProperties(lexer, properties);
        if (key == "tiles") {
            tileAnimations.clear();
            return readList(lexer, key, [&] { return readTileAnimations(lexer); });
        }
        known = false; // "grid", "terrains" and the rest are passed over whole
        return true;
    });
}

bool Tilemap::MapObject::read(Lexer& lexer) {
    return readTable(lexer, "objects", [&](std::string_view key, bool& known) {
        known = true;
        if (key == "name")
            return readString(lexer, name, key);
        if (key == "type")
            return readString(lexer, type, key);
        if (key == "id")
            return readInt(lexer, id, key, -1);
        if (key == "x")
            return readInt(lexer, x, key);
        if (key == "y")
            return readInt(lexer, y, key);
        if (key == "width")
            return readInt(lexer, width, key);
        if (key == "height")
            return readInt(lexer, height, key);
        if (key == "rotation")
            return readFloat(lexer, rotation, key);
        if (key == "visible")
            return readBool(lexer, visible, key, true);
        // A shape this reader does not list becomes a Rectangle. That matters beyond drawing:
        // clampCamera takes each Rectangle of the layer "Camera" for a camera area.
        if (key == "shape") {
            std::string text;
            if (!readString(lexer, text, key))
                return false;
            if (text == "ellipse")
                shape = Ellipse;
            else if (text == "point")
                shape = PointShape;
            else if (text == "polygon")
                shape = Polygon;
            else
                shape = Rectangle;
            return true;
        }
        if (key == "polygon") {
            // Cleared before reading, so a repeated "polygon" replaces the earlier points instead
            // of adding to them.
            polygon.clear();
            return readList(lexer, key, [&] {
                Point point;
                const bool ok =
                    readTable(lexer, key, [&](std::string_view pointKey, bool& pointKnown) {
                        pointKnown = true;
                        if (pointKey == "x")
                            return readFloat(lexer, point.x, pointKey);
                        if (pointKey == "y")
                            return readFloat(lexer, point.y, pointKey);
                        pointKnown = false;
                        return true;
                    });
                polygon.push_back(point);
                return ok;
            });
        }
        if (key == "properties")
            return readProperties(lexer, properties);
        known = false;
        return true;
    });
}

namespace {

// One tile number of a layer's data written as a Lua table: a whole number from 0 to 2^32 - 1
// (flip bits included). Anything else fails the read with its line.
bool readGid(Lexer& lexer, const std::string& layerName, std::vector<std::uint32_t>& gids,
             Value& key, Value& value) {
    // The start of the message names the layer by what has been read so far; if "name" follows
    // "data" in the table, it is not known yet.
    std::string what = "layer \"";
    what += layerName;
    what += "\": ";
    // A keyed entry ("x = 2", "[3] = 4") holds no tile number.
    const Lexer::Token start = lexer.current;
    const EntryKey entry = readKey(lexer, key);
    if (entry == EntryKey::Failed)
        return false;
    const bool positional = entry == EntryKey::Positional;
    if (positional && !readValue(lexer, value))
        return false;
    if (!positional || value.kind != Value::Kind::Number) {
        const Lexer::Token& at = positional ? value.token : start;
        what += "a tile number is expected";
        return refuseValue(lexer, at, nearToken(what, at));
    }
    const double gid = value.number;
    // A double holds every whole number up to 2^53, so no 32-bit tile number is rounded:
    // 2147483649 (the top bit plus 1) arrives exact. 1.5 is refused as not whole, -1 as not
    // fitting. NaN is unequal to itself and therefore counts as not whole; an infinity counts as
    // whole and fails the range test.
    const bool whole = std::trunc(gid) == gid;
    if (!whole || !(gid >= 0 && gid <= std::numeric_limits<std::uint32_t>::max())) {
        what += "the tile number ";
        what += value.written();
        what += whole ? " does not fit 32 bits" : " is not a whole number";
        return refuseValue(lexer, value.token, std::move(what));
    }
    gids.push_back(static_cast<std::uint32_t>(gid));
    return true;
}

} // namespace

// Reads one layer and, for a group, its children by calling itself. Nothing is decoded here, and a
// layer that cannot be used is only marked in unsupported, so that reading goes on; parse turns
// the mark into an error that names the layer.
bool Tilemap::Layer::read(Lexer& lexer) {
    // Groups nest layers in layers; a damaged text must not take the stack with it. A layer
    // too deep is passed over but for its name, which the message gives.
    static thread_local int depth = 0;
    constexpr int kMaxGroupDepth = 32;
    if (depth >= kMaxGroupDepth) {
        unsupported = "groups nested more than 32 deep";
        return readTable(lexer, "layers", [&](std::string_view key, bool& known) {
            known = key == "name";
            return !known || readString(lexer, name, key);
        });
    }
    // Raised only after the early return above, and lowered by the destructor of leave on every
    // way out from here on. The two must stay paired, or the count would drift and later maps
    // would be refused at a lower depth.
    ++depth;
    struct Leave {
        ~Leave() { --depth; }
    } leave;
    // What this reader cannot take, by the key that says it: a later value of that key may
    // take it back.
    std::string typeProblem;
    bool chunks = false;
    const bool ok = readTable(lexer, "layers", [&](std::string_view key, bool& known) {
        known = true;
        if (key == "name")
            return readString(lexer, name, key);
        if (key == "type") {
            // Back to the defaults before reading, so that a later nil or a valid type undoes an
            // unknown one given earlier.
            type = TileLayer;
            typeProblem.clear();
            Value value;
            if (!readValue(lexer, value))
                return false;
            if (value.kind == Value::Kind::Nil)
                return true;
            if (value.kind != Value::Kind::String)
                return refuseType(lexer, value, "\"type\"", "a string");
            const std::string_view text = value.text;
            if (text == "tilelayer")
                type = TileLayer;
            else if (text == "objectgroup")
                type = ObjectGroup;
            else if (text == "imagelayer")
                type = ImageLayer;
            else if (text == "group")
                type = Group;
            else
                typeProblem.assign("the layer type \"").append(text).append("\"");
            return true;
        }
        if (key == "id")
            return readInt(lexer, id, key, -1);
        if (key == "x")
            return readInt(lexer, x, key);
        if (key == "y")
            return readInt(lexer, y, key);
        if (key == "width")
            return readInt(lexer, width, key);
        if (key == "height")
            return readInt(lexer, height, key);
        if (key == "offsetx")
            return readInt(lexer, offsetx, key);
        if (key == "offsety")
            return readInt(lexer, offsety, key);
        if (key == "visible")
            return readBool(lexer, visible, key, true);
        if (key == "opacity")
            return readFloat(lexer, opacity, key, 1.0f);
        if (key == "properties")
            return readProperties(lexer, properties);
        if (key == "objects") {
            objects.clear();
            return readList(lexer, key, [&] {
                // The object is created in the list and read in place. If its read fails a partly
                // filled object stays behind, which does no harm because parse then discards the
                // whole map.
                objects.emplace_back();
                return objects.back().read(lexer);
            });
        }
        if (key == "encoding")
            return readString(lexer, encoding, key);
        if (key == "compression")
            return readString(lexer, compression, key);
        if (key == "data") {
            // Everything that an earlier "data" may have filled is emptied, whichever form it had:
            // a table fills gids, a string the encoded or decoded text. Otherwise a string after a
            // table would leave the old tile numbers in place.
            gids.clear();
            encodedData = {};
            decodedData.clear();
            dataWritten = {};
            dataGiven = false;
            Value value;
            if (!readValue(lexer, value))
                return false;
            if (value.kind == Value::Kind::Nil)
                return true;
            // Remembers that data was stated even if it is empty. parse needs this to tell data =
            // {} from a layer with no data at all.
            dataGiven = value.kind == Value::Kind::String || value.kind == Value::Kind::Table;
            if (value.kind == Value::Kind::String) {
                // Decoded once the whole map is read: "compression" may come after it. Text
                // with escapes or line ends to convert is kept decoded.
                encodedData = value.text;
                dataWritten = value.token.view();
                decodedData = std::move(value.scratch);
                if (!decodedData.empty())
                    encodedData = {};
                return true;
            }
            if (value.kind != Value::Kind::Table)
                return refuseType(lexer, value, "\"data\"", "a string or a table");
            // Lua-encoded data: a table of gids, each at least two bytes of text, so the list
            // stays within a fixed multiple of the input.
            advance(lexer);
            Value entryKey;
            // Runs until the closing brace. The check for a broken lexer comes first, so that text
            // cut off inside the list ends the loop with a failure. entryKey and value are
            // declared outside and reused for every tile.
            for (;;) {
                if (broken(lexer))
                    return false;
                if (is(lexer, K::RBrace)) {
                    advance(lexer);
                    return true;
                }
                if (!readGid(lexer, name, gids, entryKey, value) || !endEntry(lexer))
                    return false;
            }
        }
        if (key == "chunks") {
            Value value;
            if (!readValue(lexer, value))
                return false;
            // Any value but nil marks the layer, and a later chunks = nil clears the mark. A table
            // must still be skipped whole, or the next key would be looked for inside it.
            chunks = value.kind != Value::Kind::Nil;
            return value.kind != Value::Kind::Table || skipValue(lexer);
        }
        if (key == "layers") {
            children.clear();
            return readList(lexer, key, [&] {
                children.emplace_back();
                return children.back().read(lexer);
            });
        }
        if (key == "image")
            return readString(lexer, image, key);
        known = false;
        return true;
    });
    // An unknown type takes precedence over chunks in the message; either one makes parse refuse
    // the map.
    if (!typeProblem.empty())
        unsupported = typeProblem;
    else if (chunks)
        unsupported = "the chunks of an infinite map";
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Groups

namespace {

// What a group passes on to its layers.
struct GroupState {
    std::int32_t offsetx = 0;
    std::int32_t offsety = 0;
    float opacity = 1.0f;
    bool visible = true;
};

// Lists a layer and then, for a group, its children, each taking on the group's offset,
// opacity and visibility.
void flattenLayer(Tilemap::Layer&& layer, const GroupState& group,
                  std::vector<Tilemap::Layer>& out) {
    // The layer's own values are combined with the group's first and then passed down, so nesting
    // accumulates: a layer of opacity 0.5 inside a group of 0.5 inside another of 0.5 ends at
    // 0.125. Offsets add up, and one hidden group hides everything below it.
    layer.offsetx += group.offsetx;
    layer.offsety += group.offsety;
    layer.opacity *= group.opacity;
    layer.visible = layer.visible && group.visible;
    const GroupState inner{layer.offsetx, layer.offsety, layer.opacity, layer.visible};
    // The children are taken out before the layer is moved into the list, since afterwards layer
    // no longer holds them. The group itself is listed too, ahead of its children, so the order of
    // the file is kept. The recursion is bounded by the depth limit in Layer::read.
    std::vector<Tilemap::Layer> children = std::move(layer.children);
    layer.children.clear();
    out.push_back(std::move(layer));
    for (Tilemap::Layer& child : children)
        flattenLayer(std::move(child), inner, out);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Map

Tilemap::Tilemap(PHYSFS_File* file, std::string_view source) {
    if (!file) {
        Log::instance()->write("Map error: no file\n");
        return;
    }
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length < 0) {
        Log::instance()->write("Map error: the file length is unknown\n");
        return;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    if (PHYSFS_readBytes(file, text.data(), static_cast<PHYSFS_uint64>(length)) != length) {
        Log::instance()->write("Map error: the file could not be read: %s\n",
                               PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return;
    }
    parse(text, source);
}

bool Tilemap::parse(std::string_view text, std::string_view source) {
    *this = Tilemap();
    // In file order, groups still nested; a deque, so that a map of many layers is not moved
    // whole each time the list grows.
    std::deque<Layer> read;
    // A byte-order mark before the text is passed over, as Lua passes it over.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The messages live outside the map and outlast a call. A leftover error would be printed in
    // place of the real cause further down, where valueError goes before logFailure.
    valueError().clear();
    valueWarnings().clear();
    Lexer lexer(text, Lexer::Dialect::Lua);
    advance(lexer);
    // The text is "return", one table, an optional ";" and nothing else.
    const auto chunk = [&](K kind, const char* expected) {
        if (is(lexer, kind))
            return true;
        if (!broken(lexer) || (is(lexer, K::End) && kind != K::End))
            refuseValue(lexer, nearToken(expected, lexer.current));
        return false;
    };
    bool ok = chunk(K::Return, "'return' expected");
    if (ok) {
        advance(lexer);
        ok = chunk(K::LBrace, "the map's table expected after 'return'");
    }
    const auto onKey = [&](std::string_view key, bool& known) {
        known = true;
        if (key == "version")
            return readNote(lexer, version, key);
        if (key == "luaversion")
            return readNote(lexer, luaversion, key);
        if (key == "tiledversion")
            return readNote(lexer, tiledversion, key);
        if (key == "renderorder")
            return readNote(lexer, renderorder, key);
        if (key == "orientation") {
            std::string text;
            if (!readNote(lexer, text, key))
                return false;
            // Any orientation other than "isometric", including a missing one, is treated as 0.
            orientation = text == "isometric" ? 1 : 0;
            return true;
        }
        if (key == "width")
            return readInt(lexer, width, key);
        if (key == "height")
            return readInt(lexer, height, key);
        if (key == "tilewidth")
            return readInt(lexer, tilewidth, key);
        if (key == "tileheight")
            return readInt(lexer, tileheight, key);
        if (key == "nextlayerid")
            return readInt(lexer, nextlayerid, key);
        if (key == "nextobjectid")
            return readInt(lexer, nextobjectid, key);
        if (key == "properties") {
            properties.clear();
            return readProperties(lexer, properties);
        }
        if (key == "tilesets") {
            tilesets.clear();
            return readList(lexer, key, [&] {
                tilesets.emplace_back();
                return tilesets.back().read(lexer);
            });
        }
        if (key == "layers") {
            // Layers go to the local list and not yet to the map's own, because "width", "height"
            // and the tile size may come after them and are needed to check them.
            read.clear();
            return readList(lexer, key, [&] {
                read.emplace_back();
                return read.back().read(lexer);
            });
        }
        known = false;
        return true;
    };
    ok = ok && readTable(lexer, "return", onKey);
    if (ok) {
        skip(lexer, K::Semicolon);
        ok = chunk(K::End, "text after the map's table");
    }
    const std::string prefix = source.empty() ? std::string() : std::string(source) + ": ";
    // Warnings are printed before the outcome is looked at, so they appear for a map that fails as
    // well.
    for (const std::string& warning : valueWarnings())
        Log::instance()->write("Map warning: %s%s\n", prefix.c_str(), warning.c_str());
    valueWarnings().clear();
    if (!ok) {
        if (!valueError().empty())
            Log::instance()->write("Map error: %s%s\n", prefix.c_str(), valueError().c_str());
        else
            logFailure(lexer, prefix);
        valueError().clear();
        *this = Tilemap();
        return false;
    }
    // A map of zero tiles is accepted, but a tile size must be positive. The product is formed in
    // 64 bits: 65536 x 65536 would overflow an int before it could be compared with MaxCells.
    if (width < 0 || height < 0 || tilewidth <= 0 || tileheight <= 0 ||
        std::int64_t{width} * height > MaxCells) {
        Log::instance()->write(
            "Map error: %sa map of %d x %d tiles of %d x %d pixels is not usable\n", prefix.c_str(),
            width, height, tilewidth, tileheight);
        *this = Tilemap();
        return false;
    }
    std::vector<Layer> flat;
    flat.reserve(read.size());
    for (Layer& layer : read)
        flattenLayer(std::move(layer), GroupState{}, flat);
    read.clear();
    // Every tile layer with data holds a whole map of cells, so that a look-up of any cell
    // inside the map stays in bounds even when the data was short. Layers without data hold
    // nothing (look-ups find no cell), and all layers together stay within MaxCells.
    const auto cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::int64_t budget = MaxCells;
    std::unordered_map<std::string, int> nextNumber; // by a name taken twice: where to look on
    for (Layer& layer : flat) {
        // One layer that cannot be used fails the whole map. Decoding waits until here because
        // "encoding", "compression" and the layer's size may follow "data" in the table.
        std::string problem =
            layer.unsupported.empty() ? std::string() : layer.unsupported + " is not supported";
        if (problem.empty() && layer.type == Layer::TileLayer)
            problem = decodeLayerData(layer, cells, budget, lexer);
        // Both forms of the undecoded data are dropped as soon as the tile numbers exist; nothing
        // after this point reads them.
        layer.encodedData = {};
        layer.decodedData = std::string();
        // A tile layer that states its size holds exactly that many cells: empty data does not
        // make it a layer without data.
        const bool emptySized = layer.type == Layer::TileLayer && layer.dataGiven &&
                                (layer.width != 0 || layer.height != 0);
        if (problem.empty() && (!layer.gids.empty() || emptySized)) {
            const std::string mismatch = layerSizeMismatch(layer, *this);
            if (!mismatch.empty()) {
                Log::instance()->write("Map error: %slayer \"%s\": %s\n", prefix.c_str(),
                                       layer.name.c_str(), mismatch.c_str());
                *this = Tilemap();
                return false;
            }
            // The charge is the larger of the numbers held and the map's cells, since a short
            // layer is about to be padded to full size. On a map of 100 cells, a layer with empty
            // data costs 100. The budget is tested before the resize, so a map over the limit is
            // refused without allocating the cells. The padding is 0, for which tilesetFor finds
            // no tileset.
            budget -= static_cast<std::int64_t>(std::max(layer.gids.size(), cells));
            if (budget < 0)
                problem = "more cells than a whole map may hold is not supported";
            else if (layer.gids.size() < cells)
                layer.gids.resize(cells, 0);
        }
        if (!problem.empty()) {
            Log::instance()->write("Map error: %slayer \"%s\": %s\n", prefix.c_str(),
                                   layer.name.c_str(), problem.c_str());
            *this = Tilemap();
            return false;
        }
        // Groups take names as well. With layers called "Ground", "Ground" and "Ground" the keys
        // are "Ground", "Ground#2" and "Ground#3"; if a layer really named "Ground#2" came
        // earlier, the second "Ground" would become "Ground#3".
        std::string key = layer.name;
        if (layers.count(key) != 0) {
            // The lowest free "#n" from 2 up. Every number below the one given last time is
            // still taken (names are never given back), so the search goes on from there and
            // each failed try passes a different layer: linear in the layers, however many
            // share a name.
            int& n = nextNumber[layer.name];
            n = std::max(n, 2);
            do
                key = layer.name + "#" + std::to_string(n++);
            while (layers.count(key) != 0);
        }
        if (key != layer.name) {
            Log::instance()->write(
                "Map warning: %stwo layers are named \"%s\"; the later one is kept as \"%s\"\n",
                prefix.c_str(), layer.name.c_str(), key.c_str());
            // Kept equal to the key, so that a layer's name can be passed to findLayer and leads
            // back to that layer.
            layer.name = key;
        }
        layers.emplace(std::move(key), std::move(layer));
    }
    // Set only after every layer has passed.
    valid = true;
    return true;
}

// Looks up the final name, after any "#n" was added, and gives nullptr if there is none. The
// pointer refers into the map's own storage, so it must not be kept across another parse, which
// replaces all layers.
Tilemap::Layer* Tilemap::findLayer(std::string_view layerName) {
    const auto it = layers.find(layerName);
    return it != layers.end() ? &it->second : nullptr;
}

const Tilemap::Layer* Tilemap::findLayer(std::string_view layerName) const {
    const auto it = layers.find(layerName);
    return it != layers.end() ? &it->second : nullptr;
}

const Tilemap::Tileset* Tilemap::tilesetFor(std::uint32_t id) const {
    if (id == 0)
        return nullptr;
    // Searches from the last tileset back and takes the first whose firstgid is not above id,
    // which relies on the list being in ascending order of firstgid. With tilesets starting at 1
    // and 101, id 100 belongs to the first and id 150 to the second. The id is compared as it is,
    // so flip bits have to be removed beforehand.
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        if (it->firstgid >= 0 && static_cast<std::uint32_t>(it->firstgid) <= id)
            return &*it;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Map clock, tile animations and camera areas

void Tilemap::update(double dt) {
    time += dt;
    for (Tileset& tileset : tilesets) {
        for (auto& [id, animation] : tileset.tileAnimations) {
            if (animation.frames.empty())
                continue;
            // currentFrame indexes the list just below, so a value outside it is brought back to 0
            // first.
            if (animation.currentFrame < 0 ||
                animation.currentFrame >= static_cast<std::int32_t>(animation.frames.size()))
                animation.currentFrame = 0;
            animation.elapsed += dt;
            const double duration = animation.frames[animation.currentFrame].duration / 1000.0;
            // A call moves on by one frame at most and carries the surplus over: with a frame of
            // 100 ms and 0.09 s elapsed, a step of 0.03 s changes the frame and leaves 0.02 s.
            // After a long step the animation catches up over the following calls. The modulo
            // returns from the last frame to the first.
            if (animation.elapsed >= duration) {
                animation.elapsed -= duration;
                animation.currentFrame = (animation.currentFrame + 1) %
                                         static_cast<std::int32_t>(animation.frames.size());
            }
        }
    }
}

// Sets centre to the target, held within the camera area around it. The result tells whether the
// target lies in an area; centre is set and limited in either case. Mind the order of the
// arguments: the view's height comes first and its width last, and as both are floats a swap would
// compile.
bool Tilemap::clampCamera(float viewHeight, glm::vec3& centre, float targetX, float targetY,
                          float viewWidth) {
    centre = glm::vec3(targetX, targetY, 0.0f);
    const float halfW = viewWidth * 0.5f;
    const float halfH = viewHeight * 0.5f;
    // Only the layer whose final name is exactly "Camera" counts; a second one was renamed
    // "Camera#2" by parse and is not consulted.
    if (const Layer* areas = findLayer("Camera")) {
        for (const MapObject& area : areas->objects) {
            if (area.shape != MapObject::Rectangle)
                continue;
            const auto left = static_cast<float>(area.x);
            const auto top = static_cast<float>(area.y);
            const float right = left + static_cast<float>(area.width);
            const float bottom = top + static_cast<float>(area.height);
            // The right and bottom edges are excluded, so a target on the border of two touching
            // areas belongs to just one of them. Where areas overlap, the first in the list wins.
            if (left <= targetX && targetX < right && top <= targetY && targetY < bottom) {
                // Remembered for later calls, so that the view stays within this area while the
                // target is outside all of them.
                cameraLeft = left;
                cameraTop = top;
                cameraRight = right;
                cameraBottom = bottom;
                cameraAreaFound = true;
                // For an area from 0 to 320 and a view 100 wide, centre.x is held between 51 and
                // 270. The upper limit is applied last and therefore wins if the area is narrower
                // than the view: from 0 to 80, the result is 80 - 50 = 30.
                centre.x = std::max(centre.x, left + halfW + 1.0f);
                centre.x = std::min(centre.x, right - halfW);
                centre.y = std::max(centre.y, top + halfH + 1.0f);
                centre.y = std::min(centre.y, bottom - halfH);
                return true;
            }
        }
    }
    // Outside every area: keep the last area's bounds. Before any area has been found (or on
    // a map without camera areas) the whole map is the area, so the view never leaves it.
    float left = cameraLeft;
    float top = cameraTop;
    float right = cameraRight;
    float bottom = cameraBottom;
    if (!cameraAreaFound) {
        left = 0.0f;
        top = 0.0f;
        right = static_cast<float>(width) * static_cast<float>(tilewidth);
        bottom = static_cast<float>(height) * static_cast<float>(tileheight);
    }
    // The same limits without the extra 1 at the left and top: on a map 320 wide with a view of
    // 100, centre.x runs from 50 to 270. Here too the right and bottom limits are applied last and
    // win.
    centre.x = std::max(centre.x, left + halfW);
    centre.x = std::min(centre.x, right - halfW);
    centre.y = std::max(centre.y, top + halfH);
    centre.y = std::min(centre.y, bottom - halfH);
    return false;
}
