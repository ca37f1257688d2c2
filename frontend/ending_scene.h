// The ending after the credits: on a small map a dog drags the collapsed hero into view in short
// pulls, then stands and wags its tail for good. The scene comes and goes with a two-second
// dither wipe and is left by holding a confirm button for a second.
#pragma once

#include "engine/content.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/texture.h"
#include "map/tilemap.h"
#include "world/camera.h"
#include "world/entity.h"
#include "world/entity_scene.h"

#include <array>
#include <cstdint>
#include <string>

class Sprite;

// The dog and the hero it drags: one actor with two sprites that waits, then moves right in
// one-second pulls with half-second pauses until it reaches x 96, where the dog wags.
class EndingEntity : public Actor {
public:
    enum StateIndex : std::size_t { Wait = 0, Drag = 1, Pause = 2, Wag = 3 };

    static constexpr float kStartX = -48.0f;
    static constexpr float kStartY = 176.0f;
    static constexpr float kStopX = 96.0f;
    static constexpr double kWaitTime = 10.0;
    static constexpr double kPullTime = 1.0;
    static constexpr double kPauseTime = 0.5;
    static constexpr float kPullAcceleration = 18.0f; // pixels per second, per second
    static constexpr float kMaxPullSpeed = 30.0f;

    EndingEntity();
    ~EndingEntity() override;
    // Makes the dog and hero sprites and waits.
    void init() override;

    // The collapsed hero's animation for a skin (the Western skin lies in its own art).
    static std::string heroAnimation(int skin);

    State* state(StateIndex index) { return &states[index]; }

    std::array<State, 4> states;
    Sprite* heroSprite = nullptr;
    Sprite* dogSprite = nullptr;
    float dragSpeed = 0.0f;
};

class PostCreditsScene : public EntityScene {
public:
    PostCreditsScene();
    ~PostCreditsScene() override;

    // Hold to continue; the scene then wipes off over two seconds.
    void handleInput(double dt) override;
    void update(double dt, bool otherHasFocus, bool covered) override;
    void draw(double frameTime) override;
    // Content, camera and the dog with the hero.
    void load() override;

    qel::ContentHandle<qel::gfx::Texture2D> buttonsImage;
    qel::ContentHandle<qel::gfx::Texture2D> wipeOnImage;
    qel::ContentHandle<qel::gfx::Texture2D> wipeOffImage;
    qel::ContentHandle<qel::gfx::Shader> basicShader;
    qel::ContentHandle<qel::gfx::Shader> ditherShader;
    qel::ContentHandle<Tilemap> map;
    Camera camera;
    double holdTimer = 0.0;
    // Owned by the entity list.
    EndingEntity* ending = nullptr;

private:
    void applyWorldShader();
};
