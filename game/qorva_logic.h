// The arithmetic and rules of the game class that need neither a window nor a sound device:
// sound paths, where the 400x224 picture lands in the window, the overscan view, the rule for
// recording the window size and the one-shot controller-loss test.
#pragma once

#include "engine/gfx/sprite_batch.h"
#include "game/view.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>

struct PlayerInput;

// Where the 400x224 picture goes in a w x h window for a stretch mode: 0 pixel exact (centred,
// falling back to 1 when the window is smaller), 1 aspect fit (bars on two sides), 2 fill, any
// other value the picture's own size at the origin.
qel::gfx::DestRect destinationRect(int stretchMode, int windowWidth, int windowHeight);

// The window area the final blit's projection spans: magnified about the window centre by
// overscanScale / 100 (0 or less counts as 100). y grows downwards, so top < bottom.
struct OverscanView {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};
OverscanView overscanView(int overscanScale, int windowWidth, int windowHeight);
// The orthographic projection (near 0, far 1) over that view.
glm::mat4 overscanProjection(int overscanScale, int windowWidth, int windowHeight);

// The projection scenes draw with: orthographic over the 400x224 view, origin top-left, y down.
glm::mat4 screenProjection();

// Whether a size change is stored as the saved window size: only once the options file has been
// read, and only for a plain window. A maximised or fullscreen window reports the screen's size,
// which must not replace the size the window returns to.
bool shouldRecordWindowSize(bool optionsLoaded, std::uint32_t sdlWindowFlags);

// True once per unplugging: when the player's controller is assigned but no longer connected,
// clears the assigned flag (so the next step does not report it again) and returns true.
bool takeControllerLoss(PlayerInput& player);
