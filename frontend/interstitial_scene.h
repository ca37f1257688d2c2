// The scene between two stages: the hero figure rides (or, before the last stage, walks) through
// a small scrolling map to loading music; after three seconds a "continue" prompt shows, and a
// confirm press starts the next stage. It comes on and goes off with a dither wipe.
#pragma once

#include "engine/content.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/texture.h"
#include "engine/sound.h"
#include "map/tilemap.h"
#include "world/camera.h"
#include "world/entity_scene.h"

#include <cstdint>
#include <memory>
#include <string_view>

class Actor;

class InterstitialScene : public EntityScene {
public:
    static constexpr std::int32_t kFinalStage = 6;
    static constexpr float kRideSpeed = 200.0f; // pixels per second
    static constexpr float kWalkSpeed = 90.0f;
    static constexpr double kPromptDelay = 3.0;

    // Loads the shaders, wipes, button glyphs and the loading map, and places the hero figure.
    InterstitialScene(std::int32_t nextStageIndex, std::int32_t skin);
    ~InterstitialScene() override;

    // A confirm, start or cancel press starts the next stage.
    void handleInput(double dt) override;
    // Nothing while the window is unfocused; otherwise the figure moves and the camera follows.
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameTime) override;
    // Makes the loading music and centres the camera.
    void load() override;
    // Plays the music looped.
    void enter() override;
    // Stops the music.
    void leave() override;

    // The map of the stage the scene leads to; indexes out of 0..6 are taken as the nearest one.
    std::string_view nextStageMap() const;
    // The loading map this scene shows ("maps/loading.lua", or "maps/loading2.lua" before the
    // last stage) and its music.
    const char* loadingMapPath() const;
    const char* musicPath() const;

    qel::ContentHandle<qel::gfx::Shader> basicShader;
    qel::ContentHandle<qel::gfx::Shader> ditherShader;
    qel::ContentHandle<Tilemap> map;
    qel::ContentHandle<qel::gfx::Texture2D> wipeOnImage;
    qel::ContentHandle<qel::gfx::Texture2D> wipeOffImage;
    qel::ContentHandle<qel::gfx::Texture2D> buttonsImage;
    Camera camera;
    std::int32_t nextStageIndex;
    // The prompt shows once this reaches 0.
    double promptTimer = kPromptDelay;
    std::int32_t skin;
    // The PlayerDummy or PlayerWalkDummy; owned by the entity list.
    Actor* heroFigure = nullptr;
    std::unique_ptr<SoundInstance> music;

private:
    void applyWorldShader();
};
