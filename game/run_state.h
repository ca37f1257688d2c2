// The run in progress and its save file "vashtor.dat" in the write directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct RunState {
    static constexpr const char* fileName = "vashtor.dat";
    static constexpr std::uint32_t stageCount = 7;

    // Index of the next stage to play; also the number of cleared stages whose times are stored.
    std::uint32_t nextStage = 0;
    // Always 0; saved and read back, nothing else uses it.
    std::int32_t reserved = 0;
    // 0 normal, 1 hardcore, 2 assist.
    std::int32_t mode = 0;
    // Seconds spent in each stage.
    std::array<double, stageCount> stageTimes{};
    // One result byte per stage (the stage collectible).
    std::array<std::uint8_t, stageCount> stageBytes{};
    std::int32_t deaths = 0;
    // The run was resumed from the save file; never stored in it.
    bool continued = false;

    // Writes the save file (atomically). False, with the previous file kept, when it cannot be
    // written or when nextStage is above 7.
    bool save() const;
    // The same without waiting for the disk: the write is queued for the background writer.
    // False only when nextStage is above 7.
    bool saveInBackground() const;

    // Reads the save file. Empty (and logged when the file is present but damaged) when there is
    // no usable save. The result has `continued` false.
    static std::optional<RunState> load();

    static bool saveExists();
    // Deletes the save file; true when it is gone afterwards.
    static bool deleteSave();
    // Queues the deletion behind any queued save; load and saveExists wait for it.
    static void deleteSaveInBackground();
};

// The bytes of the save file for a run; empty when nextStage is above 7.
std::vector<unsigned char> encodeRunState(const RunState& run);
// Parses save file bytes: accepted only when the length is exactly 23 + 12n for the stored
// nextStage n <= 7 and the mode is 0..2.
std::optional<RunState> decodeRunState(const unsigned char* data, std::size_t size);

// One stage time as stored: a binary exponent and a signed mantissa word (0 for a zero time;
// non-finite times are stored as zero).
struct EncodedTime {
    std::int32_t exponent = 0;
    std::int64_t word = 0;
};
EncodedTime encodeStageTime(double seconds);
double decodeStageTime(std::int32_t exponent, std::int64_t word);
