// The engine's application class: the SDL window, the OpenGL 3.2 core context, the fixed-step
// main loop and the dispatch of SDL events to virtual handlers and callback lists. The game
// derives its one game class from it.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel {

// The timing arithmetic of the main loop, in performance-counter ticks, kept apart from SDL so
// that it can be checked without a window.
struct FrameTiming {
    std::int64_t frequency = 0; // ticks per second
    std::int64_t desired = 0;   // ticks per fixed update
    std::int64_t tolerance = 0; // 0.5 ms: snapping distance and vsync slack
    // The periods of 60, 30, 20, 15 and 120 Hz, tried in this order.
    std::array<std::int64_t, 5> snaps{};

    static FrameTiming make(std::int64_t frequency, int updatesPerSecond);

    // A stall longer than eight updates counts as one update; a delta within the tolerance of a
    // common display period becomes exactly that period.
    std::int64_t clampAndSnap(std::int64_t delta) const;
    // Adds delta to the accumulator; when more than eight updates have piled up, drops them and
    // returns one update's worth as the frame's delta, else returns delta.
    std::int64_t accumulate(std::int64_t& accumulator, std::int64_t delta) const;
    // The accumulator needed before a step of updatesPerStep updates runs.
    std::int64_t stepThreshold(std::int64_t updatesPerStep, bool vsync) const;
    // How long the loop may sleep, elapsed ticks after the frame began with this accumulator,
    // so that it wakes shortly before the next step is due (0 when it is due already).
    std::int64_t idleTicks(std::int64_t accumulator, std::int64_t elapsed,
                           std::int64_t updatesPerStep) const;
};

// Halves the requested window size until it fits the desktop. A desktop size that is unknown
// (zero or negative) leaves the size alone; the size never drops below 1x1.
void fitWindowToDesktop(int& width, int& height, int desktopWidth, int desktopHeight);

// Decodes UTF-8 text up to its terminating NUL and calls deliver once per code point. An
// invalid sequence ends delivery for the rest of the text.
void forEachCodePoint(const char* text, const std::function<void(int)>& deliver);

class Game {
public:
    Game(std::string title, int windowWidth, int windowHeight, bool vsync);
    // The derived game's members are destroyed first, while the GL context still exists; then
    // this destructor deletes the context, destroys the window and shuts SDL down.
    virtual ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    virtual void loadContent() {}
    virtual void update(double dt) { (void)dt; }
    // Drawing happens only when this returns true.
    virtual bool beginDraw() { return true; }
    virtual void draw(double frameSeconds) { (void)frameSeconds; }
    virtual void endDraw() {}
    virtual void onFocusLost() {}
    virtual void onFocusGained() {}
    virtual void onResize(int width, int height) {
        (void)width;
        (void)height;
    }
    virtual void unloadContent() {}

    // Starts SDL, opens the window, creates the context and ends with loadContent. False (with
    // the reason logged and kept in startError) when SDL, the window or the context cannot be
    // had (loadContent is then not called), or when loadContent set startError.
    bool init();
    // Content the game cannot go on without is missing or damaged: logs the reason, shows it
    // to the player in a message box, ends the main loop and sets a failing exit status.
    void abortWithError(const std::string& reason);
    // The main loop; returns when quit is set (tested once per frame).
    void run();
    // Drains the SDL event queue into the handlers and callback lists.
    void pollEvents();
    // True when the loop must rest between frames itself: vsync off, or not granted.
    bool pacesItself() const { return !(vsync && swapPaced); }

    std::vector<std::function<void(int)>> keyUpCallbacks;
    std::vector<std::function<void(int)>> keyDownCallbacks;
    std::vector<std::function<void(int)>> textInputCallbacks;
    std::vector<std::function<void(int)>> mouseWheelCallbacks;
    std::vector<std::function<void(int)>> controllerAddedCallbacks;
    std::vector<std::function<void(int)>> controllerRemovedCallbacks;
    std::vector<std::function<void(int)>> audioDeviceAddedCallbacks;
    std::vector<std::function<void(int)>> audioDeviceRemovedCallbacks;

    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    std::string title;
    std::int32_t drawableWidth;
    std::int32_t drawableHeight;
    std::int32_t desktopWidth = -1;
    std::int32_t desktopHeight = -1;
    std::int64_t accumulator = 0;
    bool quit = false;
    bool hasFocus = true;
    bool vsync; // vsync wanted (the setting the menu shows)
    // Whether the driver accepted a swap interval that paces the swaps. The loop paces itself
    // whenever this is false, even while vsync is wanted.
    bool swapPaced = false;
    std::int32_t updatesPerSecond = 60;
    std::int64_t updatesPerStep = 1;

    // Why init failed; empty after a successful start.
    std::string startError;
    // What the program returns: 0, or 1 after abortWithError.
    int exitStatus = 0;
    // Shows abortWithError's message; SDL's message box when empty (tests put a recorder here).
    std::function<void(const std::string&)> showError;

private:
    bool fail(const char* format, const char* detail);
    void readDesktopSize(int displayIndex);

    bool sdlStarted_ = false;
};

} // namespace qel
