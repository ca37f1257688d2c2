// A scene that owns a world: its entities and all their components. Each step it updates the
// components, then the entities, then sweeps out what was marked for removal; it draws the
// components, and keeps per-type component lists with lazily rebuilt caches of the ones that
// count (enabled, with no owner or an active one).
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "engine/scene.h"
#include "world/component.h"
#include "world/entity.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EntityScene : public qel::Scene {
public:
    static constexpr int TypeCount = 3;

    struct ComponentCache {
        std::vector<Component*> list;
        bool dirty = true;
    };

    EntityScene() = default;
    // Components go before entities: an entity's destructor only frees its pointer list.
    ~EntityScene() override;

    // The scene's transition, then (unless another scene has the focus) components, entities and
    // the sweep.
    void update(double dt, bool otherHasFocus, bool covered) override;
    // Draws every enabled, visible component whose owner is absent or active, in insertion
    // order, into the game's sprite batch. Opening the batch is the subclass's business.
    void draw(double frameTime) override;

    // Deletes the entities marked pendingRemoval (their components with them), then every
    // component marked removed. The rest keep their order.
    void purgeRemoved();
    // Called for each entity just before the sweep deletes it, so that a scene can drop the
    // pointers it keeps to it. Nothing by default.
    virtual void forgetEntity(Entity& entity);

    // Marks the cache of one component type stale; ids outside 0..2 are ignored.
    void markCacheDirty(int typeId);
    // Marks the caches of every component of the entity stale.
    void markCachesDirty(const Entity& entity);

    // A new T(args...) owned by the scene: `scene` set, init called, appended (not reset).
    template <class T, class... Args>
    T* spawn(Args&&... args) {
        auto entity = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = entity.get();
        raw->scene = this;
        raw->init();
        entities.push_back(std::move(entity));
        return raw;
    }

    // Appends an entity that the caller built, gave this scene and initialised.
    Entity* add(std::unique_ptr<Entity> entity);

    // A new sprite of the owner (may be null) playing the animation, placed under the parent
    // actor's Transform (or none).
    Sprite* addSprite(Entity* owner, const qel::ContentHandle<qel::Atlas>& atlas, Actor* parent,
                      const std::string& animationName, int depth);
    // The same under any Transform, at depth 0.
    Sprite* addSprite(Entity* owner, const qel::ContentHandle<qel::Atlas>& atlas, Transform* parent,
                      const std::string& animationName);

    // Gives up every entity of class T or derived from it: onRemove, deactivated whatever its
    // deactivateOffscreen, marked for the next sweep. Entities already marked are left alone.
    template <class T>
    void removeAll() {
        removeAllMatching(
            [](const Entity& entity) { return dynamic_cast<const T*>(&entity) != nullptr; });
    }
    // The same for every entity that the test matches (a kind known only by name, say).
    void removeAllMatching(bool (*match)(const Entity& entity));

    // Adds a component made elsewhere: owned by the scene, listed by type and in its owner's
    // list when it has one.
    Component* addComponent(std::unique_ptr<Component> component);

    // The components of T's type that are enabled and have no owner or an active one, rebuilt
    // first when the cache is stale.
    template <class T>
    const std::vector<Component*>& getActiveComponents() {
        return activeComponents(T::TypeId);
    }

    std::vector<std::unique_ptr<Entity>> entities;      // insertion order is update order
    std::vector<std::unique_ptr<Component>> components; // insertion order is update and draw order
    std::array<std::vector<Component*>, TypeCount> componentsByType;
    std::array<ComponentCache, TypeCount> activeByType;

private:
    const std::vector<Component*>& activeComponents(int typeId);
    void giveUp(Entity& entity);
};
