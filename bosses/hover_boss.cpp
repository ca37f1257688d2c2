#include "bosses/hover_boss.h"

#include "bosses/boss_kit.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const HoverBossFactory hoverBossFactory;
EntityFactoryRegistration hoverBossRegistration("HoverBoss", hoverBossFactory);

constexpr double Pi = std::numbers::pi;
constexpr float PiF = std::numbers::pi_v<float>;
// The stage this boss ends; its time goes to this slot of the run's stage times.
constexpr std::size_t StageIndex = 1;

// Quadratic in-out ease.
double easeInOut(double p) {
    return p < 0.5 ? 2.0 * p * p : 1.0 - 2.0 * (1.0 - p) * (1.0 - p);
}

} // namespace

std::unique_ptr<Entity> HoverBossFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<HoverBoss>(object);
}

HoverBoss::HoverBoss(const Tilemap::MapObject& object) : Actor(object), bosskit::Arena(object) {
    hittable = false;
    deactivateOffscreen = false;
    spawnX = arenaRight - 80.0f;
    spawnY = arenaBottom;
    x = spawnX;
    y = spawnY;
    randomSeed = Seed;
    buildIntroStates();
    buildFanStates();
    buildFanlessStates();
    buildDeathStates();
}

HoverBoss::~HoverBoss() {
    zapLoop.reset();
    explosionLoop.reset();
}

bool HoverBoss::coin() {
    return bosskit::nextRandom(randomSeed) >= 2147483647u;
}

float HoverBoss::heroX() const {
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hx;
}

bool HoverBoss::sameHalf() const {
    const float c = centreX();
    const float hx = heroX();
    return (c > x && c > hx) || (x > c && hx > c);
}

void HoverBoss::playAnimation(const std::string& name) {
    if (sprite)
        sprite->play((facing == Facing::Left ? "HoverBoss/Left/" : "HoverBoss/Right/") + name, 0.0);
}

void HoverBoss::startJump(float targetX, float targetY, float apexY, double duration) {
    jumpStartX = x;
    jumpStartY = y;
    jumpTargetX = targetX;
    jumpTargetY = targetY;
    jumpApexY = apexY;
    jumpTime = 0.0;
    jumpDuration = duration;
    jumpApexReached = false;
    if (sprite)
        sprite->depth = 10;
}

bool HoverBoss::stepJump(bool apexAnimation, double dt) {
    if (jumpTime >= jumpDuration)
        return false;
    jumpTime += dt;
    if (jumpTime >= jumpDuration) {
        x = jumpTargetX;
        y = jumpTargetY;
        if (sprite)
            sprite->depth = 50;
        return true;
    }
    const double p = jumpTime / jumpDuration;
    x = static_cast<float>((1.0 - p) * jumpStartX + p * jumpTargetX);
    const bosskit::ArcPoint arc =
        bosskit::jumpArc(jumpStartY, jumpApexY, jumpTargetY, static_cast<float>(p));
    y = arc.y;
    const bool apex = p > (arc.straight ? 0.0 : 0.6 * arc.apexShare);
    if (apex && !jumpApexReached) {
        jumpApexReached = true;
        if (apexAnimation)
            playAnimation("FanlessJumpApex");
    }
    return false;
}

void HoverBoss::addBeam(double delay, double lockTime, double blastTime, float bx, float by) {
    if (!scene)
        return;
    auto beam = std::make_unique<ZapBeam>(this, delay, lockTime, blastTime, bx, by);
    beam->scene = scene;
    beam->init();
    scene->entities.push_back(std::move(beam));
}

void HoverBoss::hurtReaction() {
    if (sprite)
        sprite->flashTimer = 0.3;
    hurtDuration = 0.3;
    hurtTimer = 0.3;
    bosskit::playSound("enemy-hurt01");
}

// --- Intro -----------------------------------------------------------------------------------

