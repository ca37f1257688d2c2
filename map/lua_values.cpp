#include "map/lua_values.h"

#include "engine/log.h"
#include "engine/text_lines.h"
#include "map/tilemap.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace lua {

namespace {

thread_local std::string tValueError;
thread_local std::vector<std::string> tValueWarnings;

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// A token's text for a message: its start at most, printable, so a long string does not fill
// the log.
std::string nearText(std::string_view text) {
    constexpr std::size_t kNearAtMost = 40;
    std::string near;
    for (std::size_t i = 0; i < text.size() && i < kNearAtMost; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            near.push_back(static_cast<char>(c));
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "<\\%d>", c);
            near += code;
        }
    }
    if (text.size() > kNearAtMost)
        near += "...";
    return near;
}

bool nameLike(const Lexer::Token& token) {
    if (token.length == 0 || token.kind == K::String || token.kind == K::Error)
        return false;
    const auto c = static_cast<unsigned char>(token.text[0]);
    return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// Lua's reserved words: none of them names a field. Every key is asked, so a name is compared
// only with the words of its first letter.
bool reserved(std::string_view name) {
    const auto among = [name](std::initializer_list<std::string_view> words) {
        for (const std::string_view word : words) {
            if (word == name)
                return true;
        }
        return false;
    };
    switch (name.empty() ? '\0' : name[0]) {
    case 'a':
        return name == "and";
    case 'b':
        return name == "break";
    case 'd':
        return name == "do";
    case 'e':
        return among({"else", "elseif", "end"});
    case 'f':
        return among({"false", "for", "function"});
    case 'g':
        return name == "goto";
    case 'i':
        return among({"if", "in"});
    case 'l':
        return name == "local";
    case 'n':
        return among({"nil", "not"});
    case 'o':
        return name == "or";
    case 'r':
        return among({"repeat", "return"});
    case 't':
        return among({"then", "true"});
    case 'u':
        return name == "until";
    case 'w':
        return name == "while";
    default:
        return false;
    }
}

// The word "nil" (a Name token, not a keyword of the lexer's vocabulary).
bool isNil(const Lexer& lexer) {
    return is(lexer, K::Name) && lexer.current.view() == "nil";
}

bool constantWord(const Lexer& lexer) {
    return is(lexer, K::True) || is(lexer, K::False) || isNil(lexer);
}

constexpr const char* kConstantsOnly = "a map holds constants only: ";

// Refuses a name standing as a value, the lexer on the token after it: a call when what follows
// is its arguments, else a name (a global or a field of one: "math.pi", "inf"). False.
bool refuseName(Lexer& lexer, const Lexer::Token& name) {
    const bool call =
        is(lexer, K::LParen) || is(lexer, K::String) || is(lexer, K::LBrace) || is(lexer, K::Colon);
    return refuseValue(lexer, name,
                       nearToken(std::string(kConstantsOnly) + (call ? "a call" : "a name"), name));
}

// Refuses what stands where a value should: a parenthesised value, a call, a name (a global
// or a field of one: "math.pi", "inf"), or an expression (an operator, a minus before anything
// but a numeral, "not"). False.
bool refuseValueStart(Lexer& lexer) {
    if (broken(lexer))
        return false;
    const Lexer::Token token = lexer.current;
    std::string kind = kConstantsOnly;
    if (token.kind == K::Comma || token.kind == K::Semicolon || token.kind == K::RBracket ||
        token.kind == K::RParen || token.kind == K::RBrace || token.kind == K::Assign) {
        // No value at all: "{,}", "x = ,".
        return refuseValue(lexer, nearToken("unexpected symbol", token));
    }
    if (token.kind == K::LParen) {
        kind += "a parenthesised value";
    } else if (nameLike(token) && token.view() != "not" && token.view() != "function") {
        if (reserved(token.view()))
            return refuseValue(lexer, token, nearToken("unexpected symbol", token));
        advance(lexer);
        return refuseName(lexer, token);
    } else {
        kind += "an expression";
    }
    return refuseValue(lexer, token, nearToken(kind, token));
}

} // namespace

