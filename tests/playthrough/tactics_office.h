// Rules of the office stage's fights for the pilot.
#pragma once

#include "tests/playthrough/dodge.h"
#include "tests/playthrough/pondrix_foresight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pilot {

// The last boss's head is in reach only while it sweeps round its circle: its side comes down
// to a jump's height and its bottom to a swing's from the ground. The pilot waits beside the
// circle, just out of the head's way wherever it is on it, follows the head along its circle,
// and strikes again each time its flash runs out: every blow holds the sweep still for half the
// flash, so one pass of the head gives two or three blows. His fists are beaten while they lie
// on the floor after a smash: the pilot draws a smash beside him and strikes the fist once it
// is down. Falling chunks and flames are kept clear of by standing where their lines do not meet
// the hero, and every step is checked against where they, and the sweeping head, will be
// (pondrix_foresight.h).
class PondrixTactic : public FightTactic {
public:
    PondrixTactic(GameplayScene& play, const Tilemap::MapObject& arena)
        : FightTactic(play, arena), tuning(tuningOf<Pondrix>(play)),
          flashSteps(steps(tuning.hurtTime)), flashHold(flashSteps / 2),
          airSwingSteps(steps(play.player->tuning().swing.airTime) + 1),
          groundSwingSteps(steps(play.player->tuning().swing.time) + 2),
          jumpSteps(heldJumpSteps(play.player->tuning())),
          strikeSpot(tuning.sweep.reach + 30.0f + 6.0f + 3.0f),
          foresight(play, left, right, floor, tuning) {
        dodger.stillReach = 12;
    }

    std::uint64_t decide(Pilot& p, std::uint64_t planned) override {
        const Player& hero = *play.player;
        aimX = hero.x;
        rule = kRuleWait;
        std::uint64_t out = FightTactic::decide(p, planned);
        // Between a sweep's chunks, the lines of flames and a fist's debris the look-ahead's
        // guesses are too coarse, and the head's sweep is no straight line: there the rules' own
        // step goes out.
        if (ownStep)
            out = ownBits;
        // Once the head is broken, and while a fist sweeps across dropping chunks (the head's
        // sweep may begin before they are down), flames, chunks and the head come thick and
        // together: they follow known ways, and the move goes out only when it keeps clear of
        // all of them, else the one that does. The strikes at the head are the rules' own: they
        // mean to come close to it.
        const Seen* head = find(p.view.targets, "Pondrix/Head/");
        const bool broken = head && shows(*head, "/Broken/");
        if ((broken || sweeper != 0) && !fistRules && !striking &&
            foresight.observe(p.view, hero, frame)) {
            const std::uint64_t own = out;
            out = foresight.filter(hero, Dodger::airborne(hero), out, aimX);
            if (out != own)
                rule = kRuleForesight;
        } else
            foresight.sent(out);
        // Named last, so that a lost fight lays its hits to the rule that had the step.
        p.rule(rule);
        lastSent = out;
        return lastSent;
    }

protected:
    std::uint64_t rules(Pilot& p, const Player& hero, std::uint64_t) override {
        ownStep = false;
        fistRules = false;
        striking = false;
        watchBlows(find(p.view.targets, "Pondrix/Head/"));
        if (const std::optional<std::uint64_t> bits = sweepDodge(p, hero)) {
            rule = kRuleSweepDodge;
            ownStep = true;
            ownBits = *bits;
            return *bits;
        }
        const float centre = 0.5f * (left + right);
        const float spot = centre + 98.0f;
        const Seen* head = find(p.view.targets, "Pondrix/Head/");

        // A fist that clenches comes straight down where it is: the hero stands just clear of
        // where it will land, facing it, and strikes it once it is down.
        const Seen* fist = nullptr;
        for (const Seen& t : p.view.targets)
            if (shows(t, "Pondrix/Hand/") && (shows(t, "IdleToFist") || shows(t, "/Fist")) &&
                (!fist || std::fabs(t.centreX() - hero.x) < std::fabs(fist->centreX() - hero.x)))
                fist = &t;
        fistRules = fist != nullptr || hoverFist(p) != nullptr;
        if (fist) {
            rule = kRuleSmash;
            const int side = fist->centreX() > hero.x ? 1 : -1;
            // It throws debris up both ways as it lands: the hero waits crouched where the
            // lowest of it flies over him (36 px off the fist's middle) and his crouched swing
            // still reaches the fist, until the debris on his side has gone by.
            if (fist->bottom < floor - 1.0f || fist->vy > 0.5f)
                landedAt = 0;
            else if (landedAt == 0)
                landedAt = frame;
            const bool settled = landedAt > 0 && frame - landedAt > 10;
            const float at = fist->centreX() - static_cast<float>(side) * 36.0f;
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
            rule = kRuleDrawSmash;
            const float inward = hover->centreX() < centre ? 1.0f : -1.0f;
            return goTo(hero, hover->centreX() + inward * 12.0f, 0);
        }

        if (!head)
            return goTo(hero, spot, -1);
        if (const std::optional<std::uint64_t> bits = strike(hero, *head)) {
            rule = kRuleStrike;
            striking = true;
            ownStep = true;
            ownBits = *bits;
            return *bits;
        }
        // While the head sweeps the hero waits on his side of it, as near as its widest swing
        // lets him.
        aimX = spot;
        if (sweeping()) {
            rule = kRuleFollowHead;
            aimX = strikeX(hero);
            const int face = hero.x < centre ? 1 : -1;
            if (std::fabs(hero.x - strikeX(hero)) > kStrikeSlack || faceSign(hero) == face)
                return stepTo(hero, strikeX(hero));
            return towards(face);
        }
        return goTo(hero, spot, -1);
    }

private:
    // The rules, each with the record members it reads.
    static constexpr const char* kRuleWait = "wait at the head's side (PondrixTuning::bodyHeight)";
    static constexpr const char* kRuleSweepDodge =
        "dodge a fist's sweep and its chunks (PondrixTuning::handSweep.acrossTime, "
        "handSweep.wallGap, "
        "handSweep.dip, handSweep.chunkDropInterval, bodyHeight; MeteorChunkTuning::gravity)";
    static constexpr const char* kRuleSmash =
        "wait out a smash beside the fist and strike it (PondrixTuning::smash.delay, smash.time, "
        "smash.chunkSpeedOuter, smash.chunkSpeedInner, fists.maxHitPoints)";
    static constexpr const char* kRuleDrawSmash =
        "draw a hovering fist's smash (PondrixTuning::smash.range, fists.hoverInset, "
        "fists.hoverHeight)";
    static constexpr const char* kRuleStrike =
        "strike the sweeping head (PondrixTuning::sweep.reach, sweep.rate, sweep.period, hurtTime, "
        "bodyHeight; PlayerTuning::swing.airTime, swing.time, jump.velocity, baseGravity)";
    static constexpr const char* kRuleFollowHead =
        "follow the sweeping head (PondrixTuning::sweep.reach, sweep.rate, sweep.period)";
    static constexpr const char* kRuleForesight =
        "keep clear of flames and chunks (PondrixTuning::flame.speed, flame.windUpTime, "
        "ring.radius, rows.gap, chase.flameDelay, sweep.reach; MeteorChunkTuning::gravity)";