void HoverBoss::buildIntroStates() {
    waiting.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (bosskit::heroPosition(*this, hx, hy) && hx > arenaLeft && hx < arenaRight &&
            arenaTop + 48.0f < hy && hy <= arenaBottom)
            return &introIdle;
        return &waiting;
    };

    introIdle.onEnter = [this] {
        if (Player* player = bosskit::hero(*this)) {
            player->facing = Facing::Right;
            player->setAnimation(player->animationName, false);
        }
        bosskit::startFight(*this);
        playAnimation("StandIdle");
    };
    introIdle.update = [this](double) -> State* {
        return stateTime > 1.0 ? &introStand : &introIdle;
    };

    bosskit::hold(*this, introStand, 1.0, introSpinUp, [this] { playAnimation("StandToHover"); });

    bosskit::hold(*this, introSpinUp, 1.0, introRise, [this] { bosskit::playSound("fan"); });

    introRise.update = [this](double) -> State* {
        const double t = stateTime;
        if (t > 0.15) {
            const double p = std::clamp(t - 0.15, 0.0, 1.0);
            const double q = p - 1.0;
            x = static_cast<float>(spawnX + (centreX() - spawnX) * easeInOut(p));
            y = static_cast<float>(spawnY + (centreY() + 32.0f - spawnY) *
                                                (1.0 + q * q * (2.70158 * q + 1.70158)));
        }
        if (t <= 1.0)
            return &introRise;
        hittable = true;
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
        if (Stage* play = bosskit::stage(*this))
            play->setSwitch(0, false);
        return &hover;
    };
}

// --- Fan phase -------------------------------------------------------------------------------

void HoverBoss::buildFanStates() {
    hover.onEnter = [this] {
        fireTimer = 1.0;
        if (coin()) {
            hoverPhase = Pi;
            facing = Facing::Left;
        } else {
            hoverPhase = 0.0;
            facing = Facing::Right;
        }
        playAnimation("HoverToZoom");
    };
    hover.update = [this](double dt) -> State* {
        const double t = stateTime;
        const double theta = 1.25 * t + hoverPhase;
        const double s = std::clamp((t - 3.0) / 6.0, 0.0, 1.0);
        x = static_cast<float>(centreX() + 112.0 * std::sin(theta));
        y = static_cast<float>(centreY() + 32.0 + 48.0 * s * s);
        const double sn = std::sin(theta);
        const double cs = std::cos(theta);
        if (facing == Facing::Right && sn > 0.0 && cs < 0.4) {
            facing = Facing::Left;
            playAnimation("HoverToZoom");
            bosskit::playSound("fan");
        } else if (facing == Facing::Left && sn < 0.0 && cs > -0.4) {
            facing = Facing::Right;
            playAnimation("HoverToZoom");
            bosskit::playSound("fan");
        }
        fireTimer -= dt;
        if (fireTimer <= 0.0) {
            fireTimer = 1.5 - 0.8 * std::clamp((MaxHitPoints - hitPoints) / 6.0, 0.0, 1.0);
            for (int k = 0; k < 4; ++k) {
                const auto angle = static_cast<float>(-2.0 * Pi / 3.0 + k * Pi / 9.0);
                if (scene)
                    scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Large), x, y - 48.0f,
                                         300.0f, 350.0f, angle, 130.0f);
                bosskit::nextRandom(randomSeed);
            }
        }
        return &hover;
    };

    blown.onEnter = [this] {
        float tx = 0.0f;
        if (x > centreX()) {
            tx = arenaLeft + 80.0f;
            facing = Facing::Right;
        } else {
            tx = arenaRight - 80.0f;
            facing = Facing::Left;
        }
        startJump(tx, arenaBottom, y - 16.0f, 1.2);
        playAnimation("Blow");
    };
    blown.update = [this](double dt) -> State* {
        if (!stepJump(false, dt))
            return &blown;
        playAnimation("Kneel");
        return &kneeling;
    };

    bosskit::hold(*this, kneeling, 0.6, rising, [this] { playAnimation("KneelToStand"); });

    bosskit::hold(*this, rising, 0.75, zoom, [this] {
        playAnimation("HoverToZoom");
        bosskit::playSound("fan");
    });

    zoom.update = [this](double) -> State* {
        const double s = std::clamp(stateTime / 2.5, 0.0, 1.0);
        const double d = 320.0 * s * s * (2.70158 * s - 1.70158);
        x = static_cast<float>(facing == Facing::Right ? arenaLeft + 80.0 + d
                                                       : arenaRight - 80.0 - d);
        return stateTime > 3.0 ? &beamRain : &zoom;
    };

    beamRain.onEnter = [this] {
        float candidates[12];
        for (int k = 0; k < 6; ++k) {
            candidates[2 * k] = arenaLeft + 16.0f * static_cast<float>(k + 3);
            candidates[2 * k + 1] = arenaRight - 16.0f * static_cast<float>(k + 4);
        }
        for (std::uint32_t i = 11; i >= 1; --i) {
            const std::uint32_t j = bosskit::nextRandom(randomSeed) % (i + 1);
            std::swap(candidates[i], candidates[j]);
        }
        for (int k = 0; k < 6; ++k)
            addBeam(0.1 * k, 1.6, 3.0, candidates[k] + 8.0f, arenaBottom);
    };
    beamRain.update = [this](double) -> State* { return stateTime > 3.0 ? &descend : &beamRain; };

    descend.onEnter = [this] {
        facing = Facing::Left;
        playAnimation("HoverIdle");
        x = centreX();
        y = arenaTop + 32.0f;
    };
    descend.update = [this](double) -> State* {
        const double s = std::clamp(stateTime / 2.0, 0.0, 1.0);
        y = static_cast<float>((arenaTop + 32.0) + s * (2.0 - s) * (centreY() - arenaTop));
        if (stateTime <= 2.5)
            return &descend;
        y = centreY() + 32.0f;
        playAnimation("HoverToZoom");
        return &hover;
    };

    fanBreak.onEnter = [this] {
        playAnimation("FanlessHurt");
        bosskit::playSound("explosion-small");
        const bool rightOfCentre = x > centreX();
        const float bx = x;
        const float by = y;
        float tx = 0.0f;
        if (rightOfCentre) {
            tx = arenaLeft + 80.0f;
            facing = Facing::Right;
        } else {
            tx = arenaRight - 80.0f;
            facing = Facing::Left;
        }
        startJump(tx, arenaBottom, y - 16.0f, 1.2);
        auto half = [this](const char* animation, float hx, float hy, float angle, float speed) {
            ParticleEmitter e = bosskit::emitter(*this, animation, ParticleEmitter::Circle);
            e.directionMode = 1;
            e.direction = angle;
            e.directionSpread = 0.0f;
            e.speed = speed;
            e.speedSpread = 0.0f;
            e.lifetime = 0.6f;
            e.dragX = 0.95f;
            e.dragY = 0.95f;
            e.particleDepth = 30;
            e.options = 140u;
            e.emit(hx, hy, 0.0f);
        };
        if (rightOfCentre) {
            half("HoverBoss/Right/Fan", bx, by - 24.0f, -3.0f * PiF / 4.0f, 380.0f);
            half("HoverBoss/Left/Fan", bx - 8.0f, by - 24.0f, -3.0f * PiF / 4.0f, 420.0f);
        } else {
            half("HoverBoss/Left/Fan", bx, by - 24.0f, -PiF / 4.0f, 380.0f);
            half("HoverBoss/Right/Fan", bx + 8.0f, by - 24.0f, -PiF / 4.0f, 420.0f);
        }
    };
    fanBreak.update = [this](double dt) -> State* {
        if (stepJump(false, dt))
            playAnimation("FanlessCrouch");
        return stateTime > 1.5 ? &fanlessStand : &fanBreak;
    };
}

