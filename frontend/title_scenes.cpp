/*
 * Runs the opening scenes and the title screen, from the splash picture through the press-start
 * prompt to the title menu over its logo and background. Each scene is stepped and drawn on its
 * own, and most of the motion comes from the base scene's transition position, which drives the
 * logo's fall, the subtitle's reveal, the prompt's blinking and the music's volume. The menu music
 * is shared through gameInstance: the prompt or the background starts it, and the background fades
 * and stops it. Drawing goes through a screen pass that may be refused, and a pass that was opened
 * has to be ended.
 */
#include "frontend/title_scenes.h"

#include <utility>

#include "engine/audio.h"
#include "engine/easing.h"
#include "engine/input.h"
#include "engine/log.h"
#include "frontend/continue_page.h"
#include "frontend/game_mode_pages.h"
#include "frontend/options_controls.h"
#include "frontend/options_hub.h"
#include "frontend/sound_test.h"
#include "game/progress.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "game/settings.h"

#include <GL/glew.h>
#include <physfs.h>

#include <algorithm>
#include <cmath>

using qel::gfx::HorizontalAlign;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

namespace {

// Scenes also run in headless tests, where there is no context to clear.
void clearScreen(int r, int g, int b) {
    if (!gameInstance || !gameInstance->glContext)
        return;
    glClearColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                 static_cast<float>(b) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Looked up in the atlas on each draw; a name the atlas lacks costs only the figure beside the
// selection, not the menu.
constexpr const char* kTitleHeroAnimation = "Zarnok/Modern/Bat/Right/Misfire";

} // namespace

// --- MainMenuBackgroundScene ----------------------------------------------------------------

MainMenuBackgroundScene::MainMenuBackgroundScene(bool startMusic) {
    transitionOnTime = 0.0;
    // Also the length of the music's fade, since update copies the transition position into the
    // volume.
    transitionOffTime = 2.0;
    if (startMusic && gameInstance)
        gameInstance->playMenuMusic();
}

void MainMenuBackgroundScene::update(double dt, bool otherHasFocus, bool covered) {
    (void)covered;
    // Covered is passed on as false, so a scene on top does not send the background into its
    // fade-out and take the music down with it.
    qel::Scene::update(dt, otherHasFocus, false);
    if (state != qel::SceneState::TransitionOff || !gameInstance || !gameInstance->menuMusic)
        return;
    SoundInstance& music = *gameInstance->menuMusic;
    // The position falls from 1 to 0 during the fade-out, so it serves as the volume directly:
    // halfway through, the music plays at 0.5.
    const float volume = static_cast<float>(transitionPosition);
    if (music.volume != volume)
        music.setVolume(volume);
}

void MainMenuBackgroundScene::draw(double frameSeconds) {
    (void)frameSeconds;
    clearScreen(25, 20, 20);
}

void MainMenuBackgroundScene::leave() {
    if (!gameInstance || !gameInstance->menuMusic)
        return;
    SoundInstance& music = *gameInstance->menuMusic;
    if (music.state == SoundInstance::Playing)
        music.stop();
}

// --- LogoScene --------------------------------------------------------------------------------

LogoScene::LogoScene() {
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
    // The covered argument is replaced by a test of the top scene's own cover level, so a scene on
    // top with level 0 leaves the logo showing. Without a manager or a top scene the logo counts
    // as uncovered.
    const std::shared_ptr<qel::Scene> top = manager ? manager->top() : nullptr;
    qel::Scene::update(dt, otherHasFocus, top && top->coverLevel >= 1);
}

double LogoScene::logoY(double t) {
    // The fall takes the first half of the transition and then rests: t = 0.25 gives p = 0.5, and
    // from t = 0.5 on p stays at 1. With backIn going from 0 to 1, the centre travels from -114 to
    // 66, passing below 66 on the way where backIn dips under zero.
    const double p = std::min(2.0 * t, 1.0);
    return 66.0 - qel::ease::backIn(1.0 - p) * 180.0;
}

int LogoScene::subtitleWidth(double t, int width) {
    // The reveal takes the second half, once the logo has landed. For a width of 120, t = 0.5 or
    // less gives 0 pixels, t = 0.75 gives 60 and t = 1 gives all 120.
    const double r = std::max(2.0 * (t - 0.5), 0.0);
    return static_cast<int>(r * width);
}

void LogoScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance)
        return;
    SpriteBatch* batch = gameInstance->beginScreenPass(SpriteBatch::DepthDescending);
    if (!batch)
        return;
    const double t = transitionPosition;
    if (logo) {
        const float w = static_cast<float>(logo->width);
        const float h = static_cast<float>(logo->height);
        batch->draw(logo.get(), {200.0f, static_cast<float>(logoY(t)), w, h}, nullptr, 0xFFB21030,
                    {w / 2.0f, h / 2.0f, 0.0f, 0.0f});
    }
    if (subtitle) {
        const int w = subtitleWidth(t, subtitle->width);
        if (w > 0) {
            // Source and destination share the width w, so the picture is uncovered from its left
            // edge rather than stretched.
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

MainMenuScene::MainMenuScene() {
    cancelAllowed = false;
    transitionOnTime = 0.0;
    transitionOffTime = 0.0;
    if (gameInstance)
        atlas = gameInstance->content.get<qel::Atlas>("sprites/sprites.atlas");

    // The run state is reset before the mode page opens, so nothing of an earlier run is carried
    // into the new one. The handlers capture nothing and reach the manager through the entry's
    // owner at the moment of accepting.
    addNewGameEntry()->acceptHandler = [](TextEntry& e) {
        Log::instance()->write("Game load selected\n");
        if (gameInstance)
            gameInstance->resetRunState();
        if (e.owner->manager)
            e.owner->manager->pushScene<GameModeScene>();
    };

    // Added even when there is no save, only disabled, so the rows below keep their places.
    continueEntry = addEntry<TextEntry>("MAINMENU_CONTINUE", "CONTINUE WHERE YOU LEFT OFF");
    // Decided once: a save written later is seen only by a new title menu.
    continueEntry->enabled = PHYSFS_isInit() && PHYSFS_exists(RunState::fileName);
    continueEntry->acceptHandler = [](TextEntry& e) {
        Log::instance()->write("Continue selected\n");
        if (e.owner->manager)
            e.owner->manager->pushScene<GameContinueScene>();
    };

    addEntry<TextEntry>("MAINMENU_OPTIONS", "MANAGE GAME SETTINGS")->acceptHandler =
        [](TextEntry& e) {
            Log::instance()->write("Options selected\n");
            if (e.owner->manager)
                e.owner->manager->pushScene<OptionsScene>();
        };

    // Read once, while the menu is built. With the flag set, quit moves from the fourth row to the
    // fifth.
    if (Settings::instance()->progress.has(ProgressFlag::MusicTest)) {
        soundTestEntry = addEntry<TextEntry>("MUSICTEST_TITLE", "SOUND TEST");
        soundTestEntry->acceptHandler = [](TextEntry& e) {
            if (e.owner->manager)
                e.owner->manager->pushScene<SoundTestScene>();
        };
    }

    addEntry<TextEntry>("MAINMENU_QUIT", "QUIT GAME")->acceptHandler = [](TextEntry&) {
        Log::instance()->write("Quit selected\n");
        Log::instance()->write("Quit initiated\n");
        if (gameInstance)
            gameInstance->quit = true;
    };
}

void MainMenuScene::load() {
    // Effects still sounding from play stop here. Each voice is stopped and flushed; the audio
    // system's own reap then takes it off its list and settles its end report, so the list and
    // the count of pending reports stay consistent.
    if (!gameInstance || !gameInstance->audio)
        return;
    for (const AudioSystem::ActiveVoice& active : gameInstance->audio->activeVoices) {
        if (!active.voice)
            continue;
        // The stop has to come before the flush: FAudio keeps the buffer being played when a voice
        // is flushed while running.
        FAudioSourceVoice_Stop(active.voice, 0, FAUDIO_COMMIT_NOW);
        FAudioSourceVoice_FlushSourceBuffers(active.voice);
    }
}

void MainMenuScene::update(double dt, bool otherHasFocus, bool covered) {
    // The base class goes first, so the positions set below are the ones that stand. Rows are 14
    // pixels apart: entry 2 sits at y = 150.
    MenuScene::update(dt, otherHasFocus, covered);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i]->position = {170.0f, 122.0f + 14.0f * static_cast<float>(i)};
}

void MainMenuScene::onLanguageChanged() {
    refreshEntries();
}

void MainMenuScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance)
        return;
    SpriteBatch* batch = gameInstance->beginScreenPass(SpriteBatch::DepthDescending);
    if (!batch)
        return;
    const qel::Atlas::Animation* hero = atlas ? atlas->getAnimation(kTitleHeroAnimation) : nullptr;
    // Logged once only, because draw would otherwise repeat the message every frame. A missing
    // atlas ends up here too.
    if (!hero)
        Log::instance()->writeOnce("Error: Could not find animation %s\n", kTitleHeroAnimation);

    drawEntries();

    // Without the animation nothing is drawn beside the selection.
    if (hero && !hero->frames.empty() && atlas->texture) {
        // Only the first frame is used, so the figure stands still. It moves by the same 14 pixels
        // per row as the entries, 32 below the selected one's y: selection 2 puts it at 182.
        const qel::Atlas::Frame& frame = hero->frames.front();
        const qel::gfx::SourceRect rect{frame.x1, frame.y1, frame.x2, frame.y2};
        batch->drawTransformed(
            atlas->texture.get(), {140.0f, 154.0f + 14.0f * static_cast<float>(selected)}, &rect,
            0xFFFFFFFF, 0.0f, {1.0f, 1.0f},
            {static_cast<float>(frame.offsetX), static_cast<float>(frame.offsetY)}, frame.extra);
    }

    gameInstance->drawText("A GAME BY THE QORVA TEAM", {200.0f, 210.0f}, 0xFF797979,
                           HorizontalAlign::Center, VerticalAlign::Baseline);
    gameInstance->drawText("V1.0.0 S", {390.0f, 220.0f}, 0xFF305182, HorizontalAlign::Right,
                           VerticalAlign::Baseline);
    batch->end();
}

