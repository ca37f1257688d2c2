// A spinning blade that crawls along the edges of solid tiles (floors, walls, ceilings, around
// corners) with its centre on the tile boundary. It cannot be hurt: hits are blocked. Maps place
// rolling blades; a boss throws blades that fly in an arc, bounce and then roll.
#pragma once

#include "enemies/saw_blade_tuning.h"
#include "world/entity.h"
#include "world/entity_factory.h"

class Sprite;

class SawBlade : public Actor {
public:
    // A thrower's blade: no state until init (rolling) or release (airborne).
    SawBlade(int facing, float x, float y, const SawBladeTuning& tuning = {});
    // A map blade: "direction" ("left" exactly gives Left) and speed "v" (50 px/s); it keeps
    // running off screen.
    explicit SawBlade(const Tilemap::MapObject& object, const SawBladeTuning& tuning = {});

    void init() override;
    // Throws the blade: rollSpeed forward, airborne. The delay is not used.
    void release(double delay) override;
    // Blocked; a hit outside the short flash also flashes and plays "shield1".
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const SawBladeTuning& tuning() const { return tuning_; }

    State airborne;
    State rolling;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float gravity = 0.0f;
    Sprite* sprite = nullptr;

private:
    State* updateAirborne(double dt);
    State* updateRolling(double dt);
    SawBladeTuning tuning_;
};

class SawBladeFactory : public EntityFactory {
public:
    // Registers itself under "SawBlade".
    SawBladeFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
