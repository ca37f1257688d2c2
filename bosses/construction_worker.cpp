/*
 * Runs a boss fight as a state machine, together with the hammers the boss throws. The constructor
 * wires each state with lambdas, and init creates the sprite and the explosion sound before it
 * enters the first state. He waits for the hero, falls in, lands and throws; from then on regroup
 * chooses between another throw and a crouch that ends in a leap. In each frame update moves the
 * body first and then lets the current state test the new position against the tiles. The last
 * hit, taken in hurt, leads through dying and exploded to defeated.
 */
#include "bosses/construction_worker.h"

#include "bosses/boss_kit.h"
#include "engine/sound.h"
#include "game/run_state.h"
#include "game/view.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace {
const ConstructionWorkerFactory constructionWorkerFactory;
// Statics in one file are built from top to bottom, so the factory above exists before it is
// registered here.
EntityFactoryRegistration constructionWorkerRegistration("ConstructionWorker",
                                                         constructionWorkerFactory);

constexpr float Pi = std::numbers::pi_v<float>;

// Snaps down to the 16 px grid, 0.0625 being 1/16: 37 gives 32, and -5 gives -16.
float cellFloor(float v) {
    return std::floor(v * 0.0625f) * 16.0f;
}

// Snaps up to the grid: 37 gives 48, while 32 stays 32.
float cellCeil(float v) {
    return std::ceil(v * 0.0625f) * 16.0f;
}

} // namespace

std::unique_ptr<Entity> ConstructionWorkerFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<ConstructionWorker>(object);
}

