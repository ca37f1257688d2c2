/*
 * Two map dogs run as state machines whose operations are lambdas attached in init. For Dog, each
 * update first moves the body by its velocity and gravity, then Actor::update runs the current
 * state, which sees the new position, may correct it against tiles and picks the next state. The
 * states share velocityX, velocityY and gravity, so each entry must reset whatever the state
 * before left unsuitable. DogFriend only turns on the spot. Static factories at the end register
 * both kinds by name.
 */
#include "enemies/dog.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/tile_types.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Dog::Dog(const Tilemap::MapObject& object, const DogTuning& record)
    : Foe(object, "Dog", Foe::Sides::RightUnlessLeft), tuning_(record) {}

Dog::~Dog() = default;

void Dog::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 101);
    buildStates();
}

void Dog::update(double dt) {
    const auto f = static_cast<float>(dt);
    x += velocityX * f;
    const float next = velocityY + gravity * f;
    // Half of this frame's gravity gain goes into the step, which is exact for constant gravity:
    // from rest under 400 px/s², a 0.1 s frame moves 2 px and leaves 40 px/s. The clamp below
    // affects only later steps.
    y += (gravity * f * 0.5f + velocityY) * f;
    velocityY = std::clamp(next, -tuning().maxFallSpeed, tuning().maxFallSpeed);
    Actor::update(dt);
}

void Dog::onRespawn() {
    // The blink can end on a transparent frame, since cos(30π · 0.5) is -1, so the colour must be
    // restored here.
    if (sprite)
        sprite->color = 0xFFFFFFFFu;
    float hx = 0.0f, hy = 0.0f;
    const bool seen = foekit::heroPosition(*this, hx, hy);
    facing = seen && x > hx ? Facing::Left : Facing::Right;
    changeState(&idle);
}

HurtResult Dog::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    // A dog already in hurtState does not enter it again, so later hits neither throw it anew nor
    // prolong the blink.
    setState(&hurtState);
    return HurtResult::Killed;
}

// Probes 7 px to the side at two heights, 15 px and 1 px above y. A moving dog looks only ahead;
// one at rest tries left, then right. The 5 px stand-off keeps the wall within the probe, so a
// repeated call finds it again and leaves x unchanged.
int Dog::probeWall() {
    const float tw = foekit::tileWidth(*this);
    if (velocityX <= 0.0f) {
        if (foekit::tileAt(*this, x - 7.0f, y - 15.0f) == tiles::Solid ||
            foekit::tileAt(*this, x - 7.0f, y - 1.0f) == tiles::Solid) {
            // Stand 5 px clear of the wall cell the probe found; snapping from x - 5 instead
            // would throw a dog whose probe just touched the wall most of a tile back.
            velocityX = 0.0f;
            // With 16 px tiles, x = 102 probes 95, in the cell from 80 to 96, and the dog ends at
            // 101.
            x = (std::floor((x - 7.0f) / tw) + 1.0f) * tw + 5.0f;
            return -1;
        }
    }
    if (velocityX >= 0.0f) {
        if (foekit::tileAt(*this, x + 7.0f, y - 15.0f) == tiles::Solid ||
            foekit::tileAt(*this, x + 7.0f, y - 1.0f) == tiles::Solid) {
            velocityX = 0.0f;
            x = std::floor((x + 7.0f) / tw) * tw - 5.0f;
            return 1;
        }
    }
    return 0;
}

