/*
 * Runs a boss fight as one chain of states: a drop onto the arena's top line, a wave of Hoppers, a
 * leap to the floor, then a loop of walking, punching and bottle throwing, and a defeat that ends
 * with the boss retired. The constructor wires the states and init() sets the first. Most states
 * only set velocity, acceleration and gravity, which update() turns into movement afterwards.
 * hurt() cuts into the loop from outside and sends the boss to block, drink or the death leap. The
 * states share facing, bottlesLeft and the list of Hoppers in play.
 */
#include "bosses/club_boss.h"

#include "bosses/boss_kit.h"
#include "engine/sound.h"
#include "game/run_state.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_factory.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace {
constexpr float Pi = std::numbers::pi_v<float>;

// Constructing this object at start-up is what registers the boss: its constructor enters it in
// the factory registry, and nothing else here refers to it.
const ClubBossFactory clubBossFactory;

} // namespace

ClubBoss::ClubBoss(const Tilemap::MapObject& object, const ClubBossTuning& record,
                   const BossDJTuning& djRecord)
    : Actor(object), bosskit::Arena(object), tuning_(record), djTuning_(djRecord) {
    // Named for whoever reads which move is in play.
    for (const auto& [state, name] :
         std::initializer_list<std::pair<State*, const char*>>{{&waitForHero, "waitForHero"},
                                                               {&entrance, "entrance"},
                                                               {&quickSnap, "quickSnap"},
                                                               {&snap, "snap"},
                                                               {&hopperWave, "hopperWave"},
                                                               {&waveDrink, "waveDrink"},
                                                               {&jumpStart, "jumpStart"},
                                                               {&jumpUp, "jumpUp"},
                                                               {&jumpApex, "jumpApex"},
                                                               {&idle, "idle"},
                                                               {&walk, "walk"},
                                                               {&punch, "punch"},
                                                               {&block, "block"},
                                                               {&reverse, "reverse"},
                                                               {&drink, "drink"},
                                                               {&throwBottle, "throwBottle"},
                                                               {&throwRecover, "throwRecover"},
                                                               {&deathJumpStart, "deathJumpStart"},
                                                               {&deathJump, "deathJump"},
                                                               {&raise, "raise"},
                                                               {&slide, "slide"},
                                                               {&dying, "dying"},
                                                               {&exploded, "exploded"},
                                                               {&defeated, "defeated"}})
        state->name = name;
    hittable = false;
    // Like every boss it stays awake off screen: its leap from the top line carries it to the
    // arena's far side, out of the range the play scene keeps actors awake in when the view
    // follows the hero at the other side, and a woken actor restarts at its spawn point.
    deactivateOffscreen = false;
    // The spawn point lies on the arena's top edge, 80 px in from the right wall, whatever the
    // position of the map object inside its bounds.
    spawnX = arenaRight - 80.0f;
    spawnY = arenaTop;
    hitPoints = tuning().maxHitPoints;
    // Needs the tuning record in place: bosskit::hold is given its seconds here, once, while the
    // lambdas read tuning() each time they run.
    buildFightStates();
    buildDefeatStates();
}

ClubBoss::~ClubBoss() = default;

void ClubBoss::init() {
    if (!scene)
        return;
    sprite = scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this), "", 1010);
    // The sprite starts 32 px right of and 160 px above the boss. entrance brings this offset to
    // zero, so the drop moves the picture and not the boss.
    sprite->x = 32.0f;
    sprite->y = -160.0f;
    facing = Facing::Left;
    dj = scene->spawn<BossDJ>((arenaLeft + arenaRight) * 0.5f, arenaTop, arenaLeft + 8.0f,
                              arenaRight - 8.0f, arenaBottom, djTuning());
    explosionLoop = bosskit::makeExplosionLoop(*this);
    punchSound = bosskit::soundVoice(*this, "grumbo-punch");
    setState(&waitForHero);
}

void ClubBoss::playAnimation(const std::string& name) {
    // The side is chosen at the moment of the call, so facing has to be set first; changing it
    // later does not turn an animation that is already showing.
    if (sprite)
        sprite->play((facing == Facing::Left ? "ClubBoss/Left/" : "ClubBoss/Right/") + name, 0.0);
}

