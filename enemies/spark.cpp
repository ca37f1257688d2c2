/*
 * Emits bursts of sparks from a single state that keeps returning itself. init() builds the
 * emitter and starts that state, whose clock both triggers a burst and is wound back by it.
 */
#include "enemies/spark.h"

#include "enemies/foe_kit.h"
#include "world/stage.h"

#include <numbers>

Spark::Spark(const Tilemap::MapObject& object, const SparkTuning& record)
    : Actor(object), tuning_(record) {
    // The seed is fixed, so each fountain draws the same sequence of intervals.
    randomSeed = Seed;
}

Spark::~Spark() = default;

void Spark::init() {
    Stage* play = foekit::stage(*this);
    ParticleEmitter emitter(play ? &play->particleSystem() : nullptr, "Particles/Spark",
                            ParticleEmitter::Circle);
    constexpr float pi = std::numbers::pi_v<float>;
    emitter.lifetime = 0.85f;
    emitter.radiusMin = 0.0f;
    emitter.radiusMax = 1.0f;
    emitter.directionMode = ParticleEmitter::AsGiven;
    emitter.direction = -pi / 2.0f;
    emitter.directionSpread = pi / 6.0f;
    emitter.speed = 120.0f;
    emitter.speedSpread = 70.0f;
    emitter.delayStep = 0.1f;
    emitter.count = 5;
    emitter.particleDepth = 171;
    emitter.options |= 0xE0u;
    sparkEmitter = emitter;

    // The time in state doubles as the burst timer: each burst winds it back to a random point.
    burst.update = [this](double) -> State* {
        // The clock is wound back even without a particle system. A draw of 0.5 sets it to 2 s, so
        // the next burst comes about 5 s later; gaps lie between about 3 and 7 s.
        if (stateTime > tuning().burstAfter) {
            if (sparkEmitter.system)
                sparkEmitter.emit(x, y, 0.0f);
            const std::uint32_t s = foekit::nextRandom(randomSeed);
            stateTime =
                static_cast<double>(static_cast<float>(foekit::unit(s)) * tuning().rewindSpread);
        }
        return &burst;
    };
    setState(&burst);
}

namespace {
const SparkFactory sparkFactory;
EntityFactoryRegistration sparkRegistration("Spark", sparkFactory);
} // namespace
