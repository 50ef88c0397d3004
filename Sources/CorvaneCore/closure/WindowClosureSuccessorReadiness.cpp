/*
 * Runs its tests in sequence and returns at the first failure, so a proof means that every earlier
 * test passed as well. Process identity, liveness and manageability come first, then one of two
 * location proofs. An exact answer about Space membership settles the matter either way, and the
 * window server's list is read only when membership gives no Space at all.
 */
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"

#include <algorithm>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane {

WindowClosureSuccessorReadiness::Result WindowClosureSuccessorReadiness::workAreaReturnCandidateReadiness(
    ManagedWindow& window, const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const {
    const auto identity = window.nativeWindowIdentity();
    if (!identity) return WindowClosureFailureCode::successorUnavailable;
    // The live process, not the identity the record carries: a relaunched
    // process with the same id would otherwise pass.
    if (ProcessInstanceIdentity::current(identity->process.pid, c_.processes) != identity->process) return WindowClosureFailureCode::successorUnavailable;
    if (c_.accessibility.liveness(window) != WindowLiveness::valid) return WindowClosureFailureCode::successorUnavailable;
    if (!c_.accessibility.manageability(window).isManageable) return WindowClosureFailureCode::successorUnavailable;

    if (c_.spaceMembership) {
        const auto spaces = c_.spaceMembership->spaceIDs(identity->windowID);
        // A window on several Spaces does not show which one focusing it would use, so it is
        // refused even when the closure's Space is among them.
        if (spaces && spaces->size() > 1) return WindowClosureFailureCode::successorMultiSpace;
        if (spaces && spaces->size() == 1) {
            std::optional<NativeSpaceInfo> target;
            // The closure's own visible target takes precedence over a fresh snapshot, which is
            // taken only when there is no such target. With neither, there is no Space to compare
            // with and the window counts as foreign.
            if (visibleTarget) {
                target = visibleTarget->space;
            } else if (c_.spaceSnapshot) {
                target = c_.spaceSnapshot().selectedSpace;
            }
            if (!target) return WindowClosureFailureCode::successorForeignSpace;
            const std::uint64_t space = *spaces->begin();
            // A Space carries two identifiers, and a match on either one is accepted.
            if (space == target->id64 || space == target->managedSpaceID) return ClosureSuccessorReadinessProof::singularActiveSpaceMembership;
            return WindowClosureFailureCode::successorForeignSpace;
        }
    }
    const auto rows = c_.snapshots ? c_.snapshots() : std::vector<DebugWindowSnapshot>{};
    const bool listed = std::ranges::any_of(rows, [&](const DebugWindowSnapshot& row) {
        // Layer 0 is the normal window level. The owner must match along with the window number,
        // so a row with that number owned by another process proves nothing.
        return row.layer == 0 && row.windowID == identity->windowID && row.ownerPID == identity->process.pid;
    });
    if (listed) return ClosureSuccessorReadinessProof::exactWindowServerPresence;
    return WindowClosureFailureCode::successorUnavailable;
}

}  // namespace corvane
