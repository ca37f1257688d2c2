/*
 * Registers the runner for map objects and drives it through three states: running, falling and
 * dead. Each step, update() first moves the body by its velocity and gravity, then calls
 * Actor::update(), where the state's step corrects that move against walls and floor. The states
 * share velocityX, velocityY and gravity, and entering one sets up the vertical motion that
 * update() integrates next. A hit or a harmful tile leads through hurt() to the dead state, which
 * switches the foe off.
 */
#include "enemies/runner.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"
#include "world/tile_types.h"

#include <algorithm>
#include <cmath>

namespace {

const MapObjectFactory<Runner> runnerFactory;
const EntityFactoryRegistration runnerRegistration("Runner", runnerFactory);

bool isGround(std::int32_t type) {
    return type == tiles::Solid || type == tiles::ConveyorLeft || type == tiles::ConveyorRight;
}

} // namespace

Runner::Runner(const Tilemap::MapObject& object, const RunnerTuning& record)
    : Foe(object, "Runner", Foe::Sides::RightUnlessLeft), tuning_(record) {
    running.onEnter = [this] {
        playAnimation("Run");
        gravity = 0.0f;
        velocityY = 0.0f;
        stepTimer = 0.0;
    };
    running.update = [this](double dt) { return updateRunning(dt); };
    // A ledge boosts the run twice: updateRunning() applies leapBoost, then this applies
    // fallStartBoost, so 100 px/s becomes 150 and then 165. Rising at 100 px/s against 600 px/s²,
    // the hop peaks about 8 px up after a sixth of a second.
    falling.onEnter = [this] {
        velocityX *= tuning().fallStartBoost;
        velocityY = -tuning().leapSpeedY;
        gravity = tuning().fallGravity;
    };
    falling.update = [this](double dt) { return updateFalling(dt); };
    dead.onEnter = [this] { die(); };
    active = false; // no components yet, so no caches to mark
}

void Runner::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 103);
    smokeEmitter =
        ParticleEmitter(foekit::particles(*this), "Particles/Smoke", ParticleEmitter::Circle);
    smokeEmitter.directionMode = ParticleEmitter::AsGiven;
    // Y grows downwards, so -π/2 points straight up; the spread below is π/3.
    smokeEmitter.direction = -1.5707964f;
    smokeEmitter.directionSpread = 1.0471976f;
    smokeEmitter.speed = 30.0f;
    smokeEmitter.speedSpread = 10.0f;
    smokeEmitter.count = 3;
    smokeEmitter.delayStep = 0.1f;
    smokeEmitter.particleDepth = 51;
    smokeEmitter.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
}

void Runner::update(double dt) {
    const auto f = static_cast<float>(dt);
    // The move needs the velocity from before this step: old * f plus half of gravity * f². From
    // rest at 600 px/s², a step of 0.1 s moves 3 px and leaves 60 px/s. The clamp comes after the
    // move, so it limits the next one.
    const float old = velocityY;
    velocityY = old + gravity * f;
    x += velocityX * f;
    y += (gravity * f * 0.5f + old) * f;
    velocityY = std::clamp(velocityY, -tuning().maxFallSpeed, tuning().maxFallSpeed);
    if (foekit::tileAt(*this, x, y) == tiles::Harmful)
        hurt(sprite, qel::Atlas::Hitbox{}, 1, x, y);
    Actor::update(dt);
}

void Runner::onRespawn() {
    if (sprite)
        sprite->color = 0xFFFFFFFFu;
    float hx = 0.0f, hy = 0.0f;
    // Without a hero position the runner keeps the facing it had.
    if (foekit::heroPosition(*this, hx, hy))
        facing = x <= hx ? Facing::Right : Facing::Left;
    changeState(&running);
}

HurtResult Runner::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dead);
    return HurtResult::Killed;
}

