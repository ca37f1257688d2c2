// The sprite batch drawing into a 400x224 render target, read back pixel by pixel.
#include "engine/content.h"
#include "engine/gfx/font.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/gfx/texture.h"
#include "tests/support/gl_fixture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <functional>

namespace {

using qel::gfx::DestRect;
using qel::gfx::HorizontalAlign;
using qel::gfx::RenderTarget2D;
using qel::gfx::Shader;
using qel::gfx::SourceRect;
using qel::gfx::SpriteBatch;
using qel::gfx::Texture2D;
using qel::gfx::VerticalAlign;

constexpr std::uint32_t Background = 0xFF181414;
constexpr std::uint32_t Red = 0xFFFF0000;
constexpr std::uint32_t Green = 0xFF00FF00;
constexpr std::uint32_t Blue = 0xFF0000FF;
constexpr std::uint32_t White = 0xFFFFFFFF;
constexpr std::uint32_t Clear = 0x00FFFFFF;

// The screen matrix: 400 x 224 pixels, y down.
glm::mat4 screenMatrix() {
    return glm::ortho(0.0f, 400.0f, 224.0f, 0.0f, -1.0f, 1.0f);
}

class SpriteBatchTest : public qtest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        target = std::make_unique<RenderTarget2D>(400, 224);
        batch = std::make_unique<SpriteBatch>();
        // A 4 x 4 sheet of four 2 x 2 cells: red, green / blue, white with one clear texel.
        sheet = qtest::makeTexture(4, 4,
                                   {Red, Red, Green, Green,   //
                                    Red, Red, Green, Green,   //
                                    Blue, Blue, White, Clear, //
                                    Blue, Blue, White, White});
        sheet->setFilter(GL_NEAREST, GL_NEAREST);
    }

    void TearDown() override {
        batch.reset();
        target.reset();
        sheet.reset();
        GlTest::TearDown();
    }

    // Clears the target, runs one begin/draw/end pass with the screen matrix as transform and
    // reads the target back. Blending is off, so only discards leave the background.
    qtest::Image frame(const std::function<void()>& draws,
                       SpriteBatch::SortMode sort = SpriteBatch::None,
                       std::function<void()> effect = {}) {
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        glViewport(0, 0, 400, 224);
        glDisable(GL_BLEND);
        glClearColor(24 / 255.0f, 20 / 255.0f, 20 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        batch->begin(sort, std::move(effect));
        batch->setTransform(screenMatrix());
        draws();
        batch->end();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return qtest::readTarget(*target);
    }

    // Draws a source cell of the sheet four times enlarged.
    void cell(glm::vec2 at, SourceRect source, std::uint8_t effects = 0,
              std::uint32_t color = White, float depth = 0.0f) {
        batch->drawTransformed(sheet.get(), at, &source, color, 0.0f, {4.0f, 4.0f}, {0, 0}, effects,
                               depth);
    }

    std::unique_ptr<RenderTarget2D> target;
    std::unique_ptr<SpriteBatch> batch;
    std::unique_ptr<Texture2D> sheet;
};

// Expects an 8 x 8 block at (x, y) of one colour with the background right outside it.
void expectBlock(const qtest::Image& image, int x, int y, std::uint32_t colour, const char* what) {
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx)
            ASSERT_EQ(image.argb(x + dx, y + dy), colour) << what << " at +" << dx << ",+" << dy;
    EXPECT_EQ(image.argb(x - 1, y), Background) << what << " left edge";
    EXPECT_EQ(image.argb(x + 8, y + 7), Background) << what << " right edge";
    EXPECT_EQ(image.argb(x, y - 1), Background) << what << " top edge";
    EXPECT_EQ(image.argb(x + 7, y + 8), Background) << what << " bottom edge";
}

