// Room on every jump the pilot's way over a stage needs. A jump a player has to make must forgive
// a take-off a little early or late, or a new player falls into the gap or the spikes again and
// again; the walker that plans the way flies each jump from the middle of its column alone and
// cannot tell.
//
// What is taken as room. The way is planned over the stage's tiles from the first checkpoint to
// the exit; the jumps on it that pass over a pit (no floor down to the stage's bottom) or over
// hurting tiles are those a player must make. Each is taken by the real hero in the real play
// scene with the hero's own keys, from take-off points every 2 px across two tiles either side of
// the middle of its column. A take-off point has the hero's middle over the floor (the few pixels
// he may stand on past an edge on one foot are the game's grace, not room). A running jump (one
// the way steers from its first frame) leaves at full walking speed; from a stand too short to
// run on (a crate or a post no more than two tiles wide) a player hops on from a standstill, a
// shorter jump, so there it is taken from a standstill as well. The jump key is held to the full
// height; the flight is steered as the way steers it, or else toward the middle of the landing
// column and braked there, as a player aims. The jump is good when the hero comes to stand past
// the last pit or hurting column under it, somewhere the way goes on from, having touched no
// hurting tile and taken no hit. The room is the width of the widest run of good take-off points,
// and a tile of it is wanted: then there is a best point from which a jump taken anywhere up to
// half a tile before or after it is good.
//
// The foes stay as the stage places them (the bosses, who hold arenas of their own, are left
// out), for a foe at a jump is what throws a player into the pit. Every try starts from the stage
// as placed: the foes spawned afresh, the hero at the take-off point with the view on him and the
// foes in view woken. The foes a player meets before the edge, on the take-off side of the gap,
// are in his way and beaten there, so the foes that can be beaten are taken off that side. A
// player who sees a foe at a jump waits for its pause or shoots it first, but cannot count on
// meeting it fresh: the foes first run a whole cycle (the longest fixed one, the ceiling
// turret's), then the jump is tried after a further wait of a few steps up to another cycle,
// standing or shooting and swinging toward the jump, the same for every take-off point. The hero
// waits out of harm's way (no hit counts while he waits); the jump has its room when one such
// wait gives a tile of it.
#include "enemies/foe.h"
#include "game/view.h"
#include "hero/hero_figures.h"
#include "tests/playscene/playscene_support.h"
#include "tests/playscene/stage_walker.h"
#include "tests/playthrough/pilot.h"
#include "tests/playthrough/route.h"
#include "tests/playthrough/stage_play_test.h"
#include "world/props.h"

#include <algorithm>
#include <array>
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

// A little more than the longest fixed cycle of a foe that guards a jump (the ceiling turret's,
// 3.8 s), in steps: the foes run that long before any try, and the waits tried after it span
// another such cycle, every third of a second.
constexpr int kCycle = 240;
constexpr int kWaitStride = 20;

