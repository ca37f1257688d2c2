#include "map/lua_values.h"

#include "engine/log.h"
#include "map/tilemap.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace lua {

namespace {

// strtoul(text, 0, 0) over a token span (which never holds blanks or a sign): "0x" hex, a
// leading 0 octal, else decimal; stops at the first character that is not a digit of the base;
// saturates like strtoul on overflow.
std::uint64_t parseUnsigned(std::string_view text) {
    std::size_t i = 0;
    unsigned base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        text.size() > 2 && std::isxdigit(static_cast<unsigned char>(text[2]))) {
        base = 16;
        i = 2;
    } else if (!text.empty() && text[0] == '0') {
        base = 8;
    }
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        else
            break;
        if (digit >= base)
            break;
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base)
            return std::numeric_limits<std::uint64_t>::max();
        value = value * base + digit;
    }
    return value;
}

thread_local std::string tValueError;

// For a decimal text that a double cannot hold: true when it is too close to zero rather than
// too large (the power of ten of its first significant digit, exponent included, is negative).
bool decimalUnderflows(std::string_view text) {
    std::int64_t magnitude = 0;
    bool found = false;
    bool fraction = false;
    std::int64_t integerDigits = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !fraction) {
            fraction = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (!found && c != '0') {
            found = true;
            magnitude = fraction ? -1 : 0;
        } else if (found && !fraction) {
            ++integerDigits;
        } else if (!found && fraction) {
            --magnitude;
        }
    }
    magnitude += integerDigits;
    if (i < text.size() && (text[i] | 0x20) == 'e') {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        std::int64_t exponent = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1000000000);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude < 0;
}

// The text of a number value as written, for messages.
std::string writtenNumber(const Lexer& lexer, bool negative) {
    return (negative ? "-" : "") + std::string(lexer.current.view());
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

// The value of a number token, as Lua reads it where it differs from strtoul: a number written
// with a fraction or an exponent is read whole ("2.5e+02" is 250, "1.77636e-15" nearly 0).
// Plain integers keep strtoul's rules ("0x" hex, a leading 0 octal, digits up to the first
// other character); a value past every field's range comes out as infinity.
double numberValue(const Lexer::Token& token) {
    const std::string_view text = token.view();
    const bool decimal = token.kind == K::Number && text.find_first_of(".eE") != text.npos;
    if (!decimal) {
        const std::uint64_t value = parseUnsigned(text);
        return value == std::numeric_limits<std::uint64_t>::max()
                   ? std::numeric_limits<double>::infinity()
                   : static_cast<double>(value);
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return decimalUnderflows(text) ? 0.0 : std::numeric_limits<double>::infinity();
    return value;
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
        refuseValue(lexer, "\"" + std::string(field) + "\" = " + writtenNumber(lexer, negative) +
                               " does not fit a 32-bit integer");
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
        refuseValue(lexer, "\"" + std::string(field) + "\" = " + writtenNumber(lexer, negative) +
                               " does not fit a float");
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
    return tValueError.empty();
}

bool readBool(Lexer& lexer, bool& out) {
    if (is(lexer, K::True) || is(lexer, K::False)) {
        out = is(lexer, K::True);
        advance(lexer);
        return true;
    }
    return skipValue(lexer);
}

void logFailure(const Lexer& lexer) {
    if (is(lexer, K::End)) {
        Log::instance()->write("Map error: the text ends inside a table\n");
    } else {
        const unsigned char c =
            lexer.current.text && lexer.current.text < lexer.end ? *lexer.current.text : 0;
        Log::instance()->write("Map error: unexpected character 0x%02X at line %d\n", c,
                               lexer.lineOf(lexer.current.text));
    }
}

} // namespace lua

using namespace lua;

// ---------------------------------------------------------------------------------------------
// Strings

std::string readStringToken(Lexer& lexer) {
    const Lexer::Token& token = lexer.current;
    std::string text;
    if (token.length >= 2) {
        bool valid = true;
        text = decodeLuaString(std::string_view(token.text + 1, token.length - 2), &valid);
        if (!valid)
            refuseValue(lexer, "the string " + std::string(token.view()) +
                                   " holds an escape \\u{...} beyond 7FFFFFFF");
    }
    advance(lexer);
    return text;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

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
        case 'x': {
            const int high = i < body.size() ? hexValue(body[i]) : -1;
            const int low = i + 1 < body.size() ? hexValue(body[i + 1]) : -1;
            if (high < 0 || low < 0) {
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
                out.push_back(e);
                break;
            }
            if (tooLarge) {
                // Lua refuses it; the text is kept whole and the caller told.
                if (valid)
                    *valid = false;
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
                out.push_back(static_cast<char>(value & 0xFF));
            } else {
                out.push_back(e); // \\, \", \', a backslash before a line end, unknown escapes
            }
            break;
        }
    }
    return out;
}
