// TrueType files on the CPU side: a small font written here byte by byte bakes its glyphs, and
// every way of cutting or damaging it (or an installed font) is refused before stb_truetype reads
// it. The bytes sit right before an unreadable page, so a read past their end faults even inside
// the stb library, which the sanitizers do not see into.
#include "engine/content.h"
#include "engine/gfx/font.h"
#include "engine/log.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using qel::Font;

// The bytes end where an unreadable page begins.
class GuardedBytes {
public:
    // Maps whole pages for the data plus one guard page. With 4096-byte pages, 5000 bytes take two
    // data pages, 12288 bytes in total, and the copy starts at 8192 - 5000 = 3192. Empty input
    // maps the guard page alone, so reading even its first byte faults. If the mapping fails,
    // data() stays null and size() 0.
    explicit GuardedBytes(const Bytes& bytes) {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (bytes.size() + page_ - 1) / page_;
        total_ = (dataPages + 1) * page_;
        void* mapped =
            mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        base_ = static_cast<std::uint8_t*>(mapped);
        mprotect(base_ + dataPages * page_, page_, PROT_NONE);
        // Right-aligning the copy puts its last byte next to the guard page; the slack lies in
        // front, where reads do not fault. The start has no particular alignment.
        data_ = base_ + dataPages * page_ - bytes.size();
        if (!bytes.empty())
            std::memcpy(data_, bytes.data(), bytes.size());
        size_ = bytes.size();
    }
    ~GuardedBytes() {
        // The guard page belongs to the same mapping, so total_ releases both parts at once.
        if (base_)
            munmap(base_, total_);
    }
    // A copy would hold the same base_ and unmap it a second time.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::size_t page_ = 0, total_ = 0, size_ = 0;
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
};

// Bakes the bytes as the font loader does; the font's glyphs and coverage come back too.
struct Baked {
    bool ok = false;
    // Counted after a refusal too: 0 shows that no glyph was left behind by a bake that gave up.
    std::size_t glyphs = 0;
    std::vector<std::uint8_t> coverage;
};

// Each call starts from a fresh Font and its own guarded copy, so results do not depend on earlier
// bakes. The copy lives until the function returns, which covers the whole bake.
Baked bake(const Bytes& bytes) {
    GuardedBytes guarded(bytes);
    Font font;
    Baked baked;
    baked.ok = font.bakeTrueType(guarded.data(), guarded.size(), baked.coverage);
    baked.glyphs = font.glyphs.size();
    return baked;
}

// TrueType stores numbers high byte first. Bits above the low 16 are dropped, and at() throws on
// an offset outside the file, so a wrong offset in a test fails there instead of writing
// elsewhere.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b.at(at) = static_cast<std::uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<std::uint8_t>(v);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}
std::uint32_t get16(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b.at(at)} << 8) | b.at(at + 1);
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
    return (get16(b, at) << 16) | get16(b, at + 2);
}

