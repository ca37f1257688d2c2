// The club boss: its factory and arena, the entrance and the Hopper wave, the fight's attack
// cycle, its hit rule and the defeat sequence.
#include "bosses/club_boss.h"
#include "enemies/hopper.h"
#include "tests/bosses/club_fixture.h"
#include "world/pickup.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using ctest::kFloor;
using ctest::kLeft;
using ctest::kRight;
using ctest::kTop;
const ClubBossTuning kTuning{};
const BossDJTuning kDJ{};

class ClubBossTest : public ctest::ClubTest {
protected:
    ClubBoss* makeBoss() { return spawnFromMap<ClubBoss>("ClubBoss", arenaObject("ClubBoss")); }

    // A boss standing on the arena floor in the fight, as after its landing.
    ClubBoss* fightingBoss(float bx) {
        ClubBoss* boss = makeBoss();
        boss->x = bx;
        boss->y = kFloor;
        boss->hittable = true;
        boss->sprite->x = boss->sprite->y = 0.0f;
        return boss;
    }

    // Kills every Hopper of the wave the way a hit does.
    void killWave(ClubBoss& boss) {
        for (Actor* hopper : boss.hoppers)
            hopper->active = false;
    }
};

TEST_F(ClubBossTest, FactoryBuildsTheBossOnItsArenaWithItsDJ) {
    ClubBoss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->arenaLeft, kLeft);
    EXPECT_FLOAT_EQ(boss->arenaRight, kRight);
    EXPECT_FLOAT_EQ(boss->arenaTop, kTop);
    EXPECT_FLOAT_EQ(boss->arenaBottom, kFloor);
    EXPECT_FLOAT_EQ(boss->x, kRight - 80.0f);
    EXPECT_FLOAT_EQ(boss->y, kTop);
    EXPECT_FALSE(boss->hittable);
    EXPECT_FALSE(boss->deactivateOffscreen); // its leap ends far from a view on the hero
    EXPECT_EQ(boss->currentState, &boss->waitForHero);
    EXPECT_EQ(boss->facing, Facing::Left);

    ASSERT_NE(boss->dj, nullptr);
    EXPECT_FLOAT_EQ(boss->dj->x, (kLeft + kRight) * 0.5f);
    EXPECT_FLOAT_EQ(boss->dj->y, kTop);
    EXPECT_FLOAT_EQ(boss->dj->minX, kLeft + 8.0f);
    EXPECT_FLOAT_EQ(boss->dj->maxX, kRight - 8.0f);
    EXPECT_FLOAT_EQ(boss->dj->floorY, kFloor);
    EXPECT_EQ(boss->dj->currentState, nullptr);
    EXPECT_EQ(animationOf(boss->dj->sprite), "DJ/Left/Idle");
}

TEST_F(ClubBossTest, TheFightStartsOnlyWithTheHeroInsideTheArena) {
    struct Case {
        float hx, hy;
        bool starts;
    } cases[] = {
        {kLeft + 64.0f, kFloor, false}, {kLeft + 64.5f, kFloor, true}, {kRight, kFloor, false},
        {200.0f, kTop, false},          {200.0f, kTop + 0.5f, true},   {200.0f, kFloor, true},
        {200.0f, kFloor + 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        ClubBoss* boss = makeBoss();
        placeHero(c.hx, c.hy);
        step();
        EXPECT_EQ(boss->currentState == &boss->entrance, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        play->arenaLocked = false;
        boss->pendingRemoval = true;
        boss->dj->pendingRemoval = true;
        play->purgeRemoved();
    }
}

TEST_F(ClubBossTest, EntranceLocksTheHeroAndArenaThenReleasesTheHopperWave) {
    ClubBoss* boss = makeBoss();
    hero->forceState(Player::Idle);
    placeHero(200.0f, kFloor);
    step();
    EXPECT_TRUE(play->arenaLocked);
    EXPECT_TRUE(hero->inState(Player::Locked));
    EXPECT_EQ(animationOf(boss->sprite), "ClubBoss/Left/JumpDown");

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->quickSnap; }, 1.2));
    EXPECT_FLOAT_EQ(boss->sprite->x, 0.0f);
    EXPECT_FLOAT_EQ(boss->sprite->y, 0.0f);
    EXPECT_TRUE(hero->inState(Player::Locked));

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->snap; }, 0.6));
    EXPECT_TRUE(hero->inState(Player::Idle));
    EXPECT_EQ(boss->dj->currentState, nullptr);

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->hopperWave; }, 0.7));
    EXPECT_EQ(boss->dj->currentState, &boss->dj->fidget);
    ASSERT_EQ(boss->hoppers.size(), 5u);
    const float expectedX[5] = {24.0f, 132.0f, 240.0f, 348.0f, 456.0f};
    const double expectedDelay[5] = {0.2, 0.1, 0.0, 0.1, 0.2};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(isActorReleased(*boss->hoppers[k]));
        EXPECT_NEAR(boss->hoppers[k]->spawnX, expectedX[k], 1e-3);
        EXPECT_FLOAT_EQ(boss->hoppers[k]->spawnY, kTop - 80.0f);
        EXPECT_DOUBLE_EQ(static_cast<Hopper*>(boss->hoppers[k])->releaseDelay, expectedDelay[k]);
    }

    // The wave holds the boss until every Hopper is gone.
    boss->hoppers[0]->active = false;
    step();
    EXPECT_EQ(boss->currentState, &boss->hopperWave);
    EXPECT_EQ(boss->hoppers.size(), 4u);
    killWave(*boss);
    step();
    EXPECT_EQ(boss->currentState, &boss->waveDrink);
    EXPECT_EQ(live<Hopper>().size(), 0u);

    // Down from the top line onto the floor, where it becomes hittable.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->idle; }, 4.0));
    EXPECT_TRUE(boss->hittable);
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->sprite->depth, 900);
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);
}

