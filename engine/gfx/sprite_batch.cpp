/*
 * Collects textured quads and draws them together in end. The draw methods work out size, origin
 * and texcoords and add an Item to a growing array through queue; text takes the same path, with
 * one item per glyph and one per shadow. Then end applies the shader, sorts pointers to the items,
 * writes four vertices for each, uploads them all at once and issues a draw for each run of equal
 * textures. Items hold plain texture pointers, so a texture must stay alive until end has drawn
 * it. Arrays and buffers are kept from one batch to the next.
 */
#include "engine/gfx/sprite_batch.h"

#include "engine/gfx/font.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/texture.h"
#include "engine/gfx/utf8.h"
#include "engine/log.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qel::gfx {

namespace {

constexpr std::uint32_t VerticesPerQuad = 4;
constexpr std::uint32_t IndicesPerQuad = 6;
constexpr GLsizeiptr VertexBufferBytes =
    SpriteBatch::MaxQuadsPerDraw * VerticesPerQuad * sizeof(SpriteBatch::Vertex);
// Ties the buffer size to the vertex layout: with 24 bytes per vertex, 0x30000 bytes are 8192
// vertices or 2048 quads, so vertex numbers within one draw fit the 16-bit indices.
static_assert(VertexBufferBytes == 0x30000);

// The position's w carries the item's tint, not a homogeneous coordinate, so the transform gets
// 1.0 in its place. A tint of 1 adds 0.2 red, 0.3 green and 0.5 blue to the vertex colour and
// leaves alpha alone.
const char* const DefaultVertexSource = R"(#version 150 core
uniform mat4 MatrixTransform;
in vec4 in_Position;
in vec2 in_Texcoord;
in vec4 in_Color;
out vec2 ex_Texcoord;
out vec4 ex_Color;
void main() {
    gl_Position = MatrixTransform * vec4(in_Position.xyz, 1.0);
    ex_Texcoord = in_Texcoord;
    ex_Color = in_Color + vec4(0.2, 0.3, 0.5, 0.0) * in_Position.w;
}
)";

// Fully transparent texels are discarded, so they write nothing at all, not even depth or stencil.
const char* const DefaultFragmentSource = R"(#version 150 core
uniform sampler2D Tex;
in vec2 ex_Texcoord;
in vec4 ex_Color;
out vec4 out_Color;
void main() {
    vec4 c = texture(Tex, ex_Texcoord);
    if (c.a == 0.0)
        discard;
    out_Color = c * ex_Color;
}
)";

// Rounds half away from zero like std::round, without the library call: a float's value plus
// one half is exact in a double, and truncating a double to an integer is one instruction.
[[maybe_unused]] float roundToPixel(float value) {
    // From 2^23 on a float has no fraction bits. The negated comparison also catches NaN, which
    // must not reach the integer cast below.
    if (!(std::fabs(value) < 8388608.0f)) // already whole, or not a number
        return value;
    // The double matters just below one half: 0.49999997f + 0.5f would round up to 1.0f in float
    // and give 1, while in double the sum stays under 1 and truncates to 0.
    const double d = value;
    return static_cast<float>(static_cast<std::int64_t>(d + (d < 0.0 ? -0.5 : 0.5)));
}

#if defined(__SSE2__)
// The same rounding on four values at once. Below 2^23 the whole part truncates exactly into an
// int32 and the fraction left over is exact, so comparing it with one half decides; larger
// values (and NaN) are already whole and are kept.
__m128 roundToPixel4(__m128 value) {
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(signBit, value), _mm_set1_ps(8388608.0f));
    // Lanes that are too large or NaN become 0 here, so the integer conversion has no out-of-range
    // input; the last line puts their original values back.
    const __m128 inRange = _mm_and_ps(value, small);
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(inRange));
    const __m128 fraction = _mm_andnot_ps(signBit, _mm_sub_ps(inRange, whole));
    // Gives 1 with the sign of the value where the fraction is at least one half, else 0. For -2.5
    // the whole part is -2, the fraction 0.5 and this step -1, which makes -3.
    const __m128 away = _mm_and_ps(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f)),
                                   _mm_or_ps(_mm_and_ps(value, signBit), _mm_set1_ps(1.0f)));
    return _mm_or_ps(_mm_and_ps(small, _mm_add_ps(whole, away)), _mm_andnot_ps(small, value));
}
#endif

