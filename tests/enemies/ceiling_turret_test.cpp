// The ceiling turret: its fixed cycle, the two fans of bullets, respawn and destruction.
#include "enemies/ceiling_turret.h"
#include "tests/enemies/foes_fixture.h"
#include "world/projectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

class CeilingTurretTest : public ftest::FoeTest {
protected:
    void SetUp() override {
        ftest::FoeTest::SetUp();
        if (HasFatalFailure())
            return;
        turret = spawnFromMap<CeilingTurret>("CeilingTurret",
                                             object("CeilingTurret", "Enemy", 200, 160));
        ASSERT_NE(turret, nullptr);
    }
    std::vector<Bullet*> bullets() const {
        std::vector<Bullet*> found;
        for (const auto& entity : scene->entities)
            if (auto* bullet = dynamic_cast<Bullet*>(entity.get()))
                found.push_back(bullet);
        return found;
    }
    CeilingTurret* turret = nullptr;
};

TEST_F(CeilingTurretTest, RunsItsCycleAndFiresTwoFansOfFive) {
    EXPECT_FALSE(turret->active);
    EXPECT_EQ(turret->currentState, nullptr);
    EXPECT_EQ(turret->sprite->depth, 45);
    turret->activate();
    const CeilingTurretTuning& tn = turret->tuning();
    ASSERT_EQ(turret->currentState, &turret->hidden);
    EXPECT_TRUE(playing(turret->sprite, "CeilingTurret/Hidden"));

    // Every timed leave is strict: at the limit it stays, just beyond it goes on.
    struct Leg {
        State* state;
        double limit;
        State* next;
    };
    const Leg legs[] = {{&turret->hidden, tn.hiddenTime, &turret->revealing},
                        {&turret->revealing, tn.revealingTime, &turret->firing},
                        {&turret->cooldown, tn.cooldownTime, &turret->hiding},
                        {&turret->hiding, tn.hidingTime, &turret->hidden}};
    for (const Leg& leg : legs) {
        force(*turret, leg.state);
        turret->stateTime = leg.limit;
        turret->update(0.0);
        EXPECT_EQ(turret->currentState, leg.state) << leg.limit;
        turret->stateTime = leg.limit + 1e-6;
        turret->update(0.0);
        EXPECT_EQ(turret->currentState, leg.next) << leg.limit;
    }
    EXPECT_TRUE(playing(turret->sprite, "CeilingTurret/Hidden"));

    // Firing: the fans, each after more than the firing time, and one more interval to the
    // cooldown.
    force(*turret, &turret->firing);
    EXPECT_EQ(turret->volleyCount, 0);
    turret->update(tn.firingTime);
    turret->update(0.0); // exactly the firing time: not yet
    EXPECT_TRUE(bullets().empty());
    const auto fans = static_cast<std::size_t>(tn.volleys);
    for (std::size_t fan = 1; fan <= fans; ++fan) {
        turret->update(tn.firingTime / 2.0);
        turret->update(0.0);
        EXPECT_EQ(bullets().size(), 5 * fan);
        EXPECT_DOUBLE_EQ(turret->stateTime, 0.0);
        turret->update(tn.firingTime);
    }
    turret->update(tn.firingTime / 2.0);
    turret->update(0.0);
    EXPECT_EQ(turret->currentState, &turret->cooldown);
    EXPECT_EQ(bullets().size(), 5 * fans);

    const std::vector<Bullet*> shots = bullets();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Bullet& b = *shots[static_cast<std::size_t>(i)];
        const double angle = i * std::numbers::pi / 4.0;
        EXPECT_EQ(b.kind, Bullet::Small);
        EXPECT_FLOAT_EQ(b.startX, 200.0f);
        EXPECT_FLOAT_EQ(b.startY, 160.0f + tn.muzzleDrop);
        EXPECT_NEAR(b.vx, tn.bulletSpeed * std::cos(angle), 1e-3);
        EXPECT_NEAR(b.vy, tn.bulletSpeed * std::sin(angle), 1e-3);
        EXPECT_GE(b.vy, -1e-3f) << "the fan points down";
    }
}

TEST_F(CeilingTurretTest, RespawnRestartsHiddenEvenWhenHidden) {
    turret->activate();
    turret->update(0.4);
    turret->sprite->y = 5.0f;
    turret->sprite->frameIndex = 1;
    turret->activate(); // already active: nothing
    turret->active = false;
    turret->activate();
    EXPECT_EQ(turret->currentState, &turret->hidden);
    EXPECT_DOUBLE_EQ(turret->stateTime, 0.0);
    EXPECT_FLOAT_EQ(turret->sprite->y, 0.0f);
    EXPECT_EQ(turret->sprite->frameIndex, 0) << "Hidden replayed";
}

TEST_F(CeilingTurretTest, AnyHitDestroysItForGoodWithFlashesAndSparks) {
    turret->activate();
    force(*turret, &turret->firing);
    EXPECT_EQ(strike(*turret), HurtResult::Killed);
    EXPECT_EQ(turret->currentState, &turret->dead);
    EXPECT_EQ(turret->sprite->animation, nullptr) << "shows nothing and has no boxes";
    EXPECT_TRUE(turret->sprite->name.empty());
    EXPECT_EQ(particles("Particles/Explosions/Flash"), 6);
    EXPECT_EQ(particles("Particles/Spark"), 6);
    EXPECT_TRUE(heard("sound001"));
    EXPECT_TRUE(turret->active) << "it stays active, harmless";

    for (int i = 0; i < 60; ++i)
        turret->update(0.1);
    EXPECT_TRUE(bullets().empty()) << "no volley after its death";
    EXPECT_EQ(strike(*turret), HurtResult::Killed);
    EXPECT_EQ(particles("Particles/Spark"), 6);
}

TEST_F(CeilingTurretTest, FactoryIsRegisteredUnderItsClassName) {
    auto entity = EntityFactory::registry().at("CeilingTurret")->create(object("", "Enemy", 1, 2));
    EXPECT_NE(dynamic_cast<CeilingTurret*>(entity.get()), nullptr);
}

} // namespace
