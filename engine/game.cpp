/*
 * Runs the game as a fixed-step loop over an SDL window with an OpenGL context. init opens both,
 * chooses the swap interval and calls loadContent. run then repeats: it measures the time passed,
 * drains the events, runs the whole updates the accumulator can pay for, draws once, and sleeps if
 * the swaps do not pace it. FrameTiming supplies the tick arithmetic, and the accumulator carries
 * unused time from one frame to the next. init must succeed before run, which swaps the window it
 * created.
 */
#include "engine/game.h"

#include "engine/gfx/utf8.h"
#include "engine/input.h"
#include "engine/log.h"

#include <GL/glew.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <utility>

namespace qel {

// With 1000000 ticks per second and 60 updates, desired is 16666, tolerance 500 and the snaps are
// 16666, 33332, 49998, 66664 and 8333. A rate of zero or less counts as 60.
FrameTiming FrameTiming::make(std::int64_t frequency, int updatesPerSecond) {
    FrameTiming timing;
    timing.frequency = frequency;
    timing.desired = frequency / (updatesPerSecond > 0 ? updatesPerSecond : 60);
    timing.tolerance = frequency / 2000;
    const std::int64_t t60 = frequency / 60;
    timing.snaps = {t60, 2 * t60, 3 * t60, 4 * t60, (t60 + 1) / 2};
    return timing;
}

// The stall test comes first, so its result is snapped as well. At 1000000 ticks per second and 60
// updates, a delta of 17000 lies 334 from 16666 and becomes 16666; 40000 is near no period and
// stays; 200000 exceeds 8 * 16666 = 133328 and becomes 16666. The distance must be strictly below
// the tolerance.
std::int64_t FrameTiming::clampAndSnap(std::int64_t delta) const {
    if (delta > 8 * desired)
        delta = desired;
    for (std::int64_t snap : snaps) {
        const std::int64_t distance = delta > snap ? delta - snap : snap - delta;
        if (distance < tolerance)
            return snap;
    }
    return delta;
}

// Catches what clampAndSnap cannot: deltas that are each acceptable but add up because the updates
// take longer than the time they cover. Dropping the backlog slows the game down instead of
// letting it fall further behind.
std::int64_t FrameTiming::accumulate(std::int64_t& accumulator, std::int64_t delta) const {
    accumulator += delta;
    if (accumulator > 8 * desired) {
        accumulator = 0;
        return desired;
    }
    return delta;
}

// With vsync a frame may come in slightly short, so a step may start up to the tolerance early: at
// 16166 instead of 16666 ticks. The accumulator then goes a little below zero, and the following
// frames pay that back.
std::int64_t FrameTiming::stepThreshold(std::int64_t updatesPerStep, bool vsync) const {
    const std::int64_t threshold = updatesPerStep * desired;
    return vsync ? threshold - tolerance : threshold;
}

std::int64_t FrameTiming::idleTicks(std::int64_t accumulator, std::int64_t elapsed,
                                    std::int64_t updatesPerStep) const {
    // Wake half the snapping tolerance early: the next frame's delta then lands within the
    // tolerance of a period and counts as exactly one.
    const std::int64_t remaining =
        stepThreshold(updatesPerStep, false) - accumulator - elapsed - tolerance / 2;
    return remaining > 0 ? remaining : 0;
}

// Halving both sides keeps the proportions: 1280x720 on a 1024x768 desktop becomes 640x360. A
// 4000x1 window cannot be halved, so its width is cut to the desktop's.
void fitWindowToDesktop(int& width, int& height, int desktopWidth, int desktopHeight) {
    if (desktopWidth <= 0 || desktopHeight <= 0)
        return;
    while ((width > desktopWidth || height > desktopHeight) && width > 1 && height > 1) {
        width /= 2;
        height /= 2;
    }
    // A side that halving could not bring down (the other reached one pixel first) is cut to
    // the desktop: a window larger than the display fails to open at every start.
    width = std::min(width, desktopWidth);
    height = std::min(height, desktopHeight);
}

void forEachCodePoint(const char* text, const std::function<void(int)>& deliver) {
    // The state carries over from byte to byte: after the first byte of a two-byte character it is
    // neither accept nor reject, and the second byte completes the code point. A sequence cut off
    // by the NUL delivers nothing, while code points delivered before an invalid one stand.
    std::uint32_t state = Utf8Accept;
    std::uint32_t codePoint = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        utf8Decode(state, codePoint, static_cast<std::uint8_t>(*p));
        if (state == Utf8Accept)
            deliver(static_cast<int>(codePoint));
        else if (state == Utf8Reject)
            return;
    }
}

