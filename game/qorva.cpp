#include "game/qorva.h"

#include "engine/asset_path.h"
#include "engine/gfx/atlas.h"
#include "engine/gfx/shader.h"
#include "engine/input.h"
#include "engine/log.h"
#include "game/qorva_logic.h"
#include "game/screens.h"
#include "game/settings.h"

#include <GL/glew.h>
#include <physfs.h>

#include <cstring>
#include <utility>

QORVA* gameInstance = nullptr;

namespace {

// Nothing can be shown without these. Empty when all are there, else what the player is told.
std::string missingEssentialContent() {
    static const char* const kEssential[] = {
        "font/jackey.fnt",       "font/jackey_0.png",   "shaders/basic.glsl", "shaders/dither.glsl",
        "sprites/sprites.atlas", "sprites/sprites.png", "L10N - QORVA.csv"};
    std::string missing;
    for (const char* path : kEssential) {
        PHYSFS_Stat stat;
        if (PHYSFS_stat(path, &stat) == 0 || stat.filesize <= 0)
            missing += std::string("\n    ") + path;
    }
    if (missing.empty())
        return {};
    return "The game's content is missing or incomplete. It is read from the folder \"content\" "
           "and its archives; these files were not found:" +
           missing;
}

// Essential content that is there but cannot be used: a shader that does not build, an atlas or
// its sheet that does not load. Empty when all of it is sound, else what the player is told. The
// atlas is handed back so that the title menu shares it rather than loads it again.
std::string damagedEssentialContent(qel::ContentManager& content,
                                    qel::ContentHandle<qel::Atlas>& atlas) {
    std::string damaged;
    for (const char* path : {"shaders/basic.glsl", "shaders/dither.glsl"}) {
        // Built apart from the cache: the scenes bind their own attributes on their first load.
        std::unique_ptr<qel::gfx::Shader> shader;
        if (PHYSFS_File* file = PHYSFS_openRead(path)) {
            shader = qel::loadAsset<qel::gfx::Shader>(content, path, file);
            PHYSFS_close(file);
        }
        if (!shader || !shader->link())
            damaged += std::string("\n    ") + path + ": the shader cannot be built";
    }

    constexpr const char* kAtlas = "sprites/sprites.atlas";
    atlas = content.get<qel::Atlas>(kAtlas);
    if (!atlas || atlas->damaged || atlas->textureName.empty() ||
        (atlas->animations.empty() && atlas->folders.empty()))
        damaged += std::string("\n    ") + kAtlas + ": the sprite atlas does not load";
    else if (!atlas->texture)
        damaged += "\n    sprites/" + atlas->textureName + ": the sprite sheet of " + kAtlas +
                   " does not load";

    if (damaged.empty())
        return {};
    return "The game's content is damaged; these files could not be used:" + damaged;
}

void nearestFilter(qel::gfx::Texture2D& texture) {
    texture.setFilter(GL_NEAREST, GL_NEAREST);
}

// Sounds kept to one playing copy, loaded up front.
constexpr const char* kPreloadedSounds[] = {
    "zap",          "explosion-small", "explosion-medium", "explosion-large",
    "splash01",     "bubble-pop",      "bubble-small",     "land2",
    "swoosh1",      "swoosh2",         "lock-blip",        "shield1",
    "enemy-hurt01", "drone",           "swoosh4",          "boss-shot",
    "ignite",
};

constexpr const char* kBackgrounds[] = {"maps/city-bg.png", "maps/sky-bg.png", "maps/starfield.png",
                                        "maps/underpass-bg.png"};

} // namespace

QORVA::QORVA(int width, int height, bool vsync)
    : qel::Game("Vashtor", width, height, vsync), sceneManager(this) {
    gameInstance = this;
}

QORVA::~QORVA() {
    // Everything here may touch GL or FAudio, so it all goes before the base class deletes the
    // context and quits SDL. Handles go back before any entry is deleted.
    l10n.release();
    font.release();
    sceneManager.clear();
    menuMusic.reset();
    if (audio)
        audio->shutdown();
    backgrounds.clear();
    while (!content.entries.empty())
        content.entries.pop_back();
    renderTarget.reset();
    spriteBatch.reset();
    // The settings reach the audio system and the table for the volumes and the language.
    Settings::instance()->attach(nullptr, nullptr);
    audio.reset();
    runState.reset();
    if (gameInstance == this)
        gameInstance = nullptr;
}

