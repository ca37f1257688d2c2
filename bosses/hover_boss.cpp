/*
 * Runs the fight as a state machine: the constructor fills the State members with lambdas, and a
 * state's update returns the state to run next, itself included. hurt() breaks into that flow from
 * outside, using the hit points left to force the blow, the loss of the fan or the death. The
 * states share one jump record, which startJump fills and stepJump advances, and one random seed,
 * so the order of draws shapes the fight. Beams are separate actors owned by the scene that point
 * back to the boss and count themselves in his activeBeams. init() has to run before the first
 * state that uses the sprite or the sounds.
 */
#include "bosses/hover_boss.h"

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
#include <vector>

namespace {
const HoverBossFactory hoverBossFactory;
// Statics in one file are built from top to bottom, so the factory above exists by the time it is
// registered here, and it lives until the program ends.
EntityFactoryRegistration hoverBossRegistration("HoverBoss", hoverBossFactory);

constexpr double Pi = std::numbers::pi;
constexpr float PiF = std::numbers::pi_v<float>;

// The stage this boss ends; its time goes to this slot of the run's stage times.
constexpr std::size_t StageIndex = 1;

} // namespace

std::unique_ptr<Entity> HoverBossFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<HoverBoss>(object);
}

// hitPoints is read from the parameter and not from tuning_, because members are built in
// declaration order and tuning_ comes later. The state lambdas capture this, so the boss has to
// stay at one address for his whole life.
HoverBoss::HoverBoss(const Tilemap::MapObject& object, const HoverBossTuning& record)
    : Actor(object), bosskit::Arena(object), hitPoints(record.maxHitPoints), tuning_(record) {
    // Named for the diagnosis of a lost fight, which names the move in play.
    for (const auto& [state, name] : {std::pair{&waiting, "waiting"},
                                      std::pair{&introIdle, "introIdle"},
                                      std::pair{&introStand, "introStand"},
                                      std::pair{&introSpinUp, "introSpinUp"},
                                      std::pair{&introRise, "introRise"},
                                      std::pair{&hover, "hover"},
                                      std::pair{&blown, "blown"},
                                      std::pair{&kneeling, "kneeling"},
                                      std::pair{&rising, "rising"},
                                      std::pair{&zoom, "zoom"},
                                      std::pair{&beamRain, "beamRain"},
                                      std::pair{&descend, "descend"},
                                      std::pair{&fanBreak, "fanBreak"},
                                      std::pair{&fanlessStand, "fanlessStand"},
                                      std::pair{&fanlessChoose, "fanlessChoose"},
                                      std::pair{&shotUp, "shotUp"},
                                      std::pair{&shotMid, "shotMid"},
                                      std::pair{&shotDown, "shotDown"},
                                      std::pair{&shotRecover, "shotRecover"},
                                      std::pair{&fanlessKneel, "fanlessKneel"},
                                      std::pair{&fanlessJump, "fanlessJump"},
                                      std::pair{&fanlessLand, "fanlessLand"},
                                      std::pair{&deathFall, "deathFall"},
                                      std::pair{&dying, "dying"},
                                      std::pair{&dead, "dead"},
                                      std::pair{&outro, "outro"}})
        state->name = name;
    // Hits are refused until introRise finishes and turns this on.
    hittable = false;
    deactivateOffscreen = false;
    // He starts near the right wall on the floor. With arenaRight at 400 and sideGap 80 he stands
    // at x = 320. introRise measures its path from this spawn point.
    spawnX = arenaRight - tuning().sideGap;
    spawnY = arenaBottom;
    x = spawnX;
    y = spawnY;
    // A fixed seed: the same course of events draws the same coins and beam spots in every fight.
    randomSeed = Seed;
    buildIntroStates();
    buildFanStates();
    buildFanlessStates();
    buildDeathStates();
}

HoverBoss::~HoverBoss() {
    // The header only forward declares SoundInstance, so the destructor has to be defined here,
    // where the full type can be deleted. The resets let go of the loops before the other members
    // are destroyed.
    zapLoop.reset();
    explosionLoop.reset();
}

bool HoverBoss::coin() {
    // Each toss advances randomSeed, which the spray and the beam shuffle also draw from. An added
    // or dropped toss shifts all that follows.
    return bosskit::nextRandom(randomSeed) >= 2147483647u;
}

float HoverBoss::heroX() const {
    // Starting from his own position gives the result a defined value even if the lookup writes
    // nothing.
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hx;
}

