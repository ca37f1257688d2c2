#include "bosses/big_boss.h"

#include "bosses/chopper.h"
#include "bosses/meteor_chunk.h"
#include "tests/bosses/boss_arena_fixture.h"
#include "world/component.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>

namespace {

using arena::kFloor;

// Arena from x 32 to 608 (centre 320), top 48, floor line 208; the desk is at (320, 176).
class BigBossTest : public arena::BossArenaTest {
protected:
    static constexpr float Left = 32.0f;
    static constexpr float Right = 608.0f;
    static constexpr float Centre = 320.0f;

    BigBoss* makeBoss() { return spawnFromMap<BigBoss>("BigBoss", 32, 48, 576, 160); }

    // A boss in the arena after his intro, standing at x on the floor, the hero at hx.
    BigBoss* fighting(float bx, float hx, Facing facing = Facing::Left) {
        makeHero(hx, kFloor);
        BigBoss* boss = makeBoss();
        boss->x = bx;
        boss->y = kFloor;
        boss->facing = facing;
        boss->hittable = true;
        boss->setState(&boss->state(BigBoss::Ready));
        if (boss->sprite)
            boss->sprite->depth = BigBoss::ArenaDepth;
        return boss;
    }

    HurtResult hit(BigBoss& boss, float hitY = 180.0f) {
        boss.hurtTimer = 0.0;
        return boss.hurt(boss.sprite, box(), 2, boss.x, hitY);
    }

    int stateOf(const BigBoss& boss) const { return boss.stateIndex(boss.currentState); }

    // What a scripted leap did from the step it took off: its highest point, where it came
    // down and how long it flew.
    struct Flight {
        float top = 1e9f;
        float landX = 0.0f;
        float landY = 0.0f;
        double seconds = 0.0;
        bool landed = false;
    };
    // Flies him on while he is in the flying state (a landing hands over to the next state).
    Flight fly(BigBoss& boss, int flying, double maxSeconds) {
        Flight f;
        for (int i = 0; i < static_cast<int>(maxSeconds * 60.0) && !f.landed; ++i) {
            step();
            f.seconds += arena::kStep;
            f.top = std::min(f.top, boss.y);
            f.landed = stateOf(boss) != flying;
        }
        f.landX = boss.x;
        f.landY = boss.y;
        return f;
    }
};

TEST_F(BigBossTest, FactoryPutsHimAtTheDeskBehindTheWindows) {
    BigBoss* boss = makeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->x, Centre);
    EXPECT_FLOAT_EQ(boss->y, kFloor - 32.0f);
    EXPECT_FALSE(boss->hittable);
    EXPECT_EQ(stateOf(*boss), BigBoss::IntroWait);
    EXPECT_EQ(boss->sprite->name, "FinalBoss/Left/IntroIdle");
    EXPECT_EQ(boss->sprite->depth, BigBoss::BackgroundDepth);
    // Behind the windows he moves like a far layer.
    play->camera.position.x = 200.0f;
    step();
    EXPECT_FLOAT_EQ(boss->x, Centre - (320.0f - 200.0f) * 0.25f);
}

TEST_F(BigBossTest, IntroStartsOnlyWithTheHeroInsideTheArena) {
    struct Case {
        float hx, hy;
        bool starts;
    } cases[] = {
        {Left, kFloor, false},         {Left + 1.0f, kFloor, true},
        {Right - 33.0f, kFloor, true}, {Right - 32.0f, kFloor, false}, // right - 32, not right
        {300.0f, 48.0f, false},        {300.0f, kFloor, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << ", " << c.hy);
        clearActors();
        Player* hero = play->player ? play->player : makeHero(c.hx, c.hy);
        hero->x = c.hx;
        hero->y = c.hy;
        BigBoss* boss = makeBoss();
        step();
        EXPECT_EQ(stateOf(*boss) == BigBoss::IntroHold, c.starts);
        EXPECT_EQ(hero->inState(Player::Locked), c.starts);
    }
}

