/*
 * A boss fight run as a chain of states, with the weapons he leaves or throws as actors of their
 * own. Each state's update handler returns the state to be in next, its own address to stay, and
 * most waits compare stateTime with the tuning record. The handlers move x and y themselves from
 * velocityX and accelerationX, which carry over from one state to the next unless a state resets
 * them. hurt() cuts in from outside the chain: it sends him to plant the spear at one hit count
 * and to dying at the last. The spear, its lightning and the swords hold their own copy of the
 * tuning and live in the scene until they remove themselves or his death clears them.
 */
#include "bosses/hoplite.h"

#include "bosses/boss_kit.h"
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
const HopliteFactory hopliteFactory;
// Statics in one file are built from top to bottom, so the factory above has to stay first to
// exist when it is handed over here.
EntityFactoryRegistration hopliteRegistration("Hoplite", hopliteFactory);

constexpr float Pi = std::numbers::pi_v<float>;

// Particle option bits as the emitters take them.
constexpr std::uint32_t GlassOptions = 220; // gravity, collision, random rotation, animate, loop
constexpr std::uint32_t SmokeOptions = 20;  // random rotation, animate

} // namespace

std::unique_ptr<Entity> HopliteFactory::create(const Tilemap::MapObject& object) const {
    // No record is passed, so a boss placed on a map fights with the default HopliteTuning.
    return std::make_unique<Hoplite>(object);
}

// --- Hoplite -------------------------------------------------------------------------------------

Hoplite::Hoplite(const Tilemap::MapObject& object, const HopliteTuning& record)
    : Actor(object), bosskit::Arena(object), tuning_(record) {
    hittable = false; // behind the window until it has landed
    deactivateOffscreen = false;
    respawnsAtSpawn = false;
    // The throws draw their jitter from this seed, so every new boss starts from the same value.
    randomSeed = Seed;
    spawnX = centre();
    // His y is level with the floor when he stands on it, so with the floor at 400 he waits at 320
    // and the leap ends at 400.
    spawnY = arenaBottom - tuning().wake.windowHeight;
    hitPoints = tuning().maxHitPoints;
    // The moves by name, for the diagnosis of a lost fight.
    for (const auto& [state, name] :
         {std::pair<State*, const char*>{&leap, "leap"},
          std::pair<State*, const char*>{&spearWalk, "spear walk"},
          std::pair<State*, const char*>{&spearAttack, "thrust"},
          std::pair<State*, const char*>{&toCentre, "to the centre"},
          std::pair<State*, const char*>{&strike, "plant the spear"},
          std::pair<State*, const char*>{&strikeRecover, "after the plant"},
          std::pair<State*, const char*>{&swordWalk, "sword walk"},
          std::pair<State*, const char*>{&swordThrow, "throw swords"},
          std::pair<State*, const char*>{&throwRecover, "after the throw"}})
        state->name = name;

    // The builders only fill in the handlers; nothing is entered until init() has made the sprite
    // that the first enter handler animates.
    buildArrival();
    buildFight();
    buildDefeat();
}

