// Test support for the bosses of the construction site, the office and the flame arena: the
// hero's headless play scene (tests/hero/player_fixture.h) on a 40 x 16 grid of 16-px cells with
// a floor (rows 13 to 15, floor line y = 208) and walls in the outer columns, the generated atlas
// for sprites and particles, a fresh run, and a hero that stands still as a puppet (inactive:
// the test moves it and reads its state).
#pragma once

#include "hero/player.h"
#include "play/gameplay_scene.h"
#include "tests/hero/player_fixture.h"
#include "tests/support/spawn.h"
#include "world/entity_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace arena {

constexpr double kStep = 1.0 / 60.0;
constexpr float kFloor = 208.0f;

// Times a boss's states as a test steps it, for the checks of its moves against its record:
// when each state was last entered and how long its last stay lasted.
class StateClock {
public:
    explicit StateClock(const State* start) : current(start) {}

    // After every step: true when the state changed, the one left then in `left`.
    bool tick(const State* now) {
        time += kStep;
        if (now == current)
            return false;
        if (entered.count(current))
            lasted[current] = time - entered[current];
        entered[now] = time;
        left = current;
        current = now;
        return true;
    }
    // The last stay in a state, or -1 when it was never left.
    double stay(const State& state) const {
        const auto it = lasted.find(&state);
        return it == lasted.end() ? -1.0 : it->second;
    }
    // Since the state was last entered (since the start when it never was).
    double since(const State& state) const {
        const auto it = entered.find(&state);
        return time - (it == entered.end() ? 0.0 : it->second);
    }

    double time = 0.0;
    const State* current;
    const State* left = nullptr;

private:
    std::map<const State*, double> entered;
    std::map<const State*, double> lasted;
};

// A clock that counts the state a boss is in as entered now, so that its stay is timed too.
inline StateClock clockFrom(const State* now) {
    StateClock clock(nullptr);
    clock.time = -kStep;
    clock.tick(now);
    return clock;
}

class BossArenaTest : public htest::HeroTest {
protected:
    void SetUp() override {
        htest::HeroTest::SetUp();
        if (HasFatalFailure())
            return;
        game->resetRunState();
        play->particles.atlas = atlas;
        std::vector<std::string> rows(16, std::string(40, '.'));
        for (int r = 13; r < 16; ++r)
            rows[static_cast<std::size_t>(r)] = std::string(40, '#');
        for (std::string& row : rows)
            row.front() = row.back() = '#';
        setGrid(rows);
        Tilemap& m = map();
        m.cameraLeft = 0.0f;
        m.cameraTop = 0.0f;
        m.cameraRight = 640.0f;
        m.cameraBottom = 256.0f;
        play->camera.position = {320.0f, 144.0f, 0.0f};
    }

    Tilemap& map() { return *play->tilemap.entry()->content; }

    // Sets one cell by a grid character ('#' solid, '.' empty, 'a' type 11, ...).
    void setCell(int column, int row, char c) {
        map().findLayer("Collision")->gids[static_cast<std::size_t>(row * map().width + column)] =
            static_cast<std::uint32_t>(typeOf(c) + 1);
    }

    // A map layer with nothing in it, to watch its visible flag.
    Tilemap::Layer& addLayer(const std::string& name, bool visible) {
        Tilemap::Layer layer;
        layer.name = name;
        layer.visible = visible;
        return map().layers.insert_or_assign(name, std::move(layer)).first->second;
    }

    // The puppet hero, standing in Idle.
    Player* makeHero(float px, float py) {
        Player* hero = makePlayer(px, py);
        hero->active = false;
        hero->setState(hero->state(Player::Idle));
        return hero;
    }

    // What the play scene does with an "Enemy" object of the "Entities" layer.
    template <class T>
    T* spawnFromMap(const std::string& typeName, int x, int y, int width, int height) {
        return testsupport::spawnFromMap<T>(
            *play, typeName, testsupport::mapObject(typeName, "Enemy", x, y, width, height));
    }

    // The boss built with a record of the test's own (in place of the shipped one the map's
    // factory gives it), handed to the scene as the spawner hands it.
    template <class T, class Tuning>
    T* spawnWithRecord(const std::string& typeName, int x, int y, int width, int height,
                       const Tuning& tuning) {
        return testsupport::spawnWithRecord<T>(
            *play, testsupport::mapObject(typeName, "Enemy", x, y, width, height), tuning);
    }

    // One step of the world: components, entities, the sweep.
    void step(double dt = kStep) { play->EntityScene::update(dt, false, false); }
    void run(double seconds) {
        const int steps = static_cast<int>(seconds / kStep + 0.5);
        for (int i = 0; i < steps; ++i)
            step();
    }
    // Steps until the condition holds; false when it did not within the time.
    bool runUntil(const std::function<bool()>& condition, double maxSeconds) {
        const int steps = static_cast<int>(maxSeconds / kStep + 0.5);
        for (int i = 0; i < steps; ++i) {
            if (condition())
                return true;
            step();
        }
        return condition();
    }

    // The live (not removed) entities of a class, in scene order.
    template <class T>
    std::vector<T*> live() {
        std::vector<T*> found;
        for (const auto& entity : play->entities)
            if (auto* typed = dynamic_cast<T*>(entity.get()); typed && !entity->pendingRemoval)
                found.push_back(typed);
        return found;
    }

    // Takes every entity but the hero out of play at once, as the sweep would.
    void clearActors() {
        for (const auto& entity : play->entities)
            if (entity.get() != play->player && !entity->pendingRemoval) {
                entity->onRemove();
                entity->active = false;
                entity->pendingRemoval = true;
            }
        play->purgeRemoved();
        for (int type = 0; type < EntityScene::TypeCount; ++type)
            play->markCacheDirty(type);
        play->arenaLocked = false;
        if (play->player)
            play->player->setState(play->player->state(Player::Idle));
    }

    bool inScene(const Entity* entity) const {
        for (const auto& owned : play->entities)
            if (owned.get() == entity)
                return true;
        return false;
    }

    static qel::Atlas::Hitbox box(const char* name = "EnemyHit") {
        qel::Atlas::Hitbox hitbox;
        hitbox.setName(name);
        hitbox.type = 1;
        return hitbox;
    }
};

} // namespace arena
