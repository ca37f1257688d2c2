// The fixture under the pilot's runs and the jump checks: the real play scene on normal, with the
// scene let go before the game so that nothing outlives what it points at.
#pragma once

#include "play/gameplay_scene.h"
#include "tests/playscene/playscene_support.h"

#include <memory>

namespace ptest {

class StagePlayTest : public PlaySceneTest {
protected:
    void SetUp() override {
        PlaySceneTest::SetUp();
        if (HasFatalFailure())
            return;
        game->runState->mode = 0; // normal
    }
    void TearDown() override {
        if (game)
            game->sceneManager.clear();
        scene.reset();
        PlaySceneTest::TearDown();
    }

    std::shared_ptr<GameplayScene> scene;
};

} // namespace ptest
