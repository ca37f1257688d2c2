// The process-wide table from a map object's type name to the factory that builds its entity.
// Each entity class registers its factory at static initialisation; nothing is ever removed, and a
// later registration under the same name replaces the earlier one.
#pragma once

#include "world/entity.h"
#include "world/tilemap.h"

#include <map>
#include <memory>
#include <string>

class EntityFactory {
public:
    // A new entity of the factory's class built from the map object; the caller owns it.
    virtual std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const = 0;

    // The one registry, made empty on first use. Register with registry()[typeName] = &factory.
    static std::map<std::string, EntityFactory*>& registry();

protected:
    EntityFactory() = default;
    EntityFactory(const EntityFactory&) = default;
    EntityFactory& operator=(const EntityFactory&) = default;
    // Factories are never deleted through the base.
    ~EntityFactory() = default;
};

// A static initialiser that registers one factory object under a type name:
//   static const BirdFactory birdFactory;
//   static EntityFactoryRegistration birdRegistration("Bird", birdFactory);
struct EntityFactoryRegistration {
    EntityFactoryRegistration(const char* typeName, const EntityFactory& factory);
};

// The factory of a class whose constructor takes the map object.
template <class T>
class MapObjectFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override {
        return std::make_unique<T>(object);
    }
};
