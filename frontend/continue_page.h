// The title's continue page: reads the save file once, shows the saved mode and the next stage,
// and offers to carry on from there or to go back.
#pragma once

#include "frontend/menu_scene.h"
#include "game/run_state.h"

#include <cstdint>

class GameContinueScene : public MenuScene {
public:
    GameContinueScene();

    // Reads the save file (a missing or damaged one leaves the record at zero), then makes the
    // play and back entries.
    void load() override;
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;

    // The stage the page shows and starts: the record's next stage, the last stage for a run
    // that has cleared them all.
    std::uint32_t stageIndex() const;
    // Makes the record the game's run, marked as continued, and starts its stage.
    void continueRun();

    // The run as the save file holds it.
    RunState record;
};
