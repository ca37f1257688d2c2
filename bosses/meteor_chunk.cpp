/*
 * Flies a chunk of rock from the angle and speed given to the constructor until something stops
 * it. init() adds the sprite and picks its frame; update() then moves, turns and smokes the chunk
 * and takes it out once its position lies in solid ground. hurt() is the other way out, with a
 * sound and an explosion.
 */
#include "bosses/meteor_chunk.h"

#include "bosses/boss_kit.h"
#include "engine/angle.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/stage.h"

#include <cmath>
#include <numbers>

MeteorChunk::MeteorChunk(float x, float y, float angle, float speed,
                         const MeteorChunkTuning& tuning)
    : Actor(x, y), vx(std::cos(angle) * speed), vy(std::sin(angle) * speed), tuning_(tuning) {}

MeteorChunk::~MeteorChunk() = default;

void MeteorChunk::init() {
    if (!scene)
        return;
    sprite = scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this), "", 61);
    Stage* play = bosskit::stage(*this);
    // Outside a stage there are no dice to roll, so r stays 0.
    const unsigned r = play ? static_cast<unsigned>(play->particleSystem().random()) : 0u;
    sprite->playAtFrame("Particles/Meteor", r);
}

void MeteorChunk::update(double dt) {
    const auto d = static_cast<float>(dt);
    const float g = tuning().gravity * d;
    x += vx * d;
    // Adding half of this frame's gain makes the fall independent of frame length: from rest at
    // 300 px/s², one step of 0.1 s and two of 0.05 s both fall 1.5 px.
    y += (vy + 0.5f * g) * d;
    vy += g;

    if (sprite) {
        const float spin = qel::radians(tuning().spinSpeed) * d;
        sprite->rotation += vx > 0.0f ? spin : -spin;
    }

    // Smoke trailing backwards along the flight.
    ParticleEmitter smoke = bosskit::emitter(*this, "Particles/Smoke", 1);
    smoke.chance = 0.3f;
    smoke.radiusMin = 3.0f;
    smoke.radiusMax = 6.0f;
    smoke.directionMode = ParticleEmitter::TurnedByAngle;
    smoke.direction = 0.0f;
    smoke.directionSpread = std::numbers::pi_v<float> / 8.0f;
    smoke.speed = 120.0f;
    smoke.speedSpread = 40.0f;
    smoke.dragX = 0.96f;
    smoke.dragY = 0.96f;
    smoke.count = 2;
    smoke.particleDepth = 62;
    smoke.options = (smoke.options | 4u | 16u) & ~1u;
    smoke.emit(x, y, std::atan2(-vy, -vx));

    if (bosskit::solidAt(*this, x, y))
        bosskit::remove(*this);
}

HurtResult MeteorChunk::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float hitX, float hitY) {
    bosskit::playBlip(*this);
    if (Stage* play = bosskit::stage(*this))
        play->emitExplosion(hitX, hitY);
    bosskit::remove(*this);
    return HurtResult::Killed;
}
