// What acts on the Desktop the user can see: the refresh of a visited
// Desktop's frames as one explicit transaction bound to the visit's focus
// transition, the request to look at the selected Desktop again after a
// change, the check that a Desktop is still shown and manageable, and the
// notices anchored on its WorkAreas.
//
// Lock order: the focus transition lock, then the effect gate. A write of
// the refresh holds the transition lock across the write; the compensation
// checks the transition under it before entering the gate and writes the
// frames without it.

#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"

#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/LayoutApplicationReport.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

// Captures stacks and frames first, then lets the applier move windows through writeUnderVisit,
// which rechecks the visit for each write. Any exception puts the stacks back, may put the frames
// back, and is then rethrown, so the caller gets either a report or the original error unless the
// cleanup itself is interrupted.
LayoutApplicationReport LayoutManagerSpaceChanges::refreshVisibleLayoutOnVisitTransactionally(const std::shared_ptr<DesktopProfile>& profile,
                                                                                  FocusTransitionID transactionID,
                                                                                  const ExplicitWorkspaceOperationCapability& capability) {
    DesktopProfileStore& profiles = *collaborators_.runtime->components().profileStore;
    const auto stacks = profiles.snapshotStacks();
    const CapturedWindowFrames frames = collaborators_.transactionExecutor.captureFrames(profile->allWindows());
    ModelCommitArbitration& arbitration = collaborators_.commitArbitration;
    // The lease covers this one Desktop. A refusal throws before the try block, where no frame has
    // been written and so nothing needs restoring.
    const auto effectLease = arbitration.issueExplicitEffectLease(capability.closureIntent, {profile->nativeSpaceID()});
    if (!effectLease) throw DesktopProfileError::focusTransitionSuperseded();
    // Passed by reference to each write. If it is still empty when the refresh fails, the frames
    // are left alone.
    std::optional<WindowClosureExplicitCompensationLease> compensation;
    // The applier records a write's error as that window's failure; a lost
    // authority must end the refresh instead, so the lease check that
    // follows every write raises it.
    std::exception_ptr lostAuthority;
    // The stored error comes first, so the refresh ends with the reason the write was refused and
    // not with whatever the lease check finds afterwards.
    const LayoutApplier::LeaseValidator leaseValidator = [&] {
        if (lostAuthority) std::rethrow_exception(lostAuthority);
        collaborators_.desktopTracking.validateActiveSpaceLease(*profile, transactionID);
    };
    const LayoutApplier::EffectRunner writeUnderVisit = [&](const std::function<void()>& write) {
        try {
            // Only a DesktopProfileError counts as lost authority. Another exception goes straight
            // to the applier and stays a failure of that one window, so one stubborn window does
            // not undo the whole refresh.
            writeWhileVisitIsCurrent(transactionID, capability, *effectLease, compensation, write);
        } catch (const DesktopProfileError&) {
            lostAuthority = std::current_exception();
            throw;
        }
    };
    try {
        collaborators_.desktopTracking.validateActiveSpaceLease(*profile, transactionID);
        const LayoutApplicationReport report =
            model_.applyAllWorkAreas(profile, transactionID, LayoutApplicationIntent::automatic, writeUnderVisit, leaseValidator);
        // Checked once more before the report leaves: authority lost during the last write, or a
        // Desktop change since then, must not be returned as a finished refresh.
        leaseValidator();
        return report;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Stacks go back before the canonical records are synchronized, because the
        // synchronization reads the loaded profiles and would otherwise record the abandoned
        // arrangement.
        profiles.restoreStacks(stacks);
        const auto& components = collaborators_.runtime->components();
        if (components.workspaceStateStore->enforceCanonicalIdentity() && components.canonicalWindowRegistry) {
            try {
                components.workspaceStateStore->synchronizeCanonicalRecords(profiles.loadedProfiles(), *components.canonicalWindowRegistry, 0);
            } catch (const std::exception&) {
                // An ordinary synchronization error is dropped so that it does not hide the error
                // that ended the refresh. A runtime interruption does leave from here, and the
                // frame compensation below is then skipped.
                rethrowIfRuntimeInterruption(std::current_exception());
            }
        }
        // Frames are written back only if the error does not hand the windows over and a
        // compensation lease exists. When the windows are handed over, the old frames must not be
        // forced on them again.
        if (!desktopProfileErrorHandsWindowsOver(error) && compensation) compensateVisitRefresh(*compensation, frames, transactionID);
        throw;
    }
}

