// Rules of the mansion stage's fights for the pilot.
#pragma once

#include "tests/playthrough/dodge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace pilot {

// The sniper perches out of reach. She comes down in two ways: her swoop lands her beside the
// hero for a strike, after which she stands a while reloading; there the pilot strikes her from
// a crouch, under her blade. In her second phase she stands at her sight point low over the
// floor's middle while her sight builds up: short hops bring the bat to her, the hero's head
// kept under the beam's line once it fires. Not yet winning: her aimed fans from the perches
// still hit the hero too often.
class SniperTactic : public FightTactic {
public:
    SniperTactic(GameplayScene& play, const Tilemap::MapObject& arena) : FightTactic(play, arena) {
        dodger.stillReach = 12;
    }

    // A hop is made as begun, whatever the look-ahead makes of it (it would hold a jump to its
    // full height).
    std::uint64_t decide(Pilot& p, std::uint64_t planned) override {
        forced = 0;
        const std::uint64_t out = FightTactic::decide(p, planned);
        if (forced == noBits)
            return 0;
        return forced ? forced : out;
    }

protected:
    std::uint64_t rules(Pilot& p, const Player& hero, std::uint64_t planned) override {
        const Seen* boss = find(p.view.targets, "Sniper/");
        if (boss && boss->blinking && !wasBlinking) {
            ++landed;
            if (std::getenv("PILOT_TRACE"))
                std::printf("boss hit %d at %.1f s (%s)\n", landed, frame / 60.0,
                            boss->sprite->name.c_str());
        }
        wasBlinking = boss && boss->blinking;
        if (hopAt > 0 && frame - hopAt < 40 && (Dodger::airborne(hero) || frame - hopAt < 3)) {
            forced = noBits;
            if (!hopSwung && Dodger::airborne(hero) && hero.y <= floor - 8.0f) {
                hopSwung = true;
                forced = actionMask(InputAction::Attack);
            }
            return forced;
        }
        hopAt = 0;
        if (!boss)
            return planned;
        const float bx = boss->centreX();
        const int side = bx > hero.x ? 1 : -1;
        const float d = std::fabs(bx - hero.x);
        const bool still = std::fabs(boss->vx) < 0.2f && std::fabs(boss->vy) < 0.2f;
        // On the floor beside the hero: from a crouch, the bat under her blade.
        if (still && boss->bottom >= floor - 6.0f &&
            (shows(*boss, "/Attack") || shows(*boss, "/Reload") || shows(*boss, "/Jump") ||
             shows(*boss, "/Idle") || shows(*boss, "/JumpLand"))) {
            const float at = bx - static_cast<float>(side) * 22.0f;
            if (std::fabs(at - hero.x) > 4.0f && !hero.inState(Player::AttackBatCrouch))
                return goTo(hero, at, side);
            if (faceSign(hero) != side)
                return towards(side);
            std::uint64_t out = actionMask(InputAction::Down);
            if (!boss->blinking && d < 36.0f) {
                press = !press;
                if (press)
                    out |= actionMask(InputAction::Attack);
            }
            return out;
        }
        // At her sight point, low over the floor: hops beside her while the sight builds.
        const bool low = still && boss->bottom > floor - 60.0f && boss->bottom < floor - 6.0f;
        if (low && !shows(*boss, "/FingerGunEnd")) {
            const float at = bx - static_cast<float>(side) * 26.0f;
            if (std::fabs(at - hero.x) > 3.0f || faceSign(hero) != side)
                return goTo(hero, at, side);
            if (boss->blinking || Dodger::airborne(hero))
                return 0;
            hopAt = frame;
            hopSwung = false;
            forced = actionMask(InputAction::Jump);
            return forced;
        }
        // High on a perch: at the far end of the floor, where her fans open widest and come in
        // flattest, to be jumped or let pass over a crouch.
        const float centre = 0.5f * (left + right);
        if (std::fabs(bx - centre) > 60.0f)
            far = bx < centre ? right - 14.0f : left + 14.0f;
        if (far == 0.0f)
            far = hero.x;
        return goTo(hero, far, side);
    }

private:
    // A forced step with no key held.
    static constexpr std::uint64_t noBits = ~std::uint64_t{0};
    std::uint64_t forced = 0;
    bool press = false;
    float far = 0.0f; // the end of the floor kept to while she is up
    int hopAt = 0;
    bool hopSwung = false;
    bool wasBlinking = false;
    int landed = 0;
};

inline std::unique_ptr<Tactic> sniper(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<SniperTactic>(play, arena);
}

} // namespace pilot
