// What the engine's own effects in FAudio's chains (the voice fader, the output limiter) share:
// how they register, one buffer in and one out, in place or not, and what counts as silence.
#pragma once

#include <FAPOBase.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

// The registration of an effect that takes one buffer and gives one. The id is any fixed one:
// nothing looks the effect up by it; the name is short ASCII.
inline FAPORegistrationProperties fapoRegistration(const FAudioGUID& clsid, const char* name) {
    FAPORegistrationProperties properties{};
    properties.clsid = clsid;
    for (std::size_t i = 0; name[i] != '\0' && i + 1 < std::size(properties.FriendlyName); ++i)
        properties.FriendlyName[i] = static_cast<std::int16_t>(name[i]);
    properties.MajorVersion = 1;
    properties.Flags = FAPOBASE_DEFAULT_FLAG;
    properties.MinInputBufferCount = 1;
    properties.MaxInputBufferCount = 1;
    properties.MinOutputBufferCount = 1;
    properties.MaxOutputBufferCount = 1;
    return properties;
}

// Whether `count` samples hold anything but silence. The samples decide, never the buffer's
// flag alone: FAudio marks a pass silent when only its first samples are (as many as the pass has
// frames, half of a stereo pass), so a sound that begins later in the pass comes flagged silent.
inline bool holdsSound(const float* samples, std::size_t count) {
    return std::any_of(samples, samples + count, [](float v) { return v != 0.0f; });
}

// The flag an effect's output takes: silent only when every sample put out is.
inline FAPOBufferFlags outputFlags(const float* samples, std::size_t count) {
    return holdsSound(samples, count) ? FAPO_BUFFER_VALID : FAPO_BUFFER_SILENT;
}
