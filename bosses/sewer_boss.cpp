/*
 * Runs a ninja boss fight as a state machine. The constructor wires the states in three groups,
 * entrance, fight and defeat, whose update callbacks return the state to go to next, or their own
 * state to stay. On each update the machine steps first and velocity and gravity are applied after
 * it, so a speed set by a state counts in the same frame. hurt() breaks in from outside and
 * switches to the knockdown or the death fall whatever state is running. Facing is shared between
 * the moves and picks the animations, so the order of turning and playing matters.
 */
#include "bosses/sewer_boss.h"

#include "bosses/boss_kit.h"
#include "engine/sound.h"
#include "game/run_state.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_factory.h"
#include "world/entity_scene.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {
const SewerBossFactory sewerBossFactory;
EntityFactoryRegistration sewerBossRegistration("SewerBoss", sewerBossFactory);

constexpr float Pi = std::numbers::pi_v<float>;
constexpr std::uint32_t Win = 0x80000000u;
// The run's slot for the sewer stage's time.
constexpr std::size_t SewerStageIndex = 3;

} // namespace

std::unique_ptr<Entity> SewerBossFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<SewerBoss>(object);
}

SewerBoss::SewerBoss(const Tilemap::MapObject& object, const SewerBossTuning& record)
    : Actor(object), bosskit::Arena(object), tuning_(record) {
    hitPoints = tuning().maxHitPoints;
    hittable = false;
    deactivateOffscreen = false;
    respawnsAtSpawn = false;
    randomSeed = Seed;
    // Named for the diagnosis of a lost fight, which names the move in play.
    for (const auto& [state, name] : {std::pair{&waiting, "waiting"},
                                      std::pair{&spawn, "spawn"},
                                      std::pair{&stretch, "stretch"},
                                      std::pair{&ready, "ready"},
                                      std::pair{&walk, "walk"},
                                      std::pair{&attack, "attack"},
                                      std::pair{&jumpToWall, "jumpToWall"},
                                      std::pair{&wallAttack, "wallAttack"},
                                      std::pair{&wallThrow, "wallThrow"},
                                      std::pair{&wallSlide, "wallSlide"},
                                      std::pair{&startSpin, "startSpin"},
                                      std::pair{&spin, "spin"},
                                      std::pair{&endSpin, "endSpin"},
                                      std::pair{&knockdown, "knockdown"},
                                      std::pair{&vanish, "vanish"},
                                      std::pair{&reappear, "reappear"},
                                      std::pair{&deathFall, "deathFall"},
                                      std::pair{&deathVanish, "deathVanish"},
                                      std::pair{&deathReappear, "deathReappear"},
                                      std::pair{&laughStart, "laughStart"},
                                      std::pair{&rain, "rain"},
                                      std::pair{&dying, "dying"},
                                      std::pair{&dead, "dead"},
                                      std::pair{&finished, "finished"}})
        state->name = name;

    // The record must be in tuning_ by now: the durations handed to bosskit::hold are read once,
    // while these functions run, whereas the lambdas read tuning() on each call.
    buildIntro();
    buildFight();
    buildDefeat();
}

void SewerBoss::buildIntro() {
    waiting.update = [this](double) -> State* {
        if (heroAcross(*this, arenaLeft + tuning().intro.wakeGap))
            return &spawn;
        return &waiting;
    };

    spawn.onEnter = [this] {
        bosskit::startFight(*this);
        x = arenaRight - tuning().standWallGap;
        y = arenaBottom;
        playAnimation("Spawn");
        bosskit::playSound(*this, "swoosh5");
    };
    spawn.update = [this](double) -> State* {
        return stateTime > tuning().intro.spawnTime ? &stretch : &spawn;
    };

    stretch.onEnter = [this] { playAnimation("Stretch"); };
    stretch.update = [this](double) -> State* {
        return stateTime > tuning().intro.stretchTime ? &ready : &stretch;
    };

    ready.onEnter = [this] {
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
        hittable = true;
    };
    // He came in facing left near the right wall, so the turn sends him right: from 64 px off he
    // walks 32 px before the wall leap.
    bosskit::hold(*this, ready, tuning().intro.readyTime, walk,
                  [this] { facing = facing == Facing::Left ? Facing::Right : Facing::Left; });
}

