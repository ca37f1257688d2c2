/*
 * Drives the hover boss through his fight in a simulated arena and checks where he stands, what he
 * spawns and how long he stays in a state. HoverBossTest holds the helpers that place the hero and
 * bring the boss either through the intro to the hover or straight into the fanless phase. The
 * first tests mostly run on the shipped tuning record. The HoverBossMoves tests run once on the
 * shipped record and once on a record of distinct values, gathering measurements as rows and
 * comparing them at the end. Many tests jump to a state with setState, so hit points, position and
 * hittable must be set by hand before the next step.
 */
#include "bosses/hover_boss.h"

#include "engine/angle.h"
#include "engine/easing.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/member_list.h"
#include "world/component.h"
#include "world/particles.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using arena::kFloor;

// Arena from x 64 to 576 (centre 320), top 16, floor line 208 (centre y 112).
constexpr float kLeftWall = 64.0f;
constexpr float kRightWall = 576.0f;
// Waits for a state are bounded by the times that lead to it and this much more.
constexpr double kSlack = 0.3;

// The spots the rain draws from: spotsPerSide from each wall, from spotInset in, spotStep apart.
std::set<float> rainSpots(const HoverBossTuning& tn) {
    // The set drops duplicates and lookups in it compare floats exactly, so these sums must round
    // just as the boss's own do. With an inset of 58, a step of 15 and 8 spots a side they give
    // 122 to 227 from the left wall and 518 down to 413 from the right.
    std::set<float> spots;
    for (int k = 0; k < tn.rain.spotsPerSide; ++k) {
        spots.insert(kLeftWall + tn.rain.spotInset + tn.rain.spotStep * static_cast<float>(k));
        spots.insert(kRightWall - tn.rain.spotInset - tn.rain.spotStep * static_cast<float>(k));
    }
    return spots;
}

// Adds boss-specific helpers to the arena fixture. hovering() plays the real intro, while
// fanless() skips it and patches the boss by hand; both go through placeHero() and makeBoss(), so
// a test may call them again after clearActors().
class HoverBossTest : public arena::BossArenaTest {
protected:
    // From the map's factory (the shipped record), or built with the given record.
    HoverBoss* makeBoss(const HoverBossTuning* record = nullptr) {
        if (record)
            return spawnWithRecord<HoverBoss>("HoverBoss", 64, 16, 512, 192, *record);
        return spawnFromMap<HoverBoss>("HoverBoss", 64, 16, 512, 192);
    }

    // The boss hovering after the intro, the hero at hx on the floor.
    HoverBoss* hovering(float hx, const HoverBossTuning* record = nullptr) {
        // The hero has to stand inside the arena, since otherwise the boss never leaves his
        // waiting state and the wait below runs out.
        placeHero(hx);
        HoverBoss* boss = makeBoss(record);
        const HoverBossTuning& tn = boss->tuning();
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. A boss stuck in the intro is therefore still returned, and the caller's
        // checks go on with him.
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->hover; },
                             tn.intro.idleTime + tn.intro.standTime + tn.intro.spinUpTime +
                                 tn.intro.riseTime + 1.0));
        return boss;
    }

    // The hero (made once) standing at hx on the floor.
    void placeHero(float hx) {
        // makeHero places only a new hero; one that exists already may still stand where an
        // earlier case left him, so the position is written in either case.
        Player* hero = play->player ? play->player : makeHero(hx, kFloor);
        hero->x = hx;
        hero->y = kFloor;
    }

    // Strikes with kind 2 at the boss's own position and leaves the hurt timer alone, so a second
    // call in a row meets the timer started by the first.
    HurtResult hit(HoverBoss& boss) { return boss.hurt(boss.sprite, box(), 2, boss.x, boss.y); }
    // A hit that counts: the hurt timer is cleared first.
    HurtResult freshHit(HoverBoss& boss) {
        boss.hurtTimer = 0.0;
        return hit(boss);
    }
    // The boss standing on the floor in the fanless phase with the given hit points.
    HoverBoss* fanless(float hx, float bx, int hitPoints, const HoverBossTuning* record = nullptr) {
        // The boss comes out of makeBoss() still waiting, and with the hero in the arena a step
        // would start the intro. Callers must therefore set a state before they step. He is made
        // hittable here because the end of the intro, which normally does that, is skipped.
        placeHero(hx);
        HoverBoss* boss = makeBoss(record);
        boss->x = bx;
        boss->y = kFloor;
        boss->hitPoints = hitPoints;
        boss->hittable = true;
        return boss;
    }
    // Compares state objects by address and needs a hero to exist, as the player pointer is
    // followed without a check.
    bool heroIn(int id) { return play->player->currentState == play->player->state(id); }
};

// No hero is made and no step is run, so these are the values that construction alone leaves
// behind.
TEST_F(HoverBossTest, FactoryBuildsHimWaitingUnhittableAtTheRightOfTheFloor) {
    HoverBoss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->currentState, &boss->waiting);
    EXPECT_FALSE(boss->hittable);
    EXPECT_FALSE(boss->deactivateOffscreen);
    EXPECT_FLOAT_EQ(boss->spawnX, kRightWall - boss->tuning().sideGap);
    EXPECT_FLOAT_EQ(boss->spawnY, kFloor);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_TRUE(play->switchOn[0]); // FirstSwitchWall is solid during the intro
    // Jumps move this depth: it is 10 while he is in the air and 50 after he has landed.
    EXPECT_EQ(boss->sprite->depth, 40);
}

// The cases sit on both sides of each edge. Standing exactly on a wall line (64 or 576) does not
// count as inside, one pixel further in does. Vertically the fight starts somewhere above 64 and
// up to 65, and still starts on the floor line at 208 but not at 209.
TEST_F(HoverBossTest, LocksTheArenaOnlyWhenTheHeroIsInside) {
    struct Case {
        float hx, hy;
        bool locks;
    } cases[] = {
        {64.0f, kFloor, false},         {65.0f, kFloor, true},  {575.0f, kFloor, true},
        {576.0f, kFloor, false},        {300.0f, 64.0f, false}, {300.0f, 65.0f, true},
        {300.0f, kFloor + 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        // Each case needs a boss that has not yet woken, so the one from the case before is
        // cleared away.
        clearActors();
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        HoverBoss* boss = makeBoss();
        // One step is enough for the waiting boss to notice the hero, and the lock, the boss's
        // state and the hero's state must all change within it.
        step();
        EXPECT_EQ(play->arenaLocked, c.locks);
        EXPECT_EQ(boss->currentState == &boss->introIdle, c.locks);
        EXPECT_EQ(heroIn(Player::Locked), c.locks);
    }
}

// Walks the intro state by state with a bound for each wait, so a failure names the time that was
// not kept. Hits count and the first switch opens only once the hover begins, which is why
// hittable is checked both during the rise and after it.
TEST_F(HoverBossTest, IntroRisesToTheCentreThenReleasesTheHeroAndHovers) {
    makeHero(300.0f, kFloor);
    HoverBoss* boss = makeBoss();
    step();
    // The boss stands near the right wall and the hero at 300, so the hero is turned to look at
    // him when the fight locks.
    EXPECT_EQ(play->player->facing, Facing::Right);
    EXPECT_EQ(boss->sprite->name, "HoverBoss/Left/StandIdle");
    const HoverBossTuning::Intro& intro = boss->tuning().intro;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->introSpinUp; },
                         intro.idleTime + intro.standTime + 0.5))
        << "intro.idleTime, intro.standTime";
    EXPECT_EQ(boss->sprite->name, "HoverBoss/Left/StandToHover");
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->introRise; }, intro.spinUpTime + 0.5))
        << "intro.spinUpTime";
    EXPECT_FALSE(boss->hittable);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->hover; }, intro.riseTime + 0.5))
        << "intro.riseTime";
    EXPECT_TRUE(boss->hittable);
    EXPECT_FALSE(play->switchOn[0]);
    EXPECT_TRUE(heroIn(Player::Idle));
    // The rise eased most of the way to the centre (its curve runs on past the state's end).
    const HoverBossTuning& tn = boss->tuning();
    // The seconds since the delay go into the curves undivided, so a curve takes one second
    // whatever riseTime says. A riseTime of 1.04 with a delay of 0.16, for example, stops it at
    // 0.88.
    const double p = tn.intro.riseTime - tn.intro.riseDelay;
    EXPECT_NEAR(boss->x,
                320.0f + (kRightWall - tn.sideGap - 320.0f) * (1.0 - qel::ease::inOutQuad(p)),
                2.0f);
    EXPECT_NEAR(boss->y, kFloor + (112.0f + tn.intro.riseDepth - kFloor) * qel::ease::backOut(p),
                3.0f);
}

