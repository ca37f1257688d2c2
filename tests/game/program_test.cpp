// The game program itself: it starts under the X server, runs until it is told to quit and shuts
// down with exit status 0; when it cannot start it says so and exits non-zero instead of hanging.
#include "tests/support/child_program.h"
#include "tests/support/damaged_content.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitStatus = -1; // -1: did not exit normally
    std::string output;
};

// Starts the game in dir with extra environment settings ("NAME=value", or "NAME" to unset).
// When quitOn is not empty, quits it once that text has appeared in the game's console log.
Outcome runGame(const fs::path& dir, const std::vector<std::string>& env,
                const std::string& quitOn) {
    const testsupport::ChildRun run = testsupport::runChild(
        QORVA_GAME_EXE, dir, {"-LogConsole", "-logfile"}, env, [&](const std::string& output) {
            return !quitOn.empty() && output.find(quitOn) != std::string::npos;
        });
    return {run.exitStatus, run.output};
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qorva-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directory_symlink(QORVA_CONTENT_DIR, dir / "content");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The text of the one "<14 digits>-log.txt" file the game wrote, or empty.
    std::string logFile() const {
        std::string text;
        int count = 0;
        for (const auto& item : fs::directory_iterator(dir)) {
            const std::string name = item.path().filename().string();
            if (name.size() == 22 && name.substr(14) == "-log.txt" &&
                name.find_first_not_of("0123456789") == 14) {
                std::ifstream in(item.path());
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                ++count;
            }
        }
        return count == 1 ? text : std::string();
    }

    fs::path dir;
};

TEST_F(ProgramTest, StartsRunsAndShutsDownCleanlyWhenToldToQuit) {
    // The graphics settings are read before the window opens.
    // (PhysicsFS makes the preference folder $XDG_DATA_HOME/<application>.)
    fs::create_directories(dir / "data/QORVA");
    std::ofstream(dir / "data/QORVA/graphics") << "vsync: on\n";

    const Outcome outcome = runGame(dir, {}, "Display Size:");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("Window created\n"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("[ogl] GL_VERSION:"), std::string::npos);
    EXPECT_TRUE(outcome.output.find("Using swap_control_tear\n") != std::string::npos ||
                outcome.output.find("Defaulting to vsync off\n") != std::string::npos)
        << outcome.output;

    const std::string log = logFile();
    EXPECT_EQ(log.rfind("SDL initialized: ", 0), 0u) << log;
    EXPECT_NE(log.find("Creating GL Context\n"), std::string::npos);
}

TEST_F(ProgramTest, FailingToStartExitsNonZero) {
    // No display for the message box either, so nothing waits for a click.
    const Outcome outcome =
        runGame(dir, {"SDL_VIDEODRIVER=no-such-driver", "DISPLAY", "WAYLAND_DISPLAY"}, "");
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("SDL_Init error: "), std::string::npos) << outcome.output;
    EXPECT_NE(logFile().find("SDL_Init error: "), std::string::npos);
}

TEST_F(ProgramTest, DamagedContentStopsTheGameWithAMessageAndExitsNonZero) {
    fs::remove(dir / "content");
    ASSERT_TRUE(
        qtest::makeDamagedContent(dir / "content", "shaders/basic.glsl", [](std::string bytes) {
            return bytes.substr(0, bytes.size() / 2);
        }));
    // A window without an X server, so the message box cannot show and wait for a click.
    const Outcome outcome =
        runGame(dir, {"SDL_VIDEODRIVER=offscreen", "DISPLAY", "WAYLAND_DISPLAY"}, "");
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("Fatal error: The game's content is damaged"), std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("    shaders/basic.glsl: "), std::string::npos) << outcome.output;
}

} // namespace
