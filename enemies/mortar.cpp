/*
 * Drives a ground foe that alternates short random runs with volleys of lobbed shells. Running
 * ends in standing at an obstacle or ledge, or in crouching by chance; crouching loads the volley,
 * then aiming and firing alternate until it is spent, with reversing in between when the hero has
 * changed sides. One random seed feeds the run choices and the shell speeds. The state handlers
 * are attached in init, so it has to run before release, respawn or a hit can set a working state.
 */
#include "enemies/mortar.h"

#include "enemies/foe_kit.h"
#include "engine/angle.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/projectile.h"
#include "world/prop_support.h"

#include <cmath>

namespace {
const MapObjectFactory<Mortar> mortarFactory;
const EntityFactoryRegistration mortarRegistration("Mortar", mortarFactory);

constexpr float kPiF = 3.1415927f;

} // namespace

Mortar::Mortar(const Tilemap::MapObject& object, const MortarTuning& record)
    : Foe(object, "Mortar", Foe::Sides::RightUnlessLeft), tuning_(record) {
    facing = foekit::mapFacing(object, Facing::Right, Facing::Right);
    active = false; // no components yet, so no caches to mark
}

void Mortar::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 103);

    waiting.onEnter = [this] { playAnimation("Stand"); };
    waiting.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        // The distance is the sum of both axes, not a straight line: a hero 200 px across and 80
        // up wakes it (280), but one 200 across and 100 up does not (300).
        if (foekit::heroPosition(*this, hx, hy) &&
            std::fabs(hx - x) + std::fabs(hy - y) < tuning().wakeReach)
            return &running;
        return &waiting;
    };
    standing.onEnter = [this] { playAnimation("Stand"); };
    standing.update = [this](double) -> State* {
        if (stateTime > tuning().standingTime) {
            // Played here because entering running only picks a direction; release relies on the
            // same thing to show its own animation.
            playAnimation("Run");
            return &running;
        }
        return &standing;
    };
    running.onEnter = [this] { chooseRunDirection(); };
    running.update = [this](double dt) { return updateRun(dt); };
    crouching.onEnter = [this] { playAnimation("Crouch"); };
    crouching.update = [this](double) -> State* {
        if (stateTime > tuning().crouchingTime) {
            playAnimation("Ready");
            // Loaded on leaving the crouch, not on entering aiming, because aiming is entered
            // again after each shot and each turn and would refill the volley.
            shotsLeft = tuning().volleyShots;
            return &aiming;
        }
        return &crouching;
    };
    // Aiming has already set the new facing, so this shows the turn toward it.
    reversing.onEnter = [this] { playAnimation("Reverse"); };
    reversing.update = [this](double) {
        return stateTime > tuning().reversingTime ? &aiming : &reversing;
    };
    aiming.update = [this](double) -> State* {
        if (stateTime <= tuning().aimingTime)
            return &aiming;
        float hx = 0.0f, hy = 0.0f;
        const bool seen = foekit::heroPosition(*this, hx, hy);
        // A hero on the other side costs a turn and a fresh aiming period before the shot. With no
        // hero, or one at exactly the same x, it fires the way it already faces.
        if (seen && facing == Facing::Left && hx > x) {
            facing = Facing::Right;
            return &reversing;
        }
        if (seen && facing == Facing::Right && x > hx) {
            facing = Facing::Left;
            return &reversing;
        }
        return &firing;
    };
    firing.onEnter = [this] { fire(); };
    firing.update = [this](double) -> State* {
        if (stateTime <= tuning().firingTime)
            return &firing;
        // Counted after the shot's state has run its time: a volley of 2 drops to 1 and aims
        // again, then to 0 and stands.
        shotsLeft -= 1;
        return shotsLeft > 0 ? &aiming : &standing;
    };
    dead.onEnter = [this] {
        foekit::playBlip(*this);
        foekit::emitGroundFlash(*this, x, y);
        foekit::switchOff(*this);
    };
}

void Mortar::onRespawn() {
    // The seed depends on position alone, so the same spot starts from the same seed each time.
    // The different factors for x and y keep equal, nonzero coordinates from cancelling out in the
    // XOR.
    float fy = y * kPiF;
    fy *= 7.0f;
    float fx = x * kPiF;
    fx *= 3.0f;
    randomSeed = foekit::floatBits(fy) ^ foekit::floatBits(fx) ^ 0xFACEFADEu;
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy))
        facing = x <= hx ? Facing::Right : Facing::Left;
    changeState(&waiting);
}

