#pragma once

// The automatic side of the workspace operations, as far as the layout
// manager calls it: one serialized automatic update for an event.

#include <optional>
#include <string>

#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/workspace/WorkspaceEvent.hpp"

namespace corvane {

class AutomaticWorkspaceCoordinator {
public:
    virtual ~AutomaticWorkspaceCoordinator() = default;

    // The update's message, or none when it withheld its observation;
    // throws its own errors.
    virtual std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event,
                                                              const std::optional<std::string>& ignoringSafetyPauseSource,
                                                              const std::optional<DesktopManagementLease>& desktopResumeLease) = 0;
};

}  // namespace corvane
