/*
 * Drives a foe that moves by its own velocity and gravity and picks its next move from where the
 * hero stands and which tiles it touches. buildStates() fills every state with lambdas: an onEnter
 * sets speeds, gravity and clip, and an update probes tiles and returns the state to run next.
 * Ninja::update() moves the body before those probes run, so each state corrects the position of
 * the current step. Probes treat x as the body's middle and y as its feet, with y growing
 * downwards. The glider is a separate actor that no longer depends on the ninja once spawned.
 */
#include "enemies/ninja.h"

#include "enemies/foe_kit.h"
#include "game/view.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/stage.h"

#include <cmath>

namespace {

constexpr float Tile = 16.0f;

// Lifts feet that have sunk into a tile to that tile's top edge: y 37 gives 32, while y 32 stays
// put.
float snapDown(float y) {
    return std::floor(y / Tile) * Tile;
}
// The body reaches 8 px to each side, so the left side is rounded, not x itself: at x 35 the side
// is at 27, rounds up to 32, and x becomes 40.
float snapOutOfLeftWall(float x) {
    return std::ceil((x - 8.0f) / Tile) * Tile + 8.0f;
}
// Mirror of the left case: at x 43 the right side is at 51, rounds down to 48, and x becomes 40.
float snapOutOfRightWall(float x) {
    return std::floor((x + 8.0f) / Tile) * Tile - 8.0f;
}
// The head is 24 px above the feet: at y 50 it is at 26, rounds down the screen to 32, and y
// becomes 56.
float snapUnderCeiling(float y) {
    return std::ceil((y - 24.0f) / Tile) * Tile + 24.0f;
}

} // namespace

Ninja::Ninja(const Tilemap::MapObject& object, const NinjaTuning& record)
    : Foe(object, "Ninja", Foe::Sides::RightUnlessLeft), tuning_(record) {
    // Only the address is taken, so this may come before buildStates(); onRespawn() enters the
    // state.
    initialState = object.getBool("Glider", false) ? &glide : &idle;
    buildStates();
}

Ninja::~Ninja() = default;

void Ninja::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 103);
}

bool Ninja::solid(float px, float py) const {
    return foekit::solidAt(*this, px, py);
}

// A hero at exactly the same x counts as right; without a hero the old side stays.
void Ninja::faceHero() {
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy))
        facing = x > hx ? Facing::Left : Facing::Right;
}

// Adding half the gravity step makes the fall exact for constant gravity. With speed -350, gravity
// 900 and dt 0.1, y changes by (-350 + 45) * 0.1 = -30.5 and the speed becomes -260.
void Ninja::update(double dt) {
    const auto f = static_cast<float>(dt);
    x += velocityX * f;
    const float old = velocityY;
    velocityY = old + gravity * f;
    y += (old + gravity * f * 0.5f) * f;
    // The state machine and the hurt timer as every actor runs them.
    Actor::update(dt);
}

void Ninja::release(double delaySeconds) {
    State* target = &spin;
    if (delaySeconds > 0.0) {
        // Stored before the state changes, because delay.update compares stateTime with it.
        releaseDelay = delaySeconds;
        target = &delay;
    }
    setState(target);
}

void Ninja::onRespawn() {
    if (sprite)
        sprite->color = 0xFFFFFFFFu;
    // Idle starts with this side; glide chooses its own on entry.
    faceHero();
    setState(initialState);
}

// The hit's details are ignored; the effects come from dead.onEnter through dieEffects().
HurtResult Ninja::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dead);
    return HurtResult::Killed;
}

void Ninja::dropGlider() {
    if (!scene)
        return;
    scene->spawn<NinjaGlider>(x, y, facing, tuning());
}

void Ninja::dieEffects() {
    foekit::shield(*this, tuning().hitShield);
    foekit::playBlip(*this);
    // Exactly zero vertical speed stands for being on the ground, as idle and run set it on entry.
    if (velocityY == 0.0f)
        foekit::emitGroundFlash(*this, x, y);
    else
        foekit::emitExplosion(*this, x, y - 16.0f);
    foekit::switchOff(*this);
}

