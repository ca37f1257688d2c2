// The pilot's rules for the factory's floating bosses: each reads what a player sees of its boss
// (the animations its parts play, where they stand and how they move from step to step) and what
// watching the fight teaches of its timings, and plays the openings that fight gives.
#pragma once

#include "bosses/factory_boss.h"
#include "bosses/hades.h"
#include "tests/playthrough/pilot.h"
#include "tests/playthrough/tactics_common.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <string>

namespace tactics {

// The flame boss floats just above the hero's head: standing, he is safe from her body. She
// glides after him, drifts to a stop once past him and turns to fire her ring. The pilot waits in
// the middle of the floor (the flame jets sweep its ends later on), and while she drifts jumps up
// beside her, the bat swung on the way; it is crouched beside her when her ring leaves, whose
// lines all pass over a crouching hero there, going out and creeping back.
class HadesTactic : public pilot::Tactic {
public:
    HadesTactic(GameplayScene& scene, const Tilemap::MapObject& arena)
        : play(scene), left(static_cast<float>(arena.x)),
          right(static_cast<float>(arena.x + arena.width)), tuning(pilot::tuningOf<Hades>(scene)) {}

    std::optional<std::uint64_t> first(pilot::Pilot& p) override {
        using pilot::Pilot;
        ++frame;
        // Before the doors shut she only hangs there.
        if (!play.arenaLocked)
            return std::nullopt;
        const Player& hero = p.hero();
        watch(p, hero);
        p.hunt = false;
        p.shoot = false;
        const float zoneLeft = left + 150.0f;
        const float zoneRight = right - 150.0f;
        if (p.jumping() && p.onGround(hero))
            p.endJump(); // pressed from a crouch: it did not take
        if (p.jumping() || !p.onGround(hero))
            return std::nullopt;
        const int face = hero.facing == Facing::Left ? -1 : 1;
        if (phase == Drift || phase == Volley) {
            // Beside her at the bat's length, where the lines of her ring pass over a standing
            // hero; a jump only when it lands before the ring leaves.
            const bool drifting = phase == Drift;
            // Where her drift stops: each step keeps its share of her speed, so the steps to
            // come carry her keep / (1 - keep) of this step's way.
            const float keep =
                std::clamp(tuning.driftBrake * pilot::kDt, tuning.driftMinKeep, 1.0f);
            const float ahead = keep < 1.0f ? keep / (1.0f - keep) : 0.0f;
            const float bx = herX + (drifting ? herVx * ahead : 0.0f);
            const int side = hero.x < bx ? 1 : -1;
            const float spot = bx - static_cast<float>(side) * 25.0f;
            const double since = static_cast<double>(frame - phaseAt) / 60.0;
            const double toFire =
                drifting ? tuning.driftTime + tuning.volleyTime - since : tuning.volleyTime - since;
            // Crouched in good time: the ring's lines clear a crouching hero anywhere near the
            // spot.
            const float u = std::fabs(hero.x - bx);
            if (toFire < 0.5 && u > 12.0f && u < 42.0f) {
                p.rule("crouch beside her as her ring leaves (HadesTuning::driftTime, "
                       "volleyTime, volleyShots)");
                return std::fabs(hero.velocityX) < 40.0f ? Pilot::bit(InputAction::Down) : 0;
            }
            if (std::fabs(hero.x - spot) < 3.0f) {
                p.rule("jump beside her drift (HadesTuning::driftTime, volleyTime, "
                       "driftBrake, driftMinKeep)");
                if (face != side)
                    return Pilot::bit(side > 0 ? InputAction::Right : InputAction::Left);
                // Straight up, not carried past her; and up from a stand, not a crouch.
                if (std::fabs(hero.velocityX) > 10.0f || toFire < 1.6 || blinking(p) ||
                    hero.inState(Player::Crouch))
                    return 0;
                return p.startJump(0);
            }
            p.rule("walk beside where her drift stops (HadesTuning::driftBrake, driftMinKeep)");
            return walk(p, spot, false, 2.0f);
        }
        // Crouched where the ring left her while its bullets creep back over him.
        if (phase == Vanish || phase == Glide) {
            const float u = std::fabs(hero.x - herX);
            const bool underRing = phase == Vanish && u > 12.0f && u < 42.0f;
            const pilot::Seen* shot = p.incoming(hero, 0.0f);
            if (underRing || !shot || (herId != 0 && shot->ownerId == herId)) {
                p.rule("crouch under her ring creeping back (HadesTuning::volleyShots, "
                       "bulletBrake, bulletBackSpeed)");
                return Pilot::bit(InputAction::Down);
            }
        }
        // Between her rounds: in the middle of the floor where no bullet creeps through.
        p.rule("wait in the middle of the floor, clear of her bullets and the nozzles' flames "
               "(HadesTuning::nozzleGap, flameSpeed)");
        return walk(p, clearSpot(p, zoneLeft, zoneRight, 90, herId), false, 3.0f);
    }

private:
    enum Phase { Waiting, Glide, Drift, Volley, Vanish };

