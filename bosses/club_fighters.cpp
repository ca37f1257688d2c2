/*
 * Runs the three club fighters, Cogsmith, Olivia and the Defender, and the cogs the first one
 * throws. Each constructor wires up a table of states whose update functions return the state to
 * be in next. init only prepares the sprite and sound; a fighter cannot be hurt and does not act
 * until release sets its first state. Hits pass through one shared rule that counts health down
 * and switches to dying, where the defeated flag is raised for whoever polls it. A dead fighter
 * stays in the scene, undrawn, until its owner removes it.
 */
#include "bosses/club_fighters.h"

#include "bosses/boss_kit.h"
#include "engine/easing.h"
#include "engine/sound.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>

namespace {

// The fighters' sprite (empty until the first picture) and their looping explosion sound.
Sprite* makeFighterSprite(Actor& fighter, int depth, std::unique_ptr<SoundInstance>& loop) {
    // The old sound is destroyed before the new one is made, so a second init never has two loops
    // alive at once.
    loop.reset();
    loop = bosskit::makeExplosionLoop(fighter);
    if (!fighter.scene)
        return nullptr;
    return fighter.scene->addSprite(&fighter, bosskit::atlas(), &fighter, "", depth);
}

// The hit rule of all three fighters: only the hero's blows and shots (kinds 1 to 4) count, one
// per flash; the lethal one changes to the fighter's dying state and says nothing more.
HurtResult fighterHurt(Actor& fighter, const ClubFightersTuning& tuning, Sprite* sprite,
                       std::int32_t& health, State& dying, int hitKind) {
    if (!fighter.hittable || fighter.hurtTimer > 0.0 || hitKind < 1 || hitKind > 4)
        return HurtResult::Ignored;
    health -= 1;
    if (health <= 0) {
        // Entering dying raises the defeated flag and starts the explosions, so the lethal hit
        // needs neither the flash nor the sound below.
        fighter.setState(&dying);
        return HurtResult::Killed;
    }
    if (sprite)
        sprite->flashTimer = tuning.flashTime;
    bosskit::playSound(fighter, "enemy-hurt01");
    // The shield lasts exactly as long as the flash, so the player can see when the next blow will
    // count.
    bosskit::shield(fighter, tuning.flashTime);
    return HurtResult::Hurt;
}

// The end of a fighter's death: the explosion loop stops, the last bang, nothing drawn.
void fighterGone(const Actor& fighter, Sprite* sprite, SoundInstance* loop) {
    bosskit::endExplosions(fighter, loop);
    if (sprite)
        sprite->play("", 0.0);
}

// The lift of a dying body: a back-out ease that raises it with an overshoot.
float dyingLift(double time, const ClubFightersTuning& tuning) {
    const auto& m = tuning.death;
    // The share of the time is held between 0 and 1, so the body stays at its full lift
    // afterwards. The result is negative because up is the smaller y.
    return static_cast<float>(-m.lift *
                              qel::ease::backOut(std::clamp(time / m.liftTime, 0.0, 1.0)));
}

const char* side(Facing facing) {
    return facing == Facing::Left ? "Left/" : "Right/";
}

} // namespace

// --- Cogsmith -----------------------------------------------------------------------------------

