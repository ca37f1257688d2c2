#include "map/layer_data.h"

#include <algorithm>
#include <climits>

#include <stb_image.h>

namespace {

// Base64 alphabet values; '=' is marked with 64, every other character counts as 0.
struct Base64Table {
    std::uint8_t value[256];
    constexpr Base64Table() : value() {
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<std::uint8_t>(i);
            value['a' + i] = static_cast<std::uint8_t>(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<std::uint8_t>(52 + i);
        value[static_cast<unsigned char>('+')] = 62;
        value[static_cast<unsigned char>('/')] = 63;
        value[static_cast<unsigned char>('=')] = 64;
    }
};
constexpr Base64Table kBase64;

} // namespace

void decodeBase64Gids(std::vector<std::uint32_t>& out, const char* text, std::uint32_t length) {
    out.clear();
    out.reserve(length / 16 * 3 + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    const std::uint8_t* table = kBase64.value;

    // Sixteen characters make exactly three gids; runs without padding take the fast path.
    while (end - p >= 16) {
        std::uint8_t v[16];
        std::uint8_t any = 0;
        for (int i = 0; i < 16; ++i) {
            v[i] = table[p[i]];
            any |= v[i];
        }
        if (any & 64)
            break;
        std::uint8_t bytes[12];
        for (int g = 0; g < 4; ++g) {
            const std::uint32_t bits = (std::uint32_t{v[4 * g]} << 18) |
                                       (std::uint32_t{v[4 * g + 1]} << 12) |
                                       (std::uint32_t{v[4 * g + 2]} << 6) | v[4 * g + 3];
            bytes[3 * g] = static_cast<std::uint8_t>(bits >> 16);
            bytes[3 * g + 1] = static_cast<std::uint8_t>(bits >> 8);
            bytes[3 * g + 2] = static_cast<std::uint8_t>(bits);
        }
        for (int k = 0; k < 3; ++k) {
            out.push_back(std::uint32_t{bytes[4 * k]} | (std::uint32_t{bytes[4 * k + 1]} << 8) |
                          (std::uint32_t{bytes[4 * k + 2]} << 16) |
                          (std::uint32_t{bytes[4 * k + 3]} << 24));
        }
        p += 16;
    }

    // The rest, group by group; "=" (or the end of the text) ends the data.
    std::uint32_t word = 0;
    int wordBytes = 0;
    auto put = [&](std::uint8_t byte) {
        word |= std::uint32_t{byte} << (8 * wordBytes);
        if (++wordBytes == 4) {
            out.push_back(word);
            word = 0;
            wordBytes = 0;
        }
    };
    while (p < end) {
        std::uint32_t bits = 0;
        int count = 0;
        bool padded = false;
        for (; count < 4 && p < end; ++count, ++p) {
            const std::uint8_t v = table[*p];
            if (v == 64) {
                padded = true;
                break;
            }
            bits |= std::uint32_t{v} << (18 - 6 * count);
        }
        const int bytes = count == 4 ? 3 : std::max(count - 1, 0);
        for (int i = 0; i < bytes; ++i)
            put(static_cast<std::uint8_t>(bits >> (16 - 8 * i)));
        if (padded || count < 4)
            break;
    }
}

namespace {

std::vector<std::uint8_t> decodeBase64Bytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char ch : text) {
        const std::uint8_t v = kBase64.value[static_cast<unsigned char>(ch)];
        if (v == 64)
            break;
        bits = (bits << 6) | v;
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count >= 2) {
        bits <<= 6 * (4 - count);
        out.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (count == 3)
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
    return out;
}

// The deflate stream of a gzip member, past the header's optional fields; empty when the
// header is damaged.
std::string_view gzipBody(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 18 || bytes[0] != 0x1F || bytes[1] != 0x8B || bytes[2] != 8)
        return {};
    const std::uint8_t flags = bytes[3];
    std::size_t at = 10;
    if (flags & 4) {
        if (at + 2 > bytes.size())
            return {};
        at += 2 + (bytes[at] | (std::size_t{bytes[at + 1]} << 8));
    }
    for (const std::uint8_t field : {std::uint8_t{8}, std::uint8_t{16}}) {
        if (!(flags & field))
            continue;
        while (at < bytes.size() && bytes[at] != 0)
            ++at;
        ++at;
    }
    if (flags & 2)
        at += 2;
    if (at >= bytes.size())
        return {};
    return {reinterpret_cast<const char*>(bytes.data()) + at, bytes.size() - at};
}

} // namespace

