// The hero's scripted states: the stage entries (running, jumping, riding in, crashing in on the
// bike), the dismount that leaves the bike parked, the stage exits on foot and by bike, kneeling,
// and petting the friendly dog. Most of them slide only the hero's picture (the sprite's own
// offset) while the hero itself stays put.
#include "hero/hero_figures.h"
#include "hero/pettable.h"
#include "hero/player.h"
#include "hero/player_states_support.h"

#include "engine/sound.h"
#include "world/component.h"

#include <algorithm>
#include <cmath>

using hero_states::clamp01;

// --- Shared steps -------------------------------------------------------------------------------

void Player::startStageClock() {
    Stage* play = stage();
    if (!play)
        return;
    play->startStageClock();
    play->restartCheckpointMusic();
}

void Player::stopEngine() {
    if (engineSound && engineSound->state == SoundInstance::Playing)
        engineSound->stop();
}

void Player::setSpriteOffset(float ox, float oy) {
    if (!sprite)
        return;
    sprite->x = ox;
    sprite->y = oy;
}

void Player::emitDust() {
    if (!sprite)
        return;
    smokeEmitterB.emit(sprite->getWorldX() - 26.0f, sprite->getWorldY(),
                       static_cast<float>(5.0 * hero_states::kPi / 4.0));
}

namespace {

void setOffsetX(Player& p, float ox) {
    if (p.sprite)
        p.sprite->x = ox;
}

void startEngine(Player& p) {
    if (p.engineSound)
        p.engineSound->play(true);
}

// One burst of window glass: a line of falling, bouncing shards up and to the left of the hero.
void glassBurst(ParticleSystem* system, const char* animation, float lifetime, float speed,
                float speedSpread, int count, float x, float y) {
    ParticleEmitter burst(system, animation, ParticleEmitter::Line);
    burst.lifetime = lifetime;
    burst.offsetX = -168.0f;
    burst.offsetY = -144.0f;
    burst.endX = -168.0f;
    burst.endY = -112.0f;
    burst.directionMode = ParticleEmitter::AsGiven;
    burst.direction = static_cast<float>(-hero_states::kPi / 4.0);
    burst.directionSpread = static_cast<float>(hero_states::kPi / 8.0);
    burst.speed = speed;
    burst.speedSpread = speedSpread;
    burst.delay = 0.2f;
    burst.delayStep = 0.1f;
    burst.count = count;
    burst.particleDepth = 30;
    // Gravity, collide, loop until the lifetime, random rotation, animate.
    burst.options |= 220u;
    burst.emit(x, y, 0.0f);
}

} // namespace

// --- Running and jumping in ---------------------------------------------------------------------

void Player::runSpawnEnter() {
    mode = PlayerMode::Bat;
    setOffsetX(*this, -300.0f);
    facing = Facing::Right;
    setAnimation("Walk", false);
}

State* Player::runSpawnUpdate(double dt) {
    const float ox = (sprite ? sprite->x : 0.0f) + tuning().entry.runSpeed * static_cast<float>(dt);
    setOffsetX(*this, ox);
    if (ox < 0.0f)
        return currentState;
    setOffsetX(*this, 0.0f);
    startStageClock();
    setAnimation("Idle", false);
    return state(Idle);
}

void Player::jumpSpawnEnter() {
    mode = PlayerMode::Bat;
    setSpriteOffset(-150.0f, -100.0f);
    facing = Facing::Right;
    setAnimation("Jump", false);
}

State* Player::jumpSpawnUpdate(double) {
    // The picture falls in from the upper left during the second second.
    const auto p = static_cast<float>(clamp01(stateTime - 1.0));
    setSpriteOffset(150.0f * p - 150.0f, 100.0f * p * p * p - 100.0f);
    if (stateTime < 2.0)
        return currentState;
    setSpriteOffset(0.0f, 0.0f);
    setAnimation("Crouching", false);
    smokeEmitterA.emit(x, y, 0.0f);
    actorkit::playSound(*this, "land3");
    return state(JumpSpawnLand);
}

