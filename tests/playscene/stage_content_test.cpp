// The seven stages as generated: every object is one the game knows, pickups lie on a floor and
// doors fill their lock columns, and the hero, moving as his own tuning allows over each stage's
// collision tiles, can get from the first checkpoint to every later one, into every boss arena
// and, once the arena opens, to the exit, but not past a shut arena, and is never trapped.
#include "tests/playscene/playscene_support.h"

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
// Reachability: standing places of the hero, linked by walks, falls and jumps simulated with the
// hero's own speeds, gravity and body box against the scene's own solidity rule.

struct Spot {
    int column = 0;
    int row = 0; // the hero's feet rest on the top edge of this row
    bool operator<(const Spot& o) const {
        return column != o.column ? column < o.column : row < o.row;
    }
    bool operator==(const Spot& o) const { return column == o.column && row == o.row; }
};

// The scene's tile types are read once per cell and its solidity rule once per type, under the
// arena lock as the scene has it when the walker is made; `switched` turns the switch walls
// (types 11 to 13) the other way, as a boss fight that drops a false floor leaves them.
class Walker {
public:
    Walker(GameplayScene& scene, const Player& hero, bool switched = false) : hero(hero) {
        const Tilemap* map = scene.tilemap.get();
        columns = map->width;
        rows = map->height;
        tile = static_cast<float>(map->tilewidth);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                types.push_back(scene.getCollisionTile(centreX(column), centreX(row)));
        for (int type = 0; type < 32; ++type)
            solidType[type] =
                scene.isSolidTile(type, true) != (switched && type >= 11 && type <= 13);
    }

    int typeAt(float x, float y) const {
        const int column = static_cast<int>(std::floor(x / tile));
        const int row = static_cast<int>(std::floor(y / tile));
        if (column < 0 || row < 0 || column >= columns || row >= rows)
            return 0;
        return types[static_cast<std::size_t>(row * columns + column)];
    }
    bool solid(float x, float y) const {
        const int type = typeAt(x, y);
        return type >= 0 && type < 32 && solidType[type];
    }
    bool harmful(float x, float y) const { return typeAt(x, y) == tiles::Harmful; }
    float centreX(int column) const { return (static_cast<float>(column) + 0.5f) * tile; }

    // The body box at (x, y) touches nothing solid.
    bool bodyFree(float x, float y) const {
        const auto& b = hero.bodyBox;
        for (const float px : {x + b.left + 1.0f, x, x + b.right - 1.0f})
            for (const float py : {y + b.top + 1.0f, y + b.top * 0.5f, y + b.bottom - 1.0f})
                if (solid(px, py))
                    return false;
        return true;
    }
    bool standable(const Spot& s) const {
        if (s.column < 0 || s.column >= columns || s.row <= 0 || s.row >= rows)
            return false;
        const float x = centreX(s.column);
        const float y = static_cast<float>(s.row) * tile;
        const auto& b = hero.bodyBox;
        const bool floor = solid(x + b.left + 1.0f, y) || solid(x + b.right - 1.0f, y);
        return floor && bodyFree(x, y) && !harmful(x, y - 1.0f);
    }

    // One flight from a standing place: a jump (or a step off an edge) steered toward `direction`
    // from frame `from` to frame `until` and braked after it, at the hero's air acceleration. A
    // flight steered from its first frame starts at a run. Returns the landing place.
    std::optional<Spot> fly(const Spot& start, bool jump, int direction, int from,
                            int until) const {
        const auto& b = hero.bodyBox;
        float x = centreX(start.column);
        float y = static_cast<float>(start.row) * tile;
        float vy = jump ? hero.jumpVelocity : 0.0f;
        float vx = from == 0 ? static_cast<float>(direction) * hero.walkSpeed : 0.0f;
        const float dt = static_cast<float>(ptest::kStep);
        const float bottom = static_cast<float>(rows + 1) * tile;
        if (!jump) // a step off: the body first moves clear of the ledge
            x += static_cast<float>(direction) * (tile * 0.5f + b.right);
        for (int frame = 0; frame < 600; ++frame) {
            const float want = frame >= from && frame < until
                                   ? static_cast<float>(direction) * hero.walkSpeed
                                   : 0.0f;
            const float step = hero.walkAcceleration * dt;
            vx = want > vx ? std::min(vx + step, want) : std::max(vx - step, want);
            // Horizontal step against the walls.
            const float nx = x + vx * dt;
            const float edge = nx + (vx < 0.0f ? b.left : b.right);
            bool blocked = false;
            for (const float py : {y + b.top + 1.0f, y + b.top * 0.5f, y + b.bottom - 1.0f})
                blocked = blocked || solid(edge, py);
            if (!blocked)
                x = nx;
            // Vertical step: gravity with the jump held, capped fall speed.
            vy = std::min(vy + hero.baseGravity * dt, hero.maxVerticalSpeed);
            const float ny = y + vy * dt;
            if (vy < 0.0f) {
                if (solid(x + b.left + 1.0f, ny + b.top) || solid(x + b.right - 1.0f, ny + b.top))
                    vy = 0.0f;
                else
                    y = ny;
            } else {
                if (solid(x + b.left + 1.0f, ny) || solid(x + b.right - 1.0f, ny)) {
                    const Spot landed{static_cast<int>(std::floor(x / tile)),
                                      static_cast<int>(std::floor(ny / tile))};
                    if (standable(landed))
                        return landed;
                    return std::nullopt;
                }
                y = ny;
            }
            if (y > bottom)
                return std::nullopt; // fell out of the map
        }
        return std::nullopt;
    }

    std::vector<Spot> next(const Spot& s) const {
        std::vector<Spot> out;
        for (const int d : {-1, 1}) {
            const Spot side{s.column + d, s.row};
            if (standable(side)) {
                out.push_back(side);
            } else if (bodyFree(centreX(side.column), static_cast<float>(s.row) * tile)) {
                for (const int hold : {4, 10, 20, 40, 600})
                    if (auto landed = fly(s, false, d, 0, hold))
                        out.push_back(*landed);
            }
            for (const int from : {0, 10, 20})
                for (const int hold : {6, 12, 20, 30, 45, 600})
                    if (auto landed = fly(s, true, d, from, from + hold))
                        out.push_back(*landed);
        }
        if (auto landed = fly(s, true, 0, 0, 0))
            out.push_back(*landed);
        return out;
    }

    // Every standing place reachable from the starts.
    std::set<Spot> reach(const std::set<Spot>& starts) const {
        std::set<Spot> seen = starts;
        std::deque<Spot> open(starts.begin(), starts.end());
        while (!open.empty()) {
            const Spot s = open.front();
            open.pop_front();
            for (const Spot& n : next(s))
                if (seen.insert(n).second)
                    open.push_back(n);
        }
        return seen;
    }

    const Player& hero;
    std::vector<int> types;
    bool solidType[32] = {};
    int columns = 0;
    int rows = 0;
    float tile = 16.0f;
};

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
        for (const Area& a : checkpoints)
            EXPECT_TRUE(anyInside(open, walker, a))
                << stage << ": " << a.what << " cannot be reached from checkpoint 1";
        for (const Area& a : arenas)
            EXPECT_TRUE(anyInside(open, walker, a))
                << stage << ": " << a.what << " cannot be reached from checkpoint 1";
        EXPECT_TRUE(!exit || anyInside(open, walker, exitArea))
            << stage << ": the Exit cannot be reached from checkpoint 1 with the arenas open";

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
                << stage << ": the hero is stuck at column " << s.column << ", row " << s.row;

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
