/*
 * Drives the Hades boss through a simulated arena and compares her moves, hits, shots and death
 * with the values of her HadesTuning record. The single tests place hero and boss by hand, step
 * the world and wait for her currentState pointer to reach a given state. The parameterised suite
 * plays her moves under two records, the default one and one with distinct values, and gathers
 * measured and expected numbers as rows that are compared at the end. listMembers feeds the second
 * record, the check of that record and the check of the row labels, so the three stay in step only
 * through it.
 */
#include "bosses/hades.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/record_refusal.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

using arena::kFloor;
constexpr float Pi = std::numbers::pi_v<float>;
// Waits for a state are bounded by the time that leads to it and this much more.
constexpr double kSlack = 0.3;

// Arena from x 64 to 576 (centre 320), floating height 64, floor line 208.
class HadesTest : public arena::BossArenaTest {
protected:
    // The rectangle is left, top, width and height: 64 + 512 puts the right wall at 576 and 64 +
    // 144 the floor line at 208. No step has run on return, so she still hovers and can't be hit.
    Hades* makeBoss() { return spawnFromMap<Hades>("Hades", 64, 64, 512, 144); }

    // A boss that has locked the arena and glides, the hero at hx on the floor.
    Hades* gliding(float hx) {
        // hx has to lie above 80 and below 576, since the single step must already lock the arena.
        // The checks here are EXPECTs because an ASSERT can't be used in a function that returns a
        // value; after a failed wait the caller still gets the boss, in whatever state she
        // reached.
        makeHero(hx, kFloor);
        Hades* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState, &boss->lockArena);
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->glide; },
                             boss->tuning().lockArenaTime + kSlack));
        return boss;
    }

    // A hit that counts costs her one hit point: the tests below count hits against maxHitPoints
    // on that footing.
    HurtResult hit(Hades& boss) { return boss.hurt(boss.sprite, box(), 2, boss.x, boss.y); }
    // Hits spaced so that each one counts.
    void hitTimes(Hades& boss, int count) {
        // The timer is cleared before each hit, not after, so the last one leaves it running. A
        // caller that wants a further hit to count has to clear it again.
        for (int i = 0; i < count; ++i) {
            boss.hurtTimer = 0.0;
            hit(boss);
        }
    }
};

// Nothing is stepped here, so these are the values the factory itself leaves. The hit is ignored
// although no earlier hit has started the hurt timer, because she can't be hit before the arena
// locks.
TEST_F(HadesTest, FactoryBuildsHerFloatingVisibleAndUnhittableAtTheArenaCentre) {
    Hades* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_FLOAT_EQ(boss->y, 64.0f);
    EXPECT_EQ(boss->currentState, &boss->hover);
    EXPECT_EQ(boss->sprite->name, "Hades/Left/Idle");
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, boss->tuning().maxHitPoints);
}

// Both x limits are strict: 80 and 576 stay open, 81 and 575 lock. In y the top edge 64 is outside
// while the floor line itself is inside, and one pixel below it is outside again.
TEST_F(HadesTest, LocksTheArenaWhenTheHeroIsInside) {
    struct Case {
        float hx, hy;
        bool locks;
    } cases[] = {
        {80.0f, kFloor, false}, // x > left + 16
        {81.0f, kFloor, true},  {575.0f, kFloor, true},         {576.0f, kFloor, false},
        {300.0f, 64.0f, false}, {300.0f, kFloor + 1.0f, false},
    };
    // The fourth case expects an open arena straight after two that locked it, so the lock must
    // not carry over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        clearActors();
        // The hero is made once and then moved, so makeHero runs only while the scene has no
        // player.
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        Hades* boss = makeBoss();
        step();
        EXPECT_EQ(play->arenaLocked, c.locks);
        EXPECT_EQ(boss->hittable, c.locks);
    }
}

// One full round from the glide to the next glide. The hero at 150 stands left of the centre at
// 320, which fixes the directions checked below: she passes him going left, turns right to shoot
// and comes back on the right.
TEST_F(HadesTest, GlidesPastTheHeroThenFiresARingAndReappearsAwayFromTheHero) {
    Hades* boss = gliding(150.0f);
    const HadesTuning& tn = boss->tuning();
    // The glide settles over glideEaseTime; she passes the hero well within a few of them.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->drift; },
                         4.0 * tn.glideEaseTime + kSlack))
        << "glideStiffness, glideEaseTime";
    EXPECT_LT(boss->x, 150.0f); // she has passed the hero, moving left
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->volley; }, tn.driftTime + kSlack));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_EQ(boss->sprite->name, "Hades/Right/Attack");
    // Read as the volley begins, while the bullets are looked at once it has ended. The aim and
    // the starting x worked out from these values hold only if she stays put in between.
    const float bx = boss->x, by = boss->y;
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->vanish; }, tn.volleyTime + kSlack));

    const auto bullets = live<HadesBullet>();
    const int shots = boss->tuning().volleyShots;
    ASSERT_EQ(bullets.size(), static_cast<std::size_t>(shots));
    // The aim point is 16 above the floor line. With her at y 64 that is 192 - 64 = 128 down; from
    // an x of 130 it would be 20 across, an angle of about 1.42, nearly straight down.
    const float aim = std::atan2((kFloor - 16.0f) - by, 150.0f - bx);
    for (std::size_t i = 0; i < bullets.size(); ++i) {
        // Spread evenly round the circle from the aim.
        const float even = static_cast<float>(i) * 2.0f * Pi / static_cast<float>(shots);
        // The remainder folds the difference into -Pi to Pi, so angles a full turn apart count as
        // equal. With 4 shots, bullet 3 is due at aim + 3 Pi / 2; stored as aim - Pi / 2 it
        // differs by -2 Pi, which folds to 0. The index must follow the order of firing.
        float turn = std::remainder(bullets[i]->angle - aim - even, 2.0f * Pi);
        EXPECT_NEAR(turn, 0.0f, 1e-4f) << i;
        EXPECT_NEAR(bullets[i]->x, bx + 14.0f, 0.01f);
    }

    // The hero left of the centre: she comes back right of it.
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->glide; }, tn.vanishTime + kSlack))
        << "vanishTime";
    EXPECT_FLOAT_EQ(boss->x, 320.0f + boss->tuning().returnDistance);
    EXPECT_FLOAT_EQ(boss->y, 64.0f);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(boss->sprite->name, "Hades/Left/FadeIn");
}

