// The first stage as a player meets it, with the hero's own keys: the first spike row costs one
// pip a hit and no more than one in each hurt period, and the Bouncer, once beaten, stays beaten
// after a death in a pit and the respawn before the next checkpoint.
#include "tests/playscene/playscene_support.h"

#include "enemies/bouncer.h"
#include "world/tile_types.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The hero's invulnerability after a hurt, in fixed steps.
constexpr int kHurtSteps = 90; // 1.5 s

class FirstStageTest : public ptest::PlaySceneTest {
protected:
    // The intro stage, past the hero's entry.
    std::shared_ptr<GameplayScene> intro() {
        auto scene = play("intro");
        EXPECT_NE(scene->tilemap.get(), nullptr);
        EXPECT_NE(scene->player, nullptr);
        step(*scene, 300);
        return scene;
    }

    // One step with these actions held, as the input poll leaves them.
    static void stepHolding(GameplayScene& scene, std::uint64_t held) {
        PlayerInput& input = Input::instance().players[currentPlayer];
        input.previous = input.current;
        input.current = held;
        step(scene);
    }

    // The hero stands at x on the first floor at or below y, as if he had walked there.
    static void standHero(GameplayScene& scene, float x, float y) {
        const float th = static_cast<float>(scene.tilemap->tileheight);
        float floor = y;
        while (floor < static_cast<float>(scene.tilemap->height) * th &&
               !scene.isSolidTile(scene.getCollisionTile(x, floor + 1.0f), true))
            floor = (std::floor(floor / th) + 1.0f) * th;
        Player& hero = *scene.player;
        hero.x = hero.prevX = x;
        hero.y = hero.prevY = floor;
        hero.lastGroundY = floor;
        hero.velocityX = hero.velocityY = 0.0f;
        hero.hurtTimer = 0.0;
        hero.enterIdle();
        scene.cameraPinnedX = false;
        scene.cameraPinnedY = false;
        scene.camera.position.x = scene.camera.target.x = x;
    }

    // The first column of harm tiles from column `from` on, on the hero's floor row.
    static int firstSpikeColumn(GameplayScene& scene, int from, float floorY) {
        const float tw = static_cast<float>(scene.tilemap->tilewidth);
        for (int column = from; column < scene.tilemap->width; ++column)
            if (scene.getCollisionTile((static_cast<float>(column) + 0.5f) * tw, floorY - 1.0f) ==
                tiles::Harmful)
                return column;
        return -1;
    }

    // The first column from `from` on with nothing solid in it: a pit.
    static int firstPitColumn(GameplayScene& scene, int from) {
        const float tw = static_cast<float>(scene.tilemap->tilewidth);
        const float th = static_cast<float>(scene.tilemap->tileheight);
        for (int column = from; column < scene.tilemap->width; ++column) {
            bool solid = false;
            for (int row = 0; row < scene.tilemap->height && !solid; ++row)
                solid = scene.isSolidTile(
                    scene.getCollisionTile((static_cast<float>(column) + 0.5f) * tw,
                                           (static_cast<float>(row) + 0.5f) * th),
                    true);
            if (!solid)
                return column;
        }
        return -1;
    }

    static Bouncer* liveBouncer(GameplayScene& scene) {
        for (const auto& entity : scene.entities)
            if (auto* bouncer = dynamic_cast<Bouncer*>(entity.get());
                bouncer && !bouncer->pendingRemoval)
                return bouncer;
        return nullptr;
    }
};