// --- Fanless phase ---------------------------------------------------------------------------

void HoverBoss::fireShot(State* which) {
    const bool left = facing == Facing::Left;
    const float dx = left ? -26.0f : 26.0f;
    if (which == &shotUp) {
        playAnimation("ShotUpFire");
        const auto angle = static_cast<float>(left ? Pi + Pi / 8.0 : -Pi / 8.0);
        for (const float speed : {140.0f, 180.0f, 220.0f})
            if (scene)
                scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Large), x + dx, y - 33.0f,
                                     300.0f, 800.0f, angle, speed);
    } else if (which == &shotMid) {
        playAnimation("ShotMidFire");
        for (int k = -1; k <= 1; ++k) {
            const double base = left ? Pi : 0.0;
            const auto angle = static_cast<float>(base + k * Pi / 8.0);
            if (scene)
                scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Large), x + dx, y - 29.0f,
                                     angle, 160.0f);
        }
    } else {
        playAnimation("ShotDownFire");
        const bool fromLeft = centreX() > x;
        for (int k = 0; k < 6; ++k) {
            const float bx = fromLeft ? arenaLeft + 48.0f + 16.0f * static_cast<float>(k)
                                      : arenaRight - 64.0f - 16.0f * static_cast<float>(k);
            if (scene)
                scene->spawn<Burst>(bx, arenaBottom, 0.1 * std::abs(k - 3));
        }
    }
    bosskit::playSound("gun-big1");
}

