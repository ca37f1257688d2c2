/*
 * Plays a boss's whole fight in a simulated arena, one fixed step at a time, and compares states,
 * timings, positions and hit results with the boss's tuning record. The fixture supplies the
 * scene, the hero and the stepping; a helper brings the boss through his entrance to the spear
 * walk, and another lands blows that all count. The first tests use the shipped record, following
 * the entrance, both weapon phases, the weapons by themselves and the death. The last part lists
 * the record's members with a second set of values and drives a table of moves on both records, so
 * a member read in place of another shows up. That table also has to name every listed member in
 * its row labels, which ties the list and the rows together.
 */
#include "bosses/hoplite.h"

#include "engine/angle.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/record_refusal.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using arena::kFloor;
using arena::kStep;
// Holds the shipped values, being built from the record's defaults. Expectations are computed from
// it instead of from literals, so most of them follow when a value is retuned.
const HopliteTuning kTuning{};

// Where the hero stands to wake him in the arena below: past his wake line (wake.wakeReach right
// of the middle, 320), short of the right edge (480).
float wakeX(const HopliteTuning& t = kTuning) {
    // A reach of 120 gives 320 + 120 + 12 = 452. The cap takes over for a reach above 147 and
    // keeps the hero left of x 480, where the boss no longer wakes.
    return std::min(320.0f + t.wake.wakeReach + 12.0f, 479.0f);
}

int steps(double seconds) {
    // The cast drops the fraction, so adding 0.5 rounds to the nearest step. Without it a quotient
    // that lands just under a whole number would lose a step.
    return static_cast<int>(seconds / kStep + 0.5);
}

// The longest his walk to the spear's spot can take: across the arena from a stand, gathering
// speed, and a second to spare.
double toSpot() {
    // Solves distance = acceleration * t * t / 2 for t over the arena's 320 px. An acceleration of
    // 52 gives the root of 640 / 52, about 3.5 s, and 4.5 s with the spare second.
    return std::sqrt(2.0 * 320.0 / kTuning.walk.acceleration) + 1.0;
}

// Arena from x 160 to 480, top 96, floor line 208; centre 320.
class HopliteTest : public arena::BossArenaTest {
protected:
    // The numbers are left, top, width and height: 160 + 320 = 480 is the right edge, 96 + 112 =
    // 208 the floor, and 160 + 320 / 2 = 320 the middle he waits at.
    Hoplite* makeBoss() { return spawnFromMap<Hoplite>("Hoplite", 160, 96, 320, 112); }
    // The same boss built with a record of the check's own.
    Hoplite* makeBoss(const HopliteTuning& record) {
        // The unique_ptr is handed over here and the caller gets a plain pointer back. Treat that
        // pointer as borrowed: it must not be used once clearActors() has removed the boss.
        return testsupport::adopt(
            *play, std::make_unique<Hoplite>(
                       testsupport::mapObject("Hoplite", "Enemy", 160, 96, 320, 112), record));
    }

    // Read afresh from the scene on each call. It may be null until makeHero() has run, so a test
    // creates the hero before calling this.
    Player* hero() { return play->player; }

    // A boss that came out and stands armed with the spear, pacing; the hero at hx.
    Hoplite* armedBoss(float hx, const HopliteTuning& record = {}) {
        // The hero is made once and then moved about, so this helper can be called again within a
        // test after clearActors().
        if (!play->player)
            makeHero(wakeX(record), kFloor);
        // The order matters: the hero has to stand at the wake spot while the step runs, because
        // that step is what starts the fight. Only then may he be moved to hx, and since the boss
        // takes his target when the leap begins, he comes down at the hero's new x.
        hero()->x = wakeX(record);
        Hoplite* boss = makeBoss(record);
        step();
        hero()->x = hx;
        const HopliteTuning& t = boss->tuning();
        // The limit adds up the states on the way, lock, look, crouch, leap, land and arm, with a
        // second to spare. It is an EXPECT because an ASSERT returns without a value and cannot
        // stand in a function that returns a pointer; on failure the caller still gets the boss.
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; },
                             t.wake.lockTime + t.wake.lookTime + t.wake.crouchTime +
                                 t.leap.flightTime + t.leap.landTime + t.leap.armTime + 1.0));
        return boss;
    }

    // Hits spaced so that each one counts.
    static void hitTimes(Hoplite& boss, int count) {
        for (int i = 0; i < count; ++i) {
            // A blow that comes while this timer runs is ignored, so it is cleared before each
            // one. No step runs in between, which means any change of state seen right after the
            // call was made by hurt() itself.
            boss.hurtTimer = 0.0;
            // A blow passed as 2 still costs one hit point, so count is also the number of points
            // lost.
            boss.hurt(boss.sprite, box(), 2, boss.x, boss.y - 20.0f);
        }
    }

    // A null sprite, or one without an animation, gives an empty string, so comparing it with a
    // path fails the check instead of reading through a null pointer.
    static std::string animationName(const Sprite* sprite) {
        // The path played, when the atlas has it.
        return sprite && sprite->animation ? sprite->name : std::string();
    }
};

TEST_F(HopliteTest, FactoryBuildsAWaitingUnhittableBossAboveTheArena) {
    Hoplite* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    // Heights are measured up from the floor line while y grows downward: a windowHeight of 74
    // would put him at 208 - 74 = 134. The text after the check names the record member to look at
    // when it fails.
    EXPECT_FLOAT_EQ(boss->y, kFloor - kTuning.wake.windowHeight) << "wake.windowHeight";
    EXPECT_EQ(boss->randomSeed, 923791822u);
    EXPECT_EQ(boss->hitPoints, kTuning.maxHitPoints) << "maxHitPoints";
    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(boss->currentState, &boss->waitState);
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spawn/Idle");
    step(); // no hero: it keeps waiting
    EXPECT_EQ(boss->currentState, &boss->waitState);
}

TEST_F(HopliteTest, EveryAnimationTheFightPlaysIsInTheAtlas) {
    // Stops the test here if the atlas did not load, since the next line dereferences both
    // pointers.
    ASSERT_TRUE(atlas.entry() && atlas.entry()->content);
    const qel::Atlas& sheet = *atlas.entry()->content;
    // Comes to 26 paths: the ball, five for the entrance, and ten for each side, made of five of
    // the boss's own and five of his weapons. A new animation has to be added by hand to be
    // covered.
    std::vector<std::string> paths = {"Hoplite/Weapons/BallLightning"};
    for (const char* name : {"Idle", "Look", "Jump", "Jumping", "JumpLand"})
        paths.push_back(std::string("Hoplite/Spawn/") + name);
    for (const char* side : {"Left/", "Right/"}) {
        for (const char* name : {"Walk", "Attack", "Strike"})
            paths.push_back(std::string("Hoplite/Spear/") + side + name);
        for (const char* name : {"Walk", "Attack"})
            paths.push_back(std::string("Hoplite/Sword/") + side + name);
        for (const char* name : {"Strike", "Electrify"})
            paths.push_back(std::string("Hoplite/Weapons/Spear/") + side + name);
        for (const char* name : {"Fly", "Idle", "Strike"})
            paths.push_back(std::string("Hoplite/Weapons/Sword/") + side + name);
    }
    for (const std::string& path : paths)
        EXPECT_NE(sheet.getAnimation(path), nullptr) << path;
}

