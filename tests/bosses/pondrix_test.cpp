#include "bosses/pondrix.h"

#include "bosses/boss_kit.h"
#include "bosses/meteor_chunk.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using arena::kFloor;
constexpr float Pi = std::numbers::pi_v<float>;

// Arena from x 64 to 576 (centre 320), top 16, floor line 208: the head rests at (320, 64).
class PondrixTest : public arena::BossArenaTest {
protected:
    Pondrix* makeBoss() { return spawnFromMap<Pondrix>("Pondrix", 64, 16, 512, 192); }

    HurtResult hit(Pondrix& boss) { return boss.hurt(boss.head, box(), 2, 0.0f, 0.0f); }
    void hitTimes(Pondrix& boss, int count) {
        for (int i = 0; i < count; ++i) {
            boss.hurtTimer = 0.0;
            hit(boss);
        }
    }

    // A boss past its intro, ready to attack, the hero at hx on the floor.
    Pondrix* armed(float hx) {
        makeHero(hx, kFloor);
        Pondrix* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState, &boss->intro);
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->ready; }, 13.0));
        return boss;
    }
};

TEST_F(PondrixTest, FactoryBuildsAnUnhittableHeadWithTwoParkedFists) {
    Pondrix* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->x, 320.0f);
    EXPECT_FLOAT_EQ(boss->y, kFloor - boss->tuning().bodyHeight);
    EXPECT_EQ(boss->currentState, &boss->waitForHero);
    EXPECT_EQ(boss->hitPoints, 24);
    EXPECT_EQ(boss->head->animation, nullptr); // nothing drawn before the intro
    ASSERT_NE(boss->leftHand, nullptr);
    ASSERT_NE(boss->rightHand, nullptr);
    EXPECT_FALSE(boss->leftHand->active);
    EXPECT_EQ(boss->leftHand->facing, Facing::Left);
    EXPECT_EQ(boss->rightHand->facing, Facing::Right);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
}

TEST_F(PondrixTest, StartsOnlyWhenTheHeroIsStrictlyInside) {
    struct Case {
        float hx, hy;
        bool starts;
    } cases[] = {
        {64.0f, kFloor, false}, {65.0f, kFloor, true},  {576.0f, kFloor, false},
        {300.0f, 16.0f, false}, {300.0f, kFloor, true}, {300.0f, kFloor + 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        clearActors();
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        Pondrix* boss = makeBoss();
        step();
        EXPECT_EQ(boss->currentState == &boss->intro, c.starts);
    }
}

TEST_F(PondrixTest, IntroSpawnsTheHeadAndHitsCountAfterArming) {
    makeHero(300.0f, kFloor);
    Pondrix* boss = makeBoss();
    step();
    run(10.1);
    EXPECT_EQ(boss->currentState, &boss->arm);
    EXPECT_EQ(boss->head->name, "Pondrix/Head/Normal/Spawn");
    EXPECT_FLOAT_EQ(boss->head->x, 320.0f);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->ready; }, 2.5));
    EXPECT_TRUE(boss->hittable);
    // Only the head counts.
    EXPECT_EQ(boss->hurt(boss->leftHand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored); // the hurt timer runs
    EXPECT_EQ(boss->hitPoints, 23);
}

TEST_F(PondrixTest, AttackChoiceByPhase) {
    Pondrix* boss = makeBoss();
    struct Case {
        int hitPoints;
        int counterBefore;
        const State* expected;
    } cases[] = {
        {24, 0, &boss->chasePause},  {24, 2, &boss->sweep},       {19, 1, &boss->chasePause},
        {18, 2, &boss->fistsSummon}, {16, 0, &boss->fistsSummon}, {15, 0, &boss->ringVolley},
        {12, 1, &boss->handSweep},   {10, 2, &boss->sweep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hitPoints << " " << c.counterBefore);
        boss->hitPoints = c.hitPoints;
        boss->attackCounter = c.counterBefore;
        EXPECT_EQ(boss->chooseNextAttack(), c.expected);
        EXPECT_EQ(boss->attackCounter, c.counterBefore + 1);
    }
}

