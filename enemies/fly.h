// A small flying foe that the play scene sends across the view from its "Flies" trigger areas: it
// enters beyond one edge and flies straight across at a fixed speed, bobbing up and down. A hit
// destroys it; it leaves play once off the view after passing the hero, or while off the view
// and far from the hero's height. Maps do not place flies, so there is no factory.
#pragma once

#include "world/entity.h"

class Sprite;

class Fly : public Actor {
public:
    // facing: 1 Left, 2 Right; (x, y) becomes the start of the flight.
    Fly(int facing, float x, float y);

    void init() override;
    // Faces the hero and restarts the flight from the spawn point.
    void onRespawn() override;
    // Always Killed: a small explosion and gone.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State flying;
    State dying;
    Sprite* sprite = nullptr;

private:
    State* updateFlying();
};