// One step in from a texcoord for flipped quads, never below 0.
std::uint32_t stepIn(std::uint32_t t) {
    // Without the test, 0 - 1 would wrap around, and cut to 16 bits it would be 65535, the
    // opposite edge of the texture.
    return t > 0 ? t - 1 : 0;
}

std::uint32_t hexValue(unsigned char byte) {
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10u;
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10u;
    // Any other byte counts as the digit 0, so a stray character in a colour code still shifts the
    // colour by one digit.
    return 0;
}

} // namespace

SpriteBatch::SpriteBatch() {
    glGenVertexArrays(1, &vertexArray);
    // The vertex array records the attribute pointers and the index buffer bound while it is
    // current, so end can restore them all by binding it. The GL_ARRAY_BUFFER binding is not part
    // of it, which is why end binds the vertex buffer again.
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    constexpr GLsizei stride = sizeof(Vertex);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    // Normalised shorts: 0 reaches the shader as 0.0 and 65535 as 1.0.
    glVertexAttribPointer(1, 2, GL_UNSIGNED_SHORT, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    // GL_BGRA reads the bytes in memory as blue, green, red, alpha, which is a 0xAARRGGBB integer
    // on a little-endian machine. It matches queue, which takes alpha from the top 8 bits.
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // The vertex buffer's storage is made once here and again only when a frame needs more:
    // reallocating it per draw (orphaning) costs the software driver fresh pages every time.
    vertexBufferQuads = MaxQuadsPerDraw;
    glBufferData(GL_ARRAY_BUFFER, VertexBufferBytes, nullptr, GL_STREAM_DRAW);

    // Quad q uses vertices 4q (top-left), 4q+1 (top-right), 4q+2 (bottom-left), 4q+3
    // (bottom-right). The indices are given with the buffer's creation, so no mapping can fail.
    std::vector<std::uint16_t> indices(MaxQuadsPerDraw * IndicesPerQuad);
    for (std::uint32_t q = 0; q < MaxQuadsPerDraw; ++q) {
        const auto b = static_cast<std::uint16_t>(q * VerticesPerQuad);
        std::uint16_t* out = &indices[q * IndicesPerQuad];
        // Two triangles share the edge from top-right to bottom-left. Quad 1 has b = 4 and gets 4,
        // 6, 5 and 5, 6, 7.
        out[0] = b;
        out[1] = static_cast<std::uint16_t>(b + 2);
        out[2] = static_cast<std::uint16_t>(b + 1);
        out[3] = static_cast<std::uint16_t>(b + 1);
        out[4] = static_cast<std::uint16_t>(b + 2);
        out[5] = static_cast<std::uint16_t>(b + 3);
    }
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);

    defaultShader = std::make_unique<Shader>();
    defaultShader->compileVertexShader(DefaultVertexSource);
    defaultShader->compileFragmentShader(DefaultFragmentSource);
    bindAttributes(*defaultShader);
}

SpriteBatch::~SpriteBatch() {
    if (vertexBuffer != 0)
        glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer != 0)
        glDeleteBuffers(1, &indexBuffer);
    if (vertexArray != 0)
        glDeleteVertexArrays(1, &vertexArray);
}

// The numbers must match the attribute pointers set in the constructor. A shader used through an
// effect needs the same three bindings, made before it is linked.
void SpriteBatch::bindAttributes(Shader& shader) {
    shader.bindAttribLocation(0, "in_Position");
    shader.bindAttribLocation(1, "in_Texcoord");
    shader.bindAttribLocation(2, "in_Color");
}

void SpriteBatch::begin(SortMode mode, std::function<void()> effect) {
    sortMode = mode;
    // The transform goes back to identity for each batch, so a projection must be set after begin
    // and before end.
    transform = glm::mat4(1.0f);
    applyEffect = std::move(effect);
    begun = true;
}

void SpriteBatch::reportSkipped(const Texture2D* texture) {
    // Once per batch: a missing picture is drawn every frame and would flood the log.
    if (reportedSkip)
        return;
    reportedSkip = true;
    if (!texture)
        Log::instance()->write("[gfx] Sprite without a texture skipped\n");
    else
        Log::instance()->write("[gfx] Sprite with an empty texture (%dx%d) skipped\n",
                               texture->width, texture->height);
}

void SpriteBatch::computeTexcoords(Item& item, int textureWidth, int textureHeight,
                                   const SourceRect* source, std::uint8_t effects) {
    computeTexcoords(item, TexcoordScale::of(textureWidth, textureHeight), source, effects);
}

