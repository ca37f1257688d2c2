// The mine: armed by respawn, tripped by the hero's touch without hurting, the fuse, the
// explosion with its fan of shrapnel, and the seed that moves on from one explosion to the next.
#include "enemies/foe_kit.h"
#include "enemies/mine.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/spawn.h"
#include "world/projectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Drives a mine spawned at (300, 400) through arming, fuse and burst, and checks the burst against
// random numbers drawn again in the test. SetUp spawns the mine switched off, so a test calls
// activate() before it touches or strikes it. A touch starts the fuse that update() burns down,
// while a strike bursts the mine at once; shrapnel() then gathers the active bullets from the
// scene. The tests that predict the burst copy randomSeed beforehand and advance the copy by the
// same draws.
class MineTest : public ftest::FoeRecordTest {
protected:
    void SetUp() override {
        ftest::FoeRecordTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // asked about here before the scene is used.
        if (HasFatalFailure())
            return;
        mine = spawnFromMap<Mine>("Mine", object("Mine", "Enemy", 300, 400));
        ASSERT_NE(mine, nullptr);
    }
    std::vector<Bullet*> shrapnel() const {
        std::vector<Bullet*> found;
        // Keeps the order of the scene's entities, which the burst tests rely on to match piece i
        // with the i-th pair of draws. Every active bullet counts, so leftovers from an earlier
        // burst would spoil the totals.
        for (const auto& entity : scene->entities)
            if (auto* bullet = dynamic_cast<Bullet*>(entity.get()); bullet && bullet->active)
                found.push_back(bullet);
        return found;
    }
    bool touch() {
        static const qel::Atlas::Hitbox box{};
        return mine->acceptHit(nullptr, box);
    }
    Mine* mine = nullptr;
};

TEST_F(MineTest, StartsOffSeededFromItsPositionAndArmsOnRespawn) {
    EXPECT_FALSE(mine->active);
    // 300 ^ 400 is 188, and the product wraps in 32-bit unsigned arithmetic. The same spot
    // therefore gives the same first burst.
    EXPECT_EQ(mine->randomSeed, (300u ^ 400u) * 0xB91355FAu);
    mine->activate();
    EXPECT_EQ(mine->currentState, &mine->armed);
    EXPECT_TRUE(playing(mine->sprite, "Mine/Idle"));
    EXPECT_EQ(mine->sprite->depth, 103);
}

TEST_F(MineTest, TouchTripsItOnceAndExplodesAfterTheFuse) {
    mine->activate();
    EXPECT_FALSE(touch()) << "never hurts the hero";
    EXPECT_EQ(mine->currentState, &mine->tripped);
    EXPECT_TRUE(heard("lock-blip"));
    EXPECT_TRUE(playing(mine->sprite, "Mine/Tripped"));
    const MineTuning& tn = mine->tuning();
    const auto pieces = static_cast<std::size_t>(tn.shrapnelCount);
    // The two halves add up to exactly one fuse, and the mine must still be waiting then; the
    // extra 0.01 carries it over. Had the touch in between restarted the fuse, half of it would
    // still be left and the mine would not explode below.
    mine->update(tn.fuseSeconds / 2.0);
    EXPECT_FALSE(touch());
    mine->update(tn.fuseSeconds / 2.0);
    mine->update(0.0);
    EXPECT_EQ(mine->currentState, &mine->tripped) << "the second touch did not restart the fuse";
    mine->update(0.01);
    mine->update(0.0);
    ASSERT_EQ(mine->currentState, &mine->exploding);
    EXPECT_EQ(mine->sprite->animation, nullptr);
    EXPECT_EQ(shrapnel().size(), pieces);
    EXPECT_EQ(particles("Particles/Explosions/GroundFlash"), 1);
    EXPECT_TRUE(heard("explosion-small"));

    // Exploded: touches and hits change nothing.
    EXPECT_FALSE(touch());
    EXPECT_EQ(mine->currentState, &mine->exploding);
    // A strike on an exploding mine still answers Killed, but it throws no second fan and leaves
    // the killed flag unset.
    EXPECT_EQ(strike(*mine), HurtResult::Killed);
    EXPECT_EQ(shrapnel().size(), pieces);
    EXPECT_FALSE(mine->killed) << "a touch never marks it killed";
}

