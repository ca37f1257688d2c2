#include "bosses/construction_worker.h"

#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace {

using arena::kFloor;
using arena::kStep;
const ConstructionWorkerTuning kTuning{};

// Arena from x 160 to 480, top 96, floor line 208.
class ConstructionWorkerTest : public arena::BossArenaTest {
protected:
    ConstructionWorker* makeBoss() {
        return spawnFromMap<ConstructionWorker>("ConstructionWorker", 160, 96, 320, 112);
    }

    // A boss that has fallen in and stands on the floor, the hero at hx.
    ConstructionWorker* landedBoss(float hx) {
        if (!play->player)
            makeHero(hx, kFloor);
        ConstructionWorker* boss = makeBoss();
        hero()->x = 300.0f;
        step();
        hero()->x = hx;
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->introLanding; }, 3.0));
        return boss;
    }

    Player* hero() { return play->player; }

    // Hits spaced so that each one counts.
    void hitTimes(ConstructionWorker& boss, int count) {
        for (int i = 0; i < count; ++i) {
            boss.hurtTimer = 0.0;
            boss.hurt(boss.sprite, box(), 2, boss.x, boss.y - 20.0f);
        }
    }
};

TEST_F(ConstructionWorkerTest, FactoryBuildsAnInvisibleWaitingBossAtTheArenaCorner) {
    ConstructionWorker* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->x, 480.0f - 16.0f);
    EXPECT_FLOAT_EQ(boss->y, 96.0f);
    EXPECT_EQ(boss->currentState, &boss->waitForHero);
    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(boss->sprite->animation, nullptr); // nothing to see, no boxes
    step();                                      // no hero: nothing happens
    EXPECT_EQ(boss->currentState, &boss->waitForHero);
}

TEST_F(ConstructionWorkerTest, FallsInOnlyOnceTheHeroIsWellInsideTheArena) {
    const auto reach = static_cast<float>(kTuning.fallInReach);
    struct Case {
        float hx, hy;
        bool starts;
    } cases[] = {
        {250.0f, kFloor, true},         {160.0f + reach - 0.5f, kFloor, false},
        {160.0f + reach, kFloor, true}, {480.0f, kFloor, false}, // x < right
        {300.0f, 96.0f, false},                                  // y > top
        {300.0f, 208.5f, false},                                 // y <= bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fallInReach: " << c.hx << ", " << c.hy);
        clearActors();
        Player* player = play->player ? play->player : makeHero(c.hx, c.hy);
        player->x = c.hx;
        player->y = c.hy;
        ConstructionWorker* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState == &boss->fallIn, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        EXPECT_EQ(player->inState(Player::Locked), c.starts);
    }
}

TEST_F(ConstructionWorkerTest, LandsHoldsTheHeroThenThrowsHighAndLowHammers) {
    ConstructionWorker* boss = landedBoss(200.0f);
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_TRUE(boss->hittable);
    EXPECT_TRUE(hero()->inState(Player::Locked));
    EXPECT_GT(play->particles.particles.size(), 0u); // landing smoke

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwHammer; }, 2.5));
    EXPECT_TRUE(hero()->inState(Player::Idle)); // released when the fight begins
    ASSERT_TRUE(runUntil([&] { return !live<Hammer>().empty(); }, 1.0));
    Hammer* first = live<Hammer>()[0];
    EXPECT_EQ(first->bounces, 0u);
    EXPECT_LT(first->velocityX, 0.0f); // the hero is to the left
    EXPECT_NEAR(first->y, kFloor - kTuning.highThrowHeight, 0.01f) << "highThrowHeight";
    EXPECT_EQ(boss->currentState, &boss->regroup);

    // From a distance the next throw comes a regroup and a throw later, low this time.
    SCOPED_TRACE("regroupTime, throwHammerTime, lowThrowHeight, throwReach");
    const float bossX = boss->x;
    ASSERT_TRUE(runUntil([&] { return boss->throwCount == 2; },
                         kTuning.regroupTime + kTuning.throwHammerTime + 0.5));
    // The first hammer may be gone and its memory reused, so the new one is told by what it is:
    // just thrown, and the only one at the low height.
    const std::vector<Hammer*> after = live<Hammer>();
    ASSERT_FALSE(after.empty());
    Hammer* second = after.back();
    EXPECT_LT(second->stateTime, 0.05);
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const Hammer* h) {
                                return std::fabs(h->y - (kFloor - kTuning.lowThrowHeight)) < 0.01f;
                            }),
              1);
    EXPECT_NEAR(second->y, kFloor - kTuning.lowThrowHeight, 0.01f);
    // It has flown one step already.
    EXPECT_NEAR(second->x, bossX - kTuning.throwReach, kTuning.throwSpeed * kStep * 1.5f);
}

