/*
 * Computes the MD5 digest of a message held whole in memory. md5Digest seeds four state words,
 * folds each full 64-byte block into them through processBlock, then does the same with a padded
 * tail built on the stack. Blocks must go in message order, because each starts from the state the
 * previous one left. The byte and hex forms are derived from the finished words on request.
 */
#include "game/md5.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace {

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void processBlock(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* p = block + 4 * i;
        // Assembled by shifts, so the result is the same on hosts of either byte order: bytes 01
        // 02 03 04 give 0x04030201.
        x[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round visits all 16 words once in its own order; here i = 17 gives 86 % 16 = 6.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        // Unsigned arithmetic wraps modulo 2^32, as the algorithm requires.
        const std::uint32_t sum = a + f + kSine[i] + x[k];
        a = d;
        d = c;
        c = b;
        // Must come last: c has just taken the old b, and sum was built from the old a.
        b = b + std::rotl(sum, kShift[round][i % 4]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

std::array<std::uint8_t, 16> Md5Digest::bytes() const {
    std::array<std::uint8_t, 16> out{};
    for (std::size_t w = 0; w < 4; ++w) {
        for (std::size_t i = 0; i < 4; ++i) {
            // Low byte first, so the word 0x67452301 gives 01 23 45 67.
            out[4 * w + i] = static_cast<std::uint8_t>(words[w] >> (8 * i));
        }
    }
    return out;
}

std::string Md5Digest::hex() const {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (std::uint8_t byte : bytes()) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xF]);
    }
    return out;
}

Md5Digest md5Digest(const std::uint8_t* data, std::int32_t length) {
    Md5Digest digest;
    digest.words = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // A null pointer is hashed as the empty message too, whatever the length.
    const std::size_t size = (length > 0 && data) ? static_cast<std::size_t>(length) : 0;

    std::size_t offset = 0;
    // offset never passes size, so the unsigned subtraction cannot wrap.
    for (; size - offset >= 64; offset += 64) {
        processBlock(digest.words, data + offset);
    }

    // The tail, the 0x80 marker, zero padding and the length in bits: one block when fewer than
    // 56 bytes remain, else two.
    std::uint8_t tail[128] = {};
    const std::size_t rest = size - offset;
    if (rest > 0) {
        std::memcpy(tail, data + offset, rest);
    }
    tail[rest] = 0x80;
    // With 55 bytes left, 55 + 1 + 8 fills one block exactly; 56 need a second.
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    // Widened before multiplying, so a size near 2^31 keeps its full bit count.
    const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        tail[tailSize - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    for (std::size_t block = 0; block < tailSize; block += 64) {
        processBlock(digest.words, tail + block);
    }
    return digest;
}
