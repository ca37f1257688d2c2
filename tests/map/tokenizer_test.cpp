/*
 * Checks how Lexer cuts text into tokens, in its plain vocabulary and in its Lua dialect. The
 * parameterized suites run tables of input and expected tokens through one helper, which drives
 * next() and copies out what current holds after each call. The single tests drive Lexer by hand
 * where a table cannot reach: text with NUL bytes, where position rests after an Error, repeated
 * calls at the end, and a buffer with no terminator. The last test counts lookahead on long
 * unbroken runs. Lexer points into the caller's text, so that text has to outlive it.
 */
#include "map/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using K = TokenKind;
using Tok = std::pair<K, std::string>;

// Every token up to (not including) End, or up to and including the first Error.
std::vector<Tok> tokenize(const std::string& text, Lexer::Dialect dialect = Lexer::Dialect::Plain) {
    Lexer lexer(text, dialect);
    std::vector<Tok> out;
    // The bound turns a lexer that never reaches End into a test failure instead of a hang. Table
    // inputs have to stay under 1000 tokens for that reason.
    for (int guard = 0; guard < 1000; ++guard) {
        lexer.next();
        if (lexer.current.kind == K::End)
            return out;
        // The view points into text, which may be a temporary made from a Case's C string, so the
        // spelling is copied before the caller's expression ends.
        out.emplace_back(lexer.current.kind, std::string(lexer.current.view()));
        // An Error on a character that starts no token leaves the position where it was, so going
        // on would collect the same Error until the guard runs out.
        if (lexer.current.kind == K::Error)
            return out;
    }
    ADD_FAILURE() << "no End token for: " << text;
    return out;
}

// One table row. The text is a C string, so a NUL byte would cut it short; inputs with NUL have
// their own tests. End is not listed, which is why a row that holds only an unclosed comment
// expects an empty list.
struct Case {
    const char* text;
    std::vector<Tok> tokens;
};

class LexerCases : public ::testing::TestWithParam<Case> {};

