// The final boss: a great floating head in its arena that fires flames, brings in two fists and,
// once broken, draws its attacks from a shuffled bag. Only the head can be hurt. Its death is a
// long scripted sequence that ends the game through the play scene's ending curtain. The map
// object's rectangle is the arena.
#pragma once

#include "bosses/boss_kit.h"

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/particles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SoundInstance;
class Sprite;

// -s(s - 2) with s = t / d: fast start, gentle arrival.
double easeOutQuad(double t, double d);

// One fist of the final boss: hovers over its side of the arena, smashes down under the hero and
// throws debris; in the broken phase it is sent across the arena shedding debris.
class PondrixHand : public Actor {
public:
    PondrixHand(float left, float top, float right, float bottom, int side);
    ~PondrixHand() override;

    void init() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    void spawnAt(float px, float py);
    void moveTo(float px, float py, double duration);
    void startHover();
    // "Pondrix/Hand/Left/<name>" or "Pondrix/Hand/Right/<name>" by facing.
    void playAnimation(const std::string& name);
    // The point of the hover ellipse at a phase value.
    float hoverX(double value) const;
    float hoverY(double value) const;

    State move;
    State parked;
    State hover;
    State smash;
    State smashRecover;
    State returning;
    State sweepEnter;
    State sweepAcross;
    State sweepExit;
    State explode;
    State gone;

    std::int32_t hitPoints = 0;
    float arenaLeft = 0.0f;
    float arenaTop = 0.0f;
    float arenaRight = 0.0f;
    float arenaBottom = 0.0f;
    Sprite* fist = nullptr;
    double phase = 0.0;
    float moveStartX = 0.0f;
    float moveStartY = 0.0f;
    float moveTargetX = 0.0f;
    float moveTargetY = 0.0f;
    double moveDuration = 0.0;
    double (*easing)(double, double) = nullptr;

private:
    void setPositionByEase(double e);
};

// A flame that lights after a delay, drifts backwards while it winds up, then flies along its
// angle until it leaves the view.
class FlameBullet : public Actor {
public:
    FlameBullet(float x, float y, float angle, bool playSounds, double delay, double windup);
    ~FlameBullet() override;

    void init() override;

    State dormant;
    State windUp;
    State flying;
    Sprite* sprite = nullptr;
    double delay = 0.0;
    double windup = 0.0;
    float angle = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    bool playSounds = false;
};

// A flame that keeps turning toward the hero while it winds up and flies at where he was.
class ChaseFlameBullet : public Actor {
public:
    ChaseFlameBullet(float x, float y, double delay, double windup);
    ~ChaseFlameBullet() override;

    void init() override;

    State dormant;
    State windUp;
    State flying;
    Sprite* sprite = nullptr;
    double delay = 0.0;
    double windup = 0.0;
    float vx = 0.0f;
    float vy = 0.0f;
};

class Pondrix : public Actor, public bosskit::Arena {
public:
    static constexpr int MaxHitPoints = 24;
    static constexpr std::uint32_t Seed = 0x2BADD00Du;

    explicit Pondrix(const Tilemap::MapObject& object);
    ~Pondrix() override;

    void init() override;
    // The state machine, the dice (advanced every step) and the fire below the arena.
    void update(double dt) override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "Pondrix/Head/Normal/<name>" above 9 hit points, else "Pondrix/Head/Broken/<name>".
    void playHeadAnimation(const std::string& name);
    State* chooseNextAttack();
    void refillAttackBag();
    void fireChaseVolley();
    void fireFlameRing();
    void fireFlameRows();

    State waitForHero;
    State intro;
    State arm;
    State ready;
    State hide;
    State show;
    State sweep;
    State chasePause;
    State chaseVolley;
    State chaseRecover;
    State fistsSummon;
    State fistsWait;
    State ringVolley;
    State ringRecover;
    State rowVolley;
    State rowRecover;
    State handSweep;
    State deathShake;
    State deathBlasts;
    State deathSink;
    State curtain;
    State gone;

    std::unique_ptr<SoundInstance> explosionLoop;
    std::int32_t hitPoints = MaxHitPoints;
    Sprite* head = nullptr;
    PondrixHand* leftHand = nullptr;
    PondrixHand* rightHand = nullptr;
    State* stateAfterShow = nullptr;
    ParticleEmitter inferno;
    double infernoTimer = 0.0;
    std::vector<State*> attackBag;
    bool infernoOn = false;
    float deathHeadX = 0.0f;
    float deathHeadSpeedY = 0.0f;
    float showX = 0.0f;
    float showY = 0.0f;
    std::int32_t attackCounter = 0;
    std::uint8_t handSweepCount = 0;
    double sweepTime = 0.0;

private:
    float heroX() const;
    float heroY() const;
};

class PondrixFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};
