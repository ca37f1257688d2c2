// The real play scene on every generated stage: the stage loaded into GameplayScene with the hero
// at its first checkpoint and at its last (the boss arena), then 1,000 fixed steps with the hero
// walking right and jumping now and then; the median and the worst step. Then the event steps:
// crossing the next checkpoint (save and sound), dying and the steps through the respawn, and the
// stage end (save and hand-over to the next stage, or to the credits after the last). Needs a
// display for the GL context (xvfb-run -a).
#include "bench/bench_game.h"
#include "bench/bench_world.h"
#include "engine/audio.h"
#include "engine/file_io.h"
#include "engine/file_writer.h"
#include "engine/gfx/sprite_batch.h"
#include "engine/input.h"
#include "game/qorva.h"
#include "game/run_state.h"
#include "game/settings.h"
#include "hero/player.h"
#include "play/gameplay_scene.h"

#include <GL/glew.h>
#include <SDL.h>
#include <physfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double Step = 1.0 / 60.0;
constexpr int Steps = 1000;
constexpr double GoalMedianMs = 0.05;
constexpr double GoalWorstMs = 2.0;

double millisecondsOf(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
        .count();
}

struct Figures {
    double median = 0.0;
    double worst = 0.0;
};

Figures figuresOf(std::vector<double> times) {
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// A fresh game object.
std::unique_ptr<QORVA> makeGame() {
    auto game = makeBenchGame();
    // The game decodes the boss track at start-up; so does the benchmark.
    game->audio->getSound("music/boss.wav");
    return game;
}

// 1,000 steps walking right from the checkpoint; jumps every second.
Figures walk(const std::string& stage, int checkpoint, int* checkpoints) {
    auto game = makeGame();
    auto scene = std::make_shared<GameplayScene>(checkpoint, stage);
    game->sceneManager.pushScene(scene);
    if (checkpoints)
        *checkpoints = lastCheckpoint(*scene);
    std::vector<double> times;
    times.reserve(Steps);
    for (int i = 0; i < Steps; ++i) {
        std::uint64_t keys = actionMask(InputAction::Right);
        if (i % 60 < 12)
            keys |= actionMask(InputAction::Jump);
        holdKeys(keys);
        times.push_back(millisecondsOf([&] { scene->update(Step, false, false); }));
        if (std::getenv("QORVA_BENCH_TRACE") && times.back() > GoalWorstMs && scene->player)
            std::fprintf(stderr, "%s from %d: step %d took %.3f ms, hero at %.0f,%.0f\n",
                         stage.c_str(), checkpoint, i, times.back(), scene->player->x,
                         scene->player->y);
    }
    holdKeys(0);
    if (std::getenv("QORVA_BENCH_TRACE") && scene->player)
        std::fprintf(stderr, "%s from %d: hero at %.0f,%.0f, %zu entities\n", stage.c_str(),
                     checkpoint, scene->player->x, scene->player->y, scene->entities.size());
    game->sceneManager.clear();
    return figuresOf(std::move(times));
}

struct Events {
    double checkpoint = -1.0;
    double death = -1.0;
    Figures respawn;
    double stageEnd = -1.0;
};

// The event steps on a scene started at the first checkpoint.
Events events(const std::string& stage) {
    Events out;
    auto game = makeGame();
    auto scene = std::make_shared<GameplayScene>(1, stage);
    game->sceneManager.pushScene(scene);
    holdKeys(0);
    for (int i = 0; i < 30; ++i)
        scene->update(Step, false, false);
    if (!scene->player)
        return out;

    // The hero steps into the next checkpoint's trigger.
    if (const Tilemap::MapObject* next = scene->findCheckpointTrigger(2)) {
        scene->player->prevX = static_cast<float>(next->x) - 4.0f;
        scene->player->prevY = static_cast<float>(next->y + next->height / 2);
        scene->player->x = static_cast<float>(next->x + next->width / 2);
        scene->player->y = static_cast<float>(next->y + next->height / 2);
        out.checkpoint = millisecondsOf([&] { scene->update(Step, false, false); });
    }

    // The hero dies; then every step through the wipe and the respawn.
    out.death = millisecondsOf([&] {
        scene->player->setState(scene->player->state(Player::Dying));
        scene->update(Step, false, false);
    });
    std::vector<double> after;
    for (int i = 0; i < 600; ++i)
        after.push_back(millisecondsOf([&] { scene->update(Step, false, false); }));
    out.respawn = figuresOf(std::move(after));

    // A stage with an Exit hands over to the next; the last one ends the game instead.
    out.stageEnd = millisecondsOf([&] {
        if (scene->exitTrigger)
            scene->finishStage();
        else
            scene->completeGame();
    });
    game->sceneManager.clear();
    return out;
}

} // namespace

int main() {
    BenchWorld world("play");
    if (!world.ready)
        return 1;

    bool met = true;
    std::printf("%-8s %-16s %10s %10s\n", "stage", "steps", "median ms", "worst ms");
    for (const char* stage :
         {"intro", "rooftop", "club", "sewer", "factory", "mansion", "office"}) {
        int checkpoints = 1;
        const Figures start = walk(stage, 1, &checkpoints);
        const Figures arena = walk(stage, checkpoints, nullptr);
        const Events event = events(stage);
        const auto row = [&](const char* what, Figures f) {
            std::printf("%-8s %-16s %10.4f %10.3f\n", stage, what, f.median, f.worst);
            met = met && f.median <= GoalMedianMs && f.worst <= GoalWorstMs;
        };
        const auto single = [&](const char* what, double ms) {
            if (ms < 0.0)
                return;
            std::printf("%-8s %-16s %10s %10.3f\n", stage, what, "", ms);
            met = met && ms <= GoalWorstMs;
        };
        row("walk from start", start);
        row(("walk from cp " + std::to_string(checkpoints)).c_str(), arena);
        single("checkpoint", event.checkpoint);
        single("death", event.death);
        row("wipe+respawn", event.respawn);
        single("stage end", event.stageEnd);
    }
    std::printf("goal: median <= %.2f ms, worst <= %.1f ms on every row: %s\n", GoalMedianMs,
                GoalWorstMs, met ? "met" : "NOT met");

    return 0;
}
