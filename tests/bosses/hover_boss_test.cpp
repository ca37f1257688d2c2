#include "bosses/hover_boss.h"

#include "engine/easing.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using arena::kFloor;

// Arena from x 64 to 576 (centre 320), top 16, floor line 208 (centre y 112).
constexpr float kLeftWall = 64.0f;
constexpr float kRightWall = 576.0f;
// Waits for a state are bounded by the times that lead to it and this much more.
constexpr double kSlack = 0.3;

class HoverBossTest : public arena::BossArenaTest {
protected:
    HoverBoss* makeBoss() { return spawnFromMap<HoverBoss>("HoverBoss", 64, 16, 512, 192); }

    // The boss hovering after the intro, the hero at hx on the floor.
    HoverBoss* hovering(float hx) {
        placeHero(hx);
        HoverBoss* boss = makeBoss();
        const HoverBossTuning& tn = boss->tuning();
        EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->hover; },
                             tn.introIdleTime + tn.introStandTime + tn.introSpinUpTime +
                                 tn.introRiseTime + 1.0));
        return boss;
    }

    // The hero (made once) standing at hx on the floor.
    void placeHero(float hx) {
        Player* hero = play->player ? play->player : makeHero(hx, kFloor);
        hero->x = hx;
        hero->y = kFloor;
    }

    HurtResult hit(HoverBoss& boss) { return boss.hurt(boss.sprite, box(), 2, boss.x, boss.y); }
    // A hit that counts: the hurt timer is cleared first.
    HurtResult freshHit(HoverBoss& boss) {
        boss.hurtTimer = 0.0;
        return hit(boss);
    }
    // The boss standing on the floor in the fanless phase with the given hit points.
    HoverBoss* fanless(float hx, float bx, int hitPoints) {
        placeHero(hx);
        HoverBoss* boss = makeBoss();
        boss->x = bx;
        boss->y = kFloor;
        boss->hitPoints = hitPoints;
        boss->hittable = true;
        return boss;
    }
    bool heroIn(int id) { return play->player->currentState == play->player->state(id); }
};

TEST_F(HoverBossTest, FactoryBuildsHimWaitingUnhittableAtTheRightOfTheFloor) {
    HoverBoss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->currentState, &boss->waiting);
    EXPECT_FALSE(boss->hittable);
    EXPECT_FALSE(boss->deactivateOffscreen);
    EXPECT_FLOAT_EQ(boss->spawnX, kRightWall - boss->tuning().sideGap);
    EXPECT_FLOAT_EQ(boss->spawnY, kFloor);
    EXPECT_EQ(boss->hitPoints, boss->tuning().hitPoints);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_TRUE(play->switchOn[0]); // FirstSwitchWall is solid during the intro
    EXPECT_EQ(boss->sprite->depth, 40);
}

TEST_F(HoverBossTest, LocksTheArenaOnlyWhenTheHeroIsInside) {
    struct Case {
        float hx, hy;
        bool locks;
    } cases[] = {
        {64.0f, kFloor, false},         {65.0f, kFloor, true},  {575.0f, kFloor, true},
        {576.0f, kFloor, false},        {300.0f, 64.0f, false}, {300.0f, 65.0f, true},
        {300.0f, kFloor + 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        clearActors();
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        HoverBoss* boss = makeBoss();
        step();
        EXPECT_EQ(play->arenaLocked, c.locks);
        EXPECT_EQ(boss->currentState == &boss->introIdle, c.locks);
        EXPECT_EQ(heroIn(Player::Locked), c.locks);
    }
}

TEST_F(HoverBossTest, IntroRisesToTheCentreThenReleasesTheHeroAndHovers) {
    makeHero(300.0f, kFloor);
    HoverBoss* boss = makeBoss();
    step();
    EXPECT_EQ(play->player->facing, Facing::Right);
    EXPECT_EQ(boss->sprite->name, "HoverBoss/Left/StandIdle");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->introSpinUp; }, 2.5));
    EXPECT_EQ(boss->sprite->name, "HoverBoss/Left/StandToHover");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->introRise; }, 1.5));
    EXPECT_FALSE(boss->hittable);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->hover; }, 1.5));
    EXPECT_TRUE(boss->hittable);
    EXPECT_FALSE(play->switchOn[0]);
    EXPECT_TRUE(heroIn(Player::Idle));
    // The rise eased most of the way to the centre (its curve runs on past the state's end).
    const HoverBossTuning& tn = boss->tuning();
    const double p = tn.introRiseTime - tn.introRiseDelay;
    EXPECT_NEAR(boss->x,
                320.0f + (kRightWall - tn.sideGap - 320.0f) * (1.0 - qel::ease::inOutQuad(p)),
                2.0f);
    EXPECT_NEAR(boss->y, kFloor + (112.0f + tn.introRiseDepth - kFloor) * qel::ease::backOut(p),
                3.0f);
}