// Decodes a tile layer's data written as a string into its gids. Empty when that worked, else
// what this reader cannot take.
std::string decodeLayerData(Tilemap::Layer& layer, std::size_t cells, std::int64_t budget) {
    const std::string_view text =
        layer.decodedData.empty() ? layer.encodedData : std::string_view(layer.decodedData);
    if (text.empty())
        return {};
    if (!layer.encoding.empty() && layer.encoding != "base64")
        return "data in the encoding \"" + layer.encoding + "\"";
    if (layer.compression.empty()) {
        decodeBase64Gids(layer.gids, text.data(), static_cast<std::uint32_t>(text.size()));
        return {};
    }
    if (layer.compression != "zlib" && layer.compression != "gzip")
        return "data compressed with \"" + layer.compression + "\"";
    const std::vector<std::uint8_t> bytes = decodeBase64Bytes(text);
    std::string_view stream(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (layer.compression == "gzip")
        stream = gzipBody(bytes);
    // The output never grows past a whole layer of cells, nor past what the map has left: a
    // small input cannot claim more.
    const std::size_t room =
        std::min(cells, static_cast<std::size_t>(std::max<std::int64_t>(budget, 0)));
    std::vector<char> out(std::max<std::size_t>(room, 1) * 4);
    int length = -1;
    if (!stream.empty() && stream.size() <= static_cast<std::size_t>(INT_MAX)) {
        const int size = static_cast<int>(stream.size());
        const int limit = static_cast<int>(out.size());
        length = layer.compression == "gzip"
                     ? stbi_zlib_decode_noheader_buffer(out.data(), limit, stream.data(), size)
                     : stbi_zlib_decode_buffer(out.data(), limit, stream.data(), size);
    }
    if (length < 0)
        return "damaged " + layer.compression + " data, or more of it than the map's cells,";
    layer.gids.resize(static_cast<std::size_t>(length) / 4);
    const auto* b = reinterpret_cast<const unsigned char*>(out.data());
    for (std::size_t i = 0; i < layer.gids.size(); ++i, b += 4)
        layer.gids[i] = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                        (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
    return {};
}

// Why a tile layer's data does not fit it, empty when it does. Cells are looked up by the map's
// width, so a layer that states its size must have the map's size and exactly that many cells.
// A layer that states none takes the map's size; shorter data is filled with empty cells
// later, longer data has cells outside the map.
std::string layerSizeMismatch(const Tilemap::Layer& layer, const Tilemap& map) {
    const auto count = std::to_string(layer.gids.size());
    const auto cells = static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height);
    const std::string mapSize = std::to_string(map.width) + " x " + std::to_string(map.height);
    if (cells == 0)
        return "tile data (" + count + " cells) in a map of " + mapSize + " tiles";
    if (layer.width != 0 || layer.height != 0) {
        const std::string layerSize =
            std::to_string(layer.width) + " x " + std::to_string(layer.height);
        if (layer.width != map.width || layer.height != map.height)
            return "a layer of " + layerSize + " tiles in a map of " + mapSize + " tiles";
        if (layer.gids.size() != cells)
            return count + " cells of data for a layer of " + layerSize + " tiles";
    } else if (layer.gids.size() > cells) {
        return count + " cells of data for a map of " + mapSize + " tiles";
    }
    return {};
}
