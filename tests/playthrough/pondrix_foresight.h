// Foresight for the last fight: where every flame, chunk and the head will be over the next
// second, from what is on screen and the rules of the attacks. A flame that winds up has no speed
// yet, but it lights two seconds before it flies, and its way is known: the ring's fly out from
// the boss along their spoke, the rows fly level away from their wall, and the chasing ones fly at
// where the hero stands as they leave. Chunks fall under gravity, the head runs round its circle.
// A small model of the hero's walk and jump is played against those paths to pick the move that
// keeps him clear.
#pragma once

#include "bosses/meteor_chunk.h"
#include "bosses/pondrix.h"
#include "engine/easing.h"
#include "tests/playthrough/pilot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace pilot {

// The head's sweep: its centre runs on a circle of sweep.reach px round a point over the arena's
// floor by the body's height less that (the rules' strikes and the foresight both follow it).
inline float headCircleRise(const PondrixTuning& tuning) {
    return tuning.bodyHeight - tuning.sweep.reach;
}

// The reading of the head's sweep clock, within one period, at which the head stands at this
// angle from straight below, its angle growing (turn > 0) or shrinking: the sweep's own curve
// (headSweepAngle), run one way over each half of its period, searched by halving.
inline double headClockAt(double angle, int turn, const PondrixTuning& tuning) {
    const double half = 0.5 * tuning.sweep.period;
    double lo = turn > 0 ? 0.0 : half;
    double hi = lo + half;
    for (int i = 0; i < 48; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((headSweepAngle(mid, tuning) < angle) == (turn > 0))
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

// Whole steps of 1/60 s in a time.
inline constexpr int steps(double seconds) {
    return static_cast<int>(seconds * 60.0 + 0.5);
}

class PondrixForesight {
public:
    PondrixForesight(const GameplayScene& play, float arenaLeft, float arenaRight, float arenaFloor,
                     const PondrixTuning& tuning)
        : play(play), left(arenaLeft), right(arenaRight), floor(arenaFloor),
          bossX(0.5f * (left + right)), bossY(floor - tuning.bodyHeight), tn(tuning),
          windUpSteps(steps(tuning.flame.windUpTime) + 1),
          dropEvery(steps(tuning.handSweep.chunkDropInterval) + 1),
          windUpDrift(tuning.flame.windUpSpeed / 60.0f), flightSpeed(tuning.flame.speed / 60.0f) {}

    // Steps looked ahead.
    static constexpr int kHorizon = 60;

    // Reads this step's view into paths; false when nothing foreseen is near.
    bool observe(const View& view, const Player& hero, int frame) {
        fall = chunkFall();
        paths.clear();
        rowsPending = false;
        now = frame;
        for (const Seen& s : view.threats) {
            const std::string& name = s.sprite->name;
            Path path;
            path.hw = 0.5f * (s.right - s.left);
            path.hh = 0.5f * (s.bottom - s.top);
            path.x = s.centreX();
            path.y = s.centreY();
            path.vx = s.vx;
            path.vy = s.vy;
            if (starts(name, "Flame/Ignite")) {
                Track& t = tracks[s.ownerId];
                // A frame or two without a box does not make it a new flame.
                const bool fresh = t.lastFrame < frame - kForget || t.flying ||
                                   std::hypot(t.x - path.x, t.y - path.y) > 8.0f;
                if (fresh) {
                    t = Track{};
                    t.firstFrame = frame;
                    classify(t, path.x, path.y);
                }
                t.lastFrame = frame;
                t.x = path.x;
                t.y = path.y;
                const bool placed = t.chase || t.dx != 0.0f || t.dy != 0.0f;
                if (placed)
                    path.launch = std::max(0, t.firstFrame + windUpSteps - frame);
                path.chase = t.chase;
                path.fx = t.dx * flightSpeed;
                path.fy = t.dy * flightSpeed;
                rowsPending = rowsPending || (placed && !t.chase && t.dy == 0.0f);
                if (placed && !t.chase) {
                    // The drift while winding up is straight back along the way it will fly.
                    path.vx = -t.dx * windUpDrift;
                    path.vy = -t.dy * windUpDrift;
                }
            } else if (starts(name, "Bullets/Boss")) {
                Track& t = tracks[s.ownerId];
                t.flying = true;
                t.lastFrame = frame;
            } else if (starts(name, "Particles/Meteor")) {
                path.ay = fall;
            } else if (starts(name, "Pondrix/Head/")) {
                headPath(path);
                // Shaking at the top as its sweep begins, the head shows no side yet: it may come
                // down either.
                if (path.head && std::fabs(path.x - bossX) < 3.0f && path.y < floor - 136.0f) {
                    path.clock = 0.5 * tn.sweep.period;
                    paths.push_back(path);
                    path.clock = 0.0;
                }
            } else {
                continue; // the fists are the rules' own; a sweeping one drops chunks (below)
            }
            paths.push_back(path);
        }
        dropChunks(view);
        for (auto it = tracks.begin(); it != tracks.end();)
            it = it->second.lastFrame < frame - kForget ? tracks.erase(it) : std::next(it);
        // The boxes each path sweeps step by step, over the step's whole move (which of the hero
        // and a threat is moved first varies), grown by a margin; a chasing flame's flight hangs
        // on the hero's moves and is worked out per plan.
        boxes.assign(paths.size(), {});
        live.clear();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const Path& q = paths[i];
            std::vector<Box>& b = boxes[i];
            b.resize(kHorizon + 2);
            bool near = false;
            for (int k = 1; k <= kHorizon; ++k) {
                if (q.chase && k >= q.launch) {
                    near = true;
                    break;
                }
                const auto [cx, cy] = at(q, k, 0.0f, 0.0f);
                const auto [nx, ny] = at(q, k + 1, 0.0f, 0.0f);
                Box& box = b[static_cast<std::size_t>(k)];
                box.on = k >= q.born && !(q.ay > 0.0f && cy > floor);
                box.l = std::min(cx, nx) - q.hw - kMargin;
                box.r = std::max(cx, nx) + q.hw + kMargin;
                box.t = std::min(cy, ny) - q.hh - kMargin;
                box.b = std::max(cy, ny) + q.hh + kMargin;
                near = near || (box.on && box.l < hero.x + 100.0f && box.r > hero.x - 100.0f &&
                                box.b > hero.y - 100.0f && box.t < floor + 4.0f);
            }
            if (near)
                live.push_back(i);
        }
        return !live.empty();
    }

    // A plan: one move for some steps, then a hop held for some steps (none: 0), then another.
    struct Plan {
        int dir = 0;
        bool jump = false; // the first move holds the jump
        bool crouch = false;
        int steps = 0;
        int hop = 0;
        int then = 0;
    };

    // The steps until the plan meets a foreseen path (kHorizon + 1: never); the hero's place at
    // the end goes to endX.
    int clearFor(const Player& hero, bool air, bool jumpHeld, const Plan& plan,
                 float* endX = nullptr) const {
        float x = hero.x, y = hero.y;
        float vx = hero.velocityX, vy = air ? hero.velocityY : 0.0f;
        float g = hero.gravity;
        float aims[128][2] = {};
        for (int k = 1; k <= kHorizon; ++k) {
            int dir = plan.then;
            bool jump = false, crouch = false;
            if (k <= plan.steps) {
                dir = plan.dir;
                jump = plan.jump;
                crouch = plan.crouch;
            } else if (k <= plan.steps + plan.hop) {
                jump = true;
            }
            // The hero moves by the speeds of the step before, then the keys change them.
            x = std::clamp(x + vx * kDt, left + 7.0f, right - 7.0f);
            if (air) {
                y += (vy + 0.5f * g * kDt) * kDt;
                vy = std::min(vy + g * kDt, hero.maxVerticalSpeed);
                if (vy > 0.0f && y >= floor) {
                    y = floor;
                    air = false;
                    vy = 0.0f;
                }
            }
            if (jump && !jumpHeld && !air) {
                vy = hero.jumpVelocity;
                air = true;
            }
            jumpHeld = jump;
            // Let go on the way up, the jump is cut short; on the way down it floats.
            g = !jump && vy < 0.0f ? hero.jumpCutGravity : hero.baseGravity;
            if (dir != 0) {
                vx += static_cast<float>(dir) * hero.walkAcceleration * kDt;
                vx = std::clamp(vx, -hero.walkSpeed, hero.walkSpeed);
            } else if (!air) {
                vx -= hero.groundFriction * vx * kDt;
            }
            const bool low = crouch && !air && dir == 0;
            // The body's box bobs a pixel with the frames.
            const float top = low ? y - 22.0f : y - 35.0f;
            const float bottom = y + 1.0f;
            for (std::size_t n = 0; n < live.size() && n < 128; ++n) {
                const std::size_t i = live[n];
                const Path& q = paths[i];
                if (q.chase && k >= q.launch) {
                    if (k == q.launch || (k == 1 && q.launch == 0)) {
                        // Frozen at launch toward 16 px above where the hero stands then.
                        const auto [lx, ly] = at(q, q.launch, 0.0f, 0.0f);
                        const float ax = x - lx, ay = y - 16.0f - ly;
                        const float len = std::max(0.01f, std::hypot(ax, ay));
                        aims[n][0] = ax / len * flightSpeed;
                        aims[n][1] = ay / len * flightSpeed;
                    }
                    const auto [cx, cy] = at(q, k, aims[n][0], aims[n][1]);
                    const auto [nx, ny] = at(q, k + 1, aims[n][0], aims[n][1]);
                    if (std::min(cx, nx) - q.hw - kMargin < x + 6.0f &&
                        std::max(cx, nx) + q.hw + kMargin > x - 6.0f &&
                        std::min(cy, ny) - q.hh - kMargin < bottom &&
                        std::max(cy, ny) + q.hh + kMargin > top)
                        return k;
                    continue;
                }
                const Box& b = boxes[i][static_cast<std::size_t>(k)];
                if (b.on && b.l < x + 6.0f && b.r > x - 6.0f && b.t < bottom && b.b > top)
                    return k;
            }
        }
        if (endX)
            *endX = x;
        // Rows still winding up meet in the middle, where neither standing nor a hop is clear.
        if (rowsPending && std::fabs(x - bossX) < 45.0f)
            return kHorizon;
        return kHorizon + 1;
    }

    // The move to send: the rules' own while it keeps clear of every foreseen path, otherwise the
    // plan that stays clear longest, the nearest to the rules' aim among equals.
    std::uint64_t filter(const Player& hero, bool air, std::uint64_t planned, float aimX) {
        const bool jumpHeld = lastBits & actionMask(InputAction::Jump);
        Plan want;
        if (planned & actionMask(InputAction::Left))
            want.dir = -1;
        if (planned & actionMask(InputAction::Right))
            want.dir = 1;
        want.jump = planned & actionMask(InputAction::Jump);
        want.crouch = planned & actionMask(InputAction::Down);
        want.steps = kHorizon;
        const int wantClear = clearFor(hero, air, jumpHeld, want);
        std::uint64_t out = planned;
        if (wantClear <= kHorizon) {
            int bestClear = wantClear;
            float bestMiss = 1e9f;
            Plan best = want;
            const auto consider = [&](const Plan& plan) {
                float endX = hero.x;
                const int c = clearFor(hero, air, jumpHeld, plan, &endX);
                if (c < bestClear || (c == bestClear && c <= kHorizon))
                    return;
                // A hop costs a little: the rules may want the hero on his feet.
                const float miss = std::fabs(endX - aimX) +
                                   (plan.hop > 0 || plan.jump ? 20.0f : 0.0f) +
                                   (plan.crouch ? 2.0f : 0.0f);
                if (c > bestClear || miss < bestMiss) {
                    best = plan;
                    bestClear = c;
                    bestMiss = miss;
                }
            };
            if (air) {
                // In the air a press only waits for the landing: the jump is held or let go.
                for (int dir : {0, -1, 1})
                    for (int steps : {0, 2, 4, 8, 14, kHorizon})
                        for (int then : {0, -1, 1}) {
                            if ((steps == 0 || steps == kHorizon) && then != dir)
                                continue;
                            consider({dir, jumpHeld, false, steps, 0, then});
                            if (!jumpHeld)
                                break;
                        }
            } else {
                for (int dir : {0, -1, 1})
                    for (int steps : {0, 2, 4, 7, 10, 14, 19, 25, 32, 42, kHorizon})
                        for (int hop : {0, 5, 7, kHorizon})
                            for (int then : {0, -1, 1}) {
                                if (steps == kHorizon && (hop != 0 || then != dir))
                                    continue;
                                if (steps == 0 && dir != 0)
                                    continue;
                                consider({dir, false, false, steps, hop, then});
                            }
            }
            if (bestClear > wantClear) {
                // The plan's first step: its first move, or when that lasts no step, the hop or
                // the move after it.
                const bool now = best.steps > 0;
                out =
                    towards(now ? best.dir : best.then) |
                    ((now ? best.jump : best.hop > 0) ? actionMask(InputAction::Jump) : 0) |
                    (now && best.crouch ? actionMask(InputAction::Down) : 0) |
                    (planned & (actionMask(InputAction::Attack) | actionMask(InputAction::Shoot)));
            }
            if (std::getenv("PILOT_SWEEP"))
                std::printf("foresee %.2f x %.1f y %.0f want %d/%d clear %d -> %d/%d/%d x%d hop %d "
                            "then %d clear %d\n",
                            now / 60.0, hero.x, hero.y, want.dir, want.jump, wantClear, best.dir,
                            best.jump, best.crouch, best.steps, best.hop, best.then, bestClear);
        }
        lastBits = out;
        return out;
    }
    void sent(std::uint64_t bits) { lastBits = bits; }

private:
    static constexpr int kForget = 30;
    static constexpr float kMargin = 2.0f;

    struct Path {
        float x = 0.0f, y = 0.0f, hw = 0.0f, hh = 0.0f;
        float vx = 0.0f, vy = 0.0f, ay = 0.0f; // px per step (and per step squared)
        int launch = -1;                       // steps until it flies; -1: as it moves now
        bool chase = false;
        float fx = 0.0f, fy = 0.0f; // its speed once flying, when known
        bool head = false;
        double clock = 0.0; // the head's sweep clock
        int hold = 0;       // steps the head's sweep stands still
        int born = 0;       // steps until a chunk still to be dropped is there
    };
    struct Track {
        int firstFrame = 0;
        int lastFrame = -10;
        float x = 0.0f, y = 0.0f;
        bool chase = false, flying = false;
        float dx = 0.0f, dy = 0.0f;
    };

    static std::uint64_t towards(int dir) {
        return dir == 0 ? 0 : actionMask(dir > 0 ? InputAction::Right : InputAction::Left);
    }
    static bool starts(const std::string& name, const char* prefix) {
        return name.rfind(prefix, 0) == 0;
    }

    // A fist sent across the arena eases from one wall to the other (faster to the middle, slower
    // again to the end), riding lower in the middle, and drops a chunk straight down every so
    // often: those to come are foreseen from where it is on that way and when the last one
    // dropped.
    void dropChunks(const View& view) {
        const Seen* hand = nullptr;
        for (const Seen& s : view.threats)
            if (starts(s.sprite->name, "Pondrix/Hand/") && std::fabs(s.vx) > 0.2f)
                hand = &s;
        if (!hand)
            return;
        // Its box's middle stands a pixel left of the fist's place.
        const float dir = hand->vx > 0.0f ? 1.0f : -1.0f;
        const float from =
            (dir > 0.0f ? left + tn.handSweep.wallGap : right - tn.handSweep.wallGap) - 1.0f;
        const float span = (right - left - 2.0f * tn.handSweep.wallGap) * dir;
        const float e0 = std::clamp((hand->centreX() - from) / span, 0.0f, 1.0f);
        // Where along its time the glide covers that share of its way.
        double lo = 0.0;
        double hi = 1.0;
        for (int i = 0; i < 32; ++i) {
            const double mid = 0.5 * (lo + hi);
            (qel::ease::inOutQuad(mid) < e0 ? lo : hi) = mid;
        }
        const auto p0 = static_cast<float>(0.5 * (lo + hi));
        // The newest chunk shows how long ago it dropped by how fast it falls.
        int next = 1;
        float newest = 1e9f;
        for (const Seen& s : view.threats)
            if (starts(s.sprite->name, "Particles/Meteor") && std::fabs(s.vx) < 0.05f &&
                std::fabs(s.centreX() - hand->centreX()) < 24.0f && s.vy < newest) {
                newest = s.vy;
                const int age =
                    s.vy < 0.01f ? 0 : static_cast<int>(std::lround(s.vy / fall + 0.5f));
                next = std::max(1, dropEvery - age);
            }
        for (int born = next; born <= kHorizon; born += dropEvery) {
            const float p =
                p0 + static_cast<float>(born) / static_cast<float>(steps(tn.handSweep.acrossTime));
            if (p > 1.0f)
                break;
            const auto e = static_cast<float>(qel::ease::inOutQuad(p));
            Path chunk;
            chunk.hw = chunk.hh = 4.0f;
            chunk.x = hand->centreX() + 1.0f + span * (e - e0);
            chunk.y =
                floor - tn.bodyHeight + tn.handSweep.dip * static_cast<float>(std::sin(kPi * p));
            chunk.ay = fall;
            chunk.born = born;
            paths.push_back(chunk);
        }
    }

    // Which volley a flame belongs to, by where it lit: round the boss (those pointing up are
    // seen only once they drift in), at a wall, or at one of the four chase points, level with
    // the boss or a little below. Any other is a flame seen too late to place: its way is left
    // as it drifts now.
    void classify(Track& t, float x, float y) const {
        const float rx = x - bossX, ry = y - bossY;
        const float r = std::hypot(rx, ry);
        if (r < tn.ring.radius + 6.0f) {
            t.dx = rx / r;
            t.dy = ry / r;
        } else if (x < left + 28.0f) {
            t.dx = 1.0f;
        } else if (x > right - 28.0f) {
            t.dx = -1.0f;
        } else {
            t.chase = std::fabs(y - bossY) < 24.0f;
        }
    }

    // The head sweeps a circle under the boss, its angle from the bottom running with the
    // sweep's clock (headSweepAngle), the clock at its rate a second: the angle and the way it
    // turns now give the rest.
    void headPath(Path& path) const {
        const float dx = path.x - bossX;
        const float dy = path.y - (floor - headCircleRise(tn));
        const float r = std::hypot(dx, dy);
        const bool moving = std::fabs(path.vx) + std::fabs(path.vy) > 0.3f;
        if (!moving || std::fabs(r - tn.sweep.reach) > 6.0f)
            return;
        const double phi = std::atan2(dx, dy);
        // The turn: the cross of the place from the centre and the motion.
        const double turn = dy * path.vx - dx * path.vy;
        path.clock = headClockAt(phi, turn > 0.0 ? 1 : -1, tn);
        path.head = true;
    }

    // The centre of a path's box k steps on (a chasing flame's flight speed given).
    std::pair<float, float> at(const Path& q, int k, float ax, float ay) const {
        const float kf = static_cast<float>(k);
        if (q.head) {
            const double clock =
                q.clock + tn.sweep.rate / 60.0 * static_cast<double>(std::max(0, k - q.hold));
            const double phi = headSweepAngle(clock, tn);
            return {bossX + tn.sweep.reach * static_cast<float>(std::sin(phi)),
                    floor - headCircleRise(tn) +
                        tn.sweep.reach * static_cast<float>(std::cos(phi))};
        }
        if (q.born > 0) {
            const float age = static_cast<float>(std::max(0, k - q.born));
            return {q.x, q.y + 0.5f * q.ay * age * age};
        }
        if (q.launch < 0 || k <= q.launch)
            return {q.x + q.vx * kf, q.y + q.vy * kf + 0.5f * q.ay * kf * kf};
        const float lf = static_cast<float>(q.launch);
        const float fx = q.chase ? ax : q.fx;
        const float fy = q.chase ? ay : q.fy;
        return {q.x + q.vx * lf + fx * (kf - lf), q.y + q.vy * lf + fy * (kf - lf)};
    }

    static constexpr double kPi = 3.14159265358979323846;

    // A chunk's fall in px per step squared, read from the record of a chunk in play (one is in
    // play whenever a chunk is seen or a fist drops them); the last one read while none is.
    float chunkFall() const {
        for (const auto& entity : play.entities)
            if (const auto* chunk = dynamic_cast<const MeteorChunk*>(entity.get()))
                return chunk->tuning().gravity / 3600.0f;
        return fall;
    }

    const GameplayScene& play;
    float left, right, floor, bossX, bossY;
    float fall = 0.0f; // chunkFall() this step
    const PondrixTuning tn;
    // A flame is seen lit for its wind-up's steps and one more (its time ends on the step after)
    // drifting back slowly, then flies.
    const int windUpSteps;
    // The fist's time between chunks runs out on the step after it.
    const int dropEvery;
    const float windUpDrift;
    const float flightSpeed;
    std::vector<Path> paths;
    struct Box {
        bool on = false;
        float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
    };
    std::vector<std::vector<Box>> boxes;
    std::vector<std::size_t> live;
    bool rowsPending = false;
    std::map<std::uint64_t, Track> tracks; // by the flame's serial
    std::uint64_t lastBits = 0;
    int now = 0;
};

} // namespace pilot
