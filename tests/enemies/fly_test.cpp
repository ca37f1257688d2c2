// The fly: made by the play scene's fly hook, its clock-driven flight and bob, when it leaves
// play, and death by any hit.
#include "enemies/fly.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/record_refusal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using ftest::kStep;

// Flies are sent into a headless play scene, and their path, removal and death are held to the
// fly's tuning record. Position is worked out from the state clock, not added up step by step, so
// the tests compute x and y from stateTime as it stood before the update advanced it. The hero is
// only a position, which decides whether a fly off the view may go. The last tests check the
// record's own limits, then repeat flight and removal on two records through the shared row table.
constexpr double kPi = 3.141592653589793;

class FlyTest : public ftest::FoeTest {
protected:
    // A fly as the play scene's trigger sends it: through the installed hook, scene, init,
    // appended.
    Fly* sendFly(Facing facing, float x, float y) {
        GameplayScene::FlyMaker maker = GameplayScene::flyMaker();
        EXPECT_NE(maker, nullptr);
        if (!maker)
            return nullptr;
        std::unique_ptr<Entity> made = maker(facing, x, y);
        // Taken before the move: ownership passes to the scene while the fly keeps its address.
        // Once a step has removed the fly, the pointer may only be handed to inScene(), not
        // followed.
        auto* fly = dynamic_cast<Fly*>(made.get());
        EXPECT_NE(fly, nullptr);
        if (!fly)
            return nullptr;
        made->scene = scene.get();
        made->init();
        scene->add(std::move(made));
        return fly;
    }
};

TEST_F(FlyTest, ThePlaySceneHookBuildsAFlyAtThePointItGives) {
    for (Facing facing : {Facing::Left, Facing::Right}) {
        Fly* fly = sendFly(facing, 216.0f, 84.0f);
        ASSERT_NE(fly, nullptr);
        EXPECT_EQ(fly->facing, facing);
        EXPECT_EQ(fly->spawnX, 216.0f);
        EXPECT_EQ(fly->spawnY, 84.0f);
        EXPECT_TRUE(fly->respawnsWhenKilled);
        EXPECT_EQ(fly->currentState, &fly->flying);
        EXPECT_EQ(fly->sprite->depth, 10);
        EXPECT_TRUE(
            playing(fly->sprite, facing == Facing::Left ? "Fly/Left/Fly" : "Fly/Right/Fly"));
    }
}

TEST_F(FlyTest, FliesAcrossAtItsSpeedBobbingFromTheTop) {
    // The hero stands ahead of both flies as they start and 16 px below their start height, so
    // neither is dropped while its path is measured.
    putHero(0.0f, 100.0f);
    Fly* fly = sendFly(Facing::Left, 216.0f, 84.0f);
    ASSERT_NE(fly, nullptr);
    const FlyTuning& tn = fly->tuning();
    const double speed = 2.0 * kPi * tn.speedCycles;
    step(ftest::kStep);
    EXPECT_FLOAT_EQ(fly->x, 216.0f) << "placed from the clock, which starts at 0";
    EXPECT_FLOAT_EQ(fly->y, 84.0f - static_cast<float>(tn.bobHeight));
    // That makes 60 steps in all: stateTime ends near 1 s, while the last position was built from
    // 59/60 s.
    for (int i = 0; i < 59; ++i)
        step(ftest::kStep);
    const double t = fly->stateTime - ftest::kStep; // the clock the last update read
    EXPECT_NEAR(fly->x, 216.0 - speed * t, 1e-3);
    EXPECT_NEAR(fly->y, 84.0 - tn.bobHeight * std::cos(tn.bobRate * t), 1e-3);

    Fly* right = sendFly(Facing::Right, -216.0f, 84.0f);
    step(ftest::kStep);
    step(ftest::kStep);
    EXPECT_NEAR(right->x, -216.0 + speed * ftest::kStep, 1e-3);
}

