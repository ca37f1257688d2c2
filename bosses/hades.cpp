/*
 * Plays the boss fight as a state machine whose steps are lambdas set up in the constructor, with
 * the floor nozzles run beside it on every update. The fight goes from hover through lockArena
 * into a loop of glide, drift, volley and vanish, and hurt() breaks out of that loop into falling,
 * grounded and finished. The falling hit points are shared: hurt() lowers them and updateNozzles()
 * picks smoke, flames or nothing from them. Bullets and flames are separate entities that move
 * themselves, each with its own copy of the tuning. init() has to run before updates, as it makes
 * the sprite and enters the first state.
 */
#include "bosses/hades.h"

#include "bosses/boss_kit.h"
#include "engine/sound.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {
const HadesFactory hadesFactory;
// Objects in one source file are initialised in the order they are defined, so the factory has to
// stay above the registration that takes it.
EntityFactoryRegistration hadesRegistration("Hades", hadesFactory);

constexpr float Pi = std::numbers::pi_v<float>;
constexpr double TwoPi = 2.0 * std::numbers::pi;

// Whether a sprite's position lies outside the map's current camera area grown by margin. False
// without a map, so that nothing leaves play for want of one.
bool outsideCameraArea(const Entity& entity, const Sprite* sprite, float margin) {
    Stage* play = bosskit::stage(entity);
    const Tilemap* map = play ? play->map() : nullptr;
    if (!map || !sprite)
        return false;
    return sprite->x < map->cameraLeft - margin || sprite->x > map->cameraRight + margin ||
           sprite->y < map->cameraTop - margin || sprite->y > map->cameraBottom + margin;
}

// Moves a sprite along an angle by speed x dt.
void moveAlong(Sprite* sprite, float angle, float speed, double dt) {
    // A negative speed moves the sprite backwards along the same angle; the ring bullets rely on
    // this to creep back.
    sprite->x += static_cast<float>(static_cast<double>(std::cos(angle) * speed) * dt);
    sprite->y += static_cast<float>(static_cast<double>(std::sin(angle) * speed) * dt);
}

} // namespace

std::unique_ptr<Entity> HadesFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<Hades>(object);
}

