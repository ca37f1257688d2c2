/*
 * Runs a window that counts its updates and clears to one opaque colour every frame.
 */
#include "game/placeholder_game.h"

#include <GL/glew.h>

PlaceholderGame::PlaceholderGame(int windowWidth, int windowHeight, bool vsync)
    : qel::Game("Vashtor", windowWidth, windowHeight, vsync) {}

void PlaceholderGame::update(double dt) {
    (void)dt;
    ++updates;
}

void PlaceholderGame::draw(double frameSeconds) {
    (void)frameSeconds;
    // The background colour 0xFF181414 (ARGB).
    glViewport(0, 0, drawableWidth, drawableHeight);
    // Channels are scaled to 0..1: 0x18 is 24, and 24 / 255 is about 0.094.
    glClearColor(0x18 / 255.0f, 0x14 / 255.0f, 0x14 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void PlaceholderGame::onResize(int width, int height) {
    glViewport(0, 0, width, height);
}
