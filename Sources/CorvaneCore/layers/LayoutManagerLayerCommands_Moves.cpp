// Moving one window to another layer of its Desktop: one explicit operation
// that commits the window's new placement, writes its frame (or minimises it
// when its new layer is behind), remembers a window sent behind so that
// focusing it later never switches layers by itself, and moves focus when
// the active layer gained or lost the window. A rule that follows its window
// moves it shown and then activates its layer.

#include <algorithm>

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/layers/LayerChangeMemento.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/DesktopVisitOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The WorkArea the window is moved into: the one asked for when the layer
// has it, else the layer's selected one when it exists, else its primary.
std::int64_t layerMoveDestinationWorkArea(const DesktopLayer& target, std::optional<std::int64_t> requested) {
    const auto exists = [&](std::int64_t id) { return target.workAreas().contains(id); };
    // With WorkAreas 1, 2 and 3, primary 1 and selected 2, a request for 3 gives 3, and a request
    // for 9 gives 2. If the selected one were 7, which does not exist, the result would be 1. The
    // final check can fail only when the primary itself is missing.
    std::int64_t chosen = target.primaryWorkAreaID();
    if (requested && exists(*requested)) {
        chosen = *requested;
    } else if (exists(target.selectedWorkAreaID())) {
        chosen = target.selectedWorkAreaID();
    }
    if (!exists(chosen)) throw WindowError::unknownWorkArea(chosen);
    return chosen;
}

// The WorkArea the layer's registry assigns the window to; none when the
// window is pending or unassigned there.
std::optional<std::int64_t> layerMoveAssignedWorkArea(const DesktopLayer& layer, const Uuid& trackingID) {
    const auto& placements = layer.runtimeWindowRegistry()->placementsByID();
    const auto placement = placements.find(trackingID);
    // An absent entry and an unassigned one give the same empty result, which explicitMoveWindow
    // turns into an error. The assigned test must come before asAssigned is dereferenced.
    if (placement == placements.end() || !placement->second.isAssigned()) return std::nullopt;
    return placement->second.asAssigned()->workAreaID;
}

// The focused window as the system reports it and a window of the model are
// the same window: equal native identities, or, without one, the same
// process (launch dates both absent count as equal) and element.
bool layerMoveSameWindow(const ManagedWindow& focused, const ManagedWindow& candidate) {
    // Once the focused window has a native identity, that alone decides: a candidate without one
    // is no match, even if process and element agree.
    if (const auto identity = focused.nativeWindowIdentity()) {
        const auto other = candidate.nativeWindowIdentity();
        return other && *other == *identity;
    }
    return candidate.pid() == focused.pid() && candidate.processLaunchDate() == focused.processLaunchDate() && candidate.element() == focused.element();
}

}  // namespace

// Moves a given window without activating the layer it goes to, so no curtain is requested. The
// caller decides through clearsUndo whether the stored undo operation is dropped.
std::string LayoutManagerLayerCommands::moveWindow(const Uuid& trackingID, const Uuid& layerID, std::optional<std::int64_t> workAreaID,
                                                   const std::optional<std::string>& nativeSpaceID, bool clearsUndo) {
    LayoutModelAccess& layout = manager();
    std::string message = layout.collaborators().operationControllers.explicitController->performReturning<std::string>(
        [&](const ExplicitWorkspaceOperationCapability& capability) {
            std::string moved;
            inLayerTransition(false, nativeSpaceID, "layer-window-move", LayerTransitionKind::windowMove, [&](FocusTransitionID transition) {
                moved = explicitMoveWindow(trackingID, layerID, workAreaID, nativeSpaceID, clearsUndo, false, capability, transition);
            });
            return moved;
        });
    postLayersDidChange();
    return message;
}

// Opens the explicit operation and posts the change afterwards. The overload below takes a
// capability, so it can run inside an operation that is already open; it posts nothing itself,
// which is left to its caller.
std::string LayoutManagerLayerCommands::moveFocusedWindowToNextLayer(const std::optional<std::string>& nativeSpaceID) {
    LayoutModelAccess& layout = manager();
    std::string message = layout.collaborators().operationControllers.explicitController->performReturning<std::string>(
        [&](const ExplicitWorkspaceOperationCapability& capability) { return moveFocusedWindowToNextLayer(nativeSpaceID, capability); });
    postLayersDidChange();
    return message;
}