TEST_F(FlyTest, LeavesOnlyOnceOffTheViewAfterPassingTheHero) {
    scene->camera.position = {0.0f, 100.0f, 0.0f};
    putHero(100.0f, 100.0f);
    Fly* fly = sendFly(Facing::Left, 216.0f, 84.0f); // off the view's right edge
    ASSERT_NE(fly, nullptr);
    step(ftest::kStep);
    EXPECT_TRUE(inScene(fly)) << "not yet past the hero";
    bool passedInView = false;
    // At most 600 steps, or 10 s. inScene() comes before the reads of x because any step may have
    // removed the fly.
    for (int i = 0; i < 600 && inScene(fly); ++i) {
        // Seen here, left of the hero at 100 but not beyond -200, the fly shows that passing him
        // does not remove it while it is in view.
        if (fly->x < 100.0f && fly->x >= -200.0f)
            passedInView = true;
        step(ftest::kStep);
    }
    EXPECT_TRUE(passedInView);
    EXPECT_FALSE(inScene(fly));
}

TEST_F(FlyTest, AFlyFarFromTheHerosHeightGoesAsSoonAsItIsOffTheView) {
    scene->camera.position = {0.0f, 100.0f, 0.0f};
    const FlyTuning tn{};
    const float top = 84.0f - static_cast<float>(tn.bobHeight); // the bob's start
    // The first update puts the fly at the top of its bob, and y grows downward, so the hero is 1
    // px beyond reach. A later step would change that distance.
    putHero(100.0f, top + tn.heightReach + 1.0f);
    Fly* fly = sendFly(Facing::Left, 216.0f, 84.0f);
    ASSERT_NE(fly, nullptr);
    step(ftest::kStep);
    EXPECT_FALSE(inScene(fly));

    // Exactly heightReach apart still counts as within reach; only a greater distance drops the
    // fly.
    putHero(100.0f, top + tn.heightReach); // within reach: it stays though off the view
    Fly* near = sendFly(Facing::Left, 216.0f, 84.0f);
    step(ftest::kStep);
    EXPECT_TRUE(inScene(near));
}

TEST_F(FlyTest, AHitBlowsItUp) {
    putHero(0.0f, 100.0f);
    Fly* fly = sendFly(Facing::Left, 216.0f, 84.0f);
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(strike(*fly), HurtResult::Killed);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_EQ(particles("Particles/Explosions/Medium"), 1);
    // The hit only marks the fly, so it can still be read here; the next step takes it out of the
    // scene.
    EXPECT_TRUE(fly->pendingRemoval);
    step(ftest::kStep);
    EXPECT_FALSE(inScene(fly));
}

// A record is refused, naming why, when its fly would never leave play or would be dropped in
// the middle of its bob.
TEST(FlyRecord, TheOrderingsRefuseAFlyThatNeverLeavesOrIsDroppedForItsBob) {
    struct Case {
        void (*change)(FlyTuning&);
        const char* reason;
    };
    // The limits themselves are refused too: a speed of 0, and a bobHeight equal to heightReach.
    const Case cases[] = {
        {[](FlyTuning& r) { r.speedCycles = 0.0; },
         "a fly crosses on past the hero, and so leaves play"},
        {[](FlyTuning& r) { r.speedCycles = -1.0; },
         "a fly crosses on past the hero, and so leaves play"},
        {[](FlyTuning& r) { r.bobHeight = r.heightReach; },
         "a fly ahead of the hero at his height is never dropped for its bob"},
        {[](FlyTuning& r) { r.bobHeight = -1.0; },
         "a fly ahead of the hero at his height is never dropped for its bob"},
    };
    for (const Case& c : cases) {
        FlyTuning r;
        c.change(r);
        EXPECT_EQ(recordcheck::refusal(r, [](const FlyTuning& o) { return ordered(o); }), c.reason);
    }
}

// Every member of the fly's record with its value on the second record.
void listMembers(recordcheck::MemberList<FlyTuning>& m) {
    // The values differ from one another, so that a member read in place of another shows, yet
    // they must satisfy ordered(): bobHeight 27 stays under heightReach 112.
    FlyTuning& t = m.record;
    m("speedCycles", t.speedCycles, 11.5);
    m("bobHeight", t.bobHeight, 27.0);
    m("bobRate", t.bobRate, 3.4);
    m("heightReach", t.heightReach, 112.0f);
}