std::string nearToken(std::string_view what, const Lexer::Token& token) {
    std::string text(what);
    if (token.kind == K::End) {
        text += " near <eof>";
        return text;
    }
    text += " near '";
    text += nearText(token.view());
    text += "'";
    return text;
}

std::string& valueError() {
    return tValueError;
}

bool refuseValue(const Lexer& lexer, const Lexer::Token& at, std::string what) {
    if (tValueError.empty()) {
        tValueError = std::move(what);
        tValueError += " at line ";
        tValueError += std::to_string(lexer.lineOf(at.text));
    }
    return false;
}

bool refuseValue(const Lexer& lexer, std::string what) {
    return refuseValue(lexer, lexer.current, std::move(what));
}

double numeralValue(std::string_view text, bool negative) {
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] | 0x20) == 'x';
    // An integer when Lua takes it as one: hexadecimal digits alone (wrapping around at 64 bits,
    // "0xFFFFFFFFFFFFFFFF" is -1), or decimal digits alone that fit 64 bits.
    if (text.find_first_of(hex ? ".pP" : ".eE") == std::string_view::npos) {
        std::uint64_t value = 0;
        bool fits = true;
        for (std::size_t i = hex ? 2 : 0; i < text.size() && fits; ++i) {
            const int digit = hexValue(text[i]);
            if (digit < 0)
                break;
            if (hex) {
                value = value * 16 + static_cast<std::uint64_t>(digit);
            } else if (value >
                       (std::uint64_t{INT64_MAX} - static_cast<std::uint64_t>(digit)) / 10) {
                fits = false; // read as a float, as Lua does
            } else {
                value = value * 10 + static_cast<std::uint64_t>(digit);
            }
        }
        if (fits) {
            // The minus wraps too: -0x8000000000000000 is itself.
            if (negative)
                value = std::uint64_t{0} - value;
            return static_cast<double>(static_cast<std::int64_t>(value));
        }
    }
    // A float as Lua reads it, with the C library's strtod in the "C" locale whatever the
    // process locale: hexadecimal ones too, a value past the largest double is infinity.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text); // strtod needs the end marked
    const double value = strtod_l(copy.c_str(), nullptr, cLocale);
    return negative ? -value : value;
}

bool textNumber(std::string_view text, double& out) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (!isLuaNumeral(text))
        return false;
    out = numeralValue(text, negative);
    return true;
}

std::vector<std::string>& valueWarnings() {
    return tValueWarnings;
}

void refuseDollar(Lexer& lexer) {
    const char* dollar = lexer.current.text;
    if (*dollar != '$')
        --dollar;
    lexer.position = dollar;
    lexer.current = Lexer::Token{K::Error, dollar, 1};
    lexer.problem = "unexpected symbol";
}

// The forms of a value. Adding one is a change here alone: every field takes its values from
// this reader.
bool readValue(Lexer& lexer, Value& value) {
    value.kind = Value::Kind::Nil;
    value.negative = false;
    value.text = {};
    value.token = lexer.current;
    switch (lexer.current.kind) {
    case K::LBrace:
        value.kind = Value::Kind::Table; // walked or passed over by the caller
        return true;
    case K::String:
        value.kind = Value::Kind::String;
        value.text = stringValue(lexer.current, value.scratch);
        advance(lexer);
        return true;
    case K::True:
    case K::False:
        value.kind = Value::Kind::Boolean;
        value.boolean = is(lexer, K::True);
        advance(lexer);
        return true;
    case K::Minus:
        advance(lexer);
        if (!isNumber(lexer)) {
            if (broken(lexer))
                return false;
            // "- -5", "-(5)", "-x": a minus stands before a numeral only.
            return refuseValue(
                lexer, lexer.previous,
                nearToken(std::string(kConstantsOnly) + "an expression", lexer.previous));
        }
        value.negative = true;
        value.token = lexer.current;
        [[fallthrough]];
    case K::Number:
    case K::HexNumber:
        value.kind = Value::Kind::Number;
        value.number = numeralValue(lexer.current.view(), value.negative);
        advance(lexer);
        return true;
    default:
        if (isNil(lexer)) {
            advance(lexer);
            return true;
        }
        return refuseValueStart(lexer);
    }
}

