// WorkArea resizing on the model side: one keyboard step committed at once,
// and a resize session's start (what the Desktop looks like now), preview
// steps (nothing on screen moves) and its end, which commits the previewed
// WorkAreas as one undoable step or gives the undo slot back its content.

#include <algorithm>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/commands/LayoutManagerGeometryTransitions.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/layout/CommandPaletteModelEdits.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/DesktopVisitOperations.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutTransactionError.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementPausedError.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Published by the end of a resize session when the transaction reports an incomplete window
// application; other failures bring no notice.
constexpr const char* kResizeDoesNotFitNotice = "Resize cancelled because a window doesn't fit one of the resized WorkAreas.";

// Any adjustment other than expand reads as "Contracted". Expanding WorkArea 3 gives "Expanded
// WorkArea 3 ", then the direction word and a full stop.
std::string resizeStepMessage(WorkAreaResizeAdjustment adjustment, std::int64_t workAreaID, WorkAreaFocusDirection direction) {
    return std::string(adjustment == WorkAreaResizeAdjustment::expand ? "Expanded" : "Contracted") + " WorkArea " + std::to_string(workAreaID) + " " +
           workAreaFocusDirectionWord(direction) + ".";
}

// The one current Space that shows the stored Desktop, or none when none
// or several of them carry its key.
std::optional<NativeSpaceInfo> resizeShownSpace(const NativeSpaceSnapshot& snapshot, const DesktopProfile& profile) {
    // The key alone is not enough: a Space with the stored key but another uuid or display does
    // not count as the stored Desktop.
    const auto shown = std::find_if(snapshot.currentSpaces.begin(), snapshot.currentSpaces.end(), [&](const NativeSpaceInfo& space) {
        return space.key() == profile.nativeSpaceID() && space.uuid == profile.nativeSpaceUUID() && space.displayIdentifier == profile.displayIdentifier();
    });
    // Counted by key only, on purpose wider than the search above. If two current Spaces carry the
    // key and one of them also matches uuid and display, the search succeeds but the count is 2,
    // so the result is still none.
    const auto withKey = std::count_if(snapshot.currentSpaces.begin(), snapshot.currentSpaces.end(),
                                       [&](const NativeSpaceInfo& space) { return space.key() == profile.nativeSpaceID(); });
    if (shown == snapshot.currentSpaces.end() || withKey != 1) return std::nullopt;
    return *shown;
}

}  // namespace

// The management check and the clearing of the launch destination happen on the caller's side; the
// resize itself runs as one block on the model queue, so no other work on that queue comes between
// planning and commit.
std::string LayoutManagerExplicitModel::explicitResizeWorkArea(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment,
                                                               const Capability& capability) {
    LayoutModelAccess& layout = model();
    layout.ensureManagementActive();
    layout.collaborators().launchArbiter->clearDestination();
    return layout.collaborators().runtime->queue()->syncResult([&] { return resizeWorkAreaOnModelQueue(direction, adjustment, capability); });
}

std::string LayoutManagerExplicitModel::resizeWorkAreaOnModelQueue(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment,
                                                                   const Capability& capability) {
    LayoutModelAccess& layout = model();
    const auto profile = layout.initializedActiveProfile(capability, std::nullopt);
    const DesktopWorkAreaConfiguration configuration = profile->activeLayer()->desktopConfiguration();
    // The planner works on a copy of the configuration and resizes the selected WorkArea by the
    // fixed keyboard step. If it throws, neither the Desktop nor the undo slot has changed.
    const DesktopWorkAreaConfiguration resized =
        WorkAreaResizePlanner::resize(configuration, profile->activeLayer()->selectedWorkAreaID(), direction, adjustment, kKeyboardResizeStep);
    // Must precede the transaction, since the record has to describe the Desktop as it was before
    // the step.
    auto undo = layout.captureUndoSnapshot(kResizeWorkAreaUndoName, {profile}, {});
    // Complete application is required, so a window that does not take its new frame fails the
    // step. The exception then skips storing the undo record.
    const LayoutApplicationReport report = layout.geometryTransitions().setGeometryTransitionTransactionally(profile->planGeometryTransition(resized), profile, capability,
                                                                                      /*requiresCompleteApplication=*/true, std::nullopt);
    layout.desktopVisits().scheduleLayoutStabilization(*profile);
    storeUndo(std::move(undo));
    return resizeStepMessage(adjustment, profile->activeLayer()->selectedWorkAreaID(), direction) + LayoutModelAccess::layoutWarning(report).value_or("");
}

