/*
 * Drives a SewerBoss through his states in a walled arena and checks where he stands, when he
 * changes state and what he throws. The plain tests run him on his default record, while
 * SewerBossMoves repeats his moves on that record and on one with other values, so a number not
 * read from the record shows up. Checks put boss and hero in place, set a state, then step with
 * runUntil under a bound built from the record's times. Placement comes before setState because
 * some states read the position on entry. listMembers builds the second record and is also matched
 * against the row labels, so a new member belongs in both.
 */
#include "bosses/sewer_boss.h"

#include "bosses/boss_kit.h"
#include "enemies/saw_blade.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/enemies/saw_blade_record.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"
#include "world/component.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using arena::kFloor;
using arena::kStep;

// Arena from x 160 to 480, top 96, floor line 208 (the fixture's floor).
class SewerBossTest : public arena::BossArenaTest {
protected:
    // Beyond a move's own time, the bound of a wait for its end: a step or two, and the cycle of
    // a picture the move waits for.
    static constexpr double kMargin = 1.0;

    // The map rectangle is x, top, width and height, so the arena's edges follow from it: right
    // 160 + 320 = 480 and bottom 96 + 112 = 208, the floor line.
    SewerBoss* makeBoss() { return spawnFromMap<SewerBoss>("SewerBoss", 160, 96, 320, 112); }
    // Same rectangle as the plain makeBoss, but the boss is built on the given record. Keep the
    // two in step, since the checks use 160, 480 and 208 whichever one made him.
    SewerBoss* makeBoss(const SewerBossTuning& t) {
        return testsupport::spawnWithRecord<SewerBoss>(
            *play, testsupport::mapObject("SewerBoss", "Enemy", 160, 96, 320, 112), t);
    }
    Player* hero() { return play->player; }
    // The time from the hero's step in to the boss's first walk.
    static double introTime(const SewerBossTuning& t) {
        // One margin covers all three intro stays together, so this is a bound for a wait and not
        // a measure of the intro's length.
        return t.intro.spawnTime + t.intro.stretchTime + t.intro.readyTime + kMargin;
    }

    // A boss that has come out and is walking; the hero waits high above his path.
    SewerBoss* walkingBoss(const SewerBossTuning& t = {}) {
        // The hero starts on the floor inside the arena because that is what wakes the boss on the
        // next step. Lifting him to y 40 afterwards keeps him out of strike height, so the first
        // walk isn't cut short by an attack.
        makeHero(300.0f, kFloor);
        SewerBoss* boss = makeBoss(t);
        step();
        hero()->y = 40.0f;
        // EXPECT and not ASSERT, since a googletest ASSERT returns without a value and this
        // function must return the boss. If the wait fails, the caller still gets him, in whatever
        // state he reached.
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; }, introTime(t)));
        return boss;
    }

    // Lands a blow regardless of the shield: clearing hurtTimer first lets several hits follow one
    // another without steps between them. Checks of the shield itself must call hurt directly. The
    // 2 passed on isn't the loss of points, as one hit takes one point.
    HurtResult hit(SewerBoss& boss) {
        boss.hurtTimer = 0.0;
        return boss.hurt(boss.sprite, box(), 2, boss.x, boss.y - 20.0f);
    }
};

TEST_F(SewerBossTest, FactoryBuildsAWaitingBossOverTheArena) {
    SewerBoss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->currentState, &boss->waiting);
    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    EXPECT_EQ(boss->randomSeed, SewerBoss::Seed);
    // These four come from the map rectangle alone. The later checks of walls, perches and stand
    // spots are measured from them.
    EXPECT_FLOAT_EQ(boss->arenaLeft, 160.0f);
    EXPECT_FLOAT_EQ(boss->arenaRight, 480.0f);
    EXPECT_FLOAT_EQ(boss->arenaTop, 96.0f);
    EXPECT_FLOAT_EQ(boss->arenaBottom, 208.0f);
    step(); // no hero: nothing happens
    EXPECT_EQ(boss->currentState, &boss->waiting);
}

TEST_F(SewerBossTest, FightStartsOnlyWithTheHeroWellInsideTheArena) {
    // The hero's x: outside the arena, up to intro.wakeGap px past its left edge, then in it.
    const struct {
        float hx;
        bool fromWake; // hx counted from the wake line, arenaLeft + intro.wakeGap
        bool starts;
    } cases[] = {{150.0f, false, false}, {0.0f, true, false},    {1.0f, true, true},
                 {479.0f, false, true},  {480.0f, false, false}, {500.0f, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.hx << (c.fromWake ? " past the wake line (intro.wakeGap)" : ""));
        // A boss who has started his fight can't serve the next row, so each row builds its own.
        // The last two rows expect an open arena after rows that shut it, so this reset has to
        // open it too.
        clearActors();
        // Made before the hero, because the rows counted from the wake line need the boss's
        // arenaLeft and wakeGap to work out where the hero goes.
        SewerBoss* boss = makeBoss();
        makeHero(c.fromWake ? boss->arenaLeft + boss->tuning().intro.wakeGap + c.hx : c.hx, kFloor);
        step();
        // One flag answers for all three: boss, arena and hero change together on the same step or
        // not at all. The edges are strict, as a hero exactly on the wake line or at x 480 starts
        // nothing, while one pixel inward does.
        EXPECT_EQ(boss->currentState == &boss->spawn, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        EXPECT_EQ(hero()->inState(Player::Locked), c.starts);
    }
}

TEST_F(SewerBossTest, IntroLeavesHimUnhurtableUntilReadyThenHeTurnsAndWalks) {
    makeHero(300.0f, kFloor);
    SewerBoss* boss = makeBoss();
    step();
    ASSERT_EQ(boss->currentState, &boss->spawn);
    // He comes out standWallGap short of the right wall with his feet on the floor line. The
    // second record's gap of 68, for example, would put him at x 412.
    EXPECT_FLOAT_EQ(boss->x, 480.0f - boss->tuning().standWallGap);
    EXPECT_FLOAT_EQ(boss->y, 208.0f);
    EXPECT_EQ(boss->sprite->name, "NinjaBoss/Left/Spawn");
    // The hit helper has already cleared the shield, so an ignored blow here comes from the intro
    // state and not from hurtTimer.
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->stretch; },
                         boss->tuning().intro.spawnTime + kMargin));
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->ready; },
                         boss->tuning().intro.stretchTime + kMargin));
    EXPECT_TRUE(boss->hittable);
    // The hero gets his control back when the boss becomes hittable, at the start of ready, and
    // not when the boss begins to walk.
    EXPECT_TRUE(hero()->inState(Player::Idle));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; },
                         boss->tuning().intro.readyTime + kMargin));
    // He stood facing left, into the arena, and now turns to the wall beside him. His first walk
    // is therefore a short one to the right wall, which is why the wall cycle below expects him at
    // x 480.
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_EQ(boss->sprite->name, "NinjaBoss/Right/Walk");
}

TEST_F(SewerBossTest, CloseHeroOnHisLevelDrawsAStrikeAndHeTurns) {
    // walkingBoss isn't used here, because it lifts the hero above strike height. This hero stays
    // on the floor through the intro and is then moved into reach.
    makeHero(300.0f, kFloor);
    SewerBoss* boss = makeBoss();
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->walk; }, introTime(boss->tuning())));
    hero()->x = boss->x + 0.5f * boss->tuning().strike.reach; // ahead, within reach, on his floor
    step();
    EXPECT_EQ(boss->currentState, &boss->attack);
    // The hero is on his right, yet he ends up facing left: he turns his back as the strike
    // begins. He also stops dead, so his walking speed doesn't carry into the attack.
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);
}

