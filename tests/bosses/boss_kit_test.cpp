/*
 * Checks the bosskit helpers that bosses share: the arena rectangle, the jump arc, timed states,
 * look-ups of the hero and scene, and the calls that open and close a fight. The first tests need
 * no play scene and work on plain numbers or a loose Actor. The rest build on BossArenaTest, where
 * the hero is an inactive puppet, so a change in his state can be put down to the kit call under
 * test. Effects that take time are driven with step(), and the others are read straight after the
 * call.
 */
#include "bosses/boss_kit.h"

#include "game/qorva.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/spawn.h"
#include "world/entity_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using arena::BossArenaTest;
using arena::kFloor;

// The far edges are sums of position and size: right = 32 + 400 = 432, bottom = 48 + 160 = 208.
TEST(BossKitArena, TakesTheEdgesOfTheMapObject) {
    Tilemap::MapObject object;
    object.x = 32;
    object.y = 48;
    object.width = 400;
    object.height = 160;
    const bosskit::Arena arena(object);
    EXPECT_FLOAT_EQ(arena.arenaLeft, 32.0f);
    EXPECT_FLOAT_EQ(arena.arenaTop, 48.0f);
    EXPECT_FLOAT_EQ(arena.arenaRight, 432.0f);
    EXPECT_FLOAT_EQ(arena.arenaBottom, 208.0f);
}

// Y grows downwards, so h1 = startY - apexY and h2 = targetY - apexY are the heights climbed and
// fallen. The share is the part of the jump's time spent before the apex. With h1 = h2 = 64 the
// general formula would divide by zero, so the first case states 0.5 outright; the second gives
// about 0.691 and the third, with h1 = 16 and h2 = 74, about 0.317.
TEST(BossKitJumpArc, ParabolaLeavesTheStartPeaksAtTheApexAndReachesTheTarget) {
    struct Case {
        float startY, apexY, targetY;
        float apexShare; // expected
    } cases[] = {
        {208.0f, 144.0f, 208.0f, 0.5f},
        // h1 = 80, h2 = 16: share (2 h1 - sqrt(4 h1^2 - 4 (h1 - h2) h1)) / (2 (h1 - h2)).
        {208.0f, 128.0f, 144.0f,
         static_cast<float>((160.0 - std::sqrt(4.0 * 80 * 80 - 4.0 * 64 * 80)) / 128.0)},
        {150.0f, 134.0f, 208.0f,
         static_cast<float>((32.0 - std::sqrt(4.0 * 16 * 16 + 4.0 * 58 * 16)) / -116.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startY << " via " << c.apexY << " to " << c.targetY);
        const bosskit::ArcPoint start = bosskit::jumpArc(c.startY, c.apexY, c.targetY, 0.0f);
        EXPECT_FALSE(start.straight);
        EXPECT_NEAR(start.apexShare, c.apexShare, 1e-5f);
        EXPECT_NEAR(start.y, c.startY, 1e-3f);
        EXPECT_NEAR(bosskit::jumpArc(c.startY, c.apexY, c.targetY, 1.0f).y, c.targetY, 1e-2f);
        // The highest point is the smallest y, so the search starts from a huge value and takes
        // minima. The apex can fall between two of the 1001 samples, hence the looser tolerance
        // here than at the exact share below.
        float highest = 1e9f;
        for (int i = 0; i <= 1000; ++i)
            highest =
                std::min(highest, bosskit::jumpArc(c.startY, c.apexY, c.targetY, i / 1000.0f).y);
        EXPECT_NEAR(highest, c.apexY, 0.01f);
        EXPECT_NEAR(bosskit::jumpArc(c.startY, c.apexY, c.targetY, c.apexShare).y, c.apexY, 1e-3f);
    }
}

TEST(BossKitJumpArc, AnApexThatAdmitsNoParabolaNeverGivesNaN) {
    struct Case {
        float startY, apexY, targetY;
    } cases[] = {
        {208.0f, 208.0f, 160.0f}, // apex level with the start: straight
        {208.0f, 150.0f, 100.0f}, // target above the apex: the square root's argument is negative
        {100.0f, 150.0f, 120.0f}, // apex below both ends
        {208.0f, 208.0f, 208.0f}, // no height at all
    };
    // A NaN from the square root or a division would spread into the boss's position, so both
    // results must stay finite along the whole arc, its ends included.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startY << " via " << c.apexY << " to " << c.targetY);
        for (int i = 0; i <= 100; ++i) {
            const bosskit::ArcPoint point =
                bosskit::jumpArc(c.startY, c.apexY, c.targetY, i / 100.0f);
            ASSERT_TRUE(std::isfinite(point.y)) << i;
            ASSERT_TRUE(std::isfinite(point.apexShare)) << i;
        }
    }
    // The straight fallback is a linear blend: a quarter of the way from 208 to 160 is 208 - 0.25
    // * 48 = 196.
    const bosskit::ArcPoint straight = bosskit::jumpArc(208.0f, 208.0f, 160.0f, 0.25f);
    EXPECT_TRUE(straight.straight);
    EXPECT_FLOAT_EQ(straight.y, 196.0f);
}

