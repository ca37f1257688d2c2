// Bitmap fonts: glyph rectangles on page textures plus the metrics to lay out text. A font is read
// from a binary bitmap-font file (pages are PNGs under "font/") or baked from a TrueType file at
// load time. The sprite batch draws text with it; this class measures text and finds glyphs.
#pragma once

#include "engine/content.h"
#include "engine/gfx/texture.h"
#include "engine/gfx/utf8.h"

#include <physfs.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel {

class ByteReader;

class Font {
public:
    // The same 20-byte layout on disk and in memory.
    struct Glyph {
        std::uint32_t id = 0;                  // Unicode code point
        std::uint16_t x1 = 0, y1 = 0;          // top-left corner on the page
        std::uint16_t x2 = 0, y2 = 0;          // x1 + width, y1 + height
        std::int16_t xoffset = 0, yoffset = 0; // pen to the glyph's top-left corner
        std::int16_t xadvance = 0;
        std::uint8_t page = 0;
        std::uint8_t channel = 0;
    };

    struct Page {
        std::string fileName;
        ContentHandle<gfx::Texture2D> texture;
    };

    struct KerningPair {
        std::uint32_t first = 0;
        std::uint32_t second = 0;
        std::int16_t amount = 0;
    };

    struct Size {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    std::uint16_t lineHeight = 40;
    std::uint16_t base = 0;
    std::uint16_t scaleW = 0, scaleH = 0, pageCount = 0;
    std::uint8_t bitField = 0, alphaChannel = 0, redChannel = 0, greenChannel = 0, blueChannel = 0;
    // Drawn for code points without a glyph; while all zero they take no room.
    Glyph fallbackGlyph{};
    std::vector<Page> pages;
    std::vector<Glyph> glyphs; // sorted by id once loaded
    std::vector<KerningPair> kerningPairs;
    // Set for TrueType fonts only; then every glyph is drawn from it.
    std::unique_ptr<gfx::Texture2D> bakedTexture;

    // Type1 is a kind no reader here takes; it is named so that its refusal says so.
    enum class Format { BitmapFont, TrueType, Type1 };
    // The reader a font file needs, by its first bytes: the TrueType and OpenType signatures
    // (CFF and collections included, so that their refusal says why), the bitmap font's "BMF",
    // or a Type 1 font's in each of its forms (a binary segment's 0x80 0x01, "%!PS-AdobeFont",
    // "%!FontType1" or "%!PS-Adobe-3.0 Resource-Font", any version).
    // Bytes that say none go by the name's extension, in any case: ".ttf", ".otf", ".ttc";
    // ".pfb", ".pfa", ".t1".
    static Format formatOf(const std::string& path, const std::uint8_t* data, std::size_t size);
    // The format of the file last given to load.
    Format format = Format::BitmapFont;

    // Resets the font and reads it in the format formatOf gives. False when the file was
    // damaged (a refused TrueType file is logged with the reason); the complete blocks of a
    // bitmap font read so far are kept.
    bool load(const std::string& path, PHYSFS_File* file);
    bool loadBMFont(const std::uint8_t* data, std::size_t size);
    // Bakes the glyphs into a 512x512 texture; needs a GL context.
    bool loadTrueType(const std::uint8_t* data, std::size_t size);

    // The CPU half of loadTrueType: sets base and glyphs and fills a 512x512 coverage bitmap.
    bool bakeTrueType(const std::uint8_t* data, std::size_t size,
                      std::vector<std::uint8_t>& coverage);

    void sortGlyphs();
    const Glyph* getGlyph(std::uint32_t codePoint) const;
    // The glyph of the code point, or the fallback glyph.
    const Glyph& glyphOrFallback(std::uint32_t codePoint) const;
    // The texture a glyph is drawn from: the baked texture, else the glyph's page texture; null
    // when the page index is out of range or the page image did not load.
    gfx::Texture2D* glyphTexture(const Glyph& glyph) const;

    // Width and height of UTF-8 text of `length` bytes; never reads past those bytes.
    Size measureString(const char* text, std::uint32_t length) const;

    static constexpr int BakedSize = 512;

private:
    void reset();
};

// Reads the font, then requests each named page "font/<name>" with nearest filtering and sorts
// the glyphs by code point.
template <>
std::unique_ptr<Font> loadAsset<Font>(ContentManager& manager, const std::string& path,
                                      PHYSFS_File* file);

} // namespace qel
