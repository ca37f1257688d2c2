#include "bosses/roof_midboss.h"

#include "bosses/boss_kit.h"
#include "engine/angle.h"
#include "engine/easing.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "tests/support/member_list.h"
#include "world/component.h"
#include "world/particles.h"
#include "world/projectile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using arena::kFloor;

// Arena from x 160 to 480, top 96, floor line 208: the crane waits at (528, 112).
class RoofMidbossTest : public arena::BossArenaTest {
protected:
    RoofMidboss* makeBoss() { return spawnFromMap<RoofMidboss>("RoofMidboss", 160, 96, 320, 112); }
    Player* hero() { return play->player; }

    // A crane whose chain swings, the hero at 300 on the floor.
    RoofMidboss* swingingBoss() {
        makeHero(300.0f, kFloor);
        RoofMidboss* boss = makeBoss();
        const RoofMidbossTuning& tn = boss->tuning();
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->swing; },
                             tn.wake.arriveTime + tn.slideIn.time + tn.slideIn.settleTime +
                                 tn.lower.time + 1.0));
        return boss;
    }

    // The chain's collapse, link by link, with half a second to spare.
    static double collapsing(const RoofMidbossTuning& tn) {
        return RoofMidboss::LinkCount * (tn.collapse.linkTime + arena::kStep) + 0.5;
    }
    // The longest the bare carriage brakes before it stands: from a fan's push, once more from a
    // rail end's rebound, with a second to spare.
    static double braking(const RoofMidbossTuning& tn) {
        return 2.0 * std::log(tn.fan.push / tn.brake.stopSpeed) / tn.brake.rate + 1.0;
    }

    HurtResult hit(RoofMidboss& boss, Sprite* struck) {
        boss.hurtTimer = 0.0;
        return boss.hurt(struck, box(), 2, boss.x, boss.y);
    }
};

TEST_F(RoofMidbossTest, FactoryBuildsAWaitingCraneOffTheRightEdge) {
    RoofMidboss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->currentState, &boss->waiting);
    EXPECT_FLOAT_EQ(boss->x, 480.0f + boss->tuning().wake.waitGap) << "wake.waitGap";
    EXPECT_FLOAT_EQ(boss->y, kFloor - boss->tuning().rail.height) << "rail.height";
    EXPECT_EQ(boss->randomSeed, RoofMidboss::Seed);
    EXPECT_FALSE(boss->deactivateOffscreen); // its high rail is out of the range logic's band
    ASSERT_NE(boss->carriage, nullptr);
    EXPECT_EQ(boss->carriage->depth, 170);
    for (int i = 0; i < RoofMidboss::LinkCount; ++i) {
        ASSERT_NE(boss->chain[static_cast<std::size_t>(i)], nullptr);
        EXPECT_EQ(boss->chain[static_cast<std::size_t>(i)]->depth, 100 - i);
    }
    EXPECT_EQ(boss->blade, boss->chain[6]);
    step(); // no hero: nothing happens
    EXPECT_EQ(boss->currentState, &boss->waiting);
}

TEST_F(RoofMidbossTest, ArrivesSlidesToTheMiddleAndLowersAStraightChain) {
    const struct {
        float hx;
        bool starts;
    } cases[] = {{160.0f + RoofMidbossTuning{}.wake.wakeGap, false}, // must be past the wake line
                 {161.0f + RoofMidbossTuning{}.wake.wakeGap, true},
                 {479.0f, true},
                 {480.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wake.wakeGap: " << c.hx);
        clearActors();
        makeHero(c.hx, kFloor);
        RoofMidboss* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState == &boss->arrive, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        EXPECT_EQ(hero()->inState(Player::Locked), c.starts);
    }
    clearActors();
    makeHero(300.0f, kFloor);
    RoofMidboss* boss = makeBoss();
    step();
    EXPECT_EQ(boss->carriage->name, "CraneBoss/Carriage");
    EXPECT_EQ(boss->chain[0]->name, "CraneBoss/Orb");
    EXPECT_EQ(boss->blade->name, "CraneBoss/Sawblade");
    const RoofMidbossTuning& tn = boss->tuning();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->settle; },
                         tn.wake.arriveTime + tn.slideIn.time + 1.0));
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_TRUE(hero()->inState(Player::Idle));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->swing; },
                         tn.slideIn.settleTime + tn.lower.time + 1.0));
    const auto spacing = static_cast<float>(tn.lower.chainSpacing);
    EXPECT_FLOAT_EQ(boss->linkSpacing, spacing);
    EXPECT_FLOAT_EQ(boss->y, kFloor - tn.rail.height);
    // Swinging starts from the vertical: the links hang chainSpacing apart below the carriage.
    boss->swingAngle = 0.0f;
    boss->setState(&boss->settle);
    step();
    for (int i = 0; i < RoofMidboss::LinkCount; ++i) {
        EXPECT_NEAR(boss->chain[static_cast<std::size_t>(i)]->x, 0.0f, 1e-3f);
        EXPECT_NEAR(boss->chain[static_cast<std::size_t>(i)]->y,
                    48.0f + spacing * static_cast<float>(i), 1e-3f);
    }
}

