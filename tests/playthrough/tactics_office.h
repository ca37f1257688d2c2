// Rules of the office stage's fights for the pilot.
#pragma once

#include "tests/playthrough/dodge.h"
#include "tests/playthrough/pondrix_foresight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pilot {

// The last boss's head is in reach only while it sweeps round its circle: its side comes down
// to a jump's height. The pilot waits beside the circle, out of the head's way, and strikes as
// the head passes. His fists are beaten while they lie on the floor after a smash: the pilot
// draws a smash beside him and strikes the fist once it is down. Falling chunks and flames are
// kept clear of by standing where their lines do not meet the hero, and every step is checked
// against where they, and the sweeping head, will be (pondrix_foresight.h).
class PondrixTactic : public FightTactic {
public:
    PondrixTactic(GameplayScene& play, const Tilemap::MapObject& arena)
        : FightTactic(play, arena), foresight(left, right, floor) {
        dodger.stillReach = 12;
    }

    std::uint64_t decide(Pilot& p, std::uint64_t planned) override {
        const Player& hero = *play.player;
        aimX = hero.x;
        std::uint64_t out = FightTactic::decide(p, planned);
        // Between a sweep's chunks, the lines of flames and a fist's debris the look-ahead's
        // guesses are too coarse: there the rules' own step goes out.
        if (ownStep)
            out = ownBits;
        // Flames, chunks and the sweeping head follow known ways: the move goes out only when
        // it keeps clear of all of them, else the one that does. The fists that hover and smash
        // are the rules' own, and so is a strike at the head: it means to come close to it.
        if (!fistRules && !swinging() && foresight.observe(p.view, hero, frame))
            out = foresight.filter(hero, Dodger::airborne(hero), out, aimX);
        else
            foresight.sent(out);
        return out;
    }

protected:
    std::uint64_t rules(Pilot& p, const Player& hero, std::uint64_t) override {
        ownStep = false;
        fistRules = false;
        if (const std::optional<std::uint64_t> bits = sweepDodge(p, hero)) {
            ownStep = true;
            ownBits = *bits;
            return *bits;
        }
        const float centre = 0.5f * (left + right);
        const float spot = centre + 98.0f;
        const Seen* head = find(p.view.targets, "Pondrix/Head/");
        if (head && head->blinking && !headBlinking && std::getenv("PILOT_TRACE"))
            std::printf("head hit at %.1f s\n", frame / 60.0);
        headBlinking = head && head->blinking;

        // A fist that clenches comes straight down where it is: the hero stands just clear of
        // where it will land, facing it, and strikes it once it is down.
        const Seen* fist = nullptr;
        for (const Seen& t : p.view.targets)
            if (shows(t, "Pondrix/Hand/") && (shows(t, "IdleToFist") || shows(t, "/Fist")) &&
                (!fist || std::fabs(t.centreX() - hero.x) < std::fabs(fist->centreX() - hero.x)))
                fist = &t;
        fistRules = fist != nullptr || hoverFist(p) != nullptr;
        if (fist) {
            const int side = fist->centreX() > hero.x ? 1 : -1;
            // It throws debris up both ways as it lands: the hero waits farther off, crouched,
            // until the debris on his side has flown over him.
            if (fist->bottom < floor - 1.0f || fist->vy > 0.5f)
                landedAt = 0;
            else if (landedAt == 0)
                landedAt = frame;
            const bool settled = landedAt > 0 && frame - landedAt > 10;
            const float at = fist->centreX() - static_cast<float>(side) * (settled ? 28.0f : 40.0f);
            if (std::fabs(at - hero.x) > 1.5f)
                return stepTo(hero, at);
            if (!settled) {
                ownStep = true;
                ownBits = faceSign(hero) != side ? towards(side) : actionMask(InputAction::Down);
                return ownBits;
            }
            if (faceSign(hero) != side)
                return towards(side);
            // Crouched, the bat sweeps low beside the fist: the swing out as it lands breaks the
            // debris it throws up on the hero's side, and the next ones strike the fist.
            ownStep = true;
            if (std::getenv("PILOT_SWEEP"))
                std::printf("fist %.2f x %.1f st %d fist %.0f..%.0f vy %.1f press %d\n",
                            frame / 60.0, hero.x, hero.stateIndex(hero.currentState), fist->top,
                            fist->bottom, fist->vy, press);
            const std::uint64_t down = actionMask(InputAction::Down);
            if (fist->bottom < floor - 1.0f) {
                const bool landing = fist->vy > 2.0f && fist->bottom + 3.5f * fist->vy >= floor;
                ownBits = down | (landing && !press ? actionMask(InputAction::Attack) : 0);
                press = landing && !press;
                return ownBits;
            }
            press = !press;
            ownBits = down | (press && !fist->blinking ? actionMask(InputAction::Attack) : 0);
            return ownBits;
        }
        // Hovering fists smash where the hero stands: he steps just under one, from the middle's
        // side, to draw it.
        if (const Seen* hover = hoverFist(p)) {
            const float inward = hover->centreX() < centre ? 1.0f : -1.0f;
            return goTo(hero, hover->centreX() + inward * 12.0f, 0);
        }

        if (!head)
            return goTo(hero, spot, -1);
        // The head low on its circle on the hero's side: up with the bat.
        const bool reach = head->right > hero.x - 28.0f && head->centreX() < hero.x &&
                           head->bottom > hero.y - 90.0f && head->top < hero.y - 30.0f;
        aimX = spot;
        if (std::fabs(spot - hero.x) > 4.0f || faceSign(hero) != -1)
            return goTo(hero, spot, -1);
        if (reach && !head->blinking)
            return jumpSwing(hero, head->bottom + 28.0f);
        return 0;
    }

private:
    // Spans of the floor where what falls or flies at the hero will cross his body: below each
    // chunk that falls straight, and where the line of each flame meets his height (a flame
    // winding up drifts back against its aim; those of the ring round the head keep theirs, those
    // that chase him turn after him until they fly, so they count from then on).
    std::vector<std::pair<float, float>> dangerSpans(const Pilot& p, const Player& hero) const {
        std::vector<std::pair<float, float>> spans;
        const float bossX = 0.5f * (left + right);
        const float bossY = floor - 144.0f;
        for (const Seen& t : p.view.threats) {
            if (shows(t, "Particles/Meteor") && std::fabs(t.vx) < 0.05f && t.vy > 0.0f &&
                t.bottom < hero.y + 2.0f) {
                spans.emplace_back(t.left - 6.0f, t.right + 6.0f);
                continue;
            }
            const bool flying = shows(t, "Bullets/Boss");
            const bool winding = shows(t, "Flame/Ignite");
            if (!flying && !winding)
                continue;
            float dx = t.vx, dy = t.vy;
            if (winding) {
                // The ring's flames wind up on a circle round the boss, each aimed out from him
                // (they drift in as they wind up; those that chase the hero wind up farther out).
                dx = t.centreX() - bossX;
                dy = t.centreY() - bossY;
                if (std::hypot(dx, dy) > 70.0f)
                    continue;
            }
            const float len = std::hypot(dx, dy);
            if (len < 0.02f || dy < 0.25f * len)
                continue;
            const float half = 0.5f * (t.right - t.left);
            const float yTop = hero.y - 28.0f - half;
            const float yBottom = hero.y + half;
            if (t.centreY() > yBottom)
                continue;
            const float xa = t.centreX() + (yTop - t.centreY()) * dx / dy;
            const float xb = t.centreX() + (yBottom - t.centreY()) * dx / dy;
            spans.emplace_back(std::min(xa, xb) - half - 7.0f, std::max(xa, xb) + half + 7.0f);
        }
        return spans;
    }

