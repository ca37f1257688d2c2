// The name-keyed factory registry: registration, replacement, exact lookup and creation.
#include "tests/world/world_support.h"
#include "world/entity_factory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Crate : public Actor {
public:
    explicit Crate(const Tilemap::MapObject& object) : Actor(object), size(object.width) {}
    void update(double dt) override { Actor::update(dt); }
    int size;
};

class Barrel : public Actor {
public:
    explicit Barrel(const Tilemap::MapObject& object) : Actor(object) {}
    void update(double dt) override { Actor::update(dt); }
};

class CrateFactory : public MapObjectFactory<Crate> {};
class BarrelFactory : public MapObjectFactory<Barrel> {};

const CrateFactory crateFactory;

// Registers a test name as the game's static initialisers do, and takes the test names out again
// afterwards so that the registry holds only the game's own names outside these tests.
class EntityFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { EntityFactoryRegistration("TestCrate", crateFactory); }
    void TearDown() override {
        auto& registry = EntityFactory::registry();
        registry.erase("TestCrate");
        registry.erase("TestBarrel");
    }
};

TEST_F(EntityFactoryTest, RegisteredFactoryCreatesByExactName) {
    auto& registry = EntityFactory::registry();
    EXPECT_EQ(&registry, &EntityFactory::registry()); // one table
    auto found = registry.find("TestCrate");
    ASSERT_NE(found, registry.end());
    ASSERT_NE(found->second, nullptr);

    Tilemap::MapObject object;
    object.name = "TestCrate";
    object.x = 48;
    object.y = 96;
    object.width = 32;
    std::unique_ptr<Entity> made = found->second->create(object);
    auto* crate = dynamic_cast<Crate*>(made.get());
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->x, 48.0f);
    EXPECT_EQ(crate->spawnY, 96.0f);
    EXPECT_EQ(crate->size, 32);
    EXPECT_EQ(crate->scene, nullptr);

    EXPECT_EQ(registry.find("testcrate"), registry.end()); // case matters
    EXPECT_EQ(registry.find("TestCrat"), registry.end());
}

TEST_F(EntityFactoryTest, LaterRegistrationUnderTheSameNameWins) {
    static const BarrelFactory first;
    static const BarrelFactory second;
    auto& registry = EntityFactory::registry();
    const std::size_t before = registry.size();
    EntityFactoryRegistration one("TestBarrel", first);
    EntityFactoryRegistration two("TestBarrel", second);
    EXPECT_EQ(registry.size(), before + 1);
    EXPECT_EQ(registry.at("TestBarrel"), &second);

    // Replacing a name with another class's factory builds that class from then on.
    EntityFactoryRegistration three("TestCrate", second);
    Tilemap::MapObject object;
    EXPECT_NE(dynamic_cast<Barrel*>(registry.at("TestCrate")->create(object).get()), nullptr);
}

} // namespace
