#pragma once

// Attributes a Return or a click to exactly one launcher panel: pure
// functions over a registry snapshot and the window server's on-screen list
// (front to back). The only outside call is the current-instance function,
// which reads the kernel's process table.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "CorvaneCore/autotile/WorkAreaLauncherRegistrySnapshot.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherPanelProof.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

struct WorkAreaLauncherInteractionResolver {
    // The instance running now under a process id; none when it cannot be read.
    using CurrentProcessIdentity = std::function<std::optional<ProcessInstanceIdentity>(std::int32_t pid)>;

    // A Return counts only on a modal-panel window; a launcher showing only
    // normal windows is insufficient keyboard evidence. A click counts in a
    // normal or modal-panel window containing the location.
    static WorkAreaLauncherInteractionResolution resolve(const WorkAreaLauncherRegistrySnapshot& registry, const std::vector<DebugWindowSnapshot>& snapshots,
                                                  const WorkAreaLauncherInteractionKind& kind, const CurrentProcessIdentity& currentProcessIdentity);

    // A Return whose panel is already gone from the window list: proved by a
    // modal-panel hint seen at most 0.25 s before the press, when the proof runs
    // within 0.1 s of it.
    static WorkAreaLauncherInteractionResolution resolveRecentKeyboardPanel(const WorkAreaLauncherRegistrySnapshot& registry, double eventObservedAtUptime,
                                                                     double now, const CurrentProcessIdentity& currentProcessIdentity);

};

}  // namespace corvane
