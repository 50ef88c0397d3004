#pragma once

// One newly appearing window proposed for event-driven enrollment, with the
// Space-ownership and explicit-operation generations it was built under.

#include <cstdint>
#include <string>

#include "CorvaneCore/automatic/AutomaticWindowKey.hpp"

namespace corvane {

struct RestrictedWindowCandidate {
    AutomaticWindowKey key{};
    std::string activeSpaceDescriptor{};
    std::uint64_t spaceGeneration = 0;
    std::uint64_t operationGeneration = 0;

    friend bool operator==(const RestrictedWindowCandidate&, const RestrictedWindowCandidate&) = default;
};

}  // namespace corvane
