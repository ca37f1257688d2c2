// The first of a few byte values in a text held in memory, or the end of a run of one value,
// looked for eight bytes at a time. The text readers pass over long runs this way (a layer's
// data string, a comment, indentation, the lines before an error): a plain loop makes a
// comparison or more a byte, and the fuzzing builds trace every comparison, which made such
// loops the most of a reader's cost there.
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

// Each byte of word that equals value, marked as zeroBytes marks them.
inline std::uint64_t equalBytes(std::uint64_t word, char value) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    return zeroBytes(word ^ (ones * static_cast<unsigned char>(value)));
}

inline std::uint64_t load(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The index in the word of the first byte, in memory order, with a bit set in marks (not zero).
inline std::size_t firstMarked(std::uint64_t marks) {
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(marks)
                                                               : std::countl_zero(marks);
    return static_cast<std::size_t>(bit) / 8;
}

} // namespace bytes

// The first byte in [p, end) equal to one of the values, or end (p when p is past end). Nothing
// past end is read.
template <class... Values>
const char* findFirstOf(const char* p, const char* end, Values... values) {
    if (p >= end)
        return p;
    const auto marks = [&](const char* at) {
        const std::uint64_t word = bytes::load(at);
        return (bytes::equalBytes(word, values) | ...);
    };
    // Four words to a test while nothing is found, then the word that holds it. The loops
    // compare pointers, which the fuzzing builds do not trace.
    const char* const blocksEnd = p + (end - p) / 32 * 32;
    while (p != blocksEnd && (marks(p) | marks(p + 8) | marks(p + 16) | marks(p + 24)) == 0)
        p += 32;
    const char* const wordsEnd = p + (end - p) / 8 * 8;
    for (; p != wordsEnd; p += 8) {
        const std::uint64_t found = marks(p);
        if (found != 0)
            return p + bytes::firstMarked(found);
    }
    for (; p < end; ++p) {
        if (((*p == values) || ...))
            return p;
    }
    return end;
}

// The first byte in [p, end) that is not value, or end (p when p is past end).
inline const char* skipRun(const char* p, const char* end, char value) {
    if (p >= end)
        return p;
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    const std::uint64_t run = ones * static_cast<unsigned char>(value);
    const char* const wordsEnd = p + (end - p) / 8 * 8;
    for (; p != wordsEnd; p += 8) {
        // Every bit that differs lies in a byte that is not value.
        const std::uint64_t differs = bytes::load(p) ^ run;
        if (differs != 0)
            return p + bytes::firstMarked(differs);
    }
    while (p < end && *p == value)
        ++p;
    return p;
}

} // namespace qel