TEST_F(BigBossTest, IntroHoldsTheHeroLocksTheArenaAndLeapsIn) {
    Player* hero = makeHero(100.0f, kFloor);
    BigBoss* boss = makeBoss();
    step();
    EXPECT_FLOAT_EQ(hero->walkTargetX, Left + 112.0f);
    EXPECT_TRUE(play->cameraPinnedX);
    EXPECT_FLOAT_EQ(play->cameraPinX, Centre);
    EXPECT_FALSE(play->arenaLocked);
    hero->x = 144.0f;
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::IntroTaunt; }, 2.5));
    EXPECT_TRUE(play->arenaLocked);
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::IntroTurn; }, 7.0));
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->sprite->depth, BigBoss::ArenaDepth);
    // Landed, then ran a little.
    const BigBossTuning& tn = boss->tuning();
    EXPECT_NEAR(boss->x,
                Centre + tn.floorLeapLanding +
                    tn.introRunSpeed * static_cast<float>(tn.introLeapTime - tn.floorLeapTime),
                1.0f);
    EXPECT_EQ(boss->facing, Facing::Left);
    EXPECT_FALSE(boss->hittable);
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::Ready; }, 4.0));
    EXPECT_TRUE(boss->hittable);
    EXPECT_FALSE(play->cameraPinnedX);
    EXPECT_TRUE(hero->inState(Player::Idle));
}

TEST_F(BigBossTest, ScriptedJumpPeaksByItsShapeAndFiresTheApexActionOnce) {
    BigBoss* boss = fighting(100.0f, 500.0f);
    struct Case {
        float targetY, apexY;
        double apexTime; // as a share of the duration
    } cases[] = {
        {kFloor, kFloor - 80.0f, 0.5},
        // h1 = 80, h2 = 16: the apex comes late, at (2 h1 - sqrt(4 h1^2 - 4 a h1)) / 2a.
        {kFloor - 64.0f, kFloor - 80.0f,
         (160.0 - std::sqrt(4.0 * 80 * 80 - 4.0 * 64 * 80)) / 128.0},
    };
    for (const Case& c : cases) {
        boss->x = 100.0f;
        boss->y = kFloor;
        boss->startJump(200.0f, c.targetY, c.apexY, 1.0);
        int apexCalls = 0;
        float highest = 1e9f;
        double highestAt = 0.0;
        bool landed = false;
        for (int i = 1; i <= 1000 && !landed; ++i) {
            landed = boss->jumpStep([&] { ++apexCalls; }, 0.001);
            if (!landed && boss->y < highest) {
                highest = boss->y;
                highestAt = i * 0.001;
            }
        }
        EXPECT_TRUE(landed);
        EXPECT_EQ(apexCalls, 1);
        EXPECT_NEAR(highest, c.apexY, 0.05f);
        EXPECT_NEAR(highestAt, c.apexTime, 0.002);
        EXPECT_FLOAT_EQ(boss->x, 200.0f);
        EXPECT_FLOAT_EQ(boss->y, c.targetY);
        EXPECT_FALSE(boss->jumpStep(nullptr, 0.1)); // over: nothing moves
    }
}

