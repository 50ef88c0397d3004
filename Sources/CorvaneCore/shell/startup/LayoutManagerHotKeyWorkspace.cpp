/*
 * Answers the hot keys' questions about the workspace and carries out their stack and layer
 * commands by forwarding to the layout manager and a few helpers. The questions about focus and
 * Desktop changes combine several sources, so a caller can tell whether the state it would act on
 * is still moving. Optional helpers are treated in two ways: a missing source of information
 * counts as "nothing under way", while a missing command helper raises an error whose text names
 * the unavailable action.
 */
#include "CorvaneCore/shell/startup/LayoutManagerHotKeyWorkspace.hpp"

#include <stdexcept>

#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/shell/ActivationsBeingTakenIn.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/overlays/StackHUDReorder.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"

namespace corvane {

LayoutManagerHotKeyWorkspace::LayoutManagerHotKeyWorkspace(std::shared_ptr<LayoutManager> layoutManager,
                                                           std::shared_ptr<DesktopManagementStore> managementStore,
                                                           std::shared_ptr<ExplicitLayoutController> gate,
                                                           std::shared_ptr<ExplicitWorkspaceModelAdapter> model,
                                                           std::shared_ptr<StackHUDReorder> stackReorder,
                                                           std::shared_ptr<LayoutManagerLayerCommands> layerCommands,
                                                           std::shared_ptr<const ActivationsBeingTakenIn> activationsBeingTakenIn,
                                                           std::shared_ptr<const UserDesktopSwitchUnderWay> desktopSwitches)
    : layoutManager_(std::move(layoutManager)),
      managementStore_(std::move(managementStore)),
      gate_(std::move(gate)),
      model_(std::move(model)),
      stackReorder_(std::move(stackReorder)),
      layerCommands_(std::move(layerCommands)),
      activationsBeingTakenIn_(std::move(activationsBeingTakenIn)),
      desktopSwitches_(std::move(desktopSwitches)) {}

EffectiveManagementAvailability LayoutManagerHotKeyWorkspace::effectiveManagementAvailability() {
    return layoutManager_->effectiveManagementAvailability();
}

std::optional<std::string> LayoutManagerHotKeyWorkspace::activeDesktopManagementKey() {
    return layoutManager_->activeDesktopManagementSnapshot().nativeSpaceID;
}

// Passes false for permitsPending, so this check does not ask the store to accept pending
// management. The lease is tested against the Desktop the caller names, not one looked up here.
bool LayoutManagerHotKeyWorkspace::managementLeaseIsCurrent(const DesktopManagementLease& lease, const std::string& activeNativeSpaceID) {
    return managementStore_->isCurrent(lease, activeNativeSpaceID, /*permitsPending=*/false);
}

std::vector<LayoutDefinition> LayoutManagerHotKeyWorkspace::layoutDefinitions() { return layoutManager_->layoutDefinitions(); }

// Either source is enough: a focus transition that is still being traced, or an activation still
// being taken in. Without the activation tracker only the transition counts.
bool LayoutManagerHotKeyWorkspace::isFocusSettling() {
    return layoutManager_->presentationCurrency().currentFocusTransitionTraceID().has_value() ||
           (activationsBeingTakenIn_ && activationsBeingTakenIn_->isTakingIn());
}

// Compares the Desktop shown now with the last one the space-change facet observed. If B is shown
// while A was observed last, the answer is true until B has been observed. With no selected
// Desktop it is false.
bool LayoutManagerHotKeyWorkspace::isDesktopChangeAwaitingVisit() {
    const auto shown = layoutManager_->selectedSpace();
    return shown && layoutManager_->spaceChanges().lastObservedSpaceDescriptor() != shown->key();
}

// An empty result can mean that no switch is under way or that no tracker was supplied. Callers
// cannot tell the two apart.
std::optional<UserDesktopSwitch> LayoutManagerHotKeyWorkspace::userDesktopSwitchUnderWay() {
    return desktopSwitches_ ? desktopSwitches_->current() : std::nullopt;
}

// Ownership is asked per Desktop, so a closure that holds the focus on one Desktop does not answer
// for another. Without a closure focus object nothing owns it.
bool LayoutManagerHotKeyWorkspace::closureOwnsFocus(const std::string& desktopKey) {
    const auto& closureFocus = layoutManager_->collaborators().closureFocus;
    return closureFocus && closureFocus->hasActiveFocusOwner(desktopKey);
}

// The offset and the capability go on unchecked, so their limits are for the reorder helper to
// enforce. The returned text is the helper's own.
std::string LayoutManagerHotKeyWorkspace::reorderFocusedStackWindow(int offset, const ExplicitWorkspaceOperationCapability& capability) {
    if (!stackReorder_) throw std::runtime_error("moving a window within its stack is not available in this build.");
    return stackReorder_->reorderFocusedStackWindow(offset, capability);
}

// The Desktop may be left empty, and is handed on that way rather than filled in with the active
// one. The missing helper is reported before anything is changed.
std::string LayoutManagerHotKeyWorkspace::activateAdjacentLayer(int offset, const std::optional<std::string>& nativeSpaceID,
                                                                const ExplicitWorkspaceOperationCapability& capability) {
    if (!layerCommands_) throw std::runtime_error("switching layers is not available in this build.");
    return layerCommands_->activateAdjacentLayer(offset, nativeSpaceID, capability);
}

// Depends on the same helper as switching layers, so the two commands are available or unavailable
// together, each with its own error text.
std::string LayoutManagerHotKeyWorkspace::moveFocusedWindowToNextLayer(const std::optional<std::string>& nativeSpaceID,
                                                                       const ExplicitWorkspaceOperationCapability& capability) {
    if (!layerCommands_) throw std::runtime_error("moving a window to another layer is not available in this build.");
    return layerCommands_->moveFocusedWindowToNextLayer(nativeSpaceID, capability);
}

}  // namespace corvane
