/*
 * Two plain data records with no logic of their own. The transaction refers to its event and hint
 * and starts with two of its leases and its desktop empty. The memento stores its own event,
 * candidate and request by value, next to state snapshots and the leases, so using it does not
 * depend on the transaction's references. Windows and desktops are held through shared pointers in
 * both, so those objects are shared, not copied.
 */
#pragma once

// What one event-driven enrollment transaction holds while it runs, and
// what it captures before its commit so that a failure after the commit can
// be undone. Internal to the event-driven enrollment's files.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "CorvaneCore/workspace/AutomaticGeometryLease.hpp"
#include "CorvaneCore/workspace/AutomaticSpaceOwnershipLease.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/enrollment/AutomaticCandidateCaptureRequest.hpp"
#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

struct LayoutManagerRestrictedCandidates::RestrictedTransaction {
    // Both references are borrowed: the event and the hint must outlive the transaction. They also
    // make the struct impossible to assign.
    const WorkspaceEvent& event;
    const WindowCandidateHint& hint;
    AutomaticWorkspaceOperationLease operationLease;
    std::uint64_t expectedKnownIntentRevision = 0;
    AutomaticCandidateCaptureRequest request;
    bool scopedCapture = false;
    // The first decision's candidate, then the confirmed one.
    RestrictedWindowCandidate candidate;
    AutomaticSpaceOwnershipLease spaceLease;
    std::optional<AutomaticGeometryLease> geometryLease{};
    std::optional<DesktopManagementLease> managementLease{};
    std::shared_ptr<DesktopProfile> desktop{};
    // How many windows the confirming capture saw move at once.
    std::int64_t simultaneousGeometryChanges = 0;
};

struct LayoutManagerRestrictedCandidates::RestrictedCandidateRollbackMemento {
    // The two optionals are independent of each other, so having no binding or no mismatch is
    // recorded as such for each window.
    struct IdentityEvidence {
        std::shared_ptr<ManagedWindow> window;
        std::optional<CGWindowBinding> binding;
        std::optional<CGWindowIdentityMismatch> mismatch;
    };

    std::shared_ptr<DesktopProfile> desktop;
    WorkspaceStateStore::Memento snapshot;
    std::map<std::string, WorkspaceStateStore::Memento> foreignSnapshots{};
    WorkspaceStateStore::ProfilesByID desktopsInScope{};
    std::map<Uuid, IdentityEvidence> identityEvidence{};
    Rect preWriteFrame{};
    std::optional<WindowClosureAutomaticEffectLease> effectLease{};
    AutomaticWorkspaceOperationLease operationLease{};
    std::uint64_t expectedKnownIntentRevision = 0;
    AutomaticSpaceOwnershipLease spaceLease;
    // Plain values here but optionals in the transaction, so this record has no separate way to
    // say that one of the two is absent.
    AutomaticGeometryLease geometryLease{};
    DesktopManagementLease managementLease{};
    RestrictedWindowCandidate candidate;
    WorkspaceEvent event{};
    AutomaticCandidateCaptureRequest request;
    std::shared_ptr<ManagedWindow> liveWindow;
    WorkspaceObservation observation{};
    AutomaticUpdateProposal proposal{};
    std::vector<AutomaticEffectRecord> effects{};
    // Two flags, so that a write that was begun but did not finish can be told from one that never
    // began.
    bool writeAttempted = false;
    bool writeCompleted = false;
};

}  // namespace corvane
