/*
 * Runs the crane fight as a state machine whose states are lambdas wired up in the constructor and
 * started by init. The wait leads through the slide-in and the lowering to a swing that lasts
 * until hurt breaks the blade; the collapse then leads into a loop of brake and fire that lasts
 * until hurt enters dying. States mostly set speed, swing angle and link spacing, and update
 * applies them afterwards in a fixed order: move, rail ends, chain layout. The rail ends feed back
 * into the fight, since a bounce flips pushDirection, which decides where the next fan pushes the
 * carriage.
 */
#include "bosses/roof_midboss.h"

#include "bosses/boss_kit.h"
#include "engine/angle.h"
#include "engine/easing.h"
#include "engine/sound.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {
// Must stay above the registration: objects at file scope are built in order of definition, and
// the registration takes this one.
const RoofMidbossFactory roofMidbossFactory;
EntityFactoryRegistration roofMidbossRegistration("RoofMidboss", roofMidbossFactory);

constexpr float Pi = std::numbers::pi_v<float>;

// Accepts null because the sprite pointers stay null when init runs without a scene.
void flash(Sprite* sprite, double seconds) {
    if (sprite)
        sprite->flashTimer = seconds;
}

void play(Sprite* sprite, const char* name) {
    if (sprite)
        sprite->play(name, 0.0);
}

} // namespace

// Passes no record, so a crane placed on a map fights with the default tuning.
std::unique_ptr<Entity> RoofMidbossFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<RoofMidboss>(object);
}

