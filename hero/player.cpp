// The hero's construction, loading, state table, animation paths and the operations that put it
// into a given state from outside.
#include "hero/player.h"
#include "hero/player_tuning.h"

#include "engine/audio.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "game/settings.h"
#include "world/actor_kit.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/stage.h"

#include <cmath>

namespace {

constexpr const char* kAtlasPath = "sprites/sprites.atlas";

// An index outside the range becomes 0, not the nearest end: clampIndex(5, 3) gives 0, not 2.
// Every folder table therefore falls back to its first entry.
int clampIndex(int value, int count) {
    return value < 0 || value >= count ? 0 : value;
}

} // namespace

const PlayerTuning& Player::tuning() const {
    return *tuning_;
}

Player::Player(const Tilemap::MapObject& spawn, int skin, int spawnMode)
    : Player(spawn, skin, spawnMode, PlayerTuning{}) {}

// The float members are references into the heap copy of the record, so that copy must stay in
// place for the hero's whole life. tuning_ is declared before them in the class and is therefore
// built first; moving it below them would bind them through an empty pointer.
Player::Player(const Tilemap::MapObject& spawn, int skin, int spawnMode, const PlayerTuning& record)
    : Actor(static_cast<float>(spawn.x + spawn.width / 2),
            static_cast<float>(spawn.y + spawn.height)),
      tuning_(std::make_unique<const PlayerTuning>(record)), baseGravity(tuning_->baseGravity),
      jumpCutGravity(tuning_->jump.cutGravity), jumpVelocity(tuning_->jump.velocity),
      walkAcceleration(tuning_->walk.acceleration), groundFriction(tuning_->walk.friction),
      knockbackSpeed(tuning_->knockback.speed), knockbackPushSpeed(tuning_->knockback.pushSpeed),
      maxVerticalSpeed(tuning_->maxVerticalSpeed), walkSpeed(tuning_->walk.speed), skin(skin),
      spawnMode(spawnMode) {
    // The table is filled here, not in init, so state(id) gives usable records as soon as the hero
    // exists. No state is entered yet; enterSpawnState does that.
    buildStates();
    persistent = true;
    facing = Facing::Right;
}

// Destroying the two sound instances stops their voices.
Player::~Player() = default;

