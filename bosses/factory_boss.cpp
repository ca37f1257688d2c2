/*
 * Runs a floating orb boss as a chain of states, from hanging above its arena to leaving play
 * after its defeat. The constructor wires the states as lambdas; init makes the sprites, sounds
 * and emitters they use, then enters the first. A state's update returns the state to go on with
 * and steers by setting velocityX, velocityY and gravity, which update turns into motion. The
 * fight circles from openSides through the laser, the shake, the bounces and centreFire back to
 * openSides until hurt takes the last hit point and jumps to deathRise. The boss's own dice share
 * one seed, set from the stage clock as the fight starts.
 */
#include "bosses/factory_boss.h"

#include "bosses/boss_kit.h"
#include "bosses/refinery_bot.h"
#include "engine/angle.h"
#include "engine/easing.h"
#include "engine/sound.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {
// Statics in one source file are built in the order they are defined, so the factory has to stand
// above the registration that takes it.
const FactoryBossFactory factoryBossFactory;
EntityFactoryRegistration factoryBossRegistration("FactoryBoss", factoryBossFactory);

constexpr double Pi = std::numbers::pi;
constexpr float PiF = std::numbers::pi_v<float>;

// Without a scene init makes no sprites, so the states go through null checks like this one.
void playOn(Sprite* sprite, const char* name) {
    if (sprite)
        sprite->play(name, 0.0);
}

} // namespace

// Map footprint: an "Enemy" object named "FactoryBoss" in the "Entities" layer whose rectangle is
// the arena. x and x + width are its side walls: the orb turns back wallGap inside them, and the
// fight starts once the hero stands more than wakeGap right of x and left of x + width. y is the
// line the orb's centre floats on (it hangs from its rig above it); y + height is the floor line
// its bounces and its wreck land on (its centre floorGap and wreck.floorGap above it) and the
// line the beams' smoke marks. The orb rises death.riseHeight above y in its death, and a bounce
// off the floor climbs well past the top line, so height should stay well under that climb
// (160 to 224 px suit the shipped record).
std::unique_ptr<Entity> FactoryBossFactory::create(const Tilemap::MapObject& object) const {
    // No record is passed, so a boss placed on a map fights on the default tuning; another record
    // has to come through the constructor.
    return std::make_unique<FactoryBoss>(object);
}

// The hit points come from the parameter, not from tuning_, so they do not depend on which member
// is initialised first. The state lambdas capture this, so the boss must stay at the address where
// it was built.
FactoryBoss::FactoryBoss(const Tilemap::MapObject& object, const FactoryBossTuning& record)
    : Actor(object), bosskit::Arena(object), hitPoints(record.maxHitPoints), tuning_(record) {
    // Named for the diagnosis of a lost fight, which names the move in play.
    for (const auto& [state, name] :
         {std::pair{&wait, "wait"}, std::pair{&descend, "descend"}, std::pair{&ready, "ready"},
          std::pair{&recentre, "recentre"}, std::pair{&openSides, "openSides"},
          std::pair{&chargeCue, "chargeCue"}, std::pair{&laserCharge, "laserCharge"},
          std::pair{&laser, "laser"}, std::pair{&shake, "shake"}, std::pair{&bounce, "bounce"},
          std::pair{&centreFire, "centreFire"}, std::pair{&deathRise, "deathRise"},
          std::pair{&deathFall, "deathFall"}, std::pair{&wreck, "wreck"},
          std::pair{&dying, "dying"}, std::pair{&dead, "dead"}, std::pair{&finished, "finished"}})
        state->name = name;
    // Until ready's callback sets this, hurt answers Ignored and costs no hit point.
    hittable = false;
    deactivateOffscreen = false;
    respawnsAtSpawn = false;
    spawnX = x = mid();
    spawnY = y = arenaTop;
    buildFightStates();
    buildDeathStates();
}

FactoryBoss::~FactoryBoss() {
    laserLoop.reset();
    explosionLoop.reset();
}

// Turns the clock into a repeatable seed: 12.9 s counts as 12 and gives 12 * SeedFactor, so two
// fights begun within the same whole second roll the same dice. Zero is never handed out as long
// as SeedFactor is not zero itself.
std::uint32_t FactoryBoss::seedFromClock(double seconds) {
    // Whole seconds, wrapped to 32 bits like the product; a broken clock reading counts as 0.
    const double whole = std::isfinite(seconds) && seconds > 0.0 ? std::floor(seconds) : 0.0;
    // Converting a double too large for 32 bits to an unsigned integer is undefined, so the count
    // is reduced first: 4294967301 s becomes 5.
    const auto count = static_cast<std::uint32_t>(std::fmod(whole, 4294967296.0));
    const std::uint32_t seed = count * SeedFactor;
    return seed != 0 ? seed : SeedFactor;
}