void HoverBoss::buildFanlessStates() {
    fanlessStand.onEnter = [this] { playAnimation("FanlessStand"); };
    bosskit::hold(*this, fanlessStand, 0.2, fanlessChoose, [this] { attackCounter = 0; });

    fanlessChoose.update = [this](double) -> State* {
        if (stateTime <= 0.2)
            return &fanlessChoose;
        attackCounter += 1;
        if (attackCounter == 6) {
            const bool fromLeft = centreX() > heroX();
            for (int k = 0; k < 6; ++k) {
                const float bx = fromLeft ? arenaLeft + 56.0f + 16.0f * static_cast<float>(k)
                                          : arenaRight - 56.0f - 16.0f * static_cast<float>(k);
                addBeam(0.7 * k, 2.6, 2.0, bx, arenaBottom);
            }
            attackCounter = 2;
        }
        const bool heads = coin();
        if (sameHalf())
            return heads ? &shotDown : &shotMid;
        return heads ? &shotMid : &shotUp;
    };

    const struct {
        State* state;
        const char* ready;
    } shots[] = {
        {&shotUp, "ShotUpReady"}, {&shotMid, "ShotMidReady"}, {&shotDown, "ShotDownReady"}};
    for (const auto& shot : shots) {
        State* self = shot.state;
        const std::string ready = shot.ready;
        self->onEnter = [this, ready] { playAnimation(ready); };
        self->update = [this, self](double) -> State* {
            if (stateTime <= 1.0)
                return self;
            fireShot(self);
            return &shotRecover;
        };
    }

    shotRecover.update = [this](double) -> State* {
        if (stateTime <= 0.8)
            return &shotRecover;
        return sameHalf() ? &fanlessKneel : &fanlessChoose;
    };

    fanlessKneel.onEnter = [this] { playAnimation("FanlessKneel"); };
    bosskit::hold(*this, fanlessKneel, 0.4, fanlessJump, [this] {
        const float tx = x <= centreX() ? arenaRight - 80.0f : arenaLeft + 80.0f;
        startJump(tx, arenaBottom, arenaBottom - 64.0f, 0.8);
    });

    fanlessJump.onEnter = [this] { playAnimation("FanlessJumpUp"); };
    fanlessJump.update = [this](double dt) -> State* {
        return stepJump(true, dt) ? &fanlessLand : &fanlessJump;
    };

    fanlessLand.onEnter = [this] {
        facing = x > centreX() ? Facing::Left : Facing::Right;
        playAnimation("FanlessJumpLand");
        bosskit::playSound("land3");
    };
    bosskit::hold(*this, fanlessLand, 0.2, fanlessChoose, [this] { attackCounter = 0; });
}

// --- Death -----------------------------------------------------------------------------------

void HoverBoss::buildDeathStates() {
    deathFall.onEnter = [this] {
        playAnimation("FanlessHurt");
        const float hx = heroX();
        const float c = centreX();
        float tx = c;
        if (hx > x && c > x)
            tx = arenaLeft + 24.0f;
        else if (x > hx && x > c)
            tx = arenaRight - 24.0f;
        startJump(tx, arenaBottom + 48.0f, std::min(y, arenaBottom) - 16.0f, 1.2);
    };
    deathFall.update = [this](double dt) -> State* {
        return stepJump(false, dt) ? &dying : &deathFall;
    };

    dying.onEnter = [this] {
        if (sprite)
            sprite->flashTimer = 2.0;
        bosskit::stopInstance(zapLoop.get());
        if (scene)
            scene->removeAll<ZapBeam>();
        activeBeams = 0;
        bosskit::stopMusic(*this);
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f);
    };
    dying.update = [this](double) -> State* { return stateTime > 1.4 ? &dead : &dying; };

    bosskit::finale(*this, sprite, explosionLoop, StageIndex, dead, outro, [this] {
        // The fire goes out with the boss, unless the hero went down first.
        if (bosskit::heroIsDown(*this))
            return;
        if (Stage* play = bosskit::stage(*this))
            play->putOutHarmTiles();
        bosskit::setLayerVisible(*this, "BossFire", false);
        smokeOn = false;
    });
}

// --- Entity hooks ----------------------------------------------------------------------------

void HoverBoss::init() {
    sprite = bosskit::addSprite(*this, 40);
    zapLoop = bosskit::makeInstance("audio/zap2.wav");
    explosionLoop = bosskit::makeExplosionLoop();
    facing = Facing::Left;
    smoke = bosskit::emitter(*this, "Particles/Smoke", ParticleEmitter::Line);
    smoke.offsetX = arenaLeft;
    smoke.offsetY = arenaBottom + 32.0f;
    smoke.endX = arenaRight;
    smoke.endY = arenaBottom + 32.0f;
    smoke.directionMode = 1;
    smoke.direction = -PiF / 2.0f;
    smoke.speed = 160.0f;
    smoke.speedSpread = 60.0f;
    smoke.dragX = 0.96f;
    smoke.dragY = 0.96f;
    smoke.count = 30;
    smoke.particleDepth = 60;
    smoke.options = 20u;
    if (Stage* play = bosskit::stage(*this))
        play->setSwitch(0, true);
    changeState(&waiting);
}

