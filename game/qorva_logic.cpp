/*
 * Works out where the 400x224 picture lands in a window and how coordinates map to the screen, and
 * answers two yes-or-no questions about window and controller state. The geometry goes from window
 * size to view to matrix: overscanProjection takes its bounds from overscanView. Only
 * takeControllerLoss changes anything, namely the player passed in; the rest depend on their
 * arguments alone.
 */
#include "game/qorva_logic.h"

#include "engine/audio.h"
#include "engine/input.h"

#include <SDL.h>
#include <glm/gtc/matrix_transform.hpp>

qel::gfx::DestRect destinationRect(int stretchMode, int windowWidth, int windowHeight) {
    const int w = windowWidth;
    const int h = windowHeight;
    if (stretchMode == 0 && w >= kViewWidth && h >= kViewHeight)
        return {static_cast<float>((w - kViewWidth) / 2), static_cast<float>((h - kViewHeight) / 2),
                static_cast<float>(kViewWidth), static_cast<float>(kViewHeight)};
    if (stretchMode == 0 || stretchMode == 1) {
        // A zero height would divide by zero; such a window shows nothing anyway.
        const float aspect = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 0.0f;
        // The limit is 400 / 224. A wider window gets bars at the sides: 2560x1080 gives a width
        // of 1928.6 at x = 315.7. Otherwise they go above and below: 1920x1080 gives a height of
        // 1075.2 at y = 2.4.
        if (aspect > 1.7857143f) {
            const float width = static_cast<float>(h * kViewWidth) / kViewHeight;
            return {(static_cast<float>(w) - width) * 0.5f, 0.0f, width, static_cast<float>(h)};
        }
        const float height = static_cast<float>(w * kViewHeight) / kViewWidth;
        return {0.0f, (static_cast<float>(h) - height) * 0.5f, static_cast<float>(w), height};
    }
    if (stretchMode == 2)
        return {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    return {0.0f, 0.0f, static_cast<float>(kViewWidth), static_cast<float>(kViewHeight)};
}

OverscanView overscanView(int overscanScale, int windowWidth, int windowHeight) {
    double s = overscanScale / 100.0;
    if (s <= 0.0)
        s = 1.0;
    const int cx = windowWidth / 2;
    const int cy = windowHeight / 2;
    // Dividing shrinks the view as the scale grows, and a smaller view magnifies the picture: 125
    // in a 1920x1080 window spans x 192 to 1728 and y 108 to 972.
    const double halfW = cx / s;
    const double halfH = cy / s;
    return {static_cast<float>(cx - halfW), static_cast<float>(cx + halfW),
            static_cast<float>(cy - halfH), static_cast<float>(cy + halfH)};
}

glm::mat4 overscanProjection(int overscanScale, int windowWidth, int windowHeight) {
    const OverscanView v = overscanView(overscanScale, windowWidth, windowHeight);
    // Passing the larger y as ortho's bottom turns the axis downwards.
    return glm::ortho(v.left, v.right, v.bottom, v.top, 0.0f, 1.0f);
}

glm::mat4 screenProjection() {
    return glm::ortho(0.0f, static_cast<float>(kViewWidth), static_cast<float>(kViewHeight), 0.0f,
                      0.0f, 1.0f);
}

bool shouldRecordWindowSize(bool optionsLoaded, std::uint32_t sdlWindowFlags) {
    constexpr std::uint32_t notPlain =
        SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
    return optionsLoaded && (sdlWindowFlags & notPlain) == 0;
}

bool takeControllerLoss(PlayerInput& player) {
    if (!player.assigned || player.connected)
        return false;
    player.assigned = false;
    return true;
}