TEST_F(SewerBossTest, WallCycleThrowsThreeStarsThenSlidesOrSpinsBySeed) {
    SewerBoss* boss = walkingBoss();
    // The bound is the time to cross the full 320 px at walking speed, plus a margin for gathering
    // speed.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->jumpToWall; },
                         kMargin + 320.0f / boss->tuning().walk.speed));
    // The leap puts him exactly on the wall line and on the low perch, facing back into the arena.
    // The throw below goes the way he faces.
    EXPECT_FLOAT_EQ(boss->x, 480.0f);
    EXPECT_FLOAT_EQ(boss->y, 208.0f - boss->tuning().perch.low);
    EXPECT_EQ(boss->facing, Facing::Left);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallThrow; },
                         boss->tuning().volley.attackTime + kMargin));
    const auto stars = live<Shuriken>();
    const auto& speeds = boss->tuning().volley.speeds;
    // Must stop the test on a mismatch, since the loop indexes stars and speeds together. live
    // also has to list the stars in the order of volley.speeds.
    ASSERT_EQ(stars.size(), std::size(speeds)) << "volley.speeds";
    for (std::size_t i = 0; i < stars.size(); ++i) {
        SCOPED_TRACE("volley.speeds, volley.speedY, volley.gravity");
        // Negative because he throws left from the right wall. The record holds the speeds without
        // a direction.
        EXPECT_FLOAT_EQ(stars[i]->vx, -speeds[i]);
        // One step of gravity already.
        EXPECT_NEAR(stars[i]->vy, -boss->tuning().volley.speedY,
                    1.1f * boss->tuning().volley.gravity / 60.0f);
        EXPECT_FLOAT_EQ(stars[i]->gravity, boss->tuning().volley.gravity);
        // The volley's stars have collides off, while the stars of the death rain have it on. The
        // rain checks further down use this flag to tell the two apart.
        EXPECT_FALSE(stars[i]->collides);
    }
    // The next draw of the seed picks the move; the hero is far (300 vs 480).
    std::uint32_t seed = boss->randomSeed;
    // nextRandom advances the seed it is given, so the draw is made on a local copy. The boss's
    // own seed stays untouched and he makes the same draw when his throw ends.
    const bool slides = bosskit::nextRandom(seed) >= boss->tuning().slide.drawFrom;
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->wallThrow; },
                         boss->tuning().volley.throwTime + kMargin));
    // Equal seeds show that exactly this one draw was used up since the copy was taken. A further
    // draw in wallThrow would shift every later choice of the fight.
    EXPECT_EQ(boss->randomSeed, seed);
    if (slides) {
        EXPECT_EQ(boss->currentState, &boss->wallSlide);
        // From the low perch he leapt to, up to the middle one.
        EXPECT_FLOAT_EQ(boss->slideTargetY, 208.0f - boss->tuning().perch.mid);
        // The extra second is room for the slide itself, whose length depends on the distance and
        // the rate and isn't a member of the record.
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; },
                             boss->tuning().slide.waitTime + 1.0 + kMargin));
        EXPECT_FLOAT_EQ(boss->y, 208.0f - boss->tuning().perch.mid);
    } else {
        EXPECT_EQ(boss->currentState, &boss->startSpin);
        ASSERT_TRUE(
            runUntil([&] { return boss->currentState == &boss->endSpin; },
                     boss->tuning().spin.startTime + 320.0f / boss->tuning().spin.speed + kMargin));
        // The spin ends on the opposite wall facing inwards. From there he goes back to
        // wallAttack, as after a slide, so both branches rejoin the same cycle.
        EXPECT_FLOAT_EQ(boss->x, 160.0f);
        EXPECT_EQ(boss->facing, Facing::Right);
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; }, kMargin));
    }
}

// The perches form a ladder the slides climb, and the top one slides back down to the low perch
// he takes from the floor: the two upper perches are out of the hero's reach, so without the way
// down a boss who had slid up once could never be hit again.
TEST_F(SewerBossTest, WallSlidesClimbThePerchesAndComeBackDownFromTheTop) {
    SewerBoss* boss = walkingBoss();
    const SewerBossTuning& tn = boss->tuning();
    const struct {
        float from, to;
    } cases[] = {{kFloor - tn.perch.low, kFloor - tn.perch.mid},
                 {kFloor - tn.perch.mid, kFloor - tn.perch.top},
                 {kFloor - tn.perch.top, kFloor - tn.perch.low}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from
                     << " (perch.low, perch.mid, perch.top, perch.midFrom, perch.topFrom)");
        // Entering wallSlide picks the target from the height he is at, so y has to be set before
        // it. With the second record's perches the three targets are 208 - 100 = 108, then 208 -
        // 140 = 68, then back to 208 - 46 = 162.
        boss->setState(&boss->wallAttack);
        boss->y = c.from;
        boss->setState(&boss->wallSlide);
        EXPECT_FLOAT_EQ(boss->slideTargetY, c.to);
        ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallAttack; },
                             tn.slide.waitTime + 1.0 + kMargin));
        EXPECT_FLOAT_EQ(boss->y, c.to);
    }
}

// Every member of his record, move by move, with its value on the second record: each off the
// shipped one, no two of a type of one size, times that ship within a row's tolerance of each
// other further apart, the orderings kept. His blades get the blade's own second record.
void listMembers(recordcheck::MemberList<SewerBossTuning>& m) {
    // Each entry gives a member's name, the member itself and its value on the second record. The
    // names must match the words in the row labels of SewerBossMoves, because
    // expectRowsNameEveryMember compares the two.
    SewerBossTuning& t = m.record;
    // 17 isn't a multiple of 5, so on this record the first knock-down comes after 2 hits, at 15
    // points left, and the later ones 5 hits apart.
    m("maxHitPoints", t.maxHitPoints, 17);
    m("hitsPerKnockdown", t.hitsPerKnockdown, 5);
    m("standWallGap", t.standWallGap, 68.0f);

    m("intro.wakeGap", t.intro.wakeGap, 44.0f);
    // Durations go through m.time, apart from distances and speeds, so that they can be held far
    // enough from one another for a timing check to tell them apart.
    m.time("intro.spawnTime", t.intro.spawnTime, 1.07);
    m.time("intro.stretchTime", t.intro.stretchTime, 1.86);
    m.time("intro.readyTime", t.intro.readyTime, 0.96);

    m("walk.speed", t.walk.speed, 122.0f);
    m("walk.acceleration", t.walk.acceleration, 300.0f);
    m("walk.wallJumpFrom", t.walk.wallJumpFrom, 30.0f);

    m("strike.reach", t.strike.reach, 34.0f);
    m("strike.height", t.strike.height, 36.0f);
    m.time("strike.time", t.strike.time, 0.74);

    m("perch.low", t.perch.low, 46.0f);
    m("perch.mid", t.perch.mid, 100.0f);
    m("perch.top", t.perch.top, 140.0f);
    // The two From heights lie between the perches: 66 between low 46 and mid 100, 124 between mid
    // and top 140. Moving a perch past its neighbouring From height would break that order.
    m("perch.midFrom", t.perch.midFrom, 66.0f);
    m("perch.topFrom", t.perch.topFrom, 124.0f);

    m.time("volley.attackTime", t.volley.attackTime, 0.17);
    // The array is entered element by element, so a label has to name every speed and a mix-up
    // between two of them is noticed.
    m("volley.speeds[0]", t.volley.speeds[0], 54.0f);
    m("volley.speeds[1]", t.volley.speeds[1], 96.0f);
    m("volley.speeds[2]", t.volley.speeds[2], 158.0f);
    m("volley.speedY", t.volley.speedY, 190.0f);
    m("volley.gravity", t.volley.gravity, 340.0f);
    m.time("volley.throwTime", t.volley.throwTime, 1.7);

    // A draw at or above this value wins the slide, so raising it makes slides rarer.
    m("slide.drawFrom", t.slide.drawFrom, 0x70000000u);
    m("slide.heroDistance", t.slide.heroDistance, 84.0f);
    m.time("slide.waitTime", t.slide.waitTime, 0.25);
    m("slide.rate", t.slide.rate, 10.7f);

    m.time("spin.startTime", t.spin.startTime, 0.34);
    m("spin.speed", t.spin.speed, 470.0f);
    m("spin.wallGap", t.spin.wallGap, 60.0f);

    m.time("hurt.shieldTime", t.hurt.shieldTime, 0.43);
    m.time("hurt.flashTime", t.hurt.flashTime, 0.52);

    m("fall.speedX", t.fall.speedX, 86.0f);
    m("fall.gravity", t.fall.gravity, 560.0f);
    m("fall.brake", t.fall.brake, 1.75f);
    m("fall.maxSpeed", t.fall.maxSpeed, 520.0f);
    m.time("fall.longest", t.fall.longest, 2.3);

    m.time("knockdown.vanishTime", t.knockdown.vanishTime, 1.3);
    m.time("knockdown.reappearTime", t.knockdown.reappearTime, 0.64);
    // The two limits split one draw into three: below rightBelow the right spot, from there up to
    // leftBelow the left spot, otherwise the middle. A draw of 0x50000000, for example, lies
    // between them and gives the left.
    m("knockdown.rightBelow", t.knockdown.rightBelow, 0x30000000u);
    m("knockdown.leftBelow", t.knockdown.leftBelow, 0x90000000u);
    // The blade members are listed by the blade's own helper under this prefix, so a member added
    // there needs no entry here but still has to appear in a label.
    sawblade::listMembersAt(m, t.knockdown.blades, "knockdown.blades.");

    m.time("death.vanishTime", t.death.vanishTime, 1.46);
    m.time("death.laughTime", t.death.laughTime, 0.86);
    // A double like the times around it, but a distance in pixels, so it is entered with m and not
    // with m.time. The same holds for rain.rise.
    m("death.laughRise", t.death.laughRise, 62.0);
    m.time("death.flashTime", t.death.flashTime, 2.1);
    m.time("death.dyingTime", t.death.dyingTime, 1.62);

    m.time("rain.time", t.rain.time, 6.6);
    // Longer than rain.time, so on this record the rain ends before the rise is complete. The rain
    // row works out how far he got by then.
    m.time("rain.riseTime", t.rain.riseTime, 8.3);
    m("rain.rise", t.rain.rise, 35.0);
    m.time("rain.dropsUntil", t.rain.dropsUntil, 6.1);
    m.time("rain.dropStep", t.rain.dropStep, 0.055);
    m("rain.starsPerDrop", t.rain.starsPerDrop, 3);
    m("rain.gravity", t.rain.gravity, 320.0f);
}

