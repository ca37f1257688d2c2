// The generated sprite atlas and pixel font, read back through PhysicsFS by the game's own
// readers: the representative animations, Left derived from Right, every text character covered,
// and damaged copies of the real files.
#include "engine/file_io.h"
#include "engine/gfx/atlas.h"
#include "engine/gfx/font.h"
#include "tests/atlas/atlas_sheet.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>
#include <physfs.h>
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace {

using qel::Atlas;
using qel::Font;

bool sameHitbox(const Atlas::Hitbox& a, const Atlas::Hitbox& b) {
    return std::memcmp(a.name, b.name, sizeof(a.name)) == 0 && a.type == b.type &&
           std::equal(a.values, a.values + 4, b.values);
}

bool sameFrame(const Atlas::Frame& a, const Atlas::Frame& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.offsetX == b.offsetX &&
           a.offsetY == b.offsetY && a.extra == b.extra &&
           std::equal(a.hitboxes.begin(), a.hitboxes.end(), b.hitboxes.begin(), b.hitboxes.end(),
                      sameHitbox);
}

bool sameAnimation(const Atlas::Animation& a, const Atlas::Animation& b) {
    return a.name == b.name && a.next == b.next && a.frameDuration == b.frameDuration &&
           a.mode == b.mode && a.loop == b.loop &&
           std::equal(a.frames.begin(), a.frames.end(), b.frames.begin(), b.frames.end(),
                      sameFrame);
}

using atlastest::flatten;

std::map<std::string, const Atlas::Animation*> flatten(const Atlas& atlas) {
    std::map<std::string, const Atlas::Animation*> out;
    for (const Atlas::Animation& a : atlas.animations)
        out[a.name] = &a;
    for (const Atlas::Folder& folder : atlas.folders)
        flatten("", folder, out);
    return out;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class GeneratedContent : public qtest::FsTest {
protected:
    std::vector<unsigned char> bytes(const std::string& path) {
        auto data = qel::readFile(path);
        EXPECT_TRUE(data.has_value()) << path;
        return data ? *data : std::vector<unsigned char>();
    }

    // Width and height of a PNG of the content tree; (0, 0) when it does not decode.
    std::pair<int, int> pngSize(const std::string& path) {
        const auto data = bytes(path);
        int w = 0, h = 0, n = 0;
        if (data.empty() ||
            !stbi_info_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &n))
            return {0, 0};
        return {w, h};
    }

    Atlas loadAtlas() {
        Atlas atlas;
        PHYSFS_File* file = PHYSFS_openRead("sprites/sprites.atlas");
        EXPECT_NE(file, nullptr);
        EXPECT_TRUE(atlas.load(file));
        if (file)
            PHYSFS_close(file);
        return atlas;
    }

    Font loadFont(const std::string& path) {
        Font font;
        PHYSFS_File* file = PHYSFS_openRead(path.c_str());
        EXPECT_NE(file, nullptr) << path;
        loaded = file && font.load(path, file);
        if (file)
            PHYSFS_close(file);
        font.sortGlyphs();
        return font;
    }

    bool loaded = false;
};

TEST_F(GeneratedContent, AtlasHoldsTheRepresentativeAnimationsOnItsSheet) {
    const Atlas atlas = loadAtlas();
    EXPECT_EQ(atlas.textureName, "sprites.png");
    const auto [sheetW, sheetH] = pngSize("sprites/" + atlas.textureName);
    ASSERT_GT(sheetW, 0);

    struct Case {
        std::string path;
        std::vector<std::pair<std::string, std::int32_t>> boxes; // name, kind of the first frame
    };
    std::vector<Case> cases;
    for (const char* skin : {"Modern", "Classic", "Western"})
        for (const char* side : {"Right", "Left"}) {
            const std::string base = std::string("Zarnok/") + skin;
            cases.push_back({base + "/Bat/" + side + "/Idle", {{"PlayerHit", 1}}});
            cases.push_back({base + "/Gun/" + side + "/Idle", {{"PlayerHit", 1}}});
            cases.push_back({base + "/Bike/" + side + "/Ride", {{"PlayerHit", 1}}});
            cases.push_back({base + "/Gun/" + side + "/Shoot",
                             {{"PlayerHit", 1}, {std::string("MuzzleSmoke") + side, 0}}});
        }
    cases.push_back({"Runner/Right/Run", {{"EnemyHit", 1}, {"EnemyHurt", 1}}});
    cases.push_back({"Runner/Left/Run", {{"EnemyHit", 1}, {"EnemyHurt", 1}}});
    cases.push_back({"Mine/Idle", {{"EnemyHit", 1}, {"EnemyHurt", 2}}});
    cases.push_back({"TeslaCoil/Zap", {{"EnemyImmune", 1}, {"EnemyHurt", 3}}});
    cases.push_back({"Dog/Right/Sit", {{"ThePetZone", 1}}});
    cases.push_back({"Pickups/Health", {{"Pickup", 1}}});
    cases.push_back({"Bullets/Player", {}});
    cases.push_back({"Particles/Smoke", {}});
    cases.push_back({"Particles/HitSpark", {}});
    cases.push_back({"Particles/Splash", {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Atlas::Animation* a = atlas.getAnimation(c.path);
        ASSERT_NE(a, nullptr);
        ASSERT_FALSE(a->frames.empty());
        for (const auto& [name, kind] : c.boxes)
            EXPECT_NE(a->frames[0].findHitbox(name.c_str(), kind), nullptr) << name;
    }

    // Every frame is a non-empty rectangle inside the sheet.
    for (const auto& [path, animation] : flatten(atlas))
        for (const Atlas::Frame& f : animation->frames) {
            SCOPED_TRACE(path);
            EXPECT_TRUE(0 <= f.x1 && f.x1 < f.x2 && f.x2 <= sheetW);
            EXPECT_TRUE(0 <= f.y1 && f.y1 < f.y2 && f.y2 <= sheetH);
        }
}

// Screen pictures are drawn at fixed places next to text; their sizes must leave that text free.
TEST_F(GeneratedContent, ScreenPicturesLeaveTheTextBesideThemFree) {
    // The subtitle's top edge is at y 102; the stage list's up arrow and the first menu line begin
    // at y 110. On the recap it starts at x 200, and the time column can reach left to x 262.
    const auto [subtitleW, subtitleH] = pngSize("images/subtitle.png");
    EXPECT_LE(subtitleH, 8);
    EXPECT_LE(subtitleW, 60);

    // The tutorial panel slides down to y 0 over the HUD, whose health, gun and clock lines end at
    // y 34: above its own text line it must be see-through.
    const auto data = bytes("images/tutbg.png");
    int w = 0, h = 0, n = 0;
    unsigned char* rgba =
        stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &n, 4);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(w, 400);
    int covering = 0, behindText = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char alpha = rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3];
            if (y <= 34)
                covering += alpha != 0;
            else if (y >= 37 && y <= 44)
                behindText += alpha != 0;
        }
    stbi_image_free(rgba);
    EXPECT_EQ(covering, 0);
    EXPECT_EQ(behindText, 8 * w); // the text line itself stays on a backing

    // The recap draws the logo behind four rows of its table: at most a third of it may be ink.
    const auto logo = bytes("images/logo2.png");
    rgba = stbi_load_from_memory(logo.data(), static_cast<int>(logo.size()), &w, &h, &n, 4);
    ASSERT_NE(rgba, nullptr);
    int opaque = 0;
    for (int i = 0; i < w * h; ++i)
        opaque += rgba[static_cast<std::size_t>(i) * 4 + 3] != 0;
    stbi_image_free(rgba);
    EXPECT_LE(opaque * 3, w * h) << opaque << " of " << w * h << " pixels opaque";
}

