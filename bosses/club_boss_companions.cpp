// The club boss's DJ and the bottles and crates that fall into its arena.
#include "bosses/club_boss.h"

#include "bosses/boss_kit.h"
#include "world/component.h"
#include "world/entity_factory.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/pickup.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {} // namespace

// --- BossDJ -------------------------------------------------------------------------------------

BossDJ::BossDJ(float px, float py, float minLimit, float maxLimit, float floorLine,
               const BossDJTuning& record)
    : Actor(px, py), minX(minLimit), maxX(maxLimit), floorY(floorLine), tuning_(record) {
    // The two resting states, fidget and idle, differ only in picture and length: each stops him,
    // waits out its own time and hands over to walk.
    fidget.onEnter = [this] {
        velocityX = 0.0f;
        playAnimation("Fidget");
    };
    fidget.update = [this](double) -> State* {
        return stateTime > tuning().fidgetTime ? &walk : &fidget;
    };

    idle.onEnter = [this] {
        velocityX = 0.0f;
        playAnimation("Idle");
    };
    idle.update = [this](double) -> State* {
        return stateTime > tuning().idleTime ? &walk : &idle;
    };

    walk.onEnter = [this] {
        // The direction is picked once, on entry. A hero who runs past him later does not turn him
        // round; the next walk does that.
        if (x > bosskit::heroX(*this, x)) {
            facing = Facing::Left;
            velocityX = -tuning().walkSpeed;
        } else {
            facing = Facing::Right;
            velocityX = tuning().walkSpeed;
        }
        playAnimation("Walk");
    };
    walk.update = [this](double) -> State* {
        // Both limits put him back exactly on the line and make him throw. The comparisons are
        // strict, so a later walk that starts on the line and leads inwards is not stopped at
        // once.
        if (minX > x) {
            x = minX;
            return &throwStart;
        }
        if (x > maxX) {
            x = maxX;
            return &throwStart;
        }
        const float hx = bosskit::heroX(*this, x);
        // Being near enough counts on both sides. With a throwRange of 40 and the hero at 200, he
        // stops to throw anywhere between 160 and 240, both ends excluded.
        if (hx - tuning().throwRange < x && x < hx + tuning().throwRange)
            return &throwStart;
        return &walk;
    };

    throwStart.onEnter = [this] {
        velocityX = 0.0f;
        playAnimation("ThrowStart");
    };
    throwStart.update = [this](double) -> State* {
        return stateTime > tuning().throwStartTime ? &throwing : &throwStart;
    };

    // The crate is spawned on entry, so one pass through this state throws one crate however many
    // updates it lasts. He stands still because throwStart has already zeroed velocityX.
    throwing.onEnter = [this] { throwCrate(); };
    throwing.update = [this](double) -> State* {
        return stateTime > tuning().throwingTime ? &idle : &throwing;
    };

    convulse.onEnter = [this] {
        velocityX = 0.0f;
        if (sprite)
            sprite->flashTimer = tuning().beatenFlashTime;
        playAnimation("Convulse");
    };
    // This state returns itself for good: its own update never leads out, so only a setState from
    // elsewhere ends it.
    convulse.update = [this](double) -> State* {
        convulsion();
        return &convulse;
    };
}

BossDJ::~BossDJ() = default;

void BossDJ::init() {
    if (!scene)
        return;
    sprite =
        scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this), "DJ/Left/Idle", 1010);
    facing = Facing::Left;
}

void BossDJ::update(double dt) {
    Actor::update(dt);
    // The states only set velocityX and this line turns it into movement, so a state in which he
    // must stand has to zero it on entry or follow one that did.
    x += static_cast<float>(dt) * velocityX;
}

void BossDJ::playAnimation(const std::string& name) {
    if (sprite)
        sprite->play((facing == Facing::Left ? "DJ/Left/" : "DJ/Right/") + name, 0.0);
}

