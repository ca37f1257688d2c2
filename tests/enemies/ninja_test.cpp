// The ninja: its start from the map, waking, the run-attack-jump cycle on real tiles, release,
// the glide with its glider, and death by any hit.
#include "enemies/ninja.h"
#include "tests/enemies/foes_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class NinjaTest : public ftest::FoeTest {
protected:
    Ninja* makeNinja(float x, float y, std::optional<std::string> glider = std::nullopt) {
        Tilemap::MapObject o = object("Ninja", "Enemy", static_cast<int>(x), static_cast<int>(y));
        if (glider)
            o.properties["Glider"].text = *glider;
        Ninja* ninja = spawnFromMap<Ninja>("Ninja", o);
        EXPECT_NE(ninja, nullptr);
        return ninja;
    }
};

TEST_F(NinjaTest, MapObjectChoosesGlideOnlyForTheExactTextTrue) {
    struct Case {
        std::optional<std::string> glider;
        bool glides;
    };
    const Case cases[] = {
        {std::nullopt, false}, {"true", true}, {"True", false}, {"false", false}, {"1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glider.value_or("(absent)"));
        Ninja* ninja = makeNinja(100.0f, 400.0f, c.glider);
        ASSERT_NE(ninja, nullptr);
        EXPECT_EQ(ninja->initialState, c.glides ? &ninja->glide : &ninja->idle);
        EXPECT_EQ(ninja->currentState, nullptr) << "nothing happens before activation";
        ASSERT_NE(ninja->sprite, nullptr);
        EXPECT_EQ(ninja->sprite->depth, 103);
    }
}

TEST_F(NinjaTest, IdleNinjaRunsForAHeroWithinItsReachAndNotFarBelow) {
    struct Case {
        float dx, dy;
        bool runs;
    };
    const NinjaTuning tn{};
    const Case cases[] = {
        {100.0f, 0.0f, true},
        {tn.wakeReach - 1.0f, -300.0f, true},
        {tn.wakeReach, 0.0f, false},
        {-100.0f, tn.wakeBelow, true},
        {-100.0f, tn.wakeBelow + 1.0f, false},
        {0.5f - tn.wakeReach, 0.0f, true},
    };
    floorAt(400.0f, 0.0f, 900.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        Ninja* ninja = makeNinja(400.0f, 400.0f);
        putHero(400.0f + c.dx, 400.0f + c.dy);
        ninja->activate();
        ASSERT_EQ(ninja->currentState, &ninja->idle);
        ninja->update(ftest::kStep);
        EXPECT_EQ(ninja->currentState, c.runs ? &ninja->run : &ninja->idle);
        scene->entities.pop_back();
    }
}

TEST_F(NinjaTest, IdleNinjaTurnsWithReverseButNotForAHeroLevelInX) {
    Ninja* ninja = makeNinja(400.0f, 400.0f);
    putHero(400.0f, 430.0f); // too far below to wake it
    ninja->activate();
    EXPECT_EQ(ninja->facing, Facing::Right) << "equal x faces Right";
    ninja->update(ftest::kStep);
    EXPECT_TRUE(playing(ninja->sprite, "Ninja/Right/Idle"));

    putHero(350.0f, 430.0f);
    ninja->update(ftest::kStep);
    EXPECT_EQ(ninja->facing, Facing::Left);
    EXPECT_TRUE(playing(ninja->sprite, "Ninja/Left/Reverse"));
    EXPECT_EQ(ninja->currentState, &ninja->idle);
}

TEST_F(NinjaTest, RunsAttacksAFacingHeroThenSpringsBackAndLands) {
    floorAt(400.0f, 0.0f, 900.0f);
    Ninja* ninja = makeNinja(300.0f, 400.0f);
    putHero(390.0f, 400.0f, Facing::Left); // facing the ninja
    ninja->activate();

    std::vector<State*> path{ninja->currentState};
    for (int i = 0; i < 240 && path.size() < 6; ++i) {
        step(ftest::kStep);
        if (ninja->currentState != path.back())
            path.push_back(ninja->currentState);
    }
    const std::vector<State*> expected = {&ninja->idle,      &ninja->run,     &ninja->attack,
                                          &ninja->jumpStart, &ninja->jumpEnd, &ninja->run};
    EXPECT_EQ(path, expected);
    EXPECT_FLOAT_EQ(ninja->y, 400.0f) << "landed on the floor's top";
    EXPECT_EQ(ninja->facing, Facing::Left) << "faces the hero it leapt past";
    EXPECT_TRUE(heard("step02"));
}

TEST_F(NinjaTest, JumpStartFacesTheHeroAndLeapsAwayFromIt) {
    Ninja* ninja = makeNinja(300.0f, 400.0f);
    putHero(500.0f, 400.0f);
    ninja->activate();
    ninja->setState(&ninja->jumpStart);
    const NinjaTuning& tn = ninja->tuning();
    EXPECT_EQ(ninja->facing, Facing::Right);
    EXPECT_FLOAT_EQ(ninja->velocityX, -tn.backflipSpeedX);
    EXPECT_FLOAT_EQ(ninja->velocityY, -tn.backflipSpeedY);
    EXPECT_FLOAT_EQ(ninja->gravity, tn.backflipGravity);
}

TEST_F(NinjaTest, JumpEndKicksOffAWallBackIntoJumpStart) {
    wallAt(280.0f, 300.0f, 399.0f); // cells 272..288 wide, down to the row above the feet
    Ninja* ninja = makeNinja(300.0f, 400.0f);
    putHero(500.0f, 400.0f);
    ninja->activate();
    ninja->setState(&ninja->jumpEnd);
    ninja->velocityX = -150.0f;
    ninja->velocityY = 0.0f;
    ninja->gravity = 0.0f;
    ninja->update(0.1); // x 285: the wall is 8 px to the left
    EXPECT_EQ(ninja->currentState, &ninja->jumpStart);
    EXPECT_FLOAT_EQ(ninja->x, 296.0f) << "snapped out of the left wall";
    EXPECT_FLOAT_EQ(ninja->velocityX, -150.0f) << "away from the hero on the right";
}

TEST_F(NinjaTest, ReleaseSpinsAtOnceOrAfterThePositiveDelay) {
    for (double delay : {0.0, -1.0}) {
        Ninja* ninja = makeNinja(300.0f, 400.0f);
        ninja->release(delay);
        EXPECT_EQ(ninja->currentState, &ninja->spin) << delay;
        EXPECT_FLOAT_EQ(ninja->velocityY, -ninja->tuning().spinSpeed);
        EXPECT_FLOAT_EQ(ninja->gravity, ninja->tuning().spinGravity);
    }
    Ninja* ninja = makeNinja(300.0f, 400.0f);
    ninja->release(0.25);
    EXPECT_EQ(ninja->currentState, &ninja->delay);
    // Steps of exactly 1/8 s: the update that sees 0.25 s in the state leaves.
    ninja->update(0.125);
    ninja->update(0.125);
    EXPECT_EQ(ninja->currentState, &ninja->delay);
    ninja->update(0.125);
    EXPECT_EQ(ninja->currentState, &ninja->spin);
}

TEST_F(NinjaTest, GlidesInFromAboveItsSpawnAndLeavesTheGlider) {
    floorAt(400.0f, 0.0f, 900.0f);
    Ninja* ninja = makeNinja(300.0f, 400.0f, "true");
    putHero(600.0f, 400.0f);
    ninja->activate();
    ASSERT_EQ(ninja->currentState, &ninja->glide);
    const NinjaTuning& tn = ninja->tuning();
    EXPECT_FLOAT_EQ(ninja->y, 400.0f - tn.glideHeight);
    EXPECT_FLOAT_EQ(ninja->velocityX, tn.glideSpeedX);
    EXPECT_TRUE(playing(ninja->sprite, "Ninja/Right/GliderFull"));

    // It dies in the air and comes back: the glide starts above the spawn point again.
    ninja->update(ftest::kStep);
    EXPECT_EQ(strike(*ninja), HurtResult::Killed);
    EXPECT_FALSE(ninja->active);
    ninja->activate();
    EXPECT_EQ(ninja->currentState, &ninja->glide);
    EXPECT_FLOAT_EQ(ninja->y, 400.0f - tn.glideHeight);

    putHero(ninja->x + tn.dropReach - 1.0f, 400.0f);
    EXPECT_EQ(countOf<NinjaGlider>(), 0);
    ninja->update(ftest::kStep);
    EXPECT_EQ(ninja->currentState, &ninja->spin);
    ASSERT_EQ(countOf<NinjaGlider>(), 1);
    const NinjaGlider* glider = firstOf<NinjaGlider>();
    EXPECT_FLOAT_EQ(glider->x, ninja->x);
    EXPECT_EQ(glider->facing, Facing::Right);
    EXPECT_FLOAT_EQ(glider->velocityX, tn.glideSpeedX);
    EXPECT_TRUE(playing(glider->sprite, "Ninja/Right/GliderEmpty"));
    EXPECT_EQ(glider->sprite->depth, 102);

    // Spin drops onto the floor and runs.
    for (int i = 0; i < 120 && ninja->currentState == &ninja->spin; ++i)
        ninja->update(ftest::kStep);
    EXPECT_EQ(ninja->currentState, &ninja->run);
    EXPECT_FLOAT_EQ(ninja->y, 400.0f);
    EXPECT_EQ(ninja->sprite->depth, 53);
}

TEST_F(NinjaTest, GliderRisesAwayAndGoesOnlyOnceOutsideTheView) {
    NinjaGlider* glider = scene->spawn<NinjaGlider>(300.0f, 200.0f, Facing::Left);
    const NinjaTuning& tn = glider->tuning();
    EXPECT_FLOAT_EQ(glider->velocityX, -tn.glideSpeedX);
    scene->camera.position = {300.0f, 200.0f, 0.0f};
    glider->update(0.5);
    EXPECT_FLOAT_EQ(glider->x, 300.0f - tn.glideSpeedX * 0.5f);
    EXPECT_FLOAT_EQ(glider->velocityY, -tn.gliderRiseSpeed * 0.5f) << "eases towards its rise";
    EXPECT_FALSE(glider->pendingRemoval);

    // On the view's edge it stays; a hair beyond it goes.
    scene->camera.position = {glider->x + 200.0f, glider->y, 0.0f};
    glider->velocityX = glider->velocityY = 0.0f;
    glider->update(0.0);
    EXPECT_FALSE(glider->pendingRemoval);
    scene->camera.position = {glider->x + 200.5f, glider->y, 0.0f};
    glider->update(0.0);
    EXPECT_TRUE(glider->pendingRemoval);
    EXPECT_FALSE(glider->active);
}

TEST_F(NinjaTest, EveryHitKillsWithAFlashAtTheFeetOrAnExplosionAbove) {
    struct Case {
        float velocityY;
        const char* particle;
        float particleY;
    };
    const Case cases[] = {
        {0.0f, "Particles/Explosions/GroundFlash", 400.0f},
        {-10.0f, "Particles/Explosions/Medium", 384.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.particle);
        scene->particles.particles.clear();
        Ninja* ninja = makeNinja(300.0f, 400.0f);
        putHero(350.0f, 400.0f);
        ninja->activate();
        ninja->velocityY = c.velocityY;
        EXPECT_EQ(strike(*ninja), HurtResult::Killed);
        EXPECT_EQ(ninja->currentState, &ninja->dead);
        EXPECT_FALSE(ninja->active);
        EXPECT_DOUBLE_EQ(ninja->hurtTimer, ninja->tuning().hitShield);
        EXPECT_EQ(particles(c.particle), 1);
        ASSERT_EQ(scene->particles.particles.size(), 1u);
        EXPECT_FLOAT_EQ(scene->particles.particles[0].y, c.particleY);
        // A second hit answers the same and changes nothing.
        EXPECT_EQ(strike(*ninja), HurtResult::Killed);
        EXPECT_EQ(scene->particles.particles.size(), 1u);
    }
    EXPECT_TRUE(heard("sound002"));
}

TEST_F(NinjaTest, FactoryIsRegisteredUnderItsClassName) {
    ASSERT_EQ(EntityFactory::registry().count("Ninja"), 1u);
    auto entity = EntityFactory::registry().at("Ninja")->create(object("Ninja", "Enemy", 5, 6));
    EXPECT_NE(dynamic_cast<Ninja*>(entity.get()), nullptr);
}

} // namespace
