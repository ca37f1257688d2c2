/*
 * Runs a boss that stands at the right edge of its arena, and the bouncing balls it shoots. It
 * rests in idle until the hero is inside the arena; decide then picks a pound when he is close, or
 * a volley through ready, fire and close, and both paths lead back to decide. The counters
 * poundsLeft and shotsLeft carry progress between those states. When bosskit::wound returns false
 * in hurt(), the bot goes to dying and then to dead, where it stays.
 */
#include "bosses/refinery_bot.h"

#include "bosses/boss_kit.h"
#include "engine/sound.h"
#include "game/view.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/stage.h"
#include "world/tile_types.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {
const RefineryBotFactory refineryBotFactory;
// Defined after the factory because objects in one source file are initialised in order, so the
// factory exists when it is registered.
EntityFactoryRegistration refineryBotRegistration("RefineryBot", refineryBotFactory);

constexpr float Pi = std::numbers::pi_v<float>;

} // namespace

std::unique_ptr<Entity> RefineryBotFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<RefineryBot>(object);
}

// The state callbacks capture this, so the bot must stay at one address for as long as they can
// run.
RefineryBot::RefineryBot(const Tilemap::MapObject& object, const RefineryBotTuning& record)
    : Actor(object), bosskit::Arena(object), hitPoints(record.maxHitPoints),
      shotsLeft(record.volleyShots), poundsLeft(record.pounds), tuning_(record) {
    respawnsAtSpawn = false;
    randomSeed = Seed;
    spawnX = x = arenaRight;
    spawnY = y = arenaBottom - tuning().floorGap;

    // The moves by name, for the diagnosis of a lost fight.
    for (const auto& [state, name] : {std::pair<State*, const char*>{&decide, "decide"},
                                      std::pair<State*, const char*>{&pound, "pound"},
                                      std::pair<State*, const char*>{&ready, "ready"},
                                      std::pair<State*, const char*>{&fire, "fire"},
                                      std::pair<State*, const char*>{&close, "close"}})
        state->name = name;

    idle.onEnter = [this] { playAnimation("Idle"); };
    idle.update = [this](double) -> State* {
        if (heroInside(*this, arenaLeft)) {
            // Until this is set, hurt() ignores blows.
            hittable = true;
            return &decide;
        }
        return &idle;
    };

    decide.update = [this](double) -> State* {
        if (stateTime <= tuning().decideTime)
            return &decide;
        // The far default fails the reach test, so if hx is left unset the bot chooses the volley.
        float hx = 1.0e9f, hy = 0.0f;
        bosskit::heroPosition(*this, hx, hy);
        if (std::fabs(hx - x) < tuning().poundReach) {
            // The count is tested as it was before the decrement. With pounds at 2, a hero who
            // stays close gets two pounds, and the third decision falls through to the volley,
            // which refills the count. A hero out of reach also leads to the refill.
            const std::int32_t before = poundsLeft;
            poundsLeft -= 1;
            if (before >= 1) {
                playAnimation("Pound");
                return &pound;
            }
        }
        poundsLeft = tuning().pounds;
        playAnimation("Ready");
        return &ready;
    };

    pound.update = [this](double) -> State* {
        return stateTime > tuning().poundTime ? &decide : &pound;
    };

    bosskit::hold(*this, ready, tuning().readyTime, fire,
                  [this] { shotsLeft = tuning().volleyShots; });

    fire.update = [this](double) -> State* {
        if (stateTime <= tuning().fireTime)
            return &fire;
        // With volleyShots at 3, the values 3, 2 and 1 each shoot and 0 closes. Since shoot()
        // restarts stateTime, a full fireTime passes before each shot and once more between the
        // last shot and the close.
        const std::int32_t before = shotsLeft;
        shotsLeft -= 1;
        if (before >= 1) {
            shoot();
            return &fire;
        }
        playAnimation("Close");
        return &close;
    };

    close.update = [this](double) -> State* {
        return stateTime > tuning().closeTime ? &decide : &close;
    };

    dying.onEnter = [this] {
        if (scene)
            scene->removeAll<TechBall>();
        playAnimation("Dying");
        bosskit::explode(*this, explosionLoop.get(), x + 24.0f, y - 32.0f);
    };
    dying.update = [this](double) -> State* {
        const double t = stateTime;
        // The two cosines add up to an offset of at most 3 px either way, so the sprite shakes
        // while the bot's own x stays put.
        if (sprite)
            sprite->x = static_cast<float>(2.0 * std::cos(37.0 * t) + std::cos(53.0 * t));
        return t > tuning().dyingTime ? &dead : &dying;
    };

    dead.onEnter = [this] { bosskit::standDown(*this, explosionLoop.get()); };
    dead.update = [this](double) -> State* { return &dead; };
}

RefineryBot::~RefineryBot() {
    explosionLoop.reset();
}

void RefineryBot::init() {
    sprite = bosskit::addSprite(*this, 102);
    facing = Facing::Left;
    explosionLoop = bosskit::makeExplosionLoop(*this);
    // The sprite is added before this because idle's entry plays an animation, which
    // playAnimation() skips when there is no sprite.
    changeState(&idle);
    bosskit::deactivate(*this);
}

void RefineryBot::deactivate() {
    // A dying or dead bot keeps its state, so the death is not undone. A living one drops its
    // attack and its balls and waits in idle again, but this branch leaves hitPoints and
    // poundsLeft as they were.
    if (!killed && hitPoints > 0) {
        hittable = false;
        playAnimation("Idle");
        changeState(&idle);
        if (scene)
            scene->removeAll<TechBall>();
    }
    bosskit::deactivate(*this);
}

