#include "map/layer_data.h"

#include "map/lua_values.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>

#include <zlib.h>

namespace {

// What each character is to a base64 reader: its value in the alphabet, or one of these.
constexpr std::uint8_t kPad = 64;   // "=", the padding that ends the data
constexpr std::uint8_t kSpace = 65; // white space, passed over as standard decoders do
constexpr std::uint8_t kOther = 66; // anything else, refused

struct Base64Table {
    std::uint8_t value[256];
    constexpr Base64Table() : value() {
        for (std::uint8_t& v : value)
            v = kOther;
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<std::uint8_t>(i);
            value['a' + i] = static_cast<std::uint8_t>(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<std::uint8_t>(52 + i);
        value[static_cast<unsigned char>('+')] = 62;
        value[static_cast<unsigned char>('/')] = 63;
        value[static_cast<unsigned char>('=')] = kPad;
        for (const char c : {' ', '\t', '\n', '\r', '\v', '\f'})
            value[static_cast<unsigned char>(c)] = kSpace;
    }
};
constexpr Base64Table kBase64;

// What readBase64 gave: the bytes it wrote, and the index of the first character refused
// (outside the alphabet and not white space, or a "=" that more data follows), npos when none.
struct Base64Read {
    std::size_t bytes = 0;
    std::size_t refused = std::string_view::npos;
};

// The room readBase64 may need for the bytes of a text.
std::size_t base64Room(std::string_view text) {
    return text.size() / 4 * 3 + 3;
}

// Decodes base64 text into out, which has base64Room(text) bytes. After a refusal the bytes of
// the whole groups before it are there. A last group cut short gives the whole bytes it holds.
Base64Read readBase64(std::string_view text, std::uint8_t* out) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin;
    std::uint8_t* o = out;
    const std::uint8_t* table = kBase64.value;
    std::uint32_t bits = 0;
    int count = 0;
    const auto result = [&](const unsigned char* refused) {
        if (count >= 2) {
            bits <<= 6 * (4 - count);
            *o++ = static_cast<std::uint8_t>(bits >> 16);
            if (count == 3)
                *o++ = static_cast<std::uint8_t>(bits >> 8);
        }
        Base64Read read;
        read.bytes = static_cast<std::size_t>(o - out);
        if (refused)
            read.refused = static_cast<std::size_t>(refused - begin);
        return read;
    };
    while (p < end) {
        // Whole groups of four alphabet characters, by far the most of any data, go at once.
        while (count == 0 && end - p >= 4) {
            const std::uint8_t a = table[p[0]], b = table[p[1]], c = table[p[2]], d = table[p[3]];
            if ((a | b | c | d) >= 64)
                break;
            const std::uint32_t group =
                (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6) | d;
            o[0] = static_cast<std::uint8_t>(group >> 16);
            o[1] = static_cast<std::uint8_t>(group >> 8);
            o[2] = static_cast<std::uint8_t>(group);
            o += 3;
            p += 4;
        }
        if (p == end)
            break;
        const std::uint8_t v = table[*p];
        if (v < 64) {
            bits = (bits << 6) | v;
            if (++count == 4) {
                o[0] = static_cast<std::uint8_t>(bits >> 16);
                o[1] = static_cast<std::uint8_t>(bits >> 8);
                o[2] = static_cast<std::uint8_t>(bits);
                o += 3;
                bits = 0;
                count = 0;
            }
        } else if (v == kPad) {
            // The end of the data: only more padding and white space may follow.
            for (const unsigned char* q = p + 1; q < end; ++q) {
                const std::uint8_t after = table[*q];
                if (after == kOther)
                    return result(q);
                if (after < 64)
                    return result(p);
            }
            return result(nullptr);
        } else if (v == kOther) {
            count = 0; // a refused group gives nothing
            return result(p);
        }
        ++p;
    }
    return result(nullptr);
}

// Decodes base64 text into little-endian gids; what readBase64 gave, its bytes counting those
// past the last whole gid too, which are dropped.
Base64Read readBase64Gids(std::vector<std::uint32_t>& out, std::string_view text) {
    // The bytes are written straight into the gids' storage: little-endian, they are the gids.
    out.assign(base64Room(text) / 4 + 1, 0);
    const Base64Read read = readBase64(text, reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(read.bytes / 4);
    if constexpr (std::endian::native == std::endian::big) {
        for (std::uint32_t& gid : out)
            gid = ((gid & 0xFFu) << 24) | ((gid & 0xFF00u) << 8) | ((gid >> 8) & 0xFF00u) |
                  (gid >> 24);
    }
    return read;
}

} // namespace

std::size_t decodeBase64Gids(std::vector<std::uint32_t>& out, std::string_view text) {
    return readBase64Gids(out, text).refused;
}

namespace {

// Why a byte count is not a whole number of gids (a cut or damaged text, whose cells would be
// read short or shifted); empty when it is.
std::string partGid(std::size_t bytes, const std::string& what) {
    if (bytes % 4 == 0)
        return {};
    return what + " gives " + std::to_string(bytes) +
           " bytes, not a whole number of tile ids of 4 bytes";
}

// Inflates a zlib stream, or gzip members in series (one stream of cells, as the format
// allows), into out; written is the bytes it gave. zlib checks all the format carries (the
// header, the deflate blocks, then a zlib stream's Adler-32 or each gzip member's CRC-32 and
// length), so damage anywhere refuses the data. Empty when that worked, else why not.
std::string inflateLayer(const std::string& compression, std::vector<std::uint8_t>& in,
                         std::vector<std::uint8_t>& out, std::size_t& written) {
    const bool gzip = compression == "gzip";
    const std::string damaged = "damaged " + compression + " data: ";
    written = 0;
    if (in.size() > UINT_MAX || out.size() > UINT_MAX)
        return "more " + compression + " data than a map may hold is not supported";
    z_stream stream{};
    // 15: the largest window, which the format allows; 16 more: a gzip wrapper, not zlib's.
    if (inflateInit2(&stream, gzip ? 15 + 16 : 15) != Z_OK)
        return damaged + "the inflater could not start";
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    std::string problem;
    for (;;) {
        // Block by block up to the end of the deflate data, so that input that runs out after
        // it (in the checksum) is told from input that runs out inside it; then to the end.
        bool dataEnded = false;
        int result = Z_OK;
        while (result == Z_OK) {
            result = inflate(&stream, dataEnded ? Z_FINISH : Z_BLOCK);
            // 64: in the last block, 128: at a block's end; both: past the last block.
            dataEnded = dataEnded || (result == Z_OK && (stream.data_type & 192) == 192);
        }
        if (result == Z_STREAM_END && stream.avail_in == 0)
            break;
        if (result == Z_STREAM_END && gzip && stream.avail_in >= 2 && stream.next_in[0] == 0x1F &&
            stream.next_in[1] == 0x8B) {
            inflateReset(&stream); // the next member
            continue;
        }
        if (result == Z_STREAM_END)
            problem = damaged + "bytes follow the end of its stream";
        else if (result == Z_BUF_ERROR && stream.avail_in == 0)
            problem = damaged + (!dataEnded ? "it ends before its stream does"
                                 : gzip     ? "it ends before its checksum and length do"
                                            : "it ends before its checksum does");
        else if (result == Z_BUF_ERROR)
            problem = "more " + compression + " data than the map's cells is not supported";
        else if (result == Z_NEED_DICT)
            problem = damaged + "it needs a preset dictionary";
        else
            problem = damaged + (stream.msg ? stream.msg : "it does not inflate");
        break;
    }
    written = out.size() - stream.avail_out;
    inflateEnd(&stream);
    return problem;
}

// Why the base64 reader refused the character at index of the layer's data: the character and
// its line in the map, which is the string's first line plus the line ends written in it
// before the character (an escape such as "\n" is written on one line).
std::string base64Refusal(const Tilemap::Layer& layer, std::string_view text, std::size_t index,
                          const Lexer& lexer) {
    const auto c = static_cast<unsigned char>(text[index]);
    std::string what = "the base64 data holds ";
    if (c == '=') {
        what += "padding '=' before its end";
    } else if (c > 0x20 && c < 0x7F) {
        what += '\'';
        what += static_cast<char>(c);
        what += "', a character outside its alphabet,";
    } else {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", c);
        what += "the byte ";
        what += code;
        what += ", outside its alphabet,";
    }
    const char* written =
        layer.decodedData.empty() ? text.data() + index : lua::writtenAt(layer.dataWritten, index);
    what += " at line ";
    what += std::to_string(lexer.lineOf(written));
    return what;
}

} // namespace

std::string decodeLayerData(Tilemap::Layer& layer, std::size_t cells, std::int64_t budget,
                            const Lexer& lexer) {
    const std::string_view text =
        layer.decodedData.empty() ? layer.encodedData : std::string_view(layer.decodedData);
    if (text.empty())
        return {};
    if (!layer.encoding.empty() && layer.encoding != "base64")
        return "data in the encoding \"" + layer.encoding + "\" is not supported";
    if (layer.compression.empty()) {
        const Base64Read read = readBase64Gids(layer.gids, text);
        if (read.refused != std::string_view::npos)
            return base64Refusal(layer, text, read.refused, lexer);
        return partGid(read.bytes, "the base64 data");
    }
    if (layer.compression != "zlib" && layer.compression != "gzip")
        return "data compressed with \"" + layer.compression + "\" is not supported";
    std::vector<std::uint8_t> bytes(base64Room(text));
    const Base64Read read = readBase64(text, bytes.data());
    if (read.refused != std::string_view::npos)
        return base64Refusal(layer, text, read.refused, lexer);
    bytes.resize(read.bytes);
    // The output never grows past a whole layer of cells, nor past what the map has left: a
    // small input cannot claim more.
    const std::size_t room =
        std::min(cells, static_cast<std::size_t>(std::max<std::int64_t>(budget, 0)));
    std::vector<std::uint8_t> out(std::max<std::size_t>(room, 1) * 4);
    std::size_t length = 0;
    std::string problem = inflateLayer(layer.compression, bytes, out, length);
    if (problem.empty())
        problem = partGid(length, "the " + layer.compression + " data");
    if (!problem.empty())
        return problem;
    layer.gids.resize(length / 4);
    const std::uint8_t* b = out.data();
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
    if (cells == 0 && !layer.gids.empty())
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