    const char* rule = kRuleWait;

    // The head's sweep as a player learns it: its centre runs on a circle round a point over the
    // floor, from the top down one side and up the other and back, eased so that it is fastest
    // at the bottom, as the sweep's clock runs (headSweepAngle). After each blow the clock stands
    // for the first half of the head's flash.
    struct HeadPath {
        const PondrixTuning* tuning = nullptr;
        double clock = 0.0;
        int dir = 1;        // the way the angle from the bottom runs (+1: toward the right)
        int frozenFrom = 0; // the clock stands after this step
        int frozenTo = 0;   // up to this one
        int hittableFrom = 0;
        void advance(int k) {
            if (k > frozenFrom && k <= frozenTo)
                return;
            clock = std::fmod(clock + tuning->sweep.rate / 60.0, tuning->sweep.period);
        }
        float angle() const { return static_cast<float>(headSweepAngle(clock, *tuning)); }
    };
    static constexpr float kPi = 3.14159265f;
    const PondrixTuning tuning;
    // Steps until the head takes the next blow.
    const int flashSteps;
    const int flashHold; // steps the clock stands after a blow
    // From the hero's record: the steps from one swing's press to the next press it takes (the
    // swing's own steps, then one more in the air, two on the ground, where it ends into a stand
    // first), and those of a straight jump held all the way, from the press to the landing.
    const int airSwingSteps;
    const int groundSwingSteps;
    const int jumpSteps;
    static int heldJumpSteps(const PlayerTuning& hero) {
        float y = 0.0f;
        float vy = hero.jump.velocity;
        int k = 0;
        do {
            ++k;
            y += (vy + 0.5f * hero.baseGravity * kDt) * kDt;
            vy += hero.baseGravity * kDt;
        } while (!(y >= 0.0f && vy > 0.0f) && k < 600);
        return k;
    }
    static constexpr int kSwingFrom = 5; // the bat is out from this step after the press
    static constexpr int kSwingTo = 12;  // to this one
    static constexpr int kInAir = -2;    // a plan for the hero already in the air
    // Jumps looked at up to this many steps ahead: far enough to see that waiting for the head
    // may bring a third blow in one jump.
    static constexpr int kLatestJump = 40;
    // Beside the circle, just out of the head's way wherever it is on it: the circle's radius,
    // the head's hurting half-width, the hero's half-width and a little room.
    const float strikeSpot;
    static constexpr float kStrikeSlack = 2.5f;
    bool sweeping() const { return frame - lastMoved < 90; }
    float strikeX(const Player& hero) const {
        return circleX() + (hero.x < circleX() ? -strikeSpot : strikeSpot);
    }

