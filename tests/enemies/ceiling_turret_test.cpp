// The ceiling turret: its fixed cycle, the two fans of bullets, respawn and destruction.
#include "enemies/ceiling_turret.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"
#include "world/projectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using ftest::kStep;

// Spawns one turret at (200, 160) for the tests but leaves it inactive, so a test can look at the
// dormant turret first and must call activate() itself before the cycle runs.
class CeilingTurretTest : public ftest::FoeTest {
protected:
    void SetUp() override {
        ftest::FoeTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone. Without this check
        // the spawn below would go on with a fixture that failed to set up.
        if (HasFatalFailure())
            return;
        turret = spawnFromMap<CeilingTurret>("CeilingTurret",
                                             object("CeilingTurret", "Enemy", 200, 160));
        ASSERT_NE(turret, nullptr);
    }
    // Scans the scene and keeps its entity order, which is what lets a test read index i as the
    // i-th shot of a fan. The pointers are borrowed from the scene's entities, and the list is a
    // snapshot that must be taken again after an update that may fire.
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
    // Firing has no row here, because leaving it depends on the number of volleys as well as on
    // time. It is driven by hand further down.
    const Leg legs[] = {{&turret->hidden, tn.hiddenTime, &turret->revealing},
                        {&turret->revealing, tn.revealingTime, &turret->firing},
                        {&turret->cooldown, tn.cooldownTime, &turret->hiding},
                        {&turret->hiding, tn.hidingTime, &turret->hidden}};
    for (const Leg& leg : legs) {
        force(*turret, leg.state);
        turret->stateTime = leg.limit;
        // A step of zero runs the state's check without adding time, so the comparison sees
        // exactly the limit just written into stateTime.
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
    // The zero step lets the state judge the time added by the step before it, whether an update
    // adds time before or after its check.
    turret->update(0.0); // exactly the firing time: not yet
    EXPECT_TRUE(bullets().empty());
    const auto fans = static_cast<std::size_t>(tn.volleys);
    // With T as the firing time, each pass starts with stateTime at exactly T. Half of T more
    // brings it to 1.5 T, so a fan leaves and the timer restarts at 0; the last step then brings
    // it back to exactly T, where nothing fires yet. Three volleys would give 5, 10 and 15
    // bullets.
    for (std::size_t fan = 1; fan <= fans; ++fan) {
        turret->update(tn.firingTime / 2.0);
        turret->update(0.0);
        EXPECT_EQ(bullets().size(), 5 * fan);
        EXPECT_DOUBLE_EQ(turret->stateTime, 0.0);
        turret->update(tn.firingTime);
    }
    // One more interval passes after the last fan. It must lead to the cooldown without adding
    // bullets, so the total stays at five for each volley.
    turret->update(tn.firingTime / 2.0);
    turret->update(0.0);
    EXPECT_EQ(turret->currentState, &turret->cooldown);
    EXPECT_EQ(bullets().size(), 5 * fans);

    const std::vector<Bullet*> shots = bullets();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Bullet& b = *shots[static_cast<std::size_t>(i)];
        // Five shots 45 degrees apart run from 0 to 180 degrees. Positive y points down, so shot 0
        // goes right, shot 2 straight down at full speed with vx near 0, and shot 4 left.
        const double angle = i * std::numbers::pi / 4.0;
        EXPECT_EQ(b.kind, Bullet::Small);
        EXPECT_FLOAT_EQ(b.startX, 200.0f);
        EXPECT_FLOAT_EQ(b.startY, 160.0f + tn.muzzleDrop);
        EXPECT_NEAR(b.vx, tn.bulletSpeed * std::cos(angle), 1e-3);
        EXPECT_NEAR(b.vy, tn.bulletSpeed * std::sin(angle), 1e-3);
        // The small margin is for the two level shots, whose vy may land a hair to either side of
        // zero through rounding.
        EXPECT_GE(b.vy, -1e-3f) << "the fan points down";
    }
}

TEST_F(CeilingTurretTest, RespawnRestartsHiddenEvenWhenHidden) {
    turret->activate();
    turret->update(0.4);
    // The offset and the frame are spoiled on purpose, so the checks below can tell a real restart
    // from values that were never touched.
    turret->sprite->y = 5.0f;
    turret->sprite->frameIndex = 1;
    turret->activate(); // already active: nothing
    // Clearing just the flag leaves currentState as it was. The next activate() must therefore
    // enter the hidden state afresh, even if that is already the current one.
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

    // Six seconds of steps. The turret was struck while firing, so a volley still pending would
    // have this long to show up.
    for (int i = 0; i < 60; ++i)
        turret->update(0.1);
    EXPECT_TRUE(bullets().empty()) << "no volley after its death";
    // A second hit still reports a kill, but the spark count stays at 6, so the effects of
    // destruction are not played again.
    EXPECT_EQ(strike(*turret), HurtResult::Killed);
    EXPECT_EQ(particles("Particles/Spark"), 6);
}

TEST_F(CeilingTurretTest, FactoryIsRegisteredUnderItsClassName) {
    auto entity = EntityFactory::registry().at("CeilingTurret")->create(object("", "Enemy", 1, 2));
    EXPECT_NE(dynamic_cast<CeilingTurret*>(entity.get()), nullptr);
}