TEST_F(SpriteBatchTest, SourceCellsLandUprightAndInPlace) {
    const qtest::Image image = frame([&] {
        cell({10, 10}, {0, 0, 2, 2});
        cell({30, 10}, {2, 0, 4, 2});
        cell({50, 10}, {0, 2, 2, 4});
        // Whole sheet four times enlarged: 16 x 16 with its cells where the picture has them.
        batch->drawTransformed(sheet.get(), {100, 50}, nullptr, White, 0.0f, {4, 4}, {0, 0});
    });
    expectBlock(image, 10, 10, Red, "red cell");
    expectBlock(image, 30, 10, Green, "green cell");
    expectBlock(image, 50, 10, Blue, "blue cell");
    EXPECT_EQ(image.argb(100, 50), Red);
    EXPECT_EQ(image.argb(115, 50), Green);
    EXPECT_EQ(image.argb(100, 65), Blue);
    EXPECT_EQ(image.argb(115, 65), White);
    EXPECT_EQ(image.argb(99, 50), Background);
    EXPECT_EQ(image.argb(116, 65), Background);
    EXPECT_EQ(image.argb(100, 66), Background);
}

TEST_F(SpriteBatchTest, FlipsMirrorTheSourceInPlace) {
    constexpr auto H = SpriteBatch::FlipHorizontal;
    constexpr auto V = SpriteBatch::FlipVertical;
    const SourceRect topRow{0, 0, 4, 2};
    const SourceRect bottomHalf{0, 2, 4, 4};
    const qtest::Image image = frame([&] {
        batch->draw(sheet.get(), {10, 10, 16, 16}, nullptr, White, {}, 0.0f, 0.0f, H);
        batch->draw(sheet.get(), {40, 10, 16, 16}, nullptr, White, {}, 0.0f, 0.0f, V);
        // The top row of the sheet, mirrored: green first.
        batch->draw(sheet.get(), {70, 10, 16, 8}, &topRow, White, {}, 0.0f, 0.0f, H);
        // The bottom half of the sheet flipped upside down: its last row (all opaque) on top,
        // the row with the clear texel below. The bottom row must not wrap to the sheet's top.
        batch->draw(sheet.get(), {100, 10, 16, 8}, &bottomHalf, White, {}, 0.0f, 0.0f, V);
        // drawTransformed mirrors the origin with the flip: a flipped sprite with its origin at
        // the top-left corner lies left of its position.
        batch->drawTransformed(sheet.get(), {150, 10}, &topRow, White, 0.0f, {4, 4}, {0, 0}, H);
    });
    EXPECT_EQ(image.argb(10, 10), Green);
    EXPECT_EQ(image.argb(25, 10), Red);
    EXPECT_EQ(image.argb(10, 25), White);
    EXPECT_EQ(image.argb(10, 18), Background) << "clear texel, mirrored to the left";
    EXPECT_EQ(image.argb(14, 18), White);

    EXPECT_EQ(image.argb(40, 10), Blue);
    EXPECT_EQ(image.argb(55, 10), White);
    EXPECT_EQ(image.argb(40, 25), Red);

    EXPECT_EQ(image.argb(70, 10), Green);
    EXPECT_EQ(image.argb(85, 17), Red);

    for (int x = 100; x < 116; ++x) {
        EXPECT_NE(image.argb(x, 10), Red) << "wrapped to the top of the sheet at x " << x;
        EXPECT_NE(image.argb(x, 10), Green) << "wrapped to the top of the sheet at x " << x;
    }
    EXPECT_EQ(image.argb(100, 10), Blue);
    EXPECT_EQ(image.argb(112, 10), White);
    EXPECT_EQ(image.argb(112, 13), White) << "the opaque row on top";
    EXPECT_EQ(image.argb(112, 14), Background) << "the clear texel's row below";
    EXPECT_EQ(image.argb(108, 14), White);
    EXPECT_EQ(image.argb(100, 17), Blue);
    EXPECT_EQ(image.argb(113, 9), Background);

    EXPECT_EQ(image.argb(134, 10), Green);
    EXPECT_EQ(image.argb(149, 10), Red);
    EXPECT_EQ(image.argb(150, 10), Background);
}

TEST_F(SpriteBatchTest, ClearTexelsAreDiscardedAndClearColoursNeverQueued) {
    const qtest::Image image = frame([&] {
        cell({10, 10}, {2, 2, 4, 4});
        batch->draw(sheet.get(), {50, 10, 8, 8}, nullptr, 0x00FFFFFF);
        batch->draw(sheet.get(), {60, 10, 0, 8}, nullptr, White);
        batch->draw(sheet.get(), {70, 10, 8, 0}, nullptr, White);
        EXPECT_EQ(batch->queued(), 1u);
    });
    // The clear texel (3, 2) of the sheet covers (14..17, 10..13) enlarged.
    EXPECT_EQ(image.argb(14, 10), Background);
    EXPECT_EQ(image.argb(17, 13), Background);
    EXPECT_EQ(image.argb(13, 10), White);
    EXPECT_EQ(image.argb(14, 14), White);
    EXPECT_EQ(image.count(White), 64 - 16);
}

