// The application class under a real X server: window and core context, the fixed-step loop,
// event dispatch, failure to start, and the shutdown order.
#include "engine/game.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs qel::Game through a subclass that counts its hook calls and checks the times passed to
// them. What happens during destruction is written to a global record, since the game object is
// gone when the test looks at it. Each test builds its own game and calls init() before relying on
// a window, a context or events. Input is simulated by pushing SDL events, which the game then
// takes from the queue by itself.
struct Teardown {
    bool contextCurrent = false;
    // Both defaults are failing values, so a destructor that never ran or found no context cannot
    // pass the check.
    GLenum textureError = GL_INVALID_OPERATION;
};
Teardown teardown;

class TestGame : public qel::Game {
public:
    // The default of -1 never matches the update count, which is 1 at its first comparison, so
    // such a game does not ask itself to quit.
    explicit TestGame(int quitAfter = -1, int w = 320, int h = 240)
        : qel::Game("test", w, h, false), quitAfter(quitAfter) {}

    // The game's own GL resources go while the context still exists.
    ~TestGame() override {
        // A derived destructor runs before its base's, so a current context here shows that
        // qel::Game has not yet torn it down.
        teardown.contextCurrent = SDL_GL_GetCurrentContext() != nullptr;
        if (teardown.contextCurrent) {
            glDeleteTextures(1, &texture);
            // OpenGL keeps an error until it is fetched, so a clean result also covers earlier
            // calls whose errors nobody read.
            teardown.textureError = glGetError();
        }
    }

