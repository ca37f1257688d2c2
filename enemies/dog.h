// Two dogs on one set of animations ("Dog/Left/" and "Dog/Right/"). The guard dog sits until the
// hero comes within its wake range, runs at the hero and pounces when it is fast and close;
// any hit knocks it back, makes it blink and switches it off half a second later. The friendly dog
// sits, turns to keep facing the hero and stands while the hero pets it; it cannot be hurt.
#pragma once

#include "enemies/foe.h"
#include "hero/pettable.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <memory>
#include <string>

class Sprite;

// The numbers that tune the guard dog, read through tuning(); the tests read them there too.
struct DogTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double jumpStartTime = 0.4;
    double hurtStateTime = 0.5;

    // Speeds in px/s, their falls in px/s².
    float runSpeed = 220.0f;       // the run eases towards it, towards the hero
    float pounceMinSpeed = 100.0f; // the run must be this fast to end in a pounce
    float pounceSpeedX = 300.0f;
    float pounceSpeedY = 200.0f; // upwards
    float riseGravity = 600.0f;  // rising from a pounce or a hit
    float fallGravity = 400.0f;
    float airBrake = 3.0f;     // per second: how fast a pounce loses its sideways speed
    float knockSpeed = 100.0f; // thrown back and up by a hit

    // Reaches in px, along x: the hero this close wakes it; a run ends in a pounce at a hero
    // ahead between pounceNear and pounceFar.
    float wakeReach = 192.0f;
    float pounceNear = 16.0f;
    float pounceFar = 80.0f;

    double hitShield = 1.0; // s out of harm's way after the first hit
    // Hurt, it shows while cos(π · blinkRate · t) is positive, t its time in the state.
    double blinkRate = 30.0;
    float hurtBrake = 2.0f;      // per second: how fast a knock-back loses its sideways speed
    float maxFallSpeed = 500.0f; // px/s, up or down
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const DogTuning& t) {
    qel::require(t.pounceNear < t.pounceFar && t.pounceFar < t.wakeReach,
                 "a pounce starts inside the reach that woke the dog");
    qel::require(t.pounceMinSpeed < t.runSpeed, "the run reaches the speed a pounce needs");
    qel::require(t.hurtStateTime < t.hitShield, "the dog is shielded for all its hurt state");
    return true;
}
static_assert(ordered(DogTuning{}));

class Dog : public Foe {
public:
    explicit Dog(const Tilemap::MapObject& object, const DogTuning& tuning = {});
    ~Dog() override;

    // Builds the sprite and attaches the state operations; the dog first acts on respawn.
    void init() override;
    void update(double dt) override;
    void onRespawn() override;
    // Every hit answers Killed; only the first one knocks the dog back.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // Stops the dog at a wall of Solid tiles: -1 left, +1 right, 0 none (both sides at rest).
    int probeWall();

    const DogTuning& tuning() const { return tuning_; }

    State idle;
    State run;
    State jumpStart;
    State jumpUp;
    State jumpDown;
    State hurtState;

    float gravity = 0.0f;

private:
    void buildStates();
    DogTuning tuning_;
};

class DogFriend : public Foe, public Pettable {
public:
    explicit DogFriend(const Tilemap::MapObject& object);
    ~DogFriend() override;

    // Builds the sprite and sits down.
    void init() override;

    State* restState() override { return &seated; }
    State* pettedState() override { return &standing; }

    State seated;
    State standing;
};

class DogFactory : public EntityFactory {
public:
    DogFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

class DogFriendFactory : public EntityFactory {
public:
    DogFriendFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