    float circleX() const { return 0.5f * (left + right); }
    float circleY() const { return floor - headCircleRise(tuning); }
    float headX(const HeadPath& h) const {
        return circleX() + tuning.sweep.reach * std::sin(h.angle());
    }
    float headY(const HeadPath& h) const {
        return circleY() + tuning.sweep.reach * std::cos(h.angle());
    }

    // The bat's box (or the body's, for a blow taken) against the head's at step k of a plan.
    static bool overlaps(float l, float t, float r, float b, float hx, float hy, float half) {
        return l < hx + half && r > hx - half && t < hy + half && b > hy - half;
    }

    // A plan for the next second from where the hero stands: swings from the ground (jumpAt
    // -1), a straight jump pressed at step jumpAt with swings in the air, or the swings left in
    // the jump he is in (kInAir). Not safe when the head would touch him on the way.
    struct Strike {
        int hits = 0;
        int firstHit = 1 << 20;
        bool safe = true;
        bool pressNow = false;
    };
    Strike plan(const Player& hero, int jumpAt) const {
        Strike out;
        HeadPath h = path;
        h.frozenFrom -= frame;
        h.frozenTo -= frame;
        h.hittableFrom -= frame;
        // The bat's blow lands 6 to 30 px before the body, from 32 to 14 px over the feet on
        // the ground (34 to 12 in the air), 4 px lower in its second picture.
        const float x = hero.x;
        const int face = circleX() < x ? -1 : 1;
        const float reachNear = x + static_cast<float>(face) * 6.0f;
        const float reachFar = x + static_cast<float>(face) * 30.0f;
        const float batL = std::min(reachNear, reachFar), batR = std::max(reachNear, reachFar);
        const bool flying = jumpAt == kInAir;
        const int horizon = flying ? 0 : jumpAt < 0 ? 48 : jumpAt + jumpSteps + 2;
        // The hero's feet over the steps of the plan.
        std::vector<float> feet(static_cast<std::size_t>(horizon + kSwingTo + 2), floor);
        if (flying)
            feet[0] = hero.y;
        if (jumpAt >= 0 || flying) {
            float y = flying ? hero.y : floor;
            float vy = flying ? hero.velocityY : 0.0f;
            for (int k = std::max(jumpAt, 0) + 1; k < static_cast<int>(feet.size()); ++k) {
                // The jump held all the way: the gentle gravity up and down.
                if (k == jumpAt + 1)
                    vy = hero.jumpVelocity;
                const float g = hero.baseGravity;
                y += (vy + 0.5f * g * kDt) * kDt;
                vy += g * kDt;
                if (y >= floor && vy > 0.0f) {
                    y = floor;
                    feet[static_cast<std::size_t>(k)] = y;
                    break;
                }
                feet[static_cast<std::size_t>(k)] = y;
            }
        }
        const auto air = [&](int k) { return feet[static_cast<std::size_t>(k)] < floor - 0.5f; };
        // Step by step, each swing pressed as soon as it would land a blow, the blows planned
        // holding the clock.
        int nextPress = 0;
        for (int k = 0; k <= horizon; ++k) {
            // Where the head goes from here with no new blow.
            HeadPath ahead = h;
            bool hit = false;
            int hitStep = 0;
            const bool canPress =
                k >= nextPress && (flying || jumpAt < 0 ? true : (k > jumpAt && air(k)));
            if (canPress) {
                for (int j = 1; j <= kSwingTo; ++j) {
                    ahead.advance(k + j);
                    if (j < kSwingFrom || k + j < h.hittableFrom)
                        continue;
                    const bool inAir = jumpAt >= 0 || flying;
                    if (inAir && !air(k + j))
                        break;
                    const float y = feet[static_cast<std::size_t>(k + j)];
                    const float low = j > 8 ? 4.0f : 0.0f;
                    const float top = inAir ? y - 34.0f + low : y - 32.0f + low;
                    const float bottom = inAir ? y - 12.0f + low : y - 14.0f + low;
                    if (overlaps(batL, top, batR, bottom, headX(ahead), headY(ahead), 30.5f)) {
                        hit = true;
                        hitStep = k + j;
                        break;
                    }
                }
            }
            if (hit) {
                if (k == 0)
                    out.pressNow = true;
                ++out.hits;
                out.firstHit = std::min(out.firstHit, hitStep);
                nextPress = k + (jumpAt >= 0 ? airSwingSteps : groundSwingSteps);
            }
            // The body against the head's hurting box this step.
            const float y = feet[static_cast<std::size_t>(k)];
            if (overlaps(x - 6.0f, y - 34.0f, x + 6.0f, air(k) ? y - 4.0f : y, headX(h), headY(h),
                         32.5f))
                out.safe = false;
            if (hit) {
                // The blow lands at hitStep: from there the clock stands.
                h.frozenFrom = hitStep;
                h.frozenTo = hitStep + flashHold;
                h.hittableFrom = hitStep + flashSteps;
            }
            h.advance(k + 1);
        }
        return out;
    }