// Without a source the item covers the whole texture, 0 to 65535, with 65535 at its top edge;
// flipping swaps the two ends of an axis. With a source the edges come from FrameTexcoords, and
// applyTexcoords does the flipping.
void SpriteBatch::computeTexcoords(Item& item, const TexcoordScale& scale, const SourceRect* source,
                                   std::uint8_t effects) {
    if (source) {
        applyTexcoords(item, FrameTexcoords::of(scale, *source), effects);
        return;
    }
    item.texLeft = (effects & FlipHorizontal) ? 65535 : 0;
    item.texRight = (effects & FlipHorizontal) ? 0 : 65535;
    item.texTop = (effects & FlipVertical) ? 0 : 65535;
    item.texBottom = (effects & FlipVertical) ? 65535 : 0;
}

// With left 100 and right 200, a horizontal flip gives texLeft 199 and texRight 100. Only the edge
// that was the far one moves; the near one is used as it is.
void SpriteBatch::applyTexcoords(Item& item, const FrameTexcoords& t, std::uint8_t effects) {
    // A flipped edge steps one in, so that it samples the source's own last column or row.
    item.texLeft = (effects & FlipHorizontal) ? stepIn(t.right) : t.left;
    item.texRight = (effects & FlipHorizontal) ? t.left : t.right;
    item.texTop = (effects & FlipVertical) ? stepIn(t.bottom) : t.top;
    item.texBottom = (effects & FlipVertical) ? t.top : t.bottom;
}

// Adds an item without its texcoords: the caller must set them, or the slot keeps what an earlier
// batch left there. Returns null when nothing is to be drawn. The pointer holds only until the
// next call, since growing the array moves the items.
SpriteBatch::Item* SpriteBatch::queue(const Texture2D* texture, const DestRect& destination,
                                      std::uint32_t color, const Placement& placement, float skew,
                                      float tint) {
    // Invisible items leave before the texture test, so a missing texture is not reported for
    // them. Negative sizes pass; only an exact 0 is dropped.
    if ((color >> 24) == 0 || destination.width == 0.0f || destination.height == 0.0f)
        return nullptr;
    if (!texture || texture->width <= 0 || texture->height <= 0) {
        reportSkipped(texture);
        return nullptr;
    }
    if (itemCount == itemCapacity) {
        // Doubling keeps the copying rare: an empty array grows to 32, then 64, then 128 items.
        const std::uint32_t capacity = std::max<std::uint32_t>(32, itemCapacity * 2);
        auto grown = std::make_unique<Item[]>(capacity);
        if (itemCount > 0)
            std::memcpy(grown.get(), items.get(), itemCount * sizeof(Item));
        items = std::move(grown);
        itemCapacity = capacity;
        // Sorted entries point into the old array, which has just been freed.
        sortedItems.clear();
    }
    Item& item = items[itemCount++];
    item.texture = texture;
    item.x = destination.x;
    item.y = destination.y;
    item.width = destination.width;
    item.height = destination.height;
    item.originX = placement.originX;
    item.originY = placement.originY;
    item.rotation = placement.rotation;
    item.depth = placement.depth;
    item.skew = skew;
    item.tint = tint;
    item.color = color;
    return &item;
}

void SpriteBatch::draw(const Texture2D* texture, const DestRect& destination,
                       const SourceRect* source, std::uint32_t color, const Placement& placement,
                       float skew, float tint, std::uint8_t effects) {
    Item* item = queue(texture, destination, color, placement, skew, tint);
    if (!item)
        return;
    // Consecutive sprites mostly share a sheet: its reciprocals are worked out once per change.
    if (texture != scaleTexture || texture->width != texcoordScale.width ||
        texture->height != texcoordScale.height) {
        texcoordScale = TexcoordScale::of(texture->width, texture->height);
        scaleTexture = texture;
    }
    computeTexcoords(*item, texcoordScale, source, effects);
}

