// The pilot's rules for the rooftop's two fights. Each reads what a player sees of its boss (the
// animation it plays, where it is and how it moves from step to step) and what watching the fight
// teaches of its timings, and plays the openings that fight gives; the rest is left to the
// general rules of the pilot.
#pragma once

#include "bosses/hover_boss.h"
#include "bosses/roof_midboss.h"
#include "tests/playthrough/pilot.h"
#include "tests/playthrough/tactics_common.h"
#include "world/projectile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace tactics {

// The fan boss over a floor with three fire pits. Only his back is safe from the zoom that follows
// every blow in the fan phase, so the pilot keeps to the wall-side strip beyond a landing spot:
// from there it shoots him while he hovers over the far half (the blow throws him toward the
// pilot), bats him while he kneels and rises, and steps back to the wall before he zooms off.
// Without the fan he stands on the floor: the pilot bats him between his shots.
class HoverBossTactic : public pilot::Tactic {
public:
    HoverBossTactic(GameplayScene& scene, const Tilemap::MapObject& arena)
        : play(scene), tuning(pilot::tuningOf<HoverBoss>(scene)),
          arenaLeft(static_cast<float>(arena.x)),
          arenaRight(static_cast<float>(arena.x + arena.width)), landingGap(tuning.sideGap),
          risingSeconds(tuning.blow.riseTime),
          awaySeconds(risingSeconds + tuning.zoom.time + tuning.rain.time + tuning.descend.time),
          leaveSeconds(risingSeconds + kZoomGrace -
                       walkSeconds(scene.player->tuning(), landingGap - kSpotGap - kWallGap)) {}

    std::optional<std::uint64_t> first(pilot::Pilot& p) override {
        ++frame;
        watch(p);
        constexpr int side = -1; // the wall the pilot keeps to: the left one
        const float wallSide = side < 0 ? arenaLeft + kWallGap : arenaRight - kWallGap;
        if (!flying && !fanless) {
            p.hunt = true; // before his fight: he stands and rises
            return std::nullopt;
        }
        if (!him) {
            // Zoomed off the screen: he comes back over the floor.
            p.hunt = false;
            p.goalX = wallSide;
            return std::nullopt;
        }
        if (fanless)
            return fanlessRules(p);
        const Player& hero = p.hero();
        const float landing = side < 0 ? arenaLeft + landingGap : arenaRight - landingGap;
        p.hunt = false;
        const int face = hero.facing == Facing::Left ? -1 : 1;
        const bool blown = shows("/Blow");
        const bool kneeling = shows("/Kneel") && !shows("/KneelToStand");
        const double up = since(rose);
        const bool rising = rose > 0 && up < risingSeconds;
        if (kneeling || rising || (blown && leapTo == landing)) {
            p.rule("bat him at his landing spot, back to the wall before he zooms "
                   "(HoverBossTuning::sideGap, blow.riseTime; PlayerTuning::walk.speed, "
                   "walk.acceleration)");
            // Beside the landing spot, facing it, bat in hand; back to the wall before the zoom,
            // leaving as late as the hero's walk back allows.
            const float spot = landing + static_cast<float>(side) * kSpotGap;
            const bool late = rising && up > leaveSeconds;
            if (late)
                return walk(p, wallSide);
            if (blown)
                return walk(p, spot);
            return strikeFrom(p, spot, -side, false);
        }
        p.goalX = wallSide;
        p.rule("shoot him from the wall while he hovers (HoverBossTuning::blow.riseTime, "
               "zoom.time, rain.time, descend.time; PlayerTuning::jump.velocity, baseGravity, "
               "gun.bulletSpeed)");
        if (p.jumping()) {
            // The shot leaves at the top of the jump.
            if (shotPlanned && hero.velocityY > -25.0f) {
                shotPlanned = false;
                return pilot::Pilot::bit(InputAction::Jump) | pilot::Pilot::bit(InputAction::Shoot);
            }
            return std::nullopt;
        }
        shotPlanned = false;
        const bool hovering = !blown && !kneeling && (rose == 0 || up > awaySeconds);
        if (hovering && play.ammo > 0 && hero.gunCooldown <= 0.0 && p.onGround(hero) &&
            std::fabs(hero.x - wallSide) < 12.0f) {
            // A shot from the top of a jump when he will be over the far half at the gun's
            // height then: the jump's rise and the gun above his feet, to the whole px; the shot
            // leaves on the jump's last whole step up.
            const PlayerTuning& legs = hero.tuning();
            const float rise = legs.jump.velocity * legs.jump.velocity / (2.0f * legs.baseGravity);
            const float line = hero.y - std::round(rise + kGunHeight);
            const float toTop = std::floor(-legs.jump.velocity / legs.baseGravity * 60.0f);
            for (const pilot::Seen& t : p.view.targets) {
                if (t.ownerId != him->ownerId || t.blinking)
                    continue;
                const float k = toTop + std::fabs(t.centreX() - hero.x) / pilot::bulletStep(hero);
                const float ahead = t.centreX() + t.vx * k;
                const bool far = static_cast<float>(side) * (ahead - centre()) < -24.0f;
                if (far && t.top + t.vy * k < line - 4.0f && t.bottom + t.vy * k > line + 4.0f) {
                    if (face != -side)
                        return pilot::Pilot::bit(side < 0 ? InputAction::Right : InputAction::Left);
                    shotPlanned = true;
                    return p.startJump(0);
                }
            }
        }
        return std::nullopt;
    }

private:
    // The hero's gun stands this high above his feet in his shot from the air (his picture's).
    static constexpr float kGunHeight = 25.0f;
    // He bats the kneeling boss kSpotGap short of the landing spot, and waits for the zoom
    // kWallGap from the wall.
    static constexpr float kSpotGap = 26.0f;
    static constexpr float kWallGap = 12.0f;
    // What watching the fight teaches: the zoom comes by the strip at the wall this long after
    // he has risen.
    static constexpr double kZoomGrace = 0.265;

