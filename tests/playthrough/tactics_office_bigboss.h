// Rules of the office boss's fight for the pilot.
#pragma once

#include "bosses/big_boss.h"
#include "tests/playthrough/dodge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pilot {

// On the floor the boss stands still now and then: landing from a leap, turning round, crouching
// for the next leap. There the pilot strikes him from a crouch, low enough for his kick to pass
// over; his slide is jumped, his throw's wave is let pass overhead from afar, and in his last
// phase his dive is drawn onto the spot the hero then leaves, for the kick that follows it. At
// his desk he is struck with short hops where his figure shows behind the windows, the
// helicopter's marked blasts kept clear of.
class BigBossTactic : public FightTactic {
public:
    BigBossTactic(GameplayScene& play, const Tilemap::MapObject& arena)
        : FightTactic(play, arena), tuning(tuningOf<BigBoss>(play)),
          slideSpeed(0.95f * tuning.run.slideFromSpeed / 60.0f),
          markLeaveAge(
              static_cast<int>(std::lround(
                  60.0 * std::min(tuning.chopper.strafeLockTime, tuning.chopper.barrageLockTime))) -
              kEscapeSteps) {
        dodger.stillReach = 12;
    }

    // A jump over his slide or a hop at his desk is made as begun, whatever the look-ahead makes
    // of it (it would hold a jump to its full height).
    std::uint64_t decide(Pilot& p, std::uint64_t planned) override {
        forced = 0;
        const std::uint64_t out = FightTactic::decide(p, planned);
        if (forced == noBits)
            return 0;
        return forced ? forced : out;
    }

protected:
    std::uint64_t rules(Pilot& p, const Player& hero, std::uint64_t) override {
        p.rule(kMarks);
        markBlasts(p, hero);
        const Seen* boss = find(p.view.targets, "FinalBoss/");
        if (boss && boss->blinking && !wasBlinking) {
            ++landed;
            if (std::getenv("PILOT_TRACE"))
                std::printf("boss hit %d at %.1f s (%s)\n", landed, frame / 60.0,
                            boss->sprite->name.c_str());
        }
        wasBlinking = boss && boss->blinking;
        // A mark on the spot: away from it at once, and on for a while, as more follow him.
        if (escapeSteps > 0 && !Dodger::airborne(hero)) {
            --escapeSteps;
            if ((escapeDir < 0 && hero.x < left + 24.0f) ||
                (escapeDir > 0 && hero.x > right - 24.0f))
                escapeDir = -escapeDir;
            return towards(escapeDir);
        }
        // A new mark leaves time to strike on before its blast.
        if (const Seen* mark = markOn(hero.x, 20.0f, markLeaveAge);
            mark && !Dodger::airborne(hero)) {
            int dir = mark->centreX() > hero.x ? -1 : 1;
            const float room = dir < 0 ? hero.x - left : right - hero.x;
            if (room < 60.0f || markOn(hero.x + static_cast<float>(dir) * 30.0f, 16.0f))
                dir = -dir;
            escapeDir = dir;
            escapeSteps = kEscapeSteps;
            return towards(dir);
        }
        if (!boss)
            return hold(hero);
        if (shows(*boss, "/Desk")) {
            deskSeen = true;
            p.rule(kDesk);
            return desk(p, hero, *boss);
        }
        const float bx = boss->centreX();
        const int side = bx > hero.x ? 1 : -1;
        const float d = std::fabs(bx - hero.x);
        const bool grounded = boss->bottom >= floor - 2.0f;
        const int bossFace = shows(*boss, "/Left/") ? -1 : 1;
        const bool towardHero = bossFace == -side;
        const float speed = std::fabs(boss->vx);
        // A slide is jumped: held until he is past.
        p.rule(kRunAndSlide);
        if (overJump > 0) {
            --overJump;
            forced = actionMask(InputAction::Jump);
            return forced;
        }
        // Running at the hero: fast, he slides in low at the end and is jumped; slow, he kicks
        // high and the hero ducks under it. He ends his run within his kick's reach.
        if (shows(*boss, "/Run") && towardHero) {
            if (speed >= slideSpeed && d < tuning.run.kickReach + 5.0f * speed &&
                !Dodger::airborne(hero)) {
                overJump = 40;
                forced = actionMask(InputAction::Jump);
                p.jumped(kRunAndSlide);
                return forced;
            }
            if (speed < slideSpeed && d < 2.0f * tuning.run.kickReach)
                return duck(hero, boss, side, d);
            return goTo(hero, hero.x, side);
        }
        if (shows(*boss, "/Slide")) {
            if (towardHero && d < 26.0f + 8.0f * std::max(speed, 2.0f) && !Dodger::airborne(hero)) {
                overJump = 40;
                forced = actionMask(InputAction::Jump);
                p.jumped(kRunAndSlide);
                return forced;
            }
            return goTo(hero, hero.x, side);
        }
        p.rule(kLastPhase);
        if (deskSeen) {
            // Last phase. His rush runs on to near the wall he faces: out of its way there.
            if (shows(*boss, "/Run")) {
                if (towardHero) {
                    const float wall = bossFace > 0 ? right - 20.0f : left + 20.0f;
                    return goTo(hero, wall, side);
                }
                return goTo(hero, hero.x, side);
            }
            // His dive comes down on whoever stands below: drawn, then left.
            if (shows(*boss, "/Meteor"))
                return goTo(hero, bx + (bx > 0.5f * (left + right) ? -44.0f : 44.0f), side);
            if (!grounded && boss->bottom < floor - 40.0f)
                return goTo(hero, bx, side);
        }
        p.rule(kStrike);
        if (shows(*boss, "/Kick"))
            return duck(hero, boss, side, d);
        // Crouched for a leap: when it would pass over the hero, he waits under its top.
        if (shows(*boss, "/Jump") && grounded && !shows(*boss, "/JumpLand") &&
            !shows(*boss, "/JumpUp") && !shows(*boss, "/JumpApex") && !shows(*boss, "/JumpThrow")) {
            p.rule(kLeapUnder);
            const int leap = leapSide(bx, hero.x);
            if (leap == side)
                return goTo(hero,
                            bx + static_cast<float>(leap) * 0.5f * tuning.leapAway.overDistance,
                            -side);
            return strike(hero, boss, side, d);
        }
        // Winding up a throw at the hero: back to where the wave goes over him.
        if (shows(*boss, "/Throw") && towardHero)
            return goTo(
                hero,
                std::clamp(bx - static_cast<float>(side) * 105.0f, left + 10.0f, right - 10.0f),
                side);
        const bool standing =
            grounded && std::fabs(boss->vx) < 0.3f &&
            (shows(*boss, "/Stand") || shows(*boss, "/Idle") || shows(*boss, "/Laugh") ||
             shows(*boss, "/Reverse") || shows(*boss, "/JumpLand") || shows(*boss, "/Throw"));
        if (standing)
            return strike(hero, boss, side, d);
        // In the air or away: out from under him, facing him.
        if (!grounded && std::fabs(bx - hero.x) < 40.0f)
            return towards(-side);
        return goTo(hero, hero.x, side);
    }

private:
    // Where his crouch leads: away from the hero, or over him when a wall is close behind.
    int leapSide(float bx, float heroX) const {
        if (heroX > bx)
            return bx > left + tuning.leapAway.room ? -1 : 1;
        return bx < right - tuning.leapAway.room ? 1 : -1;
    }

