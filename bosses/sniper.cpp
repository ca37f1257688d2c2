/*
 * Runs a boss duel in two phases and a staged defeat, and flies two kinds of bullet she fires. In
 * the first phase decide picks between hops, kneeling volleys and a swoop at the hero; hurt()
 * breaks it off at a set number of hit points, after which big shots and a beam alternate until
 * the last hit leads to defeated. Travel is split between states: one callback starts a jump with
 * jumpTo() or longJumpTo(), and the state that follows calls stepJump() on each update until it
 * returns true. Facing is shared by the moves and picks animations, muzzle side and some of the
 * perches.
 */
#include "bosses/sniper.h"

#include "bosses/boss_kit.h"
#include "engine/angle.h"
#include "engine/easing.h"
#include "engine/sound.h"
#include "game/run_state.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {
const SniperFactory sniperFactory;
EntityFactoryRegistration sniperRegistration("Sniper", sniperFactory);

constexpr float Pi = std::numbers::pi_v<float>;
constexpr std::size_t StageIndex = 5; // the sixth stage

float unit(std::uint32_t& seed) {
    return static_cast<float>(bosskit::nextUnit(seed));
}

} // namespace

std::unique_ptr<Entity> SniperFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<Sniper>(object);
}

// ---------------------------------------------------------------------------------------------
// Sniper

Sniper::Sniper(const Tilemap::MapObject& object, const SniperTuning& record)
    : Actor(object), bosskit::Arena(object), hitPoints(record.maxHitPoints), tuning_(record) {
    // The jump goals are worked out once, from the arena and the record: two perches at ceiling
    // height, perchOut beyond either side, and points on the centre line at the ceiling and
    // sight.depth below it.
    leftPerch = {arenaLeft - record.perchOut, arenaTop};
    topCentre = {centreX(), arenaTop};
    rightPerch = {arenaRight + record.perchOut, arenaTop};
    sightPoint = {centreX(), arenaTop + record.sight.depth};
    spawnX = arenaRight - record.wake.waitInset;
    spawnY = arenaBottom;
    hittable = false;
    deactivateOffscreen = false;
    randomSeed = Seed;

    // The moves by name, for the diagnosis of a lost fight.
    for (const auto& [state, name] :
         {std::pair<State*, const char*>{&firstLeap, "first leap"},
          std::pair<State*, const char*>{&hopToCentre, "hop to the top"},
          std::pair<State*, const char*>{&hopToPerch, "hop to a perch"},
          std::pair<State*, const char*>{&volley, "volley"},
          std::pair<State*, const char*>{&swoop, "swoop"},
          std::pair<State*, const char*>{&strike, "strike"},
          std::pair<State*, const char*>{&strikeRecover, "reload"},
          std::pair<State*, const char*>{&returnLeap, "leap back"},
          std::pair<State*, const char*>{&phaseLeap, "leap back"},
          std::pair<State*, const char*>{&bigShots, "big shots"},
          std::pair<State*, const char*>{&sightLeap, "sight leap"},
          std::pair<State*, const char*>{&sightPause, "sight"},
          std::pair<State*, const char*>{&fingerGun, "finger gun"},
          std::pair<State*, const char*>{&blast, "beam"},
          std::pair<State*, const char*>{&streams, "streams"},
          std::pair<State*, const char*>{&floorBlastState, "floor blast"}})
        state->name = name;
    buildFirstPhase();
    buildSecondPhase();
    buildDefeat();
}

