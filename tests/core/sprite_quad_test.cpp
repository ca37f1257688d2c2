// The sprite batch's CPU work: texcoords of queued items and the vertices of their quads.
#include "engine/gfx/atlas.h"
#include "engine/gfx/sprite_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace {

using qel::gfx::SourceRect;
using qel::gfx::SpriteBatch;
using Item = SpriteBatch::Item;
using Vertex = SpriteBatch::Vertex;

constexpr std::uint8_t FlipH = SpriteBatch::FlipHorizontal;
constexpr std::uint8_t FlipV = SpriteBatch::FlipVertical;

struct TexcoordCase {
    const char* what;
    int width, height;
    bool hasSource;
    SourceRect source;
    std::uint8_t effects;
    std::uint32_t left, top, right, bottom;
};

class Texcoords : public ::testing::TestWithParam<TexcoordCase> {};

TEST_P(Texcoords, MatchTheBottomUpTexture) {
    const TexcoordCase& c = GetParam();
    Item item{};
    SpriteBatch::computeTexcoords(item, c.width, c.height, c.hasSource ? &c.source : nullptr,
                                  c.effects);
    EXPECT_EQ(item.texLeft, c.left) << c.what;
    EXPECT_EQ(item.texTop, c.top) << c.what;
    EXPECT_EQ(item.texRight, c.right) << c.what;
    EXPECT_EQ(item.texBottom, c.bottom) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Texcoords,
    ::testing::Values(
        // 16 * 65535 / 256 = 4095 (truncated); rows count from the top of the picture.
        TexcoordCase{"plain cell", 256, 256, true, {0, 0, 16, 16}, 0, 0, 65535, 4095, 61440},
        TexcoordCase{
            "flipped horizontally", 256, 256, true, {0, 0, 16, 16}, FlipH, 4094, 65535, 0, 61440},
        TexcoordCase{
            "flipped vertically", 256, 256, true, {0, 0, 16, 16}, FlipV, 0, 61439, 4095, 65535},
        TexcoordCase{
            "both flips", 256, 256, true, {0, 0, 16, 16}, FlipH | FlipV, 4094, 61439, 0, 65535},
        TexcoordCase{
            "non-square texture", 64, 32, true, {16, 8, 32, 24}, 0, 16383, 49152, 32767, 16384},
        // The bottom row of the sheet has v = 0; a flip must not step below it and wrap to the
        // top of the texture.
        TexcoordCase{"vertical flip of the bottom row",
                     16,
                     16,
                     true,
                     {0, 8, 16, 16},
                     FlipV,
                     0,
                     0,
                     65535,
                     32768},
        TexcoordCase{"source beyond the texture is clamped",
                     16,
                     16,
                     true,
                     {-8, -8, 32, 32},
                     0,
                     0,
                     65535,
                     65535,
                     0},
        TexcoordCase{"whole texture", 10, 7, false, {}, 0, 0, 65535, 65535, 0},
        TexcoordCase{
            "whole texture, both flips", 10, 7, false, {}, FlipH | FlipV, 65535, 0, 0, 65535}));

Item makeItem(float x, float y, float width, float height) {
    Item item{};
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    item.color = 0x80102030;
    item.tint = 0.25f;
    item.texLeft = 100;
    item.texRight = 200;
    item.texTop = 60000;
    item.texBottom = 50000;
    return item;
}

struct Corner {
    float x, y;
};

void expectCorners(const Item& item, const Corner (&expected)[4], const char* what) {
    Vertex v[4];
    SpriteBatch::writeQuad(item, v);
    const char* names[4] = {"top-left", "top-right", "bottom-left", "bottom-right"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i].x) << what << ' ' << names[i];
        EXPECT_EQ(v[i].y, expected[i].y) << what << ' ' << names[i];
    }
}

TEST(SpriteQuad, CornersAroundTheOrigin) {
    Item plain = makeItem(10, 20, 16, 8);
    expectCorners(plain, {{10, 20}, {26, 20}, {10, 28}, {26, 28}}, "origin at top-left");

    Item pivot = makeItem(10, 20, 16, 8);
    pivot.originX = 8;
    pivot.originY = 4;
    expectCorners(pivot, {{2, 16}, {18, 16}, {2, 24}, {18, 24}}, "origin at the centre");

    // A quarter turn clockwise on screen (y down) about the top-left corner.
    Item turned = makeItem(100, 100, 16, 8);
    turned.rotation = std::numbers::pi_v<float> / 2;
    expectCorners(turned, {{100, 100}, {100, 116}, {92, 100}, {92, 116}}, "quarter turn");

    // Skew leans the top edge by tan(skew) x top and the bottom edge the other way.
    Item skewed = makeItem(50, 50, 16, 8);
    skewed.originY = 4;
    skewed.skew = std::numbers::pi_v<float> / 4;
    expectCorners(skewed, {{46, 46}, {62, 46}, {46, 54}, {62, 54}}, "skew");
}

