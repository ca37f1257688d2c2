// The five content archives: what the generator stages is readable through the game's mounts,
// and the archives come out byte for byte the same on every run.
#include "engine/file_io.h"
#include "tests/content/generator_run.h"
#include "tests/support/fs_fixture.h"

#include <physfs.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using contenttest::slurp;

const char* const kArchives[] = {"font", "images", "maps", "shaders", "sprites"};

void spit(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every staged file of one archive folder: archive-relative name -> bytes.
std::map<std::string, std::string> stagedFiles(const fs::path& stagingDir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    if (!fs::is_directory(stagingDir, ec))
        return files;
    for (const auto& item : fs::recursive_directory_iterator(stagingDir))
        if (item.is_regular_file())
            files[fs::relative(item.path(), stagingDir).generic_string()] = slurp(item.path());
    return files;
}

std::string physfsRead(const std::string& path) {
    auto bytes = qel::readFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<unreadable>");
}

int runGenerator(const fs::path& out) {
    return contenttest::runGenerator(QORVA_ASSETS_DIR, out);
}

// Mounts the build's generated content.
class GeneratedArchivesTest : public qtest::FsTest {};

TEST_F(GeneratedArchivesTest, EveryStagedFileIsReadableUnderItsArchiveFolder) {
    const fs::path content = QORVA_CONTENT_DIR;
    const fs::path staging = content.string() + "-staging";
    for (const char* name : kArchives) {
        SCOPED_TRACE(name);
        const auto files = stagedFiles(staging / name);
        EXPECT_EQ(fs::exists(content / (std::string(name) + ".epk")), !files.empty());
        for (const auto& [file, bytes] : files) {
            const std::string path = std::string(name) + "/" + file;
            ASSERT_TRUE(PHYSFS_exists(path.c_str())) << path;
            EXPECT_TRUE(physfsRead(path) == bytes) << path;
            // The archive holds the file at its root, not under a folder of its own name.
            const std::string doubled = std::string(name) + "/" + path;
            EXPECT_FALSE(PHYSFS_exists(doubled.c_str())) << doubled;
        }
    }
}

// Runs the generator into fresh content trees of its own, with extra files staged in advance.
class ArchiveStepTest : public qtest::FsTest {
protected:
    std::string contentDir() const override { return ""; }

    void SetUp() override {
        qtest::FsTest::SetUp();
        root = dataHome / "gen";
        // A binary probe with every byte value, and one in a subfolder.
        std::string binary;
        for (int i = 0; i < 512; ++i)
            binary.push_back(static_cast<char>(i & 0xFF));
        probes = {{"images/qorva-probe.bin", binary}, {"maps/deep/er/probe.txt", "probe\n"}};
    }

    void stage(const fs::path& out) const {
        for (const auto& [file, bytes] : probes)
            spit(fs::path(out.string() + "-staging") / file, bytes);
        contenttest::seedRenderedMusic(out);
    }

    fs::path root;
    std::map<std::string, std::string> probes;
};

TEST_F(ArchiveStepTest, ArchivesAreByteIdenticalAcrossRunsAndMountAtTheirFolders) {
    const fs::path first = root / "first" / "content";
    const fs::path second = root / "second" / "content";
    stage(first);
    stage(second);
    ASSERT_EQ(runGenerator(first), 0);
    ASSERT_EQ(runGenerator(second), 0);

    std::map<std::string, fs::file_time_type> stamps;
    for (const char* name : kArchives) {
        const std::string epk = std::string(name) + ".epk";
        ASSERT_EQ(fs::exists(first / epk), fs::exists(second / epk)) << epk;
        if (!fs::exists(first / epk))
            continue;
        EXPECT_TRUE(slurp(first / epk) == slurp(second / epk)) << epk << " differs between runs";
        stamps[epk] = fs::last_write_time(first / epk);
    }
    ASSERT_TRUE(stamps.count("images.epk"));
    ASSERT_TRUE(stamps.count("maps.epk"));

    // A second run over the same tree leaves unchanged archives untouched.
    ASSERT_EQ(runGenerator(first), 0);
    for (const auto& [epk, stamp] : stamps)
        EXPECT_TRUE(fs::last_write_time(first / epk) == stamp) << epk << " was rewritten";
    EXPECT_FALSE(fs::exists(first / "images.epk.tmp"));

    qel::mountGameContent(first.string());
    for (const auto& [file, bytes] : probes) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(physfsRead(file) == bytes);
    }
}

TEST_F(ArchiveStepTest, ChangedStagedFileRewritesItsArchiveOnly) {
    const fs::path out = root / "content";
    stage(out);
    ASSERT_EQ(runGenerator(out), 0);
    const std::string imagesBefore = slurp(out / "images.epk");
    const std::string mapsBefore = slurp(out / "maps.epk");

    spit(fs::path(out.string() + "-staging") / "maps/deep/er/probe.txt", "changed\n");
    ASSERT_EQ(runGenerator(out), 0);
    EXPECT_TRUE(slurp(out / "images.epk") == imagesBefore);
    EXPECT_FALSE(slurp(out / "maps.epk") == mapsBefore);

    qel::mountGameContent(out.string());
    EXPECT_EQ(physfsRead("maps/deep/er/probe.txt"), "changed\n");
}

} // namespace
