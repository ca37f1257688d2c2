// What the engine's own effects in FAudio's chains (the voice fader, the output limiter) share:
// how they register, one buffer in and one out, in place or not.
#pragma once

#include <FAPOBase.h>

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
