#pragma once

// The automatic update's coordinator as window enrollment sees it: the
// context of the automatic transaction in progress, read under the
// coordinator's lock. Declared here for its callers; the automatic update
// planning implements it.

#include <cstdint>
#include <optional>
#include <vector>

#include "CorvaneCore/enrollment/AutomaticWindowObservation.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class AutomaticWorkspaceCoordinator {
public:
    // All absent outside an automatic transaction.
    struct TransactionContext {
        std::optional<std::uint64_t> eventID{};
        // The window-server rows the transaction's event captured.
        std::optional<std::vector<DebugWindowSnapshot>> snapshots{};
        std::optional<AutomaticWindowObservation> windowObservation{};
    };

    virtual ~AutomaticWorkspaceCoordinator() = default;

    virtual TransactionContext transactionContext() const = 0;
};

}  // namespace corvane
