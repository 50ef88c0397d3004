#pragma once

// What auto-tile notes of each window event of a configured launcher: the
// launcher's process is registered for launch arbitration, its panel's
// on-screen bounds are recorded or removed, and one trace line says what was
// seen. Main thread; events of other applications cost one lookup.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/autotile/LauncherSet.hpp"
#include "CorvaneCore/autotile/WorkAreaLauncherProcessRegistry.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"

namespace corvane {

class LauncherPanelTracer {
public:
    struct Services {
        ApplicationWorkspace& applications;
        ProcessServices& processes;
        const Clock& clock;
        const AppLog& log;
        std::function<LauncherSet()> effectiveLaunchers;
        // The window server's on-screen list.
        std::function<std::vector<DebugWindowSnapshot>()> windowList;
        // The launch arbiter's current destination revision.
        std::function<std::optional<Uuid>()> launchDestinationRevision;
        std::function<SecureInputDiagnosticSnapshot()> secureInput;
        // Absent: nothing is registered, recorded or removed; the trace is
        // still written.
        std::shared_ptr<WorkAreaLauncherProcessRegistry> registry;
    };

    explicit LauncherPanelTracer(Services services) : s_(std::move(services)) {}

    void traceConfiguredLauncherPanelEvent(const ManagedWindowEvent& event);

private:
    Services s_;
};

}  // namespace corvane
