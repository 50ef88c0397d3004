#pragma once

// Answers the transaction context a test sets.

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"

namespace corvane::testing {

class FakeAutomaticWorkspaceCoordinator final : public AutomaticWorkspaceCoordinator {
public:
    TransactionContext transactionContext() const override { return context; }

    TransactionContext context;
};

}  // namespace corvane::testing