int Runner::probeWall() {
    // A standing runner (velocityX of 0) probes to its left.
    const float s = velocityX > 0.0f ? 1.0f : -1.0f;
    const float px = x + 5.0f * s;
    bool wall = false;
    // Heights are measured up from the feet; the lowest stays 1 px above them so that the floor
    // itself does not count as a wall.
    for (const float dy : {29.0f, 16.0f, 1.0f})
        wall = foekit::solidAt(*this, px, y - dy) || wall;
    if (!wall)
        return 0;
    velocityX = 0.0f;
    const float tw = foekit::tileWidth(*this);
    if (s > 0.0f) {
        // Puts the leading side on the tile's edge. With 16 px tiles, x = 60 probes 65, whose tile
        // starts at 64, so x becomes 59.
        x = std::floor((x + 5.0f) / tw) * tw - 5.0f;
        return 1;
    }
    x = std::ceil((x - 5.0f) / tw) * tw + 5.0f;
    return -1;
}

bool Runner::probeFloor() {
    const bool ground = isGround(foekit::tileAt(*this, x - 1.0f, y)) ||
                        isGround(foekit::tileAt(*this, x + 1.0f, y));
    if (!ground)
        return false;
    velocityY = 0.0f;
    const float th = foekit::tileHeight(*this);
    // With 16 px rows, feet at 35 go back to 32. This undoes the overshoot of a fall.
    y = std::floor(y / th) * th;
    return true;
}

State* Runner::updateRunning(double dt) {
    stepTimer += dt;
    if (stepTimer > tuning().stepSoundEvery) {
        stepTimer = 0.0;
        foekit::playSound(*this, "step02");
    }
    // probeWall() has zeroed velocityX, so the turn must set it anew from the flipped facing. The
    // floor waits until the next step.
    if (probeWall() != 0) {
        facing = facing == Facing::Left ? Facing::Right : Facing::Left;
        velocityX = foekit::facingSign(facing) * tuning().speed;
        playAnimation("Run");
        return &running;
    }
    if (probeFloor()) {
        // Slopes: ConveyorLeft slows a runner heading right and speeds one heading left,
        // ConveyorRight the reverse.
        const std::int32_t slope = foekit::tileAt(*this, x, y + 1.0f);
        // Starting from the tuned speed each time keeps the slope factors from compounding: 100
        // px/s gives 50 uphill or 150 downhill, however long the slope is.
        const float base = foekit::facingSign(facing) * tuning().speed;
        if (slope == tiles::ConveyorLeft)
            velocityX = velocityX >= 0.0f ? base * tuning().uphill : base * tuning().downhill;
        else if (slope == tiles::ConveyorRight)
            velocityX = velocityX <= 0.0f ? base * tuning().uphill : base * tuning().downhill;
        else
            velocityX = base;
        return &running;
    }
    smokeEmitter.emit(x, y, 0.0f);
    velocityX *= tuning().leapBoost;
    foekit::playSound(*this, "step01");
    playAnimation("FallStart");
    return &falling;
}

State* Runner::updateFalling(double dt) {
    // The brake takes a share of the current speed: at 165 px/s, a step of 1/60 s removes 5.5
    // px/s.
    velocityX -= tuning().fallBrake * velocityX * static_cast<float>(dt);
    if (!probeFloor())
        return &falling;
    smokeEmitter.emit(x, y, 0.0f);
    foekit::playSound(*this, "step01");
    playAnimation("FallEnd");
    // The braked velocityX lasts until updateRunning() finds floor or wall and sets the running
    // speed again.
    return &running;
}

void Runner::die() {
    foekit::shield(*this, tuning().hitShield);
    foekit::playBlip(*this);
    playAnimation("FallStart");
    float hx = 0.0f, hy = 0.0f;
    foekit::heroPosition(*this, hx, hy);
    // Knock-back kept for a death that would play out; the Runner is switched off at once.
    velocityX = x > hx ? tuning().knockSpeedX : -tuning().knockSpeedX;
    velocityY = -tuning().knockSpeedY;
    gravity = tuning().fallGravity;

    foekit::emitGroundFlash(*this, x, y);
    foekit::switchOff(*this);
}
