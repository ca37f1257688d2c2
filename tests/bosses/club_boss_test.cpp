// The club boss: its factory and arena, the entrance and the Hopper wave, the fight's attack
// cycle, its hit rule and the defeat sequence.
#include "bosses/club_boss.h"
#include "enemies/hopper.h"
#include "tests/bosses/club_fixture.h"
#include "tests/support/distinct_record.h"
#include "tests/support/member_values.h"
#include "tests/support/record_refusal.h"
#include "tests/support/spawn.h"
#include "world/pickup.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using ctest::kFloor;
using ctest::kLeft;
using ctest::kRight;
using ctest::kTop;
// The default records, which the expected values in the tests outside the move table are read
// from. A boss spawned from the map without a record is expected to behave by them.
const ClubBossTuning kTuning{};
const BossDJTuning kDJ{};

// Gives the tests two ways to a boss: spawned as the map does, waiting high on the arena's right,
// or moved onto the floor as if the entrance and the leap were over.
class ClubBossTest : public ctest::ClubTest {
protected:
    ClubBoss* makeBoss() { return spawnFromMap<ClubBoss>("ClubBoss", arenaObject("ClubBoss")); }
    // Spawned from the same arena object, but on the records given. The second one is for the DJ
    // the boss brings, and through him for crates and bottles.
    ClubBoss* makeBoss(const ClubBossTuning& t, const BossDJTuning& dj) {
        return testsupport::spawnWithRecord<ClubBoss>(*play, arenaObject("ClubBoss"), t, dj);
    }

    // A boss standing on the arena floor in the fight, as after its landing.
    ClubBoss* fightingBoss(float bx) { return placed(makeBoss(), bx); }
    ClubBoss* fightingBoss(float bx, const ClubBossTuning& t, const BossDJTuning& dj) {
        return placed(makeBoss(t, dj), bx);
    }
    // Changes where the boss is and whether he can touch the hero, but not his state: he is still
    // waiting for the hero. A test has to set a state before it steps with the hero inside the
    // arena, or the entrance begins.
    static ClubBoss* placed(ClubBoss* boss, float bx) {
        boss->x = bx;
        boss->y = kFloor;
        boss->hittable = true;
        // The entrance moves the sprite and not the boss, so an offset left on the sprite would
        // show him away from his position.
        boss->sprite->x = boss->sprite->y = 0.0f;
        return boss;
    }

    // Kills every Hopper of the wave the way a hit does.
    void killWave(ClubBoss& boss) {
        // Only the flag is cleared. The Hoppers stay in the boss's list until his next step, so a
        // test has to step once before it looks for the wave's end.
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
    // With walls at 16 and 464 he waits at 384, on the top line and not on the floor; the leap
    // after the Hopper wave brings him down.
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
    // The DJ is built along with the boss but has no state yet, so he neither walks nor throws
    // until the boss sets him going.
    EXPECT_EQ(boss->dj->currentState, nullptr);
    EXPECT_EQ(animationOf(boss->dj->sprite), "DJ/Left/Idle");
}

TEST_F(ClubBossTest, TheFightStartsOnlyWithTheHeroInsideTheArena) {
    // The left bound, the right wall and the top line do not count as inside; the floor line does.
    // The cases stand on a bound or half a pixel past it, so a changed comparison shows up.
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
        // A boss of its own for each case: once one has begun his entrance he no longer waits, and
        // the next case would prove nothing.
        ClubBoss* boss = makeBoss();
        placeHero(c.hx, c.hy);
        step();
        EXPECT_EQ(boss->currentState == &boss->entrance, c.starts);
        EXPECT_EQ(play->arenaLocked, c.starts);
        // The lock belongs to the scene, not to the boss, so it would outlive him and spoil the
        // next case. The DJ is an actor of his own and has to be removed as well.
        play->arenaLocked = false;
        boss->pendingRemoval = true;
        boss->dj->pendingRemoval = true;
        play->purgeRemoved();
    }
}

TEST_F(ClubBossTest, EntranceLocksTheHeroAndArenaThenReleasesTheHopperWave) {
    ClubBoss* boss = makeBoss();
    // A known state to come back to: the entrance locks the hero, and letting him go is checked as
    // a return to Idle.
    hero->forceState(Player::Idle);
    placeHero(200.0f, kFloor);
    step();
    EXPECT_TRUE(play->arenaLocked);
    EXPECT_TRUE(hero->inState(Player::Locked));
    EXPECT_EQ(animationOf(boss->sprite), "ClubBoss/Left/JumpDown");

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->quickSnap; },
                         kTuning.entrance.dropTime + 0.2));
    // He drops in by his sprite's offset alone, which has run out to zero by the time he snaps.
    EXPECT_FLOAT_EQ(boss->sprite->x, 0.0f);
    EXPECT_FLOAT_EQ(boss->sprite->y, 0.0f);
    EXPECT_TRUE(hero->inState(Player::Locked));

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->snap; },
                         kTuning.entrance.quickSnapTime + 0.1));
    // The hero is free again from the start of the longer snap. The DJ waits until it is over,
    // which is why he is looked at here and again after the next state.
    EXPECT_TRUE(hero->inState(Player::Idle));
    EXPECT_EQ(boss->dj->currentState, nullptr);

    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->hopperWave; },
                         kTuning.entrance.snapTime + 0.1));
    EXPECT_EQ(boss->dj->currentState, &boss->dj->fidget);
    SCOPED_TRACE("wave.hoppers, wave.inset, wave.dropHeight, wave.delayStep");
    ASSERT_EQ(boss->hoppers.size(), static_cast<std::size_t>(kTuning.wave.hoppers));
    for (std::size_t k = 0; k < boss->hoppers.size(); ++k) {
        SCOPED_TRACE(k);
        // They are let loose from the start, though each with a delay of its own; the delays are
        // checked in the table of moves.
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
    // The boss takes a dead Hopper off his list on his next step, so the 4 left here goes with a
    // wave of five.
    EXPECT_EQ(boss->hoppers.size(), 4u);
    killWave(*boss);
    step();
    EXPECT_EQ(boss->currentState, &boss->waveDrink);
    // No Hopper is left alive as he starts to drink, so none can get between the hero and the
    // landing boss.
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
    // Walk is a state from which a blow can send him elsewhere, so a state that stays the same
    // below is a result and not an accident.
    boss->setState(&boss->walk);
    placeHero(200.0f, kFloor);
    // Kind 2 is a bat blow and kind 3 a kick. The name is that of the box struck, which decides
    // first whether a blow can do harm.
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
    // While the hurt timer runs, a hit on the body counts for nothing, yet one on the guard is
    // still answered as blocked. Neither of them changes his state.
    EXPECT_EQ(hit("EnemyHit", 2), HurtResult::Ignored) << "while the hurt timer runs";
    EXPECT_EQ(hit("EnemyBlock", 2), HurtResult::Blocked);
    EXPECT_EQ(boss->currentState, &boss->walk);

    // Ends the hurt time by hand. Without this the kick would be ignored like the blow before it.
    boss->hurtTimer = 0.0;
    EXPECT_EQ(hit("EnemyHit", 3), HurtResult::Hurt);
    EXPECT_EQ(boss->currentState, &boss->block) << "a kick that hurts forces Block";

    // A block box restarts Block even while in it.
    boss->hurtTimer = 0.0;
    // Half the block has to pass first; otherwise a state time of zero at the check would not tell
    // a restarted block from one that had just begun.
    run(0.5 * kTuning.block.time);
    ASSERT_EQ(boss->currentState, &boss->block);
    EXPECT_EQ(hit("EnemyBlock", 2), HurtResult::Blocked);
    EXPECT_EQ(boss->currentState, &boss->block);
    EXPECT_DOUBLE_EQ(boss->stateTime, 0.0);
    EXPECT_EQ(boss->hitPoints, full - 2);

    // Not hittable (it cannot touch the hero) does not shield it: blows land as they would.
    boss->hurtTimer = 0.0;
    // hittable is about whether he can touch the hero, not whether he can be struck. These checks
    // keep the two from being joined by mistake.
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
    // A sound that has been played stays in the audio's table under its path, so the table tells
    // which sounds a blow set off.
    enableAudio();
    ClubBoss* boss = fightingBoss(300.0f);
    placeHero(100.0f, kFloor);
    boss->hittable = false;
    EXPECT_EQ(boss->hurt(nullptr, box("EnemyImmune"), 2, 0.0f, 0.0f), HurtResult::Blocked);
    EXPECT_TRUE(game->audio->sounds.count("audio/shield1.wav"));
    EXPECT_EQ(boss->hitPoints, kTuning.maxHitPoints) << "maxHitPoints";

    boss->hittable = true;
    // One hit point left makes the next blow the last without going through the drinks on the way
    // there.
    boss->hitPoints = 1;
    boss->setState(&boss->walk);
    ASSERT_EQ(boss->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Killed);
    ASSERT_EQ(boss->currentState, &boss->deathJumpStart);
    // This matters further down: with no hurt timer running, the blow that is ignored during the
    // slide can only be ignored because he is beaten.
    EXPECT_DOUBLE_EQ(boss->hurtTimer, 0.0) << "the killing blow sets no hurt timer";
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->slide; },
                         kTuning.deathLeap.startTime + kTuning.deathLeap.time +
                             kTuning.slide.raiseTime + 0.2));
    // Touching the hero is possible again during the slide, so hittable is not what makes him
    // ignore the blow below either.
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
    // left is the number of hit points that must remain after this round's blow, so the loop runs
    // through the fight from the first hit to the last.
    for (int left = kTuning.maxHitPoints - 1; left >= 0; --left) {
        SCOPED_TRACE(testing::Message()
                     << "maxHitPoints, drink.every, drink.bottles: " << left << " left");
        // A drink or a started defeat from the round before would change what the next blow does,
        // so the state and the hurt timer are set afresh.
        boss->setState(&boss->walk);
        boss->hurtTimer = 0.0;
        const HurtResult result = boss->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f);
        EXPECT_EQ(boss->hitPoints, left);
        // Zero is a multiple of drink.every as well, so the last blow has to be told apart first:
        // it kills and does not lead to a drink.
        if (left == 0) {
            EXPECT_EQ(result, HurtResult::Killed);
            EXPECT_EQ(boss->currentState, &boss->deathJumpStart);
        } else if (left % kTuning.drink.every == 0) {
            EXPECT_EQ(result, HurtResult::Hurt);
            EXPECT_EQ(boss->currentState, &boss->drink);
            // Each drink fills the count of bottles up again; throwing them is what brings it
            // down.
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
    // A little past the idle time, so that the change to walking has surely been made, whichever
    // step it falls on.
    run(kTuning.walk.idleTime + 0.05);
    ASSERT_EQ(boss->currentState, &boss->walk);
    step();
    EXPECT_FLOAT_EQ(boss->velocityX, -boss->tuning().walk.speed);

    // Into punching range in front.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->punch; }, 2.0));
    // The punch starts only while the gap to the hero in front is strictly between near and reach.
    // A hero closer than near is too close for it.
    EXPECT_GT(boss->x - hero->x, kTuning.punch.near);
    EXPECT_LT(boss->x - hero->x, kTuning.punch.reach);
    EXPECT_EQ(animationOf(boss->sprite), "ClubBoss/Left/Punch");

    // The hero slips behind the punching boss: after the punch it turns round and walks on.
    placeHero(boss->x + 60.0f, kFloor);
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->reverse; }, kTuning.punch.time + 0.3));
    // He faces the new way from the start of the turn, not from its end.
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_EQ(boss->stateAfterReverse, &boss->walk);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->walk; }, 1.0));
    // The state to go on to is used once and then cleared, so a later turn cannot follow an old
    // order.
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
        // A throw is seen as a rise in the number of live bottles over one step, so the count has
        // to be taken again before each step.
        const std::size_t before = live<Bottle>().size();
        // Moves the hero only after the first bottle and during the next wind-up, and only once.
        // The turn therefore has to happen between two throws.
        if (thrown == 1 && !turned && boss->currentState == &boss->throwBottle) {
            // The hero runs behind the boss: it turns round before the next throw.
            placeHero(boss->x + 60.0f, kFloor);
            turned = true;
        }
        step();
        if (live<Bottle>().size() > before)
            ++thrown;
        if (boss->currentState == &boss->reverse) {
            // With bottles left, the turn leads back to throwing. Going on to walk here would lose
            // the rest of the drink.
            EXPECT_EQ(boss->stateAfterReverse, &boss->throwBottle);
        }
    }
    EXPECT_EQ(thrown, kTuning.drink.bottles);
    EXPECT_EQ(boss->bottlesLeft, 0);
    // He ends up facing the way he turned, which shows that the turn did take place during the
    // drink.
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_EQ(boss->currentState, &boss->walk);
}