void Sniper::buildFirstPhase() {
    waiting.onEnter = [this] { playAnimation("Idle"); };
    waiting.update = [this](double) -> State* {
        if (heroInside(*this, arenaLeft + tuning().wake.wakeInset))
            return &taunting;
        return &waiting;
    };

    taunting.onEnter = [this] {
        bosskit::startFight(*this);
        playAnimation("Taunt");
    };
    bosskit::hold(*this, taunting, tuning().wake.tauntTime, firstLeapWindup, [this] {
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
        hittable = true;
    });

    firstLeapWindup.onEnter = [this] { playAnimation("Jump"); };
    // She leaps to the perch away from the hero's half. The jump is started here, in the windup's
    // closing action, because firstLeap has no onEnter and steps it from its first update.
    bosskit::hold(*this, firstLeapWindup, tuning().firstLeap.windupTime, firstLeap, [this] {
        jumpTo(centreX() > heroX() ? rightPerch : leftPerch, arenaTop - tuning().hopRise,
               tuning().firstLeap.flight);
    });

    firstLeap.update = [this](double dt) -> State* {
        if (!stepJump(dt))
            return &firstLeap;
        playAnimation("JumpLand");
        return &perchSettle;
    };

    perchSettle.onEnter = [this] {
        hops = 0;
        afterVolley = false;
        decisions = 0;
    };
    perchSettle.update = [this](double) -> State* {
        return stateTime > tuning().perch.settleTime ? &decide : &perchSettle;
    };

    decide.update = [this](double) -> State* {
        decisions += 1;
        // Counted before the test, so with decisionsPerSwoop at 3, say, three hops or volleys pass
        // and the fourth decision is the swoop.
        if (decisions > tuning().perch.decisionsPerSwoop)
            return &swoopWindup;
        // hopWindup clears afterVolley, so a volley forces one hop (if hopsAfterVolley is above 0)
        // and the draw decides again after it. Neither the swoop nor the forced hop spends a draw.
        if (afterVolley && hops < tuning().perch.hopsAfterVolley)
            return &hopWindup;
        return bosskit::nextRandom(randomSeed) < 0x80000000u ? &kneelAim : &hopWindup;
    };

    hopWindup.onEnter = [this] {
        playAnimation("Jump");
        afterVolley = false;
        hops += 1;
    };
    bosskit::hold(*this, hopWindup, tuning().hop.windupTime, hopToCentre,
                  [this] { jumpTo(topCentre, arenaTop - tuning().hopRise, tuning().hop.flight); });

    hopToCentre.update = [this](double dt) -> State* {
        if (!stepJump(dt))
            return &hopToCentre;
        // The second leg begins at once, toward the side she faces. Facing flips only when that
        // leg ends, so hops alternate: facing left she lands on the left perch, turns right and
        // next goes to the right one.
        jumpTo(facing == Facing::Left ? leftPerch : rightPerch, arenaTop - tuning().leapRise,
               tuning().hop.flight);
        landingFan();
        return &hopToPerch;
    };

    hopToPerch.update = [this](double dt) -> State* {
        if (!stepJump(dt))
            return &hopToPerch;
        facing = facing == Facing::Left ? Facing::Right : Facing::Left;
        playAnimation("JumpLand");
        return &decide;
    };

    kneelAim.onEnter = [this] {
        playAnimation("Kneel");
        shotsLeft = tuning().shotsPerRound;
        hops = 0;
        afterVolley = true;
    };
    kneelAim.update = [this](double) -> State* {
        return stateTime > tuning().volley.aimTime ? &volley : &kneelAim;
    };

    volley.update = [this](double) -> State* {
        if (stateTime <= tuning().volley.time)
            return &volley;
        // The count from before the shot is tested, so each shot, the last included, gets a full
        // volley.time after it: with 3 shots the fourth expiry finds 0 and ends the round.
        const std::int32_t before = shotsLeft;
        shotsLeft -= 1;
        if (before <= 0) {
            playAnimation("Stand");
            return &decide;
        }
        fireVolley();
        // Restarts the interval by hand, since staying in the state does not reset stateTime.
        stateTime = 0.0;
        return &volley;
    };

    swoopWindup.onEnter = [this] { playAnimation("Jump"); };
    bosskit::hold(*this, swoopWindup, tuning().swoop.windupTime, swoop, [this] {
        // The middle of the 16-px column beside the hero's, on the arena's centre side; on the
        // floor tile's top near the walls, one tile lower in the middle of the arena.
        const float hx = heroX();
        // For a hero at 200 the column starts at 192: with the centre to the right she aims at
        // 216, the middle of 208 to 224, otherwise at 184, the middle of 176 to 192.
        const float column = std::floor(hx / 16.0f) * 16.0f;
        const float tx = centreX() > hx ? column + 24.0f : column - 8.0f;
        float ty = arenaBottom;
        if (tx > arenaLeft + 96.0f && tx < arenaRight - 96.0f)
            ty = arenaBottom + 16.0f;
        // y grows downwards, so the smaller of the two heights is the higher one and the apex
        // clears both ends by leapRise. The long form marks the jump as one that phaseBreak must
        // let finish.
        longJumpTo(tuning().swoop.flight, tx, ty, std::min(y, ty) - tuning().leapRise);
    });

    swoop.update = [this](double dt) -> State* {
        if (!stepJump(dt))
            return &swoop;
        facing = x > heroX() ? Facing::Left : Facing::Right;
        playAnimation("Attack");
        return &strike;
    };

    bosskit::hold(*this, strike, tuning().swoop.strikeTime, strikeRecover,
                  [this] { bosskit::playSound(*this, "swoosh6"); });

    // Closing actions start the next state's animation: the reload played here runs through
    // reloadPause, and the jump played there through returnWindup.
    bosskit::hold(*this, strikeRecover, tuning().swoop.recoverTime, reloadPause,
                  [this] { playAnimation("Reload"); });

    bosskit::hold(*this, reloadPause, tuning().swoop.reloadTime, returnWindup,
                  [this] { playAnimation("Jump"); });

    bosskit::hold(*this, returnWindup, tuning().swoop.returnWindupTime, returnLeap, [this] {
        jumpTo(x > centreX() ? rightPerch : leftPerch, std::min(y, arenaTop) - tuning().leapRise,
               tuning().perchLeapFlight);
    });

    returnLeap.update = [this](double dt) -> State* {
        if (!stepJump(dt))
            return &returnLeap;
        faceCentre();
        playAnimation("JumpLand");
        return &perchSettle;
    };
}