// Built anew on each call from the shipped defaults and the list, so a caller can change its copy
// without touching another's.
SewerBossTuning distinctTuning() {
    return recordcheck::secondRecord<SewerBossTuning>(listMembers);
}

TEST(SewerBossRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    // The second record has to pass the same ordering check as any other record, otherwise a row
    // failing on it could come from a combination the boss isn't built for.
    recordcheck::expectOrdered(distinctTuning(),
                               [](const SewerBossTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<SewerBossTuning>(listMembers, 5.0 * kStep);
}

// His signature moves against the members that shape them (named in each row's label), on the
// shipped record and on the second one; both sides of a mirrored move are driven.
class SewerBossMoves : public SewerBossTest, public testing::WithParamInterface<bool> {
protected:
    // A wait by runUntil counts its first look and the step that shows the change besides the
    // steps of a state that leaves on the step after its time: up to 4 steps over it.
    static void expectLasted(int steps, double seconds) {
        // The band runs from the time itself to four steps over it. A strike of 0.74 s is 44.4
        // steps, so counts of 45 to 48 pass. Leaving even one step early fails.
        EXPECT_NEAR(steps / 60.0, seconds + 2.0 / 60.0, 2.0 / 60.0);
    }
    SewerBossTuning record() const { return GetParam() ? distinctTuning() : SewerBossTuning{}; }
};

TEST_P(SewerBossMoves, SignatureMovesFollowTheirRecord) {
    // A copy taken once, from which each row's boss is also built, so expectations and boss share
    // the same numbers.
    const SewerBossTuning tn = record();
    const float left = 160.0f, right = 480.0f;
    struct Row {
        const char* label;
        std::function<void(SewerBoss&)> check;
    };
    // The spin from one wall to the other: it turns on the step that brings him within the gap.
    const auto spinFrom = [&](SewerBoss& boss, Facing side) {
        // d is the direction of travel. Multiplying differences by it makes progress positive on
        // both sides, so a single set of checks serves the mirrored moves.
        const float d = side == Facing::Left ? -1.0f : 1.0f;
        const float from = side == Facing::Left ? right : left;
        const float to = side == Facing::Left ? left : right;
        boss.facing = side;
        boss.x = from;
        boss.y = kFloor;
        boss.setState(&boss.startSpin);
        int waited = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                // Counts the looks of runUntil, the first of which comes before any step.
                // expectLasted allows for that extra one, so don't start the count at -1.
                ++waited;
                return boss.currentState == &boss.spin;
            },
            tn.spin.startTime + kMargin));
        expectLasted(waited, tn.spin.startTime);
        float before = boss.x;
        int steps = 0;
        // Stepped by hand because the check needs the position before the step that ends the spin.
        // The cap of 600 steps, ten seconds, turns a boss who never turns into a failure instead
        // of an endless loop.
        while (boss.currentState == &boss.spin && steps < 600) {
            before = boss.x;
            step();
            ++steps;
            if (boss.currentState == &boss.spin) {
                ASSERT_NEAR((boss.x - before) * d, tn.spin.speed / 60.0f, 0.01f * tn.spin.speed);
            }
        }
        ASSERT_EQ(boss.currentState, &boss.endSpin) << "never turned";
        EXPECT_LT(tn.spin.wallGap, 0.5f * (right - left));
        // Together with the next check this pins the turn to one step: before it he was still
        // outside the gap, after it he would be inside. At 470 px/s a step is 7.83 px, so with a
        // gap of 60 he is 61.5 px away after 33 steps and 53.7 px after 34.
        EXPECT_GT((to - before) * d, tn.spin.wallGap);
        EXPECT_LE((to - before) * d - tn.spin.speed / 60.0f - tn.spin.wallGap, 0.01f);
        // The last stretch isn't travelled: on the turning step he is set onto the wall line. That
        // is why the time below leaves out wallGap: (320 - 60) / 470 = 0.55 s.
        EXPECT_FLOAT_EQ(boss.x, to);
        EXPECT_EQ(boss.facing, side == Facing::Left ? Facing::Right : Facing::Left);
        EXPECT_NEAR(steps / 60.0, (right - left - tn.spin.wallGap) / tn.spin.speed, 2.0 / 60.0);
    };
    const auto walkTo = [&](SewerBoss& boss, Facing side) {
        const float d = side == Facing::Left ? -1.0f : 1.0f;
        const float wall = side == Facing::Left ? left : right;
        boss.facing = side;
        boss.x = 0.5f * (left + right);
        // A hero within reach would draw a strike and end the walk before the wall, so he is kept
        // far above.
        hero()->y = 40.0f;
        boss.setState(&boss.walk);
        float fastest = 0.0f;
        float last = boss.x;
        int steps = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                // Leaves before recording anything, because on the step that shows the leap he is
                // already placed on the wall. last thus keeps his final walking position.
                if (boss.currentState != &boss.walk)
                    return true;
                ++steps;
                last = boss.x;
                fastest = std::max(fastest, boss.velocityX * d);
                return false;
            },
            kMargin + (right - left) / tn.walk.speed));
        EXPECT_EQ(boss.currentState, &boss.jumpToWall);
        // Exact equality says two things: he reaches his full speed within half the arena and the
        // gathering never overshoots it.
        EXPECT_FLOAT_EQ(fastest, tn.walk.speed);
        // Gathering speed at walk.acceleration: the first steps' speeds.
        EXPECT_GE(steps, static_cast<int>(tn.walk.speed / tn.walk.acceleration * 60.0f));
        // (His step's move comes after his choice: he leaps from the first spot past it.)
        EXPECT_GE((last - wall) * -d, tn.walk.wallJumpFrom - tn.walk.speed / 60.0f - 0.01f);
        // Multiplying by -d gives the distance from the wall on either side. With wallJumpFrom 30
        // and 122 px/s, a step of 2.03 px, his last walking spot must lie about 28 to 30 px from
        // it.
        EXPECT_LT((last - wall) * -d, tn.walk.wallJumpFrom + 0.01f);
        EXPECT_FLOAT_EQ(boss.x, wall);
        EXPECT_FLOAT_EQ(boss.y, kFloor - tn.perch.low);
    };
    const auto strikeAt = [&](SewerBoss& boss, Facing side) {
        const float d = side == Facing::Left ? -1.0f : 1.0f;
        boss.facing = side;
        boss.x = 0.5f * (left + right);
        boss.setState(&boss.walk);
        // Just past his reach, or just over his height: no strike.
        hero()->x = boss.x + d * (tn.strike.reach + 1.0f);
        // The boss starts this walk from rest, so one step hardly moves him: at 300 px/s² about
        // 300 / 60 / 60 = 0.08 px. A hero one pixel past the reach is therefore still past it.
        hero()->y = kFloor;
        step();
        EXPECT_EQ(boss.currentState, &boss.walk) << "beyond strike.reach";
        hero()->x = boss.x + d * (tn.strike.reach - 2.0f);
        // Two pixels within reach this time, so the height alone has to hold the strike back. With
        // a height of 36 the hero stands 37 px above him here and 35 px above him in the try that
        // succeeds.
        hero()->y = boss.y - tn.strike.height - 1.0f;
        step();
        EXPECT_EQ(boss.currentState, &boss.walk) << "above strike.height";
        hero()->y = boss.y - tn.strike.height + 1.0f;
        hero()->x = boss.x + d * (tn.strike.reach - 2.0f);
        step();
        ASSERT_EQ(boss.currentState, &boss.attack);
        EXPECT_EQ(boss.facing, side == Facing::Left ? Facing::Right : Facing::Left);
        // Out of the way again, or the hero could draw another strike as soon as this one ends and
        // he is back in walk.
        hero()->y = 40.0f;
        int waited = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                ++waited;
                return boss.currentState != &boss.attack;
            },
            tn.strike.time + kMargin));
        expectLasted(waited, tn.strike.time);
        EXPECT_EQ(boss.currentState, &boss.walk);
    };
    const auto volleyFrom = [&](SewerBoss& boss, Facing wall) {
        // On the wall at `wall`, he throws away from it.
        const float d = wall == Facing::Left ? 1.0f : -1.0f;
        // He faces away from the wall he hangs on, so on the left wall both his facing and the
        // stars' direction are to the right.
        boss.x = wall == Facing::Left ? left : right;
        boss.y = kFloor - tn.perch.low;
        boss.facing = wall == Facing::Left ? Facing::Right : Facing::Left;
        boss.setState(&boss.wallAttack);
        int steps = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                ++steps;
                return boss.currentState == &boss.wallThrow;
            },
            tn.volley.attackTime + kMargin));
        expectLasted(steps, tn.volley.attackTime);
        const auto stars = live<Shuriken>();
        const auto& speeds = tn.volley.speeds;
        // No older star can slip into the count: each row clears the actors, and its boss is taken
        // at his first walk, before any throw.
        ASSERT_EQ(stars.size(), std::size(speeds)) << "volley.speeds";
        for (std::size_t i = 0; i < stars.size(); ++i) {
            EXPECT_FLOAT_EQ(stars[i]->vx, d * speeds[i]);
            EXPECT_NEAR(stars[i]->vy, -tn.volley.speedY, 1.1f * tn.volley.gravity / 60.0f);
            EXPECT_FLOAT_EQ(stars[i]->gravity, tn.volley.gravity);
        }
    };
    // The throw ends after volley.throwTime in a slide on a winning draw with the hero far, or a
    // spin.
    const auto throwChoice = [&](SewerBoss& boss, bool heroFar) {
        boss.x = right;
        boss.y = kFloor - tn.perch.low;
        boss.facing = Facing::Left;
        // One pixel to either side of heroDistance. With 84 the far hero stands at x 395 and the
        // near one at x 397, so the pair pins the limit closely.
        hero()->x = right - (heroFar ? tn.slide.heroDistance + 1.0f : tn.slide.heroDistance - 1.0f);
        hero()->y = kFloor;
        // A seed whose next draw is the first to win a slide.
        std::uint32_t seed = 1u;
        // Looks one draw ahead on a copy and moves the real seed on only when that draw loses.
        // After 64 losing draws it gives up, and the ASSERT_GE below reports it.
        for (int i = 0; i < 64; ++i) {
            std::uint32_t probe = seed;
            if (bosskit::nextRandom(probe) >= tn.slide.drawFrom)
                break;
            bosskit::nextRandom(seed);
        }
        boss.setState(&boss.wallThrow);
        // Set after setState, so that a draw made on entering the state couldn't use up the chosen
        // one.
        boss.randomSeed = seed;
        std::uint32_t winning = seed;
        ASSERT_GE(bosskit::nextRandom(winning), tn.slide.drawFrom);
        int waited = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                ++waited;
                return boss.currentState != &boss.wallThrow;
            },
            tn.volley.throwTime + kMargin));
        expectLasted(waited, tn.volley.throwTime);
        // Both calls get a winning draw, so the hero's distance alone makes the difference here. A
        // near hero gets the spin in spite of it.
        EXPECT_EQ(boss.currentState, heroFar ? &boss.wallSlide : &boss.startSpin);
    };
    const auto slide = [&](SewerBoss& boss, float from, float to) {
        boss.x = right;
        boss.y = kFloor - from;
        // The starting height is read on entry, so from has to be in y already. The target is
        // fixed at once, before the pause.
        boss.setState(&boss.wallSlide);
        EXPECT_FLOAT_EQ(boss.slideTargetY, kFloor - to);
        double seconds = 0.0;
        double held = -1.0; // until his first step off the perch
        const double share = tn.slide.rate / 60.0;
        const double gap = std::fabs(to - from);
        // Steps to shrink the gap to one pixel, plus the steps for that last pixel at a constant
        // pace. From 46 to 100 at rate 10.7: share 0.178, ln 54 / 0.196 = 20.3 steps, then 1 /
        // 0.178 = 5.6, together about 26 steps or 0.43 s.
        const double sliding = (std::log(gap) / -std::log(1.0 - share) + 1.0 / share) / 60.0;
        ASSERT_TRUE(runUntil(
            [&] {
                // An exact comparison works because y was assigned from this same expression. It
                // differs as soon as he has moved at all, and held < 0 keeps the first such
                // moment.
                if (held < 0.0 && boss.y != kFloor - from)
                    held = seconds;
                seconds += 1.0 / 60.0;
                return boss.currentState == &boss.wallAttack;
            },
            tn.slide.waitTime + sliding + kMargin));
        // He moves on the first step whose state time has passed slide.waitTime.
        EXPECT_NEAR(held, tn.slide.waitTime + kStep, 1.5 * kStep) << "slide.waitTime";
        // The slide ends on the perch itself and not merely near it, which matters because the
        // next slide picks its target from this height.
        EXPECT_FLOAT_EQ(boss.y, kFloor - to);
        // After its pause the slide closes slide.rate / 60 of its gap each step down to a
        // pixel, then slide.rate / 60 px a step.
        EXPECT_NEAR(seconds, tn.slide.waitTime + sliding, 0.2 * sliding + 3.0 / 60.0);
    };
    // Beaten at once, he runs his death to the finale, the arena open: each stay of the death
    // timed, and with `fallStalls` his fall ended on the floor after fall.longest.
    const auto dieToOpenArena = [&](SewerBoss& boss, const SewerBossTuning& r, bool fallStalls) {
        // One point left makes the next hit the fatal one without a knock-down before it.
        boss.hitPoints = 1;
        ASSERT_EQ(hit(boss), HurtResult::Killed);
        ASSERT_EQ(boss.currentState, &boss.deathFall);
        arena::StateClock clock = arena::clockFrom(boss.currentState);
        double flash = -1.0;
        float landedAt = 0.0f;
        // Sum of the longest each stage may take, with the fall counted at its full limit, so the
        // same bound fits a normal fall and a stalled one.
        const double bound = r.fall.longest + r.death.vanishTime + r.death.laughTime + r.rain.time +
                             r.death.dyingTime + bosskit::kitTuning.finaleDeadTime +
                             bosskit::kitTuning.finaleOutroTime + 4.0 * kMargin;
        ASSERT_TRUE(runUntil(
            [&] {
                // Values are picked up on the step a new state shows. Later is too late, since the
                // flash timer runs down and the boss rises from the floor again.
                if (clock.tick(boss.currentState)) {
                    if (boss.currentState == &boss.deathVanish)
                        landedAt = boss.y;
                    if (boss.currentState == &boss.dying)
                        flash = boss.sprite->flashTimer;
                }
                // The wait ends on the arena opening and not on a state, so the state check after
                // it confirms that the two happen together.
                return !play->arenaLocked;
            },
            bound))
            << "the arena stays shut in " << boss.currentState->name;
        EXPECT_EQ(boss.currentState, &boss.finished);
        // A stay in a state that leaves on the step after its time: one step over it, give or
        // take the step that shows the change.
        const auto expectStay = [&](const State& state, double seconds, const char* member) {
            EXPECT_NEAR(clock.stay(state), seconds + kStep, 1.5 * kStep) << member;
        };
        // The fall began on the blow, between steps, so its time counts from a step later than
        // a state's entered in a step; and the clock's first look comes before the first step.
        if (fallStalls)
            expectStay(boss.deathFall, r.fall.longest + 2.0 * kStep, "fall.longest");
        // Holds for the stalled fall as well: when the time limit ends it, he is put on the floor
        // before vanishing.
        EXPECT_FLOAT_EQ(landedAt, kFloor) << "on the floor";
        expectStay(boss.deathVanish, r.death.vanishTime, "death.vanishTime");
        expectStay(boss.laughStart, r.death.laughTime, "death.laughTime");
        expectStay(boss.dying, r.death.dyingTime, "death.dyingTime");
        EXPECT_NEAR(flash, r.death.flashTime, 1.5 * kStep) << "death.flashTime";
    };
    // Labels do two jobs: they head the failure message and they are searched for member names
    // after the loop. A row that stops checking a member should also drop it from its label, or
    // the list check would count it as covered.
    const Row rows[] = {
        {"spin.speed, spin.wallGap, spin.startTime: the spin to the left",
         [&](SewerBoss& boss) { spinFrom(boss, Facing::Left); }},
        {"spin.speed, spin.wallGap, spin.startTime: the spin to the right",
         [&](SewerBoss& boss) { spinFrom(boss, Facing::Right); }},
        {"walk.speed, walk.acceleration, walk.wallJumpFrom, perch.low: the walk to the right wall",
         [&](SewerBoss& boss) { walkTo(boss, Facing::Right); }},
        {"walk.speed, walk.acceleration, walk.wallJumpFrom, perch.low: the walk to the left wall",
         [&](SewerBoss& boss) { walkTo(boss, Facing::Left); }},
        {"strike.reach, strike.height, strike.time: the strike to the right",
         [&](SewerBoss& boss) { strikeAt(boss, Facing::Right); }},
        {"strike.reach, strike.height, strike.time: the strike to the left",
         [&](SewerBoss& boss) { strikeAt(boss, Facing::Left); }},
        {"volley.speeds[0], volley.speeds[1], volley.speeds[2], volley.speedY, volley.gravity, "
         "volley.attackTime: the volley off the left wall",
         [&](SewerBoss& boss) { volleyFrom(boss, Facing::Left); }},
        {"volley.speeds[0], volley.speeds[1], volley.speeds[2], volley.speedY, volley.gravity, "
         "volley.attackTime: the volley off the right wall",
         [&](SewerBoss& boss) { volleyFrom(boss, Facing::Right); }},
        {"volley.throwTime, slide.drawFrom, slide.heroDistance: the slide with the hero far",
         [&](SewerBoss& boss) { throwChoice(boss, true); }},
        {"volley.throwTime, slide.drawFrom, slide.heroDistance: the spin with the hero near",
         [&](SewerBoss& boss) { throwChoice(boss, false); }},
        {"perch.low, perch.mid, perch.midFrom, slide.rate, slide.waitTime: the slide up to the "
         "middle perch",
         [&](SewerBoss& boss) { slide(boss, tn.perch.low, tn.perch.mid); }},
        {"perch.mid, perch.top, perch.topFrom, slide.rate, slide.waitTime: the slide up to the top "
         "perch",
         [&](SewerBoss& boss) { slide(boss, tn.perch.mid, tn.perch.top); }},
        {"perch.top, perch.low, perch.topFrom, slide.rate, slide.waitTime: the slide down from the "
         "top",
         [&](SewerBoss& boss) { slide(boss, tn.perch.top, tn.perch.low); }},
        {"fall.speedX, fall.gravity, fall.brake, fall.maxSpeed: the knock-down fall off the wall",
         [&](SewerBoss& boss) {
             boss.x = right;
             boss.y = kFloor - tn.perch.low;
             boss.facing = Facing::Left;
             boss.setState(&boss.knockdown);
             // Entering the fall takes him one pixel off the wall and sends him the way he faces,
             // back into the arena.
             EXPECT_FLOAT_EQ(boss.x, right - 1.0f);
             EXPECT_FLOAT_EQ(boss.velocityX, -tn.fall.speedX);
             EXPECT_FLOAT_EQ(boss.gravity, tn.fall.gravity);
             step();
             // After one step the brake has taken its share of the speed: 86 * (1 - 1.75 / 60) =
             // 83.5 px/s. It scales the speed, so the fall slows sideways without reversing.
             EXPECT_NEAR(boss.velocityX, -tn.fall.speedX * (1.0f - tn.fall.brake / 60.0f), 0.01f);
             float fastest = 0.0f;
             ASSERT_TRUE(runUntil(
                 [&] {
                     fastest = std::max(fastest, boss.velocityY);
                     return boss.currentState != &boss.knockdown;
                 },
                 std::sqrt(2.0 * tn.perch.low / tn.fall.gravity) + kMargin));
             EXPECT_LE(fastest, tn.fall.maxSpeed);
             EXPECT_EQ(boss.currentState, &boss.vanish);
             EXPECT_FLOAT_EQ(boss.y, kFloor);
         }},
        {"maxHitPoints, hitsPerKnockdown, knockdown.vanishTime, knockdown.reappearTime, "
         "standWallGap, "
         "knockdown.rightBelow, knockdown.leftBelow: the knock-down comes back at a wall's stand "
         "spot",
         [&](SewerBoss& boss) {
             // Seeds whose spot draw picks each of the three spots in turn.
             std::vector<std::uint32_t> starts;
             // Tries seeds upwards for each spot and keeps the first that fits. The break leaves
             // just the inner loop, so the search goes on with the next spot. The first draw is
             // thrown away, as the boss spends it on his facing.
             for (const int spot : {0, 1, 2})
                 for (std::uint32_t s = 1; s < 4096; ++s) {
                     std::uint32_t probe = s;
                     bosskit::nextRandom(probe);
                     const std::uint32_t r = bosskit::nextRandom(probe);
                     const int picked = r < tn.knockdown.rightBelow  ? 0
                                        : r < tn.knockdown.leftBelow ? 1
                                                                     : 2;
                     if (picked == spot) {
                         starts.push_back(s);
                         break;
                     }
                 }
             // If limits ever leave one spot nearly impossible, no seed below 4096 may reach it,
             // and this stops the row instead of skipping the spot.
             ASSERT_EQ(starts.size(), 3u) << "a seed for each spot";
             for (const std::uint32_t start : starts) {
                 SCOPED_TRACE(start);
                 boss.randomSeed = start; // its next two draws: the vanish's facing, the spot
                 std::uint32_t seed = boss.randomSeed;
                 bosskit::nextRandom(seed);
                 const std::uint32_t spot = bosskit::nextRandom(seed);
                 // After the previous seed's round he is walking, so his height and state are set
                 // afresh before the vanish.
                 boss.y = kFloor;
                 boss.setState(&boss.vanish);
                 int steps = 0;
                 ASSERT_TRUE(runUntil(
                     [&] {
                         ++steps;
                         return boss.currentState == &boss.reappear;
                     },
                     tn.knockdown.vanishTime + kMargin));
                 expectLasted(steps, tn.knockdown.vanishTime);
                 // The same split as in the seed search, now turned into places. With standWallGap
                 // 68 they are x 412, 228 and 320.
                 const float expected = spot < tn.knockdown.rightBelow  ? right - tn.standWallGap
                                        : spot < tn.knockdown.leftBelow ? left + tn.standWallGap
                                                                        : 0.5f * (left + right);
                 EXPECT_FLOAT_EQ(boss.x, expected);
                 steps = 0;
                 ASSERT_TRUE(runUntil(
                     [&] {
                         ++steps;
                         return boss.currentState == &boss.walk;
                     },
                     tn.knockdown.reappearTime + kMargin));
                 expectLasted(steps, tn.knockdown.reappearTime);
             }
             // The first knock-down: every hitsPerKnockdown-th point lost, counted down.
             boss.setState(&boss.walk);
             // Knock-downs come where the points left are a multiple of hitsPerKnockdown. 17
             // points by 5 give 17 % 5 = 2 hits to reach 15. Where the division leaves nothing, a
             // full round is needed, since the starting total itself doesn't count.
             const int first = tn.maxHitPoints % tn.hitsPerKnockdown == 0
                                   ? tn.hitsPerKnockdown
                                   : tn.maxHitPoints % tn.hitsPerKnockdown;
             for (int n = 0; n < first; ++n) {
                 // Checked before each hit, so a knock-down that comes one blow early is caught
                 // too.
                 EXPECT_NE(boss.currentState, &boss.knockdown);
                 hit(boss);
             }
             EXPECT_EQ(boss.currentState, &boss.knockdown);
         }},
        {"death.laughRise, death.laughTime, rain.rise, rain.riseTime, rain.time, rain.dropStep, "
         "rain.dropsUntil, rain.starsPerDrop, rain.gravity: the laugh and the rain",
         [&](SewerBoss& boss) {
             boss.x = 0.5f * (left + right);
             boss.setState(&boss.laughStart);
             ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.rain; },
                                  tn.death.laughTime + kMargin));
             // The laugh has lifted him laughRise above the floor by the time the rain starts, and
             // the rain's own rise is added on top of that.
             EXPECT_NEAR(boss.y, kFloor - tn.death.laughRise, 0.5);
             int steps = 0;
             std::set<std::uint64_t> fallen; // by serial: a freed star's memory may be reused
             ASSERT_TRUE(runUntil(
                 [&] {
                     ++steps;
                     for (Shuriken* star : live<Shuriken>())
                         if (star->collides) {
                             EXPECT_FLOAT_EQ(star->gravity, tn.rain.gravity);
                             fallen.insert(star->serial);
                         }
                     return boss.currentState != &boss.rain;
                 },
                 tn.rain.time + kMargin));
             expectLasted(steps, tn.rain.time);
             // k is the part of riseTime still to come, and the rise slows towards its end as 1 -
             // k * k. After 6.6 s of 8.3, k is about 0.2, so 96 % of the 35 px is done. The first
             // look came before any step, hence steps - 1.
             const double k = 1.0 - (steps - 1) / 60.0 / tn.rain.riseTime;
             EXPECT_NEAR(boss.y, kFloor - tn.death.laughRise - tn.rain.rise * (1.0 - k * k), 0.5);
             // rain.starsPerDrop at each drop up to rain.dropsUntil, one drop as the timer set to
             // rain.dropStep runs out: after the steps that cover it, or one more where the
             // steps' sum falls a hair short of it.
             const double each = std::ceil(tn.rain.dropStep * 60.0 - 1e-9);
             // With dropStep 0.055 a drop takes 3.3 steps, so 4, or 5 when the sum falls short.
             // Over 6.1 s that gives at most 366 / 4 + 1 = 92.5 drops and at least 366 / 5 - 1 =
             // 72.2, times three stars. The 1e-9 above keeps an even division from being rounded
             // up a step.
             const double most = tn.rain.dropsUntil * 60.0 / each + 1.0;
             const double least = tn.rain.dropsUntil * 60.0 / (each + 1.0) - 1.0;
             EXPECT_GE(static_cast<double>(fallen.size()), tn.rain.starsPerDrop * least);
             EXPECT_LE(static_cast<double>(fallen.size()), tn.rain.starsPerDrop * most);
         }},
        {"intro.wakeGap, intro.spawnTime, intro.stretchTime, intro.readyTime, standWallGap: the "
         "intro",
         [&](SewerBoss& boss) {
             // This boss has already been through his intro, which shut the arena. It is opened
             // again and he is put back to waiting, so the second intro starts from the same
             // ground as the first.
             play->arenaLocked = false;
             hero()->y = kFloor;
             hero()->x = left + tn.intro.wakeGap; // on the wake line, not past it
             boss.setState(&boss.waiting);
             step();
             EXPECT_EQ(boss.currentState, &boss.waiting) << "intro.wakeGap";
             hero()->x = left + tn.intro.wakeGap + 1.0f;
             step();
             ASSERT_EQ(boss.currentState, &boss.spawn) << "intro.wakeGap";
             EXPECT_TRUE(play->arenaLocked);
             EXPECT_FLOAT_EQ(boss.x, right - tn.standWallGap) << "standWallGap";
             // Each entry pairs a state with the time spent in the one before it, as the wait is
             // for its arrival. The waits run on from one another, so their order is the order of
             // the intro.
             const struct {
                 const State* next;
                 double seconds;
             } stays[] = {{&boss.stretch, tn.intro.spawnTime},
                          {&boss.ready, tn.intro.stretchTime},
                          {&boss.walk, tn.intro.readyTime}};
             for (const auto& stay : stays) {
                 int steps = 0;
                 ASSERT_TRUE(runUntil(
                     [&] {
                         ++steps;
                         return boss.currentState == stay.next;
                     },
                     stay.seconds + kMargin));
                 expectLasted(steps, stay.seconds);
             }
         }},
        {"hurt.shieldTime, hurt.flashTime: a blow",
         [&](SewerBoss& boss) {
             ASSERT_EQ(hit(boss), HurtResult::Hurt);
             EXPECT_DOUBLE_EQ(boss.hurtTimer, tn.hurt.shieldTime) << "hurt.shieldTime";
             EXPECT_DOUBLE_EQ(boss.sprite->flashTimer, tn.hurt.flashTime) << "hurt.flashTime";
             // A blow two steps before the shield ends goes unfelt, one two steps after lands.
             const int shielded = static_cast<int>(tn.hurt.shieldTime * 60.0);
             // With a shield of 0.43 s, 25 whole steps fit in. After 23 the blow is ignored, and 4
             // steps later, at 27 steps or 0.45 s, the next one lands.
             for (int i = 0; i < shielded - 2; ++i)
                 step();
             // Called directly, since the hit helper would clear the shield under test. The
             // ignored blow must not restart the timer either, or the one after it would fail.
             EXPECT_EQ(boss.hurt(boss.sprite, box(), 2, boss.x, boss.y - 20.0f),
                       HurtResult::Ignored)
                 << "hurt.shieldTime";
             for (int i = 0; i < 4; ++i)
                 step();
             EXPECT_EQ(boss.hurt(boss.sprite, box(), 2, boss.x, boss.y - 20.0f), HurtResult::Hurt)
                 << "hurt.shieldTime";
         }},
        {"knockdown.blades.rollSpeed, knockdown.blades.throwSpeedY, knockdown.blades.throwGravity, "
         "knockdown.blades.airBrake, knockdown.blades.maxFallSpeed, knockdown.blades.bounce, "
         "knockdown.blades.settleSpeed, knockdown.blades.hitShield, "
         "knockdown.blades.placedRollSpeed: the saw blades at the come-back, built on his record",
         [&](SewerBoss& boss) {
             const SawBladeTuning& bt = tn.knockdown.blades;
             // Both blades are there as soon as the state is entered, before any step, so their
             // throwing speeds can be compared exactly.
             boss.setState(&boss.reappear);
             const auto blades = live<SawBlade>();
             ASSERT_EQ(blades.size(), 2u);
             const auto f = static_cast<float>(kStep);
             for (SawBlade* blade : blades) {
                 const float d = blade->facing == Facing::Left ? -1.0f : 1.0f;
                 SCOPED_TRACE(d < 0.0f ? "the left blade" : "the right blade");
                 EXPECT_EQ(blade->currentState, &blade->airborne);
                 EXPECT_FLOAT_EQ(blade->velocityX, d * bt.rollSpeed) << "rollSpeed";
                 EXPECT_FLOAT_EQ(blade->velocityY, -bt.throwSpeedY) << "throwSpeedY";
                 EXPECT_FLOAT_EQ(blade->gravity, bt.throwGravity) << "throwGravity";
                 // A blade in flight turns the blow away but still starts its own shield. Its
                 // speed has to stay as it was, because the check after the next step builds on
                 // it.
                 EXPECT_EQ(blade->hurt(nullptr, box(), 2, blade->x, blade->y), HurtResult::Blocked);
                 EXPECT_DOUBLE_EQ(blade->hurtTimer, bt.hitShield) << "hitShield";
                 // The record he holds, whole: a thrown blade never reads its placed speed.
                 EXPECT_EQ(blade->tuning().placedRollSpeed, bt.placedRollSpeed)
                     << "placedRollSpeed";
             }
             EXPECT_NE(blades[0]->facing, blades[1]->facing) << "one thrown either way";
             step();
             for (SawBlade* blade : blades)
                 EXPECT_FLOAT_EQ(std::fabs(blade->velocityX),
                                 bt.rollSpeed * (1.0f - f * bt.airBrake))
                     << "airBrake";
             // Each bounces off the floor keeping bounce of its speed, until one slower than
             // settleSpeed starts its roll at rollSpeed.
             std::vector<float> before;
             for (SawBlade* blade : blades)
                 before.push_back(blade->velocityY);
             // Time from the throw up and back down to the same height. Bounces keep part of the
             // speed and get shorter, and eight such flights are the bound for all of them.
             const double flight = 2.0 * bt.throwSpeedY / bt.throwGravity;
             ASSERT_TRUE(runUntil(
                 [&] {
                     bool rolling = true;
                     for (std::size_t i = 0; i < blades.size(); ++i) {
                         SawBlade* blade = blades[i];
                         // Speed at the moment of touching the floor: the last recorded speed plus
                         // one step of gravity, capped at maxFallSpeed. It isn't visible from
                         // outside, as the same step already turns it into the bounce.
                         const float landing =
                             std::min(bt.throwGravity * f + before[i], bt.maxFallSpeed);
                         // Falling before and rising now can only be a bounce. The step on which a
                         // blade settles doesn't pass this test, so it isn't held to the bounce
                         // formula.
                         if (before[i] > 0.0f && blade->velocityY < 0.0f) {
                             EXPECT_FLOAT_EQ(blade->velocityY, -landing * bt.bounce) << "bounce";
                             EXPECT_GE(landing, bt.settleSpeed) << "settleSpeed";
                         }
                         if (blade->currentState == &blade->airborne)
                             rolling = false;
                         // Stored after the checks, so that the next look compares with the speed
                         // of the step before it.
                         before[i] = blade->velocityY;
                     }
                     return rolling;
                 },
                 8.0 * flight + kMargin));
             for (SawBlade* blade : blades) {
                 const float d = blade->facing == Facing::Left ? -1.0f : 1.0f;
                 EXPECT_FLOAT_EQ(blade->velocityX, d * bt.rollSpeed) << "rollSpeed";
             }
         }},
        {"death.vanishTime, death.laughTime, death.flashTime, death.dyingTime: the death to the "
         "open "
         "arena",
         [&](SewerBoss& boss) { dieToOpenArena(boss, tn, false); }},
        {"fall.longest: the death from a fall that never lands (no gravity), ended on the floor",
         [&](SewerBoss&) {
             // No ordering keeps his fall from lasting for ever: without gravity it never meets
             // the floor.
             SewerBossTuning never = tn;
             never.fall.gravity = 0.0f;
             // Shows that a record without gravity is accepted, so the limit on the fall is what
             // has to bring the boss down.
             recordcheck::expectOrdered(never, [](const SewerBossTuning& r) { return ordered(r); });
             // The boss handed to this row was built on tn and goes away here, which is why the
             // parameter has no name. The row needs one built on its changed record.
             clearActors();
             SewerBoss* boss = walkingBoss(never);
             boss->x = right;
             boss->y = kFloor - never.perch.low;
             boss->facing = Facing::Left;
             boss->setState(&boss->wallAttack);
             // He starts from the low perch, so without gravity he is still off the floor when
             // fall.longest runs out, and the check of where he landed means something.
             dieToOpenArena(*boss, never, true);
         }},
    };
    std::vector<std::string> labels;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        labels.emplace_back(row.label);
        clearActors();
        // A new boss for each row, so a row can leave hit points, seed or state as it likes
        // without touching the next.
        SewerBoss* boss = walkingBoss(tn);
        hero()->x = 0.5f * (left + right);
        // Rows start from rest. Speed left over from the walk would spoil the steps counted while
        // gathering speed and the distances of a single step.
        boss->velocityX = boss->velocityY = boss->gravity = 0.0f;
        row.check(*boss);
    }
    // Comes after the loop, when all labels are collected: a listed member that no label names
    // fails here even if every row has passed.
    recordcheck::expectRowsNameEveryMember<SewerBossTuning>(listMembers, labels);
}

