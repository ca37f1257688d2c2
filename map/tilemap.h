// Stage maps: the model of a map exported by the map editor as Lua table text ("maps/<name>.lua"),
// its reader, the tile animations, the drawing of tile and image layers, and the camera areas.
#pragma once

#include "engine/content.h"
#include "engine/gfx/texture.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <physfs.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Lexer;
namespace qel::gfx {
class SpriteBatch;
}

// One custom property: its text as written (string quotes removed) and a cached conversion.
struct Property {
    // NoInt and NoFloat: the text holds no number of that type, so the caller's default is
    // given (and a number that does not fit is logged once).
    enum Tag : std::uint32_t {
        None = 0,
        Int = 1,
        Float = 2,
        Color = 3,
        Bool = 4,
        NoInt = 5,
        NoFloat = 6
    };

    std::string text;
    // The cache is refreshed by the const getters of IHasProperties.
    mutable std::uint32_t tag = None;
    mutable std::uint32_t value = 0; // int, float bits, ARGB colour or bool, by tag
};

using PropertyMap = std::map<std::string, Property, std::less<>>;

// Anything that carries custom properties: the map, its tilesets, layers and objects. The typed
// getters convert the text once and keep the result until a getter of another type asks; a
// missing key or text that cannot be read as the asked type gives the caller's default. The
// number getters read the text as Lua's tonumber does (every numeral form, blanks around, a
// sign); an integer read cuts toward zero; a number that does not fit the type gives the
// default, with a log line naming the property.
class IHasProperties {
public:
    IHasProperties() = default;
    IHasProperties(const IHasProperties&) = default;
    IHasProperties(IHasProperties&&) = default;
    IHasProperties& operator=(const IHasProperties&) = default;
    IHasProperties& operator=(IHasProperties&&) = default;
    virtual ~IHasProperties() = default;

    void getString(std::string& out, std::string_view key, const std::string& fallback) const;
    std::string getString(std::string_view key, const std::string& fallback = {}) const;
    int getInt(std::string_view key, int fallback) const;
    float getFloat(std::string_view key, float fallback) const;
    // True exactly when the text is "true".
    bool getBool(std::string_view key, bool fallback) const;
    // ARGB from colour text such as "#AARRGGBB" or "RRGGBB".
    std::uint32_t getColor(std::string_view key, std::uint32_t fallback) const;
    bool hasProperty(std::string_view key) const {
        return properties.find(key) != properties.end();
    }

    // Reads a table of ["name"] = value pairs (a key in any string form), replacing what out
    // held; a key given nil or a table has no property. False on a broken table (logged by the
    // caller).
    static bool readProperties(Lexer& lexer, PropertyMap& out);

    PropertyMap properties;
};

class Tilemap : public IHasProperties {
public:
    struct TileAnimation {
        struct Frame {
            std::int32_t tileId = 0;   // local to the tileset
            std::int32_t duration = 0; // milliseconds
        };
        std::int32_t id = 0;
        std::vector<Frame> frames;
        std::int32_t currentFrame = 0;
        double elapsed = 0.0;
    };

    class Tileset : public IHasProperties {
    public:
        bool read(Lexer& lexer);
        bool readTileAnimations(Lexer& lexer);