State* Player::jumpSpawnLandUpdate(double) {
    if (stateTime <= tuning().entry.jumpLandTime)
        return currentState;
    startStageClock();
    setAnimation("Idle", false);
    return state(Idle);
}

// --- Riding in ----------------------------------------------------------------------------------

void Player::bikeSpawnEnter() {
    startEngine(*this);
    mode = PlayerMode::Bike;
    setOffsetX(*this, -300.0f);
    setAnimation("Ride", false);
}

State* Player::bikeSpawnUpdate(double) {
    // From -300 at 1 s to 0 at 2.5 s, then slightly past 0.
    const double u = std::max(stateTime - 1.0, 0.0) / 1.5 - 1.0;
    setOffsetX(*this, static_cast<float>(300.0 * u * u * u));
    emitDust();
    return stateTime >= 2.7 ? state(Dismount) : currentState;
}

void Player::bikeSpawnExit() {
    stopEngine();
    setOffsetX(*this, 0.0f);
}

void Player::bikeJumpSpawnEnter() {
    mode = PlayerMode::Bike;
    setOffsetX(*this, -300.0f);
    setAnimation("Jump", false);
}

// The picture waits out of sight.
State* Player::bikeJumpSpawnUpdate(double) {
    return stateTime > 5.5 ? state(BikeJumpSpawnAir) : currentState;
}

void Player::bikeJumpSpawnAirEnter() {
    startEngine(*this);
    actorkit::playSound(*this, "glass-break");
    Stage* play = stage();
    ParticleSystem* system = play ? &play->particleSystem() : nullptr;
    glassBurst(system, "Particles/Glass/PaneA", 2.0f, 140.0f, 100.0f, 3, x, y);
    glassBurst(system, "Particles/Glass/PaneC", 3.0f, 130.0f, 110.0f, 5, x, y);
    glassBurst(system, "Particles/Glass/PaneD", 3.0f, 120.0f, 100.0f, 4, x, y);
}

State* Player::bikeJumpSpawnAirUpdate(double) {
    const double p = clamp01(stateTime);
    const double q = clamp01((stateTime - 0.3) / 0.7);
    setSpriteOffset(static_cast<float>((1.0 - p) * -150.0 - 75.0),
                    static_cast<float>((1.0 - q * q * q) * -100.0));
    return stateTime >= 1.0 ? state(BikeJumpSpawnLand) : currentState;
}

void Player::bikeJumpSpawnLandEnter() {
    setAnimation("Land", false);
}

State* Player::bikeJumpSpawnLandUpdate(double) {
    const double u = clamp01(stateTime / 1.5) - 1.0;
    setOffsetX(*this, static_cast<float>(75.0 * u * u * u));
    return stateTime >= 1.5 ? state(Dismount) : currentState;
}

void Player::bikeJumpSpawnLandExit() {
    stopEngine();
    setSpriteOffset(0.0f, 0.0f);
}

// --- Dismount -----------------------------------------------------------------------------------

void Player::dismountEnter() {
    actorkit::playSound(*this, "engine_stop");
    setAnimation("Dismount", false);
}

State* Player::dismountUpdate(double) {
    // The dismount ends when its animation wraps. A picture that cannot play (missing from the
    // atlas, or no sprite at all) never wraps; the hero then steps off at once rather than stay
    // in this uninterruptible state for good.
    const bool done = !sprite || !sprite->animation || sprite->looped;
    if (!done)
        return currentState;
    startStageClock();
    return state(Idle);
}

void Player::dismountExit() {
    // The bike stays parked where the hero got off.
    if (scene)
        scene->spawn<BikeDummy>(x, y, facing);
    mode = PlayerMode::Bat;
    setAnimation("Idle", false);
}

// --- Stage exits --------------------------------------------------------------------------------

void Player::exitWalkEnter() {
    if (exitX > x) {
        facing = Facing::Right;
        velocityX = tuning().exit.walkSpeed;
    } else {
        facing = Facing::Left;
        velocityX = -tuning().exit.walkSpeed;
    }
    velocityY = 0.0f;
    gravity = 0.0f;
    setAnimation("Walk", false);
}

