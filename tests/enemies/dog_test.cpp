// The guard dog (waking, running, pouncing, landing, knock-back) and the friendly dog (turning,
// petting, immune to hits). The guard dog's checks run on the shipped record and on a second one
// whose members of a kind all differ.
#include "enemies/dog.h"
#include "hero/pettable.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/distinct_record.h"
#include "tests/support/second_record.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// No two members of a kind share a value and none keeps its shipped one; the orderings hold.
DogTuning distinctTuning() {
    DogTuning t;
    t.jumpStartTime = 0.37;
    t.hurtStateTime = 0.56;
    t.hitShield = 1.12;
    t.blinkRate = 27.0;
    t.runSpeed = 236.0f;
    t.pounceMinSpeed = 108.0f;
    t.pounceSpeedX = 284.0f;
    t.pounceSpeedY = 214.0f;
    t.knockSpeed = 93.0f;
    t.maxFallSpeed = 470.0f;
    t.riseGravity = 630.0f;
    t.fallGravity = 380.0f;
    t.airBrake = 2.7f;
    t.hurtBrake = 2.2f;
    t.wakeReach = 200.0f;
    t.pounceNear = 18.0f;
    t.pounceFar = 74.0f;
    return t;
}

TEST(DogRecord, TheSecondRecordTellsEveryMemberApartAndKeepsTheOrderings) {
    const DogTuning t = distinctTuning();
    // By kind: the times, the speeds and falls, the per-second brakes, the reaches.
    recordcheck::expectEveryMemberSet(
        t, {{{"jumpStartTime", &DogTuning::jumpStartTime},
             {"hurtStateTime", &DogTuning::hurtStateTime},
             {"hitShield", &DogTuning::hitShield},
             {"blinkRate", &DogTuning::blinkRate}},
            {{"runSpeed", &DogTuning::runSpeed},
             {"pounceMinSpeed", &DogTuning::pounceMinSpeed},
             {"pounceSpeedX", &DogTuning::pounceSpeedX},
             {"pounceSpeedY", &DogTuning::pounceSpeedY},
             {"knockSpeed", &DogTuning::knockSpeed},
             {"maxFallSpeed", &DogTuning::maxFallSpeed},
             {"riseGravity", &DogTuning::riseGravity},
             {"fallGravity", &DogTuning::fallGravity}},
            {{"airBrake", &DogTuning::airBrake}, {"hurtBrake", &DogTuning::hurtBrake}},
            {{"wakeReach", &DogTuning::wakeReach},
             {"pounceNear", &DogTuning::pounceNear},
             {"pounceFar", &DogTuning::pounceFar}}});
    recordcheck::expectOrdered(t, [](const DogTuning& r) { return ordered(r); });
}

class DogTest : public ftest::FoeTest {
protected:
    Dog* makeDog(float x, float y, const DogTuning& record = {}) {
        Dog* dog = testsupport::spawnWithRecord<Dog>(
            *scene, object("Dog", "Enemy", static_cast<int>(x), static_cast<int>(y)), record);
        EXPECT_NE(dog, nullptr);
        return dog;
    }
};

// The checks that read the record, on the shipped one and on the second.
class DogRecords : public DogTest, public testing::WithParamInterface<bool> {
protected:
    DogTuning record() const { return GetParam() ? distinctTuning() : DogTuning{}; }
};

TEST_P(DogRecords, WakesOnlyByHorizontalDistance) {
    struct Case {
        float dx, dy;
        bool runs;
    };
    const DogTuning tn = record();
    const float reach = tn.wakeReach;
    const Case cases[] = {
        {reach - 1.0f, -300.0f, true}, {reach, 0.0f, false}, {-reach + 0.1f, 50.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " (wakeReach)");
        Dog* dog = makeDog(300.0f, 400.0f, tn);
        EXPECT_EQ(dog->currentState, nullptr) << "acts first on respawn";
        putHero(300.0f + c.dx, 400.0f + c.dy);
        dog->activate();
        ASSERT_EQ(dog->currentState, &dog->idle);
        EXPECT_TRUE(playing(dog->sprite, c.dx > 0 ? "Dog/Right/Idle" : "Dog/Left/Idle"));
        dog->update(ftest::kStep);
        EXPECT_EQ(dog->currentState, c.runs ? &dog->run : &dog->idle);
    }
}