TEST_F(ClubBossTest, HitRuleByBoxKindAndHitPoints) {
    ClubBoss* boss = fightingBoss(300.0f);
    boss->setState(&boss->walk);
    placeHero(200.0f, kFloor);
    const auto hit = [&](const char* name, int kind) {
        const HurtResult result = boss->hurt(nullptr, box(name), kind, 0.0f, 0.0f);
        return result;
    };

    SCOPED_TRACE("startHitPoints, flashTime, bottlesPerDrink");
    const int full = kTuning.startHitPoints;
    EXPECT_EQ(hit("EnemyImmune", 2), HurtResult::Blocked);
    EXPECT_EQ(boss->hitPoints, full);
    EXPECT_EQ(boss->currentState, &boss->walk);

    EXPECT_EQ(hit("EnemyHit", 2), HurtResult::Hurt);
    EXPECT_EQ(boss->hitPoints, full - 1);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, boss->tuning().flashTime);
    EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, boss->tuning().flashTime);
    EXPECT_EQ(boss->currentState, &boss->walk) << "a bat blow never forces Block";
    EXPECT_EQ(hit("EnemyHit", 2), HurtResult::Ignored) << "while the hurt timer runs";
    EXPECT_EQ(hit("EnemyBlock", 2), HurtResult::Blocked);
    EXPECT_EQ(boss->currentState, &boss->walk);

    boss->hurtTimer = 0.0;
    EXPECT_EQ(hit("EnemyHit", 3), HurtResult::Hurt);
    EXPECT_EQ(boss->currentState, &boss->block) << "a kick that hurts forces Block";

    // A block box restarts Block even while in it.
    boss->hurtTimer = 0.0;
    run(0.5);
    ASSERT_EQ(boss->currentState, &boss->block);
    EXPECT_EQ(hit("EnemyBlock", 2), HurtResult::Blocked);
    EXPECT_EQ(boss->currentState, &boss->block);
    EXPECT_DOUBLE_EQ(boss->stateTime, 0.0);
    EXPECT_EQ(boss->hitPoints, full - 2);

    // Not hittable (it cannot touch the hero) does not shield it: blows land as they would.
    boss->hurtTimer = 0.0;
    boss->hittable = false;
    EXPECT_EQ(hit("EnemyImmune", 3), HurtResult::Blocked);
    EXPECT_EQ(hit("EnemyHit", 2), HurtResult::Hurt);
    EXPECT_EQ(boss->hitPoints, full - 3);
    EXPECT_EQ(hit("EnemyBlock", 3), HurtResult::Blocked) << "while the hurt timer runs";
    EXPECT_EQ(boss->hitPoints, full - 3);
}

