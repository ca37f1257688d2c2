/*
 * Runs a boss fight as a table of states. The constructor fills the table with lambdas, and from
 * then on each state's update returns the state to be in next; returning its own state means
 * staying, with stateTime running on for the time limits. A hit can break into this through hurt,
 * which starts the desk phase or the defeat. Scripted leaps go through startJump and then jumpStep
 * on every step, while runs and falls come from the shared velocities and gravity that update
 * applies. Facing has to be set before playAnimation, which picks the left or right picture from
 * it.
 */
#include "bosses/big_boss.h"

#include "bosses/boss_kit.h"
#include "bosses/chopper.h"
#include "engine/sound.h"
#include "hero/player.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/stage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The factory stands before the registration because objects in one source file are built in
// order, and the registration takes it while the program starts.
const BigBossFactory bigBossFactory;
EntityFactoryRegistration bigBossRegistration("BigBoss", bigBossFactory);

} // namespace

std::unique_ptr<Entity> BigBossFactory::create(const Tilemap::MapObject& object) const {
    return std::make_unique<BigBoss>(object);
}

// The hit points are read from the tuning parameter and not from tuning_, which is declared last
// and so is not yet set at that point. The state lambdas capture this, and states are told apart
// by their address in the array, so a built boss must stay where it is in memory.
BigBoss::BigBoss(const Tilemap::MapObject& object, const BigBossTuning& tuning)
    : Actor(object), bosskit::Arena(object), hitPoints(tuning.maxHitPoints), tuning_(tuning) {
    // He cannot be hit until the intro's laugh is over, where IntroLaugh sets this to true.
    hittable = false;
    deactivateOffscreen = false;
    respawnsAtSpawn = false;
    // The desk: where he stands behind the windows during the intro and the desk phase.
    spawnX = static_cast<float>(object.x + object.width / 2);
    // For an object at x 100, y 50, 400 wide and 200 high, the desk point is x 300 and y 250 - 32
    // = 218. The y axis grows downward, so a smaller y is higher up.
    spawnY = static_cast<float>(object.y + object.height) - tuning_.desk.height;
    nameStates();
    buildIntroStates();
    buildDeskStates();
    buildDefeatStates();
    buildGroundStates();
    buildAirStates();
    buildLastPhaseStates();
}

// The sound is released here, ahead of the other members and the base class. The destructor also
// has to be defined where SoundInstance is a complete type, as the header only declares it.
BigBoss::~BigBoss() {
    explosionLoop.reset();
}

// Without a scene there is no sprite, which is why the rest of the code tests sprite before using
// it. The first state is set last, when sprite, facing and seed are ready.
void BigBoss::init() {
    if (scene)
        sprite = scene->addSprite(this, bosskit::atlas(), static_cast<Actor*>(this),
                                  "FinalBoss/Left/IntroIdle", BackgroundDepth);
    explosionLoop = bosskit::makeExplosionLoop(*this);
    bosskit::preloadMusic(*this, "final_1");
    facing = Facing::Left;
    randomSeed = Seed;
    setState(&state(IntroWait));
}

// Only the Defeated state leaves the room as it is. Removed any earlier, even during
// FloorCollapse, he puts the layers back for the next attempt.
void BigBoss::onRemove() {
    // A beaten boss is not rebuilt on a respawn, so the floor he broke stays broken.
    if (currentState == &state(Defeated))
        return;
    bosskit::setLayerVisible(*this, "Windows 1", true);
    bosskit::setLayerVisible(*this, "Windows 2", true);
    bosskit::setLayerVisible(*this, "Windows 1B", false);
    bosskit::setLayerVisible(*this, "Windows 2B", false);
    bosskit::setLayerVisible(*this, "False Floor", true);
}

// The flight step comes first and uses the velocities and gravity as they stand; a change made
// later in the same step counts from the next one.
void BigBoss::update(double dt) {
    bosskit::flightStep(*this, velocityX, velocityY, gravity, dt);
    Actor::update(dt);
}

