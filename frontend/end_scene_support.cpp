/*
 * Shared per-frame helpers for scenes that wipe on and off and wait for the player. The hold
 * prompt works in steps: a scene passes confirmHeld() to stepHoldTimer(), which changes the timer
 * the scene owns, and then gives that timer to drawHoldPrompt(), which draws the text through
 * drawContinueText() and the bar below it. drawWipe() begins and ends its own batch, while the
 * prompt functions draw into one that is already begun. Without the button picture the text still
 * appears, but its glyphs and the bar are left out.
 */
#include "frontend/end_scene_support.h"

#include "engine/gfx/shader.h"
#include "engine/gfx/texture.h"
#include "engine/input.h"
#include "engine/sound.h"
#include "game/qorva.h"
#include "game/qorva_logic.h"

#include <GL/glew.h>

#include <algorithm>

using qel::gfx::SpriteBatch;

namespace endscene {

namespace {

constexpr int kCell = 17;
constexpr int kLayouts = 3;

} // namespace

void bindBatchAttributes(qel::gfx::Shader& shader) {
    SpriteBatch::bindAttributes(shader);
}

void nearestFilter(qel::gfx::Texture2D& texture) {
    texture.setFilter(GL_NEAREST, GL_NEAREST);
}

void linearFilter(qel::gfx::Texture2D& texture) {
    texture.setFilter(GL_LINEAR, GL_LINEAR);
}

void applyWipe(qel::gfx::Shader* dither, double transitionPosition) {
    if (!dither)
        return;
    dither->apply();
    const glm::mat4 projection = screenProjection();
    dither->setUniformMatrix("Projection", &projection[0][0]);
    dither->setUniform("Tex", 0);
    dither->setUniform("Threshold", static_cast<float>(1.0 - transitionPosition));
    dither->setUniform("Fade", 0.25f);
}

void drawWipe(SpriteBatch& batch, qel::gfx::Shader* dither, const qel::gfx::Texture2D* picture,
              std::uint32_t colour, double transitionPosition) {
    // The callback captures the shader pointer and the position by value, so it holds no reference
    // to this function's parameters whenever the batch runs it.
    batch.begin(SpriteBatch::None,
                [dither, transitionPosition] { applyWipe(dither, transitionPosition); });
    if (picture)
        batch.draw(
            picture,
            {0.0f, 0.0f, static_cast<float>(picture->width), static_cast<float>(picture->height)},
            nullptr, colour);
    batch.end();
}

glm::ivec2 glyphCell(std::string_view name, int columns) {
    const PlayerInput& player = Input::instance().players[currentPlayer];
    int column = 0;
    if (name == "accept") {
        const InputAction action =
            player.swapConfirmCancel ? InputAction::MenuCancel : InputAction::MenuAccept;
        column = player.padBindings[static_cast<int>(action)].button;
    }
    // An unbound button (-1) or a layout byte out of range would reach outside the picture.
    if (column < 0 || column >= columns)
        column = 0;
    int row = player.buttonLayout;
    if (row < 0 || row >= kLayouts)
        row = 0;
    return {column, row};
}

void drawButtonGlyph(SpriteBatch& batch, const qel::gfx::Texture2D* buttons, std::string_view name,
                     glm::vec2& pen) {
    if (buttons) {
        // The column count is a whole division, so a partial cell at the right edge is not
        // counted: a picture 100 pixels wide has 5 columns.
        const glm::ivec2 cell = glyphCell(name, buttons->width / kCell);
        // The edges are left, top, right and bottom in pixels: cell (2, 1) gives 34, 17, 51, 34.
        const qel::gfx::SourceRect source{cell.x * kCell, cell.y * kCell, (cell.x + 1) * kCell,
                                          (cell.y + 1) * kCell};
        batch.drawAt(buttons, {pen.x, pen.y - 2.0f}, source, 0xFFFFFFFF);
    }
    // The pen moves even without a picture, so the text after the token keeps its place. The step
    // is the 17-pixel cell plus a gap of 2.
    pen.x += 19.0f;
}

bool confirmHeld() {
    const std::uint64_t mask = actionMask(InputAction::MenuAccept) |
                               actionMask(InputAction::MenuStart) |
                               actionMask(InputAction::MenuCancel);
    return (Input::instance().players[currentPlayer].current & mask) != 0;
}

bool stepHoldTimer(double& holdTimer, double dt, bool held) {
    if (held) {
        holdTimer += dt;
    } else {
        // Letting go drains the timer instead of clearing it: 0.8 becomes 0.4 after 0.1 s without
        // a button, so a brief slip costs only part of the hold.
        holdTimer -= 4.0 * dt;
        if (!(holdTimer > 0.0))
            holdTimer = 0.0;
    }
    // The timer has no upper limit, so this stays true for as long as the button is held on. The
    // bar clamps the value for itself.
    return holdTimer > 1.0;
}

void drawContinueText(SpriteBatch& batch, const qel::gfx::Texture2D* buttons, glm::vec2 position,
                      std::uint32_t shadow) {
    if (!gameInstance)
        return;
    const qel::Font* font = gameInstance->textFont();
    if (!font)
        return;
    const std::string_view text = gameInstance->text("LOADING_CONTINUE");
    batch.drawStringWithGlyphs(
        *font, position, text.data(), static_cast<std::uint32_t>(text.size()),
        [buttons](SpriteBatch& b, std::string_view name, glm::vec2& pen) {
            drawButtonGlyph(b, buttons, name, pen);
        },
        0xFFFFFFFF, shadow);
}

void drawHoldPrompt(SpriteBatch& batch, const qel::gfx::Texture2D* buttons, double holdTimer,
                    std::uint32_t shadow) {
    if (!(holdTimer > 0.0))
        return;
    drawContinueText(batch, buttons, {310.0f, 199.0f}, shadow);
    if (!buttons)
        return;
    const qel::gfx::SourceRect frame{16, 120, 63, 127};
    batch.drawAt(buttons, {310.0f, 211.0f}, frame, 0xFFFFFFFF);
    // One pixel of the picture is stretched into the bar, 21 pixels wide at a timer of 0.5. It
    // starts 3 pixels inside the 47-pixel frame, and its full 42 pixels end 2 short of the right
    // edge.
    const qel::gfx::SourceRect fill{1, 113, 2, 114};
    const float width = 42.0f * static_cast<float>(std::clamp(holdTimer, 0.0, 1.0));
    batch.draw(buttons, {313.0f, 214.0f, width, 1.0f}, &fill, 0xFFFFFFFF);
}

void stopMusic(SoundInstance* music) {
    if (music && music->state != SoundInstance::Stopped)
        music->stop();
}

void clearTo(int red, int green, int blue) {
    // Bytes are scaled to the 0 to 1 range OpenGL takes, so 51 becomes 0.2.
    glClearColor(static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                 static_cast<float>(blue) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace endscene
