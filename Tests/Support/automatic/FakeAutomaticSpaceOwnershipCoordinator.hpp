#pragma once

// Answers the Space generation a test sets.

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"

namespace corvane::testing {

class FakeAutomaticSpaceOwnershipCoordinator final : public AutomaticSpaceOwnershipCoordinator {
public:
    std::uint64_t generation() const override { return currentGeneration; }

    std::uint64_t currentGeneration = 1;
};

}  // namespace corvane::testing
