#include "world/projectile.h"

#include "world/actor_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/prop_support.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// How far beyond the map's bounds a shot may travel before it is dropped.
constexpr float OffMapMargin = 16.0f;
constexpr float CellSize = 16.0f;
// Vertical speed limit of a thrown star, both ways.
constexpr float ShurikenSpeedLimit = 400.0f;

// Outside the bounds of the map's current camera area by more than the margin. Without a play
// scene or a map nothing is off the map.
bool offMap(const Entity& entity, float x, float y) {
    Stage* scene = stageOf(entity);
    if (!scene || !scene->map())
        return false;
    const Tilemap& map = *scene->map();
    return x < map.cameraLeft - OffMapMargin || x > map.cameraRight + OffMapMargin ||
           y < map.cameraTop - OffMapMargin || y > map.cameraBottom + OffMapMargin;
}

float cellOf(float v) {
    return std::floor(v / CellSize) * CellSize;
}

// One sprite of the projectile, not parented: the projectile moves the sprite itself.
Sprite* makeSprite(Entity& owner, const std::string& animation, int depth, float x, float y) {
    if (!owner.scene)
        return nullptr;
    const qel::ContentHandle<qel::Atlas> atlas = props::spriteAtlas();
    Sprite* sprite =
        owner.scene->addSprite(&owner, atlas, static_cast<Actor*>(nullptr), animation, depth);
    sprite->x = x;
    sprite->y = y;
    return sprite;
}

} // namespace

// --- Bullet -------------------------------------------------------------------------------------

Bullet::Bullet(std::uint8_t kind, float x, float y, float angle, float speed)
    : Bullet(kind, x, y, 0.0f, 0.0f, angle, speed) {}

Bullet::Bullet(std::uint8_t kind, float x, float y, float gravity, float maxFallSpeed, float angle,
               float speed)
    : startX(x), startY(y), gravity(gravity), maxFallSpeed(maxFallSpeed),
      vx(std::cos(angle) * speed), vy(std::sin(angle) * speed), kind(kind) {}

Bullet::~Bullet() = default;

const char* Bullet::animationFor(std::uint8_t kind) {
    switch (kind) {
    case Large:
        return "Bullets/Large";
    case Blue:
        return "Bullets/Blue";
    case Giant:
        return "Bullets/Giant";
    case Red:
        return "Bullets/Red";
    case Boss:
        return "Bullets/Boss";
    default:
        return "Bullets/Small";
    }
}

int Bullet::depthFor(std::uint8_t kind) {
    switch (kind) {
    case Large:
    case Blue:
        return 4;
    case Giant:
    case Boss:
        return 5;
    case Red:
        return 3;
    default:
        return 2;
    }
}

void Bullet::init() {
    sprite = makeSprite(*this, animationFor(kind), depthFor(kind), startX, startY);
}

void Bullet::update(double dt) {
    if (!sprite)
        return;
    const float step = static_cast<float>(dt);
    const float cx0 = cellOf(sprite->x);
    const float cy0 = cellOf(sprite->y);
    sprite->x += vx * step;
    sprite->y += (vy + gravity * step * 0.5f) * step;
    const float cx1 = cellOf(sprite->x);
    const float cy1 = cellOf(sprite->y);
    if (maxFallSpeed > 0.0f)
        vy = std::min(vy + gravity * step, maxFallSpeed);

    if (offMap(*this, sprite->x, sprite->y))
        props::giveUp(*this);

    // Red shots bounce: a straight crossing into a solid cell turns the crossed axis; a diagonal
    // crossing keeps the velocity.
    if (kind == Red && props::solidAt(*this, sprite->x, sprite->y)) {
        if (cy1 == cy0 && cx1 != cx0)
            vx = -vx;
        else if (cx1 == cx0 && cy1 != cy0)
            vy = -vy;
    }
}

// --- Shuriken -----------------------------------------------------------------------------------

Shuriken::Shuriken(float x, float y, float vx, float vy, float gravity, bool collides)
    : x(x), y(y), vx(vx), vy(vy), gravity(gravity), collides(collides) {}

Shuriken::~Shuriken() = default;

void Shuriken::init() {
    sprite = makeSprite(*this, "Bullets/Shuriken", 25, x, y);
}

void Shuriken::update(double dt) {
    if (!sprite)
        return;
    const float step = static_cast<float>(dt);
    sprite->x += vx * step;
    sprite->y += (gravity * step * 0.5f + vy) * step;
    vy = std::clamp(vy + gravity * step, -ShurikenSpeedLimit, ShurikenSpeedLimit);

    if (collides && props::solidAt(*this, sprite->x, sprite->y)) {
        props::giveUp(*this);
        return;
    }
    if (offMap(*this, sprite->x, sprite->y))
        props::giveUp(*this);
}

// --- Burst --------------------------------------------------------------------------------------

Burst::Burst(float x, float y, double delay) : delay(delay), x(x), y(y) {}

Burst::~Burst() = default;

void Burst::init() {
    sprite = makeSprite(*this, "", 40, x, y);
}

void Burst::update(double dt) {
    if (!sprite)
        return;
    if (!fired) {
        elapsed += dt;
        if (elapsed >= delay) {
            fired = true;
            actorkit::playSound(*this, "explosion-small");
            sprite->play("Particles/Explosions/GroundBurst", 0.0);
        }
    }
    // The one-shot explosion has run out.
    if (fired && !sprite->animation)
        props::giveUp(*this);
}

// --- BigWave ------------------------------------------------------------------------------------

BigWave::BigWave(float x0, float y0, float speed, float frequency, float amplitude)
    : x0(x0), y0(y0), speed(speed), frequency(frequency), amplitude(amplitude) {}

BigWave::~BigWave() = default;

void BigWave::init() {
    sprite = makeSprite(*this, "Bullets/Boss", 5, x0, y0);
}

void BigWave::update(double dt) {
    if (!sprite)
        return;
    time += dt;
    const float t = static_cast<float>(time);
    sprite->x = t * speed + x0;
    // The swing dies out linearly over two seconds and the shot ends on the line y0.
    const float fade = std::clamp(t * 0.5f, 0.0f, 1.0f);
    sprite->y =
        std::sin(2.0f * std::numbers::pi_v<float> * frequency * t) * amplitude * (1.0f - fade) + y0;

    if (props::solidAt(*this, sprite->x - 4.0f, sprite->y) ||
        props::solidAt(*this, sprite->x + 4.0f, sprite->y))
        props::giveUp(*this);
}