// Blows while it cannot touch the hero, and after it is beaten: the shield box clangs, and the
// beaten boss takes no more blows.
TEST_F(ClubBossTest, BlowsOnTheShieldAndOnTheBeatenBoss) {
    enableAudio();
    ClubBoss* boss = fightingBoss(300.0f);
    placeHero(100.0f, kFloor);
    boss->hittable = false;
    EXPECT_EQ(boss->hurt(nullptr, box("EnemyImmune"), 2, 0.0f, 0.0f), HurtResult::Blocked);
    EXPECT_TRUE(game->audio->sounds.count("audio/shield1.wav"));
    EXPECT_EQ(boss->hitPoints, kTuning.startHitPoints) << "startHitPoints";

    boss->hittable = true;
    boss->hitPoints = 1;
    boss->setState(&boss->walk);
    ASSERT_EQ(boss->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Killed);
    ASSERT_EQ(boss->currentState, &boss->deathJumpStart);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, 0.0) << "the killing blow sets no hurt timer";
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->slide; }, 3.0));
    EXPECT_TRUE(boss->hittable);
    run(0.2);
    ASSERT_EQ(boss->currentState, &boss->slide);

    // A blow on the beaten boss does not start its defeat over (a hero striking on would keep
    // it from ever ending).
    game->audio->unloadSound("audio/boss-death.wav");
    EXPECT_EQ(boss->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Ignored);
    EXPECT_FALSE(game->audio->sounds.count("audio/boss-death.wav"));
    EXPECT_EQ(boss->currentState, &boss->slide);
    EXPECT_EQ(boss->hitPoints, 0);
    // A blow on its shield box while beaten still only clangs.
    game->audio->unloadSound("audio/shield1.wav");
    EXPECT_EQ(boss->hurt(nullptr, box("EnemyImmune"), 2, 0.0f, 0.0f), HurtResult::Blocked);
    EXPECT_TRUE(game->audio->sounds.count("audio/shield1.wav"));
    EXPECT_EQ(boss->currentState, &boss->slide);
}

TEST_F(ClubBossTest, EveryDrinkEveryThHitDrinksAndTheLastKills) {
    ClubBoss* boss = fightingBoss(300.0f);
    boss->setState(&boss->walk);
    placeHero(200.0f, kFloor);
    for (int left = kTuning.startHitPoints - 1; left >= 0; --left) {
        SCOPED_TRACE(testing::Message()
                     << "startHitPoints, drinkEvery, bottlesPerDrink: " << left << " left");
        boss->setState(&boss->walk);
        boss->hurtTimer = 0.0;
        const HurtResult result = boss->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f);
        EXPECT_EQ(boss->hitPoints, left);
        if (left == 0) {
            EXPECT_EQ(result, HurtResult::Killed);
            EXPECT_EQ(boss->currentState, &boss->deathJumpStart);
        } else if (left % kTuning.drinkEvery == 0) {
            EXPECT_EQ(result, HurtResult::Hurt);
            EXPECT_EQ(boss->currentState, &boss->drink);
            EXPECT_EQ(boss->bottlesLeft, kTuning.bottlesPerDrink);
        } else {
            EXPECT_EQ(result, HurtResult::Hurt);
            EXPECT_EQ(boss->currentState, &boss->walk);
        }
    }
}

TEST_F(ClubBossTest, WalksAtTheHeroPunchesAndTurnsRoundWhenPassed) {
    ClubBoss* boss = fightingBoss(300.0f);
    placeHero(150.0f, kFloor);
    SCOPED_TRACE("idleTime, walkSpeed, punchNear, punchReach, punchTime");
    boss->setState(&boss->idle);
    run(kTuning.idleTime + 0.05);
    ASSERT_EQ(boss->currentState, &boss->walk);
    step();
    EXPECT_FLOAT_EQ(boss->velocityX, -boss->tuning().walkSpeed);

    // Into punching range in front.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->punch; }, 2.0));
    EXPECT_GT(boss->x - hero->x, kTuning.punchNear);
    EXPECT_LT(boss->x - hero->x, kTuning.punchReach);
    EXPECT_EQ(animationOf(boss->sprite), "ClubBoss/Left/Punch");

    // The hero slips behind the punching boss: after the punch it turns round and walks on.
    placeHero(boss->x + 60.0f, kFloor);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->reverse; }, kTuning.punchTime + 0.3));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_EQ(boss->stateAfterReverse, &boss->walk);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; }, 1.0));
    EXPECT_EQ(boss->stateAfterReverse, nullptr);
    step();
    EXPECT_FLOAT_EQ(boss->velocityX, boss->tuning().walkSpeed);
}

