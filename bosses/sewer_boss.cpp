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
const SewerBossFactory sewerBossFactory;
EntityFactoryRegistration sewerBossRegistration("SewerBoss", sewerBossFactory);

constexpr float Pi = std::numbers::pi_v<float>;
constexpr std::uint32_t Win = 0x80000000u;
// The run's slot for the sewer stage's time.
constexpr std::size_t SewerStageIndex = 3;

} // namespace

std::unique_ptr<Entity> SewerBossFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<SewerBoss>(object);
}

SewerBoss::SewerBoss(const Tilemap::MapObject& object, const SewerBossTuning& record)
    : Actor(object), bosskit::Arena(object), tuning_(record) {
    hitPoints = tuning().maxHitPoints;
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
        if (heroAcross(*this, arenaLeft + tuning().wakeGap))
            return &spawn;
        return &waiting;
    };

    spawn.onEnter = [this] {
        bosskit::startFight(*this);
        x = arenaRight - tuning().standWallGap;
        y = arenaBottom;
        playAnimation("Spawn");
        bosskit::playSound(*this, "swoosh5");
    };
    spawn.update = [this](double) -> State* {
        return stateTime > tuning().spawnTime ? &stretch : &spawn;
    };

    stretch.onEnter = [this] { playAnimation("Stretch"); };
    stretch.update = [this](double) -> State* {
        return stateTime > tuning().stretchTime ? &ready : &stretch;
    };

    ready.onEnter = [this] {
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
        hittable = true;
    };
    bosskit::hold(*this, ready, tuning().readyTime, walk,
                  [this] { facing = facing == Facing::Left ? Facing::Right : Facing::Left; });
}

