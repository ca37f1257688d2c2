// The spark fountain: its emitter, the first burst strictly after its wait and the seeded
// intervals.
#include "enemies/foe_kit.h"
#include "enemies/spark.h"
#include "tests/enemies/foe_rows.h"
#include "tests/enemies/foes_fixture.h"
#include "tests/support/record_refusal.h"
#include "tests/support/spawn.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace {

// Steps a spark fountain by hand and checks how its emitter is set up, that the first burst waits
// until strictly past burstAfter, and what value a burst winds the clock back to. The expected
// clock is recomputed from Spark::Seed with the same generator, so it holds while the rewind takes
// the fountain's first draw. One listMembers feeds the ordering check, the member check and the
// timing row, so a value changed there reaches all three.
class SparkTest : public ftest::FoeRecordTest {
protected:
    Spark* makeSpark() {
        Spark* spark = spawnFromMap<Spark>("Spark", object("Spark", "Enemy", 300, 400));
        EXPECT_NE(spark, nullptr);
        return spark;
    }
};

TEST_F(SparkTest, SetsUpAnUpwardEmitterOfFiveSparksAndStartsBursting) {
    Spark* spark = makeSpark();
    EXPECT_EQ(spark->currentState, &spark->burst);
    EXPECT_TRUE(spark->components.empty()) << "no sprite";
    const ParticleEmitter& e = spark->sparkEmitter;
    EXPECT_EQ(e.system, &scene->particles);
    EXPECT_EQ(e.animation, "Particles/Spark");
    EXPECT_EQ(e.shape, ParticleEmitter::Circle);
    EXPECT_FLOAT_EQ(e.lifetime, 0.85f);
    EXPECT_FLOAT_EQ(e.chance, 1.0f);
    EXPECT_FLOAT_EQ(e.radiusMax, 1.0f);
    EXPECT_EQ(e.directionMode, ParticleEmitter::AsGiven);
    EXPECT_FLOAT_EQ(e.direction, -std::numbers::pi_v<float> / 2.0f);
    EXPECT_FLOAT_EQ(e.directionSpread, std::numbers::pi_v<float> / 6.0f);
    EXPECT_FLOAT_EQ(e.speed, 120.0f);
    EXPECT_FLOAT_EQ(e.speedSpread, 70.0f);
    EXPECT_FLOAT_EQ(e.delayStep, 0.1f);
    EXPECT_EQ(e.count, 5);
    EXPECT_EQ(e.particleDepth, 171);
    // Bits 0x80, 0x40 and 0x20 must all be set; the mask leaves the other option bits unchecked.
    EXPECT_EQ(e.options & 0xE0u, 0xE0u);
    EXPECT_EQ(strike(*spark), HurtResult::Ignored);
}

TEST_F(SparkTest, BurstsJustAfterItsWaitThenAfterSeededIntervals) {
    Spark* spark = makeSpark();
    const SparkTuning& tn = spark->tuning();
    // The clock lands exactly on burstAfter. The zero-length update after it shows the burst test
    // that full time, whichever way round an update advances the clock and runs the state, and
    // adds nothing to it.
    spark->update(tn.burstAfter);
    spark->update(0.0);
    EXPECT_EQ(particles("Particles/Spark"), 0) << "exactly its wait: not yet";
    spark->update(0.001);
    spark->update(0.0);
    EXPECT_EQ(particles("Particles/Spark"), 5);

    std::uint32_t seed = Spark::Seed;
    // The draw is narrowed to float before the multiplication. EXPECT_DOUBLE_EQ allows four units
    // in the last place, so a product taken in double could miss the fountain's float result.
    const double wound =
        static_cast<float>(foekit::unit(foekit::nextRandom(seed))) * tn.rewindSpread;
    EXPECT_DOUBLE_EQ(spark->stateTime, wound);
    EXPECT_EQ(spark->currentState, &spark->burst);

    // A second fountain follows the same sequence.
    Spark* twin = makeSpark();
    // Overshoots the wait by half a second, yet the clock must match the first fountain's: a burst
    // sets the clock without carrying the excess over, and the second fountain starts its own
    // sequence from the seed.
    twin->update(tn.burstAfter + 0.5);
    twin->update(0.0);
    EXPECT_DOUBLE_EQ(twin->stateTime, wound);
}

// Every member of its record with its value on the second record, each off the shipped one.
void listMembers(recordcheck::MemberList<SparkTuning>& m) {
    SparkTuning& t = m.record;
    m.time("burstAfter", t.burstAfter, 6.2);
    // Kept under burstAfter's 6.2, since ordered() refuses a rewind that reaches the wait; even a
    // clock wound to the full spread is 1.6 seconds short of the next burst.
    m("rewindSpread", t.rewindSpread, 4.6f);
}

TEST(SparkRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<SparkTuning>(listMembers),
                               [](const SparkTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<SparkTuning>(listMembers, 5.0 * ftest::kStep);
}

// Its bursts against the members that time them.
TEST_F(SparkTest, BurstsFollowTheirRecord) {
    const std::vector<ftest::Row<SparkTuning>> rows = {
        {"burstAfter, rewindSpread: the first burst comes just after its wait, and each winds "
         "its clock back to a drawn share of the spread",
         [this](const SparkTuning& t) {
             Spark* spark =
                 testsupport::spawnWithRecord<Spark>(*scene, object("Spark", "Enemy", 300, 400), t);
             spark->update(t.burstAfter);
             spark->update(0.0);
             EXPECT_EQ(particles("Particles/Spark"), 0) << "exactly its wait: not yet";
             spark->update(0.001);
             spark->update(0.0);
             EXPECT_GT(particles("Particles/Spark"), 0);
             std::uint32_t dice = Spark::Seed;
             EXPECT_DOUBLE_EQ(spark->stateTime,
                              static_cast<float>(foekit::unit(foekit::nextRandom(dice))) *
                                  t.rewindSpread);
         }},
    };
    runRows<SparkTuning>(listMembers, rows);
}

// A record is refused, naming why, when a burst's rewind would leave the next one due at once.
TEST(SparkRecord, TheOrderingsRefuseARewindThatBurstsOnEveryStep) {
    struct Case {
        void (*change)(SparkTuning&);
        const char* reason;
    };
    // The first case sits on the boundary, a spread equal to the wait, and the second goes below
    // zero. Both must give the same refusal text word for word.
    const Case cases[] = {
        {[](SparkTuning& r) { r.rewindSpread = static_cast<float>(r.burstAfter); },
         "a burst winds the clock back to before the next burst, not one on every step"},
        {[](SparkTuning& r) { r.rewindSpread = -1.0f; },
         "a burst winds the clock back to before the next burst, not one on every step"},
    };
    for (const Case& c : cases) {
        SparkTuning r;
        c.change(r);
        EXPECT_EQ(recordcheck::refusal(r, [](const SparkTuning& o) { return ordered(o); }),
                  c.reason);
    }
}

} // namespace