bool HoverBoss::sameHalf() const {
    // Both comparisons are strict, so standing exactly on the centre counts as neither half. With
    // the centre at 200 and the boss at 320, a hero at 250 shares his half, while one at 200 does
    // not.
    const float c = centreX();
    const float hx = heroX();
    return (c > x && c > hx) || (x > c && hx > c);
}

void HoverBoss::playAnimation(const std::string& name) {
    // The side is chosen from facing at the moment of the call. Turning later does not change an
    // animation already playing, so callers that want the new side set facing first.
    if (sprite)
        sprite->play((facing == Facing::Left ? "HoverBoss/Left/" : "HoverBoss/Right/") + name, 0.0);
}

void HoverBoss::startJump(float targetX, float targetY, float apexY, double duration) {
    // The sprite moves to depth 10 for the flight, and stepJump puts it at 50 on landing. A jump
    // that is not stepped to its end leaves the flight depth in place.
    jump.start(*this, targetX, targetY, apexY, duration);
    if (sprite)
        sprite->depth = 10;
}

void HoverBoss::jumpToFarSide() {
    float tx = 0.0f;
    // The side is judged by where he is now, and exactly on the centre he goes to the right wall.
    // y grows downward, so the apex is y minus jumpRise: from y = 200 with a rise of 16 the top is
    // at 184.
    if (x > centreX()) {
        tx = arenaLeft + tuning().sideGap;
        facing = Facing::Right;
    } else {
        tx = arenaRight - tuning().sideGap;
        facing = Facing::Left;
    }
    startJump(tx, arenaBottom, y - tuning().blow.jumpRise, tuning().blow.jumpTime);
}

bool HoverBoss::stepJump(bool apexAnimation, double dt) {
    // Stepped here rather than by the kit: this jump's share and x are worked in double. Landed
    // already, it does nothing; a jump of no time lands on its first step.
    if (jump.time >= jump.duration && jump.time > 0.0)
        return false;
    jump.time += dt;
    // Landing copies the target instead of evaluating the arc, so a long last step can't carry him
    // past it. True comes back on this one step, and the caller has to act on it then.
    if (jump.time >= jump.duration) {
        x = jump.targetX;
        y = jump.targetY;
        if (sprite)
            sprite->depth = 50;
        return true;
    }
    const double p = jump.time / jump.duration;
    x = static_cast<float>((1.0 - p) * jump.startX + p * jump.targetX);
    const bosskit::ArcPoint arc =
        bosskit::jumpArc(jump.startY, jump.apexY, jump.targetY, static_cast<float>(p));
    y = arc.y;
    // The apex pose is due a little before the top. With the top at half the flight, apexShare is
    // 0.5 and the switch comes once p passes 0.3; on a straight arc it comes on the first step in
    // flight. apexReached keeps it from restarting on later steps.
    const bool apex = p > (arc.straight ? 0.0 : 0.6 * arc.apexShare);
    if (apex && !jump.apexReached) {
        jump.apexReached = true;
        if (apexAnimation)
            playAnimation("FanlessJumpApex");
    }
    return false;
}

void HoverBoss::addBeam(double delay, double lockTime, double blastTime, float bx, float by) {
    if (!scene)
        return;
    // The scene is set before init, which looks up the stage to find the floor and makes the
    // sprite. The scene then owns the beam; the boss keeps no pointer to it and clears his beams
    // by type.
    auto beam = std::make_unique<ZapBeam>(this, delay, lockTime, blastTime, bx, by, tuning());
    beam->scene = scene;
    beam->init();
    scene->entities.push_back(std::move(beam));
}

void HoverBoss::hurtReaction() {
    // The result is not needed here: callers come with hit points left, since ordered() keeps
    // fanBreakAt above 1. The killing hit calls wound directly in hurt().
    bosskit::wound(*this, sprite, hitPoints);
}

// --- Intro -----------------------------------------------------------------------------------

