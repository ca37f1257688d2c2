// TEMPORARY stand-ins; see standin_scenes.h.
#include "frontend/standin_scenes.h"

#include "engine/input.h"
#include "engine/log.h"
#include "game/qorva.h"
#include "game/settings.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

using qel::gfx::HorizontalAlign;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

namespace {

// Pages that do not choose a controller read their buttons through this, so they follow
// currentPlayer.
bool justPressed(InputAction action) {
    return Input::instance().justPressed(currentPlayer, action);
}

// For pages with a single way out, where accept, cancel and start all mean the same.
bool acceptOrCancel() {
    return justPressed(InputAction::MenuAccept) || justPressed(InputAction::MenuCancel) ||
           justPressed(InputAction::MenuStart);
}

// The screen is cleared only while a context exists (scenes also run in headless tests).
void clearScreen(float r, float g, float b) {
    if (!gameInstance || !gameInstance->glContext)
        return;
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// A stand-in's whole picture: its name, centred, so it is clear which scene is showing.
void drawCaption(std::string_view caption, std::string_view line) {
    if (!gameInstance)
        return;
    // Opens and ends its own pass, so a caller clears the screen before calling and needs no batch
    // of its own.
    SpriteBatch* batch = gameInstance->beginScreenPass();
    if (!batch)
        return;
    gameInstance->drawText(caption, {200.0f, 100.0f}, 0xFFFFFFFF, HorizontalAlign::Center,
                           VerticalAlign::Baseline);
    gameInstance->drawText(line, {200.0f, 124.0f}, 0xFFA2A2A2, HorizontalAlign::Center,
                           VerticalAlign::Baseline);
    batch->end();
}

void stopMenuMusic() {
    if (!gameInstance || !gameInstance->menuMusic)
        return;
    SoundInstance& music = *gameInstance->menuMusic;
    // Tests for not stopped rather than for playing, so an instance in any other state is ended
    // too.
    if (music.state != SoundInstance::Stopped)
        music.stop();
}

} // namespace

// --- MainMenuBackgroundScene ----------------------------------------------------------------

MainMenuBackgroundScene::MainMenuBackgroundScene(bool startMusic) {
    transitionOnTime = 0.0;
    // The two seconds of leaving are also the length of the music's fade, which update drives from
    // the transition.
    transitionOffTime = 2.0;
    if (startMusic && gameInstance)
        gameInstance->playMenuMusic();
}

void MainMenuBackgroundScene::update(double dt, bool otherHasFocus, bool covered) {
    (void)covered;
    // Passing false for covered keeps the background up while menu pages lie over it.
    qel::Scene::update(dt, otherHasFocus, false);
    // While leaving, the volume follows the transition position: at 0.5 the music plays at half
    // volume. It is set each step, as the position keeps moving.
    if (state == qel::SceneState::TransitionOff && gameInstance && gameInstance->menuMusic)
        gameInstance->menuMusic->setVolume(static_cast<float>(transitionPosition));
}

void MainMenuBackgroundScene::draw(double frameSeconds) {
    (void)frameSeconds;
    clearScreen(25 / 255.0f, 20 / 255.0f, 20 / 255.0f);
}

void MainMenuBackgroundScene::leave() {
    // The fade only lowers the volume; the music is ended here.
    stopMenuMusic();
}

// --- LogoScene --------------------------------------------------------------------------------

LogoScene::LogoScene() {
    // This second is split in two by draw: the logo drops in the first half and the subtitle
    // appears in the second.
    transitionOnTime = 1.0;
    transitionOffTime = 0.0;
}

void LogoScene::load() {
    if (!gameInstance)
        return;
    logo = gameInstance->content.get<qel::gfx::Texture2D>("images/logo2.png");
    subtitle = gameInstance->content.get<qel::gfx::Texture2D>("images/subtitle.png");
}

void LogoScene::update(double dt, bool otherHasFocus, bool covered) {
    (void)covered;
    // The top scene's cover level decides, not the covered argument, so pages with a level below 1
    // can lie over the logo without hiding it. With no manager or an empty stack the logo counts
    // as uncovered.
    const std::shared_ptr<qel::Scene> top = manager ? manager->top() : nullptr;
    qel::Scene::update(dt, otherHasFocus, top && top->coverLevel >= 1);
}

void LogoScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance)
        return;
    SpriteBatch* batch = gameInstance->beginScreenPass(SpriteBatch::DepthDescending);
    if (!batch)
        return;
    // Runs from 0 to 1 as the scene comes in and drives both pictures.
    const double t = transitionPosition;
    if (logo) {
        // Falls in from above, overshoots and settles at y 66 by half-way.
        const double p = std::min(2.0 * t, 1.0);
        // What is left of the fall: 1 at the start, 0 from half-way on, which leaves only the 66
        // in the next line.
        const double q = 1.0 - p;
        // At q 1 the logo is at 66 - 180 = -114, above the screen. Below q 0.63 the bracket turns
        // negative and y passes 66: at t 0.25, q is 0.5 and y about 82. The lowest point is near
        // 84, before it rises back.
        const double y = 66.0 - q * q * (2.70158 * q - 1.70158) * 180.0;
        const float w = static_cast<float>(logo->width);
        const float h = static_cast<float>(logo->height);
        // The origin of half the size puts the picture's centre, not its corner, at x 200 and y.
        batch->draw(logo.get(), {200.0f, static_cast<float>(y), w, h}, nullptr, 0xFFB21030,
                    {w / 2, h / 2, 0.0f, 0.0f});
    }
    if (subtitle) {
        // Revealed left to right during the second half.
        const double r = std::max(2.0 * (t - 0.5), 0.0);
        // At t 0.75, r is 0.5 and a subtitle 160 wide shows its left 80 columns. Until t passes
        // 0.5 the width is 0 and nothing is drawn.
        const int w = static_cast<int>(r * subtitle->width);
        if (w > 0) {
            // Source and target get the same width, so the picture is uncovered rather than
            // squeezed.
            const qel::gfx::SourceRect source{0, 0, w, subtitle->height};
            batch->draw(
                subtitle.get(),
                {200.0f, 102.0f, static_cast<float>(w), static_cast<float>(subtitle->height)},
                &source, 0xFFA2A2A2);
        }
    }
    batch->end();
}