// The hit points are read from record and not through tuning(): tuning_ is declared after them in
// the class, so it is not yet built when they are initialised.
RoofMidboss::RoofMidboss(const Tilemap::MapObject& object, const RoofMidbossTuning& record)
    : Actor(object), bosskit::Arena(object), bladeHitPoints(record.collapse.bladeHitPoints),
      hitPoints(record.maxHitPoints), tuning_(record) {
    // Named for the diagnosis of a lost fight, which names the move in play.
    for (const auto& [state, name] :
         {std::pair{&waiting, "waiting"}, std::pair{&arrive, "arrive"},
          std::pair{&slideIn, "slideIn"}, std::pair{&settle, "settle"}, std::pair{&lower, "lower"},
          std::pair{&swing, "swing"}, std::pair{&collapse, "collapse"}, std::pair{&brake, "brake"},
          std::pair{&fire, "fire"}, std::pair{&dying, "dying"}, std::pair{&dead, "dead"},
          std::pair{&gone, "gone"}})
        state->name = name;
    // A fixed seed makes the speeds and jitter of the fans follow the same sequence for every
    // crane built.
    randomSeed = Seed;
    // The crane waits off the arena's right edge; its height never changes.
    spawnX = x = arenaRight + tuning().wake.waitGap;
    spawnY = y = arenaBottom - tuning().rail.height;
    // Like every boss it stays awake off screen: its rail runs high above the floor, out of the
    // band in which the range logic wakes actors, so once switched off it would never arrive.
    deactivateOffscreen = false;

    waiting.update = [this](double) -> State* {
        if (heroAcross(*this, arenaLeft + tuning().wake.wakeGap))
            return &arrive;
        return &waiting;
    };

    // Two locks start here and end in different places: the hero is let go at the end of slideIn,
    // the arena only in gone.
    arrive.onEnter = [this] {
        bosskit::forceHero(*this, Player::Locked);
        bosskit::lockArena(*this, true);
        play(carriage, "CraneBoss/Carriage");
        // Stops one short because the last slot of chain is the blade, which gets its own
        // animation below.
        for (int i = 0; i < LinkCount - 1; ++i)
            play(chain[static_cast<std::size_t>(i)], "CraneBoss/Orb");
        play(blade, "CraneBoss/Sawblade");
    };
    bosskit::hold(*this, arrive, tuning().wake.arriveTime, slideIn,
                  [this] { bosskit::playSound(*this, "crane-screech"); });

    slideIn.update = [this](double) -> State* {
        const auto& m = tuning().slideIn;
        const double t = stateTime;
        // From where it waited to the middle.
        const float waitGap = tuning().wake.waitGap;
        // With an arena from 0 to 400 and a waitGap of 48, x starts at 448 and covers 200 + 48 =
        // 248 px to end at 200. The back-out easing carries it a little past the middle before it
        // returns.
        x = static_cast<float>((arenaRight + waitGap) -
                               qel::ease::backOut(t / m.time) *
                                   ((arenaRight - arenaLeft) / 2.0f + waitGap));
        if (t > m.sparksFrom && t < m.sparksTo)
            railSparks();
        if (t <= m.time)
            return &slideIn;
        // The step that ends the slide has t beyond m.time, where the eased value is no longer
        // exactly 1, so x is set to the middle outright.
        x = midpoint();
        // Ends the Locked state that arrive forced on the hero; without this the hero would stay
        // held as the fight begins.
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
        bosskit::playSound(*this, "crane-brake");
        return &settle;
    };

    settle.update = [this](double) -> State* {
        return stateTime > tuning().slideIn.settleTime ? &lower : &settle;
    };

    lower.update = [this](double) -> State* {
        const auto& m = tuning().lower;
        const double t = stateTime;
        const double e = qel::ease::inOutQuad(t / m.time);
        linkSpacing = static_cast<float>(m.chainSpacing * e);
        if (t <= m.time)
            return &lower;
        // Pins the spacing to its full value, as the last step overshoots the easing's range.
        linkSpacing = static_cast<float>(m.chainSpacing);
        return &swing;
    };

    // Never leaves by itself; the hit that uses up the blade's points switches to collapse. The
    // sines are 0 at time 0, so the swing takes over from the straight chain without a jump.
    swing.update = [this](double dt) -> State* {
        // Preset to the carriage's own position, so that if no hero position is written the pull
        // comes to zero.
        float hx = x, hy = y;
        bosskit::heroPosition(*this, hx, hy);
        const auto& m = tuning().swing;
        // The minus sign drives it away: a hero 80 px to the right gives 80 * 0.25 = 20 px/s² to
        // the left.
        carriageVelocityX -= (hx - x) * static_cast<float>(dt) * m.pull;
        const double t = stateTime;
        // Half-turns times pi give radians. At the defaults the two sines add up to at most 0.97
        // half-turns, just short of a full reversal of the last link.
        swingAngle = static_cast<float>(std::numbers::pi * (m.amplitude * std::sin(m.rate * t) +
                                                            m.ripple * std::sin(m.rippleRate * t)));
        return &swing;
    };

    collapse.onEnter = [this] {
        collapseIndex = LinkCount - 1;
        // The first fan pushes towards the nearer rail end; railEnds flips the sign from then on.
        pushDirection = x > midpoint() ? 1 : -1;
    };
    collapse.update = [this](double) -> State* {
        // Resetting stateTime below makes this a repeating timer. The index runs from the blade up
        // to the top link, so at 0.1 s each the seven pieces take a little over 0.7 s.
        if (stateTime > tuning().collapse.linkTime && collapseIndex >= 0) {
            Sprite* link = chain[static_cast<std::size_t>(collapseIndex)];
            if (link) {
                // The blast needs the link's world position, so it is read before the sprite is
                // cleared.
                linkBlast(link->getWorldX(), link->getWorldY());
                bosskit::clearSprite(link);
            }
            bosskit::playSound(*this, "explosion-small");
            stateTime = 0.0;
            collapseIndex -= 1;
        }
        return collapseIndex < 0 ? &brake : &collapse;
    };

    // Lifts a slow drift left over from the swing to fromSpeed, keeping its direction: 10 px/s
    // becomes 30. A carriage at exactly 0 matches neither case and goes on to fire at the next
    // update.
    brake.onEnter = [this] {
        const float from = tuning().brake.fromSpeed;
        if (carriageVelocityX > 0.0f && carriageVelocityX < from)
            carriageVelocityX = from;
        else if (carriageVelocityX < 0.0f && carriageVelocityX > -from)
            carriageVelocityX = -from;
    };
    brake.update = [this](double dt) -> State* {
        const auto& m = tuning().brake;
        // Speed decays in proportion to itself and would never reach zero, hence the cut-off at
        // stopSpeed. From a push of 200 px/s down to 6 takes about ln(200 / 6) / 2.2 = 1.6 s and
        // covers some 88 px if no rail end intervenes.
        carriageVelocityX -= carriageVelocityX * static_cast<float>(dt) * m.rate;
        if (std::fabs(carriageVelocityX) < m.stopSpeed) {
            carriageVelocityX = 0.0f;
            return &fire;
        }
        return &brake;
    };

    bosskit::hold(*this, fire, tuning().fan.time, brake, [this] {
        bosskit::playSound(*this, "gun-big1");
        fireFan();
        // The push comes after the fan, so the balls leave from where the carriage stood; brake
        // then wears the speed down.
        carriageVelocityX = static_cast<float>(pushDirection) * tuning().fan.push;
    });

    dying.onEnter = [this] {
        const auto& m = tuning().death;
        if (scene)
            scene->removeAll<Bullet>();
        bosskit::shield(*this, m.shieldTime);
        flash(carriage, m.flashTime);
        carriageVelocityX = 0.0f;
        if (explosionLoop)
            explosionLoop->play(true);
        // This scene is the Stage and hides the member of the same name inside the if.
        if (Stage* scene = bosskit::stage(*this))
            scene->setCameraShake({0.4, 0.4, 10.0, 2.0});
        deathBursts();
    };
    dying.update = [this](double) -> State* {
        return stateTime > tuning().death.time ? &dead : &dying;
    };

    dead.onEnter = [this] {
        // Matches what dead.update computes at p = 0, so the new animation starts without a jump.
        if (carriage) {
            carriage->x = 0.0f;
            carriage->y = 32.0f;
        }
        play(carriage, "HoverBoss/ZoomDummy");
        bosskit::playSound(*this, "fan");
        bosskit::endExplosions(*this, explosionLoop.get());
    };
    dead.update = [this](double) -> State* {
        const double flyOff = tuning().death.flyOffTime;
        const double p = stateTime / flyOff;
        if (carriage) {
            // Only the sprite's offset from the crane moves, not the crane's x and y. It ends 272
            // px to the right and 32 + 64 = 96 px down; the back-in easing first draws it slightly
            // left.
            carriage->x = static_cast<float>(272.0 * qel::ease::backIn(p));
            carriage->y = static_cast<float>(32.0 + 64.0 * qel::ease::backOut(p));
        }
        return stateTime > flyOff ? &gone : &dead;
    };

    gone.onEnter = [this] {
        bosskit::clearSprite(carriage);
        // Gone for good: neither the range logic nor a respawn brings the carriage back to its
        // rail.
        bosskit::retire(*this);
        // Releases the lock taken in arrive.
        bosskit::lockArena(*this, false);
    };
    gone.update = [this](double) -> State* { return &gone; };
}

