#include "bosses/hover_boss.h"

#include "bosses/boss_kit.h"
#include "engine/easing.h"
#include "engine/sound.h"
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

} // namespace

std::unique_ptr<Entity> HoverBossFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<HoverBoss>(object);
}

HoverBoss::HoverBoss(const Tilemap::MapObject& object) : Actor(object), bosskit::Arena(object) {
    hittable = false;
    deactivateOffscreen = false;
    spawnX = arenaRight - tuning().sideGap;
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
    jump.start(*this, targetX, targetY, apexY, duration);
    if (sprite)
        sprite->depth = 10;
}

void HoverBoss::jumpToFarSide() {
    float tx = 0.0f;
    if (x > centreX()) {
        tx = arenaLeft + tuning().sideGap;
        facing = Facing::Right;
    } else {
        tx = arenaRight - tuning().sideGap;
        facing = Facing::Left;
    }
    startJump(tx, arenaBottom, y - tuning().farJumpRise, tuning().farJumpTime);
}

bool HoverBoss::stepJump(bool apexAnimation, double dt) {
    // Stepped here rather than by the kit: this jump's share and x are worked in double.
    if (jump.time >= jump.duration)
        return false;
    jump.time += dt;
    if (jump.time >= jump.duration) {
        x = jump.targetX;
        y = jump.targetY;
        if (sprite)
            sprite->depth = 50;
        return true;
    }
    const double p = jump.time / jump.duration;
    x = static_cast<float>((1.0 - p) * jump.startX + p * jump.targetX);
    const bosskit::ArcPoint arc =
        bosskit::jumpArc(jump.startY, jump.apexY, jump.targetY, static_cast<float>(p));
    y = arc.y;
    const bool apex = p > (arc.straight ? 0.0 : 0.6 * arc.apexShare);
    if (apex && !jump.apexReached) {
        jump.apexReached = true;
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
    bosskit::wound(*this, sprite, hitPoints);
}

// --- Intro -----------------------------------------------------------------------------------

void HoverBoss::buildIntroStates() {
    waiting.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (bosskit::heroPosition(*this, hx, hy) && hx > arenaLeft && hx < arenaRight &&
            arenaTop + tuning().wakeDepth < hy && hy <= arenaBottom)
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
        return stateTime > tuning().introIdleTime ? &introStand : &introIdle;
    };

    bosskit::hold(*this, introStand, tuning().introStandTime, introSpinUp,
                  [this] { playAnimation("StandToHover"); });

    bosskit::hold(*this, introSpinUp, tuning().introSpinUpTime, introRise,
                  [this] { bosskit::playSound(*this, "fan"); });

    introRise.update = [this](double) -> State* {
        const double t = stateTime;
        if (t > tuning().introRiseDelay) {
            const double p = std::clamp(t - tuning().introRiseDelay, 0.0, 1.0);
            x = static_cast<float>(spawnX + (centreX() - spawnX) * qel::ease::inOutQuad(p));
            y = static_cast<float>(spawnY + (centreY() + tuning().introRiseDepth - spawnY) *
                                                qel::ease::backOut(p));
        }
        if (t <= tuning().introRiseTime)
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
        fireTimer = tuning().firstSprayTime;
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
        const double theta = tuning().hoverTurnSpeed * t + hoverPhase;
        const double s =
            std::clamp((t - tuning().hoverSinkFrom) / tuning().hoverSinkTime, 0.0, 1.0);
        x = static_cast<float>(centreX() + tuning().hoverSwing * std::sin(theta));
        y = static_cast<float>(centreY() + tuning().hoverDepth + tuning().hoverSink * s * s);
        const double sn = std::sin(theta);
        const double cs = std::cos(theta);
        if (facing == Facing::Right && sn > 0.0 && cs < 0.4) {
            facing = Facing::Left;
            playAnimation("HoverToZoom");
            bosskit::playSound(*this, "fan");
        } else if (facing == Facing::Left && sn < 0.0 && cs > -0.4) {
            facing = Facing::Right;
            playAnimation("HoverToZoom");
            bosskit::playSound(*this, "fan");
        }
        fireTimer -= dt;
        if (fireTimer <= 0.0) {
            fireTimer = tuning().sprayInterval -
                        tuning().sprayIntervalCut * std::clamp((tuning().hitPoints - hitPoints) /
                                                                   tuning().sprayHitsToFastest,
                                                               0.0, 1.0);
            for (int k = 0; k < tuning().sprayShots; ++k) {
                const auto angle = static_cast<float>(-2.0 * Pi / 3.0 + k * Pi / 9.0);
                if (scene)
                    scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Large), x, y - 48.0f,
                                         tuning().ballGravity, tuning().sprayMaxFall, angle,
                                         tuning().spraySpeed);
                bosskit::nextRandom(randomSeed);
            }
        }
        return &hover;
    };

    blown.onEnter = [this] {
        jumpToFarSide();
        playAnimation("Blow");
    };
    blown.update = [this](double dt) -> State* {
        if (!stepJump(false, dt))
            return &blown;
        playAnimation("Kneel");
        return &kneeling;
    };

    bosskit::hold(*this, kneeling, tuning().kneelingTime, rising,
                  [this] { playAnimation("KneelToStand"); });

    bosskit::hold(*this, rising, tuning().risingTime, zoom, [this] {
        playAnimation("HoverToZoom");
        bosskit::playSound(*this, "fan");
    });

    zoom.update = [this](double) -> State* {
        const double s = std::clamp(stateTime / tuning().zoomEaseTime, 0.0, 1.0);
        const double d = tuning().zoomDistance * qel::ease::backIn(s);
        x = static_cast<float>(facing == Facing::Right ? arenaLeft + tuning().zoomStart + d
                                                       : arenaRight - tuning().zoomStart - d);
        return stateTime > tuning().zoomTime ? &beamRain : &zoom;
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
        for (int k = 0; k < tuning().rainBeams; ++k)
            addBeam(tuning().rainBeamStep * k, tuning().rainBeamLockTime,
                    tuning().rainBeamBlastTime, candidates[k] + 8.0f, arenaBottom);
    };
    beamRain.update = [this](double) -> State* {
        return stateTime > tuning().beamRainTime ? &descend : &beamRain;
    };

    descend.onEnter = [this] {
        facing = Facing::Left;
        playAnimation("HoverIdle");
        x = centreX();
        y = static_cast<float>(arenaTop + tuning().descendDepth);
    };
    descend.update = [this](double) -> State* {
        const double s = std::clamp(stateTime / tuning().descendEaseTime, 0.0, 1.0);
        y = static_cast<float>((arenaTop + tuning().descendDepth) +
                               s * (2.0 - s) * (centreY() - arenaTop));
        if (stateTime <= tuning().descendTime)
            return &descend;
        y = centreY() + tuning().introRiseDepth;
        playAnimation("HoverToZoom");
        return &hover;
    };

    fanBreak.onEnter = [this] {
        playAnimation("FanlessHurt");
        bosskit::playSound(*this, "explosion-small");
        const bool rightOfCentre = x > centreX();
        const float bx = x;
        const float by = y;
        jumpToFarSide();
        auto half = [this](const char* animation, float hx, float hy, float angle, float speed) {
            ParticleEmitter e = bosskit::emitter(*this, animation, ParticleEmitter::Circle);
            e.directionMode = ParticleEmitter::AsGiven;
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
            half("HoverBoss/Right/Fan", bx, by - 24.0f, -3.0f * PiF / 4.0f, tuning().fanHalfSpeed);
            half("HoverBoss/Left/Fan", bx - 8.0f, by - 24.0f, -3.0f * PiF / 4.0f,
                 tuning().fanHalfSpeedFar);
        } else {
            half("HoverBoss/Left/Fan", bx, by - 24.0f, -PiF / 4.0f, tuning().fanHalfSpeed);
            half("HoverBoss/Right/Fan", bx + 8.0f, by - 24.0f, -PiF / 4.0f,
                 tuning().fanHalfSpeedFar);
        }
    };
    fanBreak.update = [this](double dt) -> State* {
        if (stepJump(false, dt))
            playAnimation("FanlessCrouch");
        return stateTime > tuning().fanBreakTime ? &fanlessStand : &fanBreak;
    };
}

