// The bitmap-font reader on hand-made files, glyph lookup, text measuring and the UTF-8 decoder.
#include "engine/gfx/font.h"
#include "engine/gfx/utf8.h"
#include "tests/atlas/atlas_bytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qel::Font;
using qtest::AtlasBytes;

// A common block of 15 bytes: five 16-bit numbers, then five single bytes. Those hold 1 to 5, all
// different, so that two swapped fields would show in a test.
AtlasBytes common(std::uint16_t lineHeight, std::uint16_t base, std::uint16_t pages) {
    AtlasBytes c;
    c.u16(lineHeight).u16(base).u16(256).u16(128).u16(pages);
    c.u8(1).u8(2).u8(3).u8(4).u8(5);
    return c;
}

// One glyph record of 20 bytes. The y position 2, height 9, y offset 1 and channel 15 are the same
// for every glyph; the tests vary the rest. Signed numbers are cast to unsigned 16 bits, which
// keeps their bit pattern.
AtlasBytes& glyph(AtlasBytes& b, std::uint32_t id, std::uint16_t x, std::uint16_t w,
                  std::int16_t xoffset, std::int16_t advance, std::uint8_t page = 0) {
    b.i32(static_cast<std::int32_t>(id)).u16(x).u16(2).u16(w).u16(9);
    b.u16(static_cast<std::uint16_t>(xoffset)).u16(1).u16(static_cast<std::uint16_t>(advance));
    return b.u8(page).u8(15);
}

// "BMF" 3, an info block, common (line 12, base 10, one page), pages, and glyphs A, B and ?.
AtlasBytes sampleFont() {
    AtlasBytes b;
    b.raw("BMF").u8(3);
    AtlasBytes info;
    // Fourteen fixed bytes, then a zero-terminated name.
    info.raw("0123456789abcd").raw("name").u8(0);
    b.block(1, info);
    b.block(2, common(12, 10, 1));
    AtlasBytes pages;
    pages.raw("page_0.png").u8(0);
    b.block(3, pages);
    AtlasBytes chars;
    // The glyphs are deliberately out of code order, B before A, so lookups depend on the sorting
    // done in load().
    glyph(chars, 'B', 10, 5, 1, 7);
    glyph(chars, 'A', 0, 4, 1, 6);
    glyph(chars, '?', 20, 3, 0, 5);
    b.block(4, chars);
    return b;
}

Font load(const AtlasBytes& bytes, bool* ok = nullptr) {
    Font font;
    const bool loaded = font.loadBMFont(bytes.data.data(), bytes.data.size());
    // Sorting comes before any getGlyph() call and also after a failed load, since the damage
    // tests look up glyphs that were read before the bad block.
    font.sortGlyphs();
    if (ok)
        *ok = loaded;
    return font;
}

