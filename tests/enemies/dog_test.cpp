// The guard dog (waking, running, pouncing, landing, knock-back) and the friendly dog (turning,
// petting, immune to hits). The guard dog's moves run on the shipped record and on a second one
// whose members all differ.
#include "enemies/dog.h"
#include "hero/pettable.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using ftest::kStep;

// Every member of the dog's record with its value on the second record.
void listMembers(recordcheck::MemberList<DogTuning>& m) {
    DogTuning& t = m.record;
    // The rows lean on how these values are ordered: pounceNear 18 below pounceFar 74 below
    // wakeReach 200, and pounceMinSpeed 108 below runSpeed 236. Breaking that order would put the
    // hero or the speed on the wrong side of a limit the rows try to test.
    m.time("jumpStartTime", t.jumpStartTime, 0.33);
    m.time("hurtStateTime", t.hurtStateTime, 0.56);
    m("runSpeed", t.runSpeed, 236.0f);
    m("pounceMinSpeed", t.pounceMinSpeed, 108.0f);
    m("pounceSpeedX", t.pounceSpeedX, 284.0f);
    m("pounceSpeedY", t.pounceSpeedY, 214.0f);
    m("riseGravity", t.riseGravity, 630.0f);
    m("fallGravity", t.fallGravity, 380.0f);
    m("airBrake", t.airBrake, 2.7f);
    m("knockSpeed", t.knockSpeed, 93.0f);
    m("wakeReach", t.wakeReach, 200.0f);
    m("pounceNear", t.pounceNear, 18.0f);
    m("pounceFar", t.pounceFar, 74.0f);
    // The shield goes through the plain form rather than m.time, and the hit row compares it
    // directly with hurtTimer instead of measuring it by stepping.
    m("hitShield", t.hitShield, 1.12);
    m("blinkRate", t.blinkRate, 27.0);
    m("hurtBrake", t.hurtBrake, 2.2f);
    m("maxFallSpeed", t.maxFallSpeed, 470.0f);
}

