// Test support for the play scene: a game object with a GL context, the generated content, an
// audio system without a device, the text table, the font and a fresh run; small stage maps
// written as map-editor Lua text into the write directory; a registered probe factory.
#pragma once

#include "engine/audio.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/input.h"
#include "engine/log.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "game/settings.h"
#include "hero/player.h"
#include "play/gameplay_scene.h"
#include "tests/support/fakes.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/restore.h"
#include "tests/world/world_support.h"
#include "world/entity_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ptest {

constexpr double kStep = 1.0 / 60.0;

// One object of a Lua map: properties are written as given (Lua values: 1, true, "text").
struct MapObjectText {
    std::string name;
    std::string type;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::pair<std::string, std::string>> properties;
};

inline std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6)
            out += alphabet[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t v = bytes[i] << 16;
        if (i + 1 < bytes.size())
            v |= bytes[i + 1] << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A small stage: 16 x 16 tiles, one picture-less tileset "collision" (firstgid 1) whose tile n is
// collision type n, a "Collision" layer, and the object layers "Entities" and "Triggers".
struct MapText {
    int width = 40;
    int height = 14;
    // Collision types by cell, row by row; -1 = empty cell (gid 0).
    std::vector<int> collision;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<MapObjectText> entities;
    std::vector<MapObjectText> triggers;
    bool withTriggers = true;

    MapText() : collision(static_cast<std::size_t>(40 * 14), -1) {}
    MapText(int w, int h) : width(w), height(h), collision(static_cast<std::size_t>(w * h), -1) {}

    void setTile(int column, int row, int type) {
        collision[static_cast<std::size_t>(row * width + column)] = type;
    }
    // Solid ground on every column from this row down.
    void ground(int fromRow) {
        for (int r = fromRow; r < height; ++r)
            for (int c = 0; c < width; ++c)
                setTile(c, r, 1);
    }

    static std::string props(const std::vector<std::pair<std::string, std::string>>& list) {
        std::string out = "{";
        for (std::size_t i = 0; i < list.size(); ++i)
            out += (i ? ", " : "") + std::string("[\"") + list[i].first + "\"] = " + list[i].second;
        return out + "}";
    }

    static std::string objects(const std::vector<MapObjectText>& list) {
        std::ostringstream out;
        int id = 1;
        for (const MapObjectText& o : list) {
            out << "{ id = " << id++ << ", name = \"" << o.name << "\", type = \"" << o.type
                << "\", shape = \"rectangle\", x = " << o.x << ", y = " << o.y
                << ", width = " << o.width << ", height = " << o.height
                << ", rotation = 0, visible = true, properties = " << props(o.properties)
                << " },\n";
        }
        return out.str();
    }

    std::string lua() const {
        std::vector<std::uint8_t> bytes;
        for (int type : collision) {
            const std::uint32_t gid = type < 0 ? 0u : static_cast<std::uint32_t>(type) + 1u;
            for (int b = 0; b < 4; ++b)
                bytes.push_back(static_cast<std::uint8_t>(gid >> (8 * b)));
        }
        std::ostringstream out;
        out << "return {\n version = \"1.10\", orientation = \"orthogonal\", width = " << width
            << ", height = " << height
            << ", tilewidth = 16, tileheight = 16,\n properties = " << props(properties)
            << ",\n tilesets = {\n  { name = \"collision\", firstgid = 1,"
            << " tilewidth = 16, tileheight = 16, spacing = 0, margin = 0, columns = 8,"
            << " properties = {}, tiles = {} }\n },\n layers = {\n"
            << "  { type = \"tilelayer\", x = 0, y = 0, width = " << width
            << ", height = " << height << ", id = 1, name = \"Collision\", visible = true,"
            << " opacity = 1, offsetx = 0, offsety = 0, properties = {}, encoding = \"base64\","
            << " data = \"" << base64(bytes) << "\" },\n"
            << "  { type = \"objectgroup\", id = 2, name = \"Entities\", visible = true,"
            << " opacity = 1, offsetx = 0, offsety = 0, properties = {}, objects = {\n"
            << objects(entities) << "  } },\n";
        if (withTriggers)
            out << "  { type = \"objectgroup\", id = 3, name = \"Triggers\", visible = true,"
                << " opacity = 1, offsetx = 0, offsety = 0, properties = {}, objects = {\n"
                << objects(triggers) << "  } },\n";
        out << " }\n}\n";
        return out.str();
    }
};

// A checkpoint trigger of 16 x 48 whose bottom centre is (x + 8, bottom).
inline MapObjectText checkpointAt(int index, int x, int bottom,
                                  std::vector<std::pair<std::string, std::string>> extra = {}) {
    MapObjectText o{"Checkpoint", "Checkpoint", x, bottom - 48, 16, 48, std::move(extra)};
    o.properties.insert(o.properties.begin(), {"index", std::to_string(index)});
    return o;
}

// A map actor built by the probe factory, recording its calls.
class MapProbe : public wtest::ProbeActor {
public:
    explicit MapProbe(const Tilemap::MapObject& object)
        : ProbeActor(static_cast<float>(object.x), static_cast<float>(object.y)) {}
    void update(double dt) override {
        ProbeActor::update(dt);
        totalTime += dt;
    }
    void reset() override {
        Actor::reset();
        ++resetCalls;
    }
    double totalTime = 0.0;
    int resetCalls = 0;
};

// Game, content and run as the play scene expects them; every scene is made by play().
class PlaySceneTest : public qtest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        resetSettings();
        Input::instance().players[currentPlayer] = PlayerInput{};
        Input::instance().setDefaultBindings();
        game = std::make_unique<QORVA>(640, 360, false);
        game->spriteBatch = std::make_unique<qel::gfx::SpriteBatch>();
        game->audio = std::make_unique<AudioSystem>();
        game->l10n = game->content.get<L10N>("L10N - QORVA.csv");
        game->font = game->content.get<qel::Font>("font/jackey.fnt");
        game->runState = std::make_unique<RunState>();
        // A stage that stops the game says why here, not in a window that waits for a click.
        game->showError = [this](const std::string& message) { shownErrors.push_back(message); };
        logStart = Log::instance()->lines().size();
    }
    void TearDown() override {
        if (game)
            game->sceneManager.clear();
        game.reset();
        Input::instance().players[currentPlayer] = PlayerInput{};
        resetSettings();
        GlTest::TearDown();
    }

    static void resetSettings() {
        Settings* s = Settings::instance();
        s->progress.clear();
        s->show_hud = true;
        s->show_timer = 0;
        s->show_tutorials = true;
        s->health_numbers = false;
        s->skin = 0;
        s->assist_game_speed = 100;
        s->assist_invincibility = false;
        s->assist_infinite_ammo = false;
        s->assist_respawn = true;
    }

    // Writes a custom stage into the write directory as "maps/<name>.lua".
    void putMap(const std::string& name, const MapText& map) const { putMap(name, map.lua()); }
    void putMap(const std::string& name, const std::string& lua) const {
        std::filesystem::create_directories(writeDir() / "maps");
        putFile("maps/" + name + ".lua", lua);
    }

    // A play scene for the map, pushed on the game's stack (loaded and entered).
    std::shared_ptr<GameplayScene> play(const std::string& name, int checkpoint = 1) {
        auto scene = std::make_shared<GameplayScene>(checkpoint, name);
        game->sceneManager.pushScene(scene);
        return scene;
    }

    // Takes the hero out of the entity step, so that tests place it by hand.
    static void holdHero(GameplayScene& scene) {
        ASSERT_NE(scene.player, nullptr);
        scene.player->active = false;
    }
    // Puts the held hero at a point, its previous point at another.
    static void placeHero(GameplayScene& scene, float x, float y, float fromX, float fromY) {
        scene.player->x = x;
        scene.player->y = y;
        scene.player->prevX = fromX;
        scene.player->prevY = fromY;
    }
    static void step(GameplayScene& scene, int count = 1, double dt = kStep) {
        for (int i = 0; i < count; ++i)
            scene.update(dt, false, false);
    }

    bool logged(const std::string& needle) const {
        for (const std::string& line : qtest::logLinesSince(logStart))
            if (line.find(needle) != std::string::npos)
                return true;
        return false;
    }

    template <class T>
    int countEntities(const GameplayScene& scene) const {
        int n = 0;
        for (const auto& entity : scene.entities)
            n += dynamic_cast<T*>(entity.get()) != nullptr && !entity->pendingRemoval;
        return n;
    }

    template <class T>
    int countOnStack() const {
        return testsupport::countOfType<T>(game->sceneManager.scenes);
    }

    // The hooks the game installs at start stay as installed; a test that swaps one out gets it
    // back here.
    qtest::Restore<GameplayScene::FlyMaker> shippedFlyMaker{GameplayScene::flyMaker()};
    std::unique_ptr<QORVA> game;
    std::size_t logStart = 0;
    std::vector<std::string> shownErrors; // the messages the game stopped with
};

} // namespace ptest
