#pragma once

// Sampling another thread's call stack while it runs: the hang sampler uses
// it to show where a long main-thread turn spends its time. The sampled
// thread is held still only while its frames are read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Names a thread whose stack can be sampled; 0 names none.
using SampledThreadPort = std::uint64_t;

// What the dynamic loader knows of a code address.
struct StackSymbol {
    // The symbol that contains the address; absent when the image has none.
    std::optional<std::string> symbolName;
    // The file of the image that contains the address; absent when unknown.
    std::optional<std::string> imagePath;
    friend bool operator==(const StackSymbol&, const StackSymbol&) = default;
};

class StackSampler {
public:
    virtual ~StackSampler() = default;

    // The calling thread, to be sampled later from another one.
    virtual SampledThreadPort currentThreadPort() = 0;
    // Holds the thread still, reads up to `maximumFrames` code addresses
    // (the current one first, then each caller's return address) and lets
    // it go on. Empty when the thread could not be held or its registers
    // read; shorter when the frame chain ends or cannot be read further.
    virtual std::vector<std::uintptr_t> captureFrameAddresses(SampledThreadPort thread, std::size_t maximumFrames) = 0;
    // Absent when the loader cannot place the address in any image.
    virtual std::optional<StackSymbol> symbolicate(std::uintptr_t address) = 0;
};

}  // namespace corvane
