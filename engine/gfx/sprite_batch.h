// The batched quad renderer: every textured rectangle and every piece of text is queued between
// begin and end, sorted, and drawn with one indexed draw call per run of quads sharing a texture.
#pragma once

#include "engine/gfx/texcoords.h"

#include <GL/glew.h>
#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace qel {
class Font;
}

namespace qel::gfx {

class Shader;
class Texture2D;

enum class HorizontalAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class VerticalAlign : std::uint8_t { Top = 0, Middle = 1, Bottom = 2, Baseline = 3 };

// Where a quad goes: (x, y) is where its origin point lands, in pixels.
struct DestRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Pivot (in destination pixels), rotation (radians) and sort depth of one quad.
struct Placement {
    float originX = 0.0f;
    float originY = 0.0f;
    float rotation = 0.0f;
    float depth = 0.0f;
};

class SpriteBatch {
public:
    enum SortMode : std::int32_t {
        None = 0,            // submission order
        Texture = 1,         // by texture address, ascending
        DepthDescending = 2, // greater depth first
        DepthAscending = 3,
    };

    // Effect flags.
    static constexpr std::uint8_t FlipHorizontal = 1;
    static constexpr std::uint8_t FlipVertical = 2;

    // Quads one draw call (and the index buffer) can hold; longer runs are drawn in chunks.
    static constexpr std::uint32_t MaxQuadsPerDraw = 2048;

    // One queued sprite.
    struct Item {
        std::uint32_t texLeft, texTop, texRight, texBottom; // 0..65535, 65535 = 1.0
        float x, y, width, height;
        float originX, originY;
        float rotation;
        float depth;         // only for sorting
        float skew;          // radians, 0 = none
        float tint;          // the vertex position's fourth component
        std::uint32_t color; // ARGB
        const Texture2D* texture;
    };

    // 24 bytes, as the vertex array declares it.
    struct Vertex {
        float x, y, z, w;
        std::uint16_t u, v;
        std::uint32_t color;
    };
    static_assert(sizeof(Vertex) == 24);

    // Needs a current GL 3.2 context: creates the buffers, the vertex array and the default
    // shader.
    SpriteBatch();
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    // Binds "in_Position" = 0, "in_Texcoord" = 1, "in_Color" = 2 on the shader (creating its
    // program when needed) and flags it for relinking.
    static void bindAttributes(Shader& shader);

    // Starts collecting. The transform goes back to the identity; applyEffect (may be empty)
    // replaces the default shader at end.
    void begin(SortMode sortMode, std::function<void()> applyEffect = {});
    // Applies the effect or the default shader, draws every queued quad and empties the queue.
    void end();

    // The matrix the default shader transforms positions with (identity after begin). Effects
    // set their own projection and ignore it.
    void setTransform(const glm::mat4& matrix) { transform = matrix; }

    // The core call; every other draw ends here. source null = the whole texture. Skipped when
    // the colour's alpha is 0, a size is 0, or the texture is null or empty (logged once).
    void draw(const Texture2D* texture, const DestRect& destination, const SourceRect* source,
              std::uint32_t color, const Placement& placement = {}, float skew = 0.0f,
              float tint = 0.0f, std::uint8_t effects = 0);

    // Source size (the texture's without a source) times scale; the origin is in source pixels,
    // mirrored with the flips.
    void drawTransformed(const Texture2D* texture, glm::vec2 position, const SourceRect* source,
                         std::uint32_t color, float rotation, glm::vec2 scale, glm::vec2 origin,
                         float skew, float tint, std::uint8_t effects, float depth);
    // The same without skew and tint.
    void drawTransformed(const Texture2D* texture, glm::vec2 position, const SourceRect* source,
                         std::uint32_t color, float rotation, glm::vec2 scale, glm::vec2 origin,
                         std::uint8_t effects = 0, float depth = 0.0f);
    void drawUniformScaled(const Texture2D* texture, glm::vec2 position, const SourceRect* source,
                           std::uint32_t color, float rotation, float scale, glm::vec2 origin,
                           std::uint8_t effects = 0, float depth = 0.0f);
    // An atlas frame: as drawTransformed with its source size and the coordinates the frame
    // worked out once, so the sprite costs no division.
    void drawFrame(const Texture2D* texture, glm::vec2 position, const FrameTexcoords& texcoords,
                   glm::vec2 size, std::uint32_t color, float rotation, glm::vec2 scale,
                   glm::vec2 origin, float tint, std::uint8_t effects, float depth);
    // The source rectangle at its own size; origin in destination pixels, not mirrored.
    void drawAt(const Texture2D* texture, glm::vec2 position, const SourceRect& source,
                std::uint32_t color, float rotation = 0.0f, glm::vec2 origin = {0.0f, 0.0f});

