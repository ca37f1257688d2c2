// The refinery's stationary robot: it stands at the right edge of the rectangle that wakes it,
// pounds the ground when the hero comes close and otherwise lobs volleys of bouncing tech balls to
// the left. Its death reopens the arena.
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
struct RefineryBotTuning {
    // Timings in seconds, counted from the start of the state each one names: how long the
    // state lasts, or when its step comes.
    double decideTime = 0.8;
    double poundTime = 1.8;
    double fireTime = 0.6;
    double closeTime = 1.0;
    double readyTime = 0.6;

    // Its shot: a ball that lives shotLife seconds, thrown leftwards at 60 to 100 px/s
    // (shotSpeedX less up to shotSpreadX) and up at 100 to 130 px/s (shotSpeedY less up to
    // shotSpreadY), falling at shotGravity px/s².
    double shotLife = 5.0;
    double shotSpeedX = 100.0;
    double shotSpreadX = 40.0;
    double shotSpeedY = 130.0;
    double shotSpreadY = 30.0;
    float shotGravity = 400.0f;
    // The wreck shakes this long before it stands down, shielded for deathShieldTime s.
    double dyingTime = 1.4;
    double deathShieldTime = 1.0;

    // Hits to defeat it.
    std::int32_t maxHitPoints = 8;
    // Each volley lobs volleyShots balls; with the hero within poundReach px it pounds the ground
    // up to pounds times in a row before it fires again.
    std::int32_t volleyShots = 3;
    std::int32_t pounds = 2;
    float poundReach = 48.0f;
    // It stands floorGap px above the bottom of its rectangle.
    float floorGap = 16.0f;
    // Its balls rebound off the floor keeping ballBounce of their speed (negative: turned), rise
    // at most ballTopRise px/s and fall at most ballTopFall px/s.
    float ballBounce = -0.9f;
    float ballTopRise = 1000.0f;
    float ballTopFall = 200.0f;
};

// What the fight relies on, checked on the shipped numbers.
constexpr bool ordered(const RefineryBotTuning& t) {
    qel::require(t.shotSpreadX < t.shotSpeedX && t.shotSpreadY < t.shotSpeedY,
                 "every ball is lobbed leftwards and upwards");
    qel::require(t.ballBounce < 0.0f && t.ballBounce > -1.0f, "a ball's bounces die down");
    qel::require(t.volleyShots >= 1 && t.pounds >= 0, "a volley lobs at least one ball");
    return true;
}
static_assert(ordered(RefineryBotTuning{}));

class RefineryBot : public Actor, public bosskit::Arena {
public:
    static constexpr std::uint32_t Seed = 2300000001u;

    explicit RefineryBot(const Tilemap::MapObject& object, const RefineryBotTuning& tuning = {});
    ~RefineryBot() override;

    const RefineryBotTuning& tuning() const { return tuning_; }

    void init() override;
    // Out of range the fight starts over (hit points kept) and its balls vanish.
    void deactivate() override;
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    // "FactoryBot/<name>" on the body.
    void playAnimation(const std::string& name);

    State idle;
    State decide;
    State pound;
    State ready;
    State fire;
    State close;
    State dying;
    State dead;

    // From tuning(): maxHitPoints, volleyShots and pounds, once built.
    std::int32_t hitPoints = 0;
    std::int32_t shotsLeft = 0;
    std::int32_t poundsLeft = 0;
    std::unique_ptr<SoundInstance> explosionLoop;
    Sprite* sprite = nullptr;

private:
    RefineryBotTuning tuning_;

    void shoot();
};

class RefineryBotFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override;
};

// A bouncing ball lobbed by the refinery robot and the factory boss: it rebounds off solid
// tiles, pops when hit, on a Harmful tile or when its lifetime runs out, and vanishes silently
// far outside the view.
class TechBall : public Actor {
public:
    const RefineryBotTuning& tuning() const { return tuning_; }

    TechBall(float x, float y, double lifetime, float velocityX, float velocityY, float gravity,
             const RefineryBotTuning& tuning = {});
    ~TechBall() override;

    void init() override;
    void update(double dt) override;
    // Always pops the ball.
    HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                    float y) override;

    Sprite* sprite = nullptr;
    double lifetime = 0.0; // its age is the time in state
    float velocityX = 0.0f;
    float velocityY = 0.0f; // positive is down
    float gravity = 0.0f;

private:
    RefineryBotTuning tuning_;

    void pop(float burstY);
};
