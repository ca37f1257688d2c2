/*
 * Checks textures and render targets by reading state and pixels back from GL, so it needs a
 * current GL context. The shared state is the GL binding: a newly constructed Texture2D stays
 * bound, while later changes, loading through the content manager and building a render target
 * must leave the caller's binding as it was. Small pictures encoded in memory pin down row order
 * and channel values. Damaged pictures must give an entry without content and one log line naming
 * the file.
 */
#include "engine/content.h"
#include "engine/gfx/texture.h"
#include "tests/support/gl_fixture.h"

#include <GL/glew.h>

#include <functional>

namespace {

using qel::gfx::RenderTarget2D;
using qel::gfx::Texture2D;

GLuint boundTexture() {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return static_cast<GLuint>(bound);
}

// GL reads parameters from the bound texture, so the binding in force is saved and put back.
// Checks of boundTexture() can therefore stand before or after this call.
GLint parameterOf(const Texture2D& texture, GLenum name) {
    GLint saved = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved));
    return value;
}

class TextureTest : public qtest::GlTest {};

TEST_F(TextureTest, NewTextureHasItsSizeNoMipmapsClampAndStaysBound) {
    // Width and height differ, and so do the two filters, so swapped arguments would show.
    Texture2D texture(5, 3, GL_RGBA, GL_LINEAR, GL_NEAREST);
    EXPECT_NE(texture.id, 0u);
    EXPECT_TRUE(texture.ready);
    EXPECT_EQ(boundTexture(), texture.id);
    EXPECT_EQ(texture.width, 5);
    EXPECT_EQ(texture.height, 3);
    // GL's default maximum level is 1000; with 0 the single level is a complete texture under a
    // mipmap filter too.
    EXPECT_EQ(parameterOf(texture, GL_TEXTURE_MAX_LEVEL), 0);
    EXPECT_EQ(parameterOf(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameterOf(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameterOf(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(parameterOf(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
}

TEST_F(TextureTest, ChangesKeepTheCallersBinding) {
    Texture2D changed(4, 4);
    Texture2D other(4, 4);
    const std::vector<std::uint32_t> pixels(16, 0xFF00FF00);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"setFilter", [&] { changed.setFilter(GL_NEAREST, GL_NEAREST); }},
        {"setWrap", [&] { changed.setWrap(GL_REPEAT); }},
        {"setParameter", [&] { changed.setParameter(GL_TEXTURE_SWIZZLE_R, GL_GREEN); }},
        {"upload", [&] { changed.upload(pixels.data()); }},
    };
    for (const auto& [what, change] : changes) {
        // Another texture is bound before each change, so a change that leaves its own texture
        // bound fails under its own name. The changes add up on one texture and are checked after
        // the loop.
        other.bind(0);
        change();
        EXPECT_EQ(boundTexture(), other.id) << what;
    }
    EXPECT_EQ(parameterOf(changed, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameterOf(changed, GL_TEXTURE_WRAP_T), GL_REPEAT);
    // Red still reads 00 although the swizzle set above makes sampling take red from green: the
    // stored texels are compared.
    EXPECT_EQ(qtest::readTexture(changed).argb(3, 3), 0xFF00FF00u);
}

TEST_F(TextureTest, PngLoadsUpsideDownWithItsSize) {
    // 3 x 2 picture: the top-left pixel is red, the bottom-right one half-transparent blue.
    const std::vector<std::uint32_t> picture = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                                0xFFFFFFFF, 0x00000000, 0x800000FF};
    putFile("picture.png", qtest::encodePng(3, 2, picture));
    qel::ContentManager content;
    const GLuint before = boundTexture();
    auto texture = content.get<Texture2D>("picture.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, 3);
    EXPECT_EQ(texture->height, 2);
    EXPECT_EQ(boundTexture(), before) << "loading keeps the caller's binding";

    // Rows in GL memory are bottom first: the picture's top row is the last one.
    const std::vector<std::uint8_t> raw = texture->readPixels();
    ASSERT_EQ(raw.size(), 3u * 2u * 4u);
    const std::uint8_t topLeftInLastRow[4] = {0xFF, 0x00, 0x00, 0xFF};
    // A row is 3 * 4 = 12 bytes, so byte 12 begins the second and last row.
    EXPECT_TRUE(std::equal(topLeftInLastRow, topLeftInLastRow + 4, raw.begin() + 12));
    // Colours are stored as the file holds them: no premultiplying.
    const std::uint8_t halfBlueFirst[4] = {0x00, 0x00, 0xFF, 0x80};
    // Byte 8 is the third pixel of the first row, the picture's bottom right. Premultiplied by its
    // alpha, blue would be 0x80 instead of 0xFF.
    EXPECT_TRUE(std::equal(halfBlueFirst, halfBlueFirst + 4, raw.begin() + 8));
    EXPECT_EQ(qtest::readTexture(*texture).rgba.size(), raw.size());
    // Here row 0 is the picture's top row, unlike in readPixels().
    EXPECT_EQ(qtest::readTexture(*texture).argb(0, 0), 0xFFFF0000u);
}

TEST_F(TextureTest, DamagedPngGivesNoTextureAndALogLine) {
    const std::string good = qtest::encodePng(4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF));
    const std::pair<const char*, std::string> files[] = {
        {"garbage.png", "this is not a picture at all"},
        {"truncated.png", good.substr(0, good.size() / 2)},
        {"header-only.png", good.substr(0, 8)},
        {"empty.png", ""},
    };
    qel::ContentManager content;
    for (const auto& [name, bytes] : files) {
        putFile(name, bytes);
        // The log is emptied for each file so that the count below covers one load.
        clearLog();
        auto texture = content.get<Texture2D>(name);
        EXPECT_FALSE(texture) << name;
        EXPECT_FALSE(texture.empty()) << name << ": the entry exists without content";
        EXPECT_EQ(logCount(name), 1) << name;
    }
}

TEST_F(TextureTest, RenderTargetIsCompleteAndKeepsTheFramebufferBinding) {
    // A framebuffer other than 0 is bound first; a constructor that merely went back to 0 would be
    // caught.
    RenderTarget2D outer(8, 8);
    glBindFramebuffer(GL_FRAMEBUFFER, outer.framebuffer);
    RenderTarget2D target(400, 224);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), outer.framebuffer);
    EXPECT_TRUE(target.complete());
    ASSERT_EQ(target.colorTextures.size(), 1u);
    EXPECT_EQ(target.colorTexture()->width, 400);
    EXPECT_EQ(target.colorTexture()->height, 224);
    EXPECT_EQ(target.colorTexture(1), nullptr);

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glClearColor(24 / 255.0f, 20 / 255.0f, 20 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const qtest::Image image = qtest::readTarget(target);
    // 24 is 0x18 and 20 is 0x14, so the clear colour reads back as 0xFF181414 in each of the 89600
    // pixels.
    EXPECT_EQ(image.count(0xFF181414), 400 * 224);
}

} // namespace
