// One frame of a stage: the world through the camera, the HUD, the full-screen dither passes
// (stage exit, ending, death wipe, overlay) and the stage title card.
#include "play/gameplay_scene.h"

#include "engine/easing.h"
#include "engine/gfx/font.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/input.h"
#include "engine/log.h"
#include "game/qorva.h"
#include "game/run_rules.h"
#include "game/settings.h"
#include "game/view.h"
#include "hero/player.h"
#include "play/gameplay_rules.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using qel::gfx::HorizontalAlign;
using qel::gfx::SpriteBatch;
using qel::gfx::VerticalAlign;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kBackground = 0xFF181414u;
constexpr std::uint32_t kIntroRed = 0xFFB21030u;
constexpr std::uint32_t kGreyRamp[6] = {0xFF191414u, 0xFF515151u, 0xFF797979u,
                                        0xFFB2B2B2u, 0xFFEBEBEBu, 0xFFFFFFFFu};

// Top and bottom are given so that y grows downwards from the top left corner, one unit per view
// pixel.
glm::mat4 screenMatrix() {
    return glm::ortho(0.0f, static_cast<float>(kViewWidth), static_cast<float>(kViewHeight), 0.0f,
                      -1.0f, 1.0f);
}

// Rounds to the nearest entry and clamps, so a level outside 0 to 5 cannot index past the table:
// 3.75 picks entry 4.
std::uint32_t greyRamp(double level) {
    const long index = std::lround(level);
    return kGreyRamp[std::clamp(index, 0L, 5L)];
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// The tutorial action of a token name; -1 for any other name.
int tutorialAction(std::string_view name) {
    if (name == "down")
        return static_cast<int>(InputAction::Down);
    if (name == "jump")
        return static_cast<int>(InputAction::Jump);
    if (name == "shoot")
        return static_cast<int>(InputAction::Shoot);
    if (name == "attack")
        return static_cast<int>(InputAction::Attack);
    return -1;
}

void drawText(SpriteBatch& batch, const qel::Font* font, std::string_view text, glm::vec2 position,
              std::uint32_t color, std::uint32_t shadow, HorizontalAlign hAlign,
              VerticalAlign vAlign) {
    if (!font || text.empty())
        return;
    batch.drawColoredString(*font, position, text.data(), static_cast<std::uint32_t>(text.size()),
                            color, shadow, hAlign, vAlign);
}

} // namespace

