// The hero's fixed step (bullets, body box, blink, contacts, hits dealt, muzzle smoke, timers,
// integration, state machine), taking a hit, and the gun.
#include "hero/player.h"
#include "hero/player_tuning.h"

#include "engine/audio.h"
#include "engine/geometry.h"
#include "engine/sound.h"
#include "game/run_rules.h"
#include "game/run_state.h"
#include "game/settings.h"
#include "game/view.h"
#include "world/actor_kit.h"
#include "world/component.h"
#include "world/pickup.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Accepts null, and leaves a sound in any other state than Playing alone.
void stopIfPlaying(SoundInstance* instance) {
    if (instance && instance->state == SoundInstance::Playing)
        instance->stop();
}

// A box's name against a literal, terminator included: a fixed-size compare the compiler does
// inline, where the boxes of every sprite around the hero are looked at each step.
template <std::size_t N>
bool named(const qel::Atlas::Hitbox& box, const char (&name)[N]) {
    // Keeps memcmp() from reading past the name array. As the terminator is compared too, "Hurt"
    // checks five bytes and does not match a longer name that merely begins with it.
    static_assert(N <= sizeof(box.name));
    return std::memcmp(box.name, name, N) == 0;
}

// Shared by bullets and strikes. All three names lead to the foe's hurt(), whose result tells
// whether the blow landed, was blocked or was ignored.
bool isStrikeTarget(const qel::Atlas::Hitbox& box) {
    return named(box, "EnemyHit") || named(box, "EnemyImmune") || named(box, "EnemyBlock");
}

// Strict overlap of two rectangles given as left, top, right, bottom.
bool overlaps(const float a[4], const float b[4]) {
    // Shared edges do not count: a box spanning 0 to 16 and one spanning 16 to 32 fail the 16 < 16
    // test.
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// A box's values as a world rectangle at the sprite's world position.
void worldRect(const Sprite& sprite, const qel::Atlas::Hitbox& box, float out[4]) {
    // The box values are offsets from the sprite, so only its position is added; no scale or flip
    // is applied here.
    const float wx = sprite.getWorldX();
    const float wy = sprite.getWorldY();
    out[0] = wx + static_cast<float>(box.values[0]);
    out[1] = wy + static_cast<float>(box.values[1]);
    out[2] = wx + static_cast<float>(box.values[2]);
    out[3] = wy + static_cast<float>(box.values[3]);
}

// Returns early when nothing changes, so the scene's sprite cache is marked dirty only by a real
// switch.
void setEnabled(Sprite* sprite, EntityScene* scene, bool enabled) {
    if (!sprite || sprite->enabled == enabled)
        return;
    sprite->enabled = enabled;
    if (scene)
        scene->markCacheDirty(Sprite::TypeId);
}

// Never shortens a running shield: with 1.5 seconds left, a request for 0.5 changes nothing.
// Duration and timer are set together, so a fresh shield starts full.
void raiseInvulnerability(Actor& actor, double seconds) {
    if (actor.hurtTimer <= seconds) {
        actor.hurtDuration = seconds;
        actor.hurtTimer = seconds;
    }
}

} // namespace

// The order matters: bullets move before their hits are tested, contacts are taken before the
// hero's own attack box is read, and the base class step comes last, on the position already
// integrated and held below the ceiling.
void Player::update(double dt) {
    moveBullets(dt);

    // hitRect is cached between frames, so it is read again only when the animation has moved on.
    if (sprite && sprite->frameAdvanced)
        refreshHitRect();

    applyBlink();

    // Read once before the contacts, so a hit that sends him to Dying in this step still lets
    // integrate() run below; the next step holds him still.
    const bool outOfPlay = inState(Dying) || inState(Respawning);
    // Four zeros stand for "no body", which is also what refreshHitRect() leaves when there is no
    // sprite.
    const bool hasBody =
        hitRect[0] != 0.0f || hitRect[1] != 0.0f || hitRect[2] != 0.0f || hitRect[3] != 0.0f;
    if (!outOfPlay && hasBody)
        takeContacts();

    // With no live bullets the whole scan of the scene's sprites is saved.
    if (liveBullets > 0)
        landBulletHits();

    // Runs even when the hero is out of play; what happens then depends only on the boxes of the
    // frame shown.
    useOwnBoxes();

    // Both timers stop at zero and never go negative, so fireGun() can simply test for a value
    // above zero.
    gunCooldown = std::max(0.0, gunCooldown - dt);
    coyoteTimer = std::max(0.0, coyoteTimer - dt);

    if (!outOfPlay)
        integrate(dt);

    // y grows downward, so this stops him from rising above the height in ceilingY, where
    // probeCeiling() stores its snap. It must follow integrate(), which may have carried him up
    // again.
    if (ceilingY > y)
        y = ceilingY;

    Actor::update(dt);
}