void HoverBoss::buildIntroStates() {
    waiting.update = [this](double) -> State* {
        // The side walls are excluded and the floor line is included. With the top at 0, the floor
        // at 240 and wakeDepth 48, a hero at y = 48 does not start the fight, but one at 49 or at
        // 240 does.
        float hx = 0.0f, hy = 0.0f;
        if (bosskit::heroPosition(*this, hx, hy) && hx > arenaLeft && hx < arenaRight &&
            arenaTop + tuning().wakeDepth < hy && hy <= arenaBottom)
            return &introIdle;
        return &waiting;
    };

    introIdle.onEnter = [this] {
        // The hero is turned right because the boss waits by the right wall, and his current
        // animation is set again after the turn.
        if (Player* player = bosskit::hero(*this)) {
            player->facing = Facing::Right;
            player->setAnimation(player->animationName, false);
        }
        bosskit::startFight(*this);
        playAnimation("StandIdle");
    };
    introIdle.update = [this](double) -> State* {
        return stateTime > tuning().intro.idleTime ? &introStand : &introIdle;
    };

    bosskit::hold(*this, introStand, tuning().intro.standTime, introSpinUp,
                  [this] { playAnimation("StandToHover"); });

    bosskit::hold(*this, introSpinUp, tuning().intro.spinUpTime, introRise,
                  [this] { bosskit::playSound(*this, "fan"); });

    introRise.update = [this](double) -> State* {
        const auto& m = tuning().intro;
        const double t = stateTime;
        if (t > m.riseDelay) {
            // Progress is counted in seconds after riseDelay, up to 1. With a delay of 0.15, p is
            // 0.5 at t = 0.65, and the quadratic ease then puts x halfway between the spawn point
            // and the centre.
            const double p = std::clamp(t - m.riseDelay, 0.0, 1.0);
            x = static_cast<float>(spawnX + (centreX() - spawnX) * qel::ease::inOutQuad(p));
            y = static_cast<float>(spawnY +
                                   (centreY() + m.riseDepth - spawnY) * qel::ease::backOut(p));
        }
        if (t <= m.riseTime)
            return &introRise;
        // From here on hurt() accepts hits. Switch 0, set in init, is cleared for the fight and
        // set again in onRemove.
        hittable = true;
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
        if (Stage* play = bosskit::stage(*this))
            play->setSwitch(0, false);
        return &hover;
    };
}

// --- Fan phase -------------------------------------------------------------------------------