// Hits are ignored while the shield of the last one runs and once the hit points are gone, so
// Killed is returned once. The equality test for the desk phase is enough because each hit takes
// exactly one point.
HurtResult BigBoss::hurt(Sprite*, const qel::Atlas::Hitbox&, int, float, float hitY) {
    if (hurtTimer > 0.0 || hitPoints < 1)
        return HurtResult::Ignored;
    bosskit::shield(*this, tuning().hurtTime);
    if (sprite)
        sprite->flashTimer = tuning().flashTime;
    bosskit::playSound(*this, "enemy-hurt01");
    hitPoints -= 1;
    // The chopper pointer is never cleared, so it also marks that the desk phase has begun and
    // keeps it from starting twice. With hitY above the floor line he leaps at once; otherwise he
    // crouches first.
    if (!chopper && hitPoints == tuning().deskHitPoints)
        setState(arenaBottom > hitY ? &state(DeskLeap) : &state(DeskCrouch));
    if (hitPoints > 0)
        return HurtResult::Hurt;
    setState(&state(Dying));
    bosskit::playSound(*this, "boss-death");
    return HurtResult::Killed;
}

// Ids 10 to 13 and 16 have no enumerator and no entry here, so those slots of the array keep their
// default name. A new state needs an entry here as well as in the enum.
void BigBoss::nameStates() {
    const std::pair<StateId, const char*> names[] = {
        {IntroWait, "intro wait"},
        {IntroHold, "intro hold"},
        {IntroTaunt, "intro taunt"},
        {IntroPose, "intro pose"},
        {IntroCrouch, "intro crouch"},
        {IntroLeap, "intro leap"},
        {IntroTurn, "intro turn"},
        {IntroLaugh, "intro laugh"},
        {Ready, "ready"},
        {TurnAround, "turn around"},
        {Run, "run"},
        {Kick, "kick"},
        {Slide, "slide"},
        {SlideRecover, "slide recover"},
        {HopUp, "hop"},
        {JumpThrow, "jump throw"},
        {JumpDrift, "jump drift"},
        {JumpLand, "jump land"},
        {Throw, "wave throw"},
        {ThrowFinish, "wave throw finish"},
        {LeapAway, "leap away"},
        {LeapToward, "leap toward"},
        {Leaping, "leaping"},
        {LeapLand, "leap land"},
        {MeteorStomp, "meteor stomp"},
        {MeteorRecover, "meteor recover"},
        {DeskCrouch, "desk crouch"},
        {DeskLeap, "desk leap"},
        {DeskLaugh, "desk laugh"},
        {DeskRise, "desk rise"},
        {DeskDescend, "desk descend"},
        {DeskReturn, "desk return"},
        {Rush, "rush"},
        {RushJump, "rush jump"},
        {WallLeap, "wall leap"},
        {WallDive, "wall dive"},
        {Dying, "dying"},
        {Kneel, "kneel"},
        {EscapeRun, "escape run"},
        {EscapeJump, "escape leap"},
        {FloorCollapse, "floor collapse"},
        {Defeated, "defeated"},
    };
    for (const auto& [id, name] : names)
        state(id).name = name;
}

// Compares addresses, not contents: a null pointer or a state that is not in this boss's array
// gives -1.
int BigBoss::stateIndex(const State* s) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (&states[i] == s)
            return static_cast<int>(i);
    return -1;
}

void BigBoss::playAnimation(const std::string& name) {
    if (sprite)
        sprite->play((facing == Facing::Left ? "FinalBoss/Left/" : "FinalBoss/Right/") + name, 0.0);
}

// The jump starts from the current x and y, so both must be right before the call. apexY is an
// absolute height: with the floor at 250 and a rise of 80, callers pass 170.
void BigBoss::startJump(float targetX, float targetY, float apexY, double duration) {
    jump.start(*this, targetX, targetY, apexY, duration);
    jumpActive = 1;
}

// Must be called on every step of a leap, since the leap moves on only here. The apex action is
// handed in anew each time, so it has to be the same one throughout a leap.
bool BigBoss::jumpStep(const std::function<void()>& onApex, double dt) {
    if (!jump.step(*this, dt, tuning().straightJumpApex, onApex))
        return false;
    jumpActive = 0;
    return true;
}

float BigBoss::heroX() const {
    // Starting from his own position makes a missing hero count as standing on him: the distance
    // is 0 and the hero is not behind.
    float hx = x, hy = y;
    bosskit::heroPosition(*this, hx, hy);
    return hx;
}

float BigBoss::heroDistance() const {
    return std::fabs(heroX() - x);
}

bool BigBoss::heroBehind() const {
    const float hx = heroX();
    return (facing == Facing::Left && hx > x) || (facing == Facing::Right && hx < x);
}

