// The club boss: its factory and arena, the entrance and the Hopper wave, the fight's attack
// cycle, its hit rule and the defeat sequence.
#include "bosses/club_boss.h"
#include "enemies/hopper.h"
#include "tests/bosses/club_fixture.h"
#include "tests/support/distinct_record.h"
#include "tests/support/spawn.h"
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
    ClubBoss* makeBoss(const ClubBossTuning& t, const BossDJTuning& dj) {
        return testsupport::spawnWithRecord<ClubBoss>(*play, arenaObject("ClubBoss"), t, dj);
    }

    // A boss standing on the arena floor in the fight, as after its landing.
    ClubBoss* fightingBoss(float bx) { return placed(makeBoss(), bx); }
    ClubBoss* fightingBoss(float bx, const ClubBossTuning& t, const BossDJTuning& dj) {
        return placed(makeBoss(t, dj), bx);
    }
    static ClubBoss* placed(ClubBoss* boss, float bx) {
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
        {kLeft + kTuning.entrance.wakeReach, kFloor, false},
        {kLeft + kTuning.entrance.wakeReach + 0.5f, kFloor, true},
        {kRight, kFloor, false},
        {200.0f, kTop, false},
        {200.0f, kTop + 0.5f, true},
        {200.0f, kFloor, true},
        {200.0f, kFloor + 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy << " (entrance.wakeReach)");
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
    SCOPED_TRACE("wave.hoppers, wave.inset, wave.dropHeight, wave.delayStep");
    ASSERT_EQ(boss->hoppers.size(), static_cast<std::size_t>(kTuning.wave.hoppers));
    for (std::size_t k = 0; k < boss->hoppers.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(isActorReleased(*boss->hoppers[k]));
        EXPECT_FLOAT_EQ(boss->hoppers[k]->spawnY, kTop - kTuning.wave.dropHeight);
    }
    // From wall to wall, the middle first: the pattern itself is the signature table's row.
    EXPECT_NEAR(boss->hoppers.front()->spawnX, kLeft + kTuning.wave.inset, 1e-3);
    EXPECT_NEAR(boss->hoppers.back()->spawnX, kRight - kTuning.wave.inset, 1e-3);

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

    SCOPED_TRACE("maxHitPoints, flashTime, drink.bottles");
    const int full = kTuning.maxHitPoints;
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
    EXPECT_EQ(boss->hitPoints, kTuning.maxHitPoints) << "maxHitPoints";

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
    for (int left = kTuning.maxHitPoints - 1; left >= 0; --left) {
        SCOPED_TRACE(testing::Message()
                     << "maxHitPoints, drink.every, drink.bottles: " << left << " left");
        boss->setState(&boss->walk);
        boss->hurtTimer = 0.0;
        const HurtResult result = boss->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f);
        EXPECT_EQ(boss->hitPoints, left);
        if (left == 0) {
            EXPECT_EQ(result, HurtResult::Killed);
            EXPECT_EQ(boss->currentState, &boss->deathJumpStart);
        } else if (left % kTuning.drink.every == 0) {
            EXPECT_EQ(result, HurtResult::Hurt);
            EXPECT_EQ(boss->currentState, &boss->drink);
            EXPECT_EQ(boss->bottlesLeft, kTuning.drink.bottles);
        } else {
            EXPECT_EQ(result, HurtResult::Hurt);
            EXPECT_EQ(boss->currentState, &boss->walk);
        }
    }
}

TEST_F(ClubBossTest, WalksAtTheHeroPunchesAndTurnsRoundWhenPassed) {
    ClubBoss* boss = fightingBoss(300.0f);
    placeHero(150.0f, kFloor);
    SCOPED_TRACE("walk.idleTime, walk.speed, punch.near, punch.reach, punch.time");
    boss->setState(&boss->idle);
    run(kTuning.walk.idleTime + 0.05);
    ASSERT_EQ(boss->currentState, &boss->walk);
    step();
    EXPECT_FLOAT_EQ(boss->velocityX, -boss->tuning().walk.speed);

    // Into punching range in front.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->punch; }, 2.0));
    EXPECT_GT(boss->x - hero->x, kTuning.punch.near);
    EXPECT_LT(boss->x - hero->x, kTuning.punch.reach);
    EXPECT_EQ(animationOf(boss->sprite), "ClubBoss/Left/Punch");

    // The hero slips behind the punching boss: after the punch it turns round and walks on.
    placeHero(boss->x + 60.0f, kFloor);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->reverse; }, kTuning.punch.time + 0.3));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_EQ(boss->stateAfterReverse, &boss->walk);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; }, 1.0));
    EXPECT_EQ(boss->stateAfterReverse, nullptr);
    step();
    EXPECT_FLOAT_EQ(boss->velocityX, boss->tuning().walk.speed);
}

