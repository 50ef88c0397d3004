#pragma once

// WorkArea navigation's commands: focusing the nearest WorkArea in a
// direction among the visible WorkAreas of every display, moving the
// focused window there, and moving a dragged stack-bar window into the
// WorkArea it was dropped on.

#include <optional>
#include <string>

#include "CorvaneCore/commands/DirectionalWindowAssignmentResult.hpp"
#include "CorvaneCore/commands/StackHUDMoveRequest.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DirectionalWorkAreaCommands {
public:
    virtual ~DirectionalWorkAreaCommands() = default;

    // On the model queue. Its message; fails with a text beginning "No
    // visible WorkArea" when none lies in that direction.
    virtual std::string directionalFocusWorkArea(WorkAreaFocusDirection direction, FocusTransitionID transactionID,
                                                 const ExplicitWorkspaceOperationCapability& capability,
                                                 const std::optional<WorkAreaLaunchDestination>& previousLaunchDestination) = 0;
    // On the model queue, changing nothing: the message of a focus step
    // that finds no WorkArea in that direction, when where the step starts
    // is known without the step's own work; none when a WorkArea lies that
    // way or only the step can tell.
    virtual std::optional<std::string> stepTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) const = 0;
    // The same for moving the focused window: the move's message when no
    // WorkArea lies that way from where the move starts; the move's own
    // error when no window has the keyboard.
    virtual std::optional<std::string> moveTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) const = 0;
    virtual DirectionalWindowAssignmentResult directionalAssignFocusedWindow(WorkAreaFocusDirection direction, FocusTransitionID transactionID,
                                                                             const ExplicitWorkspaceOperationCapability& capability) = 0;
    // Fails with "HUD drag destination or window changed", "dragged HUD
    // window changed before transfer" or "dragged HUD window could not be focused".
    virtual DirectionalWindowAssignmentResult moveStackHUDItemAcrossVisibleWorkAreas(const StackHUDMoveRequest& request, FocusTransitionID transactionID,
                                                                                     const ExplicitWorkspaceOperationCapability& capability) = 0;
};

}  // namespace corvane
