// The leak check at exit holds where GCC 12's leak checker would crash on its own: a program whose
// block for a loaded module's thread-local data starts 16 bytes into a page, run with the
// sanitizer settings every test area gets, exits cleanly, follows the pointer kept in that data,
// and still reports a block that is really lost.
#include "tests/support/child_program.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::vector<std::string> args;
    bool leakReported;

    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class TlsLeakCheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(TlsLeakCheckTest, TheCheckRunsToItsEndAndFindsOnlyTheLostBlock) {
    const Case& c = GetParam();
    std::vector<std::string> args{QORVA_TLS_MODULE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testsupport::ChildRun run =
        testsupport::runChild(QORVA_TLS_PROBE, ".", args, {}, nullptr);
    SCOPED_TRACE(run.output);

    ASSERT_NE(run.output.find("0x10 into its page"), std::string::npos)
        << "the probe could not put the block where the checker misreads it";
    EXPECT_EQ(run.output.find("Tracer caught signal"), std::string::npos);
    EXPECT_EQ(run.output.find("LeakSanitizer has encountered a fatal error"), std::string::npos);
    // The block whose only pointer sits in the module's thread-local data is not lost.
    EXPECT_EQ(run.output.find("100 byte(s)"), std::string::npos);
    if (c.leakReported) {
        EXPECT_NE(run.exitStatus, 0);
        EXPECT_NE(run.output.find("Direct leak of 40 byte(s) in 1 object(s)"), std::string::npos);
        EXPECT_NE(run.output.find("dropABlock"), std::string::npos);
    } else {
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output.find("detected memory leaks"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Probe, TlsLeakCheckTest,
                         ::testing::Values(Case{"NothingLost", {}, false},
                                           Case{"OneBlockLost", {"leak"}, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
