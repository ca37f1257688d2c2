/*
 * Runs a boss fight as a state machine: the constructor fills the states with lambdas, init() adds
 * the sprites and starts the wait, and each update returns the state to run next. After the
 * entrance the fight is a loop of a dive, tentacles striking one after another, a return near the
 * hero and a chase inside a ring of bubbles. The chase has no exit of its own; hurt() breaks it
 * off, with another dive or with the death. Hits and movement meet in bubblesLeft, which hurt()
 * lowers and the chase turns into speed.
 */
#include "bosses/splash_boss.h"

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
// Defined ahead of the registration that refers to it: objects in one source file are constructed
// in order of definition.
const SplashBossFactory splashBossFactory;
EntityFactoryRegistration splashBossRegistration("SplashBoss", splashBossFactory);

constexpr double Pi = std::numbers::pi;
constexpr const char* BubblePop = "Archibald/BubblePop";
// Doubles as the mark of a live shield bubble: hurt() counts a hit only while the sprite's name is
// this one.
constexpr const char* BubbleWobble = "Archibald/BubbleWobble";

} // namespace

std::unique_ptr<Entity> SplashBossFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<SplashBoss>(object);
}

// Only wires the states; the sprites wait for init(), so the lambdas must not run before it.
// tuning_ has to be set before the build calls, because buildEmergence() reads emergeHoldTime at
// once, while the other times are read as the states run.
SplashBoss::SplashBoss(const Tilemap::MapObject& object, const SplashBossTuning& record)
    : Actor(object), bosskit::Arena(object), hitPoints(record.maxHitPoints), tuning_(record) {
    // A fixed start for the random numbers behind the tentacles' places and order.
    randomSeed = Seed;
    // Like every boss it stays awake off screen: it rises at the arena's far side, which a view
    // that follows the hero at the near side leaves out of the range the play scene keeps awake.
    deactivateOffscreen = false;
    // The moves by name, for the diagnosis of a lost fight.
    for (const auto& [state, name] : {std::pair<State*, const char*>{&emerge, "emerge"},
                                      std::pair<State*, const char*>{&emergeHold, "emerge"},
                                      std::pair<State*, const char*>{&emergePause, "emerge"},
                                      std::pair<State*, const char*>{&submerge, "dive"},
                                      std::pair<State*, const char*>{&tentacleWarn, "tentacles"},
                                      std::pair<State*, const char*>{&tentacleStrike, "tentacles"},
                                      std::pair<State*, const char*>{&surface, "surface"},
                                      std::pair<State*, const char*>{&chase, "bubble chase"}})
        state->name = name;

    buildEmergence();
    buildFight();
    buildDefeat();
}

// The entrance, played once: the hero is locked when intro begins and gets control back through
// the callback given to emergeHold. It leads into submerge, so the first attack is the tentacles
// and not the chase.
void SplashBoss::buildEmergence() {
    waiting.update = [this](double) -> State* {
        if (heroAcross(*this, arenaLeft + tuning().wakeInset))
            return &intro;
        return &waiting;
    };

    intro.onEnter = [this] {
        if (Player* player = bosskit::hero(*this)) {
            player->walkTargetX = 0.0f;
            player->setState(player->state(Player::Locked));
        }
        // The head takes its place on the floor near the right wall only now; the bubbles of intro
        // rise from that spot before it shows.
        bosskit::lockArena(*this, true);
        x = arenaRight - tuning().riseInset;
        y = arenaBottom;
    };
    intro.update = [this](double dt) -> State* {
        if (bubblePuff(x, y, 16.0f, dt))
            bosskit::playSound(*this, "bubble-small");
        return stateTime > tuning().introTime ? &emerge : &intro;
    };

    emerge.onEnter = [this] {
        playAnimation("HeadSpawn");
        bosskit::playSound(*this, "splash02");
        splashPair(0.6f);
    };
    emerge.update = [this](double) -> State* {
        return stateTime > tuning().emergeTime ? &emergeHold : &emerge;
    };

    bosskit::hold(*this, emergeHold, tuning().emergeHoldTime, emergePause, [this] {
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
    });

    emergePause.update = [this](double) -> State* {
        return stateTime > tuning().emergePauseTime ? &submerge : &emergePause;
    };
}