TEST(DogRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<DogTuning>(listMembers),
                               [](const DogTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<DogTuning>(listMembers, 5.0 * kStep);
}

// Nothing is spawned in advance, because the tests differ in where the dog stands, which record it
// uses and whether it is the guard dog or the friendly one.
class DogTest : public ftest::FoeTest {
protected:
    // Places a guard dog without activating it, so the caller can position the hero first.
    // Coordinates are cut to whole pixels for the map object, and leaving out the record uses its
    // default values.
    Dog* makeDog(float x, float y, const DogTuning& record = {}) {
        Dog* dog = testsupport::spawnWithRecord<Dog>(
            *scene, object("Dog", "Enemy", static_cast<int>(x), static_cast<int>(y)), record);
        // An ASSERT cannot be used in a function that returns a value, so this check records a
        // failure and still returns the pointer.
        EXPECT_NE(dog, nullptr);
        return dog;
    }
};

// Each move on either side, against the members that shape it.
TEST_F(DogTest, MovesFollowTheirRecord) {
    // The dog's speeds are floats, so the expected values are worked out with a float step too.
    const auto f = static_cast<float>(kStep);
    const char* const sides[] = {"to the left", "to the right"};
    const auto sideName = [&](float side) { return sides[side > 0.0f ? 1 : 0]; };
    const std::vector<ftest::Row<DogTuning>> rows = {
        {"wakeReach: it wakes at a hero this close across, whatever the height, either side",
         [&](const DogTuning& t) {
             for (const float side : {-1.0f, 1.0f})
                 for (const float dy : {-300.0f, 0.0f, 50.0f})
                     for (const float across : {t.wakeReach - 0.5f, t.wakeReach + 0.5f}) {
                         SCOPED_TRACE(testing::Message() << sideName(side) << ", " << across
                                                         << " across, " << dy << " down");
                         Dog* dog = makeDog(300.0f, 400.0f, t);
                         EXPECT_EQ(dog->currentState, nullptr) << "acts first on respawn";
                         // The hero is placed before activation because the dog already shows the
                         // idle animation for the hero's side right after activate(), before any
                         // update.
                         putHero(300.0f + side * across, 400.0f + dy);
                         dog->activate();
                         ASSERT_EQ(dog->currentState, &dog->idle);
                         EXPECT_TRUE(playing(dog->sprite,
                                             side > 0.0f ? "Dog/Right/Idle" : "Dog/Left/Idle"));
                         // Activation ends in idle even with the hero in reach; it takes this
                         // first update to start the run.
                         dog->update(kStep);
                         EXPECT_EQ(dog->currentState,
                                   across < t.wakeReach ? &dog->run : &dog->idle);
                     }
         }},
        {"runSpeed, pounceMinSpeed, pounceNear, pounceFar, jumpStartTime, pounceSpeedX, "
         "pounceSpeedY, riseGravity, airBrake, fallGravity: the run eases up to speed and "
         "pounces at a hero in reach ahead, then lands, either side",
         [&](const DogTuning& t) {
             floorAt(400.0f, 0.0f, 900.0f);
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(sideName(side));
                 // Starting at 300 to run right and at 600 to run left leaves room ahead on the
                 // floor, which spans 0 to 900.
                 const float x0 = side > 0.0f ? 300.0f : 600.0f;
                 Dog* dog = makeDog(x0, 400.0f, t);
                 // Ahead, within its wake reach and beyond its pounce's (the record orders them).
                 putHero(x0 + side * (t.pounceFar + t.wakeReach) / 2.0f, 400.0f);
                 dog->activate();
                 dog->update(kStep);
                 ASSERT_EQ(dog->currentState, &dog->run);
                 // The run eases from rest, 0 - (0 - runSpeed) x dt: a step of half way between
                 // the share of the run speed a pounce needs and all of it.
                 const float share = (t.pounceMinSpeed / t.runSpeed + 1.0f) / 2.0f;
                 dog->update(share);
                 EXPECT_FLOAT_EQ(dog->velocityX, side * t.runSpeed * share) << "runSpeed";
                 // The hero just outside the pounce's reach, then just inside either end of it.
                 for (const float off : {t.pounceNear - 0.5f, t.pounceFar + 0.5f}) {
                     putHero(dog->x + side * off, 400.0f);
                     dog->update(0.0);
                     EXPECT_EQ(dog->currentState, &dog->run) << off << " ahead";
                 }
                 // Fast enough, but barely short of the speed a pounce needs.
                 putHero(dog->x + side * (t.pounceNear + 0.5f), 400.0f);
                 const float fast = dog->velocityX;
                 // Now the hero is in reach and the speed is the obstacle: 107.5 against a minimum
                 // of 108. The real speed is put back afterwards, so the pounce that follows
                 // starts from a run the dog reached by itself.
                 dog->velocityX = side * (t.pounceMinSpeed - 0.5f);
                 dog->update(0.0);
                 EXPECT_EQ(dog->currentState, &dog->run) << "pounceMinSpeed";
                 dog->velocityX = fast;
                 putHero(dog->x + side * (t.pounceFar - 0.5f), 400.0f);
                 dog->update(0.0);
                 ASSERT_EQ(dog->currentState, &dog->jumpStart);
                 // The dog stops dead for the wind-up; its pounce speed comes when jumpUp is
                 // entered.
                 EXPECT_FLOAT_EQ(dog->velocityX, 0.0f);
                 EXPECT_NEAR(ftest::stay(*dog, 5.0), t.jumpStartTime, 2.5 * kStep)
                     << "jumpStartTime";
                 ASSERT_EQ(dog->currentState, &dog->jumpUp);
                 EXPECT_FLOAT_EQ(dog->velocityX, side * t.pounceSpeedX) << "pounceSpeedX";
                 EXPECT_FLOAT_EQ(dog->velocityY, -t.pounceSpeedY) << "pounceSpeedY";
                 EXPECT_FLOAT_EQ(dog->gravity, t.riseGravity) << "riseGravity";
                 dog->update(kStep);
                 // The brake takes a share of the current speed, airBrake times the step, so the
                 // first step of the rise leaves the pounce speed times one minus that share.
                 EXPECT_FLOAT_EQ(dog->velocityX, side * t.pounceSpeedX * (1.0f - t.airBrake * f))
                     << "airBrake";
                 // Notes a state when it differs from the last one noted. The loop ends at three
                 // states or after 240 steps, so a dog that never lands fails the comparison below
                 // instead of looping on.
                 std::vector<State*> path{dog->currentState};
                 for (int i = 0; i < 240 && path.size() < 3; ++i) {
                     dog->update(kStep);
                     if (dog->currentState != path.back()) {
                         path.push_back(dog->currentState);
                         if (dog->currentState == &dog->jumpDown) {
                             EXPECT_FLOAT_EQ(dog->gravity, t.fallGravity) << "fallGravity";
                         }
                     }
                 }
                 // Landing goes straight back to the run, not through idle, with the dog exactly
                 // on the floor and its fall speed cleared.
                 const std::vector<State*> expected = {&dog->jumpUp, &dog->jumpDown, &dog->run};
                 EXPECT_EQ(path, expected);
                 EXPECT_FLOAT_EQ(dog->y, 400.0f);
                 EXPECT_FLOAT_EQ(dog->velocityY, 0.0f);
             }
         }},
        {"runSpeed: a run turns when its speed changes sign, either side",
         [&](const DogTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side > 0.0f ? "turning right" : "turning left");
                 Dog* dog = makeDog(300.0f, 400.0f, t);
                 putHero(300.0f - side * 200.0f, 400.0f);
                 dog->activate();
                 force(*dog, &dog->run);
                 // Facing and speed are set by hand so the dog is running away from where the hero
                 // is about to be put.
                 dog->facing = side > 0.0f ? Facing::Left : Facing::Right;
                 dog->velocityX = -side * 10.0f;
                 putHero(300.0f + side * 200.0f, 400.0f); // now behind it
                 dog->update(0.1);                        // -10 + (10 + run speed) x 0.1, mirrored
                 // With a run speed of 236 this is -10 + 246 x 0.1 = 14.6 towards the hero. The
                 // step is long enough to cross zero in one update, and that change of sign is
                 // what must turn the dog and its animation.
                 EXPECT_FLOAT_EQ(dog->velocityX, side * (-10.0f + (10.0f + t.runSpeed) * 0.1f));
                 EXPECT_EQ(dog->facing, side > 0.0f ? Facing::Right : Facing::Left);
                 EXPECT_TRUE(playing(dog->sprite, side > 0.0f ? "Dog/Right/Run" : "Dog/Left/Run"));
             }
         }},
        {"pounceSpeedX: a wall stops the pounce, the dog 5 px short of it, either side",
         [&](const DogTuning& t) {
             wallAt(330.0f, 300.0f, 399.0f); // cells 320..336
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(sideName(side));
                 Dog* dog = makeDog(side > 0.0f ? 310.0f : 346.0f, 390.0f, t);
                 putHero(side > 0.0f ? 500.0f : 100.0f, 400.0f);
                 dog->activate();
                 // Facing is written before jumpUp is entered, because the state sets the pounce's
                 // speed on entry and the direction has to be in place by then.
                 dog->facing = side > 0.0f ? Facing::Right : Facing::Left;
                 force(*dog, &dog->jumpUp);
                 // Placed so that one step of its pounce ends with its probe, 7 px ahead, just
                 // inside the wall: at x 314 going right, 342 going left.
                 const double dt = 0.01;
                 const float end = side > 0.0f ? 314.0f : 342.0f;
                 // Backs the dog up by one step of its pounce. At a speed of 284 that is 2.84 px:
                 // going right it starts at 311.16 with the probe at 318.16, and the step would
                 // take the probe to 321, past the wall's edge at 320.
                 dog->x = end - side * t.pounceSpeedX * static_cast<float>(dt);
                 // Multiplying by side lets one less-than serve both directions: going left, a
                 // probe at 337.84 is still right of 336, and -337.84 is below -336. The start is
                 // clear of the wall as long as the pounce speed is above 100.
                 ASSERT_LT(side * (dog->x + side * 7.0f), side > 0.0f ? 320.0f : -336.0f)
                     << "pounceSpeedX: the probe starts short of the wall";
                 dog->update(dt);
                 EXPECT_EQ(dog->currentState, &dog->jumpDown);
                 EXPECT_FLOAT_EQ(dog->velocityX, 0.0f);
                 EXPECT_FLOAT_EQ(dog->x, side > 0.0f ? 315.0f : 341.0f)
                     << "5 px short of the wall, not thrown back";
             }
         }},
        {"fallGravity, maxFallSpeed: a fall gains its gravity up to its top speed",
         [&](const DogTuning& t) {
             Dog* dog = makeDog(300.0f, 100.0f, t);
             putHero(900.0f, 100.0f);
             dog->activate();
             force(*dog, &dog->jumpDown); // from rest, with no floor below
             // The number of steps needed to reach top speed from rest, with two to spare so that
             // rounding cannot end the loop early. A top speed of 470 at a gravity of 380 takes
             // about 1.24 seconds.
             const auto steps = static_cast<int>(std::ceil(t.maxFallSpeed / t.fallGravity / f)) + 2;
             float before = dog->velocityY;
             for (int i = 0; i < steps; ++i) {
                 dog->update(kStep);
                 // Checks the gain step by step, with the last one cut off at the top speed. It is
                 // an ASSERT so that the loop stops at the first wrong step instead of repeating
                 // the failure.
                 ASSERT_FLOAT_EQ(dog->velocityY,
                                 std::min(before + t.fallGravity * f, t.maxFallSpeed));
                 before = dog->velocityY;
             }
             EXPECT_FLOAT_EQ(dog->velocityY, t.maxFallSpeed) << "maxFallSpeed";
         }},
        {"knockSpeed, riseGravity, hitShield, hurtBrake, blinkRate, hurtStateTime: every hit "
         "kills, the first knocks it back away from the hero and up; it blinks out after its "
         "time, either side",
         [&](const DogTuning& t) {
             for (const float side : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(side > 0.0f ? "the hero left, knocked right"
                                          : "the hero right, knocked left");
                 Dog* dog = makeDog(300.0f, 400.0f, t);
                 // Here side is the direction of the knock, so the hero goes 50 px to the opposite
                 // side.
                 putHero(300.0f - side * 50.0f, 400.0f);
                 dog->activate();
                 EXPECT_EQ(strike(*dog), HurtResult::Killed);
                 ASSERT_EQ(dog->currentState, &dog->hurtState);
                 EXPECT_FLOAT_EQ(dog->velocityX, side * t.knockSpeed) << "knockSpeed";
                 EXPECT_FLOAT_EQ(dog->velocityY, -t.knockSpeed) << "knockSpeed";
                 EXPECT_FLOAT_EQ(dog->gravity, t.riseGravity) << "riseGravity";
                 EXPECT_DOUBLE_EQ(dog->hurtTimer, t.hitShield) << "hitShield";
                 dog->update(0.04);
                 // With a knock of 93 and a brake of 2.2, a step of 0.04 leaves 93 x (1 - 0.088),
                 // about 84.8.
                 EXPECT_FLOAT_EQ(dog->velocityX, side * t.knockSpeed * (1.0f - t.hurtBrake * 0.04f))
                     << "hurtBrake";
                 // Puts the dog in the middle of its shield. The second hit still reports a kill,
                 // but stateTime stays at the 0.04 of the one update so far, which shows the hurt
                 // state was not entered again.
                 dog->hurtTimer = 0.5;
                 EXPECT_EQ(strike(*dog), HurtResult::Killed);
                 EXPECT_DOUBLE_EQ(dog->stateTime, 0.04) << "not restarted";

                 // The blink follows the sign of a cosine of stateTime. At a rate of 27 the dog is
                 // hidden at about 0.037 seconds and shown at about 0.018, and both moments fall
                 // well inside a hurt state of 0.56, so the zero steps do not end it.
                 dog->stateTime = 1.0 / t.blinkRate; // cos(pi): hidden
                 dog->update(0.0);
                 EXPECT_EQ(dog->sprite->color, 0u) << "blinkRate";
                 dog->stateTime = 0.5 / t.blinkRate - 1e-4; // cos just short of pi / 2: shown
                 dog->update(0.0);
                 EXPECT_EQ(dog->sprite->color, 0xFFFFFFFFu) << "blinkRate";

                 // Puts the timer back to the start so that stay() measures the whole length of
                 // the hurt state.
                 dog->stateTime = 0.0;
                 EXPECT_NEAR(ftest::stay(*dog, 5.0), t.hurtStateTime, 2.5 * kStep)
                     << "hurtStateTime";
                 // When its time runs out the dog deactivates and has no current state. Activating
                 // it again must bring it back to idle in full colour, even if the blink last left
                 // it hidden.
                 EXPECT_FALSE(dog->active);
                 EXPECT_EQ(dog->currentState, nullptr);
                 dog->activate();
                 EXPECT_EQ(dog->currentState, &dog->idle);
                 EXPECT_EQ(dog->sprite->color, 0xFFFFFFFFu);
             }
         }},
    };
    ftest::runRows<DogTuning>(*scene, listMembers, rows);
}

