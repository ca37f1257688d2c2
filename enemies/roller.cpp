/*
 * Runs a foe that stands guard, winds up and spawns rolling barrels, and the barrels themselves.
 * The roller cycles through guard, raise, kick and recover by comparing stateTime with its tuning,
 * and lookForHero() alone starts a cycle. kickBarrel() hands a new Barrel its place, side and
 * tuning, after which the two share nothing. The barrel has no states of its own here: its
 * update() moves it, then settles floor, conveyor, walls, deadly tiles, age and view in that
 * order.
 */
#include "enemies/roller.h"

#include "enemies/foe_kit.h"
#include "game/view.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/stage.h"
#include "world/tile_types.h"

#include <algorithm>
#include <cmath>

Roller::Roller(const Tilemap::MapObject& object, const RollerTuning& record)
    : Foe(object, "Roller", Foe::Sides::RightUnlessLeft), tuning_(record) {
    // Replaces the side the base class chose; the roller does not turn later, so this also fixes
    // where its barrels go.
    facing = foekit::mapFacing(object, Facing::Left, Facing::Right);

    // A full cycle takes at least 0.8 + 0.35 + 1.5 = 2.65 s, which is the shortest time between
    // two barrels.
    guard.update = [this](double) -> State* { return lookForHero(); };
    raise.update = [this](double) -> State* {
        if (stateTime > tuning().raiseTime) {
            playAnimation("Kick");
            return &kick;
        }
        return &raise;
    };
    kick.update = [this](double) -> State* {
        if (stateTime > tuning().kickTime) {
            // Called in the step that leaves the state, so each kick gives one barrel.
            kickBarrel();
            return &recover;
        }
        return &kick;
    };
    recover.update = [this](double) -> State* {
        return stateTime > tuning().recoverTime ? &guard : &recover;
    };
    dying.onEnter = [this] {
        foekit::playBlip(*this);
        foekit::emitGroundFlash(*this, x, y);
        foekit::switchOff(*this);
    };
}

Roller::~Roller() = default;

void Roller::init() {
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this), "", 103);
    playAnimation("Idle");
    setState(&guard);
}

void Roller::onRespawn() {
    playAnimation("Idle");
    changeState(&guard);
}

HurtResult Roller::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    setState(&dying);
    return HurtResult::Killed;
}

// Tries a circle around the roller first, where neither walls nor facing matter, then the level
// band.
State* Roller::lookForHero() {
    float hx = 0.0f, hy = 0.0f;
    if (!foekit::heroPosition(*this, hx, hy))
        return &guard;
    const float dx = hx - x;
    const float dy = hy - y;
    const auto& tn = tuning();
    // Compares squares to save a root. A hero 96 px across and 128 px down is at exactly 160 px
    // (9216 + 16384 = 25600) and falls outside.
    if (dx * dx + dy * dy < tn.sightReach * tn.sightReach) {
        playAnimation("Raise");
        return &raise;
    }
    // With the feet at y 100, a hero from just below 68 down to 132 inclusive is level.
    if (!(hy > y - tn.sightBand && hy <= y + tn.sightBand))
        return &guard;
    // The line of sight runs along the row 24 px above the feet, cell by cell towards the hero.
    const float row = y - 24.0f;
    if (facing == Facing::Right && hx > x) {
        // Starts in the roller's own cell and stops short of the hero: from x 100 to a hero at 290
        // it tests 100, 116 and so on up to 276.
        for (float probe = x; probe < hx; probe += 16.0f)
            if (foekit::solidAt(*this, probe, row))
                return &guard;
    } else if (facing == Facing::Left && x > hx) {
        for (float probe = x; probe > hx; probe -= 16.0f)
            if (foekit::solidAt(*this, probe, row))
                return &guard;
    }
    playAnimation("Raise");
    return &raise;
}

void Roller::kickBarrel() {
    if (!scene)
        return;
    const float startX = facing == Facing::Left ? x - 8.0f : x + 8.0f;
    scene->spawn<Barrel>(startX, y, facing, tuning().barrel);
}

// --- Barrel -------------------------------------------------------------------------------------

Barrel::Barrel(float x, float y, Facing direction, const BarrelTuning& record)
    : Actor(x, y), tuning_(record) {
    // Stored for init(), which takes the clip and the rolling direction from it.
    facing = direction;
}

Barrel::~Barrel() = default;

void Barrel::init() {
    const bool left = facing == Facing::Left;
    if (scene)
        sprite = scene->addSprite(this, foekit::atlas(), static_cast<Actor*>(this),
                                  left ? "Roller/Left/Barrel" : "Roller/Right/Barrel", 103);
    velocityX = left ? -tuning().barrelSpeedX : tuning().barrelSpeedX;
    // A small hop off the foot: it rises about 80² / (2 * 300) = 11 px before falling.
    velocityY = -tuning().barrelSpeedY;
    gravity = tuning().barrelGravity;
}

