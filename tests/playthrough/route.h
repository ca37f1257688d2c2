// The pilot's way over a stage: the stage walker's standing places and moves (walks, steps off
// edges, jumps), each place ranked by the cost of its cheapest way into a goal rectangle, and the
// action bits that carry out the best move from wherever the hero stands. A move that lands
// elsewhere than the walker said twice from the same place is not tried from there for a while.
#pragma once

#include "tests/playscene/stage_walker.h"
#include "tests/playthrough/pilot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace pilot {

struct Rect {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

class Route : public Guide {
public:
    explicit Route(GameplayScene& scene) : play(scene) {}

    bool trace = false; // prints the moves that land astray and where no way is known

    // Plans the ways from where the hero stands into the goal, over the tiles as they are now.
    void aim(const Rect& goal) {
        target = goal;
        plan();
    }
    // Plans again over the tiles as they are now (an arena opened, a floor dropped).
    void replan() { plan(); }

    // What the pilot sees, for the hazards that come and go in place (steam, sparks).
    const View* view = nullptr;
    // The camera's view as the pilot last read it, and the leaps taken whose landing did not
    // show in it.
    const Sight* sight = nullptr;
    int blindLeaps = 0;

    bool flying(const Player&) const override { return inFlight; }

    std::uint64_t steer(const Player& hero, bool grounded, int frame) override {
        if (frame != lastFrame + 1) {
            inFlight = false; // the pilot had the hero for a while: start from where he is
            pending.reset();
        }
        lastFrame = frame;
        now = frame;
        watchHazards();
        if (!inFlight && stepping && !grounded) {
            inFlight = true; // off the edge
            flightFrame = 0;
            if (!landingShows(current))
                blind(hero);
        }
        if (inFlight)
            return flightBits(hero, grounded);
        stepping = false;
        if (!grounded)
            return 0;
        const std::optional<stagewalk::Spot> here = spotOf(hero);
        if (!here) {
            if (trace && frame % 30 == 0)
                std::printf("route: off the map's places at %.0f,%.0f\n", hero.x, hero.y);
            return towardGoal(hero);
        }
        // A move given up on is tried again after a while (a foe that spoiled it may be gone).
        if (std::erase_if(banned, [&](const auto& b) { return b.second <= now; }) > 0)
            rank();
        if (pending) {
            // Landed from a move: was it where the walker said?
            // Landing astray counts against the move only when it gained nothing.
            if (!(pending->first.to == *here) && costFrom(*here) >= costFrom(pending->second)) {
                if (trace)
                    std::printf(
                        "route: from %d,%d kind %d dir %d %d-%d meant %d,%d, landed %d,%d\n",
                        pending->second.column, pending->second.row, pending->first.kind,
                        pending->first.dir, pending->first.from, pending->first.until,
                        pending->first.to.column, pending->first.to.row, here->column, here->row);
                if (++failures[{pending->second, key(pending->first)}] >= 2) {
                    failures.erase({pending->second, key(pending->first)});
                    banned[{pending->second, key(pending->first)}] = now + kBanned;
                    rank();
                }
            }
            pending.reset();
        }
        const stagewalk::Move* best = choose(hero, *here);
        if (!best) {
            if (trace && frame % 30 == 0)
                std::printf("route: no way on from %d,%d (cost %.0f)\n", here->column, here->row,
                            costFrom(*here));
            return towardGoal(hero);
        }
        if (trace && !(*here == lastSpot))
            std::printf("route: at %d,%d (x %.1f) cost %.0f: kind %d dir %d to %d,%d\n",
                        here->column, here->row, hero.x, costFrom(*here), best->kind, best->dir,
                        best->to.column, best->to.row);
        lastSpot = *here;
        return begin(hero, *here, *best);
    }