TEST_F(SpriteBatchTest, VertexColourMultipliesInArgbOrder) {
    const qtest::Image image = frame([&] {
        cell({10, 10}, {2, 2, 3, 3}, 0, 0xFF336699);
        cell({30, 10}, {0, 0, 1, 1}, 0, 0xFF80FF00); // red texel: only the red channel stays
        // The flash amount in the fourth position component lifts the colour.
        const SourceRect white{2, 2, 3, 3};
        batch->draw(sheet.get(), {50, 10, 4, 4}, &white, 0xFF000000, {}, 0.0f, 1.0f);
    });
    EXPECT_EQ(image.argb(10, 10), 0xFF336699u);
    EXPECT_EQ(image.argb(30, 10), 0xFF800000u);
    const std::uint32_t flash = image.argb(50, 10);
    EXPECT_NEAR(static_cast<int>((flash >> 16) & 0xFF), 51, 1);
    EXPECT_NEAR(static_cast<int>((flash >> 8) & 0xFF), 77, 1);
    EXPECT_NEAR(static_cast<int>(flash & 0xFF), 128, 1);
}

TEST_F(SpriteBatchTest, RunsLongerThanTheBuffersAreDrawnInChunks) {
    // 5000 one-pixel sprites of one texture, each on its own pixel.
    const qtest::Image image = frame([&] {
        const SourceRect white{2, 3, 3, 4};
        for (int i = 0; i < 5000; ++i)
            batch->drawAt(sheet.get(), {static_cast<float>(i % 400), static_cast<float>(i / 400)},
                          white, White);
    });
    EXPECT_EQ(batch->lastDrawCalls(), 3u);
    EXPECT_EQ(image.count(White), 5000);
    EXPECT_EQ(image.argb(4999 % 400, 4999 / 400), White);
    EXPECT_EQ(image.argb(5000 % 400, 5000 / 400), Background);
}

TEST_F(SpriteBatchTest, TextureRunsSplitAtEachChangeOfTexture) {
    auto other = qtest::makeTexture(1, 1, {Green});
    const SourceRect one{0, 0, 1, 1};
    struct Case {
        SpriteBatch::SortMode sort;
        std::uint32_t drawCalls;
    };
    for (const Case c : {Case{SpriteBatch::None, 4}, Case{SpriteBatch::Texture, 2}}) {
        frame(
            [&] {
                batch->drawAt(sheet.get(), {0, 0}, one, White);
                batch->drawAt(other.get(), {1, 0}, one, White);
                batch->drawAt(sheet.get(), {2, 0}, one, White);
                batch->drawAt(other.get(), {3, 0}, one, White);
            },
            c.sort);
        EXPECT_EQ(batch->lastDrawCalls(), c.drawCalls) << "sort mode " << c.sort;
        EXPECT_EQ(batch->queued(), 0u);
    }
}

TEST_F(SpriteBatchTest, DepthSortIsStable) {
    struct Case {
        SpriteBatch::SortMode sort;
        std::uint32_t onTop;
    };
    // Drawn in order at the same place: red (depth 1), green (depth 5), blue and white (both 3).
    // Greater depth is drawn first under DepthDescending, so lower depths end on top; equal
    // depths keep their order.
    const Case cases[] = {
        {SpriteBatch::None, White},
        {SpriteBatch::DepthDescending, Red},
        {SpriteBatch::DepthAscending, Green},
        {static_cast<SpriteBatch::SortMode>(7), White},
    };
    for (const Case& c : cases) {
        const qtest::Image image = frame(
            [&] {
                cell({10, 10}, {0, 0, 2, 2}, 0, White, 1.0f);
                cell({10, 10}, {2, 0, 4, 2}, 0, White, 5.0f);
                cell({10, 10}, {0, 2, 2, 4}, 0, White, 3.0f);
                cell({10, 10}, {2, 3, 4, 4}, 0, White, 3.0f);
            },
            c.sort);
        EXPECT_EQ(image.argb(12, 12), c.onTop) << "sort mode " << c.sort;
    }
    // Stability with equal depths: the later of two equal items stays later.
    const qtest::Image equal = frame(
        [&] {
            cell({10, 10}, {2, 3, 4, 4}, 0, White, 3.0f);
            cell({10, 10}, {0, 2, 2, 4}, 0, White, 3.0f);
        },
        SpriteBatch::DepthDescending);
    EXPECT_EQ(equal.argb(12, 12), Blue);
}

