// Rules of the sewer stage's fights for the pilot.
#pragma once

#include "bosses/sewer_boss.h"
#include "enemies/saw_blade.h"
#include "hero/player_tuning.h"
#include "tests/playthrough/dodge.h"
#include "world/projectile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace pilot {

// The ninja is in reach only on the floor and on the low perch of a side wall, where a jump
// beside the wall brings the bat to his height. The room is too wide to cross while he throws,
// so the pilot keeps to one wall: there he comes to the low perch by his spins, and the hero
// near it makes him spin away again rather than climb; from the far wall he climbs on and comes
// down again; high on the pilot's wall he is left room to slide down too.
class SewerBossTactic : public FightTactic {
public:
    SewerBossTactic(GameplayScene& play, const Tilemap::MapObject& arena)
        : FightTactic(play, arena), tuning(tuningOf<SewerBoss>(play)),
          spinAt(static_cast<int>(
              std::lround((tuning.volley.throwTime + tuning.spin.startTime) * kStepsPerSecond))),
          swingJumpSteps(swingJumpStepsOf(play.player->tuning())) {
        // His saw blades roll around the room's edges.
        dodger.onRail = [](const Seen& s) { return shows(s, "Sawblade"); };
        dodger.rail = {left, top, right, floor};
    }

protected:
    std::uint64_t rules(Pilot& p, const Player& hero, std::uint64_t planned) override {
        const Seen* boss = find(p.view.targets, "NinjaBoss/");
        p.rule(kWaitHome);
        if (!boss) // out of sight on the far wall
            return home == 0 ? planned : goTo(hero, homeSpot(), home);
        if (boss->blinking && !wasBlinking) {
            ++landed;
            if (std::getenv("PILOT_TRACE"))
                std::printf("boss hit %d at %.1f s (%s)\n", landed, frame / 60.0,
                            boss->sprite->name.c_str());
        }
        wasBlinking = boss->blinking;
        // Every knock-down blow knocks him off his perch onto whoever stands below: those blows
        // are shots from afar while bullets last, and a bullet is kept for each of them (and for
        // the last blow). His points count down to none, and a blow that leaves a multiple of
        // hitsPerKnockdown knocks him down.
        const int every = tuning.hitsPerKnockdown;
        const int pointsLeft = tuning.maxHitPoints - landed;
        const bool knockNext = (pointsLeft - 1) % every == 0;
        const int knocksLeft = (pointsLeft + every - 1) / every;
        const float bx = boss->centreX();
        const bool onWall = std::fabs(bx - left) < 20.0f || std::fabs(bx - right) < 20.0f;
        const bool spinning = shows(*boss, "Spin");
        // Beaten, he rises laughing and rains stars: the hero stays on his feet and dodges.
        p.rule(kRain);
        if (shows(*boss, "Laugh"))
            return 0;
        p.rule(spinning ? kDodgeSpin : kFloorFight);
        if (!onWall || shows(*boss, "Fall") || shows(*boss, "Despawn")) {
            thrownAt = 0;
            return spinning ? 0 : planned;
        }
        // Half a second before his spin is due after a throw, its lane is kept clear already.
        if (spinning || shows(*boss, "StartSpin") ||
            (thrownAt > 0 && frame - thrownAt > spinAt - kStepsPerSecond / 2 &&
             boss->bottom > floor - 60.0f)) {
            // His spin sweeps his height across the room: no jump into its lane.
            Seen lane = *boss;
            lane.left = left - 16.0f;
            lane.right = right + 16.0f;
            lane.vx = lane.vy = 0.0f;
            foreseen.push_back(lane);
        }
        if (spinning) {
            p.rule(kDodgeSpin);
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
                p.jumped(kShootFar);
                return jumpShoot(hero, boss->bottom + 24.0f);
            }
        }
        p.rule(kKeepHome);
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
            p.rule(kKnockShot);
            const float far = spot - static_cast<float>(home) * 90.0f;
            if (std::fabs(far - hero.x) > 4.0f || faceSign(hero) != side)
                return goTo(hero, far, side);
            if (boss->blinking || hero.gunCooldown > 0.0 || (shotAt && frame - shotAt < 50))
                return 0;
            shotAt = frame;
            p.jumped(kKnockShot);
            return jumpShoot(hero, boss->bottom + 24.0f);
        }
        p.rule(kSwingLow);
        if (std::fabs(spot - hero.x) > 4.0f || faceSign(hero) != side)
            return goTo(hero, spot, side);
        // He spins off his wall throw's time and his spin's wind-up after the throw: no jump
        // that ends later.
        if (boss->blinking || thrownAt == 0 || frame - thrownAt < 6 ||
            frame - thrownAt > spinAt - swingJumpSteps)
            return 0;
        p.jumped(kSwingLow);
        return jumpSwing(hero, boss->bottom + 10.0f);
    }

