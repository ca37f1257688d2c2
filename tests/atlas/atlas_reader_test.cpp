// The sprite atlas reader on hand-made files: flags, hitbox kinds, lookups, and damaged input that
// must neither crash, hang nor over-allocate, and must keep the records that were complete.
#include "engine/gfx/atlas.h"
#include "engine/log.h"
#include "tests/atlas/atlas_bytes.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qel::Atlas;
using qtest::AtlasBytes;

// Returns the atlas even when load() refuses the bytes, so the damage tests can look at the
// records that were kept. The flag is optional: tests that go straight to the records leave ok
// null.
Atlas read(const AtlasBytes& bytes, bool* ok = nullptr) {
    Atlas atlas;
    const bool loaded = atlas.load(bytes.data.data(), bytes.data.size());
    if (ok)
        *ok = loaded;
    return atlas;
}

// One root animation with the given flags and no frames.
AtlasBytes oneAnimation(std::uint8_t flags, std::int32_t fps = 10) {
    AtlasBytes b;
    // File start: the sheet name, the 32-bit header value, the tag that introduces root
    // animations, and how many of them follow.
    b.str("sheet.png").i32(7).tag(0xFFFF0002u).i32(1);
    b.str("A").i32(fps).u8(flags);
    // The follow-up name is present only when bit 0x04 is set. Writing it without the bit would
    // make the reader take its bytes for the frame count.
    if (flags & 0x04)
        b.str("Next");
    // No frames, and the file ends here without a folder count, which the reader accepts.
    b.i32(0);
    return b;
}

