// The seven stages as generated: every object is one the game knows, pickups lie on a floor and
// doors fill their lock columns, and the hero, moving as his own tuning allows over each stage's
// collision tiles, can get from the first checkpoint to every later one, into every boss arena
// and, once the arena opens, to the exit, but not past a shut arena, and is never trapped.
#include "tests/playscene/playscene_support.h"
#include "tests/playscene/stage_walker.h"

#include "world/entity_factory.h"
#include "world/tile_types.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

const char* const kStages[] = {"intro", "rooftop", "club", "sewer", "factory", "mansion", "office"};

// Foes whose map rectangle is the arena they fight in.
const std::set<std::string> kArenaBosses = {"ConstructionWorker",
                                            "RoofMidboss",
                                            "HoverBoss",
                                            "ClubBoss",
                                            "ClubDJ",
                                            "SewerBoss",
                                            "SplashBoss",
                                            "RefineryBot",
                                            "FactoryBoss",
                                            "Sniper",
                                            "BigBoss",
                                            "Pondrix",
                                            "Hoplite",
                                            "Hades"};

// Bosses whose defeat ends the game by themselves: their stage needs no exit.
const std::set<std::string> kGameEnders = {"Pondrix"};

bool musicExists(const std::string& track) {
    return std::filesystem::exists(std::filesystem::path(QORVA_CONTENT_DIR) / "music" /
                                   (track + ".wav"));
}

class StageContentTest : public ptest::PlaySceneTest {};

// What a stage may hold: the names and types the play scene acts on, the registered factories,
// the texts, tracks and layers they refer to.
TEST_F(StageContentTest, EveryObjectIsOneTheGameKnows) {
    const auto& registry = EntityFactory::registry();
    for (const char* stage : kStages) {
        SCOPED_TRACE(stage);
        auto scene = play(stage);
        Tilemap* map = scene->tilemap.get();
        ASSERT_NE(map, nullptr) << stage << " does not load";
        ASSERT_NE(scene->player, nullptr) << stage << " has no checkpoint 1";
        for (const auto& [layerName, layer] : map->layers) {
            if (layer.type != Tilemap::Layer::ObjectGroup)
                continue;
            for (const Tilemap::MapObject& o : layer.objects) {
                const std::string what = std::string(stage) + ": " + layer.name + " object \"" +
                                         o.name + "\" of type \"" + o.type + "\"";
                bool known = false;
                if (layer.name == "Entities") {
                    if (o.type == "Enemy") {
                        const auto found = registry.find(o.name);
                        known = found != registry.end() && found->second != nullptr;
                    } else if (o.type == "Pickup") {
                        known = o.name == "Health" || o.name == "Ammo";
                    } else if (o.type == "Door") {
                        known = o.name == "Left" || o.name == "Right";
                    }
                } else if (layer.name == "Triggers") {
                    if (o.type == "cover") {
                        known = map->findLayer(o.name) != nullptr;
                    } else if (o.type == "Skin") {
                        known = o.name == "Modern" || o.name == "Classic" || o.name == "Western";
                    } else if (o.type == "trA") {
                        known = !o.name.empty();
                    } else if (o.name == "Code" || o.name == "Victory") {
                        known = true;
                    } else if (o.name == "Music") {
                        known = o.type == "stop" || musicExists(o.type);
                    } else if (o.name == "Checkpoint") {
                        const std::string track = o.getString("music", "");
                        known = o.type == "Checkpoint" && o.getInt("index", 0) > 0 &&
                                (track.empty() || musicExists(track));
                    } else if (o.name == "Tutorial") {
                        known = game->text(o.type) != "!!MISSING KEY!!";
                    } else if (o.name == "Flies") {
                        known = o.type == "left" || o.type == "right";
                    } else if (o.name == "Exit") {
                        known = o.type == "walk" || o.type == "bike";
                    }
                } else if (layer.name == "Camera") {
                    known = o.shape == Tilemap::MapObject::Rectangle;
                }
                EXPECT_TRUE(known) << what << " is not one the game knows";
            }
        }
        game->sceneManager.clear();
    }
}

