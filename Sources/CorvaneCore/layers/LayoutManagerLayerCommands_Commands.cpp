// The commands that change a Desktop's layer set: create, rename, reorder
// and delete, and the name check of name prompts. Each is one explicit
// operation whose model work commits through the layer-change transaction
// and is saved; a save that fails commits the layers from before again.

#include <algorithm>
#include <set>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/layers/LayerChangeMemento.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/DesktopVisitOperations.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// The post comes after perform has returned, so it happens outside the explicit operation. An
// exception that leaves perform skips it, but a body that returns early without changing anything,
// such as a rename to the same name, still leads to a post.
void LayoutManagerLayerCommands::performLayerCommand(const std::function<void(const ExplicitWorkspaceOperationCapability&)>& body) {
    manager().collaborators().operationControllers.explicitController->perform(body);
    postLayersDidChange();
}

// The body handed to perform returns nothing, so the new ID travels out through a captured local.
// If the body throws, the exception replaces the return.
Uuid LayoutManagerLayerCommands::createLayer(const std::string& name, const std::optional<std::string>& nativeSpaceID) {
    Uuid created;
    performLayerCommand([&](const ExplicitWorkspaceOperationCapability& capability) {
        // The new layer has no ID yet, so the curtain gets its name instead. The result goes on to
        // inLayerTransition, which has to know whether a curtain is up.
        const bool curtain = manager().layers().presentLayerCurtainIfNeeded(std::nullopt, name, std::nullopt, std::nullopt, nativeSpaceID);
        inLayerTransition(curtain, nativeSpaceID, "layer-creation", LayerTransitionKind::layerSet,
                          [&](FocusTransitionID transition) { created = explicitCreateLayer(name, nativeSpaceID, capability, transition); });
    });
    return created;
}

void LayoutManagerLayerCommands::renameLayer(const Uuid& layerID, const std::string& name, const std::optional<std::string>& nativeSpaceID) {
    performLayerCommand([&](const ExplicitWorkspaceOperationCapability& capability) {
        LayoutModelAccess& layout = manager();
        // Needed when the command names no Desktop; a caller that passes an ID skips it. It runs
        // before the hop onto the runtime queue, not inside it.
        if (!nativeSpaceID) layout.ensureManagementActive();
        // A rename leaves the active layer as it is, so it needs neither a curtain nor a focus
        // transition, just the runtime queue for the model work.
        layout.collaborators().runtime->queue()->sync([&] { explicitRenameLayer(layerID, name, nativeSpaceID, capability); });
    });
}

void LayoutManagerLayerCommands::reorderLayers(const std::vector<Uuid>& layerIDs, const std::optional<std::string>& nativeSpaceID) {
    performLayerCommand([&](const ExplicitWorkspaceOperationCapability& capability) {
        LayoutModelAccess& layout = manager();
        if (!nativeSpaceID) layout.ensureManagementActive();
        layout.collaborators().runtime->queue()->sync([&] { explicitReorderLayers(layerIDs, nativeSpaceID, capability); });
    });
}

// Resolves Main for the curtain first, then deletes inside a transition. The lookup below serves
// the curtain alone: explicitDeleteLayer resolves its own target profile and makes the checks that
// can refuse the deletion.
std::string LayoutManagerLayerCommands::deleteLayer(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID) {
    std::string message;
    performLayerCommand([&](const ExplicitWorkspaceOperationCapability& capability) {
        LayoutModelAccess& layout = manager();
        // The curtain shows Main, and only when the deleted layer is the active one.
        const auto mainLayerID = layout.collaborators().runtime->queue()->syncResult([&]() -> std::optional<Uuid> {
            DesktopProfileStore& profiles = *layout.collaborators().runtime->components().profileStore;
            std::shared_ptr<DesktopProfile> profile;
            // An ID that the store has no profile for is not an error here: profile stays null and
            // the selected Desktop is tried next.
            if (nativeSpaceID) {
                if (const auto found = profiles.profilesBySpaceID().find(*nativeSpaceID); found != profiles.profilesBySpaceID().end()) profile = found->second;
            }
            if (!profile) {
                const auto selected = layout.selectedSpace();
                if (!selected) return std::nullopt;
                profile = profiles.profile(*selected);
            }
            // Main is the first layer, so an empty list has nothing to show, and calling front()
            // on it would be undefined. An empty result means the curtain is asked for without a
            // layer to display.
            if (profile->layers().empty()) return std::nullopt;
            return profile->layers().front()->id();
        });
        // Main is passed as the layer to show and layerID as the one being deleted, so the callee
        // can tell whether the deletion concerns the active layer.
        const bool curtain = layout.layers().presentLayerCurtainIfNeeded(mainLayerID, std::nullopt, layerID, std::nullopt, nativeSpaceID);
        inLayerTransition(curtain, nativeSpaceID, "layer-deletion", LayerTransitionKind::layerSet,
                          [&](FocusTransitionID transition) { message = explicitDeleteLayer(layerID, nativeSpaceID, capability, transition); });
    });
    return message;
}