// The lambdas capture this and return the addresses of member states, so the object has to stay
// where it was built. An update that returns its own state stays in it; returning another one
// switches.
ConstructionWorker::ConstructionWorker(const Tilemap::MapObject& object,
                                       const ConstructionWorkerTuning& record)
    : Actor(object), bosskit::Arena(object), tuning_(record) {
    // Named for whoever reads which move is in play.
    for (const auto& [state, name] :
         std::initializer_list<std::pair<State*, const char*>>{{&waitForHero, "waitForHero"},
                                                               {&fallIn, "fallIn"},
                                                               {&introLanding, "introLanding"},
                                                               {&regroup, "regroup"},
                                                               {&crouch, "crouch"},
                                                               {&leap, "leap"},
                                                               {&throwHammer, "throwHammer"},
                                                               {&dying, "dying"},
                                                               {&exploded, "exploded"},
                                                               {&defeated, "defeated"}})
        state->name = name;
    hittable = false; // harmless until he has landed
    deactivateOffscreen = false;
    respawnsAtSpawn = false;
    // He starts 16 px inside the right edge at the top, because fallIn carries him to the left.
    spawnX = arenaRight - 16.0f;
    spawnY = arenaTop;
    hitPoints = tuning().maxHitPoints;

    waitForHero.update = [this](double) -> State* {
        float hx = 0.0f, hy = 0.0f;
        // heroPosition has to come first, since it fills hx and hy for the tests after it. A hero
        // exactly at arenaBottom counts as inside, as that is the floor height landOnFloor uses.
        if (bosskit::heroPosition(*this, hx, hy) &&
            static_cast<double>(hx) >= static_cast<double>(arenaLeft) + tuning().fallInReach &&
            hx < arenaRight && hy > arenaTop && hy <= arenaBottom)
            return &fallIn;
        return &waitForHero;
    };

    fallIn.onEnter = [this] {
        gravity = tuning().fallInGravity;
        velocityX = -tuning().fallInSpeedX;
        velocityY = tuning().fallInSpeedY;
        bosskit::startFight(*this);
        playAnimation("Jump");
    };
    fallIn.update = [this](double) -> State* {
        // The time limit ends a fall that never meets a solid tile; landOnFloor then puts him on
        // the arena's floor.
        if (solid(x, y) || stateTime > tuning().landLongest) {
            landOnFloor();
            // Without this, flightStep would go on pulling him down in the states that follow.
            gravity = velocityX = velocityY = 0.0f;
            return &introLanding;
        }
        return &fallIn;
    };

    introLanding.onEnter = [this] {
        bosskit::playSound(*this, "land3");
        hittable = true;
        playAnimation("Land");
        landingSmoke();
    };
    introLanding.update = [this](double) -> State* {
        return stateTime > tuning().introLandingTime ? &throwHammer : &introLanding;
    };
    // This sits on the way out of the landing and not in throwHammer.onEnter, because regroup
    // enters throwHammer again and again and the hero must not be forced to idle each time.
    introLanding.onExit = [this] {
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
    };

    throwHammer.onEnter = [this] { playAnimation("Throw"); };
    bosskit::hold(*this, throwHammer, tuning().throwHammerTime, regroup, [this] {
        bosskit::playSound(*this, "swoosh1");
        const std::int32_t n = throwCount;
        throwCount = n + 1;
        // A hero at exactly his x counts as being on the left.
        const float s = heroX() > x ? 1.0f : -1.0f;
        // Even throws fly high, odd ones low.
        const float hy = n % 2 == 0 ? y - tuning().highThrowHeight : y - tuning().lowThrowHeight;
        // With no vertical speed and no gravity the hammer keeps the height chosen above, and
        // bounce mode 0 makes it burst on the first solid tile it meets.
        if (scene)
            scene->spawn<Hammer>(x + tuning().throwReach * s, hy, tuning().throwSpeed * s, 0.0f,
                                 0.0f, std::uint8_t{0}, tuning());
    });

    regroup.update = [this](double) -> State* {
        // With no hero, heroX gives his own x, so the distance is 0 and he crouches if crouchRange
        // is above 0.
        if (stateTime > tuning().regroupTime)
            return std::fabs(heroX() - x) < tuning().crouchRange ? &crouch : &throwHammer;
        return &regroup;
    };

    crouch.onEnter = [this] { playAnimation("Duck"); };
    crouch.update = [this](double) -> State* {
        return stateTime > tuning().crouchTime ? &leap : &crouch;
    };

    leap.onEnter = [this] {
        gravity = tuning().leapGravity;
        velocityY = -tuning().leapSpeedY;
        // The hero is on the side s; he leaps the other way and scatters hammers toward the
        // hero, unless a wall right behind him sends him over the hero instead.
        const float s = heroX() - x < 0.0f ? -1.0f : 1.0f;
        // The probe is 20 px behind him and 8 px above his feet, so that the floor he stands on is
        // not taken for a wall. With the hero to the right and him at (100, 200), it tests (80,
        // 192).
        if (solid(x - 20.0f * s, y - 8.0f)) {
            velocityX = tuning().leapSpeedX * s;
        } else {
            // Only the sideways speed t[0] is mirrored by s; t[1] is vertical and serves both
            // sides. Bounce mode 1 lets these hammers rebound.
            for (const auto& t : tuning().scatterThrows)
                if (scene)
                    scene->spawn<Hammer>(x + 8.0f * s, y - 32.0f, t[0] * s, t[1],
                                         tuning().scatterGravity, std::uint8_t{1}, tuning());
            velocityX = -tuning().leapSpeedX * s;
        }
        bosskit::playSound(*this, "swoosh2");
        playAnimation("Jump");
    };
    leap.update = [this](double) -> State* {
        // The wall is probed 12 px ahead and he is set 12 px from its edge. Moving left at x 105
        // the probe is at 93, which snaps up to 96, so he ends at 108.
        if (velocityX < 0.0f && solid(x - 12.0f, y)) {
            velocityX = 0.0f;
            x = cellCeil(x - 12.0f) + 12.0f;
        }
        if (velocityX > 0.0f && solid(x + 12.0f, y)) {
            velocityX = 0.0f;
            // The mirror case: at x 70 the probe is at 82, which snaps down to 80, so he ends at
            // 68.
            x = cellFloor(x + 12.0f) - 12.0f;
        }
        if (solid(x, y) || stateTime > tuning().landLongest) {
            gravity = velocityX = velocityY = 0.0f;
            landOnFloor();
            // Facing has to be set before playAnimation, which picks the left or right pictures by
            // it. After init it changes only here, so he keeps it through throws and leaps.
            facing = heroX() - x >= 0.0f ? Facing::Right : Facing::Left;
            bosskit::playSound(*this, "land3");
            playAnimation("Land");
            return &regroup;
        }
        return &leap;
    };

    dying.onEnter = [this] {
        bosskit::shield(*this, tuning().beatenShieldTime);
        if (sprite)
            sprite->flashTimer = tuning().beatenFlashTime;
        // Hammers still in flight go at once, so none outlasts the fight.
        if (scene)
            scene->removeAll<Hammer>();
        bosskit::stopMusic(*this);
        // He is knocked away from the hero. This state has no floor test and ends on time alone.
        velocityX = x > heroX() ? tuning().defeatDriftSpeed : -tuning().defeatDriftSpeed;
        velocityY = -tuning().defeatHopSpeed;
        gravity = tuning().defeatGravity;

        playAnimation("Hurt");
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f);
    };
    dying.update = [this](double) -> State* {
        return stateTime > tuning().dyingTime ? &exploded : &dying;
    };

    exploded.onEnter = [this] {
        // The hero is checked when dying ends, not at the last blow: if he is down by then,
        // keepBeaten is skipped.
        if (!bosskit::heroIsDown(*this))
            bosskit::keepBeaten(*this);
        bosskit::heroKneels(*this, 0);
        bosskit::endExplosions(*this, explosionLoop.get());
    };
    exploded.update = [this](double) -> State* {
        return stateTime > tuning().explodedTime ? &defeated : &exploded;
    };

    // The kit supplies the behaviour of the last state, which is why defeated has no lambdas here.
    bosskit::outro(*this, defeated);
}

