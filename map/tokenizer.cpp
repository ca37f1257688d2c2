/*
 * Cuts text into tokens, one for each call of Lexer::next, in the Lua dialect or in a script
 * dialect with its own comments, strings and numbers. next passes over blanks and comments, then
 * picks a reader by the first character; the reader moves position past the token and calls
 * setToken, which measures the length from position, so the move has to come first. Tokens point
 * into the caller's text and keep quotes and escapes as written. A refused Lua token leaves
 * position at its start, so the next call meets it again. Keywords and operators are found through
 * masks built at compile time.
 */
#include "map/tokenizer.h"

#include "engine/byte_search.h"
#include "engine/text_lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

struct Keyword {
    std::string_view text;
    TokenKind kind;
};

// The order is free, since no two words are alike, but the array size must follow the number of
// entries, and the 32-bit masks of kKeywordsByFirst leave room for at most 32.
constexpr std::array<Keyword, 27> kKeywords = {{
    {"init", TokenKind::Init},        {"update", TokenKind::Update},
    {"on_death", TokenKind::OnDeath}, {"image", TokenKind::Image},
    {"radius", TokenKind::Radius},    {"age", TokenKind::Age},
    {"damage", TokenKind::Damage},    {"piercing", TokenKind::Piercing},
    {"type", TokenKind::Type},        {"if", TokenKind::If},
    {"else", TokenKind::Else},        {"for", TokenKind::For},
    {"loop", TokenKind::Loop},        {"while", TokenKind::While},
    {"yield", TokenKind::Yield},      {"wait", TokenKind::Wait},
    {"fire", TokenKind::Fire},        {"kill", TokenKind::Kill},
    {"return", TokenKind::Return},    {"true", TokenKind::True},
    {"false", TokenKind::False},      {"pi", TokenKind::Pi},
    {"tau", TokenKind::Tau},          {"up", TokenKind::Up},
    {"down", TokenKind::Down},        {"left", TokenKind::Left},
    {"right", TokenKind::Right},
}};

struct Operator {
    std::string_view text;
    TokenKind kind;
};

// A text reads as the longest of them that it starts with.
constexpr std::array<Operator, 58> kOperators = {{
    {"(", TokenKind::LParen},
    {")", TokenKind::RParen},
    {"{", TokenKind::LBrace},
    {"}", TokenKind::RBrace},
    {"[", TokenKind::LBracket},
    {"]", TokenKind::RBracket},
    {"@", TokenKind::At},
    {",", TokenKind::Comma},
    {":", TokenKind::Colon},
    {";", TokenKind::Semicolon},
    {".", TokenKind::Dot},
    {"..", TokenKind::DotDot},
    {"?", TokenKind::Question},
    {"[]", TokenKind::Brackets},
    {"[map]", TokenKind::MapBrackets},
    {"^", TokenKind::Caret},
    {"^!", TokenKind::CaretBang},
    {"->", TokenKind::Arrow},
    {":=", TokenKind::ColonAssign},
    {"::", TokenKind::ColonColon},
    {"!", TokenKind::Bang},
    {"~", TokenKind::Tilde},
    {"++", TokenKind::PlusPlus},
    {"--", TokenKind::MinusMinus},
    {"+", TokenKind::Plus},
    {"-", TokenKind::Minus},
    {"*", TokenKind::Star},
    {"/", TokenKind::Slash},
    {"%", TokenKind::Percent},
    {"<<", TokenKind::Shl},
    {">>", TokenKind::Shr},
    {"&&", TokenKind::AndAnd},
    {"><", TokenKind::Swap},
    {"||", TokenKind::OrOr},
    {"&^", TokenKind::AndNot},
    {"&", TokenKind::And},
    {"|", TokenKind::Or},
    {"==", TokenKind::Equal},
    {"!=", TokenKind::NotEqual},
    {">", TokenKind::Greater},
    {"<", TokenKind::Less},
    {">=", TokenKind::GreaterEqual},
    {"<=", TokenKind::LessEqual},
    {"=", TokenKind::Assign},
    {"+=", TokenKind::PlusAssign},
    {"-=", TokenKind::MinusAssign},
    {"*=", TokenKind::StarAssign},
    {"/=", TokenKind::SlashAssign},
    {"%=", TokenKind::PercentAssign},
    {"<<=", TokenKind::ShlAssign},
    {">>=", TokenKind::ShrAssign},
    {"&=", TokenKind::AndAssign},
    {"|=", TokenKind::OrAssign},
    {"&&=", TokenKind::AndAndAssign},
    {"||=", TokenKind::OrOrAssign},
    {"><=", TokenKind::SwapAssign},
    {"&^=", TokenKind::AndNotAssign},
    {"<-", TokenKind::LeftArrow},
}};

