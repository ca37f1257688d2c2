/*
 * Steps a helicopter boss and its blasts through a test arena and holds their timing, positions
 * and state changes against the ChopperTuning record they were built on. A test either lets the
 * states follow one another or sets the helicopter at cruise height and enters one state with
 * setState. The rise leads through windowBurst and windowsBroken to reposition, then strafe,
 * track, barrage and back to reposition; depart leads to sink. Blasts are actors of their own,
 * found with live<ChopperBullet>(). The big table of moves runs on two records, so that a member
 * read in place of another shows.
 */
#include "bosses/chopper.h"

#include "bosses/big_boss.h"

#include "tests/bosses/boss_arena_fixture.h"
#include "tests/bosses/chopper_record.h"
#include "tests/support/distinct_record.h"
#include "tests/support/record_refusal.h"
#include "tests/support/second_record.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using arena::kFloor;
using arena::kStep;
// The record the helicopter ships with, as the office boss hands it over.
ChopperTuning shippedTuning() {
    // Takes the helicopter's record out of a default office boss record instead of building a
    // ChopperTuning directly, so where the two differ these tests follow the values that the
    // office boss holds.
    const BigBossTuning boss;
    return boss.chopper;
}
// Has to stay above kRecords, which copies it: namespace constants of one source file are
// initialised in the order they are written.
const ChopperTuning kTuning = shippedTuning();

ChopperTuning distinctTuning() {
    return chopperSecondRecord();
}

// The name does more than label a failure. It also ends the generated test's name, so it must be
// made of letters, digits or underscores, and the record test compares it with "distinct" to
// choose its checks.
struct Record {
    const char* name;
    ChopperTuning tuning;
};
// A failing row names the record it ran on.
void PrintTo(const Record& record, std::ostream* os) {
    *os << record.name;
}
const Record kRecords[] = {{"shipped", kTuning}, {"distinct", distinctTuning()}};

// The arena of the office boss tests: x 32 to 608, top 48, floor line 208.
class ChopperTest : public arena::BossArenaTest {
protected:
    static constexpr float Left = 32.0f;
    static constexpr float Right = 608.0f;
    // Halfway between the walls, (32 + 608) / 2. A new helicopter starts on this x, and the pull
    // of a departure is measured from it.
    static constexpr float Centre = 320.0f;

    // The rectangle is given as left, top, right, floor line. A test that names no record gets the
    // shipped one, so its expected values must then come from kTuning.
    Chopper* makeChopper(const ChopperTuning& tuning = kTuning) {
        const float arenaRect[4] = {Left, 48.0f, Right, kFloor};
        return play->spawn<Chopper>(arenaRect, tuning);
    }
};

// The same checks on the shipped record and on the distinct one.
class ChopperRecordTest : public ChopperTest, public ::testing::WithParamInterface<Record> {};

TEST_F(ChopperTest, RisesFromBelowTheFloorWithAnOvershootAndBreaksTheWindows) {
    makeHero(200.0f, kFloor);
    // The two pairs of layers start opposite ways round, so the swap checked at the end cannot
    // pass on layers that nothing touched.
    for (const char* name : {"Windows 1", "Windows 2"})
        addLayer(name, true);
    for (const char* name : {"Windows 1B", "Windows 2B"})
        addLayer(name, false);
    Chopper* chopper = makeChopper();
    EXPECT_FLOAT_EQ(chopper->x, 320.0f);
    const ChopperTuning& t = kTuning;
    SCOPED_TRACE("riseDelay, riseTime, restDepth, cruiseHeight, windowBurstTime, "
                 "windowsBrokenTime");
    // Stops a tenth of a second before the delay is over, so y must still be the rest depth to the
    // pixel.
    run(t.riseDelay - 0.1);
    EXPECT_FLOAT_EQ(chopper->y, kFloor + t.restDepth);
    float highest = chopper->y;
    // riseTime counts from the spawn and includes riseDelay. With riseDelay - 0.1 already run,
    // riseTime - riseDelay + 0.1 is left, and the limit adds 0.4 s to that.
    ASSERT_TRUE(runUntil(
        [&] {
            // The condition runs on each step, so it doubles as a recorder. y grows downwards, so
            // the smallest y is the highest point; reading y only at the end would miss the
            // overshoot, because the rise finishes back at cruise height.
            highest = std::min(highest, chopper->y);
            return chopper->currentState == &chopper->windowBurst;
        },
        t.riseTime - t.riseDelay + 0.5));
    EXPECT_LT(highest, kFloor - t.cruiseHeight); // the overshoot
    EXPECT_FLOAT_EQ(chopper->y, kFloor - t.cruiseHeight);
    EXPECT_EQ(chopper->leftGunSprite->name, "Particles/MuzzleFlash");
    EXPECT_GT(play->particles.particles.size(), 0u);

    // The limit spans two states, the burst and the pause after it. The layers and the gun's flash
    // are looked at only once both are over.
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->reposition; },
                         t.windowBurstTime + t.windowsBrokenTime + 0.3));
    EXPECT_FALSE(map().findLayer("Windows 1")->visible);
    EXPECT_FALSE(map().findLayer("Windows 2")->visible);
    EXPECT_TRUE(map().findLayer("Windows 1B")->visible);
    EXPECT_TRUE(map().findLayer("Windows 2B")->visible);
    EXPECT_EQ(chopper->leftGunSprite->animation, nullptr);
}

