/*
 * Runs a world one step at a time: components, then entities, then a sweep that deletes what was
 * marked along the way. Giving up an entity only deactivates and flags it; its memory goes in the
 * sweep, so the two passes can work on raw pointers. The scene owns the components in one list,
 * while their owners and the per-type lists merely point at them, and the sweep unlinks before it
 * deletes. Queries by type read a cache rebuilt only when stale, so code that changes whether a
 * component counts must also mark its type.
 */
#include "world/entity_scene.h"

#include <algorithm>

namespace {

bool counts(const Component& component) {
    return component.enabled && (!component.owner || component.owner->active);
}

// A component with an id outside the range is still owned, updated and drawn; it is just in no
// type list and no query finds it.
bool validType(int typeId) {
    return typeId >= 0 && typeId < EntityScene::TypeCount;
}

} // namespace

EntityScene::~EntityScene() {
    // Members go in reverse order of declaration (caches, per-type lists, components, entities);
    // spelled out so that a reordering of the fields cannot change it.
    for (ComponentCache& cache : activeByType)
        cache.list.clear();
    for (std::vector<Component*>& list : componentsByType)
        list.clear();
    components.clear();
    entities.clear();
}

void EntityScene::update(double dt, bool otherHasFocus, bool covered) {
    qel::Scene::update(dt, otherHasFocus, covered);
    // The sweep is skipped too, so whatever is marked stays in memory until a step in which this
    // scene has the focus.
    if (otherHasFocus)
        return;

    // Walked by index: components and entities added during the pass are reached in it too.
    for (std::size_t i = 0; i < components.size(); ++i) {
        // The pointer is taken out of the vector first, because an update that adds a component
        // may reallocate the vector; the component itself does not move.
        Component* component = components[i].get();
        if (counts(*component))
            component->update(dt);
    }
    for (std::size_t i = 0; i < entities.size(); ++i) {
        Entity* entity = entities[i].get();
        // This also skips an entity given up earlier in the same step, which is inactive but not
        // yet deleted.
        if (!entity->active)
            continue;
        entity->preUpdate();
        entity->update(dt);
    }
    purgeRemoved();
}

void EntityScene::draw(double) {
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* component = components[i].get();
        // Visibility is tested only here: a hidden component goes on updating and stays in the
        // active lists.
        if (counts(*component) && component->visible)
            component->draw();
    }
}

void EntityScene::forgetEntity(Entity&) {}

void EntityScene::purgeRemoved() {
    // Entities first, last to first: their components lose the owner and follow them below.
    bool erasedEntity = false;
    for (std::size_t i = entities.size(); i-- > 0;) {
        Entity* entity = entities[i].get();
        if (!entity->pendingRemoval)
            continue;
        // Clearing the owner matters because the entity is freed below, and the component pass
        // would otherwise reach into it to unlink the component.
        for (Component* component : entity->components) {
            component->owner = nullptr;
            component->removed = true;
        }
        // The entity is still whole here, but slots after it may already be null, so an override
        // that walks the entity list must allow for that.
        forgetEntity(*entity);
        // Only the slot is emptied, so the indices of this loop hold; the empty slots are erased
        // together afterwards.
        entities[i].reset();
        erasedEntity = true;
    }
    if (erasedEntity)
        std::erase_if(entities, [](const std::unique_ptr<Entity>& entity) { return !entity; });

    // Then components: out of their owners' and type lists, deleted last to first.
    bool touched[TypeCount] = {};
    bool anyRemoved = false;
    for (std::size_t i = components.size(); i-- > 0;) {
        Component* component = components[i].get();
        if (!component->removed)
            continue;
        anyRemoved = true;
        const int typeId = component->getTypeId();
        if (validType(typeId))
            touched[typeId] = true;
        // Only a component removed on its own still has an owner here, and that owner lives on, so
        // its list must lose the pointer.
        if (Entity* owner = component->owner)
            std::erase(owner->components, component);
    }
    if (!anyRemoved)
        return;
    for (int typeId = 0; typeId < TypeCount; ++typeId) {
        if (!touched[typeId])
            continue;
        // This must come before the deletion below, since the test reads the flag from the
        // component itself.
        std::erase_if(componentsByType[static_cast<std::size_t>(typeId)],
                      [](const Component* component) { return component->removed; });
        // The cached list may keep pointers to deleted components until its next rebuild, so a
        // list obtained before a sweep must not be walked after it.
        markCacheDirty(typeId);
    }
    for (std::size_t i = components.size(); i-- > 0;)
        if (components[i]->removed)
            components[i].reset();
    std::erase_if(components,
                  [](const std::unique_ptr<Component>& component) { return !component; });
}

