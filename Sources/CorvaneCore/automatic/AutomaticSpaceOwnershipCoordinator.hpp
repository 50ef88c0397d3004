#pragma once

// The Space ownership coordinator as window enrollment sees it: its Space
// generation, read under its lock, which intents and candidates record.
// Declared here for its callers; the automatic update planning implements it.

#include <cstdint>

namespace corvane {

class AutomaticSpaceOwnershipCoordinator {
public:
    virtual ~AutomaticSpaceOwnershipCoordinator() = default;

    virtual std::uint64_t generation() const = 0;
};

}  // namespace corvane