TEST_P(LexerCases, SplitsTextIntoTokens) {
    const Case& c = GetParam();
    const auto tokens = tokenize(c.text);
    // Stops the test on a length mismatch, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(tokens.size(), c.tokens.size()) << c.text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // The cast makes a mismatch print as the kinds' numeric values.
        EXPECT_EQ(static_cast<int>(tokens[i].first), static_cast<int>(c.tokens[i].first))
            << c.text << " token " << i << " '" << tokens[i].second << "'";
        EXPECT_EQ(tokens[i].second, c.tokens[i].second) << c.text << " token " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LexerCases,
    ::testing::Values(
        // Names and keywords.
        Case{"abc abc_1 _x", {{K::Name, "abc"}, {K::Name, "abc_1"}, {K::Name, "_x"}}},
        Case{"up Up e ee type image true false return",
             {{K::Up, "up"},
              {K::Name, "Up"},
              {K::E, "e"},
              {K::Name, "ee"},
              {K::Type, "type"},
              {K::Image, "image"},
              {K::True, "true"},
              {K::False, "false"},
              {K::Return, "return"}}},
        Case{"$x $1a", {{K::Name, "x"}, {K::Name, "1a"}}},
        // Strings: quotes kept, a backslash is an ordinary character.
        Case{"\"hello world\"", {{K::String, "\"hello world\""}}},
        Case{"\"a\\\"b", {{K::String, "\"a\\\""}, {K::Name, "b"}}},
        Case{"\"tab\\t\" \"\"", {{K::String, "\"tab\\t\""}, {K::String, "\"\""}}},
        Case{"\"broken\nnext", {{K::Error, "\"broken"}}},
        Case{"\"unclosed", {{K::Error, "\"unclosed"}}},
        // Numbers: signs are operators, fractions and underscores belong to the number.
        Case{"0x1F_ff 0X1F", {{K::HexNumber, "0x1F_ff"}, {K::Number, "0"}, {K::Name, "X1F"}}},
        Case{"1_000.5_0 3. 42", {{K::Number, "1_000.5_0"}, {K::Number, "3."}, {K::Number, "42"}}},
        Case{"1.2.3", {{K::Number, "1.2"}, {K::Dot, "."}, {K::Number, "3"}}},
        Case{"1..2", {{K::Number, "1"}, {K::DotDot, ".."}, {K::Number, "2"}}},
        Case{"a=-1", {{K::Name, "a"}, {K::Assign, "="}, {K::Minus, "-"}, {K::Number, "1"}}},
        Case{"-0.25", {{K::Minus, "-"}, {K::Number, "0.25"}}},
        // Operators: the longest operator prefix of the run without blanks.
        Case{"},{", {{K::RBrace, "}"}, {K::Comma, ","}, {K::LBrace, "{"}}},
        Case{"<<=x", {{K::ShlAssign, "<<="}, {K::Name, "x"}}},
        Case{"[map] [] [\"k\"]",
             {{K::MapBrackets, "[map]"},
              {K::Brackets, "[]"},
              {K::LBracket, "["},
              {K::String, "\"k\""},
              {K::RBracket, "]"}}},
        Case{"&^= ><= <- :: := ->",
             {{K::AndNotAssign, "&^="},
              {K::SwapAssign, "><="},
              {K::LeftArrow, "<-"},
              {K::ColonColon, "::"},
              {K::ColonAssign, ":="},
              {K::Arrow, "->"}}},
        // Nested tables as the map reader sees them.
        Case{"{ a = { 1, { b = true } } }",
             {{K::LBrace, "{"},
              {K::Name, "a"},
              {K::Assign, "="},
              {K::LBrace, "{"},
              {K::Number, "1"},
              {K::Comma, ","},
              {K::LBrace, "{"},
              {K::Name, "b"},
              {K::Assign, "="},
              {K::True, "true"},
              {K::RBrace, "}"},
              {K::RBrace, "}"},
              {K::RBrace, "}"}}},
        // Comments and blanks, NUL bytes included.
        Case{"/* a /* b */ c */ x", {{K::Name, "x"}}},
        Case{"# note\ny // more\r\nz", {{K::Name, "y"}, {K::Name, "z"}}},
        Case{"/* never closed", {}},
        // A character that starts no token: an empty Error.
        Case{"a ' b", {{K::Name, "a"}, {K::Error, ""}}}, Case{"\xC3\xA9", {{K::Error, ""}}},
        Case{"$", {{K::Error, ""}}}));

// The Lua dialect splits as Lua's own lexer: what the plain vocabulary reads as a number and a
// name ("0X1F", "1_000") is one numeral, well formed or refused whole, and strings come in
// either quote or in long brackets. An Error spans the text Lua's message points at.
class LuaLexerCases : public ::testing::TestWithParam<Case> {};

TEST_P(LuaLexerCases, SplitsTextAsLuaDoes) {
    const Case& c = GetParam();
    // The dialect is passed explicitly because tokenize falls back to Plain.
    const auto tokens = tokenize(c.text, Lexer::Dialect::Lua);
    ASSERT_EQ(tokens.size(), c.tokens.size()) << c.text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(static_cast<int>(tokens[i].first), static_cast<int>(c.tokens[i].first))
            << c.text << " token " << i << " '" << tokens[i].second << "'";
        EXPECT_EQ(tokens[i].second, c.tokens[i].second) << c.text << " token " << i;
    }
}

