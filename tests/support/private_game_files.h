// The files of a program that drives the real game outside the game's own main (the soak run,
// the stage screenshots): a write folder of its own under /tmp, so a player's files are never
// touched, and the generated content mounted as the game mounts it. Everything goes at the end:
// queued saves are written, PhysicsFS is shut down and the folder removed.
#pragma once

#include "engine/file_io.h"
#include "engine/file_writer.h"
#include "engine/log.h"

#include <physfs.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class PrivateGameFiles {
public:
    // name goes into the folder's name and the error line; false from ready() when no folder
    // could be made (said on stderr).
    PrivateGameFiles(const char* argv0, const std::string& name, const std::string& contentDir) {
        std::string pattern = "/tmp/qorva-" + name + "-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "%s: no temporary folder\n", name.c_str());
            return;
        }
        home = pattern;
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        Log::instance()->echo = false;
        PHYSFS_init(argv0);
        qel::useGameFolders();
        qel::mountGameContent(contentDir);
    }
    ~PrivateGameFiles() {
        if (home.empty())
            return;
        qel::stopFileWriter();
        PHYSFS_deinit();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    PrivateGameFiles(const PrivateGameFiles&) = delete;
    PrivateGameFiles& operator=(const PrivateGameFiles&) = delete;

    bool ready() const { return !home.empty(); }

private:
    std::filesystem::path home;
};

} // namespace testsupport