TEST(AtlasReader, FlagsGiveLoopModeAndFollowUp) {
    struct Case {
        std::uint8_t flags;
        bool loop;
        std::int32_t mode;
        const char* next;
    };
    // Bit 0x01 is the loop flag and 0x04 announces the follow-up name. Bit 0x02 gives mode 1 and
    // 0x08 gives mode 2. With both set, 0x02 wins: 0x0A is 0x08 + 0x02 and expects mode 1.
    const Case cases[] = {
        {0x00, false, 0, ""}, {0x05, true, 0, "Next"}, {0x0A, false, 1, ""},
        {0x08, false, 2, ""}, {0x0F, true, 1, "Next"}, {0x01, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        bool ok = false;
        const Atlas atlas = read(oneAnimation(c.flags), &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(atlas.animations.size(), 1u);
        EXPECT_EQ(atlas.animations[0].loop, c.loop);
        EXPECT_EQ(atlas.animations[0].mode, c.mode);
        EXPECT_EQ(atlas.animations[0].next, c.next);
    }
}

TEST(AtlasReader, FrameDurationIsOneOverFpsWithAFloor) {
    // 10 fps gives 1/10 = 0.1 s. 2000 fps would give 0.0005 s and is raised to 0.001. Zero and
    // negative rates land on the same floor, so a duration is never infinite or negative.
    const std::pair<std::int32_t, float> cases[] = {{10, 0.1f},   {1, 1.0f},      {0, 0.001f},
                                                    {-5, 0.001f}, {5000, 0.001f}, {2000, 0.001f}};
    for (const auto& [fps, expected] : cases) {
        SCOPED_TRACE(fps);
        const Atlas atlas = read(oneAnimation(0, fps));
        ASSERT_EQ(atlas.animations.size(), 1u);
        EXPECT_FLOAT_EQ(atlas.animations[0].frameDuration, expected);
    }
}

TEST(AtlasReader, KeepsHeaderSheetNameAndFrameFields) {
    AtlasBytes b;
    b.str("sheet.png").i32(-3).tag(0xFFFF0002u).i32(1);
    b.str("A").i32(10).u8(0).i32(1);
    // The file stores position and size, the reader keeps corners: x 5 + width 16 = 21 and y 6 +
    // height 24 = 30. Then come the two offsets, the extra byte and a hitbox count of zero.
    b.i32(5).i32(6).i32(16).i32(24).i32(8).i32(-2).u8(1).i32(0);
    const Atlas atlas = read(b);
    EXPECT_EQ(atlas.textureName, "sheet.png");
    EXPECT_EQ(atlas.header, -3);
    ASSERT_EQ(atlas.animations.size(), 1u);
    ASSERT_EQ(atlas.animations[0].frames.size(), 1u);
    const Atlas::Frame& f = atlas.animations[0].frames[0];
    EXPECT_EQ(std::vector<int>({f.x1, f.y1, f.x2, f.y2, f.offsetX, f.offsetY, f.extra}),
              std::vector<int>({5, 6, 21, 30, 8, -2, 1}));
}

TEST(AtlasReader, HitboxKindsReadTheirValuesAndNormalise) {
    AtlasBytes b;
    b.str("s.png").i32(0).tag(0xFFFF0002u).i32(1);
    b.str("A").i32(10).u8(0).i32(1);
    b.i32(0).i32(0).i32(8).i32(8).i32(0).i32(0).u8(0).i32(6);
    // The kind decides how many values follow the name: two for kind 0, four for 1 and 3, three
    // for 2. Slots that a kind doesn't fill are expected to be zero.
    b.str("P").i32(0).i32(3).i32(-4);
    // The corners are given in the wrong order, (10, 20) before (2, 4), and must come out as 2, 4,
    // 10, 20.
    b.str("R").i32(1).i32(10).i32(20).i32(2).i32(4);
    b.str("C").i32(2).i32(1).i32(2).i32(3);
    // Each axis is sorted by itself: x 9 and -9 swap, while y -1 and 1 are already in order,
    // giving -9, -1, 9, 1.
    b.str("S").i32(3).i32(9).i32(-1).i32(-9).i32(1);
    b.str("X").i32(7); // a kind without values
    // Shows that the reader is still in step after the unknown kind. Had it consumed values for
    // "X", this name and its numbers would come out shifted.
    b.str("After").i32(1).i32(0).i32(0).i32(1).i32(1);
    bool ok = false;
    const Atlas atlas = read(b, &ok);
    ASSERT_TRUE(ok);
    const auto& boxes = atlas.animations.at(0).frames.at(0).hitboxes;
    ASSERT_EQ(boxes.size(), 6u);
    struct Expect {
        const char* name;
        std::int32_t type;
        std::int32_t v[4];
    };
    const Expect expected[] = {{"P", 0, {3, -4, 0, 0}}, {"R", 1, {2, 4, 10, 20}},
                               {"C", 2, {1, 2, 3, 0}},  {"S", 3, {-9, -1, 9, 1}},
                               {"X", 7, {0, 0, 0, 0}},  {"After", 1, {0, 0, 1, 1}}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(boxes[i].name, expected[i].name);
        EXPECT_EQ(boxes[i].type, expected[i].type);
        EXPECT_EQ(std::vector<int>(boxes[i].values, boxes[i].values + 4),
                  std::vector<int>(expected[i].v, expected[i].v + 4));
    }
    const Atlas::Frame& frame = atlas.animations[0].frames[0];
    // A lookup needs both name and kind to match, and returns the address of the box inside the
    // frame's own list. "C" exists but is kind 2, so asking for it as a rectangle finds nothing.
    EXPECT_EQ(frame.findHitbox("R", Atlas::Hitbox::Rectangle), &boxes[1]);
    EXPECT_EQ(frame.findHitbox("C", Atlas::Hitbox::Rectangle), nullptr);
}

TEST(AtlasReader, LongHitboxNamesKeep31Bytes) {
    const std::string name(40, 'n');
    AtlasBytes b;
    b.str("s.png").i32(0).tag(0xFFFF0002u).i32(1);
    b.str("A").i32(10).u8(0).i32(1);
    b.i32(0).i32(0).i32(8).i32(8).i32(0).i32(0).u8(0).i32(1);
    b.str(name).i32(0).i32(1).i32(2);
    const Atlas atlas = read(b);
    const Atlas::Hitbox& box = atlas.animations.at(0).frames.at(0).hitboxes.at(0);
    // The length byte says 40. The name is cut to 31 bytes plus the terminator at index 31, yet
    // all 40 bytes must be consumed, or the values checked below would be read from the rest of
    // the name.
    EXPECT_EQ(std::string(box.name), name.substr(0, 31));
    EXPECT_EQ(box.name[31], '\0');
    EXPECT_EQ(box.values[1], 2);
}

TEST(AtlasReader, OtherTagsCarryNoPayloadAndTheFileMayEndAfterRootAnimations) {
    AtlasBytes b;
    // Two foreign tags stand before the one for root animations. Each is just its four bytes, so
    // the reader must go straight on to the next tag.
    b.str("s.png").i32(0).tag(0xFFFF0001u).tag(0x12345678u).tag(0xFFFF0002u).i32(1);
    b.str("A").i32(10).u8(0).i32(0);
    bool ok = false;
    const Atlas atlas = read(b, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(atlas.animations.size(), 1u);
    EXPECT_TRUE(atlas.folders.empty());
}

// Root animation "Top"; folder Hero {Idle; Sub {Run}}; folder Hero2 {Idle}.
AtlasBytes tree() {
    AtlasBytes b;
    b.str("s.png").i32(0).tag(0xFFFF0002u).i32(1);
    b.str("Top").i32(10).u8(0).i32(0);
    // The folder count follows the root animations. A folder is its name, its animation count and
    // animations, then its subfolder count and subfolders.
    b.i32(2);
    b.str("Hero").i32(1).str("Idle").i32(10).u8(0).i32(0);
    // The leading 1 is Hero's subfolder count. The two closing zeros are Run's frame count and
    // Sub's subfolder count.
    b.i32(1).str("Sub").i32(1).str("Run").i32(10).u8(0).i32(0).i32(0);
    b.str("Hero2").i32(1).str("Idle").i32(5).u8(0).i32(0).i32(0);
    return b;
}

class AtlasLookup : public ::testing::Test {
protected:
    void SetUp() override { atlas = read(tree()); }
    Atlas atlas;
};

TEST_F(AtlasLookup, FindsBySlashPathAndLogsOnlyMissingSubfolders) {
    struct Case {
        const char* path;
        bool found;
        const char* logged; // expected log text, or null for none
    };
    // The log line names the folder that was searched, not the one that is missing:
    // "Hero/Nope/Run" reports Hero. A missing top folder or a missing animation is silent, and
    // names are case-sensitive.
    const Case cases[] = {
        {"Top", true, nullptr},
        {"Hero/Idle", true, nullptr},
        {"Hero/Sub/Run", true, nullptr},
        {"Hero2/Idle", true, nullptr},
        {"Hero/Nope/Run", false, "Error: Could not find animation folder Hero\n"},
        {"Hero/Sub/Deeper/Run", false, "Error: Could not find animation folder Sub\n"},
        {"Nope/Idle", false, nullptr},
        {"Hero/Nope", false, nullptr},
        {"hero/Idle", false, nullptr},
        {"Idle", false, nullptr},
        {"", false, nullptr},
        {"Hero/", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The log is shared, so its length is noted before the lookup and only the lines added
        // since are compared.
        const std::size_t before = Log::instance()->lines().size();
        const Atlas::Animation* found = atlas.getAnimation(c.path);
        EXPECT_EQ(found != nullptr, c.found);
        if (found) {
            const std::string path = c.path;
            // For "Top" there is no slash: rfind gives npos, and npos + 1 wraps to 0, so the whole
            // path is the name.
            EXPECT_EQ(found->name, path.substr(path.rfind('/') + 1));
        }
        const auto lines = qtest::logLinesSince(before);
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.logged);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    // Folder names match whole: "Hero2" is not "Hero".
    EXPECT_FLOAT_EQ(atlas.getAnimation("Hero2/Idle")->frameDuration, 0.2f);
    // A folder resolves paths relative to itself and must reach the very same animation object,
    // not an equal one.
    EXPECT_EQ(atlas.folders[0].getAnimation("Sub/Run"), atlas.getAnimation("Hero/Sub/Run"));
}

TEST(AtlasDamage, NegativeStringLengthStopsAndKeepsWhatCameBefore) {
    AtlasBytes b;
    b.str("s.png").i32(0).tag(0xFFFF0002u).i32(3);
    b.str("A").i32(10).u8(0).i32(0);
    // Three animations are promised but only A is complete. The second starts with length byte
    // 0x90, which is -112 as a signed byte.
    b.u8(0x90).raw("garbage that must not be read as a name");
    bool ok = true;
    const Atlas atlas = read(b, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(atlas.animations.size(), 1u);
    EXPECT_EQ(atlas.animations[0].name, "A");
    EXPECT_GT(atlas.damagedAt, 0u);
}

TEST(AtlasDamage, HugeOrNegativeCountsNeitherAllocateNorLoop) {
    // Each count is read where a real file has one; the bytes after it cannot hold so many.
    struct Case {
        const char* what;
        AtlasBytes bytes;
    };
    std::vector<Case> cases;
    {
        AtlasBytes b;
        // Over two thousand million animations are promised and one is there. Reserving memory by
        // the count would ask for far too much.
        b.str("s.png").i32(0).tag(0xFFFF0002u).i32(0x7FFFFFFF).str("A").i32(1).u8(0).i32(0);
        cases.push_back({"root animations", b});
    }
    {
        AtlasBytes b;
        b.str("s.png").i32(0).tag(0xFFFF0002u).i32(1).str("A").i32(1).u8(0).i32(0x7FFFFFF0);
        cases.push_back({"frames", b});
    }
    {
        AtlasBytes b;
        b.str("s.png").i32(0).tag(0xFFFF0002u).i32(1).str("A").i32(1).u8(0).i32(1);
        b.i32(0).i32(0).i32(1).i32(1).i32(0).i32(0).u8(0).i32(0x7FFFFFFF);
        cases.push_back({"hitboxes", b});
    }
    {
        AtlasBytes b;
        b.str("s.png").i32(0).tag(0xFFFF0002u).i32(0).i32(0x7FFFFFFF).str("F").i32(0).i32(0);
        cases.push_back({"folders", b});
    }
    {
        AtlasBytes b;
        b.str("s.png").i32(0).tag(0xFFFF0002u).i32(-1);
        cases.push_back({"negative", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        // Only the result flag matters here. An allocation or a loop driven by the count would
        // show as a crash or a hang.
        read(c.bytes, &ok);
        EXPECT_FALSE(ok);
    }
}

TEST(AtlasDamage, DeeplyNestedFoldersStopAtADepthLimit) {
    AtlasBytes b;
    b.str("s.png").i32(0).tag(0xFFFF0002u).i32(0).i32(1);
    // Each level is ten bytes: the name "F", no animations, one subfolder. The nesting is 200000
    // deep, so a reader that calls itself for every level without a limit could exhaust the stack.
    for (int i = 0; i < 200000; ++i)
        b.str("F").i32(0).i32(1);
    bool ok = true;
    const Atlas atlas = read(b, &ok);
    EXPECT_FALSE(ok);
}

TEST(AtlasDamage, ACutFolderKeepsItsCompleteAnimations) {
    AtlasBytes b;
    b.str("s.png").i32(0).tag(0xFFFF0002u).i32(0).i32(1);
    b.str("Hero").i32(3);
    b.str("Idle").i32(10).u8(0).i32(0);
    b.str("Walk").i32(10).u8(0).i32(2); // promises two frames, has none
    bool ok = true;
    const Atlas atlas = read(b, &ok);
    EXPECT_FALSE(ok);
    // The folder survives although its third animation never comes. Idle was complete and stays
    // reachable by path, while Walk is dropped because its frames are missing.
    ASSERT_NE(atlas.getAnimation("Hero/Idle"), nullptr);
    EXPECT_EQ(atlas.getAnimation("Hero/Walk"), nullptr);
}

TEST(AtlasDamage, EmptyAndTinyFilesAreRefused) {
    // The name "s.png" takes six bytes with its length byte, so each size from 0 to 5 cuts the
    // file before the name is complete.
    for (std::size_t size = 0; size < 6; ++size) {
        AtlasBytes b;
        b.str("s.png").i32(0);
        b.data.resize(size);
        bool ok = true;
        const Atlas atlas = read(b, &ok);
        EXPECT_FALSE(ok) << size;
        EXPECT_TRUE(atlas.animations.empty());
    }
}

} // namespace