void Sniper::buildSecondPhase() {
    phaseBreak.update = [this](double dt) -> State* {
        // A hit can land during the swoop's long jump, which is stepped to its end here;
        // stepJump() clears longJump on landing. A short hop is dropped instead, and the next leap
        // starts from wherever she is.
        if (longJump) {
            stepJump(dt);
            return &phaseBreak;
        }
        return &phaseLeapWindup;
    };

    phaseLeapWindup.onEnter = [this] { playAnimation("Jump"); };
    bosskit::hold(*this, phaseLeapWindup, tuning().phaseBreak.windupTime, phaseLeap, [this] {
        jumpTo(x > heroX() ? rightPerch : leftPerch, std::min(y, arenaTop) - tuning().leapRise,
               tuning().perchLeapFlight);
    });

    // Two ways lead here, the phase break and the end of a beam, so this landing closes the second
    // phase's loop back to the big shots.
    phaseLeap.update = [this](double dt) -> State* {
        if (!stepJump(dt))
            return &phaseLeap;
        faceCentre();
        playAnimation("JumpLand");
        return &perchPause;
    };

    bosskit::hold(*this, perchPause, tuning().phaseBreak.pauseTime, bigShots,
                  [this] { playAnimation("Kneel"); });

    bigShots.onEnter = [this] { shotsLeft = tuning().shotsPerRound; };
    bigShots.update = [this](double) -> State* {
        const auto& m = tuning().bigShots;
        if (shotsLeft >= 1) {
            // Each shot resets stateTime, so the final wait is measured from the last shot: three
            // shots leave the state after three intervals plus m.time.
            if (stateTime > m.interval) {
                fireBigShot();
                shotsLeft -= 1;
                stateTime = 0.0;
            }
            return &bigShots;
        }
        return stateTime > m.time ? &sightLeapWindup : &bigShots;
    };

    sightLeapWindup.onEnter = [this] { playAnimation("Jump"); };
    bosskit::hold(*this, sightLeapWindup, tuning().sight.leapWindupTime, sightLeap, [this] {
        jumpTo(sightPoint, std::min(y, sightPoint.y) - tuning().leapRise,
               tuning().sight.leapFlight);
    });

    sightLeap.update = [this](double dt) -> State* {
        if (!stepJump(dt))
            return &sightLeap;
        playAnimation("JumpLand");
        return &sightPause;
    };

    sightPause.update = [this](double) -> State* {
        return stateTime > tuning().sight.pauseTime ? &fingerGun : &sightPause;
    };

    fingerGun.onEnter = [this] { showSight(); };
    // The loop starts as the beam does and not with the sight; blast.onExit stops it.
    bosskit::hold(*this, fingerGun, tuning().sight.fingerGunTime, blast, [this] {
        if (blastLoop)
            blastLoop->play(true);
    });

    blast.onEnter = [this] {
        playAnimation("FingerGunEnd");
        playSight("BlastStart");
        if (Stage* play = bosskit::stage(*this))
            play->setCameraShake({3.0, 3.0, 20.0, 2.0});
    };
    blast.update = [this](double) -> State* { return blastStep(); };
    // However the beam is left (also by the defeating hit), its loop and shake end with it.
    blast.onExit = [this] {
        bosskit::stopInstance(blastLoop.get());
        bosskit::playSound(*this, "artemis-blast-end");
        bosskit::setLayerVisible(*this, "SniperBG", true);
        if (Stage* play = bosskit::stage(*this))
            play->setCameraShake({});
    };
}

