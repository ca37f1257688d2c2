// The night-club boss fight: the brawler `ClubBoss` who guards the arena, his companion `BossDJ`
// on the arena's top line who throws crates, and the two things that fall into the arena, the
// boss's `Bottle` (a row of ground bursts where it lands) and the DJ's `Crate` (plain, a Hopper
// inside or a health pack inside).
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BossDJ;
class SoundInstance;
class Sprite;

class ClubBoss : public Actor, public bosskit::Arena {
public:
    static constexpr std::int32_t StartHitPoints = 16;
    // Index of the club in the run's stage times.
    static constexpr std::size_t StageIndex = 2;

    // The object's rectangle is the arena; the boss starts 80 px left of its right edge on its top
    // line, not hittable.
    explicit ClubBoss(const Tilemap::MapObject& object);
    ~ClubBoss() override;

    // Sprite, the DJ, the two sound instances, then WaitForHero.
    void init() override;
    // Hurt timer, state step, state time, then the boss's own motion.
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "ClubBoss/Left/<name>" when facing Left, else "ClubBoss/Right/<name>".
    void playAnimation(const std::string& name);

    // The fight.
    State waitForHero, entrance, quickSnap, snap, hopperWave, waveDrink, jumpStart, jumpUp,
        jumpApex, idle, walk, punch, block, reverse, drink, throwBottle, throwRecover;
    // The defeat.
    State deathJumpStart, deathJump, raise, slide, dying, exploded, defeated;

    std::int32_t hitPoints = StartHitPoints;
    float accelerationX = 0.0f;
    float gravity = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    bool apexPending = true;
    float jumpFromX = 0.0f;
    float jumpToX = 0.0f;
    State* stateAfterReverse = nullptr; // null: Idle
    std::int32_t bottlesLeft = 0;
    std::unique_ptr<SoundInstance> punchSound;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;
    std::vector<Actor*> hoppers; // not owning: the wave's Hoppers still in play
    BossDJ* dj = nullptr;        // not owning; let go when the boss dies

private:
    void buildFightStates();
    void buildDefeatStates();
    void faceHero();
    bool heroBehind() const;
    // Turns round first (through Reverse) and then continues in `next`.
    State* reverseInto(State* next);
    void releaseHopperWave();
    State* sweepHoppers();
    void throwOneBottle();
    void clearArena();
    void landingSmoke();
    void arenaSmoke(float spread);
};

class ClubBossFactory : public EntityFactory {
public:
    ClubBossFactory();
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

// The DJ on the boss arena's top line. It stands still until the boss's snap forces Fidget, then
// walks under the hero and throws crates in a fixed cycle of kinds. It cannot be hurt.
class BossDJ : public Actor {
public:
    // Crate kinds, cycled through in this order.
    static constexpr std::uint8_t CrateCycle[6] = {0, 0, 0, 1, 0, 2};
    static constexpr float WalkSpeed = 100.0f;

    BossDJ(float x, float y, float minX, float maxX, float floorY);
    ~BossDJ() override;

    // "DJ/Left/Idle", facing Left, no state.
    void init() override;
    void update(double dt) override;

    void playAnimation(const std::string& name);
    void throwCrate();

    State fidget, idle, walk, throwStart, throwing, convulse;

    std::uint32_t crateIndex = 0;
    float velocityX = 0.0f;
    Sprite* sprite = nullptr;
    float minX = 0.0f;
    float maxX = 0.0f;
    float floorY = 0.0f;

private:
    void convulsion();
};

// A bottle thrown by the boss: it flies to its target on the floor, then sets off a row of
// ground bursts away from the thrower until the row meets a wall.
class Bottle : public Actor {
public:
    static constexpr double FlightTime = 0.3;

    Bottle(float x, float y, float targetX, float targetY, int facing);
    ~Bottle() override;

    // Faces (and shows) the way to its target, whatever facing it was given.
    void init() override;
    void update(double dt) override;

    float startX = 0.0f;
    float startY = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    Sprite* sprite = nullptr;

private:
    bool outsideMap() const;
    void burstRun();
};

// A crate thrown down by the DJ: it falls to its floor line and breaks, freeing what it holds.
class Crate : public Actor {
public:
    enum Kind : std::uint8_t { Plain = 0, WithHopper = 1, WithHealth = 2 };

    Crate(std::uint8_t kind, float floorY, float x, float y);
    ~Crate() override;

    // "Crate/Intact", then Falling.
    void init() override;

    State falling, breaking;

    Sprite* sprite = nullptr;
    std::uint8_t kind = Plain;
    float gravity = 300.0f;
    float velocityY = -100.0f;
    float floorY = 0.0f;
};
