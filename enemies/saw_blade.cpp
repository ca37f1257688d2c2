/*
 * Moves a blade either through the air under gravity or along the edges of solid tiles, and
 * registers it both for maps and for throwers that ask for it by name. Both paths pass through
 * init(), which starts the blade rolling; release() then sends a thrown one into the air until a
 * slow enough landing returns it to rolling. Facing picks which side of its path the blade keeps
 * the surface on, so it must stay fixed while rolling. Rolling also relies on the blade's centre
 * lying on a 16 px grid line, which the snaps after landings and turns preserve.
 */
#include "enemies/saw_blade.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Snaps to the grid line at or below v in value: 37 gives 32, while 32 stays 32. ceil16() gives 48
// for 37.
float floor16(float v) {
    return std::floor(v * 0.0625f) * 16.0f;
}

float ceil16(float v) {
    return std::ceil(v * 0.0625f) * 16.0f;
}

Facing facingFromDirection(const Tilemap::MapObject& object) {
    return foekit::mapFacing(object, Facing::Left, Facing::Left);
}

// The blade's own registration object: maps may place blades by this name.
const SawBladeFactory sawBladeFactory;

// A boss throws blades by name: released, each flies off to its side.
const bool sawBladeLoose = [] {
    // This runs while statics are initialised, so a thrower can find the blade by name without
    // including its class. The second function lets it recognise a blade among other entities.
    LooseKind::registry()["SawBlade"] = {
        [](Facing facing, float x, float y) -> std::unique_ptr<Actor> {
            return std::make_unique<SawBlade>(static_cast<int>(facing), x, y);
        },
        [](const Entity& entity) { return dynamic_cast<const SawBlade*>(&entity) != nullptr; }};
    // A thrower that hands on a record of its own.
    LooseRecordKind<SawBladeTuning>::make =
        [](Facing facing, float x, float y,
           const SawBladeTuning& record) -> std::unique_ptr<Actor> {
        return std::make_unique<SawBlade>(static_cast<int>(facing), x, y, record);
    };
    // The value only gives the static something to hold; the registrations above are the purpose.
    return true;
}();

} // namespace

SawBlade::SawBlade(int facingValue, float x, float y, const SawBladeTuning& record)
    : Actor(x, y), tuning_(record) {
    facing = static_cast<Facing>(facingValue);
    // Only the vertical motion is set here, since release() has already set velocityX. At 150 px/s
    // against 300 px/s² the throw peaks 37.5 px up after half a second.
    airborne.onEnter = [this] {
        velocityY = -tuning().throwSpeedY;
        gravity = tuning().throwGravity;
    };
    airborne.update = [this](double dt) { return updateAirborne(dt); };
    rolling.onEnter = [this] { gravity = 0.0f; };
    rolling.update = [this](double dt) { return updateRolling(dt); };
}

SawBlade::SawBlade(const Tilemap::MapObject& object, const SawBladeTuning& record)
    : SawBlade(static_cast<int>(facingFromDirection(object)), static_cast<float>(object.x),
               static_cast<float>(object.y), record) {
    deactivateOffscreen = false;
    // The map's speed is signed by facing. A "v" of 0 leaves the blade without a direction, and
    // updateRolling() then gives it up.
    velocityX = object.getFloat("v", tuning().placedRollSpeed) * foekit::facingSign(facing);
    velocityY = 0.0f;
}

void SawBlade::init() {
    if (scene)
        sprite = scene->addSprite(
            this, props::spriteAtlas(), static_cast<Actor*>(this),
            facing == Facing::Right ? "NinjaBoss/Right/Sawblade" : "NinjaBoss/Left/Sawblade", 105);
    // A thrown blade has no speed yet, so release() must follow before the first rolling step,
    // which would give up a motionless blade. Calling init() after release() would cut the flight
    // short.
    setState(&rolling);
}

void SawBlade::release(double) {
    velocityX = facing == Facing::Right ? tuning().rollSpeed : -tuning().rollSpeed;
    setState(&airborne);
}

HurtResult SawBlade::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    if (hurtTimer > 0.0)
        return HurtResult::Blocked;
    foekit::shield(*this, tuning().hitShield);
    if (sprite)
        sprite->flashTimer = tuning().hitShield;
    foekit::playSound(*this, "shield1");
    return HurtResult::Blocked;
}