TEST_F(ClubBossTest, ADrinkThrowsExactlyItsBottlesTurningForAHeroBehind) {
    ClubBoss* boss = fightingBoss(300.0f);
    SCOPED_TRACE("bottlesPerDrink, turnThrowRange");
    placeHero(150.0f, kFloor);
    boss->setState(&boss->drink);
    int thrown = 0;
    bool turned = false;
    for (double t = 0.0; t < 6.0 && boss->currentState != &boss->walk; t += ctest::kStep) {
        const std::size_t before = live<Bottle>().size();
        if (thrown == 1 && !turned && boss->currentState == &boss->throwBottle) {
            // The hero runs behind the boss: it turns round before the next throw.
            placeHero(boss->x + 60.0f, kFloor);
            turned = true;
        }
        step();
        if (live<Bottle>().size() > before)
            ++thrown;
        if (boss->currentState == &boss->reverse) {
            EXPECT_EQ(boss->stateAfterReverse, &boss->throwBottle);
        }
    }
    EXPECT_EQ(thrown, kTuning.bottlesPerDrink);
    EXPECT_EQ(boss->bottlesLeft, 0);
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_EQ(boss->currentState, &boss->walk);
}

// However late the hero gets behind the boss, a drink is three bottles: behind him after the last
// one he turns to walk, not to throw a fourth. The parameter is the bottle after which the hero
// runs round.
class ClubBossBottleTest : public ClubBossTest, public testing::WithParamInterface<int> {};

TEST_P(ClubBossBottleTest, AHeroGettingBehindNeverEarnsAFourthBottle) {
    const int behindAfter = GetParam();
    SCOPED_TRACE("bottlesPerDrink, turnThrowRange");
    ClubBoss* boss = fightingBoss(300.0f);
    placeHero(150.0f, kFloor);
    boss->setState(&boss->drink);
    int thrown = 0;
    bool moved = false;
    int lowest = boss->bottlesLeft;
    for (double t = 0.0; t < 8.0 && boss->currentState != &boss->walk; t += ctest::kStep) {
        const std::size_t before = live<Bottle>().size();
        step();
        if (live<Bottle>().size() > before)
            ++thrown;
        lowest = std::min(lowest, boss->bottlesLeft);
        if (thrown == behindAfter && !moved) {
            placeHero(boss->facing == Facing::Left ? boss->x + 60.0f : boss->x - 60.0f, kFloor);
            moved = true;
        }
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(boss->currentState, &boss->walk);
    EXPECT_EQ(thrown, kTuning.bottlesPerDrink);
    EXPECT_EQ(boss->bottlesLeft, 0);
    EXPECT_EQ(lowest, 0);
}

INSTANTIATE_TEST_SUITE_P(EachBottle, ClubBossBottleTest, testing::Values(1, 2, 3));

TEST_F(ClubBossTest, AHeroCloseDuringAThrowIsPunchedAndTheBottlesWait) {
    ClubBoss* boss = fightingBoss(300.0f);
    placeHero(150.0f, kFloor);
    boss->setState(&boss->drink);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwBottle; }, 1.2));
    placeHero(boss->x - 0.8f * kTuning.throwPunchRange, kFloor);
    step();
    EXPECT_EQ(boss->currentState, &boss->punch) << "throwPunchRange";
    EXPECT_EQ(boss->bottlesLeft, kTuning.bottlesPerDrink);
    EXPECT_TRUE(live<Bottle>().empty());
}

TEST_F(ClubBossTest, VelocitiesAreCappedAt400) {
    ClubBoss* boss = fightingBoss(300.0f);
    boss->setState(&boss->raise);
    boss->accelerationX = 100000.0f;
    boss->gravity = -100000.0f;
    step();
    EXPECT_FLOAT_EQ(boss->velocityX, boss->tuning().speedLimit);
    EXPECT_FLOAT_EQ(boss->velocityY, -boss->tuning().speedLimit);
}

// --- Defeat -------------------------------------------------------------------------------------

