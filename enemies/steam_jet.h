// Fixed, indestructible hazards that run an endless timed cycle of animations and harm the hero
// only through the boxes of the frames they show. They are active from the start and keep
// running off screen. A SteamJet winds up, blasts and rests; a TeslaCoil rests, arcs and zaps.
#pragma once

#include "world/entity.h"
#include "world/entity_factory.h"

#include <string>

class Sprite;

class SteamJet : public Actor {
public:
    // "delay" (0), "intro" (0.8), "time" (2.0) and "rate" (1.0) seconds; faces Left only for an
    // object whose type is "left".
    explicit SteamJet(const Tilemap::MapObject& object);

    void init() override;

    // "Steam/<side>/" + name; nothing while the facing is None.
    void playAnimation(const std::string& name);

    State waiting;
    State windingUp;
    State blasting;
    State resting;
    float delay = 0.0f;
    float intro = 0.8f;
    float blastTime = 2.0f;
    float restTime = 1.0f;
    Sprite* sprite = nullptr;
};

class TeslaCoil : public Actor {
public:
    // "delay" (0), "arctime" (0.8) and "rate" (0.8) seconds.
    explicit TeslaCoil(const Tilemap::MapObject& object);

    void init() override;

    State waiting;
    State resting;
    State arcing;
    State zapping;
    float delay = 0.0f;
    float arcTime = 0.8f;
    float restTime = 0.8f;
    Sprite* sprite = nullptr;

private:
    // Whether the coil's 16 x 48 box overlaps the view.
    bool onScreen() const;
};