// The tie belongs to the right half: only a hero x below 320 brings her back on the right. Setting
// vanish by hand skips the drift and the volley, which have no part in the choice.
TEST_F(HadesTest, HeroExactlyAtTheCentreSeesHerReturnLeftOfIt) {
    Hades* boss = gliding(320.0f);
    boss->setState(&boss->vanish);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->glide; },
                         boss->tuning().vanishTime + kSlack))
        << "vanishTime";
    EXPECT_FLOAT_EQ(boss->x, 320.0f - boss->tuning().returnDistance);
    EXPECT_EQ(boss->facing, Facing::Right);
}

TEST_F(HadesTest, DriftLooksLeftWhenTheHeroIsExactlyAtHerX) {
    Hades* boss = gliding(320.0f);
    // Starting from Right makes the check tell something: Left can then only come from the step,
    // not from an earlier look.
    boss->look = Facing::Right;
    boss->x = play->player->x;
    boss->setState(&boss->drift);
    step();
    EXPECT_EQ(boss->look, Facing::Left);
}

// The count works out as 1 + (maxHitPoints - 2) = maxHitPoints - 1 hits, which leaves one point
// for the killing hit. With 17 points that is 1 + 15 = 16 hits and 1 left.
TEST_F(HadesTest, HitsNeedTheHurtTimerRunOutAndTheLastKills) {
    Hades* boss = gliding(150.0f);
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, bosskit::kitTuning.woundShieldTime);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    hitTimes(*boss, boss->tuning().maxHitPoints - 2);
    EXPECT_EQ(boss->hitPoints, 1);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(hit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->falling);
    // With the timer cleared, only the falling state can be what turns this hit away.
    boss->hurtTimer = 0.0;
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
}

// What the nozzles do depends on her hit points: smoke in a band of them, flames from flameHitsMax
// down. They work while she has vanished, so the test can hold her in that state.
TEST_F(HadesTest, NozzlesSmokeFirstThenSprayMirroredFlames) {
    Hades* boss = gliding(150.0f);
    boss->setState(&boss->vanish); // out of the way while the nozzles are watched
    const HadesTuning& tn = boss->tuning();
    boss->hitPoints = tn.smokeHitsMax;
    // Counted beforehand because the scene may already hold particles; only growth shows the
    // smoke.
    const std::size_t before = play->particles.particles.size();
    run(0.5);
    EXPECT_GT(play->particles.particles.size(), before); // smoke puffs
    EXPECT_TRUE(live<HadesFlame>().empty());
    // Smoking leaves the jet's angle at a quarter turn. As y grows downwards, that is straight
    // down, where the first flames are expected to start.
    EXPECT_DOUBLE_EQ(boss->flameAngle, std::numbers::pi / 2.0);

    boss->hitPoints = tn.flameHitsMax;
    // Clearing the timer makes the wait below start here instead of partway through a smoke
    // interval.
    boss->effectTimer = 0.0;
    // The first pair leaves once flameInterval has passed.
    ASSERT_TRUE(runUntil([&] { return !live<HadesFlame>().empty(); }, tn.flameInterval + 0.05));
    const auto flames = live<HadesFlame>();
    ASSERT_EQ(flames.size(), 2u);
    EXPECT_FLOAT_EQ(flames[0]->x, 64.0f + tn.nozzleGap);
    EXPECT_FLOAT_EQ(flames[1]->x, 576.0f - tn.nozzleGap);
    EXPECT_NEAR(flames[0]->angle, Pi / 2.0f, 0.05f); // straight down at first
    // Mirror images across the vertical have angles that add up to Pi: if the left flame leaves at
    // Pi / 2 + 0.04, the right one leaves at Pi / 2 - 0.04.
    EXPECT_NEAR(flames[0]->angle + flames[1]->angle, Pi, 1e-5f);
    EXPECT_GE(flames[0]->spin, 0.0f);
    EXPECT_LE(flames[0]->spin, 1.0f);
    EXPECT_NE(flames[0]->spin, flames[1]->spin);
}