// The hit points are read from record, not tuning(), because members are initialised in
// declaration order and tuning_ comes after hitPoints. The lambdas below capture this, so they are
// tied to this one object and read the tuning when they run.
Hades::Hades(const Tilemap::MapObject& object, const HadesTuning& record)
    : Actor(object), bosskit::Arena(object), hitPoints(record.maxHitPoints), tuning_(record) {
    // Named for the diagnosis of a lost fight, which names the move in play.
    for (const auto& [state, name] :
         {std::pair{&hover, "hover"}, std::pair{&lockArena, "lockArena"},
          std::pair{&glide, "glide"}, std::pair{&drift, "drift"}, std::pair{&volley, "volley"},
          std::pair{&vanish, "vanish"}, std::pair{&falling, "falling"},
          std::pair{&grounded, "grounded"}, std::pair{&finished, "finished"}})
        state->name = name;
    randomSeed = Seed;
    // Hits are ignored until lockArena is entered, so she can't be worn down before the fight
    // starts.
    hittable = false;
    deactivateOffscreen = false;
    respawnsAtSpawn = false;
    facing = Facing::Left;
    spawnX = (arenaLeft + arenaRight) / 2.0f;
    spawnY = arenaTop;

    hover.onEnter = [this] { playAnimation("Idle"); };
    hover.update = [this](double) -> State* {
        // Each update returns the state to be in next; returning its own state means staying, with
        // stateTime running on.
        if (heroInside(*this, arenaLeft + tuning().wakeGap))
            return &lockArena;
        return &hover;
    };

    lockArena.onEnter = [this] {
        // The prefix is needed: inside the class the plain name finds the State member, not the
        // helper.
        bosskit::lockArena(*this, true);
        hittable = true;
    };
    lockArena.update = [this](double) -> State* {
        return stateTime > tuning().lockArenaTime ? &glide : &lockArena;
    };

    // Clears the speed left over from the last drift, so each glide starts from rest.
    glide.onEnter = [this] { velocityX = velocityY = 0.0f; };
    glide.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        const float hx = heroX();
        // The distance to the hero sets a wanted speed, and the real speed eases toward it. With
        // the hero 100 px to the right and her at rest, the wanted speed is 200 px/s and a step of
        // 1/60 s adds 200 / 0.8 / 60, about 4.2 px/s.
        velocityX += ((hx - x) * tuning().glideStiffness - velocityX) / tuning().glideEaseTime * f;
        x += velocityX * f;
        // The direction is noted before keepInside(), which may reverse velocityX at a wall. The
        // test below asks whether this step's travel took her past the hero.
        const bool movingLeft = velocityX < 0.0f;
        const bool movingRight = velocityX > 0.0f;
        keepInside();
        if ((movingLeft && hx > x) || (movingRight && x > hx))
            return &drift;
        return &glide;
    };

    drift.update = [this](double dt) -> State* {
        const float hx = heroX();
        const Facing wanted = hx > x ? Facing::Right : Facing::Left;
        // facing stays fixed while she drifts, as it picks the animation folder; turning round is
        // shown by IdleReverse instead. Acting only on a change keeps the animation from being
        // started again on every step.
        if (look != wanted) {
            look = wanted;
            playAnimation(look == facing ? "Idle" : "IdleReverse");
        }
        const auto f = static_cast<float>(dt);
        // The clamped value is the share of speed kept in this step: at 1/60 s it is 55.2 / 60 =
        // 0.92. The upper limit of 1 means braking can't add speed.
        velocityX *= std::clamp(tuning().driftBrake * f, tuning().driftMinKeep, 1.0f);
        x += velocityX * f;
        keepInside();
        if (stateTime > tuning().driftTime) {
            // facing must be settled before playAnimation(), which builds the name from it. look
            // is set to match, so the next drift starts with the two in step.
            facing = x > hx ? Facing::Left : Facing::Right;
            look = facing;
            playAnimation("Attack");
            return &volley;
        }
        return &drift;
    };

    bosskit::hold(*this, volley, tuning().volleyTime, vanish, [this] {
        // y points down, so positive angles aim below her. The angle is taken from her own
        // position to a point 16 px above the hero's.
        const float aim = std::atan2((heroY() - 16.0f) - y, heroX() - x);
        bosskit::playSound(*this, "swoosh6");
        const float bx = facing == Facing::Left ? x - 14.0f : x + 14.0f;
        for (int i = 0; i < tuning().volleyShots; ++i) {
            // The step is a full circle divided by the number of shots: with 8 shots it is 45
            // degrees, so i = 2 turns a quarter circle. Dividing by 2.0 and not 2 keeps odd counts
            // even: 5 shots give 72 degrees, where integer division would give 90.
            const auto turn =
                static_cast<float>(i * std::numbers::pi / (tuning().volleyShots / 2.0));
            if (scene)
                scene->spawn<HadesBullet>(bx, y - 16.0f, aim + turn, tuning().volleySpeed,
                                          tuning());
        }
        playAnimation("FadeOut");
    });

    bosskit::hold(*this, vanish, tuning().vanishTime, glide, [this] {
        // She comes back on the side away from the hero.
        const float c = (arenaLeft + arenaRight) / 2.0f;
        const float hx = heroX();
        // A hero left of the centre brings her back 112 px right of it; one exactly on the centre
        // brings her back on the left.
        x = c > hx ? c + tuning().returnDistance : c - tuning().returnDistance;
        y = arenaTop;
        facing = x > hx ? Facing::Left : Facing::Right;
        look = facing;
        playAnimation("FadeIn");
    });

    falling.onEnter = [this] {
        // With no sideways speed she drops straight down. The hop of 30 px/s against a gravity of
        // 300 lifts her about 1.5 px over a tenth of a second first.
        velocityX = 0.0f;
        velocityY = tuning().fallHopSpeed;
        if (scene) {
            scene->removeAll<HadesFlame>();
            scene->removeAll<HadesBullet>();
        }
        ParticleEmitter column = bosskit::emitter(*this, "Particles/Explosions/Flash", 0);
        column.endY = -64.0f;
        column.count = 10;
        column.delayStep = 0.5f;
        column.options |= 1u | 4u | 16u;
        column.emit(x, y - 8.0f, 0.0f);
        playAnimation("Dying");
    };
    falling.update = [this](double dt) -> State* {
        x += velocityX * static_cast<float>(dt);
        // The landing is tested before the time limit, so a real landing keeps its bounce even on
        // the last step allowed.
        if (fallStep(dt, tuning().firstBounce))
            return &grounded;
        if (stateTime <= tuning().fallLongest)
            return &falling;
        // A fall the record never lets land ends on the floor line, so that the arena opens.
        velocityY = 0.0f;
        y = arenaBottom;
        return &grounded;
    };

    grounded.onEnter = [this] {
        playAnimation("Dead");
        if (sprite)
            sprite->depth = 38;
        bosskit::explode(*this, explosionLoop.get(), x, y);
    };
    // She ends between two bounces once groundedTime has passed, or a step later whatever her
    // bounce: one that lands on every step must not keep the arena shut.
    grounded.update = [this](double dt) -> State* {
        // The fall step has to run before the time check, or she would stop bouncing and hang
        // where she was.
        const bool landed = fallStep(dt, tuning().groundBounce);
        if (stateTime <= tuning().groundedTime)
            return &grounded;
        // The second test holds only on the first step past groundedTime. With 1.4 s and steps of
        // 1/60 s, a landing at 1.41 s waits once more, and the step after that ends it either way.
        return landed && stateTime - dt <= tuning().groundedTime ? &grounded : &finished;
    };

    finished.onEnter = [this] { bosskit::standDown(*this, explosionLoop.get()); };
}