// Defined here because the header only forward-declares SoundInstance, and a unique_ptr needs the
// complete type to delete it.
RoofMidboss::~RoofMidboss() {
    explosionLoop.reset();
}

void RoofMidboss::init() {
    if (scene) {
        const auto atlas = bosskit::atlas();
        carriage = scene->addSprite(this, atlas, static_cast<Actor*>(this), "", 170);
        for (int i = 0; i < LinkCount; ++i)
            chain[static_cast<std::size_t>(i)] =
                scene->addSprite(this, atlas, static_cast<Actor*>(this), "", 100 - i);
        // An alias of the last chain slot, which hurt compares with the struck sprite.
        blade = chain[LinkCount - 1];
    }
    facing = Facing::Left;
    carriageVelocityX = 0.0f;
    explosionLoop = bosskit::makeExplosionLoop(*this);
    changeState(&waiting);
}

// The crane may be removed while dying, so the loop started there is stopped here as well.
void RoofMidboss::onRemove() {
    bosskit::stopInstance(explosionLoop.get());
    if (scene)
        scene->removeAll<Bullet>();
}

void RoofMidboss::update(double dt) {
    // The state runs first, so a speed or angle it sets takes effect in this same step. It may
    // also switch to gone, which is why the check follows it.
    Actor::update(dt);
    if (currentState == &gone)
        return;
    x += carriageVelocityX * static_cast<float>(dt);
    railEnds();
    layoutChain();
}