TEST_F(SpriteBatchTest, MissingOrEmptyTexturesAreSkippedWithOneLogLine) {
    Texture2D empty(0, 0);
    const qtest::Image image = frame([&] {
        batch->draw(nullptr, {10, 10, 8, 8}, nullptr, White);
        batch->drawTransformed(nullptr, {10, 10}, nullptr, White, 0.0f, {1, 1}, {0, 0});
        const SourceRect corner{0, 0, 2, 2};
        batch->draw(&empty, {10, 10, 8, 8}, &corner, White);
        cell({30, 10}, {2, 2, 3, 3});
        EXPECT_EQ(batch->queued(), 1u);
    });
    EXPECT_EQ(logCount("skipped"), 1);
    EXPECT_EQ(image.argb(10, 10), Background);
    EXPECT_EQ(image.argb(30, 10), White);
}

TEST_F(SpriteBatchTest, BeginResetsTheTransformAndEffectsReplaceTheDefaultShader) {
    batch->begin(SpriteBatch::None);
    batch->setTransform(screenMatrix());
    batch->end();
    batch->begin(SpriteBatch::None);
    EXPECT_EQ(batch->transform, glm::mat4(1.0f));
    batch->end();

    // The world shader as the game's world pass applies it.
    qel::ContentManager content;
    auto basic = content.get<Shader>("shaders/basic.glsl",
                                     [](Shader& s) { SpriteBatch::bindAttributes(s); });
    ASSERT_TRUE(basic);
    int effectCalls = 0;
    // A camera centred on (1000, 500): the view's top-left corner is world (800, 388).
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(-800.0f, -388.0f, 0.0f));
    const qtest::Image image = frame(
        [&] {
            cell({810, 398}, {0, 0, 2, 2});
        },
        SpriteBatch::DepthDescending,
        [&] {
            ++effectCalls;
            basic->apply();
            const glm::mat4 projection = screenMatrix() * view;
            glUniformMatrix4fv(basic->getUniformLocation("Projection"), 1, GL_FALSE,
                               glm::value_ptr(projection));
            glUniform1i(basic->getUniformLocation("Tex"), 0);
        });
    EXPECT_EQ(effectCalls, 1);
    expectBlock(image, 10, 10, Red, "through the world shader");
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(static_cast<GLuint>(program), basic->program);
    EXPECT_FALSE(batch->begun);
    EXPECT_FALSE(batch->applyEffect) << "the effect is dropped at end";
}

TEST_F(SpriteBatchTest, DitherShowsTheThresholdShareOfThePicture) {
    qel::ContentManager content;
    auto dither = content.get<Shader>("shaders/dither.glsl",
                                      [](Shader& s) { SpriteBatch::bindAttributes(s); });
    ASSERT_TRUE(dither);
    auto white = qtest::makeTexture(16, 16, std::vector<std::uint32_t>(256, White));
    struct Case {
        float threshold;
        float fade;
        int shown; // of 256 pixels
    };
    // A uniform picture: the 4x4 pattern decides alone whatever the fade, and shows exactly
    // the threshold's share of each 4x4 cell.
    for (const Case c : {Case{0.0f, 0.5f, 0}, Case{0.5f, 0.0f, 128}, Case{0.25f, 0.0f, 64},
                         Case{1.0f, 0.25f, 256}, Case{1.0f, 1.0f, 256}}) {
        const qtest::Image image = frame(
            [&] {
                batch->drawAt(white.get(), {0, 0}, {0, 0, 16, 16}, 0xFF336699);
            },
            SpriteBatch::None,
            [&] {
                dither->apply();
                dither->setUniformMatrix("Projection", glm::value_ptr(screenMatrix()));
                dither->setUniform("Tex", 0);
                dither->setUniform("Threshold", c.threshold);
                dither->setUniform("Fade", c.fade);
            });
        EXPECT_EQ(image.count(0xFF336699), c.shown)
            << "threshold " << c.threshold << " fade " << c.fade;
        EXPECT_EQ(image.count(Background), 400 * 224 - c.shown);
    }
}