// --- Fanless phase ---------------------------------------------------------------------------

void HoverBoss::fireShot(State* which) {
    const bool left = facing == Facing::Left;
    const float dx = left ? -26.0f : 26.0f;
    if (which == &shotUp) {
        playAnimation("ShotUpFire");
        const auto angle = static_cast<float>(left ? Pi + Pi / 8.0 : -Pi / 8.0);
        for (const float speed : tuning().lowShotSpeeds)
            if (scene)
                scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Large), x + dx, y - 33.0f,
                                     tuning().ballGravity, tuning().lowShotMaxFall, angle, speed);

    } else if (which == &shotMid) {
        playAnimation("ShotMidFire");
        for (int k = -1; k <= 1; ++k) {
            const double base = left ? Pi : 0.0;
            const auto angle = static_cast<float>(base + k * Pi / 8.0);
            if (scene)
                scene->spawn<Bullet>(static_cast<std::uint8_t>(Bullet::Large), x + dx, y - 29.0f,
                                     angle, tuning().midShotSpeed);
        }
    } else {
        playAnimation("ShotDownFire");
        const bool fromLeft = centreX() > x;
        for (int k = 0; k < tuning().downShotBursts; ++k) {
            const float bx = fromLeft ? arenaLeft + 48.0f + 16.0f * static_cast<float>(k)
                                      : arenaRight - 64.0f - 16.0f * static_cast<float>(k);
            if (scene)
                scene->spawn<Burst>(bx, arenaBottom, tuning().downShotBurstStep * std::abs(k - 3));
        }
    }
    bosskit::playSound(*this, "gun-big1");
}