// However late the hero gets behind the boss, a drink is three bottles: behind him after the last
// one he turns to walk, not to throw a fourth. The parameter is the bottle after which the hero
// runs round.
class ClubBossBottleTest : public ClubBossTest, public testing::WithParamInterface<int> {};

TEST_P(ClubBossBottleTest, AHeroGettingBehindNeverEarnsAFourthBottle) {
    // A hero who moves after the last bottle is the delicate case: the turn must then lead to
    // walking, with nothing left to throw.
    const int behindAfter = GetParam();
    SCOPED_TRACE("drink.bottles, bottleThrow.turnRange");
    ClubBoss* boss = fightingBoss(300.0f);
    placeHero(150.0f, kFloor);
    boss->setState(&boss->drink);
    int thrown = 0;
    bool moved = false;
    // Keeps the lowest count seen. The final value alone would not show a count that went below
    // zero and was filled again.
    int lowest = boss->bottlesLeft;
    for (double t = 0.0; t < 8.0 && boss->currentState != &boss->walk; t += ctest::kStep) {
        const std::size_t before = live<Bottle>().size();
        step();
        if (live<Bottle>().size() > before)
            ++thrown;
        lowest = std::min(lowest, boss->bottlesLeft);
        if (thrown == behindAfter && !moved) {
            // Puts the hero behind the boss whichever way he faces at that moment.
            placeHero(boss->facing == Facing::Left ? boss->x + 60.0f : boss->x - 60.0f, kFloor);
            moved = true;
        }
    }
    // Shows that the case was really played. If the chosen bottle were never thrown, the other
    // checks would hold without the hero having moved.
    EXPECT_TRUE(moved);
    EXPECT_EQ(boss->currentState, &boss->walk);
    EXPECT_EQ(thrown, kTuning.drink.bottles);
    EXPECT_EQ(boss->bottlesLeft, 0);
    EXPECT_EQ(lowest, 0);
}

// These values go with the three bottles of the shipped drink. A larger one would never be
// reached, and the test would fail on the hero not having moved.
INSTANTIATE_TEST_SUITE_P(EachBottle, ClubBossBottleTest, testing::Values(1, 2, 3));

TEST_F(ClubBossTest, AHeroCloseDuringAThrowIsPunchedAndTheBottlesWait) {
    ClubBoss* boss = fightingBoss(300.0f);
    placeHero(150.0f, kFloor);
    boss->setState(&boss->drink);
    // Waits until the drink is over and the wind-up has begun, since a close hero is answered from
    // the throwing state.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->throwBottle; },
                         kTuning.drink.time + 0.2));
    // In front of the boss, who faces left, and well inside the range, so the next step has to
    // choose the punch.
    placeHero(boss->x - 0.8f * kTuning.bottleThrow.punchRange, kFloor);
    step();
    EXPECT_EQ(boss->currentState, &boss->punch) << "bottleThrow.punchRange";
    // The bottle is not counted off at the wind-up. Cutting the throw short leaves the drink's
    // number whole, and no bottle has left his hand.
    EXPECT_EQ(boss->bottlesLeft, kTuning.drink.bottles);
    EXPECT_TRUE(live<Bottle>().empty());
}

TEST_F(ClubBossTest, VelocitiesAreCappedAt400) {
    ClubBoss* boss = fightingBoss(300.0f);
    // The acceleration and gravity are set after entering the state, so that what the entry does
    // to them cannot undo the test.
    boss->setState(&boss->raise);
    // One step of 1/60 s would add about 1667 px/s, far over the limit. Gravity is negative here,
    // so the vertical speed is held on the way up, the side that a cap on falling alone would
    // miss.
    boss->accelerationX = 100000.0f;
    boss->gravity = -100000.0f;
    step();
    EXPECT_FLOAT_EQ(boss->velocityX, boss->tuning().speedLimit);
    EXPECT_FLOAT_EQ(boss->velocityY, -boss->tuning().speedLimit);
}

// --- Defeat -------------------------------------------------------------------------------------

TEST_F(ClubBossTest, DeathLeapGoesToTheEdgeOfTheHerosHalf) {
    // The middle, x 240, counts as the right half; one pixel less is the left. He faces away from
    // where he is going, so the leap is made backwards.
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
        // Side and facing are settled on entering the state, so they are checked without a step in
        // between. A hero who moves later does not change the target.
        boss->setState(&boss->deathJumpStart);
        EXPECT_EQ(boss->facing, c.facing);
        EXPECT_FLOAT_EQ(boss->jumpToX, c.to);
        EXPECT_FALSE(boss->hittable);
    }
}

TEST_F(ClubBossTest, DefeatRunsWholeAndReopensTheArena) {
    // The sound has to be on before the boss is made, because he holds his explosion loop from the
    // start and it is null-checked straight after.
    enableAudio();
    ClubBoss* boss = fightingBoss(300.0f);
    ASSERT_NE(boss->explosionLoop, nullptr);
    // Kept aside, because the boss lets go of his pointer to the DJ when he dies while the DJ
    // himself lives on and is checked after that.
    BossDJ* dj = boss->dj;
    dj->setState(&dj->fidget);
    // The entrance was skipped, so the lock, the running clock and the hero's state that the
    // defeat has to undo are set up by hand.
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

    // The leap: "JumpApex" exactly once in it, landing on the floor line.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->deathJump; },
                         kTuning.deathLeap.startTime + 0.2));
    // Counts changes into the apex picture, not steps that show it. A leap that started the
    // animation again after leaving it would count twice.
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
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->slide; },
                         kTuning.slide.raiseTime + 0.2));
    EXPECT_TRUE(boss->hittable);
    // It sets off backwards and speeds up the other way.
    EXPECT_FLOAT_EQ(boss->accelerationX, boss->tuning().slide.acceleration);
    // One step is already in this speed: it sets off at -slide.speed, and 1/60 s of the push the
    // other way has been added.
    EXPECT_NEAR(boss->velocityX,
                -boss->tuning().slide.speed + boss->tuning().slide.acceleration / 60.0f, 1e-3);
    // Time for about ten bursts. Only five need to be alive, since the early ones may have burnt
    // out by now.
    run(10.0 * kTuning.slide.burstTime);
    ASSERT_EQ(boss->currentState, &boss->slide);
    EXPECT_GE(live<Burst>().size(), 5u) << "slide.burstTime";

    // Leftovers of the fight, and a Hopper the map placed that was never set loose.
    play->spawn<Bottle>(200.0f, 100.0f, 150.0f, kFloor, 1);
    play->spawn<Crate>(std::uint8_t{0}, kFloor, 250.0f, 100.0f);
    play->spawn<Bullet>(std::uint8_t{0}, 200.0f, 150.0f, 0.0f, 0.0f);
    // Two Hoppers that differ in one thing: this one has been released and belongs to the fight,
    // the next was only placed by the map. The clearing has to tell them apart by that.
    Hopper* loose = play->spawn<Hopper>(200.0f, 120.0f);
    loose->release(0.0);
    Hopper* placed = play->spawn<Hopper>(60.0f, kFloor);
    // Puts him just past the far wall, which ends the slide on the next step without waiting for
    // the rest of it.
    boss->x = kRight + 1.0f;
    step();
    ASSERT_EQ(boss->currentState, &boss->dying);
    EXPECT_FLOAT_EQ(boss->velocityX, 0.0f);

    // Dying: the DJ convulses, the music stops, the arena is cleared but for the map's Hopper.
    EXPECT_FALSE(boss->hittable);
    // The boss no longer knows the DJ, so nothing he does after this can reach him.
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
    // With one Hopper left and that one being the placed one, the released one is gone; this
    // states it directly.
    EXPECT_NE(hoppers[0], loose);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_EQ(animationOf(boss->sprite), "ClubBoss/Left/Drink");
    EXPECT_EQ(boss->explosionLoop->state, SoundInstance::Playing);

    // Exploded: the hero kneels and the stage time is kept.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->exploded; },
                         kTuning.death.dyingTime + 0.2));
    // He has sunk 16 px by his sprite alone and has no picture any more, but he is still in the
    // scene: the rest of the defeat is timed by him.
    EXPECT_NEAR(boss->sprite->y, 16.0f, 0.5f);
    EXPECT_EQ(boss->sprite->animation, nullptr);
    EXPECT_EQ(boss->explosionLoop->state, SoundInstance::Stopped);
    EXPECT_TRUE(hero->inState(Player::Kneel));
    EXPECT_FALSE(play->speedrunRunning);
    // The running time is stored under this boss's stage and the clock stops, both at the moment
    // he explodes and not when the arena opens.
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[ClubBoss::StageIndex], 123.5);

    // death.defeatedTime later the arena opens, the hero stands up and the boss is gone for good.
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->defeated; },
                         kTuning.death.explodedTime + 0.2));
    // A tenth of a second before the end the arena must still be closed, so opening it early fails
    // here and opening it late fails on the wait below.
    run(kTuning.death.defeatedTime - 0.1);
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(runUntil([&] { return !boss->active; }, 0.5));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(hero->inState(Player::KneelStand));
    // Calls what would wake an actor that comes back into range. A beaten boss has to refuse it.
    boss->activate();
    EXPECT_FALSE(boss->active) << "the range logic must not bring the beaten boss back";
}