Cogsmith::Cogsmith(float left, float, float right, float bottom, const ClubFightersTuning& record)
    : Actor((left + right) * 0.5f - 16.0f, bottom), tuning_(record) {
    // He stays untouchable until release. The three start side by side: in an arena from 320 to
    // 480, Cogsmith stands at 384, the Defender at 416 and Olivia at 448.
    hittable = false;
    health = tuning().maxHitPoints;
    // Names and states are paired by position, so a new state has to go into both lists at the
    // same place, and the loop's count has to grow with them.
    const char* names[] = {"Wait",  "Idle",        "Walk",    "WalkAway", "Whip",
                           "Throw", "ThrowFinish", "Reverse", "Dying",    "Dead"};
    State* states[] = {&wait,     &idle,        &walk,    &walkAway, &whip,
                       &throwCog, &throwFinish, &reverse, &dying,    &dead};
    for (int i = 0; i < 10; ++i)
        states[i]->name = names[i];

    // A delay of 0 ends the wait at its first update, because reaching the time is enough. The
    // fight opens with a whip crack.
    wait.update = [this](double) -> State* { return stateTime >= waitTime ? &whip : &wait; };

    idle.onEnter = [this] { playCogsmithAnimation("Idle"); };
    idle.update = [this](double) -> State* {
        // The sign tells the side, positive meaning the hero is to the right. Far off he turns
        // towards the hero and walks; too close he turns his back and retreats; in between he only
        // turns round if the hero is behind him.
        const float d = heroDistance();
        if (std::fabs(d) > tuning().walk.toRange) {
            facing = d >= 0.0f ? Facing::Right : Facing::Left;
            return &walk;
        }
        if (std::fabs(d) < tuning().walkAway.range) {
            facing = d >= 0.0f ? Facing::Left : Facing::Right;
            return &walkAway;
        }
        if (heroBehind()) {
            // The facing changes before the state does, so the Reverse picture is taken from the
            // new side's folder. afterReverse is left empty here, which brings him back to idle.
            turn();
            return &reverse;
        }
        return &idle;
    };

    walk.onEnter = [this] { playCogsmithAnimation("Walk"); };
    walk.update = [this](double dt) -> State* {
        const auto& m = tuning().walk;
        // He moves first and measures afterwards, so a step that carries him past the hero is
        // noticed in the same update.
        x += static_cast<float>(dt) * (facing == Facing::Left ? -m.speed : m.speed);
        if (heroBehind()) {
            turn();
            // Without this note the turn would end in idle instead of carrying on with the walk.
            afterReverse = &walk;
            return &reverse;
        }
        return std::fabs(heroDistance()) < m.whipRange ? &whip : &walk;
    };

    walkAway.onEnter = [this] { playCogsmithAnimation("Walk"); };
    walkAway.update = [this](double dt) -> State* { return walkAwayStep(dt); };

    whip.onEnter = [this] {
        bosskit::playSound(*this, "whip");
        playCogsmithAnimation("Whip");
    };
    whip.update = [this](double) -> State* {
        const auto& m = tuning().whip;
        // The full time is tested first. A whip that runs to its end turns him round whatever the
        // hero does, so he walks off; a hero who slips behind him after turnAfter cuts it short
        // with a proper turn.
        if (stateTime > m.time) {
            flip();
            return &walkAway;
        }
        if (stateTime > m.turnAfter && heroBehind()) {
            turn();
            afterReverse = &walkAway;
            return &reverse;
        }
        return &whip;
    };

    throwCog.onEnter = [this] { playCogsmithAnimation("Throw"); };
    // Position and facing are read when this action runs, not when the constructor sets it up, so
    // the cog leaves from where he then stands, 8 px above his feet.
    bosskit::hold(*this, throwCog, tuning().cogThrow.time, throwFinish, [this] {
        if (scene)
            scene->spawn<Cog>(x, y - 8.0f, facing, tuning());
    });

    throwFinish.update = [this](double) -> State* {
        return stateTime > tuning().cogThrow.finishTime ? &walk : &throwFinish;
    };

    reverse.onEnter = [this] { playCogsmithAnimation("Reverse"); };
    reverse.update = [this](double) -> State* {
        // The turn lasts as long as its picture: he waits until the sprite has gone on to the
        // follow-up animation. No time limit backs this up, so without a sprite he stays here.
        if (!sprite || !sprite->followUpStarted)
            return &reverse;
        // The target is used once and cleared, so a later turn that sets none falls back to idle
        // and does not repeat an old plan.
        State* next = afterReverse;
        afterReverse = nullptr;
        return next ? next : &idle;
    };

    dying.onEnter = [this] {
        // The flag goes up at the start of the death, so the encounter can move on before the
        // explosions are over.
        defeated = true;
        playCogsmithAnimation("Hurt");
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f, 5.0f, 20.0f);
    };
    dying.update = [this](double) -> State* {
        // Only the picture rises. His own position, around which the explosions were started,
        // stays where he fell.
        if (sprite)
            sprite->y = dyingLift(stateTime, tuning());
        return stateTime > tuning().death.time ? &dead : &dying;
    };

    // Cogs still in flight vanish with their thrower, so none can hit the hero after the
    // explosions end.
    dead.onEnter = [this] {
        fighterGone(*this, sprite, explosionLoop.get());
        if (scene)
            scene->removeAll<Cog>();
    };
}

Cogsmith::~Cogsmith() = default;

void Cogsmith::init() {
    // The depths 51, 52 and 53 give each fighter a layer of its own, so their order is settled
    // where they overlap.
    sprite = makeFighterSprite(*this, 51, explosionLoop);
    playCogsmithAnimation("Wait");
}