// Changes only side and clip; the callers deal with the speed.
void Barrel::turn(Facing side) {
    facing = side;
    if (sprite)
        sprite->play(side == Facing::Left ? "Roller/Left/Barrel" : "Roller/Right/Barrel", 0.0);
}

void Barrel::update(double dt) {
    Actor::update(dt);
    const auto f = static_cast<float>(dt);
    // Worked out before the move, because y must advance by the old speed plus half the gravity
    // step. The limit applies to the next step's speed.
    const float next = velocityY + gravity * f;
    x += velocityX * f;
    y += (gravity * f * 0.5f + velocityY) * f;
    velocityY = std::clamp(next, -tuning().barrelMaxSpeedY, tuning().barrelMaxSpeedY);

    const float tw = foekit::tileWidth(*this);
    const float th = foekit::tileHeight(*this);
    if (foekit::solidAt(*this, x - 4.0f, y) || foekit::solidAt(*this, x + 4.0f, y)) {
        // Falling at 200 px/s, it leaves the floor at 100, then at about half the speed of each
        // later landing.
        velocityY *= -tuning().barrelBounce;
        y = std::floor(y / th) * th;
    }

    // Read after the snap, so that one pixel below the feet lies in the floor tile.
    const std::int32_t below = foekit::tileAt(*this, x, y + 1.0f);
    // The push adds up over time: against a barrel rolling right at 100 px/s, a left conveyor
    // needs about 100 / 150 = 0.67 s to stop it, then carries it back.
    if (below == tiles::ConveyorLeft)
        velocityX = std::max(velocityX - tuning().conveyorPush * f, -tuning().conveyorTopSpeed);
    else if (below == tiles::ConveyorRight)
        velocityX = std::min(velocityX + tuning().conveyorPush * f, tuning().conveyorTopSpeed);

    if (velocityX < 0.0f) {
        // A conveyor may have reversed the motion, so the side is brought in line with the speed
        // before the wall test.
        if (facing == Facing::Right)
            turn(Facing::Left);
        if (foekit::solidAt(*this, x - 6.0f, y - 10.0f) ||
            foekit::solidAt(*this, x - 6.0f, y - 1.0f)) {
            velocityX = -velocityX;
            // The barrel reaches 6 px to each side: with 16 px tiles, x 37 has its side at 31,
            // which rounds up to 32, and x becomes 38. With the speed reversed as well, one
            // contact counts once.
            x = std::ceil((x - 6.0f) / tw) * tw + 6.0f;
            ++wallBounces;
            turn(Facing::Right);
        }
    } else if (velocityX > 0.0f) {
        if (facing == Facing::Left)
            turn(Facing::Right);
        if (foekit::solidAt(*this, x + 6.0f, y - 10.0f) ||
            foekit::solidAt(*this, x + 6.0f, y - 1.0f)) {
            velocityX = -velocityX;
            // The mirrored case: x 43 has its side at 49, which rounds down to 48, and x becomes
            // 42.
            x = std::floor((x + 6.0f) / tw) * tw - 6.0f;
            ++wallBounces;
            turn(Facing::Left);
        }
    }

    if (foekit::tileAt(*this, x, y) == tiles::Harmful) {
        static const qel::Atlas::Hitbox noBox{};
        hurt(sprite, noBox, 1, x, y);
        // The barrel has given itself up, so the remaining checks must not run on it.
        return;
    }
    // Includes a bounce counted earlier in this same step.
    if (stateTime > tuning().lifetime || wallBounces > tuning().maxWallBounces) {
        burst();
        return;
    }
    const Stage* play = foekit::stage(*this);
    if (!play)
        return;
    const float cx = play->viewCentre().x;
    const float cy = play->viewCentre().y;
    // Keeps the barrel while a box 16 px wide and 6 px high above its feet overlaps the view.
    // Leaving the view gives it up without sound or explosion, unlike burst().
    if (!(cx - kViewHalfWidth < x + 8.0f && x - 8.0f < cx + kViewHalfWidth &&
          cy - kViewHalfHeight < y && y - 6.0f < cy + kViewHalfHeight))
        foekit::giveUp(*this);
}

HurtResult Barrel::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    burst();
    return HurtResult::Killed;
}

void Barrel::burst() {
    // A barrel already given up bursts only once.
    if (pendingRemoval)
        return;
    foekit::playBlip(*this);
    foekit::emitExplosion(*this, x, y - 4.0f);
    foekit::giveUp(*this);
}

namespace {
// Defined first because the registration below takes it while files' globals are being
// initialised.
const RollerFactory rollerFactory;
EntityFactoryRegistration rollerRegistration("Roller", rollerFactory);
} // namespace
