// The entity scene and the particle system under play-like loads: a step of N actors with one
// looping sprite each while projectiles are spawned and swept every step (the per-type cache
// rebuilt once per step for hit detection), and a step of a few thousand falling, bouncing
// particles. Uses the generated atlas without its sheet (no GL context needed).
#include "engine/content.h"
#include "engine/file_io.h"
#include "engine/gfx/atlas.h"
#include "world/component.h"
#include "world/entity_scene.h"
#include "world/particles.h"

#include <benchmark/benchmark.h>
#include <physfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// PhysicsFS with only "sprites/sprites.atlas" of the generated content, for the whole program.
class AtlasOnly {
public:
    // The atlas is copied out of the archive into a folder of its own, and that folder is then
    // mounted under the same "sprites" name. Lookups by the usual path thus find the atlas and
    // nothing else from the archive.
    AtlasOnly() {
        char pattern[] = "/tmp/qorva-bench-XXXXXX";
        // mkdtemp fills in the X's in place and returns null on failure. dir then stays empty and
        // the copy below is skipped.
        if (const char* made = mkdtemp(pattern))
            dir = made;
        PHYSFS_init("qorva-bench");
        PHYSFS_mount(QORVA_CONTENT_DIR "/sprites.epk", "sprites", 1);
        const auto bytes = qel::readFile("sprites/sprites.atlas");
        // The bytes are already in memory, so the archive can go. Left mounted, it would keep the
        // sheet reachable.
        PHYSFS_unmount(QORVA_CONTENT_DIR "/sprites.epk");
        if (bytes && !dir.empty()) {
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete on disk before the folder is mounted.
            std::ofstream(dir / "sprites.atlas", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()),
                       static_cast<std::streamsize>(bytes->size()));
            PHYSFS_mount(dir.c_str(), "sprites", 1);
        }
        manager = std::make_unique<qel::ContentManager>();
        atlas = manager->get<qel::Atlas>("sprites/sprites.atlas");
        if (!atlas)
            std::fprintf(stderr, "the generated atlas could not be read\n");
    }
    ~AtlasOnly() {
        // Teardown runs against the order of construction: the handle before its manager, and both
        // before PhysicsFS shuts down. The error code keeps remove_all from throwing out of a
        // destructor.
        atlas.release();
        manager.reset();
        PHYSFS_deinit();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;
    std::unique_ptr<qel::ContentManager> manager;
    qel::ContentHandle<qel::Atlas> atlas;
};

AtlasOnly& content() {
    // Built on the first call, then shared by both benchmarks until the program exits.
    static AtlasOnly instance;
    return instance;
}

class Shot : public Actor {
public:
    using Actor::Actor;
    void init() override { scene->addSprite(this, content().atlas, this, "Bullets/Player", 0); }
    void update(double dt) override {
        Actor::update(dt);
        // At 1/60 s a step this is 4 units per step.
        x += 240.0f * static_cast<float>(dt);
        pendingRemoval = stateTime > 0.05; // a few steps of flight
    }
};

class Walker : public Actor {
public:
    Walker(float x, float y, bool shoots) : Actor(x, y), shoots(shoots) {}
    void init() override { scene->addSprite(this, content().atlas, this, "Runner/Right/Run", 0); }
    void update(double dt) override {
        Actor::update(dt);
        x += 30.0f * static_cast<float>(dt);
        // One shot per step from each shooter, spawned while the scene is in its own update.
        if (shoots)
            scene->spawn<Shot>(x, y);
    }
    bool shoots;
};

void BM_SceneStep(benchmark::State& state) {
    if (!content().atlas) {
        state.SkipWithError("no atlas");
        return;
    }
    const auto count = static_cast<int>(state.range(0));
    EntityScene scene;
    // Every tenth walker shoots: 10 of 100, or 100 of 1,000.
    for (int i = 0; i < count; ++i)
        scene.spawn<Walker>(static_cast<float>(i), 100.0f, i % 10 == 0);
    for (auto _ : state) {
        scene.update(1.0 / 60.0, false, false);
        benchmark::DoNotOptimize(scene.getActiveComponents<Sprite>().size());
    }
    // Only the walkers count as items; the shots' cost is spread over them.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneStep)->Arg(100)->Arg(1000);

void BM_ParticleStep(benchmark::State& state) {
    if (!content().atlas) {
        state.SkipWithError("no atlas");
        return;
    }
    ParticleSystem system;
    system.atlas = content().atlas;
    // A fixed seed repeats the same random sequence in each run.
    system.random.seed(7u);
    ParticleCollision floor;
    floor.tileWidth = 16.0f;
    floor.tileHeight = 16.0f;
    // x is ignored, so the floor spans every column: y = 199.9 gives 0, y = 200 gives 1.
    floor.tileAt = [](float, float y) { return y >= 200.0f ? 1 : 0; };
    ParticleEmitter burst(&system, "Particles/Star", ParticleEmitter::Circle);
    burst.count = 50;
    burst.speed = 120.0f;
    burst.speedSpread = 60.0f;
    burst.radiusMax = 8.0f;
    burst.lifetime = 1.0f;
    burst.options = ParticleEmitter::GravityOption | ParticleEmitter::CollideOption |
                    ParticleEmitter::RandomRotation;
    const auto target = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        // Expired particles are replaced inside the timed loop, so emission is part of the figure.
        // Each call has to add particles or this loop would not end. From empty, a target of 2,000
        // takes 40 bursts of 50.
        while (system.particles.size() < target)
            burst.emit(200.0f, 100.0f, 0.0f);
        system.update(&floor, 1.0 / 60.0);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(target));
}
BENCHMARK(BM_ParticleStep)->Arg(2000);

} // namespace
