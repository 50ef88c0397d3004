#pragma once

// The workspace as the hot-key manager sees it, answered by the layout
// manager, the Desktop management store and the explicit-operation gate.
// Moving a window to another layer is not built yet and says so.

#include <memory>

#include "CorvaneCore/commands/HotKeyWorkspace.hpp"

namespace corvane {

class ActivationsBeingTakenIn;
class DesktopManagementStore;
class LayoutManager;
class LayoutManagerLayerCommands;
class StackHUDReorder;

class LayoutManagerHotKeyWorkspace final : public HotKeyWorkspace {
public:
    LayoutManagerHotKeyWorkspace(std::shared_ptr<LayoutManager> layoutManager, std::shared_ptr<DesktopManagementStore> managementStore,
                                 std::shared_ptr<ExplicitLayoutController> gate, std::shared_ptr<ExplicitWorkspaceModelAdapter> model,
                                 std::shared_ptr<StackHUDReorder> stackReorder = nullptr,
                                 std::shared_ptr<LayoutManagerLayerCommands> layerCommands = nullptr,
                                 std::shared_ptr<const ActivationsBeingTakenIn> activationsBeingTakenIn = nullptr,
                                 std::shared_ptr<const UserDesktopSwitchUnderWay> desktopSwitches = nullptr);

    EffectiveManagementAvailability effectiveManagementAvailability() override;
    std::optional<std::string> activeDesktopManagementKey() override;
    bool managementLeaseIsCurrent(const DesktopManagementLease& lease, const std::string& activeNativeSpaceID) override;
    std::vector<LayoutDefinition> layoutDefinitions() override;
    bool isFocusSettling() override;
    bool isDesktopChangeAwaitingVisit() override;
    std::optional<UserDesktopSwitch> userDesktopSwitchUnderWay() override;
    bool closureOwnsFocus(const std::string& desktopKey) override;
    ExplicitLayoutController& explicitController() override { return *gate_; }
    ExplicitWorkspaceModelAdapter& explicitModel() override { return *model_; }
    std::string reorderFocusedStackWindow(int offset, const ExplicitWorkspaceOperationCapability& capability) override;
    std::string activateAdjacentLayer(int offset, const std::optional<std::string>& nativeSpaceID,
                                      const ExplicitWorkspaceOperationCapability& capability) override;
    std::string moveFocusedWindowToNextLayer(const std::optional<std::string>& nativeSpaceID,
                                             const ExplicitWorkspaceOperationCapability& capability) override;

private:
    std::shared_ptr<LayoutManager> layoutManager_;
    std::shared_ptr<DesktopManagementStore> managementStore_;
    std::shared_ptr<ExplicitLayoutController> gate_;
    std::shared_ptr<ExplicitWorkspaceModelAdapter> model_;
    // Stack reorders: without one, moving a window within its stack is not available.
    std::shared_ptr<StackHUDReorder> stackReorder_;
    // Layer activation: without it, switching layers is not available.
    std::shared_ptr<LayoutManagerLayerCommands> layerCommands_;
    std::shared_ptr<const ActivationsBeingTakenIn> activationsBeingTakenIn_;
    // The user's own Desktop switches: without it, none is ever under way.
    std::shared_ptr<const UserDesktopSwitchUnderWay> desktopSwitches_;
};

}  // namespace corvane