// The play scene's exit sequence ends the stage; the hero only stops past exitX.
State* Player::exitWalkUpdate(double) {
    if ((velocityX > 0.0f && x > exitX) || (velocityX < 0.0f && exitX > x))
        velocityX = 0.0f;
    return currentState;
}

void Player::exitBikeEnter() {
    velocityX = tuning().exit.walkSpeed;
    velocityY = 0.0f;
    gravity = 0.0f;
    facing = Facing::Right;
    setAnimation("Walk", false);
}

State* Player::exitBikeUpdate(double) {
    // Without a parked bike there is nothing to walk to: the hero mounts where he stands.
    if (!exitBike || x >= exitBike->x)
        return state(ExitBikeMount);
    return currentState;
}

void Player::exitBikeMountEnter() {
    velocityX = 0.0f;
    if (exitBike) {
        BikeDummy* bike = exitBike;
        bike->onRemove();
        if (bike->active) {
            bike->active = false;
            if (bike->scene)
                bike->scene->markCachesDirty(*bike);
        }
        bike->pendingRemoval = true;
        // The stage keeps its own pointer to the exit's bike; it must not outlive the bike.
        if (Stage* play = stage())
            play->forgetBike(*bike);
    }
    exitBike = nullptr;
    mode = PlayerMode::Bike;
    setAnimation("Mount", false);
}

State* Player::exitBikeMountUpdate(double) {
    return stateTime > tuning().exit.mountTime ? state(ExitBikeStart) : currentState;
}

void Player::exitBikeStartEnter() {
    actorkit::playSound(*this, "engine_start");
}

State* Player::exitBikeStartUpdate(double) {
    return stateTime > tuning().exit.startTime ? state(ExitBikeRide) : currentState;
}

void Player::exitBikeRideEnter() {
    setAnimation("Ride", false);
}

State* Player::exitBikeRideUpdate(double) {
    const double t = stateTime;
    setOffsetX(*this, static_cast<float>(160.0 * t * t * t));
    emitDust();
    return currentState;
}

// --- Kneeling -----------------------------------------------------------------------------------

void Player::kneelEnter() {
    velocityX = 0.0f;
    if (velocityY == 0.0f) {
        setAnimation("Kneel", false);
    } else {
        // Forced in the air: the hero falls first and kneels on landing.
        gravity = tuning().baseGravity;
        setAnimation("Jump", false);
    }
    if (velocityY < 0.0f)
        velocityY = 0.0f;
}

State* Player::kneelUpdate(double) {
    if (gravity == 0.0f)
        return currentState;
    splashStep();
    if (probeFloor()) {
        gravity = 0.0f;
        velocityY = 0.0f;
        setAnimation("Kneel", false);
    }
    return currentState;
}

void Player::kneelStandEnter() {
    setAnimation("KneelStand", false);
}

State* Player::kneelStandUpdate(double) {
    if (stateTime <= tuning().kneel.standTime)
        return currentState;
    setAnimation("Idle", false);
    return state(Idle);
}

// --- The dog ------------------------------------------------------------------------------------

void Player::petDogEnter() {
    velocityX = 0.0f;
    setAnimation("PetStart", false);
}

State* Player::petDogUpdate(double) {
    if (pressed(InputAction::Up) || pressed(InputAction::Left) || pressed(InputAction::Right))
        return state(PetDogStop);
    if (pressed(InputAction::Jump)) {
        jumpQueued = true;
        return state(PetDogStop);
    }
    if (stateTime >= tuning().pet.interval) {
        // Every pet.interval of petting gives one pip back.
        stateTime = 0.0;
        if (Stage* play = stage())
            play->healPlayer(1);
    }
    return currentState;
}

void Player::petDogExit() {
    if (auto* pettable = dynamic_cast<Pettable*>(petActor))
        petActor->setState(pettable->restState());
    petActor = nullptr;
    pettedDog = nullptr;
}

void Player::petDogStopEnter() {
    setAnimation("PetStop", false);
}

State* Player::petDogStopUpdate(double) {
    if (stateTime <= tuning().pet.stopTime)
        return currentState;
    setAnimation("Idle", false);
    return state(Idle);
}