TEST_F(ClubBossTest, DeathLeapGoesToTheEdgeOfTheHerosHalf) {
    struct Case {
        float hx;
        Facing facing;
        float to;
    } cases[] = {
        {(kLeft + kRight) * 0.5f, Facing::Left, kRight},
        {(kLeft + kRight) * 0.5f - 1.0f, Facing::Right, kLeft},
        {400.0f, Facing::Left, kRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hx);
        ClubBoss* boss = fightingBoss(300.0f);
        placeHero(c.hx, kFloor);
        boss->setState(&boss->deathJumpStart);
        EXPECT_EQ(boss->facing, c.facing);
        EXPECT_FLOAT_EQ(boss->jumpToX, c.to);
        EXPECT_FALSE(boss->hittable);
    }
}

TEST_F(ClubBossTest, DefeatRunsWholeAndReopensTheArena) {
    enableAudio();
    ClubBoss* boss = fightingBoss(300.0f);
    ASSERT_NE(boss->explosionLoop, nullptr);
    BossDJ* dj = boss->dj;
    dj->setState(&dj->fidget);
    play->arenaLocked = true;
    play->speedrunRunning = true;
    play->speedrunTime = 123.5;
    hero->forceState(Player::Idle);
    placeHero(100.0f, kFloor);

    boss->hitPoints = 1;
    ASSERT_EQ(boss->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Killed);
    ASSERT_EQ(boss->currentState, &boss->deathJumpStart);
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_FLOAT_EQ(boss->jumpToX, kLeft);

    // The leap: "JumpApex" exactly once between 0.24 s and 0.6 s, landing on the floor line.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->deathJump; }, 1.0));
    int apexPlays = 0;
    std::string last = animationOf(boss->sprite);
    while (boss->currentState == &boss->deathJump) {
        step();
        const std::string now = animationOf(boss->sprite);
        if (now != last && now == "ClubBoss/Right/JumpApex")
            ++apexPlays;
        last = now;
    }
    EXPECT_EQ(apexPlays, 1);
    EXPECT_EQ(boss->currentState, &boss->raise);
    EXPECT_FLOAT_EQ(boss->x, kLeft);
    EXPECT_FLOAT_EQ(boss->y, kFloor);

    // The slide to the far edge leaves a trail of bursts.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->slide; }, 2.0));
    EXPECT_TRUE(boss->hittable);
    // It sets off backwards and speeds up the other way.
    EXPECT_FLOAT_EQ(boss->accelerationX, boss->tuning().slideAcceleration);
    EXPECT_NEAR(boss->velocityX,
                -boss->tuning().slideSpeed + boss->tuning().slideAcceleration / 60.0f, 1e-3);
    run(0.5);
    ASSERT_EQ(boss->currentState, &boss->slide);
    EXPECT_GE(live<Burst>().size(), 5u);

    // Leftovers of the fight, and a Hopper the map placed that was never set loose.
    play->spawn<Bottle>(200.0f, 100.0f, 150.0f, kFloor, 1);
    play->spawn<Crate>(std::uint8_t{0}, kFloor, 250.0f, 100.0f);
    play->spawn<Bullet>(std::uint8_t{0}, 200.0f, 150.0f, 0.0f, 0.0f);
    Hopper* loose = play->spawn<Hopper>(200.0f, 120.0f);
    loose->release(0.0);
    Hopper* placed = play->spawn<Hopper>(60.0f, kFloor);
    boss->x = kRight + 1.0f;
    step();
    ASSERT_EQ(boss->currentState, &boss->dying);
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);

    // Dying: the DJ convulses, the music stops, the arena is cleared but for the map's Hopper.
    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(boss->dj, nullptr);
    EXPECT_EQ(dj->currentState, &dj->convulse);
    EXPECT_EQ(play->music, nullptr);
    EXPECT_TRUE(live<Bottle>().empty());
    EXPECT_TRUE(live<Crate>().empty());
    EXPECT_TRUE(live<Burst>().empty());
    EXPECT_TRUE(live<Bullet>().empty());
    const std::vector<Hopper*> hoppers = live<Hopper>();
    ASSERT_EQ(hoppers.size(), 1u);
    EXPECT_EQ(hoppers[0], placed);
    EXPECT_NE(hoppers[0], loose);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(animationOf(boss->sprite), "ClubBoss/Left/Drink");
    EXPECT_EQ(boss->explosionLoop->state, SoundInstance::Playing);

    // Exploded: the hero kneels and the stage time is kept.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->exploded; }, 2.0));
    EXPECT_NEAR(boss->sprite->y, 16.0f, 0.5f);
    EXPECT_EQ(boss->sprite->animation, nullptr);
    EXPECT_EQ(boss->explosionLoop->state, SoundInstance::Stopped);
    EXPECT_TRUE(hero->inState(Player::Kneel));
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[ClubBoss::StageIndex], 123.5);

    // 5.5 s later the arena opens, the hero stands up and the boss is gone for good.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->defeated; }, 0.5));
    run(5.4);
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(runUntil([&] { return !boss->active; }, 0.5));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(hero->inState(Player::KneelStand));
    boss->activate();
    EXPECT_FALSE(boss->active) << "the range logic must not bring the beaten boss back";
}