HurtResult RefineryBot::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    // The hit point test keeps blows during the death from starting it again.
    if (!hittable || hitPoints < 1 || hurtTimer > 0.0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    if (bosskit::wound(*this, sprite, hitPoints))
        return HurtResult::Hurt;
    changeState(&dying);
    bosskit::shield(*this, tuning().deathShieldTime);
    return HurtResult::Killed;
}

void RefineryBot::playAnimation(const std::string& name) {
    if (sprite)
        sprite->play("FactoryBot/" + name, 0.0);
}

void RefineryBot::shoot() {
    // Drawn into locals because C++ does not fix the order in which arguments are evaluated; this
    // way the same seed gives the same shots.
    const double u1 = bosskit::nextUnit(randomSeed);
    const double u2 = bosskit::nextUnit(randomSeed);
    playAnimation("Fire");
    bosskit::playSound(*this, "gun-big1");
    const float bx = x + 8.0f;
    const float by = y - 48.0f;
    if (scene)
        scene->spawn<TechBall>(bx, by, tuning().shotLife,
                               static_cast<float>(tuning().shotSpreadX * u1 - tuning().shotSpeedX),
                               static_cast<float>(tuning().shotSpreadY * u2 - tuning().shotSpeedY),
                               tuning().shotGravity, tuning());

    ParticleEmitter smoke = bosskit::emitter(*this, "Particles/Smoke", ParticleEmitter::Circle);
    smoke.count = 12;
    smoke.directionMode = ParticleEmitter::TurnedByAngle;
    smoke.direction = 0.0f;
    smoke.directionSpread = Pi / 4.0f;
    smoke.speed = 50.0f;
    smoke.speedSpread = 30.0f;
    smoke.dragX = 0.95f;
    smoke.dragY = 1.0f;
    smoke.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    smoke.emit(bx, by, -Pi);
    // Firing does not leave the fire state, so its clock is restarted by hand; otherwise the next
    // shot would follow on the next step.
    stateTime = 0.0;
}

// --- TechBall ------------------------------------------------------------------------------------

TechBall::TechBall(float px, float py, double life, float vx, float vy, float g,
                   const RefineryBotTuning& record)
    : Actor(px, py), lifetime(life), velocityX(vx), velocityY(vy), gravity(g), tuning_(record) {}

TechBall::~TechBall() = default;

void TechBall::init() {
    if (scene)
        sprite = scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this),
                                  "FactoryBot/Ball", 35);
}

void TechBall::update(double dt) {
    Actor::update(dt);
    // The base update may already have marked the ball for removal, and then it must not move or
    // burst.
    if (pendingRemoval)
        return;
    const auto f = static_cast<float>(dt);
    x += velocityX * f;
    // The half step of gravity makes the fall exact for constant acceleration: from rest, with
    // gravity 400 and a step of 0.1 s, y grows by 2 px. The velocity is updated afterwards, since
    // this line needs its old value.
    y += (velocityY + gravity * f * 0.5f) * f;
    velocityY = std::clamp(velocityY + gravity * f, -tuning().ballTopRise, tuning().ballTopFall);

    Stage* play = bosskit::stage(*this);
    const Tilemap* map = play ? play->map() : nullptr;
    const float tw = map && map->tilewidth > 0 ? static_cast<float>(map->tilewidth) : 16.0f;
    const float th = bosskit::tileHeight(*this);
    auto solid = [this](float px, float py) { return bosskit::solidAt(*this, px, py); };

    // Two probes 4 px either side of the centre find the floor, and y snaps to the top of the
    // tile: 37 becomes 32 with 16 px tiles. This comes before the wall probes, which then look
    // above the floor tile instead of into it.
    if (solid(x - 4.0f, y) || solid(x + 4.0f, y)) {
        velocityY = tuning().ballBounce * velocityY;
        y = std::floor(y / th) * th;
    }
    // Only the side the ball is heading for is probed, so a ball just turned round is not flipped
    // back by the same wall. The snap leaves its edge on the tile border: going right with 16 px
    // tiles, x of 43 becomes 42, as 42 + 6 is 48.
    if (velocityX > 0.0f) {
        if (solid(x + 6.0f, y - 10.0f) || solid(x + 6.0f, y - 1.0f)) {
            velocityX = -velocityX;
            x = std::floor((x + 6.0f) / tw) * tw - 6.0f;
        }
    } else if (velocityX < 0.0f) {
        if (solid(x - 6.0f, y - 10.0f) || solid(x - 6.0f, y - 1.0f)) {
            velocityX = -velocityX;
            x = std::ceil((x - 6.0f) / tw) * tw + 6.0f;
        }
    }
    if (play && play->getCollisionTile(x, y) == tiles::Harmful) {
        hurt(sprite, qel::Atlas::Hitbox{}, 0, x, y);
        return;
    }
    if (stateTime > lifetime) {
        pop(y - 4.0f);
        return;
    }
    if (play) {
        const float cx = play->viewCentre().x;
        const float cy = play->viewCentre().y;
        constexpr float halfWidth = kViewHalfWidth + 64.0f; // the view grown by 64 px a side
        constexpr float halfHeight = kViewHalfHeight + 64.0f;
        // A ball out of this range is removed directly, without the sound and burst of pop().
        if (x < cx - halfWidth || x > cx + halfWidth || y < cy - halfHeight || y > cy + halfHeight)
            bosskit::remove(*this);
    }
}

HurtResult TechBall::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    pop(y - 5.0f);
    return HurtResult::Killed;
}

void TechBall::pop(float burstY) {
    // Keeps a ball already on its way out from bursting twice, as hurt() and the lifetime check
    // both end here.
    if (pendingRemoval)
        return;
    bosskit::playBlip(*this);
    if (Stage* play = bosskit::stage(*this))
        play->emitExplosion(x, burstY);
    bosskit::remove(*this);
}