// Text -------------------------------------------------------------------------------------

class SpriteBatchTextTest : public SpriteBatchTest {
protected:
    void SetUp() override {
        SpriteBatchTest::SetUp();
        font.lineHeight = 10;
        font.base = 8;
        // Glyphs are cells of the sheet; 'A' is 2 wide with advance 3, 'B' has offsets.
        font.glyphs = {
            glyph(' ', 0, 0, 0, 0, 0, 0, 2),  //
            glyph('A', 0, 0, 2, 2, 0, 0, 3),  //
            glyph('B', 2, 0, 4, 2, 1, -2, 4), //
            glyph(0xE9, 0, 2, 2, 4, 0, 0, 3), // e acute
        };
        font.sortGlyphs();
        font.fallbackGlyph = glyph('?', 2, 2, 4, 4, 0, 0, 5);
        font.bakedTexture = qtest::makeTexture(4, 4, std::vector<std::uint32_t>(16, White));
    }

    static qel::Font::Glyph glyph(std::uint32_t id, int x1, int y1, int x2, int y2, int xoffset,
                                  int yoffset, int xadvance) {
        qel::Font::Glyph g;
        g.id = id;
        g.x1 = static_cast<std::uint16_t>(x1);
        g.y1 = static_cast<std::uint16_t>(y1);
        g.x2 = static_cast<std::uint16_t>(x2);
        g.y2 = static_cast<std::uint16_t>(y2);
        g.xoffset = static_cast<std::int16_t>(xoffset);
        g.yoffset = static_cast<std::int16_t>(yoffset);
        g.xadvance = static_cast<std::int16_t>(xadvance);
        return g;
    }

    using Quads = std::vector<std::tuple<float, float, std::uint32_t>>;

    // The queued quads (position and colour), then the queue is dropped.
    Quads take() {
        Quads quads;
        for (std::uint32_t i = 0; i < batch->itemCount; ++i)
            quads.emplace_back(batch->items[i].x, batch->items[i].y, batch->items[i].color);
        batch->itemCount = 0;
        return quads;
    }

    qel::Font font;
};

TEST_F(SpriteBatchTextTest, GlyphsFollowThePenWithOffsetsAndLineBreaks) {
    const std::string text = "AB\r\nA~";
    batch->drawString(font, {10.7f, 20.0f}, text.data(), static_cast<std::uint32_t>(text.size()),
                      White);
    // A at floor(10.7); B one advance on, moved by its offsets; the line break returns to the
    // position's x one line lower; '~' has no glyph and draws the fallback.
    EXPECT_EQ(take(),
              (Quads{{10, 20, White}, {14, 18, White}, {10.0f, 30, White}, {13.0f, 30, White}}));

    const std::string accented = "\xC3\xA9"
                                 "A";
    batch->drawString(font, {0, 0}, accented.data(), 2 + 1, White);
    EXPECT_EQ(take(), (Quads{{0, 0, White}, {3, 0, White}}));

    // An invalid sequence ends the text: nothing after it is drawn.
    const std::string broken = "A\xFF"
                               "A";
    batch->drawString(font, {0, 0}, broken.data(), 3, White);
    EXPECT_EQ(take().size(), 1u);
}