    // Her round as it shows: the animation she plays, and her motion past the hero.
    void watch(const pilot::Pilot& p, const Player& hero) {
        const pilot::Shown* her = p.view.showing("Hades/");
        if (!her)
            return; // faded out: where she left
        herId = her->ownerId;
        const bool moving = std::fabs(her->vx) > 0.05f && !her->firstSight;
        Phase now = phase;
        if (her->shows("/Dying") || her->shows("/Dead"))
            now = Waiting;
        else if (her->shows("/Attack"))
            now = Volley;
        else if (her->shows("/FadeOut"))
            now = Vanish;
        else if (her->shows("/FadeIn") && phase != Glide && phase != Drift)
            now = Glide;
        else if (phase == Waiting && moving)
            now = Glide;
        // She drifts from the step she passes him.
        if (now == Glide && moving &&
            ((her->vx < 0.0f && hero.x > her->x) || (her->vx > 0.0f && her->x > hero.x)))
            now = Drift;
        if (now != phase) {
            phase = now;
            phaseAt = frame;
        }
        herX = her->x;
        herVx = her->vx;
    }

    bool blinking(const pilot::Pilot& p) const {
        for (const pilot::Seen& t : p.view.targets)
            if (t.ownerId == herId && t.blinking)
                return true;
        return false;
    }

    GameplayScene& play;
    float left, right;
    // What a player learns of her round: the drift after she passes him lasts driftTime, and
    // the ring leaves volleyTime after she turns to fire.
    const HadesTuning tuning;
    int frame = 0;
    Phase phase = Waiting;
    int phaseAt = 0;
    float herX = 0.0f;
    float herVx = 0.0f; // px per step
    std::uint64_t herId = 0;
};

inline std::unique_ptr<pilot::Tactic> hades(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<HadesTactic>(play, arena);
}

// Her attacking moves and the members that shape them, for a lost fight's line.
inline std::function<std::string()> hadesMoves(const GameplayScene& play) {
    return pilot::movesOf<Hades>(
        play, {{"glide", "HadesTuning::glideStiffness, glideEaseTime, halfWidth, wallBounce; her "
                         "ring still out: vanishTime, bulletBrake, bulletBackSpeed"},
               {"drift", "HadesTuning::driftBrake, driftMinKeep, driftTime"},
               {"volley", "HadesTuning::volleyTime, volleyShots, volleySpeed"},
               {"vanish", "HadesTuning::vanishTime, volleyShots, bulletBrake, bulletBackSpeed, "
                          "flameSpeed, flameSweepSpeed, nozzleGap"}});
}

// The machine orb floats out of the bat's reach and comes down only in its bounces. Under it
// the hero is safe from its body and from the two beams it sweeps on either side, so the pilot
// keeps below it until it shakes; then it waits beside the spot where the orb will meet the floor,
// behind its drift, and swings as it comes down. Balls from its hatch are batted away in reach.
// Its doors tell its round: the side doors open for the beams and shut as it starts to shake,
// the hatch opens for the balls.
class FactoryBossTactic : public pilot::Tactic {
public:
    FactoryBossTactic(GameplayScene& scene, const Tilemap::MapObject& arena)
        : play(scene), arenaLeft(static_cast<float>(arena.x)),
          arenaRight(static_cast<float>(arena.x + arena.width)),
          arenaTop(static_cast<float>(arena.y)),
          arenaBottom(static_cast<float>(arena.y + arena.height)),
          tuning(pilot::tuningOf<FactoryBoss>(scene)) {}

