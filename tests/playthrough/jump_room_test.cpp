// Room on every jump the pilot's way over a stage needs. A jump a player has to make must forgive
// a take-off a little early or late, or a new player falls into the gap or the spikes again and
// again; the walker that plans the way flies each jump from the middle of its column alone and
// cannot tell.
//
// What is taken as room. The foes are taken off the stage (its tiles alone are under test) and
// the way is planned from the first checkpoint to the exit; the jumps on it that pass over a pit
// (no floor down to the stage's bottom) or over hurting tiles are those a player must make. Each
// is taken by the real hero in the real play scene with the hero's own keys, from take-off points
// every 2 px across two tiles either side of the middle of its column. A take-off point has the
// hero's middle over the floor (the few pixels he may stand on past an edge on one foot are the
// game's grace, not room). A running jump (one the way steers from its first frame) leaves at
// full walking speed; from a stand too short to run on (a crate or a post no more than two tiles
// wide) a player hops on from a standstill, a shorter jump, so there it is taken from a
// standstill as well. The jump key is held to the full height; the flight is steered as the way
// steers it, or else toward the middle of the landing column and braked there, as a player aims.
// The jump is good when the hero comes to stand past the last pit or hurting column under it,
// somewhere the way goes on from, having touched no hurting tile. The room is the width of the
// widest run of good take-off points, and a tile of it is wanted: then there is a best point from
// which a jump taken anywhere up to half a tile before or after it is good.
#include "hero/hero_figures.h"
#include "tests/playscene/playscene_support.h"
#include "tests/playscene/stage_walker.h"
#include "tests/playthrough/pilot.h"
#include "tests/playthrough/route.h"
#include "tests/playthrough/stage_play_test.h"
#include "world/props.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using stagewalk::Move;
using stagewalk::Spot;

constexpr float kTile = 16.0f;
constexpr float kReach = 32.0f; // take-off points tried either side of the column's middle
constexpr float kStride = 2.0f;

// A run of good take-off points, as offsets from the middle of the take-off column.
struct Span {
    float low = 0.0f, high = -1.0f;
    float width() const { return high < low ? 0.0f : high - low; }
};

struct Room {
    Spot from;
    Move move;
    Span run;              // at full walking speed
    bool standing = false; // from a stand too short to run on: from a standstill as well
    Span still;
    float width() const { return standing ? std::min(run.width(), still.width()) : run.width(); }
};

