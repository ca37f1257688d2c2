/*
 * Runs an enemy that holds a post and leaves it only to chase. init() fills in the states and
 * starts in sentry, which locks the arena and hands over to wait; the first hit in hurt() starts
 * the chase. From then on chase, kick, walkBack and guard pass control among themselves, with
 * homeX as the measure of how far it may stray, until hitPoints runs out and hurt() sets dead.
 */
#include "enemies/bouncer.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/stage.h"

#include <cmath>

Bouncer::Bouncer(const Tilemap::MapObject& object, const BouncerTuning& record)
    : Foe(object, "Bouncer", Foe::Sides::RightUnlessLeft), tuning_(record) {
    // A rectangle at x 100 and 300 wide gives a stretch from 100 to 400 with the post at 400.
    zoneLeft = static_cast<float>(object.x);
    zoneRight = static_cast<float>(object.x + object.width);
    homeX = zoneRight;
    spawnX = zoneRight;
    spawnY = static_cast<float>(object.y + object.height);
    x = spawnX;
    y = spawnY;
    // Its boxes never hurt the hero by touch, it runs whatever the distance and stays beaten.
    hittable = false;
    deactivateOffscreen = false;
    respawnsAtSpawn = false;
    hitPoints = tuning().maxHitPoints;
}

Bouncer::~Bouncer() = default;

void Bouncer::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 103);
    buildStates();
    setState(&sentry);
}

void Bouncer::update(double dt) {
    x += velocityX * static_cast<float>(dt);
    Actor::update(dt);
}

HurtResult Bouncer::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    if (hurtTimer > 0.0)
        return HurtResult::Ignored;
    // Only the first hit finds the points still full, so with 4 points the hit from 4 to 3 starts
    // the chase, the next two leave the current state running and the last one kills.
    if (hitPoints == tuning().maxHitPoints)
        setState(&chase);
    if (sprite)
        sprite->flashTimer = tuning().flashSeconds;
    --hitPoints;
    if (hitPoints > 0) {
        foekit::shield(*this, tuning().flashSeconds);
        return HurtResult::Hurt;
    }
    setState(&dead);
    return HurtResult::Killed;
}

void Bouncer::buildStates() {
    sentry.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (foekit::heroPosition(*this, hx, hy) && zoneLeft < hx && hx < zoneRight) {
            if (Stage* play = foekit::stage(*this))
                play->setArenaLock(true, false);
            return &wait;
        }
        return &sentry;
    };

    // There is no update here: the hero coming near does not wake it, the first hit does.
    wait.onEnter = [this] { playAnimation("Idle"); };

    guard.onEnter = [this] { playAnimation("Idle"); };
    guard.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (foekit::heroPosition(*this, hx, hy) && std::fabs(hx - x) < tuning().guardReach)
            return &chase;
        return &guard;
    };

    chase.onEnter = [this] {
        float hx = x, hy = y;
        foekit::heroPosition(*this, hx, hy);
        // Entering again after a kick or from guard picks the side anew and restores the full
        // speed that the kick braked away.
        velocityX = x > hx ? -tuning().runSpeed : tuning().runSpeed;
        playAnimation("Run");
    };
    chase.update = [this](double) -> State* {
        // Checked before the kick, so a bouncer too far out turns back even with the hero in
        // reach.
        if (std::fabs(x - homeX) > tuning().strayLimit)
            return &walkBack;
        float hx = 0.0f, hy = 0.0f;
        if (!foekit::heroPosition(*this, hx, hy))
            return &chase;
        // Turning changes the look only; the run keeps the direction it began with.
        if (x > hx && facing == Facing::Right) {
            facing = Facing::Left;
            playAnimation("Run");
        } else if (x < hx && facing == Facing::Left) {
            facing = Facing::Right;
            playAnimation("Run");
        }
        return std::fabs(hx - x) < tuning().kickReach ? &kick : &chase;
    };

    kick.onEnter = [this] { playAnimation("Kick"); };
    kick.update = [this](double dt) -> State* {
        velocityX -= tuning().kickBrake * velocityX * static_cast<float>(dt);
        // With the post at 400, a kick ending at 310 is 90 px away and sends it home; one ending
        // at 330 is 70 px away and resumes the chase.
        if (stateTime > tuning().kickTime)
            return std::fabs(x - homeX) > tuning().kickStrayLimit ? &walkBack : &chase;
        return &kick;
    };

    walkBack.onEnter = [this] {
        facing = Facing::Right;
        playAnimation("Run");
        velocityX = tuning().runSpeed;
    };

    walkBack.update = [this](double) -> State* {
        if (x > homeX) {
            x = homeX;
            // guard leaves velocityX as it finds it, so without this update() would carry the
            // bouncer on past its post.
            velocityX = 0.0f;
            facing = Facing::Left;
            return &guard;
        }
        return &walkBack;
    };

    dead.onEnter = [this] {
        // Releases the lock taken in sentry; the effects below do not depend on there being a
        // stage.
        if (Stage* play = foekit::stage(*this)) {
            play->setArenaLock(false, false);
            // Beaten for the rest of the visit: a respawn does not bring it back to lock again.
            play->keepBeaten(*this);
        }
        foekit::playBlip(*this);
        foekit::emitGroundFlash(*this, x, y);
        foekit::switchOff(*this);
    };
}

namespace {
const BouncerFactory bouncerFactory;
EntityFactoryRegistration bouncerRegistration("Bouncer", bouncerFactory);
} // namespace
