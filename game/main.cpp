// The program's entry: log switches, the content search path, the settings, then the game.
#include "engine/file_io.h"
#include "engine/log.h"

#include <physfs.h>

#include <SDL.h>

#include <strings.h>

int main(int argc, char** argv) {
    Log::instance()->echo = false;
    bool writeLogFile = false;
    for (int i = 1; i < argc; ++i) {
        if (strncasecmp(argv[i], "-logconsole", 11) == 0)
            Log::instance()->echo = true;
        else if (strncasecmp(argv[i], "-logfile", 8) == 0)
            writeLogFile = true;
    }

    PHYSFS_init(argc > 0 ? argv[0] : nullptr);
    PHYSFS_setSaneConfig("Ambermoth", "QORVA", "7z", 0, 1);
    qel::mountGameContent("content");

    Log::instance()->write("QORVA: the window and the game loop are not built yet.\n");
    (void)writeLogFile;

    PHYSFS_deinit();
    return 0;
}
