// A gain stage in a voice's effect chain that moves between silence and full level over a few
// milliseconds on the mixing thread. A voice stopped, paused or started at once would jump from
// mid-waveform to silence (or back) within one sample: a click. With the fader in its chain the
// voice is faded out first and halted only once the fader reports silence. The last effect on the
// mastering voice is one too, for the whole engine's stop and start.
#pragma once

#include <FAPOBase.h>

#include <atomic>
#include <cstdint>

class VoiceFader {
public:
    // Length of a full fade: short enough that a stop still sounds like a stop.
    static constexpr float kRampSeconds = 0.005f;

    // A new fader at level 0, rising to 1 from its first pass. The caller holds one reference;
    // each voice it is attached to takes its own.
    static VoiceFader* create();
    void release();
    FAPO* fapo() { return &base.base; }

    // Main thread. Heads for `level` (0..1) from wherever the gain is now.
    void fadeTo(float level);
    // Main thread. The next pass begins from silence and rises to full level: a restart of the
    // voice from its beginning.
    void restart();
    // Main thread. The next pass begins at full level and stays there: a sound that starts from
    // its own beginning has no step to hide.
    void open();
    // True once the gain has reached 0 while 0 is the target: the voice may halt unheard.
    bool silent() const;
    // The level the fader heads for (the last fadeTo), whether or not the ramp has reached it.
    float goal() const { return target.load(std::memory_order_acquire); }
    // The gain at the end of the last pass (for tests and diagnostics).
    float level() const { return reached.load(std::memory_order_acquire); }

private:
    VoiceFader();
    static void destroy(void* fapo);
    static std::uint32_t lockForProcess(void* fapo, std::uint32_t inputCount,
                                        const FAPOLockForProcessBufferParameters* inputs,
                                        std::uint32_t outputCount,
                                        const FAPOLockForProcessBufferParameters* outputs);
    static void process(void* fapo, std::uint32_t inputCount,
                        const FAPOProcessBufferParameters* inputs, std::uint32_t outputCount,
                        FAPOProcessBufferParameters* outputs, std::int32_t enabled);

    FAPOBase base; // first: FAudio sees the fader as an FAPO
    std::atomic<float> target{1.0f};
    std::atomic<std::uint32_t> restarts{0};
    std::atomic<float> restartLevel{0.0f}; // where the gain begins after a restart or an open
    std::atomic<float> reached{0.0f};
    // Mixing thread only (set up before the voice first plays).
    float gain = 0.0f;
    float step = 1.0f;
    std::uint32_t channels = 1;
    std::uint32_t restartsSeen = 0;
};