void SpriteBatch::drawFrame(const Texture2D* texture, glm::vec2 position,
                            const FrameTexcoords& texcoords, glm::vec2 size, std::uint32_t color,
                            float rotation, glm::vec2 scale, glm::vec2 origin, float tint,
                            std::uint8_t effects, float depth) {
    Placement placement;
    // The origin is given in unscaled source pixels and is mirrored with the picture, so that the
    // same point of it stays on the position. Size 32, origin 10 and scale 2 give 20, or 44 when
    // flipped.
    placement.originX = scale.x * ((effects & FlipHorizontal) ? size.x - origin.x : origin.x);
    placement.originY = scale.y * ((effects & FlipVertical) ? size.y - origin.y : origin.y);
    placement.rotation = rotation;
    placement.depth = depth;
    Item* item = queue(texture, {position.x, position.y, scale.x * size.x, scale.y * size.y}, color,
                       placement, 0.0f, tint);
    if (item)
        applyTexcoords(*item, texcoords, effects);
}

void SpriteBatch::drawTransformed(const Texture2D* texture, glm::vec2 position,
                                  const SourceRect* source, std::uint32_t color, float rotation,
                                  glm::vec2 scale, glm::vec2 origin, float skew, float tint,
                                  std::uint8_t effects, float depth) {
    // The size comes from the source, else from the whole texture. With neither it stays 0, and
    // queue drops the item at its size test.
    float width = 0.0f;
    float height = 0.0f;
    if (source) {
        // Subtracting in 64 bits cannot overflow for 32-bit corners, and the absolute value
        // accepts a rectangle whose corners are given in reverse order.
        width = static_cast<float>(std::abs(static_cast<std::int64_t>(source->x2) - source->x1));
        height = static_cast<float>(std::abs(static_cast<std::int64_t>(source->y2) - source->y1));
    } else if (texture) {
        width = static_cast<float>(texture->width);
        height = static_cast<float>(texture->height);
    }
    Placement placement;
    placement.originX = scale.x * ((effects & FlipHorizontal) ? width - origin.x : origin.x);
    placement.originY = scale.y * ((effects & FlipVertical) ? height - origin.y : origin.y);
    placement.rotation = rotation;
    placement.depth = depth;
    draw(texture, {position.x, position.y, scale.x * width, scale.y * height}, source, color,
         placement, skew, tint, effects);
}

void SpriteBatch::drawTransformed(const Texture2D* texture, glm::vec2 position,
                                  const SourceRect* source, std::uint32_t color, float rotation,
                                  glm::vec2 scale, glm::vec2 origin, std::uint8_t effects,
                                  float depth) {
    drawTransformed(texture, position, source, color, rotation, scale, origin, 0.0f, 0.0f, effects,
                    depth);
}

void SpriteBatch::drawUniformScaled(const Texture2D* texture, glm::vec2 position,
                                    const SourceRect* source, std::uint32_t color, float rotation,
                                    float scale, glm::vec2 origin, std::uint8_t effects,
                                    float depth) {
    drawTransformed(texture, position, source, color, rotation, {scale, scale}, origin, 0.0f, 0.0f,
                    effects, depth);
}

// Draws at the source's own size, one unit per texel, at depth 0; the glyphs use this path. The
// origin is taken as it is, since there is neither scale nor flip.
void SpriteBatch::drawAt(const Texture2D* texture, glm::vec2 position, const SourceRect& source,
                         std::uint32_t color, float rotation, glm::vec2 origin) {
    const auto width =
        static_cast<float>(std::abs(static_cast<std::int64_t>(source.x2) - source.x1));
    const auto height =
        static_cast<float>(std::abs(static_cast<std::int64_t>(source.y2) - source.y1));
    draw(texture, {position.x, position.y, width, height}, &source, color,
         {origin.x, origin.y, rotation, 0.0f});
}

