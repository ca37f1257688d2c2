/*
 * Plays a closing tableau in which a dog pulls the hero across a small map, and shows it until the
 * player holds a confirm button. The actor is a four-state machine: it waits, alternates between
 * pulling and pausing, and ends in a wagging state that it does not leave. The scene loads
 * shaders, pictures and map, then creates the actor, and must give it its scene before init() so
 * that the sprites can be made. Each frame draws the world first, then either a wipe or the hold
 * prompt over it.
 */
#include "frontend/ending_scene.h"

#include "frontend/end_scene_support.h"
#include "game/qorva.h"
#include "game/qorva_logic.h"
#include "game/settings.h"
#include "world/component.h"

#include <algorithm>
#include <memory>

using qel::gfx::SpriteBatch;

namespace {

// This scene's dark colour, one step darker in red than the other closing scenes.
constexpr std::uint32_t kDark = 0xFF181414;

} // namespace

// --- EndingEntity -------------------------------------------------------------------------------

EndingEntity::EndingEntity() : Actor(kStartX, kStartY) {
    // The state callbacks capture this, and state() returns pointers into this object's own array,
    // so the entity must stay at one address once built. load() keeps it on the heap and moves
    // only the owning pointer.
    State& wait = states[Wait];
    wait.update = [this](double) { return stateTime > kWaitTime ? state(Drag) : state(Wait); };

    State& drag = states[Drag];
    drag.onEnter = [this] {
        if (dogSprite)
            dogSprite->play("Dog/Left/DragLoop", 0.0);
        // Each pull starts from rest, which gives the jerky movement. The speed of the previous
        // pull would otherwise carry over the pause.
        dragSpeed = 0.0f;
        if (gameInstance)
            gameInstance->playSound("drag", 0, 1.0f);
    };
    drag.update = [this](double dt) {
        const float step = static_cast<float>(dt);
        // A one-second pull reaches about 18 pixels per second and covers about 9 pixels, so the
        // limit of 30 matters only if pulls are made longer. The 144 pixels from start to stop
        // take about 16 pulls.
        dragSpeed = std::clamp(dragSpeed + kPullAcceleration * step, 0.0f, kMaxPullSpeed);
        x += step * dragSpeed;
        // The stop position is tested before the time, so a pull that ends exactly there goes to
        // Wag and not into another pause.
        if (x >= kStopX)
            return state(Wag);
        return stateTime > kPullTime ? state(Pause) : state(Drag);
    };

    State& pause = states[Pause];
    pause.onEnter = [this] {
        if (dogSprite)
            dogSprite->play("Dog/Left/Standing", 0.0);
    };
    pause.update = [this](double) { return stateTime > kPauseTime ? state(Drag) : state(Pause); };

    State& wag = states[Wag];
    wag.onEnter = [this] {
        if (dogSprite)
            dogSprite->play("Dog/Left/Wag", 0.0);
    };
    wag.update = [this](double) { return state(Wag); };
}

EndingEntity::~EndingEntity() = default;

std::string EndingEntity::heroAnimation(int skin) {
    // Skins other than 0 and 2, unknown numbers included, get the Classic art.
    switch (skin) {
    case 0:
        return "Zarnok/Modern/Bat/Right/CollapseHold";
    case 2:
        return "Zarnok/Western/Bat/Right/CollapseHold";
    default:
        return "Zarnok/Classic/Bat/Right/CollapseHold";
    }
}

void EndingEntity::init() {
    if (scene) {
        qel::ContentHandle<qel::Atlas> atlas;
        if (gameInstance)
            atlas = gameInstance->content.get<qel::Atlas>("sprites/sprites.atlas");
        // The entity is passed to the scene with each sprite, and the returned pointers are kept
        // as plain pointers for the state callbacks, which check dogSprite because it stays null
        // without a scene.
        dogSprite = scene->addSprite(this, atlas, this, "Dog/Left/DragLoop", 40);
        // Depth 41 sorts the hero behind the dog; he lies 28 pixels left of it.
        heroSprite =
            scene->addSprite(this, atlas, this, heroAnimation(Settings::instance()->skin), 41);
        heroSprite->x = -28.0f;
    }
    // Wait is entered last, when the sprites exist.
    changeState(state(Wait));
}

// --- PostCreditsScene ---------------------------------------------------------------------------

PostCreditsScene::PostCreditsScene() = default;

PostCreditsScene::~PostCreditsScene() = default;

void PostCreditsScene::load() {
    transitionOnTime = 2.0;
    transitionOffTime = 2.0;
    if (gameInstance) {
        qel::ContentManager& content = gameInstance->content;
        basicShader =
            content.get<qel::gfx::Shader>("shaders/basic.glsl", endscene::bindBatchAttributes);
        ditherShader =
            content.get<qel::gfx::Shader>("shaders/dither.glsl", endscene::bindBatchAttributes);
        wipeOnImage =
            content.get<qel::gfx::Texture2D>("images/wipe-on.png", endscene::linearFilter);
        wipeOffImage =
            content.get<qel::gfx::Texture2D>("images/wipe-off.png", endscene::linearFilter);
        buttonsImage =
            content.get<qel::gfx::Texture2D>("images/buttons.png", endscene::nearestFilter);
    }
    camera.target = {200.0f, 112.0f, 0.0f};
    // Position and target start equal, so the camera has no distance to travel when the scene
    // opens.
    camera.position = camera.target;
    if (gameInstance)
        map = gameInstance->content.get<Tilemap>("maps/ending.lua");

    auto entity = std::make_unique<EndingEntity>();
    entity->scene = this;
    entity->init();
    // The plain pointer is taken before the move, because the local owner is empty afterwards.
    ending = entity.get();
    add(std::move(entity));
}

void PostCreditsScene::handleInput(double dt) {
    // There is no music to stop; the wipe-off takes two seconds.
    if (endscene::stepHoldTimer(holdTimer, dt, endscene::confirmHeld()))
        exiting = true;
}

void PostCreditsScene::update(double dt, bool otherHasFocus, bool covered) {
    EntityScene::update(dt, otherHasFocus, covered);
    if (Tilemap* loaded = map.get())
        loaded->update(dt);
    camera.update(dt);
}

void PostCreditsScene::applyWorldShader() {
    applyCameraShader(basicShader.get(), camera);
}

void PostCreditsScene::draw(double frameTime) {
    if (!gameInstance || !gameInstance->spriteBatch)
        return;
    SpriteBatch& batch = *gameInstance->spriteBatch;

    // 24, 20, 20 are the bytes 18, 14, 14 of kDark, so the background and the wipe share one
    // colour.
    endscene::clearTo(24, 20, 20);
    // Higher depths are drawn first in this batch, which is why the hero at 41 ends up under the
    // dog at 40.
    batch.begin(SpriteBatch::DepthDescending, [this] { applyWorldShader(); });
    if (Tilemap* loaded = map.get())
        loaded->draw(batch, camera.position);
    EntityScene::draw(frameTime);
    batch.end();

    // The prompt is left out during both wipes, even if the timer is still above 0.
    if (state == qel::SceneState::TransitionOn) {
        endscene::drawWipe(batch, ditherShader.get(), wipeOnImage.get(), kDark, transitionPosition);
    } else if (state == qel::SceneState::TransitionOff) {
        endscene::drawWipe(batch, ditherShader.get(), wipeOffImage.get(), kDark,
                           transitionPosition);
    } else if (holdTimer > 0.0) {
        batch.begin(SpriteBatch::None);
        batch.setTransform(screenProjection());
        endscene::drawHoldPrompt(batch, buttonsImage.get(), holdTimer, kDark);
        batch.end();
    }
}
