#pragma once

// WorkArea navigation's two directional commands: focusing the nearest
// WorkArea in a direction among the visible WorkAreas of every display, and
// moving the focused window there.

#include <optional>
#include <string>

#include "CorvaneCore/commands/DirectionalWindowAssignmentResult.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {

class DirectionalWorkAreaCommands {
public:
    virtual ~DirectionalWorkAreaCommands() = default;

    // On the model queue. Its message; fails with a text beginning "No
    // visible WorkArea" when none lies in that direction.
    virtual std::string directionalFocusWorkArea(WorkAreaFocusDirection direction, FocusTransitionID transactionID,
                                                 const ExplicitWorkspaceOperationCapability& capability,
                                                 const std::optional<WorkAreaLaunchDestination>& previousLaunchDestination) = 0;
    virtual DirectionalWindowAssignmentResult directionalAssignFocusedWindow(WorkAreaFocusDirection direction, FocusTransitionID transactionID,
                                                                             const ExplicitWorkspaceOperationCapability& capability) = 0;
};

}  // namespace corvane
