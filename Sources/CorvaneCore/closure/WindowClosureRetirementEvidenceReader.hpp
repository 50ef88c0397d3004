#pragma once

// One fresh look at a closed window for its closure claim: the window
// server's list (is the exact window still listed, can the list be trusted),
// Accessibility (a new live wrapper for the same window, the tracked
// element's liveness) and signs that the window's process instance lives
// on. Runs off the model queue: every call waits on other processes. Holds
// no lock and keeps no state.

#include <functional>
#include <vector>

#include "CorvaneCore/closure/WindowClosurePendingContext.hpp"
#include "CorvaneCore/closure/WindowClosureRetirementRead.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class AccessibilityWindowController;
class AppLog;
class ProcessServices;

class WindowClosureRetirementEvidenceReader {
public:
    struct Collaborators {
        // One window-server list.
        std::function<std::vector<DebugWindowSnapshot>()> snapshots;
        AccessibilityWindowController& accessibility;
        ProcessServices& processes;
        // The process's uptime.
        std::function<double()> uptime;
        const AppLog& log;
    };

    explicit WindowClosureRetirementEvidenceReader(Collaborators collaborators) : c_(std::move(collaborators)) {}

    WindowClosureRetirementReadResult read(const WindowClosurePendingContext& context, const WindowClosureRetirementReadRequest& request) const;

private:
    Collaborators c_;
};

}  // namespace corvane