// The caller must return the result as its next state. On a turn, facing flips at once and next
// waits in resumeState until TurnAround ends; without a turn resumeState is cleared, so no old
// target is picked up later.
State* BigBoss::turnToward(State* next) {
    if (heroBehind()) {
        resumeState = next;
        facing = facing == Facing::Left ? Facing::Right : Facing::Left;
        return &state(TurnAround);
    }
    resumeState = nullptr;
    return next;
}

// A quarter of the distance from the view's centre to the map's middle. With a map width of 40 the
// middle is at 320; a view centred on 240 gives (320 - 240) * 0.25 = 20, and the boss is drawn 20
// px further left.
float BigBoss::parallaxOffset() const {
    Stage* scene = bosskit::stage(*this);
    if (!scene)
        return 0.0f;
    const Tilemap* map = scene->map();
    const float mapWidth = map ? static_cast<float>(map->width) : 0.0f;
    return (mapWidth * 16.0f * 0.5f - scene->viewCentre().x) * 0.25f;
}

// The lambda keeps the animation pointer, not a copy of the text, so callers must pass a string
// that outlives the leap, such as a literal. Changing the depth at the apex lets him pass between
// background and arena at the top of the leap.
std::function<void()> BigBoss::apexAction(const char* animation, int depth) {
    return [this, animation, depth] {
        playAnimation(animation);
        if (depth >= 0 && sprite)
            sprite->depth = depth;
    };
}

// Shifts the body itself, unlike setSpriteOffset, which moves only the picture. The intro uses
// this one; the desk phase keeps the body at spawnX and shifts the sprite.
void BigBoss::park() {
    x = spawnX - parallaxOffset();
}

void BigBoss::setSpriteOffset(float offset) {
    if (sprite)
        sprite->x = offset;
}

void BigBoss::stopMotion() {
    velocityX = velocityY = gravity = 0.0f;
}

// A speed of 30 with an amount of 50 gives max(0, -20) = 0, and -30 with 20 gives -10, so braking
// stops him but cannot send him backwards.
float BigBoss::towardZero(float v, float amount) {
    if (v > 0.0f)
        return std::max(0.0f, v - amount);
    if (v < 0.0f)
        return std::min(0.0f, v + amount);
    return 0.0f;
}

// --- Intro: behind the windows, the hero held, the leap into the arena ---------------------------

