// The bouncer: the arena it locks, its four hit points, chase, kick, the walk back to its post and
// its defeat.
#include "enemies/bouncer.h"
#include "tests/enemies/foes_fixture.h"

#include <gtest/gtest.h>

namespace {

class BouncerTest : public ftest::FoeTest {
protected:
    void SetUp() override {
        ftest::FoeTest::SetUp();
        if (HasFatalFailure())
            return;
        // The guarded span runs from 100 to 400; the post is at 400, feet at 300.
        bouncer = spawnFromMap<Bouncer>("Bouncer", object("Bouncer", "Enemy", 100, 260, 300, 40));
        ASSERT_NE(bouncer, nullptr);
    }
    Bouncer* bouncer = nullptr;
};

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

    EXPECT_EQ(strike(*bouncer), HurtResult::Hurt);
    EXPECT_EQ(bouncer->currentState, &bouncer->chase) << "the first hit wakes it";
    EXPECT_DOUBLE_EQ(bouncer->sprite->flashTimer, bouncer->tuning().flashSeconds);
    EXPECT_DOUBLE_EQ(bouncer->hurtTimer, bouncer->tuning().flashSeconds);
    EXPECT_EQ(strike(*bouncer), HurtResult::Ignored) << "flashing";
    EXPECT_EQ(bouncer->hitPoints, bouncer->tuning().maxHitPoints - 1);
    const HurtResult expected[] = {HurtResult::Hurt, HurtResult::Hurt, HurtResult::Killed};
    for (HurtResult result : expected) {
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
    strike(*bouncer); // from Sentry: no lock
    EXPECT_FALSE(scene->arenaLocked);
    ASSERT_EQ(bouncer->currentState, &bouncer->chase);
    EXPECT_FLOAT_EQ(bouncer->velocityX, -tn.runSpeed);
    EXPECT_TRUE(playing(bouncer->sprite, "Bouncer/Right/Run")) << "facing None shows Right";

    for (int i = 0; i < 120 && bouncer->currentState == &bouncer->chase; ++i)
        bouncer->update(ftest::kStep);
    ASSERT_EQ(bouncer->currentState, &bouncer->kick);
    EXPECT_LT(bouncer->x - 300.0f, tn.kickReach);
    EXPECT_TRUE(playing(bouncer->sprite, "Bouncer/Right/Kick"));

    // The kick ends after more than its time; near enough the post it chases again.
    bouncer->update(tn.kickTime / 2.0);
    bouncer->update(tn.kickTime / 2.0);
    EXPECT_EQ(bouncer->currentState, &bouncer->kick);
    bouncer->update(0.01);
    EXPECT_EQ(bouncer->currentState, &bouncer->chase);

    // Too far from the post: back it goes, and it guards there facing Left.
    bouncer->x = bouncer->homeX - tn.strayLimit - 1.0f;
    bouncer->update(0.0);
    ASSERT_EQ(bouncer->currentState, &bouncer->walkBack);
    EXPECT_EQ(bouncer->facing, Facing::Right);
    EXPECT_FLOAT_EQ(bouncer->velocityX, tn.runSpeed);
    putHero(50.0f, 300.0f);
    for (int i = 0; i < 400 && bouncer->currentState == &bouncer->walkBack; ++i)
        bouncer->update(ftest::kStep);
    EXPECT_EQ(bouncer->currentState, &bouncer->guard);
    EXPECT_FLOAT_EQ(bouncer->x, 400.0f);
    EXPECT_EQ(bouncer->facing, Facing::Left);
    putHero(400.0f - tn.guardReach + 1.0f, 300.0f);
    bouncer->update(ftest::kStep);
    EXPECT_EQ(bouncer->currentState, &bouncer->chase);
}

TEST_F(BouncerTest, TurnsToFaceTheHeroButKeepsSliding) {
    strike(*bouncer);
    force(*bouncer, &bouncer->walkBack);
    bouncer->x = 450.0f;
    bouncer->update(0.0); // snapped onto the post, facing Left
    putHero(200.0f, 300.0f);
    bouncer->setState(&bouncer->chase);
    const float runSpeed = bouncer->tuning().runSpeed;
    EXPECT_FLOAT_EQ(bouncer->velocityX, -runSpeed);
    putHero(bouncer->x + 100.0f, 300.0f); // jumped over it
    bouncer->update(ftest::kStep);
    EXPECT_EQ(bouncer->facing, Facing::Right);
    EXPECT_TRUE(playing(bouncer->sprite, "Bouncer/Right/Run"));
    EXPECT_FLOAT_EQ(bouncer->velocityX, -runSpeed);
}

} // namespace
