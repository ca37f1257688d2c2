// A volume's level (0..1, as the mixer takes it) and the whole percentage the player sees and
// the settings file keeps. One conversion each way, so that a percentage read, shown and
// written stays the same number: 53 is stored as 0.53f, just under 0.53, and must come back
// as 53, not 52.
#pragma once

#include <algorithm>
#include <cmath>

inline int volumePercent(float level) {
    if (!(level > 0.0f)) // NaN counts as silence
        return 0;
    return static_cast<int>(std::lround(std::min(level, 1.0f) * 100.0f));
}

// A percentage, clamped to 0..100, as a level.
inline float volumeFromPercent(int percent) {
    return static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
}