TEST_F(ConstructionWorkerTest, HeroAtTheBossesXGetsTheHammerThrownLeft) {
    ConstructionWorker* boss = landedBoss(200.0f);
    hero()->x = boss->x;
    boss->setState(&boss->throwHammer);
    run(0.45);
    ASSERT_EQ(live<Hammer>().size(), 1u);
    EXPECT_LT(live<Hammer>()[0]->velocityX, 0.0f);
}

TEST_F(ConstructionWorkerTest, LeapScattersHammersAwayFromWallsOrLeapsOverTheHero) {
    struct Case {
        const char* name;
        float heroOffset; // hero x - boss x
        bool wallBehind;
        std::size_t hammers;
        float velocityX;
    } cases[] = {
        {"hero left, open", -30.0f, false, 3, kTuning.leapSpeedX},
        {"hero right, open", 30.0f, false, 3, -kTuning.leapSpeedX},
        {"hero level", 0.0f, false, 3, -kTuning.leapSpeedX},
        {"hero right, wall behind", 30.0f, true, 0, kTuning.leapSpeedX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " (leapSpeedX, scatterThrows)");
        clearActors();
        ConstructionWorker* boss = landedBoss(200.0f);
        boss->x = 320.0f;
        hero()->x = boss->x + c.heroOffset;
        setCell(18, 12, c.wallBehind ? '#' : '.'); // x 288..304, just left of the boss
        boss->setState(&boss->leap);
        const auto hammers = live<Hammer>();
        EXPECT_EQ(hammers.size(), c.hammers);
        EXPECT_FLOAT_EQ(boss->velocityX, c.velocityX);
        for (const Hammer* h : hammers) {
            EXPECT_EQ(h->bounces, 1u);
            EXPECT_FLOAT_EQ(h->gravity, boss->tuning().scatterGravity);
            EXPECT_LT(h->velocityX * c.velocityX, 0.0f); // toward the hero, away from his leap
        }
        // He comes down on the floor again and regroups, facing the hero.
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->regroup; }, 3.0));
        EXPECT_FLOAT_EQ(boss->y, kFloor);
        setCell(18, 12, '.');
    }
}

TEST_F(ConstructionWorkerTest, CloseHeroMakesHimDuckAndLeap) {
    ConstructionWorker* boss = landedBoss(200.0f);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->regroup; }, 4.0));
    SCOPED_TRACE("crouchRange, regroupTime, crouchTime");
    hero()->x = boss->x - 0.6f * kTuning.crouchRange;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->crouch; },
                         kTuning.regroupTime + kTuning.throwHammerTime + 0.5));
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->leap; }, kTuning.crouchTime + 0.5));
}

TEST_F(ConstructionWorkerTest, HitsCountOnlyOutsideTheHurtTimerAndHisHitPointsKill) {
    ConstructionWorker* boss = landedBoss(200.0f);
    SCOPED_TRACE("maxHitPoints, hurtTime, hurtFlashTime, beatenShieldTime");
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Hurt);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().hurtTime);
    EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, boss->tuning().hurtFlashTime);
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 4, 0, 0), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, kTuning.maxHitPoints - 1);
    hitTimes(*boss, kTuning.maxHitPoints - 2);
    EXPECT_EQ(boss->hitPoints, 1);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 3, 0, 0), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->dying);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().beatenShieldTime);
    // A beaten boss takes no further hits, even once the long hurt timer has run out.
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Ignored);
    EXPECT_EQ(boss->currentState, &boss->dying);
}

TEST_F(ConstructionWorkerTest, DeathStoresTheStageTimeKneelsTheHeroAndReopensTheArena) {
    ConstructionWorker* boss = landedBoss(200.0f);
    ASSERT_TRUE(runUntil([&] { return !live<Hammer>().empty(); }, 4.0));
    play->speedrunRunning = true;
    play->speedrunTime = 123.5;
    SCOPED_TRACE("maxHitPoints, dyingTime, explodedTime, finaleOutroTime");
    hitTimes(*boss, kTuning.maxHitPoints);
    EXPECT_TRUE(live<Hammer>().empty()); // every hammer goes with the first step of dying
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->exploded; }, kTuning.dyingTime + 0.2));
    EXPECT_TRUE(hero()->inState(Player::Kneel));
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[0], 123.5);
    EXPECT_TRUE(play->arenaLocked);

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->defeated; },
                         kTuning.explodedTime + 0.25));
    run(bosskit::kitTuning.finaleOutroTime - 0.1);
    EXPECT_TRUE(play->arenaLocked);
    EXPECT_TRUE(boss->active);
    run(0.2);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(hero()->inState(Player::KneelStand));
    EXPECT_FALSE(boss->active);
}