ConstructionWorker::~ConstructionWorker() {
    explosionLoop.reset();
}

void ConstructionWorker::init() {
    sprite = bosskit::addSprite(*this, 103);
    explosionLoop = bosskit::makeExplosionLoop(*this);
    facing = Facing::Left;
    // This comes last, so that the sprite, the sound and the facing are in place before any state
    // runs.
    setState(&waitForHero);
}

// Silences the loop if he is removed in the middle of his explosions.
void ConstructionWorker::onRemove() {
    bosskit::stopInstance(explosionLoop.get());
}

void ConstructionWorker::update(double dt) {
    // Moving comes before the state's tests: a leap starts with his feet on a floor tile, and
    // testing first would land him again at once.
    bosskit::flightStep(*this, velocityX, velocityY, gravity, dt);
    Actor::update(dt);
}

HurtResult ConstructionWorker::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    // Once beaten he takes no more hits: a late blow would run the death sequence again.
    if (hurtTimer > 0.0 || hitPoints <= 0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    // A blow that leaves hit points does not change the state, so the move in progress carries on
    // under the shield.
    if (hitPoints > 0) {
        bosskit::playSound(*this, "enemy-hurt01");
        bosskit::shield(*this, tuning().hurtTime);
        if (sprite)
            sprite->flashTimer = tuning().hurtFlashTime;
        return HurtResult::Hurt;
    }
    bosskit::playSound(*this, "boss-death");
    bosskit::shield(*this, tuning().beatenShieldTime);
    setState(&dying);
    return HurtResult::Killed;
}

void ConstructionWorker::playAnimation(const std::string& name) {
    if (sprite)
        sprite->play(
            (facing == Facing::Left ? "ConstructionWorker/Left/" : "ConstructionWorker/Right/") +
                name,
            0.0);
}

bool ConstructionWorker::solid(float px, float py) const {
    return bosskit::solidAt(*this, px, py);
}

float ConstructionWorker::heroX() const {
    // Starting from his own position makes the distance 0 when heroPosition writes nothing.
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hx;
}

void ConstructionWorker::landingSmoke() {
    bosskit::landingSmoke(*this, x, y);
}

// Inside a solid tile his feet go to the top of that 16 px cell, so 203 becomes 192. This fits as
// long as one step sinks him by less than a cell. Otherwise the time limit has run out, and he is
// put on the arena's floor within its side walls.
void ConstructionWorker::landOnFloor() {
    if (solid(x, y)) {
        y = cellFloor(y);
        return;
    }
    x = std::clamp(x, arenaLeft, arenaRight);
    y = arenaBottom;
}