TEST_F(MineTest, AHitExplodesItAtOnceWithAnUpwardFanOfShrapnel) {
    mine->activate();
    // Copied before the strike, because the burst moves the mine's own seed on.
    std::uint32_t seed = mine->randomSeed;
    EXPECT_EQ(strike(*mine), HurtResult::Killed);
    EXPECT_EQ(mine->currentState, &mine->exploding);
    const MineTuning& tn = mine->tuning();
    const std::vector<Bullet*> shots = shrapnel();
    ASSERT_EQ(shots.size(), static_cast<std::size_t>(tn.shrapnelCount));
    constexpr double pi = std::numbers::pi;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(i);
        const Bullet& b = *shots[i];
        // Two draws per piece, speed first and angle second. Swapping them, or skipping one, would
        // put every later piece out of step.
        const std::uint32_t s1 = foekit::nextRandom(seed);
        const std::uint32_t s2 = foekit::nextRandom(seed);
        const double speed = std::hypot(b.vx, b.vy);
        const double angle = std::atan2(b.vy, b.vx);
        EXPECT_GE(speed, tn.shrapnelSpeed - 1e-3);
        EXPECT_LE(speed, tn.shrapnelSpeed + tn.shrapnelSpeedSpread + 1e-3);
        EXPECT_NEAR(speed, foekit::unit(s1) * tn.shrapnelSpeedSpread + tn.shrapnelSpeed, 1e-3);
        // Pieces are 9 degrees apart, starting at -112.5: piece 0 points up and a little left,
        // piece 5 sits at -67.5. Negative angles point up because y grows downward.
        const double base = static_cast<double>(i) * pi / 20.0 - 5.0 * pi / 8.0;
        EXPECT_NEAR(angle, base, pi / 32.0 + 1e-6);
        // The second draw is used whole, as radians, and its cosine shifts the piece by at most
        // pi/32, about 5.6 degrees.
        EXPECT_NEAR(angle, base + std::cos(static_cast<double>(s2)) * pi / 32.0, 1e-5);
        EXPECT_EQ(b.kind, Bullet::Large);
        EXPECT_FLOAT_EQ(b.gravity, tn.shrapnelGravity);
        EXPECT_FLOAT_EQ(b.maxFallSpeed, tn.shrapnelMaxFall);
        EXPECT_FLOAT_EQ(b.startX, 300.0f);
        EXPECT_FLOAT_EQ(b.startY, 400.0f);
    }
    // After two draws per piece both seeds must agree, which also shows that the burst draws
    // nothing else.
    EXPECT_EQ(mine->randomSeed, seed);
}

TEST_F(MineTest, ARespawnedMineThrowsDifferentShrapnel) {
    mine->activate();
    strike(*mine);
    std::vector<float> first;
    for (const Bullet* b : shrapnel())
        first.push_back(b->vx);
    // The speeds are already copied, so the old pieces can go. They must be out of the count
    // before the second burst is measured.
    for (Bullet* b : shrapnel())
        foekit::giveUp(*b);
    step(0.0);
    mine->active = false;
    mine->activate();
    EXPECT_EQ(mine->currentState, &mine->armed);
    EXPECT_TRUE(playing(mine->sprite, "Mine/Idle"));
    strike(*mine);
    const std::vector<Bullet*> second = shrapnel();
    ASSERT_EQ(second.size(), first.size());
    // From an unchanged seed the first piece would repeat its speed and angle exactly, so
    // comparing one component is enough.
    EXPECT_NE(second[0]->vx, first[0]);
}

// Every member of its record with its value on the second record: each off the shipped one, no
// two of a type of one size.
void listMembers(recordcheck::MemberList<MineTuning>& m) {
    MineTuning& t = m.record;
    m("shrapnelSpeed", t.shrapnelSpeed, 193.0);
    m("shrapnelSpeedSpread", t.shrapnelSpeedSpread, 107.0);
    m("shrapnelGravity", t.shrapnelGravity, 473.0f);
    m("shrapnelMaxFall", t.shrapnelMaxFall, 281.0f);
    m.time("fuseSeconds", t.fuseSeconds, 0.93);
    m("shrapnelCount", t.shrapnelCount, 7);
}

TEST(MineRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<MineTuning>(listMembers),
                               [](const MineTuning& r) { return ordered(r); });
    // Five steps is twice the 2.5-step tolerance of the fuse row, so two times further apart than
    // that cannot both pass for one measurement.
    recordcheck::expectMemberList<MineTuning>(listMembers, 5.0 * ftest::kStep);
}

// Its fuse and its burst against the members that shape them.
TEST_F(MineTest, FuseAndBurstFollowTheirRecord) {
    const auto build = [this](const MineTuning& t) {
        Mine* built =
            testsupport::spawnWithRecord<Mine>(*scene, object("Mine", "Enemy", 300, 400), t);
        built->activate();
        return built;
    };
    const std::vector<ftest::Row<MineTuning>> rows = {
        {"fuseSeconds: a touch trips it, and it explodes once its fuse has burnt",
         [this, build](const MineTuning& t) {
             // Replaces the fixture's mine, so that touch() acts on the one built from this
             // record.
             mine = build(t);
             EXPECT_FALSE(touch());
             ASSERT_EQ(mine->currentState, &mine->tripped);
             EXPECT_NEAR(stay(*mine), t.fuseSeconds, 2.5 * ftest::kStep);
             EXPECT_EQ(mine->currentState, &mine->exploding);
         }},
        {"shrapnelCount, shrapnelSpeed, shrapnelSpeedSpread, shrapnelGravity, shrapnelMaxFall: "
         "a hit bursts it into its pieces, each as fast as its draw says, falling as the record "
         "says",
         [this, build](const MineTuning& t) {
             mine = build(t);
             std::uint32_t dice = mine->randomSeed;
             EXPECT_EQ(strike(*mine), HurtResult::Killed);
             const std::vector<Bullet*> pieces = shrapnel();
             ASSERT_EQ(pieces.size(), static_cast<std::size_t>(t.shrapnelCount));
             for (const Bullet* piece : pieces) {
                 const double drawn =
                     foekit::unit(foekit::nextRandom(dice)) * t.shrapnelSpeedSpread +
                     t.shrapnelSpeed;
                 // The angle's draw, thrown away to keep the copy in step: seven pieces use
                 // fourteen draws.
                 foekit::nextRandom(dice);
                 EXPECT_NEAR(std::hypot(piece->vx, piece->vy), drawn, 1e-3);
                 EXPECT_FLOAT_EQ(piece->gravity, t.shrapnelGravity);
                 EXPECT_FLOAT_EQ(piece->maxFallSpeed, t.shrapnelMaxFall);
             }
         }},
    };
    runRows<MineTuning>(listMembers, rows);
}

} // namespace