// Bool runs the suite once with false, the shipped record, and once with true, the second one. The
// names replace the plain 0 and 1 in the test output.
INSTANTIATE_TEST_SUITE_P(ShippedAndDistinct, SewerBossMoves, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DistinctRecord" : "ShippedRecord";
                         });

TEST_F(SewerBossTest, HeroNearTheWallAlwaysGetsTheSpin) {
    SewerBoss* boss = walkingBoss();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->wallThrow; },
                         kMargin + 320.0f / boss->tuning().walk.speed +
                             boss->tuning().volley.attackTime + kMargin));
    // Within slide.heroDistance: no slide whatever the draw.
    hero()->x = boss->x - 0.5f * boss->tuning().slide.heroDistance;
    boss->randomSeed = 0x80000000u; // the draw from this seed is a win
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->wallThrow; },
                         boss->tuning().volley.throwTime + kMargin));
    // The draw was a winning one, so the spin can only come from the hero standing at half of
    // heroDistance.
    EXPECT_EQ(boss->currentState, &boss->startSpin);
}

TEST_F(SewerBossTest, HitsCountDownAndEveryFourthKnocksHimDown) {
    SewerBoss* boss = walkingBoss();
    const SewerBossTuning& tn = boss->tuning();
    for (int n = 1; n < tn.maxHitPoints; ++n) {
        SCOPED_TRACE(testing::Message() << n << " (maxHitPoints, hitsPerKnockdown)");
        // Put back into an ordinary state before each hit, or the knock-down of an earlier hit
        // would still be showing and the check of currentState would prove nothing.
        boss->setState(&boss->spin);
        EXPECT_EQ(hit(*boss), HurtResult::Hurt);
        EXPECT_EQ(boss->hitPoints, tn.maxHitPoints - n);
        EXPECT_DOUBLE_EQ(boss->hurtTimer, tn.hurt.shieldTime);
        EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, tn.hurt.flashTime);
        EXPECT_EQ(boss->currentState == &boss->knockdown,
                  (tn.maxHitPoints - n) % tn.hitsPerKnockdown == 0);
        // A hit while the hurt timer runs changes nothing.
        EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
        EXPECT_EQ(boss->hitPoints, tn.maxHitPoints - n);
    }
    // Zero is a multiple of hitsPerKnockdown as well, so this shows that death takes precedence
    // over a knock-down on the last point.
    EXPECT_EQ(hit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->deathFall);
    // The helper clears the shield, so the refusal comes from his being beaten. The points stay at
    // 0 and don't go below it.
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, 0);
}