// The lambdas hold this and the states point at each other, so the ninja must keep its address for
// life. heroToTheRight is captured by value since the local is gone when this method returns.
void Ninja::buildStates() {
    // Run, Attack and JumpStart pick their side with the hero strictly to the right.
    auto heroToTheRight = [this] {
        float hx = 0.0f, hy = 0.0f;
        // False without a hero too, so the states that use it then take their left branch.
        return foekit::heroPosition(*this, hx, hy) && hx > x;
    };

    idle.onEnter = [this] {
        velocityX = velocityY = gravity = 0.0f;
        playAnimation("Idle");
    };
    idle.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        if (!foekit::heroPosition(*this, hx, hy))
            return &idle;
        // Both tests are strict, so a hero at the same x causes no turn.
        if (x > hx && facing == Facing::Right) {
            facing = Facing::Left;
            playAnimation("Reverse");
        } else if (x < hx && facing == Facing::Left) {
            facing = Facing::Right;
            playAnimation("Reverse");
        }
        // There is no limit upwards: a hero 159 px across wakes it from any height above, but one
        // 9 px below its feet does not.
        if (std::fabs(x - hx) < tuning().wakeReach && hy <= y + tuning().wakeBelow)
            return &run;
        return &idle;
    };

    glide.onEnter = [this] {
        float hx = 0.0f, hy = 0.0f;
        const bool seen = foekit::heroPosition(*this, hx, hy);
        if (seen && x > hx) {
            facing = Facing::Left;
            velocityX = -tuning().glideSpeedX;
        } else {
            facing = Facing::Right;
            velocityX = tuning().glideSpeedX;
        }
        gravity = 0.0f;
        velocityY = tuning().glideSinkSpeed;
        // Relative to the current y, so each entry lifts the ninja again.
        y -= tuning().glideHeight;
        playAnimation("GliderFull");
    };
    glide.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        // With gravity at zero, only this braking changes the speeds. At dt 0.02 the sink goes
        // from 100 to 96. It adds up to about 100 / 2 = 50 px, so a long glide levels off roughly
        // 110 px above its start.
        velocityX += (0.0f - velocityX) * tuning().glideBrakeX * f;
        velocityY += (0.0f - velocityY) * tuning().glideBrakeY * f;
        float hx = 0.0f, hy = 0.0f;
        if (foekit::heroPosition(*this, hx, hy) && std::fabs(hx - x) < tuning().dropReach) {
            dropGlider();
            return &spin;
        }
        return &glide;
    };

    // This state has no onEnter, so speeds, gravity and clip carry over from the state before.
    delay.update = [this](double) -> State* { return stateTime >= releaseDelay ? &spin : &delay; };

    spin.onEnter = [this] {
        playAnimation("Spin");
        velocityX = 0.0f;
        // Rises about 350² / (2 * 900) = 68 px before falling.
        velocityY = -tuning().spinSpeed;
        gravity = tuning().spinGravity;
    };
    spin.update = [this](double) -> State* {
        if (velocityY > 0.0f && sprite)
            sprite->depth = 13;
        // One point at the feet decides the landing; the speeds are cleared before the snap so
        // nothing carries on into the tile.
        if (solid(x, y)) {
            velocityX = velocityY = gravity = 0.0f;
            y = snapDown(y);
            if (sprite)
                sprite->depth = 53;
            return &run;
        }
        return &spin;
    };

    run.onEnter = [this, heroToTheRight] {
        if (heroToTheRight()) {
            facing = Facing::Right;
            velocityX = tuning().runSpeed;
        } else {
            facing = Facing::Left;
            velocityX = -tuning().runSpeed;
        }
        velocityY = 0.0f;
        gravity = 0.0f;
        playAnimation("Run");
    };
    run.update = [this](double) -> State* {
        // Ground: landing keeps the downward speed; only gravity is dropped.
        if (velocityY > 0.0f) {
            // Either foot is enough to stand on. Since the speed stays positive, later steps come
            // back here and the snap undoes their sinking.
            if (solid(x - 4.0f, y) || solid(x + 4.0f, y)) {
                gravity = 0.0f;
                y = snapDown(y);
            }
        } else if (!solid(x - 4.0f, y) && !solid(x + 4.0f, y)) {
            // Needs both feet free. A rising hop passes here too, so this gravity replaces
            // hopGravity once the feet are clear, unless the step probe below sets the hop again.
            gravity = tuning().runFallGravity;
        }
        if ((velocityX < 0.0f && (solid(x - 8.0f, y - 1.0f) || solid(x - 8.0f, y - 16.0f))) ||
            (velocityX > 0.0f && (solid(x + 8.0f, y - 1.0f) || solid(x + 8.0f, y - 16.0f))))
            return &jumpStart;
        const float probeX =
            facing == Facing::Left ? x - tuning().stepProbe : x + tuning().stepProbe;
        // Repeats for as long as the probe is blocked, renewing the upward speed until the point 8
        // px above the feet clears the step.
        if (solid(probeX, y - 8.0f)) {
            velocityY = -tuning().hopSpeed;
            gravity = tuning().hopGravity;
        }
        const Player* player = foekit::hero(*this);
        if (!player)
            return &run;
        // Idle stops the run. As 240 px is beyond the 160 px wakeReach, the ninja then waits until
        // the hero comes closer.
        if (facing == Facing::Left && player->x >= x + tuning().turnBackReach) {
            facing = Facing::Right;
            return &idle;
        }
        if (facing == Facing::Right && player->x <= x - tuning().turnBackReach) {
            facing = Facing::Left;
            return &idle;
        }
        // Only the two facings are compared; attack.onEnter picks the side of the leap afresh.
        if (std::fabs(x - player->x) < tuning().attackReach &&
            player->y > y - tuning().attackAbove && player->facing != facing)
            return &attack;
        return &run;
    };

    attack.onEnter = [this, heroToTheRight] {
        if (heroToTheRight()) {
            facing = Facing::Right;
            velocityX = tuning().runSpeed;
        } else {
            facing = Facing::Left;
            velocityX = -tuning().runSpeed;
        }
        // Over level ground the leap peaks near 200² / (2 * 620) = 32 px and lasts about 0.65 s,
        // which carries it some 90 px at runSpeed.
        velocityY = -tuning().attackSpeedY;
        gravity = tuning().attackGravity;
        playAnimation("Attack");
    };
    attack.update = [this](double) -> State* {
        if (solid(x - 8.0f, y) || solid(x + 8.0f, y)) {
            velocityX = velocityY = gravity = 0.0f;
            y = snapDown(y);
            return &jumpStart;
        }
        return &attack;
    };

    // Faces the hero and jumps away from it.
    jumpStart.onEnter = [this, heroToTheRight] {
        if (heroToTheRight()) {
            facing = Facing::Right;
            velocityX = -tuning().backflipSpeedX;
        } else {
            facing = Facing::Left;
            velocityX = tuning().backflipSpeedX;
        }
        velocityY = -tuning().backflipSpeedY;
        gravity = tuning().backflipGravity;
        playAnimation("JumpStart");
    };
    jumpStart.update = [this](double) -> State* {
        if (velocityX < 0.0f && (solid(x - 8.0f, y - 1.0f) || solid(x - 8.0f, y - 16.0f))) {
            x = snapOutOfLeftWall(x);
            // Reversed by hand with a fresh upward push, so the ninja can climb between two facing
            // walls.
            velocityX = -velocityX;
            velocityY = -tuning().backflipSpeedY;
            return &jumpStart;
        }
        if (velocityX > 0.0f && (solid(x + 8.0f, y - 1.0f) || solid(x + 8.0f, y - 16.0f))) {
            x = snapOutOfRightWall(x);
            velocityX = -velocityX;
            velocityY = -tuning().backflipSpeedY;
            return &jumpStart;
        }
        // Probes 7 px out, not 8: snapped to x 40 beside a wall that starts at 48, x + 8 lies in
        // the wall but x + 7 does not, so the wall is not taken for a ceiling.
        if (solid(x - 7.0f, y - 24.0f) || solid(x + 7.0f, y - 24.0f)) {
            y = snapUnderCeiling(y);
            velocityY = 0.0f;
            return &jumpEnd;
        }
        // Lifts the feet out of the ground but keeps the speeds, so the jump goes on.
        if (solid(x - 8.0f, y) || solid(x + 8.0f, y))
            y = snapDown(y);
        // From -275 to -20 at gravity 800 takes about 255 / 800 = 0.32 s.
        return velocityY >= tuning().jumpEndSpeed ? &jumpEnd : &jumpStart;
    };

    // Speeds and gravity carry over from jumpStart; only the clip changes.
    jumpEnd.onEnter = [this] { playAnimation("JumpEnd"); };
    jumpEnd.update = [this](double) -> State* {
        // Tested before the walls, so in a corner the landing wins.
        if (solid(x - 8.0f, y) || solid(x + 8.0f, y)) {
            velocityX = velocityY = gravity = 0.0f;
            y = snapDown(y);
            faceHero();
            foekit::playSound(*this, "step02");
            return &run;
        }
        if (velocityX < 0.0f && (solid(x - 8.0f, y - 1.0f) || solid(x - 8.0f, y - 16.0f))) {
            x = snapOutOfLeftWall(x);
            foekit::playSound(*this, "step02");
            // The speed is not reversed here: jumpStart.onEnter sets it anew from the hero's side.
            return &jumpStart;
        }
        if (velocityX > 0.0f && (solid(x + 8.0f, y - 1.0f) || solid(x + 8.0f, y - 16.0f))) {
            x = snapOutOfRightWall(x);
            foekit::playSound(*this, "step02");
            return &jumpStart;
        }
        return &jumpEnd;
    };

    // Has no update, so all of dying happens on entry.
    dead.onEnter = [this] { dieEffects(); };
}