void BigBoss::buildIntroStates() {
    state(IntroWait).update = [this](double) -> State* {
        park();
        float hx = 0.0f, hy = 0.0f;
        // The floor line itself counts as inside, so a hero standing exactly on it starts the
        // fight; the other three edges do not.
        if (bosskit::heroPosition(*this, hx, hy) && hx > arenaLeft &&
            hx < arenaRight - tuning().intro.triggerWallGap && hy > arenaTop && hy <= arenaBottom)
            return &state(IntroHold);
        return &state(IntroWait);
    };

    // The hero is locked and sent to his post before the arena closes, which happens only when
    // holdTime is over. IntroLaugh must give back both the hero's control and the camera pinned
    // here.
    state(IntroHold).onEnter = [this] {
        if (Player* player = bosskit::hero(*this)) {
            player->walkTargetX = arenaLeft + tuning().intro.heroPost;
            player->setState(player->state(Player::Locked));
        }
        if (Stage* scene = bosskit::stage(*this)) {
            scene->playMusic("final_1", -1);
            scene->pinCameraX(centre());
        }
    };
    state(IntroHold).update = [this](double) -> State* {
        park();
        if (stateTime > tuning().intro.holdTime) {
            bosskit::lockArena(*this, true);
            playAnimation("Intro1");
            return &state(IntroTaunt);
        }
        return &state(IntroHold);
    };

    state(IntroTaunt).update = [this](double) -> State* {
        park();
        if (stateTime > tuning().intro.tauntTime) {
            playAnimation("Intro2");
            return &state(IntroPose);
        }
        return &state(IntroTaunt);
    };

    // From here on park is no longer called, so x stays at its last parked value and the leap into
    // the arena starts from there.
    state(IntroPose).update = [this](double) -> State* {
        if (stateTime > tuning().intro.poseTime) {
            facing = Facing::Right;
            playAnimation("Jump");
            return &state(IntroCrouch);
        }
        return &state(IntroPose);
    };

    state(IntroCrouch).update = [this](double) -> State* {
        if (stateTime > tuning().intro.crouchTime) {
            const auto& m = tuning().floorLeap;
            playAnimation("JumpUp");
            startJump(centre() + m.landing, arenaBottom, arenaBottom - m.rise, m.time);
            return &state(IntroLeap);
        }
        return &state(IntroCrouch);
    };

    state(IntroLeap).update = [this](double dt) -> State* {
        if (jumpStep(apexAction("JumpApex", ArenaDepth), dt)) {
            velocityX = tuning().intro.runSpeed;
            playAnimation("Run");
            bosskit::playSound(*this, "land3");
        }
        // The leap takes 1.0 s and this state 1.4 s, so he runs on for about 0.4 s at 30 px/s,
        // some 12 px, before turning. The limit must stay longer than the leap or he would turn in
        // mid-air.
        if (stateTime > tuning().intro.leapTime) {
            velocityX = 0.0f;
            facing = Facing::Left;
            playAnimation("Reverse");
            return &state(IntroTurn);
        }
        return &state(IntroLeap);
    };

    state(IntroTurn).update = [this](double) -> State* {
        if (stateTime > tuning().intro.turnTime) {
            bosskit::playSound(*this, "mrb-laugh");
            playAnimation("Laugh");
            return &state(IntroLaugh);
        }
        return &state(IntroTurn);
    };

    state(IntroLaugh).update = [this](double) -> State* {
        if (stateTime > tuning().intro.laughTime) {
            if (Player* player = bosskit::hero(*this))
                player->enterIdle();
            if (Stage* scene = bosskit::stage(*this))
                scene->unpinCameraX();
            hittable = true;
            return &state(Ready);
        }
        return &state(IntroLaugh);
    };

    state(Ready).update = [this](double) -> State* {
        return stateTime > tuning().readyTime ? chooseAttack() : &state(Ready);
    };

    state(TurnAround).onEnter = [this] { playAnimation("Reverse"); };
    state(TurnAround).update = [this](double) -> State* {
        if (bosskit::animationHandedOver(sprite) || stateTime > tuning().turnAroundLimit) {
            // The target is taken and cleared before chooseAttack can run, so a new one stored
            // during that call is not wiped. The time limit ends the turn even if the animation
            // never reports its end.
            State* next = resumeState;
            resumeState = nullptr;
            return next ? next : chooseAttack();
        }
        return &state(TurnAround);
    };
}

// --- Desk phase: back behind the windows while the helicopter attacks ----------------------------