void HoverBoss::buildFanStates() {
    hover.onEnter = [this] {
        // Both phases start at the centre, because the sine of 0 and of pi is 0. Phase 0 swings
        // right first and pi swings left first, so facing has to be set to match or the turn
        // checks in update would act at the wrong end.
        fireTimer = tuning().spray.firstTime;
        if (coin()) {
            hoverPhase = Pi;
            facing = Facing::Left;
        } else {
            hoverPhase = 0.0;
            facing = Facing::Right;
        }
        playAnimation("HoverToZoom");
    };
    hover.update = [this](double dt) -> State* {
        const auto& m = tuning().hover;
        const double t = stateTime;
        // The position is computed from stateTime and not added up step by step, so the path does
        // not depend on the frame rate. With phase 0 and turnSpeed 1.25 he is furthest right, 112
        // px out, at about 1.26 s. The sink starts slowly: at 6 s, s is 0.5 and he has sunk 12 of
        // the 48 px.
        const double theta = m.turnSpeed * t + hoverPhase;
        const double s = std::clamp((t - m.sinkFrom) / m.sinkTime, 0.0, 1.0);
        x = static_cast<float>(centreX() + m.swing * std::sin(theta));
        y = static_cast<float>(centreY() + m.depth + m.sink * s * s);
        const double sn = std::sin(theta);
        const double cs = std::cos(theta);
        // The turn starts before the end of the swing: going right, the cosine drops below 0.4 at
        // about 66 degrees, ahead of the furthest point at 90. The left side mirrors this at about
        // 246 degrees. facing works as a latch, so each end gives one animation and one sound.
        if (facing == Facing::Right && sn > 0.0 && cs < 0.4) {
            facing = Facing::Left;
            playAnimation("HoverToZoom");
            bosskit::playSound(*this, "fan");
        } else if (facing == Facing::Left && sn < 0.0 && cs > -0.4) {
            facing = Facing::Right;
            playAnimation("HoverToZoom");
            bosskit::playSound(*this, "fan");
        }
        fireTimer -= dt;
        if (fireTimer <= 0.0) {
            const auto& f = tuning().spray;
            // Hits taken shorten the wait. After 3 hits the share is 3 / 6, so the interval is 1.5
            // - 0.4 = 1.1 s; from 6 hits on it stays at 0.7 s.
            fireTimer =
                f.interval -
                f.intervalCut *
                    std::clamp((tuning().maxHitPoints - hitPoints) / f.hitsToFastest, 0.0, 1.0);
            for (int k = 0; k < f.shots; ++k) {
                // With the shipped numbers the balls leave at -120, -100, -80 and -60 degrees, an
                // upward fan even about the vertical.
                const auto angle = static_cast<float>(qel::radians(
                    static_cast<double>(f.firstAngle + f.angleStep * static_cast<float>(k))));
                if (scene)
                    scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Large), x,
                                         y - f.muzzleRise, tuning().ballGravity, f.maxFall, angle,
                                         f.speed);
                // One random word is drawn and dropped per ball. Removing the call would change
                // the later coins and beam spots.
                bosskit::nextRandom(randomSeed);
            }
        }
        return &hover;
    };

    blown.onEnter = [this] {
        // The jump comes first because it sets the new facing, which playAnimation reads.
        jumpToFarSide();
        playAnimation("Blow");
    };
    blown.update = [this](double dt) -> State* {
        if (!stepJump(false, dt))
            return &blown;
        playAnimation("Kneel");
        return &kneeling;
    };

    bosskit::hold(*this, kneeling, tuning().blow.kneelTime, rising,
                  [this] { playAnimation("KneelToStand"); });

    bosskit::hold(*this, rising, tuning().blow.riseTime, zoom, [this] {
        playAnimation("HoverToZoom");
        bosskit::playSound(*this, "fan");
    });

    zoom.update = [this](double) -> State* {
        const auto& m = tuning().zoom;
        // facing tells which wall he rose by, since jumpToFarSide turned him away from it. start
        // has the same value as sideGap, so he begins where he knelt; a different value would make
        // him skip sideways on the first step. After easeTime he holds at the far end, 80 + 320 =
        // 400 px from that wall.
        const double s = std::clamp(stateTime / m.easeTime, 0.0, 1.0);
        const double d = m.distance * qel::ease::backIn(s);
        x = static_cast<float>(facing == Facing::Right ? arenaLeft + m.start + d
                                                       : arenaRight - m.start - d);
        return stateTime > m.time ? &beamRain : &zoom;
    };

    beamRain.onEnter = [this] {
        // The spots from both walls in turn, shuffled; the first beams take the first spots.
        const auto& m = tuning().rain;
        std::vector<float> spots;
        for (int k = 0; k < m.spotsPerSide; ++k) {
            spots.push_back(arenaLeft + m.spotInset + m.spotStep * static_cast<float>(k));
            spots.push_back(arenaRight - m.spotInset - m.spotStep * static_cast<float>(k));
        }
        // A shuffle from the back: place i swaps with a random place from 0 to i. The test against
        // the size covers an empty list, where size minus 1 wraps round to a huge unsigned number
        // and the loop must not start.
        for (auto i = static_cast<std::uint32_t>(spots.size()) - 1; i >= 1 && i < spots.size();
             --i) {
            const std::uint32_t j = bosskit::nextRandom(randomSeed) % (i + 1);
            std::swap(spots[i], spots[j]);
        }
        for (int k = 0; k < m.beams && k < static_cast<int>(spots.size()); ++k)
            addBeam(m.step * k, m.lockTime, m.blastTime, spots[static_cast<std::size_t>(k)],
                    arenaBottom);
    };
    beamRain.update = [this](double) -> State* {
        // The beams outlast this state. The sixth waits 0.5 s, locks for 1.6 and blasts for 3.0,
        // so it ends about 5.1 s in, during the descent and before the next hover at about 5.5 s.
        return stateTime > tuning().rain.time ? &descend : &beamRain;
    };

    descend.onEnter = [this] {
        facing = Facing::Left;
        playAnimation("HoverIdle");
        // He is moved at once from the end of the zoom to the centre column, so the coming hover
        // can start at the centre without a jump.
        x = centreX();
        y = static_cast<float>(arenaTop + tuning().descend.depth);
    };
    descend.update = [this](double) -> State* {
        const auto& m = tuning().descend;
        // s * (2 - s) slows toward the end: half the time covers three quarters of the way. The
        // drop begins depth below the top and is half the arena high, so it ends depth below the
        // centre. With the shipped 32 that is the height the return to the hover sets and the
        // hover starts from.
        const double s = std::clamp(stateTime / m.easeTime, 0.0, 1.0);
        y = static_cast<float>((arenaTop + m.depth) + s * (2.0 - s) * (centreY() - arenaTop));
        if (stateTime <= m.time)
            return &descend;
        y = centreY() + tuning().intro.riseDepth;
        playAnimation("HoverToZoom");
        return &hover;
    };

    fanBreak.onEnter = [this] {
        // Played before the jump turns him, so the hurt pose keeps the side he faced in the hover.
        playAnimation("FanlessHurt");
        bosskit::playSound(*this, "explosion-small");
        const bool rightOfCentre = x > centreX();
        const float bx = x;
        const float by = y;
        jumpToFarSide();
        // With no spread in direction or speed, a half of the fan flies a fixed course that only
        // the drag slows.
        auto half = [this](const char* animation, float hx, float hy, float angle, float speed) {
            ParticleEmitter e = bosskit::emitter(*this, animation, ParticleEmitter::Circle);
            e.directionMode = ParticleEmitter::AsGiven;
            e.direction = angle;
            e.directionSpread = 0.0f;
            e.speed = speed;
            e.speedSpread = 0.0f;
            e.lifetime = 0.6f;
            e.dragX = 0.95f;
            e.dragY = 0.95f;
            e.particleDepth = 30;
            e.options = 140u;
            e.emit(hx, hy, 0.0f);
        };
        // The halves fly up and toward the far side, the way he leaps himself: up and left from
        // the right half of the arena, up and right otherwise.
        if (rightOfCentre) {
            half("HoverBoss/Right/Fan", bx, by - 24.0f, -3.0f * PiF / 4.0f,
                 tuning().fanBreak.halfSpeed);
            half("HoverBoss/Left/Fan", bx - 8.0f, by - 24.0f, -3.0f * PiF / 4.0f,
                 tuning().fanBreak.halfSpeedFar);
        } else {
            half("HoverBoss/Left/Fan", bx, by - 24.0f, -PiF / 4.0f, tuning().fanBreak.halfSpeed);
            half("HoverBoss/Right/Fan", bx + 8.0f, by - 24.0f, -PiF / 4.0f,
                 tuning().fanBreak.halfSpeedFar);
        }
    };
    fanBreak.update = [this](double dt) -> State* {
        // Stepping goes on after the landing, where stepJump does nothing. The state ends by time,
        // and fanlessStand does not step the jump, so a leap longer than this state would leave
        // him hanging in the air.
        if (stepJump(false, dt))
            playAnimation("FanlessCrouch");
        return stateTime > tuning().fanBreak.time ? &fanlessStand : &fanBreak;
    };
}

