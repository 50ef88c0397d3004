#pragma once

// The main thread's call stack as readable frames, for the hang sampler.

#include "CorvanePlatform/StackSampler.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

class MainThreadStackSampler {
public:
    explicit MainThreadStackSampler(StackSampler& sampler) : sampler_(&sampler) {}

    // Up to `maximumFrames` frames (at least 2 are asked for), innermost
    // first; empty when the port is 0 or the stack cannot be read.
    std::vector<std::string> captureMainThread(SampledThreadPort port, std::size_t maximumFrames) const;

    // "symbol(image)", with "0x..." for an address in an image without a
    // symbol and "?" for an image without a path; a bare "0x..." for an
    // address the loader cannot place.
    std::string describe(std::uintptr_t address) const;

private:
    StackSampler* sampler_;
};

}  // namespace corvane
