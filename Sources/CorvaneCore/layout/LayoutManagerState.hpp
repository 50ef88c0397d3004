#pragma once

// The layout manager's members that only its concern files use, kept out of
// LayoutManager.hpp so that its users do not compile their types. Included
// by the LayoutManager_*.cpp files and the manager's friends alone.

#include <memory>
#include <optional>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileLayoutState.hpp"
#include "CorvaneCore/closure/WorkspaceClosureSensitiveCommitOperation.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

// What a Desktop's resume puts back when it fails.
struct LayoutManager::ResumeMemento {
    std::shared_ptr<DesktopProfile> profile;
    DesktopProfileLayoutState layoutState;
};

// Focus commits on the runtime's state store.
//
// Puts the profile back to the memento and its revision (a rollback of a focus commit).
void restoreFocusRollback(const WorkspaceStateStore& store, const WorkspaceStateStore::Memento& rollback, const WorkspaceProfileRevision& revision,
                          DesktopProfile& profile);
// Installs a staged focus change inside the arbiter's commit: not
// committed (the error dropped) when the store refuses it, else the
// baseline of the window (none without one) at the new revision.
WorkspaceClosureSensitiveCommitResult commitPreparedFocus(const LayoutManager& manager, const WorkspaceStateStore& store,
                                                          const WorkspaceStateStore::Snapshot& prepared, const std::shared_ptr<DesktopProfile>& profile,
                                                          const std::shared_ptr<ManagedWindow>& window,
                                                          const std::optional<VisibleDesktopTargetEvidence>& evidence);

}  // namespace corvane