// This is the call that sets him going: init chooses no state. The delay is stored first because
// wait compares its time with it.
void Cogsmith::release(double delay) {
    hittable = true;
    waitTime = delay;
    setState(&wait);
}

HurtResult Cogsmith::hurt(Sprite*, const qel::Atlas::Hitbox&, int hitKind, float, float) {
    return fighterHurt(*this, tuning(), sprite, health, dying, hitKind);
}

void Cogsmith::playCogsmithAnimation(const std::string& name) {
    if (sprite)
        sprite->play(std::string("Cogsmith/") + side(facing) + name, 0.0);
}

float Cogsmith::heroDistance() const {
    return bosskit::heroX(*this, x) - x;
}

bool Cogsmith::heroBehind() const {
    const float d = heroDistance();
    // A hero at exactly the same x is neither in front nor behind, so standing on one spot does
    // not make him turn back and forth.
    return (d > 0.0f && facing == Facing::Left) || (d < 0.0f && facing == Facing::Right);
}

void Cogsmith::turn() {
    const float d = heroDistance();
    if (d > 0.0f)
        facing = Facing::Right;
    else if (d < 0.0f)
        facing = Facing::Left;
}

void Cogsmith::flip() {
    // Unlike turn, this pays no heed to where the hero is; it serves the moves that must change
    // sides in any case.
    facing = facing == Facing::Left ? Facing::Right : Facing::Left;
}

// The tests run in order of weight: time up, wall ahead, hero close in front, hero far away. The
// first that applies decides, and if none does the retreat goes on.
State* Cogsmith::walkAwayStep(double dt) {
    const auto& m = tuning().walkAway;
    if (stateTime > m.time) {
        // He has been walking with his back to the hero as a rule, so the flip points the whip the
        // other way.
        flip();
        return &whip;
    }
    const float speed = tuning().walk.speed;
    x += static_cast<float>(dt) * (facing == Facing::Left ? -speed : speed);
    // The probe lies 6 px ahead of him and 8 px above his feet, so it meets walls but not the
    // floor he walks on.
    if (facing == Facing::Left && bosskit::solidAt(*this, x - 6.0f, y - 8.0f)) {
        // He is set flush against the wall's face. With a wall tile from 96 to 112 and x at 117,
        // the probe at 111 is rounded up to 112 and x becomes 118.
        x = std::ceil((x - 6.0f) / 16.0f) * 16.0f + 6.0f;
        facing = Facing::Right;
        afterReverse = &walk;
        return &reverse;
    }
    if (facing == Facing::Right && bosskit::solidAt(*this, x + 6.0f, y - 8.0f)) {
        // The mirror case rounds down: for a wall that begins at 208 and x at 203, the probe at
        // 209 gives 208 and x becomes 202.
        x = std::floor((x + 6.0f) / 16.0f) * 16.0f - 6.0f;
        facing = Facing::Left;
        afterReverse = &walk;
        return &reverse;
    }
    const float d = heroDistance();
    const bool inFront =
        (d < 0.0f && facing == Facing::Left) || (d > 0.0f && facing == Facing::Right);
    // The hero has got round him or he has walked up to the hero, so he strikes at once without
    // waiting for the time to run out.
    if (std::fabs(d) < m.range && inFront)
        return &whip;
    if (std::fabs(d) > m.throwRange) {
        // A cog flies the way he faces, so he first turns to the hero, and afterReverse carries
        // the throw across the turn.
        if (heroBehind()) {
            turn();
            afterReverse = &throwCog;
            return &reverse;
        }
        return &throwCog;
    }
    return &walkAway;
}

// --- Cog ----------------------------------------------------------------------------------------

Cog::Cog(float x, float y, Facing throwFacing, const ClubFightersTuning& record)
    : Actor(x, y), tuning_(record) {
    // The facing has to be known before init, which derives the picture and both sideways values
    // from it.
    facing = throwFacing;
}

Cog::~Cog() = default;

