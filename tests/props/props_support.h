// Test support for the stage props: a headless game object whose content manager serves the
// generated sprite atlas (no sheet, no shaders, no pictures, so no GL context is needed), a play
// scene built on a small map of the test's own whose collision cells the test sets, and a
// keyboard whose keys the test presses through the real input poll.
#pragma once

#include "engine/input.h"
#include "game/qorva.h"
#include "game/settings.h"
#include "play/gameplay_scene.h"
#include "tests/support/fakes.h"
#include "tests/support/spawn.h"
#include "tests/world/world_support.h"
#include "world/entity_factory.h"
#include "world/entity_scene.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

namespace ptest {

// Keyboard only; controllers are never read (no player has one).
using FakeKeyboard = testsupport::FakeKeyboard;

class PropsTest : public wtest::AtlasTest {
protected:
    static constexpr int MapWidth = 60; // tiles of 16 x 16
    static constexpr int MapHeight = 50;
    static constexpr float Tile = 16.0f;
    // Collision types.
    static constexpr int Solid = 1;
    static constexpr int Gate = 16;

    void SetUp() override {
        Log::instance()->echo = false; // the play scene's missing pictures are expected
        wtest::AtlasTest::SetUp();
        if (HasFatalFailure())
            return;
        // Everything that would need a GL context goes: shaders, pictures and fonts are missing.
        for (const char* name : {"shaders", "images", "font"}) {
            const std::string archive = std::string(QORVA_CONTENT_DIR) + "/" + name + ".epk";
            PHYSFS_unmount(archive.c_str());
        }
        Settings::instance()->progress.clear();
        Input& input = Input::instance();
        input.setDevices(&keyboard);
        input.players[0] = PlayerInput{};
        input.setDefaultBindings();

        game = std::make_unique<QORVA>(1280, 720, false);
        writeMap();
        scene = std::make_shared<GameplayScene>(1, "props");
        scene->tilemap = game->content.get<Tilemap>("maps/props.lua");
        ASSERT_TRUE(scene->tilemap) << "the test map did not load";
        Tilemap& map = *scene->tilemap;
        map.findLayer("Collision")->gids.assign(MapWidth * MapHeight, 0);
        map.cameraLeft = 0.0f;
        map.cameraTop = 0.0f;
        map.cameraRight = MapWidth * Tile;
        map.cameraBottom = MapHeight * Tile;
    }

    void TearDown() override {
        scene.reset();
        game.reset();
        Input& input = Input::instance();
        input.players[0] = PlayerInput{};
        input.setDevices(nullptr);
        Settings::instance()->progress.clear();
        wtest::AtlasTest::TearDown();
    }

    // Sets the collision type of the cell holding the world point.
    void setTile(float x, float y, int type) {
        const int column = static_cast<int>(x / Tile);
        const int row = static_cast<int>(y / Tile);
        scene->tilemap->findLayer("Collision")->gids[row * MapWidth + column] =
            static_cast<std::uint32_t>(1 + type);
    }

    // One step of the world alone: components, entities, the sweep.
    void step(double dt) { scene->EntityScene::update(dt, false, false); }
    void run(double seconds, double dt = 1.0 / 60.0) {
        for (double t = 0.0; t < seconds - 1e-9; t += dt)
            step(dt);
    }

    bool inScene(const Entity* entity) const {
        for (const auto& owned : scene->entities)
            if (owned.get() == entity)
                return true;
        return false;
    }

    // A map object as the map reader gives it.
    static Tilemap::MapObject object(const std::string& name, const std::string& type, int x, int y,
                                     int width = 0, int height = 0) {
        return testsupport::mapObject(name, type, x, y, width, height);
    }

    // The entity the registry's factory builds for a type name, handed to the scene like the
    // play scene's spawner does (scene, init, reset, appended). Null when nothing is registered.
    template <class T>
    T* spawnFromMap(const std::string& typeName, const Tilemap::MapObject& o) {
        return testsupport::spawnFromMap<T>(*scene, typeName, o);
    }

    // One poll with exactly these keys down.
    void hold(std::initializer_list<int> scancodes) {
        std::memset(keyboard.keys, 0, sizeof keyboard.keys);
        for (int sc : scancodes)
            keyboard.keys[sc] = 1;
        Input::instance().poll();
    }
    // Press and release of one action's default key (while `held` stays down).
    void press(InputAction action, std::initializer_list<int> held = {}) {
        const int key = Input::defaultKeyBinding(static_cast<int>(action)).scancode;
        std::memset(keyboard.keys, 0, sizeof keyboard.keys);
        for (int sc : held)
            keyboard.keys[sc] = 1;
        keyboard.keys[key] = 1;
        Input::instance().poll();
        keyboard.keys[key] = 0;
        Input::instance().poll();
    }

    FakeKeyboard keyboard;
    std::unique_ptr<QORVA> game;
    std::shared_ptr<GameplayScene> scene;

private:
    // A map of MapWidth x MapHeight tiles with one collision tileset (type = gid - 1), an empty
    // "Collision" layer and a "Wall" layer; the test fills the cells.
    void writeMap() {
        std::filesystem::create_directories(writeDir() / "maps");
        const std::string text =
            "return {\n"
            "  width = " +
            std::to_string(MapWidth) + ", height = " + std::to_string(MapHeight) +
            ", tilewidth = 16, tileheight = 16,\n"
            "  tilesets = {\n"
            "    { name = \"collision\", firstgid = 1, tilewidth = 16,\n"
            "      tileheight = 16, spacing = 0, margin = 0, columns = 8 }\n"
            "  },\n"
            "  layers = {\n"
            "    { type = \"tilelayer\", name = \"Collision\", x = 0, y = 0 },\n"
            "    { type = \"tilelayer\", name = \"Wall\", x = 0, y = 0 }\n"
            "  }\n"
            "}\n";
        putFile("maps/props.lua", text);
    }
};

} // namespace ptest
