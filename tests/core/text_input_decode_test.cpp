// Text-input events are split into code points by the UTF-8 automaton; an invalid sequence stops
// delivery for the rest of the event's text.
#include "engine/game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> decode(const std::string& text) {
    std::vector<int> out;
    qel::forEachCodePoint(text.c_str(), [&out](int cp) { out.push_back(cp); });
    return out;
}

// A plain strict decoder: stops at the first sequence that is malformed, overlong, a surrogate,
// above U+10FFFF or cut off.
std::vector<int> reference(const std::string& text) {
    std::vector<int> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned b = static_cast<unsigned char>(text[i]);
        int len = 0;
        unsigned cp = 0, min = 0;
        if (b < 0x80) {
            len = 1, cp = b;
        } else if (b >= 0xC0 && b < 0xE0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b < 0xF0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b < 0xF8) {
            len = 4, cp = b & 0x07, min = 0x10000;
        } else {
            return out;
        }
        if (i + len > text.size())
            return out;
        for (int k = 1; k < len; ++k) {
            const unsigned c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return out;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return out;
        out.push_back(static_cast<int>(cp));
        i += static_cast<std::size_t>(len);
    }
    return out;
}

TEST(TextInputDecode, DeliversCodePointsUntilTheFirstBadByte) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"", {}},
        {"Ab1", {'A', 'b', '1'}},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
        {"a\xFF"
         "bc",
         {'a'}}, // invalid byte: nothing after it
        {"a\xC0\xAF"
         "b",
         {'a'}},                  // overlong '/'
        {"\xED\xA0\x80x", {}},    // surrogate
        {"\xF4\x90\x80\x80", {}}, // above U+10FFFF
        {"x\xE2\x82", {'x'}},     // cut off at the end
        {"\xC3"
         "A",
         {}}, // lead byte without continuation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(decode(c.text), c.expected);
    }
}

TEST(TextInputDecode, AgreesWithAStrictDecoderOnEveryShortSequence) {
    // Every one- and two-byte string, and three-byte strings over the bytes where the rules
    // change, each followed by a marker that must be delivered exactly when the prefix is valid.
    std::vector<int> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                              0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                              0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    auto check = [](const std::string& s) {
        if (s.find('\0') != std::string::npos)
            return;
        const std::string text = s + "#";
        ASSERT_EQ(decode(text), reference(text)) << testing::PrintToString(text);
    };
    for (int a = 1; a < 256; ++a) {
        check(std::string(1, static_cast<char>(a)));
        for (int b = 1; b < 256; ++b)
            check(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    for (int a : edges)
        for (int b : edges)
            for (int c : edges)
                for (int d : edges)
                    check(std::string{static_cast<char>(a), static_cast<char>(b),
                                      static_cast<char>(c), static_cast<char>(d)});
}

} // namespace