Game::Game(std::string title, int windowWidth, int windowHeight, bool vsync)
    : title(std::move(title)), drawableWidth(windowWidth), drawableHeight(windowHeight),
      vsync(vsync) {}

// Each part is tested because init may have failed halfway. The order matters: the context goes
// before its window, and the controllers are closed while SDL is still running.
Game::~Game() {
    if (glContext)
        SDL_GL_DeleteContext(glContext);
    if (window)
        SDL_DestroyWindow(window);
    if (sdlStarted_) {
        Input::instance().closeControllers();
        SDL_Quit();
    }
}

// The format must hold exactly one %s, for detail. The log gets the whole message; startError
// keeps at most 511 bytes of it, as its own copy, since SDL reuses the buffer behind SDL_GetError.
bool Game::fail(const char* format, const char* detail) {
    Log::instance()->write(format, detail);
    char buffer[512];
    SDL_snprintf(buffer, sizeof buffer, format, detail);
    startError = buffer;
    return false;
}

// On failure the previous size stays. Before the first success that is -1, which
// fitWindowToDesktop takes as unknown.
void Game::readDesktopSize(int displayIndex) {
    SDL_DisplayMode mode;
    if (displayIndex >= 0 && SDL_GetDesktopDisplayMode(displayIndex, &mode) == 0) {
        desktopWidth = mode.w;
        desktopHeight = mode.h;
    }
}

namespace {

// Keeps every module loaded now (the GL driver and the X and audio libraries SDL opened at run
// time) mapped until the process ends. SDL and the driver unload them at shutdown; the blocks
// they keep in their own globals would then show up in leak checkers as leaks of an unknown
// module, hiding real ones. Pinned, they stay attributed to their library.
void keepLoadedLibrariesLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // Libraries loaded from disk appear with an absolute path; the main program has an
            // empty name and is passed over. RTLD_NOLOAD keeps dlopen from loading anything new,
            // and RTLD_NODELETE does the pinning. Returning 0 continues the walk.
            const char* name = info->dlpi_name;
            if (name && name[0] == '/')
                dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace

bool Game::init() {
    startError.clear();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
        return fail("SDL_Init error: %s\n", SDL_GetError());
    sdlStarted_ = true;
    SDL_version version;
    SDL_GetVersion(&version);
    Log::instance()->write("SDL initialized: %d.%d.%d\n", version.major, version.minor,
                           version.patch);

    Log::instance()->write("Creating window\n");
    readDesktopSize(0);
    int width = drawableWidth;
    int height = drawableHeight;
    fitWindowToDesktop(width, height, desktopWidth, desktopHeight);
    // Stored back so that the drawable size holds the fitted window size until a resize event
    // reports another.
    drawableWidth = width;
    drawableHeight = height;

    // The context's attributes only take effect when set before the window exists.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);

    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window)
        return fail("SDL_CreateWindow error: %s\n", SDL_GetError());
    Log::instance()->write("Window created\n");

    Log::instance()->write("Creating GL Context\n");
    glContext = SDL_GL_CreateContext(window);
    if (!glContext)
        return fail("Could not create GL Context: %s\n", SDL_GetError());
    // Makes GLEW load entry points even when the extension list it reads does not announce them,
    // as can happen on core profiles.
    glewExperimental = GL_TRUE;
    const GLenum glewResult = glewInit();
    // GLEW may report a missing GLX display under other window systems while the core entry
    // points still load; only note it.
    if (glewResult != GLEW_OK)
        Log::instance()->write("GLEW: %s\n",
                               reinterpret_cast<const char*>(glewGetErrorString(glewResult)));
    // glewInit may leave a GL error behind on core profiles; later error checks start clean.
    while (glGetError() != GL_NO_ERROR) {
    }