TEST_F(RoofMidbossTest, OnlyTheBladeTakesHitsUntilItsLastHitCollapsesTheChain) {
    RoofMidboss* boss = swingingBoss();
    const RoofMidbossTuning& tn = boss->tuning();
    for (Sprite* struck :
         {boss->carriage, boss->chain[0], boss->chain[5], static_cast<Sprite*>(nullptr)})
        EXPECT_EQ(hit(*boss, struck), HurtResult::Blocked);
    EXPECT_EQ(boss->bladeHitPoints, tn.collapse.bladeHitPoints);
    for (int n = 1; n < tn.collapse.bladeHitPoints; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(hit(*boss, boss->blade), HurtResult::Hurt);
        EXPECT_EQ(boss->bladeHitPoints, tn.collapse.bladeHitPoints - n);
        EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().hurtTime);
        EXPECT_DOUBLE_EQ(boss->chain[0]->flashTimer, boss->tuning().flashTime);
        // The hurt timer shields it.
        EXPECT_EQ(boss->hurt(boss->blade, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    }
    EXPECT_EQ(boss->currentState, &boss->swing);
    EXPECT_EQ(hit(*boss, boss->blade), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->collapse);
    EXPECT_EQ(boss->hitPoints, tn.maxHitPoints);
    EXPECT_EQ(boss->pushDirection, boss->x > 320.0f ? 1 : -1);
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->collapse; }, collapsing(tn)));
    EXPECT_EQ(boss->currentState, &boss->brake);
    for (Sprite* link : boss->chain)
        EXPECT_EQ(link->animation, nullptr);
}

TEST_F(RoofMidbossTest, RailEndsReboundHardHitsAtTheirSpeedAndTurnSoftOnes) {
    makeHero(600.0f, kFloor); // outside: the crane keeps waiting
    RoofMidboss* boss = makeBoss();
    const RoofMidbossTuning& tn = boss->tuning();
    const float left = 160.0f + tn.rail.endGap;
    const float right = 480.0f - tn.rail.endGap;
    // A hard carriage reaches the end within the step, a soft one just passes it.
    const float hard = 6.0f * tn.rail.hardSpeed;
    const float soft = 0.6f * tn.rail.hardSpeed;
    const struct {
        const char* members;
        float x, v, expectX, expectV;
    } cases[] = {
        {"rail.endGap, rail.hardSpeed, rail.rebound", left - 3.0f, -hard, left, tn.rail.rebound},
        {"rail.endGap, rail.hardSpeed, rail.bounce", left + 0.05f, -soft, left,
         -tn.rail.bounce * soft},
        {"rail.endGap, rail.hardSpeed, rail.rebound", right + 3.0f, hard, right, -tn.rail.rebound},
        {"rail.endGap, rail.hardSpeed, rail.bounce", right - 0.05f, soft, right,
         tn.rail.bounce * soft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.members << ": speed " << c.v);
        boss->x = c.x;
        boss->carriageVelocityX = c.v;
        const std::int32_t push = boss->pushDirection;
        step();
        EXPECT_FLOAT_EQ(boss->x, c.expectX);
        EXPECT_NEAR(boss->carriageVelocityX, c.expectV, 1e-5f * tn.rail.rebound);
        EXPECT_EQ(boss->pushDirection, -push);
    }
}

