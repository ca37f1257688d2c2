/*
 * Runs the pause menu and the controller reconnect page, which both change the sound on entering
 * and restore it on leaving. The pause menu splits that work: enter pauses the stage music and
 * closes the gate, leave reopens the gate and ends the pause music, but only onCancel resumes the
 * stage music. Its update places the entries and notes whether a page lies above, and draw uses
 * that to choose between a bare background and the dissolving picture with the menu on top.
 */
#include "frontend/pause_scenes.h"

#include "engine/audio.h"
#include "engine/input.h"
#include "frontend/game_mode_pages.h"
#include "frontend/options_hub.h"
#include "game/qorva.h"
#include "game/qorva_logic.h"
#include "game/run_rules.h"
#include "play/gameplay_scene.h"

#include <GL/glew.h>

using qel::gfx::HorizontalAlign;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

namespace {

constexpr float kPauseMusicVolume = 0.8f;

} // namespace

// --- PauseScene -------------------------------------------------------------------------------

PauseScene::PauseScene(GameplayScene* scene) : gameScene(scene) {
    transitionOnTime = 0.3;
    transitionOffTime = 0.3;
    cancelAllowed = true;
    if (gameInstance) {
        title = gameInstance->text("PAUSE_TITLE");
        // The callback binds the shader's attributes to the layout of SpriteBatch, which draws the
        // pause picture with it.
        ditherShader = gameInstance->content.get<qel::gfx::Shader>(
            "shaders/dither.glsl",
            [](qel::gfx::Shader& shader) { SpriteBatch::bindAttributes(shader); });
        pauseImage = gameInstance->content.get<qel::gfx::Texture2D>("images/pause.png");
    }

    addEntry<TextEntry>("PAUSE_RESUME", "RETURN TO GAME")->acceptHandler = [](TextEntry& e) {
        // Closing alone would leave the stage silent, since leave() does not resume its music;
        // onCancel has to be called here as well.
        e.owner->onCancel();
        e.owner->exiting = true;
    };
    addEntry<TextEntry>("PAUSE_OPTIONS", "MODIFY GAME OPTIONS")->acceptHandler = [](TextEntry& e) {
        if (e.owner->manager)
            e.owner->manager->pushScene<OptionsScene>();
    };
    // The rules are read once, when the menu is built. The number of lines therefore varies, and
    // update() centres whatever is there.
    if (currentRunRules().assistOptions) {
        addEntry<TextEntry>("PAUSE_ASSIST", "MODIFY ASSIST OPTIONS")->acceptHandler =
            [](TextEntry& e) {
                if (e.owner->manager)
                    e.owner->manager->pushScene<AssistOptionsScene>(true);
            };
    }
    // This way out does not call onCancel, so the menu leaves the stage music paused on the way to
    // the title.
    addEntry<TextEntry>("PAUSE_TITLE_SCREEN", "EXIT TO TITLE SCREEN")->acceptHandler =
        [](TextEntry&) {
            if (gameInstance)
                gameInstance->returnToTitle();
        };
}

PauseScene::~PauseScene() = default;

void PauseScene::enter() {
    MenuScene::enter();
    if (gameScene && gameScene->music)
        gameScene->music->pause();
    if (!gameInstance || !gameInstance->audio)
        return;
    AudioSystem& audio = *gameInstance->audio;
    audio.setGateVolume(0.0f);
    // A second enter without a leave in between keeps the instance that is already playing instead
    // of starting another over it.
    if (!pauseMusic) {
        // The instance is created on the music bus, so the gate closed above for the effects does
        // not silence it.
        pauseMusic = audio.getSound("music/pause.wav")->createInstance(AudioBus::Music);
        pauseMusic->setVolume(kPauseMusicVolume);
        pauseMusic->play(true);
    }
}

void PauseScene::onCancel() {
    if (gameScene && gameScene->music)
        gameScene->music->resume();
}

// Undoes the gate and the pause music only. Dropping the instance lets the next enter create a new
// one and start the track again.
void PauseScene::leave() {
    if (gameInstance && gameInstance->audio)
        gameInstance->audio->setGateVolume(1.0f);
    if (pauseMusic) {
        pauseMusic->stop();
        pauseMusic.reset();
    }
}

void PauseScene::onLanguageChanged() {
    // The title is fetched in the constructor and is no menu entry, so refreshEntries would leave
    // it in the old language.
    if (gameInstance)
        title = gameInstance->text("PAUSE_TITLE");
    refreshEntries();
}

void PauseScene::update(double dt, bool otherHasFocus, bool covered) {
    (void)covered;
    const float n = static_cast<float>(entries.size());
    // Rows are 14 apart and the block is centred on y = 112. Four entries start at 112 - 28 = 84
    // and stand at 84, 98, 112 and 126; three start at 91.
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i]->position = {140.0f, 112.0f + 14.0f * static_cast<float>(i) - 7.0f * n};
    // Pages pushed over the pause menu leave it as it is.
    MenuScene::update(dt, otherHasFocus, false);
    // The pointer is held for the length of the test, so the top scene cannot vanish meanwhile.
    // The reconnect page has no cover level and so leaves pageAbove false.
    const std::shared_ptr<qel::Scene> top = manager ? manager->top() : nullptr;
    pageAbove = top && top.get() != this && top->coverLevel >= 1;
}