TEST_F(BigBossTest, SelectorPicksByHitPointsDistanceAndSide) {
    const BigBossTuning tn;
    const int first = tn.firstPhaseHitPoints + 1; // the first phase's last point
    const int middle = tn.firstPhaseHitPoints;    // the middle phase's first point
    const int late = tn.deskHitPoints + 1;        // and its last
    struct Case {
        const char* name; // with the members the band is made of
        int hitPoints;
        float heroOffset; // hero x - boss x; the boss faces Left
        int expected;
        int resume; // -1: no turn
    } cases[] = {
        {"fresh, far in front (tooCloseDistance)", tn.maxHitPoints, -2.0f * tn.tooCloseDistance,
         BigBoss::Run, -1},
        {"fresh, exactly tooCloseDistance", tn.maxHitPoints, -tn.tooCloseDistance, BigBoss::Run,
         -1},
        {"fresh, close in front (tooCloseDistance)", tn.maxHitPoints, -(tn.tooCloseDistance - 1.0f),
         BigBoss::LeapAway, -1},
        {"fresh, far behind (firstPhaseHitPoints)", first, 2.0f * tn.tooCloseDistance,
         BigBoss::TurnAround, BigBoss::Run},
        {"mid, close behind (firstPhaseHitPoints, throwBehindDistance)", middle,
         tn.throwBehindDistance - 1.0f, BigBoss::TurnAround, BigBoss::Throw},
        {"mid, close in front (deskHitPoints, throwBehindDistance)", late,
         -(tn.throwBehindDistance - 1.0f), BigBoss::LeapAway, -1},
        {"mid, hop range (throwBehindDistance, hopDistance)", middle,
         -0.5f * (tn.throwBehindDistance + tn.hopDistance), BigBoss::HopUp, -1},
        {"mid, throw range (hopDistance, throwDistance)", middle,
         -0.5f * (tn.hopDistance + tn.throwDistance), BigBoss::Throw, -1},
        {"mid, far (throwDistance)", middle, -tn.throwDistance, BigBoss::LeapToward, -1},
        {"last phase (lastPhaseHitPoints)", tn.lastPhaseHitPoints, 1.25f * tn.throwDistance,
         BigBoss::Rush, -1},
    };
    BigBoss* boss = fighting(Right - 1.5f * tn.throwDistance, 300.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boss->facing = Facing::Left;
        boss->resumeState = nullptr;
        boss->hitPoints = c.hitPoints;
        boss->velocityX = boss->velocityY = boss->gravity = 5.0f;
        play->player->x = boss->x + c.heroOffset;
        State* chosen = boss->chooseAttack();
        EXPECT_EQ(boss->stateIndex(chosen), c.expected);
        EXPECT_EQ(boss->stateIndex(boss->resumeState), c.resume);
        EXPECT_EQ(boss->facing, c.resume >= 0 ? Facing::Right : Facing::Left);
        EXPECT_EQ(boss->velocityX, 0.0f);
        EXPECT_EQ(boss->gravity, 0.0f);
    }
}

