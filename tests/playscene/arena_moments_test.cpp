// What a player sees around the boss arenas of the real stages: a hero thrown against a shut
// door stays outside its column and in sight, a shut arena is seen whole, the bouncer does not
// wait where the hero comes in, and the crane rides below the HUD rows.
#include "tests/playscene/playscene_support.h"

#include "bosses/roof_midboss.h"
#include "enemies/bouncer.h"
#include "game/view.h"
#include "world/component.h"
#include "world/props.h"

#include <cmath>
#include <set>
#include <string>

namespace {

const char* const kStages[] = {"intro", "rooftop", "club", "sewer", "factory", "mansion", "office"};

// Foes that shut an arena and fight in it.
const std::set<std::string> kArenaFoes = {"Bouncer",     "ConstructionWorker",
                                          "RoofMidboss", "HoverBoss",
                                          "ClubBoss",    "ClubDJ",
                                          "SewerBoss",   "SplashBoss",
                                          "RefineryBot", "FactoryBoss",
                                          "Sniper",      "BigBoss",
                                          "Pondrix",     "Hoplite",
                                          "Hades"};

// The HUD's rows (health and gun) take the screen's rows above this one: the gun label's
// baseline is row 34 and its shadow ends there.
constexpr float kHudBottom = 35.0f;

class ArenaMomentsTest : public ptest::PlaySceneTest {
protected:
    // The hero stands on the floor at x, awake, with no hit pending.
    static void standHero(GameplayScene& scene, float x, float floorY) {
        Player& hero = *scene.player;
        hero.x = x;
        hero.y = floorY;
        hero.prevX = x;
        hero.prevY = floorY;
        hero.lastGroundY = floorY;
        hero.velocityX = 0.0f;
        hero.velocityY = 0.0f;
        hero.hurtTimer = 0.0;
        hero.enterIdle();
        // As if he had walked there: no pin from the stage's opening, the view on him.
        scene.cameraPinnedX = false;
        scene.cameraPinnedY = false;
        scene.camera.position.x = x;
        scene.camera.target.x = x;
    }