// A refused numeral stops at the character that spoils it, so "1_000" yields "1_", but "1..2" is
// taken whole. In "0x1E+2" the E is a hex digit, not an exponent, so the plus stands alone. A long
// bracket closes only on the same count of equals signs: "[==[b]]=]c]==]" runs past "]]" and
// "]=]". An unclosed long comment is an Error here, where an unclosed plain block comment just
// runs to End.
INSTANTIATE_TEST_SUITE_P(
    Table, LuaLexerCases,
    ::testing::Values(
        Case{"0X1F 0x1F", {{K::HexNumber, "0X1F"}, {K::HexNumber, "0x1F"}}},
        Case{"1_000", {{K::Error, "1_"}}}, Case{"0x1F_ff", {{K::Error, "0x1F_"}}},
        Case{"1..2", {{K::Error, "1..2"}}},
        Case{"a..b", {{K::Name, "a"}, {K::DotDot, ".."}, {K::Name, "b"}}},
        Case{"x=.5e2,y=-3.",
             {{K::Name, "x"},
              {K::Assign, "="},
              {K::Number, ".5e2"},
              {K::Comma, ","},
              {K::Name, "y"},
              {K::Assign, "="},
              {K::Minus, "-"},
              {K::Number, "3."}}},
        Case{"0x1E+2", {{K::HexNumber, "0x1E"}, {K::Plus, "+"}, {K::Number, "2"}}},
        Case{"'a\"b' \"c\\\"d\"", {{K::String, "'a\"b'"}, {K::String, "\"c\\\"d\""}}},
        Case{"[[a]] [==[b]]=]c]==]", {{K::String, "[[a]]"}, {K::String, "[==[b]]=]c]==]"}}},
        Case{"[ [[k]] ] = 1",
             {{K::LBracket, "["},
              {K::String, "[[k]]"},
              {K::RBracket, "]"},
              {K::Assign, "="},
              {K::Number, "1"}}},
        Case{"[\"k\"]", {{K::LBracket, "["}, {K::String, "\"k\""}, {K::RBracket, "]"}}},
        Case{"--[==[ x ]] ]==] y -- z\nw", {{K::Name, "y"}, {K::Name, "w"}}},
        Case{"a --[[ never closed", {{K::Name, "a"}, {K::Error, "--[[ never closed"}}},
        Case{"[=[ never closed", {{K::Error, "[=[ never closed"}}}, Case{"[=x", {{K::Error, "[="}}},
        Case{"\"a\\qb\"", {{K::Error, "\"a\\q"}}}, Case{"\"open\nx", {{K::Error, "\"open"}}},
        Case{"# x", {{K::Error, ""}}}, Case{"a\x80", {{K::Name, "a"}, {K::Error, ""}}}));

TEST(Lexer, LuaDialectRefusesNulBytes) {
    // The explicit length keeps the bytes after the NUL; built from the literal alone, the string
    // would be just "a".
    const std::string text("a\0b", 3);
    const auto tokens = tokenize(text, Lexer::Dialect::Lua);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].first, K::Error);
}

TEST(Lexer, NulBytesAreSkipped) {
    const std::string text("a\0\0b", 4);
    const auto tokens = tokenize(text);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].second, "b");
}

TEST(Lexer, ErrorDoesNotMoveAndEndRepeats) {
    const std::string text = "x '";
    Lexer lexer(text);
    lexer.next();
    lexer.next();
    ASSERT_EQ(lexer.current.kind, K::Error);
    const char* at = lexer.position;
    EXPECT_EQ(*at, '\'');
    // Calling again at the same quote gives a second Error, and the first one moves into previous.
    lexer.next();
    EXPECT_EQ(lexer.current.kind, K::Error);
    EXPECT_EQ(lexer.position, at);
    EXPECT_EQ(lexer.previous.kind, K::Error);

    Lexer done("x");
    done.next();
    // End can be asked for repeatedly without the position leaving the end of the text.
    for (int i = 0; i < 3; ++i) {
        done.next();
        EXPECT_EQ(done.current.kind, K::End);
        EXPECT_EQ(done.position, done.end);
    }
}

TEST(Lexer, BrokenStringEndsAtTheLineEnd) {
    const std::string text = "\"abc\nname";
    Lexer lexer(text);
    lexer.next();
    ASSERT_EQ(lexer.current.kind, K::Error);
    // Unlike the stray quote above, a broken string is consumed up to the newline, so the next
    // call makes progress and reads the name on the following line.
    EXPECT_EQ(*lexer.position, '\n');
    lexer.next();
    EXPECT_EQ(lexer.current.kind, K::Name);
    EXPECT_EQ(lexer.current.view(), "name");
}

