#include "bosses/club_fighters.h"

#include "bosses/boss_kit.h"
#include "engine/sound.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"
#include "world/projectile.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>

namespace {
// Timings in seconds, counted from the start of the state each one names: how long the
// state lasts, or when its step comes.
constexpr double kWhipTime = 2.0;      // then it turns and walks away
constexpr double kWhipTurnAfter = 1.0; // a hero behind it is noticed from then on
constexpr double kThrowFinishTime = 1.0;
constexpr double kDyingTime = 1.2;
constexpr double kWalkAwayTime = 4.0;
constexpr double kJumpUpTime = 0.8;
constexpr double kJumpingTime = 0.3;
constexpr double kGrabTime = 0.2;
constexpr double kThrowStarTime = 1.0;
constexpr double kFallTime = 0.8;
constexpr double kLandTime = 1.0;
constexpr double kStandTime = 1.0;
constexpr double kCogDyingTime = 1.4;
constexpr double kIdleTime = 1.6;
constexpr double kLaserStartTime = 1.0;
constexpr double kThrowCogTime = 0.4;
constexpr double kJumpBackTime = 0.35;
constexpr double kJumpStartTime = 0.35;

constexpr double FlashTime = 0.3;

// The Cogsmith's ranges to the hero, in px: beyond kWalkToRange it walks to him, within
// kWalkAwayRange it walks away (and whips him if it walks into him), within kWhipRange of its walk
// it whips, and beyond kThrowRange on its walk away it throws a cog.
constexpr float kWalkToRange = 64.0f;
constexpr float kWalkAwayRange = 48.0f;
constexpr float kWhipRange = 56.0f;
constexpr float kThrowRange = 128.0f;
// A cog: thrown at kCogSpeedX px/s forward and kCogSpeedUp px/s up, braking by kCogBrake px/s² and
// falling at kCogGravity px/s², its speeds capped at kCogMaxSpeedX and kCogMaxSpeedY px/s. It
// keeps kCogBounce of its speed off the floor, and clanks when that is over kCogClankSpeed px/s.
// It goes once kCogReachX or kCogReachY px from the view's centre.
constexpr float kCogSpeedX = 120.0f;
constexpr float kCogSpeedUp = 120.0f;
constexpr float kCogBrake = 40.0f;
constexpr float kCogGravity = 300.0f;
constexpr float kCogMaxSpeedX = 500.0f;
constexpr float kCogMaxSpeedY = 1000.0f;
constexpr float kCogBounce = 0.85f;
constexpr float kCogClankSpeed = 0.15f;
constexpr float kCogReachX = 200.0f;
constexpr float kCogReachY = 112.0f;
// Olivia's star: dropped with a nudge of kStarSpeedY px/s, falling at kStarGravity px/s². She
// crawls at twice her clamped distance to the hero (at most kCrawlReach px, in whole tiles) per
// second, keeps kCrawlWallGap px from the walls and throws within kCrawlThrowRange px of him.
constexpr float kStarSpeedY = 10.0f;
constexpr float kStarGravity = 200.0f;
constexpr float kCrawlReach = 40.0f;
constexpr float kCrawlWallGap = 16.0f;
constexpr float kCrawlThrowRange = 8.0f;
// The Defender's jumps, each a distance and a rise in px and a flight time in s: a hop back (taken
// while it has kHopBackRoom px behind it), a long jump to half way to a hero beyond
// kLongJumpRange, and a short jump aside (toward the room side when kShortJumpRoom px are left).
constexpr float kHopBackRoom = 48.0f;
constexpr float kHopBackDistance = 48.0f;
constexpr float kHopBackRise = 32.0f;
constexpr double kHopBackTime = 0.6;
constexpr float kLongJumpRange = 64.0f;
constexpr float kLongJumpRise = 16.0f;
constexpr double kLongJumpTime = 1.0;
constexpr float kShortJumpRoom = 80.0f;
constexpr float kShortJumpDistance = 48.0f;
constexpr float kShortJumpRise = 48.0f;
constexpr double kShortJumpTime = 0.4;
// Laser shots per volley, and how far the laser's smoke line runs out over one shot, in px.
constexpr int kLaserShots = 2;
constexpr float kLaserReach = 64.0f;

// The fighters' sprite (empty until the first picture) and their looping explosion sound.
Sprite* makeFighterSprite(Actor& fighter, int depth, std::unique_ptr<SoundInstance>& loop) {
    loop.reset();
    loop = bosskit::makeExplosionLoop(fighter);
    if (!fighter.scene)
        return nullptr;
    return fighter.scene->addSprite(&fighter, bosskit::atlas(), &fighter, "", depth);
}

// The hit rule of all three fighters: only the hero's blows and shots (kinds 1 to 4) count, one
// per 0.3 s; the lethal one changes to the fighter's dying state and says nothing more.
HurtResult fighterHurt(Actor& fighter, Sprite* sprite, std::int32_t& health, State& dying,
                       int hitKind) {
    if (!fighter.hittable || fighter.hurtTimer > 0.0 || hitKind < 1 || hitKind > 4)
        return HurtResult::Ignored;
    health -= 1;
    if (health <= 0) {
        fighter.setState(&dying);
        return HurtResult::Killed;
    }
    if (sprite)
        sprite->flashTimer = FlashTime;
    bosskit::playSound(fighter, "enemy-hurt01");
    fighter.hurtTimer = fighter.hurtDuration = FlashTime;
    return HurtResult::Hurt;
}

// The end of a fighter's death: the explosion loop stops, the last bang, nothing drawn.
void fighterGone(const Actor& fighter, Sprite* sprite, SoundInstance* loop) {
    bosskit::endExplosions(fighter, loop);
    if (sprite)
        sprite->play("", 0.0);
}

// The lift of a dying body: a back-out ease over 0.8 s that raises it 8 px with an overshoot.
float dyingLift(double time) {
    const double t = std::clamp(time / 0.8, 0.0, 1.0) - 1.0;
    return static_cast<float>(-8.0 * (t * t * (2.70158 * t + 1.70158) + 1.0));
}

const char* side(Facing facing) {
    return facing == Facing::Left ? "Left/" : "Right/";
}

} // namespace

