// Layer activation: one explicit operation that puts up the curtain when it
// is wanted, begins a "layer-activation" focus transition, commits and saves
// the new active layer on the model queue, switches the windows and focuses
// the selected WorkArea. Everything before the save leaves the Desktop as it
// was; after the save the change stays, whatever frames and focus do.

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/DesktopVisitOperations.hpp"

#include <algorithm>

#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/commands/ActiveWorkAreaLaunchDestinationPublishing.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layers/LayerChangeMemento.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/DirectionalNavigationLayoutOperations.hpp"
#include "CorvaneCore/layout/EmptyWorkAreaLogicalFocus.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/Notifications.hpp"

namespace corvane {

namespace {

// The WorkArea's stack has a window.
bool layerActivationAreaHolds(const DesktopLayer& layer, std::int64_t workAreaID) {
    const auto found = layer.workAreas().find(workAreaID);
    // An id the layer lacks reads as empty instead of an error, so a remembered WorkArea can be
    // passed in unchecked.
    return found != layer.workAreas().end() && !found->second->windows().empty();
}

bool layerActivationAreaExists(const DesktopLayer& layer, std::int64_t workAreaID) { return layer.workAreas().contains(workAreaID); }

}  // namespace

LayoutModelAccess& LayoutManagerLayerCommands::manager() const {
    // A manager that is gone is reported as a superseded focus transition, so a late command fails
    // by exception instead of meeting a null.
    const auto manager = services_.layoutManager.lock();
    if (!manager) throw DesktopProfileError::focusTransitionSuperseded();
    return *manager;
}

void LayoutManagerLayerCommands::postLayersDidChange() const {
    if (services_.notifications) services_.notifications->post(Notification{kLayersDidChangeNotification, services_.layoutManager.lock().get(), {}});
}

std::string LayoutManagerLayerCommands::activateLayer(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID, bool movesFocus) {
    return activateLayer(layerID, nativeSpaceID, std::nullopt, movesFocus);
}

std::string LayoutManagerLayerCommands::activateLayer(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID,
                                                      const std::optional<Uuid>& focusing, bool movesFocus) {
    return activateLayerValidating(layerID, nativeSpaceID, focusing, movesFocus, {});
}

std::string LayoutManagerLayerCommands::activateLayerValidating(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID,
                                                                const std::optional<Uuid>& focusing, bool movesFocus, const RequestValidation& validate) {
    LayoutModelAccess& layout = manager();
    std::string message = layout.collaborators().operationControllers.explicitController->performReturning<std::string>(
        [&](const ExplicitWorkspaceOperationCapability& capability) {
            return activateInOperation(layerID, nativeSpaceID, focusing, movesFocus, true, capability, validate);
        });
    // Posted after the operation has returned, and skipped when it throws; a layer that was
    // already active still posts.
    postLayersDidChange();
    return message;
}

std::string LayoutManagerLayerCommands::activateLayer(const CrossLayerActivationRequest& request,
                                                      const std::function<void(const DesktopProfile&)>& validate) {
    // The request's window is passed as the one to focus, so the switch is refused if that window
    // has no place in the target layer any more, even when validation lets it through.
    return activateLayerValidating(request.toLayerID, request.nativeSpaceID, request.trackingID, true, validate);
}

std::string LayoutManagerLayerCommands::activateAdjacentLayer(int offset, const std::optional<std::string>& nativeSpaceID) {
    LayoutModelAccess& layout = manager();
    std::string message = layout.collaborators().operationControllers.explicitController->performReturning<std::string>(
        [&](const ExplicitWorkspaceOperationCapability& capability) { return activateAdjacentLayer(offset, nativeSpaceID, capability); });
    postLayersDidChange();
    return message;
}

std::string LayoutManagerLayerCommands::activateAdjacentLayer(int offset, const std::optional<std::string>& nativeSpaceID,
                                                              const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    // The neighbour is picked in one visit to the model queue and activated in a later one;
    // explicitActivateLayer looks the id up again and throws if the layer has gone by then.
    const auto layerID = layout.collaborators().runtime->queue()->syncResult([&] { return adjacentLayerID(offset, nativeSpaceID); });
    if (!layerID) return "This Desktop has only one layer.";
    return activateInOperation(*layerID, nativeSpaceID, std::nullopt, true, false, capability);
}

std::optional<Uuid> LayoutManagerLayerCommands::adjacentLayerID(int offset, const std::optional<std::string>& nativeSpaceID) const {
    LayoutModelAccess& layout = manager();
    DesktopProfileStore& profiles = *layout.collaborators().runtime->components().profileStore;
    std::shared_ptr<DesktopProfile> profile;
    // A named Desktop missing from the store is an error, not a reason to fall back to the
    // selected one, so the command cannot land on a different Desktop.
    if (nativeSpaceID) {
        const auto found = profiles.profilesBySpaceID().find(*nativeSpaceID);
        if (found == profiles.profilesBySpaceID().end()) throw CommandPaletteSessionError::desktopChanged();
        profile = found->second;
    } else {
        const auto selected = layout.selectedSpace();
        if (!selected) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
        profile = profiles.profile(*selected);
    }
    const auto& layers = profile->layers();
    if (layers.size() < 2) return std::nullopt;
    const auto active = std::ranges::find_if(layers, [&](const auto& layer) { return layer->id() == profile->activeLayerID(); });
    if (active == layers.end()) return std::nullopt;
    const auto count = static_cast<std::int64_t>(layers.size());
    // A C++ remainder keeps the sign of the dividend, so count is added before the second one.
    // With 3 layers, offset -1 from index 0 gives -1, then 2, the last layer; +1 from index 2
    // gives 0, then 3, then 0.
    const std::int64_t index = (((active - layers.begin()) + offset) % count + count) % count;
    return layers[static_cast<std::size_t>(index)]->id();
}

std::string LayoutManagerLayerCommands::activateInOperation(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID,
                                                            const std::optional<Uuid>& focusing, bool movesFocus, bool showsCurtain,
                                                            const ExplicitWorkspaceOperationCapability& capability, const RequestValidation& validate) {
    LayoutModelAccess& layout = manager();
    // showsCurtain is tested first, so a caller that wants no curtain never has one presented; the
    // result says whether there is one to dismiss.
    const bool curtain = showsCurtain && layout.layers().presentLayerCurtainIfNeeded(layerID, std::nullopt, std::nullopt, focusing, nativeSpaceID);
    std::string message;
    inLayerTransition(curtain, nativeSpaceID, "layer-activation", LayerTransitionKind::activation, [&](FocusTransitionID transition) {
        message = explicitActivateLayer(layerID, nativeSpaceID, focusing, movesFocus, capability, transition, validate);
    });
    return message;
}

LayoutManagerLayerCommands::DismissingCurtain::~DismissingCurtain() {
    if (presented) layout.layers().dismissLayerCurtain();
}

void LayoutManagerLayerCommands::inLayerTransition(bool curtainPresented, const std::optional<std::string>& nativeSpaceID, const std::string& cause,
                                                   LayerTransitionKind kind, const std::function<void(FocusTransitionID)>& work) {
    LayoutModelAccess& layout = manager();
    // Built before the calls below, so a curtain already on screen comes down even if one of them
    // throws.
    const DismissingCurtain dismissing{layout, curtainPresented};

    // A command that names its Desktop goes on without this check; only one aimed at the active
    // Desktop makes it.
    if (!nativeSpaceID) layout.ensureManagementActive();
    // A change to the layer set does not count as focus the user asked for, yet the launch
    // destination is cleared for every kind.
    if (kind != LayerTransitionKind::layerSet) layout.collaborators().launchArbiter->beginUserAuthoredFocus();
    layout.collaborators().launchArbiter->clearDestination();
    const auto destination = kind == LayerTransitionKind::activation ? nativeSpaceID : std::nullopt;
    const FocusTransitionID transition = layout.modelFocusTransitions().beginFocusTransition(FocusTransitionCause::other(cause), std::nullopt, destination, std::nullopt).id;
    // Declared after the curtain guard, so it is destroyed first: the transition finishes, then
    // the curtain is dismissed, on success and on an exception alike.
    struct FinishingTransition {
        LayoutModelAccess& layout;
        FocusTransitionID id;
        ~FinishingTransition() { layout.modelFocusTransitions().finishFocusTransition(id); }
    } finishing{layout, transition};
    // sync returns only when the work is done, so the transition stays open for all of it and the
    // caller's locals that the work refers to remain valid.
    layout.collaborators().runtime->queue()->sync([&] { work(transition); });
}

// Expects the change to be in the model already, since it writes the profile's current layers;
// memento must be the one commitLayerChange returned for that change.
void LayoutManagerLayerCommands::saveLayersOrRollBack(const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability,
                                                      const LayerChangeMemento& memento) {
    LayoutModelAccess& layout = manager();
    try {
        layout.collaborators().runtime->components().profileStore->spaceLayoutStore().setLayers(profile->persistedLayers(), profile->nativeSpaceID());
    } catch (...) {
        // Rolled back before the error goes on, so the model does not keep a change the store
        // failed to save. The rethrow also stops the caller before it moves windows or focus.
        layout.layers().rollbackLayerChange(profile, capability, memento);
        throw;
    }
}

// Works in three stages on the model queue: checks that may throw while the layers are unchanged,
// then the commit and save, then frames, focus and follow-up, which no longer roll anything back.
// A new check that can refuse the switch belongs in the first stage.
std::string LayoutManagerLayerCommands::explicitActivateLayer(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID,
                                                              const std::optional<Uuid>& focusing, bool movesFocus,
                                                              const ExplicitWorkspaceOperationCapability& capability, FocusTransitionID transition,
                                                              const RequestValidation& validate) {
    LayoutModelAccess& layout = manager();
    auto target = services_.explicitModel->explicitCommandTargetProfile(nativeSpaceID, capability);
    const std::shared_ptr<DesktopProfile>& profile = target.profile;
    // A request made earlier must still describe this Desktop.
    if (validate) validate(*profile);

    const auto selected = layout.selectedSpace();
    const bool activeSpace = selected && selected->key() == profile->nativeSpaceID();
    if (activeSpace || movesFocus) {
        // The target's own lease is used if it has one, otherwise one is captured. It is filed
        // under the transition because bestEffortLayerFocus looks it up there when this Desktop is
        // not the selected one. A switch on another Desktop with movesFocus false files none, so
        // that step is left out.
        auto lease = target.lease ? target.lease : layout.captureExplicitUndoTransactionLease({{profile->nativeSpaceID(), profile}});
        if (lease && services_.visibleProfileFocusTransactions) services_.visibleProfileFocusTransactions->set(transition, *lease);
    }

    const auto entering = profile->layerWithID(layerID);
    if (!entering) throw DesktopLayerError::unknownLayer();
    // Returns before the commit, so nothing is saved, the undo operation stays and focus does not
    // move, even when a window was named.
    if (entering->id() == profile->activeLayerID()) return "Layer “" + entering->name() + "” is already active.";
    // Chosen before the commit because a named window without a WorkArea in this layer throws
    // here.
    const std::int64_t workAreaID = layerActivationWorkArea(*entering, *profile, focusing);
    // Taken now because the profile's active layer is the entering one after the commit.
    const auto leaving = profile->activeLayer();

    const LayerChangeMemento memento = layout.layers().commitLayerChange(profile, capability, [&] {
        profile->installLayers(profile->layers(), layerID);
        // The Desktop's focused window belonged to the layer being left. didChangeActiveLayer
        // reads this id again after the focus step to decide whether to publish a focus clear.
        profile->setFocusedWindowTrackingID(std::nullopt);
        entering->setFocusedWorkAreaID(std::nullopt);
        entering->setSelectedWorkAreaID(workAreaID);
        if (focusing) entering->runtimeWindowRegistry()->setFocusedTrackingID(*focusing, workAreaID);
    });
    saveLayersOrRollBack(profile, capability, memento);
    // The save has succeeded by now, so this is the first point where the earlier undo operation
    // can be given up; a rolled-back change leaves it in place.
    layout.collaborators().operationControllers.explicitController->replaceUndoOperation(std::nullopt);
    // The runtime is told which layer was left and which windows it held; the automatic switch
    // asks the same runtime whether a layer was just left before it brings one forward.
    layout.collaborators().runtime->noteLayerLeft(profile->nativeSpaceID(), leaving->id(), leaving->nativeWindowIdentities());

    layout.layers().bestEffortLayerSwitchFrames(LayoutManagerLayers::layerSwitchTargets(entering.get(), leaving.get()), *profile, capability);
    // No message means the focus step was left out, not that it failed: for WorkArea 3 the text
    // then ends with “Selected WorkArea 3.” A failed focus brings its own message.
    std::string focusMessage = bestEffortLayerFocus(workAreaID, profile, WindowFocusRestoration::layerActivation, transition, capability)
                                   .value_or("Selected WorkArea " + std::to_string(workAreaID) + ".");
    // Comes after the focus step, so a focused window recorded by then is not followed by a
    // published clear.
    didChangeActiveLayer(profile, capability, transition);
    layout.collaborators().log.trace("layer.activated", {},
                                    {{"cause", "explicit"},
                                     {"layerID", layerID.uuidString()},
                                     {"profileID", profile->nativeSpaceID()},
                                     {"workArea", std::to_string(workAreaID)}});
    return "Switched Desktop " + std::to_string(profile->id()) + " to layer “" + entering->name() + "”. " + focusMessage;
}

// Falls through ever weaker choices: the named window's WorkArea, the focused one, the selected
// one, that of a recently focused window, then the first with a window. If nothing is focused,
// selected WorkArea 2 is empty and the first recent window placed here sits in 4, the answer is 4;
// if every stack is empty it is 2 again.
std::int64_t LayoutManagerLayerCommands::layerActivationWorkArea(const DesktopLayer& entering, const DesktopProfile& profile,
                                                                 const std::optional<Uuid>& focusing) const {
    const auto& placements = entering.runtimeWindowRegistry()->placementsByID();
    const auto placedArea = [&](const Uuid& trackingID) -> std::optional<std::int64_t> {
        // A window this layer does not know and one not assigned to a WorkArea both give none.
        const auto placement = placements.find(trackingID);
        if (placement == placements.end() || !placement->second.isAssigned()) return std::nullopt;
        return placement->second.asAssigned()->workAreaID;
    };
    if (focusing) {
        const auto area = placedArea(*focusing);
        // A named window gets no fallback, since any other WorkArea would put focus where the
        // caller did not ask for it. Its WorkArea only has to exist; the stack is not checked.
        if (!area || !layerActivationAreaExists(entering, *area)) throw WindowError::ambiguousFocusedWindow("selected window is no longer in that layer");
        return *area;
    }
    if (const auto focused = entering.focusedWorkAreaID(); focused && layerActivationAreaHolds(entering, *focused)) return *focused;
    if (layerActivationAreaHolds(entering, entering.selectedWorkAreaID())) return entering.selectedWorkAreaID();
    // The history is kept for the Desktop, not the layer, so an entry may have no placement here;
    // such entries are passed over.
    for (const auto& trackingID : profile.recentWindowFocus()) {
        if (const auto area = placedArea(trackingID); area && layerActivationAreaHolds(entering, *area)) return *area;
    }
    for (const auto& [id, area] : entering.workAreas()) {
        if (!area->windows().empty()) return id;
    }
    // Reached only when no stack in the layer has a window. The selection is then kept although it
    // is empty, and the primary WorkArea stands in for a selection the layer lacks.
    if (layerActivationAreaExists(entering, entering.selectedWorkAreaID())) return entering.selectedWorkAreaID();
    return entering.primaryWorkAreaID();
}

// Tries to focus the WorkArea and turns a failed attempt into a message instead of an exception,
// because the layer change is already saved. None means the step was left out.
std::optional<std::string> LayoutManagerLayerCommands::bestEffortLayerFocus(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                                            WindowFocusRestoration restoration, FocusTransitionID transactionID,
                                                                            const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    if (!services_.focusExecutor) return std::nullopt;
    const auto selected = layout.selectedSpace();
    if (!selected || selected->key() != profile->nativeSpaceID()) {
        // A Desktop that is not the selected one is focused only if a lease filed under this
        // transition covers it; otherwise focus stays where it is.
        const auto lease = services_.visibleProfileFocusTransactions ? services_.visibleProfileFocusTransactions->lease(transactionID) : std::nullopt;
        if (!lease || !lease->profiles.contains(profile->nativeSpaceID())) return std::nullopt;
    }
    std::shared_ptr<ManagedWindow> named;
    if (const auto area = profile->activeLayer()->workAreas().find(workAreaID); area != profile->activeLayer()->workAreas().end()) {
        const auto stack = area->second->windows();
        const int index = area->second->focusedIndex();
        // focusedIndex is signed, so the negative test must come before the cast, which would turn
        // -1 into a huge index. An index out of range leaves no window, and a failure message then
        // names the WorkArea.
        if (index >= 0 && static_cast<std::size_t>(index) < stack.size()) named = stack[static_cast<std::size_t>(index)];
    }
    std::shared_ptr<ManagedWindow> preFocusWindow;
    try {
        // Read before focusActive, which may move focus; the launch destination published below is
        // given the window that had focus beforehand.
        preFocusWindow = layout.collaborators().accessibility.focusedWindow();
    } catch (const std::exception&) {
        // An unreadable focus counts as none.
    }
    try {
        const WorkspaceFocusExecutionResult result = services_.focusExecutor->focusActive(
            workAreaID, profile, transactionID, restoration, FocusTransitionOwnerMode::explicitOperation(capability), layout);
        if (result.emptyWorkAreaSelected && services_.logicalFocus) focusEmptyWorkAreaLogically(*services_.logicalFocus, *profile, workAreaID, layout.collaborators());
        // Reached only when focusActive returns, so an unconfirmed focus publishes no launch
        // destination.
        if (services_.launchDestinations) services_.launchDestinations->publishActiveWorkAreaLaunchDestination(profile, workAreaID, preFocusWindow, nullptr);
        return result.message;
    } catch (const std::exception& error) {
        layout.collaborators().log.layout().info("[layers] Focus after a layer change on " + profile->nativeSpaceID() +
                                                " was not confirmed; keeping the change: " + error.what());
        layout.collaborators().log.trace("layer.focus.unconfirmed", {},
                                        {{"profileID", profile->nativeSpaceID()}, {"reason", error.what()}, {"workArea", std::to_string(workAreaID)}});
        // Actual focus is uncertain at this point, so a window-server update is requested where a
        // handler is set.
        if (const auto requestUpdate = layout.collaborators().runtime->automaticUpdateRequestHandler()) requestUpdate(WorkspaceEventKind::windowServer);
        // The window found before the attempt names the target; for an empty WorkArea 2 the text
        // is “Focus could not be confirmed for WorkArea 2.”
        const std::string target = named ? layout.collaborators().accessibility.shownDisplayName(*named) : "WorkArea " + std::to_string(workAreaID);
        return "Focus could not be confirmed for " + target + ".";
    }
}

void LayoutManagerLayerCommands::didChangeActiveLayer(const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability,
                                                      FocusTransitionID) {
    LayoutModelAccess& layout = manager();
    // Exactly one of the two runs, so the active-layer change is noted once whether or not the
    // callback was supplied.
    if (services_.noteActiveLayerDidChange) {
        services_.noteActiveLayerDidChange();
    } else {
        layout.collaborators().spaceOwnership->noteActiveLayerDidChange();
    }
    // Enrollment state and the directional intent both date from before the layout change, so each
    // is renewed here; the second only where navigation exists.
    layout.enrollment().invalidateAutomaticEnrollmentStateAfterLayoutChange(profile);
    if (const auto navigation = layout.spaceChangeServices().navigation) navigation->rebaseDirectionalIntentAfterLayoutChange(*profile);
    // The commit removed the focused window's id, so a clear is published unless an id has been
    // set since. It carries this operation's generation, which ties it to the command that caused
    // it.
    if (!profile->focusedWindowTrackingID()) layout.focusCommits().publishAcceptedFocusClear(*profile, capability.workspaceOperation.generation);
    layout.desktopVisits().scheduleLayoutStabilization(*profile);
}

}  // namespace corvane
