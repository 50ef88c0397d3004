#pragma once

// Focus commits on the runtime's state store, shared by the verified focus
// commits and the commit paths of particular writers.

#include <memory>
#include <optional>

#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

class FocusBaselineSnapshots;
struct VisibleDesktopTargetEvidence;
struct WorkspaceClosureSensitiveCommitResult;

// Puts the profile back to the memento and its revision (a rollback of a focus commit).
void restoreFocusRollback(const WorkspaceStateStore& store, const WorkspaceStateStore::Memento& rollback, const WorkspaceProfileRevision& revision,
                          DesktopProfile& profile);
// Installs a staged focus change inside the arbiter's commit: not
// committed (the error dropped) when the store refuses it, else the
// baseline of the window (none without one) at the new revision.
WorkspaceClosureSensitiveCommitResult commitPreparedFocus(const FocusBaselineSnapshots& baselines, const WorkspaceStateStore& store,
                                                          const WorkspaceStateStore::Snapshot& prepared, const std::shared_ptr<DesktopProfile>& profile,
                                                          const std::shared_ptr<ManagedWindow>& window,
                                                          const std::optional<VisibleDesktopTargetEvidence>& evidence);

}  // namespace corvane
