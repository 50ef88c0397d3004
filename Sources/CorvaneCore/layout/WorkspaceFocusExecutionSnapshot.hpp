#pragma once

// What a focus execution captures of a Desktop before its effects: the
// model to put back, the revision it started from, the automatic lease that
// was current (none during an explicit operation) and the known intent.

#include <cstdint>
#include <optional>

#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

struct WorkspaceFocusExecutionSnapshot {
    WorkspaceStateStore::Snapshot model;
    WorkspaceProfileRevision sourceRevision{};
    std::optional<AutomaticWorkspaceOperationLease> operationLease{};
    std::uint64_t knownIntentRevision = 0;
};

}  // namespace corvane
