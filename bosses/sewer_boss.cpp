#include "bosses/sewer_boss.h"

#include "bosses/boss_kit.h"
#include "engine/sound.h"
#include "game/run_state.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_factory.h"
#include "world/entity_scene.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Timings in seconds, counted from the start of the state each one names: how long the
// state lasts, or when its step comes.
constexpr double kSpawnTime = 1.0;
constexpr double kStretchTime = 2.0;
constexpr double kAttackTime = 0.8;
constexpr double kWallAttackTime = 0.2;
constexpr double kWallThrowTime = 1.8;
constexpr double kWallSlideTime = 0.3;
constexpr double kStartSpinTime = 0.3;
constexpr double kReappearTime = 0.8;
constexpr double kLaughStartTime = 0.8;
constexpr double kRainTime = 7.0;
constexpr double kRainDropsUntil = 6.5; // no drop falls after this
constexpr double kDyingTime = 1.4;
constexpr double kReadyTime = 0.8;
constexpr double kVanishTime = 1.4;
constexpr double kDeathVanishTime = 1.4;

const SewerBossFactory sewerBossFactory;
EntityFactoryRegistration sewerBossRegistration("SewerBoss", sewerBossFactory);

constexpr float Pi = std::numbers::pi_v<float>;
constexpr std::uint32_t Win = 0x80000000u;
// The run's slot for the sewer stage's time.
constexpr std::size_t SewerStageIndex = 3;

// Speeds in px/s, falls in px/s².
constexpr float kWalkSpeed = 130.0f;
constexpr float kWalkAcceleration = 280.0f;
constexpr float kMaxFallSpeed = 500.0f;
constexpr float kFallSpeedX = 80.0f; // off the wall, away from it
constexpr float kFallGravity = 540.0f;
constexpr float kFallBrake = 1.875f; // per second: how fast a fall loses its sideways speed
// The volley thrown from a wall: one star at each of these speeds away from it, all thrown up at
// kVolleySpeedY and falling at kVolleyGravity.
constexpr float kVolleySpeeds[] = {50.0f, 100.0f, 150.0f};
constexpr float kVolleySpeedY = 200.0f;
constexpr float kVolleyGravity = 360.0f;

} // namespace

std::unique_ptr<Entity> SewerBossFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<SewerBoss>(object);
}

SewerBoss::SewerBoss(const Tilemap::MapObject& object) : Actor(object), bosskit::Arena(object) {
    hittable = false;
    deactivateOffscreen = false;
    respawnsAtSpawn = false;
    randomSeed = Seed;

    buildIntro();
    buildFight();
    buildDefeat();
}

void SewerBoss::buildIntro() {
    waiting.update = [this](double) -> State* {
        if (heroAcross(*this, arenaLeft + 48.0f))
            return &spawn;
        return &waiting;
    };

    spawn.onEnter = [this] {
        bosskit::startFight(*this);
        x = arenaRight - 64.0f;
        y = arenaBottom;
        playAnimation("Spawn");
        bosskit::playSound(*this, "swoosh5");
    };
    spawn.update = [this](double) -> State* { return stateTime > kSpawnTime ? &stretch : &spawn; };

    stretch.onEnter = [this] { playAnimation("Stretch"); };
    stretch.update = [this](double) -> State* {
        return stateTime > kStretchTime ? &ready : &stretch;
    };

    ready.onEnter = [this] {
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
        hittable = true;
    };
    bosskit::hold(*this, ready, kReadyTime, walk,
                  [this] { facing = facing == Facing::Left ? Facing::Right : Facing::Left; });
}