void Sniper::buildDefeat() {
    defeated.onEnter = [this] {
        // The last hit can come while the sight or beam is showing, and blastStep(), which
        // otherwise ends it, no longer runs.
        for (Sprite* sight : sightSprites)
            bosskit::clearSprite(sight);
        if (sprite)
            sprite->depth = 110;
        playAnimation("Jump");
    };
    defeated.update = [this](double) -> State* {
        return stateTime > tuning().defeat.time ? &finalLeap : &defeated;
    };

    finalLeap.onEnter = [this] {
        const float tx = facing == Facing::Left ? centreX() + 16.0f : centreX() - 16.0f;
        // She lands 16 px past the centre on the side behind her. With arenaTop at 0 and y at 200
        // the apex is 48, above the landing at 64; from y at 30 it is -2, above the take-off.
        const float ty = arenaTop + 64.0f;
        // The apex lies above where she takes off from, so the arc is always well formed.
        longJumpTo(tuning().defeat.leapFlight, tx, ty, std::min(arenaTop + 48.0f, y - 32.0f));
    };
    finalLeap.update = [this](double dt) -> State* {
        if (!stepJump(dt))
            return &finalLeap;
        playAnimation("Swing");
        return &finalPose;
    };

    finalPose.update = [this](double) -> State* {
        return stateTime > tuning().defeat.poseTime ? &streams : &finalPose;
    };

    streams.update = [this](double dt) -> State* { return streamStep(dt); };
    floorBlastState.update = [this](double dt) -> State* { return floorBlastStep(dt); };

    aftermath.update = [this](double) -> State* {
        return stateTime > tuning().death.aftermathTime ? &dying : &aftermath;
    };

    dying.onEnter = [this] {
        facing = facing == Facing::Left ? Facing::Right : Facing::Left;
        if (sprite)
            sprite->flashTimer = tuning().death.flashTime;
        bosskit::stopMusic(*this);
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f);
    };
    dying.update = [this](double) -> State* {
        return stateTime > tuning().death.time ? &dead : &dying;
    };

    bosskit::finale(*this, sprite, explosionLoop, StageIndex, dead, outro, [this] {
        if (scene) {
            scene->removeAll<Bullet>();
            scene->removeAll<BigBullet>();
        }
    });
}

Sniper::~Sniper() {
    blastLoop.reset();
    explosionLoop.reset();
}

