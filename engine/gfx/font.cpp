/*
 * Loads a font from BMFont blocks or by baking a TrueType file into a texture, then looks up
 * glyphs and measures UTF-8 text with them. Loading clears the old state, reads the file, picks
 * the format from its first bytes or its extension, and fills one glyph table whichever format it
 * was. The asset loader then requests the page textures and sorts the glyphs by code point. That
 * sort has to come before any lookup, because lookups and measuring use a binary search. Type 1
 * fonts are recognised only so that they can be refused with a message of their own.
 */
#include "engine/gfx/font.h"

#include "engine/gfx/byte_reader.h"
#include "engine/gfx/truetype_check.h"
#include "engine/log.h"

#include <SDL.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>

namespace qel {

static_assert(sizeof(Font::Glyph) == 20, "glyphs keep their 20-byte layout");

namespace {

// Five 16-bit fields and five single bytes, as readCommon reads them.
constexpr std::size_t CommonBlockBytes = 15;
// A 32-bit id, seven 16-bit fields and two single bytes: 4 + 14 + 2.
constexpr std::size_t GlyphRecordBytes = 20;
constexpr std::size_t KerningRecordBytes = 10;

// Unscoped, so the raw type byte can be switched on without a cast.
enum BlockType : std::uint8_t { Info = 1, Common = 2, Pages = 3, Chars = 4, Kerning = 5 };

// The && chain reads from left to right, so the order of the calls is the order of the fields in
// the file and must not be rearranged.
bool readCommon(ByteReader& block, Font& font) {
    return block.u16(font.lineHeight) && block.u16(font.base) && block.u16(font.scaleW) &&
           block.u16(font.scaleH) && block.u16(font.pageCount) && block.u8(font.bitField) &&
           block.u8(font.alphaChannel) && block.u8(font.redChannel) &&
           block.u8(font.greenChannel) && block.u8(font.blueChannel);
}

// Names end at a zero byte or at a byte that is negative as a signed char; that byte is not
// kept. A name the block ends inside is not kept either.
bool readPages(ByteReader& block, Font& font) {
    // The number of names comes from the common block, so a pages block placed before it reads no
    // names.
    for (std::uint16_t p = 0; p < font.pageCount; ++p) {
        std::string name;
        for (;;) {
            std::uint8_t byte;
            if (!block.u8(byte))
                return false;
            if (byte == 0 || static_cast<std::int8_t>(byte) < 0)
                break;
            name.push_back(static_cast<char>(byte));
        }
        // Pages are stored in file order because a glyph refers to its page by index; the texture
        // handle stays empty until the asset loader fills it.
        font.pages.push_back({std::move(name), {}});
    }
    return true;
}

bool readGlyphs(ByteReader& block, std::size_t size, Font& font) {
    // Whole records only: a block of 50 bytes gives 2 glyphs and the last 10 bytes are ignored.
    // The block size was already checked against the file, so the reservation cannot exceed what
    // the file holds.
    const std::size_t count = size / GlyphRecordBytes;
    font.glyphs.reserve(font.glyphs.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        Font::Glyph glyph;
        std::uint16_t x, y, width, height;
        if (!block.u32(glyph.id) || !block.u16(x) || !block.u16(y) || !block.u16(width) ||
            !block.u16(height) || !block.i16(glyph.xoffset) || !block.i16(glyph.yoffset) ||
            !block.i16(glyph.xadvance) || !block.u8(glyph.page) || !block.u8(glyph.channel))
            return false;
        glyph.x1 = x;
        glyph.y1 = y;
        // The far edges are kept in 16 bits and wrap: x 65530 with width 10 gives 4.
        glyph.x2 = static_cast<std::uint16_t>(x + width);
        glyph.y2 = static_cast<std::uint16_t>(y + height);
        font.glyphs.push_back(glyph);
    }
    return true;
}

bool readKerning(ByteReader& block, std::size_t size, Font& font) {
    // Rounds down like the glyph count: 25 bytes hold 2 pairs.
    const std::size_t count = size / KerningRecordBytes;
    font.kerningPairs.reserve(font.kerningPairs.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        Font::KerningPair pair;
        if (!block.u32(pair.first) || !block.u32(pair.second) || !block.i16(pair.amount))
            return false;
        font.kerningPairs.push_back(pair);
    }
    return true;
}

// Sets ok to false for a null file or a read error, but still returns the bytes received before
// the error so that the caller can parse them.
std::vector<std::uint8_t> readWholeFile(PHYSFS_File* file, bool& ok) {
    std::vector<std::uint8_t> bytes;
    ok = file != nullptr;
    while (ok) {
        std::uint8_t chunk[16384];
        const PHYSFS_sint64 got = PHYSFS_readBytes(file, chunk, sizeof(chunk));
        if (got < 0) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (static_cast<std::size_t>(got) < sizeof(chunk))
            break;
    }
    return bytes;
}

// Code point ranges baked from a TrueType font, as (first, last) pairs; each packs last - first
// characters, so the last code point of each pair gets no glyph.
constexpr std::uint32_t BakedRanges[3][2] = {{0x20, 0x7E}, {0x3041, 0x309F}, {0x30A0, 0x30FF}};

// A baked offset or advance as a glyph record holds it; those of a damaged font's extreme boxes
// and advances may lie far outside.
std::int16_t glyphMetric(float value) {
    // Converting a float outside the 16-bit range would be undefined, hence the clamp first. The
    // cast then drops the fraction towards zero: 3.9 becomes 3 and -3.9 becomes -3.
    return static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

// Lists 94 + 94 + 95 = 283 code points, with the same exclusive end as the baking loop. The two
// must agree, because the damage check covers just the characters listed here.
std::vector<std::uint32_t> bakedCodePoints() {
    std::vector<std::uint32_t> codePoints;
    for (const auto& range : BakedRanges)
        for (std::uint32_t c = range[0]; c < range[1]; ++c)
            codePoints.push_back(c);
    return codePoints;
}

// A PostScript font kept as a document resource: "%!PS-Adobe-<version> Resource-Font".
bool isResourceFont(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view kStart = "%!PS-Adobe-";
    constexpr std::string_view kKind = " Resource-Font";
    if (size < kStart.size() || std::memcmp(data, kStart.data(), kStart.size()) != 0)
        return false;
    std::size_t at = kStart.size();
    while (at < size && (std::isdigit(data[at]) || data[at] == '.'))
        ++at;
    // At least one digit or dot has to follow the start text. The index cannot pass size, so the
    // subtraction does not wrap.
    if (at == kStart.size() || size - at < kKind.size() ||
        std::memcmp(data + at, kKind.data(), kKind.size()) != 0)
        return false;
    // "Resource-FontSet" (a CFF font set) is another kind.
    at += kKind.size();
    return at == size || !std::isalnum(data[at]);
}

} // namespace

void Font::reset() {
    // This height stands when a bitmap font has no common block, and it is also the pixel height
    // at which TrueType fonts are baked.
    lineHeight = 40;
    base = 0;
    scaleW = scaleH = pageCount = 0;
    bitField = alphaChannel = redChannel = greenChannel = blueChannel = 0;
    fallbackGlyph = Glyph{};
    pages.clear();
    glyphs.clear();
    kerningPairs.clear();
    bakedTexture.reset();
}

bool Font::load(const std::string& path, PHYSFS_File* file) {
    reset();
    bool readOk;
    const std::vector<std::uint8_t> bytes = readWholeFile(file, readOk);
    // Stored before any return, because the asset loader reads it after a failure to choose
    // between its two messages.
    format = formatOf(path, bytes.data(), bytes.size());
    if (format == Format::Type1)
        return false;
    const bool parsed = format == Format::TrueType ? loadTrueType(bytes.data(), bytes.size())
                                                   : loadBMFont(bytes.data(), bytes.size());
    // A read error fails the load even if the bytes parsed, while the glyphs and pages already
    // stored remain.
    return readOk && parsed;
}

Font::Format Font::formatOf(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // Contents are tested before the name, so a TrueType file with another extension is still
    // baked; the extension decides only when no signature matches.
    if (size >= 4) {
        static const std::uint8_t kSignatures[][4] = {{0x00, 0x01, 0x00, 0x00},
                                                      {'t', 'r', 'u', 'e'},
                                                      {'O', 'T', 'T', 'O'},
                                                      {'t', 't', 'c', 'f'}};
        for (const auto& signature : kSignatures) {
            if (std::memcmp(data, signature, 4) == 0)
                return Format::TrueType;
        }
    }
    if (size >= 3 && std::memcmp(data, "BMF", 3) == 0)
        return Format::BitmapFont;
    const auto startsWith = [&](std::string_view text) {
        return size >= text.size() && std::memcmp(data, text.data(), text.size()) == 0;
    };
    if ((size >= 2 && data[0] == 0x80 && data[1] == 0x01) || startsWith("%!PS-AdobeFont") ||
        startsWith("%!FontType1") || isResourceFont(data, size))
        return Format::Type1;
    const std::size_t dot = path.rfind('.');
    // A dot followed by a slash belongs to a directory: "fonts.v2/title" has no extension and
    // falls back to a bitmap font.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return Format::BitmapFont;
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, so each char goes through unsigned char first.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "ttf" || extension == "otf" || extension == "ttc")
        return Format::TrueType;
    if (extension == "pfb" || extension == "pfa" || extension == "t1")
        return Format::Type1;
    return Format::BitmapFont;
}

bool Font::loadBMFont(const std::uint8_t* data, std::size_t size) {
    ByteReader reader(data, size);
    // Signature and version byte; neither is tested.
    if (!reader.skip(4))
        return false;
    while (!reader.atEnd()) {
        std::uint8_t type;
        std::int32_t blockSize;
        if (!reader.u8(type) || !reader.i32(blockSize))
            return false;
        // The sign is tested before the cast, since a negative size would turn into a huge
        // unsigned one.
        if (blockSize < 0 || static_cast<std::size_t>(blockSize) > reader.remaining())
            return false;
        const auto length = static_cast<std::size_t>(blockSize);
        // The block gets a reader limited to its own length, so its records cannot run into the
        // next block. Its start is taken before the outer reader skips ahead, and that skip moves
        // past the block however much of it is used.
        ByteReader block(data + reader.position(), length);
        reader.skip(length);
        bool ok = true;
        switch (type) {
        case Common:
            // Longer common blocks are accepted and their extra bytes ignored.
            ok = length >= CommonBlockBytes && readCommon(block, *this);
            break;
        case Pages:
            ok = readPages(block, *this);
            break;
        case Chars:
            ok = readGlyphs(block, length, *this);
            break;
        case Kerning:
            ok = readKerning(block, length, *this);
            break;
        default:
            break; // info and unknown blocks are skipped by their size
        }
        // Records read before the failure stay in the font, including those at the start of the
        // failing block.
        if (!ok)
            return false;
    }
    return true;
}

bool Font::bakeTrueType(const std::uint8_t* data, std::size_t size,
                        std::vector<std::uint8_t>& coverage) {
    // One byte per texel, cleared to zero so that the space between glyphs has no coverage.
    coverage.assign(static_cast<std::size_t>(BakedSize) * BakedSize, 0);
    // stb reads where the file's offsets point: every read it will make is checked first.
    static const std::vector<std::uint32_t> codePoints = bakedCodePoints();
    if (const std::string damage = gfx::trueTypeDamage(data, size, codePoints); !damage.empty()) {
        Log::instance()->write("Error: TrueType font refused: %s\n", damage.c_str());
        return false;
    }
    stbtt_fontinfo info;
    // Only a font that starts at the first byte is accepted; a collection, whose first font lies
    // further in, does not pass this test.
    if (stbtt_GetFontOffsetForIndex(data, 0) != 0 || !stbtt_InitFont(&info, data, 0))
        return false;

    int ascender = 0, descender = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascender, &descender, &lineGap);
    // Scales the ascender to pixels and drops the fraction: ascender 1536 and descender -512 at
    // height 40 give 1536 * 40 / 2048 = 30. Equal values would divide by zero, so base then keeps
    // its reset value of 0.
    if (ascender != descender)
        base = static_cast<std::uint16_t>(static_cast<int>(
            static_cast<float>(ascender) *
            (static_cast<float>(lineHeight) / static_cast<float>(ascender - descender))));