void SewerBoss::buildFight() {
    walk.onEnter = [this] {
        velocityX = 0.0f;
        playAnimation("Walk");
    };
    walk.update = [this](double dt) -> State* { return walkStep(dt); };

    attack.onEnter = [this] { velocityX = 0.0f; };
    attack.update = [this](double) -> State* { return stateTime > kAttackTime ? &walk : &attack; };

    jumpToWall.onEnter = [this] {
        velocityX = 0.0f;
        if (facing == Facing::Left) {
            facing = Facing::Right;
            x = arenaLeft;
        } else {
            facing = Facing::Left;
            x = arenaRight;
        }
        y = arenaBottom - 48.0f;
        bosskit::playSound(*this, "swoosh4");
        playAnimation("JumpToWall");
    };
    jumpToWall.update = [this](double) -> State* {
        return cycleDone() ? &wallAttack : &jumpToWall;
    };

    wallAttack.onEnter = [this] {
        playAnimation("WallAttack");
        bosskit::playSound(*this, "swoosh2");
    };
    wallAttack.update = [this](double) -> State* {
        return stateTime > kWallAttackTime ? &wallThrow : &wallAttack;
    };

    wallThrow.onEnter = [this] { wallVolley(); };
    wallThrow.update = [this](double) -> State* {
        if (stateTime <= kWallThrowTime)
            return &wallThrow;
        const std::uint32_t r = bosskit::nextRandom(randomSeed);
        float hx = x, hy = y;
        bosskit::heroPosition(*this, hx, hy);
        if (r >= Win && std::fabs(hx - x) > 80.0f) {
            bosskit::playSound(*this, "slide01");
            playAnimation("WallSlide");
            return &wallSlide;
        }
        return &startSpin;
    };

    // The slides climb the perches 96 and 144 px above the floor, out of the hero's reach, and
    // the top perch slides back down to the low one he jumps to from the floor: from the upper
    // two alone he would never come within reach again.
    wallSlide.onEnter = [this] {
        if (y <= arenaBottom - 128.0f)
            slideTargetY = arenaBottom - 48.0f;
        else if (y <= arenaBottom - 64.0f)
            slideTargetY = arenaBottom - 144.0f;
        else
            slideTargetY = arenaBottom - 96.0f;
    };
    wallSlide.update = [this](double dt) -> State* {
        if (stateTime > kWallSlideTime) {
            const float gap = slideTargetY - y;
            const float step = 10.0f * std::max(std::fabs(gap), 1.0f) * static_cast<float>(dt);
            if (step >= std::fabs(gap)) {
                y = slideTargetY;
                playAnimation("WallIdle");
                return &wallAttack;
            }
            y += gap > 0.0f ? step : -step;
        }
        smoke.emit(x, y - 32.0f, -Pi / 2.0f);
        return &wallSlide;
    };

    startSpin.onEnter = [this] {
        playAnimation("StartSpin");
        bosskit::playSound(*this, "swoosh5");
    };
    startSpin.update = [this](double) -> State* {
        return stateTime > kStartSpinTime ? &spin : &startSpin;
    };

    spin.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        if (facing == Facing::Left) {
            x -= 500.0f * f;
            if (x - 64.0f <= arenaLeft) {
                facing = Facing::Right;
                x = arenaLeft;
                return &endSpin;
            }
        } else {
            x += 500.0f * f;
            if (x + 64.0f >= arenaRight) {
                facing = Facing::Left;
                x = arenaRight;
                return &endSpin;
            }
        }
        return &spin;
    };

    endSpin.onEnter = [this] { playAnimation("EndSpin"); };
    endSpin.update = [this](double) -> State* { return cycleDone() ? &wallAttack : &endSpin; };

    knockdown.onEnter = [this] { enterFall(); };
    knockdown.update = [this](double dt) -> State* { return landed(dt) ? &vanish : &knockdown; };

    vanish.onEnter = [this] { playAnimation("Despawn"); };
    bosskit::hold(*this, vanish, kVanishTime, reappear, [this] {
        facing = bosskit::nextRandom(randomSeed) >= Win ? Facing::Left : Facing::Right;
    });

    reappear.onEnter = [this] {
        const std::uint32_t r = bosskit::nextRandom(randomSeed);
        if (r < 0x20000000u)
            x = arenaRight - 64.0f;
        else if (r < Win)
            x = arenaLeft + 64.0f;
        else
            x = midpoint();
        y = arenaBottom;
        if (scene) {
            setLoose(*scene, "SawBlade", Facing::Left, x, y, 0.0);
            setLoose(*scene, "SawBlade", Facing::Right, x, y, 0.0);
        }
        playAnimation("Spawn");
    };
    reappear.update = [this](double) -> State* {
        return stateTime > kReappearTime ? &walk : &reappear;
    };
}

void SewerBoss::buildDefeat() {
    deathFall.onEnter = [this] { enterFall(); };
    deathFall.update = [this](double dt) -> State* {
        return landed(dt) ? &deathVanish : &deathFall;
    };

    deathVanish.onEnter = [this] { playAnimation("Despawn"); };
    bosskit::hold(*this, deathVanish, kDeathVanishTime, deathReappear, [this] { x = midpoint(); });

    deathReappear.onEnter = [this] {
        playAnimation("Spawn");
        bosskit::playSound(*this, "swoosh5");
    };
    deathReappear.update = [this](double) -> State* {
        return cycleDone() ? &laughStart : &deathReappear;
    };

    laughStart.onEnter = [this] { playAnimation("LaughStart"); };
    laughStart.update = [this](double) -> State* {
        if (stateTime <= kLaughStartTime) {
            const double k = 1.0 - stateTime / 0.8;
            y = arenaBottom - static_cast<float>(64.0 * (1.0 - k * k * k));
            return &laughStart;
        }
        return &rain;
    };

    rain.update = [this](double dt) -> State* {
        if (stateTime > kRainTime)
            return &dying;
        const double k = 1.0 - stateTime / 8.0;
        y = arenaBottom - 64.0f - static_cast<float>(32.0 * (1.0 - k * k));
        if (stateTime < kRainDropsUntil) {
            rainTimer -= dt;
            if (rainTimer <= 0.0) {
                bosskit::playSound(*this, "swoosh2");
                rainTimer = 0.05;
                ceilingRain();
            }
        }
        return &rain;
    };

    dying.onEnter = [this] {
        if (sprite)
            sprite->flashTimer = 2.0;
        velocityX = velocityY = gravity = 0.0f;
        bosskit::stopMusic(*this);
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f);
    };
    dying.update = [this](double) -> State* { return stateTime > kDyingTime ? &dead : &dying; };

    bosskit::finale(*this, sprite, explosionLoop, SewerStageIndex, dead, finished, [this] {
        if (scene) {
            scene->removeAll<Shuriken>();
            removeAllOfKind(*scene, "SawBlade");
        }
    });
}

