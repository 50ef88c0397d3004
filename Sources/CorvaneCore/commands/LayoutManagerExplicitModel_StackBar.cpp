// The stack bar's two gestures as explicit operations: a click on a chip
// focuses that very window (same tracking id and process), a drop moves it
// to the WorkArea it was dropped on. Each runs in a focus transition of its
// own that ends however it ends.

#include <algorithm>

#include "CorvaneCore/commands/ActiveWorkAreaLaunchDestinationPublishing.hpp"
#include "CorvaneCore/commands/DirectionalWorkAreaCommands.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/commands/WorkAreaFocusExecuting.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WindowError.hpp"

namespace corvane {

std::string LayoutManagerExplicitModel::selectStackHUDItem(const StackHUDItem& item, std::int64_t workAreaID,
                                                           const std::optional<std::string>& expectedNativeSpaceID) {
    return gate().performReturning<std::string>([&](const Capability& capability) {
        LayoutModelAccess& layout = model();
        WorkAreaFocusExecuting& executor = focusExecutor("selecting a stack bar window");
        layout.ensureManagementActive();
        layout.collaborators().launchArbiter->beginUserAuthoredFocus();
        return inFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, [&](FocusTransitionID transition) {
            const auto profile = layout.initializedActiveProfile(capability, std::nullopt);
            if (expectedNativeSpaceID && *expectedNativeSpaceID != profile->nativeSpaceID()) throw CommandPaletteSessionError::desktopChanged();
            const auto& workAreas = profile->activeLayer()->workAreas();
            const auto workArea = workAreas.find(workAreaID);
            // A window replaced by one of a relaunched process keeps no chip,
            // even under the same tracking id.
            const bool present = workArea != workAreas.end() && std::ranges::any_of(workArea->second->windows(), [&](const auto& window) {
                                     return window->trackingID() == item.trackingID && window->pid() == item.pid;
                                 });
            if (!present) throw WindowError::ambiguousFocusedWindow("selected HUD window is no longer available");
            const WorkspaceFocusExecutionResult result = executor.cycleFocus(workAreaID, StackCycleDirection::next, item.trackingID, profile, transition,
                                                                             FocusTransitionOwnerMode::explicitOperation(capability), model());
            if (result.verifiedFocusedWindow) publishLaunchDestination(profile, workAreaID, nullptr, result.verifiedFocusedWindow);
            return result.message;
        });
    });
}

std::string LayoutManagerExplicitModel::moveStackHUDItem(const StackHUDMoveRequest& request) {
    return gate().performReturning<std::string>([&](const Capability& capability) {
        LayoutModelAccess& layout = model();
        DirectionalWorkAreaCommands& commands = navigation("moving a stack bar window");
        layout.ensureManagementActive();
        layout.collaborators().launchArbiter->beginUserAuthoredFocus();
        return inFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, [&](FocusTransitionID transition) {
            DirectionalWindowAssignmentResult result = commands.moveStackHUDItemAcrossVisibleWorkAreas(request, transition, capability);
            // A move without an undo record empties the slot.
            storeUndo(std::move(result.undo));
            return result.message;
        });
    });
}

}  // namespace corvane