// The pause picture lies over the paused stage with its HUD. Its top band hides the HUD rows
// whole (a frame cutting "GUN:" to "UN:" reads as a fault) and the tutorial banner under them
// whole (a band through its line of text reads as a fault too), and a backing lies behind the
// menu lines, which stand from x 140 in three or four rows about y 112, whatever stage lies below.
// Between the band and the backing, and below the backing, the stage shows: the picture carries
// no word, as the menu draws its own title on the band, and no row of squares, which would read
// as an empty health bar.
TEST_F(GeneratedContent, PausePictureHidesTheHudAndBacksTheMenuLines) {
    const auto data = bytes("images/pause.png");
    int w = 0, h = 0, n = 0;
    unsigned char* rgba =
        stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &n, 4);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 224);
    struct Area {
        const char* what;
        int x1, y1, x2, y2; // inclusive
    };
    const Area covered[] = {
        {"HUD rows and the clock", 0, 0, 399, 36},
        {"the tutorial banner", 0, 35, 399, 49},
        {"menu lines, the longest translated one included", 136, 82, 262, 140},
    };
    const auto openPixels = [&](const Area& a) {
        int open = 0;
        for (int y = a.y1; y <= std::min(a.y2, h - 1); ++y)
            for (int x = a.x1; x <= std::min(a.x2, w - 1); ++x)
                open += rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] == 0;
        return open;
    };
    for (const Area& a : covered) {
        SCOPED_TRACE(a.what);
        EXPECT_EQ(openPixels(a), 0);
    }
    const Area open[] = {
        {"between the band and the backing", 24, 50, 375, 77},
        {"below the backing", 24, 144, 375, 207},
    };
    for (const Area& a : open) {
        SCOPED_TRACE(a.what);
        EXPECT_EQ(openPixels(a), (a.x2 - a.x1 + 1) * (a.y2 - a.y1 + 1));
    }
    stbi_image_free(rgba);
}