ExplicitWorkAreaResizeMemento LayoutManagerExplicitModel::explicitBeginWorkAreaResize(const std::string& nativeSpaceID, std::int64_t activeWorkAreaID,
                                                                                      const Capability&) {
    LayoutModelAccess& layout = model();
    layout.collaborators().launchArbiter->clearDestination();
    return layout.collaborators().runtime->queue()->syncResult([&] { return beginWorkAreaResizeOnModelQueue(nativeSpaceID, activeWorkAreaID); });
}

// The checks run from the Desktop to the WorkArea: the profile is loaded, exactly one current
// Space shows it, that Space may be managed, and the selected WorkArea is the one the caller
// named. Only then is the lease taken and the memento filled. The memento carries the session's
// whole state between calls, so later steps work from it and not from fields of this class.
ExplicitWorkAreaResizeMemento LayoutManagerExplicitModel::beginWorkAreaResizeOnModelQueue(const std::string& nativeSpaceID, std::int64_t activeWorkAreaID) {
    LayoutModelAccess& layout = model();
    const auto profile = layout.paletteEdits().loadedProfileOrDesktopChanged(nativeSpaceID);
    const auto space = resizeShownSpace(layout.spaceSnapshot(), *profile);
    if (!space) throw CommandPaletteSessionError::desktopChanged();
    layout.ensureManagementAvailable(*space);
    if (profile->activeLayer()->selectedWorkAreaID() != activeWorkAreaID) throw CommandPaletteSessionError::activeWorkAreaChanged();
    // Ties the session to this profile and to the current Space and geometry generations. Preview
    // steps compare against it, and the commit hands it to the transaction.
    auto lease = layout.captureExplicitUndoTransactionLease({{profile->nativeSpaceID(), profile}});
    if (!lease) throw DesktopProfileError::activeSpaceChangedDuringObservation();
    const auto geometry = layout.collaborators().runtime->components().displayGeometryProvider->geometry(profile->displayIdentifier());

    ExplicitWorkAreaResizeMemento memento;
    memento.nativeSpaceID = profile->nativeSpaceID();
    memento.activeWorkAreaID = activeWorkAreaID;
    // Without geometry for the display the session still starts, with a value-initialized Rect as
    // its visible frame.
    memento.appKitVisibleFrame = geometry ? geometry->appKitVisibleFrame : Rect{};
    memento.windowGap = windowGap();
    // Kept as the baseline: the end of the session compares the preview with this state to tell
    // whether anything changed.
    memento.originalLayoutState = profile->activeLayer()->captureLayoutState(profile->focusedWindowTrackingID());
    // Two records are kept for the two ways a session can end. This one, taken before any
    // resizing, goes into the slot on commit; the slot's present content, read next, goes back on
    // cancel or when nothing changed.
    memento.resizeUndo = layout.captureUndoSnapshot(kResizeWorkAreaUndoName, {profile}, {});
    memento.previousUndo = gate().currentUndoOperation();
    // The lease is moved out of the optional here, so it must not be read from the local variable
    // after this line.
    memento.targetLease = std::move(*lease);
    return memento;
}

WorkAreaResizePreview LayoutManagerExplicitModel::explicitEditWorkArea(const WorkAreaEditAction& action, const DesktopWorkAreaConfiguration& configuration,
                                                                       const ExplicitWorkAreaResizeMemento& memento, const Capability& capability) {
    return model().paletteEdits().explicitEditWorkArea(action, configuration, memento, capability);
}

