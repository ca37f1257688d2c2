// The hero's contact pass alone (every box of the sprites around him that may act on his body),
// on the real stages: each stage is loaded into the play scene, the hero walks right from its
// first checkpoint and from its last (the boss arena) until foes are about, and then the pass
// is timed on that frozen scene. Prints nanoseconds per pass beside the sprites it scans. Needs a
// display for the GL context (xvfb-run -a).
#include "bench/bench_game.h"
#include "bench/bench_world.h"
#include "hero/player.h"
#include "world/entity.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The pass is private to the hero; an explicit instantiation may name a private member, so the
// benchmark reaches it without widening the class for its sake.
using ContactPass = void (Player::*)();
ContactPass contactPass();
template <ContactPass Pass>
struct ExposePass {
    friend ContactPass contactPass() { return Pass; }
};
template struct ExposePass<&Player::takeContacts>;

constexpr double Step = 1.0 / 60.0;
constexpr int WalkSteps = 240;
constexpr int PassesPerRound = 2000;
constexpr int Rounds = 15;

struct Row {
    double nsPerPass = 0.0;
    std::size_t sprites = 0;
    std::size_t foes = 0;
    int checkpoint = 1;
};

// Walks the hero right (jumping now and then) from the checkpoint, then times the pass.
Row measure(const std::string& stage, bool fromLast) {
    Row row;
    auto game = makeBenchGame();
    auto scene = std::make_shared<GameplayScene>(1, stage);
    game->sceneManager.pushScene(scene);
    if (fromLast && lastCheckpoint(*scene) != 1) {
        row.checkpoint = lastCheckpoint(*scene);
        game->sceneManager.clear();
        scene = std::make_shared<GameplayScene>(row.checkpoint, stage);
        game->sceneManager.pushScene(scene);
    }
    for (int i = 0; i < WalkSteps; ++i) {
        std::uint64_t keys = actionMask(InputAction::Right);
        if (i % 60 < 12)
            keys |= actionMask(InputAction::Jump);
        holdKeys(keys);
        scene->update(Step, false, false);
    }
    holdKeys(0);
    Player* hero = scene->player;
    if (!hero) {
        game->sceneManager.clear();
        return row;
    }
    row.sprites = scene->getActiveComponents<Sprite>().size();
    for (const auto& entity : scene->entities)
        if (entity.get() != hero && dynamic_cast<Actor*>(entity.get()))
            ++row.foes;
    const ContactPass pass = contactPass();
    std::vector<double> rounds;
    for (int r = 0; r < Rounds; ++r) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < PassesPerRound; ++i)
            (hero->*pass)();
        const auto end = std::chrono::steady_clock::now();
        rounds.push_back(std::chrono::duration<double, std::nano>(end - begin).count() /
                         PassesPerRound);
    }
    std::sort(rounds.begin(), rounds.end());
    row.nsPerPass = rounds[rounds.size() / 2];
    game->sceneManager.clear();
    return row;
}

} // namespace

int main() {
    BenchWorld world("contacts");
    if (!world.ready)
        return 1;
    std::printf("%-8s %-8s %8s %6s %12s\n", "stage", "from cp", "sprites", "actors", "ns per pass");
    std::vector<double> all;
    for (const char* stage :
         {"intro", "rooftop", "club", "sewer", "factory", "mansion", "office"}) {
        for (bool fromLast : {false, true}) {
            const Row row = measure(stage, fromLast);
            std::printf("%-8s %-8d %8zu %6zu %12.1f\n", stage, row.checkpoint, row.sprites,
                        row.foes, row.nsPerPass);
            all.push_back(row.nsPerPass);
        }
    }
    std::sort(all.begin(), all.end());
    std::printf("contact pass: median %.1f ns, worst %.1f ns over %zu scenes\n",
                all[all.size() / 2], all.back(), all.size());
    return 0;
}