TEST_F(PondrixTest, BrokenPhaseDrawsFromAShuffledBagAndSweepsWhenItRunsOut) {
    Pondrix* boss = makeBoss();
    boss->hitPoints = 9;
    boss->randomSeed = 12345u;
    // The shuffle the bag must show for this seed.
    std::vector<const State*> expected = {&boss->handSweep, &boss->handSweep, &boss->handSweep,
                                          &boss->rowVolley, &boss->rowVolley, &boss->chasePause,
                                          &boss->ringVolley};
    std::uint32_t seed = 12345u;
    for (std::uint32_t i = 6; i >= 1; --i)
        std::swap(expected[i], expected[bosskit::nextRandom(seed) % (i + 1)]);

    boss->attackCounter = 0; // a fresh phase: the refilled bag is drawn from at once
    std::vector<const State*> drawn;
    for (int i = 0; i < 7; ++i)
        drawn.push_back(boss->chooseNextAttack());
    EXPECT_EQ(drawn, std::vector<const State*>(expected.rbegin(), expected.rend()));
    EXPECT_TRUE(boss->attackBag.empty());
    EXPECT_EQ(boss->chooseNextAttack(), &boss->sweep); // empty again: one sweep, then a new bag
    EXPECT_EQ(boss->attackBag.size(), 7u);
    auto counts = [&](const State* s) {
        return std::count(boss->attackBag.begin(), boss->attackBag.end(), s);
    };
    EXPECT_EQ(counts(&boss->handSweep), 3);
    EXPECT_EQ(counts(&boss->rowVolley), 2);
}

TEST_F(PondrixTest, EveryThirdHitHidesTheHeadAndPicksTheNextPhasesAttack) {
    Pondrix* boss = armed(300.0f);
    hitTimes(*boss, 3); // 21
    EXPECT_EQ(boss->currentState, &boss->hide);
    EXPECT_EQ(boss->stateAfterShow, &boss->chasePause);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->chasePause; }, 5.0));
    EXPECT_FLOAT_EQ(boss->head->x, 320.0f);

    hitTimes(*boss, 3); // 18
    EXPECT_EQ(boss->stateAfterShow, &boss->fistsSummon);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fistsWait; }, 6.0));
    EXPECT_TRUE(boss->leftHand->active);
    EXPECT_EQ(boss->leftHand->hitPoints, 6);
    EXPECT_EQ(boss->leftHand->currentState, &boss->leftHand->hover);

    hitTimes(*boss, 3); // 15: the fists explode
    EXPECT_EQ(boss->leftHand->currentState, &boss->leftHand->explode);
    EXPECT_EQ(boss->stateAfterShow, &boss->ringVolley);
    hitTimes(*boss, 6); // 12 hides; 9 comes while still hidden: broken, the hide runs on
    EXPECT_EQ(boss->currentState, &boss->hide);
    EXPECT_EQ(boss->head->name, "Pondrix/Head/Broken/Idle");
    EXPECT_EQ(boss->attackBag.size(), 6u);
    hitTimes(*boss, 1); // 8: no more hiding
    EXPECT_EQ(boss->hitPoints, 8);
}

// The head's sweep: a short shake in place, then a swing on a circle of 48 px below its rest
// point, round to both sides and down to the bottom, for ten seconds; the first half of each
// hurt flash holds the swing still.
TEST_F(PondrixTest, SweepShakesThenSwingsTheHeadRoundACircleForTenSeconds) {
    Pondrix* boss = armed(300.0f);
    boss->setState(&boss->sweep);
    const float reach = boss->tuning().sweepReach;
    const float cx = boss->x;
    const float cy = boss->y + reach;
    int steps = 0;
    float left = 0.0f, right = 0.0f, lowest = -1e9f;
    bool shook = false;
    while (boss->currentState == &boss->sweep && steps < 1200) {
        step();
        ++steps;
        if (boss->sweepTime < 0.0) {
            EXPECT_LE(std::fabs(boss->head->x - boss->x), 1.0f);
            shook = shook || boss->head->x != boss->x;
        } else if (boss->currentState == &boss->sweep) {
            EXPECT_NEAR(std::hypot(boss->head->x - cx, boss->head->y - cy), reach, 0.01f);
            left = std::min(left, boss->head->x - cx);
            right = std::max(right, boss->head->x - cx);
            lowest = std::max(lowest, boss->head->y - cy);
        }
    }
    EXPECT_TRUE(shook);
    // Its length and the shake before it, at the sweep's rate.
    EXPECT_NEAR(steps * arena::kStep,
                (boss->tuning().sweepLength + boss->tuning().sweepShakeTime) /
                    boss->tuning().sweepRate,
                0.05);
    EXPECT_NE(boss->currentState, &boss->sweep);
    EXPECT_NEAR(left, -reach, 1.0f);
    EXPECT_NEAR(right, reach, 1.0f);
    EXPECT_NEAR(lowest, reach, 1.0f);

    // Hurt mid-sweep: no progress while the flash is in its first half, then on again.
    boss->setState(&boss->sweep);
    run(1.0);
    boss->hurtDuration = boss->tuning().hurtTime;
    boss->hurtTimer = boss->tuning().hurtTime;
    const double held = boss->sweepTime;
    run(0.1);
    EXPECT_DOUBLE_EQ(boss->sweepTime, held);
    run(0.2);
    EXPECT_GT(boss->sweepTime, held);
}

