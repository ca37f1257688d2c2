// The hero: one Actor driven by 41 named states. Its core (this header, player.cpp,
// player_movement.cpp, player_combat.cpp) builds the hero, turns short animation names into atlas
// paths, runs the per-step update with contacts, hit detection and the gun's bullets, and offers
// the tile probes, hurt and the gun. The bodies of the state functions live in
// hero/player_states_*.cpp.
//
// Other code reaches the hero through enterIdle, kneelFacing, setAnimation, setSkin and
// enterSpawnState, and by writing walkTargetX, exitBike or exitX before forcing Locked, ExitBike
// or ExitWalk with Actor::setState(player->state(Player::Locked)) and the like.
#pragma once

#include "engine/input.h"
#include "map/tilemap.h"
#include "world/entity.h"
#include "world/particles.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BikeDummy;
class DogFriend;
class Stage;
class SoundInstance;
class Sprite;
struct PlayerTuning;

// Animation folder by weapon or vehicle.
enum class PlayerMode : std::int32_t { Bat = 0, Gun = 1, Bike = 2, Hide = 3 };

// One slot of the gun's bullet pool. The sprite is made once at load and reused; it is disabled
// while the slot is free.
struct PlayerBullet {
    float velocityX = 0.0f; // px/s
    float velocityY = 0.0f; // px/s
    Sprite* sprite = nullptr;
};

class Player : public Actor {
public:
    // The state records, in table order.
    enum StateId : int {
        RunSpawn = 0,
        JumpSpawn,
        JumpSpawnLand,
        BikeSpawn,
        Dismount,
        BikeJumpSpawn,
        BikeJumpSpawnAir,
        BikeJumpSpawnLand,
        Idle,
        Locked,
        Crouch,
        Look,
        Walking,
        Dash,
        JumpUp,
        JumpUpGun,
        JumpDown,
        JumpDownGun,
        Land,
        Hurt,
        JuggleStun,
        KnockbackStun,
        Knockback,
        AttackBatGround,
        AttackBatAir,
        AttackBatCrouch,
        AttackKick,
        AttackGun,
        AttackGunCrouch,
        PetDog,
        PetDogStop,
        ExitWalk,
        ExitBike,
        ExitBikeMount,
        ExitBikeStart,
        ExitBikeRide,
        Kneel,
        KneelStand,
        Collapsing,
        Dying,
        Respawning,
        StateCount
    };

    // Entry modes of enterSpawnState (the map's "spawn" words).
    enum SpawnMode : int {
        SpawnStand = 0,
        SpawnRun = 1,
        SpawnJump = 2,
        SpawnBike = 3,
        SpawnBikeJump = 4
    };

    static constexpr int MaxBullets = 20;

    // Folder names by skin, mode and facing, and the facing's sign.
    static constexpr const char* SkinFolders[3] = {"Modern", "Classic", "Western"};
    static constexpr const char* ModeFolders[4] = {"Bat", "Gun", "Bike", "Hide"};
    static constexpr const char* FacingFolders[3] = {"None", "Left", "Right"};
    static constexpr float FacingSigns[3] = {0.0f, -1.0f, 1.0f};

    // At the bottom centre of the spawn object, facing Right, persistent, with no current state.
    // On the shipped record, or on `tuning`.
    Player(const Tilemap::MapObject& spawn, int skin, int spawnMode);
    Player(const Tilemap::MapObject& spawn, int skin, int spawnMode, const PlayerTuning& tuning);
    // Stops and frees the two owned sound instances.
    ~Player() override;

    // Loads the sprite, sounds, bullet sprites and emitters (needs `scene` set).
    void init() override;
    // Bullets, body box, blink, contacts, bullet and attack hits, muzzle smoke, timers,
    // integration, then the state machine.
    void update(double dt) override;

    // "Zarnok/" + skin + "/" + mode + "/" + side + "/" + name, played from its first frame, or
    // swapped in keeping the running frame when swap is set.
    void setAnimation(const std::string& name, bool swap);
    // The full path setAnimation would build for a name now.
    std::string composeAnimationPath(const std::string& name) const;
    // A new skin is kept in the settings (saved), shown with "Idle" and sounded with "pickup2".
    void setSkin(int skin);
    // walkTargetX = 0, then a forced change to Idle.
    void enterIdle();
    // Faces away from x (Right when the hero is right of it, else Left), then forces Kneel.
    void kneelFacing(float x);
    // Forces the first state of the entry mode (unknown modes stand in Idle).
    void enterSpawnState();

    // The state record of an id (ids outside the table give null).
    State* state(int id);
    // Which state record a pointer is, or -1.
    int stateIndex(const State* s) const;
    // True when the current state is the one of the id.
    bool inState(int id) const;

    // Tile probes: push the hero out of solid tiles of the "Collision" layer.
    // True when the rising head hit a ceiling (a corner is nudged past instead).
    bool probeCeiling(double dt);
    // True when the feet stand on solid ground (the hero is put on the tile's top).
    bool probeFloor();
    // -1 pushed out of a wall on the left, 1 on the right, 0 none.
    int probeWalls();

