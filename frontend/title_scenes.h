// The scenes that open the game and form the title screen: the splash picture, the press-start
// prompt, the falling logo, the background that clears the screen and owns the menu music's
// fade, and the title menu.
#pragma once

#include "engine/content.h"
#include "engine/gfx/atlas.h"
#include "engine/gfx/texture.h"
#include "engine/scene.h"
#include "frontend/menu_scene.h"

#include <functional>
#include <string_view>

// Clears the screen to the front end's colour; fades the menu music out with its own fade-out
// and stops it when it leaves.
class MainMenuBackgroundScene : public qel::Scene {
public:
    explicit MainMenuBackgroundScene(bool startMusic);
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;
    void leave() override;
};

// The title logo, falling in with an overshoot, and the subtitle revealed left to right. Hidden
// at once while the top scene of the stack has a cover level of at least 1.
class LogoScene : public qel::Scene {
public:
    LogoScene();
    void load() override;
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;

    // The logo's vertical centre at transition position t.
    static double logoY(double t);
    // How many pixels of a subtitle of the given width show at transition position t.
    static int subtitleWidth(double t, int width);

    qel::ContentHandle<qel::gfx::Texture2D> logo;
    qel::ContentHandle<qel::gfx::Texture2D> subtitle;
};

// The title menu: new game, continue, options, sound test (once unlocked) and quit.
class MainMenuScene : public MenuScene {
public:
    MainMenuScene();
    // Silences the effects still playing from a stage.
    void load() override;
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;
    void onLanguageChanged() override;

    qel::ContentHandle<qel::Atlas> atlas;
    // Null when the title has no sound test entry.
    TextEntry* soundTestEntry = nullptr;
    TextEntry* continueEntry = nullptr;
};

// "PRESS START": the first key or controller button lets the title menu take over and picks the
// controller of player 0.
class PressStartScene : public qel::Scene {
public:
    PressStartScene();
    void load() override;
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;

    // The prompt's alpha: 1, blinking six times a second while fading out.
    double promptAlpha() const;

    std::string_view prompt;
    bool pressed = false;
};

// The splash picture, shown first for four seconds above everything.
class PreGameSplashScene : public qel::Scene {
public:
    PreGameSplashScene();
    void load() override;
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;

    qel::ContentHandle<qel::gfx::Texture2D> splash;
    double elapsed = 0.0;
    // Called once, in the first step after the splash has been drawn: the start-up work the
    // splash itself does not need waits until the player sees a picture.
    std::function<void()> whenShown;
    bool drawn = false;
};
