/*
 * Compares md5Digest with known digests, for the standard's own messages and for lengths and byte
 * values where an implementation easily goes wrong. Most cases go through hexOf and compare
 * lowercase hex text; the last two tests look at the digest's words and at the handling of a
 * negative length.
 */
#include "game/md5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string hexOf(const std::vector<std::uint8_t>& message) {
    // The length parameter is signed 32-bit, hence the cast.
    return md5Digest(message.data(), static_cast<std::int32_t>(message.size())).hex();
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        const char* message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexOf(bytesOf(c.message)), c.digest) << "message \"" << c.message << "\"";
    }
}

// Lengths around the one-block / two-block padding boundary and across whole blocks.
TEST(Md5, PaddingBoundaries) {
    struct Case {
        std::size_t length;
        const char* digest;
    };
    // Padding adds a 0x80 byte and an eight-byte length, nine bytes at least. 55 + 9 = 64 still
    // fills one block, while 56 spills into a second; 119 + 9 = 128 and 120 do the same one block
    // later.
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"},  {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},  {65, "c743a45e0d2e6a95cb859adae0248435"},
        {119, "8a7bd0732ed6a28ce75f6dabc90e1613"}, {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
        {128, "e510683b3f5ffe4093d021808bc6ff70"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexOf(std::vector<std::uint8_t>(c.length, 'a')), c.digest)
            << c.length << " bytes";
    }
    // 1000000 bytes are exactly 15625 blocks of 64, so the padding gets a block to itself.
    EXPECT_EQ(hexOf(std::vector<std::uint8_t>(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

// The completion check hashes seven arbitrary bytes; bytes above 0x7F must be read unsigned.
TEST(Md5, SevenResultBytesIncludingHighBytes) {
    EXPECT_EQ(hexOf({0xFF, 0x80, 0x00, 0x7F, 0x01, 0xFE, 0xC3}),
              "154a8c597fc555d1aa04c5f20d39a2c7");
    EXPECT_EQ(hexOf(std::vector<std::uint8_t>(7, 0)), "d310a40483f9399dd7ed1712e0fdd702");

    std::vector<std::uint8_t> all;
    // The cast wraps at 256, so each byte value occurs and 0 to 43 occur twice.
    for (int i = 0; i < 300; ++i) {
        all.push_back(static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(hexOf(all), "17b3839204f7b81a93eb2718b1379e6f");
}

TEST(Md5, WordsAreTheLittleEndianStateOfTheDigest) {
    const Md5Digest empty = md5Digest(nullptr, 0);
    // d41d8cd9 8f00b204 e9800998 ecf8427e read as four little-endian words.
    const Md5Digest expected{{0xd98c1dd4, 0x04b2008f, 0x980980e9, 0x7e42f8ec}};
    EXPECT_EQ(empty, expected);
    // The bytes come out lowest first: the first is the low byte of 0xd98c1dd4, the last the high
    // byte of 0x7e42f8ec.
    const auto bytes = empty.bytes();
    EXPECT_EQ(bytes[0], 0xd4);
    EXPECT_EQ(bytes[15], 0x7e);
}

TEST(Md5, NegativeLengthIsAnEmptyMessage) {
    const std::uint8_t data[4] = {1, 2, 3, 4};
    // The pointer is valid, so only the length can make the message empty. Taken as unsigned, -5
    // would read far past the four bytes.
    EXPECT_EQ(md5Digest(data, -5), md5Digest(nullptr, 0));
}

} // namespace