double FactoryBoss::nextUnit() {
    return bosskit::nextUnit(randomSeed);
}

// Writes y outright, swinging 2 px either side of arenaTop, so a state that calls it each step
// overrides any vertical motion. bobPhase grows by 2 radians a second, which makes one swing last
// about 3.1 s.
void FactoryBoss::bob() {
    y = arenaTop + static_cast<float>(2.0 * std::cos(bobPhase));
}

// Puts the orb back on the wall line and multiplies its drift by factor, which must be negative to
// turn it: 40 px/s leftwards with a factor of -1 becomes 40 px/s rightwards. Only a drift towards
// the wall counts, so an orb already turned is not turned again while it still stands on the line.
// atEquality makes standing exactly on the line count as a hit.
bool FactoryBoss::wallBounce(float factor, bool atEquality) {
    const float left = arenaLeft + tuning().wallGap;
    const float right = arenaRight - tuning().wallGap;
    if (velocityX < 0.0f && (x < left || (atEquality && x == left))) {
        x = left;
        velocityX *= factor;
        return true;
    }
    if (velocityX > 0.0f && (x > right || (atEquality && x == right))) {
        x = right;
        velocityX *= factor;
        return true;
    }
    return false;
}

void FactoryBoss::flashMachine(double seconds) {
    for (Sprite* sprite : {baseSprite, centreDoor, leftDoor, rightDoor})
        if (sprite)
            sprite->flashTimer = seconds;
}

void FactoryBoss::shakeCamera(double seconds, double speed, double amplitude) {
    if (Stage* play = bosskit::stage(*this))
        play->shakeCamera(seconds, speed, amplitude);
}

// A Fisher-Yates shuffle of the four angles, last place first: if r1 % 4 is 1, entries 3 and 1
// change places, then entry 2 is settled among the first three and entry 1 among the first two. It
// starts from the order the previous round left, so the outcome depends on earlier shuffles too.
void FactoryBoss::shuffleLaunchAngles() {
    const std::uint32_t r1 = bosskit::nextRandom(randomSeed);
    const std::uint32_t r2 = bosskit::nextRandom(randomSeed);
    const std::uint32_t r3 = bosskit::nextRandom(randomSeed);
    std::swap(launchAngles[3], launchAngles[r1 % 4]);
    std::swap(launchAngles[2], launchAngles[r2 % 3]);
    std::swap(launchAngles[1], launchAngles[r3 % 2]);
}

void FactoryBoss::centreShot() {
    bosskit::playSound(*this, "gun-big1");
    const auto& m = tuning().centreFire;
    const float a = launchAngles[shotCount];
    if (scene)
        scene->spawn<TechBall>(x, y + 16.0f, m.shotLife, m.shotSpeedX * std::cos(a),
                               m.shotSpeedY * std::sin(a), tuning().shotGravity);
    shotCount += 1;
}

void FactoryBoss::deathVolley() {
    const auto& m = tuning().volley;
    for (int i = 0; i < m.shots; ++i) {
        // The three draws are made even without a scene, so the dice stand at the same place
        // afterwards either way. Named variables also fix their order, which function arguments
        // would not.
        const double u1 = nextUnit();
        const double u2 = nextUnit();
        const double u3 = nextUnit();
        if (scene)
            scene->spawn<TechBall>(x, y + 16.0f, m.life + m.lifeSpread * u1,
                                   static_cast<float>(m.spreadX * u2 - m.centreX),
                                   static_cast<float>(m.speedY - m.spreadY * u3),
                                   tuning().shotGravity);
    }
}

// --- The fight -----------------------------------------------------------------------------------