// The cases pin which bounds are strict. His x must be above 320 plus the reach and below 480, and
// his y below the top line at 96; a hero exactly on the floor line at 208 still counts, while
// 208.5 does not.
TEST_F(HopliteTest, ComesOutOnlyWhenTheHeroIsFarRightInsideTheArena) {
    struct Case {
        float hx, hy;
        bool starts;
    } cases[] = {
        {wakeX(), kFloor, true},
        {300.0f, kFloor, false},                                // left half
        {320.0f + kTuning.wake.wakeReach, kFloor, false},       // within reach of the middle
        {320.0f + kTuning.wake.wakeReach + 1.0f, kFloor, true}, //
        {480.0f, kFloor, false},                                // at the right edge
        {wakeX(), 96.0f, false},                                // at the top
        {wakeX(), 208.5f, false},                               // below the floor line
    };
    // The second case expects an open arena right after the first one locked it, so the rounds
    // depend on the lock not carrying over from one boss to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wake.wakeReach: " << c.hx << ", " << c.hy);
        clearActors();
        // clearActors() leaves the hero in play, so he is created in the first round and moved in
        // the later ones.
        Player* player = play->player ? play->player : makeHero(c.hx, c.hy);
        player->x = c.hx;
        player->y = c.hy;
        Hoplite* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState == &boss->lock, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
    }
}

TEST_F(HopliteTest, LeapsThroughTheGlassOntoTheHerosXAndArmsAfterLanding) {
    makeHero(wakeX(), kFloor);
    Hoplite* boss = makeBoss();
    step();
    ASSERT_EQ(boss->currentState, &boss->lock);
    SCOPED_TRACE("wake.lockTime, wake.lookTime, wake.crouchTime, leap.flightTime, leap.landTime, "
                 "leap.armTime");
    // Lock, look and crouch pass one after another within this limit. The test stops on the step
    // in which the leap starts, so the count of steps below covers the whole flight.
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->leap; },
                 kTuning.wake.lockTime + kTuning.wake.lookTime + kTuning.wake.crouchTime + 0.1));
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spawn/Jumping");
    EXPECT_GT(play->particles.particles.size(), 0u); // glass and smoke
    hero()->x = 200.0f;                              // the target was taken when the leap began
    // The blow is aimed at his sprite with a box that wounds him later on, so being ignored here
    // comes from the leap and not from a miss.
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Ignored);

    int steps = 0;
    // The cap of 600 steps ends the loop if the leap never does; the duration check after it then
    // fails instead of the test hanging.
    while (boss->currentState == &boss->leap && steps < 600) {
        // y grows downward, so staying at or below 208 in value means he never dips under the
        // floor during the flight.
        EXPECT_LE(boss->y, 208.0f);
        step();
        ++steps;
    }
    // A state can change only on a step, so the measured time may be off from the record by a step
    // at either end.
    EXPECT_NEAR(steps * kStep, kTuning.leap.flightTime, 2.0 * kStep);
    EXPECT_EQ(boss->currentState, &boss->land);
    // He lands where the hero stood when the leap began, although the hero has been at x 200 since
    // then.
    EXPECT_FLOAT_EQ(boss->x, wakeX());
    EXPECT_FLOAT_EQ(boss->y, 208.0f);
    EXPECT_DOUBLE_EQ(play->camera.shake.duration, 0.4);
    EXPECT_DOUBLE_EQ(play->camera.shake.speed, 15.0);
    EXPECT_DOUBLE_EQ(play->camera.shake.amplitude, 3.0);

    // Touching down does not make him vulnerable yet. He can be hit from the arm state on, so a
    // change to the landing must not set the flag early.
    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Ignored);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->arm; }, kTuning.leap.landTime + 0.1));
    EXPECT_TRUE(boss->hittable);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; },
                         kTuning.leap.armTime + 0.1));
    EXPECT_EQ(boss->weapon, HopliteWeaponSpear);
    EXPECT_EQ(boss->facing, Facing::Left); // the hero is to its left
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spear/Left/Walk");
}

TEST_F(HopliteTest, HurtResultsByBoxAndTimer) {
    Hoplite* boss = armedBoss(200.0f);
    // The amounts passed are 2 here and 4 further down, yet this counted blow takes a single
    // point. The amount does not scale the damage.
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyHit"), 2, 0, 0), HurtResult::Hurt);
    const int afterOne = kTuning.maxHitPoints - 1;
    EXPECT_EQ(boss->hitPoints, afterOne);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, bosskit::kitTuning.woundShieldTime);
    EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, bosskit::kitTuning.woundFlashTime);
    // The shield blocks even while the hurt timer runs; other boxes are ignored meanwhile.
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyBlock"), 2, 0, 0), HurtResult::Blocked);
    // The timer set by the first blow is still running, so even a stronger one to the body is
    // dropped and no point is lost.
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyHit"), 4, 0, 0), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, afterOne);
    boss->hurtTimer = 0.0;
    // With the timer cleared the shield still answers Blocked. The block therefore depends on the
    // box that was struck and not on the timer, and it costs no hit points.
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyBlock"), 2, 0, 0), HurtResult::Blocked);
    EXPECT_EQ(boss->hitPoints, afterOne);
}

TEST_F(HopliteTest, SpearPhasePacesAndThrustsAtACloseHero) {
    Hoplite* boss = armedBoss(200.0f);
    SCOPED_TRACE("spearWalk.thrustRange, spearWalk.time, thrust.time, thrust.nearStepRange, "
                 "spearWalk.wallGap");
    // Three quarters of the range puts the hero well inside it and leaves the last quarter for the
    // distance the boss paces before his walk's time is up.
    hero()->x = boss->x - 0.75f * kTuning.spearWalk.thrustRange;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearAttack; },
                         kTuning.spearWalk.time + 0.1));
    // The thrust keeps the facing he walked with, Right here although the hero stands to his left.
    // Ending the thrust is what turns him, as the Left below shows.
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spear/Right/Attack");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; },
                         kTuning.thrust.time + 0.1));
    EXPECT_EQ(boss->facing, Facing::Left);
    // Near the hero he steps at once with a set speed, negative because the hero is to his left.
    // In the far case below it is the acceleration that is set.
    EXPECT_FLOAT_EQ(boss->velocityX, -boss->tuning().thrust.nearStepSpeed);

    // Far from the hero it only turns to pace toward it.
    hero()->x = 460.0f;
    // The gap is now 460 - 200 = 260 px, and the thrust is forced with setState() because he would
    // not start one at that distance by himself.
    boss->x = 200.0f;
    boss->setState(&boss->spearAttack);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearWalk; },
                         kTuning.thrust.time + 0.1));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_FLOAT_EQ(boss->accelerationX, boss->tuning().thrust.farAcceleration);
    // Pacing never leaves the arena.
    run(6.0);
    // Both walls are checked after six seconds of free pacing. The bounds lie wallGap inside the
    // arena, so he turns before he touches its edge.
    EXPECT_GE(boss->x, 160.0f + kTuning.spearWalk.wallGap);
    EXPECT_LE(boss->x, 480.0f - kTuning.spearWalk.wallGap);
}

TEST_F(HopliteTest, HalfStrengthInterruptsTheAttackAndPlantsOneSpearMidFloor) {
    Hoplite* boss = armedBoss(200.0f);
    SCOPED_TRACE(
        "maxHitPoints, plant.hitPoints, plant.offset, plant.strikeTime, plant.recoverTime");
    // Being in range brings him into a thrust, so that the blows below arrive in the middle of an
    // attack.
    hero()->x = boss->x - 0.5f * kTuning.spearWalk.thrustRange;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->spearAttack; },
                         kTuning.spearWalk.time + 0.1));
    // Stops one blow short of the threshold. With 22 points and a threshold of 11 that is 10
    // blows, leaving 12; the next leaves 11 and sends him off. The plant thus starts on reaching
    // plant.hitPoints, not on passing it.
    hitTimes(*boss, kTuning.maxHitPoints - kTuning.plant.hitPoints - 1);
    EXPECT_EQ(boss->currentState, &boss->spearAttack);
    hitTimes(*boss, 1);
    EXPECT_EQ(boss->hitPoints, kTuning.plant.hitPoints);
    EXPECT_EQ(boss->currentState, &boss->toCentre);

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->strike; }, toSpot()));
    // He notices the spot on a step, so he may be off by as much as he covers in one step at top
    // speed.
    EXPECT_NEAR(boss->x, 320.0f + kTuning.plant.offset, kTuning.walk.topSpeed * kStep);
    // The strike has only begun. The spear comes into being when that state ends, which is why the
    // list is empty here and holds one below.
    EXPECT_TRUE(live<HopliteSpear>().empty());
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->strikeRecover; },
                         kTuning.plant.strikeTime + 0.1));
    ASSERT_EQ(live<HopliteSpear>().size(), 1u);
    HopliteSpear* spear = live<HopliteSpear>()[0];
    EXPECT_EQ(boss->spear, spear);
    // The spear stands in the exact middle, while the boss stands plant.offset beside it.
    EXPECT_FLOAT_EQ(spear->x, 320.0f);
    EXPECT_FLOAT_EQ(spear->y, 208.0f);
    // The weapon has already changed when the recovery begins, so the walk that follows is the one
    // with the sword.
    EXPECT_EQ(boss->weapon, HopliteWeaponSword);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swordWalk; },
                         kTuning.plant.recoverTime + 0.1));
    run(10.0);
    EXPECT_EQ(live<HopliteSpear>().size(), 1u);
}

