/*
 * Turns burst settings into short-lived moving pictures. An emitter works out a position,
 * velocity, rotation and delay for each particle according to its shape and hands them to the
 * system's spawn; the system then moves, bounces and expires the particles in update and queues
 * them in draw. Every random choice comes from the system's one engine, so for a given seed the
 * number and order of draws decide the result, and adding or moving a draw changes all that
 * follow. Particles point at their animation, which must stay valid while they live.
 */
#include "world/particles.h"

#include "engine/gfx/sprite_batch.h"
#include "engine/log.h"
#include "world/tile_types.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;
// Downward speed a Gravity particle gains at every update.
constexpr float GravityStep = 12.0f;

} // namespace

// --- Particle -----------------------------------------------------------------------------------

bool Particle::isFinished() const {
    // Nothing to show: the particle goes at once rather than idling out its lifetime.
    if (!animation)
        return true;
    // The lifetime is not consulted here: six frames of 0.05 end the particle at age 0.3 even if
    // its lifetime is 10. An animation without frames ends as soon as the delay is over.
    if ((flags & Animate) && !(flags & LoopUntilLifetime))
        return age >= static_cast<float>(animation->frames.size()) * animation->frameDuration;
    return age >= lifetime;
}

// --- ParticleSystem -----------------------------------------------------------------------------

float ParticleSystem::uniform() {
    // The division is done in double, which holds any 32-bit draw exactly, so rounding comes in
    // only with the narrowing to float.
    const float value = static_cast<float>(static_cast<double>(random()) / 4294967296.0);
    // Draws close to 2^32 round up to 1 in single precision; keep the range half-open.
    return value < 1.0f ? value : std::nextafter(1.0f, 0.0f);
}

// The returned reference is good only until the next spawn or update, either of which may move the
// vector's elements.
Particle& ParticleSystem::spawn(const std::string& animationName, float x, float y, float vx,
                                float vy, float dragX, float dragY, float rotation,
                                std::uint16_t depth, float lifetime, std::uint8_t flags,
                                float delay, std::uint8_t frame) {
    Particle& particle = particles.emplace_back();
    const qel::Atlas* source = atlas.get();
    particle.animation = source ? source->getAnimation(animationName) : nullptr;
    // The particle is kept even so; draw passes over it and the next update drops it.
    if (!particle.animation)
        Log::instance()->writeOnce("Error: Could not find animation %s\n", animationName.c_str());
    particle.x = x;
    particle.y = y;
    particle.vx = vx;
    particle.vy = vy;
    particle.dragX = dragX;
    particle.dragY = dragY;
    particle.rotation = rotation;
    // A delay of 0.25 with steps of 0.125 starts at -0.25 and reaches 0 after two updates, so the
    // particle first moves in the third.
    particle.age = -delay;
    particle.lifetime = lifetime;
    particle.depth = depth;
    particle.frame = frame;
    particle.flags = flags;
    return particle;
}

