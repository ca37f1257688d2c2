// Rules of the office stage's fights for the pilot.
#pragma once

#include "tests/playthrough/dodge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace pilot {

// The last boss's head is in reach only while it sweeps round its circle: its side comes down
// to a jump's height. The pilot waits beside the circle, out of the head's way, and strikes as
// the head passes. His fists are beaten while they lie on the floor after a smash: the pilot
// draws a smash beside him and strikes the fist once it is down.
class PondrixTactic : public FightTactic {
public:
    PondrixTactic(GameplayScene& play, const Tilemap::MapObject& arena) : FightTactic(play, arena) {
        dodger.stillReach = 12;
    }

protected:
    std::uint64_t rules(Pilot& p, const Player& hero, std::uint64_t) override {
        const float centre = 0.5f * (left + right);
        const float spot = centre + 98.0f;
        const Seen* head = find(p.view.targets, "Pondrix/Head/");
        if (head && head->blinking && !headBlinking && std::getenv("PILOT_TRACE"))
            std::printf("head hit at %.1f s\n", frame / 60.0);
        headBlinking = head && head->blinking;

        // A fist down on the floor: beside it, facing it, the bat.
        const Seen* fist = nullptr;
        for (const Seen& t : p.view.targets)
            if (shows(t, "Pondrix/Hand/") && !shows(t, "Despawn") && t.bottom >= floor - 8.0f &&
                !t.blinking)
                fist = &t;
        if (fist) {
            const int side = fist->centreX() > hero.x ? 1 : -1;
            const float at = side > 0 ? fist->left - 20.0f : fist->right + 20.0f;
            if (std::fabs(at - hero.x) > 4.0f)
                return goTo(hero, at, side);
            if (faceSign(hero) != side)
                return towards(side);
            press = !press;
            return press ? actionMask(InputAction::Attack) : 0;
        }
        // A fist that clenches above the hero comes down: out from under it.
        for (const Seen& t : p.view.threats)
            if (shows(t, "Pondrix/Hand/") && (shows(t, "IdleToFist") || shows(t, "Fist")) &&
                std::fabs(t.centreX() - hero.x) < 36.0f && t.bottom < floor - 8.0f)
                return towards(t.centreX() > hero.x ? -1 : 1);
        // Hovering fists smash where the hero stands: he waits under one to draw it.
        const Seen* hover = nullptr;
        for (const Seen& t : p.view.targets)
            if (shows(t, "Pondrix/Hand/") && shows(t, "/Idle") && t.bottom < floor - 40.0f &&
                (!hover || std::fabs(t.centreX() - hero.x) < std::fabs(hover->centreX() - hero.x)))
                hover = &t;
        if (hover)
            return goTo(hero, hover->centreX(), 0);

        if (!head)
            return goTo(hero, spot, -1);
        // The head low on its circle on the hero's side: up with the bat.
        const bool reach = head->right > hero.x - 28.0f && head->centreX() < hero.x &&
                           head->bottom > hero.y - 90.0f && head->top < hero.y - 30.0f;
        if (std::fabs(spot - hero.x) > 4.0f || faceSign(hero) != -1)
            return goTo(hero, spot, -1);
        if (reach && !head->blinking)
            return jumpSwing(hero, head->bottom + 28.0f);
        return 0;
    }

private:
    bool press = false;
    bool headBlinking = false;
};

inline std::unique_ptr<Tactic> pondrix(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<PondrixTactic>(play, arena);
}

} // namespace pilot
