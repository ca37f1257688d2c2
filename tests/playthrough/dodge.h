// A look-ahead for the pilot: before an action is sent, the hero's next second is played out in a
// small model (walk, jump, crouch with the hero's own movement constants) against the threats on
// screen as they move now, and when the planned action walks into one, the move that stays clear
// longest is sent instead. It sees only what is on screen, as the pilot does.
#pragma once

#include "tests/playthrough/pilot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pilot {

class Dodger {
public:
    // The rule a dodge it sends is laid to: the model it plays the hero in.
    static constexpr const char* kLookAheadRule =
        "look-ahead dodge (PlayerTuning::walk.speed, walk.acceleration, jump.velocity, "
        "baseGravity, jump.cutGravity)";

    explicit Dodger(GameplayScene& scene) : play(scene) {}

    // Steps looked ahead.
    int horizon = 40;
    // Extra room kept around every threat, in px.
    float margin = 2.0f;
    // Steps within which a body standing still counts: when the rules walk up to bodies that
    // stand (a fist on the floor, say), they stop short of them themselves.
    int stillReach = 1000;
    // A kept dodge goes on with its second move once its first is spent, where a plan that waits
    // first would be found anew each step and the move put off until too late (shots that close
    // in slowly from afar, with room on every side).
    bool carryOn = false;
    // Threats that run around a rectangle's edges (blades along an arena's floor, walls and
    // ceiling), their centres kept on it.
    std::function<bool(const Seen&)> onRail;
    struct Rect {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    } rail;

    // One move: a direction held, a jump pressed now (and held), a crouch; in the air the jump is
    // held or let go.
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

    // A plan: one move for some steps, then another to the end of the look-ahead.
    struct Plan {
        Move first;
        int steps = 0;
        Move then;
    };

    // The steps until the plan first meets a threat (horizon + 1: never within it).
    int clearFor(const View& view, const Plan& plan) const {
        const Player& hero = *play.player;
        const bool airborne = inAir(hero);
        float x = hero.x, y = hero.y;
        float vx = hero.velocityX, vy = airborne ? hero.velocityY : 0.0f;
        bool air = airborne;
        float floorY = air ? floorBelow(x, y) : y;
        bool jumpHeld = lastBits & actionMask(InputAction::Jump);
        for (int k = 1; k <= horizon; ++k) {
            const Move& m = k <= plan.steps ? plan.first : plan.then;
            const float dt = kDt;
            if (m.jump && !jumpHeld && !air) {
                vy = hero.jumpVelocity;
                air = true;
            }
            jumpHeld = m.jump;
            if (m.dir != 0) {
                vx += static_cast<float>(m.dir) * hero.walkAcceleration * dt;
                vx = std::clamp(vx, -hero.walkSpeed, hero.walkSpeed);
            } else if (!air) {
                vx -= hero.groundFriction * vx * dt;
            }
            if (air) {
                const float g = m.jump && vy < 0.0f ? hero.baseGravity : hero.jumpCutGravity;
                vy = std::min(vy + g * dt, hero.maxVerticalSpeed);
                y += vy * dt;
                if (vy > 0.0f && y >= floorY) {
                    y = floorY;
                    air = false;
                    vy = 0.0f;
                }
            }
            const float nx = x + vx * dt;
            const float side = vx > 0.0f ? 6.0f : -6.0f;
            if (vx != 0.0f && !wall(nx + side, y)) {
                x = nx;
                if (!air && !solid(x, y + 1.0f)) {
                    air = true; // off an edge
                    floorY = floorBelow(x, y);
                }
            } else {
                vx = 0.0f;
            }
            const bool low = m.crouch && !air && m.dir == 0;
            const float top = low ? y - 22.0f : y - 34.0f;
            const float bottom = air ? y - 4.0f : y;
            if (hits(view, k, x - 6.0f, top, x + 6.0f, bottom))
                return k;
        }
        return horizon + 1;
    }

