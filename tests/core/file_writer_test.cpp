/*
 * Queues writes and deletions with the file writer, drains it with flushFileWrites or
 * stopFileWriter, and then compares what is on disk. A queue call promises only that the request
 * was taken, so each test drains before it reads a file back. Later requests for a name must win
 * over earlier ones, and a failed write must leave the old file in place.
 */
#include "engine/file_writer.h"
#include "tests/support/fs_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct FileWriterTest : qtest::FsTest {
    std::string contentDir() const override { return {}; }
};

std::vector<unsigned char> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST_F(FileWriterTest, QueuedWritesLandExactlyWithNoTemporaryLeft) {
    putFile("misc", "old");
    // Bytes a text path would mangle: zeros, high bytes, no trailing newline.
    const std::vector<unsigned char> record{0, 255, 10, 13, 0x80, 'x', 0};
    ASSERT_TRUE(qel::queueFileWrite("misc", record));
    ASSERT_TRUE(qel::queueFileWrite("other", bytesOf("second file")));
    qel::flushFileWrites();
    const std::string misc = getFile("misc");
    EXPECT_EQ(std::vector<unsigned char>(misc.begin(), misc.end()), record);
    EXPECT_EQ(getFile("other"), "second file");
    EXPECT_FALSE(std::filesystem::exists(writeDir() / "misc.tmp"));
    EXPECT_FALSE(std::filesystem::exists(writeDir() / "other.tmp"));
}

TEST_F(FileWriterTest, TheLastRequestForAFileWins) {
    // No flush between the requests, so the writer may be busy with one version when the next
    // arrives. Only the state after the flush is fixed.
    for (int i = 0; i < 200; ++i)
        qel::queueFileWrite("save", bytesOf("version " + std::to_string(i)));
    qel::flushFileWrites();
    EXPECT_EQ(getFile("save"), "version 199");

    // A deletion queued after a write removes it; a write after the deletion brings it back.
    qel::queueFileWrite("save", bytesOf("doomed"));
    qel::queueFileDelete("save");
    qel::flushFileWrites();
    EXPECT_FALSE(std::filesystem::exists(writeDir() / "save"));
    qel::queueFileDelete("save");
    qel::queueFileWrite("save", bytesOf("reborn"));
    qel::flushFileWrites();
    EXPECT_EQ(getFile("save"), "reborn");
}

// Threads of this process now.
std::size_t threadCount() {
    // Linux lists one entry per thread under /proc/self/task, so counting the entries counts the
    // threads.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST_F(FileWriterTest, AStartedWriterTakesASaveWithoutANewThread) {
    // A writer already running would be part of the count, and starting it again would then add
    // nothing.
    qel::stopFileWriter();
    const std::size_t before = threadCount();
    qel::startFileWriter();
    EXPECT_EQ(threadCount(), before + 1);
    // A checkpoint's save inside a step then only queues its bytes.
    ASSERT_TRUE(qel::queueFileWrite("save", bytesOf("checkpoint")));
    EXPECT_EQ(threadCount(), before + 1);
    qel::startFileWriter(); // already running: nothing more
    EXPECT_EQ(threadCount(), before + 1);
    qel::flushFileWrites();
    EXPECT_EQ(getFile("save"), "checkpoint");
}

TEST_F(FileWriterTest, StoppingDrainsTheQueueAndTheWriterStartsAgain) {
    for (int i = 0; i < 20; ++i)
        qel::queueFileWrite("file" + std::to_string(i), bytesOf("contents " + std::to_string(i)));
    // No flush here: stopping must itself write all twenty files before it returns.
    qel::stopFileWriter();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(getFile("file" + std::to_string(i)), "contents " + std::to_string(i)) << i;

    ASSERT_TRUE(qel::queueFileWrite("later", bytesOf("after a stop")));
    qel::stopFileWriter();
    EXPECT_EQ(getFile("later"), "after a stop");
}

TEST_F(FileWriterTest, AFailedWriteKeepsTheOldFileAndNamesIt) {
    putFile("options", "good");
    std::filesystem::create_directory(writeDir() / "options.tmp");
    // Queuing succeeds although the write will fail: the folder occupies the temporary's name. The
    // failure shows only in the log.
    ASSERT_TRUE(qel::queueFileWrite("options", bytesOf("bad")));
    qel::flushFileWrites();
    EXPECT_EQ(getFile("options"), "good");
    EXPECT_TRUE(qtest::logContains("Could not write file"));
    EXPECT_TRUE(qtest::logContains("options"));
}

} // namespace