    // Blows at the head on its sweep: from where the hero waits he strikes whenever a swing
    // will meet the head once its flash is over, from the ground or in a straight jump, picking
    // the jump that lands the most blows.
    std::optional<std::uint64_t> strike(const Player& hero, const Seen& head) {
        const float dx = head.centreX() - circleX();
        const float dy = head.centreY() - circleY();
        if (std::fabs(std::hypot(dx, dy) - tuning.sweep.reach) > 4.0f)
            return std::nullopt;
        const float angle = std::atan2(dx, dy);
        const float turn =
            (head.vx * std::cos(angle) - head.vy * std::sin(angle)) / tuning.sweep.reach;
        if (std::fabs(turn) > 0.0005f)
            path.dir = turn > 0.0f ? 1 : -1;
        path.clock = headClockAt(angle, path.dir, tuning);
        if (std::fabs(head.vx) + std::fabs(head.vy) > 0.05f)
            lastMoved = frame;
        if (frame - lastMoved > 12 && !head.blinking)
            return std::nullopt;
        const int face = circleX() < hero.x ? -1 : 1;
        if (ownJump) {
            if (!Dodger::airborne(hero)) {
                ownJump = false;
            } else {
                std::uint64_t bits = actionMask(InputAction::Jump);
                if (!hero.inState(Player::AttackBatAir) && plan(hero, kInAir).pressNow)
                    bits |= actionMask(InputAction::Attack);
                return bits;
            }
        }
        const bool ready = hero.inState(Player::Idle) || hero.inState(Player::Walking);
        if (!ready || std::fabs(hero.velocityX) > 8.0f)
            return std::nullopt;
        if (faceSign(hero) != face)
            return std::nullopt;
        Strike best = plan(hero, -1);
        int bestJump = -1;
        if (!best.safe)
            best = {};
        // A jump still held from the last one is let go for a step first.
        const bool held = lastSent & actionMask(InputAction::Jump);
        for (int j = held ? 1 : 0; j <= kLatestJump; ++j) {
            const Strike s = plan(hero, j);
            if (s.safe && (s.hits > best.hits ||
                           (s.hits == best.hits && s.hits > 0 && s.firstHit < best.firstHit))) {
                best = s;
                bestJump = j;
            }
        }
        if (std::getenv("PILOT_SWEEP") && best.hits > 0)
            std::printf(
                "strike %.2f x %.1f head %.0f,%.0f clock %.2f dir %d hits %d jump %d now %d\n",
                frame / 60.0, hero.x, head.centreX(), head.centreY(), path.clock, path.dir,
                best.hits, bestJump, best.pressNow);
        // Off the waiting place with time to spare: there first.
        if (best.hits == 0 ||
            (std::fabs(hero.x - strikeX(hero)) > kStrikeSlack && best.firstHit > 24))
            return std::nullopt;
        if (bestJump == 0) {
            ownJump = true;
            return actionMask(InputAction::Jump);
        }
        if (bestJump < 0 && best.pressNow)
            return actionMask(InputAction::Attack);
        return std::uint64_t{0};
    }