TEST_P(DogRecords, RunsUpToSpeedPouncesAndLandsOnTypeOneTiles) {
    floorAt(400.0f, 0.0f, 900.0f);
    Dog* dog = makeDog(300.0f, 400.0f, record());
    const DogTuning& tn = dog->tuning();
    // Ahead, within its wake reach and beyond its pounce's (the record orders them).
    putHero(300.0f + (tn.pounceFar + tn.wakeReach) / 2.0f, 400.0f);
    dog->activate();
    dog->update(ftest::kStep);
    ASSERT_EQ(dog->currentState, &dog->run);
    // The run eases from rest, 0 - (0 - runSpeed) x dt: a step of half way between the share of
    // the run speed a pounce needs and all of it (the record orders pounceMinSpeed < runSpeed).
    const float share = (tn.pounceMinSpeed / tn.runSpeed + 1.0f) / 2.0f;
    dog->update(share);
    EXPECT_FLOAT_EQ(dog->velocityX, tn.runSpeed * share) << "runSpeed";
    ASSERT_GT(dog->velocityX, tn.pounceMinSpeed) << "runSpeed, pounceMinSpeed";

    // The hero within the pounce's reach ahead and the dog fast enough: it crouches.
    putHero(dog->x + (tn.pounceNear + tn.pounceFar) / 2.0f, 400.0f);
    dog->update(0.0);
    ASSERT_EQ(dog->currentState, &dog->jumpStart);
    EXPECT_FLOAT_EQ(dog->velocityX, 0.0f);
    dog->update(tn.jumpStartTime);
    dog->update(0.01);
    EXPECT_EQ(dog->currentState, &dog->jumpStart) << "its time seen, not beyond";
    dog->update(0.0);
    ASSERT_EQ(dog->currentState, &dog->jumpUp);
    EXPECT_FLOAT_EQ(dog->velocityX, tn.pounceSpeedX) << "pounceSpeedX";
    EXPECT_FLOAT_EQ(dog->velocityY, -tn.pounceSpeedY) << "pounceSpeedY";
    EXPECT_FLOAT_EQ(dog->gravity, tn.riseGravity) << "riseGravity";
    dog->update(ftest::kStep);
    EXPECT_FLOAT_EQ(dog->velocityX,
                    tn.pounceSpeedX * (1.0f - tn.airBrake * static_cast<float>(ftest::kStep)))
        << "airBrake";

    std::vector<State*> path{dog->currentState};
    for (int i = 0; i < 240 && path.size() < 3; ++i) {
        dog->update(ftest::kStep);
        if (dog->currentState != path.back()) {
            path.push_back(dog->currentState);
            if (dog->currentState == &dog->jumpDown) {
                EXPECT_FLOAT_EQ(dog->gravity, tn.fallGravity) << "fallGravity";
            }
        }
    }
    const std::vector<State*> expected = {&dog->jumpUp, &dog->jumpDown, &dog->run};
    EXPECT_EQ(path, expected);
    EXPECT_FLOAT_EQ(dog->y, 400.0f);
    EXPECT_FLOAT_EQ(dog->velocityY, 0.0f);
}

TEST_P(DogRecords, TurnsWhenItsRunSpeedChangesSign) {
    Dog* dog = makeDog(300.0f, 400.0f, record());
    putHero(500.0f, 400.0f);
    dog->activate();
    force(*dog, &dog->run);
    dog->facing = Facing::Right;
    dog->velocityX = 10.0f;
    putHero(100.0f, 400.0f); // now behind it
    dog->update(0.1);        // 10 - (10 + run speed) x 0.1
    EXPECT_FLOAT_EQ(dog->velocityX, 10.0f - (10.0f + dog->tuning().runSpeed) * 0.1f) << "runSpeed";
    EXPECT_EQ(dog->facing, Facing::Left);
    EXPECT_TRUE(playing(dog->sprite, "Dog/Left/Run"));
}