private:
    static constexpr int kStepsPerSecond = 60;
    // The steps from the press of a swing's jump to its landing, with a little to spare: a held
    // jump's rise and fall at the hero's baseGravity, and three tenths of it again.
    static int swingJumpStepsOf(const PlayerTuning& hero) {
        return static_cast<int>(
            std::ceil(2.0 * -hero.jump.velocity / hero.baseGravity * kStepsPerSecond * 1.3));
    }

    // The rules, each with the record members it reads.
    static constexpr const char* kWaitHome = "wait at the home wall";
    static constexpr const char* kRain =
        "stand through the rain (SewerBossTuning::rain.time, rain.dropStep)";
    static constexpr const char* kFloorFight =
        "fight him on the floor (SewerBossTuning::walk.speed)";
    static constexpr const char* kDodgeSpin =
        "dodge spin (SewerBossTuning::spin.speed, spin.wallGap, volley.throwTime, "
        "spin.startTime)";
    static constexpr const char* kShootFar =
        "shoot him on the far low perch (SewerBossTuning::maxHitPoints, hitsPerKnockdown, "
        "perch.low, spin.speed)";
    static constexpr const char* kKeepHome =
        "keep to the home wall (SewerBossTuning::volley.speeds, slide.heroDistance)";
    static constexpr const char* kKnockShot =
        "knock-down shot (SewerBossTuning::maxHitPoints, hitsPerKnockdown)";
    static constexpr const char* kSwingLow =
        "swing at the low perch (SewerBossTuning::volley.throwTime, spin.startTime, perch.low; "
        "PlayerTuning::jump.velocity, baseGravity)";

    // Beside the wall's low perch, just out of his body's touch.
    float homeSpot() const { return home < 0 ? left + 24.0f : right - 24.0f; }

    const SewerBossTuning tuning;
    // The steps from his throw at the low perch to the start of his spin.
    const int spinAt;
    const int swingJumpSteps;

    bool wasBlinking = false;
    int landed = 0; // blows seen to land
    int shotAt = 0;
    int thrownAt = 0; // the step of his last throw from the perch at hand
    int home = 0;     // the wall kept to: -1 left, 1 right
};

inline std::unique_ptr<Tactic> sewerBoss(GameplayScene& play, const Tilemap::MapObject& arena) {
    return std::make_unique<SewerBossTactic>(play, arena);
}

// His moves, each with the record members that shape its hits. What he throws outlasts the move
// that threw it: a hit where one of his saw blades or stars touches the hero is laid to it.
inline std::function<std::string()> sewerBossMoves(const GameplayScene& play) {
    constexpr const char* fall = "SewerBossTuning::fall.speedX, fall.gravity, fall.brake, "
                                 "fall.maxSpeed, fall.longest";
    // On his wall his body is within a jump's reach from the low perch.
    constexpr const char* volley = "SewerBossTuning::volley.attackTime, volley.speeds, "
                                   "volley.speedY, volley.gravity, perch.low";
    constexpr const char* slide = "SewerBossTuning::slide.waitTime, slide.rate, perch.low, "
                                  "perch.mid, perch.top, perch.midFrom, perch.topFrom";
    constexpr const char* comeBack = "SewerBossTuning::knockdown.vanishTime, "
                                     "knockdown.reappearTime, knockdown.rightBelow, "
                                     "knockdown.leftBelow, standWallGap";
    auto byMove = movesOf<SewerBoss>(
        play, {{"walk", "SewerBossTuning::walk.speed, walk.acceleration, walk.wallJumpFrom, "
                        "strike.reach, strike.height"},
               {"attack", "SewerBossTuning::strike.reach, strike.height, strike.time"},
               {"jumpToWall", "SewerBossTuning::walk.wallJumpFrom, perch.low"},
               {"wallAttack", volley},
               {"wallThrow", "SewerBossTuning::volley.speeds, volley.speedY, volley.gravity, "
                             "volley.throwTime, slide.drawFrom, slide.heroDistance, perch.low"},
               {"wallSlide", slide},
               {"startSpin", "SewerBossTuning::spin.startTime, volley.throwTime"},
               {"spin", "SewerBossTuning::spin.speed, spin.wallGap"},
               {"endSpin", "SewerBossTuning::spin.wallGap"},
               {"knockdown", fall},
               {"vanish", comeBack},
               {"reappear", comeBack},
               {"deathFall", fall},
               {"laughStart", "SewerBossTuning::death.laughTime, death.laughRise"},
               {"rain", "SewerBossTuning::rain.time, rain.riseTime, rain.rise, rain.dropsUntil, "
                        "rain.dropStep, rain.starsPerDrop, rain.gravity"}});
    return [&play, byMove = std::move(byMove)]() -> std::string {
        const Player* hero = play.player;
        if (!hero)
            return byMove();
        // Within its hurting reach (and a step's travel) of the box it hurts him through: his
        // frame's body box, or his collision box in a frame without one.
        const float* r = hero->hitRect;
        const bool framed = r[0] != 0.0f || r[1] != 0.0f || r[2] != 0.0f || r[3] != 0.0f;
        const Player::Box& b = hero->bodyBox;
        const float left = hero->x + (framed ? r[0] : b.left);
        const float top = hero->y + (framed ? r[1] : b.top);
        const float right = hero->x + (framed ? r[2] : b.right);
        const float bottom = hero->y + (framed ? r[3] : b.bottom);
        const auto touches = [&](float x, float y, float reach) {
            return x > left - reach && x < right + reach && y > top - reach && y < bottom + reach;
        };
        // (A star that struck him may be on its way out of the scene already.)
        for (const auto& entity : play.entities) {
            if (const auto* blade = dynamic_cast<const SawBlade*>(entity.get());
                blade && touches(blade->x, blade->y, 14.0f))
                return "saw blade (SewerBossTuning::knockdown.blades: rollSpeed, throwSpeedY, "
                       "throwGravity, airBrake, bounce, settleSpeed, maxFallSpeed)";
            if (const auto* star = dynamic_cast<const Shuriken*>(entity.get());
                star && star->sprite && touches(star->sprite->x, star->sprite->y, 10.0f))
                return star->collides ? "rain star (SewerBossTuning::rain.gravity, "
                                        "rain.starsPerDrop, rain.dropStep)"
                                      : "volley star (SewerBossTuning::volley.speeds, "
                                        "volley.speedY, volley.gravity)";
        }
        return byMove();
    };
}

} // namespace pilot