// The hero walks from a few columns before the first spike row into it, and either keeps walking
// right or stops once the first hit has thrown him up (he lands back in the spikes). Each hit
// takes one pip, and after each the spikes leave him alone for the whole hurt period: four pips
// last at least three periods.
TEST_F(FirstStageTest, TheFirstSpikeRowTakesOnePipPerHurtPeriod) {
    struct Case {
        const char* name;
        bool stopAfterFirstHit;
    };
    const Case cases[] = {{"keeps walking", false}, {"stops in the spikes", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = intro();
        ASSERT_NE(scene->player, nullptr);
        const float tw = static_cast<float>(scene->tilemap->tilewidth);
        // On the ground under the girder the gunner stands on, a few steps before the spikes.
        standHero(*scene, 40.0f * tw + 8.0f, 170.0f);
        const float floorY = scene->player->y;
        const int spikes = firstSpikeColumn(*scene, 40, floorY);
        ASSERT_GT(spikes, 40);
        ASSERT_LT(spikes, 50) << "the first spike row moved";
        scene->health = 4; // four pips left, as the player had

        std::vector<int> hits; // the step of each pip lost
        int health = scene->health;
        for (int i = 0; i < 8 * 60 && scene->health > 0; ++i) {
            const bool walk = !(c.stopAfterFirstHit && !hits.empty());
            stepHolding(*scene, walk ? actionMask(InputAction::Right) : 0);
            if (scene->health < health) {
                EXPECT_EQ(health - scene->health, 1) << "one hit took more than a pip";
                hits.push_back(i);
                health = scene->health;
            }
        }
        ASSERT_FALSE(hits.empty()) << "the hero never reached the spikes";
        EXPECT_LT(hits.front(), 2 * 60);
        for (std::size_t k = 1; k < hits.size(); ++k)
            EXPECT_GE(hits[k] - hits[k - 1], kHurtSteps)
                << "pip " << k + 1 << " lost " << hits[k] - hits[k - 1]
                << " steps after the one before";
        if (c.stopAfterFirstHit) {
            // Standing in the spikes he is hurt again each time his grace runs out.
            EXPECT_GE(hits.size(), 3u);
        }
        game->sceneManager.clear();
    }
}

// The Bouncer is beaten, the hero then falls into a pit before he reaches the next checkpoint and
// comes back at the last one: the Bouncer is not there again, and walking through its stretch
// leaves the arena open.
TEST_F(FirstStageTest, ABeatenBouncerStaysBeatenAfterADeathInAPit) {
    auto scene = intro();
    ASSERT_NE(scene->player, nullptr);
    Player& hero = *scene->player;
    const float tw = static_cast<float>(scene->tilemap->tilewidth);

    // The checkpoint before the Bouncer is reached on the way.
    const Tilemap::MapObject* checkpoint = scene->findCheckpointTrigger(2);
    ASSERT_NE(checkpoint, nullptr);
    const float checkpointX = static_cast<float>(checkpoint->x + checkpoint->width / 2);
    standHero(*scene, checkpointX, static_cast<float>(checkpoint->y));
    step(*scene, 2);
    ASSERT_EQ(scene->checkpointIndex, 2);

    Bouncer* bouncer = liveBouncer(*scene);
    ASSERT_NE(bouncer, nullptr);
    const float zoneLeft = bouncer->zoneLeft;
    const float zoneRight = bouncer->zoneRight;
    const Tilemap::MapObject* next = scene->findCheckpointTrigger(3);
    ASSERT_NE(next, nullptr);
    ASSERT_GT(static_cast<float>(next->x), zoneRight);

    // Into its stretch: the arena shuts; four blows, the hurt period between them, beat it.
    standHero(*scene, zoneLeft + 48.0f, bouncer->y - 16.0f);
    step(*scene, 2);
    ASSERT_TRUE(scene->arenaLocked);
    HurtResult result = HurtResult::Ignored;
    for (int blow = 0; blow < bouncer->tuning().maxHitPoints; ++blow) {
        step(*scene, 20);
        scene->health = scene->maxHealth; // its kicks are not what this is about
        result = bouncer->hurt(bouncer->sprite, qel::Atlas::Hitbox{}, 2, bouncer->x, bouncer->y);
        if (result == HurtResult::Killed && !bouncer->respawnsWhenKilled)
            bouncer->killed = true;
    }
    ASSERT_EQ(result, HurtResult::Killed);
    step(*scene, 30);
    ASSERT_FALSE(scene->arenaLocked);

    // A fall into a pit: the hero comes back at the checkpoint before the Bouncer.
    const int pit = firstPitColumn(*scene, 0);
    ASSERT_GT(pit, 0);
    standHero(*scene, (static_cast<float>(pit) + 0.5f) * tw, 0.0f);
    const int deaths = game->runState->deaths;
    bool respawned = false;
    for (int i = 0; i < 10 * 60 && !respawned; ++i) {
        step(*scene);
        respawned =
            game->runState->deaths > deaths && scene->transitionState == 0 && hero.x == checkpointX;
    }
    ASSERT_TRUE(respawned);
    EXPECT_EQ(liveBouncer(*scene), nullptr) << "the beaten Bouncer is back";
    EXPECT_FALSE(scene->arenaLocked);

    // Through the stretch and past its post: the arena stays open.
    for (float x = zoneLeft + 16.0f; x < zoneRight + 32.0f; x += 16.0f) {
        standHero(*scene, x, static_cast<float>(checkpoint->y));
        step(*scene, 5);
        EXPECT_FALSE(scene->arenaLocked) << "locked with the hero at x " << x;
    }
    EXPECT_EQ(liveBouncer(*scene), nullptr);
}

} // namespace