        std::int32_t firstgid = 0;
        std::string name;
        std::string image; // file name under "maps/"; empty for a tileset without a picture
        std::int32_t spacing = 0;
        std::int32_t margin = 0;
        std::int32_t columns = 0;
        std::int32_t tileOffsetX = 0;
        std::int32_t tileOffsetY = 0;
        qel::ContentHandle<qel::gfx::Texture2D> texture;      // set by the map loader
        std::map<std::int32_t, TileAnimation> tileAnimations; // by local tile id
    };

    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };

    // One object of an object layer; entity factories are built from these.
    class MapObject : public IHasProperties {
    public:
        enum Shape : std::int32_t { PointShape = 0, Rectangle = 1, Ellipse = 2, Polygon = 3 };

        bool read(Lexer& lexer);

        std::string name; // for "Entities" objects the registered type name
        std::string type; // the editor's object type, e.g. "Enemy", "Door", "Checkpoint"
        std::int32_t shape = Rectangle;
        std::int32_t id = -1;
        std::int32_t x = 0; // top-left corner in map pixels
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        float rotation = 0.0f; // degrees
        bool visible = true;
        std::vector<Point> polygon; // relative to (x, y)
    };

    class Layer : public IHasProperties {
    public:
        enum Type : std::int32_t { TileLayer = 0, ObjectGroup = 1, ImageLayer = 2, Group = 3 };

        bool read(Lexer& lexer);

        std::int32_t id = -1;
        std::string name;
        std::string image; // image layers: file name under "maps/"
        std::int32_t type = TileLayer;
        bool visible = true;
        float opacity = 1.0f;
        std::int32_t width = 0; // tiles
        std::int32_t height = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t offsetx = 0; // pixels
        std::int32_t offsety = 0;
        std::vector<std::uint32_t> gids; // row-major; empty when the layer has no data
        std::vector<MapObject> objects;
        qel::ContentHandle<qel::gfx::Texture2D> texture; // image layers; set by the map loader

        // Only while the map is read: how the data is written, the data still encoded (a view
        // into the text), a group's children, and what this reader cannot take.
        std::string encoding;
        std::string compression;
        std::string_view encodedData; // or, when decoding changed it, in decodedData
        std::string decodedData;
        std::string_view dataWritten; // the string token, for the line of a refused character
        bool dataGiven = false;       // "data" holds a string or a table, even an empty one
        std::vector<Layer> children;
        std::string unsupported;
    };

    // Gid bits: bits 31 and 30 flip the tile, bit 29 (diagonal) is ignored.
    static constexpr std::uint32_t FlipHorizontalBit = 0x80000000u;
    static constexpr std::uint32_t FlipVerticalBit = 0x40000000u;
    static constexpr std::uint32_t TileIdMask = 0x1FFFFFFFu;

    // A whole map holds at most this many cells over all its tile layers with data.
    static constexpr std::int64_t MaxCells = std::int64_t{1} << 24;

    Tilemap() = default;
    // Reads the whole open file and parses it; `valid` tells whether that worked. The source
    // names the map in log lines.
    explicit Tilemap(PHYSFS_File* file, std::string_view source = {});

    // Parses map text, read as Lua 5.4 reads it, replacing everything read before: "return" and
    // one table of constants (nil, booleans, numbers, strings, tables), in which the value given
    // last to a key stands and nil leaves it out. On damaged text (a table that never closes,
    // text Lua's lexer or parser refuses, given with Lua's reason and the line), on what is not
    // a constant (an expression, a call, a name, a parenthesised value: named with its line), on
    // tile numbers that are not whole numbers from 0 to 2^32 - 1, on layer data this reader does
    // not take (infinite-map chunks, an unknown compression or layer type, groups nested too
    // deep) and on maps larger than MaxCells it logs "Map error: ..." and returns false. Layers
    // of a group are also listed on their own (their offsets, opacity and visibility combined
    // with the group's); a later layer whose name is taken is kept as "<name>#2" (or #3, ...),
    // with a log line.
    bool parse(std::string_view text, std::string_view source = {});

    // The layer of that name, or null.
    Layer* findLayer(std::string_view layerName);
    const Layer* findLayer(std::string_view layerName) const;
    // The last tileset (in file order) whose firstgid <= id; null for id 0 or when none.
    const Tileset* tilesetFor(std::uint32_t id) const;

    // Advances the map clock and every tile animation by at most one frame.
    void update(double dt);
    // Queues the visible tile and image layers around the view centre (the camera's position);
    // the caller opens and closes the batch.
    void draw(qel::gfx::SpriteBatch& batch, const glm::vec3& viewCentre);
    // Keeps a view of viewWidth x viewHeight around the target inside the "Camera" areas; true
    // when the target lies in one of them.
    bool clampCamera(float viewHeight, glm::vec3& centre, float targetX, float targetY,
                     float viewWidth);

    bool valid = false; // the last parse succeeded

    // Camera area last found by clampCamera: left, top, right, bottom.
    float cameraLeft = 0.0f;
    float cameraTop = 0.0f;
    float cameraRight = 0.0f;
    float cameraBottom = 0.0f;
    bool cameraAreaFound = false;

    std::int32_t orientation = 0; // 1 isometric
    std::string version;
    std::string luaversion;
    std::string tiledversion;
    std::string renderorder;
    std::int32_t width = 0; // tiles
    std::int32_t height = 0;
    std::int32_t tilewidth = 0; // pixels, for every tileset
    std::int32_t tileheight = 0;
    std::int32_t nextlayerid = 0;
    std::int32_t nextobjectid = 0;
    std::vector<Tileset> tilesets;
    std::map<std::string, Layer, std::less<>> layers; // drawn in name order
    double time = 0.0;                                // seconds since reading

private:
    void drawTileLayer(qel::gfx::SpriteBatch& batch, const Layer& layer,
                       const glm::vec3& viewCentre);
    void drawImageLayer(qel::gfx::SpriteBatch& batch, const Layer& layer,
                        const glm::vec3& viewCentre);
};

// Decodes standard base64 text (no quotes) into little-endian 32-bit gids. White space (blank,
// tab, line feed, carriage return, vertical tab, form feed) is passed over; "=" ends the data,
// and only more "=" and white space may follow it; bytes that do not fill a gid are dropped.
// The index of the first character refused (outside the alphabet, or "=" before the end),
// npos when none: the gids are then only those before it.
std::size_t decodeBase64Gids(std::vector<std::uint32_t>& out, std::string_view text);

// The body of a Lua string literal (without quotes) with its escapes decoded: \n \t \\ \" \ddd
// \xHH \u{...} \z, an escaped line end and the rest. \u{...} takes values up to 7FFFFFFF as Lua
// does (past U+10FFFF in UTF-8's longer forms). An escape Lua refuses (\q, \x4, \u{}, \300, a
// code point past 7FFFFFFF) clears *valid; the map lexer refuses those before they get here.
// With origin, each byte of the value gets the offset in body of what it was written as.
std::string decodeLuaString(std::string_view body, bool* valid = nullptr,
                            std::vector<std::uint32_t>* origin = nullptr);

namespace qel {
// Builds the map, then asks the manager for the texture "maps/" + image of every tileset and
// image layer (nearest filtering). Null, with a log line, when the file is not a readable map.
template <>
std::unique_ptr<Tilemap> loadAsset<Tilemap>(ContentManager& manager, const std::string& path,
                                            PHYSFS_File* file);
} // namespace qel