// Builds the corners relative to the origin, so that the origin is the pivot and lands on the
// item's position. With width 10 and originX 4 the edges are -4 and 6, which at x = 100 become 96
// and 106. Skew works on the unrotated corners and so comes before rotation; rounding comes last,
// once the position has been added.
void SpriteBatch::writeQuad(const Item& item, Vertex* vertices) {
    float left = -item.originX;
    float right = item.width - item.originX;
    const float top = -item.originY;
    const float bottom = item.height - item.originY;

    // Corners in vertex order: top-left, top-right, bottom-left, bottom-right.
    float cx[4] = {left, right, left, right};
    float cy[4] = {top, top, bottom, bottom};
    if (item.skew != 0.0f) {
        const float t = std::tan(item.skew);
        cx[0] = left + t * top;
        cx[1] = right + t * top;
        cx[2] = left - t * bottom;
        cx[3] = right - t * bottom;
    }
    if (item.rotation != 0.0f) {
        const float c = std::cos(item.rotation);
        const float s = std::sin(item.rotation);
        for (int i = 0; i < 4; ++i) {
            // Both old coordinates are needed for both results, so they are copied before cx is
            // overwritten.
            const float x = cx[i];
            const float y = cy[i];
            cx[i] = c * x - s * y;
            cy[i] = s * x + c * y;
        }
    }
    const std::uint16_t us[4] = {
        static_cast<std::uint16_t>(item.texLeft), static_cast<std::uint16_t>(item.texRight),
        static_cast<std::uint16_t>(item.texLeft), static_cast<std::uint16_t>(item.texRight)};
    const std::uint16_t vs[4] = {
        static_cast<std::uint16_t>(item.texTop), static_cast<std::uint16_t>(item.texTop),
        static_cast<std::uint16_t>(item.texBottom), static_cast<std::uint16_t>(item.texBottom)};
#if defined(__SSE2__)
    // The corners are rounded four at a time and each vertex's position goes out in one store.
    const __m128 px = roundToPixel4(_mm_add_ps(_mm_set1_ps(item.x), _mm_loadu_ps(cx)));
    const __m128 py = roundToPixel4(_mm_add_ps(_mm_set1_ps(item.y), _mm_loadu_ps(cy)));
    // Supplies z = 0 and w = tint for two vertices at a time. Each store writes 16 bytes from x
    // on, so x, y, z and w must stay adjacent and in this order in Vertex.
    const __m128 zw = _mm_setr_ps(0.0f, item.tint, 0.0f, item.tint);
    const __m128 low = _mm_unpacklo_ps(px, py);  // x0 y0 x1 y1
    const __m128 high = _mm_unpackhi_ps(px, py); // x2 y2 x3 y3
    _mm_storeu_ps(&vertices[0].x, _mm_movelh_ps(low, zw));
    _mm_storeu_ps(&vertices[1].x, _mm_movehl_ps(zw, low));
    _mm_storeu_ps(&vertices[2].x, _mm_movelh_ps(high, zw));
    _mm_storeu_ps(&vertices[3].x, _mm_movehl_ps(zw, high));
    for (int i = 0; i < 4; ++i) {
        Vertex& v = vertices[i];
        v.u = us[i];
        v.v = vs[i];
        v.color = item.color;
    }
#else
    for (int i = 0; i < 4; ++i) {
        Vertex& v = vertices[i];
        v.x = roundToPixel(item.x + cx[i]);
        v.y = roundToPixel(item.y + cy[i]);
        v.z = 0.0f;
        v.w = item.tint;
        v.u = us[i];
        v.v = vs[i];
        v.color = item.color;
    }
#endif
}

// Fills sortedItems with one pointer per queued item. Modes other than depth and texture keep the
// order of the draw calls; the sorts are stable, so items with equal keys keep it too.
void SpriteBatch::sortItems() {
    sortedItems.resize(itemCount);
    if (sortMode == DepthDescending || sortMode == DepthAscending) {
        sortByDepth(sortMode == DepthDescending);
        return;
    }
    for (std::uint32_t i = 0; i < itemCount; ++i)
        sortedItems[i] = &items[i];
    if (sortMode == Texture)
        std::stable_sort(sortedItems.begin(), sortedItems.end(), [](const Item* a, const Item* b) {
            // std::less gives a total order over unrelated pointers, which a plain < does not
            // promise. The order itself is arbitrary; what counts is that equal textures become
            // neighbours and share draws in end.
            return std::less<const Texture2D*>()(a->texture, b->texture);
        });
}

