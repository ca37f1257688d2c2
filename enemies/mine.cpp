/*
 * Wires up a mine whose whole life is three states: armed, tripped and exploding. A touch goes
 * through acceptHit into tripped, whose fuse leads on to exploding, while hurt jumps straight to
 * exploding. Entering that state calls explode, which throws the shrapnel as bullets into the
 * scene. Release and respawn both put the mine back to armed.
 */
#include "enemies/mine.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/projectile.h"

#include <cmath>
#include <cstdint>
#include <numbers>

Mine::Mine(const Tilemap::MapObject& object, const MineTuning& record)
    : Foe(object, "Mine", Foe::Sides::Unsided), tuning_(record) {
    buildStates();
    foekit::switchOff(*this);
}

Mine::~Mine() = default;

void Mine::buildStates() {
    // Truncated to integers; negative positions wrap like any unsigned conversion of their
    // integer part.
    const auto ix = static_cast<std::uint32_t>(static_cast<std::int64_t>(x));
    const auto iy = static_cast<std::uint32_t>(static_cast<std::int64_t>(y));
    // At (32, 48) the XOR gives 16, and the product wraps to 0x91355FA0. Respawning does not
    // reseed.
    randomSeed = (ix ^ iy) * 0xB91355FAu;

    armed.onEnter = [this] { playAnimation("Idle"); };
    armed.update = [this](double) -> State* { return &armed; };

    tripped.onEnter = [this] {
        foekit::playSound(*this, "lock-blip");
        playAnimation("Tripped");
    };
    tripped.update = [this](double) -> State* {
        return stateTime > tuning().fuseSeconds ? &exploding : &tripped;
    };

    exploding.onEnter = [this] {
        if (sprite)
            sprite->play("", 0.0);
        // explode() checks currentState, so it relies on the state being current before its
        // onEnter runs.
        explode();
    };
}

void Mine::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 103);
}

void Mine::release(double) {
    setState(&armed);
}

void Mine::onRespawn() {
    setState(&armed);
}

HurtResult Mine::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&exploding);
    return HurtResult::Killed;
}

bool Mine::acceptHit(Sprite*, const qel::Atlas::Hitbox&) {
    // Only an armed mine (or one with no state yet) trips; tripped or exploded ones stay so.
    if (currentState != &tripped && currentState != &exploding)
        setState(&tripped);
    return false;
}

void Mine::explode() {
    if (currentState != &exploding)
        return;
    foekit::emitGroundFlash(*this, x, y);
    foekit::playSound(*this, "explosion-small");
    // Only the shrapnel needs a scene; the flash and sound have already been asked for.
    if (!scene)
        return;
    constexpr double pi = std::numbers::pi;
    for (int i = 0; i < tuning().shrapnelCount; ++i) {
        const std::uint32_t s1 = foekit::nextRandom(randomSeed);
        const std::uint32_t s2 = foekit::nextRandom(randomSeed);
        const auto speed = static_cast<float>(foekit::unit(s1) * tuning().shrapnelSpeedSpread +
                                              tuning().shrapnelSpeed);
        // Negative angles point up, as y grows downwards. Pieces start at -112.5 degrees and step
        // by 9, so five end at -76.5, each shifted by up to 5.625 degrees either way. The step is
        // fixed, so a higher shrapnelCount extends the fan to the right instead of filling it more
        // densely.
        const auto angle = static_cast<float>(i * pi / 20.0 - 5.0 * pi / 8.0 +
                                              std::cos(static_cast<double>(s2)) * pi / 32.0);
        scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Large), x, y,
                             tuning().shrapnelGravity, tuning().shrapnelMaxFall, angle, speed);
    }
}

MineFactory::MineFactory() {
    EntityFactory::registry()["Mine"] = this;
}

std::unique_ptr<Entity> MineFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<Mine>(object);
}

namespace {
// Static storage keeps the pointer held by the registry valid while the program runs.
MineFactory mineFactory;
}