TEST_F(ChopperTest, StrafeSweepsAwayFromTheLastTargetWithItsFloorBlasts) {
    makeHero(500.0f, kFloor);
    Chopper* chopper = makeChopper();
    const ChopperTuning& t = kTuning;
    SCOPED_TRACE("wallGap, repositionTime, strafeSteps, strafeGapFirst, strafeGapSecond, "
                 "strafeHeight, strafeTime");
    // Skips the rise: at cruise height and with the state set by hand, the helicopter is where the
    // end of the windows would have left it. The hero at 500 is right of the centre, which decides
    // the side.
    chopper->y = kFloor - t.cruiseHeight;
    chopper->setState(&chopper->reposition);
    EXPECT_FLOAT_EQ(chopper->moveTargetX, Right - t.wallGap); // to the hero's side
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->strafe; },
                         t.repositionTime + 0.5));
    EXPECT_FLOAT_EQ(chopper->moveTargetX, Left + t.wallGap); // then away from it
    // The whole row of blasts is there as soon as the strafe begins; their differing delays make
    // it a sweep. The comparison below goes index by index, so it relies on live() giving them in
    // the order they were spawned.
    const auto blasts = live<ChopperBullet>();
    std::vector<int> steps;
    // Both ends of the row count, so strafeSteps steps give strafeSteps + 1 places, less the two
    // gaps. With the second record's 10 steps and gaps at 3 and 8 that is 11 - 2 = 9 blasts.
    for (int i = 0; i <= t.strafeSteps; ++i)
        if (i != t.strafeGapFirst && i != t.strafeGapSecond)
            steps.push_back(i);
    ASSERT_EQ(blasts.size(), steps.size());
    const float span = (Right - t.wallGap) - (Left + t.wallGap);
    for (std::size_t i = 0; i < blasts.size(); ++i) {
        const float f = static_cast<float>(steps[i]) / static_cast<float>(t.strafeSteps);
        EXPECT_NEAR(blasts[i]->x, (Right - t.wallGap) - span * f, 0.01f);
        EXPECT_FLOAT_EQ(blasts[i]->y, kFloor - t.strafeHeight);
        // strafeDelayStep is the delay of the last place in the row, not the wait between
        // neighbours, since f runs from 0 to 1. At 0.53 with 10 steps, the blast at step 5 waits
        // 0.265 s. The tolerance is there because f is a float.
        EXPECT_NEAR(blasts[i]->delay, f * chopper->tuning().strafeDelayStep, 1e-6);
        EXPECT_DOUBLE_EQ(blasts[i]->lockTime, chopper->tuning().strafeLockTime);
    }
    ASSERT_TRUE(
        runUntil([&] { return chopper->currentState == &chopper->track; }, t.strafeTime + 0.5));
    EXPECT_FLOAT_EQ(chopper->x, Left + t.wallGap);
    EXPECT_EQ(chopper->rightGunSprite->animation, nullptr);
}