void BigBoss::buildDeskStates() {
    // He turns toward the desk before crouching. A hit that sends him straight to DeskLeap skips
    // this state, so there he keeps his facing, and DeskLeap has to stop his motion itself.
    state(DeskCrouch).onEnter = [this] {
        facing = x > spawnX ? Facing::Left : Facing::Right;
        playAnimation("Jump");
        stopMotion();
    };
    state(DeskCrouch).update = [this](double) -> State* {
        return stateTime > tuning().desk.crouchTime ? &state(DeskLeap) : &state(DeskCrouch);
    };

    state(DeskLeap).onEnter = [this] {
        stopMotion();
        if (!chopper && scene) {
            const float arena[4] = {arenaLeft, arenaTop, arenaRight, arenaBottom};
            chopper = scene->spawn<Chopper>(arena, tuning().chopper);
        }
        const auto& m = tuning().desk;
        playAnimation("DeskJumpUp");
        // The smaller y is the higher one, so min picks the higher of two apexes. With the desk at
        // 218, a leap from the floor at 250 compares 234 with 170 and tops at 170; one from 150
        // compares 134 with 170 and tops at 134.
        startJump(spawnX, spawnY, std::min(y - m.leapRise, spawnY - m.leapClearance), m.leapTime);
    };
    state(DeskLeap).update = [this](double dt) -> State* {
        // Grows the shift from nothing to the full parallax as he flies, so the picture does not
        // jump on landing. With an offset of 20 it is -10 after 0.65 s of 1.3 s.
        setSpriteOffset(-parallaxOffset() * static_cast<float>(stateTime / tuning().desk.leapTime));
        if (jumpStep(apexAction("DeskJumpApex", BackgroundDepth), dt))
            return &state(DeskLaugh);
        return &state(DeskLeap);
    };

    state(DeskLaugh).onEnter = [this] {
        playAnimation("DeskLaugh");
        bosskit::playSound(*this, "mrb-laugh");
    };
    state(DeskLaugh).update = [this](double) -> State* {
        setSpriteOffset(-parallaxOffset());
        // Tested ahead of the laugh time, so he leaves as soon as the points are low enough: from
        // 24 down to 12 is twelve more hits.
        if (hitPoints <= tuning().lastPhaseHitPoints)
            return &state(DeskRise);
        if (stateTime > tuning().desk.laughTime) {
            const float hx = heroX();
            // Both comparisons are strict, so a hero exactly level with the desk causes no turn.
            // Once laughTime has passed this is checked on every step, and he follows the hero
            // each time he crosses over.
            if (facing == Facing::Left && hx > spawnX) {
                facing = Facing::Right;
                playAnimation("DeskReverse");
            } else if (facing == Facing::Right && spawnX > hx) {
                facing = Facing::Left;
                playAnimation("DeskReverse");
            }
        }
        return &state(DeskLaugh);
    };

    state(DeskRise).update = [this](double) -> State* {
        setSpriteOffset(-parallaxOffset());
        if (stateTime > tuning().desk.riseTime) {
            // He faces away from the hero, and DeskDescend lands him on the side he faces. A hero
            // left of the desk therefore sends him down to the right of the centre.
            facing = spawnX > heroX() ? Facing::Right : Facing::Left;
            playAnimation("Jump");
            return &state(DeskDescend);
        }
        return &state(DeskRise);
    };

    state(DeskDescend).onEnter = [this] {
        if (chopper)
            chopper->setState(&chopper->depart);
    };
    state(DeskDescend).update = [this](double) -> State* {
        setSpriteOffset(-parallaxOffset());
        if (stateTime > tuning().desk.descendTime) {
            const auto& m = tuning().floorLeap;
            playAnimation("JumpUp");
            // In an arena from 100 to 500 the centre is 300, so he lands at 204 facing left or at
            // 396 facing right.
            const float landX =
                facing == Facing::Left ? centre() - m.landing : centre() + m.landing;
            startJump(landX, arenaBottom, arenaBottom - m.rise, m.time);
            return &state(DeskReturn);
        }
        return &state(DeskDescend);
    };

    state(DeskReturn).update = [this](double dt) -> State* {
        // Fades the shift out again as he comes forward. The leap lands after 1.0 s of the 1.3 s
        // fade, so about 23 percent is left then: -4.6 px for an offset of 20.
        setSpriteOffset(-parallaxOffset() *
                        (1.0f - static_cast<float>(stateTime / tuning().desk.returnShiftTime)));
        if (jumpStep(apexAction("JumpApex", ArenaDepth), dt)) {
            bosskit::playSound(*this, "land3");
            return chooseAttack();
        }
        return &state(DeskReturn);
    };
    state(DeskReturn).onExit = [this] {
        hittable = true;
        // The parallax fade is not over when he lands: the sprite goes back onto the body.
        setSpriteOffset(0.0f);
    };
}

// --- Defeat: kneel, escape leap, the floor gives way ---------------------------------------------