void FactoryBoss::buildFightStates() {
    // Only the sprite is hung up high; the boss's own y stays at arenaTop. Doors and beams are
    // children of the base sprite and go up with it.
    wait.onEnter = [this] {
        if (baseSprite)
            baseSprite->y = -tuning().intro.hangHeight;
    };
    wait.update = [this](double) -> State* {
        if (heroInside(*this, arenaLeft + tuning().wakeGap))
            return &descend;
        return &wait;
    };

    descend.onEnter = [this] {
        bosskit::startFight(*this);
        const Stage* play = bosskit::stage(*this);
        // Seeded here and not at construction, so the dice depend on when the fight begins.
        // Without a stage the clock counts as 0 and the seed is SeedFactor.
        randomSeed = seedFromClock(play ? play->stageClock() : 0.0);
    };
    descend.update = [this](double) -> State* {
        const auto& m = tuning().intro;
        if (stateTime > m.descendTime) {
            if (baseSprite)
                baseSprite->y = 0.0f;
            return &ready;
        }
        // Lowers with a small overshoot below the resting place before it settles.
        const double s = std::clamp(stateTime / m.descendTime, 0.0, 1.0);
        // The easing runs backwards: at s = 0 it yields 1 and the sprite hangs at -hangHeight, at
        // s = 1 it yields 0 and the sprite rests. Just before the end it dips below zero, which is
        // the overshoot.
        if (baseSprite)
            baseSprite->y = static_cast<float>(-m.hangHeight * qel::ease::backIn(1.0 - s));
        return &descend;
    };

    bosskit::hold(*this, ready, tuning().intro.readyTime, recentre, [this] {
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
        hittable = true;
    });

    recentre.onEnter = [this] {
        const auto& m = tuning().floating;
        // An orb standing exactly at mid() takes the minus sign, and the first update then finds x
        // <= mid() and moves on at once. The drift is not stopped there, so the orb enters
        // openSides still moving.
        velocityX = mid() > x ? m.recentreSpeed : -m.recentreSpeed;
        velocityY = 0.0f;
        gravity = 0.0f;
    };
    recentre.update = [this](double) -> State* {
        bob();
        if ((velocityX < 0.0f && x <= mid()) || (velocityX > 0.0f && x >= mid())) {
            x = mid();
            return &openSides;
        }
        wallBounce(tuning().floating.wallBounce, true);
        return &recentre;
    };

    // The head of the attack loop: recentre leads here once, and centreFire comes back here after
    // every round.
    openSides.onEnter = [this] {
        playOn(leftDoor, "FactoryBoss/Left/Open");
        playOn(rightDoor, "FactoryBoss/Right/Open");
        bosskit::playSound(*this, "orb-door-close");
    };
    openSides.update = [this](double) -> State* {
        const auto& m = tuning().floating;
        bob();
        wallBounce(m.wallBounce, true);
        return stateTime > m.openSidesTime ? &chargeCue : &openSides;
    };

    chargeCue.onEnter = [this] { bosskit::playSound(*this, "laser-charge"); };
    chargeCue.update = [this](double) -> State* {
        bob();
        wallBounce(tuning().floating.wallBounce, true);
        for (Sprite* beam : {leftLaser, rightLaser})
            if (beam)
                laserSmoke.emit(beam->getWorldX(), beam->getWorldY(), 0.0f);
        return stateTime > tuning().charge.cueTime ? &laserCharge : &chargeCue;
    };

    laserCharge.onEnter = [this] {
        playOn(leftLaser, "FactoryBoss/LaserCharge");
        playOn(rightLaser, "FactoryBoss/LaserCharge");
        // The beams wait at the angle they rest at in the sweep.
        const auto& m = tuning().laser;
        if (leftLaser)
            leftLaser->rotation = qel::radians(m.beamAngle);
        if (rightLaser)
            rightLaser->rotation = -qel::radians(m.beamAngle);
    };
    laserCharge.update = [this](double) -> State* {
        const auto& m = tuning().charge;
        bob();
        // The chase in centreFire may have left a faster drift than the charge allows, so it is
        // cut down here, keeping its direction.
        velocityX = std::clamp(velocityX, -m.topSpeed, m.topSpeed);
        laserSmoke.emit(x - 32.0f, y, 0.0f);
        laserSmoke.emit(x + 32.0f, y, 0.0f);
        wallBounce(tuning().floating.wallBounce, true);
        return stateTime > m.time ? &laser : &laserCharge;
    };

    laser.onEnter = [this] {
        // A random phase makes the drift differ from one sweep to the next; the beams' own swing
        // does not use it.
        laserPhase = 2.0 * Pi * nextUnit();
        playOn(leftLaser, "FactoryBoss/Laser");
        playOn(rightLaser, "FactoryBoss/Laser");
        if (laserLoop)
            laserLoop->play(true);
    };
    laser.update = [this](double dt) -> State* {
        const auto& m = tuning().laser;
        const double t = stateTime;
        bob();
        // A bounce reverses the drift and turns the sweep's phase by half a cycle.
        if (wallBounce(m.wallBounce, true))
            laserPhase += Pi;
        // The two cosines together lie between -2 and 2, so the drift changes by at most 2 * push
        // px/s each second. Their unrelated rates keep the path from looking regular. Only the
        // first one carries laserPhase, so a wall turn reverses that part of the push and leaves
        // the other.
        velocityX = std::clamp(
            static_cast<float>(
                velocityX + m.push * (std::cos(1.253 * t + laserPhase) + std::cos(0.71 * t)) * dt),
            -m.topSpeed, m.topSpeed);
        // At t = 0 the sine is 0 and r equals beamAngle, the angle laserCharge has already set, so
        // the beams do not jump when they fire.
        const double r =
            std::sin(m.sweepRate * t) * qel::radians(m.sweep) + qel::radians(m.beamAngle);
        if (leftLaser)
            leftLaser->rotation = static_cast<float>(r);
        if (rightLaser)
            rightLaser->rotation = static_cast<float>(-r);
        // How far a beam strays sideways on its way from the float line to the floor. The height
        // is taken as negative: with 160 px and r = 0.1 rad, d is about -16, so the left smoke
        // lies 16 px further left and the right smoke 16 px further right. r has to stay clear of
        // a right angle, where the tangent runs away.
        const auto d = static_cast<float>(std::tan(r) * (arenaTop - arenaBottom));
        if (leftLaser)
            laserSmoke.emit(leftLaser->getWorldX() + d, arenaBottom, 0.0f);
        if (rightLaser)
            laserSmoke.emit(rightLaser->getWorldX() - d, arenaBottom, 0.0f);
        return t > m.time ? &shake : &laser;
    };
    laser.onExit = [this] {
        bosskit::stopInstance(laserLoop.get());
        for (Sprite* beam : {leftLaser, rightLaser})
            if (beam) {
                beam->rotation = 0.0f;
                bosskit::clearSprite(beam);
            }
        bosskit::playSound(*this, "orb-door-close");
        playOn(leftDoor, "FactoryBoss/Left/Close");
        playOn(rightDoor, "FactoryBoss/Right/Close");
    };

    // No bob here, so the orb holds its height while the base sprite trembles by up to 1.5 px.
    // Only the sprite is moved, and it must be set back to 0 before the bounces.
    shake.update = [this](double) -> State* {
        const auto& m = tuning().shake;
        const double t = stateTime;
        wallBounce(m.wallBounce, false);
        if (baseSprite)
            baseSprite->x = static_cast<float>(0.5 * std::cos(7.0 * t) + std::cos(27.0 * t));
        if (t <= m.time)
            return &shake;
        if (baseSprite)
            baseSprite->x = 0.0f;
        // Thrown into the bounces with the bounce's own numbers.
        const auto& b = tuning().bounce;
        // A slow drift would make the orb bounce nearly on the spot, so it is raised to minSpeedX
        // with its direction kept; a drift of 0 goes right.
        if (std::fabs(velocityX) < b.minSpeedX)
            velocityX = velocityX < 0.0f ? -b.minSpeedX : b.minSpeedX;
        velocityY = -b.speedY;
        gravity = b.gravity;
        // shotCount does double duty: floor hits during the bounces, shots fired in centreFire.
        // Each use has to start from 0.
        shotCount = 0;
        return &bounce;
    };

    bounce.update = [this](double) -> State* {
        const auto& m = tuning().bounce;
        wallBounce(m.wallBounce, false);
        // The orb leaves only while climbing and at or above the float line, so centreFire's bob
        // takes over from near the place where the bounce ends. The launch from shake also climbs
        // past this line, but with the count still at 0.
        if (velocityY < 0.0f && y <= arenaTop && shotCount >= m.floorHits) {
            gravity = 0.0f;
            // The centre gun's drift as its hatch opens.
            const float drift = tuning().centreFire.driftSpeed;
            velocityX = velocityX > 0.0f ? drift : -drift;
            velocityY = 0.0f;
            return &centreFire;
        }
        if (y >= arenaBottom - tuning().floorGap) {
            y = arenaBottom - tuning().floorGap;
            // The speed is turned round without loss. Having been thrown upwards from about
            // arenaTop, the orb therefore climbs back past that line, unless maxFallSpeed has cut
            // its fall; a bounce that lost too much height would never meet the exit above.
            velocityY = -velocityY;
            bosskit::playSound(*this, "crane-brake");
            shakeCamera(0.2, 1.0, 1.0);
            shotCount += 1;
            sparks.emit(x, arenaBottom, 0.0f);
        }
        return &bounce;
    };

    centreFire.onEnter = [this] {
        playOn(centreDoor, "FactoryBoss/Center/Open");
        shotCount = 0;
        shuffleLaunchAngles();
    };
    centreFire.update = [this](double dt) -> State* {
        const auto& m = tuning().centreFire;
        float hx = x, hy = y;
        bosskit::heroPosition(*this, hx, hy);
        const auto step = static_cast<float>(m.chaseAcceleration * dt);
        // Accelerates towards the hero instead of matching his place, so the orb overshoots and
        // swings back when he slips under it.
        velocityX = std::clamp(hx >= x ? velocityX + step : velocityX - step, -m.chaseTopSpeed,
                               m.chaseTopSpeed);
        wallBounce(m.wallBounce, false);
        bob();
        if (shotCount < m.shots) {
            if (stateTime > m.interval) {
                centreShot();
                // Each shot restarts the state's clock, so interval separates the shots and also
                // delays the first one. After the last shot the same clock measures endTime: 4
                // shots at 0.5 s apart and an endTime of 1 s take about 3 s.
                stateTime = 0.0;
            }
            return &centreFire;
        }
        if (stateTime <= m.endTime)
            return &centreFire;
        playOn(centreDoor, "FactoryBoss/Center/Close");
        return &openSides;
    };
}