void Mortar::release(double) {
    deactivateOffscreen = false;
    if (sprite)
        sprite->depth = 160;
    playAnimation("RunArena");
    setState(&running);
    Entity::activate();
}

HurtResult Mortar::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dead);
    return HurtResult::Killed;
}

std::uint32_t Mortar::draw() {
    return foekit::nextRandom(randomSeed);
}

void Mortar::chooseRunDirection() {
    float hx = x, hy = y;
    foekit::heroPosition(*this, hx, hy);
    // Toward the hero, and the ground behind it, away from the hero.
    const float d = x <= hx ? 1.0f : -1.0f;
    const bool wallBehind = foekit::solidAt(*this, x - 16.0f * d, y - 8.0f);
    const bool floorBehind = foekit::solidAt(*this, x - 16.0f * d, y + 8.0f);
    // With its back to a wall or a drop, it either runs toward the hero or crouches, at about even
    // odds. With open ground behind, it runs either way at about even odds, wherever the hero is.
    if (wallBehind || !floorBehind) {
        if (draw() < 0x7FFFFFFFu)
            runSpeed = tuning().runSpeed * d;
        else
            setState(&crouching);
        return;
    }
    runSpeed = draw() < 0x7FFFFFFFu ? tuning().runSpeed : -tuning().runSpeed;
}

State* Mortar::updateRun(double dt) {
    // Drawn afresh on every update, so this is a rising chance, not a fixed deadline: a remainder
    // of 50 gives 0.25 s, and past 0.397 s the test always passes.
    const double limit =
        tuning().runTurnAfter + tuning().runTurnSpread * static_cast<double>(draw() % 100u) / 100.0;
    if (stateTime > limit) {
        const std::uint32_t s = draw();
        // About one draw in eight turns it round and one in four makes it crouch; the rest run on.
        // Turning does not restart stateTime, so the next update may turn it again.
        if (s < 0x1FFFFFFFu)
            runSpeed = -runSpeed;
        else if (s >= 0xBFFFFFFDu)
            return &crouching;
    }
    x += static_cast<float>(dt) * runSpeed;
    bool stop = false;
    // Looks 8 px ahead of the centre, for missing floor 8 px below the feet or a wall 8 px above
    // them.
    if (runSpeed < 0.0f)
        stop = !foekit::solidAt(*this, x - 8.0f, y + 8.0f) ||
               foekit::solidAt(*this, x - 8.0f, y - 8.0f);
    else if (runSpeed > 0.0f)
        stop = !foekit::solidAt(*this, x + 8.0f, y + 8.0f) ||
               foekit::solidAt(*this, x + 8.0f, y - 8.0f);
    if (!stop)
        return &running;
    // Back against the edge of the tile it would have run into or off.
    if (runSpeed < 0.0f)
        x = std::ceil((x - 8.0f) / 16.0f) * 16.0f + 8.0f;
    else
        x = std::floor((x + 8.0f) / 16.0f) * 16.0f - 8.0f;
    runSpeed = 0.0f;
    return &standing;
}

void Mortar::fire() {
    const float s = facing == Facing::Left ? -1.0f : 1.0f;
    const float aim = qel::radians(tuning().aimAngle);
    // Facing left, -45 degrees becomes 225, which keeps the upward part and flips the sideways
    // one.
    const float angle = facing == Facing::Left ? kPiF - aim : aim;
    const float muzzleX = x + 8.0f * s;
    const float muzzleY = y - 24.0f;
    playAnimation("Fire");
    foekit::playSound(*this, "explosion03");

    ParticleEmitter smoke(foekit::particles(*this), "Particles/Smoke", ParticleEmitter::Circle);
    smoke.directionMode = ParticleEmitter::TurnedByAngle;
    smoke.direction = 0.0f;
    smoke.directionSpread = 1.0471976f;
    smoke.speed = 30.0f;
    smoke.speedSpread = 10.0f;
    smoke.count = 8;
    smoke.particleDepth = 51;
    smoke.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    smoke.emit(muzzleX, muzzleY, angle);

    // The quotient runs from 0 to 1 inclusive, so the default shell leaves at 110 to 140 px/s; a
    // draw halfway up the range gives about 125.
    const auto speed =
        static_cast<float>(draw() / 4294967295.0) * tuning().shellSpeedSpread + tuning().shellSpeed;
    if (scene)
        scene->spawn<Bullet>(std::uint8_t{1}, muzzleX, muzzleY, tuning().shellGravity,
                             tuning().shellMaxFall, angle, speed);
}
