/*
 * Steers a flying enemy through a chain of states: level flight, a short draw-back, a dive, and
 * death on a hit. The constructor wires the states, which steer by setting velocity, and update()
 * turns that velocity into movement. A flight begins in onRespawn(), which picks the side and
 * enters fly. The facing chosen on entering startDive carries over into dive, which takes its
 * direction from it.
 */
#include "enemies/bird.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"

#include <cmath>

Bird::Bird(const Tilemap::MapObject& object, const BirdTuning& record)
    : Foe(object, "Bird", Foe::Sides::LeftUnlessRight), tuning_(record) {
    foekit::switchOff(*this);

    fly.onEnter = [this] { playAnimation("Fly"); };
    fly.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (!foekit::heroPosition(*this, hx, hy))
            return &fly;
        const float dx = std::fabs(x - hx);
        const float dy = std::fabs(y - hy);
        // Height counts double against the distance across: 50 px of height at 90 px across gives
        // 100 > 90 and starts the dive; at 110 px the bird flies on.
        return tuning().diveSteepness * dy > dx ? &startDive : &fly;
    };

    // Faces the hero and draws back, away from it and upwards.
    startDive.onEnter = [this] {
        float hx = x, hy = y;
        foekit::heroPosition(*this, hx, hy);
        if (hx - x < 0.0f) {
            facing = Facing::Left;
            velocityX = tuning().drawBackSpeed;
        } else {
            facing = Facing::Right;
            velocityX = -tuning().drawBackSpeed;
        }
        velocityY = -tuning().drawBackSpeed;
        foekit::playSound(*this, "bird-alert");
        playAnimation("StartDive");
    };
    startDive.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        // Each step takes a share of what is left: from 80 px/s, a step of 0.05 s costs 8 px/s
        // sideways and 4 upwards.
        velocityX -= tuning().startDiveBrakeX * velocityX * f;
        velocityY -= velocityY * tuning().startDiveBrakeY * f;
        return stateTime > tuning().startDiveTime ? &dive : &startDive;
    };

    dive.onEnter = [this] {
        velocityX = facing == Facing::Left ? -tuning().diveSpeedX : tuning().diveSpeedX;
        velocityY = tuning().diveSpeedY;
    };
    dive.update = [this](double dt) -> State* {
        float hx = 0.0f, hy = 0.0f;
        const bool seen = foekit::heroPosition(*this, hx, hy);
        const float sign = facing == Facing::Left ? -1.0f : (facing == Facing::Right ? 1.0f : 0.0f);
        // Ahead: the hero lies on the side the bird flies towards.
        const bool ahead = seen && ((hx - x < 0.0f) == (sign < 0.0f));
        // The vertical speed follows the gap and shrinks with it: hero at y 200, bird at 100 gives
        // (192 - 100) * 3.5 = 322 px/s down. With the hero behind or not found, it fades and the
        // dive flattens out.
        if (ahead)
            velocityY = ((hy - tuning().diveAimAbove) - y) * tuning().diveSteer;
        else
            velocityY -= velocityY * tuning().diveSteer * static_cast<float>(dt);
        return &dive;
    };

    dead.onEnter = [this] {
        foekit::playBlip(*this);
        foekit::emitExplosion(*this, x, y);
        foekit::switchOff(*this);
    };
}

Bird::~Bird() = default;

void Bird::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 10);
}

void Bird::update(double dt) {
    const auto f = static_cast<float>(dt);
    x += velocityX * f;
    y += velocityY * f;
    Actor::update(dt);
}

void Bird::onRespawn() {
    if (sprite)
        sprite->color = 0xFFFFFFFFu;
    float hx = 0.0f, hy = 0.0f;
    const bool seen = foekit::heroPosition(*this, hx, hy);
    // With no hero found, or one exactly at the bird's x, the flight goes right.
    const bool heroLeft = seen && x > hx;
    velocityX = heroLeft ? -tuning().cruiseSpeed : tuning().cruiseSpeed;

    facing = heroLeft ? Facing::Left : Facing::Right;
    velocityY = 0.0f;
    changeState(&fly);
}

HurtResult Bird::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    foekit::shield(*this, tuning().hitShield);
    setState(&dead);
    return HurtResult::Killed;
}

namespace {
const BirdFactory birdFactory;
EntityFactoryRegistration birdRegistration("Bird", birdFactory);
} // namespace