std::string Value::written() const {
    switch (kind) {
    case Kind::Table:
        return "{...}";
    case Kind::Number: {
        // Appended piece by piece: GCC 12 at -O3 warns of an overlapping copy in "-" + text.
        std::string text;
        if (negative)
            text.push_back('-');
        text.append(token.view());
        return text;
    }
    default:
        return nearText(token.view());
    }
}

const char* Value::kindName() const {
    switch (kind) {
    case Kind::Nil:
        return "nil";
    case Kind::Boolean:
        return "a boolean";
    case Kind::Number:
        return "a number";
    case Kind::String:
        return "a string";
    case Kind::Table:
        return "a table";
    }
    return "a value";
}

namespace {

// "<what> = <value> is a string, not a number", built piece by piece: GCC 12 at -O3 warns of an
// overlapping copy in a chain of string additions.
std::string wrongType(const Value& value, std::string_view what, std::string_view expected) {
    std::string text(what);
    text += " = ";
    text += value.written();
    text += " is ";
    text += value.kindName();
    text += ", not ";
    text += expected;
    return text;
}

std::string quoted(std::string_view field) {
    std::string text = "\"";
    text += field;
    text += "\"";
    return text;
}

// "<field>" = <number as written><why>.
std::string refusedNumber(const Value& value, std::string_view field, std::string_view why) {
    std::string text = quoted(field);
    text += " = ";
    text += value.written();
    text += why;
    return text;
}

} // namespace

bool refuseType(const Lexer& lexer, const Value& value, std::string_view what,
                std::string_view expected) {
    return refuseValue(lexer, value.token, wrongType(value, what, expected));
}

namespace {

// Refuses what follows a value where `expected` should be: an operator makes the value an
// expression ("2^3", "5 - 1", "'a'..'b'", "t.x"), "(" a call; anything else is a second value
// with no separator before it.
bool refuseAfterValue(Lexer& lexer, std::string_view expected) {
    if (broken(lexer))
        return false;
    const Lexer::Token token = lexer.current;
    if (token.kind == K::LParen)
        return refuseValue(lexer, nearToken(std::string(kConstantsOnly) + "a call", token));
    if (token.kind >= K::LParen && token.kind != K::Comma && token.kind != K::Semicolon &&
        token.kind != K::LBrace && token.kind != K::RBrace && token.kind != K::RBracket &&
        token.kind != K::Assign)
        return refuseValue(lexer, nearToken(std::string(kConstantsOnly) + "an expression", token));
    return refuseValue(lexer, nearToken(std::string(expected) + " expected", token));
}

// After a bracketed key: "]", then "=".
bool closeKey(Lexer& lexer) {
    if (!is(lexer, K::RBracket))
        return refuseAfterValue(lexer, "']'");
    advance(lexer);
    if (!is(lexer, K::Assign))
        return !broken(lexer) && refuseValue(lexer, nearToken("'=' expected", lexer.current));
    advance(lexer);
    return !broken(lexer);
}

} // namespace

bool endEntry(Lexer& lexer) {
    if (is(lexer, K::Comma) || is(lexer, K::Semicolon)) {
        advance(lexer);
        return true;
    }
    return is(lexer, K::RBrace) || refuseAfterValue(lexer, "',' or '}'");
}

EntryKey readKey(Lexer& lexer, Value& key) {
    if (is(lexer, K::LBracket)) {
        advance(lexer);
        if (!readValue(lexer, key))
            return EntryKey::Failed;
        EntryKey entry = EntryKey::OtherKey;
        if (key.kind == Value::Kind::String) {
            entry = EntryKey::Field;
        } else if (key.kind == Value::Kind::Nil) {
            refuseValue(lexer, key.token, "a key that is nil");
            return EntryKey::Failed;
        } else if (key.kind == Value::Kind::Table && !skipValue(lexer)) {
            return EntryKey::Failed;
        }
        return closeKey(lexer) ? entry : EntryKey::Failed;
    }
    if (!nameLike(lexer.current) || constantWord(lexer) || lexer.current.view() == "not" ||
        lexer.current.view() == "function")
        return EntryKey::Positional; // a value; what is not a constant is refused there
    const Lexer::Token name = lexer.current;
    if (reserved(name.view())) {
        refuseValue(lexer, nearToken("unexpected symbol", name));
        return EntryKey::Failed;
    }
    // A name is a key when "=" follows it; alone, it is a value Lua would look up.
    advance(lexer);
    if (!is(lexer, K::Assign)) {
        if (!broken(lexer))
            refuseName(lexer, name);
        return EntryKey::Failed;
    }
    advance(lexer);
    key.kind = Value::Kind::String;
    key.token = name;
    key.text = name.view();
    return broken(lexer) ? EntryKey::Failed : EntryKey::Field;
}