    // The cost of the way on from a standing place (infinite when none is known).
    double costFrom(const stagewalk::Spot& s) const {
        auto it = cost.find(s);
        return it == cost.end() ? kNever : it->second;
    }
    std::optional<stagewalk::Spot> spotOf(const Player& hero) const {
        if (!walker)
            return std::nullopt;
        const int column = static_cast<int>(std::floor(hero.x / walker->tile));
        const int row = static_cast<int>(std::lround(hero.y / walker->tile));
        for (const int dc : {0, -1, 1})
            for (const int dr : {0, 1, -1}) {
                const stagewalk::Spot s{column + dc, row + dr};
                if (edges.count(s))
                    return s;
            }
        return std::nullopt;
    }

    // The moves of the cheapest way from a standing place into the goal, in order, each with the
    // place it leaves from (a jump flown as if run up to); it ends short of the goal where no way
    // on is known.
    std::vector<std::pair<stagewalk::Spot, stagewalk::Move>> way(stagewalk::Spot from) const {
        std::vector<std::pair<stagewalk::Spot, stagewalk::Move>> out;
        std::set<stagewalk::Spot> seen;
        while (edges.count(from) && !inGoal(from) && seen.insert(from).second) {
            const stagewalk::Move* best = nullptr;
            double bestCost = kNever;
            for (const stagewalk::Move& m : edges.at(from))
                if (!(m.to == from) && !banned.count({from, key(m)}) &&
                    price(from, m) + costFrom(m.to) < bestCost) {
                    bestCost = price(from, m) + costFrom(m.to);
                    best = &m;
                }
            if (!best)
                break;
            out.push_back({from, *best});
            from = best->to;
        }
        return out;
    }

private:
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    using Key = std::tuple<int, int, int, int>;
    static Key key(const stagewalk::Move& m) { return {m.kind, m.dir, m.from, m.until}; }

    static std::uint64_t bit(InputAction a) { return actionMask(a); }
    static std::uint64_t dirBit(int d) {
        return d == 0 ? 0 : bit(d > 0 ? InputAction::Right : InputAction::Left);
    }

    // A move's own price: walks are cheap; flights cost more, and a flight whose neighbouring
    // steerings land elsewhere (a narrow ledge, an exact hold) costs more still.
    double price(const stagewalk::Spot& s, const stagewalk::Move& m) const {
        if (m.kind == stagewalk::Move::Walk)
            return 1.0;
        double p = m.kind == stagewalk::Move::Step ? 2.0 : 4.0;
        for (const stagewalk::Move& o : edges.at(s))
            if (o.kind == m.kind && o.dir == m.dir && o.from == m.from && o.until != m.until &&
                std::abs(o.until - m.until) <= 12 && !(o.to == m.to))
                p += 3.0;
        if (m.kind == stagewalk::Move::Jump && m.from > 0)
            p += 2.0; // stands still first
        if (flightOverCheckpoint(s, m))
            p += 12.0;
        return p;
    }

    // A flight over a checkpoint not yet taken: the hero's feet pass above it and it stays
    // untaken, so a death sends him back to the one before (and the pickups set beside it are
    // missed). Walked over where the floor allows.
    bool flightOverCheckpoint(const stagewalk::Spot& s, const stagewalk::Move& m) const {
        if (m.kind == stagewalk::Move::Walk)
            return false;
        const float from = walker->centreX(std::min(s.column, m.to.column));
        const float to = walker->centreX(std::max(s.column, m.to.column));
        const float y = static_cast<float>(std::max(s.row, m.to.row)) * walker->tile;
        for (const Rect& c : checkpoints)
            if (from < c.left && c.right < to && c.top < y && y <= c.bottom)
                return true;
        return false;
    }

