// A slow brawler with three hit points. It stands guard facing the hero, steps toward it in
// half-second bursts when the hero is in front of it on about the same level, and lunges with a
// punch when the hero is within reach. A hit knocks it back, after which it punches at once. It
// starts switched off until the play scene brings it into range.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <cstdint>
#include <string>

class Sprite;

class Techman : public Foe {
public:
    explicit Techman(const Tilemap::MapObject& object);

    void init() override;
    // Full hit points, facing the hero, on guard.
    void onRespawn() override;
    // The hero's attacks (kinds 2 to 4) take a hit point each and knock it back; a deadly tile
    // (kind 1) kills; nothing counts while the hurt timer runs.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State guarding;
    State recoiling;
    State stepping;
    State punching;
    State dead;
    std::int32_t hitPoints = 3;

private:
    // The hero stands between 48 px above and 16 px below its feet.
    bool heroInBand(float heroY) const;
    // The cell ahead is free and has ground under it.
    bool wayClear() const;
    float forward() const { return facing == Facing::Left ? -1.0f : 1.0f; }
    State* updateGuarding();
    State* updateStepping(double dt);
};