    // A flame flying level at the hero's body: over it.
    static bool levelFlameNear(const Pilot& p, const Player& hero) {
        for (const Seen& t : p.view.threats)
            if (shows(t, "Bullets/Boss") && std::fabs(t.vy) < 0.3f && std::fabs(t.vx) > 1.0f &&
                t.bottom > hero.y - 28.0f && t.top < hero.y) {
                // The hop tops out about fourteen steps after the press.
                const float ahead = (hero.x - t.centreX()) * (t.vx > 0.0f ? 1.0f : -1.0f);
                if (ahead > 0.0f && ahead < 14.0f * std::fabs(t.vx))
                    return true;
            }
        return false;
    }

    // A hand that comes in at one wall high over the floor sweeps across to the other, dropping a
    // chunk straight down every tenth of a second: they land in a row about a second behind it,
    // fastest (and so farthest apart) in the middle. The hero waits in the middle until the hand
    // has passed over him, then stands in the middle of the gap between the two chunk columns
    // beside him. Flames on their way down are kept clear of the same way.
    std::optional<std::uint64_t> sweepDodge(Pilot& p, const Player& hero) {
        const float centre = 0.5f * (left + right);
        const Seen* hand = nullptr;
        for (const Seen& t : p.view.threats)
            if (shows(t, "Pondrix/Hand/") &&
                (t.owner == sweeper || (sweeper == nullptr && t.top < floor - 130.0f &&
                                        (std::fabs(t.centreX() - left - 8.0f) < 24.0f ||
                                         std::fabs(t.centreX() - right + 8.0f) < 24.0f))))
                hand = &t;
        if (!hand)
            sweeper = nullptr;
        else if (sweeper == nullptr) {
            sweeper = hand->owner;
            sweepDir = hand->centreX() < centre ? 1 : -1;
        }
        std::vector<std::pair<float, float>> spans = dangerSpans(p, hero);
        bool near = false;
        for (const auto& [a, b] : spans)
            near = near || (a < hero.x + 50.0f && b > hero.x - 50.0f);
        // Flames that turn after the hero as they wind up fly at where he stood when they
        // leave: he keeps walking while they do, toward the farther wall.
        bool chasing = false;
        for (const Seen& t : p.view.threats)
            chasing = chasing ||
                      (shows(t, "Flame/Ignite") &&
                       std::hypot(t.centreX() - centre, t.centreY() - (floor - 144.0f)) > 70.0f);
        if (!chasing)
            chaseDir = 0;
        else if (chaseDir == 0)
            chaseDir = hero.x < centre ? 1 : -1;
        bool rows = false;
        for (const Seen& t : p.view.threats)
            rows = rows || ((shows(t, "Flame/Ignite") || shows(t, "Bullets/Boss")) &&
                            t.bottom > floor - 24.0f && std::fabs(t.vy) < 0.3f &&
                            (t.centreX() < left + 24.0f || t.centreX() > right - 24.0f ||
                             std::fabs(t.vx) > 1.0f));
        if (!hand && !near && !chasing && !rows)
            return std::nullopt;
        if (chasing && (chaseDir > 0 ? right - 40.0f - hero.x : hero.x - left - 40.0f) < 0.0f)
            chaseDir = -chaseDir;
        // The head low on its circle, or on its way down: its lowest side reaches the hero's
        // height near the middle.
        if (const Seen* head = find(p.view.threats, "Pondrix/Head/"))
            if (head->centreY() > floor - 134.0f || head->vy > 0.3f)
                spans.emplace_back(centre - 74.0f, centre + 74.0f);
        // Over the lowest row in a low hop: the row above it from the same wall comes along with
        // it, so the jump is let go early to top out between the two.
        if (Dodger::airborne(hero))
            return hopHeld-- > 0 ? actionMask(InputAction::Jump) : 0;
        if (levelFlameNear(p, hero)) {
            hopHeld = 5;
            return actionMask(InputAction::Jump);
        }
        // Ahead of the hand the chunks are still to come: wait in the middle.
        float aim = hero.x;
        if (hand && (hand->centreX() - hero.x) * static_cast<float>(sweepDir) <= 24.0f)
            aim = centre;
        if (chasing)
            aim = hero.x + 40.0f * static_cast<float>(chaseDir);
        // Rows of flames fly level from both walls, the lowest (the only one that meets a
        // standing hero) from one side, the next above it (over a standing hero, in the way of
        // a hop) from the other. They meet in the middle; anywhere else one has passed before
        // the other comes, so the hero keeps out of the middle while they wind up.
        bool rowComing = false;
        for (const Seen& t : p.view.threats)
            if (shows(t, "Flame/Ignite") && t.bottom > floor - 24.0f &&
                (t.centreX() < left + 24.0f || t.centreX() > right - 24.0f)) {
                const float side = hero.x < centre ? -1.0f : 1.0f;
                aim = std::fabs(hero.x - centre) < 60.0f ? centre + 70.0f * side : hero.x;
                rowComing = true;
            }
        float want = aim;
        // There the look-ahead keeps him clear of what falls on the way.
        if (rowComing) {
            aimX = aim;
            return stepTo(hero, aim);
        }
        float bestScore = -1e9f;
        for (float x = left + 12.0f; x <= right - 12.0f; x += 0.5f) {
            float clear = 1e9f;
            for (const auto& [a, b] : spans)
                clear = std::min(clear, x < a ? a - x : (x > b ? x - b : -std::min(x - a, b - x)));
            // Each span crossed on the way there is a risk taken.
            int crossed = 0;
            for (const auto& [a, b] : spans)
                if ((hero.x < a && x > b) || (hero.x > b && x < a))
                    ++crossed;
            const float score = std::min(clear, 3.0f) - 0.05f * std::fabs(x - aim) -
                                4.0f * static_cast<float>(crossed);
            if (score > bestScore) {
                bestScore = score;
                want = x;
            }
        }
        if (std::getenv("PILOT_SWEEP")) {
            std::printf("sw %.2f x %.1f vx %.0f y %.0f want %.1f st %d spans", frame / 60.0, hero.x,
                        hero.velocityX, hero.y, want, hero.stateIndex(hero.currentState));
            for (const auto& [a, b] : spans)
                if (a < hero.x + 120.0f && b > hero.x - 120.0f)
                    std::printf(" [%.0f,%.0f]", a, b);
            std::printf("\n");
        }
        aimX = want;
        return stepTo(hero, want);
    }