void Cog::init() {
    if (scene)
        sprite = scene->addSprite(
            this, bosskit::atlas(), static_cast<Actor*>(this),
            facing == Facing::Right ? "Cogsmith/Right/Cog" : "Cogsmith/Left/Cog", 105);
    // The brake always points against the throw, so the cog slows, stops and comes back. Thrown at
    // 200 with a brake of 100 it would stand still after 2 s and then gather speed the other way,
    // up to maxSpeedX.
    const auto& m = tuning().cog;
    if (facing == Facing::Right) {
        vx = m.speedX;
        ax = -m.brake;
    } else {
        vx = -m.speedX;
        ax = m.brake;
    }
    vy = -m.speedUp;
    gravity = m.gravity;
}

void Cog::update(double dt) {
    const auto& m = tuning().cog;
    const auto f = static_cast<float>(dt);
    // Sideways the step uses the old speed alone, while the fall adds half of this step's gravity;
    // both speeds are then updated and capped in either direction for the next step.
    x += vx * f;
    y += (vy + gravity * f * 0.5f) * f;
    vx = std::clamp(vx + ax * f, -m.maxSpeedX, m.maxSpeedX);
    vy = std::clamp(vy + gravity * f, -m.maxSpeedY, m.maxSpeedY);

    Stage* play = bosskit::stage(*this);
    if (play) {
        // The bounds are measured from the centre of the view, not the map, so a cog is dropped
        // once it is far enough from what the player sees. Without a stage this test is skipped.
        const float cx = play->viewCentre().x;
        const float cy = play->viewCentre().y;
        if (x < cx - m.reachX || x > cx + m.reachX || y < cy - m.reachY || y > cy + m.reachY) {
            bosskit::giveUp(*this);
            return;
        }
    }
    // The probes sit 8 px to either side and 8 px above the cog's base, so they find walls and
    // leave the floor to the bounce below. A wall breaks the cog, and the return keeps a removed
    // cog from bouncing.
    if (bosskit::solidAt(*this, x - 8.0f, y - 8.0f) ||
        bosskit::solidAt(*this, x + 8.0f, y - 8.0f)) {
        if (ParticleSystem* system = bosskit::particles(*this)) {
            ParticleEmitter burst(system, "Particles/Explosions/Medium", ParticleEmitter::Circle);
            burst.radiusMin = 5.0f;
            burst.radiusMax = 14.0f;
            burst.count = 3;
            burst.delayStep = 0.1f;
            burst.options |= ParticleEmitter::AnimateOption;
            burst.emit(x, y, 0.0f);
        }
        bosskit::giveUp(*this);
        return;
    }
    if (bosskit::solidAt(*this, x, y)) {
        // The speed is turned round and scaled: falling at 120 with a bounce of 0.5 it rises at
        // 60.
        vy = -vy * m.bounce;
        // The base goes back to the top of the tile it sank into, 213 becoming 208, so the cog
        // does not work its way down through the floor.
        y = std::floor(y / 16.0f) * 16.0f;
        // The limit is held against the speed after the bounce, so the last small hops stay
        // silent.
        if (std::fabs(vy) > m.clankSpeed)
            bosskit::playSound(*this, "land3");
    }
}

// The kind of hit is not looked at: whatever strikes a cog destroys it, and the explosion appears
// at the point of contact.
HurtResult Cog::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float hitX, float hitY) {
    bosskit::playBlip(*this);
    if (Stage* play = bosskit::stage(*this))
        play->emitExplosion(hitX, hitY);
    bosskit::giveUp(*this);
    return HurtResult::Killed;
}

// --- Olivia -------------------------------------------------------------------------------------

