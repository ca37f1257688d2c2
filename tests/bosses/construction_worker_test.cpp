/*
 * Plays a boss fight step by step in a simulated arena and checks each phase against the tuning
 * record that shapes it. He waits unseen until the hero is far enough in, falls in, lands, then
 * goes round throw, regroup, crouch and leap until his hit points are gone, after which he dies,
 * explodes and gives the arena back. The fixture's helpers bring him to a known phase, and tests
 * then wait with bounded runs or force a state directly. The hammers he spawns are tested both
 * through him and alone. The later parameterised tests repeat the moves on a second record whose
 * values differ from one another, so that a mixed-up member shows.
 */
#include "bosses/construction_worker.h"

#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace {

using arena::kFloor;
using arena::kStep;
// The default-constructed record. landedBoss falls back on an equal one, so tests that pass no
// record may take their waits and expected values from here.
const ConstructionWorkerTuning kTuning{};

// Arena from x 160 to 480, top 96, floor line 208.
class ConstructionWorkerTest : public arena::BossArenaTest {
protected:
    // Beyond a move's own time, the bound of a wait for its end: a few steps.
    static constexpr double kMargin = 0.5;

    // Goes through the map object path, as a level would. The rectangle is x, y, width, height:
    // 160 + 320 = 480 is the right edge and 96 + 112 = 208 the floor line.
    ConstructionWorker* makeBoss() {
        return spawnFromMap<ConstructionWorker>("ConstructionWorker", 160, 96, 320, 112);
    }
    // Uses the same rectangle as the other overload, so the two bosses differ in their record and
    // not in their arena.
    ConstructionWorker* makeBoss(const ConstructionWorkerTuning& t) {
        return testsupport::spawnWithRecord<ConstructionWorker>(
            *play, testsupport::mapObject("ConstructionWorker", "Enemy", 160, 96, 320, 112), t);
    }
    // His fall from the arena's top into it, pulled by fallInGravity from fallInSpeedY.
    static double fallInTime(const ConstructionWorkerTuning& t) {
        // The positive root of h = v*t + g*t*t/2, with h = 208 - 96. For v = 214 and g = 720 it
        // gives (455.1 - 214) / 720, about 0.33 s. It divides by g, so it is no use for a record
        // without pull.
        const double v = t.fallInSpeedY, g = t.fallInGravity, h = 112.0;
        return (std::sqrt(v * v + 2.0 * g * h) - v) / g;
    }

    // A boss that has fallen in and stands on the floor, the hero at hx.
    ConstructionWorker* landedBoss(float hx, const ConstructionWorkerTuning& t = {}) {
        // Tests call this in a loop, so a hero may be there already; he is then kept and only
        // moved.
        if (!play->player)
            makeHero(hx, kFloor);
        ConstructionWorker* boss = makeBoss(t);
        // The fall in starts by the hero's place, and hx may be too near the left edge for it:
        // with a fallInReach of 44 he must stand at 204 or beyond, and many tests ask for 200. He
        // stands at 300 for the one step that triggers the fall, then goes to hx.
        hero()->x = 300.0f;
        step();
        hero()->x = hx;
        // An EXPECT and not an ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failure here the caller still gets the boss, in whatever state
        // he reached.
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->introLanding; },
                             fallInTime(t) + kMargin))
            << "fallInSpeedY, fallInGravity";
        return boss;
    }

    Player* hero() { return play->player; }

    // Hits spaced so that each one counts.
    void hitTimes(ConstructionWorker& boss, int count) {
        // Clearing hurtTimer before each blow keeps it from being ignored. A counted blow of 2
        // takes one hit point, so count is the number of points lost, and a count equal to those
        // left kills him.
        for (int i = 0; i < count; ++i) {
            boss.hurtTimer = 0.0;
            boss.hurt(boss.sprite, box(), 2, boss.x, boss.y - 20.0f);
        }
    }
};

TEST_F(ConstructionWorkerTest, FactoryBuildsAnInvisibleWaitingBossAtTheArenaCorner) {
    ConstructionWorker* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    // He waits 16 px inside the right edge, at the arena's top, which is where the fall in starts
    // from.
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
    // The cases sit on both sides of each edge of the trigger area. The left bound is inclusive,
    // since exactly 160 + reach starts the fight and half a pixel less doesn't; the right bound is
    // exclusive; a hero on the floor line itself still counts as inside.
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
        // The player is looked up again after clearActors, so this works whether or not one is
        // left. His position is then set for each case, since makeHero places only a new one.
        Player* player = play->player ? play->player : makeHero(c.hx, c.hy);
        player->x = c.hx;
        player->y = c.hy;
        ConstructionWorker* boss = makeBoss();
        step();
        // The boss's state, the arena lock and the hero's lock have to change in the same step. If
        // one lagged behind, the hero could walk out of a fight that had begun.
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

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwHammer; },
                         kTuning.introLandingTime + kMargin));
    EXPECT_TRUE(hero()->inState(Player::Idle)); // released when the fight begins
    // The hammer appears as the throw state ends, which is why the boss is already in regroup when
    // the wait sees it.
    ASSERT_TRUE(
        runUntil([&] { return !live<Hammer>().empty(); }, kTuning.throwHammerTime + kMargin));
    Hammer* first = live<Hammer>()[0];
    // A thrown hammer carries bounces 0 and a scattered one 1, which tells the two kinds apart.
    EXPECT_EQ(first->bounces, 0u);
    EXPECT_LT(first->velocityX, 0.0f); // the hero is to the left
    EXPECT_NEAR(first->y, kFloor - kTuning.highThrowHeight, 0.01f) << "highThrowHeight";
    EXPECT_EQ(boss->currentState, &boss->regroup);

    // From a distance the next throw comes a regroup and a throw later, low this time.
    SCOPED_TRACE("regroupTime, throwHammerTime, lowThrowHeight, throwReach");
    // Kept from before the wait, because the second hammer's start is measured from where he
    // stood.
    const float bossX = boss->x;
    // Waits on throwCount and not on the hammer list, since the first hammer may still be flying
    // and would end such a wait at once.
    ASSERT_TRUE(runUntil([&] { return boss->throwCount == 2; },
                         kTuning.regroupTime + kTuning.throwHammerTime + kMargin));
    // The first hammer may be gone and its memory reused, so the new one is told by what it is:
    // just thrown, and the only one at the low height.
    const std::vector<Hammer*> after = live<Hammer>();
    ASSERT_FALSE(after.empty());
    Hammer* second = after.back();
    // A small stateTime proves that the last entry in the list really is the new hammer and not
    // the first one.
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
    // Neither side is nearer here. The tie goes to the left, so the direction is never zero and
    // the hammer can't hang still.
    hero()->x = boss->x;
    boss->setState(&boss->throwHammer);
    // landedBoss stops in the landing, before the first throw, so forcing the state and running
    // just past its time leaves a single hammer in the scene.
    run(kTuning.throwHammerTime + 0.05);
    ASSERT_EQ(live<Hammer>().size(), 1u);
    EXPECT_LT(live<Hammer>()[0]->velocityX, 0.0f);
}

