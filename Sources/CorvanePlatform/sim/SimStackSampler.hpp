#pragma once

// A stack sampler that answers with scripted frames: tests say which
// addresses a capture finds and what the loader knows of each, and read how
// often and for which thread a capture was asked.

#include "CorvanePlatform/StackSampler.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <map>

namespace corvane {

class SimStackSampler final : public StackSampler {
public:
    struct Capture {
        SampledThreadPort thread = 0;
        std::size_t maximumFrames = 0;
        friend bool operator==(const Capture&, const Capture&) = default;
    };

    // The port reported for whichever thread asks; 0 plays a platform that
    // cannot name the thread.
    explicit SimStackSampler(SampledThreadPort currentThread = 0x1003) : currentThread_(currentThread) {}

    SampledThreadPort currentThreadPort() override { return currentThread_; }
    std::vector<std::uintptr_t> captureFrameAddresses(SampledThreadPort thread, std::size_t maximumFrames) override;
    std::optional<StackSymbol> symbolicate(std::uintptr_t address) override;

    // Every capture finds these addresses (cut to the maximum asked for).
    void setFrameAddresses(std::vector<std::uintptr_t> addresses);
    // The loader places the address in an image; unknown addresses it cannot place.
    void setSymbol(std::uintptr_t address, StackSymbol symbol);

    std::vector<Capture> captures() const;

private:
    struct State {
        std::vector<std::uintptr_t> addresses;
        std::map<std::uintptr_t, StackSymbol> symbols;
        std::vector<Capture> captures;
    };

    SampledThreadPort currentThread_;
    StateLocked<State> state_{{}, "sim-stack-sampler"};
};

}  // namespace corvane