bool skipValue(Lexer& lexer) {
    Value value;
    if (!readValue(lexer, value))
        return false;
    if (value.kind != Value::Kind::Table)
        return true;
    // Tables nested in tables, without recursion: one mark per open table ('t') and per
    // bracketed key being read ('k'), so that a deep text cannot take the stack with it.
    std::string open;
    enum class Next : std::uint8_t { Value, Entry, AfterValue } next = Next::Value;
    for (;;) {
        if (broken(lexer))
            return false;
        switch (next) {
        case Next::Value:
            if (!readValue(lexer, value))
                return false;
            if (value.kind == Value::Kind::Table) {
                open.push_back('t');
                advance(lexer);
                next = Next::Entry;
                break;
            }
            if (!open.empty() && open.back() == 'k' && value.kind == Value::Kind::Nil)
                return refuseValue(lexer, value.token, "a key that is nil");
            next = Next::AfterValue;
            break;
        case Next::Entry:
            if (is(lexer, K::RBrace)) {
                advance(lexer);
                open.pop_back();
                next = Next::AfterValue;
                break;
            }
            if (is(lexer, K::LBracket)) {
                advance(lexer);
                open.push_back('k');
            } else if (nameLike(lexer.current) && !constantWord(lexer)) {
                if (readKey(lexer, value) == EntryKey::Failed)
                    return false;
            }
            next = Next::Value;
            break;
        case Next::AfterValue:
            if (open.empty())
                return true;
            if (open.back() == 'k') {
                open.pop_back();
                if (!closeKey(lexer))
                    return false;
                next = Next::Value;
                break;
            }
            if (is(lexer, K::RBrace)) {
                advance(lexer);
                open.pop_back();
                break;
            }
            if (!endEntry(lexer))
                return false;
            next = Next::Entry;
            break;
        }
    }
}

bool openTable(Lexer& lexer, std::string_view field, bool& failed) {
    Value value;
    failed = !readValue(lexer, value);
    if (failed || value.kind == Value::Kind::Nil)
        return false;
    if (value.kind != Value::Kind::Table) {
        failed = true;
        return refuseType(lexer, value, quoted(field), "a table");
    }
    advance(lexer);
    return true;
}

bool readInt(Lexer& lexer, std::int32_t& out, std::string_view field, std::int32_t fallback) {
    out = fallback;
    Value value;
    if (!readValue(lexer, value))
        return false;
    if (value.kind == Value::Kind::Nil)
        return true;
    if (value.kind != Value::Kind::Number)
        return refuseType(lexer, value, quoted(field), "a number");
    const double whole = std::trunc(value.number);
    if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
          whole <= std::numeric_limits<std::int32_t>::max()))
        return refuseValue(lexer, value.token,
                           refusedNumber(value, field, " does not fit a 32-bit integer"));
    out = static_cast<std::int32_t>(whole);
    return true;
}

bool readFloat(Lexer& lexer, float& out, std::string_view field, float fallback) {
    out = fallback;
    Value value;
    if (!readValue(lexer, value))
        return false;
    if (value.kind == Value::Kind::Nil)
        return true;
    if (value.kind != Value::Kind::Number)
        return refuseType(lexer, value, quoted(field), "a number");
    if (!(std::fabs(value.number) <= std::numeric_limits<float>::max()))
        return refuseValue(lexer, value.token,
                           refusedNumber(value, field, " does not fit a float"));
    out = static_cast<float>(value.number);
    return true;
}