    stbtt_pack_context pack;
    // The row stride equals the width, so rows are contiguous for the upload. One texel of padding
    // separates the glyphs, which keeps linear filtering from mixing in a neighbour.
    if (!stbtt_PackBegin(&pack, coverage.data(), BakedSize, BakedSize, BakedSize, 1, nullptr))
        return false;
    stbtt_PackSetOversampling(&pack, 1, 1);
    for (const auto& range : BakedRanges) {
        // The end is exclusive, so the first range packs 0x7E - 0x20 = 94 characters, from 0x20 to
        // 0x7D.
        const int count = static_cast<int>(range[1] - range[0]);
        std::vector<stbtt_packedchar> packed(static_cast<std::size_t>(count));
        stbtt_PackFontRange(&pack, data, 0, static_cast<float>(lineHeight),
                            static_cast<int>(range[0]), count, packed.data());
        for (int i = 0; i < count; ++i) {
            const stbtt_packedchar& pc = packed[static_cast<std::size_t>(i)];
            Glyph glyph;
            glyph.id = range[0] + static_cast<std::uint32_t>(i);
            // Mirrored vertically: the bitmap goes up top row first, while glyph rectangles are
            // measured from the picture's top as it is stored bottom-up.
            glyph.x1 = pc.x0;
            // The rectangle ends up with y1 above y2 in value: a glyph 12 rows high has y1 - y2 =
            // 12, the reverse of a glyph read from a bitmap font. Code that takes a height from
            // these fields has to allow for both.
            glyph.y1 = static_cast<std::uint16_t>(BakedSize - pc.y0);
            glyph.x2 = pc.x1;
            glyph.y2 = static_cast<std::uint16_t>(BakedSize - pc.y1);
            glyph.xoffset = glyphMetric(pc.xoff);
            glyph.yoffset = glyphMetric(pc.yoff);
            glyph.xadvance = glyphMetric(pc.xadvance);
            glyphs.push_back(glyph);
        }
    }
    stbtt_PackEnd(&pack);
    return true;
}