TEST_F(GeneratedContent, LeftAnimationsMirrorTheirRightOnes) {
    const Atlas atlas = loadAtlas();
    const auto all = flatten(atlas);
    int pairs = 0;
    for (const auto& [path, right] : all) {
        if (path.find("/Right/") == std::string::npos)
            continue;
        SCOPED_TRACE(path);
        const auto it = all.find(replaceAll(path, "/Right/", "/Left/"));
        ASSERT_NE(it, all.end());
        const Atlas::Animation& left = *it->second;
        ++pairs;
        EXPECT_EQ(left.frameDuration, right->frameDuration);
        EXPECT_EQ(left.loop, right->loop);
        EXPECT_EQ(left.mode, right->mode);
        ASSERT_EQ(left.frames.size(), right->frames.size());
        for (std::size_t i = 0; i < left.frames.size(); ++i) {
            const Atlas::Frame& r = right->frames[i];
            const Atlas::Frame& l = left.frames[i];
            // The same picture shown flipped; the batch mirrors the pivot with the flip.
            EXPECT_EQ(std::vector<int>({l.x1, l.y1, l.x2, l.y2, l.offsetX, l.offsetY}),
                      std::vector<int>({r.x1, r.y1, r.x2, r.y2, r.offsetX, r.offsetY}));
            EXPECT_EQ(l.extra, r.extra ^ 1);
            ASSERT_EQ(l.hitboxes.size(), r.hitboxes.size());
            for (std::size_t k = 0; k < l.hitboxes.size(); ++k) {
                const Atlas::Hitbox& rb = r.hitboxes[k];
                const Atlas::Hitbox& lb = l.hitboxes[k];
                EXPECT_EQ(std::string(lb.name), replaceAll(rb.name, "Right", "Left"));
                ASSERT_EQ(lb.type, rb.type);
                const int* v = rb.values;
                std::vector<int> mirrored;
                switch (rb.type) {
                case 1:
                    mirrored = {-v[2], v[1], -v[0], v[3]};
                    break;
                case 3: // a segment normalised like a rectangle: its x span mirrors
                    mirrored = {-v[2], v[1], -v[0], v[3]};
                    break;
                default:
                    mirrored = {-v[0], v[1], v[2], v[3]};
                }
                EXPECT_EQ(std::vector<int>(lb.values, lb.values + 4), mirrored) << lb.name;
            }
        }
    }
    EXPECT_GE(pairs, 20);
}

// Where each record of an atlas file starts and ends, walked independently of the reader: the
// offsets a cut is most likely to mishandle, by kind of record, and where each animation's record
// ends, in file order.
struct AtlasLayout {
    enum Kind { Header, Animation, Frame, Hitbox, Folder, KindCount };
    std::vector<std::size_t> boundaries[KindCount];
    std::vector<std::size_t> animationEnds;

    explicit AtlasLayout(const std::vector<unsigned char>& bytes) : data(bytes) {}

    void walk() {
        std::string texture;
        ASSERT_TRUE(text(texture) && skip(4));
        while (at < data.size()) {
            std::uint32_t tag = 0;
            ASSERT_TRUE(u32(tag));
            mark(Header);
            if (tag != Atlas::AnimationTreeTag)
                continue;
            std::int32_t count = 0;
            ASSERT_TRUE(i32(count));
            for (std::int32_t i = 0; i < count; ++i)
                ASSERT_NO_FATAL_FAILURE(animation());
            if (at == data.size())
                break;
            ASSERT_TRUE(i32(count));
            mark(Header);
            for (std::int32_t i = 0; i < count; ++i)
                ASSERT_NO_FATAL_FAILURE(folder());
        }
    }

private:
    const std::vector<unsigned char>& data;
    std::size_t at = 0;

