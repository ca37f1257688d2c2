// Rules of the sewer stage's fights for the pilot.
#pragma once

#include "tests/playthrough/dodge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace pilot {

// The ninja is in reach only on the floor and on the low perch of a side wall, where a jump
// beside the wall brings the bat to his height. The room is too wide to cross while he throws,
// so the pilot keeps to one wall: there he comes to the low perch by his spins, and the hero
// near it makes him spin away again rather than climb; from the far wall he climbs on and comes
// down again; high on the pilot's wall he is left room to slide down too.
class SewerBossTactic : public FightTactic {
public:
    SewerBossTactic(GameplayScene& play, const Tilemap::MapObject& arena)
        : FightTactic(play, arena) {
        // His saw blades roll around the room's edges.
        dodger.onRail = [](const Seen& s) { return shows(s, "Sawblade"); };
        dodger.rail = {left, top, right, floor};
    }

protected:
    std::uint64_t rules(Pilot& p, const Player& hero, std::uint64_t planned) override {
        const Seen* boss = find(p.view.targets, "NinjaBoss/");
        if (!boss) // out of sight on the far wall
            return home == 0 ? planned : goTo(hero, homeSpot(), home);
        if (boss->blinking && !wasBlinking) {
            ++landed;
            if (std::getenv("PILOT_TRACE"))
                std::printf("boss hit %d at %.1f s (%s)\n", landed, frame / 60.0,
                            boss->sprite->name.c_str());
        }
        wasBlinking = boss->blinking;
        // Every fourth blow knocks him off his perch onto whoever stands below: those blows
        // are shots from afar while bullets last, and a bullet is kept for each of them.
        const bool knockNext = landed % 4 == 3;
        const int knocksLeft = (16 - landed + 3) / 4;
        const float bx = boss->centreX();
        const bool onWall = std::fabs(bx - left) < 20.0f || std::fabs(bx - right) < 20.0f;
        const bool spinning = shows(*boss, "Spin");
        // Beaten, he rises laughing and rains stars: the hero stays on his feet and dodges.
        if (shows(*boss, "Laugh"))
            return 0;
        if (!onWall || shows(*boss, "Fall") || shows(*boss, "Despawn")) {
            thrownAt = 0;
            return spinning ? 0 : planned;
        }
        if (spinning || shows(*boss, "StartSpin") ||
            (thrownAt > 0 && frame - thrownAt > 96 && boss->bottom > floor - 60.0f)) {
            // His spin sweeps his height across the room: no jump into its lane.
            Seen lane = *boss;
            lane.left = left - 16.0f;
            lane.right = right + 16.0f;
            lane.vx = lane.vy = 0.0f;
            foreseen.push_back(lane);
        }
        if (spinning) {
            thrownAt = 0;
            return 0; // he passes over a hero who stays on his feet
        }
        const bool low = boss->bottom > floor - 60.0f;
        const int side = bx < 0.5f * (left + right) ? -1 : 1;
        if (home == 0)
            home = side;
        const float spot = homeSpot();
        const bool sliding = shows(*boss, "WallSlide");
        // On the low perch across the room he is within a shot from the top of a jump.
        const bool shoot = play.ammo > 0 && (knockNext || play.ammo > knocksLeft);
        if (low && side != home && !sliding && !boss->blinking && shoot &&
            hero.gunCooldown <= 0.0 && !swinging()) {
            if (faceSign(hero) != side)
                return towards(side);
            if (!shotAt || frame - shotAt > 50) {
                shotAt = frame;
                return jumpShoot(hero, boss->bottom + 24.0f);
            }
        }
        if (!low || side != home || sliding) {
            thrownAt = 0;
            // High on this wall he slides on down only when the hero keeps away from it; his
            // stars land short of this spot and beyond it. Sliding, he may come down to the low
            // perch: the hero is back beside it in time.
            if (side == home && !low && !sliding)
                return goTo(hero, spot - static_cast<float>(home) * 92.0f, home);
            return goTo(hero, spot, home);
        }
        // His throw comes as his wall attack ends: the stars spring from beside the hero.
        for (const Seen& t : p.view.threats)
            if (shows(t, "Shuriken") && t.vy < -1.0f && std::fabs(t.centreX() - bx) < 40.0f)
                thrownAt = frame;
        if (thrownAt > 0 && (shows(*boss, "EndSpin") || shows(*boss, "JumpToWall")))
            thrownAt = 0;
        if (knockNext && play.ammo > 0) {
            const float far = spot - static_cast<float>(home) * 90.0f;
            if (std::fabs(far - hero.x) > 4.0f || faceSign(hero) != side)
                return goTo(hero, far, side);
            if (boss->blinking || hero.gunCooldown > 0.0 || (shotAt && frame - shotAt < 50))
                return 0;
            shotAt = frame;
            return jumpShoot(hero, boss->bottom + 24.0f);
        }
        if (std::fabs(spot - hero.x) > 4.0f || faceSign(hero) != side)
            return goTo(hero, spot, side);
        // He spins off two seconds after his throw: no jump that ends later.
        if (boss->blinking || thrownAt == 0 || frame - thrownAt < 6 || frame - thrownAt > 56)
            return 0;
        return jumpSwing(hero, boss->bottom + 10.0f);
    }

private:
    // Beside the wall's low perch, just out of his body's touch.
    float homeSpot() const { return home < 0 ? left + 24.0f : right - 24.0f; }

    bool wasBlinking = false;
    int landed = 0; // blows seen to land
    int shotAt = 0;
    int thrownAt = 0; // the step of his last throw from the perch at hand
    int home = 0;     // the wall kept to: -1 left, 1 right
};

inline std::unique_ptr<Tactic> sewerBoss(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<SewerBossTactic>(play, arena);
}

} // namespace pilot
