// The closed window leaves the Desktop model once, backed by fresh
// retirement evidence and committed under the closure coordinator's lock
// while the transaction's lease still holds.

#include <algorithm>
#include <string>

#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureTraceDetails.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

namespace {

using RemovalCode = WindowClosureFailureCode;

// What one look at the window list says about the closed window.
struct RemovalCapture {
    // True when a layer 0 row carries both the closed window's ID and its owner's PID; the commit
    // below then refuses the removal.
    bool exactPresence = false;
    // Stays empty when the list had no rows; partial means rows came back but gave no signature,
    // and stableAuthoritative is set only together with a signature.
    WindowRetirementCaptureHealth health = WindowRetirementCaptureHealth::empty;
    std::optional<WindowRetirementSnapshotSignature> signature;
};

// Presence needs both IDs on layer 0, so a row with the same window ID under another PID, or on
// another layer, does not count as the closed window.
RemovalCapture removalCapture(const std::vector<DebugWindowSnapshot>& rows, const NativeWindowIdentity& closed) {
    RemovalCapture capture;
    capture.exactPresence = std::ranges::any_of(
        rows, [&](const DebugWindowSnapshot& row) { return row.layer == 0 && row.ownerPID == closed.process.pid && row.windowID == closed.windowID; });
    // A list without rows skips this block, which keeps health at empty and leaves the signature
    // unset. For instance, 12 rows that yield a signature give stableAuthoritative, and the same
    // 12 rows without one give partial.
    if (!rows.empty()) {
        capture.signature = WindowRetirementSnapshotSignature::fromCandidateScopedSnapshots(rows);
        capture.health = capture.signature ? WindowRetirementCaptureHealth::stableAuthoritative : WindowRetirementCaptureHealth::partial;
    }
    return capture;
}

// Used for the trace text only; the decisions below compare the enum itself.
std::string removalLivenessText(WindowLiveness liveness) {
    switch (liveness) {
        case WindowLiveness::valid:
            return "valid";
        case WindowLiveness::invalid:
            return "invalid";
        case WindowLiveness::unknown:
            return "unknown";
    }
    // Reached only for a value outside the three enumerators; without it the function could run
    // off its end without returning.
    return "unknown";
}

}  // namespace

