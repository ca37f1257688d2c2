/*
 * Parses the bytes of a sprite atlas into animations and nested folders, and finds animations in
 * them by path. Loading from a PhysicsFS file gathers the bytes and hands them to the in-memory
 * load, which walks tagged blocks and descends from folders to animations, frames and hitboxes.
 * One ByteReader is passed by reference through that descent, and its failed state is how damage
 * travels back up: callers test it to decide what is complete enough to keep. The asset loader
 * runs the parse first, since the sheet's name comes from it, and then requests the texture.
 */
#include "engine/gfx/atlas.h"

#include "engine/log.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qel {

namespace {

// Smallest encodings, used to bound how much a count may reserve before its records are read.
constexpr std::size_t MinAnimationBytes = 1 + 4 + 1 + 4; // name, fps, flags, frame count
// 29 bytes in total, so with 290 bytes left a count of a million reserves room for only 10 frames.
constexpr std::size_t MinFrameBytes = 6 * 4 + 1 + 4;     // rectangle, offset, extra, box count
constexpr std::size_t MinHitboxBytes = 1 + 4;            // name, type
constexpr std::size_t MinFolderBytes = 1 + 4 + 4;        // name, two counts

// An unknown type has no values, so its record ends after the type and the next bytes are read as
// the following record.
int valueCount(std::int32_t type) {
    switch (type) {
    case Atlas::Hitbox::Point:
        return 2;
    case Atlas::Hitbox::Rectangle:
    case Atlas::Hitbox::Segment:
        return 4;
    case Atlas::Hitbox::Circle:
        return 3;
    default:
        return 0;
    }
}

bool readHitbox(ByteReader& reader, Atlas::Hitbox& box) {
    std::string name;
    if (!reader.shortString(name) || !reader.i32(box.type))
        return false;
    box.setName(name);
    const int count = valueCount(box.type);
    // The count is at most 4, the size of values; slots a type does not use keep their initial 0.
    for (int i = 0; i < count; ++i)
        if (!reader.i32(box.values[i]))
            return false;
    // The axes are ordered separately: a rectangle stored as 8, 2, 3, 9 becomes 3, 2, 8, 9, which
    // gives users the minimum corner first.
    if (box.type == Atlas::Hitbox::Rectangle || box.type == Atlas::Hitbox::Segment) {
        if (box.values[0] > box.values[2])
            std::swap(box.values[0], box.values[2]);
        if (box.values[1] > box.values[3])
            std::swap(box.values[1], box.values[3]);
    }
    return true;
}

bool readFrame(ByteReader& reader, Atlas::Frame& frame) {
    std::int32_t x, y, width, height;
    if (!reader.i32(x) || !reader.i32(y) || !reader.i32(width) || !reader.i32(height) ||
        !reader.i32(frame.offsetX) || !reader.i32(frame.offsetY) || !reader.u8(frame.extra))
        return false;
    // The file stores a size but the frame keeps the far edge: x 16 with width 32 gives x2 = 48,
    // one past the last column.
    frame.x1 = x;
    frame.y1 = y;
    // Wrapping sums of a damaged file stay defined; a sane file never comes near the limits.
    frame.x2 = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) +
                                         static_cast<std::uint32_t>(width));
    frame.y2 = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) +
                                         static_cast<std::uint32_t>(height));
    std::int32_t count;
    if (!reader.count(count))
        return false;
    // The count comes from the file, so the reservation is limited to what the remaining bytes
    // could hold; the loop below still reads the full count or fails.
    frame.hitboxes.reserve(reader.capacityFor(count, MinHitboxBytes));
    for (std::int32_t i = 0; i < count; ++i) {
        Atlas::Hitbox box;
        if (!readHitbox(reader, box))
            return false;
        frame.hitboxes.push_back(box);
    }
    return true;
}

// 20 fps gives 0.05 seconds. Rates above 1000 are held at 0.001, and zero or negative rates get
// the same value without reaching the division.
float frameDurationFor(std::int32_t fps) {
    if (fps <= 0)
        return 0.001f;
    return std::max(1.0f / static_cast<float>(fps), 0.001f);
}

// Splits a path at its first "/"; false when it has none.
bool splitHead(const std::string& path, std::string& head, std::string& rest) {
    // "a/b/c" gives head "a" and rest "b/c". Without a slash both outputs stay untouched, so the
    // caller goes on with the path itself.
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos)
        return false;
    head.assign(path, 0, slash);
    rest.assign(path, slash + 1, std::string::npos);
    return true;
}

// A folder cut short is kept only when something complete was read into it.
bool hasContent(const Atlas::Folder& folder) {
    return !folder.animations.empty() || !folder.subfolders.empty();
}

