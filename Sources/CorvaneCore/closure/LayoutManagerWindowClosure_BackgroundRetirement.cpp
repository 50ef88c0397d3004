// A managed window that closed without focus: nobody hands focus on, but
// the model lets the window go once window retirement accepts it is gone
// and only while its Desktop is the visible one, under a destruction
// reservation of its own and through the same claim as a focused closure.

#include <algorithm>
#include <cmath>

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightClaim.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WorkspaceAutomaticCommitOperation.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "CorvaneCore/retirement/WindowRetirementCommitValidation.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

// Stops at the first loaded profile that holds the exact window. It reads the profile store
// directly, which is why its caller runs it on the model queue.
bool LayoutManagerWindowClosure::anyLoadedProfileTracks(const NativeWindowIdentity& nativeIdentity) const {
    const auto& profiles = c_.modelRuntime->components().profileStore->profilesBySpaceID();
    return std::ranges::any_of(profiles, [&](const auto& entry) { return exactWindowClosureCandidate(nativeIdentity, *entry.second) != nullptr; });
}

// Nothing is removed here, because no loaded profile holds the window; the focus listeners and the
// presentation are only told to look again.
void LayoutManagerWindowClosure::announceUntrackedWindow() const {
    c_.logicalWorkAreaFocus->notifyChanged();
    c_.presentation->requestLifecycleRefresh();
}

// True means the event is dealt with, either because no profile tracked the window or because it
// was retired; false leaves the event to the caller. The guards run from cheap checks to the
// blocking queue read, and the reservation is taken only after all of them have passed.
bool LayoutManagerWindowClosure::reconcileBackgroundWindowRetirement(const ManagedWindowEvent& event) {
    // Entered from the model queue it would wait on itself.
    if (c_.modelRuntime->queue()->isCurrent()) throw RuntimeFault("reconcileBackgroundWindowRetirement entered on the model queue");
    if (event.kind != ManagedWindowEventKind::windowDestroyed || !event.routingHint) return false;
    const auto identity = event.routingHint->nativeIdentity();
    if (!identity) return false;
    // A focus transition under way, like a running explicit operation below, makes this method
    // step back before it has reserved anything.
    if (c_.focusTransitions.currentSnapshot()) return false;
    if (!c_.operations->stateSnapshot().activeExplicitOperations.empty()) return false;
    auto& closure = *c_.closureFocus;
    // Closure work that holds the window owns it.
    if (closure.hasActiveReservation(*identity, closure.clock().uptime())) return false;
    // Blocks until the model queue has answered, which is why entry from that queue is rejected at
    // the top.
    if (!c_.modelRuntime->queue()->syncResult([&] { return anyLoadedProfileTracks(*identity); })) {
        announceUntrackedWindow();
        // Counts as handled although nothing was retired: there is no tracked window left to work
        // on.
        return true;
    }

    // Generation and time are read once, so the reservation, its timer and the claim all work from
    // the same values.
    const std::uint64_t generation = c_.operations->currentGeneration();
    const double now = closure.clock().uptime();
    // A NaN or infinite event time would spoil later time arithmetic, so it is replaced: with now
    // at 100.0, NaN becomes 100.0, while 99.8 stays 99.8.
    const double destroyedAt = std::isfinite(event.observedAtUptime) ? event.observedAtUptime : now;
    // The event's generic work was released already; the terminal
    // reconciliation of closure focus is not built.
    const WindowClosureReservationClaim claim = closure.reserveDestruction(*identity, false, destroyedAt, generation, now, [] {}, [](const auto&) {});
    const WindowClosurePreflightReservation& reservation = claim.reservation;
    // Only the owner of the reservation starts its expiry timer. A deadline of 100.5 at time 100.0
    // gives a delay of 0.5 seconds, and a deadline already past gives 0 instead of a negative
    // delay.
    if (claim.isOwner) {
        // The timer holds a weak pointer, so a pending expiry does not keep the coordinator alive.
        // The reservation is captured by value because the local claim is gone by the time the
        // timer fires.
        std::weak_ptr<WindowClosureFocusCoordinator> weakClosure = c_.closureFocus;
        closure.schedule(std::max(0.0, reservation.deadlineUptime - now), [weakClosure, reservation] {
            if (const auto live = weakClosure.lock()) live->resolveReservation(reservation, WindowClosureReservationResolution::expired);
        });
    }
    // Another holder's reservation is neither claimed nor resolved from here; that stays with its
    // owner.
    if (!claim.isOwner) return false;
    const auto result = claim_->claimWindowClosurePreflight(event, generation, reservation, true);
    // Resolved straight after the claim whatever its result, so the window does not stay reserved
    // until the timer fires.
    closure.resolveReservation(reservation, WindowClosureReservationResolution::declined);
    // Only a retirement in the background reports the event as handled; the claim's other results
    // return false.
    return std::holds_alternative<WindowClosurePreflightClaimResult::RetiredBackground>(result.value);
}

