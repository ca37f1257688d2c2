/*
 * Pins the byte layout of "vashtor.dat" and what loading accepts. Some tests save a RunState and
 * compare the file with bytes built by addU32 and addU64; others build a file with rawSave, often
 * damage it, and hand it to load and decodeRunState. The layout is four masked 32-bit words,
 * twelve bytes per cleared stage and seven closing bytes, so n stages take 23 + 12n bytes. The
 * fixture empties the shared log before each test, because the damage cases search it.
 */
#include "engine/log.h"
#include "game/run_state.h"
#include "tests/support/fs_fixture.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Shifting out the low byte first gives little-endian order on any host: 0x51584B20 becomes 20 4B
// 58 51.
void addU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

void addU64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

// A save file assembled by hand from raw (already masked) header words.
Bytes rawSave(std::uint32_t modeWord, std::uint32_t stageWord, std::size_t timePairs) {
    Bytes out;
    addU32(out, modeWord);
    addU32(out, stageWord);
    // A word equal to its mask holds zero, so both of these fields decode as 0.
    addU32(out, 0x5A51584B);
    addU32(out, 0x5A51584B);
    // The number of pairs is independent of the count in stageWord, so a case can make header and
    // length disagree. Three pairs give 16 + 36 + 7 = 59 bytes.
    for (std::size_t i = 0; i < timePairs; ++i) {
        addU32(out, 0);
        addU64(out, 0);
    }
    out.insert(out.end(), 7, 0);
    return out;
}

