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
#include "world/record_order.h"

#include <cstdint>
#include <memory>
#include <string>

class SoundInstance;
class Sprite;

// The numbers that tune this fight, read through tuning(); the tests and the playthrough's
// pilot read them there too, so a number changed here is followed everywhere.
struct HadesTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double lockArenaTime = 1.0;
    double driftTime = 1.2;
    double groundedTime = 1.4;
    double volleyTime = 0.8;
    double vanishTime = 4.0;

    // Hits to defeat her.
    std::int32_t maxHitPoints = 16;
    // The fight starts when the hero stands wakeGap px inside the arena's left wall.
    float wakeGap = 16.0f;

    // The volley: volleyShots bullets spread evenly round the circle from the aim at the hero, at
    // volleySpeed px/s. The flames of the nozzles leave at flameSpeed px/s.
    int volleyShots = 8;
    float volleySpeed = 200.0f;
    float flameSpeed = 220.0f;

    // The glide after the hero: a pull of glideStiffness per s² toward him, settling over
    // glideEaseTime s. The drift after it brakes by driftBrake per second, keeping at least
    // driftMinKeep of its speed each frame.
    float glideStiffness = 2.0f;
    float glideEaseTime = 0.8f;
    float driftBrake = 55.2f;
    float driftMinKeep = 0.8f;
    // How far from the arena's centre she comes back after vanishing, in px.
    float returnDistance = 112.0f;
    // Her half width against the walls, in px, and the share of her speed a wall sends back.
    float halfWidth = 16.0f;
    float wallBounce = 0.8f;
    // The fall when beaten: a small hop up in px/s, gravity in px/s², the speed cap in px/s, and
    // the share of speed kept, reversed, on the first landing and on later ones. She lies
    // groundedTime s from the first landing, however she bounces, before the arena opens; a fall
    // that has not met the floor after fallLongest s (a pull or a cap too weak) lands there.
    float fallHopSpeed = -30.0f;
    float fallGravity = 300.0f;
    float maxFallSpeed = 600.0f;
    float firstBounce = -0.25f;
    float groundBounce = -0.5f;
    double fallLongest = 3.0;
    // The nozzles smoke while her hits are in [smokeHitsMin, smokeHitsMax] and spit flames below
    // that, one pair every flameInterval s, their aim sweeping at flameSweepSpeed rad/s.
    int smokeHitsMin = 9;
    int smokeHitsMax = 11;
    int flameHitsMax = 8;
    double flameInterval = 0.05;
    double flameSweepSpeed = 0.75;
    // Volley bullets brake by bulletBrake px/s², until they creep back at bulletBackSpeed px/s.
    double bulletBrake = 300.0;
    float bulletBackSpeed = 40.0f;
    float bulletTopSpeed = 200.0f;
    // Flames keep flameDrag of their speed each 60th of a second.
    float flameDrag = 0.95f;
    // The nozzles stand nozzleGap px inside the walls, nozzleHeight px above the floor line.
    float nozzleGap = 72.0f;
    float nozzleHeight = 40.0f;
};

// What the fight relies on, checked on any record (the shipped one at compile time).
constexpr bool ordered(const HadesTuning& t) {
    qel::require(t.flameHitsMax < t.smokeHitsMin && t.smokeHitsMin <= t.smokeHitsMax &&
                     t.smokeHitsMax < t.maxHitPoints,
                 "the nozzles first smoke, then spit flames, as her hit points fall");
    qel::require(t.volleyShots >= 1, "a volley fires at least one bullet");
    qel::require(t.driftMinKeep > 0.0f && t.driftMinKeep <= 1.0f && t.wallBounce > 0.0f &&
                     t.wallBounce <= 1.0f,
                 "the drift and a wall never speed her up");
    qel::require(t.firstBounce < 0.0f && t.firstBounce > -1.0f && t.groundBounce < 0.0f &&
                     t.groundBounce > -1.0f,
                 "her bounces when beaten die down");
    qel::require(t.fallGravity > 0.0f && t.maxFallSpeed > 0.0f, "beaten, she comes down");
    qel::require(
        t.glideEaseTime > 0.0f &&
            qel::settlesAtWorldStep(t.glideStiffness / t.glideEaseTime, 1.0 / t.glideEaseTime),
        "her glide's pull settles at the world's step, never swinging wider");
    qel::require((t.maxFallSpeed + t.fallGravity / 120.0f) / 60.0f <= 16.0f,
                 "a 60th of a second of her fall at its cap stays within a tile, so she lands on "
                 "the floor's top, not inside it or under it");
    qel::require(t.bulletBackSpeed > 0.0f && t.volleySpeed <= t.bulletTopSpeed,
                 "a ring bullet leaves within its top speed and creeps back");
    return true;
}
static_assert(ordered(HadesTuning{}));

class Hades : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 0x67F3A2u;

    explicit Hades(const Tilemap::MapObject& object, const HadesTuning& tuning = {});
    ~Hades() override;

    const HadesTuning& tuning() const { return tuning_; }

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
    std::int32_t hitPoints = 0;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    double effectTimer = 0.0; // since the last smoke or flame emission
    double flameAngle = 0.0;  // of the left jet; the right one is its mirror image

private:
    HadesTuning tuning_;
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
    const HadesTuning& tuning() const { return tuning_; }

    HadesBullet(float x, float y, float angle, float speed, const HadesTuning& tuning = {});
    ~HadesBullet() override;

    void init() override;
    void update(double dt) override;

    Sprite* sprite = nullptr; // carries the position after init
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    float speed = 0.0f;

private:
    HadesTuning tuning_;
};

// One puff of a flame jet: it slows down and dies with its animation.
class HadesFlame : public Entity {
public:
    const HadesTuning& tuning() const { return tuning_; }

    HadesFlame(float x, float y, float angle, float speed, float spin,
               const HadesTuning& tuning = {});
    ~HadesFlame() override;

    void init() override;
    void update(double dt) override;

    Sprite* sprite = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    float speed = 0.0f;
    float spin = 0.0f; // start rotation in radians, in [0, 1]

private:
    HadesTuning tuning_;
};

class HadesFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