void BigBoss::buildDefeatStates() {
    // The last hit can find him in the air or with the sprite still shifted, so motion and offset
    // are reset before the fall. Already on the floor he gets no gravity, and the update goes
    // straight on to Kneel.
    state(Dying).onEnter = [this] {
        velocityX = velocityY = 0.0f;
        gravity = arenaBottom > y ? tuning().escape.fallGravity : 0.0f;
        setSpriteOffset(0.0f);
        if (Stage* scene = bosskit::stage(*this)) {
            scene->pinCameraX(centre());
            scene->stopMusic();
        }
        hittable = false;
    };
    state(Dying).update = [this](double) -> State* {
        // However the fall ends, y is set to the floor line, so he does not kneel below it after a
        // long step or above it after the time limit.
        if (y >= arenaBottom || stateTime > tuning().escape.longest) {
            stopMotion();
            y = arenaBottom;
            return &state(Kneel);
        }
        return &state(Dying);
    };

    state(Kneel).onEnter = [this] { playAnimation("Kneel"); };
    state(Kneel).update = [this](double) -> State* {
        if (stateTime > tuning().escape.kneelTime)
            return std::fabs(centre() - x) < tuning().escape.jumpReach ? &state(EscapeJump)
                                                                       : &state(EscapeRun);
        return &state(Kneel);
    };

    state(EscapeRun).onEnter = [this] {
        const auto& m = tuning().escape;
        if (x > centre()) {
            facing = Facing::Left;
            velocityX = -m.runSpeed;
        } else {
            facing = Facing::Right;
            velocityX = m.runSpeed;
        }
        velocityY = 0.0f;
        playAnimation("EscapeRun");
    };
    state(EscapeRun).update = [this](double) -> State* {
        // Within his reach of the centre, or at it or past it on this step (a reach narrower
        // than his step is not stepped over).
        if (std::fabs(centre() - x) < tuning().escape.jumpReach ||
            (centre() - x) * velocityX <= 0.0f || stateTime > tuning().escape.longest) {
            velocityX = 0.0f;
            return &state(EscapeJump);
        }
        return &state(EscapeRun);
    };

    state(EscapeJump).onEnter = [this] {
        const auto& m = tuning().escape;
        startJump(centre(), arenaBottom, arenaBottom - m.leapRise, m.leapTime);
        playAnimation("EscapeJumpUp");
        bosskit::playSound(*this, "mrb-laugh");
    };
    state(EscapeJump).update = [this](double dt) -> State* {
        if (jumpStep(apexAction("EscapeJumpApex", EscapeDepth), dt)) {
            // His picture is gone from here on; the collapse needs only the emitters, the sounds
            // and the layers.
            if (sprite) {
                sprite->visible = false;
                bosskit::clearSprite(sprite);
            }
            if (Stage* scene = bosskit::stage(*this))
                scene->unpinCameraX();
            return &state(FloorCollapse);
        }
        return &state(EscapeJump);
    };

    state(FloorCollapse).onEnter = [this] {
        const float c = centre();
        struct Burst {
            const char* animation;
            float fromX, toX;
            float radiusMin, radiusMax;
            float delay; // < 0: the emitter's default
            float delayStep;
            int count;
            int depth;
            std::uint32_t flags;
        };
        // Two kinds of burst, each mirrored about the centre. In an arena from 100 to 500 the
        // right one spreads from 308 to 492 and the left one from 292 to 108, all 8 px under the
        // floor line.
        const Burst bursts[4] = {
            {"Particles/Explosions/Flash", c + 8.0f, arenaRight - 8.0f, 8, 16, -1.0f, 2.4f, 40, 3,
             0x14},
            {"Particles/Explosions/Flash", c - 8.0f, arenaLeft + 8.0f, 8, 16, -1.0f, 2.4f, 40, 3,
             0x14},
            {"Particles/Explosions/Medium", c + 8.0f, arenaRight - 8.0f, 4, 12, 2.25f, 0.4f, 20, 5,
             0x15},
            {"Particles/Explosions/Medium", c - 8.0f, arenaLeft + 8.0f, 4, 12, 2.25f, 0.4f, 20, 5,
             0x15},
        };
        for (const Burst& b : bursts) {
            ParticleEmitter e = bosskit::emitter(*this, b.animation, 0);
            e.offsetX = b.fromX;
            e.offsetY = arenaBottom + 8.0f;
            e.endX = b.toX;
            e.endY = arenaBottom + 8.0f;
            e.radiusMin = b.radiusMin;
            e.radiusMax = b.radiusMax;
            if (b.delay >= 0.0f)
                e.delay = b.delay;
            e.delayStep = b.delayStep;
            e.count = b.count;
            e.particleDepth = b.depth;
            // Adds the flags to those the emitter already has instead of replacing them.
            e.options |= b.flags;
            e.emit(0.0f, 0.0f, 0.0f);
        }
        if (explosionLoop)
            explosionLoop->play(true);
    };
    state(FloorCollapse).update = [this](double) -> State* {
        // The floor's picture and its solidity go in the same step; changing only one would leave
        // the hero on an unseen floor or let him fall through a visible one.
        if (stateTime > tuning().escape.collapseTime) {
            bosskit::stopInstance(explosionLoop.get());
            bosskit::playSound(*this, "floor-breakaway");
            bosskit::setLayerVisible(*this, "False Floor", false);
            if (Stage* scene = bosskit::stage(*this))
                scene->setSwitch(0, false); // FirstSwitchWall stops being solid
            return &state(Defeated);
        }
        return &state(FloorCollapse);
    };

    // This state has no update to name a next one, so the fight rests here, and the reward is
    // given once on entry. onRemove tests for this state to leave the broken floor alone.
    state(Defeated).onEnter = [this] {
        bosskit::keepBeaten(*this);
        if (Stage* scene = bosskit::stage(*this)) {
            scene->healPlayer(tuning().defeatHeal);
            scene->refillAmmo();
        }
    };
}
