// The drone hatch: a floor hatch with a drone inside. When the hero comes near and above the
// hatch, its doors open, the drone comes out and rises smoothly to the top of the map rectangle,
// where it hovers with a slight bob. A hit blows the drone up; a second later a new one comes out.
// The hatch itself cannot be destroyed.
#pragma once

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <memory>

class Sprite;

// The numbers that tune the drone, read through tuning(); the tests read them there too.
struct DroneTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double openingTime = 0.8;
    double wreckedTime = 1.0;
    double risingTime = 2.0; // the rise eases in and out over it

    float wakeReach = 192.0f; // px along x: a hero this close, and higher, opens it
    // Hovering, the body bobs hoverBob px up and down, its phase swinging at hoverBobRate rad/s.
    double hoverBob = 2.0;
    double hoverBobRate = 2.0;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const DroneTuning& t) {
    qel::require(t.hoverBob > 0.0 && t.risingTime > 0.0, "the drone rises over a while and bobs");
    return true;
}
static_assert(ordered(DroneTuning{}));

class Drone : public Actor {
public:
    // Stands at the bottom centre of its rectangle; the rectangle's top is the hover height.
    explicit Drone(const Tilemap::MapObject& object, const DroneTuning& tuning = {});
    ~Drone() override;

    // Background, doors and (empty) body sprites; no state yet.
    void init() override;
    void onRespawn() override;
    // Blows the drone up; the hatch answers Hurt and is never killed.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const DroneTuning& tuning() const { return tuning_; }

    State closed;
    State opening;
    State rising;
    State hovering;
    State wrecked;

    float top = 0.0f;
    float bottom = 0.0f;
    Sprite* background = nullptr;
    Sprite* doors = nullptr;
    Sprite* body = nullptr; // placed relative to the hatch

private:
    void startOpening();
    void stopBody();
    DroneTuning tuning_;
};

using DroneFactory = MapObjectFactory<Drone>;