void ClubBoss::update(double dt) {
    Actor::update(dt);
    const auto f = static_cast<float>(dt);
    // Runs after the states, so it moves the boss by what they have just set. With velocityY -400,
    // gravity 1000 and a 0.01 s step, y changes by (5 - 400) * 0.01 = -3.95 and velocityY becomes
    // -390. A state that places x or y itself must leave the velocities at zero, or this adds to
    // its path.
    x += (accelerationX * f * 0.5f + velocityX) * f;
    y += (gravity * f * 0.5f + velocityY) * f;
    velocityX =
        std::clamp(velocityX + accelerationX * f, -tuning().speedLimit, tuning().speedLimit);
    velocityY = std::clamp(velocityY + gravity * f, -tuning().speedLimit, tuning().speedLimit);
}

HurtResult ClubBoss::hurt(Sprite*, const qel::Atlas::Hitbox& box, int hitKind, float, float) {
    // Not hittable only means it cannot touch the hero: blows still land. The shield box always
    // clangs.
    if (box.hasName("EnemyImmune")) {
        bosskit::playSound(*this, "shield1");
        return HurtResult::Blocked;
    }
    // Once beaten it takes no more blows: were each blow to start the defeat over from the leap,
    // a hero who keeps striking the sliding boss would keep it from ever ending.
    if (hitPoints <= 0)
        return HurtResult::Ignored;
    if (box.hasName("EnemyBlock")) {
        // During the hurt time the blow is still stopped, but without the clang and without
        // starting the block over.
        if (hurtTimer > 0.0)
            return HurtResult::Blocked;
        bosskit::playSound(*this, "shield1");
        bosskit::shield(*this, tuning().flashTime);
        changeState(&block);
        return HurtResult::Blocked;
    }
    if (hurtTimer > 0.0)
        return HurtResult::Ignored;
    hitPoints -= 1;
    if (sprite)
        sprite->flashTimer = tuning().flashTime;
    if (hitPoints <= 0) {
        bosskit::playSound(*this, "boss-death");
        bosskit::stopInstance(punchSound.get());
        setState(&deathJumpStart);
        return HurtResult::Killed;
    }
    // Zero also divides evenly, so the beaten case has to return before this test. With every at
    // 4, the blows that leave 8 and 4 points send it to drink. every must not be zero.
    if (hitPoints % tuning().drink.every == 0) {
        setState(&drink);
        bosskit::stopInstance(punchSound.get());
        bosskit::playSound(*this, "enemy-hurt01");
        bosskit::shield(*this, tuning().flashTime);
        return HurtResult::Hurt;
    }
    bosskit::playSound(*this, "enemy-hurt01");
    bosskit::shield(*this, tuning().flashTime);
    // Checked after the drink, which wins when both apply. With the full supply that drink hands
    // out, the blow does not interrupt the boss; once a bottle has been spent, it goes to block.
    if (hitKind == 3 && bottlesLeft < tuning().drink.bottles) {
        bosskit::stopInstance(punchSound.get());
        setState(&block);
    }
    return HurtResult::Hurt;
}

void ClubBoss::faceHero() {
    // Without a hero heroX gives back the boss's own x, and a tie faces right.
    facing = x > bosskit::heroX(*this, x) ? Facing::Left : Facing::Right;
}

bool ClubBoss::heroBehind() const {
    const float hx = bosskit::heroX(*this, x);
    // Both comparisons are strict: a hero at exactly the boss's x, or no hero at all, is not
    // behind.
    return (facing == Facing::Left && hx > x) || (facing == Facing::Right && x > hx);
}

State* ClubBoss::reverseInto(State* next) {
    // Remembers where to go once the turn is over. Going through here on each turn overwrites a
    // target left by a turn that a blow cut short.
    stateAfterReverse = next;
    return &reverse;
}