TEST_F(ClubBossTest, AHeroDownWhenTheBossExplodesIsLeftAlone) {
    ClubBoss* boss = fightingBoss(300.0f);
    play->speedrunRunning = true;
    play->speedrunTime = 50.0;
    // A hero who is down cannot be made to kneel. The state is set before the boss explodes,
    // because the choice is made as that state is entered.
    hero->forceState(Player::Respawning);
    boss->setState(&boss->exploded);
    EXPECT_TRUE(hero->inState(Player::Respawning));
    EXPECT_TRUE(play->speedrunRunning);
    // Neither the clock nor the stage time changes, so a stage is not recorded as finished by a
    // hero who is down.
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
    // The DJ cannot be hurt. The boss's defeat is what ends his part.
    EXPECT_EQ(dj->hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Ignored);

    placeHero(150.0f, 400.0f); // below the map: the boss never starts
    dj->setState(&dj->fidget);
    std::vector<int> kinds;
    // The run ends with the seventh crate. The 40 s are only there to stop it if the throws dry
    // up.
    for (double t = 0.0; t < 40.0 && kinds.size() < 7; t += ctest::kStep) {
        // New crates are found by comparing the live ones before and after each step, since older
        // crates may still be falling or breaking at the time.
        const std::vector<Crate*> before = live<Crate>();
        step();
        for (Crate* crate : live<Crate>())
            if (std::find(before.begin(), before.end(), crate) == before.end()) {
                kinds.push_back(crate->kind);
                // A crate starts where the DJ stands. He stops on the first step that brings him
                // within throwRange, so he may be off by that much and one stride.
                EXPECT_NEAR(crate->x, 150.0f, kDJ.throwRange + kDJ.walkSpeed * ctest::kStep)
                    << "throwRange";
            }
    }
    // Kind 0 is an empty crate, 1 holds a Hopper and 2 a health pickup, as the test of breaking
    // crates shows. Three empty ones come before the first Hopper.
    EXPECT_EQ(kinds, (std::vector<int>{0, 0, 0, 1, 0, 2, 0}));
}

TEST_F(ClubBossTest, DJStopsAtItsWalkLimits) {
    ClubBoss* boss = makeBoss();
    BossDJ* dj = boss->dj;
    // The hero is beyond the left wall, where the DJ can never get within throwing range. He has
    // to throw from his limit and not keep walking against it.
    placeHero(-100.0f, 400.0f);
    dj->setState(&dj->walk);
    ASSERT_TRUE(runUntil([&] { return dj->currentState == &dj->throwStart; }, 5.0));
    EXPECT_FLOAT_EQ(dj->x, dj->minX);
}

TEST_F(ClubBossTest, CratesBreakOnTheFloorAndFreeWhatTheyHold) {
    // What each kind must leave behind. Kind 0 matters as much as the others: it must free
    // nothing.
    struct Case {
        std::uint8_t kind;
        std::size_t hoppers, pickups;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Crate* crate = play->spawn<Crate>(c.kind, kFloor, 200.0f, 100.0f);
        EXPECT_EQ(animationOf(crate->sprite), "Crate/Intact");
        // Keeps the position from before each step, so that afterwards it holds the last one while
        // falling. It must not have been under the floor, or the crate broke a step late.
        float lastY = crate->y;
        while (crate->currentState == &crate->falling) {
            lastY = crate->y;
            step();
        }
        EXPECT_LE(lastY, kFloor);
        // On breaking, the crate is set to a fixed height over the floor line, however far the
        // last step carried it. A Hopper starts from there; a pickup lies on the line itself.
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
        // The broken crate stays while its explosion plays. It has to be gone before the next
        // case, and what it freed is then removed by hand.
        ASSERT_TRUE(runUntil([&] { return live<Crate>().empty(); }, 2.0));
        for (Entity* e : live<Hopper>())
            e->pendingRemoval = true;
        for (Entity* e : live<Pickup>())
            e->pendingRemoval = true;
        play->purgeRemoved();
    }
}

TEST_F(ClubBossTest, BottleSetsOffARowOfBurstsUpToTheWall) {
    // Bursts stand on columns 16 px apart. A target at 400 is on the column at 400 itself, so the
    // first burst is at 416; 72 belongs to the column at 64, so going left the first is at 48.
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
        // The row is set off as the bottle leaves the scene, so the bursts are read right after
        // that, before any of them is over.
        ASSERT_TRUE(runUntil([&] { return !inScene(bottle); }, 1.0));
        std::vector<float> columns;
        std::vector<double> delays;
        for (Burst* burst : live<Burst>()) {
            columns.push_back(burst->x);
            delays.push_back(burst->delay);
            EXPECT_FLOAT_EQ(burst->y, kFloor);
        }
        EXPECT_EQ(columns, c.columns);
        // Each a growing step after the one before it.
        double expected = 0.0;
        // The wait between neighbours grows. With the second record's 0.011 and 0.018 the delays
        // are 0, 0.011 and 0.011 + 0.029 = 0.040.
        double gap = kDJ.burstFirstStep;
        for (std::size_t i = 0; i < delays.size(); ++i) {
            EXPECT_NEAR(delays[i], expected, 1e-9) << "burstFirstStep, burstStepGrowth";
            expected += gap;
            gap += kDJ.burstStepGrowth;
        }
        // Leftover bursts would be counted in the next case's row.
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
    run(0.5 * kDJ.bottleFlightTime);
    // The share of the flight that is over. A step is taken off because the bottle is placed
    // before its clock moves on, so the clock is one step ahead of the position.
    const double p = (bottle->stateTime - ctest::kStep) / bottle->tuning().bottleFlightTime;
    EXPECT_NEAR(bottle->x, 300.0 - 48.0 * p, 1e-3);
    // Falling goes with the square of the share: halfway through the flight it is 24 px across but
    // only a quarter of the way down.
    EXPECT_NEAR(bottle->y, 100.0 + p * p * (kFloor - 100.0f), 1e-3);

    // x = 10 - 210 * p is below zero from about p = 0.05 on, so it leaves the map long before it
    // would land.
    Bottle* gone = play->spawn<Bottle>(10.0f, 100.0f, -200.0f, kFloor, 1);
    run(0.2);
    EXPECT_FALSE(inScene(gone));
}

// Records where no two members of a kind share a value and every member differs from its
// shipped value, their orderings kept: a member read in the place of another then moves the move
// that reads it. Times stay three steps apart, so that a row timing a state tells them apart.
ClubBossTuning distinctTuning() {
    // Starts from the shipped values, so a member forgotten below keeps its old one. The test of
    // the second records compares the two and finds it.
    ClubBossTuning t;
    t.maxHitPoints = 17;
    t.flashTime = 0.25;
    t.speedLimit = 420.0f;
    // Designated initialisers have to follow the order of declaration. A member left out here
    // falls back to its default without a word from the language.
    t.entrance = {.wakeReach = 58.0f, .dropTime = 0.9, .quickSnapTime = 0.52, .snapTime = 0.64};
    t.wave = {
        .hoppers = 6, .inset = 10.0f, .dropHeight = 86.0f, .delayStep = 0.12, .drinkTime = 1.07};
    // These values go together: 214 * 214 / (2 * 720) is a rise of 31.8 px, under the 96 px the
    // table allows, and it peaks after (214 - 11) / 720 = 0.28 s, well within longest.
    t.leap = {.startTime = 0.57,
              .speedX = 54.0f,
              .speedY = 214.0f,
              .gravity = 720.0f,
              .apexSpeed = 11.0f,
              .longest = 2.7};
    t.walk = {.idleTime = 0.44, .speed = 93.0f};
    t.punch = {.time = 1.7, .brake = 8.5f, .reach = 36.0f, .near = 5.0f, .height = 13.0f};
    t.block = {.time = 1.13};
    // every = 5 against 17 hit points gives three drinks, and the last hit point is not on a
    // multiple, so counting drinks and killing stay separate.
    t.drink = {.time = 0.96, .every = 5, .bottles = 4, .turnRange = 19.0f};
    t.bottleThrow = {.time = 0.7,
                     .tiles = 2.8f,
                     .recoverTime = 0.32,
                     .punchRange = 22.0f,
                     .afterPunchRange = 27.0f,
                     .turnRange = 52.0f};
    t.deathLeap = {.startTime = 0.82, .time = 0.76, .apexTime = 0.19, .height = 70.0f};
    // The push is strong enough to turn him round and bring him across the arena before maxTime,
    // as the row for the slide demands.
    t.slide = {.raiseTime = 1.6,
               .speed = 107.0f,
               .acceleration = 380.0f,
               .burstTime = 0.07,
               .maxTime = 3.5};
    t.death = {.flashTime = 2.1, .dyingTime = 1.35, .explodedTime = 0.38, .defeatedTime = 5.3};
    return t;
}