TEST(SpriteQuad, PositionsSnapToWholePixelsAfterRotation) {
    Item item = makeItem(10.6f, 20.4f, 3, 3);
    expectCorners(item, {{11, 20}, {14, 20}, {11, 23}, {14, 23}}, "fractional position");

    // 45 degrees about the centre of a 2x2 quad: the corners land on half-integers and
    // irrational offsets that must be rounded only after turning.
    Item diamond = makeItem(10, 10, 2, 2);
    diamond.originX = 1;
    diamond.originY = 1;
    diamond.rotation = std::numbers::pi_v<float> / 4;
    // (-1,-1) -> (0, -1.414); (1,-1) -> (1.414, 0); (-1,1) -> (-1.414, 0); (1,1) -> (0, 1.414)
    expectCorners(diamond, {{10, 9}, {11, 10}, {9, 10}, {10, 11}}, "diamond");
}

TEST(SpriteQuad, RoundingMatchesStdRoundEverywhere) {
    // Halves (away from zero), just below halves, negatives and -0, the largest floats with a
    // fraction, values already whole beyond it, infinities and NaN.
    const float below = std::nextafter(0.5f, 0.0f);
    const float values[] = {0.0f,
                            -0.0f,
                            0.3f,
                            -0.3f,
                            0.5f,
                            -0.5f,
                            below,
                            -below,
                            1.5f,
                            -1.5f,
                            2.5f,
                            -2.5f,
                            1e-30f,
                            -1e-30f,
                            123456.5f,
                            -123456.5f,
                            4194303.5f,
                            -4194303.5f,
                            8388607.5f,
                            -8388607.5f,
                            8388608.0f,
                            -8388609.0f,
                            3e9f,
                            -3e9f,
                            3.4e38f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float value : values) {
        Vertex v[4];
        SpriteBatch::writeQuad(makeItem(value, value, 0, 0), v);
        const float expected = std::round(value);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, expected) << value;
            EXPECT_EQ(std::signbit(v[i].x), std::signbit(expected) && expected != 0.0f) << value;
        }
    }
    Vertex v[4];
    SpriteBatch::writeQuad(makeItem(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0), v);
    for (const Vertex& corner : v)
        EXPECT_TRUE(std::isnan(corner.x));
}

TEST(SpriteQuad, TexcoordsColourAndTintPerVertex) {
    Vertex v[4];
    SpriteBatch::writeQuad(makeItem(0, 0, 4, 4), v);
    const std::uint16_t us[4] = {100, 200, 100, 200};
    const std::uint16_t vs[4] = {60000, 60000, 50000, 50000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].u, us[i]) << i;
        EXPECT_EQ(v[i].v, vs[i]) << i;
        EXPECT_EQ(v[i].color, 0x80102030u) << i;
        EXPECT_EQ(v[i].z, 0.0f) << i;
        EXPECT_EQ(v[i].w, 0.25f) << i;
    }
}

// An atlas frame keeps its coordinates between draws; they must be the ones the batch works out
// from the source rectangle, for every flip, and follow the sheet when its size changes.
TEST(FrameTexcoords, MatchTheSourceRectangleAndFollowTheSheet) {
    qel::Atlas::Frame frame;
    frame.x1 = 16;
    frame.y1 = 8;
    frame.x2 = 32;
    frame.y2 = 24;
    const SourceRect rect{16, 8, 32, 24};
    for (const auto& [width, height] :
         {std::pair{256, 256}, std::pair{64, 32}, std::pair{256, 256}})
        for (std::uint8_t effects = 0; effects < 4; ++effects) {
            Item fromRect{};
            SpriteBatch::computeTexcoords(fromRect, width, height, &rect, effects);
            Item fromFrame{};
            SpriteBatch::applyTexcoords(fromFrame, frame.texcoords(width, height), effects);
            EXPECT_EQ(fromFrame.texLeft, fromRect.texLeft) << width << " " << int(effects);
            EXPECT_EQ(fromFrame.texRight, fromRect.texRight) << width << " " << int(effects);
            EXPECT_EQ(fromFrame.texTop, fromRect.texTop) << width << " " << int(effects);
            EXPECT_EQ(fromFrame.texBottom, fromRect.texBottom) << width << " " << int(effects);
        }
    // 32 * 65535 / 64 on the small sheet.
    EXPECT_EQ(frame.texcoords(64, 32).right, 32767);
}

} // namespace