TEST_F(ChopperTest, BarrageRingsTheHeroAndKeepsItsTimerAcrossVisits) {
    Player* hero = makeHero(300.0f, kFloor);
    Chopper* chopper = makeChopper();
    const ChopperTuning& t = kTuning;
    SCOPED_TRACE("barrageAimUp, barrageScatter, barrageInterval, barrageTime");
    chopper->y = kFloor - t.cruiseHeight;
    // A timer that has already run out must not hold back the first shot or bring several at once:
    // exactly one blast is expected after the first step.
    chopper->fireTimer = -0.5; // left over from an earlier visit
    chopper->setState(&chopper->barrage);
    step();
    auto blasts = live<ChopperBullet>();
    ASSERT_EQ(blasts.size(), 1u); // at once on entry
    // The blast lies on a circle of radius barrageScatter round a point barrageAimUp above the
    // hero's feet. Measuring the distance leaves the angle free, so the check holds wherever on
    // the circle it lands.
    EXPECT_NEAR(std::hypot(blasts[0]->x - hero->x, blasts[0]->y - (hero->y - t.barrageAimUp)),
                t.barrageScatter, 0.01f);
    EXPECT_DOUBLE_EQ(blasts[0]->delay, 0.0);
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->reposition; },
                         t.barrageTime + 0.5));
    // One on entry and one every interval after, over the barrage (a step late at most each).
    const auto count = static_cast<double>(live<ChopperBullet>().size());
    // The upper bound allows one shot beyond the whole intervals that fit. The lower one lengthens
    // each interval by a step, the most that a timer checked once a step can lose.
    EXPECT_LE(count, 1.0 + std::floor(t.barrageTime / t.barrageInterval) + 1.0);
    EXPECT_GE(count, 1.0 + std::floor(t.barrageTime / (t.barrageInterval + kStep)));
}

TEST_F(ChopperTest, DepartsToTheCentreAndSinksOutOfSight) {
    makeHero(300.0f, kFloor);
    Chopper* chopper = makeChopper();
    chopper->x = 500.0f;
    SCOPED_TRACE("cruiseHeight, restDepth, sinkTime");
    chopper->y = kFloor - kTuning.cruiseHeight;
    chopper->setState(&chopper->depart);
    // Only a loose limit, enough to reach the sink. How soon the departure must end is checked
    // against departLongest in the next test.
    ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->sink; }, 10.0));
    run(kTuning.sinkTime + 0.1);
    EXPECT_NEAR(chopper->y, kFloor + kTuning.restDepth, 0.01f);
    // Sinking does not take the helicopter out of the scene. It stays there below the floor, and a
    // blow on its body counts for nothing.
    EXPECT_TRUE(inScene(chopper));
    EXPECT_EQ(chopper->hurt(chopper->bodySprite, box(), 2, 0, 0), HurtResult::Ignored);
}