void SewerBoss::buildFight() {
    walk.onEnter = [this] {
        velocityX = 0.0f;
        playAnimation("Walk");
    };
    walk.update = [this](double dt) -> State* { return walkStep(dt); };

    // Only the stop is left to do here: walkStep() played the strike before turning him, and
    // played from here its path would name the opposite side.
    attack.onEnter = [this] { velocityX = 0.0f; };
    attack.update = [this](double) -> State* {
        return stateTime > tuning().strike.time ? &walk : &attack;
    };

    jumpToWall.onEnter = [this] {
        velocityX = 0.0f;
        // He arrives facing the wall and must face the room before the animation is played.
        // Gravity is zero outside a fall, so with velocityX cleared he hangs where he is put.
        if (facing == Facing::Left) {
            facing = Facing::Right;
            x = arenaLeft;
        } else {
            facing = Facing::Left;
            x = arenaRight;
        }
        y = arenaBottom - tuning().perch.low;
        bosskit::playSound(*this, "swoosh4");
        playAnimation("JumpToWall");
    };
    jumpToWall.update = [this](double) -> State* {
        return cycleDone() ? &wallAttack : &jumpToWall;
    };

    wallAttack.onEnter = [this] {
        playAnimation("WallAttack");
        bosskit::playSound(*this, "swoosh2");
    };
    wallAttack.update = [this](double) -> State* {
        return stateTime > tuning().volley.attackTime ? &wallThrow : &wallAttack;
    };

    wallThrow.onEnter = [this] { wallVolley(); };
    wallThrow.update = [this](double) -> State* {
        if (stateTime <= tuning().volley.throwTime)
            return &wallThrow;
        const auto& m = tuning().slide;
        const std::uint32_t r = bosskit::nextRandom(randomSeed);
        // His own position is the fallback: a distance of 0 fails the test below, which makes him
        // spin whatever the draw.
        float hx = x, hy = y;
        bosskit::heroPosition(*this, hx, hy);
        if (r >= m.drawFrom && std::fabs(hx - x) > m.heroDistance) {
            bosskit::playSound(*this, "slide01");
            playAnimation("WallSlide");
            return &wallSlide;
        }
        return &startSpin;
    };

    // The slides climb the middle and top perches, out of the hero's reach, and the top perch
    // slides back down to the low one he jumps to from the floor: from the upper two alone he
    // would never come within reach again.
    wallSlide.onEnter = [this] {
        const auto& m = tuning().perch;
        // Tested from the top down, since a boss on the top perch passes the middle test too. With
        // perches at 48, 96 and 144 px, 48 leads to 96, 96 to 144 and 144 back to 48.
        if (y <= arenaBottom - m.topFrom)
            slideTargetY = arenaBottom - m.low;
        else if (y <= arenaBottom - m.midFrom)
            slideTargetY = arenaBottom - m.top;
        else
            slideTargetY = arenaBottom - m.mid;
    };
    wallSlide.update = [this](double dt) -> State* {
        const auto& m = tuning().slide;
        if (stateTime > m.waitTime) {
            const float gap = slideTargetY - y;
            // The step shrinks with the gap, which alone would never quite arrive; the minimum of
            // 1 px keeps it at 10 px/s or more, so the slide ends. From a 48 px gap at 60 updates
            // per second the first step is 8 px.
            const float step = m.rate * std::max(std::fabs(gap), 1.0f) * static_cast<float>(dt);
            if (step >= std::fabs(gap)) {
                y = slideTargetY;
                playAnimation("WallIdle");
                return &wallAttack;
            }
            y += gap > 0.0f ? step : -step;
        }
        smoke.emit(x, y - 32.0f, -Pi / 2.0f);
        return &wallSlide;
    };

    startSpin.onEnter = [this] {
        playAnimation("StartSpin");
        bosskit::playSound(*this, "swoosh5");
    };
    startSpin.update = [this](double) -> State* {
        return stateTime > tuning().spin.startTime ? &spin : &startSpin;
    };

    // x is moved directly while velocityX stays 0, and y is left alone, so he crosses at the
    // height of the perch he left.
    spin.update = [this](double dt) -> State* {
        const auto& m = tuning().spin;
        const auto f = static_cast<float>(dt);
        if (facing == Facing::Left) {
            x -= m.speed * f;
            if (x - m.wallGap <= arenaLeft) {
                facing = Facing::Right;
                x = arenaLeft;
                return &endSpin;
            }
        } else {
            x += m.speed * f;
            if (x + m.wallGap >= arenaRight) {
                facing = Facing::Left;
                x = arenaRight;
                return &endSpin;
            }
        }
        return &spin;
    };

    endSpin.onEnter = [this] { playAnimation("EndSpin"); };
    // Back to a volley, now from the opposite wall: volley, slide and spin lead only to each
    // other, and it takes a knockdown or the death fall to bring him to the floor again.
    endSpin.update = [this](double) -> State* { return cycleDone() ? &wallAttack : &endSpin; };

    knockdown.onEnter = [this] { enterFall(); };
    knockdown.update = [this](double dt) -> State* { return landed(dt) ? &vanish : &knockdown; };

    vanish.onEnter = [this] { playAnimation("Despawn"); };
    // The side is drawn as the vanish ends, ahead of reappear's draw for the place. Swapping the
    // two draws would change the fight that a given seed plays.
    bosskit::hold(*this, vanish, tuning().knockdown.vanishTime, reappear, [this] {
        facing = bosskit::nextRandom(randomSeed) >= Win ? Facing::Left : Facing::Right;
    });

    reappear.onEnter = [this] {
        const auto& m = tuning().knockdown;
        const std::uint32_t r = bosskit::nextRandom(randomSeed);
        // The bounds cut the 32-bit range in order: the first eighth is the right wall, the next
        // three eighths the left and the upper half the middle.
        if (r < m.rightBelow)
            x = arenaRight - tuning().standWallGap;
        else if (r < m.leftBelow)
            x = arenaLeft + tuning().standWallGap;
        else
            x = midpoint();
        y = arenaBottom;
        if (scene) {
            setLooseWithRecord(*scene, m.blades, Facing::Left, x, y, 0.0);
            setLooseWithRecord(*scene, m.blades, Facing::Right, x, y, 0.0);
        }
        playAnimation("Spawn");
    };
    reappear.update = [this](double) -> State* {
        return stateTime > tuning().knockdown.reappearTime ? &walk : &reappear;
    };
}

