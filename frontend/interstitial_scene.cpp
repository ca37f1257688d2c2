/*
 * Fills the time between two stages with a hero figure that moves right without end while the
 * camera follows it. The constructor picks map, layer and figure from the next stage index, load()
 * places the camera and creates the music, and enter() and leave() start and stop it. A fresh
 * confirm press in handleInput() replaces the scene with the next stage. Drawing puts the world
 * down first, then a wipe during a transition or the continue text once the prompt timer has run
 * out.
 */
#include "frontend/interstitial_scene.h"

#include "engine/audio.h"
#include "engine/input.h"
#include "frontend/end_scene_support.h"
#include "frontend/loading_scene.h"
#include "frontend/stage_tables.h"
#include "game/qorva.h"
#include "game/qorva_logic.h"
#include "hero/hero_figures.h"
#include "play/gameplay_scene.h"

#include <cmath>
#include <string>

using qel::gfx::SpriteBatch;

InterstitialScene::InterstitialScene(std::int32_t nextStageIndex, std::int32_t skin)
    : nextStageIndex(nextStageIndex), skin(skin) {
    transitionOnTime = 0.5;
    transitionOffTime = 0.5;
    // Without a game there is no content, map or figure, which is why the later methods test each
    // of them before use.
    if (!gameInstance)
        return;
    qel::ContentManager& content = gameInstance->content;
    basicShader =
        content.get<qel::gfx::Shader>("shaders/basic.glsl", endscene::bindBatchAttributes);
    ditherShader =
        content.get<qel::gfx::Shader>("shaders/dither.glsl", endscene::bindBatchAttributes);
    wipeOnImage = content.get<qel::gfx::Texture2D>("images/wipe-on.png", endscene::linearFilter);
    wipeOffImage = content.get<qel::gfx::Texture2D>("images/wipe-off.png", endscene::linearFilter);
    buttonsImage = content.get<qel::gfx::Texture2D>("images/buttons.png", endscene::nearestFilter);
    // The map is loaded before the figure is chosen, because the branch for ordinary stages looks
    // up a layer in it. Index 3, if it is not the final stage, shows the layer named "3".
    map = content.get<Tilemap>(loadingMapPath());

    if (nextStageIndex == kFinalStage) {
        // Walking into the last stage: made, given this scene, initialised and kept directly.
        auto walker = std::make_unique<PlayerWalkDummy>(320.0f, 176.0f, Facing::Right, skin);
        walker->scene = this;
        walker->init();
        // The pointer is kept before add() takes ownership, since walker is empty after the move.
        heroFigure = walker.get();
        add(std::move(walker));
    } else {
        // The loading map holds one hidden layer per destination, named by its stage index.
        if (Tilemap* loaded = map.get())
            if (Tilemap::Layer* layer = loaded->findLayer(std::to_string(nextStageIndex)))
                layer->visible = true;
        heroFigure = spawn<PlayerDummy>(320.0f, 176.0f, Facing::Right, skin);
    }
}

InterstitialScene::~InterstitialScene() = default;

std::string_view InterstitialScene::nextStageMap() const {
    // A negative index becomes 0 before the cast. Without that, -1 would turn into 4294967295 as
    // an unsigned number.
    return stagetable::mapName(nextStageIndex < 0 ? 0u
                                                  : static_cast<std::uint32_t>(nextStageIndex));
}

const char* InterstitialScene::loadingMapPath() const {
    // musicPath() makes the same test, so the final stage changes its map and music together.
    return nextStageIndex == kFinalStage ? "maps/loading2.lua" : "maps/loading.lua";
}

const char* InterstitialScene::musicPath() const {
    return nextStageIndex == kFinalStage ? "music/loading_2.wav" : "music/loading.wav";
}

void InterstitialScene::load() {
    camera.target = {200.0f, 112.0f, 0.0f};
    camera.position = camera.target;
    // The instance is only created here and enter() starts it. Without audio it stays null, which
    // enter() and stopMusic() accept.
    if (gameInstance && gameInstance->audio)
        music = gameInstance->audio->getSound(musicPath())->createInstance(AudioBus::Music);
}

void InterstitialScene::enter() {
    if (music)
        music->play(true);
}

void InterstitialScene::leave() {
    endscene::stopMusic(music.get());
}

void InterstitialScene::update(double dt, bool otherHasFocus, bool covered) {
    // While the game lacks focus the whole step is skipped, so entities, prompt timer, figure and
    // camera all stand still together.
    if (gameInstance && !gameInstance->hasFocus)
        return;
    EntityScene::update(dt, otherHasFocus, covered);

    promptTimer -= dt;
    // Stops the countdown at 0, which draw() reads as the sign to show the prompt.
    if (!(promptTimer > 0.0))
        promptTimer = 0.0;

    if (heroFigure) {
        const float speed = nextStageIndex == kFinalStage ? kWalkSpeed : kRideSpeed;
        heroFigure->x += static_cast<float>(dt) * speed;
        // The figure stays mid-screen while the map scrolls past; y stays on the view centre.
        camera.target.x = std::round(heroFigure->x);
        // Setting the position as well as the target leaves no horizontal distance to catch up, so
        // the camera does not lag behind the figure.
        camera.position.x = camera.target.x;
    }
    camera.mode = Camera::Travel;
    camera.update(dt);
}

void InterstitialScene::handleInput(double dt) {
    (void)dt;
    const Input& input = Input::instance();
    // There is no wait for the prompt: a press counts as soon as the scene is active.
    if (!input.justPressed(0, InputAction::MenuAccept) &&
        !input.justPressed(0, InputAction::MenuStart) &&
        !input.justPressed(0, InputAction::MenuCancel))
        return;
    qel::SceneManager* stack = manager;
    if (!stack)
        return;
    switchToScene(*stack, makeStageScene(nextStageMap()));
}

void InterstitialScene::applyWorldShader() {
    applyCameraShader(basicShader.get(), camera);
}

void InterstitialScene::draw(double frameTime) {
    if (!gameInstance || !gameInstance->spriteBatch)
        return;
    SpriteBatch& batch = *gameInstance->spriteBatch;

    endscene::clearTo(25, 20, 20);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colours are expected to be multiplied by their alpha already, so the source is added in
    // full: half-transparent white is stored as 0.5 in all four channels and gives mid grey over
    // black.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    batch.begin(SpriteBatch::DepthDescending, [this] { applyWorldShader(); });
    if (Tilemap* loaded = map.get())
        loaded->draw(batch, camera.position);
    EntityScene::draw(frameTime);
    batch.end();

    // The transition states are tested first, so the prompt waits for the wipe to finish even if
    // its timer has already reached 0.
    if (state == qel::SceneState::TransitionOn) {
        endscene::drawWipe(batch, ditherShader.get(), wipeOnImage.get(), endscene::kShadow,
                           transitionPosition);
    } else if (state == qel::SceneState::TransitionOff) {
        endscene::drawWipe(batch, ditherShader.get(), wipeOffImage.get(), endscene::kShadow,
                           transitionPosition);
    } else if (promptTimer <= 0.0) {
        batch.begin(SpriteBatch::None);
        // This batch has no shader callback, so the screen projection is set by hand. The text
        // then stays fixed on screen while the camera moves.
        batch.setTransform(screenProjection());
        endscene::drawContinueText(batch, buttonsImage.get(), {310.0f, 204.0f}, endscene::kShadow);
        batch.end();
    }
}