class JumpRoomTest : public ptest::StagePlayTest,
                     public ::testing::WithParamInterface<const char*> {
protected:
    void tick(std::uint64_t held) {
        PlayerInput& input = Input::instance().players[currentPlayer];
        input.previous = input.current;
        input.current = held;
        scene->flyCooldown = 1.0e9; // no flies sent in either
        game->update(ptest::kStep);
    }

    static std::uint64_t bit(InputAction a) { return actionMask(a); }
    static std::uint64_t dirBit(int d) {
        return d == 0 ? 0 : bit(d > 0 ? InputAction::Right : InputAction::Left);
    }
    static bool airborne(const Player& hero) {
        for (int id : {Player::JumpUp, Player::JumpDown, Player::JumpUpGun, Player::JumpDownGun})
            if (hero.inState(id))
                return true;
        return false;
    }

    // Puts the hero on the take-off floor at x, running toward the jump or standing.
    void placeHero(const Spot& s, float x, bool running, int dir) {
        Player& hero = *scene->player;
        // What the last try left (a landing, a hit) is let go first.
        tick(0);
        hero.forceState(running ? Player::Walking : Player::Idle);
        hero.velocityX = running ? static_cast<float>(dir) * hero.walkSpeed : 0.0f;
        hero.velocityY = 0.0f;
        hero.gravity = 0.0f;
        hero.jumpCount = 0;
        hero.coyoteTimer = 0.0;
        hero.jumpQueued = false;
        hero.ceilingY = 0.0f;
        hero.hurtTimer = 0.0;
        if (dir != 0)
            hero.facing = dir > 0 ? Facing::Right : Facing::Left;
        // One step short of the take-off point: the step that presses the key brings him there.
        hero.x = x - hero.velocityX * static_cast<float>(ptest::kStep);
        hero.y = static_cast<float>(s.row) * kTile;
        hero.prevX = hero.x;
        hero.prevY = hero.y;
        hero.lastGroundY = hero.y;
        scene->health = fullHealth;
        scene->arenaLocked = false; // a checkpoint passed on the way may have shut one
        Input::instance().players[currentPlayer] = PlayerInput{};
    }

    enum class Steer { Planned, Aimed };

    // One jump from the take-off point x with the hero's own keys: true when he comes to stand
    // on the far side with no hurting tile touched.
    bool jump(const Spot& s, const Move& m, float x, Steer steer, bool standing) {
        const float y = static_cast<float>(s.row) * kTile;
        if (!walker->solid(x, y) || !walker->bodyFree(x, y) || walker->harmful(x, y - 1.0f))
            return false; // nowhere to leave from
        const bool running = !standing && m.from == 0 && m.dir != 0;
        placeHero(s, x, running, m.dir);
        const Player& hero = *scene->player;
        const float aim = walker->centreX(m.to.column);
        const int far = farSide(s, m);
        const float lowest = static_cast<float>(std::max(s.row, m.to.row) + 2) * kTile;
        const float brake = hero.walkAcceleration * static_cast<float>(ptest::kStep);
        for (int frame = 0; frame < 150; ++frame) {
            std::uint64_t bits = bit(InputAction::Jump);
            bool steered = false;
            if (frame == 0)
                steered = running;
            else if (steer == Steer::Planned)
                steered = frame >= m.from && frame < m.until;
            else
                steered = frame >= m.from && (aim - hero.x) * static_cast<float>(m.dir) > 2.0f;
            if (steered)
                bits |= dirBit(m.dir);
            else if (frame > 0 && std::fabs(hero.velocityX) > brake)
                bits |= dirBit(hero.velocityX > 0.0f ? -1 : 1);
            tick(bits);
            if (frame == 0 && !hero.inState(Player::JumpUp))
                return false; // no take-off
            if (hero.inState(Player::Hurt) || scene->health < fullHealth ||
                walker->harmful(hero.x, hero.y - 1.0f))
                return false;
            if (hero.y > lowest)
                return false; // fell short, into the gap
            if (frame > 2 && !airborne(hero)) {
                const std::optional<Spot> at = route->spotOf(hero);
                return at && (hero.x - walker->centreX(far)) * static_cast<float>(m.dir) > -8.0f &&
                       route->costFrom(*at) < std::numeric_limits<double>::infinity();
            }
        }
        return false;
    }

    bool good(const Spot& s, const Move& m, float x, bool standing) {
        return jump(s, m, x, Steer::Planned, standing) || jump(s, m, x, Steer::Aimed, standing);
    }

    // A column the flight passes over is a pit (no floor down to the stage's bottom) or holds
    // hurting tiles: falling short there costs a pip or a life.
    bool pitOrHarm(int column, int fromRow) const {
        for (int r = fromRow; r < walker->rows; ++r) {
            const float y = static_cast<float>(r) * kTile + 1.0f;
            if (walker->harmful(walker->centreX(column), y))
                return true;
            if (walker->solid(walker->centreX(column), y))
                return false;
        }
        return true;
    }
    bool overPitOrHarm(const Spot& s, const Move& m) const { return farSide(s, m) != s.column; }
    // The first column past the last pit or hurting column under the flight (the take-off column
    // when there is none): the far side begins there.
    int farSide(const Spot& s, const Move& m) const {
        int far = s.column;
        if (m.dir != 0)
            for (int c = s.column + m.dir; c != m.to.column; c += m.dir)
                if (pitOrHarm(c, std::min(s.row, m.to.row)))
                    far = c + m.dir;
        return far;
    }

    // A stand no wider than two tiles (a crate, a post): too short to run on.
    bool narrow(const Spot& s) const {
        int width = 0;
        for (int c = s.column - 2; c <= s.column + 2; ++c)
            width += walker->standable({c, s.row});
        return width <= 2;
    }

    // The widest run of good take-off points around the middle of the take-off column.
    Span widest(const Spot& s, const Move& m, bool standing) {
        Span best;
        const float middle = walker->centreX(s.column);
        float start = 0.0f;
        bool inRun = false;
        for (float off = -kReach; off <= kReach; off += kStride) {
            if (good(s, m, middle + off, standing)) {
                if (!inRun)
                    start = off;
                inRun = true;
                if (off - start > best.high - best.low) {
                    best.low = start;
                    best.high = off;
                }
            } else {
                inRun = false;
            }
        }
        return best;
    }

    Room measure(const Spot& s, const Move& m) {
        Room room{s, m, {}, false, {}};
        room.run = widest(s, m, false);
        room.standing = m.from == 0 && m.dir != 0 && narrow(s);
        if (room.standing)
            room.still = widest(s, m, true);
        return room;
    }

    std::unique_ptr<stagewalk::Walker> walker;
    std::unique_ptr<pilot::Route> route;
    int fullHealth = 0;
};

