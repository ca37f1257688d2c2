// Foresight for the last fight: where every flame, chunk and the head will be over the next
// second, from what is on screen and the rules of the attacks. A flame that winds up has no speed
// yet, but it lights two seconds before it flies, and its way is known: the ring's fly out from
// the boss along their spoke, the rows fly level away from their wall, and the chasing ones fly at
// where the hero stands as they leave. Chunks fall under gravity, the head runs round its circle.
// A small model of the hero's walk and jump is played against those paths to pick the move that
// keeps him clear.
#pragma once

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

class PondrixForesight {
public:
    PondrixForesight(float arenaLeft, float arenaRight, float arenaFloor)
        : left(arenaLeft), right(arenaRight), floor(arenaFloor), bossX(0.5f * (left + right)),
          bossY(floor - 144.0f) {}

    // Steps looked ahead.
    static constexpr int kHorizon = 60;

    // Reads this step's view into paths; false when nothing foreseen is near.
    bool observe(const View& view, const Player& hero, int frame) {
        paths.clear();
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
                Track& t = tracks[s.owner];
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
                    path.launch = std::max(0, t.firstFrame + kWindSteps - frame);
                path.chase = t.chase;
                path.fx = t.dx * kFlight;
                path.fy = t.dy * kFlight;
                if (placed && !t.chase) {
                    // The drift while winding up is straight back along the way it will fly.
                    path.vx = -t.dx * kDrift;
                    path.vy = -t.dy * kDrift;
                }
            } else if (starts(name, "Bullets/Boss")) {
                Track& t = tracks[s.owner];
                t.flying = true;
                t.lastFrame = frame;
            } else if (starts(name, "Particles/Meteor")) {
                path.ay = kGravity;
            } else if (starts(name, "Pondrix/Head/")) {
                headPath(path);
            } else {
                continue; // the fists are the rules' own
            }
            paths.push_back(path);
        }
        for (auto it = tracks.begin(); it != tracks.end();)
            it = it->second.lastFrame < frame - kForget ? tracks.erase(it) : std::next(it);
        // Boxes along each path that does not hang on the hero's moves.
        reach.assign(paths.size(), true);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const Path& q = paths[i];
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
            for (int k = 0; k <= kHorizon; k += 4) {
                if (q.chase && k > q.launch)
                    break;
                const auto [cx, cy] = at(q, k, 0.0f, 0.0f);
                minX = std::min(minX, cx);
                maxX = std::max(maxX, cx);
                minY = std::min(minY, cy);
                maxY = std::max(maxY, cy);
            }
            if (!q.chase || q.launch > kHorizon)
                reach[i] = minX - q.hw < hero.x + 110.0f && maxX + q.hw > hero.x - 110.0f &&
                           maxY + q.hh > hero.y - 110.0f && minY - q.hh < hero.y + 4.0f;
        }
        return std::find(reach.begin(), reach.end(), true) != reach.end();
    }

    // One move as the dodge look-ahead has it: a direction, a jump pressed and held, a crouch.
    struct Move {
        int dir = 0;
        bool jump = false;
        bool crouch = false;
        std::uint64_t bits() const {
            std::uint64_t out = 0;
            if (dir != 0)
                out |= actionMask(dir > 0 ? InputAction::Right : InputAction::Left);
            if (jump)
                out |= actionMask(InputAction::Jump);
            if (crouch)
                out |= actionMask(InputAction::Down);
            return out;
        }
    };
    struct Plan {
        Move first;
        int steps = 0;
        Move then;
    };

    // The steps until the plan meets a foreseen path (kHorizon + 1: never); the hero's place at
    // the end goes to endX.
    int clearFor(const Player& hero, bool air, bool jumpHeld, const Plan& plan,
                 float* endX = nullptr) const {
        float x = hero.x, y = hero.y;
        float vx = hero.velocityX, vy = air ? hero.velocityY : 0.0f;
        std::vector<std::pair<float, float>> aims(paths.size(), {0.0f, 0.0f});
        for (int k = 1; k <= kHorizon; ++k) {
            const Move& m = k <= plan.steps ? plan.first : plan.then;
            if (m.jump && !jumpHeld && !air) {
                vy = hero.jumpVelocity;
                air = true;
            }
            jumpHeld = m.jump;
            if (m.dir != 0) {
                vx += static_cast<float>(m.dir) * hero.walkAcceleration * kDt;
                vx = std::clamp(vx, -hero.walkSpeed, hero.walkSpeed);
            } else if (!air) {
                vx -= hero.groundFriction * vx * kDt;
            }
            if (air) {
                const float g = m.jump && vy < 0.0f ? hero.baseGravity : hero.jumpCutGravity;
                vy = std::min(vy + g * kDt, hero.maxVerticalSpeed);
                y += vy * kDt;
                if (vy > 0.0f && y >= floor) {
                    y = floor;
                    air = false;
                    vy = 0.0f;
                }
            }
            x = std::clamp(x + vx * kDt, left + 7.0f, right - 7.0f);
            const bool low = m.crouch && !air && m.dir == 0;
            const float top = low ? y - 22.0f : y - 34.0f;
            const float bottom = air ? y - 4.0f : y;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const Path& q = paths[i];
                if (q.chase && k == q.launch + 1) {
                    // Frozen at launch toward 16 px above where the hero stands then.
                    const auto [lx, ly] = at(q, q.launch, 0.0f, 0.0f);
                    const float ax = x - lx, ay = y - 16.0f - ly;
                    const float len = std::max(0.01f, std::hypot(ax, ay));
                    aims[i] = {ax / len * kFlight, ay / len * kFlight};
                }
                if (!reach[i] && !(q.chase && k > q.launch))
                    continue;
                const auto [cx, cy] = at(q, k, aims[i].first, aims[i].second);
                if (q.ay > 0.0f && cy > floor)
                    continue; // a chunk is gone once it meets the floor
                if (cx - q.hw - kMargin < x + 6.0f && cx + q.hw + kMargin > x - 6.0f &&
                    cy - q.hh - kMargin < bottom && cy + q.hh + kMargin > top)
                    return k;
            }
        }
        if (endX)
            *endX = x;
        return kHorizon + 1;
    }

    // The move to send: the rules' own while it keeps clear of every foreseen path, otherwise the
    // plan that stays clear longest, the nearest to the rules' aim among equals.
    std::uint64_t filter(const Player& hero, bool air, std::uint64_t planned, float aimX) {
        const bool jumpHeld = lastBits & actionMask(InputAction::Jump);
        Move want;
        if (planned & actionMask(InputAction::Left))
            want.dir = -1;
        if (planned & actionMask(InputAction::Right))
            want.dir = 1;
        want.jump = planned & actionMask(InputAction::Jump);
        want.crouch = planned & actionMask(InputAction::Down);
        const int wantClear = clearFor(hero, air, jumpHeld, {want, kHorizon, want});
        std::uint64_t out = planned;
        if (wantClear <= kHorizon) {
            std::vector<Move> moves;
            for (int dir : {0, -1, 1}) {
                moves.push_back({dir, false, false});
                if (air || !jumpHeld)
                    moves.push_back({dir, true, false});
                if (dir == 0 && !air)
                    moves.push_back({0, false, true});
            }
            int bestClear = wantClear;
            float bestMiss = 1e9f;
            Plan best{want, kHorizon, want};
            for (const Move& a : moves)
                for (int n : {4, 10, 18, 30, kHorizon})
                    for (const Move& b : moves) {
                        if (n == kHorizon && &b != &moves.front())
                            break;
                        const Plan plan{a, n, n == kHorizon ? a : b};
                        float endX = hero.x;
                        const int c = clearFor(hero, air, jumpHeld, plan, &endX);
                        const float miss = std::fabs(endX - aimX) +
                                           (a.jump || b.jump ? 8.0f : 0.0f) +
                                           (a.crouch || b.crouch ? 2.0f : 0.0f);
                        if (c > bestClear || (c == bestClear && c > kHorizon && miss < bestMiss)) {
                            best = plan;
                            bestClear = c;
                            bestMiss = miss;
                        }
                    }
            if (bestClear > wantClear)
                out =
                    best.first.bits() |
                    (planned & (actionMask(InputAction::Attack) | actionMask(InputAction::Shoot)));
            if (std::getenv("PILOT_FORESIGHT"))
                std::printf("foresee %.2f x %.1f y %.0f want %d/%d/%d clear %d -> %d/%d/%d x%d "
                            "%d/%d/%d clear %d\n",
                            now / 60.0, hero.x, hero.y, want.dir, want.jump, want.crouch, wantClear,
                            best.first.dir, best.first.jump, best.first.crouch, best.steps,
                            best.then.dir, best.then.jump, best.then.crouch, bestClear);
        }
        lastBits = out;
        return out;
    }
    void sent(std::uint64_t bits) { lastBits = bits; }