void SewerBoss::buildDefeat() {
    deathFall.onEnter = [this] { enterFall(); };
    deathFall.update = [this](double dt) -> State* {
        return landed(dt) ? &deathVanish : &deathFall;
    };

    deathVanish.onEnter = [this] { playAnimation("Despawn"); };
    bosskit::hold(*this, deathVanish, tuning().death.vanishTime, deathReappear,
                  [this] { x = midpoint(); });

    deathReappear.onEnter = [this] {
        playAnimation("Spawn");
        bosskit::playSound(*this, "swoosh5");
    };
    deathReappear.update = [this](double) -> State* {
        return cycleDone() ? &laughStart : &deathReappear;
    };

    laughStart.onEnter = [this] { playAnimation("LaughStart"); };
    laughStart.update = [this](double) -> State* {
        const auto& m = tuning().death;
        if (stateTime <= m.laughTime) {
            // k runs from 1 to 0 and its cube makes the rise fast at first and slow at the end: at
            // half time k is 0.5, giving 0.875 of 64 px, or 56 px.
            const double k = 1.0 - stateTime / m.laughTime;
            y = arenaBottom - static_cast<float>(m.laughRise * (1.0 - k * k * k));
            return &laughStart;
        }
        return &rain;
    };

    rain.update = [this](double dt) -> State* {
        const auto& m = tuning().rain;
        if (stateTime > m.time)
            return &dying;
        // The rise goes on from the full laughRise so that he does not jump between the states.
        // The rain ends first, at 7 of 8 s, where k is 0.125 and about 31.5 of the 32 px are
        // reached.
        const double k = 1.0 - stateTime / m.riseTime;
        y = arenaBottom - static_cast<float>(tuning().death.laughRise) -
            static_cast<float>(m.rise * (1.0 - k * k));
        if (stateTime < m.dropsUntil) {
            // The timer starts at 0, so the first update already drops stars. It is reset rather
            // than topped up, which limits a long frame to one drop.
            rainTimer -= dt;
            if (rainTimer <= 0.0) {
                bosskit::playSound(*this, "swoosh2");
                rainTimer = m.dropStep;
                ceilingRain();
            }
        }
        return &rain;
    };

    dying.onEnter = [this] {
        if (sprite)
            sprite->flashTimer = tuning().death.flashTime;
        velocityX = velocityY = gravity = 0.0f;
        bosskit::stopMusic(*this);
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f);
    };
    dying.update = [this](double) -> State* {
        return stateTime > tuning().death.dyingTime ? &dead : &dying;
    };

    // dead and finished get no callbacks from the functions above; the finale takes both, with an
    // action that clears the remaining stars and blades.
    bosskit::finale(*this, sprite, explosionLoop, SewerStageIndex, dead, finished, [this] {
        if (scene) {
            scene->removeAll<Shuriken>();
            removeAllOfKind(*scene, "SawBlade");
        }
    });
}