void SplashBoss::buildFight() {
    submerge.onEnter = [this] {
        playAnimation("HeadDespawn");
        splash(x, y, 0.6f);
        bosskit::playSound(*this, "splash02");
        // One tentacle in each eighth of the arena, at a random place inside it.
        const auto w = static_cast<std::int32_t>(std::lround(arenaRight - arenaLeft - 1.0f));
        // The floor of 1 keeps the modulo below from dividing by zero in a tiny arena. With 8
        // tentacles and an arena 320 px wide, w is 319 and s is 39, so the tentacle at k = 2 lands
        // 78.5 to 116.5 px from the left wall.
        const std::int32_t s = std::max(1, w / TentacleCount);
        for (int k = 0; k < TentacleCount; ++k) {
            // Drawn even when the sprite is absent, so the sequence does not depend on which
            // sprites exist.
            const std::uint32_t r = bosskit::nextRandom(randomSeed);
            if (tentacles[static_cast<std::size_t>(k)])
                tentacles[static_cast<std::size_t>(k)]->x =
                    arenaLeft + static_cast<float>(k * s) +
                    static_cast<float>(r % static_cast<std::uint32_t>(s)) + 0.5f;
        }
        // A Fisher-Yates shuffle, so the strikes do not simply run from left to right. The places
        // are already dealt out, and swapping pointers changes only the order of attack. The
        // condition tests i before lowering it, so the unsigned counter never wraps inside the
        // body.
        for (std::uint32_t i = TentacleCount; i-- > 0;) {
            const std::uint32_t j = bosskit::nextRandom(randomSeed) % (i + 1);
            std::swap(tentacles[i], tentacles[j]);
        }
        tentacleIndex = 0;
    };
    submerge.update = [this](double) -> State* {
        return stateTime > tuning().submergeTime ? &tentacleWarn : &submerge;
    };

    tentacleWarn.update = [this](double dt) -> State* {
        // Bubbles over the spot give away where the coming strike will be.
        if (const Sprite* tentacle = tentacles[static_cast<std::size_t>(tentacleIndex)])
            bubblePuff(tentacle->x, tentacle->y, 8.0f, dt);
        return stateTime > tuning().tentacleWarnTime ? &tentacleStrike : &tentacleWarn;
    };

    tentacleStrike.onEnter = [this] {
        Sprite* tentacle = tentacles[static_cast<std::size_t>(tentacleIndex)];
        if (!tentacle)
            return;
        tentacle->play(tentacle->x > heroX() ? "Archibald/Left/TentacleStrike"
                                             : "Archibald/Right/TentacleStrike",
                       0.0);
        bosskit::playSound(*this, "splash03");
        splash(tentacle->x, tentacle->y, 0.5f);
    };
    tentacleStrike.update = [this](double) -> State* {
        if (stateTime <= tuning().tentacleStrikeTime)
            return &tentacleStrike;
        // Moves on only after a full strike, so warning and strike share one index. Past the last
        // tentacle the head surfaces; otherwise the next one gives its warning.
        tentacleIndex += 1;
        return tentacleIndex >= TentacleCount ? &surface : &tentacleWarn;
    };

    surface.onEnter = [this] {
        const float hx = heroX();
        // Snaps to the nearest multiple of 16 px, plus half a pixel, then keeps 24 px from the
        // walls: a hero at 100 gives 96.5. The arena must be at least 48 px wide, or the clamp's
        // bounds cross.
        x = std::clamp(16.0f * std::round(hx / 16.0f) + 0.5f, arenaLeft + 24.0f,
                       arenaRight - 24.0f);
        if (hx < arenaLeft + 2.0f) {
            facing = Facing::Left;
        } else if (hx > arenaRight - 2.0f) {
            facing = Facing::Right;
        } else if (const Player* player = bosskit::hero(*this)) {
            facing = player->facing == Facing::Left ? Facing::Right : Facing::Left;
        }
    };
    surface.update = [this](double dt) -> State* {
        if (stateTime <= tuning().surfaceTime) {
            if (bubblePuff(x, y, 16.0f, dt))
                bosskit::playSound(*this, "bubble-small");
            return &surface;
        }
        splashPair(0.3f);
        // Must come before playAnimation(), which picks the left or right animation from facing at
        // the moment of the call.
        facing = heroX() > x ? Facing::Right : Facing::Left;
        playAnimation("HeadSpawn");
        bosskit::playSound(*this, "splash02");
        return &chase;
    };

    // Each chase starts with a full ring, whatever was popped in the last one: the bubbles gather
    // just above the head and the update spreads them out.
    chase.onEnter = [this] {
        chaseStep = 0.0f;
        for (Sprite* bubble : bubbles) {
            if (!bubble)
                continue;
            bubble->x = x;
            bubble->y = y - 16.0f;
            bubble->play(BubbleWobble, 0.0);
        }
        bubblesLeft = BubbleCount;
    };
    chase.update = [this](double dt) -> State* {
        const float hx = heroX();
        // With the full ring the limit is 0 and the head stays put; with half the bubbles popped
        // it is half of chaseTopSpeed. Popping the shield therefore makes the head more dangerous.
        const float limit =
            (1.0f - static_cast<float>(bubblesLeft) / static_cast<float>(BubbleCount)) *
            tuning().chaseTopSpeed;
        const float v = std::clamp((hx - x) * tuning().chasePull, -limit, limit);
        chaseStep = static_cast<float>(dt) * v;
        x = std::clamp(x + chaseStep * static_cast<float>(dt), arenaLeft + tuning().wallGap,
                       arenaRight - tuning().wallGap);
        // Plays the turn only when the hero has passed to the other side. Equal positions keep the
        // old facing, and the animation is not restarted on every step.
        if (facing == Facing::Right && x > hx) {
            facing = Facing::Left;
            playAnimation("HeadBlink");
        } else if (facing == Facing::Left && hx > x) {
            facing = Facing::Right;
            playAnimation("HeadBlink");
        }
        const double t = stateTime;
        // Swings between -Pi and Pi, so the ring turns up to half a turn each way instead of
        // spinning round; a full swing takes 2 / orbitSwing seconds.
        const double base = Pi * std::sin(tuning().orbitSwing * Pi * t);
        // The ring opens from half an orbitUnit to 2.5 units across and, below, 3.5 units up and
        // down, each over its own time, then holds that size.
        const double rx =
            tuning().orbitUnit * (2.0 * std::min(t / tuning().orbitWidenTime, 1.0) + 0.5);
        const double ry =
            tuning().orbitUnit * (3.0 * std::min(t / tuning().orbitDeepenTime, 1.0) + 0.5);
        for (int k = 0; k < BubbleCount; ++k) {
            Sprite* bubble = bubbles[static_cast<std::size_t>(k)];
            if (!bubble)
                continue;
            // The angle depends on the bubble's index and not on how many are left, so a popped
            // bubble leaves a gap through which the head can be reached.
            const double a = base + k * 2.0 * Pi / static_cast<double>(BubbleCount);
            bubble->x = static_cast<float>(x + std::cos(a) * rx);
            bubble->y = static_cast<float>((y - tuning().orbitHeight) + std::sin(a) * ry);
        }
        return &chase;
    };
}

