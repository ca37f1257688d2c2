// UTF-8 decoding with a small table-driven automaton (256 byte classes, then transitions indexed
// by state + class; states are multiples of 12). Feed bytes one by one; a code point is complete
// whenever the returned state is Utf8Accept. Utf8Reject is never left: once a string holds an
// invalid sequence, nothing after it decodes.
#pragma once

#include <cstdint>

namespace qel {

constexpr std::uint32_t Utf8Accept = 0;
constexpr std::uint32_t Utf8Reject = 12;

extern const std::uint8_t utf8DecodeTable[364];

// Advances the automaton by one byte; returns the new state.
inline std::uint32_t utf8Decode(std::uint32_t& state, std::uint32_t& codePoint, std::uint8_t byte) {
    const std::uint32_t type = utf8DecodeTable[byte];
    codePoint = state != Utf8Accept ? (byte & 0x3Fu) | (codePoint << 6) : (0xFFu >> type) & byte;
    state = utf8DecodeTable[256 + state + type];
    return state;
}

} // namespace qel