// --- MainMenuScene ----------------------------------------------------------------------------

namespace {
// The order is the row order on screen. Quit must stay last, because handleInput recognises it as
// row kMenuCount - 1.
constexpr const char* kMenuKeys[] = {"MAINMENU_PLAY", "MAINMENU_CONTINUE", "MAINMENU_OPTIONS",
                                     "MAINMENU_QUIT"};
// Must equal the number of keys above: it bounds the drawing loop and the wrap of the selection.
constexpr int kMenuCount = 4;
} // namespace

MainMenuScene::MainMenuScene() = default;

void MainMenuScene::handleInput(double dt) {
    (void)dt;
    if (justPressed(InputAction::MenuDown))
        selected = (selected + 1) % kMenuCount;
    // The count is added before subtracting because % keeps the sign in C++: from row 0 this gives
    // (0 + 4 - 1) % 4 = 3, where -1 % 4 would stay -1.
    if (justPressed(InputAction::MenuUp))
        selected = (selected + kMenuCount - 1) % kMenuCount;
    if (justPressed(InputAction::MenuAccept) && selected == kMenuCount - 1 && gameInstance) {
        Log::instance()->write("Quit selected\n");
        Log::instance()->write("Quit initiated\n");
        // Only raises a flag, so the current step still finishes normally.
        gameInstance->quit = true;
    }
}

void MainMenuScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance)
        return;
    SpriteBatch* batch = gameInstance->beginScreenPass(SpriteBatch::DepthDescending);
    if (!batch)
        return;
    for (int i = 0; i < kMenuCount; ++i) {
        const std::uint32_t colour = i == selected ? 0xFFFFFFFF : 0xFF797979;
        // Rows are 14 apart, at y 122, 136, 150 and 164.
        gameInstance->drawText(gameInstance->text(kMenuKeys[i]),
                               {170.0f, 122.0f + 14.0f * static_cast<float>(i)}, colour);
    }
    gameInstance->drawText("V1.0.0 S", {390.0f, 220.0f}, 0xFF305182, HorizontalAlign::Right,
                           VerticalAlign::Baseline);
    batch->end();
}

// --- PressStartScene --------------------------------------------------------------------------

PressStartScene::PressStartScene() {
    transitionOnTime = 0.0;
    // Leaves a second for the prompt to blink after the press.
    transitionOffTime = 1.0;
}

