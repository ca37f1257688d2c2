/*
 * Scales a voice's samples by a gain that moves linearly towards a target, one step per frame. The
 * main thread only writes atomics: a target, and for a jump a start level followed by a raised
 * counter. Each pass on the mixing thread reads them, ramps its private gain and publishes where
 * it ended, which is what silent() checks. Locking the effect for a format must come before the
 * passes, since it sets the channel count and the step.
 */
#include "engine/audio_fader.h"

#include "engine/fapo_effect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

const FAPORegistrationProperties kRegistration = fapoRegistration(
    {0x5f1d0e2a, 0x7c41, 0x4b6e, {0x9a, 0x13, 0x2d, 0x64, 0x0b, 0xf7, 0x3c, 0x88}}, "fader");

} // namespace

VoiceFader::VoiceFader() {
    CreateFAPOBase(&base, &kRegistration, nullptr, 0, 0);
    // Set after CreateFAPOBase, which fills the same function table with its defaults and would
    // overwrite these.
    base.Destructor = &VoiceFader::destroy;
    base.base.LockForProcess = &VoiceFader::lockForProcess;
    base.base.Process = &VoiceFader::process;
}

VoiceFader* VoiceFader::create() {
    static_assert(std::is_standard_layout_v<VoiceFader>);
    // The callbacks cast the pointer FAudio hands them straight to VoiceFader, which holds only
    // while base sits at offset 0.
    static_assert(offsetof(VoiceFader, base) == 0);
    return new VoiceFader();
}

void VoiceFader::release() {
    FAPOBase_Release(&base);
}

void VoiceFader::destroy(void* fapo) {
    delete static_cast<VoiceFader*>(fapo);
}

void VoiceFader::fadeTo(float level) {
    target.store(std::clamp(level, 0.0f, 1.0f), std::memory_order_release);
}

void VoiceFader::restart() {
    restartLevel.store(0.0f, std::memory_order_release);
    target.store(1.0f, std::memory_order_release);
    // Raised last: a pass that sees the new count is then sure to see the start level and target
    // stored before it.
    restarts.fetch_add(1, std::memory_order_acq_rel);
}

void VoiceFader::open() {
    restartLevel.store(1.0f, std::memory_order_release);
    target.store(1.0f, std::memory_order_release);
    restarts.fetch_add(1, std::memory_order_acq_rel);
}

bool VoiceFader::silent() const {
    return target.load(std::memory_order_acquire) == 0.0f &&
           reached.load(std::memory_order_acquire) == 0.0f;
}

std::uint32_t VoiceFader::lockForProcess(void* fapo, std::uint32_t inputCount,
                                         const FAPOLockForProcessBufferParameters* inputs,
                                         std::uint32_t outputCount,
                                         const FAPOLockForProcessBufferParameters* outputs) {
    auto* self = static_cast<VoiceFader*>(fapo);
    const std::uint32_t result =
        FAPOBase_LockForProcess(&self->base, inputCount, inputs, outputCount, outputs);
    if (result == 0 && inputCount > 0 && inputs[0].pFormat) {
        self->channels = std::max<std::uint32_t>(inputs[0].pFormat->nChannels, 1);
        // At 48000 Hz a full fade takes 0.005 * 48000 = 240 frames, so step is 1/240. The minimum
        // of one frame keeps the division sound and step at most 1.
        const float frames =
            std::max(1.0f, kRampSeconds * static_cast<float>(inputs[0].pFormat->nSamplesPerSec));
        self->step = 1.0f / frames;
    }
    return result;
}

void VoiceFader::process(void* fapo, std::uint32_t inputCount,
                         const FAPOProcessBufferParameters* inputs, std::uint32_t outputCount,
                         FAPOProcessBufferParameters* outputs, std::int32_t /*enabled*/) {
    auto* self = static_cast<VoiceFader*>(fapo);
    if (inputCount < 1 || outputCount < 1)
        return;
    const std::uint32_t restarts = self->restarts.load(std::memory_order_acquire);
    // A counter rather than a flag, so this thread never writes back; several restarts between two
    // passes count as one.
    if (restarts != self->restartsSeen) {
        self->restartsSeen = restarts;
        self->gain = self->restartLevel.load(std::memory_order_acquire);
    }
    const float goal = self->target.load(std::memory_order_acquire);
    const std::uint32_t frames = inputs[0].ValidFrameCount;
    const std::uint32_t channels = self->channels;
    auto* out = static_cast<float*>(outputs[0].pBuffer);
    const auto* in = static_cast<const float*>(inputs[0].pBuffer);
    const std::size_t count = static_cast<std::size_t>(frames) * channels;
    if (in != out)
        std::memcpy(out, in, sizeof(float) * count);
    const bool silentIn = !holdsSound(out, count);
    outputs[0].ValidFrameCount = frames;

    float gain = self->gain;
    if (gain == goal) {
        // Steady: full level passes as it is, silence stays silence.
        if (gain == 0.0f && !silentIn)
            std::fill(out, out + count, 0.0f);
        else if (gain != 1.0f && !silentIn)
            for (std::size_t i = 0; i < count; ++i)
                out[i] *= gain;
    } else {
        // The gain advances even over silent input, so a fade still finishes. The min and max land
        // it exactly on goal, which the equality tests here and in silent() rely on.
        for (std::uint32_t f = 0; f < frames; ++f) {
            gain =
                gain < goal ? std::min(goal, gain + self->step) : std::max(goal, gain - self->step);
            if (!silentIn)
                for (std::uint32_t c = 0; c < channels; ++c)
                    out[static_cast<std::size_t>(f) * channels + c] *= gain;
        }
    }
    outputs[0].BufferFlags = silentIn ? FAPO_BUFFER_SILENT : outputFlags(out, count);
    self->gain = gain;
    self->reached.store(gain, std::memory_order_release);
}
