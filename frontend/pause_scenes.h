// The two menus that sit on top of play: the pause menu and the page that waits for a lost
// controller to come back.
#pragma once

#include "engine/content.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/texture.h"
#include "engine/sound.h"
#include "frontend/menu_scene.h"

#include <memory>
#include <string_view>

class GameplayScene;

// Pauses the stage music, mutes the effects bus, plays its own music and dissolves the pause
// picture in through the dither shader. Entries: resume, options, assist options (assist runs
// only) and exit to title.
class PauseScene : public MenuScene {
public:
    explicit PauseScene(GameplayScene* scene);
    ~PauseScene() override;

    void enter() override;
    void leave() override;
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameSeconds) override;
    void onLanguageChanged() override;
    // Resumes the stage music (the cancel press and the resume entry).
    void onCancel() override;

    // The dither threshold at transition position t: 1 - (1 - t)^2.
    static float ditherThreshold(double t);

    GameplayScene* gameScene;
    std::unique_ptr<SoundInstance> pauseMusic;
    std::string_view title;
    qel::ContentHandle<qel::gfx::Shader> ditherShader;
    qel::ContentHandle<qel::gfx::Texture2D> pauseImage;
    // A page with a cover level (options, assist options) is open above the menu; the stage, the
    // picture and the title are then hidden behind the menu background, as the pages have it when
    // opened from the title.
    bool pageAbove = false;
};

// Stops the audio engine and waits for any allowed key or controller button; the controller
// whose button closes it becomes player 0's. It also closes when the input poll has given the
// player a pad by some other button.
class ControllerReconnectScene : public MenuScene {
public:
    ControllerReconnectScene();

    void enter() override;
    void leave() override;
    void update(double dt, bool otherHasFocus, bool covered) override;
    // Only the controller choice is read; the menu's cancel and accept handling is replaced.
    void handleInput(double dt) override;
    void draw(double frameSeconds) override;

    std::string_view title;
    std::string_view prompt;
};