// Among duplicate names the first in file order wins. The pointer refers into the vector and is
// valid only until that vector changes.
const Atlas::Animation* findAnimation(const std::vector<Atlas::Animation>& list,
                                      const std::string& name) {
    for (const Atlas::Animation& animation : list)
        if (animation.name == name)
            return &animation;
    return nullptr;
}

const Atlas::Folder* findFolder(const std::vector<Atlas::Folder>& list, const std::string& name) {
    for (const Atlas::Folder& folder : list)
        if (folder.name == name)
            return &folder;
    return nullptr;
}

} // namespace

// The stored name has its terminator within 32 bytes, so a longer argument cannot match: a 40-byte
// name was cut to 31 bytes by setName and is not found by its full spelling.
bool Atlas::Hitbox::hasName(const char* other) const {
    return std::strncmp(name, other, sizeof(name)) == 0;
}

void Atlas::Hitbox::setName(const std::string& text) {
    // Clearing the whole array first removes an older, longer name and leaves the last byte zero,
    // because the copy stops at 31 bytes.
    std::memset(name, 0, sizeof(name));
    std::memcpy(name, text.data(), std::min(text.size(), sizeof(name) - 1));
}

const gfx::FrameTexcoords& Atlas::Frame::texcoords(int sheetWidth, int sheetHeight) const {
    // Only the sheet size is compared, so changing the source rectangle after a first call would
    // keep the old coordinates. The cache is written although the method is const, so threads
    // sharing a frame need their own locking.
    if (sheetWidth != cachedSheetWidth || sheetHeight != cachedSheetHeight) {
        cachedTexcoords = gfx::FrameTexcoords::of(gfx::TexcoordScale::of(sheetWidth, sheetHeight),
                                                  {x1, y1, x2, y2});
        cachedSheetWidth = sheetWidth;
        cachedSheetHeight = sheetHeight;
    }
    return cachedTexcoords;
}

const Atlas::Hitbox* Atlas::Frame::findHitbox(const char* hitboxName, std::int32_t kind) const {
    for (const Hitbox& box : hitboxes)
        if (box.type == kind && box.hasName(hitboxName))
            return &box;
    return nullptr;
}

// An animation is kept only when it was read whole: a cut frame list would play wrongly.
Atlas::Animation Atlas::readAnimation(ByteReader& reader) {
    // Every early return hands back a partial animation with no sign of its own; the caller has to
    // test reader.ok() before keeping it.
    Animation animation;
    std::int32_t fps;
    std::uint8_t flags;
    if (!reader.shortString(animation.name) || !reader.i32(fps) || !reader.u8(flags))
        return animation;
    animation.frameDuration = frameDurationFor(fps);
    animation.loop = (flags & 0x01) != 0;
    // Bit 0x02 takes precedence over 0x08: flags 0x0A give mode 1, flags 0x09 give mode 2 with
    // looping.
    animation.mode = (flags & 0x02) ? 1 : (flags & 0x08) ? 2 : 0;
    // The next name is present in the bytes only when bit 0x04 is set; reading it regardless would
    // shift every later field.
    if ((flags & 0x04) && !reader.shortString(animation.next))
        return animation;
    std::int32_t count;
    if (!reader.count(count))
        return animation;
    animation.frames.reserve(reader.capacityFor(count, MinFrameBytes));
    for (std::int32_t i = 0; i < count; ++i) {
        Frame frame;
        if (!readFrame(reader, frame))
            return animation;
        animation.frames.push_back(std::move(frame));
    }
    return animation;
}

// A folder cut short keeps the animations and subfolders that were complete.
Atlas::Folder Atlas::readFolder(ByteReader& reader, int depth) {
    Folder folder;
    // The root call has depth 0, so levels 0 to 63 are read. Failing the reader, rather than just
    // returning, makes the outer levels stop too and bounds the recursion on the stack.
    if (depth >= MaxFolderDepth) {
        reader.fail();
        return folder;
    }
    std::int32_t count;
    if (!reader.shortString(folder.name) || !reader.count(count))
        return folder;
    folder.animations.reserve(reader.capacityFor(count, MinAnimationBytes));
    for (std::int32_t i = 0; i < count; ++i) {
        Animation animation = readAnimation(reader);
        if (!reader.ok())
            return folder;
        folder.animations.push_back(std::move(animation));
    }
    if (!reader.count(count))
        return folder;
    folder.subfolders.reserve(reader.capacityFor(count, MinFolderBytes));
    for (std::int32_t i = 0; i < count; ++i) {
        Folder sub = readFolder(reader, depth + 1);
        // The reader stays failed, so each outer level takes this same branch on the way up, and a
        // partly read branch survives together with its parents.
        if (!reader.ok()) {
            if (hasContent(sub))
                folder.subfolders.push_back(std::move(sub));
            return folder;
        }
        folder.subfolders.push_back(std::move(sub));
    }
    return folder;
}