TEST_F(SpriteBatchTextTest, AlignmentMovesTheWholeBlock) {
    // "AA\nA": the widest line measures 3 + 2 = 5, two lines measure 20 high.
    const std::string text = "AA\nA";
    const auto n = static_cast<std::uint32_t>(text.size());
    struct Case {
        HorizontalAlign h;
        VerticalAlign v;
        float dx, dy;
    };
    for (const Case c : {Case{HorizontalAlign::Left, VerticalAlign::Top, 0, 0},
                         Case{HorizontalAlign::Center, VerticalAlign::Middle, -2, -10},
                         Case{HorizontalAlign::Right, VerticalAlign::Bottom, -5, -20},
                         Case{HorizontalAlign::Left, VerticalAlign::Baseline, 0, -8}}) {
        batch->drawString(font, {100, 100}, text.data(), n, White, c.h, c.v);
        EXPECT_EQ(take(), (Quads{{100 + c.dx, 100 + c.dy, White},
                                 {103 + c.dx, 100 + c.dy, White},
                                 {100 + c.dx, 110 + c.dy, White}}))
            << "align " << int(c.h) << "/" << int(c.v);
    }
}

TEST_F(SpriteBatchTextTest, ColourCodesSwitchTheColourAndAreNotDrawn) {
    struct Case {
        const char* text;
        std::uint32_t shadow;
        Quads quads;
    };
    const Case cases[] = {
        {"[FF0000]A[00ff00]A", 0, {{0, 0, 0xFFFF0000}, {3, 0, 0xFF00FF00}}},
        {"[80112233]A", 0, {{0, 0, 0x80112233}}},
        // A shadow goes first, one pixel right and down; codes do not touch its colour.
        {"A[0000FF]A",
         0xFF000000,
         {{1, 1, 0xFF000000}, {0, 0, White}, {4, 1, 0xFF000000}, {3, 0, 0xFF0000FF}}},
        // Any other byte counts as the digit 0.
        {"[00x0FF]A", 0, {{0, 0, 0xFF0000FF}}},
        // The lead byte of a multi-byte character ends the code and is drawn.
        {"[00FF00\xC3\xA9", 0, {{0, 0, 0xFF00FF00}}},
        // Three digits leave the alpha byte 0: nothing after the code is queued.
        {"[F00]A", 0, {}},
        // An unfinished code at the end draws nothing.
        {"A[FF", 0, {{0, 0, White}}},
    };
    for (const Case& c : cases) {
        batch->drawColoredString(font, {0, 0}, c.text, static_cast<std::uint32_t>(strlen(c.text)),
                                 White, c.shadow);
        EXPECT_EQ(take(), c.quads) << c.text;
    }
    // Plain strings draw brackets as text.
    batch->drawString(font, {0, 0}, "[A]", 3, White);
    EXPECT_EQ(take().size(), 3u);
}

TEST_F(SpriteBatchTextTest, GlyphTokensCallBackAndMoveThePen) {
    std::vector<std::string> names;
    const SpriteBatch::TokenFn onToken = [&](SpriteBatch&, std::string_view name, glm::vec2& pen) {
        names.emplace_back(name);
        pen.x += 19;
    };
    const std::string text = "A%{jump}A%{}%A%{open";
    batch->drawStringWithGlyphs(font, {0, 50}, text.data(), static_cast<std::uint32_t>(text.size()),
                                onToken, White, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"jump", "", "open"}));
    // '%' not followed by '{' is text (no glyph: the fallback, advance 5).
    EXPECT_EQ(take(), (Quads{{0, 50, White}, {22, 50, White}, {44, 50, White}, {49, 50, White}}));

    // Two line breaks: the text starts one line height above the position.
    const std::string lines = "A\nA\nA";
    batch->drawStringWithGlyphs(font, {5, 50}, lines.data(), 5, nullptr, White, 0xFF000000);
    const Quads expected{{6, 41, 0xFF000000}, {5, 40, White},      {6, 51, 0xFF000000},
                         {5, 50, White},      {6, 61, 0xFF000000}, {5, 60, White}};
    EXPECT_EQ(take(), expected);
}

TEST_F(SpriteBatchTextTest, TextReachesTheTarget) {
    const qtest::Image image = frame([&] {
        batch->drawColoredString(font, {10, 10}, "[00FF00]AB", 10, White, 0);
    });
    // 'A' is a 2 x 2 glyph at (10, 10); 'B' at (14, 8).
    EXPECT_EQ(image.argb(10, 10), Green);
    EXPECT_EQ(image.argb(11, 11), Green);
    EXPECT_EQ(image.argb(12, 10), Background);
    EXPECT_EQ(image.argb(14, 8), Green);
    EXPECT_EQ(image.count(Green), 8);
}

} // namespace
