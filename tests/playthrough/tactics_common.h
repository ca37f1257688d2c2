// What the tactics of single fights share: walking the hero to a spot without the general rules'
// detours, striking from a spot, a spot clear of shots.
#pragma once

#include "tests/playthrough/pilot.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tactics {

// Rules that speak first each step (see pilot::Tactic::first), written as one function.
class RulesFirst : public pilot::Tactic {
public:
    using Rule = std::function<std::optional<std::uint64_t>(pilot::Pilot&)>;
    explicit RulesFirst(Rule r) : rule(std::move(r)) {}
    std::optional<std::uint64_t> first(pilot::Pilot& p) override { return rule(p); }

private:
    Rule rule;
};

inline std::unique_ptr<pilot::Tactic> rulesFirst(RulesFirst::Rule r) {
    return std::make_unique<RulesFirst>(std::move(r));
}

// Toward x along the floor, jumping only over fire or a gap that lies on the way (a jump held by
// the general rules until it lands). Nothing once within the tolerance; nullopt in the air.
inline std::optional<std::uint64_t> walk(pilot::Pilot& p, float x, bool crouchThere = false,
                                         float tolerance = 2.0f) {
    using pilot::Pilot;
    const Player& hero = p.hero();
    p.goalX = x;
    // A jump pressed last step that left the hero on the floor did not take (from a crouch, say).
    if (p.jumping() && p.onGround(hero))
        p.endJump();
    if (p.jumping() || !p.onGround(hero))
        return std::nullopt;
    const float dx = x - hero.x;
    // A walk let go stops within about v / 12 px; a crouch slides much farther.
    const bool coasting =
        hero.velocityX * dx > 0.0f && std::fabs(dx) < std::fabs(hero.velocityX) / 12.0f + 1.0f;
    if (std::fabs(dx) < tolerance || coasting)
        return crouchThere && std::fabs(hero.velocityX) < 10.0f ? Pilot::bit(InputAction::Down) : 0;
    const int dir = dx > 0 ? 1 : -1;
    bool pitBetween = false;
    for (float px = hero.x; (x - px) * static_cast<float>(dir) > 0.0f;
         px += 8.0f * static_cast<float>(dir))
        pitBetween = pitBetween || p.harmful(px, hero.y - 4.0f) || p.gapAhead(hero, dir);
    if (pitBetween && p.needsJump(hero, dir)) {
        // A leap from a slow start falls short: over fire it is taken at the brink.
        const float d = static_cast<float>(dir);
        const bool slow = std::fabs(hero.velocityX) < 0.8f * hero.walkSpeed;
        const bool fireAtBrink = p.harmful(hero.x + d * 12.0f, hero.y + 2.0f) ||
                                 p.harmful(hero.x + d * 12.0f, hero.y - 4.0f);
        const bool fireFarther = p.harmful(hero.x + d * 20.0f, hero.y + 2.0f) ||
                                 p.harmful(hero.x + d * 20.0f, hero.y - 4.0f);
        if (slow && fireFarther && !fireAtBrink && !p.gapAhead(hero, dir))
            return Pilot::bit(dir > 0 ? InputAction::Right : InputAction::Left);
        return hero.inState(Player::Crouch) ? 0 : p.startJump(dir);
    }
    return Pilot::bit(dir > 0 ? InputAction::Right : InputAction::Left);
}

// At x facing dir, swinging the bat (crouched if asked); walking there first.
inline std::optional<std::uint64_t> strikeFrom(pilot::Pilot& p, float x, int dir, bool crouch,
                                               float tolerance = 2.0f) {
    using pilot::Pilot;
    const Player& hero = p.hero();
    if (std::fabs(hero.x - x) >= tolerance || p.jumping() || !p.onGround(hero))
        return walk(p, x, false, tolerance);
    if (std::fabs(hero.velocityX) > 10.0f)
        return 0; // a swing slides: stand first
    const int face = hero.facing == Facing::Left ? -1 : 1;
    if (face != dir)
        return Pilot::bit(dir > 0 ? InputAction::Right : InputAction::Left);
    return (crouch ? Pilot::bit(InputAction::Down) : 0) | p.attackPress();
}

// The floor spot in [lo, hi] nearest the hero that no moving shot on screen (any threat but the
// boxes of the body with the given serial) crosses within the next `steps` steps as it moves
// now; the hero's place when none is free.
inline float clearSpot(const pilot::Pilot& p, float lo, float hi, int steps, std::uint64_t bodyId) {
    const Player& hero = p.hero();
    float best = hero.x;
    float bestCost = 1e9f;
    for (float x = lo; x <= hi; x += 6.0f) {
        bool crossed = false;
        for (const pilot::Seen& t : p.view.threats) {
            if (bodyId != 0 && t.ownerId == bodyId)
                continue;
            for (int k = 0; k <= steps && !crossed; k += 3) {
                const float ox = t.vx * static_cast<float>(k);
                const float oy = t.vy * static_cast<float>(k);
                crossed = t.left + ox < x + 10.0f && t.right + ox > x - 10.0f &&
                          t.top + oy < hero.y + 2.0f && t.bottom + oy > hero.y - 38.0f;
            }
        }
        const float cost = std::fabs(x - hero.x) + (crossed ? 1e6f : 0.0f);
        if (cost < bestCost) {
            bestCost = cost;
            best = x;
        }
    }
    return best;
}

} // namespace tactics
