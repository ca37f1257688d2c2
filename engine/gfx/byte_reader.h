// A bounds-checked little-endian reader over bytes in memory, for the binary content formats.
// Every read reports failure instead of running past the end; once a read fails the reader stays
// failed, so a loop of reads over a damaged file ends at the first missing byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ >= size_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    // Marks the input as damaged from here on.
    void fail() { ok_ = false; }

    bool u8(std::uint8_t& out);
    bool u16(std::uint16_t& out);
    bool i16(std::int16_t& out);
    bool u32(std::uint32_t& out);
    bool i32(std::int32_t& out);
    bool bytes(void* out, std::size_t count);
    bool skip(std::size_t count);

    // A signed record count; a negative count fails.
    bool count(std::int32_t& out);
    // How many of `count` records of at least minRecordSize bytes the bytes left can hold: what
    // a reader may reserve before reading them one by one.
    std::size_t capacityFor(std::int32_t count, std::size_t minRecordSize) const;

    // A string of a one-byte signed length and that many bytes; a negative length fails.
    bool shortString(std::string& out);

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace qel