TEST_F(HopliteTest, SpearSendsAPairOfBallsBothWaysEveryCycle) {
    makeHero(100.0f, kFloor);
    // The arguments after the facing are the arena's left, top, right and floor, then the spot the
    // spear stands on. The balls leave play at those left and right edges.
    HopliteSpear* spear =
        play->spawn<HopliteSpear>(Facing::Left, 160.0f, 96.0f, 480.0f, 208.0f, 320.0f, 208.0f);
    EXPECT_EQ(spear->currentState, &spear->strike);
    EXPECT_EQ(animationName(spear->sprite), "Hoplite/Weapons/Spear/Left/Strike");
    const HopliteTuning& t = kTuning;
    SCOPED_TRACE("plantedSpear.strikeTime, plantedSpear.electrifyTime, plantedSpear.chargeTime, "
                 "plantedSpear.cooldownTime, "
                 "plantedSpear.ballSpeed");
    // The first pair comes after the one-time strike and then one electrify and one charge. With
    // 3.2, 0.06 and 0.8 s that is 4.06 s.
    const double firstPair =
        t.plantedSpear.strikeTime + t.plantedSpear.electrifyTime + t.plantedSpear.chargeTime;
    // Brackets the moment: 0.1 s before it there is no ball, and 0.2 s later, so 0.1 s after it,
    // there are two.
    run(firstPair - 0.1);
    EXPECT_TRUE(live<BallLightning>().empty());
    run(0.2);
    // The checks below rely on the order in which the balls were spawned, the left one first.
    std::vector<BallLightning*> balls = live<BallLightning>();
    ASSERT_EQ(balls.size(), 2u);
    EXPECT_EQ(balls[0]->facing, Facing::Left);
    EXPECT_EQ(balls[1]->facing, Facing::Right);
    EXPECT_NE(balls[0]->sprite->animation, nullptr);
    const float left0 = balls[0]->x, right0 = balls[1]->x;
    // A ball crosses the 160 px from the middle to an edge; at 107 px a second that takes about
    // 1.5 s.
    const double out = 160.0 / static_cast<double>(t.plantedSpear.ballSpeed); // half the arena
    run(0.5 * out);
    // The tolerance is the distance a ball covers in 0.02 s, so it grows with the ball's speed.
    EXPECT_NEAR(left0 - balls[0]->x, 0.5f * 160.0f, 0.02f * t.plantedSpear.ballSpeed);
    EXPECT_NEAR(balls[1]->x - right0, 0.5f * 160.0f, 0.02f * t.plantedSpear.ballSpeed);
    EXPECT_FLOAT_EQ(balls[0]->y, 208.0f);

    // Each leaves play once its x is out of the arena, 160 px away.
    run(0.5 * out - 0.2);
    // The balls are now 0.1 s short of the edge: they were 0.1 s old when their places were noted
    // and have flown for out - 0.2 since. The next 0.3 s takes them 0.2 s past it.
    EXPECT_EQ(live<BallLightning>().size(), 2u);
    run(0.3);
    EXPECT_TRUE(live<BallLightning>().empty());
    // The next pair a cooldown, an electrify and a charge after the first.
    const double cycle =
        t.plantedSpear.cooldownTime + t.plantedSpear.electrifyTime + t.plantedSpear.chargeTime;
    // The first pair was released out + 0.2 s ago, so this run ends 0.1 s before the next one is
    // due. It needs a cycle longer than a crossing, or the old balls and the new would be in play
    // together.
    run(cycle - out - 0.2 - 0.1);
    EXPECT_TRUE(live<BallLightning>().empty());
    run(0.2);
    EXPECT_EQ(live<BallLightning>().size(), 2u);
}

TEST_F(HopliteTest, VolleyIsThreeSwordsFromAboveAndAheadOfTheBoss) {
    Hoplite* boss = armedBoss(200.0f);
    SCOPED_TRACE(
        "plant.hitPoints, swordWalk.time, swordThrow.time, swordThrow.swords, swordThrow.speedY, "
        "swordThrow.speedSpreadY, swordThrow.speed");
    // All the blows fall before another step runs, so he goes straight from the spear walk to
    // planting and then takes up the sword.
    hitTimes(*boss, kTuning.maxHitPoints - kTuning.plant.hitPoints);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swordWalk; },
                         toSpot() + kTuning.plant.strikeTime + kTuning.plant.recoverTime + 0.5));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swordThrow; },
                         kTuning.swordWalk.time + 0.1));
    const Facing facing = boss->facing;
    const float bx = boss->x, by = boss->y;
    // Stops 0.05 s before the throw is over, to show that the swords leave his hand at the end of
    // the state and not at its start.
    run(kTuning.swordThrow.time - 0.05);
    EXPECT_TRUE(live<HopliteSword>().empty());
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwRecover; }, 0.1));
    std::vector<HopliteSword*> swords = live<HopliteSword>();
    ASSERT_EQ(swords.size(), static_cast<std::size_t>(kTuning.swordThrow.swords));
    // The swords start 16 px ahead of him and 48 px above his feet. The tolerances below leave
    // room for what a sword may have flown by the time it is looked at.
    const float ahead = facing == Facing::Left ? -16.0f : 16.0f;
    for (HopliteSword* sword : swords) {
        EXPECT_NEAR(sword->x, bx + ahead, 6.0f);
        EXPECT_NEAR(sword->y, by - 48.0f, 4.0f);
        // Upward speeds are negative. The weakest throw is speedY less its spread, 186 - 53 = 133
        // upward for instance, and the 10 allows for the pull of gravity since the throw.
        EXPECT_LE(sword->velocityY,
                  -(kTuning.swordThrow.speedY - kTuning.swordThrow.speedSpreadY) + 10.0f);
        EXPECT_EQ(sword->currentState, &sword->fly);
    }
    // The fan opens forward: the last sword flies furthest ahead.
    const float sign = facing == Facing::Left ? -1.0f : 1.0f;
    // Multiplying by the sign makes forward positive for either facing, so one comparison serves
    // both.
    EXPECT_GT(sign * swords.back()->velocityX, sign * swords[0]->velocityX);
    // The sideways speed is the sine of the sword's lean times its speed, and the sine of 30
    // degrees is 0.5. The last sword must therefore lean more than 30 degrees from straight up.
    EXPECT_GT(sign * swords.back()->velocityX, 0.5f * kTuning.swordThrow.speed);
}