TEST_F(ClubBossTest, AHeroDownWhenTheBossExplodesIsLeftAlone) {
    ClubBoss* boss = fightingBoss(300.0f);
    play->speedrunRunning = true;
    play->speedrunTime = 50.0;
    hero->forceState(Player::Respawning);
    boss->setState(&boss->exploded);
    EXPECT_TRUE(hero->inState(Player::Respawning));
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[ClubBoss::StageIndex], 0.0);
}

// --- Companions ---------------------------------------------------------------------------------

TEST_F(ClubBossTest, DJWalksUnderTheHeroAndThrowsTheCycleOfCrates) {
    ClubBoss* boss = makeBoss();
    BossDJ* dj = boss->dj;
    placeHero(40.0f, kFloor);
    // Before the snap it stands still.
    run(1.0);
    EXPECT_EQ(dj->currentState, nullptr);
    EXPECT_FLOAT_EQ(dj->x, 240.0f);
    EXPECT_TRUE(live<Crate>().empty());
    EXPECT_EQ(dj->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Ignored);

    placeHero(150.0f, 400.0f); // below the map: the boss never starts
    dj->setState(&dj->fidget);
    std::vector<int> kinds;
    for (double t = 0.0; t < 40.0 && kinds.size() < 7; t += ctest::kStep) {
        const std::vector<Crate*> before = live<Crate>();
        step();
        for (Crate* crate : live<Crate>())
            if (std::find(before.begin(), before.end(), crate) == before.end()) {
                kinds.push_back(crate->kind);
                EXPECT_NEAR(crate->x, 150.0f, 8.0f);
            }
    }
    EXPECT_EQ(kinds, (std::vector<int>{0, 0, 0, 1, 0, 2, 0}));
}

TEST_F(ClubBossTest, DJStopsAtItsWalkLimits) {
    ClubBoss* boss = makeBoss();
    BossDJ* dj = boss->dj;
    placeHero(-100.0f, 400.0f);
    dj->setState(&dj->walk);
    ASSERT_TRUE(runUntil([&] { return dj->currentState == &dj->throwStart; }, 5.0));
    EXPECT_FLOAT_EQ(dj->x, dj->minX);
}

TEST_F(ClubBossTest, CratesBreakOnTheFloorAndFreeWhatTheyHold) {
    struct Case {
        std::uint8_t kind;
        std::size_t hoppers, pickups;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Crate* crate = play->spawn<Crate>(c.kind, kFloor, 200.0f, 100.0f);
        EXPECT_EQ(animationOf(crate->sprite), "Crate/Intact");
        float lastY = crate->y;
        while (crate->currentState == &crate->falling) {
            lastY = crate->y;
            step();
        }
        EXPECT_LE(lastY, kFloor);
        EXPECT_FLOAT_EQ(crate->y, kFloor - 8.0f);
        EXPECT_EQ(animationOf(crate->sprite), "Particles/Explosions/Medium");
        const std::vector<Hopper*> hoppers = live<Hopper>();
        ASSERT_EQ(hoppers.size(), c.hoppers);
        if (!hoppers.empty()) {
            EXPECT_TRUE(isActorReleased(*hoppers[0]));
            EXPECT_FLOAT_EQ(hoppers[0]->y, kFloor - 8.0f);
        }
        const std::vector<Pickup*> pickups = live<Pickup>();
        ASSERT_EQ(pickups.size(), c.pickups);
        if (!pickups.empty()) {
            EXPECT_EQ(pickups[0]->kind, Pickup::Health);
            EXPECT_FLOAT_EQ(pickups[0]->y, kFloor);
        }
        ASSERT_TRUE(runUntil([&] { return live<Crate>().empty(); }, 2.0));
        for (Entity* e : live<Hopper>())
            e->pendingRemoval = true;
        for (Entity* e : live<Pickup>())
            e->pendingRemoval = true;
        play->purgeRemoved();
    }
}