// Killing her has two stages: her shots go and the dying sprite shows at once, but the arena stays
// locked through the fall and the time on the floor, and opens only when the finished state is
// reached.
TEST_F(HadesTest, DeathClearsHerShotsFallsBurstsAndOpensTheArena) {
    Hades* boss = gliding(150.0f);
    // Two points put her low enough for the flames to run, and let the two spaced hits below kill
    // her.
    boss->hitPoints = 2;
    boss->setState(&boss->vanish);
    run(0.2);
    ASSERT_FALSE(live<HadesFlame>().empty());
    // A bullet placed by hand makes sure there is one to clear, whatever she has fired herself.
    play->spawn<HadesBullet>(200.0f, 100.0f, 0.0f, 200.0f);
    hitTimes(*boss, 2);
    EXPECT_TRUE(live<HadesFlame>().empty());
    EXPECT_TRUE(live<HadesBullet>().empty());
    EXPECT_EQ(boss->sprite->name, "Hades/Left/Dying");

    const HadesTuning& tn = boss->tuning();
    // The fall from her height to the floor, with its hop up first, takes under two seconds.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->grounded; }, 3.0))
        << "fallHopSpeed, fallGravity";
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->sprite->depth, 38);
    EXPECT_TRUE(live<HadesFlame>().empty()); // the nozzles have stopped
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->finished; }, tn.groundedTime + 1.0))
        << "groundedTime, groundBounce";
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_FALSE(boss->active);
    EXPECT_TRUE(play->player->inState(Player::Idle));
}

// A negative speed along an unchanged angle is what turns the bullet back; the angle stays 0 while
// it moves left.
TEST_F(HadesTest, BulletSlowsTurnsBackAndLeavesOnlyOutsideTheCameraArea) {
    HadesBullet* bullet = play->spawn<HadesBullet>(320.0f, 100.0f, 0.0f, 200.0f);
    const HadesTuning& tn = bullet->tuning();
    // The speed has to fall from 200 through zero to -bulletBackSpeed, hence the sum. With a back
    // speed of 43 and a brake of 285 that takes 243 / 285, about 0.85 seconds.
    run((200.0 + tn.bulletBackSpeed) / tn.bulletBrake + kSlack);
    // Stopped, creeping back since.
    EXPECT_FLOAT_EQ(bullet->speed, -bullet->tuning().bulletBackSpeed);
    const float xAfter = bullet->sprite->x;
    EXPECT_GT(xAfter, 320.0f);
    run(1.0);
    EXPECT_LT(bullet->sprite->x, xAfter);
    ASSERT_TRUE(inScene(bullet)); // well inside the camera area
    // Moving the camera saves waiting for the bullet to creep out. The limit becomes 400 - 32 =
    // 368, and the bullet has to be left of that for the next step to remove it.
    map().cameraLeft = 400.0f;    // the area moves on: it is now more than 32 px outside
    step();
    EXPECT_FALSE(inScene(bullet));
}

TEST_F(HadesTest, FlameDiesWithItsAnimationInsideTheView) {
    HadesFlame* flame = play->spawn<HadesFlame>(320.0f, 100.0f, Pi / 2.0f, 220.0f, 0.5f);
    EXPECT_FLOAT_EQ(flame->sprite->rotation, 0.5f);
    step();
    // The drag is a factor applied once a step, not a rate per second: at 0.94 a speed of 220
    // would be 206.8 after one step.
    EXPECT_NEAR(flame->speed, 220.0f * flame->tuning().flameDrag, 0.01f);
    ASSERT_TRUE(runUntil([&] { return !inScene(flame); }, 2.0));
}

// A record where no two members of a kind share a value, each a little off the shipped one and
// the orderings kept: a member read in the place of another then shows in the move that reads it.
void listMembers(recordcheck::MemberList<HadesTuning>& m) {
    // Each call ties a name to a member and to its value in the second record. The names have to
    // match the ones used in the row labels of SignatureMovesFollowTheRecord, because both go into
    // the same check there.
    HadesTuning& t = m.record;
    m("lockArenaTime", t.lockArenaTime, 1.07);
    m("driftTime", t.driftTime, 1.13);
    m("groundedTime", t.groundedTime, 1.5);
    m("volleyTime", t.volleyTime, 0.86);
    m("vanishTime", t.vanishTime, 3.8);
    m("maxHitPoints", t.maxHitPoints, 17);
    m("wakeGap", t.wakeGap, 18.0f);
    m("volleyShots", t.volleyShots, 7);
    m("volleySpeed", t.volleySpeed, 190.0f);
    m("flameSpeed", t.flameSpeed, 230.0f);
    m("glideStiffness", t.glideStiffness, 2.1f);
    m("glideEaseTime", t.glideEaseTime, 0.76f);
    m("driftBrake", t.driftBrake, 52.0f);
    m("driftMinKeep", t.driftMinKeep, 0.82f);
    m("returnDistance", t.returnDistance, 118.0f);
    m("halfWidth", t.halfWidth, 15.0f);
    m("wallBounce", t.wallBounce, 0.77f);
    // Negative is upwards here, as y grows towards the floor. The two bounce factors below are
    // negative for the same reason: a landing at 580 times -0.27 sends her up at 156.6.
    m("fallHopSpeed", t.fallHopSpeed, -33.0f);
    m("fallGravity", t.fallGravity, 320.0f);
    m("maxFallSpeed", t.maxFallSpeed, 580.0f);
    m("firstBounce", t.firstBounce, -0.27f);
    m("groundBounce", t.groundBounce, -0.45f);
    m("fallLongest", t.fallLongest, 2.8);
    // The bands meet without overlapping: 10 to 12 points smoke, 9 and fewer throw flames, 13 and
    // more do neither.
    m("smokeHitsMin", t.smokeHitsMin, 10);
    m("smokeHitsMax", t.smokeHitsMax, 12);
    m("flameHitsMax", t.flameHitsMax, 9);
    m("flameInterval", t.flameInterval, 0.055);
    m("flameSweepSpeed", t.flameSweepSpeed, 0.7);
    m("bulletBrake", t.bulletBrake, 285.0);
    m("bulletBackSpeed", t.bulletBackSpeed, 43.0f);
    m("bulletTopSpeed", t.bulletTopSpeed, 210.0f);
    m("flameDrag", t.flameDrag, 0.94f);
    m("nozzleGap", t.nozzleGap, 76.0f);
    m("nozzleHeight", t.nozzleHeight, 38.0f);
}