// --- PressStartScene --------------------------------------------------------------------------

PressStartScene::PressStartScene() {
    transitionOnTime = 0.0;
    transitionOffTime = 1.0;
}

void PressStartScene::load() {
    if (gameInstance)
        prompt = gameInstance->text("PRESS_START");
}

void PressStartScene::handleInput(double dt) {
    (void)dt;
    // The scene can still receive input while it fades out; the flag keeps a second press from
    // restarting the music or pushing another layout page.
    if (pressed || !Input::instance().chooseController())
        return;
    pressed = true;
    if (gameInstance)
        gameInstance->playMenuMusic();
    Settings& settings = *Settings::instance();
    // Options are loaded before controller_init is read, so the layout page is offered according
    // to the saved value. It also needs player 0 to have a controller, which chooseController
    // above has had its chance to pick.
    settings.loadOptions();
    if (!settings.controller_init && Input::instance().players[0].controller && manager)
        manager->pushScene<GamepadLayoutScene>();
    exiting = true;
}

double PressStartScene::promptAlpha() const {
    if (state != qel::SceneState::TransitionOff)
        return 1.0;
    // The fraction of six times the position switches the prompt on and off: 0.95 gives 5.7,
    // shown; 0.9 gives 5.4, hidden.
    return std::fmod(transitionPosition * 6.0, 1.0) > 0.5 ? 1.0 : 0.0;
}