// Each hand sweep sends the other fist, the right one first; the boss waits 2.5 s before its
// next attack.
TEST_F(PondrixTest, HandSweepsAlternateTheFistsAndLastTwoAndAHalfSeconds) {
    struct Case {
        int countBefore;
        bool rightHand;
    } cases[] = {{0, true}, {1, false}, {2, true}, {255, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countBefore);
        clearActors();
        Pondrix* boss = armed(300.0f);
        boss->hitPoints = 12;
        boss->handSweepCount = static_cast<std::uint8_t>(c.countBefore);
        boss->setState(&boss->handSweep);
        PondrixHand* sent = c.rightHand ? boss->rightHand : boss->leftHand;
        PondrixHand* kept = c.rightHand ? boss->leftHand : boss->rightHand;
        EXPECT_EQ(sent->currentState, &sent->sweepEnter);
        EXPECT_NE(kept->currentState, &kept->sweepEnter);
        EXPECT_EQ(boss->handSweepCount, static_cast<std::uint8_t>(c.countBefore + 1));
        boss->attackCounter = 0; // the next choice of this phase is the ring volley
        run(2.45);
        EXPECT_EQ(boss->currentState, &boss->handSweep);
        ASSERT_TRUE(runUntil([&] { return boss->currentState != &boss->handSweep; }, 0.1));
        EXPECT_EQ(boss->currentState, &boss->ringVolley);
    }
}

// A fist sent on a sweep appears high at its own side, crosses the arena in 3 s dropping a
// meteor chunk about every 0.1 s, dipping 16 px at mid-way, and leaves at the far side.
TEST_F(PondrixTest, FistSweepsAcrossTheArenaDroppingChunksAndLeaves) {
    for (bool leftHand : {true, false}) {
        SCOPED_TRACE(leftHand ? "left fist" : "right fist");
        clearActors();
        Pondrix* boss = armed(300.0f);
        PondrixHand* hand = leftHand ? boss->leftHand : boss->rightHand;
        const float from = leftHand ? 72.0f : 568.0f; // 8 px inside the arena's walls
        const float to = leftHand ? 568.0f : 72.0f;
        const float high = 208.0f - hand->tuning().bodyHeight;
        hand->setState(&hand->sweepEnter);
        EXPECT_TRUE(hand->active);
        EXPECT_FLOAT_EQ(hand->x, from);
        EXPECT_FLOAT_EQ(hand->y, high);
        EXPECT_NE(hand->fist->name.find("Spawn"), std::string::npos);
        ASSERT_TRUE(runUntil([&] { return hand->currentState == &hand->sweepAcross; }, 1.2));

        std::set<float> chunkXs;
        float deepest = 0.0f;
        float previousX = hand->x;
        int steps = 0;
        while (hand->currentState == &hand->sweepAcross && steps < 400) {
            step();
            ++steps;
            for (MeteorChunk* chunk : live<MeteorChunk>())
                chunkXs.insert(chunk->x);
            deepest = std::max(deepest, hand->y - high);
            // Always toward the far side.
            EXPECT_GE((hand->x - previousX) * (to - from), 0.0f);
            previousX = hand->x;
        }
        EXPECT_NEAR(steps * arena::kStep, hand->tuning().sweepAcrossTime, 0.05);
        EXPECT_EQ(hand->currentState, &hand->sweepExit);
        EXPECT_FLOAT_EQ(hand->x, to);
        EXPECT_FLOAT_EQ(hand->y, high);
        EXPECT_NEAR(deepest, hand->tuning().sweepDip, 0.5f);
        // One chunk about every 0.1 s (the step that uses the interval up, or the one after).
        EXPECT_GE(chunkXs.size(), 25u);
        EXPECT_LE(chunkXs.size(), 31u);
        EXPECT_NE(hand->fist->name.find("Despawn"), std::string::npos);
        ASSERT_TRUE(runUntil([&] { return !hand->active; }, 2.1));
    }
}