TEST_F(HoverBossTest, HoverSweepsAroundTheCentreAndDropsFansOfBullets) {
    HoverBoss* boss = hovering(100.0f);
    const HoverBossTuning& tn = boss->tuning();
    // The first fan leaves after firstSprayTime, 48 px above him, upward.
    ASSERT_TRUE(runUntil([&] { return !live<Bullet>().empty(); }, tn.firstSprayTime + 0.1));
    const std::vector<Bullet*> fan = live<Bullet>();
    ASSERT_EQ(fan.size(), static_cast<std::size_t>(tn.sprayShots));
    for (const Bullet* bullet : fan) {
        EXPECT_EQ(bullet->kind, Bullet::Large);
        EXPECT_FLOAT_EQ(bullet->gravity, boss->tuning().ballGravity);
        EXPECT_FLOAT_EQ(bullet->maxFallSpeed, boss->tuning().sprayMaxFall);
        // Its speed, give or take one gravity step.
        EXPECT_NEAR(std::hypot(bullet->vx, bullet->vy), boss->tuning().spraySpeed, 6.0f);
        EXPECT_LT(bullet->vy, 0.0f);
    }
    EXPECT_LT(fan[0]->vx, 0.0f);     // from -120 degrees ...
    EXPECT_GT(fan.back()->vx, 0.0f); // ... toward -60 degrees
    float minX = 1e9f, maxX = -1e9f;
    std::set<const Bullet*> bullets;
    for (int i = 0; i < 60 * 5; ++i) {
        step();
        minX = std::min(minX, boss->x);
        maxX = std::max(maxX, boss->x);
        for (const Bullet* bullet : live<Bullet>())
            bullets.insert(bullet);
    }
    const auto swing = static_cast<float>(tn.hoverSwing);
    EXPECT_NEAR(minX, 320.0f - swing, 0.01f * swing);
    EXPECT_NEAR(maxX, 320.0f + swing, 0.01f * swing);
    EXPECT_GE(bullets.size(), 2u * fan.size()); // more fans followed
    // Sinks by hoverSink px once the sweep has gone on long enough.
    run(tn.hoverSinkFrom + tn.hoverSinkTime - 5.0);
    EXPECT_NEAR(boss->y, 112.0 + tn.hoverDepth + tn.hoverSink, 1.0);
}

// Hero bullets do not ask whether an actor is hittable, so the boss must refuse them himself
// before the intro releases him, whatever his hit points and state.
TEST_F(HoverBossTest, HitsBeforeHeIsHittableChangeNothing) {
    struct Case {
        int hitPoints;
        bool inHover;
        int kind;
    } cases[] = {{16, false, 2}, {16, true, 4}, {10, true, 3},
                 {10, true, 4},  {5, false, 4}, {1, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hitPoints << " hp, kind " << c.kind);
        clearActors();
        placeHero(100.0f);
        HoverBoss* boss = makeBoss();
        ASSERT_FALSE(boss->hittable);
        boss->hitPoints = c.hitPoints;
        if (c.inHover)
            boss->setState(&boss->hover);
        State* before = boss->currentState;
        EXPECT_EQ(boss->hurt(boss->sprite, box(), c.kind, boss->x, boss->y), HurtResult::Ignored);
        EXPECT_EQ(boss->hitPoints, c.hitPoints);
        EXPECT_EQ(boss->currentState, before);
        EXPECT_DOUBLE_EQ(boss->hurtTimer, 0.0);
        EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, 0.0);
        // Once released the same blow lands.
        boss->hittable = true;
        EXPECT_NE(boss->hurt(boss->sprite, box(), c.kind, boss->x, boss->y), HurtResult::Ignored);
    }
}