// --- Cogsmith -----------------------------------------------------------------------------------

Cogsmith::Cogsmith(float left, float, float right, float bottom)
    : Actor((left + right) * 0.5f - 16.0f, bottom) {
    hittable = false;
    const char* names[] = {"Wait",  "Idle",        "Walk",    "WalkAway", "Whip",
                           "Throw", "ThrowFinish", "Reverse", "Dying",    "Dead"};
    State* states[] = {&wait,     &idle,        &walk,    &walkAway, &whip,
                       &throwCog, &throwFinish, &reverse, &dying,    &dead};
    for (int i = 0; i < 10; ++i)
        states[i]->name = names[i];

    wait.update = [this](double) -> State* { return stateTime >= waitTime ? &whip : &wait; };

    idle.onEnter = [this] { playCogsmithAnimation("Idle"); };
    idle.update = [this](double) -> State* {
        const float d = heroDistance();
        if (std::fabs(d) > kWalkToRange) {
            facing = d >= 0.0f ? Facing::Right : Facing::Left;
            return &walk;
        }
        if (std::fabs(d) < kWalkAwayRange) {
            facing = d >= 0.0f ? Facing::Left : Facing::Right;
            return &walkAway;
        }
        if (heroBehind()) {
            turn();
            return &reverse;
        }
        return &idle;
    };

    walk.onEnter = [this] { playCogsmithAnimation("Walk"); };
    walk.update = [this](double dt) -> State* {
        x += static_cast<float>(dt) * (facing == Facing::Left ? -WalkSpeed : WalkSpeed);
        if (heroBehind()) {
            turn();
            afterReverse = &walk;
            return &reverse;
        }
        return std::fabs(heroDistance()) < kWhipRange ? &whip : &walk;
    };

    walkAway.onEnter = [this] { playCogsmithAnimation("Walk"); };
    walkAway.update = [this](double dt) -> State* { return walkAwayStep(dt); };

    whip.onEnter = [this] {
        bosskit::playSound(*this, "whip");
        playCogsmithAnimation("Whip");
    };
    whip.update = [this](double) -> State* {
        if (stateTime > kWhipTime) {
            flip();
            return &walkAway;
        }
        if (stateTime > kWhipTurnAfter && heroBehind()) {
            turn();
            afterReverse = &walkAway;
            return &reverse;
        }
        return &whip;
    };

    throwCog.onEnter = [this] { playCogsmithAnimation("Throw"); };
    bosskit::hold(*this, throwCog, kThrowCogTime, throwFinish, [this] {
        if (scene)
            scene->spawn<Cog>(x, y - 8.0f, facing);
    });

    throwFinish.update = [this](double) -> State* {
        return stateTime > kThrowFinishTime ? &walk : &throwFinish;
    };

    reverse.onEnter = [this] { playCogsmithAnimation("Reverse"); };
    reverse.update = [this](double) -> State* {
        if (!sprite || !sprite->followUpStarted)
            return &reverse;
        State* next = afterReverse;
        afterReverse = nullptr;
        return next ? next : &idle;
    };

    dying.onEnter = [this] {
        defeated = true;
        playCogsmithAnimation("Hurt");
        bosskit::explode(*this, explosionLoop.get(), x, y - 18.0f, 5.0f, 20.0f);
    };
    dying.update = [this](double) -> State* {
        if (sprite)
            sprite->y = dyingLift(stateTime);
        return stateTime > kDyingTime ? &dead : &dying;
    };

    dead.onEnter = [this] {
        fighterGone(*this, sprite, explosionLoop.get());
        if (scene)
            scene->removeAll<Cog>();
    };
}

