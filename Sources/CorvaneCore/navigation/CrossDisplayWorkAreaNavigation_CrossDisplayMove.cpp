// The move of the focused window into a WorkArea of the Desktop another
// display shows, as one transaction. The screen changes before the model:
// the frame is written, then frame, Space membership and keyboard focus are
// verified, and only then are both Desktops committed in one arbitrated
// commit. Once the frame is written the user has seen the window land: a
// newer focus transition (a click or an activation right after the key)
// no longer refuses the move, which goes on under the lease it kept, and
// the focus the user chose since then is left to its own transition. After
// a failure window and models go back only while the rollback authority
// holds; otherwise an automatic update repairs them.
//
// Lock order of the forward write: the focus transition lease outermost,
// the explicit operation's currency, then the effect gate and the effect
// lease, the write innermost. The membership polls sleep outside all of them.

#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/navigation/CrossDisplayWorkAreaNavigation.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/presentation/VisibleWorkAreaMoveTransactionStore.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/focus/FocusPresentationKind.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Slack given to both landing comparisons, against the WorkArea's frame and against the frame the
// window can be fitted to. A window that matches neither within it makes the move fail and go to
// the rollback.
constexpr double kCrossDisplayFrameTolerance = 3.0;
constexpr const char* kCrossDisplayUndoName = "Move Window";
constexpr const char* kCrossDisplayRollbackReason = "cross-display window move";

// The comparison is inclusive and has no slack: on a display spanning x 0 to 1440, a frame from
// 720 to 1440 passes and one from 720 to 1441 does not.
bool crossDisplayFrameEncloses(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

}  // namespace

// What the transaction keeps while it runs, for the rollback.
struct CrossDisplayWorkAreaNavigation::CrossDisplayMoveState {
    // Held by reference, so the state must not outlive the caller's move. It lives on the stack of
    // assignFocusedWindowAcrossVisibleSpaces and is only lent to the publishing and rollback
    // methods.
    const CrossDisplayWindowMove& move;
    NativeWindowIdentity nativeIdentity;
    // Both mementos and their revisions are taken before the window wrapper is adopted, so a
    // restore also takes back what the adoption did to a profile.
    WorkspaceStateStore::Memento sourceMemento;
    WorkspaceProfileRevision sourceMementoRevision;
    WorkspaceStateStore::Memento targetMemento;
    WorkspaceProfileRevision targetMementoRevision;
    // Empty until the adoption has returned. The rollback dereferences it, so it must be set
    // before the try block is entered.
    std::shared_ptr<ManagedWindow> window{};
    std::int64_t windowNumber = 0;
    // Read only after the window was confirmed in the source Space; the rollback writes exactly
    // this frame back.
    Rect startFrame{};
    // Handed by reference to the guarded write. While it is empty the rollback has no frame write
    // to take back and stops after the models.
    std::optional<WindowClosureExplicitCompensationLease> compensation{};
    // The move lease as the transition held it when the move began.
    std::optional<VisibleWorkAreaMoveTransactionLease> keptLease{};
    bool failedBeforeWrite = true;

    // Puts back the models only, never the window's frame. Each revision follows its memento, so
    // the captured number stands whatever the restore did to it.
    void restoreProfiles(const WorkspaceStateStore& store) const {
        store.restore(sourceMemento, *move.sourceProfile);
        move.sourceProfile->restoreUnpublishedRevision(sourceMementoRevision);
        store.restore(targetMemento, *move.targetProfile);
        move.targetProfile->restoreUnpublishedRevision(targetMementoRevision);
    }
};