void ParticleSystem::update(const ParticleCollision* collision, double dt) {
    const auto step = static_cast<float>(dt);
    // A map without a tile size has no cells to bounce off.
    const bool canCollide = collision && collision->tileAt && collision->tileWidth > 0.0f &&
                            collision->tileHeight > 0.0f;

    for (Particle& p : particles) {
        if (p.age < 0.0f) {
            p.age += step;
            continue;
        }
        // Gravity and drag act once per update and are not scaled by dt, so another step rate
        // gives other arcs. With a dragY of 0.9 the fall levels off at 108, since (108 + 12) * 0.9
        // is 108 again.
        if (p.flags & Particle::Gravity)
            p.vy += GravityStep;
        p.vx *= p.dragX;
        p.vy *= p.dragY;
        const float oldY = p.y;
        p.x += p.vx * step;
        p.y += p.vy * step;
        // This precedes the bounce, so a particle that bounces shows its new heading only from the
        // next update.
        if (p.flags & Particle::FaceVelocity)
            p.rotation = std::atan2(p.vy, p.vx);

        if ((p.flags & Particle::Collide) && canCollide) {
            const float tw = collision->tileWidth;
            const float th = collision->tileHeight;
            // The new x is tried with the old y, so that a floor reached by this step's fall is
            // not taken for a wall.
            if (p.vx != 0.0f && collision->tileAt(p.x, oldY) == tiles::Solid) {
                // The particle is set one pixel outside the tile's near edge. With 16-pixel tiles,
                // moving left into x = 30 gives 2 * 16 + 1 = 33, and moving right into x = 34
                // gives 2 * 16 - 1 = 31.
                if (p.vx < 0.0f)
                    p.x = std::ceil(p.x / tw) * tw + 1.0f;
                else
                    p.x = std::floor(p.x / tw) * tw - 1.0f;
                p.vx *= -0.6f;
                p.vy *= 0.8f;
            }
            // The vertical test uses the x already corrected above, so a particle pushed out of a
            // wall is not stopped by that wall again.
            if (p.vy != 0.0f && collision->tileAt(p.x, p.y) == tiles::Solid) {
                // Rising into a ceiling ends the upward motion, while landing bounces: falling at
                // 100 into y = 50 with 16-pixel tiles puts the particle at 47 with a speed of -60.
                if (p.vy < 0.0f) {
                    p.y = std::ceil(p.y / th) * th + 1.0f;
                    p.vy = 0.0f;
                    p.vx *= 0.6f;
                } else {
                    p.y = std::floor(p.y / th) * th - 1.0f;
                    p.vx *= 0.8f;
                    p.vy *= -0.6f;
                }
            }
        }
        p.age += step;
    }

    // Finished particles go only after the whole pass, and the survivors keep their spawn order,
    // which draw relies on.
    std::erase_if(particles, [](const Particle& p) { return p.isFinished(); });
}

void ParticleSystem::draw(qel::gfx::SpriteBatch& batch) const {
    const qel::Atlas* source = atlas.get();
    const qel::gfx::Texture2D* texture = source ? source->texture.get() : nullptr;
    for (std::size_t i = particles.size(); i-- > 0;) {
        const Particle& p = particles[i];
        if (p.age < 0.0f || !p.animation || p.animation->frames.empty())
            continue;
        const auto frameCount = static_cast<std::int64_t>(p.animation->frames.size());
        std::int64_t index = p.frame;
        if (p.flags & Particle::Animate)
            index = static_cast<std::int64_t>(std::floor(p.age / p.animation->frameDuration));
        // The remainder loops the animation and also keeps a fixed frame in range: with three
        // frames of 0.1, age 0.35 gives index 3 and shows frame 0, and a fixed frame 5 shows frame
        // 2.
        index %= frameCount;
        const qel::Atlas::Frame& frame = p.animation->frames[static_cast<std::size_t>(index)];
        const qel::gfx::SourceRect rect{frame.x1, frame.y1, frame.x2, frame.y2};
        batch.drawTransformed(
            texture, {p.x, p.y}, &rect, 0xFFFFFFFFu, p.rotation, {1.0f, 1.0f},
            {static_cast<float>(frame.offsetX), static_cast<float>(frame.offsetY)}, 0.0f, 0.0f,
            frame.extra, static_cast<float>(p.depth));
    }
}

// --- ParticleEmitter ----------------------------------------------------------------------------

std::uint8_t ParticleEmitter::particleFlags() const {
    // Options and particle flags number their bits differently (GravityOption is 128, Gravity is
    // 1), so each is translated by itself. The options left out concern only the emitter.
    std::uint8_t flags = 0;
    if (options & GravityOption)
        flags |= Particle::Gravity;
    if (options & CollideOption)
        flags |= Particle::Collide;
    if (options & AnimateOption)
        flags |= Particle::Animate;
    if (options & LoopUntilLifetimeOption)
        flags |= Particle::LoopUntilLifetime;
    if (options & FaceVelocityOption)
        flags |= Particle::FaceVelocity;
    return flags;
}