    void plan() {
        const Player& hero = *play.player;
        walker = std::make_unique<stagewalk::Walker>(play, hero);
        // The switch walls as a fight may turn them: a way through them is taken once it opens.
        const stagewalk::Walker switched(play, hero, true);
        edges.clear();
        cost.clear();
        inFlight = false;
        pending.reset();
        checkpoints.clear();
        if (const Tilemap::Layer* triggers = play.tilemap->findLayer("Triggers"))
            for (const Tilemap::MapObject& t : triggers->objects)
                if (t.type == "Checkpoint" && t.getInt("index", 0) > play.checkpointIndex)
                    checkpoints.push_back({static_cast<float>(t.x), static_cast<float>(t.y),
                                           static_cast<float>(t.x + t.width),
                                           static_cast<float>(t.y + t.height)});
        // Every place reachable from where the hero stands and from where he first stood (he
        // may be in mid-air now), with its moves.
        const int column = static_cast<int>(std::floor(hero.x / walker->tile));
        const int row = static_cast<int>(std::lround(hero.y / walker->tile));
        for (const int dc : {0, -1, 1})
            for (const int dr : {0, 1, -1})
                if (const stagewalk::Spot s{column + dc, row + dr}; walker->standable(s))
                    seeds.insert(s);
        std::deque<stagewalk::Spot> open;
        for (const stagewalk::Spot& s : seeds)
            if (walker->standable(s)) {
                edges[s] = {};
                open.push_back(s);
            }
        while (!open.empty()) {
            const stagewalk::Spot s = open.front();
            open.pop_front();
            std::vector<stagewalk::Move> moves = walker->moves(s);
            for (const stagewalk::Move& m : switched.moves(s))
                if (std::none_of(moves.begin(), moves.end(), [&](const stagewalk::Move& o) {
                        return o.to == m.to && key(o) == key(m);
                    }))
                    moves.push_back(m);
            for (const stagewalk::Move& m : moves)
                if (!edges.count(m.to)) {
                    edges[m.to] = {};
                    open.push_back(m.to);
                }
            edges[s] = std::move(moves);
        }
        rank();
    }

    // The cheapest way into the goal from every place, from the goal backwards, without the
    // moves that failed.
    void rank() {
        cost.clear();
        std::map<stagewalk::Spot, std::vector<std::pair<stagewalk::Spot, double>>> into;
        for (const auto& [s, moves] : edges)
            for (const stagewalk::Move& m : moves)
                if (!banned.count({s, key(m)}))
                    into[m.to].push_back({s, price(s, m)});
        using Item = std::pair<double, stagewalk::Spot>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        for (const auto& [s, moves] : edges)
            if (inGoal(s)) {
                cost[s] = 0.0;
                queue.push({0.0, s});
            }
        while (!queue.empty()) {
            const auto [c, s] = queue.top();
            queue.pop();
            if (c > costFrom(s))
                continue;
            for (const auto& [p, price] : into[s])
                if (c + price < costFrom(p)) {
                    cost[p] = c + price;
                    queue.push({c + price, p});
                }
        }
    }

    bool inGoal(const stagewalk::Spot& s) const {
        const float x = walker->centreX(s.column);
        const float y = static_cast<float>(s.row) * walker->tile;
        return target.left <= x && x <= target.right && target.top <= y && y <= target.bottom;
    }

    // A jump steered from its first frame is flown from a run: without one (no floor behind
    // to back onto, the hero standing) it falls short.
    bool runnable(const Player& hero, const stagewalk::Spot& s, const stagewalk::Move& m) const {
        if (m.kind != stagewalk::Move::Jump || m.from != 0 || m.dir == 0)
            return true;
        return walker->standable({s.column - m.dir, s.row}) ||
               hero.velocityX * static_cast<float>(m.dir) > 40.0f;
    }

    // A place taken by something low that hurts and stays put (a mine on the floor): hopped
    // over.
    bool occupied(const stagewalk::Spot& s) const {
        if (!view)
            return false;
        const float x = walker->centreX(s.column);
        const float y = static_cast<float>(s.row) * walker->tile;
        for (const Seen& t : view->threats)
            if (std::fabs(t.vx) < 0.2f && std::fabs(t.vy) < 0.2f && t.left < x + 12.0f &&
                t.right > x - 12.0f && t.top < y && t.top > y - 16.0f && t.bottom > y - 34.0f)
                return true;
        return false;
    }

    // The floor a move lands on is on screen as the pilot last saw it (a walk stays on the
    // floor in sight).
    bool landingShows(const stagewalk::Move& m) const {
        if (!sight || m.kind == stagewalk::Move::Walk)
            return true;
        const float x = walker->centreX(m.to.column);
        const float y = static_cast<float>(m.to.row) * walker->tile;
        return sight->holds(x, y - 1.0f) && y + 8.0f <= sight->bottom;
    }