SewerBoss::~SewerBoss() {
    explosionLoop.reset();
}

void SewerBoss::init() {
    sprite = bosskit::addSprite(*this, 30);
    facing = Facing::Left;
    smoke = bosskit::skidSmoke(*this);
    explosionLoop = bosskit::makeExplosionLoop(*this);
    changeState(&waiting);
}

void SewerBoss::onRemove() {
    bosskit::stopInstance(explosionLoop.get());
}

void SewerBoss::update(double dt) {
    Actor::update(dt);
    const auto f = static_cast<float>(dt);
    x += velocityX * f;
    y += (velocityY + gravity * f * 0.5f) * f;
    velocityY = std::clamp(velocityY + gravity * f, -kMaxFallSpeed, kMaxFallSpeed);
}

void SewerBoss::onRespawn() {
    changeState(&waiting);
}

HurtResult SewerBoss::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    // Before he is ready he is out of reach whoever asks.
    if (!hittable || hitPoints <= 0 || hurtTimer > 0.0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    if (hitPoints > 0 && hitPoints % 4 == 0)
        changeState(&knockdown);
    if (sprite)
        sprite->flashTimer = 0.3;
    if (hitPoints <= 0) {
        bosskit::playSound(*this, "boss-death");
        changeState(&deathFall);
        return HurtResult::Killed;
    }
    bosskit::playSound(*this, "enemy-hurt01");
    hurtDuration = 0.3;
    hurtTimer = 0.3;
    return HurtResult::Hurt;
}

void SewerBoss::playAnimation(const std::string& name) {
    if (sprite)
        sprite->play((facing == Facing::Left ? "NinjaBoss/Left/" : "NinjaBoss/Right/") + name, 0.0);
}

bool SewerBoss::cycleDone() const {
    return !sprite || sprite->looped || sprite->followUpStarted || sprite->finished;
}

State* SewerBoss::walkStep(double dt) {
    const auto f = static_cast<float>(dt);
    float hx = -1.0e9f, hy = -1.0e9f;
    const bool seen = bosskit::heroPosition(*this, hx, hy);
    const bool level = seen && hy >= y - 32.0f && hy <= y;
    if (facing == Facing::Right) {
        velocityX = std::min(velocityX + kWalkAcceleration * f, kWalkSpeed);
        if (x >= arenaRight - 32.0f)
            return &jumpToWall;
        if (level && hx > x && hx < x + 32.0f) {
            bosskit::playSound(*this, "swoosh1");
            playAnimation("Attack");
            facing = Facing::Left;
            return &attack;
        }
    } else {
        velocityX = std::max(velocityX - kWalkAcceleration * f, -kWalkSpeed);
        if (x <= arenaLeft + 32.0f)
            return &jumpToWall;
        if (level && hx > x - 32.0f && hx < x) {
            bosskit::playSound(*this, "swoosh1");
            playAnimation("Attack");
            facing = Facing::Right;
            return &attack;
        }
    }
    return &walk;
}

void SewerBoss::enterFall() {
    playAnimation("Fall");
    const float d = sign();
    x += d;
    velocityX = kFallSpeedX * d;
    velocityY = 0.0f;
    gravity = kFallGravity;
}

bool SewerBoss::landed(double dt) {
    velocityX -= velocityX * kFallBrake * static_cast<float>(dt);
    if (!bosskit::solidAt(*this, x, y))
        return false;
    velocityX = velocityY = gravity = 0.0f;
    y = std::floor(y / 16.0f) * 16.0f;
    return true;
}

void SewerBoss::wallVolley() {
    if (!scene)
        return;
    const float d = sign();
    for (const float speed : kVolleySpeeds)
        scene->spawn<Shuriken>(x + 16.0f * d, y - 16.0f, d * speed, -kVolleySpeedY, kVolleyGravity,
                               false);
}

void SewerBoss::ceilingRain() {
    if (!scene)
        return;
    for (int i = 0; i < 2; ++i) {
        const double u = bosskit::nextUnit(randomSeed);
        const auto px = static_cast<float>(arenaLeft + (arenaRight - arenaLeft - 1.0f) * u + 0.5);
        scene->spawn<Shuriken>(px, arenaTop + 1.0f, 0.0f, 0.0f, 300.0f, true);
    }
}