TEST_F(RoofMidbossTest, GunPhaseBrakesAndFiresItsFanOfArcingShotsFromTheSeed) {
    RoofMidboss* boss = swingingBoss();
    const RoofMidbossTuning& tn = boss->tuning();
    for (int n = 0; n < tn.collapse.bladeHitPoints; ++n)
        hit(*boss, boss->blade);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->fire; }, collapsing(tn) + braking(tn)));
    EXPECT_FLOAT_EQ(boss->carriageVelocityX, 0.0f);
    const std::int32_t push = boss->pushDirection;
    std::uint32_t seed = boss->randomSeed;
    for (int i = 0; i < 2 * tn.fan.shots; ++i) // two draws a shot: its speed and its angle
        bosskit::nextRandom(seed);
    ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->fire; }, tn.fan.time + 0.5));
    EXPECT_EQ(boss->currentState, &boss->brake);
    EXPECT_EQ(boss->randomSeed, seed);
    const auto shots = live<Bullet>();
    ASSERT_EQ(shots.size(), static_cast<std::size_t>(tn.fan.shots));
    for (Bullet* shot : shots)
        EXPECT_FLOAT_EQ(shot->startY, kFloor - tn.rail.height + 48.0f); // under the carriage
    // Pushed along at its speed, give or take two steps of the brake.
    EXPECT_NEAR(boss->carriageVelocityX * static_cast<float>(push), tn.fan.push,
                tn.fan.push * tn.brake.rate * 2.0f * static_cast<float>(arena::kStep));
    // The phase never ends by itself: another volley follows.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fire; }, braking(tn)));
}

TEST_F(RoofMidbossTest, LastCarriageHitEndsTheFightAndTheCraneFliesOff) {
    RoofMidboss* boss = swingingBoss();
    const RoofMidbossTuning& tn = boss->tuning();
    for (int n = 0; n < tn.collapse.bladeHitPoints; ++n)
        hit(*boss, boss->blade);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->brake; }, collapsing(tn)));
    play->spawn<Bullet>(std::uint8_t{Bullet::Large}, 300.0f, 150.0f, 0.0f, 10.0f);
    for (int n = 1; n < tn.maxHitPoints; ++n)
        EXPECT_EQ(hit(*boss, boss->carriage), HurtResult::Hurt);
    EXPECT_EQ(hit(*boss, boss->carriage), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->dying);
    EXPECT_TRUE(live<Bullet>().empty());
    EXPECT_DOUBLE_EQ(boss->hurtTimer, tn.death.shieldTime);
    EXPECT_DOUBLE_EQ(boss->carriage->flashTimer, tn.death.flashTime);
    boss->hurtTimer = 0.0;
    EXPECT_EQ(hit(*boss, boss->carriage), HurtResult::Ignored); // nothing left to hit
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; }, tn.death.time + 0.5));
    EXPECT_EQ(boss->carriage->name, "HoverBoss/ZoomDummy");
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->gone; }, tn.death.flyOffTime + 0.75));
    EXPECT_FALSE(boss->active);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_EQ(boss->carriage->animation, nullptr);
    // The range logic passing its spawn point again does not bring it back.
    boss->activate();
    EXPECT_FALSE(boss->active);
}

TEST_F(RoofMidbossTest, RemovingTheCraneTakesEveryBulletWithIt) {
    makeHero(600.0f, kFloor);
    RoofMidboss* boss = makeBoss();
    play->spawn<Bullet>(std::uint8_t{Bullet::Small}, 300.0f, 150.0f, 0.0f, 10.0f);
    play->spawn<Bullet>(std::uint8_t{Bullet::Large}, 320.0f, 150.0f, 0.0f, 10.0f);
    boss->onRemove();
    EXPECT_TRUE(live<Bullet>().empty());
}