// The header only forward-declares SoundInstance, and a unique_ptr needs the full type to delete
// it, so the destructor has to be defined here.
Hades::~Hades() {
    explosionLoop.reset();
}

void Hades::init() {
    sprite = bosskit::addSprite(*this, 20);
    facing = Facing::Left;
    explosionLoop = bosskit::makeExplosionLoop(*this);
    // Comes last because entering hover plays Idle, which playAnimation() drops while there is no
    // sprite.
    setState(&hover);
}

void Hades::update(double dt) {
    Actor::update(dt);
    updateNozzles(dt);
}

void Hades::updateNozzles(double dt) {
    const float leftX = arenaLeft + tuning().nozzleGap;
    const float rightX = arenaRight - tuning().nozzleGap;
    const float nozzleY = arenaBottom - tuning().nozzleHeight;
    // With the shipped record the nozzles are idle from 16 to 12 hit points, smoke from 11 to 9
    // and flame from 8 to 1. At 0 neither branch runs, so they stop as soon as she is beaten.
    if (hitPoints >= tuning().smokeHitsMin && hitPoints <= tuning().smokeHitsMax) {
        effectTimer += dt;
        if (effectTimer > 0.2) {
            ParticleEmitter puff = bosskit::emitter(*this, "Particles/Smoke", 0);
            puff.directionMode = ParticleEmitter::AsGiven;
            puff.direction = -Pi / 2.0f;
            puff.directionSpread = 0.0f;
            puff.speed = 80.0f;
            puff.speedSpread = 40.0f;
            puff.dragX = 0.96f;
            puff.dragY = 0.96f;
            puff.count = 5;
            puff.particleDepth = 30;
            puff.options |= 4u | 16u;
            puff.emit(leftX, nozzleY, 0.0f);
            puff.emit(rightX, nozzleY, 0.0f);
            effectTimer = 0.0;
        }
        // Held at straight down while smoking, so the first flames leave toward the floor. From
        // there the left jet turns left and the right jet turns right.
        flameAngle = std::numbers::pi / 2.0;
    } else if (hitPoints >= 1 && hitPoints <= tuning().flameHitsMax) {
        flameAngle += tuning().flameSweepSpeed * dt;
        if (flameAngle > TwoPi)
            flameAngle -= TwoPi;
        effectTimer += dt;
        if (effectTimer > tuning().flameInterval) {
            if (scene) {
                const auto angle = static_cast<float>(flameAngle);
                float spin = static_cast<float>(bosskit::nextUnit(randomSeed));
                scene->spawn<HadesFlame>(leftX, nozzleY, angle, tuning().flameSpeed, spin,
                                         tuning());
                spin = static_cast<float>(bosskit::nextUnit(randomSeed));
                // Pi - angle flips the sideways part and keeps the vertical one: a left jet at 135
                // degrees, down and left, pairs with 45, down and right.
                scene->spawn<HadesFlame>(rightX, nozzleY, Pi - angle, tuning().flameSpeed, spin,
                                         tuning());
            }
            // Starting again from zero drops any excess time, so at most one pair leaves per step,
            // however long the step.
            effectTimer = 0.0;
        }
    }
}

