// Building entities as the play scene's spawner does, for the tests of props, foes and bosses.
#pragma once

#include "map/tilemap.h"
#include "world/entity.h"
#include "world/entity_factory.h"
#include "world/entity_scene.h"

#include <memory>
#include <string>

namespace testsupport {

// A map object as the map reader gives it.
inline Tilemap::MapObject mapObject(const std::string& name, const std::string& type, int x, int y,
                                    int width = 0, int height = 0) {
    Tilemap::MapObject o;
    o.name = name;
    o.type = type;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    return o;
}

// The entity the registry's factory builds for a type name, handed to the scene like the play
// scene's spawner does (scene, init, reset, appended). Null when nothing is registered under the
// name or what it builds is not a T.
template <class T>
T* spawnFromMap(EntityScene& scene, const std::string& typeName, const Tilemap::MapObject& o) {
    const auto& registry = EntityFactory::registry();
    const auto found = registry.find(typeName);
    if (found == registry.end() || !found->second)
        return nullptr;
    std::unique_ptr<Entity> entity = found->second->create(o);
    T* typed = dynamic_cast<T*>(entity.get());
    if (!typed)
        return nullptr;
    entity->scene = &scene;
    entity->init();
    entity->reset();
    scene.add(std::move(entity));
    return typed;
}

// An entity a check built itself (with a record of its own), handed to the scene like the play
// scene's spawner does.
template <class T>
T* adopt(EntityScene& scene, std::unique_ptr<T> entity) {
    T* typed = entity.get();
    entity->scene = &scene;
    entity->init();
    entity->reset();
    scene.add(std::move(entity));
    return typed;
}

// An actor built on a record of the test's own from its map object, handed to the scene as
// spawnFromMap hands the factory's.
template <class T, class... Records>
T* spawnWithRecord(EntityScene& scene, const Tilemap::MapObject& o, const Records&... records) {
    return adopt(scene, std::make_unique<T>(o, records...));
}

} // namespace testsupport
