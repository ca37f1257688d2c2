/*
 * Drives a foe that hops about under its own gravity and bounces off floors, walls and ceilings.
 * Each update moves it first and then runs the state, whose probes push it back out of solid tiles
 * and change its velocity. It enters play either by a release, which drops it in, or by a respawn,
 * which leaves it waiting for the hero. Both lead to the airborne state, which then alternates
 * with short rests on the ground.
 */
#include "enemies/hopper.h"

#include "enemies/foe_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/tile_types.h"

#include <cmath>

Hopper::Hopper(float feetX, float feetY, const HopperTuning& record)
    : Foe(feetX, feetY, "Hopper", Foe::Sides::RightUnlessLeft), tuning_(record) {
    // Hoppers all start from the same seed, so each draws the same sequence of numbers; their hops
    // differ through where the hero stands and how many draws they have made.
    randomSeed = Seed;

    auto settle = [this] {
        playAnimation("Idle");
        velocityX = velocityY = gravity = 0.0f;
    };
    fall.onEnter = settle;
    fall.update = [this](double) -> State* {
        // Gravity was cleared on entry, so the hopper hangs still until the delay has passed. On
        // touching ground it goes straight to airborne and jumps without a rest.
        if (stateTime > releaseDelay)
            gravity = tuning().gravity;
        if (solid(x, y)) {
            y = std::floor(y / foekit::tileHeight(*this)) * foekit::tileHeight(*this);
            return &airborne;
        }
        return &fall;
    };

    wait.onEnter = settle;
    wait.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        const auto& tn = tuning();
        if (foekit::heroPosition(*this, hx, hy) && x - tn.wakeReach < hx && hx < x + tn.wakeReach &&
            y - tn.wakeAbove < hy && hy < y + tn.wakeBelow) {
            faceHero();
            foekit::playSound(*this, "tech-jump");
            playAnimation("Jump");
            return &airborne;
        }
        return &wait;
    };

    landed.update = [this](double) -> State* {
        if (stateTime > tuning().landedTime) {
            faceHero();
            foekit::playSound(*this, "tech-jump", {.pitch = 0.5f});
            playAnimation("Jump");
            return &airborne;
        }
        return &landed;
    };

    airborne.onEnter = [this] { startJump(); };
    airborne.update = [this](double) -> State* {
        // The ceiling is probed before the floor because it acts on upward speed, which a floor
        // bounce would have just created.
        if (probeCeiling())
            velocityY *= tuning().ceilingKeep;
        if (probeFloor()) {
            velocityX *= tuning().landFriction;
            velocityY *= -tuning().bounce;
            playAnimation("Idle");
            // A bounce that is still fast enough stays airborne with its reduced speed. One below
            // settleSpeed ends the hop, and everything is zeroed so that update leaves the hopper
            // on the floor.
            if (std::fabs(velocityY) < tuning().settleSpeed) {
                velocityX = velocityY = gravity = 0.0f;
                faceHero();
                return &landed;
            }
        }
        if (probeWall() != 0)
            velocityX *= -tuning().bounce;
        return &airborne;
    };

    dying.onEnter = [this] {
        foekit::shield(*this, tuning().hitShield);
        foekit::playBlip(*this);
        playAnimation("Idle");
        // Nonzero gravity marks a hopper in flight, so this choice must come before gravity is
        // cleared below. One still hanging in its release delay has no gravity yet and gets the
        // ground flash.
        if (gravity != 0.0f)
            foekit::emitExplosion(*this, x, y - 8.0f);
        else
            foekit::emitGroundFlash(*this, x, y);
        velocityX = velocityY = gravity = 0.0f;
        foekit::switchOff(*this);
    };
}

Hopper::~Hopper() = default;

// No state is set here; release or onRespawn chooses the first one.
void Hopper::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 53);
}

void Hopper::faceHero() {
    float hx = 0.0f, hy = 0.0f;
    if (foekit::heroPosition(*this, hx, hy))
        facing = x > hx ? Facing::Left : Facing::Right;
}

bool Hopper::solid(float px, float py) const {
    return foekit::solidAt(*this, px, py);
}

void Hopper::update(double dt) {
    const auto f = static_cast<float>(dt);
    // The old speed is kept because the height step needs the velocity from before gravity was
    // added.
    const float old = velocityY;
    velocityY = old + gravity * f;
    x += velocityX * f;
    y += (gravity * f * 0.5f + old) * f;
    if (foekit::tileAt(*this, x, y) == tiles::Harmful) {
        static const qel::Atlas::Hitbox noBox{};
        hurt(sprite, noBox, 1, x, y);
    }
    Actor::update(dt);
}

