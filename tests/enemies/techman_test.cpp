// The techman: dormant start, the band and reach in which it steps toward the hero, the punch,
// its hit points with the recoil and the punch that follows, and the ledge it will not step off.
#include "enemies/techman.h"
#include "tests/enemies/foes_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class TechmanTest : public ftest::FoeTest {
protected:
    Techman* makeTechman(float x, float y) {
        Techman* techman = spawnFromMap<Techman>(
            "Techman", object("Techman", "Enemy", static_cast<int>(x), static_cast<int>(y)));
        EXPECT_NE(techman, nullptr);
        return techman;
    }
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
    EXPECT_TRUE(playing(techman->sprite, "Techman/Right/Idle"));
    putHero(150.0f, 300.0f); // out of the band: it does not turn back
    techman->facing = Facing::Right;
    techman->update(ftest::kStep);
    EXPECT_EQ(techman->facing, Facing::Right);
}

TEST_F(TechmanTest, StepsForItsTimeThenPunchesAHeroWithinReach) {
    floorAt(400.0f, 0.0f, 900.0f);
    Techman* techman = makeTechman(300.0f, 400.0f);
    putHero(340.0f, 400.0f);
    techman->activate();
    step(ftest::kStep);
    ASSERT_EQ(techman->currentState, &techman->stepping);
    EXPECT_TRUE(playing(techman->sprite, "Techman/Right/Walk"));
    forgetSounds();
    double stepped = 0.0;
    while (techman->currentState == &techman->stepping && stepped < 2.0) {
        step(ftest::kStep);
        stepped += ftest::kStep;
    }
    const TechmanTuning& tn = techman->tuning();
    EXPECT_NEAR(stepped, tn.steppingTime, 0.05);
    ASSERT_EQ(techman->currentState, &techman->punching);
    const auto stepTime = static_cast<float>(tn.steppingTime);
    EXPECT_NEAR(techman->x, 300.0f + tn.stepSpeed * stepTime, 0.5f) << "its pace for its time";
    EXPECT_TRUE(heard("tech-punch"));
    EXPECT_TRUE(playing(techman->sprite, "Techman/Right/Attack"));
    EXPECT_FLOAT_EQ(techman->velocityX, tn.lungeSpeed);

    putHero(1000.0f, 400.0f); // gone: no new step after the punch
    run(0.5);
    EXPECT_GT(techman->x, 320.0f) << "the lunge";
    EXPECT_LT(techman->velocityX, 5.0f) << "decays quickly";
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
    EXPECT_EQ(steps, 35);
    EXPECT_EQ(techman->currentState, &techman->punching) << "it punches at once";

    EXPECT_EQ(hit(*techman, 4), HurtResult::Hurt);
    techman->hurtTimer = 0.0;
    EXPECT_EQ(hit(*techman, 0), HurtResult::Ignored);
    EXPECT_EQ(hit(*techman, 5), HurtResult::Ignored);
    forgetSounds();
    EXPECT_EQ(hit(*techman, 2), HurtResult::Killed);
    EXPECT_EQ(techman->currentState, &techman->dead);
    EXPECT_FALSE(techman->active);
    EXPECT_TRUE(heard("sound002"));
    EXPECT_FALSE(heard("enemy-hurt01"));
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);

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
        putHero(x + 40.0f, 400.0f);
        techman->activate();
        techman->update(ftest::kStep);
        EXPECT_EQ(techman->currentState, &techman->guarding);
        techman->deactivate();
    }
}

} // namespace