void ClubBoss::buildFightStates() {
    waitForHero.update = [this](double) -> State* {
        if (heroInside(*this, arenaLeft + tuning().entrance.wakeReach))
            return &entrance;
        return &waitForHero;
    };

    entrance.onEnter = [this] {
        bosskit::startFight(*this);
        playAnimation("JumpDown");
    };
    entrance.update = [this](double) -> State* {
        const double dropTime = tuning().entrance.dropTime;
        const double t = stateTime;
        // Clamped so that the drop ends exactly on the boss, whatever the step size.
        const double u = std::min(t / dropTime, 1.0);
        if (sprite) {
            // Sideways the offset shrinks with the square of u, downward with its cube, so the
            // fall starts slowly and speeds up. Halfway, at u = 0.5, it is 24 px to the right and
            // 140 px up.
            sprite->x = static_cast<float>(32.0 * (1.0 - u * u));
            sprite->y = static_cast<float>(-160.0 * (1.0 - u * u * u));
        }
        if (t <= dropTime)
            return &entrance;
        playAnimation("JumpLand");
        bosskit::shake(*this, 0.4, 10.0, 3.0);
        arenaSmoke(Pi);
        bosskit::playSound(*this, "land3");
        landingSmoke();
        return &quickSnap;
    };

    // The callback runs when the time is up, not on entry. The landing pose therefore stays
    // through this state, and as it ends the hero, locked since startFight, returns to idle before
    // the wave comes.
    bosskit::hold(*this, quickSnap, tuning().entrance.quickSnapTime, snap, [this] {
        if (Player* player = bosskit::hero(*this))
            player->enterIdle();
        playAnimation("QuickSnap");
    });

    // The sound and the DJ's fidget come at the end of snap, just before the Hoppers are released.
    bosskit::hold(*this, snap, tuning().entrance.snapTime, hopperWave, [this] {
        bosskit::playSound(*this, "snap");
        if (dj)
            dj->setState(&dj->fidget);
    });

    hopperWave.onEnter = [this] { releaseHopperWave(); };
    // Stays here until the list of Hoppers is empty. If none could be released, the first update
    // moves on.
    hopperWave.update = [this](double) -> State* { return sweepHoppers(); };

    // sweepHoppers() has already started the Drink animation, so this state only waits.
    waveDrink.update = [this](double) -> State* {
        return stateTime > tuning().wave.drinkTime ? &jumpStart : &waveDrink;
    };

    jumpStart.onEnter = [this] { playAnimation("JumpStart"); };
    jumpStart.update = [this](double) -> State* {
        return stateTime > tuning().leap.startTime ? &jumpUp : &jumpStart;
    };

    jumpUp.onEnter = [this] {
        const auto& m = tuning().leap;
        playAnimation("JumpUp");
        velocityX = m.speedX;
        velocityY = -m.speedY;
        gravity = m.gravity;
        // leapTime runs on through jumpUp and jumpApex, since stateTime restarts with each state
        // and could not limit the leap as a whole.
        leapTime = 0.0;
    };
    jumpUp.update = [this](double dt) -> State* {
        leapTime += dt;
        const auto& m = tuning().leap;
        // y grows downward, so the climb is a negative velocityY that gravity raises toward zero.
        // With an apexSpeed of 50 the apex pose begins once the boss climbs slower than 50 px/s,
        // shortly before the true peak. The time limit covers a climb that gravity never slows
        // enough.
        return velocityY > -m.apexSpeed || leapTime > m.longest ? &jumpApex : &jumpUp;
    };

    jumpApex.onEnter = [this] {
        playAnimation("JumpApex");
        if (sprite)
            sprite->depth = 900;
    };
    jumpApex.update = [this](double dt) -> State* {
        leapTime += dt;
        const bool landed = bosskit::solidAt(*this, x, y);
        if (!landed && leapTime <= tuning().leap.longest)
            return &jumpApex;
        bosskit::playSound(*this, "land2");
        playAnimation("JumpLand");
        bosskit::shake(*this, 0.4, 10.0, 3.0);
        gravity = velocityX = velocityY = 0.0f;
        if (landed) {
            // Lifts the boss from inside the solid tile to its top edge: with 16 px tiles, y = 203
            // becomes 192.
            const float th = bosskit::tileHeight(*this);
            y = std::floor(y / th) * th;
        } else {
            // A leap the record never lets land ends on the arena's floor, so the fight begins.
            x = std::clamp(x, arenaLeft, arenaRight);
            y = arenaBottom;
        }
        // From here on touching the boss counts; through the wave and the leap it did not.
        hittable = true;
        return &idle;
    };

    idle.onEnter = [this] { playAnimation("Idle"); };
    idle.update = [this](double) -> State* {
        return stateTime > tuning().walk.idleTime ? &walk : &idle;
    };

    walk.onEnter = [this] {
        velocityY = gravity = 0.0f;
        playAnimation("Walk");
    };
    walk.update = [this](double) -> State* {
        const float speed = tuning().walk.speed;
        const float hx = bosskit::heroX(*this, x);
        const float hy = bosskit::heroY(*this, y);
        // Turns before it walks, so velocityX always agrees with facing. A hero at exactly the
        // same x is treated as standing to the right.
        if (x > hx) {
            if (facing == Facing::Right)
                return reverseInto(&walk);
            velocityX = -speed;
        } else {
            if (facing == Facing::Left)
                return reverseInto(&walk);
            velocityX = speed;
        }
        // Within the punch's reach, the walk ends in it.
        const auto& m = tuning().punch;
        // The hero has to be in front, farther than near and closer than reach: with 8 and 40, a
        // distance of 20 punches, while 5 or 45 walks on. The height test below then leaves out a
        // hero who is high enough above the boss.
        const bool inReach = facing == Facing::Left ? (hx > x - m.reach && x - m.near > hx)
                                                    : (hx > x + m.near && x + m.reach > hx);
        if (inReach && hy > y - m.height)
            return &punch;
        return &walk;
    };

    punch.onEnter = [this] {
        velocityY = gravity = 0.0f;
        playAnimation("Punch");
        if (punchSound)
            punchSound->play(false);
    };
    punch.update = [this](double dt) -> State* {
        const auto& m = tuning().punch;
        // The walk's speed is kept on entry and bled off here, so the punch slides forward. With a
        // brake of 5 and a 0.016 s step it loses 8 % per step; brake times dt must stay below 1,
        // or the velocity would change sign.
        velocityX -= velocityX * m.brake * static_cast<float>(dt);
        if (stateTime <= m.time)
            return &punch;
        return heroBehind() ? reverseInto(&walk) : &walk;
    };

    block.onEnter = [this] {
        velocityX = velocityY = gravity = 0.0f;
        faceHero();
        playAnimation("Block");
    };
    block.update = [this](double) -> State* {
        if (stateTime <= tuning().block.time)
            return &block;
        // A block interrupts the throwing but does not end it: bottles still in hand are thrown
        // next, after a turn if the hero has got behind since the block began.
        if (bottlesLeft < 1)
            return &idle;
        return heroBehind() ? reverseInto(&throwBottle) : &throwBottle;
    };

    reverse.onEnter = [this] {
        velocityX = velocityY = gravity = 0.0f;
        // Flips before the animation is chosen, so the Reverse shown is that of the new side.
        facing = facing == Facing::Right ? Facing::Left : Facing::Right;
        playAnimation("Reverse");
    };
    reverse.update = [this](double) -> State* {
        // The turn has no time of its own: it lasts until the animation hands over to its
        // follow-up.
        if (!sprite || !sprite->followUpStarted)
            return &reverse;
        State* next = stateAfterReverse;
        // Cleared once used, so that a target does not linger; with none set, the boss goes idle.
        stateAfterReverse = nullptr;
        return next ? next : &idle;
    };

    drink.onEnter = [this] {
        velocityX = velocityY = gravity = 0.0f;
        bottlesLeft = tuning().drink.bottles;
        faceHero();
        playAnimation("Drink");
    };
    drink.update = [this](double) -> State* {
        const auto& m = tuning().drink;
        if (stateTime <= m.time)
            return &drink;
        const float hx = bosskit::heroX(*this, x);
        // The hero has to be more than turnRange behind the boss to make it turn. One standing
        // closer behind it gets a throw in the present direction.
        if ((facing == Facing::Left && hx > x + m.turnRange) ||
            (facing == Facing::Right && x - m.turnRange > hx))
            return reverseInto(&throwBottle);
        return &throwBottle;
    };

    throwBottle.onEnter = [this] { playAnimation("Throw"); };
    throwBottle.update = [this](double) -> State* {
        const auto& m = tuning().bottleThrow;
        const float dx = bosskit::heroX(*this, x) - x;
        // Tested before the time, so a hero who comes close on either side turns the throw into a
        // punch at any moment. No bottle is lost by it, as throwRecover takes it off after a real
        // throw.
        if (std::fabs(dx) < m.punchRange && bosskit::heroY(*this, y) > y - tuning().punch.height)
            return &punch;
        if (stateTime <= m.time)
            return &throwBottle;
        throwOneBottle();
        return &throwRecover;
    };

    // Pays for the bottle just thrown. A supply of 3 therefore gives three throws before the
    // checks below let the boss punch or walk again.
    throwRecover.onEnter = [this] { bottlesLeft -= 1; };
    throwRecover.update = [this](double) -> State* {
        const auto& m = tuning().bottleThrow;
        if (stateTime <= m.recoverTime)
            return &throwRecover;
        const float dx = bosskit::heroX(*this, x) - x;
        // Turning round to throw only when a bottle is left: a drink gives drink.bottles.
        const float turn = m.turnRange;
        if (bottlesLeft > 0 &&
            ((dx < -turn && facing == Facing::Right) || (dx > turn && facing == Facing::Left)))
            return reverseInto(&throwBottle);
        if (bottlesLeft > 0)
            return &throwBottle;
        if (std::fabs(dx) < m.afterPunchRange &&
            bosskit::heroY(*this, y) > y - tuning().punch.height)
            return &punch;
        return &walk;
    };
}

