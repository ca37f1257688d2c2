// The pilot's rules for the rooftop's two fights. Each reads what a player sees of its boss (where
// it is, what it does) and plays the openings that fight gives; the rest is left to the general
// rules of the pilot.
#pragma once

#include "bosses/hover_boss.h"
#include "bosses/roof_midboss.h"
#include "tests/playthrough/pilot.h"
#include "tests/playthrough/tactics_common.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tactics {

// Without his fan the boss stands on the floor beside a fire pit, turned toward the arena's
// middle; he fires along his facing, or makes the floor burst around him when the hero shares his
// half, and jumps across after his shot when the hero is still on his half then. On the left the
// pilot bats him from behind; on the right from the front, crouched under his shots. It leaves
// ahead of the bursts, and from the right half lures him back across only when he aims upward.
inline std::optional<std::uint64_t> fanless(pilot::Pilot& p, HoverBoss& boss) {
    using pilot::Pilot;
    const Player& hero = p.hero();
    const State* s = boss.currentState;
    const float centre = boss.centreX();
    const bool airborne = s == &boss.fanlessJump || s == &boss.fanBreak;
    const float bx = airborne ? boss.jump.targetX : boss.x;
    const bool left = bx < centre;
    const float leftMiddle = boss.arenaLeft + 160.0f; // the floor between the first two pits
    const float rightNear = boss.arenaLeft + 230.0f;  // the right half's floor nearest it
    p.hunt = false;
    const auto walkTo = [&](float x, bool crouch) { return walk(p, x, crouch); };
    const auto strikeAt = [&](float x, int dir, bool crouch) {
        return strikeFrom(p, x, dir, crouch);
    };
    const bool overhead = airborne && (std::fabs(boss.x - hero.x) < 48.0f ||
                                       std::fabs(boss.jump.targetX - hero.x) < 40.0f);
    // Away from the spots his shots cannot reach, a shot on its way is the general rules' to dodge.
    const bool sheltered = left ? hero.x < bx - 8.0f : std::fabs(hero.x - (bx - 22.0f)) < 4.0f;
    if (!sheltered && !p.jumping())
        if (const pilot::Seen* shot = p.incoming(hero, 0.0f); shot && shot->owner != &boss)
            return std::nullopt;
    if (overhead && p.onGround(hero))
        return std::fabs(hero.velocityX) < 15.0f ? Pilot::bit(InputAction::Down) : 0;
    if (left) {
        if (hero.x < bx - 8.0f) {
            // Behind him: out of the bursts' reach while they come, else at his back.
            if (s == &boss.shotDown || (s == &boss.shotRecover && boss.stateTime < 0.5))
                return walkTo(boss.arenaLeft + 20.0f, false);
            return strikeAt(bx - 36.0f, 1, false);
        }
        // In front of him: wait crouched at the near edge of the right half; when he readies an
        // upward shot, over the pit onto his half before it flies, so that he jumps across.
        if ((s == &boss.shotUp && boss.stateTime < 0.4) ||
            (hero.x < centre &&
             (s == &boss.shotUp || s == &boss.shotRecover || s == &boss.fanlessKneel)))
            return walkTo(leftMiddle, true);
        return walkTo(rightNear, true);
    }
    // He is on the right: at his front, crouched under his shots; away from the bursts over the
    // middle pit, and crouched there while a shot crosses it.
    if (s == &boss.shotDown)
        return walkTo(leftMiddle, true);
    const bool shotComing = ((s == &boss.shotMid || s == &boss.shotUp) && boss.stateTime > 0.5) ||
                            (s == &boss.shotRecover && boss.stateTime < 0.5);
    const bool nearSpot = std::fabs(hero.x - (bx - 22.0f)) < 8.0f;
    if (!airborne && (hero.x < centre || nearSpot) && shotComing && p.onGround(hero) &&
        !p.jumping())
        return std::fabs(hero.velocityX) < 15.0f ? Pilot::bit(InputAction::Down) : 0;
    return strikeAt(bx - 22.0f, 1, true);
}

