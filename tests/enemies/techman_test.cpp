// The techman: dormant start, the band and reach in which it steps toward the hero, the punch,
// its hit points with the recoil and the punch that follows, and the ledge it will not step off.
#include "enemies/techman.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The updates a move that starts at `speed` and loses `brake` of it each second runs before it
// is slower than `stop`, and the way it covers meanwhile, stepped as the techman steps it.
struct Braked {
    int steps = 0;
    float way = 0.0f;
};
// Each step moves at the current speed and brakes afterwards; swapping the two would shorten the
// way and break the comparisons with the techman's position. Were a step 0.01 s, a speed of 100
// with brake 10 and stop 85 would move at 100 and 90, then halt at 81: two steps, 1.9 pixels.
Braked braked(float speed, float brake, float stop, int most) {
    const auto f = static_cast<float>(ftest::kStep);
    Braked b;
    // A stop of 0 never ends the loop, since no absolute value is below it, so the caller gets
    // exactly `most` steps.
    while (b.steps < most && std::fabs(speed) >= stop) {
        b.way += speed * f;
        speed -= speed * brake * f;
        ++b.steps;
    }
    return b;
}

// Shared set-up for the techman checks. makeTechman leaves him dormant, so a check places the hero
// and then activates him, which fixes his facing; build lays a floor and does the activation
// itself. Both spawn into the fixture's scene.
class TechmanTest : public ftest::FoeRecordTest {
protected:
    Techman* makeTechman(float x, float y) {
        Techman* techman = spawnFromMap<Techman>(
            "Techman", object("Techman", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        EXPECT_NE(techman, nullptr);
        return techman;
    }
    // Built on a record of the check's own, on guard with a floor under it.
    Techman* build(const TechmanTuning& record, float x, float y) {
        // The floor has to outlast his moves, as he will not step toward a ledge. On the second
        // record a lunge covers at most 163 / 8.5, about 19 pixels, and a step 23 * 0.43, about
        // 10, so 160 each way is ample.
        floorAt(y, x - 160.0f, x + 160.0f);
        Techman* techman = testsupport::spawnWithRecord<Techman>(
            *scene, object("Techman", "Enemy", static_cast<int>(x), static_cast<int>(y)), record);
        techman->activate();
        return techman;
    }
    // Strikes him with no attacker and at his own position, so the blow itself gives no side to
    // recoil from. The kind decides the outcome: the checks expect 2 and 4 to cost a point, 1 to
    // kill at once, and 0 and 5 to be ignored.
    static HurtResult hit(Techman& techman, int kind) {
        static const qel::Atlas::Hitbox box{};
        return techman.hurt(nullptr, box, kind, techman.x, techman.y);
    }
};

TEST_F(TechmanTest, StartsDormantAndGuardsFacingTheHero) {
    Techman* techman = makeTechman(300.0f, 400.0f);
    EXPECT_FALSE(techman->active);
    EXPECT_EQ(techman->currentState, nullptr);
    EXPECT_EQ(techman->hitPoints, techman->tuning().maxHitPoints);
    putHero(100.0f, 400.0f);
    techman->activate();
    EXPECT_EQ(techman->currentState, &techman->guarding);
    EXPECT_EQ(techman->facing, Facing::Left);
    EXPECT_TRUE(playing(techman->sprite, "Techman/Left/Idle"));
}

TEST_F(TechmanTest, StepsOnlyForAHeroInFrontWithinReachAndInTheBand) {
    floorAt(400.0f, 0.0f, 900.0f);
    struct Case {
        const char* what;
        float dx, dy;
        bool steps;
    };
    const TechmanTuning tn{};
    const float reach = tn.stepReach;
    // Offsets from the techman at (300, 400). Each limit is tried one pixel inside and exactly on
    // it, and on it counts as out. Y grows downward, so the band above is a negative offset.
    const Case cases[] = {
        {"just within reach ahead", reach - 1.0f, 0.0f, true},
        {"at its reach ahead", reach, 0.0f, false},
        {"just within reach left", 1.0f - reach, 0.0f, true},
        {"at its reach left", -reach, 0.0f, false},
        {"at its x", 0.0f, 0.0f, false},
        {"just inside the band above", 50.0f, 1.0f - tn.bandAbove, true},
        {"at the band's top", 50.0f, -tn.bandAbove, false},
        {"just inside the band below", 50.0f, tn.bandBelow - 1.0f, true},
        {"at the band's bottom", 50.0f, tn.bandBelow, false},
    };
    Techman* techman = makeTechman(300.0f, 400.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putHero(300.0f + c.dx, 400.0f + c.dy);
        // Activating again puts the one techman back on guard, facing the newly placed hero,
        // whatever state the last case left him in.
        techman->activate();
        techman->update(ftest::kStep);
        EXPECT_EQ(techman->currentState, c.steps ? &techman->stepping : &techman->guarding);
    }
}

TEST_F(TechmanTest, TurnsWhileGuardingWithoutReplayingItsAnimation) {
    floorAt(400.0f, 0.0f, 900.0f);
    Techman* techman = makeTechman(300.0f, 400.0f);
    putHero(500.0f, 400.0f);
    techman->activate();
    putHero(150.0f, 400.0f); // behind it, out of reach
    techman->update(ftest::kStep);
    EXPECT_EQ(techman->facing, Facing::Left);
    EXPECT_EQ(techman->currentState, &techman->guarding);
    // The turn changes the facing alone: the sprite goes on playing the right-hand idle it started
    // with when the hero stood at 500.
    EXPECT_TRUE(playing(techman->sprite, "Techman/Right/Idle"));
    putHero(150.0f, 300.0f); // out of the band: it does not turn back
    techman->facing = Facing::Right;
    techman->update(ftest::kStep);
    EXPECT_EQ(techman->facing, Facing::Right);
}

TEST_F(TechmanTest, StepsForItsTimeThenPunchesAHeroWithinReach) {
    floorAt(400.0f, 0.0f, 900.0f);
    Techman* techman = makeTechman(300.0f, 400.0f);
    const TechmanTuning& tn = techman->tuning();
    // Within his punch once the step has brought him on.
    const auto stepTime = static_cast<float>(tn.steppingTime);
    // The walk uses up the first part of this distance and leaves half a punch reach at its end.
    // The whole distance must also lie under stepReach, or no step starts and the assertion below
    // stops the test.
    putHero(300.0f + tn.stepSpeed * stepTime + 0.5f * tn.punchReach, 400.0f);
    techman->activate();
    step(ftest::kStep);
    ASSERT_EQ(techman->currentState, &techman->stepping) << "stepReach";
    EXPECT_TRUE(playing(techman->sprite, "Techman/Right/Walk"));
    forgetSounds();
    double stepped = 0.0;
    while (techman->currentState == &techman->stepping && stepped < 2.0) {
        step(ftest::kStep);
        stepped += ftest::kStep;
    }
    EXPECT_NEAR(stepped, tn.steppingTime, 0.05) << "steppingTime";
    ASSERT_EQ(techman->currentState, &techman->punching) << "punchReach";
    const float punchedFrom = techman->x;
    EXPECT_NEAR(techman->x, 300.0f + tn.stepSpeed * stepTime, 0.5f) << "its pace for its time";
    EXPECT_TRUE(heard("tech-punch"));
    EXPECT_TRUE(playing(techman->sprite, "Techman/Right/Attack"));
    EXPECT_FLOAT_EQ(techman->velocityX, tn.lungeSpeed);

    putHero(1000.0f, 400.0f); // gone: no new step after the punch
    run(0.5);
    // Under this braking the lunge's total way approaches lungeSpeed / lungeBrake, the sum of ever
    // smaller steps, and half of that is asked for after half a second. A speed of 163 and a brake
    // of 8.5 would give 19.2 and a bound of 9.6 pixels.
    EXPECT_GT(techman->x, punchedFrom + 0.5f * tn.lungeSpeed / tn.lungeBrake)
        << "lungeSpeed, lungeBrake: the lunge";
    EXPECT_LT(techman->velocityX, 0.05f * tn.lungeSpeed) << "lungeBrake: it decays quickly";
    // Half a second of the punch has already run, so this adds the rest plus 0.05 s to get past
    // the end; a punchingTime of 1.13 would leave 0.68 s to run.
    run(tn.punchingTime + 0.05 - 0.5);
    EXPECT_EQ(techman->currentState, &techman->guarding);
    EXPECT_EQ(techman->velocityX, 0.0f);
}

TEST_F(TechmanTest, HitsCostAPointEachRecoilThenPunchAndTheThirdKills) {
    floorAt(400.0f, 0.0f, 900.0f);
    Techman* techman = makeTechman(300.0f, 400.0f);
    putHero(250.0f, 400.0f);
    techman->activate();
    forgetSounds();

    const TechmanTuning& tn = techman->tuning();
    EXPECT_EQ(hit(*techman, 2), HurtResult::Hurt);
    EXPECT_EQ(techman->hitPoints, tn.maxHitPoints - 1);
    EXPECT_TRUE(heard("enemy-hurt01"));
    EXPECT_DOUBLE_EQ(techman->hurtTimer, tn.flash);
    EXPECT_DOUBLE_EQ(techman->sprite->flashTimer, tn.flash);
    ASSERT_EQ(techman->currentState, &techman->recoiling);
    EXPECT_FLOAT_EQ(techman->velocityX, tn.recoilSpeed) << "away from the hero";
    EXPECT_EQ(hit(*techman, 3), HurtResult::Ignored) << "while the hurt timer runs";
    EXPECT_EQ(techman->hitPoints, tn.maxHitPoints - 1);

    int steps = 0;
    while (techman->currentState == &techman->recoiling && steps < 100) {
        techman->update(ftest::kStep);
        ++steps;
    }
    // The count has to match exactly, so the model must brake in the same order and stop on the
    // same comparison as the recoil does.
    EXPECT_EQ(steps, braked(tn.recoilSpeed, tn.recoilBrake, tn.recoilStopSpeed, 100).steps)
        << "recoilSpeed, recoilBrake, recoilStopSpeed";
    EXPECT_EQ(techman->currentState, &techman->punching) << "it punches at once";

    // Takes him down to his last point. With three hit points, one already spent, left starts at 2
    // and a single blow lands. The hurt timer is cleared by hand each time, or the blow would be
    // ignored.
    for (int left = tn.maxHitPoints - 1; left > 1; --left) {
        techman->hurtTimer = 0.0;
        EXPECT_EQ(hit(*techman, 4), HurtResult::Hurt) << "maxHitPoints";
    }
    // With the timer cleared, kinds 0 and 5 are refused for their kind and not because he is still
    // shielded. They must not start the timer either, as the killing blow follows without another
    // reset.
    techman->hurtTimer = 0.0;
    EXPECT_EQ(hit(*techman, 0), HurtResult::Ignored);
    EXPECT_EQ(hit(*techman, 5), HurtResult::Ignored);
    forgetSounds();
    EXPECT_EQ(hit(*techman, 2), HurtResult::Killed) << "maxHitPoints";
    EXPECT_EQ(techman->currentState, &techman->dead);
    EXPECT_FALSE(techman->active);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_FALSE(heard("enemy-hurt01"));
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);

    // Activation revives him from the dead state with full points, so the single blow of kind 1
    // below kills from full strength and not from a last point.
    techman->activate();
    EXPECT_EQ(techman->hitPoints, tn.maxHitPoints);
    EXPECT_EQ(hit(*techman, 1), HurtResult::Killed) << "a deadly tile kills outright";
}

TEST_F(TechmanTest, WillNotStepTowardAHeroPastALedgeOrAWall) {
    struct Case {
        const char* what;
        bool ledge;
    };
    for (const Case& c : {Case{"ledge", true}, Case{"wall", false}}) {
        SCOPED_TRACE(c.what);
        const float x = c.ledge ? 300.0f : 600.0f;
        floorAt(400.0f, x - 64.0f, c.ledge ? x + 4.0f : x + 64.0f); // the ledge: 8 px ahead
        if (!c.ledge)
            setTile(x + 8.0f, 392.0f, Solid);
        Techman* techman = makeTechman(x, 400.0f);
        // Forty pixels is nearer than the 50 at which the band cases do step, so reach cannot be
        // what holds him back.
        putHero(x + 40.0f, 400.0f);
        techman->activate();
        techman->update(ftest::kStep);
        EXPECT_EQ(techman->currentState, &techman->guarding);
        techman->deactivate();
    }
}

// Every member of his record with its value on the second record: each off the shipped one, no
// two of a type of one size.
void listMembers(recordcheck::MemberList<TechmanTuning>& m) {
    TechmanTuning& t = m.record;
    m.time("punchingTime", t.punchingTime, 1.13);
    m.time("steppingTime", t.steppingTime, 0.43);
    m("flash", t.flash, 0.37);
    m("lungeSpeed", t.lungeSpeed, 163.0f);
    m("lungeBrake", t.lungeBrake, 8.5f);
    m("recoilSpeed", t.recoilSpeed, 109.0f);
    m("recoilBrake", t.recoilBrake, 13.5f);
    m("stepReach", t.stepReach, 104.0f);
    m("stepSpeed", t.stepSpeed, 23.0f);
    m("punchReach", t.punchReach, 39.0f);
    m("bandAbove", t.bandAbove, 53.0f);
    m("bandBelow", t.bandBelow, 19.0f);
    m("maxHitPoints", t.maxHitPoints, 5);
    m("recoilStopSpeed", t.recoilStopSpeed, 0.07f);
}

TEST(TechmanRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<TechmanTuning>(listMembers),
                               [](const TechmanTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<TechmanTuning>(listMembers, 5.0 * ftest::kStep);
}

// His moves against the members that shape them, each to the left and to the right.
TEST_F(TechmanTest, MovesFollowTheirRecord) {
    std::vector<ftest::Row<TechmanTuning>> rows;
    // Rows are written as if the hero were ahead at positive x and multiplied by side, so a sign
    // slip in either direction shows. Each lambda copies side, since runRows calls it after this
    // loop has ended.
    for (const float side : {-1.0f, 1.0f}) {
        const std::string to = side < 0.0f ? "to the left" : "to the right";
        rows.push_back(
            {"stepReach, bandAbove, bandBelow: he steps for a hero in front, within reach and in "
             "the band, " +
                 to,
             [this, side](const TechmanTuning& t) {
                 // Band cases stand at half the step reach, 52 pixels on the second record, so
                 // that the height alone decides.
                 const struct {
                     const char* what;
                     float dx, dy;
                     bool steps;
                 } cases[] = {
                     {"just within reach", t.stepReach - 1.0f, 0.0f, true},
                     {"at his reach", t.stepReach, 0.0f, false},
                     {"just inside the band above", 0.5f * t.stepReach, 1.0f - t.bandAbove, true},
                     {"at the band's top", 0.5f * t.stepReach, -t.bandAbove, false},
                     {"just inside the band below", 0.5f * t.stepReach, t.bandBelow - 1.0f, true},
                     {"at the band's bottom", 0.5f * t.stepReach, t.bandBelow, false},
                 };
                 Techman* techman = build(t, 400.0f, 400.0f);
                 for (const auto& c : cases) {
                     SCOPED_TRACE(c.what);
                     putHero(400.0f + side * c.dx, 400.0f + c.dy);
                     force(*techman, &techman->guarding);
                     techman->update(ftest::kStep);
                     EXPECT_EQ(techman->currentState,
                               c.steps ? &techman->stepping : &techman->guarding);
                 }
             }});
        rows.push_back({"steppingTime, stepSpeed: a step lasts its time at its pace, " + to,
                        [this, side](const TechmanTuning& t) {
                            // The hero goes in before build, whose activation turns the techman
                            // toward him; one pixel inside the reach is enough to start the step.
                            putHero(400.0f + side * (t.stepReach - 1.0f), 400.0f);
                            Techman* techman = build(t, 400.0f, 400.0f);
                            techman->update(ftest::kStep);
                            ASSERT_EQ(techman->currentState, &techman->stepping);
                            const double stayed = stay(*techman, 5.0);
                            EXPECT_NEAR(stayed, t.steppingTime, 2.5 * ftest::kStep);
                            // Checked against the time he really stayed, so the slack of 2.5
                            // updates allowed above does not loosen this. It also holds him to not
                            // moving during the update that enters the step.
                            EXPECT_NEAR(techman->x - 400.0f,
                                        side * t.stepSpeed * static_cast<float>(stayed), 1e-3f);
                        }});
        rows.push_back(
            {"punchReach: a step ends in a punch for a hero within reach, not at it, " + to,
             [this, side](const TechmanTuning& t) {
                 Techman* techman = build(t, 400.0f, 400.0f);
                 // The punch check sees him after one update's walk, so the gap is measured from
                 // there and not from 400.
                 const float reachedX =
                     400.0f + side * t.stepSpeed * static_cast<float>(ftest::kStep);
                 // A quarter pixel each side of the reach keeps rounding from deciding; with a
                 // reach of 39 the gaps are 38.75 and 39.25.
                 for (const float gap : {-0.25f, 0.25f}) {
                     SCOPED_TRACE(gap < 0.0f ? "within reach" : "at his reach");
                     techman->x = 400.0f;
                     techman->facing = side < 0.0f ? Facing::Left : Facing::Right;
                     putHero(reachedX + side * (t.punchReach + gap), 400.0f);
                     force(*techman, &techman->stepping);
                     techman->stateTime = t.steppingTime + 1e-6;
                     techman->update(ftest::kStep);
                     EXPECT_EQ(techman->currentState,
                               gap < 0.0f ? &techman->punching : &techman->guarding);
                 }
             }});
        rows.push_back(
            {"lungeSpeed, lungeBrake, punchingTime: the punch lunges at the hero and ends after "
             "its time, " +
                 to,
             [this, side](const TechmanTuning& t) {
                 Techman* techman = build(t, 400.0f, 400.0f);
                 // Placed before the punch is entered, because the lunge's sign is already set
                 // when force returns. At 400 pixels he is beyond the second record's step reach
                 // of 104, so guarding is not left at once for a new step.
                 putHero(400.0f + side * 400.0f, 400.0f);
                 force(*techman, &techman->punching);
                 EXPECT_FLOAT_EQ(techman->velocityX, side * t.lungeSpeed);
                 for (int i = 0; i < 20; ++i)
                     techman->update(ftest::kStep);
                 EXPECT_NEAR(techman->x - 400.0f,
                             side * braked(t.lungeSpeed, t.lungeBrake, 0.0f, 20).way, 1e-2f);
                 EXPECT_NEAR(20.0 * ftest::kStep + stay(*techman, 5.0), t.punchingTime,
                             2.5 * ftest::kStep);
                 EXPECT_EQ(techman->currentState, &techman->guarding);
             }});
        rows.push_back(
            {"recoilSpeed, recoilBrake, recoilStopSpeed: a hit knocks him away from the hero "
             "until the recoil slows to its stop, then he punches, the hero " +
                 std::string(side < 0.0f ? "on his left" : "on his right"),
             [this, side](const TechmanTuning& t) {
                 Techman* techman = build(t, 400.0f, 400.0f);
                 putHero(400.0f + side * 60.0f, 400.0f);
                 ASSERT_EQ(hit(*techman, 2), HurtResult::Hurt);
                 ASSERT_EQ(techman->currentState, &techman->recoiling);
                 EXPECT_FLOAT_EQ(techman->velocityX, -side * t.recoilSpeed);
                 int steps = 0;
                 // Shares its cap of 1000 with the model below. A recoil that never ended could
                 // match on the count, and the final state check would then catch it.
                 while (techman->currentState == &techman->recoiling && steps < 1000) {
                     techman->update(ftest::kStep);
                     ++steps;
                 }
                 const Braked expected =
                     braked(t.recoilSpeed, t.recoilBrake, t.recoilStopSpeed, 1000);
                 EXPECT_EQ(steps, expected.steps);
                 EXPECT_NEAR(techman->x - 400.0f, -side * expected.way, 1e-2f);
                 EXPECT_EQ(techman->currentState, &techman->punching);
             }});
    }
    rows.push_back({"maxHitPoints, flash: each hit takes a point and flashes and shields him for "
                    "its time, the last kills",
                    [this](const TechmanTuning& t) {
                        Techman* techman = build(t, 400.0f, 400.0f);
                        putHero(300.0f, 400.0f);
                        EXPECT_EQ(techman->hitPoints, t.maxHitPoints);
                        // Lands maxHitPoints - 1 blows, four with the second record's five points,
                        // and leaves the last point for the killing blow after the loop.
                        for (int i = 1; i < t.maxHitPoints; ++i) {
                            techman->hurtTimer = 0.0;
                            EXPECT_EQ(hit(*techman, 2), HurtResult::Hurt) << "hit " << i;
                            EXPECT_DOUBLE_EQ(techman->hurtTimer, t.flash);
                            EXPECT_DOUBLE_EQ(techman->sprite->flashTimer, t.flash);
                        }
                        techman->hurtTimer = 0.0;
                        EXPECT_EQ(hit(*techman, 2), HurtResult::Killed);
                    }});
    runRows<TechmanTuning>(listMembers, rows);
}

} // namespace
