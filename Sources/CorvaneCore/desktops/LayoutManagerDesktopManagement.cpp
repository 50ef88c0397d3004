// Switching a Desktop's management off and on. Turning it on is a resume:
// the Desktop's model is rebuilt from the windows on screen, and a rebuild
// that fails puts the Desktop back to unmanaged with its windows where they
// were. A resume that cannot run now stays pending in the management store
// and is finished by `reconcilePendingActiveDesktopResumeIfNeeded`.

#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/focus/ObservedFocusPresentationPublishing.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/DesktopLayerVisibilityOperations.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/DirectionalNavigationLayoutOperations.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/model/DesktopManagementError.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileLayoutState.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/layout/StartupWindowBootstrap.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/system/WindowFrameEffectContext.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Goes to the navigation service whenever a stored mode change clears its directional intent,
// whichever way the switch went.
constexpr const char* kModeChangeIntentReason = "desktop-management-mode-changed";
// Both texts become the message of a safety pause. They are needed only when putting a Desktop
// back to unmanaged fails as well, so that the stored mode may still say managed although nothing
// was rebuilt.
constexpr const char* kModeRollbackFailedReason = "The active Desktop changed and its management policy could not be rolled back.";
constexpr const char* kResumeRollbackFailedReason = "Desktop resume failed and its policy could not be rolled back.";

}  // namespace

// What a Desktop's resume puts back when it fails.
struct LayoutManagerDesktopManagement::ResumeMemento {
    // The shared pointer keeps this very profile alive until a rollback, so the saved state
    // returns to the object it was taken from without another lookup in the profile store.
    std::shared_ptr<DesktopProfile> profile;
    DesktopProfileLayoutState layoutState;
};

// What the in-operation part of a switch found and did, for the part after it.
struct LayoutManagerDesktopManagement::ModeSwitchOutcome {
    // The outcome lives with the caller and is filled by reference, so whatever was reached before
    // a throw can still be read after it.
    DesktopManagementMode mode = DesktopManagementMode::managed;
    DesktopManagementSnapshot snapshot{};
    std::optional<std::string> key{};
    bool modeChanged = false;
    // Set only when turning on. The switch still stores the mode and marks the Desktop pending,
    // but captures no frames and starts no rebuild.
    bool resumePaused = false;
    CapturedWindowFrames frames{};
    std::optional<ResumeMemento> memento{};
    // A switch to managed that gets through the operation with a changed mode has a lease here,
    // because failing to obtain one throws.
    std::optional<DesktopManagementLease> resumeLease{};
};