TEST_F(ClubBossTest, BottleSetsOffARowOfBurstsUpToTheWall) {
    struct Case {
        float fromX, toX;
        std::vector<float> columns;
    } cases[] = {
        // Right: from the column after the target's to the last one before the wall at 464.
        {360.0f, 400.0f, {416.0f, 432.0f, 448.0f}},
        // Left: from the column before the target's down to the first after the wall at 0..16.
        {100.0f, 72.0f, {48.0f, 32.0f, 16.0f}},
        // The very next column is the wall: no burst at all.
        {420.0f, 450.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toX);
        Bottle* bottle = play->spawn<Bottle>(c.fromX, 120.0f, c.toX, kFloor, 0);
        ASSERT_TRUE(runUntil([&] { return !inScene(bottle); }, 1.0));
        std::vector<float> columns;
        std::vector<double> delays;
        for (Burst* burst : live<Burst>()) {
            columns.push_back(burst->x);
            delays.push_back(burst->delay);
            EXPECT_FLOAT_EQ(burst->y, kFloor);
        }
        EXPECT_EQ(columns, c.columns);
        const double expected[] = {0.0, 0.01, 0.035};
        for (std::size_t i = 0; i < delays.size(); ++i)
            EXPECT_NEAR(delays[i], expected[i], 1e-9);
        for (Entity* e : live<Burst>())
            e->pendingRemoval = true;
        play->purgeRemoved();
    }
}

TEST_F(ClubBossTest, BottleFliesToItsTargetAndLeavesWhenOffTheMap) {
    Bottle* bottle = play->spawn<Bottle>(300.0f, 100.0f, 252.0f, kFloor, 2);
    EXPECT_EQ(bottle->facing, Facing::Left) << "the way to the target decides";
    EXPECT_EQ(animationOf(bottle->sprite), "ClubBoss/Left/Bottle");
    // Each step places it by the flight time before that step: straight in x, falling in y.
    run(0.15);
    const double p = (bottle->stateTime - ctest::kStep) / bottle->tuning().bottleFlightTime;
    EXPECT_NEAR(bottle->x, 300.0 - 48.0 * p, 1e-3);
    EXPECT_NEAR(bottle->y, 100.0 + p * p * (kFloor - 100.0f), 1e-3);

    Bottle* gone = play->spawn<Bottle>(10.0f, 100.0f, -200.0f, kFloor, 1);
    run(0.2);
    EXPECT_FALSE(inScene(gone));
}