// Turns a table of member function pointers into the State records, binding each function to this
// hero. The callables capture `this`, so the records work only for the object they were built in.
void Player::buildStates() {
    struct Row {
        const char* name;
        void (Player::*enter)();
        State* (Player::*update)(double);
        void (Player::*exit)();
        bool interruptible;
    };
    // A row's position is its StateId, so rows and enum must change together and in the same
    // order. The compiler rejects a surplus row, but a forgotten one leaves a zeroed last row with
    // no name or functions, and swapped rows go unnoticed.
    static const Row rows[StateCount] = {
        {"RunSpawn", &Player::runSpawnEnter, &Player::runSpawnUpdate, nullptr, false},
        {"JumpSpawn", &Player::jumpSpawnEnter, &Player::jumpSpawnUpdate, nullptr, false},
        {"JumpSpawnLand", nullptr, &Player::jumpSpawnLandUpdate, nullptr, false},
        {"BikeSpawn", &Player::bikeSpawnEnter, &Player::bikeSpawnUpdate, &Player::bikeSpawnExit,
         false},
        {"Dismount", &Player::dismountEnter, &Player::dismountUpdate, &Player::dismountExit, false},
        {"BikeJumpSpawn", &Player::bikeJumpSpawnEnter, &Player::bikeJumpSpawnUpdate, nullptr,
         false},
        {"BikeJumpSpawnAir", &Player::bikeJumpSpawnAirEnter, &Player::bikeJumpSpawnAirUpdate,
         nullptr, true},
        {"BikeJumpSpawnLand", &Player::bikeJumpSpawnLandEnter, &Player::bikeJumpSpawnLandUpdate,
         &Player::bikeJumpSpawnLandExit, false},
        {"Idle", &Player::idleEnter, &Player::idleUpdate, nullptr, true},
        {"Locked", &Player::lockedEnter, &Player::lockedUpdate, nullptr, true},
        {"Crouch", &Player::crouchEnter, &Player::crouchUpdate, nullptr, true},
        {"Look", &Player::lookEnter, &Player::lookUpdate, nullptr, true},
        {"Walking", &Player::walkingEnter, &Player::walkingUpdate, nullptr, true},
        {"Dash", &Player::dashEnter, &Player::dashUpdate, nullptr, true},
        {"JumpUp", &Player::jumpUpEnter, &Player::jumpUpUpdate, nullptr, true},
        {"JumpUpGun", nullptr, &Player::jumpUpGunUpdate, nullptr, true},
        {"JumpDown", &Player::jumpDownEnter, &Player::jumpDownUpdate, nullptr, true},
        {"JumpDownGun", &Player::jumpDownGunEnter, &Player::jumpDownGunUpdate, nullptr, true},
        {"Land", &Player::landEnter, &Player::landUpdate, nullptr, true},
        {"Hurt", &Player::hurtEnter, &Player::hurtUpdate, nullptr, true},
        {"JuggleStun", &Player::juggleStunEnter, &Player::juggleStunUpdate, nullptr, true},
        {"KnockbackStun", &Player::knockbackStunEnter, &Player::knockbackStunUpdate, nullptr, true},
        {"Knockback", &Player::knockbackEnter, &Player::knockbackUpdate, nullptr, true},
        {"AttackBatGround", &Player::attackBatGroundEnter, &Player::attackBatGroundUpdate, nullptr,
         true},
        {"AttackBatAir", &Player::attackBatAirEnter, &Player::attackBatAirUpdate, nullptr, true},
        {"AttackBatCrouch", &Player::attackBatCrouchEnter, &Player::attackBatCrouchUpdate, nullptr,
         true},
        {"AttackKick", &Player::attackKickEnter, &Player::attackKickUpdate, nullptr, true},
        {"AttackGun", &Player::attackGunEnter, &Player::attackGunUpdate, nullptr, true},
        {"AttackGunCrouch", &Player::attackGunCrouchEnter, &Player::attackGunCrouchUpdate, nullptr,
         true},
        {"PetDog", &Player::petDogEnter, &Player::petDogUpdate, &Player::petDogExit, true},
        {"PetDogStop", &Player::petDogStopEnter, &Player::petDogStopUpdate, nullptr, true},
        {"ExitWalk", &Player::exitWalkEnter, &Player::exitWalkUpdate, nullptr, true},
        {"ExitBike", &Player::exitBikeEnter, &Player::exitBikeUpdate, nullptr, true},
        {"ExitBikeMount", &Player::exitBikeMountEnter, &Player::exitBikeMountUpdate, nullptr, true},
        {"ExitBikeStart", &Player::exitBikeStartEnter, &Player::exitBikeStartUpdate, nullptr, true},
        {"ExitBikeRide", &Player::exitBikeRideEnter, &Player::exitBikeRideUpdate, nullptr, true},
        {"Kneel", &Player::kneelEnter, &Player::kneelUpdate, nullptr, true},
        {"KneelStand", &Player::kneelStandEnter, &Player::kneelStandUpdate, nullptr, true},
        {"Collapsing", &Player::collapsingEnter, &Player::collapsingUpdate, nullptr, true},
        {"Dying", &Player::dyingEnter, &Player::dyingUpdate, nullptr, false},
        {"Respawning", nullptr, nullptr, nullptr, false},
    };
    for (int i = 0; i < StateCount; ++i) {
        const Row& row = rows[i];
        State& s = states[static_cast<std::size_t>(i)];
        s.name = row.name;
        s.interruptible = row.interruptible;
        // A missing function leaves the record's callable unset. Wrapping the null pointer in a
        // lambda would make it look set, and calling it would be undefined behaviour.
        if (row.enter)
            s.onEnter = [this, fn = row.enter] { (this->*fn)(); };
        if (row.update)
            s.update = [this, fn = row.update](double dt) { return (this->*fn)(dt); };
        if (row.exit)
            s.onExit = [this, fn = row.exit] { (this->*fn)(); };
    }
}