// Every member of its record, move by move, with its value on the second record: each a little
// off the shipped one, no two of a type equal, two times the shipped record puts within a row's
// tolerance of each other further apart, the rail's sparks ending before the slide does, and the
// orderings kept. A member read in the place of another then shows in the move that reads it.
void listMembers(recordcheck::MemberList<RoofMidbossTuning>& m) {
    RoofMidbossTuning& t = m.record;
    m("maxHitPoints", t.maxHitPoints, 9);
    m.time("flashTime", t.flashTime, 0.28);
    m.time("hurtTime", t.hurtTime, 0.37);

    m("rail.height", t.rail.height, 100.0f);
    m("rail.endGap", t.rail.endGap, 22.0f);
    m("rail.hardSpeed", t.rail.hardSpeed, 11.0f);
    m("rail.rebound", t.rail.rebound, 96.0f);
    m("rail.bounce", t.rail.bounce, -0.75f);

    m("wake.waitGap", t.wake.waitGap, 45.0f);
    m("wake.wakeGap", t.wake.wakeGap, 26.0f);
    m.time("wake.arriveTime", t.wake.arriveTime, 1.07);

    m.time("slideIn.time", t.slideIn.time, 3.2);
    m.time("slideIn.sparksFrom", t.slideIn.sparksFrom, 1.7);
    m.time("slideIn.sparksTo", t.slideIn.sparksTo, 2.9);
    m.time("slideIn.settleTime", t.slideIn.settleTime, 1.9);

    m.time("lower.time", t.lower.time, 2.15);
    m("lower.chainSpacing", t.lower.chainSpacing, 17.0);

    m("swing.pull", t.swing.pull, 0.27f);
    m("swing.amplitude", t.swing.amplitude, 0.68);
    m("swing.rate", t.swing.rate, 0.86);
    m("swing.ripple", t.swing.ripple, 0.23);
    m("swing.rippleRate", t.swing.rippleRate, 1.13);

    m("collapse.bladeHitPoints", t.collapse.bladeHitPoints, 7);
    m.time("collapse.linkTime", t.collapse.linkTime, 0.11);

    m("brake.rate", t.brake.rate, 2.05f);
    m("brake.fromSpeed", t.brake.fromSpeed, 32.0f);
    m("brake.stopSpeed", t.brake.stopSpeed, 5.5f);

    m.time("fan.time", t.fan.time, 0.93);
    m("fan.shots", t.fan.shots, 6);
    m("fan.firstAngle", t.fan.firstAngle, -110.0);
    m("fan.angleStep", t.fan.angleStep, 6.8);
    m("fan.jitter", t.fan.jitter, 5.2);
    m("fan.speed", t.fan.speed, 85.0);
    m("fan.speedSpread", t.fan.speedSpread, 93.0);
    m("fan.gravity", t.fan.gravity, 415.0f);
    m("fan.maxFall", t.fan.maxFall, 190.0f);
    m("fan.push", t.fan.push, 212.0f);

    m.time("death.flashTime", t.death.flashTime, 1.55);
    m.time("death.shieldTime", t.death.shieldTime, 1.4);
    m.time("death.time", t.death.time, 1.64);
    m.time("death.flyOffTime", t.death.flyOffTime, 2.6);
}

RoofMidbossTuning distinctTuning() {
    return recordcheck::secondRecord<RoofMidbossTuning>(listMembers);
}