// Checks eligibility and geometry, captures what a rollback needs, writes the frame, verifies it
// and commits both profiles. An unmanageable window is an ordinary result with a message and no
// undo; other refusals are exceptions. From the try block up to the commit, a failure leaves
// through rollBackCrossDisplayMove. Only success returns the undo snapshot.
DirectionalWindowAssignmentResult CrossDisplayWorkAreaNavigation::assignFocusedWindowAcrossVisibleSpaces(
    const CrossDisplayWindowMove& move, const NativeWindowIdentity& nativeIdentity, FocusTransitionID transactionID,
    const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    AccessibilityWindowController& accessibility = layout.collaborators().accessibility;
    const WorkspaceStateStore& stateStore = *layout.collaborators().runtime->components().workspaceStateStore;
    // Both have to agree: the layout still runs this operation, and the arbitration still holds
    // the workspace operation together with its closure intent.
    const auto explicitAuthorityIsCurrent = [&] {
        return layout.explicitOperationIsCurrent(capability) && arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent);
    };
    if (!explicitAuthorityIsCurrent()) throw DesktopProfileError::focusTransitionSuperseded();

    const std::vector<DebugWindowSnapshot> snapshots = layout.currentSnapshots();
    const auto observedFrame = accessibility.frameAccessor().frame(move.observedWindow->element());
    const WindowManageability eligibility =
        layout.managementEligibility(*move.observedWindow, *move.sourceProfile, snapshots, observedFrame, accessibility.manageability(*move.observedWindow));
    // Nothing has been captured or changed yet, so this return has nothing to restore.
    if (!eligibility.isManageable) {
        return {"Ignored " + accessibility.shownDisplayName(*move.observedWindow) + ": " + eligibility.reason + ".", std::nullopt};
    }

    const Rect targetFrame = layout.layoutApplier().accessibilityFrameForWorkArea(*move.targetWorkArea, move.targetSpace.displayIdentifier);
    const auto displays = layout.displayGeometryProvider();
    const auto targetDisplay = displays ? displays->geometry(move.targetSpace.displayIdentifier) : std::nullopt;
    // An empty frame, a display without known geometry and a frame reaching beyond its display are
    // refused here, while neither window nor models have been touched.
    if (targetFrame.width() <= 0 || targetFrame.height() <= 0 || !targetDisplay || !crossDisplayFrameEncloses(targetDisplay->accessibilityFrame, targetFrame)) {
        throw DesktopProfileError::activeSpaceChangedDuringObservation();
    }

    CrossDisplayMoveState state{.move = move,
                                .nativeIdentity = nativeIdentity,
                                .sourceMemento = stateStore.capture(*move.sourceProfile, {}),
                                .sourceMementoRevision = move.sourceProfile->revision(),
                                .targetMemento = stateStore.capture(*move.targetProfile, {}),
                                .targetMementoRevision = move.targetProfile->revision()};
    // The adoption may hand back another wrapper than the observed one. From here on the code uses
    // this window, for the identity check, the write, the commit and the rollback alike.
    const auto window = layout.exactFocusProof().adoptFocusedCanonicalRuntimeWrapperIfNeeded(move.observedWindow, move.resolvedWindow, false, move.sourceProfile);
    state.window = window;
    layout.captureCurrentWindowIDIfNeeded(window, move.sourceProfile.get(), snapshots);
    // The forward polls carry no check of their own, because the authority is validated around
    // them. The rollback passes a check that throws instead.
    const auto noCheck = [] {};
    const auto windowNumber = window->windowID();
    // The conditions run in this order: the adopted window must be the native window that was
    // asked for, must have a number, and must be in the source Space. Only then is its frame read.
    // A failed condition or an unreadable frame leaves this empty.
    const auto startFrame = window->nativeWindowIdentity() == nativeIdentity && windowNumber &&
                                    confirmExactWindowMembership(*windowNumber, move.sourceSpace, noCheck)
                                ? accessibility.frameAccessor().frame(window->element())
                                : std::nullopt;
    // The adoption and the window ID capture have already been given the source profile, so the
    // models go back before the error. No frame has been written, so the window itself needs
    // nothing.
    if (!startFrame) {
        state.restoreProfiles(stateStore);
        throw WindowError::ambiguousFocusedWindow(accessibility.shownDisplayName(*window));
    }
    state.windowNumber = *windowNumber;
    state.startFrame = *startFrame;
    // A copy, so that it survives when the stored lease is removed. Without a lease store it stays
    // empty, and both fallbacks that rely on it, in validateWrittenTarget and in the rollback, are
    // closed.
    if (services_.moveLeases) state.keptLease = services_.moveLeases->lease(transactionID);

    // Taken while both profiles still show the window in its old place, and with its source Space,
    // since undoing the move concerns two Desktops.
    auto undo = layout.captureUndoSnapshot(kCrossDisplayUndoName, {move.sourceProfile, move.targetProfile}, {{window->trackingID(), move.sourceSpace}});
    layout.modelFocusTransitions().updateFocusTransitionTarget(transactionID, *window);
    const std::set<std::string> affectedProfileIDs{move.sourceProfile->nativeSpaceID(), move.targetProfile->nativeSpaceID()};
    // The lease names both Desktops because the move changes both; the commit request below uses
    // the same set.
    const auto effectLease = arbitration.issueExplicitEffectLease(capability.closureIntent, affectedProfileIDs);
    if (!effectLease) throw DesktopProfileError::focusTransitionSuperseded();
    // Read after the adoption, unlike the revisions kept in the state. If the adoption raised the
    // source from 7 to 8, the commit expects 8, while a rollback returns to 7.
    const WorkspaceProfileRevision sourceRevision = move.sourceProfile->revision();
    const WorkspaceProfileRevision targetRevision = move.targetProfile->revision();
    const auto visibleTarget = services_.visibleTarget ? services_.visibleTarget(*move.targetProfile, transactionID) : std::nullopt;
    DesktopTrackingLayoutOperations& desktopTracking = layout.collaborators().desktopTracking;
    // Validates the target Desktop after the write. A superseded transition is tolerated as long
    // as the kept lease is still current for the target profile; without that it is reported as a
    // changed Space. Other profile errors pass through unchanged.
    const auto validateWrittenTarget = [&] {
        try {
            desktopTracking.validateActiveSpaceLease(*move.targetProfile, transactionID);
        } catch (const DesktopProfileError& error) {
            if (error.code() != DesktopProfileError::Code::focusTransitionSuperseded) throw;
            if (!state.keptLease || !keptMoveLeaseIsCurrent(*state.keptLease, *move.targetProfile)) {
                throw DesktopProfileError::activeSpaceChangedDuringObservation();
            }
        }
    };

    try {
        // Before the write there is no tolerance for a newer transition: a failure here reaches
        // the rollback with failedBeforeWrite still true, and the window is never touched.
        desktopTracking.validateActiveSpaceLease(*move.sourceProfile, transactionID);
        // Cleared ahead of the call, because an exception from within it no longer proves that the
        // window stayed put. Whether a write has to be taken back is then decided by the
        // compensation lease.
        state.failedBeforeWrite = false;
        layout.spaceChanges().writeWhileVisitIsCurrent(transactionID, capability, *effectLease, state.compensation,
                                        [&] { layout.collaborators().frameEffects.execute(window, targetFrame, WindowFrameEffectContext::explicitLayout()); });

        validateWrittenTarget();
        const auto written = accessibility.frameAccessor().frame(window->element());
        const auto fitted = accessibility.frameMover().fittedFrame(*window, targetFrame);
        // Either match counts. With a target 800 wide and a window that can only be fitted to 900,
        // a written width of 900 misses the target but matches the fitted frame. A frame that
        // cannot be read counts as not landed.
        const bool landed = written && (LayoutModelAccess::approximatelySameFrame(*written, targetFrame, kCrossDisplayFrameTolerance) ||
                                        (fitted && LayoutModelAccess::approximatelySameFrame(*written, *fitted, kCrossDisplayFrameTolerance)));
        if (!landed) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        // The right frame does not prove the right Space, so membership is confirmed separately.
        // This poll can sleep, which is why the target is validated again after it.
        if (!confirmExactWindowMembership(state.windowNumber, move.targetSpace, noCheck)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        validateWrittenTarget();

        // Only a description so far; no model changes until the commit applies it. The window is
        // removed from the source, placed in the target WorkArea and made its focused window in
        // one proposal, so it is not left tracked in both Desktops.
        const AutomaticUpdateProposal proposal{
            .eventID = 0,
            .spaceDescriptor = move.targetProfile->nativeSpaceID(),
            .mutations = {AutomaticMutation::removeTrackedFromProfile(window->trackingID(), move.sourceProfile->nativeSpaceID()),
                          AutomaticMutation::placeTracked(window->trackingID(), move.targetProfile->nativeSpaceID(), move.targetWorkArea->id()),
                          AutomaticMutation::setFocused(window->trackingID(), move.targetWorkArea->id())},
            .withholdingReason = std::nullopt};
        // The commit no longer asks whether the moved window still has
        // focus: a window the user focused since then takes focus through
        // its own transition, on the model this commit leaves.
        const auto preflight = [&] {
            if (!layout.explicitOperationIsCurrent(capability) || !arbitration.isCurrent(*effectLease)) return false;
            // The preflight answers yes or no, so a failed validation becomes a refusal here. The
            // refusal still ends in the rollback, through the empty commit result.
            try {
                validateWrittenTarget();
            } catch (const std::exception&) {
                return false;
            }
            return confirmExactWindowMembership(state.windowNumber, move.targetSpace, noCheck);
        };
        // The request carries the target's revision only; the source's is compared in the second
        // callback below.
        const auto request = ModelCommitRequest::explicitOperation(move.targetProfile->nativeSpaceID(), affectedProfileIDs, targetRevision,
                                                                  capability.workspaceOperation.generation, capability.closureIntent);
        // The operation gets four callbacks: the preflight, the revision check, the change itself
        // and the restore of both models. An empty result means the commit was refused.
        const auto committed = arbitration.commitMutationIfAuthorized<std::monostate>(
            request, WorkspaceAutomaticCommitOperation<std::monostate>(
                         preflight,
                         [&] {
                             // Both profiles must still be at the revisions read before the write.
                             // If the source was at 8 and is now at 9, something else changed it
                             // meanwhile, and the commit is refused instead of being laid over
                             // that change.
                             return move.sourceProfile->revision() == sourceRevision && move.targetProfile->revision() == targetRevision &&
                                    layout.explicitOperationIsCurrent(capability);
                         },
                         [&] {
                             stateStore.commit(proposal, move.targetProfile, {}, {{window->trackingID(), window}},
                                               {{move.sourceProfile->nativeSpaceID(), move.sourceProfile}}, true, false);
                             auto baseline = layout.focusBaselines().focusBaselineSnapshot(*window, *move.targetProfile, visibleTarget);
                             // The store has already changed both models at this point, so a
                             // missing baseline is thrown as an error and not passed over: the
                             // exception takes the path that restores them.
                             if (!baseline) throw DesktopProfileError::activeSpaceChangedDuringObservation();
                             return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, move.targetProfile->revision(), std::move(baseline),
                                                                                   false};
                         },
                         [&] { state.restoreProfiles(stateStore); }));
        // A refusal is turned into an exception so that it takes the same rollback as a failed
        // write; the window is already on the other display by now.
        if (!committed) throw DesktopProfileError::focusTransitionSuperseded();
    } catch (...) {
        // This call does not return, so everything below runs only after a successful commit.
        rollBackCrossDisplayMove(state, std::current_exception(), transactionID, capability);
    }

    // From here the move stands: these steps lie outside the try block, and a failure in them does
    // not roll it back.
    layout.clearAutomaticFrameRejection(*window, targetFrame);
    layout.enrollment().removeAutomaticPlacementRecords(*window, move.sourceProfile->nativeSpaceID());
    services_.logicalFocus->clear();
    // Later navigation starts from the WorkArea the window landed in. The generations are read
    // now, after the move, so the anchor belongs to the current Space and geometry state.
    services_.anchor->set({move.targetSpace.key(), move.targetSpace.displayIdentifier, move.targetWorkArea->id(),
                           services_.intent->currentSpaceGeneration(), services_.intent->currentGeometryGeneration()});
    // A newer transition publishes the focus it takes; the moved window's
    // would only flash over it.
    if (layout.collaborators().focusTransitions.currentTransitionID() == transactionID) publishCrossDisplayDestination(state, transactionID);
    layout.collaborators().log.trace("workspace.window-move.cross-display-completed", transactionID.rawValue,
                                    {{"destinationDesktop", std::to_string(move.targetSpace.desktopIndex)},
                                     {"destinationDisplay", move.targetSpace.displayIdentifier},
                                     {"destinationWorkArea", std::to_string(move.targetWorkArea->id())},
                                     {"sourceDesktop", std::to_string(move.sourceSpace.desktopIndex)},
                                     {"sourceDisplay", move.sourceSpace.displayIdentifier},
                                     {"sourceWorkArea", std::to_string(move.sourceWorkArea->id())},
                                     {"trackingID", window->trackingID().uuidString()}},
                                    layout.collaborators().log.desktop());
    return {"Assigned " + accessibility.shownDisplayName(*window) + " to Desktop " + std::to_string(move.targetProfile->id()) + ", WorkArea " +
                std::to_string(move.targetWorkArea->id()) + ".",
            std::move(undo)};
}