    void mark(Kind kind) { boundaries[kind].push_back(at); }
    bool skip(std::size_t n) {
        if (data.size() - at < n)
            return false;
        at += n;
        return true;
    }
    bool u32(std::uint32_t& out) {
        if (data.size() - at < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i)
            out |= static_cast<std::uint32_t>(data[at + static_cast<std::size_t>(i)]) << (8 * i);
        at += 4;
        return true;
    }
    bool i32(std::int32_t& out) {
        std::uint32_t u = 0;
        const bool read = u32(u);
        out = static_cast<std::int32_t>(u);
        return read && out >= 0;
    }
    bool text(std::string& out) {
        if (at >= data.size() || static_cast<signed char>(data[at]) < 0)
            return false;
        const std::size_t n = data[at++];
        if (data.size() - at < n)
            return false;
        out.assign(reinterpret_cast<const char*>(data.data() + at), n);
        at += n;
        return true;
    }

    void hitbox() {
        std::string name;
        std::int32_t type = 0;
        ASSERT_TRUE(text(name) && i32(type));
        std::size_t values = 0;
        if (type == Atlas::Hitbox::Point)
            values = 2;
        else if (type == Atlas::Hitbox::Circle)
            values = 3;
        else if (type == Atlas::Hitbox::Rectangle || type == Atlas::Hitbox::Segment)
            values = 4;
        ASSERT_TRUE(skip(4 * values));
        mark(Hitbox);
    }
    void frame() {
        std::int32_t count = 0;
        ASSERT_TRUE(skip(6 * 4 + 1) && i32(count));
        mark(Frame);
        for (std::int32_t i = 0; i < count; ++i)
            ASSERT_NO_FATAL_FAILURE(hitbox());
    }
    void animation() {
        mark(Animation);
        std::string name, next;
        std::int32_t count = 0;
        ASSERT_TRUE(text(name) && skip(4) && at < data.size());
        const bool hasNext = (data[at++] & 0x04) != 0;
        ASSERT_TRUE((!hasNext || text(next)) && i32(count));
        mark(Animation);
        for (std::int32_t i = 0; i < count; ++i)
            ASSERT_NO_FATAL_FAILURE(frame());
        animationEnds.push_back(at);
    }
    void folder() {
        mark(Folder);
        std::string name;
        std::int32_t count = 0;
        ASSERT_TRUE(text(name) && i32(count));
        mark(Folder);
        for (std::int32_t i = 0; i < count; ++i)
            ASSERT_NO_FATAL_FAILURE(animation());
        ASSERT_TRUE(i32(count));
        mark(Folder);
        for (std::int32_t i = 0; i < count; ++i)
            ASSERT_NO_FATAL_FAILURE(folder());
    }
};

// Walks a cut atlas's folders beside the full one's, in file order, and lists for each animation
// kept the full file's animation at its place; false at the first kept one that differs from it.
bool matchInPlace(const std::vector<Atlas::Animation>& kept,
                  const std::vector<Atlas::Animation>& full,
                  std::vector<const Atlas::Animation*>& out) {
    if (kept.size() > full.size())
        return false;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!sameAnimation(kept[i], full[i]))
            return false;
        out.push_back(&full[i]);
    }
    return true;
}

bool matchInPlace(const std::vector<Atlas::Folder>& kept, const std::vector<Atlas::Folder>& full,
                  std::vector<const Atlas::Animation*>& out) {
    if (kept.size() > full.size())
        return false;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].name != full[i].name ||
            !matchInPlace(kept[i].animations, full[i].animations, out) ||
            !matchInPlace(kept[i].subfolders, full[i].subfolders, out))
            return false;
    return true;
}

bool matchInPlace(const Atlas& kept, const Atlas& full, std::vector<const Atlas::Animation*>& out) {
    out.clear();
    return matchInPlace(kept.animations, full.animations, out) &&
           matchInPlace(kept.folders, full.folders, out);
}