// Catches the first fan on the step it appears, then watches five seconds of sweep and spray, and
// last waits for the sink to finish.
TEST_F(HoverBossTest, HoverSweepsAroundTheCentreAndDropsFansOfBullets) {
    HoverBoss* boss = hovering(100.0f);
    const HoverBossTuning& tn = boss->tuning();
    // The first fan leaves after spray.firstTime, upward.
    ASSERT_TRUE(runUntil([&] { return !live<Bullet>().empty(); }, tn.spray.firstTime + 0.1));
    // Read on the very step the balls appeared, since gravity changes their vy from then on and
    // would spoil the speed check.
    const std::vector<Bullet*> fan = live<Bullet>();
    ASSERT_EQ(fan.size(), static_cast<std::size_t>(tn.spray.shots));
    for (const Bullet* bullet : fan) {
        EXPECT_EQ(bullet->kind, Bullet::Large);
        EXPECT_FLOAT_EQ(bullet->gravity, boss->tuning().ballGravity);
        EXPECT_FLOAT_EQ(bullet->maxFallSpeed, boss->tuning().spray.maxFall);
        // Its speed, give or take one gravity step.
        EXPECT_NEAR(std::hypot(bullet->vx, bullet->vy), boss->tuning().spray.speed, 6.0f);
        // Screen y grows downward, so a negative vy means the ball rises.
        EXPECT_LT(bullet->vy, 0.0f);
    }
    EXPECT_LT(fan[0]->vx, 0.0f);     // from up and left ...
    EXPECT_GT(fan.back()->vx, 0.0f); // ... to up and right
    float minX = 1e9f, maxX = -1e9f;
    int sprays = 0;
    // Five seconds in steps of a sixtieth. Both ends of the sweep are sure to show only if this
    // covers a full turn: at a turnSpeed of 1.31 it is 6.55 radians, just over the 6.28 needed.
    for (int i = 0; i < 60 * 5; ++i) {
        const std::size_t before = live<Bullet>().size();
        step();
        minX = std::min(minX, boss->x);
        maxX = std::max(maxX, boss->x);
        // A spray is seen as a step that ends with more live balls than it began with. This counts
        // the fan once, however many balls it has.
        if (live<Bullet>().size() > before)
            ++sprays;
    }
    const auto swing = static_cast<float>(tn.hover.swing);
    // The sweep is sampled once a step and may miss its exact end, so one percent of the swing is
    // allowed.
    EXPECT_NEAR(minX, 320.0f - swing, 0.01f * swing);
    EXPECT_NEAR(maxX, 320.0f + swing, 0.01f * swing);
    // More fans followed, one every spray.interval (none sooner: no hits taken).
    EXPECT_NEAR(sprays, 5.0 / tn.spray.interval, 1.0) << "spray.interval";
    // Sinks by hoverSink px once the sweep has gone on long enough.
    run(tn.hover.sinkFrom + tn.hover.sinkTime - 5.0);
    // By now the hover has lasted about spray.firstTime longer than sinkFrom plus sinkTime, so the
    // sink has reached its full depth.
    EXPECT_NEAR(boss->y, 112.0 + tn.hover.depth + tn.hover.sink, 1.0);
}

// Hero bullets do not ask whether an actor is hittable, so the boss must refuse them himself
// before the intro releases him, whatever his hit points and state.
TEST_F(HoverBossTest, HitsBeforeHeIsHittableChangeNothing) {
    // The cases cover hit points high, at 10 and below it, in the hover and outside it, and three
    // kinds of hit. These are the situations in which a released boss would lose a point, break
    // his fan or die.
    struct Case {
        int hitPoints;
        bool inHover;
        int kind;
    } cases[] = {{16, false, 2}, {16, true, 4}, {10, true, 3},
                 {10, true, 4},  {5, false, 4}, {1, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hitPoints << " hp, kind " << c.kind);
        clearActors();
        placeHero(100.0f);
        HoverBoss* boss = makeBoss();
        ASSERT_FALSE(boss->hittable);
        boss->hitPoints = c.hitPoints;
        // Entering the hover by hand does not make him hittable; only the end of the intro does.
        // That is what lets these cases test a hover in which hits must still be refused.
        if (c.inHover)
            boss->setState(&boss->hover);
        // The state is compared by address afterwards, which would reveal a refused hit that still
        // started a reaction such as the blow or the fan break.
        State* before = boss->currentState;
        EXPECT_EQ(boss->hurt(boss->sprite, box(), c.kind, boss->x, boss->y), HurtResult::Ignored);
        EXPECT_EQ(boss->hitPoints, c.hitPoints);
        EXPECT_EQ(boss->currentState, before);
        // The timer must stay at zero as well: a refused hit that started it would make the real
        // blow below fail.
        EXPECT_DOUBLE_EQ(boss->hurtTimer, 0.0);
        EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, 0.0);
        // Once released the same blow lands.
        boss->hittable = true;
        // The same arguments now give another result, so it was the hittable flag alone that
        // refused the first hit.
        EXPECT_NE(boss->hurt(boss->sprite, box(), c.kind, boss->x, boss->y), HurtResult::Ignored);
    }
}

// No step is run between the hits, so the timers can be compared with their full starting values
// and the boss is still in the state that the first hit put him in.
TEST_F(HoverBossTest, HitsAboveTheFanBreakCostAPointButOnlyAHitInHoverBlowsHimDown) {
    HoverBoss* boss = hovering(100.0f);
    const int full = boss->tuning().maxHitPoints;
    EXPECT_EQ(freshHit(*boss), HurtResult::Hurt);
    EXPECT_EQ(boss->hitPoints, full - 1);
    EXPECT_EQ(boss->currentState, &boss->blown);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, bosskit::kitTuning.woundShieldTime);
    EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, bosskit::kitTuning.woundFlashTime);
    // A second hit while the timer runs is ignored.
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, full - 1);
    // Outside Hover a fresh hit still costs a point but does not change the state.
    EXPECT_EQ(freshHit(*boss), HurtResult::Hurt);
    EXPECT_EQ(boss->hitPoints, full - 2);
    EXPECT_EQ(boss->currentState, &boss->blown);
}

// The threshold holds him in the fan phase: at fanBreakAt a hit outside the hover is answered with
// a reaction but costs nothing, so he cannot drop below it without the fan breaking.
TEST_F(HoverBossTest, AtTheFanBreakOnlyAHitInHoverBreaksTheFan) {
    HoverBoss* boss = hovering(100.0f);
    const int breakAt = boss->tuning().fanBreakAt;
    SCOPED_TRACE("fanBreakAt");
    boss->hitPoints = breakAt;
    // The zoom stands in for a state other than the hover. It is set by hand, so no blow is spent
    // on getting there.
    boss->setState(&boss->zoom);
    EXPECT_EQ(freshHit(*boss), HurtResult::Hurt); // a reaction without loss
    EXPECT_EQ(boss->hitPoints, breakAt);
    EXPECT_EQ(boss->currentState, &boss->zoom);
    boss->setState(&boss->hover);
    EXPECT_EQ(freshHit(*boss), HurtResult::Hurt);
    // In the hover the same hit does cost a point, which takes him to the highest count of the
    // fanless phase.
    EXPECT_EQ(boss->hitPoints, breakAt - 1);
    EXPECT_EQ(boss->currentState, &boss->fanBreak);
    const HoverBossTuning& tn = boss->tuning();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessStand; },
                         tn.fanBreak.time + kSlack));
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    // Either wall is accepted here; the direction of the fall is tested along with the fanless
    // moves. The comparison is exact because he is placed on the landing point rather than nearly
    // there.
    EXPECT_TRUE(boss->x == kLeftWall + tn.sideGap || boss->x == kRightWall - tn.sideGap);
    EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessChoose; },
                         tn.fanless.standTime + kSlack));
    // The count starts from zero on entering the first choice, so a full attacksPerWall choices
    // pass before the first wall of beams.
    EXPECT_EQ(boss->attackCounter, 0);
}

// Follows one full loop of the fan phase: blown, kneeling, rising, zoom, beamRain, descend and
// back to hover.
TEST_F(HoverBossTest, BlownCycleZoomsCallsSixBeamsAndDescendsBackToHover) {
    HoverBoss* boss = hovering(100.0f);
    boss->x = 400.0f; // right of the centre: blown to the left wall
    freshHit(*boss);
    ASSERT_EQ(boss->currentState, &boss->blown);
    // He flies left yet faces right, so that he looks back into the arena when he lands by the
    // left wall.
    EXPECT_EQ(boss->facing, Facing::Right);
    const HoverBossTuning& tn = boss->tuning();
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->kneeling; }, tn.blow.jumpTime + kSlack));
    EXPECT_FLOAT_EQ(boss->x, kLeftWall + tn.sideGap);
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->sprite->name, "HoverBoss/Right/Kneel");
    // The bound adds two times because the kneeling and the rising both lie between here and the
    // zoom.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->zoom; },
                         tn.blow.kneelTime + tn.blow.riseTime + kSlack));
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->beamRain; }, tn.zoom.time + kSlack));
    // zoomDistance across the room from zoomStart in
    EXPECT_NEAR(boss->x, kLeftWall + static_cast<float>(tn.zoom.start + tn.zoom.distance), 1.0f);
    // Read as soon as the rain state is entered: the whole volley is spawned at once, and only the
    // delays spread the beams out in time.
    const std::vector<ZapBeam*> beams = live<ZapBeam>();
    ASSERT_EQ(beams.size(), static_cast<std::size_t>(tn.rain.beams));
    // The rain draws its beams from its spots in from each wall.
    const std::set<float> allowed = rainSpots(tn);
    std::set<float> xs;
    // Index k stands for the order of spawning, so the delays grow evenly from zero for the first
    // beam.
    for (std::size_t k = 0; k < beams.size(); ++k) {
        EXPECT_TRUE(allowed.count(beams[k]->x)) << beams[k]->x;
        xs.insert(beams[k]->x);
        EXPECT_FLOAT_EQ(beams[k]->y, kFloor);
        EXPECT_DOUBLE_EQ(beams[k]->delay, boss->tuning().rain.step * static_cast<double>(k));
        EXPECT_DOUBLE_EQ(beams[k]->lockTime, boss->tuning().rain.lockTime);
        EXPECT_DOUBLE_EQ(beams[k]->blastTime, boss->tuning().rain.blastTime);
    }
    // As many different x values as beams means no two beams share a spot.
    EXPECT_EQ(xs.size(), beams.size());
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->descend; }, tn.rain.time + kSlack));
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->hover; }, tn.descend.time + kSlack));
    // This is the hover's sweep at time zero, where only the phase remains in the sine. Ending the
    // descent on that point keeps him from jumping sideways as the sweep resumes.
    EXPECT_FLOAT_EQ(boss->x, 320.0f + static_cast<float>(boss->tuning().hover.swing) *
                                          std::sin(static_cast<float>(boss->hoverPhase)));
}