TEST_F(HoverBossTest, HitsAboveTheFanBreakCostAPointButOnlyAHitInHoverBlowsHimDown) {
    HoverBoss* boss = hovering(100.0f);
    const int full = boss->tuning().hitPoints;
    EXPECT_EQ(freshHit(*boss), HurtResult::Hurt);
    EXPECT_EQ(boss->hitPoints, full - 1);
    EXPECT_EQ(boss->currentState, &boss->blown);
    EXPECT_DOUBLE_EQ(boss->hurtTimer, bosskit::kitTuning.woundShieldTime);
    EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, bosskit::kitTuning.woundFlashTime);
    // A second hit while the timer runs is ignored.
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->hitPoints, full - 1);
    // Outside Hover a fresh hit still costs a point but does not change the state.
    EXPECT_EQ(freshHit(*boss), HurtResult::Hurt);
    EXPECT_EQ(boss->hitPoints, full - 2);
    EXPECT_EQ(boss->currentState, &boss->blown);
}

TEST_F(HoverBossTest, AtTheFanBreakOnlyAHitInHoverBreaksTheFan) {
    HoverBoss* boss = hovering(100.0f);
    const int breakAt = boss->tuning().fanBreakAt;
    SCOPED_TRACE("fanBreakAt");
    boss->hitPoints = breakAt;
    boss->setState(&boss->zoom);
    EXPECT_EQ(freshHit(*boss), HurtResult::Hurt); // a reaction without loss
    EXPECT_EQ(boss->hitPoints, breakAt);
    EXPECT_EQ(boss->currentState, &boss->zoom);
    boss->setState(&boss->hover);
    EXPECT_EQ(freshHit(*boss), HurtResult::Hurt);
    EXPECT_EQ(boss->hitPoints, breakAt - 1);
    EXPECT_EQ(boss->currentState, &boss->fanBreak);
    const HoverBossTuning& tn = boss->tuning();
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessStand; },
                         tn.fanBreakTime + kSlack));
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_TRUE(boss->x == kLeftWall + tn.sideGap || boss->x == kRightWall - tn.sideGap);
    EXPECT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessChoose; },
                         tn.fanlessStandTime + kSlack));
    EXPECT_EQ(boss->attackCounter, 0);
}

TEST_F(HoverBossTest, BlownCycleZoomsCallsSixBeamsAndDescendsBackToHover) {
    HoverBoss* boss = hovering(100.0f);
    boss->x = 400.0f; // right of the centre: blown to the left wall
    freshHit(*boss);
    ASSERT_EQ(boss->currentState, &boss->blown);
    EXPECT_EQ(boss->facing, Facing::Right);
    const HoverBossTuning& tn = boss->tuning();
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->kneeling; }, tn.farJumpTime + kSlack));
    EXPECT_FLOAT_EQ(boss->x, kLeftWall + tn.sideGap);
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->sprite->name, "HoverBoss/Right/Kneel");
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->zoom; },
                         tn.kneelingTime + tn.risingTime + kSlack));
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->beamRain; }, tn.zoomTime + kSlack));
    // zoomDistance across the room from zoomStart in
    EXPECT_NEAR(boss->x, kLeftWall + static_cast<float>(tn.zoomStart + tn.zoomDistance), 1.0f);
    const std::vector<ZapBeam*> beams = live<ZapBeam>();
    ASSERT_EQ(beams.size(), static_cast<std::size_t>(tn.rainBeams));
    // The rain draws its beams from six spots in from each wall.
    std::set<float> allowed;
    for (int k = 0; k < 6; ++k) {
        allowed.insert(kLeftWall + 16.0f * static_cast<float>(k + 3) + 8.0f);
        allowed.insert(kRightWall - 16.0f * static_cast<float>(k + 4) + 8.0f);
    }
    std::set<float> xs;
    for (std::size_t k = 0; k < beams.size(); ++k) {
        EXPECT_TRUE(allowed.count(beams[k]->x)) << beams[k]->x;
        xs.insert(beams[k]->x);
        EXPECT_FLOAT_EQ(beams[k]->y, kFloor);
        EXPECT_DOUBLE_EQ(beams[k]->delay, boss->tuning().rainBeamStep * static_cast<double>(k));
        EXPECT_DOUBLE_EQ(beams[k]->lockTime, boss->tuning().rainBeamLockTime);
        EXPECT_DOUBLE_EQ(beams[k]->blastTime, boss->tuning().rainBeamBlastTime);
    }
    EXPECT_EQ(xs.size(), beams.size());
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->descend; }, tn.beamRainTime + kSlack));
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->hover; }, tn.descendTime + kSlack));
    EXPECT_FLOAT_EQ(boss->x, 320.0f + static_cast<float>(boss->tuning().hoverSwing) *
                                          std::sin(static_cast<float>(boss->hoverPhase)));
}