// A cut atlas keeps exactly the animations whose records it holds whole, each the same as the
// full file's, in its place. Each load reads the whole cut, so the cuts are chosen to take every
// path of the reader without growing with the file: every byte of the header and first records
// and of the closing counts at the end, the boundaries of a sample of the records of each kind,
// with a byte either side, and a seeded sample of other places.
TEST_F(GeneratedContent, TruncatedAtlasKeepsOnlyCompleteIdenticalAnimations) {
    const auto data = bytes("sprites/sprites.atlas");
    const Atlas full = loadAtlas();
    std::vector<const Atlas::Animation*> inFileOrder;
    ASSERT_TRUE(matchInPlace(full, full, inFileOrder));
    AtlasLayout layout(data);
    ASSERT_NO_FATAL_FAILURE(layout.walk());
    ASSERT_EQ(layout.animationEnds.size(), inFileOrder.size());

    std::set<std::size_t> cuts;
    for (std::size_t size = 0; size < 1024 && size < data.size(); ++size) {
        cuts.insert(size);
        cuts.insert(data.size() - 1 - size);
    }
    // About a hundred boundaries of each kind of record, spread over the file.
    for (const auto& boundaries : layout.boundaries) {
        const std::size_t stride = std::max<std::size_t>(1, boundaries.size() / 100);
        for (std::size_t i = 0; i < boundaries.size(); i += stride)
            for (std::size_t b = boundaries[i], size = b < 1 ? 0 : b - 1;
                 size <= b + 1 && size < data.size(); ++size)
                cuts.insert(size);
    }
    std::mt19937 random(2024);
    for (int i = 0; i < 400; ++i)
        cuts.insert(random() % data.size());

    std::size_t whole = 0; // animations whose record ends within the cut
    std::vector<const Atlas::Animation*> kept;
    for (const std::size_t size : cuts) {
        while (whole < layout.animationEnds.size() && layout.animationEnds[whole] <= size)
            ++whole;
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
        std::copy(data.begin(), data.begin() + static_cast<long>(size), copy.get());
        Atlas atlas;
        atlas.load(copy.get(), size);
        ASSERT_TRUE(matchInPlace(atlas, full, kept)) << size;
        ASSERT_EQ(kept.size(), whole) << size;
        ASSERT_TRUE(std::equal(kept.begin(), kept.end(), inFileOrder.begin())) << size;
    }
    // Cut inside the last folder's closing subfolder count, every animation is already whole.
    Atlas nearlyAll;
    nearlyAll.load(data.data(), data.size() - 1);
    EXPECT_EQ(flatten(nearlyAll).size(), inFileOrder.size());
}

TEST_F(GeneratedContent, CorruptedAtlasAndFontBytesAreSurvived) {
    std::mt19937 random(1234);
    const std::uint8_t nasty[] = {0x00, 0x7F, 0x80, 0xFF, 0x01};
    for (const char* path : {"sprites/sprites.atlas", "font/jackey.fnt"}) {
        SCOPED_TRACE(path);
        const auto data = bytes(path);
        ASSERT_FALSE(data.empty());
        for (int round = 0; round < 400; ++round) {
            std::vector<std::uint8_t> copy(data.begin(), data.end());
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int k = 0; k < changes; ++k)
                copy[random() % copy.size()] = nasty[random() % sizeof(nasty)];
            if (std::string(path).find("atlas") != std::string::npos) {
                Atlas atlas;
                atlas.load(copy.data(), copy.size());
            } else {
                Font font;
                font.loadBMFont(copy.data(), copy.size());
                font.sortGlyphs();
                font.measureString("ABC", 3);
            }
        }
    }
}