TEST_F(ConstructionWorkerTest, DeathWhileTheHeroDiesLeavesTheClockAndHeroAlone) {
    ConstructionWorker* boss = landedBoss(200.0f);
    play->speedrunRunning = true;
    play->speedrunTime = 50.0;
    hero()->setState(hero()->state(Player::Dying));
    SCOPED_TRACE("maxHitPoints, dyingTime, explodedTime");
    hitTimes(*boss, kTuning.maxHitPoints);
    run(kTuning.dyingTime + 0.1);
    EXPECT_EQ(boss->currentState, &boss->exploded);
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[0], 0.0);
    EXPECT_TRUE(hero()->inState(Player::Dying));
    run(kTuning.explodedTime + bosskit::kitTuning.finaleOutroTime + 0.5);
    EXPECT_FALSE(play->arenaLocked);             // the arena opens all the same
    EXPECT_TRUE(hero()->inState(Player::Dying)); // the forced change is refused
}

TEST_F(ConstructionWorkerTest, RemovingTheBossSilencesItsExplosionLoop) {
    enableAudio();
    if (HasFatalFailure())
        return;
    ConstructionWorker* boss = landedBoss(200.0f);
    ASSERT_NE(boss->explosionLoop, nullptr);
    hitTimes(*boss, kTuning.maxHitPoints);
    EXPECT_EQ(boss->explosionLoop->state, SoundInstance::Playing);
    boss->onRemove();
    EXPECT_EQ(boss->explosionLoop->state, SoundInstance::Stopped);
}

TEST_F(ConstructionWorkerTest, ThrownHammerSlowsTowardCruiseAndExplodesOnAWall) {
    makeHero(300.0f, kFloor);
    play->camera.position.x = 200.0f; // the view reaches the left wall
    Hammer* hammer =
        play->spawn<Hammer>(200.0f, 150.0f, -kTuning.throwSpeed, 0.0f, 0.0f, std::uint8_t{0});
    step();
    EXPECT_GT(hammer->velocityX, -kTuning.throwSpeed);
    EXPECT_EQ(hammer->sprite->name, "ConstructionWorker/Right/Hammer");
    ASSERT_TRUE(runUntil(
        [&] { return !inScene(hammer) || hammer->currentState == &hammer->exploding; }, 3.0));
    ASSERT_TRUE(inScene(hammer));
    EXPECT_LT(hammer->x, 24.0f); // at the left wall (column 0)
    EXPECT_EQ(hammer->sprite->name, "Particles/Explosions/Medium");
    ASSERT_TRUE(runUntil([&] { return !inScene(hammer); }, 2.0));
}

TEST_F(ConstructionWorkerTest, BouncingHammerExplodesOnTheBounceAfterItsLast) {
    makeHero(300.0f, kFloor);
    Hammer* hammer =
        play->spawn<Hammer>(320.0f, 150.0f, 0.0f, 0.0f, kTuning.scatterGravity, std::uint8_t{1});
    int lastBounces = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            if (!inScene(hammer) || hammer->currentState == &hammer->exploding)
                return true;
            EXPECT_GE(hammer->floorBounces, lastBounces);
            lastBounces = hammer->floorBounces;
            return false;
        },
        10.0));
    ASSERT_TRUE(inScene(hammer));
    EXPECT_EQ(hammer->floorBounces, kTuning.hammerBounces + 1) << "hammerBounces";
    EXPECT_LT(hammer->y, kFloor);
}

TEST_F(ConstructionWorkerTest, HammerLeavingTheViewIsRemoved) {
    makeHero(300.0f, kFloor);
    // The view is x 120..520 around the camera; outside the walls nothing stops the hammer.
    Hammer* hammer = play->spawn<Hammer>(515.0f, 60.0f, 350.0f, 0.0f, 0.0f, std::uint8_t{1});
    step();
    EXPECT_FALSE(inScene(hammer));
}