void BossDJ::throwCrate() {
    playAnimation("Throw");
    // The crate starts 32 px over his own position and is told the floor line, since it tests its
    // landing against that line and not against the map's tiles.
    if (scene)
        scene->spawn<Crate>(CrateCycle[crateIndex], floorY, x, y - 32.0f, tuning());
    // The index wraps after the last entry, so the crates' contents repeat in a fixed order and
    // the lookup above stays within the table.
    crateIndex += 1;
    if (crateIndex >= std::size(CrateCycle))
        crateIndex = 0;
}

void BossDJ::convulsion() {
    const double t = stateTime;
    if (!sprite)
        return;
    const double length = tuning().convulseTime;
    // From here on the sprite leaves the depth of 1010 that init gave it; nothing in this class
    // puts it back.
    if (t > tuning().convulseLayerTime)
        sprite->depth = 900;
    double e = 0.0;
    // Two curves joined at 0.5 make the middle slow: the first half brakes, the second speeds up
    // again. At a quarter of length u is 0.5 and e is 0.375; at half of it both formulas give 0.5;
    // at the full length e is 1.
    if (t < length / 2.0) {
        const double u = 2.0 * t / length;
        e = 0.5 * u * (2.0 - u);
    } else {
        const double u = (2.0 * t - length) / length;
        e = 0.5 * u * u + 0.5;
    }
    // The sine turns e into an arc that starts at 0, peaks at convulseHeight when e is 0.5 and is
    // back at 0 when e is 1. Only the sprite is moved, so the DJ's own position stays put.
    sprite->y = static_cast<float>(-tuning().convulseHeight * std::sin(std::numbers::pi * e));

    ParticleSystem* system = bosskit::particles(*this);
    if (!system)
        return;
    // The world position is read after the sprite has been moved, so the explosions follow the
    // lifted body.
    const float px = sprite->getWorldX();
    const float py = sprite->getWorldY() - 8.0f;
    ParticleEmitter flash(system, "Particles/Explosions/Flash", ParticleEmitter::Circle);
    flash.chance = 0.1f;
    flash.radiusMin = 2.0f;
    flash.radiusMax = 14.0f;
    flash.options |= ParticleEmitter::AnimateOption;
    flash.emit(px, py, 0.0f);
    // The copy is taken once the radii and the option are set, so it shares them; only the picture
    // and the chance differ.
    ParticleEmitter medium = flash;
    medium.animation = "Particles/Explosions/Medium";
    medium.chance = 0.05f;
    medium.emit(px, py, 0.0f);
}

// --- Bottle -------------------------------------------------------------------------------------

Bottle::Bottle(float px, float py, float toX, float toY, int throwFacing,
               const BossDJTuning& record)
    : Actor(px, py), startX(px), startY(py), targetX(toX), targetY(toY), tuning_(record) {
    // This facing holds only until init, which replaces it with the side the target lies on.
    facing = static_cast<Facing>(throwFacing);
}

Bottle::~Bottle() = default;

void Bottle::init() {
    if (!scene)
        return;
    sprite = scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this), "", 25);
    // A target straight above or below gives 0 and counts as Right. burstRun later reads this
    // facing to choose the way its row runs.
    if (targetX - x < 0.0f) {
        facing = Facing::Left;
        sprite->play("ClubBoss/Left/Bottle", 0.0);
    } else {
        facing = Facing::Right;
        sprite->play("ClubBoss/Right/Bottle", 0.0);
    }
}

bool Bottle::outsideMap() const {
    Stage* play = bosskit::stage(*this);
    const Tilemap* map = play ? play->map() : nullptr;
    // Without a stage or a map the bottle counts as outside, so update removes it instead of
    // letting it fly on.
    if (!map)
        return true;
    const auto right = static_cast<float>(map->width * map->tilewidth);
    const auto bottom = static_cast<float>(map->height * map->tileheight);
    return x < -16.0f || x > right + 16.0f || y < -16.0f || y > bottom + 16.0f;
}