    // The action to send for the pilot's plan this step; the threats from the index foreseenFrom
    // on are the rules' own foresight.
    std::uint64_t filter(const View& view, std::uint64_t planned,
                         std::size_t foreseenFrom = static_cast<std::size_t>(-1),
                         Pilot* p = nullptr) {
        seenCount = std::min(foreseenFrom, view.threats.size());
        track(view);
        predict(view);
        const Player& hero = *play.player;
        std::uint64_t out = planned;
        if (controllable(hero)) {
            const Move want = asMove(planned, hero);
            const int wantClear = clearFor(view, {want, horizon, want});
            if (wantClear <= horizon) {
                // The plan kept from the last step goes first: a dodge once chosen is not
                // dropped for one just as good.
                Plan best{want, horizon, want};
                int bestClear = wantClear;
                // Only while its first move lasts: that is the move it sends; or, carrying
                // on, its second once the first is spent.
                if (keptFor > 0 && (kept.steps > 1 || (carryOn && kept.steps == 1))) {
                    if (kept.steps > 1)
                        --kept.steps;
                    else
                        kept = {kept.then, horizon, kept.then};
                    --keptFor;
                    const int c = clearFor(view, kept);
                    if (c > bestClear) {
                        best = kept;
                        bestClear = c;
                    }
                }
                const std::vector<Move> moves = candidates(hero);
                for (const Move& a : moves) {
                    for (int n : {6, 14, 24, horizon}) {
                        for (const Move& b : moves) {
                            if (n == horizon && &b != &moves.front())
                                break;
                            const Plan plan{a, n, n == horizon ? a : b};
                            const int c = clearFor(view, plan);
                            if (c > bestClear) {
                                best = plan;
                                bestClear = c;
                            }
                        }
                        if (bestClear > horizon)
                            break;
                    }
                    if (bestClear > horizon)
                        break;
                }
                if (std::getenv("PILOT_DODGE"))
                    std::printf("dodge x %.0f y %.0f want %d/%d/%d clear %d -> %d/%d/%d x%d "
                                "%d/%d/%d clear %d\n",
                                hero.x, hero.y, want.dir, want.jump, want.crouch, wantClear,
                                best.first.dir, best.first.jump, best.first.crouch, best.steps,
                                best.then.dir, best.then.jump, best.then.crouch, bestClear);
                if (bestClear > wantClear) {
                    if (p)
                        p->rule(kLookAheadRule);
                    out = best.first.bits();
                    // A swing or a shot in the air goes out all the same: it leaves the way
                    // the hero flies as it is.
                    if (inAir(hero))
                        out |= planned &
                               (actionMask(InputAction::Attack) | actionMask(InputAction::Shoot));
                    kept = best;
                    keptFor = horizon / 2;
                } else {
                    kept = {};
                    keptFor = 0;
                }
            } else {
                kept = {};
                keptFor = 0;
            }
        }
        lastBits = out;
        return out;
    }

    static bool airborne(const Player& hero) { return inAir(hero); }

private:
    static bool inAir(const Player& hero) {
        return hero.inState(Player::JumpUp) || hero.inState(Player::JumpDown) ||
               hero.inState(Player::AttackBatAir) || hero.inState(Player::AttackKick) ||
               hero.inState(Player::JumpUpGun) || hero.inState(Player::JumpDownGun);
    }
    static bool controllable(const Player& hero) {
        for (int id :
             {Player::Idle, Player::Walking, Player::JumpUp, Player::JumpDown, Player::Land,
              Player::Crouch, Player::Look, Player::JumpUpGun, Player::JumpDownGun, Player::Dash})
            if (hero.inState(id))
                return true;
        return false;
    }

    Move asMove(std::uint64_t bits, const Player& hero) const {
        Move m;
        const bool attack = bits & actionMask(InputAction::Attack);
        if (!(attack && !inAir(hero))) {
            if (bits & actionMask(InputAction::Left))
                m.dir = -1;
            if (bits & actionMask(InputAction::Right))
                m.dir = 1;
        }
        m.jump = bits & actionMask(InputAction::Jump);
        m.crouch = bits & actionMask(InputAction::Down);
        return m;
    }

    std::vector<Move> candidates(const Player& hero) const {
        std::vector<Move> out;
        const bool air = inAir(hero);
        for (int dir : {0, -1, 1}) {
            if (air) {
                out.push_back({dir, true, false});
                out.push_back({dir, false, false});
            } else {
                out.push_back({dir, false, false});
                out.push_back({dir, true, false});
                if (dir == 0)
                    out.push_back({0, false, true});
            }
        }
        return out;
    }

