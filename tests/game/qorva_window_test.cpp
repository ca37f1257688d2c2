// The game object in a real window on the generated content: it boots to the splash, scales the
// 400x224 picture into the window by stretch mode and overscan, takes a key press through to the
// title menu, and loads everything it names without a missing file, animation or text.
#include "engine/input.h"
#include "engine/log.h"
#include "frontend/title_scenes.h"
#include "game/qorva.h"
#include "game/settings.h"
#include "play/gameplay_scene.h"
#include "tests/support/damaged_content.h"
#include "tests/support/fakes.h"
#include "tests/support/fs_fixture.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kLetterbox = 0xFF191414; // (25, 20, 20)
constexpr std::uint32_t kSplashTop = 0xFFE04040; // the splash's top band
constexpr std::uint32_t kSplashBottom = 0xFF40C0E0;

// The window's back buffer, top row first, as ARGB words.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
        return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
               (std::uint32_t{p[1]} << 8) | p[2];
    }
};

class QorvaWindowTest : public qtest::FsTest {
protected:
    void SetUp() override {
        qtest::FsTest::SetUp();
        saved = *Settings::instance();
        Log::instance()->history.clear();
    }
    void TearDown() override {
        game.reset();
        Settings& settings = *Settings::instance();
        settings.stretch_mode = saved.stretch_mode;
        settings.overscan_scale = saved.overscan_scale;
        settings.window_mode = saved.window_mode;
        Input::instance().players[currentPlayer] = PlayerInput{};
        qtest::FsTest::TearDown();
    }

    void start(int w, int h) {
        game = std::make_unique<QORVA>(w, h, false);
        ASSERT_TRUE(game->init()) << game->startError;
        ASSERT_EQ(game->drawableWidth, w);
        ASSERT_EQ(game->drawableHeight, h);
    }

    // One fixed step and one frame, as the main loop runs them; returns the drawn picture.
    Screen frame() {
        game->pollEvents();
        Input::instance().poll();
        game->update(1.0 / 60.0);
        game->draw(1.0 / 60.0);
        Screen screen;
        screen.width = game->drawableWidth;
        screen.height = game->drawableHeight;
        screen.rgba.resize(static_cast<std::size_t>(screen.width) * screen.height * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, screen.width, screen.height, GL_RGBA, GL_UNSIGNED_BYTE,
                     screen.rgba.data());
        SDL_GL_SwapWindow(game->window);
        return screen;
    }

    Screen frames(int n) {
        Screen last;
        for (int i = 0; i < n; ++i)
            last = frame();
        return last;
    }

    std::vector<std::string> troubleInLog() const {
        std::vector<std::string> found;
        for (const std::string& line : Log::instance()->lines())
            for (const char* bad : {"File does not exist", "Could not find animation",
                                    "!!MISSING KEY!!", "Sound error", "No game font"})
                if (line.find(bad) != std::string::npos)
                    found.push_back(line);
        return found;
    }

    Settings saved;
    std::unique_ptr<QORVA> game;
};

// Expects the splash inside [x0, x1) x [y0, y1) (red band on top, blue at the bottom) and the
// letterbox colour just outside it wherever the window extends past it.
void expectPicture(const Screen& s, int x0, int y0, int x1, int y1) {
    const int cx = (x0 + x1) / 2;
    const int cy = (y0 + y1) / 2;
    EXPECT_EQ(s.at(cx, y0 + 2), kSplashTop);
    EXPECT_EQ(s.at(cx, y1 - 3), kSplashBottom);
    EXPECT_EQ(s.at(x0 + 2, y0 + 2), kSplashTop);
    EXPECT_EQ(s.at(x1 - 3, y1 - 3), kSplashBottom);
    if (x0 > 2) {
        EXPECT_EQ(s.at(x0 - 3, cy), kLetterbox);
    }
    if (x1 < s.width - 2) {
        EXPECT_EQ(s.at(x1 + 2, cy), kLetterbox);
    }
    if (y0 > 2) {
        EXPECT_EQ(s.at(cx, y0 - 3), kLetterbox);
    }
    if (y1 < s.height - 2) {
        EXPECT_EQ(s.at(cx, y1 + 2), kLetterbox);
    }
}

