#pragma once

// What the hot-key manager uses of the workspace: whether management may
// act on the active Desktop, the layouts, the explicit-operation gate with
// the model operations it runs, and the stack and layer commands. The
// layout manager provides it.

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/desktops/UserDesktopSwitchUnderWay.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"

namespace corvane {

class HotKeyWorkspace {
public:
    virtual ~HotKeyWorkspace() = default;

    virtual EffectiveManagementAvailability effectiveManagementAvailability() = 0;
    // The management key of the Desktop active now; none when it has none.
    virtual std::optional<std::string> activeDesktopManagementKey() = 0;
    // Whether the lease still holds for that Desktop (pending not permitted).
    virtual bool managementLeaseIsCurrent(const DesktopManagementLease& lease, const std::string& activeNativeSpaceID) = 0;
    // Read on the model queue.
    virtual std::vector<LayoutDefinition> layoutDefinitions() = 0;
    // Whether focus is still settling: a focus transition (an observed
    // activation's adoption, say) is under way, or an activation has been
    // seen that will begin one.
    virtual bool isFocusSettling() { return false; }
    // Whether the Desktop shown now is not yet the one the model took in:
    // the change of the active Desktop is still to be handled and its
    // Desktop visited.
    virtual bool isDesktopChangeAwaitingVisit() { return false; }
    // The Desktop switch one of the user's own Desktop shortcuts set off,
    // while the system has not yet shown its Desktop or its focus route
    // still runs; none otherwise.
    virtual std::optional<UserDesktopSwitch> userDesktopSwitchUnderWay() { return std::nullopt; }
    // Whether closure work owns the focus of the Desktop with that
    // management key: one of its windows closed and the successor in its
    // WorkArea is being given the keyboard.
    virtual bool closureOwnsFocus(const std::string& /*desktopKey*/) { return false; }

    virtual ExplicitLayoutController& explicitController() = 0;
    virtual ExplicitWorkspaceModelAdapter& explicitModel() = 0;

    // Run inside an explicit operation; each returns its message.
    virtual std::string reorderFocusedStackWindow(int offset, const ExplicitWorkspaceOperationCapability& capability) = 0;
    virtual std::string activateAdjacentLayer(int offset, const std::optional<std::string>& nativeSpaceID,
                                              const ExplicitWorkspaceOperationCapability& capability) = 0;
    virtual std::string moveFocusedWindowToNextLayer(const std::optional<std::string>& nativeSpaceID,
                                                     const ExplicitWorkspaceOperationCapability& capability) = 0;
};

}  // namespace corvane