void Bottle::update(double dt) {
    // The place is worked out afresh from the flight's share p, so no rounding builds up. Sideways
    // the flight is even, downwards it gathers speed: from (100, 50) to (200, 130), p = 0.5 gives
    // (150, 70).
    const auto p = static_cast<float>(stateTime / tuning().bottleFlightTime);
    x = (targetX - startX) * p + startX;
    y = p * p * (targetY - startY) + startY;
    Actor::update(dt);
    if (outsideMap()) {
        bosskit::giveUp(*this);
        return;
    }
    if (stateTime <= tuning().bottleFlightTime)
        return;
    burstRun();
}

void Bottle::burstRun() {
    Stage* play = bosskit::stage(*this);
    const Tilemap* map = play ? play->map() : nullptr;
    // With no map this is 0, which leaves the loop below no column to visit.
    const float mapRight = map ? static_cast<float>(map->width * map->tilewidth) : 0.0f;
    // The target is rounded down to its 16 px column and the row starts one column further on: for
    // a targetX of 100 the column is 96, so the first burst stands at 112 going right or at 80
    // going left.
    const float column = std::floor(targetX / 16.0f) * 16.0f;
    const float stepX = facing == Facing::Left ? -16.0f : 16.0f;
    double delay = 0.0;
    double step = tuning().burstFirstStep;
    // A row that meets no wall ends at the map's edge: outside the map every tile reads as empty.
    for (float cx = column + stepX; play && cx >= 0.0f && cx < mapRight; cx += stepX) {
        // The probe is the middle of the column, 8 px above the target's height, so the ground the
        // row runs along does not stop it but a wall standing on it does.
        if (play->isSolidTile(play->getCollisionTile(cx + 8.0f, targetY - 8.0f), true))
            break;
        play->spawn<Burst>(cx, targetY, delay);
        // The gaps widen as the row goes on: with a first step of 0.1 and a growth of 0.02 the
        // delays are 0, 0.1 and 0.22.
        delay += step;
        step += tuning().burstStepGrowth;
    }
    bosskit::giveUp(*this);
}

// --- Crate --------------------------------------------------------------------------------------

Crate::Crate(std::uint8_t crateKind, float floorLine, float px, float py,
             const BossDJTuning& record)
    : Actor(px, py), kind(crateKind), floorY(floorLine), tuning_(record) {
    gravity = tuning().crateGravity;
    velocityY = -tuning().crateTossSpeed;
    falling.update = [this](double dt) -> State* {
        const auto f = static_cast<float>(dt);
        // Half of this step's gain in speed is added to the old speed, which gives the exact path
        // under steady gravity. With gravity 400, velocityY -100 and dt 0.1, y changes by -8 and
        // the speed becomes -60.
        y += (gravity * f * 0.5f + velocityY) * f;
        velocityY = std::clamp(gravity * f + velocityY, -tuning().crateMaxFallSpeed,
                               tuning().crateMaxFallSpeed);
        if (y <= floorY)
            return &falling;
        // A kind other than these two drops nothing. This runs once, because the return below
        // leaves the falling state.
        if (kind == WithHopper && scene) {
            setLoose(*scene, "Hopper", Facing::None, x, floorY - 8.0f, 0.0);
        } else if (kind == WithHealth && scene) {
            scene->spawn<Pickup>(x, floorY, static_cast<std::int32_t>(Pickup::Health));
        }
        y = floorY - 8.0f;
        return &breaking;
    };

    breaking.onEnter = [this] {
        bosskit::playSound(*this, "explosion-small");
        if (sprite)
            sprite->play("Particles/Explosions/Medium", 0.0);
    };
    // An empty animation means the explosion has played out; with no sprite the crate goes at the
    // first update. The pendingRemoval test keeps it from being given up twice.
    breaking.update = [this](double) -> State* {
        if ((!sprite || !sprite->animation) && !pendingRemoval)
            bosskit::giveUp(*this);
        return &breaking;
    };
}

Crate::~Crate() = default;

void Crate::init() {
    if (!scene)
        return;
    sprite =
        scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this), "Crate/Intact", 50);
    setState(&falling);
}