// The half-gravity term makes the fall exact for constant gravity: from rest, with gravity 100 and
// a step of 0.1, y grows by 0.5 and velocityY becomes 10.
void Player::integrate(double dt) {
    const float d = static_cast<float>(dt);
    const Stage* play = stage();
    // The drift moves the hero but is never stored in velocityX, so it cannot build up from step
    // to step. Without a stage it is zero.
    const float drift = play ? play->worldDrift() : 0.0f;
    x += (velocityX + drift) * d;
    y += (velocityY + gravity * d * 0.5f) * d;
    velocityY += gravity * d;
    // Limits rising and falling alike. The move above used the speed from before this step's gain,
    // so the limit takes effect on the next move.
    velocityY = std::clamp(velocityY, -tuning().maxVerticalSpeed, tuning().maxVerticalSpeed);
}

// Fills hitRect with offsets from the hero's position; takeContact() adds x and y to them. Zeroing
// it without a sprite makes update() skip the contacts.
void Player::refreshHitRect() {
    if (sprite) {
        sprite->getHitbox("PlayerHit", hitRect);
        return;
    }
    for (float& v : hitRect)
        v = 0.0f;
}

void Player::applyBlink() {
    if (!sprite)
        return;
    // The sign of the cosine switches between opaque white and fully transparent. At a blinkRate
    // of 10 he shows for the first 0.05 seconds of stateTime, then hides and shows for 0.1 seconds
    // each.
    if (hurtTimer > 0.0)
        sprite->color = std::cos(stateTime * std::numbers::pi * tuning().hurt.blinkRate) > 0.0
                            ? 0xFFFFFFFFu
                            : 0x00000000u;
    else
        sprite->color = 0xFFFFFFFFu;
}

// --- Bullets ------------------------------------------------------------------------------------

void Player::moveBullets(double dt) {
    Stage* play = stage();
    const float d = static_cast<float>(dt);
    // Goes from the last slot down because retireBullet() swaps the last live bullet into the
    // freed slot. With three live, retiring slot 1 brings in the bullet from slot 2, which has
    // already moved; counting upward would skip it.
    for (int slot = liveBullets - 1; slot >= 0; --slot) {
        PlayerBullet& bullet = bullets[static_cast<std::size_t>(slot)];
        // fireGun() counts a bullet even when its slot has no sprite, so such a slot is given back
        // here.
        if (!bullet.sprite) {
            retireBullet(slot);
            continue;
        }
        bullet.sprite->x += bullet.velocityX * d;
        bullet.sprite->y += bullet.velocityY * d;
        // Without a stage there is neither a wall nor a view to test against, and the bullet just
        // flies on.
        if (!play)
            continue;
        const float bx = bullet.sprite->x;
        const float by = bullet.sprite->y;
        const bool inWall = isSolid(play->getCollisionTile(bx, by));
        const float camX = play->viewCentre().x;
        const float camY = play->viewCentre().y;
        // A bullet exactly on the view's edge stays live; it is retired only once past it.
        const bool offView = bx < camX - kViewHalfWidth || bx > camX + kViewHalfWidth ||
                             by < camY - kViewHalfHeight || by > camY + kViewHalfHeight;
        if (inWall || offView)
            retireBullet(slot);
    }
}