// No operator is longer than "[map]", so no candidate needs to be longer than this.
constexpr std::size_t kLongestOperator = 5;

// The "C" locale's classes, independent of the process locale and of char's signedness. Each
// test is one look-up in a table rather than a chain of comparisons: the tokenizer tests a
// class on nearly every byte, and the fuzzing builds trace each comparison.
enum CharClass : std::uint8_t {
    // Each class is one bit, so a byte can belong to several ('a' is a hexadecimal digit and a
    // name start) and one test can ask for a union of classes.
    kSpace = 1,     // ' ', '\t', '\n', '\v', '\f', '\r'
    kDigit = 2,     // '0' to '9'
    kHexDigit = 4,  // a digit, 'a' to 'f' and 'A' to 'F'
    kNameStart = 8, // an ASCII letter or '_'
    kDot = 16,
    // Ends the run of characters that readOperator examines, as a blank does.
    kNul = 32
};

constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        // Setting bit 0x20 turns 'A' to 'Z' into 'a' to 'z', so one range test covers both cases.
        // Bytes from 128 up stay above 'z' and end with no class at all.
        const int lower = c | 0x20;
        std::uint8_t bits = 0;
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            bits |= kSpace;
        if (c >= '0' && c <= '9')
            bits |= kDigit | kHexDigit;
        if (lower >= 'a' && lower <= 'z')
            bits |= kNameStart;
        if (lower >= 'a' && lower <= 'f')
            bits |= kHexDigit;
        if (c == '_')
            bits |= kNameStart;
        if (c == '.')
            bits |= kDot;
        if (c == 0)
            bits |= kNul;
        classes[static_cast<std::size_t>(c)] = bits;
    }
    return classes;
}();

// True when the byte is in at least one of the given classes. The parameter is unsigned because a
// negative char would index before the table.
inline bool isClass(unsigned char c, std::uint8_t classes) {
    return (kClasses[c] & classes) != 0;
}
inline bool isSpace(unsigned char c) {
    return isClass(c, kSpace);
}
inline bool isDigit(unsigned char c) {
    return isClass(c, kDigit);
}
inline bool isHexDigit(unsigned char c) {
    return isClass(c, kHexDigit);
}
inline bool isNameStart(unsigned char c) {
    return isClass(c, kNameStart);
}
inline bool isNameChar(unsigned char c) {
    return isClass(c, kNameStart | kDigit);
}

// For each first character, the entries of a word list that start with it (bit i for entry
// i), so that a look-up compares a word with those few entries only.
template <class Mask, class Entry, std::size_t N>
constexpr std::array<Mask, 256> byFirstCharacter(const std::array<Entry, N>& entries) {
    // Entry i takes bit i, so the mask needs a bit for each entry: 27 keywords fit 32 bits, 58
    // operators need 64.
    static_assert(N <= sizeof(Mask) * 8);
    std::array<Mask, 256> masks{};
    for (std::size_t i = 0; i < N; ++i)
        masks[static_cast<unsigned char>(entries[i].text[0])] |= Mask{1} << i;
    return masks;
}

