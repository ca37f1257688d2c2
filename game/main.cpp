// The program's entry: log switches, the content search path, the settings, then the game.
#include "engine/file_io.h"
#include "engine/file_writer.h"
#include "engine/log.h"
#include "game/qorva.h"
#include "game/settings.h"

#include <physfs.h>

#include <SDL.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <strings.h>

namespace {

// Writes the kept log lines, oldest first, to "<yyyymmddhhmmss>-log.txt" in the working
// directory. A file that cannot be created is skipped.
void writeLogFile() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return;
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d-%s", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  "log.txt");
    std::FILE* file = std::fopen(name, "w");
    if (!file)
        return;
    for (const std::string& line : Log::instance()->lines())
        std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

} // namespace

int main(int argc, char** argv) {
    Log::instance()->echo = false;
    bool wantLogFile = false;
    for (int i = 1; i < argc; ++i) {
        if (strncasecmp(argv[i], "-logconsole", 11) == 0)
            Log::instance()->echo = true;
        else if (strncasecmp(argv[i], "-logfile", 8) == 0)
            wantLogFile = true;
    }

    PHYSFS_init(argc > 0 ? argv[0] : nullptr);
    qel::useGameFolders();
    qel::mountGameContent("content");
    qel::startFileWriter();

    Settings* settings = Settings::instance();
    settings->loadGraphics();

    int status = 0;
    {
        auto game = std::make_unique<QORVA>(settings->window_size[0], settings->window_size[1],
                                            settings->vsync);
        if (game->init()) {
            game->run();
            game->unloadContent();
            status = game->exitStatus;
        } else {
            // Without SDL, a window or a context nothing can run: say why and stop.
            const std::string message = "The game could not start.\n\n" + game->startError;
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vashtor", message.c_str(), nullptr);
            status = 1;
        }
        // The game's own resources go first, while the GL context exists; the base class then
        // deletes the context, destroys the window and shuts SDL down.
    }

    // Saves queued during play reach the disk before the write directory goes away.
    qel::stopFileWriter();
    if (wantLogFile)
        writeLogFile();
    PHYSFS_deinit();
    return status;
}