// The fan boss over a floor with three fire pits. Only his back is safe from the zoom that follows
// every blow in the fan phase, so the pilot keeps to the wall-side strip beyond a landing spot:
// from there it shoots him while he hovers over the far half (the blow throws him toward the
// pilot), bats him while he kneels and rises, and steps back to the wall before he zooms off.
// Without the fan he stands on the floor: the pilot bats him between his shots.
inline std::unique_ptr<pilot::Tactic> hoverBoss(GameplayScene& play, const Tilemap::MapObject&) {
    return rulesFirst([&play, shotPlanned =
                                  false](pilot::Pilot& p) mutable -> std::optional<std::uint64_t> {
        constexpr int side = -1; // the wall the pilot keeps to: the left one
        HoverBoss* boss = findActor<HoverBoss>(play);
        if (!boss)
            return std::nullopt;
        const Player& hero = p.hero();
        const State* s = boss->currentState;
        const float centre = boss->centreX();
        const float wallSide = side < 0 ? boss->arenaLeft + 12.0f : boss->arenaRight - 12.0f;
        const float gap = boss->tuning().sideGap;
        const float landing = side < 0 ? boss->arenaLeft + gap : boss->arenaRight - gap;
        const bool fanPhase = s == &boss->hover || s == &boss->blown || s == &boss->kneeling ||
                              s == &boss->rising || s == &boss->zoom || s == &boss->beamRain ||
                              s == &boss->descend;
        if (!fanPhase) {
            if (s == &boss->waiting || s == &boss->introIdle || s == &boss->introStand ||
                s == &boss->introSpinUp || s == &boss->introRise || !boss->hittable) {
                p.hunt = true;
                return std::nullopt;
            }
            return fanless(p, *boss);
        }
        p.hunt = false;
        const int face = hero.facing == Facing::Left ? -1 : 1;
        if (s == &boss->kneeling || s == &boss->rising ||
            (s == &boss->blown && boss->jump.targetX == landing)) {
            // Beside the landing spot, facing it, bat in hand; back to the wall before the zoom.
            const float spot = landing + static_cast<float>(side) * 26.0f;
            const bool late = s == &boss->rising && boss->stateTime > 0.45;
            if (late)
                return walk(p, wallSide);
            if (s == &boss->blown)
                return walk(p, spot);
            return strikeFrom(p, spot, -side, false);
        }
        p.goalX = wallSide;
        if (p.jumping()) {
            // The shot leaves at the top of the jump.
            if (shotPlanned && hero.velocityY > -25.0f) {
                shotPlanned = false;
                return pilot::Pilot::bit(InputAction::Jump) | pilot::Pilot::bit(InputAction::Shoot);
            }
            return std::nullopt;
        }
        shotPlanned = false;
        if (s == &boss->hover && boss->hittable && play.ammo > 0 && hero.gunCooldown <= 0.0 &&
            p.onGround(hero) && std::fabs(hero.x - wallSide) < 12.0f) {
            // A shot from the top of a jump when he will be over the far half at the gun's
            // height then.
            const float line = hero.y - 78.0f;
            for (const pilot::Seen& t : p.view.targets) {
                if (t.owner != boss || t.blinking)
                    continue;
                const float k = 26.0f + std::fabs(t.centreX() - hero.x) / (400.0f / 60.0f);
                const float ahead = t.centreX() + t.vx * k;
                const bool far = static_cast<float>(side) * (ahead - centre) < -24.0f;
                if (far && t.top + t.vy * k < line - 4.0f && t.bottom + t.vy * k > line + 4.0f) {
                    if (face != -side)
                        return pilot::Pilot::bit(side < 0 ? InputAction::Right : InputAction::Left);
                    shotPlanned = true;
                    return p.startJump(0);
                }
            }
        }
        return std::nullopt;
    });
}