TEST_F(ConstructionWorkerTest, LeapScattersHammersAwayFromWallsOrLeapsOverTheHero) {
    struct Case {
        const char* name;
        float heroOffset; // hero x - boss x
        bool wallBehind;
        std::size_t hammers;
        // He normally leaps away from the hero, so a hero on the left gives a positive speed. A
        // hero level with him is treated like one on the right. With a wall behind him he leaps
        // toward the hero instead and scatters nothing.
        float velocityX;
    } cases[] = {
        {"hero left, open", -30.0f, false, 3, kTuning.leapSpeedX},
        {"hero right, open", 30.0f, false, 3, -kTuning.leapSpeedX},
        {"hero level", 0.0f, false, 3, -kTuning.leapSpeedX},
        {"hero right, wall behind", 30.0f, true, 0, kTuning.leapSpeedX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " (leapSpeedX, scatterThrows)");
        // Hammers and bosses of the case before must be gone, or the count taken below would
        // include them.
        clearActors();
        ConstructionWorker* boss = landedBoss(200.0f);
        boss->x = 320.0f;
        hero()->x = boss->x + c.heroOffset;
        // Cells are 16 px wide, so column 18 starts at 288. Row 12 spans y 192 to 208 and rests on
        // the floor line, so the block stands at his feet and not over his head.
        setCell(18, 12, c.wallBehind ? '#' : '.'); // x 288..304, just left of the boss
        boss->setState(&boss->leap);
        // Read before any step runs: the hammers are spawned on entering the leap, and their
        // speeds are still those they were given.
        const auto hammers = live<Hammer>();
        EXPECT_EQ(hammers.size(), c.hammers);
        EXPECT_FLOAT_EQ(boss->velocityX, c.velocityX);
        for (const Hammer* h : hammers) {
            EXPECT_EQ(h->bounces, 1u);
            EXPECT_FLOAT_EQ(h->gravity, boss->tuning().scatterGravity);
            // A negative product means opposite signs, which covers leaps to either side with one
            // check. In the wall case the list is empty and the loop does nothing.
            EXPECT_LT(h->velocityX * c.velocityX, 0.0f); // toward the hero, away from his leap
        }
        // He comes down on the floor again and regroups, facing the hero.
        ASSERT_TRUE(
            runUntil([&] { return boss->currentState == &boss->regroup; },
                     2.0 * boss->tuning().leapSpeedY / boss->tuning().leapGravity + kMargin))
            << "leapSpeedY, leapGravity";
        EXPECT_FLOAT_EQ(boss->y, kFloor);
        // Takes the block away so that the next case's fall in and leap meet open ground.
        setCell(18, 12, '.');
    }
}

TEST_F(ConstructionWorkerTest, CloseHeroMakesHimDuckAndLeap) {
    ConstructionWorker* boss = landedBoss(200.0f);
    // Lets the landing and the first throw pass, so that the hero is moved only once the boss is
    // in regroup. What he does next depends on the hero's distance when that regroup ends.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->regroup; },
                         kTuning.introLandingTime + kTuning.throwHammerTime + kMargin));
    SCOPED_TRACE("crouchRange, regroupTime, crouchTime");
    // Well inside crouchRange, so the result doesn't hang on the exact edge; for a range of 68
    // this is about 41 px.
    hero()->x = boss->x - 0.6f * kTuning.crouchRange;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->crouch; },
                         kTuning.regroupTime + kTuning.throwHammerTime + kMargin));
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->leap; }, kTuning.crouchTime + kMargin));
}

TEST_F(ConstructionWorkerTest, HitsCountOnlyOutsideTheHurtTimerAndHisHitPointsKill) {
    ConstructionWorker* boss = landedBoss(200.0f);
    SCOPED_TRACE("maxHitPoints, hurtTime, hurtFlashTime, beatenShieldTime");
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Hurt);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().hurtTime);
    EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, boss->tuning().hurtFlashTime);
    // A stronger blow is ignored as well while hurtTimer runs, and the hit points below show that
    // it cost nothing.
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 4, 0, 0), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, kTuning.maxHitPoints - 1);
    // One point is already gone, so this leaves exactly one: with 15 points, 1 + 13 blows have
    // counted. The next blow can then be checked as the killing one.
    hitTimes(*boss, kTuning.maxHitPoints - 2);
    EXPECT_EQ(boss->hitPoints, 1);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 3, 0, 0), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->dying);
    // The killing blow sets a different timer value from that of an ordinary hit.
    EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().beatenShieldTime);
    // A beaten boss takes no further hits, even once the long hurt timer has run out.
    boss->hurtTimer = 0.0;
    // With the timer at zero, only his being beaten can refuse this blow. Were it to count, dying
    // could start over.
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Ignored);
    EXPECT_EQ(boss->currentState, &boss->dying);
}