// Every member of the turret's record with its value on the second record.
void listMembers(recordcheck::MemberList<CeilingTurretTuning>& m) {
    CeilingTurretTuning& t = m.record;
    // The closest two times in this list, 0.42 and 0.58, are 0.16 apart. Times need such gaps
    // because they are measured by stepping, and a swapped pair must differ by more than the
    // measuring tolerance to be noticed.
    m.time("hiddenTime", t.hiddenTime, 0.42);
    m.time("revealingTime", t.revealingTime, 1.37);
    m.time("firingTime", t.firingTime, 0.17);
    m.time("cooldownTime", t.cooldownTime, 1.12);
    m.time("hidingTime", t.hidingTime, 0.58);
    m("volleys", t.volleys, 3);
    m("bulletSpeed", t.bulletSpeed, 152.0f);
    m("muzzleDrop", t.muzzleDrop, 6.5f);
}

TEST(CeilingTurretRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<CeilingTurretTuning>(listMembers),
                               [](const CeilingTurretTuning& r) { return ordered(r); });
    // Five steps is twice the 2.5-step tolerance used when the rows below measure a time, so two
    // times further apart than this cannot both match one measurement.
    recordcheck::expectMemberList<CeilingTurretTuning>(listMembers, 5.0 * kStep);
}

// Its cycle and its fans against the members that shape them.
TEST_F(CeilingTurretTest, CycleAndFansFollowTheirRecord) {
    // Each row builds its own turret from the record it is given. bullets() counts the whole
    // scene, so the rows let one turret at a time fire.
    const auto make = [&](const CeilingTurretTuning& t) {
        CeilingTurret* made = testsupport::spawnWithRecord<CeilingTurret>(
            *scene, object("CeilingTurret", "Enemy", 200, 160), t);
        made->activate();
        return made;
    };
    const auto timed = [](CeilingTurret& c) {
        // The timer may already be past zero when the state is first seen, so that share is added
        // to the measured stay. It has to be read first, because stay() runs the turret on.
        const double already = c.stateTime;
        return already + ftest::stay(c, 10.0);
    };
    const std::vector<ftest::Row<CeilingTurretTuning>> rows = {
        {"hiddenTime, revealingTime, cooldownTime, hidingTime: each state of the cycle lasts its "
         "time",
         [&](const CeilingTurretTuning& t) {
             CeilingTurret* c = make(t);
             ASSERT_EQ(c->currentState, &c->hidden);
             EXPECT_NEAR(timed(*c), t.hiddenTime, 2.5 * kStep) << "hiddenTime";
             ASSERT_EQ(c->currentState, &c->revealing);
             EXPECT_NEAR(timed(*c), t.revealingTime, 2.5 * kStep) << "revealingTime";
             ASSERT_EQ(c->currentState, &c->firing);
             // Skips the rest of firing, whose length depends on the volleys and is measured in
             // the next row.
             force(*c, &c->cooldown);
             EXPECT_NEAR(timed(*c), t.cooldownTime, 2.5 * kStep) << "cooldownTime";
             ASSERT_EQ(c->currentState, &c->hiding);
             EXPECT_NEAR(timed(*c), t.hidingTime, 2.5 * kStep) << "hidingTime";
             EXPECT_EQ(c->currentState, &c->hidden);
         }},
        {"firingTime, volleys: volleys fans, firingTime apart, then one more interval to the "
         "cooldown",
         [&](const CeilingTurretTuning& t) {
             CeilingTurret* c = make(t);
             force(*c, &c->firing);
             std::vector<double> fans;
             double clock = 0.0;
             // The ten-second cap ends the loop if the turret never leaves firing; the state check
             // after it then fails instead of the test hanging.
             while (c->currentState == &c->firing && clock < 10.0) {
                 c->update(kStep);
                 clock += kStep;
                 // A fan is noted on the step where the count passes five for each fan already
                 // noted: with two noted, the eleventh bullet marks the third.
                 if (bullets().size() > 5 * fans.size())
                     fans.push_back(clock);
             }
             EXPECT_EQ(c->currentState, &c->cooldown);
             EXPECT_EQ(bullets().size(), 5 * fans.size());
             ASSERT_EQ(fans.size(), static_cast<std::size_t>(t.volleys)) << "volleys";
             // Starting from zero makes the first gap the wait from entering the state to the
             // first fan. With a firing time of 0.17 and three volleys, fans are due near 0.17,
             // 0.34 and 0.51, and the cooldown near 0.68.
             double last = 0.0;
             for (const double at : fans) {
                 EXPECT_NEAR(at - last, t.firingTime, 2.5 * kStep) << "firingTime";
                 last = at;
             }
             EXPECT_NEAR(clock - last, t.firingTime, 2.5 * kStep) << "firingTime";
         }},
        {"bulletSpeed, muzzleDrop: the fan of five from below the turret, right round to left",
         [&](const CeilingTurretTuning& t) {
             CeilingTurret* c = make(t);
             force(*c, &c->firing);
             // The loop stops on the first step that yields bullets, so the list taken next holds
             // a single fan.
             while (bullets().empty() && c->stateTime < 10.0)
                 c->update(kStep);
             const std::vector<Bullet*> fan = bullets();
             ASSERT_EQ(fan.size(), 5u);
             for (std::size_t i = 0; i < fan.size(); ++i) {
                 SCOPED_TRACE(i);
                 const double angle = static_cast<double>(i) * std::numbers::pi / 4.0;
                 EXPECT_FLOAT_EQ(fan[i]->startX, 200.0f);
                 EXPECT_FLOAT_EQ(fan[i]->startY, 160.0f + t.muzzleDrop) << "muzzleDrop";
                 EXPECT_NEAR(fan[i]->vx, t.bulletSpeed * std::cos(angle), 1e-3) << "bulletSpeed";
                 EXPECT_NEAR(fan[i]->vy, t.bulletSpeed * std::sin(angle), 1e-3) << "bulletSpeed";
             }
         }},
    };
    ftest::runRows<CeilingTurretTuning>(*scene, listMembers, rows);
}

} // namespace