void PressStartScene::load() {
    if (gameInstance)
        prompt = gameInstance->text("PRESS_START");
}

void PressStartScene::handleInput(double dt) {
    (void)dt;
    // The scene goes on living while it fades out, so without the pressed flag another press would
    // start the music and load the options again. The flag is tested first, which also keeps a
    // second controller from being chosen.
    if (pressed || !Input::instance().chooseController())
        return;
    pressed = true;
    if (gameInstance)
        gameInstance->playMenuMusic();
    Settings::instance()->loadOptions();
    // Starts the fade-out; the scene is not removed on the spot.
    exiting = true;
}

void PressStartScene::draw(double frameSeconds) {
    (void)frameSeconds;
    // The prompt hides while another scene has the focus.
    if (otherHasFocus || !gameInstance)
        return;
    // Stays solid until the scene leaves. Then the fraction of position times 6 decides: 0.95
    // gives 5.7 and shows the text, 0.9 gives 5.4 and hides it.
    float alpha = 1.0f;
    // Blinks six times a second while fading out.
    if (state == qel::SceneState::TransitionOff)
        alpha = std::fmod(transitionPosition * 6.0, 1.0) > 0.5 ? 1.0f : 0.0f;
    SpriteBatch* batch = gameInstance->beginScreenPass(SpriteBatch::DepthDescending);
    if (!batch)
        return;
    const std::uint32_t a = static_cast<std::uint32_t>(alpha * 255.0f);
    // Alpha is copied into each colour channel, which makes white premultiplied by it: 0xFFFFFFFF
    // when shown, 0 when hidden.
    const std::uint32_t colour = (a << 24) | (a << 16) | (a << 8) | a;
    gameInstance->drawText(prompt, {200.0f, 168.0f}, colour, HorizontalAlign::Center,
                           VerticalAlign::Baseline);
    batch->end();
}

// --- PreGameSplashScene -----------------------------------------------------------------------

PreGameSplashScene::PreGameSplashScene() {
    transitionOnTime = 0.0;
    transitionOffTime = 0.5;
    coverLevel = 100;
}

void PreGameSplashScene::load() {
    if (gameInstance)
        splash = gameInstance->content.get<qel::gfx::Texture2D>("images/splash.png");
}

void PreGameSplashScene::update(double dt, bool otherHasFocus, bool covered) {
    (void)otherHasFocus;
    (void)covered;
    // Both flags are passed as false, so the splash keeps its timing whatever lies over it or
    // holds the focus.
    qel::Scene::update(dt, false, false);
    elapsed += dt;
    // With the fade of 0.5 seconds, the splash lasts about 4.5 seconds in all.
    if (elapsed > 4.0)
        exiting = true;
}

void PreGameSplashScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance || !splash)
        return;
    SpriteBatch* batch = gameInstance->beginScreenPass();
    if (!batch)
        return;
    batch->draw(splash.get(),
                {0.0f, 0.0f, static_cast<float>(splash->width), static_cast<float>(splash->height)},
                nullptr, 0xFFFFFFFF);
    batch->end();
}

// --- ControllerReconnectScene -----------------------------------------------------------------

ControllerReconnectScene::ControllerReconnectScene() {
    // The texts are fetched once, in the language current when the scene is made.
    if (gameInstance) {
        title = gameInstance->text("CONTROLLER_RECONNECT_TITLE");
        prompt = gameInstance->text("CONTROLLER_RECONNECT_PROMPT");
    }
}

void ControllerReconnectScene::enter() {
    // The audio engine is halted as a whole while the page is up, which silences everything
    // without touching single sounds. The leave method must run to undo it.
    if (gameInstance && gameInstance->audio)
        gameInstance->audio->setEngineRunning(false);
}

void ControllerReconnectScene::leave() {
    if (gameInstance && gameInstance->audio)
        gameInstance->audio->setEngineRunning(true);
}

void ControllerReconnectScene::handleInput(double dt) {
    (void)dt;
    // Choosing a controller is the one way out; the menu buttons are not read here.
    if (Input::instance().chooseController())
        exiting = true;
}