// What the player sees of the placed props: a pickup is drawn standing on its object's point
// (x, y), so that point is on a floor; a door hangs from its point down 96 pixels, centred on its
// x, so it fills its lock column from six tiles above the floor down to the floor.
TEST_F(StageContentTest, PickupsLieOnTheFloorAndDoorsFillTheirLockColumn) {
    for (const char* stage : kStages) {
        SCOPED_TRACE(stage);
        auto scene = play(stage);
        ASSERT_NE(scene->tilemap.get(), nullptr);
        Tilemap::Layer* entities = scene->tilemap->findLayer("Entities");
        ASSERT_NE(entities, nullptr);
        scene->setArenaLock(true, true);
        const auto solid = [&](float x, float y) {
            return scene->isSolidTile(scene->getCollisionTile(x, y), true);
        };
        for (const Tilemap::MapObject& o : entities->objects) {
            const float x = static_cast<float>(o.x);
            const float y = static_cast<float>(o.y);
            const std::string what = std::string(stage) + ": " + o.name + " " + o.type + " at " +
                                     std::to_string(o.x) + "," + std::to_string(o.y);
            if (o.type == "Pickup") {
                EXPECT_TRUE(solid(x, y + 1.0f) && !solid(x, y - 1.0f))
                    << what << " is not drawn on a floor";
            } else if (o.type == "Door") {
                EXPECT_EQ(o.x % 16, 8) << what << " is not centred on a tile column";
                const bool column = scene->getCollisionTile(x, y + 88.0f) == tiles::ArenaWall;
                EXPECT_TRUE(column && solid(x, y + 97.0f))
                    << what << " does not reach down its lock column to the floor";
            }
        }
        game->sceneManager.clear();
    }
}

// The hero's entry at checkpoint 1 starts the stage clock (only some entries do); without it the
// boss at the end stores a time of 0.
TEST_F(StageContentTest, EveryStageStartsItsClockOnceTheHeroHasEntered) {
    for (const char* stage : kStages) {
        auto scene = play(stage);
        ASSERT_NE(scene->player, nullptr) << stage;
        scene->onShown();
        step(*scene, 12 * 60);
        EXPECT_TRUE(scene->speedrunRunning)
            << stage << ": the entry of checkpoint 1 never starts the stage clock";
        game->sceneManager.clear();
    }
}

