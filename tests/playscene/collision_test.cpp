// The collision query over the "Collision" layer and the solidity rule of each tile type under
// the scene's conditions (arena lock, switches, assist mode, completion flag).
#include "game/progress.h"
#include "tests/playscene/playscene_support.h"

#include <cmath>

namespace {

using ptest::MapText;

class CollisionTest : public ptest::PlaySceneTest {};

TEST_F(CollisionTest, TestStageAnswersEveryTypeAtItsCell) {
    auto scene = play("teststage");
    ASSERT_TRUE(scene->tilemap);
    // The test stage lays types 0..16 along row 12, in columns 2, 4, ..., 34.
    for (int type = 0; type <= 16; ++type) {
        const float x = static_cast<float>(16 * (2 + 2 * type));
        EXPECT_EQ(scene->getCollisionTile(x + 8.0f, 12 * 16 + 8.0f), type) << type;
        // Cell borders belong to the cell right of and below them.
        EXPECT_EQ(scene->getCollisionTile(x, 12 * 16.0f), type) << type;
        EXPECT_EQ(scene->getCollisionTile(x - 0.01f, 12 * 16 + 8.0f), 0) << type;
    }
}

TEST_F(CollisionTest, OutsideTheMapOrWithoutTheLayerIsEmpty) {
    MapText map(4, 3);
    map.ground(0);
    map.triggers = {ptest::checkpointAt(1, 0, 48)};
    putMap("tiny", map);
    auto scene = play("tiny");
    struct Case {
        float x, y;
        int type;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1},  {-0.5f, 8.0f, 0},    {63.99f, 47.99f, 1}, {64.0f, 8.0f, 0},
        {8.0f, 48.0f, 0}, {8.0f, -0.01f, 0},   {1e30f, 8.0f, 0},    {-1e30f, -1e30f, 0},
        {NAN, 8.0f, 0},   {8.0f, INFINITY, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene->getCollisionTile(c.x, c.y), c.type) << c.x << "," << c.y;

    // The same stage without its "Collision" layer.
    std::string text = map.lua();
    const std::size_t at = text.find("name = \"Collision\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 18, "name = \"Decoration\"");
    putMap("nolayer", text);
    game->sceneManager.clear();
    auto bare = play("nolayer");
    EXPECT_EQ(bare->getCollisionTile(8.0f, 8.0f), 0);
}

TEST_F(CollisionTest, SolidityRuleFollowsTheSceneConditions) {
    auto scene = play("loading");
    GameplayScene& s = *scene;
    ProgressRecord& progress = Settings::instance()->progress;

    // Always solid or never solid.
    for (int type : {1, 4, 5, 14})
        EXPECT_TRUE(s.isSolidTile(type, false)) << type;
    for (int type : {0, 2, 3, 7, 8, 9, 10, 17, 255, -1})
        EXPECT_FALSE(s.isSolidTile(type, true)) << type;

    // Arena walls.
    EXPECT_FALSE(s.isSolidTile(6, true));
    s.setArenaLock(true, false);
    EXPECT_TRUE(s.isSolidTile(6, true));

    // Switches start {on, off, off}.
    EXPECT_TRUE(s.isSolidTile(11, false));
    EXPECT_FALSE(s.isSolidTile(12, false));
    EXPECT_FALSE(s.isSolidTile(13, false));
    s.switchOn[0] = false;
    s.switchOn[2] = true;
    EXPECT_FALSE(s.isSolidTile(11, false));
    EXPECT_TRUE(s.isSolidTile(13, false));

    // Assist floors.
    for (int mode : {0, 1}) {
        game->runState->mode = mode;
        EXPECT_FALSE(s.isSolidTile(15, true)) << mode;
    }
    game->runState->mode = 2;
    EXPECT_TRUE(s.isSolidTile(15, true));
    game->runState.reset();
    EXPECT_FALSE(s.isSolidTile(15, true));

    // The completion gate: only with the gate asked for, and only until 'G'.
    EXPECT_TRUE(s.isSolidTile(16, true));
    EXPECT_FALSE(s.isSolidTile(16, false));
    progress.set(ProgressFlag::GameCompleted);
    EXPECT_FALSE(s.isSolidTile(16, true));
}

TEST_F(CollisionTest, CollidingParticlesStopOnTheGround) {
    MapText map;
    map.ground(12);
    map.triggers = {ptest::checkpointAt(1, 40, 192)};
    putMap("particles", map);
    auto scene = play("particles");
    Particle& p = scene->particles.spawn(
        "Particles/Star", 100.0f, 150.0f, 0.0f, 200.0f, 1.0f, 1.0f, 0.0f, 0, 5.0f,
        Particle::Gravity | Particle::Collide | Particle::LoopUntilLifetime, 0.0f, 0);
    (void)p;
    for (int i = 0; i < 120; ++i)
        scene->updateParticles(ptest::kStep);
    ASSERT_FALSE(scene->particles.particles.empty());
    // Within the ground's top row, not fallen through it.
    EXPECT_LT(scene->particles.particles.front().y, 208.0f);
}

} // namespace