// Lets a prompt check a name without starting an explicit operation or changing the model. The
// answer reserves nothing, so explicitCreateLayer runs the same check again when the layer is
// really made.
std::string LayoutManagerLayerCommands::validatedNewLayerName(const std::string& name, const std::string& nativeSpaceID) const {
    LayoutModelAccess& layout = manager();
    return layout.collaborators().runtime->queue()->syncResult([&] {
        const auto& profiles = layout.collaborators().runtime->components().profileStore->profilesBySpaceID();
        const auto found = profiles.find(nativeSpaceID);
        // A prompt belongs to one particular Desktop, so a missing profile ends it with an error
        // rather than falling back to the selected Desktop as deleteLayer does.
        if (found == profiles.end()) throw CommandPaletteSessionError::desktopChanged();
        return found->second->validatedLayerName(name, std::nullopt);
    });
}

// Works in a fixed order: check the name, commit the model, save, and only then touch windows and
// focus. A failed save therefore has just the model to put back. The frame and focus steps after
// it are best effort and do not undo the new layer.
Uuid LayoutManagerLayerCommands::explicitCreateLayer(const std::string& name, const std::optional<std::string>& nativeSpaceID,
                                                     const ExplicitWorkspaceOperationCapability& capability, FocusTransitionID transition) {
    LayoutModelAccess& layout = manager();
    const std::shared_ptr<DesktopProfile> profile = services_.explicitModel->explicitCommandTargetProfile(nativeSpaceID, capability).profile;
    const std::string checked = profile->validatedLayerName(name, std::nullopt);
    // Taken before the commit, because installing the new list makes the created layer active. The
    // old one is still needed as the base for makeLayer and later to put its windows away.
    const auto previous = profile->activeLayer();
    const auto created = profile->makeLayer(checked, *previous);
    // Appending keeps Main at the front. The list and the new active ID are installed together,
    // and the Desktop's focus tracking is cleared in the same change so that it does not carry
    // over from the layer being left.
    const LayerChangeMemento memento = layout.layers().commitLayerChange(profile, capability, [&] {
        auto layers = profile->layers();
        layers.push_back(created);
        profile->installLayers(std::move(layers), created->id());
        profile->setFocusedWindowTrackingID(std::nullopt);
    });
    saveLayersOrRollBack(profile, capability, memento);
    layout.collaborators().operationControllers.explicitController->replaceUndoOperation(std::nullopt);
    layout.collaborators().runtime->noteLayerLeft(profile->nativeSpaceID(), previous->id(), previous->nativeWindowIdentities());
    // Only the layer being left is passed, with null for the arriving one, whose frames are not
    // part of this switch.
    layout.layers().bestEffortLayerSwitchFrames(LayoutManagerLayers::layerSwitchTargets(nullptr, previous.get()), *profile, capability);
    bestEffortLayerFocus(created->selectedWorkAreaID(), profile, WindowFocusRestoration::layerActivation, transition, capability);
    didChangeActiveLayer(profile, capability, transition);
    layout.collaborators().log.trace("layer.created", {},
                                    {{"layerID", created->id().uuidString()},
                                     {"layerCount", std::to_string(profile->layers().size())},
                                     {"profileID", profile->nativeSpaceID()}});
    return created->id();
}

void LayoutManagerLayerCommands::explicitRenameLayer(const Uuid& layerID, const std::string& name, const std::optional<std::string>& nativeSpaceID,
                                                     const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    const std::shared_ptr<DesktopProfile> profile = services_.explicitModel->explicitCommandTargetProfile(nativeSpaceID, capability).profile;
    const auto layer = profile->layerWithID(layerID);
    if (!layer) throw DesktopLayerError::unknownLayer();
    // The check receives the layer's own ID, where creation passes none, so it knows which layer
    // the name is for. The comparison below uses the checked name, not the raw input, and an
    // unchanged name returns before any commit, save or trace.
    const std::string checked = profile->validatedLayerName(name, layerID);
    if (checked == layer->name()) return;
    const LayerChangeMemento memento = layout.layers().commitLayerChange(profile, capability, [&] { layer->setName(checked); });
    saveLayersOrRollBack(profile, capability, memento);
    layout.collaborators().log.trace("layer.renamed", {}, {{"layerID", layerID.uuidString()}, {"profileID", profile->nativeSpaceID()}});
}

