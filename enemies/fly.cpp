/*
 * Moves a small foe along a path computed from its state clock, so its place depends on the start
 * point and elapsed time and no error builds up between frames. The play scene gets its flies
 * through a hook that is set during static initialisation. One state covers the whole flight, and
 * a hit switches to a second one whose entry plays the death effects and takes the fly out of
 * play.
 */
#include "enemies/fly.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"
#include "world/stage.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr double kPi = 3.141592653589793;

std::unique_ptr<Entity> makeFly(Facing facing, float x, float y) {
    return std::make_unique<Fly>(static_cast<int>(facing), x, y);
}

// The play scene's "Flies" triggers build their flies through this hook.
[[maybe_unused]] const bool flyInstalled = [] {
    Stage::flyMaker() = &makeFly;
    return true;
}();

} // namespace

Fly::Fly(int facingValue, float startX, float startY, const FlyTuning& record)
    : Actor(startX, startY), tuning_(record) {
    facing = static_cast<Facing>(facingValue);
    respawnsWhenKilled = true;
    flying.onEnter = [this] {
        if (!sprite)
            return;
        if (facing == Facing::None)
            sprite->play("Fly", 0.0);
        else
            sprite->play(std::string("Fly/") + foekit::sideName(facing) + "/Fly", 0.0);
    };
    flying.update = [this](double) { return updateFlying(); };
    dying.onEnter = [this] {
        foekit::playBlip(*this);
        foekit::emitExplosion(*this, x, y);
        foekit::giveUp(*this);
    };
}

void Fly::init() {
    if (scene)
        sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(this), "", 10);
    setState(&flying);
}

void Fly::onRespawn() {
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy))
        facing = foekit::facingToward(*this, hx);
    changeState(&flying);
}

HurtResult Fly::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dying);
    return HurtResult::Killed;
}

State* Fly::updateFlying() {
    // Placed from the clock, not integrated.
    const auto& tn = tuning();
    const double t = stateTime;
    // With the default record this is 62.8 px a second. The cosine starts at 1, so the flight
    // begins 32 px above spawnY; at t = 1 the fly is 62.8 px along and about 31.7 px below it.
    // Facing::None gives a sign of 0, and the fly bobs in place.
    x = spawnX + foekit::facingSign(facing) * static_cast<float>(t * kPi * 2.0 * tn.speedCycles);
    y = spawnY - static_cast<float>(std::cos(t * tn.bobRate) * tn.bobHeight);

    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy)) {
        const bool passed =
            (facing == Facing::Left && hx > x) || (facing == Facing::Right && x > hx);
        // An approaching fly is kept even outside the view, because it starts beyond the edge and
        // would otherwise be dropped at once. Without a hero the view test alone decides.
        if (!passed && std::fabs(y - hy) <= tn.heightReach)
            return &flying;
    }
    if (!foekit::inView(*this, x, y))
        foekit::giveUp(*this);
    return &flying;
}
