// Fixed, indestructible hazards that run an endless timed cycle of animations and harm the hero
// only through the boxes of the frames they show. They are active from the start and keep
// running off screen. A SteamJet winds up, blasts and rests; a TeslaCoil rests, arcs and zaps.
#pragma once

#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/record_order.h"

#include <string>

class Sprite;

// The numbers that tune the steam jet, read through tuning(); the tests read them there too.
// Its cycle's lengths in seconds when the map gives none.
struct SteamJetTuning {
    float intro = 0.8f;     // winding up
    float blastTime = 2.0f; // blasting
    float restTime = 1.0f;  // resting
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const SteamJetTuning& t) {
    qel::require(t.intro > 0.0f && t.blastTime > 0.0f, "the jet warns before it blasts");
    return true;
}
static_assert(ordered(SteamJetTuning{}));

class SteamJet : public Actor {
public:
    // "delay" (0), "intro" (0.8), "time" (2.0) and "rate" (1.0) seconds; faces Left only for an
    // object whose type is "left".
    explicit SteamJet(const Tilemap::MapObject& object, const SteamJetTuning& tuning = {});

    void init() override;

    // "Steam/<side>/" + name; nothing while the facing is None.
    void playAnimation(const std::string& name);

    const SteamJetTuning& tuning() const { return tuning_; }

    State waiting;
    State windingUp;
    State blasting;
    State resting;
    float delay = 0.0f;
    float intro = 0.0f; // the map's, else the record's, once built
    float blastTime = 0.0f;
    float restTime = 0.0f;
    Sprite* sprite = nullptr;

private:
    SteamJetTuning tuning_;
};

// The numbers that tune the tesla coil, read through tuning(); the tests read them there too.
// Its cycle's lengths in seconds when the map gives none.
struct TeslaCoilTuning {
    float arcTime = 0.8f;  // arcing before the zap
    float restTime = 0.8f; // resting after it
};
// The orderings the record relies on, each with its reason.
constexpr bool ordered(const TeslaCoilTuning& t) {
    qel::require(t.arcTime > 0.0f && t.restTime >= 0.0f,
                 "the coil arcs, a warning, before each zap");
    return true;
}
static_assert(ordered(TeslaCoilTuning{}));

class TeslaCoil : public Actor {
public:
    // "delay" (0), "arctime" (0.8) and "rate" (0.8) seconds.
    explicit TeslaCoil(const Tilemap::MapObject& object, const TeslaCoilTuning& tuning = {});

    void init() override;

    const TeslaCoilTuning& tuning() const { return tuning_; }

    State waiting;
    State resting;
    State arcing;
    State zapping;
    float delay = 0.0f;
    float arcTime = 0.0f; // the map's, else the record's, once built
    float restTime = 0.0f;
    Sprite* sprite = nullptr;

private:
    TeslaCoilTuning tuning_;

    // Whether the coil's 16 x 48 box overlaps the view.
    bool onScreen() const;
};