void LayoutManagerLayerCommands::explicitReorderLayers(const std::vector<Uuid>& layerIDs, const std::optional<std::string>& nativeSpaceID,
                                                       const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    const std::shared_ptr<DesktopProfile> profile = services_.explicitModel->explicitCommandTargetProfile(nativeSpaceID, capability).profile;
    const auto current = profile->layers();
    // Size and set are compared together because a set alone hides duplicates. With layers M, A,
    // B, the order M, B, A passes; M, A, A has three entries but a set of two, so it fails; M, A,
    // B, B fails on size; A, M, B fails because M is not first. The size test comes first, so
    // front() is not called on an empty current list.
    std::set<Uuid> currentIDs;
    for (const auto& layer : current) currentIDs.insert(layer->id());
    // A permutation of the Desktop's layers that keeps Main first.
    const bool valid = layerIDs.size() == current.size() && std::set<Uuid>(layerIDs.begin(), layerIDs.end()) == currentIDs &&
                       (layerIDs.empty() || layerIDs.front() == current.front()->id());
    if (!valid) throw DesktopLayerError::invalidLayerOrder();
    // The order already in place is accepted but causes no commit, save or trace.
    if (std::ranges::equal(layerIDs, current, [](const Uuid& id, const auto& layer) { return id == layer->id(); })) return;

    std::vector<std::shared_ptr<DesktopLayer>> reordered;
    // The validity check above guarantees that each ID is found. The same layer objects are put in
    // a new sequence, so their windows and state stay with them, and since the active ID is kept
    // no frames need writing.
    for (const auto& id : layerIDs) reordered.push_back(profile->layerWithID(id));
    const LayerChangeMemento memento =
        layout.layers().commitLayerChange(profile, capability, [&] { profile->installLayers(reordered, profile->activeLayerID()); });
    saveLayersOrRollBack(profile, capability, memento);
    layout.collaborators().log.trace("layer.reordered", {}, {{"layerCount", std::to_string(current.size())}, {"profileID", profile->nativeSpaceID()}});
}