void Hoplite::buildArrival() {
    waitState.onEnter = [this] { playAnimation("Idle"); };
    waitState.update = [this](double) -> State* {
        // In an arena from 0 to 400 the middle is 200, which puts the wake line at 328.
        if (heroInside(*this, centre() + tuning().wake.wakeReach))
            return &lock;
        return &waitState;
    };

    lock.onEnter = [this] { bosskit::lockArena(*this, true); };
    lock.update = [this](double) -> State* {
        return stateTime >= tuning().wake.lockTime ? &look : &lock;
    };

    look.onEnter = [this] { playAnimation("Look"); };
    look.update = [this](double) -> State* {
        return stateTime >= tuning().wake.lookTime ? &crouch : &look;
    };

    crouch.onEnter = [this] { playAnimation("Jump"); };
    crouch.update = [this](double) -> State* {
        return stateTime >= tuning().wake.crouchTime ? &leap : &crouch;
    };

    leap.onEnter = [this] { leapIn(); };
    leap.update = [this](double dt) -> State* {
        // updateLeap answers true on one step only and false again after it, so the landing has to
        // be acted on at once. The flight time must be above zero, as a flight that counts as over
        // before its first step would not report a landing.
        if (!updateLeap(dt))
            return &leap;
        bosskit::playSound(*this, "land2");
        bosskit::shake(*this, 0.4, 15.0, 3.0);
        playAnimation("JumpLand");
        return &land;
    };

    land.update = [this](double) -> State* {
        if (stateTime < tuning().leap.landTime)
            return &land;
        // Blows count from here on, while he is still arming, not from the moment he touches the
        // floor.
        hittable = true;
        bosskit::playSound(*this, "swoosh6");
        return &arm;
    };

    arm.update = [this](double) -> State* {
        if (stateTime < tuning().leap.armTime)
            return &arm;
        // Weapon and facing come before playAnimation, which builds its path from both; called
        // earlier, it would still pick the unarmed set.
        weapon = HopliteWeaponSpear;
        faceAndDrift(!(heroX() < x), tuning().walk.driftSpeed, tuning().walk.acceleration);
        playAnimation("Walk");
        return &spearWalk;
    };
}

void Hoplite::buildFight() {
    spearWalk.onEnter = [this] { playAnimation("Walk"); };
    spearWalk.update = [this](double dt) -> State* { return updateSpearWalk(dt); };

    spearAttack.onEnter = [this] { playAnimation("Attack"); };
    spearAttack.update = [this](double dt) -> State* {
        const auto& m = tuning().thrust;
        const auto f = static_cast<float>(dt);
        // The brake takes a share of the speed left, so he slides to a near stop instead of
        // halting. At 60 steps a second and a brake of 2 each step keeps about 97 %: 130 px/s is
        // down to roughly 2 after two seconds, some 65 px further on. The share taken in one step
        // has to stay below 1, or he would be thrown backwards.
        velocityX -= m.brake * velocityX * f;
        x += velocityX * f;
        // The spear walk's wall gaps hold while he thrusts.
        const float wallGap = tuning().spearWalk.wallGap;
        if (velocityX < 0.0f && x < arenaLeft + wallGap) {
            x = arenaLeft + wallGap;
            velocityX = accelerationX = 0.0f;
            facing = Facing::Right;
        } else if (velocityX > 0.0f && x > arenaRight - wallGap) {
            x = arenaRight - wallGap;
            velocityX = accelerationX = 0.0f;
            facing = Facing::Left;
        }
        if (stateTime < m.time)
            return &spearAttack;
        // He aims anew once the thrust is over, since the hero may have changed sides. A hero 90
        // px away is met at a steady 60 px/s with no acceleration; one 120 px away lets him keep
        // what speed the brake left and build up from there.
        const float hx = heroX();
        const bool right = hx >= x;
        const float s = right ? 1.0f : -1.0f;
        facing = right ? Facing::Right : Facing::Left;
        if (std::fabs(hx - x) < m.nearStepRange) {
            velocityX = m.nearStepSpeed * s;
            accelerationX = 0.0f;
        } else {
            accelerationX = m.farAcceleration * s;
        }
        return weapon == HopliteWeaponSword ? &swordWalk : &spearWalk;
    };

    toCentre.onEnter = [this] {
        const auto& m = tuning().walk;
        // Standing exactly on the spot counts as heading left; the first small step then carries
        // him past it and he stops, so this case needs no test of its own.
        faceAndDrift(centre() + tuning().plant.offset > x, m.driftSpeed, m.acceleration);
        playAnimation("Walk");
    };
    toCentre.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        const float target = centre() + tuning().plant.offset;
        const float top = tuning().walk.topSpeed;
        velocityX = std::clamp(velocityX + accelerationX * f, -top, top);
        x += velocityX * f;
        // Arrival is noticed by passing the target, because a step seldom ends exactly on it. He
        // is not set back: at 130 px/s and 60 steps a second he stands at most about 2 px beyond.
        if (facing == Facing::Right && x > target) {
            // Coming from the left he turns round, so from either side he ends up facing left,
            // toward the middle where the spear goes in.
            facing = Facing::Left;
            velocityX = accelerationX = 0.0f;
            return &strike;
        }
        if (facing == Facing::Left && x < target) {
            velocityX = accelerationX = 0.0f;
            return &strike;
        }
        return &toCentre;
    };

    strike.onEnter = [this] { playAnimation("Strike"); };
    strike.update = [this](double) -> State* { return updateStrike(); };

    strikeRecover.update = [this](double) -> State* {
        return stateTime >= tuning().plant.recoverTime ? &swordWalk : &strikeRecover;
    };

    swordThrow.onEnter = [this] { playAnimation("Attack"); };
    swordThrow.update = [this](double) -> State* { return throwSwords(); };

    throwRecover.update = [this](double) -> State* {
        return stateTime >= tuning().swordThrow.recoverTime ? &swordWalk : &throwRecover;
    };

    // He sets off from a stand the way he already faces, not toward the hero; in this phase only
    // the walls turn him. At 50 px/s² he reaches the top speed of 50 after one second, so a
    // two-second walk covers about 75 px. Walk, throw and recovery then repeat every 4.5 seconds.
    swordWalk.onEnter = [this] {
        const float a = tuning().walk.acceleration;
        velocityX = 0.0f;
        accelerationX = facing == Facing::Right ? a : -a;
        playAnimation("Walk");
    };
    swordWalk.update = [this](double dt) -> State* { return updateSwordWalk(dt); };
}

