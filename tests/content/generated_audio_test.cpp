// The synthesised audio is the same on every run: a fresh generator run, which renders every
// track anew (no cache next to a new tree), gives the very bytes of the build's content tree.
#include "tests/content/generator_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using contenttest::slurp;

TEST(GeneratedAudio, FreshRunGivesTheSameBytes) {
    const fs::path root = fs::temp_directory_path() /
                          ("qorva-audio-" + std::to_string(static_cast<long>(::getpid())));
    fs::remove_all(root);
    const fs::path out = root / "content";
    ASSERT_EQ(contenttest::runGenerator(QORVA_ASSETS_DIR, out), 0);

    int compared = 0;
    for (const char* folder : {"audio", "music"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(QORVA_CONTENT_DIR) / folder)) {
            const fs::path fresh = out / folder / entry.path().filename();
            ASSERT_TRUE(fs::exists(fresh)) << fresh;
            EXPECT_TRUE(slurp(entry.path()) == slurp(fresh)) << entry.path().filename();
            ++compared;
        }
    }
    EXPECT_EQ(compared, 85 + 16);
    fs::remove_all(root);
}

} // namespace