HadesTuning distinctTuning() {
    return recordcheck::secondRecord<HadesTuning>(listMembers);
}

TEST_F(HadesTest, TheSecondRecordTellsItsMembersApartAndKeepsTheOrderings) {
    const HadesTuning t = distinctTuning();
    // The second record must satisfy the same orderings as the default one, or the suite below
    // would measure a boss that the rules refuse.
    recordcheck::expectOrdered(t, [](const HadesTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<HadesTuning>(listMembers, 5.0 * arena::kStep);
}

// Beaten, she lands and the arena opens within her record's times, fallLongest then groundedTime,
// however weak the pull or the cap of her fall that the orderings accept; a glide that would swing
// wider each step is refused.
TEST_F(HadesTest, HerDeathOpensTheArenaWithinHerRecordsTimesAtTheEndsOfTheOrderings) {
    struct End {
        const char* what;
        float fallGravity, maxFallSpeed, fallHopSpeed;
    };
    const HadesTuning shipped;
    // None of the changed falls would end in useful time by itself. From 64 to the floor line are
    // 144 px: a pull of 1e-3 needs over 500 seconds and a cap of 1e-3 needs 144000. In the last
    // row, a hop of -580 under a pull of 1 would rise for 580 seconds. The fall must therefore be
    // cut off by fallLongest.
    const End ends[] = {
        {"the shipped fall", shipped.fallGravity, shipped.maxFallSpeed, shipped.fallHopSpeed},
        {"fallGravity 1e-3: she hangs in the air", 1e-3f, shipped.maxFallSpeed,
         shipped.fallHopSpeed},
        {"maxFallSpeed 1e-3: she drifts down", shipped.fallGravity, 1e-3f, shipped.fallHopSpeed},
        {"a hop up at the cap, under a weak pull", 1.0f, shipped.maxFallSpeed,
         -shipped.maxFallSpeed},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.what);
        HadesTuning tn;
        tn.fallGravity = end.fallGravity;
        tn.maxFallSpeed = end.maxFallSpeed;
        tn.fallHopSpeed = end.fallHopSpeed;
        recordcheck::expectOrdered(tn, [](const HadesTuning& r) { return ordered(r); });
        clearActors();
        makeHero(150.0f, kFloor);
        Hades* boss = spawnWithRecord<Hades>("Hades", 64, 64, 512, 144, tn);
        step();
        // Without a locked arena she couldn't be hit, and the open arena at the end would show
        // nothing.
        ASSERT_TRUE(play->arenaLocked);
        boss->hitPoints = 1;
        ASSERT_EQ(hit(*boss), HurtResult::Killed);
        // The clock starts on the killing hit, with her already falling, so its total covers the
        // fall and the time on the floor.
        arena::StateClock clock = arena::clockFrom(boss->currentState);
        // The bound of 1200 steps turns a state that never ends into a failure that names the
        // state, not a test that hangs.
        for (int i = 0; i < 60 * 20 && boss->currentState != &boss->finished; ++i) {
            step();
            clock.tick(boss->currentState);
        }
        ASSERT_EQ(boss->currentState, &boss->finished) << "stuck in " << clock.current->name;
        // A timed state leaves on the step past its time, the step after the clock shows it.
        EXPECT_LE(clock.stay(boss->falling), tn.fallLongest + 2.5 * arena::kStep) << "fallLongest";
        // Even a fall cut short by its time limit has to finish on the floor line, not where she
        // hung.
        EXPECT_NEAR(boss->y, kFloor, 0.5f) << "on the floor line";
        EXPECT_LE(clock.time, tn.fallLongest + tn.groundedTime + 5.0 * arena::kStep);
        EXPECT_FALSE(play->arenaLocked);
    }
    const auto refused = [](const HadesTuning& r) {
        return recordcheck::refusal(r, [](const HadesTuning& o) { return ordered(o); });
    };
    // The pull adds a share step / glideEaseTime of the missing speed. At 60 steps a second 0.008
    // gives a share of 2.08, so each step overshoots by more than the error it corrects, and 0
    // would divide by zero. A stiffness of 20000 with an ease time of 0.76 moves her about 73 px
    // in one step when she is 10 px away. Zero stiffness leaves no pull at all.
    for (const auto& [easeTime, stiffness] :
         {std::pair{0.008f, shipped.glideStiffness}, std::pair{0.0f, shipped.glideStiffness},
          std::pair{shipped.glideEaseTime, 20000.0f}, std::pair{shipped.glideEaseTime, 0.0f}}) {
        HadesTuning tn;
        tn.glideEaseTime = easeTime;
        tn.glideStiffness = stiffness;
        EXPECT_EQ(refused(tn), "her glide's pull settles at the world's step, never swinging wider")
            << "glideEaseTime " << easeTime << ", glideStiffness " << stiffness;
    }
    HadesTuning tn;
    // Zero is the limit itself: the pull of 1e-3 above is still accepted.
    tn.fallGravity = 0.0f;
    EXPECT_EQ(refused(tn), "beaten, she comes down");
}

// Runs a test once for each named record. The parameter is a name and not the record, so the
// instances stay readable and the record is built afresh when asked for.
class HadesMoves : public HadesTest, public ::testing::WithParamInterface<const char*> {
protected:
    HadesTuning record() const {
        // The comparison goes through std::string because two const char* would compare by
        // address. A name other than "shipped" selects the second record, so a misspelt one
        // doesn't fail.
        return std::string(GetParam()) == "shipped" ? HadesTuning{} : distinctTuning();
    }
    // This overload hides the one without arguments, so a test of this class can't spawn the
    // default boss by leaving out the record. The inherited gliding still calls the base version
    // and gives a boss with the default record.
    Hades* makeBoss(const HadesTuning& tn) {
        return spawnWithRecord<Hades>("Hades", 64, 64, 512, 144, tn);
    }
};

// Her signature moves against her record, each row named by the members that shape it: a round
// is run and timed with the hero on each side of the centre; then her walls, her nozzles, her
// bullets and her fall.
TEST_P(HadesMoves, SignatureMovesFollowTheRecord) {
    const HadesTuning tn = record();
    // One comparison: the label must contain the names of the members it covers, since the labels
    // are searched for them at the end. Yes or no results are stored as 1 and 0 with no tolerance.
    struct Row {
        std::string members;
        double measured, expected, tolerance;
    };
    std::vector<Row> rows;
    // A state's start and end are both seen only at whole steps, so a measured stay may be off by
    // a step at each end.
    const double step2 = 2.0 * arena::kStep;
    // The offset doubles as the expected result: at exactly wakeGap inside the wall she must not
    // lock (0), one pixel further she must (1). With wakeGap 18 the two positions are 82 and 83.
    for (const float in : {0.0f, 1.0f}) {
        clearActors();
        Player* hero = play->player ? play->player : makeHero(300.0f, kFloor);
        hero->x = 64.0f + tn.wakeGap + in;
        hero->y = kFloor;
        Hades* boss = makeBoss(tn);
        step();
        rows.push_back({"wakeGap: the fight starts this far in",
                        boss->currentState == &boss->lockArena ? 1.0 : 0.0, in, 0.0});
        rows.push_back({"maxHitPoints: her hits", static_cast<double>(boss->hitPoints),
                        static_cast<double>(tn.maxHitPoints), 0.0});
    }
    // The two places mirror each other, 170 px either side of the centre, so the same checks serve
    // both with only the sign of side changed. With returnDistance 118 she comes back at 438 or at
    // 202.
    for (const float heroX : {150.0f, 490.0f}) {
        const float side = heroX < 320.0f ? 1.0f : -1.0f; // the side she comes back on
        const std::string where = side > 0 ? " (hero left)" : " (hero right)";
        clearActors();
        play->player->x = heroX;
        Hades* boss = makeBoss(tn);
        arena::StateClock clock(boss->currentState);
        std::size_t ring = 0;
        float ringSpeed = 0.0f;
        // A bullet of the ring, watched for a step after it is counted.
        HadesBullet* watched = nullptr;
        float ringBrake = -1.0f;
        // Zero means she hasn't returned yet and keeps the loop going; a real return lies beside
        // the centre at 320, far from 0.
        float returnX = 0.0f;
        bool glideSeen = false;
        bool driftSeen = false;
        for (int i = 0; i < 60 * 20 && returnX == 0.0f; ++i) {
            // Taken before the step because the formulas below work out the new velocity from the
            // old velocity and position.
            const float vx = boss->velocityX;
            const float wasX = boss->x;
            step();
            const bool changed = clock.tick(boss->currentState);
            if (!changed && boss->currentState == &boss->glide && !glideSeen &&
                clock.since(boss->glide) > 0.2) {
                glideSeen = true;
                const auto f = static_cast<float>(arena::kStep);
                // Repeats one step of the glide: the wanted speed is the distance times the
                // stiffness, and the velocity closes part of the gap to it. At rest 170 px right
                // of the hero, with 2.1 and 0.76, she wants -357 and gains about -7.8 in a
                // sixtieth of a second.
                const float pull =
                    vx + ((heroX - wasX) * tn.glideStiffness - vx) / tn.glideEaseTime * f;
                rows.push_back({"glideStiffness, glideEaseTime: the glide's pull" + where,
                                boss->velocityX, pull, 1e-3 + 1e-4 * std::fabs(pull)});
            }
            // Near zero speed any braking factor would fit within the tolerance, so the check
            // waits for a step that starts faster than 1.
            if (!changed && boss->currentState == &boss->drift && !driftSeen &&
                std::fabs(vx) > 1.0f) {
                driftSeen = true;
                const auto f = static_cast<float>(arena::kStep);
                // The product is the share of speed kept, so a larger driftBrake slows her less.
                // At 60 steps a second 52 keeps 0.867, and 100 becomes 86.7. driftMinKeep takes
                // over when the product drops below it, for 0.82 at a driftBrake under 49.2.
                rows.push_back({"driftBrake, driftMinKeep: the drift brakes" + where,
                                boss->velocityX,
                                vx * std::clamp(tn.driftBrake * f, tn.driftMinKeep, 1.0f),
                                1e-4 * std::fabs(vx)});
            }
            // This stands before the block that picks the bullet, so the comparison falls one step
            // after the count; behind it, the speed would be compared with itself. The pointer is
            // looked up among the live bullets before it is read, as the bullet may be gone. If it
            // is, ringBrake keeps -1 and its row fails.
            if (watched) {
                const auto bullets = live<HadesBullet>();
                if (std::find(bullets.begin(), bullets.end(), watched) != bullets.end())
                    ringBrake = ringSpeed - watched->speed;
                watched = nullptr;
            }
            if (!changed)
                continue;
            if (boss->currentState == &boss->vanish) {
                const auto bullets = live<HadesBullet>();
                ring = bullets.size();
                if (!bullets.empty()) {
                    watched = bullets.front();
                    ringSpeed = watched->speed;
                }
            }
            // By the step that leaves vanish she has already been moved to her new place, so x can
            // be read at once.
            if (clock.left == &boss->vanish)
                returnX = boss->x;
        }
        EXPECT_TRUE(glideSeen && driftSeen);
        const auto stay = [&](const State& state) { return clock.stay(state); };
        // The ring's bullets have braked for at most one step when they are counted.
        const double braked = tn.bulletBrake * arena::kStep;
        rows.push_back({"lockArenaTime: the doors shut before she glides" + where,
                        stay(boss->lockArena), tn.lockArenaTime, step2});
        rows.push_back(
            {"driftTime: the drift past the hero" + where, stay(boss->drift), tn.driftTime, step2});
        rows.push_back({"volleyTime: the turn before the ring" + where, stay(boss->volley),
                        tn.volleyTime, step2});
        rows.push_back({"vanishTime: away before she fades in" + where, stay(boss->vanish),
                        tn.vanishTime, step2});
        rows.push_back({"volleyShots: the ring" + where, static_cast<double>(ring),
                        static_cast<double>(tn.volleyShots), 0.0});
        rows.push_back(
            {"volleySpeed: the ring's bullets leave" + where, ringSpeed, tn.volleySpeed, braked});
        rows.push_back({"bulletBrake: the ring's bullets brake on her record" + where, ringBrake,
                        tn.bulletBrake * arena::kStep, 1e-3});
        rows.push_back({"returnDistance: she comes back across the centre" + where, returnX,
                        320.0 + side * tn.returnDistance, 1e-3});
    }

    // The walls, both of them.
    for (const float side : {-1.0f, 1.0f}) {
        clearActors();
        play->player->x = 600.0f; // outside: she hangs there
        Hades* boss = makeBoss(tn);
        // She starts one pixel beyond the limit and moves outwards, so a single step has to both
        // put her back and turn her round. With halfWidth 15 the left limit is 79 and she starts
        // at 78.
        boss->x = side < 0 ? 64.0f + tn.halfWidth - 1.0f : 576.0f - tn.halfWidth + 1.0f;
        boss->velocityX = side * 60.0f;
        boss->setState(&boss->drift);
        boss->look = Facing::Left;
        step();
        const std::string members = side < 0 ? "halfWidth, wallBounce: the left wall"
                                             : "halfWidth, wallBounce: the right wall";
        rows.push_back(
            {members, boss->x, side < 0 ? 64.0 + tn.halfWidth : 576.0 - tn.halfWidth, 1e-3});
        const float kept =
            std::clamp(tn.driftBrake * static_cast<float>(arena::kStep), tn.driftMinKeep, 1.0f);
        // The bounce step brakes her as well, so both factors apply: 60 times 0.867 times 0.77
        // leaves about 40, pointing away from the wall.
        rows.push_back({members, boss->velocityX, -side * 60.0f * kept * tn.wallBounce, 1e-3});
    }

    // The nozzles: smoke in their band, then flames from both sides.
    {
        clearActors();
        play->player->x = 150.0f;
        Hades* boss = makeBoss(tn);
        boss->setState(&boss->vanish);
        // One value just above the band, then its two ends. The smoking value smokeHitsMax has to
        // come last: it leaves the jet's angle at a quarter turn, which the sweep worked out below
        // starts from.
        for (const int points : {tn.smokeHitsMax + 1, tn.smokeHitsMin, tn.smokeHitsMax}) {
            boss->hitPoints = points;
            // The angle serves as the sign of smoke: it is cleared here, and a step that smokes
            // sets it to a quarter turn.
            boss->flameAngle = 0.0;
            step();
            const bool smokes = points <= tn.smokeHitsMax && points >= tn.smokeHitsMin;
            rows.push_back(
                {"smokeHitsMin, smokeHitsMax: the nozzles smoke at " + std::to_string(points),
                 boss->flameAngle, smokes ? std::numbers::pi / 2.0 : 0.0, 1e-9});
        }
        boss->hitPoints = tn.flameHitsMax;
        boss->effectTimer = 0.0;
        double waited = 0.0;
        for (int i = 0; i < 60 && live<HadesFlame>().empty(); ++i) {
            step();
            waited += arena::kStep;
        }
        // The flames can appear only on a whole step, so up to one step late is right: an interval
        // of 0.055 is met on the fourth step, at about 0.067.
        rows.push_back({"flameHitsMax, flameInterval: the first flames", waited, tn.flameInterval,
                        arena::kStep});
        const auto flames = live<HadesFlame>();
        rows.push_back(
            {"flameHitsMax: a pair of flames", static_cast<double>(flames.size()), 2.0, 0.0});
        // The left nozzle's flame leaves first, the right one's is its mirror image.
        const double sweep = std::numbers::pi / 2.0 + tn.flameSweepSpeed * waited;
        // The size test guards the indexing: with some other number of flames the loop is skipped
        // and the row that counts the pair reports it.
        for (std::size_t k = 0; flames.size() == 2 && k < 2; ++k) {
            const bool left = k == 0;
            const std::string side = left ? ": the left nozzle" : ": the right nozzle";
            rows.push_back({"nozzleGap" + side, flames[k]->x,
                            left ? 64.0 + tn.nozzleGap : 576.0 - tn.nozzleGap, 1e-3});
            rows.push_back({"nozzleHeight" + side, flames[k]->y, kFloor - tn.nozzleHeight, 1e-3});
            // Out at its speed, and a step of its drag already taken.
            rows.push_back({"flameSpeed, flameDrag" + side, flames[k]->speed,
                            tn.flameSpeed * tn.flameDrag, 1e-3});
            rows.push_back({"flameSweepSpeed: the jet turns" + side, flames[k]->angle,
                            left ? sweep : std::numbers::pi - sweep, 1e-4});
        }
        // Her record is passed along so that the flame drags by the values under test and not by
        // the default ones.
        HadesFlame* flame =
            play->spawn<HadesFlame>(320.0f, 100.0f, Pi / 2.0f, tn.flameSpeed, 0.5f, boss->tuning());
        step();
        rows.push_back({"flameDrag", flame->speed, tn.flameSpeed * tn.flameDrag, 1e-3});
    }

    // A ring bullet slows to a stop and creeps back.
    {
        clearActors();
        // She is only here to lend her record to the bullet.
        Hades* boss = makeBoss(tn);
        HadesBullet* bullet =
            play->spawn<HadesBullet>(320.0f, 100.0f, 0.0f, tn.volleySpeed, boss->tuning());
        step();
        rows.push_back(
            {"bulletBrake", bullet->speed, tn.volleySpeed - tn.bulletBrake * arena::kStep, 1e-3});
        // The cap holds within the same step: 420 less one step's braking is still over 210, so
        // exactly bulletTopSpeed must come out.
        bullet->speed = 2.0f * tn.bulletTopSpeed;
        step();
        rows.push_back({"bulletTopSpeed", bullet->speed, tn.bulletTopSpeed, 0.0});
        // Long enough to brake from the top speed to the creep: 420 / 285 is about 1.47 seconds,
        // while 210 + 43 needs only 0.89.
        run(2.0 * tn.bulletTopSpeed / tn.bulletBrake);
        rows.push_back({"bulletBackSpeed", bullet->speed, -tn.bulletBackSpeed, 0.0});
    }

    // The fall when beaten: the hop, the fall, the bounces, the wait on the floor.
    {
        clearActors();
        play->player->x = 150.0f;
        Hades* boss = makeBoss(tn);
        // No step has run, so she would still ignore hits; setting hittable by hand lets the
        // killing hit through without locking the arena.
        boss->hittable = true;
        boss->hitPoints = 1;
        boss->hurt(boss->sprite, box(), 2, boss->x, boss->y);
        rows.push_back({"fallHopSpeed: the hop up", boss->velocityY, tn.fallHopSpeed, 0.0});
        arena::StateClock clock(boss->currentState);
        // Multiplied as floats and only then widened, so the expected gain is rounded as a float
        // velocity would be. A pull of 320 gives about 5.33 a step, and a hop of -33 becomes
        // -27.67.
        const auto g = static_cast<double>(tn.fallGravity * static_cast<float>(arena::kStep));
        // Steps once and returns the falling speed from before the step, with whether the state
        // changed. The speed after it is read from the boss.
        const auto fall = [&] {
            const double vy = boss->velocityY;
            step();
            const bool changed = clock.tick(boss->currentState);
            return std::pair{vy, changed};
        };
        const double before = fall().first;
        rows.push_back({"fallGravity", boss->velocityY, before + g, 1e-3});
        boss->velocityY = 2.0f * tn.maxFallSpeed;
        fall();
        rows.push_back({"maxFallSpeed: the fall's cap", boss->velocityY, tn.maxFallSpeed, 0.0});
        bool firstSeen = false;
        bool groundSeen = false;
        for (int i = 0; i < 60 * 10 && boss->currentState != &boss->finished; ++i) {
            const auto [vy, changed] = fall();
            // The speed at which she meets the floor never shows, because the same step already
            // turns it round. It is rebuilt from the speed before: 580 + 5.33 is capped to 580,
            // and a first bounce of -0.27 gives -156.6.
            const double landed = std::min(vy + g, static_cast<double>(tn.maxFallSpeed));
            // The first landing is known by the change to grounded and must be tested first, as
            // its velocity flips sign too. Later landings show only as a speed that was downwards
            // before the step and is upwards after it.
            if (changed && boss->currentState == &boss->grounded) {
                firstSeen = true;
                rows.push_back({"firstBounce: the first landing", boss->velocityY,
                                landed * tn.firstBounce, 1e-3});
            } else if (!groundSeen && boss->currentState == &boss->grounded && vy > 0.0 &&
                       boss->velocityY < 0.0f) {
                groundSeen = true;
                rows.push_back({"groundBounce: a later landing", boss->velocityY,
                                landed * tn.groundBounce, 1e-3});
            }
        }
        EXPECT_TRUE(firstSeen && groundSeen);
        rows.push_back({"groundedTime: on the floor before the arena opens",
                        clock.stay(boss->grounded), tn.groundedTime, step2});
    }

    // The death ends and opens the arena however she bounces and falls, to the ends of what her
    // orderings accept: a bounce that lands on every step or hardly dies down, a first bounce of
    // either end, a fall whose step at its cap is a whole tile.
    {
        // Changes a copy, so each end differs from the record under test only in the members named
        // and tn stays as it was for the rest.
        const auto with = [&tn](const auto& change) {
            HadesTuning r = tn;
            change(r);
            return r;
        };
        const std::pair<const char*, HadesTuning> ends[] = {
            {"groundBounce -0.4, landing on every step",
             with([](HadesTuning& r) { r.groundBounce = -0.4f; })},
            {"groundBounce -0.01", with([](HadesTuning& r) { r.groundBounce = -0.01f; })},
            {"groundBounce -0.99", with([](HadesTuning& r) { r.groundBounce = -0.99f; })},
            {"firstBounce -0.01", with([](HadesTuning& r) { r.firstBounce = -0.01f; })},
            {"firstBounce -0.99", with([](HadesTuning& r) { r.firstBounce = -0.99f; })},
            {"fallGravity 6000, maxFallSpeed 910", with([](HadesTuning& r) {
                 // At 60 steps a second this pull adds 100 a step, so the cap is reached from rest
                 // within ten steps, and at the cap she moves a little over 15 px a step.
                 r.fallGravity = 6000.0f;
                 r.maxFallSpeed = 910.0f;
             })},
        };
        for (const auto& [what, end] : ends) {
            const std::string label = std::string("groundedTime: with ") + what;
            recordcheck::expectOrdered(end, [](const HadesTuning& r) { return ordered(r); });
            clearActors();
            play->player->x = 150.0f;
            Hades* boss = makeBoss(end);
            // One step shuts the doors. The row below records it, because an open arena at the end
            // proves nothing unless it was locked before.
            step();
            rows.push_back({label + ", the doors shut", play->arenaLocked ? 1.0 : 0.0, 1.0, 0.0});
            boss->hitPoints = 1;
            boss->hurt(boss->sprite, box(), 2, boss->x, boss->y);
            arena::StateClock clock(boss->currentState);
            for (int i = 0; i < 60 * 10 && boss->currentState != &boss->finished; ++i) {
                step();
                clock.tick(boss->currentState);
            }
            // The stay must equal groundedTime at each of these ends: the bounces may neither
            // lengthen nor shorten it.
            rows.push_back({label + ", on the floor before the arena opens",
                            clock.stay(boss->grounded), end.groundedTime, step2});
            rows.push_back({label + ", the arena opens", play->arenaLocked ? 0.0 : 1.0, 1.0, 0.0});
        }
    }

    // Comparing only here lets a single run report all the rows that fail, each under its label.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        EXPECT_NEAR(row.measured, row.expected, row.tolerance);
    }
    // The labels go to the check with the same member list that built the second record. A member
    // added to listMembers therefore needs a row whose label spells its name.
    std::vector<std::string> labels;
    for (const auto& row : rows)
        labels.emplace_back(row.members);
    recordcheck::expectRowsNameEveryMember<HadesTuning>(listMembers, labels);
}

INSTANTIATE_TEST_SUITE_P(Records, HadesMoves, ::testing::Values("shipped", "distinct"));

} // namespace