TEST_F(DogTest, FriendlyDogSitsTurnsToTheHeroStandsWhenPettedAndIgnoresHits) {
    DogFriend* friendly =
        spawnFromMap<DogFriend>("DogFriend", object("DogFriend", "Enemy", 300, 400));
    ASSERT_NE(friendly, nullptr);
    // Unlike the guard dog, the friendly one is already in its first state once spawned, without a
    // call to activate().
    ASSERT_EQ(friendly->currentState, &friendly->seated);
    EXPECT_EQ(friendly->sprite->depth, 101);
    EXPECT_TRUE(playing(friendly->sprite, "Dog/Right/Sitting"));
    float zone[4];
    EXPECT_TRUE(friendly->sprite->getHitbox("ThePetZone", zone));

    // The dog sits at 300, so a hero at 200 makes it turn left and one at 400 makes it turn back
    // right.
    putHero(200.0f, 400.0f);
    friendly->update(ftest::kStep);
    EXPECT_EQ(friendly->facing, Facing::Left);
    EXPECT_TRUE(playing(friendly->sprite, "Dog/Left/SitReverse"));
    putHero(400.0f, 400.0f);
    friendly->update(ftest::kStep);
    EXPECT_EQ(friendly->facing, Facing::Right);

    // Goes through the Pettable interface, so the states are the ones a caller would get without
    // knowing the concrete type: pettedState() must lead to standing and restState() back to the
    // seat.
    Pettable* pettable = friendly;
    friendly->setState(pettable->pettedState());
    EXPECT_TRUE(playing(friendly->sprite, "Dog/Right/Standing"));
    // The hero moves behind the dog while it stands. It would turn if it were seated, so the
    // unchanged facing shows that petting suspends the turning.
    putHero(100.0f, 400.0f);
    friendly->update(ftest::kStep);
    EXPECT_EQ(friendly->facing, Facing::Right) << "turns only while seated";
    friendly->setState(pettable->restState());
    EXPECT_EQ(friendly->currentState, &friendly->seated);

    EXPECT_EQ(strike(*friendly), HurtResult::Ignored);
    EXPECT_TRUE(friendly->active);
}

} // namespace