// Appends big-endian fields in the order they are called, so the position of the next field is
// bytes.size(). buildFont relies on this when it records offsets.
struct Writer {
    Bytes bytes;
    void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    // Narrowing to 16 bits keeps the two's complement pattern: -200 is written as 0xFF38.
    void s16(int v) { u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
    void u32(std::uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    // Takes exactly four characters; the terminating zero is not written.
    void tag(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
};

struct Point {
    int x, y;
    // True for a point on the outline, false for the control point of a quadratic curve.
    bool on;
};

// A simple glyph: long coordinates, runs of equal flags written once with a repeat count.
Bytes simpleGlyph(const std::vector<std::vector<Point>>& contours) {
    Writer w;
    // The limits start inverted so that the first point sets all four. At least one point is
    // needed for a valid box.
    int xMin = 32767, yMin = 32767, xMax = -32768, yMax = -32768;
    std::vector<Point> points;
    for (const auto& contour : contours)
        for (const Point& p : contour) {
            points.push_back(p);
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
    // A count of zero or more marks a simple glyph; the composite in buildFont writes -1 here
    // instead.
    w.s16(static_cast<int>(contours.size()));
    w.s16(xMin);
    w.s16(yMin);
    w.s16(xMax);
    w.s16(yMax);
    std::size_t end = 0;
    for (const auto& contour : contours) {
        // The format wants the index of each contour's last point, counted across the glyph:
        // contours of 4 and 3 points give 3 and 6.
        end += contour.size();
        w.u16(static_cast<std::uint32_t>(end - 1));
    }
    w.u16(0); // no instructions
    for (std::size_t i = 0; i < points.size();) {
        std::size_t run = 1;
        // The repeat count is one byte, so a flag can stand for itself and at most 255 more
        // points.
        while (i + run < points.size() && points[i + run].on == points[i].on && run < 256)
            ++run;
        if (run > 1) {
            // Bit 1 means on the curve and bit 8 means a repeat count follows. The bits for short
            // or unchanged coordinates stay clear, so each coordinate takes two bytes. Four points
            // on the curve become 0x09, 0x03; the glyph for 'B' needs 00 01 00 09 03.
            w.u8((points[i].on ? 1 : 0) | 8);
            w.u8(static_cast<std::uint32_t>(run - 1));
        } else {
            w.u8(points[i].on ? 1 : 0);
        }
        i += run;
    }
    int previous = 0;
    for (const Point& p : points) {
        // Coordinates are differences from the previous point, the first one from 0, with the x
        // values of the whole glyph ahead of the y values.
        w.s16(p.x - previous);
        previous = p.x;
    }
    // The y differences start from 0 again, not from the last x.
    previous = 0;
    for (const Point& p : points) {
        w.s16(p.y - previous);
        previous = p.y;
    }
    return w.bytes;
}

// A font and where its parts lie in the file.
struct TestFont {
    Bytes bytes;
    std::map<std::string, std::size_t> record; // table tag -> offset of its directory record
    std::map<std::string, std::size_t> table;  // table tag -> offset of the table
    // The length without padding, as the directory declares it.
    std::map<std::string, std::size_t> length;
    // Indexed by glyph number, 0 to 3. In the square, glyph[1], the contour end lies at +10, the
    // instruction length at +12, the flags at +14, x at +16 and y at +24; the damage tests write
    // at these offsets.
    std::vector<std::size_t> glyph; // offset of each glyph in the file
    std::size_t map = 0;            // offset of the Unicode character map
};

// Segments builds a format 4 map under Windows encoding 1, Groups a format 12 map under encoding
// 10. Both give the same characters the same glyphs.
enum class MapFormat { Segments, Groups };

// Four glyphs: a box (.notdef), a square for 'A', a contour starting off its curve for 'B', and a
// composite of the two (one part shifted by bytes, one by words and halved) for 'C' and 'a'.
// The horizontal metrics hold two long entries and two side bearings. The last table ends the
// file without padding, so cutting any byte off leaves a table outside it.
TestFont buildFont(MapFormat mapFormat) {
    // The order here fixes the glyph numbers that the character maps and the composite's parts
    // refer to.
    std::vector<Bytes> glyphs;
    glyphs.push_back(
        simpleGlyph({{{50, 0, true}, {50, 700, true}, {450, 700, true}, {450, 0, true}}}));
    glyphs.push_back(
        simpleGlyph({{{100, 0, true}, {100, 600, true}, {600, 600, true}, {600, 0, true}}}));
    glyphs.push_back(
        simpleGlyph({{{100, 300, false}, {350, 650, true}, {600, 300, false}, {350, 0, true}},
                     {{300, 200, true}, {300, 400, true}, {400, 300, true}}}));
    Writer composite;
    // The box that follows is stated, not computed. The shifted square covers 110..610 by 0..600
    // and the halved part 350..600 by 100..425, so 100..700 by 0..650 encloses both.
    composite.s16(-1);
    composite.s16(100);
    composite.s16(0);
    composite.s16(700);
    composite.s16(650);
    composite.u16(0x0002 | 0x0020); // offsets as bytes, more parts follow
    composite.u16(1);
    composite.u8(10);
    composite.u8(0);
    // Without the 0x0020 bit this is the last part. The 0x0002 bit, set in both parts, means the
    // two arguments are offsets and not point numbers to match.
    composite.u16(0x0001 | 0x0002 | 0x0008); // offsets as words, one scale
    composite.u16(2);
    composite.s16(300);
    composite.s16(100);
    composite.u16(0x2000); // 0.5
    glyphs.push_back(composite.bytes);

    Writer glyf, loca;
    std::vector<std::size_t> glyphAt;
    for (Bytes& g : glyphs) {
        // Short glyph locations store half the offset, so each glyph must begin at an even byte.
        // The glyph for 'B' is 49 bytes and gets one byte of padding.
        if (g.size() % 2)
            g.push_back(0);
        glyphAt.push_back(glyf.bytes.size());
        loca.u16(static_cast<std::uint32_t>(glyf.bytes.size() / 2));
        glyf.bytes.insert(glyf.bytes.end(), g.begin(), g.end());
    }
    // One location more than there are glyphs, because a glyph ends where the next begins. The
    // glyphs take 32, 32, 50 and 26 bytes, so the entries are 0, 16, 32, 57 and 70.
    loca.u16(static_cast<std::uint32_t>(glyf.bytes.size() / 2));

    Writer cmap;
    cmap.u16(0);
    cmap.u16(1);
    cmap.u16(3);
    cmap.u16(mapFormat == MapFormat::Segments ? 1 : 10);
    // The map follows the 4-byte table header and one 8-byte encoding record.
    cmap.u32(12);
    if (mapFormat == MapFormat::Segments) {
        // 'A'-'C' by delta, 'a' through the glyph array, and the closing 0xFFFF segment.
        cmap.u16(4);
        // Length of the map: 16 bytes of fixed fields, four 2-byte arrays of three entries, and
        // one glyph array entry make 42.
        cmap.u16(16 + 8 * 3 + 2);
        cmap.u16(0);
        cmap.u16(6); // three segments
        // Search help derived from three segments: the largest power of two is 2, doubled to 4
        // bytes, its exponent is 1, and the remainder is 6 - 4 = 2.
        cmap.u16(4);
        cmap.u16(1);
        cmap.u16(2);
        for (std::uint32_t end : {0x43u, 0x61u, 0xFFFFu})
            cmap.u16(end);
        cmap.u16(0);
        for (std::uint32_t start : {0x41u, 0x61u, 0xFFFFu})
            cmap.u16(start);
        // The delta is added modulo 65536: 0x41 becomes glyph 1 and 0x43 glyph 3, while 0xFFFF + 1
        // wraps to glyph 0.
        for (int delta : {1 - 0x41, 0, 1})
            cmap.s16(delta);
        // A non-zero offset counts bytes from its own position. From the second entry, 4 bytes
        // skip that entry and the third and reach the glyph array just behind them, which holds 3
        // for 'a'.
        for (std::uint32_t rangeOffset : {0u, 4u, 0u})
            cmap.u16(rangeOffset);
        cmap.u16(3);
    } else {
        cmap.u16(12);
        cmap.u16(0);
        // 16 bytes of header and two groups of 12 bytes, 40 in all.
        cmap.u32(16 + 2 * 12);
        cmap.u32(0);
        cmap.u32(2);
        // Each group is first character, last character and the glyph of the first: 0x41 to 0x43
        // become glyphs 1 to 3, and 0x61 shares glyph 3.
        for (const auto& group : {std::array<std::uint32_t, 3>{0x41, 0x43, 1},
                                  std::array<std::uint32_t, 3>{0x61, 0x61, 3}})
            for (std::uint32_t v : group)
                cmap.u32(v);
    }

    Writer head;
    head.u32(0x00010000);
    head.u32(0x00010000);
    head.u32(0);
    head.u32(0x5F0F3CF5);
    head.u16(0);
    head.u16(1000);
    head.zeros(16);
    for (int v : {0, 0, 700, 700})
        head.s16(v);
    head.zeros(6);
    head.s16(0); // short glyph locations
    head.s16(0);

    Writer hhea;
    hhea.u32(0x00010000);
    hhea.s16(800);
    hhea.s16(-200);
    hhea.s16(0);
    hhea.u16(700);
    hhea.zeros(22);
    // This count lies 34 bytes into the table, where the damage tests change it.
    hhea.u16(2); // long metrics for glyphs 0 and 1 only

    // Two entries of advance and side bearing, then bare side bearings for glyphs 2 and 3, 12
    // bytes in all. Glyphs without an advance of their own use the last one given, here 700.
    Writer hmtx;
    hmtx.u16(500);
    hmtx.s16(50);
    hmtx.u16(700);
    hmtx.s16(100);
    hmtx.s16(100);
    hmtx.s16(100);

    Writer maxp;
    // Version 0.5 of this table holds just the glyph count after the version, so it is 6 bytes
    // long.
    maxp.u32(0x00005000);
    maxp.u16(static_cast<std::uint32_t>(glyphs.size()));

    // Sorted by tag, as the directory requires. Both loops below walk this list, which keeps the
    // declared offsets and the written data in the same order.
    const std::vector<std::pair<const char*, Bytes*>> tables = {
        {"cmap", &cmap.bytes}, {"glyf", &glyf.bytes}, {"head", &head.bytes}, {"hhea", &hhea.bytes},
        {"hmtx", &hmtx.bytes}, {"loca", &loca.bytes}, {"maxp", &maxp.bytes}};
    TestFont font;
    Writer file;
    file.u32(0x00010000);
    file.u16(static_cast<std::uint32_t>(tables.size()));
    // Search help for seven records of 16 bytes: 4 * 16 = 64, exponent 2, and 112 - 64 = 48 left
    // over.
    file.u16(64);
    file.u16(2);
    file.u16(static_cast<std::uint32_t>(tables.size() * 16 - 64));
    std::size_t offset = 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
        font.record[tag] = file.bytes.size();
        font.table[tag] = offset;
        font.length[tag] = data->size();
        file.tag(tag);
        // The checksum is left at 0; the tests still expect the font to bake.
        file.u32(0);
        file.u32(static_cast<std::uint32_t>(offset));
        file.u32(static_cast<std::uint32_t>(data->size()));
        // Rounds up to a multiple of 4 and must agree with the zeros written below. The Segments
        // character map is 54 bytes, so the glyph table starts 56 bytes after it.
        offset += (data->size() + 3) / 4 * 4;
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Bytes& data = *tables[i].second;
        file.bytes.insert(file.bytes.end(), data.begin(), data.end());
        if (i + 1 < tables.size())
            file.zeros((4 - data.size() % 4) % 4);
    }
    font.bytes = std::move(file.bytes);
    // Offsets inside the glyph table become offsets in the file, so tests can patch a glyph
    // directly.
    for (std::size_t at : glyphAt)
        font.glyph.push_back(font.table["glyf"] + at);
    font.map = font.table["cmap"] + 12;
    return font;
}

// The same seven tags buildFont writes. The tests look them up with at(), which throws on a tag
// the font lacks.
const char* const kTags[] = {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"};

TEST(TrueTypeFont, ASmallHandWrittenFontBakesItsGlyphsThroughEitherCharacterMap) {
    const Bytes segments = buildFont(MapFormat::Segments).bytes;
    GuardedBytes guarded(segments);
    Font font;
    std::vector<std::uint8_t> coverage;
    ASSERT_TRUE(font.bakeTrueType(guarded.data(), guarded.size(), coverage));
    font.sortGlyphs();
    // The count is much larger than the file's four glyphs, and the installed fonts below give the
    // same one: it follows the characters baked, not the glyphs a font holds.
    EXPECT_EQ(font.glyphs.size(), 283u);
    // Ascent 800 of 1000 units in a 40-pixel line.
    EXPECT_EQ(font.base, 32);
    // The last two characters, 0x7A and 0x3042, are in neither map of this font, yet the lookup
    // must still give a glyph with some width.
    for (const std::uint32_t cp : {0x41u, 0x42u, 0x43u, 0x61u, 0x7Au, 0x3042u}) {
        const Font::Glyph* glyph = font.getGlyph(cp);
        ASSERT_NE(glyph, nullptr) << cp;
        EXPECT_LT(glyph->x1, glyph->x2) << cp;
        // The square's box holds ink.
        if (cp == 'A') {
            int ink = 0;
            // y2 is the lower edge and y1 the upper one. Glyph coordinates count rows from the
            // bottom and the coverage from the top, hence BakedSize - 1 - y.
            for (int y = glyph->y2; y < glyph->y1; ++y)
                for (int x = glyph->x1; x < glyph->x2; ++x)
                    ink += coverage[static_cast<std::size_t>(Font::BakedSize - 1 - y) *
                                        Font::BakedSize +
                                    static_cast<std::size_t>(x)] > 128;
            // At 40 pixels for 1000 units, a side of 600 units is 24 pixels. A full square would
            // be about 576 pixels, so 300 leaves room for soft edges.
            EXPECT_GT(ink, 300);
        }
    }
    // 'C' and 'a' are one glyph; the advance comes from a side-bearing-only metric.
    EXPECT_EQ(font.getGlyph('C')->x2 - font.getGlyph('C')->x1,
              font.getGlyph('a')->x2 - font.getGlyph('a')->x1);
    EXPECT_EQ(font.getGlyph('C')->xadvance, font.getGlyph('A')->xadvance);
    // 'z' is unmapped and falls to glyph 0 with an advance of 500, against 700 for 'A'.
    EXPECT_GT(font.getGlyph('A')->xadvance, font.getGlyph('z')->xadvance);

    // The maps agree on each character, so the coverage must match byte for byte.
    const Baked groups = bake(buildFont(MapFormat::Groups).bytes);
    ASSERT_TRUE(groups.ok);
    EXPECT_TRUE(groups.coverage == coverage);
}

// A sound file can still hold metrics no glyph record holds: a 1-unit line height scales by 40,
// and 'A' becomes a 10-unit square 30000 units out with the widest advance.
TEST(TrueTypeFont, ExtremeMetricsAreClampedToTheGlyphRecord) {
    TestFont font = buildFont(MapFormat::Segments);
    Bytes& b = font.bytes;
    put16(b, font.table.at("hhea") + 4, 1);
    put16(b, font.table.at("hhea") + 6, 0);
    // The advance of glyph 1 in its long entry. Scaled, 32767 * 40 = 1310680 is far beyond 16
    // bits.
    put16(b, font.table.at("hmtx") + 4, 32767);
    const std::size_t a = font.glyph[1];
    // Offsets 2 to 8 are the box, 16 to 22 the x differences and 24 to 30 the y differences. The
    // differences add up to (30000, 0), (30000, 10), (30010, 10) and (30010, 0), which fits the
    // new box.
    for (const auto& [at, value] :
         {std::pair{2, 30000}, std::pair{4, 0}, std::pair{6, 30010}, std::pair{8, 10},
          std::pair{16, 30000}, std::pair{18, 0}, std::pair{20, 10}, std::pair{22, 0},
          std::pair{24, 0}, std::pair{26, 10}, std::pair{28, 0}, std::pair{30, -10}})
        put16(b, a + static_cast<std::size_t>(at), static_cast<std::uint16_t>(value));

    GuardedBytes guarded(b);
    Font baked;
    std::vector<std::uint8_t> coverage;
    ASSERT_TRUE(baked.bakeTrueType(guarded.data(), guarded.size(), coverage));
    baked.sortGlyphs();
    const Font::Glyph* glyph = baked.getGlyph('A');
    ASSERT_NE(glyph, nullptr);
    // Clamping must touch the offset and the advance without collapsing the glyph's area.
    EXPECT_NE(glyph->x1, glyph->x2);
    EXPECT_EQ(glyph->xoffset, 32767);
    EXPECT_EQ(glyph->xadvance, 32767);
}

TEST(TrueTypeFont, EveryCutOfTheFileIsRefused) {
    for (const MapFormat format : {MapFormat::Segments, MapFormat::Groups}) {
        const Bytes whole = buildFont(format).bytes;
        // Starts with the empty file and stops one byte short of the whole one.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const Baked baked = bake(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
            EXPECT_FALSE(baked.ok) << size;
            EXPECT_EQ(baked.glyphs, 0u) << size;
        }
    }
}

// A directory that still fits the file, with one table declared a byte short or empty.
TEST(TrueTypeFont, EveryTableDeclaredShorterThanItsContentIsRefused) {
    for (const MapFormat format : {MapFormat::Segments, MapFormat::Groups}) {
        const TestFont font = buildFont(format);
        for (const char* tag : kTags)
            for (const std::size_t cut : {std::size_t{1}, font.length.at(tag)}) {
                Bytes bytes = font.bytes;
                // Offset 12 of a directory record is the table's length. The content stays in
                // place, so the declared length alone reveals the shortage: the glyph table at 139
                // bytes no longer reaches the last location, 70 * 2 = 140.
                put32(bytes, font.record.at(tag) + 12,
                      static_cast<std::uint32_t>(font.length.at(tag) - cut));
                EXPECT_FALSE(bake(bytes).ok) << tag << " less " << cut;
            }
    }
}

TEST(TrueTypeFont, TableRecordsPointingOutsideTheFileAreRefused) {
    const TestFont font = buildFont(MapFormat::Segments);
    const std::uint32_t size = static_cast<std::uint32_t>(font.bytes.size());
    for (const char* tag : kTags) {
        const std::size_t record = font.record.at(tag);
        const std::uint32_t length = static_cast<std::uint32_t>(font.length.at(tag));
        // (offset, length): past the end, ending a byte past it, and a sum that wraps in 32 bits.
        for (const auto& [offset, declared] :
             {std::pair{size, length}, std::pair{size - length + 1, length},
              std::pair{std::uint32_t{16}, 0xFFFFFFFFu}, std::pair{0xFFFFFFF0u, 0x20u}}) {
            // The last two pairs would pass a check done in 32 bits: 16 + 0xFFFFFFFF wraps to 15
            // and 0xFFFFFFF0 + 0x20 to 16, both inside the file.
            Bytes bytes = font.bytes;
            put32(bytes, record + 8, offset);
            put32(bytes, record + 12, declared);
            EXPECT_FALSE(bake(bytes).ok) << tag << " at " << offset << " length " << declared;
        }
        // stb takes a table at offset 0 for a missing one.
        Bytes bytes = font.bytes;
        put32(bytes, record + 8, 0);
        EXPECT_FALSE(bake(bytes).ok) << tag << " at 0";
        // A required table of another name is missing.
        bytes = font.bytes;
        // Flips the case of the tag's last letter, so "cmap" becomes "cmaP" and the lookup no
        // longer finds it.
        bytes[record + 3] ^= 0x20;
        EXPECT_FALSE(bake(bytes).ok) << tag << " renamed";
    }
}

// One row of the damage table. The offsets used by apply fit one kind of character map, so format
// must name the font they were written for. apply takes offsets from the intact font and changes a
// copy of its bytes.
struct Damage {
    const char* what;
    const char* reason; // part of the logged refusal
    MapFormat format;
    std::function<void(const TestFont&, Bytes&)> apply;
};

// Fields stb follows without a check, each damaged on its own in an otherwise sound file.
const Damage kDamages[] = {
    {"a font collection", "not a single TrueType", MapFormat::Segments,
     [](const TestFont&, Bytes& b) { std::memcpy(b.data(), "ttcf", 4); }},
    {"a CFF font's tag", "CFF outlines are not supported", MapFormat::Segments,
     [](const TestFont&, Bytes& b) { std::memcpy(b.data(), "OTTO", 4); }},
    {"more tables than the file holds", "table directory runs past", MapFormat::Segments,
     [](const TestFont&, Bytes& b) { put16(b, 4, 0xFFFF); }},
    {"unknown glyph location format", "location format is unknown", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.table.at("head") + 50, 2); }},
    {"no long horizontal metrics", "no horizontal metrics", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.table.at("hhea") + 34, 0); }},
    {"more long metrics than the table holds", "horizontal metrics are cut short",
     MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.table.at("hhea") + 34, 4); }},
    {"ascent equal to descent", "ascent is not above", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.table.at("hhea") + 6, 800); }},
    {"no glyphs", "no glyphs", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.table.at("maxp") + 4, 0); }},
    {"a glyph more than the locations hold", "cut short", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.table.at("maxp") + 4, 5); }},
    {"a glyph location past the glyph table", "outside the glyph table", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) {
         // Entry 4 is the end of the last glyph: 71 stands for byte 142 in a table of 140.
         put16(b, f.table.at("loca") + 8, static_cast<std::uint32_t>(f.length.at("glyf") / 2 + 1));
     }},
    {"glyph locations out of order", "out of order", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) {
         // Glyph 1 would start at 33 and end at 32, where glyph 2 begins.
         put16(b, f.table.at("loca") + 2, get16(b, f.table.at("loca") + 4) + 1);
     }},
    {"a character map outside its table", "map lies outside its table", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) {
         // The map would begin exactly at the end of its table, with no byte left to read.
         put32(b, f.table.at("cmap") + 8, static_cast<std::uint32_t>(f.length.at("cmap")));
     }},
    {"no Unicode character map", "no Unicode character map", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.table.at("cmap") + 4, 1); }},
    {"character map format 2", "cannot be read", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.map, 2); }},
    {"character map format 8", "cannot be read", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.map, 8); }},
    {"more segments than the map holds", "points outside itself", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.map + 6, 0xFFFE); }},
    {"a range shift past the map", "points outside itself", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.map + 12, 0xFFFE); }},
    {"a search range past the map", "points outside itself", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) {
         // The two fields work together: the search halves the range as many times as the next
         // field says, so both are raised.
         put16(b, f.map + 8, 0xFFFE);
         put16(b, f.map + 10, 15);
     }},
    {"a glyph array offset past the map", "points outside itself", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.map + 14 + 6 * 3 + 2 + 2, 0xFFFE); }},
    {"a delta to a glyph the font does not have", "glyph the font does not have",
     MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.map + 14 + 4 * 3 + 2, 100 - 0x41); }},
    {"more groups than the map holds", "points outside itself", MapFormat::Groups,
     [](const TestFont& f, Bytes& b) { put32(b, f.map + 12, 1000); }},
    {"a group starting past the glyph count", "glyph the font does not have", MapFormat::Groups,
     [](const TestFont& f, Bytes& b) { put32(b, f.map + 16 + 8, 70000); }},
    {"a group starting at a glyph index above the int range", "glyph the font does not have",
     MapFormat::Groups, [](const TestFont& f, Bytes& b) { put32(b, f.map + 16 + 8, 0x80000000u); }},
    {"an inverted glyph box", "box is inverted", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) {
         // The edges 100 and 600 change places, so the left one lies right of the right one.
         put16(b, f.glyph[1] + 2, 600);
         put16(b, f.glyph[1] + 6, 100);
     }},
    {"instructions running past the glyph", "cut short", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.glyph[1] + 12, 0x4000); }},
    {"more points than the glyph holds", "cut short", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.glyph[1] + 10, 0x1000); }},
    {"a last contour of one point off the curve", "starts off its curve", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) {
         // Setting the last point index to 0 leaves a contour of one point. Clearing the lowest
         // flag bit then takes that point off the curve; the case needs both changes.
         put16(b, f.glyph[1] + 10, 0);
         b[f.glyph[1] + 14] &= 0xFE;
     }},
    {"a glyph shorter than its header", "shorter than its header", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) {
         // The last glyph starts at 57 and would end at 59, so it keeps 4 bytes of the 10 its
         // header takes.
         put16(b, f.table.at("loca") + 8, get16(b, f.table.at("loca") + 6) + 2);
     }},
    {"a composite glyph containing itself", "contains itself", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.glyph[3] + 12, 3); }},
    {"a composite part placed by matching points", "matching points", MapFormat::Segments,
     [](const TestFont& f, Bytes& b) { put16(b, f.glyph[3] + 10, 0x0020); }},
    {"a composite announcing a part after its last", "composite glyph is cut short",
     MapFormat::Segments,
     [](const TestFont& f, Bytes& b) {
         // The added 0x0020 announces another part, but the glyph's 26 bytes end with this one.
         put16(b, f.glyph[3] + 16, 0x0001 | 0x0002 | 0x0008 | 0x0020);
     }},
};