void ClubBoss::buildDefeatStates() {
    deathJumpStart.onEnter = [this] {
        velocityX = velocityY = gravity = 0.0f;
        hittable = false;
        jumpFromX = x;
        apexPending = true;
        // Leaps to the wall on the hero's side and faces into the arena: with the hero in the left
        // half, it lands at arenaLeft facing right. slide relies on this pairing of wall and
        // facing.
        if ((arenaLeft + arenaRight) * 0.5f > bosskit::heroX(*this, x)) {
            facing = Facing::Right;
            jumpToX = arenaLeft;
        } else {
            facing = Facing::Left;
            jumpToX = arenaRight;
        }
        playAnimation("JumpStart");
    };
    bosskit::hold(*this, deathJumpStart, tuning().deathLeap.startTime, deathJump,
                  [this] { playAnimation("JumpUp"); });

    deathJump.update = [this](double) -> State* {
        const auto& m = tuning().deathLeap;
        const auto p = static_cast<float>(stateTime / m.time);
        x = (jumpToX - jumpFromX) * p + jumpFromX;
        // A parabola that is zero at p = 0 and p = 1 and lowest at p = 0.5, where 0.5 * -0.5 * 4
        // gives -1: the boss is then height px above the floor. Both ends lie on arenaBottom,
        // which is why the velocities were zeroed before the leap.
        y = (p - 1.0f) * p * m.height * 4.0f + arenaBottom;
        // apexPending lets the pose start once; without it the animation would restart on each
        // later step.
        if (apexPending && stateTime > m.apexTime) {
            apexPending = false;
            playAnimation("JumpApex");
        }
        if (stateTime <= m.time)
            return &deathJump;
        // The last step overshoots p = 1, so the landing is set exactly.
        x = jumpToX;
        y = arenaBottom;
        playAnimation("JumpLand");
        bosskit::playSound(*this, "land3");
        landingSmoke();
        return &raise;
    };

    raise.onEnter = [this] { playAnimation("Raise"); };
    raise.update = [this](double) -> State* {
        return stateTime > tuning().slide.raiseTime ? &slide : &raise;
    };

    slide.onEnter = [this] {
        const auto& m = tuning().slide;
        slideTime = 0.0;
        hittable = true;
        playAnimation("Slide");
        // Starts backward, against facing, while the acceleration pulls forward. With speed 100
        // and acceleration 200 the boss goes back 25 px in half a second, stops, and then speeds
        // up across the arena.
        velocityX = facing == Facing::Left ? m.speed : -m.speed;
        accelerationX = facing == Facing::Left ? -m.acceleration : m.acceleration;
    };
    slide.update = [this](double dt) -> State* {
        const auto& m = tuning().slide;
        if (bosskit::particles(*this)) {
            ParticleEmitter smoke = bosskit::skidSmoke(*this);
            smoke.particleDepth = 890;
            smoke.emit(x - 8.0f, y, -Pi / 6.0f);
            smoke.emit(x + 8.0f, y, -Pi / 6.0f);
        }
        // The state's own clock restarts at each burst; the slide's is kept apart.
        slideTime += dt;
        if (stateTime > m.burstTime) {
            stateTime = 0.0;
            if (scene)
                scene->spawn<Burst>(x - 8.0f, y, 0.0);
        }
        // Only the edge it faces ends the slide, because the backward start may carry it past the
        // wall behind it. maxTime ends a slide that never gets across.
        if ((facing == Facing::Left && arenaLeft > x) ||
            (facing == Facing::Right && x > arenaRight) || slideTime > m.maxTime) {
            velocityX = accelerationX = 0.0f;
            bosskit::shake(*this, 0.4, 10.0, 6.0);
            return &dying;
        }
        return &slide;
    };

    dying.onEnter = [this] {
        hittable = false;
        if (sprite)
            sprite->flashTimer = tuning().death.flashTime;
        velocityX = velocityY = gravity = 0.0f;
        if (dj) {
            // The DJ is set going on its own end and then forgotten; the boss does not reach for
            // it again.
            dj->setState(&dj->convulse);
            dj = nullptr;
        }
        bosskit::stopMusic(*this);
        clearArena();
        facing = facing == Facing::Left ? Facing::Right : Facing::Left;
        playAnimation("Drink");
        arenaSmoke(0.0f);
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f);
    };
    dying.update = [this](double) -> State* {
        const double time = tuning().death.dyingTime;
        if (sprite)
            sprite->y = static_cast<float>(std::clamp(stateTime / time, 0.0, 1.0) * 16.0);
        return stateTime > time ? &exploded : &dying;
    };

    exploded.onEnter = [this] {
        if (sprite)
            sprite->play("", 0.0);
        bosskit::endExplosions(*this, explosionLoop.get());
        // While the hero is down the boss is not kept beaten, so his respawn can bring the fight
        // back.
        if (!bosskit::heroIsDown(*this))
            bosskit::keepBeaten(*this);
        bosskit::heroKneels(*this, StageIndex);
    };
    exploded.update = [this](double) -> State* {
        return stateTime > tuning().death.explodedTime ? &defeated : &exploded;
    };

    defeated.onEnter = [this] {
        if (!bosskit::heroIsDown(*this))
            bosskit::playSound(*this, "stinger");
    };
    // The state names itself as its successor because nothing follows it: retire in the callback
    // switches the boss off. Before that the arena is freed and the hero stands up from the kneel.
    bosskit::hold(*this, defeated, tuning().death.defeatedTime, defeated, [this] {
        bosskit::lockArena(*this, false);
        bosskit::forceHero(*this, Player::KneelStand);
        // Gone for good: the range logic must not wake the boss again and replay the release of
        // the hero.
        bosskit::retire(*this);
    });
}