TEST_F(PondrixTest, FistSmashesOnlyWithinSixteenPixelsAndThrowsDebris) {
    Pondrix* boss = armed(300.0f);
    play->player->x = 0.0f;
    PondrixHand* hand = boss->leftHand;
    hand->spawnAt(128.0f, 144.0f);
    hand->startHover();
    play->player->x = hand->hoverX(1.0 / 60.0) + 16.0f; // exactly 16 px away on the first step
    step();
    EXPECT_EQ(hand->currentState, &hand->hover);
    play->player->x = hand->x + 10.0f;
    step();
    ASSERT_EQ(hand->currentState, &hand->smash);
    const float startY = hand->y;
    run(0.25);
    EXPECT_NEAR(hand->y, startY, 1.0f); // holds before the fall
    EXPECT_TRUE(live<MeteorChunk>().empty());
    ASSERT_TRUE(runUntil([&] { return hand->currentState == &hand->smashRecover; }, 1.0));
    EXPECT_FLOAT_EQ(hand->y, kFloor);
    EXPECT_EQ(live<MeteorChunk>().size(), 4u);

    // Six hits: the last explodes it, with a long hurt timer.
    for (int i = 0; i < 5; ++i) {
        hand->hurtTimer = 0.0;
        EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Hurt);
    }
    hand->hurtTimer = 0.0;
    EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Killed);
    EXPECT_DOUBLE_EQ(hand->hurtTimer, 1.0);
    EXPECT_EQ(hand->currentState, &hand->explode);
    hand->hurtTimer = 0.0;
    EXPECT_EQ(hand->hurt(hand->fist, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return !hand->active; }, 1.0));
    EXPECT_FALSE(hand->hittable);
}

TEST_F(PondrixTest, FlamesWindUpBackwardsThenFlyAndLeaveBeyondTheWideView) {
    FlameBullet* flame = play->spawn<FlameBullet>(320.0f, 100.0f, 0.0f, false, 0.0, 1.0);
    step(); // delay 0: lights at once
    EXPECT_EQ(flame->currentState, &flame->windUp);
    EXPECT_EQ(flame->sprite->name, "Flame/Ignite");
    run(0.5);
    EXPECT_LT(flame->x, 320.0f);
    EXPECT_FLOAT_EQ(flame->vx, -flame->tuning().flameWindUpSpeed);
    ASSERT_TRUE(runUntil([&] { return flame->currentState == &flame->flying; }, 1.0));
    EXPECT_FLOAT_EQ(flame->vx, flame->tuning().flameSpeed);
    EXPECT_EQ(flame->sprite->name, "Bullets/Boss");
    ASSERT_TRUE(runUntil([&] { return !inScene(flame); }, 2.0));

    makeHero(200.0f, kFloor);
    ChaseFlameBullet* chase = play->spawn<ChaseFlameBullet>(200.0f, 50.0f, 0.0, 0.5);
    ASSERT_TRUE(runUntil([&] { return chase->currentState == &chase->flying; }, 1.0));
    EXPECT_NEAR(chase->vx, 0.0f, 1e-3f);
    // Straight down at the hero below.
    EXPECT_NEAR(chase->vy, chase->tuning().flameSpeed, 1e-3f);
}

