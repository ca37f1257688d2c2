// The bouncer: guards a stretch of floor given by its map rectangle, standing at the rectangle's
// bottom-right corner. The hero entering the stretch locks the arena; from its first hit on it
// chases and kicks the hero, walks back to its post when it strays too far and guards the post.
// Four hits beat it and unlock the arena; it never comes back by itself.
#pragma once

#include "enemies/foe.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <cstdint>
#include <memory>
#include <string>

class Sprite;

class Bouncer : public Foe {
public:
    static constexpr std::int32_t FullHitPoints = 4;
    static constexpr double FlashSeconds = 0.3;

    explicit Bouncer(const Tilemap::MapObject& object);
    ~Bouncer() override;

    // Builds the sprite and starts in Sentry.
    void init() override;
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State sentry;
    State wait;
    State guard;
    State chase;
    State kick;
    State walkBack; // returns to the post
    State dead;

    float homeX = 0.0f;
    std::int32_t hitPoints = FullHitPoints;
    float zoneLeft = 0.0f;
    float zoneRight = 0.0f;

private:
    void buildStates();
};

using BouncerFactory = MapObjectFactory<Bouncer>;