    void blind(const Player& hero) {
        ++blindLeaps;
        if (trace)
            std::printf("route: leap from %.0f,%.0f to %d,%d, its landing off screen\n", hero.x,
                        hero.y, current.to.column, current.to.row);
    }

    const stagewalk::Move* choose(const Player& hero, const stagewalk::Spot& s) const {
        if (inGoal(s))
            return nullptr;
        const stagewalk::Move* best = nullptr;
        double bestCost = kNever;
        for (const stagewalk::Move& m : edges.at(s)) {
            if (m.to == s || banned.count({s, key(m)}) || !runnable(hero, s, m) || occupied(m.to))
                continue;
            const double c = price(s, m) + costFrom(m.to);
            if (c < bestCost) {
                bestCost = c;
                best = &m;
            }
        }
        return best;
    }

    // No known way: walk toward the goal and let the pilot's own jumps do.
    std::uint64_t towardGoal(const Player& hero) const {
        const float mid = 0.5f * (target.left + target.right);
        if (hero.x > target.left && hero.x < target.right)
            return 0;
        return dirBit(mid > hero.x ? 1 : -1);
    }

    // Boxes that hurt and stay put without a body to strike (a jet's blast): where and when
    // they were last seen.
    struct Hazard {
        Rect box;
        int seen = -1000;
    };
    void watchHazards() {
        if (!view)
            return;
        for (const Seen& t : view->threats) {
            if (t.firstSight || std::fabs(t.vx) > 0.2f || std::fabs(t.vy) > 0.2f)
                continue; // a shot's first sight shows no motion yet
            if (std::any_of(view->targets.begin(), view->targets.end(),
                            [&](const Seen& o) { return o.sprite == t.sprite; }))
                continue;
            Hazard& h = hazards[t.id];
            h.box = {t.left, t.top, t.right, t.bottom};
            h.seen = now;
        }
    }
    // A move through the place of a hazard waits for its quiet spell to begin, then goes at
    // once; a hazard that keeps on for long is braved.
    bool hazardOnWay(const Player& hero, const stagewalk::Move& m) {
        const float toX = m.kind == stagewalk::Move::Walk
                              ? hero.x + 24.0f * static_cast<float>(m.dir)
                              : walker->centreX(m.to.column);
        const float toY = static_cast<float>(m.to.row) * walker->tile;
        const float left = std::min(hero.x, toX) - 8.0f;
        const float right = std::max(hero.x, toX) + 8.0f;
        const float top = std::min(hero.y, toY) - (m.kind == stagewalk::Move::Jump ? 90.0f : 34.0f);
        const float bottom = std::max(hero.y, toY);
        // Something rolling or flying at him along the way: met on the ground, where the bat or
        // a hop deals with it, not in mid-jump.
        if (view && m.kind != stagewalk::Move::Walk)
            for (const Seen& t : view->threats) {
                const float d = static_cast<float>(m.dir != 0 ? m.dir : 1);
                const float ahead = (t.centreX() - hero.x) * d;
                if (std::fabs(t.vx) > 0.5f && t.vx * d < 0.0f && ahead > -8.0f && ahead < 140.0f &&
                    t.bottom > top && t.top < bottom + 16.0f)
                    return holdOn();
            }
        for (const auto& [id, h] : hazards) {
            if (h.box.right < left || h.box.left > right || h.box.bottom < top ||
                h.box.top > bottom)
                continue;
            if (now - h.seen > 8 && now - h.seen < 90)
                continue; // just gone quiet
            return holdOn();
        }
        waitedSince = -1;
        return false;
    }
    // Waits, but not for more than a few seconds on end.
    bool holdOn() {
        if (waitedSince < 0)
            waitedSince = now;
        return now - waitedSince <= 6 * 60;
    }

