// The mansion boss: an armoured warrior who waits behind a window above its arena, leaps through
// the glass when the hero walks in and fights in two phases. With a spear it paces and thrusts
// at a hero who comes close; at half strength it plants the spear in the middle of the floor,
// where it keeps sending ball lightning both ways, and goes on with a sword, throwing volleys of
// three swords. The map object's rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <cstdint>
#include <memory>
#include <string>

class HopliteSpear;
class SoundInstance;
class Sprite;

enum HopliteWeapon : std::int32_t {
    HopliteWeaponNone = 0,
    HopliteWeaponSpear = 1,
    HopliteWeaponSword = 2
};

class Hoplite : public Actor, public bosskit::Arena {
public:
    static constexpr std::int32_t MaxHitPoints = 20;
    static constexpr std::uint32_t Seed = 923791822u;

    explicit Hoplite(const Tilemap::MapObject& object);
    ~Hoplite() override;

    void init() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "Hoplite/Spawn/<name>" without a weapon, else "Hoplite/<Spear|Sword>/<Left|Right>/<name>".
    void playAnimation(const std::string& name);
    // The enter of the leap: glass, smoke and the flight's end points.
    void leapIn();
    // One step of the leap; true on the step that lands.
    bool updateLeap(double dt);
    State* updateSpearWalk(double dt);
    State* updateSwordWalk(double dt);
    State* throwSwords();
    State* updateStrike();

    State waitState;
    State lock;
    State look;
    State crouch;
    State leap;
    State land;
    State arm;
    State spearWalk;
    State spearAttack;
    State toCentre;
    State strike;
    State strikeRecover;
    State swordThrow;
    State throwRecover;
    State swordWalk;
    State dying;
    State dead;
    State unusedStates[4]; // never entered

    std::int32_t hitPoints = MaxHitPoints;
    float velocityX = 0.0f;
    float accelerationX = 0.0f;
    double leapTime = 0.0;
    double leapDuration = 0.0;
    float leapApexY = 0.0f;
    float leapStartX = 0.0f;
    float leapStartY = 0.0f;
    float leapTargetX = 0.0f;
    float leapTargetY = 0.0f;
    std::int32_t weapon = HopliteWeaponNone;
    HopliteSpear* spear = nullptr; // owned by the scene
    Sprite* sprite = nullptr;
    std::unique_ptr<SoundInstance> explosionLoop;

private:
    float centre() const { return (arenaLeft + arenaRight) * 0.5f; }
    float heroX() const;
    void smokePuff(float px, float py);
    void faceAndDrift(bool right, float speed, float acceleration);
};

// The planted spear: electrifies every 2.8 s and sends a ball of lightning along the floor to
// each side.
class HopliteSpear : public Actor {
public:
    HopliteSpear(Facing facing, float arenaLeft, float arenaTop, float arenaRight,
                 float arenaBottom, float x, float y);
    ~HopliteSpear() override;

    void init() override;
    // "Hoplite/Weapons/Spear/<Left|Right>/<name>".
    void playAnimation(const std::string& name);

    State unusedState; // never entered
    State strike;
    State electrify;
    State charge;
    State cooldown;
    Sprite* sprite = nullptr;
    float arenaLeft = 0.0f;
    float arenaTop = 0.0f;
    float arenaRight = 0.0f;
    float arenaBottom = 0.0f;
};

// A ball of lightning rolling along the floor at 100 px/s until it leaves the arena.
class BallLightning : public Actor {
public:
    BallLightning(Facing facing, float x, float y, float arenaLeft, float arenaTop,
                  float arenaRight, float arenaBottom);

    void init() override;
    void update(double dt) override;

    Sprite* sprite = nullptr;
    float arenaLeft = 0.0f;
    float arenaTop = 0.0f;
    float arenaRight = 0.0f;
    float arenaBottom = 0.0f;
};

// A thrown sword: flies up bouncing off walls, hangs at the top of its arc, falls point first,
// sticks in the floor and sinks away. One blow destroys it.
class HopliteSword : public Actor {
public:
    HopliteSword(float velocityY, float x, float y, float velocityX);
    ~HopliteSword() override;

    void init() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    State fly;
    State hover;
    State fall;
    State stuck;
    State sink;
    Sprite* sprite = nullptr;
    float velocityX = 0.0f;
    float velocityY = 0.0f;

private:
    std::string sidePath(const char* name) const;
};

class HopliteFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
