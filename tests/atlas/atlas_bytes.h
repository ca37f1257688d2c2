// Little writers of the binary atlas and bitmap-font formats, for hand-made test files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qtest {

struct AtlasBytes {
    std::vector<std::uint8_t> data;

    AtlasBytes& u8(std::uint8_t v) {
        data.push_back(v);
        return *this;
    }
    AtlasBytes& u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        return u8(static_cast<std::uint8_t>(v >> 8));
    }
    AtlasBytes& i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int s = 0; s < 32; s += 8)
            u8(static_cast<std::uint8_t>(u >> s));
        return *this;
    }
    AtlasBytes& tag(std::uint32_t v) { return i32(static_cast<std::int32_t>(v)); }
    // A one-byte length, then the bytes.
    AtlasBytes& str(const std::string& s) {
        u8(static_cast<std::uint8_t>(s.size()));
        return raw(s);
    }
    AtlasBytes& raw(const std::string& s) {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    // A font block: type, 32-bit size, payload.
    AtlasBytes& block(std::uint8_t type, const AtlasBytes& payload) {
        u8(type);
        i32(static_cast<std::int32_t>(payload.data.size()));
        data.insert(data.end(), payload.data.begin(), payload.data.end());
        return *this;
    }
};

} // namespace qtest