// --- Fanless phase ---------------------------------------------------------------------------

void HoverBoss::fireShot(State* which) {
    // The shot is told by comparing state pointers; whatever is neither shotUp nor shotMid fires
    // the down shot. Muzzle offset and angles are mirrored by facing, so facing has to be settled
    // before this call.
    const auto& m = tuning().shots;
    const bool left = facing == Facing::Left;
    const float dx = left ? -26.0f : 26.0f;
    if (which == &shotUp) {
        playAnimation("ShotUpFire");
        const double up = qel::radians(static_cast<double>(m.upAngle));
        // Negative angles point up. Facing right the up shot leaves at -22.5 degrees, facing left
        // at 180 + 22.5 = 202.5. The three balls share the angle and differ in speed, so gravity
        // brings them down at different distances.
        const auto angle = static_cast<float>(left ? Pi + up : -up);
        for (const float speed : m.upSpeeds)
            if (scene)
                scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Large), x + dx, y - 33.0f,
                                     tuning().ballGravity, m.upMaxFall, angle, speed);

    } else if (which == &shotMid) {
        playAnimation("ShotMidFire");
        const double spread = qel::radians(static_cast<double>(m.midSpread));
        // Facing right this gives -22.5, 0 and 22.5 degrees, facing left 157.5, 180 and 202.5.
        // Unlike the up shot, no gravity is passed.
        for (int k = -1; k <= 1; ++k) {
            const double base = left ? Pi : 0.0;
            const auto angle = static_cast<float>(base + k * spread);
            if (scene)
                scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Large), x + dx, y - 29.0f,
                                     angle, m.midSpeed);
        }
    } else {
        playAnimation("ShotDownFire");
        // Each burst fills a floor tile from its left edge, so a row from the right wall starts
        // a tile further out.
        const bool fromLeft = centreX() > x;
        // With 6 bursts the middle is 3 and the delays are 0.3, 0.2, 0.1, 0, 0.1 and 0.2 s. From
        // the right wall the first burst stands at 48 + 16 = 64 px in, because of the extra tile.
        const int middle = m.bursts / 2;
        for (int k = 0; k < m.bursts; ++k) {
            const float bx =
                fromLeft ? arenaLeft + m.burstInset + m.burstStep * static_cast<float>(k)
                         : arenaRight - m.burstInset - m.burstStep * static_cast<float>(k + 1);
            if (scene)
                scene->spawn<Burst>(bx, arenaBottom, m.burstDelay * std::abs(k - middle));
        }
    }
    bosskit::playSound(*this, "gun-big1");
}

