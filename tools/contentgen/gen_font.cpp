// The font step: turns the glyphs drawn as text in assets/font/jackey.glyphs into the binary
// bitmap font "font/jackey.fnt" and its page picture (white ink on transparent). The syntax is
// described at the top of the glyph file.
#include "generator.h"
#include "pixel_image.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace contentgen {
namespace {

// Page width in pixels; the height comes from the packing, and both go into the font's common
// block as 16-bit values.
constexpr int PageWidth = 256;

struct Ink {
    int x, y; // pen-relative x, line-top-relative y
};

// A glyph may have no ink at all, like a space: it then gets no area on the page but still moves
// the pen by its advance.
struct GlyphSource {
    std::vector<Ink> ink;
    int advance = 0;
};

// Width and height are those of the drawn box, '.' margins included, so blank columns or rows in a
// mark's picture shift where it lands. The gap counts for marks above the base glyph; those below
// ignore it.
struct MarkSource {
    std::vector<Ink> ink; // relative to the mark's own top-left
    int width = 0, height = 0;
    bool below = false;
    int gap = 1;
};

// A request noted during parsing and carried out once the whole file is read, so its base and mark
// may be drawn further down. The line number is kept for errors reported that late.
struct Compose {
    std::uint32_t id = 0;
    std::uint32_t base = 0;
    std::string mark;
    int dx = 0;
    int line = 0;
};

// A blank line or a comment is no row, so either one ends a picture.
bool isRow(const std::string& line) {
    return !line.empty() && line.find_first_not_of("#.") == std::string::npos;
}

// The '\r' goes too, so files with CRLF line ends parse alike and picture rows still pass isRow.
std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// One character written as itself (UTF-8) or as U+XXXX.
bool parseCodePoint(const std::string& word, std::uint32_t& cp) {
    if (word.size() > 2 && word[0] == 'U' && word[1] == '+') {
        char* end = nullptr;
        const unsigned long v = std::strtoul(word.c_str() + 2, &end, 16);
        if (*end != '\0' || v > 0x10FFFF)
            return false;
        cp = static_cast<std::uint32_t>(v);
        return true;
    }
    // The lead byte has to agree with the length of the whole word, so a word of two characters is
    // refused. The payload bits are then joined: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    const auto* b = reinterpret_cast<const unsigned char*>(word.data());
    const std::size_t n = word.size();
    if (n == 1 && b[0] < 0x80) {
        cp = b[0];
        return true;
    }
    if (n == 2 && (b[0] & 0xE0) == 0xC0) {
        cp = ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
        return true;
    }
    if (n == 3 && (b[0] & 0xF0) == 0xE0) {
        cp = ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
        return true;
    }
    if (n == 4 && (b[0] & 0xF8) == 0xF0) {
        cp = ((b[0] & 0x07u) << 18) | ((b[1] & 0x3Fu) << 12) | ((b[2] & 0x3Fu) << 6) |
             (b[3] & 0x3Fu);
        return true;
    }
    return false;
}

// Writes the value on success alone, so callers can preset a default and try several keys in turn
// on one word.
bool option(const std::string& word, const char* key, int& value) {
    const std::string prefix = std::string(key) + "=";
    if (word.rfind(prefix, 0) != 0)
        return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str() + prefix.size(), &end, 10);
    // With nothing after '=', strtol also stops at the terminator, so the length test is what
    // refuses an empty value such as "gap=".
    if (*end != '\0' || word.size() == prefix.size())
        return false;
    value = static_cast<int>(v);
    return true;
}

class GlyphFile {
public:
    std::string fontName = "jackey";
    std::string pageName;
    int lineHeight = 0;
    int base = 0;
    std::map<std::uint32_t, GlyphSource> glyphs;
    std::map<std::string, MarkSource> marks;
    std::vector<Compose> composes;

