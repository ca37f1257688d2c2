// Test support for the hero: a headless game object whose content manager holds only the
// generated sprite atlas (no sheet, shaders or pictures, so no GL context is needed), a play scene
// on a small collision grid of 16-px tiles, the hero in it, and target actors and shots whose
// frames carry exactly the boxes a test needs (added to the loaded atlas as folder "HeroTest").
#pragma once

#include "engine/audio.h"
#include "engine/file_io.h"
#include "engine/gfx/atlas.h"
#include "engine/input.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "game/settings.h"
#include "hero/player.h"
#include "hero/player_tuning.h"
#include "play/gameplay_scene.h"
#include "tests/support/fs_fixture.h"
#include "world/component.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace htest {

// The hero's record at its defaults: what the checks expect of him.
inline const PlayerTuning kTuning{};

constexpr double kStep = 1.0 / 60.0;
// The step on which a state that holds for `seconds` is left: the first past that time.
inline int stepsPast(double seconds) {
    return static_cast<int>(seconds / kStep) + 1;
}
constexpr float kTile = 16.0f;

// One box of a test frame.
struct Box {
    const char* name;
    std::int32_t type;
    std::int32_t a, b, c, d;
};

inline qel::Atlas::Animation makeAnimation(const std::string& name, const std::vector<Box>& boxes) {
    qel::Atlas::Animation animation;
    animation.name = name;
    animation.loop = true;
    animation.frameDuration = 10.0f; // long enough that no test step advances it
    qel::Atlas::Frame frame;
    frame.x2 = 8;
    frame.y2 = 8;
    for (const Box& box : boxes) {
        qel::Atlas::Hitbox hitbox;
        hitbox.setName(box.name);
        hitbox.type = box.type;
        hitbox.values[0] = box.a;
        hitbox.values[1] = box.b;
        hitbox.values[2] = box.c;
        hitbox.values[3] = box.d;
        frame.hitboxes.push_back(hitbox);
    }
    animation.frames.push_back(frame);
    return animation;
}

using Hitbox = qel::Atlas::Hitbox;

// A foe that records the hits it takes and answers them as told.
class TargetFoe : public Actor {
public:
    TargetFoe(float x, float y, std::string animation)
        : Actor(x, y), animation(std::move(animation)) {}

    void init() override {
        sprite =
            scene->addSprite(this, gameInstance->content.get<qel::Atlas>("sprites/sprites.atlas"),
                             static_cast<Actor*>(this), animation, 0);
    }
    void update(double dt) override { Actor::update(dt); }

    HurtResult hurt(Sprite* struck, const Hitbox& box, int kind, float hx, float hy) override {
        ++hurtCalls;
        lastSprite = struck;
        lastBox = box.name;
        lastKind = kind;
        lastX = hx;
        lastY = hy;
        return answer;
    }
    bool acceptHit(Sprite*, const Hitbox&) override {
        ++acceptCalls;
        return accepts;
    }

    std::string animation;
    Sprite* sprite = nullptr;
    HurtResult answer = HurtResult::Hurt;
    bool accepts = true;
    int hurtCalls = 0;
    int acceptCalls = 0;
    Sprite* lastSprite = nullptr;
    std::string lastBox;
    int lastKind = -1;
    float lastX = 0.0f;
    float lastY = 0.0f;
};

class HeroTest : public qtest::FsTest {
public:
    // Nothing of the content tree: only the atlas is mounted, by SetUp.
    std::string contentDir() const override { return ""; }

    void SetUp() override {
        qtest::FsTest::SetUp();
        mountAtlasOnly();
        savedSettings = *Settings::instance();
        qel::Input::instance().players[currentPlayer] = PlayerInput{};

        game = std::make_unique<QORVA>(1280, 720, false);
        atlas = game->content.get<qel::Atlas>("sprites/sprites.atlas");
        ASSERT_TRUE(atlas) << "the atlas did not load";
        addTestAnimations();

        play = std::make_unique<GameplayScene>(1, "hero-test");
        // The map file does not exist: the entry is there without a map, and the test puts one in.
        play->tilemap = game->content.get<Tilemap>("maps/hero-test.lua");
        ASSERT_NE(play->tilemap.entry(), nullptr);
        play->tilemap.entry()->content = std::make_unique<Tilemap>();
        setGrid({"."});
    }

    void TearDown() override {
        play.reset();
        atlas.release();
        game.reset();
        *Settings::instance() = savedSettings;
        qel::Input::instance().players[currentPlayer] = PlayerInput{};
        qtest::FsTest::TearDown();
    }

    // Rows of the "Collision" layer, one character per 16-px cell: '.' 0, '#' 1, '3' to '9' that
    // type, 'a' 11, 'b' 12, 'c' 13, 'e' 14, 'f' 15, 'g' 16.
    void setGrid(const std::vector<std::string>& rows) {
        Tilemap& map = *play->tilemap.entry()->content;
        map.tilewidth = static_cast<std::int32_t>(kTile);
        map.tileheight = static_cast<std::int32_t>(kTile);
        map.height = static_cast<std::int32_t>(rows.size());
        map.width = static_cast<std::int32_t>(rows.empty() ? 0 : rows[0].size());
        map.tilesets.clear();
        Tilemap::Tileset tiles;
        tiles.firstgid = 1;
        map.tilesets.push_back(std::move(tiles));
        Tilemap::Layer layer;
        layer.name = "Collision";
        layer.width = map.width;
        layer.height = map.height;
        for (const std::string& row : rows)
            for (char c : row)
                layer.gids.push_back(static_cast<std::uint32_t>(typeOf(c) + 1));
        map.layers.erase("Collision");
        map.layers.emplace("Collision", std::move(layer));
    }