    static float viewLeft(const GameplayScene& scene) {
        return scene.camera.position.x - kViewHalfWidth;
    }
    static float viewTop(const GameplayScene& scene) {
        return scene.camera.position.y - kViewHalfHeight;
    }
};

// Each pair of doors that shuts an arena (a Left door and the next Right door after it), with
// the foes whose map rectangle lies between them.
struct ArenaDoors {
    const Tilemap::MapObject* left = nullptr;
    const Tilemap::MapObject* right = nullptr;
    std::vector<const Tilemap::MapObject*> foes;
};

std::vector<ArenaDoors> arenasOf(const Tilemap& map) {
    std::vector<ArenaDoors> arenas;
    const Tilemap::Layer* entities = map.findLayer("Entities");
    if (!entities)
        return arenas;
    for (const Tilemap::MapObject& o : entities->objects) {
        if (o.type != "Door" || o.name != "Left")
            continue;
        ArenaDoors arena;
        arena.left = &o;
        for (const Tilemap::MapObject& r : entities->objects)
            if (r.type == "Door" && r.name == "Right" && r.x > o.x &&
                (!arena.right || r.x < arena.right->x))
                arena.right = &r;
        if (!arena.right)
            continue;
        for (const Tilemap::MapObject& f : entities->objects)
            if (kArenaFoes.count(f.name) && f.x >= o.x && f.x + f.width <= arena.right->x)
                arena.foes.push_back(&f);
        arenas.push_back(arena);
    }
    return arenas;
}

// Every door of every stage, shut, with the hero on its inner side a step away: a knock-back
// throw toward it, and a plain hurt push, both end with the hero's body outside the column,
// drawn over the door and inside the camera's view.
TEST_F(ArenaMomentsTest, HeroThrownAgainstAShutDoorEndsOutsideItsColumnAndInSight) {
    // Foes near the doors may hit the hero meanwhile; he must not die of it.
    Settings::instance()->assist_invincibility = true;
    for (const char* stage : kStages) {
        auto scene = play(stage);
        ASSERT_NE(scene->player, nullptr) << stage;
        step(*scene, 300); // the hero's entry is over
        const std::vector<Door*> doors = scene->doors;
        for (std::size_t d = 0; d < doors.size(); ++d) {
            for (const bool knockback : {true, false}) {
                const Door& door = *doors[d];
                // A Left door shuts the arena's left end, so its inside lies to its right.
                const float inward = door.facing == Facing::Left ? 1.0f : -1.0f;
                // The floor under the hero's starting point, which may lie higher than the
                // door's foot.
                const float startX = door.x + inward * 28.0f;
                float floorY = door.y;
                while (floorY < door.y + 96.0f &&
                       !scene->isSolidTile(scene->getCollisionTile(startX, floorY + 1.0f), true))
                    floorY += 1.0f;
                SCOPED_TRACE(std::string(stage) + " door " + std::to_string(d) + " at " +
                             std::to_string(door.x) + (knockback ? " knock-back" : " hurt"));
                Player& hero = *scene->player;
                scene->setArenaLock(true, true);
                standHero(*scene, startX, floorY);
                step(*scene, 2);
                // A boss that starts its fight holds the hero for its entrance; wait it out.
                for (int i = 0; i < 900 && hero.currentState && !hero.currentState->interruptible;
                     ++i)
                    step(*scene);
                standHero(*scene, startX, floorY);
                step(*scene);
                if (knockback) {
                    hero.velocityX = -inward * hero.knockbackPushSpeed;
                    hero.velocityY = -hero.knockbackSpeed;
                    hero.forceState(Player::KnockbackStun);
                    ASSERT_TRUE(hero.inState(Player::KnockbackStun));
                } else {
                    hero.setState(hero.hurt(hero.x + inward * 20.0f, hero.y - 16.0f));
                }
                step(*scene, 150);

                const float columnLeft = door.x - 8.0f;
                const float columnRight = door.x + 8.0f;
                const float bodyLeft = hero.x + hero.bodyBox.left;
                const float bodyRight = hero.x + hero.bodyBox.right;
                EXPECT_TRUE(bodyRight <= columnLeft || bodyLeft >= columnRight)
                    << "the hero stands in the column at " << hero.x;
                EXPECT_GT((hero.x - door.x) * inward, 0.0f) << "the hero went through";
                ASSERT_NE(hero.sprite, nullptr);
                ASSERT_NE(door.sprite, nullptr);
                EXPECT_LT(hero.sprite->depth, door.sprite->depth) << "the door covers the hero";
                EXPECT_LE(std::fabs(hero.x - scene->camera.position.x), 200.0f - 5.0f)
                    << "the hero is out of view at " << hero.x << "," << hero.y << " camera "
                    << scene->camera.position.x << "," << scene->camera.position.y;
                scene->setArenaLock(false, true);
            }
        }
        game->sceneManager.clear();
    }
}

// With an arena shut, the view holds both its doors and the whole stretch its foes fight over,
// wherever the hero stands in it.
TEST_F(ArenaMomentsTest, AShutArenaShowsBothDoorsAndItsFoes) {
    Settings::instance()->assist_invincibility = true;
    int checked = 0;
    for (const char* stage : kStages) {
        auto scene = play(stage);
        ASSERT_NE(scene->tilemap.get(), nullptr) << stage;
        step(*scene, 300); // the hero's entry is over
        for (const ArenaDoors& arena : arenasOf(*scene->tilemap.get())) {
            const float leftX = static_cast<float>(arena.left->x);
            const float rightX = static_cast<float>(arena.right->x);
            const float floorY = static_cast<float>(arena.left->y + 96);
            for (const float share : {0.15f, 0.5f, 0.85f}) {
                SCOPED_TRACE(std::string(stage) + " arena at " + std::to_string(arena.left->x) +
                             ", hero at share " + std::to_string(share));
                scene->setArenaLock(true, true);
                standHero(*scene, leftX + (rightX - leftX) * share, floorY);
                step(*scene, 120);
                const float left = viewLeft(*scene);
                const float right = left + kViewWidth;
                const float top = viewTop(*scene);
                EXPECT_LE(left, leftX - 8.0f) << "the left door is cut off";
                EXPECT_GE(right, rightX + 8.0f) << "the right door is cut off";
                for (const Tilemap::MapObject* door : {arena.left, arena.right}) {
                    EXPECT_GE(static_cast<float>(door->y), top) << "a door's top is out of view";
                    EXPECT_LE(static_cast<float>(door->y + door->height), top + kViewHeight)
                        << "a door's foot is out of view";
                }
                for (const Tilemap::MapObject* foe : arena.foes) {
                    EXPECT_GE(static_cast<float>(foe->x), left) << foe->name;
                    EXPECT_LE(static_cast<float>(foe->x + foe->width), right) << foe->name;
                }
                scene->setArenaLock(false, true);
                ++checked;
            }
        }
        game->sceneManager.clear();
    }
    EXPECT_GE(checked, 3 * 11); // every door pair of the stages was looked at
}

// A bouncer waits at the far end of its stretch, not where the hero walks in past the left door.
TEST_F(ArenaMomentsTest, TheBouncerWaitsAwayFromTheEntry) {
    int checked = 0;
    for (const char* stage : kStages) {
        auto scene = play(stage);
        ASSERT_NE(scene->tilemap.get(), nullptr) << stage;
        for (const ArenaDoors& arena : arenasOf(*scene->tilemap.get())) {
            for (const Tilemap::MapObject* foe : arena.foes) {
                if (foe->name != "Bouncer")
                    continue;
                SCOPED_TRACE(std::string(stage) + " bouncer at " + std::to_string(foe->x));
                const Bouncer* bouncer = nullptr;
                for (const auto& entity : scene->entities)
                    if (auto* b = dynamic_cast<const Bouncer*>(entity.get());
                        b && b->zoneLeft == static_cast<float>(foe->x))
                        bouncer = b;
                ASSERT_NE(bouncer, nullptr);
                // The entry is the left door's column; the hero steps into the stretch there.
                const float entry = static_cast<float>(arena.left->x) + 8.0f;
                EXPECT_GE(bouncer->x - entry, 128.0f) << "the bouncer waits at the entry";
                EXPECT_GE(bouncer->homeX - entry, 128.0f);
                EXPECT_LE(bouncer->x, static_cast<float>(arena.right->x) - 8.0f)
                    << "the bouncer waits outside its arena";
                ++checked;
            }
        }
        game->sceneManager.clear();
    }
    EXPECT_EQ(checked, 2); // the first stage's and the club's
}

// The rooftop crane's carriage, from its arrival to its fall, never rides up behind the HUD.
TEST_F(ArenaMomentsTest, TheCraneRidesBelowTheHudRows) {
    Settings::instance()->assist_invincibility = true;
    auto scene = play("rooftop");
    ASSERT_NE(scene->tilemap.get(), nullptr);
    step(*scene, 300); // the hero's entry is over
    RoofMidboss* crane = nullptr;
    for (const auto& entity : scene->entities)
        if (auto* c = dynamic_cast<RoofMidboss*>(entity.get()))
            crane = c;
    ASSERT_NE(crane, nullptr);
    standHero(*scene, (crane->arenaLeft + crane->arenaRight) * 0.5f, crane->arenaBottom + 64.0f);
    int seen = 0;
    for (int i = 0; i < 60 * 20; ++i) {
        step(*scene);
        float box[4];
        if (!crane->carriage || !crane->carriage->getHitbox("EnemyHit", box))
            continue;
        const float top = crane->carriage->getWorldY() + box[1];
        const float screenX = crane->carriage->getWorldX() - viewLeft(*scene);
        if (screenX < -24.0f || screenX > kViewWidth + 24.0f)
            continue; // still off the side of the view
        ++seen;
        ASSERT_GE(top - viewTop(*scene), kHudBottom) << "behind the HUD at step " << i;
    }
    EXPECT_GT(seen, 60);
    EXPECT_TRUE(scene->arenaLocked);
}

} // namespace
