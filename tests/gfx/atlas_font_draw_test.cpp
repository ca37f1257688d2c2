// The generated atlas and font loaded through the content manager and drawn by the sprite batch:
// read-backs compared with the pixels of the generated sheet and font page.
#include "engine/content.h"
#include "engine/file_io.h"
#include "engine/gfx/atlas.h"
#include "engine/gfx/font.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/gfx/texture.h"
#include "tests/support/gl_fixture.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qel::Atlas;
using qel::Font;
using qel::gfx::HorizontalAlign;
using qel::gfx::RenderTarget2D;
using qel::gfx::SpriteBatch;

constexpr std::uint32_t Background = 0xFF181414;

// A picture of the content tree, decoded top row first as ARGB words.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t at(int x, int y) const {
        return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
    }
};

Picture decode(const std::string& path) {
    Picture p;
    const auto bytes = qel::readFile(path);
    if (!bytes)
        return p;
    stbi_set_flip_vertically_on_load(0);
    int n = 0;
    unsigned char* rgba = stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()),
                                                &p.width, &p.height, &n, 4);
    if (!rgba)
        return p;
    p.argb.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    for (std::size_t i = 0; i < p.argb.size(); ++i)
        p.argb[i] = (std::uint32_t{rgba[i * 4 + 3]} << 24) | (std::uint32_t{rgba[i * 4]} << 16) |
                    (std::uint32_t{rgba[i * 4 + 1]} << 8) | rgba[i * 4 + 2];
    stbi_image_free(rgba);
    return p;
}

class AtlasFontDraw : public qtest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        manager = std::make_unique<qel::ContentManager>();
        target = std::make_unique<RenderTarget2D>(400, 224);
        batch = std::make_unique<SpriteBatch>();
    }
    void TearDown() override {
        batch.reset();
        target.reset();
        manager.reset();
        GlTest::TearDown();
    }

    // One pass into the 400 x 224 target, y down, blending off, read back top row first.
    qtest::Image frame(const std::function<void()>& draws) {
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        glViewport(0, 0, 400, 224);
        glDisable(GL_BLEND);
        glClearColor(24 / 255.0f, 20 / 255.0f, 20 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        batch->begin(SpriteBatch::None);
        batch->setTransform(glm::ortho(0.0f, 400.0f, 224.0f, 0.0f, -1.0f, 1.0f));
        draws();
        batch->end();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return qtest::readTarget(*target);
    }

    std::unique_ptr<qel::ContentManager> manager;
    std::unique_ptr<RenderTarget2D> target;
    std::unique_ptr<SpriteBatch> batch;
};

TEST_F(AtlasFontDraw, TextLandsWhereTheGlyphMetricsPutIt) {
    auto font = manager->get<Font>("font/jackey.fnt");
    ASSERT_TRUE(font);
    ASSERT_EQ(font->pages.size(), 1u);
    ASSERT_TRUE(font->pages[0].texture);
    const Picture page = decode("font/" + font->pages[0].fileName);
    ASSERT_GT(page.width, 0);

    // The expected picture: each glyph's ink copied at the pen plus its offsets, in white.
    const std::string text = "Hi? \xC3\x84g";
    std::vector<std::uint32_t> expected(400 * 224, Background);
    const int x0 = 10, y0 = 20;
    int pen = x0;
    std::uint32_t state = qel::Utf8Accept, cp = 0;
    for (unsigned char byte : text) {
        if (qel::utf8Decode(state, cp, byte) != qel::Utf8Accept)
            continue;
        const Font::Glyph* g = font->getGlyph(cp);
        ASSERT_NE(g, nullptr) << cp;
        for (int y = g->y1; y < g->y2; ++y)
            for (int x = g->x1; x < g->x2; ++x)
                if (page.at(x, y) >> 24)
                    expected[static_cast<std::size_t>(y0 + g->yoffset + y - g->y1) * 400 +
                             static_cast<std::size_t>(pen + g->xoffset + x - g->x1)] = 0xFFFFFFFF;
        pen += g->xadvance;
    }
    const qtest::Image image = frame([&] {
        batch->drawString(*font, {x0 + 0.4f, y0}, text.data(),
                          static_cast<std::uint32_t>(text.size()), 0xFFFFFFFF);
    });
    int ink = 0, wrong = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            const std::uint32_t want =
                expected[static_cast<std::size_t>(y) * 400 + static_cast<std::size_t>(x)];
            ink += want == 0xFFFFFFFF;
            wrong += image.argb(x, y) != want;
        }
    EXPECT_GT(ink, 40);
    EXPECT_EQ(wrong, 0);
}