void Sniper::init() {
    const auto atlas = bosskit::atlas();
    if (scene) {
        sprite = scene->addSprite(this, atlas, static_cast<Actor*>(this), "", 10);
        // Sprites given no actor are placed in the arena's own coordinates, whereas the boss's
        // sprite moves with her.
        blastSprite = scene->addSprite(this, atlas, static_cast<Actor*>(nullptr), "", 30);
        if (blastSprite) {
            blastSprite->x = centreX();
            blastSprite->y = arenaBottom + 16.0f;
        }
        for (int i = 0; i < SightCount; ++i) {
            Sprite* sight = scene->addSprite(this, atlas, static_cast<Actor*>(nullptr), "", 122);
            // A row 32 px apart whose first sprite is centred 208 px left of the middle. Height is
            // left to showSight(), and a sprite that could not be added stays null in the array,
            // hence the test in playSight().
            if (sight)
                sight->x = centreX() - 224.0f + 32.0f * static_cast<float>(i) + 16.0f;
            sightSprites[static_cast<std::size_t>(i)] = sight;
        }
    }
    facing = Facing::Left;
    blastLoop = bosskit::soundVoice(*this, "artemis-blast-loop");
    explosionLoop = bosskit::makeExplosionLoop(*this);

    smoke = bosskit::emitter(*this, "Particles/Smoke", 1);
    smoke.directionMode = ParticleEmitter::AsGiven;
    smoke.direction = -Pi / 2.0f;
    smoke.directionSpread = Pi / 3.0f;
    smoke.speed = 30.0f;
    smoke.speedSpread = 10.0f;
    smoke.delayStep = 0.1f;
    smoke.count = 3;
    smoke.particleDepth = 51;
    smoke.options |= 20u;

    shells = bosskit::emitter(*this, "Sniper/Shell", 1);
    shells.lifetime = 2.0f;
    shells.directionMode = ParticleEmitter::TurnedByAngle;
    shells.direction = 0.0f;
    shells.directionSpread = Pi / 16.0f;
    shells.speed = 140.0f;
    shells.speedSpread = 40.0f;
    shells.particleDepth = 8;
    shells.options |= 220u;
    shells.count = 1;

    floorBlast = bosskit::emitter(*this, "Particles/Explosions/Blue", 0);
    floorBlast.offsetX = -56.0f;
    floorBlast.offsetY = 0.0f;
    floorBlast.endX = 56.0f;
    floorBlast.endY = 0.0f;
    floorBlast.chance = 0.4f;
    floorBlast.directionMode = ParticleEmitter::AsGiven;
    floorBlast.direction = -Pi / 2.0f;
    floorBlast.directionSpread = 0.0f;
    floorBlast.speed = 140.0f;
    floorBlast.speedSpread = 20.0f;
    floorBlast.count = 1;
    floorBlast.particleDepth = 121;
    floorBlast.options |= 20u;

    // Cleared so that setState() finds no earlier state to leave. The sprite must exist by now,
    // since waiting plays its animation on entry and playAnimation() does nothing without one.
    currentState = nullptr;
    setState(&waiting);
}

void Sniper::onRemove() {
    bosskit::setLayerVisible(*this, "SniperBG", false);
}

HurtResult Sniper::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    if (!hittable || hitPoints < 1 || hurtTimer > 0.0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    // The result is dropped, but the draw moves randomSeed on, so each hit that counts changes the
    // choices that follow.
    bosskit::nextRandom(randomSeed);
    // Points fall one at a time, so equality is met on exactly one hit and the phase does not
    // break twice.
    if (hitPoints == tuning().phaseBreak.hitPoints)
        setState(&phaseBreak);
    if (bosskit::wound(*this, sprite, hitPoints))
        return HurtResult::Hurt;
    setState(&defeated);
    bosskit::shield(*this, tuning().defeat.shieldTime);
    return HurtResult::Killed;
}

void Sniper::playAnimation(const std::string& name) {
    if (sprite)
        sprite->play((facing == Facing::Left ? "Sniper/Left/" : "Sniper/Right/") + name, 0.0);
}

void Sniper::playSight(const std::string& name) {
    const std::string path = (facing == Facing::Left ? "Sniper/Left/" : "Sniper/Right/") + name;
    for (Sprite* sight : sightSprites)
        if (sight)
            sight->play(path, 0.0);
}

// Starts from her own position, which is the answer if no hero position is written; callers then
// compare her with herself.
float Sniper::heroX() const {
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hx;
}

float Sniper::heroY() const {
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hy;
}

void Sniper::faceCentre() {
    facing = centreX() > x ? Facing::Right : Facing::Left;
}

// --- Jumps.

