/*
 * Converts a run to and from the bytes of its save file and does the file work on them. The layout
 * is a 16-byte header of four masked words, a 12-byte time for each cleared stage and seven stage
 * bytes, with integers stored lowest byte first; encodeRunState and decodeRunState must agree on
 * it. Saves and deletions happen at once or go through the file writer's queue, so the methods
 * that touch the file directly flush that queue first to keep the order.
 */
#include "game/run_state.h"

#include "engine/file_io.h"
#include "engine/file_writer.h"
#include "engine/log.h"

#include <physfs.h>

#include <cmath>

namespace {

// The header words are stored XOR-ed with these.
constexpr std::uint32_t kModeMask = 0x51584B20;
// XOR with the same mask undoes itself, so the reader uses these constants too; changing one makes
// existing files decode to wrong values.
constexpr std::uint32_t kNextStageMask = 0x4B5A5154;
constexpr std::uint32_t kReservedMask = 0x5A51584B;
constexpr std::uint32_t kDeathsMask = 0x5A51584B;

constexpr std::size_t kHeaderSize = 16;
// A 4-byte exponent followed by the 8-byte mantissa word.
constexpr std::size_t kTimeSize = 12;

void putU32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

void putU64(std::vector<unsigned char>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

std::uint32_t getU32(const unsigned char* p) {
    // Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 places would
    // not fit a signed int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint64_t getU64(const unsigned char* p) {
    return std::uint64_t(getU32(p)) | std::uint64_t(getU32(p + 4)) << 32;
}

} // namespace

EncodedTime encodeStageTime(double seconds) {
    EncodedTime out;
    if (!std::isfinite(seconds)) {
        return out; // stored as a zero time
    }
    int exponent = 0;
    const double m = std::frexp(seconds, &exponent);
    const double magnitude = std::fabs(m);
    if (magnitude < 0.5) {
        return out; // only for 0
    }
    // 1 + trunc((2|m| - 1) * 2^63): exact, since |m| has at most 53 significant bits.
    const double scaled = std::trunc((magnitude - 0.5) * -2.0 * 9223372036854775808.0);
    // scaled is zero or negative, so subtracting it adds. The extra 1 keeps word 0 free for a zero
    // time: 1 second is 0.5 * 2^1 and gives word 1. For 90 seconds, 0.703125 * 2^7, the word is 1
    // + 0.40625 * 2^63.
    std::int64_t word = 1 - static_cast<std::int64_t>(scaled);
    if (seconds < 0) {
        word = -word;
    }
    out.exponent = exponent;
    out.word = word;
    return out;
}

double decodeStageTime(std::int32_t exponent, std::int64_t word) {
    if (word == 0) {
        return 0.0;
    }
    // Magnitude taken as unsigned so that any stored word, the most negative included, is safe.
    const std::uint64_t magnitude =
        word < 0 ? 0 - static_cast<std::uint64_t>(word) : static_cast<std::uint64_t>(word);
    // The zero test above keeps magnitude - 1 from wrapping. For the 90-second word this gives
    // 0.40625 * 0.5 + 0.5 = 0.703125, and times 2^7 that is 90 again.
    const double m = static_cast<double>(magnitude - 1) * 0x1p-63 * 0.5 + 0.5;
    const double t = std::ldexp(m, exponent);
    return word < 0 ? -t : t;
}

std::vector<unsigned char> encodeRunState(const RunState& run) {
    std::vector<unsigned char> out;
    if (run.nextStage > RunState::stageCount) {
        return out;
    }
    out.reserve(kHeaderSize + kTimeSize * run.nextStage + RunState::stageCount);
    putU32(out, static_cast<std::uint32_t>(run.mode) ^ kModeMask);
    putU32(out, run.nextStage ^ kNextStageMask);
    putU32(out, static_cast<std::uint32_t>(run.reserved) ^ kReservedMask);
    putU32(out, static_cast<std::uint32_t>(run.deaths) ^ kDeathsMask);
    // Times from index nextStage on are not written and come back as 0.
    for (std::uint32_t i = 0; i < run.nextStage; ++i) {
        const EncodedTime time = encodeStageTime(run.stageTimes[i]);
        putU32(out, static_cast<std::uint32_t>(time.exponent));
        putU64(out, static_cast<std::uint64_t>(time.word));
    }
    out.insert(out.end(), run.stageBytes.begin(), run.stageBytes.end());
    return out;
}

std::optional<RunState> decodeRunState(const unsigned char* data, std::size_t size) {
    // The shortest valid file, 23 bytes, holds no times; this much must be there before the header
    // is read.
    if (size < kHeaderSize + RunState::stageCount) {
        Log::instance()->write("Save error: %s is too short (%zu bytes)\n", RunState::fileName,
                               size);
        return std::nullopt;
    }
    RunState run;
    run.mode = static_cast<std::int32_t>(getU32(data) ^ kModeMask);
    run.nextStage = getU32(data + 4) ^ kNextStageMask;
    run.reserved = static_cast<std::int32_t>(getU32(data + 8) ^ kReservedMask);
    run.deaths = static_cast<std::int32_t>(getU32(data + 12) ^ kDeathsMask);
    // Has to come before the length sum and the loop below, which rely on this bound. 7 itself is
    // valid: all stages cleared.
    if (run.nextStage > RunState::stageCount) {
        Log::instance()->write("Save error: %s has a bad stage index %u\n", RunState::fileName,
                               run.nextStage);
        return std::nullopt;
    }
    const std::size_t expected = kHeaderSize + kTimeSize * run.nextStage + RunState::stageCount;
    if (size != expected) {
        Log::instance()->write("Save error: %s is %zu bytes long, expected %zu\n",
                               RunState::fileName, size, expected);
        return std::nullopt;
    }
    if (run.mode < 0 || run.mode > 2) {
        Log::instance()->write("Save error: %s has a bad mode %d\n", RunState::fileName, run.mode);
        return std::nullopt;
    }
    const unsigned char* p = data + kHeaderSize;
    // Leaves p just past the last time, where the stage bytes begin.
    for (std::uint32_t i = 0; i < run.nextStage; ++i, p += kTimeSize) {
        const double t = decodeStageTime(static_cast<std::int32_t>(getU32(p)),
                                         static_cast<std::int64_t>(getU64(p + 4)));
        // A forged exponent can overflow; keep times finite as the writer does.
        run.stageTimes[i] = std::isfinite(t) ? t : 0.0;
    }
    for (std::uint32_t i = 0; i < RunState::stageCount; ++i) {
        run.stageBytes[i] = p[i];
    }
    return run;
}

bool RunState::save() const {
    // encodeRunState would return no bytes here, and writing those would replace a good save with
    // an empty file.
    if (nextStage > stageCount) {
        Log::instance()->write("Save error: stage index %u is out of range, not saved\n",
                               nextStage);
        return false;
    }
    // A queued older save must not land after this one.
    qel::flushFileWrites();
    const std::vector<unsigned char> bytes = encodeRunState(*this);
    return qel::writeFileAtomic(fileName, bytes.data(), bytes.size());
}

bool RunState::saveInBackground() const {
    if (nextStage > stageCount) {
        Log::instance()->write("Save error: stage index %u is out of range, not saved\n",
                               nextStage);
        return false;
    }
    // The run is encoded before the write is queued, so later changes to it do not reach the
    // queued bytes.
    return qel::queueFileWrite(fileName, encodeRunState(*this));
}

std::optional<RunState> RunState::load() {
    qel::flushFileWrites();
    if (!PHYSFS_exists(fileName)) {
        return std::nullopt;
    }
    const auto bytes = qel::readFile(fileName);
    if (!bytes) {
        return std::nullopt;
    }
    return decodeRunState(bytes->data(), bytes->size());
}

bool RunState::saveExists() {
    qel::flushFileWrites();
    return PHYSFS_exists(fileName) != 0;
}

void RunState::deleteSaveInBackground() {
    qel::queueFileDelete(fileName);
}

bool RunState::deleteSave() {
    // A save still in the queue would otherwise bring the file back after the deletion.
    qel::flushFileWrites();
    if (!PHYSFS_exists(fileName)) {
        return true;
    }
    if (!PHYSFS_delete(fileName)) {
        // PhysFS resets the error code when it is read, so it is fetched once, right after the
        // failure.
        Log::instance()->write("PHYSFS error: %s\n",
                               PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return false;
    }
    return true;
}
