#include "map/lua_values.h"

#include "engine/log.h"
#include "map/tilemap.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace lua {

namespace {

thread_local std::string tValueError;

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// The text of a number value as written, for messages.
std::string writtenNumber(const Lexer& lexer, bool negative) {
    std::string text = negative ? "-" : "";
    text += lexer.current.view();
    return text;
}

// "<field>" = <number as written><why>, built piece by piece: GCC 12 at -O3 warns of an
// overlapping copy in a chain of string additions.
std::string refusedNumber(const Lexer& lexer, std::string_view field, bool negative,
                          std::string_view why) {
    std::string text = "\"";
    text += field;
    text += "\" = ";
    text += writtenNumber(lexer, negative);
    text += why;
    return text;
}

} // namespace

std::string& valueError() {
    return tValueError;
}

void refuseValue(const Lexer& lexer, std::string what) {
    if (tValueError.empty())
        tValueError =
            std::move(what) + " at line " + std::to_string(lexer.lineOf(lexer.current.text));
}

double numberValue(const Lexer::Token& token) {
    const std::string_view text = token.view();
    const bool hex = token.kind == K::HexNumber;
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
        if (fits)
            return static_cast<double>(static_cast<std::int64_t>(value));
    }
    // A float as Lua reads it, with the C library's strtod in the "C" locale whatever the
    // process locale: hexadecimal ones too, a value past the largest double is infinity.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text); // strtod needs the end marked
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

// Passes over one value whatever it is: a whole table (nested ones included), a signed number
// or a single token. False when the text breaks off inside it.
bool skipValue(Lexer& lexer) {
    if (is(lexer, K::LBrace)) {
        int depth = 0;
        do {
            if (broken(lexer))
                return false;
            if (is(lexer, K::LBrace))
                ++depth;
            else if (is(lexer, K::RBrace))
                --depth;
            advance(lexer);
        } while (depth > 0);
        return true;
    }
    if (is(lexer, K::Minus))
        advance(lexer);
    if (broken(lexer))
        return false;
    advance(lexer);
    return true;
}

// A number value: an optional "-", then the number; a fraction is cut off. A value outside
// the field's range fails the read (never wrapped or cut). Any other value keeps the field as
// it was.
bool readInt(Lexer& lexer, std::int32_t& out, std::string_view field) {
    const bool negative = is(lexer, K::Minus);
    if (negative)
        advance(lexer);
    if (!isNumber(lexer))
        return skipValue(lexer);
    double value = std::trunc(numberValue(lexer.current));
    if (negative)
        value = -value;
    if (!(value >= std::numeric_limits<std::int32_t>::min() &&
          value <= std::numeric_limits<std::int32_t>::max())) {
        refuseValue(lexer, refusedNumber(lexer, field, negative, " does not fit a 32-bit integer"));
        return false;
    }
    out = static_cast<std::int32_t>(value);
    advance(lexer);
    return true;
}

bool readFloat(Lexer& lexer, float& out, std::string_view field) {
    const bool negative = is(lexer, K::Minus);
    if (negative)
        advance(lexer);
    if (!isNumber(lexer))
        return skipValue(lexer);
    const double value = numberValue(lexer.current);
    if (!(value <= std::numeric_limits<float>::max())) {
        refuseValue(lexer, refusedNumber(lexer, field, negative, " does not fit a float"));
        return false;
    }
    out = static_cast<float>(negative ? -value : value);
    advance(lexer);
    return true;
}

bool readString(Lexer& lexer, std::string& out) {
    if (!is(lexer, K::String))
        return skipValue(lexer);
    out = readStringToken(lexer);
    return true;
}

bool readBool(Lexer& lexer, bool& out) {
    if (is(lexer, K::True) || is(lexer, K::False)) {
        out = is(lexer, K::True);
        advance(lexer);
        return true;
    }
    return skipValue(lexer);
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
    // As Lua words it: the reason, then the text up to where it was found (its start at most,
    // printable, so a long string does not fill the log), and the line where that text starts.
    constexpr std::size_t kNearAtMost = 40;
    std::string near;
    const std::string_view text = token.view();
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
    Log::instance()->write("Map error: %s%s near '%s' at line %d\n", prefix.c_str(), lexer.problem,
                           near.c_str(), lexer.lineOf(token.text));
}

} // namespace lua

using namespace lua;

// ---------------------------------------------------------------------------------------------
// Strings

std::string readStringToken(Lexer& lexer) {
    std::string scratch;
    const std::string_view value = stringValue(lexer.current, scratch);
    std::string text = value.data() == scratch.data() ? std::move(scratch) : std::string(value);
    advance(lexer);
    return text;
}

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
    // A long bracket: no escapes; a line end right after the opening is not part of the value,
    // and every line end ("\r\n", "\n\r", "\r") reads as "\n".
    const std::size_t level = text.find('[', 1) - 1;
    std::string_view body = text.substr(level + 2, text.size() - 2 * (level + 2));
    const auto lineEnd = [](char c) { return c == '\n' || c == '\r'; };
    if (!body.empty() && lineEnd(body[0])) {
        const bool pair = body.size() > 1 && lineEnd(body[1]) && body[1] != body[0];
        body.remove_prefix(pair ? 2 : 1);
    }
    if (body.find('\r') == std::string_view::npos)
        return body;
    scratch.clear();
    scratch.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (!lineEnd(body[i])) {
            scratch.push_back(body[i]);
            continue;
        }
        scratch.push_back('\n');
        if (i + 1 < body.size() && lineEnd(body[i + 1]) && body[i + 1] != body[i])
            ++i;
    }
    return scratch;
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

std::string decodeLuaString(std::string_view body, bool* valid) {
    if (valid)
        *valid = true;
    std::string out;
    out.reserve(body.size());
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto refused = [valid] {
        if (valid)
            *valid = false;
    };
    std::size_t i = 0;
    while (i < body.size()) {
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
    return out;
}