void Hoplite::buildDefeat() {
    dying.onEnter = [this] {
        // Cleared before the animation is chosen, as "Jumping" is taken from the unarmed set.
        weapon = HopliteWeaponNone;
        playAnimation("Jumping");
        if (scene) {
            scene->removeAll<HopliteSpear>();
            scene->removeAll<HopliteSword>();
            scene->removeAll<BallLightning>();
        }
        // The scene owned the spear and has just been told to remove it, so the pointer must not
        // outlive it.
        spear = nullptr;
        bosskit::explode(*this, explosionLoop.get(), x, y - 48.0f);
    };
    dying.update = [this](double) -> State* {
        const auto& m = tuning().death;
        // Back ease-out of the lift over the fall.
        const double lift = qel::ease::backOut(std::min(stateTime / m.time, 1.0));
        if (sprite)
            sprite->y = static_cast<float>(-16.0 * lift);
        return stateTime >= m.time ? &dead : &dying;
    };

    dead.onEnter = [this] { bosskit::standDown(*this, explosionLoop.get()); };
    dead.update = [this](double) -> State* { return &dead; };
}

// The header only forward-declares SoundInstance, so the destructor has to be defined here, where
// the full type is known to the unique_ptr.
Hoplite::~Hoplite() {
    explosionLoop.reset();
}

void Hoplite::init() {
    sprite = bosskit::addSprite(*this, 101);
    facing = Facing::Left;
    explosionLoop = bosskit::makeExplosionLoop(*this);
    // This runs the wait's enter handler, which plays an animation, so the sprite and the facing
    // have to be set by now.
    changeState(&waitState);
}

