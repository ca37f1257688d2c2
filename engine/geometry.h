// Colour strings of the map editor and the axis-aligned rectangle tests of play and contacts.
#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>

// The colour drawn for a colour text that cannot be read: opaque magenta.
inline constexpr std::uint32_t kFallbackColor = 0xFFFF00FF;

// Reads hexadecimal colour text into 0xAARRGGBB, chosen by the text's length: 6 "RRGGBB"
// (made opaque), 8 "AARRGGBB", 9 one leading character (such as '#') then "AARRGGBB", 10 the
// whole text (a leading "0x" is allowed). Digits are read up to the first non-hexadecimal
// character. Any other length, text without digits, or a value above 32 bits gives
// kFallbackColor; the last two are also logged.
std::uint32_t parseHexColor(const std::string& text);

// Inclusive on all four sides; any NaN gives false.
bool pointInRect(glm::vec2 p, glm::vec2 rectMin, glm::vec2 rectMax);

// True when both ends are inside the rectangle (inclusive) or the segment crosses one of its
// edges, tested top, right, bottom, left. Each crossing is decided by strict orientation tests
// (cross products compared with > 0), which settles the cases that only touch an edge or corner.
bool segmentIntersectsRect(glm::vec2 a, glm::vec2 b, glm::vec2 rectMin, glm::vec2 rectMax);
