#include "world/entity_factory.h"

std::map<std::string, EntityFactory*>& EntityFactory::registry() {
    // Made on first use, so registrations from any source file's static initialisation find it.
    static std::map<std::string, EntityFactory*> factories;
    return factories;
}

EntityFactoryRegistration::EntityFactoryRegistration(const char* typeName,
                                                     const EntityFactory& factory) {
    // The table hands out non-const pointers; factories hold no data, so nothing can change.
    EntityFactory::registry()[typeName] = const_cast<EntityFactory*>(&factory);
}
