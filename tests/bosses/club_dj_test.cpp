// The club DJ's encounter (its fighters dormant, released on the hero's entry, the end when all
// three are beaten, their removal with the DJ) and the scooter's one ride.
#include "bosses/club_dj.h"
#include "tests/bosses/club_fixture.h"
#include "tests/support/member_list.h"
#include "tests/support/spawn.h"
#include "world/projectile.h"

#include <algorithm>
#include <initializer_list>

namespace {

using ctest::kFloor;
using ctest::kLeft;
using ctest::kRight;

// The fixture shared by every test here that needs a play state. It spawns the DJ the way a map
// does and drives the hero across the arena edge, the one event that wakes the encounter.
class ClubDJTest : public ctest::ClubTest {
protected:
    ClubDJ* makeDJ() { return spawnFromMap<ClubDJ>("ClubDJ", arenaObject("ClubDJ")); }

    // The hero walks from one x to another in one step.
    void heroStep(float fromX, float toX, float heroY = kFloor) {
        // The start position is written before the hero is placed at the end of the move, and a
        // single step follows. The cases below differ in where the hero came from as well as where
        // he ends, so both writes matter.
        hero->x = fromX;
        placeHero(toX, heroY);
        step();
    }
};

// Dormant means two things together: a fighter cannot be hit and it has no current state. Its
// start picture is already showing at this point, so a null state does not mean an empty sprite.
TEST_F(ClubDJTest, FactoryBuildsTheDJWithItsThreeDormantFighters) {
    ClubDJ* dj = makeDJ();
    ASSERT_NE(dj, nullptr);
    EXPECT_FLOAT_EQ(dj->x, (kLeft + kRight) * 0.5f);
    EXPECT_FLOAT_EQ(dj->y, kFloor - dj->tuning().standHeight) << "standHeight";
    EXPECT_FALSE(dj->deactivateOffscreen);
    EXPECT_EQ(dj->currentState, &dj->fiddle);
    EXPECT_EQ(animationOf(dj->sprite), "DJ/Fiddle");

    ASSERT_NE(dj->cogsmith, nullptr);
    ASSERT_NE(dj->olivia, nullptr);
    ASSERT_NE(dj->defender, nullptr);
    // The order must match expectedX, since the loop pairs the two by index: the Defender, listed
    // last, stands at 256 between Cogsmith at 224 and Olivia at 288.
    const Actor* fighters[] = {dj->cogsmith, dj->olivia, dj->defender};
    const float expectedX[] = {224.0f, 288.0f, 256.0f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(fighters[i]->hittable);
        EXPECT_EQ(fighters[i]->currentState, nullptr);
        EXPECT_FLOAT_EQ(fighters[i]->x, expectedX[i]);
        EXPECT_FLOAT_EQ(fighters[i]->y, kFloor);
    }
    EXPECT_EQ(animationOf(dj->cogsmith->sprite), "Cogsmith/Right/Wait");
    EXPECT_EQ(animationOf(dj->olivia->sprite), "Olivia/Right/Idle");
    EXPECT_EQ(animationOf(dj->defender->sprite), "Defender/Right/Idle");
    EXPECT_EQ(dj->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Ignored);
}

// The start needs a previous x strictly left of kLeft, a new x at or past it, and feet not below
// the floor line. Going from kLeft - 2 to exactly kLeft starts the fight, while going from kLeft
// to kLeft + 2 does not.
TEST_F(ClubDJTest, OnlyCrossingTheLeftEdgeMovingRightStartsTheFight) {
    struct Case {
        const char* what;
        float fromX, toX, heroY;
        bool starts;
    } cases[] = {
        {"across the left edge", kLeft - 2.0f, kLeft, kFloor, true},
        {"across it, feet below the floor line", kLeft - 2.0f, kLeft + 1.0f, kFloor + 1.0f, false},
        {"standing inside", 100.0f, 100.0f, kFloor, false},
        {"from the right", kRight + 2.0f, kRight - 1.0f, kFloor, false},
        {"already on the edge", kLeft, kLeft + 2.0f, kFloor, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClubDJ* dj = makeDJ();
        heroStep(c.fromX, c.toX, c.heroY);
        EXPECT_EQ(dj->currentState == &dj->clap, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        EXPECT_EQ(dj->cogsmith->hittable, c.starts);
        // Each case needs a fresh arena. Calling onRemove takes the fighters along with the DJ,
        // the purge clears out what was marked, and the lock is reset by hand because the first
        // case leaves it set, which would fail the later cases that expect it open.
        dj->pendingRemoval = true;
        dj->onRemove();
        play->purgeRemoved();
        play->arenaLocked = false;
    }
}

// The DJ's members with their values on his second record.
void listMembers(recordcheck::MemberList<ClubDJTuning>& m) {
    // This one list feeds both the second record and the check that no member is left out, so a
    // new tuning member belongs here with a value that differs from the shipped one.
    ClubDJTuning& t = m.record;
    m.time("clapTime", t.clapTime, 2.8);
    m("standHeight", t.standHeight, 36.0f);
    m("scooterSpeed", t.scooterSpeed, 100.0f);
}

// The checks that read the DJ's record, each named by the members it reads.
const char* const kEncounterRow =
    "clapTime, standHeight: the DJ stands over the floor and claps his fighters loose";
// The row texts do double duty: they label failures through SCOPED_TRACE and are searched for
// member names by the record test. Rewording one must keep the names in it.
const char* const kScooterRow = "scooterSpeed: the scooter's one ride";

// Guards the tuning record itself, without any play state: the second record must satisfy
// ordered(), and both the member list and the two rows must cover every member.
TEST(ClubDJRecord, TheSecondRecordTellsEveryMemberApartAndLeavesNoneOut) {
    recordcheck::expectOrdered(recordcheck::secondRecord<ClubDJTuning>(listMembers),
                               [](const ClubDJTuning& r) { return ordered(r); });
    recordcheck::expectMemberList<ClubDJTuning>(listMembers, 3.0 * ctest::kStep);
    recordcheck::expectRowsNameEveryMember<ClubDJTuning>(listMembers, {kEncounterRow, kScooterRow});
}

// The records the encounter runs on: the shipped ones, the second ones (every member off its
// shipped value, no two of a type of one size) and records at the ends of the fighters' orderings
// (the Defender's idle right up to the release, a death lift as long as the death).
struct EncounterRecords {
    // Also used as the test name suffix, so it has to be unique and made only of letters, digits
    // or underscores, as GoogleTest requires.
    const char* name;
    ClubDJTuning dj;
    ClubFightersTuning fighters;
};

// Index 0 leaves both records at their defaults, 1 uses both second records, and any other index
// gives the ordering ends, which pair the DJ's defaults with an altered copy of the second
// fighters' record.
EncounterRecords encounterRecords(int which) {
    if (which == 0)
        return {"ShippedRecords", {}, {}};
    ClubFightersTuning fighters = ctest::secondFightersRecord();
    if (which == 1)
        return {"SecondRecords", recordcheck::secondRecord<ClubDJTuning>(listMembers), fighters};
    // One step short of the release is as late as the idle may end here, because the encounter
    // test requires the Defender to move strictly before Cogsmith.
    fighters.idle.time = fighters.releaseDelay - ctest::kStep;
    fighters.death.liftTime = fighters.death.time;
    return {"OrderingEnds", {}, fighters};
}

// The parameter is an index into encounterRecords rather than the records themselves, so each test
// looks up its own copy.
class ClubDJEncounter : public ClubDJTest, public testing::WithParamInterface<int> {};

TEST_P(ClubDJEncounter, FightersStartOnTheirRecordAndTheEndComesWithTheLastDefeat) {
    const EncounterRecords records = encounterRecords(GetParam());
    const ClubDJTuning& t = records.dj;
    const ClubFightersTuning& f = records.fighters;
    SCOPED_TRACE(kEncounterRow);
    // Both records are checked for valid ordering before anything is spawned, so a failure caused
    // by a bad record shows up as such ahead of the timing failures it would lead to.
    recordcheck::expectOrdered(t, [](const ClubDJTuning& r) { return ordered(r); });
    recordcheck::expectOrdered(f, [](const ClubFightersTuning& r) { return ordered(r); });
    ClubDJ* dj = testsupport::spawnWithRecord<ClubDJ>(*play, arenaObject("ClubDJ"), t, f);
    ASSERT_NE(dj, nullptr);
    EXPECT_FLOAT_EQ(dj->y, kFloor - t.standHeight) << "standHeight";
    {
        SCOPED_TRACE("the fighters are built on the record the DJ was given");
        for (const Actor* fighter :
             std::initializer_list<const Actor*>{dj->cogsmith, dj->olivia, dj->defender}) {
            ASSERT_NE(fighter, nullptr);
            EXPECT_EQ(fighter->currentState, nullptr);
        }
        EXPECT_EQ(dj->cogsmith->health, f.maxHitPoints);
        EXPECT_EQ(dj->olivia->health, f.maxHitPoints);
        EXPECT_EQ(dj->defender->health, f.maxHitPoints);
        // One value from a different part of the record is compared for each fighter, which shows
        // that the record given to the DJ reached all three and not just the first.
        EXPECT_DOUBLE_EQ(dj->cogsmith->tuning().whip.time, f.whip.time);
        EXPECT_DOUBLE_EQ(dj->olivia->tuning().leap.jumpUpTime, f.leap.jumpUpTime);
        EXPECT_DOUBLE_EQ(dj->defender->tuning().idle.time, f.idle.time);
    }

    heroStep(kLeft - 2.0f, kLeft + 1.0f);
    ASSERT_EQ(dj->currentState, &dj->clap);
    EXPECT_EQ(play->musicPriority, 30);
    // The release is staggered: on the step that starts the fight the Defender goes straight to
    // idle, while the other two enter a wait that lasts for releaseDelay.
    EXPECT_EQ(dj->cogsmith->currentState, &dj->cogsmith->wait);
    EXPECT_EQ(dj->olivia->currentState, &dj->olivia->wait);
    EXPECT_EQ(dj->defender->currentState, &dj->defender->idle);

    // The Defender moves after its idle, the others once their release delay is up, and the DJ
    // claps for clapTime: each on the time in its state on the step that leaves it.
    SCOPED_TRACE(ctest::kReleaseRow);
    // A negative start value makes a state that was never seen fail its time check, instead of
    // passing as a time of zero.
    double clapped = -1.0;
    double idled = -1.0;
    double cogsmithWaited = -1.0;
    double oliviaWaited = -1.0;
    // Keeps overwriting the sample while the actor is in the state, so what remains is the time
    // just before the step that left it. A state entered again within the loop would replace the
    // first reading.
    const auto watch = [](const Actor& actor, const State& state, double& last) {
        if (actor.currentState == &state)
            last = actor.stateTime;
    };
    // Long enough for the slowest of the three timers plus half a second. With a clapTime of 2.8
    // the loop covers at least 3.3 seconds.
    const double limit = std::max({t.clapTime, f.idle.time, f.releaseDelay}) + 0.5;
    for (double time = 0.0; time < limit; time += ctest::kStep) {
        watch(*dj, dj->clap, clapped);
        watch(*dj->defender, dj->defender->idle, idled);
        watch(*dj->cogsmith, dj->cogsmith->wait, cogsmithWaited);
        watch(*dj->olivia, dj->olivia->wait, oliviaWaited);
        step();
    }
    // Samples are taken before each step, so the last one can fall short of the full time by up to
    // one step; hence the tolerance.
    EXPECT_NEAR(clapped, t.clapTime, ctest::kStep) << "clapTime";
    EXPECT_EQ(dj->currentState, &dj->headBang);
    EXPECT_NEAR(idled, f.idle.time, ctest::kStep) << "its first move after idle.time";
    EXPECT_NE(dj->defender->currentState, &dj->defender->idle);
    EXPECT_NEAR(cogsmithWaited, f.releaseDelay, ctest::kStep) << "releaseDelay";
    EXPECT_NEAR(oliviaWaited, f.releaseDelay, ctest::kStep) << "releaseDelay";
    EXPECT_NE(dj->cogsmith->currentState, &dj->cogsmith->wait);
    EXPECT_NE(dj->olivia->currentState, &dj->olivia->wait);
    EXPECT_LT(idled, cogsmithWaited) << "the Defender opens the fight alone";

    // The arena opens on the last fighter's lethal blow, and each death runs to its end.
    Cogsmith* cogsmith = dj->cogsmith;
    OliviaNinjaJohn* olivia = dj->olivia;
    DefenderOneOhTwo* defender = dj->defender;
    // Sets the fighter up so that a single hit must kill it, whatever health the record gave it.
    // The ASSERT returns only from this lambda, so the test carries on after a failure here.
    const auto beat = [&](Actor& fighter, std::int32_t& health) {
        health = 1;
        fighter.hurtTimer = 0.0;
        ASSERT_EQ(fighter.hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Killed);
    };
    beat(*cogsmith, cogsmith->health);
    beat(*olivia, olivia->health);
    // Half a second with two of three beaten shows that the DJ keeps banging his head and the
    // arena stays locked until the Defender falls too.
    run(0.5);
    EXPECT_EQ(dj->currentState, &dj->headBang);
    EXPECT_TRUE(play->arenaLocked);
    beat(*defender, defender->health);
    step();
    EXPECT_EQ(dj->currentState, &dj->point);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_EQ(play->music, nullptr);
    EXPECT_EQ(animationOf(dj->sprite), "DJ/Point");
    // The limit counts from the Defender's blow. The other two were beaten over half a second
    // earlier, so the longer of the two death times plus a margin covers all three.
    ASSERT_TRUE(runUntil(
        [&] {
            return cogsmith->currentState == &cogsmith->dead &&
                   olivia->currentState == &olivia->dead &&
                   defender->currentState == &defender->dead;
        },
        std::max(f.death.time, f.death.oliviaTime) + 0.2))
        << "death.time, death.oliviaTime";
}

// Runs both TEST_P bodies of this suite on each of the three record sets, six tests in all,
// including the scooter test defined further down.
INSTANTIATE_TEST_SUITE_P(Records, ClubDJEncounter, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return encounterRecords(info.param).name;
                         });

TEST_F(ClubDJTest, RemovingTheDJTakesItsFightersAndThrownThingsWithIt) {
    ClubDJ* dj = makeDJ();
    // Kept aside because onRemove clears the DJ's own pointers, and the flags of the removed
    // fighter are read afterwards.
    Cogsmith* cogsmith = dj->cogsmith;
    // The cog and the shuriken are spawned directly, not thrown by a fighter, so their removal
    // does not depend on who made them.
    play->spawn<Cog>(200.0f, 150.0f, Facing::Right);
    play->spawn<Shuriken>(200.0f, 100.0f, 0.0f, 10.0f, 200.0f, true);
    dj->onRemove();
    EXPECT_EQ(dj->cogsmith, nullptr);
    EXPECT_EQ(dj->olivia, nullptr);
    EXPECT_EQ(dj->defender, nullptr);
    EXPECT_TRUE(cogsmith->pendingRemoval);
    EXPECT_FALSE(cogsmith->active);
    EXPECT_TRUE(live<Cog>().empty());
    EXPECT_TRUE(live<Shuriken>().empty());
    EXPECT_TRUE(live<Cogsmith>().empty());
    EXPECT_TRUE(live<OliviaNinjaJohn>().empty());
    EXPECT_TRUE(live<DefenderOneOhTwo>().empty());
    // With a fighter gone the DJ never counts the fight as won.
    dj->setState(&dj->headBang);
    step();
    EXPECT_EQ(dj->currentState, &dj->headBang);
}

TEST_P(ClubDJEncounter, ScooterRidesOnceWhenTheHeroReachesItsArea) {
    SCOPED_TRACE(kScooterRow);
    const ClubDJTuning t = encounterRecords(GetParam()).dj;
    Tilemap::MapObject o = arenaObject("ScooterDJ");
    // The object's area runs from x = 100 to 200. The hero at 99 leaves the scooter parked and at
    // 100 sets it off, so the left edge belongs to the area.
    o.x = 100;
    o.width = 100;
    auto* scooter = testsupport::spawnWithRecord<ScooterDJ>(*play, o, t);
    ASSERT_NE(scooter, nullptr);
    EXPECT_FLOAT_EQ(scooter->x, 100.0f);
    EXPECT_FLOAT_EQ(scooter->y, kFloor);
    EXPECT_EQ(animationOf(scooter->sprite), "");

    placeHero(99.0f, kFloor);
    step();
    EXPECT_EQ(scooter->currentState, &scooter->parked);
    placeHero(100.0f, 10.0f); // any height
    step();
    EXPECT_EQ(scooter->currentState, &scooter->riding);
    EXPECT_EQ(animationOf(scooter->sprite), "DJ/Right/Scooter");
    // Out of its area (100 px) at its speed.
    const double ride = 100.0 / t.scooterSpeed;
    run(ride - 0.1);
    EXPECT_TRUE(scooter->active) << "scooterSpeed";
    ASSERT_TRUE(runUntil([&] { return !scooter->active; }, 0.2)) << "scooterSpeed";
    EXPECT_GT(scooter->x, 200.0f);
    EXPECT_TRUE(scooter->killed);
    // Once the ride has marked the scooter as killed, a new activation must not bring it back.
    scooter->activate();
    EXPECT_FALSE(scooter->active) << "it rides once";
    EXPECT_EQ(scooter->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Ignored);
}

} // namespace

namespace {

// Every picture the night-club fights play must be in the generated atlas, on both sides where
// the class picks a side by facing.
TEST_F(ClubDJTest, EveryPictureTheFightsPlayIsInTheAtlas) {
    // The sided flag decides whether a side goes into the path: "ClubBoss/Left/Idle" and
    // "ClubBoss/Right/Idle" against plain "DJ/Fiddle". The DJ has two entries because he has
    // pictures of both kinds.
    struct Folder {
        const char* path;
        bool sided;
        std::vector<const char*> names;
    } folders[] = {
        {"ClubBoss",
         true,
         {"Idle", "Walk", "Punch", "Block", "Reverse", "Drink", "Throw", "Bottle", "JumpDown",
          "JumpLand", "QuickSnap", "JumpStart", "JumpUp", "JumpApex", "Raise", "Slide"}},
        {"DJ", true, {"Idle", "Fidget", "Walk", "ThrowStart", "Throw", "Convulse", "Scooter"}},
        {"DJ", false, {"Fiddle", "Clap", "HeadBang", "Point"}},
        {"Crate", false, {"Intact"}},
        {"Cogsmith", true, {"Wait", "Idle", "Walk", "Whip", "Throw", "Reverse", "Hurt", "Cog"}},
        {"Olivia",
         true,
         {"Idle", "Jump", "Jumping", "CrawlIdle", "Crawl", "Throw", "Fall", "Land", "Stand",
          "Hurt"}},
        {"Defender", true, {"Idle", "Jump", "JumpUp", "JumpApex", "JumpLand", "Laser", "Hurt"}},
        {"Particles", false, {"Smoke"}},
        {"Particles/Explosions", false, {"Flash", "Medium"}},
    };
    for (const Folder& folder : folders)
        for (const char* name : folder.names)
            for (const char* side : {"Left/", "Right/"}) {
                // For a folder without sides both passes build the same path, so a missing picture
                // there is reported twice.
                const std::string path =
                    std::string(folder.path) + "/" + (folder.sided ? side : "") + name;
                EXPECT_NE(atlas->getAnimation(path), nullptr) << path;
            }
    // The turns end on a follow-up animation, the laser wraps round.
    for (const char* path : {"ClubBoss/Left/Reverse", "Cogsmith/Right/Reverse"}) {
        const qel::Atlas::Animation* turn = atlas->getAnimation(path);
        // A null result has to stop the test here, since the animation is dereferenced on the next
        // lines.
        ASSERT_NE(turn, nullptr);
        EXPECT_FALSE(turn->loop);
        EXPECT_FALSE(turn->next.empty()) << path;
    }
    ASSERT_NE(atlas->getAnimation("Defender/Left/Laser"), nullptr);
    EXPECT_TRUE(atlas->getAnimation("Defender/Left/Laser")->loop);
}

} // namespace
