/*
 * Follows the reads stb_truetype would make in a font and returns the first problem as a phrase,
 * or an empty string. trueTypeDamage gives the bytes to a Checker, whose run validates the table
 * directory and cuts one Region per needed table. The metrics come next because they supply the
 * glyph count and location format that the locations step needs; then the character map is chosen,
 * and each code point is followed to its glyph. Glyph outlines are checked by checkGlyph, which
 * recurses through composites and remembers finished glyphs. The bytes are never copied, so they
 * must stay alive during the call.
 */
#include "engine/gfx/truetype_check.h"

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qel::gfx {

namespace {

// Composite glyphs are drawn by stb with one level of recursion per level of nesting, and each
// part's outline is copied into the whole; these bound the stack and the work one glyph can ask
// for. Real fonts nest a few levels and use a handful of parts.
constexpr int MaxNesting = 16;
constexpr std::uint64_t MaxVertices = 1u << 18; // above any simple glyph's 65536 points
// Parts are counted with repeats, so doubling adds up fast: if each level draws the one below
// twice, the counts run 2, 6, 14 and so on, reaching 1022 at the ninth level and passing the limit
// at the tenth.
constexpr std::uint64_t MaxParts = 1024;

// Big-endian reads inside one region of the file; a read that would leave it fails.
class Region {
public:
    Region() = default;
    Region(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t size() const { return size_; }
    // Written as a subtraction because at + count could wrap. In a region of 10 bytes, 2 bytes at
    // 8 are held and 3 are not; zero bytes at the very end are held.
    bool holds(std::uint64_t at, std::uint64_t count) const {
        return at <= size_ && count <= size_ - at;
    }
    // The part [at, at + count); the caller has checked that the region holds it.
    Region sub(std::uint64_t at, std::uint64_t count) const {
        return Region(data_ + at, static_cast<std::size_t>(count));
    }

    // On failure the readers leave out untouched. Callers that ignore the result have already
    // proved that the bytes are there.
    bool u8(std::uint64_t at, std::uint32_t& out) const {
        if (!holds(at, 1))
            return false;
        out = data_[at];
        return true;
    }
    bool u16(std::uint64_t at, std::uint32_t& out) const {
        if (!holds(at, 2))
            return false;
        // Built from single bytes, so neither alignment nor the machine's byte order matters:
        // bytes 1 and 2 give 258.
        out = (std::uint32_t{data_[at]} << 8) | data_[at + 1];
        return true;
    }
    bool s16(std::uint64_t at, std::int32_t& out) const {
        std::uint32_t value = 0;
        if (!u16(at, value))
            return false;
        // Narrowing to 16 bits first brings the sign back: 0xFFFE becomes -2 rather than 65534.
        out = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
        return true;
    }
    bool u32(std::uint64_t at, std::uint32_t& out) const {
        if (!holds(at, 4))
            return false;
        out = (std::uint32_t{data_[at]} << 24) | (std::uint32_t{data_[at + 1]} << 16) |
              (std::uint32_t{data_[at + 2]} << 8) | data_[at + 3];
        return true;
    }
    bool tag(std::uint64_t at, const char* name) const {
        return holds(at, 4) && std::memcmp(data_ + at, name, 4) == 0;
    }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Holds what one run learns about one font. The steps read fields that earlier ones filled without
// checking for that, so the order in run is a precondition.
class Checker {
public:
    Checker(const std::uint8_t* data, std::size_t size) : file_(data, size) {}

    std::string run(const std::vector<std::uint32_t>& codePoints);

private:
    // Open marks a glyph on the current path of the recursion, so meeting it again means a cycle.
    // Done means its entries in vertices_ and parts_ are final.
    enum class Visit : std::uint8_t { Unseen, Open, Done };

    bool findTable(const char* tag, Region& out) const;
    std::string checkMetrics();
    std::string checkLocations();
    std::string checkCharacterMap();
    // The glyph stb's lookup gives for the code point; false when a read of it leaves the map.
    bool lookup(std::uint32_t codePoint, std::uint32_t& glyph) const;
    bool lookupSegments(std::uint32_t codePoint, std::uint32_t& glyph) const;
    bool lookupGroups(std::uint32_t codePoint, std::uint32_t& glyph) const;
    std::string checkGlyph(std::uint32_t glyph, int depth);
    std::string checkSimpleGlyph(const Region& glyph, std::int32_t contours, std::uint64_t& weight);
    std::string checkCompositeGlyph(const Region& glyph, int depth, std::uint64_t& weight,
                                    std::uint64_t& parts);

    Region file_, head_, hhea_, hmtx_, maxp_, loca_, glyf_, cmap_, map_;
    std::uint32_t glyphCount_ = 0;
    std::uint32_t locationFormat_ = 0;
    std::uint32_t mapFormat_ = 0;
    std::vector<std::uint32_t> locations_; // glyph start offsets in glyf, one past the last too
    std::vector<Visit> visits_;
    std::vector<std::uint64_t> vertices_; // the most vertices stb may make of each glyph
    std::vector<std::uint64_t> parts_;    // component glyphs each glyph draws, counted nested
};

std::string Checker::run(const std::vector<std::uint32_t>& codePoints) {
    // stb keeps offsets in int.
    if (file_.size() < 12)
        return "it is shorter than a font header";
    if (file_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return "it is too large";
    // The size test above covers the 12 header bytes, so these reads cannot fail and their results
    // are not tested.
    std::uint32_t version = 0, tableCount = 0;
    file_.u32(0, version);
    file_.u16(4, tableCount);
    // Collections and CFF fonts would also fail the version test below; asking for them first
    // gives a more exact reason.
    if (file_.tag(0, "OTTO"))
        return "it is an OpenType font with CFF outlines; CFF outlines are not supported, only "
               "TrueType outlines";
    if (file_.tag(0, "ttcf"))
        return "it is a font collection, not a single TrueType font";
    if (version != 0x00010000u && !file_.tag(0, "true"))
        return "it is not a single TrueType font";
    // The directory is 16 bytes per table after the 12-byte header, so 10 tables need 172 bytes.
    if (!file_.holds(12, std::uint64_t{16} * tableCount))
        return "its table directory runs past the end of the file";
    // Tables that stb does not need are held to this as well. It is what lets findTable cut a
    // region without checking it again.
    for (std::uint32_t i = 0; i < tableCount; ++i) {
        std::uint32_t offset = 0, length = 0;
        file_.u32(12 + 16 * i + 8, offset);
        file_.u32(12 + 16 * i + 12, length);
        if (!file_.holds(offset, length))
            return "a table lies outside the file";
    }

    // Each minimum covers the fixed reads made later without a test: head at 50, hhea at 34, maxp
    // at 4, cmap at 2. Tables with a minimum of 0 have needs that depend on counts, so later steps
    // size them.
    const struct {
        const char* tag;
        Region* region;
        std::size_t minimum; // the fixed part stb reads
    } required[] = {{"cmap", &cmap_, 4}, {"head", &head_, 54}, {"hhea", &hhea_, 36},
                    {"hmtx", &hmtx_, 0}, {"maxp", &maxp_, 6},  {"loca", &loca_, 0},
                    {"glyf", &glyf_, 0}};
    for (const auto& table : required) {
        if (!findTable(table.tag, *table.region))
            return std::string("it has no '") + table.tag + "' table";
        if (table.region->size() < table.minimum)
            return std::string("its '") + table.tag + "' table is cut short";
    }

    if (std::string damage = checkMetrics(); !damage.empty())
        return damage;
    if (std::string damage = checkLocations(); !damage.empty())
        return damage;
    if (std::string damage = checkCharacterMap(); !damage.empty())
        return damage;

    // Sized only now, since checkMetrics sets the glyph count. The tables are shared by the whole
    // code point loop, so a glyph reached twice is walked once.
    visits_.assign(glyphCount_, Visit::Unseen);
    vertices_.assign(glyphCount_, 0);
    parts_.assign(glyphCount_, 0);
    for (const std::uint32_t codePoint : codePoints) {
        std::uint32_t glyph = 0;
        if (!lookup(codePoint, glyph))
            return "its character map points outside itself";
        // A glyph out of range is refused when the character map names it, whereas checkGlyph lets
        // one pass as a part of a composite.
        if (glyph >= glyphCount_)
            return "its character map names a glyph the font does not have";
        if (std::string damage = checkGlyph(glyph, 0); !damage.empty())
            return damage;
    }
    return {};
}

// The first record of the tag, as stb finds it; stb takes an offset of 0 for a missing table.
bool Checker::findTable(const char* tag, Region& out) const {
    std::uint32_t tableCount = 0;
    file_.u16(4, tableCount);
    for (std::uint32_t i = 0; i < tableCount; ++i) {
        const std::uint64_t record = 12 + std::uint64_t{16} * i;
        if (!file_.tag(record, tag))
            continue;
        std::uint32_t offset = 0, length = 0;
        file_.u32(record + 8, offset);
        file_.u32(record + 12, length);
        if (offset == 0)
            return false;
        // Lies inside the file because run has tested every directory record.
        out = file_.sub(offset, length);
        return true;
    }
    return false;
}

std::string Checker::checkMetrics() {
    maxp_.u16(4, glyphCount_);
    if (glyphCount_ == 0)
        return "it has no glyphs";
    head_.u16(50, locationFormat_);
    if (locationFormat_ > 1)
        return "its glyph location format is unknown";
    std::int32_t ascent = 0, descent = 0;
    hhea_.s16(4, ascent);
    hhea_.s16(6, descent);
    // The pixel scale divides by the difference.
    if (ascent <= descent)
        return "its ascent is not above its descent";
    std::uint32_t longMetrics = 0;
    hhea_.u16(34, longMetrics);
    // The shared advance is read from the last long metric, at 4 * (count - 1), which does not
    // exist for a count of zero.
    if (longMetrics == 0)
        return "it has no horizontal metrics";
    // Glyphs past the long metrics share the last advance and have a side bearing each.
    const std::uint64_t last = glyphCount_ - 1;
    // A long metric takes 4 bytes and a lone bearing 2. With 10 glyphs and 4 long metrics, last is
    // 9 and the need is 16 + 10 + 2 = 28 bytes. With 20 long metrics just the first 10 are
    // required, 40 bytes.
    const std::uint64_t needed =
        last < longMetrics ? 4 * (last + 1)
                           : 4 * std::uint64_t{longMetrics} + 2 * (last - longMetrics) + 2;
    if (!hmtx_.holds(0, needed))
        return "its horizontal metrics are cut short";
    return {};
}

std::string Checker::checkLocations() {
    const std::uint64_t entry = locationFormat_ == 0 ? 2 : 4;
    // There is one entry more than there are glyphs, because a glyph ends where the next begins:
    // 100 glyphs in the 4-byte format need 404 bytes.
    if (!loca_.holds(0, entry * (std::uint64_t{glyphCount_} + 1)))
        return "its glyph locations are cut short";
    locations_.resize(std::size_t{glyphCount_} + 1);
    for (std::uint32_t i = 0; i <= glyphCount_; ++i) {
        std::uint32_t offset = 0;
        if (locationFormat_ == 0) {
            loca_.u16(std::uint64_t{i} * 2, offset);
            // The short format stores half the offset, so an entry of 150 means byte 300.
            offset *= 2;
        } else {
            loca_.u32(std::uint64_t{i} * 4, offset);
        }
        // An offset equal to the table's size is allowed; it is where the last glyph may end.
        if (offset > glyf_.size())
            return "a glyph lies outside the glyph table";
        // Keeps the subtraction end - begin in checkGlyph from wrapping. Equal neighbours pass and
        // stand for a glyph without an outline.
        if (i > 0 && offset < locations_[i - 1])
            return "its glyph locations are out of order";
        locations_[i] = offset;
    }
    return {};
}

// Finds the Unicode map stb takes (the last Windows Unicode or Unicode-platform record).
std::string Checker::checkCharacterMap() {
    std::uint32_t count = 0;
    cmap_.u16(2, count);
    if (!cmap_.holds(4, std::uint64_t{8} * count))
        return "its character map directory is cut short";
    bool found = false;
    std::uint32_t chosen = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t record = 4 + std::uint64_t{8} * i;
        std::uint32_t platform = 0, encoding = 0, offset = 0;
        cmap_.u16(record, platform);
        cmap_.u16(record + 2, encoding);
        cmap_.u32(record + 4, offset);
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) {
            found = true;
            chosen = offset;
        }
    }
    if (!found)
        return "it has no Unicode character map";
    if (!cmap_.holds(chosen, 2))
        return "its character map lies outside its table";
    // The region runs to the end of the cmap table, not to the length the map declares for itself,
    // so lookups are bounded by the table.
    map_ = cmap_.sub(chosen, cmap_.size() - chosen);
    map_.u16(0, mapFormat_);
    // stb stops on an assertion for any other format.
    switch (mapFormat_) {
    case 0:
    case 4:
    case 6:
    case 12:
    case 13:
        return {};
    default:
        return "its character map has a format that cannot be read";
    }
}

// Each lookup makes exactly the reads stb's does, in the same arithmetic.
bool Checker::lookup(std::uint32_t codePoint, std::uint32_t& glyph) const {
    // Returning true with glyph 0 means the code point is not mapped; run then checks glyph 0 like
    // any other.
    glyph = 0;
    switch (mapFormat_) {
    case 0: {
        std::uint32_t bytes = 0;
        if (!map_.u16(2, bytes))
            return false;
        // Compared as signed values so that a declared length below 6 maps nothing instead of
        // wrapping to a huge count. A length of 262 covers codes 0 to 255.
        if (std::int64_t{codePoint} < std::int64_t{bytes} - 6)
            return map_.u8(6 + std::uint64_t{codePoint}, glyph);
        return true;
    }
    case 6: {
        std::uint32_t first = 0, count = 0;
        if (!map_.u16(6, first) || !map_.u16(8, count))
            return false;
        // The map is one dense run of codes: with first 32 and count 95 it covers 32 to 126, and
        // code 65 is read at 10 + 33 * 2 = 76.
        if (codePoint >= first && codePoint < first + count)
            return map_.u16(10 + std::uint64_t{codePoint - first} * 2, glyph);
        return true;
    }
    case 4:
        return lookupSegments(codePoint, glyph);
    default:
        return lookupGroups(codePoint, glyph);
    }
}

bool Checker::lookupSegments(std::uint32_t codePoint, std::uint32_t& glyph) const {
    std::uint32_t segments = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;
    if (!map_.u16(6, segments) || !map_.u16(8, searchRange) || !map_.u16(10, entrySelector) ||
        !map_.u16(12, rangeShift))
        return false;
    // The header stores these three as byte counts over 2-byte entries; halving turns them into
    // entry counts, so 8 becomes 4.
    segments >>= 1;
    searchRange >>= 1;
    rangeShift >>= 1;
    // This format holds 16-bit codes, so anything larger stays at glyph 0.
    if (codePoint > 0xFFFF)
        return true;

    // The binary search trusts the header's search fields, so its reads are followed as made.
    constexpr std::uint64_t endCodes = 14;
    std::uint64_t search = endCodes;
    std::uint32_t end = 0;
    if (!map_.u16(search + std::uint64_t{rangeShift} * 2, end))
        return false;
    if (codePoint >= end)
        search += std::uint64_t{rangeShift} * 2;
    // From here search sits one entry before the candidate, and the + 2 after the loop undoes
    // that. Take end codes 90, 122, 255, 383, 65535 with halved fields of range 4, selector 2,
    // shift 1, and code 128. The first probe, 122, moves search to entry 1, and this line to entry
    // 0. The loop probes 255 and stays, then probes 122 and moves to entry 1. The last step gives
    // entry 2, whose end is 255.
    search -= 2;
    while (entrySelector > 0) {
        searchRange >>= 1;
        if (!map_.u16(search + std::uint64_t{searchRange} * 2, end))
            return false;
        if (codePoint > end)
            search += std::uint64_t{searchRange} * 2;
        --entrySelector;
        // From here on every step reads the same entry and moves nowhere.
        if (searchRange == 0)
            break;
    }
    search += 2;

    // Cut to 16 bits as stb does, so that an index driven far out by the header's fields wraps to
    // the same entry.
    const std::uint64_t item = static_cast<std::uint16_t>((search - endCodes) >> 1);
    const std::uint64_t segs = segments;
    std::uint32_t start = 0, last = 0, rangeOffset = 0;
    // Four parallel arrays follow the header, with 2 bytes of padding after the end codes. For 5
    // segments the ends start at 14, the starts at 26, the deltas at 36 and the range offsets at
    // 46.
    if (!map_.u16(14 + segs * 2 + 2 + 2 * item, start) || !map_.u16(endCodes + 2 * item, last))
        return false;
    // The code point falls in a gap between segments and stays at glyph 0.
    if (codePoint < start || codePoint > last)
        return true;
    const std::uint64_t rangeOffsetAt = 14 + segs * 6 + 2 + 2 * item;
    if (!map_.u16(rangeOffsetAt, rangeOffset))
        return false;
    if (rangeOffset == 0) {
        std::int32_t delta = 0;
        if (!map_.s16(14 + segs * 4 + 2 + 2 * item, delta))
            return false;
        // The sum is taken modulo 65536: code 65 with delta -29 gives glyph 36, while code 5 with
        // delta -10 wraps to 65531, which run compares with the glyph count.
        glyph = static_cast<std::uint16_t>(static_cast<std::int64_t>(codePoint) + delta);
        return true;
    }
    // The range offset counts from its own position in the file. Stored at 50 with value 20, it
    // sends the fourth code of the segment to 50 + 20 + 6 = 76.
    return map_.u16(rangeOffset + std::uint64_t{codePoint - start} * 2 + rangeOffsetAt, glyph);
}

bool Checker::lookupGroups(std::uint32_t codePoint, std::uint32_t& glyph) const {
    std::uint32_t groups = 0;
    if (!map_.u32(12, groups))
        return false;
    // stb's bounds are signed: a count above the int range searches nothing.
    std::int64_t low = 0;
    std::int64_t high = static_cast<std::int32_t>(groups);
    while (low < high) {
        // The range is half open, [low, high), over 12-byte groups that begin at byte 16. If it
        // empties without a hit, the glyph stays 0.
        const std::int64_t mid = low + ((high - low) >> 1);
        const std::uint64_t group = 16 + static_cast<std::uint64_t>(mid) * 12;
        std::uint32_t startChar = 0, endChar = 0;
        if (!map_.u32(group, startChar) || !map_.u32(group + 4, endChar))
            return false;
        if (codePoint < startChar) {
            high = mid;
        } else if (codePoint > endChar) {
            low = mid + 1;
        } else {
            std::uint32_t startGlyph = 0;
            if (!map_.u32(group + 8, startGlyph))
                return false;
            // Format 12 numbers the glyphs of a group in sequence, and format 13 gives the whole
            // group one glyph. For a group from 65 with start glyph 36, code 70 yields 41 in the
            // first and 36 in the second.
            glyph = mapFormat_ == 12 ? startGlyph + (codePoint - startChar) : startGlyph;
            return true;
        }
    }
    return true;
}

std::string Checker::checkGlyph(std::uint32_t glyph, int depth) {
    // stb draws nothing for a part beyond the glyph count, without reading it.
    if (glyph >= glyphCount_ || visits_[glyph] == Visit::Done)
        return {};
    if (visits_[glyph] == Visit::Open)
        return "a composite glyph contains itself";
    if (depth > MaxNesting)
        return "its composite glyphs nest too deep";
    const std::uint32_t begin = locations_[glyph];
    const std::uint32_t end = locations_[glyph + 1];
    // An empty outline has no header to read, and its counts stay at the 0 they were assigned in
    // run.
    if (begin == end) {
        visits_[glyph] = Visit::Done;
        return {};
    }
    const Region outline = glyf_.sub(begin, end - begin);
    std::int32_t contours = 0, xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    if (!outline.s16(0, contours) || !outline.s16(2, xMin) || !outline.s16(4, yMin) ||
        !outline.s16(6, xMax) || !outline.s16(8, yMax))
        return "a glyph is shorter than its header";
    // The box sizes the glyph's place in the baked picture.
    if (xMin > xMax || yMin > yMax)
        return "a glyph's bounding box is inverted";

    // Marked before descending, so that a part leading back here is caught. After damage the mark
    // stays Open, which does no harm because run stops at the first damage.
    visits_[glyph] = Visit::Open;
    std::uint64_t weight = 0, parts = 0;
    std::string damage;
    // With zero contours neither branch runs: nothing after the header is read and the glyph
    // counts as weightless.
    if (contours > 0)
        damage = checkSimpleGlyph(outline, contours, weight);
    else if (contours < 0)
        damage = checkCompositeGlyph(outline, depth, weight, parts);
    if (!damage.empty())
        return damage;
    visits_[glyph] = Visit::Done;
    vertices_[glyph] = weight;
    parts_[glyph] = parts;
    return {};
}

std::string Checker::checkSimpleGlyph(const Region& glyph, std::int32_t contours,
                                      std::uint64_t& weight) {
    const std::uint64_t endPoints = 10;
    const std::uint64_t contourCount = static_cast<std::uint64_t>(contours);
    std::uint32_t instructions = 0, lastPoint = 0;
    // The contour end points start at byte 10 and the instruction length follows them. With 2
    // contours the ends are at 10 and 12 and the length at 14, so the flags begin at 16 plus the
    // instructions.
    if (!glyph.u16(endPoints + 2 * contourCount, instructions) ||
        !glyph.u16(endPoints + 2 * contourCount - 2, lastPoint))
        return "a glyph's contours are cut short";
    // The last contour's end point alone sets the number of points. Being a 16-bit value, it
    // limits the flags to 65536 entries.
    const std::size_t points = std::size_t{lastPoint} + 1;
    std::uint64_t at = endPoints + 2 * contourCount + 2 + instructions;

    std::vector<std::uint8_t> flags(points);
    std::uint32_t flag = 0, repeat = 0;
    for (std::size_t i = 0; i < points; ++i) {
        if (repeat == 0) {
            if (!glyph.u8(at++, flag))
                return "a glyph's point flags are cut short";
            // Bit 8 says that the next byte holds how many further points share this flag: flag 9
            // followed by 3 covers four points.
            if ((flag & 8) && !glyph.u8(at++, repeat))
                return "a glyph's point flags are cut short";
        } else {
            --repeat;
        }
        flags[i] = static_cast<std::uint8_t>(flag);
    }
    // x then y: a byte each when short, two when long, none when repeating the previous value.
    for (const auto& [shortBit, sameBit] : {std::pair{2u, 16u}, std::pair{4u, 32u}}) {
        for (const std::uint8_t f : flags) {
            // The short bit is tested first because the other bit then gives the sign and saves no
            // byte: a flag of 18 still takes one byte for x.
            const std::uint64_t bytes = (f & shortBit) ? 1 : (f & sameBit) ? 0 : 2;
            if (!glyph.holds(at, bytes))
                return "a glyph's coordinates are cut short";
            at += bytes;
        }
    }

    // A contour that starts off the curve makes stb look at the point after it.
    std::size_t nextContour = 0;
    std::uint32_t contour = 0;
    for (std::size_t i = 0; i < points; ++i) {
        if (i != nextContour)
            continue;
        if (!(flags[i] & 1)) {
            if (i + 1 >= points)
                return "a glyph's last contour starts off its curve at its last point";
            // When the next point is on the curve, stb starts the contour there and consumes it,
            // so the index moves on with it.
            if (flags[i + 1] & 1)
                ++i;
        }
        // Each end point read gives the next contour's start. With ends 3 and 7, contours start at
        // 0 and 4, and the next start, 8, equals the point count and ends the walk. Reaching a
        // start beyond the declared contours is damage.
        std::uint32_t endPoint = 0;
        if (contour >= contourCount || !glyph.u16(endPoints + 2 * contour, endPoint))
            return "a glyph's contours are cut short";
        nextContour = std::size_t{endPoint} + 1;
        ++contour;
    }
    // Two extra vertices per contour leave room for those stb adds when it opens and closes it: 8
    // points in 2 contours weigh 12.
    weight = points + 2 * contourCount;
    return {};
}

std::string Checker::checkCompositeGlyph(const Region& glyph, int depth, std::uint64_t& weight,
                                         std::uint64_t& parts) {
    std::uint64_t at = 10;
    std::uint32_t flags = 0;
    do {
        std::uint32_t part = 0;
        if (!glyph.u16(at, flags) || !glyph.u16(at + 2, part))
            return "a composite glyph is cut short";
        at += 4;
        // stb places parts by offsets only; matching points stop it on an assertion.
        if (!(flags & 2))
            return "a composite glyph places a part by matching points";
        // Bit 1 makes the two offsets 2 bytes each instead of 1. The scale after them takes 2
        // bytes for one factor, 4 for separate x and y, or 8 for a full 2x2 matrix; the first bit
        // set in this order decides. With flags 3 a record takes 8 bytes.
        at += (flags & 1) ? 4 : 2;
        if (flags & 8)
            at += 2;
        else if (flags & 0x40)
            at += 4;
        else if (flags & 0x80)
            at += 8;
        if (!glyph.holds(0, at))
            return "a composite glyph is cut short";
        // Must come before the sums below: on success a part within the glyph count is Done and
        // its totals are final.
        if (std::string damage = checkGlyph(part, depth + 1); !damage.empty())
            return damage;
        if (part < glyphCount_) {
            weight += vertices_[part];
            parts += 1 + parts_[part];
        } else {
            parts += 1;
        }
        // Tested after every part, so a long list stops early instead of running its sums up. A
        // simple glyph weighs at most 65536 + 2 * 32767 = 131070, below the limit by itself.
        if (weight > MaxVertices || parts > MaxParts)
            return "a composite glyph is too complex";
    } while (flags & 0x20);
    return {};
}

} // namespace

// With no code points the tables are still checked, but no character lookup or outline is.
std::string trueTypeDamage(const std::uint8_t* data, std::size_t size,
                           const std::vector<std::uint32_t>& codePoints) {
    if (!data)
        return "there is no data";
    return Checker(data, size).run(codePoints);
}

} // namespace qel::gfx
