#include "map/tilemap.h"

#include "engine/geometry.h"
#include "engine/log.h"
#include "map/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include <stb_image.h>

namespace {

using K = TokenKind;

inline bool is(const Lexer& lexer, K kind) {
    return lexer.current.kind == kind;
}
// End inside a table, or a character that starts no token: the text cannot be read further.
inline bool broken(const Lexer& lexer) {
    return is(lexer, K::End) || is(lexer, K::Error);
}
inline void advance(Lexer& lexer) {
    if (!is(lexer, K::End))
        lexer.next();
}
inline void skip(Lexer& lexer, K kind) {
    if (is(lexer, kind))
        advance(lexer);
}
inline bool isNumber(const Lexer& lexer) {
    return is(lexer, K::Number) || is(lexer, K::HexNumber);
}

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

float tokenToFloat(const Lexer::Token& token) {
    if (token.kind == K::HexNumber)
        return static_cast<float>(parseUnsigned(token.view()));
    float value = 0.0f;
    std::from_chars(token.text, token.text + token.length, value);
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

// A number value: an optional "-", then the number. Any other value keeps the field as it was.
bool readInt(Lexer& lexer, std::int32_t& out) {
    const bool negative = is(lexer, K::Minus);
    if (negative)
        advance(lexer);
    if (!isNumber(lexer))
        return skipValue(lexer);
    const auto bits = static_cast<std::uint32_t>(parseUnsigned(lexer.current.view()));
    out = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    advance(lexer);
    return true;
}

bool readFloat(Lexer& lexer, float& out) {
    const bool negative = is(lexer, K::Minus);
    if (negative)
        advance(lexer);
    if (!isNumber(lexer))
        return skipValue(lexer);
    const float value = tokenToFloat(lexer.current);
    out = negative ? -value : value;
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

// Walks the entries of a table "{ key = value, ... }", calling onKey(key) with the lexer on
// the value; onKey returns false for a key it does not know, whose value is then passed over.
// Positional entries (a value without "key =") are passed over too.
template <class OnKey>
bool readTable(Lexer& lexer, OnKey&& onKey) {
    if (!is(lexer, K::LBrace))
        return !broken(lexer) && skipValue(lexer);
    advance(lexer);
    for (;;) {
        if (broken(lexer))
            return false;
        if (is(lexer, K::RBrace)) {
            advance(lexer);
            return true;
        }
        if (is(lexer, K::Comma)) {
            advance(lexer);
            continue;
        }
        if (is(lexer, K::LBrace)) {
            if (!skipValue(lexer))
                return false;
            continue;
        }
        const std::string_view key = lexer.current.view();
        advance(lexer);
        if (!is(lexer, K::Assign))
            continue;
        advance(lexer);
        if (broken(lexer))
            return false;
        bool known = false;
        if (!onKey(key, known))
            return false;
        if (!known && !skipValue(lexer))
            return false;
    }
}

// Walks the entries of a list "{ {...}, {...} }", calling onItem with the lexer on each table.
template <class OnItem>
bool readList(Lexer& lexer, OnItem&& onItem) {
    if (!is(lexer, K::LBrace))
        return skipValue(lexer);
    advance(lexer);
    for (;;) {
        if (broken(lexer))
            return false;
        if (is(lexer, K::RBrace)) {
            advance(lexer);
            return true;
        }
        if (is(lexer, K::Comma)) {
            advance(lexer);
            continue;
        }
        if (!is(lexer, K::LBrace)) {
            if (!skipValue(lexer))
                return false;
            continue;
        }
        if (!onItem())
            return false;
    }
}

// The "C" locale's blanks, as std::stoi and std::stof skip them.
inline bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// std::stoi's reading (base 10, leading blanks and sign, digits up to the first other
// character), but without throwing: false when no digit can be read or the value overflows.
bool textToInt(const std::string& text, int& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && isBlank(*p))
        ++p;
    if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-')
        ++p;
    const auto result = std::from_chars(p, end, out, 10);
    return result.ec == std::errc();
}

// std::stof's reading without throwing: decimal or "0x" hexadecimal, "inf", "nan".
bool textToFloat(const std::string& text, float& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && isBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p < end && (*p == '+' || *p == '-'))
        return false;
    std::from_chars_result result{};
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        result = std::from_chars(p + 2, end, out, std::chars_format::hex);
    else
        result = std::from_chars(p, end, out, std::chars_format::general);
    if (result.ec != std::errc())
        return false;
    if (negative)
        out = -out;
    return true;
}

// The colour texts parseHexColor reads: false when the part it would read starts with no
// hexadecimal digit (it could not produce a value).
bool colorTextReadable(const std::string& text) {
    std::size_t first = 0;
    switch (text.size()) {
    case 6:
    case 8:
        first = 0;
        break;
    case 9:
        first = 1;
        break;
    case 10:
        first = (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 2 : 0;
        break;
    default:
        return true; // every other length has a defined answer (the fallback colour)
    }
    return std::isxdigit(static_cast<unsigned char>(text[first])) != 0;
}

std::uint32_t floatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float bitsFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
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

// Base64 alphabet values; '=' is marked with 64, every other character counts as 0.
struct Base64Table {
    std::uint8_t value[256];
    constexpr Base64Table() : value() {
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<std::uint8_t>(i);
            value['a' + i] = static_cast<std::uint8_t>(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<std::uint8_t>(52 + i);
        value[static_cast<unsigned char>('+')] = 62;
        value[static_cast<unsigned char>('/')] = 63;
        value[static_cast<unsigned char>('=')] = 64;
    }
};
constexpr Base64Table kBase64;

} // namespace

// ---------------------------------------------------------------------------------------------
// Properties

void IHasProperties::getString(std::string& out, std::string_view key,
                               const std::string& fallback) const {
    const auto it = properties.find(key);
    out = it != properties.end() ? it->second.text : fallback;
}

std::string IHasProperties::getString(std::string_view key, const std::string& fallback) const {
    const auto it = properties.find(key);
    return it != properties.end() ? it->second.text : fallback;
}

int IHasProperties::getInt(std::string_view key, int fallback) const {
    const auto it = properties.find(key);
    if (it == properties.end())
        return fallback;
    const Property& p = it->second;
    if (p.tag != Property::Int) {
        int value = 0;
        if (!textToInt(p.text, value))
            return fallback;
        p.tag = Property::Int;
        p.value = static_cast<std::uint32_t>(value);
    }
    return static_cast<int>(p.value);
}

float IHasProperties::getFloat(std::string_view key, float fallback) const {
    const auto it = properties.find(key);
    if (it == properties.end())
        return fallback;
    const Property& p = it->second;
    if (p.tag != Property::Float) {
        float value = 0.0f;
        if (!textToFloat(p.text, value))
            return fallback;
        p.tag = Property::Float;
        p.value = floatBits(value);
    }
    return bitsFloat(p.value);
}

bool IHasProperties::getBool(std::string_view key, bool fallback) const {
    const auto it = properties.find(key);
    if (it == properties.end())
        return fallback;
    const Property& p = it->second;
    if (p.tag != Property::Bool) {
        p.tag = Property::Bool;
        p.value = p.text == "true" ? 1u : 0u;
    }
    return p.value != 0;
}

std::uint32_t IHasProperties::getColor(std::string_view key, std::uint32_t fallback) const {
    const auto it = properties.find(key);
    if (it == properties.end())
        return fallback;
    const Property& p = it->second;
    if (p.tag != Property::Color) {
        if (!colorTextReadable(p.text))
            return fallback;
        p.tag = Property::Color;
        p.value = parseHexColor(p.text);
    }
    return p.value;
}

bool IHasProperties::readProperties(Lexer& lexer, PropertyMap& out) {
    if (!is(lexer, K::LBrace))
        return skipValue(lexer);
    advance(lexer);
    for (;;) {
        if (broken(lexer))
            return false;
        if (is(lexer, K::RBrace)) {
            advance(lexer);
            return true;
        }
        if (is(lexer, K::Comma)) {
            advance(lexer);
            continue;
        }
        skip(lexer, K::LBracket);
        if (broken(lexer))
            return false;
        const Lexer::Token keyToken = lexer.current;
        advance(lexer);
        skip(lexer, K::RBracket);
        if (!is(lexer, K::Assign))
            continue;
        advance(lexer);
        if (broken(lexer))
            return false;
        std::string_view key = keyToken.view();
        if (keyToken.kind == K::String)
            key = key.substr(1, key.size() - 2);
        if (is(lexer, K::LBrace)) {
            // A table-valued property has no single text: it is passed over whole.
            if (!skipValue(lexer))
                return false;
            continue;
        }
        // A negative number is two tokens, "-" and the number; its text joins them.
        const bool negative = is(lexer, K::Minus);
        if (negative) {
            advance(lexer);
            if (broken(lexer))
                return false;
        }
        std::string text;
        if (negative)
            text.push_back('-');
        if (is(lexer, K::String)) {
            text += readStringToken(lexer);
        } else {
            text.append(lexer.current.view());
            advance(lexer);
        }
        auto [it, inserted] = out.try_emplace(std::string(key));
        it->second.text = std::move(text);
        it->second.tag = Property::None;
        it->second.value = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Reader

std::string readStringToken(Lexer& lexer) {
    const Lexer::Token& token = lexer.current;
    std::string text;
    if (token.length >= 2)
        text = decodeLuaString(std::string_view(token.text + 1, token.length - 2));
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

void putUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::string decodeLuaString(std::string_view body) {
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
            bool ok = true;
            for (++j; j < body.size() && body[j] != '}'; ++j) {
                const int v = hexValue(body[j]);
                if (v < 0 || ++digits > 8) {
                    ok = false;
                    break;
                }
                cp = cp * 16 + static_cast<std::uint32_t>(v);
            }
            if (!ok || digits == 0 || j >= body.size() || cp > 0x10FFFF) {
                out.push_back(e);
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

void decodeBase64Gids(std::vector<std::uint32_t>& out, const char* text, std::uint32_t length) {
    out.clear();
    out.reserve(length / 16 * 3 + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    const std::uint8_t* table = kBase64.value;

    // Sixteen characters make exactly three gids; runs without padding take the fast path.
    while (end - p >= 16) {
        std::uint8_t v[16];
        std::uint8_t any = 0;
        for (int i = 0; i < 16; ++i) {
            v[i] = table[p[i]];
            any |= v[i];
        }
        if (any & 64)
            break;
        std::uint8_t bytes[12];
        for (int g = 0; g < 4; ++g) {
            const std::uint32_t bits = (std::uint32_t{v[4 * g]} << 18) |
                                       (std::uint32_t{v[4 * g + 1]} << 12) |
                                       (std::uint32_t{v[4 * g + 2]} << 6) | v[4 * g + 3];
            bytes[3 * g] = static_cast<std::uint8_t>(bits >> 16);
            bytes[3 * g + 1] = static_cast<std::uint8_t>(bits >> 8);
            bytes[3 * g + 2] = static_cast<std::uint8_t>(bits);
        }
        for (int k = 0; k < 3; ++k) {
            out.push_back(std::uint32_t{bytes[4 * k]} | (std::uint32_t{bytes[4 * k + 1]} << 8) |
                          (std::uint32_t{bytes[4 * k + 2]} << 16) |
                          (std::uint32_t{bytes[4 * k + 3]} << 24));
        }
        p += 16;
    }

    // The rest, group by group; "=" (or the end of the text) ends the data.
    std::uint32_t word = 0;
    int wordBytes = 0;
    auto put = [&](std::uint8_t byte) {
        word |= std::uint32_t{byte} << (8 * wordBytes);
        if (++wordBytes == 4) {
            out.push_back(word);
            word = 0;
            wordBytes = 0;
        }
    };
    while (p < end) {
        std::uint32_t bits = 0;
        int count = 0;
        bool padded = false;
        for (; count < 4 && p < end; ++count, ++p) {
            const std::uint8_t v = table[*p];
            if (v == 64) {
                padded = true;
                break;
            }
            bits |= std::uint32_t{v} << (18 - 6 * count);
        }
        const int bytes = count == 4 ? 3 : std::max(count - 1, 0);
        for (int i = 0; i < bytes; ++i)
            put(static_cast<std::uint8_t>(bits >> (16 - 8 * i)));
        if (padded || count < 4)
            break;
    }
}

bool Tilemap::Tileset::readTileAnimations(Lexer& lexer) {
    TileAnimation entry;
    const bool ok = readTable(lexer, [&](std::string_view key, bool& known) {
        known = true;
        if (key == "id")
            return readInt(lexer, entry.id);
        if (key == "animation") {
            return readList(lexer, [&] {
                TileAnimation::Frame frame;
                const bool frameOk =
                    readTable(lexer, [&](std::string_view frameKey, bool& frameKnown) {
                        frameKnown = true;
                        if (frameKey == "tileid")
                            return readInt(lexer, frame.tileId);
                        if (frameKey == "duration")
                            return readInt(lexer, frame.duration);
                        frameKnown = false;
                        return true;
                    });
                entry.frames.push_back(frame);
                return frameOk;
            });
        }
        known = false;
        return true;
    });
    if (ok)
        tileAnimations[entry.id] = std::move(entry);
    return ok;
}

bool Tilemap::Tileset::read(Lexer& lexer) {
    return readTable(lexer, [&](std::string_view key, bool& known) {
        known = true;
        if (key == "name")
            return readString(lexer, name);
        if (key == "image")
            return readString(lexer, image);
        if (key == "firstgid")
            return readInt(lexer, firstgid);
        if (key == "spacing")
            return readInt(lexer, spacing);
        if (key == "margin")
            return readInt(lexer, margin);
        if (key == "columns")
            return readInt(lexer, columns);
        if (key == "tilewidth" || key == "tileheight" || key == "imagewidth" ||
            key == "imageheight" || key == "tilecount") {
            std::int32_t unused = 0;
            return readInt(lexer, unused);
        }
        if (key == "tileoffset") {
            return readTable(lexer, [&](std::string_view offsetKey, bool& offsetKnown) {
                offsetKnown = true;
                if (offsetKey == "x")
                    return readInt(lexer, tileOffsetX);
                if (offsetKey == "y")
                    return readInt(lexer, tileOffsetY);
                offsetKnown = false;
                return true;
            });
        }
        if (key == "properties")
            return readProperties(lexer, properties);
        if (key == "tiles")
            return readList(lexer, [&] { return readTileAnimations(lexer); });
        known = false; // "grid", "terrains" and the rest are passed over whole
        return true;
    });
}

bool Tilemap::MapObject::read(Lexer& lexer) {
    return readTable(lexer, [&](std::string_view key, bool& known) {
        known = true;
        if (key == "name")
            return readString(lexer, name);
        if (key == "type")
            return readString(lexer, type);
        if (key == "id")
            return readInt(lexer, id);
        if (key == "x")
            return readInt(lexer, x);
        if (key == "y")
            return readInt(lexer, y);
        if (key == "width")
            return readInt(lexer, width);
        if (key == "height")
            return readInt(lexer, height);
        if (key == "rotation")
            return readFloat(lexer, rotation);
        if (key == "visible")
            return readBool(lexer, visible);
        if (key == "shape") {
            std::string text;
            if (!readString(lexer, text))
                return false;
            if (text == "rectangle")
                shape = Rectangle;
            else if (text == "ellipse")
                shape = Ellipse;
            else if (text == "point")
                shape = PointShape;
            else if (text == "polygon")
                shape = Polygon;
            return true;
        }
        if (key == "polygon") {
            return readList(lexer, [&] {
                Point point;
                const bool ok = readTable(lexer, [&](std::string_view pointKey, bool& pointKnown) {
                    pointKnown = true;
                    if (pointKey == "x")
                        return readFloat(lexer, point.x);
                    if (pointKey == "y")
                        return readFloat(lexer, point.y);
                    pointKnown = false;
                    return true;
                });
                polygon.push_back(point);
                return ok;
            });
        }
        if (key == "properties")
            return readProperties(lexer, properties);
        known = false;
        return true;
    });
}

bool Tilemap::Layer::read(Lexer& lexer) {
    // Groups nest layers in layers; a damaged text must not take the stack with it.
    static thread_local int depth = 0;
    constexpr int kMaxGroupDepth = 32;
    if (depth >= kMaxGroupDepth) {
        unsupported = "groups nested more than 32 deep";
        return skipValue(lexer);
    }
    ++depth;
    struct Leave {
        ~Leave() { --depth; }
    } leave;
    return readTable(lexer, [&](std::string_view key, bool& known) {
        known = true;
        if (key == "name")
            return readString(lexer, name);
        if (key == "type") {
            std::string text;
            if (!readString(lexer, text))
                return false;
            if (text == "tilelayer")
                type = TileLayer;
            else if (text == "objectgroup")
                type = ObjectGroup;
            else if (text == "imagelayer")
                type = ImageLayer;
            else if (text == "group")
                type = Group;
            else
                unsupported = "the layer type \"" + text + "\"";
            return true;
        }
        if (key == "id")
            return readInt(lexer, id);
        if (key == "x")
            return readInt(lexer, x);
        if (key == "y")
            return readInt(lexer, y);
        if (key == "width")
            return readInt(lexer, width);
        if (key == "height")
            return readInt(lexer, height);
        if (key == "offsetx")
            return readInt(lexer, offsetx);
        if (key == "offsety")
            return readInt(lexer, offsety);
        if (key == "visible")
            return readBool(lexer, visible);
        if (key == "opacity")
            return readFloat(lexer, opacity);
        if (key == "properties")
            return readProperties(lexer, properties);
        if (key == "objects") {
            return readList(lexer, [&] {
                objects.emplace_back();
                return objects.back().read(lexer);
            });
        }
        if (key == "encoding")
            return readString(lexer, encoding);
        if (key == "compression")
            return readString(lexer, compression);
        if (key == "data") {
            if (is(lexer, K::String)) {
                // Decoded once the whole map is read: "compression" may come after it.
                const Lexer::Token& token = lexer.current;
                encodedData = std::string_view(token.text + 1, token.length - 2);
                advance(lexer);
                return true;
            }
            if (!is(lexer, K::LBrace))
                return skipValue(lexer);
            // Lua-encoded data: a table of gids, each at least two bytes of text, so the list
            // stays within a fixed multiple of the input.
            gids.clear();
            advance(lexer);
            for (;;) {
                if (broken(lexer))
                    return false;
                if (is(lexer, K::RBrace)) {
                    advance(lexer);
                    return true;
                }
                if (is(lexer, K::Comma)) {
                    advance(lexer);
                    continue;
                }
                if (!isNumber(lexer)) {
                    unsupported = "data holding something other than tile numbers";
                    if (!skipValue(lexer))
                        return false;
                    continue;
                }
                gids.push_back(static_cast<std::uint32_t>(parseUnsigned(lexer.current.view())));
                advance(lexer);
            }
        }
        if (key == "chunks") {
            unsupported = "the chunks of an infinite map";
            return skipValue(lexer);
        }
        if (key == "layers") {
            return readList(lexer, [&] {
                children.emplace_back();
                return children.back().read(lexer);
            });
        }
        if (key == "image")
            return readString(lexer, image);
        known = false;
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Layer data and groups

namespace {

std::vector<std::uint8_t> decodeBase64Bytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char ch : text) {
        const std::uint8_t v = kBase64.value[static_cast<unsigned char>(ch)];
        if (v == 64)
            break;
        bits = (bits << 6) | v;
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count >= 2) {
        bits <<= 6 * (4 - count);
        out.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (count == 3)
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
    return out;
}

// The deflate stream of a gzip member, past the header's optional fields; empty when the
// header is damaged.
std::string_view gzipBody(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 18 || bytes[0] != 0x1F || bytes[1] != 0x8B || bytes[2] != 8)
        return {};
    const std::uint8_t flags = bytes[3];
    std::size_t at = 10;
    if (flags & 4) {
        if (at + 2 > bytes.size())
            return {};
        at += 2 + (bytes[at] | (std::size_t{bytes[at + 1]} << 8));
    }
    for (const std::uint8_t field : {std::uint8_t{8}, std::uint8_t{16}}) {
        if (!(flags & field))
            continue;
        while (at < bytes.size() && bytes[at] != 0)
            ++at;
        ++at;
    }
    if (flags & 2)
        at += 2;
    if (at >= bytes.size())
        return {};
    return {reinterpret_cast<const char*>(bytes.data()) + at, bytes.size() - at};
}

// Decodes a tile layer's data written as a string into its gids. Empty when that worked, else
// what this reader cannot take.
std::string decodeLayerData(Tilemap::Layer& layer, std::size_t cells, std::int64_t budget) {
    if (layer.encodedData.empty())
        return {};
    if (!layer.encoding.empty() && layer.encoding != "base64")
        return "data in the encoding \"" + layer.encoding + "\"";
    const std::string_view text = layer.encodedData;
    if (layer.compression.empty()) {
        decodeBase64Gids(layer.gids, text.data(), static_cast<std::uint32_t>(text.size()));
        return {};
    }
    if (layer.compression != "zlib" && layer.compression != "gzip")
        return "data compressed with \"" + layer.compression + "\"";
    const std::vector<std::uint8_t> bytes = decodeBase64Bytes(text);
    std::string_view stream(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (layer.compression == "gzip")
        stream = gzipBody(bytes);
    // The output never grows past a whole layer of cells, nor past what the map has left: a
    // small input cannot claim more.
    const std::size_t room =
        std::min(cells, static_cast<std::size_t>(std::max<std::int64_t>(budget, 0)));
    std::vector<char> out(std::max<std::size_t>(room, 1) * 4);
    int length = -1;
    if (!stream.empty() && stream.size() <= static_cast<std::size_t>(INT_MAX)) {
        const int size = static_cast<int>(stream.size());
        const int limit = static_cast<int>(out.size());
        length = layer.compression == "gzip"
                     ? stbi_zlib_decode_noheader_buffer(out.data(), limit, stream.data(), size)
                     : stbi_zlib_decode_buffer(out.data(), limit, stream.data(), size);
    }
    if (length < 0)
        return "damaged " + layer.compression + " data, or more of it than the map's cells,";
    layer.gids.resize(static_cast<std::size_t>(length) / 4);
    const auto* b = reinterpret_cast<const unsigned char*>(out.data());
    for (std::size_t i = 0; i < layer.gids.size(); ++i, b += 4)
        layer.gids[i] = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                        (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
    return {};
}

// What a group passes on to its layers.
struct GroupState {
    std::int32_t offsetx = 0;
    std::int32_t offsety = 0;
    float opacity = 1.0f;
    bool visible = true;
};

// Lists a layer and then, for a group, its children, each taking on the group's offset,
// opacity and visibility.
void flattenLayer(Tilemap::Layer&& layer, const GroupState& group,
                  std::vector<Tilemap::Layer>& out) {
    layer.offsetx += group.offsetx;
    layer.offsety += group.offsety;
    layer.opacity *= group.opacity;
    layer.visible = layer.visible && group.visible;
    const GroupState inner{layer.offsetx, layer.offsety, layer.opacity, layer.visible};
    std::vector<Tilemap::Layer> children = std::move(layer.children);
    layer.children.clear();
    out.push_back(std::move(layer));
    for (Tilemap::Layer& child : children)
        flattenLayer(std::move(child), inner, out);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Map

Tilemap::Tilemap(PHYSFS_File* file, std::string_view source) {
    if (!file) {
        Log::instance()->write("Map error: no file\n");
        return;
    }
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length < 0) {
        Log::instance()->write("Map error: the file length is unknown\n");
        return;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    if (PHYSFS_readBytes(file, text.data(), static_cast<PHYSFS_uint64>(length)) != length) {
        Log::instance()->write("Map error: the file could not be read: %s\n",
                               PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return;
    }
    parse(text, source);
}

bool Tilemap::parse(std::string_view text, std::string_view source) {
    *this = Tilemap();
    std::vector<Layer> read; // in file order, groups still nested
    Lexer lexer(text, Lexer::Dialect::Lua);
    advance(lexer);
    skip(lexer, K::Return);
    const bool ok = readTable(lexer, [&](std::string_view key, bool& known) {
        known = true;
        if (key == "version")
            return readString(lexer, version);
        if (key == "luaversion")
            return readString(lexer, luaversion);
        if (key == "tiledversion")
            return readString(lexer, tiledversion);
        if (key == "renderorder")
            return readString(lexer, renderorder);
        if (key == "orientation") {
            orientation = lexer.current.view() == "\"isometric\"" ? 1 : 0;
            return skipValue(lexer);
        }
        if (key == "width")
            return readInt(lexer, width);
        if (key == "height")
            return readInt(lexer, height);
        if (key == "tilewidth")
            return readInt(lexer, tilewidth);
        if (key == "tileheight")
            return readInt(lexer, tileheight);
        if (key == "nextlayerid")
            return readInt(lexer, nextlayerid);
        if (key == "nextobjectid")
            return readInt(lexer, nextobjectid);
        if (key == "properties") {
            properties.clear();
            return readProperties(lexer, properties);
        }
        if (key == "tilesets") {
            return readList(lexer, [&] {
                tilesets.emplace_back();
                return tilesets.back().read(lexer);
            });
        }
        if (key == "layers") {
            return readList(lexer, [&] {
                read.emplace_back();
                return read.back().read(lexer);
            });
        }
        known = false;
        return true;
    });
    if (!ok) {
        logFailure(lexer);
        *this = Tilemap();
        return false;
    }
    const std::string prefix = source.empty() ? std::string() : std::string(source) + ": ";
    if (width < 0 || height < 0 || tilewidth <= 0 || tileheight <= 0 ||
        std::int64_t{width} * height > MaxCells) {
        Log::instance()->write(
            "Map error: %sa map of %d x %d tiles of %d x %d pixels is not usable\n", prefix.c_str(),
            width, height, tilewidth, tileheight);
        *this = Tilemap();
        return false;
    }
    std::vector<Layer> flat;
    for (Layer& layer : read)
        flattenLayer(std::move(layer), GroupState{}, flat);
    read.clear();
    // Every tile layer with data holds a whole map of cells, so that a look-up of any cell
    // inside the map stays in bounds even when the data was short. Layers without data hold
    // nothing (look-ups find no cell), and all layers together stay within MaxCells.
    const auto cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::int64_t budget = MaxCells;
    for (Layer& layer : flat) {
        std::string problem = layer.unsupported;
        if (problem.empty() && layer.type == Layer::TileLayer)
            problem = decodeLayerData(layer, cells, budget);
        layer.encodedData = {};
        if (problem.empty() && !layer.gids.empty()) {
            budget -= static_cast<std::int64_t>(std::max(layer.gids.size(), cells));
            if (budget < 0)
                problem = "more cells than a whole map may hold";
            else if (layer.gids.size() < cells)
                layer.gids.resize(cells, 0);
        }
        if (!problem.empty()) {
            Log::instance()->write("Map error: %slayer \"%s\": %s is not supported\n",
                                   prefix.c_str(), layer.name.c_str(), problem.c_str());
            *this = Tilemap();
            return false;
        }
        std::string key = layer.name;
        for (int n = 2; layers.count(key) != 0; ++n)
            key = layer.name + "#" + std::to_string(n);
        if (key != layer.name) {
            Log::instance()->write(
                "Map warning: %stwo layers are named \"%s\"; the later one is kept as \"%s\"\n",
                prefix.c_str(), layer.name.c_str(), key.c_str());
            layer.name = key;
        }
        layers.emplace(std::move(key), std::move(layer));
    }
    valid = true;
    return true;
}

Tilemap::Layer* Tilemap::findLayer(std::string_view layerName) {
    const auto it = layers.find(layerName);
    return it != layers.end() ? &it->second : nullptr;
}

const Tilemap::Layer* Tilemap::findLayer(std::string_view layerName) const {
    const auto it = layers.find(layerName);
    return it != layers.end() ? &it->second : nullptr;
}

const Tilemap::Tileset* Tilemap::tilesetFor(std::uint32_t id) const {
    if (id == 0)
        return nullptr;
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        if (it->firstgid >= 0 && static_cast<std::uint32_t>(it->firstgid) <= id)
            return &*it;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Map clock, tile animations and camera areas

void Tilemap::update(double dt) {
    time += dt;
    for (Tileset& tileset : tilesets) {
        for (auto& [id, animation] : tileset.tileAnimations) {
            if (animation.frames.empty())
                continue;
            if (animation.currentFrame < 0 ||
                animation.currentFrame >= static_cast<std::int32_t>(animation.frames.size()))
                animation.currentFrame = 0;
            animation.elapsed += dt;
            const double duration = animation.frames[animation.currentFrame].duration / 1000.0;
            if (animation.elapsed >= duration) {
                animation.elapsed -= duration;
                animation.currentFrame = (animation.currentFrame + 1) %
                                         static_cast<std::int32_t>(animation.frames.size());
            }
        }
    }
}

bool Tilemap::clampCamera(float viewHeight, glm::vec3& centre, float targetX, float targetY,
                          float viewWidth) {
    centre = glm::vec3(targetX, targetY, 0.0f);
    const float halfW = viewWidth * 0.5f;
    const float halfH = viewHeight * 0.5f;
    if (const Layer* areas = findLayer("Camera")) {
        for (const MapObject& area : areas->objects) {
            if (area.shape != MapObject::Rectangle)
                continue;
            const auto left = static_cast<float>(area.x);
            const auto top = static_cast<float>(area.y);
            const float right = left + static_cast<float>(area.width);
            const float bottom = top + static_cast<float>(area.height);
            if (left <= targetX && targetX < right && top <= targetY && targetY < bottom) {
                cameraLeft = left;
                cameraTop = top;
                cameraRight = right;
                cameraBottom = bottom;
                cameraAreaFound = true;
                centre.x = std::max(centre.x, left + halfW + 1.0f);
                centre.x = std::min(centre.x, right - halfW);
                centre.y = std::max(centre.y, top + halfH + 1.0f);
                centre.y = std::min(centre.y, bottom - halfH);
                return true;
            }
        }
    }
    // Outside every area: keep the last area's bounds. Before any area has been found (or on
    // a map without camera areas) the whole map is the area, so the view never leaves it.
    float left = cameraLeft;
    float top = cameraTop;
    float right = cameraRight;
    float bottom = cameraBottom;
    if (!cameraAreaFound) {
        left = 0.0f;
        top = 0.0f;
        right = static_cast<float>(width) * static_cast<float>(tilewidth);
        bottom = static_cast<float>(height) * static_cast<float>(tileheight);
    }
    centre.x = std::max(centre.x, left + halfW);
    centre.x = std::min(centre.x, right - halfW);
    centre.y = std::max(centre.y, top + halfH);
    centre.y = std::min(centre.y, bottom - halfH);
    return false;
}