TEST_F(PondrixTest, VolleysPlaceTheirFlames) {
    Pondrix* boss = armed(320.0f);
    boss->setState(&boss->ringVolley);
    auto ring = live<FlameBullet>();
    ASSERT_EQ(ring.size(), 24u);
    const float a0 = std::atan2(64.0f - kFloor, 0.0f);
    EXPECT_NEAR(ring[0]->angle, a0, 1e-5f);
    EXPECT_NEAR(std::remainder(ring[12]->angle - a0 - Pi, 2.0f * Pi), 0.0f, 1e-5f); // at the hero
    EXPECT_NEAR(ring[1]->angle, a0 + Pi / 8.0f, 1e-5f);
    EXPECT_DOUBLE_EQ(ring[2]->delay, 2.0);
    EXPECT_TRUE(ring[0]->playSounds);
    EXPECT_FALSE(ring[3]->playSounds);

    clearActors();
    boss = armed(320.0f);
    const std::uint32_t r = boss->randomSeed & 1u;
    boss->setState(&boss->rowVolley);
    auto rows = live<FlameBullet>();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_FLOAT_EQ(rows[0]->x, r == 0 ? 80.0f : 560.0f);
    EXPECT_FLOAT_EQ(rows[0]->y, kFloor - 16.0f);
    EXPECT_FLOAT_EQ(rows[5]->y, kFloor - 176.0f);
    EXPECT_NEAR(rows[5]->delay, boss->tuning().flameRowsSpread, 1e-9);

    clearActors();
    boss = armed(320.0f);
    boss->setState(&boss->chasePause);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->chaseVolley; }, 1.0));
    auto chase = live<ChaseFlameBullet>();
    ASSERT_EQ(chase.size(), 4u);
    std::vector<std::pair<float, float>> points;
    for (const ChaseFlameBullet* c : chase)
        points.emplace_back(c->x, c->y);
    std::sort(points.begin(), points.end());
    const std::vector<std::pair<float, float>> fixed = {
        {128.0f, 80.0f}, {192.0f, 64.0f}, {448.0f, 64.0f}, {512.0f, 80.0f}};
    EXPECT_EQ(points, fixed);
}

TEST_F(PondrixTest, DeathSequenceClearsFlamesStoresTheTimeAndDrawsTheCurtain) {
    Pondrix* boss = armed(300.0f);
    addLayer("Inferno", false);
    play->speedrunRunning = true;
    play->speedrunTime = 77.0;
    play->spawn<FlameBullet>(300.0f, 100.0f, 0.0f, false, 5.0, 1.0);
    boss->hitPoints = 1;
    EXPECT_EQ(hit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->currentState, &boss->deathShake);
    EXPECT_FALSE(boss->hittable);
    EXPECT_FALSE(play->hudVisible);
    EXPECT_DOUBLE_EQ(play->hitStopTime, 0.1);
    EXPECT_TRUE(live<FlameBullet>().empty());
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->deathBlasts; }, 2.0));
    EXPECT_TRUE(boss->infernoOn);
    EXPECT_TRUE(map().findLayer("Inferno")->visible);
    EXPECT_DOUBLE_EQ(game->runState->stageTimes[6], 77.0);
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_TRUE(play->player->inState(Player::Kneel));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->deathSink; }, 3.0));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->curtain; }, 7.0));
    EXPECT_TRUE(play->player->inState(Player::Collapsing));
    EXPECT_FALSE(play->endingFade);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->gone; }, 3.5));
    EXPECT_TRUE(play->endingFade);
}

} // namespace

namespace {

TEST_F(PondrixTest, EveryAnimationTheFightPlaysIsInTheAtlas) {
    std::vector<std::string> paths = {"Flame/Ignite", "Bullets/Boss", "Particles/Meteor",
                                      "Particles/Explosions/Flash", "Particles/Explosions/Medium"};
    for (const char* look : {"Normal", "Broken"})
        for (const char* name : {"Spawn", "Hide", "Show", "Closed", "Angry", "Idle", "Idle2"})
            paths.push_back(std::string("Pondrix/Head/") + look + "/" + name);
    for (const char* side : {"Left", "Right"})
        for (const char* name : {"Spawn", "IdleToFist", "FistToIdle", "Despawn"})
            paths.push_back(std::string("Pondrix/Hand/") + side + "/" + name);
    for (const std::string& path : paths)
        EXPECT_NE(atlas->getAnimation(path), nullptr) << path;
    // Hide and Show hand over to a follow-up, which ends those states early.
    for (const char* path : {"Pondrix/Head/Normal/Hide", "Pondrix/Head/Broken/Show"}) {
        const qel::Atlas::Animation* animation = atlas->getAnimation(path);
        ASSERT_NE(animation, nullptr);
        EXPECT_FALSE(animation->next.empty()) << path;
    }
}

} // namespace