TEST_P(JumpRoomTest, EveryJumpOnTheWayHasATileOfRoom) {
    const std::string map = GetParam();
    scene = play(map, 1);
    ASSERT_NE(scene->player, nullptr);
    for (int i = 0; i < 180; ++i)
        tick(0); // the hero's entry
    // The stage's tiles alone: every foe and boss off it (its doors and posts stay).
    for (Actor* actor : scene->mapActors) {
        const bool post = std::any_of(scene->checkpoints.begin(), scene->checkpoints.end(),
                                      [&](const auto& c) { return c.second == actor; });
        if (actor != scene->player && !post &&
            std::find(scene->doors.begin(), scene->doors.end(), actor) == scene->doors.end() &&
            actor != static_cast<Actor*>(scene->bikeDummy))
            actor->pendingRemoval = true;
    }
    tick(0);
    fullHealth = scene->health;
    for (int i = 0; i < 600 && !scene->player->inState(Player::Idle); ++i)
        tick(0); // the entry played out

    const Tilemap::MapObject* last = nullptr;
    for (const Tilemap::MapObject& o : scene->tilemap->findLayer("Entities")->objects)
        if (o.name == "Pondrix")
            last = &o;
    ASSERT_TRUE(scene->exitTrigger || last) << map << " has no exit";
    pilot::Rect goal;
    if (scene->exitTrigger) {
        const auto& e = *scene->exitTrigger;
        goal = {static_cast<float>(e.x), static_cast<float>(e.y), static_cast<float>(e.x + e.width),
                static_cast<float>(e.y + e.height)};
    } else {
        goal = {static_cast<float>(last->x) + 48.0f, static_cast<float>(last->y),
                static_cast<float>(last->x + last->width),
                static_cast<float>(last->y + last->height) + 64.0f};
    }
    const Player& hero = *scene->player;
    walker = std::make_unique<stagewalk::Walker>(*scene, hero);
    route = std::make_unique<pilot::Route>(*scene);
    route->aim(goal);
    const std::optional<Spot> start = route->spotOf(hero);
    ASSERT_TRUE(start) << map << ": the hero stands nowhere the walker knows";
    const auto way = route->way(*start);
    ASSERT_FALSE(way.empty()) << map << ": no way from the first checkpoint";
    ASSERT_EQ(route->costFrom(way.back().second.to), 0.0)
        << map << ": the way stops short of the exit, at column " << way.back().second.to.column;

    std::vector<Room> rooms;
    for (const auto& [s, m] : way)
        if (m.kind == Move::Jump && overPitOrHarm(s, m))
            rooms.push_back(measure(s, m));

    std::printf("%s: %zu jumps on the way\n", map.c_str(), rooms.size());
    for (const Room& r : rooms) {
        std::printf("  %s jump %d,%d -> %d,%d dir %+d steer %d-%d: room %.0f px (%+.0f..%+.0f)",
                    map.c_str(), r.from.column, r.from.row, r.move.to.column, r.move.to.row,
                    r.move.dir, r.move.from, r.move.until, r.run.width(), r.run.low, r.run.high);
        if (r.standing)
            std::printf(", from a standstill %.0f px (%+.0f..%+.0f)", r.still.width(), r.still.low,
                        r.still.high);
        std::printf("\n");
        EXPECT_GE(r.width(), kTile) << map << ": the jump from column " << r.from.column << " row "
                                    << r.from.row << " to column " << r.move.to.column << " row "
                                    << r.move.to.row << " has " << r.width() << " px of room";
    }
    std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Jumps, JumpRoomTest,
                         ::testing::Values("intro", "rooftop", "club", "factory", "mansion",
                                           "sewer", "office"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
