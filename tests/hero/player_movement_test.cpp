// The hero's tile probes, the conveyor rule and the position step, on small collision grids of
// 16-px tiles.
#include "tests/hero/player_fixture.h"

#include "game/progress.h"

namespace {

using htest::HeroTest;
using htest::kStep;

TEST_F(HeroTest, CeilingCornerIsNudgedPastOnTheLeft) {
    setGrid({"........", ".....#..", "........", "........"});
    Player* hero = makePlayer(99, 50); // head row y - 28 = 22: row 1
    hero->velocityX = 0.0f;
    hero->velocityY = -200.0f;
    EXPECT_FALSE(hero->probeCeiling(kStep));
    // 10 * dt * (99 - 80 + 5) = 240 * dt
    EXPECT_FLOAT_EQ(hero->x, 99.0f + 4.0f);
    EXPECT_EQ(hero->y, 50.0f);
    EXPECT_EQ(hero->velocityY, -200.0f);
    EXPECT_EQ(hero->ceilingY, 0.0f);
}

TEST_F(HeroTest, CeilingCornerNudgeOnTheRightStopsAtAWall) {
    // The right corner clips a tile that is also a wall beside the body.
    setGrid({"........", ".......#", ".......#", ".......#"});
    Player* hero = makePlayer(109, 50);
    hero->velocityX = 10.0f;
    hero->velocityY = -200.0f;
    EXPECT_FALSE(hero->probeCeiling(kStep));
    // Nudged left by 10 * dt * (109 - 112 - 5), then pushed out of the wall with velocityX 0.
    EXPECT_EQ(hero->x, 107.0f);
    EXPECT_EQ(hero->velocityX, 0.0f);
    EXPECT_EQ(hero->velocityY, -200.0f);
}

TEST_F(HeroTest, CeilingHitPutsTheHeadUnderTheTileAndHalvesTheRise) {
    struct Case {
        const char* row1;
        float x;
        float velocityX;
        bool hit;
    };
    const Case cases[] = {
        {"......#.", 102.0f, 0.0f, true},  // both left head points in the tile
        {".....#..", 99.0f, 20.0f, true},  // outer left only, moving right
        {"......#.", 93.0f, -20.0f, true}, // outer right only, moving left
        {"......#.", 92.0f, 0.0f, false},  // outer right only, still: nudged instead
        {"........", 100.0f, 0.0f, false}, // nothing overhead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row1);
        setGrid({"........", c.row1, "........", "........"});
        Player* hero = makePlayer(c.x, 50);
        hero->velocityX = c.velocityX;
        hero->velocityY = -200.0f;
        EXPECT_EQ(hero->probeCeiling(kStep), c.hit);
        if (c.hit) {
            EXPECT_EQ(hero->y, 32.0f + 28.0f);
            EXPECT_EQ(hero->ceilingY, hero->y);
            EXPECT_EQ(hero->velocityY, -100.0f);
        } else {
            EXPECT_EQ(hero->y, 50.0f);
            EXPECT_EQ(hero->velocityY, -200.0f);
        }
    }

    // Not rising: nothing is probed.
    setGrid({"........", "......#.", "........", "........"});
    Player* hero = makePlayer(102, 50);
    hero->velocityY = 0.0f;
    EXPECT_FALSE(hero->probeCeiling(kStep));
    EXPECT_EQ(hero->y, 50.0f);
}

TEST_F(HeroTest, FloorLandsOnTheTileTopAndPuffsOnlyWhenLowerOrKicking) {
    setGrid({"........", "........", "........", "########"});
    Player* hero = makePlayer(40, 50.5f);
    hero->velocityY = 300.0f;
    ASSERT_TRUE(hero->probeFloor());
    EXPECT_EQ(hero->y, 48.0f);
    EXPECT_EQ(hero->velocityY, 0.0f);
    EXPECT_EQ(hero->lastGroundY, 48.0f);
    EXPECT_EQ(particleCount(), 3u) << "landing lower than before puffs";

    hero->y = 52.0f;
    hero->velocityY = 300.0f;
    ASSERT_TRUE(hero->probeFloor());
    EXPECT_EQ(particleCount(), 3u) << "the same ground gives no puff";

    hero->setState(hero->state(Player::AttackKick));
    hero->y = 52.0f;
    hero->velocityY = 300.0f;
    ASSERT_TRUE(hero->probeFloor());
    EXPECT_EQ(particleCount(), 6u) << "a kick landing always puffs";

    hero->y = 52.0f;
    hero->velocityY = -1.0f;
    EXPECT_FALSE(hero->probeFloor()) << "rising never lands";
    EXPECT_EQ(hero->y, 52.0f);

    hero->y = 40.0f;
    hero->velocityY = 10.0f;
    EXPECT_FALSE(hero->probeFloor()) << "feet in the air";
    EXPECT_EQ(hero->velocityY, 10.0f);

    // One foot on the edge of a ledge is enough.
    setGrid({"........", "........", "........", "##......"});
    hero->x = 36.0f; // left foot at 32: the first empty column; right foot at 40
    hero->y = 50.0f;
    hero->velocityY = 10.0f;
    EXPECT_FALSE(hero->probeFloor());
    hero->x = 35.0f; // left foot at 31
    EXPECT_TRUE(hero->probeFloor());
}

TEST_F(HeroTest, SolidityOfTheConditionalTilesFollowsThePlayScene) {
    struct Case {
        char tile;
        std::function<void(HeroTest&)> setUp;
        bool solid;
        const char* what;
    };
    const auto nothing = [](HeroTest&) {};
    const Case cases[] = {
        {'#', nothing, true, "1"},
        {'e', nothing, true, "14"},
        {'4', nothing, true, "4 conveyor"},
        {'5', nothing, true, "5 conveyor"},
        {'3', nothing, false, "3 harm"},
        {'8', nothing, false, "8 water"},
        {'6', nothing, false, "6 open arena"},
        {'6', [](HeroTest& t) { t.play->arenaLocked = true; }, true, "6 locked arena"},
        {'a', nothing, true, "11 switch on"},
        {'b', nothing, false, "12 switch off"},
        {'b', [](HeroTest& t) { t.play->switchOn[1] = true; }, true, "12 switched on"},
        {'f', nothing, false, "15 normal mode"},
        {'f',
         [](HeroTest& t) {
             t.game->runState = std::make_unique<RunState>();
             t.game->runState->mode = 2;
         },
         true, "15 assist mode"},
        {'g', nothing, true, "16 gate before completion"},
        {'g', [](HeroTest&) { Settings::instance()->progress.set(ProgressFlag::GameCompleted); },
         false, "16 gate after completion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play->arenaLocked = false;
        play->switchOn[1] = false;
        game->runState.reset();
        Settings::instance()->progress = savedSettings.progress;
        Settings::instance()
            ->progress.bytes[static_cast<std::size_t>(ProgressFlag::GameCompleted)] = 0;
        c.setUp(*this);
        setGrid({"........", "........", "........", std::string(8, c.tile)});
        Player* hero = makePlayer(40, 50);
        hero->velocityY = 100.0f;
        EXPECT_EQ(hero->probeFloor(), c.solid);
        EXPECT_EQ(hero->isSolid(htest::HeroTest::typeOf(c.tile)), c.solid);
    }
}

TEST_F(HeroTest, WallsPushOutAlongTheDirectionOfMotion) {
    setGrid({"..#...#.", "..#...#.", "..#...#.", "..#...#."});
    struct Case {
        float x;
        float velocityX;
        float drift;
        int result;
        float pushedTo;
    };
    const Case cases[] = {
        {50.0f, -20.0f, 0.0f, -1, 53.0f}, // left edge at 45, in the wall 32..48
        {92.0f, 20.0f, 0.0f, 1, 91.0f},   // right edge at 97, in the wall 96..112
        {50.0f, 0.0f, 0.0f, -1, 53.0f},   // standing still tests both sides
        {92.0f, 0.0f, 0.0f, 1, 91.0f},
        {92.0f, 20.0f, -30.0f, 0, 92.0f}, // the drift wins: only the left side is tested
        {50.0f, 20.0f, 0.0f, 0, 50.0f},   // moving away from the wall
        {70.0f, -20.0f, 0.0f, 0, 70.0f},  // clear of both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "x " << c.x << " vx " << c.velocityX << " drift " << c.drift);
        play->worldDriftX = c.drift;
        Player* hero = makePlayer(c.x, 40);
        hero->velocityX = c.velocityX;
        EXPECT_EQ(hero->probeWalls(), c.result);
        EXPECT_EQ(hero->x, c.pushedTo);
        EXPECT_EQ(hero->velocityX, c.result != 0 ? 0.0f : c.velocityX);
    }
}

TEST_F(HeroTest, ConveyorTilesUnderEitherFootSetTheSpeed) {
    struct Case {
        const char* floor;
        float way; // the belt's: -1 left, 1 right, 0 none
    };
    // The feet of a hero at x 48 are at 44 (column 2) and 52 (column 3).
    const Case cases[] = {
        {"..45....", -1.0f}, // a 4 wins over a 5
        {"..54....", -1.0f}, {"..#5....", 1.0f}, {"..5#....", 1.0f},
        {"..##....", 0.0f},  {".4..5...", 0.0f}, // belts beside the feet do nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor);
        setGrid({"........", "........", "........", c.floor});
        Player* hero = makePlayer(48, 48);
        hero->velocityX = 12.0f;
        const Player::FeetTiles feet = hero->feetTiles(0.0f);
        EXPECT_EQ(hero->applyConveyor(feet), c.way != 0.0f);
        EXPECT_EQ(hero->velocityX, c.way != 0.0f ? c.way * hero->tuning().belt.speed : 12.0f)
            << "belt.speed";
    }
    setGrid({"........", "........", "..45....", "..##...."});
    Player* hero = makePlayer(48, 32);
    const Player::FeetTiles row0 = hero->feetTiles(0.0f);
    const Player::FeetTiles row1 = hero->feetTiles(16.0f);
    EXPECT_EQ(row0.left, 4);
    EXPECT_EQ(row0.right, 5);
    EXPECT_EQ(row1.left, 1);
    EXPECT_EQ(row1.right, 1);
}

TEST_F(HeroTest, PositionStepIntegratesWithDriftGravityAndLimits) {
    Player* hero = makePlayer(100, 100);
    play->worldDriftX = 10.0f;
    hero->velocityX = 30.0f;
    hero->velocityY = -100.0f;
    hero->gravity = 540.0f;
    hero->update(kStep);
    const float d = static_cast<float>(kStep);
    EXPECT_FLOAT_EQ(hero->x, 100.0f + 40.0f * d);
    EXPECT_FLOAT_EQ(hero->y, 100.0f + (-100.0f + 540.0f * d * 0.5f) * d);
    EXPECT_FLOAT_EQ(hero->velocityY, -100.0f + 540.0f * d);

    hero->velocityY = 299.0f;
    hero->update(kStep);
    EXPECT_EQ(hero->velocityY, 300.0f);
    hero->velocityY = -400.0f;
    hero->gravity = 0.0f;
    hero->update(kStep);
    EXPECT_EQ(hero->velocityY, -300.0f);

    // The ceiling probe's limit holds the hero down in every state.
    hero->ceilingY = 150.0f;
    hero->update(kStep);
    EXPECT_EQ(hero->y, 150.0f);

    // Timers run down to 0 and no further.
    hero->gunCooldown = 0.01;
    hero->coyoteTimer = 0.5;
    hero->update(kStep);
    EXPECT_EQ(hero->gunCooldown, 0.0);
    EXPECT_DOUBLE_EQ(hero->coyoteTimer, 0.5 - kStep);
}

TEST_F(HeroTest, PositionStepIsSkippedWhileDyingOrRespawning) {
    for (int id : {static_cast<int>(Player::Dying), static_cast<int>(Player::Respawning)}) {
        Player* hero = makePlayer(100, 100);
        hero->setState(hero->state(id));
        ASSERT_TRUE(hero->inState(id));
        hero->velocityX = 50.0f;
        hero->velocityY = 50.0f;
        hero->gravity = 540.0f;
        hero->update(kStep);
        EXPECT_EQ(hero->x, 100.0f) << id;
        EXPECT_EQ(hero->y, 100.0f) << id;
    }
}

} // namespace
