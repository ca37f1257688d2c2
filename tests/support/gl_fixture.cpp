/*
 * Runs tests on a real OpenGL 3.2 core context behind one hidden window, and moves pictures
 * between test data and textures. The first suite creates the window and context and later suites
 * reuse them; each test then gets its own file system and an emptied log, and ends with a check
 * for a pending GL error. Test pictures are ARGB words with the top row first, while textures take
 * RGBA bytes with the bottom row first. makeTexture and readTexture each turn the rows over, so a
 * round trip keeps the picture upright.
 */
#include "tests/support/gl_fixture.h"

#include "engine/gfx/texture.h"
#include "engine/log.h"

#include <GL/glew.h>
#include <stb_image_write.h>

namespace qtest {

SDL_Window* GlTest::window = nullptr;
SDL_GLContext GlTest::context = nullptr;

std::uint32_t Image::argb(int x, int y) const {
    // Four bytes per pixel, rows without padding: in a picture 10 wide, pixel (2, 1) starts at
    // byte (1 * 10 + 2) * 4 = 48. The coordinates are not range-checked, so callers must stay
    // inside the picture.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                           4;
    return (std::uint32_t{rgba[at + 3]} << 24) | (std::uint32_t{rgba[at]} << 16) |
           (std::uint32_t{rgba[at + 1]} << 8) | std::uint32_t{rgba[at + 2]};
}

int Image::count(std::uint32_t word) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            n += argb(x, y) == word ? 1 : 0;
    return n;
}

Image readTexture(const qel::gfx::Texture2D& texture) {
    Image image;
    image.width = texture.width;
    image.height = texture.height;
    const std::vector<std::uint8_t> bottomUp = texture.readPixels();
    const std::size_t row = static_cast<std::size_t>(texture.width) * 4;
    image.rgba.resize(bottomUp.size());
    // Row y goes to row height - 1 - y; with a height of 3, row 0 of the texture becomes row 2 of
    // the image.
    for (int y = 0; y < texture.height; ++y)
        std::copy_n(
            bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)), row,
            image.rgba.begin() + static_cast<std::ptrdiff_t>(
                                     row * static_cast<std::size_t>(texture.height - 1 - y)));
    return image;
}

Image readTarget(const qel::gfx::RenderTarget2D& target) {
    return readTexture(*target.colorTexture(0));
}

namespace {

// The loops run over width and height, so argb must hold at least width * height words. Output
// rows run top to bottom in memory, and bottomUp only changes which source row fills each.
std::vector<std::uint8_t> toRgba(const std::vector<std::uint32_t>& argb, bool bottomUp, int width,
                                 int height) {
    std::vector<std::uint8_t> out(argb.size() * 4);
    for (int y = 0; y < height; ++y) {
        const int srcRow = bottomUp ? height - 1 - y : y;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c =
                argb[static_cast<std::size_t>(srcRow) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
            std::uint8_t* p = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)) *
                                   4];
            // Shifts rather than a memory copy keep this independent of byte order: 0x80FF4020 is
            // stored as FF, 40, 20, 80.
            p[0] = static_cast<std::uint8_t>(c >> 16);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c);
            p[3] = static_cast<std::uint8_t>(c >> 24);
        }
    }
    return out;
}

// stb frees its buffer once this callback returns, so the bytes have to be copied into the string
// here.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

} // namespace

std::unique_ptr<qel::gfx::Texture2D> makeTexture(int width, int height,
                                                 const std::vector<std::uint32_t>& argbTopDown) {
    auto texture = std::make_unique<qel::gfx::Texture2D>(width, height);
    texture->upload(toRgba(argbTopDown, true, width, height).data());
    return texture;
}

std::string encodePng(int width, int height, const std::vector<std::uint32_t>& argbTopDown) {
    const std::vector<std::uint8_t> rgba = toRgba(argbTopDown, false, width, height);
    std::string png;
    // The last argument is the bytes from one row to the next. If encoding fails the callback is
    // not called and the result stays empty.
    stbi_write_png_to_func(appendBytes, &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

void GlTest::SetUpTestSuite() {
    if (context)
        return;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("qorva-test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 400,
                              224, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    // Must be set before glewInit, so that GLEW also loads entry points a core context does not
    // advertise in the old extension string.
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), GLEW_OK);
    // GLEW may leave a harmless GL_INVALID_ENUM behind on core contexts.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlTest::TearDownTestSuite() {
    // The window and context stay for the whole test program: unloading the GL driver between
    // suites would turn its own leftovers into leak reports without a library to blame.
}

void GlTest::SetUp() {
    // A failure here returns before the folder is made, and GoogleTest then skips the test body.
    ASSERT_NE(context, nullptr) << "no GL 3.2 core context (run under xvfb-run)";
    FsTest::SetUp();
    // Comes after the base setup, so that lines logged while mounting content do not count towards
    // the test.
    clearLog();
}

void GlTest::TearDown() {
    // EXPECT rather than ASSERT, so that the file system teardown below still runs when an error
    // is pending.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    FsTest::TearDown();
}

void GlTest::clearLog() {
    Log* log = Log::instance();
    // history is changed directly here, so the log's mutex has to be held around it.
    SDL_LockMutex(log->mutex);
    log->history.clear();
    SDL_UnlockMutex(log->mutex);
}

// Counts lines, not occurrences: a line holding needle twice adds one.
int GlTest::logCount(const std::string& needle) {
    int n = 0;
    for (const std::string& line : Log::instance()->lines())
        n += line.find(needle) != std::string::npos ? 1 : 0;
    return n;
}

} // namespace qtest
