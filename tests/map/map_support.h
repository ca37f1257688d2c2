// Shared by the map tests: the generated test stage's text and a quiet log.
#pragma once

#include "engine/log.h"

#include <physfs.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace maptest {

// The generated test stage: from the mounted content when PhysicsFS holds it (the maps
// archive), else straight from the generator's staging folder.
inline std::string testStageText() {
    if (PHYSFS_isInit() && PHYSFS_exists("maps/teststage.lua")) {
        PHYSFS_File* file = PHYSFS_openRead("maps/teststage.lua");
        if (file) {
            std::string text(static_cast<std::size_t>(PHYSFS_fileLength(file)), '\0');
            PHYSFS_readBytes(file, text.data(), text.size());
            PHYSFS_close(file);
            return text;
        }
    }
    const std::filesystem::path staged =
        std::filesystem::path(std::string(QORVA_CONTENT_DIR) + "-staging") / "maps" /
        "teststage.lua";
    std::ifstream in(staged, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The last kept log line, for a failure message; a case that logged nothing says so rather
// than reading past an empty log.
inline std::string lastLogLine() {
    const auto& history = Log::instance()->history;
    return history.empty() ? std::string("(nothing was logged)") : std::string(history.back());
}

// Forgets the kept log lines and stops echoing them, so a test can look for its own.
inline void quietLog() {
    Log::instance()->echo = false;
    Log::instance()->history.clear();
}

} // namespace maptest