// Sent away, it sinks within departLongest however its pull is tuned to the ends of what the
// orderings accept, its position always a number; a pull that would swing wider at the world's
// step is refused.
TEST_F(ChopperTest, TheDepartureEndsWithinItsRecordsTimeAtTheEndsOfTheOrderings) {
    // The three members that shape the departure's pull. Each row below moves one of them to an
    // extreme and leaves the other two as shipped, so a failure points at one member.
    struct End {
        const char* what;
        float stiffness, easeTime, stopSpeed;
    };
    // The shortest ease and the steepest pull the world's step still settles.
    const double h = qel::worldStep;
    // With step h, stiffness k and ease time T, the pull settles while h * h * k + 2 * h < 4 * T.
    // This is that rule solved for T, taken 1% inside. For k = 2.1 and a step of 1/60 s the limit
    // is 0.00833 + 0.00015 = 0.00848 s, so the test would use 0.00856.
    const auto easiest =
        static_cast<float>((h / 2.0 + h * h * kTuning.departStiffness / 4.0) * 1.01);
    // The same rule solved for the stiffness, again 1% inside. For an ease of 1.25 s and a step of
    // 1/60 s the limit is (5 - 0.0333) * 3600 = 17880.
    const auto stiffest =
        static_cast<float>((4.0 * kTuning.departEaseTime - 2.0 * h) / (h * h) * 0.99);
    // The last three rows are about time instead of swinging: a pull that hardly moves it, a speed
    // that hardly changes, and a stop speed too low to be met soon. There departLongest has to end
    // the drift.
    const End ends[] = {
        {"the shipped pull", kTuning.departStiffness, kTuning.departEaseTime,
         kTuning.departStopSpeed},
        {"the shortest ease", kTuning.departStiffness, easiest, kTuning.departStopSpeed},
        {"the stiffest pull", stiffest, kTuning.departEaseTime, kTuning.departStopSpeed},
        {"a pull of next to nothing", 1e-4f, kTuning.departEaseTime, kTuning.departStopSpeed},
        {"an ease of hours", kTuning.departStiffness, 1e4f, kTuning.departStopSpeed},
        {"a stop speed of next to nothing", kTuning.departStiffness, kTuning.departEaseTime, 1e-4f},
    };
    makeHero(300.0f, kFloor);
    for (const End& end : ends) {
        SCOPED_TRACE(end.what);
        ChopperTuning t = kTuning;
        t.departStiffness = end.stiffness;
        t.departEaseTime = end.easeTime;
        t.departStopSpeed = end.stopSpeed;
        // The altered record must be one the orderings accept; otherwise the flight below would
        // say nothing about the range they allow.
        recordcheck::expectOrdered(t, [](const ChopperTuning& r) { return ordered(r); });
        // Takes away the previous row's helicopter. The hero was made once before the loop and is
        // used by each row.
        clearActors();
        Chopper* chopper = makeChopper(t);
        // A hard start for the pull: as far right as the helicopter flies and still moving
        // outwards, so it has to be stopped before it can be drawn back.
        chopper->x = Right - t.wallGap;
        chopper->y = kFloor - t.cruiseHeight;
        chopper->velocityX = 140.0f; // still tracking a hero by the wall
        chopper->setState(&chopper->depart);
        double departed = 0.0;
        // The extra second on the limit lets a departure that never ends fail at the state check
        // below instead of hanging the test.
        while (chopper->currentState == &chopper->depart && departed < t.departLongest + 1.0) {
            step();
            departed += kStep;
            // Checked on each step, so that a position that grows out of bounds is reported at the
            // time it happens and not by a later comparison.
            ASSERT_TRUE(std::isfinite(chopper->x)) << "after " << departed << " s";
        }
        ASSERT_EQ(chopper->currentState, &chopper->sink);
        EXPECT_LE(departed, t.departLongest + 2.0 * kStep) << "departLongest";
        run(t.sinkTime + 0.1);
        EXPECT_NEAR(chopper->y, kFloor + t.restDepth, 0.01f) << "out of sight";
    }
    // Gives the text with which the orderings turn a record down. Comparing the text, not just the
    // fact, shows that the intended rule refused it and not some other one.
    const auto refused = [](const ChopperTuning& r) {
        return recordcheck::refusal(r, [](const ChopperTuning& o) { return ordered(o); });
    };
    // With a step of 1/60 s, 0.008 s is under h / 2 = 0.00833, too short for a positive stiffness
    // of any size. At an ease of 1.25 s, 20000 is over the limit of 17880. Zero ease and zero
    // stiffness are refused with the same words.
    for (const auto& [easeTime, stiffness] :
         {std::pair{0.008f, kTuning.departStiffness}, std::pair{0.0f, kTuning.departStiffness},
          std::pair{kTuning.departEaseTime, 20000.0f}, std::pair{kTuning.departEaseTime, 0.0f}}) {
        ChopperTuning t = kTuning;
        t.departEaseTime = easeTime;
        t.departStiffness = stiffness;
        EXPECT_EQ(refused(t),
                  "the departure's pull settles at the world's step, never swinging wider")
            << "departEaseTime " << easeTime << ", departStiffness " << stiffness;
    }
    // At 1/60 s a damping of 130 takes 130 / 60 = 2.17 times the speed off in one step, so the
    // speed changes sign and grows. A stiffness of 20000 gives 20000 / 3600 = 5.6, past the 4 at
    // which an undamped spring stops settling. Negative damping feeds the speed.
    for (const auto& [stiffness, damping] :
         {std::pair{20000.0f, kTuning.trackDamping}, std::pair{kTuning.trackStiffness, 130.0f},
          std::pair{kTuning.trackStiffness, -1.0f}}) {
        ChopperTuning t = kTuning;
        t.trackStiffness = stiffness;
        t.trackDamping = damping;
        EXPECT_EQ(refused(t), "the tracking pull settles at the world's step, never swinging wider")
            << "trackStiffness " << stiffness << ", trackDamping " << damping;
    }
}

