// Test support for code that needs OpenGL: a hidden SDL window with a GL 3.2 core context (made
// once per test program), PhysicsFS as FsTest sets it up, and read-backs of render targets.
#pragma once

#include "tests/support/fs_fixture.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel::gfx {
class RenderTarget2D;
class Texture2D;
} // namespace qel::gfx

namespace qtest {

// RGBA8 pixels with the top row first, as a picture is read.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at (x, y), y down from the top, as an ARGB word (0xAARRGGBB).
    std::uint32_t argb(int x, int y) const;
    // How many pixels equal the ARGB word.
    int count(std::uint32_t argb) const;
};

// Reads a texture back (GL keeps rows bottom first; the image has the top row first).
Image readTexture(const qel::gfx::Texture2D& texture);
// Reads the first colour texture of a render target.
Image readTarget(const qel::gfx::RenderTarget2D& target);

// Makes a texture of w x h from ARGB words given top row first, as a picture is drawn.
std::unique_ptr<qel::gfx::Texture2D> makeTexture(int width, int height,
                                                 const std::vector<std::uint32_t>& argbTopDown);

// Encodes ARGB words (top row first) as a PNG file's bytes.
std::string encodePng(int width, int height, const std::vector<std::uint32_t>& argbTopDown);

class GlTest : public FsTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Empties the kept log lines, so a test can count the lines it causes.
    static void clearLog();
    static int logCount(const std::string& needle);

    static SDL_Window* window;
    static SDL_GLContext context;
};

} // namespace qtest
