#include "enemies/hopper.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/tile_types.h"

#include <cmath>

namespace {

// Timings in seconds, counted from the start of the state each one names: how long the
// state lasts, or when its step comes.
constexpr double kLandedTime = 0.2;

// A hop, in px/s: a third of them high, the rest low; sideways fast towards a hero beyond
// kFarReach, a little slower (now and then) within it, and a small hop either way up close.
constexpr float kHighHopSpeed = 190.0f;
constexpr float kLowHopSpeed = 95.0f;
constexpr float kFarReach = 96.0f;  // px
constexpr float kNearReach = 48.0f; // px
constexpr float kHopSpeedX = 120.0f;
constexpr float kShortHopSpeedX = 102.0f;
constexpr float kSmallHopSpeedX = 60.0f;
// Meeting the floor: the speed kept sideways, and the bounce (a rebound slower than
// kSettleSpeed px/s lands it).
constexpr float kLandFriction = 0.8f;
constexpr float kBounce = 0.2f;
constexpr float kSettleSpeed = 20.0f;

} // namespace

Hopper::Hopper(float feetX, float feetY)
    : Foe(feetX, feetY, "Hopper", Foe::Sides::RightUnlessLeft) {
    randomSeed = Seed;

    auto settle = [this] {
        playAnimation("Idle");
        velocityX = velocityY = gravity = 0.0f;
    };
    fall.onEnter = settle;
    fall.update = [this](double) -> State* {
        if (stateTime > releaseDelay)
            gravity = Gravity;
        if (solid(x, y)) {
            y = std::floor(y / foekit::tileHeight(*this)) * foekit::tileHeight(*this);
            return &airborne;
        }
        return &fall;
    };

    wait.onEnter = settle;
    wait.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (foekit::heroPosition(*this, hx, hy) && x - 112.0f < hx && hx < x + 112.0f &&
            y - 64.0f < hy && hy < y + 16.0f) {
            faceHero();
            foekit::playSound(*this, "tech-jump");
            playAnimation("Jump");
            return &airborne;
        }
        return &wait;
    };

    landed.update = [this](double) -> State* {
        if (stateTime > kLandedTime) {
            faceHero();
            foekit::playSound(*this, "tech-jump", {.pitch = 0.5f});
            playAnimation("Jump");
            return &airborne;
        }
        return &landed;
    };

    airborne.onEnter = [this] { startJump(); };
    airborne.update = [this](double) -> State* {
        if (probeCeiling())
            velocityY *= 0.5f;
        if (probeFloor()) {
            velocityX *= kLandFriction;
            velocityY *= -kBounce;
            playAnimation("Idle");
            if (std::fabs(velocityY) < kSettleSpeed) {
                velocityX = velocityY = gravity = 0.0f;
                faceHero();
                return &landed;
            }
        }
        if (probeWall() != 0)
            velocityX *= -kBounce;
        return &airborne;
    };

    dying.onEnter = [this] {
        foekit::shield(*this, 1.0);
        foekit::playBlip(*this);
        playAnimation("Idle");
        if (gravity != 0.0f)
            foekit::emitExplosion(*this, x, y - 8.0f);
        else
            foekit::emitGroundFlash(*this, x, y);
        velocityX = velocityY = gravity = 0.0f;
        foekit::switchOff(*this);
    };
}

Hopper::~Hopper() = default;

void Hopper::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 53);
}

void Hopper::faceHero() {
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy))
        facing = x > hx ? Facing::Left : Facing::Right;
}

bool Hopper::solid(float px, float py) const {
    return foekit::solidAt(*this, px, py);
}

void Hopper::update(double dt) {
    const auto f = static_cast<float>(dt);
    const float old = velocityY;
    velocityY = old + gravity * f;
    x += velocityX * f;
    y += (gravity * f * 0.5f + old) * f;
    if (foekit::tileAt(*this, x, y) == tiles::Harmful) {
        static const qel::Atlas::Hitbox noBox{};
        hurt(sprite, noBox, 1, x, y);
    }
    Actor::update(dt);
}

void Hopper::release(double delay) {
    releaseDelay = delay;
    released = true;
    faceHero();
    setState(&fall);
}

void Hopper::onRespawn() {
    if (sprite)
        sprite->color = 0xFFFFFFFFu;
    faceHero();
    changeState(&wait);
}

HurtResult Hopper::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dying);
    return HurtResult::Killed;
}

void Hopper::startJump() {
    gravity = Gravity;
    const std::uint32_t first = foekit::nextRandom(randomSeed);
    velocityY = first < 0x55555555u ? -kHighHopSpeed : -kLowHopSpeed;
    float hx = x, hy = y;
    foekit::heroPosition(*this, hx, hy);
    if (x - kFarReach > hx) {
        velocityX = -kHopSpeedX;
        return;
    }
    if (hx > x + kFarReach) {
        velocityX = kHopSpeedX;
        return;
    }
    const std::uint32_t second = foekit::nextRandom(randomSeed);
    if (x - kNearReach > hx)
        velocityX = second < 0x3FFFFFFFu ? -kShortHopSpeedX : -kHopSpeedX;
    else if (hx > x + kNearReach)
        velocityX = second < 0x3FFFFFFFu ? kShortHopSpeedX : kHopSpeedX;
    else
        velocityX = second < 0x7FFFFFFFu ? -kSmallHopSpeedX : kSmallHopSpeedX;
}

bool Hopper::probeCeiling() {
    if (velocityY >= 0.0f)
        return false;
    if (!solid(prevX - 5.0f, y - 15.0f) && !solid(prevX + 5.0f, y - 15.0f))
        return false;
    const float th = foekit::tileHeight(*this);
    y = std::ceil((y - 15.0f) / th) * th + 15.0f;
    return true;
}

bool Hopper::probeFloor() {
    if (!solid(prevX - 5.0f, y) && !solid(prevX + 5.0f, y))
        return false;
    const float th = foekit::tileHeight(*this);
    y = std::floor(y / th) * th;
    return true;
}

int Hopper::probeWall() {
    const float tw = foekit::tileWidth(*this);
    if (velocityX < 0.0f) {
        if (solid(x - 6.0f, prevY - 14.0f) || solid(x - 6.0f, prevY - 1.0f)) {
            x = std::ceil((x - 6.0f) / tw) * tw + 6.0f;
            return -1;
        }
    } else if (velocityX > 0.0f) {
        if (solid(x + 6.0f, prevY - 14.0f) || solid(x + 6.0f, prevY - 1.0f)) {
            x = std::floor((x + 6.0f) / tw) * tw - 6.0f;
            return 1;
        }
    }
    return 0;
}

HopperFactory::HopperFactory() {
    EntityFactory::registry()["Hopper"] = this;
}

std::unique_ptr<Entity> HopperFactory::create(const Tilemap::MapObject& object) const {
    auto hopper =
        std::make_unique<Hopper>(static_cast<float>(object.x), static_cast<float>(object.y));
    foekit::switchOff(*hopper);
    return hopper;
}

namespace {
HopperFactory hopperFactory;

// Bosses and crates set hoppers loose by name: dropped in at a point (the facing is the hero's
// business once it lands).
const bool hopperLoose = [] {
    LooseKind::registry()["Hopper"] = {
        [](Facing, float x, float y) -> std::unique_ptr<Actor> {
            return std::make_unique<Hopper>(x, y);
        },
        [](const Entity& entity) { return dynamic_cast<const Hopper*>(&entity) != nullptr; }};
    return true;
}();
} // namespace