TEST_F(HoverBossTest, TheSameSeedGivesTheSameBeamRain) {
    // Each run starts from a new boss, plays the whole intro and takes the same hit, so both draw
    // their spots after the same course of events. The x values are kept in beam order, so a
    // changed order fails too.
    auto rain = [&] {
        clearActors();
        HoverBoss* boss = hovering(100.0f);
        freshHit(*boss);
        const HoverBossTuning& tn = boss->tuning();
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->beamRain; },
                             tn.blow.jumpTime + tn.blow.kneelTime + tn.blow.riseTime +
                                 tn.zoom.time + kSlack));
        std::vector<float> xs;
        for (const ZapBeam* beam : live<ZapBeam>())
            xs.push_back(beam->x);
        return xs;
    };
    const std::vector<float> first = rain();
    // Two empty lists would compare equal, so the first must hold beams for the comparison to mean
    // anything.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(rain(), first);
}

// Steps the jump directly, without the state machine. The cases start level with the target, above
// it and below it, so the rise and the fall have different heights: from 150 over 134 to 208 he
// rises 16 and falls 74.
TEST_F(HoverBossTest, JumpArcPassesTheApexAndLandsOnTheTarget) {
    struct Case {
        float startY, targetY, apexY;
    } cases[] = {{208.0f, 208.0f, 144.0f}, {150.0f, 208.0f, 134.0f}, {208.0f, 256.0f, 192.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startY << " -> " << c.targetY);
        clearActors();
        HoverBoss* boss = makeBoss();
        boss->x = 100.0f;
        boss->y = c.startY;
        boss->startJump(300.0f, c.targetY, c.apexY, 1.0);
        EXPECT_EQ(boss->sprite->depth, 10);
        float highest = 1e9f;
        int landings = 0;
        // 80 steps last 1.33 seconds against a jump of one second. The steps after the landing
        // show that it is reported once and that he stays on the target.
        for (int i = 0; i < 80; ++i) {
            if (boss->stepJump(false, 1.0 / 60.0))
                ++landings;
            // The highest point is the smallest y, as y grows downward.
            highest = std::min(highest, boss->y);
            ASSERT_FALSE(std::isnan(boss->y));
        }
        EXPECT_EQ(landings, 1);
        EXPECT_TRUE(boss->jump.apexReached);
        // The apex may fall between two steps, so the highest sampled point can lie a little below
        // it.
        EXPECT_NEAR(highest, c.apexY, 0.5f);
        EXPECT_FLOAT_EQ(boss->x, 300.0f);
        EXPECT_FLOAT_EQ(boss->y, c.targetY);
        EXPECT_EQ(boss->sprite->depth, 50);
    }
}

// With the hero on his own half the boss shoots level or down, with the hero on the other half up
// or level. The level shot belongs to both sets, so it alone says nothing about the halves.
TEST_F(HoverBossTest, ShotChoiceFollowsTheHalvesOfBossAndHero) {
    struct Case {
        float bossX, heroX;
        bool sameHalf;
    } cases[] = {{144.0f, 200.0f, true},
                 {496.0f, 400.0f, true},
                 {144.0f, 400.0f, false},
                 {496.0f, 200.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bossX << " / " << c.heroX);
        clearActors();
        HoverBoss* boss = fanless(c.heroX, c.bossX, 9);
        std::set<const State*> seen;
        // The pick between two shots is drawn, so it is repeated until both should have shown. If
        // both were equally likely, twelve draws would miss one of them about once in 2048 runs.
        for (int i = 0; i < 12; ++i) {
            boss->setState(&boss->fanlessChoose);
            // Without this the count would climb over the twelve rounds until it reached
            // attacksPerWall and a wall of beams was laid among the shots.
            boss->attackCounter = 0;
            // Runs a few steps past the choice, so the boss is already in the chosen shot but has
            // not yet finished readying it.
            run(boss->tuning().fanless.chooseTime + 0.05);
            seen.insert(boss->currentState);
        }
        // The parentheses around the set keep the preprocessor from taking the comma inside the
        // braces as the start of another macro argument.
        if (c.sameHalf)
            EXPECT_EQ(seen, (std::set<const State*>{&boss->shotMid, &boss->shotDown}));
        else
            EXPECT_EQ(seen, (std::set<const State*>{&boss->shotUp, &boss->shotMid}));
    }
}

// The boss stands right of the centre, facing left. Each shot state is entered by hand and run
// just past readyTime, which is when it fires and passes on to the recovery.
TEST_F(HoverBossTest, ShotsFireTheirBulletsAndBursts) {
    HoverBoss* boss = fanless(200.0f, 496.0f, 9);
    boss->facing = Facing::Left;
    const HoverBossTuning& tn = boss->tuning();
    boss->setState(&boss->shotMid);
    run(tn.shots.readyTime + 0.05);
    std::vector<Bullet*> bullets = live<Bullet>();
    ASSERT_EQ(bullets.size(), 3u);
    for (const Bullet* bullet : bullets) {
        EXPECT_LT(bullet->vx, 0.0f); // all three go left
        EXPECT_FLOAT_EQ(bullet->gravity, 0.0f);
        EXPECT_NEAR(std::hypot(bullet->vx, bullet->vy), boss->tuning().shots.midSpeed, 0.01f);
    }
    EXPECT_EQ(boss->currentState, &boss->shotRecover);

    // The three balls may still be flying; that does no harm, as only bursts are counted from here
    // on.
    boss->setState(&boss->shotDown);
    run(tn.shots.readyTime + 0.05);
    std::vector<Burst*> bursts = live<Burst>();
    ASSERT_EQ(bursts.size(), static_cast<std::size_t>(tn.shots.bursts));
    // Boss right of the centre: the row of tiles starts burstInset from the right wall, the
    // middle one bursting first and the others a step later for each place from it.
    for (std::size_t k = 0; k < bursts.size(); ++k) {
        // Signed on purpose: the distance from the middle place can be negative, and an unsigned
        // difference would wrap to a huge number before abs saw it.
        const auto place = static_cast<int>(k);
        // On this side the first burst lies one burstStep beyond the inset, as if x marked the
        // left edge of a tile of that width. With an inset of 50 and a step of 14 the first is at
        // 576 - 50 - 14 = 512.
        EXPECT_FLOAT_EQ(bursts[k]->x, kRightWall - tn.shots.burstInset -
                                          tn.shots.burstStep * static_cast<float>(place + 1));
        EXPECT_DOUBLE_EQ(bursts[k]->delay,
                         tn.shots.burstDelay * std::abs(place - tn.shots.bursts / 2));
    }
}

TEST_F(HoverBossTest, EveryFewChoicesLayAMarchingRowFromTheHerosWall) {
    // The hero's wall, and the way the row marches from it.
    struct Case {
        float heroX;
        float wall;
        float side;
    } cases[] = {{200.0f, kLeftWall, 1.0f}, {450.0f, kRightWall, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroX);
        clearActors();
        // The boss stands on the centre line, so only the hero's half can decide which wall the
        // row starts from.
        HoverBoss* boss = fanless(c.heroX, 320.0f, 9);
        const HoverBossTuning& tn = boss->tuning();
        const float firstX = c.wall + c.side * tn.wall.inset;
        boss->setState(&boss->fanlessChoose);
        // Two short of the wall, because a choice first raises the count and then compares it.
        // With attacksPerWall at 9 it goes from 7 to 8 without a wall, and then to 9, which lays
        // one.
        boss->attackCounter = tn.fanless.attacksPerWall - 2;
        run(tn.fanless.chooseTime + 0.05);
        EXPECT_TRUE(live<ZapBeam>().empty()); // the choice before: no volley
        boss->setState(&boss->fanlessChoose);
        run(tn.fanless.chooseTime + 0.05);
        const std::vector<ZapBeam*> beams = live<ZapBeam>();
        ASSERT_EQ(beams.size(), static_cast<std::size_t>(tn.wall.beams));
        for (std::size_t k = 0; k < beams.size(); ++k) {
            EXPECT_FLOAT_EQ(beams[k]->x, firstX + c.side * tn.wall.spacing * static_cast<float>(k));
            EXPECT_DOUBLE_EQ(beams[k]->delay, boss->tuning().wall.step * static_cast<double>(k));
            EXPECT_DOUBLE_EQ(beams[k]->lockTime, boss->tuning().wall.lockTime);
            EXPECT_DOUBLE_EQ(beams[k]->blastTime, boss->tuning().wall.blastTime);
        }
        // The count goes back to attacksAfterWall and not to zero, so later walls come sooner than
        // the first: with 9 and 3, six more choices bring the next one.
        EXPECT_EQ(boss->attackCounter, tn.fanless.attacksAfterWall);
    }
}

// The hero stands on the boss's own half, which makes the recovery lead to the jump and not
// straight to the next choice.
TEST_F(HoverBossTest, SideJumpCrossesTheRoomAndRestartsTheCount) {
    HoverBoss* boss = fanless(200.0f, kLeftWall, 9);
    const HoverBossTuning& tn = boss->tuning();
    // The landing point depends on the record, which can be read only once the boss exists, so the
    // x given to fanless() is corrected here.
    boss->x = kLeftWall + tn.sideGap;
    // Any value other than zero, so that the reset after the landing can be told from a count that
    // was never touched.
    boss->attackCounter = 5;
    boss->setState(&boss->shotRecover);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessKneel; },
                         tn.shots.recoverTime + kSlack));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessJump; },
                         tn.sideJump.kneelTime + kSlack));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessLand; },
                         tn.sideJump.time + kSlack));
    EXPECT_FLOAT_EQ(boss->x, kRightWall - tn.sideGap);
    EXPECT_EQ(boss->facing, Facing::Left);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessChoose; },
                         tn.sideJump.landTime + kSlack));
    EXPECT_EQ(boss->attackCounter, 0);
}