// How a player meets the foes at a jump: the steps waited past the foes' first cycle, and
// whether he shoots and swings toward the jump while he waits.
struct Phase {
    int wait = 0;
    bool fighting = false;
};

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
    Phase phase;               // the first wait that gives the room (or the last tried)
    float straightaway = 0.0f; // the room when the jump is taken at once
    std::string foes;          // the foes in view at the take-off point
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
    bool hit() const { return scene->player->inState(Player::Hurt) || scene->health < fullHealth; }

    // The bosses hold arenas of their own, fought with their own rules: their objects (an arena
    // each, wider than a figure) leave the stage, every foe stays.
    void leaveOutTheBosses() {
        auto& objects = scene->tilemap->findLayer("Entities")->objects;
        std::erase_if(objects, [](const Tilemap::MapObject& o) {
            return o.type == "Enemy" && o.width > static_cast<int>(kTile);
        });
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
        scene->ammo = scene->maxAmmo;
        scene->arenaLocked = false; // a checkpoint passed on the way may have shut one
        Input::instance().players[currentPlayer] = PlayerInput{};
    }

    // The stage as placed, the hero standing at x with the view on him, the foes in view awake
    // and those that can be beaten gone from the take-off side of the gap.
    void arriveAt(const Spot& s, const Move& m, float x) {
        scene->spawnMapEntities(*scene->tilemap);
        const float edge = walker->centreX(firstGapColumn(s, m)) - 8.0f * static_cast<float>(m.dir);
        for (Actor* actor : scene->mapActors)
            if (dynamic_cast<Foe*>(actor) &&
                (actor->spawnX - edge) * static_cast<float>(m.dir) < 0.0f)
                actor->pendingRemoval = true;
        placeHero(s, x, false, m.dir);
        Player& hero = *scene->player;
        hero.x = x;
        hero.prevX = x;
        scene->cameraPinnedX = false;
        scene->cameraPinnedY = false;
        scene->tilemap->clampCamera(kViewHeight, scene->camera.target, hero.x, hero.y - 24.0f,
                                    kViewWidth);
        scene->camera.position = scene->camera.target;
        // As a respawn wakes them: the foes placed in view and a little past its sides.
        const glm::vec3& c = scene->camera.target;
        for (Actor* actor : scene->mapActors)
            if (!actor->pendingRemoval && std::fabs(actor->spawnX - c.x) <= 216.0f &&
                std::fabs(actor->spawnY - c.y) <= 128.0f)
                actor->activate();
    }
    bool inView(float x, float y) const {
        const glm::vec3& c = scene->camera.target;
        return std::fabs(x - c.x) <= kViewHalfWidth && std::fabs(y - c.y) <= kViewHalfHeight;
    }

    // The foes placed within the view from the take-off point, by name and x.
    std::string foesInView(const Spot& s, const Move& m) {
        arriveAt(s, m, walker->centreX(s.column));
        std::string names;
        for (const Tilemap::MapObject& o : scene->tilemap->findLayer("Entities")->objects)
            if (o.type == "Enemy" &&
                inView(static_cast<float>(o.x) + static_cast<float>(o.width) * 0.5f,
                       static_cast<float>(o.y)))
                names += (names.empty() ? "" : ", ") + o.name + " x " + std::to_string(o.x);
        return names.empty() ? "none" : names;
    }

    enum class Steer { Planned, Aimed };

    // One jump from the take-off point x with the hero's own keys, after the phase's wait there:
    // true when he comes to stand on the far side with no hurting tile touched and no hit taken.
    bool jump(const Spot& s, const Move& m, float x, Steer steer, bool standing, Phase phase) {
        const float y = static_cast<float>(s.row) * kTile;
        if (!walker->solid(x, y) || !walker->bodyFree(x, y) || walker->harmful(x, y - 1.0f))
            return false; // nowhere to leave from
        const bool running = !standing && m.from == 0 && m.dir != 0;
        arriveAt(s, m, x);
        for (int step = 0; step < kCycle + phase.wait; ++step) {
            scene->player->hurtTimer = 1.0; // waiting out of harm's way
            std::uint64_t bits = 0;
            if (phase.fighting && step % 8 == 0)
                bits = bit(InputAction::Shoot);
            else if (phase.fighting && step % 8 == 4)
                bits = bit(InputAction::Attack);
            tick(bits);
        }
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
            if (hit() || walker->harmful(hero.x, hero.y - 1.0f))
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

    bool good(const Spot& s, const Move& m, float x, bool standing, Phase phase) {
        return jump(s, m, x, Steer::Planned, standing, phase) ||
               jump(s, m, x, Steer::Aimed, standing, phase);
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

    // The first pit or hurting column under the flight.
    int firstGapColumn(const Spot& s, const Move& m) const {
        for (int c = s.column + m.dir; m.dir != 0 && c != m.to.column; c += m.dir)
            if (pitOrHarm(c, std::min(s.row, m.to.row)))
                return c;
        return s.column;
    }

    // A stand no wider than two tiles (a crate, a post): too short to run on.
    bool narrow(const Spot& s) const {
        int width = 0;
        for (int c = s.column - 2; c <= s.column + 2; ++c)
            width += walker->standable({c, s.row});
        return width <= 2;
    }

    // The widest run of good take-off points around the middle of the take-off column that
    // holds a point a whole number of tiles from the middle: every run of a tile or more holds
    // one, so runs are grown only from those points (narrower runs count as none).
    Span widest(const Spot& s, const Move& m, bool standing, Phase phase) {
        const float middle = walker->centreX(s.column);
        constexpr int kPoints = static_cast<int>(2.0f * kReach / kStride) + 1;
        std::array<int, kPoints> known{}; // 0 untried, 1 good, -1 not
        const auto goodAt = [&](int i) {
            if (known[static_cast<std::size_t>(i)] == 0)
                known[static_cast<std::size_t>(i)] =
                    good(s, m, middle - kReach + static_cast<float>(i) * kStride, standing, phase)
                        ? 1
                        : -1;
            return known[static_cast<std::size_t>(i)] > 0;
        };
        Span best;
        const int perTile = static_cast<int>(kTile / kStride);
        for (int anchor = 0; anchor < kPoints; anchor += perTile) {
            if (known[static_cast<std::size_t>(anchor)] != 0 || !goodAt(anchor))
                continue;
            int low = anchor, high = anchor;
            while (low > 0 && goodAt(low - 1))
                --low;
            while (high + 1 < kPoints && goodAt(high + 1))
                ++high;
            const Span run{-kReach + static_cast<float>(low) * kStride,
                           -kReach + static_cast<float>(high) * kStride};
            if (run.width() > best.width())
                best = run;
        }
        return best;
    }

    Room measureAt(const Spot& s, const Move& m, Phase phase) {
        Room room{s, m, {}, false, {}, phase, 0.0f, {}};
        room.run = widest(s, m, false, phase);
        room.standing = m.from == 0 && m.dir != 0 && narrow(s);
        if (room.standing)
            room.still = widest(s, m, true, phase);
        return room;
    }

    // The room right after the foes' first cycle, and else after the first wait that gives a
    // tile of it.
    Room measure(const Spot& s, const Move& m) {
        Room room;
        float straightaway = 0.0f;
        for (int wait = 0; room.width() < kTile && wait < kCycle; wait += kWaitStride)
            for (bool fighting : {false, true})
                if (room.width() < kTile) {
                    room = measureAt(s, m, {wait, fighting});
                    if (wait == 0 && !fighting)
                        straightaway = room.width();
                }
        room.straightaway = straightaway;
        room.foes = foesInView(s, m);
        return room;
    }

    std::unique_ptr<stagewalk::Walker> walker;
    std::unique_ptr<pilot::Route> route;
    int fullHealth = 0;
};

TEST_P(JumpRoomTest, EveryJumpOnTheWayHasATileOfRoomWithItsFoes) {
    const std::string map = GetParam();
    scene = play(map, 1);
    ASSERT_NE(scene->player, nullptr);
    for (int i = 0; i < 180; ++i)
        tick(0); // the hero's entry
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
    ASSERT_FALSE(way.empty()) << map << ": no way from the first checkpoint by the hero's walk and "
                              << "jump (" << stagewalk::kReachMembers << ")";
    ASSERT_EQ(route->costFrom(way.back().second.to), 0.0)
        << map << ": the way stops short of the exit, at column " << way.back().second.to.column
        << ", by the hero's walk and jump (" << stagewalk::kReachMembers << ")";

    leaveOutTheBosses();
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
        if (r.phase.wait > 0 || r.phase.fighting)
            std::printf(" after %d steps%s (at once %.0f px)", r.phase.wait,
                        r.phase.fighting ? " fighting" : "", r.straightaway);
        std::printf("; foes in view: %s\n", r.foes.c_str());
        EXPECT_GE(r.width(), kTile)
            << map << ": the jump from column " << r.from.column << " row " << r.from.row
            << " to column " << r.move.to.column << " row " << r.move.to.row << " has " << r.width()
            << " px of room after every wait; foes in view: " << r.foes;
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
