// The leak check of a sanitizer build runs when the last test is done, while every thread is
// still alive and idle. Left to the exit handlers it would stop threads that the kept libraries
// (see keep_libraries.cpp) are tearing down at that moment, and the checker can crash on one.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

namespace {

class LeakCheckAtEnd : public ::testing::Environment {
public:
    void TearDown() override { __lsan_do_leak_check(); }
};

const ::testing::Environment* const leakCheck =
    ::testing::AddGlobalTestEnvironment(new LeakCheckAtEnd);

} // namespace
#endif