TEST_F(HoverBossTest, BeamFindsTheFloorBelowItsPoint) {
    // The beams need a boss as owner; he takes no other part, as no step is run.
    HoverBoss* boss = makeBoss();
    for (int row = 0; row < 16; ++row)
        setCell(20, row, '.'); // a bottomless column at x 320..336
    // Over solid ground the beam lands on the floor line from any height above it. Over the
    // emptied column the search must still come to an end, and it stops on a whole cell line: 992
    // is 62 cells of 16 and 1008 is 63.
    struct Case {
        float x, y, floor;
    } cases[] = {{100.0f, 208.0f, 208.0f},
                 {100.0f, 50.0f, 208.0f},
                 {328.0f, 208.0f, 992.0f},
                 {328.0f, 200.0f, 1008.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ZapBeam* beam = play->spawn<ZapBeam>(boss, 0.0, 1.0, 1.0, c.x, c.y);
        EXPECT_FLOAT_EQ(beam->y, c.floor);
        EXPECT_EQ(beam->currentState, &beam->locking); // no delay: straight to the reticle
        EXPECT_EQ(beam->hurt(beam->sprite, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    }
}

// The times are a delay, a lock and a blast. The early beam blasts from about 1.0 to 2.0 seconds
// and the late one from 1.5 to 2.5, so the overlap shows the boss's count going 1, 2, 1, 0.
TEST_F(HoverBossTest, BeamsCountTheirBlastAndRemoveThemselves) {
    HoverBoss* boss = makeBoss();
    ZapBeam* early = play->spawn<ZapBeam>(boss, 0.5, 0.5, 1.0, 100.0f, kFloor);
    ZapBeam* late = play->spawn<ZapBeam>(boss, 1.0, 0.5, 1.0, 200.0f, kFloor);
    EXPECT_EQ(early->currentState, &early->waiting);
    ASSERT_TRUE(runUntil([&] { return early->currentState == &early->locking; }, 0.6));
    EXPECT_EQ(early->sprite->name, "Bullets/Reticle");
    // The reticle is drawn 8 px above the beam's point and the blast right on it, so the sprite's
    // offset has to change along with the state.
    EXPECT_FLOAT_EQ(early->sprite->y, -8.0f);
    ASSERT_TRUE(runUntil([&] { return early->currentState == &early->blasting; }, 0.6));
    EXPECT_EQ(early->sprite->name, "PillarBlast/Loop");
    EXPECT_FLOAT_EQ(early->sprite->y, 0.0f);
    // Only blasting beams count: the late one is alive by now but has not fired.
    EXPECT_EQ(boss->activeBeams, 1);
    ASSERT_TRUE(runUntil([&] { return late->currentState == &late->blasting; }, 1.0));
    EXPECT_EQ(boss->activeBeams, 2);
    ASSERT_TRUE(runUntil([&] { return early->currentState == &early->fading; }, 1.0));
    // The count drops when the fade starts, not when the beam is removed, so a fading beam is
    // still in the scene but no longer counted.
    EXPECT_EQ(boss->activeBeams, 1);
    EXPECT_EQ(early->sprite->name, "PillarBlast/Outro");
    ASSERT_TRUE(runUntil([&] { return boss->activeBeams == 0; }, 1.0));
    EXPECT_TRUE(
        runUntil([&] { return live<ZapBeam>().empty(); }, boss->tuning().beamFadeTime + 1.0))
        << "beamFadeTime";
}

TEST_F(HoverBossTest, DeathStoresTheStageTimeAndReleasesTheHero) {
    // One hit point is left, so the first hit that counts is the deadly one.
    HoverBoss* boss = fanless(200.0f, 144.0f, 1);
    // The intro is skipped, so what the finale should change, the fire, the running clock and the
    // arena lock, is set up by hand first.
    Tilemap::Layer& fire = addLayer("BossFire", true);
    play->speedrunRunning = true;
    play->speedrunTime = 123.5;
    play->arenaLocked = true;
    boss->setState(&boss->fanlessStand);
    // A lock of 5 seconds outlasts the fall, so the beam cannot have ended by itself when it is
    // found gone.
    play->spawn<ZapBeam>(boss, 0.0, 5.0, 1.0, 100.0f, kFloor);
    EXPECT_EQ(freshHit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->hitPoints, 0);
    // The hurt timer was cleared again, so it is his death and not the timer that refuses this
    // hit.
    EXPECT_EQ(freshHit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->currentState, &boss->deathFall);
    const HoverBossTuning& tn = boss->tuning();
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->dying; }, tn.death.time + kSlack));
    EXPECT_FLOAT_EQ(boss->y, kFloor + tn.death.drop); // through the floor line
    // The beams are taken out of play when the burning begins, and a further step lets that take
    // effect before they are looked for.
    step();
    EXPECT_TRUE(live<ZapBeam>().empty());
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->dead; }, tn.death.dyingTime + kSlack));
    EXPECT_FALSE(play->speedrunRunning);
    // The stored time equals the value set above to the last digit, so the stage time is taken
    // from speedrunTime as it stood.
    EXPECT_DOUBLE_EQ(gameInstance->runState->stageTimes[1], 123.5);
    EXPECT_FALSE(play->harmTilesActive);
    EXPECT_FALSE(fire.visible);
    EXPECT_FALSE(boss->smokeOn);
    EXPECT_EQ(boss->sprite->animation, nullptr);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->outro; },
                         bosskit::kitTuning.finaleDeadTime + kSlack));
    // Smoke, fire and clock stop when he is dead, but the arena stays locked through the outro and
    // opens only as he goes inactive.
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(
        runUntil([&] { return !boss->active; }, bosskit::kitTuning.finaleOutroTime + kSlack));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(heroIn(Player::KneelStand));
    // Woken by the range logic he would kneel the hero once more: he stays down.
    boss->activate();
    EXPECT_FALSE(boss->active);
}

// Beaten, he drops through the floor line, burns and opens the arena on the shipped record and on
// one whose death leap takes no time, which its orderings accept.
TEST_F(HoverBossTest, DeathOpensTheArenaOnEveryRecordItsOrderingsAccept) {
    // Only the death leap's time differs from the shipped record. The ordering check below proves
    // that such a record counts as valid, so the fight has to cope with it.
    HoverBossTuning noTime;
    noTime.death.time = 0.0;
    const std::pair<const char*, HoverBossTuning> cases[] = {
        {"shipped", HoverBossTuning{}}, {"death.time 0: a death leap of no time", noTime}};
    for (const auto& [name, tn] : cases) {
        SCOPED_TRACE(name);
        recordcheck::expectOrdered(tn, [](const HoverBossTuning& r) { return ordered(r); });
        clearActors();
        HoverBoss* boss = fanless(200.0f, 144.0f, 1, &tn);
        // No intro has run to lock the arena, and without this the check that it opens would pass
        // from the start.
        play->arenaLocked = true;
        boss->setState(&boss->fanlessStand);
        EXPECT_EQ(freshHit(*boss), HurtResult::Killed);
        // Four states follow the hit (the fall, the burning, the dead wait and the outro), and
        // each gets its own slack.
        ASSERT_TRUE(runUntil([&] { return !boss->active; }, tn.death.time + tn.death.dyingTime +
                                                                bosskit::kitTuning.finaleDeadTime +
                                                                bosskit::kitTuning.finaleOutroTime +
                                                                4.0 * kSlack))
            << "stuck in " << boss->currentState->name;
        EXPECT_FALSE(play->arenaLocked);
        // With no time to leap in, he must still end at the full drop. A division by the zero time
        // would leave a y that is not a number, and that equals nothing, so it would fail here.
        EXPECT_FLOAT_EQ(boss->y, kFloor + tn.death.drop) << "death.drop";
    }
}

TEST_F(HoverBossTest, DeathWhileTheHeroIsDownKeepsTheClockAndTheFire) {
    HoverBoss* boss = fanless(200.0f, 144.0f, 1);
    Tilemap::Layer& fire = addLayer("BossFire", true);
    // The hero goes down before the boss is hit, so the finale finds him dying. It still runs to
    // the outro but stops neither the clock nor the fire nor the smoke.
    play->player->setState(play->player->state(Player::Dying));
    play->speedrunRunning = true;
    boss->setState(&boss->fanlessStand);
    freshHit(*boss);
    const HoverBossTuning& tn = boss->tuning();
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->outro; },
                 tn.death.time + tn.death.dyingTime + bosskit::kitTuning.finaleDeadTime + kSlack));
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_TRUE(play->harmTilesActive);
    EXPECT_TRUE(fire.visible);
    EXPECT_TRUE(boss->smokeOn);
}

TEST_F(HoverBossTest, RemovalTakesTheBeamsAndRestoresTheSwitches) {
    HoverBoss* boss = hovering(100.0f);
    EXPECT_FALSE(play->switchOn[0]);
    // Given a value other than zero so that the reset on removal can be seen.
    play->worldDriftX = 40.0f;
    // With no delay, a lock of 0.1 and a blast of 5 seconds, the beam is surely blasting after the
    // 0.2 seconds below and therefore counted by the boss.
    play->spawn<ZapBeam>(boss, 0.0, 0.1, 5.0, 100.0f, kFloor);
    run(0.2);
    EXPECT_EQ(boss->activeBeams, 1);
    // Called directly and followed by no step, so the beams, the count, the switch and the drift
    // must all be put right within the call itself.
    boss->onRemove();
    EXPECT_TRUE(live<ZapBeam>().empty());
    EXPECT_EQ(boss->activeBeams, 0);
    EXPECT_TRUE(play->switchOn[0]);
    EXPECT_FLOAT_EQ(play->worldDriftX, 0.0f);
}