    // glGetString returns null on error, and null must not reach a %s.
    auto glString = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? reinterpret_cast<const char*>(s) : "";
    };
    // The zero is what gets logged when the context does not know the name, since GL then leaves
    // the value alone. GL_MAX_VIEWPORTS, for one, is newer than OpenGL 3.2.
    auto glInt = [](GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    };
    Log::instance()->write("[ogl] GL_VERSION: %s\n", glString(GL_VERSION));
    Log::instance()->write("[ogl] GL_VENDOR: %s\n", glString(GL_VENDOR));
    Log::instance()->write("[ogl] GL_RENDERER: %s\n", glString(GL_RENDERER));
    Log::instance()->write("[ogl] GL_MAX_VIEWPORTS: %i\n", glInt(GL_MAX_VIEWPORTS));
    Log::instance()->write("[ogl] GL_MAX_TEXTURE_IMAGE_UNITS: %i\n",
                           glInt(GL_MAX_TEXTURE_IMAGE_UNITS));
    Log::instance()->write("[ogl] GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS: %i\n",
                           glInt(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS));
    Log::instance()->write("[ogl] GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: %i\n",
                           glInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    Log::instance()->write("[ogl] GL_MAX_TEXTURE_SIZE: %i\n", glInt(GL_MAX_TEXTURE_SIZE));
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    Log::instance()->write("[ogl] GL_MAX_VIEWPORT_DIMS: %i x %i\n", dims[0], dims[1]);
    // A query the context refused leaves an error behind, which a later check would blame on
    // unrelated code.
    while (glGetError() != GL_NO_ERROR) {
    }

    // The swap interval set below applies to the current context.
    SDL_GL_MakeCurrent(window, glContext);

    // An interval of -1 asks for adaptive vsync: swaps wait for the display, but a late one is
    // shown at once. If the driver refuses, swapping goes unsynchronised and swapPaced stays
    // false, so run sleeps between frames instead.
    swapPaced = false;
    if (!vsync) {
        SDL_GL_SetSwapInterval(0);
        Log::instance()->write("Vsync off\n");
    } else if (SDL_GL_SetSwapInterval(-1) != 0) {
        SDL_GL_SetSwapInterval(0);
        Log::instance()->write("Defaulting to vsync off\n");
    } else {
        swapPaced = true;
        Log::instance()->write("Using swap_control_tear\n");
    }

    Log::instance()->write("Display Size: %i x %i\n", desktopWidth, desktopHeight);

    Input& input = Input::instance();
    input.game = this;
    // Registered before loadContent, so the input object comes ahead of callbacks that the game
    // adds there. SDL passes a device index when a controller is added but an instance id when it
    // is removed.
    controllerAddedCallbacks.push_back([&input](int device) { input.onControllerAdded(device); });
    controllerRemovedCallbacks.push_back([&input](int id) { input.onControllerRemoved(id); });

    keepLoadedLibrariesLoaded();
    loadContent();
    // Repeated because loading content can bring in further libraries.
    keepLoadedLibrariesLoaded();
    // loadContent returns nothing; it reports failure by setting startError, which was cleared at
    // the top of init.
    if (!startError.empty()) {
        Log::instance()->write("Start error: %s\n", startError.c_str());
        return false;
    }
    return true;
}

// Returns to its caller, so the code after the call still runs, as does the rest of the current
// frame. Called from loadContent, it does not by itself make init fail; run then returns without
// drawing a frame.
void Game::abortWithError(const std::string& reason) {
    Log::instance()->write("Fatal error: %s\n", reason.c_str());
    const std::string message = "The game cannot go on.\n\n" + reason;
    if (showError)
        showError(message);
    else
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), window);
    exitStatus = 1;
    quit = true;
}

