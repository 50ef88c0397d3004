/*
 * Brings the model's focus back in line with the system after a focus execution has failed. The
 * focused window is read and located first, without a lease; the lease of the failed transition is
 * then taken, the Desktop is checked again, and either the located window is recorded as verified
 * focus or the accepted focus is cleared. Results leave the lease callback through captured
 * locals, because a clear is published and the trace written only afterwards. If the transition is
 * no longer current, or the owner yields no mutation owner, the model is left as it is.
 */
#include "CorvaneCore/focus/LayoutManagerFocusFailureReconciliation.hpp"

#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/FocusMutationOwner.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/VerifiedFocusCommitOutcome.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

// After a failed focus execution the system may show the target, another
// window of the Desktop or nothing at all; the model follows what it shows
// now, under the failed transition's own owner, or clears its accepted
// focus when the focused window has no place on the Desktop.

namespace corvane {

LayoutManagerFocusFailureReconciliation::LayoutManagerFocusFailureReconciliation(LayoutModelAccess& model)
    : model_(model), collaborators_(model.collaborators()) {}

void LayoutManagerFocusFailureReconciliation::reconcileModelWithObservedFocusAfterFailure(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                                const std::string& context, const FocusTransitionOwnerMode& owner) {
    // A newer transition owns the focus by now, and following the system on behalf of the old one
    // would overwrite its work.
    if (collaborators_.focusTransitions.currentTransitionID() != transactionID) return;
    std::shared_ptr<ManagedWindow> observed;
    try {
        observed = collaborators_.accessibility.focusedWindow();
    } catch (...) {
        // An unreadable focus is treated like no focus: without a window there is no location, and
        // the clearing branch below is taken.
        observed = nullptr;
        rethrowIfRuntimeInterruption(std::current_exception());
    }
    const std::vector<DebugWindowSnapshot> snapshots = model_.currentSnapshots();
    std::optional<FocusedWindowLocation> location;
    if (observed) {
        // The metadata refresh is turned off here because no lease is held yet; the tracked window
        // is refreshed inside the lease instead. Without a tracked match the observed window
        // itself is looked up.
        auto resolved = model_.focusLocation().resolvedTrackedWindow(observed, *profile, snapshots, false, model_.focusLocation().trackedWindowResolutionPolicy());
        location = model_.focusLocation().workAreaLocation(resolved ? *resolved : *observed, *profile, snapshots);
    }

    bool committed = false;
    std::shared_ptr<ManagedWindow> tracked;
    // Set only by the clearing branch. It carries the generation of the clear out of the callback,
    // so the publication can name the same one.
    std::optional<std::uint64_t> clearedUnderGeneration;
    try {
        model_.modelFocusTransitions().withFocusTransitionLease(transactionID, owner, {profile->nativeSpaceID()}, [&] {
            // The location was found before the lease was granted, so the Desktop may have changed
            // since. The throw leaves the lease before either commit is reached.
            if (!collaborators_.desktopTracking.focusDestinationMatches(*profile, transactionID)) {
                                        throw DesktopProfileError::activeSpaceChangedDuringObservation();
            }
            const auto mutationOwner = LayoutManagerFocusCommits::focusMutationOwner(owner);
            // This return, like those below, leaves only the callback; committed stays false and
            // the method then ends without a trace.
            if (!mutationOwner) return;
            if (location) {
                                        const auto stack = location->workArea->windows();
                                        // The stack is read anew, and the index from the earlier
                                        // search may no longer fit it.
                                        if (location->index < 0 || location->index >= static_cast<int>(stack.size())) return;
                                        tracked = stack[static_cast<std::size_t>(location->index)];
                                        tracked->refreshMetadata(*observed);
                                        // Tested after the refresh, which may change what the
                                        // window knows of itself. A window without a native
                                        // identity isn't recorded as verified focus.
                                        if (!tracked->nativeWindowIdentity()) return;
                                        committed = model_.focusCommits().recordVerifiedFocus(tracked, *location, profile, true, true, mutationOwner->kind, mutationOwner->capability) !=
                                                    VerifiedFocusCommitOutcome::exactObservationRejected;
            } else {
                                        // An empty result means that the owner was not authorized
                                        // to clear, so nothing is published.
                                        clearedUnderGeneration = model_.focusCommits().commitAcceptedFocusClearIfAuthorized(profile, mutationOwner->kind, mutationOwner->capability);
                                        committed = clearedUnderGeneration.has_value();
            }
        });
    } catch (...) {
        // A runtime interruption passes on to the caller. After any other error the method ends
        // here, before the publication and the trace.
        rethrowIfRuntimeInterruption(std::current_exception());
        return;
    }
    // Presented only now that the lease has returned.
    if (clearedUnderGeneration) model_.focusCommits().publishAcceptedFocusClear(*profile, *clearedUnderGeneration);
    if (!committed) return;
    collaborators_.log.trace("model.focus.reconciled-after-failure", TraceTransactionID(transactionID.traceText()),
                             {{"context", context},
                              {"trackingID", tracked ? tracked->trackingID().uuidString() : "unresolved"},
                              {"workArea", location ? std::to_string(location->workAreaID) : "unresolved"}},
                             collaborators_.log.desktop());
}

}  // namespace corvane