void PressStartScene::draw(double frameSeconds) {
    (void)frameSeconds;
    // Hidden while another scene has the focus, such as the layout page pushed by the press.
    if (otherHasFocus || !gameInstance)
        return;
    SpriteBatch* batch = gameInstance->beginScreenPass(SpriteBatch::DepthDescending);
    if (!batch)
        return;
    const std::uint32_t a = static_cast<std::uint32_t>(promptAlpha() * 255.0);
    // Alpha goes into all four channels, so a hidden prompt is 0 throughout and a shown one is
    // opaque white.
    const std::uint32_t colour = (a << 24) | (a << 16) | (a << 8) | a;
    gameInstance->drawText(prompt, {200.0f, 168.0f}, colour, HorizontalAlign::Center,
                           VerticalAlign::Baseline);
    batch->end();
}

// --- PreGameSplashScene -----------------------------------------------------------------------

PreGameSplashScene::PreGameSplashScene() {
    transitionOnTime = 0.0;
    transitionOffTime = 0.5;
    // High enough for LogoScene to hide itself while the splash is the top scene.
    coverLevel = 100;
}

void PreGameSplashScene::load() {
    if (gameInstance)
        splash = gameInstance->content.get<qel::gfx::Texture2D>("images/splash.png");
}

void PreGameSplashScene::update(double dt, bool otherHasFocus, bool covered) {
    (void)otherHasFocus;
    (void)covered;
    // The splash always shows, whatever is above it.
    qel::Scene::update(dt, false, false);
    // The member is emptied before the call, so the work cannot run a second time, even if it
    // comes back to this scene.
    if (drawn && whenShown)
        std::exchange(whenShown, nullptr)();
    // Counts from the first step, drawn or not, so the splash also ends where no screen pass can
    // be had.
    elapsed += dt;
    if (elapsed > 4.0)
        exiting = true;
}

void PreGameSplashScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance)
        return;
    SpriteBatch* batch = gameInstance->beginScreenPass(SpriteBatch::None);
    if (!batch)
        return;
    // Set once a pass is open, even if the picture is missing, so that whenShown does not depend
    // on the image.
    drawn = true;
    if (splash)
        batch->draw(
            splash.get(),
            {0.0f, 0.0f, static_cast<float>(splash->width), static_cast<float>(splash->height)},
            nullptr, 0xFFFFFFFF);
    batch->end();
}
