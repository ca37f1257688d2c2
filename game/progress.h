// The progress record: what the player has unlocked across runs. 32 bytes, identical in memory and
// in the file "misc"; byte 0 is a check byte over bytes 1..31 so a damaged or edited file is
// ignored. A flag is set when its byte holds exactly its letter.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte index of each flag in the record.
enum class ProgressFlag : std::uint8_t {
    AssistWarningSeen = 1, // 'Y'
    MusicTest = 2,         // 'M'
    GameCompleted = 3,     // 'G'
    ClassicSkin = 5,       // 'C'
    WesternSkin = 7,       // 'W'
    StageSelect = 8,       // 'S'
};

struct ProgressRecord {
    static constexpr std::size_t kSize = 32;

    std::uint8_t bytes[kSize] = {};

    // The letter that marks a flag as set.
    static constexpr std::uint8_t letter(ProgressFlag flag) {
        switch (flag) {
        case ProgressFlag::AssistWarningSeen:
            return 'Y';
        case ProgressFlag::MusicTest:
            return 'M';
        case ProgressFlag::GameCompleted:
            return 'G';
        case ProgressFlag::ClassicSkin:
            return 'C';
        case ProgressFlag::WesternSkin:
            return 'W';
        case ProgressFlag::StageSelect:
            return 'S';
        }
        return 0;
    }

    bool has(ProgressFlag flag) const {
        return bytes[static_cast<std::size_t>(flag)] == letter(flag);
    }
    void set(ProgressFlag flag) { bytes[static_cast<std::size_t>(flag)] = letter(flag); }
    void clear() {
        for (std::uint8_t& b : bytes)
            b = 0;
    }

    // Pearson hash over bytes 1..31.
    std::uint8_t computeCheck() const;
    // Stores the check byte in byte 0.
    void seal() { bytes[0] = computeCheck(); }
    // Byte 0 matches the check over the rest.
    bool checkValid() const { return bytes[0] == computeCheck(); }
};

static_assert(sizeof(ProgressRecord) == ProgressRecord::kSize);