State* SawBlade::updateAirborne(double dt) {
    const auto f = static_cast<float>(dt);
    velocityX -= velocityX * f * tuning().airBrake;
    x += velocityX * f;
    // Moves with the velocity from before this step; gravity is added to velocityY only
    // afterwards.
    y += (gravity * f * 0.5f + velocityY) * f;
    velocityY = std::clamp(gravity * f + velocityY, -tuning().maxFallSpeed, tuning().maxFallSpeed);
    if (!foekit::solidAt(*this, x, y))
        return &airborne;

    foekit::playSound(*this, "land2");
    if (velocityY < 0.0f) {
        // Rose into a ceiling: back below it, falling again.
        velocityY = 0.0f;
        // The solid row was entered from below, so the next grid line down is its underside: y =
        // 37 goes to 48.
        y = ceil16(y);
        return &airborne;
    }
    // The centre goes up to the top of the row it sank into, 37 to 32, which is also the grid line
    // updateRolling() needs.
    y = floor16(y);
    // With a bounce of 0.6, a landing at 100 px/s is followed by landings at about 60, 36, 21.6
    // and 12.96; the last is under 20, so the blade rolls. Rolling takes the full rollSpeed again,
    // whatever the air brake left.
    if (velocityY < tuning().settleSpeed) {
        velocityX = foekit::facingSign(facing) * tuning().rollSpeed;
        velocityY = 0.0f;
        return &rolling;
    }
    velocityY = -velocityY * tuning().bounce;

    return &airborne;
}

State* SawBlade::updateRolling(double dt) {
    const auto f = static_cast<float>(dt);
    x += velocityX * f;
    y += velocityY * f;

    // Directions of travel; a turn keeps the speed and moves it to the new axis.
    enum Dir { Up, Down, LeftDir, RightDir };
    // Facing right keeps the surface on the right hand of travel, so the blade circles a block
    // clockwise; facing left mirrors this.
    const bool right = facing == Facing::Right;
    // Clearing both axes first means the blade moves along one axis at a time, which the chain of
    // direction tests below relies on.
    auto turn = [this](Dir to, float speed) {
        velocityX = 0.0f;
        velocityY = 0.0f;
        switch (to) {
        case Up:
            velocityY = -speed;
            break;
        case Down:
            velocityY = speed;
            break;
        case LeftDir:
            velocityX = -speed;
            break;
        case RightDir:
            velocityX = speed;
            break;
        }
    };
    // First probe solid: turn to its side; else second probe free: turn to its side (an outer
    // corner); else go on.
    auto decide = [&](float ax, float ay, Dir first, float bx, float by, Dir second,
                      float speed) -> int {
        // The inner corner is tested first: a tile blocking the way wins over a surface that has
        // ended.
        if (foekit::solidAt(*this, ax, ay)) {
            turn(first, speed);
            return 1;
        }
        if (!foekit::solidAt(*this, bx, by)) {
            turn(second, speed);
            return 1;
        }
        return 0;
    };

    if (velocityX > 0.0f) {
        const float speed = std::fabs(velocityX);
        const bool turned = right ? decide(x, y - 8.0f, Up, x, y + 8.0f, Down, speed)
                                  : decide(x, y + 8.0f, Down, x, y - 8.0f, Up, speed);
        // The turn is noticed just past the corner, so the blade goes back to the grid line it
        // crossed. Moving right off a ledge at x = 50, it returns to 48 and rolls down that side.
        if (turned)
            x = floor16(x);
    } else if (velocityX < 0.0f) {
        const float speed = std::fabs(velocityX);
        const bool turned = right ? decide(x, y + 8.0f, Down, x, y - 8.0f, Up, speed)
                                  : decide(x, y - 8.0f, Up, x, y + 8.0f, Down, speed);
        if (turned)
            x = ceil16(x);
    } else if (velocityY > 0.0f) {
        const float speed = std::fabs(velocityY);
        const bool turned = right ? decide(x + 8.0f, y, RightDir, x - 8.0f, y, LeftDir, speed)
                                  : decide(x - 8.0f, y, LeftDir, x + 8.0f, y, RightDir, speed);
        if (turned)
            y = floor16(y);
    } else if (velocityY < 0.0f) {
        const float speed = std::fabs(velocityY);
        const bool turned = right ? decide(x - 8.0f, y, LeftDir, x + 8.0f, y, RightDir, speed)
                                  : decide(x + 8.0f, y, RightDir, x - 8.0f, y, LeftDir, speed);
        if (turned)
            y = ceil16(y);
    }

    if (velocityX == 0.0f && velocityY == 0.0f)
        foekit::giveUp(*this);
    return &rolling;
}

SawBladeFactory::SawBladeFactory() {
    // The registry receives a pointer to this object, so the factory must outlive its use there;
    // the one above is static for that reason.
    EntityFactory::registry()["SawBlade"] = this;
}

std::unique_ptr<Entity> SawBladeFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<SawBlade>(object);
}
