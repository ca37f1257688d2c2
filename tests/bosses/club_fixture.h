// Test support for the night-club fights: the hero fixture's headless play scene on an arena
// grid of 16-px tiles (walls at columns 0 and 29, floor at row 12), the hero kept out of the step
// (switched off, so that only the fight's actors run), and helpers to build actors as the play
// scene does and to count what the scene holds.
#pragma once

#include "engine/log.h"
#include "hero/player.h"
#include "tests/hero/player_fixture.h"
#include "tests/support/spawn.h"
#include "world/entity_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ctest {

constexpr double kStep = 1.0 / 60.0;
// The arena object: from the inner side of the left wall to the inner side of the right wall,
// from row 9 to the floor line.
constexpr int kArenaX = 16;
constexpr int kArenaY = 144;
constexpr int kArenaW = 448;
constexpr int kArenaH = 48;
constexpr float kLeft = 16.0f;
constexpr float kRight = 464.0f;
constexpr float kTop = 144.0f;
constexpr float kFloor = 192.0f;

class ClubTest : public htest::HeroTest {
protected:
    void SetUp() override {
        Log::instance()->echo = false; // the play scene's missing pictures are expected
        htest::HeroTest::SetUp();
        if (HasFatalFailure())
            return;
        game->resetRunState();
        std::vector<std::string> rows(14, "#" + std::string(28, '.') + "#");
        rows[12] = std::string(30, '#');
        rows[13] = std::string(30, '#');
        setGrid(rows);
        // The camera area is the whole grid (shots leave play outside it).
        Tilemap& map = *play->tilemap.entry()->content;
        map.cameraLeft = 0.0f;
        map.cameraTop = 0.0f;
        map.cameraRight = 480.0f;
        map.cameraBottom = 224.0f;
        play->particles.atlas = atlas;
        // The view on the arena, so that nothing leaves it for being off screen.
        play->camera.position = {240.0f, 112.0f, 0.0f};
        hero = makePlayer(40.0f, kFloor);
        // The hero does not run: tests move it by hand.
        hero->active = false;
    }

    static Tilemap::MapObject arenaObject(const std::string& name) {
        return testsupport::mapObject(name, "Enemy", kArenaX, kArenaY, kArenaW, kArenaH);
    }

    // Built through the registry and handed to the scene as the play scene does.
    template <class T>
    T* spawnFromMap(const std::string& typeName, const Tilemap::MapObject& o) {
        return testsupport::spawnFromMap<T>(*play, typeName, o);
    }

    void placeHero(float px, float py) {
        hero->prevX = hero->x;
        hero->prevY = hero->y;
        hero->x = px;
        hero->y = py;
    }

    // One world step: components, entities, the sweep.
    void step(double dt = kStep) { play->EntityScene::update(dt, false, false); }
    // Steps of dt for that long; a step of 1/64 s adds up exactly.
    void run(double seconds, double dt = kStep) {
        for (double t = 0.0; t < seconds - 1e-9; t += dt)
            step(dt);
    }
    // Steps until the condition holds; false when it did not within the time.
    bool runUntil(const std::function<bool()>& done, double limit) {
        for (double t = 0.0; t < limit; t += kStep) {
            if (done())
                return true;
            step();
        }
        return done();
    }

    // Whether the scene still holds the entity (compares pointers only: it may be deleted).
    bool inScene(const Entity* entity) const {
        for (const auto& owned : play->entities)
            if (owned.get() == entity && !owned->pendingRemoval)
                return true;
        return false;
    }

    template <class T>
    std::vector<T*> live() const {
        std::vector<T*> found;
        for (const auto& owned : play->entities)
            if (auto* typed = dynamic_cast<T*>(owned.get()); typed && !owned->pendingRemoval)
                found.push_back(typed);
        return found;
    }

    // Takes every entity but the hero out of play at once, as the sweep would, so that one test
    // can run several fights in turn.
    void clearActors() {
        for (const auto& entity : play->entities)
            if (entity.get() != hero && !entity->pendingRemoval) {
                entity->onRemove();
                entity->active = false;
                entity->pendingRemoval = true;
            }
        play->purgeRemoved();
        for (int type = 0; type < EntityScene::TypeCount; ++type)
            play->markCacheDirty(type);
        play->arenaLocked = false;
    }

    static qel::Atlas::Hitbox box(const char* name) {
        qel::Atlas::Hitbox b;
        b.setName(name);
        b.type = qel::Atlas::Hitbox::Rectangle;
        return b;
    }

    static std::string animationOf(const Sprite* sprite) { return sprite ? sprite->name : ""; }

    Player* hero = nullptr;
};

} // namespace ctest
