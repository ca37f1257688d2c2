// The bouncer: the arena it locks, its four hit points, chase, kick, the walk back to its post and
// its defeat.
#include "enemies/bouncer.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ftest::kStep;

class BouncerTest : public ftest::FoeTest {
protected:
    void SetUp() override {
        ftest::FoeTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before anything is spawned into the scene.
        if (HasFatalFailure())
            return;
        // The guarded span runs from 100 to 400; the post is at 400, feet at 300.
        bouncer = spawnFromMap<Bouncer>("Bouncer", object("Bouncer", "Enemy", 100, 260, 300, 40));
        ASSERT_NE(bouncer, nullptr);
    }
    // Set by SetUp. When the assertion there fails, gtest skips the test body, so the tests can
    // use the pointer without checking it.
    Bouncer* bouncer = nullptr;
};

// The map object is 300 wide and 40 high at (100, 260), so its right edge is 100 + 300 = 400 and
// its bottom 260 + 40 = 300. Its left and right edges also become the limits of the guarded span.
TEST_F(BouncerTest, StandsAtTheBottomRightCornerInSentryWithItsFlagsOff) {
    EXPECT_FLOAT_EQ(bouncer->x, 400.0f);
    EXPECT_FLOAT_EQ(bouncer->y, 300.0f);
    EXPECT_FLOAT_EQ(bouncer->homeX, 400.0f);
    EXPECT_FLOAT_EQ(bouncer->zoneLeft, 100.0f);
    EXPECT_FLOAT_EQ(bouncer->zoneRight, 400.0f);
    EXPECT_FALSE(bouncer->hittable);
    EXPECT_FALSE(bouncer->deactivateOffscreen);
    EXPECT_FALSE(bouncer->respawnsAtSpawn);
    EXPECT_EQ(bouncer->currentState, &bouncer->sentry);
    EXPECT_EQ(bouncer->facing, Facing::None);
}

TEST_F(BouncerTest, LocksTheArenaOnlyForAHeroStrictlyInsideTheSpan) {
    struct Case {
        float heroX;
        bool locks;
    };
    const Case cases[] = {{100.0f, false}, {400.0f, false}, {101.0f, true}, {399.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroX);
        // One bouncer serves all the cases, so the lock and the state have to be put back each
        // time; otherwise the case with 399 would start in wait with the arena already locked.
        scene->arenaLocked = false;
        force(*bouncer, &bouncer->sentry);
        putHero(c.heroX, 300.0f);
        bouncer->update(ftest::kStep);
        EXPECT_EQ(scene->arenaLocked, c.locks);
        EXPECT_EQ(bouncer->currentState, c.locks ? &bouncer->wait : &bouncer->sentry);
    }
}

TEST_F(BouncerTest, TakesFourAcceptedHitsAndUnlocksTheArena) {
    putHero(300.0f, 300.0f);
    bouncer->update(ftest::kStep);
    ASSERT_TRUE(scene->arenaLocked);

    // The update above moved it from sentry to wait; a hit while waiting starts the chase at once.
    EXPECT_EQ(strike(*bouncer), HurtResult::Hurt);
    EXPECT_EQ(bouncer->currentState, &bouncer->chase) << "the first hit wakes it";
    EXPECT_DOUBLE_EQ(bouncer->sprite->flashTimer, bouncer->tuning().flashSeconds);
    EXPECT_DOUBLE_EQ(bouncer->hurtTimer, bouncer->tuning().flashSeconds);
    // The running hurtTimer makes the bouncer ignore the hit, so only one hit point is gone.
    EXPECT_EQ(strike(*bouncer), HurtResult::Ignored) << "flashing";
    EXPECT_EQ(bouncer->hitPoints, bouncer->tuning().maxHitPoints - 1);
    // Together with the first hit this makes four, which fixes the default maxHitPoints: 4 - 1 = 3
    // are left, two more hits hurt and the last one kills.
    const HurtResult expected[] = {HurtResult::Hurt, HurtResult::Hurt, HurtResult::Killed};
    for (HurtResult result : expected) {
        // Ends the shield by hand, without an update that would also move the bouncer.
        bouncer->hurtTimer = 0.0;
        EXPECT_EQ(strike(*bouncer), result);
    }
    EXPECT_EQ(bouncer->currentState, &bouncer->dead);
    EXPECT_FALSE(bouncer->active);
    EXPECT_FALSE(scene->arenaLocked);
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);
    // Beaten, it stays away.
    bouncer->killed = true;
    bouncer->activate();
    EXPECT_FALSE(bouncer->active);
}