TEST_F(ConstructionWorkerTest, DeathStoresTheStageTimeKneelsTheHeroAndReopensTheArena) {
    ConstructionWorker* boss = landedBoss(200.0f);
    // Waits for a hammer to be in the air, because the check that his death clears the hammers
    // would otherwise pass with nothing to clear.
    ASSERT_TRUE(runUntil([&] { return !live<Hammer>().empty(); },
                         kTuning.introLandingTime + kTuning.throwHammerTime + kMargin));
    play->speedrunRunning = true;
    play->speedrunTime = 123.5;
    SCOPED_TRACE("maxHitPoints, dyingTime, explodedTime, finaleOutroTime");
    // The last of these blows kills him, and the hammers are looked for without a step in between,
    // so they must go on entering the dying state.
    hitTimes(*boss, kTuning.maxHitPoints);
    EXPECT_TRUE(live<Hammer>().empty()); // every hammer goes with the first step of dying
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->exploded; }, kTuning.dyingTime + 0.2));
    EXPECT_TRUE(hero()->inState(Player::Kneel));
    EXPECT_FALSE(play->speedrunRunning);
    // The clock has stopped and its value is stored by the time he explodes, while the arena stays
    // locked until the finale is over.
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[0], 123.5);
    EXPECT_TRUE(play->arenaLocked);

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->defeated; },
                         kTuning.explodedTime + 0.25));
    // Stops a tenth of a second short of the outro's end and then runs past it, so the release is
    // pinned to finaleOutroTime from both sides.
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
    // The hero has to be dying before the boss is beaten, so that the whole defeat plays with a
    // hero who can't win any more.
    hero()->setState(hero()->state(Player::Dying));
    SCOPED_TRACE("maxHitPoints, dyingTime, explodedTime");
    hitTimes(*boss, kTuning.maxHitPoints);
    // Just past dyingTime, to look while he is in exploded. By this point a normal win would have
    // stored the time and made the hero kneel.
    run(kTuning.dyingTime + 0.1);
    EXPECT_EQ(boss->currentState, &boss->exploded);
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[0], 0.0);
    EXPECT_TRUE(hero()->inState(Player::Dying));
    // Covers the exploded phase and the whole outro, with half a second to spare for the steps
    // between states.
    run(kTuning.explodedTime + bosskit::kitTuning.finaleOutroTime + 0.5);
    EXPECT_FALSE(play->arenaLocked);             // the arena opens all the same
    EXPECT_TRUE(hero()->inState(Player::Dying)); // the forced change is refused
}

TEST_F(ConstructionWorkerTest, RemovingTheBossSilencesItsExplosionLoop) {
    enableAudio();
    // A fatal assertion inside a helper returns only from that helper. Without this check the test
    // would go on with no audio.
    if (HasFatalFailure())
        return;
    ConstructionWorker* boss = landedBoss(200.0f);
    // The loop already exists once he has landed, before anything explodes; the defeat only starts
    // it playing.
    ASSERT_NE(boss->explosionLoop, nullptr);
    hitTimes(*boss, kTuning.maxHitPoints);
    EXPECT_EQ(boss->explosionLoop->state, SoundInstance::Playing);
    // Called directly, so that he stays in the scene and his loop can still be read afterwards.
    boss->onRemove();
    EXPECT_EQ(boss->explosionLoop->state, SoundInstance::Stopped);
}

TEST_F(ConstructionWorkerTest, ThrownHammerSlowsTowardCruiseAndExplodesOnAWall) {
    makeHero(300.0f, kFloor);
    // The view reaches 200 px to each side of the camera, so this shows x 0 to 400. With the
    // camera in its usual place the view would start at 120 and the hammer would be removed before
    // it met the wall.
    play->camera.position.x = 200.0f; // the view reaches the left wall
    // After the position come velocityX, velocityY, gravity and bounces. Zero gravity keeps its
    // flight level.
    Hammer* hammer =
        play->spawn<Hammer>(200.0f, 150.0f, -kTuning.throwSpeed, 0.0f, 0.0f, std::uint8_t{0});
    step();
    // The speed is negative, so greater means slower.
    EXPECT_GT(hammer->velocityX, -kTuning.throwSpeed);
    EXPECT_EQ(hammer->sprite->name, "ConstructionWorker/Right/Hammer");
    // inScene has to be asked first, since the hammer must not be read once it is gone. The wait
    // ends on removal as well as on the explosion, and the check after it tells which happened.
    // Cruise is its slowest speed, so 200 px at that speed bounds the flight: at 107 px/s, about
    // 1.9 s.
    ASSERT_TRUE(
        runUntil([&] { return !inScene(hammer) || hammer->currentState == &hammer->exploding; },
                 200.0 / kTuning.hammerCruiseSpeed + kMargin))
        << "hammerCruiseSpeed";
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
            // The order matters here too: a hammer that has left the scene must not be read.
            if (!inScene(hammer) || hammer->currentState == &hammer->exploding)
                return true;
            // The count may only stand still or grow, looked at after each step.
            EXPECT_GE(hammer->floorBounces, lastBounces);
            lastBounces = hammer->floorBounces;
            return false;
        },
        10.0));
    ASSERT_TRUE(inScene(hammer));
    // The bounce that bursts it is counted too. With hammerBounces 4 it leaves the floor four
    // times and explodes with floorBounces at 5.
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