// --- Defeat --------------------------------------------------------------------------------------

void FactoryBoss::buildDeathStates() {
    deathRise.onEnter = [this] {
        velocityX = 0.0f;
        velocityY = 0.0f;
        gravity = tuning().death.riseGravity;
        // The last hit can land during laserCharge, which shows the beams but has no exit step to
        // clear them.
        bosskit::clearSprite(leftLaser);
        bosskit::clearSprite(rightLaser);
        // A hit during the shake would otherwise leave the wreck off its rig by up to 1.5 px.
        if (baseSprite)
            baseSprite->x = 0.0f;
    };
    deathRise.update = [this](double) -> State* {
        const auto& m = tuning().death;
        // riseGravity has to be negative to lift the orb. The time limit ends the rise even if it
        // does not get there, and y is set to the line in both cases, so the fall starts from the
        // same height.
        if (y >= arenaTop - m.riseHeight && stateTime <= m.longest)
            return &deathRise;
        y = arenaTop - m.riseHeight;
        gravity = 0.0f;
        velocityY = 0.0f;
        return &deathFall;
    };

    deathFall.onEnter = [this] {
        const auto& m = tuning().death;
        velocityX = 0.0f;
        velocityY = m.fallSpeed;
        gravity = m.gravity;
        x = mid();
        y = arenaTop - m.riseHeight;
        playOn(baseSprite, "FactoryBoss/Base");
        playOn(leftDoor, "FactoryBoss/Left/Closed");
        playOn(rightDoor, "FactoryBoss/Right/Closed");
        bosskit::clearSprite(centreDoor);
    };
    deathFall.update = [this](double) -> State* {
        const auto& m = tuning().death;
        // The same time limit guards the fall, so the defeat cannot hang here and leave the arena
        // locked.
        if (y < arenaTop + m.fallLine && stateTime <= m.longest)
            return &deathFall;
        velocityX = 0.0f;
        velocityY *= m.fallBounce;
        gravity = m.gravity;
        y = arenaTop + m.fallLine;
        bosskit::playSound(*this, "crane-brake");
        deathVolley();
        return &wreck;
    };

    wreck.onEnter = [this] {
        bobPhase = 0.0;
        playOn(baseSprite, "FactoryBoss/BaseDestroyed");
        for (Sprite* door : {centreDoor, leftDoor, rightDoor})
            bosskit::clearSprite(door);
        ParticleEmitter blasts =
            bosskit::emitter(*this, "Particles/Explosions/Medium", ParticleEmitter::Circle);
        blasts.radiusMin = 5.0f;
        blasts.radiusMax = 24.0f;
        blasts.count = 8;
        blasts.delayStep = 0.1f;
        blasts.options = ParticleEmitter::AnimateOption;
        blasts.emit(x, y, 0.0f);
    };
    wreck.update = [this](double dt) -> State* {
        const auto& m = tuning().wreck;
        if (y >= arenaBottom - m.floorGap) {
            velocityX = 0.0f;
            velocityY *= m.bounce;
            y = arenaBottom - m.floorGap;
            // Gravity keeps pressing a resting wreck into the floor, so this branch runs again and
            // again with tiny speeds; the threshold keeps those from sounding and shaking the
            // camera.
            if (std::fabs(velocityY) > 4.0f) {
                bosskit::playSound(*this, "crane-brake");
                shakeCamera(0.3, 2.0, 1.0);
            }
        }
        sparkTimer -= dt;
        if (sparkTimer <= 0.0) {
            const double u1 = nextUnit();
            const double u2 = nextUnit();
            const double u3 = nextUnit();
            // The pause between sparks is drawn anew each time: a draw of 0.5 gives 0.525 s. The
            // same draw for both offsets below would put the spark on the wreck's centre.
            sparkTimer = 0.15 + 0.75 * u1;
            sparks.emit(static_cast<float>(x - 24.0 + 48.0 * u3),
                        static_cast<float>(y - 24.0 + 48.0 * u2), 0.0f);
        }
        trailSmoke.emit(x, y, 0.0f);
        return stateTime > m.time ? &dying : &wreck;
    };

    dying.onEnter = [this] {
        flashMachine(2.0);
        // Shots still flying, those of the death volley among them, must not reach the hero once
        // the boss is going down.
        if (scene)
            scene->removeAll<TechBall>();
        bosskit::stopMusic(*this);
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f);
    };
    dying.update = [this](double) -> State* {
        const auto& m = tuning().wreck;
        if (y >= arenaBottom - tuning().floorGap) {
            velocityX = 0.0f;
            velocityY *= m.bounce;
            y = arenaBottom - tuning().floorGap;
        }
        trailSmoke.emit(x, y, 0.0f);
        return stateTime > m.dyingTime ? &dead : &dying;
    };

    dead.onEnter = [this] {
        for (Sprite* sprite : {baseSprite, centreDoor, leftDoor, rightDoor})
            bosskit::clearSprite(sprite);
        bosskit::endExplosions(*this, explosionLoop.get());
        // If the hero is down as well, the win is not recorded, he is not made to kneel and the
        // harmful tiles stay lit. The state still runs on to finished, which reopens the arena.
        if (bosskit::heroIsDown(*this))
            return;
        bosskit::keepBeaten(*this);
        bosskit::heroKneels(*this, StageIndex);
        if (Stage* play = bosskit::stage(*this))
            play->putOutHarmTiles();
    };
    dead.update = [this](double) -> State* {
        return stateTime > tuning().wreck.deadTime ? &finished : &dead;
    };

    finished.onEnter = [this] {
        if (!bosskit::heroIsDown(*this))
            bosskit::playSound(*this, "stinger");
    };
    finished.update = [this](double) -> State* {
        // finished has no successor and keeps returning itself, so the check on active stops the
        // steps below from being repeated on a boss already out of play.
        if (stateTime <= tuning().wreck.finishedTime || !active)
            return &finished;
        bosskit::lockArena(*this, false);
        // A hero who went down meanwhile is left to his own respawn.
        if (!bosskit::heroIsDown(*this))
            bosskit::forceHero(*this, Player::KneelStand);
        bosskit::retire(*this);
        return &finished;
    };
}

