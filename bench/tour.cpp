// One game tours every stage as a player would: the stage entered at its first checkpoint and
// walked (right, jumping now and then), then entered at its last checkpoint, the boss arena,
// and walked into the boss fight. The sound cache and everything else the game keeps carry over
// from stage to stage, so a track unloaded by one scene and read again inside a later step shows
// here, and so does memory that grows stage after stage. Prints each part's median and worst
// step and ends with "tour: worst step <ms> ms, peak resident <MB> MB" (goals: 2 ms, 150 MB).
// Needs a display for the GL context (xvfb-run -a). QORVA_BENCH_TRACE=1 names the steps slower
// than the goal; QORVA_BENCH_TRACE_MS=<ms> those slower than <ms>.
#include "bench/bench_game.h"
#include "bench/bench_world.h"
#include "engine/audio.h"
#include "engine/file_io.h"
#include "engine/file_writer.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/input.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "hero/player.h"
#include "play/gameplay_scene.h"

#include <GL/glew.h>
#include <SDL.h>
#include <physfs.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double Step = 1.0 / 60.0;
constexpr int WalkSteps = 900;  // 15 s of play from each place
constexpr int ArenaSteps = 900; // into the boss fight and some way through its start
constexpr double GoalWorstMs = 2.0;
constexpr double GoalPeakMb = 150.0;

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// CPU time of the calling thread: a step's wall time less the time it waited for a core.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Part {
    double median = 0, worst = 0, worstCpu = 0;
    int worstStep = -1;
};

// Enters the stage at the checkpoint (the entering step is timed with the rest: a real game
// builds the scene inside a step too) and walks it.
Part play(QORVA& game, const std::string& stage, int checkpoint, int steps, int* checkpoints) {
    const char* over = std::getenv("QORVA_BENCH_TRACE_MS");
    double traceOver = over ? std::atof(over) : 0.0;
    if (traceOver <= 0 && std::getenv("QORVA_BENCH_TRACE"))
        traceOver = GoalWorstMs;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(steps) + 1);
    std::shared_ptr<GameplayScene> scene;
    auto begin = std::chrono::steady_clock::now();
    scene = std::make_shared<GameplayScene>(checkpoint, stage);
    game.sceneManager.pushScene(scene);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
            .count());
    if (checkpoints)
        *checkpoints = lastCheckpoint(*scene);
    Part part;
    for (int i = 0; i < steps; ++i) {
        std::uint64_t keys = actionMask(InputAction::Right);
        if (i % 60 < 12)
            keys |= actionMask(InputAction::Jump);
        if (i % 90 == 30)
            keys |= actionMask(InputAction::Attack);
        holdKeys(keys);
        begin = std::chrono::steady_clock::now();
        const double cpuBegin = threadCpuMs();
        scene->update(Step, false, false);
        game.audio->reapFinishedVoices();
        const double cpu = threadCpuMs() - cpuBegin;
        part.worstCpu = std::max(part.worstCpu, cpu);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count();
        times.push_back(ms);
        // The monotonic start time lets a profile of the run (perf record -k CLOCK_MONOTONIC)
        // be cut down to the slow step.
        if (traceOver > 0 && ms > traceOver && scene->player)
            std::fprintf(stderr,
                         "%s from %d: step %d took %.3f ms (CPU %.3f ms), hero at %.0f,%.0f, began "
                         "at %.6f s\n",
                         stage.c_str(), checkpoint, i, ms, cpu, scene->player->x, scene->player->y,
                         std::chrono::duration<double>(begin.time_since_epoch()).count());
    }
    holdKeys(0);
    game.sceneManager.clear();
    scene.reset();
    // The entering step is reported apart from the walk: it is a load, not play.
    const double enter = times.front();
    times.erase(times.begin());
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    part.median = sorted[sorted.size() / 2];
    part.worstStep = static_cast<int>(std::max_element(times.begin(), times.end()) - times.begin());
    part.worst = sorted.back();
    std::printf("%-8s %-14s %9.2f %10.4f %10.3f %6d %8.1f\n", stage.c_str(),
                (checkpoint == 1 ? std::string("from start")
                                 : "arena (cp " + std::to_string(checkpoint) + ")")
                    .c_str(),
                enter, part.median, part.worst, part.worstStep, peakMegabytes());
    return part;
}

} // namespace

int main() {
    BenchWorld world("tour");
    if (!world.ready)
        return 1;

    {
        // One game for the whole tour, with what the game loads at start-up.
        const std::unique_ptr<QORVA> owned = makeBenchGame();
        QORVA& game = *owned;
        game.audio->keepSound("music/boss.wav");
        qel::startFileWriter();

        std::printf("%-8s %-14s %9s %10s %10s %6s %8s\n", "stage", "part", "enter ms", "median ms",
                    "worst ms", "at", "peak MB");
        double worst = 0, worstCpu = 0;
        for (const char* stage :
             {"intro", "rooftop", "club", "sewer", "factory", "mansion", "office"}) {
            int checkpoints = 1;
            const Part walk = play(game, stage, 1, WalkSteps, &checkpoints);
            worst = std::max(worst, walk.worst);
            worstCpu = std::max(worstCpu, walk.worstCpu);
            if (checkpoints > 1) {
                const Part arena = play(game, stage, checkpoints, ArenaSteps, nullptr);
                worst = std::max(worst, arena.worst);
                worstCpu = std::max(worstCpu, arena.worstCpu);
            }
        }
        const double peak = peakMegabytes();
        std::printf("tour: worst step %.3f ms, peak resident %.1f MB\n", worst, peak);
        // On a busy machine a step may wait for a core; its own work is the CPU time.
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        std::printf("tour: worst step in CPU time %.3f ms; load average %.2f\n", worstCpu, load[0]);
        std::printf("goal: worst step <= %.1f ms, peak resident <= %.0f MB: %s\n", GoalWorstMs,
                    GoalPeakMb, worst <= GoalWorstMs && peak <= GoalPeakMb ? "met" : "NOT met");
        game.sceneManager.clear();
    }

    return 0;
}
