// Helpers shared by the between-stage scene and the end sequence (credits, ending, recap): the
// dither wipe, the button glyphs of the "continue" prompt, the hold-to-continue rule with its
// bar, and the content callbacks these scenes load their pictures and shaders with.
#pragma once

#include "engine/gfx/sprite_batch.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>

class SoundInstance;

namespace qel::gfx {
class Shader;
class Texture2D;
} // namespace qel::gfx

namespace endscene {

// The dark colour of the prompt shadows and wipes (the ending scene uses 0xFF181414).
constexpr std::uint32_t kShadow = 0xFF191414;

// Content callbacks: the vertex attributes of the sprite batch, and texture filtering.
void bindBatchAttributes(qel::gfx::Shader& shader);
void nearestFilter(qel::gfx::Texture2D& texture);
void linearFilter(qel::gfx::Texture2D& texture);

// The wipe: applies the dither shader over the screen with "Threshold" = 1 - position and
// "Fade" = 0.25, so the wipe picture dissolves away as the scene comes on (position 0 -> 1) and
// covers it again as it goes (1 -> 0). Nothing is applied without a shader.
void applyWipe(qel::gfx::Shader* dither, double transitionPosition);
// One batch drawing the whole wipe picture at its own size through applyWipe.
void drawWipe(qel::gfx::SpriteBatch& batch, qel::gfx::Shader* dither,
              const qel::gfx::Texture2D* picture, std::uint32_t colour, double transitionPosition);

// The glyph cell (column, row) the "%{name}" token of a prompt shows for the current player:
// for "accept" the controller button bound to MenuAccept (MenuCancel when confirm and cancel
// are swapped), else column 0; the row is the player's button layout. Cells that would lie
// outside a picture of `columns` x 3 cells fall back to column 0 / row 0.
glm::ivec2 glyphCell(std::string_view name, int columns);
// The token callback of SpriteBatch::drawStringWithGlyphs: the 17x17 cell of "images/buttons.png"
// at (pen.x, pen.y - 2), then the pen moves 19 pixels right.
void drawButtonGlyph(qel::gfx::SpriteBatch& batch, const qel::gfx::Texture2D* buttons,
                     std::string_view name, glm::vec2& pen);

// Whether MenuAccept, MenuStart or MenuCancel is held by the current player this step.
bool confirmHeld();
// One step of the hold-to-continue rule: the timer rises by dt while a confirm button is held
// and falls four times as fast otherwise, never below 0. True once it is above 1 second.
bool stepHoldTimer(double& holdTimer, double dt, bool held);

// The localised "LOADING_CONTINUE" prompt at a position, white over a one-pixel shadow, with the
// button glyphs. The caller has begun a screen pass.
void drawContinueText(qel::gfx::SpriteBatch& batch, const qel::gfx::Texture2D* buttons,
                      glm::vec2 position, std::uint32_t shadow);
// The "continue" prompt at (310, 199) with its hold bar, drawn while the timer is above 0. The
// caller has begun a screen pass.
void drawHoldPrompt(qel::gfx::SpriteBatch& batch, const qel::gfx::Texture2D* buttons,
                    double holdTimer, std::uint32_t shadow);

// Stops a music instance that is not stopped (voice stopped, buffers flushed).
void stopMusic(SoundInstance* music);

// Clears the render target to an opaque colour given as bytes.
void clearTo(int red, int green, int blue);

} // namespace endscene
