#pragma once

// What the launcher process registry knows, as values: the running launcher
// processes, the panels they were seen showing, and a sorted copy of both
// that readers work on outside the registry's lock.

#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

struct WorkAreaLauncherProcessRegistration {
    ProcessInstanceIdentity processIdentity{};
    // Empty when the application reports none.
    std::string bundleIdentifier;
    std::string appName;

    friend bool operator==(const WorkAreaLauncherProcessRegistration&, const WorkAreaLauncherProcessRegistration&) = default;
};

struct WorkAreaLauncherPanelHint {
    NativeWindowIdentity nativeIdentity{};
    // Window-server bounds (top-left origin).
    DebugWindowBounds bounds{};
    // 0: normal application windows; 8: modal panels.
    std::int64_t layer = 0;
    double observedAtUptime = 0;

    friend bool operator==(const WorkAreaLauncherPanelHint&, const WorkAreaLauncherPanelHint&) = default;
};

namespace launcher_panel {
// A window of a launcher counts for a click on these layers, for a Return
// only on the modal-panel layer.
inline bool isEligibleLayer(std::int64_t layer) { return layer == 0 || layer == 8; }
inline bool isKeyboardEligibleLayer(std::int64_t layer) { return layer == 8; }
// A hint older than this no longer lets an input through the intake: a
// panel that was hidden without being destroyed sends no further events.
inline constexpr double kHintLifetime = 10.0;
inline bool isFreshHint(const WorkAreaLauncherPanelHint& hint, double now) {
    const double age = now - hint.observedAtUptime;
    return age >= 0 && age <= kHintLifetime;
}
}  // namespace launcher_panel

struct WorkAreaLauncherRegistrySnapshot {
    std::uint64_t configurationGeneration = 0;
    // By process id, then bundle identifier.
    std::vector<WorkAreaLauncherProcessRegistration> processes{};
    // By process id, then window number.
    std::vector<WorkAreaLauncherPanelHint> panelHints{};

    // A fresh modal-panel hint of a process registered with the hint's
    // exact instance: the cheap test a Return passes before it reserves.
    bool hasKeyboardPanelHint(double now) const;
};

}  // namespace corvane
