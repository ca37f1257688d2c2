// The content generator run by the tests into trees of their own, as the build runs it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace contenttest {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The generator's exit status over `assets` into `out`, or -1 when it did not exit; its messages
// are kept (on standard error) unless the run is expected to refuse its input.
inline int runGenerator(const fs::path& assets, const fs::path& out, bool hideMessages = false) {
    const std::string command = std::string("'") + QORVA_CONTENTGEN_EXE + "' '" + assets.string() +
                                "' '" + out.string() + "' > /dev/null" +
                                (hideMessages ? " 2>&1" : "");
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives a tree about to be generated at `out` the build's rendered music and its stamps, so that
// a run that checks something else skips the minutes of rendering every track again.
inline void seedRenderedMusic(const fs::path& out) {
    const fs::path built = QORVA_CONTENT_DIR;
    const fs::path stamps = built.parent_path() / "content-cache" / "music";
    std::error_code ec;
    fs::create_directories(out / "music", ec);
    fs::create_directories(out.parent_path() / "content-cache", ec);
    fs::copy(built / "music", out / "music",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    fs::copy(stamps, out.parent_path() / "content-cache" / "music",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}

} // namespace contenttest