TEST_F(HopliteTest, SwordFliesHoversFallsSticksAndSinks) {
    makeHero(100.0f, kFloor);
    // The arguments are the vertical speed, negative for up, then x and y, then the sideways
    // speed.
    HopliteSword* sword = play->spawn<HopliteSword>(-150.0f, 300.0f, 160.0f, 0.0f);
    // A sideways speed of zero counts as Right; a negative one gives Left, as the bounce test
    // shows.
    EXPECT_EQ(sword->facing, Facing::Right);
    EXPECT_EQ(animationName(sword->sprite), "Hoplite/Weapons/Sword/Right/Fly");
    ASSERT_TRUE(runUntil([&] { return sword->currentState == &sword->hover; }, 1.0));
    // Hovering begins at the top of the arc and clears the vertical speed, so the slow rise
    // measured below does not show in velocityY.
    EXPECT_FLOAT_EQ(sword->velocityY, 0.0f);
    EXPECT_FLOAT_EQ(sword->x, 300.0f);
    const float top = sword->y;
    const HopliteTuning::ThrownSword& m = kTuning.thrownSword;
    ASSERT_TRUE(runUntil([&] { return sword->currentState == &sword->fall; }, m.hoverTime + 0.1))
        << "thrownSword.hoverTime";
    // Being higher means a smaller y, hence top minus the current y. At 5 px a second a hover of
    // 2.8 s lifts the sword by 14 px.
    EXPECT_NEAR(top - sword->y, 5.0f * m.hoverTime, 0.5f) // it rises 5 px a second
        << "thrownSword.hoverTime";
    ASSERT_TRUE(runUntil([&] { return sword->currentState == &sword->stuck; }, 3.0));
    EXPECT_FLOAT_EQ(sword->x, 300.0f);
    EXPECT_FLOAT_EQ(sword->y, 208.0f);
    EXPECT_EQ(animationName(sword->sprite), "Hoplite/Weapons/Sword/Right/Strike");
    run(m.stuckTime - 0.1);
    EXPECT_EQ(sword->currentState, &sword->stuck) << "thrownSword.stuckTime";
    ASSERT_TRUE(runUntil([&] { return sword->currentState == &sword->sink; }, 0.2))
        << "thrownSword.stuckTime";
    run(0.5 * m.sinkTime);
    // Sinking moves the sprite's own offset, which starts near zero, and not the sword's position.
    // After half of a 1.13 s sink that offset is about 18 px.
    EXPECT_NEAR(sword->sprite->y, 32.0f * 0.5f * m.sinkTime, 1.0f); // it sinks 32 px a second
    // The sword pointer must not be used past this point, because the sword has left play.
    EXPECT_TRUE(runUntil([&] { return live<HopliteSword>().empty(); }, 0.5 * m.sinkTime + 0.1))
        << "thrownSword.sinkTime";
}

TEST_F(HopliteTest, SwordBouncesOffAWallOntoTheGridKeepingItsFacing) {
    makeHero(100.0f, kFloor);
    // Left-moving sword close to the wall column 0 (x 0..16).
    HopliteSword* sword = play->spawn<HopliteSword>(-200.0f, 30.0f, 150.0f, -150.0f);
    ASSERT_EQ(sword->facing, Facing::Left);
    // It starts 14 px right of the wall's face at x 16 and moves left at 150 px a second, so half
    // a second is ample for it to hit.
    ASSERT_TRUE(runUntil([&] { return sword->velocityX > 0.0f; }, 0.5));
    EXPECT_FLOAT_EQ(sword->velocityX, 150.0f);
    // The bounce sets it down in the middle of the next column, 16 + 8 = 24, clear of the wall, so
    // that the following step does not hit the same wall again.
    EXPECT_FLOAT_EQ(sword->x, 24.0f);
    // The facing is taken from the sideways speed when the sword is made, and the bounce reverses
    // the speed alone.
    EXPECT_EQ(sword->facing, Facing::Left);
}

TEST_F(HopliteTest, AnyBlowDestroysASwordAtOnce) {
    makeHero(100.0f, kFloor);
    HopliteSword* sword = play->spawn<HopliteSword>(-150.0f, 300.0f, 160.0f, 20.0f);
    // The particles are counted first so that the checks below look at those the blow added,
    // whatever was there before.
    const std::size_t before = play->particles.particles.size();
    EXPECT_EQ(sword->hurt(sword->sprite, box(), 2, 305.0f, 150.0f), HurtResult::Killed);
    // The sword is only marked at this point, so it can still be read, while live() at the end of
    // the test already leaves it out without a step having run.
    EXPECT_TRUE(sword->pendingRemoval);
    // The scene's explosion burst goes off where the blow landed.
    const auto& particles = play->particles.particles;
    ASSERT_GT(particles.size(), before);
    for (std::size_t i = before; i < particles.size(); ++i) {
        EXPECT_EQ(particles[i].depth, 60u);
        EXPECT_LT(std::hypot(particles[i].x - 305.0f, particles[i].y - 150.0f), 64.0f);
    }
    EXPECT_TRUE(live<HopliteSword>().empty());
}

TEST_F(HopliteTest, LastHitClearsTheWeaponsAndEndsTheFight) {
    Hoplite* boss = armedBoss(200.0f);
    SCOPED_TRACE("maxHitPoints, plant.hitPoints, death.time");
    hitTimes(*boss, kTuning.maxHitPoints - kTuning.plant.hitPoints);
    const HopliteTuning::PlantedSpear& spear = kTuning.plantedSpear;
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwRecover; },
                         toSpot() + kTuning.plant.strikeTime + kTuning.plant.recoverTime +
                             kTuning.swordWalk.time + kTuning.swordThrow.time + 0.5));
    // Waits for the moment when the spear, a sword and a ball are all in play. Without that the
    // empty lists after the death would prove nothing.
    ASSERT_TRUE(runUntil([&] { return !live<BallLightning>().empty(); },
                         spear.cooldownTime + spear.electrifyTime + spear.chargeTime + 0.5));
    ASSERT_FALSE(live<HopliteSword>().empty());
    // The hero is locked by hand so that the check for Idle at the end can show that the boss's
    // death releases him.
    hero()->setState(hero()->state(Player::Locked));

    // He is at plant.hitPoints here, so this leaves 2. The last two blows are dealt singly to tell
    // the result Hurt from the result Killed.
    hitTimes(*boss, kTuning.plant.hitPoints - 2);
    EXPECT_EQ(boss->hitPoints, 2);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Hurt);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->dying);
    EXPECT_EQ(boss->weapon, HopliteWeaponNone);
    EXPECT_EQ(animationName(boss->sprite), "Hoplite/Spawn/Jumping");
    // The weapons are gone straight after the killing blow, with no step in between: hurt() clears
    // them itself. The boss's pointer to his spear is reset as well, so it is not left pointing at
    // a removed one.
    EXPECT_TRUE(live<HopliteSpear>().empty());
    EXPECT_TRUE(live<HopliteSword>().empty());
    EXPECT_TRUE(live<BallLightning>().empty());
    EXPECT_EQ(boss->spear, nullptr);
    // A beaten boss ignores further blows.
    boss->hurtTimer = 0.0;
    EXPECT_EQ(boss->hurt(boss->sprite, box(), 2, 0, 0), HurtResult::Ignored);
    // The shield box, which gave Blocked during the fight, is ignored too: being beaten is decided
    // before the box is looked at.
    EXPECT_EQ(boss->hurt(boss->sprite, box("EnemyBlock"), 2, 0, 0), HurtResult::Ignored);

    run(kTuning.death.time - 0.1);
    // The arena stays locked for the whole of the dying state and opens when the dead state
    // begins, so the check sits 0.1 s before that change.
    EXPECT_TRUE(play->arenaLocked);
    // The sprite's offset has gone negative, meaning he is drawn more than 14 px above his
    // position while he dies.
    EXPECT_LT(boss->sprite->y, -14.0f);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; }, 0.2));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(hero()->inState(Player::Idle));
    EXPECT_FALSE(boss->active);
    run(1.0);
    EXPECT_TRUE(live<BallLightning>().empty());
}