    // The seconds the hero's walk takes over a distance from a stand, gathering speed at his
    // acceleration up to his walk.
    static double walkSeconds(const PlayerTuning& legs, float distance) {
        const double speed = legs.walk.speed;
        const double gather = speed / legs.walk.acceleration;
        const double gathered = 0.5 * speed * gather;
        if (distance <= gathered)
            return std::sqrt(2.0 * distance / legs.walk.acceleration);
        return gather + (distance - gathered) / speed;
    }

    float centre() const { return 0.5f * (arenaLeft + arenaRight); }
    bool shows(const char* part) const { return him && him->shows(part); }
    double since(int step) const { return static_cast<double>(frame - step) / 60.0; }

    // His round as it shows: the animation he plays (each start of one counts), where he leaps
    // from.
    void watch(const pilot::Pilot& p) {
        him = nullptr;
        for (const pilot::Shown& s : p.view.sprites)
            if (s.owner && (s.shows("HoverBoss/Left/") || s.shows("HoverBoss/Right/")))
                him = &s;
        if (!him)
            return;
        std::string now = him->sprite->name;
        now = now.substr(now.find('/', 10)); // the side left out: a turn starts nothing new
        if (now == playing)
            return;
        playing = now;
        // A leap (the blow's, the broken fan's, or his own) ends by the far wall.
        if (shows("/Blow") || shows("/FanlessHurt") || shows("/FanlessJumpUp"))
            leapTo = him->x > centre() ? arenaLeft + landingGap : arenaRight - landingGap;
        if (shows("/KneelToStand"))
            rose = frame;
        if (shows("/HoverToZoom"))
            flying = true; // risen off the floor: the fight is on
        if (shows("/Fanless") || shows("/Shot"))
            fanless = true;
        if (shows("Ready"))
            readied = frame;
        if (shows("Fire"))
            fired = frame;
    }

