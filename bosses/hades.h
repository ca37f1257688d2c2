// The floating flame boss. She glides toward the hero, drifts past and turns, fires a ring of
// eight slowing bullets, fades out and fades in on the far side of the arena. As her hit points
// fall two flame nozzles near the arena floor first smoke, then spray turning jets of flame.
// Sixteen hits defeat her; she falls, bursts and the arena opens. The map object's rectangle is
// the arena; its top edge is the height she floats at.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

class Hades : public Actor, public bosskit::Arena {
public:
    static constexpr int MaxHitPoints = 16;
    static constexpr std::uint32_t Seed = 0x67F3A2u;

    explicit Hades(const Tilemap::MapObject& object);
    ~Hades() override;

    void init() override;
    // The state machine, then the flame nozzles.
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "Hades/Left/<name>" or "Hades/Right/<name>" by facing.
    void playAnimation(const std::string& name);
    // The nozzles by hit points: smoke at 9 to 11, turning flame jets at 1 to 8.
    void updateNozzles(double dt);

    State hover;
    State lockArena;
    State glide;
    State drift;
    State volley;
    State vanish;
    State falling;
    State grounded;
    State finished;

    Sprite* sprite = nullptr;
    std::unique_ptr<SoundInstance> explosionLoop;
    Facing look = Facing::Left; // the side she looks to while drifting
    std::int32_t hitPoints = MaxHitPoints;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    double effectTimer = 0.0; // since the last smoke or flame emission
    double flameAngle = 0.0;  // of the left jet; the right one is its mirror image

private:
    float heroX() const;
    float heroY() const;
    // Bounces off the arena walls, 16 px inside them.
    void keepInside();
    // One step of the fall; true when she met solid ground (y is then on the tile's top).
    bool fallStep(double dt, float bounce);
};

// A bullet of her ring: it slows to a stop, then creeps back; it leaves play outside the camera
// area.
class HadesBullet : public Entity {
public:
    HadesBullet(float x, float y, float angle, float speed);
    ~HadesBullet() override;

    void init() override;
    void update(double dt) override;

    Sprite* sprite = nullptr; // carries the position after init
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    float speed = 0.0f;
};

// One puff of a flame jet: it slows down and dies with its animation.
class HadesFlame : public Entity {
public:
    HadesFlame(float x, float y, float angle, float speed, float spin);
    ~HadesFlame() override;

    void init() override;
    void update(double dt) override;

    Sprite* sprite = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    float speed = 0.0f;
    float spin = 0.0f; // start rotation in radians, in [0, 1]
};

class HadesFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