constexpr auto kKeywordsByFirst = byFirstCharacter<std::uint32_t>(kKeywords);
constexpr auto kOperatorsByFirst = byFirstCharacter<std::uint64_t>(kOperators);

// The longest operator that starts the text, among its first length characters; Error when
// none does. No two operators are written alike, so that is the one the table order gives.
TokenKind longestOperator(const char* text, std::size_t length, std::size_t& operatorLength) {
    TokenKind found = TokenKind::Error;
    operatorLength = 0;
    // Each round takes the lowest set bit as the table index and then clears it: mask 10100 in
    // binary gives entry 2, then entry 4. The first character is read unchecked, so the text must
    // not be empty.
    for (std::uint64_t candidates = kOperatorsByFirst[static_cast<unsigned char>(text[0])];
         candidates != 0; candidates &= candidates - 1) {
        const Operator& op = kOperators[static_cast<std::size_t>(std::countr_zero(candidates))];
        const std::size_t size = op.text.size();
        // The size test comes first, so memcmp stays within length. For "<<=" the table offers
        // "<<", then "<" and "<=", which are no longer than the match so far, then "<<=", which
        // wins with 3 characters.
        if (size <= length && size > operatorLength &&
            std::memcmp(op.text.data(), text, size) == 0) {
            found = op.kind;
            operatorLength = size;
        }
    }
    return found;
}

} // namespace

// Compares whole words with case: "if" is a keyword, while "If" and "iff" are plain names. An
// empty name has no first character to look up, so it returns before the mask is read.
TokenKind keywordKind(std::string_view name) {
    if (name.empty())
        return TokenKind::Name;
    for (std::uint32_t candidates = kKeywordsByFirst[static_cast<unsigned char>(name[0])];
         candidates != 0; candidates &= candidates - 1) {
        const Keyword& keyword = kKeywords[static_cast<std::size_t>(std::countr_zero(candidates))];
        if (keyword.text == name)
            return keyword.kind;
    }
    if (name == "e")
        return TokenKind::E;
    return TokenKind::Name;
}

// Searches the table from the front and gives an empty view for a kind without an entry, such as
// Name. The view points at a literal, so it stays valid for the whole run.
std::string_view operatorText(TokenKind kind) {
    for (const Operator& op : kOperators) {
        if (op.kind == kind)
            return op.text;
    }
    return {};
}

// Only pointers into the text are kept, so the buffer must outlive the lexer and every token taken
// from it.
Lexer::Lexer(const char* text, std::size_t length, Dialect dialect)
    : position(text), begin(text), end(text + length), dialect(dialect) {}

// Gives the length of the opening, 0 when there is none, or -1 for "[" and "=" signs without the
// second "[". "[[" gives 2 at level 0, "[==[" gives 4 at level 2, "[=x" gives -1, and "[x" gives
// 0. level is left alone when the text does not start with "[".
long longBracketOpening(const char* text, const char* end, std::size_t& level) {
    if (text >= end || *text != '[')
        return 0;
    const char* p = text + 1;
    while (p < end && *p == '=')
        ++p;
    level = static_cast<std::size_t>(p - text - 1);
    if (p < end && *p == '[')
        return p + 1 - text;
    return level > 0 ? -1 : 0;
}

namespace {

// The end of the long bracket closing "]", level times "=", "]" that first follows p; null when
// the text ends before it.
const char* longBracketEnd(const char* p, const char* end, std::size_t level) {
    // After a failed try the search resumes one character on, because the "]" that broke it may
    // start the real end: at level 2, "]=]==]" fails at its first bracket and closes from the
    // second.
    for (p = qel::findFirstOf(p, end, ']'); p < end; p = qel::findFirstOf(p + 1, end, ']')) {
        const char* q = p + 1;
        std::size_t closing = 0;
        // Counting stops at level, so at level 2 the third "=" of "]===]" stands where "]" is
        // required and the bracket does not close.
        while (q < end && *q == '=' && closing < level) {
            ++closing;
            ++q;
        }
        if (closing == level && q < end && *q == ']')
            return q + 1;
    }
    return nullptr;
}

} // namespace