    // Without his fan the boss stands on the floor beside a fire pit, turned toward the arena's
    // middle; he fires along his facing, or makes the floor burst around him when the hero shares
    // his half, and jumps across after his shot when the hero is still on his half then. On the
    // left the pilot bats him from behind; on the right from the front, crouched under his shots.
    // It leaves ahead of the bursts, and from the right half lures him back across only when he
    // aims upward.
    std::optional<std::uint64_t> fanlessRules(pilot::Pilot& p) {
        using pilot::Pilot;
        p.rule("fanless: bat him between his shots (HoverBossTuning::shots.recoverTime, "
               "sideGap; PlayerTuning::walk.speed)");
        const Player& hero = p.hero();
        const bool airborne = shows("/FanlessJumpUp") || shows("/FanlessJumpApex") ||
                              shows("/FanlessHurt") || shows("/FanlessCrouch");
        const float bx = airborne ? leapTo : him->x;
        const bool left = bx < centre();
        const float leftMiddle = arenaLeft + 160.0f; // the floor between the first two pits
        const float rightNear = arenaLeft + 230.0f;  // the right half's floor nearest it
        p.hunt = false;
        const auto walkTo = [&](float x, bool crouch) { return walk(p, x, crouch); };
        const auto strikeAt = [&](float x, int dir, bool crouch) {
            return strikeFrom(p, x, dir, crouch);
        };
        const bool overhead =
            airborne && (std::fabs(him->x - hero.x) < 48.0f || std::fabs(leapTo - hero.x) < 40.0f);
        // Away from the spots his shots cannot reach, a shot on its way is the general rules' to
        // dodge.
        const bool sheltered = left ? hero.x < bx - 8.0f : std::fabs(hero.x - (bx - 22.0f)) < 4.0f;
        if (!sheltered && !p.jumping())
            if (const pilot::Seen* shot = p.incoming(hero, 0.0f);
                shot && shot->ownerId != him->ownerId)
                return std::nullopt;
        if (overhead && p.onGround(hero))
            return std::fabs(hero.velocityX) < 15.0f ? Pilot::bit(InputAction::Down) : 0;
        // Readying a shot he holds still; after it leaves he stands a moment, then chooses.
        const bool readyUp = shows("/ShotUpReady");
        const bool readyMid = shows("/ShotMidReady");
        const bool recovering = fired > 0 && !shows("Ready") &&
                                since(fired) < tuning.shots.recoverTime &&
                                !shows("/FanlessKneel") && !airborne;
        if (left) {
            if (hero.x < bx - 8.0f) {
                // Behind him: out of the bursts' reach while they come, else at his back.
                if (shows("/ShotDownReady") || (recovering && since(fired) < 0.5))
                    return walkTo(arenaLeft + 20.0f, false);
                return strikeAt(bx - 36.0f, 1, false);
            }
            // In front of him: wait crouched at the near edge of the right half; when he readies
            // an upward shot, over the pit onto his half before it flies, so that he jumps
            // across.
            if ((readyUp && since(readied) < 0.4) ||
                (hero.x < centre() && (readyUp || recovering || shows("/FanlessKneel"))))
                return walkTo(leftMiddle, true);
            return walkTo(rightNear, true);
        }
        // He is on the right: at his front, crouched under his shots; away from the bursts over
        // the middle pit, and crouched there while a shot crosses it.
        if (shows("/ShotDownReady"))
            return walkTo(leftMiddle, true);
        const bool shotComing =
            ((readyMid || readyUp) && since(readied) > 0.5) || (recovering && since(fired) < 0.5);
        const bool nearSpot = std::fabs(hero.x - (bx - 22.0f)) < 8.0f;
        if (!airborne && (hero.x < centre() || nearSpot) && shotComing && p.onGround(hero) &&
            !p.jumping())
            return std::fabs(hero.velocityX) < 15.0f ? Pilot::bit(InputAction::Down) : 0;
        return strikeAt(bx - 22.0f, 1, true);
    }

    GameplayScene& play;
    const HoverBossTuning tuning;
    float arenaLeft, arenaRight;
    // What a player learns of him: every leap of his ends sideGap from the wall he leaps to;
    // once up from his knees he rises, zooms off, rains beams and comes down before he hovers
    // again.
    const float landingGap;
    const double risingSeconds;
    const double awaySeconds;
    // When, into his rise, the hero leaves the landing spot for the wall.
    const double leaveSeconds;
    int frame = 0;
    const pilot::Shown* him = nullptr;
    std::string playing; // his animation, without its side
    float leapTo = 0.0f; // where his current or last leap ends
    int rose = 0;        // the step he began to stand up from his knees
    int readied = 0;     // the step he began to ready his last shot
    int fired = 0;       // the step his last shot left
    bool flying = false; // risen on his fan
    bool fanless = false;
    bool shotPlanned = false;
};

inline std::unique_ptr<pilot::Tactic> hoverBoss(GameplayScene& play,
                                                const Tilemap::MapObject& arena) {
    return std::make_unique<HoverBossTactic>(play, arena);
}