// Computes one step without touching the profile. The starting point is the configuration passed
// in, and the new one is returned, so steps add up only if the caller passes the last preview's
// configuration into the next call.
WorkAreaResizePreview LayoutManagerExplicitModel::explicitUpdateWorkAreaResize(WorkAreaFocusDirection direction, double step,
                                                                               WorkAreaResizeAdjustment adjustment,
                                                                               const DesktopWorkAreaConfiguration& previewConfiguration,
                                                                               const ExplicitWorkAreaResizeMemento& memento, const Capability& capability) {
    LayoutModelAccess& layout = model();
    return layout.collaborators().runtime->queue()->syncResult([&] {
        requireCurrentCapability(capability);
        const auto profile = layout.paletteEdits().loadedProfileOrDesktopChanged(memento.nativeSpaceID);
        const ExplicitUndoTransactionLease& lease = memento.targetLease;
        const auto entry = lease.profiles.find(profile->nativeSpaceID());
        // Three ways the session can have gone stale: the profile is not in the lease, the Spaces
        // have changed since, or the system's display layout has. Each is a plain comparison, made
        // before a fresh Space snapshot is requested.
        if (entry == lease.profiles.end() || lease.spaceGeneration != layout.collaborators().desktopShortcutAuthority->generation() ||
            lease.geometryGeneration != layout.collaborators().geometryGate.systemLayoutGeneration()) {
            throw CommandPaletteSessionError::desktopChanged();
        }
        const NativeSpaceSnapshot snapshot = layout.spaceSnapshot();
        // The leased Space must be current exactly once. A count of 0 means it is no longer shown,
        // and 2 would leave open which one is meant; both end the step.
        if (std::count(snapshot.currentSpaces.begin(), snapshot.currentSpaces.end(), entry->second.space) != 1) throw CommandPaletteSessionError::desktopChanged();
        layout.ensureManagementAvailable(entry->second.space);
        // While a layout is being edited the selection may differ from the one at the start, so
        // this check applies to plain resizes only.
        if (!memento.editingLayout && profile->activeLayer()->selectedWorkAreaID() != memento.activeWorkAreaID) {
            throw CommandPaletteSessionError::activeWorkAreaChanged();
        }

        // An edit that selected another WorkArea resizes that one, and the
        // message names it.
        const std::int64_t target = memento.editWorkAreaID.value_or(memento.activeWorkAreaID);
        // The step size comes from the caller here, while the single keyboard command uses a
        // constant.
        const DesktopWorkAreaConfiguration resized = WorkAreaResizePlanner::resize(previewConfiguration, target, direction, adjustment, step);
        const WorkAreaMap workAreas = resized.workAreaMap();
        // Looked up in the resized configuration, because the frame shown must be that of the new
        // size. An id that is not in it ends the step with an error.
        const auto found = workAreas.find(target);
        if (found == workAreas.end()) throw WorkAreaResizeError::unknownWorkArea();
        WorkAreaResizePreview preview;
        preview.configuration = resized;
        // Uses the visible frame and window gap saved at the start, so all previews of a session
        // are measured against the same area even if the gap setting changes meanwhile.
        preview.activeWorkAreaFrame = LayoutApplier::appKitFrameForWorkArea(*found->second, memento.appKitVisibleFrame, memento.windowGap);
        preview.referenceFrame = memento.appKitVisibleFrame;
        // Asked of the resized configuration, so the answer describes what can be done next and
        // not what could be done before this step.
        preview.availableAdjustments = WorkAreaResizePlanner::availableAdjustments(resized, target);
        preview.message = resizeStepMessage(adjustment, target, direction);
        return preview;
    });
}

std::string LayoutManagerExplicitModel::explicitFinishWorkAreaResize(bool commit, const DesktopWorkAreaConfiguration& previewConfiguration,
                                                                     const ExplicitWorkAreaResizeMemento& memento, const Capability& capability) {
    return model().collaborators().runtime->queue()->syncResult(
        [&] { return finishWorkAreaResizeOnModelQueue(commit, previewConfiguration, memento, capability); });
}

