/*
 * Owns OpenGL texture and framebuffer names and turns image files read through PhysicsFS into
 * textures. A Texture2D gets its storage and parameters while its new name is bound, and the ready
 * flag then moves setParameter and setParameters from writing to the current binding to binding
 * the texture briefly and restoring the old one. RenderTarget2D attaches such a texture to a
 * framebuffer and owns both. The loader reads the file, decodes it with stb_image, compares its
 * size with GL's limit and hands the pixels to upload. A GL context must be current on the calling
 * thread throughout.
 */
#include "engine/gfx/texture.h"

#include "engine/log.h"

#include <stb_image.h>

#include <limits>

namespace qel::gfx {

namespace {

// Binds a texture to GL_TEXTURE_2D for the scope and restores what was bound before.
class KeepBinding {
public:
    // Query and bind both act on the active texture unit, so the unit must not change while the
    // object lives, or the destructor restores the wrong one.
    explicit KeepBinding(GLuint texture) {
        GLint current = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &current);
        saved_ = static_cast<GLuint>(current);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    ~KeepBinding() { glBindTexture(GL_TEXTURE_2D, saved_); }
    KeepBinding(const KeepBinding&) = delete;
    KeepBinding& operator=(const KeepBinding&) = delete;

private:
    GLuint saved_ = 0;
};

} // namespace

Texture::~Texture() {
    if (id != 0)
        glDeleteTextures(1, &id);
}

Texture2D::Texture2D(int width, int height, GLenum internalFormat, GLenum minFilter,
                     GLenum magFilter)
    : width(width), height(height), internalFormat(internalFormat) {
    glGenTextures(1, &id);
    if (id != 0) {
        glBindTexture(GL_TEXTURE_2D, id);
        // With base and maximum level both 0 the single image counts as complete; GL's default
        // maximum of 1000 would make a mipmapping filter expect smaller levels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        setFilter(minFilter, magFilter);
        setWrap(GL_CLAMP_TO_EDGE);
        // Null pixels reserve storage with undefined contents until upload or a draw into it;
        // format and type describe no data here.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    ready = true;
}

void Texture2D::bind(int unit) const {
    // The chosen unit stays active, so a later glBindTexture acts on it too.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, id);
}

void Texture2D::setFilter(GLenum minFilter, GLenum magFilter) {
    setParameter(GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    setParameter(GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
}

void Texture2D::setWrap(GLenum mode) {
    setParameter(GL_TEXTURE_WRAP_S, static_cast<GLint>(mode));
    setParameter(GL_TEXTURE_WRAP_T, static_cast<GLint>(mode));
}

void Texture2D::setParameter(GLenum name, GLint value) {
    // During construction the texture is bound already and there is no caller binding to keep.
    if (!ready) {
        glTexParameteri(GL_TEXTURE_2D, name, value);
        return;
    }
    KeepBinding keep(id);
    glTexParameteri(GL_TEXTURE_2D, name, value);
}

// For parameters that take several integers, such as the four of GL_TEXTURE_SWIZZLE_RGBA; the
// array must hold as many as the name reads.
void Texture2D::setParameters(GLenum name, const GLint* values) {
    if (!ready) {
        glTexParameteriv(GL_TEXTURE_2D, name, values);
        return;
    }
    KeepBinding keep(id);
    glTexParameteriv(GL_TEXTURE_2D, name, values);
}

void Texture2D::upload(const void* pixels, GLenum format, GLenum type) {
    KeepBinding keep(id);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // At the default alignment of 4, a GL_RGB byte row 3 texels wide would be stepped as 12 bytes
    // instead of 9. The setting is context-wide, hence the restore below.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format,
                 type, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

std::vector<std::uint8_t> Texture2D::readPixels() const {
    std::vector<std::uint8_t> pixels;
    if (id == 0 || width <= 0 || height <= 0)
        return pixels;
    // Widened before multiplying: 32768 x 32768 x 4 does not fit an int.
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // glGetTexImage needs no framebuffer, so it works for any texture.
    KeepBinding keep(id);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // An alignment of 8 left by the caller would pad a 3-texel row from 12 to 16 bytes and overrun
    // the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return pixels;
}

RenderTarget2D::RenderTarget2D(int width, int height) {
    GLint saved = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    auto texture = std::make_unique<Texture2D>(width, height, GL_RGBA, GL_LINEAR, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id, 0);
    colorTextures.push_back(std::move(texture));
    // Draw buffers are state of the framebuffer object, so setting them once here is enough.
    const GLenum buffers[] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, buffers);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved));
}

RenderTarget2D::~RenderTarget2D() {
    // The framebuffer goes first: a texture still attached to a living framebuffer keeps its
    // storage after its name is deleted.
    if (framebuffer != 0)
        glDeleteFramebuffers(1, &framebuffer);
    colorTextures.clear();
}

bool RenderTarget2D::complete() const {
    if (framebuffer == 0)
        return false;
    GLint saved = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved));
    return status == GL_FRAMEBUFFER_COMPLETE;
}

} // namespace qel::gfx

namespace qel {

template <>
std::unique_ptr<gfx::Texture2D> loadAsset<gfx::Texture2D>(ContentManager&, const std::string& path,
                                                          PHYSFS_File* file) {
    // PhysicsFS reports an unknown length as -1, and stb_image takes the length as an int, hence
    // both limits. The file is not closed here.
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length <= 0 || length > std::numeric_limits<int>::max()) {
        Log::instance()->write("Error: Could not read image %s\n", path.c_str());
        return nullptr;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length), 0);
    if (PHYSFS_readBytes(file, bytes.data(), static_cast<PHYSFS_uint64>(length)) != length) {
        Log::instance()->write("Error: Could not read image %s\n", path.c_str());
        return nullptr;
    }

    // GL addresses textures bottom row first.
    stbi_set_flip_vertically_on_load(1);
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 makes stb_image expand the picture to RGBA whatever the file holds, which
    // matches the format given to upload; channels receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                            &height, &channels, 4);
    if (!pixels || width <= 0 || height <= 0) {
        Log::instance()->write("Error: Could not decode image %s: %s\n", path.c_str(),
                               pixels ? "empty picture" : stbi_failure_reason());
        stbi_image_free(pixels);
        return nullptr;
    }

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Each side is compared on its own: with a limit of 4096, a 5000x100 picture is refused. A
    // limit still at 0 skips the test.
    if (maxSize > 0 && (width > maxSize || height > maxSize)) {
        Log::instance()->write("Error: Image %s is %dx%d, larger than textures can be (%d)\n",
                               path.c_str(), width, height, maxSize);
        stbi_image_free(pixels);
        return nullptr;
    }

    GLint saved = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    auto texture = std::make_unique<gfx::Texture2D>(width, height, GL_RGBA, GL_LINEAR, GL_LINEAR);
    texture->upload(pixels, GL_RGBA, GL_UNSIGNED_BYTE);
    // The constructor leaves the new texture bound; a loader must not disturb the caller.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved));
    // GL has copied the pixels by the time upload returns, so they can go.
    stbi_image_free(pixels);
    return texture;
}

} // namespace qel