void ControllerReconnectScene::draw(double frameSeconds) {
    (void)frameSeconds;
    // Comes before the check below because clearScreen tests for the game instance and context
    // itself.
    clearScreen(178 / 255.0f, 16 / 255.0f, 48 / 255.0f);
    if (!gameInstance)
        return;
    SpriteBatch* batch = gameInstance->beginScreenPass();
    if (!batch)
        return;
    gameInstance->drawText(title, {200.0f, 46.0f}, 0xFFFFFFFF, HorizontalAlign::Center,
                           VerticalAlign::Baseline);
    gameInstance->drawText(prompt, {200.0f, 112.0f}, 0xFFFFFFFF, HorizontalAlign::Center,
                           VerticalAlign::Baseline);
    batch->end();
}

// --- AlertScene -------------------------------------------------------------------------------

AlertScene::AlertScene(const char* messageKey) {
    // A null key is replaced by an empty one, since making a string from a null pointer is
    // undefined.
    if (gameInstance)
        message = gameInstance->text(messageKey ? messageKey : "");
}

void AlertScene::handleInput(double dt) {
    (void)dt;
    if (acceptOrCancel())
        exiting = true;
}

void AlertScene::draw(double frameSeconds) {
    (void)frameSeconds;
    clearScreen(25 / 255.0f, 20 / 255.0f, 20 / 255.0f);
    if (!gameInstance)
        return;
    SpriteBatch* batch = gameInstance->beginScreenPass();
    if (!batch)
        return;
    gameInstance->drawColoredText(message, {200.0f, 60.0f}, 0xFFFFFFFF, 0xFF191414,
                                  HorizontalAlign::Center, VerticalAlign::Baseline);
    batch->end();
}

// --- PauseScene -------------------------------------------------------------------------------

PauseScene::PauseScene(GameplayScene* scene) : gameScene(scene) {
    // The stage is held by a plain pointer, so this scene does not keep it alive. As draw does not
    // clear the screen, what was drawn before stays visible behind the caption.
    popup = true;
}

void PauseScene::handleInput(double dt) {
    (void)dt;
    // The button that opens a pause also closes it, but accept does nothing here.
    if (justPressed(InputAction::Pause) || justPressed(InputAction::MenuCancel))
        exiting = true;
}

void PauseScene::draw(double frameSeconds) {
    (void)frameSeconds;
    drawCaption("PAUSE", "");
}

// --- InterstitialScene ------------------------------------------------------------------------

InterstitialScene::InterstitialScene(std::int32_t nextStageIndex, std::int32_t skin)
    : nextStageIndex(nextStageIndex), skin(skin) {}

void InterstitialScene::handleInput(double dt) {
    (void)dt;
    // The next stage cannot be started yet: go back to the title.
    if (acceptOrCancel() && gameInstance)
        gameInstance->returnToTitle();
}

void InterstitialScene::draw(double frameSeconds) {
    (void)frameSeconds;
    clearScreen(25 / 255.0f, 20 / 255.0f, 20 / 255.0f);
    drawCaption("NEXT STAGE", "");
}

// --- Closing scenes ---------------------------------------------------------------------------

void CreditsScene::handleInput(double dt) {
    (void)dt;
    // Ends just this scene, unlike the interstitial and recap pages, which go through
    // returnToTitle.
    if (acceptOrCancel())
        exiting = true;
}

void CreditsScene::draw(double frameSeconds) {
    (void)frameSeconds;
    clearScreen(25 / 255.0f, 20 / 255.0f, 20 / 255.0f);
    drawCaption("CREDITS", "");
}

void PostCreditsScene::handleInput(double dt) {
    (void)dt;
    if (acceptOrCancel())
        exiting = true;
}

void PostCreditsScene::draw(double frameSeconds) {
    (void)frameSeconds;
    clearScreen(25 / 255.0f, 20 / 255.0f, 20 / 255.0f);
    drawCaption("THE END", "");
}

void RecapScene::handleInput(double dt) {
    (void)dt;
    // The way out belongs to the game instance, so without one a press has no effect.
    if (acceptOrCancel() && gameInstance)
        gameInstance->returnToTitle();
}

void RecapScene::draw(double frameSeconds) {
    (void)frameSeconds;
    // Wipes the previous frame, which would otherwise show through, since the caption covers only
    // its own letters.
    clearScreen(25 / 255.0f, 20 / 255.0f, 20 / 255.0f);
    drawCaption("RECAP", "");
}
