// OpenGL 2D textures and off-screen render targets.
#pragma once

#include "engine/content.h"

#include <GL/glew.h>
#include <physfs.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel::gfx {

// One OpenGL texture name; released by the destructor.
class Texture {
public:
    Texture() = default;
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Makes the texture current on the given texture unit (and leaves it bound there).
    virtual void bind(int unit) const = 0;

    GLuint id = 0;         // GL texture name, 0 = none
    std::int32_t kind = 1; // texture kind tag; 1 for every texture made so far
};

// A 2D RGBA texture. Parameter changes and uploads keep the caller's GL_TEXTURE_2D binding once
// construction is over, so loaders may touch a texture in the middle of someone else's drawing.
class Texture2D : public Texture {
public:
    // Storage of width x height without contents, clamped to the edge, no mipmaps. The new
    // texture is left bound to GL_TEXTURE_2D.
    Texture2D(int width, int height, GLenum internalFormat = GL_RGBA, GLenum minFilter = GL_LINEAR,
              GLenum magFilter = GL_LINEAR);

    void bind(int unit) const override;

    void setFilter(GLenum minFilter, GLenum magFilter);
    void setWrap(GLenum mode);
    // Any other integer parameter (for example a swizzle), with the same binding rule.
    void setParameter(GLenum name, GLint value);
    void setParameters(GLenum name, const GLint* values);

    // Replaces the whole image: width x height texels of the given format and type, first row in
    // memory = bottom row of the picture. Rows are taken tightly packed.
    void upload(const void* pixels, GLenum format = GL_RGBA, GLenum type = GL_UNSIGNED_BYTE);

    // Copies the image back (RGBA8, bottom row first); for tests and screenshots.
    std::vector<std::uint8_t> readPixels() const;

    bool ready = false; // true once construction is over
    int width = 0;
    int height = 0;
    GLenum internalFormat = GL_RGBA;
};

// A framebuffer with its own colour textures, attached in order as GL_COLOR_ATTACHMENT0, 1, ...
class RenderTarget2D {
public:
    // One colour texture of width x height (RGBA, linear filters). The caller's framebuffer
    // binding is kept.
    RenderTarget2D(int width, int height);
    virtual ~RenderTarget2D();
    RenderTarget2D(const RenderTarget2D&) = delete;
    RenderTarget2D& operator=(const RenderTarget2D&) = delete;

    // True when GL reports the framebuffer complete.
    bool complete() const;
    Texture2D* colorTexture(std::size_t index = 0) const {
        return index < colorTextures.size() ? colorTextures[index].get() : nullptr;
    }

    GLuint framebuffer = 0;
    std::vector<std::unique_ptr<Texture2D>> colorTextures;
};

} // namespace qel::gfx

namespace qel {
// Decodes a PNG into a new texture (first row in memory = bottom row of the picture). Null, with
// a log line, when the file cannot be read or is not a picture stb_image can decode.
template <>
std::unique_ptr<gfx::Texture2D>
loadAsset<gfx::Texture2D>(ContentManager& manager, const std::string& path, PHYSFS_File* file);
} // namespace qel
