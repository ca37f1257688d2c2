// A launcher hung above the hero's path. When the hero first passes below it, it opens and
// launches a homing missile, closes, and opens again each time its last missile is gone. It
// cannot be hurt. The missile accelerates, steers toward the hero trailing smoke, bursts on a
// solid tile or on touching the hero, and leaves play once it is out of view.
#pragma once

#include "enemies/foe.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"
#include "world/record_order.h"

#include <string>

class MissilePodMissile;
class Sprite;

// The numbers that tune the missile pod and its missile, read through tuning(); the tests read them
// there too.
struct MissilePodTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double openingTime = 1.0;
    double launchingTime = 1.0;
    double closingTime = 2.0;

    // The missile speeds up by missileThrust px/s² from rest to missileTopSpeed px/s.
    float missileThrust = 100.0f;
    float missileTopSpeed = 150.0f;

    // It opens for a hero below it, less than sightBelow px down and sightReach px across.
    float sightReach = 128.0f;
    float sightBelow = 208.0f;
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const MissilePodTuning& t) {
    qel::require(t.missileThrust > 0.0f && t.missileTopSpeed > 0.0f,
                 "the missile speeds up to its top speed");
    return true;
}
static_assert(ordered(MissilePodTuning{}));

class MissilePod : public Foe {
public:
    explicit MissilePod(const Tilemap::MapObject& object, const MissilePodTuning& tuning = {});
    // Lets go of its missile, which may outlive it.
    ~MissilePod() override;

    void init() override;

    const MissilePodTuning& tuning() const { return tuning_; }

    State closed;
    State opening;
    State launching;
    State closing;
    // The missile in flight or bursting; not owned (the scene owns it), cleared by the missile.
    MissilePodMissile* missile = nullptr;

private:
    void launch();
    MissilePodTuning tuning_;
};

class MissilePodMissile : public Actor {
public:
    // It flies on the pod's record.
    MissilePodMissile(MissilePod* owner, float x, float y, const MissilePodTuning& tuning = {});
    // Lets go of its pod, which may outlive it.
    ~MissilePodMissile() override;

    void init() override;
    // The state machine, then leaves play once outside the view.
    void update(double dt) override;
    // Touching the hero bursts the missile; the hero is hurt as usual.
    bool acceptHit(Sprite* sprite, const qel::Atlas::Hitbox& box) override;

    State flight;
    State exploding;
    double heading = 1.5707963705062866; // radians; straight down
    float speed = 0.0f;
    Sprite* sprite = nullptr;
    MissilePod* owner = nullptr; // not owned
    ParticleEmitter smoke;
    double smokeTimer = 0.0;

    // The pod's record, whose missile speeds it reads.
    const MissilePodTuning& tuning() const { return tuning_; }

private:
    MissilePodTuning tuning_;

    State* updateFlight(double dt);
    void explode();
    void forgetOwner();
};