void SewerBoss::buildFight() {
    walk.onEnter = [this] {
        velocityX = 0.0f;
        playAnimation("Walk");
    };
    walk.update = [this](double dt) -> State* { return walkStep(dt); };

    attack.onEnter = [this] { velocityX = 0.0f; };
    attack.update = [this](double) -> State* {
        return stateTime > tuning().attackTime ? &walk : &attack;
    };

    jumpToWall.onEnter = [this] {
        velocityX = 0.0f;
        if (facing == Facing::Left) {
            facing = Facing::Right;
            x = arenaLeft;
        } else {
            facing = Facing::Left;
            x = arenaRight;
        }
        y = arenaBottom - tuning().lowPerch;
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
        return stateTime > tuning().wallAttackTime ? &wallThrow : &wallAttack;
    };

    wallThrow.onEnter = [this] { wallVolley(); };
    wallThrow.update = [this](double) -> State* {
        if (stateTime <= tuning().wallThrowTime)
            return &wallThrow;
        const std::uint32_t r = bosskit::nextRandom(randomSeed);
        float hx = x, hy = y;
        bosskit::heroPosition(*this, hx, hy);
        if (r >= tuning().slideDrawFrom && std::fabs(hx - x) > tuning().slideHeroDistance) {
            bosskit::playSound(*this, "slide01");
            playAnimation("WallSlide");
            return &wallSlide;
        }
        return &startSpin;
    };

    // The slides climb the middle and top perches, out of the hero's reach, and the top perch
    // slides back down to the low one he jumps to from the floor: from the upper two alone he
    // would never come within reach again.
    wallSlide.onEnter = [this] {
        const SewerBossTuning& tn = tuning();
        if (y <= arenaBottom - tn.topPerchFrom)
            slideTargetY = arenaBottom - tn.lowPerch;
        else if (y <= arenaBottom - tn.midPerchFrom)
            slideTargetY = arenaBottom - tn.topPerch;
        else
            slideTargetY = arenaBottom - tn.midPerch;
    };
    wallSlide.update = [this](double dt) -> State* {
        if (stateTime > tuning().wallSlideTime) {
            const float gap = slideTargetY - y;
            const float step =
                tuning().slideRate * std::max(std::fabs(gap), 1.0f) * static_cast<float>(dt);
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
        return stateTime > tuning().startSpinTime ? &spin : &startSpin;
    };

    spin.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        if (facing == Facing::Left) {
            x -= tuning().spinSpeed * f;
            if (x - tuning().spinWallGap <= arenaLeft) {
                facing = Facing::Right;
                x = arenaLeft;
                return &endSpin;
            }
        } else {
            x += tuning().spinSpeed * f;
            if (x + tuning().spinWallGap >= arenaRight) {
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
    bosskit::hold(*this, vanish, tuning().vanishTime, reappear, [this] {
        facing = bosskit::nextRandom(randomSeed) >= Win ? Facing::Left : Facing::Right;
    });

    reappear.onEnter = [this] {
        const std::uint32_t r = bosskit::nextRandom(randomSeed);
        if (r < tuning().reappearRightBelow)
            x = arenaRight - tuning().standWallGap;
        else if (r < tuning().reappearLeftBelow)
            x = arenaLeft + tuning().standWallGap;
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
        return stateTime > tuning().reappearTime ? &walk : &reappear;
    };
}

void SewerBoss::buildDefeat() {
    deathFall.onEnter = [this] { enterFall(); };
    deathFall.update = [this](double dt) -> State* {
        return landed(dt) ? &deathVanish : &deathFall;
    };

    deathVanish.onEnter = [this] { playAnimation("Despawn"); };
    bosskit::hold(*this, deathVanish, tuning().deathVanishTime, deathReappear,
                  [this] { x = midpoint(); });

    deathReappear.onEnter = [this] {
        playAnimation("Spawn");
        bosskit::playSound(*this, "swoosh5");
    };
    deathReappear.update = [this](double) -> State* {
        return cycleDone() ? &laughStart : &deathReappear;
    };

    laughStart.onEnter = [this] { playAnimation("LaughStart"); };
    laughStart.update = [this](double) -> State* {
        if (stateTime <= tuning().laughStartTime) {
            const double k = 1.0 - stateTime / tuning().laughStartTime;
            y = arenaBottom - static_cast<float>(tuning().laughRise * (1.0 - k * k * k));
            return &laughStart;
        }
        return &rain;
    };

    rain.update = [this](double dt) -> State* {
        if (stateTime > tuning().rainTime)
            return &dying;
        const double k = 1.0 - stateTime / tuning().rainRiseTime;
        y = arenaBottom - static_cast<float>(tuning().laughRise) -
            static_cast<float>(tuning().rainRise * (1.0 - k * k));
        if (stateTime < tuning().rainDropsUntil) {
            rainTimer -= dt;
            if (rainTimer <= 0.0) {
                bosskit::playSound(*this, "swoosh2");
                rainTimer = tuning().rainDropStep;
                ceilingRain();
            }
        }
        return &rain;
    };

    dying.onEnter = [this] {
        if (sprite)
            sprite->flashTimer = tuning().dyingFlashTime;
        velocityX = velocityY = gravity = 0.0f;
        bosskit::stopMusic(*this);
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f);
    };
    dying.update = [this](double) -> State* {
        return stateTime > tuning().dyingTime ? &dead : &dying;
    };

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
    velocityY = std::clamp(velocityY + gravity * f, -tuning().maxFallSpeed, tuning().maxFallSpeed);
}

void SewerBoss::onRespawn() {
    changeState(&waiting);
}

HurtResult SewerBoss::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    // Before he is ready he is out of reach whoever asks.
    if (!hittable || hitPoints <= 0 || hurtTimer > 0.0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    if (hitPoints > 0 && hitPoints % tuning().hitsPerKnockdown == 0)
        changeState(&knockdown);
    if (sprite)
        sprite->flashTimer = tuning().flashTime;
    if (hitPoints <= 0) {
        bosskit::playSound(*this, "boss-death");
        changeState(&deathFall);
        return HurtResult::Killed;
    }
    bosskit::playSound(*this, "enemy-hurt01");
    bosskit::shield(*this, tuning().hurtTime);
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
    const bool level = seen && hy >= y - tuning().strikeHeight && hy <= y;
    if (facing == Facing::Right) {
        velocityX = std::min(velocityX + tuning().walkAcceleration * f, tuning().walkSpeed);
        if (x >= arenaRight - tuning().wallJumpFrom)
            return &jumpToWall;
        if (level && hx > x && hx < x + tuning().strikeReach) {
            bosskit::playSound(*this, "swoosh1");
            playAnimation("Attack");
            facing = Facing::Left;
            return &attack;
        }
    } else {
        velocityX = std::max(velocityX - tuning().walkAcceleration * f, -tuning().walkSpeed);
        if (x <= arenaLeft + tuning().wallJumpFrom)
            return &jumpToWall;
        if (level && hx > x - tuning().strikeReach && hx < x) {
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
    velocityX = tuning().fallSpeedX * d;
    velocityY = 0.0f;
    gravity = tuning().fallGravity;
}

bool SewerBoss::landed(double dt) {
    velocityX -= velocityX * tuning().fallBrake * static_cast<float>(dt);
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
    for (const float speed : tuning().volleySpeeds)
        scene->spawn<Shuriken>(x + 16.0f * d, y - 16.0f, d * speed, -tuning().volleySpeedY,
                               tuning().volleyGravity, false);
}

void SewerBoss::ceilingRain() {
    if (!scene)
        return;
    for (int i = 0; i < tuning().rainStarsPerDrop; ++i) {
        const double u = bosskit::nextUnit(randomSeed);
        const auto px = static_cast<float>(arenaLeft + (arenaRight - arenaLeft - 1.0f) * u + 0.5);
        scene->spawn<Shuriken>(px, arenaTop + 1.0f, 0.0f, 0.0f, tuning().rainGravity, true);
    }
}