    bool solid(float x, float y) const {
        return play.isSolidTile(play.getCollisionTile(x, y), true);
    }
    bool wall(float x, float y) const { return solid(x, y - 4.0f) || solid(x, y - 20.0f); }
    float floorBelow(float x, float y) const {
        for (float fy = y; fy < y + 160.0f; fy += 1.0f)
            if (solid(x, fy + 1.0f))
                return fy;
        return y + 160.0f;
    }

    // Motion of each sprite: the last step's velocity, for the pull that bends a shot's way.
    void track(const View& view) {
        std::map<std::uint64_t, std::pair<float, float>> now;
        accel.clear();
        for (const Seen& s : view.threats) {
            now[s.id] = {s.vx, s.vy};
            auto it = lastV.find(s.id);
            if (it != lastV.end()) {
                const float ax = s.vx - it->second.first;
                const float ay = s.vy - it->second.second;
                // Only small, steady pulls: a jump's turn or a teleport is not a pull.
                if (std::fabs(ax) < 0.3f && std::fabs(ay) < 0.3f)
                    accel[s.id] = {ax, ay};
            }
        }
        lastV = std::move(now);
    }

    // Where each threat will be, step by step: along its way with its pull, or around the rails.
    void predict(const View& view) {
        paths.assign(view.threats.size(), {});
        for (std::size_t i = 0; i < view.threats.size(); ++i) {
            const Seen& s = view.threats[i];
            std::vector<std::pair<float, float>>& path = paths[i];
            path.resize(static_cast<std::size_t>(horizon) + 1);
            float ax = 0.0f, ay = 0.0f;
            if (auto it = accel.find(s.id); it != accel.end()) {
                ax = it->second.first;
                ay = it->second.second;
            }
            const bool railed = onRail && onRail(s);
            float cx = s.centreX(), cy = s.centreY(), vx = s.vx, vy = s.vy;
            for (int k = 1; k <= horizon; ++k) {
                if (railed) {
                    cx += vx;
                    cy += vy;
                    const float speed = std::max(std::fabs(vx), std::fabs(vy));
                    // At a corner the blade turns along the next side, keeping to the edge.
                    if (cx > rail.right || cx < rail.left) {
                        cx = std::clamp(cx, rail.left, rail.right);
                        vx = 0.0f;
                        vy = cy >= 0.5f * (rail.top + rail.bottom) ? -speed : speed;
                    } else if (cy > rail.bottom || cy < rail.top) {
                        cy = std::clamp(cy, rail.top, rail.bottom);
                        vy = 0.0f;
                        vx = cx >= 0.5f * (rail.left + rail.right) ? -speed : speed;
                    }
                    path[static_cast<std::size_t>(k)] = {cx - s.centreX(), cy - s.centreY()};
                } else {
                    const float kf = static_cast<float>(k);
                    path[static_cast<std::size_t>(k)] = {s.vx * kf + 0.5f * ax * kf * kf,
                                                         s.vy * kf + 0.5f * ay * kf * kf};
                }
            }
        }
    }

    // What the rules foresee (the last ones in the view) counts over the whole look-ahead.
    bool hits(const View& view, int k, float l, float t, float r, float b) const {
        for (std::size_t i = 0; i < view.threats.size(); ++i) {
            const Seen& s = view.threats[i];
            if (k > stillReach && i < seenCount && std::fabs(s.vx) < 0.2f && std::fabs(s.vy) < 0.2f)
                continue;
            const auto [ox, oy] = paths[i][static_cast<std::size_t>(k)];
            if (s.left + ox - margin < r && s.right + ox + margin > l && s.top + oy - margin < b &&
                s.bottom + oy + margin > t)
                return true;
        }
        return false;
    }

    GameplayScene& play;
    std::uint64_t lastBits = 0;
    Plan kept;
    int keptFor = 0;
    std::map<std::uint64_t, std::pair<float, float>> lastV;
    std::map<std::uint64_t, std::pair<float, float>> accel;
    std::vector<std::vector<std::pair<float, float>>> paths;
    std::size_t seenCount = 0;
};

// What a fight's rules share: the arena, the boss's boxes as seen, moves toward a spot, a jump
// with a swing at its height, and the look-ahead over all of it.
class FightTactic : public Tactic {
public:
    FightTactic(GameplayScene& scene, const Tilemap::MapObject& arena)
        : play(scene), dodger(scene), left(static_cast<float>(arena.x)),
          right(static_cast<float>(arena.x + arena.width)), top(static_cast<float>(arena.y)),
          floor(static_cast<float>(arena.y + arena.height)) {}