// Holds the focus transition lock across the write.
void LayoutManagerSpaceChanges::writeWhileVisitIsCurrent(FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability,
                                             const WindowClosureExplicitEffectLease& effectLease,
                                             std::optional<WindowClosureExplicitCompensationLease>& compensation, const std::function<void()>& write) {
    ModelCommitArbitration& arbitration = collaborators_.commitArbitration;
    // The result is false when the transition is no longer current, in which case the body has not
    // authorized a write. Refusals found inside the body throw instead, and both reach the caller
    // as the same superseded error.
    const bool visitWasCurrent = collaborators_.focusTransitions.coordinator().withCurrentTransition(transactionID, [&] {
        // Asked again for each write, since a newer explicit operation can take over between two
        // windows of the same refresh.
        if (!model_.explicitOperationIsCurrent(capability) || !arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent)) {
            throw DesktopProfileError::focusTransitionSuperseded();
        }
        // The gate is entered while the transition lock is already held. Taking them the other way
        // round could deadlock with another thread that follows the lock order above.
        const auto written = collaborators_.commitArbitration.effectApplicationGate().withCriticalSection([&] {
            return arbitration.performExplicitEffectIfAuthorized<bool>(effectLease, compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                write();
                return true;
            }));
        });
        // An empty result means the arbitration refused the effect, so the write did not run under
        // this lease.
        if (!written) throw DesktopProfileError::focusTransitionSuperseded();
    });
    if (!visitWasCurrent) throw DesktopProfileError::focusTransitionSuperseded();
}

// Puts the captured frames back if the transition and the compensation lease both still allow it.
// The outcome is kept in an optional: it stays empty when the transition is superseded, the lease
// is refused or the restoration throws.
void LayoutManagerSpaceChanges::compensateVisitRefresh(const WindowClosureExplicitCompensationLease& compensation, const CapturedWindowFrames& frames,
                                           FocusTransitionID transactionID, const std::string& rollbackContext) {
    std::optional<bool> restored;
    try {
        collaborators_.focusTransitions.validate(transactionID);
        restored = collaborators_.commitArbitration.effectApplicationGate().withCriticalSection([&] {
            return collaborators_.commitArbitration.performExplicitCompensationIfAuthorized<bool>(compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                                                                                                       model_.restoreFrames(frames, rollbackContext, {});
                                                                                                       return true;
                                                                                                   }));
        });
    } catch (const std::exception&) {
        restored.reset();
    }
    // Without a restoration the windows may stand half moved, so an automatic update is requested
    // to lay them out from the model. Errors were swallowed above so that the refresh can still
    // rethrow its own.
    if (!restored) model_.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
}

// Requests the update only while the profile's Desktop is the selected one. With no selected
// Space, or a different one, the request is dropped and not kept for later.
void LayoutManagerSpaceChanges::scheduleLayoutStabilization(const DesktopProfile& profile) {
    const auto selected = model_.selectedSpace();
    if (!selected || selected->key() != profile.nativeSpaceID()) return;
    model_.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::accessibility);
}

// Returns quietly if the expected Space belongs to the profile, is on screen and can be managed;
// each failed condition throws the same error, so callers cannot tell them apart.
void LayoutManagerSpaceChanges::validateVisibleSpaceLease(const DesktopProfile& profile, const NativeSpaceInfo& expectedSpace,
                                              const std::optional<std::string>& ignoringSafetyPauseSource) const {
    // Display identifiers are compared without regard to case: "AB-1" and "ab-1" count as one
    // display.
    const auto sameDisplay = [](const std::string& a, const std::string& b) { return lowercased(a) == lowercased(b); };
    if (expectedSpace.key() != profile.nativeSpaceID() || !sameDisplay(profile.displayIdentifier(), expectedSpace.displayIdentifier)) {
        throw DesktopProfileError::activeSpaceChangedDuringObservation();
    }
    // Looks through all current Spaces of the snapshot, not just the active one, so a Desktop
    // shown on another display passes too.
    const NativeSpaceSnapshot snapshot = model_.spaceSnapshot();
    const auto shown = std::find_if(snapshot.currentSpaces.begin(), snapshot.currentSpaces.end(), [&](const NativeSpaceInfo& space) {
        return space.key() == expectedSpace.key() && sameDisplay(space.displayIdentifier, expectedSpace.displayIdentifier);
    });
    if (shown == snapshot.currentSpaces.end()) throw DesktopProfileError::activeSpaceChangedDuringObservation();
    // The pause source passed in is left out of the availability check, which lets a caller
    // validate a Desktop despite the safety pause it names.
    if (!model_.effectiveManagementAvailability(expectedSpace, ignoringSafetyPauseSource, std::nullopt).isAvailable()) {
        throw DesktopProfileError::activeSpaceChangedDuringObservation();
    }
}

// Shows the notice only if the Desktop authorized for presentation is the profile's own; otherwise
// the message is dropped, so it cannot appear over a different Desktop.
void LayoutManagerSpaceChanges::publishWorkspaceNotice(const std::string& message, const WorkArea& workArea, const DesktopProfile& profile) {
    const auto authorization = model_.presentationCurrency().activeDesktopPresentationAuthorization();
    if (!authorization || authorization->nativeSpaceID != profile.nativeSpaceID()) return;
    // The work area is converted to AppKit coordinates for the profile's display before it anchors
    // the notice.
    const Rect frame = model_.layoutApplier().appKitFrameForWorkArea(workArea, profile.displayIdentifier());
    model_.presentation().publishNotice(WorkspaceNoticeState{frame, message}, *authorization);
}

}  // namespace corvane
