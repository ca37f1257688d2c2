// The video options page (vsync, windowed or desktop fullscreen, stretch mode, overscan) and its
// resolution sub-page. Vsync, fullscreen and the window size act on the window at once; stretch
// mode and overscan are only stored and show at the next frame.
#pragma once

#include "frontend/option_page.h"

#include <cstddef>
#include <string_view>

class VideoOptionsScene : public BasicOptionsScene {
public:
    VideoOptionsScene();
};

struct ResolutionRow {
    int width;
    int height;
    std::string_view label;
};
inline constexpr std::size_t kResolutionRows = 7;
extern const ResolutionRow kResolutions[kResolutionRows];

// One line per window size of the table, then BACK; choosing a size keeps the page open.
class ResolutionScene : public BasicOptionsScene {
public:
    ResolutionScene();
};

// Stores the vsync choice in the settings and the game and asks the driver for it; a driver
// that refuses vsync leaves it off (logged) while the choice stays on.
void applyVsync(int value);
// Stores the window mode; 0 makes a normal window, 1 desktop fullscreen, others change nothing.
void applyWindowMode(int value);
// Resizes the window; the game's size fields take at least 320 x 224.
void applyResolution(int width, int height);