// Without a scene the sprites stay null, yet the emitters are still set up. The starting state is
// not chosen here.
void Player::init() {
    qel::ContentHandle<qel::Atlas> atlas;
    if (gameInstance)
        atlas = gameInstance->content.get<qel::Atlas>(kAtlasPath);

    if (scene) {
        // Bat and Right match the default mode and the facing set by the constructor. The path is
        // passed straight to the scene, so animationName and animationPath stay empty until
        // setAnimation is first called.
        sprite = scene->addSprite(
            this, atlas, static_cast<Actor*>(this),
            std::string("Zarnok/") + SkinFolders[clampIndex(skin, 3)] + "/Bat/Right/Idle", 100);
        scene->markCacheDirty(Sprite::TypeId);
    }

    engineSound = actorkit::soundVoice(*this, "engine_loop");
    attackSound = actorkit::soundVoice(*this, "attack2");

    if (scene) {
        for (PlayerBullet& bullet : bullets) {
            // The typed null means no transform is attached, whereas the hero's sprite is given
            // the hero. A bullet in flight must not move along with him.
            bullet.sprite =
                scene->addSprite(this, atlas, static_cast<Transform*>(nullptr), "Bullets/Player");
            bullet.sprite->enabled = false;
        }
        scene->markCacheDirty(Sprite::TypeId);
    }
    // Zero live bullets agrees with the sprites just disabled: slots from liveBullets upwards are
    // free.
    liveBullets = 0;

    Stage* play = stage();
    // Outside a play stage the emitters are built with a null particle system.
    ParticleSystem* system = play ? &play->particleSystem() : nullptr;
    // Pi / 3 radians, or 60 degrees.
    constexpr float kThirdPi = 1.0471976f;

    // Assigning a new emitter resets all its settings, so the |= below adds to the constructor's
    // options and running init again leaves nothing behind from before.
    smokeEmitterA = ParticleEmitter(system, "Particles/Smoke", ParticleEmitter::Circle);
    smokeEmitterA.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    smokeEmitterA.count = 3;
    smokeEmitterA.delayStep = 0.1f;
    smokeEmitterA.speed = 30.0f;
    smokeEmitterA.speedSpread = 10.0f;
    smokeEmitterA.directionMode = ParticleEmitter::AsGiven;
    // Minus pi / 2: straight up, because y grows downwards.
    smokeEmitterA.direction = -1.5707964f;
    smokeEmitterA.directionSpread = kThirdPi;
    smokeEmitterA.particleDepth = 51;

    smokeEmitterB = ParticleEmitter(system, "Particles/Smoke", ParticleEmitter::Circle);
    smokeEmitterB.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    smokeEmitterB.chance = 0.25f;
    smokeEmitterB.delayStep = 0.1f;
    smokeEmitterB.speed = 30.0f;
    smokeEmitterB.speedSpread = 10.0f;
    smokeEmitterB.directionMode = ParticleEmitter::TurnedByAngle;
    smokeEmitterB.direction = 0.0f;
    smokeEmitterB.directionSpread = kThirdPi;
    smokeEmitterB.particleDepth = 51;

    smokeEmitterC = ParticleEmitter(system, "Particles/Smoke", ParticleEmitter::Circle);
    smokeEmitterC.options |= ParticleEmitter::AnimateOption | ParticleEmitter::RandomRotation;
    smokeEmitterC.chance = 0.8f;
    smokeEmitterC.delayStep = 0.1f;
    smokeEmitterC.speed = 30.0f;
    smokeEmitterC.speedSpread = 10.0f;
    smokeEmitterC.directionMode = ParticleEmitter::TurnedByAngle;
    smokeEmitterC.direction = 0.0f;
    smokeEmitterC.directionSpread = kThirdPi;
    // Only this smoke sets a drag; the other emitters keep their default.
    smokeEmitterC.dragX = 0.9f;
    smokeEmitterC.dragY = 0.9f;
    smokeEmitterC.particleDepth = 51;

    hitSparkEmitter = ParticleEmitter(system, "Particles/HitSpark", ParticleEmitter::Circle);
    hitSparkEmitter.options |= ParticleEmitter::AnimateOption;

    splashEmitter = ParticleEmitter(system, "Particles/Splash", ParticleEmitter::Circle);
    splashEmitter.options |= ParticleEmitter::AnimateOption;
    // One above the hero sprite's depth of 100, while the smoke uses 51, so splash and smoke sort
    // on opposite sides of him.
    splashEmitter.particleDepth = 101;
}

