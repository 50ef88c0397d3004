#pragma once

// Pending Space transfers as the test says.

#include <atomic>

#include "CorvaneCore/commands/PendingVisibleSpaceTransfers.hpp"

namespace corvane::testing {

class FakePendingVisibleSpaceTransfers final : public PendingVisibleSpaceTransfers {
public:
    bool hasPendingVisibleSpaceTransfer(const DesktopProfile&) const override { return pending.load(); }

    std::atomic<bool> pending{false};
};

}  // namespace corvane::testing
