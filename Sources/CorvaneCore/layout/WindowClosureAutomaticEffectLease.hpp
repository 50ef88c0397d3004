#pragma once

// The right to write the effects of a published model commit, or to roll the
// commit back later, while closure focus work has not overtaken it.

#include <cstdint>
#include <set>
#include <string>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureAutomaticEffectLease {
    Uuid id{};
    // Native Space ids of every Desktop the commit touched.
    std::set<std::string> profileIDs{};
    std::uint64_t ownershipGeneration = 0;
    std::uint64_t operationGeneration = 0;
    std::uint64_t knownIntentRevision = 0;

    friend bool operator==(const WindowClosureAutomaticEffectLease&, const WindowClosureAutomaticEffectLease&) = default;
};

}  // namespace corvane