void ClubBoss::releaseHopperWave() {
    if (!scene)
        return;
    const auto& m = tuning().wave;
    const int n = m.hoppers;
    const double middle = (n - 1) * 0.5;
    for (int k = 0; k < n; ++k) {
        // Spreads the Hoppers evenly between the insets. Five of them in an arena from 0 to 400
        // with an inset of 40 come at 40, 120, 200, 280 and 360. Dividing by n - 1 needs at least
        // two.
        const float hx = arenaLeft + m.inset +
                         static_cast<float>(k) * (arenaRight - arenaLeft - 2.0f * m.inset) /
                             static_cast<float>(n - 1);
        // The delay grows with the distance from the middle one: for five, 2, 1, 0, 1 and 2 times
        // delayStep, so the centre drops first. A null result is not kept, so the list holds no
        // null pointers.
        if (Actor* hopper = setLoose(*scene, "Hopper", Facing::None, hx, arenaTop - m.dropHeight,
                                     std::fabs(middle - k) * m.delayStep))
            hoppers.push_back(hopper);
    }
}

State* ClubBoss::sweepHoppers() {
    // Goes backward so that erasing an entry does not shift one still to be visited.
    for (std::size_t i = hoppers.size(); i-- > 0;) {
        Actor* hopper = hoppers[i];
        // A Hopper that something else already gave up is only forgotten.
        if (!bosskit::stillInScene(*this, hopper)) {
            hoppers.erase(hoppers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (hopper->active)
            continue;
        bosskit::giveUp(*hopper);
        hoppers.erase(hoppers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!hoppers.empty())
        return &hopperWave;
    // Started here on the way out, as waveDrink has no entry hook.
    playAnimation("Drink");
    return &waveDrink;
}

void ClubBoss::throwOneBottle() {
    if (!scene)
        return;
    float startX = 0.0f;
    float targetX = 0.0f;
    if (facing == Facing::Right) {
        startX = x + 16.0f;
        // Aims at a 16 px tile edge. From x = 203 with tiles at 5, 12.69 + 5 rounds down to 17,
        // which is 272; to the left, 7.69 rounds down to 7, which is 112.
        targetX = std::floor(x / 16.0f + tuning().bottleThrow.tiles) * 16.0f;
    } else {
        startX = x - 16.0f;
        targetX = std::floor(x / 16.0f - tuning().bottleThrow.tiles) * 16.0f;
    }
    scene->spawn<Bottle>(startX, y - 48.0f, targetX, arenaBottom, static_cast<int>(facing),
                         djTuning());
}

void ClubBoss::clearArena() {
    if (!scene)
        return;
    // Clears these types from the whole scene, not just what this boss threw, including the bursts
    // its slide left.
    scene->removeAll<Bottle>();
    scene->removeAll<Bullet>();
    scene->removeAll<Crate>();
    scene->removeAll<Burst>();
    // Looks through the scene rather than the boss's own list, and skips Hoppers that are not
    // released or are already marked for removal. The loop counts on giveUp leaving the entity
    // list itself unchanged.
    for (const auto& owned : scene->entities) {
        auto* hopper = dynamic_cast<Actor*>(owned.get());
        if (hopper && isKind(*hopper, "Hopper") && !hopper->pendingRemoval &&
            isActorReleased(*hopper))
            bosskit::giveUp(*hopper);
    }
    hoppers.clear();
}

void ClubBoss::landingSmoke() {
    // The kit's name is written out in full because the member of the same name would otherwise be
    // found first.
    bosskit::landingSmoke(*this, x, y);
}

void ClubBoss::arenaSmoke(float spread) {
    ParticleSystem* system = bosskit::particles(*this);
    if (!system)
        return;
    ParticleEmitter smoke(system, "Particles/Smoke", ParticleEmitter::Line);
    smoke.offsetX = 0.0f;
    smoke.offsetY = 0.0f;
    // Measured from the point given to emit, the arena's left end, so this is the width and not
    // arenaRight.
    smoke.endX = arenaRight - arenaLeft;
    smoke.endY = 0.0f;
    smoke.count = 16;
    smoke.directionMode = ParticleEmitter::AsGiven;
    smoke.direction = -Pi;
    // The landing passes Pi, which scatters the smoke; the death passes 0, which sends it all one
    // way.
    smoke.directionSpread = spread;
    smoke.speed = 40.0f;
    smoke.speedSpread = 20.0f;
    smoke.dragX = 0.0f;
    smoke.dragY = 0.98f;
    smoke.delayStep = 0.1f;
    smoke.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation |
                     ParticleEmitter::GravityOption;
    smoke.emit(arenaLeft, arenaTop, 0.0f);
}

ClubBossFactory::ClubBossFactory() {
    // The registry keeps a plain pointer, so the factory has to live as long as the registry is
    // used, as the file-level object above does.
    EntityFactory::registry()["ClubBoss"] = this;
}

std::unique_ptr<Entity> ClubBossFactory::create(const Tilemap::MapObject& object) const {
    // Passes no records, so a boss placed by the map fights with the default tuning for itself and
    // the DJ.
    return std::make_unique<ClubBoss>(object);
}
