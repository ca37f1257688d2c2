// The spark fountain: an invisible emitter that throws a shower of sparks upwards at irregular
// intervals. It has no sprite,
// cannot be hit and harms nobody.
#pragma once

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"
#include "world/record_order.h"

#include <cstdint>

// The numbers that tune the spark fountain, read through tuning(); the tests read them there too.
struct SparkTuning {
    // Seconds in its state before a burst; each burst winds the state's clock back to a random
    // point up to rewindSpread seconds.
    double burstAfter = 7.0;
    float rewindSpread = 4.0f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const SparkTuning& t) {
    qel::require(t.rewindSpread >= 0.0f && t.rewindSpread < t.burstAfter,
                 "a burst winds the clock back to before the next burst, not one on every step");
    return true;
}
static_assert(ordered(SparkTuning{}));

class Spark : public Actor {
public:
    static constexpr std::uint32_t Seed = 0x0BADFADEu;

    explicit Spark(const Tilemap::MapObject& object, const SparkTuning& tuning = {});
    ~Spark() override;

    // Sets up the emitter on the play scene's particles and starts bursting.
    void init() override;

    const SparkTuning& tuning() const { return tuning_; }

    State burst;
    ParticleEmitter sparkEmitter;

private:
    SparkTuning tuning_;
};

using SparkFactory = MapObjectFactory<Spark>;
