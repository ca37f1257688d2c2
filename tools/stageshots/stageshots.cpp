// Screenshots of a stage as the play scene draws it, for looking the stages over: the hero is set
// down at points along the stage (on the first floor from the top of that column, or the last
// with --low), the scene runs a while so the camera and foes settle, and the 400 x 224 picture is
// written at twice its size as a PNG. --report instead lists every "Entities" object with the
// collision types just above and below its foot line and the free drop beneath it, and for a
// door the types around its lock column, to find things floating or sunk.
//
//   qorva_stageshots [--low] [--walk N] [--start N] [--pause] [--report] <stage> <out dir>
//                    [checkpoint] [step px] [x from] [x to] [settle steps]
//
// --walk N holds Right for N steps after each placement (trigger areas see the hero come in);
// --pause takes each picture with the pause menu open over the stage, then closes it again;
// --start N runs N steps before the first picture (default 360, past the title card).
// Needs a display (xvfb-run -a) and the generated content of its build.
#include "engine/file_io.h"
#include "engine/input.h"
#include "engine/log.h"
#include "frontend/stage_tables.h"
#include "game/qorva.h"
#include "game/view.h"
#include "hero/player.h"
#include "play/gameplay_scene.h"
#include "tests/support/private_game_files.h"
#include "world/tile_types.h"

#include <GL/glew.h>
#include <SDL.h>
#include <physfs.h>
#include <stb_image_write.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    bool low = false;
    bool report = false;
    bool pause = false;
    int walk = 0;
    int start = 360;
    std::string stage;
    std::string out;
    int checkpoint = 1;
    int stepPx = 360;
    int from = -1;
    int to = -1;
    int settle = 90;
};

bool parse(int argc, char** argv, Options& o) {
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--low")
            o.low = true;
        else if (a == "--report")
            o.report = true;
        else if (a == "--pause")
            o.pause = true;
        else if (a == "--walk" && i + 1 < argc)
            o.walk = std::atoi(argv[++i]);
        else if (a == "--start" && i + 1 < argc)
            o.start = std::atoi(argv[++i]);
        else
            rest.push_back(a);
    }
    if (rest.size() < 2)
        return false;
    o.stage = rest[0];
    o.out = rest[1];
    const auto number = [&rest](std::size_t i, int fallback) {
        return i < rest.size() ? std::atoi(rest[i].c_str()) : fallback;
    };
    o.checkpoint = number(2, 1);
    o.stepPx = std::max(1, number(3, 360));
    o.from = number(4, -1);
    o.to = number(5, -1);
    o.settle = number(6, 90);
    return true;
}

void shoot(QORVA& game, const std::string& path) {
    constexpr int w = kViewWidth;
    constexpr int h = kViewHeight;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4));
    glBindFramebuffer(GL_FRAMEBUFFER, game.renderTarget->framebuffer);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Twice the size, top row first, opaque.
    std::vector<unsigned char> big(static_cast<std::size_t>(w * h * 16));
    for (int y = 0; y < h * 2; ++y)
        for (int x = 0; x < w * 2; ++x)
            for (int c = 0; c < 4; ++c)
                big[static_cast<std::size_t>((y * w * 2 + x) * 4 + c)] =
                    c == 3
                        ? 255
                        : pixels[static_cast<std::size_t>(((h - 1 - y / 2) * w + x / 2) * 4 + c)];
    if (!stbi_write_png(path.c_str(), w * 2, h * 2, 4, big.data(), w * 8))
        std::fprintf(stderr, "could not write %s\n", path.c_str());
}

void run(QORVA& game, GameplayScene& scene, int steps, std::uint64_t keys) {
    PlayerInput& input = Input::instance().players[currentPlayer];
    for (int i = 0; i < steps; ++i) {
        input.previous = input.current;
        input.current = keys;
        scene.health = scene.maxHealth; // a look-over, not a fight
        game.pollEvents();
        game.update(1.0 / 60.0);
    }
    input.previous = input.current;
    input.current = 0;
}