// The crane: its blade on the swinging chain is the general rules' to chase. The bare carriage
// runs high on its rail, within the bat's reach only from the top of a jump off the left tower's
// upper ledge; the pilot waits there and jumps when the carriage stands, or slides slowly, at
// the bat's length from it, swinging at the top of the jump.
inline std::unique_ptr<pilot::Tactic> roofMidboss(GameplayScene& play, const Tilemap::MapObject&) {
    return rulesFirst([&play, action = 0](pilot::Pilot& p) mutable -> std::optional<std::uint64_t> {
        using pilot::Pilot;
        RoofMidboss* boss = findActor<RoofMidboss>(play);
        if (!boss)
            return std::nullopt;
        const State* s = boss->currentState;
        if (s != &boss->collapse && s != &boss->brake && s != &boss->fire) {
            p.hunt = true;
            p.shoot = false; // the bullets are for the carriage
            return std::nullopt;
        }
        const Player& hero = p.hero();
        p.hunt = false;
        const float ledgeLeft = boss->arenaLeft + 38.0f; // where the hero stands on the upper ledge
        const float ledgeRight = boss->arenaLeft + 78.0f;
        const float ledgeTop = boss->arenaBottom - 16.0f;
        const bool onLedge = std::fabs(hero.y - ledgeTop) < 1.0f && hero.x > ledgeLeft - 4.0f &&
                             hero.x < ledgeRight + 4.0f;
        const int face = hero.facing == Facing::Left ? -1 : 1;
        if (p.jumping()) {
            // At the top of the jump, the swing or the shot toward the carriage.
            if (action != 0 && hero.y < ledgeTop - 30.0f && hero.velocityY > -60.0f) {
                std::uint64_t out = Pilot::bit(InputAction::Jump);
                if (face != action / std::abs(action))
                    return out | Pilot::bit(action > 0 ? InputAction::Right : InputAction::Left);
                if (std::abs(action) == 2) {
                    action = 0;
                    return out | Pilot::bit(InputAction::Shoot);
                }
                return out | p.attackPress();
            }
            return std::nullopt;
        }
        action = 0;
        const float middle = 0.5f * (ledgeLeft + ledgeRight);
        if (!onLedge) {
            p.goalX = middle;
            return std::nullopt;
        }
        if (!p.onGround(hero) || s == &boss->collapse)
            return 0;
        // Where the carriage will be at the top of a jump (about half a second on; its brake
        // takes 2.2 of its speed a second).
        const float cx = boss->x + boss->carriageVelocityX * 0.285f;
        const bool shielded = boss->hurtTimer > 0.2;
        // Out from under it before its fan of bullets leaves.
        if (s == &boss->fire && boss->stateTime > 0.15 && std::fabs(boss->x - hero.x) < 80.0f) {
            const float away =
                boss->x + 110.0f < boss->arenaRight - 16.0f ? boss->x + 110.0f : boss->x - 110.0f;
            return walk(p, away);
        }
        // A spot on the ledge at the bat's length from it, if there is one.
        float spot = middle;
        int side = 0;
        for (const int dir : {1, -1}) {
            const float x = std::clamp(cx - static_cast<float>(dir) * 39.0f, ledgeLeft, ledgeRight);
            const float d = (cx - x) * static_cast<float>(dir);
            if (d > 30.0f && d < 48.0f &&
                (side == 0 || std::fabs(x - hero.x) < std::fabs(spot - hero.x))) {
                spot = x;
                side = dir;
            }
        }
        if (side != 0) {
            const float d = (cx - hero.x) * static_cast<float>(side);
            if (d > 28.0f && d < 50.0f) {
                if (shielded)
                    return 0;
                action = side;
                return p.startJump(0) |
                       Pilot::bit(side > 0 ? InputAction::Right : InputAction::Left);
            }
            return walk(p, spot);
        }
        // Out of the bat's reach to the right: a shot from the top of a jump.
        if (play.ammo > 0 && !shielded && hero.gunCooldown <= 0.0 && cx > hero.x + 60.0f) {
            if (face < 0)
                return Pilot::bit(InputAction::Right);
            action = 2;
            return p.startJump(0);
        }
        return walk(p, middle);
    });
}

} // namespace tactics