// What of his is on the hero, when one of his balls, bursts or beams is: the move that threw it
// with the members that shape it, whatever he does by then (his balls fly on through the moves
// after the one that threw them). Empty when none is.
inline std::string hoverBossShotOnHero(const GameplayScene& play, const HoverBoss& boss) {
    const Player* hero = play.player;
    if (!hero)
        return {};
    const HoverBossTuning& t = boss.tuning();
    const float hx = hero->x;
    const float hy = hero->y - 16.0f; // his middle
    std::string what;
    float nearest = 24.0f;
    const auto consider = [&](float d, const char* shot) {
        if (d < nearest) {
            nearest = d;
            what = shot;
        }
    };
    for (const auto& entity : play.entities) {
        if (const auto* ball = dynamic_cast<const Bullet*>(entity.get())) {
            if (!ball->sprite)
                continue;
            // The spray's and the up shot's balls fall, each to its own cap; the level shot's fly
            // straight.
            const char* shot =
                ball->gravity == 0.0f
                    ? "shotMid ball (HoverBossTuning::shots.midSpeed, shots.midSpread)"
                : ball->maxFallSpeed == t.spray.maxFall
                    ? "spray ball (HoverBossTuning::spray.speed, spray.firstAngle, "
                      "spray.angleStep, spray.muzzleRise, spray.maxFall, ballGravity)"
                    : "shotUp ball (HoverBossTuning::shots.upSpeeds, shots.upAngle, "
                      "shots.upMaxFall, ballGravity)";
            consider(std::hypot(ball->sprite->x - hx, ball->sprite->y - hy), shot);
        } else if (const auto* burst = dynamic_cast<const Burst*>(entity.get())) {
            if (burst->fired)
                consider(std::hypot(burst->x + 8.0f - hx, burst->y - 8.0f - hy),
                         "shotDown burst (HoverBossTuning::shots.bursts, shots.burstInset, "
                         "shots.burstStep, shots.burstDelay)");
        } else if (const auto* beam = dynamic_cast<const ZapBeam*>(entity.get())) {
            // A pillar from the floor up: only its distance across counts.
            if (beam->currentState == &beam->blasting)
                consider(std::fabs(beam->x - hx),
                         beam->lockTime == t.wall.lockTime
                             ? "wall beam (HoverBossTuning::wall.inset, wall.spacing, wall.step, "
                               "wall.lockTime, wall.blastTime)"
                             : "rain beam (HoverBossTuning::rain.spotInset, rain.spotStep, "
                               "rain.lockTime, rain.blastTime)");
        }
    }
    return what;
}

// His attacking moves and the members that shape them, for a lost fight's line; a hit while one
// of his shots is on the hero is laid to that shot.
inline std::function<std::string()> hoverBossMoves(const GameplayScene& play) {
    auto byMove = pilot::movesOf<HoverBoss>(
        play, {{"hover", "HoverBossTuning::hover.swing, hover.turnSpeed, hover.depth, hover.sink, "
                         "spray.shots, spray.firstAngle, spray.angleStep, spray.speed, "
                         "spray.interval, ballGravity"},
               {"blown", "HoverBossTuning::blow.jumpRise, blow.jumpTime, sideGap"},
               {"zoom", "HoverBossTuning::zoom.start, zoom.distance, zoom.easeTime, zoom.time"},
               {"beamRain", "HoverBossTuning::rain.beams, rain.spotInset, rain.spotStep, "
                            "rain.lockTime, rain.blastTime"},
               {"descend", "HoverBossTuning::descend.depth, descend.easeTime, rain.blastTime"},
               {"fanBreak", "HoverBossTuning::blow.jumpRise, blow.jumpTime, fanBreak.time"},
               {"shotUp", "HoverBossTuning::shots.upSpeeds, shots.upAngle, shots.readyTime"},
               {"shotMid", "HoverBossTuning::shots.midSpeed, shots.midSpread, shots.readyTime"},
               {"shotDown", "HoverBossTuning::shots.bursts, shots.burstInset, shots.burstStep, "
                            "shots.burstDelay"},
               {"shotRecover", "HoverBossTuning::shots.recoverTime, wall.beams, wall.inset, "
                               "wall.spacing, wall.step"},
               {"fanlessChoose", "HoverBossTuning::fanless.chooseTime, wall.beams, wall.inset, "
                                 "wall.spacing, wall.step"},
               {"fanlessJump", "HoverBossTuning::sideJump.rise, sideJump.time, sideGap"},
               {"deathFall", "HoverBossTuning::death.gap, death.rise, death.time"}});
    return [&play, byMove = std::move(byMove)]() -> std::string {
        for (const auto& entity : play.entities)
            if (const auto* boss = dynamic_cast<const HoverBoss*>(entity.get())) {
                const std::string shot = hoverBossShotOnHero(play, *boss);
                return shot.empty() ? byMove() : shot;
            }
        return byMove();
    };
}