TEST_F(ChopperTest, BlastWaitsShowsItsReticleBlastsAndCollapsesInPlace) {
    // The last two arguments are the delay before the reticle shows and the time it locks before
    // the blast. The two blasts differ only in place and delay, so what separates them afterwards
    // is the delay.
    ChopperBullet* now = play->spawn<ChopperBullet>(100.0f, 150.0f, 0.0, 0.1);
    ChopperBullet* later = play->spawn<ChopperBullet>(200.0f, 150.0f, 0.3, 0.1);
    step();
    EXPECT_EQ(now->sprite->name, "Bullets/Reticle");
    // Still within its 0.3 s delay: it is in the scene already, but without a picture.
    EXPECT_EQ(later->sprite->animation, nullptr);
    ASSERT_TRUE(runUntil([&] { return now->currentState == &now->blast; }, 0.5));
    EXPECT_EQ(now->sprite->name, "Sniper/Blast");
    ASSERT_TRUE(runUntil([&] { return now->currentState == &now->collapse; },
                         now->tuning().blastTime + 0.2))
        << "blastTime";
    EXPECT_FLOAT_EQ(now->x, 100.0f);
    EXPECT_FLOAT_EQ(now->y, 150.0f);
    ASSERT_TRUE(runUntil([&] { return !inScene(now); }, 2.0));
    // The wait above ends on the step in which the first blast goes. The second runs 0.3 s behind
    // it and must still be there, which shows that one blast's end does not take others along.
    EXPECT_TRUE(inScene(later));
}

