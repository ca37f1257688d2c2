// What the benchmarks that play a stage share: a game object as the play scene expects it, the
// held keys of player 0, and a stage's last checkpoint (its boss arena).
#pragma once

#include "engine/audio.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/input.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "play/gameplay_scene.h"

#include <cstdint>
#include <memory>

// A fresh game object: batch, audio without a device, texts, font, run.
inline std::unique_ptr<QORVA> makeBenchGame() {
    auto game = std::make_unique<QORVA>(640, 360, false);
    game->spriteBatch = std::make_unique<qel::gfx::SpriteBatch>();
    game->audio = std::make_unique<AudioSystem>();
    game->l10n = game->content.get<L10N>("L10N - QORVA.csv");
    game->font = game->content.get<qel::Font>("font/jackey.fnt");
    game->runState = std::make_unique<RunState>();
    return game;
}

inline void holdKeys(std::uint64_t mask) {
    PlayerInput& input = Input::instance().players[currentPlayer];
    input.previous = input.current;
    input.current = mask;
}

inline int lastCheckpoint(GameplayScene& scene) {
    int last = 1;
    for (int i = 2; i < 64; ++i)
        if (scene.findCheckpointTrigger(i))
            last = i;
    return last;
}