// The hold is read through stateTime as it stands before each update. Steps of 0.25 are exact in
// binary, so the recorded times can be compared for equality.
TEST(BossKitHold, StaysForItsTimeThenLeavesOnceForTheNextState) {
    Actor actor(0.0f, 0.0f);
    State waiting, next;
    int leaves = 0;
    bosskit::hold(actor, waiting, 0.5, next, [&] { ++leaves; });
    actor.setState(&waiting);
    std::vector<double> timesSeen;
    // The cap of 6 makes a hold that never ends fail the checks below instead of looping forever.
    for (int i = 0; i < 6 && actor.currentState == &waiting; ++i) {
        timesSeen.push_back(actor.stateTime);
        actor.update(0.25);
    }
    // Current at 0, 0.25 and 0.5 (the bound included); the step seeing 0.75 hands over.
    EXPECT_EQ(timesSeen, (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
    EXPECT_EQ(actor.currentState, &next);
    EXPECT_EQ(leaves, 1);

    // Without a leave action the hand-over is all there is.
    State quiet, after;
    // Even a hold of 0 s lasts one update: the first sees stateTime 0, which is not past the
    // bound, and the second sees 0.1 and hands over.
    bosskit::hold(actor, quiet, 0.0, after);
    actor.setState(&quiet);
    actor.update(0.1);
    EXPECT_EQ(actor.currentState, &quiet);
    actor.update(0.1);
    EXPECT_EQ(actor.currentState, &after);
}

// An Actor that was never spawned has no scene. Look-ups then return null, false or the caller's
// fallback, and heroPosition leaves its outputs as they were. The calls at the end have no result
// to check; they pass by returning.
TEST(BossKitOutsidePlay, EveryServiceIsHarmless) {
    Actor loose(10.0f, 20.0f);
    EXPECT_EQ(bosskit::stage(loose), nullptr);
    EXPECT_EQ(bosskit::hero(loose), nullptr);
    EXPECT_FLOAT_EQ(bosskit::heroX(loose, -3.0f), -3.0f);
    EXPECT_FLOAT_EQ(bosskit::heroY(loose, 7.0f), 7.0f);
    float hx = 1.0f, hy = 2.0f;
    EXPECT_FALSE(bosskit::heroPosition(loose, hx, hy));
    EXPECT_FLOAT_EQ(hx, 1.0f);
    EXPECT_FLOAT_EQ(hy, 2.0f);
    EXPECT_FALSE(bosskit::heroIsDown(loose));
    EXPECT_EQ(bosskit::particles(loose), nullptr);
    EXPECT_EQ(bosskit::addSprite(loose, 10), nullptr);
    EXPECT_FALSE(bosskit::stillInScene(loose, &loose));
    // With no map to ask, the tile height falls back to 16.
    EXPECT_FLOAT_EQ(bosskit::tileHeight(loose), 16.0f);
    bosskit::shake(loose, 1.0, 1.0, 1.0);
    bosskit::deathBurst(loose, 0.0f, 0.0f);
    bosskit::explode(loose, nullptr, 0.0f, 0.0f);
    bosskit::endExplosions(loose, nullptr);
    bosskit::smokePuff(loose, 0.0f, 0.0f);
    bosskit::laserSmoke(loose, 0.0f, 0.0f);
    bosskit::stopStageClock(loose, 0);
}

// Gives the scene tests their own suite name, since TEST_F takes it from the fixture class.
class BossKitTest : public BossArenaTest {};

TEST_F(BossKitTest, HeroLookUpsFollowTheHeroOfThePlayScene) {
    Player* hero = makeHero(120.0f, kFloor);
    Actor* boss = play->spawn<Actor>(300.0f, kFloor);
    EXPECT_EQ(bosskit::stage(*boss), play.get());
    EXPECT_EQ(bosskit::hero(*boss), hero);
    EXPECT_FLOAT_EQ(bosskit::heroX(*boss, 0.0f), 120.0f);
    EXPECT_FLOAT_EQ(bosskit::heroY(*boss, 0.0f), kFloor);
    EXPECT_FALSE(bosskit::heroIsDown(*boss));
    hero->setState(hero->state(Player::Dying));
    EXPECT_TRUE(bosskit::heroIsDown(*boss));
}

// The particles are cleared first so that the count is the burst's alone: 40 flashes and 8 blasts.
// The last two arguments are the inner and outer radius of the ring around the given centre.
TEST_F(BossKitTest, DeathBurstQueuesFortyFlashesAndEightBlastsOnItsRing) {
    Actor* boss = play->spawn<Actor>(300.0f, kFloor);
    play->particles.particles.clear();
    bosskit::explode(*boss, nullptr, 300.0f, 190.0f, 5.0f, 24.0f);
    const std::vector<Particle>& queued = play->particles.particles;
    // Fatal on purpose, because the checks below index entries 0 and 40.
    ASSERT_EQ(queued.size(), 48u);
    for (std::size_t i = 0; i < queued.size(); ++i) {
        SCOPED_TRACE(i);
        const Particle& p = queued[i];
        const float d = std::hypot(p.x - 300.0f, p.y - 190.0f);
        EXPECT_GE(d, 5.0f - 1e-3f);
        EXPECT_LE(d, 24.0f + 1e-3f);
        // The flashes first, then the blasts, which wait at least 1.5 s.
        EXPECT_EQ(p.animation, queued[i < 40 ? 0 : 40].animation);
        if (i >= 40) {
            // A negative age is a delay still to run, so -1.5 or less means the blast waits at
            // least 1.5 s.
            EXPECT_LE(p.age, -1.5f + 1e-4f);
        }
    }
    EXPECT_NE(queued[0].animation, queued[40].animation);
}

TEST_F(BossKitTest, StillInSceneUntilTheSceneMarksItForRemoval) {
    Actor* boss = play->spawn<Actor>(300.0f, kFloor);
    Actor* minion = play->spawn<Actor>(320.0f, kFloor);
    EXPECT_TRUE(bosskit::stillInScene(*boss, minion));
    EXPECT_FALSE(bosskit::stillInScene(*boss, nullptr));
    bosskit::remove(*minion);
    EXPECT_TRUE(minion->pendingRemoval);
    EXPECT_FALSE(bosskit::stillInScene(*boss, minion));
    // The step runs the scene's sweep, after which minion may point to a destroyed entity. Use it
    // only as an address to look for, never to read from.
    step();
    EXPECT_FALSE(bosskit::stillInScene(*boss, minion));
}

TEST_F(BossKitTest, StageClockStopsAndKeepsItsReadingForTheStage) {
    Actor* boss = play->spawn<Actor>(300.0f, kFloor);
    ASSERT_NE(gameInstance->runState, nullptr);
    play->speedrunRunning = true;
    play->speedrunTime = 83.5;
    bosskit::stopStageClock(*boss, 2);
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(gameInstance->runState->stageTimes[2], 83.5);
    // A stage past the run's table stops the clock and keeps nothing.
    play->speedrunRunning = true;
    // size() is the first index past the table, the nearest one that must not be written.
    bosskit::stopStageClock(*boss, gameInstance->runState->stageTimes.size());
    EXPECT_FALSE(play->speedrunRunning);
}

// The arena spans x 16 to 616 and y 96 to 208. Being across looks at x only, while being inside
// needs the height as well. The bottom edge counts as inside, so a hero standing on the floor line
// qualifies; the top and right edges do not.
TEST_F(BossKitTest, ArenaChecksWhereTheHeroStands) {
    Actor* boss = play->spawn<Actor>(300.0f, kFloor);
    Tilemap::MapObject object;
    object.x = 16;
    object.y = 96;
    object.width = 600;
    object.height = 112; // bottom on the floor line
    const bosskit::Arena arena(object);
    struct Case {
        float heroX, heroY;
        bool inside, across;
    } cases[] = {
        {100.0f, kFloor, true, true},   {64.0f, kFloor, false, false}, // not past the line
        {616.0f, kFloor, false, false},                                // on the right edge
        {100.0f, 96.0f, false, true},                                  // on the top edge
        {100.0f, 40.0f, false, true},                                  // above the arena
        {100.0f, 209.0f, false, true},                                 // below it
        {615.0f, 100.0f, true, true},
    };
    Player* hero = makeHero(0.0f, kFloor);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heroX << ", " << c.heroY);
        hero->x = c.heroX;
        hero->y = c.heroY;
        EXPECT_EQ(arena.heroInside(*boss, 64.0f), c.inside);
        EXPECT_EQ(arena.heroAcross(*boss, 64.0f), c.across);
    }
}

