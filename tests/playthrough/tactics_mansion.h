// Rules of the mansion stage's fights for the pilot.
#pragma once

#include "bosses/sniper.h"
#include "tests/playthrough/dodge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace pilot {

// The sniper perches out of reach. She comes down in two ways: her swoop lands her beside the
// hero for a strike, after which she stands a while reloading; there the pilot strikes her from
// a crouch, under her blade. In her second phase she stands at her sight point low over the
// floor's middle while her sight builds up: short hops bring the bat to her, the hero's head
// kept under the beam's line once it fires. Her big shots that stop beside him are left before
// they burst.
class SniperTactic : public FightTactic {
public:
    SniperTactic(GameplayScene& play, const Tilemap::MapObject& arena)
        : FightTactic(play, arena), tuning(tuningOf<Sniper>(play)),
          beamAt(static_cast<int>(std::lround(tuning.sight.fingerGunTime * 60.0))),
          hopSteps(hopAirSteps(play.player->tuning()) + kHopSpare) {
        dodger.stillReach = 12;
        // Her fans close in slowly: the step out of their way is not put off.
        dodger.carryOn = true;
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
        p.rule(kHopAtSight);
        const Seen* boss = find(p.view.targets, "Sniper/");
        if (boss && boss->blinking && !wasBlinking) {
            ++landed;
            if (std::getenv("PILOT_TRACE"))
                std::printf("boss hit %d at %.1f s (%s)\n", landed, frame / 60.0,
                            boss->sprite->name.c_str());
        }
        wasBlinking = boss && boss->blinking;
        if (hopAt > 0 && frame - hopAt < 50 && (Dodger::airborne(hero) || frame - hopAt < 3)) {
            // The jump held a few steps: high enough for the bat to reach her feet.
            forced = frame - hopAt < kHopHold ? actionMask(InputAction::Jump) : noBits;
            if (!hopSwung && Dodger::airborne(hero) && hero.y <= hopBase - 16.0f) {
                hopSwung = true;
                forced = actionMask(InputAction::Attack);
            }
            return forced;
        }
        hopAt = 0;
        p.rule(kBigShots);
        // Her big shots stop beside the hero and tremble until they burst: they are seen
        // standing where they are, as wide as their blast.
        for (Seen& t : p.view.threats)
            if (shows(t, "Bullets/Giant") && std::fabs(t.vx) < 4.5f && std::fabs(t.vy) < 4.5f &&
                std::fabs(t.centreX() - hero.x) < 80.0f) {
                Seen blast = t;
                blast.vx = blast.vy = 0.0f;
                blast.left = t.centreX() - 12.0f;
                blast.right = t.centreX() + 12.0f;
                blast.top = t.centreY() - 38.0f;
                blast.bottom = t.centreY() + 22.0f;
                foreseen.push_back(blast);
            }
        for (const Seen& b : foreseen)
            if (std::fabs(b.centreX() - hero.x) < 20.0f && !Dodger::airborne(hero)) {
                int dir = b.centreX() > hero.x ? -1 : 1;
                if ((dir < 0 && hero.x < left + 30.0f) || (dir > 0 && hero.x > right - 30.0f))
                    dir = -dir;
                return towards(dir);
            }
        p.rule(kHoldGround);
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
            p.rule(kCrouchStrike);
            const float at = bx - static_cast<float>(side) * 22.0f;
            if (std::fabs(at - hero.x) > 4.0f && !hero.inState(Player::AttackBatCrouch))
                return goTo(hero, at, side);
            if (faceSign(hero) != side)
                return towards(side);
            return crouchStrike(!boss->blinking && d < 36.0f);
        }
        // At her sight point, low over the floor: hops beside her while the sight builds.
        const bool low = still && boss->bottom > floor - 60.0f && boss->bottom < floor - 6.0f;
        // Her sight builds for her finger gun's time, then the beam fires at the height of a
        // hop: no hop that would still be in the air then.
        if (shows(*boss, "/FingerGun") && !shows(*boss, "/FingerGunEnd")) {
            if (sightFrom == 0)
                sightFrom = frame;
        } else {
            sightFrom = 0;
        }
        const bool beamNear = sightFrom > 0 && frame - sightFrom > beamAt - hopSteps;
        if (low && !shows(*boss, "/FingerGunEnd") && !beamNear) {
            const float at = bx - static_cast<float>(side) * 26.0f;
            if (std::fabs(at - hero.x) > 3.0f || faceSign(hero) != side)
                return goTo(hero, at, side);
            // Standing still first: a hop carries the hero on the way he was walking.
            if (boss->blinking || Dodger::airborne(hero) || std::fabs(hero.velocityX) > 2.0f)
                return 0;
            hopAt = frame;
            hopBase = hero.y;
            hopSwung = false;
            forced = actionMask(InputAction::Jump);
            p.jumped(kHopAtSight);
            return forced;
        }
        // Up on a perch or in the air: the hero holds his ground, facing her, and the look-ahead
        // takes him out of the way of her fans.
        return goTo(hero, hero.x, side);
    }