std::string LayoutManagerLayerCommands::moveFocusedWindowToNextLayer(const std::optional<std::string>& nativeSpaceID,
                                                                     const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    // The neighbour is looked up on the runtime queue before a transition starts, so a Desktop
    // without another layer gets a plain message and no transition.
    const auto layerID = layout.collaborators().runtime->queue()->syncResult([&] { return adjacentLayerID(+1, nativeSpaceID); });
    if (!layerID) return "This Desktop has only one layer.";
    std::string message;
    inLayerTransition(false, nativeSpaceID, "layer-window-move", LayerTransitionKind::windowMove, [&](FocusTransitionID transition) {
        // Without a tracking ID the move takes the focused window, and without a WorkArea it lands
        // in the target's selected or primary one.
        message = explicitMoveWindow(std::nullopt, *layerID, std::nullopt, nativeSpaceID, true, false, capability, transition);
    });
    return message;
}

// Runs the move and the activation as two transitions within one explicit operation. The message
// of the move is dropped; the caller gets that of the activation.
std::string LayoutManagerLayerCommands::moveWindowActivatingLayer(const Uuid& trackingID, const Uuid& layerID, std::int64_t workAreaID,
                                                                  const std::string& nativeSpaceID) {
    LayoutModelAccess& layout = manager();
    std::string message = layout.collaborators().operationControllers.explicitController->performReturning<std::string>(
        [&](const ExplicitWorkspaceOperationCapability& capability) {
            const bool curtain = layout.layers().presentLayerCurtainIfNeeded(layerID, std::nullopt, std::nullopt, trackingID, nativeSpaceID);
            // Held until the lambda ends, so one curtain spans both transitions. That is why each
            // of them is told there is no curtain of its own.
            const DismissingCurtain dismissing{layout, curtain};
            // The window stays shown: the activation that follows shows its layer.
            inLayerTransition(false, nativeSpaceID, "layer-window-move", LayerTransitionKind::windowMove, [&](FocusTransitionID transition) {
                explicitMoveWindow(trackingID, layerID, workAreaID, nativeSpaceID, false, true, capability, transition);
            });
            std::string activated;
            try {
                inLayerTransition(false, nativeSpaceID, "layer-activation", LayerTransitionKind::activation, [&](FocusTransitionID transition) {
                    // The moved window is passed on as the one to activate, since the move skipped
                    // its own focus step.
                    activated = explicitActivateLayer(layerID, nativeSpaceID, trackingID, true, capability, transition);
                });
            } catch (...) {
                // The move stays; a later pass hides whatever the failed switch left shown.
                layout.layers().scheduleLayerHidingReconciliation(0.5);
                throw;
            }
            return activated;
        });
    postLayersDidChange();
    return message;
}