void EntityScene::markCacheDirty(int typeId) {
    if (validType(typeId))
        activeByType[static_cast<std::size_t>(typeId)].dirty = true;
}

void EntityScene::markCachesDirty(const Entity& entity) {
    for (const Component* component : entity.components)
        markCacheDirty(component->getTypeId());
}

void EntityScene::removeAllMatching(bool (*match)(const Entity& entity)) {
    for (std::size_t i = 0; i < entities.size(); ++i) {
        Entity* entity = entities[i].get();
        // Skipping marked entities keeps onRemove from running twice. The walk is by index because
        // onRemove may add entities, which are then tested as well.
        if (entity->pendingRemoval || !match(*entity))
            continue;
        giveUp(*entity);
    }
}

Entity* EntityScene::add(std::unique_ptr<Entity> entity) {
    Entity* raw = entity.get();
    if (raw)
        entities.push_back(std::move(entity));
    return raw;
}

Component* EntityScene::addComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    if (!raw)
        return nullptr;
    // The owner has to be set before this call, as this is where the component enters the owner's
    // list.
    if (raw->owner)
        raw->owner->components.push_back(raw);
    const int typeId = raw->getTypeId();
    components.push_back(std::move(component));
    if (validType(typeId)) {
        componentsByType[static_cast<std::size_t>(typeId)].push_back(raw);
        markCacheDirty(typeId);
    }
    return raw;
}

Sprite* EntityScene::addSprite(Entity* owner, const qel::ContentHandle<qel::Atlas>& atlas,
                               Actor* parent, const std::string& animationName, int depth) {
    auto sprite = std::make_unique<Sprite>();
    Sprite* raw = sprite.get();
    raw->owner = owner;
    raw->setAtlas(atlas, parent ? static_cast<Transform*>(parent) : nullptr, animationName, depth);
    addComponent(std::move(sprite));
    return raw;
}

Sprite* EntityScene::addSprite(Entity* owner, const qel::ContentHandle<qel::Atlas>& atlas,
                               Transform* parent, const std::string& animationName) {
    auto sprite = std::make_unique<Sprite>();
    Sprite* raw = sprite.get();
    raw->owner = owner;
    raw->setAtlas(atlas, parent, animationName, 0);
    addComponent(std::move(sprite));
    return raw;
}

// The result refers to the cache itself, so a later call for the same type can change it in place
// if the type was marked stale meanwhile.
const std::vector<Component*>& EntityScene::activeComponents(int typeId) {
    static const std::vector<Component*> none;
    if (!validType(typeId))
        return none;
    ComponentCache& cache = activeByType[static_cast<std::size_t>(typeId)];
    if (cache.dirty) {
        cache.dirty = false;
        cache.list.clear();
        for (Component* component : componentsByType[static_cast<std::size_t>(typeId)])
            if (counts(*component))
                cache.list.push_back(component);
    }
    return cache.list;
}

void EntityScene::giveUp(Entity& entity) {
    // The hook runs while the entity is still in its former state. If it deactivates the entity
    // itself, the block below is skipped and the caches are not marked here.
    entity.onRemove();
    if (entity.active) {
        entity.active = false;
        markCachesDirty(entity);
    }
    entity.pendingRemoval = true;
}