TEST_F(HoverBossTest, TheSameSeedGivesTheSameBeamRain) {
    auto rain = [&] {
        clearActors();
        HoverBoss* boss = hovering(100.0f);
        freshHit(*boss);
        const HoverBossTuning& tn = boss->tuning();
        EXPECT_TRUE(
            runUntil([&] { return boss->currentState == &boss->beamRain; },
                     tn.farJumpTime + tn.kneelingTime + tn.risingTime + tn.zoomTime + kSlack));
        std::vector<float> xs;
        for (const ZapBeam* beam : live<ZapBeam>())
            xs.push_back(beam->x);
        return xs;
    };
    const std::vector<float> first = rain();
    EXPECT_EQ(first.size(), static_cast<std::size_t>(HoverBossTuning{}.rainBeams));
    EXPECT_EQ(rain(), first);
}

TEST_F(HoverBossTest, JumpArcPassesTheApexAndLandsOnTheTarget) {
    struct Case {
        float startY, targetY, apexY;
    } cases[] = {{208.0f, 208.0f, 144.0f}, {150.0f, 208.0f, 134.0f}, {208.0f, 256.0f, 192.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startY << " -> " << c.targetY);
        clearActors();
        HoverBoss* boss = makeBoss();
        boss->x = 100.0f;
        boss->y = c.startY;
        boss->startJump(300.0f, c.targetY, c.apexY, 1.0);
        EXPECT_EQ(boss->sprite->depth, 10);
        float highest = 1e9f;
        int landings = 0;
        for (int i = 0; i < 80; ++i) {
            if (boss->stepJump(false, 1.0 / 60.0))
                ++landings;
            highest = std::min(highest, boss->y);
            ASSERT_FALSE(std::isnan(boss->y));
        }
        EXPECT_EQ(landings, 1);
        EXPECT_TRUE(boss->jump.apexReached);
        EXPECT_NEAR(highest, c.apexY, 0.5f);
        EXPECT_FLOAT_EQ(boss->x, 300.0f);
        EXPECT_FLOAT_EQ(boss->y, c.targetY);
        EXPECT_EQ(boss->sprite->depth, 50);
    }
}

TEST_F(HoverBossTest, ShotChoiceFollowsTheHalvesOfBossAndHero) {
    struct Case {
        float bossX, heroX;
        bool sameHalf;
    } cases[] = {{144.0f, 200.0f, true},
                 {496.0f, 400.0f, true},
                 {144.0f, 400.0f, false},
                 {496.0f, 200.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bossX << " / " << c.heroX);
        clearActors();
        HoverBoss* boss = fanless(c.heroX, c.bossX, 9);
        std::set<const State*> seen;
        for (int i = 0; i < 12; ++i) {
            boss->setState(&boss->fanlessChoose);
            boss->attackCounter = 0;
            run(boss->tuning().fanlessChooseTime + 0.05);
            seen.insert(boss->currentState);
        }
        if (c.sameHalf)
            EXPECT_EQ(seen, (std::set<const State*>{&boss->shotMid, &boss->shotDown}));
        else
            EXPECT_EQ(seen, (std::set<const State*>{&boss->shotUp, &boss->shotMid}));
    }
}

