/*
 * Builds three kinds of stage scenery from map objects and drives their sprites. Factories
 * registered at static initialisation construct the actors, whose constructors read the object's
 * properties; init then adds the sprites, and later calls skip a sprite that is missing. The door
 * and the payphone change animation when called from outside, while the tube works in its own
 * update and takes both random numbers and bubbles from the stage's particle system.
 */
#include "world/props.h"

#include "game/settings.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/prop_support.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;
// Seconds the tube's figure takes to rise into place, and how far below it starts.
constexpr double FigureRiseTime = 3.0;
constexpr double FigureRiseDepth = 48.0;

} // namespace

// --- Door ---------------------------------------------------------------------------------------

Door::Door(const Tilemap::MapObject& object) : Actor(object) {
    facing = object.name == "Left" ? Facing::Left : Facing::Right;
    colour = object.getString("color", "Blue");
    // A door keeps its state while out of view.
    deactivateOffscreen = false;
}

Door::~Door() = default;

void Door::init() {
    if (!scene)
        return;
    sprite = scene->addSprite(this, props::spriteAtlas(), this, "", 115);
    // Has to follow addSprite, because playAnimation returns at once without a sprite.
    playAnimation("Open");
}

void Door::playAnimation(const std::string& name) {
    if (!sprite)
        return;
    // A blue door facing right that is given "Closing" plays "Door/Blue/Right/Closing".
    sprite->play("Door/" + colour + (facing == Facing::Left ? "/Left/" : "/Right/") + name, 0.0);
}

// --- Checkpoint ---------------------------------------------------------------------------------

Checkpoint::Checkpoint(const Tilemap::MapObject& object)
    : Actor(object), left(static_cast<float>(object.x)), top(static_cast<float>(object.y)),
      right(static_cast<float>(object.x + object.width)),
      bottom(static_cast<float>(object.y + object.height)) {
    deactivateOffscreen = false;
}

Checkpoint::~Checkpoint() = default;

void Checkpoint::init() {
    if (!scene)
        return;
    // With no parent the sprite is placed in world coordinates, which is why its position comes
    // from the rectangle below.
    sprite = scene->addSprite(this, props::spriteAtlas(), static_cast<Actor*>(nullptr),
                              "Payphone/Off", 105);
    // The payphone stands on the bottom centre of the trigger's rectangle.
    sprite->x = (left + right) * 0.5f;
    sprite->y = bottom;
}

void Checkpoint::activate(double delay) {
    if (sprite)
        sprite->play("Payphone/Activate", delay);
}

// --- Tube ---------------------------------------------------------------------------------------

Tube::Tube(const Tilemap::MapObject& object)
    : Actor(object), skin(object.getString("skin", "")), broken(object.getBool("broken", false)) {}

Tube::~Tube() = default;

void Tube::init() {
    if (!scene)
        return;
    const qel::ContentHandle<qel::Atlas> atlas = props::spriteAtlas();
    tubeSprite = scene->addSprite(this, atlas, this, broken ? "Tube/Broken" : "Tube/Idle", 1003);
    figureSprite = scene->addSprite(this, atlas, this, "", 1008);
    figureSprite->x = 0.0f;
    // Matches the start of the rise in update: -16 plus the full depth of 48, without the bob.
    figureSprite->y = 32.0f;
    // A random start keeps several tubes from bobbing in step; off a stage the phase starts at 0.
    if (Stage* play = stageOf(*this))
        phase = static_cast<double>(play->particleSystem().uniform()) * TwoPi;
}

void Tube::update(double dt) {
    // Stands still until the figure is shown. The last step may overshoot the rise time, which the
    // clamp below absorbs.
    if (figureShown && riseTime < FigureRiseTime)
        riseTime += dt;
    // Halfway through, at 1.5 seconds, k is 0.5 and the figure's centre line lies at -16 + 24 = 8.
    const double k = std::clamp(riseTime / FigureRiseTime, 0.0, 1.0);
    if (figureSprite) {
        // A small bob around -16, starting 48 px lower and rising into place once shown.
        figureSprite->y = static_cast<float>(2.0 * (std::sin(3.0 * phase) + std::sin(phase)) -
                                             16.0 + (1.0 - k) * FigureRiseDepth);
    }
    // Needs no wrapping for the motion, since both sines repeat after 2 pi seconds; together they
    // swing the figure about 3 px either way.
    phase += dt;

    if (figureSprite) {
        if (skin == "Classic") {
            // Polled on each update until the flag is set, so an unlock shows up on a tube already
            // in the stage. Testing figureShown first means the animation starts just once.
            if (!figureShown && Settings::instance()->progress.has(ProgressFlag::ClassicSkin)) {
                figureSprite->play("Zarnok/Classic/Bat/Right/Hurt", 0.0);
                figureShown = true;
            }
        } else if (skin == "Modern") {
            // Restarted every step: the figure holds the first frame.
            figureSprite->play("Zarnok/Modern/Bat/Right/Hurt", 0.0);
            // The rise timer was tested earlier in this method, so it begins to count on the next
            // update.
            figureShown = true;
        }
    }

    // A broken tube still moves its figure but gives off no bubbles.
    if (broken)
        return;
    Stage* play = stageOf(*this);
    bubbleTimer -= dt;
    if (bubbleTimer > 0.0 || !play)
        return;
    // A draw of 0.5 gives a wait of 0.4 seconds. The timer itself starts at 0, so the first bubble
    // comes on the first update on a stage.
    bubbleTimer = static_cast<double>(play->particleSystem().uniform()) * 0.6 + 0.1;
    ParticleEmitter bubbles(&play->particleSystem(), "Particles/Bubble", ParticleEmitter::Line);
    bubbles.lifetime = 1.0f;
    bubbles.offsetX = -10.0f;
    bubbles.offsetY = -4.0f;
    bubbles.endX = 10.0f;
    bubbles.endY = -4.0f;
    bubbles.directionMode = ParticleEmitter::AsGiven;
    // Minus a quarter turn points up, because y grows downward.
    bubbles.direction = -std::numbers::pi_v<float> / 2.0f;
    bubbles.directionSpread = 0.0f;
    bubbles.speed = 40.0f;
    // Between the tank and the figure.
    bubbles.particleDepth = 1006;
    bubbles.emit(x, y, 0.0f);
}

// --- Factories ----------------------------------------------------------------------------------

std::unique_ptr<Entity> DoorFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<Door>(object);
}

std::unique_ptr<Entity> CheckpointFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<Checkpoint>(object);
}

std::unique_ptr<Entity> TubeFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<Tube>(object);
}

namespace {
// The factories stand above the registrations that take them, as objects in one file are
// initialised in order of definition.
const DoorFactory doorFactory;
const CheckpointFactory checkpointFactory;
const TubeFactory tubeFactory;
EntityFactoryRegistration doorRegistration("Door", doorFactory);
EntityFactoryRegistration checkpointRegistration("Checkpoint", checkpointFactory);
EntityFactoryRegistration tubeRegistration("Tube", tubeFactory);
} // namespace