// The helicopter's signature moves, both sides of each mirrored one, each held against the
// record members that shape it (named in the row) and against the office arena (x 32 to 608,
// top 48, floor 208); on the shipped record and on one whose members all differ.
TEST_P(ChopperRecordTest, SignatureMovesFollowTheirRecord) {
    const ChopperTuning& t = GetParam().tuning;
    // The label names the record members that a row depends on and is printed with a failure. The
    // check is stored and runs only after the whole table is built.
    struct Row {
        std::string members;
        std::function<void()> check;
    };
    std::vector<Row> rows = {
        {"restDepth, cruiseHeight, riseDelay, riseTime: the rise",
         [&] {
             Chopper* chopper = makeChopper(t);
             EXPECT_FLOAT_EQ(chopper->y, kFloor + t.restDepth);
             run(t.riseDelay - 2.0 * kStep);
             EXPECT_FLOAT_EQ(chopper->y, kFloor + t.restDepth); // still waiting
             // The steps already run count too, because riseTime is measured from the spawn. The
             // cap of 1200 steps, 20 s at 1/60 s each, ends the loop if the rise never does.
             int steps = static_cast<int>(std::lround((t.riseDelay - 2.0 * kStep) / kStep));
             while (chopper->currentState == &chopper->rise && steps < 1200) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * kStep, t.riseTime, 2.5 * kStep);
             EXPECT_FLOAT_EQ(chopper->y, kFloor - t.cruiseHeight);
             // It flies under the arena's top, high over the hero, and rests out of sight.
             EXPECT_GE(kFloor - t.cruiseHeight, 48.0f);
             EXPECT_GE(t.cruiseHeight, 48.0f);
             EXPECT_GE(t.restDepth, 32.0f);
         }},
        {"windowBurstTime, windowsBrokenTime: the windows break",
         [&] {
             Chopper* chopper = makeChopper(t);
             // Enters the burst directly, so that its length is measured by itself without the
             // rise before it.
             chopper->setState(&chopper->windowBurst);
             int steps = 0;
             while (chopper->currentState == &chopper->windowBurst && steps < 600) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * kStep, t.windowBurstTime, 1.5 * kStep) << "windowBurstTime";
             steps = 0;
             while (chopper->currentState == &chopper->windowsBroken && steps < 600) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * kStep, t.windowsBrokenTime, 1.5 * kStep) << "windowsBrokenTime";
         }},
        {"barrageInterval, barrageScatter, barrageAimUp, barrageLockTime, barrageTime: the "
         "barrage",
         [&] {
             // Read when the row runs, not when the table is built: the hero is made further down,
             // after the last row has been added.
             Player* hero = play->player;
             Chopper* chopper = makeChopper(t);
             chopper->y = kFloor - t.cruiseHeight;
             chopper->fireTimer = 0.0;
             chopper->setState(&chopper->barrage);
             step();
             ASSERT_FALSE(live<ChopperBullet>().empty());
             const ChopperBullet* b = live<ChopperBullet>()[0];
             EXPECT_NEAR(std::hypot(b->x - hero->x, b->y - (hero->y - t.barrageAimUp)),
                         t.barrageScatter, 0.01f);
             EXPECT_DOUBLE_EQ(b->lockTime, t.barrageLockTime);
             // The helicopter has to hand its own record on to its blasts. A blast built on the
             // default one would pass on the shipped record and fail here on the second.
             EXPECT_DOUBLE_EQ(b->tuning().blastTime, t.blastTime);
             ASSERT_TRUE(runUntil([&] { return chopper->currentState == &chopper->reposition; },
                                  t.barrageTime + 0.5));
             // Counting live blasts gives the shots fired only while the first one is still there.
             // On the second record its lock and blast take 0.95 + 0.85 = 1.8 s, longer than the
             // barrage's 1.6 s.
             const auto count = static_cast<double>(live<ChopperBullet>().size());
             // On the second record, 1.6 / 0.21 = 7.6 allows at most 1 + 7 + 1 = 9 blasts, and
             // with a step of 1/60 s, 1.6 / 0.227 = 7.06 asks for at least 1 + 7 = 8.
             EXPECT_LE(count, 1.0 + std::floor(t.barrageTime / t.barrageInterval) + 1.0)
                 << "barrageInterval, barrageTime";
             EXPECT_GE(count, 1.0 + std::floor(t.barrageTime / (t.barrageInterval + kStep)))
                 << "barrageInterval, barrageTime";
             // Round the hero's body, with time to step out of each.
             EXPECT_LE(t.barrageScatter, 32.0f);
             EXPECT_LE(t.barrageAimUp, 48.0f);
         }},
        {"sinkTime, cruiseHeight, restDepth: the sink out of sight",
         [&] {
             Chopper* chopper = makeChopper(t);
             chopper->y = kFloor - t.cruiseHeight;
             chopper->setState(&chopper->sink);
             run(t.sinkTime + 0.1);
             EXPECT_NEAR(chopper->y, kFloor + t.restDepth, 0.01f);
         }},
        {"blastTime: a blast",
         [&] {
             Chopper* chopper = makeChopper(t);
             // Spawned through the helicopter, so the blast carries the row's record. No delay and
             // a lock of 0.1 s bring it quickly to the state being timed.
             chopper->spawnBlast(100.0f, 150.0f, 0.0, 0.1);
             ChopperBullet* blast = live<ChopperBullet>().back();
             ASSERT_TRUE(runUntil([&] { return blast->currentState == &blast->blast; }, 0.5));
             int steps = 0;
             while (blast->currentState == &blast->blast && steps < 600) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * kStep, t.blastTime, 2.5 * kStep);
         }},
    };
    for (const float sign : {-1.0f, 1.0f}) {
        const std::string side = sign < 0.0f ? "left" : "right";
        // wall is the side the hero stands on, other the far one. The rows below capture these and
        // sign by value, since they run after this loop's variables are gone; a capture by
        // reference would dangle.
        const float wall = sign < 0.0f ? Left + t.wallGap : Right - t.wallGap;
        const float other = sign < 0.0f ? Right - t.wallGap : Left + t.wallGap;
        rows.push_back(
            {"wallGap, repositionTime, strafeSteps, strafeGapFirst, strafeGapSecond, strafeHeight, "
             "strafeDelayStep, strafeLockTime, strafeTime: to the hero's side, the " +
                 side + ", and the strafe back across",
             [&, sign, wall, other] {
                 play->player->x = Centre + sign * 200.0f;
                 Chopper* chopper = makeChopper(t);
                 chopper->y = kFloor - t.cruiseHeight;
                 chopper->setState(&chopper->reposition);
                 EXPECT_FLOAT_EQ(chopper->moveTargetX, wall) << "wallGap";
                 int steps = 0;
                 while (chopper->currentState == &chopper->reposition && steps < 600) {
                     step();
                     ++steps;
                 }
                 // The allowed range is from half a step under repositionTime to two and a half
                 // steps over it, room for the step on which the state is entered and the one on
                 // which it is left.
                 EXPECT_NEAR(steps * kStep, t.repositionTime + kStep, 1.5 * kStep)
                     << "repositionTime";
                 ASSERT_EQ(chopper->currentState, &chopper->strafe);
                 EXPECT_FLOAT_EQ(chopper->moveTargetX, other) << "wallGap";
                 // The blasts step across the floor from under it to the far wall, leaving the
                 // gaps the hero stands in, each locking a step later.
                 const auto blasts = live<ChopperBullet>();
                 std::vector<int> at;
                 for (int i = 0; i <= t.strafeSteps; ++i)
                     if (i != t.strafeGapFirst && i != t.strafeGapSecond)
                         at.push_back(i);
                 ASSERT_EQ(blasts.size(), at.size()) << "strafeSteps, strafeGapFirst, "
                                                        "strafeGapSecond";
                 for (std::size_t i = 0; i < blasts.size(); ++i) {
                     const float f = static_cast<float>(at[i]) / static_cast<float>(t.strafeSteps);
                     // The signed difference makes one formula serve both directions. From the
                     // right on the second record, wall is 593 and other 47, so step 5 of 10 lies
                     // at 593 - 546 * 0.5 = 320.
                     EXPECT_NEAR(blasts[i]->x, wall + (other - wall) * f, 0.01f)
                         << "wallGap, strafeSteps";
                     EXPECT_FLOAT_EQ(blasts[i]->y, kFloor - t.strafeHeight) << "strafeHeight";
                     EXPECT_NEAR(blasts[i]->delay, f * t.strafeDelayStep, 1e-6)
                         << "strafeDelayStep";
                     EXPECT_DOUBLE_EQ(blasts[i]->lockTime, t.strafeLockTime) << "strafeLockTime";
                 }
                 // The blasts stand a hero's width or more apart.
                 EXPECT_GE((Right - Left - 2.0f * t.wallGap) / static_cast<float>(t.strafeSteps),
                           32.0f);
                 steps = 0;
                 while (chopper->currentState == &chopper->strafe && steps < 600) {
                     step();
                     ++steps;
                 }
                 EXPECT_NEAR(steps * kStep, t.strafeTime + kStep, 1.5 * kStep) << "strafeTime";
                 EXPECT_FLOAT_EQ(chopper->x, other);
             }});
        rows.push_back(
            {"aimWallGap, trackStiffness, trackDamping, trackTime: tracking a hero by the " + side +
                 " wall",
             [&, sign] {
                 // One pixel from the wall, well inside aimWallGap, so the aim has to be held off
                 // the wall. With the second record's 50 it is 82 on the left and 558 on the
                 // right.
                 play->player->x = sign < 0.0f ? Left + 1.0f : Right - 1.0f;
                 Chopper* chopper = makeChopper(t);
                 chopper->y = kFloor - t.cruiseHeight;
                 const float aim = sign < 0.0f ? Left + t.aimWallGap : Right - t.aimWallGap;
                 EXPECT_FLOAT_EQ(chopper->heroAim(), aim) << "aimWallGap";
                 chopper->setState(&chopper->track);
                 int steps = 0;
                 while (chopper->currentState == &chopper->track && steps < 600) {
                     // Position and speed from before the step are the ones that the step's
                     // acceleration was worked out from. Values read after it would not fit the
                     // formula below.
                     const float x = chopper->x, v = chopper->velocityX;
                     step();
                     ++steps;
                     // The step that ends the tracking belongs to the next state as well, so its
                     // change of speed is not held against the spring.
                     if (chopper->currentState != &chopper->track)
                         break;
                     // A spring toward the aim: its stiffness on the distance, its damping on
                     // the speed.
                     const float accel = (chopper->velocityX - v) / static_cast<float>(kStep);
                     // At rest at x 320 with the aim at 82, the second record gives -3.2 * 238 =
                     // -761.6 px/s2. The tolerance grows with the distance because a difference of
                     // floats divided by a short step magnifies rounding.
                     EXPECT_NEAR(accel, -t.trackStiffness * (x - aim) - t.trackDamping * v,
                                 0.01f * std::fabs(x - aim) + 0.5f)
                         << "trackStiffness, trackDamping";
                 }
                 EXPECT_NEAR(steps * kStep, t.trackTime + kStep, 1.5 * kStep) << "trackTime";
                 EXPECT_EQ(chopper->currentState, &chopper->barrage);
             }});
        rows.push_back(
            {"departStiffness, departEaseTime, departStopSpeed: the drift to the centre from the " +
                 side,
             [&, sign] {
                 Chopper* chopper = makeChopper(t);
                 chopper->x = Centre + sign * 200.0f;
                 chopper->y = kFloor - t.cruiseHeight;
                 chopper->velocityX = sign * 100.0f; // still tracking a hero by the wall
                 chopper->setState(&chopper->depart);
                 float v = 0.0f;
                 int steps = 0;
                 while (chopper->currentState == &chopper->depart && steps < 1200) {
                     const float x = chopper->x;
                     v = chopper->velocityX;
                     step();
                     ++steps;
                     const float accel = (chopper->velocityX - v) / static_cast<float>(kStep);
                     // The speed eases over departEaseTime towards -departStiffness times the
                     // distance from the centre. On the second record, at 520 and moving out at
                     // 100, that is (-2.1 * 200 - 100) / 1.25 = -416 px/s2.
                     EXPECT_NEAR(accel, (-t.departStiffness * (x - Centre) - v) / t.departEaseTime,
                                 0.01f * std::fabs(x - Centre) + 0.5f)
                         << "departStiffness, departEaseTime";
                 }
                 ASSERT_EQ(chopper->currentState, &chopper->sink);
                 EXPECT_LT(std::fabs(chopper->velocityX), t.departStopSpeed) << "departStopSpeed";
                 // v is the speed from before the last step. It must not have been under the stop
                 // speed already, give or take 1 px/s, which shows that the sink began on the
                 // first step slow enough.
                 EXPECT_GE(std::fabs(v) + 1.0f, t.departStopSpeed) << "departStopSpeed";
             }});
    }
    makeHero(300.0f, kFloor);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        // Each row starts without the actors of the one before, so the counts of live blasts are
        // its own. The hero is kept and put back at 300, because rows move him.
        clearActors();
        play->player->x = 300.0f;
        row.check();
    }
}