void SplashBoss::buildDefeat() {
    dying.onEnter = [this] { bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f); };
    dying.update = [this](double) -> State* {
        return stateTime > tuning().dyingTime ? &dead : &dying;
    };

    dead.onEnter = [this] { bosskit::standDown(*this, explosionLoop.get()); };
    dead.update = [this](double) -> State* { return &dead; };
}

SplashBoss::~SplashBoss() {
    explosionLoop.reset();
}

// Without a scene no sprites are made, which is why the code that uses them checks for null first.
void SplashBoss::init() {
    explosionLoop = bosskit::makeExplosionLoop(*this);
    const qel::ContentHandle<qel::Atlas> atlas = bosskit::atlas();
    if (scene) {
        head = scene->addSprite(this, atlas, static_cast<Actor*>(this), "", 65);
        // Tentacles and bubbles are given no actor, unlike the head: submerge and the chase set
        // their positions by hand. A tentacle's height is fixed here and only its x changes later.
        for (Sprite*& tentacle : tentacles) {
            tentacle = scene->addSprite(this, atlas, static_cast<Actor*>(nullptr), "", 64);
            tentacle->y = arenaBottom;
        }
        for (Sprite*& bubble : bubbles)
            bubble = scene->addSprite(this, atlas, static_cast<Actor*>(nullptr), "", 25);
    }
    // It rises by the right wall, so it looks left, into the arena.
    facing = Facing::Left;
    bubbleEmitter = bosskit::emitter(*this, "Particles/Bubble", ParticleEmitter::Line);
    bubbleEmitter.directionMode = ParticleEmitter::AsGiven;
    // Straight up, as y grows downward.
    bubbleEmitter.direction = static_cast<float>(-Pi / 2.0);
    bubbleEmitter.directionSpread = 0.0f;
    bubbleEmitter.speed = 70.0f;
    bubbleEmitter.speedSpread = 20.0f;
    bubbleEmitter.lifetime = 0.3f;
    bubbleEmitter.particleDepth = 35;
    changeState(&waiting);
}

