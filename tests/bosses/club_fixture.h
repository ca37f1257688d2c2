// Test support for the night-club fights: the hero fixture's headless play scene on an arena
// grid of 16-px tiles (walls at columns 0 and 29, floor at row 12), the hero kept out of the step
// (switched off, so that only the fight's actors run), and helpers to build actors as the play
// scene does and to count what the scene holds; and the fighters' list of members, with their
// second record, which their table and the DJ's encounter run on.
#pragma once

#include "bosses/club_fighters.h"
#include "engine/log.h"
#include "hero/player.h"
#include "tests/hero/player_fixture.h"
#include "tests/support/member_list.h"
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

// Every member of the fighters' record, move by move, with its value on the second record, which
// their table and the DJ's encounter run on: each off the shipped one, no two of a type of one
// size, times that ship within three steps of each other (a row times a state to a step) further
// apart, the orderings kept. A member read in the place of another then moves the move that reads
// it.
inline void listFighterMembers(recordcheck::MemberList<ClubFightersTuning>& m) {
    ClubFightersTuning& t = m.record;
    m("maxHitPoints", t.maxHitPoints, 7);
    m("flashTime", t.flashTime, 0.25);
    m.time("releaseDelay", t.releaseDelay, 1.9);

    m.time("death.time", t.death.time, 1.3);
    m("death.lift", t.death.lift, 10.0);
    m.time("death.liftTime", t.death.liftTime, 0.85);
    m.time("death.oliviaTime", t.death.oliviaTime, 1.5);

    m("walk.speed", t.walk.speed, 86.0f);
    m("walk.toRange", t.walk.toRange, 68.0f);
    m("walk.whipRange", t.walk.whipRange, 60.0f);

    m.time("whip.time", t.whip.time, 2.2);
    m.time("whip.turnAfter", t.whip.turnAfter, 0.94);

    m.time("walkAway.time", t.walkAway.time, 3.6);
    m("walkAway.range", t.walkAway.range, 44.0f);
    m("walkAway.throwRange", t.walkAway.throwRange, 120.0f);

    m.time("cogThrow.time", t.cogThrow.time, 0.47);
    m.time("cogThrow.finishTime", t.cogThrow.finishTime, 1.12);

    m("cog.speedX", t.cog.speedX, 128.0f);
    m("cog.speedUp", t.cog.speedUp, 112.0f);
    m("cog.brake", t.cog.brake, 43.0f);
    m("cog.gravity", t.cog.gravity, 280.0f);
    m("cog.maxSpeedX", t.cog.maxSpeedX, 520.0f);
    m("cog.maxSpeedY", t.cog.maxSpeedY, 960.0f);
    m("cog.bounce", t.cog.bounce, 0.8f);
    m("cog.clankSpeed", t.cog.clankSpeed, 0.16f);
    m("cog.reachX", t.cog.reachX, 190.0f);
    m("cog.reachY", t.cog.reachY, 108.0f);

    m.time("leap.jumpUpTime", t.leap.jumpUpTime, 0.75);
    m.time("leap.jumpingTime", t.leap.jumpingTime, 0.24);
    m.time("leap.grabTime", t.leap.grabTime, 0.15);

    m("crawl.reach", t.crawl.reach, 24.0f);
    m("crawl.wallGap", t.crawl.wallGap, 19.0f);
    m("crawl.throwRange", t.crawl.throwRange, 6.0f);

    m.time("star.time", t.star.time, 0.88);
    m("star.speedY", t.star.speedY, 11.0f);
    m("star.gravity", t.star.gravity, 214.0f);

    m.time("drop.fallTime", t.drop.fallTime, 0.65);
    m.time("drop.landTime", t.drop.landTime, 1.18);
    m.time("drop.standTime", t.drop.standTime, 0.82);

    m.time("idle.time", t.idle.time, 1.7);

    m("hopBack.room", t.hopBack.room, 56.0f);
    m.time("hopBack.startTime", t.hopBack.startTime, 0.41);
    m("hopBack.distance", t.hopBack.distance, 40.0f);
    m("hopBack.rise", t.hopBack.rise, 28.0f);
    m.time("hopBack.time", t.hopBack.time, 0.55);

    m.time("jump.startTime", t.jump.startTime, 0.3);
    m("jump.longRange", t.jump.longRange, 72.0f);
    m("jump.longRise", t.jump.longRise, 13.0f);
    m.time("jump.longTime", t.jump.longTime, 1.24);
    m("jump.shortRoom", t.jump.shortRoom, 90.0f);
    m("jump.shortDistance", t.jump.shortDistance, 53.0f);
    m("jump.shortRise", t.jump.shortRise, 50.0f);
    m.time("jump.shortTime", t.jump.shortTime, 0.53);

    m.time("laser.startTime", t.laser.startTime, 1.06);
    m("laser.shots", t.laser.shots, 3);
    m("laser.reach", t.laser.reach, 76.0f);
}

inline ClubFightersTuning secondFightersRecord() {
    return recordcheck::secondRecord<ClubFightersTuning>(listFighterMembers);
}

// The check of the DJ's encounter that reads the fighters' release (club_dj_test.cpp), named
// among the fighters' rows.
constexpr const char* kReleaseRow =
    "releaseDelay, idle.time: the DJ's clap sets the fighters loose, the Defender first";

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
