/*
 * Drives the shared log through write and writeOnce and checks the lines it keeps, their limits in
 * length and number, and what reaches standard output. The fixture starts each test with an empty,
 * muted log and restores the echo setting at the end.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LogTest : ::testing::Test {
    void SetUp() override {
        log = Log::instance();
        savedEcho = log->echo;
        log->echo = false;
        log->history.clear();
    }
    void TearDown() override { log->echo = savedEcho; }
    Log* log = nullptr;
    bool savedEcho = true;
};

TEST_F(LogTest, LongLineIsCutTo255Characters) {
    const std::string text(300, 'x');
    // The cut counts characters of the formatted line, and no newline is added to the kept part.
    log->write("%s", text.c_str());
    ASSERT_EQ(log->history.size(), 1u);
    EXPECT_EQ(log->history.back(), std::string(255, 'x'));
}

TEST_F(LogTest, KeepsTheLast200LinesInOrder) {
    for (int i = 1; i <= 201; ++i)
        log->write("line %d\n", i);
    ASSERT_EQ(log->history.size(), 200u);
    EXPECT_EQ(log->history.front(), "line 2\n");
    EXPECT_EQ(log->history.back(), "line 201\n");
}

TEST_F(LogTest, EchoPrintsExactlyTheLineAndKeepsItEitherWay) {
    log->echo = true;
    ::testing::internal::CaptureStdout();
    log->write("[ogl] %s %d\n", "ready", 3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[ogl] ready 3\n");

    log->echo = false;
    ::testing::internal::CaptureStdout();
    log->write("quiet\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Two lines: the echoed one was kept as well.
    ASSERT_EQ(log->history.size(), 2u);
    EXPECT_EQ(log->history[1], "quiet\n");
}

TEST_F(LogTest, WriteOnceSkipsALineStillKept) {
    // The two lines alternate, so comparing with just the latest line would not stop the repeats.
    // They share a format and differ in the argument, so the formatted text is what counts.
    for (int frame = 0; frame < 100; ++frame) {
        log->writeOnce("Error: Could not find animation %s\n", "Foe/Idle");
        log->writeOnce("Error: Could not find animation %s\n", "Foe/Walk");
    }
    ASSERT_EQ(log->history.size(), 2u);
    EXPECT_EQ(log->history[0], "Error: Could not find animation Foe/Idle\n");
    EXPECT_EQ(log->history[1], "Error: Could not find animation Foe/Walk\n");
    // Once the kept lines no longer hold it, it is written again.
    log->history.clear();
    log->writeOnce("Error: Could not find animation %s\n", "Foe/Idle");
    EXPECT_EQ(log->history.size(), 1u);
}

} // namespace