TEST_F(ClubBossTest, ADrinkThrowsExactlyItsBottlesTurningForAHeroBehind) {
    ClubBoss* boss = fightingBoss(300.0f);
    SCOPED_TRACE("drink.bottles, bottleThrow.turnRange");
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
    EXPECT_EQ(thrown, kTuning.drink.bottles);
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
    SCOPED_TRACE("drink.bottles, bottleThrow.turnRange");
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
    EXPECT_EQ(thrown, kTuning.drink.bottles);
    EXPECT_EQ(boss->bottlesLeft, 0);
    EXPECT_EQ(lowest, 0);
}

INSTANTIATE_TEST_SUITE_P(EachBottle, ClubBossBottleTest, testing::Values(1, 2, 3));

TEST_F(ClubBossTest, AHeroCloseDuringAThrowIsPunchedAndTheBottlesWait) {
    ClubBoss* boss = fightingBoss(300.0f);
    placeHero(150.0f, kFloor);
    boss->setState(&boss->drink);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwBottle; }, 1.2));
    placeHero(boss->x - 0.8f * kTuning.bottleThrow.punchRange, kFloor);
    step();
    EXPECT_EQ(boss->currentState, &boss->punch) << "bottleThrow.punchRange";
    EXPECT_EQ(boss->bottlesLeft, kTuning.drink.bottles);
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
    EXPECT_FLOAT_EQ(boss->accelerationX, boss->tuning().slide.acceleration);
    EXPECT_NEAR(boss->velocityX,
                -boss->tuning().slide.speed + boss->tuning().slide.acceleration / 60.0f, 1e-3);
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

// Records where no two members of a kind share a value, their orderings kept: a member read in
// the place of another then moves the move that reads it.
ClubBossTuning distinctTuning() {
    ClubBossTuning t;
    t.wave.drinkTime = 1.07;
    t.entrance.dropTime = 0.93;
    t.leap.startTime = 0.53;
    t.walk.idleTime = 0.43;
    t.punch.time = 1.7;
    t.block.time = 1.12;
    t.drink.time = 0.96;
    t.bottleThrow.time = 0.64;
    t.bottleThrow.recoverTime = 0.32;
    t.deathLeap.apexTime = 0.26;
    t.deathLeap.time = 0.62;
    t.slide.raiseTime = 1.4;
    t.slide.burstTime = 0.055;
    t.death.dyingTime = 1.3;
    t.death.explodedTime = 0.24;
    t.entrance.quickSnapTime = 0.47;
    t.entrance.snapTime = 0.58;
    t.deathLeap.startTime = 0.75;
    t.death.defeatedTime = 5.3;
    t.flashTime = 0.28;
    t.death.flashTime = 2.1;
    t.wave.delayStep = 0.11;
    t.walk.speed = 93.0f;
    t.speedLimit = 420.0f;
    t.leap.speedX = 54.0f;
    t.leap.speedY = 214.0f;
    t.leap.apexSpeed = 11.0f;
    t.slide.speed = 107.0f;
    t.leap.gravity = 720.0f;
    t.slide.acceleration = 380.0f;
    t.punch.brake = 8.5f;
    t.maxHitPoints = 17;
    t.drink.every = 5;
    t.drink.bottles = 3;
    t.wave.hoppers = 4;
    t.entrance.wakeReach = 60.0f;
    t.punch.reach = 42.0f;
    t.punch.near = 7.0f;
    t.bottleThrow.punchRange = 22.0f;
    t.bottleThrow.afterPunchRange = 34.0f;
    t.bottleThrow.turnRange = 50.0f;
    t.punch.height = 17.0f;
    t.drink.turnRange = 15.0f;
    t.wave.inset = 9.0f;
    t.wave.dropHeight = 84.0f;
    t.deathLeap.height = 68.0f;
    t.bottleThrow.tiles = 2.8f;
    return t;
}