    void loadContent() override {
        ++loads;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    void update(double dt) override {
        EXPECT_DOUBLE_EQ(dt, 1.0 / 60);
        // The counter passes quitAfter once, so a single quit event is queued. It works only when
        // the loop next reads events; updates still due in this frame can follow.
        if (++updates == quitAfter) {
            SDL_Event event{};
            event.type = SDL_QUIT;
            SDL_PushEvent(&event);
        }
    }
    // Agrees on every second call, beginning with the second, so seven calls give three draws.
    // This is why the test compares draws with beginDraws / 2.
    bool beginDraw() override { return ++beginDraws % 2 == 0; }
    void draw(double frameSeconds) override {
        EXPECT_GT(frameSeconds, 0.0);
        ++draws;
    }
    void endDraw() override { ++endDraws; }
    // The flag is stored as the handler sees it, to show whether it changed before or after the
    // call.
    void onFocusLost() override { focusWhenLost.push_back(hasFocus); }
    void onFocusGained() override { focusWhenGained.push_back(hasFocus); }
    void onResize(int w, int h) override { resizes.push_back({w, h}); }

    int quitAfter;
    GLuint texture = 0;
    int loads = 0, updates = 0, beginDraws = 0, draws = 0, endDraws = 0;
    std::vector<bool> focusWhenLost, focusWhenGained;
    std::vector<std::pair<int, int>> resizes;
};

TEST(Game, StartsWithACoreContextRunsStepsAndQuits) {
    // Every TestGame destructor writes to this record, so it is reset to hold this game's result
    // only.
    teardown = {};
    {
        // The inner scope destroys the game before the teardown record is read.
        TestGame game(5);
        ASSERT_TRUE(game.init()) << game.startError;
        EXPECT_TRUE(game.startError.empty());
        ASSERT_NE(game.window, nullptr);
        ASSERT_NE(game.glContext, nullptr);
        EXPECT_EQ(game.loads, 1);
        EXPECT_GT(game.desktopWidth, 0);
        EXPECT_EQ(game.drawableWidth, 320);

        GLint major = 0, minor = 0, profile = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        // Version 3.2 becomes 32, so 3.3 and 4.x pass as well.
        EXPECT_GE(major * 10 + minor, 32);
        EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
        // The controller hot-plug handlers of the input manager are the only callbacks.
        EXPECT_EQ(game.controllerAddedCallbacks.size(), 1u);
        EXPECT_EQ(game.controllerRemovedCallbacks.size(), 1u);
        EXPECT_TRUE(game.keyDownCallbacks.empty());

        game.run();
        EXPECT_TRUE(game.quit);
        // Quit is tested once per frame, and a frame runs at most eight updates.
        EXPECT_GE(game.updates, 5);
        EXPECT_LE(game.updates, 5 + 8);
        // Drawing happens exactly on the frames where beginDraw agreed.
        EXPECT_EQ(game.draws, game.beginDraws / 2);
        // A frame that beginDraw refused skips endDraw along with draw.
        EXPECT_EQ(game.endDraws, game.draws);
    }
    EXPECT_TRUE(teardown.contextCurrent);
    EXPECT_EQ(teardown.textureError, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u); // SDL is shut down with the game
}

// Vsync wanted is not vsync had: the loop rests between frames itself unless the driver took a
// swap interval, and whatever the driver says the wanted flag stays as asked.
TEST(Game, LoopPacesItselfUnlessTheDriverGrantsVsync) {
    for (bool wanted : {false, true}) {
        SCOPED_TRACE(wanted ? "vsync wanted" : "vsync off");
        TestGame game;
        game.vsync = wanted;
        ASSERT_TRUE(game.init()) << game.startError;
        EXPECT_EQ(game.vsync, wanted);
        // SDL reports 0 for no vsync, 1 for vsync and -1 for adaptive vsync, so both nonzero
        // values count as granted. The query needs the context that init() made current.
        const bool granted = SDL_GL_GetSwapInterval() != 0;
        // With vsync off this must be false even if the driver reports an interval of its own.
        EXPECT_EQ(game.swapPaced, wanted && granted);
        EXPECT_EQ(game.pacesItself(), !(wanted && granted));
    }
}

TEST(Game, OversizedWindowIsHalvedToFitTheDesktop) {
    // Asks for a window of 5120 by 2880.
    TestGame game(-1, 4 * 1280, 4 * 720);
    ASSERT_TRUE(game.init()) << game.startError;
    EXPECT_LE(game.drawableWidth, game.desktopWidth);
    EXPECT_LE(game.drawableHeight, game.desktopHeight);
    int w = 0, h = 0;
    // SDL gives the window size in screen units and the drawable size in pixels; here the two must
    // agree.
    SDL_GetWindowSize(game.window, &w, &h);
    EXPECT_EQ(w, game.drawableWidth);
    EXPECT_EQ(h, game.drawableHeight);
}

// SDL_PushEvent takes a non-const pointer, hence the copy. It returns 1 only if the event was
// queued, so a filtered event fails too. A failed ASSERT leaves just this helper; the calling test
// goes on.
void push(const SDL_Event& event) {
    SDL_Event copy = event;
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
}

TEST(Game, EventsReachHandlersAndCallbacksInOrder) {
    TestGame game;
    ASSERT_TRUE(game.init()) << game.startError;
    game.pollEvents(); // whatever the server sent while the window opened
    game.focusWhenLost.clear();
    game.focusWhenGained.clear();
    game.resizes.clear();

    std::vector<std::string> calls;
    // Makes a callback that logs its label and argument. It holds calls by reference, so it may
    // run only while that vector exists.
    auto record = [&calls](const char* what) {
        return [&calls, what](int v) { calls.push_back(std::string(what) + std::to_string(v)); };
    };
    game.keyDownCallbacks.push_back(record("down1:"));
    game.keyDownCallbacks.push_back(nullptr); // an empty function is passed over
    game.keyDownCallbacks.push_back(record("down2:"));
    game.keyUpCallbacks.push_back(record("up:"));
    game.textInputCallbacks.push_back(record("text:"));
    game.mouseWheelCallbacks.push_back(record("wheel:"));
    // The input manager's own handler is taken out, so the made-up controller id 7 reaches the
    // recorder alone.
    game.controllerRemovedCallbacks.clear();
    game.controllerRemovedCallbacks.push_back(record("padgone:"));
    game.audioDeviceAddedCallbacks.push_back(record("audio+:"));
    game.audioDeviceRemovedCallbacks.push_back(record("audio-:"));

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_X;
    push(e);
    e.key.repeat = 1; // repeats are delivered too
    push(e);
    e.type = SDL_KEYUP;
    push(e);
    e = {};
    e.type = SDL_TEXTINPUT;
    // An "a", a two-byte "é" (code point 233), an invalid byte and a "b". Only 97 and 233 are
    // expected, so text after the invalid byte is dropped. The literal is split because "\xFFb"
    // would read the b as another hex digit.
    SDL_strlcpy(e.text.text,
                "a\xC3\xA9\xFF"
                "b",
                sizeof e.text.text);
    push(e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    push(e);
    // A flipped wheel has its sign reversed: the same y of 2 arrives as -2.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(e);
    e = {};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = 7;
    push(e);
    e = {};
    e.type = SDL_AUDIODEVICEADDED;
    e.adevice.which = 3;
    e.adevice.iscapture = 1; // recording devices are not reported
    push(e);
    e.adevice.iscapture = 0;
    push(e);
    e.type = SDL_AUDIODEVICEREMOVED;
    push(e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(e);

    game.pollEvents();
    const std::vector<std::string> expected = {"down1:" + std::to_string(SDL_SCANCODE_X),
                                               "down2:" + std::to_string(SDL_SCANCODE_X),
                                               "down1:" + std::to_string(SDL_SCANCODE_X),
                                               "down2:" + std::to_string(SDL_SCANCODE_X),
                                               "up:" + std::to_string(SDL_SCANCODE_X),
                                               "text:97",
                                               "text:233",
                                               "wheel:2",
                                               "wheel:-2",
                                               "padgone:7",
                                               "audio+:3",
                                               "audio-:3"};
    // Comparing the whole list checks the order and also what must be missing: the recording
    // device and the "b".
    EXPECT_EQ(calls, expected);
    // hasFocus is already updated when the handlers run.
    EXPECT_EQ(game.focusWhenLost, std::vector<bool>{false});
    // One element each also shows that the handlers ran exactly once.
    EXPECT_EQ(game.focusWhenGained, std::vector<bool>{true});
    EXPECT_FALSE(game.quit);
}

TEST(Game, FailingToStartIsReportedNotFatal) {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // The value is copied because setenv may invalidate the pointer from getenv. The pointer
    // itself is later only tested for null, to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    {
        // This game never gets a context, so its destructor must skip the OpenGL calls.
        TestGame game;
        EXPECT_FALSE(game.init());
        EXPECT_NE(game.startError.find("SDL_Init error"), std::string::npos) << game.startError;
        // Content is not loaded when the start fails.
        EXPECT_EQ(game.loads, 0);
        EXPECT_EQ(game.window, nullptr);
    }
    // The driver setting must be restored before the second start, which reads it again.
    if (old)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    // A later start in the same process still works.
    TestGame game;
    EXPECT_TRUE(game.init()) << game.startError;
}

} // namespace