// Works on its own copy: a smaller size cuts the tail, a larger one adds zero bytes.
Bytes resized(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

// Converting each char to unsigned char keeps 0xFF as 255, so comparisons don't depend on whether
// char is signed.
Bytes asBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

struct SaveTest : qtest::FsTest {
    std::string contentDir() const override { return {}; }
    void SetUp() override {
        qtest::FsTest::SetUp();
        Log::instance()->echo = false;
        Log::instance()->history.clear();
    }
    void TearDown() override {
        // The log is shared by the whole process, so the echo has to be turned back on for the
        // tests that follow.
        Log::instance()->echo = true;
        qtest::FsTest::TearDown();
    }
};

TEST_F(SaveTest, FreshRunWritesTheTwentyThreeByteFile) {
    RunState run;
    ASSERT_TRUE(run.save());
    Bytes expected;
    addU32(expected, 0x51584B20); // mode 0: the mask itself
    addU32(expected, 0x4B5A5154);
    addU32(expected, 0x5A51584B);
    addU32(expected, 0x5A51584B);
    expected.insert(expected.end(), 7, 0);
    EXPECT_EQ(asBytes(getFile("vashtor.dat")), expected);
    // Spells the first word out as literal bytes, so a wrong byte order in addU32 can't hide a
    // matching mistake in the save.
    EXPECT_EQ(getFile("vashtor.dat").substr(0, 4), std::string("\x20\x4B\x58\x51", 4));
}

TEST_F(SaveTest, ThreeClearedStagesWriteFiftyNineExactBytes) {
    RunState run;
    run.nextStage = 3;
    run.mode = 2;
    run.deaths = 5;
    run.stageTimes = {90.5, 0.0, -1.0, 123.0, 0, 0, 7.0}; // only the first three are stored
    run.stageBytes = {1, 0, 0xFF, 0, 0, 0, 0x80};
    run.continued = true; // never stored
    ASSERT_TRUE(run.save());

    Bytes expected;
    addU32(expected, 2u ^ 0x51584B20);
    addU32(expected, 3u ^ 0x4B5A5154);
    addU32(expected, 0u ^ 0x5A51584B);
    addU32(expected, 5u ^ 0x5A51584B);
    addU32(expected, 7);                     // 90.5 = 0.70703125 * 2^7
    // The word is 1 + (2m - 1) * 2^63 for mantissa m. Here 2 * 0.70703125 - 1 = 0.4140625 = 0x35 /
    // 128, which puts 0x35 in the top byte. The added 1 keeps a mantissa of exactly 0.5 apart from
    // 0.0, whose word is 0.
    addU64(expected, 0x3500000000000001ull); // 1 + 0.4140625 * 2^63
    addU32(expected, 0);                     // 0.0
    addU64(expected, 0);
    addU32(expected, 1); // -1.0 = -0.5 * 2^1
    // A negative time negates the whole word: mantissa 0.5 gives 1 + 0, hence -1, all bits set.
    addU64(expected, static_cast<std::uint64_t>(-1));
    // All seven stage bytes are written whatever nextStage is; the 0x80 of the last stage is there
    // with only three stages cleared.
    expected.insert(expected.end(), {1, 0, 0xFF, 0, 0, 0, 0x80});
    const Bytes written = asBytes(getFile("vashtor.dat"));
    EXPECT_EQ(written.size(), 59u);
    EXPECT_EQ(written, expected);
}

// Compares with EXPECT_EQ, not a tolerance, because a stored time must come back as the same
// double. The smallest int64 at the end has no positive counterpart, so its sign can't be dropped
// by plain negation.
TEST_F(SaveTest, TimesRoundTripExactly) {
    EXPECT_EQ(encodeStageTime(90.5).exponent, 7);
    EXPECT_EQ(encodeStageTime(90.5).word, 0x3500000000000001ll);
    // The values sit at the edges of the format. The double just below 1.0 has the largest
    // mantissa, 1 - 2^-53, whose word is 2^63 - 2048 + 1 and still fits an int64; the denormal
    // needs a far negative exponent.
    const double times[] = {0.0,
                            90.5,
                            -90.5,
                            0.1,
                            3599.987654321,
                            1.0,
                            0.5,
                            std::nextafter(1.0, 0.0),
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::max()};
    for (double t : times) {
        const EncodedTime e = encodeStageTime(t);
        EXPECT_EQ(decodeStageTime(e.exponent, e.word), t) << t;
    }
    // Infinities and NaN share the encoding of 0.0, so they read back as zero.
    for (double t :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        const EncodedTime e = encodeStageTime(t);
        EXPECT_EQ(e.exponent, 0);
        EXPECT_EQ(e.word, 0);
    }
    // Any stored word decodes without overflow, the most negative included.
    EXPECT_TRUE(std::isfinite(decodeStageTime(1, std::numeric_limits<std::int64_t>::min())));
    EXPECT_TRUE(std::isfinite(decodeStageTime(0, std::numeric_limits<std::int64_t>::max())));
}

TEST_F(SaveTest, SavedRunReadsBack) {
    RunState run;
    run.nextStage = 7;
    run.mode = 1;
    run.reserved = 0x1234;
    // A negative count checks that the sign survives the unsigned masked word.
    run.deaths = -3;
    run.stageTimes = {61.25, 0.0, 1e-3, 5000.5, 0.1, 77.0, 1234.5678};
    run.stageBytes = {1, 2, 3, 4, 5, 6, 0xFE};
    run.continued = true;
    ASSERT_TRUE(run.save());
    EXPECT_EQ(getFile("vashtor.dat").size(), 23u + 12u * 7u);

    const std::optional<RunState> read = RunState::load();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->nextStage, 7u);
    EXPECT_EQ(read->mode, 1);
    EXPECT_EQ(read->reserved, 0x1234);
    EXPECT_EQ(read->deaths, -3);
    EXPECT_EQ(read->stageTimes, run.stageTimes);
    EXPECT_EQ(read->stageBytes, run.stageBytes);
    EXPECT_FALSE(read->continued);

    // Times past nextStage are not stored and read back as zero.
    run.nextStage = 2;
    // The new file must also be shorter, 47 bytes in place of 107, since a length that doesn't fit
    // the stage count is refused.
    ASSERT_TRUE(run.save());
    const auto shorter = RunState::load();
    ASSERT_TRUE(shorter.has_value());
    EXPECT_EQ(shorter->stageTimes[1], 0.0);
    EXPECT_EQ(shorter->stageTimes[0], 61.25);
    // Stage 3 held 5000.5 in memory, so a zero here shows it was left out of the file.
    EXPECT_EQ(shorter->stageTimes[3], 0.0);
}