void report(GameplayScene& scene) {
    Tilemap::Layer* entities = scene.tilemap->findLayer("Entities");
    if (!entities)
        return;
    for (const Tilemap::MapObject& o : entities->objects) {
        const float fx = static_cast<float>(o.x + 8);
        const float fy = static_cast<float>(o.y);
        int gap = 0;
        while (gap < 240 &&
               !scene.isSolidTile(scene.getCollisionTile(fx, fy + 1.0f + static_cast<float>(gap)),
                                  true))
            ++gap;
        std::printf("%-18s %-7s x=%5d y=%4d w=%4d h=%4d  above=%2d below=%2d drop=%d\n",
                    o.name.c_str(), o.type.c_str(), o.x, o.y, o.width, o.height,
                    scene.getCollisionTile(fx, fy - 1.0f), scene.getCollisionTile(fx, fy + 1.0f),
                    gap);
        if (o.type != "Door")
            continue;
        for (const int dy : {8, 88}) {
            std::printf("    types at y %d, x %d to %d:", o.y + dy, o.x - 24, o.x + 24);
            for (int dx = -24; dx <= 24; dx += 16)
                std::printf(" %d", scene.getCollisionTile(static_cast<float>(o.x + dx),
                                                          static_cast<float>(o.y + dy)));
            std::printf("\n");
        }
    }
}

// The y of the first (or, low, the last) standing place from the top in the column at x: an
// empty cell above a solid one that does not hurt; -1 when there is none.
float floorAt(GameplayScene& scene, int x, int heightPx, bool low) {
    float y = -1.0f;
    for (int py = 8; py + 16 < heightPx; py += 16) {
        const std::int32_t here = scene.getCollisionTile(static_cast<float>(x), py);
        const std::int32_t below =
            scene.getCollisionTile(static_cast<float>(x), static_cast<float>(py + 16));
        if (!scene.isSolidTile(here, true) && scene.isSolidTile(below, true) &&
            below != tiles::Harmful) {
            y = static_cast<float>(py + 8);
            if (!low)
                break;
        }
    }
    return y;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: qorva_stageshots [--low] [--walk N] [--start N] [--pause] "
                             "[--report] <stage> <out dir> [checkpoint] [step px] [x from] [x to] "
                             "[settle steps]\n");
        return 2;
    }

    const testsupport::PrivateGameFiles files(argv[0], "stageshots", QORVA_CONTENT_DIR);
    if (!files.ready())
        return 2;
    int status = 0;
    {
        QORVA game(800, 450, false);
        if (!game.init()) {
            std::fprintf(stderr, "the game did not start: %s\n", game.startError.c_str());
            return 1;
        }
        game.sceneManager.clear();
        if (!game.runState)
            game.resetRunState();
        // The title card names the run's stage.
        for (std::uint32_t i = 0; i < stagetable::kStageCount; ++i)
            if (stagetable::kMaps[i] == o.stage)
                game.runState->nextStage = i;
        auto scene = std::make_shared<GameplayScene>(o.checkpoint, o.stage);
        game.sceneManager.pushScene(scene);
        Tilemap* map = scene->tilemap.get();
        if (!map || !scene->player) {
            std::fprintf(stderr, "%s did not load with checkpoint %d\n", o.stage.c_str(),
                         o.checkpoint);
            status = 1;
        } else if (o.report) {
            report(*scene);
        } else {
            run(game, *scene, o.start, 0);
            game.draw(1.0 / 60.0);
            const std::string prefix = o.out + "/" + o.stage + "-cp" + std::to_string(o.checkpoint);
            shoot(game, prefix + "-start.png");
            const int widthPx = map->width * map->tilewidth;
            const int heightPx = map->height * map->tileheight;
            const int first = o.from >= 0 ? o.from : 200;
            const int last = o.to >= 0 ? o.to : widthPx - 200;
            for (int x = first; x <= last && scene->player; x += o.stepPx) {
                const float y = floorAt(*scene, x, heightPx, o.low);
                if (y < 0.0f)
                    continue;
                scene->player->x = static_cast<float>(x);
                scene->player->y = y - 1.0f;
                scene->player->velocityX = 0.0f;
                scene->player->velocityY = 0.0f;
                run(game, *scene, o.walk, actionMask(InputAction::Right));
                run(game, *scene, o.settle, 0);
                if (o.pause) {
                    // One press opens the menu; its fade-in takes 0.3 s.
                    run(game, *scene, 1, actionMask(InputAction::Pause));
                    run(game, *scene, 30, 0);
                }
                game.draw(1.0 / 60.0);
                char name[32];
                std::snprintf(name, sizeof name, "-x%05d.png", x);
                shoot(game, prefix + name);
                if (o.pause && game.sceneManager.top().get() != scene.get()) {
                    game.sceneManager.top()->exiting = true;
                    run(game, *scene, 30, 0);
                }
                if (scene->player)
                    std::printf("%s%s: hero at %.0f,%.0f\n", prefix.c_str(), name, scene->player->x,
                                scene->player->y);
            }
        }
        game.sceneManager.clear();
        game.unloadContent();
    }
    return status;
}