    std::uint64_t begin(const Player& hero, const stagewalk::Spot& s, const stagewalk::Move& m) {
        if (hazardOnWay(hero, m))
            return 0;
        const float centre = walker->centreX(s.column);
        const float off = hero.x - centre;
        if (m.kind == stagewalk::Move::Walk || m.kind == stagewalk::Move::Step) {
            if (m.kind == stagewalk::Move::Step) {
                current = m;
                pending = {{m, s}};
                flightFrame = 0;
                stepping = true;
            }
            return dirBit(m.dir);
        }
        stepping = false;
        // A jump leaves from the middle of its column: on the run when it is steered from the
        // start, standing when it rises first.
        const bool running = m.from == 0 && m.dir != 0;
        if (running) {
            const float d = static_cast<float>(m.dir);
            const bool room = walker->standable({s.column - m.dir, s.row});
            if (room && hero.velocityX * d < 40.0f &&
                (off * d > -2.0f && (off * d > 1.5f || runUp) && off * d > -10.0f)) {
                runUp = true; // back up for a run-up
                return dirBit(-m.dir);
            }
            runUp = false;
            if (off * d < -2.0f)
                return dirBit(m.dir);
        } else {
            if (std::fabs(off) > 1.5f)
                return dirBit(off > 0.0f ? -1 : 1);
            if (std::fabs(hero.velocityX) > 4.0f)
                return 0;
        }
        if (jumpWasHeld) {
            jumpWasHeld = false;
            return running ? dirBit(m.dir) : 0; // a jump is a press
        }
        if (trace)
            std::printf("route: jump from %d,%d dir %d %d-%d to %d,%d, cost on %.0f\n", s.column,
                        s.row, m.dir, m.from, m.until, m.to.column, m.to.row, costFrom(m.to));
        current = m;
        pending = {{m, s}};
        inFlight = true;
        flightFrame = 0;
        jumpWasHeld = true;
        if (!landingShows(m))
            blind(hero);
        return bit(InputAction::Jump) | (m.from == 0 ? dirBit(m.dir) : 0);
    }

    // Steering through a flight as the walker flew it: toward the side from frame `from` to
    // `until`, then braked to a stop (the hero keeps his speed in the air unless steered against
    // it).
    std::uint64_t flightBits(const Player& hero, bool grounded) {
        ++flightFrame;
        // Landed; or thrown up again off a foe's head, or long aloft: no longer the planned flight.
        const bool bounced = current.kind == stagewalk::Move::Jump && flightFrame > 20 &&
                             hero.velocityY < 0.0f && lastVy > 0.0f;
        lastVy = hero.velocityY;
        if ((grounded && flightFrame > 3) || bounced || flightFrame > 150) {
            inFlight = false;
            stepping = false;
            jumpWasHeld = false;
            return 0;
        }
        std::uint64_t out = 0;
        if (current.kind == stagewalk::Move::Jump) {
            out = bit(InputAction::Jump);
            jumpWasHeld = true;
        }
        if (flightFrame >= current.from && flightFrame < current.until)
            return out | dirBit(current.dir);
        const float brake = hero.walkAcceleration * static_cast<float>(kDt);
        if (std::fabs(hero.velocityX) > brake)
            out |= dirBit(hero.velocityX > 0.0f ? -1 : 1);
        return out;
    }

    GameplayScene& play;
    std::unique_ptr<stagewalk::Walker> walker;
    std::map<stagewalk::Spot, std::vector<stagewalk::Move>> edges;
    std::set<stagewalk::Spot> seeds;
    std::map<stagewalk::Spot, double> cost;
    Rect target;
    std::vector<Rect> checkpoints; // not yet taken, as the plan was made
    std::map<std::pair<stagewalk::Spot, Key>, int> failures;
    std::map<std::pair<stagewalk::Spot, Key>, int> banned; // until which step
    static constexpr int kBanned = 20 * 60;
    std::optional<std::pair<stagewalk::Move, stagewalk::Spot>> pending;
    stagewalk::Move current;
    bool inFlight = false;
    bool stepping = false;
    bool runUp = false;
    bool jumpWasHeld = false;
    int flightFrame = 0;
    int lastFrame = -10;
    int now = 0;
    float lastVy = 0.0f;
    int waitedSince = -1;
    std::map<std::uint64_t, Hazard> hazards; // by sprite serial
    stagewalk::Spot lastSpot;
};

} // namespace pilot