HurtResult Hades::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    // The hit point test also keeps later hits from starting the fall again once she is beaten.
    if (!hittable || hitPoints < 1 || hurtTimer > 0.0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    if (bosskit::wound(*this, sprite, hitPoints))
        return HurtResult::Hurt;
    // Set directly, so the fall cuts short whichever state she was in.
    setState(&falling);
    return HurtResult::Killed;
}

void Hades::playAnimation(const std::string& name) {
    if (sprite)
        sprite->play((facing == Facing::Left ? "Hades/Left/" : "Hades/Right/") + name, 0.0);
}

float Hades::heroX() const {
    // Her own position is the starting value, so it is also the answer if heroPosition() writes
    // nothing.
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hx;
}

float Hades::heroY() const {
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hy;
}

void Hades::keepInside() {
    // A wall acts only on movement toward it, so a speed already turned isn't turned back. Hitting
    // the left wall at -100 px/s leaves her at 80 px/s, 16 px inside it.
    if (velocityX < 0.0f && x - tuning().halfWidth < arenaLeft) {
        velocityX *= -tuning().wallBounce;
        x = arenaLeft + tuning().halfWidth;
    } else if (velocityX > 0.0f && x + tuning().halfWidth > arenaRight) {
        velocityX *= -tuning().wallBounce;
        x = arenaRight - tuning().halfWidth;
    }
}

bool Hades::fallStep(double dt, float bounce) {
    const auto f = static_cast<float>(dt);
    const float g = tuning().fallGravity * f;
    // Half of the step's gravity goes into the move, which is exact for a steady pull. The first
    // step of 1/60 s after the hop moves her (-30 + 2.5) / 60, about 0.46 px up, and leaves her at
    // -25 px/s.
    y += (velocityY + g * 0.5f) * f;
    velocityY = std::clamp(velocityY + g, -tuning().maxFallSpeed, tuning().maxFallSpeed);
    if (!bosskit::solidAt(*this, x, y))
        return false;
    velocityY *= bounce;
    const float tile = bosskit::tileHeight(*this);
    // Rounds up the screen to the top of the tile she sank into: with 16 px tiles, 203 becomes
    // 192.
    y = std::floor(y / tile) * tile;
    return true;
}

// --- Projectiles ---------------------------------------------------------------------------------

HadesBullet::HadesBullet(float x, float y, float angle, float speed, const HadesTuning& record)
    : x(x), y(y), angle(angle), speed(speed), tuning_(record) {}

HadesBullet::~HadesBullet() = default;

void HadesBullet::init() {
    if (!scene)
        return;
    sprite =
        scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(nullptr), "Bullets/Large", 4);
    sprite->x = x;
    sprite->y = y;
}

void HadesBullet::update(double dt) {
    if (!sprite)
        return;
    // Moves at the speed from before this step's braking. The angle never changes: the speed
    // turning negative is what brings the bullet back, after about 67 px outward from a 200 px/s
    // start.
    moveAlong(sprite, angle, speed, dt);
    // Slows to a stop in two thirds of a second, then creeps back.
    speed = std::clamp(static_cast<float>(speed - tuning().bulletBrake * dt),
                       -tuning().bulletBackSpeed, tuning().bulletTopSpeed);
    if (outsideCameraArea(*this, sprite, 32.0f))
        bosskit::remove(*this);
}

HadesFlame::HadesFlame(float x, float y, float angle, float speed, float spin,
                       const HadesTuning& record)
    : x(x), y(y), angle(angle), speed(speed), spin(spin), tuning_(record) {}

HadesFlame::~HadesFlame() = default;

void HadesFlame::init() {
    if (!scene)
        return;
    sprite = scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(nullptr),
                              "Particles/Explosions/Expand", 4);
    // From here on the sprite carries the position; x and y keep the starting point.
    sprite->x = x;
    sprite->y = y;
    sprite->rotation = spin;
}

void HadesFlame::update(double dt) {
    if (!sprite)
        return;
    moveAlong(sprite, angle, speed, dt);
    // At 60 steps a second the factor is 0.95, so 220 px/s becomes 209 after one step and a puff
    // gets no further than about 73 px.
    speed *= tuning().flameDrag * std::clamp(static_cast<float>(60.0 * dt), 0.0f, 1.0f);
    if (outsideCameraArea(*this, sprite, 16.0f) || bosskit::animationGone(sprite))
        bosskit::remove(*this);
}