TEST_F(BossKitTest, FightLocksTheHeroAndTheArenaAndTheOutroFreesThem) {
    Player* hero = makeHero(200.0f, kFloor);
    // A walk target other than zero, so that the reset by startFight shows.
    hero->walkTargetX = 90.0f;
    Actor* boss = play->spawn<Actor>(300.0f, kFloor);
    bosskit::startFight(*boss);
    EXPECT_TRUE(hero->inState(Player::Locked));
    EXPECT_FLOAT_EQ(hero->walkTargetX, 0.0f);
    EXPECT_TRUE(play->arenaLocked);

    State outro;
    bosskit::outro(*boss, outro);
    boss->setState(&outro);
    // The bound is inclusive, as in a hold: the step that carries stateTime past the outro time
    // still saw a time within it, so the release comes only with the extra step after the loop.
    while (boss->stateTime <= bosskit::kitTuning.finaleOutroTime) {
        EXPECT_TRUE(play->arenaLocked);
        EXPECT_TRUE(boss->active);
        step();
    }
    step();
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_FALSE(boss->active);
    EXPECT_TRUE(hero->inState(Player::KneelStand));
    // The outro has no follow-up state; the boss is switched off while still in it.
    EXPECT_EQ(boss->currentState, &outro);
}

class MapActorFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override {
        return std::make_unique<Actor>(object);
    }
};
const MapActorFactory mapActorFactory;
// Statics of one file are initialised from top to bottom, so the factory has to be defined above
// the registration that takes it.
EntityFactoryRegistration mapActorRegistration("BossKitMapBoss", mapActorFactory);