bool readString(Lexer& lexer, std::string& out, std::string_view field) {
    out.clear();
    Value value;
    if (!readValue(lexer, value))
        return false;
    if (value.kind == Value::Kind::Nil)
        return true;
    if (value.kind != Value::Kind::String)
        return refuseType(lexer, value, quoted(field), "a string");
    out = value.text;
    return true;
}

bool readNote(Lexer& lexer, std::string& out, std::string_view field) {
    out.clear();
    Value value;
    if (!readValue(lexer, value))
        return false;
    if (value.kind == Value::Kind::String) {
        out = value.text;
    } else if (value.kind != Value::Kind::Nil) {
        std::string warning = wrongType(value, quoted(field), "a string");
        warning += " at line ";
        warning += std::to_string(lexer.lineOf(value.token.text));
        warning += "; the default is used";
        tValueWarnings.push_back(std::move(warning));
        if (value.kind == Value::Kind::Table)
            return skipValue(lexer);
    }
    return true;
}

bool readBool(Lexer& lexer, bool& out, std::string_view field, bool fallback) {
    out = fallback;
    Value value;
    if (!readValue(lexer, value))
        return false;
    if (value.kind == Value::Kind::Nil)
        return true;
    if (value.kind != Value::Kind::Boolean)
        return refuseType(lexer, value, quoted(field), "a boolean");
    out = value.boolean;
    return true;
}

void logFailure(const Lexer& lexer, const std::string& prefix) {
    const Lexer::Token& token = lexer.current;
    if (is(lexer, K::End)) {
        Log::instance()->write("Map error: %sthe text ends inside a table\n", prefix.c_str());
        return;
    }
    if (!lexer.problem) {
        const unsigned char c = token.text && token.text < lexer.end ? *token.text : 0;
        Log::instance()->write("Map error: %sunexpected character 0x%02X at line %d\n",
                               prefix.c_str(), c, lexer.lineOf(token.text));
        return;
    }
    // As Lua words it: the reason, then the text up to where it was found, and the line where
    // that text starts.
    const std::string near = nearText(token.view());
    Log::instance()->write("Map error: %s%s near '%s' at line %d\n", prefix.c_str(), lexer.problem,
                           near.c_str(), lexer.lineOf(token.text));
}

} // namespace lua

using namespace lua;

// ---------------------------------------------------------------------------------------------
// Strings

namespace {

// The value of a long bracket as written: without its brackets, nor a line end right after the
// opening, which is not part of the value.
std::string_view longBracketBody(std::string_view text) {
    const std::size_t level = text.find('[', 1) - 1;
    std::string_view body = text.substr(level + 2, text.size() - 2 * (level + 2));
    body.remove_prefix(qel::lineEndLength(body.data(), body.data() + body.size()));
    return body;
}

} // namespace

std::string_view lua::stringValue(const Lexer::Token& token, std::string& scratch) {
    const std::string_view text = token.view();
    if (text.size() < 2)
        return {};
    if (text[0] != '[') {
        const std::string_view body = text.substr(1, text.size() - 2);
        if (body.find('\\') == std::string_view::npos)
            return body;
        scratch = decodeLuaString(body);
        return scratch;
    }
    // A long bracket: no escapes, and every line end ("\r\n", "\n\r", "\r") reads as "\n".
    const std::string_view body = longBracketBody(text);
    if (body.find('\r') == std::string_view::npos)
        return body;
    scratch.clear();
    scratch.reserve(body.size());
    const char* const end = body.data() + body.size();
    for (const char* p = body.data(); p < end;) {
        const std::size_t lineEnd = qel::lineEndLength(p, end);
        scratch.push_back(lineEnd ? '\n' : *p);
        p += lineEnd ? lineEnd : 1;
    }
    return scratch;
}

