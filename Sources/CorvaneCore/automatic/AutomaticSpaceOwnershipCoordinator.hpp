#pragma once

// Which Space automatic work may act on, as far as the layout manager reads
// it: the generation that moves on whenever a Space change is taken over.

#include <cstdint>

namespace corvane {

class AutomaticSpaceOwnershipCoordinator {
public:
    static constexpr double kSettlingInterval = 2.25;
    static constexpr double kMinimumStableObservation = 0.1;

    virtual ~AutomaticSpaceOwnershipCoordinator() = default;

    // Read under the coordinator's lock.
    virtual std::uint64_t generation() const = 0;
};

}  // namespace corvane
