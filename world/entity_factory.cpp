/*
 * Keeps two tables by name, one of factories and one of loose kinds, which can make an actor and
 * test an entity. setLoose makes one and passes it to releaseLoose, which puts it into the scene;
 * isKind and removeAllOfKind use the test. An unknown kind yields null, false or no removal.
 */
#include "world/entity_factory.h"

#include "world/entity_scene.h"

#include <utility>

std::map<std::string, EntityFactory*>& EntityFactory::registry() {
    // Made on first use, so registrations from any source file's static initialisation find it.
    static std::map<std::string, EntityFactory*> factories;
    return factories;
}

// Only the address is stored, so the factory must outlive its use through the table; a second one
// under the same name replaces the first.
EntityFactoryRegistration::EntityFactoryRegistration(const char* typeName,
                                                     const EntityFactory& factory) {
    // The table hands out non-const pointers; factories hold no data, so nothing can change.
    EntityFactory::registry()[typeName] = const_cast<EntityFactory*>(&factory);
}

std::map<std::string, LooseKind>& LooseKind::registry() {
    static std::map<std::string, LooseKind> kinds;
    return kinds;
}

Actor* setLoose(EntityScene& scene, const std::string& kind, Facing facing, float x, float y,
                double delay) {
    const auto found = LooseKind::registry().find(kind);
    if (found == LooseKind::registry().end() || !found->second.make)
        return nullptr;
    return releaseLoose(scene, found->second.make(facing, x, y), delay);
}

Actor* releaseLoose(EntityScene& scene, std::unique_ptr<Actor> actor, double delay) {
    if (!actor)
        return nullptr;
    Actor* raw = actor.get();
    // The scene is set before init, which may need it. The actor then passes to the scene, so the
    // returned pointer does not own it.
    raw->scene = &scene;
    raw->init();
    scene.add(std::move(actor));
    raw->release(delay);
    return raw;
}

bool isKind(const Entity& entity, const std::string& kind) {
    const auto found = LooseKind::registry().find(kind);
    return found != LooseKind::registry().end() && found->second.is && found->second.is(entity);
}

void removeAllOfKind(EntityScene& scene, const std::string& kind) {
    const auto found = LooseKind::registry().find(kind);
    if (found != LooseKind::registry().end() && found->second.is)
        scene.removeAllMatching(found->second.is);
}
