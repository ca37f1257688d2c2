/*
 * Runs a stack of scenes that fade on and off. Each update walks a snapshot of the stack from the
 * top, and every scene's state after its own step decides whether those below keep focus or count
 * as covered. The scene turns those flags into a transition position and a state, which in turn
 * gate input and drawing. An exiting scene removes itself through its manager once its position
 * reaches 0.
 */
#include "engine/scene.h"

#include <algorithm>

namespace qel {

Scene::~Scene() = default;

void Scene::handleInput(double) {}

void Scene::update(double dt, bool otherHasFocus, bool covered) {
    this->otherHasFocus = otherHasFocus;
    // A zero time finishes the transition in one step and avoids dividing by zero; otherwise 0.1 s
    // steps over 0.5 s take 0.2 off each time.
    const double offStep = transitionOffTime == 0.0 ? 1.0 : dt / transitionOffTime;
    if (exiting) {
        state = SceneState::TransitionOff;
        transitionPosition -= offStep;
        if (transitionPosition <= 0.0) {
            transitionPosition = 0.0;
            // The manager's walk holds a strong reference, so this cannot destroy us mid-call.
            if (manager) {
                manager->removeScene(shared_from_this());
            }
        }
    } else if (covered) {
        transitionPosition -= offStep;
        if (transitionPosition > 0.0) {
            state = SceneState::TransitionOff;
        } else {
            transitionPosition = 0.0;
            state = SceneState::Hidden;
        }
    } else {
        const double onStep = transitionOnTime == 0.0 ? 1.0 : dt / transitionOnTime;
        transitionPosition += onStep;
        if (transitionPosition >= 1.0) {
            transitionPosition = 1.0;
            // Only the step that enters Active calls onShown, so a scene that was covered and
            // comes back gets it again.
            const bool wasActive = state == SceneState::Active;
            state = SceneState::Active;
            if (!wasActive) {
                onShown();
            }
        } else {
            state = SceneState::TransitionOn;
        }
    }
}

void Scene::spareHook(double) {}
void Scene::load() {}
void Scene::enter() {}
void Scene::leave() {}
void Scene::onShown() {}

SceneManager::~SceneManager() {
    for (const auto& scene : scenes) {
        scene->manager = nullptr;
    }
}

void SceneManager::pushScene(std::shared_ptr<Scene> scene) {
    // The index is fixed before load and enter run: with two scenes stacked and a load that pushes
    // a third, index 2 puts this scene beneath that third one.
    insertScene(scenes.size(), std::move(scene));
}

void SceneManager::insertScene(std::size_t index, std::shared_ptr<Scene> scene) {
    if (!scene) {
        return;
    }
    scene->manager = this;
    scene->exiting = false;
    if (!scene->loaded) {
        scene->load();
        scene->loaded = true;
    }
    scene->enter();
    // Loading may itself have pushed scenes: the index is taken against the stack as it is now.
    scenes.insert(scenes.begin() + static_cast<std::ptrdiff_t>(std::min(index, scenes.size())),
                  std::move(scene));
}

void SceneManager::removeScene(const std::shared_ptr<Scene>& scene) {
    if (!scene) {
        return;
    }
    // Keep the scene alive through leave even when the stack held the last reference.
    const std::shared_ptr<Scene> keep = scene;
    // Compares with the copy because clear passes a reference into this very vector, whose
    // elements shift during the erase.
    std::erase(scenes, keep);
    keep->leave();
    keep->manager = nullptr;
}

void SceneManager::update(bool gameHasFocus, double dt) {
    updateList.assign(scenes.begin(), scenes.end());
    bool otherHasFocus = !gameHasFocus;
    bool covered = false;
    while (!updateList.empty()) {
        const std::shared_ptr<Scene> scene = std::move(updateList.back());
        updateList.pop_back();
        // Tests the state left by the previous step, so a scene that becomes Active below gets its
        // first input next step.
        if (!scene->passive && scene->state == SceneState::Active && !otherHasFocus) {
            scene->handleInput(dt);
        }
        scene->update(dt, otherHasFocus, covered);
        // A scene that has just removed itself is still TransitionOff here, so it holds focus, and
        // cover unless a popup, for this last step.
        if (!scene->passive && scene->state != SceneState::Hidden) {
            otherHasFocus = true;
            if (!scene->popup) {
                covered = true;
            }
        }
    }
}

void SceneManager::draw(double frameSeconds) {
    // Indexed with a strong reference per scene so that a draw that changes the stack stays safe.
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::shared_ptr<Scene> scene = scenes[i];
        if (scene->state != SceneState::Hidden) {
            scene->draw(frameSeconds);
        }
    }
}

void SceneManager::clear() {
    while (!scenes.empty()) {
        removeScene(scenes.back());
    }
}

} // namespace qel