// A record where no two members of a kind share a value, each a little off the shipped one and
// the orderings kept: a member read in the place of another then shows in the move that reads it.
// The times lie at least three steps apart, beyond the two-step tolerance of the rows that time
// a state.
void listMembers(recordcheck::MemberList<HoverBossTuning>& m) {
    // The same list both builds the second record and is checked against it, so a new member of
    // the tuning needs a line here with a value no other member of its kind has.
    HoverBossTuning& t = m.record;
    m("maxHitPoints", t.maxHitPoints, 17);
    // Kept well below maxHitPoints: the fan phase test takes three points, 17 down to 14, and must
    // not reach the break.
    m("fanBreakAt", t.fanBreakAt, 11);
    m("wakeDepth", t.wakeDepth, 44.0f);
    m("sideGap", t.sideGap, 84.0f);
    m("ballGravity", t.ballGravity, 310.0f);
    m("beamFadeTime", t.beamFadeTime, 0.97);
    m("intro.idleTime", t.intro.idleTime, 0.91);
    m("intro.standTime", t.intro.standTime, 1.12);
    m("intro.spinUpTime", t.intro.spinUpTime, 0.85);
    m("intro.riseDelay", t.intro.riseDelay, 0.16);
    m("intro.riseTime", t.intro.riseTime, 1.04);
    m("intro.riseDepth", t.intro.riseDepth, 30.0f);
    m("hover.turnSpeed", t.hover.turnSpeed, 1.31);
    m("hover.swing", t.hover.swing, 106.0);
    m("hover.depth", t.hover.depth, 34.0);
    m("hover.sink", t.hover.sink, 51.0);
    m("hover.sinkFrom", t.hover.sinkFrom, 2.8);
    m("hover.sinkTime", t.hover.sinkTime, 6.4);
    m("spray.shots", t.spray.shots, 5);
    // Degrees, with up being negative. Five balls spaced 18.5 apart leave at -118, -99.5, -81,
    // -62.5 and -44, so the first two fly left and the others right.
    m("spray.firstAngle", t.spray.firstAngle, -118.0f);
    m("spray.angleStep", t.spray.angleStep, 18.5f);
    m("spray.muzzleRise", t.spray.muzzleRise, 46.0f);
    m("spray.speed", t.spray.speed, 126.0f);
    m("spray.maxFall", t.spray.maxFall, 360.0f);
    m("spray.firstTime", t.spray.firstTime, 1.26);
    m("spray.interval", t.spray.interval, 1.4);
    m("spray.intervalCut", t.spray.intervalCut, 0.5);
    m("spray.hitsToFastest", t.spray.hitsToFastest, 6.5);
    m("blow.jumpRise", t.blow.jumpRise, 17.0f);
    m("blow.jumpTime", t.blow.jumpTime, 1.18);
    m("blow.kneelTime", t.blow.kneelTime, 0.56);
    m("blow.riseTime", t.blow.riseTime, 0.8);
    m("zoom.time", t.zoom.time, 3.2);
    // Shorter than zoom.time, so the zoom has covered its whole distance before the state ends and
    // the end position can be checked closely.
    m("zoom.easeTime", t.zoom.easeTime, 2.35);
    m("zoom.start", t.zoom.start, 78.0);
    m("zoom.distance", t.zoom.distance, 310.0);
    m("rain.time", t.rain.time, 2.9);
    // Must not exceed twice spotsPerSide, or the beams could not each have a spot of their own;
    // here 7 beams share out 16 spots.
    m("rain.beams", t.rain.beams, 7);
    m("rain.step", t.rain.step, 0.12);
    m("rain.lockTime", t.rain.lockTime, 1.65);
    m("rain.blastTime", t.rain.blastTime, 3.1);
    m("rain.spotsPerSide", t.rain.spotsPerSide, 8);
    m("rain.spotInset", t.rain.spotInset, 58.0f);
    m("rain.spotStep", t.rain.spotStep, 15.0f);
    m("descend.time", t.descend.time, 2.6);
    m("descend.easeTime", t.descend.easeTime, 1.9);
    m("descend.depth", t.descend.depth, 29.0);
    m("fanBreak.time", t.fanBreak.time, 1.47);
    m("fanBreak.halfSpeed", t.fanBreak.halfSpeed, 372.0f);
    m("fanBreak.halfSpeedFar", t.fanBreak.halfSpeedFar, 433.0f);
    m("fanless.standTime", t.fanless.standTime, 0.27);
    m("fanless.chooseTime", t.fanless.chooseTime, 0.18);
    m("fanless.attacksPerWall", t.fanless.attacksPerWall, 9);
    m("fanless.attacksAfterWall", t.fanless.attacksAfterWall, 3);
    m("shots.readyTime", t.shots.readyTime, 1.33);
    m("shots.recoverTime", t.shots.recoverTime, 0.69);
    m("shots.upSpeeds[0]", t.shots.upSpeeds[0], 146.0f);
    m("shots.upSpeeds[1]", t.shots.upSpeeds[1], 174.0f);
    m("shots.upSpeeds[2]", t.shots.upSpeeds[2], 228.0f);
    m("shots.upAngle", t.shots.upAngle, 24.0f);
    m("shots.upMaxFall", t.shots.upMaxFall, 780.0f);
    m("shots.midSpeed", t.shots.midSpeed, 166.0f);
    m("shots.midSpread", t.shots.midSpread, 21.0f);
    // An even number has no true middle: 4 / 2 picks place 2, so with a burstDelay of 0.09 the
    // delays are 0.18, 0.09, 0 and 0.09.
    m("shots.bursts", t.shots.bursts, 4);
    m("shots.burstInset", t.shots.burstInset, 50.0f);
    m("shots.burstStep", t.shots.burstStep, 14.0f);
    m("shots.burstDelay", t.shots.burstDelay, 0.09);
    // The row reaches from 60 to 60 + 9 * 18 = 222 px from the wall, so it ends before the centre
    // at 256 px.
    m("wall.beams", t.wall.beams, 10);
    m("wall.inset", t.wall.inset, 60.0f);
    m("wall.spacing", t.wall.spacing, 18.0f);
    m("wall.step", t.wall.step, 0.62);
    m("wall.lockTime", t.wall.lockTime, 2.7);
    m("wall.blastTime", t.wall.blastTime, 2.1);
    m("sideJump.kneelTime", t.sideJump.kneelTime, 0.43);
    m("sideJump.rise", t.sideJump.rise, 67.0f);
    m("sideJump.time", t.sideJump.time, 0.74);
    m("sideJump.landTime", t.sideJump.landTime, 0.34);
    m("death.gap", t.death.gap, 26.0f);
    m("death.drop", t.death.drop, 45.0f);
    m("death.rise", t.death.rise, 19.0f);
    m("death.time", t.death.time, 1.54);
    m("death.dyingTime", t.death.dyingTime, 1.6);
}

// Starts from the list above and not from a second set of literals, so the values used in the
// moves and those checked for being distinct cannot drift apart.
HoverBossTuning distinctTuning() {
    return recordcheck::secondRecord<HoverBossTuning>(listMembers);
}

// Guards the second record itself: if two members shared a value, a mix-up between them would pass
// unnoticed in the moves below.
TEST_F(HoverBossTest, TheSecondRecordTellsItsMembersApartAndKeepsTheOrderings) {
    const HoverBossTuning t = distinctTuning();
    recordcheck::expectOrdered(t, [](const HoverBossTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<HoverBossTuning>(listMembers, 5.0 * arena::kStep);
}

// One row of a signature table: the move's members, what was measured and what the record says.
struct Row {
    std::string members;
    // Yes or no results are written as 1 and 0 and counts as doubles, so one comparison serves for
    // them all. A tolerance of 0 asks for equality.
    double measured, expected, tolerance;
};

// Runs each move test once per record name. The tests measure first and keep rows, and check()
// compares them afterwards with the members' names as trace, so a failure says which part of the
// record was not followed.
class HoverBossMoves : public HoverBossTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Only the name "shipped" is recognised; any other parameter silently gives the second record.
    HoverBossTuning record() const {
        return std::string(GetParam()) == "shipped" ? HoverBossTuning{} : distinctTuning();
    }
    // Uses EXPECT, so one wrong row does not hide the ones after it.
    void check(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.members);
            EXPECT_NEAR(row.measured, row.expected, row.tolerance);
        }
    }
    // The time the last update of the boss's state ran at (its clock has moved on since).
    static double updatedAt(const HoverBoss& boss) { return boss.stateTime - arena::kStep; }
};

// A stay is counted in whole steps while the record's times need not be multiples of one, and
// entering and leaving can each shift the count, so two steps are allowed.
constexpr double kStep2 = 2.0 * arena::kStep;