void Sniper::jumpTo(Point target, float apex, double duration) {
    // The jump starts from where she is now, so callers may chain it in mid-air. The apex is a
    // height in the arena, not a rise, and smaller is higher.
    jump.start(*this, target.x, target.y, apex, duration);
    smoke.emit(x, y, 0.0f);
    playAnimation("JumpUp");
}

void Sniper::longJumpTo(double duration, float targetX, float targetY, float apex) {
    jumpTo({targetX, targetY}, apex, duration);
    // Stays set until stepJump() reports the landing, which is how phaseBreak knows that a swoop
    // is under way.
    longJump = true;
}

// Returns false in the air and true on the frame that lands, when the smoke is puffed and longJump
// cleared, so a caller must act on true at once.
bool Sniper::stepJump(double dt) {
    if (!jump.step(*this, dt, tuning().straightJumpApex, [this] { playAnimation("JumpApex"); }))
        return false;
    smoke.emit(x, y, 0.0f);
    longJump = false;
    return true;
}

// --- Attacks.

Sniper::Point Sniper::muzzle() const {
    return facing == Facing::Left ? Point{x - 25.0f, y - 22.0f} : Point{x + 25.0f, y - 22.0f};
}

void Sniper::ejectShell() {
    // Shells leave from behind her, up and backwards: facing left at minus 45 degrees, to the
    // right, and facing right at 225 degrees, to the left.
    if (facing == Facing::Left)
        shells.emit(x + 16.0f, y - 24.0f, -Pi / 4.0f);
    else
        shells.emit(x - 16.0f, y - 24.0f, 5.0f * Pi / 4.0f);
}

void Sniper::landingFan() {
    bosskit::playSound(*this, "splash01");
    const auto& m = tuning().fan;
    // A fan centred on straight up, each ball a step on and a share of the jitter either way.
    const float step = qel::radians(m.step);
    const float jitter = qel::radians(m.jitter);
    // With 5 balls 10 degrees apart the first would go at -110 and the last at -70 degrees, before
    // the jitter.
    const float from = -qel::radians(90.0f) - 0.5f * static_cast<float>(m.balls - 1) * step;
    for (int i = 0; i < m.balls; ++i) {
        // Both draws are made even without a scene, so the random sequence does not depend on
        // whether balls can be spawned. For the jitter a draw of 0.5 means no shift.
        const float r1 = unit(randomSeed);
        const float r2 = unit(randomSeed);
        const float speed = m.baseSpeed + m.extraSpeed * r1;
        const float direction = from + static_cast<float>(i) * step + r2 * jitter - 0.5f * jitter;
        if (scene)
            scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Blue), x, y, m.gravity,
                                 m.maxFall, direction, speed);
    }
}

void Sniper::fireVolley() {
    playAnimation("Fire");
    bosskit::playSound(*this, "artemis-gunshot");
    const auto& v = tuning().volley;
    const Point m = muzzle();
    // Aimed at 24 px above the hero's feet, wherever he is: facing moves only the muzzle and does
    // not limit the angle.
    const float aim = std::atan2((heroY() - 24.0f) - m.y, heroX() - m.x);
    // A fan centred on the aim.
    const float step = qel::radians(v.step);
    // An odd count sends the middle bullet straight at him; an even one straddles him, two bullets
    // going half a step to either side.
    const float from = aim - 0.5f * static_cast<float>(v.bullets - 1) * step;
    for (int i = 0; i < v.bullets; ++i)
        if (scene)
            scene->spawn<BlueBullet>(m.x, m.y, from + static_cast<float>(i) * step, v.speed,
                                     tuning());
    ejectShell();
}

void Sniper::fireBigShot() {
    ejectShell();
    const Point m = muzzle();
    // The point 16 px above his feet is also the one BigBullet measures its arming distance from.
    const float aim = std::atan2((heroY() - 16.0f) - m.y, heroX() - m.x);
    if (scene)
        scene->spawn<BigBullet>(m.x, m.y, aim, tuning().bigShots.speed, tuning());
    bosskit::playSound(*this, "artemis-gunshot");
    playAnimation("Fire");
}

