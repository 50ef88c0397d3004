#pragma once

// How the engine runs one serialized automatic update of its active Desktop:
// the automatic model hands itself to the automatic coordinator, which plans
// and commits the update. None when the update withheld its observation.

#include <optional>
#include <string>

#include "CorvaneCore/model/DesktopManagementMode.hpp"

namespace corvane {

struct WorkspaceEvent;

class AutomaticUpdatePerforming {
public:
    virtual ~AutomaticUpdatePerforming() = default;
    virtual std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event, const std::optional<std::string>& ignoringSafetyPauseSource,
                                                              const std::optional<DesktopManagementLease>& desktopResumeLease) = 0;
};

}  // namespace corvane
