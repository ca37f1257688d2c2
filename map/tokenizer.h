// A small tokenizer over a text held in memory: one token per call of Lexer::next. Its user is
// the stage map reader, which reads the editor's Lua export with it; it also knows a larger
// vocabulary (keywords, 58 operators, comments) so that any map text splits the same way.
// Tokens are views into the caller's text: nothing is copied or allocated, nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TokenKind : std::uint8_t {
    Error = 0, // an unclosed string, or a character that starts no token
    End = 1,   // the end of the text
    HexNumber = 3,
    Number = 4,
    Name = 6,
    String = 7, // quotes included in the text

    // Keywords.
    Init = 8,
    Update = 9,
    OnDeath = 10,
    Image = 11,
    Radius = 12,
    Age = 13,
    Damage = 14,
    Piercing = 15,
    Type = 16,
    If = 17,
    Else = 18,
    For = 19,
    Loop = 20,
    While = 21,
    Yield = 22,
    Wait = 23,
    Fire = 24,
    Kill = 25,
    Return = 26,
    True = 27,
    False = 28,
    Pi = 29,
    Tau = 30,
    Up = 31,
    Down = 32,
    Left = 33,
    Right = 34,
    E = 35, // the single letter "e"

    // Operators: a text reads as the longest one it starts with.
    LParen = 36,        // (
    RParen = 37,        // )
    LBrace = 38,        // {
    RBrace = 39,        // }
    LBracket = 40,      // [
    RBracket = 41,      // ]
    At = 42,            // @
    Comma = 43,         // ,
    Colon = 44,         // :
    Semicolon = 45,     // ;
    Dot = 46,           // .
    DotDot = 47,        // ..
    Question = 48,      // ?
    Brackets = 49,      // []
    MapBrackets = 50,   // [map]
    Caret = 51,         // ^
    CaretBang = 52,     // ^!
    Arrow = 53,         // ->
    ColonAssign = 54,   // :=
    ColonColon = 55,    // ::
    Bang = 57,          // !
    Tilde = 58,         // ~
    PlusPlus = 59,      // ++
    MinusMinus = 60,    // --
    Plus = 61,          // +
    Minus = 62,         // -
    Star = 63,          // *
    Slash = 64,         // /
    Percent = 65,       // %
    Shl = 66,           // <<
    Shr = 67,           // >>
    AndAnd = 68,        // &&
    Swap = 69,          // ><
    OrOr = 70,          // ||
    AndNot = 71,        // &^
    And = 72,           // &
    Or = 73,            // |
    Equal = 74,         // ==
    NotEqual = 75,      // !=
    Greater = 76,       // >
    Less = 77,          // <
    GreaterEqual = 78,  // >=
    LessEqual = 79,     // <=
    Assign = 80,        // =
    PlusAssign = 81,    // +=
    MinusAssign = 82,   // -=
    StarAssign = 83,    // *=
    SlashAssign = 84,   // /=
    PercentAssign = 85, // %=
    ShlAssign = 86,     // <<=
    ShrAssign = 87,     // >>=
    AndAssign = 88,     // &=
    OrAssign = 89,      // |=
    AndAndAssign = 90,  // &&=
    OrOrAssign = 91,    // ||=
    SwapAssign = 92,    // ><=
    AndNotAssign = 93,  // &^=
    LeftArrow = 94,     // <-
};

class Lexer {
public:
    struct Token {
        TokenKind kind = TokenKind::Error;
        const char* text = nullptr; // the exact source span
        std::uint32_t length = 0;

        std::string_view view() const {
            return text ? std::string_view(text, length) : std::string_view();
        }
        bool is(TokenKind k) const { return kind == k; }
    };

    // Plain is the vocabulary above. Lua reads the editor's Lua export as Lua 5.4's own lexer
    // does: "--" comments (line and long-bracket), short strings in either quote with every
    // escape, long-bracket strings ("[==[...]==]"), and every numeral, decimal or hexadecimal,
    // with fractions and exponents ("0x.8p5", ".5e2", "010"). What Lua's lexer refuses (an
    // unknown escape, a malformed number, a NUL byte between tokens, an unfinished string or
    // long comment) gives an Error token spanning the offending text, with `problem` saying
    // why. The token still spans the raw text, quotes or brackets included.
    enum class Dialect : std::uint8_t { Plain, Lua };

    // The text is not copied: the caller keeps it alive while the lexer is used.
    Lexer(const char* text, std::size_t length, Dialect dialect = Dialect::Plain);
    explicit Lexer(std::string_view text, Dialect dialect = Dialect::Plain)
        : Lexer(text.data(), text.size(), dialect) {}

    // Reads the next token into current (the old one moves to previous). An Error token does not
    // move past the offending character, so calling again gives the same Error; at the end of
    // the text every call gives End.
    void next();
    // previous = current; current = {kind, start, position - start}.
    void setToken(TokenKind kind, const char* start);
    // The name and operator steps of next, starting at the character just consumed.
    void readName();
    void readOperator();

    // 1-based line of a point in the text (for error messages), line ends counted as Lua
    // counts them (engine/text_lines.h).
    int lineOf(const char* where) const;

    const char* position;
    const char* begin;
    const char* end;
    Dialect dialect;
    Token previous;
    Token current;
    // Characters the operator step has looked at, summed over every token: its cost, which
    // stays within a small multiple of the text's length whatever the text.
    std::size_t lookahead = 0;
    // Why the current Error token was given, in Lua's words ("malformed number"); null for a
    // character that starts no token.
    const char* problem = nullptr;

private:
    // Lua dialect: passes over a "--" comment whose dashes were just consumed; false when a
    // long comment is never closed.
    bool skipLuaComment();
    // Lua dialect, each from the character just consumed (the opening quote, the first digit or
    // '.', the opening '[' of a long bracket).
    void readLuaString(const char* start);
    void readLuaNumeral(const char* start);
    void readLongString(const char* start, std::size_t level);
    // An Error token spanning [start, stop) for the reason given; the position stays at start.
    void refuse(const char* start, const char* stop, const char* why);
};

// The length of the long bracket opening at text ("[[" 2, "[==[" 4), 0 when it is none; level
// gets the number of '='. A '[' followed by '=' but no second '[' gives -1 (Lua refuses it).
long longBracketOpening(const char* text, const char* end, std::size_t& level);
// True when the text is a whole Lua numeral: decimal digits with an optional fraction and
// exponent ("3.", ".5e-2"), or "0x"/"0X" with hexadecimal digits, an optional fraction and an
// optional binary exponent ("0xA.8p1").
bool isLuaNumeral(std::string_view text);

// The keyword (or "e") kind of a name, Name when it is none.
TokenKind keywordKind(std::string_view name);
// The text of an operator kind; empty for other kinds.
std::string_view operatorText(TokenKind kind);