void Hopper::release(double delay) {
    // The delay must be stored before the fall state runs, as that state compares its clock with
    // it.
    releaseDelay = delay;
    released = true;
    faceHero();
    setState(&fall);
}

void Hopper::onRespawn() {
    if (sprite)
        sprite->color = 0xFFFFFFFFu;
    faceHero();
    changeState(&wait);
}

HurtResult Hopper::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dying);
    return HurtResult::Killed;
}

void Hopper::startJump() {
    gravity = tuning().gravity;
    const std::uint32_t first = foekit::nextRandom(randomSeed);
    // About one draw in three falls below this bound and gives the high hop.
    velocityY = first < 0x55555555u ? -tuning().highHopSpeed : -tuning().lowHopSpeed;
    float hx = x, hy = y;
    foekit::heroPosition(*this, hx, hy);
    if (x - tuning().farReach > hx) {
        velocityX = -tuning().hopSpeedX;
        return;
    }
    if (hx > x + tuning().farReach) {
        velocityX = tuning().hopSpeedX;
        return;
    }
    // This second number is drawn only when the hero is within farReach; a farther hero gets a
    // full-speed hop toward him. Between nearReach and farReach about a quarter of the hops are
    // short, the rest full. Closer than that, a small hop goes left or right with even odds,
    // whichever way the hopper faces.
    const std::uint32_t second = foekit::nextRandom(randomSeed);
    if (x - tuning().nearReach > hx)
        velocityX = second < 0x3FFFFFFFu ? -tuning().shortHopSpeedX : -tuning().hopSpeedX;
    else if (hx > x + tuning().nearReach)
        velocityX = second < 0x3FFFFFFFu ? tuning().shortHopSpeedX : tuning().hopSpeedX;
    else
        velocityX = second < 0x7FFFFFFFu ? -tuning().smallHopSpeedX : tuning().smallHopSpeedX;
}

bool Hopper::probeCeiling() {
    if (velocityY >= 0.0f)
        return false;
    if (!solid(prevX - 5.0f, y - 15.0f) && !solid(prevX + 5.0f, y - 15.0f))
        return false;
    const float th = foekit::tileHeight(*this);
    // The head is 15 px above the feet. With 16 px tiles and y = 105 the head is at 90, which
    // rounds up to the tile's lower edge at 96, so y becomes 111.
    y = std::ceil((y - 15.0f) / th) * th + 15.0f;
    return true;
}

bool Hopper::probeFloor() {
    // The columns come from prevX and the height from the new y, so that moving sideways into a
    // wall is not taken for landing.
    if (!solid(prevX - 5.0f, y) && !solid(prevX + 5.0f, y))
        return false;
    const float th = foekit::tileHeight(*this);
    y = std::floor(y / th) * th;
    return true;
}

int Hopper::probeWall() {
    const float tw = foekit::tileWidth(*this);
    if (velocityX < 0.0f) {
        // Both heights lie above the feet, so the floor underfoot does not count as a wall. With
        // 16 px tiles and x = 100, the left side at 94 rounds up to 96 and x becomes 102.
        if (solid(x - 6.0f, prevY - 14.0f) || solid(x - 6.0f, prevY - 1.0f)) {
            x = std::ceil((x - 6.0f) / tw) * tw + 6.0f;
            return -1;
        }
    } else if (velocityX > 0.0f) {
        if (solid(x + 6.0f, prevY - 14.0f) || solid(x + 6.0f, prevY - 1.0f)) {
            x = std::floor((x + 6.0f) / tw) * tw - 6.0f;
            return 1;
        }
    }
    return 0;
}

HopperFactory::HopperFactory() {
    // The registry keeps this pointer, so the factory has to live as long as lookups are made; the
    // one below has static lifetime.
    EntityFactory::registry()["Hopper"] = this;
}

std::unique_ptr<Entity> HopperFactory::create(const Tilemap::MapObject& object) const {
    auto hopper =
        std::make_unique<Hopper>(static_cast<float>(object.x), static_cast<float>(object.y));
    // A hopper placed by the map starts switched off, unlike one made through the loose kind
    // below.
    foekit::switchOff(*hopper);
    return hopper;
}

namespace {
HopperFactory hopperFactory;

// Bosses and crates set hoppers loose by name: dropped in at a point (the facing is the hero's
// business once it lands).
const bool hopperLoose = [] {
    // The entry pairs a maker with a test that recognises hoppers by their dynamic type. The maker
    // sets no state, so its caller has to release the hopper to make it fall.
    LooseKind::registry()["Hopper"] = {
        [](Facing, float x, float y) -> std::unique_ptr<Actor> {
            return std::make_unique<Hopper>(x, y);
        },
        [](const Entity& entity) { return dynamic_cast<const Hopper*>(&entity) != nullptr; }};
    return true;
}();
} // namespace