// His fall in and his leap end on the floor within landLongest however weak the pull the
// orderings accept, and the fight goes on; a pull that never brings him down is refused.
TEST_F(ConstructionWorkerTest, HisFallInAndLeapLandWithinLandLongestAtTheEndsOfTheOrderings) {
    struct End {
        const char* what;
        float fallInSpeedY, fallInGravity, leapGravity;
    };
    const ConstructionWorkerTuning shipped;
    // A pull of 1e-3 from rest would need about 470 s to cover the 112 px, and a leap under it
    // would last 2000 s for each px/s of leapSpeedY. Landing in time can't come from the pull in
    // those rows, only from landLongest.
    const End ends[] = {
        {"the shipped falls", shipped.fallInSpeedY, shipped.fallInGravity, shipped.leapGravity},
        {"fallInGravity 1e-3 from rest: he hangs at the top", 0.0f, 1e-3f, shipped.leapGravity},
        {"leapGravity 1e-3: his leap hardly turns", shipped.fallInSpeedY, shipped.fallInGravity,
         1e-3f},
    };
    // A timed state leaves on the step past its time, the step after the clock shows it.
    const double late = 2.5 * arena::kStep;
    for (const End& end : ends) {
        SCOPED_TRACE(end.what);
        ConstructionWorkerTuning t;
        t.fallInSpeedY = end.fallInSpeedY;
        t.fallInGravity = end.fallInGravity;
        t.leapGravity = end.leapGravity;
        // The row must be a record the orderings accept; otherwise the test would say nothing
        // about records that can be used.
        recordcheck::expectOrdered(t, [](const ConstructionWorkerTuning& r) { return ordered(r); });
        clearActors();
        if (!play->player)
            makeHero(300.0f, kFloor);
        hero()->x = 300.0f;
        ConstructionWorker* boss = makeBoss(t);
        step();
        ASSERT_EQ(boss->currentState, &boss->fallIn);
        arena::StateClock clock = arena::clockFrom(boss->currentState);
        // The extra second lets a late landing show as a failure, and the bound keeps a boss who
        // never lands from looping for ever.
        while (boss->currentState == &boss->fallIn && clock.time < t.landLongest + 1.0) {
            step();
            clock.tick(boss->currentState);
        }
        ASSERT_EQ(boss->currentState, &boss->introLanding) << "still falling in";
        EXPECT_LE(clock.stay(boss->fallIn), t.landLongest + late);
        // However the fall ends, by the pull or by landLongest, he must stand exactly on the floor
        // line.
        EXPECT_FLOAT_EQ(boss->y, kFloor);
        EXPECT_TRUE(boss->hittable) << "the fight begins";
        // Forced from the landing, so no throw or regroup comes between the two measured falls.
        boss->setState(&boss->leap);
        clock = arena::clockFrom(boss->currentState);
        while (boss->currentState == &boss->leap && clock.time < t.landLongest + 1.0) {
            step();
            clock.tick(boss->currentState);
        }
        ASSERT_EQ(boss->currentState, &boss->regroup) << "still in the air";
        EXPECT_LE(clock.stay(boss->leap), t.landLongest + late);
        EXPECT_FLOAT_EQ(boss->y, kFloor);
    }
    // Each pair spoils one pull and keeps the other valid, zero for the fall and negative for the
    // leap, so both halves of the ordering are tried. They must be refused with the same words.
    for (const auto& [fallIn, leap] : {std::pair{0.0f, shipped.leapGravity},
                                       std::pair{shipped.fallInGravity, -shipped.leapGravity}}) {
        ConstructionWorkerTuning t;
        t.fallInGravity = fallIn;
        t.leapGravity = leap;
        EXPECT_EQ(
            recordcheck::refusal(t, [](const ConstructionWorkerTuning& r) { return ordered(r); }),
            "his fall in and his leap come down to the floor");
    }
}

// A record where no two members of a kind share a value, its orderings kept: a member read in
// the place of another then moves the move that reads it.
void listMembers(recordcheck::MemberList<ConstructionWorkerTuning>& m) {
    ConstructionWorkerTuning& t = m.record;
    // Each call ties a name to a member and its second value. The names are also compared with the
    // row labels of the signature test, so they have to be spelled the same in both places.
    m("introLandingTime", t.introLandingTime, 1.86);
    // Must stay well above the natural falls, or it would cut them short: with the values below,
    // the fall in takes about 0.33 s and the leap about 0.93 s.
    m("landLongest", t.landLongest, 2.6);
    m("regroupTime", t.regroupTime, 1.6);
    m("crouchTime", t.crouchTime, 0.54);
    m("dyingTime", t.dyingTime, 1.3);
    m("explodedTime", t.explodedTime, 0.27);
    m("throwHammerTime", t.throwHammerTime, 0.43);
    m("hurtTime", t.hurtTime, 0.19);
    m("beatenShieldTime", t.beatenShieldTime, 2.14);
    m("hurtFlashTime", t.hurtFlashTime, 0.22);
    m("beatenFlashTime", t.beatenFlashTime, 1.9);
    m("fallInSpeedX", t.fallInSpeedX, 93.0f);
    m("fallInSpeedY", t.fallInSpeedY, 214.0f);
    m("throwSpeed", t.throwSpeed, 330.0f);
    // Together with leapSpeedY 270 and leapGravity 580 this makes a leap about 63 px high and 140
    // px long, inside the limits of 112 and 200 that leapAway sets.
    m("leapSpeedX", t.leapSpeedX, 150.0f);
    m("leapSpeedY", t.leapSpeedY, 270.0f);
    m("defeatDriftSpeed", t.defeatDriftSpeed, 5.5f);
    m("defeatHopSpeed", t.defeatHopSpeed, 64.0f);
    m("hammerCruiseSpeed", t.hammerCruiseSpeed, 107.0f);
    // Each pair is a hammer's velocityX and velocityY. The first is positive here and gets its
    // sign from the hero's side; the second is negative because up is toward smaller y.
    m("scatterThrows[0][0]", t.scatterThrows[0][0], 32.0f);
    m("scatterThrows[0][1]", t.scatterThrows[0][1], -310.0f);
    m("scatterThrows[1][0]", t.scatterThrows[1][0], 104.0f);
    m("scatterThrows[1][1]", t.scatterThrows[1][1], -390.0f);
    m("scatterThrows[2][0]", t.scatterThrows[2][0], 180.0f);
    m("scatterThrows[2][1]", t.scatterThrows[2][1], -520.0f);
    m("fallInGravity", t.fallInGravity, 720.0f);
    m("leapGravity", t.leapGravity, 580.0f);
    m("scatterGravity", t.scatterGravity, 530.0f);
    m("defeatGravity", t.defeatGravity, 109.0f);
    // Puts the trigger at x 204, beyond the 200 where most tests place the hero; landedBoss relies
    // on its own detour to 300 to start the fall.
    m("fallInReach", t.fallInReach, 44.0);
    m("crouchRange", t.crouchRange, 68.0f);
    m("highThrowHeight", t.highThrowHeight, 30.0f);
    m("lowThrowHeight", t.lowThrowHeight, 9.0f);
    m("throwReach", t.throwReach, 34.0f);
    m("hammerSlowing", t.hammerSlowing, 2.1f);
    m("maxHitPoints", t.maxHitPoints, 15);
    m("hammerBounces", t.hammerBounces, 4);
}