// Which closes of a fight keep the boss the map placed out of the play scene's rebuild after a
// respawn: retiring it always, the close of a stage-ending fight unless the hero is down.
TEST_F(BossKitTest, AFightWonForGoodKeepsTheMapsBossOutOfTheRebuild) {
    enum class Close { Retire, StandDown, Finale, FinaleHeroDown, None };
    struct Case {
        const char* label;
        Close close;
        bool keptOut;
    } cases[] = {
        {"retire", Close::Retire, true},
        {"stand down", Close::StandDown, true},
        {"finale", Close::Finale, true},
        {"no close", Close::None, false},
        {"finale with the hero down", Close::FinaleHeroDown, false}, // last: he stays down
    };
    Tilemap::Layer& entities = addLayer("Entities", true);
    entities.type = Tilemap::Layer::ObjectGroup;
    entities.objects.push_back(testsupport::mapObject("BossKitMapBoss", "Enemy", 96, 64, 320, 144));
    Player* hero = makeHero(200.0f, kFloor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Forgets the boss beaten in the previous case, which would otherwise keep this case's
        // boss from spawning.
        play->beatenBosses.clear();
        play->spawnMapEntities(map());
        ASSERT_EQ(play->mapActors.size(), 1u);
        Actor& boss = *play->mapActors.front();

        Sprite* sprite = nullptr;
        std::unique_ptr<SoundInstance> loop;
        State dead, outro;
        switch (c.close) {
        case Close::Retire:
            bosskit::retire(boss);
            break;
        case Close::StandDown:
            bosskit::standDown(boss, nullptr);
            break;
        case Close::FinaleHeroDown:
            // The hero must be down before finale and the dead state run, so this case sets him
            // dying and then shares the finale code.
            hero->setState(hero->state(Player::Dying));
            [[fallthrough]];
        case Close::Finale:
            bosskit::finale(boss, sprite, loop, 0, dead, outro);
            // No step follows, so the boss has to be recorded as beaten by the time the dead state
            // is entered.
            boss.setState(&dead);
            break;
        case Close::None:
            break;
        }
        EXPECT_EQ(play->beatenAt(0), c.keptOut);

        // Stands for the rebuild after a respawn. Do not use the boss reference beyond this point,
        // as the map's actors are made anew; the hero must come through as the same object.
        play->spawnMapEntities(map());
        EXPECT_EQ(play->mapActors.size(), c.keptOut ? 0u : 1u);
        EXPECT_EQ(play->player, hero);
    }
}

// Unlike the outro, which leaves the hero in KneelStand after a wait, standing down frees him into
// Idle at once, with no step needed.
TEST_F(BossKitTest, StandDownSendsTheHeroToIdleAndSwitchesTheBossOff) {
    Player* hero = makeHero(200.0f, kFloor);
    Actor* boss = play->spawn<Actor>(300.0f, kFloor);
    bosskit::startFight(*boss);
    bosskit::standDown(*boss, nullptr);
    EXPECT_TRUE(hero->inState(Player::Idle));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_FALSE(boss->active);
}

} // namespace