TEST_F(HoverBossTest, ShotsFireTheirBulletsAndBursts) {
    HoverBoss* boss = fanless(200.0f, 496.0f, 9);
    boss->facing = Facing::Left;
    const HoverBossTuning& tn = boss->tuning();
    boss->setState(&boss->shotMid);
    run(tn.shotReadyTime + 0.05);
    std::vector<Bullet*> bullets = live<Bullet>();
    ASSERT_EQ(bullets.size(), 3u);
    for (const Bullet* bullet : bullets) {
        EXPECT_LT(bullet->vx, 0.0f); // all three go left
        EXPECT_FLOAT_EQ(bullet->gravity, 0.0f);
        EXPECT_NEAR(std::hypot(bullet->vx, bullet->vy), boss->tuning().midShotSpeed, 0.01f);
    }
    EXPECT_EQ(boss->currentState, &boss->shotRecover);

    boss->setState(&boss->shotDown);
    run(tn.shotReadyTime + 0.05);
    std::vector<Burst*> bursts = live<Burst>();
    ASSERT_EQ(bursts.size(), static_cast<std::size_t>(tn.downShotBursts));
    // Boss right of the centre: the row starts 64 px from the right wall, 16 px apart, the fourth
    // bursting first and the others a step later for each place from it.
    for (std::size_t k = 0; k < bursts.size(); ++k) {
        const auto place = static_cast<int>(k);
        EXPECT_FLOAT_EQ(bursts[k]->x, kRightWall - 64.0f - 16.0f * static_cast<float>(place));
        EXPECT_DOUBLE_EQ(bursts[k]->delay, tn.downShotBurstStep * std::abs(place - 3));
    }
}

TEST_F(HoverBossTest, SixthChoiceLaysAMarchingRowFromTheHerosWall) {
    struct Case {
        float heroX;
        float firstX;
        float stepX;
    } cases[] = {{200.0f, 120.0f, 16.0f}, {450.0f, 520.0f, -16.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroX);
        clearActors();
        HoverBoss* boss = fanless(c.heroX, 320.0f, 9);
        const HoverBossTuning& tn = boss->tuning();
        boss->setState(&boss->fanlessChoose);
        boss->attackCounter = tn.attacksPerWall - 2;
        run(tn.fanlessChooseTime + 0.05);
        EXPECT_TRUE(live<ZapBeam>().empty()); // the choice before: no volley
        boss->setState(&boss->fanlessChoose);
        run(tn.fanlessChooseTime + 0.05);
        const std::vector<ZapBeam*> beams = live<ZapBeam>();
        ASSERT_EQ(beams.size(), static_cast<std::size_t>(tn.wallBeams));
        for (std::size_t k = 0; k < beams.size(); ++k) {
            EXPECT_FLOAT_EQ(beams[k]->x, c.firstX + c.stepX * static_cast<float>(k));
            EXPECT_DOUBLE_EQ(beams[k]->delay, boss->tuning().wallBeamStep * static_cast<double>(k));
            EXPECT_DOUBLE_EQ(beams[k]->lockTime, boss->tuning().wallBeamLockTime);
            EXPECT_DOUBLE_EQ(beams[k]->blastTime, boss->tuning().wallBeamBlastTime);
        }
        EXPECT_EQ(boss->attackCounter, tn.attacksAfterWall);
    }
}

TEST_F(HoverBossTest, SideJumpCrossesTheRoomAndRestartsTheCount) {
    HoverBoss* boss = fanless(200.0f, kLeftWall + HoverBossTuning{}.sideGap, 9);
    const HoverBossTuning& tn = boss->tuning();
    boss->attackCounter = 5;
    boss->setState(&boss->shotRecover);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessKneel; },
                         tn.shotRecoverTime + kSlack));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessJump; },
                         tn.fanlessKneelTime + kSlack));
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessLand; },
                         tn.sideJumpTime + kSlack));
    EXPECT_FLOAT_EQ(boss->x, kRightWall - tn.sideGap);
    EXPECT_EQ(boss->facing, Facing::Left);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->fanlessChoose; },
                         tn.fanlessLandTime + kSlack));
    EXPECT_EQ(boss->attackCounter, 0);
}

