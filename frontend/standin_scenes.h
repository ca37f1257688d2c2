// TEMPORARY: minimal stand-ins for the front-end scenes the engine and the play scene create,
// with the constructors those callers use. They let the game boot (splash, press start, a plain
// title menu) until the real front end replaces every one of them.
#pragma once

#include "engine/content.h"
#include "engine/gfx/texture.h"
#include "engine/scene.h"

#include <cstdint>
#include <string>
#include <string_view>

class GameplayScene;

// Clears the screen to the background colour; owns the fade of the menu music.
class MainMenuBackgroundScene : public qel::Scene {
public:
    explicit MainMenuBackgroundScene(bool startMusic);
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;
    void leave() override;
};

// The title logo and subtitle; hidden while the top scene has a cover level.
class LogoScene : public qel::Scene {
public:
    LogoScene();
    void load() override;
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;

    qel::ContentHandle<qel::gfx::Texture2D> logo;
    qel::ContentHandle<qel::gfx::Texture2D> subtitle;
};

// A plain list of the title entries; only the quit entry does anything yet.
class MainMenuScene : public qel::Scene {
public:
    MainMenuScene();
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;

    int selected = 0;
};

// "PRESS START": a key or controller button lets the title menu take over.
class PressStartScene : public qel::Scene {
public:
    PressStartScene();
    void load() override;
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;

    std::string_view prompt;
    bool pressed = false;
};

// The splash picture, shown first for four seconds.
class PreGameSplashScene : public qel::Scene {
public:
    PreGameSplashScene();
    void load() override;
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;

    qel::ContentHandle<qel::gfx::Texture2D> splash;
    double elapsed = 0.0;
};

// Waits for any key or controller button after the controller was unplugged.
class ControllerReconnectScene : public qel::Scene {
public:
    ControllerReconnectScene();
    void enter() override;
    void leave() override;
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;

    std::string_view title;
    std::string_view prompt;
};

// A message of the text table; accept or cancel closes it.
class AlertScene : public qel::Scene {
public:
    explicit AlertScene(const char* messageKey);
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;

    std::string_view message;
};

// Over the play scene; pause or cancel resumes.
class PauseScene : public qel::Scene {
public:
    explicit PauseScene(GameplayScene* scene);
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;

    GameplayScene* gameScene;
};

// The between-stage screen; accept goes on.
class InterstitialScene : public qel::Scene {
public:
    InterstitialScene(std::int32_t nextStageIndex, std::int32_t skin);
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;

    std::int32_t nextStageIndex;
    std::int32_t skin;
};

// The closing scenes of a finished run; accept goes on.
class CreditsScene : public qel::Scene {
public:
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;
};

class PostCreditsScene : public qel::Scene {
public:
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;
};

class RecapScene : public qel::Scene {
public:
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;
};