// Only references are kept, and the collaborators belong to the model, so the model has to outlive
// this object.
LayoutManagerDesktopManagement::LayoutManagerDesktopManagement(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

// The layout is captured through the active layer, together with the tracking ID of the focused
// window. A null profile gives no memento, which the rollback paths take as nothing to restore.
// Both callers run this on the model queue.
std::optional<LayoutManagerDesktopManagement::ResumeMemento> LayoutManagerDesktopManagement::resumeMemento(const std::shared_ptr<DesktopProfile>& profile) const {
    if (!profile) return std::nullopt;
    return ResumeMemento{profile, profile->activeLayer()->captureLayoutState(profile->focusedWindowTrackingID())};
}

// A rollback can put back only the windows that were visible at this moment. Both resume paths
// call this before the bootstrap starts, since frames read later could already be the new ones.
CapturedWindowFrames LayoutManagerDesktopManagement::captureVisibleWindowFrames() {
    return collaborators_.transactionExecutor.captureFrames(collaborators_.accessibility.visibleWindows(model_.currentSnapshots(), false));
}

void LayoutManagerDesktopManagement::forgetAutomaticEnrollmentMemory(const std::optional<std::string>& desktopKey) {
    WindowEnrollmentController& controller = model_.enrollmentController();
    controller.updatePlacements([&](AutomaticWindowPlacementRecords& placements) {
        // Without a key the test holds for every record and all placements go; with key "A" only
        // the records of "A" do. Callers pass the Space's key(), not the management key under
        // which the mode is stored.
        placements.eraseIf([&](const Uuid&, const AutomaticWindowPlacementRecord& record) { return !desktopKey || record.desktopKey == desktopKey; });
    });
    // Neither of these two calls is narrowed by the key, so switching off one Desktop also drops
    // what was gathered for the others.
    controller.setFrameRejections({});
    controller.clearAllIntents();
}

// Runs after the new mode is stored, so that a launch destination or direction chosen under the
// old mode does not carry over into the new one. Navigation may be absent; then only the launch
// destination is cleared.
void LayoutManagerDesktopManagement::clearDirectionalIntentForModeChange() {
    collaborators_.launchArbiter->clearDestination();
    if (const auto navigation = model_.spaceChangeServices().navigation) navigation->clearAllDirectionalIntent(kModeChangeIntentReason);
}

void LayoutManagerDesktopManagement::traceDesktopManagement(std::string_view event, const std::optional<std::string>& key) const {
    // The field named nativeSpaceID carries the management key, the same text that
    // expectedNativeSpaceID is compared with. A missing key is written as "unknown" and the event
    // is still traced.
    collaborators_.log.trace(event, {}, {{"nativeSpaceID", key.value_or("unknown")}}, collaborators_.log.desktop());
}

// A Desktop switched off keeps nothing automatic about it, and its
// layer-hidden windows come back.
void LayoutManagerDesktopManagement::turnOffDesktopManagement(const NativeSpaceInfo& space, const std::string& key, bool finishesFocusTransition) {
    // The layer and enrollment steps know the Space by key(), while the management key passed in
    // serves only the trace.
    if (const auto layers = model_.spaceChangeServices().layerVisibility) layers->restoreHiddenLayerWindows({space.key()}, std::nullopt, "desktop-unmanaged");
    if (finishesFocusTransition) {
        // With no transition running there is nothing to finish, but focus recovery is invalidated
        // all the same, so that a recovery begun under management does not carry on afterwards.
        if (const auto current = collaborators_.focusTransitions.currentTransitionID()) model_.modelFocusTransitions().finishFocusTransition(*current);
        collaborators_.accessibility.invalidateFocusRecovery();
    }
    // The records belong to the model queue. The call waits for it, so they are gone before the
    // caller takes its snapshot or the sync handler runs.
    collaborators_.runtime->queue()->sync([&] { forgetAutomaticEnrollmentMemory(space.key()); });
    traceDesktopManagement("desktop-management.disabled", key);
}

// A switch has two halves. The first runs inside an explicit operation and stores the mode; the
// second, finishDesktopResume, rebuilds the Desktop after that operation has returned, and only
// for an unpaused switch to managed. The sync handler is called outside the operation, on success
// and on failure alike, whenever the mode was changed.
DesktopManagementSnapshot LayoutManagerDesktopManagement::setActiveDesktopManagementMode(DesktopManagementMode mode, const std::optional<std::string>& expectedNativeSpaceID,
                                                                        const std::optional<std::string>& resumeIgnoringSafetyPauseSource) {
    ModeSwitchOutcome outcome{.mode = mode};
    try {
        collaborators_.operationControllers.explicitController->perform(
            [&](const ExplicitWorkspaceOperationCapability&) { runDesktopManagementModeSwitch(outcome, mode, expectedNativeSpaceID, resumeIgnoringSafetyPauseSource); });
    } catch (...) {
        // A throw can come after the mode was stored, for example when the active Desktop changed
        // in between. The runtime then still has to catch up with whichever mode now stands.
        if (outcome.modeChanged) desktopManagementRuntimeSyncHandler_.invoke();
        throw;
    }
    // Switching off is complete at this point, and a mode that was already in force changed
    // nothing, so in that case the handler is not called.
    if (mode == DesktopManagementMode::unmanaged || !outcome.modeChanged) {
        if (outcome.modeChanged) desktopManagementRuntimeSyncHandler_.invoke();
        return outcome.snapshot;
    }
    // The Desktop stays managed and pending; reconcilePendingActiveDesktopResumeIfNeeded does the
    // rebuild once the pause is over.
    if (outcome.resumePaused) {
        desktopManagementRuntimeSyncHandler_.invoke();
        return outcome.snapshot;
    }
    return finishDesktopResume(outcome, resumeIgnoringSafetyPauseSource);
}

// Steps run inside the explicit operation.
void LayoutManagerDesktopManagement::runDesktopManagementModeSwitch(ModeSwitchOutcome& outcome, DesktopManagementMode mode,
                                                   const std::optional<std::string>& expectedNativeSpaceID,
                                                   const std::optional<std::string>& resumeIgnoringSafetyPauseSource) {
    const auto space = model_.selectedSpace();
    const auto key = space ? space->desktopManagementKey() : std::nullopt;
    // Modes are stored by management key, so a Space without one cannot be switched. The error
    // carries the Desktop's index, or 0 when no Space is selected.
    if (!space || !key) {
        const auto current = model_.selectedSpace();
        throw DesktopManagementError::stableIdentityUnavailable(current ? current->desktopIndex : 0);
    }
    // A caller that captured its key earlier is refused here if another Desktop has become active,
    // before anything is changed.
    if (expectedNativeSpaceID && *expectedNativeSpaceID != *key) throw DesktopManagementError::activeDesktopChanged();
    outcome.key = key;
    // Asking for the mode already stored is no error: undo, intents and enrollment memory stay as
    // they are, and modeChanged remains false.
    if (collaborators_.managementStore->mode(*key) == mode) {
        outcome.snapshot = model_.activeDesktopManagementSnapshot();
        return;
    }
    const bool turningOn = mode == DesktopManagementMode::managed;
    // What a rollback needs is gathered before the mode is stored and the membership cleared,
    // because afterwards the old layout is gone.
    if (turningOn) {
        const ManagementStateController& state = *collaborators_.managementState;
        // A user pause defers the rebuild in every case. A safety pause does so unless it comes
        // from the source the caller asked to ignore.
        outcome.resumePaused = state.isUserPaused() || state.hasSafetyPause(resumeIgnoringSafetyPauseSource);
        // A deferred rebuild moves no windows now, and the later reconcile captures frames of its
        // own.
        if (!outcome.resumePaused) outcome.frames = captureVisibleWindowFrames();
        outcome.memento = collaborators_.runtime->queue()->syncResult([&] {
            // The selection is read again once the model queue is reached. If it is gone, the
            // throw comes before any mode was stored, so nothing has to be undone.
            const auto selected = model_.selectedSpace();
            if (!selected) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
            return resumeMemento(collaborators_.runtime->components().profileStore->profile(*selected));
        });
    }
    // The flag below is set only after this call has returned. If storing fails, the caller sees
    // modeChanged as false and leaves the runtime alone.
    collaborators_.managementStore->setMode(mode, *key);
    clearDirectionalIntentForModeChange();
    outcome.modeChanged = true;

    const auto spaceNow = model_.selectedSpace();
    // The user can change Desktop while the mode is being stored. If key A was selected at the
    // start and B is now, turning on is taken back for A, while turning off stays in force for A.
    // Both cases end in activeDesktopChanged.
    if (!spaceNow || spaceNow->desktopManagementKey() != key) {
        if (turningOn) {
            try {
                // Nothing has been rebuilt yet, so restoring the stored mode is the whole
                // rollback. If that fails too, the safety pause keeps a pending resume from being
                // reconciled.
                collaborators_.managementStore->setMode(DesktopManagementMode::unmanaged, *key);
            } catch (const std::exception&) {
                collaborators_.managementState->setSafetyPause(safety_pause_source::kDesktopManagementRollback, kModeRollbackFailedReason);
            }
        } else {
            // Off stays off; the focus transition and recovery now belong to
            // the Space change.
            model_.invalidateUndoOperation();
            turnOffDesktopManagement(*space, *key, /*finishesFocusTransition=*/false);
        }
        throw DesktopManagementError::activeDesktopChanged();
    }
    // An undo step from before the switch belongs to the old layout, so it is dropped in both
    // directions.
    model_.invalidateUndoOperation();
    if (!turningOn) {
        turnOffDesktopManagement(*space, *key, /*finishesFocusTransition=*/true);
        collaborators_.log.trace("desktop-management.focus-recovery-invalidated", {}, {}, collaborators_.log.desktop());
        collaborators_.log.trace("desktop-management.presentation-invalidated", {}, {}, collaborators_.log.desktop());
        outcome.snapshot = model_.activeDesktopManagementSnapshot();
        return;
    }
    collaborators_.runtime->queue()->sync([&] {
        // The profile is emptied so that the bootstrap fills it from the windows on screen; the
        // memento already holds the old layout. Forgetting without a key drops the placement
        // records of all Desktops, unlike switching off.
        if (outcome.memento) outcome.memento->profile->clearRuntimeWindowMembership();
        forgetAutomaticEnrollmentMemory(std::nullopt);
    });
    std::exception_ptr markingError;
    try {
        // The mark is made before the lease is requested and stays if the rebuild does not finish,
        // which lets a later reconcile take the Desktop up.
        collaborators_.managementStore->markPendingReconciliation(*key);
        outcome.resumeLease = collaborators_.managementStore->acquireResumeLease(*key);
    } catch (const std::exception&) {
        // Held back so that the mode is put back first. The caller then receives this error and
        // not the general resumeFailed.
        markingError = std::current_exception();
    }
    // Covers a throw while marking as well as a store that granted no lease. A failure to restore
    // the mode is swallowed here, because the first error is the one worth reporting.
    if (!outcome.resumeLease) {
        try {
            collaborators_.managementStore->setMode(DesktopManagementMode::unmanaged, *key);
        } catch (const std::exception&) {
        }
        if (markingError) std::rethrow_exception(markingError);
        throw DesktopManagementError::resumeFailed(spaceNow->desktopIndex);
    }
    // The caller gets this snapshot even when the rebuild completes later; finishDesktopResume
    // does not take a new one.
    outcome.snapshot = model_.activeDesktopManagementSnapshot();
}

DesktopManagementSnapshot LayoutManagerDesktopManagement::finishDesktopResume(ModeSwitchOutcome& outcome, const std::optional<std::string>& resumeIgnoringSafetyPauseSource) {
    try {
        // The same pause source is ignored here as in the earlier pause check. Otherwise a
        // caller's own pause would hold up the rebuild it asked for.
        model_.startupWindowBootstrap().bootstrapCurrentWindows(model_.nextStartupEvent(), resumeIgnoringSafetyPauseSource, outcome.resumeLease);
        // A bootstrap that returns normally has not necessarily built a model, so the profile
        // itself is asked. If it is not initialized, the pending mark stays and the resume counts
        // as deferred, not failed; only a throw leads to a rollback.
        const bool initialized = collaborators_.runtime->queue()->syncResult([&] { return outcome.memento && outcome.memento->profile->isInitialized(); });
        if (initialized) {
            collaborators_.managementStore->clearPendingReconciliation(*outcome.key);
            traceDesktopManagement("desktop-management.enabled", outcome.key);
        } else {
            traceDesktopManagement("desktop-management.resume-deferred", outcome.key);
        }
    } catch (...) {
        // The rollback precedes the handler, so the runtime follows the mode that finally stands.
        rollBackFailedDesktopResume(outcome);
        desktopManagementRuntimeSyncHandler_.invoke();
        throw;
    }
    desktopManagementRuntimeSyncHandler_.invoke();
    return outcome.snapshot;
}

// The model goes back to the memento; the windows and the mapping only
// while the resume lease is still current, so a Desktop the user switched
// away from or changed again is left alone.
void LayoutManagerDesktopManagement::rollBackFailedDesktopResume(const ModeSwitchOutcome& outcome) {
    if (outcome.memento) {
        collaborators_.runtime->queue()->sync([&] {
            DesktopProfile& profile = *outcome.memento->profile;
            profile.restoreLayoutState(outcome.memento->layoutState);
            const auto& registry = collaborators_.runtime->components().canonicalWindowRegistry;
            // This return leaves only the block on the model queue. Frames and mode are still
            // rolled back below.
            if (!collaborators_.configuration.canonicalIdentityEnabled || !registry) return;
            for (const auto& window : profile.allWindows()) {
                // Restored windows may have lost their registry record during the rebuild. Those
                // that still have one keep it, and a window that cannot be registered is passed
                // over so the rest get their turn.
                if (registry->record(window->trackingID())) continue;
                try {
                    registry->registerNewWindow(window, profile.nativeSpaceID(), 0);
                } catch (const std::exception&) {
                }
            }
        });
    }
    if (!outcome.key || !outcome.resumeLease) return;
    const auto space = model_.selectedSpace();
    const auto activeKey = space ? space->desktopManagementKey() : std::nullopt;
    // The pending mark is cleared only after a successful bootstrap, so the check has to accept a
    // Desktop that is still pending.
    if (!collaborators_.managementStore->isCurrent(*outcome.resumeLease, activeKey, /*permitsPending=*/true)) return;
    // Windows that cannot be moved back are counted and logged without a throw, because the mode
    // must still return to unmanaged.
    const auto failures = collaborators_.transactionExecutor.restoreFrames(outcome.frames, WindowFrameEffectContext::rollback("desktop-resume"), {});
    if (!failures.empty()) {
        collaborators_.log.desktop().error("[desktop] Resume frame rollback failed for " + std::to_string(failures.size()) + " window(s).");
    }
    try {
        collaborators_.managementStore->setMode(DesktopManagementMode::unmanaged, *outcome.key);
    } catch (const std::exception&) {
        // The Desktop would otherwise stay managed after a failed rebuild; with this pause set, a
        // reconcile returns before trying again.
        collaborators_.managementState->setSafetyPause(safety_pause_source::kDesktopManagementRollback, kResumeRollbackFailedReason);
    }
}

// The key is resolved twice: first to choose between the full switch and the mark alone, then
// again inside the operation, because the Spaces may have changed before it began.
DesktopManagementSnapshot LayoutManagerDesktopManagement::setCommandPaletteDesktopManagementMode(DesktopManagementMode mode, const std::string& expectedNativeSpaceID) {
    // The one current Desktop-kind Space with that key (on that display, when given).
    const auto matchingSpace = [&](const std::optional<std::string>& displayIdentifier) -> NativeSpaceInfo {
        std::optional<NativeSpaceInfo> found;
        int matches = 0;
        for (const NativeSpaceInfo& space : model_.spaceSnapshot().currentSpaces) {
            if (!space.kind.isDesktop() || space.displayIdentifier.empty() || space.uuid.empty()) continue;
            // The display part of the key is always "any", so the UUID decides: a Space with UUID
            // U matches only "display:any|space-uuid:U".
            if ("display:any|space-uuid:" + space.uuid != expectedNativeSpaceID) continue;
            if (displayIdentifier && lowercased(space.displayIdentifier) != lowercased(*displayIdentifier)) continue;
            found = space;
            matches += 1;
        }
        // No match means the Desktop is no longer shown. Several matches, such as one UUID on two
        // displays, would make the choice a guess. Both are refused.
        if (matches != 1) throw DesktopManagementError::activeDesktopChanged();
        return *found;
    };
    const NativeSpaceInfo target = matchingSpace(std::nullopt);
    const auto selected = model_.selectedSpace();
    if (selected && selected->desktopManagementKey() == target.desktopManagementKey()) {
        // Passing the expected key on lets the full switch notice a change of Desktop that happens
        // after this comparison.
        return setActiveDesktopManagementMode(mode, expectedNativeSpaceID, std::nullopt);
    }
    bool modeChanged = false;
    DesktopManagementSnapshot result;
    collaborators_.operationControllers.explicitController->perform([&](const ExplicitWorkspaceOperationCapability&) {
        // The display found by the first look narrows this one. The Desktop must still be shown
        // there, or the operation throws with the mode unchanged.
        const NativeSpaceInfo space = matchingSpace(target.displayIdentifier);
        const std::string key = *space.desktopManagementKey();
        result = DesktopManagementSnapshot{.desktopIndex = space.desktopIndex, .displayIdentifier = space.displayIdentifier, .nativeSpaceID = key};
        const DesktopManagementMode current = collaborators_.managementStore->mode(key);
        if (current == mode) {
            result.mode = current;
            return;
        }
        collaborators_.managementStore->setMode(mode, key);
        modeChanged = true;
        if (mode == DesktopManagementMode::managed) {
            // No frames and no bootstrap: the resume runs when this Desktop
            // becomes the active one.
            collaborators_.managementStore->markPendingReconciliation(key);
            collaborators_.runtime->queue()->sync([&] {
                const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
                // A Desktop without a profile has no membership to clear, so a failed lookup is
                // simply passed over.
                if (const auto found = profiles.find(space.key()); found != profiles.end()) found->second->clearRuntimeWindowMembership();
            });
        }
        clearDirectionalIntentForModeChange();
        model_.invalidateUndoOperation();
        if (mode == DesktopManagementMode::unmanaged) turnOffDesktopManagement(space, key, /*finishesFocusTransition=*/true);
        result.mode = mode;
    });
    if (modeChanged) desktopManagementRuntimeSyncHandler_.invoke();
    return result;
}

// Returns false wherever the resume stays unfinished without an error: shutdown, any pause, no
// key, no lease or a profile left uninitialized. When the bootstrap throws, layout and frames are
// rolled back but the mode is not set to unmanaged, so the Desktop stays pending for another
// attempt.
bool LayoutManagerDesktopManagement::reconcilePendingActiveDesktopResumeIfNeeded() {
    if (collaborators_.runtime->isShuttingDown() || collaborators_.managementState->isUserPaused() || collaborators_.managementState->hasSafetyPause()) {
        return false;
    }
    const auto space = model_.selectedSpace();
    const auto key = space ? space->desktopManagementKey() : std::nullopt;
    if (!key) return false;
    const auto lease = collaborators_.managementStore->acquireResumeLease(*key);
    if (!lease) return false;
    const CapturedWindowFrames frames = captureVisibleWindowFrames();
    // The Desktop may have no profile before its first bootstrap, which gives null and hence no
    // memento. Both uses run on the model queue.
    const auto existingProfile = [&]() -> std::shared_ptr<DesktopProfile> {
        const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
        const auto found = profiles.find(space->key());
        return found == profiles.end() ? nullptr : found->second;
    };
    const auto memento = collaborators_.runtime->queue()->syncResult([&] { return resumeMemento(existingProfile()); });
    // Its id also becomes the transition ID of the focus presentation below, which ties that
    // presentation to this bootstrap.
    const WorkspaceEvent event = model_.nextStartupEvent();
    try {
        model_.startupWindowBootstrap().bootstrapCurrentWindows(event, std::nullopt, lease);
        // Looked up afresh, since the bootstrap may have created the profile that was absent when
        // the memento was taken.
        const auto profile = collaborators_.runtime->queue()->syncResult([&]() -> std::shared_ptr<DesktopProfile> {
            auto existing = existingProfile();
            return existing && existing->isInitialized() ? existing : nullptr;
        });
        if (!profile) return false;
        collaborators_.managementStore->clearPendingReconciliation(*key);
        collaborators_.runtime->queue()->sync([&] {
            const auto publisher = model_.spaceChangeServices().observedFocusPresentation;
            const auto& focused = profile->focusedWindowTrackingID();
            // The resume is already complete here; without a publisher or a focused window only
            // the presentation is left out.
            if (!publisher || !focused) return;
            if (const auto window = profile->runtimeWindowRegistry()->runtimeWindow(*focused)) {
                publisher->publishObservedFocusPresentationIfConfirmed(window, *profile, FocusTransitionID{event.id}, FocusPresentationKind::workAreaFocus);
            }
        });
    } catch (...) {
        // The layout goes back in any case, the frames only under a current lease. If the lease
        // was taken for A and B is now active, no window is moved.
        if (memento) collaborators_.runtime->queue()->sync([&] { memento->profile->restoreLayoutState(memento->layoutState); });
        const auto spaceNow = model_.selectedSpace();
        if (collaborators_.managementStore->isCurrent(*lease, spaceNow ? spaceNow->desktopManagementKey() : std::nullopt, true)) {
            collaborators_.transactionExecutor.restoreFrames(frames, WindowFrameEffectContext::rollback("deferred-desktop-resume"), {});
        }
        throw;
    }
    traceDesktopManagement("desktop-management.enabled", key);
    desktopManagementRuntimeSyncHandler_.invoke();
    return true;
}

}  // namespace corvane