// The fan phase from the intro: the rise, the sweep and its sprays, then a blow to each side
// with the kneel, the rise, the zoom, the rain and the descent that follow it.
TEST_P(HoverBossMoves, TheFanPhaseFollowsTheRecord) {
    // Lives to the end of the test, past the bosses that are made from its address.
    const HoverBossTuning tn = record();
    // The rows are compared only at the very end, so an ASSERT that fails on the way leaves
    // without checking what was gathered so far.
    std::vector<Row> rows;
    // The side of the centre he is hit on. He flies to the opposite wall, so farWall + side * d
    // lies d px in from that wall in both rounds.
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side > 0 ? "blown from right of the centre" : "blown from left of it");
        clearActors();
        placeHero(100.0f);
        HoverBoss* boss = makeBoss(&tn);
        // Begins with the state he is in before the first step, and is ticked once after each step
        // so that it can add up how long a state lasted.
        arena::StateClock clock(boss->currentState);
        bool riseSeen = false;
        double hoverEntered = -1.0;
        std::vector<double> sprays;
        // The first spray's balls as they left.
        struct Ball {
            float vx, startY, maxFall, gravity;
        };
        std::vector<Ball> fan;
        float fanFrom = 0.0f;
        bool sweepSeen = false;
        bool sinkSeen = false;
        // Up to the third spray; the hits taken before the third make it come sooner.
        const int taken = 2;
        for (int i = 0; i < 60 * 30 && sprays.size() < 3; ++i) {
            // The ball count and the height are taken before the step: the count to notice a
            // spray, the height because the balls leave from where he was before he moved in that
            // step.
            const std::size_t before = live<Bullet>().size();
            const float wasY = boss->y;
            step();
            clock.tick(boss->currentState);
            const double t = updatedAt(*boss);
            // Sampled once, at least 0.3 seconds into the curves, so that a wrong delay or
            // starting point gives a clear difference.
            if (boss->currentState == &boss->introRise && !riseSeen &&
                t > tn.intro.riseDelay + 0.3) {
                riseSeen = true;
                const double p = t - tn.intro.riseDelay;
                const double fromX = kRightWall - tn.sideGap;
                rows.push_back({"sideGap, intro.riseDelay: the rise leaves his stand", boss->x,
                                fromX + (320.0 - fromX) * qel::ease::inOutQuad(p), 1e-3});
                rows.push_back(
                    {"intro.riseDepth, intro.riseDelay: the rise to the hover", boss->y,
                     kFloor + (112.0 + tn.intro.riseDepth - kFloor) * qel::ease::backOut(p), 1e-3});
            }
            if (boss->currentState != &boss->hover)
                continue;
            if (hoverEntered < 0.0)
                hoverEntered = clock.time;
            // Taken before the sink starts, so that the height is the plain depth of the sweep.
            // Half a second in, the turn speed already has a visible share in x.
            if (!sweepSeen && t > 0.5 && t < tn.hover.sinkFrom) {
                sweepSeen = true;
                rows.push_back(
                    {"hover.swing, hover.turnSpeed: the sweep", boss->x,
                     320.0 + tn.hover.swing * std::sin(tn.hover.turnSpeed * t + boss->hoverPhase),
                     1e-3 * tn.hover.swing});
                rows.push_back(
                    {"hover.depth: the sweep's height", boss->y, 112.0 + tn.hover.depth, 1e-3});
            }
            if (live<Bullet>().size() > before) {
                // Measured from the entry to the hover, so the first value can be compared with
                // firstTime and the differences with the interval.
                sprays.push_back(clock.time - hoverEntered);
                if (sprays.size() == 1) {
                    // Copied into plain values at once, as the balls move on and may be gone by
                    // the time the rows are written. Only the first spray is live at this point.
                    for (const Bullet* ball : live<Bullet>())
                        fan.push_back({ball->vx, ball->startY, ball->maxFallSpeed, ball->gravity});
                    fanFrom = wasY;
                }
                // Taken before the second spray, they shorten the wait for the third.
                if (sprays.size() == 1)
                    boss->hitPoints = tn.maxHitPoints - taken;
            }
        }
        // The sink, a while on in the hover.
        boss->stateTime = tn.hover.sinkFrom + 0.5 * tn.hover.sinkTime;
        // The clock was moved halfway into the sink, and one step makes him take up that height.
        // With the second record, s is 0.5 and y is 112 + 34 + 51 * 0.25 = 158.75.
        step();
        if (boss->currentState == &boss->hover) {
            sinkSeen = true;
            const double s =
                std::clamp((updatedAt(*boss) - tn.hover.sinkFrom) / tn.hover.sinkTime, 0.0, 1.0);
            rows.push_back({"hover.sink, hover.sinkFrom, hover.sinkTime: the sweep sinks", boss->y,
                            112.0 + tn.hover.depth + tn.hover.sink * s * s, 1e-3});
        }
        // Each sample sits behind a condition. Had one never been met its rows would simply be
        // missing, and the comparison would not notice.
        EXPECT_TRUE(riseSeen && sweepSeen && sinkSeen);
        const auto stay = [&](const State& state) { return clock.stay(state); };
        rows.push_back({"intro.idleTime", stay(boss->introIdle), tn.intro.idleTime, kStep2});
        rows.push_back({"intro.standTime", stay(boss->introStand), tn.intro.standTime, kStep2});
        rows.push_back({"intro.spinUpTime", stay(boss->introSpinUp), tn.intro.spinUpTime, kStep2});
        rows.push_back({"intro.riseTime", stay(boss->introRise), tn.intro.riseTime, kStep2});
        // Fatal, because the rows below index the three times directly.
        ASSERT_EQ(sprays.size(), 3u) << "spray.firstTime, spray.interval: too few sprays";
        rows.push_back(
            {"spray.firstTime: the hover's first spray", sprays[0], tn.spray.firstTime, kStep2});
        rows.push_back(
            {"spray.interval: between sprays", sprays[1] - sprays[0], tn.spray.interval, kStep2});
        // Two hits taken out of 6.5 shorten the wait from 1.4 by 0.5 * 2 / 6.5 to about 1.246
        // seconds, some nine steps, which is well beyond the tolerance. The min keeps further hits
        // from cutting more than intervalCut.
        rows.push_back({"spray.interval, intervalCut, hitsToFastest, maxHitPoints: sooner with "
                        "the hits taken",
                        sprays[2] - sprays[1],
                        tn.spray.interval -
                            tn.spray.intervalCut * std::min(1.0, taken / tn.spray.hitsToFastest),
                        kStep2});
        rows.push_back({"spray.shots: a spray", static_cast<double>(fan.size()),
                        static_cast<double>(tn.spray.shots), 0.0});
        // vx is compared because gravity leaves it alone. Ball 0 of the second record leaves at
        // -118 degrees, so its vx is 126 * cos(-118), about -59.
        for (std::size_t k = 0; k < fan.size(); ++k) {
            const double angle = qel::radians(static_cast<double>(
                tn.spray.firstAngle + tn.spray.angleStep * static_cast<float>(k)));
            rows.push_back({"spray.firstAngle, spray.angleStep, spray.speed: ball " +
                                std::to_string(k) + " along the fan",
                            fan[k].vx, tn.spray.speed * std::cos(angle), 1e-2});
            rows.push_back({"spray.muzzleRise: where the spray leaves", fan[k].startY,
                            fanFrom - tn.spray.muzzleRise, 1e-3});
            rows.push_back({"spray.maxFall", fan[k].maxFall, tn.spray.maxFall, 0.0});
            rows.push_back({"ballGravity: the spray's fall", fan[k].gravity, tn.ballGravity, 0.0});
        }

        // A blow: the leap to the far wall, the kneel and the rise, the zoom back across.
        clock = arena::StateClock(&boss->hover);
        // Moved to a known side of the centre, as the sweep could have left him on either and the
        // side decides the wall he is blown to.
        boss->x = 320.0f + side * 80.0f;
        // The leap's rise counts from the height at which he was hit, which is wherever the sink
        // had taken him.
        const float from = boss->y;
        freshHit(*boss);
        EXPECT_EQ(boss->currentState, &boss->blown);
        const float farWall = side > 0 ? kLeftWall : kRightWall;
        float peak = boss->y;
        float landX = 0.0f;
        float zoomX = 0.0f;
        bool zoomSeen = false;
        float endX = 0.0f;
        // The rain's beams as they were called.
        struct Beam {
            float x;
            double delay, lockTime, blastTime, fadeTime;
        };
        std::vector<Beam> beams;
        bool descendSeen = false;
        float hoverAgainY = 0.0f;
        for (int i = 0; i < 60 * 20; ++i) {
            step();
            // True on the step in which the state changed. Landing points and the rain's beams are
            // read then, before the new state has moved him or used them up.
            const bool changed = clock.tick(boss->currentState);
            if (changed && boss->currentState == &boss->hover) {
                hoverAgainY = boss->y;
                break;
            }
            const double t = updatedAt(*boss);
            if (boss->currentState == &boss->blown)
                peak = std::min(peak, boss->y);
            if (changed && boss->currentState == &boss->kneeling)
                landX = boss->x;
            // Past half the ease, so he is under way but not yet at the end, where the ease time
            // would no longer show in his position.
            if (boss->currentState == &boss->zoom && !zoomSeen && t > 0.5 * tn.zoom.easeTime) {
                zoomSeen = true;
                zoomX = boss->x;
                const double d = tn.zoom.distance * qel::ease::backIn(t / tn.zoom.easeTime);
                rows.push_back({"zoom.start, zoom.distance, zoom.easeTime: the zoom under way",
                                zoomX, farWall + side * (tn.zoom.start + d), 1e-2});
            }
            // Copied out of the beams here, because the loop runs on through the rain and the
            // descent and beams remove themselves when they are done.
            if (changed && boss->currentState == &boss->beamRain) {
                endX = boss->x;
                for (const ZapBeam* beam : live<ZapBeam>())
                    beams.push_back({beam->x, beam->delay, beam->lockTime, beam->blastTime,
                                     beam->tuning().beamFadeTime});
            }
            // The descent eases out from the arena's top at 16 over the 96 px to the centre,
            // shifted by the depth. At s = 0.5 the factor is 0.75, giving 16 + 29 + 72 = 117 with
            // the second record.
            if (boss->currentState == &boss->descend && !descendSeen &&
                t > 0.5 * tn.descend.easeTime) {
                descendSeen = true;
                const double s = t / tn.descend.easeTime;
                rows.push_back({"descend.depth, descend.easeTime: the descent", boss->y,
                                16.0 + tn.descend.depth + s * (2.0 - s) * (112.0 - 16.0), 1e-2});
            }
        }
        EXPECT_TRUE(zoomSeen && descendSeen);
        rows.push_back(
            {"blow.jumpTime: the blow's leap", stay(boss->blown), tn.blow.jumpTime, kStep2});
        // The peak is the highest sampled point and may miss the true top of the arc by a fraction
        // of a pixel.
        rows.push_back(
            {"blow.jumpRise: the blow's leap rises", from - peak, tn.blow.jumpRise, 0.5});
        rows.push_back({"sideGap: the blow lands in from the far wall", landX,
                        farWall + side * tn.sideGap, 1e-3});
        // The hit points were lowered by two by hand and the blow takes one more, so the second
        // record ends at 14.
        rows.push_back({"maxHitPoints: a blow costs one", static_cast<double>(boss->hitPoints),
                        static_cast<double>(tn.maxHitPoints - taken - 1), 0.0});
        rows.push_back({"blow.kneelTime", stay(boss->kneeling), tn.blow.kneelTime, kStep2});
        rows.push_back({"blow.riseTime", stay(boss->rising), tn.blow.riseTime, kStep2});
        rows.push_back({"zoom.time", stay(boss->zoom), tn.zoom.time, kStep2});
        rows.push_back({"zoom.start, zoom.distance: the zoom ends across the room", endX,
                        farWall + side * (tn.zoom.start + tn.zoom.distance), 1e-2});
        rows.push_back({"rain.beams", static_cast<double>(beams.size()),
                        static_cast<double>(tn.rain.beams), 0.0});
        const std::set<float> spots = rainSpots(tn);
        std::set<float> drawn;
        for (std::size_t k = 0; k < beams.size(); ++k) {
            drawn.insert(beams[k].x);
            // Looking up the exact float works because the spots are built from the same members;
            // the result becomes 1 or 0 to fit a row.
            rows.push_back({"rain.spotsPerSide, rain.spotInset, rain.spotStep: beam " +
                                std::to_string(k) + " on a spot",
                            spots.count(beams[k].x) ? 1.0 : 0.0, 1.0, 0.0});
            rows.push_back({"rain.step: the beams one after another", beams[k].delay,
                            tn.rain.step * static_cast<double>(k), 1e-9});
            rows.push_back({"rain.lockTime", beams[k].lockTime, tn.rain.lockTime, 0.0});
            rows.push_back({"rain.blastTime", beams[k].blastTime, tn.rain.blastTime, 0.0});
            rows.push_back({"beamFadeTime: a beam of the rain fades on his record",
                            beams[k].fadeTime, tn.beamFadeTime, 0.0});
        }
        rows.push_back({"rain.spotsPerSide: each beam on a spot of its own",
                        static_cast<double>(drawn.size()), static_cast<double>(beams.size()), 0.0});
        rows.push_back({"rain.time", stay(boss->beamRain), tn.rain.time, kStep2});
        rows.push_back({"descend.time", stay(boss->descend), tn.descend.time, kStep2});
        // The first step back in the hover stands at riseDepth. With 30 here, 29 for the descent's
        // depth and 34 for the sweep's, the second record gives 142 and not 141 or 146, so a
        // mix-up of the three shows.
        rows.push_back({"intro.riseDepth: the hover resumes at its height", hoverAgainY,
                        112.0 + tn.intro.riseDepth, 1e-3});
    }
    check(rows);
}

