// Every screen the game and its play scene can switch to, as a table of scene makers. The screens
// themselves live in frontend/, above the game and the play scene; frontend/screens.cpp fills this
// table in at static initialisation, so code below it changes screens without including upward.
#pragma once

#include "engine/scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GameplayScene;

struct Screens {
    using ScenePtr = std::shared_ptr<qel::Scene>;

    // The start-up splash; whenShown runs once it has been drawn.
    std::function<ScenePtr(std::function<void()> whenShown)> splash;
    // The title, bottom first: background, logo and title menu, then at start-up the press-start
    // prompt. Coming back from a game, the background starts already faded in.
    std::function<std::vector<ScenePtr>(bool atStartUp)> title;
    // Waits for the stack to empty, then brings up `next` (first at the bottom).
    std::function<ScenePtr(const std::vector<ScenePtr>& next)> loading;
    // Asks for a controller again after the player's one was unplugged.
    std::function<ScenePtr()> controllerReconnect;
    // The pause menu over a stage (none: over no stage).
    std::function<ScenePtr(GameplayScene* stage)> pause;
    std::function<bool(const qel::Scene& scene)> isPause;
    // Between stages: the hero walks to the next stage while it loads.
    std::function<ScenePtr(std::int32_t nextStage, std::int32_t skin)> interstitial;
    // The music the interstitial to nextStage plays, to load it ahead.
    std::function<const char*(std::int32_t nextStage)> interstitialMusic;
    // A message from the text table that the player confirms.
    std::function<ScenePtr(const char* messageKey)> alert;
    std::function<ScenePtr()> credits;
    // The closing scene after the credits.
    std::function<ScenePtr()> ending;
    // The run's figures after the ending.
    std::function<ScenePtr()> recap;
};

// The one table; empty until frontend/ fills it in.
Screens& screens();
