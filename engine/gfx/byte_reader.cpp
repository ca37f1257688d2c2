/*
 * Decodes little-endian values from a byte range it does not own, which has to outlive the reader.
 * The typed reads are built on bytes(), which checks the bounds, advances the position and records
 * failure for them.
 */
#include "engine/gfx/byte_reader.h"

#include <cstring>

namespace qel {

bool ByteReader::bytes(void* out, std::size_t count) {
    // Subtracting cannot wrap because pos_ stays at or below size_, whereas pos_ + count could
    // overflow for a huge count.
    if (!ok_ || count > size_ - pos_) {
        ok_ = false;
        return false;
    }
    // An empty input may have a null pointer, which memcpy must not receive even for zero bytes.
    if (count > 0)
        std::memcpy(out, data_ + pos_, count);
    pos_ += count;
    return true;
}

bool ByteReader::skip(std::size_t count) {
    if (!ok_ || count > size_ - pos_) {
        ok_ = false;
        return false;
    }
    pos_ += count;
    return true;
}

bool ByteReader::u8(std::uint8_t& out) {
    return bytes(&out, 1);
}

bool ByteReader::u16(std::uint16_t& out) {
    std::uint8_t b[2];
    if (!bytes(b, 2))
        return false;
    out = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ByteReader::i16(std::int16_t& out) {
    std::uint16_t v;
    if (!u16(v))
        return false;
    out = static_cast<std::int16_t>(v);
    return true;
}

bool ByteReader::u32(std::uint32_t& out) {
    std::uint8_t b[4];
    if (!bytes(b, 4))
        return false;
    // Widened before shifting, since a byte of 0x80 or more shifted by 24 would overflow a signed
    // int.
    out = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
          (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
}

bool ByteReader::i32(std::int32_t& out) {
    std::uint32_t v;
    if (!u32(v))
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool ByteReader::count(std::int32_t& out) {
    if (!i32(out))
        return false;
    if (out < 0) {
        ok_ = false;
        return false;
    }
    return true;
}

std::size_t ByteReader::capacityFor(std::int32_t count, std::size_t minRecordSize) const {
    if (count <= 0)
        return 0;
    // A minimum size of 0 counts as 1 to avoid dividing by zero.
    const std::size_t fit = remaining() / (minRecordSize ? minRecordSize : 1);
    return static_cast<std::size_t>(count) < fit ? static_cast<std::size_t>(count) : fit;
}

bool ByteReader::shortString(std::string& out) {
    std::uint8_t lengthByte;
    if (!u8(lengthByte))
        return false;
    // Lengths run from 0 to 127; byte 0x80 reads as -128 and fails.
    const auto length = static_cast<std::int8_t>(lengthByte);
    if (length < 0) {
        ok_ = false;
        return false;
    }
    // Resized before the read, so after a failure out may have the announced length without the
    // text.
    out.resize(static_cast<std::size_t>(length));
    return bytes(out.data(), out.size());
}

} // namespace qel