// The fan's break to each side, and the fanless moves: his three shots facing each way, the
// wall of beams from each wall, the jump across each way and the death fall to each side.
TEST_P(HoverBossMoves, TheFanlessPhaseFollowsTheRecord) {
    const HoverBossTuning tn = record();
    std::vector<Row> rows;
    // Enters a state by hand, steps until he leaves it and returns the time that took. The bound
    // ends the loop if he never leaves, and the check on the next state then fails. Entering by
    // hand also restarts a state he was already in.
    const auto stayOf = [&](HoverBoss& boss, State& state, State& next, double bound) {
        double t = 0.0;
        boss.setState(&state);
        for (int i = 0; i < static_cast<int>(bound / arena::kStep) && boss.currentState == &state;
             ++i) {
            step();
            t += arena::kStep;
        }
        EXPECT_EQ(boss.currentState, &next);
        return t;
    };
    for (const float side : {1.0f, -1.0f}) {
        // In this test side points from his own wall into the arena, so near + side * d and far -
        // side * d both lie inside whichever side he is on.
        const float near = side > 0 ? kLeftWall : kRightWall; // the wall on his side
        const float far = side > 0 ? kRightWall : kLeftWall;
        SCOPED_TRACE(side > 0 ? "on the left" : "on the right");

        // The break, from over the other half.
        clearActors();
        HoverBoss* boss = hovering(320.0f - side * 100.0f, &tn);
        boss->hitPoints = tn.fanBreakAt;
        // Hit beyond the centre, seen from the near wall, so the break throws him across to that
        // wall.
        boss->x = 320.0f + side * 80.0f;
        // Leaves only the particles that the hit itself throws; of those, the fan's halves are
        // picked out by their depth of 30.
        play->particles.particles.clear();
        freshHit(*boss);
        std::multiset<float> halves;
        for (const Particle& particle : play->particles.particles)
            if (particle.depth == 30)
                halves.insert(std::hypot(particle.vx, particle.vy));
        // Packs two speeds into one row, the slower plus a thousand times the faster: 372 and 433
        // give 433372. The set is sorted, so halfSpeed must not be above halfSpeedFar. A number of
        // halves other than two gives 0 and fails.
        rows.push_back({"fanBreak.halfSpeed, fanBreak.halfSpeedFar: the fan's halves",
                        halves.size() == 2 ? *halves.begin() + 1e3 * *halves.rbegin() : 0.0,
                        tn.fanBreak.halfSpeed + 1e3 * tn.fanBreak.halfSpeedFar, 1e-1});
        rows.push_back({"fanBreakAt: the break costs one", static_cast<double>(boss->hitPoints),
                        static_cast<double>(tn.fanBreakAt - 1), 0.0});
        double broke = 0.0;
        // Stepped here and not through stayOf(), because the hit has already started the break and
        // setting the state again would start it over.
        for (int i = 0; i < 60 * 4 && boss->currentState == &boss->fanBreak; ++i) {
            step();
            broke += arena::kStep;
        }
        rows.push_back({"fanBreak.time", broke, tn.fanBreak.time, kStep2});
        rows.push_back({"sideGap: the break lands in from the far wall", boss->x,
                        near + side * tn.sideGap, 1e-3});
        const double stood = stayOf(*boss, boss->fanlessStand, boss->fanlessChoose, 2.0);
        rows.push_back({"fanless.standTime", stood, tn.fanless.standTime, kStep2});

        // The shots, facing into the arena.
        const Facing facing = side > 0 ? Facing::Right : Facing::Left;
        // Angles are measured from the way he faces: 0 to the right, pi to the left. As y grows
        // downward, out flips the sign so that the up shot rises on both sides.
        const double base = side > 0 ? 0.0 : std::numbers::pi;
        const double out = side > 0 ? 1.0 : -1.0;
        clearActors();
        // The hero stands on the other half here, so the recovery timed below goes on to the next
        // choice and not into the jump across.
        boss = fanless(far - side * 100.0f, near + side * tn.sideGap, tn.fanBreakAt - 1, &tn);
        boss->facing = facing;
        const double ready = stayOf(*boss, boss->shotUp, boss->shotRecover, 3.0);
        rows.push_back({"shots.readyTime", ready, tn.shots.readyTime, kStep2});
        const std::vector<Bullet*> up = live<Bullet>();
        rows.push_back({"shots.upSpeeds: the up shot", static_cast<double>(up.size()), 3.0, 0.0});
        // Stops at three even if more balls were live, since upSpeeds has three entries; the row
        // above already reports a wrong count.
        for (std::size_t k = 0; k < up.size() && k < 3; ++k) {
            // Facing right this is -24 degrees and facing left 204 with the second record. Both
            // rise, and ball 0 gets a vx of about 133 to the right or to the left.
            const double angle = base - out * qel::radians(static_cast<double>(tn.shots.upAngle));
            rows.push_back({"shots.upSpeeds, shots.upAngle: up shot ball " + std::to_string(k),
                            up[k]->vx, tn.shots.upSpeeds[k] * std::cos(angle), 1e-2});
            rows.push_back({"shots.upMaxFall", up[k]->maxFallSpeed, tn.shots.upMaxFall, 0.0});
            rows.push_back(
                {"ballGravity: the up shot's fall", up[k]->gravity, tn.ballGravity, 0.0});
        }
        const double recovered = stayOf(*boss, boss->shotRecover, boss->fanlessChoose, 3.0);
        rows.push_back({"shots.recoverTime", recovered, tn.shots.recoverTime, kStep2});
        // The up shot's balls must be gone before the next shot is counted, so each shot gets a
        // new boss.
        clearActors();
        boss = fanless(far - side * 100.0f, near + side * tn.sideGap, tn.fanBreakAt - 1, &tn);
        boss->facing = facing;
        stayOf(*boss, boss->shotMid, boss->shotRecover, 3.0);
        const std::vector<Bullet*> mid = live<Bullet>();
        rows.push_back(
            {"shots.midSpeed: the level shot", static_cast<double>(mid.size()), 3.0, 0.0});
        for (std::size_t k = 0; k < mid.size() && k < 3; ++k) {
            // The middle ball flies level and the others midSpread to each side of it. The angle
            // grows with k on both sides, so ball 0 rises when he faces right and falls when he
            // faces left; the vy rows check this.
            const double angle = base + (static_cast<double>(k) - 1.0) *
                                            qel::radians(static_cast<double>(tn.shots.midSpread));
            rows.push_back({"shots.midSpeed, shots.midSpread: level shot ball " + std::to_string(k),
                            mid[k]->vx, tn.shots.midSpeed * std::cos(angle), 1e-2});
            rows.push_back(
                {"shots.midSpeed, shots.midSpread: level shot ball " + std::to_string(k) + " rises",
                 mid[k]->vy, tn.shots.midSpeed * std::sin(angle), 1e-2});
        }
        clearActors();
        boss = fanless(near + side * 40.0f, near + side * tn.sideGap, tn.fanBreakAt - 1, &tn);
        stayOf(*boss, boss->shotDown, boss->shotRecover, 3.0);
        const std::vector<Burst*> bursts = live<Burst>();
        rows.push_back({"shots.bursts", static_cast<double>(bursts.size()),
                        static_cast<double>(tn.shots.bursts), 0.0});
        for (std::size_t k = 0; k < bursts.size(); ++k) {
            const auto place = static_cast<float>(k);
            // The row is not a mirror image: at the right wall it starts one burstStep further in.
            // With 50 and 14 the bursts are at 114, 128, 142 and 156 from the left, and at 512,
            // 498, 484 and 470 from the right.
            const float tileFrom = side > 0
                                       ? tn.shots.burstInset + tn.shots.burstStep * place
                                       : tn.shots.burstInset + tn.shots.burstStep * (place + 1.0f);
            rows.push_back({"shots.burstInset, shots.burstStep: burst " + std::to_string(k),
                            bursts[k]->x, near + side * tileFrom, 1e-3});
            rows.push_back(
                {"shots.burstDelay, shots.bursts: burst " + std::to_string(k) +
                     " goes off out from the middle",
                 bursts[k]->delay,
                 tn.shots.burstDelay * std::abs(static_cast<int>(k) - tn.shots.bursts / 2), 1e-9});
        }

        // The wall, from the hero's wall, on the attacksPerWall-th choice.
        clearActors();
        // He stands in the centre and the hero by the near wall, so the row's side can only come
        // from the hero.
        boss = fanless(near + side * 100.0f, 320.0f, tn.fanBreakAt - 1, &tn);
        boss->attackCounter = 0;
        int choices = 0;
        double chose = 0.0;
        // Each round enters the choice anew and cuts short the shot that the last one picked,
        // leaving only the count to carry over. The limit of four times attacksPerWall ends the
        // loop if no beams ever come.
        while (live<ZapBeam>().empty() && choices < 4 * tn.fanless.attacksPerWall) {
            boss->setState(&boss->fanlessChoose);
            chose = 0.0;
            for (int i = 0; i < 60 && boss->currentState == &boss->fanlessChoose; ++i) {
                step();
                chose += arena::kStep;
            }
            ++choices;
        }
        // This is the length of the last choice, the one that laid the wall, as the clock restarts
        // with each round.
        rows.push_back({"fanless.chooseTime", chose, tn.fanless.chooseTime, kStep2});
        rows.push_back({"fanless.attacksPerWall: choices up to the wall",
                        static_cast<double>(choices),
                        static_cast<double>(tn.fanless.attacksPerWall), 0.0});
        rows.push_back({"fanless.attacksAfterWall: the count after the wall",
                        static_cast<double>(boss->attackCounter),
                        static_cast<double>(tn.fanless.attacksAfterWall), 0.0});
        const std::vector<ZapBeam*> wall = live<ZapBeam>();
        rows.push_back({"wall.beams", static_cast<double>(wall.size()),
                        static_cast<double>(tn.wall.beams), 0.0});
        // The beams march away from the hero's wall, both in place and in time: with the second
        // record beam 2 on the left is at 64 + 60 + 36 = 160 and waits 1.24 seconds.
        for (std::size_t k = 0; k < wall.size(); ++k) {
            rows.push_back({"wall.inset, wall.spacing: wall beam " + std::to_string(k), wall[k]->x,
                            near + side * (tn.wall.inset + tn.wall.spacing * static_cast<float>(k)),
                            1e-3});
            rows.push_back(
                {"wall.step", wall[k]->delay, tn.wall.step * static_cast<double>(k), 1e-9});
            rows.push_back({"wall.lockTime", wall[k]->lockTime, tn.wall.lockTime, 0.0});
            rows.push_back({"wall.blastTime", wall[k]->blastTime, tn.wall.blastTime, 0.0});
            rows.push_back({"beamFadeTime: a beam of the wall fades on his record",
                            wall[k]->tuning().beamFadeTime, tn.beamFadeTime, 0.0});
        }

        // The jump across, from his wall with the hero on his half.
        clearActors();
        // 140 px from the near wall is still on his half, and that is what turns the recovery into
        // the kneel before the jump.
        boss = fanless(near + side * 140.0f, near + side * tn.sideGap, tn.fanBreakAt - 1, &tn);
        stayOf(*boss, boss->shotRecover, boss->fanlessKneel, 3.0);
        const double knelt = stayOf(*boss, boss->fanlessKneel, boss->fanlessJump, 2.0);
        rows.push_back({"sideJump.kneelTime", knelt, tn.sideJump.kneelTime, kStep2});
        float top = boss->y;
        double flown = 0.0;
        // The jump has already begun when the kneel was timed, so it is stepped as it runs and not
        // entered again.
        for (int i = 0; i < 60 * 3 && boss->currentState == &boss->fanlessJump; ++i) {
            step();
            flown += arena::kStep;
            top = std::min(top, boss->y);
        }
        rows.push_back({"sideJump.time", flown, tn.sideJump.time, kStep2});
        rows.push_back({"sideJump.rise", kFloor - top, tn.sideJump.rise, 0.5});
        rows.push_back({"sideGap: the jump lands in from the other wall", boss->x,
                        far - side * tn.sideGap, 1e-3});
        const double landed = stayOf(*boss, boss->fanlessLand, boss->fanlessChoose, 2.0);
        rows.push_back({"sideJump.landTime", landed, tn.sideJump.landTime, kStep2});

        // The death fall, away from the hero toward his own wall.
        clearActors();
        // He starts 130 px from his wall and the hero stands beyond the centre, so falling away
        // from the hero means landing nearer the wall than he began: at 90 on the left or 550 on
        // the right with a gap of 26.
        boss = fanless(far - side * 100.0f, near + side * 130.0f, 1, &tn);
        boss->setState(&boss->fanlessStand);
        freshHit(*boss);
        top = boss->y;
        double fell = 0.0;
        for (int i = 0; i < 60 * 3 && boss->currentState == &boss->deathFall; ++i) {
            step();
            fell += arena::kStep;
            // Starts from the floor line, so floor minus top is how far the leap rises before he
            // drops through the floor.
            top = std::min(top, boss->y);
        }
        rows.push_back({"death.time", fell, tn.death.time, kStep2});
        rows.push_back({"death.rise", kFloor - top, tn.death.rise, 0.5});
        rows.push_back(
            {"death.gap: the fall toward his own wall", boss->x, near + side * tn.death.gap, 1e-3});
        rows.push_back(
            {"death.drop: through the floor line", boss->y, kFloor + tn.death.drop, 1e-3});
        double burnt = 0.0;
        for (int i = 0; i < 60 * 3 && boss->currentState == &boss->dying; ++i) {
            step();
            burnt += arena::kStep;
        }
        rows.push_back({"death.dyingTime", burnt, tn.death.dyingTime, kStep2});
    }
    check(rows);
}