// Every member of his record, move by move, with its value on the second record: each a little
// off the shipped one, no two of a type equal, two times the shipped record puts within a row's
// tolerance of each other further apart, and the orderings kept. A member read in the place of
// another then shows in its move's row.
void listMembers(recordcheck::MemberList<HopliteTuning>& m) {
    // A reference, so each call below works on the record held by the list. Each call gives the
    // member's name, the member itself and its second value; time() is used for durations, which
    // also have to keep a distance from one another.
    HopliteTuning& t = m.record;
    // The caps in the table of moves apply to this record as well: at most 40 hit points, a ball
    // speed of 160, a thrust range of 128 and a plant offset of 96. A new value has to stay within
    // them.
    m("maxHitPoints", t.maxHitPoints, 22);
    m("walk.driftSpeed", t.walk.driftSpeed, 9.0f);
    m("walk.acceleration", t.walk.acceleration, 52.0f);
    m("walk.topSpeed", t.walk.topSpeed, 139.0f);

    m("wake.windowHeight", t.wake.windowHeight, 74.0f);
    m("wake.wakeReach", t.wake.wakeReach, 120.0f);
    m.time("wake.lockTime", t.wake.lockTime, 1.28);
    m.time("wake.lookTime", t.wake.lookTime, 1.96);
    m.time("wake.crouchTime", t.wake.crouchTime, 0.89);

    m("leap.rise", t.leap.rise, 37.0f);
    m.time("leap.flightTime", t.leap.flightTime, 0.95);
    m.time("leap.landTime", t.leap.landTime, 0.46);
    m.time("leap.armTime", t.leap.armTime, 0.55);

    m.time("spearWalk.time", t.spearWalk.time, 0.37);
    m("spearWalk.wallGap", t.spearWalk.wallGap, 17.0f);
    m("spearWalk.thrustRange", t.spearWalk.thrustRange, 86.0f);

    m.time("thrust.time", t.thrust.time, 2.14);
    // The same number as thrust.time just above is allowed, since values need to differ only
    // within a type: one is a double, the other a float.
    m("thrust.brake", t.thrust.brake, 2.14f);
    m("thrust.nearStepRange", t.thrust.nearStepRange, 90.0f);
    m("thrust.nearStepSpeed", t.thrust.nearStepSpeed, 64.0f);
    m("thrust.farAcceleration", t.thrust.farAcceleration, 48.0f);

    // Must stay below maxHitPoints, or there would be no blows between the start of the fight and
    // the planting of the spear.
    m("plant.hitPoints", t.plant.hitPoints, 11);
    m("plant.offset", t.plant.offset, 43.0f);
    m.time("plant.strikeTime", t.plant.strikeTime, 1.4);
    m.time("plant.recoverTime", t.plant.recoverTime, 1.04);

    m.time("plantedSpear.strikeTime", t.plantedSpear.strikeTime, 3.2);
    m.time("plantedSpear.electrifyTime", t.plantedSpear.electrifyTime, 0.06);
    m.time("plantedSpear.chargeTime", t.plantedSpear.chargeTime, 0.8);
    m.time("plantedSpear.cooldownTime", t.plantedSpear.cooldownTime, 2.02);
    // At this speed a ball needs about 1.5 s to its edge, well under the 2.88 s that cooldown,
    // electrify and charge add up to here, so one pair is gone before the next.
    m("plantedSpear.ballSpeed", t.plantedSpear.ballSpeed, 107.0f);

    m.time("swordWalk.time", t.swordWalk.time, 1.91);
    m("swordWalk.topSpeed", t.swordWalk.topSpeed, 47.0f);
    m("swordWalk.wallGap", t.swordWalk.wallGap, 30.0f);

    m.time("swordThrow.time", t.swordThrow.time, 0.64);
    // With four swords and a fan step of 21 degrees the last one leans 63 degrees before the
    // jitter.
    m("swordThrow.swords", t.swordThrow.swords, 4);
    m("swordThrow.speed", t.swordThrow.speed, 214.0f);
    m("swordThrow.fanStep", t.swordThrow.fanStep, 21.0f);
    m("swordThrow.fanJitter", t.swordThrow.fanJitter, 12.0f);
    m("swordThrow.speedY", t.swordThrow.speedY, 186.0f);
    // Smaller than speedY, so that even the weakest sword leaves upward, here at 186 - 53 = 133 px
    // a second.
    m("swordThrow.speedSpreadY", t.swordThrow.speedSpreadY, 53.0f);
    m.time("swordThrow.recoverTime", t.swordThrow.recoverTime, 1.82);

    m("thrownSword.gravity", t.thrownSword.gravity, 321.0f);
    m.time("thrownSword.hoverTime", t.thrownSword.hoverTime, 2.8);
    m.time("thrownSword.stuckTime", t.thrownSword.stuckTime, 5.3);
    m.time("thrownSword.sinkTime", t.thrownSword.sinkTime, 1.13);

    m.time("death.time", t.death.time, 1.5);
}

HopliteTuning distinctTuning() {
    // The list serves twice: here to fill in the second values, and in the checks below to compare
    // the members. A member added to the list reaches both.
    return recordcheck::secondRecord<HopliteTuning>(listMembers);
}

TEST(HopliteRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(distinctTuning(), [](const HopliteTuning& r) { return ordered(r); });
    // Five steps is twice the tolerance of 2.5 steps used by most rows. Two times that far apart
    // cannot both pass for one measured stay.
    recordcheck::expectMemberList<HopliteTuning>(listMembers, 5.0 * kStep);
}

// A record whose thrown swords would never turn and come down is refused, naming why.
TEST(HopliteRecord, TheOrderingsRefuseASwordThatNeverComesDown) {
    // With zero a rising sword keeps its speed, and with a negative value it rises ever faster, so
    // in neither case does it reach the top of its arc. Zero is the bound itself and catches a
    // test that refuses only negative values.
    for (const float gravity : {0.0f, -300.0f}) {
        HopliteTuning t;
        t.thrownSword.gravity = gravity;
        // The whole sentence is compared, so a change to the wording of the refusal has to be made
        // here too.
        EXPECT_EQ(recordcheck::refusal(t, [](const HopliteTuning& r) { return ordered(r); }),
                  "a thrown sword turns at the top of its arc and falls to stick in the floor")
            << "thrownSword.gravity " << gravity;
    }
}