void HoverBoss::buildFanlessStates() {
    fanlessStand.onEnter = [this] { playAnimation("FanlessStand"); };
    bosskit::hold(*this, fanlessStand, tuning().fanless.standTime, fanlessChoose,
                  [this] { attackCounter = 0; });

    fanlessChoose.update = [this](double) -> State* {
        const auto& f = tuning().fanless;
        if (stateTime <= f.chooseTime)
            return &fanlessChoose;
        // The wall comes with the sixth choice in a row. The count then goes on from 2, so the
        // next wall is four choices later. Each jump across clears the count on landing, so walls
        // appear only while the hero keeps out of the boss's half.
        attackCounter += 1;
        if (attackCounter == f.attacksPerWall) {
            const auto& m = tuning().wall;
            // The wall starts on the hero's side, not the boss's. Beam k waits 0.7 * k seconds, so
            // the row marches inward and its sixth beam begins to lock 3.5 s after the first.
            const bool fromLeft = centreX() > heroX();
            for (int k = 0; k < m.beams; ++k) {
                const float bx = fromLeft
                                     ? arenaLeft + m.inset + m.spacing * static_cast<float>(k)
                                     : arenaRight - m.inset - m.spacing * static_cast<float>(k);
                addBeam(m.step * k, m.lockTime, m.blastTime, bx, arenaBottom);
            }
            attackCounter = f.attacksAfterWall;
        }
        // The coin is tossed before the halves are compared, one draw per choice either way. The
        // level shot is possible at both ranges; the down shot needs a shared half and the up shot
        // needs separate ones.
        const bool heads = coin();
        if (sameHalf())
            return heads ? &shotDown : &shotMid;
        return heads ? &shotMid : &shotUp;
    };

    const struct {
        State* state;
        const char* ready;
    } shots[] = {
        {&shotUp, "ShotUpReady"}, {&shotMid, "ShotMidReady"}, {&shotDown, "ShotDownReady"}};
    for (const auto& shot : shots) {
        // The lambdas copy the state pointer and the name, because the array they come from is
        // gone once this function returns.
        State* self = shot.state;
        const std::string ready = shot.ready;
        self->onEnter = [this, ready] { playAnimation(ready); };
        self->update = [this, self](double) -> State* {
            if (stateTime <= tuning().shots.readyTime)
                return self;
            fireShot(self);
            return &shotRecover;
        };
    }

    shotRecover.update = [this](double) -> State* {
        if (stateTime <= tuning().shots.recoverTime)
            return &shotRecover;
        // The hero's position is checked again after the shot, so he can bring on or avoid the
        // jump while it is being readied and fired.
        return sameHalf() ? &fanlessKneel : &fanlessChoose;
    };

    fanlessKneel.onEnter = [this] { playAnimation("FanlessKneel"); };
    bosskit::hold(*this, fanlessKneel, tuning().sideJump.kneelTime, fanlessJump, [this] {
        const auto& m = tuning().sideJump;
        // The target is the wall opposite his half, and exactly on the centre that is the right
        // one. The apex is measured from the floor and not from his y.
        const float tx =
            x <= centreX() ? arenaRight - tuning().sideGap : arenaLeft + tuning().sideGap;
        startJump(tx, arenaBottom, arenaBottom - m.rise, m.time);
    });

    fanlessJump.onEnter = [this] { playAnimation("FanlessJumpUp"); };
    fanlessJump.update = [this](double dt) -> State* {
        return stepJump(true, dt) ? &fanlessLand : &fanlessJump;
    };

    fanlessLand.onEnter = [this] {
        // He flies with his old facing and turns back toward the centre on landing, before the
        // landing animation is picked.
        facing = x > centreX() ? Facing::Left : Facing::Right;
        playAnimation("FanlessJumpLand");
        bosskit::playSound(*this, "land3");
    };
    bosskit::hold(*this, fanlessLand, tuning().sideJump.landTime, fanlessChoose,
                  [this] { attackCounter = 0; });
}

// --- Death -----------------------------------------------------------------------------------

