// Pickups: what the map makes of them, what collecting does, and the circle-rectangle test.
#include "tests/props/props_support.h"
#include "world/component.h"
#include "world/pickup.h"

#include <gtest/gtest.h>

namespace {

using PickupTest = ptest::PropsTest;

// Spawns pickups from map objects through the factory, or straight into the scene, and checks
// their kind, their look and what collecting them changes. The effect of collect() is followed
// through the scene: its health and ammo counters, its list of active sprites, and its owned
// entities, which the next step sweeps. A pickup with deactivateOffscreen and respawnsAtSpawn
// cleared goes dormant when collected, while one spawned directly is deleted. The circle test
// works on bare numbers and needs no fixture.
TEST_F(PickupTest, MapObjectsBecomeHealthPacksUnlessNamedAmmo) {
    struct Case {
        const char* name;
        int kind;
        const char* animation;
    };
    // The name is matched exactly, case included, so "ammo" and an empty name both come out as
    // health.
    const Case cases[] = {
        {"Ammo", Pickup::Ammo, "Pickups/Ammo"},
        {"Health", Pickup::Health, "Pickups/Health"},
        {"ammo", Pickup::Health, "Pickups/Health"},
        {"", Pickup::Health, "Pickups/Health"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pickup* pickup = spawnFromMap<Pickup>("Pickup", object(c.name, "Pickup", 40, 64));
        ASSERT_NE(pickup, nullptr);
        EXPECT_EQ(pickup->kind, c.kind);
        EXPECT_FALSE(pickup->deactivateOffscreen);
        EXPECT_FALSE(pickup->respawnsAtSpawn);
        EXPECT_FLOAT_EQ(pickup->x, 40.0f);
        EXPECT_FLOAT_EQ(pickup->y, 64.0f);
        ASSERT_NE(pickup->sprite, nullptr);
        EXPECT_EQ(pickup->sprite->name, c.animation);
        EXPECT_NE(pickup->sprite->animation, nullptr) << "missing from the atlas";
        EXPECT_EQ(pickup->sprite->parent, static_cast<Transform*>(pickup));
        EXPECT_EQ(pickup->sprite->depth, 10);
    }
    // Any other kind shows nothing.
    Pickup* odd = scene->spawn<Pickup>(0.0f, 0.0f, 7);
    // An unknown kind still gets a sprite object, but one with neither a name nor an animation.
    EXPECT_EQ(odd->sprite->animation, nullptr);
    EXPECT_TRUE(odd->sprite->name.empty());
}

TEST_F(PickupTest, CollectingHealsOrRefillsThroughThePlayScene) {
    struct Case {
        const char* name;
        int healthBefore, ammoBefore;
        int healthAfter, ammoAfter;
    };
    // Health adds 3 and stops at 12: 5 becomes 8, but 11 becomes 12. Ammo goes from 0 to 6 and
    // stays at 6 when it is already there. The other counter must keep its value.
    const Case cases[] = {
        {"Health", 5, 2, 8, 2},   {"Health", 11, 2, 12, 2},
        {"Health", 12, 2, 12, 2}, // full: nothing to fill
        {"Ammo", 5, 0, 5, 6},     {"Ammo", 5, 6, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.healthBefore));
        // One scene serves the whole table, so both counters are set again before collecting;
        // otherwise the previous case's result would leak in.
        scene->health = c.healthBefore;
        scene->ammo = c.ammoBefore;
        Pickup* pickup = spawnFromMap<Pickup>("Pickup", object(c.name, "Pickup", 40, 64));
        pickup->collect();
        EXPECT_EQ(scene->health, c.healthAfter);
        EXPECT_EQ(scene->ammo, c.ammoAfter);
        // The pickup is used up even when the counter was already full.
        EXPECT_TRUE(pickup->killed);
    }
}

TEST_F(PickupTest, MapPickupsGoInactiveForGoodWhileOtherPickupsAreDeleted) {
    struct CountingPickup : Pickup {
        using Pickup::Pickup;
        void onRemove() override { ++removals; }
        int removals = 0;
    };
    // Built by hand because the factory would make a plain Pickup, whose removals could not be
    // counted. The two flags below are given the values that map pickups have.
    auto owned = std::make_unique<CountingPickup>(object("Health", "Pickup", 80, 96), 0);
    owned->deactivateOffscreen = false;
    owned->respawnsAtSpawn = false;
    // Taken before the move into the scene empties the unique_ptr; the object itself stays at the
    // same address.
    CountingPickup* mapPickup = owned.get();
    mapPickup->scene = scene.get();
    mapPickup->init();
    scene->entities.push_back(std::move(owned));
    CountingPickup* cratePickup = scene->spawn<CountingPickup>(120.0f, 96.0f, 1);

    const auto listed = [&](const Sprite* sprite) {
        const auto& active = scene->getActiveComponents<Sprite>();
        return std::find(active.begin(), active.end(), sprite) != active.end();
    };
    ASSERT_TRUE(listed(mapPickup->sprite));
    ASSERT_TRUE(listed(cratePickup->sprite));

    mapPickup->collect();
    cratePickup->collect();
    EXPECT_EQ(mapPickup->removals, 0);
    EXPECT_FALSE(mapPickup->pendingRemoval);
    EXPECT_FALSE(mapPickup->active);
    EXPECT_FALSE(listed(mapPickup->sprite)) << "the hero must not touch it again";
    // The removal hook runs inside collect(), but the object stays owned by the scene until the
    // sweep, so its members can still be read here.
    EXPECT_EQ(cratePickup->removals, 1);
    EXPECT_TRUE(cratePickup->pendingRemoval);

    // The sweep frees the crate pickup; afterwards its pointer is good for nothing but the address
    // comparison in inScene.
    step(1.0 / 60.0);
    EXPECT_TRUE(inScene(mapPickup));
    EXPECT_FALSE(inScene(cratePickup));
    // The activation window and a respawn never bring the collected map pickup back.
    mapPickup->Actor::activate();
    // The qualified call bypasses any override, so Actor's own activate must leave a collected
    // pickup inactive.
    EXPECT_FALSE(mapPickup->active);
}

TEST(CircleIntersectsRect, TouchingCountsAndDistancesAreExact) {
    // Rectangle (10, 20)-(30, 40).
    struct Case {
        const char* what;
        float cx, cy, radius;
        bool expected;
    };
    // Distance equal to the radius counts as touching. From the corner (30, 40), a centre at (33,
    // 44) is 3 and 4 away, so 5 in all: radius 5 touches and 4.99 does not.
    const Case cases[] = {
        {"centre inside", 20.0f, 30.0f, 1.0f, true},
        {"centre on the left edge, radius 0", 10.0f, 30.0f, 0.0f, true},
        {"centre on the bottom edge, radius 0", 20.0f, 40.0f, 0.0f, true},
        {"radius 0 on a corner", 30.0f, 20.0f, 0.0f, true},
        {"radius 0 just outside a corner", 30.01f, 20.0f, 0.0f, false},
        {"5 right of the right edge, radius 5", 35.0f, 30.0f, 5.0f, true},
        {"5.01 right of the right edge, radius 5", 35.01f, 30.0f, 5.0f, false},
        {"5 left of the left edge", 5.0f, 30.0f, 5.0f, true},
        {"5 above the top edge", 20.0f, 15.0f, 5.0f, true},
        {"5.01 below the bottom edge", 20.0f, 45.01f, 5.0f, false},
        {"corner at distance 5 (3-4-5)", 33.0f, 44.0f, 5.0f, true},
        {"corner at distance 5, radius 4.99", 33.0f, 44.0f, 4.99f, false},
        {"beyond a corner along an edge line", 36.0f, 20.0f, 5.0f, false},
        {"far away", 200.0f, 200.0f, 50.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(circleIntersectsRect(c.cx, c.cy, c.radius, 10.0f, 20.0f, 30.0f, 40.0f),
                  c.expected)
            << c.what;
    }
    // A rectangle shrunk to a point behaves like the point.
    EXPECT_TRUE(circleIntersectsRect(3.0f, 4.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    // The centre (3, 4) is 5 away from the origin, just more than 4.9.
    EXPECT_FALSE(circleIntersectsRect(3.0f, 4.0f, 4.9f, 0.0f, 0.0f, 0.0f, 0.0f));
}

} // namespace