// Live bullets fill slots 0 to liveBullets - 1, so liveBullets is also the index of the next free
// slot. A slot outside that range is ignored.
void Player::retireBullet(int slot) {
    if (slot < 0 || slot >= liveBullets)
        return;
    PlayerBullet& bullet = bullets[static_cast<std::size_t>(slot)];
    // Must come before the swap, after which this reference names a different bullet. Swapping
    // instead of overwriting keeps the sprite pointer in the array for a later shot.
    setEnabled(bullet.sprite, scene, false);
    // Keep the live slots packed at the front.
    std::swap(bullet, bullets[static_cast<std::size_t>(liveBullets - 1)]);
    --liveBullets;
}

void Player::landBulletHits() {
    if (!scene)
        return;
    // takeContacts() and strikeWith() refill this same member, so none of the three may be called
    // from inside another's loop.
    contactScratch_ = scene->getActiveComponents<Sprite>();
    for (Component* component : contactScratch_) {
        if (liveBullets <= 0)
            break;
        auto* other = static_cast<Sprite*>(component);
        // Sprites whose owner is not an Actor, or that have no owner, give null here and cannot be
        // shot.
        auto* actor = dynamic_cast<Actor*>(other->owner);
        if (!actor)
            continue;
        other->refreshAnimation();
        const qel::Atlas::Frame* frame = other->currentFrame();
        if (!frame)
            continue;
        bool hit = false;
        for (const qel::Atlas::Hitbox& box : frame->hitboxes) {
            if (!isStrikeTarget(box))
                continue;
            float target[4];
            worldRect(*other, box, target);
            // Running downward is not needed for the swap here, since the loop is left as soon as
            // a bullet is retired.
            for (int slot = liveBullets - 1; slot >= 0; --slot) {
                const PlayerBullet& bullet = bullets[static_cast<std::size_t>(slot)];
                if (!bullet.sprite)
                    continue;
                const float bx = bullet.sprite->x;
                const float by = bullet.sprite->y;
                // A bullet counts as a square of 4 by 4 around its position: at (100, 50) it
                // covers 98 to 102 and 48 to 52.
                const float square[4] = {bx - 2.0f, by - 2.0f, bx + 2.0f, by + 2.0f};
                if (!overlaps(square, target))
                    continue;
                // Bullets pass 4 as the kind and their velocity in the last two arguments, where
                // strikeWith() passes 2 or 3 and the point of impact. An actor that respawns is
                // not flagged as killed.
                if (actor->hurt(other, box, 4, bullet.velocityX, bullet.velocityY) ==
                        HurtResult::Killed &&
                    !actor->respawnsWhenKilled)
                    actor->killed = true;
                // Spent whatever the foe made of it.
                retireBullet(slot);
                // Also ends the loop over boxes, so a sprite with several targets takes one bullet
                // per step; a second bullet has to wait for the next step.
                hit = true;
                break;
            }
            if (hit)
                break;
        }
    }
}

// --- Contacts taken -----------------------------------------------------------------------------

namespace {

// Only these boxes of other sprites act on the hero's body; the rest (the targets of his own
// strikes, muzzle points...) are passed over before any world position is worked out.
bool actsOnHero(const qel::Atlas::Hitbox& box) {
    // A segment acts only as EnemyHurt; points and circles never act on the hero, whatever their
    // name.
    if (box.type == qel::Atlas::Hitbox::Segment)
        return named(box, "EnemyHurt");
    return box.type == qel::Atlas::Hitbox::Rectangle &&
           (named(box, "EnemyHurt") || named(box, "EnemyStun") || named(box, "EnemyKnockback") ||
            named(box, "Pickup"));
}

} // namespace