BossDJTuning distinctDJTuning() {
    // The toss of 107 against a gravity of 320 lifts a crate by 107 * 107 / 640 = 17.9 px. The
    // check on a crate's rise allows up to 64.
    BossDJTuning t;
    t.fidgetTime = 1.3;
    t.idleTime = 1.6;
    t.throwStartTime = 1.45;
    t.throwingTime = 0.56;
    t.convulseTime = 1.75;
    t.convulseLayerTime = 0.93;
    t.throwRange = 10.0f;
    t.convulseHeight = 13.0;
    t.burstFirstStep = 0.011;
    t.burstStepGrowth = 0.018;
    t.crateMaxFallSpeed = 420.0f;
    t.crateTossSpeed = 107.0f;
    t.crateGravity = 320.0f;
    t.walkSpeed = 96.0f;
    t.beatenFlashTime = 2.2;
    t.bottleFlightTime = 0.34;
    return t;
}

// Every member of the boss's record, move by move, with the kind of number it is: the one list
// the second record, its distinctness and the row labels are checked against. A member added to
// a block stops this from building until it is named here.
std::vector<recordcheck::MemberValue> members(const ClubBossTuning& t) {
    // A structured binding needs exactly as many names as there are members and takes them in
    // order of declaration. Two names swapped still build, and would then label each other's
    // values.
    const auto& [hits, flash, speedLimit, entrance, wave, leap, walk, punch, block, drink,
                 bottleThrow, deathLeap, slide, death] = t;
    const auto& [wakeReach, dropTime, quickSnapTime, snapTime] = entrance;
    const auto& [hoppers, inset, dropHeight, delayStep, waveDrinkTime] = wave;
    const auto& [leapStartTime, speedX, speedY, gravity, apexSpeed, leapLongest] = leap;
    const auto& [idleTime, walkSpeed] = walk;
    const auto& [punchTime, brake, reach, near, height] = punch;
    const auto& [blockTime] = block;
    const auto& [drinkTime, every, bottles, drinkTurnRange] = drink;
    const auto& [throwTime, tiles, recoverTime, punchRange, afterPunchRange, throwTurnRange] =
        bottleThrow;
    const auto& [leapStart, leapTime, apexTime, leapHeight] = deathLeap;
    const auto& [raiseTime, slideSpeed, acceleration, burstTime, maxTime] = slide;
    const auto& [deathFlashTime, dyingTime, explodedTime, defeatedTime] = death;
    // The second entry is the unit, which says which values have to differ from each other. The
    // throw's length is held in tiles and turned into pixels, 2.8 * 16 = 44.8, so that it can be
    // compared with the other distances.
    return {{"maxHitPoints", "count", static_cast<double>(hits)},
            {"flashTime", "s", flash},
            {"speedLimit", "px/s", speedLimit},
            {"entrance.wakeReach", "px", wakeReach},
            {"entrance.dropTime", "s", dropTime},
            {"entrance.quickSnapTime", "s", quickSnapTime},
            {"entrance.snapTime", "s", snapTime},
            {"wave.hoppers", "count", static_cast<double>(hoppers)},
            {"wave.inset", "px", inset},
            {"wave.dropHeight", "px", dropHeight},
            {"wave.delayStep", "s", delayStep},
            {"wave.drinkTime", "s", waveDrinkTime},
            {"leap.startTime", "s", leapStartTime},
            {"leap.speedX", "px/s", speedX},
            {"leap.speedY", "px/s", speedY},
            {"leap.gravity", "px/s2", gravity},
            {"leap.apexSpeed", "px/s", apexSpeed},
            {"leap.longest", "s", leapLongest},
            {"walk.idleTime", "s", idleTime},
            {"walk.speed", "px/s", walkSpeed},
            {"punch.time", "s", punchTime},
            {"punch.brake", "1/s", brake},
            {"punch.reach", "px", reach},
            {"punch.near", "px", near},
            {"punch.height", "px", height},
            {"block.time", "s", blockTime},
            {"drink.time", "s", drinkTime},
            {"drink.every", "count", static_cast<double>(every)},
            {"drink.bottles", "count", static_cast<double>(bottles)},
            {"drink.turnRange", "px", drinkTurnRange},
            {"bottleThrow.time", "s", throwTime},
            {"bottleThrow.tiles", "px", tiles * 16.0f},
            {"bottleThrow.recoverTime", "s", recoverTime},
            {"bottleThrow.punchRange", "px", punchRange},
            {"bottleThrow.afterPunchRange", "px", afterPunchRange},
            {"bottleThrow.turnRange", "px", throwTurnRange},
            {"deathLeap.startTime", "s", leapStart},
            {"deathLeap.time", "s", leapTime},
            {"deathLeap.apexTime", "s", apexTime},
            {"deathLeap.height", "px", leapHeight},
            {"slide.raiseTime", "s", raiseTime},
            {"slide.speed", "px/s", slideSpeed},
            {"slide.acceleration", "px/s2", acceleration},
            {"slide.burstTime", "s", burstTime},
            {"slide.maxTime", "s", maxTime},
            {"death.flashTime", "s", deathFlashTime},
            {"death.dyingTime", "s", dyingTime},
            {"death.explodedTime", "s", explodedTime},
            {"death.defeatedTime", "s", defeatedTime}};
}

// The DJ's, named as the rows name them.
std::vector<recordcheck::MemberValue> members(const BossDJTuning& t) {
    const auto& [fidgetTime, idleTime, throwStartTime, throwingTime, convulseTime,
                 convulseLayerTime, throwRange, convulseHeight, burstFirstStep, burstStepGrowth,
                 crateMaxFallSpeed, crateTossSpeed, crateGravity, walkSpeed, beatenFlashTime,
                 bottleFlightTime] = t;
    // The prefix keeps these names apart from the boss's own in the list that the table of moves
    // puts together from both records.
    return {{"BossDJTuning::fidgetTime", "s", fidgetTime},
            {"BossDJTuning::idleTime", "s", idleTime},
            {"BossDJTuning::throwStartTime", "s", throwStartTime},
            {"BossDJTuning::throwingTime", "s", throwingTime},
            {"BossDJTuning::convulseTime", "s", convulseTime},
            {"BossDJTuning::convulseLayerTime", "s", convulseLayerTime},
            {"BossDJTuning::throwRange", "px", throwRange},
            {"BossDJTuning::convulseHeight", "px", convulseHeight},
            {"BossDJTuning::burstFirstStep", "s", burstFirstStep},
            {"BossDJTuning::burstStepGrowth", "s", burstStepGrowth},
            {"BossDJTuning::crateMaxFallSpeed", "px/s", crateMaxFallSpeed},
            {"BossDJTuning::crateTossSpeed", "px/s", crateTossSpeed},
            {"BossDJTuning::crateGravity", "px/s2", crateGravity},
            {"BossDJTuning::walkSpeed", "px/s", walkSpeed},
            {"BossDJTuning::beatenFlashTime", "s", beatenFlashTime},
            {"BossDJTuning::bottleFlightTime", "s", bottleFlightTime}};
}

TEST(ClubBossRecord, TheSecondRecordsSetEveryMemberApartAndKeepTheOrderings) {
    // Each second record is checked twice: its values against the shipped ones and each other,
    // then the record itself against its orderings, since changed values are of use only if a boss
    // can be built on them.
    recordcheck::expectSecondValues(members(ClubBossTuning{}), members(distinctTuning()));
    recordcheck::expectOrdered(distinctTuning(),
                               [](const ClubBossTuning& r) { return ordered(r); });
    recordcheck::expectSecondValues(members(BossDJTuning{}), members(distinctDJTuning()));
    recordcheck::expectOrdered(distinctDJTuning(),
                               [](const BossDJTuning& r) { return ordered(r); });
}

// A DJ's record whose tossed crates would never come down is refused, naming why.
TEST(ClubBossRecord, TheDJsOrderingsRefuseACrateThatNeverFalls) {
    // Three ways to a crate that stays up: no gravity, gravity that pulls upwards, and a fall
    // speed held to zero. The orderings must refuse each with the same reason.
    for (const auto& [gravity, maxFall] :
         {std::pair{0.0f, kDJ.crateMaxFallSpeed},
          std::pair{-kDJ.crateGravity, kDJ.crateMaxFallSpeed}, std::pair{kDJ.crateGravity, 0.0f}}) {
        BossDJTuning t;
        t.crateGravity = gravity;
        t.crateMaxFallSpeed = maxFall;
        EXPECT_EQ(recordcheck::refusal(t, [](const BossDJTuning& r) { return ordered(r); }),
                  "a tossed crate falls back to break on the floor")
            << "crateGravity " << gravity << ", crateMaxFallSpeed " << maxFall;
    }
}

// The fight's signature moves on the shipped records and on the second ones, each held against
// the record members that shape it (named in the row) and against the arena (x 16 to 464, 48 px
// from its top line to the floor); both sides of a mirrored move are driven. The rows read the
// records they handed the boss, so that a boss, DJ, bottle or crate built on another fails them.
class ClubBossMoves : public ClubBossTest, public testing::WithParamInterface<bool> {};

