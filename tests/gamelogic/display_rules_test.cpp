// Where the 400x224 picture lands in the window, the overscan view, sound paths, the hit-sound
// pitches and the rule for recording the window size: the game class's arithmetic, no window.
#include "engine/asset_path.h"
#include "engine/audio.h"
#include "game/qorva_logic.h"

#include <SDL.h>
#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <string>

namespace {

struct RectCase {
    int mode, w, h;
    float x, y, width, height;
};

TEST(DestinationRect, PlacesThePictureByStretchMode) {
    const RectCase cases[] = {
        // Pixel exact: centred 1:1 with integer halving.
        {0, 1280, 720, 440, 248, 400, 224},
        {0, 401, 225, 0, 0, 400, 224},
        {0, 400, 224, 0, 0, 400, 224},
        // Pixel exact in a window too narrow falls back to aspect fit (bars above and below).
        {0, 399, 720, 0, (720 - 399 * 224 / 400.0f) * 0.5f, 399, 399 * 224 / 400.0f},
        // Aspect fit: wide window -> bars left and right; tall window -> bars above and below.
        {1, 1000, 224, 300, 0, 400, 224},
        {1, 400, 400, 0, 88, 400, 224},
        {1, 1280, 720, 0, 1.6f, 1280, 716.8f},
        {1, 800, 448, 0, 0, 800, 448},
        // Fill ignores the aspect.
        {2, 640, 480, 0, 0, 640, 480},
        // Unknown modes draw the picture at its own size in the corner.
        {3, 1280, 720, 0, 0, 400, 224},
        {-1, 1280, 720, 0, 0, 400, 224},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " window " << c.w << "x" << c.h);
        const qel::gfx::DestRect r = destinationRect(c.mode, c.w, c.h);
        EXPECT_NEAR(r.x, c.x, 1e-3);
        EXPECT_NEAR(r.y, c.y, 1e-3);
        EXPECT_NEAR(r.width, c.width, 1e-3);
        EXPECT_NEAR(r.height, c.height, 1e-3);
    }
}

TEST(DestinationRect, ZeroHeightWindowDoesNotDivideByZero) {
    const qel::gfx::DestRect r = destinationRect(1, 640, 0);
    EXPECT_FLOAT_EQ(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.width, 640.0f);
}

// Where a window point ends up in normalised device coordinates.
glm::vec2 toDevice(const glm::mat4& m, float x, float y) {
    const glm::vec4 p = m * glm::vec4(x, y, 0.0f, 1.0f);
    return {p.x / p.w, p.y / p.w};
}

TEST(Overscan, MagnifiesAboutTheWindowCentre) {
    struct Case {
        int scale;
        float left, right, top, bottom;
    } cases[] = {
        {100, 0, 1280, 0, 720},
        {0, 0, 1280, 0, 720},   // read as 0: counts as 100
        {-20, 0, 1280, 0, 720}, // nonsense counts as 100 too
        {150, 640 - 640 / 1.5f, 640 + 640 / 1.5f, 360 - 360 / 1.5f, 360 + 360 / 1.5f},
        {50, -640, 1920, -360, 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const OverscanView v = overscanView(c.scale, 1280, 720);
        EXPECT_NEAR(v.left, c.left, 1e-3);
        EXPECT_NEAR(v.right, c.right, 1e-3);
        EXPECT_NEAR(v.top, c.top, 1e-3);
        EXPECT_NEAR(v.bottom, c.bottom, 1e-3);
        // The view's top-left corner is the top-left of the screen (y up in device space).
        const glm::vec2 corner = toDevice(overscanProjection(c.scale, 1280, 720), v.left, v.top);
        EXPECT_NEAR(corner.x, -1.0f, 1e-5);
        EXPECT_NEAR(corner.y, 1.0f, 1e-5);
    }
    // An odd window halves by integer: the centre is (640, 360) for 1281 x 721.
    const OverscanView odd = overscanView(200, 1281, 721);
    EXPECT_NEAR(odd.left, 320.0f, 1e-3);
    EXPECT_NEAR(odd.bottom, 540.0f, 1e-3);
}

TEST(ScreenProjection, MapsTheViewCornersYDown) {
    const glm::mat4 m = screenProjection();
    EXPECT_NEAR(toDevice(m, 0, 0).x, -1.0f, 1e-6);
    EXPECT_NEAR(toDevice(m, 0, 0).y, 1.0f, 1e-6);
    EXPECT_NEAR(toDevice(m, 400, 224).x, 1.0f, 1e-6);
    EXPECT_NEAR(toDevice(m, 400, 224).y, -1.0f, 1e-6);
}

TEST(SoundPath, AddsFolderAndExtensionOnlyWhenMissing) {
    const std::pair<std::string, std::string> cases[] = {
        {"zap", "audio/zap.wav"},
        {"audio/zap.wav", "audio/zap.wav"},
        {"audio/zap", "audio/zap.wav"},
        {"zap.wav", "audio/zap.wav"},
        {"a.wav", "audio/a.wav"},
        // Case-sensitive on both ends.
        {"zap.WAV", "audio/zap.WAV.wav"},
        {"Audio/zap.wav", "audio/Audio/zap.wav"},
        // ".wav" alone is too short to count as the extension.
        {".wav", "audio/.wav.wav"},
        // A name shorter than the folder never has it.
        {"audio", "audio/audio.wav"},
        {"", "audio/.wav"},
        {"music/pause.wav", "audio/music/pause.wav"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(assetPath(AssetKind::Sound, name), path) << name;
}

TEST(HitSound, PitchesFollowTheXorshiftSequenceFromItsSeed) {
    AudioSystem audio; // no engine: only the pitch state is used
    const float expected[] = {0.08252215385437012f, 0.10228854417800903f, -0.026654541492462158f,
                              -0.16724348068237305f, -0.3770797848701477f};
    for (float p : expected)
        EXPECT_FLOAT_EQ(audio.nextJitterPitch(), p);
    EXPECT_EQ(audio.jitterState, 0x1F77B2BCu);
    for (int i = 0; i < 10000; ++i) {
        const float p = audio.nextJitterPitch();
        ASSERT_GE(p, -0.5f);
        ASSERT_LE(p, 0.5f);
    }
}

TEST(WindowSizeRule, RecordsOnlyPlainWindowsAfterTheOptionsWereRead) {
    struct Case {
        bool optionsLoaded;
        std::uint32_t flags;
        bool record;
    } cases[] = {
        {true, 0, true},
        {true, SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN, true},
        {false, 0, false},
        {true, SDL_WINDOW_MAXIMIZED, false},
        {true, SDL_WINDOW_FULLSCREEN, false},
        {true, SDL_WINDOW_FULLSCREEN_DESKTOP, false},
        {false, SDL_WINDOW_FULLSCREEN_DESKTOP, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldRecordWindowSize(c.optionsLoaded, c.flags), c.record)
            << c.optionsLoaded << " " << std::hex << c.flags;
}

} // namespace