// The crane: its blade on the swinging chain is the general rules' to chase. Once the blade is
// broken the chain falls apart link by link, and the bare carriage runs high on its rail, within
// the bat's reach only from the top of a jump off the left tower's upper ledge; the pilot waits
// there and jumps when the carriage stands, or slides slowly, at the bat's length from it,
// swinging at the top of the jump. Where it stands still it readies a fan of bullets.
class RoofMidbossTactic : public pilot::Tactic {
public:
    RoofMidbossTactic(GameplayScene& scene, const Tilemap::MapObject& arena)
        : play(scene), tuning(pilot::tuningOf<RoofMidboss>(scene)),
          arenaLeft(static_cast<float>(arena.x)),
          arenaRight(static_cast<float>(arena.x + arena.width)),
          arenaBottom(static_cast<float>(arena.y + arena.height)) {}

    std::optional<std::uint64_t> first(pilot::Pilot& p) override {
        using pilot::Pilot;
        ++frame;
        const pilot::Shown* carriage = p.view.showing("CraneBoss/Carriage");
        const bool blade = p.view.showing("CraneBoss/Sawblade") != nullptr;
        const bool links = p.view.showing("CraneBoss/Orb") != nullptr;
        // While the carriage still shows its blade it is the general rules' to chase.
        if (!carriage || blade) {
            p.rule("chase the blade (the pilot's own rules)");
            p.hunt = true;
            p.shoot = false; // the bullets are for the carriage
            return std::nullopt;
        }
        const bool collapsing = links;
        // It stands when it readies its fan.
        const bool still = !carriage->firstSight && std::fabs(carriage->vx) < 0.01f;
        if (!still || collapsing)
            stillSince = frame;
        // Its flash after a blow: no blow lands in its first moments.
        const bool flashing = carriage->sprite->flashTimer > 0.0;
        if (!flashing)
            flashSince = frame;
        const Player& hero = p.hero();
        p.hunt = false;
        const float ledgeLeft = arenaLeft + 38.0f; // where the hero stands on the upper ledge
        const float ledgeRight = arenaLeft + 78.0f;
        const float ledgeTop = arenaBottom - 16.0f;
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
        if (!p.onGround(hero) || collapsing)
            return 0;
        // Where the carriage will be at the top of a jump, braking as it goes (each step its
        // brake takes its share of the speed).
        const int toTop =
            static_cast<int>(std::lround(-hero.jumpVelocity / hero.baseGravity * 60.0f)) + 1;
        float drift = 0.0f;
        float speed = carriage->vx;
        for (int i = 0; i < toTop; ++i) {
            speed -= speed * pilot::kDt * tuning.brake.rate;
            drift += speed;
        }
        const float cx = carriage->x + drift;
        const bool shielded = flashing && frame - flashSince < 6;
        p.rule("jump at the carriage from the ledge (RoofMidbossTuning::brake.rate)");
        // Out from under it before its fan of bullets leaves.
        if (still && frame - stillSince > 9 && std::fabs(carriage->x - hero.x) < 80.0f) {
            p.rule("out from under the standing carriage before its fan (RoofMidbossTuning::"
                   "fan.time, fan.shots)");
            const float away = carriage->x + 110.0f < arenaRight - 16.0f ? carriage->x + 110.0f
                                                                         : carriage->x - 110.0f;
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
    }

private:
    GameplayScene& play;
    const RoofMidbossTuning tuning;
    float arenaLeft, arenaRight, arenaBottom;
    int frame = 0;
    int action = 0;
    int stillSince = 0;
    int flashSince = 0;
};

inline std::unique_ptr<pilot::Tactic> roofMidboss(GameplayScene& play,
                                                  const Tilemap::MapObject& arena) {
    return std::make_unique<RoofMidbossTactic>(play, arena);
}

// The crane's attacking moves and the members that shape them, for a lost fight's line.
inline std::function<std::string()> roofMidbossMoves(const GameplayScene& play) {
    return pilot::movesOf<RoofMidboss>(
        play, {{"swing", "RoofMidbossTuning::swing.amplitude, swing.rate, swing.ripple, "
                         "swing.rippleRate, swing.pull, lower.chainSpacing"},
               {"collapse", "RoofMidbossTuning::collapse.linkTime, brake.fromSpeed"},
               {"brake", "RoofMidbossTuning::brake.rate, brake.stopSpeed, fan.shots, "
                         "fan.firstAngle, fan.angleStep, fan.speed, fan.gravity"},
               {"fire", "RoofMidbossTuning::fan.time, fan.shots, fan.firstAngle, fan.angleStep, "
                        "fan.jitter, fan.speed, fan.speedSpread, fan.gravity, fan.push"}});
}

} // namespace tactics