TEST_F(HoverBossTest, BeamFindsTheFloorBelowItsPoint) {
    HoverBoss* boss = makeBoss();
    for (int row = 0; row < 16; ++row)
        setCell(20, row, '.'); // a bottomless column at x 320..336
    struct Case {
        float x, y, floor;
    } cases[] = {{100.0f, 208.0f, 208.0f},
                 {100.0f, 50.0f, 208.0f},
                 {328.0f, 208.0f, 992.0f},
                 {328.0f, 200.0f, 1008.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ZapBeam* beam = play->spawn<ZapBeam>(boss, 0.0, 1.0, 1.0, c.x, c.y);
        EXPECT_FLOAT_EQ(beam->y, c.floor);
        EXPECT_EQ(beam->currentState, &beam->locking); // no delay: straight to the reticle
        EXPECT_EQ(beam->hurt(beam->sprite, box(), 2, 0.0f, 0.0f), HurtResult::Ignored);
    }
}

TEST_F(HoverBossTest, BeamsCountTheirBlastAndRemoveThemselves) {
    HoverBoss* boss = makeBoss();
    ZapBeam* early = play->spawn<ZapBeam>(boss, 0.5, 0.5, 1.0, 100.0f, kFloor);
    ZapBeam* late = play->spawn<ZapBeam>(boss, 1.0, 0.5, 1.0, 200.0f, kFloor);
    EXPECT_EQ(early->currentState, &early->waiting);
    ASSERT_TRUE(runUntil([&] { return early->currentState == &early->locking; }, 0.6));
    EXPECT_EQ(early->sprite->name, "Bullets/Reticle");
    EXPECT_FLOAT_EQ(early->sprite->y, -8.0f);
    ASSERT_TRUE(runUntil([&] { return early->currentState == &early->blasting; }, 0.6));
    EXPECT_EQ(early->sprite->name, "PillarBlast/Loop");
    EXPECT_FLOAT_EQ(early->sprite->y, 0.0f);
    EXPECT_EQ(boss->activeBeams, 1);
    ASSERT_TRUE(runUntil([&] { return late->currentState == &late->blasting; }, 1.0));
    EXPECT_EQ(boss->activeBeams, 2);
    ASSERT_TRUE(runUntil([&] { return early->currentState == &early->fading; }, 1.0));
    EXPECT_EQ(boss->activeBeams, 1);
    EXPECT_EQ(early->sprite->name, "PillarBlast/Outro");
    ASSERT_TRUE(runUntil([&] { return boss->activeBeams == 0; }, 1.0));
    EXPECT_TRUE(runUntil([&] { return live<ZapBeam>().empty(); }, 2.0));
}

TEST_F(HoverBossTest, DeathStoresTheStageTimeAndReleasesTheHero) {
    HoverBoss* boss = fanless(200.0f, 144.0f, 1);
    Tilemap::Layer& fire = addLayer("BossFire", true);
    play->speedrunRunning = true;
    play->speedrunTime = 123.5;
    play->arenaLocked = true;
    boss->setState(&boss->fanlessStand);
    play->spawn<ZapBeam>(boss, 0.0, 5.0, 1.0, 100.0f, kFloor);
    EXPECT_EQ(freshHit(*boss), HurtResult::Killed);
    EXPECT_EQ(boss->hitPoints, 0);
    EXPECT_EQ(freshHit(*boss), HurtResult::Ignored);
    EXPECT_EQ(boss->currentState, &boss->deathFall);
    const HoverBossTuning& tn = boss->tuning();
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->dying; }, tn.deathFallTime + kSlack));
    EXPECT_FLOAT_EQ(boss->y, kFloor + tn.deathFallDrop); // through the floor line
    step();
    EXPECT_TRUE(live<ZapBeam>().empty());
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->dead; }, tn.dyingTime + kSlack));
    EXPECT_FALSE(play->speedrunRunning);
    EXPECT_DOUBLE_EQ(gameInstance->runState->stageTimes[1], 123.5);
    EXPECT_FALSE(play->harmTilesActive);
    EXPECT_FALSE(fire.visible);
    EXPECT_FALSE(boss->smokeOn);
    EXPECT_EQ(boss->sprite->animation, nullptr);
    ASSERT_TRUE(runUntil([&] { return boss->currentState == &boss->outro; },
                         bosskit::kitTuning.finaleDeadTime + kSlack));
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(
        runUntil([&] { return !boss->active; }, bosskit::kitTuning.finaleOutroTime + kSlack));
    EXPECT_FALSE(play->arenaLocked);
    EXPECT_TRUE(heroIn(Player::KneelStand));
    // Woken by the range logic he would kneel the hero once more: he stays down.
    boss->activate();
    EXPECT_FALSE(boss->active);
}