void HoverBoss::buildFanlessStates() {
    fanlessStand.onEnter = [this] { playAnimation("FanlessStand"); };
    bosskit::hold(*this, fanlessStand, tuning().fanlessStandTime, fanlessChoose,
                  [this] { attackCounter = 0; });

    fanlessChoose.update = [this](double) -> State* {
        if (stateTime <= tuning().fanlessChooseTime)
            return &fanlessChoose;
        attackCounter += 1;
        if (attackCounter == tuning().attacksPerWall) {
            const bool fromLeft = centreX() > heroX();
            for (int k = 0; k < tuning().wallBeams; ++k) {
                const float bx = fromLeft ? arenaLeft + 56.0f + 16.0f * static_cast<float>(k)
                                          : arenaRight - 56.0f - 16.0f * static_cast<float>(k);
                addBeam(tuning().wallBeamStep * k, tuning().wallBeamLockTime,
                        tuning().wallBeamBlastTime, bx, arenaBottom);
            }
            attackCounter = tuning().attacksAfterWall;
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
            if (stateTime <= tuning().shotReadyTime)
                return self;
            fireShot(self);
            return &shotRecover;
        };
    }

    shotRecover.update = [this](double) -> State* {
        if (stateTime <= tuning().shotRecoverTime)
            return &shotRecover;
        return sameHalf() ? &fanlessKneel : &fanlessChoose;
    };

    fanlessKneel.onEnter = [this] { playAnimation("FanlessKneel"); };
    bosskit::hold(*this, fanlessKneel, tuning().fanlessKneelTime, fanlessJump, [this] {
        const float tx =
            x <= centreX() ? arenaRight - tuning().sideGap : arenaLeft + tuning().sideGap;
        startJump(tx, arenaBottom, arenaBottom - tuning().sideJumpRise, tuning().sideJumpTime);
    });

    fanlessJump.onEnter = [this] { playAnimation("FanlessJumpUp"); };
    fanlessJump.update = [this](double dt) -> State* {
        return stepJump(true, dt) ? &fanlessLand : &fanlessJump;
    };

    fanlessLand.onEnter = [this] {
        facing = x > centreX() ? Facing::Left : Facing::Right;
        playAnimation("FanlessJumpLand");
        bosskit::playSound(*this, "land3");
    };
    bosskit::hold(*this, fanlessLand, tuning().fanlessLandTime, fanlessChoose,
                  [this] { attackCounter = 0; });
}

// --- Death -----------------------------------------------------------------------------------

void HoverBoss::buildDeathStates() {
    deathFall.onEnter = [this] {
        playAnimation("FanlessHurt");
        const float hx = heroX();
        const float c = centreX();
        float tx = c;
        if (hx > x && c > x)
            tx = arenaLeft + tuning().deathFallGap;
        else if (x > hx && x > c)
            tx = arenaRight - tuning().deathFallGap;
        startJump(tx, arenaBottom + tuning().deathFallDrop,
                  std::min(y, arenaBottom) - tuning().deathFallRise, tuning().deathFallTime);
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
    dying.update = [this](double) -> State* {
        return stateTime > tuning().dyingTime ? &dead : &dying;
    };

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
    zapLoop = bosskit::soundVoice(*this, "zap2");
    explosionLoop = bosskit::makeExplosionLoop(*this);
    facing = Facing::Left;
    smoke = bosskit::emitter(*this, "Particles/Smoke", ParticleEmitter::Line);
    smoke.offsetX = arenaLeft;
    smoke.offsetY = arenaBottom + 32.0f;
    smoke.endX = arenaRight;
    smoke.endY = arenaBottom + 32.0f;
    smoke.directionMode = ParticleEmitter::AsGiven;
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
    if (hitPoints > tuning().fanBreakAt) {
        hitPoints -= 1;
        if (currentState == &hover)
            setState(&blown);
        hurtReaction();
        return HurtResult::Hurt;
    }
    if (hitPoints == tuning().fanBreakAt) {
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
    if (bosskit::wound(*this, sprite, hitPoints))
        return HurtResult::Hurt;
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
        bosskit::playSound(*this, "lock-blip");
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
        if (stateTime > tuning().fadingTime && !pendingRemoval)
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