// Validates first, then commits the placement, writes the frame and moves focus. Errors before the
// commit leave the model untouched, and a failed frame write rolls it back. Focus comes last and
// cannot undo the move.
std::string LayoutManagerLayerCommands::explicitMoveWindow(const std::optional<Uuid>& trackingID, const Uuid& layerID,
                                                           std::optional<std::int64_t> workAreaID, const std::optional<std::string>& nativeSpaceID,
                                                           bool clearsUndo, bool keepsWindowShown, const ExplicitWorkspaceOperationCapability& capability,
                                                           FocusTransitionID transition) {
    LayoutModelAccess& layout = manager();
    const std::shared_ptr<DesktopProfile> profile = services_.explicitModel->explicitCommandTargetProfile(nativeSpaceID, capability).profile;

    const auto target = profile->layerWithID(layerID);
    if (!target) throw DesktopLayerError::unknownLayer();
    const Uuid movedID = trackingID ? *trackingID : focusedActiveLayerTrackingID(*profile);

    const auto source = profile->layerContaining(movedID);
    // A missing layer makes the window and the source WorkArea empty too, so the single test below
    // covers a window in no layer, one without a runtime window, and one that is pending or
    // unassigned.
    const auto window = source ? source->runtimeWindowRegistry()->runtimeWindow(movedID) : nullptr;
    const std::optional<std::int64_t> sourceWorkArea = source ? layerMoveAssignedWorkArea(*source, movedID) : std::nullopt;
    if (!window || !sourceWorkArea) throw WindowError::ambiguousFocusedWindow("window is no longer in a WorkArea");
    const AccessibilityWindowController& accessibility = layout.collaborators().accessibility;
    // Returns before the commit, so the window stays in its present WorkArea even when another was
    // requested, and the undo operation is kept.
    if (source == target) return accessibility.shownDisplayName(*window) + " is already in layer “" + target->name() + "”.";

    const std::int64_t destination = layerMoveDestinationWorkArea(*target, workAreaID);
    const auto active = profile->activeLayer();
    // Source and target differ by now, so at most one of these is true. Both are false when a
    // window goes from one back layer to another.
    const bool intoActive = target == active;
    const bool outOfActive = source == active;

    const LayerChangeMemento memento = layout.layers().commitLayerChange(profile, capability, [&] {
        // If the moved window holds the Desktop's focus, both the profile's record and the active
        // layer's focused WorkArea are cleared, or they would still point to a window that has
        // been placed elsewhere.
        if (profile->focusedWindowTrackingID() == movedID) {
            profile->setFocusedWindowTrackingID(std::nullopt);
            active->setFocusedWorkAreaID(std::nullopt);
        }
        profile->setPlacement(WindowPlacement::assigned(profile->nativeSpaceID(), destination), window, target);
        // The target layer records the window as focused in its new WorkArea, even when that layer
        // is behind.
        target->runtimeWindowRegistry()->setFocusedTrackingID(movedID, destination);
        target->setRestorationState(WorkAreaRestorationState::none, destination);
        // A back layer keeps the WorkArea it had selected; just the active layer switches to the
        // destination.
        if (intoActive) target->setSelectedWorkAreaID(destination);
    });
    if (clearsUndo) layout.collaborators().operationControllers.explicitController->replaceUndoOperation(std::nullopt);

    // Read while the window still shows: one a back layer hides may no
    // longer answer.
    const std::string movedName = accessibility.shownDisplayName(*window);
    const auto area = target->workAreas().at(destination);
    using Target = LayoutManagerLayers::LayerFrameTarget;
    // With layer A active, a window moved from B to A gets its WorkArea frame, and one moved from
    // A to B is hidden. If keepsWindowShown is set, the second case gets the WorkArea frame as
    // well.
    const Target frameTarget{intoActive || keepsWindowShown ? Target::Kind::workArea : Target::Kind::hidden, area};
    // The window rules, focus and published structure are touched after this write, so on failure
    // it is enough to restore the model and reconcile the hiding.
    try {
        layout.layers().writeLayerFrames({{window, frameTarget}}, *profile, false, capability);
    } catch (...) {
        layout.layers().rollbackLayerChange(profile, capability, memento);
        layout.layers().reconcileLayerHiding();
        throw;
    }

    // Noted only once the frame write has succeeded. The note is keyed by native identity, so a
    // window without one is not remembered.
    if (!intoActive && !keepsWindowShown) {
        if (const auto identity = window->nativeWindowIdentity()) layout.windowRules().noteWindowMovedIntoBackLayer(*identity);
    }

    std::string focusSuffix;
    // A window arriving in the active layer brings focus to its destination; one leaving it sends
    // focus back to the WorkArea it left. A move between back layers changes no focus, and with
    // keepsWindowShown the activation that follows handles it.
    if (!keepsWindowShown && (intoActive || outOfActive)) {
        const auto focused = intoActive ? bestEffortLayerFocus(destination, profile, WindowFocusRestoration::onApplicationActivation, transition, capability)
                                        : bestEffortLayerFocus(*sourceWorkArea, profile, WindowFocusRestoration::layerActivation, transition, capability);
        if (focused) focusSuffix = " " + *focused;
    }

    // The callback is optional, so it is tested before the call.
    if (services_.publishStructure) services_.publishStructure(*profile, transition);
    layout.desktopVisits().scheduleLayoutStabilization(*profile);
    layout.collaborators().log.trace("layer.window-moved", {},
                                    {{"fromLayerID", source->id().uuidString()},
                                     {"profileID", profile->nativeSpaceID()},
                                     {"toLayerID", target->id().uuidString()},
                                     {"trackingID", movedID.uuidString()},
                                     {"workArea", std::to_string(destination)}});
    return "Moved " + movedName + " to layer “" + target->name() + "”, WorkArea " + std::to_string(destination) + "." + focusSuffix;
}

// Searches just the WorkAreas of the active layer, so a focused window that belongs to a back
// layer or to no WorkArea is reported by name as an error. No focused window at all is a separate
// error.
Uuid LayoutManagerLayerCommands::focusedActiveLayerTrackingID(const DesktopProfile& profile) const {
    LayoutModelAccess& layout = manager();
    const std::shared_ptr<ManagedWindow> focused = layout.collaborators().accessibility.focusedWindow();
    if (!focused) throw WindowError::noFocusedWindow();
    for (const auto& [id, area] : profile.activeLayer()->workAreas()) {
        for (const auto& candidate : area->windows()) {
            // Returns the tracking ID of the model's own window, not of the one the system
            // reported, because the registries are looked up by the model's IDs.
            if (layerMoveSameWindow(*focused, *candidate)) return candidate->trackingID();
        }
    }
    throw WindowError::ambiguousFocusedWindow(layout.collaborators().accessibility.shownDisplayName(*focused));
}

}  // namespace corvane