// Unlike creation, this writes window frames before it saves, so a failed save has to undo both
// the model and the frames. Main can't be deleted because it receives the windows of the deleted
// layer.
std::string LayoutManagerLayerCommands::explicitDeleteLayer(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID,
                                                            const ExplicitWorkspaceOperationCapability& capability, FocusTransitionID transition) {
    LayoutModelAccess& layout = manager();
    const std::shared_ptr<DesktopProfile> profile = services_.explicitModel->explicitCommandTargetProfile(nativeSpaceID, capability).profile;
    const auto deleted = profile->layerWithID(layerID);
    if (!deleted) throw DesktopLayerError::unknownLayer();
    if (deleted->isMain()) throw DesktopLayerError::cannotDeleteMain();
    const auto main = profile->layers().front();
    // The active flag, the focused window and the window list are read before the commit, which
    // merges the windows into Main and may change the active layer and the focus.
    const bool wasActive = deleted->id() == profile->activeLayerID();
    const std::optional<Uuid> focusedBefore = wasActive ? profile->focusedWindowTrackingID() : std::nullopt;
    const auto deletedWindows = deleted->allWindows();

    // Maps the tracking ID of each merged window to its WorkArea in Main. Both variables live
    // outside the commit because the frame, focus and message steps below use them.
    std::map<Uuid, std::int64_t> merged;
    std::optional<std::int64_t> selectedArea;
    const LayerChangeMemento memento = layout.layers().commitLayerChange(profile, capability, [&] {
        merged = profile->mergeWindows(*deleted, *main);
        auto ledger = profile->rememberedLayers();
        ledger.forgetLayer(layerID);
        profile->setRememberedLayers(std::move(ledger));
        std::vector<std::shared_ptr<DesktopLayer>> remaining;
        std::ranges::copy_if(profile->layers(), std::back_inserter(remaining), [&](const auto& layer) { return layer->id() != layerID; });
        // Another active layer stays active; if the deleted one was active, Main takes over, since
        // the active ID must name a layer still in the list.
        profile->installLayers(std::move(remaining), wasActive ? main->id() : profile->activeLayerID());
        // Deleting a back layer leaves focus and selection alone. selectedArea stays empty, which
        // later skips the focus step.
        if (!wasActive) return;
        std::optional<Uuid> focusTarget;
        // Focus follows the window only if the merge placed it. If the focused window went to
        // WorkArea 2 of Main, merged.at returns 2 and Main's registry records the window as
        // focused there. Otherwise the WorkArea is chosen without a window.
        if (focusedBefore && merged.contains(*focusedBefore)) focusTarget = focusedBefore;
        selectedArea = layerActivationWorkArea(*main, *profile, focusTarget);
        if (focusTarget) main->runtimeWindowRegistry()->setFocusedTrackingID(*focusTarget, merged.at(*focusTarget));
        // Nothing is marked as focused until the focus step after the save; the selected WorkArea
        // carries the choice until then.
        profile->setFocusedWindowTrackingID(std::nullopt);
        main->setFocusedWorkAreaID(std::nullopt);
        main->setSelectedWorkAreaID(*selectedArea);
    });
    layout.collaborators().operationControllers.explicitController->replaceUndoOperation(std::nullopt);

    std::size_t mergedCount = 0;
    LayoutManagerLayers::LayerSwitchTargets targets;
    for (const auto& window : deletedWindows) {
        const auto area = merged.find(window->trackingID());
        // A window the merge did not place is neither counted nor given a frame.
        if (area == merged.end()) continue;
        ++mergedCount;
        const auto mainArea = main->workAreas().find(area->second);
        // For a back layer, just the merged windows get a target, hidden at their new WorkArea.
        if (!wasActive && mainArea != main->workAreas().end()) targets.push_back({window, {LayoutManagerLayers::LayerFrameTarget::Kind::hidden, mainArea->second}});
    }
    // Main is about to be shown, so all of its switch targets are needed, not only those of the
    // merged windows.
    if (wasActive) targets = LayoutManagerLayers::layerSwitchTargets(main.get(), nullptr);

    LayoutManagerLayers::LayerFrameEffects effects;
    try {
        effects = layout.layers().writeLayerFrames(targets, *profile, false, capability);
    } catch (...) {
        // The write threw, so effects was never assigned and there are no recorded frames to
        // compensate. The model goes back first, then the hiding is reconciled against the
        // restored layers.
        layout.layers().rollbackLayerChange(profile, capability, memento);
        layout.layers().reconcileLayerHiding();
        throw;
    }
    try {
        // Saves directly because a failure here must also reverse the frames just written. The
        // model is restored before the frames, and reconciling comes last so that it works from
        // the earlier layers.
        layout.collaborators().runtime->components().profileStore->spaceLayoutStore().setLayers(profile->persistedLayers(), profile->nativeSpaceID());
    } catch (...) {
        layout.layers().rollbackLayerChange(profile, capability, memento);
        layout.layers().compensateLayerFrames(effects);
        layout.layers().reconcileLayerHiding();
        throw;
    }

    std::string focusSuffix;
    if (selectedArea) {
        if (const auto focusMessage = bestEffortLayerFocus(*selectedArea, profile, WindowFocusRestoration::layerActivation, transition, capability)) {
            focusSuffix = " " + *focusMessage;
        }
    }
    if (wasActive) {
        didChangeActiveLayer(profile, capability, transition);
    } else {
        layout.enrollment().invalidateAutomaticEnrollmentStateAfterLayoutChange(profile);
        layout.desktopVisits().scheduleLayoutStabilization(*profile);
        // If Main is the active layer, the merged windows now belong to the layer on screen
        // although they were written as hidden above, so the hiding is reconciled.
        if (profile->activeLayerID() == main->id()) layout.layers().reconcileLayerHiding();
    }
    layout.collaborators().log.trace("layer.deleted", {},
                                    {{"layerID", layerID.uuidString()},
                                     {"mergedWindows", std::to_string(mergedCount)},
                                     {"wasActive", wasActive ? "true" : "false"},
                                     {"profileID", profile->nativeSpaceID()}});
    // The deleted layer has left the profile, but the pointer held here keeps it alive for its
    // name. A count of 1 gives “1 window”; 0 and 2 give “0 windows” and “2 windows”.
    return "Deleted layer “" + deleted->name() + "”; merged " + std::to_string(mergedCount) + (mergedCount == 1 ? " window" : " windows") + " into “" +
           main->name() + "”." + focusSuffix;
}

}  // namespace corvane
