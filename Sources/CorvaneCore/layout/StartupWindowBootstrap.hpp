#pragma once

// What the engine's facets ask of the start-up bootstrap: taking in the
// windows already on screen by one automatic update (again when a Desktop's
// management resumes), and the focused window as the start-up reads it.
// The start-up routine's bootstrap answers it.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/model/DesktopManagementMode.hpp"

namespace corvane {

class ManagedWindow;
struct WorkspaceEvent;

class StartupWindowBootstrap {
public:
    virtual ~StartupWindowBootstrap() = default;

    // Initialises the visible managed Desktops and runs one automatic update;
    // the message for the log. Throws the gate's errors before any model
    // work, and when the active Space changed during the update.
    virtual std::string bootstrapCurrentWindows(const std::optional<WorkspaceEvent>& event,
                                                const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
                                                const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) = 0;
    // The focused window; none when no window has focus, throwing anything else.
    virtual std::shared_ptr<ManagedWindow> focusedWindowOrNone() = 0;
};

}  // namespace corvane