TEST_P(ClubBossMoves, SignatureMovesFollowTheirRecord) {
    // The boss and the DJ are always switched together, both shipped or both second, so the rows
    // below can read t and dt as one pair.
    const ClubBossTuning t = GetParam() ? distinctTuning() : ClubBossTuning{};
    const BossDJTuning dt = GetParam() ? distinctDJTuning() : BossDJTuning{};
    // Each check is handed a fresh boss standing on the floor. A row that needs him elsewhere has
    // to move him itself.
    struct Row {
        std::string members;
        std::function<void(ClubBoss&)> check;
    };
    // In the helpers below s is -1 for the left and 1 for the right, so one body of checks serves
    // both sides of a move.
    const auto facingOf = [](float s) { return s < 0.0f ? Facing::Left : Facing::Right; };
    // His entrance, once the hero is far enough into the arena; the DJ he brings is on its record.
    const auto entranceMove = [&](ClubBoss& boss) {
        // Undoes what standing him on the floor did and puts him back where the factory does,
        // still waiting for the hero.
        boss.x = kRight - 80.0f;
        boss.y = kTop;
        boss.hittable = false;
        hero->forceState(Player::Idle);
        // Exactly at the reach he must not wake yet; half a pixel further he must. The two
        // together fix the distance from both sides.
        placeHero(kLeft + t.entrance.wakeReach, kFloor);
        step();
        EXPECT_EQ(boss.currentState, &boss.waitForHero) << "not yet";
        placeHero(kLeft + t.entrance.wakeReach + 0.5f, kFloor);
        step();
        ASSERT_EQ(boss.currentState, &boss.entrance);
        // timeIn runs until he leaves the state, and its result is then held against the record.
        // The extra half second is only a limit, so a state that lasts too long fails instead of
        // hanging.
        expectHeld(timeIn(boss, t.entrance.dropTime + 0.5), t.entrance.dropTime);
        ASSERT_EQ(boss.currentState, &boss.quickSnap);
        EXPECT_FLOAT_EQ(boss.sprite->y, 0.0f);
        expectHeld(timeIn(boss, t.entrance.quickSnapTime + 0.5), t.entrance.quickSnapTime);
        ASSERT_EQ(boss.currentState, &boss.snap);
        EXPECT_TRUE(hero->inState(Player::Idle)) << "let go after the quick snap";
        expectHeld(timeIn(boss, t.entrance.snapTime + 0.5), t.entrance.snapTime);
        EXPECT_EQ(boss.currentState, &boss.hopperWave);
        ASSERT_NE(boss.dj, nullptr);
        EXPECT_EQ(boss.dj->currentState, &boss.dj->fidget);
        // The DJ was built by the boss, not by this test, so this shows that the boss passed the
        // second record on.
        EXPECT_DOUBLE_EQ(boss.dj->tuning().fidgetTime, dt.fidgetTime) << "the DJ's record";
        EXPECT_LE(t.entrance.wakeReach, kRight - kLeft);
    };
    // His leap down from the top line into the fight: always forward, to the right.
    const auto leapMove = [&](ClubBoss& boss) {
        boss.x = 300.0f;
        boss.y = kTop;
        boss.hittable = false;
        // The hero stands to his left while he leaps to the right, so the leap cannot have been
        // aimed at the hero.
        placeHero(100.0f, kFloor);
        boss.setState(&boss.jumpStart);
        expectHeld(timeIn(boss, t.leap.startTime + 0.5), t.leap.startTime);
        ASSERT_EQ(boss.currentState, &boss.jumpUp);
        const float vy = boss.velocityY;
        EXPECT_FLOAT_EQ(boss.velocityX, t.leap.speedX);
        EXPECT_FLOAT_EQ(boss.gravity, t.leap.gravity);
        // The first step's gravity is already in the speed. On the second record it is -214 + 720
        // / 60 = -202.
        EXPECT_NEAR(vy, -t.leap.speedY + t.leap.gravity * static_cast<float>(ctest::kStep), 1e-3f);
        // It peaks once rising slower than apexSpeed.
        const double rise = (t.leap.speedY - t.leap.apexSpeed) / t.leap.gravity;
        EXPECT_NEAR(timeIn(boss, rise + 0.5), rise, ctest::kStep);
        ASSERT_EQ(boss.currentState, &boss.jumpApex);
        // The step that saw it rise slower than apexSpeed, and the one before, which did not.
        const float seen = boss.velocityY - boss.gravity * static_cast<float>(ctest::kStep);
        EXPECT_GT(seen, -t.leap.apexSpeed);
        EXPECT_LE(seen - boss.gravity * static_cast<float>(ctest::kStep), -t.leap.apexSpeed);
        ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.idle; }, 3.0));
        EXPECT_FLOAT_EQ(boss.y, kFloor);
        EXPECT_TRUE(boss.hittable);
        // The height of the leap, speed squared over twice the gravity: 214 * 214 / 1440 = 31.8 px
        // on the second record.
        EXPECT_LE(t.leap.speedY * t.leap.speedY / (2.0f * t.leap.gravity), 96.0f);
    };
    // He stands for walk.idleTime, walks at a hero on the side s and punches him within reach.
    const auto walkAndPunch = [&](ClubBoss& boss, float s) {
        boss.facing = facingOf(s);
        placeHero(boss.x + s * 150.0f, kFloor);
        boss.setState(&boss.idle);
        expectHeld(timeIn(boss, t.walk.idleTime + 0.5), t.walk.idleTime);
        ASSERT_EQ(boss.currentState, &boss.walk);
        step();
        EXPECT_FLOAT_EQ(boss.velocityX, s * t.walk.speed);
        ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.punch; },
                             150.0f / t.walk.speed + 0.5f));
        // Positive while the hero is in front, whichever side that is. A negative gap would mean
        // he had walked past him.
        const float gap = (hero->x - boss.x) * s;
        EXPECT_GT(gap, t.punch.near);
        EXPECT_LT(gap, t.punch.reach);
        // He closes in before the punch: within a stride of its reach.
        EXPECT_GT(gap, t.punch.reach - t.walk.speed * 2.0f * static_cast<float>(ctest::kStep));
        EXPECT_LE(t.walk.speed, 200.0f);
        EXPECT_LE(t.punch.reach, 64.0f);
        // The punch brakes his walk, and holds him for punch.time.
        const float before = boss.velocityX;
        step();
        // The brake takes a share of the speed off on each step: at 8.5 and 1/60 s, 14% of it. He
        // slows down over the punch and does not stop dead.
        EXPECT_NEAR(boss.velocityX,
                    before * (1.0f - t.punch.brake * static_cast<float>(ctest::kStep)), 1e-3f);
        expectHeld(timeIn(boss, t.punch.time + 0.5), t.punch.time);
    };
    // A hero in reach ahead on the side s, just under or just over the punch's height.
    const auto punchBand = [&](ClubBoss& boss, float s) {
        for (const bool level : {false, true}) {
            SCOPED_TRACE(level ? "on his level" : "over it");
            boss.facing = facingOf(s);
            boss.x = 240.0f;
            boss.setState(&boss.walk);
            // Midway between near and reach, so the distance is not in question and only the
            // height decides. The hero is half a pixel above or below the band's upper edge.
            placeHero(boss.x + s * (t.punch.near + t.punch.reach) * 0.5f,
                      kFloor - t.punch.height + (level ? 0.5f : -0.5f));
            step();
            EXPECT_EQ(boss.currentState == &boss.punch, level);
        }
    };
    // Winding up a throw, a close hero on his level is punched.
    const auto throwPunch = [&](ClubBoss& boss) {
        for (const float off : {-1.0f, 1.0f}) {
            SCOPED_TRACE(off < 0.0f ? "inside the range" : "outside it");
            boss.x = 240.0f;
            boss.facing = Facing::Left;
            // One bottle is enough for a wind-up, and it is given by hand because the drink that
            // fills the count was skipped.
            boss.bottlesLeft = 1;
            placeHero(boss.x - (t.bottleThrow.punchRange + off), kFloor);
            boss.setState(&boss.throwBottle);
            if (off < 0.0f) {
                // A close hero is answered on the first step of the wind-up. One pixel farther
                // off, the whole wind-up runs and the bottle is thrown.
                step();
                EXPECT_EQ(boss.currentState, &boss.punch);
            } else {
                expectHeld(timeIn(boss, t.bottleThrow.time + 0.5), t.bottleThrow.time);
                EXPECT_EQ(boss.currentState, &boss.throwRecover);
            }
            // Removes the bottle that the far case has thrown, so it cannot fly on beside whatever
            // follows.
            play->removeAll<Bottle>();
        }
    };
    // A drink's bottle thrown toward a hero on the side s: its flight and its row of bursts.
    const auto bottleFlight = [&](ClubBoss& boss, float s) {
        boss.x = 240.0f;
        placeHero(boss.x + s * 140.0f, kFloor);
        boss.setState(&boss.drink);
        ASSERT_TRUE(runUntil([&] { return !live<Bottle>().empty(); },
                             t.drink.time + t.bottleThrow.time + 0.5));
        Bottle* bottle = live<Bottle>()[0];
        // The target is the left edge of a 16 px column. With 2.8 tiles from x 240, the right one
        // is floor(17.8) * 16 = 272 and the left one floor(12.2) * 16 = 192, so the throw to the
        // left is the longer.
        const float ahead = std::floor(boss.x / 16.0f + s * t.bottleThrow.tiles) * 16.0f;
        EXPECT_FLOAT_EQ(bottle->targetX, ahead);
        EXPECT_DOUBLE_EQ(bottle->tuning().bottleFlightTime, dt.bottleFlightTime)
            << "the bottle is on the DJ's record";
        // It flies, then sets off its bursts and leaves play.
        int steps = 0;
        while (inScene(bottle) && steps < 600) {
            step();
            ++steps;
        }
        EXPECT_NEAR(steps * ctest::kStep, dt.bottleFlightTime, 2.5 * ctest::kStep);
        // Each burst of the row goes off a growing step after the one before it.
        std::vector<Burst*> bursts = live<Burst>();
        // At least three, because only two gaps can show that the second is longer than the first.
        ASSERT_GE(bursts.size(), 3u);
        // Sorted by when they go off, so the check does not rest on the order in which they were
        // spawned.
        std::sort(bursts.begin(), bursts.end(),
                  [](const Burst* a, const Burst* b) { return a->delay < b->delay; });
        double gap = dt.burstFirstStep;
        for (std::size_t i = 1; i < bursts.size(); ++i) {
            EXPECT_NEAR(bursts[i]->delay - bursts[i - 1]->delay, gap, 1e-9) << i;
            // In the order of time they must also move away from him, one column at a time, on the
            // side he threw to.
            EXPECT_FLOAT_EQ((bursts[i]->x - bursts[i - 1]->x) * s, 16.0f);
            gap += dt.burstStepGrowth;
        }
        // Lands in the arena ahead of him, in a short lob.
        EXPECT_GE(ahead, kLeft);
        EXPECT_LE(ahead, kRight);
        EXPECT_LE(t.bottleThrow.tiles, 6.0f);
        EXPECT_LE(dt.bottleFlightTime, 0.6);
    };
    // The death leap to the edge of the hero's half, on the side s.
    const auto deathLeap = [&](ClubBoss& boss, float s) {
        // The arena's middle is at 240, so 100 and 400 are clearly in the left and the right half.
        placeHero(s < 0.0f ? 100.0f : 400.0f, kFloor);
        boss.hitPoints = 1;
        boss.hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f);
        ASSERT_EQ(boss.currentState, &boss.deathJumpStart);
        expectHeld(timeIn(boss, t.deathLeap.startTime + 0.5), t.deathLeap.startTime);
        ASSERT_EQ(boss.currentState, &boss.deathJump);
        float top = boss.y;
        double apexAt = -1.0;
        double last = 0.0;
        for (int steps = 0; boss.currentState == &boss.deathJump && steps < 600; ++steps) {
            // Read before the step, so after the loop it holds how long the leap had lasted when
            // the step that ended it began. The apex is timed in the same way, by the first step
            // that shows it.
            last = boss.stateTime;
            step();
            top = std::min(top, boss.y);
            // Looks only for the end of the animation's name, because the part before it changes
            // with the way he faces. A value still at -1 after the loop fails the check on
            // apexTime.
            if (apexAt < 0.0 && animationOf(boss.sprite).find("JumpApex") != std::string::npos)
                apexAt = last;
        }
        expectHeld(last, t.deathLeap.time);
        expectHeld(apexAt, t.deathLeap.apexTime);
        // The position is known only once a step, so the highest one seen can lie a little under
        // the true peak; hence the 5%.
        EXPECT_NEAR(kFloor - top, t.deathLeap.height, 0.05f * t.deathLeap.height);
        EXPECT_FLOAT_EQ(boss.x, s < 0.0f ? kLeft : kRight);
        // Over the arena floor, under the view's top (96 px over the top line).
        EXPECT_LE(t.deathLeap.height, kFloor - kTop + 96.0f);
        EXPECT_LE(t.deathLeap.time, 1.5);
    };
    // The beaten boss, risen where his leap landed on the side s, slides to the other wall; a
    // burst is left behind every burstTime.
    const auto slideMove = [&](ClubBoss& boss, float s) {
        // s is the side he lands on, the hero's. The slide therefore goes towards -s, and the
        // signs below are turned accordingly.
        placeHero(s < 0.0f ? 100.0f : 400.0f, kFloor);
        boss.hitPoints = 1;
        boss.hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f);
        ASSERT_TRUE(runUntil([&] { return boss.currentState == &boss.raise; },
                             t.deathLeap.startTime + t.deathLeap.time + 0.5));
        expectHeld(timeIn(boss, t.slide.raiseTime + 0.5), t.slide.raiseTime);
        ASSERT_EQ(boss.currentState, &boss.slide);
        // Backwards into the wall behind, then pushed forwards.
        EXPECT_NEAR(boss.velocityX,
                    s * (t.slide.speed - t.slide.acceleration * static_cast<float>(ctest::kStep)),
                    1e-3f);
        EXPECT_FLOAT_EQ(boss.accelerationX, -s * t.slide.acceleration);
        std::vector<double> burstsAt;
        double time = 0.0;
        while (boss.currentState == &boss.slide && time < t.slide.maxTime + 0.5) {
            const std::size_t before = live<Burst>().size();
            step();
            time += ctest::kStep;
            // A burst's time is that of the step after which more of them are alive. The gaps
            // between these times are compared with burstTime below.
            if (live<Burst>().size() > before)
                burstsAt.push_back(time);
        }
        ASSERT_EQ(boss.currentState, &boss.dying);
        // He can overshoot the wall by at most one step at the speed limit, 420 / 60 = 7 px on the
        // second record.
        EXPECT_NEAR(boss.x, s < 0.0f ? kRight : kLeft, t.speedLimit * ctest::kStep)
            << "past the far wall";
        ASSERT_GE(burstsAt.size(), 3u);
        for (std::size_t i = 1; i < burstsAt.size(); ++i)
            EXPECT_NEAR(burstsAt[i] - burstsAt[i - 1], t.slide.burstTime + 0.5 * ctest::kStep,
                        0.5 * ctest::kStep + 1e-9);
        // The wall has to end the slide, not the time limit. On the second record he is across
        // after about 1.9 s of the 3.5 allowed.
        EXPECT_LT(time, t.slide.maxTime) << "today's slide ends at the wall";
    };
    // His end: he burns, is gone, and the arena opens.
    const auto endMove = [&](ClubBoss& boss) {
        // Locked by hand, since the entrance did not run; otherwise the loop below would end
        // before its first step.
        play->arenaLocked = true;
        hero->forceState(Player::Idle);
        boss.setState(&boss.dying);
        // Set on entering the state, before any step has taken something off it.
        EXPECT_DOUBLE_EQ(boss.sprite->flashTimer, t.death.flashTime);
        expectHeld(timeIn(boss, t.death.dyingTime + 0.5), t.death.dyingTime);
        ASSERT_EQ(boss.currentState, &boss.exploded);
        expectHeld(timeIn(boss, t.death.explodedTime + 0.5), t.death.explodedTime);
        ASSERT_EQ(boss.currentState, &boss.defeated);
        double held = 0.0;
        while (play->arenaLocked && held < t.death.defeatedTime + 0.5) {
            // Taken before the step that opens the arena, so it is the time spent in the last
            // state. That state is not left when the arena opens, so a change of state could not
            // be waited for.
            held = boss.stateTime;
            step();
        }
        EXPECT_FALSE(play->arenaLocked);
        expectHeld(held, t.death.defeatedTime);
    };
    // The DJ walks on his line to a hero at hx.
    const auto djWalk = [&](ClubBoss& boss, float hx) {
        BossDJ* dj = boss.dj;
        placeHero(hx, 400.0f); // under the map: the boss never starts
        dj->setState(&dj->walk);
        step();
        // He sets off at full walking speed with the first step, towards the hero's side.
        EXPECT_FLOAT_EQ(dj->velocityX, hx < dj->x ? -dt.walkSpeed : dt.walkSpeed);
        ASSERT_TRUE(runUntil([&] { return dj->currentState == &dj->throwStart; },
                             (kRight - kLeft) / dt.walkSpeed + 0.5));
        // He stops on the first step within range, so the distance left is throwRange give or take
        // one stride, 10 and 1.6 px on the second record. The lower bound shows that he did not
        // walk on underneath the hero.
        EXPECT_LT(std::fabs(dj->x - hx), dt.throwRange + dt.walkSpeed * ctest::kStep);
        EXPECT_GT(std::fabs(dj->x - hx), dt.throwRange - dt.walkSpeed * ctest::kStep);
        EXPECT_LE(dt.walkSpeed, 200.0f);
    };
    // The labels are more than headings: after the run the record's members are looked up in them,
    // so a row has to name the members that it tests exactly as the list above does.
    const Row rows[] = {
        {"entrance.wakeReach, entrance.dropTime, entrance.quickSnapTime, entrance.snapTime: his "
         "entrance",
         [&](ClubBoss& boss) { entranceMove(boss); }},
        {"wave.hoppers, wave.inset, wave.dropHeight, wave.delayStep, wave.drinkTime: the Hopper "
         "wave",
         [&](ClubBoss& boss) {
             // The wave is made on entering the state, so the list can be read without a step.
             boss.setState(&boss.hopperWave);
             ASSERT_EQ(boss.hoppers.size(), static_cast<std::size_t>(t.wave.hoppers));
             // Six Hoppers have five gaps: on the second record (448 - 20) / 5 = 85.6 px from one
             // to the next, the first at 26 and the last at 454.
             const float gap =
                 (kRight - kLeft - 2.0f * t.wave.inset) / static_cast<float>(t.wave.hoppers - 1);
             const double middle = (t.wave.hoppers - 1) * 0.5;
             for (std::size_t k = 0; k < boss.hoppers.size(); ++k) {
                 SCOPED_TRACE(k);
                 EXPECT_NEAR(boss.hoppers[k]->spawnX,
                             kLeft + t.wave.inset + gap * static_cast<float>(k), 1e-3);
                 EXPECT_FLOAT_EQ(boss.hoppers[k]->spawnY, kTop - t.wave.dropHeight);
                 // The farther from the middle, the later. With six the middle is 2.5, so Hoppers
                 // 2 and 3 drop after 0.5 * 0.12 = 0.06 s and the outer two after 0.3 s.
                 EXPECT_NEAR(static_cast<Hopper*>(boss.hoppers[k])->releaseDelay,
                             std::fabs(middle - static_cast<double>(k)) * t.wave.delayStep, 1e-9);
             }
             // Once they are gone he drinks before his leap.
             killWave(boss);
             step();
             ASSERT_EQ(boss.currentState, &boss.waveDrink);
             expectHeld(timeIn(boss, t.wave.drinkTime + 0.5), t.wave.drinkTime);
             EXPECT_EQ(boss.currentState, &boss.jumpStart);
         }},
        {"leap.startTime, leap.speedX, leap.speedY, leap.gravity, leap.apexSpeed: his leap into "
         "the fight",
         [&](ClubBoss& boss) { leapMove(boss); }},
        {"walk.idleTime, walk.speed, punch.reach, punch.near, punch.time, punch.brake: he walks "
         "left at the hero and punches",
         [&](ClubBoss& boss) { walkAndPunch(boss, -1.0f); }},
        {"walk.idleTime, walk.speed, punch.reach, punch.near, punch.time, punch.brake: he walks "
         "right at the hero and punches",
         [&](ClubBoss& boss) { walkAndPunch(boss, 1.0f); }},
        {"punch.height, punch.reach, punch.near: a punch to the left reaches his level",
         [&](ClubBoss& boss) { punchBand(boss, -1.0f); }},
        {"punch.height, punch.reach, punch.near: a punch to the right reaches his level",
         [&](ClubBoss& boss) { punchBand(boss, 1.0f); }},
        {"block.time, flashTime: a blow on his guard",
         [&](ClubBoss& boss) {
             boss.setState(&boss.walk);
             placeHero(200.0f, kFloor);
             EXPECT_EQ(boss.hurt(nullptr, box("EnemyBlock"), 2, 0.0f, 0.0f), HurtResult::Blocked);
             // A blocked blow starts the same timer as one that hurts, so blows cannot follow each
             // other any faster on his guard.
             EXPECT_DOUBLE_EQ(boss.hurtTimer, t.flashTime);
             ASSERT_EQ(boss.currentState, &boss.block);
             expectHeld(timeIn(boss, t.block.time + 0.5), t.block.time);
             // The block looks at the bottles left. This boss has not drunk yet, so he has none
             // and goes back to standing.
             EXPECT_EQ(boss.currentState, &boss.idle) << "no bottle left to throw";
             EXPECT_LE(t.flashTime, 0.5);
         }},
        {"speedLimit: his speeds are held either way",
         [&](ClubBoss& boss) {
             for (const float s : {-1.0f, 1.0f}) {
                 boss.setState(&boss.raise);
                 // Each pass starts from rest, so that it is the pass's own push that reaches the
                 // limit and not what the one before left over.
                 boss.velocityX = boss.velocityY = 0.0f;
                 boss.accelerationX = s * 1.0e7f;
                 boss.gravity = -s * 1.0e7f;
                 // A very short step: 1e7 px/s2 still gives 10000 px/s in a thousandth of a
                 // second, far over the limit, while he moves less than half a pixel.
                 step(1e-3);
                 EXPECT_FLOAT_EQ(boss.velocityX, s * t.speedLimit);
                 EXPECT_FLOAT_EQ(boss.velocityY, -s * t.speedLimit);
             }
         }},
        {"bottleThrow.punchRange, bottleThrow.time: a hero close while he winds up a throw",
         [&](ClubBoss& boss) { throwPunch(boss); }},
        {"bottleThrow.afterPunchRange, bottleThrow.recoverTime: a hero close after his last bottle",
         [&](ClubBoss& boss) {
             for (const float off : {-1.0f, 1.0f}) {
                 SCOPED_TRACE(off < 0.0f ? "inside the range" : "outside it");
                 boss.x = 240.0f;
                 boss.facing = Facing::Left;
                 boss.bottlesLeft = 1; // the recovery counts it off: none left
                 placeHero(boss.x - (t.bottleThrow.afterPunchRange + off), kFloor);
                 boss.setState(&boss.throwRecover);
                 expectHeld(timeIn(boss, t.bottleThrow.recoverTime + 0.5),
                            t.bottleThrow.recoverTime);
                 // With no bottles left he either punches a hero within the range or goes back to
                 // walking. The two cases are a pixel to each side of the bound.
                 EXPECT_EQ(boss.currentState, off < 0.0f ? &boss.punch : &boss.walk);
             }
         }},
        {"drink.turnRange, drink.time: after a drink he turns for a hero behind him",
         [&](ClubBoss& boss) {
             for (const Facing side : {Facing::Left, Facing::Right})
                 for (const float off : {-1.0f, 1.0f}) {
                     // s points behind him, away from the way he faces.
                     const float s = side == Facing::Left ? 1.0f : -1.0f; // behind him
                     SCOPED_TRACE(testing::Message()
                                  << (side == Facing::Left ? "facing left, " : "facing right, ")
                                  << (off < 0.0f ? "within the range" : "beyond it"));
                     boss.x = 240.0f;
                     placeHero(boss.x + s * (t.drink.turnRange + off), kFloor);
                     boss.setState(&boss.drink);
                     // Set after entering the drink, so that whatever the entry does to his facing
                     // cannot turn him towards the hero before the case begins.
                     boss.facing = side; // as faced when he drank
                     expectHeld(timeIn(boss, t.drink.time + 0.5), t.drink.time);
                     // A hero behind but within the range is not turned for: he throws the way he
                     // faces. Only one beyond it makes him turn first.
                     EXPECT_EQ(boss.currentState, off > 0.0f ? &boss.reverse : &boss.throwBottle);
                 }
         }},
        {"bottleThrow.turnRange, drink.bottles: between throws he turns for a hero far behind him",
         [&](ClubBoss& boss) {
             for (const Facing side : {Facing::Left, Facing::Right})
                 for (const float off : {-1.0f, 1.0f}) {
                     const float s = side == Facing::Left ? 1.0f : -1.0f;
                     SCOPED_TRACE(testing::Message()
                                  << (side == Facing::Left ? "facing left, " : "facing right, ")
                                  << (off < 0.0f ? "within the range" : "beyond it"));
                     boss.x = 240.0f;
                     boss.facing = side;
                     // The recovery counts one off, which leaves one to throw. With a single
                     // bottle he would be done and this choice would not come up.
                     boss.bottlesLeft = 2;
                     placeHero(boss.x + s * (t.bottleThrow.turnRange + off), kFloor);
                     boss.setState(&boss.throwRecover);
                     ASSERT_TRUE(runUntil([&] { return boss.currentState != &boss.throwRecover; },
                                          t.bottleThrow.recoverTime + 0.5));
                     EXPECT_EQ(boss.currentState, off > 0.0f ? &boss.reverse : &boss.throwBottle);
                 }
         }},
        {"maxHitPoints, drink.every, drink.bottles: his blows and drinks",
         [&](ClubBoss& boss) {
             EXPECT_EQ(boss.hitPoints, t.maxHitPoints);
             int drinks = 0;
             // Stops at one hit point, so that the loop counts drinks only and never starts the
             // defeat.
             while (boss.hitPoints > 1) {
                 boss.setState(&boss.walk);
                 boss.hurtTimer = 0.0;
                 boss.hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f);
                 if (boss.currentState == &boss.drink) {
                     ++drinks;
                     EXPECT_EQ(boss.bottlesLeft, t.drink.bottles);
                 }
             }
             // Whole multiples of drink.every between 1 and one less than the full count: (17 - 1)
             // / 5 = 3 on the second record, at 15, 10 and 5 left.
             EXPECT_EQ(drinks, (t.maxHitPoints - 1) / t.drink.every);
             EXPECT_GE(drinks, 2); // he drinks more than once a fight
             EXPECT_LE(t.maxHitPoints, 30);
             EXPECT_LE(t.drink.bottles, 5);
         }},
        {"bottleThrow.tiles, BossDJTuning::bottleFlightTime, BossDJTuning::burstFirstStep, "
         "BossDJTuning::burstStepGrowth: a bottle's flight to the left",
         [&](ClubBoss& boss) { bottleFlight(boss, -1.0f); }},
        {"bottleThrow.tiles, BossDJTuning::bottleFlightTime, BossDJTuning::burstFirstStep, "
         "BossDJTuning::burstStepGrowth: a bottle's flight to the right",
         [&](ClubBoss& boss) { bottleFlight(boss, 1.0f); }},
        {"deathLeap.startTime, deathLeap.height, deathLeap.time, deathLeap.apexTime: the death "
         "leap to the left",
         [&](ClubBoss& boss) { deathLeap(boss, -1.0f); }},
        {"deathLeap.startTime, deathLeap.height, deathLeap.time, deathLeap.apexTime: the death "
         "leap to the right",
         [&](ClubBoss& boss) { deathLeap(boss, 1.0f); }},
        {"slide.raiseTime, slide.speed, slide.acceleration, slide.burstTime, slide.maxTime: the "
         "death slide to the right",
         [&](ClubBoss& boss) { slideMove(boss, -1.0f); }},
        {"slide.raiseTime, slide.speed, slide.acceleration, slide.burstTime, slide.maxTime: the "
         "death slide to the left",
         [&](ClubBoss& boss) { slideMove(boss, 1.0f); }},
        {"death.flashTime, death.dyingTime, death.explodedTime, death.defeatedTime: his end opens "
         "the arena",
         [&](ClubBoss& boss) { endMove(boss); }},
        {"slide.maxTime, slide.acceleration, deathLeap.apexTime: a push that never brings him "
         "across, and a leap that peaks at its end, still open the arena",
         [&](ClubBoss&) {
             ClubBossTuning r = t;
             r.slide.acceleration = -r.slide.acceleration; // pushed on away from the far wall
             // The peak comes one step before the leap ends, the latest that still leaves the apex
             // a step of its own.
             r.deathLeap.apexTime = r.deathLeap.time - ctest::kStep;
             // Both changes have to pass the orderings; the row is about records that are accepted
             // and still must not lock the hero in.
             recordcheck::expectOrdered(r, [](const ClubBossTuning& o) { return ordered(o); });
             // The boss handed to the row is on the unchanged record. He is removed and another is
             // made on the altered one, which is why the parameter has no name.
             clearActors();
             ClubBoss& boss = *fightingBoss(300.0f, r, dt);
             play->arenaLocked = true;
             hero->forceState(Player::Idle);
             placeHero(100.0f, kFloor);
             boss.hitPoints = 1;
             ASSERT_EQ(boss.hurt(nullptr, box("EnemyHit"), 2, 0.0f, 0.0f), HurtResult::Killed);
             ASSERT_TRUE(
                 runUntil([&] { return boss.currentState == &boss.slide; },
                          r.deathLeap.startTime + r.deathLeap.time + r.slide.raiseTime + 0.5));
             // The slide's own time: its state's clock restarts at each burst.
             double slid = 0.0;
             while (boss.currentState == &boss.slide && slid < r.slide.maxTime + 0.5) {
                 // Read before the step, so it ends as the slide's time when the limit was found
                 // to be reached.
                 slid = boss.slideTime;
                 step();
             }
             expectHeld(slid, r.slide.maxTime);
             ASSERT_EQ(boss.currentState, &boss.dying);
             // From here the three last states only have to run out, so their sum is how long the
             // arena may stay closed.
             const double end = r.death.dyingTime + r.death.explodedTime + r.death.defeatedTime;
             ASSERT_TRUE(runUntil([&] { return !play->arenaLocked; }, end + 0.5));
             EXPECT_FALSE(boss.active) << "gone for good";
         }},
        {"leap.longest, leap.gravity, leap.apexSpeed: a leap at the ends of what the orderings "
         "accept lands him in the fight within leap.longest; a gravity that never brings him down "
         "is refused",
         [&](ClubBoss&) {
             struct End {
                 const char* what;
                 float gravity, apexSpeed;
             };
             // At gravity 1 the second record's leap would rise for 214 s, and at 1e-6 it would
             // hardly slow down. The last row wants a fall of twice the speed limit before the
             // peak counts, which the cap never lets him reach.
             const End ends[] = {
                 {"the record's own leap", t.leap.gravity, t.leap.apexSpeed},
                 {"gravity 1: minutes in the air", 1.0f, t.leap.apexSpeed},
                 {"gravity 1e-6: it hardly turns", 1e-6f, t.leap.apexSpeed},
                 {"an apex past the speed limit, never reached", t.leap.gravity,
                  -2.0f * t.speedLimit},
             };
             for (const End& end : ends) {
                 SCOPED_TRACE(end.what);
                 ClubBossTuning r = t;
                 r.leap.gravity = end.gravity;
                 r.leap.apexSpeed = end.apexSpeed;
                 recordcheck::expectOrdered(r, [](const ClubBossTuning& o) { return ordered(o); });
                 clearActors();
                 ClubBoss& boss = *makeBoss(r, dt);
                 boss.x = kRight - 80.0f;
                 boss.y = kTop;
                 // Starts with the jump itself, so that the time measured is the flight, without
                 // the crouch before it.
                 boss.setState(&boss.jumpUp);
                 double flight = 0.0;
                 // The limit is a second over leap.longest, enough for a leap that is not cut
                 // short to fail below and not hang here.
                 while (boss.currentState != &boss.idle && flight < r.leap.longest + 1.0) {
                     step();
                     flight += ctest::kStep;
                 }
                 ASSERT_EQ(boss.currentState, &boss.idle) << "still in the air";
                 EXPECT_LE(flight, r.leap.longest + 2.0 * ctest::kStep);
                 // Cutting the leap short must leave him as a landing does: on the floor line,
                 // between the walls and able to touch the hero. Otherwise the fight could not go
                 // on.
                 EXPECT_FLOAT_EQ(boss.y, kFloor);
                 EXPECT_GE(boss.x, kLeft);
                 EXPECT_LE(boss.x, kRight);
                 EXPECT_TRUE(boss.hittable) << "the fight begins";
             }
             // Zero gravity never turns the leap and negative gravity speeds it upwards, so both
             // are refused and not left to the time limit.
             for (const float gravity : {0.0f, -t.leap.gravity}) {
                 ClubBossTuning r = t;
                 r.leap.gravity = gravity;
                 EXPECT_EQ(
                     recordcheck::refusal(r, [](const ClubBossTuning& o) { return ordered(o); }),
                     "his leap into the fight comes back down")
                     << "gravity " << gravity;
             }
             ClubBossTuning r = t;
             // A limit of zero would hold him still. It is refused under a reason of its own, not
             // the leap's.
             r.speedLimit = 0.0f;
             EXPECT_EQ(recordcheck::refusal(r, [](const ClubBossTuning& o) { return ordered(o); }),
                       "his speeds are held within a limit either way");
             EXPECT_LE(t.leap.longest, 5.0) << "a leap the floor never stops is not a wait";
         }},
        {"BossDJTuning::walkSpeed, BossDJTuning::throwRange: the DJ walks left under the hero",
         [&](ClubBoss& boss) { djWalk(boss, 100.0f); }},
        {"BossDJTuning::walkSpeed, BossDJTuning::throwRange: the DJ walks right under the hero",
         [&](ClubBoss& boss) { djWalk(boss, 400.0f); }},
        {"BossDJTuning::fidgetTime, BossDJTuning::throwStartTime, BossDJTuning::throwingTime, "
         "BossDJTuning::idleTime: the DJ's cycle of throws",
         [&](ClubBoss& boss) {
             BossDJ* dj = boss.dj;
             // With the hero directly under him the walk in between ends almost at once, so the
             // cycle can be timed without the distance playing a part.
             placeHero(dj->x, 400.0f); // right under him, below the map: the boss never starts
             dj->setState(&dj->fidget);
             expectHeld(timeIn(*dj, dt.fidgetTime + 0.5), dt.fidgetTime);
             ASSERT_TRUE(runUntil([&] { return dj->currentState == &dj->throwStart; }, 0.5));
             expectHeld(timeIn(*dj, dt.throwStartTime + 0.5), dt.throwStartTime);
             ASSERT_EQ(dj->currentState, &dj->throwing);
             const std::vector<Crate*> crates = live<Crate>();
             // The crate leaves his hands as the throwing state begins, not at its end, and there
             // is exactly one.
             ASSERT_EQ(crates.size(), 1u);
             EXPECT_FLOAT_EQ(crates[0]->tuning().crateGravity, dt.crateGravity)
                 << "the crate is on the DJ's record";
             expectHeld(timeIn(*dj, dt.throwingTime + 0.5), dt.throwingTime);
             ASSERT_EQ(dj->currentState, &dj->idle);
             expectHeld(timeIn(*dj, dt.idleTime + 0.5), dt.idleTime);
             EXPECT_EQ(dj->currentState, &dj->walk);
         }},
        {"BossDJTuning::crateTossSpeed, BossDJTuning::crateGravity, "
         "BossDJTuning::crateMaxFallSpeed: a crate's fall",
         [&](ClubBoss&) {
             Crate* crate = play->spawn<Crate>(std::uint8_t{0}, kFloor, 200.0f, 100.0f, dt);
             EXPECT_FLOAT_EQ(crate->velocityY, -dt.crateTossSpeed);
             EXPECT_FLOAT_EQ(crate->gravity, dt.crateGravity);
             float top = crate->y;
             // The limit adds the time from the toss to full fall speed and the time for the whole
             // drop at that speed, more than the fall can take, and half a second on top.
             ASSERT_TRUE(runUntil(
                 [&] {
                     top = std::min(top, crate->y);
                     return crate->currentState == &crate->breaking;
                 },
                 (dt.crateTossSpeed + dt.crateMaxFallSpeed) / dt.crateGravity +
                     (kFloor - 100.0f) / dt.crateMaxFallSpeed + 0.5));
             // Speed squared over twice the gravity, 17.9 px on the second record. The tolerance
             // below is for the peak falling between two steps.
             const float rise = dt.crateTossSpeed * dt.crateTossSpeed / (2.0f * dt.crateGravity);
             EXPECT_NEAR(100.0f - top, rise, 0.1f * rise + 0.5f);
             EXPECT_LE(rise, 64.0f);
             // Falling hard, it is held to its fall speed.
             Crate* heavy = play->spawn<Crate>(std::uint8_t{0}, kFloor, 300.0f, 100.0f, dt);
             // The fall from this height may be too short to reach the cap, so gravity is raised:
             // 1e7 over a step of 1e-4 s gives 1000 px/s, which has to be held to the limit.
             heavy->gravity = 1.0e7f;
             step(1e-4);
             EXPECT_FLOAT_EQ(heavy->velocityY, dt.crateMaxFallSpeed);
         }},
        {"BossDJTuning::convulseTime, BossDJTuning::convulseLayerTime, "
         "BossDJTuning::convulseHeight, BossDJTuning::beatenFlashTime: the beaten DJ's jump",
         [&](ClubBoss& boss) {
             BossDJ* dj = boss.dj;
             // The depth from before the jump, to notice when he changes layers during it.
             const int depth = dj->sprite->depth;
             dj->setState(&dj->convulse);
             EXPECT_DOUBLE_EQ(dj->sprite->flashTimer, dt.beatenFlashTime);
             float top = 0.0f;
             double layered = -1.0;
             for (double time = 0.0; time < dt.convulseTime; time += ctest::kStep) {
                 // The state's clock from before the step. The first time the depth differs
                 // afterwards, this is when he changed layers; later steps no longer alter it.
                 const double before = dj->stateTime;
                 step();
                 top = std::min(top, dj->sprite->y);
                 if (layered < 0.0 && dj->sprite->depth != depth)
                     layered = before;
             }
             // He jumps by his sprite's offset, and up is negative, so the height is the lowest
             // value with its sign turned.
             EXPECT_NEAR(-top, dt.convulseHeight, 0.02 * dt.convulseHeight);
             expectHeld(layered, dt.convulseLayerTime);
             EXPECT_NEAR(dj->sprite->y, 0.0f, 0.1f * static_cast<float>(dt.convulseHeight))
                 << "down again after convulseTime";
         }},
    };
    std::vector<std::string> labels;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        labels.push_back(row.members);
        // A row starts with an empty arena and a new boss on the records under test, so that
        // bottles, crates or a beaten boss from the row before cannot count in it.
        clearActors();
        row.check(*fightingBoss(300.0f, t, dt));
    }
    // Both records' members in one list, to be looked up in the labels of the rows that ran. A
    // member that no row names fails here, so a new one needs a row as well as an entry in the
    // list.
    std::vector<recordcheck::MemberValue> named = members(t);
    const std::vector<recordcheck::MemberValue> dj = members(dt);
    named.insert(named.end(), dj.begin(), dj.end());
    recordcheck::expectRowsName(named, labels);
}

INSTANTIATE_TEST_SUITE_P(ShippedAndDistinct, ClubBossMoves, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // The parameter is whether the second records are used: false runs
                             // the table on the shipped pair, true on the other.
                             return info.param ? "DistinctRecords" : "ShippedRecords";
                         });

} // namespace
