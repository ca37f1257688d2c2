// MD5 message digest (RFC 1321).
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The four state words A, B, C, D after the last block. Their little-endian bytes, A first, are
// the usual 16-byte digest.
struct Md5Digest {
    std::array<std::uint32_t, 4> words{};

    std::array<std::uint8_t, 16> bytes() const;
    // Lower-case hexadecimal of bytes(), 32 characters.
    std::string hex() const;

    bool operator==(const Md5Digest&) const = default;
};

// Digest of `length` bytes at `data`. A negative length counts as an empty message.
Md5Digest md5Digest(const std::uint8_t* data, std::int32_t length);
