// A map actor that another entity takes out of play (the sewer boss clears every saw blade of the
// scene when it dies, the ones the map placed too) leaves the range logic's list with it.
#include "tests/playscene/playscene_support.h"

#include "enemies/saw_blade.h"

#include <algorithm>

namespace {

class MapActorRemovalTest : public ptest::PlaySceneTest {};

TEST_F(MapActorRemovalTest, RemovedMapActorLeavesTheRangeList) {
    ptest::MapText map;
    map.ground(12);
    map.triggers = {ptest::checkpointAt(1, 32, 192)};
    map.entities = {{"SawBlade", "Enemy", 200, 192, 16, 16, {}},
                    {"SawBlade", "Enemy", 260, 192, 16, 16, {}}};
    putMap("blades", map);
    auto scene = play("blades");
    std::vector<SawBlade*> blades;
    for (const auto& entity : scene->entities)
        if (auto* blade = dynamic_cast<SawBlade*>(entity.get()))
            blades.push_back(blade);
    ASSERT_EQ(blades.size(), 2u);
    const auto listed = [&](const Actor* actor) {
        return std::find(scene->mapActors.begin(), scene->mapActors.end(), actor) !=
               scene->mapActors.end();
    };
    ASSERT_TRUE(listed(blades[0]));
    ASSERT_TRUE(listed(blades[1]));

    blades[0]->pendingRemoval = true;
    const Actor* gone = blades[0];
    step(*scene, 2); // the sweep deletes it; the range logic then walks its list
    EXPECT_FALSE(listed(gone));
    EXPECT_TRUE(listed(blades[1]));
}

} // namespace