// --- Entity hooks --------------------------------------------------------------------------------

void FactoryBoss::init() {
    for (int i = 0; i < 4; ++i)
        launchAngles[i] = qel::radians(tuning().centreFire.launchAngles[i]);
    if (scene) {
        const auto sheet = bosskit::atlas();
        baseSprite =
            scene->addSprite(this, sheet, static_cast<Actor*>(this), "FactoryBoss/Base", 39);
        // Parts hang on the base sprite, not on the boss, so lowering or shaking the base carries
        // them along. The base therefore has to be made first.
        auto part = [&](const char* animation, int depth, float localX) {
            Sprite* sprite =
                scene->addSprite(this, sheet, static_cast<Transform*>(baseSprite), animation);
            sprite->depth = depth;
            sprite->x = localX;
            return sprite;
        };
        centreDoor = part("FactoryBoss/Center/Closed", 38, 0.0f);
        leftDoor = part("FactoryBoss/Left/Closed", 38, 0.0f);
        rightDoor = part("FactoryBoss/Right/Closed", 38, 0.0f);
        leftLaser = part("", 37, -31.0f);
        rightLaser = part("", 37, 31.0f);
    }
    explosionLoop = bosskit::makeExplosionLoop(*this);
    laserLoop = bosskit::soundVoice(*this, "laser-loop");
    facing = Facing::Left;

    auto upward = [this](const char* animation) {
        ParticleEmitter e = bosskit::emitter(*this, animation, ParticleEmitter::Circle);
        e.directionMode = ParticleEmitter::AsGiven;
        // Straight up, since y grows downwards.
        e.direction = -PiF / 2.0f;
        return e;
    };
    sparks = upward("Particles/Spark");
    sparks.lifetime = 0.85f;
    sparks.radiusMin = 0.0f;
    sparks.radiusMax = 1.0f;
    sparks.directionSpread = PiF / 6.0f;
    sparks.speed = 120.0f;
    sparks.speedSpread = 70.0f;
    sparks.delayStep = 0.1f;
    sparks.count = 5;
    sparks.particleDepth = 35;
    sparks.options = ParticleEmitter::FaceVelocityOption | ParticleEmitter::CollideOption |
                     ParticleEmitter::GravityOption;

    laserSmoke = upward("Particles/Smoke");
    laserSmoke.chance = 0.25f;
    laserSmoke.directionSpread = PiF / 3.0f;
    laserSmoke.speed = 40.0f;
    laserSmoke.speedSpread = 10.0f;
    laserSmoke.delayStep = 0.1f;
    laserSmoke.count = 2;
    laserSmoke.particleDepth = 36;
    laserSmoke.options = ParticleEmitter::RandomRotation | ParticleEmitter::AnimateOption;

    trailSmoke = upward("Particles/Smoke");
    trailSmoke.chance = 0.15f;
    trailSmoke.radiusMin = 24.0f;
    trailSmoke.radiusMax = 30.0f;
    trailSmoke.directionSpread = PiF / 3.0f;
    trailSmoke.speed = 40.0f;
    trailSmoke.speedSpread = 10.0f;
    trailSmoke.count = 2;
    trailSmoke.particleDepth = 50;
    trailSmoke.options = ParticleEmitter::RandomRotation | ParticleEmitter::AnimateOption;

    // Comes last because wait's entry step moves the base sprite, which must exist by then.
    changeState(&wait);
}

