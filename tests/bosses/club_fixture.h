// Test support for the night-club fights: the hero fixture's headless play scene on an arena
// grid of 16-px tiles (walls at columns 0 and 29, floor at row 12), the hero kept out of the step
// (switched off, so that only the fight's actors run), and helpers to build actors as the play
// scene does and to count what the scene holds; and the fighters' second record, which their
// table and the DJ's encounter run on.
#pragma once

#include "bosses/club_fighters.h"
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

// A record where no two members of a kind share a value and every member differs from its
// shipped value, its orderings kept: a member read in the place of another then moves the move
// that reads it. Times stay three steps apart, so that a row timing a state tells them apart.
inline ClubFightersTuning secondFightersRecord() {
    ClubFightersTuning t;
    t.maxHitPoints = 7;
    t.flashTime = 0.25;
    t.releaseDelay = 1.9;
    t.death = {.time = 1.3, .lift = 10.0, .liftTime = 0.85, .oliviaTime = 1.5};
    t.walk = {.speed = 86.0f, .toRange = 68.0f, .whipRange = 60.0f};
    t.whip = {.time = 2.2, .turnAfter = 1.05};
    t.walkAway = {.time = 3.6, .range = 44.0f, .throwRange = 120.0f};
    t.cogThrow = {.time = 0.45, .finishTime = 1.15};
    t.cog = {.speedX = 128.0f,
             .speedUp = 112.0f,
             .brake = 43.0f,
             .gravity = 280.0f,
             .maxSpeedX = 520.0f,
             .maxSpeedY = 960.0f,
             .bounce = 0.8f,
             .clankSpeed = 0.16f,
             .reachX = 190.0f,
             .reachY = 108.0f};
    t.leap = {.jumpUpTime = 0.75, .jumpingTime = 0.35, .grabTime = 0.15};
    t.crawl = {.reach = 24.0f, .wallGap = 19.0f, .throwRange = 6.0f};
    t.star = {.time = 0.95, .speedY = 11.0f, .gravity = 214.0f};
    t.drop = {.fallTime = 0.65, .landTime = 1.2, .standTime = 0.9};
    t.idle = {.time = 1.7};
    t.hopBack = {.room = 56.0f, .startTime = 0.4, .distance = 40.0f, .rise = 28.0f, .time = 0.55};
    t.jump = {.startTime = 0.3,
              .longRange = 72.0f,
              .longRise = 13.0f,
              .longTime = 1.25,
              .shortRoom = 90.0f,
              .shortDistance = 53.0f,
              .shortRise = 50.0f,
              .shortTime = 0.5};
    t.laser = {.startTime = 1.1, .shots = 3, .reach = 76.0f};
    return t;
}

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

    // The actor's time in its state on the step that leaves it: a state held for T leaves on
    // the first step past T. Negative when it stays longer than the limit.
    double timeIn(Actor& actor, double limit) {
        State* state = actor.currentState;
        double last = actor.stateTime;
        for (double t = 0.0; t < limit && actor.currentState == state; t += kStep) {
            last = actor.stateTime;
            step();
        }
        return actor.currentState == state ? -1.0 : last;
    }
    static void expectHeld(double seconds, double held) {
        EXPECT_NEAR(seconds, held, kStep) << "the state lasted " << seconds << " s";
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