TEST(RoofMidbossRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    const RoofMidbossTuning t = distinctTuning();
    recordcheck::expectOrdered(t, [](const RoofMidbossTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<RoofMidbossTuning>(listMembers, 5.0 * arena::kStep);
    EXPECT_LT(t.slideIn.sparksTo, t.slideIn.time) << "slideIn.sparksTo would end no sparks";
}

class RoofMidbossMoves : public RoofMidbossTest, public ::testing::WithParamInterface<const char*> {
protected:
    RoofMidbossTuning record() const {
        return std::string(GetParam()) == "shipped" ? RoofMidbossTuning{} : distinctTuning();
    }
    RoofMidboss* makeBoss(const RoofMidbossTuning& tn) {
        return spawnWithRecord<RoofMidboss>("RoofMidboss", 160, 96, 320, 112, tn);
    }
};

// The crane's signature moves against its record, each row named by the members that shape it:
// one fight is run and timed up to its second fan, the blade broken once the chain has swung a
// while.
TEST_P(RoofMidbossMoves, SignatureMovesFollowTheRecord) {
    const RoofMidbossTuning tn = record();
    // Where it waits, and the step that wakes it.
    std::vector<std::pair<std::string, std::array<double, 3>>> rows;
    const auto row = [&](const std::string& members, double measured, double expected,
                         double tolerance) {
        rows.push_back({members, {measured, expected, tolerance}});
    };
    for (const float in : {0.0f, 1.0f}) {
        clearActors();
        Player* hero = play->player ? play->player : makeHero(300.0f, kFloor);
        hero->x = 160.0f + tn.wake.wakeGap + in;
        hero->y = kFloor;
        RoofMidboss* boss = makeBoss(tn);
        row("wake.waitGap: it waits off the right edge", boss->x, 480.0 + tn.wake.waitGap, 1e-3);
        row("rail.height: its rail above the floor", boss->y, kFloor - tn.rail.height, 1e-3);
        step();
        row("wake.wakeGap: the hero walks this far in to wake it",
            boss->currentState == &boss->arrive ? 1.0 : 0.0, in, 0.0);
    }
    clearActors();
    hero()->x = 300.0f;
    RoofMidboss* boss = makeBoss(tn);
    arena::StateClock clock(boss->currentState);
    float spacingAtSwing = -1.0f;
    int bladeHits = 0;
    float speedBeforeFire = -1.0f;
    float speedAfterFire = -1.0f;
    float slideX = -1.0f, slideExpected = 0.0f;
    std::size_t fan = 0;
    int fires = 0;
    // The stateTime of the slide's steps that strike sparks off the rail, first and last.
    const qel::Atlas::Animation* spark = atlas->getAnimation("Particles/Spark");
    const auto sparks = [&] {
        std::size_t n = 0;
        for (const Particle& particle : play->particles.particles)
            n += particle.animation == spark ? 1 : 0;
        return n;
    };
    double firstSpark = -1.0, lastSpark = -1.0;
    // Each ball's vx, fall cap and gravity as it left.
    std::vector<std::array<double, 3>> balls;
    std::vector<std::array<double, 3>> expectedBalls;
    // Up to its second fan: the first follows the collapse from a standstill, the second a push.
    for (int i = 0; i < 60 * 40 && fires < 2; ++i) {
        const float before = boss->carriageVelocityX;
        const std::uint32_t seed = boss->randomSeed;
        const bool sliding = boss->currentState == &boss->slideIn;
        const double at = boss->stateTime; // as the step's update reads it
        const std::size_t sparked = sparks();
        step();
        if (sliding && sparks() > sparked) {
            firstSpark = firstSpark < 0.0 ? at : firstSpark;
            lastSpark = at;
        }
        const bool changed = clock.tick(boss->currentState);
        const double t = boss->stateTime - arena::kStep; // the time its state's update ran at
        if (boss->currentState == &boss->slideIn && slideX < 0.0f && t > 0.5 * tn.slideIn.time) {
            slideX = boss->x;
            slideExpected = static_cast<float>((480.0 + tn.wake.waitGap) -
                                               qel::ease::backOut(t / tn.slideIn.time) *
                                                   (160.0 + tn.wake.waitGap));
        }
        if (boss->currentState == &boss->swing) {
            spacingAtSwing = boss->linkSpacing;
            while (boss->bladeHitPoints > 0 && bladeHits < 4 * tn.collapse.bladeHitPoints) {
                hit(*boss, boss->blade);
                ++bladeHits;
            }
        }
        // The brake's last step: the speed it left, before the carriage stood.
        if (changed && boss->currentState == &boss->fire && ++fires == 2)
            speedBeforeFire =
                std::fabs(before * (1.0f - static_cast<float>(arena::kStep) * tn.brake.rate));
        if (changed && clock.left == &boss->fire && speedAfterFire < 0.0f) {
            speedAfterFire = std::fabs(boss->carriageVelocityX);
            fan = live<Bullet>().size();
            // Each ball draws its speed and its turn from the seed as it stood.
            std::uint32_t draws = seed;
            const std::vector<Bullet*> shots = live<Bullet>();
            for (std::size_t k = 0; k < shots.size(); ++k) {
                const std::uint32_t r1 = bosskit::nextRandom(draws);
                const std::uint32_t r2 = bosskit::nextRandom(draws);
                const double speed =
                    tn.fan.speed + tn.fan.speedSpread * (static_cast<double>(r1) / 4294967295.0);
                const double angle =
                    qel::radians(tn.fan.firstAngle + tn.fan.angleStep * static_cast<double>(k) +
                                 std::cos(static_cast<double>(r2)) * tn.fan.jitter);
                balls.push_back({shots[k]->vx, shots[k]->maxFallSpeed, shots[k]->gravity});
                expectedBalls.push_back({speed * std::cos(angle), tn.fan.maxFall, tn.fan.gravity});
            }
        }
    }
    const auto stay = [&](const State& state) { return clock.stay(state); };
    const double step2 = 2.0 * arena::kStep;
    row("wake.arriveTime", stay(boss->arrive), tn.wake.arriveTime, step2);
    row("slideIn.time, wake.waitGap: the slide under way", slideX, slideExpected, 1e-2);
    row("slideIn.time: the slide to the middle", stay(boss->slideIn), tn.slideIn.time, step2);
    // The rail sparks from sparksFrom until sparksTo or a step past the slide, whichever comes
    // first; a step strikes sparks one time in five, so the first and last come within half a
    // second of its ends.
    const double sparksEnd = std::min(tn.slideIn.sparksTo, tn.slideIn.time + arena::kStep);
    row("slideIn.sparksFrom: none before it", firstSpark > tn.slideIn.sparksFrom ? 1.0 : 0.0, 1.0,
        0.0);
    row("slideIn.sparksFrom: the first sparks", firstSpark, tn.slideIn.sparksFrom + 0.25, 0.25);
    row("slideIn.sparksTo, slideIn.time: none after them", lastSpark < sparksEnd ? 1.0 : 0.0, 1.0,
        0.0);
    row("slideIn.sparksTo, slideIn.time: the last sparks", lastSpark, sparksEnd - 0.25, 0.25);
    row("slideIn.settleTime", stay(boss->settle), tn.slideIn.settleTime, step2);
    row("lower.time: the chain let down", stay(boss->lower), tn.lower.time, step2);
    row("lower.chainSpacing: the lowered chain", spacingAtSwing, tn.lower.chainSpacing,
        1e-4 * tn.lower.chainSpacing);
    row("collapse.bladeHitPoints: hits that break the chain", bladeHits, tn.collapse.bladeHitPoints,
        0.0);
    // Each link goes on the first step past collapse.linkTime.
    row("collapse.linkTime: the chain falls apart link by link", stay(boss->collapse),
        RoofMidboss::LinkCount * tn.collapse.linkTime, (RoofMidboss::LinkCount + 1) * arena::kStep);

    row("fan.time: the carriage stands before its fan", stay(boss->fire), tn.fan.time, step2);
    row("fan.shots: the fan", static_cast<double>(fan), static_cast<double>(tn.fan.shots), 0.0);
    for (std::size_t k = 0; k < balls.size(); ++k) {
        row("fan.firstAngle, fan.angleStep, fan.jitter, fan.speed, fan.speedSpread: ball " +
                std::to_string(k),
            balls[k][0], expectedBalls[k][0], 1e-2);
        row("fan.maxFall", balls[k][1], expectedBalls[k][1], 0.0);
        row("fan.gravity", balls[k][2], expectedBalls[k][2], 0.0);
    }
    row("fan.push: the push after the fan", speedAfterFire, tn.fan.push,
        tn.fan.push * tn.brake.rate * step2);
    // It stands on the step its brake takes it under brake.stopSpeed.
    row("brake.stopSpeed, brake.rate: where the carriage stands", speedBeforeFire,
        tn.brake.stopSpeed, tn.brake.stopSpeed * tn.brake.rate * 1.01 * arena::kStep);

    // The bare carriage's hits and its end.
    play->spawn<Bullet>(std::uint8_t{Bullet::Large}, 300.0f, 150.0f, 0.0f, 10.0f);
    int carriageHits = 1;
    while (hit(*boss, boss->carriage) == HurtResult::Hurt && carriageHits < 4 * tn.maxHitPoints) {
        row("hurtTime: a carriage hit shields it", boss->hurtTimer, tn.hurtTime, 0.0);
        row("flashTime: a carriage hit flashes it", boss->carriage->flashTimer, tn.flashTime, 0.0);
        ++carriageHits;
    }
    row("maxHitPoints: carriage hits that end it", carriageHits, tn.maxHitPoints, 0.0);
    row("death.shieldTime", boss->hurtTimer, tn.death.shieldTime, 0.0);
    row("death.flashTime", boss->carriage->flashTimer, tn.death.flashTime, 0.0);
    for (int i = 0; i < 60 * 8 && boss->currentState != &boss->gone; ++i) {
        step();
        clock.tick(boss->currentState);
    }
    row("death.time", stay(boss->dying), tn.death.time, step2);
    row("death.flyOffTime: it flies off", stay(boss->dead), tn.death.flyOffTime, step2);
    row("death.flyOffTime: gone, it opens the arena", play->arenaLocked || boss->active ? 1.0 : 0.0,
        0.0, 0.0);

    // The rail ends, both of them, with a hard and a soft carriage.
    const float left = 160.0f + tn.rail.endGap;
    const float right = 480.0f - tn.rail.endGap;
    const float hard = 6.0f * tn.rail.hardSpeed;
    const float soft = 0.6f * tn.rail.hardSpeed;
    const struct {
        const char* members;
        float x, v, expectX, expectV;
    } ends[] = {
        {"rail.endGap, rail.hardSpeed, rail.rebound: the left end", left - 3.0f, -hard, left,
         tn.rail.rebound},
        {"rail.endGap, rail.hardSpeed, rail.bounce: the left end", left + 0.05f, -soft, left,
         -tn.rail.bounce * soft},
        {"rail.endGap, rail.hardSpeed, rail.rebound: the right end", right + 3.0f, hard, right,
         -tn.rail.rebound},
        {"rail.endGap, rail.hardSpeed, rail.bounce: the right end", right - 0.05f, soft, right,
         tn.rail.bounce * soft},
    };
    clearActors();
    hero()->x = 600.0f; // outside: the crane keeps waiting
    boss = makeBoss(tn);
    for (const auto& c : ends) {
        boss->x = c.x;
        boss->carriageVelocityX = c.v;
        step();
        row(c.members, boss->x, c.expectX, 1e-3);
        row(c.members, boss->carriageVelocityX, c.expectV, 1e-5 * tn.rail.rebound);
    }
    // Just inside either end the carriage runs on untouched.
    for (const float side : {-1.0f, 1.0f}) {
        const float inside = side < 0 ? left + 1.0f : right - 1.0f;
        boss->x = inside;
        boss->carriageVelocityX = side * soft;
        step();
        row(side < 0 ? "rail.endGap: inside the left end" : "rail.endGap: inside the right end",
            boss->carriageVelocityX, side * soft, 1e-6);
    }
    // A carriage drifting slowly either way when the brake starts is set going at its least speed.
    for (const float side : {-1.0f, 1.0f}) {
        boss->x = 320.0f;
        boss->carriageVelocityX = side * 0.5f * tn.brake.fromSpeed;
        boss->setState(&boss->waiting);
        boss->setState(&boss->brake);
        row(side < 0 ? "brake.fromSpeed: leftward" : "brake.fromSpeed: rightward",
            boss->carriageVelocityX, side * tn.brake.fromSpeed, 1e-6);
    }

    // The chain's swing and the carriage's drift on a crane left to swing a while.
    {
        clearActors();
        hero()->x = 300.0f;
        RoofMidboss* swinging = makeBoss(tn);
        ASSERT_TRUE(runUntil([&] { return swinging->currentState == &swinging->swing; },
                             tn.wake.arriveTime + tn.slideIn.time + tn.slideIn.settleTime +
                                 tn.lower.time + 1.0));
        run(1.0);
        const float before = swinging->carriageVelocityX;
        const float wasX = swinging->x;
        step();
        const double t = swinging->stateTime - arena::kStep;
        row("swing.amplitude, swing.rate, swing.ripple, swing.rippleRate: the chain's swing",
            swinging->swingAngle,
            std::numbers::pi * (tn.swing.amplitude * std::sin(tn.swing.rate * t) +
                                tn.swing.ripple * std::sin(tn.swing.rippleRate * t)),
            1e-4);
        const float pull = -(hero()->x - wasX) * static_cast<float>(arena::kStep) * tn.swing.pull;
        row("swing.pull: the carriage drawn away from the hero",
            swinging->carriageVelocityX - before, pull, 1e-5 + 1e-3 * std::fabs(pull));
    }

    std::vector<std::string> labels;
    for (const auto& [members, r] : rows) {
        SCOPED_TRACE(members);
        EXPECT_NEAR(r[0], r[1], r[2]);
        labels.push_back(members);
    }
    recordcheck::expectRowsNameEveryMember<RoofMidbossTuning>(listMembers, labels);
}

INSTANTIATE_TEST_SUITE_P(Records, RoofMidbossMoves, ::testing::Values("shipped", "distinct"));

} // namespace