    // Text, UTF-8, length in bytes. Lines ("\n") are aligned as one block by the widest line.
    void drawString(const Font& font, glm::vec2 position, const char* text, std::uint32_t length,
                    std::uint32_t color, HorizontalAlign hAlign = HorizontalAlign::Left,
                    VerticalAlign vAlign = VerticalAlign::Top);
    // As drawString, with a one-pixel drop shadow (when its alpha is not 0) and inline colour
    // codes: "[" hex digits "]" switches the colour (6 digits opaque RRGGBB, 8 digits AARRGGBB).
    void drawColoredString(const Font& font, glm::vec2 position, const char* text,
                           std::uint32_t length, std::uint32_t color, std::uint32_t shadowColor,
                           HorizontalAlign hAlign = HorizontalAlign::Left,
                           VerticalAlign vAlign = VerticalAlign::Top);
    // Called for each "%{name}" token with the batch, the name and the pen, which it may move.
    using TokenFn = std::function<void(SpriteBatch&, std::string_view, glm::vec2&)>;
    // Text moved up half a line per line break; tokens go to onToken and are not drawn.
    void drawStringWithGlyphs(const Font& font, glm::vec2 position, const char* text,
                              std::uint32_t length, const TokenFn& onToken, std::uint32_t color,
                              std::uint32_t shadowColor);
    // One glyph (the font's fallback when it has none) at the pen plus offset; advances the pen.
    void drawGlyph(const Font& font, std::uint32_t codePoint, glm::vec2& pen, glm::vec2 offset,
                   std::uint32_t color, std::uint32_t shadowColor);

    // Quads queued and not yet drawn.
    std::uint32_t queued() const { return itemCount; }
    // Draw calls issued by the last end (for tests and statistics).
    std::uint32_t lastDrawCalls() const { return drawCalls; }

    // Pure helpers, exposed for tests: the texcoords draw stores for a texture of w x h, and the
    // four vertices (top-left, top-right, bottom-left, bottom-right) of a queued item.
    static void computeTexcoords(Item& item, int textureWidth, int textureHeight,
                                 const SourceRect* source, std::uint8_t effects);
    static void writeQuad(const Item& item, Vertex* vertices);
    // Stores a source's unflipped coordinates in the item, mirrored by the flip effects.
    static void applyTexcoords(Item& item, const FrameTexcoords& texcoords, std::uint8_t effects);
    using TexcoordScale = gfx::TexcoordScale;
    static void computeTexcoords(Item& item, const TexcoordScale& scale, const SourceRect* source,
                                 std::uint8_t effects);
    // Points sortedItems at the queued items and stable-sorts them by sortMode.
    void sortItems();

    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    bool begun = false;
    SortMode sortMode = None;
    glm::mat4 transform{1.0f};
    std::function<void()> applyEffect;
    std::unique_ptr<Shader> defaultShader;
    std::uint32_t itemCount = 0;
    std::uint32_t itemCapacity = 0;
    std::unique_ptr<Item[]> items;
    std::vector<Item*> sortedItems;

private:
    // A new item with everything but its texcoords, or null when nothing is to be drawn.
    Item* queue(const Texture2D* texture, const DestRect& destination, std::uint32_t color,
                const Placement& placement, float skew, float tint);
    void applyShader();
    void uploadVertices();
    void reportSkipped(const Texture2D* texture);
    void sortByDepth(bool descending);

    std::uint32_t drawCalls = 0;
    // Scratch for the depth sort: (key << 32 | item index), reused between frames.
    std::vector<std::uint64_t> sortKeys;
    std::vector<std::uint64_t> sortScratch;
    std::vector<std::uint32_t> sortCounts;
    // The frame's vertices on the CPU side and the GL buffer's size, both kept between frames.
    std::vector<Vertex> vertexScratch;
    std::uint32_t vertexBufferQuads = 0;
    // The texture the cached reciprocals belong to.
    const Texture2D* scaleTexture = nullptr;
    TexcoordScale texcoordScale;
    bool reportedSkip = false;
};

} // namespace qel::gfx