// World, HUD, dither passes and title card are painted back to front. Both batches here end before
// drawFullScreenPasses, because ditherPass begins its own on the same SpriteBatch.
void GameplayScene::draw(double frameTime) {
    if (!gameInstance || !gameInstance->spriteBatch)
        return;
    SpriteBatch& batch = *gameInstance->spriteBatch;

    glClearColor(24.0f / 255.0f, 20.0f / 255.0f, 20.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Premultiplied alpha: the source colour is added as it stands and what lies below is scaled
    // by one minus its alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    batch.begin(SpriteBatch::DepthDescending, [this] { applyWorldShader(); });
    if (Tilemap* map = tilemap.get())
        map->draw(batch, camera.position);
    EntityScene::draw(frameTime);
    particles.draw(batch);
    batch.end();

    batch.begin(SpriteBatch::DepthDescending);
    batch.setTransform(screenMatrix());
    drawHud();
    batch.end();

    drawFullScreenPasses();
    drawTitleCard();
}

void GameplayScene::drawHud() {
    SpriteBatch& batch = *gameInstance->spriteBatch;
    const Settings* settings = Settings::instance();
    const qel::Font* font = gameInstance->textFont();

    // The HUD hides while the hero is behind it. The camera position is the view centre, so
    // subtracting half the view gives its top left corner; with that at (100, 0) a hero at (150,
    // 70) hides the HUD, as 70 <= 80 and 150 < 196.
    bool heroInCorner = false;
    if (player) {
        const float left = camera.position.x - kViewHalfWidth;
        const float top = camera.position.y - kViewHalfHeight;
        heroInCorner = player->y <= top + 80.0f && player->x < left + 96.0f;
    }

    if (settings->show_hud && hudVisible && !heroInCorner) {
        if (settings->health_numbers) {
            std::snprintf(textBuffer, sizeof textBuffer, "%.*s: %d/%d",
                          static_cast<int>(healthLabel.size()), healthLabel.data(), health,
                          maxHealth);
            drawText(batch, font, textBuffer, {16.0f, 22.0f}, kWhite, kBlack, HorizontalAlign::Left,
                     VerticalAlign::Baseline);
        } else {
            for (const std::unique_ptr<Sprite>& pip : healthPips)
                pip->draw();
        }

        drawText(batch, font, gunLabel, {16.0f, 34.0f}, kWhite, kBlack, HorizontalAlign::Left,
                 VerticalAlign::Baseline);
        drawText(batch, font, ":", {gunLabelWidth + 17.0f, 34.0f}, kWhite, kBlack,
                 HorizontalAlign::Left, VerticalAlign::Baseline);

        if (currentRunRules().infiniteAmmo) {
            drawText(batch, font, infiniteAmmoLabel, {gunLabelWidth + 22.0f, 34.0f}, kWhite, kBlack,
                     HorizontalAlign::Left, VerticalAlign::Baseline);
        } else {
            const std::string name = "Hud/Ammo/Full";
            const qel::Atlas* sheet = atlas.get();
            const qel::Atlas::Animation* shot = sheet ? sheet->getAnimation(name) : nullptr;
            if (!shot || shot->frames.empty()) {
                Log::instance()->writeOnce("Error: Could not find animation %s\n", name.c_str());
            } else {
                const qel::Atlas::Frame& frame = shot->frames.front();
                const qel::gfx::SourceRect source{frame.x1, frame.y1, frame.x2, frame.y2};
                // Shots stand 4 pixels apart: six of them run from gunLabelWidth + 22 to
                // gunLabelWidth + 42.
                for (int i = 0; i < ammo; ++i)
                    batch.drawUniformScaled(
                        sheet->texture.get(),
                        {gunLabelWidth + 22.0f + 4.0f * static_cast<float>(i), 25.0f}, &source,
                        kWhite, 0.0f, 1.0f,
                        {static_cast<float>(frame.offsetX), static_cast<float>(frame.offsetY)},
                        frame.extra);
            }
        }
    }

    // The clock ignores show_hud and the corner test. It is right-aligned at 384, so a longer time
    // grows leftwards.
    if (settings->show_timer == 1) {
        const std::string clock = gameplay::formatSpeedrunTime(speedrunTime);
        std::snprintf(textBuffer, sizeof textBuffer, "%s", clock.c_str());
        drawText(batch, font, textBuffer, {384.0f, 24.0f}, kWhite, kBackground,
                 HorizontalAlign::Right, VerticalAlign::Baseline);
    }

    if (settings->show_tutorials && tutorialSlide > 0.0)
        drawTutorial();
}

void GameplayScene::drawTutorial() {
    SpriteBatch& batch = *gameInstance->spriteBatch;
    const qel::Font* font = gameInstance->textFont();
    // A slide of 0 puts y at -50 and a slide of 1 puts it at 0; backOut overshoots on the way, so
    // the panel dips slightly before it settles.
    const float y = static_cast<float>(qel::ease::backOut(tutorialSlide) * 50.0 - 50.0);

    if (const qel::gfx::Texture2D* panel = tutorialBackground.get())
        batch.draw(panel,
                   {0.0f, y, static_cast<float>(panel->width), static_cast<float>(panel->height)},
                   nullptr, kWhite);
    if (!font)
        return;

    const PlayerInput& input = Input::instance().players[currentPlayer];
    const glm::vec2 position{94.0f, y + 34.0f};
    if (input.controller) {
        const qel::gfx::Texture2D* buttons = buttonsTexture.get();
        const auto glyph = [&input, buttons](SpriteBatch& target, std::string_view name,
                                             glm::vec2& pen) {
            const int action = tutorialAction(name);
            // An unbound action shows the first glyph rather than a cell left of the picture.
            const int button =
                action < 0 ? 0 : std::max(0, static_cast<int>(input.padBindings[action].button));
            const int row = input.buttonLayout;
            // One column per button and one row per layout: button 3 in row 1 is the cell from
            // (51, 17) to (68, 34).
            const qel::gfx::SourceRect cell{17 * button, 17 * row, 17 * button + 17, 17 * row + 17};
            target.drawAt(buttons, {pen.x, pen.y - 2.0f}, cell, kWhite);
            pen.x += 19.0f;
        };
        batch.drawStringWithGlyphs(*font, position, tutorialText.data(),
                                   static_cast<std::uint32_t>(tutorialText.size()), glyph, kWhite,
                                   0);
        return;
    }

    const std::string expanded =
        gameplay::expandTutorialTokens(tutorialText, [&input](std::string_view name) {
            const int action = tutorialAction(name);
            // An unknown name gives an empty string, so its token vanishes from the text.
            if (action < 0)
                return std::string();
            const auto scancode = static_cast<SDL_Scancode>(input.keyBindings[action].scancode);
            return std::string(SDL_GetScancodeName(scancode));
        });
    drawText(batch, font, expanded, position, kWhite, 0, HorizontalAlign::Left, VerticalAlign::Top);
}

// Draws one picture over the screen through the dither shader. It opens and closes a batch of its
// own, so it must be called between batches. Callers raise the threshold towards 1 to bring the
// picture in and lower it to take it out. A null texture leaves the batch empty.
void GameplayScene::ditherPass(const qel::gfx::Texture2D* texture, std::uint32_t tint,
                               float threshold) {
    SpriteBatch& batch = *gameInstance->spriteBatch;
    batch.begin(SpriteBatch::None, [this, threshold] {
        qel::gfx::Shader* shader = ditherShader.get();
        if (!shader)
            return;
        shader->apply();
        const glm::mat4 matrix = screenMatrix();
        shader->setUniformMatrix("Projection", &matrix[0][0]);
        shader->setUniform("Tex", 0);
        shader->setUniform("Fade", 0.5f);
        shader->setUniform("Threshold", threshold);
    });
    if (texture)
        batch.draw(
            texture,
            {0.0f, 0.0f, static_cast<float>(texture->width), static_cast<float>(texture->height)},
            nullptr, tint);
    batch.end();
}

void GameplayScene::drawFullScreenPasses() {
    // The exit wipe waits for the first six seconds of the sequence and reaches 1 a second later:
    // sequenceTime 6.25 gives 0.25.
    if (exiting)
        ditherPass(exitWipeTexture.get(), kBackground, static_cast<float>(sequenceTime - 6.0));
    if (endingFade)
        ditherPass(overlayTexture.get(), kBackground,
                   static_cast<float>(clamp01(sequenceTime / 8.0)));
    // The threshold is the elapsed share of the duration. A new scene starts in state -1 with 0.5
    // of 0.5 seconds, which gives 1, the picture at full strength.
    if (transitionState != 0)
        ditherPass(deathWipeTexture.get(), kBackground,
                   static_cast<float>(transitionElapsed / transitionDuration));
    // The test on the duration also keeps the division away from zero. A direction above 0 uses
    // the elapsed share, otherwise the remainder: 0.5 of 2 seconds gives 0.25 going in and 0.75
    // going out.
    if (overlayDuration > 0.0) {
        const double part = overlayElapsed / overlayDuration;
        ditherPass(overlayTexture.get(), overlayColour,
                   static_cast<float>(overlayDirection > 0.0 ? part : 1.0 - part));
    }
}

// The card runs on introTime in three phases: entry until 1.3, hold until 4.1, exit until 5.5.
// Their formulas agree at the borders, so nothing jumps: the strip is at 240 at 1.3 and at 320 at
// 4.1, with threshold 1 at both. A constant changed in one phase needs its neighbour changed too.
void GameplayScene::drawTitleCard() {
    const double t = introTime;
    if (t >= 5.5)
        return;
    const RunState* run = gameInstance->runState.get();
    const int stage = run ? static_cast<int>(run->nextStage) : 0;
    // textBuffer is shared with drawHud, whose batch has ended by now. The stage index counts from
    // 0, so index 2 prints STAGE 3; without a run state index 0 is used.
    std::snprintf(textBuffer, sizeof textBuffer, "STAGE %d", stage + 1);

    double threshold = 0.0;
    float stripX = 0.0f;
    std::uint32_t stripColour = kWhite;
    bool showText = false;
    float textX = 0.0f;
    if (t < 1.3) {
        // The clamp holds p at 0 for the first half second. At 1.1 p is 0.75: threshold 0.5625,
        // strip at 135, ramp entry 4.
        const double p = clamp01((t - 0.5) / 0.8);
        threshold = p * p;
        stripX = static_cast<float>(240.0 * p * p);
        stripColour = greyRamp(5.0 * p);
    } else if (t < 4.1) {
        // Two clocks: q drifts the strip over the whole 2.8 seconds, while r brings the text to
        // 290 within 0.8 and then keeps it there.
        const double q = clamp01((t - 1.3) / 2.8);
        const double r = clamp01((t - 1.3) / 0.8);
        threshold = 1.0;
        stripX = static_cast<float>(240.0 + 80.0 * q);
        showText = true;
        textX = static_cast<float>(290.0 * qel::ease::backOut(r));
    } else {
        // The strip slows down as it leaves while the text speeds up: at 4.8 s is 0.5, the strip
        // is at 665 and the text at 395.
        const double s = clamp01((t - 4.1) / 1.4);
        threshold = (1.0 - s) * (1.0 - s);
        stripX = static_cast<float>(320.0 + 460.0 * s * (2.0 - s));
        stripColour = greyRamp(5.0 * (1.0 - s));
        showText = true;
        textX = static_cast<float>(290.0 + 420.0 * s * s);
    }

    // Done before the batch below is opened, so that the title and stage number lie on top of the
    // red picture.
    ditherPass(stageIntroTexture.get(), kIntroRed, static_cast<float>(threshold));

    SpriteBatch& batch = *gameInstance->spriteBatch;
    batch.begin(SpriteBatch::None);
    batch.setTransform(screenMatrix());
    const qel::gfx::SourceRect strip{0, 36 * stage, 256, 36 * stage + 36};
    if (const qel::gfx::Texture2D* titles = titlesTexture.get()) {
        // The copy moved 2 pixels right and down is the shadow, so it has to be drawn first.
        batch.drawTransformed(titles, {stripX + 2.0f, 64.0f}, &strip, kBackground, 0.0f,
                              {1.0f, 1.0f}, {256.0f, 0.0f});
        batch.drawTransformed(titles, {stripX, 62.0f}, &strip, stripColour, 0.0f, {1.0f, 1.0f},
                              {256.0f, 0.0f});
    }
    if (showText)
        drawText(batch, gameInstance->textFont(), textBuffer, {textX, 104.0f}, kWhite, kBackground,
                 HorizontalAlign::Right, VerticalAlign::Baseline);
    batch.end();
}