// Returns true only when arbitration accepted the commit. It checks the context, takes a snapshot
// for the way back, and hands arbitration an operation made of currency check, revision check,
// change and rollback.
bool LayoutManagerWindowClosure::commitVisibleBackgroundRetirement(const WindowClosurePendingContext& context,
                                                                   const std::shared_ptr<DesktopProfile>& profile,
                                                                   const std::shared_ptr<ManagedWindow>& window,
                                                                   const WindowRetirementAuthorization& authorization,
                                                                   WindowRetirementCaptureHealth captureHealth,
                                                                   const std::optional<WindowRetirementSnapshotSignature>& captureSignature,
                                                                   bool targetProcessEvidenceIsPresent) {
    // Both optionals are dereferenced further down, so they must be present before anything else
    // is done.
    if (!context.reservation || !context.visibleTarget) return false;
    const VisibleDesktopTargetEvidence& visibleTarget = *context.visibleTarget;
    // The Desktop must be both visible and unchanged since the context was built: a context from
    // revision 12 is declined when the profile is at 13.
    if (!closureTargetIsCurrent(*profile, visibleTarget) || profile->revision() != context.profileRevision) return false;
    AccessibilityWindowController& accessibility = *c_.accessibility;
    // An answer of unknown is not enough to retire the window here; the element must be reported
    // invalid.
    if (accessibility.liveness(*window) != WindowLiveness::invalid) return false;

    // Whether the window came back is read from the signature. Without a signature that field is
    // false, and the capture health tells the coordinator how much the capture is worth.
    const WindowRetirementCommitValidation validation{
        .authorization = authorization,
        .profileID = profile->nativeSpaceID(),
        .nativeIdentity = context.destroyedNativeIdentity,
        .freshWrapperRecovered = captureSignature && captureSignature->contains(context.destroyedNativeIdentity),
        .captureHealth = captureHealth,
        .captureSignature = captureSignature,
        .targetProcessEvidenceIsPresent = targetProcessEvidenceIsPresent};
    const WorkspaceStateStore& store = *c_.modelRuntime->components().workspaceStateStore;
    auto& retirement = *c_.modelRuntime->components().windowRetirementCoordinator;
    // Must be taken before the operation runs, since the rollback restores exactly this state.
    const auto snapshot = store.capture(*profile, {});
    const WorkspaceProfileRevision sourceRevision = profile->revision();
    // Asked for the source revision before the commit, because the profile may carry another
    // revision afterwards.
    const bool coordinatorHoldsBaseline = c_.closureFocus->hasFocusBaseline(profile->nativeSpaceID(), sourceRevision);
    // The proposal holds a single mutation, the retirement of the authorized window, so the commit
    // asks for no other change.
    const AutomaticUpdateProposal proposal{
        .eventID = 0, .spaceDescriptor = profile->nativeSpaceID(), .mutations = {AutomaticMutation::retireTracked(authorization)}, .withholdingReason = {}};
    // Puts back the contents and then the revision number. Restoring only the contents could leave
    // the old state under a new revision, and later revision checks would no longer match it.
    const auto rollback = [&store, &snapshot, profile, sourceRevision] {
        store.restore(snapshot, *profile);
        profile->restoreUnpublishedRevision(sourceRevision);
    };

    // The operation borrows locals of this function by reference, so it has to be finished when
    // the arbitration call returns.
    const WorkspaceAutomaticCommitOperation<std::monostate> operation(
        [&] {
            // Repeats the visibility and liveness checks at commit time, since both can change
            // after the checks at the top.
            const NativeSpaceInfo& space = visibleTarget.space;
            return LayoutManagerWindowClosure::spaceMatchesProfile(space, *profile) && c_.visibleTargets->isCurrent(visibleTarget) &&
                   accessibility.liveness(*window) == WindowLiveness::invalid;
        },
        [&] { return profile->revision() == sourceRevision; },
        [&] {
            const auto committed = retirement.commitIfCurrent({validation}, c_.automaticOwnershipUptime(), [&] {
                return store.commit(proposal, profile, {}, {{window->trackingID(), window}}, {}, true, false);
            });
            // Throwing keeps a refused retirement from returning as a commit result; if it reaches
            // the handler below, the snapshot is restored.
            if (!committed) throw DesktopProfileError::activeSpaceChangedDuringObservation();
            std::optional<WindowClosureFocusBaselineSnapshot> baseline;
            // A new focus baseline is built only if the coordinator held one for the source
            // revision, so a Desktop without a baseline does not gain one through a background
            // retirement.
            if (coordinatorHoldsBaseline) baseline = c_.layoutManager->focusBaselines().currentFocusBaselineSnapshot(*profile);
            if (baseline) {
                // The known identities are emptied and the target is replaced with the one checked
                // here, so the baseline does not bring its own values for either.
                baseline->knownCanonicalNativeIdentities.clear();
                baseline->visibleTarget = visibleTarget;
            }
            // The last field is true exactly when no baseline goes along, which covers both the
            // case where none was held and the case where none could be taken.
            return WorkspaceAutomaticCommitResult<std::monostate>{{}, profile->revision(), baseline, !baseline.has_value()};
        },
        rollback);

    std::optional<ArbitratedCommit<std::monostate>> accepted;
    try {
        accepted = c_.commitArbitration.commitReservedRetirementIfCurrent(*context.reservation, profile->nativeSpaceID(), sourceRevision, operation);
    } catch (const RuntimeFault&) {
        // This handler has to stand before the general one, or a runtime fault would be turned
        // into a plain false.
        throw;
    } catch (...) {
        // Covers failures of the commit itself; after the restore the caller sees only that
        // nothing was retired.
        rollback();
        return false;
    }
    if (!accepted) return false;
    // Follows the accepted commit, so a declined one leaves the retirement open.
    c_.layoutManager->windowRetirement().completeWindowRetirement(*window, profile->nativeSpaceID());
    c_.log.trace("workspace.window-retirement.visible-profile-committed", {}, claim_->windowClosurePendingTraceDetails(context), c_.log.desktop());
    return true;
}

}  // namespace corvane
