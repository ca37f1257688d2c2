// The club DJ's encounter (its fighters dormant, released on the hero's entry, the end when all
// three are beaten, their removal with the DJ) and the scooter's one ride.
#include "bosses/club_dj.h"
#include "tests/bosses/club_fixture.h"
#include "world/projectile.h"

namespace {

using ctest::kFloor;
using ctest::kLeft;
using ctest::kRight;

class ClubDJTest : public ctest::ClubTest {
protected:
    ClubDJ* makeDJ() { return spawnFromMap<ClubDJ>("ClubDJ", arenaObject("ClubDJ")); }

    // The hero walks from one x to another in one step.
    void heroStep(float fromX, float toX, float heroY = kFloor) {
        hero->x = fromX;
        placeHero(toX, heroY);
        step();
    }
};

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
        dj->pendingRemoval = true;
        dj->onRemove();
        play->purgeRemoved();
        play->arenaLocked = false;
    }
}

TEST_F(ClubDJTest, FightersStartWhileTheDJClapsAndTheEndComesWithTheLastDefeat) {
    ClubDJ* dj = makeDJ();
    heroStep(kLeft - 2.0f, kLeft + 1.0f);
    ASSERT_EQ(dj->currentState, &dj->clap);
    EXPECT_EQ(play->musicPriority, 30);
    EXPECT_EQ(dj->cogsmith->currentState, &dj->cogsmith->wait);
    EXPECT_EQ(dj->olivia->currentState, &dj->olivia->wait);
    EXPECT_EQ(dj->defender->currentState, &dj->defender->idle);

    // The Defender moves after its idle; the others once their release delay is up, while the DJ
    // still claps.
    const ClubDJTuning& t = dj->tuning();
    const ClubFightersTuning& f = dj->defender->tuning();
    SCOPED_TRACE("clapTime, fighterReleaseDelay, ClubFightersTuning::idle.time");
    run(f.idle.time + 0.1);
    EXPECT_EQ(dj->currentState, &dj->clap);
    EXPECT_NE(dj->defender->currentState, &dj->defender->idle) << "its first move after idle.time";
    EXPECT_EQ(dj->cogsmith->currentState, &dj->cogsmith->wait);
    run(t.fighterReleaseDelay - f.idle.time);
    EXPECT_EQ(dj->cogsmith->currentState, &dj->cogsmith->whip);
    EXPECT_EQ(dj->olivia->currentState, &dj->olivia->jumpUp);
    ASSERT_TRUE(runUntil([&] { return dj->currentState == &dj->headBang; },
                         t.clapTime - t.fighterReleaseDelay + 0.1));

    dj->cogsmith->defeated = true;
    dj->olivia->defeated = true;
    run(0.5);
    EXPECT_EQ(dj->currentState, &dj->headBang);
    EXPECT_TRUE(play->arenaLocked);

    dj->defender->health = 1;
    dj->defender->hurtTimer = 0.0;
    ASSERT_EQ(dj->defender->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Killed);
    step();
    EXPECT_EQ(dj->currentState, &dj->point);
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_EQ(play->music, nullptr);
    EXPECT_EQ(animationOf(dj->sprite), "DJ/Point");
}

TEST_F(ClubDJTest, RemovingTheDJTakesItsFightersAndThrownThingsWithIt) {
    ClubDJ* dj = makeDJ();
    Cogsmith* cogsmith = dj->cogsmith;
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

TEST_F(ClubDJTest, ScooterRidesOnceWhenTheHeroReachesItsArea) {
    Tilemap::MapObject o = arenaObject("ScooterDJ");
    o.x = 100;
    o.width = 100;
    auto* scooter = spawnFromMap<ScooterDJ>("ScooterDJ", o);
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
    const double ride = 100.0 / scooter->tuning().scooterSpeed;
    run(ride - 0.1);
    EXPECT_TRUE(scooter->active) << "scooterSpeed";
    ASSERT_TRUE(runUntil([&] { return !scooter->active; }, 0.2)) << "scooterSpeed";
    EXPECT_GT(scooter->x, 200.0f);
    EXPECT_TRUE(scooter->killed);
    scooter->activate();
    EXPECT_FALSE(scooter->active) << "it rides once";
    EXPECT_EQ(scooter->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Ignored);
}

} // namespace

namespace {

// Every picture the night-club fights play must be in the generated atlas, on both sides where
// the class picks a side by facing.
TEST_F(ClubDJTest, EveryPictureTheFightsPlayIsInTheAtlas) {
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
                const std::string path =
                    std::string(folder.path) + "/" + (folder.sided ? side : "") + name;
                EXPECT_NE(atlas->getAnimation(path), nullptr) << path;
            }
    // The turns end on a follow-up animation, the laser wraps round.
    for (const char* path : {"ClubBoss/Left/Reverse", "Cogsmith/Right/Reverse"}) {
        const qel::Atlas::Animation* turn = atlas->getAnimation(path);
        ASSERT_NE(turn, nullptr);
        EXPECT_FALSE(turn->loop);
        EXPECT_FALSE(turn->next.empty()) << path;
    }
    ASSERT_NE(atlas->getAnimation("Defender/Left/Laser"), nullptr);
    EXPECT_TRUE(atlas->getAnimation("Defender/Left/Laser")->loop);
}

} // namespace