// Rises fast and then slows: t = 0 gives 0, t = 0.5 gives 1 - 0.25 = 0.75, and t = 1 gives 1.
float PauseScene::ditherThreshold(double t) {
    const double u = 1.0 - t;
    return static_cast<float>(1.0 - u * u);
}

void PauseScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance || !gameInstance->spriteBatch)
        return;
    SpriteBatch& batch = *gameInstance->spriteBatch;
    // A page opened from the menu covers the stage, the picture and the title, as the pages
    // opened from the title cover the logo: its lines are laid out for the bare background (the
    // picture's frame, bars and panel are cut for the menu's own few lines), and the binding
    // pages draw their own title where the menu's stands.
    if (pageAbove) {
        // The clear calls OpenGL directly, so it needs a context; without one the early return
        // still keeps the picture and title hidden.
        if (gameInstance->glContext) {
            glClearColor(25.0f / 255.0f, 20.0f / 255.0f, 20.0f / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        return;
    }
    const float threshold = ditherThreshold(transitionPosition);
    // The threshold is worked out before the pass and captured by value, so the callback uses this
    // frame's step of the dissolve.
    batch.begin(SpriteBatch::None, [this, threshold] {
        qel::gfx::Shader* shader = ditherShader.get();
        if (!shader)
            return;
        shader->apply();
        const glm::mat4 projection = screenProjection();
        shader->setUniformMatrix("Projection", &projection[0][0]);
        shader->setUniform("Tex", 0);
        shader->setUniform("Threshold", threshold);
        shader->setUniform("Fade", 0.5f);
    });
    if (pauseImage)
        batch.draw(pauseImage.get(),
                   {0.0f, 0.0f, static_cast<float>(pauseImage->width),
                    static_cast<float>(pauseImage->height)},
                   nullptr, 0xFFB21030);
    batch.end();

    // Entries and title appear only once the scene is fully active; while it fades in or out, just
    // the picture is drawn.
    if (passive || state != qel::SceneState::Active)
        return;
    // The entries and title need a pass of their own, as the one above was set up for the dither
    // shader and has ended.
    if (!gameInstance->beginScreenPass(SpriteBatch::None))
        return;
    // The entries vanish under the reconnect page, which has no cover level.
    if (!otherHasFocus)
        drawEntries();
    gameInstance->drawText(title, {200.0f, 30.0f}, 0xFFFFFFFF, HorizontalAlign::Center,
                           VerticalAlign::Baseline);
    batch.end();
}

// --- ControllerReconnectScene -----------------------------------------------------------------

ControllerReconnectScene::ControllerReconnectScene() {
    if (gameInstance) {
        title = gameInstance->text("CONTROLLER_RECONNECT_TITLE");
        prompt = gameInstance->text("CONTROLLER_RECONNECT_PROMPT");
    }
}

// Stopping the engine here must be matched by leave(), which is the place that starts it again
// however the page was closed.
void ControllerReconnectScene::enter() {
    MenuScene::enter();
    if (gameInstance && gameInstance->audio)
        gameInstance->audio->setEngineRunning(false);
}

void ControllerReconnectScene::leave() {
    if (gameInstance && gameInstance->audio)
        gameInstance->audio->setEngineRunning(true);
}

void ControllerReconnectScene::update(double dt, bool otherHasFocus, bool covered) {
    // The poll makes a pad the player's when any of its buttons goes down (the d-pad, a shoulder,
    // Back): the wait is over then too, or unplugging that pad would put a second page over this.
    const PlayerInput& player = Input::instance().players[currentPlayer];
    // Both conditions are needed: a pad may be assigned to the player and yet be unplugged, which
    // is the very case this page waits out.
    if (player.assigned && player.connected)
        exiting = true;
    MenuScene::update(dt, otherHasFocus, covered);
}

void ControllerReconnectScene::handleInput(double dt) {
    (void)dt;
    if (Input::instance().chooseController())
        exiting = true;
}

void ControllerReconnectScene::draw(double frameSeconds) {
    (void)frameSeconds;
    if (!gameInstance)
        return;
    if (gameInstance->glContext) {
        glClearColor(178.0f / 255.0f, 16.0f / 255.0f, 48.0f / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    SpriteBatch* batch = gameInstance->beginScreenPass(SpriteBatch::None);
    if (!batch)
        return;
    gameInstance->drawText(title, {200.0f, 46.0f}, 0xFFFFFFFF, HorizontalAlign::Center,
                           VerticalAlign::Baseline);
    gameInstance->drawText(prompt, {200.0f, 112.0f}, 0xFFFFFFFF, HorizontalAlign::Center,
                           VerticalAlign::Baseline);
    batch->end();
}