// His signature moves, each measured against the members that shape it (named in its label):
// where it lands and how high and how long it flies, kept inside the arena and true to its
// purpose (away from the hero, over him, beside him).
TEST_F(BigBossTest, SignatureMovesFollowTheirRecord) {
    const BigBossTuning tn;
    const float ledge = kFloor - tn.ledgeHeight;
    struct Row {
        const char* label;
        float bossX, heroX;
        Facing facing;
        int hitPoints;
        int state;         // the state the move starts from
        int flying;        // the state it flies in
        float landX;       // where it must land
        float landY;       // at what height
        float top;         // its highest point
        double flightTime; // its time in the air
        float extent;      // the sizes the tolerances are shares of
        float rise;
    };
    const float awayFrom = Left + tn.leapAwayRoom + 0.25f * tn.leapAwayDistance;
    const float overFrom = Left + 0.5f * tn.leapAwayRoom;
    const float towardHero = Left + 0.5f * tn.leapTowardGap;
    const Row rows[] = {
        {"leap away (leapAwayRoom, leapAwayDistance, leapAwayRise, leapAwayFlightTime)", awayFrom,
         awayFrom + 0.5f * tn.tooCloseDistance, Facing::Right, tn.maxHitPoints, BigBoss::LeapAway,
         BigBoss::Leaping, awayFrom - tn.leapAwayDistance, kFloor, kFloor - tn.leapAwayRise,
         tn.leapAwayFlightTime, tn.leapAwayDistance, tn.leapAwayRise},
        {"leap over the hero near the wall (leapAwayRoom, leapOverDistance, leapOverRise, "
         "leapAwayFlightTime)",
         overFrom, overFrom + 0.5f * tn.tooCloseDistance, Facing::Right, tn.maxHitPoints,
         BigBoss::LeapAway, BigBoss::Leaping, overFrom + tn.leapOverDistance, kFloor,
         kFloor - tn.leapOverRise, tn.leapAwayFlightTime, tn.leapOverDistance, tn.leapOverRise},
        {"leap at the hero (throwDistance, leapTowardGap, leapTowardRise, leapTowardFlightTime)",
         towardHero + tn.throwDistance + tn.leapTowardGap, towardHero, Facing::Left,
         tn.firstPhaseHitPoints, BigBoss::Ready, BigBoss::Leaping, towardHero + tn.leapTowardGap,
         kFloor, kFloor - tn.leapTowardRise, tn.leapTowardFlightTime, tn.leapTowardGap,
         tn.leapTowardRise},
        {"hop onto the ledge (hopDistance, hopBack, ledgeHeight, hopRise, hopTime)", Centre,
         Centre - 0.5f * (tn.throwBehindDistance + tn.hopDistance), Facing::Left,
         tn.firstPhaseHitPoints, BigBoss::Ready, BigBoss::HopUp, Centre + tn.hopBack, ledge,
         ledge - tn.hopRise, tn.hopTime, tn.ledgeHeight, tn.hopRise},
        {"wall leap (slideWallMargin, ledgeHeight, wallLeapRise, wallLeapTime)",
         Right - tn.slideWallMargin - tn.ledgeHeight, Centre, Facing::Right, tn.lastPhaseHitPoints,
         BigBoss::WallLeap, BigBoss::WallLeap, Right - tn.slideWallMargin, ledge,
         ledge - tn.wallLeapRise, tn.wallLeapTime, tn.ledgeHeight, tn.wallLeapRise},
        {"dive off the wall (diveLanding, diveRise, diveTime)", Left + tn.slideWallMargin,
         Right - tn.slideWallMargin, Facing::Right, tn.lastPhaseHitPoints, BigBoss::WallDive,
         BigBoss::WallDive, Centre + tn.diveLanding, kFloor, kFloor - tn.diveRise, tn.diveTime,
         tn.diveLanding, tn.diveRise},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        clearActors();
        BigBoss* boss = fighting(row.bossX, row.heroX, row.facing);
        boss->hitPoints = row.hitPoints;
        if (row.state == BigBoss::WallDive)
            boss->y = ledge;
        boss->setState(&boss->state(row.state));
        ASSERT_TRUE(runUntil([&] { return boss->jumpActive != 0; }, tn.readyTime + 1.0))
            << "no leap";
        ASSERT_EQ(stateOf(*boss), row.flying);
        const double limit = 1.5 * row.flightTime + 0.5;
        const Flight f = fly(*boss, row.flying, limit);
        ASSERT_TRUE(f.landed) << "still in the air after " << limit << " s";
        EXPECT_NEAR(f.landX, row.landX, 0.02f * row.extent + 0.5f);
        EXPECT_NEAR(f.landY, row.landY, 0.02f * row.extent + 0.5f);
        EXPECT_NEAR(f.top, row.top, 0.1f * row.rise + 1.0f);
        EXPECT_NEAR(f.seconds, row.flightTime, 0.05 * row.flightTime + 2.0 * arena::kStep);
        // Every leap comes down inside the arena, clear of its walls, and tops out under its
        // ceiling (48 over the fixture's arena top of 48).
        EXPECT_GE(f.landX, Left + tn.wallMargin);
        EXPECT_LE(f.landX, Right - tn.wallMargin);
        EXPECT_GT(f.top, 48.0f);
        // A leap away ends farther from the hero than it began; a leap at him short of him.
        if (row.state == BigBoss::LeapAway && row.bossX > overFrom) {
            EXPECT_GT(std::fabs(f.landX - row.heroX), std::fabs(row.bossX - row.heroX));
        }
        if (row.state == BigBoss::Ready && row.flying == BigBoss::Leaping) {
            EXPECT_LT(std::fabs(f.landX - row.heroX), std::fabs(row.bossX - row.heroX));
        }
    }
}