ConstructionWorkerTuning distinctTuning() {
    return recordcheck::secondRecord<ConstructionWorkerTuning>(listMembers);
}

TEST(ConstructionWorkerRecord, TheSecondRecordTellsEveryMemberApartAndKeepsTheOrderings) {
    const ConstructionWorkerTuning t = distinctTuning();
    recordcheck::expectMemberList<ConstructionWorkerTuning>(listMembers, 5.0 * arena::kStep);
    recordcheck::expectOrdered(t, [](const ConstructionWorkerTuning& r) { return ordered(r); });
}

// His signature moves on the shipped record and on the second one, each held against the record
// members that shape it (named in the row) and against the arena he fights in (x 160 to 480,
// 112 px high); both sides of a mirrored move are driven.
class ConstructionWorkerMoves : public ConstructionWorkerTest,
                                public testing::WithParamInterface<bool> {
protected:
    // A wait by runUntil counts its first look and the step that shows the change besides the
    // steps of a state that leaves on the step after its time: up to 4 steps over it.
    static void expectLasted(int steps, double seconds) {
        // The band runs from exactly the given time to four steps over it, so a state that ends
        // early fails while the wait's own extra steps pass.
        EXPECT_NEAR(steps * kStep, seconds + 2.0 * kStep, 2.0 * kStep);
    }
    // The parameter picks the record: false is the shipped one, true the one with distinct values.
    ConstructionWorkerTuning record() const {
        return GetParam() ? distinctTuning() : ConstructionWorkerTuning{};
    }
};

// The fall in, a row of its own beside the signature table's.
constexpr const char* kFallInRow =
    "fallInReach, fallInSpeedX, fallInSpeedY, fallInGravity, introLandingTime: the fall in";

TEST_P(ConstructionWorkerMoves, HeFallsInFromTheTopOnceTheHeroIsFarEnoughIn) {
    SCOPED_TRACE(kFallInRow);
    const ConstructionWorkerTuning t = record();
    makeHero(160.0f, kFloor);
    ConstructionWorker* boss = makeBoss(t);
    // Half a pixel short of the trigger, then half a pixel past it, so a wrong fallInReach fails
    // one of the two checks.
    hero()->x = 160.0f + static_cast<float>(t.fallInReach) - 0.5f;
    step();
    EXPECT_EQ(boss->currentState, &boss->waitForHero);
    hero()->x = 160.0f + static_cast<float>(t.fallInReach) + 0.5f;
    step();
    ASSERT_EQ(boss->currentState, &boss->fallIn);
    // He waits near the right edge, so his sideways speed is negative and carries him into the
    // arena.
    EXPECT_FLOAT_EQ(boss->velocityX, -t.fallInSpeedX);
    EXPECT_FLOAT_EQ(boss->velocityY, t.fallInSpeedY);
    EXPECT_FLOAT_EQ(boss->gravity, t.fallInGravity);
    const float startX = boss->x;
    int steps = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            // Counts the looks the wait takes, which stand in for steps and give the length of the
            // fall.
            ++steps;
            return boss->currentState == &boss->introLanding;
        },
        fallInTime(t) + kMargin));
    // The formula is for smooth motion and the game moves in steps, hence the tenth of leeway
    // besides the two steps.
    EXPECT_NEAR(steps * kStep, fallInTime(t), 0.1 * fallInTime(t) + 2.0 * kStep);
    // The drift is held against the measured steps and not the computed time, so an error in the
    // fall's length doesn't count twice. On the second record it is about 93 * 0.33, or 31 px.
    EXPECT_NEAR(startX - boss->x, t.fallInSpeedX * steps * kStep, t.fallInSpeedX * 3.0 * kStep);
    steps = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            ++steps;
            return boss->currentState == &boss->throwHammer;
        },
        t.introLandingTime + kMargin));
    expectLasted(steps, t.introLandingTime);
}