// Bubbles are tested first, so one can be popped even while hurtTimer shields the head. The outer
// null check keeps a null sprite from matching an empty bubble slot.
HurtResult SplashBoss::hurt(Sprite* sprite, const qel::Atlas::Hitbox&, int, float, float) {
    if (sprite) {
        for (Sprite* bubble : bubbles) {
            if (bubble != sprite)
                continue;
            // Only a bubble of the shield counts: one already popping (or never blown) would
            // otherwise drive the count below zero and the head past its top speed.
            if (bubble->name != BubbleWobble || bubblesLeft < 1)
                return HurtResult::Ignored;
            bubblesLeft -= 1;
            bosskit::playSound(*this, "bubble-pop");
            bubble->play(BubblePop, 0.0);
            return HurtResult::Hurt;
        }
    }
    // A beaten head whose shield has run out before its death ends takes no more blows.
    if (hurtTimer > 0.0 || !sprite || sprite != head || hitPoints < 1)
        return HurtResult::Ignored;
    hitPoints -= 1;
    if (hitPoints > 0) {
        bosskit::playSound(*this, "enemy-hurt01");
        head->flashTimer = tuning().flashTime;
        bosskit::shield(*this, tuning().hurtTime);
        // Counts the hit points left, not the hits dealt: with 12 points and hitsPerDive 4 it
        // dives at 8 and at 4. hitsPerDive must not be 0.
        if (hitPoints % tuning().hitsPerDive == 0) {
            // The dive itself does not touch the bubbles, so they are burst here before the state
            // changes.
            popAllBubbles();
            setState(&submerge);
        }
        return HurtResult::Hurt;
    }
    bosskit::playSound(*this, "boss-death");
    popAllBubbles();
    head->flashTimer = tuning().beatenFlashTime;
    bosskit::shield(*this, tuning().beatenShieldTime);
    setState(&dying);
    return HurtResult::Killed;
}

void SplashBoss::playAnimation(const std::string& name) {
    if (head)
        head->play((facing == Facing::Left ? "Archibald/Left/" : "Archibald/Right/") + name, 0.0);
}

// Starts from the head's own position, so if heroPosition leaves the values alone the hero counts
// as level with the head: no pull and no turn.
float SplashBoss::heroX() const {
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hx;
}

// Emits at most one puff per call and returns true when it did, so a caller can add the sound. The
// timer is shared by the states that bubble.
bool SplashBoss::bubblePuff(float px, float py, float w, double dt) {
    bubbleTimer -= dt;
    if (bubbleTimer >= 0.0)
        return false;
    // Set afresh, not added to, so a long step gives one puff and no backlog. With steps of 0.02 s
    // the timer runs 0.03, 0.01, -0.01 and every third call puffs.
    bubbleTimer = 0.05;
    bubbleEmitter.offsetX = -w;
    bubbleEmitter.offsetY = 0.0f;
    bubbleEmitter.endX = w;
    bubbleEmitter.endY = 0.0f;
    bubbleEmitter.emit(px, py, 0.0f);
    return true;
}

void SplashBoss::splash(float px, float py, float delay) {
    // A local emitter, so these settings do not leak into bubbleEmitter.
    ParticleEmitter burst = bosskit::emitter(*this, "Particles/Splash", ParticleEmitter::Circle);
    burst.offsetY = -16.0f;
    burst.delay = delay;
    burst.particleDepth = 51;
    burst.options = 4u;
    burst.emit(px, py, 0.0f);
}

void SplashBoss::splashPair(float spread) {
    // Mirrors one burst to both sides, along a line from 16 to 80 px out from the head, which
    // leaves the middle clear.
    for (const float side : {1.0f, -1.0f}) {
        ParticleEmitter burst = bosskit::emitter(*this, "Particles/Splash", ParticleEmitter::Line);
        burst.offsetX = 16.0f * side;
        burst.offsetY = -16.0f;
        burst.endX = 80.0f * side;
        burst.endY = -16.0f;
        burst.count = 4;
        burst.delayStep = spread;
        burst.particleDepth = 51;
        burst.options = 5u;
        burst.emit(x, y, 0.0f);
    }
}

// Leaves bubblesLeft alone: the next chase resets it, and hurt() ignores a popping bubble by its
// name. Bubbles whose animation is gone are skipped, as play() would show their pop again.
void SplashBoss::popAllBubbles() {
    for (Sprite* bubble : bubbles)
        if (bubble && !bosskit::animationGone(bubble))
            bubble->play(BubblePop, 0.0);
}