// After the jump throw he drifts back and up and bounces off a wall with its share of his speed;
// a hit flashes him and shields him for their times.
TEST_F(BigBossTest, DriftAndWoundFollowTheirRecord) {
    const BigBossTuning tn;
    BigBoss* boss = fighting(Centre, Centre - tn.hopDistance, Facing::Left);
    boss->y = kFloor - tn.ledgeHeight;
    boss->setState(&boss->state(BigBoss::JumpDrift));
    {
        SCOPED_TRACE("drift (jumpDriftSpeedX, jumpDriftSpeedY)");
        EXPECT_FLOAT_EQ(boss->velocityX, tn.jumpDriftSpeedX); // back, away from where he faces
        EXPECT_FLOAT_EQ(boss->velocityY, -tn.jumpDriftSpeedY);
        EXPECT_FLOAT_EQ(boss->gravity, tn.jumpDriftGravity);
    }
    {
        SCOPED_TRACE("drift off the wall (wallMargin, jumpDriftWallBounce)");
        boss->x = Right - 0.5f * tn.wallMargin;
        const float v = boss->velocityX;
        step();
        EXPECT_FLOAT_EQ(boss->x, Right - tn.wallMargin);
        EXPECT_FLOAT_EQ(boss->velocityX, -v * tn.jumpDriftWallBounce);
    }
    {
        SCOPED_TRACE("wound (flashTime, hurtTime)");
        EXPECT_EQ(hit(*boss), HurtResult::Hurt);
        EXPECT_DOUBLE_EQ(boss->sprite->flashTimer, tn.flashTime);
        EXPECT_DOUBLE_EQ(boss->hurtTimer, tn.hurtTime);
        EXPECT_EQ(boss->hitPoints, tn.maxHitPoints - 1);
    }
}

TEST_F(BigBossTest, RunKicksWhenSlowNearTheHeroAndSlidesWhenFast) {
    struct Case {
        float heroX;
        int expected;
    } cases[] = {{380.0f, BigBoss::Kick}, {200.0f, BigBoss::Slide}};
    const BigBossTuning tn;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heroX << " (kickReach, slideFromSpeed)");
        clearActors();
        BigBoss* boss = fighting(400.0f, c.heroX);
        boss->setState(&boss->state(BigBoss::Run));
        ASSERT_TRUE(runUntil([&] { return stateOf(*boss) != BigBoss::Run; }, 3.0));
        EXPECT_EQ(stateOf(*boss), c.expected);
        // He stops within kickReach of the hero, no more than a step of his run inside it.
        EXPECT_LT(boss->heroDistance(), tn.kickReach);
        if (std::fabs(400.0f - c.heroX) >= tn.kickReach) {
            EXPECT_GE(boss->heroDistance(), tn.kickReach - tn.runTopSpeed / 60.0f - 0.5f);
        }
    }
}

TEST_F(BigBossTest, SlideBouncesOffTheWallAndStopsBelowFortyPixelsPerSecond) {
    BigBoss* boss = fighting(60.0f, 500.0f);
    boss->setState(&boss->state(BigBoss::Slide));
    ASSERT_TRUE(runUntil([&] { return boss->velocityX > 0.0f; }, 1.0));
    const float rebound = boss->tuning().slideReboundSpeed;
    EXPECT_FLOAT_EQ(boss->velocityX, rebound - rebound * boss->tuning().slideBrake / 60.0f);
    EXPECT_GE(boss->x, Left + 16.0f);
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::SlideRecover; }, 3.0));
    EXPECT_EQ(boss->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(boss->y, kFloor);
}

