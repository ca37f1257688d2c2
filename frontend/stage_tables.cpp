/*
 * Starts a stage by switching the scene stack to a new GameplayScene at checkpoint 1.
 */
#include "frontend/stage_tables.h"

#include "frontend/loading_scene.h"
#include "play/gameplay_scene.h"

#include <memory>

namespace stagetable {

void startStage(qel::SceneManager& manager, std::string_view map) {
    switchToScene(manager, std::make_shared<GameplayScene>(1, map));
}

} // namespace stagetable