void ParticleEmitter::emit(float x, float y, float angle) {
    if (!system || count <= 0)
        return;
    ParticleSystem& ps = *system;
    // One draw decides for the whole burst, and a chance of 1 or more takes no draw at all.
    if (chance < 1.0f && ps.uniform() > chance)
        return;

    const std::uint8_t flags = particleFlags();
    std::int32_t chosenFrame = frame;
    // Both ends are included, and the one frame picked serves the whole burst. A negative bound or
    // a reversed range leaves the fixed frame.
    if (frameMin >= 0 && frameMax >= 0 && frameMin <= frameMax)
        chosenFrame = std::uniform_int_distribution<std::int32_t>(frameMin, frameMax)(ps.random);
    // Only the low eight bits survive, so frames have to lie in 0 to 255; the depth below is
    // likewise cut to sixteen bits.
    const auto particleFrame = static_cast<std::uint8_t>(chosenFrame);
    const auto depth = static_cast<std::uint16_t>(particleDepth);
    const bool even = (options & EvenSpacing) != 0;
    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);

    auto randomDirection = [&] {
        return ps.uniform(direction - directionSpread, direction + directionSpread);
    };
    auto randomSpeed = [&] { return ps.uniform(speed - speedSpread, speed + speedSpread); };
    // Without the option no number is drawn, so switching it on shifts the random sequence.
    auto randomRotation = [&] { return (options & RandomRotation) ? TwoPi * ps.uniform() : 0.0f; };
    auto add = [&](float px, float py, float vx, float vy, float rotation, float particleDelay,
                   std::uint8_t particleFrameIndex) {
        ps.spawn(animation, px, py, vx, vy, dragX, dragY, rotation, depth, lifetime, flags,
                 particleDelay, particleFrameIndex);
    };

    const float n = static_cast<float>(count);
    switch (shape) {
    case Circle:
        for (std::int32_t i = 0; i < count; ++i) {
            // Dividing by the count keeps t below 1, so evenly spaced particles do not double up
            // at 0 and a full turn: four of them get 0, 0.25, 0.5 and 0.75.
            const float t = static_cast<float>(i) / n;
            // delayStep is spread over the burst and is not a gap between particles: with four
            // particles and 0.4 the delays are 0, 0.1, 0.2, 0.3, or 0.4, 0.3, 0.2, 0.1 when
            // reversed.
            const float delayT = (options & ReverseDelay) ? 1.0f - t : t;
            // The draws are separate statements because C++ leaves the evaluation order of
            // function arguments open, and the sequence has to stay fixed.
            const float d = randomDirection();
            const float s = randomSpeed();
            const float rotation = randomRotation();
            const float a = TwoPi * (even ? t : ps.uniform());
            const float r = ps.uniform(radiusMin, radiusMax);
            // Only the offset turns with the angle: an offset of (10, 0) at a quarter turn becomes
            // (0, 10). The point on the ring is added unturned.
            const float px = x + offsetX * cosA - offsetY * sinA + r * std::cos(a);
            const float py = y + offsetY * cosA + offsetX * sinA + r * std::sin(a);
            // Any mode not handled below keeps this outward heading; a negative speed then sends
            // the particle towards the centre.
            float heading = a;
            if (directionMode == TurnedByAngle)
                heading = d + angle;
            else if (directionMode == AsGiven)
                heading = d;
            else if (directionMode == FromOutward)
                heading = d + a;
            add(px, py, s * std::cos(heading), s * std::sin(heading), rotation,
                delay + delayStep * delayT, particleFrame);
        }
        break;

    case Line: {
        // The offset and the end are both relative to (x, y), and neither is turned by the angle.
        const float dx = endX - offsetX;
        const float dy = endY - offsetY;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The unit normal of the segment; a segment without length has no sideways direction.
        const float nx = length > 0.0f ? dy / length : 0.0f;
        const float ny = length > 0.0f ? -dx / length : 0.0f;
        for (std::int32_t i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / n;
            const float delayT = (options & ReverseDelay) ? 1.0f - t : t;
            const float d = randomDirection();
            const float s = randomSpeed();
            const float rotation = randomRotation();
            // Even spacing includes the start of the segment but stops short of its end: four
            // particles sit at 0, 1/4, 1/2 and 3/4 of it.
            const float along = even ? t : ps.uniform();
            float px = x + offsetX + along * dx;
            float py = y + offsetY + along * dy;
            float side = 0.0f;
            const bool needSign = radiusMax > 0.0f || directionMode == FromOutward;
            float distance = 0.0f;
            if (radiusMax > 0.0f)
                distance = ps.uniform(radiusMin, radiusMax);
            // One sign serves both the displacement and the FromOutward velocity, so a particle
            // set to one side flies off to that side if its speed is positive. For a segment from
            // (0, 0) to (10, 0) the normal is (0, -1), and side 1 means smaller y.
            if (needSign)
                side = ps.random() >= 0x80000000u ? 1.0f : -1.0f;
            if (radiusMax > 0.0f) {
                px += side * distance * nx;
                py += side * distance * ny;
            }
            float vx = 0.0f;
            float vy = 0.0f;
            if (directionMode == TurnedByAngle || directionMode == AsGiven) {
                vx = s * std::cos(d + angle);
                vy = s * std::sin(d + angle);
            } else if (directionMode == FromOutward) {
                vx = s * side * nx;
                vy = s * side * ny;
            }
            add(px, py, vx, vy, rotation, delay + delayStep * delayT, particleFrame);
        }
        break;
    }

    case Box:
        for (std::int32_t i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / n;
            const float delayT = (options & ReverseDelay) ? 1.0f - t : t;
            // The direction is drawn as for the other shapes (keeping the engine's sequence
            // alike) but unused: box particles fly along their own angle.
            randomDirection();
            const float s = randomSpeed();
            const float rotation = randomRotation();
            // Even spacing fans out only the headings of a box; the positions below stay random.
            const float a = TwoPi * (even ? t : ps.uniform());
            const float px = ps.uniform(x + offsetX, x + endX);
            const float py = ps.uniform(y + offsetY, y + endY);
            add(px, py, s * std::cos(a), s * std::sin(a), rotation, delay + delayStep * delayT,
                particleFrame);
        }
        break;

    case Wave: {
        // Phase, speed and orientation are drawn once, so the particles form one curve. The
        // orientation is random and does not follow the angle passed in.
        const float phase = Pi * ps.uniform();
        const float s = randomSpeed();
        const float a = TwoPi * ps.uniform();
        const float cosW = std::cos(a);
        const float sinW = std::sin(a);
        for (std::int32_t i = 0; i < count; ++i) {
            // One particle sits at the start of the wave.
            const float t =
                count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
            const float d = randomDirection();
            const float rotation = randomRotation();
            // The wave is 80 pixels long, and here t does reach 1, so the last of several
            // particles lies at its far end.
            const float along = 80.0f * t;
            const float v = amplitude * std::sin(Pi * t + Pi + phase);
            // Adding the phase term makes the curve start exactly at (x, y). With amplitude 10 and
            // a phase of half Pi, v runs -10, 0, 10 at t = 0, 0.5, 1, and across runs 0, 10, 20.
            const float across = v + amplitude * std::sin(phase);
            const float px = x + along * cosW - across * sinW;
            const float py = y + along * sinW + across * cosW;
            float vx = 0.0f;
            float vy = 0.0f;
            if (directionMode == TurnedByAngle || directionMode == AsGiven) {
                vx = s * std::cos(d + angle);
                vy = s * std::sin(d + angle);
            } else if (directionMode == FromOutward) {
                // Both products are zero at the start of the wave, so its first particle gets no
                // speed in this mode.
                vx = s * v * across;
                vy = s * v * along;
            }
            add(px, py, vx, vy, rotation, delay + delayStep * t, particleFrame);
        }
        break;
    }

    case None:
        break;

    default:
        // Any other shape value gives a single particle whatever the count, without initial speed
        // and with frame 0 instead of the chosen one.
        add(x, y, 0.0f, 0.0f, randomRotation(), delay, 0);
        break;
    }
}