// Called only while the move's own transition is still the current one. Both outputs are optional:
// a missing service, or a window whose WorkArea cannot be located, is skipped without an error, as
// the move is already committed.
void CrossDisplayWorkAreaNavigation::publishCrossDisplayDestination(const CrossDisplayMoveState& state, FocusTransitionID transactionID) {
    LayoutModelAccess& layout = manager();
    const CrossDisplayWindowMove& move = state.move;
    const auto focusServices = layout.focusModelServices();
    if (focusServices.publishActiveWorkAreaLaunchDestination) {
        focusServices.publishActiveWorkAreaLaunchDestination(*move.targetProfile, move.targetWorkArea->id(), state.window);
    }
    // Read anew, because the snapshots taken at the start of the move show the window in its old
    // place.
    const std::vector<DebugWindowSnapshot> afterwards = layout.currentSnapshots();
    if (const auto location = layout.focusLocation().workAreaLocation(*state.window, *move.targetProfile, afterwards); location && focusServices.presentation) {
        focusServices.presentation->publishObservedFocusPresentation(state.window, *location, afterwards, *move.targetProfile, transactionID,
                                                                     FocusPresentationKind::workAreaFocus, {});
    }
}

// Works in a fixed order: authority, models, canonical records, frame, membership. It leaves only
// by exception. The original cause is thrown when everything is back or no frame had to go back; a
// changed Space is reported, and an automatic update requested, when the old state could not be
// confirmed.
void CrossDisplayWorkAreaNavigation::rollBackCrossDisplayMove(CrossDisplayMoveState& state, std::exception_ptr cause, FocusTransitionID transactionID,
                                                              const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    const auto& components = layout.collaborators().runtime->components();
    const CrossDisplayWindowMove& move = state.move;
    // Once the frame is written the window goes back under the lease the
    // move kept, also when a newer transition has removed the stored one: a
    // later repair would show it in one place and keep it in another.
    const auto authorityHolds = [&] {
        // The regular rollback authority is enough by itself. The kept lease is a second way that
        // opens only with a compensation lease, so a move that wrote nothing cannot use it.
        if (crossDisplayRollbackAuthorityIsCurrent(transactionID, *state.window, state.nativeIdentity, move.sourceSpace, move.targetSpace)) return true;
        return state.compensation && state.keptLease &&
               writtenMoveAuthorityIsCurrent(*state.keptLease, *state.window, state.nativeIdentity, move.sourceSpace, move.targetSpace);
    };
    // For a move that left nothing behind: the rejection is recorded and the caller sees the error
    // that really stopped it.
    const auto reportCause = [&] {
        layout.recordAutomaticFrameRejection(state.window, cause, false);
        std::rethrow_exception(cause);
    };
    // One request for an automatic update per failed move.
    bool updateRequested = false;
    // For a move whose outcome is uncertain: the repair is left to an automatic update and the
    // cause is replaced by a changed Space. A runtime interruption is the exception and is passed
    // on as it is.
    const auto reportLostMove = [&] {
        if (!updateRequested) layout.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
        layout.recordAutomaticFrameRejection(state.window, cause, false);
        rethrowIfRuntimeInterruption(cause);
        throw DesktopProfileError::activeSpaceChangedDuringObservation();
    };

    // Without authority neither models nor window are touched, since they may already belong to a
    // newer operation.
    if (!layout.explicitOperationIsCurrent(capability) || !arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent) ||
        !authorityHolds()) {
        layout.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
        // Set so that reportLostMove does not request a second update for the same failure.
        updateRequested = true;
        if (state.failedBeforeWrite) reportCause();
        reportLostMove();
    }
    // The models go back before the frame. If the frame then cannot follow, reportLostMove asks
    // for the update that brings the two together.
    state.restoreProfiles(*components.workspaceStateStore);
    if (components.workspaceStateStore->enforceCanonicalIdentity() && components.canonicalWindowRegistry) {
        try {
            const auto profiles = components.profileStore->loadedProfiles();
            // Restoring two profiles can leave the canonical registry describing the move, so it
            // is synchronized with all loaded profiles and the invariants are checked. A violation
            // counts as a lost move, even though the profiles were restored.
            components.workspaceStateStore->synchronizeCanonicalRecords(profiles, *components.canonicalWindowRegistry, 0);
            if (!WorkspaceInvariantValidator::violations(profiles, *components.canonicalWindowRegistry, true).empty()) reportLostMove();
        } catch (const DesktopProfileError&) {
            // Lets the error thrown by reportLostMove inside this try block pass through
            // unchanged, so it is not reported a second time by the handler below.
            throw;
        } catch (const std::exception&) {
            rethrowIfRuntimeInterruption(std::current_exception());
            reportLostMove();
        }
    }
    // The second condition covers a write refused by its guards: failedBeforeWrite is already
    // false then, but no compensation was issued. Restoring the models was enough, and the
    // original error goes out.
    if (state.failedBeforeWrite || !state.compensation) reportCause();
    // Asked again because the model work above took time, and the next step moves a window on the
    // screen.
    if (!authorityHolds()) reportLostMove();
    std::optional<bool> restored;
    try {
        // Same nesting as the forward write: the gate outside, the lease check within it, the
        // frame write innermost. An empty result means the compensation was not authorized.
        restored = arbitration.effectApplicationGate().withCriticalSection([&] {
            return arbitration.performExplicitCompensationIfAuthorized<bool>(*state.compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                layout.collaborators().frameEffects.execute(state.window, state.startFrame, WindowFrameEffectContext::rollback(kCrossDisplayRollbackReason));
                return true;
            }));
        });
    } catch (const std::exception&) {
        // An interruption has to reach the caller; any other standard exception just counts as a
        // frame that was not restored.
        rethrowIfRuntimeInterruption(std::current_exception());
        restored.reset();
    }
    // Even a successful write is not enough if the authority was lost during it, as the window may
    // have been claimed by something newer.
    if (!restored || !authorityHolds()) reportLostMove();
    bool confirmed = false;
    try {
        // The poll is given a check that throws once the authority is gone. The handler below
        // turns that into an unconfirmed result, so it ends as a lost move.
        confirmed = confirmExactWindowMembership(state.windowNumber, move.sourceSpace, [&] {
            if (!authorityHolds()) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        });
    } catch (const std::exception&) {
        rethrowIfRuntimeInterruption(std::current_exception());
        confirmed = false;
    }
    if (!confirmed) reportLostMove();
    // Window and models are confirmed back in the source Desktop, so the failure is reported with
    // its original cause and no automatic update is requested.
    reportCause();
    std::abort();  // every path above throws
}

}  // namespace corvane
