#pragma once

// What the application does when the Accessibility permission changes: a
// first grant to a process that started without it relaunches the process;
// every other change restarts the Desktop selection monitor when it was
// running, tells auto-tile, reconciles the management runtime and refreshes
// the menu-bar status, in that order. Runs on the main thread as the health
// monitor's change handler.

#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"
#include "CorvaneCore/system/AccessibilityPermissionRecovery.hpp"

#include <functional>

namespace corvane {

class AccessibilityPermissionChangeHandler {
public:
    struct Reactions {
        // The active Desktop selection monitor's restart, only when it runs.
        std::function<void()> restartSelectionMonitorIfRunning;
        // AutoTileController.accessibilityPermissionDidChange.
        std::function<void()> accessibilityPermissionDidChange;
        // ManagementRuntimeController.reconcile.
        std::function<void()> reconcileManagementRuntime;
        // MenuBarController.refreshStatus.
        std::function<void()> refreshStatus;
    };

    AccessibilityPermissionChangeHandler(AccessibilityPermissionRecovery& recovery, Reactions reactions);

    void handle(AccessibilityHealth health);
    // Installs handle() as the monitor's change handler; the handler must
    // outlive the installation (the shell stops the monitor first).
    void install(AccessibilityHealthMonitor& monitor);

private:
    AccessibilityPermissionRecovery& recovery_;
    Reactions reactions_;
};

}  // namespace corvane
