#pragma once

// The launcher side of the Desktop selection monitor's input callbacks: a
// Return (from the key-down tap, or a monitor's Return the tap did not
// deliver) and each mouse button press or release go to the launcher
// interaction processor. Installed around the callbacks already in the
// parameters, which still run.

#include <functional>
#include <memory>

#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"

namespace corvane {

class AppLog;
class LaunchArbiter;
class SecureInputDiagnostics;
class WorkAreaLauncherInteractionProcessor;

struct LauncherInputServices {
    const AppLog& log;
    std::weak_ptr<WorkAreaLauncherInteractionProcessor> processor;
    std::shared_ptr<LaunchArbiter> arbiter;
    std::shared_ptr<SecureInputDiagnostics> secureInput;
    // While the command palette is up, input belongs to it.
    std::function<bool()> paletteIsUp;
};

void installLauncherInputCallbacks(ActiveDesktopSelectionMonitor::Parameters& parameters, LauncherInputServices services);

}  // namespace corvane