void Game::run() {
    const double dt = 1.0 / updatesPerSecond;
    const FrameTiming timing = FrameTiming::make(
        static_cast<std::int64_t>(SDL_GetPerformanceFrequency()), updatesPerSecond);
    // Taken here so that the time spent loading does not count towards the first frame.
    std::int64_t previous = static_cast<std::int64_t>(SDL_GetPerformanceCounter());
    bool presented = false;

    while (!quit) {
        const std::int64_t now = static_cast<std::int64_t>(SDL_GetPerformanceCounter());
        std::int64_t delta = timing.clampAndSnap(now - previous);
        // The raw reading, not the snapped one, so rounding in one frame does not shift the
        // measurement of the next.
        previous = now;
        delta = timing.accumulate(accumulator, delta);

        pollEvents();
        const double frameSeconds = static_cast<double>(delta) / timing.frequency;

        // Asked anew each frame, so a change to the vsync fields takes effect on the next one.
        const bool paced = !pacesItself();
        const std::int64_t threshold = timing.stepThreshold(updatesPerStep, paced);
        // With one update per step, a threshold of 16666 and 40000 ticks saved up, two steps run
        // and 6668 ticks remain. A desired of zero would never lower the accumulator, hence the
        // second test.
        while (accumulator >= threshold && timing.desired > 0) {
            for (std::int64_t i = 0; i < updatesPerStep; ++i) {
                // Polled for each update, not each frame, so that updates catching up in one frame
                // each read the input afresh.
                Input::instance().poll();
                update(dt);
                accumulator -= timing.desired;
            }
        }

        if (beginDraw()) {
            draw(frameSeconds);
            endDraw();
            SDL_GL_SwapWindow(window);
            // Marks in the log (and for the start-up benchmark) when the player first sees a
            // picture.
            if (!presented) {
                presented = true;
                Log::instance()->write("First frame presented\n");
            }
        }

        // Without vsync in effect (off, or refused by the driver) nothing paces the loop: rest
        // until shortly before the next step.
        if (!paced && !quit) {
            // Counted from the start of the frame, so the time spent on events, updates and
            // drawing shortens the sleep.
            const std::int64_t elapsed =
                static_cast<std::int64_t>(SDL_GetPerformanceCounter()) - now;
            const std::int64_t idle = timing.idleTicks(accumulator, elapsed, updatesPerStep);
            if (idle > 0)
                std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<std::int64_t>(
                    static_cast<double>(idle) * 1e9 / static_cast<double>(timing.frequency))));
        }
    }
}

namespace {

// Calls every callback of a list in the order they were added. The list is copied first, so a
// callback that adds to it cannot invalidate the walk; empty functions are passed over.
void dispatch(const std::vector<std::function<void(int)>>& list, int value) {
    if (list.empty())
        return;
    // A callback removed from the list during the walk is therefore still called this time.
    const std::vector<std::function<void(int)>> callbacks = list;
    for (const std::function<void(int)>& callback : callbacks)
        if (callback)
            callback(value);
}

} // namespace

// Runs before the frame's updates, so they see the newest events. Setting quit does not stop the
// draining, and the current frame still completes.
void Game::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_MOVED:
                // The window may now be on another display with a different desktop size.
                if (window)
                    readDesktopSize(SDL_GetWindowDisplayIndex(window));
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // Asks for the size in pixels, which is what drawing needs and can differ from the
                // window's size in screen units.
                if (window)
                    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
                onResize(drawableWidth, drawableHeight);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                hasFocus = true;
                onFocusGained();
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                hasFocus = false;
                onFocusLost();
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
            // Scancodes name physical keys, whatever the keyboard layout. Repeats from a held key
            // are passed on too.
            dispatch(keyDownCallbacks, event.key.keysym.scancode);
            break;
        case SDL_KEYUP:
            dispatch(keyUpCallbacks, event.key.keysym.scancode);
            break;
        case SDL_TEXTINPUT: {
            // Copied once for the whole text, so a callback that changes the list affects only
            // later events.
            const std::vector<std::function<void(int)>> callbacks = textInputCallbacks;
            forEachCodePoint(event.text.text, [&callbacks](int codePoint) {
                for (const std::function<void(int)>& callback : callbacks)
                    if (callback)
                        callback(codePoint);
            });
            break;
        }
        case SDL_MOUSEWHEEL: {
            // SDL negates the amount when the system scrolls in the flipped direction; negating it
            // again gives callbacks one sign convention. A purely horizontal scroll reaches them
            // as 0.
            int y = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                y = -y;
            dispatch(mouseWheelCallbacks, y);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            dispatch(controllerAddedCallbacks, event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            dispatch(controllerRemovedCallbacks, event.cdevice.which);
            break;
        case SDL_AUDIODEVICEADDED:
            // Recording devices are ignored, here and on removal. As with controllers, an added
            // device comes as an index and a removed one as an id, so the two numbers must not be
            // compared.
            if (!event.adevice.iscapture)
                dispatch(audioDeviceAddedCallbacks, static_cast<int>(event.adevice.which));
            break;
        case SDL_AUDIODEVICEREMOVED:
            if (!event.adevice.iscapture) {
                Log::instance()->write("Audio device (%u) removed", event.adevice.which);
                dispatch(audioDeviceRemovedCallbacks, static_cast<int>(event.adevice.which));
            }
            break;
        default:
            break;
        }
    }
}

} // namespace qel