void Sniper::showSight() {
    playAnimation("FingerGun");
    bosskit::playSound(*this, "artemis-blast-start");
    for (Sprite* sight : sightSprites)
        if (sight)
            sight->y = y;
    playSight("Sight");
    ParticleEmitter burst = bosskit::emitter(*this, "Particles/Explosions/Blue", 1);
    burst.radiusMin = 4.0f;
    burst.radiusMax = 16.0f;
    burst.directionMode = ParticleEmitter::TurnedByAngle;
    burst.direction = 0.0f;
    burst.directionSpread = Pi / 4.0f;
    burst.speed = 40.0f;
    burst.speedSpread = 20.0f;
    burst.delayStep = 2.0f;
    burst.count = 30;
    burst.particleDepth = 121;
    burst.options |= 20u;
    // The burst starts just outside the wall behind her and is turned the way she faces.
    if (facing == Facing::Left)
        burst.emit(arenaRight + 4.0f, y - 24.0f, Pi);
    else
        burst.emit(arenaLeft - 4.0f, y - 24.0f, 0.0f);
}

State* Sniper::blastStep() {
    ParticleEmitter beam = bosskit::emitter(*this, "Particles/Explosions/Blue", 0);
    beam.offsetX = -200.0f;
    beam.offsetY = -32.0f;
    beam.endX = 200.0f;
    beam.endY = -32.0f;
    beam.radiusMin = 8.0f;
    beam.radiusMax = 24.0f;
    beam.chance = 0.2f;
    beam.speed = 110.0f;
    beam.speedSpread = 40.0f;
    beam.count = 2;
    beam.particleDepth = 121;
    beam.options |= 20u;
    beam.emit(centreX(), y, facing == Facing::Left ? Pi : 0.0f);
    if (stateTime <= tuning().sight.blastTime)
        return &blast;
    playSight("BlastEnd");
    const float apex = std::min(y, arenaTop) - tuning().leapRise;
    // She leaves for the perch on the side she faces and rejoins phaseLeap, so pause, big shots
    // and beam repeat until she is beaten.
    jumpTo(facing == Facing::Right ? rightPerch : leftPerch, apex, tuning().perchLeapFlight);
    return &phaseLeap;
}

void Sniper::streamPair(float angle) {
    if (scene) {
        // The pair mirrors about the centre line: with angle 0 the bullets go straight out to the
        // sides, and a larger angle tilts both downwards.
        scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Giant), centreX() + 16.0f,
                             arenaTop - 13.5f, angle, tuning().streams.speed);
        scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Giant), centreX() - 16.0f,
                             arenaTop - 13.5f, Pi - angle, tuning().streams.speed);
    }
    bosskit::playSound(*this, "swoosh2");
}

State* Sniper::streamStep(double dt) {
    const auto& m = tuning().streams;
    streamTimer -= dt;
    if (streamTimer <= 0.0) {
        streamTimer = m.interval;
        // Held at 0 until sweepFrom and at 1 once sweepTime more has passed, so the streams stay
        // level, swing down and then stay down.
        const float p =
            std::clamp(static_cast<float>((stateTime - m.sweepFrom) / m.sweepTime), 0.0f, 1.0f);
        // The swing stops 2.8 degrees short of straight down, at about 87.2; halfway through the
        // sweep it stands at about 43.6.
        streamPair(static_cast<float>(qel::ease::inOutQuad(p)) * (Pi / 2.0f - Pi / 64.0f));
    }
    if (stateTime > m.floorBlastFrom)
        floorBlast.emit(centreX(), arenaBottom + 16.0f, 0.0f);
    if (stateTime <= m.time)
        return &streams;
    bosskit::playSound(*this, "artemis-blast-start");
    if (blastSprite)
        blastSprite->play("SplashBlast/Loop", 0.0);
    return &floorBlastState;
}

