// A small flying foe that the play scene sends across the view from its "Flies" trigger areas: it
// enters beyond one edge and flies straight across at a fixed speed, bobbing up and down. A hit
// destroys it; it leaves play once off the view after passing the hero, or while off the view
// and far from the hero's height. Maps do not place flies, so there is no factory.
#pragma once

#include "world/entity.h"
#include "world/record_order.h"

class Sprite;

// The numbers that tune the fly, read through tuning(); the tests read them there too.
struct FlyTuning {
    // The flight, placed from the state's clock: across at 2π times speedCycles px/s, bobbing
    // bobHeight px about its start height at bobRate radians per second, from the top.
    double speedCycles = 10.0;
    double bobHeight = 32.0;
    double bobRate = 3.0;
    // px: off the view, it leaves play once this far from the hero's height.
    float heightReach = 128.0f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const FlyTuning& t) {
    qel::require(t.speedCycles > 0.0, "a fly crosses on past the hero, and so leaves play");
    qel::require(t.bobHeight >= 0.0 && t.bobHeight < t.heightReach,
                 "a fly ahead of the hero at his height is never dropped for its bob");
    return true;
}
static_assert(ordered(FlyTuning{}));

class Fly : public Actor {
public:
    // facing: 1 Left, 2 Right; (x, y) becomes the start of the flight.
    Fly(int facing, float x, float y, const FlyTuning& tuning = {});

    void init() override;
    // Faces the hero and restarts the flight from the spawn point.
    void onRespawn() override;
    // Always Killed: a small explosion and gone.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const FlyTuning& tuning() const { return tuning_; }

    State flying;
    State dying;
    Sprite* sprite = nullptr;

private:
    State* updateFlying();
    FlyTuning tuning_;
};