void HoverBoss::update(double dt) {
    Actor::update(dt);
    bobClock += dt;
    if (sprite) {
        if (y < arenaBottom - 16.0f) {
            sprite->x = static_cast<float>(4.0 * std::cos(bobClock));
            sprite->y =
                static_cast<float>(2.0 * std::cos(1.5 * bobClock) * std::cos(5.0 * bobClock));
        } else {
            sprite->x = 0.0f;
            sprite->y = 0.0f;
        }
    }
    if (smokeOn) {
        smokeTimer = std::max(0.0, smokeTimer - dt);
        if (smokeTimer <= 0.0) {
            smokeTimer = 0.1;
            Stage* play = bosskit::stage(*this);
            smoke.emit(0.0f, 0.0f, play ? play->worldDrift() / 100.0f : 0.0f);
        }
    }
}

void HoverBoss::onRemove() {
    Stage* play = bosskit::stage(*this);
    if (play)
        play->setWorldDrift(0.0f);
    if (scene)
        scene->removeAll<ZapBeam>();
    // Removed beams never end their blast; the count would otherwise stay raised.
    activeBeams = 0;
    if (play)
        play->setSwitch(0, true);
    bosskit::stopInstance(zapLoop.get());
    bosskit::stopInstance(explosionLoop.get());
}

HurtResult HoverBoss::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    // Hero bullets reach every actor, so the rise before the fight must refuse them here.
    if (!hittable || hurtTimer > 0.0)
        return HurtResult::Ignored;
    if (hitPoints > 10) {
        hitPoints -= 1;
        if (currentState == &hover)
            setState(&blown);
        hurtReaction();
        return HurtResult::Hurt;
    }
    if (hitPoints == 10) {
        if (currentState == &hover) {
            setState(&fanBreak);
            hitPoints -= 1;
        }
        hurtReaction();
        return HurtResult::Hurt;
    }
    if (hitPoints <= 0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    if (sprite)
        sprite->flashTimer = 0.3;
    if (hitPoints > 0) {
        bosskit::playSound("enemy-hurt01");
        hurtDuration = 0.3;
        hurtTimer = 0.3;
        return HurtResult::Hurt;
    }
    bosskit::playSound("boss-death");
    setState(&deathFall);
    return HurtResult::Killed;
}

// --- Zap beam --------------------------------------------------------------------------------

ZapBeam::ZapBeam(HoverBoss* owner, double delay, double lockTime, double blastTime, float x,
                 float y)
    : Actor(x, y), owner(owner), delay(delay), lockTime(lockTime), blastTime(blastTime) {
    waiting.update = [this](double) -> State* {
        return stateTime >= this->delay ? &locking : &waiting;
    };

    locking.onEnter = [this] {
        if (sprite) {
            sprite->x = 0.0f;
            sprite->y = -8.0f;
            sprite->play("Bullets/Reticle", 0.0);
        }
        bosskit::playSound("lock-blip");
    };
    locking.update = [this](double) -> State* {
        if (stateTime < this->lockTime)
            return &locking;
        if (sprite) {
            sprite->y = 0.0f;
            sprite->play("PillarBlast/Loop", 0.0);
        }
        if (this->owner) {
            if (this->owner->zapLoop)
                this->owner->zapLoop->play(true);
            this->owner->activeBeams += 1;
        }
        return &blasting;
    };

    blasting.update = [this](double) -> State* {
        if (stateTime < this->blastTime)
            return &blasting;
        if (this->owner) {
            this->owner->activeBeams -= 1;
            if (this->owner->activeBeams < 1)
                bosskit::stopInstance(this->owner->zapLoop.get());
        }
        if (sprite)
            sprite->play("PillarBlast/Outro", 0.0);
        return &fading;
    };

    fading.update = [this](double) -> State* {
        if (stateTime > 1.0 && !pendingRemoval)
            bosskit::remove(*this);
        return &fading;
    };
}

ZapBeam::~ZapBeam() = default;

void ZapBeam::init() {
    sprite = bosskit::addSprite(*this, 20);
    // Down to the floor under the given point: the top of the first solid tile row, or the row
    // at or below 1000 px over a bottomless column.
    if (Stage* play = bosskit::stage(*this)) {
        float fy = y - 8.0f;
        while (fy < 1000.0f && !play->isSolidTile(play->getCollisionTile(x, fy), true))
            fy += 16.0f;
        y = std::floor(fy / 16.0f) * 16.0f;
    }
    changeState(delay > 0.0 ? &waiting : &locking);
}