namespace {

// Maps a float to an unsigned key with the same order (-0 and +0 equal).
std::uint32_t depthKey(float depth) {
    // -0 compares equal to 0 and is replaced by +0, as their differing sign bits would otherwise
    // give two keys.
    if (depth == 0.0f)
        depth = 0.0f;
    const auto bits = std::bit_cast<std::uint32_t>(depth);
    // Negative floats grow in magnitude as their bits grow, so all bits are inverted; the others
    // just get the top bit and so sort above them. -2, -1 and 1 give 0x3FFFFFFF, 0x407FFFFF and
    // 0xBF800000.
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

} // namespace

// A stable least-significant-digit radix sort of the depth keys in up to three 11-bit passes.
// Only the digits in which some keys differ get a pass (few distinct depths need one), keys
// already in order need none, and the last pass writes the sorted list itself.
void SpriteBatch::sortByDepth(bool descending) {
    constexpr int DigitBits = 11;
    constexpr std::uint32_t Buckets = 1u << DigitBits;
    constexpr int Passes = 3;
    const std::uint32_t n = itemCount;
    sortKeys.resize(n);
    std::uint32_t anyOne = 0;
    std::uint32_t allOne = ~0u;
    std::uint32_t previous = 0;
    bool inOrder = true;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t key = depthKey(items[i].depth);
        // Inverting the keys turns the order round while equal depths stay in draw order;
        // reversing a finished list would turn those round as well.
        if (descending)
            key = ~key;
        // The key sits in the high half and the item's index in the low half, so each pass moves
        // both in one 64-bit value.
        sortKeys[i] = (std::uint64_t{key} << 32) | i;
        anyOne |= key;
        allOne &= key;
        inOrder = inOrder && key >= previous;
        previous = key;
    }
    // A bit is set here when it is 1 in some keys and 0 in others. Depths 0 and 1 give keys
    // 0x80000000 and 0xBF800000, which differ in bits 23 to 29; these all lie in the third digit,
    // so one pass at shift 54 does the sort.
    const std::uint32_t varying = anyOne & ~allOne;
    int shifts[Passes];
    int passes = 0;
    for (int pass = 0; pass < Passes; ++pass)
        if ((varying >> (pass * DigitBits)) & (Buckets - 1))
            shifts[passes++] = 32 + pass * DigitBits;
    if (inOrder || passes == 0) {
        for (std::uint32_t i = 0; i < n; ++i)
            sortedItems[i] = &items[i];
        return;
    }

    sortScratch.resize(n);
    sortCounts.resize(Buckets);
    std::uint32_t* count = sortCounts.data();
    std::uint64_t* from = sortKeys.data();
    std::uint64_t* to = sortScratch.data();
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = shifts[pass];
        std::fill_n(count, Buckets, 0u);
        for (std::uint32_t i = 0; i < n; ++i)
            ++count[(from[i] >> shift) & (Buckets - 1)];
        // Turns the counts into the first output position of each bucket: counts 2, 0, 3 become 0,
        // 2, 2. Scattering then raises each position as it places an entry, and going through the
        // input in order keeps the pass stable.
        std::uint32_t offset = 0;
        for (std::uint32_t b = 0; b < Buckets; ++b)
            offset += std::exchange(count[b], offset);
        if (pass + 1 == passes) {
            // The cast keeps the low 32 bits, the item's index, so no further copy of the keys is
            // needed.
            for (std::uint32_t i = 0; i < n; ++i)
                sortedItems[count[(from[i] >> shift) & (Buckets - 1)]++] =
                    &items[static_cast<std::uint32_t>(from[i])];
            return;
        }
        for (std::uint32_t i = 0; i < n; ++i)
            to[count[(from[i] >> shift) & (Buckets - 1)]++] = from[i];
        std::swap(from, to);
    }
}

// An effect replaces the default shader entirely: it has to make its own program current and set
// its own uniforms, the batch's transform included.
void SpriteBatch::applyShader() {
    if (applyEffect) {
        applyEffect();
        return;
    }
    defaultShader->apply();
    // Looked up after apply, because linking there clears the cached locations.
    const GLint location = defaultShader->getUniformLocation("MatrixTransform");
    if (location >= 0)
        glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(transform));
}

void SpriteBatch::end() {
    // Runs even when nothing was queued, so an effect callback is called once for every end.
    applyShader();
    drawCalls = 0;
    if (itemCount > 0) {
        sortItems();
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        uploadVertices();
        const std::size_t total = sortedItems.size();
        std::size_t start = 0;
        while (start < total) {
            const Texture2D* texture = sortedItems[start]->texture;
            std::size_t stop = start + 1;
            // Only neighbours in the sorted list are joined. In depth or draw order a texture that
            // alternates with another gets a new draw at each change.
            while (stop < total && sortedItems[stop]->texture == texture)
                ++stop;
            texture->bind(0);
            // The index buffer covers MaxQuadsPerDraw quads: a longer run goes in several draws.
            for (std::size_t chunk = start; chunk < stop; chunk += MaxQuadsPerDraw) {
                const auto count = static_cast<std::uint32_t>(
                    std::min<std::size_t>(MaxQuadsPerDraw, stop - chunk));
                // The indices begin at 0 for each draw, and the base vertex moves them to the
                // chunk's own vertices. A run two and a half times as long as the limit takes
                // three draws, based at 0, 1 and 2 times the limit's vertices.
                glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(count * IndicesPerQuad),
                                         GL_UNSIGNED_SHORT, nullptr,
                                         static_cast<GLint>(chunk * VerticesPerQuad));
                ++drawCalls;
            }
            start = stop;
        }
        glBindVertexArray(0);
        // The items are forgotten but their array is kept, so later batches of the same size
        // allocate nothing.
        itemCount = 0;
        sortedItems.clear();
    }
    applyEffect = nullptr;
    begun = false;
}