    std::optional<std::uint64_t> first(pilot::Pilot& p) override {
        using pilot::Pilot;
        ++frame;
        const Phase phase = watch(p);
        if (phase == Waiting)
            return std::nullopt;
        const Player& hero = p.hero();
        p.hunt = false;
        p.shoot = false;
        if (p.jumping() && p.onGround(hero))
            p.endJump();
        if (p.jumping() || !p.onGround(hero))
            return std::nullopt;
        const int face = hero.facing == Facing::Left ? -1 : 1;
        const bool beams = phase == Beams;
        // Balls are batted away in reach, but not while the beams need him right below.
        if (std::optional<int> side = p.strikeSide(hero, false); side && !beams) {
            p.rule("bat its balls away (FactoryBossTuning::centreFire.shotSpeedX, "
                   "centreFire.shotSpeedY, shotGravity)");
            if (*side != face)
                return Pilot::bit(*side > 0 ? InputAction::Right : InputAction::Left);
            return p.attackPress();
        }
        const float left = arenaLeft + 40.0f;
        const float right = arenaRight - 40.0f;
        const float floorLine = arenaBottom - tuning.floorGap; // the orb's centre on the floor
        if (phase == Shake || phase == Bounce) {
            float vx = orbVx;
            float vy = orbVy;
            float y = orbY;
            double wait = 0.0;
            if (phase == Shake) {
                if (std::fabs(vx) < tuning.bounce.minSpeedX)
                    vx = vx < 0.0f ? -tuning.bounce.minSpeedX : tuning.bounce.minSpeedX;
                vy = -tuning.bounce.speedY;
                y = arenaTop;
                wait =
                    std::max(0.0, tuning.shake.time - static_cast<double>(frame - phaseAt) / 60.0);
            }
            const float g = tuning.bounce.gravity;
            const float t =
                (-vy + std::sqrt(vy * vy + 2.0f * g * std::max(0.0f, floorLine - y))) / g;
            const float land = std::clamp(orbX + vx * (t + static_cast<float>(wait)), left, right);
            const float dir = vx < 0.0f ? -1.0f : 1.0f;
            float spot = land - dir * 46.0f;
            if (spot < left || spot > right)
                spot = land + dir * 46.0f;
            p.rule("wait beside where its bounce lands (FactoryBossTuning::shake.time, "
                   "bounce.speedY, bounce.gravity, bounce.minSpeedX, floorGap)");
            return walk(p, spot, false, 3.0f);
        }
        if (phase == Beaten)
            return walk(p, left, false, 3.0f);
        // Below it, out of its beams' way.
        p.rule("keep below it, between its beams (FactoryBossTuning::floating.openSidesTime, "
               "laser.beamAngle, laser.topSpeed)");
        return walk(p, std::clamp(orbX + orbVx * 0.3f, left, right), false, beams ? 2.0f : 4.0f);
    }

private:
    enum Phase { Waiting, Floating, Beams, Shake, Bounce, Beaten };