TEST(FontReader, ReadsCommonPagesAndGlyphs) {
    bool ok = false;
    const Font font = load(sampleFont(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(font.lineHeight, 12);
    EXPECT_EQ(font.base, 10);
    EXPECT_EQ(font.scaleW, 256);
    EXPECT_EQ(font.scaleH, 128);
    EXPECT_EQ(font.pageCount, 1);
    EXPECT_EQ(std::vector<int>({font.bitField, font.alphaChannel, font.redChannel,
                                font.greenChannel, font.blueChannel}),
              std::vector<int>({1, 2, 3, 4, 5}));
    ASSERT_EQ(font.pages.size(), 1u);
    EXPECT_EQ(font.pages[0].fileName, "page_0.png");
    ASSERT_EQ(font.glyphs.size(), 3u);
    const Font::Glyph* a = font.getGlyph('A');
    ASSERT_NE(a, nullptr);
    // The corners come from position and size: x 0 + 4 = 4 and y 2 + 9 = 11. The remaining numbers
    // are the offsets, advance, page and channel as written.
    EXPECT_EQ(std::vector<int>({a->x1, a->y1, a->x2, a->y2, a->xoffset, a->yoffset, a->xadvance,
                                a->page, a->channel}),
              std::vector<int>({0, 2, 4, 11, 1, 1, 6, 0, 15}));
    EXPECT_EQ(font.getGlyph('C'), nullptr);
    // The low 16 bits of 0x10041 are 0x41, the code of 'A'. A lookup that shortened the code to 16
    // bits would wrongly find that glyph.
    EXPECT_EQ(font.getGlyph(0x10041), nullptr);
}

TEST(FontReader, KerningBlockOf100BytesGives10PairsAndTheNextBlockFollows) {
    AtlasBytes b;
    b.raw("BMF").u8(3);
    AtlasBytes kerning;
    // A pair is 4 + 4 + 2 = 10 bytes in the file. A struct with these fields is usually padded to
    // 12 in memory, and dividing 100 by 12 would give only 8 pairs. The last pair has first = 65 +
    // 9 = 74 and amount -9, which must be read back as signed.
    for (int i = 0; i < 10; ++i)
        kerning.i32(65 + i).i32(66).u16(static_cast<std::uint16_t>(-i));
    b.block(5, kerning);
    AtlasBytes chars;
    glyph(chars, 'Z', 0, 4, 0, 5);
    // This glyph is found only if the reader stands exactly at the end of the kerning block.
    b.block(4, chars);
    bool ok = false;
    const Font font = load(b, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(font.kerningPairs.size(), 10u);
    EXPECT_EQ(font.kerningPairs[9].first, 74u);
    EXPECT_EQ(font.kerningPairs[9].amount, -9);
    EXPECT_NE(font.getGlyph('Z'), nullptr);
}

TEST(FontReader, UnknownBlocksAndRecordRemaindersAreSkippedBySize) {
    AtlasBytes b;
    b.raw("BMF").u8(3);
    AtlasBytes unknown;
    unknown.raw("\x04\x00\x00\x00seven"); // looks like a block header if read as one
    // Type 9 has no meaning to the reader, so the size is all it has to find the next block.
    b.block(9, unknown);
    AtlasBytes chars;
    glyph(chars, 'A', 0, 4, 0, 5);
    chars.raw("xyz"); // 23 bytes: one record and three spare bytes
    b.block(4, chars);
    AtlasBytes common2 = common(20, 15, 0);
    // Five bytes beyond the 15 that are used. They must be skipped, and a common block must also
    // be accepted after the glyphs.
    common2.raw("extra");
    b.block(2, common2);
    bool ok = false;
    const Font font = load(b, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(font.glyphs.size(), 1u);
    EXPECT_EQ(font.lineHeight, 20);
}

TEST(FontReader, DamagedBlocksStopReadingAndKeepEarlierOnes) {
    struct Case {
        const char* what;
        AtlasBytes tail; // appended after a good common block and a glyph block
    };
    std::vector<Case> cases;
    // Each chain returns a reference to a temporary, which is copied into the Case before the
    // statement ends.
    cases.push_back({"negative size", AtlasBytes().u8(4).i32(-20)});
    cases.push_back({"size past the end", AtlasBytes().u8(4).i32(400).raw("short")});
    cases.push_back({"cut block header", AtlasBytes().u8(4).u8(20)});
    cases.push_back({"common block too short", AtlasBytes().u8(2).i32(3).raw("abc")});
    cases.push_back({"page name without end", AtlasBytes().u8(3).i32(4).raw("abcd")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtlasBytes b;
        b.raw("BMF").u8(3).block(2, common(12, 10, 1));
        AtlasBytes chars;
        glyph(chars, 'A', 0, 4, 0, 5);
        b.block(4, chars);
        // The tail is appended as raw bytes because block() always writes the size that matches
        // its payload and so can't produce these faults.
        b.data.insert(b.data.end(), c.tail.data.begin(), c.tail.data.end());
        bool ok = true;
        const Font font = load(b, &ok);
        EXPECT_FALSE(ok);
        // Matters most for the short common block: its "ab" read as a line height would be 0x6261
        // = 25185. The earlier value must not be partly overwritten.
        EXPECT_EQ(font.lineHeight, 12);
        EXPECT_NE(font.getGlyph('A'), nullptr);
    }
}

TEST(FontReader, PageNamesEndAtZeroOrAHighByte) {
    AtlasBytes b;
    b.raw("BMF").u8(3).block(2, common(12, 10, 3));
    AtlasBytes pages;
    // The 0xC3 ends "two" just as a zero would. It is consumed and belongs to neither name, so
    // "three" starts cleanly after it.
    pages.raw("one").u8(0).raw("two").u8(0xC3).raw("three").u8(0);
    b.block(3, pages);
    const Font font = load(b);
    ASSERT_EQ(font.pages.size(), 3u);
    EXPECT_EQ(font.pages[0].fileName, "one");
    EXPECT_EQ(font.pages[1].fileName, "two");
    EXPECT_EQ(font.pages[2].fileName, "three");
}

TEST(FontReader, AGlyphOnAMissingPageHasNoTexture) {
    AtlasBytes b = sampleFont();
    AtlasBytes chars;
    // Page 7, while the sample font has one page. The glyph itself is kept and only its texture is
    // null. It arrives in a second glyph block, which adds to the first.
    glyph(chars, 'X', 0, 4, 0, 5, 7);
    b.block(4, chars);
    const Font font = load(b);
    const Font::Glyph* x = font.getGlyph('X');
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(font.glyphTexture(*x), nullptr);
}

TEST(FontReader, TruncationAtAnyByteNeverCrashesAndKeepsWholeBlocks) {
    const AtlasBytes full = sampleFont();
    std::size_t lastGlyphs = 0;
    for (std::size_t size = 0; size < full.data.size(); ++size) {
        // Exactly sized heap copies, so reading past the end is caught by the sanitizer.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
        std::copy(full.data.begin(), full.data.begin() + static_cast<long>(size), copy.get());
        Font font;
        font.loadBMFont(copy.get(), size); // a cut at a block boundary is a valid file
        // A glyph block counts whole or not at all; one or two glyphs would mean that part of a
        // cut block was taken.
        EXPECT_TRUE(font.glyphs.empty() || font.glyphs.size() == 3u) << size;
        // A longer piece of the same file must never yield fewer glyphs than a shorter one.
        EXPECT_GE(font.glyphs.size(), lastGlyphs);
        lastGlyphs = font.glyphs.size();
    }
}

// --- Measuring ----------------------------------------------------------------------------------

class Measure : public ::testing::Test {
protected:
    // The font is loaded anew for each test, so a fallback glyph set in one doesn't reach the
    // others.
    void SetUp() override { font = load(sampleFont()); }

    // Measures exactly `text` from an exactly sized heap buffer (no terminator behind it).
    Font::Size measure(const std::string& text) const {
        std::unique_ptr<char[]> copy(new char[text.size() ? text.size() : 1]);
        std::copy(text.begin(), text.end(), copy.get());
        return font.measureString(copy.get(), static_cast<std::uint32_t>(text.size()));
    }

    Font font;
};

TEST_F(Measure, LastGlyphOfALineCountsByItsVisibleExtent) {
    // A: width 4, xoffset 1, advance 6. B: width 5, xoffset 1, advance 7.
    struct Case {
        std::string text;
        int width, height;
    };
    // Every glyph adds its advance except the last of a line, which adds offset plus width: A 1 +
    // 4 = 5, B 1 + 5 = 6. So "AB" is 6 + 6 = 12 wide. The widest line gives the width, and each
    // newline adds 12 to the height. The string with an embedded zero needs an explicit length,
    // and it ends at that zero. "\xFF" and "B" are separate literals because B would otherwise be
    // taken as another hex digit.
    const Case cases[] = {
        {"", 0, 12},
        {std::string("A\0", 2), 5, 12},
        {"A", 5, 12},
        {"AB", 6 + 6, 12},
        {"BA", 7 + 5, 12},
        {"AB\nA", 12, 24},
        {"A\nABBA", 6 + 7 + 7 + 5, 24},
        {"\n\n", 0, 36},
        {"A\r", 6 + 0, 12}, // "\r" measures as the (empty) fallback glyph
        {"A\xC3", 6, 12},   // a cut sequence is not measured; A is not last by its byte
        {"A\xFF"
         "B",
         6, 12}, // invalid UTF-8 stops the measure; A counted by its advance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const Font::Size size = measure(c.text);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST_F(Measure, MissingGlyphsUseTheFallback) {
    EXPECT_EQ(measure("C").width, 0);
    // The missing C adds nothing, but the first A still counts by its advance because it isn't
    // last: 6 + 0 + 5 = 11.
    EXPECT_EQ(measure("ACA").width, 6 + 0 + 5);
    font.fallbackGlyph = *font.getGlyph('?');
    // The '?' glyph has offset 0 and width 3, so as the last glyph it measures 3.
    EXPECT_EQ(measure("C").width, 3);
    // Three bytes that form one code point, U+20AC, so the fallback's advance of 5 is added once,
    // followed by the final A with 5.
    EXPECT_EQ(measure("\xE2\x82\xAC"
                      "A")
                  .width,
              5 + 5);
}

TEST_F(Measure, NullTextMeasuresAsEmpty) {
    // No text is still one line, so the height is the line height.
    const Font::Size size = font.measureString(nullptr, 0);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 12);
}

// --- UTF-8 --------------------------------------------------------------------------------------

// Code points of text, or the count before the decoder rejected it.
std::vector<std::uint32_t> decode(const std::string& text, bool* rejected = nullptr) {
    std::vector<std::uint32_t> out;
    // Both variables carry a partly read sequence from one byte to the next, so they live outside
    // the loop. A new text must start in the accept state.
    std::uint32_t state = qel::Utf8Accept, cp = 0;
    if (rejected)
        *rejected = false;
    for (unsigned char byte : text) {
        if (qel::utf8Decode(state, cp, byte) == qel::Utf8Reject) {
            if (rejected)
                *rejected = true;
            break;
        }
        // The code point is finished only when the state is back at accept; in between, cp holds
        // partial bits. A sequence cut off by the end of the text is therefore neither delivered
        // nor reported as rejected.
        if (state == qel::Utf8Accept)
            out.push_back(cp);
    }
    return out;
}

TEST(Utf8, DecodesEveryScalarValueOfEveryLength) {
    // Every value of one to three bytes; four-byte ones in a stride that meets every byte value.
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 7) {
        // Surrogates aren't scalar values and have no valid UTF-8 form; the next test checks that
        // they are rejected.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        std::string s;
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // The lead byte takes the upper bits and each continuation byte six more. For 0xE9:
            // 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // The first value here, 0x10000, becomes F0 90 80 80: the top three bits are 0 and the
            // next six are 0x10.
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
        bool rejected = false;
        const auto got = decode(s, &rejected);
        // An assertion, not an expectation: a broken decoder would otherwise print a failure for a
        // great many of the roughly 213000 values tried.
        ASSERT_FALSE(rejected) << std::hex << cp;
        ASSERT_EQ(got, std::vector<std::uint32_t>{cp}) << std::hex << cp;
    }
}

TEST(Utf8, RejectsMalformedSequencesAndStaysRejected) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::uint32_t> before; // code points delivered before the reject
    };
    // Overlong forms spell a short code in too many bytes: C0 AF would come out as 0x2F, the
    // slash. ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be U+110000, just past
    // the last code point. In "lead then ASCII" the A is lost too, since it is the byte that
    // breaks the sequence.
    const Case cases[] = {
        {"lone continuation",
         "A\x80"
         "B",
         {'A'}},
        {"overlong slash", "\xC0\xAF", {}},
        {"overlong 3-byte", "\xE0\x80\xAF", {}},
        {"overlong 4-byte", "\xF0\x80\x80\xAF", {}},
        {"surrogate", "\xED\xA0\x80", {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {}},
        {"F5 lead", "\xF5\x80\x80\x80", {}},
        {"FF byte", "x\xFFy", {'x'}},
        {"lead then ASCII",
         "\xC3"
         "A",
         {}},
        {"reject is sticky",
         "\x80"
         "ABC",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool rejected = false;
        EXPECT_EQ(decode(c.bytes, &rejected), c.before);
        EXPECT_TRUE(rejected);
    }
    // Once rejected, every further byte keeps the state.
    std::uint32_t state = qel::Utf8Reject, cp = 0;
    // The same state variable goes through all 256 byte values, including plain ASCII. None leads
    // out of reject, so a caller has to reset the state itself before decoding again.
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(qel::utf8Decode(state, cp, static_cast<std::uint8_t>(byte)), qel::Utf8Reject);
}

} // namespace