// Writes every sorted quad into the CPU-side array (kept between frames) and hands all of them
// to GL in one upload; the buffer grows to the next power of two when a frame outgrows it.
void SpriteBatch::uploadVertices() {
    const auto quads = static_cast<std::uint32_t>(sortedItems.size());
    if (vertexScratch.size() < std::size_t{quads} * VerticesPerQuad)
        vertexScratch.resize(std::size_t{std::bit_ceil(quads)} * VerticesPerQuad);
    Vertex* out = vertexScratch.data();
    for (const Item* item : sortedItems) {
        writeQuad(*item, out);
        out += VerticesPerQuad;
    }
    if (quads > vertexBufferQuads) {
        // 3000 quads make room for 4096. The new storage has no contents yet; the upload below
        // fills the part in use.
        vertexBufferQuads = std::bit_ceil(quads);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(std::size_t{vertexBufferQuads} * VerticesPerQuad *
                                             sizeof(Vertex)),
                     nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(std::size_t{quads} * VerticesPerQuad * sizeof(Vertex)),
                    vertexScratch.data());
}

// Text ---------------------------------------------------------------------------------------

void SpriteBatch::drawGlyph(const Font& font, std::uint32_t codePoint, glm::vec2& pen,
                            glm::vec2 offset, std::uint32_t color, std::uint32_t shadowColor) {
    const Font::Glyph& glyph = font.glyphOrFallback(codePoint);
    const auto x =
        static_cast<int>(static_cast<float>(std::floor(pen.x) + glyph.xoffset) + offset.x);
    const auto y =
        static_cast<int>(static_cast<float>(std::floor(pen.y) + glyph.yoffset) + offset.y);
    const Texture2D* texture = font.glyphTexture(glyph);
    const SourceRect source{glyph.x1, glyph.y1, glyph.x2, glyph.y2};
    // The shadow is queued first, one pixel right and down. It has the same depth and texture as
    // its glyph, so the stable sorts leave it underneath.
    if ((shadowColor >> 24) != 0)
        drawAt(texture, {static_cast<float>(x + 1), static_cast<float>(y + 1)}, source,
               shadowColor);
    drawAt(texture, {static_cast<float>(x), static_cast<float>(y)}, source, color);
    pen.x += static_cast<float>(glyph.xadvance);
}