// The whole text has to be one unsigned numeral: "5.", ".5", "1e5" and "0x1p4" pass, while "-1",
// "0x", "1e" and "5 " do not.
bool isLuaNumeral(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    const bool hex = n >= 2 && text[0] == '0' && (text[1] | 0x20) == 'x';
    if (hex)
        i = 2;
    const auto mantissaDigit = [&](char c) {
        return hex ? isHexDigit(static_cast<unsigned char>(c))
                   : isDigit(static_cast<unsigned char>(c));
    };
    std::size_t digits = 0;
    for (; i < n && mantissaDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == '.') {
        for (++i; i < n && mantissaDigit(text[i]); ++i)
            ++digits;
    }
    // Digits on both sides of the point are counted together, so either side may be empty but not
    // both; "." and "0x." fail here.
    if (digits == 0)
        return false;
    // Hexadecimal numerals mark the exponent with "p", as "e" is one of their digits. The exponent
    // itself is written in decimal digits in both forms.
    if (i < n && (text[i] | 0x20) == (hex ? 'p' : 'e')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        for (; i < n && isDigit(static_cast<unsigned char>(text[i])); ++i)
            ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    return i == n;
}

// Called with position just after "--". It returns false only for a long comment that never
// closes, and then leaves position for the caller to report.
bool Lexer::skipLuaComment() {
    // A long comment: "--[", any number of "=", "[" ... "]", the same "=", "]".
    std::size_t level = 0;
    const long opening = longBracketOpening(position, end, level);
    if (opening > 0) {
        const char* close = longBracketEnd(position + opening, end, level);
        if (!close)
            return false;
        position = close;
        return true;
    }
    // A broken opening such as "--[=x" also comes here and is an ordinary line comment. The line
    // end is left for next to skip as a blank.
    position = qel::findFirstOf(position, end, '\n', '\r');
    return true;
}

// position goes to stop first because setToken takes the token's length from it, then back to
// start, so a further next gives the same Error. next clears problem when it begins, so the reason
// belongs to the current token only.
void Lexer::refuse(const char* start, const char* stop, const char* why) {
    position = stop;
    setToken(TokenKind::Error, start);
    position = start;
    problem = why;
}

// Checks the escapes and finds the closing quote but decodes nothing: the token keeps its quotes
// and backslashes, and decodeLuaString turns the body into its value.
void Lexer::readLuaString(const char* start) {
    const char quote = *start;
    const char* p = start + 1;
    for (;;) {
        p = qel::findFirstOf(p, end, quote, '\\', '\n', '\r');
        // A bare line end is not allowed inside a quoted string. The refused token stops just
        // before it.
        if (p >= end || *p == '\n' || *p == '\r') {
            refuse(start, p, "unfinished string");
            return;
        }
        if (*p == quote) {
            position = p + 1;
            setToken(TokenKind::String, start);
            return;
        }
        ++p; // past the backslash
        if (p >= end) {
            refuse(start, p, "unfinished string");
            return;
        }
        const char e = *p;
        switch (e) {
        case 'a':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
        case 'v':
        case '\\':
        case '"':
        case '\'':
            ++p;
            break;
        case '\n':
        case '\r':
            // A line end, "\r\n" or "\n\r" counting as one.
            ++p;
            // Requiring a different character makes "\r\n" one line end but "\n\n" two; the second
            // of those is then a bare line end, which the loop refuses.
            if (p < end && (*p == '\n' || *p == '\r') && *p != e)
                ++p;
            break;
        case 'x':
            ++p;
            // Exactly two digits are needed. The refused token includes the character that broke
            // the escape, and std::min keeps it inside the text when there is none.
            for (int i = 0; i < 2; ++i, ++p) {
                if (p >= end || !isHexDigit(static_cast<unsigned char>(*p))) {
                    refuse(start, std::min(p + 1, end), "hexadecimal digit expected");
                    return;
                }
            }
            break;
        case 'z':
            // Blanks here include line ends, so a string can go on over several lines after "\z".
            for (++p; p < end && isSpace(static_cast<unsigned char>(*p));)
                ++p;
            break;
        case 'u': {
            ++p;
            if (p >= end || *p != '{') {
                refuse(start, std::min(p + 1, end), "missing '{'");
                return;
            }
            ++p;
            if (p >= end || !isHexDigit(static_cast<unsigned char>(*p))) {
                refuse(start, std::min(p + 1, end), "hexadecimal digit expected");
                return;
            }
            std::uint32_t value = 0;
            for (; p < end && isHexDigit(static_cast<unsigned char>(*p)); ++p) {
                // Tested before multiplying, so value cannot overflow: the largest value let
                // through, 0x7FFFFFF, grows to at most 0x7FFFFFFF, while 0x8000000 followed by
                // another digit is refused.
                if (value > (0x7FFFFFFFu >> 4)) {
                    refuse(start, p + 1, "UTF-8 value too large");
                    return;
                }
                const unsigned char c = static_cast<unsigned char>(*p);
                value = value * 16 +
                        static_cast<std::uint32_t>(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
            }
            if (p >= end || *p != '}') {
                refuse(start, std::min(p + 1, end), "missing '}'");
                return;
            }
            ++p;
            break;
        }
        default: {
            if (!isDigit(static_cast<unsigned char>(e))) {
                refuse(start, p + 1, "invalid escape sequence");
                return;
            }
            int value = 0;
            // Takes up to three digits, so "\1234" is character 123 followed by an ordinary "4".
            // Three digits can reach 999, hence the test against 255.
            for (int i = 0; i < 3 && p < end && isDigit(static_cast<unsigned char>(*p)); ++i, ++p)
                value = value * 10 + (*p - '0');
            if (value > 255) {
                refuse(start, std::min(p + 1, end), "decimal escape too large");
                return;
            }
            break;
        }
        }
    }
}

void Lexer::readLongString(const char* start, std::size_t level) {
    // The body begins after both brackets and the "=" signs, at start + 4 for "[==[". Line ends
    // and backslashes inside it have no special meaning.
    const char* close = longBracketEnd(start + level + 2, end, level);
    if (!close) {
        refuse(start, end, "unfinished long string");
        return;
    }
    position = close;
    setToken(TokenKind::String, start);
}

void Lexer::readLuaNumeral(const char* start) {
    // As Lua's lexer: the run of hexadecimal digits, '.' and exponents with their sign, plus a
    // letter touching it, is one numeral, well formed or refused whole ("1_" and "1..2" are
    // malformed, not a number and what follows).
    const char* p = start + 1;
    char exponent = 'e';
    // From here on "p" marks the exponent, so the "e" in "0xe-1" is a digit and the numeral ends
    // before the minus sign.
    if (*start == '0' && p < end && (*p | 0x20) == 'x') {
        exponent = 'p';
        ++p;
    }
    for (;;) {
        // The exponent is tested before the digit class, which also contains "e"; only this branch
        // takes a sign, so "3e-2" stays one numeral.
        if (p < end && (*p | 0x20) == exponent) {
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
        } else if (p < end && isClass(static_cast<unsigned char>(*p), kHexDigit | kDot)) {
            ++p;
        } else {
            break;
        }
    }
    // One touching letter is enough to make isLuaNumeral fail: "10px" is refused as "10p" rather
    // than read as a number and a name.
    if (p < end && isNameStart(static_cast<unsigned char>(*p)))
        ++p;
    const std::string_view text(start, static_cast<std::size_t>(p - start));
    if (!isLuaNumeral(text)) {
        refuse(start, p, "malformed number");
        return;
    }
    position = p;
    setToken(exponent == 'p' ? TokenKind::HexNumber : TokenKind::Number, start);
}

// Call it once for each token, with position already past the token; a second call would push the
// token just made into previous.
void Lexer::setToken(TokenKind kind, const char* start) {
    previous = current;
    current.kind = kind;
    current.text = start;
    current.length = static_cast<std::uint32_t>(position - start);
}

int Lexer::lineOf(const char* where) const {
    return qel::LineCounter(begin, end).lineOf(where);
}

void Lexer::next() {
    problem = nullptr;
    for (;;) {
        // Blanks in a loop of their own, spaces in runs: indentation is much of a map's text.
        while (position < end) {
            // Spaces are skipped as a run and other blanks one at a time, after which the run is
            // tried again, so mixed indentation is passed over too.
            position = qel::skipRun(position, end, ' ');
            if (position == end || !isSpace(static_cast<unsigned char>(*position)))
                break;
            ++position;
        }
        if (position > end)
            return;
        // position stays at the end, so each further call gives End again.
        if (position == end) {
            setToken(TokenKind::End, position);
            return;
        }
        const char* start = position;
        // position now lies one past the first character; readName and readOperator rely on that
        // and find their start at position - 1.
        const unsigned char c = static_cast<unsigned char>(*position++);
        // Above 'z' come only braces, "|", "~", DEL and non-ASCII bytes. None of them starts a
        // name, number, string or comment, so both switches can be skipped.
        if (c > 'z') {
            readOperator();
            return;
        }
        // Handles what Lua writes differently. A character that breaks out of this switch, such as
        // a letter or "-", goes on to the common one below.
        if (dialect == Dialect::Lua) {
            switch (c) {
            case 0:
                // Lua has no token for it: the file is refused, not read around it.
                position = start;
                setToken(TokenKind::Error, start);
                return;
            case '"':
            case '\'':
                readLuaString(start);
                return;
            case '.':
                // ".5" is a numeral, while ".", ".." and ".x" go on to the operators.
                if (position < end && isDigit(static_cast<unsigned char>(*position))) {
                    readLuaNumeral(start);
                    return;
                }
                break;
            case '[': {
                std::size_t level = 0;
                const long opening = longBracketOpening(start, end, level);
                if (opening > 0) {
                    readLongString(start, level);
                    return;
                }
                // "[=" without a second "[" is refused with its "=" signs: "[==x" gives the
                // three-character token "[==".
                if (opening < 0) {
                    refuse(start, start + 1 + level, "invalid long string delimiter");
                    return;
                }
                break;
            }
            case '#':
            case '/':
                // Neither starts a comment in Lua.
                readOperator();
                return;
            default:
                if (isDigit(c)) {
                    readLuaNumeral(start);
                    return;
                }
                break;
            }
        }
        switch (c) {
        // The loop above has taken every blank and Lua has refused NUL, so what arrives here is a
        // NUL in the other dialect, which is passed over.
        case 0:
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case ' ':
            continue;
        // Lua's strings have already returned, so this form has no escapes: a backslash is an
        // ordinary character and the next quote closes the string.
        case '"': {
            position = qel::findFirstOf(position, end, '"', '\n', '\r');
            if (position < end && *position == '"') {
                ++position;
                setToken(TokenKind::String, start);
            } else {
                // Unclosed: the token spans up to the line end (or the end of the text), where
                // the next token starts.
                setToken(TokenKind::Error, start);
            }
            return;
        }
        case '#':
            position = qel::findFirstOf(position, end, '\n', '\r');
            if (position < end)
                ++position;
            continue;
        case '/':
            if (position < end && *position == '*') {
                ++position;
                int depth = 1;
                while (position < end && depth > 0) {
                    position = qel::findFirstOf(position, end, '/', '*');
                    if (position == end)
                        break;
                    if (*position == '/' && position + 1 < end && position[1] == '*') {
                        ++depth;
                        // Both characters are consumed together, so the "*" of an opening mark
                        // cannot also begin a closing one.
                        position += 2;
                    } else if (*position == '*' && position + 1 < end && position[1] == '/') {
                        --depth;
                        position += 2;
                    } else {
                        ++position;
                    }
                }
                continue;
            }
            if (position < end && *position == '/') {
                position = qel::findFirstOf(position, end, '\n', '\r');
                if (position < end)
                    ++position;
                continue;
            }
            readOperator();
            return;
        case '-':
            // In the other dialect "--" is the operator MinusMinus, so it falls to readOperator.
            if (dialect == Dialect::Lua && position < end && *position == '-') {
                ++position;
                if (!skipLuaComment()) {
                    refuse(start, end, "unfinished long comment");
                    return;
                }
                continue;
            }
            readOperator();
            return;
        case '$':
            if (position == end) {
                // Nothing to take as a name: stop here for good.
                position = start;
                setToken(TokenKind::Error, start);
                return;
            }
            ++position; // the character after '$' starts the name, whatever it is
            // The token starts after the "$", which is left out of its text. Keywords are still
            // looked up: "$radius" gives the text "radius" with the kind Radius.
            readName();
            return;
        default:
            break;
        }
        if (isDigit(c)) {
            if (c == '0' && position < end && *position == 'x') {
                ++position;
                while (position < end &&
                       (isHexDigit(static_cast<unsigned char>(*position)) || *position == '_'))
                    ++position;
                setToken(TokenKind::HexNumber, start);
                return;
            }
            while (position < end &&
                   (isDigit(static_cast<unsigned char>(*position)) || *position == '_'))
                ++position;
            // A point followed by another is left alone, so "1..5" reads as 1, ".." and 5, while
            // "1.5" and "1." are single numbers.
            if (position < end && *position == '.' && !(position + 1 < end && position[1] == '.')) {
                ++position;
                while (position < end &&
                       (isDigit(static_cast<unsigned char>(*position)) || *position == '_'))
                    ++position;
            }
            setToken(TokenKind::Number, start);
            return;
        }
        if (isNameStart(c)) {
            readName();
            return;
        }
        readOperator();
        return;
    }
}

void Lexer::readName() {
    const char* start = position - 1;
    // The first character is taken unchecked, as the caller has accepted it; digits are allowed
    // from the second on.
    while (position < end && isNameChar(static_cast<unsigned char>(*position)))
        ++position;
    const std::string_view text(start, static_cast<std::size_t>(position - start));
    setToken(keywordKind(text), start);
}

void Lexer::readOperator() {
    const char* start = position - 1;
    // No other operator starts with these, the characters a map's tables are made of: the
    // search below would find the same token.
    switch (*start) {
    case '{':
        setToken(TokenKind::LBrace, start);
        return;
    case '}':
        setToken(TokenKind::RBrace, start);
        return;
    case ',':
        setToken(TokenKind::Comma, start);
        return;
    case ']':
        setToken(TokenKind::RBracket, start);
        return;
    default:
        break;
    }
    // The run past the longest operator can never be part of this token, so the scan stops
    // there: a long run without blanks costs the same per token as a short one.
    const char* const runLimit =
        start + std::min(kLongestOperator, static_cast<std::size_t>(end - start));
    const char* runEnd = position;
    // Stops at a blank, a NUL, the end of the text or after five characters: "+= 5" gives a run of
    // 2, and "[map]x" a run of 5.
    while (runEnd < runLimit && !isClass(static_cast<unsigned char>(*runEnd), kSpace | kNul))
        ++runEnd;
    const auto length = static_cast<std::size_t>(runEnd - start);
    // Adds up over all tokens how many characters this search has examined; the four
    // single-character cases above add nothing.
    lookahead += length;
    std::size_t operatorLength = 0;
    const TokenKind kind = longestOperator(start, length, operatorLength);
    // Only the matched part is consumed: from "+=5" it takes "+=" and leaves "5". With no match
    // the length is 0, so the Error token is empty and position stays on the character; a caller
    // that looped on to End without stopping at Error would never finish.
    position = start + operatorLength;
    setToken(kind, start);
}