    // Beside him, just out of his body's touch, the bat swung from a crouch under his kicks.
    std::uint64_t strike(const Player& hero, const Seen* boss, int side, float d) {
        const float at = boss->centreX() - static_cast<float>(side) * 28.0f;
        if (std::fabs(at - hero.x) > 5.0f && !hero.inState(Player::AttackBatCrouch))
            return goTo(hero, at, side);
        if (d < 20.0f)
            return towards(-side);
        if (faceSign(hero) != side)
            return towards(side);
        return crouchStrike(!boss->blinking && d < 38.0f);
    }
    // Down under his kick where he stands, striking while he is in reach.
    std::uint64_t duck(const Player& hero, const Seen* boss, int side, float d) {
        if (faceSign(hero) != side && !hero.inState(Player::Crouch))
            return towards(side);
        return crouchStrike(!boss->blinking && d < 38.0f);
    }

    std::uint64_t hold(const Player& hero) { return goTo(hero, 0.5f * (left + right), 0); }

    // A short hop brings the bat up to his figure and the hero's head stays well under the
    // helicopter: made with no mark near, the swing at the hop's top.
    std::uint64_t desk(Pilot& p, const Player& hero, const Seen& boss) {
        if (hopAt > 0 && frame - hopAt < 40 && (Dodger::airborne(hero) || frame - hopAt < 3)) {
            forced = noBits;
            if (!hopSwung && Dodger::airborne(hero) && hero.y <= floor - 10.0f) {
                hopSwung = true;
                forced = actionMask(InputAction::Attack);
            }
            return forced;
        }
        hopAt = 0;
        // Where the bat reaches his figure from either side, the spot nearest the hero that
        // the marks and blasts leave clear.
        const float c = boss.centreX();
        float best = 0.0f;
        int face = 0;
        float bestD = 1e9f;
        for (int dir : {1, -1})
            for (float off = 4.0f; off <= 34.0f; off += 2.0f) {
                const float x = c - static_cast<float>(dir) * off;
                if (clearance(p, x, 20) < 20.0f)
                    continue;
                const float dist = std::fabs(x - hero.x);
                if (dist < bestD) {
                    bestD = dist;
                    best = x;
                    face = dir;
                }
            }
        if (face == 0)
            return goTo(hero, hero.x, c > hero.x ? 1 : -1);
        if (std::fabs(best - hero.x) > 3.0f || faceSign(hero) != face)
            return goTo(hero, best, face);
        if (boss.blinking || Dodger::airborne(hero) || clearance(p, hero.x, 18) < 26.0f)
            return 0;
        hopAt = frame;
        hopSwung = false;
        forced = actionMask(InputAction::Jump);
        p.jumped(kDesk);
        return forced;
    }