void Player::takeContacts() {
    if (!scene)
        return;
    contactScratch_ = scene->getActiveComponents<Sprite>();
    for (Component* component : contactScratch_) {
        auto* other = static_cast<Sprite*>(component);
        // The hero's own figure and bullets carry no box that acts on him.
        if (!other->visible || other->owner == this)
            continue;
        other->refreshAnimation();
        const qel::Atlas::Frame* frame = other->currentFrame();
        if (!frame)
            continue;
        // Most sprites about (scenery, props, the foes' strike targets) show no box that acts on
        // him: they are passed over before the costlier look at their owner.
        const auto acting =
            std::find_if(frame->hitboxes.begin(), frame->hitboxes.end(), actsOnHero);
        if (acting == frame->hitboxes.end())
            continue;
        // A foe that is itself still in its hurt time, or not hittable, cannot touch him. Owners
        // that are not actors skip this test.
        if (auto* actor = dynamic_cast<Actor*>(other->owner)) {
            if (actor->hurtTimer > 0.0 || !actor->hittable)
                continue;
        }
        // Starts at the first acting box, as the earlier ones have already failed the test. A true
        // result ends the scan, so at most one blow is taken per step, while pickups return false
        // and let it go on.
        for (auto box = acting; box != frame->hitboxes.end(); ++box) {
            if (actsOnHero(*box) && takeContact(*other, *box))
                return;
        }
    }
}

// Returns true only when the contact changed the hero's state, which tells takeContacts() to stop.
bool Player::takeContact(Sprite& other, const qel::Atlas::Hitbox& box) {
    const float body[4] = {x + hitRect[0], y + hitRect[1], x + hitRect[2], y + hitRect[3]};

    if (box.type == qel::Atlas::Hitbox::Segment) {
        // Parenting the two ends to the sprite lets getWorldX() and getWorldY() carry them into
        // world space. They must be read before the parents are cleared below.
        segmentStart.parent = &other;
        segmentStart.x = static_cast<float>(box.values[0]);
        segmentStart.y = static_cast<float>(box.values[1]);
        segmentEnd.parent = &other;
        segmentEnd.x = static_cast<float>(box.values[2]);
        segmentEnd.y = static_cast<float>(box.values[3]);
        const glm::vec2 a{segmentStart.getWorldX(), segmentStart.getWorldY()};
        const glm::vec2 b{segmentEnd.getWorldX(), segmentEnd.getWorldY()};
        // The scratch transforms must not keep pointing at a sprite that may go away.
        segmentStart.parent = nullptr;
        segmentEnd.parent = nullptr;
        if (!segmentIntersectsRect(a, b, {body[0], body[1]}, {body[2], body[3]}))
            return false;
        return named(box, "EnemyHurt") && takeEnemyHurt(other, box);
    }
    if (box.type != qel::Atlas::Hitbox::Rectangle)
        return false;

    float rect[4];
    worldRect(other, box, rect);
    if (!overlaps(rect, body))
        return false;

    if (named(box, "EnemyStun")) {
        // Only a running stun blocks another one. hurtTimer is not looked at, so a stun gets
        // through the shield, and it never calls hurtPlayer().
        if (inState(JuggleStun))
            return false;
        stopIfPlaying(attackSound.get());
        actorkit::playSound(*this, "hurt1");
        velocityY = -tuning().stun.hopSpeed;
        velocityX = 0.0f;
        raiseInvulnerability(*this, tuning().stun.shield);
        forceState(JuggleStun);
        return true;
    }
    if (named(box, "EnemyKnockback")) {
        // A stunned hero can be knocked back in spite of the shield the stun has just raised.
        // Otherwise the shield must have run out and he must not be in KnockbackStun already.
        if (!(inState(JuggleStun) || (hurtTimer <= 0.0 && !inState(KnockbackStun))))
            return false;
        stopIfPlaying(attackSound.get());
        Stage* play = stage();
        // A true result from hurtPlayer() means Dying, and no push or shield is applied.
        if (play && play->hurtPlayer()) {
            forceState(Dying);
            return true;
        }
        actorkit::playSound(*this, "land2");
        if (play) {
            play->hitStop(tuning().knockback.hitStop, 0.0);
        }
        // Pushes him away from the foe; when both have the same x he goes left.
        velocityX =
            x > other.getWorldX() ? tuning().knockback.pushSpeed : -tuning().knockback.pushSpeed;
        velocityY = -tuning().knockback.speed;
        // Has to follow the new velocityX, whose direction decides which side is probed. If a wall
        // is there, the push is cancelled at once.
        probeWalls();
        raiseInvulnerability(*this, tuning().hurt.shield);
        forceState(KnockbackStun);
        return true;
    }
    if (named(box, "EnemyHurt"))
        return takeEnemyHurt(other, box);
    if (named(box, "Pickup")) {
        if (auto* pickup = dynamic_cast<Pickup*>(other.owner))
            pickup->collect();
    }
    // Collecting does not end the scan, so one step can gather several pickups and still take a
    // blow.
    return false;
}