TEST_F(BigBossTest, HopSpraysBossBulletsDownAndForward) {
    BigBoss* boss = fighting(300.0f, 400.0f, Facing::Right);
    boss->hitPoints = boss->tuning().firstPhaseHitPoints;
    boss->setState(&boss->state(BigBoss::HopUp));
    EXPECT_EQ(boss->facing, Facing::Right);
    const BigBossTuning& tn = boss->tuning();
    // The hop rises to a ledge's height and throws on the way down.
    SCOPED_TRACE("hopTime, hopRise, ledgeHeight, jumpThrowTime, jumpThrowFirstShot");
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::JumpThrow; }, tn.hopTime + 0.3));
    run(tn.jumpThrowFirstShot - 0.01);
    EXPECT_TRUE(live<Bullet>().empty());
    ASSERT_TRUE(
        runUntil([&] { return stateOf(*boss) == BigBoss::JumpDrift; }, tn.jumpThrowTime + 0.3));
    const auto bullets = live<Bullet>();
    // The first shot, then one every shot step until the throw ends (the last one may fall a
    // step of rounding past it).
    const auto shots = static_cast<std::size_t>(1.0 + (tn.jumpThrowTime - tn.jumpThrowFirstShot) /
                                                          tn.jumpThrowShotStep);
    EXPECT_GE(bullets.size(), shots - 1);
    EXPECT_LE(bullets.size(), shots);
    for (const Bullet* b : bullets) {
        EXPECT_EQ(b->kind, Bullet::Boss);
        EXPECT_GT(b->vx, 0.0f);
        EXPECT_GT(b->vy, 0.0f);
    }
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::JumpLand; }, 2.0));
    EXPECT_FLOAT_EQ(boss->y, kFloor);
}

TEST_F(BigBossTest, HitReachingTheDeskPointsSendsHimToTheDeskAndTheHelicopterIn) {
    BigBoss* boss = fighting(200.0f, 100.0f);
    boss->hitPoints = boss->tuning().deskHitPoints + 1;
    boss->resumeState = &boss->state(BigBoss::Run);
    boss->setState(&boss->state(BigBoss::TurnAround));
    EXPECT_EQ(hit(*boss), HurtResult::Hurt);
    EXPECT_EQ(stateOf(*boss), BigBoss::DeskLeap); // the pending turn is abandoned
    ASSERT_EQ(live<Chopper>().size(), 1u);
    EXPECT_EQ(boss->chopper, live<Chopper>()[0]);

    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::DeskLaugh; }, 2.0));
    EXPECT_FLOAT_EQ(boss->x, Centre);
    EXPECT_FLOAT_EQ(boss->y, kFloor - 32.0f);
    EXPECT_EQ(boss->sprite->depth, BigBoss::BackgroundDepth);
    // Hits at the desk go on counting; at the last phase's points he comes back down and sends
    // the helicopter off.
    for (int hp = boss->tuning().deskHitPoints; hp > boss->tuning().lastPhaseHitPoints; --hp)
        hit(*boss);
    EXPECT_EQ(live<Chopper>().size(), 1u); // never a second one
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::DeskDescend; }, 1.5));
    // Still from its rise, it may sink at once.
    EXPECT_TRUE(boss->chopper->currentState == &boss->chopper->depart ||
                boss->chopper->currentState == &boss->chopper->sink);
    ASSERT_TRUE(runUntil(
        [&] {
            return stateOf(*boss) != BigBoss::DeskReturn && stateOf(*boss) != BigBoss::DeskDescend;
        },
        3.0));
    EXPECT_EQ(stateOf(*boss), BigBoss::Rush);
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_EQ(boss->sprite->x, 0.0f); // the sprite is back on his body
    EXPECT_TRUE(boss->hittable);
}

TEST_F(BigBossTest, DeskHitFromBelowTheFloorLineCrouchesFirst) {
    BigBoss* boss = fighting(200.0f, 100.0f);
    boss->hitPoints = boss->tuning().deskHitPoints + 1;
    hit(*boss, kFloor);
    EXPECT_EQ(stateOf(*boss), BigBoss::DeskCrouch);
    EXPECT_EQ(boss->facing, Facing::Right); // left of the desk
    EXPECT_EQ(boss->chopper, nullptr);
}