TEST_F(HoverBossTest, DeathWhileTheHeroIsDownKeepsTheClockAndTheFire) {
    HoverBoss* boss = fanless(200.0f, 144.0f, 1);
    Tilemap::Layer& fire = addLayer("BossFire", true);
    play->player->setState(play->player->state(Player::Dying));
    play->speedrunRunning = true;
    boss->setState(&boss->fanlessStand);
    freshHit(*boss);
    const HoverBossTuning& tn = boss->tuning();
    ASSERT_TRUE(
        runUntil([&] { return boss->currentState == &boss->outro; },
                 tn.deathFallTime + tn.dyingTime + bosskit::kitTuning.finaleDeadTime + kSlack));
    EXPECT_TRUE(play->speedrunRunning);
    EXPECT_TRUE(play->harmTilesActive);
    EXPECT_TRUE(fire.visible);
    EXPECT_TRUE(boss->smokeOn);
}

TEST_F(HoverBossTest, RemovalTakesTheBeamsAndRestoresTheSwitches) {
    HoverBoss* boss = hovering(100.0f);
    EXPECT_FALSE(play->switchOn[0]);
    play->worldDriftX = 40.0f;
    play->spawn<ZapBeam>(boss, 0.0, 0.1, 5.0, 100.0f, kFloor);
    run(0.2);
    EXPECT_EQ(boss->activeBeams, 1);
    boss->onRemove();
    EXPECT_TRUE(live<ZapBeam>().empty());
    EXPECT_EQ(boss->activeBeams, 0);
    EXPECT_TRUE(play->switchOn[0]);
    EXPECT_FLOAT_EQ(play->worldDriftX, 0.0f);
}

// His signature moves against his record, each row named by the members that shape it: a hover
// is run until its second spray, then a blow and its leap.
TEST_F(HoverBossTest, SignatureMovesFollowTheRecord) {
    HoverBoss* boss = hovering(100.0f);
    const HoverBossTuning& tn = boss->tuning();
    double clock = 0.0;
    std::vector<double> sprays;
    std::size_t firstSpray = 0;
    for (int i = 0; i < 60 * 6 && sprays.size() < 2; ++i) {
        const std::size_t before = live<Bullet>().size();
        step();
        clock += arena::kStep;
        if (live<Bullet>().size() > before) {
            sprays.push_back(clock);
            if (sprays.size() == 1)
                firstSpray = live<Bullet>().size() - before;
        }
    }
    // A blow from right of the centre: the leap to the far wall, and where it lands.
    boss->x = 400.0f;
    freshHit(*boss);
    double leap = 0.0;
    float peak = boss->y;
    const float from = boss->y;
    for (int i = 0; i < 60 * 4 && boss->currentState == &boss->blown; ++i) {
        step();
        leap += arena::kStep;
        peak = std::min(peak, boss->y);
    }
    const double step2 = 2.0 * arena::kStep;
    const auto at = [&](std::size_t k) { return k < sprays.size() ? sprays[k] : -1.0; };
    // The second spray comes sooner by the hits already taken (none here).
    const struct {
        const char* members;
        double measured, expected, tolerance;
    } rows[] = {
        {"firstSprayTime: the hover's first spray", at(0), tn.firstSprayTime, step2},
        {"sprayShots: a spray", static_cast<double>(firstSpray), static_cast<double>(tn.sprayShots),
         0.0},
        {"sprayInterval: between sprays", at(1) - at(0), tn.sprayInterval, step2},
        {"farJumpTime: the blow's leap", leap, tn.farJumpTime, step2},
        {"farJumpRise: the blow's leap rises", from - peak, tn.farJumpRise,
         0.05 * tn.farJumpRise + 0.5},
        {"sideGap: the leap lands in from the far wall", boss->x - kLeftWall, tn.sideGap, 1e-3},
        {"hitPoints: a blow costs one", static_cast<double>(boss->hitPoints),
         static_cast<double>(tn.hitPoints - 1), 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.members);
        EXPECT_NEAR(row.measured, row.expected, row.tolerance);
    }
}

} // namespace
