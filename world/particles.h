// Particles: cheap animated pictures from the sprite atlas that live outside the entity model.
// The play scene owns one ParticleSystem (live particles, the random engine, the atlas); game code
// describes a kind of burst once as a ParticleEmitter and fires it with emit.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qel::gfx {
class SpriteBatch;
}

struct Particle {
    // Flag bits.
    static constexpr std::uint8_t Gravity = 1;
    static constexpr std::uint8_t Collide = 2;
    static constexpr std::uint8_t Animate = 4;
    static constexpr std::uint8_t LoopUntilLifetime = 8;
    static constexpr std::uint8_t FaceVelocity = 16;

    // Animated particles end with their animation unless they loop until their lifetime; a
    // particle whose animation was not found ends at once.
    bool isFinished() const;

    const qel::Atlas::Animation* animation = nullptr; // null when the name was not found
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f; // pixels per second
    float vy = 0.0f;
    float dragX = 1.0f; // applied to the velocity at every update
    float dragY = 1.0f;
    float rotation = 0.0f;
    float age = 0.0f; // starts at minus the delay; the particle waits while negative
    float lifetime = 0.0f;
    std::uint16_t depth = 0;
    std::uint8_t frame = 0; // the frame shown when not animated
    std::uint8_t flags = 0;
};

// What particle bouncing reads of the play scene: the local tile index of the "Collision" layer
// at a world point (0 outside the map or on an empty cell) and the map's tile size.
struct ParticleCollision {
    std::function<int(float, float)> tileAt;
    float tileWidth = 0.0f;
    float tileHeight = 0.0f;
};

class ParticleSystem {
public:
    // Appends one particle; a missing animation is logged and leaves it without one.
    Particle& spawn(const std::string& animationName, float x, float y, float vx, float vy,
                    float dragX, float dragY, float rotation, std::uint16_t depth, float lifetime,
                    std::uint8_t flags, float delay, std::uint8_t frame);

    // One step: waits out delays, moves (gravity, drag), bounces Collide particles off Solid
    // tiles and drops the finished particles. Without a collision source nothing bounces.
    void update(const ParticleCollision* collision, double dt);
    // Queues every shown particle, last spawned first.
    void draw(qel::gfx::SpriteBatch& batch) const;

    // A float uniform in [0, 1) from one 32-bit draw.
    float uniform();
    float uniform(float low, float high) { return low + (high - low) * uniform(); }

    std::mt19937 random;             // seeded by the owner
    std::vector<Particle> particles; // in spawn order
    qel::ContentHandle<qel::Atlas> atlas;
};

// The settings of one kind of burst; a plain value, copied field by field.
class ParticleEmitter {
public:
    enum Shape : std::int32_t { Line = 0, Circle = 1, None = 2, Wave = 3, Box = 4 };

    // How `direction` (with its spread) sets a particle's heading. Boxes ignore it: their
    // particles fly along their own angle.
    enum DirectionMode : std::int32_t {
        TurnedByAngle = 0, // direction plus the angle given to emit
        AsGiven = 1,       // direction alone on a Circle; on a Line or a Wave as TurnedByAngle
        FromOutward = 2,   // Circle: direction plus the outward angle; Line: straight off either
                           // side of the segment; Wave: from the wave's own sway
        StraightOut = 3,   // Circle: straight outward; Line and Wave: no motion
    };

    // `options` bits.
    static constexpr std::uint32_t EvenSpacing = 1;
    static constexpr std::uint32_t ReverseDelay = 2;
    static constexpr std::uint32_t AnimateOption = 4;
    static constexpr std::uint32_t LoopUntilLifetimeOption = 8;
    static constexpr std::uint32_t RandomRotation = 16;
    static constexpr std::uint32_t FaceVelocityOption = 32;
    static constexpr std::uint32_t CollideOption = 64;
    static constexpr std::uint32_t GravityOption = 128;

    ParticleEmitter() = default;
    ParticleEmitter(ParticleSystem* system, const std::string& animation, int shape)
        : system(system), shape(shape), animation(animation) {}

    // One burst at (x, y); angle turns the Circle offset and the direction of TurnedByAngle
    // (and of AsGiven on a Line or a Wave).
    void emit(float x, float y, float angle);

    // The particle flags the options ask for.
    std::uint8_t particleFlags() const;

    ParticleSystem* system = nullptr;
    std::int32_t shape = Circle;
    std::string animation;
    float lifetime = 10.0f;
    float chance = 1.0f; // probability that one emit emits anything
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float endX = 0.0f;
    float endY = 0.0f;
    float radiusMin = 0.0f;
    float radiusMax = 0.0f;
    std::int32_t directionMode = FromOutward;
    float direction = 0.0f;
    float directionSpread = 3.14159274f;
    float speed = 0.0f;
    float speedSpread = 0.0f;
    float dragX = 1.0f;
    float dragY = 1.0f;
    float amplitude = 0.0f;
    float unusedA = 0.0f; // kept in the record; emission does not read it
    float unusedB = 1.0f; // kept in the record; emission does not read it
    float delay = 0.0f;
    float delayStep = 0.0f;
    std::int32_t count = 1;
    std::int32_t frame = 0;
    std::int32_t frameMin = -1;
    std::int32_t frameMax = -1;
    std::int32_t particleDepth = 0;
    std::uint32_t options = 0;
};