    // Statements are handled in file order, and glyphStatement positions rows with the baseline
    // known at that moment, so the font statement has to come before the glyphs.
    bool parse(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(trim(line));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Set before the rows are taken, so an error about a picture names the line of its
            // statement.
            line_ = static_cast<int>(i) + 1;
            const std::string& line = lines[i];
            if (line.empty() || line.rfind("//", 0) == 0)
                continue;
            std::vector<std::string> w;
            std::istringstream words(line);
            for (std::string word; words >> word;)
                w.push_back(word);
            // The rows of a glyph or mark follow its statement.
            std::vector<std::string> rows;
            // Moves the outer loop's index past the rows it takes, so they aren't read again as
            // statements. With no rows it succeeds, which lets a glyph be blank; a mark has to
            // check for that itself, as markStatement reads the first row.
            auto takeRows = [&]() {
                while (i + 1 < lines.size() && isRow(lines[i + 1]))
                    rows.push_back(lines[++i]);
                for (const std::string& r : rows)
                    if (r.size() != rows[0].size())
                        return false;
                return true;
            };
            if (w[0] == "font") {
                if (!fontStatement(w))
                    return false;
            } else if (w[0] == "glyph") {
                if (!takeRows())
                    return error("rows of different widths");
                if (!glyphStatement(w, rows))
                    return false;
            } else if (w[0] == "mark") {
                if (!takeRows() || rows.empty())
                    return error("a mark needs rows of one width");
                if (!markStatement(w, rows))
                    return false;
            } else if (w[0] == "compose") {
                if (!composeStatement(w))
                    return false;
            } else {
                return error("unknown statement '" + w[0] + "'");
            }
        }
        // Catches a file with no font statement, and one whose "page=" has nothing after it.
        if (lineHeight <= 0 || pageName.empty())
            return error("missing font statement");
        return applyComposes();
    }

