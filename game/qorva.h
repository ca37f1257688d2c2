// The game's one application object. It owns the scene stack, the content cache, the audio
// system, the sprite batch, the 400x224 render target, the font, the text table and the current
// run; everything else reaches them through gameInstance.
#pragma once

#include "engine/audio.h"
#include "engine/content.h"
#include "engine/game.h"
#include "engine/gfx/font.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/gfx/texture.h"
#include "engine/scene.h"
#include "engine/sound.h"
#include "game/l10n.h"
#include "game/run_state.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QORVA : public qel::Game {
public:
    // Publishes the object in gameInstance. Nothing is loaded before init.
    QORVA(int width, int height, bool vsync);
    // Gives back content, voices and GL objects; must run while the GL context and SDL exist
    // (qel::Game's destructor tears those down afterwards).
    ~QORVA() override;

    void loadContent() override;
    void update(double dt) override;
    void draw(double frameSeconds) override;
    void onFocusLost() override;
    void onFocusGained() override;
    void onResize(int width, int height) override;

    // Plays a sound effect once by short name ("zap" -> "audio/zap.wav") on an AudioBus, pitch in
    // octaves; every effect the game plays goes through here.
    void playSound(const std::string& name, int bus, float volume, float pitch = 0.0f);
    // Once on the Effects bus at full volume, pitch in octaves.
    void playSoundPitched(const std::string& name, float pitch);
    // The short impact sound with a random pitch in [-0.5, 0.5] octave, on the Effects bus.
    void playHitSound();
    // Loads a sound now and limits it to one playing copy.
    void preloadSound(const std::string& name);
    // Starts (or restarts) the looping menu music at full volume.
    void playMenuMusic();
    // Every scene leaves; the title comes back through a loading scene.
    void returnToTitle();
    // A fresh, all-zero run.
    void resetRunState();

    // The key's text in the current language. Without a table, or for a key the table lacks,
    // "!!MISSING KEY!!" (logged once per key).
    std::string_view text(std::string_view key);
    // The game font, or null (logged once) when it did not load: callers then draw no text.
    const qel::Font* textFont();
    // Starts a screen pass on the sprite batch: the given sort mode, no effect, the screen
    // projection as transform. Null when there is no batch (nothing may be drawn then).
    qel::gfx::SpriteBatch*
    beginScreenPass(qel::gfx::SpriteBatch::SortMode sortMode = qel::gfx::SpriteBatch::None);
    // Text through the batch of a screen pass; nothing without a font.
    void drawText(std::string_view text, glm::vec2 position, std::uint32_t color,
                  qel::gfx::HorizontalAlign hAlign = qel::gfx::HorizontalAlign::Left,
                  qel::gfx::VerticalAlign vAlign = qel::gfx::VerticalAlign::Top);
    void drawColoredText(std::string_view text, glm::vec2 position, std::uint32_t color,
                         std::uint32_t shadowColor,
                         qel::gfx::HorizontalAlign hAlign = qel::gfx::HorizontalAlign::Left,
                         qel::gfx::VerticalAlign vAlign = qel::gfx::VerticalAlign::Top);

    std::unique_ptr<RunState> runState;
    qel::ContentManager content;
    qel::SceneManager sceneManager;
    std::unique_ptr<AudioSystem> audio;
    qel::ContentHandle<qel::Font> font;
    qel::ContentHandle<L10N> l10n;
    std::unique_ptr<SoundInstance> menuMusic;
    std::unique_ptr<qel::gfx::SpriteBatch> spriteBatch;
    std::unique_ptr<qel::gfx::RenderTarget2D> renderTarget;
    std::vector<qel::ContentHandle<qel::gfx::Texture2D>> backgrounds;

    // Start-up work the splash does not need: the check of the shaders, the sprite atlas and its
    // sheet (a damaged one stops the game with a message naming it), the title's scenes (they
    // decode the sprite sheet), the menu backgrounds and the preloaded sounds. Runs once the
    // splash is on screen.
    void loadBehindSplash();

private:
    void setFocusAudio(bool focused);
    // Whether a pause menu is on the scene stack (it keeps the effects gate closed).
    bool pauseMenuOnStack() const;

    std::set<std::string, std::less<>> reportedMissingKeys_;
    bool reportedNoTable_ = false;
    bool reportedNoFont_ = false;
};

// The one game object; set by its constructor.
extern QORVA* gameInstance;