TEST_P(DogRecords, AWallStopsThePounce) {
    wallAt(330.0f, 300.0f, 399.0f); // cells 320..336
    Dog* dog = makeDog(310.0f, 390.0f, record());
    putHero(500.0f, 400.0f);
    dog->activate();
    force(*dog, &dog->jumpUp);
    // Placed so that one step of its pounce (pounceSpeedX) ends at x 314, its probe 7 px ahead
    // just inside the wall.
    const double dt = 0.01;
    dog->x = 314.0f - dog->tuning().pounceSpeedX * static_cast<float>(dt);
    ASSERT_LT(dog->x + 7.0f, 320.0f) << "pounceSpeedX: the probe starts short of the wall";
    dog->update(dt);
    EXPECT_EQ(dog->currentState, &dog->jumpDown);
    EXPECT_FLOAT_EQ(dog->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(dog->x, 315.0f) << "5 px short of the wall, not thrown back";
    // The same from the other side.
    force(*dog, &dog->jumpDown);
    dog->x = 342.0f; // the probe 7 px to the left touches the wall's last column
    dog->velocityX = -50.0f;
    dog->update(0.0);
    EXPECT_FLOAT_EQ(dog->x, 341.0f);
}

TEST_P(DogRecords, AFallGainsItsGravityUpToItsTopSpeed) {
    Dog* dog = makeDog(300.0f, 100.0f, record());
    const DogTuning& tn = dog->tuning();
    putHero(900.0f, 100.0f);
    dog->activate();
    force(*dog, &dog->jumpDown); // from rest, with no floor below
    const auto f = static_cast<float>(ftest::kStep);
    const auto steps = static_cast<int>(std::ceil(tn.maxFallSpeed / tn.fallGravity / f)) + 2;
    float before = dog->velocityY;
    for (int i = 0; i < steps; ++i) {
        dog->update(ftest::kStep);
        ASSERT_FLOAT_EQ(dog->velocityY, std::min(before + tn.fallGravity * f, tn.maxFallSpeed))
            << "fallGravity, maxFallSpeed";
        before = dog->velocityY;
    }
    EXPECT_FLOAT_EQ(dog->velocityY, tn.maxFallSpeed) << "maxFallSpeed";
}

TEST_P(DogRecords, EveryHitKillsButOnlyTheFirstKnocksItBackAndItBlinksOut) {
    Dog* dog = makeDog(300.0f, 400.0f, record());
    putHero(250.0f, 400.0f);
    dog->activate();
    const DogTuning& tn = dog->tuning();
    EXPECT_EQ(strike(*dog), HurtResult::Killed);
    ASSERT_EQ(dog->currentState, &dog->hurtState);
    EXPECT_FLOAT_EQ(dog->velocityX, tn.knockSpeed) << "knockSpeed, away from the hero";
    EXPECT_FLOAT_EQ(dog->velocityY, -tn.knockSpeed) << "knockSpeed";
    EXPECT_FLOAT_EQ(dog->gravity, tn.riseGravity) << "riseGravity";
    EXPECT_DOUBLE_EQ(dog->hurtTimer, tn.hitShield) << "hitShield";
    dog->update(0.04);
    EXPECT_FLOAT_EQ(dog->velocityX, tn.knockSpeed * (1.0f - tn.hurtBrake * 0.04f)) << "hurtBrake";
    dog->hurtTimer = 0.5;
    EXPECT_EQ(strike(*dog), HurtResult::Killed);
    EXPECT_DOUBLE_EQ(dog->stateTime, 0.04) << "not restarted";

    dog->stateTime = 1.0 / tn.blinkRate; // cos(pi): hidden
    dog->update(0.0);
    EXPECT_EQ(dog->sprite->color, 0u);
    dog->stateTime = 0.0;
    dog->update(0.0);
    EXPECT_EQ(dog->sprite->color, 0xFFFFFFFFu);

    dog->stateTime = tn.hurtStateTime;
    dog->update(0.0);
    EXPECT_TRUE(dog->active) << "its time is not beyond it";
    dog->update(0.01);
    dog->update(0.0);
    EXPECT_FALSE(dog->active);
    EXPECT_EQ(dog->currentState, nullptr);
    dog->activate();
    EXPECT_EQ(dog->currentState, &dog->idle);
    EXPECT_EQ(dog->sprite->color, 0xFFFFFFFFu);
}

TEST_F(DogTest, FriendlyDogSitsTurnsToTheHeroStandsWhenPettedAndIgnoresHits) {
    DogFriend* friendly =
        spawnFromMap<DogFriend>("DogFriend", object("DogFriend", "Enemy", 300, 400));
    ASSERT_NE(friendly, nullptr);
    ASSERT_EQ(friendly->currentState, &friendly->seated);
    EXPECT_EQ(friendly->sprite->depth, 101);
    EXPECT_TRUE(playing(friendly->sprite, "Dog/Right/Sitting"));
    float zone[4];
    EXPECT_TRUE(friendly->sprite->getHitbox("ThePetZone", zone));

    putHero(200.0f, 400.0f);
    friendly->update(ftest::kStep);
    EXPECT_EQ(friendly->facing, Facing::Left);
    EXPECT_TRUE(playing(friendly->sprite, "Dog/Left/SitReverse"));
    putHero(400.0f, 400.0f);
    friendly->update(ftest::kStep);
    EXPECT_EQ(friendly->facing, Facing::Right);

    Pettable* pettable = friendly;
    friendly->setState(pettable->pettedState());
    EXPECT_TRUE(playing(friendly->sprite, "Dog/Right/Standing"));
    putHero(100.0f, 400.0f);
    friendly->update(ftest::kStep);
    EXPECT_EQ(friendly->facing, Facing::Right) << "turns only while seated";
    friendly->setState(pettable->restState());
    EXPECT_EQ(friendly->currentState, &friendly->seated);

    EXPECT_EQ(strike(*friendly), HurtResult::Ignored);
    EXPECT_TRUE(friendly->active);
}

INSTANTIATE_TEST_SUITE_P(ShippedAndDistinct, DogRecords, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DistinctRecord" : "ShippedRecord";
                         });

} // namespace