TEST(TrueTypeFont, DamagedFieldsAreRefusedBeforeStbFollowsThem) {
    for (const Damage& damage : kDamages) {
        const TestFont font = buildFont(damage.format);
        Bytes bytes = font.bytes;
        damage.apply(font, bytes);
        // A damage that writes back the value already there would test nothing, so it stops the
        // test here.
        ASSERT_NE(bytes, font.bytes) << damage.what;
        const Baked baked = bake(bytes);
        EXPECT_FALSE(baked.ok) << damage.what;
        EXPECT_EQ(baked.glyphs, 0u) << damage.what;
        // The log is not cleared between rows. The last line belongs to the bake just done because
        // a refusal logs its reason.
        const std::vector<std::string> log = Log::instance()->lines();
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find("TrueType font refused"), std::string::npos) << log.back();
        // Matching the reason shows that the intended check refused the file and not an earlier
        // one.
        EXPECT_NE(log.back().find(damage.reason), std::string::npos)
            << damage.what << ": " << log.back();
    }
}

// The reader is chosen by the file's first bytes; only bytes that say nothing leave it to the
// name's extension, whatever its case.
TEST(FontFormat, ChosenByContentsThenByExtensionInAnyCase) {
    using F = Font::Format;
    const Bytes sfnt = {0x00, 0x01, 0x00, 0x00, 0, 0};
    const Bytes bitmap = {'B', 'M', 'F', 3, 1, 0};
    // This and the collection below are sent to the TrueType reader, which then refuses them with
    // a reason of its own, as the damage table expects.
    const Bytes cff = {'O', 'T', 'T', 'O', 0, 0};
    const Bytes collection = {'t', 't', 'c', 'f', 0, 0};
    const Bytes apple = {'t', 'r', 'u', 'e', 0, 0};
    const Bytes other = {'x', 'y'};
    // A binary segment header comes first: the marker 0x80, a type byte and a 4-byte length. The
    // readable "%!" starts at byte 6.
    const Bytes type1Binary = {0x80, 0x01, 0x10, 0x00, 0x00, 0x00, '%', '!'};
    const Bytes type1Text = {'%', '!', 'F', 'o', 'n', 't', 'T', 'y', 'p', 'e', '1'};
    const Bytes adobe = {'%', '!', 'P', 'S', '-', 'A', 'd', 'o', 'b', 'e', 'F', 'o', 'n', 't'};
    const auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    const Bytes resource = text("%!PS-Adobe-3.0 Resource-Font\n%%Title: Serif\n");
    // Ends without a line break, so the end of the data must also count as the end of the line.
    const Bytes resourceOld = text("%!PS-Adobe-2.1 Resource-Font");
    // Begins with the wanted words but goes on, so a mere prefix match would take it wrongly.
    const Bytes fontSet = text("%!PS-Adobe-3.0 Resource-FontSet\n");
    const Bytes document = text("%!PS-Adobe-3.0 EPSF-3.0\n");
    const Bytes noVersion = text("%!PS-Adobe- Resource-Font\n");
    struct Case {
        const char* path;
        const Bytes& bytes;
        F format;
    };
    for (const Case& c : {
             // The rows pair known first bytes with foreign extensions to show that contents win.
             // Those with "other" rest on the extension: ".ttfx" is not ".ttf", a dot in a
             // directory name does not count, and what is left over is a bitmap font.
             Case{"font/a.ttf", sfnt, F::TrueType},
             Case{"font/a.TTF", sfnt, F::TrueType},
             Case{"font/a.fnt", sfnt, F::TrueType},
             Case{"font/a", sfnt, F::TrueType},
             Case{"font/a.otf", cff, F::TrueType},
             Case{"font/a.OTF", cff, F::TrueType},
             Case{"font/a.bin", collection, F::TrueType},
             Case{"font/a.bin", apple, F::TrueType},
             Case{"font/a.ttf", bitmap, F::BitmapFont},
             Case{"font/a.fnt", bitmap, F::BitmapFont},
             Case{"font/a.Ttf", other, F::TrueType},
             Case{"font/a.OtF", other, F::TrueType},
             Case{"font/a.ttc", other, F::TrueType},
             Case{"font/a.fnt", other, F::BitmapFont},
             Case{"font/a.ttfx", other, F::BitmapFont},
             Case{"font.ttf/a", other, F::BitmapFont},
             Case{"font/a.fnt", type1Binary, F::Type1},
             Case{"font/a.bin", type1Text, F::Type1},
             Case{"font/a", adobe, F::Type1},
             Case{"font/a.pfb", other, F::Type1},
             Case{"font/a.PFA", other, F::Type1},
             Case{"font/a.t1", other, F::Type1},
             Case{"font/a.pfb", sfnt, F::TrueType},
             // The resource form is known by its bytes under any name; other PostScript is not.
             Case{"font/a.fnt", resource, F::Type1},
             Case{"font/a", resource, F::Type1},
             Case{"font/a.ttf", resourceOld, F::Type1},
             Case{"font/a.fnt", fontSet, F::BitmapFont},
             Case{"font/a.fnt", document, F::BitmapFont},
             Case{"font/a.fnt", noVersion, F::BitmapFont},
         }) {
        EXPECT_EQ(Font::formatOf(c.path, c.bytes.data(), c.bytes.size()), c.format) << c.path;
    }
    // Null with length 0 is allowed and leaves the choice to the name.
    EXPECT_EQ(Font::formatOf("a.ttf", nullptr, 0), F::TrueType);
    EXPECT_EQ(Font::formatOf("a.fnt", nullptr, 0), F::BitmapFont);
}