BossDJTuning distinctDJTuning() {
    BossDJTuning t;
    t.fidgetTime = 1.4;
    t.idleTime = 1.6;
    t.throwStartTime = 1.45;
    t.throwingTime = 0.53;
    t.convulseTime = 1.7;
    t.convulseLayerTime = 0.93;
    t.burstFirstStep = 0.011;
    t.burstStepGrowth = 0.016;
    t.beatenFlashTime = 2.2;
    t.bottleFlightTime = 0.32;
    t.throwRange = 8.5f;
    t.convulseHeight = 17.0;
    t.crateMaxFallSpeed = 420.0f;
    t.crateTossSpeed = 107.0f;
    t.walkSpeed = 96.0f;
    t.crateGravity = 320.0f;
    return t;
}

TEST(ClubBossRecord, TheSecondRecordsTellEveryMemberApartAndKeepTheOrderings) {
    const ClubBossTuning t = distinctTuning();
    recordcheck::expectDistinct<double>({{"wave.drinkTime", t.wave.drinkTime},
                                         {"entrance.dropTime", t.entrance.dropTime},
                                         {"leap.startTime", t.leap.startTime},
                                         {"walk.idleTime", t.walk.idleTime},
                                         {"punch.time", t.punch.time},
                                         {"block.time", t.block.time},
                                         {"drink.time", t.drink.time},
                                         {"bottleThrow.time", t.bottleThrow.time},
                                         {"bottleThrow.recoverTime", t.bottleThrow.recoverTime},
                                         {"deathLeap.apexTime", t.deathLeap.apexTime},
                                         {"deathLeap.time", t.deathLeap.time},
                                         {"slide.raiseTime", t.slide.raiseTime},
                                         {"slide.burstTime", t.slide.burstTime},
                                         {"death.dyingTime", t.death.dyingTime},
                                         {"death.explodedTime", t.death.explodedTime},
                                         {"entrance.quickSnapTime", t.entrance.quickSnapTime},
                                         {"entrance.snapTime", t.entrance.snapTime},
                                         {"deathLeap.startTime", t.deathLeap.startTime},
                                         {"death.defeatedTime", t.death.defeatedTime},
                                         {"flashTime", t.flashTime},
                                         {"death.flashTime", t.death.flashTime},
                                         {"wave.delayStep", t.wave.delayStep}});
    recordcheck::expectDistinct<float>({{"walk.speed", t.walk.speed},
                                        {"speedLimit", t.speedLimit},
                                        {"leap.speedX", t.leap.speedX},
                                        {"leap.speedY", t.leap.speedY},
                                        {"leap.apexSpeed", t.leap.apexSpeed},
                                        {"slide.speed", t.slide.speed}});
    recordcheck::expectDistinct<float>(
        {{"leap.gravity", t.leap.gravity}, {"slide.acceleration", t.slide.acceleration}});
    recordcheck::expectDistinct<int>({{"maxHitPoints", t.maxHitPoints},
                                      {"drink.every", t.drink.every},
                                      {"drink.bottles", t.drink.bottles},
                                      {"wave.hoppers", t.wave.hoppers}});
    recordcheck::expectDistinct<float>(
        {{"entrance.wakeReach", t.entrance.wakeReach},
         {"punch.reach", t.punch.reach},
         {"punch.near", t.punch.near},
         {"bottleThrow.punchRange", t.bottleThrow.punchRange},
         {"bottleThrow.afterPunchRange", t.bottleThrow.afterPunchRange},
         {"bottleThrow.turnRange", t.bottleThrow.turnRange},
         {"punch.height", t.punch.height},
         {"drink.turnRange", t.drink.turnRange},
         {"wave.inset", t.wave.inset},
         {"wave.dropHeight", t.wave.dropHeight},
         {"deathLeap.height", t.deathLeap.height},
         {"bottleThrow.tiles x 16", t.bottleThrow.tiles * 16.0f}});
    recordcheck::expectOrdered(t, [](const ClubBossTuning& r) { return ordered(r); });

    const BossDJTuning d = distinctDJTuning();
    recordcheck::expectDistinct<double>({{"fidgetTime", d.fidgetTime},
                                         {"idleTime", d.idleTime},
                                         {"throwStartTime", d.throwStartTime},
                                         {"throwingTime", d.throwingTime},
                                         {"convulseTime", d.convulseTime},
                                         {"convulseLayerTime", d.convulseLayerTime},
                                         {"burstFirstStep", d.burstFirstStep},
                                         {"burstStepGrowth", d.burstStepGrowth},
                                         {"beatenFlashTime", d.beatenFlashTime},
                                         {"bottleFlightTime", d.bottleFlightTime}});
    recordcheck::expectDistinct<double>({{"throwRange", d.throwRange},
                                         {"convulseHeight", d.convulseHeight},
                                         {"crateMaxFallSpeed", d.crateMaxFallSpeed},
                                         {"crateTossSpeed", d.crateTossSpeed},
                                         {"walkSpeed", d.walkSpeed},
                                         {"crateGravity", d.crateGravity}});
    recordcheck::expectOrdered(d, [](const BossDJTuning& r) { return ordered(r); });
}

