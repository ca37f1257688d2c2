#include "map/tokenizer.h"

#include <array>
#include <cstring>

namespace {

struct Keyword {
    std::string_view text;
    TokenKind kind;
};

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

// In the order they are tried; the first equal one wins.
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

// No operator is longer than "[map]", so longer candidates can start shortened to this.
constexpr std::size_t kLongestOperator = 5;

// The "C" locale's classes, independent of the process locale and of char's signedness.
inline bool isSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
inline bool isAlpha(unsigned char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool isHexDigit(unsigned char c) {
    return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline bool isNameChar(unsigned char c) {
    return isAlpha(c) || isDigit(c) || c == '_';
}

TokenKind findOperator(const char* text, std::size_t length) {
    for (const Operator& op : kOperators) {
        if (op.text.size() == length && op.text[0] == text[0] &&
            std::memcmp(op.text.data(), text, length) == 0)
            return op.kind;
    }
    return TokenKind::Error;
}

} // namespace

TokenKind keywordKind(std::string_view name) {
    for (const Keyword& keyword : kKeywords) {
        if (keyword.text == name)
            return keyword.kind;
    }
    if (name == "e")
        return TokenKind::E;
    return TokenKind::Name;
}

std::string_view operatorText(TokenKind kind) {
    for (const Operator& op : kOperators) {
        if (op.kind == kind)
            return op.text;
    }
    return {};
}

Lexer::Lexer(const char* text, std::size_t length, Dialect dialect)
    : position(text), begin(text), end(text + length), dialect(dialect) {}

void Lexer::skipLuaComment() {
    // A long comment: "--[", any number of "=", "[" ... "]", the same "=", "]".
    if (position < end && *position == '[') {
        const char* p = position + 1;
        std::size_t level = 0;
        while (p < end && *p == '=') {
            ++level;
            ++p;
        }
        if (p < end && *p == '[') {
            ++p;
            for (; p < end; ++p) {
                if (*p != ']')
                    continue;
                const char* q = p + 1;
                std::size_t closing = 0;
                while (q < end && *q == '=' && closing < level) {
                    ++closing;
                    ++q;
                }
                if (closing == level && q < end && *q == ']') {
                    position = q + 1;
                    return;
                }
            }
            position = end; // never closed: the rest of the text is comment
            return;
        }
    }
    while (position < end && *position != '\n' && *position != '\r')
        ++position;
}

void Lexer::setToken(TokenKind kind, const char* start) {
    previous = current;
    current.kind = kind;
    current.text = start;
    current.length = static_cast<std::uint32_t>(position - start);
}

int Lexer::lineOf(const char* where) const {
    if (!where || where < begin || where > end)
        return 0;
    int line = 1;
    for (const char* p = begin; p < where; ++p) {
        if (*p == '\n')
            ++line;
    }
    return line;
}

void Lexer::next() {
    for (;;) {
        if (position > end)
            return;
        if (position == end) {
            setToken(TokenKind::End, position);
            return;
        }
        const char* start = position;
        const unsigned char c = static_cast<unsigned char>(*position++);
        if (c > 'z') {
            readOperator();
            return;
        }
        switch (c) {
        case 0:
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case ' ':
            continue;
        case '"': {
            const bool escapes = dialect == Dialect::Lua;
            while (position < end && *position != '"' && *position != '\n' && *position != '\r') {
                // An escaped character never ends the string (a backslash before a line end
                // continues it on the next line).
                if (escapes && *position == '\\' && position + 1 < end)
                    ++position;
                ++position;
            }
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
            while (position < end && *position != '\n' && *position != '\r')
                ++position;
            if (position < end)
                ++position;
            continue;
        case '/':
            if (position < end && *position == '*') {
                ++position;
                int depth = 1;
                while (position < end && depth > 0) {
                    if (*position == '/' && position + 1 < end && position[1] == '*') {
                        ++depth;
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
                while (position < end && *position != '\n' && *position != '\r')
                    ++position;
                if (position < end)
                    ++position;
                continue;
            }
            readOperator();
            return;
        case '-':
            if (dialect == Dialect::Lua && position < end && *position == '-') {
                ++position;
                skipLuaComment();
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
            if (position < end && *position == '.' && !(position + 1 < end && position[1] == '.')) {
                ++position;
                while (position < end &&
                       (isDigit(static_cast<unsigned char>(*position)) || *position == '_'))
                    ++position;
            }
            if (dialect == Dialect::Lua && position < end && (*position | 0x20) == 'e') {
                const char* p = position + 1;
                if (p < end && (*p == '+' || *p == '-'))
                    ++p;
                if (p < end && isDigit(static_cast<unsigned char>(*p))) {
                    while (p < end && isDigit(static_cast<unsigned char>(*p)))
                        ++p;
                    position = p;
                }
            }
            setToken(TokenKind::Number, start);
            return;
        }
        if (isAlpha(c) || c == '_') {
            readName();
            return;
        }
        readOperator();
        return;
    }
}

void Lexer::readName() {
    const char* start = position - 1;
    while (position < end && isNameChar(static_cast<unsigned char>(*position)))
        ++position;
    const std::string_view text(start, static_cast<std::size_t>(position - start));
    setToken(keywordKind(text), start);
}

void Lexer::readOperator() {
    const char* start = position - 1;
    const char* runEnd = position;
    while (runEnd < end && *runEnd != 0 && !isSpace(static_cast<unsigned char>(*runEnd)))
        ++runEnd;
    std::size_t length = static_cast<std::size_t>(runEnd - start);
    if (length > kLongestOperator)
        length = kLongestOperator;
    for (; length > 0; --length) {
        const TokenKind kind = findOperator(start, length);
        if (kind != TokenKind::Error) {
            position = start + length;
            setToken(kind, start);
            return;
        }
    }
    position = start;
    setToken(TokenKind::Error, start);
}