// His signature moves, each held against the record members that shape it (named in the row)
// and against the arena (x 160 to 480, top 96, floor 208) and the window he leaps from. The
// table runs on the shipped record and on one whose members of a kind all differ; both sides of
// a mirrored move are driven.
TEST_F(HopliteTest, SignatureMovesFollowTheirRecord) {
    struct Row {
        // Serves as the trace shown on a failure and as the list of members the row covers. The
        // names are read again after the loop, so they have to match those in listMembers().
        const char* members;
        bool armed; // from his spear walk; otherwise from the start, the hero far right
        // An ASSERT that fails inside a check returns from that check alone, so the remaining rows
        // still run.
        std::function<void(Hoplite&)> check;
    };
    // Steps the boss until it leaves the states given, timing them.
    const auto timeStates = [this](Hoplite& boss, std::initializer_list<const State*> states,
                                   double most) {
        // The clock starts on the current state and is told the state after every step, so stay()
        // can give the time spent in each. The loop ends on the step that leaves the listed
        // states, which lets callers read speeds just as the next state set them. The limit ends a
        // state that would never finish.
        arena::StateClock clock = arena::clockFrom(boss.currentState);
        const auto within = [&] {
            return std::find(states.begin(), states.end(), boss.currentState) != states.end();
        };
        while (within() && clock.time < most) {
            step();
            clock.tick(boss.currentState);
        }
        return clock;
    };
    const Row rows[] = {
        {"wake.wakeReach, wake.lockTime, wake.lookTime, wake.crouchTime: he wakes for a hero past "
         "his reach",
         false,
         [&](Hoplite& boss) {
             const HopliteTuning t = boss.tuning(); // a copy: the boss is cleared
             // The hero stepped back to just within his reach: he waits.
             clearActors();
             hero()->x = 320.0f + t.wake.wakeReach;
             // From here on the row uses this boss. The one passed in was removed by clearActors()
             // and must not be touched.
             Hoplite* fresh = makeBoss(t);
             run(0.5);
             EXPECT_EQ(fresh->currentState, &fresh->waitState);
             // One pixel further is enough to wake him, so the bound itself belongs to the side
             // where he waits.
             hero()->x = 320.0f + t.wake.wakeReach + 1.0f;
             step();
             ASSERT_EQ(fresh->currentState, &fresh->lock);
             const arena::StateClock clock =
                 timeStates(*fresh, {&fresh->lock, &fresh->look, &fresh->crouch}, 10.0);
             // Each time is allowed 2.5 steps, because a change shows only on a step and the first
             // and last step of a stay can fall on either side of it.
             EXPECT_NEAR(clock.stay(fresh->lock), t.wake.lockTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(fresh->look), t.wake.lookTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(fresh->crouch), t.wake.crouchTime, 2.5 * kStep);
             EXPECT_EQ(fresh->currentState, &fresh->leap);
         }},
        {"wake.windowHeight, leap.rise, leap.flightTime: the leap through the glass", false,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             EXPECT_FLOAT_EQ(boss.y, kFloor - t.wake.windowHeight);
             ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.leap; },
                                  t.wake.lockTime + t.wake.lookTime + t.wake.crouchTime + 0.1));
             float top = boss.y;
             int steps = 0;
             while (boss.currentState == &boss.leap && steps < 600) {
                 step();
                 ++steps;
                 // The highest point is the smallest y met on the way.
                 top = std::min(top, boss.y);
             }
             EXPECT_NEAR(steps * kStep, t.leap.flightTime, 2.0 * kStep);
             // With a window at 74 and a rise of 37 the top is 208 - 74 - 37 = 97. The highest
             // moment can fall between two steps, hence the allowance of a twentieth of the rise
             // and half a pixel.
             EXPECT_NEAR(top, kFloor - t.wake.windowHeight - t.leap.rise,
                         0.05f * t.leap.rise + 0.5f);
             EXPECT_FLOAT_EQ(boss.y, kFloor);
             // Out of a window within the arena's height, over in about a second.
             EXPECT_GE(top, 96.0f - 32.0f);
             EXPECT_LE(t.leap.flightTime, 2.0);
         }},
        {"leap.landTime, leap.armTime, walk.driftSpeed, walk.acceleration: he lands, arms and sets "
         "off toward "
         "the hero on either side",
         false,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             for (const bool heroLeft : {true, false}) {
                 SCOPED_TRACE(heroLeft ? "the hero to his left" : "the hero to his right");
                 boss.x = 320.0f;
                 boss.y = kFloor;
                 // The landing is forced from the middle of the floor, so the hero stands 120 px
                 // away on either side and the entrance need not be played twice.
                 boss.setState(&boss.land);
                 hero()->x = heroLeft ? 200.0f : 440.0f;
                 const arena::StateClock clock = timeStates(boss, {&boss.land, &boss.arm}, 5.0);
                 EXPECT_NEAR(clock.stay(boss.land), t.leap.landTime, 2.5 * kStep);
                 EXPECT_NEAR(clock.stay(boss.arm), t.leap.armTime, 2.5 * kStep);
                 ASSERT_EQ(boss.currentState, &boss.spearWalk);
                 const float s = heroLeft ? -1.0f : 1.0f;
                 EXPECT_EQ(boss.facing, heroLeft ? Facing::Left : Facing::Right);
                 // Read right after the step that began the walk, so these are still the starting
                 // values, before any acceleration has been added.
                 EXPECT_FLOAT_EQ(boss.velocityX, s * t.walk.driftSpeed);
                 EXPECT_FLOAT_EQ(boss.accelerationX, s * t.walk.acceleration);
             }
         }},
        {"walk.topSpeed, spearWalk.wallGap: the spear walk, to either wall", true,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             for (const bool toLeft : {true, false}) {
                 SCOPED_TRACE(toLeft ? "to the left wall" : "to the right wall");
                 const float s = toLeft ? -1.0f : 1.0f;
                 // The hero is kept behind him, at least 150 px away, so that no thrust cuts the
                 // walk short before the wall.
                 hero()->x = toLeft ? 470.0f : 170.0f; // out of his thrust's range
                 boss.x = 320.0f;
                 boss.velocityX = 0.0f;
                 // A strong push makes sure he reaches top speed before the wall: for 139 px a
                 // second it takes about 0.35 s and 24 px. His ordinary acceleration might not get
                 // him there in half the arena.
                 boss.accelerationX = s * 400.0f;
                 boss.setState(&boss.spearWalk);
                 float fastest = 0.0f;
                 bool turned = false;
                 for (int i = 0; i < 240 && !turned; ++i) {
                     step();
                     fastest = std::max(fastest, std::fabs(boss.velocityX));
                     // At the wall his speed is set to exactly zero, and that marks the turn.
                     // Along the way the push keeps it from being zero.
                     turned = boss.velocityX == 0.0f;
                 }
                 ASSERT_TRUE(turned);
                 EXPECT_FLOAT_EQ(fastest, t.walk.topSpeed);
                 EXPECT_FLOAT_EQ(boss.x, toLeft ? 160.0f + t.spearWalk.wallGap
                                                : 480.0f - t.spearWalk.wallGap);
                 EXPECT_EQ(boss.facing, toLeft ? Facing::Right : Facing::Left);
             }
         }},
        {"spearWalk.thrustRange, spearWalk.time: a thrust at a close hero, on either side", true,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             for (const float s : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(s < 0.0f ? "the hero to his left" : "the hero to his right");
                 boss.x = 320.0f;
                 // Speed and acceleration are cleared so that he stands still and the distance to
                 // the hero remains the one set below.
                 boss.velocityX = boss.accelerationX = 0.0f;
                 boss.setState(&boss.spearWalk);
                 hero()->x = boss.x + s * (t.spearWalk.thrustRange + 1.0f);
                 // Runs past the end of the walk's time with the hero one pixel out of range, to
                 // show that the time alone does not bring on a thrust.
                 run(t.spearWalk.time + 2.0 * kStep);
                 EXPECT_EQ(boss.currentState, &boss.spearWalk);
                 // In range at once, he waits out his walk's time before he thrusts.
                 boss.setState(&boss.spearWalk);
                 // He is in this state already and older than its time, so his age is cleared by
                 // hand; otherwise the thrust could come at once.
                 boss.stateTime = 0.0; // a fresh walk
                 hero()->x = boss.x + s * (t.spearWalk.thrustRange - 1.0f);
                 const arena::StateClock clock = timeStates(boss, {&boss.spearWalk}, 5.0);
                 EXPECT_NEAR(clock.stay(boss.spearWalk), t.spearWalk.time, 2.5 * kStep);
                 EXPECT_EQ(boss.currentState, &boss.spearAttack);
             }
             // Within a spear's length.
             EXPECT_LE(t.spearWalk.thrustRange, 128.0f);
         }},
        {"thrust.brake, thrust.time: a thrust brakes his walk", true,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             boss.x = 320.0f;
             boss.velocityX = 60.0f;
             hero()->x = 330.0f;
             boss.setState(&boss.spearAttack);
             step();
             // The brake is a share of the speed and not a fixed amount: at 60 px a second a brake
             // of 2.14 takes off speed at 128.4 px a second per second, and less as he slows down.
             EXPECT_NEAR(boss.velocityX, 60.0f - t.thrust.brake * 60.0f * static_cast<float>(kStep),
                         1e-3f);
         }},
        {"thrust.nearStepRange, thrust.nearStepSpeed, thrust.farAcceleration, thrust.time: after a "
         "thrust, the "
         "hero on either side",
         true,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             for (const float s : {-1.0f, 1.0f})
                 for (const bool near : {true, false}) {
                     SCOPED_TRACE(testing::Message()
                                  << (s < 0.0f ? "left, " : "right, ") << (near ? "near" : "far"));
                     boss.x = 320.0f;
                     boss.velocityX = boss.accelerationX = 0.0f;
                     // He stands still, so 8 px on either side of the range is a clear near or far
                     // case, free of rounding at the bound itself.
                     hero()->x = boss.x + s * (near ? t.thrust.nearStepRange - 8.0f
                                                    : t.thrust.nearStepRange + 8.0f);
                     boss.setState(&boss.spearAttack);
                     const arena::StateClock clock = timeStates(boss, {&boss.spearAttack}, 10.0);
                     EXPECT_NEAR(clock.stay(boss.spearAttack), t.thrust.time, 2.5 * kStep);
                     if (near) {
                         // A near hero makes him step with a set speed, a far one makes him gather
                         // speed from an acceleration. Both carry the sign of the hero's side.
                         EXPECT_NEAR(boss.velocityX, s * t.thrust.nearStepSpeed, 1e-3f);
                     } else {
                         EXPECT_FLOAT_EQ(boss.accelerationX, s * t.thrust.farAcceleration);
                     }
                 }
             EXPECT_LE(t.thrust.nearStepSpeed, t.walk.topSpeed);
             EXPECT_LE(t.thrust.nearStepRange, 160.0f);
         }},
        {"plant.hitPoints, plant.offset, walk.topSpeed, plant.strikeTime, plant.recoverTime: the "
         "spear planted, walking to its spot from either side",
         true,
         [&](Hoplite& boss) {
             const HopliteTuning t = boss.tuning(); // a copy: the boss is cleared
             for (const bool fromLeft : {true, false}) {
                 SCOPED_TRACE(fromLeft ? "from the left of the spot"
                                       : "from the right of the spot");
                 // He plants his spear on the way down from full strength, so the second side
                 // needs a new boss and not the one already used.
                 clearActors();
                 Hoplite* him = armedBoss(200.0f, t);
                 // The spot is at 320 plus the offset, for instance 363. Starting at 200 and at
                 // 440 puts him on either side of it.
                 him->x = fromLeft ? 200.0f : 440.0f;
                 hitTimes(*him, t.maxHitPoints - t.plant.hitPoints - 1);
                 EXPECT_NE(him->currentState, &him->toCentre);
                 hitTimes(*him, 1);
                 ASSERT_EQ(him->currentState, &him->toCentre);
                 EXPECT_EQ(him->facing, fromLeft ? Facing::Right : Facing::Left);
                 float fastest = 0.0f;
                 for (int i = 0; i < 60 * 20 && him->currentState == &him->toCentre; ++i) {
                     step();
                     fastest = std::max(fastest, std::fabs(him->velocityX));
                 }
                 EXPECT_LE(fastest, t.walk.topSpeed);
                 ASSERT_EQ(him->currentState, &him->strike);
                 EXPECT_NEAR(him->x, 320.0f + t.plant.offset, t.walk.topSpeed * kStep);
                 const arena::StateClock clock =
                     timeStates(*him, {&him->strike, &him->strikeRecover}, 10.0);
                 EXPECT_NEAR(clock.stay(him->strike), t.plant.strikeTime, 2.5 * kStep);
                 EXPECT_NEAR(clock.stay(him->strikeRecover), t.plant.recoverTime, 2.5 * kStep);
                 ASSERT_NE(him->spear, nullptr);
                 // The spear he plants carries his record.
                 EXPECT_EQ(him->spear->tuning().plantedSpear.strikeTime, t.plantedSpear.strikeTime);
             }
             // Beside the spear in the middle, not at a wall.
             EXPECT_LE(std::fabs(t.plant.offset), 96.0f);
         }},
        {"plantedSpear.strikeTime, plantedSpear.electrifyTime, plantedSpear.chargeTime, "
         "plantedSpear.cooldownTime, plantedSpear.ballSpeed: "
         "the planted spear's balls, both ways",
         true,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             HopliteSpear* spear = play->spawn<HopliteSpear>(Facing::Left, 160.0f, 96.0f, 480.0f,
                                                             kFloor, 320.0f, kFloor, t);
             arena::StateClock clock = arena::clockFrom(spear->currentState);
             // Entering the cooldown is the moment the pair is released, so the loop stops there
             // with the balls newly made.
             while (spear->currentState != &spear->cooldown && clock.time < 20.0) {
                 step();
                 clock.tick(spear->currentState);
             }
             EXPECT_NEAR(clock.stay(spear->strike), t.plantedSpear.strikeTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(spear->electrify), t.plantedSpear.electrifyTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(spear->charge), t.plantedSpear.chargeTime, 2.5 * kStep);
             // The pair: one each way at the ball's speed.
             std::vector<BallLightning*> balls = live<BallLightning>();
             ASSERT_EQ(balls.size(), 2u);
             const float x0 = balls[0]->x, x1 = balls[1]->x;
             step();
             // The extra step taken to measure the balls is part of the cooldown. Left out of the
             // clock, it would make that stay a step too short.
             clock.tick(spear->currentState);
             EXPECT_NEAR(balls[0]->x - x0, -t.plantedSpear.ballSpeed * static_cast<float>(kStep),
                         1e-3f);
             EXPECT_NEAR(balls[1]->x - x1, t.plantedSpear.ballSpeed * static_cast<float>(kStep),
                         1e-3f);
             while (spear->currentState == &spear->cooldown && clock.time < 20.0) {
                 step();
                 clock.tick(spear->currentState);
             }
             EXPECT_NEAR(clock.stay(spear->cooldown), t.plantedSpear.cooldownTime, 2.5 * kStep);
             // One the hero can jump as it comes: it takes over a second to cross the half.
             EXPECT_LE(t.plantedSpear.ballSpeed, 160.0f);
             (void)boss;
         }},
        {"swordWalk.topSpeed, swordWalk.wallGap, walk.acceleration, swordWalk.time: the sword "
         "walk, to "
         "either wall",
         true,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             // Given by hand, since he comes here from the spear walk without having planted
             // anything.
             boss.weapon = HopliteWeaponSword;
             for (const bool toLeft : {true, false}) {
                 SCOPED_TRACE(toLeft ? "to the left wall" : "to the right wall");
                 // He starts 4 px from the place where he turns, so that he gets there from a
                 // stand well before his walk is over.
                 boss.x = toLeft ? 160.0f + t.swordWalk.wallGap + 4.0f
                                 : 480.0f - t.swordWalk.wallGap - 4.0f;
                 boss.facing = toLeft ? Facing::Left : Facing::Right;
                 boss.setState(&boss.swordWalk);
                 EXPECT_FLOAT_EQ(boss.accelerationX,
                                 toLeft ? -t.walk.acceleration : t.walk.acceleration);
                 bool turned = false;
                 float fastest = 0.0f;
                 // Ends two steps before the walk's time is up. A turn found later could come from
                 // the throw that follows and not from the wall.
                 for (int i = 0; i < steps(t.swordWalk.time) - 2 && !turned; ++i) {
                     step();
                     fastest = std::max(fastest, std::fabs(boss.velocityX));
                     turned = boss.facing != (toLeft ? Facing::Left : Facing::Right);
                 }
                 ASSERT_TRUE(turned);
                 EXPECT_FLOAT_EQ(boss.x, toLeft ? 160.0f + t.swordWalk.wallGap
                                                : 480.0f - t.swordWalk.wallGap);
                 EXPECT_FLOAT_EQ(boss.accelerationX,
                                 toLeft ? t.walk.acceleration : -t.walk.acceleration);
                 EXPECT_LE(fastest, t.swordWalk.topSpeed);
                 // Walking on from the wall he gathers up to his top speed with the sword.
                 boss.x = 320.0f;
                 boss.setState(&boss.swordWalk);
                 // Cleared by hand because he is in the sword walk already and part of its time
                 // has gone.
                 boss.stateTime = 0.0; // a fresh walk
                 const arena::StateClock clock = timeStates(boss, {&boss.swordWalk}, 10.0);
                 EXPECT_NEAR(clock.stay(boss.swordWalk), t.swordWalk.time, 2.5 * kStep);
                 EXPECT_EQ(boss.currentState, &boss.swordThrow);
             }
             // Walking from the middle a whole walk's time reaches the top speed.
             boss.x = 320.0f;
             boss.velocityX = 0.0f;
             boss.facing = Facing::Right;
             boss.setState(&boss.swordWalk);
             float fastest = 0.0f;
             // From a stand, the top speed divided by the acceleration is the time needed: 47 / 52
             // is about 0.9 s, with two steps to spare. That has to fit within the walk's own
             // time, or the throw would begin first.
             for (int i = 0; i < steps(t.swordWalk.topSpeed / t.walk.acceleration) + 2; ++i) {
                 step();
                 fastest = std::max(fastest, std::fabs(boss.velocityX));
             }
             EXPECT_FLOAT_EQ(fastest, t.swordWalk.topSpeed);
         }},
        {"swordThrow.swords, swordThrow.speed, swordThrow.fanStep, swordThrow.fanJitter, "
         "swordThrow.speedY, "
         "swordThrow.speedSpreadY, swordThrow.time, swordThrow.recoverTime: the sword volley, "
         "facing either "
         "way",
         true,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             boss.weapon = HopliteWeaponSword;
             for (const bool left : {true, false}) {
                 SCOPED_TRACE(left ? "facing left" : "facing right");
                 // The swords of the first side are removed so that the count for the second holds
                 // its own volley alone.
                 for (HopliteSword* old : live<HopliteSword>())
                     bosskit::remove(*old);
                 boss.x = 320.0f;
                 boss.facing = left ? Facing::Left : Facing::Right;
                 boss.setState(&boss.swordThrow);
                 const arena::StateClock clock = timeStates(boss, {&boss.swordThrow}, 5.0);
                 EXPECT_NEAR(clock.stay(boss.swordThrow), t.swordThrow.time, 2.5 * kStep);
                 const std::vector<HopliteSword*> swords = live<HopliteSword>();
                 ASSERT_EQ(swords.size(), static_cast<std::size_t>(t.swordThrow.swords));
                 // From straight up each sword a step of the fan further toward his facing and
                 // up to the jitter on; a sword keeps the sideways share of its speed.
                 const float s = left ? -1.0f : 1.0f;
                 for (std::size_t i = 0; i < swords.size(); ++i) {
                     const float from =
                         qel::radians(s * static_cast<float>(i) * t.swordThrow.fanStep);
                     // The jitter is added in the same direction whichever way he faces, so facing
                     // left it takes away from the lean and the two bounds swap places. Sword 3
                     // with a step of 21, a jitter of 12 and a speed of 214 leans between -63 and
                     // -51 degrees, giving about -191 to -166; hence the min and max below.
                     const float to = from + qel::radians(t.swordThrow.fanJitter);
                     const float a = t.swordThrow.speed * std::sin(from);
                     const float b = t.swordThrow.speed * std::sin(to);
                     EXPECT_GE(swords[i]->velocityX, std::min(a, b) - 1e-3f) << "sword " << i;
                     EXPECT_LE(swords[i]->velocityX, std::max(a, b) + 1e-3f) << "sword " << i;
                     // Thrown up, less a share of the spread (a step of its fall since).
                     EXPECT_GE(swords[i]->velocityY, -t.swordThrow.speedY - 1e-3f) << "sword " << i;
                     // The least upward speed is speedY less the whole spread, to which one step
                     // of gravity is added because the sword may already have moved once.
                     EXPECT_LE(swords[i]->velocityY,
                               -t.swordThrow.speedY + t.swordThrow.speedSpreadY +
                                   t.thrownSword.gravity * static_cast<float>(kStep) + 1e-3f)
                         << "sword " << i;
                 }
                 const arena::StateClock after = timeStates(boss, {&boss.throwRecover}, 5.0);
                 EXPECT_NEAR(after.stay(boss.throwRecover), t.swordThrow.recoverTime, 2.5 * kStep);
             }
         }},
        {"thrownSword.gravity, thrownSword.hoverTime, thrownSword.stuckTime, "
         "thrownSword.sinkTime: the flight of a sword he throws",
         true,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             boss.weapon = HopliteWeaponSword;
             boss.x = 320.0f;
             boss.setState(&boss.swordThrow);
             timeStates(boss, {&boss.swordThrow}, 5.0);
             // Switching the boss off leaves the rest of the scene running, so the one sword can
             // be followed to its end.
             boss.active = false; // no more volleys
             const std::vector<HopliteSword*> swords = live<HopliteSword>();
             ASSERT_FALSE(swords.empty());
             HopliteSword* sword = swords.front();
             const float v0 = sword->velocityY;
             step();
             ASSERT_EQ(sword->currentState, &sword->fly);
             // One step in flight changes the vertical speed by gravity times the step, and by
             // nothing else.
             EXPECT_NEAR(sword->velocityY - v0, t.thrownSword.gravity * static_cast<float>(kStep),
                         1e-3f);
             arena::StateClock clock = arena::clockFrom(sword->currentState);
             while (clock.time < 20.0) {
                 step();
                 // The scene is asked first, so the sword's own flag is read only while it is
                 // still there.
                 if (!inScene(sword) || sword->pendingRemoval)
                     break;
                 clock.tick(sword->currentState);
             }
             EXPECT_NEAR(clock.stay(sword->hover), t.thrownSword.hoverTime, 2.5 * kStep);
             EXPECT_NEAR(clock.stay(sword->stuck), t.thrownSword.stuckTime, 2.5 * kStep);
             // Sinking is the sword's last state, so no later state closes the stay; its time is
             // taken from its start to the end of the loop.
             EXPECT_NEAR(clock.since(sword->sink), t.thrownSword.sinkTime, 1.5 * kStep);
         }},
        {"maxHitPoints, plant.hitPoints, death.time: the blows of the fight, to the open arena",
         true,
         [&](Hoplite& boss) {
             const HopliteTuning& t = boss.tuning();
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints);
             // All these blows fall in one go, past the threshold for planting the spear. The test
             // needs the count of points and not the moves that would follow.
             hitTimes(boss, t.maxHitPoints - 1);
             EXPECT_EQ(boss.hitPoints, 1);
             hitTimes(boss, 1);
             EXPECT_EQ(boss.currentState, &boss.dying);
             EXPECT_TRUE(play->arenaLocked);
             const arena::StateClock clock = timeStates(boss, {&boss.dying}, 10.0);
             EXPECT_NEAR(clock.stay(boss.dying), t.death.time, 2.5 * kStep);
             // Dead, he opens the arena.
             EXPECT_EQ(boss.currentState, &boss.dead);
             EXPECT_FALSE(play->arenaLocked);
             EXPECT_FALSE(boss.active);
             EXPECT_LE(t.maxHitPoints, 40);
         }},
    };
    for (const HopliteTuning& record : {HopliteTuning{}, distinctTuning()}) {
        // The two records are told apart by maxHitPoints alone, so the second one has to keep a
        // different value there.
        SCOPED_TRACE(record.maxHitPoints == HopliteTuning{}.maxHitPoints ? "the shipped record"
                                                                         : "the second record");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.members);
            clearActors();
            Hoplite* boss = nullptr;
            // An armed row begins in the spear walk. The others begin one step after the boss was
            // made, with the hero at the wake spot, so he is in the lock state and the entrance is
            // still to come.
            if (row.armed) {
                boss = armedBoss(200.0f, record);
            } else {
                // The hero outlives clearActors(), so he is made at most once and then only put
                // back in place for each row.
                if (!play->player)
                    makeHero(wakeX(record), kFloor);
                hero()->x = wakeX(record);
                boss = makeBoss(record);
                step();
            }
            row.check(*boss);
        }
    }
    std::vector<std::string> labels;
    for (const Row& row : rows)
        labels.emplace_back(row.members);
    // Fails when a listed member appears in no row's label. A member added to the record therefore
    // needs an entry in listMembers() and a row here that names it and should test it.
    recordcheck::expectRowsNameEveryMember<HopliteTuning>(listMembers, labels);
}

} // namespace