TEST_F(BouncerTest, ChasesKicksAndWalksBackToItsPost) {
    const BouncerTuning& tn = bouncer->tuning();
    putHero(300.0f, 300.0f);
    // The lock is taken by sentry's own update when it sees the hero inside the span. A hit before
    // any update skips that and goes straight to the chase.
    strike(*bouncer); // from Sentry: no lock
    EXPECT_FALSE(scene->arenaLocked);
    ASSERT_EQ(bouncer->currentState, &bouncer->chase);
    EXPECT_FLOAT_EQ(bouncer->velocityX, -tn.runSpeed);
    EXPECT_TRUE(playing(bouncer->sprite, "Bouncer/Right/Run")) << "facing None shows Right";

    // The step limit keeps the loop from running forever if the hero is never reached; the
    // assertion after it then reports the wrong state.
    for (int i = 0; i < 120 && bouncer->currentState == &bouncer->chase; ++i)
        bouncer->update(ftest::kStep);
    ASSERT_EQ(bouncer->currentState, &bouncer->kick);
    EXPECT_LT(bouncer->x - 300.0f, tn.kickReach);
    EXPECT_TRUE(playing(bouncer->sprite, "Bouncer/Right/Kick"));

    // The kick lasts its time; ending near enough the post it chases again, else it walks back.
    const double kicking = bouncer->stateTime;
    // The kick began during the loop above, so the state time it already has is added to what
    // stay() measures.
    EXPECT_NEAR(kicking + ftest::stay(*bouncer, 3.0 * tn.kickTime + 1.0), tn.kickTime, 2.5 * kStep)
        << "kickTime";
    // The kick's braked slide decides where it ends, so the expected state is worked out from the
    // actual distance to the post. Exactly at the limit it still chases.
    EXPECT_EQ(bouncer->currentState, std::fabs(bouncer->x - bouncer->homeX) > tn.kickStrayLimit
                                         ? &bouncer->walkBack
                                         : &bouncer->chase)
        << "kickStrayLimit";

    // Too far from the post: back it goes, and it guards there facing Left.
    bouncer->x = bouncer->homeX - tn.strayLimit - 1.0f;
    bouncer->update(0.0);
    ASSERT_EQ(bouncer->currentState, &bouncer->walkBack);
    // It stands left of its post, so walking back means turning right, away from where the hero
    // was.
    EXPECT_EQ(bouncer->facing, Facing::Right);
    EXPECT_FLOAT_EQ(bouncer->velocityX, tn.runSpeed);
    putHero(50.0f, 300.0f);
    for (int i = 0; i < 400 && bouncer->currentState == &bouncer->walkBack; ++i)
        bouncer->update(ftest::kStep);
    EXPECT_EQ(bouncer->currentState, &bouncer->guard);
    // The last step would rarely end exactly on the post, so an exact 400 shows that arriving
    // places it there.
    EXPECT_FLOAT_EQ(bouncer->x, 400.0f);
    EXPECT_EQ(bouncer->facing, Facing::Left);
    putHero(400.0f - tn.guardReach + 1.0f, 300.0f);
    bouncer->update(ftest::kStep);
    EXPECT_EQ(bouncer->currentState, &bouncer->chase);
}

TEST_F(BouncerTest, TurnsToFaceTheHeroButKeepsSliding) {
    strike(*bouncer);
    force(*bouncer, &bouncer->walkBack);
    // Beyond the post on the right, so the zero-length walk-back update can put it on the post
    // without any walking.
    bouncer->x = 450.0f;
    bouncer->update(0.0); // snapped onto the post, facing Left
    putHero(200.0f, 300.0f);
    bouncer->setState(&bouncer->chase);
    const float runSpeed = bouncer->tuning().runSpeed;
    EXPECT_FLOAT_EQ(bouncer->velocityX, -runSpeed);
    // Far enough away not to set off a kick, which would replace the run animation checked below.
    putHero(bouncer->x + 100.0f, 300.0f); // jumped over it
    bouncer->update(ftest::kStep);
    EXPECT_EQ(bouncer->facing, Facing::Right);
    EXPECT_TRUE(playing(bouncer->sprite, "Bouncer/Right/Run"));
    // Entering the chase sets the running speed; later updates turn only the facing and the
    // animation. The bouncer therefore keeps sliding left while it looks right.
    EXPECT_FLOAT_EQ(bouncer->velocityX, -runSpeed);
}

