// Passive actors that dress a stage and react to the play scene: the arena Door that shuts while
// the arena is locked, the Checkpoint payphone that lights up when the hero reaches it, and the
// Tube, a glass tank whose bobbing hero figure shows which hero looks are unlocked. None of them
// moves, fights or takes damage.
#pragma once

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <string>

class Sprite;

class Door : public Actor {
public:
    // Facing Left when the object is named "Left", else Right; art colour from the property
    // "color" (default "Blue"); keeps its state out of view.
    explicit Door(const Tilemap::MapObject& object);
    ~Door() override;

    // The sprite under the door, playing "Open".
    void init() override;

    // Plays "Door/" + colour + "/Left/" or "/Right/" (by facing) + name, no start delay. The play
    // scene's arena lock calls it with "Closing" and "Opening".
    void playAnimation(const std::string& name);

    std::string colour = "Blue";
    Sprite* sprite = nullptr;
};

// Checkpoint::activate hides Actor::activate on purpose (see below).
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
#endif
class Checkpoint : public Actor {
public:
    // The rectangle of the object; keeps its state out of view.
    explicit Checkpoint(const Tilemap::MapObject& object);
    ~Checkpoint() override;

    // The payphone "Payphone/Off" at the bottom centre of the rectangle.
    void init() override;

    // Lights the payphone: "Payphone/Activate" after the given start delay. This deliberately
    // takes a parameter so that it does not override Actor::activate: the play scene reactivates
    // every map actor near the hero after a respawn, and that must not light other payphones.
    void activate(double delay = 0.0);

    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    Sprite* sprite = nullptr;
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

class Tube : public Actor {
public:
    // Properties "skin" ("Modern", "Classic" or anything else: no figure) and "broken".
    explicit Tube(const Tilemap::MapObject& object);
    ~Tube() override;

    // The tank and the (still empty) figure; a random bobbing phase.
    void init() override;
    // Replaces the actor's step: the figure's bob and rise, its appearance, the bubbles.
    void update(double dt) override;

    double bubbleTimer = 0.0; // seconds to the next bubble
    double phase = 0.0;       // bobbing phase, seconds
    std::string skin;
    bool broken = false;
    bool figureShown = false;
    double riseTime = 0.0; // seconds since the figure appeared, up to 3
    Sprite* tubeSprite = nullptr;
    Sprite* figureSprite = nullptr;
};

class DoorFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

class CheckpointFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

class TubeFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