private:
    // A hop at her sight point: the jump held this many steps, then let go.
    static constexpr int kHopHold = 6;
    // The steps such a hop takes in the air, as the hero's record lifts and pulls him: held, the
    // gentle gravity while he rises; let go or falling, the hard one.
    static int hopAirSteps(const PlayerTuning& hero) {
        float vy = hero.jump.velocity;
        float y = 0.0f;
        int k = 0;
        do {
            ++k;
            const float g = k <= kHopHold && vy < 0.0f ? hero.baseGravity : hero.jump.cutGravity;
            vy += g * kDt;
            y += vy * kDt;
        } while (!(vy > 0.0f && y >= 0.0f) && k < 600);
        return k;
    }
    // The steps a hop may take, with a little to spare.
    static constexpr int kHopSpare = 9;

    // The rules, each with the record members it reads.
    static constexpr const char* kHopAtSight =
        "hop at her sight point (SniperTuning::sight.fingerGunTime, sight.leapFlight; "
        "PlayerTuning::jump.velocity, baseGravity, jump.cutGravity)";
    static constexpr const char* kBigShots =
        "leave her big shots (SniperTuning::bigShots.armDistance2, bigShots.armedTime)";
    static constexpr const char* kHoldGround =
        "hold ground under her perch (SniperTuning::fan.balls, fan.baseSpeed, volley.bullets)";
    static constexpr const char* kCrouchStrike =
        "crouch strike after her swoop (SniperTuning::swoop.strikeTime, swoop.recoverTime)";

    const SniperTuning tuning;
    // The steps from her sight's showing to the beam.
    const int beamAt;
    const int hopSteps;
    // A forced step with no key held.
    static constexpr std::uint64_t noBits = ~std::uint64_t{0};
    std::uint64_t forced = 0;
    int hopAt = 0;
    float hopBase = 0.0f;
    int sightFrom = 0;
    bool hopSwung = false;
    bool wasBlinking = false;
    int landed = 0;
};

inline std::unique_ptr<Tactic> sniper(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<SniperTactic>(play, arena);
}

// Her moves, each with the record members that shape its hits.
inline std::function<std::string()> sniperMoves(const GameplayScene& play) {
    return movesOf<Sniper>(
        play,
        {{"first leap", "SniperTuning::firstLeap.flight, hopRise, perchOut"},
         {"hop to the top", "SniperTuning::hop.flight, hopRise"},
         {"hop to a perch", "SniperTuning::hop.flight, leapRise, fan.balls, fan.step, fan.jitter, "
                            "fan.baseSpeed, fan.extraSpeed, fan.gravity, fan.maxFall"},
         {"volley", "SniperTuning::volley.time, volley.bullets, volley.step, volley.speed, "
                    "shotsPerRound"},
         {"swoop", "SniperTuning::swoop.flight, leapRise"},
         {"strike", "SniperTuning::swoop.strikeTime"},
         {"reload", "SniperTuning::swoop.recoverTime"},
         {"leap back", "SniperTuning::perchLeapFlight, leapRise, perchOut"},
         {"big shots", "SniperTuning::bigShots.interval, bigShots.speed, bigShots.armDistance2, "
                       "bigShots.armedTime, shotsPerRound"},
         {"sight leap", "SniperTuning::sight.leapFlight, sight.depth, leapRise"},
         {"sight", "SniperTuning::sight.pauseTime"},
         {"finger gun", "SniperTuning::sight.fingerGunTime"},
         {"beam", "SniperTuning::sight.blastTime"},
         {"streams", "SniperTuning::streams.speed, streams.interval, streams.sweepFrom, "
                     "streams.sweepTime, streams.floorBlastFrom"},
         {"floor blast", "SniperTuning::floorBlast.time, floorBlast.sweepTime, streams.speed"}});
}

} // namespace pilot