TEST_P(ChopperRecordTest, TheRecordTellsItsMembersApartAndKeepsItsOrderings) {
    const ChopperTuning& t = GetParam().tuning;
    recordcheck::expectOrdered(t, [](const ChopperTuning& r) { return ordered(r); });
    // Only the second record has to keep its members apart; the shipped one may well use a value
    // twice.
    if (std::string(GetParam().name) != "distinct")
        return;
    // The members are grouped by the kind of number, since a mix-up is only plausible between
    // values of one kind: here times, then distances, counts, rates, and two members in calls of
    // their own.
    recordcheck::expectSecondRecord(
        t,
        {RECORD_MEMBER(riseTime), RECORD_MEMBER(riseDelay), RECORD_MEMBER(bladesFadeTime),
         RECORD_MEMBER(sinkTime), RECORD_MEMBER(windowBurstTime), RECORD_MEMBER(windowsBrokenTime),
         RECORD_MEMBER(repositionTime), RECORD_MEMBER(strafeTime), RECORD_MEMBER(trackTime),
         RECORD_MEMBER(barrageTime), RECORD_MEMBER(blastTime), RECORD_MEMBER(strafeDelayStep),
         RECORD_MEMBER(strafeLockTime), RECORD_MEMBER(barrageInterval),
         RECORD_MEMBER(barrageLockTime), RECORD_MEMBER(departEaseTime)});
    recordcheck::expectSecondRecord(t, {RECORD_MEMBER(cruiseHeight), RECORD_MEMBER(restDepth),
                                        RECORD_MEMBER(wallGap), RECORD_MEMBER(aimWallGap),
                                        RECORD_MEMBER(strafeHeight), RECORD_MEMBER(barrageScatter),
                                        RECORD_MEMBER(barrageAimUp)});
    recordcheck::expectSecondRecord(t, {RECORD_MEMBER(strafeSteps), RECORD_MEMBER(strafeGapFirst),
                                        RECORD_MEMBER(strafeGapSecond)});
    recordcheck::expectSecondRecord(t, {RECORD_MEMBER(trackStiffness), RECORD_MEMBER(trackDamping),
                                        RECORD_MEMBER(departStiffness), RECORD_MEMBER(bobSpeed)});
    recordcheck::expectSecondRecord(t, {RECORD_MEMBER(departStopSpeed)});
    recordcheck::expectSecondRecord(t, {RECORD_MEMBER(departLongest)});
}

INSTANTIATE_TEST_SUITE_P(Records, ChopperRecordTest, ::testing::ValuesIn(kRecords),
                         [](const ::testing::TestParamInfo<Record>& info) {
                             // Turns the record's name into the end of the test's name, in place
                             // of a bare index.
                             return std::string(info.param.name);
                         });

} // namespace