Cogsmith::~Cogsmith() = default;

void Cogsmith::init() {
    sprite = makeFighterSprite(*this, 51, explosionLoop);
    playCogsmithAnimation("Wait");
}

void Cogsmith::release(double delay) {
    hittable = true;
    waitTime = delay;
    setState(&wait);
}

HurtResult Cogsmith::hurt(Sprite*, const qel::Atlas::Hitbox&, int hitKind, float, float) {
    return fighterHurt(*this, sprite, health, dying, hitKind);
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
    facing = facing == Facing::Left ? Facing::Right : Facing::Left;
}

State* Cogsmith::walkAwayStep(double dt) {
    if (stateTime > kWalkAwayTime) {
        flip();
        return &whip;
    }
    x += static_cast<float>(dt) * (facing == Facing::Left ? -WalkSpeed : WalkSpeed);
    if (facing == Facing::Left && bosskit::solidAt(*this, x - 6.0f, y - 8.0f)) {
        x = std::ceil((x - 6.0f) / 16.0f) * 16.0f + 6.0f;
        facing = Facing::Right;
        afterReverse = &walk;
        return &reverse;
    }
    if (facing == Facing::Right && bosskit::solidAt(*this, x + 6.0f, y - 8.0f)) {
        x = std::floor((x + 6.0f) / 16.0f) * 16.0f - 6.0f;
        facing = Facing::Left;
        afterReverse = &walk;
        return &reverse;
    }
    const float d = heroDistance();
    const bool inFront =
        (d < 0.0f && facing == Facing::Left) || (d > 0.0f && facing == Facing::Right);
    if (std::fabs(d) < kWalkAwayRange && inFront)
        return &whip;
    if (std::fabs(d) > kThrowRange) {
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

Cog::Cog(float x, float y, Facing throwFacing) : Actor(x, y) {
    facing = throwFacing;
}

Cog::~Cog() = default;

void Cog::init() {
    if (scene)
        sprite = scene->addSprite(
            this, bosskit::atlas(), static_cast<Actor*>(this),
            facing == Facing::Right ? "Cogsmith/Right/Cog" : "Cogsmith/Left/Cog", 105);
    if (facing == Facing::Right) {
        vx = kCogSpeedX;
        ax = -kCogBrake;
    } else {
        vx = -kCogSpeedX;
        ax = kCogBrake;
    }
    vy = -kCogSpeedUp;
    gravity = kCogGravity;
}

void Cog::update(double dt) {
    const auto f = static_cast<float>(dt);
    x += vx * f;
    y += (vy + gravity * f * 0.5f) * f;
    vx = std::clamp(vx + ax * f, -kCogMaxSpeedX, kCogMaxSpeedX);
    vy = std::clamp(vy + gravity * f, -kCogMaxSpeedY, kCogMaxSpeedY);

    Stage* play = bosskit::stage(*this);
    if (play) {
        const float cx = play->viewCentre().x;
        const float cy = play->viewCentre().y;
        if (x < cx - kCogReachX || x > cx + kCogReachX || y < cy - kCogReachY ||
            y > cy + kCogReachY) {
            bosskit::giveUp(*this);
            return;
        }
    }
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
        vy = -vy * kCogBounce;
        y = std::floor(y / 16.0f) * 16.0f;
        if (std::fabs(vy) > kCogClankSpeed)
            bosskit::playSound(*this, "land3");
    }
}

HurtResult Cog::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float hitX, float hitY) {
    bosskit::playBlip(*this);
    if (Stage* play = bosskit::stage(*this))
        play->emitExplosion(hitX, hitY);
    bosskit::giveUp(*this);
    return HurtResult::Killed;
}

// --- Olivia -------------------------------------------------------------------------------------