void HoverBoss::buildDeathStates() {
    deathFall.onEnter = [this] {
        playAnimation("FanlessHurt");
        const auto& m = tuning().death;
        // He falls away from a hero who stands on his inner side, otherwise to the centre. In an
        // arena from 0 to 400 with the boss at 80, a hero at 200 sends him to x = 24 and a hero at
        // 40 sends him to 200.
        const float hx = heroX();
        const float c = centreX();
        float tx = c;
        if (hx > x && c > x)
            tx = arenaLeft + m.gap;
        else if (x > hx && x > c)
            tx = arenaRight - m.gap;
        // The apex is taken from the higher of his position and the floor, so the arc rises above
        // the floor line before it drops 48 px below it.
        startJump(tx, arenaBottom + m.drop, std::min(y, arenaBottom) - m.rise, m.time);
    };
    deathFall.update = [this](double dt) -> State* {
        return stepJump(false, dt) ? &dying : &deathFall;
    };

    dying.onEnter = [this] {
        if (sprite)
            sprite->flashTimer = 2.0;
        // Removed beams don't run the end of their blast, which is what would stop the shared
        // loop, so it is stopped by hand here.
        bosskit::stopInstance(zapLoop.get());
        if (scene)
            scene->removeAll<ZapBeam>();
        activeBeams = 0;
        bosskit::stopMusic(*this);
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f);
    };
    dying.update = [this](double) -> State* {
        return stateTime > tuning().death.dyingTime ? &dead : &dying;
    };

    bosskit::finale(*this, sprite, explosionLoop, StageIndex, dead, outro, [this] {
        // The fire goes out with the boss, unless the hero went down first.
        if (bosskit::heroIsDown(*this))
            return;
        if (Stage* play = bosskit::stage(*this))
            play->putOutHarmTiles();
        bosskit::setLayerVisible(*this, "BossFire", false);
        smokeOn = false;
    });
}

// --- Entity hooks ----------------------------------------------------------------------------

void HoverBoss::init() {
    sprite = bosskit::addSprite(*this, 40);
    zapLoop = bosskit::soundVoice(*this, "zap2");
    explosionLoop = bosskit::makeExplosionLoop(*this);
    facing = Facing::Left;
    // The smoke comes from a line across the whole arena, 32 px below the floor, and drifts
    // straight up.
    smoke = bosskit::emitter(*this, "Particles/Smoke", ParticleEmitter::Line);
    smoke.offsetX = arenaLeft;
    smoke.offsetY = arenaBottom + 32.0f;
    smoke.endX = arenaRight;
    smoke.endY = arenaBottom + 32.0f;
    smoke.directionMode = ParticleEmitter::AsGiven;
    smoke.direction = -PiF / 2.0f;
    smoke.speed = 160.0f;
    smoke.speedSpread = 60.0f;
    smoke.dragX = 0.96f;
    smoke.dragY = 0.96f;
    smoke.count = 30;
    smoke.particleDepth = 60;
    smoke.options = 20u;
    if (Stage* play = bosskit::stage(*this))
        play->setSwitch(0, true);
    changeState(&waiting);
}

void HoverBoss::update(double dt) {
    // The base update goes first, so the bob below judges the height he has reached in this step.
    Actor::update(dt);
    bobClock += dt;
    if (sprite) {
        // The bob applies only when he is more than 16 px above the floor. It shifts the sprite
        // and leaves x and y alone, so jumps and position checks are unaffected.
        if (y < arenaBottom - 16.0f) {
            sprite->x = static_cast<float>(4.0 * std::cos(bobClock));
            sprite->y =
                static_cast<float>(2.0 * std::cos(1.5 * bobClock) * std::cos(5.0 * bobClock));
        } else {
            sprite->x = 0.0f;
            sprite->y = 0.0f;
        }
    }
    if (smokeOn) {
        smokeTimer = std::max(0.0, smokeTimer - dt);
        if (smokeTimer <= 0.0) {
            // The timer is set afresh and not topped up, so a slow frame gives one puff and no
            // burst to catch up.
            smokeTimer = 0.1;
            Stage* play = bosskit::stage(*this);
            smoke.emit(0.0f, 0.0f, play ? play->worldDrift() / 100.0f : 0.0f);
        }
    }
}

void HoverBoss::onRemove() {
    Stage* play = bosskit::stage(*this);
    // The drift, the switch and the sounds reach beyond the boss himself, so they are put back
    // here however he comes to be removed.
    if (play)
        play->setWorldDrift(0.0f);
    if (scene)
        scene->removeAll<ZapBeam>();
    // Removed beams never end their blast; the count would otherwise stay raised.
    activeBeams = 0;
    if (play)
        play->setSwitch(0, true);
    bosskit::stopInstance(zapLoop.get());
    bosskit::stopInstance(explosionLoop.get());
}

