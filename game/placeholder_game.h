// TEMPORARY stand-in for the game class: opens the window, clears it to the background colour and
// quits when the window is closed. main builds it until the real game class exists.
#pragma once

#include "engine/game.h"

class PlaceholderGame : public qel::Game {
public:
    PlaceholderGame(int windowWidth, int windowHeight, bool vsync);

    void update(double dt) override;
    void draw(double frameSeconds) override;
    void onResize(int width, int height) override;

    // Fixed updates run so far.
    long long updates = 0;
};