// The fight's signature moves, each held against the record members that shape it (named in the
// row) and against the arena (x 16 to 464, 48 px from its top line to the floor).
TEST_F(ClubBossTest, SignatureMovesFollowTheirRecord) {
    struct Row {
        const char* members;
        std::function<void(ClubBoss&)> check;
    };
    const Row rows[] = {
        {"walkSpeed, punchReach, punchNear: he walks at the hero and punches within reach",
         [this](ClubBoss& boss) {
             const ClubBossTuning& t = boss.tuning();
             placeHero(100.0f, kFloor);
             boss.setState(&boss.walk);
             step();
             EXPECT_FLOAT_EQ(boss.velocityX, -t.walkSpeed);
             ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.punch; }, 4.0));
             const float gap = boss.x - hero->x;
             EXPECT_GT(gap, t.punchNear);
             EXPECT_LT(gap, t.punchReach);
             // He closes in before the punch: within a stride of its reach.
             EXPECT_GT(gap, t.punchReach - t.walkSpeed * 2.0f * static_cast<float>(ctest::kStep));
             EXPECT_LE(t.walkSpeed, 200.0f);
             EXPECT_LE(t.punchReach, 64.0f);
         }},
        {"startHitPoints, drinkEvery, bottlesPerDrink: his blows and drinks",
         [](ClubBoss& boss) {
             const ClubBossTuning& t = boss.tuning();
             EXPECT_EQ(boss.hitPoints, t.startHitPoints);
             int drinks = 0;
             while (boss.hitPoints > 1) {
                 boss.setState(&boss.walk);
                 boss.hurtTimer = 0.0;
                 boss.hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f);
                 if (boss.currentState == &boss.drink) {
                     ++drinks;
                     EXPECT_EQ(boss.bottlesLeft, t.bottlesPerDrink);
                 }
             }
             EXPECT_EQ(drinks, (t.startHitPoints - 1) / t.drinkEvery);
             EXPECT_GE(drinks, 2); // he drinks more than once a fight
             EXPECT_LE(t.startHitPoints, 30);
             EXPECT_LE(t.bottlesPerDrink, 5);
         }},
        {"bottleTiles, bottleFlightTime: a bottle's flight",
         [this](ClubBoss& boss) {
             const ClubBossTuning& t = boss.tuning();
             placeHero(100.0f, kFloor);
             boss.setState(&boss.drink);
             ASSERT_TRUE(runUntil([&] { return !live<Bottle>().empty(); }, 4.0));
             Bottle* bottle = live<Bottle>()[0];
             const float ahead = std::floor(boss.x / 16.0f - t.bottleTiles) * 16.0f;
             EXPECT_FLOAT_EQ(bottle->targetX, ahead);
             const double flight = bottle->tuning().bottleFlightTime;
             // It flies, then sets off its bursts and leaves play.
             int steps = 0;
             while (inScene(bottle) && steps < 600) {
                 step();
                 ++steps;
             }
             EXPECT_NEAR(steps * ctest::kStep, flight, 2.5 * ctest::kStep);
             // Lands in the arena ahead of him, in a short lob.
             EXPECT_GE(ahead, kLeft);
             EXPECT_LE(t.bottleTiles, 6.0f);
             EXPECT_LE(flight, 0.6);
         }},
        {"deathJumpHeight, deathJumpTime, deathJumpApexTime: the death leap",
         [this](ClubBoss& boss) {
             const ClubBossTuning& t = boss.tuning();
             placeHero(400.0f, kFloor);
             boss.hitPoints = 1;
             boss.hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f);
             ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.deathJump; },
                                  t.deathJumpStartTime + 0.2));
             float top = boss.y;
             int steps = 0;
             while (boss.currentState == &boss.deathJump && steps < 600) {
                 step();
                 ++steps;
                 top = std::min(top, boss.y);
             }
             EXPECT_NEAR(steps * ctest::kStep, t.deathJumpTime, 2.5 * ctest::kStep);
             EXPECT_NEAR(kFloor - top, t.deathJumpHeight, 0.05f * t.deathJumpHeight);
             // Over the arena floor, under the view's top (96 px over the top line).
             EXPECT_LE(t.deathJumpHeight, kFloor - kTop + 96.0f);
             EXPECT_LE(t.deathJumpTime, 1.5);
         }},
        {"BossDJTuning::walkSpeed, throwRange: the DJ walks under the hero",
         [this](ClubBoss& boss) {
             BossDJ* dj = boss.dj;
             const BossDJTuning& t = dj->tuning();
             placeHero(100.0f, 400.0f); // under the map: the boss never starts
             dj->setState(&dj->walk);
             step();
             EXPECT_FLOAT_EQ(dj->velocityX, -t.walkSpeed);
             ASSERT_TRUE(runUntil([&] { return dj->currentState == &dj->throwStart; }, 6.0));
             EXPECT_LT(std::fabs(dj->x - 100.0f), t.throwRange + t.walkSpeed * ctest::kStep);
             EXPECT_LE(t.walkSpeed, 200.0f);
         }},
        {"BossDJTuning::crateTossSpeed, crateGravity, crateMaxFallSpeed: a crate's fall",
         [this](ClubBoss&) {
             Crate* crate = play->spawn<Crate>(std::uint8_t{0}, kFloor, 200.0f, 100.0f);
             const BossDJTuning& t = crate->tuning();
             EXPECT_FLOAT_EQ(crate->velocityY, -t.crateTossSpeed);
             EXPECT_FLOAT_EQ(crate->gravity, t.crateGravity);
             float top = crate->y;
             ASSERT_TRUE(runUntil(
                 [&] {
                     top = std::min(top, crate->y);
                     return crate->currentState == &crate->breaking;
                 },
                 5.0));
             const float rise = t.crateTossSpeed * t.crateTossSpeed / (2.0f * t.crateGravity);
             EXPECT_NEAR(100.0f - top, rise, 0.1f * rise + 0.5f);
             EXPECT_LE(rise, 64.0f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        clearActors();
        row.check(*fightingBoss(300.0f));
    }
}

} // namespace
