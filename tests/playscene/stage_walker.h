// Reachability: standing places of the hero, linked by walks, falls and jumps simulated with the
// hero's own speeds, gravity and body box against the scene's own solidity rule. The stage checks
// prove the geometry with it; the pilot chooses its routes with it.
#pragma once

#include "hero/player.h"
#include "hero/player_tuning.h"
#include "play/gameplay_scene.h"
#include "tests/playscene/playscene_support.h"
#include "world/tile_types.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <set>
#include <vector>

namespace stagewalk {

// The members of the hero's record a reach depends on: a check that finds a place out of reach
// names them, so that a retune of his walk or jump that cuts a way off says where to look.
inline constexpr const char* kReachMembers =
    "PlayerTuning::walk.speed, walk.acceleration, jump.velocity, baseGravity, maxVerticalSpeed";

struct Spot {
    int column = 0;
    int row = 0; // the hero's feet rest on the top edge of this row
    bool operator<(const Spot& o) const {
        return column != o.column ? column < o.column : row < o.row;
    }
    bool operator==(const Spot& o) const { return column == o.column && row == o.row; }
};

// One way from a standing place to another: a walk to the next column, a step off an edge or a
// jump, steered toward `dir` from flight frame `from` to frame `until` (see Walker::fly).
struct Move {
    Spot to;
    enum Kind { Walk, Step, Jump } kind = Walk;
    int dir = 0;
    int from = 0;
    int until = 0;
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
        const PlayerTuning& t = hero.tuning();
        float x = centreX(start.column);
        float y = static_cast<float>(start.row) * tile;
        float vy = jump ? t.jump.velocity : 0.0f;
        float vx = from == 0 ? static_cast<float>(direction) * t.walk.speed : 0.0f;
        const float dt = static_cast<float>(ptest::kStep);
        const float bottom = static_cast<float>(rows + 1) * tile;
        if (!jump) // a step off: the body first moves clear of the ledge
            x += static_cast<float>(direction) * (tile * 0.5f + b.right);
        for (int frame = 0; frame < 600; ++frame) {
            const float want = frame >= from && frame < until
                                   ? static_cast<float>(direction) * t.walk.speed
                                   : 0.0f;
            const float step = t.walk.acceleration * dt;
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
            vy = std::min(vy + t.baseGravity * dt, t.maxVerticalSpeed);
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

    // Every move from a standing place and where it lands.
    std::vector<Move> moves(const Spot& s) const {
        std::vector<Move> out;
        for (const int d : {-1, 1}) {
            const Spot side{s.column + d, s.row};
            if (standable(side)) {
                out.push_back({side, Move::Walk, d, 0, 0});
            } else if (bodyFree(centreX(side.column), static_cast<float>(s.row) * tile)) {
                for (const int hold : {4, 10, 20, 40, 600})
                    if (auto landed = fly(s, false, d, 0, hold))
                        out.push_back({*landed, Move::Step, d, 0, hold});
            }
            for (const int from : {0, 10, 20})
                for (const int hold : {6, 12, 20, 30, 45, 600})
                    if (auto landed = fly(s, true, d, from, from + hold))
                        out.push_back({*landed, Move::Jump, d, from, from + hold});
        }
        if (auto landed = fly(s, true, 0, 0, 0))
            out.push_back({*landed, Move::Jump, 0, 0, 0});
        return out;
    }

    std::vector<Spot> next(const Spot& s) const {
        std::vector<Spot> out;
        for (const Move& m : moves(s))
            out.push_back(m.to);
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

} // namespace stagewalk