HurtResult HoverBoss::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    // Hero bullets reach every actor, so the rise before the fight must refuse them here.
    if (!hittable || hurtTimer > 0.0)
        return HurtResult::Ignored;
    // With 16 hit points and the break at 10, the first six accepted hits land here. Hits while he
    // is blown, kneeling, zooming or calling beams cost a point too, but only one in the hover
    // throws him.
    if (hitPoints > tuning().fanBreakAt) {
        hitPoints -= 1;
        if (currentState == &hover)
            setState(&blown);
        hurtReaction();
        return HurtResult::Hurt;
    }
    // At the break value only a hit in the hover takes the point. Elsewhere he flashes and sounds
    // hurt but stays at 10, so the fan can't be lost outside the hover and the fanless phase can't
    // be skipped.
    if (hitPoints == tuning().fanBreakAt) {
        if (currentState == &hover) {
            setState(&fanBreak);
            hitPoints -= 1;
        }
        hurtReaction();
        return HurtResult::Hurt;
    }
    // Once beaten he refuses further hits, so the death fall can't be started twice.
    if (hitPoints <= 0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    // A false result marks the killing hit. The death may cut into any fanless state, even a jump,
    // because deathFall starts a jump of its own from where he is.
    if (bosskit::wound(*this, sprite, hitPoints))
        return HurtResult::Hurt;
    setState(&deathFall);
    return HurtResult::Killed;
}

// --- Zap beam --------------------------------------------------------------------------------

ZapBeam::ZapBeam(HoverBoss* owner, double delay, double lockTime, double blastTime, float x,
                 float y, const HoverBossTuning& record)
    : Actor(x, y), owner(owner), delay(delay), lockTime(lockTime), blastTime(blastTime),
      tuning_(record) {
    // The constructor's parameters hide the members of the same name, so the lambdas, which
    // capture only this, have to write this-> to reach them.
    waiting.update = [this](double) -> State* {
        return stateTime >= this->delay ? &locking : &waiting;
    };

    locking.onEnter = [this] {
        if (sprite) {
            sprite->x = 0.0f;
            sprite->y = -8.0f;
            sprite->play("Bullets/Reticle", 0.0);
        }
        bosskit::playSound(*this, "lock-blip");
    };
    locking.update = [this](double) -> State* {
        if (stateTime < this->lockTime)
            return &locking;
        if (sprite) {
            sprite->y = 0.0f;
            sprite->play("PillarBlast/Loop", 0.0);
        }
        if (this->owner) {
            if (this->owner->zapLoop)
                this->owner->zapLoop->play(true);
            // This count is matched by the one taken off when the blast ends. With two beams
            // overlapping it goes 2, 1, 0, and the shared loop stops only at 0.
            this->owner->activeBeams += 1;
        }
        return &blasting;
    };

    blasting.update = [this](double) -> State* {
        if (stateTime < this->blastTime)
            return &blasting;
        if (this->owner) {
            this->owner->activeBeams -= 1;
            if (this->owner->activeBeams < 1)
                bosskit::stopInstance(this->owner->zapLoop.get());
        }
        if (sprite)
            sprite->play("PillarBlast/Outro", 0.0);
        return &fading;
    };

    fading.update = [this](double) -> State* {
        // This state has no successor. The pendingRemoval test keeps the removal from being asked
        // for again on later steps.
        if (stateTime > tuning().beamFadeTime && !pendingRemoval)
            bosskit::remove(*this);
        return &fading;
    };
}

ZapBeam::~ZapBeam() = default;

void ZapBeam::init() {
    sprite = bosskit::addSprite(*this, 20);
    // Down to the floor under the given point: the top of the first solid tile row, or the row
    // at or below 1000 px over a bottomless column.
    if (Stage* play = bosskit::stage(*this)) {
        // The search starts 8 px above the point so that a floor exactly at y is found. For y =
        // 224, 216 is tested first, then 232; if that tile is solid, y becomes 14 * 16 = 224.
        // Without a stage y stays as given.
        float fy = y - 8.0f;
        while (fy < 1000.0f && !play->isSolidTile(play->getCollisionTile(x, fy), true))
            fy += 16.0f;
        y = std::floor(fy / 16.0f) * 16.0f;
    }
    // With no delay the reticle shows at once, as for the first beam of a rain or a wall. This
    // comes last because the entry of locking uses the sprite made above.
    changeState(delay > 0.0 ? &waiting : &locking);
}