// A Type 1 font is named as a kind of font the game does not read, not as a damaged file.
class FontKinds : public qtest::FsTest {};

TEST_F(FontKinds, TypeOneFontIsRefusedAsAKindNotRead) {
    std::filesystem::create_directories(writeDir() / "font");
    // The length is given because the literal holds zero bytes, where a plain conversion would
    // stop: 6 header bytes and 18 characters make 24.
    putFile("font/serif.pfb", std::string("\x80\x01\x10\x00\x00\x00%!PS-AdobeFont-1.0", 24));
    putFile("font/serif.t1", std::string("%!FontType1-1.0: Serif"));
    putFile("font/serif.fnt", std::string("%!PS-Adobe-3.0 Resource-Font\n%%Title: Serif\n"));
    for (const char* path : {"font/serif.pfb", "font/serif.t1", "font/serif.fnt"}) {
        Log::instance()->echo = false;
        // Old lines go first, so the checks below see the messages of this path alone.
        Log::instance()->history.clear();
        qel::ContentManager manager;
        auto font = manager.get<Font>(path);
        EXPECT_TRUE(qtest::logContains(std::string("Font ") + path + " is a Type 1 font")) << path;
        EXPECT_FALSE(qtest::logContains("damaged")) << path;
        // An entry without content and a Font without glyphs are both accepted as a refusal.
        if (font) {
            EXPECT_TRUE(font->glyphs.empty()) << path;
        }
    }
}

