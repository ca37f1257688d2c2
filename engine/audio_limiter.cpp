/*
 * Runs a PeakLimiter over the mix as a one-in, one-out effect. Locking for a format configures the
 * limiter with its channel count and sample rate; each pass then copies the input to the output
 * buffer, unless they are the same, and limits it there. The limiter keeps its delay and gain from
 * pass to pass, so the output flag depends on its state as well as on the samples.
 */
#include "engine/audio_limiter.h"

#include "engine/fapo_effect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

const FAPORegistrationProperties kRegistration = fapoRegistration(
    {0x2b7c9e41, 0x0d53, 0x4f8a, {0xb1, 0x6e, 0x47, 0x90, 0xc2, 0x1d, 0x5a, 0x3f}}, "limiter");

} // namespace

MasterLimiter::MasterLimiter() {
    CreateFAPOBase(&base, &kRegistration, nullptr, 0, 0);
    // These replace entries that CreateFAPOBase has just filled in, so they have to follow it.
    base.Destructor = &MasterLimiter::destroy;
    base.base.LockForProcess = &MasterLimiter::lockForProcess;
    base.base.Process = &MasterLimiter::process;
}

MasterLimiter* MasterLimiter::create() {
    static_assert(std::is_standard_layout_v<MasterLimiter>);
    // FAudio passes back a pointer to base; destroy, lockForProcess and process cast it to the
    // whole object, so base must stay first.
    static_assert(offsetof(MasterLimiter, base) == 0);
    return new MasterLimiter();
}

void MasterLimiter::release() {
    // Drops one reference; the last one to go calls destroy through base.Destructor, so the object
    // may be gone on return.
    FAPOBase_Release(&base);
}

void MasterLimiter::destroy(void* fapo) {
    delete static_cast<MasterLimiter*>(fapo);
}

std::uint32_t MasterLimiter::lockForProcess(void* fapo, std::uint32_t inputCount,
                                            const FAPOLockForProcessBufferParameters* inputs,
                                            std::uint32_t outputCount,
                                            const FAPOLockForProcessBufferParameters* outputs) {
    auto* self = static_cast<MasterLimiter*>(fapo);
    const std::uint32_t result =
        FAPOBase_LockForProcess(&self->base, inputCount, inputs, outputCount, outputs);
    // Only a format the base has accepted reaches the limiter; after a failed lock the earlier
    // settings stand.
    if (result == 0 && inputCount > 0 && inputs[0].pFormat) {
        self->channels = std::max<std::uint32_t>(inputs[0].pFormat->nChannels, 1);
        self->limiter.configure(self->channels, inputs[0].pFormat->nSamplesPerSec);
    }
    return result;
}

void MasterLimiter::process(void* fapo, std::uint32_t inputCount,
                            const FAPOProcessBufferParameters* inputs, std::uint32_t outputCount,
                            FAPOProcessBufferParameters* outputs, std::int32_t /*enabled*/) {
    auto* self = static_cast<MasterLimiter*>(fapo);
    // channels is 0 until a lock succeeds, so a pass before that leaves the output untouched.
    if (inputCount < 1 || outputCount < 1 || self->channels == 0)
        return;
    const std::uint32_t frames = inputs[0].ValidFrameCount;
    // Counts samples, not frames: 480 stereo frames make 960. The copy and the silence scan need
    // this figure, while the limiter takes frames.
    const std::size_t count = static_cast<std::size_t>(frames) * self->channels;
    auto* out = static_cast<float*>(outputs[0].pBuffer);
    const auto* in = static_cast<const float*>(inputs[0].pBuffer);
    outputs[0].ValidFrameCount = frames;
    // Every pass runs through, whatever its flag says (the samples tell silence): what is still
    // in the delay comes out after silence, and the gain goes on recovering.
    if (in != out)
        std::memcpy(out, in, sizeof(float) * count);
    self->limiter.process(out, frames);
    // Silent only when nothing came out and nothing waits in the delay.
    outputs[0].BufferFlags = self->limiter.idle() ? outputFlags(out, count) : FAPO_BUFFER_VALID;
}