    // Toward x on foot, let go in time for the slide to stop there.
    static std::uint64_t stepTo(const Player& hero, float x) {
        const float dx = x - hero.x;
        const bool coasting =
            hero.velocityX * dx > 0.0f && std::fabs(dx) < std::fabs(hero.velocityX) / 12.0f + 0.5f;
        if (std::fabs(dx) < 0.75f || coasting)
            return 0;
        return towards(dx > 0.0f ? 1 : -1);
    }

    // A fist that hovers over its side, drawn down beside the hero.
    const Seen* hoverFist(const Pilot& p) const {
        const Seen* hover = nullptr;
        for (const Seen& t : p.view.targets)
            if (shows(t, "Pondrix/Hand/") && shows(t, "/Idle") && t.bottom < floor - 40.0f &&
                (!hover || std::fabs(t.centreX() - play.player->x) <
                               std::fabs(hover->centreX() - play.player->x)))
                hover = &t;
        return hover;
    }

    PondrixForesight foresight;
    bool fistRules = false;
    // Where the rules head for this step.
    float aimX = 0.0f;
    const Actor* sweeper = nullptr;
    int sweepDir = 1;
    int chaseDir = 0;
    int landedAt = 0;
    int hopHeld = 0;
    bool ownStep = false;
    std::uint64_t ownBits = 0;
    bool press = false;
    bool headBlinking = false;
};

inline std::unique_ptr<Tactic> pondrix(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<PondrixTactic>(play, arena);
}

} // namespace pilot