    static int typeOf(char c) {
        if (c >= '3' && c <= '9')
            return c - '0';
        switch (c) {
        case '#':
            return 1;
        case 'a':
            return 11;
        case 'b':
            return 12;
        case 'c':
            return 13;
        case 'e':
            return 14;
        case 'f':
            return 15;
        case 'g':
            return 16;
        default:
            return 0;
        }
    }

    // The hero at (x, y) in the play scene, loaded, with no state yet (so the state functions do
    // not run until a test gives it one); on the shipped record unless given one.
    Player* makePlayer(float px, float py, int skin = 0, int spawnMode = 0,
                       const PlayerTuning& record = kTuning) {
        Tilemap::MapObject spawn;
        spawn.x = static_cast<std::int32_t>(px);
        spawn.y = static_cast<std::int32_t>(py);
        auto hero = std::make_unique<Player>(spawn, skin, spawnMode, record);
        Player* raw = hero.get();
        raw->scene = play.get();
        raw->init();
        play->add(std::move(hero));
        play->player = raw;
        // The position may be fractional.
        raw->x = px;
        raw->y = py;
        return raw;
    }

    TargetFoe* makeFoe(float fx, float fy, const std::string& animation) {
        return play->spawn<TargetFoe>(fx, fy, animation);
    }

    // A foe shot: a sprite without an owner entity, at a world point.
    Sprite* makeShot(float sx, float sy, const std::string& animation) {
        Sprite* shot = play->addSprite(nullptr, atlas, static_cast<Transform*>(nullptr), animation);
        shot->x = sx;
        shot->y = sy;
        return shot;
    }

    // Shows a test animation on the hero and refreshes its body box as a new frame would.
    void showOnHero(Player& hero, const std::string& animation) {
        hero.sprite->play(animation, 0.0);
        hero.sprite->frameAdvanced = true;
        hero.refreshHitRect();
    }

    void press(InputAction action) {
        PlayerInput& input = qel::Input::instance().players[currentPlayer];
        input.current |= actionMask(action);
    }

    // The game's audio system on SDL's dummy driver with the generated sounds mounted; call before
    // makePlayer so that the hero gets its engine and swing sound instances.
    void enableAudio() {
        const std::string dir = std::string(QORVA_CONTENT_DIR) + "/audio";
        ASSERT_NE(PHYSFS_mount(dir.c_str(), "audio", 1), 0);
        game->audio = std::make_unique<AudioSystem>();
        ASSERT_TRUE(game->audio->init());
    }

    std::size_t particleCount() const { return play->particles.particles.size(); }

    // Public, so that tables of set-up functions can reach them.
    std::unique_ptr<QORVA> game;
    qel::ContentHandle<qel::Atlas> atlas;
    std::unique_ptr<GameplayScene> play;
    Settings savedSettings;

private:
    void mountAtlasOnly() {
        const std::string archive = std::string(QORVA_CONTENT_DIR) + "/sprites.epk";
        ASSERT_NE(PHYSFS_mount(archive.c_str(), "sprites", 0), 0);
        auto bytes = qel::readFile("sprites/sprites.atlas");
        ASSERT_NE(PHYSFS_unmount(archive.c_str()), 0);
        ASSERT_TRUE(bytes.has_value()) << "the generated atlas is missing";
        const std::filesystem::path dir = dataHome / "atlas-only";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "sprites.atlas", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()),
                   static_cast<std::streamsize>(bytes->size()));
        ASSERT_NE(PHYSFS_mount(dir.c_str(), "sprites", 0), 0);
    }

    // Frames with exactly the boxes the tests need; added before any sprite looks animations up.
    void addTestAnimations() {
        const std::int32_t P = Hitbox::Point, R = Hitbox::Rectangle, C = Hitbox::Circle,
                           S = Hitbox::Segment;
        qel::Atlas::Folder folder;
        folder.name = "HeroTest";
        folder.animations = {
            makeAnimation("Hurt", {{"EnemyHurt", R, -8, -16, 8, 0}}),
            makeAnimation("Stun", {{"EnemyStun", R, -8, -16, 8, 0}}),
            makeAnimation("Knock", {{"EnemyKnockback", R, -8, -16, 8, 0}}),
            makeAnimation("SegmentHurt", {{"EnemyHurt", S, -20, -10, 20, -10}}),
            makeAnimation("PickupBox", {{"Pickup", R, -8, -16, 8, 0}}),
            makeAnimation("Target", {{"EnemyHit", R, -8, -16, 8, 0}}),
            makeAnimation("TwoTargets",
                          {{"EnemyHit", R, -8, -16, 8, 0}, {"EnemyBlock", R, -8, -16, 8, 0}}),
            makeAnimation("PointTarget", {{"EnemyHit", P, 0, -8, 0, 0}}),
            makeAnimation("CircleTarget", {{"EnemyBlock", C, 0, -8, 6, 0}}),
            makeAnimation("Body", {{"PlayerHit", R, -6, -34, 6, 0}}),
            // A swing: the attack box covers x + 6 .. x + 30, y - 32 .. y - 14.
            makeAnimation("Swing", {{"PlayerHit", R, -6, -34, 6, 0}, {"Hurt", R, 6, -32, 30, -14}}),
            // Only the first attack box strikes; the second would reach a foe at the hero's feet.
            makeAnimation("SwingTwice", {{"PlayerHit", R, -6, -34, 6, 0},
                                         {"Hurt", R, 100, -32, 120, -14},
                                         {"Hurt", R, -4, -32, 4, -14}}),
            makeAnimation("Muzzle", {{"PlayerHit", R, -6, -34, 6, 0},
                                     {"MuzzleSmokeRight", P, 18, -23, 0, 0}}),
            makeAnimation("NoBody", {}),
        };
        atlas->folders.push_back(std::move(folder));
    }
};

} // namespace htest