TEST_F(AtlasFontDraw, CentredTextIsCentredOnItsMeasure) {
    auto font = manager->get<Font>("font/jackey.fnt");
    ASSERT_TRUE(font);
    const std::string text = "PRESS START";
    const Font::Size size =
        font->measureString(text.data(), static_cast<std::uint32_t>(text.size()));
    const qtest::Image image = frame([&] {
        batch->drawString(*font, {200, 100}, text.data(), static_cast<std::uint32_t>(text.size()),
                          0xFFFFFFFF, HorizontalAlign::Center);
    });
    int left = 400, right = -1;
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 400; ++x)
            if (image.argb(x, y) == 0xFFFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The measure ends at the last glyph's ink, so the ink spans exactly the measured width.
    EXPECT_EQ(left, 200 - size.width / 2 + font->getGlyph('P')->xoffset);
    EXPECT_EQ(right + 1, 200 - size.width / 2 + size.width);
}

TEST_F(AtlasFontDraw, AtlasFramesDrawFromTheGeneratedSheetAndLeftIsTheMirror) {
    auto atlas = manager->get<Atlas>("sprites/sprites.atlas");
    ASSERT_TRUE(atlas);
    ASSERT_TRUE(atlas->texture);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, atlas->texture->id);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    const Picture sheet = decode("sprites/" + atlas->textureName);
    ASSERT_GT(sheet.width, 0);

    const Atlas::Frame& right = atlas->getAnimation("Runner/Right/Run")->frames.at(0);
    const Atlas::Frame& left = atlas->getAnimation("Runner/Left/Run")->frames.at(0);
    const glm::vec2 rightAt{100, 150}, leftAt{250, 150};
    auto drawFrame = [&](const Atlas::Frame& f, glm::vec2 at) {
        const qel::gfx::SourceRect source{f.x1, f.y1, f.x2, f.y2};
        batch->drawTransformed(atlas->texture.get(), at, &source, 0xFFFFFFFF, 0.0f, {1, 1},
                               {static_cast<float>(f.offsetX), static_cast<float>(f.offsetY)},
                               f.extra, 0.0f);
    };
    const qtest::Image image = frame([&] {
        drawFrame(right, rightAt);
        drawFrame(left, leftAt);
    });

    const int w = right.x2 - right.x1, h = right.y2 - right.y1;
    int wrong = 0, drawn = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t texel = sheet.at(right.x1 + x, right.y1 + y);
            const std::uint32_t want = (texel >> 24) ? texel : Background;
            drawn += (texel >> 24) != 0;
            // Right: the picture as it is, its pivot on the position.
            wrong += image.argb(static_cast<int>(rightAt.x) - right.offsetX + x,
                                static_cast<int>(rightAt.y) - right.offsetY + y) != want;
            // Left: the same picture mirrored about the pivot.
            wrong += image.argb(static_cast<int>(leftAt.x) + right.offsetX - 1 - x,
                                static_cast<int>(leftAt.y) - right.offsetY + y) != want;
        }
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(wrong, 0);

    // On both sides the "EnemyHit" box still covers the drawn body: its middle shows the figure.
    for (const auto& [f, at] : {std::pair{&right, rightAt}, std::pair{&left, leftAt}}) {
        const Atlas::Hitbox* box = f->findHitbox("EnemyHit", Atlas::Hitbox::Rectangle);
        ASSERT_NE(box, nullptr);
        const int cx = static_cast<int>(at.x) + (box->values[0] + box->values[2]) / 2;
        const int cy = static_cast<int>(at.y) + (box->values[1] + box->values[3]) / 2;
        EXPECT_NE(image.argb(cx, cy), Background) << (f == &right ? "Right" : "Left");
    }
}