SewerBoss::~SewerBoss() {
    explosionLoop.reset();
}

void SewerBoss::init() {
    sprite = bosskit::addSprite(*this, 30);
    facing = Facing::Left;
    smoke = bosskit::skidSmoke(*this);
    explosionLoop = bosskit::makeExplosionLoop(*this);
    changeState(&waiting);
}

void SewerBoss::onRemove() {
    bosskit::stopInstance(explosionLoop.get());
}

void SewerBoss::update(double dt) {
    Actor::update(dt);
    const auto f = static_cast<float>(dt);
    x += velocityX * f;
    // Half of this step's gravity is added to the speed, which is exact for constant acceleration:
    // from rest at 540 px/s² for 0.1 s he falls 2.7 px and leaves with 54 px/s.
    y += (velocityY + gravity * f * 0.5f) * f;
    const float most = tuning().fall.maxSpeed;
    velocityY = std::clamp(velocityY + gravity * f, -most, most);
}

void SewerBoss::onRespawn() {
    changeState(&waiting);
}

HurtResult SewerBoss::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float) {
    // Before he is ready he is out of reach whoever asks.
    if (!hittable || hitPoints <= 0 || hurtTimer > 0.0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    // From 16 points he falls at 12, 8 and 4. Without the test for above 0, the last hit would
    // count as a knockdown too, since 0 divides evenly.
    if (hitPoints > 0 && hitPoints % tuning().hitsPerKnockdown == 0)
        changeState(&knockdown);
    if (sprite)
        sprite->flashTimer = tuning().hurt.flashTime;
    if (hitPoints <= 0) {
        bosskit::playSound(*this, "boss-death");
        changeState(&deathFall);
        return HurtResult::Killed;
    }
    bosskit::playSound(*this, "enemy-hurt01");
    bosskit::shield(*this, tuning().hurt.shieldTime);
    return HurtResult::Hurt;
}

void SewerBoss::playAnimation(const std::string& name) {
    if (sprite)
        sprite->play((facing == Facing::Left ? "NinjaBoss/Left/" : "NinjaBoss/Right/") + name, 0.0);
}

// A boss without a sprite counts as done, so that states waiting for an animation still move on.
bool SewerBoss::cycleDone() const {
    return !sprite || sprite->looped || sprite->followUpStarted || sprite->finished;
}

State* SewerBoss::walkStep(double dt) {
    const auto& m = tuning().walk;
    const auto& strike = tuning().strike;
    const auto f = static_cast<float>(dt);
    float hx = -1.0e9f, hy = -1.0e9f;
    const bool seen = bosskit::heroPosition(*this, hx, hy);
    // His feet are at y and y grows downwards, so a hero from 0 to 32 px above them is level and
    // one below them is not.
    const bool level = seen && hy >= y - strike.height && hy <= y;
    if (facing == Facing::Right) {
        velocityX = std::min(velocityX + m.acceleration * f, m.speed);
        if (x >= arenaRight - m.wallJumpFrom)
            return &jumpToWall;
        if (level && hx > x && hx < x + strike.reach) {
            bosskit::playSound(*this, "swoosh1");
            playAnimation("Attack");
            facing = Facing::Left;
            return &attack;
        }
    } else {
        velocityX = std::max(velocityX - m.acceleration * f, -m.speed);
        if (x <= arenaLeft + m.wallJumpFrom)
            return &jumpToWall;
        if (level && hx > x - strike.reach && hx < x) {
            bosskit::playSound(*this, "swoosh1");
            playAnimation("Attack");
            facing = Facing::Right;
            return &attack;
        }
    }
    return &walk;
}

void SewerBoss::enterFall() {
    const auto& m = tuning().fall;
    playAnimation("Fall");
    const float d = sign();
    // One pixel off the wall line, because landed() asks for solid ground at this very x and a
    // wall there would end the fall at once.
    x += d;
    velocityX = m.speedX * d;
    velocityY = 0.0f;
    gravity = m.gravity;
}

bool SewerBoss::landed(double dt) {
    const auto& m = tuning().fall;
    // A share of the speed goes each second, so the throw dies away: from 80 px/s he drifts less
    // than 43 px in all.
    velocityX -= velocityX * m.brake * static_cast<float>(dt);
    if (stateTime > m.longest) {
        // A fall the record never lets land ends on the floor, so that the fight goes on.
        velocityX = velocityY = gravity = 0.0f;
        y = arenaBottom;
        return true;
    }
    if (!bosskit::solidAt(*this, x, y))
        return false;
    velocityX = velocityY = gravity = 0.0f;
    // Snaps up to the top of the 16 px tile he sank into: 203.5 becomes 192.
    y = std::floor(y / 16.0f) * 16.0f;
    return true;
}

void SewerBoss::wallVolley() {
    if (!scene)
        return;
    const auto& m = tuning().volley;
    // On a perch facing points into the room, so the stars start 16 px clear of the wall and fly
    // away from it.
    const float d = sign();
    for (const float speed : m.speeds)
        scene->spawn<Shuriken>(x + 16.0f * d, y - 16.0f, d * speed, -m.speedY, m.gravity, false);
}

void SewerBoss::ceilingRain() {
    if (!scene)
        return;
    const auto& m = tuning().rain;
    for (int i = 0; i < m.starsPerDrop; ++i) {
        const double u = bosskit::nextUnit(randomSeed);
        // For a draw from 0 to 1 this runs from half a pixel inside the left edge to half a pixel
        // inside the right one.
        const auto px = static_cast<float>(arenaLeft + (arenaRight - arenaLeft - 1.0f) * u + 0.5);
        scene->spawn<Shuriken>(px, arenaTop + 1.0f, 0.0f, 0.0f, m.gravity, true);
    }
}
