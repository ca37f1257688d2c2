#include "enemies/roller.h"

#include "enemies/foe_kit.h"
#include "game/view.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/stage.h"
#include "world/tile_types.h"

#include <algorithm>
#include <cmath>

namespace {

// Timings in seconds, counted from the start of the state each one names: how long the
// state lasts, or when its step comes.
constexpr double kRaiseTime = 0.8;
constexpr double kKickTime = 0.35;
constexpr double kRecoverTime = 1.5;

// The kicked barrel: px/s forward and up, its fall in px/s² and its top speed either way; a
// conveyor under it pushes it by kConveyorPush px/s² up to kConveyorTopSpeed.
constexpr float kBarrelSpeedX = 100.0f;
constexpr float kBarrelSpeedY = 80.0f;
constexpr float kBarrelGravity = 300.0f;
constexpr float kBarrelMaxSpeedY = 200.0f;
constexpr float kBarrelBounce = 0.5f;
constexpr float kConveyorPush = 150.0f;
constexpr float kConveyorTopSpeed = 300.0f;

} // namespace

Roller::Roller(const Tilemap::MapObject& object)
    : Foe(object, "Roller", Foe::Sides::RightUnlessLeft) {
    facing = foekit::mapFacing(object, Facing::Left, Facing::Right);

    guard.update = [this](double) -> State* { return lookForHero(); };
    raise.update = [this](double) -> State* {
        if (stateTime > kRaiseTime) {
            playAnimation("Kick");
            return &kick;
        }
        return &raise;
    };
    kick.update = [this](double) -> State* {
        if (stateTime > kKickTime) {
            kickBarrel();
            return &recover;
        }
        return &kick;
    };
    recover.update = [this](double) -> State* {
        return stateTime > kRecoverTime ? &guard : &recover;
    };
    dying.onEnter = [this] {
        foekit::playBlip(*this);
        foekit::emitGroundFlash(*this, x, y);
        foekit::switchOff(*this);
    };
}

Roller::~Roller() = default;

void Roller::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 103);
    playAnimation("Idle");
    setState(&guard);
}

void Roller::onRespawn() {
    playAnimation("Idle");
    changeState(&guard);
}

HurtResult Roller::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dying);
    return HurtResult::Killed;
}

State* Roller::lookForHero() {
    float hx = 0.0f, hy = 0.0f;
    if (!foekit::heroPosition(*this, hx, hy))
        return &guard;
    const float dx = hx - x;
    const float dy = hy - y;
    if (dx * dx + dy * dy < 25600.0f) {
        playAnimation("Raise");
        return &raise;
    }
    if (!(hy > y - 32.0f && hy <= y + 32.0f))
        return &guard;
    // The line of sight runs along the row 24 px above the feet, cell by cell towards the hero.
    const float row = y - 24.0f;
    if (facing == Facing::Right && hx > x) {
        for (float probe = x; probe < hx; probe += 16.0f)
            if (foekit::solidAt(*this, probe, row))
                return &guard;
    } else if (facing == Facing::Left && x > hx) {
        for (float probe = x; probe > hx; probe -= 16.0f)
            if (foekit::solidAt(*this, probe, row))
                return &guard;
    }
    playAnimation("Raise");
    return &raise;
}

void Roller::kickBarrel() {
    if (!scene)
        return;
    const float startX = facing == Facing::Left ? x - 8.0f : x + 8.0f;
    scene->spawn<Barrel>(startX, y, facing);
}

// --- Barrel -------------------------------------------------------------------------------------

Barrel::Barrel(float x, float y, Facing direction) : Actor(x, y) {
    facing = direction;
}

Barrel::~Barrel() = default;

void Barrel::init() {
    const bool left = facing == Facing::Left;
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this),
                                  left ? "Roller/Left/Barrel" : "Roller/Right/Barrel", 103);
    velocityX = left ? -kBarrelSpeedX : kBarrelSpeedX;
    velocityY = -kBarrelSpeedY;
    gravity = kBarrelGravity;
}

void Barrel::turn(Facing side) {
    facing = side;
    if (sprite)
        sprite->play(side == Facing::Left ? "Roller/Left/Barrel" : "Roller/Right/Barrel", 0.0);
}

void Barrel::update(double dt) {
    Actor::update(dt);
    const auto f = static_cast<float>(dt);
    const float next = velocityY + gravity * f;
    x += velocityX * f;
    y += (gravity * f * 0.5f + velocityY) * f;
    velocityY = std::clamp(next, -kBarrelMaxSpeedY, kBarrelMaxSpeedY);

    const float tw = foekit::tileWidth(*this);
    const float th = foekit::tileHeight(*this);
    if (foekit::solidAt(*this, x - 4.0f, y) || foekit::solidAt(*this, x + 4.0f, y)) {
        velocityY *= -kBarrelBounce;
        y = std::floor(y / th) * th;
    }

    const std::int32_t below = foekit::tileAt(*this, x, y + 1.0f);
    if (below == tiles::ConveyorLeft)
        velocityX = std::max(velocityX - kConveyorPush * f, -kConveyorTopSpeed);
    else if (below == tiles::ConveyorRight)
        velocityX = std::min(velocityX + kConveyorPush * f, kConveyorTopSpeed);

    if (velocityX < 0.0f) {
        if (facing == Facing::Right)
            turn(Facing::Left);
        if (foekit::solidAt(*this, x - 6.0f, y - 10.0f) ||
            foekit::solidAt(*this, x - 6.0f, y - 1.0f)) {
            velocityX = -velocityX;
            x = std::ceil((x - 6.0f) / tw) * tw + 6.0f;
            ++wallBounces;
            turn(Facing::Right);
        }
    } else if (velocityX > 0.0f) {
        if (facing == Facing::Left)
            turn(Facing::Right);
        if (foekit::solidAt(*this, x + 6.0f, y - 10.0f) ||
            foekit::solidAt(*this, x + 6.0f, y - 1.0f)) {
            velocityX = -velocityX;
            x = std::floor((x + 6.0f) / tw) * tw - 6.0f;
            ++wallBounces;
            turn(Facing::Left);
        }
    }

    if (foekit::tileAt(*this, x, y) == tiles::Harmful) {
        static const qel::Atlas::Hitbox noBox{};
        hurt(sprite, noBox, 1, x, y);
        return;
    }
    if (stateTime > Lifetime || wallBounces > MaxWallBounces) {
        burst();
        return;
    }
    const Stage* play = foekit::stage(*this);
    if (!play)
        return;
    const float cx = play->viewCentre().x;
    const float cy = play->viewCentre().y;
    if (!(cx - kViewHalfWidth < x + 8.0f && x - 8.0f < cx + kViewHalfWidth &&
          cy - kViewHalfHeight < y && y - 6.0f < cy + kViewHalfHeight))
        foekit::giveUp(*this);
}

HurtResult Barrel::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    burst();
    return HurtResult::Killed;
}

void Barrel::burst() {
    // A barrel already given up bursts only once.
    if (pendingRemoval)
        return;
    foekit::playBlip(*this);
    foekit::emitExplosion(*this, x, y - 4.0f);
    foekit::giveUp(*this);
}

namespace {
const RollerFactory rollerFactory;
EntityFactoryRegistration rollerRegistration("Roller", rollerFactory);
} // namespace
