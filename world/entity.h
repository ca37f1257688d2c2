// The world's object model: every object of a stage is an Entity owned by an EntityScene; objects
// that have a place in the world, act over time and can be hit are Actors (an Entity joined with a
// Transform and a small machine of named States). Derived classes of the hero, the foes, the
// bosses and the props rely on the slot order, defaults and base behaviour of these classes.
#pragma once

#include "engine/gfx/atlas.h"
#include "map/tilemap.h"

#include <cstdint>
#include <functional>
#include <vector>

class Component;
class EntityScene;
class Sprite;

// An actor's facing.
enum class Facing : std::int32_t { None = 0, Left = 1, Right = 2 };

// What a hit achieved.
enum class HurtResult : std::int32_t { Ignored = 0, Blocked = 1, Hurt = 2, Killed = 3 };

// Position, rotation, scale and colour, optionally under a parent whose values can be inherited.
// World values are computed up the parent chain in single precision.
class Transform {
public:
    // Inheritance bits of `flags`; the other bits mean nothing.
    static constexpr std::uint32_t InheritRotation = 1;     // world rotation adds the parent's
    static constexpr std::uint32_t ParentSpacePosition = 2; // turned and scaled by the parent
    static constexpr std::uint32_t InheritScale = 4;        // world scales multiply the parent's
    static constexpr std::uint32_t InheritColor = 8;        // colour multiplied by the parent's
    static constexpr std::uint32_t AllFlags = 0xFFFFFFFFu;

    Transform() = default;
    Transform(float x, float y) : x(x), y(y) {}

    float getWorldX() const;
    float getWorldY() const;
    float getWorldRotation() const;
    float getWorldScaleX() const;
    float getWorldScaleY() const;
    // ARGB.
    std::uint32_t getWorldColor() const;

    Transform* parent = nullptr;
    float x = 0.0f; // relative to the parent when there is one
    float y = 0.0f;
    float rotation = 0.0f; // radians
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    std::uint32_t color = 0xFFFFFFFFu; // ARGB
    std::uint32_t flags = AllFlags;
};

// A number no other entity or component of the run shares. An object made at the address of one
// freed before gets a new number, so whatever follows objects from step to step can tell the two
// apart (addresses alone would depend on the allocator).
std::uint64_t nextWorldSerial();

// Every world object. Made by a factory, EntityScene::spawn or a subclass; handed to its scene
// (`scene` set), then init; updated every step while active; removed by onRemove, active = false
// and pendingRemoval, and deleted in the scene's sweep.
class Entity {
public:
    Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Frees the list of component pointers; the components belong to the scene.
    virtual ~Entity();
    // Called once after `scene` is set, before the entity first runs.
    virtual void init();
    virtual void reset();
    // Called just before the entity is given up.
    virtual void onRemove();
    virtual void preUpdate();
    virtual void update(double dt) = 0;

    // Makes the entity active again; the scene's caches of its components' types go stale.
    void activate();

    bool persistent = false; // survives the play scene's clearing of map entities
    EntityScene* scene = nullptr;
    bool active = true;          // inactive entities and their components neither run nor draw
    bool pendingRemoval = false; // deleted by the scene's sweep after the current update
    std::vector<Component*> components; // owned by the scene
    const std::uint64_t serial = nextWorldSerial();
};

// One named state of an actor's machine. `update` returns the state to be current next: itself
// to stay, null to stop the machine. States live as long as their actor.
struct State {
    const char* name = "";
    std::function<void()> onEnter;
    std::function<State*(double)> update;
    std::function<void()> onExit;
    // False: Actor::setState refuses to leave this state.
    bool interruptible = true;
};

class Actor : public Entity, public Transform {
public:
    Actor(float x, float y);
    // At the object's integer position; its size is for factories and subclasses to read.
    explicit Actor(const Tilemap::MapObject& object);

    ~Actor() override;
    // Back to the spawn point.
    void reset() override;
    // Remembers the position at the start of the step.
    void preUpdate() override;
    // Counts the hurt timer down and steps the state machine.
    void update(double dt) override;

    // Called when the actor comes into range and when the stage respawns at a checkpoint.
    virtual void activate();
    // Called when the actor leaves the range; nothing unless `deactivateOffscreen`.
    virtual void deactivate();
    // A container or boss sets a dormant actor loose.
    virtual void release(double delay);
    // Called by activate after the actor was put back at its spawn point.
    virtual void onRespawn();
    // The hero's bat (2), kick on a rectangle box (3) or bullet (4) met one of this actor's
    // "EnemyHit", "EnemyImmune" or "EnemyBlock" boxes. x, y: the hit point for bat and kick, the
    // bullet's velocity for a bullet.
    virtual HurtResult hurt(Sprite* sprite, const qel::Atlas::Hitbox& box, int hitKind, float x,
                            float y);
    // Asked before one of this actor's "EnemyHurt" boxes hurts the hero; false passes it over.
    virtual bool acceptHit(Sprite* sprite, const qel::Atlas::Hitbox& box);

    // The forced change from outside a state's own update: refused while the current state is
    // not interruptible, and a no-op when the target is already current.
    void setState(State* target);

    bool hittable = true;
    bool released = false;
    bool deactivateOffscreen = true;
    bool respawnsAtSpawn = true;
    bool respawnsWhenKilled = false;
    bool killed = false;
    double stateTime = 0.0; // seconds in the current state
    Facing facing = Facing::None;
    float prevX = 0.0f;
    float prevY = 0.0f;
    float spawnX = 0.0f;
    float spawnY = 0.0f;
    State* previousState = nullptr;
    State* currentState = nullptr; // null: the machine is idle
    double hurtDuration = 0.0;
    double hurtTimer = 0.0; // remaining invulnerability; the hero skips actors while above 0
    std::uint32_t randomSeed = 0;

protected:
    // Leaves the current state for the target without the two refusals of setState (for hooks
    // such as onRespawn that enter their first state).
    void changeState(State* target);
};

// Whether a container has set the actor loose.
bool isActorReleased(const Actor& actor);
