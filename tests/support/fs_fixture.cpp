/*
 * Gives each test a throwaway data home under /tmp and runs PhysicsFS on it. Setup makes the
 * folder, starts the library and mounts the content. Teardown goes the other way: the writer stops
 * first, then PhysicsFS, and the folder is removed last. The file helpers use standard streams on
 * the real folder, whose path they ask PhysicsFS for, so they need it running.
 */
#include "tests/support/fs_fixture.h"

#include "engine/file_io.h"
#include "engine/file_writer.h"
#include "engine/log.h"

#include <physfs.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qtest {

bool initPhysfsWithHome(const std::filesystem::path& home) {
    // PhysicsFS derives the preference directory from XDG_DATA_HOME when it starts.
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    if (!PHYSFS_init("qorva-test"))
        return false;
    return qel::useGameFolders();
}

void FsTest::SetUp() {
    // mkdtemp replaces the six X in place, so this must be a writable array; dataHome takes its
    // own copy before the array goes out of scope.
    char pattern[] = "/tmp/qorva-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dataHome = made;
    ASSERT_TRUE(initPhysfsWithHome(dataHome)) << PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    const std::string content = contentDir();
    if (!content.empty())
        qel::mountGameContent(content);
}

void FsTest::TearDown() {
    // Saves a test queued land in its own folder, never in the next test's.
    qel::stopFileWriter();
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so PhysicsFS may not be up and
    // dataHome may still be empty.
    if (PHYSFS_isInit())
        PHYSFS_deinit();
    if (!dataHome.empty()) {
        // With an error code passed in, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dataHome, ec);
    }
}

std::filesystem::path FsTest::writeDir() const {
    const char* dir = PHYSFS_getWriteDir();
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

void FsTest::putFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(writeDir() / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FsTest::putFile(const std::string& name, const std::vector<unsigned char>& bytes) const {
    putFile(name, std::string(bytes.begin(), bytes.end()));
}

std::string FsTest::getFile(const std::string& name) const {
    // As the game's own reads do, wait for the saves still queued for the background writer.
    qel::flushFileWrites();
    std::ifstream in(writeDir() / name, std::ios::binary);
    if (!in)
        return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> logLinesSince(std::size_t index) {
    std::vector<std::string> lines = Log::instance()->lines();
    // With 5 lines held, index 3 gives the last two and index 5 or more gives none; the check also
    // keeps begin() + index within the vector.
    if (index >= lines.size())
        return {};
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(index),
                                    lines.end());
}

bool logContains(const std::string& needle) {
    for (const std::string& line : Log::instance()->lines())
        if (line.find(needle) != std::string::npos)
            return true;
    return false;
}

} // namespace qtest
