// The first of a few byte values in a text held in memory, looked for eight bytes at a time.
// The text readers pass over long runs this way (a layer's data string, a comment, the lines
// before an error): a plain loop makes several comparisons a byte, and the fuzzing builds trace
// every comparison, which made such loops the most of a reader's cost there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qel {

namespace bytes {

// A word with the high bit of each byte set where that byte of x is zero, and no other bit:
// exact for every byte, unlike the shorter test that may also mark a byte above a zero one.
constexpr std::uint64_t zeroBytes(std::uint64_t x) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((x & low7) + low7) | x | low7);
}

// Each byte of the word read at p that equals value, marked as zeroBytes marks them.
inline std::uint64_t equalBytes(std::uint64_t word, char value) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    return zeroBytes(word ^ (ones * static_cast<unsigned char>(value)));
}

inline std::uint64_t load(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The index in the word of its first marked byte, the one first in memory (marks not zero).
inline std::size_t firstMarked(std::uint64_t marks) {
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(marks)
                                                               : std::countl_zero(marks);
    return static_cast<std::size_t>(bit) / 8;
}

} // namespace bytes

// The first byte in [p, end) equal to one of the values, or end. Nothing past end is read.
template <class... Values>
const char* findFirstOf(const char* p, const char* end, Values... values) {
    // The loops test pointers, which the fuzzing builds do not trace.
    const char* const wordsEnd = p + (end - p) / 8 * 8;
    for (; p != wordsEnd; p += 8) {
        const std::uint64_t word = bytes::load(p);
        const std::uint64_t marks = (bytes::equalBytes(word, values) | ...);
        if (marks != 0)
            return p + bytes::firstMarked(marks);
    }
    for (; p < end; ++p) {
        if (((*p == values) || ...))
            return p;
    }
    return end;
}

} // namespace qel