TEST(Lexer, EveryOperatorReadsAsItself) {
    // The bounds are raw TokenKind values, so they have to follow any change to the enum's order;
    // an operator outside 36 to 94 would go untested.
    for (int k = 36; k <= 94; ++k) {
        const auto kind = static_cast<K>(k);
        const std::string text(operatorText(kind));
        if (text.empty())
            continue; // 56 is not an operator
        const auto tokens = tokenize(text);
        // A single token shows that the longest spelling wins: "><=" must not come back as two
        // shorter operators.
        ASSERT_EQ(tokens.size(), 1u) << text;
        EXPECT_EQ(tokens[0].first, kind) << text;
    }
}

TEST(Lexer, TokensPointIntoTheTextWithoutTrailingNul) {
    // A buffer without a terminating NUL: the lexer must stop at its end.
    const char raw[] = {'a', 'b', '1', '2'};
    // Only two of the four bytes are handed over. The digits behind them could continue a name, so
    // reading too far would show as a length above 2.
    Lexer lexer(raw, 2);
    lexer.next();
    EXPECT_EQ(lexer.current.text, raw);
    EXPECT_EQ(lexer.current.length, 2u);
    lexer.next();
    EXPECT_EQ(lexer.current.kind, K::End);
}

// Runs without blanks: each token looks at no more than the longest operator, so the work over
// a large text is a small multiple of its length (a scan to the end of the run for every token
// would be quadratic: hundreds of thousands of times the length here).
TEST(Lexer, LongRunsWithoutBlanksCostLinearWork) {
    // Divisible by 2, 3 and 4, so the repeated patterns below fill the run exactly and the
    // expected counts have no remainder.
    constexpr std::size_t kRun = 120000;
    struct RunCase {
        const char* what;
        std::string text;
        std::size_t tokens; // End not counted
    };
    const std::string digits(kRun, '7');
    const std::vector<RunCase> cases = {
        {"opening braces", std::string(kRun, '{'), kRun},
        {"nested braces", std::string(kRun / 2, '{') + std::string(kRun / 2, '}'), kRun},
        {"a three-character operator",
         [] {
             std::string t;
             // 40000 copies of one operator, each a single token.
             for (std::size_t i = 0; i < kRun / 3; ++i)
                 t += "<<=";
             return t;
         }(),
         kRun / 3},
        {"table separators",
         [] {
             std::string t;
             // These three characters form no operator together, so each is its own token and the
             // count equals the length.
             for (std::size_t i = 0; i < kRun / 3; ++i)
                 t += "},{";
             return t;
         }(),
         kRun / 3 * 3},
        {"digits", digits, 1},
        {"digits between operators", "-" + digits + "-", 3},
        {"a long string", "\"" + std::string(kRun, 'a') + "\"", 1},
        {"names and operators",
         [] {
             std::string t;
             // Four characters and four tokens per round: 30000 rounds give 120000 tokens.
             for (std::size_t i = 0; i < kRun / 4; ++i)
                 t += "a.b=";
             return t;
         }(),
         kRun},
    };
    for (const RunCase& c : cases) {
        Lexer lexer(c.text, Lexer::Dialect::Lua);
        std::size_t tokens = 0;
        for (lexer.next(); lexer.current.kind != K::End; lexer.next()) {
            // Also ends the loop on an Error that does not advance, which would otherwise never
            // reach End.
            ASSERT_NE(lexer.current.kind, K::Error) << c.what << " token " << tokens;
            ++tokens;
        }
        EXPECT_EQ(tokens, c.tokens) << c.what;
        // Counting lookahead instead of time keeps the result independent of the machine. For
        // 120000 characters the limit is 960000, while rescanning the rest of a brace run for
        // every token would take billions.
        EXPECT_LE(lexer.lookahead, 8 * c.text.size()) << c.what;
    }
}

} // namespace