HurtResult Hoplite::hurt(Sprite*, const qel::Atlas::Hitbox& box, int, float, float) {
    // A beaten boss takes no more blows: another killing hit would restart the death.
    if (!hittable || hitPoints <= 0)
        return HurtResult::Ignored;
    // Tested ahead of the hurt timer, so a blow on the shield rings and counts as blocked even
    // while he is still immune from the last hit.
    if (box.hasName("EnemyBlock")) {
        bosskit::playSound(*this, "shield1");
        return HurtResult::Blocked;
    }
    if (hurtTimer > 0.0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    // Hit points drop by one at a time, so the equality holds for a single blow, the tenth of
    // twenty. It breaks off whatever move he is in, and he can still be hurt on his way to the
    // middle.
    if (hitPoints == tuning().plant.hitPoints)
        changeState(&toCentre);
    if (bosskit::wound(*this, sprite, hitPoints))
        return HurtResult::Hurt;
    changeState(&dying);
    return HurtResult::Killed;
}

// Facing and weapon are read at the moment of the call, so a turn does not show until this is
// called again; that is why the walks replay "Walk" at a wall.
void Hoplite::playAnimation(const std::string& name) {
    if (!sprite)
        return;
    std::string path = "Hoplite/";
    if (weapon == HopliteWeaponNone) {
        path += "Spawn/";
    } else {
        path += weapon == HopliteWeaponSpear ? "Spear/" : "Sword/";
        path += facing == Facing::Left ? "Left/" : "Right/";
    }
    sprite->play(path + name, 0.0);
}

void Hoplite::leapIn() {
    bosskit::playSound(*this, "glass-break");
    struct Pane {
        const char* animation;
        int count;
        float lifetime;
        // Left, top, right and bottom of the box the glass starts in, measured from his position;
        // negative y is above his feet.
        float area[4];
        float spread;
        float speed;
    };
    static const Pane panes[] = {
        {"Particles/Glass/PaneA", 5, 2.0f, {-20, -68, 20, -4}, Pi / 8.0f, 100.0f},
        {"Particles/Glass/PaneC", 10, 3.0f, {-30, -60, 30, -4}, Pi / 8.0f, 180.0f},
        {"Particles/Glass/PaneD", 8, 3.0f, {-30, -60, 30, -4}, Pi / 4.0f, 200.0f},
    };
    for (const Pane& pane : panes) {
        ParticleEmitter glass = bosskit::emitter(*this, pane.animation, ParticleEmitter::Box);
        glass.directionMode = ParticleEmitter::AsGiven;
        glass.options = GlassOptions;
        glass.particleDepth = 30;
        // y grows downward, so minus a quarter turn points straight up; directionSpread opens the
        // spray around it.
        glass.direction = -Pi / 2.0f;
        glass.delay = 0.0f;
        glass.delayStep = 0.1f;
        glass.count = pane.count;
        glass.lifetime = pane.lifetime;
        glass.offsetX = pane.area[0];
        glass.offsetY = pane.area[1];
        glass.endX = pane.area[2];
        glass.endY = pane.area[3];
        glass.directionSpread = pane.spread;
        glass.speed = pane.speed;
        glass.speedSpread = 60.0f;
        glass.emit(x, y, 0.0f);
    }
    playAnimation("Jumping");
    leapStartX = x;
    leapStartY = y;
    // The hero's place is taken once, at take-off, so a hero who keeps moving is not followed
    // through the air.
    leapTargetX = heroX();
    leapTargetY = arenaBottom;
    const auto& m = tuning().leap;
    // From a window at 320 the apex is 280, and he then drops to a floor at 400.
    leapApexY = leapStartY - m.rise;
    leapTime = 0.0;
    leapDuration = m.flightTime;
    smokePuff(x, y);
}

bool Hoplite::updateLeap(double dt) {
    if (leapTime >= leapDuration)
        return false;
    leapTime += dt;
    if (leapTime >= leapDuration) {
        // The last step sets him on the target itself, so a long frame cannot carry him past it or
        // leave him short of the floor.
        x = leapTargetX;
        y = leapTargetY;
        smokePuff(x, y);
        return true;
    }
    const auto p = static_cast<float>(leapTime / leapDuration);
    // Sideways he moves evenly while the arc shapes only the height: a quarter into a leap from
    // 200 to 300 he is at 225.
    x = (1.0f - p) * leapStartX + p * leapTargetX;
    y = bosskit::jumpArc(leapStartY, leapApexY, leapTargetY, p).y;
    return false;
}

State* Hoplite::updateSpearWalk(double dt) {
    const auto& m = tuning().spearWalk;
    const auto f = static_cast<float>(dt);
    const float top = tuning().walk.topSpeed;
    velocityX = std::clamp(velocityX + accelerationX * f, -top, top);
    x += velocityX * f;
    // Only a step heading into the wall turns him. The turn negates the acceleration, so a second
    // one while he was already leaving would send him back at the wall.
    if (velocityX < 0.0f && x < arenaLeft + m.wallGap) {
        x = arenaLeft + m.wallGap;
        velocityX = 0.0f;
        accelerationX = -accelerationX;
        facing = Facing::Right;
        playAnimation("Walk");
    } else if (velocityX > 0.0f && x > arenaRight - m.wallGap) {
        x = arenaRight - m.wallGap;
        velocityX = 0.0f;
        accelerationX = -accelerationX;
        facing = Facing::Left;
        playAnimation("Walk");
    }
    // Turning at a wall does not restart stateTime, so the half second counts from the start of
    // the walk. After that he goes on pacing until the hero is closer than 80 px; at exactly 80 he
    // does not thrust.
    if (stateTime >= m.time && std::fabs(heroX() - x) < m.thrustRange)
        return &spearAttack;
    return &spearWalk;
}

State* Hoplite::updateSwordWalk(double dt) {
    const auto& m = tuning().swordWalk;
    const auto f = static_cast<float>(dt);
    velocityX = std::clamp(velocityX + accelerationX * f, -m.topSpeed, m.topSpeed);
    x += velocityX * f;
    // No test of the heading is needed here, unlike in the spear walk: the acceleration is given a
    // fixed sign away from the wall, so repeating the turn changes nothing.
    if (x < arenaLeft + m.wallGap) {
        x = arenaLeft + m.wallGap;
        velocityX = 0.0f;
        accelerationX = tuning().walk.acceleration;
        facing = Facing::Right;
        playAnimation("Walk");
    } else if (x > arenaRight - m.wallGap) {
        x = arenaRight - m.wallGap;
        velocityX = 0.0f;
        accelerationX = -tuning().walk.acceleration;
        facing = Facing::Left;
        playAnimation("Walk");
    }
    return stateTime >= m.time ? &swordThrow : &swordWalk;
}

State* Hoplite::throwSwords() {
    const auto& m = tuning().swordThrow;
    if (stateTime < m.time)
        return &swordThrow;
    const bool left = facing == Facing::Left;
    const float step = qel::radians(m.fanStep);
    const float jitter = qel::radians(m.fanJitter);
    for (int i = 0; i < m.swords; ++i) {
        // From straight up, each sword a step further toward his facing.
        const float b = (left ? -1.0f : 1.0f) * static_cast<float>(i);
        // The two draws are separate statements to keep their order fixed; as arguments of one
        // call they could be evaluated either way round and the same seed could give other throws.
        const auto u1 = static_cast<float>(bosskit::nextUnit(randomSeed));
        const float angle = b * step - qel::radians(90.0f) + u1 * jitter;
        const auto u2 = static_cast<float>(bosskit::nextUnit(randomSeed));
        // The height of the throw does not depend on the fan angle: with u2 from 0 to 1 the sword
        // starts upward at 180 down to 130 px/s.
        const float vy = u2 * m.speedSpreadY - m.speedY;
        // Facing right and without jitter the three swords fly at -90, -67.5 and -45 degrees,
        // which makes about 0, 77 and 141 px/s sideways.
        const float vx = m.speed * std::cos(angle);
        // The vertical speed goes first and the horizontal one last. All four are floats, so the
        // compiler would not notice a swap.
        if (scene)
            scene->spawn<HopliteSword>(vy, left ? x - 16.0f : x + 16.0f, y - 48.0f, vx, tuning());
    }
    return &throwRecover;
}

State* Hoplite::updateStrike() {
    if (stateTime < tuning().plant.strikeTime)
        return &strike;
    if (scene)
        spear = scene->spawn<HopliteSpear>(facing, arenaLeft, arenaTop, arenaRight, arenaBottom,
                                           centre(), arenaBottom, tuning());
    // The sprite keeps its last spear animation through the recovery; the sword shows when the
    // sword walk next calls playAnimation.
    weapon = HopliteWeaponSword;
    bosskit::playSound(*this, "thud1");
    return &strikeRecover;
}

float Hoplite::heroX() const {
    // Starting from his own position means that if the call leaves the values alone, the hero
    // counts as being at distance zero.
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hx;
}

void Hoplite::smokePuff(float px, float py) {
    ParticleEmitter smoke = bosskit::emitter(*this, "Particles/Smoke", ParticleEmitter::Circle);
    smoke.directionMode = ParticleEmitter::AsGiven;
    smoke.count = 3;
    smoke.direction = -Pi / 2.0f;
    smoke.directionSpread = Pi / 3.0f;
    smoke.speed = 30.0f;
    smoke.speedSpread = 10.0f;
    smoke.delayStep = 0.1f;
    smoke.particleDepth = 51;
    smoke.options = SmokeOptions;
    smoke.emit(px, py, 0.0f);
}

// Facing, speed and acceleration get the same sign together, so he does not set off backwards. The
// animation is left to the caller, who has to play it afterwards for the new side to show.
void Hoplite::faceAndDrift(bool right, float speed, float acceleration) {
    facing = right ? Facing::Right : Facing::Left;
    velocityX = right ? speed : -speed;
    accelerationX = right ? acceleration : -acceleration;
}

// --- HopliteSpear --------------------------------------------------------------------------------

HopliteSpear::HopliteSpear(Facing side, float left, float top, float right, float bottom, float px,
                           float py, const HopliteTuning& record)
    : Actor(px, py), arenaLeft(left), arenaTop(top), arenaRight(right), arenaBottom(bottom),
      tuning_(record) {
    facing = side;
    // After three seconds of being struck in, the spear loops through electrify, charge and
    // cooldown. The first pair of balls leaves 3.8 seconds after it appears and another every 2.8
    // seconds. No state ends the loop; the spear stays until the boss's death removes it.
    strike.onEnter = [this] { playAnimation("Strike"); };
    strike.update = [this](double) -> State* {
        return stateTime >= tuning().plantedSpear.strikeTime ? &electrify : &strike;
    };
    electrify.onEnter = [this] { playAnimation("Electrify"); };
    electrify.update = [this](double) -> State* {
        if (stateTime < tuning().plantedSpear.electrifyTime)
            return &electrify;
        bosskit::playSound(*this, "zap");
        return &charge;
    };
    // Without an enter handler the "Electrify" animation simply carries on through the charge and
    // the cooldown.
    charge.update = [this](double) -> State* {
        if (stateTime < tuning().plantedSpear.chargeTime)
            return &charge;
        if (scene) {
            scene->spawn<BallLightning>(Facing::Left, x, y, arenaLeft, arenaTop, arenaRight,
                                        arenaBottom, tuning());
            scene->spawn<BallLightning>(Facing::Right, x, y, arenaLeft, arenaTop, arenaRight,
                                        arenaBottom, tuning());
        }
        return &cooldown;
    };
    cooldown.update = [this](double) -> State* {
        return stateTime >= tuning().plantedSpear.cooldownTime ? &electrify : &cooldown;
    };
}

HopliteSpear::~HopliteSpear() = default;

void HopliteSpear::init() {
    sprite = bosskit::addSprite(*this, 102);
    changeState(&strike);
}

void HopliteSpear::playAnimation(const std::string& name) {
    if (sprite)
        sprite->play((facing == Facing::Left ? "Hoplite/Weapons/Spear/Left/"
                                             : "Hoplite/Weapons/Spear/Right/") +
                         name,
                     0.0);
}

// --- BallLightning -------------------------------------------------------------------------------

BallLightning::BallLightning(Facing side, float px, float py, float left, float top, float right,
                             float bottom, const HopliteTuning& record)
    : Actor(px, py), arenaLeft(left), arenaTop(top), arenaRight(right), arenaBottom(bottom),
      tuning_(record) {
    facing = side;
}

void BallLightning::init() {
    if (scene)
        sprite = scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this),
                                  "Hoplite/Weapons/BallLightning", 100);
}