private:
    int line_ = 0;

    // Returns false so that a caller can report and give up in one statement.
    bool error(const std::string& what) {
        fail("font: jackey.glyphs:" + std::to_string(line_) + ": " + what);
        return false;
    }

    bool fontStatement(const std::vector<std::string>& w) {
        if (w.size() != 5)
            return error("font NAME line=N base=N page=FILE");
        fontName = w[1];
        if (!option(w[2], "line", lineHeight) || !option(w[3], "base", base) ||
            w[4].rfind("page=", 0) != 0 || lineHeight <= 0 || lineHeight > 255)
            return error("font NAME line=N base=N page=FILE");
        pageName = w[4].substr(5);
        return true;
    }

    bool glyphStatement(const std::vector<std::string>& w, const std::vector<std::string>& rows) {
        std::uint32_t id;
        if (w.size() < 2 || !parseCodePoint(w[1], id))
            return error("glyph CHAR [advance=N] [below=N] [xoffset=N]");
        if (glyphs.count(id))
            return error("glyph " + w[1] + " drawn twice");
        const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
        const int height = static_cast<int>(rows.size());
        // By default one blank column follows the picture; a glyph without rows advances by 1
        // unless told otherwise.
        int advance = width + 1, below = 0, xoffset = 0;
        for (std::size_t k = 2; k < w.size(); ++k)
            if (!option(w[k], "advance", advance) && !option(w[k], "below", below) &&
                !option(w[k], "xoffset", xoffset))
                return error("unknown glyph option " + w[k]);
        GlyphSource g;
        g.advance = advance;
        // The last row sits just above the baseline, and "below" pushes the picture down. With
        // base 10 and 7 rows the picture covers rows 3 to 9; with below=2 it covers 5 to 11.
        const int top = base + below - height;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                if (rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#')
                    g.ink.push_back({xoffset + c, top + r});
        glyphs[id] = std::move(g);
        return true;
    }

    bool markStatement(const std::vector<std::string>& w, const std::vector<std::string>& rows) {
        if (w.size() < 2)
            return error("mark NAME [below] [gap=N]");
        MarkSource m;
        for (std::size_t k = 2; k < w.size(); ++k) {
            if (w[k] == "below")
                m.below = true;
            else if (!option(w[k], "gap", m.gap))
                return error("unknown mark option " + w[k]);
        }
        m.width = static_cast<int>(rows[0].size());
        m.height = static_cast<int>(rows.size());
        for (int r = 0; r < m.height; ++r)
            for (int c = 0; c < m.width; ++c)
                if (rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#')
                    m.ink.push_back({c, r});
        // A repeated name replaces the earlier drawing, and since composes run after parsing, they
        // all see the last one.
        marks[w[1]] = std::move(m);
        return true;
    }

    bool composeStatement(const std::vector<std::string>& w) {
        Compose c;
        c.line = line_;
        if (w.size() < 4 || !parseCodePoint(w[1], c.id) || !parseCodePoint(w[2], c.base))
            return error("compose CHAR BASE MARK [dx=N]");
        c.mark = w[3];
        for (std::size_t k = 4; k < w.size(); ++k)
            if (!option(w[k], "dx", c.dx))
                return error("unknown compose option " + w[k]);
        composes.push_back(c);
        return true;
    }

    // Halves rounding down for negative values too, where plain division rounds towards zero: -3
    // gives -2, not -1. An odd difference in width thus leans a mark to the left whether it is
    // narrower or wider than its base.
    static int floorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

    // Runs in file order and adds each result to the glyphs, so a later compose can build on an
    // earlier one, for instance to stack two marks.
    bool applyComposes() {
        for (const Compose& c : composes) {
            line_ = c.line;
            const auto base_ = glyphs.find(c.base);
            const auto mark = marks.find(c.mark);
            if (base_ == glyphs.end() || base_->second.ink.empty())
                return error("compose: the base glyph is missing or empty");
            if (mark == marks.end())
                return error("compose: unknown mark " + c.mark);
            if (glyphs.count(c.id))
                return error("compose: glyph drawn twice");
            // A copy, so the base glyph stays as drawn; the new glyph also takes over its advance,
            // however wide the mark is.
            GlyphSource g = base_->second;
            int minX = g.ink[0].x, maxX = minX, minY = g.ink[0].y, maxY = minY;
            for (const Ink& p : g.ink) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            const MarkSource& m = mark->second;
            // Centres the mark's box on the ink of the base, not on its advance. Ink in columns 1
            // to 5 and a mark 3 wide give 1 + floorHalf(2) = 2, so the mark covers columns 2 to 4
            // before dx.
            const int x0 = minX + floorHalf((maxX - minX + 1) - m.width) + c.dx;
            // A mark below starts at the baseline, or under the lowest ink if that reaches further
            // down. One above leaves "gap" empty rows: with ink from row 3, gap 1 and height 2 it
            // fills rows 0 and 1. The result may be negative, above the top of the line.
            const int y0 = m.below ? std::max(base, maxY + 1) : minY - m.gap - m.height;
            for (const Ink& p : m.ink)
                g.ink.push_back({x0 + p.x, y0 + p.y});
            glyphs[c.id] = std::move(g);
        }
        return true;
    }
};

// Builds little-endian data byte by byte, so the output doesn't depend on the machine's byte
// order.
struct Writer {
    std::vector<std::uint8_t> bytes;
    void u8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    // The size counts the payload without the five bytes of type and length, which is why each
    // block is first filled in a Writer of its own.
    void block(std::uint8_t type, const std::vector<std::uint8_t>& payload) {
        u8(type);
        u32(static_cast<std::uint32_t>(payload.size()));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    }
};

bool generateFont(const Context& ctx) {
    std::string text;
    if (!readSource(ctx.assets / "font" / "jackey.glyphs", text))
        return false;
    GlyphFile file;
    if (!file.parse(text))
        return false;

    // Trim every glyph to its ink and pack the pictures.
    struct Placed {
        std::uint32_t id;
        int xoffset, yoffset, width, height, advance;
    };
    // This list, the sizes and the packed positions share one index. They follow the map's order,
    // so the characters are written by ascending code point.
    std::vector<Placed> placed;
    std::vector<std::pair<int, int>> sizes;
    for (const auto& [id, g] : file.glyphs) {
        Placed p{id, 0, 0, 0, 0, g.advance};
        if (!g.ink.empty()) {
            int minX = g.ink[0].x, maxX = minX, minY = g.ink[0].y, maxY = minY;
            for (const Ink& i : g.ink) {
                minX = std::min(minX, i.x);
                maxX = std::max(maxX, i.x);
                minY = std::min(minY, i.y);
                maxY = std::max(maxY, i.y);
            }
            // The trimmed margins live on as offsets: ink in columns 1 to 5 and rows 3 to 9
            // becomes a 5 by 7 picture with offsets 1 and 3.
            p = {id, minX, minY, maxX - minX + 1, maxY - minY + 1, g.advance};
        }
        placed.push_back(p);
        sizes.emplace_back(p.width, p.height);
    }
    std::vector<PackedRect> at;
    const int pageHeight = packShelves(sizes, PageWidth, 1, at);
    if (pageHeight < 0) {
        fail("font: a glyph is wider than the page");
        return false;
    }
    PixelImage page(PageWidth, pageHeight);
    for (std::size_t k = 0; k < placed.size(); ++k)
        for (const Ink& i : file.glyphs.at(placed[k].id).ink)
            page.set(at[k].x + i.x - placed[k].xoffset, at[k].y + i.y - placed[k].yoffset,
                     0xFFFFFFFFu);

    Writer w;
    // The signature and version 3 of the binary BMFont format; the numbered blocks follow.
    w.u8('B');
    w.u8('M');
    w.u8('F');
    w.u8(3);
    Writer info; // size, flags, charset, stretch, smoothing, padding, spacing, outline, name
    info.u16(static_cast<unsigned>(file.lineHeight));
    info.u8(0);
    info.u8(0);
    info.u16(100);
    info.u8(0);
    // Four padding bytes in one write, all zero.
    info.u32(0);
    info.u8(1);
    info.u8(1);
    info.u8(0);
    for (char c : file.fontName)
        info.u8(static_cast<unsigned char>(c));
    info.u8(0);
    w.block(1, info.bytes);
    Writer common; // ink in alpha, colour channels set to one
    common.u16(static_cast<unsigned>(file.lineHeight));
    common.u16(static_cast<unsigned>(file.base));
    common.u16(PageWidth);
    common.u16(static_cast<unsigned>(pageHeight));
    common.u16(1);
    common.u8(0);
    common.u8(0);
    common.u8(4);
    common.u8(4);
    common.u8(4);
    w.block(2, common.bytes);
    // One zero-terminated name, matching the page count of 1 in the common block.
    Writer pages;
    for (char c : file.pageName)
        pages.u8(static_cast<unsigned char>(c));
    pages.u8(0);
    w.block(3, pages.bytes);
    // Each record takes 20 bytes; the format stores no count, so readers divide the block size by
    // that.
    Writer chars;
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const Placed& p = placed[k];
        chars.u32(p.id);
        chars.u16(static_cast<unsigned>(p.width ? at[k].x : 0));
        chars.u16(static_cast<unsigned>(p.width ? at[k].y : 0));
        chars.u16(static_cast<unsigned>(p.width));
        chars.u16(static_cast<unsigned>(p.height));
        // Offsets can be negative and are stored as signed 16-bit values: -1 becomes 0xFFFF.
        chars.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(p.xoffset)));
        chars.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(p.yoffset)));
        chars.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(p.advance)));
        chars.u8(0);
        // 15 marks the glyph as present in all four channels.
        chars.u8(15);
    }
    w.block(4, chars.bytes);

    // The picture goes first, and if that fails the font file naming it isn't written.
    return writeStaged(ctx, "font/" + file.pageName, encodePng(page)) &&
           writeStaged(ctx, "font/" + file.fontName + ".fnt", w.bytes);
}

StepRegistration reg("font", OrderFont, generateFont);

} // namespace
} // namespace contentgen
