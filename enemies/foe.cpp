/*
 * Builds atlas paths for foes that share one naming scheme, adding the side from the current
 * facing, so facing must be set before an animation is played.
 */
#include "enemies/foe.h"

#include "world/component.h"

// The figure pointer is stored without copying the text, so the text must outlive the foe.
Foe::Foe(const Tilemap::MapObject& object, const char* figure, Sides sides)
    : Actor(object), figure(figure), sides(sides) {}

Foe::Foe(float x, float y, const char* figure, Sides sides)
    : Actor(x, y), figure(figure), sides(sides) {}

void Foe::playAnimation(const std::string& name) {
    if (!sprite)
        return;
    std::string path = std::string(figure) + "/";
    if (sides == Sides::RightUnlessLeft)
        path += facing == Facing::Left ? "Left/" : "Right/";
    else if (sides == Sides::LeftUnlessRight)
        path += facing == Facing::Right ? "Right/" : "Left/";
    sprite->play(path + name, 0.0);
}
