#include "engine/file_io.h"
#include "tests/support/fs_fixture.h"

#include <physfs.h>

#include <filesystem>
#include <string>

namespace {

struct FileIoTest : qtest::FsTest {
    std::string contentDir() const override { return {}; }
};

TEST_F(FileIoTest, AtomicWriteReplacesAndLeavesNoTemporary) {
    putFile("misc", "old");
    const std::string fresh = "new contents";
    ASSERT_TRUE(qel::writeFileAtomic("misc", fresh.data(), fresh.size()));
    EXPECT_EQ(getFile("misc"), fresh);
    EXPECT_FALSE(std::filesystem::exists(writeDir() / "misc.tmp"));

    auto read = qel::readFile("misc");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::string(read->begin(), read->end()), fresh);
}

TEST_F(FileIoTest, FailedWriteKeepsTheOldFile) {
    putFile("options", "good");
    // A folder in the way of the temporary file makes the write fail before any replace.
    std::filesystem::create_directory(writeDir() / "options.tmp");
    EXPECT_FALSE(qel::writeFileAtomic("options", "bad", 3));
    EXPECT_EQ(getFile("options"), "good");
    // The log line names the file the player would look for.
    EXPECT_TRUE(qtest::logContains("File error: Could not write file options: "));
}

TEST_F(FileIoTest, ReadingAMissingFileFailsCleanly) {
    EXPECT_FALSE(qel::readFile("no-such-file").has_value());
    EXPECT_TRUE(qtest::logContains("File error: Could not open file no-such-file"));
}

} // namespace