namespace {

// The pen offset that aligns a block of text; the text is measured only when needed.
glm::vec2 alignOffset(const Font& font, const char* text, std::uint32_t length,
                      HorizontalAlign hAlign, VerticalAlign vAlign) {
    Font::Size size;
    // Left alignment with top or baseline needs no size, which saves a pass over the text.
    if (hAlign != HorizontalAlign::Left || vAlign == VerticalAlign::Middle ||
        vAlign == VerticalAlign::Bottom)
        size = font.measureString(text, length);
    // One offset serves the whole block, so the lines of a centred text share their left edge.
    // Integer halves keep it whole: a width of 15 gives -7.
    glm::vec2 offset{0.0f, 0.0f};
    if (hAlign == HorizontalAlign::Center)
        offset.x = static_cast<float>(-(size.width / 2));
    else if (hAlign == HorizontalAlign::Right)
        offset.x = static_cast<float>(-size.width);
    if (vAlign == VerticalAlign::Middle)
        offset.y = static_cast<float>(-(size.height / 2));
    else if (vAlign == VerticalAlign::Bottom)
        offset.y = static_cast<float>(-size.height);
    else if (vAlign == VerticalAlign::Baseline)
        offset.y = -static_cast<float>(font.base);
    return offset;
}

// Lays out a block of text from the pen; with colourCodes, "[" hex digits "]" switches the
// colour and is not drawn.
void layOutText(SpriteBatch& batch, const Font& font, glm::vec2 position, const char* text,
                std::uint32_t length, std::uint32_t color, std::uint32_t shadowColor,
                HorizontalAlign hAlign, VerticalAlign vAlign, bool colourCodes) {
    if (!text)
        return;
    const glm::vec2 offset = alignOffset(font, text, length, hAlign, vAlign);
    glm::vec2 pen = position;
    std::uint32_t state = Utf8Accept;
    std::uint32_t codePoint = 0;
    bool inCode = false;
    std::uint32_t codeColour = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (inCode) {
            if (byte == ']') {
                color = codeColour;
                inCode = false;
                continue;
            }
            // Bytes below 0xC0 are taken as digits, those that are not hex as 0, so a "[" without
            // its "]" swallows the plain text after it.
            if (byte < 0xC0) {
                codeColour = (codeColour << 4) + hexValue(byte);
                continue;
            }
            // The lead byte of a multi-byte character ends the code and is text.
            color = codeColour;
            inCode = false;
        } else if (colourCodes && byte == '[' && state == Utf8Accept) {
            inCode = true;
            // Starting from 0xFF gives six digits an opaque alpha: "[FF8800]" ends as 0xFFFF8800.
            // Eight digits push the 0xFF out and set alpha themselves. With three, "[F00]" becomes
            // 0x000FFF00, whose alpha is 0, so queue drops the glyphs that follow.
            codeColour = 0xFF;
            continue;
        }
        // Malformed UTF-8 ends the drawing here; the glyphs queued before it stay. The code point
        // is complete only once the state is back at Utf8Accept.
        if (utf8Decode(state, codePoint, byte) == Utf8Reject)
            return;
        if (state != Utf8Accept || codePoint == '\r')
            continue;
        if (codePoint == '\n') {
            pen.x = position.x;
            pen.y += static_cast<float>(font.lineHeight);
            continue;
        }
        batch.drawGlyph(font, codePoint, pen, offset, color, shadowColor);
    }
}

} // namespace

void SpriteBatch::drawString(const Font& font, glm::vec2 position, const char* text,
                             std::uint32_t length, std::uint32_t color, HorizontalAlign hAlign,
                             VerticalAlign vAlign) {
    layOutText(*this, font, position, text, length, color, 0, hAlign, vAlign, false);
}

void SpriteBatch::drawColoredString(const Font& font, glm::vec2 position, const char* text,
                                    std::uint32_t length, std::uint32_t color,
                                    std::uint32_t shadowColor, HorizontalAlign hAlign,
                                    VerticalAlign vAlign) {
    layOutText(*this, font, position, text, length, color, shadowColor, hAlign, vAlign, true);
}

// Draws text in which "%{name}" calls onToken with the batch, the name and the current pen instead
// of drawing glyphs. A "%" without "{" is ordinary text. The name is a view into the text and
// lasts no longer than it.
void SpriteBatch::drawStringWithGlyphs(const Font& font, glm::vec2 position, const char* text,
                                       std::uint32_t length, const TokenFn& onToken,
                                       std::uint32_t color, std::uint32_t shadowColor) {
    if (!text)
        return;
    // Multi-line text is centred on the position vertically.
    const auto breaks = static_cast<float>(std::count(text, text + length, '\n'));
    // Moves up by half a line for each line break: a line height of 40 and two breaks start the
    // text 40 above the position.
    glm::vec2 pen{position.x, position.y - static_cast<float>(font.lineHeight) * breaks * 0.5f};
    std::uint32_t state = Utf8Accept;
    std::uint32_t codePoint = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (state == Utf8Accept && byte == '%' && i + 1 < length && text[i + 1] == '{') {
            const std::string_view rest(text + i + 2, length - (i + 2));
            const std::size_t close = rest.find('}');
            // Without a closing brace, close is npos and the name is all the rest of the text.
            const std::string_view name = rest.substr(0, close);
            if (onToken)
                onToken(*this, name, pen);
            // Continue after the closing brace, or stop at the end of the text.
            i = close == std::string_view::npos ? length
                                                : i + 2 + static_cast<std::uint32_t>(close);
            continue;
        }
        if (utf8Decode(state, codePoint, byte) == Utf8Reject)
            return;
        if (state != Utf8Accept || codePoint == '\r')
            continue;
        if (codePoint == '\n') {
            pen.x = position.x;
            pen.y += static_cast<float>(font.lineHeight);
            continue;
        }
        drawGlyph(font, codePoint, pen, {0.0f, 0.0f}, color, shadowColor);
    }
}

} // namespace qel::gfx
