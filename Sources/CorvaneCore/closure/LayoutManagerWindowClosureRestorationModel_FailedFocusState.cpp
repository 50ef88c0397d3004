// After a failed closure the model's focus state is put back into one that
// was observed: the window that really has focus when that is safe, else a
// cleared accepted focus, the closed window's WorkArea selected and marked
// for restoration. Staged on the live profile, put back, and committed as
// one automatic mutation the closure coordinator arbitrates.

#include <variant>

#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WorkspaceAutomaticCommitOperation.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationPublishers.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Stages the new focus state on the profile, takes a snapshot of it, puts the profile back and
// then hands the snapshot to the commit arbitration as one operation with its checks and rollback.
// This generation check guards the entry and is repeated in the preflight, so a shutdown, an
// active explicit operation or a new generation stops the commit. A focus presentation is
// published after a successful commit, and just when the accepted window is in the lease's
// WorkArea.
bool failedStateGenerationHolds(const WorkspaceOperationCoordinator& operations, std::uint64_t generation) {
    const auto state = operations.stateSnapshot();
    return !state.isShuttingDown && state.activeExplicitOperations.empty() && state.generation == generation;
}

}  // namespace

// No value means the layout manager or profile is gone, or the profile has another incarnation
// than the lease recorded. False means the commit was refused or failed, and true that it went
// through.
std::optional<bool> LayoutManagerWindowClosureRestorationModel::commitFailedClosureFocusState(const WindowClosureLease& lease,
                                                                                              const std::optional<Uuid>& successorTrackingID) {
    const auto manager = c_.layoutManager.lock();
    const auto desktop = profile(lease.profileID);
    if (!manager || !desktop || desktop->revision().incarnation != lease.sourceProfileRevision.incarnation) return std::nullopt;
    if (!c_.commitArbitration || !failedStateGenerationHolds(c_.operations, lease.operationGeneration)) return false;
    // Read before staging; it later decides whether the WorkArea is marked as selected but
    // unfocused or as empty.
    const bool hasCanonicalSuccessor = !desktop->runtimeWindowRegistry()->windows(lease.workAreaID).empty();
    const auto focused = focusedWindow();
    const auto snapshots = c_.snapshots();
    const std::optional<FocusedWindowLocation> observed = focused ? manager->focusLocation().workAreaLocation(*focused, *desktop, snapshots) : std::nullopt;

    const auto& store = *c_.runtime->components().workspaceStateStore;
    const auto start = store.capture(*desktop, {});
    const WorkspaceProfileRevision startRevision = desktop->revision();
    // Restores both the content and the revision, because the later check compares the live
    // revision with startRevision. It serves a failed staging, the normal end of staging and the
    // rollback of the commit.
    const auto putBack = [&store, desktop, start, startRevision] {
        store.restore(start, *desktop);
        desktop->restoreUnpublishedRevision(startRevision);
    };

    // Stage.
    std::shared_ptr<ManagedWindow> committed;
    if (observed && observed->workArea) {
        const auto windows = observed->workArea->windows();
        // An index outside the list gives no window: with three windows, -1 and 3 both lead to the
        // cleared focus.
        const auto window = observed->index >= 0 && static_cast<std::size_t>(observed->index) < windows.size() ? windows[observed->index] : nullptr;
        const bool isSuccessor = window && successorTrackingID && window->trackingID() == *successorTrackingID;
        const bool suppressed = window && c_.closureFocus->suppressesAcceptedFocus(window->nativeWindowIdentity(), desktop->nativeSpaceID(), startRevision);
        // The successor passed in, or a window whose focus the coordinator suppresses, is not
        // accepted even if it has focus now. Staging then falls through to the clear.
        if (window && !isSuccessor && !suppressed && store.commitFocus(*window, observed->workAreaID, desktop, false, true, false)) committed = window;
    }
    if (!committed && !store.commitAcceptedFocusClear(desktop, false)) {
        putBack();
        return false;
    }
    // The lease's WorkArea is selected even when the accepted focus is elsewhere. With the lease
    // on WorkArea 3 and focus in 5, the window in 5 is accepted, while 3 is selected and marked
    // for restoration.
    desktop->activeLayer()->setSelectedWorkAreaID(lease.workAreaID);
    const bool focusStaysInWorkArea = committed && observed->workAreaID == lease.workAreaID;
    if (!focusStaysInWorkArea) {
        desktop->activeLayer()->setRestorationState(
            hasCanonicalSuccessor ? WorkAreaRestorationState::selectedUnfocused : WorkAreaRestorationState::empty, lease.workAreaID);
    }
    // The snapshot must come before putBack, or it would hold the starting state instead of the
    // staged one.
    const auto prepared = store.snapshot(*desktop);
    putBack();

    // Commit.
    const auto preflight = [&] {
        // Runs once directly and is also handed to the arbitration. An accepted window must still
        // have focus, compared by native identity; a clear has no window to compare.
        if (!failedStateGenerationHolds(c_.operations, lease.operationGeneration)) return false;
        if (!committed) return true;
        const auto now = focusedWindow();
        return now && now->nativeWindowIdentity() && now->nativeWindowIdentity() == committed->nativeWindowIdentity();
    };
    const auto operation = [&] {
        store.commitPreparedProfileMutation(prepared, desktop);
        // Taken after the prepared mutation is applied, so the baseline describes the committed
        // focus. Without a focused window in the registry, or without a baseline for it, the
        // result is flagged as a clear.
        std::optional<WindowClosureFocusBaselineSnapshot> baseline;
        const auto focusedID = desktop->focusedWindowTrackingID();
        if (focusedID) {
            if (const auto window = desktop->runtimeWindowRegistry()->runtimeWindow(*focusedID)) baseline = manager->focusBaselines().focusBaselineSnapshot(*window, *desktop, std::nullopt);
        }
        const bool clear = !baseline;
        return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, desktop->revision(), std::move(baseline), clear};
    };
    // The source revision is the one putBack restored, not the lease's, which may be older within
    // the same incarnation. Generation and intent revision still come from the lease.
    const ModelCommitRequest request{.profileID = desktop->nativeSpaceID(),
                                     .affectedProfileIDs = {desktop->nativeSpaceID()},
                                     .sourceProfileRevision = startRevision,
                                     .operationGeneration = lease.operationGeneration,
                                     .expectedKnownIntentRevision = lease.knownIntentRevision};
    // The profile is already back in its starting state here, so refusing needs no rollback.
    if (!preflight()) return false;
    try {
        const auto result = c_.commitArbitration->commitMutationIfAuthorized<std::monostate>(
            request, WorkspaceAutomaticCommitOperation<std::monostate>(preflight, [&] { return desktop->revision() == startRevision; }, operation, putBack));
        if (!result) return false;
    } catch (const RuntimeFault&) {
        throw;
    } catch (...) {
        putBack();
        return false;
    }
    const auto identity = committed ? committed->nativeWindowIdentity() : std::nullopt;
    // A cleared focus, or one accepted in another WorkArea, publishes nothing from here.
    if (identity && focusStaysInWorkArea && c_.publishers) {
        c_.publishers->publishAcceptedAutomaticFocusPresentation(committed->trackingID(), *identity, observed->workAreaID, c_.snapshots(), *desktop, 0,
                                                                 lease.operationGeneration, "window-closure-terminal-reconciliation");
    }
    return true;
}

}  // namespace corvane