bool Font::loadTrueType(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> coverage;
    // Baking works in memory and needs no GL, so the glyph metrics are in place before the context
    // is tested and text can be measured without one.
    if (!bakeTrueType(data, size, coverage))
        return false;
    // The baked texture needs a current GL context; without one the glyphs stay, undrawable.
    if (!SDL_GL_GetCurrentContext())
        return false;

    // The current 2D binding is saved and put back right after the texture is constructed, so that
    // construction does not change what the caller had bound.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    bakedTexture =
        std::make_unique<gfx::Texture2D>(BakedSize, BakedSize, GL_RGBA, GL_LINEAR, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // Each texel is (c, c, c, c) of coverage c. Sampling one red channel four times needs
    // texture swizzling (GL 3.3); without it the coverage is spread to RGBA here.
    if (GLEW_VERSION_3_3 || GLEW_ARB_texture_swizzle) {
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
        bakedTexture->setParameters(GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        bakedTexture->upload(coverage.data(), GL_RED, GL_UNSIGNED_BYTE);
    } else {
        // Four bytes per texel: coverage 128 becomes 128, 128, 128, 128, the same result the
        // swizzle gives when sampling.
        std::vector<std::uint8_t> rgba(coverage.size() * 4);
        for (std::size_t i = 0; i < coverage.size(); ++i)
            std::memset(&rgba[i * 4], coverage[i], 4);
        bakedTexture->upload(rgba.data(), GL_RGBA, GL_UNSIGNED_BYTE);
    }
    return true;
}

void Font::sortGlyphs() {
    // Stable, so glyphs with the same id keep their load order and a lookup finds the one loaded
    // first.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph& a, const Glyph& b) { return a.id < b.id; });
}

const Font::Glyph* Font::getGlyph(std::uint32_t codePoint) const {
    // Needs glyphs sorted by id. The search stops at the first id not below the code point, which
    // may be a different character, so equality is tested before returning it.
    const auto it =
        std::lower_bound(glyphs.begin(), glyphs.end(), codePoint,
                         [](const Glyph& glyph, std::uint32_t id) { return glyph.id < id; });
    return it != glyphs.end() && it->id == codePoint ? &*it : nullptr;
}

// Gives measuring a glyph to work with for characters the font lacks, so callers need no null
// test.
const Font::Glyph& Font::glyphOrFallback(std::uint32_t codePoint) const {
    const Glyph* glyph = getGlyph(codePoint);
    return glyph ? *glyph : fallbackGlyph;
}

gfx::Texture2D* Font::glyphTexture(const Glyph& glyph) const {
    // The baked texture takes precedence because baked glyphs do not use pages. For bitmap fonts
    // the index is checked, as a file may name a page it does not have; callers must handle a null
    // result.
    if (bakedTexture)
        return bakedTexture.get();
    if (glyph.page >= pages.size())
        return nullptr;
    return pages[glyph.page].texture.get();
}

Font::Size Font::measureString(const char* text, std::uint32_t length) const {
    // Starts at one line, so empty or null text measures zero width and one line height.
    Size size{0, lineHeight};
    std::int32_t line = 0;
    std::uint32_t state = Utf8Accept;
    std::uint32_t codePoint = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    for (std::uint32_t i = 0; bytes && i < length; ++i) {
        // Malformed UTF-8 ends the measuring, and what came before it still counts.
        if (utf8Decode(state, codePoint, bytes[i]) == Utf8Reject)
            break;
        // In the middle of a multi-byte character there is no code point yet, so the loop moves on
        // to the next byte.
        if (state != Utf8Accept)
            continue;
        if (codePoint == '\n') {
            size.width = std::max(size.width, line);
            // Counted per newline, so "A\n" is two lines high although the second is empty.
            size.height += lineHeight;
            line = 0;
            continue;
        }
        const Glyph& glyph = glyphOrFallback(codePoint);
        // The last glyph of a line counts by its visible extent, the others by their advance.
        // The end of the given bytes ends the line as a terminator would.
        const std::uint8_t next = i + 1 < length ? bytes[i + 1] : 0;
        // Looking at one raw byte is enough: a character has just been completed, so the next byte
        // starts another one. With an advance of 10 for A, and width 8 and offset 1 for B, "AB"
        // measures 10 + 8 + 1 = 19.
        if (next == 0 || next == '\n')
            line += (glyph.x2 - glyph.x1) + glyph.xoffset;
        else
            line += glyph.xadvance;
    }
    // The last line has no newline to fold it into the width, so that happens here.
    size.width = std::max(size.width, line);
    return size;
}

template <>
std::unique_ptr<Font> loadAsset<Font>(ContentManager& manager, const std::string& path,
                                      PHYSFS_File* file) {
    auto font = std::make_unique<Font>();
    // A failed load is logged but the font is still returned; for a Type 1 file it has no glyphs
    // or pages.
    if (!font->load(path, file)) {
        if (font->format == Font::Format::Type1)
            Log::instance()->write("Error: Font %s is a Type 1 font, a kind this game does not "
                                   "read (it reads bitmap fonts and TrueType fonts)\n",
                                   path.c_str());
        else
            Log::instance()->write(
                "Error: Font %s is damaged; kept the complete blocks before it\n", path.c_str());
    }
    for (Font::Page& page : font->pages) {
        // An unnamed page is skipped but stays in the list, so the page indices of the glyphs
        // remain right.
        if (page.fileName.empty())
            continue;
        page.texture = manager.get<gfx::Texture2D>(
            "font/" + page.fileName,
            [](gfx::Texture2D& texture) { texture.setFilter(GL_NEAREST, GL_NEAREST); }, true);
    }
    // Done after damaged loads too, since lookups search whatever glyphs were kept.
    font->sortGlyphs();
    // Stray glyphs are counted and reported once per font rather than removed: they still measure,
    // but glyphTexture returns null for them.
    if (!font->bakedTexture) {
        std::size_t stray = 0;
        for (const Font::Glyph& glyph : font->glyphs)
            if (glyph.page >= font->pages.size())
                ++stray;
        if (stray > 0)
            Log::instance()->write("Error: Font %s has %zu glyphs on pages it does not have\n",
                                   path.c_str(), stray);
    }
    return font;
}

} // namespace qel
