// What every stage foe that plays its own figure shares, so that each foe's header says only what
// is its own: one sprite, a velocity of its own, and its animations played by name under its
// figure in the atlas ("Rat/Left/Walk").
#pragma once

#include "map/tilemap.h"
#include "world/entity.h"

#include <string>

class Sprite;

class Foe : public Actor {
public:
    // How the figure's animations are named: "<figure>/<name>" (Unsided), or by the side the foe
    // faces: "<figure>/Left/<name>" or ".../Right/...", where a foe facing neither way takes
    // Right (RightUnlessLeft) or Left (LeftUnlessRight).
    enum class Sides { Unsided, RightUnlessLeft, LeftUnlessRight };

    // Plays the named animation of the foe's figure from its start; nothing without a sprite.
    void playAnimation(const std::string& name);

    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;

protected:
    Foe(const Tilemap::MapObject& object, const char* figure, Sides sides);
    Foe(float x, float y, const char* figure, Sides sides);

private:
    const char* figure;
    Sides sides;
};
