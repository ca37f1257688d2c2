// Start-up cost of the game on the generated content.
// - BM_ProgramToFirstFrame runs the real game program: from just before the process is created
//   to the log line the game writes after presenting its first frame, and the program's peak
//   memory.
// - BM_StartToFirstFrame, in this process: from a fresh game object to the first frame presented
//   (window, context, audio, every start-up load, one step and one frame).
// Needs a display: run it under xvfb-run.
#include "engine/file_io.h"
#include "game/qorva.h"
#include "game/settings.h"
#include "tests/support/child_program.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <physfs.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double bootSeconds() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs the game program in a fresh folder until it says its first frame is up, then quits it.
// Gives the seconds from fork to that line, and the program's peak resident memory.
struct ProgramStart {
    double seconds = -1.0;
    double peakMegabytes = 0.0;
};

ProgramStart runProgramToFirstFrame(const std::filesystem::path& dir) {
    const double begin = bootSeconds();
    ProgramStart result;
    const testsupport::ChildRun run = testsupport::runChild(
        QORVA_GAME_EXE, dir, {"-logconsole"}, {}, [&](const std::string& output) {
            if (output.find("First frame presented") == std::string::npos)
                return false;
            result.seconds = bootSeconds() - begin;
            return true;
        });
    result.peakMegabytes = run.peakMegabytes;
    return result;
}

void BM_ProgramToFirstFrame(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qorva-bench-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::error_code ec;
    std::filesystem::create_directory_symlink(std::filesystem::absolute(QORVA_CONTENT_DIR),
                                              dir / "content", ec);
    double peak = 0.0;
    std::vector<double> starts;
    for (auto _ : state) {
        const ProgramStart start = runProgramToFirstFrame(dir);
        if (start.seconds < 0.0) {
            state.SkipWithError("the game never presented a frame");
            break;
        }
        state.SetIterationTime(start.seconds);
        starts.push_back(start.seconds);
        peak = std::max(peak, start.peakMegabytes);
    }
    std::filesystem::remove_all(dir, ec);
    state.counters["peak_rss_MB"] = peak;
    // Each child is timed from just before it is created, so its own start is counted whole and
    // nothing of this process is.
    if (!starts.empty()) {
        std::sort(starts.begin(), starts.end());
        state.counters["first_frame_since_process_start_s"] = starts[starts.size() / 2];
    }
}

void BM_StartToFirstFrame(benchmark::State& state) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("qorva-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    PHYSFS_init("qorva");
    PHYSFS_setSaneConfig("Ambermoth", "QORVA", "7z", 0, 1);
    qel::mountGameContent(QORVA_CONTENT_DIR);
    Settings::instance()->loadGraphics();

    for (auto _ : state) {
        const double begin = bootSeconds();
        QORVA game(1280, 720, false);
        if (!game.init()) {
            state.SkipWithError(game.startError.c_str());
            break;
        }
        game.pollEvents();
        game.update(1.0 / 60.0);
        game.draw(1.0 / 60.0);
        SDL_GL_SwapWindow(game.window);
        glFinish();
        const double end = bootSeconds();
        // The shutdown that follows is not part of the start.
        state.SetIterationTime(end - begin);
    }

    PHYSFS_deinit();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    state.counters["peak_rss_MB"] = peakMegabytes();
}

} // namespace

BENCHMARK(BM_ProgramToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