// --- NinjaGlider --------------------------------------------------------------------------------

NinjaGlider::NinjaGlider(float x, float y, Facing side, const NinjaTuning& record)
    : Actor(x, y), tuning_(record) {
    // Must be set before init(), which picks the clip and the drift direction from it.
    facing = side;
    deactivateOffscreen = true;
}

NinjaGlider::~NinjaGlider() = default;

void NinjaGlider::init() {
    const bool left = facing == Facing::Left;
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this),
                                  left ? "Ninja/Left/GliderEmpty" : "Ninja/Right/GliderEmpty", 102);
    velocityX = left ? -tuning().glideSpeedX : tuning().glideSpeedX;
    velocityY = 0.0f;
}

void NinjaGlider::update(double dt) {
    Actor::update(dt);
    const auto f = static_cast<float>(dt);
    x += velocityX * f;
    y += velocityY * f;
    // Closes the gap to the climb speed by a share of dt: at dt 0.02 the speed goes 0, -2, -3.96
    // and so on towards -100.
    velocityY += (-tuning().gliderRiseSpeed - velocityY) * f;

    const Stage* play = foekit::stage(*this);
    if (!play)
        return;
    const float cx = play->viewCentre().x;
    const float cy = play->viewCentre().y;
    // Tests the glider's position alone, not its drawn size; a point exactly on the edge stays.
    if (x < cx - kViewHalfWidth || y < cy - kViewHalfHeight || x > cx + kViewHalfWidth ||
        y > cy + kViewHalfHeight)
        foekit::giveUp(*this);
}

// --- Factory ------------------------------------------------------------------------------------

NinjaFactory::NinjaFactory() {
    // The registry gets a bare pointer, so the factory must outlive every lookup; the file-level
    // instance below does.
    EntityFactory::registry()["Ninja"] = this;
}

std::unique_ptr<Entity> NinjaFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<Ninja>(object);
}

namespace {
NinjaFactory ninjaFactory;
}