OliviaNinjaJohn::OliviaNinjaJohn(float left, float top, float right, float bottom,
                                 const ClubFightersTuning& record)
    : Actor((left + right) * 0.5f + 48.0f, bottom), arena{left, top, right, bottom},
      tuning_(record) {
    // Her round is jumpUp, jumping, grab, crawl, throwStar, back to crawl and so on, until a hit
    // drops her through fall, land and stand to jumpUp again.
    hittable = false;
    health = tuning().maxHitPoints;
    const char* names[] = {"Wait", "JumpUp", "Jumping", "Grab",  "Crawl", "Throw",
                           "Fall", "Land",   "Stand",   "Dying", "Dead"};
    // The order must match the names above, entry for entry, and the loop below counts eleven of
    // them.
    State* states[] = {&wait, &jumpUp, &jumping, &grab,  &crawl, &throwStar,
                       &fall, &land,   &stand,   &dying, &dead};
    for (int i = 0; i < 11; ++i)
        states[i]->name = names[i];

    wait.update = [this](double) -> State* { return stateTime >= waitTime ? &jumpUp : &wait; };

    jumpUp.onEnter = [this] { playOliviaAnimation("Jump"); };
    jumpUp.update = [this](double) -> State* {
        return stateTime > tuning().leap.jumpUpTime ? &jumping : &jumpUp;
    };

    jumping.onEnter = [this] {
        playOliviaAnimation("Jumping");
        bosskit::smokePuff(*this, x, y);
    };
    jumping.update = [this](double) -> State* {
        const double time = tuning().leap.jumpingTime;
        // u runs from -1 to 0, so e climbs from 0 to 1, quickly at first and then ever slower.
        // With the floor at 240 and the top at 80, half the time gives e = 0.875 and y = 107.
        const double u = stateTime / time - 1.0;
        const double e = u * u * u + 1.0;
        y = static_cast<float>(arena.bottom + e * (arena.top + 8.0f - arena.bottom));
        if (stateTime < time)
            return &jumping;
        // The curve aims 8 px below the top edge, and this last step closes the gap so that she
        // hangs exactly on it.
        y = arena.top;
        return &grab;
    };

    grab.onEnter = [this] { playOliviaAnimation("CrawlIdle"); };
    grab.update = [this](double) -> State* {
        return stateTime > tuning().leap.grabTime ? &crawl : &grab;
    };

    crawl.onEnter = [this] { playOliviaAnimation("Crawl"); };
    crawl.update = [this](double dt) -> State* { return crawlStep(dt); };

    throwStar.onEnter = [this] {
        playOliviaAnimation("Throw");
        // The star is spawned on entry, one for each throw, with no sideways speed: she has to be
        // over the hero for it to hit.
        if (scene)
            scene->spawn<Shuriken>(x, y, 0.0f, tuning().star.speedY, tuning().star.gravity, true);
    };
    throwStar.update = [this](double) -> State* {
        return stateTime > tuning().star.time ? &crawl : &throwStar;
    };

    fall.onEnter = [this] { playOliviaAnimation("Fall"); };
    fall.update = [this](double) -> State* {
        const double time = tuning().drop.fallTime;
        const double t = stateTime / time;
        // The drop starts slowly and speeds up with the square of the time. With the top at 80 and
        // the floor at 240, half the time brings her only to 120.
        y = static_cast<float>((1.0 - t * t) * (arena.top - arena.bottom) + arena.bottom);
        if (stateTime < time)
            return &fall;
        // The last update may run past the end of the fall, so y is set to the floor outright.
        y = arena.bottom;
        return &land;
    };

    land.onEnter = [this] {
        bosskit::playSound(*this, "land2");
        playOliviaAnimation("Land");
    };
    land.update = [this](double) -> State* {
        return stateTime > tuning().drop.landTime ? &stand : &land;
    };

    stand.onEnter = [this] { playOliviaAnimation("Stand"); };
    stand.update = [this](double) -> State* {
        return stateTime > tuning().drop.standTime ? &jumpUp : &stand;
    };

    dying.onEnter = [this] {
        defeated = true;
        playOliviaAnimation("Hurt");
        bosskit::explode(*this, explosionLoop.get(), x, y, 2.0f, 16.0f);
    };
    dying.update = [this](double) -> State* {
        // She has a death time of her own, and unlike the other two her body is not lifted.
        return stateTime > tuning().death.oliviaTime ? &dead : &dying;
    };

    dead.onEnter = [this] { fighterGone(*this, sprite, explosionLoop.get()); };
}

OliviaNinjaJohn::~OliviaNinjaJohn() = default;

void OliviaNinjaJohn::init() {
    sprite = makeFighterSprite(*this, 52, explosionLoop);
    playOliviaAnimation("Idle");
}

void OliviaNinjaJohn::release(double delay) {
    hittable = true;
    waitTime = delay;
    setState(&wait);
}

HurtResult OliviaNinjaJohn::hurt(Sprite*, const qel::Atlas::Hitbox&, int hitKind, float, float) {
    const HurtResult result = fighterHurt(*this, tuning(), sprite, health, dying, hitKind);
    // Only a hit she survives, taken while crawling or throwing, knocks her off the ceiling.
    // During the leap, the grab or the landing it costs health but does not break the move, and a
    // lethal hit must keep the dying state already set.
    if (result == HurtResult::Hurt && (currentState == &crawl || currentState == &throwStar))
        setState(&fall);
    return result;
}

