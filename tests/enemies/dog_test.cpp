// The guard dog (waking, running, pouncing, landing, knock-back) and the friendly dog (turning,
// petting, immune to hits).
#include "enemies/dog.h"
#include "hero/pettable.h"
#include "tests/enemies/foes_fixture.h"

#include <gtest/gtest.h>

namespace {

class DogTest : public ftest::FoeTest {
protected:
    Dog* makeDog(float x, float y) {
        Dog* dog = spawnFromMap<Dog>(
            "Dog", object("Dog", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        EXPECT_NE(dog, nullptr);
        return dog;
    }
};

TEST_F(DogTest, WakesOnlyByHorizontalDistance) {
    struct Case {
        float dx, dy;
        bool runs;
    };
    const float reach = DogTuning{}.wakeReach;
    const Case cases[] = {
        {reach - 1.0f, -300.0f, true}, {reach, 0.0f, false}, {-reach + 0.1f, 50.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Dog* dog = makeDog(300.0f, 400.0f);
        EXPECT_EQ(dog->currentState, nullptr) << "acts first on respawn";
        putHero(300.0f + c.dx, 400.0f + c.dy);
        dog->activate();
        ASSERT_EQ(dog->currentState, &dog->idle);
        EXPECT_TRUE(playing(dog->sprite, c.dx > 0 ? "Dog/Right/Idle" : "Dog/Left/Idle"));
        dog->update(ftest::kStep);
        EXPECT_EQ(dog->currentState, c.runs ? &dog->run : &dog->idle);
    }
}

TEST_F(DogTest, RunsUpToSpeedPouncesAndLandsOnTypeOneTiles) {
    floorAt(400.0f, 0.0f, 900.0f);
    Dog* dog = makeDog(300.0f, 400.0f);
    putHero(480.0f, 400.0f);
    dog->activate();
    const DogTuning& tn = dog->tuning();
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
    EXPECT_FLOAT_EQ(dog->velocityX, tn.pounceSpeedX);
    EXPECT_FLOAT_EQ(dog->velocityY, -tn.pounceSpeedY);
    EXPECT_FLOAT_EQ(dog->gravity, tn.riseGravity);

    std::vector<State*> path{dog->currentState};
    for (int i = 0; i < 240 && path.size() < 3; ++i) {
        dog->update(ftest::kStep);
        if (dog->currentState != path.back())
            path.push_back(dog->currentState);
    }
    const std::vector<State*> expected = {&dog->jumpUp, &dog->jumpDown, &dog->run};
    EXPECT_EQ(path, expected);
    EXPECT_FLOAT_EQ(dog->y, 400.0f);
    EXPECT_FLOAT_EQ(dog->velocityY, 0.0f);
}

TEST_F(DogTest, TurnsWhenItsRunSpeedChangesSign) {
    Dog* dog = makeDog(300.0f, 400.0f);
    putHero(500.0f, 400.0f);
    dog->activate();
    force(*dog, &dog->run);
    dog->facing = Facing::Right;
    dog->velocityX = 10.0f;
    putHero(100.0f, 400.0f); // now behind it
    dog->update(0.1);        // 10 - (10 + run speed) x 0.1
    EXPECT_FLOAT_EQ(dog->velocityX, 10.0f - (10.0f + dog->tuning().runSpeed) * 0.1f);
    EXPECT_EQ(dog->facing, Facing::Left);
    EXPECT_TRUE(playing(dog->sprite, "Dog/Left/Run"));
}

TEST_F(DogTest, AWallStopsThePounce) {
    wallAt(330.0f, 300.0f, 399.0f); // cells 320..336
    Dog* dog = makeDog(310.0f, 390.0f);
    putHero(500.0f, 400.0f);
    dog->activate();
    force(*dog, &dog->jumpUp);
    dog->update(0.01); // x 313: the wall 7 px ahead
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

TEST_F(DogTest, EveryHitKillsButOnlyTheFirstKnocksItBackAndItBlinksOut) {
    Dog* dog = makeDog(300.0f, 400.0f);
    putHero(250.0f, 400.0f);
    dog->activate();
    const DogTuning& tn = dog->tuning();
    EXPECT_EQ(strike(*dog), HurtResult::Killed);
    ASSERT_EQ(dog->currentState, &dog->hurtState);
    EXPECT_FLOAT_EQ(dog->velocityX, tn.knockSpeed) << "away from the hero";
    EXPECT_FLOAT_EQ(dog->velocityY, -tn.knockSpeed);
    EXPECT_DOUBLE_EQ(dog->hurtTimer, tn.hitShield);
    dog->update(0.04);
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

} // namespace