    // Takes a hit from something at (fromX, fromY); returns the Hurt or Dying state for the
    // caller's forced change.
    using Actor::hurt;
    State* hurt(float fromX, float fromY);
    // One pull of the trigger; true when a bullet left.
    bool fireGun();

    // --- Services for the state functions ---

    // The stage the hero is in, or null (for instance before it was handed to one).
    Stage* stage() const;
    // The collision tile type at a world point; 0 without a play scene.
    int tile(float px, float py) const;
    // The hero's solidity rule (with the 'G' gate), as the play scene decides it.
    bool isSolid(int type) const;
    bool solidAt(float px, float py) const { return isSolid(tile(px, py)); }
    // The two foot tiles on row r below the feet: (x + left + 1, y + bottom + r) and
    // (x + right - 1, y + bottom + r).
    struct FeetTiles {
        int left = 0;
        int right = 0;
        bool anyIs(int type) const { return left == type || right == type; }
    };
    FeetTiles feetTiles(float row) const;
    // The conveyor rule on a pair of foot tiles: a ConveyorLeft sets velocityX = -belt.speed,
    // else a ConveyorRight sets +belt.speed. True when it set a speed.
    bool applyConveyor(const FeetTiles& feet);
    // Input of the current player: held in this step, and pressed (an edge).
    static bool held(InputAction action);
    static bool pressed(InputAction action);
    // The facing's sign: Left -1, Right 1, None 0.
    float facingSign() const;
    // Refreshes hitRect from the current frame's "PlayerHit" box (zeros when it has none).
    void refreshHitRect();
    // Forced change (Actor::setState) to a state by id.
    void forceState(int id) { setState(state(id)); }

    // --- Shared steps of the state functions (defined with the states) ---

    // The harm tile step: Hurt or Dying when the hero stands in a harmful tile, else null.
    State* harmTileStep();
    // Water splash when the hero enters a water tile from an empty one.
    void splashStep();
    // Pushes the hero off a tile edge under one foot; `checkSpeed` false drops the velocity
    // conditions (as the air swing does).
    void edgePushOff(bool checkSpeed);
    // Jump start condition: Jump pressed, or a queued jump with Jump held.
    bool jumpStartWanted() const;
    // velocityY = jumpVelocity, gravity = baseGravity, "Jump"; returns JumpUp.
    State* jumpStart();
    // The air jump: true when allowed (and made), else it is queued.
    bool airJump();
    // Steering in the air; a facing change replays "Jump".
    void airSteer(double dt);
    // Starts the bat swing sound and "Attack"; returns AttackBatGround.
    State* groundSwingStart();
    // The stage clock starts and the checkpoint's music plays.
    void startStageClock();
    // The bike engine loop stops when it plays.
    void stopEngine();
    // The hero sprite's own offset from the hero.
    void setSpriteOffset(float ox, float oy);
    // Bike dust behind the sprite.
    void emitDust();
    // The camera shake of a thrown hero hitting something.
    void shakeCamera();

    // --- State functions (bodies in hero/player_states_*.cpp) ---

    void runSpawnEnter();
    State* runSpawnUpdate(double dt);
    void jumpSpawnEnter();
    State* jumpSpawnUpdate(double dt);
    State* jumpSpawnLandUpdate(double dt);
    void bikeSpawnEnter();
    State* bikeSpawnUpdate(double dt);
    void bikeSpawnExit();
    void dismountEnter();
    State* dismountUpdate(double dt);
    void dismountExit();
    void bikeJumpSpawnEnter();
    State* bikeJumpSpawnUpdate(double dt);
    void bikeJumpSpawnAirEnter();
    State* bikeJumpSpawnAirUpdate(double dt);
    void bikeJumpSpawnLandEnter();
    State* bikeJumpSpawnLandUpdate(double dt);
    void bikeJumpSpawnLandExit();
    void idleEnter();
    State* idleUpdate(double dt);
    void lockedEnter();
    State* lockedUpdate(double dt);
    void crouchEnter();
    State* crouchUpdate(double dt);
    void lookEnter();
    State* lookUpdate(double dt);
    void walkingEnter();
    State* walkingUpdate(double dt);
    void dashEnter();
    State* dashUpdate(double dt);
    void jumpUpEnter();
    State* jumpUpUpdate(double dt);
    State* jumpUpGunUpdate(double dt);
    void jumpDownEnter();
    State* jumpDownUpdate(double dt);
    void jumpDownGunEnter();
    State* jumpDownGunUpdate(double dt);
    void landEnter();
    State* landUpdate(double dt);
    void hurtEnter();
    State* hurtUpdate(double dt);
    void juggleStunEnter();
    State* juggleStunUpdate(double dt);
    void knockbackStunEnter();
    State* knockbackStunUpdate(double dt);
    void knockbackEnter();
    State* knockbackUpdate(double dt);
    void attackBatGroundEnter();
    State* attackBatGroundUpdate(double dt);
    void attackBatAirEnter();
    State* attackBatAirUpdate(double dt);
    void attackBatCrouchEnter();
    State* attackBatCrouchUpdate(double dt);
    void attackKickEnter();
    State* attackKickUpdate(double dt);
    void attackGunEnter();
    State* attackGunUpdate(double dt);
    void attackGunCrouchEnter();
    State* attackGunCrouchUpdate(double dt);
    void petDogEnter();
    State* petDogUpdate(double dt);
    void petDogExit();
    void petDogStopEnter();
    State* petDogStopUpdate(double dt);
    void exitWalkEnter();
    State* exitWalkUpdate(double dt);
    void exitBikeEnter();
    State* exitBikeUpdate(double dt);
    void exitBikeMountEnter();
    State* exitBikeMountUpdate(double dt);
    void exitBikeStartEnter();
    State* exitBikeStartUpdate(double dt);
    void exitBikeRideEnter();
    State* exitBikeRideUpdate(double dt);
    void kneelEnter();
    State* kneelUpdate(double dt);
    void kneelStandEnter();
    State* kneelStandUpdate(double dt);
    void collapsingEnter();
    State* collapsingUpdate(double dt);
    void dyingEnter();
    State* dyingUpdate(double dt);