// His signature moves, each held against the record members that shape it (named in the row)
// and against the arena he fights in (x 160 to 480, 112 px high).
TEST_F(ConstructionWorkerTest, SignatureMovesFollowTheirRecord) {
    struct Row {
        const char* members;
        std::function<void(ConstructionWorker&)> check;
    };
    const Row rows[] = {
        {"throwSpeed, hammerCruiseSpeed, hammerSlowing: a thrown hammer",
         [this](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             boss.setState(&boss.throwHammer);
             ASSERT_TRUE(
                 runUntil([&] { return !live<Hammer>().empty(); }, t.throwHammerTime + 0.5));
             Hammer* hammer = live<Hammer>()[0];
             // Thrown at throwSpeed, it has slowed for a step or two toward its cruise.
             const float v0 = -t.throwSpeed;
             const float slow = t.hammerSlowing * static_cast<float>(kStep);
             const float v2 =
                 v0 + (-t.hammerCruiseSpeed - v0) * (1.0f - (1.0f - slow) * (1.0f - slow));
             EXPECT_GE(hammer->velocityX, v0);
             EXPECT_LE(hammer->velocityX, v2 + 0.5f);
             // Left alone (the boss put aside, so that no new hammer takes its place), one
             // settles to its cruise.
             boss.active = false;
             Hammer* lone =
                 play->spawn<Hammer>(140.0f, 150.0f, t.throwSpeed, 0.0f, 0.0f, std::uint8_t{0});
             run(4.5 / t.hammerSlowing);
             if (inScene(lone) && lone->currentState == &lone->flying) {
                 EXPECT_NEAR(lone->velocityX, t.hammerCruiseSpeed, 0.1f * t.hammerCruiseSpeed);
             }
             // A hammer the hero can see coming across the arena, and jump.
             EXPECT_LE(t.throwSpeed, 600.0f);
             EXPECT_LE(t.hammerCruiseSpeed, 200.0f);
         }},
        {"crouchRange, crouchTime: he ducks from a close hero, throws at a far one",
         [this](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             for (const bool close : {true, false}) {
                 boss.setState(&boss.regroup);
                 hero()->x = boss.x - (close ? t.crouchRange - 1.0f : t.crouchRange + 1.0f);
                 ASSERT_TRUE(runUntil([&] { return boss.currentState != &boss.regroup; },
                                      t.regroupTime + 0.5));
                 EXPECT_EQ(boss.currentState, close ? &boss.crouch : &boss.throwHammer);
             }
             boss.setState(&boss.crouch);
             int steps = 0;
             while (boss.currentState == &boss.crouch && steps < 600) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * kStep, t.crouchTime, 2.5 * kStep);
             // Close means within a few of his own widths, not across the arena.
             EXPECT_LE(t.crouchRange, 96.0f);
         }},
        {"leapSpeedX, leapSpeedY, leapGravity: the leap away",
         [this](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             boss.x = 320.0f;
             hero()->x = boss.x - 30.0f;
             boss.setState(&boss.leap);
             EXPECT_FLOAT_EQ(boss.velocityX, t.leapSpeedX);
             const float startX = boss.x;
             float top = boss.y;
             ASSERT_TRUE(runUntil(
                 [&] {
                     top = std::min(top, boss.y);
                     return boss.currentState == &boss.regroup;
                 },
                 4.0));
             const float rise = t.leapSpeedY * t.leapSpeedY / (2.0f * t.leapGravity);
             EXPECT_NEAR(kFloor - top, rise, 0.05f * rise);
             const float flight = 2.0f * t.leapSpeedY / t.leapGravity;
             EXPECT_NEAR(boss.x - startX, t.leapSpeedX * flight, 0.15f * t.leapSpeedX * flight);
             // Under the arena's top, and not from wall to wall.
             EXPECT_LT(rise, 112.0f);
             EXPECT_LT(t.leapSpeedX * flight, 200.0f);
         }},
        {"scatterThrows, scatterGravity, hammerBounces: the hammers scattered by a leap",
         [this](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             boss.x = 320.0f;
             hero()->x = boss.x - 30.0f; // on his left: the hammers fly left
             boss.setState(&boss.leap);
             const auto hammers = live<Hammer>();
             ASSERT_EQ(hammers.size(), std::size(t.scatterThrows));
             for (std::size_t i = 0; i < hammers.size(); ++i) {
                 EXPECT_FLOAT_EQ(hammers[i]->velocityX, -t.scatterThrows[i][0]);
                 EXPECT_FLOAT_EQ(hammers[i]->velocityY, t.scatterThrows[i][1]);
                 EXPECT_FLOAT_EQ(hammers[i]->gravity, t.scatterGravity);
             }
             EXPECT_LE(t.hammerBounces, 6);
         }},
        {"maxHitPoints, hurtFlashTime, beatenShieldTime, beatenFlashTime: blows",
         [this](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             hitTimes(boss, t.maxHitPoints - 1);
             EXPECT_EQ(boss.hitPoints, 1);
             EXPECT_DOUBLE_EQ(boss.sprite->flashTimer, t.hurtFlashTime);
             hitTimes(boss, 1);
             EXPECT_EQ(boss.currentState, &boss.dying);
             step();
             EXPECT_NEAR(boss.sprite->flashTimer, t.beatenFlashTime, 2.0 * kStep);
             EXPECT_NEAR(boss.hurtTimer, t.beatenShieldTime, 2.0 * kStep);
             EXPECT_LE(t.maxHitPoints, 30);
             EXPECT_LE(t.hurtFlashTime, 0.5);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        clearActors();
        ConstructionWorker* boss = landedBoss(200.0f);
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwHammer; },
                             boss->tuning().introLandingTime + 0.5));
        row.check(*boss);
    }
}

} // namespace