TEST_F(SewerBossTest, KnockdownFallsLandsVanishesAndReturnsWithTwoBlades) {
    SewerBoss* boss = walkingBoss();
    ASSERT_TRUE(runUntil(
        [&] { return boss->currentState == &boss->wallSlide || boss->currentState == &boss->spin; },
        8.0));
    // Enough hits to end exactly on a multiple: 17 points by 5 would need 2 + 5 = 7 and leave 10.
    // They land without steps between them, so he hasn't begun to fall when the last one arrives.
    for (int n = 0; n < boss->tuning().maxHitPoints % boss->tuning().hitsPerKnockdown +
                            boss->tuning().hitsPerKnockdown;
         ++n)
        hit(*boss);
    ASSERT_EQ(boss->currentState, &boss->knockdown) << "hitsPerKnockdown";
    EXPECT_FLOAT_EQ(boss->gravity, boss->tuning().fall.gravity);
    // He may have been on any perch when hit, so the bound takes the fall from the highest.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->vanish; },
                         std::sqrt(2.0 * boss->tuning().perch.top / boss->tuning().fall.gravity) +
                             kMargin));
    EXPECT_FLOAT_EQ(boss->y, 208.0f); // snapped onto the floor's grid line
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(boss->gravity, 0.0f);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->reappear; },
                         boss->tuning().knockdown.vanishTime + kMargin));
    EXPECT_FLOAT_EQ(boss->y, 208.0f);
    const float x = boss->x;
    const float gap = boss->tuning().standWallGap;
    // Which of the three spots it is depends on the draws made so far, so any of them will do
    // here.
    EXPECT_TRUE(x == 480.0f - gap || x == 160.0f + gap || x == 320.0f) << x << " (standWallGap)";
    const auto blades = live<SawBlade>();
    ASSERT_EQ(blades.size(), 2u);
    EXPECT_EQ(blades[0]->facing, Facing::Left);
    EXPECT_EQ(blades[1]->facing, Facing::Right);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; },
                         boss->tuning().knockdown.reappearTime + kMargin));
}