OliviaNinjaJohn::OliviaNinjaJohn(float left, float top, float right, float bottom)
    : Actor((left + right) * 0.5f + 48.0f, bottom), arena{left, top, right, bottom} {
    hittable = false;
    const char* names[] = {"Wait", "JumpUp", "Jumping", "Grab",  "Crawl", "Throw",
                           "Fall", "Land",   "Stand",   "Dying", "Dead"};
    State* states[] = {&wait, &jumpUp, &jumping, &grab,  &crawl, &throwStar,
                       &fall, &land,   &stand,   &dying, &dead};
    for (int i = 0; i < 11; ++i)
        states[i]->name = names[i];

    wait.update = [this](double) -> State* { return stateTime >= waitTime ? &jumpUp : &wait; };

    jumpUp.onEnter = [this] { playOliviaAnimation("Jump"); };
    jumpUp.update = [this](double) -> State* {
        return stateTime > kJumpUpTime ? &jumping : &jumpUp;
    };

    jumping.onEnter = [this] {
        playOliviaAnimation("Jumping");
        bosskit::smokePuff(*this, x, y);
    };
    jumping.update = [this](double) -> State* {
        const double u = stateTime / 0.3 - 1.0;
        const double e = u * u * u + 1.0;
        y = static_cast<float>(arena.bottom + e * (arena.top + 8.0f - arena.bottom));
        if (stateTime < kJumpingTime)
            return &jumping;
        y = arena.top;
        return &grab;
    };

    grab.onEnter = [this] { playOliviaAnimation("CrawlIdle"); };
    grab.update = [this](double) -> State* { return stateTime > kGrabTime ? &crawl : &grab; };

    crawl.onEnter = [this] { playOliviaAnimation("Crawl"); };
    crawl.update = [this](double dt) -> State* { return crawlStep(dt); };

    throwStar.onEnter = [this] {
        playOliviaAnimation("Throw");
        if (scene)
            scene->spawn<Shuriken>(x, y, 0.0f, kStarSpeedY, kStarGravity, true);
    };
    throwStar.update = [this](double) -> State* {
        return stateTime > kThrowStarTime ? &crawl : &throwStar;
    };

    fall.onEnter = [this] { playOliviaAnimation("Fall"); };
    fall.update = [this](double) -> State* {
        const double t = stateTime / 0.8;
        y = static_cast<float>((1.0 - t * t) * (arena.top - arena.bottom) + arena.bottom);
        if (stateTime < kFallTime)
            return &fall;
        y = arena.bottom;
        return &land;
    };

    land.onEnter = [this] {
        bosskit::playSound(*this, "land2");
        playOliviaAnimation("Land");
    };
    land.update = [this](double) -> State* { return stateTime > kLandTime ? &stand : &land; };

    stand.onEnter = [this] { playOliviaAnimation("Stand"); };
    stand.update = [this](double) -> State* { return stateTime > kStandTime ? &jumpUp : &stand; };

    dying.onEnter = [this] {
        defeated = true;
        playOliviaAnimation("Hurt");
        bosskit::explode(*this, explosionLoop.get(), x, y, 2.0f, 16.0f);
    };
    dying.update = [this](double) -> State* { return stateTime > kCogDyingTime ? &dead : &dying; };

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
    const HurtResult result = fighterHurt(*this, sprite, health, dying, hitKind);
    if (result == HurtResult::Hurt && (currentState == &crawl || currentState == &throwStar))
        setState(&fall);
    return result;
}

void OliviaNinjaJohn::playOliviaAnimation(const std::string& name) {
    if (sprite)
        sprite->play(std::string("Olivia/") + side(facing) + name, 0.0);
}

State* OliviaNinjaJohn::crawlStep(double dt) {
    const float c = std::clamp(bosskit::heroX(*this, x) - x, -kCrawlReach, kCrawlReach);
    x += 2.0f * (std::floor(c / 16.0f) * 16.0f + 5.0f) * static_cast<float>(dt);
    if (x < arena.left + kCrawlWallGap) {
        x = arena.left + kCrawlWallGap;
        return &throwStar;
    }
    if (x > arena.right - kCrawlWallGap) {
        x = arena.right - kCrawlWallGap;
        return &throwStar;
    }
    return std::fabs(bosskit::heroX(*this, x) - x) < kCrawlThrowRange ? &throwStar : &crawl;
}

// --- Defender -----------------------------------------------------------------------------------