TEST_F(QorvaWindowTest, BootsToTheSplashWithEveryNamedFilePresent) {
    Settings::instance()->stretch_mode = 1;
    Settings::instance()->overscan_scale = 100;
    start(800, 448);
    EXPECT_EQ(gameInstance, game.get());
    ASSERT_TRUE(game->font);
    ASSERT_TRUE(game->l10n);
    ASSERT_TRUE(game->renderTarget && game->renderTarget->complete());
    EXPECT_EQ(game->font->fallbackGlyph.id, static_cast<std::uint32_t>('?'));

    // The first frame needs only the splash; the title loads under it once it is up.
    const auto& stack = game->sceneManager.scenes;
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_TRUE(game->backgrounds.empty());
    frames(1);
    ASSERT_EQ(stack.size(), 1u);

    // Bottom to top: background, logo, title menu, press start, splash.
    frames(1);
    ASSERT_EQ(stack.size(), 5u);
    EXPECT_NE(dynamic_cast<MainMenuBackgroundScene*>(stack[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<LogoScene*>(stack[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<MainMenuScene*>(stack[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<PressStartScene*>(stack[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<PreGameSplashScene*>(stack[4].get()), nullptr);
    ASSERT_EQ(game->backgrounds.size(), 4u);
    for (const auto& background : game->backgrounds)
        EXPECT_TRUE(background);

    // The window has the picture's aspect: aspect fit fills it exactly, doubled.
    expectPicture(frames(5), 0, 0, 800, 448);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

TEST_F(QorvaWindowTest, PlacesThePictureByStretchModeAndOverscan) {
    struct Case {
        int mode, overscan;
        int x0, y0, x1, y1; // where the picture lands in a 1000 x 300 window
    } cases[] = {
        {0, 100, 300, 38, 700, 262},  // 1:1, centred
        {1, 100, 233, 0, 767, 300},   // aspect fit: 300 * 400 / 224 = 535.7 wide, bars left/right
        {2, 100, 0, 0, 1000, 300},    // fill
        {7, 100, 0, 0, 400, 224},     // unknown mode: own size at the corner
        {2, 50, 250, 75, 750, 225},   // fill at half size about the centre
        {0, 200, 100, -74, 900, 374}, // 1:1 magnified twice: top and bottom cropped
    };
    start(1000, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " overscan " << c.overscan);
        Settings::instance()->stretch_mode = c.mode;
        Settings::instance()->overscan_scale = c.overscan;
        const Screen s = frames(2);
        if (c.y0 >= 0) {
            expectPicture(s, c.x0, c.y0, c.x1, c.y1);
        } else {
            // Cropped vertically: the middle of the picture fills the window's height.
            EXPECT_EQ(s.at(c.x0 - 3, 150), kLetterbox);
            EXPECT_EQ(s.at(c.x0 + 2, 2), kSplashTop);
            EXPECT_EQ(s.at(c.x1 - 3, 297), kSplashBottom);
            EXPECT_EQ(s.at(c.x1 + 2, 150), kLetterbox);
        }
    }
}

using testsupport::FakeKeyboard;

TEST_F(QorvaWindowTest, AKeyPressAfterTheSplashReachesTheTitleMenu) {
    FakeKeyboard keyboard;
    Input::instance().setDevices(&keyboard);
    struct Restore {
        ~Restore() { Input::instance().setDevices(nullptr); }
    } restore;
    start(400, 224);
    // The splash leaves after 4 s plus its 0.5 s fade; press start is then on top.
    frames(4 * 60 + 40);
    const auto& stack = game->sceneManager.scenes;
    ASSERT_EQ(stack.size(), 4u);
    auto* prompt = dynamic_cast<PressStartScene*>(stack.back().get());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->prompt, "PRESS START");

    // A key goes down for a few steps and comes back up.
    keyboard.keys[SDL_SCANCODE_RETURN] = 1;
    frames(3);
    keyboard.keys[SDL_SCANCODE_RETURN] = 0;
    // The prompt blinks out over one second.
    frames(70);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_NE(dynamic_cast<MainMenuScene*>(stack.back().get()), nullptr);
    EXPECT_EQ(stack.back()->state, qel::SceneState::Active);
    EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
}

TEST_F(QorvaWindowTest, ShutsDownWhileTheContextStillExists) {
    start(640, 360);
    frames(3);
    game->playHitSound();
    game->playMenuMusic();
    ASSERT_NE(game->menuMusic, nullptr);
    frames(3);
    game.reset(); // content, voices and GL objects go first; no sanitizer or GL complaint
    EXPECT_EQ(gameInstance, nullptr);
    EXPECT_TRUE(Log::instance()->lines().size() > 0);
}

// Content a player cannot do without ends in a message and a failing exit, never a black screen.
class MissingContentTest : public QorvaWindowTest {
protected:
    std::string contentDir() const override { return {}; }
};

TEST_F(MissingContentTest, StartWithoutContentFailsNamingWhatIsMissing) {
    game = std::make_unique<QORVA>(800, 450, false);
    EXPECT_FALSE(game->init());
    for (const char* file : {"font/jackey.fnt", "shaders/basic.glsl", "sprites/sprites.atlas"})
        EXPECT_NE(game->startError.find(file), std::string::npos) << game->startError;
}

// Essential files that are there but damaged stop the game once the splash is up (they are
// checked under it), with a message naming the file and a failing exit.
struct ContentDamage {
    const char* name;
    const char* file;
    std::function<std::string(std::string)> damage;
    const char* named; // what the message names; null: the title comes up
};

std::string firstHalf(std::string bytes) {
    return bytes.substr(0, bytes.size() / 2);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

const ContentDamage kContentDamages[] = {
    {"Undamaged", "shaders/basic.glsl", [](std::string bytes) { return bytes; }, nullptr},
    {"ShaderCutInHalf", "shaders/basic.glsl", firstHalf, "shaders/basic.glsl"},
    {"ShaderWithoutFragmentStage", "shaders/basic.glsl",
     [](std::string bytes) { return bytes.substr(0, bytes.find("!fragment")); },
     "shaders/basic.glsl"},
    {"ShaderThatDoesNotLink", "shaders/dither.glsl",
     [](std::string bytes) { return replaceAll(bytes, "void main(", "void mian("); },
     "shaders/dither.glsl"},
    {"ShaderOfGarbage", "shaders/dither.glsl",
     [](std::string) { return std::string("!vertex\n\x01\x02 garbage\n!fragment\n{{{\n"); },
     "shaders/dither.glsl"},
    {"AtlasCutInHalf", "sprites/sprites.atlas", firstHalf, "sprites/sprites.atlas"},
    {"AtlasOfOneByte", "sprites/sprites.atlas", [](std::string) { return std::string("\x80"); },
     "sprites/sprites.atlas"},
    {"AtlasNamingAMissingSheet", "sprites/sprites.atlas",
     [](std::string bytes) {
         bytes.at(static_cast<std::size_t>(bytes.at(0))) = 'x';
         return bytes;
     },
     "sprites/sprites.pnx"},
    {"SheetCutInHalf", "sprites/sprites.png", firstHalf, "sprites/sprites.png"},
};

class DamagedContentTest : public QorvaWindowTest,
                           public ::testing::WithParamInterface<ContentDamage> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qorva-damaged-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::filesystem::path(pattern) / "content";
        ASSERT_TRUE(qtest::makeDamagedContent(folder, GetParam().file, GetParam().damage));
        QorvaWindowTest::SetUp();
    }
    void TearDown() override {
        QorvaWindowTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder.parent_path(), ec);
    }
    std::string contentDir() const override { return folder.string(); }

    std::filesystem::path folder;
};

TEST_P(DamagedContentTest, TheGameStopsNamingTheDamagedFile) {
    const ContentDamage& damage = GetParam();
    start(800, 450);
    std::string shown;
    game->showError = [&shown](const std::string& message) { shown = message; };
    for (int i = 0; i < 5 && !game->quit && game->sceneManager.scenes.size() == 1; ++i)
        frame();
    if (!damage.named) {
        EXPECT_FALSE(game->quit) << shown;
        EXPECT_EQ(game->sceneManager.scenes.size(), 5u);
        // The title menu shares the atlas the check loaded: one atlas, one sheet.
        std::size_t atlases = 0, sheets = 0;
        for (const auto& entry : game->content.entries) {
            atlases += entry->path == "sprites/sprites.atlas";
            sheets += entry->path == "sprites/sprites.png";
        }
        EXPECT_EQ(atlases, 1u);
        EXPECT_EQ(sheets, 1u);
        return;
    }
    EXPECT_TRUE(game->quit);
    EXPECT_EQ(game->exitStatus, 1);
    EXPECT_NE(shown.find("damaged"), std::string::npos) << shown;
    EXPECT_NE(shown.find(damage.named), std::string::npos) << shown;
    // Only the damaged file is listed, one line each; the title never came up.
    std::size_t listed = 0;
    for (std::size_t at = shown.find("\n    "); at != std::string::npos;
         at = shown.find("\n    ", at + 1))
        ++listed;
    EXPECT_EQ(listed, 1u) << shown;
    EXPECT_EQ(game->sceneManager.scenes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Essential, DamagedContentTest, ::testing::ValuesIn(kContentDamages),
                         [](const ::testing::TestParamInfo<ContentDamage>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(QorvaWindowTest, AStageWithoutItsMapStopsTheGameWithAMessage) {
    start(800, 450);
    std::string shown;
    game->showError = [&shown](const std::string& message) { shown = message; };
    auto scene = std::make_shared<GameplayScene>(1, "maps/no-such-stage.lua");
    scene->load();
    EXPECT_NE(shown.find("maps/no-such-stage.lua"), std::string::npos) << shown;
    EXPECT_TRUE(game->quit);
    EXPECT_EQ(game->exitStatus, 1);
}

} // namespace