State* Sniper::floorBlastStep(double dt) {
    const auto& m = tuning().floorBlast;
    floorBlast.emit(centreX(), arenaBottom + 16.0f, 0.0f);
    // streamTimer is carried over from streams, so the pairs keep their rhythm across the change
    // of state.
    streamTimer -= dt;
    if (streamTimer <= 0.0) {
        // The streams' pairs go on, sweeping back up.
        streamTimer = tuning().streams.interval;
        const float p = std::clamp(static_cast<float>(stateTime / m.sweepTime), 0.0f, 1.0f);
        // The same curve reversed: from about 87.2 degrees, where a finished downward sweep stood,
        // back to 0.
        streamPair((1.0f - static_cast<float>(qel::ease::inOutQuad(p))) * (Pi / 2.0f - Pi / 64.0f));
    }
    if (stateTime <= m.time)
        return &floorBlastState;
    bosskit::playSound(*this, "artemis-blast-end");
    if (blastSprite)
        blastSprite->play("SplashBlast/Wave", 0.0);
    return &aftermath;
}

// ---------------------------------------------------------------------------------------------
// BlueBullet

BlueBullet::BlueBullet(float x, float y, float direction, float speed, const SniperTuning& record)
    : Actor(x, y), velocityX(std::cos(direction) * speed), velocityY(std::sin(direction) * speed),
      tuning_(record) {
    flying.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        this->x += velocityX * f;
        this->y += velocityY * f;
        rotation = std::atan2(velocityY, velocityX);
        // Only the bullet's own position is tested against the walls; the time limit ends one that
        // never meets any.
        if (bosskit::solidAt(*this, this->x, this->y) || stateTime > tuning().volley.flightLimit)
            return &poof;
        return &flying;
    };
    poof.onEnter = [this] {
        if (sprite)
            sprite->play("Sniper/Right/BulletPoof", 0.0);
    };
    poof.update = [this](double) -> State* {
        if (bosskit::animationGone(sprite))
            bosskit::remove(*this);
        return &poof;
    };
}

BlueBullet::~BlueBullet() = default;

void BlueBullet::init() {
    if (scene) {
        sprite = scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this), "", 46);
        if (sprite)
            sprite->playAtFrame("Sniper/Right/Bullet", 0);
    }
    setState(&flying);
}

// ---------------------------------------------------------------------------------------------
// BigBullet

BigBullet::BigBullet(float x, float y, float direction, float speed, const SniperTuning& record)
    : Actor(x, y), velocityX(std::cos(direction) * speed), velocityY(std::sin(direction) * speed),
      tuning_(record) {
    flying.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        this->x += velocityX * f;
        this->y += velocityY * f;
        float hx = 0.0f, hy = 0.0f;
        const auto& m = tuning().bigShots;
        if (bosskit::heroPosition(*this, hx, hy)) {
            const float dx = this->x - hx;
            const float dy = this->y - (hy - 16.0f);
            // Squared distance against a squared bound saves the root: at 30 and 40 px apart the
            // sum is 2500, as for a distance of 50.
            if (dx * dx + dy * dy < m.armDistance2)
                return &armed;
        }
        if (Stage* play = bosskit::stage(*this)) {
            // Walls do not stop this bullet; it goes on until it is more than reachX or reachY
            // from the middle of the view.
            const float cx = play->viewCentre().x;
            const float cy = play->viewCentre().y;
            if (this->x < cx - m.reachX || this->x > cx + m.reachX || this->y < cy - m.reachY ||
                this->y > cy + m.reachY)
                bosskit::remove(*this);
        }
        return &flying;
    };

    armed.onEnter = [this] { bosskit::playSound(*this, "swoosh2"); };
    // Armed, it stands still, since only flying applies the velocity, and it stays armed even if
    // the hero moves off. The sprite shakes within 2 px on either axis, around the actor's own
    // position.
    armed.update = [this](double) -> State* {
        if (stateTime <= tuning().bigShots.armedTime) {
            if (sprite) {
                sprite->x = 2.0f * static_cast<float>(std::cos(974.0 * stateTime));
                sprite->y = 2.0f * static_cast<float>(std::cos(1374.0 * stateTime));
            }
            return &armed;
        }
        // The shake is taken back so that the burst is centred on the actor.
        if (sprite)
            sprite->x = sprite->y = 0.0f;
        return &burst;
    };

    bosskit::blueBlast(*this, sprite, burst, 1.0, collapse);
}

BigBullet::~BigBullet() = default;

void BigBullet::init() {
    if (scene)
        sprite =
            scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this), "Bullets/Giant", 5);
    setState(&flying);
}