DefenderOneOhTwo::DefenderOneOhTwo(float left, float top, float right, float bottom)
    : Actor((left + right) * 0.5f + 16.0f, bottom), arena{left, top, right, bottom} {
    hittable = false;
    const char* names[] = {"Idle",       "JumpBack", "JumpStart", "Jump",
                           "LaserStart", "Laser",    "Dying",     "Dead"};
    State* states[] = {&idle, &jumpBack, &jumpStart, &jump, &laserStart, &laser, &dying, &dead};
    for (int i = 0; i < 8; ++i)
        states[i]->name = names[i];

    idle.update = [this](double) -> State* {
        if (stateTime <= kIdleTime)
            return &idle;
        if (facing == Facing::Right && x > arena.left + kHopBackRoom)
            return &jumpBack;
        if (facing == Facing::Left && x < arena.right - kHopBackRoom)
            return &jumpBack;
        return &jumpStart;
    };

    jumpBack.onEnter = [this] { playDefenderAnimation("Jump"); };
    bosskit::hold(*this, jumpBack, kJumpBackTime, jump, [this] {
        startJump(facing == Facing::Right ? x - kHopBackDistance : x + kHopBackDistance,
                  arena.bottom, arena.bottom - kHopBackRise, kHopBackTime);
    });

    jumpStart.onEnter = [this] { playDefenderAnimation("Jump"); };
    bosskit::hold(*this, jumpStart, kJumpStartTime, jump, [this] {
        faceHero();
        const float hx = bosskit::heroX(*this, x);
        if (std::fabs(hx - x) > kLongJumpRange) {
            startJump((x + hx) * 0.5f, arena.bottom, arena.bottom - kLongJumpRise, kLongJumpTime);
        } else {
            float to = 0.0f;
            if (x > hx)
                to = x + kShortJumpRoom > arena.right ? x - kShortJumpDistance
                                                      : x + kShortJumpDistance;
            else
                to = x - kShortJumpRoom < arena.left ? x + kShortJumpDistance
                                                     : x - kShortJumpDistance;
            startJump(to, arena.bottom, arena.bottom - kShortJumpRise, kShortJumpTime);
        }
    });

    jump.update = [this](double dt) -> State* {
        if (!advanceJump(dt))
            return &jump;
        bosskit::playSound(*this, "land2");
        playDefenderAnimation("JumpLand");
        return std::fabs(bosskit::heroX(*this, x) - x) > kLongJumpRange ? &jumpStart : &laserStart;
    };

    laserStart.onEnter = [this] { shots = kLaserShots; };
    laserStart.update = [this](double) -> State* {
        return stateTime > kLaserStartTime ? &laser : &laserStart;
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
            sprite->y = dyingLift(stateTime);
        return stateTime > kDyingTime ? &dead : &dying;
    };

    dead.onEnter = [this] { fighterGone(*this, sprite, explosionLoop.get()); };
}

DefenderOneOhTwo::~DefenderOneOhTwo() = default;

void DefenderOneOhTwo::init() {
    sprite = makeFighterSprite(*this, 53, explosionLoop);
    playDefenderAnimation("Idle");
}

void DefenderOneOhTwo::release(double) {
    hittable = true;
    setState(&idle);
}

HurtResult DefenderOneOhTwo::hurt(Sprite*, const qel::Atlas::Hitbox&, int hitKind, float, float) {
    return fighterHurt(*this, sprite, health, dying, hitKind);
}

void DefenderOneOhTwo::playDefenderAnimation(const std::string& name) {
    if (sprite)
        sprite->play(std::string("Defender/") + side(facing) + name, 0.0);
}

void DefenderOneOhTwo::faceHero() {
    facing = x <= bosskit::heroX(*this, x) ? Facing::Right : Facing::Left;
}

void DefenderOneOhTwo::startJump(float toX, float toY, float peakY, double duration) {
    flight.start(*this, toX, toY, peakY, duration);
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
    if (sprite && sprite->looped) {
        stateTime = 0.0;
        shots -= 1;
        if (shots <= 0) {
            playDefenderAnimation("Idle");
            return &idle;
        }
        bosskit::playSound(*this, "laser");
        faceHero();
        playDefenderAnimation("Laser");
    }
    const qel::Atlas::Animation* animation = sprite ? sprite->animation : nullptr;
    const double length =
        animation ? static_cast<double>(animation->frames.size()) * animation->frameDuration : 0.0;
    const float reach =
        length > 0.0 ? static_cast<float>(stateTime / length) * kLaserReach + 5.0f : 5.0f;
    bosskit::laserSmoke(*this, facing == Facing::Left ? x - reach : x + reach, arena.bottom);
    return &laser;
}
