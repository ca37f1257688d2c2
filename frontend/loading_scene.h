// Replaces everything on the scene stack in two moves: the old scenes are told to leave, and a
// LoadingScene holding the next scenes waits until it is alone and fully shown, then removes
// itself and pushes them. So the next scenes load only once the old ones are gone.
#pragma once

#include "engine/scene.h"

#include <memory>
#include <string_view>
#include <vector>

class GameplayScene;

class LoadingScene : public qel::Scene {
public:
    explicit LoadingScene(const std::vector<std::shared_ptr<qel::Scene>>& scenes);
    ~LoadingScene() override;

    void update(double dt, bool otherHasFocus, bool covered) override;
    // Draws nothing; notes whether the stack holds this scene alone.
    void draw(double frameSeconds) override;

    // Set once the stack holds this scene alone and it is fully shown.
    bool ready = false;
    // First to last; the first ends at the bottom of the stack.
    std::vector<std::shared_ptr<qel::Scene>> queue;
};

// Sets every scene of the stack exiting and pushes a LoadingScene that brings up `scene`.
void switchToScene(qel::SceneManager& manager, std::shared_ptr<qel::Scene> scene);

// A new stage's play scene from its first checkpoint; mapName is one of the stage map names
// ("intro", "rooftop", ...). The map loads when the scene is first pushed.
std::shared_ptr<GameplayScene> makeStageScene(std::string_view mapName);
