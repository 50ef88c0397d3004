#pragma once

// The coordinator's record of a running terminal reconciliation, and the
// start of one that a locked section hands out to run after unlocking.

#include <functional>
#include <optional>

#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureTerminalReconciliationRecord {
    WindowClosureTerminalReconciliationToken token{};
    // Key of the displacement the reconciliation owns.
    Uuid displacementTrackingID{};
    // The closed window's held-back generic work, handed back when the
    // reconciliation is abandoned.
    std::function<void()> releaseGenericWork{};
    bool modelReconciliationCompleted = false;
    std::optional<Uuid> pendingPresentationReceiptID{};
    // When it was made, so one that never settles is abandoned in time.
    double createdAtUptime = 0;
};

struct WindowClosurePendingTerminalReconciliationStart {
    WindowClosureTerminalReconciliationToken token{};
    std::function<void(const WindowClosureTerminalReconciliationToken&)> handler{};
};

}  // namespace corvane