TEST_P(ConstructionWorkerMoves, SignatureMovesFollowTheirRecord) {
    // The members text serves twice: it is the trace shown on a failure and the label in which the
    // last check looks for member names. A check is handed a boss who has just entered his throw.
    struct Row {
        const char* members;
        std::function<void(ConstructionWorker&)> check;
    };
    // A hammer he throws or scatters flies on his record, the one under test.
    const auto onHisRecord = [](const Hammer& h, const ConstructionWorkerTuning& t) {
        EXPECT_EQ(h.tuning().hammerCruiseSpeed, t.hammerCruiseSpeed) << "hammerCruiseSpeed";
        EXPECT_EQ(h.tuning().hammerSlowing, t.hammerSlowing) << "hammerSlowing";
        EXPECT_EQ(h.tuning().hammerBounces, t.hammerBounces) << "hammerBounces";
    };
    // The leap away from a hero on the side -s, without a wall behind him.
    const auto leapAway = [this](ConstructionWorker& boss, float s) {
        const ConstructionWorkerTuning& t = boss.tuning();
        boss.x = 320.0f;
        // s is the direction he should leap, 1 for right and -1 for left, and the hero stands on
        // the other side. Multiplying a distance by s makes it positive for either direction, so
        // one set of checks serves both.
        hero()->x = boss.x - s * 30.0f;
        boss.setState(&boss.leap);
        EXPECT_FLOAT_EQ(boss.velocityX, s * t.leapSpeedX);
        const float startX = boss.x;
        float top = boss.y;
        // Up takes leapSpeedY / leapGravity and down the same again: 2 * 270 / 580 is about 0.93
        // s.
        const float flight = 2.0f * t.leapSpeedY / t.leapGravity;
        ASSERT_TRUE(runUntil(
            [&] {
                // y grows downward, so the smallest value seen is the highest point.
                top = std::min(top, boss.y);
                return boss.currentState == &boss.regroup;
            },
            flight + kMargin));
        // The height at which the pull has used up the upward speed: 270 * 270 / (2 * 580) is
        // about 63 px.
        const float rise = t.leapSpeedY * t.leapSpeedY / (2.0f * t.leapGravity);
        EXPECT_NEAR(kFloor - top, rise, 0.05f * rise);
        EXPECT_NEAR((boss.x - startX) * s, t.leapSpeedX * flight, 0.15f * t.leapSpeedX * flight);
        // Under the arena's top, and not from wall to wall.
        EXPECT_LT(rise, 112.0f);
        EXPECT_LT(t.leapSpeedX * flight, 200.0f);
    };
    // The hammers a leap scatters toward a hero on the side s.
    const auto scatter = [this, onHisRecord](ConstructionWorker& boss, float s) {
        const ConstructionWorkerTuning& t = boss.tuning();
        boss.x = 320.0f;
        hero()->x = boss.x + s * 30.0f;
        boss.setState(&boss.leap);
        const auto hammers = live<Hammer>();
        // Fatal, because the loop indexes scatterThrows by the hammers' count. It leaves only this
        // lambda, and the rows after it still run.
        ASSERT_EQ(hammers.size(), std::size(t.scatterThrows));
        for (std::size_t i = 0; i < hammers.size(); ++i) {
            // The hammers are expected in the order of the table, and only the sideways speed is
            // mirrored.
            EXPECT_FLOAT_EQ(hammers[i]->velocityX, s * t.scatterThrows[i][0]);
            EXPECT_FLOAT_EQ(hammers[i]->velocityY, t.scatterThrows[i][1]);
            EXPECT_FLOAT_EQ(hammers[i]->gravity, t.scatterGravity);
            onHisRecord(*hammers[i], t);
        }
    };
    // The leap from a wall on the side -s: over the hero on the side s, with no hammers.
    const auto leapOver = [this](ConstructionWorker& boss, float s) {
        const ConstructionWorkerTuning& t = boss.tuning();
        boss.x = 320.0f;
        hero()->x = boss.x + s * 30.0f;
        // The block goes on the side away from the hero, where he would otherwise leap.
        const int wall = s > 0.0f ? 18 : 21; // x 288..304 or 336..352, 20 px behind him
        setCell(wall, 12, '#');
        boss.setState(&boss.leap);
        EXPECT_TRUE(live<Hammer>().empty()) << "scatterThrows: none from a wall";
        EXPECT_FLOAT_EQ(boss.velocityX, s * t.leapSpeedX) << "leapSpeedX";
        EXPECT_FLOAT_EQ(boss.velocityY, -t.leapSpeedY) << "leapSpeedY";
        const float startX = boss.x;
        const float flight = 2.0f * t.leapSpeedY / t.leapGravity;
        ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.regroup; }, flight + kMargin))
            << "leapSpeedY, leapGravity";
        EXPECT_NEAR((boss.x - startX) * s, t.leapSpeedX * flight, 0.15f * t.leapSpeedX * flight)
            << "leapSpeedX";
        // He starts 30 px short of the hero and travels about 140 px on the second record, so he
        // lands roughly 110 px beyond him and has to turn round to face him.
        EXPECT_GT((boss.x - hero()->x) * s, 0.0f) << "over the hero";
        EXPECT_EQ(boss.facing, s > 0.0f ? Facing::Left : Facing::Right) << "facing the hero";
        setCell(wall, 12, '.');
    };
    const Row rows[] = {
        {"throwSpeed, hammerCruiseSpeed, hammerSlowing: a thrown hammer",
         [this, onHisRecord](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             boss.setState(&boss.throwHammer);
             ASSERT_TRUE(
                 runUntil([&] { return !live<Hammer>().empty(); }, t.throwHammerTime + kMargin));
             Hammer* hammer = live<Hammer>()[0];
             // Thrown at throwSpeed, it has slowed for a step or two toward its cruise.
             const float v0 = -t.throwSpeed;
             const float slow = t.hammerSlowing * static_cast<float>(kStep);
             // Each step closes the part slow of the gap to the cruise speed, so two steps leave
             // (1 - slow) squared of it. With slow at 0.04, a throw at -330 and a cruise of -107,
             // the closed part is 0.0784 of 223, which gives about -312.5.
             const float v2 =
                 v0 + (-t.hammerCruiseSpeed - v0) * (1.0f - (1.0f - slow) * (1.0f - slow));
             EXPECT_GE(hammer->velocityX, v0);
             EXPECT_LE(hammer->velocityX, v2 + 0.5f);
             onHisRecord(*hammer, t);
             // Left alone (the boss put aside, so that no new hammer takes its place), one
             // settles to its cruise.
             boss.active = false;
             Hammer* lone =
                 play->spawn<Hammer>(140.0f, 150.0f, t.throwSpeed, 0.0f, 0.0f, std::uint8_t{0}, t);
             // After 4.5 time constants about 1 percent of the gap is left. From 330 toward 107
             // that is some 2.5 px/s, well within the tenth allowed below.
             run(4.5 / t.hammerSlowing);
             // It may have met a wall or left the view before settling, and then there is no speed
             // to check.
             if (inScene(lone) && lone->currentState == &lone->flying) {
                 EXPECT_NEAR(lone->velocityX, t.hammerCruiseSpeed, 0.1f * t.hammerCruiseSpeed);
             }
             // A hammer the hero can see coming across the arena, and jump.
             EXPECT_LE(t.throwSpeed, 600.0f);
             EXPECT_LE(t.hammerCruiseSpeed, 200.0f);
         }},
        {"crouchRange, crouchTime, regroupTime: after his regroup he ducks from a close hero, "
         "throws at a far one",
         [this](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             for (const bool close : {true, false}) {
                 boss.setState(&boss.regroup);
                 // One pixel to each side of crouchRange: at 68 the hero stands 67 px away and
                 // then 69, and the boss's choice must change between them.
                 hero()->x = boss.x - (close ? t.crouchRange - 1.0f : t.crouchRange + 1.0f);
                 int waited = 0;
                 ASSERT_TRUE(runUntil(
                     [&] {
                         ++waited;
                         return boss.currentState != &boss.regroup;
                     },
                     t.regroupTime + kMargin));
                 expectLasted(waited, t.regroupTime);
                 EXPECT_EQ(boss.currentState, close ? &boss.crouch : &boss.throwHammer);
             }
             boss.setState(&boss.crouch);
             int steps = 0;
             // Steps by hand, so the count has none of runUntil's extra looks and the tolerance
             // can reach both ways. The limit of 600 turns a crouch that never ends into a failed
             // check.
             while (boss.currentState == &boss.crouch && steps < 600) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * kStep, t.crouchTime, 2.5 * kStep);
             // Close means within a few of his own widths, not across the arena.
             EXPECT_LE(t.crouchRange, 96.0f);
         }},
        {"leapSpeedX, leapSpeedY, leapGravity: the leap away to the right",
         [this, leapAway](ConstructionWorker& boss) { leapAway(boss, 1.0f); }},
        {"leapSpeedX, leapSpeedY, leapGravity: the leap away to the left",
         [this, leapAway](ConstructionWorker& boss) { leapAway(boss, -1.0f); }},
        {"leapSpeedX, leapSpeedY, leapGravity: the leap over the hero from a wall on his left",
         [this, leapOver](ConstructionWorker& boss) { leapOver(boss, 1.0f); }},
        {"leapSpeedX, leapSpeedY, leapGravity: the leap over the hero from a wall on his right",
         [this, leapOver](ConstructionWorker& boss) { leapOver(boss, -1.0f); }},
        {"scatterThrows[0][0], scatterThrows[0][1], scatterThrows[1][0], scatterThrows[1][1], "
         "scatterThrows[2][0], scatterThrows[2][1], scatterGravity, hammerCruiseSpeed, "
         "hammerSlowing, hammerBounces: the hammers scattered to the left by a leap, on his "
         "record",
         [this, scatter](ConstructionWorker& boss) { scatter(boss, -1.0f); }},
        {"scatterThrows[0][0], scatterThrows[0][1], scatterThrows[1][0], scatterThrows[1][1], "
         "scatterThrows[2][0], scatterThrows[2][1], scatterGravity, hammerCruiseSpeed, "
         "hammerSlowing, hammerBounces: the hammers scattered to the right by a leap, on his "
         "record",
         [this, scatter](ConstructionWorker& boss) { scatter(boss, 1.0f); }},
        {"hammerBounces, scatterGravity: a scattered hammer bursts after its bounces",
         [this](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             // Put aside so that he throws nothing while the lone hammer bounces.
             boss.active = false;
             Hammer* hammer = play->spawn<Hammer>(320.0f, kFloor - 40.0f, 0.0f, 0.0f,
                                                  t.scatterGravity, std::uint8_t{1}, t);
             std::int32_t bounces = 0;
             ASSERT_TRUE(runUntil(
                 [&] {
                     if (hammer->currentState == &hammer->exploding)
                         return true;
                     // Holds the last count seen in flight, which must be the full allowance; the
                     // burst adds one more.
                     bounces = hammer->floorBounces;
                     return false;
                 },
                 (t.hammerBounces + 2) * 2.0 * std::sqrt(2.0 * 40.0 / t.scatterGravity) + kMargin));
             EXPECT_EQ(bounces, t.hammerBounces);
             EXPECT_EQ(hammer->floorBounces, t.hammerBounces + 1);
         }},
        {"throwReach, throwSpeed, highThrowHeight, lowThrowHeight, throwHammerTime: throws to "
         "each side, high then low",
         [this](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             for (const float s : {-1.0f, 1.0f})
                 for (const bool high : {true, false}) {
                     SCOPED_TRACE(testing::Message()
                                  << (s < 0 ? "left, " : "right, ") << (high ? "high" : "low"));
                     boss.x = 320.0f;
                     // Outside crouchRange, so the hero is at a distance where a throw is the
                     // boss's own choice as well.
                     hero()->x = boss.x + s * (t.crouchRange + 20.0f);
                     // The count of throws already made picks the height: 0 gives a high one and 1
                     // a low one. Setting it by hand frees each case from the throws before it.
                     boss.throwCount = high ? 0 : 1;
                     boss.setState(&boss.throwHammer);
                     int steps = 0;
                     ASSERT_TRUE(runUntil(
                         [&] {
                             ++steps;
                             return !live<Hammer>().empty();
                         },
                         t.throwHammerTime + kMargin));
                     expectLasted(steps, t.throwHammerTime);
                     Hammer* hammer = live<Hammer>()[0];
                     EXPECT_NEAR(hammer->x, 320.0f + s * t.throwReach, t.throwSpeed * 1.5f * kStep);
                     EXPECT_FLOAT_EQ(hammer->y,
                                     kFloor - (high ? t.highThrowHeight : t.lowThrowHeight));
                     // Allows for the slowing of the first two steps at most, taken at its
                     // strongest, with the whole gap between throw and cruise still open.
                     EXPECT_NEAR(hammer->velocityX, s * t.throwSpeed,
                                 (t.throwSpeed - t.hammerCruiseSpeed) * t.hammerSlowing * 2.0f *
                                     static_cast<float>(kStep));
                     // The next case waits for the first live hammer, so one left over would end
                     // its wait at once.
                     play->removeAll<Hammer>();
                 }
         }},
        {"defeatDriftSpeed, defeatHopSpeed, defeatGravity, dyingTime, explodedTime: the defeat",
         [this](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             for (const float s : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(s < 0 ? "the hero on his right" : "the hero on his left");
                 // The first pass ends with him exploded and moved by his hop, so place and height
                 // are set again before the mirrored one.
                 boss.x = 320.0f;
                 boss.y = kFloor;
                 // He drifts away from the hero, so s is the direction of the drift and the hero
                 // stands opposite.
                 hero()->x = boss.x - s * 40.0f;
                 boss.setState(&boss.dying);
                 EXPECT_FLOAT_EQ(boss.velocityX, s * t.defeatDriftSpeed);
                 EXPECT_FLOAT_EQ(boss.velocityY, -t.defeatHopSpeed);
                 EXPECT_FLOAT_EQ(boss.gravity, t.defeatGravity);
                 int steps = 0;
                 ASSERT_TRUE(runUntil(
                     [&] {
                         ++steps;
                         return boss.currentState == &boss.exploded;
                     },
                     t.dyingTime + kMargin));
                 expectLasted(steps, t.dyingTime);
                 steps = 0;
                 ASSERT_TRUE(runUntil(
                     [&] {
                         ++steps;
                         return boss.currentState == &boss.defeated;
                     },
                     t.explodedTime + kMargin));
                 expectLasted(steps, t.explodedTime);
             }
         }},
        {"maxHitPoints, hurtTime, hurtFlashTime, beatenShieldTime, beatenFlashTime: blows",
         [this](ConstructionWorker& boss) {
             const ConstructionWorkerTuning& t = boss.tuning();
             // A hit shields him for hurtTime: a blow inside it glances off, one after it counts.
             EXPECT_EQ(boss.hurt(boss.sprite, box(), 2, 0, 0), HurtResult::Hurt);
             EXPECT_DOUBLE_EQ(boss.hurtTimer, t.hurtTime) << "hurtTime";
             EXPECT_DOUBLE_EQ(boss.sprite->flashTimer, t.hurtFlashTime) << "hurtFlashTime";
             int shielded = 0;
             // Strikes once before each step until a blow counts. That blow costs a point of its
             // own, which is why two are gone below. The limit stops the loop if the shield never
             // ends.
             while (boss.hurt(boss.sprite, box(), 2, 0, 0) == HurtResult::Ignored &&
                    shielded < 600) {
                 step();
                 ++shielded;
             }
             EXPECT_NEAR(shielded * kStep, t.hurtTime, 1.5 * kStep) << "hurtTime";
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints - 2);
             // With 15 points, two are gone and these twelve leave one, so the next blow is the
             // killing one.
             hitTimes(boss, t.maxHitPoints - 3);
             EXPECT_EQ(boss.hitPoints, 1);
             EXPECT_DOUBLE_EQ(boss.sprite->flashTimer, t.hurtFlashTime);
             hitTimes(boss, 1);
             EXPECT_EQ(boss.currentState, &boss.dying);
             step();
             // Both timers are read after a step has run, so they may have lost a little, hence
             // the two steps of leeway.
             EXPECT_NEAR(boss.sprite->flashTimer, t.beatenFlashTime, 2.0 * kStep);
             EXPECT_NEAR(boss.hurtTimer, t.beatenShieldTime, 2.0 * kStep);
             EXPECT_LE(t.maxHitPoints, 30);
             EXPECT_LE(t.hurtFlashTime, 0.5);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        clearActors();
        // Every row gets a new boss on the record under test, so points, throws and timers don't
        // carry over from the row before.
        ConstructionWorker* boss = landedBoss(200.0f, record());
        // Waits out the landing, so that the hero has been released and the fight is under way
        // before the check takes over.
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwHammer; },
                             boss->tuning().introLandingTime + kMargin));
        row.check(*boss);
    }
    // The fall in has a test of its own, so its label is added by hand to those of the rows before
    // the members are looked up.
    std::vector<std::string> labels = {kFallInRow};
    for (const auto& row : rows)
        labels.emplace_back(row.members);
    recordcheck::expectRowsNameEveryMember<ConstructionWorkerTuning>(listMembers, labels);
}

// Runs each test of the suite twice, once for each record, and names the runs so that a failure
// tells which record it came from.
INSTANTIATE_TEST_SUITE_P(ShippedAndDistinct, ConstructionWorkerMoves, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DistinctRecord" : "ShippedRecord";
                         });

} // namespace