// A TrueType font of the system, or empty when none is installed.
std::vector<std::uint8_t> systemTrueType() {
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}) {
        std::ifstream in(path, std::ios::binary);
        if (in)
            return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return {};
}

// The GPU half of a TrueType font: the coverage goes into a 512 x 512 texture whose every channel
// samples as the coverage, without disturbing the caller's texture binding; text drawn from it is
// grey ink where the glyphs are.
TEST_F(AtlasFontDraw, TrueTypeFontBakesItsCoverageIntoAGreyTexture) {
    const std::vector<std::uint8_t> data = systemTrueType();
    if (data.empty())
        GTEST_SKIP() << "no TrueType font installed";

    Font cpuOnly;
    std::vector<std::uint8_t> coverage;
    ASSERT_TRUE(cpuOnly.bakeTrueType(data.data(), data.size(), coverage));

    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    Font font;
    ASSERT_TRUE(font.loadTrueType(data.data(), data.size()));
    GLint stillBound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &stillBound);
    EXPECT_EQ(static_cast<GLuint>(stillBound), bound);
    glDeleteTextures(1, &bound);

    ASSERT_NE(font.bakedTexture, nullptr);
    EXPECT_EQ(font.bakedTexture->width, 512);
    EXPECT_EQ(font.bakedTexture->height, 512);
    EXPECT_EQ(font.glyphs.size(), cpuOnly.glyphs.size());
    font.sortGlyphs();
    EXPECT_EQ(font.glyphTexture(font.glyphOrFallback('A')), font.bakedTexture.get());

    // The texture holds the coverage exactly, row for row.
    std::vector<std::uint8_t> red(512u * 512u);
    glBindTexture(GL_TEXTURE_2D, font.bakedTexture->id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_TRUE(red == coverage);

    // Drawn white with blending off, ink is grey (every channel the coverage), never red.
    const qtest::Image image = frame([&] {
        batch->drawString(font, {20.0f, 20.0f}, "WAVE", 4, 0xFFFFFFFF);
    });
    int ink = 0, coloured = 0;
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 400; ++x) {
            const std::uint32_t p = image.argb(x, y);
            if (p == Background)
                continue;
            const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            ink += r > 0x80;
            coloured += r != g || g != b;
        }
    EXPECT_GT(ink, 40);
    EXPECT_EQ(coloured, 0);
}

// Without a current context the glyphs are still read, but there is nothing to draw them from;
// data that is no font gives neither.
TEST_F(AtlasFontDraw, TrueTypeFontWithoutAContextOrWithDamagedDataHasNoTexture) {
    const std::vector<std::uint8_t> data = systemTrueType();
    if (data.empty())
        GTEST_SKIP() << "no TrueType font installed";
    ASSERT_EQ(SDL_GL_MakeCurrent(window, nullptr), 0) << SDL_GetError();
    Font noContext;
    const bool loaded = noContext.loadTrueType(data.data(), data.size());
    SDL_GL_MakeCurrent(window, context);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(noContext.glyphs.empty());
    EXPECT_EQ(noContext.bakedTexture, nullptr);

    const std::vector<std::uint8_t> damaged(256, 'x');
    Font broken;
    EXPECT_FALSE(broken.loadTrueType(damaged.data(), damaged.size()));
    EXPECT_EQ(broken.bakedTexture, nullptr);
}

} // namespace
