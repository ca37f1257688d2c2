// A lurker below a surface: unseen until the hero comes within 96 px across, then it surfaces
// facing the hero and, once the hero is close above it within a cone, pounces with a snap and a
// splash and dives back. A hit makes it vanish for 3 s, after which it lurks again.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <string>

class Sprite;

class Gator : public Foe {
public:
    explicit Gator(const Tilemap::MapObject& object);

    void init() override;
    // Back under, white, facing the hero.
    void onRespawn() override;
    // Killed, but it comes back after 3 s while the play scene keeps it active.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State submerged;
    State surfaced;
    State pounce;
    State splashdown;
    State dying;

private:
    // Nothing drawn and no boxes.
    void stopSprite();
    void splash();
};
