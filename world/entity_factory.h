// The process-wide table from a map object's type name to the factory that builds its entity, and
// the table of the kinds that actors set loose by name. Each entity class registers at static
// initialisation; nothing is ever removed, and a later registration under the same name replaces
// the earlier one.
#pragma once

#include "map/tilemap.h"
#include "world/entity.h"

#include <map>
#include <memory>
#include <string>

class EntityScene;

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

// Actors that another actor sets loose at a point (a boss's wave of hoppers, its thrown blades),
// made by the type name of their map factory, so that whoever sets them loose needs none of their
// headers: bosses never include foe headers (a thrower that hands on a record includes only the
// record's, see LooseRecordKind). Each such class installs its kind at static
// initialisation.
struct LooseKind {
    // A new actor at (x, y) facing that side, in no scene yet.
    std::unique_ptr<Actor> (*make)(Facing facing, float x, float y) = nullptr;
    // Whether an entity is of this kind (or derived from it).
    bool (*is)(const Entity& entity) = nullptr;

    // The one table by type name, made empty on first use.
    static std::map<std::string, LooseKind>& registry();
};

// A new actor of the named kind in the scene (scene set, init run, appended, as EntityScene::spawn
// does), then released after the delay (Actor::release); null when no such kind is installed.
Actor* setLoose(EntityScene& scene, const std::string& kind, Facing facing, float x, float y,
                double delay);

// A new actor handed to the scene as setLoose hands one (scene set, init run, appended, released
// after the delay); null for none.
Actor* releaseLoose(EntityScene& scene, std::unique_ptr<Actor> actor, double delay);

// A kind whose thrower hands it a record of its own installs a maker for the record's type at
// static initialisation; the thrower, who needs the record's header and none of the actor's, sets
// it loose with the record (setLooseWithRecord).
template <class Record>
struct LooseRecordKind {
    static inline std::unique_ptr<Actor> (*make)(Facing facing, float x, float y,
                                                 const Record& record) = nullptr;
};

// As setLoose by name, the actor built on the record handed to it (the record's type names the
// kind); null when no kind takes such a record.
template <class Record>
Actor* setLooseWithRecord(EntityScene& scene, const Record& record, Facing facing, float x, float y,
                          double delay) {
    const auto make = LooseRecordKind<Record>::make;
    return make ? releaseLoose(scene, make(facing, x, y, record), delay) : nullptr;
}
// Whether the entity is of the named kind; false when no such kind is installed.
bool isKind(const Entity& entity, const std::string& kind);
// Gives up every entity of the named kind, as EntityScene::removeAll does.
void removeAllOfKind(EntityScene& scene, const std::string& kind);

// The factory of a class whose constructor takes the map object.
template <class T>
class MapObjectFactory : public EntityFactory {
public:
    std::unique_ptr<Entity> create(const Tilemap::MapObject& object) const override {
        return std::make_unique<T>(object);
    }
};