const char* lua::writtenAt(std::string_view written, std::size_t index) {
    if (written.size() < 2)
        return written.data();
    if (written[0] != '[') {
        const std::string_view body = written.substr(1, written.size() - 2);
        if (body.find('\\') == std::string_view::npos)
            return body.data() + std::min(index, body.size());
        std::vector<std::uint32_t> origin;
        decodeLuaString(body, nullptr, &origin);
        return body.data() + (index < origin.size() ? origin[index] : body.size());
    }
    // A long bracket: a character of the value for each one written, but for the line ends of
    // two.
    const std::string_view body = longBracketBody(written);
    const char* const end = body.data() + body.size();
    const char* p = body.data();
    for (std::size_t k = 0; k < index && p < end; ++k)
        p += std::max<std::size_t>(qel::lineEndLength(p, end), 1);
    return p;
}

namespace {

// UTF-8 as Lua writes its \u escapes: the usual forms up to U+10FFFF, and past it the longer
// forms of the original definition (up to six bytes for 7FFFFFFF).
void putUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    char bytes[6];
    int n = 0;
    std::uint32_t firstByteRoom = 0x3F; // the largest value the first byte can still hold
    do {
        bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
        cp >>= 6;
        firstByteRoom >>= 1;
    } while (cp > firstByteRoom);
    out.push_back(static_cast<char>(((~firstByteRoom << 1) | cp) & 0xFF));
    while (n > 0)
        out.push_back(bytes[--n]);
}

} // namespace

std::string decodeLuaString(std::string_view body, bool* valid,
                            std::vector<std::uint32_t>* origin) {
    if (valid)
        *valid = true;
    std::string out;
    out.reserve(body.size());
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto refused = [valid] {
        if (valid)
            *valid = false;
    };
    // Each pass below puts what one character or escape gives; its origin is where it starts.
    std::size_t from = 0;
    const auto markOrigin = [&] {
        if (origin)
            origin->resize(out.size(), static_cast<std::uint32_t>(from));
    };
    std::size_t i = 0;
    while (i < body.size()) {
        markOrigin();
        from = i;
        const char c = body[i++];
        if (c != '\\' || i >= body.size()) {
            out.push_back(c);
            continue;
        }
        const char e = body[i++];
        switch (e) {
        case 'a':
            out.push_back('\a');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'v':
            out.push_back('\v');
            break;
        case 'z':
            while (i < body.size() && isBlank(body[i]))
                ++i;
            break;
        case '\n':
        case '\r':
            // An escaped line end ("\r\n" and "\n\r" being one) is a "\n".
            out.push_back('\n');
            if (i < body.size() && (body[i] == '\n' || body[i] == '\r') && body[i] != e)
                ++i;
            break;
        case 'x': {
            const int high = i < body.size() ? hexValue(body[i]) : -1;
            const int low = i + 1 < body.size() ? hexValue(body[i + 1]) : -1;
            if (high < 0 || low < 0) {
                refused();
                out.push_back(e);
                break;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
            break;
        }
        case 'u': {
            // \u{XXX}: a code point written in hexadecimal, put as UTF-8.
            std::size_t j = i;
            if (j >= body.size() || body[j] != '{') {
                refused();
                out.push_back(e);
                break;
            }
            std::uint32_t cp = 0;
            int digits = 0;
            bool tooLarge = false;
            for (++j; j < body.size() && body[j] != '}'; ++j) {
                const int v = hexValue(body[j]);
                if (v < 0)
                    break;
                ++digits;
                if (cp > (0x7FFFFFFFu >> 4))
                    tooLarge = true;
                else
                    cp = cp * 16 + static_cast<std::uint32_t>(v);
            }
            if (digits == 0 || j >= body.size() || body[j] != '}') {
                refused();
                out.push_back(e);
                break;
            }
            if (tooLarge) {
                refused();
                out.append(body.substr(i - 2, j + 1 - (i - 2)));
                i = j + 1;
                break;
            }
            putUtf8(out, cp);
            i = j + 1;
            break;
        }
        default:
            if (digit(e)) {
                int value = e - '0';
                for (int n = 1; n < 3 && i < body.size() && digit(body[i]); ++n)
                    value = value * 10 + (body[i++] - '0');
                if (value > 255)
                    refused();
                out.push_back(static_cast<char>(value & 0xFF));
            } else if (e == '\\' || e == '"' || e == '\'') {
                out.push_back(e);
            } else {
                refused();
                out.push_back(e);
            }
            break;
        }
    }
    markOrigin();
    return out;
}
