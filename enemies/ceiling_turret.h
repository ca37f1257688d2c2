// The ceiling turret: a gun on a ceiling running a fixed cycle whatever the hero does. Hidden, it
// lowers itself, fires two fans of five small bullets downwards, pauses and retracts. Any hit
// destroys it with a burst of flashes and sparks.
#pragma once

#include "enemies/foe.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <cstdint>
#include <memory>
#include <string>

class Sprite;

// The numbers that tune the ceiling turret, read through tuning(); the tests read them there too.
struct CeilingTurretTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double hiddenTime = 0.5;
    double revealingTime = 1.5;
    double firingTime = 0.1;
    double cooldownTime = 1.0;
    double hidingTime = 0.5;

    std::int32_t volleys = 2;   // fans fired in each cycle
    float bulletSpeed = 140.0f; // px/s
    float muzzleDrop = 8.0f;    // bullets start this far below the turret
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const CeilingTurretTuning& t) {
    qel::require(t.volleys > 0, "a reveal fires at least one fan");
    return true;
}
static_assert(ordered(CeilingTurretTuning{}));

class CeilingTurret : public Foe {
public:
    // Starts switched off, with no state, until the range logic activates it.
    explicit CeilingTurret(const Tilemap::MapObject& object,
                           const CeilingTurretTuning& tuning = {});
    ~CeilingTurret() override;

    void init() override;
    // Restarts the cycle at Hidden, even when Hidden is current.
    void onRespawn() override;
    // Every hit destroys it.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    const CeilingTurretTuning& tuning() const { return tuning_; }

    State hidden;
    State revealing;
    State firing;
    State cooldown;
    State hiding;
    State dead;

    std::int32_t volleyCount = 0;

private:
    // Five bullets from straight right round through straight down to straight left.
    void fireVolley();
    void burst();
    CeilingTurretTuning tuning_;
};

using CeilingTurretFactory = MapObjectFactory<CeilingTurret>;