private:
    // A flame lights two seconds before it flies, drifting back at 10 px/s, and flies at 220.
    static constexpr int kWindSteps = 121;
    static constexpr int kForget = 30;
    static constexpr float kDrift = 10.0f / 60.0f;
    static constexpr float kFlight = 220.0f / 60.0f;
    static constexpr float kGravity = 300.0f / 3600.0f;
    static constexpr float kMargin = 2.0f;

    struct Path {
        float x = 0.0f, y = 0.0f, hw = 0.0f, hh = 0.0f;
        float vx = 0.0f, vy = 0.0f, ay = 0.0f; // px per step (and per step squared)
        int launch = -1;                       // steps until it flies; -1: as it moves now
        bool chase = false;
        float fx = 0.0f, fy = 0.0f; // its speed once flying, when known
        bool head = false;
        double v0 = 0.0; // the head's place on its sweep curve
        int hold = 0;    // steps the head's sweep stands still
    };
    struct Track {
        int firstFrame = 0;
        int lastFrame = -10;
        float x = 0.0f, y = 0.0f;
        bool chase = false, flying = false;
        float dx = 0.0f, dy = 0.0f;
    };

    static bool starts(const std::string& name, const char* prefix) {
        return name.rfind(prefix, 0) == 0;
    }

    // Which volley a flame belongs to, by where it lit: round the boss (those pointing up are
    // seen only once they drift in), at a wall, or at one of the four chase points, level with
    // the boss or a little below. Any other is a flame seen too late to place: its way is left
    // as it drifts now.
    void classify(Track& t, float x, float y) const {
        const float rx = x - bossX, ry = y - bossY;
        const float r = std::hypot(rx, ry);
        if (r < 70.0f) {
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

    // The head sweeps a 48 px circle under the boss; its angle from the bottom, φ, runs as
    // π·sin(v) with v growing steadily with the sweep's clock (1.25 · π/4 per second), so the
    // angle and the way it turns now give the rest.
    void headPath(Path& path) const {
        const float dx = path.x - bossX;
        const float dy = path.y - (floor - 96.0f);
        const float r = std::hypot(dx, dy);
        const bool moving = std::fabs(path.vx) + std::fabs(path.vy) > 0.3f;
        if (!moving || std::fabs(r - 48.0f) > 6.0f)
            return;
        const double phi = std::atan2(dx, dy);
        // The turn: the cross of the place from the centre and the motion.
        const double turn = dy * path.vx - dx * path.vy;
        const double s = std::clamp(phi / kPi, -1.0, 1.0);
        path.v0 = turn > 0.0 ? std::asin(s) : kPi - std::asin(s);
        path.head = true;
    }

    // The centre of a path's box k steps on (a chasing flame's flight speed given).
    std::pair<float, float> at(const Path& q, int k, float ax, float ay) const {
        const float kf = static_cast<float>(k);
        if (q.head) {
            const double v = q.v0 + kHeadRate * static_cast<double>(std::max(0, k - q.hold));
            const double phi = kPi * std::sin(v);
            return {bossX + 48.0f * static_cast<float>(std::sin(phi)),
                    floor - 96.0f + 48.0f * static_cast<float>(std::cos(phi))};
        }
        if (q.launch < 0 || k <= q.launch)
            return {q.x + q.vx * kf, q.y + q.vy * kf + 0.5f * q.ay * kf * kf};
        const float lf = static_cast<float>(q.launch);
        const float fx = q.chase ? ax : q.fx;
        const float fy = q.chase ? ay : q.fy;
        return {q.x + q.vx * lf + fx * (kf - lf), q.y + q.vy * lf + fy * (kf - lf)};
    }

    static constexpr double kPi = 3.14159265358979323846;
    static constexpr double kHeadRate = 2.0 * (kPi / 8.0) * 1.25 / 60.0;

    float left, right, floor, bossX, bossY;
    std::vector<Path> paths;
    std::vector<bool> reach;
    std::map<const Actor*, Track> tracks;
    std::uint64_t lastBits = 0;
    int now = 0;
};

} // namespace pilot