// --- Hammer --------------------------------------------------------------------------------------

Hammer::Hammer(float px, float py, float vx, float vy, float g, std::uint8_t bounceMode,
               const ConstructionWorkerTuning& record)
    : Actor(px, py), bounces(bounceMode), velocityX(vx), velocityY(vy), gravity(g),
      tuning_(record) {
    flying.onEnter = [this] {
        // Picked once at launch; a later bounce turns the speed but not the picture.
        if (sprite)
            sprite->play(velocityX < 0.0f ? "ConstructionWorker/Right/Hammer"
                                          : "ConstructionWorker/Left/Hammer",
                         0.0);
    };
    flying.update = [this](double dt) -> State* {
        const bool bouncing = bounces != 0;
        if (!bouncing) {
            // A thrown hammer leaves fast and slows toward a cruise speed.
            const float cruise =
                velocityX < 0.0f ? -tuning().hammerCruiseSpeed : tuning().hammerCruiseSpeed;
            // Each step closes a share of the gap to the cruise speed. If hammerSlowing were 2, a
            // step of 0.05 s would take 200 toward a cruise of 120 by a tenth of the 80 between
            // them, to 192. The cruise takes the sign of velocityX, so the direction is kept.
            velocityX += (cruise - velocityX) * tuning().hammerSlowing * static_cast<float>(dt);
        }
        if (velocityX != 0.0f) {
            const float px = velocityX > 0.0f ? x + 4.0f : x - 4.0f;
            // The side is tested at the height before this step, and the floor and ceiling below
            // at the x before it, so a hit on one axis is not mistaken for one on the other.
            if (solid(px, prevY)) {
                if (!bouncing)
                    return &exploding;
                x = velocityX > 0.0f ? cellFloor(x) - 5.0f : cellCeil(x) + 5.0f;
                velocityX = -velocityX;
            }
        }
        if (velocityY != 0.0f) {
            const bool falling = velocityY > 0.0f;
            if (solid(prevX, falling ? y + 4.0f : y - 4.0f)) {
                if (!bouncing)
                    return &exploding;
                if (falling) {
                    y = cellFloor(y) - 5.0f;
                    // Only floor hits count toward the limit; walls and ceilings turn the hammer
                    // without using one up.
                    floorBounces += 1;
                } else {
                    y = cellCeil(y) + 5.0f;
                }
                velocityY = -velocityY;
            }
        }
        // The limit has to be exceeded: with hammerBounces at 2, the third floor hit bursts it.
        return floorBounces > tuning().hammerBounces ? &exploding : &flying;
    };

    exploding.onEnter = [this] {
        bosskit::playSound(*this, "explosion-small");
        if (sprite)
            sprite->play("Particles/Explosions/Medium", 0.0);
        // update still calls flightStep during the explosion, so the speeds have to be 0 for it to
        // stay in place.
        velocityX = velocityY = gravity = 0.0f;
    };
    exploding.update = [this](double) -> State* {
        if (bosskit::animationGone(sprite))
            bosskit::remove(*this);
        return &exploding;
    };
}

Hammer::~Hammer() = default;

void Hammer::init() {
    sprite = bosskit::addSprite(*this, 45);
    // The sprite has to exist first, because flying.onEnter plays its picture.
    setState(&flying);
}

void Hammer::update(double dt) {
    bosskit::flightStep(*this, velocityX, velocityY, gravity, dt);
    Actor::update(dt);
    // The state may have removed the hammer during Actor::update; returning here avoids removing
    // it twice.
    if (pendingRemoval)
        return;
    // A hammer that leaves the view goes without an explosion, whatever its state. Without a stage
    // there is no view to test, and it stays until it bursts.
    if (Stage* play = bosskit::stage(*this)) {
        const float cx = play->viewCentre().x;
        const float cy = play->viewCentre().y;
        if (x < cx - kViewHalfWidth || x > cx + kViewHalfWidth || y < cy - kViewHalfHeight ||
            y > cy + kViewHalfHeight)
            bosskit::remove(*this);
    }
}

bool Hammer::solid(float px, float py) const {
    return bosskit::solidAt(*this, px, py);
}
