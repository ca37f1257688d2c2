// The soak run: the real game in a real window on the generated content, driven by seeded random
// key presses through every stage in turn, as fast as the machine steps it. It reports the
// resident memory every 30 seconds and fails when the game stops itself, when memory keeps
// growing after a first pass over every stage, or (through the sanitizers) on any memory fault.
//
//   qorva_soak [seconds] [seed] [steps per stage]   defaults: 120, 1, 900 (15 s of play)
#include "engine/file_io.h"
#include "engine/input.h"
#include "engine/log.h"
#include "frontend/stage_tables.h"
#include "game/qorva.h"
#include "tests/support/private_game_files.h"

#include <SDL.h>
#include <physfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// The sanitizer settings the run needs however it is started (by the test command or by hand
// for an hour), read by the sanitizers at start-up; ASAN_OPTIONS and LSAN_OPTIONS in the
// environment still add to them. A small quarantine, so that freed memory the sanitizer holds
// back does not read as growth; the settings every test area runs with (the leak checker's misread
// thread-local blocks, in tests/CMakeLists.txt); and the leaks inside system libraries (the X
// server's client, Mesa, D-Bus) that the program cannot release.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16:" QORVA_ASAN_OPTIONS;
}
extern "C" const char* __lsan_default_suppressions() {
    return QORVA_LSAN_SUPPRESSIONS;
}

namespace {

using Clock = std::chrono::steady_clock;

// Memory that may still grow after the first pass (caches settling, the allocator's slack).
constexpr double kAllowedGrowthMb = 48.0;

double residentMb() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0.0;
    long pages = 0;
    long resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
    std::fclose(file);
    if (read != 2)
        return 0.0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// A keyboard whose keys the run presses: mostly forward, with jumps, blows, shots, the odd turn
// and now and then the pause menu and its entries.
class RandomKeys : public qel::InputDevices {
public:
    explicit RandomKeys(unsigned seed) : random_(seed) {}

    const std::uint8_t* keyboardState(int* count) override {
        if (count)
            *count = Input::kKeys;
        return keys_;
    }
    bool controllerButton(SDL_GameController*, int) override { return false; }
    std::int16_t controllerAxis(SDL_GameController*, int) override { return 0; }

    void step() {
        for (std::uint8_t& key : keys_)
            key = 0;
        if (holdLeft_ > 0)
            --holdLeft_;
        else if (chance(0.004))
            holdLeft_ = 30 + static_cast<int>(random_() % 60);
        press(holdLeft_ > 0 ? InputAction::Left : InputAction::Right, 0.9);
        press(InputAction::Jump, 0.12);
        press(InputAction::Attack, 0.08);
        press(InputAction::Shoot, 0.05);
        press(InputAction::Down, 0.03);
        press(InputAction::Up, 0.03);
        press(InputAction::Pause, 0.001);
        press(InputAction::MenuAccept, 0.02);
        press(InputAction::MenuDown, 0.01);
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }
    void press(InputAction action, double p) {
        const int scancode = Input::defaultKeyBinding(static_cast<int>(action)).scancode;
        if (scancode > 0 && scancode < Input::kKeys && chance(p))
            keys_[scancode] = 1;
    }

    std::mt19937 random_;
    std::uint8_t keys_[Input::kKeys] = {};
    int holdLeft_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1u;
    // Fixed steps of play in each stage before the next one starts.
    const long stepsPerStage = argc > 3 ? std::max(60L, std::atol(argv[3])) : 900L;

    const testsupport::PrivateGameFiles files(argv[0], "soak", QORVA_CONTENT_DIR);
    if (!files.ready())
        return 2;

    int status = 0;
    {
        QORVA game(800, 450, false);
        if (!game.init()) {
            std::fprintf(stderr, "soak: the game did not start: %s\n", game.startError.c_str());
            return 1;
        }
        RandomKeys keys(seed);
        Input::instance().setDevices(&keys);

        const auto start = Clock::now();
        auto nextReport = start;
        double afterFirstPass = -1.0;
        double highest = 0.0;
        long steps = 0;
        std::size_t stage = 0; // the one being played
        const long firstPassSteps = stepsPerStage * static_cast<long>(stagetable::kStageCount);
        for (;;) {
            const auto now = Clock::now();
            const double elapsed = std::chrono::duration<double>(now - start).count();
            if (steps > 0 && steps % stepsPerStage == 0)
                stage = (stage + 1) % stagetable::kStageCount;
            if (steps % stepsPerStage == 0)
                stagetable::startStage(game.sceneManager, stagetable::kMaps[stage]);
            keys.step();
            game.pollEvents();
            Input::instance().poll();
            game.update(1.0 / 60.0);
            game.draw(1.0 / 60.0);
            SDL_GL_SwapWindow(game.window);
            ++steps;
            if (game.quit) {
                std::fprintf(stderr, "soak: the game stopped itself after %ld steps (status %d)\n",
                             steps, game.exitStatus);
                status = 1;
                break;
            }
            if (steps == firstPassSteps)
                afterFirstPass = residentMb();
            if (now >= nextReport || elapsed >= seconds) {
                const double mb = residentMb();
                highest = std::max(highest, mb);
                std::printf("soak: %6.1f s  %8ld steps  stage %-8s  resident %7.1f MB\n", elapsed,
                            steps, std::string(stagetable::kMaps[stage]).c_str(), mb);
                std::fflush(stdout);
                nextReport += std::chrono::seconds(30);
            }
            if (elapsed >= seconds)
                break;
        }
        const double last = residentMb();
        if (afterFirstPass > 0.0) {
            std::printf("soak: after the first pass over every stage %.1f MB, at the end %.1f MB, "
                        "highest %.1f MB\n",
                        afterFirstPass, last, highest);
            if (last - afterFirstPass > kAllowedGrowthMb) {
                std::fprintf(stderr, "soak: memory grew by %.1f MB after the first pass\n",
                             last - afterFirstPass);
                status = 1;
            }
        } else {
            std::printf("soak: the run ended before a full pass over every stage (%ld steps); "
                        "memory at the end %.1f MB\n",
                        steps, last);
        }
        Input::instance().setDevices(nullptr);
        game.unloadContent();
    }
    return status;
}