    // How far x is from the nearest mark or blast on the floor.
    float clearance(const Pilot& p, float x, int minAge = 0) const {
        float out = 1e9f;
        for (std::size_t i = 0; i < markAge.size(); ++i)
            if (markAge[i] >= minAge)
                out = std::min(out, std::fabs(foreseen[i].centreX() - x));
        for (const Seen& t : p.view.threats)
            if (t.bottom > floor - 60.0f && t.top < floor)
                out = std::min(out, std::fabs(t.centreX() - x) - 0.5f * (t.right - t.left) + 10.0f);
        return out;
    }

    // A mark near x shown for at least the given steps (its blast comes a second after it shows).
    const Seen* markOn(float x, float reach, int age = 0) const {
        for (std::size_t i = 0; i < markAge.size(); ++i)
            if (markAge[i] >= age && std::fabs(foreseen[i].centreX() - x) < reach)
                return &foreseen[i];
        return nullptr;
    }

    // The helicopter's blasts show their mark before they go off: the mark's column is kept clear.
    // Only the marks drawn on screen count.
    void markBlasts(const Pilot& p, const Player& hero) {
        markAge.clear();
        std::map<std::uint64_t, int> seen;
        for (const Shown& shown : p.view.sprites) {
            const Sprite* sprite = shown.sprite;
            if (sprite->name.rfind("Bullets/Reticle", 0) != 0)
                continue;
            const float x = shown.x;
            const float y = shown.y;
            if (std::fabs(x - hero.x) > 200.0f)
                continue;
            Seen s;
            s.sprite = sprite;
            s.id = sprite->serial;
            s.left = x - 10.0f;
            s.right = x + 10.0f;
            s.top = y - 36.0f;
            s.bottom = y + 20.0f;
            foreseen.push_back(s);
            const auto it = markSince.find(sprite->serial);
            const int since = it == markSince.end() ? frame : it->second;
            seen[sprite->serial] = since;
            markAge.push_back(frame - since);
        }
        markSince = std::move(seen);
    }

    // The rules, each with the record members it reads.
    static constexpr const char* kMarks =
        "keep off the helicopter's marks (ChopperTuning::strafeLockTime, barrageLockTime)";
    static constexpr const char* kDesk =
        "hop at the desk (BigBossTuning::deskHitPoints, lastPhaseHitPoints)";
    static constexpr const char* kRunAndSlide =
        "jump his slide, duck his kick (BigBossTuning::run.slideFromSpeed, run.kickReach)";
    static constexpr const char* kLastPhase =
        "last phase: rush, dive and stomp (BigBossTuning::rush.jumpFromWall, dive.landing)";
    static constexpr const char* kStrike = "strike him standing (BigBossTuning::run.kickReach)";
    static constexpr const char* kLeapUnder =
        "wait under his leap (BigBossTuning::leapAway.room, leapAway.distance, "
        "leapAway.overDistance)";