    std::uint64_t decide(Pilot& p, std::uint64_t planned) override {
        ++frame;
        const Player& hero = *play.player;
        std::uint64_t out = rules(p, hero, planned);
        if (swingAt > 0 && (Dodger::airborne(hero) || frame - swingAt < 3)) {
            p.rule("jump swing (PlayerTuning::jump.velocity)");
            // A jump for a swing: held, the swing pressed once at the wanted height.
            out = actionMask(InputAction::Jump) | steer;
            if (!swung && Dodger::airborne(hero) && hero.y <= swingHeight) {
                out |= actionMask(shootNotSwing ? InputAction::Shoot : InputAction::Attack);
                swung = true;
                swungAt = frame;
            }
            // Once the blow is out, away from where the struck may fall.
            if (swung && frame - swungAt > 8)
                out = actionMask(InputAction::Jump) | towards(retreat);
        } else {
            swingAt = 0;
        }
        if (foreseen.empty())
            return dodger.filter(p.view, out, static_cast<std::size_t>(-1), &p);
        View seen = p.view;
        const std::size_t from = seen.threats.size();
        seen.threats.insert(seen.threats.end(), foreseen.begin(), foreseen.end());
        foreseen.clear();
        return dodger.filter(seen, out, from, &p);
    }

protected:
    // The fight's own choice for the step.
    virtual std::uint64_t rules(Pilot& p, const Player& hero, std::uint64_t planned) = 0;

    // Danger the rules see coming (a move a boss winds up for), kept clear of for this step.
    std::vector<Seen> foreseen;

    // The first box seen of a sprite whose animation path starts so.
    static const Seen* find(const std::vector<Seen>& boxes, const std::string& prefix) {
        for (const Seen& s : boxes)
            if (s.sprite->name.compare(0, prefix.size(), prefix) == 0)
                return &s;
        return nullptr;
    }
    static bool shows(const Seen& s, const char* part) {
        return s.sprite->name.find(part) != std::string::npos;
    }
    static int faceSign(const Player& hero) { return hero.facing == Facing::Left ? -1 : 1; }
    static std::uint64_t towards(int dir) {
        return dir == 0 ? 0 : actionMask(dir > 0 ? InputAction::Right : InputAction::Left);
    }

    // Walks to x (within a few px), then faces the given side.
    std::uint64_t goTo(const Player& hero, float x, int face = 0, float within = 3.0f) const {
        if (std::fabs(x - hero.x) > within)
            return towards(x > hero.x ? 1 : -1);
        if (face != 0 && face != faceSign(hero))
            return towards(face);
        return 0;
    }

    // A jump straight up (or steered) with the bat swung once the feet pass the height.
    std::uint64_t jumpSwing(const Player& hero, float height, int dir = 0, int away = 0) {
        if (Dodger::airborne(hero) || lastJump())
            return 0;
        shootNotSwing = false;
        swingAt = frame;
        swung = false;
        swingHeight = height;
        steer = towards(dir);
        retreat = away;
        (void)hero;
        return actionMask(InputAction::Jump) | steer;
    }
    // The same with a shot fired at the height in place of the swing.
    std::uint64_t jumpShoot(const Player& hero, float height) {
        const std::uint64_t out = jumpSwing(hero, height);
        shootNotSwing = true;
        return out;
    }
    // Crouched, with the bat pressed every other step while the struck is in reach.
    std::uint64_t crouchStrike(bool inReach) {
        std::uint64_t out = actionMask(InputAction::Down);
        if (inReach) {
            strikePress = !strikePress;
            if (strikePress)
                out |= actionMask(InputAction::Attack);
        }
        return out;
    }
    bool lastJump() const { return swingAt > 0; }
    bool swinging() const { return swingAt > 0; }

    GameplayScene& play;

public:
    Dodger dodger;

protected:
    float left, right, top, floor;
    int frame = 0;

private:
    int swingAt = 0;
    bool swung = false;
    float swingHeight = 0.0f;
    int swungAt = 0;
    bool shootNotSwing = false;
    int retreat = 0;
    std::uint64_t steer = 0;
    bool strikePress = false;
};

} // namespace pilot