bool Atlas::load(const std::uint8_t* data, std::size_t size) {
    ByteReader reader(data, size);
    damagedAt = 0;
    // Assumed damaged until the end is reached, so the early return needs no extra step.
    damaged = true;
    animations.clear();
    if (!reader.shortString(textureName) || !reader.i32(header)) {
        damagedAt = reader.position();
        return false;
    }
    // Each pass consumes at least the four bytes of a tag or fails the reader, so the loop ends
    // for every input.
    while (!reader.atEnd()) {
        std::uint32_t tag;
        if (!reader.u32(tag))
            break;
        if (tag != AnimationTreeTag)
            continue; // other blocks carry no payload
        std::int32_t count;
        if (!reader.count(count))
            break;
        animations.reserve(animations.size() + reader.capacityFor(count, MinAnimationBytes));
        for (std::int32_t i = 0; i < count && reader.ok(); ++i) {
            Animation animation = readAnimation(reader);
            if (reader.ok())
                animations.push_back(std::move(animation));
        }
        // A block may stop after its root animations, with no folder count, when the bytes end
        // there. If the reader has failed instead, the tag read of the next pass breaks the loop.
        if (!reader.ok() || reader.atEnd())
            continue;
        if (!reader.count(count))
            break;
        folders.reserve(folders.size() + reader.capacityFor(count, MinFolderBytes));
        for (std::int32_t i = 0; i < count && reader.ok(); ++i) {
            Folder folder = readFolder(reader);
            if (reader.ok() || hasContent(folder))
                folders.push_back(std::move(folder));
        }
    }
    if (!reader.ok()) {
        // A read past the end does not advance the position, so this is the start of the value
        // that was cut; a negative count or length is reported just after its own bytes.
        damagedAt = reader.position();
        return false;
    }
    damaged = false;
    return true;
}

bool Atlas::load(PHYSFS_File* file) {
    std::vector<std::uint8_t> bytes;
    bool readOk = file != nullptr;
    // Read to the end in chunks: the length PhysicsFS reports may be unknown (-1).
    while (readOk) {
        std::uint8_t chunk[16384];
        const PHYSFS_sint64 got = PHYSFS_readBytes(file, chunk, sizeof(chunk));
        if (got < 0) {
            readOk = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short read means the end. A file of exactly 16384 bytes takes a second read, which
        // returns 0.
        if (static_cast<std::size_t>(got) < sizeof(chunk))
            break;
    }
    // Parsed even after a read error, so that records in the bytes already received are kept.
    const bool parsed = load(bytes.data(), bytes.size());
    // Set again here because bytes cut by a read error may still parse without a failure.
    damaged = !readOk || !parsed;
    return !damaged;
}

const Atlas::Animation* Atlas::getAnimation(const std::string& path) const {
    std::string head, rest;
    // A path without a slash searches the root animations alone; "Hero/Run/Fast" looks up Hero
    // here and leaves "Run/Fast" to the folder.
    if (!splitHead(path, head, rest))
        return findAnimation(animations, path);
    const Folder* folder = findFolder(folders, head);
    return folder ? folder->getAnimation(rest) : nullptr;
}

const Atlas::Animation* Atlas::Folder::getAnimation(const std::string& path) const {
    const Folder* folder = this;
    std::string current = path;
    std::string head, rest;
    // Walks down without recursion; each level logs its own miss, as a recursive walk would.
    while (splitHead(current, head, rest)) {
        const Folder* sub = findFolder(folder->subfolders, head);
        if (!sub) {
            Log::instance()->write("Error: Could not find animation folder %s\n",
                                   folder->name.c_str());
            return nullptr;
        }
        folder = sub;
        current = std::move(rest);
    }
    return findAnimation(folder->animations, current);
}

template <>
std::unique_ptr<Atlas> loadAsset<Atlas>(ContentManager& manager, const std::string& path,
                                        PHYSFS_File* file) {
    auto atlas = std::make_unique<Atlas>();
    // The atlas is returned even when damaged, so callers get an object with whatever could be
    // read.
    if (!atlas->load(file))
        Log::instance()->write("Error: Sprite atlas %s is damaged at byte %zu; "
                               "kept the complete records before it\n",
                               path.c_str(), atlas->damagedAt);
    if (!atlas->textureName.empty()) {
        atlas->texture = manager.get<gfx::Texture2D>("sprites/" + atlas->textureName, {}, false);
        if (gfx::Texture2D* sheet = atlas->texture.get())
            sheet->setFilter(GL_NEAREST, GL_NEAREST);
    }
    return atlas;
}

} // namespace qel