void QORVA::loadContent() {
    SDL_ShowCursor(0);
    Input::instance().setDefaultBindings();

    audio = std::make_unique<AudioSystem>();
    if (!audio->initialised) {
        audio->init();
        audio->initialised = true;
    }

    // Without these nothing can be shown: a player is told, never left with a black screen.
    if (const std::string missing = missingEssentialContent(); !missing.empty()) {
        startError = missing;
        return;
    }
    font = content.get<qel::Font>("font/jackey.fnt", [](qel::Font& loaded) {
        if (const qel::Font::Glyph* question = loaded.getGlyph('?'))
            loaded.fallbackGlyph = *question;
    });
    if (!font) {
        startError = "The font \"font/jackey.fnt\" is damaged.";
        return;
    }
    l10n = content.get<L10N>("L10N - QORVA.csv");
    Settings::instance()->attach(audio.get(), l10n.get());

    renderTarget = std::make_unique<qel::gfx::RenderTarget2D>(kViewWidth, kViewHeight);
    if (qel::gfx::Texture2D* colour = renderTarget->colorTexture())
        colour->setFilter(GL_NEAREST, GL_NEAREST);
    spriteBatch = std::make_unique<qel::gfx::SpriteBatch>();

    Settings::instance()->loadProgress();

    // The first frame shows only the splash; the rest loads under it.
    sceneManager.pushScene(screens().splash([this] { loadBehindSplash(); }));

    if (Settings::instance()->window_mode == 1 && window)
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void QORVA::loadBehindSplash() {
    // Damaged shaders or sprites would draw a wrong or black picture: the player is told which
    // file and the game stops. Checked under the splash, as the sprite sheet is the slowest load
    // of the start; the atlas handle lives until the title menu holds its own.
    qel::ContentHandle<qel::Atlas> atlas;
    if (const std::string damaged = damagedEssentialContent(content, atlas); !damaged.empty()) {
        abortWithError(damaged);
        return;
    }

    for (const char* path : kBackgrounds)
        backgrounds.push_back(content.get<qel::gfx::Texture2D>(path, nearestFilter, true));

    if (audio) {
        audio->keepSound("music/boss.wav");
        for (const char* name : kPreloadedSounds)
            preloadSound(name);
    }

    // Bottom to top under the splash: background, logo, title menu, press start.
    std::size_t position = 0;
    for (std::shared_ptr<qel::Scene>& scene : screens().title(true))
        sceneManager.insertScene(position++, std::move(scene));
}

void QORVA::update(double dt) {
    if (takeControllerLoss(Input::instance().players[currentPlayer]))
        sceneManager.pushScene(screens().controllerReconnect());
    if (audio)
        audio->reapFinishedVoices();
    sceneManager.update(hasFocus, dt);
}

void QORVA::draw(double frameSeconds) {
    if (!renderTarget || !spriteBatch)
        return;
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);

    glBindFramebuffer(GL_FRAMEBUFFER, renderTarget->framebuffer);
    glViewport(0, 0, kViewWidth, kViewHeight);
    sceneManager.draw(frameSeconds);

    int w = drawableWidth;
    int h = drawableHeight;
    if (window &&
        (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP))) {
        w = desktopWidth;
        h = desktopHeight;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glClearColor(25 / 255.0f, 20 / 255.0f, 20 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    const Settings& settings = *Settings::instance();
    const qel::gfx::DestRect destination = destinationRect(settings.stretch_mode, w, h);
    spriteBatch->begin(qel::gfx::SpriteBatch::None);
    spriteBatch->setTransform(overscanProjection(settings.overscan_scale, w, h));
    spriteBatch->draw(renderTarget->colorTexture(), destination, nullptr, 0xFFFFFFFF);
    spriteBatch->end();
}

void QORVA::setFocusAudio(bool focused) {
    if (!audio)
        return;
    if (Settings::instance()->play_music_in_background)
        // The pause menu closes the same gate; regaining focus under it must leave the effects
        // silent until the menu itself reopens the gate when it leaves.
        audio->setGateVolume(focused && !pauseMenuOnStack() ? 1.0f : 0.0f);
    else
        audio->setEngineRunning(focused);
}

bool QORVA::pauseMenuOnStack() const {
    for (const auto& scene : sceneManager.scenes)
        if (screens().isPause(*scene))
            return true;
    return false;
}

void QORVA::onFocusLost() {
    setFocusAudio(false);
}

void QORVA::onFocusGained() {
    setFocusAudio(true);
}

void QORVA::onResize(int width, int height) {
    Settings& settings = *Settings::instance();
    if (!shouldRecordWindowSize(settings.optionsLoaded, window ? SDL_GetWindowFlags(window) : 0))
        return;
    settings.window_size[0] = width;
    settings.window_size[1] = height;
    settings.save();
}

void QORVA::playSound(const std::string& name, int bus, float volume, float pitch) {
    if (audio)
        audio->getSound(assetPath(AssetKind::Sound, name))->play(bus, volume, pitch, 0.0f);
}

void QORVA::playSoundPitched(const std::string& name, float pitch) {
    playSound(name, AudioBus::Effects, 1.0f, pitch);
}

void QORVA::playHitSound() {
    if (audio)
        playSound("sound002", AudioBus::Effects, 1.0f, audio->nextJitterPitch());
}

void QORVA::preloadSound(const std::string& name) {
    if (audio)
        audio->keepSound(assetPath(AssetKind::Sound, name))->instanceLimit = 1;
}

void QORVA::playMenuMusic() {
    if (!audio)
        return;
    if (!menuMusic)
        menuMusic = audio->getSound("music/pause.wav")->createInstance(AudioBus::Music);
    menuMusic->play(true);
    menuMusic->setVolume(1.0f);
}

void QORVA::returnToTitle() {
    std::vector<std::shared_ptr<qel::Scene>> title = screens().title(false);
    for (const std::shared_ptr<qel::Scene>& scene : sceneManager.scenes)
        scene->exiting = true;
    sceneManager.pushScene(screens().loading(title));
}

void QORVA::resetRunState() {
    runState = std::make_unique<RunState>();
}

std::string_view QORVA::text(std::string_view key) {
    if (!l10n) {
        if (!reportedNoTable_) {
            reportedNoTable_ = true;
            Log::instance()->write("No text table: every text shows as %s\n",
                                   L10N::missingKey.data());
        }
        return L10N::missingKey;
    }
    const std::string_view result = l10n->get(key);
    if (result == L10N::missingKey && reportedMissingKeys_.emplace(key).second)
        Log::instance()->write("Text key %.*s not found: showing %s\n",
                               static_cast<int>(key.size()), key.data(), L10N::missingKey.data());
    return result;
}

const qel::Font* QORVA::textFont() {
    if (font)
        return font.get();
    if (!reportedNoFont_) {
        reportedNoFont_ = true;
        Log::instance()->write("No game font: text is not drawn\n");
    }
    return nullptr;
}

qel::gfx::SpriteBatch* QORVA::beginScreenPass(qel::gfx::SpriteBatch::SortMode sortMode) {
    if (!spriteBatch)
        return nullptr;
    spriteBatch->begin(sortMode);
    spriteBatch->setTransform(screenProjection());
    return spriteBatch.get();
}

void QORVA::drawText(std::string_view text, glm::vec2 position, std::uint32_t color,
                     qel::gfx::HorizontalAlign hAlign, qel::gfx::VerticalAlign vAlign) {
    const qel::Font* f = textFont();
    if (!f || !spriteBatch || text.empty())
        return;
    spriteBatch->drawString(*f, position, text.data(), static_cast<std::uint32_t>(text.size()),
                            color, hAlign, vAlign);
}

void QORVA::drawColoredText(std::string_view text, glm::vec2 position, std::uint32_t color,
                            std::uint32_t shadowColor, qel::gfx::HorizontalAlign hAlign,
                            qel::gfx::VerticalAlign vAlign) {
    const qel::Font* f = textFont();
    if (!f || !spriteBatch || text.empty())
        return;
    spriteBatch->drawColoredString(*f, position, text.data(),
                                   static_cast<std::uint32_t>(text.size()), color, shadowColor,
                                   hAlign, vAlign);
}