TEST_F(SaveTest, DamagedFilesAreNoSave) {
    const std::uint32_t modeMask = 0x51584B20, stageMask = 0x4B5A5154;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Lengths are tried one byte either side of the valid 23 and 59. The row with eight stages has
    // the fitting length 23 + 96 = 119, so only the limit of seven stages can refuse it.
    const Case cases[] = {
        {"empty", {}},
        {"cut inside the header", resized(rawSave(modeMask, stageMask, 0), 10)},
        {"22 bytes for no stage", resized(rawSave(modeMask, stageMask, 0), 22)},
        {"24 bytes for no stage", resized(rawSave(modeMask, stageMask, 0), 24)},
        {"one byte short for three stages", resized(rawSave(modeMask, 3 ^ stageMask, 3), 58)},
        {"one byte long for three stages", resized(rawSave(modeMask, 3 ^ stageMask, 3), 60)},
        {"three pairs but says four", rawSave(modeMask, 4 ^ stageMask, 3)},
        {"eight stages, consistent length", rawSave(modeMask, 8 ^ stageMask, 8)},
        {"huge stage index", rawSave(modeMask, 0xFFFFFFFF ^ stageMask, 0)},
        {"mode 3", rawSave(3 ^ modeMask, stageMask, 0)},
        {"mode -1", rawSave(0xFFFFFFFF ^ modeMask, stageMask, 0)},
        {"unmasked header", rawSave(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a line logged by an earlier case would satisfy the search for the file
        // name below.
        Log::instance()->history.clear();
        putFile("vashtor.dat", c.bytes);
        EXPECT_FALSE(RunState::load().has_value());
        EXPECT_TRUE(qtest::logContains("vashtor.dat"));
        // Decoding is tried apart from the file as well. For the empty case data() may be null, so
        // the size has to be tested before any byte is read.
        EXPECT_FALSE(decodeRunState(c.bytes.data(), c.bytes.size()).has_value());
    }
    // The largest valid shapes are accepted.
    const Bytes seven = rawSave(2 ^ modeMask, 7 ^ stageMask, 7);
    EXPECT_TRUE(decodeRunState(seven.data(), seven.size()).has_value());
}

TEST_F(SaveTest, MissingFileIsNoSave) {
    EXPECT_FALSE(RunState::saveExists());
    EXPECT_FALSE(RunState::load().has_value());
}

TEST_F(SaveTest, RefusedSavesKeepThePreviousFile) {
    RunState good;
    good.nextStage = 1;
    good.stageTimes[0] = 42.0;
    ASSERT_TRUE(good.save());
    const std::string before = getFile("vashtor.dat");

    RunState tooFar;
    tooFar.nextStage = 8;
    // An empty byte vector is how encodeRunState reports a refusal; save then returns false with
    // the old file still in place.
    EXPECT_FALSE(tooFar.save());
    EXPECT_TRUE(encodeRunState(tooFar).empty());
    EXPECT_EQ(getFile("vashtor.dat"), before);

    // A write that fails half way leaves the old file as it was.
    std::filesystem::create_directory(writeDir() / "vashtor.dat.tmp");
    // The folder created above occupies the temporary file's name, so this otherwise valid state
    // can't be written.
    RunState other;
    other.nextStage = 2;
    EXPECT_FALSE(other.save());
    EXPECT_EQ(getFile("vashtor.dat"), before);
}

TEST_F(SaveTest, ExistsAndDelete) {
    // True means that no save is left, not that one was removed.
    EXPECT_TRUE(RunState::deleteSave()) << "nothing to delete is fine";
    ASSERT_TRUE(RunState{}.save());
    EXPECT_TRUE(RunState::saveExists());
    EXPECT_TRUE(RunState::deleteSave());
    EXPECT_FALSE(RunState::saveExists());
    // Looks at the disk directly, so the result doesn't rest on saveExists alone.
    EXPECT_FALSE(std::filesystem::exists(writeDir() / "vashtor.dat"));
}

} // namespace
