/*
 * Checks hex colour parsing and two hit tests against an axis-aligned rectangle, mostly from
 * tables of input and expected result. The colour tests also look at the shared log, because some
 * bad inputs must be reported while others give the fallback colour silently. Their fixture mutes
 * and empties that log first and puts its echo setting back afterwards.
 */
#include "engine/geometry.h"
#include "engine/log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct ColorTest : ::testing::Test {
    void SetUp() override {
        log = Log::instance();
        // The log is one shared object, so the echo setting has to be restored or later tests in
        // the process would run muted.
        savedEcho = log->echo;
        log->echo = false;
        log->history.clear();
    }
    void TearDown() override { log->echo = savedEcho; }
    bool logged() const { return !log->history.empty(); }
    Log* log = nullptr;
    bool savedEcho = true;
};

TEST_F(ColorTest, ReadsEachAcceptedLayout) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    // The length of the text picks the layout. "12zz34" has six characters, so it is RRGGBB: the
    // digits stop after 12, giving 0x000012, and full alpha makes it 0xFF000012. "80ff00 x" has
    // eight, so its 0x80ff00 is read as AARRGGBB and the alpha stays 0.
    const Case cases[] = {
        {"ff0000", 0xFFFF0000},   // RRGGBB is made opaque
        {"00000000", 0x00000000}, // AARRGGBB keeps a zero alpha
        {"80ff0000", 0x80FF0000},
        {"80FF00aa", 0x80FF00AA},  // either case
        {"#80ff0000", 0x80FF0000}, // any one leading character is skipped
        {"x80ff0000", 0x80FF0000},
        {"0x80ff0000", 0x80FF0000}, // the base-16 conversion takes the 0x
        {"0X80FF0000", 0x80FF0000},
        {"12zz34", 0xFF000012},     // digits up to the first non-digit
        {"80ff00 x", 0x0080FF00},   // white space is not a digit either
        {"0xzzzzzzzz", 0x00000000}, // "0x" without digits after it reads as the number 0
        {" 80ff000", 0x080FF000},   // leading white space is skipped
        {"-0000001", 0xFFFFFFFF},   // a minus sign wraps modulo 2^32
        {"0xffffffff", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that logged() speaks of this text alone.
        log->history.clear();
        EXPECT_EQ(parseHexColor(c.text), c.expected) << '"' << c.text << '"';
        EXPECT_FALSE(logged()) << '"' << c.text << '"';
    }
}

TEST_F(ColorTest, OtherLengthsGiveMagentaSilently) {
    // None of these has 6, 8, 9 or 10 characters. "#ff0000" has seven, so the leading character
    // that is skipped in a text of nine is not skipped here.
    for (const char* text : {"", "f", "#ff0000", "fffff", "0x80ff00000", "#fff"}) {
        log->history.clear();
        EXPECT_EQ(parseHexColor(text), kFallbackColor) << '"' << text << '"';
        EXPECT_FALSE(logged()) << '"' << text << '"';
    }
    EXPECT_EQ(kFallbackColor, 0xFFFF00FFu);
}

// A malformed colour in a map must not end the game: it is logged and drawn magenta.
TEST_F(ColorTest, MalformedOrTooLargeValuesAreLoggedAndGiveMagenta) {
    for (const char* text : {
             "zz0000", // no digit at all
             "#zzzzzzzz",
             "--000000",
             "0x",         // too short anyway, but never throws
             "ffffffffff", // 40 bits: out of range for a 32-bit conversion
             "100000000#", // 33 bits
             "+100000000",
         }) {
        log->history.clear();
        const std::string s = text;
        std::uint32_t value = 0;
        EXPECT_NO_THROW(value = parseHexColor(s)) << '"' << s << '"';
        EXPECT_EQ(value, kFallbackColor) << '"' << s << '"';
        // Only these lengths get as far as the conversion, whose failure is logged. "0x" has two
        // characters, so just its colour is checked.
        if (s.size() == 6 || s.size() == 8 || s.size() == 9 || s.size() == 10) {
            EXPECT_TRUE(logged()) << '"' << s << '"';
        }
    }
    log->history.clear();
    parseHexColor("ffffffffff");
    ASSERT_TRUE(logged());
    // The line must quote the text, so that the bad value can be found in the map.
    EXPECT_NE(log->history.back().find("ffffffffff"), std::string::npos);
}

TEST(PointInRect, BoundsAreInclusiveAndNanIsOutside) {
    const glm::vec2 lo{0, 0}, hi{10, 5};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        glm::vec2 p;
        bool inside;
    };
    // A comparison with NaN is false, so the point must be accepted by passing all bounds;
    // rejecting it for failing one would let NaN in.
    const Case cases[] = {
        {{5, 2}, true},        {{10, 2}, true},      {{0, 2}, true},   {{5, 0}, true},
        {{5, 5}, true},        {{0, 0}, true},       {{10, 5}, true},  {{10.001f, 2}, false},
        {{-0.001f, 2}, false}, {{5, 5.001f}, false}, {{5, -1}, false}, {{nan, 2}, false},
        {{5, nan}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pointInRect(c.p, lo, hi), c.inside) << c.p.x << ", " << c.p.y;
    }
    EXPECT_FALSE(pointInRect({5, 2}, {nan, 0}, hi));
}

TEST(SegmentIntersectsRect, Table) {
    const glm::vec2 lo{0, 0}, hi{10, 10};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        glm::vec2 a, b;
        bool hit;
    };
    // Two misses rule out shortcuts. The segment from (-5, 4) to (4, -5) has a bounding box that
    // overlaps the rectangle, yet it runs through (-1, 0) and (0, -1), outside the corner. The one
    // ending at x = -0.5 would hit if it were extended as a line.
    const Case cases[] = {
        {"straight through, ends outside", {-5, 5}, {15, 5}, true},
        {"vertically through", {5, -5}, {5, 15}, true},
        {"diagonally through", {-1, -2}, {12, 11}, true},
        {"entirely left", {-5, 0}, {-1, 10}, false},
        {"entirely above", {-5, -1}, {15, -1}, false},
        {"both ends inside", {1, 1}, {9, 9}, true},
        {"both ends on the border", {0, 0}, {10, 10}, true},
        {"one end inside, out through the right", {5, 5}, {20, 7}, true},
        {"one end inside, out through the left", {5, 5}, {-5, 6}, true},
        {"one end inside, out through the top", {5, 5}, {4, -5}, true},
        {"one end inside, out through the bottom", {5, 5}, {6, 30}, true},
        {"passes near a corner", {-5, 4}, {4, -5}, false},
        {"stops short of the left edge", {-5, 5}, {-0.5f, 5}, false},
        {"a point inside", {3, 3}, {3, 3}, true},
        {"a point outside", {-3, 3}, {-3, 3}, false},
        {"NaN end", {nan, 5}, {15, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmentIntersectsRect(c.a, c.b, lo, hi), c.hit) << c.what;
        // Swapping the ends must not change the answer, whichever end is clipped first.
        EXPECT_EQ(segmentIntersectsRect(c.b, c.a, lo, hi), c.hit) << c.what << " (reversed)";
    }
}

} // namespace