// Only silences the loops; the instances themselves live until the destructor.
void FactoryBoss::onRemove() {
    bosskit::stopInstance(laserLoop.get());
    bosskit::stopInstance(explosionLoop.get());
}

void FactoryBoss::update(double dt) {
    Actor::update(dt);
    const auto f = static_cast<float>(dt);
    bobPhase += 2.0 * dt;
    x += velocityX * f;
    // Half of the gravity step is added to the old speed, which is exact under constant gravity,
    // so the arcs barely depend on the frame rate. From rest with gravity 600 and a step of 0.1 s
    // the orb moves 3 px and then has a speed of 60 px/s. Updating velocityY before this line
    // would break that.
    y += (velocityY + gravity * f / 2.0f) * f;
    // The limit holds in both directions, so it also caps the launch and the climb after a bounce.
    velocityY = std::clamp(velocityY + gravity * f, -tuning().maxFallSpeed, tuning().maxFallSpeed);
}

// The order of the checks matters: a beaten boss answers Blocked even while hittable is still
// true, so his death cannot be started twice.
HurtResult FactoryBoss::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    if (hitPoints < 1)
        return HurtResult::Blocked;
    // The hero's blows skip an unhittable boss; other callers get the same answer.
    if (!hittable || hurtTimer > 0.0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    flashMachine(bosskit::kitTuning.woundFlashTime);
    // wound gets the count already lowered, and its answer decides: true keeps the current move
    // going, false leaves it at once for deathRise.
    if (bosskit::wound(*this, nullptr, hitPoints)) {
        // Every damaging hit advances the dice, so the fight depends on when it is struck.
        bosskit::nextRandom(randomSeed);
        return HurtResult::Hurt;
    }
    setState(&deathRise);
    return HurtResult::Killed;
}