// An update returns its own state to stay and another to move on. The lambdas capture this, so the
// dog must keep its address once they are set.
void Dog::buildStates() {
    idle.onEnter = [this] {
        velocityX = velocityY = gravity = 0.0f;
        playAnimation("Idle");
    };
    idle.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (!foekit::heroPosition(*this, hx, hy))
            return &idle;
        const float d = hx - x;
        if (std::fabs(d) < tuning().wakeReach) {
            facing = d >= 0.0f ? Facing::Right : Facing::Left;
            return &run;
        }
        return &idle;
    };

    run.onEnter = [this] {
        // velocityX is left alone, so a landing carries the rest of its pounce speed into the run.
        velocityY = gravity = 0.0f;
        playAnimation("Run");
    };
    run.update = [this](double dt) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (!foekit::heroPosition(*this, hx, hy))
            return &run;
        const float d = hx - x;
        const auto& tn = tuning();
        if ((facing == Facing::Right && tn.pounceNear < d && d < tn.pounceFar &&
             velocityX > tn.pounceMinSpeed) ||
            (facing == Facing::Left && -tn.pounceFar < d && d < -tn.pounceNear &&
             velocityX < -tn.pounceMinSpeed))
            return &jumpStart;
        const float target = d < 0.0f ? -tn.runSpeed : tn.runSpeed;
        // Closes a share dt of the gap to the target, so from rest the dog passes 100 px/s after
        // about 0.6 s. Once past the hero it must first slow down, and it turns only when
        // velocityX changes sign.
        velocityX = velocityX - (velocityX - target) * static_cast<float>(dt);
        if (velocityX > 0.0f && facing == Facing::Left) {
            facing = Facing::Right;
            playAnimation("Run");
        } else if (velocityX < 0.0f && facing == Facing::Right) {
            facing = Facing::Left;
            playAnimation("Run");
        }
        return &run;
    };

    jumpStart.onEnter = [this] {
        velocityX = velocityY = gravity = 0.0f;
        playAnimation("JumpStart");
    };
    jumpStart.update = [this](double) -> State* {
        return stateTime > tuning().jumpStartTime ? &jumpUp : &jumpStart;
    };

    jumpUp.onEnter = [this] {
        // jumpStart dropped the run's speed, so each pounce leaves at the same 300 px/s. Rising at
        // 200 px/s against 600 px/s² gains about 33 px.
        velocityX = foekit::facingSign(facing) * tuning().pounceSpeedX;
        velocityY = -tuning().pounceSpeedY;
        gravity = tuning().riseGravity;
        playAnimation("JumpUp");
    };
    jumpUp.update = [this](double dt) -> State* {
        if (probeWall() != 0 || velocityY > 0.0f)
            return &jumpDown;
        velocityX -= velocityX * tuning().airBrake * static_cast<float>(dt);
        return &jumpUp;
    };

    jumpDown.onEnter = [this] {
        gravity = tuning().fallGravity;
        playAnimation("JumpDown");
    };
    jumpDown.update = [this](double dt) -> State* {
        probeWall();
        if (foekit::tileAt(*this, x - 1.0f, y) == tiles::Solid ||
            foekit::tileAt(*this, x + 1.0f, y) == tiles::Solid) {
            velocityY = 0.0f;
            const float th = foekit::tileHeight(*this);
            // Lifts the feet to the top of the tile they sank into: with 16 px tiles, y = 100
            // becomes 96.
            y = std::floor(y / th) * th;
            return &run;
        }
        velocityX -= velocityX * tuning().airBrake * static_cast<float>(dt);
        return &jumpDown;
    };

    hurtState.onEnter = [this] {
        foekit::shield(*this, tuning().hitShield);
        playAnimation("Hurt");
        float hx = x, hy = y;
        foekit::heroPosition(*this, hx, hy);
        velocityX = x > hx ? tuning().knockSpeed : -tuning().knockSpeed;
        velocityY = -tuning().knockSpeed;
        gravity = tuning().riseGravity;
    };
    hurtState.update = [this](double dt) -> State* {
        velocityX -= tuning().hurtBrake * velocityX * static_cast<float>(dt);
        if (sprite) {
            // At a rate of 30 the sprite shows for 1/60 s, then switches every 1/30 s.
            const bool shown = std::cos(stateTime * std::numbers::pi * tuning().blinkRate) > 0.0;
            sprite->color = shown ? 0xFFFFFFFFu : 0x00000000u;
        }
        if (stateTime > tuning().hurtStateTime) {
            foekit::switchOff(*this);
            return nullptr;
        }
        return &hurtState;
    };
}

// --- DogFriend ----------------------------------------------------------------------------------

DogFriend::DogFriend(const Tilemap::MapObject& object)
    : Foe(object, "Dog", Foe::Sides::RightUnlessLeft) {}

DogFriend::~DogFriend() = default;

void DogFriend::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 101);
    seated.onEnter = [this] { playAnimation("Sitting"); };
    seated.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (!foekit::heroPosition(*this, hx, hy))
            return &seated;
        if (facing == Facing::Left && hx > x) {
            facing = Facing::Right;
            playAnimation("SitReverse");
        } else if (facing != Facing::Left && x > hx) {
            // Before its first turn the dog has no facing and shows its right side.
            facing = Facing::Left;
            playAnimation("SitReverse");
        }
        return &seated;
    };
    standing.onEnter = [this] { playAnimation("Standing"); };
    // Comes after the operations are attached, so that seated's entry runs on this first change.
    setState(&seated);
}

// --- Factories ----------------------------------------------------------------------------------

DogFactory::DogFactory() {
    // The registry keeps this address, so the factory must outlive the lookups; the instances
    // below are static.
    EntityFactory::registry()["Dog"] = this;
}

std::unique_ptr<Entity> DogFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<Dog>(object);
}

DogFriendFactory::DogFriendFactory() {
    EntityFactory::registry()["DogFriend"] = this;
}

std::unique_ptr<Entity> DogFriendFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<DogFriend>(object);
}

namespace {
DogFactory dogFactory;
DogFriendFactory dogFriendFactory;
} // namespace
