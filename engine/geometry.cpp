#include "engine/geometry.h"

#include "engine/log.h"

#include <optional>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Base-16 conversion with the rules of the C library's strtoul for a 32-bit unsigned long:
// leading white space, an optional sign and an optional "0x" are accepted; digits are read up to
// the first other character; a minus sign negates modulo 2^32. Empty when no digit can be read
// or the magnitude does not fit in 32 bits.
std::optional<std::uint32_t> parseHex32(const std::string& text, const char** problem) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // "0x" counts as a prefix only when a digit follows; otherwise the 0 is the number.
    if (i + 2 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        hexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    std::uint64_t value = 0;
    bool anyDigit = false;
    bool overflow = false;
    for (; i < n; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        anyDigit = true;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu; // keep scanning without growing further
        }
    }
    if (!anyDigit) {
        *problem = "no hexadecimal digits";
        return std::nullopt;
    }
    if (overflow) {
        *problem = "value above 32 bits";
        return std::nullopt;
    }
    std::uint32_t result = static_cast<std::uint32_t>(value);
    if (negative) {
        result = 0u - result;
    }
    return result;
}

// Sign of the 2D cross product (q - p) x (r - p), compared strictly with zero.
bool leftOf(glm::vec2 p, glm::vec2 q, glm::vec2 r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) > 0.0f;
}

bool segmentsCross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    return leftOf(a, b, c) != leftOf(a, b, d) && leftOf(c, d, a) != leftOf(c, d, b);
}

} // namespace

std::uint32_t parseHexColor(const std::string& text) {
    std::string digits;
    bool opaque = false;
    switch (text.size()) {
    case 6:
        digits = text;
        opaque = true;
        break;
    case 8:
    case 10:
        digits = text;
        break;
    case 9:
        digits = text.substr(1);
        break;
    default:
        return kFallbackColor;
    }
    const char* problem = "";
    const std::optional<std::uint32_t> value = parseHex32(digits, &problem);
    if (!value) {
        // A bad colour in a map must not stop the game: show the fallback and say why.
        Log::instance()->write("Error: Invalid colour \"%s\" (%s)\n", text.c_str(), problem);
        return kFallbackColor;
    }
    return opaque ? (*value | 0xFF000000u) : *value;
}

bool pointInRect(glm::vec2 p, glm::vec2 rectMin, glm::vec2 rectMax) {
    return rectMin.x <= p.x && p.x <= rectMax.x && rectMin.y <= p.y && p.y <= rectMax.y;
}

bool segmentIntersectsRect(glm::vec2 a, glm::vec2 b, glm::vec2 rectMin, glm::vec2 rectMax) {
    if (pointInRect(a, rectMin, rectMax) && pointInRect(b, rectMin, rectMax)) {
        return true;
    }
    const glm::vec2 topLeft = rectMin;
    const glm::vec2 topRight{rectMax.x, rectMin.y};
    const glm::vec2 bottomLeft{rectMin.x, rectMax.y};
    const glm::vec2 bottomRight = rectMax;
    return segmentsCross(a, b, topLeft, topRight) || segmentsCross(a, b, topRight, bottomRight) ||
           segmentsCross(a, b, bottomLeft, bottomRight) || segmentsCross(a, b, topLeft, bottomLeft);
}
