// The missile pod and its missile: when the pod opens, its launch cycle held by a live missile,
// the missile's acceleration, steering, smoke, bursts and removal, and the pair's lifetimes.
#include "enemies/missile_pod.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Follows a missile pod through closed, opening, launching and closing, and its missile from
// launch to burst or removal. Entering the launching state puts a missile into the scene, and the
// two then point at each other through pod->missile and missile->owner. The pod stays in closing
// until its pointer is cleared, which happens when the missile bursts, leaves the view or is
// purged. Tests either step the whole scene or update one object by itself, which leaves the other
// still. The closing rows repeat the sight, timing and speed checks against a given record.
constexpr double kHalfPi = 1.5707963705062866;

class MissilePodTest : public ftest::FoeRecordTest {
protected:
    void SetUp() override {
        ftest::FoeRecordTest::SetUp();
        if (HasFatalFailure())
            return;
        // A missile in flight outside the view is removed, so the camera has to cover the spot
        // where the pods launch.
        scene->camera.position = {400.0f, 200.0f, 0.0f}; // the view: y 88 .. 312
    }

    MissilePod* makePod(float x, float y) {
        MissilePod* pod = spawnFromMap<MissilePod>(
            "MissilePod", object("MissilePod", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        // ASSERT_NE needs a function that returns void, so a failed spawn is only recorded here
        // and the null goes on to the caller.
        EXPECT_NE(pod, nullptr);
        return pod;
    }

    // A pod that has just launched (its missile in the scene).
    MissilePod* launchedPod(float x, float y) {
        // Setting the state by hand skips the hero's approach and the opening time. The missile
        // exists as soon as setState returns, so callers read pod->missile without a step.
        MissilePod* pod = makePod(x, y);
        if (pod)
            pod->setState(&pod->launching);
        return pod;
    }
};

TEST_F(MissilePodTest, OpensOnlyForAHeroBelowItWithinReach) {
    struct Case {
        float dx, dy;
        bool opens;
    };
    const MissilePodTuning tn{};
    // Half the depth keeps the hero well inside the vertical range, so in the sideways cases the
    // distance across alone decides.
    const float mid = tn.sightBelow / 2.0f;
    // Both limits are exclusive: the hero must be more than 0 and less than sightBelow under the
    // pod, and less than sightReach to either side. Level with the pod does not count as below.
    const Case cases[] = {
        {0.0f, mid, true},
        {0.0f, 0.0f, false},
        {0.0f, -10.0f, false},
        {0.0f, tn.sightBelow - 1.0f, true},
        {0.0f, tn.sightBelow, false},
        {tn.sightReach - 1.0f, mid, true},
        {1.0f - tn.sightReach, mid, true},
        {tn.sightReach, mid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sightReach, sightBelow: " + std::to_string(c.dx) + ", " +
                     std::to_string(c.dy));
        MissilePod* pod = makePod(400.0f, 200.0f);
        ASSERT_EQ(pod->currentState, &pod->closed);
        EXPECT_TRUE(playing(pod->sprite, "MissilePod/Closed"));
        EXPECT_EQ(pod->sprite->depth, 50);
        putHero(400.0f + c.dx, 200.0f + c.dy);
        pod->update(ftest::kStep);
        EXPECT_EQ(pod->currentState, c.opens ? &pod->opening : &pod->closed);
        pod->deactivate(); // out of the way of the next case
    }
}

TEST_F(MissilePodTest, LaunchesAfterOpeningAndWaitsForItsMissileToGo) {
    MissilePod* pod = makePod(400.0f, 200.0f);
    putHero(400.0f, 300.0f);
    step(ftest::kStep);
    ASSERT_EQ(pod->currentState, &pod->opening);
    EXPECT_TRUE(playing(pod->sprite, "MissilePod/Opening"));
    putHero(400.0f, 2000.0f); // far below: the missile keeps flying inside the wide view

    const MissilePodTuning& tn = pod->tuning();
    double opened = 0.0;
    // The bound of half a second past the opening time ends the loop if the pod never leaves
    // opening; the check after it then fails instead of the test hanging.
    for (int i = 0; i < 60 * (tn.openingTime + 0.5) && pod->currentState == &pod->opening; ++i) {
        step(ftest::kStep);
        opened += ftest::kStep;
    }
    // Time is counted in whole steps and the change shows only after a step, so the measure may be
    // off by a step or two.
    EXPECT_NEAR(opened, tn.openingTime, 2.5 * ftest::kStep) << "openingTime";
    ASSERT_EQ(pod->currentState, &pod->launching);
    ASSERT_EQ(countOf<MissilePodMissile>(), 1);
    MissilePodMissile* missile = firstOf<MissilePodMissile>();
    EXPECT_EQ(pod->missile, missile);
    EXPECT_EQ(missile->owner, pod);
    EXPECT_TRUE(playing(missile->sprite, "Bullets/Artillery"));
    EXPECT_EQ(missile->sprite->depth, 105);

    // The view follows the missile so that it stays in play.
    auto follow = [&](double seconds) {
        // The small 1e-9 keeps rounding in the summed steps from adding one more step. The camera
        // moves before each step, so the missile is inside the view when the step looks at it.
        for (double t = 0.0; t < seconds - 1e-9; t += ftest::kStep) {
            scene->camera.position = {missile->x, missile->y, 0.0f};
            step(ftest::kStep);
        }
    };
    follow(tn.launchingTime + 0.05);
    ASSERT_EQ(pod->currentState, &pod->closing);
    EXPECT_TRUE(playing(pod->sprite, "MissilePod/Closing"));
    // Half a second beyond the closing time, so nothing but the live missile can be holding the
    // pod.
    follow(tn.closingTime + 0.5);
    EXPECT_EQ(pod->currentState, &pod->closing) << "held while the missile lives";

    Sprite* struck = missile->sprite;
    // The missile accepts the hit and bursts within this call: its state, speed and sprite have
    // changed and the pod's pointer is cleared before any step runs.
    EXPECT_TRUE(missile->acceptHit(struck, qel::Atlas::Hitbox{}));
    EXPECT_EQ(missile->currentState, &missile->exploding);
    EXPECT_EQ(pod->missile, nullptr);
    EXPECT_TRUE(heard("explosion-small"));
    EXPECT_EQ(missile->sprite->depth, 25);
    EXPECT_TRUE(playing(missile->sprite, "Particles/Explosions/Medium"));
    EXPECT_EQ(missile->speed, 0.0f);

    // The closing time has long run out, so one step without a missile is enough to open again,
    // although the hero is still 1800 below the pod.
    step(ftest::kStep);
    EXPECT_EQ(pod->currentState, &pod->opening);
}

TEST_F(MissilePodTest, NewMissileLeavesBelowThePodAndSpeedsUpSteadilyToItsTop) {
    putHero(400.0f, 2000.0f); // straight below: the heading stays down
    MissilePod* pod = launchedPod(400.0f, 100.0f);
    MissilePodMissile* missile = pod->missile;
    ASSERT_NE(missile, nullptr);
    EXPECT_FLOAT_EQ(missile->x, 400.0f);
    // The missile starts 8 below the pod's own y of 100.
    EXPECT_FLOAT_EQ(missile->y, 108.0f);
    // kHalfPi is pi/2 rounded to float and widened again. The double nearest to pi/2 differs from
    // it in the eighth decimal, far too much for EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(missile->heading, kHalfPi);
    EXPECT_EQ(missile->speed, 0.0f);
    EXPECT_EQ(missile->currentState, &missile->flight);

    const MissilePodTuning& tn = missile->tuning();
    // Updates the missile alone, so the pod's cycle does not run and the number of updates is
    // exact.
    for (int i = 0; i < 45; ++i)
        missile->update(ftest::kStep);
    EXPECT_NEAR(missile->speed, tn.missileThrust * 45.0 * ftest::kStep, 0.01f);
    // Seconds of thrust needed for top speed. The loop goes on from update 45 to 15 updates past
    // that point, so a speed that failed to stop at the top would show.
    const double toTop = tn.missileTopSpeed / tn.missileThrust;
    for (int i = 45; i < static_cast<int>(toTop / ftest::kStep) + 15; ++i)
        missile->update(ftest::kStep);
    EXPECT_FLOAT_EQ(missile->speed, tn.missileTopSpeed);
    EXPECT_FLOAT_EQ(missile->x, 400.0f);
    EXPECT_GT(missile->y, 108.0f);
    EXPECT_FLOAT_EQ(missile->sprite->rotation, static_cast<float>(kHalfPi));
    EXPECT_GT(particles("Particles/Smoke"), 0) << "a smoke trail";
}

TEST_F(MissilePodTest, MissileTurnsTheShortWayTowardTheHero) {
    struct Case {
        const char* what;
        float dx, dy;
        int turn; // sign of the heading change
    };
    // The missile starts out heading down, at +pi/2, and with y downward a turn to the right
    // lowers the angle. The two cases above sit on either side of the half turn: for (1, -100) the
    // difference is about -3.13, so it turns negative; for (-1, -100) it is about -3.15, which
    // wraps to +3.13, so it turns positive.
    const Case cases[] = {
        {"right", 200.0f, 0.0f, -1},
        {"left", -200.0f, 0.0f, +1},
        {"above, a little right", 1.0f, -100.0f, -1},
        {"above, a little left", -1.0f, -100.0f, +1},
        {"straight below", 0.0f, 100.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built without a pod, so the owner is null. The scene has to be set by hand before init()
        // and update().
        auto missile = std::make_unique<MissilePodMissile>(nullptr, 400.0f, 300.0f);
        missile->scene = scene.get();
        missile->init();
        putHero(400.0f + c.dx, 300.0f + c.dy);
        missile->update(ftest::kStep);
        const double change = missile->heading - kHalfPi;
        if (c.turn == 0)
            EXPECT_NEAR(change, 0.0, 1e-6);
        else
            EXPECT_GT(change * c.turn, 0.01);
        // The scene takes ownership here; the pointer must not be used afterwards.
        scene->entities.push_back(std::move(missile));
    }
}

TEST_F(MissilePodTest, MissileBurstsOnASolidTileAndLeavesPlayOutsideTheView) {
    putHero(400.0f, 2000.0f);
    // The solid tile lies in the missile's straight path down from y 108.
    setTile(400.0f, 130.0f, Solid);
    MissilePod* pod = launchedPod(400.0f, 100.0f);
    MissilePodMissile* missile = pod->missile;
    ASSERT_NE(missile, nullptr);
    for (int i = 0; i < 120 && missile->currentState == &missile->flight; ++i)
        step(ftest::kStep);
    EXPECT_EQ(missile->currentState, &missile->exploding);
    EXPECT_EQ(pod->missile, nullptr);
    const float stopY = missile->y;
    run(0.5);
    EXPECT_EQ(missile->y, stopY) << "a burst missile stays put";
    // A burst missile stays in the scene while it is in view; moving the camera below is what gets
    // it swept.
    EXPECT_TRUE(inScene(missile));

    scene->camera.position = {400.0f, 600.0f, 0.0f}; // the missile is now above the view
    step(ftest::kStep);
    EXPECT_FALSE(inScene(missile)) << "swept out";
}

TEST_F(MissilePodTest, MissileInFlightOutsideTheViewIsRemovedAndClearsThePod) {
    putHero(400.0f, 2000.0f);
    MissilePod* pod = launchedPod(400.0f, 100.0f);
    MissilePodMissile* missile = pod->missile;
    ASSERT_NE(missile, nullptr);
    scene->camera.position = {1000.0f, 300.0f, 0.0f};
    forgetSounds();
    // Updating the missile alone only marks it for removal. A full scene step could sweep it out,
    // and the checks below still read it.
    missile->update(ftest::kStep);
    EXPECT_TRUE(missile->pendingRemoval);
    EXPECT_EQ(pod->missile, nullptr);
    EXPECT_FALSE(heard("explosion-small")) << "it leaves without bursting";
}

TEST_F(MissilePodTest, EitherMayGoFirstWithoutTheOtherTouchingIt) {
    putHero(400.0f, 2000.0f);
    MissilePod* pod = launchedPod(400.0f, 100.0f);
    MissilePodMissile* missile = pod->missile;
    ASSERT_NE(missile, nullptr);
    // The pod goes first (as when the scene rebuilds its map actors in some order).
    auto found = std::find_if(scene->entities.begin(), scene->entities.end(),
                              [&](const auto& e) { return e.get() == pod; });
    // Confirms that the scene holds the pod, so that the purge really destroys it.
    ASSERT_NE(found, scene->entities.end());
    pod->pendingRemoval = true;
    scene->purgeRemoved();
    // Destroying the pod must clear the missile's owner, or the burst below would write through a
    // dangling pointer.
    EXPECT_EQ(missile->owner, nullptr);
    missile->acceptHit(missile->sprite, qel::Atlas::Hitbox{}); // would write to the pod
    scene->camera.position = {1000.0f, 300.0f, 0.0f};
    step(ftest::kStep);
    EXPECT_FALSE(inScene(missile));

    // The missile goes first.
    MissilePod* other = launchedPod(400.0f, 100.0f);
    // No step has run since this launch, so the camera, still at x 1000, has not removed the new
    // missile yet.
    MissilePodMissile* second = other->missile;
    ASSERT_NE(second, nullptr);
    second->pendingRemoval = true;
    scene->purgeRemoved();
    // The purge alone clears the pod's pointer: this missile neither burst nor noticed that it was
    // outside the view.
    EXPECT_EQ(other->missile, nullptr);
}

TEST_F(MissilePodTest, HitsDoNothingToPodOrMissile) {
    putHero(400.0f, 2000.0f);
    MissilePod* pod = launchedPod(400.0f, 100.0f);
    ASSERT_NE(pod->missile, nullptr);
    EXPECT_EQ(strike(*pod), HurtResult::Ignored);
    // strike() is ignored here, while acceptHit() bursts the missile in the launch test; the two
    // are separate ways of being hit.
    EXPECT_EQ(strike(*pod->missile), HurtResult::Ignored);
    EXPECT_EQ(pod->missile->currentState, &pod->missile->flight);
    EXPECT_EQ(pod->currentState, &pod->launching);
}

// Every member of the pod's record with its value on the second record: each off the shipped one,
// no two of a type of one size, the times a row tells apart far enough apart.
void listMembers(recordcheck::MemberList<MissilePodTuning>& m) {
    MissilePodTuning& t = m.record;
    m.time("openingTime", t.openingTime, 0.87);
    m.time("launchingTime", t.launchingTime, 1.16);
    m.time("closingTime", t.closingTime, 2.3);
    m("missileThrust", t.missileThrust, 117.0f);
    // At a thrust of 117 the missile needs about 1.19 seconds to reach 139, so the speed row sees
    // a long climb before the limit.
    m("missileTopSpeed", t.missileTopSpeed, 139.0f);
    m("sightReach", t.sightReach, 121.0f);
    m("sightBelow", t.sightBelow, 219.0f);
}

TEST(MissilePodRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<MissilePodTuning>(listMembers),
                               [](const MissilePodTuning& r) { return ordered(r); });
    // Five steps is twice the 2.5-step tolerance of the timing row, so times further apart than
    // that cannot be mistaken for each other.
    recordcheck::expectMemberList<MissilePodTuning>(listMembers, 5.0 * ftest::kStep);
}

// The pod's cycle and its missile's flight against the members that shape them; the missile is
// the one the pod launches, so it flies on the record the pod was built on.
TEST_F(MissilePodTest, CycleAndMissileFollowTheRecord) {
    const auto build = [this](const MissilePodTuning& t) {
        return testsupport::spawnWithRecord<MissilePod>(*scene,
                                                        object("MissilePod", "Enemy", 400, 200), t);
    };
    std::vector<ftest::Row<MissilePodTuning>> rows;
    // One row per side. The side is captured by value because the rows run after this loop has
    // ended.
    for (const float side : {-1.0f, 1.0f})
        rows.push_back({"sightReach, sightBelow: it opens for a hero below it within reach and "
                        "not at it, the hero to the " +
                            std::string(side < 0.0f ? "left" : "right"),
                        [this, build, side](const MissilePodTuning& t) {
                            const float mid = 0.5f * t.sightBelow;
                            const struct {
                                const char* what;
                                float dx, dy;
                                bool opens;
                            } cases[] = {
                                {"just within reach", t.sightReach - 1.0f, mid, true},
                                {"just beyond its reach", t.sightReach + 0.01f, mid, false},
                                {"just above its sight's foot", 0.5f * t.sightReach,
                                 t.sightBelow - 1.0f, true},
                                {"at its sight's foot", 0.5f * t.sightReach, t.sightBelow, false},
                            };
                            MissilePod* pod = build(t);
                            for (const auto& c : cases) {
                                SCOPED_TRACE(c.what);
                                // The same pod serves all four cases, and one that opened it would
                                // leave it opening, so each case starts again from closed.
                                pod->setState(&pod->closed);
                                // With a reach of 121 the hero stands 120 away and must open the
                                // pod, then 121.01 away and must not; side mirrors this to the
                                // left.
                                putHero(400.0f + side * c.dx, 200.0f + c.dy);
                                pod->update(ftest::kStep);
                                EXPECT_EQ(pod->currentState,
                                          c.opens ? &pod->opening : &pod->closed);
                            }
                        }});
    rows.push_back(
        {"openingTime, launchingTime, closingTime: it opens, launches and closes for their times, "
         "then opens again once its missile is gone",
         [this, build](const MissilePodTuning& t) {
             MissilePod* pod = build(t);
             putHero(400.0f, 300.0f);
             step(ftest::kStep);
             ASSERT_EQ(pod->currentState, &pod->opening);
             putHero(400.0f, 2000.0f);
             EXPECT_NEAR(stay(*pod), t.openingTime, 2.5 * ftest::kStep);
             ASSERT_EQ(pod->currentState, &pod->launching);
             ASSERT_NE(pod->missile, nullptr);
             // Bursts the missile at once, so that the closing measured below is the plain closing
             // time and not a wait for the missile.
             pod->missile->acceptHit(pod->missile->sprite, qel::Atlas::Hitbox{});
             EXPECT_NEAR(stay(*pod), t.launchingTime, 2.5 * ftest::kStep);
             ASSERT_EQ(pod->currentState, &pod->closing);
             EXPECT_NEAR(stay(*pod), t.closingTime, 2.5 * ftest::kStep);
             // Even with the hero 1800 below, the pod goes from closing to opening.
             EXPECT_EQ(pod->currentState, &pod->opening);
         }});
    rows.push_back(
        {"missileThrust, missileTopSpeed: the missile it launches speeds up by its thrust to its "
         "top speed",
         [build](const MissilePodTuning& t) {
             MissilePod* pod = build(t);
             pod->setState(&pod->launching);
             MissilePodMissile* missile = pod->missile;
             ASSERT_NE(missile, nullptr);
             // Rounded up to whole steps; the two further steps in the loop check that the speed
             // stays at its top.
             const int toTop =
                 static_cast<int>(std::ceil(t.missileTopSpeed / t.missileThrust / ftest::kStep));
             for (int i = 1; i <= toTop + 2; ++i) {
                 missile->update(ftest::kStep);
                 // Update i should bring the speed to thrust times i steps, cut off at the top
                 // speed. Checking each step also catches a wrong climb that ends at the right
                 // speed.
                 const float expected = std::min(
                     t.missileThrust * static_cast<float>(i * ftest::kStep), t.missileTopSpeed);
                 ASSERT_NEAR(missile->speed, expected, 1e-2f) << "step " << i;
             }
         }});
    runRows<MissilePodTuning>(listMembers, rows);
}

} // namespace