// Works in two stages chosen by bladeHitPoints: while any are left only the blade takes damage and
// other hits are Blocked, afterwards any hit counts against the carriage. Killed is returned twice
// in a fight, first for the blade and then for the carriage.
HurtResult RoofMidboss::hurt(Sprite* struck, const qel::Atlas::Hitbox&, int, float, float) {
    if (hurtTimer > 0.0)
        return HurtResult::Ignored;
    if (bladeHitPoints >= 1) {
        if (!struck || struck != blade)
            return HurtResult::Blocked;
        bosskit::shield(*this, tuning().hurtTime);
        for (Sprite* link : chain)
            flash(link, tuning().flashTime);
        bladeHitPoints -= 1;
        if (bladeHitPoints > 0) {
            bosskit::playSound(*this, "enemy-hurt01");
            return HurtResult::Hurt;
        }
        changeState(&collapse);
        return HurtResult::Killed;
    }
    // Keeps hits after the death from entering dying again.
    if (hitPoints < 1)
        return HurtResult::Ignored;
    hitPoints -= 1;
    flash(carriage, tuning().flashTime);
    if (hitPoints > 0) {
        bosskit::playSound(*this, "enemy-hurt01");
        bosskit::shield(*this, tuning().hurtTime);
        return HurtResult::Hurt;
    }
    // No shield is set here because dying's onEnter sets its own longer one.
    bosskit::playSound(*this, "boss-death");
    changeState(&dying);
    return HurtResult::Killed;
}

// Acts only on a carriage moving towards the end it has passed. That lets it wait and slide in
// from beyond the right edge, where its speed is still 0, without being clamped to the rail.
void RoofMidboss::railEnds() {
    const auto& m = tuning().rail;
    if (carriageVelocityX < 0.0f && x < arenaLeft + m.endGap) {
        pushDirection = -pushDirection;
        x = arenaLeft + m.endGap;
        // At the left end -200 px/s becomes 100, while -5 becomes 4. The right end mirrors this.
        carriageVelocityX =
            carriageVelocityX < -m.hardSpeed ? m.rebound : m.bounce * carriageVelocityX;
        bosskit::playSound(*this, "crane-brake");
        // With y down, -Pi / 4 points up and right, away from the left edge; the right end uses
        // the angle up and left.
        wallSparks(x - m.endGap, y, -Pi / 4.0f);
    } else if (carriageVelocityX > 0.0f && x > arenaRight - m.endGap) {
        pushDirection = -pushDirection;
        x = arenaRight - m.endGap;
        carriageVelocityX =
            carriageVelocityX > m.hardSpeed ? -m.rebound : m.bounce * carriageVelocityX;
        bosskit::playSound(*this, "crane-brake");
        wallSparks(x + m.endGap, y, -3.0f * Pi / 4.0f);
    }
}

// Places the links relative to the carriage, each from the one above it. The top link stays fixed
// 48 px below.
void RoofMidboss::layoutChain() {
    float lx = 0.0f, ly = 48.0f;
    for (int i = 0; i < LinkCount; ++i) {
        if (i > 0) {
            // Link i bends by i / 6 of swingAngle, so the chain curls instead of swinging as a
            // rod: at 0.6 rad the first segment leans 0.1 and the blade's the full 0.6. The 6 is
            // LinkCount - 1 and must follow it. Pi / 2 is straight down.
            const float a = swingAngle * static_cast<float>(i) / 6.0f + Pi / 2.0f;
            lx += linkSpacing * std::cos(a);
            ly += linkSpacing * std::sin(a);
        }
        if (Sprite* link = chain[static_cast<std::size_t>(i)]) {
            link->x = lx;
            link->y = ly;
        }
    }
}

void RoofMidboss::fireFan() {
    if (!scene)
        return;
    const auto& m = tuning().fan;
    for (int i = 0; i < m.shots; ++i) {
        const std::uint32_t r1 = bosskit::nextRandom(randomSeed);
        const std::uint32_t r2 = bosskit::nextRandom(randomSeed);
        // The draw is scaled to 0..1, which gives 80 to 180 px/s at the defaults.
        const double speed = m.speed + m.speedSpread * (static_cast<double>(r1) / 4294967295.0);
        // The cosine turns the second draw into a factor from -1 to 1 for the jitter. Before
        // jitter the seven balls run from -112.5 to about -73.9 degrees, all upward since y points
        // down.
        const double angle = qel::radians(m.firstAngle) + i * qel::radians(m.angleStep) +
                             std::cos(static_cast<double>(r2)) * qel::radians(m.jitter);
        // Leaves 48 px below the carriage's origin, where the top link used to hang.
        scene->spawn<Bullet>(std::uint8_t{Bullet::Large}, x, y + 48.0f, m.gravity, m.maxFall,
                             static_cast<float>(angle), static_cast<float>(speed));
    }
}

