/*
 * Checks the 32-byte progress record that Settings keeps in the file "misc". Byte 0 is a check
 * over the rest, and a flag is a particular letter at its own position. The first tests work on a
 * ProgressRecord in memory; the others pass it through saveProgress and loadProgress, with
 * unlocked() as the sample. A record that fails its check is cleared in memory while its file
 * stays as it was.
 */
#include "game/progress.h"
#include "game/settings.h"
#include "tests/support/fs_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct ProgressTest : qtest::FsTest {
    std::string contentDir() const override { return {}; }

    // A record with a few flags, sealed, as the file holds it.
    static ProgressRecord unlocked() {
        ProgressRecord record;
        record.set(ProgressFlag::AssistWarningSeen);
        record.set(ProgressFlag::MusicTest);
        record.set(ProgressFlag::GameCompleted);
        record.set(ProgressFlag::StageSelect);
        // Has to follow the last set(), since the check byte depends on the flag bytes.
        record.seal();
        return record;
    }

    static std::string bytesOf(const ProgressRecord& record) {
        // The explicit length matters: the record contains zero bytes, which would otherwise end
        // the string early.
        return std::string(reinterpret_cast<const char*>(record.bytes), ProgressRecord::kSize);
    }

    // Includes the check byte, so a cleared record holds 0 there and not the 129 that seal() gives
    // an empty one.
    static bool allZero(const ProgressRecord& record) {
        for (std::uint8_t b : record.bytes)
            if (b != 0)
                return false;
        return true;
    }

    Settings settings;
};

TEST_F(ProgressTest, CheckByteOfAnEmptyRecordIs129) {
    ProgressRecord record;
    EXPECT_EQ(record.computeCheck(), 129);
    // Since an empty record needs 129, a block of 32 zero bytes doesn't pass as a valid record.
    EXPECT_FALSE(record.checkValid());
    record.seal();
    EXPECT_EQ(record.bytes[0], 129);
    EXPECT_TRUE(record.checkValid());
}

// A nonzero byte isn't enough for has(): lower case or another flag's letter counts as unset, and
// set() overwrites whatever stood there.
TEST_F(ProgressTest, FlagsNeedTheirExactLetter) {
    ProgressRecord record;
    record.bytes[3] = 'g';
    record.bytes[5] = 'G'; // the letter of another flag
    EXPECT_FALSE(record.has(ProgressFlag::GameCompleted));
    EXPECT_FALSE(record.has(ProgressFlag::ClassicSkin));
    record.set(ProgressFlag::ClassicSkin);
    EXPECT_EQ(record.bytes[5], 'C');
    EXPECT_TRUE(record.has(ProgressFlag::ClassicSkin));
}

TEST_F(ProgressTest, SaveThenLoadKeepsTheFlags) {
    settings.progress = unlocked();
    settings.progress.bytes[0] = 0; // saving computes the check itself
    settings.saveProgress();
    const std::string file = getFile("misc");
    ASSERT_EQ(file.size(), 32u);
    EXPECT_EQ(file, bytesOf(unlocked()));

    // Starts from a new Settings, so the flags found below can only have come from the file.
    Settings fresh;
    fresh.loadProgress();
    EXPECT_TRUE(fresh.progress.has(ProgressFlag::GameCompleted));
    EXPECT_TRUE(fresh.progress.has(ProgressFlag::StageSelect));
    EXPECT_FALSE(fresh.progress.has(ProgressFlag::ClassicSkin));
}

TEST_F(ProgressTest, DamagedMissingOrShortFilesClearTheRecord) {
    const std::string good = bytesOf(unlocked());
    struct Case {
        std::string name;
        std::string bytes; // empty name of file: no file at all
        bool kept;
    };
    std::vector<Case> cases = {
        {"intact", good, true},
        {"missing", "", false},
        {"check byte altered", std::string(1, char(good[0] ^ 1)) + good.substr(1), false},
        // Bytes past what was read count as zero; here the missing tail was zero anyway.
        {"short, zero tail", good.substr(0, 9), true},
        {"short, flag lost", good.substr(0, 4), false},
        {"longer than the record", good + "extra", true},
    };
    // Byte 0 has its own row above. Flipping 0x20 turns a letter such as 'C' into 'c' and a zero
    // byte into 0x20, so the check must cover unused bytes as well as flags.
    for (int i = 1; i < 32; ++i) {
        std::string altered = good;
        altered[static_cast<std::size_t>(i)] = char(altered[static_cast<std::size_t>(i)] ^ 0x20);
        cases.push_back({"byte " + std::to_string(i) + " altered", altered, false});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the previous case's file, which the "missing" case would otherwise read.
        std::filesystem::remove(writeDir() / "misc");
        // The case's name decides this, not its empty bytes, so renaming that row would change
        // what it tests.
        if (c.name != "missing")
            putFile("misc", c.bytes);
        Settings s;
        s.progress.set(ProgressFlag::ClassicSkin); // whatever was in memory goes
        s.loadProgress();
        if (c.kept) {
            EXPECT_TRUE(s.progress.has(ProgressFlag::GameCompleted));
            EXPECT_FALSE(s.progress.has(ProgressFlag::ClassicSkin));
        } else {
            EXPECT_TRUE(allZero(s.progress));
        }
        // The file is never rewritten by reading.
        if (c.name != "missing") {
            EXPECT_EQ(getFile("misc"), c.bytes);
        }
    }
    // Stands after the loop, so one such line from any of the damaged cases is enough.
    EXPECT_TRUE(qtest::logContains("\"misc\" is damaged"));
}

TEST_F(ProgressTest, FailedWriteKeepsTheOldRecord) {
    const std::string good = bytesOf(unlocked());
    putFile("misc", good);
    // A folder under the temporary file's name makes the write fail before "misc" is replaced.
    std::filesystem::create_directory(writeDir() / "misc.tmp");
    settings.progress.set(ProgressFlag::ClassicSkin);
    settings.saveProgress();
    EXPECT_EQ(getFile("misc"), good);
    EXPECT_TRUE(settings.progress.has(ProgressFlag::ClassicSkin)); // memory keeps its flags
}

} // namespace