TEST_F(SewerBossTest, DefeatRainsStarsThenClearsThemStoresTheTimeAndReopensTheArena) {
    SewerBoss* boss = walkingBoss();
    play->speedrunRunning = true;
    play->speedrunTime = 321.25;
    // All hits fall within one moment, passing over the knock-downs on the way, and the last one
    // leaves him in deathFall.
    for (int n = 0; n < boss->tuning().maxHitPoints; ++n)
        hit(*boss);
    ASSERT_EQ(boss->currentState, &boss->deathFall);
    const SewerBossTuning& tn = boss->tuning();
    // The fall, the vanish, the come-back's picture, the laugh.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->rain; },
                         std::sqrt(2.0 * tn.perch.top / tn.fall.gravity) + tn.death.vanishTime +
                             kMargin + tn.death.laughTime + kMargin));
    // Wherever he died, the rain starts with him in the middle: (160 + 480) / 2 = 320.
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    run(1.0);
    std::size_t ceiling = 0;
    for (Shuriken* star : live<Shuriken>())
        if (star->collides && star->x >= 160.5f && star->x <= 479.5f)
            ++ceiling;
    // rain.starsPerDrop every rain.dropStep s for a second; the early ones are gone on the floor.
    EXPECT_GE(static_cast<double>(ceiling),
              0.5 * boss->tuning().rain.starsPerDrop / boss->tuning().rain.dropStep)
        << "rain.starsPerDrop, rain.dropStep";
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; },
                         tn.rain.time + tn.death.dyingTime + kMargin));
    // Both kinds of thrown things are gone by the time he is dead, so nothing can hurt the hero
    // while he kneels.
    EXPECT_TRUE(live<Shuriken>().empty());
    EXPECT_TRUE(live<SawBlade>().empty());
    EXPECT_EQ(boss->sprite->animation, nullptr);
    EXPECT_TRUE(hero()->inState(Player::Kneel));
    EXPECT_FALSE(play->speedrunRunning);
    // The speedrun clock is stopped and its time is kept in slot 3, on the same path that makes
    // the hero kneel.
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[3], 321.25);
    // Still shut at this point: the arena opens on the way to finished, after the two finale
    // times, and not with the death itself.
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(
        runUntil([&] { return !boss->active; },
                 bosskit::kitTuning.finaleDeadTime + bosskit::kitTuning.finaleOutroTime + kMargin));
    EXPECT_EQ(boss->currentState, &boss->finished);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(hero()->inState(Player::KneelStand));
}

TEST_F(SewerBossTest, DownedHeroGetsNoKneelAndTheTimeIsNotStored) {
    SewerBoss* boss = walkingBoss();
    play->speedrunRunning = true;
    play->speedrunTime = 50.0;
    // Set before the blows, so the hero is already down when the boss reaches dead, which is when
    // kneel and time would be given.
    hero()->setState(hero()->state(Player::Dying));
    for (int n = 0; n < boss->tuning().maxHitPoints; ++n)
        hit(*boss);
    const SewerBossTuning& tn = boss->tuning();
    // The bound covers the whole death in one wait, from a fall off the top perch to the end of
    // dying, with three margins for the pictures between.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; },
                         std::sqrt(2.0 * tn.perch.top / tn.fall.gravity) + tn.death.vanishTime +
                             tn.death.laughTime + tn.rain.time + tn.death.dyingTime + 3 * kMargin));
    // The clock runs on and slot 3 keeps its zero: a boss beaten by a hero who is dying himself
    // doesn't count as a finished stage.
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[3], 0.0);
    EXPECT_FALSE(hero()->inState(Player::Kneel));
}

} // namespace