// The fight's start, and the fade of a beam.
TEST_P(HoverBossMoves, TheWakeAndTheBeamsFadeFollowTheRecord) {
    const HoverBossTuning tn = record();
    std::vector<Row> rows;
    // The pixel offset doubles as the expected answer: exactly at the depth the fight does not
    // start (0), one pixel below it does (1). With a wakeDepth of 44 that is y 60 against y 61.
    for (const float below : {0.0f, 1.0f}) {
        clearActors();
        Player* hero = play->player ? play->player : makeHero(300.0f, kFloor);
        hero->x = 300.0f;
        hero->y = 16.0f + tn.wakeDepth + below;
        HoverBoss* boss = makeBoss(&tn);
        step();
        rows.push_back({"wakeDepth: the fight starts below it",
                        boss->currentState == &boss->introIdle ? 1.0 : 0.0, below, 0.0});
    }
    HoverBoss* boss = makeBoss(&tn);
    // The record is handed over as the last argument, so the fade is measured against the same
    // record that made the boss. The short lock and blast bring the beam to its fade quickly.
    ZapBeam* beam = play->spawn<ZapBeam>(boss, 0.0, 0.1, 0.1, 100.0f, kFloor, boss->tuning());
    ASSERT_TRUE(runUntil([&] { return beam->currentState == &beam->fading; }, 1.0));
    double faded = 0.0;
    // A removed beam must not be read any more, so its presence in the scene is tested before its
    // removal flag.
    for (int i = 0; i < 60 * 3 && inScene(beam) && !beam->pendingRemoval; ++i) {
        step();
        faded += arena::kStep;
    }
    rows.push_back({"beamFadeTime", faded, tn.beamFadeTime, kStep2});
    check(rows);
}

// The names are read back by record(), so they have to match the one it looks for; they also
// appear in the output of a failed run as the parameter.
INSTANTIATE_TEST_SUITE_P(Records, HoverBossMoves, ::testing::Values("shipped", "distinct"));

} // namespace
