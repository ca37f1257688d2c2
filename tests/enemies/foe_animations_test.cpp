// Every animation the ninja, bird, bouncer, turret, hopper, roller, dogs, drone and mine play is in
// the generated atlas, on both sides where they have sides, with the boxes their roles need.
#include "tests/world/world_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using FoeAnimationsTest = wtest::AtlasTest;

// Animation paths are looked up by name in the generated atlas, so a missing or renamed one fails
// here and not when a foe first plays it. The first test builds each path from a folder, an
// optional side and a name, and asks for at least one frame; the second samples some paths and
// asks for a named box on their first frame.
TEST_F(FoeAnimationsTest, EveryAnimationTheFoesPlayExists) {
    struct Folder {
        std::string path;
        bool sided;
        std::vector<std::string> names;
    };
    // A folder holding both kinds is listed twice, as Drone is: Hover has sides, its background
    // and doors have none.
    const std::vector<Folder> folders = {
        {"Ninja",
         true,
         {"Idle", "Reverse", "GliderFull", "GliderEmpty", "Spin", "Run", "Attack", "JumpStart",
          "JumpEnd"}},
        {"Bird", true, {"Fly", "StartDive"}},
        {"Bouncer", true, {"Idle", "Run", "Kick"}},
        {"CeilingTurret", false, {"Hidden", "Revealing", "Hiding"}},
        {"Hopper", true, {"Idle", "Jump"}},
        {"Roller", true, {"Idle", "Raise", "Kick", "Barrel"}},
        {"Dog",
         true,
         {"Idle", "Run", "JumpStart", "JumpUp", "JumpDown", "Hurt", "Sitting", "SitReverse",
          "Standing"}},
        {"Drone", true, {"Hover"}},
        {"Drone", false, {"Background", "DoorsClosed", "DoorsOpening", "DoorsClosing"}},
        {"Mine", false, {"Idle", "Tripped"}},
        {"Particles", false, {"Spark"}},
    };
    for (const Folder& folder : folders)
        for (const std::string& name : folder.names) {
            // The separators are part of the side, so Bird with Fly gives "Bird/Left/Fly" and
            // "Bird/Right/Fly", while Mine with Idle gives just "Mine/Idle".
            const std::vector<std::string> sides =
                folder.sided ? std::vector<std::string>{"/Left/", "/Right/"}
                             : std::vector<std::string>{"/"};
            for (const std::string& side : sides) {
                const std::string path = folder.path + side + name;
                SCOPED_TRACE(path);
                const qel::Atlas::Animation& a = animation(path);
                EXPECT_FALSE(a.frames.empty());
            }
        }
}

TEST_F(FoeAnimationsTest, BodiesCanBeStruckAndThePetZoneIsAnyFriendlyDogFrame) {
    const struct {
        const char* path;
        const char* box;
    } cases[] = {
        {"Ninja/Right/Run", "EnemyHit"},     {"Ninja/Left/Attack", "EnemyHurt"},
        {"Bird/Left/Fly", "EnemyHit"},       {"Bouncer/Right/Idle", "EnemyHit"},
        {"CeilingTurret/Armed", "EnemyHit"}, {"Hopper/Left/Jump", "EnemyHurt"},
        {"Roller/Right/Barrel", "EnemyHit"}, {"Dog/Left/Run", "EnemyHurt"},
        {"Dog/Left/Sitting", "ThePetZone"},  {"Dog/Right/Standing", "ThePetZone"},
        {"Drone/Right/Hover", "EnemyHit"},   {"Mine/Tripped", "EnemyHit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const qel::Atlas::Animation& a = animation(c.path);
        // Fatal, unlike the check in the test above, because the next line indexes the first
        // frame.
        ASSERT_FALSE(a.frames.empty());
        // The name and the rectangle type must both match, and only frame 0 is looked at, so a box
        // that appears later in the animation does not count.
        EXPECT_NE(a.frames[0].findHitbox(c.box, qel::Atlas::Hitbox::Rectangle), nullptr) << c.box;
    }
}

} // namespace