// An empty result means the window was removed; otherwise the failure code tells why not. The
// method first matches lease, Desktop, window and retirement authorization, then gathers new
// evidence and has the retirement coordinator judge it, and only then changes the model inside the
// closure coordinator's commit. The transition ID serves only as a label on the final trace.
std::optional<WindowClosureFailureCode> LayoutManagerWindowClosureRestorationModel::commitClosedWindowRemoval(
    const WindowClosureLease& lease, const std::optional<WindowClosurePreflightReservation>& reservation, FocusTransitionID transitionID) {
    // The manager is held for the whole call because the retirement is completed through it after
    // the commit.
    const auto manager = c_.layoutManager.lock();
    const auto desktop = profile(lease.profileID);
    if (!manager || !desktop || !c_.closureTargetIsCurrent(*desktop, lease.visibleTarget)) return RemovalCode::superseded;
    const auto registry = desktop->runtimeWindowRegistry();
    // The tracking ID alone is not enough: the tracked window must still carry the native identity
    // the lease recorded, or a different window could be removed under the old ID.
    const auto closing = registry->runtimeWindow(lease.destroyedTrackingID);
    if (!closing || closing->nativeWindowIdentity() != lease.destroyedNativeIdentity) return RemovalCode::superseded;
    // An authorization must exist before this point; the code here confirms it against the Desktop
    // and the native identity and does not start a retirement itself.
    const auto current = c_.retirement->currentAuthorization(lease.destroyedTrackingID);
    if (!current || !c_.retirement->isCurrent(*current, desktop->nativeSpaceID(), lease.destroyedNativeIdentity, false)) return RemovalCode::superseded;

    // This reading serves the trace and the first gate; later steps ask again because the answer
    // can change. A result of unknown stops here when the reason is, say, something other than
    // processTerminated, but passes when the process terminated.
    const WindowLiveness liveness = c_.accessibility.liveness(*closing);
    c_.log.trace("workspace.window-closure.commit-evidence", {},
                 {{"windowID", std::to_string(lease.destroyedNativeIdentity.windowID)},
                  {"liveness", removalLivenessText(liveness)},
                  {"retirementReason", std::string(caseName(current->reason))}},
                 c_.log.desktop());
    // A window whose element may still be alive is not taken for closed
    // unless its whole application went away.
    if (current->reason != WindowRetirementReason::processTerminated && liveness != WindowLiveness::invalid) return RemovalCode::superseded;

    const NativeWindowIdentity& closed = lease.destroyedNativeIdentity;
    // One window list supplies presence, health and signature, so the three describe the same
    // moment.
    const RemovalCapture capture = removalCapture(c_.snapshots(), closed);
    // Looks for another tracked window of the same process instance that is still valid. It is a
    // lambda so that the liveness queries run only when the cheaper evidence below has failed.
    const auto liveSibling = [&] {
        return std::ranges::any_of(registry->windowsByID(), [&](const auto& entry) {
            const auto& sibling = entry.second;
            return sibling && sibling->trackingID() != lease.destroyedTrackingID && sibling->processInstanceIdentity() == closed.process &&
                   c_.accessibility.liveness(*sibling) == WindowLiveness::valid;
        });
    };
    // One of three sources is enough to show that the owning process is still there: the
    // signature, the process's current identity, or a live sibling. The second compares the whole
    // process identity and not only the PID, so a PID taken over by another instance does not
    // count.
    const bool targetProcessEvidence = (capture.signature && capture.signature->hasTargetProcessEvidence(closed, closed.windowID)) ||
                                       ProcessInstanceIdentity::current(closed.process.pid, c_.processes) == closed.process || liveSibling();
    // Liveness is read afresh here, so the retirement coordinator judges the state after the
    // window list was taken and not the value already logged.
    const WindowRetirementObservation observation{.trackingID = lease.destroyedTrackingID,
                                                  .nativeIdentity = closed,
                                                  .processIdentity = closing->processInstanceIdentity(),
                                                  .profileID = desktop->nativeSpaceID(),
                                                  .workAreaID = lease.workAreaID,
                                                  .liveness = c_.accessibility.liveness(*closing),
                                                  .exactCGWindowIsPresent = capture.exactPresence,
                                                  .freshWrapperIsPresent = false,
                                                  .targetProcessEvidenceIsPresent = targetProcessEvidence};
    // A single observation goes in, so only the first disposition is read below.
    const auto dispositions = c_.retirement->observe({observation}, capture.health, capture.signature, WorkspaceEventKind::accessibility,
                                                     c_.automaticOwnershipUptime());
    // An empty list and a disposition other than Authorized both leave the pointer null, and the
    // removal ends before the model is touched.
    const auto* authorized = dispositions.empty() ? nullptr : std::get_if<WindowRetirementObservationDisposition::Authorized>(&dispositions.front().value);
    if (!authorized) return RemovalCode::superseded;
    // Carries the authorization just returned by observe, not the one read earlier, together with
    // the same capture it was judged on. A window still listed is passed on as a recovered one.
    const WindowRetirementCommitValidation validation{.authorization = authorized->authorization,
                                                      .profileID = desktop->nativeSpaceID(),
                                                      .nativeIdentity = closed,
                                                      .freshWrapperRecovered = capture.exactPresence,
                                                      .captureHealth = capture.health,
                                                      .captureSignature = capture.signature,
                                                      .targetProcessEvidenceIsPresent = targetProcessEvidence};

    const auto stateStore = c_.runtime->components().workspaceStateStore;
    // A refusal inside the commit is thrown, not answered: the coordinator
    // records a removal as committed whenever its operation returns, so a
    // refused removal must leave the transaction's record untouched.
    const auto refuse = [] { throw WindowClosureFailure(RemovalCode::superseded); };
    // The first callable does the removal and the second reports the Desktop's revision. The first
    // borrows this function's locals by reference, so it must run before the function returns.
    const WindowClosureRemovalCommitOperation<bool> removal(
        [&]() -> bool {
            // Repeats under the commit what may have changed since the lease was taken: a lease
            // from generation 7 is refused once the current generation is 8, and so is one that
            // meets a running explicit operation.
            if (!c_.operations.stateSnapshot().activeExplicitOperations.empty() || c_.operations.currentGeneration() != lease.operationGeneration) refuse();
            if (!c_.closureTargetIsCurrent(*desktop, lease.visibleTarget)) refuse();
            // Uses the reason of the new authorization, which need not be the one checked at the
            // start, and asks for liveness once more right before the change.
            if (authorized->authorization.reason != WindowRetirementReason::processTerminated && c_.accessibility.liveness(*closing) != WindowLiveness::invalid) {
                refuse();
            }
            // The window server still lists the window: it did not close.
            if (capture.exactPresence) refuse();
            // The store is changed only in this callback, so the removal stays tied to the
            // retirement coordinator's own validation. A falsy answer becomes a refusal below.
            const auto committed = c_.retirement->commitIfCurrent({validation}, std::nullopt, [&] {
                stateStore->commitExactClosureRemoval(lease.destroyedTrackingID, closed, lease.workAreaID, desktop, authorized->authorization);
                return true;
            });
            if (!committed) refuse();
            return true;
        },
        [desktop]() -> std::optional<WorkspaceProfileRevision> { return desktop->revision(); });
    // Three outcomes reach this variable: empty when the coordinator returned no result, otherwise
    // the operation's own bool. Only true counts as removed.
    std::optional<bool> removed;
    try {
        removed = c_.closureFocus->commitRemovalIfCurrent(lease, reservation, c_.operations.currentGeneration(), c_.closureFocus->clock().uptime(), removal);
    } catch (const WindowClosureFailure& refused) {
        // Hands on the code the refusal was thrown with; other exception types are not caught here
        // and travel to the caller.
        return refused.code();
    }
    if (!removed || !*removed) return RemovalCode::superseded;
    // Placed after the accepted commit so that a refused removal never completes the retirement.
    manager->windowRetirement().completeWindowRetirement(*closing, desktop->nativeSpaceID());
    c_.log.trace("workspace.window-closure.observed", transitionID.traceText(), windowClosureTraceDetails(lease), c_.log.desktop());
    return std::nullopt;
}

}  // namespace corvane