// Every member of the bouncer's record with its value on the second record.
void listMembers(recordcheck::MemberList<BouncerTuning>& m) {
    // The rows place a chasing bouncer at 300, which is 100 from the post. strayLimit has to stay
    // above 100, as 236 does, or the bouncer would walk back instead of chasing or kicking.
    BouncerTuning& t = m.record;
    m.time("kickTime", t.kickTime, 1.3);
    m("runSpeed", t.runSpeed, 112.0f);
    m("kickBrake", t.kickBrake, 3.6f);
    m("guardReach", t.guardReach, 66.0f);
    m("kickReach", t.kickReach, 36.0f);
    m("strayLimit", t.strayLimit, 236.0f);
    m("kickStrayLimit", t.kickStrayLimit, 88.0f);
    m("maxHitPoints", t.maxHitPoints, 5);
    m("flashSeconds", t.flashSeconds, 0.34);
}

TEST(BouncerRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<BouncerTuning>(listMembers),
                               [](const BouncerTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<BouncerTuning>(listMembers, 5.0 * kStep);
}

// Each move on either side, against the members that shape it. The post is at 400, feet at 300.
TEST_F(BouncerTest, MovesFollowTheirRecord) {
    const auto f = static_cast<float>(kStep);
    const auto make = [&](const BouncerTuning& t) {
        return testsupport::spawnWithRecord<Bouncer>(
            *scene, object("Bouncer", "Enemy", 100, 260, 300, 40), t);
    };
    // A bouncer woken by a hit, chasing a hero on one side, held in place at x.
    const auto chasing = [&](const BouncerTuning& t, float x, float heroX) {
        // The hit wakes the bouncer at its post. Only then is it moved to x and stopped, which
        // lasts because the chase sets its speed on entry and not on each update.
        Bouncer* b = make(t);
        putHero(heroX, 300.0f);
        strike(*b);
        b->hurtTimer = 0.0;
        b->x = x;
        b->velocityX = 0.0f;
        return b;
    };
    const std::vector<ftest::Row<BouncerTuning>> rows = {
        {"runSpeed: the chase runs at the hero, either side",
         [&](const BouncerTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side < 0.0f ? "the hero left" : "the hero right");
                 Bouncer* b = make(t);
                 // Moved before the hit, because the hit starts the run and picks its direction
                 // from where the bouncer stands.
                 b->x = 300.0f;
                 putHero(300.0f + side * 150.0f, 300.0f);
                 strike(*b);
                 ASSERT_EQ(b->currentState, &b->chase);
                 b->update(kStep);
                 EXPECT_FLOAT_EQ(b->x, 300.0f + side * t.runSpeed * f);
             }
         }},
        {"kickReach: the chase kicks a hero this close, either side",
         [&](const BouncerTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side < 0.0f ? "the hero left" : "the hero right");
                 // With a reach of 36 the hero is first 36.5 away and the chase goes on, then 35.5
                 // away and the kick starts. The zero-length updates keep the distance as set.
                 Bouncer* b = chasing(t, 300.0f, 300.0f + side * (t.kickReach + 0.5f));
                 b->update(0.0);
                 EXPECT_EQ(b->currentState, &b->chase);
                 putHero(300.0f + side * (t.kickReach - 0.5f), 300.0f);
                 b->update(0.0);
                 EXPECT_EQ(b->currentState, &b->kick);
             }
         }},
        {"kickBrake, kickTime, kickStrayLimit: the kick brakes the run for its time, then chases "
         "near the post or walks back, either side",
         [&](const BouncerTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side < 0.0f ? "running left" : "running right");
                 Bouncer* b = chasing(t, 300.0f, 300.0f + side * (t.kickReach - 0.5f));
                 // chasing() leaves the bouncer standing still, so the run has to be put back for
                 // the kick to have a speed to brake.
                 b->velocityX = side * t.runSpeed;
                 b->update(0.0);
                 ASSERT_EQ(b->currentState, &b->kick);
                 b->update(kStep);
                 EXPECT_FLOAT_EQ(b->velocityX, side * t.runSpeed * (1.0f - t.kickBrake * f))
                     << "kickBrake";
                 const double kicking = b->stateTime;
                 EXPECT_NEAR(kicking + ftest::stay(*b, 10.0), t.kickTime, 2.5 * kStep)
                     << "kickTime";
                 // Where the kick ends: just inside and just beyond its stray limit.
                 for (const float off : {t.kickStrayLimit - 0.5f, t.kickStrayLimit + 0.5f}) {
                     force(*b, &b->kick);
                     b->x = b->homeX + side * off;
                     // Without speed the kick ends exactly where it was placed. For a limit of 88
                     // that is 87.5 from the post, which leads to a chase, and 88.5, which leads
                     // to the walk back.
                     b->velocityX = 0.0f;
                     ftest::stay(*b, 10.0);
                     EXPECT_EQ(b->currentState, off > t.kickStrayLimit ? &b->walkBack : &b->chase)
                         << off << " from the post";
                 }
             }
         }},
        {"strayLimit, runSpeed: a chase this far from the post walks back at the run speed and "
         "guards there, either side",
         [&](const BouncerTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side < 0.0f ? "strayed left" : "strayed right");
                 // The hero is put far away so that no kick can start. With a limit of 236 the
                 // bouncer still chases at 235.5 from its post and turns back at 236.5.
                 Bouncer* b = chasing(t, 400.0f + side * (t.strayLimit - 0.5f), -1000.0f);
                 b->update(0.0);
                 EXPECT_EQ(b->currentState, &b->chase);
                 b->x = 400.0f + side * (t.strayLimit + 0.5f);
                 b->update(0.0);
                 ASSERT_EQ(b->currentState, &b->walkBack);
                 const float x = b->x;
                 b->update(kStep);
                 // Strayed to the right it is already past the post, and the single update above
                 // puts it there. Strayed to the left it has to walk: 236.5 at a speed of 112
                 // takes about 2.1 seconds, well within the 5.2 allowed.
                 if (side < 0.0f) {
                     EXPECT_FLOAT_EQ(b->x, x + t.runSpeed * f) << "runSpeed";
                     ftest::stay(*b, 2.0 * t.strayLimit / t.runSpeed + 1.0);
                 }
                 EXPECT_EQ(b->currentState, &b->guard);
                 EXPECT_FLOAT_EQ(b->x, 400.0f);
             }
         }},
        {"guardReach: guarding its post, it chases a hero this close, either side",
         [&](const BouncerTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side < 0.0f ? "the hero left" : "the hero right");
                 Bouncer* b = make(t);
                 force(*b, &b->guard);
                 // The bouncer stands on its post at 400. With a reach of 66 a hero 66.5 away
                 // leaves it on guard and one 65.5 away starts the chase.
                 putHero(400.0f + side * (t.guardReach + 0.5f), 300.0f);
                 b->update(0.0);
                 EXPECT_EQ(b->currentState, &b->guard);
                 putHero(400.0f + side * (t.guardReach - 0.5f), 300.0f);
                 b->update(0.0);
                 EXPECT_EQ(b->currentState, &b->chase);
             }
         }},
        {"maxHitPoints, flashSeconds: the hits it takes, each flashing and shielding it",
         [&](const BouncerTuning& t) {
             Bouncer* b = make(t);
             // With 5 hit points the loop lands four hits that hurt, and the fifth, after it,
             // kills.
             for (int hit = 1; hit < t.maxHitPoints; ++hit) {
                 ASSERT_EQ(strike(*b), HurtResult::Hurt) << "hit " << hit;
                 EXPECT_DOUBLE_EQ(b->sprite->flashTimer, t.flashSeconds);
                 EXPECT_DOUBLE_EQ(b->hurtTimer, t.flashSeconds);
                 // Without this the next strike would be ignored. It also runs after the last hit
                 // of the loop, which lets the killing blow through.
                 b->hurtTimer = 0.0;
             }
             EXPECT_EQ(strike(*b), HurtResult::Killed);
         }},
    };
    ftest::runRows<BouncerTuning>(*scene, listMembers, rows);
}

} // namespace