// A stage is not one flat run: the places the hero can stand on (a solid cell with a free cell
// above) differ from one column to the next again and again over its length, with the arenas open.
TEST_F(StageContentTest, EveryStageChangesItsFloorHeightOften) {
    constexpr int kMinChanges = 40;
    for (const char* stage : kStages) {
        auto scene = play(stage);
        ASSERT_NE(scene->tilemap.get(), nullptr) << stage;
        scene->setArenaLock(false, true);
        const Tilemap& map = *scene->tilemap;
        const float tile = static_cast<float>(map.tilewidth);
        const auto solid = [&](int column, int row) {
            return scene->isSolidTile(
                scene->getCollisionTile((column + 0.5f) * tile, (row + 0.5f) * tile), true);
        };
        int changes = 0;
        std::vector<int> before;
        for (int column = 0; column < map.width; ++column) {
            std::vector<int> surfaces;
            for (int row = 1; row < map.height; ++row)
                if (solid(column, row) && !solid(column, row - 1))
                    surfaces.push_back(row);
            if (column > 0 && surfaces != before)
                ++changes;
            before = std::move(surfaces);
        }
        EXPECT_GE(changes, kMinChanges) << stage << ": its walkable surfaces change only "
                                        << changes << " times from column to column";
        game->sceneManager.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Reachability: the stage walker (tests/playscene/stage_walker.h) over each stage's tiles.

using stagewalk::Spot;
using stagewalk::Walker;

struct Area {
    std::string what;
    float left, top, right, bottom;
};

bool anyInside(const std::set<Spot>& spots, const Walker& w, const Area& a) {
    return std::any_of(spots.begin(), spots.end(), [&](const Spot& s) {
        const float x = w.centreX(s.column);
        const float y = static_cast<float>(s.row) * w.tile;
        return a.left <= x && x <= a.right && a.top <= y && y <= a.bottom;
    });
}

Area rectOf(const std::string& what, const Tilemap::MapObject& o) {
    return {what, static_cast<float>(o.x), static_cast<float>(o.y),
            static_cast<float>(o.x + o.width), static_cast<float>(o.y + o.height)};
}

// Where a hero inside the boss's arena stands: its rectangle past the first 48 pixels (the
// bosses wake once the hero is that far in), down to four tiles below it (the crane's rectangle
// ends above its floor).
Area arenaOf(const Tilemap::MapObject& o, float tile) {
    Area a = rectOf("the arena of " + o.name, o);
    a.left += 48.0f;
    a.bottom += 4.0f * tile;
    return a;
}

TEST_F(StageContentTest, HeroCanReachEveryCheckpointArenaAndExitButNotPastAShutArena) {
    for (const char* stage : kStages) {
        SCOPED_TRACE(stage);
        auto scene = play(stage);
        ASSERT_NE(scene->tilemap.get(), nullptr);
        ASSERT_NE(scene->player, nullptr);
        Tilemap& map = *scene->tilemap.get();
        holdHero(*scene);
        scene->setArenaLock(false, true);
        const Walker walker(*scene, *scene->player);
        const Walker switched(*scene, *scene->player, true);
        scene->setArenaLock(true, true);
        const Walker locked(*scene, *scene->player);

        std::vector<Area> checkpoints;
        const Tilemap::MapObject* first = nullptr;
        const Tilemap::MapObject* exit = nullptr;
        if (Tilemap::Layer* triggers = map.findLayer("Triggers")) {
            for (const Tilemap::MapObject& o : triggers->objects) {
                if (o.name == "Checkpoint" && o.getInt("index", 0) == 1)
                    first = &o;
                else if (o.name == "Checkpoint")
                    checkpoints.push_back(
                        rectOf("checkpoint " + std::to_string(o.getInt("index", 0)), o));
                else if (o.name == "Exit" || (o.name == "Victory" && !exit))
                    exit = &o; // the last stage ends the game instead
            }
        }
        std::vector<Area> arenas;
        bool endsTheGame = false;
        if (Tilemap::Layer* entities = map.findLayer("Entities")) {
            for (const Tilemap::MapObject& o : entities->objects) {
                if (o.type == "Enemy" && kArenaBosses.count(o.name))
                    arenas.push_back(arenaOf(o, walker.tile));
                endsTheGame = endsTheGame || (o.type == "Enemy" && kGameEnders.count(o.name));
            }
        }
        ASSERT_NE(first, nullptr) << stage << " has no checkpoint 1";
        if (!exit) {
            EXPECT_TRUE(endsTheGame) << stage << " has neither an Exit nor a Victory trigger";
        }
        EXPECT_GE(checkpoints.size(), 2u) << stage << " has fewer than 3 checkpoints";
        EXPECT_FALSE(arenas.empty()) << stage << " has no boss arena";
        // Without an exit (the game ends with the boss) an empty area stands in for it.
        const Area exitArea = exit ? rectOf("the Exit", *exit) : Area{"", 1.0f, 1.0f, 0.0f, 0.0f};

        const Spot start{static_cast<int>(std::floor((first->x + first->width / 2) / walker.tile)),
                         static_cast<int>(std::floor((first->y + first->height) / walker.tile))};
        ASSERT_TRUE(walker.standable(start)) << stage << ": checkpoint 1 is not on a floor";

        // Arenas open: everything is reachable, the switch walls first as the stage starts, then
        // as a fight may turn them.
        const std::set<Spot> open = switched.reach(walker.reach({start}));
        const std::string by =
            std::string(" by the hero's walk and jump (") + stagewalk::kReachMembers + ")";
        for (const Area& a : checkpoints)
            EXPECT_TRUE(anyInside(open, walker, a))
                << stage << ": " << a.what << " cannot be reached from checkpoint 1" << by;
        for (const Area& a : arenas)
            EXPECT_TRUE(anyInside(open, walker, a))
                << stage << ": " << a.what << " cannot be reached from checkpoint 1" << by;
        EXPECT_TRUE(!exit || anyInside(open, walker, exitArea))
            << stage << ": the Exit cannot be reached from checkpoint 1 with the arenas open" << by;

        // No trap: from every place the hero can reach, the way on to the Exit (or, in the last
        // stage, into its final arena) stays open.
        const Area goal = exit ? exitArea : arenas.back();
        std::map<Spot, std::vector<Spot>> from;
        for (const Spot& s : open)
            for (const Walker* w : {&walker, &switched})
                for (const Spot& n : w->next(s))
                    from[n].push_back(s);
        std::set<Spot> onward;
        std::deque<Spot> back;
        for (const Spot& s : open)
            if (anyInside({s}, walker, goal) && onward.insert(s).second)
                back.push_back(s);
        while (!back.empty()) {
            const Spot s = back.front();
            back.pop_front();
            for (const Spot& p : from[s])
                if (onward.insert(p).second)
                    back.push_back(p);
        }
        for (const Spot& s : open)
            EXPECT_TRUE(onward.count(s))
                << stage << ": the hero is stuck at column " << s.column << ", row " << s.row << by;

        // Arenas shut: from inside each, the hero gets neither out nor to the Exit.
        for (const Area& a : arenas) {
            const auto inside = std::find_if(
                open.begin(), open.end(), [&](const Spot& s) { return anyInside({s}, walker, a); });
            if (inside == open.end())
                continue; // reported above
            const std::set<Spot> shut = locked.reach({*inside});
            EXPECT_FALSE(anyInside(shut, walker, exitArea))
                << stage << ": the Exit can be reached from " << a.what << " while it is shut";
            const bool escapes = std::any_of(shut.begin(), shut.end(), [&](const Spot& s) {
                const float x = walker.centreX(s.column);
                return x < a.left - 48.0f - 2.0f * walker.tile || x > a.right + 2.0f * walker.tile;
            });
            EXPECT_FALSE(escapes) << stage << ": the hero can leave " << a.what
                                  << " while it is shut";
        }
        game->sceneManager.clear();
    }
}

} // namespace
