/*
 * Swaps the whole scene stack in two steps: draw sets ready once nothing but this scene is left,
 * and the next update does the removal and the pushes, so the stack is not changed in the middle
 * of drawing.
 */
#include "frontend/loading_scene.h"

#include "play/gameplay_scene.h"

#include <utility>

LoadingScene::LoadingScene(const std::vector<std::shared_ptr<qel::Scene>>& scenes)
    : queue(scenes) {}

LoadingScene::~LoadingScene() = default;

void LoadingScene::update(double dt, bool otherHasFocus, bool covered) {
    if (ready && manager) {
        // The manager is cleared by the removal; keep it for the pushes.
        qel::SceneManager* stack = manager;
        stack->removeScene(shared_from_this());
        // Null scenes are skipped, and the last one pushed ends on top.
        for (const std::shared_ptr<qel::Scene>& scene : queue)
            if (scene)
                stack->pushScene(scene);
        ready = false;
    }
    qel::Scene::update(dt, otherHasFocus, covered);
}

void LoadingScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!passive && state == qel::SceneState::Active && manager && manager->scenes.size() == 1 &&
        manager->scenes.front().get() == this)
        ready = true;
}

void switchToScene(qel::SceneManager& manager, std::shared_ptr<qel::Scene> scene) {
    // Flagged before the push, so the LoadingScene itself is not told to leave.
    for (const std::shared_ptr<qel::Scene>& s : manager.scenes)
        s->exiting = true;
    manager.pushScene<LoadingScene>(std::vector<std::shared_ptr<qel::Scene>>{std::move(scene)});
}

std::shared_ptr<GameplayScene> makeStageScene(std::string_view mapName) {
    return std::make_shared<GameplayScene>(1, mapName);
}