TEST_F(GeneratedContent, FontCoversEveryTextCharacterOnItsPage) {
    const Font font = loadFont("font/jackey.fnt");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(font.pages.size(), 1u);
    const auto [pageW, pageH] = pngSize("font/" + font.pages[0].fileName);
    ASSERT_GT(pageW, 0);
    EXPECT_GT(font.lineHeight, 0);
    EXPECT_LT(font.base, font.lineHeight);
    for (const Font::Glyph& g : font.glyphs) {
        SCOPED_TRACE(g.id);
        EXPECT_LE(g.x1, g.x2);
        EXPECT_LE(g.y1, g.y2);
        EXPECT_LE(g.x2, pageW);
        EXPECT_LE(g.y2, pageH);
        EXPECT_EQ(g.page, 0);
        EXPECT_GT(g.xadvance, 0);
    }
    // The fallback the game copies, printable ASCII and the Latin-1 letters and signs.
    ASSERT_NE(font.getGlyph('?'), nullptr);
    EXPECT_GT(font.getGlyph('?')->x2, font.getGlyph('?')->x1);
    for (std::uint32_t cp = 0x20; cp <= 0xFF; ++cp) {
        if (cp >= 0x7F && cp < 0xA0)
            continue;
        EXPECT_NE(font.getGlyph(cp), nullptr) << std::hex << cp;
    }

    // Every character of the generated text table, in every language.
    const auto table = bytes("L10N - QORVA.csv");
    ASSERT_FALSE(table.empty());
    std::uint32_t state = qel::Utf8Accept, cp = 0;
    std::map<std::uint32_t, int> missing;
    for (unsigned char byte : table) {
        ASSERT_NE(qel::utf8Decode(state, cp, byte), qel::Utf8Reject);
        if (state == qel::Utf8Accept && cp != '\r' && cp != '\n' && !font.getGlyph(cp))
            ++missing[cp];
    }
    for (const auto& [code, count] : missing)
        ADD_FAILURE() << "no glyph for U+" << std::hex << code << " (" << std::dec << count
                      << " uses)";
}

TEST_F(GeneratedContent, FontReaderIsChosenByTheFileNotItsExtension) {
    // A bitmap font under a TrueType name, in either case, is still read as the bitmap font.
    const auto data = bytes("font/jackey.fnt");
    for (const char* name : {"copy.TTF", "copy.ttf"}) {
        putFile(name, std::vector<unsigned char>(data.begin(), data.end()));
        const Font font = loadFont(name);
        EXPECT_TRUE(loaded) << name;
        EXPECT_FALSE(font.glyphs.empty()) << name;
    }
}

TEST_F(GeneratedContent, TruncatedFontKeepsWholeBlocks) {
    const auto data = bytes("font/jackey.fnt");
    const Font full = loadFont("font/jackey.fnt");
    for (std::size_t size = 0; size < data.size(); ++size) {
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
        std::copy(data.begin(), data.begin() + static_cast<long>(size), copy.get());
        Font font;
        font.loadBMFont(copy.get(), size);
        // The glyph block is the last one: it is either whole or absent.
        ASSERT_TRUE(font.glyphs.empty()) << size;
    }
    EXPECT_FALSE(full.glyphs.empty());
}

// A TrueType font baked on the CPU; uses a font of the system when one is installed.
TEST(TrueTypeBake, PacksThreeRangesWithoutTheirLastCodePoints) {
    const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
    std::string path;
    for (const char* c : candidates)
        if (std::filesystem::exists(c))
            path = c;
    if (path.empty())
        GTEST_SKIP() << "no TrueType font installed";
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    Font font;
    std::vector<std::uint8_t> coverage;
    ASSERT_TRUE(font.bakeTrueType(data.data(), data.size(), coverage));
    font.sortGlyphs();
    EXPECT_EQ(font.glyphs.size(), 283u);
    EXPECT_EQ(coverage.size(), 512u * 512u);
    EXPECT_GT(font.base, 20);
    EXPECT_LT(font.base, 40);
    for (std::uint32_t cp : {0x20u, 0x7Du, 0x3041u, 0x309Eu, 0x30A0u, 0x30FEu})
        EXPECT_NE(font.getGlyph(cp), nullptr) << std::hex << cp;
    for (std::uint32_t cp : {0x1Fu, 0x7Eu, 0x3040u, 0x309Fu, 0x30FFu})
        EXPECT_EQ(font.getGlyph(cp), nullptr) << std::hex << cp;
    // The tilde measures as the empty fallback glyph.
    EXPECT_EQ(font.measureString("~", 1).width, 0);
    // Rows are mirrored: the top edge lies above the bottom edge in bottom-up texture space.
    const Font::Glyph* a = font.getGlyph('A');
    EXPECT_LT(a->x1, a->x2);
    EXPECT_GT(a->y1, a->y2);
    // Coverage is where the glyph says: its box holds ink.
    int ink = 0;
    for (int y = 512 - a->y1; y < 512 - a->y2; ++y)
        for (int x = a->x1; x < a->x2; ++x)
            ink += coverage[static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)] > 0;
    EXPECT_GT(ink, 10);
}

} // namespace
