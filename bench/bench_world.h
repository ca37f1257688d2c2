// What the benchmarks that run the real game share: SDL with a hidden window and a GL 3.2 core
// context, and PhysicsFS on the generated content with a private folder to write in, all undone
// when the world goes out of scope.
#pragma once

#include "engine/file_io.h"
#include "engine/file_writer.h"
#include "engine/input.h"

#include <GL/glew.h>
#include <SDL.h>
#include <physfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

class BenchWorld {
public:
    // name: the window title and part of the private folder's name.
    explicit BenchWorld(const std::string& name) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window =
            SDL_CreateWindow(name.c_str(), 0, 0, 640, 360, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        glewExperimental = GL_TRUE;
        if (!context || glewInit() != GLEW_OK) {
            std::fprintf(stderr, "no GL 3.2 core context: %s\n", SDL_GetError());
            return;
        }
        while (glGetError() != GL_NO_ERROR) {
        }
        home = std::filesystem::temp_directory_path() /
               ("qorva-" + name + "-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        PHYSFS_init("qorva-bench");
        PHYSFS_setWriteDir(home.c_str());
        qel::mountGameContent(QORVA_CONTENT_DIR);
        Input::instance().setDefaultBindings();
        ready = true;
    }

    ~BenchWorld() {
        if (ready) {
            qel::stopFileWriter();
            PHYSFS_deinit();
            std::error_code ec;
            std::filesystem::remove_all(home, ec);
        }
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }

    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    bool ready = false;

private:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::filesystem::path home;
};