    const BigBossTuning tuning;
    // The run's speed (px a step) from which he slides: a little under where the boss's own
    // choice falls, so that a run about to turn into a slide is already jumped.
    const float slideSpeed;
    // How long the hero keeps away from a mark on his spot, in steps.
    static constexpr int kEscapeSteps = 20;
    // A mark on the hero's spot is left once its blast is no further off than that escape
    // takes: the helicopter's shorter lock time, in steps, less the escape.
    const int markLeaveAge;
    // A forced step with no key held.
    static constexpr std::uint64_t noBits = ~std::uint64_t{0};
    int overJump = 0;
    int hopAt = 0;
    bool hopSwung = false;
    std::map<std::uint64_t, int> markSince; // the step each mark on screen first showed
    std::vector<int> markAge;               // per foreseen mark, the steps it has shown
    int escapeSteps = 0;
    int escapeDir = 1;
    bool deskSeen = false; // after the desk comes the last phase
    std::uint64_t forced = 0;
    bool wasBlinking = false;
    int landed = 0;
};

inline std::unique_ptr<Tactic> bigBoss(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<BigBossTactic>(play, arena);
}

// His moves, each with the record members that shape its hits; at his desk the helicopter's.
inline std::function<std::string()> bigBossMoves(const GameplayScene& play) {
    constexpr const char* chopper =
        "ChopperTuning::strafeSteps, strafeGapFirst, strafeGapSecond, strafeHeight, "
        "strafeDelayStep, strafeLockTime, barrageInterval, barrageScatter, barrageAimUp, "
        "barrageLockTime, blastTime";
    return movesOf<BigBoss>(
        play,
        {{"run", "BigBossTuning::run.startSpeed, run.topSpeed, run.slideFromSpeed, run.kickReach"},
         {"kick", "BigBossTuning::kick.time, kick.brake, run.kickReach"},
         {"slide", "BigBossTuning::slide.speedX, slide.speedY, slide.gravity, slide.bounce, "
                   "slide.reboundSpeed, slide.brake, slide.stopSpeed"},
         {"wave throw", "BigBossTuning::waveThrow.time, waveThrow.handX, waveThrow.handY, "
                        "waveThrow.speed, waveThrow.frequency, waveThrow.amplitude"},
         {"wave throw finish", "BigBossTuning::waveThrow.speed, waveThrow.frequency, "
                               "waveThrow.amplitude, waveThrow.finishTime"},
         {"hop", "BigBossTuning::hop.time, hop.rise, hop.back, ledgeHeight"},
         {"jump throw", "BigBossTuning::jumpThrow.firstShot, jumpThrow.shotStep, "
                        "jumpThrow.shotSpeed, jumpThrow.shotAngle, jumpThrow.shotSpread, "
                        "jumpThrow.muzzleX, jumpThrow.muzzleY"},
         {"jump drift", "BigBossTuning::jumpThrow.driftSpeedX, jumpThrow.driftSpeedY, "
                        "jumpThrow.driftGravity, jumpThrow.shotSpeed"},
         {"leaping", "BigBossTuning::leapAway.distance, leapAway.rise, leapAway.overDistance, "
                     "leapAway.overRise, leapAway.flightTime, leapToward.gap, leapToward.rise, "
                     "leapToward.flightTime"},
         {"rush", "BigBossTuning::run.startSpeed, run.topSpeed, rush.jumpFromWall"},
         {"wall leap", "BigBossTuning::wallLeap.time, wallLeap.rise, ledgeHeight"},
         {"wall dive", "BigBossTuning::dive.time, dive.rise, dive.landing, dive.stompReach"},
         {"meteor stomp", "BigBossTuning::stomp.time, stomp.rise"},
         {"meteor recover", "BigBossTuning::stomp.chunkOffset, stomp.outerChunkAngle, "
                            "stomp.innerChunkAngle, stomp.outerChunkSpeed, stomp.innerChunkSpeed, "
                            "stomp.kickReach, MeteorChunkTuning::gravity"},
         {"desk leap", chopper},
         {"desk laugh", chopper},
         {"desk rise", chopper},
         {"desk descend", chopper}});
}

} // namespace pilot