// Called at every step of the slide's spark window, so its count and chance apply per step, unlike
// wallSparks, which runs once per bounce.
void RoofMidboss::railSparks() {
    ParticleEmitter sparks = bosskit::emitter(*this, "Particles/Spark", ParticleEmitter::Circle);
    sparks.count = 3;
    sparks.chance = 0.2f;
    sparks.lifetime = 0.35f;
    sparks.radiusMax = 6.0f;
    sparks.directionMode = ParticleEmitter::AsGiven;
    sparks.direction = -Pi / 2.0f;
    sparks.directionSpread = Pi / 6.0f;
    sparks.speed = 120.0f;
    sparks.speedSpread = 70.0f;
    sparks.options |= ParticleEmitter::GravityOption | ParticleEmitter::CollideOption |
                      ParticleEmitter::FaceVelocityOption;
    sparks.emit(x - 8.0f, y - 20.0f, 0.0f);
}

void RoofMidboss::wallSparks(float px, float py, float direction) {
    ParticleEmitter sparks = bosskit::emitter(*this, "Particles/Spark", ParticleEmitter::Circle);
    sparks.count = 12;
    sparks.lifetime = 0.35f;
    sparks.radiusMax = 6.0f;
    sparks.directionMode = ParticleEmitter::AsGiven;
    sparks.direction = direction;
    sparks.directionSpread = Pi / 6.0f;
    sparks.speed = 120.0f;
    sparks.speedSpread = 70.0f;
    sparks.delayStep = 0.2f;
    sparks.options |= ParticleEmitter::GravityOption | ParticleEmitter::FaceVelocityOption;
    sparks.emit(px, py, 0.0f);
}

void RoofMidboss::linkBlast(float px, float py) {
    ParticleEmitter blast =
        bosskit::emitter(*this, "Particles/Explosions/Medium", ParticleEmitter::Circle);
    blast.count = 3;
    blast.radiusMin = 3.0f;
    blast.radiusMax = 12.0f;
    blast.delayStep = 0.08f;
    blast.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    blast.emit(px, py, 0.0f);
}

// Sets off all three bursts at once on entering dying; their delays spread them out, so
// dying.update has nothing to emit.
void RoofMidboss::deathBursts() {
    ParticleEmitter flashes =
        bosskit::emitter(*this, "Particles/Explosions/Flash", ParticleEmitter::Circle);
    flashes.count = 40;
    flashes.radiusMin = 5.0f;
    flashes.radiusMax = 30.0f;
    flashes.delayStep = 1.8f;
    flashes.options |= ParticleEmitter::AnimateOption;
    flashes.emit(x, y + 18.0f, 0.0f);

    ParticleEmitter blasts =
        bosskit::emitter(*this, "Particles/Explosions/Medium", ParticleEmitter::Circle);
    blasts.count = 8;
    blasts.radiusMin = 10.0f;
    blasts.radiusMax = 36.0f;
    blasts.delay = 1.1f;
    blasts.delayStep = 0.6f;
    blasts.options |= ParticleEmitter::AnimateOption;
    blasts.emit(x, y + 18.0f, 0.0f);

    // The rail's far end gives way too.
    ParticleEmitter railEnd =
        bosskit::emitter(*this, "Particles/Explosions/Medium", ParticleEmitter::Circle);
    railEnd.count = 32;
    railEnd.radiusMin = 10.0f;
    railEnd.radiusMax = 24.0f;
    railEnd.directionMode = ParticleEmitter::AsGiven;
    // With y down this points up and left, back over the arena from beyond its right edge.
    railEnd.direction = 5.0f * Pi / 4.0f;
    railEnd.directionSpread = Pi / 4.0f;
    railEnd.speed = 80.0f;
    railEnd.speedSpread = 20.0f;
    railEnd.delayStep = 2.0f;
    railEnd.options |= ParticleEmitter::AnimateOption;
    railEnd.emit(arenaRight + 32.0f, arenaBottom + 16.0f, 0.0f);
}