void OliviaNinjaJohn::playOliviaAnimation(const std::string& name) {
    if (sprite)
        sprite->play(std::string("Olivia/") + side(facing) + name, 0.0);
}

State* OliviaNinjaJohn::crawlStep(double dt) {
    const auto& m = tuning().crawl;
    const float c = std::clamp(bosskit::heroX(*this, x) - x, -m.reach, m.reach);
    // The speed grows with the distance in steps of 16 px. If reach allows it, a hero 40 px to the
    // right gives 2 * (32 + 5) = 74 px/s, and one 40 px to the left gives 2 * (-48 + 5) = -86,
    // because floor rounds downwards.
    x += 2.0f * (std::floor(c / 16.0f) * 16.0f + 5.0f) * static_cast<float>(dt);
    // At either end she is held wallGap px off the wall and throws, even if the hero is out of
    // range.
    if (x < arena.left + m.wallGap) {
        x = arena.left + m.wallGap;
        return &throwStar;
    }
    if (x > arena.right - m.wallGap) {
        x = arena.right - m.wallGap;
        return &throwStar;
    }
    // The distance is measured again after the move, since x has changed since the speed was
    // worked out.
    return std::fabs(bosskit::heroX(*this, x) - x) < m.throwRange ? &throwStar : &crawl;
}

// --- Defender -----------------------------------------------------------------------------------

DefenderOneOhTwo::DefenderOneOhTwo(float left, float top, float right, float bottom,
                                   const ClubFightersTuning& record)
    : Actor((left + right) * 0.5f + 16.0f, bottom), arena{left, top, right, bottom},
      tuning_(record) {
    hittable = false;
    health = tuning().maxHitPoints;
    // There is no waiting state here, as release goes straight to idle. Names and states again
    // pair up by position, eight of each.
    const char* names[] = {"Idle",       "JumpBack", "JumpStart", "Jump",
                           "LaserStart", "Laser",    "Dying",     "Dead"};
    State* states[] = {&idle, &jumpBack, &jumpStart, &jump, &laserStart, &laser, &dying, &dead};
    for (int i = 0; i < 8; ++i)
        states[i]->name = names[i];

    idle.update = [this](double) -> State* {
        if (stateTime <= tuning().idle.time)
            return &idle;
        // He hops back only if there is more than this room behind him, which is the left side
        // when he faces right. Cornered, he jumps from jumpStart instead.
        const float room = tuning().hopBack.room;
        if (facing == Facing::Right && x > arena.left + room)
            return &jumpBack;
        if (facing == Facing::Left && x < arena.right - room)
            return &jumpBack;
        return &jumpStart;
    };

    jumpBack.onEnter = [this] { playDefenderAnimation("Jump"); };
    bosskit::hold(*this, jumpBack, tuning().hopBack.startTime, jump, [this] {
        const auto& m = tuning().hopBack;
        // He moves against his facing and does not turn, so he keeps looking the way he did. The
        // jump ends on the floor line, and its peak is given as a height in the arena, not as an
        // offset.
        startJump(facing == Facing::Right ? x - m.distance : x + m.distance, arena.bottom,
                  arena.bottom - m.rise, m.time);
    });

    jumpStart.onEnter = [this] { playDefenderAnimation("Jump"); };
    bosskit::hold(*this, jumpStart, tuning().jump.startTime, jump, [this] {
        const auto& m = tuning().jump;
        // The facing is settled first because startJump plays a picture from that side's folder.
        faceHero();
        const float hx = bosskit::heroX(*this, x);
        if (std::fabs(hx - x) > m.longRange) {
            // A distant hero is approached by half the gap: from 340 towards a hero at 460 he
            // lands at 400.
            startJump((x + hx) * 0.5f, arena.bottom, arena.bottom - m.longRise, m.longTime);
        } else {
            float to = 0.0f;
            // Close up he leaps away from the hero, unless the wall is nearer than shortRoom on
            // that side; then he leaps the other way, towards or over the hero. At the same x the
            // away side is the left.
            if (x > hx)
                to = x + m.shortRoom > arena.right ? x - m.shortDistance : x + m.shortDistance;
            else
                to = x - m.shortRoom < arena.left ? x + m.shortDistance : x - m.shortDistance;
            startJump(to, arena.bottom, arena.bottom - m.shortRise, m.shortTime);
        }
    });

    jump.update = [this](double dt) -> State* {
        if (!advanceJump(dt))
            return &jump;
        bosskit::playSound(*this, "land2");
        playDefenderAnimation("JumpLand");
        // Both kinds of jump end here. A hero still beyond longRange is met with another jump, and
        // only one within it with the laser.
        return std::fabs(bosskit::heroX(*this, x) - x) > tuning().jump.longRange ? &jumpStart
                                                                                 : &laserStart;
    };

    // The shots are counted out here and not in laser, so the count is filled once for each
    // volley.
    laserStart.onEnter = [this] { shots = tuning().laser.shots; };
    laserStart.update = [this](double) -> State* {
        return stateTime > tuning().laser.startTime ? &laser : &laserStart;
    };

    laser.onEnter = [this] {
        bosskit::playSound(*this, "laser");
        playDefenderAnimation("Laser");
    };
    laser.update = [this](double) -> State* { return laserStep(); };

    dying.onEnter = [this] {
        defeated = true;
        playDefenderAnimation("Hurt");
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f, 2.0f, 16.0f);
    };
    dying.update = [this](double) -> State* {
        if (sprite)
            sprite->y = dyingLift(stateTime, tuning());
        return stateTime > tuning().death.time ? &dead : &dying;
    };

    dead.onEnter = [this] { fighterGone(*this, sprite, explosionLoop.get()); };
}

