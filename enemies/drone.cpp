/*
 * The hatch stays put while its drone, the body sprite, does the moving. States run from closed
 * through opening and rising to hovering, and a hit leads through wrecked back to opening. body->y
 * is an offset from the hatch, negative upwards, which rising and hovering write directly from the
 * state's time. Sprites exist only if init found a scene, hence the null tests.
 */
#include "enemies/drone.h"

#include "enemies/foe_kit.h"
#include "engine/easing.h"
#include "world/component.h"
#include "world/entity_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Drone::Drone(const Tilemap::MapObject& object, const DroneTuning& record)
    : Actor(object), tuning_(record) {
    closed.onEnter = [this] { stopBody(); };
    closed.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (foekit::heroPosition(*this, hx, hy) && std::fabs(hx - x) < tuning().wakeReach && y > hy)
            return &opening;
        return &closed;
    };

    opening.onEnter = [this] { startOpening(); };
    opening.update = [this](double) -> State* {
        return stateTime > tuning().openingTime ? &rising : &opening;
    };

    rising.onEnter = [this] {
        foekit::playSound(*this, "drone");
        if (body)
            body->depth = 40;
        if (doors)
            doors->play("Drone/DoorsClosing", 0.0);
    };
    rising.update = [this](double) -> State* {
        const double t = stateTime;
        const double p = std::clamp(t / tuning().risingTime, 0.0, 1.0);
        const double e = qel::ease::inOutQuad(p);
        // Negative, as y grows downwards: a rectangle from 100 to 196 gives -96, and halfway
        // through the 2 s the body is at -48.
        const float height = top - bottom;
        if (t >= tuning().risingTime) {
            if (body)
                body->y = height;
            return &hovering;
        }
        if (body)
            body->y = height * static_cast<float>(e);
        return &rising;
    };

    hovering.update = [this](double) -> State* {
        const double t = stateTime;
        // The phase 2π · sin(2t) swings between -2π and 2π, so the bob quickens and slows within 2
        // px either way. It is 0 at t = 0, so the change from rising shows no jump.
        if (body)
            body->y = (top - bottom) +
                      static_cast<float>(
                          tuning().hoverBob *
                          std::sin(2.0 * std::numbers::pi * std::sin(tuning().hoverBobRate * t)));
        return &hovering;
    };

    wrecked.update = [this](double) -> State* {
        // Goes to opening rather than closed, so the next drone comes out without checking where
        // the hero is.
        return stateTime > tuning().wreckedTime ? &opening : &wrecked;
    };

    top = static_cast<float>(object.y);
    bottom = static_cast<float>(object.y + object.height);
    respawnsWhenKilled = true;
    spawnX = static_cast<float>(object.x + object.width / 2);
    spawnY = static_cast<float>(object.y + object.height);
}

Drone::~Drone() = default;

void Drone::init() {
    if (!scene)
        return;
    const auto atlas = foekit::atlas();
    auto* self = static_cast<Actor*>(this);
    background = scene->addSprite(this, atlas, self, "Drone/Background", 102);
    doors = scene->addSprite(this, atlas, self, "Drone/DoorsClosed", 100);
    body = scene->addSprite(this, atlas, self, "", 101);
}

void Drone::stopBody() {
    if (body)
        body->play("", 0.0);
}

void Drone::startOpening() {
    float hx = 0.0f, hy = 0.0f;
    const bool seen = foekit::heroPosition(*this, hx, hy);
    facing = seen && x > hx ? Facing::Left : Facing::Right;
    // An earlier flight leaves the body high up at depth 40, so both are put back. The facing
    // chosen here holds for the whole flight.
    if (body) {
        body->x = 0.0f;
        body->y = 0.0f;
        body->depth = 101;
        body->play(facing == Facing::Left ? "Drone/Left/Hover" : "Drone/Right/Hover", 0.0);
    }
    if (doors)
        doors->play("Drone/DoorsOpening", 0.0);
}

void Drone::onRespawn() {
    if (body)
        body->color = 0xFFFFFFFFu;
    float hx = 0.0f, hy = 0.0f;
    const bool seen = foekit::heroPosition(*this, hx, hy);
    facing = seen && x > hx ? Facing::Left : Facing::Right;
    setState(&closed);
}

HurtResult Drone::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    stopBody();
    foekit::playBlip(*this);
    // The explosion goes where the body is, which may be far above the hatch's own x and y.
    if (body)
        foekit::emitExplosion(*this, body->getWorldX(), body->getWorldY());
    setState(&wrecked);
    return HurtResult::Hurt;
}

namespace {
const DroneFactory droneFactory;
EntityFactoryRegistration droneRegistration("Drone", droneFactory);
} // namespace