// Installed fonts: each sound one is taken, and cut at any table's edge or pointed outside
// itself it is refused.
std::vector<std::filesystem::path> installedFonts() {
    std::vector<std::filesystem::path> found;
    const std::filesystem::path dir = "/usr/share/fonts/truetype/dejavu";
    std::error_code ec;
    // With the error code, a missing directory gives an empty range instead of an exception, and
    // the caller then skips its test.
    for (const auto& item : std::filesystem::directory_iterator(dir, ec))
        if (item.path().extension() == ".ttf")
            found.push_back(item.path());
    // Directory order is unspecified; sorting makes the first font the same on each run.
    std::sort(found.begin(), found.end());
    return found;
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the caller's bake then reports as
    // a failure.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TrueTypeFont, InstalledFontsAreTakenWholeAndRefusedCut) {
    const std::vector<std::filesystem::path> fonts = installedFonts();
    if (fonts.empty())
        GTEST_SKIP() << "no TrueType font installed";
    for (const std::filesystem::path& path : fonts) {
        const Bytes whole = readFile(path);
        const Baked baked = bake(whole);
        EXPECT_TRUE(baked.ok) << path;
        EXPECT_EQ(baked.glyphs, 283u) << path;
    }

    const Bytes whole = readFile(fonts.front());
    const std::uint32_t tables = get16(whole, 4);
    const std::uint32_t size = static_cast<std::uint32_t>(whole.size());
    for (std::uint32_t i = 0; i < tables; ++i) {
        // The directory starts after a 12-byte header and has 16 bytes per table, with the offset
        // at +8 and the length at +12.
        const std::size_t record = 12 + 16 * i;
        const std::uint32_t offset = get32(whole, record + 8);
        const std::uint32_t length = get32(whole, record + 12);
        // Cuts where the table starts, in its middle and one byte before its end. Refusal is
        // expected for each table in the directory, not just the seven the small font carries.
        for (const std::uint32_t cut : {offset, offset + length / 2, offset + length - 1})
            if (cut < size) {
                EXPECT_FALSE(bake(Bytes(whole.begin(), whole.begin() + cut)).ok)
                    << fonts.front() << " cut at " << cut;
            }
        Bytes outside = whole;
        // The table would end one byte past the file. Working on a new copy keeps the damage to
        // one record at a time.
        put32(outside, record + 8, size - length + 1);
        EXPECT_FALSE(bake(outside).ok) << fonts.front() << " table " << i;
    }
}

} // namespace