    // The orb's round as its parts show it, and its motion (px/s) from where its body was seen.
    Phase watch(const pilot::Pilot& p) {
        const pilot::Shown* body = p.view.showing("FactoryBoss/Base");
        const pilot::Shown* door = p.view.showing("FactoryBoss/Left/");
        const pilot::Shown* hatch = p.view.showing("FactoryBoss/Center/");
        const pilot::Shown* beam = p.view.showing("FactoryBoss/Laser");
        if (!body) {
            if (begun)
                phase = Beaten;
            return phase;
        }
        // The motion over a few steps: a shaking orb trembles in place about its drift.
        track.push_back({body->x, body->y});
        if (track.size() > 7)
            track.pop_front();
        const float steps = static_cast<float>(track.size() - 1);
        // Open plays on into Opened, Close into Closed.
        const bool open = door && door->shows("/Open");
        const bool shut = door && door->shows("/Close");
        Phase now = phase;
        if (!play.arenaLocked && !begun)
            now = Waiting;
        else if (body->shows("BaseDestroyed") || (begun && !hatch))
            now = Beaten; // the wreck: its hatch is torn off
        else if (hatch && hatch->shows("/Open"))
            now = Floating;
        else if (open) {
            if (!doorOpen)
                doorAt = frame;
            begun = true;
            // The beams charge a while after the doors open.
            now =
                beam || static_cast<double>(frame - doorAt) / 60.0 >= tuning.floating.openSidesTime
                    ? Beams
                    : Floating;
        } else if (shut && begun) {
            if (phase == Beams)
                now = Shake;
            if (phase == Shake && static_cast<double>(frame - phaseAt) / 60.0 >= tuning.shake.time)
                now = Bounce;
        }
        doorOpen = open;
        if (now != phase) {
            phase = now;
            phaseAt = frame;
        }
        orbX = body->x;
        orbY = body->y;
        if (phase == Bounce) {
            // In its bounces it flies free: the last step tells.
            orbVx = body->vx * 60.0f;
            orbVy = body->vy * 60.0f + tuning.bounce.gravity / 120.0f;
        } else if (phase != Shake && steps > 0.0f) {
            orbVx = (track.back().first - track.front().first) / steps * 60.0f;
            orbVy = 0.0f;
        }
        return phase;
    }

    GameplayScene& play;
    float arenaLeft, arenaRight, arenaTop, arenaBottom;
    // What a player learns of the orb: the side doors stand open for a while before the beams
    // charge; it shakes for a while once they shut, then leaves its line at least so fast
    // sideways and so fast upward, and falls back.
    const FactoryBossTuning tuning;
    int frame = 0;
    Phase phase = Waiting;
    int phaseAt = 0;
    bool begun = false; // its doors have opened once
    bool doorOpen = false;
    int doorAt = 0; // when the side doors last began to open
    std::deque<std::pair<float, float>> track;
    float orbX = 0.0f, orbY = 0.0f;
    float orbVx = 0.0f, orbVy = 0.0f; // px per second
};

inline std::unique_ptr<pilot::Tactic> factoryBoss(GameplayScene& play,
                                                  const Tilemap::MapObject& arena) {
    return std::make_unique<FactoryBossTactic>(play, arena);
}

// The orb's attacking moves and the members that shape them, for a lost fight's line.
inline std::function<std::string()> factoryBossMoves(const GameplayScene& play) {
    return pilot::movesOf<FactoryBoss>(
        play,
        {{"laser", "FactoryBossTuning::laser.beamAngle, laser.sweep, laser.sweepRate, laser.time, "
                   "laser.topSpeed, laser.push"},
         {"shake", "FactoryBossTuning::shake.time"},
         {"bounce", "FactoryBossTuning::bounce.speedY, bounce.gravity, bounce.minSpeedX, "
                    "floorGap, bounce.floorHits"},
         {"centreFire",
          "FactoryBossTuning::centreFire.launchAngles, centreFire.shots, centreFire.shotSpeedX, "
          "centreFire.shotSpeedY, shotGravity, centreFire.chaseAcceleration, "
          "centreFire.chaseTopSpeed"},
         {"openSides", "FactoryBossTuning::centreFire.launchAngles, centreFire.shotSpeedX, "
                       "centreFire.shotSpeedY, shotGravity"}});
}

} // namespace tactics