    // Each blow on the head as it shows: its flash starts, or goes on past its length (a new
    // blow landed as the last ran out). The sweep clock stands from there.
    void watchBlows(const Seen* head) {
        const bool blinking = head && head->blinking;
        if (blinking && (!headBlinking || frame - path.frozenFrom > flashSteps)) {
            if (std::getenv("PILOT_TRACE"))
                std::printf("head hit at %.1f s\n", frame / 60.0);
            path.frozenFrom = frame;
            path.frozenTo = frame + flashHold;
            path.hittableFrom = frame + flashSteps;
        }
        headBlinking = blinking;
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
    bool striking = false;
    // Where the rules head for this step.
    float aimX = 0.0f;

    HeadPath path{&tuning};
    int lastMoved = -1000;
    bool ownJump = false;

    // Spans of the floor where what falls or flies at the hero will cross his body: below each
    // chunk that falls straight, and where the line of each flame meets his height (a flame
    // winding up drifts back against its aim; those of the ring round the head keep theirs, those
    // that chase him turn after him until they fly, so they count from then on).
    std::vector<std::pair<float, float>> dangerSpans(const Pilot& p, const Player& hero) const {
        std::vector<std::pair<float, float>> spans;
        const float bossX = 0.5f * (left + right);
        const float bossY = floor - tuning.bodyHeight;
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
                if (std::hypot(dx, dy) > tuning.ring.radius + 6.0f)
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
                (t.ownerId == sweeper ||
                 (sweeper == 0 && t.top < floor - (tuning.bodyHeight - 14.0f) &&
                  (std::fabs(t.centreX() - left - tuning.handSweep.wallGap) < 24.0f ||
                   std::fabs(t.centreX() - right + tuning.handSweep.wallGap) < 24.0f))))
                hand = &t;
        if (!hand)
            sweeper = 0;
        else if (sweeper == 0) {
            sweeper = hand->ownerId;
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
                       std::hypot(t.centreX() - centre, t.centreY() - (floor - tuning.bodyHeight)) >
                           tuning.ring.radius + 6.0f);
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
            if (head->centreY() > floor - (tuning.bodyHeight - 10.0f) || head->vy > 0.3f)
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

    std::uint64_t sweeper = 0; // serial of the fist sweeping across
    int sweepDir = 1;
    int chaseDir = 0;
    int landedAt = 0;
    int hopHeld = 0;
    bool ownStep = false;
    std::uint64_t ownBits = 0;
    bool press = false;
    bool headBlinking = false;
    std::uint64_t lastSent = 0;
};

inline std::unique_ptr<Tactic> pondrix(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<PondrixTactic>(play, arena);
}

// Its moves, each with the record members that shape its hits.
inline std::function<std::string()> pondrixMoves(const GameplayScene& play) {
    return movesOf<Pondrix>(
        play,
        {{"head sweep", "PondrixTuning::sweep.rate, sweep.length, sweep.shakeTime, sweep.period, "
                        "sweep.reach, bodyHeight, hurtTime"},
         {"chase volley", "PondrixTuning::chase.pauseTime, chase.flameDelay, chase.flameStep, "
                          "chase.lowInset, chase.lowHeight, chase.highInset, chase.highHeight, "
                          "flame.windUpTime, flame.windUpSpeed, flame.speed"},
         {"fists", "PondrixTuning::fists.hoverInset, fists.hoverHeight, fists.hoverSwayX, "
                   "fists.hoverBobY, smash.range, smash.delay, smash.time, "
                   "smash.chunkOffsetX, smash.chunkSpeedOuter, smash.chunkSpeedInner, "
                   "smash.chunkAngleOuter, smash.chunkAngleInner; MeteorChunkTuning::gravity"},
         {"ring volley", "PondrixTuning::ring.flames, ring.radius, ring.waveStep, "
                         "flame.windUpTime, flame.windUpSpeed, flame.speed"},
         {"row volley", "PondrixTuning::rows.count, rows.gap, rows.wallInset, rows.floorGap, "
                        "rows.spread, flame.windUpTime, flame.windUpSpeed, flame.speed"},
         {"hand sweep", "PondrixTuning::handSweep.acrossTime, handSweep.wallGap, "
                        "handSweep.dip, handSweep.chunkDropInterval, bodyHeight; "
                        "MeteorChunkTuning::gravity"}});
}

} // namespace pilot
