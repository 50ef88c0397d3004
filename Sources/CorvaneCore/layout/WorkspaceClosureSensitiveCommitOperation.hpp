#pragma once

// A focus commit the closure focus arbiter runs inside its critical section
// while it checks and consumes the commit's token: a check, the commit
// itself and the undo of what the commit did to the model.

#include <functional>
#include <optional>
#include <utility>

#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

struct WorkspaceClosureSensitiveCommitResult {
    bool committed = false;
    // The accepted focus after the commit; absent when the commit cleared it.
    std::optional<WindowClosureFocusBaselineSnapshot> postCommitBaseline{};
    std::optional<WorkspaceProfileRevision> postCommitProfileRevision{};
};

struct WorkspaceClosureSensitiveCommitOperation {
    std::function<bool()> validation;
    std::function<WorkspaceClosureSensitiveCommitResult()> operation;
    std::function<void()> rollbackOperation;
};

}  // namespace corvane