    // --- Fields ---

    std::string animationPath; // full path of the animation last requested

    // The numbers that tune the hero (hero/player_tuning.h, kept out of this header so that a
    // retune rebuilds only what reads them).
    const PlayerTuning& tuning() const;

private:
    std::unique_ptr<const PlayerTuning> tuning_;

public:
    // The record's movement numbers under the names the stage's other code reads.
    const float& baseGravity;
    const float& jumpCutGravity;
    const float& jumpVelocity;
    const float& walkAcceleration;
    const float& groundFriction;
    const float& knockbackSpeed;
    const float& knockbackPushSpeed;
    const float& maxVerticalSpeed;
    const float& walkSpeed;
    // The collision box relative to the position (the middle of the feet).
    struct Box {
        float left, top, right, bottom;
    };
    const Box bodyBox{-5.0f, -28.0f, 5.0f, 0.0f};

    // Left, top, right, bottom of the current frame's "PlayerHit" box relative to the position;
    // all 0 when the frame has none.
    float hitRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float ceilingY = 0.0f;    // smallest y the hero may take; 0 = no limit
    double coyoteTimer = 0.0; // jump grace after the floor vanished
    float lastGroundY = 0.0f; // y of the ground last stood on
    double gunCooldown = 0.0; // seconds until the gun may fire again
    bool jumpQueued = false;
    bool attackQueued = false;
    std::int32_t jumpCount = 0; // jumps since the hero last stood
    float gravity = 0.0f;       // px/s^2
    float velocityX = 0.0f;     // px/s, + = right
    float velocityY = 0.0f;     // px/s, - = up
    Sprite* sprite = nullptr;   // owned by the scene
    std::int32_t skin = 0;      // 0 Modern, 1 Classic, 2 Western
    PlayerMode mode = PlayerMode::Bat;
    std::string animationName; // short name last given to setAnimation
    std::array<State, StateCount> states;
    ParticleEmitter smokeEmitterA;              // landing and jump-entry puff
    ParticleEmitter smokeEmitterB;              // slide and bike dust
    ParticleEmitter smokeEmitterC;              // muzzle smoke
    ParticleEmitter hitSparkEmitter;            // where a hero hit lands
    ParticleEmitter splashEmitter;              // water
    std::unique_ptr<SoundInstance> engineSound; // looping bike engine; null without audio
    std::unique_ptr<SoundInstance> attackSound; // bat swing; null without audio
    Transform segmentStart;                     // scratch ends of a foe's segment box
    Transform segmentEnd;
    DogFriend* pettedDog = nullptr;
    BikeDummy* exitBike = nullptr; // parked bike of a riding stage exit
    float exitX = 0.0f;            // x where a walking stage exit ends
    float walkTargetX = 0.0f;      // Locked walks here; 0 = stand still
    std::int32_t spawnMode = 0;
    std::int32_t liveBullets = 0; // slots 0 .. liveBullets-1 are in flight
    std::array<PlayerBullet, MaxBullets> bullets;

private:
    void buildStates();
    // Update steps.
    void moveBullets(double dt);
    void retireBullet(int slot);
    void applyBlink();
    void takeContacts();
    // One box of another sprite met the hero's body; true when the contact scan ends.
    bool takeContact(Sprite& other, const qel::Atlas::Hitbox& box);
    bool takeEnemyHurt(Sprite& other, const qel::Atlas::Hitbox& box);
    void landBulletHits();
    void useOwnBoxes();
    void strikeWith(const float attack[4]);
    void integrate(double dt);

    // Copy of the scene's active sprites for one scan: what a contact does (a pickup collected, a
    // foe spawning) may rebuild the scene's own list meanwhile.
    std::vector<Component*> contactScratch_;

public:
    // --- Petting ---
    // The creature being petted (PetDog states), taken as an Actor: the owner of the sprite whose
    // "ThePetZone" box the hero crouched in. It is moved between its rest and petted states when
    // it is a Pettable (hero/pettable.h); null outside petting.
    Actor* petActor = nullptr;
};