void BallLightning::update(double dt) {
    Actor::update(dt);
    const float speed = tuning().plantedSpear.ballSpeed;
    x += static_cast<float>(dt) * (facing == Facing::Left ? -speed : speed);
    // From the middle of an arena 400 px wide a ball at 100 px/s is gone after two seconds, before
    // the spear sends the next pair.
    if (x < arenaLeft || x > arenaRight)
        bosskit::remove(*this);
}

// --- HopliteSword --------------------------------------------------------------------------------

HopliteSword::HopliteSword(float vy, float px, float py, float vx, const HopliteTuning& record)
    : Actor(px, py), velocityX(vx), velocityY(vy), tuning_(record) {
    // The side is settled once, from the starting speed, and zero counts as right. A bounce
    // reverses the flight but not the facing, so the sword keeps the same set of animations.
    facing = vx < 0.0f ? Facing::Left : Facing::Right;

    fly.onEnter = [this] {
        if (sprite)
            sprite->play(sidePath("Fly"), 0.0);
    };
    fly.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        // Thrown up at 180 px/s against a gravity of 300, a sword climbs for 0.6 seconds and about
        // 54 px; at 130 it is about 28 px.
        velocityY += tuning().thrownSword.gravity * f;

        x += velocityX * f;
        y += velocityY * f;
        if (bosskit::solidAt(*this, x - 8.0f, y)) {
            // The sword is probed 8 px to either side and pushed out to the edge of the 16 px
            // grid. With x at 108 the left probe is at 100, the edge is 112 and x becomes 120.
            // Left inside the wall, it would be found solid again on the next step and turned back
            // into it.
            x = std::ceil((x - 8.0f) / 16.0f) * 16.0f + 8.0f;
            velocityX = -velocityX;
        } else if (bosskit::solidAt(*this, x + 8.0f, y)) {
            x = std::floor((x + 8.0f) / 16.0f) * 16.0f - 8.0f;
            velocityX = -velocityX;
        }
        if (velocityY > 0.0f) {
            // Both speeds are cleared at the top, so after the hover it drops straight down from
            // rest.
            velocityX = velocityY = 0.0f;
            return &hover;
        }
        return &fly;
    };

    hover.update = [this](double dt) -> State* {
        // It does not hang quite still: at 5 px/s it drifts up about 15 px over the three seconds.
        y -= 5.0f * static_cast<float>(dt);
        return stateTime >= tuning().thrownSword.hoverTime ? &fall : &hover;
    };

    fall.onEnter = [this] {
        if (sprite)
            sprite->play(sidePath("Idle"), 0.0);
    };
    fall.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        velocityY += tuning().thrownSword.gravity * f;

        y += velocityY * f;
        if (bosskit::solidAt(*this, x, y)) {
            // Sets the point on the top edge of the grid cell it entered: a y of 205 becomes 192.
            y = std::floor(y / 16.0f) * 16.0f;
            return &stuck;
        }
        return &fall;
    };

    stuck.onEnter = [this] {
        bosskit::playSound(*this, "land3");
        if (sprite)
            sprite->play(sidePath("Strike"), 0.0);
    };
    stuck.update = [this](double) -> State* {
        return stateTime >= tuning().thrownSword.stuckTime ? &sink : &stuck;
    };

    sink.update = [this](double) -> State* {
        // Only the sprite slides down, 32 px over the one second, while the sword's own position
        // stays on the floor.
        if (sprite)
            sprite->y = static_cast<float>(32.0 * stateTime);
        if (stateTime >= tuning().thrownSword.sinkTime)
            bosskit::remove(*this);
        return &sink;
    };
}

HopliteSword::~HopliteSword() = default;

void HopliteSword::init() {
    sprite = bosskit::addSprite(*this, 102);
    changeState(&fly);
}

// Whatever state the sword is in, one blow ends it; the hit box and the kind of hit play no part,
// and the explosion appears where the blow landed.
HurtResult HopliteSword::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float hitX, float hitY) {
    bosskit::playBlip(*this);
    if (Stage* play = bosskit::stage(*this))
        play->emitExplosion(hitX, hitY);
    // Removal comes last, because the sound and the stage lookup above still work through this
    // sword.
    bosskit::remove(*this);
    return HurtResult::Killed;
}

std::string HopliteSword::sidePath(const char* name) const {
    return std::string(facing == Facing::Left ? "Hoplite/Weapons/Sword/Left/"
                                              : "Hoplite/Weapons/Sword/Right/") +
           name;
}
