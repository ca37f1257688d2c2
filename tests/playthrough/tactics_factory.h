// The pilot's rules for the factory's floating bosses: each reads what a player sees of its boss
// (where it is, what it does) and plays the openings that fight gives.
#pragma once

#include "bosses/factory_boss.h"
#include "bosses/hades.h"
#include "tests/playthrough/pilot.h"
#include "tests/playthrough/tactics_common.h"

#include <algorithm>
#include <cmath>

namespace tactics {

// The flame boss floats just above the hero's head: standing, he is safe from her body. She
// glides past him, drifts to a stop and turns to fire her ring. The pilot waits in the middle of
// the floor (the flame jets sweep its ends later on), and while she drifts jumps up beside her,
// the bat swung on the way; it is crouched beside her when her ring leaves, whose lines all pass
// over a crouching hero there, going out and creeping back.
inline std::unique_ptr<pilot::Tactic> hades(GameplayScene& play, const Tilemap::MapObject&) {
    return rulesFirst([&play](pilot::Pilot& p) mutable -> std::optional<std::uint64_t> {
        using pilot::Pilot;
        Hades* boss = findActor<Hades>(play);
        if (!boss)
            return std::nullopt;
        const State* s = boss->currentState;
        if (s == &boss->hover)
            return std::nullopt;
        const Player& hero = p.hero();
        p.hunt = false;
        p.shoot = false;
        const float zoneLeft = boss->arenaLeft + 150.0f;
        const float zoneRight = boss->arenaRight - 150.0f;
        if (p.jumping() && p.onGround(hero))
            p.endJump(); // pressed from a crouch: it did not take
        if (p.jumping() || !p.onGround(hero))
            return std::nullopt;
        const int face = hero.facing == Facing::Left ? -1 : 1;
        if (s == &boss->drift || s == &boss->volley) {
            // Beside her at the bat's length, where the lines of her ring pass over a standing
            // hero; a jump only when it lands before the ring leaves.
            const bool drifting = s == &boss->drift;
            const float bx = boss->x + (drifting ? boss->velocityX * 0.19f : 0.0f);
            const int side = hero.x < bx ? 1 : -1;
            const float spot = bx - static_cast<float>(side) * 25.0f;
            const HadesTuning& tn = boss->tuning();
            const double toFire =
                (drifting ? tn.driftTime + tn.volleyTime : tn.volleyTime) - boss->stateTime;
            // Crouched in good time: the ring's lines clear a crouching hero anywhere near the
            // spot.
            const float u = std::fabs(hero.x - bx);
            if (toFire < 0.5 && u > 12.0f && u < 42.0f)
                return std::fabs(hero.velocityX) < 40.0f ? Pilot::bit(InputAction::Down) : 0;
            if (std::fabs(hero.x - spot) < 3.0f) {
                if (face != side)
                    return Pilot::bit(side > 0 ? InputAction::Right : InputAction::Left);
                // Straight up, not carried past her; and up from a stand, not a crouch.
                if (std::fabs(hero.velocityX) > 10.0f || toFire < 1.6 || boss->hurtTimer > 0.0 ||
                    hero.inState(Player::Crouch))
                    return 0;
                return p.startJump(0);
            }
            return walk(p, spot, false, 2.0f);
        }
        // Crouched where the ring left her while its bullets creep back over him.
        if (s == &boss->vanish || s == &boss->glide) {
            const float u = std::fabs(hero.x - boss->x);
            const bool underRing = s == &boss->vanish && u > 12.0f && u < 42.0f;
            const pilot::Seen* shot = p.incoming(hero, 0.0f);
            if (underRing || !shot || shot->owner == boss)
                return Pilot::bit(InputAction::Down);
        }
        // Between her rounds: in the middle of the floor where no bullet creeps through.
        return walk(p, clearSpot(p, zoneLeft, zoneRight, 90, boss), false, 3.0f);
    });
}

// The machine orb floats out of the bat's reach and comes down only in its bounces. Under it
// the hero is safe from its body and from the two beams it sweeps on either side, so the pilot
// keeps below it until it shakes; then it waits beside the spot where the orb will meet the floor,
// behind its drift, and swings as it comes down. Balls from its hatch are batted away in reach.
inline std::unique_ptr<pilot::Tactic> factoryBoss(GameplayScene& play, const Tilemap::MapObject&) {
    return rulesFirst([&play](pilot::Pilot& p) mutable -> std::optional<std::uint64_t> {
        using pilot::Pilot;
        FactoryBoss* boss = findActor<FactoryBoss>(play);
        if (!boss)
            return std::nullopt;
        const State* s = boss->currentState;
        if (s == &boss->wait || s == &boss->descend)
            return std::nullopt;
        const Player& hero = p.hero();
        p.hunt = false;
        p.shoot = false;
        if (p.jumping() && p.onGround(hero))
            p.endJump();
        if (p.jumping() || !p.onGround(hero))
            return std::nullopt;
        const int face = hero.facing == Facing::Left ? -1 : 1;
        const bool beams = s == &boss->chargeCue || s == &boss->laserCharge || s == &boss->laser;
        // Balls are batted away in reach, but not while the beams need him right below.
        if (std::optional<int> side = p.strikeSide(hero, false); side && !beams) {
            if (*side != face)
                return Pilot::bit(*side > 0 ? InputAction::Right : InputAction::Left);
            return p.attackPress();
        }
        const float left = boss->arenaLeft + 40.0f;
        const float right = boss->arenaRight - 40.0f;
        const float floorLine = boss->arenaBottom - 16.0f; // the orb's centre on the floor
        if (s == &boss->shake || s == &boss->bounce) {
            const FactoryBossTuning& tn = boss->tuning();
            float vx = boss->velocityX;
            float vy = boss->velocityY;
            float y = boss->y;
            double wait = 0.0;
            if (s == &boss->shake) {
                if (std::fabs(vx) < tn.bounceMinSpeedX)
                    vx = vx < 0.0f ? -tn.bounceMinSpeedX : tn.bounceMinSpeedX;
                vy = -tn.bounceSpeedY;
                y = boss->arenaTop;
                wait = std::max(0.0, tn.shakeTime - boss->stateTime);
            }
            const float g = tn.bounceGravity;
            const float t =
                (-vy + std::sqrt(vy * vy + 2.0f * g * std::max(0.0f, floorLine - y))) / g;
            const float land =
                std::clamp(boss->x + vx * (t + static_cast<float>(wait)), left, right);
            const float dir = vx < 0.0f ? -1.0f : 1.0f;
            float spot = land - dir * 46.0f;
            if (spot < left || spot > right)
                spot = land + dir * 46.0f;
            return walk(p, spot, false, 3.0f);
        }
        if (s == &boss->deathRise || s == &boss->deathFall || s == &boss->wreck ||
            s == &boss->dying || s == &boss->dead || s == &boss->finished)
            return walk(p, left, false, 3.0f);
        // Below it, out of its beams' way.
        return walk(p, std::clamp(boss->x + boss->velocityX * 0.3f, left, right), false,
                    beams ? 2.0f : 4.0f);
    });
}

} // namespace tactics