DefenderOneOhTwo::~DefenderOneOhTwo() = default;

void DefenderOneOhTwo::init() {
    sprite = makeFighterSprite(*this, 53, explosionLoop);
    playDefenderAnimation("Idle");
}

// The delay is ignored: his idle time already holds him back before the first move.
void DefenderOneOhTwo::release(double) {
    hittable = true;
    setState(&idle);
}

HurtResult DefenderOneOhTwo::hurt(Sprite*, const qel::Atlas::Hitbox&, int hitKind, float, float) {
    return fighterHurt(*this, tuning(), sprite, health, dying, hitKind);
}

void DefenderOneOhTwo::playDefenderAnimation(const std::string& name) {
    if (sprite)
        sprite->play(std::string("Defender/") + side(facing) + name, 0.0);
}

void DefenderOneOhTwo::faceHero() {
    // A hero at the same x counts as being to the right, so he always ends up with a side.
    facing = x <= bosskit::heroX(*this, x) ? Facing::Right : Facing::Left;
}

void DefenderOneOhTwo::startJump(float toX, float toY, float peakY, double duration) {
    flight.start(*this, toX, toY, peakY, duration);
    // The puff marks the take-off, at the place he leaves; advanceJump makes a second one where he
    // lands.
    bosskit::smokePuff(*this, x, y);
    playDefenderAnimation("JumpUp");
}

bool DefenderOneOhTwo::advanceJump(double dt) {
    // A straight jump counts as past its apex where a level arc would: at 0.6 of half its time.
    if (!flight.step(*this, dt, 0.6f * 0.5f, [this] { playDefenderAnimation("JumpApex"); }))
        return false;
    bosskit::smokePuff(*this, x, y);
    return true;
}

State* DefenderOneOhTwo::laserStep() {
    // One run of the animation is one shot. With 3 shots, the state's entry starts the first, two
    // loops start the others and the third loop ends the volley. Without a sprite none is counted.
    if (sprite && sprite->looped) {
        // The time starts again with each shot because the smoke's reach below is worked out from
        // it.
        stateTime = 0.0;
        shots -= 1;
        if (shots <= 0) {
            playDefenderAnimation("Idle");
            return &idle;
        }
        bosskit::playSound(*this, "laser");
        // He aims anew before each shot, so a hero who jumps over him is followed from one shot to
        // the next.
        faceHero();
        playDefenderAnimation("Laser");
    }
    const qel::Atlas::Animation* animation = sprite ? sprite->animation : nullptr;
    // The length is the number of frames times the time each one shows; 0 stands for no animation
    // and keeps the division below from being made.
    const double length =
        animation ? static_cast<double>(animation->frames.size()) * animation->frameDuration : 0.0;
    // The smoke runs outwards along the floor during a shot, from 5 px to 5 px beyond the full
    // reach. With a reach of 100 it is at 55 px halfway through.
    const float reach =
        length > 0.0 ? static_cast<float>(stateTime / length) * tuning().laser.reach + 5.0f : 5.0f;
    bosskit::laserSmoke(*this, facing == Facing::Left ? x - reach : x + reach, arena.bottom);
    return &laser;
}
