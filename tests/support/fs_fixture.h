// Test support: a PhysicsFS set up as the game sets it up, with a write directory of the test's
// own that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qtest {

// Gives the test a fresh XDG_DATA_HOME, initialises PhysicsFS with the game's sane configuration
// (so the write directory lies inside that folder) and mounts the generated content tree.
class FsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Override to mount something else than the generated content (empty: mount nothing).
    virtual std::string contentDir() const { return QORVA_CONTENT_DIR; }

    // The real folder PhysicsFS writes into.
    std::filesystem::path writeDir() const;

    // Writes raw bytes into the write directory (bypassing the code under test).
    void putFile(const std::string& name, const std::string& bytes) const;
    void putFile(const std::string& name, const std::vector<unsigned char>& bytes) const;
    // Reads a file of the write directory; empty when missing.
    std::string getFile(const std::string& name) const;

    std::filesystem::path dataHome;
};

// Calls PHYSFS_init + sane configuration with the given data home; returns false on failure.
bool initPhysfsWithHome(const std::filesystem::path& home);

// Log lines written since the given index (Log keeps at most 200 lines).
std::vector<std::string> logLinesSince(std::size_t index);
bool logContains(const std::string& needle);

} // namespace qtest
