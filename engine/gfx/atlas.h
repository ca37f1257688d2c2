// The sprite atlas: every sprite animation of the game in one tree of folders, animations, frames
// and named hitboxes, read from one binary file, with the sheet texture the frames cut from.
#pragma once

#include "engine/content.h"
#include "engine/gfx/byte_reader.h"
#include "engine/gfx/texcoords.h"
#include "engine/gfx/texture.h"

#include <physfs.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel {

class Atlas {
public:
    // A named shape of one frame, in frame pixels relative to the frame's drawn position.
    struct Hitbox {
        enum Type : std::int32_t { Point = 0, Rectangle = 1, Circle = 2, Segment = 3 };

        char name[32] = {}; // up to 31 bytes, always zero-terminated
        std::int32_t type = Point;
        // Point: x, y. Rectangle and segment: x1, y1, x2, y2 (x1 <= x2, y1 <= y2).
        // Circle: centre x, centre y, radius. Unused values are 0.
        std::int32_t values[4] = {};

        bool hasName(const char* other) const;
        // Copies at most 31 bytes of text into the zero-filled name.
        void setName(const std::string& text);
    };

    struct Frame {
        std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0; // source rectangle on the sheet
        std::int32_t offsetX = 0, offsetY = 0;       // draw offset
        std::uint8_t extra = 0;
        std::vector<Hitbox> hitboxes;

        // The first hitbox with this name and kind, or null.
        const Hitbox* findHitbox(const char* hitboxName, std::int32_t kind) const;
        // The frame's texture coordinates on a sheet of this size. Worked out on the first draw
        // (the sheet loads after the atlas) and again only if the sheet's size changes, so that a
        // sprite drawn every frame costs no division.
        const gfx::FrameTexcoords& texcoords(int sheetWidth, int sheetHeight) const;

        mutable gfx::FrameTexcoords cachedTexcoords;
        mutable std::int32_t cachedSheetWidth = 0;
        mutable std::int32_t cachedSheetHeight = 0;
    };

    struct Animation {
        std::string name;
        std::string next; // animation to play after this one; empty = none
        std::vector<Frame> frames;
        float frameDuration = 0.001f; // seconds per frame
        std::int32_t mode = 0;        // playback mode 0, 1 or 2
        bool loop = false;
    };

    struct Folder {
        std::string name;
        std::vector<Animation> animations;
        std::vector<Folder> subfolders;

        // "Sub/Anim" below this folder; null when missing (a missing subfolder is logged).
        const Animation* getAnimation(const std::string& path) const;
    };

    std::int32_t header = 0;
    std::string textureName; // sheet file name under "sprites/"
    ContentHandle<gfx::Texture2D> texture;
    std::vector<Animation> animations; // root animations
    std::vector<Folder> folders;

    // Reads the whole atlas from an open file. On a damaged file the complete records read so
    // far are kept; returns false (without logging) when the file was damaged or unreadable.
    bool load(PHYSFS_File* file);
    // The same from bytes in memory.
    bool load(const std::uint8_t* data, std::size_t size);

    // "Folder/Sub/Anim" or "Anim" (a root animation); null when missing.
    const Animation* getAnimation(const std::string& path) const;

    // Byte offset at which the last load found the file damaged; 0 after a clean load.
    std::size_t damagedAt = 0;
    // Whether the last load found the file damaged or could not read it.
    bool damaged = false;

    static Animation readAnimation(ByteReader& reader);
    static Folder readFolder(ByteReader& reader, int depth = 0);

    // The tag of the block that holds the animation tree.
    static constexpr std::uint32_t AnimationTreeTag = 0xFFFF0002u;
    // Folders nest at most this deep; deeper ones mark the file as damaged.
    static constexpr int MaxFolderDepth = 64;
};

// Reads the atlas file, then requests its sheet "sprites/<textureName>" with nearest filtering.
template <>
std::unique_ptr<Atlas> loadAsset<Atlas>(ContentManager& manager, const std::string& path,
                                        PHYSFS_File* file);

} // namespace qel
