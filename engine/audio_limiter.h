// The peak limiter as an effect in the mastering voice's chain, run by FAudio on its mixing
// thread over the whole mix.
#pragma once

#include "engine/peak_limiter.h"

#include <FAPOBase.h>

#include <cstdint>

class MasterLimiter {
public:
    // A new limiter; the caller holds one reference, and the voice it is attached to its own.
    static MasterLimiter* create();
    void release();
    FAPO* fapo() { return &base.base; }

private:
    MasterLimiter();
    static void destroy(void* fapo);
    static std::uint32_t lockForProcess(void* fapo, std::uint32_t inputCount,
                                        const FAPOLockForProcessBufferParameters* inputs,
                                        std::uint32_t outputCount,
                                        const FAPOLockForProcessBufferParameters* outputs);
    static void process(void* fapo, std::uint32_t inputCount,
                        const FAPOProcessBufferParameters* inputs, std::uint32_t outputCount,
                        FAPOProcessBufferParameters* outputs, std::int32_t enabled);

    FAPOBase base; // first: FAudio sees the limiter as an FAPO
    // Set up while the chain is locked for processing, then the mixing thread's alone.
    PeakLimiter limiter;
    std::uint32_t channels = 0;
};