bool Player::takeEnemyHurt(Sprite& other, const qel::Atlas::Hitbox& box) {
    if (auto* actor = dynamic_cast<Actor*>(other.owner)) {
        // Asked before the shield is checked, so the foe is consulted even when the hero then
        // takes no harm.
        if (!actor->acceptHit(&other, box))
            return false;
    }
    if (hurtTimer > 0.0)
        return false;
    // hurt() only works out the reaction and returns the state to enter; entering it is left to
    // this call.
    setState(hurt(other.getWorldX(), other.getWorldY()));
    return true;
}

// --- Hits dealt by the bat and the kick ---------------------------------------------------------

void Player::useOwnBoxes() {
    if (!sprite)
        return;
    sprite->refreshAnimation();
    const qel::Atlas::Frame* frame = sprite->currentFrame();
    if (!frame)
        return;
    // The order of boxes in the frame counts: smoke boxes listed after the first Hurt box are
    // never reached. Smoke goes out in every step that shows such a frame, at angle 0 to the right
    // and pi to the left.
    for (const qel::Atlas::Hitbox& box : frame->hitboxes) {
        if (named(box, "MuzzleSmokeRight")) {
            smokeEmitterC.emit(x + static_cast<float>(box.values[0]),
                               y + static_cast<float>(box.values[1]), 0.0f);
        } else if (named(box, "MuzzleSmokeLeft")) {
            smokeEmitterC.emit(x + static_cast<float>(box.values[0]),
                               y + static_cast<float>(box.values[1]), std::numbers::pi_v<float>);
        } else if (named(box, "Hurt")) {
            float attack[4];
            worldRect(*sprite, box, attack);
            strikeWith(attack);
            // Only the first attack box of a frame strikes.
            return;
        }
    }
}

void Player::strikeWith(const float attack[4]) {
    if (!scene)
        return;
    contactScratch_ = scene->getActiveComponents<Sprite>();
    for (Component* component : contactScratch_) {
        auto* other = static_cast<Sprite*>(component);
        auto* actor = dynamic_cast<Actor*>(other->owner);
        if (!actor)
            continue;
        other->refreshAnimation();
        const qel::Atlas::Frame* frame = other->currentFrame();
        if (!frame)
            continue;
        const float wx = other->getWorldX();
        const float wy = other->getWorldY();
        // A target that is missed lets the next box have its turn; the first one touched ends the
        // loop.
        for (const qel::Atlas::Hitbox& box : frame->hitboxes) {
            if (!isStrikeTarget(box))
                continue;
            const float a = static_cast<float>(box.values[0]);
            const float b = static_cast<float>(box.values[1]);
            float hitX = 0.0f;
            float hitY = 0.0f;
            // The kind stays 2 except for a rectangle struck during AttackKick, which passes 3.
            // The two flags differ by shape: points spark even when blocked, rectangles only when
            // the blow lands, circles never.
            int kind = 2;
            bool sparks = false;
            bool sparksWhenBlocked = false;
            if (box.type == qel::Atlas::Hitbox::Point) {
                hitX = wx + a;
                hitY = wy + b;
                if (!pointInRect({hitX, hitY}, {attack[0], attack[1]}, {attack[2], attack[3]}))
                    continue;
                sparks = true;
                sparksWhenBlocked = true;
            } else if (box.type == qel::Atlas::Hitbox::Rectangle) {
                float rect[4];
                worldRect(*other, box, rect);
                if (!overlaps(rect, attack))
                    continue;
                // The middle of the shared area serves as the point of impact. A foe from 100 to
                // 132 and an attack from 120 to 150 share 120 to 132, which gives 126.
                hitX = (std::max(rect[0], attack[0]) + std::min(rect[2], attack[2])) * 0.5f;
                hitY = (std::max(rect[1], attack[1]) + std::min(rect[3], attack[3])) * 0.5f;
                kind = inState(AttackKick) ? 3 : 2;
                sparks = true;
            } else if (box.type == qel::Atlas::Hitbox::Circle) {
                hitX = wx + a;
                hitY = wy + b;
                if (!circleIntersectsRect(hitX, hitY, static_cast<float>(box.values[2]), attack[0],
                                          attack[1], attack[2], attack[3]))
                    continue;
            } else {
                continue;
            }

            const HurtResult result = actor->hurt(other, box, kind, hitX, hitY);
            if (result == HurtResult::Killed && !actor->respawnsWhenKilled)
                actor->killed = true;
            const bool landed = result == HurtResult::Hurt || result == HurtResult::Killed;
            if (sparks && (landed || (sparksWhenBlocked && result == HurtResult::Blocked)))
                hitSparkEmitter.emit(hitX, hitY, 0.0f);
            // A blocked kick bounces him as well; only an ignored one lets him carry on through.
            if (result != HurtResult::Ignored && inState(AttackKick)) {
                velocityY = tuning().kick.bounceVelocity;
                setAnimation("Jump", false);
                forceState(JumpDown);
            }
            // One hit per foe sprite per step.
            break;
        }
    }
}