// The fight's signature moves on the shipped records and on the second ones, each held against
// the record members that shape it (named in the row) and against the arena (x 16 to 464, 48 px
// from its top line to the floor); both sides of a mirrored move are driven.
class ClubBossMoves : public ClubBossTest, public testing::WithParamInterface<bool> {
protected:
    // A wait by runUntil counts its first look and the step that shows the change besides the
    // steps of a state that leaves on the step after its time: up to 4 steps over it.
    static void expectLasted(int steps, double seconds) {
        EXPECT_NEAR(steps * ctest::kStep, seconds + 2.0 * ctest::kStep, 2.0 * ctest::kStep);
    }
};

TEST_P(ClubBossMoves, SignatureMovesFollowTheirRecord) {
    const ClubBossTuning record = GetParam() ? distinctTuning() : ClubBossTuning{};
    const BossDJTuning djRecord = GetParam() ? distinctDJTuning() : BossDJTuning{};
    struct Row {
        const char* members;
        std::function<void(ClubBoss&)> check;
    };
    // He walks at a hero on the side s and punches him within reach.
    const auto walkAndPunch = [this](ClubBoss& boss, float s) {
        const ClubBossTuning& t = boss.tuning();
        boss.facing = s < 0.0f ? Facing::Left : Facing::Right;
        placeHero(boss.x + s * 150.0f, kFloor);
        boss.setState(&boss.walk);
        step();
        EXPECT_FLOAT_EQ(boss.velocityX, s * t.walk.speed);
        ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.punch; },
                             150.0f / t.walk.speed + 0.5f));
        const float gap = (hero->x - boss.x) * s;
        EXPECT_GT(gap, t.punch.near);
        EXPECT_LT(gap, t.punch.reach);
        // He closes in before the punch: within a stride of its reach.
        EXPECT_GT(gap, t.punch.reach - t.walk.speed * 2.0f * static_cast<float>(ctest::kStep));
        EXPECT_LE(t.walk.speed, 200.0f);
        EXPECT_LE(t.punch.reach, 64.0f);
        // Held in the punch for punch.time.
        int steps = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                ++steps;
                return boss.currentState != &boss.punch;
            },
            t.punch.time + 0.5));
        expectLasted(steps, t.punch.time);
    };
    // A hero in reach ahead on the side s, just under or just over the punch's height.
    const auto punchBand = [this](ClubBoss& boss, float s) {
        const ClubBossTuning& t = boss.tuning();
        for (const bool level : {false, true}) {
            SCOPED_TRACE(level ? "on his level" : "over it");
            boss.facing = s < 0.0f ? Facing::Left : Facing::Right;
            boss.x = 240.0f;
            boss.setState(&boss.walk);
            placeHero(boss.x + s * (t.punch.near + t.punch.reach) * 0.5f,
                      kFloor - t.punch.height + (level ? 0.5f : -0.5f));
            step();
            EXPECT_EQ(boss.currentState == &boss.punch, level);
        }
    };
    // Winding up a throw, a close hero on his level is punched.
    const auto throwPunch = [this](ClubBoss& boss) {
        const ClubBossTuning& t = boss.tuning();
        for (const float off : {-1.0f, 1.0f}) {
            SCOPED_TRACE(off < 0.0f ? "inside the range" : "outside it");
            boss.x = 240.0f;
            boss.facing = Facing::Left;
            boss.bottlesLeft = 1;
            placeHero(boss.x - (t.bottleThrow.punchRange + off), kFloor);
            boss.setState(&boss.throwBottle);
            int steps = 0;
            ASSERT_TRUE(runUntil(
                [&] {
                    ++steps;
                    return boss.currentState != &boss.throwBottle;
                },
                t.bottleThrow.time + 0.5));
            if (off < 0.0f) {
                EXPECT_EQ(boss.currentState, &boss.punch);
            } else {
                EXPECT_EQ(boss.currentState, &boss.throwRecover);
                expectLasted(steps, t.bottleThrow.time);
            }
            play->removeAll<Bottle>();
        }
    };
    // A drink's bottle thrown toward a hero on the side s.
    const auto bottleFlight = [this](ClubBoss& boss, float s) {
        const ClubBossTuning& t = boss.tuning();
        boss.x = 240.0f;
        placeHero(boss.x + s * 140.0f, kFloor);
        boss.setState(&boss.drink);
        ASSERT_TRUE(runUntil([&] { return !live<Bottle>().empty(); },
                             t.drink.time + t.bottleThrow.time + 0.5));
        Bottle* bottle = live<Bottle>()[0];
        const float ahead = std::floor(boss.x / 16.0f + s * t.bottleThrow.tiles) * 16.0f;
        EXPECT_FLOAT_EQ(bottle->targetX, ahead);
        const double flight = boss.djTuning().bottleFlightTime;
        EXPECT_DOUBLE_EQ(bottle->tuning().bottleFlightTime, flight);
        // It flies, then sets off its bursts and leaves play.
        int steps = 0;
        while (inScene(bottle) && steps < 600) {
            step();
            ++steps;
        }
        EXPECT_NEAR(steps * ctest::kStep, flight, 2.5 * ctest::kStep);
        // Lands in the arena ahead of him, in a short lob.
        EXPECT_GE(ahead, kLeft);
        EXPECT_LE(ahead, kRight);
        EXPECT_LE(t.bottleThrow.tiles, 6.0f);
        EXPECT_LE(flight, 0.6);
    };
    // The death leap away from a hero at hx, to the edge of the hero's half.
    const auto deathLeap = [this](ClubBoss& boss, float hx) {
        const ClubBossTuning& t = boss.tuning();
        placeHero(hx, kFloor);
        boss.hitPoints = 1;
        boss.hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f);
        int steps = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                ++steps;
                return boss.currentState == &boss.deathJump;
            },
            t.deathLeap.startTime + 0.2));
        expectLasted(steps, t.deathLeap.startTime);
        float top = boss.y;
        steps = 0;
        while (boss.currentState == &boss.deathJump && steps < 600) {
            step();
            ++steps;
            top = std::min(top, boss.y);
        }
        EXPECT_NEAR(steps * ctest::kStep, t.deathLeap.time, 2.5 * ctest::kStep);
        EXPECT_NEAR(kFloor - top, t.deathLeap.height, 0.05f * t.deathLeap.height);
        // Over the arena floor, under the view's top (96 px over the top line).
        EXPECT_LE(t.deathLeap.height, kFloor - kTop + 96.0f);
        EXPECT_LE(t.deathLeap.time, 1.5);
    };
    // The DJ walks on his line to a hero at hx.
    const auto djWalk = [this](ClubBoss& boss, float hx) {
        BossDJ* dj = boss.dj;
        const BossDJTuning& t = dj->tuning();
        placeHero(hx, 400.0f); // under the map: the boss never starts
        dj->setState(&dj->walk);
        step();
        EXPECT_FLOAT_EQ(dj->velocityX, hx < dj->x ? -t.walkSpeed : t.walkSpeed);
        ASSERT_TRUE(runUntil([&] { return dj->currentState == &dj->throwStart; },
                             (kRight - kLeft) / t.walkSpeed + 0.5));
        EXPECT_LT(std::fabs(dj->x - hx), t.throwRange + t.walkSpeed * ctest::kStep);
        EXPECT_LE(t.walkSpeed, 200.0f);
    };
    const Row rows[] = {
        {"walk.speed, punch.reach, punch.near, punch.time: he walks left at the hero and punches",
         [walkAndPunch](ClubBoss& boss) { walkAndPunch(boss, -1.0f); }},
        {"walk.speed, punch.reach, punch.near, punch.time: he walks right at the hero and punches",
         [walkAndPunch](ClubBoss& boss) { walkAndPunch(boss, 1.0f); }},
        {"punch.height, punch.reach, punch.near: a punch to the left reaches his level",
         [punchBand](ClubBoss& boss) { punchBand(boss, -1.0f); }},
        {"punch.height, punch.reach, punch.near: a punch to the right reaches his level",
         [punchBand](ClubBoss& boss) { punchBand(boss, 1.0f); }},
        {"bottleThrow.punchRange, bottleThrow.time: a hero close while he winds up a throw",
         [throwPunch](ClubBoss& boss) { throwPunch(boss); }},
        {"bottleThrow.afterPunchRange, bottleThrow.recoverTime: a hero close after his last bottle",
         [this](ClubBoss& boss) {
             const ClubBossTuning& t = boss.tuning();
             for (const float off : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(off < 0.0f ? "inside the range" : "outside it");
                 boss.x = 240.0f;
                 boss.facing = Facing::Left;
                 boss.bottlesLeft = 1; // the recovery counts it off: none left
                 placeHero(boss.x - (t.bottleThrow.afterPunchRange + off), kFloor);
                 boss.setState(&boss.throwRecover);
                 int steps = 0;
                 ASSERT_TRUE(runUntil(
                     [&] {
                         ++steps;
                         return boss.currentState != &boss.throwRecover;
                     },
                     t.bottleThrow.recoverTime + 0.5));
                 expectLasted(steps, t.bottleThrow.recoverTime);
                 EXPECT_EQ(boss.currentState, off < 0.0f ? &boss.punch : &boss.walk);
             }
         }},
        {"drink.turnRange, drink.time: after a drink he turns for a hero behind him",
         [this](ClubBoss& boss) {
             const ClubBossTuning& t = boss.tuning();
             for (const Facing side : {Facing::Left, Facing::Right})
                 for (const float off : {-1.0f, 1.0f}) {
                     const float s = side == Facing::Left ? 1.0f : -1.0f; // behind him
                     SCOPED_TRACE(testing::Message()
                                  << (side == Facing::Left ? "facing left, " : "facing right, ")
                                  << (off < 0.0f ? "within the range" : "beyond it"));
                     boss.x = 240.0f;
                     placeHero(boss.x + s * (t.drink.turnRange + off), kFloor);
                     boss.setState(&boss.drink);
                     boss.facing = side; // as faced when he drank
                     int steps = 0;
                     ASSERT_TRUE(runUntil(
                         [&] {
                             ++steps;
                             return boss.currentState != &boss.drink;
                         },
                         t.drink.time + 0.5));
                     expectLasted(steps, t.drink.time);
                     EXPECT_EQ(boss.currentState, off > 0.0f ? &boss.reverse : &boss.throwBottle);
                 }
         }},
        {"bottleThrow.turnRange, drink.bottles: between throws he turns for a hero far behind him",
         [this](ClubBoss& boss) {
             const ClubBossTuning& t = boss.tuning();
             for (const Facing side : {Facing::Left, Facing::Right})
                 for (const float off : {-1.0f, 1.0f}) {
                     const float s = side == Facing::Left ? 1.0f : -1.0f;
                     SCOPED_TRACE(testing::Message()
                                  << (side == Facing::Left ? "facing left, " : "facing right, ")
                                  << (off < 0.0f ? "within the range" : "beyond it"));
                     boss.x = 240.0f;
                     boss.facing = side;
                     boss.bottlesLeft = 2;
                     placeHero(boss.x + s * (t.bottleThrow.turnRange + off), kFloor);
                     boss.setState(&boss.throwRecover);
                     ASSERT_TRUE(runUntil([&] { return boss.currentState != &boss.throwRecover; },
                                          t.bottleThrow.recoverTime + 0.5));
                     EXPECT_EQ(boss.currentState, off > 0.0f ? &boss.reverse : &boss.throwBottle);
                 }
         }},
        {"wave.hoppers, wave.inset, wave.dropHeight, wave.delayStep: the Hopper wave",
         [this](ClubBoss& boss) {
             const ClubBossTuning& t = boss.tuning();
             boss.setState(&boss.hopperWave);
             ASSERT_EQ(boss.hoppers.size(), static_cast<std::size_t>(t.wave.hoppers));
             const float gap =
                 (kRight - kLeft - 2.0f * t.wave.inset) / static_cast<float>(t.wave.hoppers - 1);
             const double middle = (t.wave.hoppers - 1) * 0.5;
             for (std::size_t k = 0; k < boss.hoppers.size(); ++k) {
                 SCOPED_TRACE(k);
                 EXPECT_NEAR(boss.hoppers[k]->spawnX,
                             kLeft + t.wave.inset + gap * static_cast<float>(k), 1e-3);
                 EXPECT_FLOAT_EQ(boss.hoppers[k]->spawnY, kTop - t.wave.dropHeight);
                 EXPECT_NEAR(static_cast<Hopper*>(boss.hoppers[k])->releaseDelay,
                             std::fabs(middle - static_cast<double>(k)) * t.wave.delayStep, 1e-9);
             }
         }},
        {"maxHitPoints, drink.every, drink.bottles: his blows and drinks",
         [](ClubBoss& boss) {
             const ClubBossTuning& t = boss.tuning();
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints);
             int drinks = 0;
             while (boss.hitPoints > 1) {
                 boss.setState(&boss.walk);
                 boss.hurtTimer = 0.0;
                 boss.hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f);
                 if (boss.currentState == &boss.drink) {
                     ++drinks;
                     EXPECT_EQ(boss.bottlesLeft, t.drink.bottles);
                 }
             }
             EXPECT_EQ(drinks, (t.maxHitPoints - 1) / t.drink.every);
             EXPECT_GE(drinks, 2); // he drinks more than once a fight
             EXPECT_LE(t.maxHitPoints, 30);
             EXPECT_LE(t.drink.bottles, 5);
         }},
        {"bottleThrow.tiles, bottleFlightTime: a bottle's flight to the left",
         [bottleFlight](ClubBoss& boss) { bottleFlight(boss, -1.0f); }},
        {"bottleThrow.tiles, bottleFlightTime: a bottle's flight to the right",
         [bottleFlight](ClubBoss& boss) { bottleFlight(boss, 1.0f); }},
        {"deathLeap.height, deathLeap.time, deathLeap.apexTime: the death leap to the left",
         [deathLeap](ClubBoss& boss) { deathLeap(boss, 400.0f); }},
        {"deathLeap.height, deathLeap.time, deathLeap.apexTime: the death leap to the right",
         [deathLeap](ClubBoss& boss) { deathLeap(boss, 100.0f); }},
        {"BossDJTuning::walkSpeed, throwRange: the DJ walks left under the hero",
         [djWalk](ClubBoss& boss) { djWalk(boss, 100.0f); }},
        {"BossDJTuning::walkSpeed, throwRange: the DJ walks right under the hero",
         [djWalk](ClubBoss& boss) { djWalk(boss, 400.0f); }},
        {"BossDJTuning::crateTossSpeed, crateGravity, crateMaxFallSpeed: a crate's fall",
         [this](ClubBoss& boss) {
             Crate* crate =
                 play->spawn<Crate>(std::uint8_t{0}, kFloor, 200.0f, 100.0f, boss.djTuning());
             const BossDJTuning& t = boss.djTuning();
             EXPECT_FLOAT_EQ(crate->velocityY, -t.crateTossSpeed);
             EXPECT_FLOAT_EQ(crate->gravity, t.crateGravity);
             float top = crate->y;
             ASSERT_TRUE(runUntil(
                 [&] {
                     top = std::min(top, crate->y);
                     return crate->currentState == &crate->breaking;
                 },
                 (t.crateTossSpeed + t.crateMaxFallSpeed) / t.crateGravity +
                     (kFloor - 100.0f) / t.crateMaxFallSpeed + 0.5));
             const float rise = t.crateTossSpeed * t.crateTossSpeed / (2.0f * t.crateGravity);
             EXPECT_NEAR(100.0f - top, rise, 0.1f * rise + 0.5f);
             EXPECT_LE(rise, 64.0f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        clearActors();
        row.check(*fightingBoss(300.0f, record, djRecord));
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedAndDistinct, ClubBossMoves, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DistinctRecords" : "ShippedRecords";
                         });

} // namespace