TEST(FlyRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<FlyTuning>(listMembers),
                               [](const FlyTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<FlyTuning>(listMembers, 5.0 * kStep);
}

// Its flight on either side against the members that shape it.
TEST_F(FlyTest, FlightFollowsItsRecord) {
    // A fly built on the record, sent as the trigger sends one.
    const auto send = [&](const FlyTuning& t, Facing facing, float x, float y) {
        // Built directly, because the hook takes only a facing and a place and cannot be handed a
        // record.
        auto made = std::make_unique<Fly>(static_cast<int>(facing), x, y, t);
        Fly* fly = made.get();
        made->scene = scene.get();
        made->init();
        scene->add(std::move(made));
        return fly;
    };
    const std::vector<ftest::Row<FlyTuning>> rows = {
        {"speedCycles, bobHeight, bobRate: it flies across at 2 pi speedCycles px/s, bobbing "
         "from the top about its start height, either side",
         [&](const FlyTuning& t) {
             for (const Facing facing : {Facing::Left, Facing::Right}) {
                 const float side = facing == Facing::Left ? -1.0f : 1.0f;
                 SCOPED_TRACE(side < 0.0f ? "facing left" : "facing right");
                 // Far ahead and at the start height, so the fly never passes him and is never
                 // more than bobHeight from his height, which ordered() keeps below heightReach.
                 // At speedCycles 11.5 it covers about 72 px in the second flown.
                 putHero(216.0f + side * 5000.0f, 84.0f);
                 Fly* fly = send(t, facing, 216.0f, 84.0f);
                 for (int i = 0; i < 60; ++i) {
                     // Read before update(), which places the fly from the clock and then advances
                     // it; read afterwards, it would be one step late.
                     const double at = fly->stateTime;
                     fly->update(kStep);
                     ASSERT_NEAR(fly->x, 216.0 + side * 2.0 * kPi * t.speedCycles * at, 1e-3)
                         << "speedCycles, at " << at << " s";
                     ASSERT_NEAR(fly->y, 84.0 - t.bobHeight * std::cos(t.bobRate * at), 1e-3)
                         << "bobHeight, bobRate, at " << at << " s";
                 }
             }
         }},
        {"heightReach: off the view, it leaves once the hero ahead is this far above or below, "
         "either side",
         [&](const FlyTuning& t) {
             scene->camera.position = {0.0f, 100.0f, 0.0f};
             const float top = 84.0f - static_cast<float>(t.bobHeight); // the bob's start
             for (const Facing facing : {Facing::Left, Facing::Right}) {
                 const float side = facing == Facing::Left ? -1.0f : 1.0f;
                 // Half a pixel either side of the limit, above and below: with heightReach 112, a
                 // hero 111.5 px away keeps the fly and one 112.5 px away loses it.
                 for (const float dy : {-1.0f, 1.0f})
                     for (const float off : {t.heightReach - 0.5f, t.heightReach + 0.5f}) {
                         SCOPED_TRACE(testing::Message()
                                      << (side < 0.0f ? "facing left" : "facing right")
                                      << ", the hero " << dy * off << " down");
                         // The hero is kept ahead so that height alone decides: facing left, the
                         // fly starts at 216 with him at 100; facing right, at -216 with him at
                         // -100.
                         putHero(-side * 100.0f, top + dy * off);
                         Fly* fly = send(t, facing, -side * 216.0f, 84.0f); // off the view
                         // One update of the fly alone leaves it at the top of its bob, and with
                         // no scene step to purge it the removal mark can still be read.
                         fly->update(kStep);
                         EXPECT_EQ(fly->pendingRemoval, off > t.heightReach);
                     }
             }
         }},
    };
    ftest::runRows<FlyTuning>(*scene, listMembers, rows);
}

} // namespace