// The session ends in one of three ways: a cancel and an unchanged preview both put back the
// earlier undo record, and a real change goes through the transaction and stores the record made
// at the start. The capability, profile and selection checks come first for all three, and when
// one throws the slot is not written.
std::string LayoutManagerExplicitModel::finishWorkAreaResizeOnModelQueue(bool commit, const DesktopWorkAreaConfiguration& previewConfiguration,
                                                                         const ExplicitWorkAreaResizeMemento& memento, const Capability& capability) {
    LayoutModelAccess& layout = model();
    requireCurrentCapability(capability);
    const auto profile = layout.paletteEdits().loadedProfileOrDesktopChanged(memento.nativeSpaceID);
    // Only a commit needs a current lease, since a cancel writes no layout. The lease check
    // answers just yes or no, so a pause is tested separately to report it as such and not as a
    // changed Desktop.
    if (commit && !layout.explicitUndoCaptureLeaseIsCurrent(memento.targetLease)) {
        if (layout.isManagementPaused()) throw ManagementPausedError::paused();
        throw CommandPaletteSessionError::desktopChanged();
    }
    if (!memento.editingLayout && profile->activeLayer()->selectedWorkAreaID() != memento.activeWorkAreaID) {
        throw CommandPaletteSessionError::activeWorkAreaChanged();
    }
    const DesktopWorkAreaConfiguration original = memento.originalLayoutState.desktopConfiguration();
    // Compared by value against the start of the session, so steps that cancel each other out
    // exactly count as unchanged, and no undo record is made for them.
    const bool unchanged = original.primaryWorkAreaID == previewConfiguration.primaryWorkAreaID && original.workAreas == previewConfiguration.workAreas &&
                           original.sourcePresetID == previewConfiguration.sourcePresetID;
    if (!commit) {
        // If the slot was empty when the session began, this empties it again.
        storeUndo(memento.previousUndo);
        return "Cancelled WorkArea resize.";
    }
    // Tested after the cancel, so a cancel reports itself as cancelled even when the preview
    // equals the original.
    if (unchanged) {
        storeUndo(memento.previousUndo);
        return "WorkArea resize unchanged.";
    }

    // Planned on a scratch copy, so the real Desktop changes only through
    // the transaction below.
    const auto scratch =
        DesktopProfile::make(profile->id(), profile->nativeSpaceID(), profile->nativeSpaceUUID(), profile->displayIdentifier(), profile->collaborators());
    // A preview state in the memento takes precedence; without one the live layer's present state
    // is the base. The scratch profile has the same ids and collaborators as the real one, so the
    // plan made on it fits the real Desktop.
    scratch->restoreLayoutState(memento.previewLayoutState.value_or(profile->activeLayer()->captureLayoutState(profile->focusedWindowTrackingID())));
    const DesktopProfile::LayoutState planned = scratch->planGeometryTransition(previewConfiguration);
    try {
        // The lease from the start of the session is passed on, which holds the commit to the same
        // Desktop and geometry the previews were computed for. As with the keyboard step, a window
        // that does not fit fails the whole commit.
        layout.geometryTransitions().setGeometryTransitionTransactionally(planned, profile, capability, /*requiresCompleteApplication=*/true, memento.targetLease);
    } catch (const LayoutTransactionError& error) {
        if (error.code() == LayoutTransactionError::Code::incompleteWindowApplication) {
            const auto& workAreas = profile->activeLayer()->workAreas();
            // The notice is placed on the WorkArea that was active at the start; if the Desktop
            // has no such WorkArea now, it is left out and only the error remains.
            if (const auto active = workAreas.find(memento.activeWorkAreaID); active != workAreas.end()) {
                layout.desktopVisits().publishWorkspaceNotice(kResizeDoesNotFitNotice, *active->second, *profile);
            }
        }
        // Rethrows the original error whether or not a notice was shown. The undo slot is not
        // written on this path.
        throw;
    }
    // Stored after success only. After five preview steps and a commit, one undo leads back to the
    // state before the first step, because the record was captured then.
    storeUndo(memento.resizeUndo);
    layout.desktopVisits().scheduleLayoutStabilization(*profile);
    return "Committed WorkArea resize.";
}

}  // namespace corvane