// --- Taking a hit and the gun -------------------------------------------------------------------

State* Player::hurt(float fromX, float fromY) {
    actorkit::playSound(*this, "hurt1");
    stopIfPlaying(attackSound.get());
    Stage* play = stage();
    if (play && play->hurtPlayer())
        return state(Dying);

    const float dx = x - fromX;
    const float dy = (y - 16.0f) - fromY;
    // The cosine is dx divided by the distance: with dx 30 and dy 40 it is 0.6, so a foe straight
    // above or below gives almost no sideways push. The upward speed is always the full one.
    velocityX = std::cos(std::atan2(dy, dx)) * tuning().hurt.pushShare * tuning().knockback.speed;
    velocityY = -tuning().knockback.speed;
    probeWalls();
    raiseInvulnerability(*this, tuning().hurt.shield);
    return state(Hurt);
}

bool Player::fireGun() {
    if (gunCooldown > 0.0)
        return false;
    // Set before it is known whether a shot is possible, so the empty click is spaced out by the
    // reload time too.
    gunCooldown = tuning().gun.reloadTime;
    // The bullet's height depends on the top of hitRect, which update() refreshes only when a
    // frame advances.
    refreshHitRect();

    bool shot = false;
    // The free slot is checked before spendAmmo(), so no round is lost when all bullets are in
    // flight.
    if (liveBullets < MaxBullets) {
        const bool infinite = currentRunRules().infiniteAmmo;
        Stage* play = stage();
        // Infinite ammo never touches the stage's count and works without a stage; limited ammo
        // without a stage only clicks.
        if (infinite) {
            shot = true;
        } else if (play && play->spendAmmo()) {
            shot = true;
        }
    }
    if (!shot) {
        actorkit::playSound(*this, "click");
        return false;
    }

    actorkit::playSound(*this, "gun");
    const float sign = facingSign();
    PlayerBullet& bullet = bullets[static_cast<std::size_t>(liveBullets)];
    bullet.velocityX = sign * tuning().gun.bulletSpeed;
    bullet.velocityY = 0.0f;
    if (bullet.sprite) {
        // Starts 16 ahead of the hero and 3 below the top of his body: at x 100 with a sign of -1
        // it begins at 84.
        bullet.sprite->x = x + sign * 16.0f;
        bullet.sprite->y = y + hitRect[1] + 3.0f;
        setEnabled(bullet.sprite, scene, true);
    }
    ++liveBullets;
    return true;
}