// Reads skin, mode and facing at the moment of the call. Skin 1, mode Gun, facing Left and the
// name "Walk" give "Zarnok/Classic/Gun/Left/Walk". A skin of 7 would use the Modern folder, since
// each index is checked before its table is read.
std::string Player::composeAnimationPath(const std::string& name) const {
    const int facingIndex = clampIndex(static_cast<int>(facing), 3);
    const int modeIndex = clampIndex(static_cast<int>(mode), 4);
    std::string path = "Zarnok/";
    path += SkinFolders[clampIndex(skin, 3)];
    path += '/';
    path += ModeFolders[modeIndex];
    path += '/';
    path += FacingFolders[facingIndex];
    path += '/';
    path += name;
    return path;
}

void Player::setAnimation(const std::string& name, bool swap) {
    // A caller may pass animationName itself to rebuild the path after a change of facing or mode;
    // then there is nothing to store.
    if (&name != &animationName)
        animationName = name;
    // Rebuilt even for an unchanged name, because the other parts of the path may have changed.
    // Name and path are both recorded before the sprite test, so they stay current without a
    // sprite.
    animationPath = composeAnimationPath(animationName);
    if (!sprite)
        return;
    if (swap)
        sprite->swapAnimation(animationPath, 0.0);
    else
        sprite->play(animationPath, 0.0);
}

void Player::setSkin(int newSkin) {
    // Choosing the skin already worn does nothing: no save, no sound and no change of state.
    if (newSkin == skin)
        return;
    // Must come before setAnimation, which takes the folder from this field; otherwise the old
    // skin's "Idle" would play.
    skin = newSkin;
    Settings* settings = Settings::instance();
    settings->skin = newSkin;
    settings->save();
    setAnimation("Idle", false);
    forceState(Idle);
    actorkit::playSound(*this, "pickup2");
}

void Player::enterIdle() {
    // Clears any earlier target, so that a later Locked stands still unless a new one is written
    // first.
    walkTargetX = 0.0f;
    forceState(Idle);
}

void Player::kneelFacing(float fromX) {
    // With the hero at x 100, a fromX of 80 gives Right; equal positions give Left. The facing is
    // set before the state change so that Kneel starts with the new side.
    facing = x > fromX ? Facing::Right : Facing::Left;
    forceState(Kneel);
}

void Player::enterSpawnState() {
    switch (spawnMode) {
    case SpawnRun:
        forceState(RunSpawn);
        break;
    case SpawnJump:
        forceState(JumpSpawn);
        break;
    case SpawnBike:
        forceState(BikeSpawn);
        break;
    case SpawnBikeJump:
        forceState(BikeJumpSpawn);
        break;
    // SpawnStand has no case of its own and arrives here along with unknown values.
    default:
        forceState(Idle);
        break;
    }
}

// The pointer leads into this hero's own array, so it must not outlive him. StateCount is a count,
// not a state, and gives null too.
State* Player::state(int id) {
    if (id < 0 || id >= StateCount)
        return nullptr;
    return &states[static_cast<std::size_t>(id)];
}

// The reverse of state(): the distance from the first record is the id, so a pointer to the Idle
// record gives 8. Null and records of other actors give -1; the range test comes first because
// pointer subtraction is defined only within one array.
int Player::stateIndex(const State* s) const {
    if (!s)
        return -1;
    const State* first = states.data();
    if (s < first || s >= first + StateCount)
        return -1;
    return static_cast<int>(s - first);
}

bool Player::inState(int id) const {
    // The id is tested here rather than comparing with state(id): before the first state is
    // entered currentState is null, and a bad id would then match it.
    return id >= 0 && id < StateCount && currentState == &states[static_cast<std::size_t>(id)];
}

// Tests the action's bit in the input of the global currentPlayer, so the answer does not depend
// on which hero asks. It stays true for as long as the bit is set, unlike pressed.
bool Player::held(InputAction action) {
    const PlayerInput& input = qel::Input::instance().players[currentPlayer];
    return (input.current & actionMask(action)) != 0;
}

bool Player::pressed(InputAction action) {
    return qel::Input::instance().justPressed(currentPlayer, action);
}

float Player::facingSign() const {
    const int index = static_cast<int>(facing);
    // A facing outside the table gives 0, the same as None, so a speed multiplied by it becomes
    // zero instead of reading past the array.
    return index >= 0 && index < 3 ? FacingSigns[index] : 0.0f;
}

// Looked up on every call, not stored, so callers must test for null each time.
Stage* Player::stage() const {
    return stageOf(*this);
}
