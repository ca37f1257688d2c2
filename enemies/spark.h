// The spark fountain: an invisible emitter that throws a shower of sparks upwards at irregular
// intervals (the first a little over 7 s after it starts, then every 3 to 7 s). It has no sprite,
// cannot be hit and harms nobody.
#pragma once

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"

#include <cstdint>

class Spark : public Actor {
public:
    static constexpr std::uint32_t Seed = 0x0BADFADEu;
    static constexpr double BurstAfter = 7.0;

    explicit Spark(const Tilemap::MapObject& object);
    ~Spark() override;

    // Sets up the emitter on the play scene's particles and starts bursting.
    void init() override;

    State burst;
    ParticleEmitter sparkEmitter;
};

using SparkFactory = MapObjectFactory<Spark>;