TEST_F(BigBossTest, LastHitInTheAirDropsHimKneelingThenTheFloorGivesWay) {
    addLayer("False Floor", true);
    BigBoss* boss = fighting(200.0f, 100.0f);
    boss->hitPoints = 1;
    boss->y = 150.0f;
    boss->setState(&boss->state(BigBoss::Leaping));
    EXPECT_EQ(hit(*boss), HurtResult::Killed);
    EXPECT_EQ(stateOf(*boss), BigBoss::Dying);
    EXPECT_FALSE(boss->hittable);
    EXPECT_FLOAT_EQ(boss->gravity, boss->tuning().deathGravity);
    EXPECT_EQ(hit(*boss), HurtResult::Ignored);
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::Kneel; }, 2.0));
    EXPECT_FLOAT_EQ(boss->y, kFloor);

    play->health = 3;
    play->ammo = 0;
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::EscapeRun; },
                         boss->tuning().kneelTime + 0.5));
    EXPECT_EQ(boss->facing, Facing::Right);
    EXPECT_FLOAT_EQ(boss->velocityX, boss->tuning().escapeRunSpeed) << "escapeRunSpeed";
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::FloorCollapse; }, 6.0));
    EXPECT_NEAR(boss->x, Centre, 0.01f);
    EXPECT_FALSE(boss->sprite->visible);
    EXPECT_FALSE(play->cameraPinnedX);
    EXPECT_TRUE(map().findLayer("False Floor")->visible);
    EXPECT_TRUE(play->switchOn[0]);
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::Defeated; },
                         boss->tuning().floorCollapseTime + 0.5));
    EXPECT_FALSE(map().findLayer("False Floor")->visible);
    EXPECT_FALSE(play->switchOn[0]);
    EXPECT_EQ(play->health, std::min(3 + boss->tuning().defeatHeal, play->maxHealth))
        << "defeatHeal";
    EXPECT_EQ(play->ammo, play->maxAmmo);
}

TEST_F(BigBossTest, RemovingHimRestoresTheOfficeLayers) {
    auto& w1 = addLayer("Windows 1", false);
    auto& w2 = addLayer("Windows 2", false);
    auto& w1b = addLayer("Windows 1B", true);
    auto& w2b = addLayer("Windows 2B", true);
    auto& floor = addLayer("False Floor", false);
    BigBoss* boss = fighting(200.0f, 100.0f);
    boss->onRemove();
    EXPECT_TRUE(w1.visible);
    EXPECT_TRUE(w2.visible);
    EXPECT_FALSE(w1b.visible);
    EXPECT_FALSE(w2b.visible);
    EXPECT_TRUE(floor.visible);
}

TEST_F(BigBossTest, WallDiveStompsOnlyAHeroDirectlyBelow) {
    struct Case {
        float dx, dy;
        bool stomps;
    } cases[] = {{0.5f * BigBossTuning{}.stompReach, 40.0f, true},
                 {BigBossTuning{}.stompReach + 1.0f, 40.0f, false},
                 {0.5f * BigBossTuning{}.stompReach, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " (stompReach)");
        clearActors();
        BigBoss* boss = fighting(400.0f, 100.0f);
        boss->hitPoints = boss->tuning().lastPhaseHitPoints;
        boss->y = kFloor - 64.0f;
        boss->setState(&boss->state(BigBoss::WallDive));
        play->player->x = boss->x + c.dx;
        play->player->y = boss->y + c.dy;
        step();
        EXPECT_EQ(stateOf(*boss) == BigBoss::MeteorStomp, c.stomps);
    }
}

TEST_F(BigBossTest, MeteorStompShakesTheScreenAndThrowsFourChunksUpward) {
    BigBoss* boss = fighting(400.0f, 100.0f);
    boss->hitPoints = boss->tuning().lastPhaseHitPoints;
    boss->y = kFloor - 64.0f;
    boss->setState(&boss->state(BigBoss::MeteorStomp));
    ASSERT_TRUE(runUntil([&] { return stateOf(*boss) == BigBoss::MeteorRecover; },
                         boss->tuning().stompTime + 0.3));
    EXPECT_FLOAT_EQ(boss->y, kFloor);
    EXPECT_DOUBLE_EQ(play->camera.shake.amplitude, 3.0);
    const auto chunks = live<MeteorChunk>();
    ASSERT_EQ(chunks.size(), 4u);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_LT(chunks[i]->vy, 0.0f);
        if (i > 0) {
            EXPECT_GT(chunks[i]->vx, chunks[i - 1]->vx); // from up-left to up-right
        }
    }
}

} // namespace
