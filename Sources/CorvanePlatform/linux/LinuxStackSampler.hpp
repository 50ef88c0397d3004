#pragma once

// Stack sampling on Linux. The sampler sends the thread a real-time signal;
// the thread, inside its handler, reads its own program counter and frame
// pointer from the interrupted context and walks the frame-pointer chain,
// reading each frame record through the kernel so that a broken chain ends
// the walk instead of faulting. The handler uses only atomics, one system
// call per frame and a semaphore post, so it is safe wherever the thread was
// interrupted (inside malloc, the loader or another lock). The walk needs
// frame pointers; code built without them ends the chain early.
//
// A capture that the thread does not answer within kCaptureTimeout is
// called off without ever leaving the thread waiting.

#include "CorvanePlatform/StackSampler.hpp"

namespace corvane {

class LinuxStackSampler final : public StackSampler {
public:
    static constexpr double kCaptureTimeout = 0.1;
    static constexpr std::size_t kMaximumFrames = 128;

    // Installs the process's handler for the sampling signal (once).
    LinuxStackSampler();

    // The kernel thread id of the caller.
    SampledThreadPort currentThreadPort() override;
    // One capture at a time: a capture asked for while another runs gets
    // an empty list.
    std::vector<std::uintptr_t> captureFrameAddresses(SampledThreadPort thread, std::size_t maximumFrames) override;
    std::optional<StackSymbol> symbolicate(std::uintptr_t address) override;

    // The signal used to interrupt a sampled thread.
    static int samplingSignal();
};

}  // namespace corvane
